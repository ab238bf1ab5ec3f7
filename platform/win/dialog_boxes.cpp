/*
 * Builds dialogs and their controls from templates and puts each dialog's own procedure in front
 * of the default handling. A named template is looked up first, then both creation calls share one
 * path: make the frame, record its base units, store the procedure in the window's extra bytes,
 * create the controls and send WM_INITDIALOG. Messages then reach DefDlgProcW, which asks the
 * stored procedure before acting itself. The table of base units, under its own mutex, links
 * creation to MapDialogRect, and the item calls find their control by id through GetDlgItem.
 */
#include "win/dialog_boxes.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "win/kernel.h"
#include "win/system_controls.h"
#include "win/windowing.h"

namespace {

constexpr UINT kCsGlobalClass = 0x4000;

// The base units of each dialog made from a template (MapDialogRect).
std::mutex g_unitsMutex;
// Kept per window because the template, which alone knows the font size, need not outlive the
// creation call.
std::unordered_map<HWND, SIZE>& Units() {
  static auto* m = new std::unordered_map<HWND, SIZE>;
  return *m;
}

std::once_flag g_dialogClassOnce;

void RegisterDialogClass() {
  // Runs once for the process, whichever thread makes the first dialog.
  std::call_once(g_dialogClassOnce, [] {
    WNDCLASSW wc{};
    wc.style = kCsGlobalClass;
    wc.lpfnWndProc = &DefDlgProcW;
    // Room for the DWLP_ slots that DefDlgProcW reads and writes.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = WC_DIALOG;
    RegisterClassW(&wc);
  });
}

int Scale(int Units, int Base, int Div) {
  // As MulDiv: rounded half away from zero.
  long long p = static_cast<long long>(Units) * Base;
  // Half the divisor is added before the truncating division: 5 units at base 6 over 4 give (30 +
  // 2) / 4 = 8, and -5 give (-30 - 2) / 4 = -8.
  return static_cast<int>(p >= 0 ? (p + Div / 2) / Div : (p - Div / 2) / Div);
}

// Messages whose answer is the dialog procedure's own return value.
bool ReturnsDirectly(UINT Msg) {
  return Msg == WM_INITDIALOG || (Msg >= 0x0132 && Msg <= 0x0138) /* WM_CTLCOLOR* */ ||
         Msg == 0x0039 /* WM_COMPAREITEM */ || Msg == 0x002E /* WM_VKEYTOITEM */ || Msg == 0x002F /* WM_CHARTOITEM */ ||
         Msg == 0x0037 /* WM_QUERYDRAGICON */;
}

}  // namespace

namespace zt::platform {

// Scales the 8-point units: 9 points give 54 / 8 and 117 / 8, rounded to 7 x 15. A point size of 0
// or less counts as 8.
SIZE DialogBaseUnits(const DialogTemplate& Template) {
  if (!(Template.Style & DS_SETFONT)) return SIZE{8, 16};
  const int pt = Template.PointSize > 0 ? Template.PointSize : 8;
  return SIZE{std::max(Scale(6, pt, 8), 1), std::max(Scale(13, pt, 8), 1)};
}

// Position and size are rounded separately, so equal controls have equal sizes wherever they
// stand. With base 6, X = 1 and Cx = 1 both become 2, so the right edge is 4.
RECT DialogUnitsToPixels(const DialogTemplate& Template, int X, int Y, int Cx, int Cy) {
  SIZE b = DialogBaseUnits(Template);
  const int x = Scale(X, b.cx, 4), y = Scale(Y, b.cy, 8);
  return RECT{x, y, x + Scale(Cx, b.cx, 4), y + Scale(Cy, b.cy, 8)};
}

}  // namespace zt::platform

LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hDlg, DWLP_DLGPROC));
  if (proc) {
    // Cleared for each message, so a procedure that answers TRUE without setting a result gives 0
    // and not the result of an earlier message.
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
    INT_PTR r = proc(hDlg, Msg, wParam, lParam);
    if (r) {
      if (ReturnsDirectly(Msg)) return r;
      // The procedure may have destroyed the dialog, and its extra bytes with it.
      return IsWindow(hDlg) ? GetWindowLongPtrW(hDlg, DWLP_MSGRESULT) : 0;
    }
  }
  switch (Msg) {
    case WM_CLOSE:
      // Closing a dialog is the Cancel button's command.
      SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
      return 0;
    case WM_NCDESTROY: {
      std::lock_guard lock(g_unitsMutex);
      // A later window may get the same handle value and must not find these units.
      Units().erase(hDlg);
      break;
    }
    default: break;
  }
  return DefWindowProcW(hDlg, Msg, wParam, lParam);
}

HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  DialogTemplate t;
  if (!zt::platform::FindDialogTemplate(hInstance, lpTemplateName, t)) return nullptr;
  return CreateDialogIndirectParamW(hInstance, &t, hWndParent, lpDialogFunc, dwInitParam);
}

HWND CreateDialogIndirectParamW(HINSTANCE hInstance, const DialogTemplate* lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  if (!lpTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RegisterDialogClass();
  zt::platform::EnsureSystemControlClasses();
  const DialogTemplate& t = *lpTemplate;
  // Kept hidden until the controls exist and WM_INITDIALOG has run, then shown below.
  const DWORD style = t.Style & ~WS_VISIBLE;
  RECT r = zt::platform::DialogUnitsToPixels(t, t.X, t.Y, t.Cx, t.Cy);
  // The template's size is the client area's; the window adds its frame.
  RECT frame{0, 0, r.right - r.left, r.bottom - r.top};
  // Moves the edges outwards from the client area. Only the resulting width and height are used;
  // the position stays the template's.
  AdjustWindowRectEx(&frame, style, FALSE, t.ExStyle);
  HWND dlg = CreateWindowExW(t.ExStyle, WC_DIALOG, t.Caption.c_str(), style, r.left, r.top, frame.right - frame.left,
                             frame.bottom - frame.top, hWndParent, nullptr, hInstance, nullptr);
  if (!dlg) return nullptr;
  {
    std::lock_guard lock(g_unitsMutex);
    // Recorded before WM_INITDIALOG, so the procedure can already call MapDialogRect there.
    Units()[dlg] = zt::platform::DialogBaseUnits(t);
  }
  // Stored only after the window exists, so the messages sent during its creation do not reach the
  // dialog procedure.
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(lpDialogFunc));
  HWND firstTab = nullptr;
  for (const DialogItemTemplate& item : t.Items) {
    RECT ir = zt::platform::DialogUnitsToPixels(t, item.X, item.Y, item.Cx, item.Cy);
    HWND c = CreateWindowExW(item.ExStyle, item.ClassName.c_str(), item.Text.c_str(), item.Style | WS_CHILD, ir.left,
                             ir.top, ir.right - ir.left, ir.bottom - ir.top, dlg,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.Id)), hInstance, nullptr);
    if (!c) {
      // DestroyWindow may change the last error, so the cause of the failure is saved and put
      // back. The controls made so far go with the dialog.
      DWORD e = GetLastError();
      DestroyWindow(dlg);
      SetLastError(e);
      return nullptr;
    }
    if (!firstTab && (item.Style & WS_TABSTOP)) firstTab = c;
  }
  LRESULT focus = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), dwInitParam);
  // The procedure may have destroyed the dialog while handling WM_INITDIALOG.
  if (!IsWindow(dlg)) return nullptr;
  if (t.Style & WS_VISIBLE) {
    ShowWindow(dlg, (t.Style & WS_CHILD) ? SW_SHOWNA : SW_SHOWNORMAL);
    // A hidden dialog leaves the focus alone, even when the procedure answered TRUE.
    if (focus && firstTab) SetFocus(firstTab);
  }
  return dlg;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  // With duplicate ids the first sibling wins.
  for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongPtrW(c, GWLP_ID) == nIDDlgItem) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hWnd) { return static_cast<int>(GetWindowLongPtrW(hWnd, GWLP_ID)); }

BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  if (!c) return FALSE;
  return static_cast<BOOL>(SendMessageW(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : u"")));
}

UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  if (!c) {
    // A missing control reads as empty text instead of leaving the buffer as it was.
    if (lpString && cchMax > 0) lpString[0] = 0;
    return 0;
  }
  return static_cast<UINT>(
      SendMessageW(c, WM_GETTEXT, static_cast<WPARAM>(cchMax), reinterpret_cast<LPARAM>(lpString)));
}

LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  return c ? SendMessageW(c, Msg, wParam, lParam) : 0;
}

// The rectangle is left untouched on failure.
BOOL MapDialogRect(HWND hDlg, RECT* lpRect) {
  if (!lpRect) return FALSE;
  SIZE b;
  {
    std::lock_guard lock(g_unitsMutex);
    auto it = Units().find(hDlg);
    if (it == Units().end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    b = it->second;
  }
  // Each edge is rounded by itself, so a width can differ by a pixel from DialogUnitsToPixels:
  // with base 6, edges 1 and 2 become 2 and 3.
  lpRect->left = Scale(lpRect->left, b.cx, 4);
  lpRect->right = Scale(lpRect->right, b.cx, 4);
  lpRect->top = Scale(lpRect->top, b.cy, 8);
  lpRect->bottom = Scale(lpRect->bottom, b.cy, 8);
  return TRUE;
}

LONG GetDialogBaseUnits() { return static_cast<LONG>(MAKELONG(8, 16)); }
