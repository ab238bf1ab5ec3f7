/*
 * Provides timer-queue timers, window timers and the multimedia period calls, each with its own
 * state and lock. Timer-queue callbacks run one at a time on a single detached thread, which
 * sleeps until the next due time or, with a manual clock, waits for RunTimerQueueUntil to ask for
 * a step. Window timers have no thread: they are entries in a thread's message queue, and a
 * WM_TIMER is built from an entry only when the queue is asked for one. Due times throughout are
 * absolute clock ticks. A late periodic timer fires once and skips the ticks it missed.
 */
#include "win/timers.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "win/clock.h"
#include "win/internal_windows.h"
#include "win/kernel.h"

using zt::platform::Clock;

namespace {

constexpr DWORD kErrorIoPending = 997;
// A clock tick is 100 nanoseconds.
constexpr std::int64_t kTicksPerMs = 10'000;
constexpr UINT kUserTimerMinimum = 10;
constexpr UINT kUserTimerMaximum = 0x7FFFFFFF;

// One timer-queue timer. Guarded by TimerThread::Lock.
struct QueueTimer {
  // Null for a timer made without a queue; change and delete calls must then pass null too.
  HANDLE Queue = nullptr;
  WAITORTIMERCALLBACK Callback = nullptr;
  void* Parameter = nullptr;
  std::int64_t Due = 0;     // clock ticks
  std::int64_t Period = 0;  // clock ticks; 0 fires once
  bool Armed = false;       // has a due time still to come
  // True while Callback runs with the lock released; a waiting delete watches it.
  bool Running = false;
};

// The platform's one timer thread. In real mode it sleeps until the next due
// time; in manual mode it fires only what a clock step asks for, and the
// step waits until it is done.
struct TimerThread {
  std::mutex Lock;
  std::condition_variable Wake;  // for the timer thread
  std::condition_variable Done;  // a callback returned, or a step finished
  // Shared pointers, because a callback may erase its own timer from the map while RunDue still
  // uses it.
  std::map<std::uintptr_t, std::shared_ptr<QueueTimer>> Timers;
  std::set<std::uintptr_t> Queues;
  // Queues and timers draw from the same counter, so no handle value names both.
  std::uintptr_t NextHandle = 0x2000;
  bool Started = false;
  std::thread::id Id;
  // Counts changes. The thread notes the value before it looks at the timers and sleeps only while
  // it is unchanged, so a change made during a callback is not missed.
  std::uint64_t Kicks = 0;
  std::uint64_t Requested = 0, Finished = 0;  // manual steps
  std::int64_t StepNow = 0;
  int DeletesWaiting = 0;
};

TimerThread& TT() {
  static TimerThread* t = new TimerThread;  // never destroyed: its thread runs until the process ends
  return *t;
}

// [Lock held] Makes the timer thread look again at the timers and the clock mode.
void Kick(TimerThread& t) {
  ++t.Kicks;
  t.Wake.notify_all();
}

// [Lock held] The armed timer due first at or before Now, or null.
std::shared_ptr<QueueTimer> FirstDue(TimerThread& t, std::int64_t Now) {
  // Among equal due times the lowest handle wins, which is the timer created first.
  std::shared_ptr<QueueTimer> best;
  for (auto& [h, tm] : t.Timers)
    if (tm->Armed && tm->Due <= Now && (!best || tm->Due < best->Due)) best = tm;
  return best;
}

// [Lock held] Runs every callback due at or before Now, in due order, one at a time.
void RunDue(TimerThread& t, std::unique_lock<std::mutex>& lock, std::int64_t Now) {
  // The search starts over after each callback, since the callback may have added, changed or
  // deleted timers.
  while (auto tm = FirstDue(t, Now)) {
    // Re-arm first, so that the callback may change or delete its own timer.
    if (tm->Period > 0) {
      // Example in ms: period 10, due at 10, Now 35. The next due time would be 20, already past,
      // so it becomes 45 and the timer fires once, not three times.
      tm->Due += tm->Period;
      if (tm->Due <= Now) tm->Due = Now + tm->Period;  // fell behind: no burst of catch-up ticks
    } else {
      tm->Armed = false;
    }
    tm->Running = true;
    auto cb = tm->Callback;
    void* param = tm->Parameter;
    // Callbacks may call the timer functions, which take this same non-recursive lock; holding it
    // here would deadlock.
    lock.unlock();
    cb(param, TRUE);
    lock.lock();
    tm->Running = false;
    t.Done.notify_all();
  }
}

// [Lock held] The earliest due time, possibly already past, or INT64_MAX when no timer is armed.
std::int64_t NextDueLocked(TimerThread& t) {
  std::int64_t next = INT64_MAX;
  for (auto& [h, tm] : t.Timers)
    if (tm->Armed) next = std::min(next, tm->Due);
  return next;
}

void ThreadMain() {
  TimerThread& t = TT();
  std::unique_lock lock(t.Lock);
  for (;;) {
    std::uint64_t kicks = t.Kicks;
    if (Clock::IsManual()) {
      if (t.Requested != t.Finished) {
        RunDue(t, lock, t.StepNow);
        t.Finished = t.Requested;
        t.Done.notify_all();
        continue;
      }
      // No timeout here: with a manual clock, real time passing must not fire anything.
      t.Wake.wait(lock, [&] { return t.Kicks != kicks || t.Requested != t.Finished; });
      continue;
    }
    if (t.Requested != t.Finished) {  // a step asked for just before real mode came back
      t.Finished = t.Requested;
      t.Done.notify_all();
    }
    RunDue(t, lock, Clock::Now());
    std::int64_t next = NextDueLocked(t);
    auto woken = [&] { return t.Kicks != kicks || t.Requested != t.Finished; };
    if (next == INT64_MAX) {
      t.Wake.wait(lock, woken);
    } else {
      // The callbacks took time, so the clock is read again. If the next timer is due by now, the
      // loop goes straight round.
      std::int64_t wait = next - Clock::Now();
      // Ticks to nanoseconds: 10,000 ticks become 1,000,000 ns, which is 1 ms.
      if (wait > 0) t.Wake.wait_for(lock, std::chrono::nanoseconds(wait * 100), woken);
    }
  }
}

// [Lock held]
void EnsureStarted(TimerThread& t) {
  if (t.Started) return;
  t.Started = true;
  // The new thread first blocks on the lock the caller holds, so Id is set before any callback can
  // run.
  std::thread th(ThreadMain);
  t.Id = th.get_id();
  th.detach();
}

HANDLE ToHandle(std::uintptr_t v) { return reinterpret_cast<HANDLE>(v); }
std::uintptr_t FromHandle(HANDLE h) { return reinterpret_cast<std::uintptr_t>(h); }

// [Lock held] Deletes a timer; waits for its running callback when Wait,
// unless this is that callback.
bool DeleteLocked(TimerThread& t, std::unique_lock<std::mutex>& lock, std::uintptr_t Handle, bool Wait) {
  auto it = t.Timers.find(Handle);
  if (it == t.Timers.end()) return false;
  // This copy keeps the timer alive after the erase, so that Running can still be watched.
  auto tm = it->second;
  t.Timers.erase(it);
  tm->Armed = false;
  // On the timer thread the running callback is the caller itself, and waiting for it would never
  // end.
  if (tm->Running && Wait && std::this_thread::get_id() != t.Id) {
    ++t.DeletesWaiting;
    // The wait releases the lock, which RunDue needs to clear Running.
    t.Done.wait(lock, [&] { return !tm->Running; });
    --t.DeletesWaiting;
  }
  return true;
}

}  // namespace

