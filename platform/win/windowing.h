// Windows as a headless window manager keeps them: styles, the parent and
// owner tree, z-order, showing and hiding, positions and sizes with the
// WM_WINDOWPOS* protocol, the non-client frame, hit testing, focus,
// activation, mouse capture, the cursor, thread hooks, monitors, the
// clipboard and the caret.
//
// Invariants:
// - Coordinates: a child window's rectangle is kept in its parent's client
//   coordinates, a top-level window's in screen coordinates. The client
//   rectangle is what WM_NCCALCSIZE left of the window rectangle.
// - Z-order: siblings are kept top first; a new window goes on top of its
//   siblings (top-level WS_EX_TOPMOST windows stay above the others). Hit
//   testing and painting follow that order.
// - One input state for the process: the active window, the focus and the
//   capture are each one window (the system has one GUI thread).
// - No lock is held while a window procedure or a hook runs.
// - A window created with style 0 has no frame: WS_OVERLAPPED does not get
//   the implicit caption it gets on the platform, so tests place client
//   areas exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "win/messages.h"
#include "win/types.h"

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_POPUPWINDOW = 0x80880000;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_COMPOSITED = 0x02000000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_DROPSHADOW = 0x00020000;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// More messages (numbers as on the platform).
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_NCXBUTTONDOWN = 0x00AB;
constexpr UINT WM_NCXBUTTONUP = 0x00AC;
constexpr UINT WM_NCXBUTTONDBLCLK = 0x00AD;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_UNICHAR = 0x0109;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_NCMOUSELEAVE = 0x02A2;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_TABLET_QUERYSYSTEMGESTURESTATUS = 0x02CC;

// The edge a WM_SIZING drag moves (wParam; lParam: the proposed window
// rectangle, a RECT* the window may change).
constexpr WPARAM WMSZ_LEFT = 1;
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

// The pen and touch services a window switches off in its answer to
// WM_TABLET_QUERYSYSTEMGESTURESTATUS (0: all of them on).
constexpr LRESULT TABLET_DISABLE_PRESSANDHOLD = 0x00000001;
constexpr LRESULT TABLET_DISABLE_PENTAPFEEDBACK = 0x00000008;
constexpr LRESULT TABLET_DISABLE_PENBARRELFEEDBACK = 0x00000010;
constexpr LRESULT TABLET_DISABLE_TOUCHUIFORCEON = 0x00000100;
constexpr LRESULT TABLET_DISABLE_TOUCHUIFORCEOFF = 0x00000200;
constexpr LRESULT TABLET_DISABLE_TOUCHSWITCH = 0x00008000;
constexpr LRESULT TABLET_DISABLE_FLICKS = 0x00010000;
constexpr LRESULT TABLET_DISABLE_SMOOTHSCROLLING = 0x00080000;
constexpr LRESULT TABLET_DISABLE_FLICKFALLBACKKEYS = 0x00100000;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
constexpr UINT SWP_DEFERERASE = 0x2000;
constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;  // in WM_WINDOWPOSCHANGED: the client size stayed
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;  // in WM_WINDOWPOSCHANGED: the client origin stayed

#define HWND_TOP (reinterpret_cast<HWND>(static_cast<LONG_PTR>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<LONG_PTR>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2)))

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
static_assert(sizeof(WINDOWPOS) == 40);

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};
static_assert(sizeof(NCCALCSIZE_PARAMS) == 56);

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};
static_assert(sizeof(MINMAXINFO) == 40);

struct WINDOWPLACEMENT {
  UINT length{};
  UINT flags{};
  UINT showCmd{};
  POINT ptMinPosition{};
  POINT ptMaxPosition{};
  RECT rcNormalPosition{};
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);

// GetWindow / GetAncestor / ChildWindowFromPointEx.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GW_ENABLEDPOPUP = 6;
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;
constexpr UINT CWP_ALL = 0x0000;
constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
constexpr UINT CWP_SKIPDISABLED = 0x0002;
constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

