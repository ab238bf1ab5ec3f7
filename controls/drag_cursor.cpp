/*
 * Measures mouse, touch or pen motion for a dragging control while the cursor is hidden.
 * BeginDragCursor fills the one shared g_drag, repeated GetDragCursorDelta calls turn cursor
 * positions into deltas, and EndDragCursor restores the cursor. Start.x doubles as the flag for a
 * running capture, so the other fields stay readable after the end.
 */
#include "controls/drag_cursor.h"

#include <climits>
#include <exception>

#include "runtime/gui_thread.h"
#include "runtime/vista_util.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/windowing.h"

namespace {

constexpr int kSafeMargin = 32;
constexpr LONG kNoCapture = INT_MAX;

struct TDragCapture {
  POINT Start{kNoCapture, 0};
  POINT Last{0, 0};
  POINT Delta{0, 0};
  TShiftState StartShift;
  std::int32_t Factor = 1;
  RECT Safe{0, 0, 0, 0};
};
TDragCapture g_drag;
int g_initCount = 0;

bool IsTouchDrag() { return g_drag.StartShift.Contains(ssTouch) || g_drag.StartShift.Contains(ssPen); }

// Reading and moving each prefer the physical-coordinate call and fall back to the plain one when
// the system does not offer it.
bool ReadCursor(POINT& P) { return (GetPhysicalCursorPos ? GetPhysicalCursorPos(&P) : GetCursorPos(&P)) != FALSE; }

void MoveCursor(POINT P) {
  if (SetPhysicalCursorPos)
    SetPhysicalCursorPos(P.x, P.y);
  else
    SetCursorPos(P.x, P.y);
}

// Wraps one coordinate that left [Low, High] to the other side; an axis with
// no room left after the margins is never wrapped.
LONG Wrap(LONG C, LONG Low, LONG High) {
  // For Low = 32 and High = 1888 the span is 1856: 1900 becomes 44 and 20 becomes 1876.
  const LONG span = High - Low;
  if (span <= 0) return C;
  if (C < Low) return C + span;
  if (C > High) return C - span;
  return C;
}

}  // namespace

void LogicalToPhysicalScreenPoint(TControl* Control, POINT& Point) {
  ZT_ASSERT_GUI();
  // The point stays as it is when no conversion can be made.
  if (!LogicalToPhysicalPoint || !Control) return;
  TControl* top = Control;
  while (top->Parent()) top = top->Parent();
  if (auto* win = dynamic_cast<TWinControl*>(top)) LogicalToPhysicalPt(win->Handle(), Point);
}

bool BeginDragCursor(TControl* Control, POINT P, TShiftState Shift) {
  ZT_ASSERT_GUI();
  if (IsDragCursorActive()) return false;
  try {
    LogicalToPhysicalScreenPoint(Control, P);
    RECT clip{};
    const bool haveClip = GetClipCursor(&clip) != FALSE;
    RECT safe{};
    if (HMONITOR monitor = MonitorFromPoint(P, MONITOR_DEFAULTTONULL)) {
      MONITORINFO info{};
      info.cbSize = sizeof info;
      if (!GetMonitorInfoW(monitor, &info)) return false;
      safe = info.rcMonitor;
      if (haveClip) IntersectRect(&safe, &safe, &clip);
    } else if (haveClip) {
      safe = clip;
    } else {
      return false;
    }
    // An area too small for the margins turns inside out here; Wrap sees a span of zero or less
    // and leaves that axis alone.
    InflateRect(&safe, -kSafeMargin, -kSafeMargin);

    g_drag.Last = P;
    g_drag.Delta = POINT{0, 0};
    g_drag.StartShift = Shift;
    // IsTouchDrag reads StartShift, so that must be stored first.
    g_drag.Factor = IsTouchDrag() ? 3 : 1;
    g_drag.Safe = safe;
    // Hidden last, so that a start that fails leaves the cursor as it was.
    ShowCursor(FALSE);
    // Turns the capture on, after the steps that can fail.
    g_drag.Start = P;
    return true;
  } catch (const std::exception&) {
    g_drag.Start.x = kNoCapture;
    return false;
  }
}

void GetDragCursorDelta() {
  ZT_ASSERT_GUI();
  g_drag.Delta = POINT{0, 0};
  // Without a capture there is no start to measure from and no area to wrap in.
  if (!IsDragCursorActive()) return;
  try {
    POINT c{};
    if (!ReadCursor(c)) return;
    // Last minus current makes upward and leftward motion positive: from y 500 to 490 gives 10, or
    // 30 with factor 3.
    g_drag.Delta = POINT{(g_drag.Last.x - c.x) * g_drag.Factor, (g_drag.Last.y - c.y) * g_drag.Factor};
    g_drag.Last = c;
    if (IsTouchDrag()) return;
    const RECT& s = g_drag.Safe;
    // Last takes the wrapped position, so the next reading does not count the jump as motion.
    g_drag.Last.x = Wrap(c.x, s.left, s.right);
    g_drag.Last.y = Wrap(c.y, s.top, s.bottom);
    if (g_drag.Last.x != c.x || g_drag.Last.y != c.y) MoveCursor(g_drag.Last);
  } catch (const std::exception&) {
    g_drag.Delta = POINT{0, 0};
  }
}

POINT DragCursorDelta() {
  ZT_ASSERT_GUI();
  return g_drag.Delta;
}

bool EndDragCursor() {
  ZT_ASSERT_GUI();
  if (!IsDragCursorActive()) return false;
  try {
    if (!IsTouchDrag()) MoveCursor(g_drag.Start);
  } catch (const std::exception&) {
  }
  // Has its own try block so that a failure to move the cursor back cannot keep it hidden.
  // ShowCursor keeps a count, so this call must match the single hide in BeginDragCursor.
  try {
    ShowCursor(TRUE);
  } catch (const std::exception&) {
  }
  g_drag.Start.x = kNoCapture;
  return true;
}

bool IsDragCursorActive() {
  ZT_ASSERT_GUI();
  return g_drag.Start.x != kNoCapture;
}

TShiftState DragCursorStartShift() {
  ZT_ASSERT_GUI();
  return g_drag.StartShift;
}

std::int32_t DragCursorFactor() {
  ZT_ASSERT_GUI();
  return g_drag.Factor;
}

void SetDragCursorFactor(std::int32_t Factor) {
  ZT_ASSERT_GUI();
  g_drag.Factor = Factor;
}

RECT DragCursorSafeArea() {
  ZT_ASSERT_GUI();
  return g_drag.Safe;
}

bool DragCursor_Init() {
  ZT_ASSERT_GUI();
  if (g_initCount++ == 0) {
    g_drag.Start.x = kNoCapture;
    RECT clip{};
    if (GetClipCursor(&clip)) {
      InflateRect(&clip, -kSafeMargin, -kSafeMargin);
      g_drag.Safe = clip;
    }
  }
  return true;
}

void DragCursor_Fini() {
  ZT_ASSERT_GUI();
  // Only the Fini that brings the count back to zero ends a running capture; surplus calls do
  // nothing.
  if (g_initCount > 0 && --g_initCount == 0) EndDragCursor();
}
