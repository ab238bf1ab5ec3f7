/*
 * Simulates mouse, keyboard, touch, gesture and file-drop input and delivers it through the
 * ordinary message queues. The testing functions update the asynchronous key state or cursor at
 * once and push a raw event into one process-wide queue. InputSource turns an event into a message
 * only when a thread asks for one, so capture, focus and hit testing are judged at that moment.
 * Taking an event updates the queue's key state, sends the accompanying messages and runs hooks
 * before the message is handed out. Handles carried by events are released here when no message
 * delivers them.
 */
#include "win/testing_input.h"

#include "win/screenshot.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>

#include "win/clock.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/internal_windows.h"
#include "win/kernel.h"
#include "win/paint.h"
#include "win/sysparams.h"
#include "win/touch.h"
#include "win/windowing.h"

namespace zt::platform::detail {
void SetCursorPosRaw(POINT Pos);  // input.cpp

namespace {

enum class Kind { Move, Down, Up, Wheel, HWheel, KeyDown, KeyUp, Char, Touch, Gesture, Drop };

// One injected event, before routing.
struct RawInput {
  // Given out in rising order from 1 by Push; it identifies the event after the queue lock is
  // released.
  std::uint64_t Seq = 0;
  Kind What = Kind::Move;
  POINT Pt{0, 0};
  zt::testing::Button Btn = zt::testing::Button::Left;
  int Delta = 0;
  int VKey = 0;
  char16_t Ch = 0;
  bool AltDown = false;  // Alt held when the event happened
  bool WasDown = false;  // the key was down before (key events)
  DWORD Time = 0;
  LPARAM Extra = 0;
  // Touch and gesture events: the window asked for (null: the one under the
  // point), the handle the message carries and the number of inputs.
  HWND Target = nullptr;
  // Belongs to the event while it is queued; once a message delivers it, the receiver has to close
  // it.
  LPARAM Handle = 0;
  int Count = 0;
  GESTUREINFO Gesture{};
};

// Frees the handle an event carried when no message took it.
void ReleaseHandle(const RawInput& Ev) {
  if (Ev.What == Kind::Touch) CloseTouchInputHandleImpl(reinterpret_cast<HTOUCHINPUT>(Ev.Handle));
  if (Ev.What == Kind::Gesture) CloseGestureInfoHandle(reinterpret_cast<HGESTUREINFO>(Ev.Handle));
  if (Ev.What == Kind::Drop) DragFinish(reinterpret_cast<HDROP>(Ev.Handle));
}

// Double-click bookkeeping: the last button press taken.
struct LastPress {
  bool Valid = false;
  HWND Wnd = nullptr;
  zt::testing::Button Btn = zt::testing::Button::Left;
  DWORD Time = 0;
  POINT Pt{0, 0};
};

// One queue serves all threads, and Mutex guards every field. Which thread an event belongs to is
// not stored; it follows from routing.
struct InputQueue {
  std::mutex Mutex;
  std::deque<RawInput> Events;
  std::uint64_t NextSeq = 1;
  LPARAM Extra = 0;
  LastPress Last;
};
InputQueue& Q() {
  // Deliberately not deleted, so the queue stays usable while static objects are destroyed at
  // exit.
  static auto* q = new InputQueue;
  return *q;
}

int VKeyOf(zt::testing::Button B) {
  switch (B) {
    case zt::testing::Button::Left: return VK_LBUTTON;
    case zt::testing::Button::Right: return VK_RBUTTON;
    case zt::testing::Button::Middle: return VK_MBUTTON;
    case zt::testing::Button::X1: return VK_XBUTTON1;
    case zt::testing::Button::X2: return VK_XBUTTON2;
  }
  return VK_LBUTTON;
}

// Message numbers of a button: down, up, double click (client area).
UINT ButtonMessage(zt::testing::Button B, int Which) {
  // The rows are indexed by the numeric value of Button, so they must stay in its order. X1 and X2
  // share their messages; the high word of wParam tells them apart.
  static const UINT table[5][3] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                                   {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
                                   {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
                                   {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK},
                                   {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK}};
  return table[static_cast<int>(B)][Which];
}
// The non-client message of a client mouse message.
UINT NonClient(UINT Msg) {
  if (Msg == WM_MOUSEMOVE) return WM_NCMOUSEMOVE;
  // Works because both ranges list the buttons in the same order: WM_LBUTTONUP 0x202 - 0x201 +
  // 0xA1 gives WM_NCLBUTTONUP 0xA2.
  if (Msg >= WM_LBUTTONDOWN && Msg <= WM_MBUTTONDBLCLK) return Msg - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
  if (Msg >= WM_XBUTTONDOWN && Msg <= WM_XBUTTONDBLCLK) return Msg - WM_XBUTTONDOWN + WM_NCXBUTTONDOWN;
  return Msg;
}

// The receiving thread is not known before routing, so the calling thread and those of the focus,
// active and capture windows are all woken; a thread that finds nothing for itself leaves the
// event alone.
void Wake() {
  if (auto q = QueueOfThread(GetCurrentThreadId())) WakeQueue(*q, QS_MOUSE | QS_KEY);
  HWND targets[] = {GetFocus(), GetActiveWindow(), GetCapture()};
  for (HWND h : targets) {
    if (!h) continue;
    DWORD tid = GetWindowThreadProcessId(h, nullptr);
    if (auto q = QueueOfThread(tid)) WakeQueue(*q, QS_MOUSE | QS_KEY);
  }
}

bool IsTouch(Kind K);

// Number, time, extra information and position are stamped under one lock, so queue order and
// sequence order agree. Waking comes after the lock is released.
void Push(RawInput Ev) {
  {
    InputQueue& q = Q();
    std::lock_guard lock(q.Mutex);
    Ev.Seq = q.NextSeq++;
    Ev.Time = GetTickCount();
    Ev.Extra = q.Extra;
    // Touch, gesture and drop events bring their own point; the others happen where the cursor is
    // now.
    if (!IsTouch(Ev.What)) GetCursorPos(&Ev.Pt);
    q.Events.push_back(Ev);
  }
  Wake();
}

// Pos is not used, because Push reads the cursor position itself.
void CursorMoved(POINT Pos) {
  RawInput ev;
  ev.What = Kind::Move;
  Push(ev);
}

// The MK_* flags of a mouse message: the queue's view of the buttons and
// keys, with this event's own button change applied.
WPARAM MouseKeys(const RawInput& Ev) {
  WPARAM mk = 0;
  // clang-format off
  struct { int VKey; WPARAM Flag; zt::testing::Button Btn; } buttons[] = {
      {VK_LBUTTON, MK_LBUTTON, zt::testing::Button::Left}, {VK_RBUTTON, MK_RBUTTON, zt::testing::Button::Right},
      {VK_MBUTTON, MK_MBUTTON, zt::testing::Button::Middle}, {VK_XBUTTON1, MK_XBUTTON1, zt::testing::Button::X1},
      {VK_XBUTTON2, MK_XBUTTON2, zt::testing::Button::X2}};
  for (auto& b : buttons) {
    bool down = GetKeyState(b.VKey) < 0;
    // Routing runs before the queue state follows the event, so the event's own button is
    // corrected here: a left press includes MK_LBUTTON, its release does not.
    if ((Ev.What == Kind::Down || Ev.What == Kind::Up) && Ev.Btn == b.Btn) down = Ev.What == Kind::Down;
    if (down) mk |= b.Flag;
  }
  if (GetKeyState(VK_SHIFT) < 0) mk |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) mk |= MK_CONTROL;
  return mk;
}

// Keeping the low 16 bits preserves negative coordinates for receivers that read them as signed:
// -1 is packed as 0xFFFF.
LPARAM PackPoint(POINT P) { return MAKELPARAM(static_cast<WORD>(P.x), static_cast<WORD>(P.y)); }

// A routed event.
struct Routed {
  bool Drop = false;       // nobody takes it: it is consumed silently
  bool Disabled = false;   // over a disabled window: only WM_SETCURSOR with HTERROR
  MSG Msg{};
  // Stays HTCLIENT when no hit test was made, as under a capture.
  LRESULT Hit = HTCLIENT;
  bool Captured = false;
  bool DoubleClick = false;
};
// clang-format on

// [no lock] Where an event goes and as which message.
Routed Route(const RawInput& Ev) {
  // Changes no state, so the same event can be routed for a peek and again for its removal,
  // possibly with another result if the windows changed in between.
  Routed r;
  r.Msg.time = Ev.Time;
  r.Msg.pt = Ev.Pt;
  switch (Ev.What) {
    case Kind::Move:
    case Kind::Down:
    case Kind::Up: {
      // A capture window gets the mouse wherever it is, without a hit test.
      HWND target = GetCapture();
      r.Captured = target != nullptr;
      if (!target) target = HitTestScreen(Ev.Pt, &r.Hit);
      if (!target) {
        r.Drop = true;
        return r;
      }
      // The enabled state is that of the top-level window, so a dialog's disabled owner blocks its
      // children too.
      if (!r.Captured && !IsWindowEnabled(GetAncestor(target, GA_ROOT))) r.Disabled = true;
      UINT msg = Ev.What == Kind::Move ? WM_MOUSEMOVE : ButtonMessage(Ev.Btn, Ev.What == Kind::Down ? 0 : 1);
      if (Ev.What == Kind::Down) {
        UINT classStyle = static_cast<UINT>(0);
        WNDCLASSW wc{};
        {
          // The class style is copied out and the window lock released before the queue lock is
          // taken, so the two are not nested here.
          std::lock_guard lock(WindowLock());
          Window* w = FindWindowLocked(target);
          if (w && w->Class) classStyle = w->Class->Info.style;
        }
        (void)wc;
        InputQueue& q = Q();
        std::lock_guard lock(q.Mutex);
        const LastPress& last = q.Last;
        // The metrics give the whole width and height of the box around the first press, so half
        // applies to each side: 4 allows 2 pixels either way.
        int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // Presses outside the client area can always pair up; inside it the window class has to
        // ask for double clicks.
        bool allowed = r.Hit != HTCLIENT || (classStyle & CS_DBLCLKS);
        // The time difference is unsigned, so it stays right when the tick count wraps to zero
        // between the presses.
        if (allowed && last.Valid && last.Wnd == target && last.Btn == Ev.Btn &&
            Ev.Time - last.Time <= GetDoubleClickTime() && std::abs(Ev.Pt.x - last.Pt.x) <= cx &&
            std::abs(Ev.Pt.y - last.Pt.y) <= cy) {
          r.DoubleClick = true;
          msg = ButtonMessage(Ev.Btn, 2);
        }
      }
      r.Msg.hwnd = target;
      WPARAM xbutton = Ev.Btn == zt::testing::Button::X1 ? XBUTTON1 : XBUTTON2;
      // A move carries the default button, which must not be taken for a real one.
      bool isX = Ev.What != Kind::Move && (Ev.Btn == zt::testing::Button::X1 || Ev.Btn == zt::testing::Button::X2);
      if (r.Hit == HTCLIENT || r.Captured) {
        r.Msg.message = msg;
        // Client messages carry client coordinates; the non-client branch below keeps screen
        // coordinates and puts the hit code in wParam.
        POINT c = Ev.Pt;
        ScreenToClient(target, &c);
        r.Msg.lParam = PackPoint(c);
        WPARAM mk = MouseKeys(Ev);
        r.Msg.wParam = isX ? MAKEWPARAM(static_cast<WORD>(mk), static_cast<WORD>(xbutton)) : mk;
      } else {
        r.Msg.message = NonClient(msg);
        r.Msg.lParam = PackPoint(Ev.Pt);
        r.Msg.wParam = isX ? MAKEWPARAM(static_cast<WORD>(r.Hit), static_cast<WORD>(xbutton))
                           : static_cast<WPARAM>(r.Hit);
      }
      return r;
    }
    case Kind::Wheel:
    case Kind::HWheel: {
      // The wheel goes to the focus window, not the one under the cursor; the hit test is the last
      // resort.
      HWND target = GetFocus();
      if (!target) target = GetActiveWindow();
      if (!target) target = HitTestScreen(Ev.Pt, &r.Hit);
      if (!target) {
        r.Drop = true;
        return r;
      }
      r.Msg.hwnd = target;
      r.Msg.message = Ev.What == Kind::Wheel ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL;
      // The cast through SHORT keeps the sign in the high word: -120 becomes 0xFF88.
      r.Msg.wParam = MAKEWPARAM(static_cast<WORD>(MouseKeys(Ev)), static_cast<WORD>(static_cast<SHORT>(Ev.Delta)));
      r.Msg.lParam = PackPoint(Ev.Pt);
      return r;
    }
    case Kind::Touch:
    case Kind::Gesture:
    case Kind::Drop: {
      // An explicitly named window that is gone drops the event; the hit test is for events that
      // named none.
      HWND target = Ev.Target && IsWindow(Ev.Target) ? Ev.Target : nullptr;
      if (!Ev.Target) target = HitTestScreen(Ev.Pt, &r.Hit);
      if (!target) {
        r.Drop = true;
        return r;
      }
      r.Msg.hwnd = target;
      if (Ev.What == Kind::Drop) {
        r.Msg.message = WM_DROPFILES;
        r.Msg.wParam = static_cast<WPARAM>(Ev.Handle);
        return r;
      }
      r.Msg.message = Ev.What == Kind::Touch ? WM_TOUCH : WM_GESTURE;
      r.Msg.wParam = Ev.What == Kind::Touch ? MAKEWPARAM(static_cast<WORD>(Ev.Count), 0) : Ev.Gesture.dwID;
      r.Msg.lParam = Ev.Handle;
      return r;
    }
    case Kind::KeyDown:
    case Kind::KeyUp:
    case Kind::Char: {
      HWND target = GetFocus();
      // Ctrl together with Alt, as AltGr produces, is ordinary input and not a system key.
      bool sys = Ev.AltDown && GetKeyState(VK_CONTROL) >= 0;
      if (!target) {
        target = GetActiveWindow();
        // Without a focus window the active window gets keys, and then as system keys.
        sys = true;
      }
      if (!target) {
        r.Drop = true;
        return r;
      }
      r.Msg.hwnd = target;
      if (Ev.What == Kind::Char) {
        // A missing focus alone does not make a character a system one; Alt has to be down as
        // well.
        r.Msg.message = sys && Ev.AltDown ? WM_SYSCHAR : WM_CHAR;
        r.Msg.wParam = Ev.Ch;
        r.Msg.lParam = 1 | (Ev.AltDown ? (1 << 29) : 0);
        return r;
      }
      bool up = Ev.What == Kind::KeyUp;
      // Alt itself and F10 are system keys whatever else is held.
      if (Ev.VKey == VK_MENU || Ev.VKey == VK_LMENU || Ev.VKey == VK_RMENU || Ev.VKey == VK_F10) sys = true;
      r.Msg.message = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
      r.Msg.wParam = static_cast<WPARAM>(Ev.VKey);
      // Repeat count 1 in the low bits; bit 29 is Alt, bit 30 the previous state, bit 31 the
      // release. A plain release gives 0xC0000001, a repeated press 0x40000001.
      DWORD lp = 1;
      if (Ev.AltDown) lp |= 1u << 29;
      if (Ev.WasDown || up) lp |= 1u << 30;
      if (up) lp |= 1u << 31;
      r.Msg.lParam = static_cast<LPARAM>(lp);
      return r;
    }
  }
  r.Drop = true;
  return r;
}

bool IsMouse(Kind K) {
  return K == Kind::Move || K == Kind::Down || K == Kind::Up || K == Kind::Wheel || K == Kind::HWheel;
}
bool IsTouch(Kind K) { return K == Kind::Touch || K == Kind::Gesture || K == Kind::Drop; }

// The queue category of an event (touch and gestures count as buttons).
UINT CategoryOf(Kind K) {
  if (K == Kind::Move) return QS_MOUSEMOVE;
  if (IsMouse(K) || IsTouch(K)) return QS_MOUSEBUTTON;
  return QS_KEY;
}

// The queue's key state follows an event when the event is taken.
void ApplyQueueState(const RawInput& Ev) {
  // This state follows the events as they are taken, while the asynchronous state already changed
  // when they were injected.
  if (Ev.What == Kind::Down || Ev.What == Kind::Up) SetQueueKeyDown(VKeyOf(Ev.Btn), Ev.What == Kind::Down);
  if (Ev.What == Kind::KeyDown || Ev.What == Kind::KeyUp) SetQueueKeyDown(Ev.VKey, Ev.What == Kind::KeyDown);
}

// Settles which thread gets an event: the one that sees true owns it and its handle, and the
// others must move on.
bool Erase(std::uint64_t Seq) {
  InputQueue& q = Q();
  std::lock_guard lock(q.Mutex);
  for (auto it = q.Events.begin(); it != q.Events.end(); ++it)
    if (it->Seq == Seq) {
      q.Events.erase(it);
      return true;
    }
  return false;
}

// Feeds the shared queue into a thread's message retrieval. Events that are filtered out or belong
// to another thread are skipped and stay queued.
class InputSource : public QueueSource {
 public:
  bool Next(ThreadQueue& Queue, const MessageFilter& Filter, bool Remove, MSG& Out) override {
    // The position is kept as a sequence number, not an iterator, because the queue can change
    // whenever the lock is released; 0 lies before the first event.
    std::uint64_t after = 0;
    for (;;) {
      RawInput ev;
      {
        InputQueue& q = Q();
        std::lock_guard lock(q.Mutex);
        auto it = q.Events.begin();
        while (it != q.Events.end() && it->Seq <= after) ++it;
        if (it == q.Events.end()) return false;
        // A copy, so routing, hooks and sent messages run without the queue lock and may inject
        // input themselves.
        ev = *it;
      }
      after = ev.Seq;
      if (!(Filter.Categories & CategoryOf(ev.What))) continue;
      Routed r = Route(ev);
      const bool pointer = ev.What == Kind::Move || ev.What == Kind::Down || ev.What == Kind::Up;
      if (r.Drop) {
        // A peek leaves an undeliverable event in place. A removal discards it, but the key state
        // still follows, so a button does not seem stuck.
        if (Remove && Erase(ev.Seq)) {
          ApplyQueueState(ev);
          if (pointer) NoteMouseOver(nullptr, HTNOWHERE);
          ReleaseHandle(ev);
        }
        continue;
      }
      // Window procedures run on their own thread, so another thread's event is left for that
      // thread.
      if (GetWindowThreadProcessId(r.Msg.hwnd, nullptr) != Queue.ThreadId) continue;
      if (r.Disabled) {
        if (Remove && Erase(ev.Seq)) {
          ApplyQueueState(ev);
          NoteMouseOver(r.Msg.hwnd, r.Hit);
          SendMessageW(r.Msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(r.Msg.hwnd),
                       MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(HTERROR)), static_cast<WORD>(r.Msg.message)));
        }
        continue;
      }
      if (!Filter.Matches(r.Msg.hwnd) || !Filter.Accepts(r.Msg.message)) continue;
      bool mouse = IsMouse(ev.What);
      bool key = ev.What == Kind::KeyDown || ev.What == Kind::KeyUp;
      // A peek reports the message without taking the event: key state, activation and
      // double-click data stay as they are, and hooks are told HC_NOREMOVE.
      if (!Remove) {
        if (mouse && HasHook(WH_MOUSE)) {
          MOUSEHOOKSTRUCT mh{ev.Pt, r.Msg.hwnd, static_cast<UINT>(r.Hit), static_cast<ULONG_PTR>(ev.Extra)};
          CallHooks(WH_MOUSE, HC_NOREMOVE, r.Msg.message, reinterpret_cast<LPARAM>(&mh));
        }
        if (key && HasHook(WH_KEYBOARD)) CallHooks(WH_KEYBOARD, HC_NOREMOVE, r.Msg.wParam, r.Msg.lParam);
        Out = r.Msg;
        SetLastMessagePos(ev.Pt, ev.Extra);
        return true;
      }
      if (!Erase(ev.Seq)) continue;  // another thread took it
      // Comes after the successful Erase, so it happens once per event, and before any message is
      // sent, so handlers see the new state.
      ApplyQueueState(ev);
      if (ev.What == Kind::Gesture) {
        // The window hears of a beginning gesture first and may block it.
        if (ev.Gesture.dwFlags & GF_BEGIN) {
          GESTURENOTIFYSTRUCT n{sizeof n, 0, r.Msg.hwnd, ev.Gesture.ptsLocation, ev.Gesture.dwInstanceID};
          SendMessageW(r.Msg.hwnd, WM_GESTURENOTIFY, 0, reinterpret_cast<LPARAM>(&n));
        }
        // The notification may have destroyed the window, hence the check before asking for its
        // gesture settings.
        if (!IsWindow(r.Msg.hwnd) || IsGestureBlocked(r.Msg.hwnd, ev.Gesture.dwID)) {
          ReleaseHandle(ev);
          continue;
        }
      }
      if (pointer) {
        // A tracked window learns that the mouse left it; under a capture the
        // window under the mouse is looked up only for that.
        if (!r.Captured) {
          NoteMouseOver(r.Msg.hwnd, r.Hit);
        } else if (IsMouseTracked()) {
          LRESULT hit = HTNOWHERE;
          HWND under = HitTestScreen(ev.Pt, &hit);
          NoteMouseOver(under, hit);
        }
      }
      // Set by an activation answer or a hook that swallows the event; it is already out of the
      // queue, so it is then lost for good.
      bool eat = false;
      bool press = ev.What == Kind::Down;
      if (press && !r.Captured) {
        // A press over an inactive window may activate it.
        HWND root = GetAncestor(r.Msg.hwnd, GA_ROOT);
        if (root && root != GetActiveWindow()) {
          // The window decides: MA_ACTIVATE and MA_ACTIVATEANDEAT activate the root, and both
          // ANDEAT answers swallow the press.
          LRESULT ma = SendMessageW(r.Msg.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                                    MAKELPARAM(static_cast<WORD>(r.Hit), static_cast<WORD>(r.Msg.message)));
          if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) ActivateWindowInternal(root, WA_CLICKACTIVE);
          if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) eat = true;
        }
      }
      if (mouse && !r.Captured && ev.What != Kind::Wheel && ev.What != Kind::HWheel && IsWindow(r.Msg.hwnd))
        SendMessageW(r.Msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(r.Msg.hwnd),
                     MAKELPARAM(static_cast<WORD>(r.Hit), static_cast<WORD>(r.Msg.message)));
      // Recorded even when the press is eaten. A double click clears the record, so three quick
      // presses give down, double click, down and not two double clicks.
      if (press) {
        InputQueue& q = Q();
        std::lock_guard lock(q.Mutex);
        if (r.DoubleClick)
          q.Last = LastPress{};
        else
          q.Last = LastPress{true, r.Msg.hwnd, ev.Btn, ev.Time, ev.Pt};
      }
      // Hooks run after activation and WM_SETCURSOR, and not at all for a press that activation
      // already ate.
      if (!eat && mouse && HasHook(WH_MOUSE)) {
        MOUSEHOOKSTRUCT mh{ev.Pt, r.Msg.hwnd, static_cast<UINT>(r.Hit), static_cast<ULONG_PTR>(ev.Extra)};
        if (CallHooks(WH_MOUSE, HC_ACTION, r.Msg.message, reinterpret_cast<LPARAM>(&mh))) eat = true;
      }
      if (!eat && key && HasHook(WH_KEYBOARD) && CallHooks(WH_KEYBOARD, HC_ACTION, r.Msg.wParam, r.Msg.lParam))
        eat = true;
      // The messages and hooks above can destroy the window. The event's handle is then released
      // and the search goes on with the next event.
      if (eat || !IsWindow(r.Msg.hwnd)) {
        ReleaseHandle(ev);
        continue;
      }
      Out = r.Msg;
      SetLastMessagePos(ev.Pt, ev.Extra);
      // The help message is posted, so it arrives after the key message itself.
      if (Out.message == WM_KEYDOWN && Out.wParam == static_cast<WPARAM>(VK_F1)) PostMessageW(Out.hwnd, WM_KEYF1, 0, 0);
      return true;
    }
  }

  // Covers the events of all threads, since their owners are unknown before routing; a category
  // can be reported although Next finds nothing for this thread.
  UINT Status(ThreadQueue&) override {
    InputQueue& q = Q();
    std::lock_guard lock(q.Mutex);
    UINT s = 0;
    for (auto& e : q.Events) s |= CategoryOf(e.What);
    return s;
  }
};

}  // namespace

