// Window geometry, z-order, showing, focus, activation, capture, hit testing
// and the default window procedure past the basic messages.
#include "win/windowing.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "win/gdi.h"
#include "win/input.h"
#include "win/internal_windows.h"
#include "win/kernel.h"
#include "win/paint.h"
#include "win/sysparams.h"
#include "win/touch.h"

namespace zt::platform::detail {
namespace {

// The process-wide input state; guarded by WindowLock().
struct Globals {
  // Focus and Active are set before the matching messages go out, so a window procedure that calls
  // GetFocus() or GetActiveWindow() from its handler already sees the new state.
  HWND Focus = nullptr;
  HWND Active = nullptr;
  // Null stands for an application in the background: SetForegroundWindow() tests this to decide
  // whether WM_ACTIVATEAPP is due. Activate(nullptr, ...) leaves the field as it is.
  HWND Foreground = nullptr;
  HWND Capture = nullptr;
  // The window held by LockWindowUpdate(), one at a time; null when nothing is locked.
  HWND Locked = nullptr;
  HCURSOR Cursor = nullptr;
  // ShowCursor() moves this up or down by one with no limit on either side.
  int ShowCount = 0;
  // Clip has a meaning only while this is true; taking the clip away leaves the old rectangle in
  // Clip.
  bool Clipped = false;
  RECT Clip{};
  UINT DoubleClickTime = 500;
};
// Allocated once and not deleted, so the state stays usable for code that runs during static
// destruction at exit.
Globals& G() {
  static Globals* g = new Globals;
  return *g;
}

// Travels from ShowWindow() to ApplyWindowPos() in the ordinary flags. ApplyWindowPos() takes it
// out before the record reaches a window procedure and keeps it aside, where it forces a new
// client area, a full repaint and a WM_SIZE.
constexpr UINT kSwpStateChange = 0x8000;  // internal: minimized or maximized changed

// Rectangles are half open: right and bottom lie one past the last pixel, so no +1 belongs here.
LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }
RECT Offset(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The frame the default WM_NCCALCSIZE leaves around the client area.
RECT FrameInsets(DWORD Style, DWORD ExStyle) {
  RECT in{0, 0, 0, 0};
  int f = 0;
  // The first matching style decides the width and the others add nothing. A window with both
  // WS_THICKFRAME and WS_BORDER gets the sizing frame alone.
  if (Style & WS_THICKFRAME)
    f = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
  else if (Style & WS_DLGFRAME)
    f = GetSystemMetrics(SM_CXFIXEDFRAME);
  else if (Style & WS_BORDER)
    f = GetSystemMetrics(SM_CXBORDER);
  if (ExStyle & WS_EX_CLIENTEDGE) f += 2;
  in = RECT{f, f, f, f};
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Testing for a nonzero result would
  // give a title bar to a window that has just one of them.
  if ((Style & WS_CAPTION) == WS_CAPTION) in.top += GetSystemMetrics(SM_CYCAPTION);
  return in;
}

// Goes by the parent alone, so an owned popup counts as top-level, and so does a message-only
// window without a parent.
bool IsTopLevel(const Window* W) { return W && !W->Parent; }

HWND Handle(const Window* W) { return W ? W->Handle : nullptr; }

// The sibling list a window is in; null for message-only windows.
std::vector<HWND>* SiblingsLocked(Window* W) {
  if (W->Parent) {
    Window* p = FindWindowLocked(W->Parent);
    // The pointer leads into the parent's own record, so it holds only while WindowLock() is held
    // and the parent lives.
    return p ? &p->Children : nullptr;
  }
  if (W->MessageOnly) return nullptr;
  return &TopLevelsLocked();
}

// Moves W in its sibling list: after Insert (HWND_TOP, HWND_BOTTOM,
// HWND_TOPMOST, HWND_NOTOPMOST or a sibling).
void ReorderLocked(Window* W, HWND After) {
  std::vector<HWND>* sib = SiblingsLocked(W);
  if (!sib) return;
  HWND h = W->Handle;
  // The window leaves the list before the new place is sought. Erasing later would invalidate the
  // iterator, and firstNonTopmost would count the window itself.
  sib->erase(std::remove(sib->begin(), sib->end(), h), sib->end());
  bool top = !W->Parent;
  // The topmost state is kept in ExStyle, so a later plain HWND_TOP still puts the window ahead of
  // the ordinary ones. Child windows do not take part in this.
  if (top && After == HWND_TOPMOST) W->ExStyle |= WS_EX_TOPMOST;
  if (top && After == HWND_NOTOPMOST) W->ExStyle &= ~WS_EX_TOPMOST;
  auto firstNonTopmost = [&] {
    auto it = sib->begin();
    while (it != sib->end()) {
      Window* o = FindWindowLocked(*it);
      // The scan relies on topmost windows standing at the front; it stops at the first ordinary
      // window or at a handle with no record.
      if (!o || !(o->ExStyle & WS_EX_TOPMOST)) break;
      ++it;
    }
    return it;
  };
  std::vector<HWND>::iterator at;
  if (After == HWND_TOP || After == HWND_TOPMOST || After == HWND_NOTOPMOST) {
    // An ordinary top-level window goes to the top of the ordinary ones, not of the whole list.
    // With T1, T2 topmost and A, B ordinary, moving B to HWND_TOP gives T1, T2, B, A.
    at = (top && !(W->ExStyle & WS_EX_TOPMOST)) ? firstNonTopmost() : sib->begin();
  } else if (After == HWND_BOTTOM) {
    at = sib->end();
    // The bottom for a topmost window is the end of the topmost group, so it still stays above the
    // ordinary windows.
    if (top && (W->ExStyle & WS_EX_TOPMOST)) at = firstNonTopmost();
  } else {
    // The window lands directly below After. If After is not among the siblings, find() gives the
    // end and the window goes to the bottom.
    at = std::find(sib->begin(), sib->end(), After);
    if (at != sib->end()) ++at;
  }
  sib->insert(at, h);
}

// The size ShowWindow() gives a minimized window when it parks it off screen.
int MinimizedCx() { return 160; }
int MinimizedCy() { return 28; }

// [no lock] The limits a window asks for (WM_GETMINMAXINFO).
MINMAXINFO QueryMinMax(HWND Wnd) {
  // Fills in defaults from the monitor's work area and then lets the window change them.
  // ptMaxPosition counts from the corner of the work area, so ShowWindow() has to add that corner
  // itself.
  MINMAXINFO mmi{};
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HMONITOR mon = MonitorFromWindow(Wnd, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
  // The whole primary screen set above stays in use when the monitor cannot be queried.
  if (GetMonitorInfoW(mon, &mi)) work = mi.rcWork;
  DWORD style = static_cast<DWORD>(GetWindowLongPtrW(Wnd, GWL_STYLE));
  DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(Wnd, GWL_EXSTYLE));
  // The caption bits are removed so that the title bar height does not count: a maximized window
  // hides its frame past the edges but keeps its title bar in view.
  RECT in = FrameInsets(style & ~WS_CAPTION, ex);
  // With a work area of 1920 by 1040 and insets of 8, the size becomes 1936 by 1056 and the
  // position -8, -8, which puts the frame just outside on all four sides.
  mmi.ptMaxSize = POINT{Width(work) + in.left + in.right, Height(work) + in.top + in.bottom};
  mmi.ptMaxPosition = POINT{-in.left, -in.top};
  mmi.ptMinTrackSize = POINT{(style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXMIN) : 0,
                             (style & WS_THICKFRAME) ? GetSystemMetrics(SM_CYMIN) : 0};
  mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
  // Sent synchronously, so whatever the window procedure writes into mmi is what the caller gets.
  SendMessageW(Wnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return mmi;
}

// [no lock] Activation of a top-level window (null: none is active).
void Activate(HWND Wnd, WORD How);

// [no lock] The window that should become active after Gone stops being so.
HWND NextToActivate(HWND Gone) {
  std::lock_guard lock(WindowLock());
  Window* g = FindWindowLocked(Gone);
  // A closing dialog hands activation back to its owner first, even if some other window stands
  // higher in the z-order. The owner must be visible and enabled to get it.
  if (g && g->Owner) {
    Window* o = FindWindowLocked(g->Owner);
    if (o && IsVisibleLocked(o) && !(o->Style & WS_DISABLED)) return o->Handle;
  }
  // Otherwise the list is walked from the top down, and the first window of this thread that is
  // visible, enabled and neither a tool window nor a no-activate window wins. None found means
  // null, and Activate() then clears the activation.
  for (HWND h : TopLevelsLocked()) {
    if (h == Gone) continue;
    Window* w = FindWindowLocked(h);
    if (w && w->State == WindowState::Alive && IsVisibleLocked(w) && !(w->Style & WS_DISABLED) &&
        !(w->ExStyle & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW)) && w->ThreadId == GetCurrentThreadId())
      return h;
  }
  return nullptr;
}

// Works in three steps: ask the hook, change the shared state under the lock, then tell the old
// window and after it the new one. The lock is not held during hooks and messages, because
// handlers call back into functions that take it.
void Activate(HWND Wnd, WORD How) {
  HWND old;
  {
    std::lock_guard lock(WindowLock());
    old = G().Active;
    // Activating the active window sends nothing. This also ends the loop in which WM_ACTIVATE
    // sets the focus and SetFocus() activates the root.
    if (old == Wnd) return;
  }
  if (HasHook(WH_CBT) && Wnd) {
    CBTACTIVATESTRUCT cas{How == WA_CLICKACTIVE, old};
    // A nonzero answer from the hook refuses the change. It is asked before anything is modified,
    // so a refusal needs no undoing. Clearing the activation is not put to the hook.
    if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(Wnd), reinterpret_cast<LPARAM>(&cas))) return;
  }
  {
    std::lock_guard lock(WindowLock());
    // Must come before the messages: the default WM_ACTIVATE calls SetFocus(), which would start a
    // second activation if the root were not yet recorded as active.
    G().Active = Wnd;
    if (Wnd) G().Foreground = Wnd;
    if (Window* w = FindWindowLocked(Wnd)) ReorderLocked(w, HWND_TOP);
  }
  // The hook may have run any code in between, so the old window is checked again before it is
  // messaged. Its answer to WM_NCACTIVATE is not looked at, so it cannot hold on to the
  // activation.
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(Wnd));
    SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(Wnd));
  }
  if (Wnd) {
    SendMessageW(Wnd, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
    // The high word tells whether the window is minimized; the default handler then leaves the
    // focus alone.
    SendMessageW(Wnd, WM_ACTIVATE, MAKEWPARAM(How, IsIconic(Wnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
  } else {
    // Nothing active: the focus goes too.
    HWND focus;
    {
      std::lock_guard lock(WindowLock());
      focus = G().Focus;
    }
    if (focus) SetFocus(nullptr);
  }
}

// [no lock] Moves focus (no checks; Wnd may be null).
HWND MoveFocus(HWND Wnd) {
  // Returns the window that had the focus before, or null if the hook refused. SetFocus() has made
  // its checks on thread, disabled and minimized windows before it comes here.
  HWND old;
  {
    std::lock_guard lock(WindowLock());
    old = G().Focus;
    if (old == Wnd) return old;
  }
  if (HasHook(WH_CBT) && CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(Wnd), reinterpret_cast<LPARAM>(old)))
    return nullptr;
  {
    std::lock_guard lock(WindowLock());
    // Recorded before WM_KILLFOCUS goes out, so the losing window can already ask GetFocus() who
    // follows it, and a move it makes itself can be noticed below.
    G().Focus = Wnd;
  }
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(Wnd), 0);
  {
    // A window procedure may have moved the focus on in WM_KILLFOCUS.
    std::lock_guard lock(WindowLock());
    // The nested move has already sent its own messages. Going on would send WM_SETFOCUS to a
    // window that no longer has the focus.
    if (G().Focus != Wnd) return old;
  }
  if (Wnd) SendMessageW(Wnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

// The core of SetWindowPos. Pos is what the caller asked for (flags with the
// NOMOVE/NOSIZE values filled in).
BOOL ApplyWindowPos(WINDOWPOS Pos) {
  // The order is fixed: read the old state, let the window change the request, work out both
  // rectangles, store them under the lock, repaint, settle focus and activation, then report.
  // Messages go out between these steps without the lock, so nothing read from the record earlier
  // can be trusted to still hold afterwards.
  HWND h = Pos.hwnd;
  RECT oldRect, oldClient;
  bool wasVisible, topLevel;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(h);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    oldRect = w->Rect;
    oldClient = w->Client;
    wasVisible = (w->Style & WS_VISIBLE) != 0;
    topLevel = IsTopLevel(w);
    // The unused fields are filled with the current values so that the WM_WINDOWPOSCHANGING
    // handler sees real numbers even for a call that neither moves nor sizes.
    if (Pos.flags & SWP_NOMOVE) {
      Pos.x = oldRect.left;
      Pos.y = oldRect.top;
    }
    if (Pos.flags & SWP_NOSIZE) {
      Pos.cx = Width(oldRect);
      Pos.cy = Height(oldRect);
    }
    // Showing a visible window or hiding a hidden one is dropped here. Otherwise the repaint and
    // focus steps further down would run for a change that did not happen.
    if (wasVisible) Pos.flags &= ~SWP_SHOWWINDOW;
    if (!wasVisible) Pos.flags &= ~SWP_HIDEWINDOW;
    // Child windows are never activated themselves; their root is.
    if (!topLevel) Pos.flags |= SWP_NOACTIVATE;
    // A window cannot be placed after itself. ReorderLocked() removes it from the list first and
    // would then fail to find the anchor and send it to the bottom.
    if (Pos.hwndInsertAfter == h) Pos.flags |= SWP_NOZORDER;
  }
  if (Pos.cx < 0) Pos.cx = 0;
  if (Pos.cy < 0) Pos.cy = 0;
  // Kept aside so that window procedures do not meet a flag of this program's own.
  UINT internalFlags = Pos.flags & kSwpStateChange;
  Pos.flags &= ~kSwpStateChange;
  if (!(Pos.flags & SWP_NOSENDCHANGING)) {
    SendMessageW(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&Pos));
    // What the window procedure left in the record is what happens.
    Pos.hwnd = h;
    // The handler may have written a negative size, so the limit is applied a second time.
    if (Pos.cx < 0) Pos.cx = 0;
    if (Pos.cy < 0) Pos.cy = 0;
  }
  // Coordinates count from the parent's client area, or from the screen for a top-level window.
  // Only left and top are settled here; right and bottom follow below.
  RECT newRect = (Pos.flags & SWP_NOMOVE) ? RECT{oldRect.left, oldRect.top, 0, 0} : RECT{Pos.x, Pos.y, 0, 0};
  if (Pos.flags & SWP_NOSIZE) {
    newRect.right = newRect.left + Width(oldRect);
    newRect.bottom = newRect.top + Height(oldRect);
  } else {
    newRect.right = newRect.left + Pos.cx;
    newRect.bottom = newRect.top + Pos.cy;
  }
  bool sized = Width(newRect) != Width(oldRect) || Height(newRect) != Height(oldRect);
  bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  // A plain move carries the client area along without asking the window. If the window goes from
  // 100, 100 to 150, 100, a client corner at 108, 131 becomes 158, 131.
  RECT newClient = Offset(oldClient, newRect.left - oldRect.left, newRect.top - oldRect.top);
  if (sized || (Pos.flags & SWP_FRAMECHANGED) || internalFlags) {
    NCCALCSIZE_PARAMS p{};
    // Going in, the three rectangles are the new window, the old window and the old client area.
    // Coming out, the first one holds the new client area. The return value of the message is not
    // used.
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = oldClient;
    p.lppos = &Pos;
    SendMessageW(h, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    newClient = p.rgrc[0];
    // A handler that takes away more than there is would leave an inverted rectangle; it is turned
    // into an empty one instead.
    if (newClient.right < newClient.left) newClient.right = newClient.left;
    if (newClient.bottom < newClient.top) newClient.bottom = newClient.top;
  }
  bool clientMoved = newClient.left != oldClient.left || newClient.top != oldClient.top;
  bool clientSized = Width(newClient) != Width(oldClient) || Height(newClient) != Height(oldClient);
  HWND parent = nullptr;
  HWND root = nullptr;
  UINT classStyle = 0;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(h);
    // The window may have been destroyed by one of its own handlers above, so the record is looked
    // up afresh.
    if (!w) return FALSE;
    w->Rect = newRect;
    w->Client = newClient;
    if (!(Pos.flags & SWP_NOZORDER)) ReorderLocked(w, Pos.hwndInsertAfter);
    if (Pos.flags & SWP_SHOWWINDOW) w->Style |= WS_VISIBLE;
    if (Pos.flags & SWP_HIDEWINDOW) w->Style &= ~WS_VISIBLE;
    // The rectangle to restore to follows the window only in its normal state. ShowWindow() sets
    // the minimized or maximized bit before it calls here, so the parked or maximized rectangle
    // does not overwrite it.
    if (!(w->Style & (WS_MINIMIZE | WS_MAXIMIZE))) w->NormalRect = newRect;
    parent = w->Parent;
    Window* r = RootLocked(w);
    root = Handle(r);
    // Pixels belong to the top-level window; children have no buffer of their own to resize.
    if (IsTopLevel(w)) ResizePixelsLocked(w);
    if (w->Class) classStyle = w->Class->Info.style;
  }
  if (root) RefreshWindowDCs(root);
  // Repainting: the uncovered part of the parent, and what the window shows anew.
  bool nowVisible = IsWindowVisible(h) != FALSE;
  if (!(Pos.flags & SWP_NOREDRAW)) {
    // A top-level window has no parent to repaint, so this concerns child windows only.
    if (parent && (moved || sized || (Pos.flags & (SWP_HIDEWINDOW | SWP_SHOWWINDOW)))) {
      // For a visible child both places count. Moved from 0, 0 to 20, 0, a 10 by 10 child makes
      // the parent repaint the old square and the new one; a hidden child leaves only its old
      // square.
      HRGN old = CreateRectRgnIndirect(&oldRect);
      if (nowVisible) {
        HRGN now = CreateRectRgnIndirect(&newRect);
        CombineRgn(old, old, now, RGN_OR);
        DeleteObject(now);
      }
      InvalidateInternal(parent, old, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      DeleteObject(old);
    }
    if (nowVisible) {
      // Everything is drawn again if the window has just appeared, its frame or state changed, the
      // caller does not want old pixels kept, or the class asks for it on a change of width or
      // height.
      bool whole = (Pos.flags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOCOPYBITS)) || internalFlags ||
                   ((classStyle & CS_HREDRAW) && Width(newClient) != Width(oldClient)) ||
                   ((classStyle & CS_VREDRAW) && Height(newClient) != Height(oldClient));
      if (whole) {
        InvalidateInternal(h, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      } else if (clientSized) {
        // Only what the larger client area uncovers.
        RECT all{0, 0, Width(newClient), Height(newClient)};
        RECT kept{0, 0, Width(oldClient), Height(oldClient)};
        HRGN a = CreateRectRgnIndirect(&all);
        HRGN k = CreateRectRgnIndirect(&kept);
        // The part of the new client area outside the old size. Growing from 100 by 50 to 120 by
        // 50 leaves the strip from 100 to 120; shrinking leaves an empty region, so just the frame
        // is marked.
        CombineRgn(a, a, k, RGN_DIFF);
        InvalidateInternal(h, a, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        DeleteObject(a);
        DeleteObject(k);
      } else if (sized) {
        // The outer size changed but the client size did not, so the content stands and only the
        // frame is drawn anew.
        InvalidateInternal(h, nullptr, RDW_FRAME);
      }
    }
  }
  if ((Pos.flags & SWP_HIDEWINDOW)) {
    // A hidden window gives up focus and capture of its tree, and the activation.
    HWND focus, capture, active;
    {
      // Read now and not at the start, because the handlers that ran above may have moved any of
      // the three.
      std::lock_guard lock(WindowLock());
      focus = G().Focus;
      capture = G().Capture;
      active = G().Active;
    }
    if (capture && (capture == h || IsChild(h, capture))) ReleaseCapture();
    // For the active window, passing on the activation is enough here: the next window's default
    // WM_ACTIVATE takes the focus, and with no next window Activate() clears it.
    if (topLevel && active == h) {
      Activate(NextToActivate(h), WA_ACTIVE);
    } else if (focus && (focus == h || IsChild(h, focus))) {
      // A hidden child gives the focus to its parent if that can be seen, otherwise to nobody.
      MoveFocus(parent && IsWindowVisible(parent) ? parent : nullptr);
    }
  }
  // Showing, moving or raising a visible top-level window also activates it unless the caller
  // passes SWP_NOACTIVATE.
  if (topLevel && !(Pos.flags & SWP_NOACTIVATE) && nowVisible) {
    bool canActivate;
    {
      std::lock_guard lock(WindowLock());
      Window* w = FindWindowLocked(h);
      // Looked up again because the repaint and hide steps may have run other code. A disabled
      // window, a no-activate window and one already active are left out.
      canActivate = w && !(w->ExStyle & WS_EX_NOACTIVATE) && !(w->Style & WS_DISABLED) && G().Active != h;
    }
    if (canActivate) Activate(h, WA_ACTIVE);
  }
  // The record now reports the result and no longer the request, so WM_WINDOWPOSCHANGED handlers
  // may rely on its numbers.
  Pos.x = newRect.left;
  Pos.y = newRect.top;
  Pos.cx = Width(newRect);
  Pos.cy = Height(newRect);
  if (!moved && !clientMoved) Pos.flags |= SWP_NOMOVE;
  if (!sized) Pos.flags |= SWP_NOSIZE;
  // These two flags decide what the default WM_WINDOWPOSCHANGED sends: without SWP_NOCLIENTMOVE it
  // sends WM_MOVE, without SWP_NOCLIENTSIZE it sends WM_SIZE.
  if (!clientMoved) Pos.flags |= SWP_NOCLIENTMOVE;
  // A change of state is reported even if the client size happens to be the same, since the window
  // must still hear SIZE_MAXIMIZED, SIZE_MINIMIZED or SIZE_RESTORED.
  if (!clientSized && !internalFlags) Pos.flags |= SWP_NOCLIENTSIZE;
  SendMessageW(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&Pos));
  return TRUE;
}

// The words are read as signed. On a monitor to the left of the primary one an x of -5 arrives as
// 65531 and has to become -5 again.
POINT AsPoint(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

// [WindowLock held] True when the window's region (if any) holds the screen point.
bool InWindowRegionLocked(const Window* W, POINT Screen) {
  if (!W->WindowRgn) return true;
  // A window region counts from the window's outer corner, not from its client area.
  POINT o = WindowOriginLocked(W);
  return PtInRegion(W->WindowRgn, Screen.x - o.x, Screen.y - o.y) != FALSE;
}

// Finds the window under a screen point among Candidates (top first),
// deepest first; HTTRANSPARENT passes the point on.
HWND SearchPoint(std::vector<HWND> Candidates, POINT Pt, bool TopLevel, LRESULT* Hit) {
  // Candidates is a copy, because WM_NCHITTEST runs window procedures that may create, destroy or
  // reorder windows. Each handle is therefore looked up again when its turn comes.
  for (HWND h : Candidates) {
    std::vector<HWND> children;
    bool inClient = false;
    {
      std::lock_guard lock(WindowLock());
      Window* w = FindWindowLocked(h);
      if (!w || w->State != WindowState::Alive || !(w->Style & WS_VISIBLE)) continue;
      // A layered window that is also transparent lets the mouse through to whatever lies below
      // it.
      if (TopLevel && (w->ExStyle & WS_EX_LAYERED) && (w->ExStyle & WS_EX_TRANSPARENT)) continue;
      // A disabled child is passed over, so its parent gets the point. A disabled top-level window
      // is still found, and nothing behind it is reached by accident.
      if (!TopLevel && (w->Style & WS_DISABLED)) continue;
      RECT r = ScreenRectLocked(w);
      if (!PtInRect(&r, Pt) || !InWindowRegionLocked(w, Pt)) continue;
      RECT c = ScreenClientLocked(w);
      // Children can be hit only inside the client area; a point on the frame concerns the window
      // itself.
      inClient = PtInRect(&c, Pt) && !(w->Style & WS_MINIMIZE);
      if (inClient) children = w->Children;
    }
    // If no child takes the point, the search falls through to asking this window.
    if (inClient && !children.empty())
      if (HWND c = SearchPoint(children, Pt, false, Hit)) return c;
    LRESULT ht = SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(Pt.x), static_cast<WORD>(Pt.y)));
    // The next window below in the same list is tried. When the list runs out the call returns
    // null, and the level above then asks the parent.
    if (ht == HTTRANSPARENT) continue;
    if (Hit) *Hit = ht;
    return h;
  }
  return nullptr;
}

}  // namespace

