// What the string tree does with its window's messages: hit testing, the
// mouse (selection, buttons, hot tracking, dragging header columns), the
// keyboard, the wheel, and the frame that holds the header.
#include <algorithm>
#include <cstdlib>

#include "vtree/virtual_tree.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/sysparams.h"
#include "win/windowing.h"

// ---------------------------------------------------------------------------
// Geometry

void TVirtualStringTree::GetHitTestInfoAt(int X, int Y, bool Relative, THitInfo& HitInfo) {
  // X and Y are client coordinates when Relative is set; otherwise they are tree coordinates and
  // the scroll offset is added. With FOffsetY at -40, tree Y 50 becomes client Y 10.
  HitInfo = THitInfo{};
  if (!Relative) {
    X += FOffsetX;
    Y += FOffsetY;
  }
  const RECT client = ClientRect();
  HitInfo.HitColumn = ColumnAtX(X);
  if (X < 0) HitInfo.HitPositions.Include(hiToLeft);
  if (X >= client.right) HitInfo.HitPositions.Include(hiToRight);
  if (Y < 0) HitInfo.HitPositions.Include(hiAbove);
  if (Y >= client.bottom) HitInfo.HitPositions.Include(hiBelow);
  // Outside the client area the result carries only the sides and the column. Two sides can be set
  // together, such as hiAbove and hiToLeft past the top left corner.
  if (!HitInfo.HitPositions.Empty()) return;
  // NodeAtY wants tree coordinates, so the scroll offset is taken off again.
  PVirtualNode node = NodeAtY(Y - FOffsetY);
  if (!node) {
    HitInfo.HitPositions.Include(hiNowhere);
    return;
  }
  HitInfo.HitNode = node;
  HitInfo.HitPositions.Include(hiOnItem);
  const std::vector<Cell> cells = Cells();
  const auto cell = std::find_if(cells.begin(), cells.end(), [X](const Cell& c) { return X >= c.Left && X < c.Right; });
  if (cell == cells.end()) {
    HitInfo.HitPositions.Include(hiOnItemRight);  // right of the last column
    return;
  }
  const int left = LabelLeft(node, *cell);
  // Left of the label, the main column holds the indentation, and the last FIndent pixels of it
  // are the button if the node shows one. With the label at 40 and an indent of 18, X from 22 to
  // 39 is the button and anything before that is indentation.
  if (X < left) {
    if (!IsMainColumn(cell->Column))
      HitInfo.HitPositions.Include(hiOnItemLeft);
    else if (ShowsButton(node) && X >= left - FIndent)
      HitInfo.HitPositions.Include(hiOnItemButton);
    else
      HitInfo.HitPositions.Include(hiOnItemIndent);
    return;
  }
  // The label ends at the column's edge when its text is wider than the column.
  const int right = std::min(cell->Right, left + LabelWidth(node, cell->Column));
  HitInfo.HitPositions.Include(X < right ? hiOnItemLabel : hiOnItemRight);
}

PVirtualNode TVirtualStringTree::GetNodeAt(int X, int Y) {
  const RECT client = ClientRect();
  if (X < 0 || Y < 0 || X >= client.right || Y >= client.bottom) return nullptr;
  return NodeAtY(Y - FOffsetY);
}

// The result is in client coordinates and is empty for a node that is not visible. Without a
// column it covers the whole row, or with TextOnly the label in the main column.
RECT TVirtualStringTree::GetDisplayRect(PVirtualNode Node, TColumnIndex Column, bool TextOnly) {
  if (!IsVisible(Node)) return RECT{0, 0, 0, 0};
  const int top = NodeTop(Node) + FOffsetY, bottom = top + Node->NodeHeight;
  const std::vector<Cell> cells = Cells();
  if (Column == NoColumn && !TextOnly)
    return RECT{cells.front().Left, top, std::min(cells.back().Right, std::max(ClientWidth(), RangeX() + FOffsetX)),
                bottom};
  if (Column == NoColumn) Column = FHeader->MainColumn();
  const auto cell = std::find_if(cells.begin(), cells.end(), [Column](const Cell& c) { return c.Column == Column; });
  if (cell == cells.end()) return RECT{0, 0, 0, 0};
  if (!TextOnly) return RECT{cell->Left, top, Column == NoColumn ? ClientWidth() : cell->Right, bottom};
  const int left = LabelLeft(Node, *cell);
  return RECT{left, top, std::min(cell->Right, left + LabelWidth(Node, Column)), bottom};
}

