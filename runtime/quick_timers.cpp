#include "runtime/quick_timers.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "runtime/module_init.h"
#include "runtime/quick_lists.h"
#include "runtime/sys_tools.h"
#include "runtime/vista_util.h"
#include "win/clock.h"
#include "win/dwm.h"
#include "win/kernel.h"
#include "win/messages.h"
#include "win/sysparams.h"
#include "win/timers.h"

namespace {

constexpr const WCHAR* kTimerWindowClass = u"TTimerWindow";
constexpr UINT kCompositionTimingSize = 292;
constexpr WORD kDevModeSize = 220;

HWND g_timerWindow = nullptr;

// The components that exist. The timer window fires only for these, so a
// forged or stale tick message cannot make it call through a dead pointer.
std::mutex g_liveLock;
std::vector<const void*> g_live;

bool IsLive(const void* Timer) {
  std::lock_guard lock(g_liveLock);
  return std::find(g_live.begin(), g_live.end(), Timer) != g_live.end();
}

// round(X) with ties to even, or 0 when X is out of the integer range.
int RoundToInt(double X) {
  double r = std::nearbyint(X);
  if (!(r > -2147483648.0 && r < 2147483647.0)) return 0;
  return static_cast<int>(r);
}

// Just below one half: round(x - kNearHalf) rounds x down, except that an
// exact odd integer also goes one down (17 -> 16).
constexpr double kNearHalf = 0.49999999999999994;

}  // namespace

LRESULT QuickTimerWindowProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg != WM_QUICKTIMERTICK) return DefWindowProcW(Wnd, Msg, wParam, lParam);
  auto* timer = reinterpret_cast<TQuickBaseTimer*>(wParam);
  if (!IsLive(timer)) return 0;
  timer->FMissedTicks = static_cast<std::int32_t>(lParam);
  if (timer->FOnTimer) timer->FOnTimer(timer);
  // The handler may have freed its component.
  if (IsLive(timer)) {
    timer->FPending.store(0);
    timer->FMissedTicks = 0;
  }
  return 0;
}

namespace {

// The timer window, made on first need.
HWND EnsureTimerWindow() {
  if (g_timerWindow) return g_timerWindow;
  WNDCLASSW wc{};
  bool exists = GetClassInfoW(HInstance, kTimerWindowClass, &wc) != FALSE;
  if (!exists || wc.lpfnWndProc != &QuickTimerWindowProc) {
    // A class of that name left behind with another procedure is replaced.
    if (exists) UnregisterClassW(kTimerWindowClass, HInstance);
    wc = WNDCLASSW{};
    wc.lpfnWndProc = &QuickTimerWindowProc;
    wc.hInstance = HInstance;
    wc.lpszClassName = kTimerWindowClass;
    RegisterClassW(&wc);
  }
  g_timerWindow = CreateWindowExW(0, kTimerWindowClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, HInstance, nullptr);
  return g_timerWindow;
}

}  // namespace

HWND QuickTimerWindow() { return g_timerWindow; }

// ---- TQuickBaseTimer ----

TQuickBaseTimer::TQuickBaseTimer(TComponent* AOwner) : TComponent(AOwner) {
  std::lock_guard lock(g_liveLock);
  g_live.push_back(this);
}

TQuickBaseTimer::~TQuickBaseTimer() {
  std::lock_guard lock(g_liveLock);
  g_live.erase(std::remove(g_live.begin(), g_live.end(), static_cast<const void*>(this)), g_live.end());
}

void TQuickBaseTimer::PlainTick(void* Timer, BOOLEAN Fired) {
  auto* t = static_cast<TQuickBaseTimer*>(Timer);
  PostMessageW(t->FWindow, WM_QUICKTIMERTICK, reinterpret_cast<WPARAM>(t), 0);
}

