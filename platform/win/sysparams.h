// System settings and display facts of the Windows subset: SystemParametersInfoW,
// GetSystemMetrics, EnumDisplaySettingsW, and RedrawWindow (painted in paint.cpp).
//
// The display is headless: one monitor whose size, work area and refresh
// rate are test settings (defaults 1920 x 1080, a 40-pixel task bar at the
// bottom, 60 Hz). System metrics are those of 96 pixels per inch. Settings
// changed with SPI_SET* last for the process; nothing is written anywhere,
// whatever SPIF_UPDATEINIFILE says (the call is recorded so tests can see it).
#pragma once

#include <cstddef>
#include <vector>

#include "win/types.h"

// SystemParametersInfoW actions.
constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;
constexpr UINT SPI_GETKEYBOARDDELAY = 0x0016;
constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETANIMATION = 0x0048;
constexpr UINT SPI_SETANIMATION = 0x0049;
constexpr UINT SPI_GETMOUSEHOVERWIDTH = 0x0062;
constexpr UINT SPI_GETMOUSEHOVERHEIGHT = 0x0064;
constexpr UINT SPI_GETMOUSEHOVERTIME = 0x0066;
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
constexpr UINT SPI_GETMENUSHOWDELAY = 0x006A;
constexpr UINT SPI_GETWHEELSCROLLCHARS = 0x006C;
constexpr UINT SPI_GETCURSORSHADOW = 0x101A;
constexpr UINT SPI_GETCLIENTAREAANIMATION = 0x1042;

// SystemParametersInfoW fWinIni flags.
constexpr UINT SPIF_UPDATEINIFILE = 0x0001;
constexpr UINT SPIF_SENDCHANGE = 0x0002;

// The record of SPI_GETANIMATION and SPI_SETANIMATION; cbSize and uiParam
// must both be sizeof(ANIMATIONINFO).
struct ANIMATIONINFO {
  UINT cbSize{};
  int iMinAnimate{};  // non-zero: minimize and restore are animated
};
static_assert(sizeof(ANIMATIONINFO) == 8);

// [any] SPI_GETWORKAREA (pvParam: RECT*), SPI_GETANIMATION/SPI_SETANIMATION
// (pvParam: ANIMATIONINFO*), and the simple GET actions above, which write a
// UINT (the counts and times) or a BOOL (the switches) to pvParam. FALSE with
// ERROR_INVALID_PARAMETER for a null pvParam, a wrong record size or an
// unknown action, or when a test made the action fail.
BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);

// GetSystemMetrics indexes.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYFIXEDFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CXSIZEFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CYSIZEFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_MOUSEWHEELPRESENT = 75;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
constexpr int SM_CXFOCUSBORDER = 83;
constexpr int SM_CYFOCUSBORDER = 84;
constexpr int SM_CXPADDEDBORDER = 92;
constexpr int SM_DIGITIZER = 94;
constexpr int SM_MAXIMUMTOUCHES = 95;
constexpr int SM_REMOTESESSION = 0x1000;

// [any] A system metric; 0 for an unknown index (as on the platform).
int GetSystemMetrics(int nIndex);

// Display modes.
constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
constexpr DWORD ENUM_REGISTRY_SETTINGS = 0xFFFFFFFEu;

constexpr DWORD DM_POSITION = 0x00000020;
constexpr DWORD DM_DISPLAYORIENTATION = 0x00000080;
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

struct POINTL {
  LONG x;
  LONG y;
};

// The device-mode record as the platform lays it out (220 bytes with the
// wide device and form names). The printer and display fields share the
// union after dmFields.
struct DEVMODEW {
  WCHAR dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  union {
    struct {
      short dmOrientation;
      short dmPaperSize;
      short dmPaperLength;
      short dmPaperWidth;
      short dmScale;
      short dmCopies;
      short dmDefaultSource;
      short dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  WCHAR dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmPosition) == 76);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmPelsWidth) == 172);
static_assert(offsetof(DEVMODEW, dmDisplayFrequency) == 184);

// [any] The current mode (ENUM_CURRENT_SETTINGS or ENUM_REGISTRY_SETTINGS) or
// mode iModeNum of the display's list (the headless display has one mode, 0).
// lpszDeviceName is null or "\\.\DISPLAY1". The caller sets dmSize (at least
// up to and including dmDisplayFrequency) and dmDriverExtra; only fields
// within dmSize are written. FALSE for another device, a mode past the list,
// a null or too short record, or when a test made it fail.
BOOL EnumDisplaySettingsW(LPCWSTR lpszDeviceName, DWORD iModeNum, DEVMODEW* lpDevMode);

// RedrawWindow flags.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// [gui] On the window's own thread: invalidates or validates part of a window
// (rectangle or region in client coordinates; neither: the whole client area)
// and its children as the flags say (see paint.h); every call is also recorded
// (see zt::platform::RedrawCalls). FALSE with ERROR_INVALID_WINDOW_HANDLE for a
// window that does not exist; a null window stands for the desktop (every
// top-level window, wholly).
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);

namespace zt::platform {

// [test] Screen size in pixels. The work area follows it (the screen less a
// 40-pixel task bar at the bottom) until SetWorkArea sets one of its own.
// Both, and ResetSystemParameters, tell the monitor listeners (windowing.h).
void SetScreenSize(int Width, int Height);
// [test] The work area that SPI_GETWORKAREA reports.
void SetWorkArea(const RECT& Area);
// [test] Refresh rate of the current display mode, in Hz (0: the driver does
// not say, as some virtual displays do).
void SetDisplayFrequency(DWORD Hz);
// [test] Makes EnumDisplaySettingsW fail or work again.
void SetEnumDisplaySettingsFails(bool Fails);
// [test] Makes one SystemParametersInfoW action fail or work again.
void SetSystemParametersFails(UINT Action, bool Fails);
// [test] The value a simple SPI_GET action (or SPI_GETANIMATION) reports.
void SetSystemParameter(UINT GetAction, UINT Value);
// [test] Overrides one system metric (SM_CXSCREEN and SM_CYSCREEN follow
// SetScreenSize instead).
void SetSystemMetric(int Index, int Value);
// [test] Every display and system setting back to its default, logs cleared.
void ResetSystemParameters();

// One SystemParametersInfoW call, as made.
struct SystemParametersCall {
  UINT Action;
  UINT UiParam;
  UINT WinIni;
};
// [test] The calls since the last reset, oldest first.
std::vector<SystemParametersCall> SystemParametersCalls();

// One RedrawWindow call, as made.
struct RedrawCall {
  HWND Wnd;
  bool HasRect;
  RECT Rect;  // valid when HasRect
  HRGN Rgn;
  UINT Flags;
};
// [test] The RedrawWindow calls since the last reset or ClearRedrawCalls.
std::vector<RedrawCall> RedrawCalls();
void ClearRedrawCalls();

}  // namespace zt::platform