// Hit-test codes (WM_NCHITTEST results).
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTGROWBOX = 4;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTCLOSE = 20;

// WM_MOUSEACTIVATE results, WM_ACTIVATE kinds.
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

// [gui] Tree and state, on the window's own thread.
HWND GetParent(HWND hWnd);                           // the parent of a child, the owner of a top-level window
HWND SetParent(HWND hWndChild, HWND hWndNewParent);  // null: the desktop (a top-level window)
HWND GetWindow(HWND hWnd, UINT uCmd);
HWND GetAncestor(HWND hwnd, UINT gaFlags);
HWND GetTopWindow(HWND hWnd);
HWND GetDesktopWindow();
BOOL IsChild(HWND hWndParent, HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);  // WS_VISIBLE on the window and every ancestor
BOOL IsWindowEnabled(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);  // sends WM_ENABLE; returns TRUE when it was disabled
BOOL IsIconic(HWND hWnd);
BOOL IsZoomed(HWND hWnd);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);

// [gui] Showing and placing, on the window's own thread. WM_WINDOWPOSCHANGING
// may change the WINDOWPOS it is given; the change (position, size, order,
// flags) is what happens.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL BringWindowToTop(HWND hWnd);
ZT_DECLARE_HANDLE(HDWP);
HDWP BeginDeferWindowPos(int nNumWindows);
HDWP DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags);
BOOL EndDeferWindowPos(HDWP hWinPosInfo);  // applies the positions in the order they were deferred
BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);
BOOL GetWindowRect(HWND hWnd, RECT* lpRect);  // screen coordinates
BOOL GetClientRect(HWND hWnd, RECT* lpRect);  // (0, 0, width, height) of the client area
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, POINT* lpPoints, UINT cPoints);  // null: the screen
BOOL AdjustWindowRectEx(RECT* lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
// [gui] On the window's own thread: only one window may be locked; FALSE while
// another is.
BOOL LockWindowUpdate(HWND hWndLock);

// [any] The deepest visible, enabled-or-not window under a screen point,
// found in z-order; a window answering WM_NCHITTEST with HTTRANSPARENT lets
// the windows below it (siblings first) have the point.
HWND WindowFromPoint(POINT Point);
HWND ChildWindowFromPoint(HWND hWndParent, POINT Point);  // Point in the parent's client coordinates
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
HWND RealChildWindowFromPoint(HWND hwndParent, POINT ptParentClientCoords);

// [gui] Focus, activation and capture, on the window's own thread.
HWND SetFocus(HWND hWnd);  // returns the window that had it
HWND GetFocus();
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Cursors.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)
// [any] The system cursors are fixed handles; a module's own cursor
// resources do not exist here (null, ERROR_RESOURCE_NAME_NOT_FOUND).
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
HCURSOR SetCursor(HCURSOR hCursor);  // returns the previous cursor
HCURSOR GetCursor();
int ShowCursor(BOOL bShow);           // the display counter after the change
BOOL ClipCursor(const RECT* lpRect);  // null: no clip
BOOL GetClipCursor(RECT* lpRect);     // the screen when not clipped
DWORD GetMessagePos();                // cursor position of the last message, packed like lParam
LPARAM GetMessageExtraInfo();
// The extra information of mouse messages the system made from pen or touch
// input: (info & MI_WP_SIGNATURE_MASK) == MI_WP_SIGNATURE, with
// MI_WP_TOUCH_BIT set for touch (clear: pen).
constexpr ULONG_PTR MI_WP_SIGNATURE = 0xFF515700;
constexpr ULONG_PTR MI_WP_SIGNATURE_MASK = 0xFFFFFF00;
constexpr ULONG_PTR MI_WP_TOUCH_BIT = 0x80;

