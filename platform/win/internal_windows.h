// Internal structures of the window manager: window classes, window records,
// per-thread message queues and window timers, shared by messages.cpp,
// timers.cpp and clock.cpp (and by the windowing and input code built on
// them). Nothing outside platform/win includes this header.
//
// Locking: one global lock (WindowLock()) guards the class and window tables
// and every Window record; each ThreadQueue has its own Mutex. When both are
// needed, the global lock is taken first. No lock is held while a window
// procedure, a timer callback or a queue source runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win/messages.h"
#include "win/timers.h"
#include "win/types.h"
#include "win/windowing.h"

namespace zt::platform::detail {

struct ThreadQueue;

// A registered window class. Classes belong to a module instance; the same
// name may be registered once per instance.
struct WindowClass {
  std::u16string Name;
  std::u16string MenuName;
  ATOM Atom = 0;
  WNDCLASSW Info{};  // lpszClassName and lpszMenuName point into this record
  int WindowCount = 0;
};

enum class WindowState { Alive, Destroying, Destroyed };

// The record of one window. Later layers (geometry, painting, focus) add
// their fields here; everything is guarded by WindowLock().
struct Window {
  HWND Handle = nullptr;
  std::shared_ptr<WindowClass> Class;
  WNDPROC Proc = nullptr;
  DWORD ThreadId = 0;
  std::weak_ptr<ThreadQueue> Queue;
  HWND Parent = nullptr;  // the parent of a child window
  HWND Owner = nullptr;   // the owner of a top-level window
  bool MessageOnly = false;
  std::vector<HWND> Children;  // z-order, top first
  DWORD Style = 0;
  DWORD ExStyle = 0;
  // Geometry: the window and client rectangles, both in the parent's client
  // coordinates (screen coordinates for a top-level window).
  RECT Rect{};
  RECT Client{};
  RECT NormalRect{};     // the restored rectangle, kept while minimized or maximized
  POINT MaxPos{-1, -1};  // placement's ptMaxPosition
  POINT MinPos{-1, -1};
  // Painting: the update region in client coordinates (null: none), and what
  // else the next WM_PAINT owes.
  HRGN Update = nullptr;
  bool UpdateErase = false;
  bool UpdateFrame = false;  // WM_NCPAINT owed
  bool InternalPaint = false;
  bool RedrawOff = false;     // WM_SETREDRAW(FALSE): no WM_PAINT until redraw is on again
  bool InPaint = false;       // between BeginPaint and EndPaint
  bool PaintStarted = false;  // BeginPaint ran during the current WM_PAINT dispatch
  HRGN WindowRgn = nullptr;   // SetWindowRgn, window coordinates; owned
  // The pixel buffer of a top-level window (window rectangle size, top-down).
  std::vector<std::uint32_t> Pixels;
  int PixelWidth = 0, PixelHeight = 0;
  // Layered-window calls, recorded.
  LayeredState Layered;
  std::u16string Text;
  LONG_PTR Id = 0;  // hMenu of a child window
  HINSTANCE Instance = nullptr;
  LONG_PTR UserData = 0;
  std::vector<BYTE> Extra;  // cbWndExtra bytes
  WindowState State = WindowState::Alive;
};

// A window timer (SetTimer), kept in the queue of its thread. A timer due at
// or before the current time yields one WM_TIMER; taking it re-arms the timer
// one period after that moment, so ticks never pile up.
struct WindowTimer {
  HWND Window = nullptr;  // null for a thread timer
  UINT_PTR Id = 0;
  UINT Elapse = 0;
  TIMERPROC Proc = nullptr;
  std::int64_t Due = 0;    // clock ticks
  bool Signalled = false;  // already reported as new to WaitMessage
};

// A message sent from another thread, waiting for the target thread.
struct SentMessage {
  MSG Msg{};
  LRESULT Result = 0;
  bool Done = false;
  std::shared_ptr<ThreadQueue> Sender;
};

// What a retrieval looks for.
struct MessageFilter {
  HWND Window = nullptr;  // null: any; (HWND)-1: thread messages only
  UINT Min = 0;
  UINT Max = 0;
  UINT Categories = QS_ALLINPUT;  // QS_* bits taken from the PM_QS_* flags
  std::vector<HWND> Tree;         // Window and its descendants, when Window is a window
  bool Accepts(UINT Msg) const { return (Min == 0 && Max == 0) || (Msg >= Min && Msg <= Max); }
  // True when a message for Wnd (null: a thread message) passes the window filter.
  bool Matches(HWND Wnd) const;
};

// The message queue of one thread.
struct ThreadQueue {
  DWORD ThreadId = 0;
  std::mutex Mutex;
  std::condition_variable Cv;  // new work for this thread, or a sent message done
  std::deque<MSG> Posted;
  std::deque<std::shared_ptr<SentMessage>> Sent;  // from other threads, oldest first
  bool QuitPending = false;
  int QuitCode = 0;
  std::vector<WindowTimer> Timers;
  UINT Changed = 0;   // QS_* kinds added since the thread last looked at its queue
  bool Gone = false;  // the thread has ended
};

// Later layers (the input and painting code) supply the messages of their
// kind through a source. Sources are called without any lock held.
class QueueSource {
 public:
  virtual ~QueueSource() = default;
  // The next message of this source for the queue that passes Filter; it is
  // taken out when Remove. False when there is none.
  virtual bool Next(ThreadQueue& Queue, const MessageFilter& Filter, bool Remove, MSG& Out) = 0;
  // The QS_* kinds this source holds for the queue now.
  virtual UINT Status(ThreadQueue& Queue) = 0;
};
// [any] Installs the input or paint source (null: none).
void SetInputSource(QueueSource* Source);
void SetPaintSource(QueueSource* Source);

// [any] Installs the input and paint sources once (called when the first
// queue is made).
void InstallQueueSources();

// [any] With WindowLock held: the top-level windows (and message-only windows
// are not among them), top first.
std::vector<HWND>& TopLevelsLocked();

// Windowing (windowing.cpp), all with WindowLock held unless noted.
// Screen position of a window's client origin / window origin.
POINT ClientOriginLocked(const Window* W);
POINT WindowOriginLocked(const Window* W);
RECT ScreenRectLocked(const Window* W);    // the window rectangle on the screen
RECT ScreenClientLocked(const Window* W);  // the client rectangle on the screen
bool IsVisibleLocked(const Window* W);     // WS_VISIBLE up to the top
Window* RootLocked(Window* W);             // the top-level window of W's tree
// Sets the geometry of a new window from its creation parameters.
void InitGeometryLocked(Window* W, int X, int Y, int Cx, int Cy);
// [any] With no lock held: the steps of creation after WM_CREATE (WM_SIZE,
// WM_MOVE, showing), and of destruction before WM_DESTROY (hiding, focus and
// capture let go).
void AfterCreate(HWND Wnd, bool Show);
void BeforeDestroy(HWND Wnd);
// Frees what a window owns once it is forgotten (regions, DCs, state).
void WindowForgottenLocked(Window* W);
// [any] With no lock held: DefWindowProcW for everything past the basic
// messages.
LRESULT DefWindowProcMore(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// [any] With no lock held: the window under a screen point and its WM_NCHITTEST
// code.
HWND HitTestScreen(POINT Point, LRESULT* Hit);
// [any] The ClipCursor rectangle, when there is one.
bool CursorClip(RECT& Out);
// [any] With no lock held: activates a top-level window as a click or a call
// does (How: WA_*).
void ActivateWindowInternal(HWND Wnd, WORD How);
// [any] With no lock held: The size limits the window asks for (WM_GETMINMAXINFO sent to it,
// starting from the system's values).
MINMAXINFO WindowMinMaxInfo(HWND Wnd);
// [test] Focus, activation, capture, lock and cursor back to none.
void ResetWindowGlobals();
// [any] With no lock held: the cursor position and extra info of the last
// message taken.
void SetLastMessagePos(POINT Pt, LPARAM ExtraInfo);
// [any] With no lock held: the input layer took a mouse event over window
// Under (null: no window) with hit-test code Hit: a tracked window the mouse
// left gets its leave message (mouse_tracking.cpp). IsMouseTracked: true
// while a window is tracked.
void NoteMouseOver(HWND Under, LRESULT Hit);
bool IsMouseTracked();
// [test] No window is tracked.
void ResetMouseTracking();

// Painting (paint.cpp), with no lock held.
// A window whose geometry or buffer changed: its DCs follow.
void RefreshWindowDCs(HWND TopLevel);
// Invalidation as RedrawWindow does it, in client coordinates of Wnd (Rgn
// null: the whole client area).
void InvalidateInternal(HWND Wnd, HRGN Rgn, UINT Flags);
// [any] With WindowLock held: resizes a top-level window's pixel buffer to its
// rectangle.
void ResizePixelsLocked(Window* W);
// [any] With no lock held: after a WM_PAINT dispatch that never called
// BeginPaint, the window is validated so that the queue does not hand it out
// for good.
void AfterPaintDispatch(HWND Wnd);
// The paint source's WM_PAINT: true when a window of Queue passing Filter needs it.
bool NextPaintMessage(ThreadQueue& Queue, const MessageFilter& Filter, MSG& Out);
bool QueueNeedsPaint(ThreadQueue& Queue);

// [any] With WindowLock held: destroys the DCs a forgotten window still has
// out.
void ForgetWindowDCsLocked(HWND Wnd);
// The input source (testing_input.cpp).
QueueSource* InputQueueSource();
// [any] With no lock held: Tells the monitor listeners (desktop.cpp) that the monitors may
// have changed.
void NotifyMonitorsChanged();
// [any] Records a RedrawWindow call for tests (sysparams.cpp).
void RecordRedrawCall(HWND Wnd, const RECT* Rect, HRGN Rgn, UINT Flags);

// Hooks (hooks.cpp), with no lock held.
bool HasHook(int Id);  // for the calling thread
LRESULT CallHooks(int Id, int Code, WPARAM wParam, LPARAM lParam);
void RemoveThreadHooks();  // the calling thread's hooks

// [any] The global lock of the class and window tables.
std::mutex& WindowLock();
// [any] With WindowLock held: the live record of a window, or null.
Window* FindWindowLocked(HWND Wnd);
// [any] With WindowLock held: true when Child is Parent or one of its
// descendants.
bool IsSelfOrChildLocked(HWND Parent, HWND Child);

// [any] With no lock held: calls the current procedure of a live window; 0 when
// it has none.
LRESULT CallWindowProcOf(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// [any] The calling thread's queue, created on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// [any] The queue of a thread, or null when it has none.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD ThreadId);
// [any] Marks QS_* kinds as new in a queue and wakes its thread.
void WakeQueue(ThreadQueue& Queue, UINT Kinds);
// [any] Wakes every waiting thread so that it looks at the time again (the
// clock moved or changed mode).
void WakeAllQueues();

// Window timers (timers.cpp), called with Queue.Mutex held.
bool TakeDueWindowTimer(ThreadQueue& Queue, const MessageFilter& Filter, bool Remove, std::int64_t Now, MSG& Out);
std::int64_t NextWindowTimerDue(const ThreadQueue& Queue);        // INT64_MAX when none
bool SignalNewlyDueTimers(ThreadQueue& Queue, std::int64_t Now);  // true when one fell due since last asked
bool HasDueWindowTimer(const ThreadQueue& Queue, std::int64_t Now);
void RemoveWindowTimers(ThreadQueue& Queue, HWND Wnd);
bool IsRegisteredTimerProc(const ThreadQueue& Queue, HWND Wnd, UINT_PTR Id, TIMERPROC Proc);

// Timer-queue timers (timers.cpp), for the clock.
// [any] The earliest due time of any active timer-queue timer; INT64_MAX when none.
std::int64_t NextTimerQueueDue();
// [test] In manual-clock mode: runs on the timer thread every timer-queue
// callback due at or before Now, in due order, and waits until all returned.
void RunTimerQueueUntil(std::int64_t Now);
// [any] The clock changed mode: the timer thread looks at the time again.
void TimerThreadClockChanged();

}  // namespace zt::platform::detail