HANDLE CreateTimerQueue() {
  TimerThread& t = TT();
  std::lock_guard lock(t.Lock);
  std::uintptr_t h = t.NextHandle += 4;
  t.Queues.insert(h);
  return ToHandle(h);
}

BOOL DeleteTimerQueueEx(HANDLE TimerQueue, HANDLE CompletionEvent) {
  TimerThread& t = TT();
  std::unique_lock lock(t.Lock);
  if (!TimerQueue || !t.Queues.count(FromHandle(TimerQueue))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The queue goes first, so that no thread can add a timer to it while the deletes below wait.
  t.Queues.erase(FromHandle(TimerQueue));
  // Handles are collected first because DeleteLocked erases from the map and may release the lock,
  // either of which could break a running iteration. A handle gone by its turn is simply not
  // found.
  std::vector<std::uintptr_t> mine;
  for (auto& [h, tm] : t.Timers)
    if (tm->Queue == TimerQueue) mine.push_back(h);
  for (auto h : mine) DeleteLocked(t, lock, h, CompletionEvent == INVALID_HANDLE_VALUE);
  return TRUE;
}

BOOL CreateTimerQueueTimer(HANDLE* phNewTimer, HANDLE TimerQueue, WAITORTIMERCALLBACK Callback, void* Parameter,
                           DWORD DueTime, DWORD Period, ULONG Flags) {
  if (!phNewTimer || !Callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TimerThread& t = TT();
  std::lock_guard lock(t.Lock);
  if (TimerQueue && !t.Queues.count(FromHandle(TimerQueue))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  EnsureStarted(t);
  auto tm = std::make_shared<QueueTimer>();
  tm->Queue = TimerQueue;
  tm->Callback = Callback;
  tm->Parameter = Parameter;
  // Widened before multiplying: in 32 bits the product would overflow from 429,497 ms on.
  tm->Due = Clock::Now() + static_cast<std::int64_t>(DueTime) * kTicksPerMs;
  tm->Period = (Flags & WT_EXECUTEONLYONCE) ? 0 : static_cast<std::int64_t>(Period) * kTicksPerMs;
  tm->Armed = true;
  std::uintptr_t h = t.NextHandle += 4;
  // The handle is stored before the timer can fire, so a callback may read it.
  *phNewTimer = ToHandle(h);
  t.Timers.emplace(h, tm);
  // The thread may be sleeping towards a later due time than this one.
  Kick(t);
  return TRUE;
}

BOOL ChangeTimerQueueTimer(HANDLE TimerQueue, HANDLE Timer, ULONG DueTime, ULONG Period) {
  TimerThread& t = TT();
  std::lock_guard lock(t.Lock);
  auto it = t.Timers.find(FromHandle(Timer));
  if (it == t.Timers.end() || it->second->Queue != TimerQueue) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  QueueTimer& tm = *it->second;
  tm.Due = Clock::Now() + static_cast<std::int64_t>(DueTime) * kTicksPerMs;
  tm.Period = static_cast<std::int64_t>(Period) * kTicksPerMs;
  // This also revives a one-shot timer that has already fired. A callback may do it to its own
  // timer, as RunDue no longer touches the due time after the call.
  tm.Armed = true;
  Kick(t);
  return TRUE;
}

BOOL DeleteTimerQueueTimer(HANDLE TimerQueue, HANDLE Timer, HANDLE CompletionEvent) {
  TimerThread& t = TT();
  std::unique_lock lock(t.Lock);
  auto it = t.Timers.find(FromHandle(Timer));
  if (it == t.Timers.end() || it->second->Queue != TimerQueue) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool wait = CompletionEvent == INVALID_HANDLE_VALUE;
  // Read before the delete, which makes the iterator invalid.
  bool running = it->second->Running;
  DeleteLocked(t, lock, FromHandle(Timer), wait);
  if (running && !wait) {
    // Deleted, but its callback is still running and nobody waited.
    SetLastError(kErrorIoPending);
    return FALSE;
  }
  return TRUE;
}

namespace zt::platform::detail {

std::int64_t NextTimerQueueDue() {
  TimerThread& t = TT();
  std::lock_guard lock(t.Lock);
  return NextDueLocked(t);
}

// Fires what is due up to Now on the timer thread and returns when that is done. It must not be
// called from a timer callback: the thread would wait for itself.
void RunTimerQueueUntil(std::int64_t Now) {
  TimerThread& t = TT();
  std::unique_lock lock(t.Lock);
  // The thread starts with the first timer, so without it there is nothing to fire and nobody to
  // answer the wait.
  if (!t.Started) return;
  t.StepNow = Now;
  std::uint64_t mine = ++t.Requested;
  Kick(t);
  t.Done.wait(lock, [&] { return t.Finished >= mine; });
}

// Wakes the thread from a sleep chosen under the old clock, so that it checks the mode and the
// time again.
void TimerThreadClockChanged() {
  TimerThread& t = TT();
  std::lock_guard lock(t.Lock);
  Kick(t);
}

// Window timers. The caller holds Queue.Mutex.

namespace {
bool TimerPasses(const MessageFilter& F, const WindowTimer& tm) { return F.Matches(tm.Window); }
}  // namespace

// Builds a WM_TIMER for the matching timer that has been due longest. Without Remove the timer
// stays due and the next call finds it again.
bool TakeDueWindowTimer(ThreadQueue& Queue, const MessageFilter& Filter, bool Remove, std::int64_t Now, MSG& Out) {
  if (!Filter.Accepts(WM_TIMER)) return false;
  WindowTimer* best = nullptr;
  for (auto& tm : Queue.Timers)
    if (tm.Due <= Now && TimerPasses(Filter, tm) && (!best || tm.Due < best->Due)) best = &tm;
  if (!best) return false;
  Out = MSG{};
  Out.hwnd = best->Window;
  Out.message = WM_TIMER;
  Out.wParam = best->Id;
  Out.lParam = reinterpret_cast<LPARAM>(best->Proc);
  // Milliseconds cut to 32 bits, so the value wraps after about 49.7 days.
  Out.time = static_cast<DWORD>(static_cast<std::uint64_t>(Now / kTicksPerMs));
  if (Remove) {
    // Counted from now, not from the old due time: a 50 ms timer due at 100 but taken at 180 is
    // next due at 230.
    best->Due = Now + static_cast<std::int64_t>(best->Elapse) * kTicksPerMs;
    best->Signalled = false;
  }
  return true;
}

// Skips timers already signalled; their past due times would otherwise be returned until their
// messages were taken.
std::int64_t NextWindowTimerDue(const ThreadQueue& Queue) {
  std::int64_t next = INT64_MAX;
  for (auto& tm : Queue.Timers)
    if (!tm.Signalled) next = std::min(next, tm.Due);
  return next;
}

// Reports each expiry once: a timer counts again only after its message is taken or SetTimer
// restarts it.
bool SignalNewlyDueTimers(ThreadQueue& Queue, std::int64_t Now) {
  bool any = false;
  for (auto& tm : Queue.Timers) {
    if (!tm.Signalled && tm.Due <= Now) {
      tm.Signalled = true;
      any = true;
    }
  }
  return any;
}

bool HasDueWindowTimer(const ThreadQueue& Queue, std::int64_t Now) {
  return std::any_of(Queue.Timers.begin(), Queue.Timers.end(), [&](const WindowTimer& tm) { return tm.Due <= Now; });
}

void RemoveWindowTimers(ThreadQueue& Queue, HWND Wnd) {
  auto& v = Queue.Timers;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const WindowTimer& tm) { return tm.Window == Wnd; }), v.end());
}

// All three must match, so a timer set again with another procedure no longer vouches for the old
// one.
bool IsRegisteredTimerProc(const ThreadQueue& Queue, HWND Wnd, UINT_PTR Id, TIMERPROC Proc) {
  return std::any_of(Queue.Timers.begin(), Queue.Timers.end(),
                     [&](const WindowTimer& tm) { return tm.Window == Wnd && tm.Id == Id && tm.Proc == Proc; });
}

}  // namespace zt::platform::detail

