// TrackMouseEvent: the one tracked window and the leave message it gets when
// the input layer sees the mouse elsewhere.
#include <mutex>

#include "win/input.h"
#include "win/internal_windows.h"
#include "win/kernel.h"
#include "win/windowing.h"

namespace zt::platform::detail {
namespace {

// One record serves the whole process, so a new request replaces the former one. A null Wnd means
// nothing is tracked, and NonClient then holds a leftover value that must not be read as
// meaningful.
struct Tracking {
  std::mutex Mutex;
  HWND Wnd = nullptr;
  bool NonClient = false;
};
Tracking& T() {
  // Allocated once and not destroyed at exit, so a late caller still finds a live mutex.
  static auto* t = new Tracking;
  return *t;
}

// Ends the tracking of Wnd when it is the tracked window; true when it was.
bool Untrack(HWND Wnd, bool& NonClient) {
  Tracking& t = T();
  std::lock_guard lock(t.Mutex);
  // Compares again under the lock, because NoteMouseOver let go of it after reading the window. Of
  // two threads that saw the same window, one gets true, so one leave message is posted.
  if (!t.Wnd || t.Wnd != Wnd) return false;
  NonClient = t.NonClient;
  t.Wnd = nullptr;
  return true;
}

void PostLeave(HWND Wnd, bool NonClient) { PostMessageW(Wnd, NonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0); }

}  // namespace

void NoteMouseOver(HWND Under, LRESULT Hit) {
  HWND tracked;
  bool nonClient;
  {
    Tracking& t = T();
    std::lock_guard lock(t.Mutex);
    tracked = t.Wnd;
    nonClient = t.NonClient;
  }
  if (!tracked) return;
  // With client tracking (nonClient false), HTCLIENT gives true != false, still over; a hit on the
  // caption gives false != false, so the mouse has left. Non-client tracking reverses both.
  const bool over = Under == tracked && (Hit == HTCLIENT) != nonClient;
  if (over) return;
  if (Untrack(tracked, nonClient) && IsWindow(tracked)) PostLeave(tracked, nonClient);
}

bool IsMouseTracked() {
  Tracking& t = T();
  std::lock_guard lock(t.Mutex);
  return t.Wnd != nullptr;
}

void ResetMouseTracking() {
  Tracking& t = T();
  std::lock_guard lock(t.Mutex);
  t.Wnd = nullptr;
  t.NonClient = false;
}

}  // namespace zt::platform::detail

using namespace zt::platform::detail;

BOOL TrackMouseEvent(TRACKMOUSEEVENT* lpEventTrack) {
  if (!lpEventTrack || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TRACKMOUSEEVENT& e = *lpEventTrack;
  Tracking& t = T();
  if (e.dwFlags & TME_QUERY) {
    std::lock_guard lock(t.Mutex);
    e.hwndTrack = t.Wnd;
    e.dwFlags = t.Wnd ? TME_LEAVE | (t.NonClient ? TME_NONCLIENT : 0) : 0;
    e.dwHoverTime = 0;
    return TRUE;
  }
  if (e.dwFlags & TME_HOVER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(e.hwndTrack)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const bool nonClient = (e.dwFlags & TME_NONCLIENT) != 0;
  if (e.dwFlags & TME_CANCEL) {
    std::lock_guard lock(t.Mutex);
    // Cancels only when both the window and the area match; a request that matches nothing changes
    // nothing and still succeeds.
    if (t.Wnd == e.hwndTrack && t.NonClient == nonClient) t.Wnd = nullptr;
    return TRUE;
  }
  if (!(e.dwFlags & TME_LEAVE)) return TRUE;
  POINT pos{0, 0};
  GetCursorPos(&pos);
  LRESULT hit = HTNOWHERE;
  HWND under = HitTestScreen(pos, &hit);
  if (under != e.hwndTrack || (hit == HTCLIENT) == nonClient) {
    // Not over that area now: the leave comes at once.
    PostLeave(e.hwndTrack, nonClient);
    return TRUE;
  }
  // Locked only after the hit test. Whatever was tracked before is overwritten without a leave
  // message.
  std::lock_guard lock(t.Mutex);
  t.Wnd = e.hwndTrack;
  t.NonClient = nonClient;
  return TRUE;
}