// Mouse tracking: WM_MOUSELEAVE when the mouse leaves a window's client
// area, WM_NCMOUSELEAVE (with TME_NONCLIENT) when it leaves the non-client
// area. One window is tracked at a time; a message or a move of the mouse
// elsewhere (onto another window, a child window, the other area of the
// same window, or no window) ends the tracking with the leave message.
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
static_assert(sizeof(TRACKMOUSEEVENT) == 24);
// [gui] TME_LEAVE (with TME_NONCLIENT for the non-client
// area) starts tracking hwndTrack; when the mouse is not over that area of
// the window now, the leave message is posted at once. TME_CANCEL ends the
// tracking of hwndTrack without a message; TME_QUERY fills the structure
// with the current tracking (flags 0 and no window when none). Hover
// tracking is not kept: TME_HOVER fails with ERROR_INVALID_PARAMETER, as do
// a wrong cbSize and a null pointer; a window that does not exist fails with
// ERROR_INVALID_WINDOW_HANDLE.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* lpEventTrack);
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT uInterval);  // 0: the default, 500 ms

// Layered windows: recorded, not composed. UpdateLayeredWindow keeps the
// picture it is given (hdcSrc at pptSrc, psize pixels; hdcSrc null: only the
// position, size and blend change) so tests can read it (LayeredOf).
constexpr DWORD LWA_COLORKEY = 0x00000001;
constexpr DWORD LWA_ALPHA = 0x00000002;
constexpr DWORD ULW_COLORKEY = 0x00000001;
constexpr DWORD ULW_ALPHA = 0x00000002;
constexpr DWORD ULW_OPAQUE = 0x00000004;
// [gui] On the window's own thread: its layered-window attributes and contents.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
BOOL UpdateLayeredWindow(HWND hWnd, HDC hdcDst, POINT* pptDst, SIZE* psize, HDC hdcSrc, POINT* pptSrc, COLORREF crKey,
                         BLENDFUNCTION* pblend, DWORD dwFlags);

// Thread hooks. A hook only sees its own thread; the newest hook runs first.
// A hook may unhook itself or others while it runs; CallNextHookEx with a
// removed handle still reaches the hooks that remain after it.
constexpr int WH_KEYBOARD = 2;
constexpr int WH_GETMESSAGE = 3;
constexpr int WH_CALLWNDPROC = 4;
constexpr int WH_CBT = 5;
constexpr int WH_MOUSE = 7;
constexpr int HC_ACTION = 0;
constexpr int HC_NOREMOVE = 3;
constexpr int HCBT_CREATEWND = 3;
constexpr int HCBT_DESTROYWND = 4;
constexpr int HCBT_ACTIVATE = 5;
constexpr int HCBT_SETFOCUS = 9;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);
struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
};
static_assert(sizeof(MOUSEHOOKSTRUCT) == 32);
struct CWPSTRUCT {
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};
static_assert(sizeof(CWPSTRUCT) == 32);
struct CBT_CREATEWNDW {
  CREATESTRUCTW* lpcs;
  HWND hwndInsertAfter;
};
struct CBTACTIVATESTRUCT {
  BOOL fMouse;
  HWND hWndActive;
};
// [gui] On the thread whose messages are hooked. dwThreadId 0 or another
// thread's id is refused: there are only thread hooks
// (ERROR_INVALID_PARAMETER).
HHOOK SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
BOOL UnhookWindowsHookEx(HHOOK hhk);
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);

// Monitors.
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
  DWORD cbSize{};
  RECT rcMonitor{};
  RECT rcWork{};
  DWORD dwFlags{};
};
static_assert(sizeof(MONITORINFO) == 40);
struct MONITORINFOEXW {
  DWORD cbSize{};
  RECT rcMonitor{};
  RECT rcWork{};
  DWORD dwFlags{};
  WCHAR szDevice[32]{};
};
static_assert(sizeof(MONITORINFOEXW) == 104);
using MONITORENUMPROC = BOOL (*)(HMONITOR, HDC, RECT*, LPARAM);
// [any] The first monitor is the primary one, at the screen's origin; its
// size is the screen size of sysparams.h and its work area SPI_GETWORKAREA.
BOOL EnumDisplayMonitors(HDC hdc, const RECT* lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);
HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags);
HMONITOR MonitorFromRect(const RECT* lprc, DWORD dwFlags);  // the monitor with the largest overlap
HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags);
BOOL GetMonitorInfoW(HMONITOR hMonitor, MONITORINFO* lpmi);  // cbSize: MONITORINFO or MONITORINFOEXW

