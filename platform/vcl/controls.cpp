#include "vcl/controls.h"

#include "vcl/canvas.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/touch_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "win/dialog_boxes.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/kernel.h"
#include "win/paint.h"
#include "win/sysparams.h"
#include "win/system_controls.h"
#include "win/touch.h"
#include "win/windowing.h"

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

// The window classes of this module's controls: one per class style and
// cursor that CreateParams asked for, registered on first use. The names
// carry the module's own address, so the copies of this library in the
// plug-in and in a host never share (and never replace) each other's classes.
struct ControlClass {
  UINT Style;
  HCURSOR Cursor;
  std::u16string Name;
  bool Registered;
};
std::mutex g_classMutex;
// A deque: the names stay where they are while classes are added.
std::deque<ControlClass>& ControlClasses() {
  static std::deque<ControlClass> classes;
  return classes;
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

const char16_t* RegisterControlClass(WNDPROC Proc, UINT Style, HCURSOR Cursor) {
  std::lock_guard lock(g_classMutex);
  auto& classes = ControlClasses();
  auto it = std::find_if(classes.begin(), classes.end(),
                         [&](const ControlClass& c) { return c.Style == Style && c.Cursor == Cursor; });
  if (it == classes.end()) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "ZTControl.%p.%x.%p", static_cast<const void*>(&classes), Style,
                  static_cast<const void*>(Cursor));
    it = classes.insert(classes.end(), ControlClass{Style, Cursor, std::u16string(buf, buf + std::strlen(buf)), false});
  }
  if (it->Registered) return it->Name.c_str();
  WNDCLASSW wc{};
  wc.style = Style;
  wc.hCursor = Cursor;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = it->Name.c_str();
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  it->Registered = true;
  return it->Name.c_str();
}

void UnregisterControlClass() {
  std::lock_guard lock(g_classMutex);
  // A class that still has windows stays (the platform refuses to remove it).
  for (ControlClass& c : ControlClasses())
    if (c.Registered && UnregisterClassW(c.Name.c_str(), nullptr)) c.Registered = false;
}

}  // namespace zt::vcl

namespace {

// The control that has the mouse capture: the platform keeps the window,
// this the control inside it (a windowless control captures through its
// parent's window).
TControl* g_capture = nullptr;
zt::vcl::TControlDestroyedHook g_destroyedHook = nullptr;
// The control the mouse is over: it got CM_MOUSEENTER and no CM_MOUSELEAVE
// since (null: none).
TControl* g_mouseControl = nullptr;

// The window a control's input and painting go through: its own, else the
// nearest windowed parent's (only when that window exists).
HWND WindowOf(const TControl* C) {
  for (const TControl* c = C; c; c = c->Parent())
    if (auto* w = dynamic_cast<const TWinControl*>(c))
      return w->HandleAllocated() ? const_cast<TWinControl*>(w)->Handle() : nullptr;
  return nullptr;
}

bool IsMouseMessage(UINT Msg) {
  return Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST && Msg != WM_MOUSEWHEEL && Msg != WM_MOUSEHWHEEL;
}

// The parent of a child window; null for a top-level window (whose owner is
// no container of it).
HWND ParentWindowOf(HWND Wnd) { return (GetWindowLongPtrW(Wnd, GWL_STYLE) & WS_CHILD) ? GetParent(Wnd) : nullptr; }

// The windowed control of this library under a screen point, and the window
// the point is over (which may be a window of no control inside it).
TWinControl* VclWindowAt(POINT Pos, HWND& Under) {
  Under = WindowFromPoint(Pos);
  for (HWND h = Under; h; h = ParentWindowOf(h))
    if (TWinControl* c = TWinControl::FromHandle(h)) return c;
  return nullptr;
}

TControl* DragTargetIn(TWinControl* Window, POINT Pos, bool AllowDisabled) {
  if (!Window) return nullptr;
  if (TControl* c = Window->ControlAtPos(Window->ScreenToClient(Pos), AllowDisabled)) return c;
  return Window;
}

// Asks the window under the mouse for its leave message, so that the mouse
// leaving every window of this library is noticed too.
void TrackLeaveOf(HWND Wnd, POINT Pos) {
  const bool client =
      SendMessageW(Wnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(Pos.x), static_cast<WORD>(Pos.y))) == HTCLIENT;
  const DWORD want = TME_LEAVE | (client ? 0 : TME_NONCLIENT);
  TRACKMOUSEEVENT q{sizeof q, TME_QUERY, nullptr, 0};
  if (TrackMouseEvent(&q) && q.hwndTrack == Wnd && q.dwFlags == want) return;
  TRACKMOUSEEVENT t{sizeof t, want, Wnd, 0};
  TrackMouseEvent(&t);
}

// The mouse is at a screen point: the control it is over now gets
// CM_MOUSEENTER, the one it was over CM_MOUSELEAVE. While a control has the
// capture, only that control is entered and left.
void MouseOver(POINT Pos) {
  HWND under = nullptr;
  TWinControl* window = VclWindowAt(Pos, under);
  TControl* target = DragTargetIn(window, Pos, true);
  if (TControl* capture = GetCaptureControl(); capture && capture != target) target = nullptr;
  if (target != g_mouseControl) {
    TControl* old = g_mouseControl;
    g_mouseControl = target;
    if (old) old->Perform(CM_MOUSELEAVE, 0, 0);
    // A leave handler may have freed the new control.
    if (target && g_mouseControl == target) target->Perform(CM_MOUSEENTER, 0, 0);
  }
  if (g_mouseControl && window && window->HandleAllocated() && under == window->Handle()) TrackLeaveOf(under, Pos);
}

}  // namespace

TWinControl* FindVCLWindow(POINT Pos) {
  HWND under = nullptr;
  return VclWindowAt(Pos, under);
}

TControl* FindDragTarget(POINT Pos, bool AllowDisabled) {
  HWND under = nullptr;
  return DragTargetIn(VclWindowAt(Pos, under), Pos, AllowDisabled);
}

TControl* MouseControl() { return g_mouseControl; }

