// The built-in system modules: in-memory modules that export the optional
// functions the system binds by name (see win/dwm.h for the list). They are
// registered with the loader the first time a module is looked up.
#include <sys/sysinfo.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "win/clock.h"
#include "win/dwm.h"
#include "win/input.h"
#include "win/internal_kernel.h"
#include "win/kernel.h"
#include "win/touch.h"
#include "win/windowing.h"

namespace {

// Switched by SetCompositionEnabled; while it is off, the timing, blur, frame and flush calls
// answer DWM_E_COMPOSITIONDISABLED once their arguments pass.
std::atomic<bool> g_composition{true};
// Both halves share one atomic word, so a reader cannot pair a new numerator with an old
// denominator.
std::atomic<std::uint64_t> g_rate{(60ull << 32) | 1};  // numerator, denominator
// Reported for MDT_RAW_DPI alone; the other types use the monitor's effective value.
std::atomic<UINT> g_rawDpi{96};
std::atomic<bool> g_dpiAware{true};

// Guards the three vectors below.
std::mutex g_blurLock;
// The two call logs grow until their Clear functions run.
std::vector<zt::platform::BlurBehindCall> g_blurCalls;
std::vector<zt::platform::ExtendFrameCall> g_extendCalls;
std::vector<std::pair<HWND, MARGINS>> g_extended;  // the frame each window has extended now

// Erases the function's type for the export tables; whoever looks the function up has to cast back
// to the exact signature.
template <typename F>
void* Export(F* f) {
  return reinterpret_cast<void*>(f);
}

// ---- dwmapi ----

HRESULT DwmIsCompositionEnabledImpl(BOOL* pfEnabled) {
  if (!pfEnabled) return E_INVALIDARG;
  *pfEnabled = g_composition.load() ? TRUE : FALSE;
  return S_OK;
}

// Derives the timing from the performance counter instead of a real display. With 10,000,000 ticks
// a second and a rate of 60/1 the period is 166,666 ticks; at counter 1,000,000 that makes 6
// refreshes, the latest at 999,996.
HRESULT DwmGetCompositionTimingInfoImpl(HWND hwnd, DWM_TIMING_INFO* pTimingInfo) {
  // The caller has to fill in cbSize first; any other size is refused and the structure stays
  // untouched.
  if (!pTimingInfo || pTimingInfo->cbSize != sizeof(DWM_TIMING_INFO)) return E_INVALIDARG;
  if (!g_composition.load()) return DWM_E_COMPOSITIONDISABLED;
  std::uint64_t rate = g_rate.load();
  UINT num = static_cast<UINT>(rate >> 32);
  UINT den = static_cast<UINT>(rate);
  LARGE_INTEGER freq, now;
  // A zero numerator would divide by zero below, and a zero denominator would give a period of
  // zero.
  if (!num || !den || !QueryPerformanceFrequency(&freq) || !QueryPerformanceCounter(&now)) return E_FAIL;
  // The refresh period in counter ticks, and the latest vertical blank on
  // the grid of periods that starts with the counter.
  std::uint64_t period = static_cast<std::uint64_t>(freq.QuadPart) * den / num;
  // The integer division yields zero when the rate is higher than the counter's frequency, and the
  // next line divides by the period.
  if (period == 0) return E_FAIL;
  std::uint64_t refreshes = static_cast<std::uint64_t>(now.QuadPart) / period;
  // Clears everything after the leading cbSize, so fields not set below read as zero.
  std::memset(reinterpret_cast<BYTE*>(pTimingInfo) + sizeof(UINT), 0, sizeof(DWM_TIMING_INFO) - sizeof(UINT));
  pTimingInfo->rateRefresh = {num, den};
  pTimingInfo->rateCompose = {num, den};
  pTimingInfo->qpcRefreshPeriod = period;
  pTimingInfo->qpcVBlank = refreshes * period;
  pTimingInfo->cRefresh = refreshes;
  pTimingInfo->qpcCompose = refreshes * period;
  pTimingInfo->cFrame = refreshes;
  return S_OK;
}

HRESULT DwmEnableBlurBehindWindowImpl(HWND hWnd, const DWM_BLURBEHIND* pBlurBehind) {
  if (!pBlurBehind) return E_INVALIDARG;
  {
    std::lock_guard lock(g_blurLock);
    // Logged before the composition check, so calls that fail because composition is off are in
    // the log too.
    g_blurCalls.push_back({hWnd, *pBlurBehind});
  }
  return g_composition.load() ? S_OK : DWM_E_COMPOSITIONDISABLED;
}

// Keeps two records: the log takes each call with margins, while g_extended changes only for an
// existing window with composition on.
HRESULT DwmExtendFrameIntoClientAreaImpl(HWND hWnd, const MARGINS* pMarInset) {
  if (!pMarInset) return E_INVALIDARG;
  const bool composing = g_composition.load();
  // Asked before g_blurLock is taken, so the window code is not entered with this lock held;
  // ExtendedFrameOf keeps the same order.
  const bool window = IsWindow(hWnd) != FALSE;
  std::lock_guard lock(g_blurLock);
  g_extendCalls.push_back({hWnd, *pMarInset});
  if (!window) return E_HANDLE;
  if (!composing) return DWM_E_COMPOSITIONDISABLED;
  // Dropping the old entry first leaves at most one per window, so a new call replaces the
  // margins.
  std::erase_if(g_extended, [&](const auto& e) { return e.first == hWnd; });
  const MARGINS& m = *pMarInset;
  // All-zero margins take the frame back and leave no entry. Negative margins such as -1 are not
  // zero and are kept.
  if (m.cxLeftWidth != 0 || m.cxRightWidth != 0 || m.cyTopHeight != 0 || m.cyBottomHeight != 0)
    g_extended.emplace_back(hWnd, m);
  return S_OK;
}

HRESULT DwmFlushImpl() {
  // Returns at once: there is no compositor to wait for, and no wait may
  // depend on the wall clock.
  return g_composition.load() ? S_OK : DWM_E_COMPOSITIONDISABLED;
}

// ---- user32 ----

BOOL SetProcessDPIAwareImpl() {
  // Goes one way here; SetProcessDpiAware can also turn the flag off.
  g_dpiAware = true;
  return TRUE;
}

BOOL IsProcessDPIAwareImpl() { return g_dpiAware.load() ? TRUE : FALSE; }

// The display runs at 100 %, where logical and physical coordinates agree.
BOOL LogicalToPhysicalPointImpl(HWND hWnd, POINT* lpPoint) { return lpPoint ? TRUE : FALSE; }
BOOL PhysicalToLogicalPointImpl(HWND hWnd, POINT* lpPoint) { return lpPoint ? TRUE : FALSE; }

// Physical and logical positions are the same at 100 %, so the ordinary cursor calls serve.
BOOL GetPhysicalCursorPosImpl(POINT* lpPoint) { return GetCursorPos(lpPoint); }
BOOL SetPhysicalCursorPosImpl(int X, int Y) { return SetCursorPos(X, Y); }

// ---- kernel32 ----

// Lock word: bit 0 set while held exclusively, the rest counts shared
// holders in steps of 2. Waiters yield; nothing here holds a lock for long.
std::atomic_ref<void*> Word(PSRWLOCK lock) { return std::atomic_ref<void*>(lock->Ptr); }

// Bits and Ptr let the pointer-sized field of the lock carry a number: 0 is free, 1 held
// exclusively, 2 one shared holder, 4 two.
std::uintptr_t Bits(void* p) { return reinterpret_cast<std::uintptr_t>(p); }
void* Ptr(std::uintptr_t v) { return reinterpret_cast<void*>(v); }

// A plain store, not an atomic one: the lock must not be in use by other threads yet.
void InitializeSRWLockImpl(PSRWLOCK SRWLock) { SRWLock->Ptr = nullptr; }

// Succeeds only from the zero word, so one shared holder (2) is enough to refuse it.
BOOLEAN TryAcquireSRWLockExclusiveImpl(PSRWLOCK SRWLock) {
  void* expected = nullptr;
  return Word(SRWLock).compare_exchange_strong(expected, Ptr(1), std::memory_order_acquire) ? 1 : 0;
}

BOOLEAN TryAcquireSRWLockSharedImpl(PSRWLOCK SRWLock) {
  auto w = Word(SRWLock);
  void* v = w.load(std::memory_order_relaxed);
  // A failed exchange reloads v, so the exclusive bit is tested again before each new attempt.
  while (!(Bits(v) & 1))
    if (w.compare_exchange_weak(v, Ptr(Bits(v) + 2), std::memory_order_acquire)) return 1;
  return 0;
}

// Not recursive: a thread that already holds the lock in either mode would spin here forever.
void AcquireSRWLockExclusiveImpl(PSRWLOCK SRWLock) {
  while (!TryAcquireSRWLockExclusiveImpl(SRWLock)) std::this_thread::yield();
}

void AcquireSRWLockSharedImpl(PSRWLOCK SRWLock) {
  while (!TryAcquireSRWLockSharedImpl(SRWLock)) std::this_thread::yield();
}

// Storing zero is enough because the word is exactly 1 while held exclusively. The caller must be
// the holder; from a shared holder this would wipe out the other holders' counts.
void ReleaseSRWLockExclusiveImpl(PSRWLOCK SRWLock) { Word(SRWLock).store(nullptr, std::memory_order_release); }

// Takes one holder off, so two holders go 4, 2, 0. The loop is needed because other shared holders
// may change the word meanwhile.
void ReleaseSRWLockSharedImpl(PSRWLOCK SRWLock) {
  auto w = Word(SRWLock);
  void* v = w.load(std::memory_order_relaxed);
  while (!w.compare_exchange_weak(v, Ptr(Bits(v) - 2), std::memory_order_release)) {
  }
}

BOOL GlobalMemoryStatusExImpl(MEMORYSTATUSEX* lpBuffer) {
  // As with the timing call, the caller has to set the structure's size first.
  if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct sysinfo si;
  if (::sysinfo(&si) != 0) return FALSE;
  // sysinfo counts in units of mem_unit bytes; a zero unit is taken as one byte.
  ULONGLONG unit = si.mem_unit ? si.mem_unit : 1;
  lpBuffer->ullTotalPhys = si.totalram * unit;
  // Buffer memory counts as available, since the kernel can reclaim it.
  lpBuffer->ullAvailPhys = (si.freeram + si.bufferram) * unit;
  lpBuffer->ullTotalPageFile = (si.totalram + si.totalswap) * unit;
  lpBuffer->ullAvailPageFile = (si.freeram + si.bufferram + si.freeswap) * unit;
  lpBuffer->ullTotalVirtual = 1ull << 47;  // the user address space of x86-64
  lpBuffer->ullAvailVirtual = lpBuffer->ullTotalVirtual;
  lpBuffer->ullAvailExtendedVirtual = 0;
  // Percent in use: with 16 GB in total and 4 GB available, 100 - 25 = 75. A total of zero gives 0
  // instead of a division by zero.
  lpBuffer->dwMemoryLoad =
      lpBuffer->ullTotalPhys ? static_cast<DWORD>(100 - lpBuffer->ullAvailPhys * 100 / lpBuffer->ullTotalPhys) : 0;
  return TRUE;
}

// ---- avrt ----

// The multimedia scheduling service has no counterpart here: the calls
// succeed and change nothing.
HANDLE AvSetMmThreadCharacteristicsAImpl(LPCSTR TaskName, DWORD* TaskIndex) {
  if (!TaskName || !TaskIndex) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Handles are just distinct non-null numbers (0x1000, 0x1004, ...) with nothing behind them to
  // free.
  static std::atomic<std::uintptr_t> next{0x1000};
  // A zero index asks for a new task, so it gets a non-zero one; an index passed in is kept.
  if (*TaskIndex == 0) *TaskIndex = 1;
  return reinterpret_cast<HANDLE>(next.fetch_add(4));
}

// Any non-null handle is accepted; it is not compared with those handed out.
BOOL AvRevertMmThreadCharacteristicsImpl(HANDLE AvrtHandle) { return AvrtHandle ? TRUE : FALSE; }
BOOL AvSetMmThreadPriorityImpl(HANDLE AvrtHandle, AVRT_PRIORITY Priority) { return AvrtHandle ? TRUE : FALSE; }

BOOL AvQuerySystemResponsivenessImpl(HANDLE AvrtHandle, ULONG* SystemResponsivenessValue) {
  if (!AvrtHandle || !SystemResponsivenessValue) return FALSE;
  *SystemResponsivenessValue = 20;  // the platform's default share kept for other work, in percent
  return TRUE;
}

// ---- SHCore ----

HRESULT GetDpiForMonitorImpl(HMONITOR hmonitor, MONITOR_DPI_TYPE dpiType, UINT* dpiX, UINT* dpiY) {
  if (!hmonitor || !dpiX || !dpiY || dpiType < MDT_EFFECTIVE_DPI || dpiType > MDT_RAW_DPI) return E_INVALIDARG;
  // A handle that is none of the monitors' keeps the display's 100 %.
  UINT effective = zt::platform::MonitorDpi(hmonitor);
  if (effective == 0) effective = 96;
  UINT dpi = dpiType == MDT_RAW_DPI ? g_rawDpi.load() : effective;
  // Reached with zero only for the raw type, after SetMonitorRawDpi(0); the effective value was
  // replaced by 96 above.
  if (dpi == 0) return E_FAIL;
  *dpiX = dpi;
  *dpiY = dpi;
  return S_OK;
}

}  // namespace

