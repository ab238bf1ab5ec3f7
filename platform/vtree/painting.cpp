// How the string tree looks: the cells of a row, a node's label, the rows
// painted through GDI on WM_PAINT, the header row and border in the
// window's frame, and the fonts the text is drawn with.
#include <algorithm>
#include <limits>

#include "vcl/canvas.h"
#include "vtree/virtual_tree.h"
#include "win/gdi.h"
#include "win/paint.h"
#include "win/windowing.h"

namespace {

// Draws the visible rows into the client area and the border and header into the window's frame,
// both laid out from the same cells. Cells turns the columns and FOffsetX into horizontal spans;
// PaintWindow finds the first row in the clip box and hands each row to PaintNode, while
// PaintFrame leads to PaintHeader. Text comes from OnGetText whenever it is measured or drawn and
// is not stored here. Fonts come from a cache of GDI handles, FFonts, that the tree owns until it
// is destroyed.
constexpr TColor clHighlight = static_cast<TColor>(0xFF00000Du);
constexpr TColor clHighlightText = static_cast<TColor>(0xFF00000Eu);
// An odd size gives the plus sign a true middle: 9 / 2 = 4, with four pixels on either side.
constexpr int kButtonSize = 9;
constexpr int kHeaderTextMargin = 4;

void Fill(HDC DC, const RECT& R, TColor Color) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  HBRUSH b = CreateSolidBrush(ColorToRGB(Color));
  FillRect(DC, &R, b);
  DeleteObject(b);
}

// A one-pixel frame along the inside of R.
void Frame(HDC DC, const RECT& R, TColor Color) {
  HBRUSH b = CreateSolidBrush(ColorToRGB(Color));
  FrameRect(DC, &R, b);
  DeleteObject(b);
}