TShiftState KeysToShiftState(WPARAM Keys) {
  TShiftState s;
  if (Keys & MK_SHIFT) s.Include(ssShift);
  if (Keys & MK_CONTROL) s.Include(ssCtrl);
  if (Keys & MK_LBUTTON) s.Include(ssLeft);
  if (Keys & MK_RBUTTON) s.Include(ssRight);
  if (Keys & MK_MBUTTON) s.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState ExtraInfoToShiftState(LPARAM ExtraInfo) {
  const auto info = static_cast<ULONG_PTR>(ExtraInfo);
  if ((info & MI_WP_SIGNATURE_MASK) != MI_WP_SIGNATURE) return TShiftState();
  if (info & MI_WP_TOUCH_BIT) return TShiftState{ssTouch};
  return (info & 1) ? TShiftState{ssPen, ssCommand} : TShiftState{ssPen};
}

TShiftState MouseOriginToShiftState() { return ExtraInfoToShiftState(GetMessageExtraInfo()); }

TShiftState KeyDataToShiftState(LONG KeyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (KeyData & 0x20000000) s.Include(ssAlt);  // the context bit of a key message
  return s;
}

int MulDiv(int Number, int Numerator, int Denominator) {
  if (Denominator == 0) return -1;
  long long p = static_cast<long long>(Number) * Numerator;
  long long d = Denominator;
  if (d < 0) {
    p = -p;
    d = -d;
  }
  long long q = (p >= 0 ? p + d / 2 : p - d / 2) / d;
  return static_cast<int>(q);
}

TWinControl* ParentFormOf(TControl* Control) {
  for (TControl* c = Control; c; c = c->Parent())
    if (c->IsFormControl()) return static_cast<TWinControl*>(c);
  return nullptr;
}

TControl* GetCaptureControl() {
  // The platform may have taken the capture away (another window took it):
  // the control only has it while its window does.
  if (g_capture && WindowOf(g_capture) != GetCapture()) g_capture = nullptr;
  return g_capture;
}
void SetCaptureControl(TControl* Control) {
  if (Control)
    Control->SetMouseCapture(true);
  else if (TControl* c = GetCaptureControl())
    c->SetMouseCapture(false);
}
TWinControl* FocusedControl() { return TWinControl::FromHandle(GetFocus()); }

COLORREF ColorToRGB(TColor Color) {
  if (Color < 0) return static_cast<COLORREF>(GetSysColor(Color & 0xFF));
  return static_cast<COLORREF>(Color) & 0x00FFFFFFu;
}

namespace zt::vcl {
void SetControlDestroyedHook(TControlDestroyedHook Hook) { g_destroyedHook = Hook; }
}  // namespace zt::vcl

// ---------------------------------------------------------------------------
// TMargins, TSizeConstraints, TFont

void TMargins::SetMargins(int ALeft, int ATop, int ARight, int ABottom) {
  if (ALeft == FLeft && ATop == FTop && ARight == FRight && ABottom == FBottom) return;
  FLeft = ALeft;
  FTop = ATop;
  FRight = ARight;
  FBottom = ABottom;
  if (FControl) FControl->MarginsChanged(this);
  if (OnChange) OnChange(this);
}

namespace {
// Brings a size within limits (0: no limit); a minimum wins over a maximum.
void LimitSize(int& W, int& H, int MinW, int MinH, int MaxW, int MaxH) {
  if (MaxW > 0 && W > MaxW) W = MaxW;
  if (MinW > 0 && W < MinW) W = MinW;
  if (MaxH > 0 && H > MaxH) H = MaxH;
  if (MinH > 0 && H < MinH) H = MinH;
}
}  // namespace

void TSizeConstraints::Apply(int& W, int& H) const { LimitSize(W, H, FMinWidth, FMinHeight, FMaxWidth, FMaxHeight); }

void TSizeConstraints::Changed() {
  if (FControl) FControl->SetBounds(FControl->FLeft, FControl->FTop, FControl->FWidth, FControl->FHeight);
}

int TFont::Height() const { return -MulDiv(FSize, FPixelsPerInch, 72); }

void TFont::SetName(const UnicodeString& V) {
  if (V.empty() || V == FName) return;
  FName = V;
  Changed();
}

void TFont::SetSize(int V) {
  if (V == FSize) return;
  FSize = V;
  Changed();
}

void TFont::SetHeight(int V) { SetSize(-MulDiv(V, 72, FPixelsPerInch)); }

void TFont::SetStyle(TFontStyles V) {
  if (V == FStyle) return;
  FStyle = V;
  Changed();
}

void TFont::SetColor(TColor V) {
  if (V == FColor) return;
  FColor = V;
  Changed();
}

void TFont::Assign(const TFont& Source) {
  if (&Source == this || (*this == Source && FPixelsPerInch == Source.FPixelsPerInch)) return;
  FName = Source.FName;
  FSize = Source.FSize;
  FStyle = Source.FStyle;
  FColor = Source.FColor;
  FPixelsPerInch = Source.FPixelsPerInch;
  Changed();
}

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FTouch(std::make_unique<TTouchManager>(this)) {
  FFont.OnChange = TNotifyEvent::Bind<&TControl::FontChanged>(this);
}

TControl::~TControl() {
  // BeforeDestruction left the parent already; this covers a plain delete.
  if (FParent) FParent->RemoveControl(this);
  if (g_capture == this) g_capture = nullptr;
  if (g_mouseControl == this) g_mouseControl = nullptr;
  FreeAndNil(FCanvas);
}

void TControl::BeforeDestruction() {
  TComponent::BeforeDestruction();
  if (g_destroyedHook) g_destroyedHook(this);
  if (g_mouseControl == this) g_mouseControl = nullptr;
  SetMouseCapture(false);
  if (g_capture == this) g_capture = nullptr;
  SetPopupMenu(nullptr);
  // Leaving the parent here, while the object is whole, lets the parent's
  // handlers and this control's overrides see the change.
  SetParent(nullptr);
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) return;
  if (FParent) FParent->RemoveControl(this);
  if (AParent) {
    AParent->InsertControl(this);
    if (FParentFont) ParentFontChanged();
    if (FParentColor) FColor = AParent->FColor;
    Perform(CM_PARENTCOLORCHANGED, 0, 0);
    UpdateAnchorRules();
    RequestAlign();
  }
}

void TControl::SetParentComponent(TComponent* AParent) {
  if (auto* w = dynamic_cast<TWinControl*>(AParent)) SetParent(w);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

bool TControl::CheckNewSize(int& NewWidth, int& NewHeight) {
  int w = std::max(NewWidth, 0), h = std::max(NewHeight, 0);
  if ((w != FWidth || h != FHeight) && !CanResize(w, h)) return false;
  int minW = FConstraints.FMinWidth, minH = FConstraints.FMinHeight;
  int maxW = FConstraints.FMaxWidth, maxH = FConstraints.FMaxHeight;
  ConstrainedResize(minW, minH, maxW, maxH);
  LimitSize(w, h, minW, minH, maxW, maxH);
  NewWidth = std::max(w, 0);
  NewHeight = std::max(h, 0);
  return true;
}

bool TControl::CanResize(int& NewWidth, int& NewHeight) {
  bool resize = true;
  if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, resize);
  return resize;
}

void TControl::ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight) {
  if (OnConstrainedResize) OnConstrainedResize(this, MinWidth, MinHeight, MaxWidth, MaxHeight);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  int w = AWidth, h = AHeight;
  if (!CheckNewSize(w, h)) {
    w = FWidth;  // refused: the control keeps its size
    h = FHeight;
  }
  const bool moved = ALeft != FLeft || ATop != FTop;
  const bool sized = w != FWidth || h != FHeight;
  if (!moved && !sized) return;
  if (FParent && FVisible) Invalidate();  // the old place
  UpdateBoundsRect(RECT{ALeft, ATop, ALeft + w, ATop + h});
  BoundsChanged(sized);
  if (sized) Resize();
  if (FParent && FVisible) Invalidate();
  RequestAlign();
}

void TControl::UpdateBoundsRect(const RECT& R) {
  FLeft = R.left;
  FTop = R.top;
  FWidth = std::max<int>(R.right - R.left, 0);
  FHeight = std::max<int>(R.bottom - R.top, 0);
  // Bounds set from outside the parent's alignment are the new reference of
  // the anchors.
  if (!FAnchorMove && (!FParent || !FParent->FAligning)) UpdateAnchorRules();
}

void TControl::UpdateAnchorRules() {
  FAnchorRect = BoundsRect();
  if (FParent) FAnchorParent = SIZE{FParent->ClientWidth(), FParent->ClientHeight()};
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  RequestAlign();
}

void TControl::SetAnchors(TAnchors Value) {
  if (Value == FAnchors) return;
  FAnchors = Value;
  UpdateAnchorRules();
}

void TControl::SetAlignWithMargins(bool Value) {
  if (Value == FAlignWithMargins) return;
  FAlignWithMargins = Value;
  RequestAlign();
}

void TControl::MarginsChanged(TMargins* Which) {
  if (Which == &FMargins) {
    if (FAlignWithMargins) RequestAlign();
  } else if (auto* w = dynamic_cast<TWinControl*>(this)) {
    w->Realign();
  }
}