namespace zt::platform {

namespace internal {

// Builds one export table per module and hands it to the loader. The strings are the names callers
// look up, so they must match the system's spelling exactly.
void RegisterSystemModules() {
  FakeModule dwm{"dwmapi.dll", {}, nullptr, {}, false};
  dwm.Exports = {
      {"DwmIsCompositionEnabled", Export(&DwmIsCompositionEnabledImpl)},
      {"DwmGetCompositionTimingInfo", Export(&DwmGetCompositionTimingInfoImpl)},
      {"DwmEnableBlurBehindWindow", Export(&DwmEnableBlurBehindWindowImpl)},
      {"DwmExtendFrameIntoClientArea", Export(&DwmExtendFrameIntoClientAreaImpl)},
      {"DwmFlush", Export(&DwmFlushImpl)},
  };
  RegisterFakeModule(dwm);

  // Entries without an Impl suffix export the platform's own public functions directly.
  FakeModule user{"user32.dll", {}, nullptr, {}, true};
  user.Exports = {
      {"SetProcessDPIAware", Export(&SetProcessDPIAwareImpl)},
      {"IsProcessDPIAware", Export(&IsProcessDPIAwareImpl)},
      {"LogicalToPhysicalPoint", Export(&LogicalToPhysicalPointImpl)},
      {"PhysicalToLogicalPoint", Export(&PhysicalToLogicalPointImpl)},
      {"GetPhysicalCursorPos", Export(&GetPhysicalCursorPosImpl)},
      {"SetPhysicalCursorPos", Export(&SetPhysicalCursorPosImpl)},
      {"UpdateLayeredWindow", Export(&UpdateLayeredWindow)},
      {"GetTouchInputInfo", Export(&zt::platform::detail::GetTouchInputInfoImpl)},
      {"CloseTouchInputHandle", Export(&zt::platform::detail::CloseTouchInputHandleImpl)},
      {"RegisterTouchHitTestingWindow", Export(&zt::platform::detail::RegisterTouchHitTestingWindowImpl)},
      {"EvaluateProximityToRect", Export(&EvaluateProximityToRect)},
      {"PackTouchHitTestingProximityEvaluation", Export(&PackTouchHitTestingProximityEvaluation)},
      {"SetGestureConfig", Export(&SetGestureConfig)},
      {"GetGestureInfo", Export(&GetGestureInfo)},
      {"CloseGestureInfoHandle", Export(&CloseGestureInfoHandle)},
  };
  RegisterFakeModule(user);

  FakeModule kernel{"kernel32.dll", {}, nullptr, {}, true};
  kernel.Exports = {
      {"InitializeSRWLock", Export(&InitializeSRWLockImpl)},
      {"AcquireSRWLockExclusive", Export(&AcquireSRWLockExclusiveImpl)},
      {"AcquireSRWLockShared", Export(&AcquireSRWLockSharedImpl)},
      {"ReleaseSRWLockExclusive", Export(&ReleaseSRWLockExclusiveImpl)},
      {"ReleaseSRWLockShared", Export(&ReleaseSRWLockSharedImpl)},
      {"TryAcquireSRWLockExclusive", Export(&TryAcquireSRWLockExclusiveImpl)},
      {"TryAcquireSRWLockShared", Export(&TryAcquireSRWLockSharedImpl)},
      {"GlobalMemoryStatusEx", Export(&GlobalMemoryStatusExImpl)},
  };
  RegisterFakeModule(kernel);

  FakeModule avrt{"avrt.dll", {}, nullptr, {}, false};
  avrt.Exports = {
      {"AvSetMmThreadCharacteristicsA", Export(&AvSetMmThreadCharacteristicsAImpl)},
      {"AvRevertMmThreadCharacteristics", Export(&AvRevertMmThreadCharacteristicsImpl)},
      {"AvSetMmThreadPriority", Export(&AvSetMmThreadPriorityImpl)},
      {"AvQuerySystemResponsiveness", Export(&AvQuerySystemResponsivenessImpl)},
  };
  RegisterFakeModule(avrt);

  // These two modules are registered with empty export tables.
  RegisterFakeModule(FakeModule{"advapi32.dll", {}, nullptr, {}, false});
  RegisterFakeModule(FakeModule{"powrprof.dll", {}, nullptr, {}, false});

  FakeModule shcore{"shcore.dll", {}, nullptr, {}, false};
  shcore.Exports = {{"GetDpiForMonitor", Export(&GetDpiForMonitorImpl)}};
  RegisterFakeModule(shcore);
}

}  // namespace internal

void SetCompositionEnabled(bool Enabled) { g_composition = Enabled; }
bool CompositionEnabled() { return g_composition.load(); }

// A zero in either argument is stored as it is and makes DwmGetCompositionTimingInfo return
// E_FAIL, which lets a caller provoke that failure.
void SetCompositionRate(UINT Numerator, UINT Denominator) {
  g_rate = (static_cast<std::uint64_t>(Numerator) << 32) | Denominator;
}

void SetMonitorRawDpi(UINT Dpi) { g_rawDpi = Dpi; }
void SetProcessDpiAware(bool Aware) { g_dpiAware = Aware; }

// Returns a copy, so the caller can walk it while further calls are logged.
std::vector<BlurBehindCall> BlurBehindCalls() {
  std::lock_guard lock(g_blurLock);
  return g_blurCalls;
}

void ClearBlurBehindCalls() {
  std::lock_guard lock(g_blurLock);
  g_blurCalls.clear();
}

std::vector<ExtendFrameCall> ExtendFrameCalls() {
  std::lock_guard lock(g_blurLock);
  return g_extendCalls;
}

// Also forgets the frames in force, so ExtendedFrameOf answers false for a window until it extends
// its frame again.
void ClearExtendFrameCalls() {
  std::lock_guard lock(g_blurLock);
  g_extendCalls.clear();
  g_extended.clear();
}

// Margins may be null when just the answer matters, and is left untouched on false. Entries are
// not removed when a window goes away, so the IsWindow check hides those of destroyed windows.
bool ExtendedFrameOf(HWND Wnd, MARGINS* Margins) {
  if (!IsWindow(Wnd)) return false;
  std::lock_guard lock(g_blurLock);
  for (const auto& [h, m] : g_extended)
    if (h == Wnd) {
      if (Margins) *Margins = m;
      return true;
    }
  return false;
}

}  // namespace zt::platform
