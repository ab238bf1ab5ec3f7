// Small platform routines shared by the controls and forms: key state,
// handing a mouse press over from one control to another, removing pending
// messages, system settings, folders, a file test without error boxes, and
// the start-up decisions on the number format and the interface font.
//
// Every routine runs on the GUI thread ([gui]) unless it says otherwise.
#pragma once

#include "vcl/controls.h"
#include "vcl/forms.h"
#include "win/types.h"

// Base name of the interface font file: "segoeui" when Segoe UI is
// installed, else "arial".
extern UnicodeString UIFontFile;
// What the digit wheel shows for its special value: U+22EF, or "-" when
// Segoe UI (which has the glyph) is not installed.
extern WCHAR EllipsisChar;
// The screen point the popup menus remember; they set X to INT32_MAX for none.
extern POINT LastPopupPoint;

// The window manager's UpdateLayeredWindow, bound by name at start-up (its
// own name belongs to the function itself, win/windowing.h); null
// when the system lacks it.
using TUpdateLayeredWindowProc = BOOL (*)(HWND hWnd, HDC hdcDst, POINT* pptDst, SIZE* psize, HDC hdcSrc, POINT* pptSrc,
                                          COLORREF crKey, BLENDFUNCTION* pblend, DWORD dwFlags);
extern TUpdateLayeredWindowProc UpdateLayeredWindowProc;

// [any] True while the key is down (GetKeyState is negative).
bool IsKeyDown(int Key);
// [any] True when the input came from touch (the shift state's touch element).
bool IsTouchShift(TShiftState Shift);

// [gui] Ends a press on Self and starts it on Target: sends Self the
// button-up message of Button at (X, Y) (Self's client coordinates), then,
// when Target is not null, sends Target the button-down message at the same
// screen point in Target's client coordinates. wParam carries the button
// (MK_LBUTTON, MK_RBUTTON, MK_MBUTTON, or XBUTTON1/XBUTTON2 in the high word)
// and MK_SHIFT/MK_CONTROL for ssShift/ssCtrl in Shift; lParam packs X in the
// low and Y in the high 16 bits. A windowed Target gets the message through
// its window, another through Perform.
void HandOverMouseDown(TWinControl* Self, TControl* Target, TMouseButton Button, TShiftState Shift, int X, int Y);
// [gui] Sends Control WM_MOUSEMOVE (wParam 0) at the cursor position in its
// client coordinates.
void SendMouseMove(TControl* Control);

// [gui] Removes one pending message in Min..Max for Wnd from the thread's
// queue. A WM_QUIT taken this way is posted again with its exit code, so a
// request to quit is never lost. True when a message was removed (false when
// there was none, or when it was the WM_QUIT that went back).
bool RemovePendingMessage(UINT Min, UINT Max, HWND Wnd);
// [gui] Removes one pending WM_MOUSEMOVE for Wnd.
bool RemovePendingMouseMove(HWND Wnd);
// [gui] Sets the cursor to where it is, so that the window under it gets a
// fresh mouse move; uses the physical-coordinate functions when the system
// has them. Nothing when the position cannot be read.
void RefreshCursorPos();
// [gui] Dispatches up to Count pending paint messages of the thread's
// windows, stopping when none is left.
void ProcessPaintMessages(int Count);

// [any] Whether minimize and restore are animated (false when the setting
// cannot be read), and switching it for this session only.
bool GetMinimizeAnimation();
void SetMinimizeAnimation(bool On);
// [any] The work area of the primary screen; the whole screen when the
// system cannot say.
RECT GetWorkArea();

// [gui] Shows the application's message box for a hint "short|long": the
// long part as text, the short part as caption (a hint without "|" is both).
int HintMessageBox(const UnicodeString& Hint, int Flags);

// [gui] Stops a visible control's window from redrawing (WM_SETREDRAW 0).
void DisableRedraw(TWinControl* Control);
// [gui] Lets a visible control's window redraw again (WM_SETREDRAW 1) and
// redraws it with RedrawWindow's Flags (whole window, no region).
void EnableRedraw(TWinControl* Control, UINT Flags);
// [gui] The control itself when it is a form, else its nearest parent that
// is one; null when there is none (or Control is null).
TCustomForm* FindParentForm(TControl* Control);

// [any] Whether the file exists (links followed), with critical-error boxes
// suppressed during the test and the previous error mode restored.
bool SafeFileExists(const UnicodeString& FileName);
// [any] The temporary folder with a trailing delimiter; "/tmp/" when the
// system cannot say.
UnicodeString GetTempFolder();
// [any] A shell folder (CSIDL_...) with exactly one trailing delimiter; the
// temporary folder when the system does not know it.
UnicodeString GetShellFolder(int CSIDL);

// [gui] Stores the point the popup menus remember.
void SetLastPopupPoint(int X, int Y);

// [gui] Module start-up and shutdown.
bool WinTools_Init();
void WinTools_Fini();
