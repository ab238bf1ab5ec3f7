// Timer queues (CreateTimerQueueTimer and friends) on one timer thread of the
// platform, window timers (SetTimer/KillTimer, delivered as WM_TIMER when the
// queue is otherwise empty) and the multimedia timer-resolution calls. All run
// on the platform clock (win/clock.h), so tests drive them by stepping it.
#pragma once

#include <vector>

#include "win/types.h"

using WAITORTIMERCALLBACK = void (*)(void* lpParameter, BOOLEAN TimerOrWaitFired);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

constexpr ULONG WT_EXECUTEDEFAULT = 0x00000000;
constexpr ULONG WT_EXECUTEINTIMERTHREAD = 0x00000020;
constexpr ULONG WT_EXECUTEONLYONCE = 0x00000008;

// [any] Queue null is the default queue. Due time and period in ms; period 0
// fires once. DeleteTimerQueueTimer with CompletionEvent INVALID_HANDLE_VALUE
// waits until a running callback has returned (not when called from that
// callback itself).
HANDLE CreateTimerQueue();
BOOL DeleteTimerQueueEx(HANDLE TimerQueue, HANDLE CompletionEvent);
BOOL CreateTimerQueueTimer(HANDLE* phNewTimer, HANDLE TimerQueue, WAITORTIMERCALLBACK Callback, void* Parameter,
                           DWORD DueTime, DWORD Period, ULONG Flags);
BOOL ChangeTimerQueueTimer(HANDLE TimerQueue, HANDLE Timer, ULONG DueTime, ULONG Period);
BOOL DeleteTimerQueueTimer(HANDLE TimerQueue, HANDLE Timer, HANDLE CompletionEvent);

// [gui] Window timers, on the window's own thread.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// Multimedia timer resolution.
using MMRESULT = UINT;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;
struct TIMECAPS {
  UINT wPeriodMin;
  UINT wPeriodMax;
};
// [any] The timer resolution the platform offers, and requests of one.
MMRESULT timeGetDevCaps(TIMECAPS* ptc, UINT cbtc);
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);

namespace zt::platform {
// [test] The resolution periods begun and not yet ended, in order of beginning.
std::vector<UINT> ActiveTimerPeriods();
// [test] Sets what timeGetDevCaps reports (defaults: 1 and 1000000) or makes it fail.
void SetTimerDevCaps(UINT Min, UINT Max, bool Fails = false);
// [test] The threads now waiting in DeleteTimerQueueTimer for a running callback.
int TimerDeletesWaiting();
}  // namespace zt::platform
