// Optional operating-system functions (module VistaUtil): functions of newer
// system versions, bound by name at load so that the plug-in still loads
// where one is missing. Each pointer below is named after its function and is
// null when its library or export is missing; callers test it before a call
// or go through the wrappers at the end, which fall back to a fixed result.
//
// Bound at load, in this order: "dwmapi" (loaded), "user32" (already loaded),
// "avrt" (loaded), "kernel32" (already loaded), "advapi32", "PowrProf.dll"
// and "SHCore.dll" (loaded). At unload every pointer is cleared and the
// libraries this module loaded are freed.
#pragma once

#include "win/dwm.h"
#include "win/registry.h"
#include "win/types.h"

// [gui] Module steps.
bool VistaUtil_Init();
void VistaUtil_Fini();

// dwmapi
using TDwmEnableBlurBehindWindow = HRESULT (*)(HWND hWnd, const DWM_BLURBEHIND* pBlurBehind);
using TDwmEnableComposition = HRESULT (*)(UINT uCompositionAction);
using TDwmEnableMMCSS = HRESULT (*)(BOOL fEnableMMCSS);
using TDwmExtendFrameIntoClientArea = HRESULT (*)(HWND hWnd, const MARGINS* pMarInset);
using TDwmGetColorizationColor = HRESULT (*)(DWORD* pcrColorization, BOOL* pfOpaqueBlend);
using TDwmGetCompositionTimingInfo = HRESULT (*)(HWND hwnd, DWM_TIMING_INFO* pTimingInfo);
using TDwmGetWindowAttribute = HRESULT (*)(HWND hwnd, DWORD dwAttribute, void* pvAttribute, DWORD cbAttribute);
using TDwmIsCompositionEnabled = HRESULT (*)(BOOL* pfEnabled);
using TDwmModifyPreviousDxFrameDuration = HRESULT (*)(HWND hwnd, INT cRefreshes, BOOL fRelative);
using TDwmQueryThumbnailSourceSize = HRESULT (*)(HTHUMBNAIL hThumbnail, SIZE* pSize);
using TDwmRegisterThumbnail = HRESULT (*)(HWND hwndDestination, HWND hwndSource, HTHUMBNAIL* phThumbnailId);
using TDwmSetDxFrameDuration = HRESULT (*)(HWND hwnd, INT cRefreshes);
using TDwmSetPresentParameters = HRESULT (*)(HWND hwnd, DWM_PRESENT_PARAMETERS* pPresentParams);
using TDwmSetWindowAttribute = HRESULT (*)(HWND hwnd, DWORD dwAttribute, const void* pvAttribute, DWORD cbAttribute);
using TDwmUnregisterThumbnail = HRESULT (*)(HTHUMBNAIL hThumbnailId);
using TDwmUpdateThumbnailProperties = HRESULT (*)(HTHUMBNAIL hThumbnailId,
                                                  const DWM_THUMBNAIL_PROPERTIES* ptnProperties);
using TDwmSetIconicThumbnail = HRESULT (*)(HWND hwnd, HBITMAP hbmp, DWORD dwSITFlags);
using TDwmSetIconicLivePreviewBitmap = HRESULT (*)(HWND hwnd, HBITMAP hbmp, POINT* pptClient, DWORD dwSITFlags);
using TDwmInvalidateIconicBitmaps = HRESULT (*)(HWND hwnd);
using TDwmAttachMilContent = HRESULT (*)(HWND hwnd);
using TDwmDetachMilContent = HRESULT (*)(HWND hwnd);
using TDwmFlush = HRESULT (*)();

extern TDwmEnableBlurBehindWindow DwmEnableBlurBehindWindow;
extern TDwmEnableComposition DwmEnableComposition;
extern TDwmEnableMMCSS DwmEnableMMCSS;
extern TDwmExtendFrameIntoClientArea DwmExtendFrameIntoClientArea;
extern TDwmGetColorizationColor DwmGetColorizationColor;
extern TDwmGetCompositionTimingInfo DwmGetCompositionTimingInfo;
extern TDwmGetWindowAttribute DwmGetWindowAttribute;
extern TDwmIsCompositionEnabled DwmIsCompositionEnabled;
extern TDwmModifyPreviousDxFrameDuration DwmModifyPreviousDxFrameDuration;
extern TDwmQueryThumbnailSourceSize DwmQueryThumbnailSourceSize;
extern TDwmRegisterThumbnail DwmRegisterThumbnail;
extern TDwmSetDxFrameDuration DwmSetDxFrameDuration;
extern TDwmSetPresentParameters DwmSetPresentParameters;
extern TDwmSetWindowAttribute DwmSetWindowAttribute;
extern TDwmUnregisterThumbnail DwmUnregisterThumbnail;
extern TDwmUpdateThumbnailProperties DwmUpdateThumbnailProperties;
extern TDwmSetIconicThumbnail DwmSetIconicThumbnail;
extern TDwmSetIconicLivePreviewBitmap DwmSetIconicLivePreviewBitmap;
extern TDwmInvalidateIconicBitmaps DwmInvalidateIconicBitmaps;
extern TDwmAttachMilContent DwmAttachMilContent;
extern TDwmDetachMilContent DwmDetachMilContent;
extern TDwmFlush DwmFlush;