// ---- internal API ----

void ActivateWindowInternal(HWND Wnd, WORD How) { Activate(Wnd, How); }

MINMAXINFO WindowMinMaxInfo(HWND Wnd) { return QueryMinMax(Wnd); }

// Adds the window's own offset to the screen position of its parent's client area. A child at 10,
// 20 in a parent whose client area starts at 108, 131 lies at 118, 151 on the screen.
POINT WindowOriginLocked(const Window* W) {
  POINT p{0, 0};
  if (!W) return p;
  p.x = W->Rect.left;
  p.y = W->Rect.top;
  // A message-only window without a parent has no place on the screen and counts as being at 0, 0.
  if (W->MessageOnly && !W->Parent) return POINT{0, 0};
  if (W->Parent)
    if (Window* par = FindWindowLocked(W->Parent)) {
      POINT o = ClientOriginLocked(par);
      p.x += o.x;
      p.y += o.y;
    }
  return p;
}

// Climbs the parents one call at a time. Client uses the same coordinates as Rect, those of the
// parent's client area, so the corners can simply be added up.
POINT ClientOriginLocked(const Window* W) {
  if (!W) return POINT{0, 0};
  if (W->MessageOnly && !W->Parent) return POINT{0, 0};
  POINT p{W->Client.left, W->Client.top};
  if (W->Parent)
    if (Window* par = FindWindowLocked(W->Parent)) {
      POINT o = ClientOriginLocked(par);
      p.x += o.x;
      p.y += o.y;
    }
  return p;
}