void TControl::RequestAlign() {
  if (!FParent || FParent->FAligning) return;
  if (FAlign == alNone && FAnchors == TAnchors{akLeft, akTop} && !FParent->FAutoSize) return;
  FParent->Realign();
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  // A windowless control repaints its place in the parent; a window's own
  // showing and hiding (ShowWindow) repaints what it covers or uncovers.
  const bool windowless = dynamic_cast<TWinControl*>(this) == nullptr;
  if (FVisible && windowless) Invalidate();
  FVisible = Value;
  Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
  if (FVisible && windowless) Invalidate();
  if (FParent && !FParent->FAligning) FParent->Realign();
}

bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FVisible) return false;
  return true;
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
  Invalidate();
}

void TControl::SetColor(TColor Value) {
  FParentColor = false;
  if (Value == FColor) return;
  FColor = Value;
  Perform(CM_COLORCHANGED, 0, 0);
  // Every child hears of it (controls derive colours from their parent's);
  // those with ParentColor take it.
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    for (TControl* c : w->FControls) {
      if (c->FParentColor) c->FColor = Value;
      c->Perform(CM_PARENTCOLORCHANGED, 0, 0);
      if (c->FParentColor) c->Invalidate();
    }
  }
  Invalidate();
}

void TControl::SetParentColor(bool Value) {
  FParentColor = Value;
  if (Value && FParent) {
    FColor = FParent->FColor;
    Perform(CM_PARENTCOLORCHANGED, 0, 0);
  }
}

void TControl::FontChanged(TObject*) {
  if (!FTakingParentFont) FParentFont = false;
  Perform(CM_FONTCHANGED, 0, 0);
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    for (TControl* c : w->FControls)
      if (c->FParentFont) c->ParentFontChanged();
  }
  Invalidate();
}

void TControl::ParentFontChanged() {
  if (!FParent) return;
  FTakingParentFont = true;
  FFont.Assign(FParent->FFont);
  FTakingParentFont = false;
  Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value) ParentFontChanged();
}

void TControl::SetText(const UnicodeString& Value) {
  if (Value == FText) return;
  FText = Value;
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value) {
  FParentShowHint = false;
  if (Value == FShowHint) return;
  FShowHint = Value;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool Value) {
  if (Value == FParentShowHint) return;
  FParentShowHint = Value;
  if (Value && FParent) {
    FShowHint = FParent->FShowHint;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
  }
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (Value == FPopupMenu) return;
  if (FPopupMenu) RemoveFreeNotification(static_cast<TComponent*>(FPopupMenu));
  FPopupMenu = Value;
  if (FPopupMenu) FreeNotification(static_cast<TComponent*>(FPopupMenu));
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == static_cast<TComponent*>(FPopupMenu)) FPopupMenu = nullptr;
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) {
  // A control without csDoubleClicks takes a double click as a press.
  if (!FControlStyle.Contains(csDoubleClicks)) {
    switch (Message.Msg) {
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK: Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN; break;
      case WM_XBUTTONDBLCLK: Message.Msg = WM_XBUTTONDOWN; break;
      default: break;
    }
  }
  Dispatch(Message);
}

bool TControl::DispatchMouse(TMessage& Message) {
  const UINT msg = Message.Msg;
  if (!IsMouseMessage(msg)) return false;
  const TWMMouse m = TWMMouse::From(Message);
  const bool std = !FControlStyle.Contains(csNoStdEvents);
  TShiftState shift = KeysToShiftState(m.Keys) + MouseOriginToShiftState();
  auto buttonOf = [](UINT Down) -> TMouseButton { return Down == WM_RBUTTONDOWN ? mbRight : mbMiddle; };
  switch (msg) {
    case WM_MOUSEMOVE:
      if (std) MouseMove(shift, m.XPos, m.YPos);
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
      if (msg == WM_LBUTTONDBLCLK) {
        if (FControlStyle.Contains(csDoubleClicks) && FControlStyle.Contains(csClickEvents)) DblClick();
        shift.Include(ssDouble);
      } else if (FControlStyle.Contains(csClickEvents)) {
        FControlState.Include(csClicked);
      }
      if (std) MouseDown(mbLeft, shift, m.XPos, m.YPos);
      return true;
    case WM_LBUTTONUP:
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
      if (FControlState.Contains(csClicked)) {
        FControlState.Exclude(csClicked);
        if (m.XPos >= 0 && m.YPos >= 0 && m.XPos < ClientWidth() && m.YPos < ClientHeight()) Click();
      }
      if (std) MouseUp(mbLeft, shift, m.XPos, m.YPos);
      return true;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      UINT down = msg;
      if (msg == WM_RBUTTONDBLCLK) down = WM_RBUTTONDOWN;
      if (msg == WM_MBUTTONDBLCLK) down = WM_MBUTTONDOWN;
      if (down != msg) shift.Include(ssDouble);
      if (std) MouseDown(buttonOf(down), shift, m.XPos, m.YPos);
      return true;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      UINT down = msg == WM_RBUTTONUP ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
      if (std) MouseUp(buttonOf(down), shift, m.XPos, m.YPos);
      return true;
    }
    default: return false;
  }
}

// The extra buttons: the default handling runs first; then the button comes
// from the high word of WParam (XBUTTON1 or XBUTTON2; any other value does
// nothing more) and the press or release reaches MouseDown or MouseUp with
// an empty shift state (ssDouble for a double click).
void TControl::DispatchXButton(TMessage& Message) {
  DefaultHandler(Message);
  const WORD which = HIWORD(Message.WParam);
  if ((which != XBUTTON1 && which != XBUTTON2) || FControlStyle.Contains(csNoStdEvents)) return;
  const TMouseButton button = which == XBUTTON1 ? mbX1 : mbX2;
  const TWMMouse m = TWMMouse::From(Message);
  if (Message.Msg == WM_XBUTTONUP)
    MouseUp(button, TShiftState(), m.XPos, m.YPos);
  else
    MouseDown(button, Message.Msg == WM_XBUTTONDBLCLK ? TShiftState{ssDouble} : TShiftState(), m.XPos, m.YPos);
}

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK: DispatchXButton(Message); return;
    case CM_HITTEST: Message.Result = HTCLIENT; return;
    case CM_CURSORCHANGED: {
      // The new cursor shows at once when the mouse is over this control
      // and nothing has the capture.
      POINT p{0, 0};
      if (!GetCapture() && GetCursorPos(&p) && FindDragTarget(p, false) == this)
        if (HWND w = WindowOf(this))
          SendMessageW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w),
                       MAKELPARAM(static_cast<WORD>(HTCLIENT), WM_MOUSEMOVE));
      return;
    }
    case CM_GESTURE: {
      const auto* info = reinterpret_cast<const TGestureEventInfo*>(Message.LParam);
      Message.Result = info && DispatchGesture(*info) ? 1 : 0;
      return;
    }
    case CM_TABLETOPTIONSCHANGED:
      // The children that take this control's options have new ones too.
      if (auto* w = dynamic_cast<TWinControl*>(this)) {
        std::vector<TControl*> copy = w->FControls;
        for (TControl* c : copy)
          if (w->ContainsControl(c) && c->FTouch->ParentTabletOptions()) c->Perform(CM_TABLETOPTIONSCHANGED, 0, 0);
      }
      return;
    case WM_TABLET_QUERYSYSTEMGESTURESTATUS: Message.Result = FTouch->TabletGestureStatus(); return;
    case CM_MOUSEENTER:
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    case CM_MOUSELEAVE:
      if (OnMouseLeave) OnMouseLeave(this);
      return;
    case CM_MOUSEWHEEL: {
      // WParam: the shift state bits; LParam: the wheel delta in the high
      // word of WParam's upper half is not portable, so the delta travels in
      // the high word of WParam and the screen point in LParam.
      TShiftState shift = TShiftState::FromBits(static_cast<std::uint32_t>(LOWORD(Message.WParam)));
      int delta = static_cast<SHORT>(HIWORD(Message.WParam));
      POINT pos{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      Message.Result = DoMouseWheel(shift, delta, pos) ? 1 : 0;
      return;
    }
    case WM_CONTEXTMENU: {
      POINT screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      POINT client = screen.x == -1 && screen.y == -1 ? POINT{-1, -1} : ScreenToClient(screen);
      bool handled = false;
      DoContextPopup(client, handled);
      if (!handled && FPopupMenu && FPopupMenu->AutoPopup()) {
        if (screen.x == -1 && screen.y == -1) screen = ClientToScreen(POINT{0, 0});
        FPopupMenu->SetPopupComponent(this);
        FPopupMenu->Popup(screen.x, screen.y);
        handled = true;
      }
      if (handled) {
        Message.Result = 1;
        return;
      }
      break;
    }
    default:
      if (DispatchMouse(Message)) {
        // The default handling still runs (the platform turns a released
        // right button into WM_CONTEXTMENU).
        DefaultHandler(Message);
        return;
      }
      break;
  }
  DefaultHandler(Message);
}

