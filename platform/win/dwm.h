// Types of the optional system functions that the system binds by name from
// the built-in modules "dwmapi", "user32", "kernel32", "avrt", "advapi32",
// "PowrProf.dll" and "SHCore.dll" (none of them is declared as a function:
// callers reach them only through GetProcAddress), and the switches with which
// tests shape those modules: desktop composition on or off and its refresh
// rate, the raw monitor density, the process's DPI awareness, and the record
// of blur-behind calls. Whether a module exists at all is switched with
// zt::platform::SetSystemModuleAvailable (win/kernel.h).
//
// The built-in modules export only what this stand-in can honour:
//   dwmapi    DwmIsCompositionEnabled, DwmGetCompositionTimingInfo,
//             DwmEnableBlurBehindWindow (recorded),
//             DwmExtendFrameIntoClientArea (recorded), DwmFlush
//   user32    SetProcessDPIAware, IsProcessDPIAware, LogicalToPhysicalPoint,
//             PhysicalToLogicalPoint (both the identity: the display runs at
//             100 %), GetPhysicalCursorPos, SetPhysicalCursorPos (over the
//             cursor of win/input.h), UpdateLayeredWindow, and the touch and
//             gesture functions of win/touch.h (GetTouchInputInfo,
//             CloseTouchInputHandle, RegisterTouchHitTestingWindow,
//             EvaluateProximityToRect, PackTouchHitTestingProximityEvaluation,
//             SetGestureConfig, GetGestureInfo, CloseGestureInfoHandle)
//   kernel32  the slim reader/writer lock calls, GlobalMemoryStatusEx
//   avrt      AvSetMmThreadCharacteristicsA, AvRevertMmThreadCharacteristics,
//             AvSetMmThreadPriority, AvQuerySystemResponsiveness
//   SHCore    GetDpiForMonitor
//   advapi32, PowrProf.dll: present, with none of the functions bound by name
// Everything else is missing, as on an older system.
#pragma once

#include <cstdint>
#include <vector>

#include "win/types.h"

// ---- dwmapi ----

#pragma pack(push, 1)
struct UNSIGNED_RATIO {
  UINT uiNumerator;
  UINT uiDenominator;
};

using QPC_TIME = ULONGLONG;
using DWM_FRAME_COUNT = ULONGLONG;

// Desktop composition timing; the caller sets cbSize to 292 first.
struct DWM_TIMING_INFO {
  UINT cbSize{};
  UNSIGNED_RATIO rateRefresh{};
  QPC_TIME qpcRefreshPeriod{};
  UNSIGNED_RATIO rateCompose{};
  QPC_TIME qpcVBlank{};
  DWM_FRAME_COUNT cRefresh{};
  UINT cDXRefresh{};
  QPC_TIME qpcCompose{};
  DWM_FRAME_COUNT cFrame{};
  UINT cDXPresent{};
  DWM_FRAME_COUNT cRefreshFrame{};
  DWM_FRAME_COUNT cFrameSubmitted{};
  UINT cDXPresentSubmitted{};
  DWM_FRAME_COUNT cFrameConfirmed{};
  UINT cDXPresentConfirmed{};
  DWM_FRAME_COUNT cRefreshConfirmed{};
  UINT cDXRefreshConfirmed{};
  DWM_FRAME_COUNT cFramesLate{};
  UINT cFramesOutstanding{};
  DWM_FRAME_COUNT cFrameDisplayed{};
  QPC_TIME qpcFrameDisplayed{};
  DWM_FRAME_COUNT cRefreshFrameDisplayed{};
  DWM_FRAME_COUNT cFrameComplete{};
  QPC_TIME qpcFrameComplete{};
  DWM_FRAME_COUNT cFramePending{};
  QPC_TIME qpcFramePending{};
  DWM_FRAME_COUNT cFramesDisplayed{};
  DWM_FRAME_COUNT cFramesComplete{};
  DWM_FRAME_COUNT cFramesPending{};
  DWM_FRAME_COUNT cFramesAvailable{};
  DWM_FRAME_COUNT cFramesDropped{};
  DWM_FRAME_COUNT cFramesMissed{};
  DWM_FRAME_COUNT cRefreshNextDisplayed{};
  DWM_FRAME_COUNT cRefreshNextPresented{};
  DWM_FRAME_COUNT cRefreshesDisplayed{};
  DWM_FRAME_COUNT cRefreshesPresented{};
  DWM_FRAME_COUNT cRefreshStarted{};
  ULONGLONG cPixelsReceived{};
  ULONGLONG cPixelsDrawn{};
  DWM_FRAME_COUNT cBuffersEmpty{};
};