RECT ScreenRectLocked(const Window* W) {
  POINT o = WindowOriginLocked(W);
  return RECT{o.x, o.y, o.x + Width(W->Rect), o.y + Height(W->Rect)};
}

RECT ScreenClientLocked(const Window* W) {
  POINT o = ClientOriginLocked(W);
  return RECT{o.x, o.y, o.x + Width(W->Client), o.y + Height(W->Client)};
}

// Each window up to the root must have WS_VISIBLE itself. Null and a chain broken by a parent with
// no record both count as not visible. Owners play no part.
bool IsVisibleLocked(const Window* W) {
  for (const Window* w = W; w; w = w->Parent ? FindWindowLocked(w->Parent) : nullptr) {
    if (!(w->Style & WS_VISIBLE)) return false;
    if (!w->Parent) return true;
  }
  return false;
}

// Returns null only for null. If a parent has no record, the last window reached counts as the
// root, so callers with a valid window may use the result directly.
Window* RootLocked(Window* W) {
  while (W && W->Parent) {
    Window* p = FindWindowLocked(W->Parent);
    if (!p) break;
    W = p;
  }
  return W;
}

void InitGeometryLocked(Window* W, int X, int Y, int Cx, int Cy) {
  bool child = W->Parent != nullptr;
  // The default x decides for both coordinates: whatever was passed as Y is then ignored. The same
  // goes for the width and height below.
  if (X == CW_USEDEFAULT) {
    X = child ? 0 : 26;
    Y = child ? 0 : 26;
  }
  if (Cx == CW_USEDEFAULT) {
    // A top-level window gets three quarters of the screen, 1440 by 810 on one of 1920 by 1080. A
    // child gets no size at all.
    Cx = child ? 0 : GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
    Cy = child ? 0 : GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
  }
  W->Rect = RECT{X, Y, X + std::max(Cx, 0), Y + std::max(Cy, 0)};
  // The client area covers the whole window until a WM_NCCALCSIZE pass in ApplyWindowPos() takes
  // the frame off.
  W->Client = W->Rect;
  W->NormalRect = W->Rect;
}