void TQuickBaseTimer::CoalescingTick(void* Timer, BOOLEAN Fired) {
  auto* t = static_cast<TQuickBaseTimer*>(Timer);
  // Pending is set before the message goes out: were it set after, the GUI
  // thread could handle the message and clear Pending first, leaving it set
  // with nothing in flight, and every later tick would only be counted.
  if (t->FPending.exchange(1) != 0) {
    ++t->FThreadCount;
    return;
  }
  std::int32_t missed = t->FThreadCount;
  t->FThreadCount = 0;
  if (!PostMessageW(t->FWindow, WM_QUICKTIMERTICK, reinterpret_cast<WPARAM>(t), missed)) t->FPending.store(0);
}

// ---- TQuickCustomTimer ----

TQuickCustomTimer::TQuickCustomTimer(TComponent* AOwner) : TQuickBaseTimer(AOwner) {
  FInterval = 100;
  FResolution = -1;
  FActivePeriod = -1;
  FEnabled = false;
}

void TQuickCustomTimer::BeforeDestruction() {
  Stop();
  SetResolution(-1);
  TQuickBaseTimer::BeforeDestruction();
}

TQuickCustomTimer::~TQuickCustomTimer() {
  // Also when deleted without Free.
  TQuickCustomTimer::Stop();
  SetResolution(-1);
}

void TQuickCustomTimer::SetInterval(int Value) {
  if (Value == FInterval) return;
  Stop();
  FInterval = Value;
  if (FEnabled) Start();
}

void TQuickCustomTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  if (Value) {
    FPending.store(0);
    FEnabled = Start();
  } else {
    Stop();
    FEnabled = false;
  }
}

void TQuickCustomTimer::SetResolution(int Value) {
  if (Value == FResolution) return;
  FResolution = Value;
  if (FActivePeriod >= 0) timeEndPeriod(static_cast<UINT>(FActivePeriod));
  FActivePeriod = FResolution;
  if (FActivePeriod < 0) return;
  TIMECAPS caps{};
  if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR) {
    if (FActivePeriod < static_cast<std::int64_t>(caps.wPeriodMin))
      FActivePeriod = static_cast<std::int32_t>(caps.wPeriodMin);
    if (FActivePeriod > static_cast<std::int64_t>(caps.wPeriodMax))
      FActivePeriod = static_cast<std::int32_t>(caps.wPeriodMax);
  }
  // A period the system refused is not ended later: that could end a period
  // of the same length that someone else began.
  if (timeBeginPeriod(static_cast<UINT>(FActivePeriod)) != TIMERR_NOERROR) FActivePeriod = -1;
}

bool TQuickCustomTimer::Start() {
  if (IsDesigning()) return true;
  Stop();
  // Without the window the ticks would have nowhere to go.
  FWindow = EnsureTimerWindow();
  if (!FWindow) return false;
  FThreadCount = 0;
  WAITORTIMERCALLBACK callback = FNoOverflow ? &CoalescingTick : &PlainTick;
  if (FMode == QT_Video && QPCFrequency != 0 && GetAnimFrameInterval(0) > 0) {
    FIntervalTicks = static_cast<std::int64_t>(FInterval) * QPCFrequency / 1000;
    callback = &VideoTick;
  }
  // A negative interval would be a due time of weeks; it fires at once, once.
  DWORD period = FInterval > 0 ? static_cast<DWORD>(FInterval) : 0;
  FTimer = nullptr;
  // The handle is written before the timer can fire, so the video tick can
  // read it from the timer thread.
  if (!CreateTimerQueueTimer(&FTimer, nullptr, callback, this, period, period, WT_EXECUTEINTIMERTHREAD)) {
    FTimer = nullptr;
    return false;
  }
  return true;
}