// user32
using TSetProcessDPIAware = BOOL (*)();
using TIsProcessDPIAware = BOOL (*)();
using TLogicalToPhysicalPoint = BOOL (*)(HWND hWnd, POINT* lpPoint);
using TPhysicalToLogicalPoint = BOOL (*)(HWND hWnd, POINT* lpPoint);
using TGetPhysicalCursorPos = BOOL (*)(POINT* lpPoint);
using TSetPhysicalCursorPos = BOOL (*)(int X, int Y);
using TUpdateLayeredWindowIndirect = BOOL (*)(HWND hWnd, const UPDATELAYEREDWINDOWINFO* pULWInfo);
using TSetThreadDpiAwarenessContext = DPI_AWARENESS_CONTEXT (*)(DPI_AWARENESS_CONTEXT dpiContext);
using TGetThreadDpiAwarenessContext = DPI_AWARENESS_CONTEXT (*)();
using TGetWindowDpiAwarenessContext = DPI_AWARENESS_CONTEXT (*)(HWND hwnd);
using TIsValidDpiAwarenessContext = BOOL (*)(DPI_AWARENESS_CONTEXT value);
using TEnableNonClientDpiScaling = BOOL (*)(HWND hwnd);

extern TSetProcessDPIAware SetProcessDPIAware;
extern TIsProcessDPIAware IsProcessDPIAware;
extern TLogicalToPhysicalPoint LogicalToPhysicalPoint;
extern TPhysicalToLogicalPoint PhysicalToLogicalPoint;
extern TGetPhysicalCursorPos GetPhysicalCursorPos;
extern TSetPhysicalCursorPos SetPhysicalCursorPos;
extern TUpdateLayeredWindowIndirect UpdateLayeredWindowIndirect;
extern TSetThreadDpiAwarenessContext SetThreadDpiAwarenessContext;
extern TGetThreadDpiAwarenessContext GetThreadDpiAwarenessContext;
extern TGetWindowDpiAwarenessContext GetWindowDpiAwarenessContext;
extern TIsValidDpiAwarenessContext IsValidDpiAwarenessContext;
extern TEnableNonClientDpiScaling EnableNonClientDpiScaling;

// avrt (the names as bound; the ones without an A/W suffix find nothing on
// the platform either)
using TAvSetMmMaxThreadCharacteristics = HANDLE (*)(LPCSTR FirstTask, LPCSTR SecondTask, DWORD* TaskIndex);
using TAvSetMmThreadCharacteristicsA = HANDLE (*)(LPCSTR TaskName, DWORD* TaskIndex);
using TAvSetMmThreadPriority = BOOL (*)(HANDLE AvrtHandle, AVRT_PRIORITY Priority);
using TAvQuerySystemResponsiveness = BOOL (*)(HANDLE AvrtHandle, ULONG* SystemResponsivenessValue);
using TAvRevertMmThreadCharacteristics = BOOL (*)(HANDLE AvrtHandle);
using TAvRtCreateThreadOrderingGroup = BOOL (*)(HANDLE* Context, LARGE_INTEGER* Period, GUID* ThreadOrderingGuid,
                                                LARGE_INTEGER* Timeout);
using TAvRtCreateThreadOrderingGroupEx = BOOL (*)(HANDLE* Context, LARGE_INTEGER* Period, GUID* ThreadOrderingGuid,
                                                  LARGE_INTEGER* Timeout, LPCSTR TaskName);
using TAvRtDeleteThreadOrderingGroup = BOOL (*)(HANDLE Context);
using TAvRtJoinThreadOrderingGroup = BOOL (*)(HANDLE* Context, GUID* ThreadOrderingGuid, BOOL Before);
using TAvRtLeaveThreadOrderingGroup = BOOL (*)(HANDLE Context);
using TAvRtWaitOnThreadOrderingGroup = BOOL (*)(HANDLE Context);

