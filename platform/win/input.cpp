/*
 * Keeps the keyboard and cursor state in one table that all threads share, and answers the Win32
 * key, cursor and client-coordinate calls from it. Key changes go through SetKey, which updates a
 * queue view, a physical view or both, and keeps the generic Shift, Control and Alt codes in step
 * with their left and right keys. Cursor moves are clamped to the screen and the cursor clip
 * before they are stored. One mutex guards the table; the cursor handler is atomic and sits
 * outside it. Client-coordinate conversion uses the window lock instead.
 */
#include "win/input.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "win/internal_windows.h"
#include "win/kernel.h"
#include "win/sysparams.h"

namespace {

// One key of the table. Down is what GetKeyState reports (the view of the
// thread's queue), AsyncDown what GetAsyncKeyState reports.
struct KeyState {
  bool Down = false;
  bool AsyncDown = false;
  bool Toggled = false;
  // Set when a key goes from up to down in the physical view, and cleared by the next
  // GetAsyncKeyState for that key.
  bool PressedSinceQuery = false;
};

struct InputState {
  std::mutex Mutex;
  KeyState Keys[256];
  POINT Cursor{0, 0};
  bool GetCursorFails = false;
  int SetCursorCount = 0;
};

InputState& State() {
  static InputState s;
  return s;
}

// Kept out of InputState so that SetCursorPos can load and call it without holding the mutex.
std::atomic<zt::platform::CursorMovedHandler> g_cursorMoved{nullptr};

bool ValidKey(int VKey) { return VKey > 0 && VKey < 255; }

// The generic code of a side key (VK_LSHIFT -> VK_SHIFT), 0 for others.
int GenericOf(int VKey) {
  switch (VKey) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return 0;
  }
}

// The left side key of a generic code, 0 for others.
int LeftOf(int VKey) {
  switch (VKey) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    default: return 0;
  }
}

enum class View { Both, Async, Queue };

// Sets one key in the chosen views. A press in the physical view marks the
// key for GetAsyncKeyState; a press in the queue view flips its toggle.
void SetOne(KeyState& k, bool Down, View Which) {
  // The old state is tested before it is overwritten, so a repeated press of a held key neither
  // marks it again nor flips its toggle.
  if (Which != View::Queue) {
    if (Down && !k.AsyncDown) k.PressedSinceQuery = true;
    k.AsyncDown = Down;
  }
  if (Which != View::Async) {
    if (Down && !k.Down) k.Toggled = !k.Toggled;
    k.Down = Down;
  }
}

void SetKey(int VKey, bool Down, View Which) {
  if (!ValidKey(VKey)) return;
  InputState& s = State();
  std::lock_guard lock(s.Mutex);
  if (int left = LeftOf(VKey)) {
    // A generic code stands for its left key; releasing it releases both sides.
    SetOne(s.Keys[left], Down, Which);
    // The right key's code is the left one's plus 1 (VK_LSHIFT 0xA0, VK_RSHIFT 0xA1), here and
    // below.
    if (!Down) SetOne(s.Keys[left + 1], false, Which);
    SetOne(s.Keys[VKey], Down, Which);
    return;
  }
  SetOne(s.Keys[VKey], Down, Which);
  // A side key recomputes its generic key from both sides. With both Shift keys down, releasing
  // the left one leaves VK_SHIFT down; releasing the right one then lifts it.
  if (int generic = GenericOf(VKey)) {
    int left = LeftOf(generic);
    const KeyState& l = s.Keys[left];
    const KeyState& r = s.Keys[left + 1];
    KeyState& g = s.Keys[generic];
    if (Which != View::Queue) {
      bool d = l.AsyncDown || r.AsyncDown;
      if (d && !g.AsyncDown) g.PressedSinceQuery = true;
      g.AsyncDown = d;
    }
    if (Which != View::Async) {
      bool d = l.Down || r.Down;
      if (d && !g.Down) g.Toggled = !g.Toggled;
      g.Down = d;
    }
  }
}

POINT ClampToScreen(int X, int Y) {
  int w = GetSystemMetrics(SM_CXSCREEN);
  int h = GetSystemMetrics(SM_CYSCREEN);
  // The inner max keeps clamp's upper bound from falling below 0 when a metric is 0. A width of
  // 1920 allows x from 0 to 1919.
  POINT p{std::clamp(X, 0, std::max(w - 1, 0)), std::clamp(Y, 0, std::max(h - 1, 0))};
  RECT clip;
  // Applied after the screen bounds, so the clip has the last word. Its right and bottom edges are
  // exclusive, and an empty clip pins the point to its left and top.
  if (zt::platform::detail::CursorClip(clip)) {
    p.x = std::clamp<LONG>(p.x, clip.left, std::max(clip.left, clip.right - 1));
    p.y = std::clamp<LONG>(p.y, clip.top, std::max(clip.top, clip.bottom - 1));
  }
  return p;
}