// A dotted frame (every other pixel), as the focus is shown.
void DottedFrame(HDC DC, const RECT& R, COLORREF Color) {
  // Right and bottom edges lie outside a RECT, so the last pixels drawn are at right - 1 and
  // bottom - 1.
  for (int x = R.left; x < R.right; x += 2) {
    SetPixelV(DC, x, R.top, Color);
    SetPixelV(DC, x, R.bottom - 1, Color);
  }
  for (int y = R.top; y < R.bottom; y += 2) {
    SetPixelV(DC, R.left, y, Color);
    SetPixelV(DC, R.right - 1, y, Color);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout

std::vector<TVirtualStringTree::Cell> TVirtualStringTree::Cells() {
  std::vector<Cell> cells;
  const TVirtualTreeColumns& columns = FHeader->Columns();
  if (columns.Count() == 0) {
    // The one column reaches as far as any label does.
    cells.push_back(Cell{NoColumn, FOffsetX, std::numeric_limits<int>::max() / 4});
    return cells;
  }
  // Spans follow the display order, in client coordinates. With an offset of -30, widths of 100
  // and 50 give -30 to 70 and 70 to 120.
  int x = FOffsetX;
  for (TColumnIndex c : columns.Order()) {
    const int w = columns.Items(c)->Width();
    cells.push_back(Cell{c, x, x + w});
    x += w;
  }
  return cells;
}

bool TVirtualStringTree::IsMainColumn(TColumnIndex Column) const { return Column == FHeader->MainColumn(); }

int TVirtualStringTree::IndentLevels(PVirtualNode Node) const {
  return static_cast<int>(GetNodeLevel(Node)) + (FOptions->PaintOptions().Contains(toShowRoot) ? 1 : 0);
}

// A top node's button needs the extra indent level that toShowRoot adds; without it there is no
// room left of the label.
bool TVirtualStringTree::ShowsButton(PVirtualNode Node) const {
  return FOptions->PaintOptions().Contains(toShowButtons) && HasChildren(Node) &&
         (FOptions->PaintOptions().Contains(toShowRoot) || GetNodeLevel(Node) > 0);
}

// Only the main column is indented. With a margin of 4 and an indent of 18, a level 1 node under
// toShowRoot starts at 4 + 2 * 18 = 40.
int TVirtualStringTree::LabelLeft(PVirtualNode Node, const Cell& C) const {
  return C.Left + FMargin + (IsMainColumn(C.Column) ? IndentLevels(Node) * FIndent : 0);
}

UnicodeString TVirtualStringTree::CellText(PVirtualNode Node, TColumnIndex Column) {
  UnicodeString text;
  if (OnGetText) OnGetText(this, Node, Column, text);
  return text;
}

int TVirtualStringTree::LabelWidth(PVirtualNode Node, TColumnIndex Column) {
  return 2 * FTextMargin + TextWidth(CellText(Node, Column), Font());
}

// The key is name, a zero as separator, height and style. Adding 0x8000 keeps negative heights in
// range: -13 becomes 0x7FF3. Colour is not part of it, so fonts differing only in colour share a
// handle. Callers must not delete the handle.
HFONT TVirtualStringTree::FontHandle(const TFont& Font) {
  std::u16string key = Font.Name();
  key += static_cast<char16_t>(0);
  key += static_cast<char16_t>(Font.Height() + 0x8000);
  key += static_cast<char16_t>(Font.Style().Bits());
  if (auto it = FFonts.find(key); it != FFonts.end()) return it->second;
  HFONT f = CreateFontOf(Font);
  FFonts.emplace(key, f);
  return f;
}

int TVirtualStringTree::TextWidth(const UnicodeString& Text, const TFont& Font) {
  if (Text.empty()) return 0;
  // The DC is made on first use and kept, with the last measured font still selected.
  if (!FMeasureDC) FMeasureDC = CreateCompatibleDC(nullptr);
  SelectObject(FMeasureDC, FontHandle(Font));
  SIZE s{};
  GetTextExtentPoint32W(FMeasureDC, Text.c_str(), static_cast<int>(Text.size()), &s);
  return s.cx;
}

// ---------------------------------------------------------------------------
// Rows

void TVirtualStringTree::PaintWindow(HDC DC) {
  if (FUpdateCount > 0) return;  // EndUpdate repaints everything
  RECT clip{};
  GetClipBox(DC, &clip);
  Fill(DC, clip, Color());
  const std::vector<Cell> cells = Cells();
  int top = 0;
  // Subtracting the offset turns a window position into a tree position: a clip top of 30 at
  // offset -100 looks up 130. With rows of 20 that finds the row at 120, drawn at 20.
  for (PVirtualNode n = NodeAtY(std::max<int>(clip.top - FOffsetY, 0), &top); n; n = GetNextVisible(n)) {
    const int y = top + FOffsetY;
    if (y >= clip.bottom) break;
    PaintNode(DC, n, y, cells);
    // Only the node's own row is added, since GetNextVisible visits its shown children as rows of
    // their own.
    top += n->NodeHeight;
  }
}

void TVirtualStringTree::PaintNode(HDC DC, PVirtualNode Node, int Top, const std::vector<Cell>& Cells) {
  const int h = Node->NodeHeight;
  const TVTPaintOptions paint = FOptions->PaintOptions();
  const bool fullRow = FOptions->SelectionOptions().Contains(toFullRowSelect);
  const bool selected = Selected(Node), focused = Focused();
  const TColor selection = focused ? clHighlight : clBtnFace;
  const bool showFocus = Node == FFocusedNode && focused && !paint.Contains(toHideFocusRect);
  // The single cell used without columns has a huge right edge, so the row ends at the window
  // instead. Cells must not be empty here.
  const int right = Cells.back().Column == NoColumn ? ClientWidth() : Cells.back().Right;
  const RECT row{Cells.front().Left, Top, right, Top + h};
  if (selected && fullRow) Fill(DC, row, selection);
  FCanvas.SetHandle(DC);
  for (const Cell& c : Cells) {
    const bool main = IsMainColumn(c.Column);
    const int left = LabelLeft(Node, c);
    // Clip, font and text colours are confined to this cell, and the cached font is deselected
    // again by RestoreDC.
    const int saved = SaveDC(DC);
    IntersectClipRect(DC, c.Left, Top, c.Right, Top + h);
    if (main && ShowsButton(Node)) {
      // The button is centred in the indent step just before the label: with a left of 40 and an
      // indent of 18, bx is 22 + 4 = 26.
      const int bx = left - FIndent + (FIndent - kButtonSize) / 2, by = Top + (h - kButtonSize) / 2;
      const RECT box{bx, by, bx + kButtonSize, by + kButtonSize};
      Frame(DC, box, clBtnShadow);
      const int mid = kButtonSize / 2;
      Fill(DC, RECT{bx + 2, by + mid, bx + kButtonSize - 2, by + mid + 1}, Font().Color());
      if (!Expanded(Node)) Fill(DC, RECT{bx + mid, by + 2, bx + mid + 1, by + kButtonSize - 2}, Font().Color());
    }
    const UnicodeString text = CellText(Node, c.Column);
    TFont& font = FCanvas.Font();
    // The font is reset for each cell, so changes made by OnPaintText do not carry over. The
    // handler runs after the hot and selected styles and can override them.
    font.Assign(Font());
    if (Node == FHotNode && paint.Contains(toHotTrack)) font.SetStyle(font.Style() + fsUnderline);
    if (selected && focused) font.SetColor(clHighlightText);
    if (OnPaintText) OnPaintText(this, FCanvas, Node, c.Column);
    // Measured after OnPaintText, because a changed font alters the width of the selection and
    // focus frame.
    const RECT label{left, Top, std::min(c.Right, left + 2 * FTextMargin + TextWidth(text, font)), Top + h};
    if (selected && !fullRow && main) Fill(DC, label, selection);
    SelectObject(DC, FontHandle(font));
    SetTextColor(DC, ColorToRGB(font.Color()));
    SetBkMode(DC, TRANSPARENT);
    RECT textRect{left + FTextMargin, Top, c.Right - FTextMargin, Top + h};
    const UINT ellipsis = c.Column == NoColumn ? 0 : DT_END_ELLIPSIS;
    DrawTextW(DC, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | ellipsis);
    if (showFocus && main && !fullRow) DottedFrame(DC, label, ColorToRGB(font.Color()));
    RestoreDC(DC, saved);
    if (paint.Contains(toShowVertGridLines) && c.Column != NoColumn)
      Fill(DC, RECT{c.Right - 1, Top, c.Right, Top + h}, clBtnFace);
  }
  FCanvas.SetHandle(nullptr);
  // Drawn last and outside the cell clips, so that no cell's fill or grid line covers it.
  if (showFocus && fullRow) DottedFrame(DC, row, ColorToRGB(Font().Color()));
}

void TVirtualStringTree::InvalidateNode(PVirtualNode Node) {
  if (!Node || !HandleAllocated() || FUpdateCount > 0 || !IsVisible(Node)) return;
  const int top = NodeTop(Node) + FOffsetY;
  const RECT r{0, top, ClientWidth(), top + Node->NodeHeight};
  // No erasing is asked for, as PaintWindow fills the background itself.
  InvalidateRect(Handle(), &r, FALSE);
}

// ---------------------------------------------------------------------------
// The frame: border and header

void TVirtualStringTree::PaintFrame() {
  // A window DC has its origin at the window's corner and covers the frame too, hence the full
  // Width and Height below.
  HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  if (FBorderStyle == bsSingle) {
    Frame(dc, RECT{0, 0, Width(), Height()}, clBtnShadow);
  }
  PaintHeader(dc);
  ReleaseDC(Handle(), dc);
}

void TVirtualStringTree::PaintHeader(HDC DC) {
  const RECT hr = HeaderRect();
  if (hr.right <= hr.left || hr.bottom <= hr.top) return;
  const int saved = SaveDC(DC);
  IntersectClipRect(DC, hr.left, hr.top, hr.right, hr.bottom);
  Fill(DC, hr, clBtnFace);
  SelectObject(DC, FontHandle(FHeader->Font()));
  SetTextColor(DC, ColorToRGB(FHeader->Font().Color()));
  SetBkMode(DC, TRANSPARENT);
  const bool flat = FHeader->Style() == hsFlatButtons;
  for (const Cell& c : Cells()) {
    // A cell without a column ends the loop and leaves the plain header background.
    const TVirtualTreeColumn* column = FHeader->Columns().Items(c.Column);
    if (!column) break;
    // Cells are in client coordinates and already include FOffsetX, so the titles scroll along
    // with the columns below.
    const int l = hr.left + c.Left, r = hr.left + c.Right;
    if (flat) {
      Fill(DC, RECT{r - 1, hr.top, r, hr.bottom}, clBtnShadow);
    } else {
      // A raised button: light top and left, shadowed bottom and right.
      Fill(DC, RECT{l, hr.top, r, hr.top + 1}, clBtnHighlight);
      // The order settles the corners: the shadows come later and win at the bottom left and top
      // right.
      Fill(DC, RECT{l, hr.top, l + 1, hr.bottom}, clBtnHighlight);
      Fill(DC, RECT{l, hr.bottom - 1, r, hr.bottom}, clBtnShadow);
      Fill(DC, RECT{r - 1, hr.top, r, hr.bottom}, clBtnShadow);
    }
    RECT text{l + kHeaderTextMargin, hr.top, r - kHeaderTextMargin, hr.bottom};
    DrawTextW(DC, column->Text().c_str(), static_cast<int>(column->Text().size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (flat) Fill(DC, RECT{hr.left, hr.bottom - 1, hr.right, hr.bottom}, clBtnShadow);
  RestoreDC(DC, saved);
}
