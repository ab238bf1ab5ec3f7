/*
 * Looks up system functions at run time and keeps their addresses in global pointers, so that the
 * program still loads on a system that lacks some of them. VistaUtil_Init fills the pointers from
 * eight system libraries, and VistaUtil_Fini sets them back to null and gives up the libraries
 * that were loaded for the purpose. Outside the span between the two calls every pointer is null.
 * The small functions at the end wrap a few of the pointers and turn an absent function into a
 * plain result: false, an error code or an unchanged argument.
 */
#include "runtime/vista_util.h"

#include "win/kernel.h"

// These variables carry the names of the system functions, so a use reads like an ordinary call
// but goes through a pointer. Code that uses one directly must test it for null first; each is
// bound separately, so finding one says nothing about its neighbours.
TDwmEnableBlurBehindWindow DwmEnableBlurBehindWindow = nullptr;
TDwmEnableComposition DwmEnableComposition = nullptr;
TDwmEnableMMCSS DwmEnableMMCSS = nullptr;
TDwmExtendFrameIntoClientArea DwmExtendFrameIntoClientArea = nullptr;
TDwmGetColorizationColor DwmGetColorizationColor = nullptr;
TDwmGetCompositionTimingInfo DwmGetCompositionTimingInfo = nullptr;
TDwmGetWindowAttribute DwmGetWindowAttribute = nullptr;
TDwmIsCompositionEnabled DwmIsCompositionEnabled = nullptr;
TDwmModifyPreviousDxFrameDuration DwmModifyPreviousDxFrameDuration = nullptr;
TDwmQueryThumbnailSourceSize DwmQueryThumbnailSourceSize = nullptr;
TDwmRegisterThumbnail DwmRegisterThumbnail = nullptr;
TDwmSetDxFrameDuration DwmSetDxFrameDuration = nullptr;
TDwmSetPresentParameters DwmSetPresentParameters = nullptr;
TDwmSetWindowAttribute DwmSetWindowAttribute = nullptr;
TDwmUnregisterThumbnail DwmUnregisterThumbnail = nullptr;
TDwmUpdateThumbnailProperties DwmUpdateThumbnailProperties = nullptr;
TDwmSetIconicThumbnail DwmSetIconicThumbnail = nullptr;
TDwmSetIconicLivePreviewBitmap DwmSetIconicLivePreviewBitmap = nullptr;
TDwmInvalidateIconicBitmaps DwmInvalidateIconicBitmaps = nullptr;
TDwmAttachMilContent DwmAttachMilContent = nullptr;
TDwmDetachMilContent DwmDetachMilContent = nullptr;
TDwmFlush DwmFlush = nullptr;

TSetProcessDPIAware SetProcessDPIAware = nullptr;
TIsProcessDPIAware IsProcessDPIAware = nullptr;
TLogicalToPhysicalPoint LogicalToPhysicalPoint = nullptr;
TPhysicalToLogicalPoint PhysicalToLogicalPoint = nullptr;
TGetPhysicalCursorPos GetPhysicalCursorPos = nullptr;
TSetPhysicalCursorPos SetPhysicalCursorPos = nullptr;
TUpdateLayeredWindowIndirect UpdateLayeredWindowIndirect = nullptr;
TSetThreadDpiAwarenessContext SetThreadDpiAwarenessContext = nullptr;
TGetThreadDpiAwarenessContext GetThreadDpiAwarenessContext = nullptr;
TGetWindowDpiAwarenessContext GetWindowDpiAwarenessContext = nullptr;
TIsValidDpiAwarenessContext IsValidDpiAwarenessContext = nullptr;
TEnableNonClientDpiScaling EnableNonClientDpiScaling = nullptr;

TAvSetMmMaxThreadCharacteristics AvSetMmMaxThreadCharacteristics = nullptr;
TAvSetMmThreadCharacteristicsA AvSetMmThreadCharacteristicsA = nullptr;
TAvSetMmThreadPriority AvSetMmThreadPriority = nullptr;
TAvQuerySystemResponsiveness AvQuerySystemResponsiveness = nullptr;
TAvRevertMmThreadCharacteristics AvRevertMmThreadCharacteristics = nullptr;
TAvRtCreateThreadOrderingGroup AvRtCreateThreadOrderingGroup = nullptr;
TAvRtCreateThreadOrderingGroupEx AvRtCreateThreadOrderingGroupEx = nullptr;
TAvRtDeleteThreadOrderingGroup AvRtDeleteThreadOrderingGroup = nullptr;
TAvRtJoinThreadOrderingGroup AvRtJoinThreadOrderingGroup = nullptr;
TAvRtLeaveThreadOrderingGroup AvRtLeaveThreadOrderingGroup = nullptr;
TAvRtWaitOnThreadOrderingGroup AvRtWaitOnThreadOrderingGroup = nullptr;