void TQuickCustomTimer::Stop() {
  if (!FTimer) return;
  // The purge below can only reach the queue of the timer window's thread.
  assert(!IsWindow(FWindow) || GetWindowThreadProcessId(FWindow, nullptr) == GetCurrentThreadId());
  DeleteTimerQueueTimer(nullptr, FTimer, INVALID_HANDLE_VALUE);
  FTimer = nullptr;
  // Take every tick message out of the queue, drop this component's and post
  // the others back in their order; a quit request handed out on the way
  // goes back too.
  TBufList kept(static_cast<int>(sizeof(MSG)), true);
  MSG msg;
  while (PeekMessageW(&msg, FWindow, WM_QUICKTIMERTICK, WM_QUICKTIMERTICK, PM_REMOVE)) {
    if (msg.message == WM_QUICKTIMERTICK && msg.wParam == reinterpret_cast<WPARAM>(this)) continue;
    std::memcpy(kept.Add(), &msg, sizeof msg);
  }
  for (int i = 0; i < kept.Count; ++i) {
    MSG m;
    std::memcpy(&m, kept.GetItem(i), sizeof m);
    if (m.message == WM_QUIT)
      PostQuitMessage(static_cast<int>(m.wParam));
    else
      PostMessageW(m.hwnd, m.message, m.wParam, m.lParam);
  }
  FPending.store(0);
  FThreadCount = 0;
}

void TQuickCustomTimer::VideoTick(void* Timer, BOOLEAN Fired) {
  auto* t = static_cast<TQuickCustomTimer*>(Timer);
  CoalescingTick(Timer, Fired);
  std::int64_t due = t->FInterval;
  DWM_TIMING_INFO info{};
  info.cbSize = kCompositionTimingSize;
  LARGE_INTEGER now{};
  if (SUCCEEDED(GetCompositionTiming(nullptr, info)) && QueryPerformanceCounter(&now)) {
    const std::int64_t r = static_cast<std::int64_t>(info.qpcRefreshPeriod);
    if (r > 0) {
      // The vertical blank nearest to one interval from now.
      std::int64_t b = static_cast<std::int64_t>(info.qpcVBlank) - now.QuadPart;
      b = b + r * ((t->FIntervalTicks + r / 2 - b) / r);
      due = b * 1000 / QPCFrequency + 2;
      if (due <= 1) due = 1;
      due = std::min<std::int64_t>(due, static_cast<std::int64_t>(t->FInterval) * 3 / 2);
    }
  }
  if (due < 0) due = 0;
  ChangeTimerQueueTimer(nullptr, t->FTimer, static_cast<ULONG>(due), static_cast<ULONG>(due));
}

// ---- frame period ----

int GetAnimFrameInterval(int N) {
  // At least one frame: a frame count below that has no period.
  const int f = std::max(N, 0) + 1;
  int p = 0;
  if (IsCompositionEnabled()) {
    DWM_TIMING_INFO info{};
    info.cbSize = kCompositionTimingSize;
    if (SUCCEEDED(GetCompositionTiming(nullptr, info)) && info.rateRefresh.uiNumerator != 0) {
      // The product in 32-bit integers, as the frame count is an Integer.
      auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(f) * 1000u * info.rateRefresh.uiDenominator);
      p = RoundToInt(static_cast<double>(product) / static_cast<double>(info.rateRefresh.uiNumerator) - kNearHalf);
      if (p > 0) {
        while (p < 8 * f) p *= 2;
        if (p > 20 * f) p = 0;
      } else {
        p = 0;
      }
    }
  }
  if (p == 0) {
    DEVMODEW mode{};
    mode.dmSize = kDevModeSize;
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
      DWORD d = mode.dmDisplayFrequency;
      if (d >= 50) {
        while (d >= 120) d /= 2;
        p = -RoundToInt(1000.0 / d * f - kNearHalf);
      }
    }
  }
  if (p == 0) p = -RoundToInt(f * 16.666666666666668 - kNearHalf);
  return p;
}

// ---- module ----

bool QuickTimers_Init() { return true; }

void QuickTimers_Fini() {
  if (g_timerWindow) {
    DestroyWindow(g_timerWindow);
    g_timerWindow = nullptr;
  }
  UnregisterClassW(kTimerWindowClass, HInstance);
}
