// The platform clock: one source of time for GetTickCount, timeGetTime,
// QueryPerformanceCounter, message times and every timer. It runs on the
// system's monotonic clock, or, for tests, in manual mode, where time stands
// still until the test steps it; stepping fires the timer-queue timers and
// window timers that fall due, in order of their due times, so no test sleeps.
#pragma once

#include <cstdint>

#include "win/types.h"

// [any] The platform clock's readings; the performance counter runs at
// 10 MHz, as on current systems.
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD timeGetTime();
// [any] In manual mode returns at once without stepping the clock.
void Sleep(DWORD dwMilliseconds);

namespace zt::platform {

class Clock {
 public:
  static constexpr std::int64_t kCounterFrequency = 10'000'000;

  // [any] Time since the clock started, in 100 ns counter ticks.
  static std::int64_t Now();
  static std::int64_t NowMs() { return Now() / 10'000; }

  // [test] Manual mode: time stops at its current value.
  static void SetManual(bool Manual);
  static bool IsManual();
  // [test] Moves manual time forward, firing what falls due on the
  // way: timer-queue callbacks run on the timer thread and this call waits
  // until each has returned; window timers become due in their queues.
  static void Advance(std::int64_t Ticks);
  static void AdvanceMs(std::int64_t Ms) { Advance(Ms * 10'000); }
};

}  // namespace zt::platform
