/*
 * Runs the timer functions on a manual clock, so due times are reached by stepping and not by
 * waiting. Timer-queue callbacks run away from the test thread and report through atomics or under
 * a lock. Window timers arrive as messages instead, which the test takes from its queue and
 * dispatches itself. The fixture deletes the timers still on its list before it restores the clock
 * mode. The final test covers timer resolution and needs no clock.
 */
#include "win/timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "win/clock.h"
#include "win/kernel.h"
#include "win/messages.h"

using zt::platform::Clock;

namespace {

class TimersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WasManual = Clock::IsManual();
    Clock::SetManual(true);
  }
  void TearDown() override {
    // INVALID_HANDLE_VALUE makes each delete wait for a callback that is still running. A test
    // that deletes a listed timer itself must take it off the list first.
    for (HANDLE h : Timers) DeleteTimerQueueTimer(nullptr, h, INVALID_HANDLE_VALUE);
    // Comes after the deletes: on a running clock a leftover timer could fire into a counter that
    // went away with the test body.
    Clock::SetManual(WasManual);
  }
  HANDLE Make(WAITORTIMERCALLBACK Cb, void* Param, DWORD Due, DWORD Period, ULONG Flags = WT_EXECUTEINTIMERTHREAD) {
    HANDLE h = nullptr;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(CreateTimerQueueTimer(&h, nullptr, Cb, Param, Due, Period, Flags));
    Timers.push_back(h);
    return h;
  }
  std::vector<HANDLE> Timers;
  bool WasManual = false;
};

struct Counter {
  std::atomic<int> Calls{0};
  // Starts true and is cleared by a call on the test thread, so it means something only once Calls
  // is above zero.
  std::atomic<bool> OffThread{true};
  // Taken at construction, so a Counter has to be created on the test thread.
  std::thread::id Test = std::this_thread::get_id();
};
void Count(void* P, BOOLEAN) {
  auto* c = static_cast<Counter*>(P);
  if (std::this_thread::get_id() == c->Test) c->OffThread = false;
  ++c->Calls;
}

// ---- timer-queue timers ----

TEST_F(TimersTest, PeriodicOneShotAndChangedTimersFireOnTheTimerThread) {
  Counter periodic, once, onlyOnce, changed;
  Make(&Count, &periodic, 10, 10);
  Make(&Count, &once, 10, 0);
  // The once-only flag wins over the period of 10, so this one stops after its first call.
  Make(&Count, &onlyOnce, 10, 10, WT_EXECUTEINTIMERTHREAD | WT_EXECUTEONLYONCE);
  HANDLE c = Make(&Count, &changed, 1000, 0);
  Clock::AdvanceMs(9);
  EXPECT_EQ(periodic.Calls, 0) << "not before its due time";
  Clock::AdvanceMs(1);
  EXPECT_EQ(periodic.Calls, 1);
  // Changed at 10 ms, so it is next due at 15 and then every 5 ms: 15 to 50 makes eight calls. The
  // periodic timer fires at 10, 20, 30, 40 and 50, which makes five.
  ASSERT_TRUE(ChangeTimerQueueTimer(nullptr, c, 5, 5));
  Clock::AdvanceMs(40);
  EXPECT_EQ(periodic.Calls, 5);
  EXPECT_EQ(once.Calls, 1);
  EXPECT_EQ(onlyOnce.Calls, 1);
  EXPECT_EQ(changed.Calls, 8);
  EXPECT_TRUE(periodic.OffThread);

  EXPECT_FALSE(ChangeTimerQueueTimer(nullptr, reinterpret_cast<HANDLE>(0x1), 5, 5));
  EXPECT_FALSE(DeleteTimerQueueTimer(nullptr, reinterpret_cast<HANDLE>(0x1), INVALID_HANDLE_VALUE));
  HANDLE h = nullptr;
  EXPECT_FALSE(CreateTimerQueueTimer(&h, nullptr, nullptr, nullptr, 1, 1, 0));
}

TEST_F(TimersTest, ADeletedTimerNeverFiresAgainAndItsQueueTakesItsTimers) {
  Counter a, b;
  HANDLE h = Make(&Count, &a, 10, 10);
  Clock::AdvanceMs(10);
  ASSERT_TRUE(DeleteTimerQueueTimer(nullptr, h, INVALID_HANDLE_VALUE));
  // The handle is already deleted, and TearDown must not delete it again.
  Timers.clear();
  Clock::AdvanceMs(100);
  EXPECT_EQ(a.Calls, 1);

  HANDLE q = CreateTimerQueue();
  ASSERT_NE(q, nullptr);
  HANDLE t = nullptr;
  ASSERT_TRUE(CreateTimerQueueTimer(&t, q, &Count, &b, 10, 10, 0));
  Clock::AdvanceMs(10);
  ASSERT_TRUE(DeleteTimerQueueEx(q, INVALID_HANDLE_VALUE));
  Clock::AdvanceMs(100);
  EXPECT_EQ(b.Calls, 1);
  // Deleting the queue took its timer with it, so this handle is no longer known.
  EXPECT_FALSE(DeleteTimerQueueTimer(q, t, INVALID_HANDLE_VALUE));
}