void AfterCreate(HWND Wnd, bool Show) {
  RECT client;
  DWORD style;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(Wnd);
    if (!w) return;
    client = w->Client;
    style = w->Style;
    if (IsTopLevel(w)) ResizePixelsLocked(w);
  }
  // Sent even when the window stays hidden, so layout code that hangs on WM_SIZE has run once
  // before the first showing.
  SendMessageW(Wnd, WM_SIZE, SIZE_RESTORED,
               MAKELPARAM(static_cast<WORD>(Width(client)), static_cast<WORD>(Height(client))));
  SendMessageW(Wnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(client.left), static_cast<WORD>(client.top)));
  // Either handler may have destroyed the window, hence the second test.
  if (!Show || !IsWindow(Wnd)) return;
  if (style & WS_MAXIMIZE) {
    {
      std::lock_guard lock(WindowLock());
      // The style given at creation already has the bit. It is taken out so that ShowWindow()
      // makes the change from the normal state and sets the bit itself.
      if (Window* w = FindWindowLocked(Wnd)) w->Style &= ~WS_MAXIMIZE;
    }
    ShowWindow(Wnd, SW_SHOWMAXIMIZED);
  } else if (style & WS_MINIMIZE) {
    {
      std::lock_guard lock(WindowLock());
      if (Window* w = FindWindowLocked(Wnd)) w->Style &= ~WS_MINIMIZE;
    }
    ShowWindow(Wnd, SW_SHOWMINIMIZED);
  } else {
    ShowWindow(Wnd, SW_SHOW);
  }
}

// Hides the window and takes capture, activation and focus away while it can still receive
// messages. WindowForgottenLocked() later clears whatever still points at it.
void BeforeDestroy(HWND Wnd) {
  bool visible;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(Wnd);
    if (!w) return;
    visible = (w->Style & WS_VISIBLE) != 0;
    // Only the top of the tree being destroyed is hidden with messages.
    if (w->Parent)
      if (Window* p = FindWindowLocked(w->Parent))
        if (p->State != WindowState::Alive) visible = false;
  }
  // Hiding already repaints the parent and passes on focus and activation, so the steps below
  // often find nothing left to do. They are needed for a window that was not visible.
  if (visible)
    SetWindowPos(Wnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND focus, capture, active;
  {
    std::lock_guard lock(WindowLock());
    focus = G().Focus;
    capture = G().Capture;
    active = G().Active;
  }
  if (capture && (capture == Wnd || IsChild(Wnd, capture))) ReleaseCapture();
  if (active == Wnd) Activate(NextToActivate(Wnd), WA_ACTIVE);
  {
    std::lock_guard lock(WindowLock());
    // Read once more, since activating another window normally moves the focus there.
    focus = G().Focus;
  }
  if (focus && (focus == Wnd || IsChild(Wnd, focus))) {
    // The focus leaves without a WM_SETFOCUS to anyone.
    std::lock_guard lock(WindowLock());
    G().Focus = nullptr;
  }
}

// Sends no messages and expects the lock to be held. The shared handles must be cleared here, or
// they would go on naming a window that is gone.
void WindowForgottenLocked(Window* W) {
  Globals& g = G();
  HWND h = W->Handle;
  if (g.Focus == h) g.Focus = nullptr;
  if (g.Active == h) g.Active = nullptr;
  if (g.Foreground == h) g.Foreground = nullptr;
  if (g.Capture == h) g.Capture = nullptr;
  if (g.Locked == h) g.Locked = nullptr;
  ForgetWindowDCsLocked(h);
  // Both regions are owned by the window record; the pointers are set to null so that a second
  // call does not delete them twice.
  if (W->Update) DeleteObject(W->Update);
  W->Update = nullptr;
  if (W->WindowRgn) DeleteObject(W->WindowRgn);
  W->WindowRgn = nullptr;
  W->Pixels.clear();
  // clear() alone keeps the memory; this asks for it to be given back.
  W->Pixels.shrink_to_fit();
  W->Layered.Pixels.clear();
  W->Layered.Pixels.shrink_to_fit();
}

LRESULT DefWindowProcMore(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_NCCALCSIZE: {
      DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE));
      DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_EXSTYLE));
      RECT in = FrameInsets(style, ex);
      // With wParam set, lParam points to the record with three rectangles; without it, to a
      // single one. Both hold the window rectangle going in and the client area coming out.
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      // A minimized window is given no frame.
      if (!r || (style & WS_MINIMIZE)) return 0;
      r->left += in.left;
      r->top += in.top;
      // A window smaller than its frame ends up with an empty client area. At width 10 with insets
      // of 8, left becomes 8 and right would be 2, so right is raised to 8.
      r->right = std::max(r->left, r->right - in.right);
      r->bottom = std::max(r->top, r->bottom - in.bottom);
      return 0;
    }
    case WM_NCHITTEST: {
      POINT pt = AsPoint(lParam);
      RECT wr, cr;
      DWORD style;
      {
        std::lock_guard lock(WindowLock());
        Window* w = FindWindowLocked(hWnd);
        if (!w) return HTNOWHERE;
        wr = ScreenRectLocked(w);
        cr = ScreenClientLocked(w);
        style = w->Style;
      }
      if (!PtInRect(&wr, pt)) return HTNOWHERE;
      // The client area is tested first, so the frame tests below see only points outside it.
      if (PtInRect(&cr, pt)) return HTCLIENT;
      if (style & WS_MINIMIZE) return HTCAPTION;
      if (style & WS_THICKFRAME) {
        int f = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
        // The test for the right and bottom edges uses >= because those coordinates are one past
        // the last pixel.
        bool l = pt.x < wr.left + f, r = pt.x >= wr.right - f, t = pt.y < wr.top + f, b = pt.y >= wr.bottom - f;
        // Corners come before edges: a point in a corner meets two edge tests at once and would
        // otherwise be taken for a single side.
        if (t && l) return HTTOPLEFT;
        if (t && r) return HTTOPRIGHT;
        if (b && l) return HTBOTTOMLEFT;
        if (b && r) return HTBOTTOMRIGHT;
        if (l) return HTLEFT;
        if (r) return HTRIGHT;
        if (t) return HTTOP;
        if (b) return HTBOTTOM;
      }
      // What lies above the client area and was not taken by the sizing frame is the title bar.
      if ((style & WS_CAPTION) == WS_CAPTION && pt.y < cr.top) return HTCAPTION;
      return HTBORDER;
    }
    case WM_SETCURSOR: {
      // A parent may decide first.
      HWND parent = (GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
      // WS_CHILD is tested first because GetParent() returns the owner for a top-level window, and
      // an owner has no say here. A parent that answers nonzero has set the cursor itself.
      if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // The hit code is signed: HTERROR is negative and would not match its case if the word were
      // read as unsigned.
      short hit = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
      LPCWSTR shape = nullptr;
      switch (hit) {
        case HTCLIENT: {
          // The class cursor of the window the mouse is in (wParam), also
          // when a parent's default handling decides: a child's class
          // cursor shows inside the child.
          HCURSOR c = nullptr;
          {
            std::lock_guard lock(WindowLock());
            Window* w = FindWindowLocked(reinterpret_cast<HWND>(wParam));
            if (!w) w = FindWindowLocked(hWnd);
            if (w && w->Class) c = w->Class->Info.hCursor;
          }
          // Without a class cursor nothing is set, and the caller is told so.
          if (!c) return FALSE;
          SetCursor(c);
          return TRUE;
        }
        case HTLEFT:
        case HTRIGHT: shape = IDC_SIZEWE; break;
        case HTTOP:
        case HTBOTTOM: shape = IDC_SIZENS; break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
        case static_cast<short>(HTERROR): return FALSE;
        default: shape = IDC_ARROW; break;
      }
      SetCursor(LoadCursorW(nullptr, shape));
      return TRUE;
    }
    case WM_MOUSEACTIVATE: {
      HWND parent = (GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
      if (parent) {
        LRESULT r = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam);
        // Zero means that the parent expressed no wish; any other answer, such as one that refuses
        // activation, is final.
        if (r) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_RBUTTONUP: {
      POINT pt = AsPoint(lParam);
      // WM_RBUTTONUP carries client coordinates but WM_CONTEXTMENU wants screen ones. The
      // non-client message below has screen coordinates already and passes lParam on unchanged.
      ClientToScreen(hWnd, &pt);
      SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd),
                   MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
      return 0;
    }
    case WM_NCRBUTTONUP:
      if (wParam == static_cast<WPARAM>(HTCAPTION) || wParam == static_cast<WPARAM>(HTSYSMENU))
        SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), lParam);
      return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      // Children hand these on to their parents.
      HWND parent = (GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
      // Each default handler passes the message one level up, so it climbs until a window handles
      // it or a window without WS_CHILD is reached.
      if (parent) return SendMessageW(parent, Msg, wParam, lParam);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = nullptr;
      {
        std::lock_guard lock(WindowLock());
        Window* w = FindWindowLocked(hWnd);
        if (w && w->Class) brush = w->Class->Info.hbrBackground;
      }
      // Zero tells the sender that the background was not erased.
      if (!brush || !wParam) return 0;
      RECT r;
      GetClientRect(hWnd, &r);
      auto value = reinterpret_cast<ULONG_PTR>(brush);
      // COLOR_WINDOW is 5, so a class registered with COLOR_WINDOW + 1 has the value 6 here and is
      // filled with system colour 5.
      if (value > 0 && value <= 31) {
        // (HBRUSH)(COLOR_x + 1): the system colour.
        HBRUSH b = CreateSolidBrush(GetSysColor(static_cast<int>(value - 1)));
        FillRect(reinterpret_cast<HDC>(wParam), &r, b);
        // Only the brush made here is deleted. The one from the class belongs to the class and is
        // used again.
        DeleteObject(b);
      } else {
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      }
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair is called even though nothing is drawn: BeginPaint() validates the update region,
      // and without that WM_PAINT would come again and again.
      if (BeginPaint(hWnd, &ps)) EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_NCACTIVATE: return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        HWND focus = GetFocus();
        // Focus already inside the window stays where it is, for example on an edit field that a
        // handler chose during activation.
        if (!focus || (focus != hWnd && !IsChild(hWnd, focus))) SetFocus(hWnd);
      }
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* p = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!p) return 0;
      RECT c;
      DWORD style;
      {
        std::lock_guard lock(WindowLock());
        Window* w = FindWindowLocked(hWnd);
        if (!w) return 0;
        // Taken from the window's record, because the message carries the outer rectangle and not
        // the client area.
        c = w->Client;
        style = w->Style;
      }
      if (!(p->flags & SWP_NOCLIENTMOVE))
        SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(c.left), static_cast<WORD>(c.top)));
      if (!(p->flags & SWP_NOCLIENTSIZE)) {
        // Minimized is tested first, since a window minimized from the maximized state carries
        // both bits.
        WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessageW(hWnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(Width(c)), static_cast<WORD>(Height(c))));
      }
      return 0;
    }
    case WM_SETREDRAW: {
      bool on = wParam != 0;
      {
        std::lock_guard lock(WindowLock());
        Window* w = FindWindowLocked(hWnd);
        if (!w) return 0;
        // Only the flag changes. Nothing is repainted when drawing is switched on again, so the
        // caller has to invalidate what it changed.
        w->RedrawOff = !on;
      }
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command and are masked off; 0xF063 still counts as
      // 0xF060. The other system commands do nothing here.
      if ((wParam & 0xFFF0) == 0xF060) SendMessageW(hWnd, WM_CLOSE, 0, 0);  // SC_CLOSE
      return 0;
    case WM_TOUCH:
      // Input handles left to the default handling are freed here.
      zt::platform::detail::CloseTouchInputHandleImpl(reinterpret_cast<HTOUCHINPUT>(lParam));
      return 0;
    case WM_GESTURE: CloseGestureInfoHandle(reinterpret_cast<HGESTUREINFO>(lParam)); return 0;
    case WM_TOUCHHITTESTING: {
      // No evaluation of its own: the farthest score.
      auto* in = reinterpret_cast<const TOUCH_HIT_TESTING_INPUT*>(lParam);
      if (!in) return 0;
      TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e{TOUCH_HIT_TESTING_PROXIMITY_FARTHEST, in->point};
      return PackTouchHitTestingProximityEvaluation(in, &e);
    }
    default: return 0;
  }
}

}  // namespace zt::platform::detail

