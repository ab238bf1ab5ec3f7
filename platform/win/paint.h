// Update regions, WM_PAINT and window device contexts.
//
// Each window keeps an update region in client coordinates, plus two debts:
// an erase (WM_ERASEBKGND) and a frame (WM_NCPAINT). The queue hands out
// WM_PAINT for a visible window that owes anything, once nothing of higher
// priority waits (parents before their children, top-level windows in
// z-order); BeginPaint pays the debts and validates. A window procedure that
// takes WM_PAINT without calling BeginPaint is validated after the dispatch,
// so the queue never hands the same WM_PAINT out for good.
//
// Every top-level window has its own 32-bit pixel buffer (top-down, the size
// of its window rectangle); the DCs of it and of its children draw into that
// buffer, clipped to the part of the window that shows: its ancestors'
// client areas, siblings above it when it has WS_CLIPSIBLINGS, and its
// children when it has WS_CLIPCHILDREN (for GetDC and BeginPaint; GetDCEx
// decides by its flags). A paint DC is further clipped to the update region.
#pragma once

#include <cstdint>
#include <vector>

#include "win/sysparams.h"  // RedrawWindow and the RDW_* flags
#include "win/types.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // true when WM_ERASEBKGND did not erase
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
static_assert(sizeof(PAINTSTRUCT) == 72);

// [gui] Painting, on the window's own thread.
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);  // null window: every window
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
// bErase: pays an owed erase now (WM_ERASEBKGND). FALSE when nothing is invalid.
BOOL GetUpdateRect(HWND hWnd, RECT* lpRect, BOOL bErase);
int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);  // the region kind
BOOL UpdateWindow(HWND hWnd);                         // WM_PAINT at once for the window and its children that need it

// ScrollWindowEx flags.
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
constexpr UINT SW_SMOOTHSCROLL = 0x0010;
// [gui] On the window's own thread: moves the client pixels of prcScroll (null:
// the whole client area) by (dx, dy), within prcClip (null: the client area).
// What was uncovered goes to hrgnUpdate / prcUpdate, and with SW_INVALIDATE
// into the update region; the part of the update region that was scrolled moves
// with the pixels. Returns the kind of the uncovered region.
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                   RECT* prcUpdate, UINT flags);

// [gui] On the window's own thread: the window region (window coordinates); the
// window owns the region from then on. Null: none.
int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
int GetWindowRgn(HWND hWnd, HRGN hRgn);  // copies it; ERROR when the window has none

// GetDCEx flags.
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_NORESETATTRS = 0x00000004;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
constexpr DWORD DCX_EXCLUDEUPDATE = 0x00000100;
constexpr DWORD DCX_INTERSECTUPDATE = 0x00000200;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
constexpr DWORD DCX_USESTYLE = 0x00010000;
constexpr DWORD DCX_VALIDATE = 0x00200000;

// [gui] Window DCs, on the window's own thread: GetDC covers the client area,
// GetWindowDC the whole window, GetDCEx as its flags say (hrgnClip in screen
// coordinates, taken over by the DC). Each DC is released with ReleaseDC.
HDC GetDC(HWND hWnd);
HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);

namespace zt::platform {

// [test] A copy of a top-level window's pixel buffer (0xAARRGGBB words,
// top-down, Width x Height). False for a window that is not top-level.
struct WindowImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t At(int X, int Y) const { return Pixels[static_cast<std::size_t>(Y) * Width + X]; }
};
bool CaptureWindowPixels(HWND TopLevel, WindowImage& Out);

}  // namespace zt::platform