QueueSource* InputQueueSource() {
  static InputSource source;
  // Lets cursor changes made elsewhere queue a move event as well.
  SetCursorMovedHandler(&CursorMoved);
  return &source;
}

}  // namespace zt::platform::detail

namespace zt::testing {

using namespace zt::platform::detail;

// The cursor has to move first, because Push reads the event's position from it.
void MoveMouse(int X, int Y) {
  InstallQueueSources();
  SetCursorPosRaw(POINT{X, Y});
  RawInput ev;
  ev.What = Kind::Move;
  Push(ev);
}

void PressButton(Button B) {
  InstallQueueSources();
  // The asynchronous state changes at once; GetKeyState follows when the message is taken.
  zt::platform::SetAsyncKeyDown(VKeyOf(B), true);
  RawInput ev;
  ev.What = Kind::Down;
  ev.Btn = B;
  Push(ev);
}

void ReleaseButton(Button B) {
  InstallQueueSources();
  zt::platform::SetAsyncKeyDown(VKeyOf(B), false);
  RawInput ev;
  ev.What = Kind::Up;
  ev.Btn = B;
  Push(ev);
}

// Just queues three events; nothing reaches a window until its thread retrieves messages.
void Click(int X, int Y, Button B) {
  MoveMouse(X, Y);
  PressButton(B);
  ReleaseButton(B);
}

void Wheel(int Delta) {
  InstallQueueSources();
  RawInput ev;
  ev.What = Kind::Wheel;
  ev.Delta = Delta;
  Push(ev);
}

void HorizontalWheel(int Delta) {
  InstallQueueSources();
  RawInput ev;
  ev.What = Kind::HWheel;
  ev.Delta = Delta;
  Push(ev);
}

void KeyDown(int VKey) {
  InstallQueueSources();
  RawInput ev;
  ev.What = Kind::KeyDown;
  ev.VKey = VKey;
  // Read before the key is marked down, so a second KeyDown without a KeyUp counts as a repeat.
  ev.WasDown = GetAsyncKeyState(VKey) < 0;
  zt::platform::SetAsyncKeyDown(VKey, true);
  // Read after the key is marked down, so pressing VK_MENU itself already carries the Alt flag.
  ev.AltDown = GetAsyncKeyState(VK_MENU) < 0;
  Push(ev);
}

void KeyUp(int VKey) {
  InstallQueueSources();
  RawInput ev;
  ev.What = Kind::KeyUp;
  ev.VKey = VKey;
  ev.WasDown = true;
  // Releasing Alt does not count as happening under Alt; Route still makes it a system key by its
  // key code.
  ev.AltDown = GetAsyncKeyState(VK_MENU) < 0 && VKey != VK_MENU && VKey != VK_LMENU && VKey != VK_RMENU;
  zt::platform::SetAsyncKeyDown(VKey, false);
  Push(ev);
}

// Queues a character alone, without key presses around it.
void TypeChar(char16_t Ch) {
  InstallQueueSources();
  RawInput ev;
  ev.What = Kind::Char;
  ev.Ch = Ch;
  ev.AltDown = GetAsyncKeyState(VK_MENU) < 0;
  Push(ev);
}

// Applies to events pushed from now on; those already queued keep the value they were stamped
// with.
void SetInputExtraInfo(LPARAM Extra) {
  InputQueue& q = Q();
  std::lock_guard lock(q.Mutex);
  q.Extra = Extra;
}

void ClearPendingInput() {
  std::deque<RawInput> dropped;
  {
    InputQueue& q = Q();
    std::lock_guard lock(q.Mutex);
    // The events are moved out under the lock and their handles released after it, so the release
    // calls do not run with the lock held.
    dropped.swap(q.Events);
    q.Last = LastPress{};
    q.Extra = 0;
  }
  for (const RawInput& ev : dropped) ReleaseHandle(ev);
}

HTOUCHINPUT Touch(const std::vector<TOUCHINPUT>& Inputs, HWND Target) {
  InstallQueueSources();
  if (Inputs.empty()) return nullptr;
  std::vector<TOUCHINPUT> inputs = Inputs;
  // Inputs without a time share one tick count, so they look simultaneous.
  const DWORD now = GetTickCount();
  for (TOUCHINPUT& t : inputs)
    if (t.dwTime == 0) t.dwTime = now;
  HTOUCHINPUT h = NewTouchInputHandle(inputs);
  RawInput ev;
  ev.What = Kind::Touch;
  ev.Target = Target;
  ev.Handle = reinterpret_cast<LPARAM>(h);
  ev.Count = static_cast<int>(inputs.size());
  // The first input's pixel, rounded down.
  ev.Pt = POINT{static_cast<LONG>(std::floor(inputs[0].x / 100.0)), static_cast<LONG>(std::floor(inputs[0].y / 100.0))};
  Push(ev);
  return h;
}

TOUCHINPUT TouchAt(double X, double Y, DWORD Id, DWORD Flags) {
  TOUCHINPUT t{};
  // Touch coordinates are hundredths of a pixel. Rounding matters: 0.29 * 100 is slightly below 29
  // in floating point and would be cut to 28.
  t.x = static_cast<LONG>(std::nearbyint(X * 100));
  t.y = static_cast<LONG>(std::nearbyint(Y * 100));
  t.dwID = Id;
  t.dwFlags = Flags;
  return t;
}

void Gesture(const GESTUREINFO& Info) {
  InstallQueueSources();
  RawInput ev;
  ev.What = Kind::Gesture;
  ev.Target = Info.hwndTarget;
  ev.Gesture = Info;
  ev.Gesture.cbSize = sizeof(GESTUREINFO);
  ev.Pt = POINT{Info.ptsLocation.x, Info.ptsLocation.y};
  // The window is looked up now, not at routing, because the gesture data behind the handle has to
  // name it.
  if (!ev.Target) {
    LRESULT hit = HTNOWHERE;
    ev.Gesture.hwndTarget = ev.Target = HitTestScreen(ev.Pt, &hit);
    if (!ev.Target) return;  // no window under the gesture
  }
  // Made after the early return, so a gesture without a window leaves no handle behind.
  ev.Handle = reinterpret_cast<LPARAM>(NewGestureInfoHandle(ev.Gesture));
  Push(ev);
}

HDROP DropFiles(int X, int Y, const std::vector<std::u16string>& Names) {
  InstallQueueSources();
  LRESULT hit = HTNOWHERE;
  HWND target = HitTestScreen(POINT{X, Y}, &hit);
  // Climbs from the window under the point through its parents to the first that accepts files; a
  // window without WS_CHILD ends the climb, so an owner is not asked.
  for (; target; target = (GetWindowLongPtrW(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : nullptr)
    if (GetWindowLongPtrW(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) break;
  if (!target) return nullptr;
  POINT client{X, Y};
  ScreenToClient(target, &client);
  RECT c{};
  GetClientRect(target, &c);
  // The last argument is true when the point lies outside the client area, such as on the title
  // bar.
  HDROP h = NewDrop(Names.data(), Names.size(), client, !PtInRect(&c, client));
  RawInput ev;
  ev.What = Kind::Drop;
  ev.Target = target;
  ev.Pt = POINT{X, Y};
  ev.Handle = reinterpret_cast<LPARAM>(h);
  Push(ev);
  return h;
}

// Sends the question directly instead of queueing it, so the answer is returned at once; 0 means
// no window was asked.
LRESULT TouchHitTest(const TOUCH_HIT_TESTING_INPUT& Input, HWND* Target) {
  if (Target) *Target = nullptr;
  LRESULT hit = HTNOWHERE;
  for (HWND h = HitTestScreen(Input.point, &hit); h; h = GetAncestor(h, GA_PARENT)) {
    if (h == GetDesktopWindow()) break;
    // A window not registered for client hit testing passes the question to its parent.
    if (zt::platform::TouchHitTestingOf(h) != TOUCH_HIT_TESTING_CLIENT) continue;
    if (Target) *Target = h;
    return SendMessageW(h, WM_TOUCHHITTESTING, 0, reinterpret_cast<LPARAM>(&Input));
  }
  return 0;
}

int PumpMessages() {
  // Bounds the loop, so a window that keeps posting messages to itself cannot hang the caller.
  constexpr int kBound = 100000;
  int n = 0;
  MSG m;
  while (n < kBound && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    // Retrieving WM_QUIT uses it up, so it is posted again; it is not counted in the result.
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));  // left for the caller's loop
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
    ++n;
  }
  return n;
}

bool SaveWindowPng(HWND TopLevel, const std::string& Path) {
  zt::platform::WindowImage img;
  // A failed capture or an empty image writes no file. Rows are 4 bytes a pixel without padding,
  // so a width of 100 gives a stride of 400.
  if (!zt::platform::CaptureWindowPixels(TopLevel, img) || img.Width <= 0 || img.Height <= 0) return false;
  return zt::platform::WritePng(Path, img.Pixels.data(), img.Width, img.Height,
                                static_cast<std::ptrdiff_t>(img.Width) * 4, zt::platform::PngAlpha::Opaque);
}

}  // namespace zt::testing