using namespace zt::platform::detail;

// ---- tree and state ----

HWND GetParent(HWND hWnd) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (w->Parent) return w->Parent;
  // Without a parent the owner is returned. Code that wants the real parent only should use
  // GetAncestor() with GA_PARENT.
  return w->Owner;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
  HWND old;
  POINT keep;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWndChild);
    if (!w || (hWndNewParent && !FindWindowLocked(hWndNewParent))) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // Placing a window inside itself or one of its descendants would close the parent chain into a
    // ring, and the loops that climb it would not end.
    if (hWndNewParent && IsSelfOrChildLocked(hWndChild, hWndNewParent)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    old = w->Parent ? w->Parent : GetDesktopWindow();
    // The window keeps its position relative to its (new) parent's client area.
    keep = POINT{w->Rect.left, w->Rect.top};
    // Must happen while Parent still has its old value, because SiblingsLocked() uses it to choose
    // the list.
    if (std::vector<HWND>* sib = SiblingsLocked(w))
      sib->erase(std::remove(sib->begin(), sib->end(), hWndChild), sib->end());
    if (hWndNewParent) {
      w->Parent = hWndNewParent;
      // A window has a parent or an owner, not both; the owner is not brought back if the window
      // becomes top-level again.
      w->Owner = nullptr;
      w->Style |= WS_CHILD;
      w->Style &= ~WS_POPUP;
      FindWindowLocked(hWndNewParent)->Children.insert(FindWindowLocked(hWndNewParent)->Children.begin(), hWndChild);
    } else {
      w->Parent = nullptr;
      w->Style &= ~WS_CHILD;
      // In either list the window enters at the front, which is the top of the z-order.
      TopLevelsLocked().insert(TopLevelsLocked().begin(), hWndChild);
      // As a root the window needs a pixel buffer of its own; under a parent it gives that up just
      // below, since drawing then goes to the root's.
      if (w->Pixels.empty()) ResizePixelsLocked(w);
    }
    Window* r = RootLocked(w);
    if (r && r != w) w->Pixels.clear();
  }
  (void)keep;
  HWND root = GetAncestor(hWndChild, GA_ROOT);
  if (root) RefreshWindowDCs(root);
  if (IsWindowVisible(hWndChild))
    InvalidateInternal(hWndChild, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return old;
}

HWND GetDesktopWindow() {
  // The desktop is no window of ours; a fixed handle stands for it, one the
  // window table never hands out (its handles start above it).
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x10000));
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  switch (uCmd) {
    case GW_CHILD: return w->Children.empty() ? nullptr : w->Children.front();
    case GW_OWNER: return w->Parent ? nullptr : w->Owner;
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      // Siblings are kept from top to bottom, so "next" means one lower and "previous" one higher.
      // Message-only windows have no list and get null.
      std::vector<HWND>* sib = SiblingsLocked(w);
      if (!sib || sib->empty()) return nullptr;
      if (uCmd == GW_HWNDFIRST) return sib->front();
      if (uCmd == GW_HWNDLAST) return sib->back();
      auto it = std::find(sib->begin(), sib->end(), hWnd);
      if (it == sib->end()) return nullptr;
      if (uCmd == GW_HWNDNEXT) return (it + 1) == sib->end() ? nullptr : *(it + 1);
      return it == sib->begin() ? nullptr : *(it - 1);
    }
    case GW_ENABLEDPOPUP:
      // The topmost visible and enabled window owned by this one. Null is returned if there is
      // none, not the window itself.
      for (HWND h : TopLevelsLocked()) {
        Window* o = FindWindowLocked(h);
        if (o && o->Owner == hWnd && (o->Style & WS_VISIBLE) && !(o->Style & WS_DISABLED)) return h;
      }
      return nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetTopWindow(HWND hWnd) {
  if (!hWnd) {
    std::lock_guard lock(WindowLock());
    auto& tops = TopLevelsLocked();
    return tops.empty() ? nullptr : tops.front();
  }
  return GetWindow(hWnd, GW_CHILD);
}

HWND GetAncestor(HWND hwnd, UINT gaFlags) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hwnd);
  if (!w) return nullptr;
  switch (gaFlags) {
    // Unlike GetParent(), this does not return an owner. A top-level window has the desktop as its
    // parent.
    case GA_PARENT: return w->Parent ? w->Parent : (w->MessageOnly ? nullptr : GetDesktopWindow());
    case GA_ROOT: return RootLocked(w)->Handle;
    case GA_ROOTOWNER: {
      Window* r = RootLocked(w);
      // Climbs from root to owner and from there to the owner's root, since a window may be owned
      // by one that is itself a child.
      while (r->Owner) {
        Window* o = FindWindowLocked(r->Owner);
        if (!o) break;
        r = RootLocked(o);
      }
      return r->Handle;
    }
    default: return nullptr;
  }
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
  std::lock_guard lock(WindowLock());
  // A window is not its own child, although the helper below counts it in.
  if (!hWndParent || hWndParent == hWnd) return FALSE;
  return IsSelfOrChildLocked(hWndParent, hWnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  return w && IsVisibleLocked(w) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  return w && !(w->Style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  bool wasDisabled;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasDisabled = (w->Style & WS_DISABLED) != 0;
    // No change means no WM_ENABLE. The return value of this function is whether the window was
    // disabled before, not whether the call worked.
    if (wasDisabled == !bEnable) return wasDisabled ? TRUE : FALSE;
    if (bEnable)
      w->Style &= ~WS_DISABLED;
    else
      w->Style |= WS_DISABLED;
  }
  if (!bEnable) {
    // A disabled window keeps neither the focus nor the capture.
    HWND focus = GetFocus();
    // WS_DISABLED is already set at this point, so SetFocus() will not let the focus back into
    // this tree.
    if (focus && (focus == hWnd || IsChild(hWnd, focus))) SetFocus(nullptr);
    if (GetCapture() == hWnd) ReleaseCapture();
  }
  SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsIconic(HWND hWnd) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  return w && (w->Style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hWnd) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  return w && (w->Style & WS_MAXIMIZE) ? TRUE : FALSE;
}

