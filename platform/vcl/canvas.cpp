/*
 * Gives drawing code a DC together with a brush and a pen that are made on demand. Handle asks the
 * virtual CreateHandle for a DC when none is set; a plain canvas stays without one, and its
 * drawing calls then do nothing. Letting go of a DC runs through FreeHandle, which first swaps the
 * canvas's brush and pen for stock ones. TControlCanvas adds a DC of the control's window and
 * releases it after that step.
 */
#include "vcl/canvas.h"

#include <algorithm>

#include "win/paint.h"

HFONT CreateFontOf(const TFont& Font) {
  LOGFONTW lf{};
  lf.lfHeight = Font.Height();
  lf.lfWeight = Font.Style().Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = Font.Style().Contains(fsItalic) ? 1 : 0;
  lf.lfUnderline = Font.Style().Contains(fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = Font.Style().Contains(fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  // lf starts zeroed and at most 31 characters are copied, so the name stays terminated.
  std::copy_n(Font.Name().begin(), std::min<std::size_t>(Font.Name().size(), LF_FACESIZE - 1), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// ---------------------------------------------------------------------------
// TBrush, TPen

void TBrush::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  FreeHandle();
  if (OnChange) OnChange(this);
}

HBRUSH TBrush::Handle() {
  if (!FHandle) FHandle = CreateSolidBrush(ColorToRGB(FColor));
  return FHandle;
}

void TBrush::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  FreeHandle();
  if (OnChange) OnChange(this);
}

void TPen::SetWidth(int Value) {
  // Width 0 is accepted; GDI draws such a pen one pixel wide.
  if (Value < 0 || Value == FWidth) return;
  FWidth = Value;
  FreeHandle();
  if (OnChange) OnChange(this);
}

HPEN TPen::Handle() {
  if (!FHandle) FHandle = CreatePen(PS_SOLID, FWidth, ColorToRGB(FColor));
  return FHandle;
}

void TPen::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

// ---------------------------------------------------------------------------
// TCanvas

TCanvas::~TCanvas() {
  // A derived canvas released its own DC already; a bound one stays the caller's.
  DeselectHandles();
  FHandle = nullptr;
}

HDC TCanvas::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
  if (Value == FHandle) return;
  // A virtual call, so a control canvas also releases the DC it made.
  FreeHandle();
  FHandle = Value;
}

void TCanvas::FreeHandle() {
  DeselectHandles();
  FHandle = nullptr;
}

void TCanvas::DeselectHandles() {
  if (!FHandle) return;
  // HandleAllocated is asked first because Handle would make a brush just to compare it.
  if (FBrush.HandleAllocated() && GetCurrentObject(FHandle, OBJ_BRUSH) == FBrush.Handle())
    SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
  if (FPen.HandleAllocated() && GetCurrentObject(FHandle, OBJ_PEN) == FPen.Handle())
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
}

RECT TCanvas::ClipRect() {
  RECT r{0, 0, 0, 0};
  if (HDC dc = Handle()) GetClipBox(dc, &r);
  return r;
}

// GDI's FillRect takes the brush as an argument, so nothing is selected into the DC here.
void TCanvas::FillRect(const RECT& Rect) {
  HDC dc = Handle();
  if (!dc) return;
  Changing();
  ::FillRect(dc, &Rect, FBrush.Handle());
  Changed();
}

void TCanvas::TextOut(int X, int Y, const UnicodeString& Text) {
  HDC dc = Handle();
  if (!dc || Text.empty()) return;
  Changing();
  HFONT font = CreateFontOf(FFont);
  HGDIOBJ old = SelectObject(dc, font);
  const COLORREF oldColor = SetTextColor(dc, ColorToRGB(FFont.Color()));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, X, Y, Text.c_str(), static_cast<int>(Text.size()));
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColor);
  // The font has to be out of the DC before it is deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  Changed();
}

SIZE TCanvas::TextExtent(const UnicodeString& Text) {
  SIZE size{0, 0};
  HDC dc = Handle();
  if (!dc) return size;
  HFONT font = CreateFontOf(FFont);
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, Text.c_str(), static_cast<int>(Text.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  return size;
}

int TCanvas::TextWidth(const UnicodeString& Text) { return TextExtent(Text).cx; }

int TCanvas::TextHeight(const UnicodeString& Text) { return TextExtent(Text).cy; }

void TCanvas::FreeUnusedResources() {
  DeselectHandles();
  FBrush.FreeHandle();
  FPen.FreeHandle();
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// TControlCanvas

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* Value) {
  if (Value == FControl) return;
  FreeHandle();
  FControl = Value;
}

void TControlCanvas::FreeHandle() {
  // Kept in locals because the fields are cleared first. The DC is released last, after the base
  // class has taken the brush and pen out of it.
  HDC own = FOwnDC;
  HWND wnd = FWindow;
  TCanvas::FreeHandle();
  FOwnDC = nullptr;
  FWindow = nullptr;
  if (own) ReleaseDC(wnd, own);
}

void TControlCanvas::CreateHandle() {
  // Each early return leaves the handle null, so the next call of Handle tries again.
  if (!FControl) return;
  // A windowless control draws on its parent's window, moved to its corner.
  TControl* owner = FControl;
  POINT offset{0, 0};
  auto* win = dynamic_cast<TWinControl*>(owner);
  if (!win) {
    win = owner->Parent();
    offset = POINT{owner->Left(), owner->Top()};
  }
  if (!win) return;
  HWND wnd = win->Handle();
  if (!wnd) return;
  HDC dc = GetDCEx(wnd, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  if (!dc) return;
  if (win != owner) {
    // The origin moves first because the clip rectangle is in logical units: a 23x22 control at
    // (40, 10) is clipped to x 40..62 and y 10..31 of the parent's client area.
    SetViewportOrgEx(dc, offset.x, offset.y, nullptr);
    IntersectClipRect(dc, 0, 0, owner->Width(), owner->Height());
  }
  FOwnDC = dc;
  FWindow = wnd;
  // SetHandle would not do here: it calls FreeHandle, which would release the DC just recorded in
  // FOwnDC.
  StoreHandle(dc);
}
