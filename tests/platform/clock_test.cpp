/*
 * Checks the emulated Windows time functions against one clock that can be switched to manual
 * stepping. The performance counter and both millisecond counters must follow that clock, and a
 * step must run the timers that fall due within it. Time is counted in units of 100 ns, so 10,000
 * units make a millisecond. The mode is shared by the whole process, so the fixture saves and
 * restores it around each test.
 */
#include "win/clock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "win/timers.h"

using zt::platform::Clock;

namespace {

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { WasManual = Clock::IsManual(); }
  void TearDown() override { Clock::SetManual(WasManual); }
  bool WasManual = false;
};

TEST_F(ClockTest, ManualTimeStandsStillUntilSteppedAndEveryReadingAgrees) {
  Clock::SetManual(true);
  const std::int64_t t0 = Clock::Now();
  Sleep(50);  // returns at once and does not step
  EXPECT_EQ(Clock::Now(), t0);

  LARGE_INTEGER f{}, c0{}, c1{};
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 10'000'000);
  QueryPerformanceCounter(&c0);
  const ULONGLONG ms0 = GetTickCount64();
  const DWORD tick0 = GetTickCount(), mm0 = timeGetTime();

  Clock::Advance(12'345'678);  // 1234.5678 ms
  QueryPerformanceCounter(&c1);
  EXPECT_EQ(c1.QuadPart - c0.QuadPart, 12'345'678);
  // Milliseconds are whole milliseconds of the counter, so they may gain
  // 1234 or 1235 depending on where the counter stood.
  const ULONGLONG dms = GetTickCount64() - ms0;
  // A counter 0.5 ms into a millisecond gives 1235, since 0.5 + 0.5678 passes the next whole one;
  // at 0.1 ms it gives 1234.
  EXPECT_TRUE(dms == 1234 || dms == 1235) << dms;
  // These counters are 32 bits wide and wrap; subtracting as DWORD still gives the right
  // difference across a wrap.
  EXPECT_EQ(static_cast<DWORD>(GetTickCount() - tick0), dms);
  EXPECT_EQ(static_cast<DWORD>(timeGetTime() - mm0), dms);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST_F(ClockTest, LeavingManualModeNeverTurnsTimeBack) {
  Clock::SetManual(true);
  Clock::AdvanceMs(10'000);  // far ahead of the real clock's progress
  const std::int64_t manual = Clock::Now();
  Clock::SetManual(false);
  const std::int64_t a = Clock::Now();
  const std::int64_t b = Clock::Now();
  // A clock that simply went back to real time would read almost 10 seconds less than the manual
  // one here.
  EXPECT_GE(a, manual);
  EXPECT_GE(b, a);
}

std::mutex g_firedLock;
std::vector<std::pair<int, std::int64_t>> g_fired;

// Param carries the timer's number itself, not an address. Reading the clock inside the callback
// records the time the step had reached when the timer fired.
void RecordFiring(void* Param, BOOLEAN) {
  std::lock_guard lock(g_firedLock);
  g_fired.push_back({static_cast<int>(reinterpret_cast<std::intptr_t>(Param)), Clock::Now()});
}

TEST_F(ClockTest, AStepFiresTimersInDueOrderEachAtItsOwnTime) {
  Clock::SetManual(true);
  {
    std::lock_guard lock(g_firedLock);
    g_fired.clear();
  }
  const std::int64_t t0 = Clock::Now();
  HANDLE a = nullptr, b = nullptr;
  ASSERT_TRUE(
      CreateTimerQueueTimer(&a, nullptr, &RecordFiring, reinterpret_cast<void*>(1), 30, 30, WT_EXECUTEINTIMERTHREAD));
  ASSERT_TRUE(
      CreateTimerQueueTimer(&b, nullptr, &RecordFiring, reinterpret_cast<void*>(2), 20, 0, WT_EXECUTEINTIMERTHREAD));
  // Timer 2 is due once at 20 ms, as its period is 0; timer 1 is due at 30, 60 and 90 ms. Its next
  // firing, at 120 ms, lies beyond the step.
  Clock::AdvanceMs(95);
  EXPECT_EQ(Clock::Now(), t0 + 95 * 10'000);
  DeleteTimerQueueTimer(nullptr, a, INVALID_HANDLE_VALUE);
  DeleteTimerQueueTimer(nullptr, b, INVALID_HANDLE_VALUE);
  std::vector<std::pair<int, std::int64_t>> want = {{2, t0 + 200'000},
                                                    {1, t0 + 300'000},
                                                    {1, t0 + 600'000},
                                                    {1, t0 + 900'000}};
  std::lock_guard lock(g_firedLock);
  EXPECT_EQ(g_fired, want);
}

}  // namespace