// Code that takes a lock through one of these needs the matching release pointer as well, so test
// the whole set before the first use.
TInitializeSRWLock InitializeSRWLock = nullptr;
TReleaseSRWLockExclusive ReleaseSRWLockExclusive = nullptr;
TReleaseSRWLockShared ReleaseSRWLockShared = nullptr;
TAcquireSRWLockExclusive AcquireSRWLockExclusive = nullptr;
TAcquireSRWLockShared AcquireSRWLockShared = nullptr;
TTryAcquireSRWLockExclusive TryAcquireSRWLockExclusive = nullptr;
TTryAcquireSRWLockShared TryAcquireSRWLockShared = nullptr;

TRegCopyTreeW RegCopyTreeW = nullptr;

TPowerGetActiveScheme PowerGetActiveScheme = nullptr;
TPowerSetActiveScheme PowerSetActiveScheme = nullptr;

TGetDpiForMonitor GetDpiForMonitor = nullptr;

namespace {

// The libraries this module loaded itself (user32 and kernel32 are only
// looked up: they stay loaded for the life of the process).
HMODULE g_dwmapi = nullptr;
HMODULE g_avrt = nullptr;
HMODULE g_advapi32 = nullptr;
HMODULE g_powrprof = nullptr;
HMODULE g_shcore = nullptr;

// T is deduced from the variable, and the cast to it is unchecked: the declared pointer type must
// match the real function's parameters and calling convention, or the call corrupts its arguments.
// With a null Lib the slot is set to null without a lookup, so one failed load clears all the
// pointers of that library.
template <typename T>
void Bind(HMODULE Lib, const char* Name, T& Slot) {
  Slot = Lib ? reinterpret_cast<T>(GetProcAddress(Lib, Name)) : nullptr;
}

// Turns the variable's own name into the lookup string: ZT_BIND(g_dwmapi, DwmFlush) becomes
// Bind(g_dwmapi, "DwmFlush", DwmFlush). The lookup is case-sensitive, so renaming a variable
// compiles but leaves it null at run time.
#define ZT_BIND(lib, name) Bind(lib, #name, name)

// Clears the caller's handle through the reference, so that a second call does nothing and the
// library's reference count drops only once.
void FreeOwn(HMODULE& Lib) {
  if (Lib) FreeLibrary(Lib);
  Lib = nullptr;
}

}  // namespace

