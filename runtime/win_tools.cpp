#include "runtime/win_tools.h"

#include "runtime/helpers.h"
#include "runtime/vista_util.h"
#include "vcl/sysutils.h"
#include "win/input.h"
#include "win/kernel.h"
#include "win/messages.h"
#include "win/sysparams.h"

UnicodeString UIFontFile;
WCHAR EllipsisChar = u'\u22EF';
POINT LastPopupPoint{0, 0};
TUpdateLayeredWindowProc UpdateLayeredWindowProc = nullptr;

namespace {

// Bound with UpdateLayeredWindow at start-up; nothing calls it.
using TGlobalMemoryStatusExProc = BOOL (*)(void* lpBuffer);
TGlobalMemoryStatusExProc GlobalMemoryStatusExProc = nullptr;

constexpr int kPathBufferLength = MAX_PATH + 1;

// Whether this module holds a use of Application and Screen (InitForms), so
// that starting it twice takes one use and stopping it gives that one back.
bool g_holdsForms = false;

// The messages and wParam button bits of each mouse button.
struct ButtonMessages {
  UINT Up;
  UINT Down;
  WPARAM KeyFlag;  // MK_ bit in the low word
  WORD XButton;    // XBUTTON1/XBUTTON2 in the high word
};
constexpr ButtonMessages kButtonMessages[] = {
    {WM_LBUTTONUP, WM_LBUTTONDOWN, MK_LBUTTON, 0}, {WM_RBUTTONUP, WM_RBUTTONDOWN, MK_RBUTTON, 0},
    {WM_MBUTTONUP, WM_MBUTTONDOWN, MK_MBUTTON, 0}, {WM_XBUTTONUP, WM_XBUTTONDOWN, 0, XBUTTON1},
    {WM_XBUTTONUP, WM_XBUTTONDOWN, 0, XBUTTON2},
};

LPARAM PackPoint(int X, int Y) { return MAKELPARAM(static_cast<WORD>(X), static_cast<WORD>(Y)); }

// A windowed control gets the message through its window, so that whatever
// listens on the window sees it; any other control through Perform.
void SendToControl(TControl* Control, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    if (HWND h = w->Handle()) {
      SendMessageW(h, Msg, WParam, LParam);
      return;
    }
  }
  Control->Perform(Msg, WParam, LParam);
}

}  // namespace

bool IsKeyDown(int Key) { return GetKeyState(Key) < 0; }

bool IsTouchShift(TShiftState Shift) { return Shift.Contains(ssTouch); }

void HandOverMouseDown(TWinControl* Self, TControl* Target, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!Self || Button > mbX2) return;
  const ButtonMessages& m = kButtonMessages[Button];
  WORD keys = static_cast<WORD>(m.KeyFlag);
  if (Shift.Contains(ssShift)) keys |= MK_SHIFT;
  if (Shift.Contains(ssCtrl)) keys |= MK_CONTROL;
  const WPARAM wParam = MAKEWPARAM(keys, m.XButton);
  SendToControl(Self, m.Up, wParam, PackPoint(X, Y));
  if (!Target) return;
  POINT p = Target->ScreenToClient(Self->ClientToScreen(POINT{X, Y}));
  SendToControl(Target, m.Down, wParam, PackPoint(p.x, p.y));
}

void SendMouseMove(TControl* Control) {
  if (!Control) return;
  POINT p;
  if (!GetCursorPos(&p)) return;
  p = Control->ScreenToClient(p);
  SendToControl(Control, WM_MOUSEMOVE, 0, PackPoint(p.x, p.y));
}

bool RemovePendingMessage(UINT Min, UINT Max, HWND Wnd) {
  MSG msg;
  if (!PeekMessageW(&msg, Wnd, Min, Max, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  return true;
}

bool RemovePendingMouseMove(HWND Wnd) { return RemovePendingMessage(WM_MOUSEMOVE, WM_MOUSEMOVE, Wnd); }

void RefreshCursorPos() {
  POINT p;
  if (GetPhysicalCursorPos && SetPhysicalCursorPos) {
    if (GetPhysicalCursorPos(&p)) SetPhysicalCursorPos(p.x, p.y);
    return;
  }
  if (GetCursorPos(&p)) SetCursorPos(p.x, p.y);
}

void ProcessPaintMessages(int Count) {
  MSG msg;
  for (int i = 0; i < Count; ++i) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) return;
    if (msg.message == WM_QUIT) {
      // Not ours to handle: leave the request for the message loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    DispatchMessageW(&msg);
  }
}

bool GetMinimizeAnimation() {
  ANIMATIONINFO info{sizeof(ANIMATIONINFO), 0};
  if (!SystemParametersInfoW(SPI_GETANIMATION, sizeof(ANIMATIONINFO), &info, 0)) return false;
  return info.iMinAnimate != 0;
}

void SetMinimizeAnimation(bool On) {
  ANIMATIONINFO info{sizeof(ANIMATIONINFO), On ? 1 : 0};
  SystemParametersInfoW(SPI_SETANIMATION, sizeof(ANIMATIONINFO), &info, 0);
}

RECT GetWorkArea() {
  RECT r{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0))
    r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return r;
}

