#include "vcl/controls.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

#include "win/kernel.h"

namespace {

// Window styles (the platform's bits).
constexpr DWORD kStyleChild = 0x40000000;
constexpr DWORD kStylePopup = 0x80000000;
constexpr DWORD kStyleVisible = 0x10000000;
constexpr DWORD kStyleClipSiblings = 0x04000000;
constexpr DWORD kStyleClipChildren = 0x02000000;

// The windows of the controls, for the window procedure. A map rather than
// the window's user data, which belongs to whoever owns the window.
std::mutex g_mapMutex;
std::unordered_map<HWND, TWinControl*>& HandleMap() {
  static std::unordered_map<HWND, TWinControl*> map;
  return map;
}

// The control whose window is being created on this thread: the messages
// that CreateWindowExW sends before it returns go to it.
thread_local TWinControl* t_creating = nullptr;

// The window class of all controls of this module. The class name carries
// the module's own address, so the copies of this library in the plug-in and
// in a host never share (and never replace) each other's class.
std::mutex g_classMutex;
std::u16string g_className;
bool g_classRegistered = false;

const std::u16string& ControlClassName() {
  std::lock_guard lock(g_classMutex);
  if (g_className.empty()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "ZTControl.%p", static_cast<const void*>(&g_className));
    for (const char* p = buf; *p; ++p) g_className.push_back(static_cast<char16_t>(*p));
  }
  return g_className;
}

void Bind(HWND Wnd, TWinControl* Control) {
  std::lock_guard lock(g_mapMutex);
  HandleMap()[Wnd] = Control;
}

void Unbind(HWND Wnd) {
  std::lock_guard lock(g_mapMutex);
  HandleMap().erase(Wnd);
}

}  // namespace

namespace zt::vcl {

bool RegisterControlClass(WNDPROC Proc) {
  const std::u16string& name = ControlClassName();
  std::lock_guard lock(g_classMutex);
  if (g_classRegistered) return true;
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = name.c_str();
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  g_classRegistered = true;
  return true;
}

void UnregisterControlClass() {
  const std::u16string& name = ControlClassName();
  std::lock_guard lock(g_classMutex);
  if (g_classRegistered && UnregisterClassW(name.c_str(), nullptr)) g_classRegistered = false;
}

}  // namespace zt::vcl

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) return;
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
}

void TControl::SetVisible(bool Value) { FVisible = Value; }

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) { DefaultHandler(Message); }

void TControl::DefaultHandler(TMessage& Message) {}

POINT TControl::ClientOrigin() const {
  if (!FParent) return POINT{FLeft, FTop};
  POINT p = FParent->ClientOrigin();
  return POINT{p.x + FLeft, p.y + FTop};
}

POINT TControl::ClientToScreen(POINT Point) const {
  POINT o = ClientOrigin();
  return POINT{Point.x + o.x, Point.y + o.y};
}

POINT TControl::ScreenToClient(POINT Point) const {
  POINT o = ClientOrigin();
  return POINT{Point.x - o.x, Point.y - o.y};
}

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Free() destroyed the window already; this covers a plain delete.
  if (FHandle) {
    HWND h = FHandle;
    FHandle = nullptr;
    Unbind(h);
    DestroyWindow(h);
  }
  while (!FControls.empty()) {
    TControl* c = FControls.back();
    RemoveControl(c);
    c->Free();
  }
}

void TWinControl::BeforeDestruction() {
  TControl::BeforeDestruction();
  DestroyHandle();
}

HWND TWinControl::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

DWORD TWinControl::WindowStyle() const {
  DWORD style = kStyleClipChildren | (Parent() ? kStyleChild | kStyleClipSiblings : kStylePopup);
  if (Visible()) style |= kStyleVisible;
  return style;
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  HWND parentWnd = nullptr;
  if (Parent()) {
    parentWnd = Parent()->Handle();
    if (!parentWnd) return;
  }
  if (!zt::vcl::RegisterControlClass(&ControlWindowProc)) return;
  TWinControl* outer = t_creating;
  t_creating = this;
  HWND h = CreateWindowExW(WindowExStyle(), ControlClassName().c_str(), nullptr, WindowStyle(), Left(), Top(), Width(),
                           Height(), parentWnd, nullptr, nullptr, nullptr);
  t_creating = outer;
  if (h && !FHandle) {
    // No message reached the procedure during creation.
    FHandle = h;
    Bind(h, this);
  }
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // WM_NCDESTROY, the last message of the window, clears FHandle.
  HWND h = FHandle;
  DestroyWindow(h);
  if (FHandle == h) {
    Unbind(h);
    FHandle = nullptr;
  }
}

void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl || ContainsControl(AControl)) return;
  if (AControl->FParent) AControl->FParent->RemoveControl(AControl);
  FControls.push_back(AControl);
  AControl->FParent = this;
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it == FControls.end()) return;
  FControls.erase(it);
  AControl->FParent = nullptr;
  // A window cannot outlive the parent window it was made in.
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) w->DestroyHandle();
}

bool TWinControl::ContainsControl(const TControl* AControl) const {
  return std::find(FControls.begin(), FControls.end(), AControl) != FControls.end();
}

void TWinControl::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  // Refuse a loop: a control cannot be put inside one of its own children.
  for (TWinControl* p = AParent; p; p = p->Parent())
    if (p == this) return;
  TControl::SetParent(AParent);
}

void TWinControl::DefaultHandler(TMessage& Message) {
  if (FHandle) Message.Result = DefWindowProcW(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

TWinControl* TWinControl::FromHandle(HWND Wnd) {
  std::lock_guard lock(g_mapMutex);
  auto it = HandleMap().find(Wnd);
  return it == HandleMap().end() ? nullptr : it->second;
}

LRESULT TWinControl::ControlWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TWinControl* c = FromHandle(Wnd);
  if (!c && t_creating && !t_creating->FHandle) {
    c = t_creating;
    c->FHandle = Wnd;
    Bind(Wnd, c);
  }
  if (!c) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  TMessage m{Msg, WParam, LParam, 0};
  c->WndProc(m);
  if (Msg == WM_NCDESTROY) {
    Unbind(Wnd);
    if (c->FHandle == Wnd) c->FHandle = nullptr;
  }
  return m.Result;
}