using namespace zt::platform::detail;

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  // Holds the queue alive once the window lock is released. That lock is dropped before the
  // queue's mutex is taken, so the two are never held together here.
  std::shared_ptr<ThreadQueue> queue;
  if (hWnd) {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->ThreadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    queue = w->Queue.lock();
    if (!queue) return 0;
  } else {
    queue = CurrentQueue();
  }
  // A request for 0 ms becomes 10 ms.
  uElapse = std::clamp(uElapse, kUserTimerMinimum, kUserTimerMaximum);
  std::int64_t due = Clock::Now() + static_cast<std::int64_t>(uElapse) * kTicksPerMs;
  std::lock_guard lock(queue->Mutex);
  auto& timers = queue->Timers;
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const WindowTimer& tm) { return tm.Window == hWnd && tm.Id == nIDEvent; });
  if (!hWnd && it == timers.end()) {
    // A new thread timer gets an id of its own.
    UINT_PTR id = 1;
    // Takes the lowest free id: with 1 and 3 in use, the new timer gets 2. The id passed in is not
    // used.
    while (std::any_of(timers.begin(), timers.end(), [&](const WindowTimer& tm) { return !tm.Window && tm.Id == id; }))
      ++id;
    nIDEvent = id;
  }
  if (it == timers.end()) {
    timers.push_back(WindowTimer{hWnd, nIDEvent, uElapse, lpTimerFunc, due, false});
  } else {
    // Setting an existing timer again restarts its wait with the new interval and procedure; a
    // tick that was due but not taken is lost.
    it->Elapse = uElapse;
    it->Proc = lpTimerFunc;
    it->Due = due;
    it->Signalled = false;
  }
  // Zero means failure, so a window timer with id 0 reports 1; it is still stored under 0.
  return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  std::shared_ptr<ThreadQueue> queue;
  if (hWnd) {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    queue = w->Queue.lock();
    if (!queue) return FALSE;
  } else {
    queue = CurrentQueue();
  }
  std::lock_guard lock(queue->Mutex);
  auto& timers = queue->Timers;
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const WindowTimer& tm) { return tm.Window == hWnd && tm.Id == uIDEvent; });
  if (it == timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // As messages are made from this list, erasing the entry also drops a tick that was due but not
  // yet taken.
  timers.erase(it);
  return TRUE;
}