void TVirtualStringTree::HandleHotTrack(int X, int Y) {
  PVirtualNode hot = GetNodeAt(X, Y);
  if (hot == FHotNode) return;
  PVirtualNode old = FHotNode;
  // Set before the two rows are invalidated, so that their repaint finds the new hot node.
  FHotNode = hot;
  InvalidateNode(old);
  InvalidateNode(hot);
}

// ---------------------------------------------------------------------------
// Mouse

void TVirtualStringTree::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (CanFocus() && !Focused()) SetFocus();
  // Header points count as client area (see WM_NCHITTEST) but lie above client y 0, so a negative
  // Y means the header.
  if (Button == mbLeft && Y < 0) {
    // A press on the header: it may become a column drag.
    FHeaderPress = FHeader->Visible() ? ColumnAtX(X) : NoColumn;
    FHeaderPressX = X;
    FHeaderDragging = false;
  } else if (Button == mbLeft) {
    THitInfo hit;
    GetHitTestInfoAt(X, Y, true, hit);
    if (hit.HitPositions.Contains(hiOnItemButton)) {
      ToggleNode(hit.HitNode);
    } else if (hit.HitNode &&
               (FOptions->SelectionOptions().Contains(toFullRowSelect) || hit.HitPositions.Contains(hiOnItemLabel))) {
      FocusAndSelect(hit.HitNode);
    }
  }
  TWinControl::MouseDown(Button, Shift, X, Y);
}

void TVirtualStringTree::MouseMove(TShiftState Shift, int X, int Y) {
  // Dragging starts once the mouse is further from the press than the system's drag distance: with
  // 4, at 5 pixels. It then stays on until the button is released, even if the mouse comes back.
  if (FHeaderPress != NoColumn && Shift.Contains(ssLeft) && std::abs(X - FHeaderPressX) > GetSystemMetrics(SM_CXDRAG))
    FHeaderDragging = true;
  if (FOptions->PaintOptions().Contains(toHotTrack)) HandleHotTrack(X, Y);
  TWinControl::MouseMove(Shift, X, Y);
}

void TVirtualStringTree::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && FHeaderPress != NoColumn) {
    const TColumnIndex pressed = FHeaderPress;
    // The press is cleared whether or not a column moves, so later mouse moves cannot start a drag
    // from it.
    FHeaderPress = NoColumn;
    if (FHeaderDragging && FHeader->Options().Contains(hoDrag)) {
      // Dropped on a column: the dragged one takes its place; beyond the
      // columns: the end it is nearer.
      const std::vector<Cell> cells = Cells();
      TColumnIndex target = ColumnAtX(X);
      if (target == NoColumn) target = X < cells.front().Left ? cells.front().Column : cells.back().Column;
      // The target's position is read before the move. In order A, B, C, dropping A on C gives B,
      // C, A, and dropping C on A gives C, A, B.
      if (target != pressed) FHeader->Columns().MoveTo(pressed, FHeader->Columns().Items(target)->Position());
    }
    FHeaderDragging = false;
  }
  TWinControl::MouseUp(Button, Shift, X, Y);
}