int HintMessageBox(const UnicodeString& Hint, int Flags) {
  if (!Application) return 0;
  return Application->MessageBox(GetLongHint(Hint), GetShortHint(Hint), Flags);
}

void DisableRedraw(TWinControl* Control) {
  if (!Control || !Control->Visible()) return;
  SendMessageW(Control->Handle(), WM_SETREDRAW, 0, 0);
}

void EnableRedraw(TWinControl* Control, UINT Flags) {
  if (!Control || !Control->Visible()) return;
  HWND h = Control->Handle();
  SendMessageW(h, WM_SETREDRAW, 1, 0);
  RedrawWindow(h, nullptr, nullptr, Flags);
}

TCustomForm* FindParentForm(TControl* Control) {
  for (TControl* c = Control; c; c = c->Parent())
    if (auto* form = dynamic_cast<TCustomForm*>(c)) return form;
  return nullptr;
}

bool SafeFileExists(const UnicodeString& FileName) {
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  bool exists = FileExists(FileName);
  SetErrorMode(old);
  return exists;
}

UnicodeString GetTempFolder() {
  WCHAR buf[kPathBufferLength];
  DWORD n = GetTempPathW(kPathBufferLength, buf);
  if (n == 0 || n >= kPathBufferLength) return u"/tmp/";
  UnicodeString folder(buf, n);
  AddBackslash(folder);
  return folder;
}

UnicodeString GetShellFolder(int CSIDL) {
  WCHAR buf[kPathBufferLength] = {};
  UnicodeString folder;
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL, nullptr, SHGFP_TYPE_CURRENT, buf)))
    folder = buf;
  else
    folder = GetTempFolder();
  AddBackslash(folder);
  return folder;
}

void SetLastPopupPoint(int X, int Y) { LastPopupPoint = POINT{X, Y}; }

bool WinTools_Init() {
  UIFontFile = u"arial";
  EllipsisChar = u'\u22EF';
  LastPopupPoint = POINT{0, 0};

  // 1. Optional system functions.
  if (HMODULE user32 = GetModuleHandleW(u"User32.dll"))
    UpdateLayeredWindowProc = reinterpret_cast<TUpdateLayeredWindowProc>(GetProcAddress(user32, "UpdateLayeredWindow"));
  if (HMODULE kernel32 = GetModuleHandleW(u"Kernel32.dll"))
    GlobalMemoryStatusExProc =
        reinterpret_cast<TGlobalMemoryStatusExProc>(GetProcAddress(kernel32, "GlobalMemoryStatusEx"));

  // 2. The interface font: Segoe UI when installed, else Arial, whose
  // fonts lack the midline ellipsis.
  if (!g_holdsForms) {
    InitForms();
    g_holdsForms = true;
  }
  if (Screen->IndexOfFont(u"Segoe UI") >= 0)
    UIFontFile = u"segoeui";
  else
    EllipsisChar = u'-';

  // 3. One number format for the life of the process, whatever the locale
  // and whatever the user changes meanwhile.
  FormatSettings.ThousandSeparator = 0;
  FormatSettings.DecimalSeparator = u'.';
  Application->SetUpdateFormatSettings(false);

  // 4. The older open and save dialogs.
  UseLatestCommonDialogs = false;
  return true;
}

void WinTools_Fini() {
  UIFontFile.clear();
  UIFontFile.shrink_to_fit();
  UpdateLayeredWindowProc = nullptr;
  GlobalMemoryStatusExProc = nullptr;
  if (g_holdsForms) {
    g_holdsForms = false;
    DoneForms();
  }
}