// Multimedia timer resolution: the periods begun are only recorded; the
// platform clock has no coarser resolution to improve.

namespace {
struct Periods {
  std::mutex Lock;
  UINT Min = 1;
  UINT Max = 1'000'000;
  bool Fails = false;
  // One entry per successful begin, in order, with duplicates kept, so each needs its own end.
  std::vector<UINT> Active;
};
Periods& P() {
  static Periods* p = new Periods;
  return *p;
}
}  // namespace

MMRESULT timeGetDevCaps(TIMECAPS* ptc, UINT cbtc) {
  Periods& p = P();
  std::lock_guard lock(p.Lock);
  if (!ptc || cbtc < sizeof(TIMECAPS) || p.Fails) return TIMERR_NOCANDO;
  ptc->wPeriodMin = p.Min;
  ptc->wPeriodMax = p.Max;
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT uPeriod) {
  Periods& p = P();
  std::lock_guard lock(p.Lock);
  if (uPeriod < p.Min || uPeriod > p.Max) return TIMERR_NOCANDO;
  p.Active.push_back(uPeriod);
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT uPeriod) {
  Periods& p = P();
  std::lock_guard lock(p.Lock);
  // The latest beginning of that period is ended.
  auto it = std::find(p.Active.rbegin(), p.Active.rend(), uPeriod);
  if (it == p.Active.rend()) return TIMERR_NOCANDO;
  // A reverse iterator's base lies one past its element, hence the extra step. With {1, 5, 1},
  // ending 1 erases the last entry and leaves {1, 5}.
  p.Active.erase(std::next(it).base());
  return TIMERR_NOERROR;
}

namespace zt::platform {

std::vector<UINT> ActiveTimerPeriods() {
  Periods& p = P();
  std::lock_guard lock(p.Lock);
  return p.Active;
}

// Shows another thread that a delete is now blocked on a running callback.
int TimerDeletesWaiting() {
  TimerThread& t = TT();
  std::lock_guard lock(t.Lock);
  return t.DeletesWaiting;
}

void SetTimerDevCaps(UINT Min, UINT Max, bool Fails) {
  Periods& p = P();
  std::lock_guard lock(p.Lock);
  // New limits apply to later begins only; periods already begun can still be ended, since
  // timeEndPeriod looks just at the list.
  p.Min = Min;
  p.Max = Max;
  p.Fails = Fails;
}

}  // namespace zt::platform
