/*
 * Plays a list of pointer offsets as one drag of a window's frame. The starting rectangle is read
 * once, in the coordinates SetWindowPos takes, and each step builds a fresh rectangle from it.
 * That rectangle is held to the tracking sizes, lent to the window by pointer in a message, and
 * then applied as the window left it. The window's own handlers run inside every send, so the
 * window can vanish between steps.
 */
#include "win/testing_sizing.h"

#include "win/internal_windows.h"
#include "win/messages.h"
#include "win/windowing.h"

namespace zt::testing {

bool DragWindowFrame(HWND Wnd, UINT Edge, const std::vector<POINT>& Offsets) {
  RECT start{};
  if (Edge > WMSZ_BOTTOMRIGHT || !GetWindowRect(Wnd, &start)) return false;
  // GetWindowRect answers in screen coordinates, but a child is placed in its parent's client
  // area. Only the corner is mapped; the size is added back.
  if (GetWindowLongPtrW(Wnd, GWL_STYLE) & WS_CHILD) {
    POINT corner{start.left, start.top};
    MapWindowPoints(nullptr, GetParent(Wnd), &corner, 1);
    start = RECT{corner.x, corner.y, corner.x + (start.right - start.left), corner.y + (start.bottom - start.top)};
  }
  const bool left = Edge == WMSZ_LEFT || Edge == WMSZ_TOPLEFT || Edge == WMSZ_BOTTOMLEFT;
  const bool right = Edge == WMSZ_RIGHT || Edge == WMSZ_TOPRIGHT || Edge == WMSZ_BOTTOMRIGHT;
  const bool top = Edge == WMSZ_TOP || Edge == WMSZ_TOPLEFT || Edge == WMSZ_TOPRIGHT;
  const bool bottom = Edge == WMSZ_BOTTOM || Edge == WMSZ_BOTTOMLEFT || Edge == WMSZ_BOTTOMRIGHT;
  SendMessageW(Wnd, WM_ENTERSIZEMOVE, 0, 0);
  for (const POINT& d : Offsets) {
    // A handler may have destroyed the window in the step before. The drag then ends early, still
    // as a success, with no WM_EXITSIZEMOVE.
    if (!IsWindow(Wnd)) return true;
    // Offsets count from the start, not from the last step: {5,0} then {8,0} ends 8 pixels away,
    // and a window's earlier correction is not carried over.
    RECT r = start;
    if (Edge == 0) {
      r = RECT{start.left + d.x, start.top + d.y, start.right + d.x, start.bottom + d.y};
    } else {
      if (left) r.left += d.x;
      if (right) r.right += d.x;
      if (top) r.top += d.y;
      if (bottom) r.bottom += d.y;
      // The tracking sizes hold the moving edges back.
      const MINMAXINFO mmi = platform::detail::WindowMinMaxInfo(Wnd);
      auto limit = [](LONG& Moving, LONG Fixed, LONG Size, LONG Min, LONG Max, bool MovingIsLow) {
        // A Max of 0 or less sets no upper limit. Example: left edge 100, right 300, offset 150
        // gives width 50; with a minimum of 120 the left edge becomes 300 - 120 = 180.
        const LONG s = Size < Min ? Min : (Max > 0 && Size > Max ? Max : Size);
        Moving = MovingIsLow ? Fixed - s : Fixed + s;
      };
      if (left || right)
        limit(left ? r.left : r.right, left ? r.right : r.left, r.right - r.left, mmi.ptMinTrackSize.x,
              mmi.ptMaxTrackSize.x, left);
      if (top || bottom)
        limit(top ? r.top : r.bottom, top ? r.bottom : r.top, r.bottom - r.top, mmi.ptMinTrackSize.y,
              mmi.ptMaxTrackSize.y, top);
    }
    SendMessageW(Wnd, Edge == 0 ? WM_MOVING : WM_SIZING, Edge, reinterpret_cast<LPARAM>(&r));
    SetWindowPos(Wnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (IsWindow(Wnd)) SendMessageW(Wnd, WM_EXITSIZEMOVE, 0, 0);
  return true;
}

}  // namespace zt::testing
