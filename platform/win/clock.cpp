#include "win/clock.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include "win/internal_windows.h"

namespace zt::platform {
namespace {

std::int64_t RawTicks() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
}

// Real time is RawTicks() - g_base; g_base is fixed at first use and moved
// when manual mode ends, so time never jumps back.
struct ClockState {
  std::atomic<bool> Manual{false};
  std::atomic<std::int64_t> ManualNow{0};
  std::atomic<std::int64_t> Base{0};
  std::mutex ModeLock;  // serialises mode changes and steps
};

ClockState& State() {
  static ClockState* state = [] {
    auto* s = new ClockState;  // never destroyed: the timer thread may read it at exit
    s->Base.store(RawTicks());
    return s;
  }();
  return *state;
}

}  // namespace

std::int64_t Clock::Now() {
  ClockState& s = State();
  if (s.Manual.load(std::memory_order_acquire)) return s.ManualNow.load(std::memory_order_acquire);
  return RawTicks() - s.Base.load(std::memory_order_acquire);
}

void Clock::SetManual(bool Manual) {
  ClockState& s = State();
  {
    std::lock_guard lock(s.ModeLock);
    if (Manual == s.Manual.load()) return;
    if (Manual) {
      s.ManualNow.store(RawTicks() - s.Base.load());
      s.Manual.store(true, std::memory_order_release);
    } else {
      s.Base.store(RawTicks() - s.ManualNow.load());
      s.Manual.store(false, std::memory_order_release);
    }
  }
  detail::TimerThreadClockChanged();
  detail::WakeAllQueues();
}

bool Clock::IsManual() { return State().Manual.load(std::memory_order_acquire); }

void Clock::Advance(std::int64_t Ticks) {
  ClockState& s = State();
  std::lock_guard lock(s.ModeLock);
  if (!s.Manual.load() || Ticks < 0) return;
  const std::int64_t target = s.ManualNow.load() + Ticks;
  // Step from one due time to the next, so that every callback sees the
  // clock standing at its own due time.
  for (;;) {
    std::int64_t due = detail::NextTimerQueueDue();
    if (due > target) break;
    if (due > s.ManualNow.load()) {
      s.ManualNow.store(due, std::memory_order_release);
      detail::WakeAllQueues();
    }
    detail::RunTimerQueueUntil(s.ManualNow.load());
  }
  s.ManualNow.store(target, std::memory_order_release);
  detail::WakeAllQueues();
}

}  // namespace zt::platform

using zt::platform::Clock;

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) return FALSE;
  lpPerformanceCount->QuadPart = Clock::Now();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) return FALSE;
  lpFrequency->QuadPart = Clock::kCounterFrequency;
  return TRUE;
}

DWORD GetTickCount() { return static_cast<DWORD>(static_cast<std::uint64_t>(Clock::NowMs())); }

ULONGLONG GetTickCount64() { return static_cast<ULONGLONG>(Clock::NowMs()); }

DWORD timeGetTime() { return static_cast<DWORD>(static_cast<std::uint64_t>(Clock::NowMs())); }

void Sleep(DWORD dwMilliseconds) {
  if (Clock::IsManual()) return;
  timespec ts{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1'000'000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}