// System colours.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;
DWORD GetSysColor(int nIndex);  // the platform's default theme; 0 for an unknown index

// Clipboard. Data handles come from GlobalAlloc, except CF_BITMAP's, which is
// a bitmap (freed with DeleteObject); SetClipboardData takes the handle over.
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
using HGLOBAL = HANDLE;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
// [any] Movable global memory, as the clipboard holds it.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
SIZE_T GlobalSize(HGLOBAL hMem);
HGLOBAL GlobalFree(HGLOBAL hMem);       // null on success
BOOL OpenClipboard(HWND hWndNewOwner);  // FALSE while another window has it open
BOOL CloseClipboard();
BOOL EmptyClipboard();                               // needs the clipboard open
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);  // needs it open and emptied by the caller
HANDLE GetClipboardData(UINT uFormat);               // needs it open; the handle stays the clipboard's
BOOL IsClipboardFormatAvailable(UINT format);

// Caret (one per process, recorded).
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
BOOL DestroyCaret();
BOOL SetCaretPos(int X, int Y);
BOOL GetCaretPos(POINT* lpPoint);
BOOL ShowCaret(HWND hWnd);  // null: the caret's window
BOOL HideCaret(HWND hWnd);

namespace zt::platform {

// [test] Everything this header keeps back to its start: focus, activation,
// capture, lock, cursor, clip, hooks of the calling thread, clipboard,
// caret, double-click time, monitors (one, following the screen).
void ResetWindowingState();

// [test] The monitors (screen rectangle and work area each). An empty list
// means one monitor that follows sysparams.h's screen size and work area.
struct MonitorSetup {
  RECT Monitor;
  RECT Work;
  UINT Dpi = 96;  // the effective density GetDpiForMonitor reports
};
void SetMonitors(const std::vector<MonitorSetup>* Monitors);  // null: back to the default
// [any] Listeners told (on the thread that made the change, no lock held)
// whenever the monitors may have changed: SetMonitors, SetScreenSize and
// SetWorkArea (sysparams.h). Adding one twice, or removing one that is not
// there, does nothing.
using MonitorListener = void (*)(void* Context);
void AddMonitorListener(MonitorListener Listener, void* Context);
void RemoveMonitorListener(MonitorListener Listener, void* Context);
// [any] The effective density of a monitor, 0 for an unknown handle.
UINT MonitorDpi(HMONITOR Monitor);

// [test] The recorded state of the layered and caret calls.
struct LayeredState {
  bool Set = false;  // SetLayeredWindowAttributes was called
  COLORREF Key = 0;
  BYTE Alpha = 255;  // the constant alpha of the last call of either kind
  DWORD Flags = 0;
  int Updates = 0;  // UpdateLayeredWindow calls
  // The picture of the last UpdateLayeredWindow that gave one (0xAARRGGBB
  // words as the source DC held them, top-down) and the blend of the last
  // call that gave one.
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
  BLENDFUNCTION Blend{};
  std::uint32_t At(int X, int Y) const { return Pixels[static_cast<std::size_t>(Y) * Width + X]; }
};
LayeredState LayeredOf(HWND Wnd);
struct CaretState {
  HWND Wnd = nullptr;
  int Width = 0, Height = 0;
  POINT Pos{0, 0};
  int HideCount = 0;  // visible when the caret exists and this is 0
};
CaretState Caret();
// [test] The cursor SetCursor last set, and ShowCursor's counter.
int ShowCursorCount();

}  // namespace zt::platform