void TControl::DefaultHandler(TMessage& Message) {}

bool TControl::DispatchGesture(const TGestureEventInfo& Info) {
  bool handled = false;
  if (FTouch->TakesGesture(Info.GestureID)) DoGesture(Info, handled);
  if (handled) return true;
  // Not taken here: the parent may, in its own coordinates.
  if (!FParent || !FTouch->InteractiveGestureOptions().Contains(igoParentPassthrough)) return false;
  TGestureEventInfo up = Info;
  up.Location = ClientToParent(Info.Location);
  up.TapLocation = ClientToParent(Info.TapLocation);
  return FParent->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&up)) != 0;
}

void TControl::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  if (OnGesture) OnGesture(this, EventInfo, Handled);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  return handled;
}

void TControl::DoContextPopup(POINT MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::DoTouch() {
  if (OnTouch) OnTouch(this);
}

void TControl::Paint() {}

void TControl::GetRect_Opacity(RECT& Rect) {
  if (FControlStyle.Contains(csOpaque) && FPaintAlpha >= 256)
    Rect = RECT{0, 0, FWidth, FHeight};
  else
    Rect = RECT{0, 0, 0, 0};
}

void TControl::GetRect_Outside(RECT& Rect) { Rect = RECT{0, 0, FWidth, FHeight}; }

HRGN TControl::GetRgn_BaseClip() {
  RECT r{};
  GetRect_Outside(r);
  return CreateRectRgnIndirect(&r);
}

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

POINT TControl::ClientToParent(POINT Point, TWinControl* AParent) const {
  if (!AParent) AParent = FParent;
  if (!AParent) return Point;
  return AParent->ScreenToClient(ClientToScreen(Point));
}

// A windowless control has no update region of its own: its rectangle in
// the parent's window is marked (when that window exists and shows it).
void TControl::Invalidate() {
  ++FInvalidateCount;
  if (!FParent || !FParent->FHandle || !FVisible) return;
  RECT r = BoundsRect();
  InvalidateRect(FParent->FHandle, &r, (FControlStyle.Contains(csOpaque)) ? FALSE : TRUE);
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::ChangeScale(int M, int D) {
  if (M == D || D == 0) return;
  int w = FControlStyle.Contains(csFixedWidth) ? FWidth : MulDiv(FWidth, M, D);
  int h = FControlStyle.Contains(csFixedHeight) ? FHeight : MulDiv(FHeight, M, D);
  FMargins.SetMargins(MulDiv(FMargins.Left(), M, D), MulDiv(FMargins.Top(), M, D), MulDiv(FMargins.Right(), M, D),
                      MulDiv(FMargins.Bottom(), M, D));
  auto scaleLimit = [&](int v) { return v > 0 ? MulDiv(v, M, D) : v; };
  FConstraints.FMinWidth = scaleLimit(FConstraints.FMinWidth);
  FConstraints.FMinHeight = scaleLimit(FConstraints.FMinHeight);
  FConstraints.FMaxWidth = scaleLimit(FConstraints.FMaxWidth);
  FConstraints.FMaxHeight = scaleLimit(FConstraints.FMaxHeight);
  if (!FParentFont) FFont.SetHeight(MulDiv(FFont.Height(), M, D));
  SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), w, h);
}

void TControl::ScaleBy(int M, int D) { ChangeScale(M, D); }

void TControl::SetZOrder(bool TopMost) {
  if (!FParent) return;
  auto& list = FParent->FControls;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  if (TopMost)
    list.push_back(this);
  else
    list.insert(list.begin(), this);
  Invalidate();
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
  if (Value) {
    HWND w = WindowOf(this);
    if (!w) return;  // no window to capture through
    ::SetCapture(w);
    g_capture = this;
  } else if (GetCaptureControl() == this) {
    g_capture = nullptr;
    ReleaseCapture();
  }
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
  // Children go while this control is still whole, last (topmost) first.
  while (!FControls.empty()) {
    TControl* c = FControls.back();
    RemoveControl(c);
    c->Free();
  }
}

HWND TWinControl::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TWinControl::SetParentWindow(HWND Value) {
  if (Value == FParentWindow) return;
  FParentWindow = Value;
  if (FHandle && !Parent()) {
    DestroyHandle();
    CreateHandle();
  }
}

DWORD TWinControl::WindowStyle() const {
  DWORD style = kStyleClipChildren | ((Parent() || FParentWindow) ? kStyleChild | kStyleClipSiblings : kStylePopup);
  if (Visible()) style |= kStyleVisible;
  return style;
}

void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Caption = Text();
  Params.Style = WindowStyle();
  Params.ExStyle = WindowExStyle();
  Params.X = Left();
  Params.Y = Top();
  Params.Width = Width();
  Params.Height = Height();
  Params.WndParent = Parent() ? Parent()->FHandle : FParentWindow;
  Params.ClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  Params.ClassCursor = LoadCursorW(nullptr, IDC_ARROW);
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  if (Parent() && !Parent()->Handle()) return;
  CreateWnd();
  if (!FHandle) return;
  std::vector<TControl*> copy = FControls;
  for (TControl* c : copy)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && ContainsControl(w)) w->CreateHandle();
  // The client area is the window's now (less its frame).
  SIZE extra{};
  POINT offset{};
  FrameOf(extra, offset);
  if (extra.cx != 0 || extra.cy != 0) Realign();
}

void TWinControl::FrameOf(SIZE& Extra, POINT& Offset) const {
  Extra = SIZE{0, 0};
  Offset = POINT{0, 0};
  if (!FHandle) {
    // Before the window exists, the frame its style will give it.
    RECT r{0, 0, 0, 0};
    if (!AdjustWindowRectEx(&r, WindowStyle(), FALSE, WindowExStyle())) return;
    Extra = SIZE{r.right - r.left, r.bottom - r.top};
    Offset = POINT{-r.left, -r.top};
    return;
  }
  RECT wr{}, cr{};
  if (!GetWindowRect(FHandle, &wr) || !GetClientRect(FHandle, &cr)) return;
  POINT o{0, 0};
  MapWindowPoints(FHandle, nullptr, &o, 1);
  Extra = SIZE{(wr.right - wr.left) - cr.right, (wr.bottom - wr.top) - cr.bottom};
  Offset = POINT{o.x - wr.left, o.y - wr.top};
}

RECT TWinControl::ClientRect() const {
  SIZE extra{};
  POINT offset{};
  FrameOf(extra, offset);
  return RECT{0, 0, std::max(Width() - static_cast<int>(extra.cx), 0),
              std::max(Height() - static_cast<int>(extra.cy), 0)};
}