// Always returns true; what was found shows only in the pointers. A new function needs three
// entries that agree: its variable above, a bind here after its library's handle is obtained, and
// a reset in VistaUtil_Fini.
bool VistaUtil_Init() {
  // A second start binds afresh instead of keeping two references.
  VistaUtil_Fini();
  // A missing library or function is no error: its pointer stays null.
  g_dwmapi = LoadLibraryW(u"dwmapi");
  ZT_BIND(g_dwmapi, DwmEnableBlurBehindWindow);
  ZT_BIND(g_dwmapi, DwmEnableComposition);
  ZT_BIND(g_dwmapi, DwmEnableMMCSS);
  ZT_BIND(g_dwmapi, DwmExtendFrameIntoClientArea);
  ZT_BIND(g_dwmapi, DwmGetColorizationColor);
  ZT_BIND(g_dwmapi, DwmGetCompositionTimingInfo);
  ZT_BIND(g_dwmapi, DwmGetWindowAttribute);
  ZT_BIND(g_dwmapi, DwmIsCompositionEnabled);
  ZT_BIND(g_dwmapi, DwmModifyPreviousDxFrameDuration);
  ZT_BIND(g_dwmapi, DwmQueryThumbnailSourceSize);
  ZT_BIND(g_dwmapi, DwmRegisterThumbnail);
  ZT_BIND(g_dwmapi, DwmSetDxFrameDuration);
  ZT_BIND(g_dwmapi, DwmSetPresentParameters);
  ZT_BIND(g_dwmapi, DwmSetWindowAttribute);
  ZT_BIND(g_dwmapi, DwmUnregisterThumbnail);
  ZT_BIND(g_dwmapi, DwmUpdateThumbnailProperties);
  ZT_BIND(g_dwmapi, DwmSetIconicThumbnail);
  ZT_BIND(g_dwmapi, DwmSetIconicLivePreviewBitmap);
  ZT_BIND(g_dwmapi, DwmInvalidateIconicBitmaps);
  ZT_BIND(g_dwmapi, DwmAttachMilContent);
  ZT_BIND(g_dwmapi, DwmDetachMilContent);
  ZT_BIND(g_dwmapi, DwmFlush);

  // GetModuleHandleW adds no reference, so this handle stays local and must not go to FreeLibrary.
  HMODULE user32 = GetModuleHandleW(u"user32");
  ZT_BIND(user32, SetProcessDPIAware);
  ZT_BIND(user32, IsProcessDPIAware);
  ZT_BIND(user32, LogicalToPhysicalPoint);
  ZT_BIND(user32, PhysicalToLogicalPoint);
  ZT_BIND(user32, GetPhysicalCursorPos);
  ZT_BIND(user32, SetPhysicalCursorPos);
  ZT_BIND(user32, UpdateLayeredWindowIndirect);
  ZT_BIND(user32, SetThreadDpiAwarenessContext);
  ZT_BIND(user32, GetThreadDpiAwarenessContext);
  ZT_BIND(user32, GetWindowDpiAwarenessContext);
  ZT_BIND(user32, IsValidDpiAwarenessContext);
  ZT_BIND(user32, EnableNonClientDpiScaling);

  g_avrt = LoadLibraryW(u"avrt");
  ZT_BIND(g_avrt, AvSetMmMaxThreadCharacteristics);
  ZT_BIND(g_avrt, AvSetMmThreadCharacteristicsA);
  ZT_BIND(g_avrt, AvSetMmThreadPriority);
  ZT_BIND(g_avrt, AvQuerySystemResponsiveness);
  ZT_BIND(g_avrt, AvRevertMmThreadCharacteristics);
  ZT_BIND(g_avrt, AvRtCreateThreadOrderingGroup);
  ZT_BIND(g_avrt, AvRtCreateThreadOrderingGroupEx);
  ZT_BIND(g_avrt, AvRtDeleteThreadOrderingGroup);
  ZT_BIND(g_avrt, AvRtJoinThreadOrderingGroup);
  ZT_BIND(g_avrt, AvRtLeaveThreadOrderingGroup);
  ZT_BIND(g_avrt, AvRtWaitOnThreadOrderingGroup);

  HMODULE kernel32 = GetModuleHandleW(u"kernel32");
  ZT_BIND(kernel32, InitializeSRWLock);
  ZT_BIND(kernel32, ReleaseSRWLockExclusive);
  ZT_BIND(kernel32, ReleaseSRWLockShared);
  ZT_BIND(kernel32, AcquireSRWLockExclusive);
  ZT_BIND(kernel32, AcquireSRWLockShared);
  ZT_BIND(kernel32, TryAcquireSRWLockExclusive);
  ZT_BIND(kernel32, TryAcquireSRWLockShared);

  // LoadLibraryW adds a reference even when the library is already in the process, so this handle
  // needs its own release in VistaUtil_Fini.
  g_advapi32 = LoadLibraryW(u"advapi32");
  ZT_BIND(g_advapi32, RegCopyTreeW);

  g_powrprof = LoadLibraryW(u"PowrProf.dll");
  ZT_BIND(g_powrprof, PowerGetActiveScheme);
  ZT_BIND(g_powrprof, PowerSetActiveScheme);

  g_shcore = LoadLibraryW(u"SHCore.dll");
  ZT_BIND(g_shcore, GetDpiForMonitor);
  return true;
}