// A callback that holds the timer thread until the test lets it go.
struct Gate {
  std::mutex Lock;
  std::condition_variable Cv;
  // Both are guarded by Lock: the callback sets Entered, and the test sets Release.
  bool Entered = false, Release = false;
  std::atomic<bool> Deleted{false};
  // Set if the delete had already returned while the callback was still inside, which would mean
  // it did not wait.
  std::atomic<bool> DeletedWhileRunning{false};
};
void HoldUntilReleased(void* P, BOOLEAN) {
  auto* g = static_cast<Gate*>(P);
  std::unique_lock lock(g->Lock);
  g->Entered = true;
  g->Cv.notify_all();
  // Waiting gives up the lock, so the test can take it to set Release.
  g->Cv.wait(lock, [&] { return g->Release; });
  if (g->Deleted) g->DeletedWhileRunning = true;
}

TEST_F(TimersTest, DeleteWaitsForARunningCallback) {
  Gate g;
  HANDLE h = Make(&HoldUntilReleased, &g, 10, 0);
  Timers.clear();
  // Stepping gets its own thread because the callback it sets off blocks, and the test thread must
  // stay free to release it.
  std::thread stepper([] { Clock::AdvanceMs(10); });
  {
    std::unique_lock lock(g.Lock);
    // The delete must not start before the callback is inside, or there would be nothing to wait
    // for.
    g.Cv.wait(lock, [&] { return g.Entered; });
  }
  std::thread deleter([&] {
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, h, INVALID_HANDLE_VALUE));
    g.Deleted = true;
  });
  // Until the deleter is waiting (or, were it not to wait, has returned).
  while (zt::platform::TimerDeletesWaiting() == 0 && !g.Deleted) std::this_thread::yield();
  EXPECT_FALSE(g.Deleted);
  {
    std::lock_guard lock(g.Lock);
    g.Release = true;
  }
  g.Cv.notify_all();
  deleter.join();
  stepper.join();
  EXPECT_TRUE(g.Deleted);
  EXPECT_FALSE(g.DeletedWhileRunning);
}

struct SelfDeleting {
  // Filled in when the timer is created. The manual clock keeps the callback from running before
  // that.
  HANDLE Timer = nullptr;
  std::atomic<int> Calls{0};
  std::atomic<BOOL> Result{FALSE};
};
void DeleteMyself(void* P, BOOLEAN) {
  auto* s = static_cast<SelfDeleting*>(P);
  ++s->Calls;
  s->Result = DeleteTimerQueueTimer(nullptr, s->Timer, INVALID_HANDLE_VALUE);
}

TEST_F(TimersTest, ACallbackMayDeleteItsOwnTimer) {
  SelfDeleting s;
  // Made without the fixture's helper: the callback reads the handle from this field, and a timer
  // that deletes itself must not be on the list for TearDown.
  ASSERT_TRUE(CreateTimerQueueTimer(&s.Timer, nullptr, &DeleteMyself, &s, 10, 10, WT_EXECUTEINTIMERTHREAD));
  Clock::AdvanceMs(50);  // would hang here if the callback waited for itself
  // At a period of 10 there was time for five calls; the first one ended the timer.
  EXPECT_EQ(s.Calls, 1);
  EXPECT_TRUE(s.Result);
}

// ---- window timers ----

std::vector<std::pair<UINT_PTR, DWORD>> g_procCalls;
// Runs inside DispatchMessageW on the test's own thread, so the list needs no lock.
void TimerProcRecorder(HWND, UINT, UINT_PTR Id, DWORD Time) { g_procCalls.push_back({Id, Time}); }

