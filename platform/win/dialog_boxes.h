// Dialog boxes: windows of the dialog class made from a dialog template
// (win/resources.h), with their controls, and a dialog procedure that the
// dialog class's own procedure (DefDlgProcW) calls first.
//
// A dialog procedure answers TRUE when it handled a message; the result of
// such a message is what it put in DWLP_MSGRESULT (for WM_INITDIALOG: its
// own answer). What it leaves goes on to the default handling (WM_CLOSE
// becomes the command IDCANCEL; everything else DefWindowProcW).
//
// Dialog units: a template with DS_SETFONT measures in the units of its
// font, 6 x 13 pixels per 4 x 8 units at 8 points (in proportion for other
// sizes); one without, 8 x 16 (the system font).
#pragma once

#include "win/messages.h"
#include "win/resources.h"
#include "win/types.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_INITDIALOG = 0x0110;

// The window bytes of the dialog class.
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;
constexpr int DLGWINDOWEXTRA = 30;

// The dialog class (an atom, as on the platform).
#define WC_DIALOG (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(0x8002)))

// Command ids of the standard buttons (and message-box answers).
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;

// The header of every WM_NOTIFY.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
static_assert(sizeof(NMHDR) == 24);

// [gui] On the thread that runs the dialog: makes a dialog and its controls
// from a template (a named one of hInstance, or one given directly), as a
// child of hWndParent when its style has WS_CHILD, else owned by it. The
// procedure gets WM_INITDIALOG with dwInitParam; when it answers TRUE the
// first control with WS_TABSTOP takes the focus. WS_VISIBLE in the template
// shows the dialog. Null when the template is missing, a control's class is
// unknown, or the window cannot be made.
HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
HWND CreateDialogIndirectParamW(HINSTANCE hInstance, const DialogTemplate* lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
// [gui] On the dialog's thread: the dialog class's window procedure.
LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

// [gui] On the dialog's thread: controls by id (direct children only).
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);
BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
// [any] Dialog units of a dialog to pixels; FALSE for a window that is not a
// dialog of a template.
BOOL MapDialogRect(HWND hDlg, RECT* lpRect);
// [any] The system font's units: 8 in the low word, 16 in the high word.
LONG GetDialogBaseUnits();

namespace zt::platform {
// [any] The base units (pixels per 4 horizontal and 8 vertical dialog
// units) of a template.
SIZE DialogBaseUnits(const DialogTemplate& Template);
// [any] A template rectangle (dialog units) in pixels.
RECT DialogUnitsToPixels(const DialogTemplate& Template, int X, int Y, int Cx, int Cy);
}  // namespace zt::platform