void TWinControl::SetClientWidth(int Value) {
  SIZE extra{};
  POINT offset{};
  FrameOf(extra, offset);
  SetWidth(Value + static_cast<int>(extra.cx));
}

void TWinControl::SetClientHeight(int Value) {
  SIZE extra{};
  POINT offset{};
  FrameOf(extra, offset);
  SetHeight(Value + static_cast<int>(extra.cy));
}

POINT TWinControl::ClientOrigin() const {
  if (FHandle) {
    // The window knows where it is, also inside a window that is not a
    // control's (ParentWindow).
    POINT o{0, 0};
    MapWindowPoints(FHandle, nullptr, &o, 1);
    return o;
  }
  POINT p = TControl::ClientOrigin();
  SIZE extra{};
  POINT offset{};
  FrameOf(extra, offset);
  return POINT{p.x + offset.x, p.y + offset.y};
}

void TWinControl::CreateWnd() {
  if (FHandle) return;
  TCreateParams params;
  CreateParams(params);
  if ((params.Style & kStyleChild) && !params.WndParent) return;  // a child window needs its parent
  // A window of the library's own class (one per class style and cursor),
  // or of a system class the control takes over.
  const bool own = params.WinClassName.empty();
  const char16_t* className =
      own ? zt::vcl::RegisterControlClass(&ControlWindowProc, params.ClassStyle, params.ClassCursor)
          : params.WinClassName.c_str();
  if (!className) return;
  TWinControl* outer = t_creating;
  t_creating = this;
  ControlState().Include(csCreating);
  HWND h = CreateWindowExW(params.ExStyle, className, params.Caption.c_str(), params.Style, params.X, params.Y,
                           params.Width, params.Height, params.WndParent, nullptr, nullptr, params.Param);
  ControlState().Exclude(csCreating);
  t_creating = outer;
  if (h && !own) {
    // A window of a system class: the control's procedure comes first, the
    // class's gets the rest (DefaultHandler).
    FDefWndProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC));
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc));
  }
  if (h && !FHandle) {
    // No message reached the procedure during creation.
    FHandle = h;
    Bind(h, this);
  }
}

void TWinControl::DestroyWnd() {
  HWND h = FHandle;
  DestroyWindow(h);
  if (FHandle == h) {
    Unbind(h);
    FHandle = nullptr;
  }
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // WM_NCDESTROY, the last message of the window, clears FHandle.
  ControlState().Include(csDestroyingHandle);
  DestroyWnd();
  ControlState().Exclude(csDestroyingHandle);
}

void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl || ContainsControl(AControl)) return;
  if (AControl->FParent) AControl->FParent->RemoveControl(AControl);
  FControls.push_back(AControl);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(w);  // last in the Tab order
  AControl->FParent = this;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it == FControls.end()) return;
  // Its place is repainted while it is still a child (so the parent can tell
  // what of it showed); the parent hears of the change once it is gone.
  if (AControl->Visible()) AControl->Invalidate();
  it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it != FControls.end()) FControls.erase(it);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
    // The form forgets a focus inside what leaves.
    if (TWinControl* form = ParentFormOf(this)) form->DefocusControl(w, true);
  }
  AControl->FParent = nullptr;
  // A window cannot outlive the parent window it was made in.
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    w->DestroyHandle();
  }
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  if (AControl->Align() != alNone && !IsDestroying()) Realign();
}

bool TWinControl::ContainsControl(const TControl* AControl) const {
  return std::find(FControls.begin(), FControls.end(), AControl) != FControls.end();
}

TControl* TWinControl::ControlAtPos(POINT Pos, bool AllowDisabled, bool AllowWinControls) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!AllowWinControls && dynamic_cast<TWinControl*>(c)) continue;
    if (!c->Visible() || (!c->Enabled() && !AllowDisabled)) continue;
    // The client (hot) rectangle decides, in the child's own coordinates.
    const POINT p{Pos.x - c->Left(), Pos.y - c->Top()};
    const RECT hot = c->ClientRect();
    if (!PtInRect(&hot, p)) continue;
    if (c->Perform(CM_HITTEST, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y))) != 0) return c;
  }
  return nullptr;
}

void TWinControl::DisableAlign() { ++FAlignLevel; }

void TWinControl::EnableAlign() {
  if (FAlignLevel == 0) return;
  if (--FAlignLevel == 0 && FAlignPending) {
    FAlignPending = false;
    Realign();
  }
}

void TWinControl::Realign() {
  if (FAlignLevel > 0) {
    FAlignPending = true;
    return;
  }
  DoAlignAll(nullptr);
}

void TWinControl::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  if (Value) Realign();
}

void TWinControl::DoAlignAll(TControl* AControl) {
  if (FAligning) return;
  FAligning = true;
  ControlState().Include(csAligning);
  RECT r = ClientRect();
  FAlignedClient = SIZE{r.right, r.bottom};
  r.left += FPadding.Left();
  r.top += FPadding.Top();
  r.right -= FPadding.Right();
  r.bottom -= FPadding.Bottom();
  AlignControls(AControl, r);
  ControlState().Exclude(csAligning);
  FAligning = false;
  if (FAutoSize) AdjustSize();
}

namespace {

// The rectangle a control takes in its parent's layout: its bounds, with
// the margins around them when it aligns with margins.
RECT OuterRect(const TControl* C) {
  RECT r = C->BoundsRect();
  if (C->AlignWithMargins()) {
    r.left -= C->Margins().Left();
    r.top -= C->Margins().Top();
    r.right += C->Margins().Right();
    r.bottom += C->Margins().Bottom();
  }
  return r;
}

}  // namespace