// The inherited handling goes first, and the tree scrolls only if that did not use the wheel.
bool TVirtualStringTree::DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) {
  if (TWinControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // Stays at 3 lines if the system setting cannot be read.
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  // A wheel notch is 120 units. Three lines of 18 pixels make -120 scroll by -54. Multiplying
  // before dividing keeps the finer steps of smooth wheels: -30 gives -13, where dividing first
  // would give 0.
  SetOffsetY(GetOffsetY() + WheelDelta * static_cast<int>(lines) * FDefaultNodeHeight / 120);
  return true;
}

// ---------------------------------------------------------------------------
// Keyboard

void TVirtualStringTree::KeyDown(WORD& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  // The inherited call may set Key to 0 to claim it, and the tree then does nothing more.
  if (Key == 0) return;
  PVirtualNode focused = FFocusedNode;
  PVirtualNode target = nullptr;
  // Walks one client height of rows, reckoned at the default node height: 200 pixels at 18 make 11
  // rows. It takes at least one step and stops at the first or last visible node.
  auto page = [&](bool Down) {
    PVirtualNode n = focused ? focused : GetFirstVisible();
    for (int rows = std::max(1, ClientHeight() / FDefaultNodeHeight); n && rows > 0; --rows) {
      PVirtualNode next = Down ? GetNextVisible(n) : GetPreviousVisible(n);
      if (!next) break;
      n = next;
    }
    return n;
  };
  switch (Key) {
    case VK_UP: target = focused ? GetPreviousVisible(focused) : GetFirstVisible(); break;
    case VK_DOWN: target = focused ? GetNextVisible(focused) : GetFirstVisible(); break;
    case VK_HOME: target = GetFirstVisible(); break;
    case VK_END: target = GetLastVisible(); break;
    case VK_PRIOR: target = page(false); break;
    case VK_NEXT: target = page(true); break;
    // Left collapses an open node first and goes to the parent on the next press. FRoot is the
    // hidden parent of the top level and must not become the target.
    case VK_LEFT:
      if (focused && Expanded(focused) && HasChildren(focused))
        SetExpanded(focused, false);
      else if (focused && focused->Parent != &FRoot)
        target = focused->Parent;
      break;
    // The mirror of Left: opens a closed node, and enters an open one at its first child.
    case VK_RIGHT:
      if (focused && HasChildren(focused)) {
        if (!Expanded(focused))
          SetExpanded(focused, true);
        else
          target = focused->FirstChild;
      }
      break;
    case VK_ADD: SetExpanded(focused, true); break;
    case VK_SUBTRACT: SetExpanded(focused, false); break;
    // Other keys leave with Key untouched, so they are not marked as used.
    default: return;
  }
  // The target is still null after a node was opened or closed, or when there is nowhere to go;
  // the key counts as used all the same.
  FocusAndSelect(target);
  Key = 0;
}

// ---------------------------------------------------------------------------
// Messages

void TVirtualStringTree::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE: {
      // The inherited call works out the client rectangle first, and the header's height then
      // comes off its top. A top of 2 and a header of 20 give 22, but never past the bottom.
      TWinControl::WndProc(Message);
      if (!FHeader->Visible()) return;
      // With WParam set, LParam points to NCCALCSIZE_PARAMS, whose first rectangle is the one to
      // adjust; otherwise it points to a single RECT.
      RECT* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                               : reinterpret_cast<RECT*>(Message.LParam);
      if (r) r->top = std::min(r->top + FHeader->Height(), r->bottom);
      return;
    }
    case WM_NCHITTEST: {
      TWinControl::WndProc(Message);
      // The header row takes the mouse as the client area does (its points
      // lie above client y 0).
      if (Message.Result != HTCLIENT && FHeader->Visible() && HandleAllocated()) {
        RECT wr{};
        GetWindowRect(Handle(), &wr);
        const RECT hr = HeaderRect();
        // The message carries screen coordinates while HeaderRect is relative to the window. The
        // macros keep the sign, which matters on monitors left of or above the primary one.
        const POINT p{GET_X_LPARAM(Message.LParam) - wr.left, GET_Y_LPARAM(Message.LParam) - wr.top};
        // Without this, presses on the header would arrive as non-client messages and not as the
        // client ones MouseDown expects.
        if (PtInRect(&hr, p)) Message.Result = HTCLIENT;
      }
      return;
    }
    case WM_NCPAINT:
      if (HandleAllocated()) PaintFrame();
      Message.Result = 0;
      return;
    case WM_ERASEBKGND:
      Message.Result = 1;  // PaintWindow paints every pixel
      return;
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case CM_MOUSELEAVE:
      // A point outside the client area finds no node, so this clears the hot row.
      if (FHotNode) HandleHotTrack(-1000, -1000);
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_FONTCHANGED:
    // The whole tree is repainted for these, and the message still goes on to the inherited
    // handling below.
    case CM_COLORCHANGED: Invalidate(); break;
    default: break;
  }
  TWinControl::WndProc(Message);
}