extern TAvSetMmMaxThreadCharacteristics AvSetMmMaxThreadCharacteristics;
extern TAvSetMmThreadCharacteristicsA AvSetMmThreadCharacteristicsA;
extern TAvSetMmThreadPriority AvSetMmThreadPriority;
extern TAvQuerySystemResponsiveness AvQuerySystemResponsiveness;
extern TAvRevertMmThreadCharacteristics AvRevertMmThreadCharacteristics;
extern TAvRtCreateThreadOrderingGroup AvRtCreateThreadOrderingGroup;
extern TAvRtCreateThreadOrderingGroupEx AvRtCreateThreadOrderingGroupEx;
extern TAvRtDeleteThreadOrderingGroup AvRtDeleteThreadOrderingGroup;
extern TAvRtJoinThreadOrderingGroup AvRtJoinThreadOrderingGroup;
extern TAvRtLeaveThreadOrderingGroup AvRtLeaveThreadOrderingGroup;
extern TAvRtWaitOnThreadOrderingGroup AvRtWaitOnThreadOrderingGroup;

// kernel32
using TInitializeSRWLock = void (*)(PSRWLOCK SRWLock);
using TReleaseSRWLockExclusive = void (*)(PSRWLOCK SRWLock);
using TReleaseSRWLockShared = void (*)(PSRWLOCK SRWLock);
using TAcquireSRWLockExclusive = void (*)(PSRWLOCK SRWLock);
using TAcquireSRWLockShared = void (*)(PSRWLOCK SRWLock);
using TTryAcquireSRWLockExclusive = BOOLEAN (*)(PSRWLOCK SRWLock);
using TTryAcquireSRWLockShared = BOOLEAN (*)(PSRWLOCK SRWLock);

extern TInitializeSRWLock InitializeSRWLock;
extern TReleaseSRWLockExclusive ReleaseSRWLockExclusive;
extern TReleaseSRWLockShared ReleaseSRWLockShared;
extern TAcquireSRWLockExclusive AcquireSRWLockExclusive;
extern TAcquireSRWLockShared AcquireSRWLockShared;
extern TTryAcquireSRWLockExclusive TryAcquireSRWLockExclusive;
extern TTryAcquireSRWLockShared TryAcquireSRWLockShared;

// advapi32
using TRegCopyTreeW = LSTATUS (*)(HKEY hKeySrc, LPCWSTR lpSubKey, HKEY hKeyDest);
extern TRegCopyTreeW RegCopyTreeW;

// PowrProf.dll
using TPowerGetActiveScheme = DWORD (*)(HKEY UserRootPowerKey, GUID** ActivePolicyGuid);
using TPowerSetActiveScheme = DWORD (*)(HKEY UserRootPowerKey, const GUID* SchemeGuid);
extern TPowerGetActiveScheme PowerGetActiveScheme;
extern TPowerSetActiveScheme PowerSetActiveScheme;

// SHCore.dll
using TGetDpiForMonitor = HRESULT (*)(HMONITOR hmonitor, MONITOR_DPI_TYPE dpiType, UINT* dpiX, UINT* dpiY);
extern TGetDpiForMonitor GetDpiForMonitor;

// [gui] BlurBehindWindowEx(Wnd, Enable, false, no region).
bool BlurBehindWindow(HWND Wnd, bool Enable);
// [gui] Switches the glass blur behind a window. False, calling nothing, when
// DwmEnableBlurBehindWindow is missing or composition is off; else true when
// the call succeeds. Region 0 and 1 both mean the whole window.
bool BlurBehindWindowEx(HWND Wnd, bool Enable, bool TransitionOnMaximized, HRGN Region);
// [any] True when DwmIsCompositionEnabled is bound, succeeds and reports
// composition on.
bool IsCompositionEnabled();
// [any] True when DwmIsCompositionEnabled is bound.
bool IsDwmAvailable();
// [any] DwmGetCompositionTimingInfo(Wnd, Info) when bound, else E_NOTIMPL.
// The caller sets Info.cbSize to 292 first.
HRESULT GetCompositionTiming(HWND Wnd, DWM_TIMING_INFO& Info);
// [gui] LogicalToPhysicalPoint(Wnd, Point) when bound; else Point stays.
void LogicalToPhysicalPt(HWND Wnd, POINT& Point);