void TWinControl::AlignControls(TControl* AControl, RECT& Rect) {
  static constexpr TAlign kOrder[] = {alTop, alBottom, alLeft, alRight, alClient, alCustom};
  auto insertBefore = [this](TControl* C1, TControl* C2, TAlign A) {
    RECT a = OuterRect(C1), b = OuterRect(C2);
    switch (A) {
      case alTop: return a.top < b.top;
      case alBottom: return a.bottom >= b.bottom;
      case alLeft: return a.left < b.left;
      case alRight: return a.right >= b.right;
      case alCustom: return OnAlignInsertBefore ? OnAlignInsertBefore(this, C1, C2) : false;
      default: return false;
    }
  };
  for (TAlign align : kOrder) {
    // The control that asked for the alignment goes first among equals;
    // every other one goes before the first it comes ahead of.
    std::vector<TControl*> list;
    if (AControl && AControl->Align() == align && AControl->Visible() && ContainsControl(AControl))
      list.push_back(AControl);
    for (TControl* c : FControls) {
      if (c == AControl || c->Align() != align || !c->Visible()) continue;
      std::size_t j = 0;
      while (j < list.size() && !insertBefore(c, list[j], align)) ++j;
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      TControl* c = list[i];
      RECT outer = OuterRect(c);
      int ml = 0, mt = 0, mr = 0, mb = 0;
      if (c->AlignWithMargins()) {
        ml = c->Margins().Left();
        mt = c->Margins().Top();
        mr = c->Margins().Right();
        mb = c->Margins().Bottom();
      }
      int x = outer.left, y = outer.top, w = outer.right - outer.left, h = outer.bottom - outer.top;
      switch (align) {
        case alTop:
          x = Rect.left;
          y = Rect.top;
          w = Rect.right - Rect.left;
          break;
        case alBottom:
          x = Rect.left;
          y = Rect.bottom - h;
          w = Rect.right - Rect.left;
          break;
        case alLeft:
          x = Rect.left;
          y = Rect.top;
          h = Rect.bottom - Rect.top;
          break;
        case alRight:
          x = Rect.right - w;
          y = Rect.top;
          h = Rect.bottom - Rect.top;
          break;
        case alClient:
          x = Rect.left;
          y = Rect.top;
          w = Rect.right - Rect.left;
          h = Rect.bottom - Rect.top;
          break;
        case alCustom:
          if (OnAlignPosition) {
            TAlignInfo info{list, static_cast<int>(i), align, 0};
            OnAlignPosition(this, c, x, y, w, h, Rect, info);
          }
          break;
        default: break;
      }
      c->SetBounds(x + ml, y + mt, w - ml - mr, h - mt - mb);
      // What the control took (its constraints may have changed the size).
      const int takenW = c->Width() + ml + mr, takenH = c->Height() + mt + mb;
      switch (align) {
        case alTop: Rect.top += takenH; break;
        case alBottom:
          Rect.bottom -= takenH;
          if (c->Height() != h - mt - mb) c->SetBounds(c->Left(), Rect.bottom + mt, c->Width(), c->Height());
          break;
        case alLeft: Rect.left += takenW; break;
        case alRight:
          Rect.right -= takenW;
          if (c->Width() != w - ml - mr) c->SetBounds(Rect.right + ml, c->Top(), c->Width(), c->Height());
          break;
        default: break;
      }
    }
  }
  // Anchored controls keep their distances to the anchored edges; an axis
  // with neither edge anchored keeps the control's centre.
  const int cw = ClientWidth(), ch = ClientHeight();
  for (TControl* c : FControls) {
    if (c->Align() != alNone || !c->Visible()) continue;
    TAnchors a = c->Anchors();
    if (a == TAnchors{akLeft, akTop}) continue;
    const RECT& ar = c->FAnchorRect;
    const int dx = cw - c->FAnchorParent.cx, dy = ch - c->FAnchorParent.cy;
    int x = ar.left, y = ar.top, w = ar.right - ar.left, h = ar.bottom - ar.top;
    if (a.Contains(akRight)) {
      if (a.Contains(akLeft))
        w += dx;
      else
        x += dx;
    } else if (!a.Contains(akLeft)) {
      x += dx / 2;
    }
    if (a.Contains(akBottom)) {
      if (a.Contains(akTop))
        h += dy;
      else
        y += dy;
    } else if (!a.Contains(akTop)) {
      y += dy / 2;
    }
    c->SetBounds(x, y, w, h);
  }
}

void TWinControl::AdjustSize() {
  // The smallest client area that holds every visible child: aligned ones
  // stacked along their edge, the others at their places; plus Padding.
  int stackW = 0, stackH = 0, maxRight = 0, maxBottom = 0;
  for (TControl* c : FControls) {
    if (!c->Visible()) continue;
    RECT o = OuterRect(c);
    int w = o.right - o.left, h = o.bottom - o.top;
    switch (c->Align()) {
      case alTop:
      case alBottom:
        stackH += h;
        maxRight = std::max(maxRight, w);
        break;
      case alLeft:
      case alRight:
        stackW += w;
        maxBottom = std::max(maxBottom, h);
        break;
      case alClient:
        stackW += w;
        stackH += h;
        break;
      default:
        maxRight = std::max<int>(maxRight, o.right - FPadding.Left());
        maxBottom = std::max<int>(maxBottom, o.bottom - FPadding.Top());
        break;
    }
  }
  int cw = std::max(stackW, maxRight) + FPadding.Left() + FPadding.Right();
  int ch = std::max(stackH, maxBottom) + FPadding.Top() + FPadding.Bottom();
  int w = Width() - ClientWidth() + cw, h = Height() - ClientHeight() + ch;
  if (!CanAutoSize(w, h)) return;
  if (w != Width() || h != Height()) {
    FAutoSize = false;  // no second pass from the SetBounds below
    SetBounds(Left(), Top(), w, h);
    FAutoSize = true;
  }
}