namespace {
// Lists each window before its own children. The child list is copied and the lock released before
// going deeper.
void CollectChildren(HWND Wnd, std::vector<HWND>& Out) {
  std::vector<HWND> kids;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(Wnd);
    if (!w) return;
    kids = w->Children;
  }
  for (HWND k : kids) {
    Out.push_back(k);
    CollectChildren(k, Out);
  }
}
}  // namespace

// Collects all handles first and calls back without the lock, so the callback may create or
// destroy windows. Those destroyed meanwhile are skipped; new ones are not seen.
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (!lpEnumFunc) return FALSE;
  std::vector<HWND> all;
  if (hWndParent) {
    CollectChildren(hWndParent, all);
  } else {
    std::vector<HWND> tops;
    {
      std::lock_guard lock(WindowLock());
      tops = TopLevelsLocked();
    }
    for (HWND t : tops) {
      all.push_back(t);
      CollectChildren(t, all);
    }
  }
  for (HWND h : all)
    if (IsWindow(h) && !lpEnumFunc(h, lParam)) break;
  // TRUE also when the callback ended the listing early.
  return TRUE;
}

BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
  if (!lpfn) return FALSE;
  std::vector<HWND> mine;
  {
    std::lock_guard lock(WindowLock());
    for (HWND h : TopLevelsLocked()) {
      Window* w = FindWindowLocked(h);
      if (w && w->ThreadId == dwThreadId) mine.push_back(h);
    }
  }
  for (HWND h : mine)
    if (IsWindow(h) && !lpfn(h, lParam)) break;
  // FALSE means that the thread has no top-level windows; an early stop by the callback does not
  // count.
  return mine.empty() ? FALSE : TRUE;
}