class WindowTimersTest : public TimersTest {
 protected:
  void SetUp() override {
    TimersTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = kInst;
    wc.lpszClassName = u"ZtTimerTestWindow";
    RegisterClassW(&wc);
    Wnd = CreateWindowExW(0, u"ZtTimerTestWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, kInst, nullptr);
    ASSERT_NE(Wnd, nullptr);
    MSG m;
    // Empties the queue, so that messages left from earlier or from creating the window are not
    // mistaken for timer messages.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_procCalls.clear();
  }
  void TearDown() override {
    // The window goes first, because a class cannot be unregistered while a window still uses it.
    DestroyWindow(Wnd);
    UnregisterClassW(u"ZtTimerTestWindow", kInst);
    TimersTest::TearDown();
  }
  // The WM_TIMER ids handed out now.
  std::vector<UINT_PTR> TakeTimers() {
    std::vector<UINT_PTR> ids;
    MSG m;
    // The loop ends because a taken timer is re-armed one period ahead and the manual clock stands
    // still meanwhile.
    while (PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      ids.push_back(m.wParam);
      DispatchMessageW(&m);
    }
    return ids;
  }
  static inline const HINSTANCE kInst = reinterpret_cast<HINSTANCE>(0x5A30);
  HWND Wnd = nullptr;
};

TEST_F(WindowTimersTest, ADueTimerGivesOneMessageHoweverLateItIsTaken) {
  ASSERT_EQ(SetTimer(Wnd, 7, 100, nullptr), 7u);
  Clock::AdvanceMs(99);
  EXPECT_TRUE(TakeTimers().empty());
  Clock::AdvanceMs(1);
  EXPECT_EQ(TakeTimers(), (std::vector<UINT_PTR>{7}));
  // Now at 550 ms. The missed periods merge into one message, and taking it sets the next due time
  // to 650, not 600.
  Clock::AdvanceMs(450);  // four and a half periods late
  EXPECT_EQ(TakeTimers(), (std::vector<UINT_PTR>{7}));
  Clock::AdvanceMs(99);
  EXPECT_TRUE(TakeTimers().empty()) << "re-armed one period after it was taken";
  Clock::AdvanceMs(1);
  EXPECT_EQ(TakeTimers(), (std::vector<UINT_PTR>{7}));

  ASSERT_TRUE(KillTimer(Wnd, 7));
  Clock::AdvanceMs(500);
  EXPECT_TRUE(TakeTimers().empty());
  EXPECT_FALSE(KillTimer(Wnd, 7));
}

TEST_F(WindowTimersTest, TimerProcsRunThroughDispatchAndOnlyWhenRegistered) {
  ASSERT_EQ(SetTimer(Wnd, 3, 20, &TimerProcRecorder), 3u);
  // Without a window the requested id is ignored and the system picks one, which is needed later
  // to kill the timer.
  UINT_PTR threadTimer = SetTimer(nullptr, 0, 30, &TimerProcRecorder);
  EXPECT_NE(threadTimer, 0u);
  Clock::AdvanceMs(30);
  // Both are due by now, at 20 and 30 ms, and the earlier one is handed out first.
  EXPECT_EQ(TakeTimers(), (std::vector<UINT_PTR>{3, threadTimer})) << "in due order";
  ASSERT_EQ(g_procCalls.size(), 2u);
  EXPECT_EQ(g_procCalls[0].first, 3u);
  EXPECT_EQ(g_procCalls[1].first, threadTimer);

  // A posted WM_TIMER naming a procedure nobody registered calls nothing.
  g_procCalls.clear();
  PostMessageW(Wnd, WM_TIMER, 99, reinterpret_cast<LPARAM>(&TimerProcRecorder));
  TakeTimers();
  EXPECT_TRUE(g_procCalls.empty());
  EXPECT_TRUE(KillTimer(nullptr, threadTimer));
  EXPECT_TRUE(KillTimer(Wnd, 3));
}

TEST_F(WindowTimersTest, DestroyingTheWindowKillsItsTimers) {
  ASSERT_NE(SetTimer(Wnd, 1, 10, nullptr), 0u);
  DestroyWindow(Wnd);
  Clock::AdvanceMs(20);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  // A destroyed window cannot get a new timer, and 0 reports the failure.
  EXPECT_EQ(SetTimer(Wnd, 1, 10, nullptr), 0u);
}

// ---- timer resolution ----

TEST(TimerPeriods, BeginAndEndAreCheckedAgainstTheDeviceRange) {
  zt::platform::SetTimerDevCaps(2, 500);
  TIMECAPS caps{};
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 2u);
  EXPECT_EQ(caps.wPeriodMax, 500u);
  // Four bytes hold only one of the two limits, so the size is refused.
  EXPECT_EQ(timeGetDevCaps(&caps, 4), TIMERR_NOCANDO);

  // Other code may already hold periods, so the checks compare with this list and do not assume it
  // is empty.
  auto before = zt::platform::ActiveTimerPeriods();
  // With the range set to 2 to 500, 1 and 501 fall just outside it on either side. Refused values
  // are not added to the list.
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOCANDO);
  EXPECT_EQ(timeBeginPeriod(501), TIMERR_NOCANDO);
  EXPECT_EQ(timeBeginPeriod(5), TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(2), TIMERR_NOERROR);
  auto now = zt::platform::ActiveTimerPeriods();
  ASSERT_EQ(now.size(), before.size() + 2);
  EXPECT_EQ(now[now.size() - 2], 5u);
  EXPECT_EQ(now.back(), 2u);
  EXPECT_EQ(timeEndPeriod(5), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(5), TIMERR_NOCANDO) << "ended once per beginning";
  EXPECT_EQ(timeEndPeriod(2), TIMERR_NOERROR);
  EXPECT_EQ(zt::platform::ActiveTimerPeriods(), before);

  // The third argument makes the capability query fail. The call at the end turns that off again,
  // since no fixture does it here.
  zt::platform::SetTimerDevCaps(1, 1000000, true);
  EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOCANDO);
  zt::platform::SetTimerDevCaps(1, 1000000);
}

}  // namespace