struct DWM_BLURBEHIND {
  DWORD dwFlags;
  BOOL fEnable;
  HRGN hRgnBlur;
  BOOL fTransitionOnMaximized;
};
#pragma pack(pop)
static_assert(sizeof(DWM_TIMING_INFO) == 292);
static_assert(sizeof(DWM_BLURBEHIND) == 20);

constexpr DWORD DWM_BB_ENABLE = 0x1;
constexpr DWORD DWM_BB_BLURREGION = 0x2;
constexpr DWORD DWM_BB_TRANSITIONONMAXIMIZED = 0x4;

constexpr HRESULT DWM_E_COMPOSITIONDISABLED = static_cast<HRESULT>(0x80263001u);

// The insets of a frame extended into the client area; -1 on every side
// makes the whole window a sheet of glass.
struct MARGINS {
  int cxLeftWidth;
  int cxRightWidth;
  int cyTopHeight;
  int cyBottomHeight;
};
static_assert(sizeof(MARGINS) == 16);

using HTHUMBNAIL = HANDLE;
struct DWM_THUMBNAIL_PROPERTIES;  // only pointers to these pass through bound, uncalled functions
struct DWM_PRESENT_PARAMETERS;

// ---- user32 ----

struct DPI_AWARENESS_CONTEXT__ {
  int unused;
};
using DPI_AWARENESS_CONTEXT = DPI_AWARENESS_CONTEXT__*;
struct UPDATELAYEREDWINDOWINFO;

// ---- kernel32 ----

// A slim reader/writer lock: one pointer-sized word, zero when free, so it can
// be initialized statically.
struct SRWLOCK {
  void* Ptr;
};
using PSRWLOCK = SRWLOCK*;
constexpr SRWLOCK SRWLOCK_INIT{nullptr};

struct MEMORYSTATUSEX {
  DWORD dwLength;  // set to sizeof(MEMORYSTATUSEX) by the caller
  DWORD dwMemoryLoad;
  ULONGLONG ullTotalPhys;
  ULONGLONG ullAvailPhys;
  ULONGLONG ullTotalPageFile;
  ULONGLONG ullAvailPageFile;
  ULONGLONG ullTotalVirtual;
  ULONGLONG ullAvailVirtual;
  ULONGLONG ullAvailExtendedVirtual;
};
static_assert(sizeof(MEMORYSTATUSEX) == 64);

// ---- avrt ----

enum AVRT_PRIORITY : int {
  AVRT_PRIORITY_VERYLOW = -2,
  AVRT_PRIORITY_LOW = -1,
  AVRT_PRIORITY_NORMAL = 0,
  AVRT_PRIORITY_HIGH = 1,
  AVRT_PRIORITY_CRITICAL = 2,
};

// ---- SHCore ----

enum MONITOR_DPI_TYPE : int {
  MDT_EFFECTIVE_DPI = 0,
  MDT_ANGULAR_DPI = 1,
  MDT_RAW_DPI = 2,
  MDT_DEFAULT = MDT_EFFECTIVE_DPI,
};

namespace zt::platform {

// [test] Desktop composition (on by default, as on current systems).
void SetCompositionEnabled(bool Enabled);
bool CompositionEnabled();
// [test] The composition refresh rate as a fraction in Hz (default 60/1).
void SetCompositionRate(UINT Numerator, UINT Denominator);

// [test] The raw density (MDT_RAW_DPI) that GetDpiForMonitor reports for
// every monitor (default 96; 0 makes that call fail). The effective and
// angular densities stay 96: the display runs at 100 %.
void SetMonitorRawDpi(UINT Dpi);
// [test] IsProcessDPIAware's answer (default true, as for a host that
// declares itself aware; SetProcessDPIAware also sets it).
void SetProcessDpiAware(bool Aware);

// One DwmEnableBlurBehindWindow call as the module received it.
struct BlurBehindCall {
  HWND Wnd;
  DWM_BLURBEHIND Blur;
};
// [test] The calls recorded so far, oldest first, and their reset.
std::vector<BlurBehindCall> BlurBehindCalls();
void ClearBlurBehindCalls();

// One DwmExtendFrameIntoClientArea call as the module received it (calls
// with a null inset record are refused with E_INVALIDARG and not recorded).
// The call answers E_HANDLE for a window that does not exist and
// DWM_E_COMPOSITIONDISABLED while composition is off; only a call that
// succeeds changes the window's frame.
struct ExtendFrameCall {
  HWND Wnd;
  MARGINS Margins;
};
// [test] The calls recorded so far, oldest first; their reset also forgets
// every window's frame.
std::vector<ExtendFrameCall> ExtendFrameCalls();
void ClearExtendFrameCalls();
// [test] True when the window's frame is extended now (the last successful
// call gave non-zero insets), with those insets.
bool ExtendedFrameOf(HWND Wnd, MARGINS* Margins);

}  // namespace zt::platform
