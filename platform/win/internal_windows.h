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
  std::vector<HWND> Children;  // in creation order
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;  // as given at creation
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
  std::int64_t Due = 0;   // clock ticks
  bool Signalled = false; // already reported as new to WaitMessage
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
  UINT Changed = 0;  // QS_* kinds added since the thread last looked at its queue
  bool Gone = false; // the thread has ended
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

// [any] The global lock of the class and window tables.
std::mutex& WindowLock();
// [any, WindowLock held] The live record of a window, or null.
Window* FindWindowLocked(HWND Wnd);
// [any, WindowLock held] True when Child is Parent or one of its descendants.
bool IsSelfOrChildLocked(HWND Parent, HWND Child);

// [any, no lock held] Calls the current procedure of a live window; 0 when it has none.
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
std::int64_t NextWindowTimerDue(const ThreadQueue& Queue);  // INT64_MAX when none
bool SignalNewlyDueTimers(ThreadQueue& Queue, std::int64_t Now);  // true when one fell due since last asked
bool HasDueWindowTimer(const ThreadQueue& Queue, std::int64_t Now);
void RemoveWindowTimers(ThreadQueue& Queue, HWND Wnd);
bool IsRegisteredTimerProc(const ThreadQueue& Queue, HWND Wnd, UINT_PTR Id, TIMERPROC Proc);

// Timer-queue timers (timers.cpp), for the clock.
// [any] The earliest due time of any active timer-queue timer; INT64_MAX when none.
std::int64_t NextTimerQueueDue();
// [test thread, manual clock] Runs on the timer thread every timer-queue
// callback due at or before Now, in due order, and waits until all returned.
void RunTimerQueueUntil(std::int64_t Now);
// [any] The clock changed mode: the timer thread looks at the time again.
void TimerThreadClockChanged();

}  // namespace zt::platform::detail