void TWinControl::BoundsChanged(bool SizeChanged) {
  if (SizeChanged) Realign();
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // The window follows; the platform repaints what it uncovers.
  if (FHandle) {
    RECT r{};
    GetWindowRect(FHandle, &r);
    POINT p{Left(), Top()};
    if (HWND parent = GetParent(FHandle); parent && (GetWindowLongPtrW(FHandle, GWL_STYLE) & kStyleChild)) {
      POINT o{r.left, r.top};
      MapWindowPoints(nullptr, parent, &o, 1);
      r = RECT{o.x, o.y, o.x + (r.right - r.left), o.y + (r.bottom - r.top)};
    }
    if (r.left != p.x || r.top != p.y || r.right - r.left != Width() || r.bottom - r.top != Height())
      SetWindowPos(FHandle, nullptr, p.x, p.y, Width(), Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

bool TWinControl::ContainsFocus() const {
  HWND f = GetFocus();
  return FHandle && f && (f == FHandle || IsChild(FHandle, f));
}

void TWinControl::SetVisible(bool Value) {
  if (Value == Visible()) return;
  // A hidden control keeps no focus: nothing has it until a control takes it.
  if (!Value && ContainsFocus()) ::SetFocus(nullptr);
  TControl::SetVisible(Value);
  if (FHandle) ShowWindow(FHandle, Value ? (Parent() ? SW_SHOWNA : SW_SHOW) : SW_HIDE);
}

void TWinControl::SetEnabled(bool Value) {
  if (Value == Enabled()) return;
  if (!Value && ContainsFocus()) ::SetFocus(nullptr);
  TControl::SetEnabled(Value);
  if (FHandle) EnableWindow(FHandle, Value ? TRUE : FALSE);
}

void TWinControl::SetText(const UnicodeString& Value) {
  if (Value == Text()) return;
  if (FHandle) SendMessageW(FHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
  TControl::SetText(Value);
}

// The platform moves the focus and sends WM_KILLFOCUS and WM_SETFOCUS; the
// handlers of those (Dispatch) run OnExit, OnEnter and tell the form.
void TWinControl::SetFocus() {
  if (!CanFocus()) return;
  HWND h = Handle();
  if (!h || GetFocus() == h) return;
  ::SetFocus(h);
}

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

void TWinControl::SetTabStop(bool Value) {
  if (Value == FTabStop) return;
  FTabStop = Value;
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int Value) {
  FTabOrder = Value;
  TWinControl* p = Parent();
  if (!p) return;
  if (IsLoading()) {
    p->FTabFixup = true;  // sorted once every sibling has read its own
    return;
  }
  auto& list = p->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  const int at = std::clamp(Value, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + at, this);
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->FTabOrder = static_cast<int>(i);
}

void TWinControl::Loaded() {
  TControl::Loaded();
  if (TWinControl* p = Parent(); p && p->FTabFixup) {
    // The values read say the order; equal ones keep the order of insertion.
    p->FTabFixup = false;
    std::stable_sort(p->FTabList.begin(), p->FTabList.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->FTabOrder < b->FTabOrder; });
    for (std::size_t i = 0; i < p->FTabList.size(); ++i) p->FTabList[i]->FTabOrder = static_cast<int>(i);
  }
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const {
  for (TWinControl* c : FTabList) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  const int n = static_cast<int>(list.size());
  if (n == 0) return nullptr;
  int start = static_cast<int>(std::find(list.begin(), list.end(), CurControl) - list.begin());
  if (start == n) start = GoForward ? n - 1 : 0;  // not in the list: from the end before the first
  for (int k = 1; k <= n; ++k) {
    int i = GoForward ? (start + k) % n : (start - k + n) % n;
    TWinControl* c = list[static_cast<std::size_t>(i)];
    if (c == CurControl) break;
    if ((!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  if (TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) {
    if (auto* form = ParentFormOf(next); form && form != next)
      form->SelectChild(next);
    else
      next->SetFocus();
  }
}

void TWinControl::SelectFirst() {
  TWinControl* c = FindNextControl(nullptr, true, true, false);
  if (!c) c = FindNextControl(nullptr, true, false, false);
  if (!c) return;
  if (TWinControl* form = ParentFormOf(this))
    form->SelectChild(c);
  else
    c->SetFocus();
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(WCHAR& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

bool TWinControl::DoKeyDown(TMessage& Message) {
  TWinControl* form = ParentFormOf(this);
  if (form && form != this && form->KeyPreviewActive() && form->DoKeyDown(Message)) return true;
  WORD key = static_cast<WORD>(Message.WParam);
  if (!ControlStyle().Contains(csNoStdEvents)) {
    KeyDown(key, KeyDataToShiftState(static_cast<LONG>(Message.LParam)));
    Message.WParam = key;
  }
  return key == 0;
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
  bool started = First == nullptr;
  std::vector<TControl*> copy = FControls;
  for (TControl* c : copy) {
    if (!started) {
      if (c != First) continue;
      started = true;
    }
    if (!ContainsControl(c) || dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
    const RECT bounds = c->BoundsRect();
    if (!RectVisible(DC, &bounds)) continue;
    // The child paints in its own coordinates, clipped to its rectangle;
    // the DC comes back as it was, whatever the child left selected.
    POINT org{0, 0};
    GetWindowOrgEx(DC, &org);
    const int saved = SaveDC(DC);
    SetWindowOrgEx(DC, org.x - bounds.left, org.y - bounds.top, nullptr);
    IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, saved);
  }
}

void TWinControl::Broadcast(TMessage& Message) {
  std::vector<TControl*> copy = FControls;
  for (TControl* c : copy) {
    if (!ContainsControl(c)) continue;
    c->WndProc(Message);
    if (Message.Result != 0) return;
  }
}

void TWinControl::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  // Refuse a loop: a control cannot be put inside one of its own children.
  for (TWinControl* p = AParent; p; p = p->Parent())
    if (p == this) return;
  TControl::SetParent(AParent);
  // A parent whose window exists shows its new child at once.
  if (AParent && AParent->FHandle && !FHandle) CreateHandle();
}

void TWinControl::WndProc(TMessage& Message) {
  if (IsMouseMessage(Message.Msg)) {
    TControl* target = nullptr;
    POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    TControl* capture = GetCaptureControl();
    if (capture && capture != this && capture->Parent() == this && !dynamic_cast<TWinControl*>(capture))
      target = capture;
    else if (!capture || capture == this)
      target = ControlAtPos(p, false, false);
    if (target) {
      LPARAM lp = MAKELPARAM(static_cast<WORD>(p.x - target->Left()), static_cast<WORD>(p.y - target->Top()));
      Message.Result = target->Perform(Message.Msg, Message.WParam, lp);
      // The window's default handling still runs, as for a message the
      // window takes itself: a released right button becomes WM_CONTEXTMENU.
      // (The child's handler may have destroyed the window meanwhile.)
      if (Message.Result == 0 && HandleAllocated())
        Message.Result = DefWindowProcW(FHandle, Message.Msg, Message.WParam, Message.LParam);
      return;
    }
  }
  TControl::WndProc(Message);
}

void TWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: {
      // A shortcut of the popup menu of this control or of a parent runs
      // its item; dialog keys the control does not want go to its form.
      for (TControl* c = this; c; c = c->Parent())
        if (c->PopupMenu() && c->PopupMenu()->IsShortCut(TWMKey::From(Message))) {
          Message.Result = 1;
          return;
        }
      const WORD key = static_cast<WORD>(Message.WParam);
      LRESULT mask = 0;
      if (key == VK_TAB)
        mask = DLGC_WANTTAB;
      else if (key >= VK_LEFT && key <= VK_DOWN)
        mask = DLGC_WANTARROWS;
      else if (key == VK_RETURN || key == VK_ESCAPE || key == VK_CANCEL)
        mask = DLGC_WANTALLKEYS;
      Message.Result = 0;
      if (mask != 0 && Perform(CM_WANTSPECIALKEY, key, Message.LParam) == 0 &&
          (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
        TWinControl* form = ParentFormOf(this);
        if (form && form->Perform(CM_DIALOGKEY, key, Message.LParam) != 0) Message.Result = 1;
      }
      return;
    }
    case CN_CHAR: {
      // A character the focused control does not want is a dialog
      // character of its form (the form's own, when it has the focus).
      Message.Result = 0;
      if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0) {
        TWinControl* form = ParentFormOf(this);
        if (form && form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) Message.Result = 1;
      }
      return;
    }
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
      Message.Result = 0;
      Broadcast(Message);
      return;
    case CN_KEYUP:
    case CN_SYSKEYUP:
    case CN_SYSCHAR: Message.Result = 0; return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (DoKeyDown(Message)) return;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      WORD key = static_cast<WORD>(Message.WParam);
      if (!ControlStyle().Contains(csNoStdEvents)) KeyUp(key, KeyDataToShiftState(static_cast<LONG>(Message.LParam)));
      if (key == 0) return;
      break;
    }
    case WM_CHAR: {
      WCHAR ch = static_cast<WCHAR>(Message.WParam);
      if (!ControlStyle().Contains(csNoStdEvents)) KeyPress(ch);
      if (ch == 0) return;
      Message.WParam = ch;
      break;
    }
    case WM_MOUSEWHEEL: {
      const TWMMouseWheel m = TWMMouseWheel::From(Message);
      if (DoMouseWheel(KeysToShiftState(m.Keys) + MouseOriginToShiftState(), m.WheelDelta, POINT{m.XPos, m.YPos})) {
        Message.Result = 1;
        return;
      }
      break;
    }
    case WM_COMMAND:
      // A child window's notification goes to its control.
      if (Message.LParam) {
        if (TWinControl* c = FromHandle(reinterpret_cast<HWND>(Message.LParam)); c && c != this) {
          Message.Result = c->Perform(CN_COMMAND, Message.WParam, Message.LParam);
          return;
        }
      }
      break;
    case WM_DRAWITEM:
      if (const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam)) {
        if (TWinControl* c = FromHandle(di->hwndItem); c && c != this) {
          Message.Result = c->Perform(CN_DRAWITEM, Message.WParam, Message.LParam);
          return;
        }
      }
      break;
    case WM_CONTEXTMENU: {
      // A windowless child under the point gets the first say.
      POINT screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      if (!(screen.x == -1 && screen.y == -1)) {
        if (TControl* c = ControlAtPos(ScreenToClient(screen), false, false)) {
          if (c->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam) != 0) {
            Message.Result = 1;
            return;
          }
        }
      }
      break;
    }
    case WM_PAINT: {
      // With a DC (a parent paints this control into its own), paint there;
      // without, the window's own paint cycle.
      if (Message.WParam != 0) {
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        PaintWindow(dc);
        PaintControls(dc, nullptr);
        return;
      }
      if (!FHandle) break;
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(FHandle, &ps);
      if (dc) {
        PaintWindow(dc);
        PaintControls(dc, nullptr);
      }
      EndPaint(FHandle, &ps);
      return;
    }
    case WM_ERASEBKGND: {
      // The background is the control's colour (clNone: left alone).
      if (Color() == clNone || Message.WParam == 0) break;
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      RECT r = ClientRect();
      HBRUSH b = CreateSolidBrush(ColorToRGB(Color()));
      FillRect(dc, &r, b);
      DeleteObject(b);
      Message.Result = 1;
      return;
    }
    case WM_SETFOCUS: {
      if (TWinControl* form = ParentFormOf(this); form && form != this)
        form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(this));
      if (GetFocus() != FHandle) return;  // the form's handler moved the focus on
      Perform(CM_ENTER, 0, 0);
      break;
    }
    case WM_KILLFOCUS: Perform(CM_EXIT, 0, 0); break;
    case WM_GESTURENOTIFY: {
      // A gesture begins: the window asks for what its control takes.
      std::vector<GESTURECONFIG> config;
      for (const TTouchManager::TGestureConfig& c : Touch().GestureConfig()) config.push_back({c.ID, c.Want, c.Block});
      if (FHandle && !config.empty())
        SetGestureConfig(FHandle, 0, static_cast<UINT>(config.size()), config.data(), sizeof(GESTURECONFIG));
      Message.Result = 0;
      return;
    }
    case WM_GESTURE:
      if (DispatchSystemGesture(reinterpret_cast<HGESTUREINFO>(Message.LParam))) {
        CloseGestureInfoHandle(reinterpret_cast<HGESTUREINFO>(Message.LParam));
        Message.Result = 0;
        return;
      }
      break;  // the default handling frees the handle
    case WM_SETCURSOR:
      // Over the client area: the screen's cursor, else that of the
      // windowless child under the mouse, else this control's own; crDefault
      // everywhere leaves it to the window class.
      if (reinterpret_cast<HWND>(Message.WParam) == FHandle && FHandle &&
          static_cast<SHORT>(LOWORD(Message.LParam)) == HTCLIENT) {
        TCursor cursor = Screen ? Screen->Cursor() : crDefault;
        if (cursor == crDefault) {
          POINT p{0, 0};
          GetCursorPos(&p);
          if (TControl* c = ControlAtPos(ScreenToClient(p), false)) cursor = c->Cursor();
          if (cursor == crDefault) cursor = Cursor();
        }
        if (cursor != crDefault && Screen) {
          ::SetCursor(Screen->Cursors(cursor));
          Message.Result = 1;
          return;
        }
      }
      break;
    case WM_WINDOWPOSCHANGED:
    case WM_MOVE: UpdateBounds(); break;
    case WM_SIZE: {
      UpdateBounds();
      // The client area may change without the window's size (a new frame).
      const RECT c = ClientRect();
      if (c.right != FAlignedClient.cx || c.bottom != FAlignedClient.cy) Realign();
      break;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture: the control inside this one lost it.
      if (g_capture && WindowOf(g_capture) == FHandle && reinterpret_cast<HWND>(Message.LParam) != FHandle)
        g_capture = nullptr;
      break;
    case CM_ENTER:
      if (OnEnter) OnEnter(this);
      return;
    case CM_EXIT:
      if (OnExit) OnExit(this);
      return;
    default: break;
  }
  TControl::Dispatch(Message);
}

void TWinControl::DefaultHandler(TMessage& Message) {
  if (!FHandle) return;
  Message.Result = FDefWndProc ? CallWindowProcW(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam)
                               : DefWindowProcW(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

void TWinControl::Invalidate() {
  ++FInvalidateCount;
  if (FHandle) InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::SetZOrder(bool TopMost) {
  TControl::SetZOrder(TopMost);
  // The window moves with the control, so input and painting follow the
  // new order.
  if (FHandle)
    SetWindowPos(FHandle, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool TWinControl::DispatchSystemGesture(HGESTUREINFO Gesture) {
  GESTUREINFO gi{};
  gi.cbSize = sizeof gi;
  if (!GetGestureInfo(Gesture, &gi) || gi.dwID == GID_BEGIN || gi.dwID == GID_END) return false;
  TGestureEventInfo info;
  info.GestureID = igiFirst + static_cast<int>(gi.dwID);
  const POINT screen{gi.ptsLocation.x, gi.ptsLocation.y};
  if (gi.dwFlags & GF_BEGIN) info.Flags.Include(gfBegin);
  if (gi.dwFlags & GF_INERTIA) info.Flags.Include(gfInertia);
  if (gi.dwFlags & GF_END) info.Flags.Include(gfEnd);
  const auto low = static_cast<std::uint32_t>(gi.ullArguments);
  const POINT delta{static_cast<SHORT>(low & 0xFFFF), static_cast<SHORT>(low >> 16)};
  switch (gi.dwID) {
    case GID_ZOOM:
    case GID_TWOFINGERTAP: info.Distance = static_cast<int>(low); break;
    case GID_ROTATE: {
      // The angle is packed into 16 bits over -2 pi .. 2 pi.
      constexpr double kPi = 3.14159265358979323846;
      info.Angle = (static_cast<double>(low & 0xFFFF) / 65535.0) * 4.0 * kPi - 2.0 * kPi;
      break;
    }
    case GID_PAN:
      if (gi.dwFlags & GF_INERTIA) {
        const auto high = static_cast<std::uint32_t>(gi.ullArguments >> 32);
        info.InertiaVector = POINT{static_cast<SHORT>(high & 0xFFFF), static_cast<SHORT>(high >> 16)};
      }
      break;
    default: break;
  }
  // The windowless child under the gesture has it first (in its own
  // coordinates); what it does not take goes on to its parents.
  const POINT client = ScreenToClient(screen);
  TControl* target = ControlAtPos(client, false);
  if (!target) target = this;
  info.Location = target->ScreenToClient(screen);
  if (gi.dwID == GID_PRESSANDTAP) info.TapLocation = POINT{info.Location.x + delta.x, info.Location.y + delta.y};
  return target->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void TWinControl::UpdateBounds() {
  if (!FHandle) return;
  RECT r{};
  if (IsIconic(FHandle)) {
    // A minimized window keeps the bounds it will be restored to.
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (!GetWindowPlacement(FHandle, &wp)) return;
    r = wp.rcNormalPosition;
  } else if (!GetWindowRect(FHandle, &r)) {
    return;
  }
  if (HWND parent = ParentWindowOf(FHandle)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  const RECT old = BoundsRect();
  if (r.left == old.left && r.top == old.top && r.right == old.right && r.bottom == old.bottom) return;
  const bool sized = r.right - r.left != old.right - old.left || r.bottom - r.top != old.bottom - old.top;
  UpdateBoundsRect(r);
  BoundsChanged(sized);
  if (sized) Resize();
}

void TWinControl::ChangeScale(int M, int D) {
  if (M == D || D == 0) return;
  DisableAlign();
  std::vector<TControl*> copy = FControls;
  for (TControl* c : copy) c->ChangeScale(M, D);
  FPadding.SetMargins(MulDiv(FPadding.Left(), M, D), MulDiv(FPadding.Top(), M, D), MulDiv(FPadding.Right(), M, D),
                      MulDiv(FPadding.Bottom(), M, D));
  TControl::ChangeScale(M, D);
  EnableAlign();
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
  // The control under the mouse is entered and left as the mouse moves and
  // leaves the windows; the handlers may free controls, this one too.
  if (Msg == WM_MOUSEMOVE || Msg == WM_NCMOUSEMOVE || Msg == WM_MOUSELEAVE || Msg == WM_NCMOUSELEAVE) {
    POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
    if (Msg == WM_MOUSEMOVE) ::ClientToScreen(Wnd, &p);
    if (Msg == WM_MOUSELEAVE || Msg == WM_NCMOUSELEAVE) GetCursorPos(&p);
    MouseOver(p);
    c = FromHandle(Wnd);
    if (!c) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  }
  TMessage m{Msg, WParam, LParam, 0};
  c->WndProc(m);
  if (Msg == WM_NCDESTROY) {
    Unbind(Wnd);
    if (c->FHandle == Wnd) {
      c->FHandle = nullptr;
      c->FDefWndProc = nullptr;
    }
  }
  return m.Result;
}