// ---- showing and placing ----

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  // The command is first turned into a target rectangle, style bits to set and clear, and flags.
  // The styles are then stored, and SetWindowPos() does the rest. The result tells whether the
  // window was visible before.
  bool wasVisible, minimized, maximized, topLevel;
  RECT normal;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasVisible = (w->Style & WS_VISIBLE) != 0;
    minimized = (w->Style & WS_MINIMIZE) != 0;
    maximized = (w->Style & WS_MAXIMIZE) != 0;
    topLevel = IsTopLevel(w);
    // Saved before any message goes out, as the rectangle for a later restore.
    normal = w->NormalRect;
  }
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  bool activate = topLevel;
  RECT target{};
  bool place = false;
  DWORD setState = 0, clearState = 0;
  switch (nCmdShow) {
    case SW_HIDE:
      // Hiding a hidden window sends no messages.
      if (!wasVisible) return FALSE;
      SendMessageW(hWnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: activate = false; [[fallthrough]];
    case SW_SHOW: break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      if (minimized || maximized) {
        clearState = WS_MINIMIZE | WS_MAXIMIZE;
        // The maximized bit is left in place, which sends the call into the nested ShowWindow()
        // further down.
        if (nCmdShow == SW_RESTORE && minimized && maximized) clearState = WS_MINIMIZE;  // back to maximized
        target = normal;
        place = true;
      }
      break;
    case SW_SHOWMAXIMIZED: {
      MINMAXINFO mmi = QueryMinMax(hWnd);
      RECT area;
      HWND parent = GetAncestor(hWnd, GA_PARENT);
      if (!topLevel && parent) {
        // A maximized child fills its parent's client area; the limits from WM_GETMINMAXINFO are
        // not applied to it.
        GetClientRect(parent, &area);
      } else {
        HMONITOR mon = MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST);
        MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
        GetMonitorInfoW(mon, &mi);
        // A work area starting at 0, 0 with position -8, -8 and size 1936 by 1056 gives the
        // rectangle -8, -8, 1928, 1048.
        area = RECT{mi.rcWork.left + mmi.ptMaxPosition.x, mi.rcWork.top + mmi.ptMaxPosition.y,
                    mi.rcWork.left + mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                    mi.rcWork.top + mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
      }
      target = area;
      place = true;
      setState = WS_MAXIMIZE;
      clearState = WS_MINIMIZE;
      break;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      if (nCmdShow != SW_SHOWMINIMIZED) activate = false;
      // Minimized windows are parked far off screen: the rectangle is -32000, -32000, -31840,
      // -31972.
      target = RECT{-32000, -32000, -32000 + MinimizedCx(), -32000 + MinimizedCy()};
      place = true;
      // WS_MAXIMIZE is not cleared, so a window minimized while maximized remembers it and
      // SW_RESTORE can go back there.
      setState = WS_MINIMIZE;
      break;
    default: break;
  }
  if (!wasVisible) SendMessageW(hWnd, WM_SHOWWINDOW, TRUE, 0);
  if (place) {
    {
      std::lock_guard lock(WindowLock());
      Window* w = FindWindowLocked(hWnd);
      if (!w) return FALSE;
      if (setState & WS_MAXIMIZE) w->MaxPos = POINT{target.left, target.top};
      // The bits must be in place before SetWindowPos(): the default WM_NCCALCSIZE and
      // WM_WINDOWPOSCHANGED read them to choose the frame and the kind of WM_SIZE, and
      // ApplyWindowPos() reads them to protect NormalRect.
      w->Style = (w->Style & ~clearState) | setState;
    }
    // Replaces the flags chosen above, because this path does move and size the window.
    // SWP_FRAMECHANGED has the client area worked out again even if the size stays the same.
    flags = SWP_NOZORDER | SWP_FRAMECHANGED | kSwpStateChange;
    // WS_MINIMIZE is already cleared in the style, so the nested call finds the window no longer
    // minimized and does not come through here again.
    if (minimized && (clearState & WS_MINIMIZE) && maximized) {
      // Restoring a minimized, maximized window brings back the maximized rectangle.
      ShowWindow(hWnd, SW_SHOWMAXIMIZED);
      return wasVisible ? TRUE : FALSE;
    }
  }
  // SWP_NOZORDER is set on both paths, so HWND_TOP below has no effect by itself. The window is
  // raised only when it gets activated.
  if (!activate) flags |= SWP_NOACTIVATE;
  if (!topLevel) flags |= SWP_NOACTIVATE;
  flags |= SWP_SHOWWINDOW;
  if (place)
    SetWindowPos(hWnd, HWND_TOP, target.left, target.top, Width(target), Height(target), flags);
  else
    SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, flags);
  {
    // Minimizing keeps the normal rectangle it had.
    std::lock_guard lock(WindowLock());
    if (Window* w = FindWindowLocked(hWnd))
      if (place && (w->Style & (WS_MINIMIZE | WS_MAXIMIZE))) w->NormalRect = normal;
  }
  if (setState & WS_MINIMIZE) {
    // A minimized window does not stay active. This covers SW_SHOWMINIMIZED too, where
    // SetWindowPos() may just have activated it.
    if (GetActiveWindow() == hWnd) Activate(NextToActivate(hWnd), WA_ACTIVE);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  WINDOWPOS pos{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
  return ApplyWindowPos(pos);
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is left out, so a visible top-level window is activated as well as raised.
BOOL BringWindowToTop(HWND hWnd) { return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

namespace {
// One batch between BeginDeferWindowPos() and EndDeferWindowPos(). The address of this object
// serves as the HDWP handle.
struct DeferList {
  std::vector<WINDOWPOS> Items;
};
// Guards the batches only. It is separate from WindowLock() and is not held while positions are
// applied.
std::mutex g_deferLock;
// The batches are held by pointer so that their addresses, and with them the handles, stay the
// same when the vector grows.
std::vector<std::unique_ptr<DeferList>>& Defers() {
  static auto* d = new std::vector<std::unique_ptr<DeferList>>;
  return *d;
}
// The handle is compared with the known addresses and not followed, so an unknown one simply gives
// null.
DeferList* FindDefer(HDWP h) {
  for (auto& d : Defers())
    if (reinterpret_cast<HDWP>(d.get()) == h) return d.get();
  return nullptr;
}
}  // namespace

HDWP BeginDeferWindowPos(int nNumWindows) {
  // The count is checked for its sign and otherwise not used; a batch grows as needed.
  if (nNumWindows < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard lock(g_deferLock);
  Defers().push_back(std::make_unique<DeferList>());
  return reinterpret_cast<HDWP>(Defers().back().get());
}

HDWP DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::lock_guard lock(g_deferLock);
  DeferList* d = FindDefer(hWinPosInfo);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A second entry for the same window replaces the first.
  for (auto& p : d->Items)
    if (p.hwnd == hWnd) {
      // The new entry takes over completely, flags included, but keeps its place in the order.
      p = WINDOWPOS{hWnd, hWndInsertAfter, x, y, cx, cy, uFlags};
      return hWinPosInfo;
    }
  d->Items.push_back(WINDOWPOS{hWnd, hWndInsertAfter, x, y, cx, cy, uFlags});
  return hWinPosInfo;
}

BOOL EndDeferWindowPos(HDWP hWinPosInfo) {
  std::vector<WINDOWPOS> items;
  {
    std::lock_guard lock(g_deferLock);
    auto& all = Defers();
    auto it =
        std::find_if(all.begin(), all.end(), [&](auto& d) { return reinterpret_cast<HDWP>(d.get()) == hWinPosInfo; });
    if (it == all.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // The entries are taken out and the batch is removed before anything is applied, so the handle
    // is used up and the lock is free while window procedures run.
    items = std::move((*it)->Items);
    all.erase(it);
  }
  BOOL ok = TRUE;
  // Windows are placed one after another in the order they were added. One that has been destroyed
  // meanwhile is skipped without counting as a failure, and a failure does not stop the rest.
  for (auto& p : items)
    if (IsWindow(p.hwnd) && !ApplyWindowPos(p)) ok = FALSE;
  return ok;
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl) {
  if (!lpwndpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  lpwndpl->length = sizeof(WINDOWPLACEMENT);
  lpwndpl->flags = 0;
  // Hidden wins over the other states, and minimized over maximized, because several of the bits
  // may be set at once.
  if (!(w->Style & WS_VISIBLE))
    lpwndpl->showCmd = SW_HIDE;
  else if (w->Style & WS_MINIMIZE)
    lpwndpl->showCmd = SW_SHOWMINIMIZED;
  else if (w->Style & WS_MAXIMIZE)
    lpwndpl->showCmd = SW_SHOWMAXIMIZED;
  else
    lpwndpl->showCmd = SW_SHOWNORMAL;
  lpwndpl->ptMinPosition = w->MinPos;
  lpwndpl->ptMaxPosition = w->MaxPos;
  // Outside the normal state this is the rectangle the window would return to, not where it is
  // now.
  lpwndpl->rcNormalPosition = (w->Style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->NormalRect : w->Rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl) {
  // The caller must set length before the call, even though GetWindowPlacement() does not ask for
  // it.
  if (!lpwndpl || lpwndpl->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool restored;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    w->MinPos = lpwndpl->ptMinPosition;
    w->MaxPos = lpwndpl->ptMaxPosition;
    // Only a window in its normal state moves at once. A minimized or maximized one just has the
    // rectangle stored and goes there when it is restored.
    restored = !(w->Style & (WS_MINIMIZE | WS_MAXIMIZE));
    w->NormalRect = lpwndpl->rcNormalPosition;
  }
  const RECT& r = lpwndpl->rcNormalPosition;
  if (restored) SetWindowPos(hWnd, nullptr, r.left, r.top, Width(r), Height(r), SWP_NOZORDER | SWP_NOACTIVATE);
  switch (lpwndpl->showCmd) {
    case SW_HIDE: ShowWindow(hWnd, SW_HIDE); break;
    case SW_SHOWNA: ShowWindow(hWnd, SW_SHOWNA); break;
    default: ShowWindow(hWnd, static_cast<int>(lpwndpl->showCmd)); break;
  }
  return TRUE;
}

BOOL GetWindowRect(HWND hWnd, RECT* lpRect) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  if (!w || !lpRect) {
    // An unknown window is reported before a null rectangle when both are wrong.
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *lpRect = ScreenRectLocked(w);
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* lpRect) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  if (!w || !lpRect) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *lpRect = RECT{0, 0, Width(w->Client), Height(w->Client)};
  return TRUE;
}

int MapWindowPoints(HWND hWndFrom, HWND hWndTo, POINT* lpPoints, UINT cPoints) {
  // Null and the desktop handle both mean screen coordinates, for which the origin stays 0, 0.
  POINT from{0, 0}, to{0, 0};
  {
    std::lock_guard lock(WindowLock());
    if (hWndFrom && hWndFrom != GetDesktopWindow()) {
      Window* w = FindWindowLocked(hWndFrom);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      from = ClientOriginLocked(w);
    }
    if (hWndTo && hWndTo != GetDesktopWindow()) {
      Window* w = FindWindowLocked(hWndTo);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      to = ClientOriginLocked(w);
    }
  }
  // With the source client area at 100, 100 and the target at 150, 120 the shift is -50, -20, so
  // the point 60, 30 becomes 10, 10.
  LONG dx = from.x - to.x, dy = from.y - to.y;
  for (UINT i = 0; lpPoints && i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  // A shift of zero is a valid result that looks like the failure value. Clearing the error lets
  // the caller tell the two apart.
  SetLastError(0);
  // The result holds just 16 bits per direction, while the points themselves were moved by the
  // full distance.
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

BOOL AdjustWindowRectEx(RECT* lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (!lpRect) return FALSE;
  // Uses the same insets as the default WM_NCCALCSIZE but outwards, so the two must stay in step.
  // With insets of 8 and a caption of 23, a client area of 400 by 300 becomes -8, -31, 408, 308.
  RECT in = FrameInsets(dwStyle, dwExStyle);
  lpRect->left -= in.left;
  lpRect->top -= in.top + (bMenu ? GetSystemMetrics(SM_CYMENU) : 0);
  lpRect->right += in.right;
  lpRect->bottom += in.bottom;
  return TRUE;
}

BOOL LockWindowUpdate(HWND hWndLock) {
  HWND unlocked = nullptr;
  {
    std::lock_guard lock(WindowLock());
    Globals& g = G();
    if (hWndLock) {
      if (!FindWindowLocked(hWndLock)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
      if (g.Locked) return FALSE;  // only one window may be locked
      g.Locked = hWndLock;
      // The same flag that WM_SETREDRAW sets, so whichever of the two changes it last decides.
      if (Window* w = FindWindowLocked(hWndLock)) w->RedrawOff = true;
      return TRUE;
    }
    // A null argument unlocks; FALSE then means that nothing was locked.
    if (!g.Locked) return FALSE;
    unlocked = g.Locked;
    g.Locked = nullptr;
    if (Window* w = FindWindowLocked(unlocked)) w->RedrawOff = false;
  }
  // What was drawn while locked is repainted.
  if (IsWindow(unlocked))
    InvalidateInternal(unlocked, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}

// ---- hit testing ----

HWND WindowFromPoint(POINT Point) {
  std::vector<HWND> tops;
  {
    std::lock_guard lock(WindowLock());
    // Copied because the search sends WM_NCHITTEST without the lock.
    tops = TopLevelsLocked();
  }
  return SearchPoint(tops, Point, true, nullptr);
}

namespace zt::platform::detail {
// [no lock] The window under a screen point and its hit-test code.
HWND HitTestScreen(POINT Point, LRESULT* Hit) {
  std::vector<HWND> tops;
  {
    std::lock_guard lock(WindowLock());
    tops = TopLevelsLocked();
  }
  *Hit = HTNOWHERE;
  return SearchPoint(tops, Point, true, Hit);
}
}  // namespace zt::platform::detail

// Works by geometry alone: it looks at direct children only and sends no messages, unlike
// WindowFromPoint(). Null means the point is outside the client area, and the window itself means
// that no child is there.
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hwnd);
  if (!w) return nullptr;
  RECT c{0, 0, Width(w->Client), Height(w->Client)};
  if (!PtInRect(&c, pt)) return nullptr;
  // The point is turned into screen coordinates, since that is what the rectangles and the region
  // test of the children use.
  POINT screen = ClientOriginLocked(w);
  screen.x += pt.x;
  screen.y += pt.y;
  for (HWND h : w->Children) {
    Window* k = FindWindowLocked(h);
    if (!k) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(k->Style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (k->Style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (k->ExStyle & WS_EX_TRANSPARENT)) continue;
    RECT r = ScreenRectLocked(k);
    if (PtInRect(&r, screen) && InWindowRegionLocked(k, screen)) return h;
  }
  return hwnd;
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT Point) { return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL); }

HWND RealChildWindowFromPoint(HWND hwndParent, POINT ptParentClientCoords) {
  return ChildWindowFromPointEx(hwndParent, ptParentClientCoords, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}

// ---- focus, activation, capture ----

HWND SetFocus(HWND hWnd) {
  // Taking the focus away needs none of the checks below.
  if (!hWnd) return MoveFocus(nullptr);
  HWND root;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // Only windows of the calling thread can be given the focus.
    if (w->ThreadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    // A window inside a minimized or disabled tree does not take the focus.
    for (Window* a = w; a; a = a->Parent ? FindWindowLocked(a->Parent) : nullptr)
      if (a->Style & (WS_MINIMIZE | WS_DISABLED)) return nullptr;
    root = RootLocked(w)->Handle;
    if (G().Focus == hWnd) return hWnd;
  }
  if (GetActiveWindow() != root && !(GetWindowLongPtrW(root, GWL_STYLE) & WS_CHILD)) {
    // The root is activated first, and its default WM_ACTIVATE may put the focus on the root. The
    // focus then moves on from there to the window asked for.
    Activate(root, WA_ACTIVE);
    if (GetFocus() == hWnd) return GetFocus();
  }
  return MoveFocus(hWnd);
}

HWND GetFocus() {
  std::lock_guard lock(WindowLock());
  return G().Focus;
}

HWND SetActiveWindow(HWND hWnd) {
  HWND old = GetActiveWindow();
  if (hWnd) {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w || w->Parent) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (w->Style & WS_DISABLED) return nullptr;
  }
  // Null is allowed and leaves no window active, which also takes the focus away.
  Activate(hWnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  std::lock_guard lock(WindowLock());
  return G().Active;
}

BOOL SetForegroundWindow(HWND hWnd) {
  // A child may be passed; its top-level window is what comes to the front.
  HWND root = GetAncestor(hWnd, GA_ROOT);
  if (!root) return FALSE;
  bool appWasBackground;
  {
    std::lock_guard lock(WindowLock());
    appWasBackground = G().Foreground == nullptr;
  }
  if (appWasBackground) {
    // The application comes to the front: its top-level windows hear it.
    std::vector<HWND> tops;
    {
      std::lock_guard lock(WindowLock());
      for (HWND h : TopLevelsLocked()) {
        Window* w = FindWindowLocked(h);
        if (w && w->ThreadId == GetCurrentThreadId()) tops.push_back(h);
      }
    }
    // Sent before the activation, from a copied list, because the handlers may change the set of
    // windows.
    for (HWND h : tops) SendMessageW(h, WM_ACTIVATEAPP, TRUE, 0);
  }
  Activate(root, WA_ACTIVE);
  std::lock_guard lock(WindowLock());
  // Set here as well, because Activate() returns early when the root is already the active window
  // and then does not touch Foreground.
  G().Foreground = root;
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard lock(WindowLock());
  return G().Foreground;
}

HWND SetCapture(HWND hWnd) {
  HWND old;
  {
    std::lock_guard lock(WindowLock());
    if (hWnd && !FindWindowLocked(hWnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    old = G().Capture;
    // Null is accepted and clears the capture. The new owner is in place before the old one hears
    // about it, and lParam names it there.
    G().Capture = hWnd;
  }
  if (old && old != hWnd && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard lock(WindowLock());
    old = G().Capture;
    G().Capture = nullptr;
  }
  // The field is already null here, so a handler that calls ReleaseCapture() again finds nothing
  // to release and causes no second message.
  if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard lock(WindowLock());
  return G().Capture;
}

// ---- cursor ----

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  auto id = reinterpret_cast<ULONG_PTR>(lpCursorName);
  // Only the numbered system cursors exist here. A value with bits above the low 16 is a pointer
  // to a name, not a number. For 32512, which is 0x7F00, the handle comes out as 0x7F0000007F00.
  if (hInstance || id >> 16 || id < 32512 || id > 32651) {
    SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
    return nullptr;
  }
  // A fixed handle per system cursor: its identifier in the high half.
  return reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(0x7F0000000000ull | id));
}

HCURSOR SetCursor(HCURSOR hCursor) {
  std::lock_guard lock(WindowLock());
  HCURSOR old = G().Cursor;
  G().Cursor = hCursor;
  return old;
}

HCURSOR GetCursor() {
  std::lock_guard lock(WindowLock());
  return G().Cursor;
}

int ShowCursor(BOOL bShow) {
  std::lock_guard lock(WindowLock());
  // Returns the count after the change, starting from 0: the first hide gives -1.
  return bShow ? ++G().ShowCount : --G().ShowCount;
}

BOOL ClipCursor(const RECT* lpRect) {
  {
    std::lock_guard lock(WindowLock());
    G().Clipped = lpRect != nullptr;
    if (lpRect) G().Clip = *lpRect;
  }
  if (lpRect) {
    POINT p;
    if (GetCursorPos(&p)) {
      // The last pixel inside is one less than right or bottom: with a clip of 0, 0, 100, 100 the
      // point 150, 40 becomes 99, 40. The inner max() keeps the upper limit from falling below the
      // lower one for an empty rectangle, which std::clamp does not allow.
      POINT q{std::clamp(p.x, lpRect->left, std::max(lpRect->left, lpRect->right - 1)),
              std::clamp(p.y, lpRect->top, std::max(lpRect->top, lpRect->bottom - 1))};
      if (q.x != p.x || q.y != p.y) SetCursorPos(q.x, q.y);
    }
  }
  return TRUE;
}

BOOL GetClipCursor(RECT* lpRect) {
  if (!lpRect) return FALSE;
  std::lock_guard lock(WindowLock());
  *lpRect = G().Clipped ? G().Clip : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return TRUE;
}

namespace zt::platform::detail {
// [any] The cursor clip rectangle, when there is one.
bool CursorClip(RECT& Out) {
  std::lock_guard lock(WindowLock());
  // Out is left untouched when there is no clip.
  if (!G().Clipped) return false;
  Out = G().Clip;
  return true;
}
}  // namespace zt::platform::detail

UINT GetDoubleClickTime() {
  std::lock_guard lock(WindowLock());
  return G().DoubleClickTime;
}

BOOL SetDoubleClickTime(UINT uInterval) {
  std::lock_guard lock(WindowLock());
  // Zero asks for the default back.
  G().DoubleClickTime = uInterval ? uInterval : 500;
  return TRUE;
}

// ---- layered windows ----

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hwnd);
  // The window must have been given WS_EX_LAYERED beforehand. The values are only recorded here;
  // no repaint follows.
  if (!w || !(w->ExStyle & WS_EX_LAYERED)) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->Layered.Set = true;
  w->Layered.Key = crKey;
  w->Layered.Alpha = bAlpha;
  w->Layered.Flags = dwFlags;
  return TRUE;
}

BOOL UpdateLayeredWindow(HWND hWnd, HDC hdcDst, POINT* pptDst, SIZE* psize, HDC hdcSrc, POINT* pptSrc, COLORREF crKey,
                         BLENDFUNCTION* pblend, DWORD dwFlags) {
  {
    // An early check, so that no picture is copied for a window that cannot take it. The lock is
    // then released for the copying, which is why the window is looked up again later.
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w || !(w->ExStyle & WS_EX_LAYERED)) {
      SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
  }
  // A new picture needs its size; a size must not be empty.
  if ((hdcSrc && !psize) || (psize && (psize->cx <= 0 || psize->cy <= 0))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::uint32_t> picture;
  if (hdcSrc) {
    // The picture is copied as the source holds it (all four bytes), through
    // a top-down 32-bit section.
    const BITMAPINFO bi = zt::platform::gdi::TopDown32BitInfo(psize->cx, psize->cy);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = section ? CreateCompatibleDC(nullptr) : nullptr;
    bool copied = false;
    if (mem) {
      // The section has to be selected out again before the context and the bitmap are deleted, so
      // the previous object is kept.
      HGDIOBJ old = SelectObject(mem, section);
      POINT src = pptSrc ? *pptSrc : POINT{0, 0};
      copied = BitBlt(mem, 0, 0, psize->cx, psize->cy, hdcSrc, src.x, src.y, SRCCOPY) != FALSE;
      if (copied) {
        const auto* p = static_cast<const std::uint32_t*>(bits);
        // Rows of 32-bit pixels have no padding, so width times height values cover the picture.
        // It must be copied before the section is deleted, since that frees the memory behind
        // bits.
        picture.assign(p, p + static_cast<std::size_t>(psize->cx) * static_cast<std::size_t>(psize->cy));
      }
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    if (section) DeleteObject(section);
    // Failing here leaves the window's previous picture and settings as they were.
    if (!copied) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) return FALSE;
    ++w->Layered.Updates;
    w->Layered.Key = crKey;
    // Without a blend record the earlier alpha and blend values stay in force.
    if (pblend) {
      w->Layered.Alpha = pblend->SourceConstantAlpha;
      w->Layered.Blend = *pblend;
    }
    w->Layered.Flags = dwFlags;
    if (hdcSrc) {
      w->Layered.Pixels = std::move(picture);
      w->Layered.Width = psize->cx;
      w->Layered.Height = psize->cy;
    }
  }
  // The position and size change as asked; the pixels are not composed.
  if (pptDst || psize) {
    RECT r;
    GetWindowRect(hWnd, &r);
    // Whichever of position and size was not given keeps its current value.
    int x = pptDst ? pptDst->x : r.left, y = pptDst ? pptDst->y : r.top;
    int cx = psize ? psize->cx : Width(r), cy = psize ? psize->cy : Height(r);
    SetWindowPos(hWnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  return TRUE;
}

namespace zt::testing {

void SimulateAppSwitch(bool Active, HWND Back) {
  std::vector<HWND> tops;
  {
    std::lock_guard lock(WindowLock());
    for (HWND h : TopLevelsLocked()) {
      Window* w = FindWindowLocked(h);
      if (w && w->ThreadId == GetCurrentThreadId()) tops.push_back(h);
    }
  }
  // The windows hear of the switch before any activation changes, from a list copied under the
  // lock.
  for (HWND h : tops) SendMessageW(h, WM_ACTIVATEAPP, Active ? TRUE : FALSE, 0);
  if (Active) {
    // Back may be a child, so its root is activated. Without Back the application returns with no
    // change to the active window.
    if (Back) Activate(GetAncestor(Back, GA_ROOT), WA_ACTIVE);
  } else {
    Activate(nullptr, WA_INACTIVE);
  }
  std::lock_guard lock(WindowLock());
  // Null on leaving is what makes a later SetForegroundWindow() treat the application as coming
  // from the background.
  G().Foreground = Active ? G().Active : nullptr;
}

}  // namespace zt::testing

namespace zt::platform {

LayeredState LayeredOf(HWND Wnd) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(Wnd);
  // Returned by value, so the caller can read it without the lock. An unknown window gives a
  // default state.
  return w ? w->Layered : LayeredState{};
}

int ShowCursorCount() {
  std::lock_guard lock(WindowLock());
  return G().ShowCount;
}

namespace detail {
void ResetWindowGlobals() {
  std::lock_guard lock(WindowLock());
  Globals& g = G();
  // Sets all fields back to their starting values, the double-click time included. No window is
  // told about it.
  g = Globals{};
}
}  // namespace detail

}  // namespace zt::platform