// Can run before any start or twice in a row, since null handles are skipped. No other thread may
// be calling through the pointers meanwhile: nothing here locks.
void VistaUtil_Fini() {
  DwmEnableBlurBehindWindow = nullptr;
  DwmEnableComposition = nullptr;
  DwmEnableMMCSS = nullptr;
  DwmExtendFrameIntoClientArea = nullptr;
  DwmGetColorizationColor = nullptr;
  DwmGetCompositionTimingInfo = nullptr;
  DwmGetWindowAttribute = nullptr;
  DwmIsCompositionEnabled = nullptr;
  DwmModifyPreviousDxFrameDuration = nullptr;
  DwmQueryThumbnailSourceSize = nullptr;
  DwmRegisterThumbnail = nullptr;
  DwmSetDxFrameDuration = nullptr;
  DwmSetPresentParameters = nullptr;
  DwmSetWindowAttribute = nullptr;
  DwmUnregisterThumbnail = nullptr;
  DwmUpdateThumbnailProperties = nullptr;
  DwmSetIconicThumbnail = nullptr;
  DwmSetIconicLivePreviewBitmap = nullptr;
  DwmInvalidateIconicBitmaps = nullptr;
  DwmAttachMilContent = nullptr;
  DwmDetachMilContent = nullptr;
  DwmFlush = nullptr;

  // These are reset although user32 stays loaded, so that after the finalization every function
  // reads as absent, whichever library it came from.
  SetProcessDPIAware = nullptr;
  IsProcessDPIAware = nullptr;
  LogicalToPhysicalPoint = nullptr;
  PhysicalToLogicalPoint = nullptr;
  GetPhysicalCursorPos = nullptr;
  SetPhysicalCursorPos = nullptr;
  UpdateLayeredWindowIndirect = nullptr;
  SetThreadDpiAwarenessContext = nullptr;
  GetThreadDpiAwarenessContext = nullptr;
  GetWindowDpiAwarenessContext = nullptr;
  IsValidDpiAwarenessContext = nullptr;
  EnableNonClientDpiScaling = nullptr;

  AvSetMmMaxThreadCharacteristics = nullptr;
  AvSetMmThreadCharacteristicsA = nullptr;
  AvSetMmThreadPriority = nullptr;
  AvQuerySystemResponsiveness = nullptr;
  AvRevertMmThreadCharacteristics = nullptr;
  AvRtCreateThreadOrderingGroup = nullptr;
  AvRtCreateThreadOrderingGroupEx = nullptr;
  AvRtDeleteThreadOrderingGroup = nullptr;
  AvRtJoinThreadOrderingGroup = nullptr;
  AvRtLeaveThreadOrderingGroup = nullptr;
  AvRtWaitOnThreadOrderingGroup = nullptr;

  InitializeSRWLock = nullptr;
  ReleaseSRWLockExclusive = nullptr;
  ReleaseSRWLockShared = nullptr;
  AcquireSRWLockExclusive = nullptr;
  AcquireSRWLockShared = nullptr;
  TryAcquireSRWLockExclusive = nullptr;
  TryAcquireSRWLockShared = nullptr;

  RegCopyTreeW = nullptr;
  PowerGetActiveScheme = nullptr;
  PowerSetActiveScheme = nullptr;
  GetDpiForMonitor = nullptr;

  // Comes after the resets: once a library is unloaded, a pointer left over would lead into
  // unmapped code.
  FreeOwn(g_dwmapi);
  FreeOwn(g_avrt);
  FreeOwn(g_advapi32);
  FreeOwn(g_powrprof);
  FreeOwn(g_shcore);
}

// The region value 1 is a marker, not a handle; BlurBehindWindowEx recognizes it and passes no
// region on.
bool BlurBehindWindow(HWND Wnd, bool Enable) {
  return BlurBehindWindowEx(Wnd, Enable, false, reinterpret_cast<HRGN>(static_cast<std::uintptr_t>(1)));
}

// False when the function is absent, composition is off or the call fails. Region is not deleted
// here.
bool BlurBehindWindowEx(HWND Wnd, bool Enable, bool TransitionOnMaximized, HRGN Region) {
  if (!DwmEnableBlurBehindWindow || !IsCompositionEnabled()) return false;
  DWM_BLURBEHIND bb{};
  // The flags name the fields the system is to read. The transition flag is always among them, so
  // passing false actively switches that setting off.
  bb.dwFlags = DWM_BB_ENABLE | DWM_BB_TRANSITIONONMAXIMIZED;
  bb.fEnable = Enable ? TRUE : FALSE;
  bb.fTransitionOnMaximized = TransitionOnMaximized ? TRUE : FALSE;
  auto r = reinterpret_cast<std::uintptr_t>(Region);
  // 0 and 1 both mean no region: hRgnBlur stays null and its flag unset. Any other value is taken
  // as a real region handle.
  if (r != 0 && r != 1) {
    bb.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION | DWM_BB_TRANSITIONONMAXIMIZED;
    bb.hRgnBlur = Region;
  }
  return DwmEnableBlurBehindWindow(Wnd, &bb) >= 0;
}

// Asks the system on each call, keeping no copy of the answer. A missing function or a failed
// query counts as off.
bool IsCompositionEnabled() {
  BOOL on = FALSE;
  return DwmIsCompositionEnabled && SUCCEEDED(DwmIsCompositionEnabled(&on)) && on;
}

// Tells only that the query function was bound; composition itself may still be off.
bool IsDwmAvailable() { return DwmIsCompositionEnabled != nullptr; }

// The caller must set Info.cbSize beforehand, as the system function requires. When that function
// is missing, Info stays untouched and E_NOTIMPL comes back, so one test for failure covers both
// cases.
HRESULT GetCompositionTiming(HWND Wnd, DWM_TIMING_INFO& Info) {
  return DwmGetCompositionTimingInfo ? DwmGetCompositionTimingInfo(Wnd, &Info) : E_NOTIMPL;
}

// Converts Point in place. Without the system function it keeps its logical coordinates, and the
// caller is not told.
void LogicalToPhysicalPt(HWND Wnd, POINT& Point) {
  if (LogicalToPhysicalPoint) LogicalToPhysicalPoint(Wnd, &Point);
}