// The screen position of a window's client origin; false for no window.
bool ClientOrigin(HWND Wnd, POINT& Origin) {
  using namespace zt::platform::detail;
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(Wnd);
  if (!w) return false;
  // A message-only window is nowhere on the screen; its client area is at 0, 0.
  Origin = ClientOriginLocked(w);
  return true;
}

}  // namespace

SHORT GetKeyState(int nVirtKey) {
  if (!ValidKey(nVirtKey)) return 0;
  InputState& s = State();
  std::lock_guard lock(s.Mutex);
  const KeyState& k = s.Keys[nVirtKey];
  unsigned v = (k.Down ? 0x8000u : 0u) | (k.Toggled ? 1u : 0u);
  // Bit 15 is the sign bit of SHORT, so a key that is down reads as negative: 0x8001 becomes
  // -32767.
  return static_cast<SHORT>(static_cast<WORD>(v));
}

SHORT GetAsyncKeyState(int vKey) {
  if (!ValidKey(vKey)) return 0;
  InputState& s = State();
  std::lock_guard lock(s.Mutex);
  KeyState& k = s.Keys[vKey];
  unsigned v = (k.AsyncDown ? 0x8000u : 0u) | (k.PressedSinceQuery ? 1u : 0u);
  // Reading uses up the mark: a key tapped between two calls gives 1 once, then 0.
  k.PressedSinceQuery = false;
  return static_cast<SHORT>(static_cast<WORD>(v));
}

BOOL GetKeyboardState(BYTE* lpKeyState) {
  if (!lpKeyState) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InputState& s = State();
  std::lock_guard lock(s.Mutex);
  for (int i = 0; i < 256; ++i)
    lpKeyState[i] = static_cast<BYTE>((s.Keys[i].Down ? 0x80 : 0) | (s.Keys[i].Toggled ? 1 : 0));
  return TRUE;
}

BOOL GetCursorPos(POINT* lpPoint) {
  if (!lpPoint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InputState& s = State();
  std::lock_guard lock(s.Mutex);
  if (s.GetCursorFails) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  *lpPoint = s.Cursor;
  return TRUE;
}

BOOL SetCursorPos(int X, int Y) {
  POINT p = ClampToScreen(X, Y);
  {
    InputState& s = State();
    std::lock_guard lock(s.Mutex);
    s.Cursor = p;
    ++s.SetCursorCount;
  }
  // Called after the lock is released, because the mutex is not recursive and a handler that calls
  // GetCursorPos would otherwise deadlock. It receives the clamped point, even if the cursor did
  // not move.
  if (auto handler = g_cursorMoved.load()) handler(p);
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* lpPoint) {
  POINT origin;
  if (!ClientOrigin(hWnd, origin)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!lpPoint) return FALSE;
  lpPoint->x += origin.x;
  lpPoint->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, POINT* lpPoint) {
  POINT origin;
  if (!ClientOrigin(hWnd, origin)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!lpPoint) return FALSE;
  lpPoint->x -= origin.x;
  lpPoint->y -= origin.y;
  return TRUE;
}

namespace zt::platform::detail {

// Stores the clamped position without calling the handler or raising SetCursorCount.
void SetCursorPosRaw(POINT Pos) {
  POINT p = ClampToScreen(Pos.x, Pos.y);
  InputState& s = State();
  std::lock_guard lock(s.Mutex);
  s.Cursor = p;
}

}  // namespace zt::platform::detail

namespace zt::platform {

void SetKeyDown(int VKey, bool Down) { SetKey(VKey, Down, View::Both); }
void SetAsyncKeyDown(int VKey, bool Down) { SetKey(VKey, Down, View::Async); }
void SetQueueKeyDown(int VKey, bool Down) { SetKey(VKey, Down, View::Queue); }

void SetKeyToggled(int VKey, bool On) {
  if (!ValidKey(VKey)) return;
  InputState& s = State();
  std::lock_guard lock(s.Mutex);
  s.Keys[VKey].Toggled = On;
}

// Leaves the cursor handler installed.
void ResetInputState() {
  InputState& s = State();
  std::lock_guard lock(s.Mutex);
  for (KeyState& k : s.Keys) k = KeyState{};
  s.Cursor = POINT{0, 0};
  s.GetCursorFails = false;
  s.SetCursorCount = 0;
}

void SetGetCursorPosFails(bool Fails) {
  InputState& s = State();
  std::lock_guard lock(s.Mutex);
  s.GetCursorFails = Fails;
}

int SetCursorPosCount() {
  InputState& s = State();
  std::lock_guard lock(s.Mutex);
  return s.SetCursorCount;
}

void SetCursorMovedHandler(CursorMovedHandler Handler) { g_cursorMoved.store(Handler); }

}  // namespace zt::platform
