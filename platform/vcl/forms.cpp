/*
 * Gives forms, data modules, the application and the screen their behaviour on top of the window
 * layer, from reading a definition to running a modal loop. Much of a form's control flow is
 * message driven: SetVisible performs CM_SHOWINGCHANGED, Dispatch hands it to ShowingChanged, and
 * that ends by making the form active or passing the active role on. The forms share the global
 * Screen, whose form list and active form they edit themselves, and the global Application, which
 * takes messages off the queue and remembers the main form. ShowModal runs its own loop on
 * Application and watches FModalResult, which is why Close only sets that value while a form is
 * modal. InitForms and DoneForms create and free these globals by count, so their calls must be
 * paired.
 */
#include "vcl/forms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "vcl/form_loader.h"
#include "vcl/menus.h"
#include "vcl/sysutils.h"
#include "vcl/typinfo.h"
#include "win/dwm.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/kernel.h"
#include "win/sysparams.h"
#include "win/windowing.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TMouse* Mouse = nullptr;
bool UseLatestCommonDialogs = true;

namespace {

// InitForms calls not yet matched by DoneForms; the globals above are created when it leaves zero
// and freed when it returns there.
int g_formsUsers = 0;

// Base style of a form placed inside a parent. WindowStyle replaces it as a whole, instead of
// adding to it, for a form without one.
constexpr DWORD kChildFormStyle = 0x40000000 | 0x04000000 | 0x02000000;
constexpr DWORD kStyleVisible = 0x10000000;

// The answer of a box nobody clicks: its default button.
int DefaultButton(int Flags) {
  // Each table lists its buttons in the order of the box, because the default button is given by
  // position and not by identifier.
  static const int kOk[] = {IDOK};
  static const int kOkCancel[] = {IDOK, IDCANCEL};
  static const int kAbortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE};
  static const int kYesNoCancel[] = {IDYES, IDNO, IDCANCEL};
  static const int kYesNo[] = {IDYES, IDNO};
  static const int kRetryCancel[] = {IDRETRY, IDCANCEL};
  static const int kCancelTryContinue[] = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
  const int* buttons = kOk;
  int count = 1;
  // The low four bits of Flags select the button set; a set without a case here is treated as a
  // lone OK button.
  switch (Flags & 0x0F) {
    case MB_OKCANCEL:
      buttons = kOkCancel;
      count = 2;
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = kAbortRetryIgnore;
      count = 3;
      break;
    case MB_YESNOCANCEL:
      buttons = kYesNoCancel;
      count = 3;
      break;
    case MB_YESNO:
      buttons = kYesNo;
      count = 2;
      break;
    case MB_RETRYCANCEL:
      buttons = kRetryCancel;
      count = 2;
      break;
    case MB_CANCELTRYCONTINUE:
      buttons = kCancelTryContinue;
      count = 3;
      break;
    default: break;
  }
  // Bits 8 to 11 hold the zero-based position of the default button. MB_YESNO with MB_DEFBUTTON2
  // (0x100) gives index 1 and so IDNO; with MB_DEFBUTTON3 (0x200) index 2 lies past the two
  // buttons and the first, IDYES, is returned.
  int index = (Flags >> 8) & 0x0F;
  return buttons[index < count ? index : 0];
}

// The desktop composition calls, bound by name from "dwmapi" on first use
// (as the platform's own library binds them) and let go by DoneForms.
struct TDwmApi {
  // Set before the load is attempted, so a missing library is looked for once and not again on
  // each call.
  bool Tried = false;
  HMODULE Module = nullptr;
  HRESULT (*IsCompositionEnabled)(BOOL*) = nullptr;
  HRESULT (*ExtendFrameIntoClientArea)(HWND, const MARGINS*) = nullptr;
};
TDwmApi g_dwm;

// Either pointer may be null in the result, when the library or that one function is missing, so
// callers test the one they need.
const TDwmApi& Dwm() {
  if (!g_dwm.Tried) {
    g_dwm.Tried = true;
    g_dwm.Module = LoadLibraryW(u"dwmapi");
    if (g_dwm.Module) {
      g_dwm.IsCompositionEnabled =
          reinterpret_cast<HRESULT (*)(BOOL*)>(GetProcAddress(g_dwm.Module, "DwmIsCompositionEnabled"));
      g_dwm.ExtendFrameIntoClientArea = reinterpret_cast<HRESULT (*)(HWND, const MARGINS*)>(
          GetProcAddress(g_dwm.Module, "DwmExtendFrameIntoClientArea"));
    }
  }
  return g_dwm;
}

void FreeDwm() {
  if (g_dwm.Module) FreeLibrary(g_dwm.Module);
  // Resetting the whole record drops the pointers into the unloaded library and clears Tried, so a
  // later InitForms can bind it afresh.
  g_dwm = TDwmApi{};
}

bool DwmCompositionEnabled() {
  BOOL on = FALSE;
  const TDwmApi& dwm = Dwm();
  // A missing function, a failing call and composition switched off all give the same answer,
  // false.
  return dwm.IsCompositionEnabled && SUCCEEDED(dwm.IsCompositionEnabled(&on)) && on;
}

}  // namespace

// ---------------------------------------------------------------------------
// TGlassFrame

bool TGlassFrame::FrameExtended() const {
  // Enabled alone is not enough: composition must be on, and there must be a full sheet or at
  // least one margin other than zero.
  return FEnabled && DwmCompositionEnabled() &&
         (FSheetOfGlass || FLeft != 0 || FTop != 0 || FRight != 0 || FBottom != 0);
}

void TGlassFrame::Changed() {
  // The window is updated before OnChange runs, so a handler already finds the new frame in place.
  if (FForm) FForm->UpdateGlassFrame(this);
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  // Forms start hidden; Show makes them visible.
  TControl::SetVisible(false);
  ControlStyle() = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FFormState.Include(fsCreating);
  // A form enters the list as it is constructed, and the destructor takes it out again, so the
  // list holds no freed form. Without a Screen the form is not listed.
  if (Screen) Screen->FForms.push_back(this);
}

TCustomForm::~TCustomForm() {
  if (Screen) {
    auto& forms = Screen->FForms;
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (Screen->FActiveForm == this) Screen->FActiveForm = nullptr;
  }
  if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
}

// The definition is read here and not in the constructor, where a virtual call would still stop at
// this class. A failed load throws EFormError out of this method before OnCreate has run.
void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  ReadDefinition();
  // The flag decides whether OnCreate runs before or after InitializeForm. In both orders
  // fsCreating is gone by the time OnCreate is called.
  if (FOldCreateOrder) {
    FFormState.Exclude(fsCreating);
    DoCreate();
    InitializeForm();
  } else {
    InitializeForm();
    FFormState.Exclude(fsCreating);
    DoCreate();
  }
}

namespace {
// Loads the definition of Root's registered class, or of its nearest
// ancestor that has one; the library's own classes (Stops) have none, and
// the search ends at them.
void ReadNearestDefinition(TComponent* Root, std::initializer_list<const TClassInfo*> Stops) {
  // Climbs from the object's own class towards the base and loads the first definition found, then
  // stops: a definition that inherits from others brings those in itself. A class with no
  // definition up to a stop class is left as constructed, without an error.
  for (const TClassInfo* c = ClassInfoOf(Root); c && std::find(Stops.begin(), Stops.end(), c) == Stops.end();
       c = c->Parent())
    if (FindFormDefinition(c->Name())) {
      ReadFormDefinition(Root, c->Name());
      return;
    }
}
}  // namespace

void TCustomForm::ReadDefinition() {
  ReadNearestDefinition(this, {FindClassInfo(typeid(TForm)), FindClassInfo(typeid(TCustomForm))});
}

void TCustomForm::Loaded() {
  TWinControl::Loaded();
  // The definition was written at PixelsPerInch; the screen may have another.
  // The form keeps its place; its size and contents scale.
  const int screen = Screen ? Screen->PixelsPerInch() : 96;
  // Designed at 96 and shown at 144, a width of 400 becomes 600. Storing the screen's value in
  // FPixelsPerInch afterwards keeps a second Loaded from scaling again.
  if (FScaled && screen != FPixelsPerInch) {
    // The corner is taken before ScaleBy and put back after it, while Width and Height are read
    // after it and so are the scaled ones.
    const int left = Left(), top = Top();
    ScaleBy(screen, FPixelsPerInch);
    SetBounds(left, top, Width(), Height());
    FPixelsPerInch = screen;
  }
}

// OnDestroy runs first, while the form and its components are still whole. The active form is then
// cleared here already, so nothing reaches a half-destroyed form through Screen.
void TCustomForm::BeforeDestruction() {
  DoDestroy();
  if (Screen && Screen->FActiveForm == this) Screen->FActiveForm = nullptr;
  TWinControl::BeforeDestruction();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
  // Without a handler Action keeps what the caller put in, which is caHide for both Close and
  // CloseModal.
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

DWORD TCustomForm::WindowStyle() const {
  DWORD style = kChildFormStyle;
  if (!Parent() && !ParentWindow()) {
    // The frame follows BorderStyle, the title-bar boxes BorderIcons.
    constexpr DWORD kPopup = 0x80000000, kCaption = 0x00C00000, kSysMenu = 0x00080000, kThickFrame = 0x00040000,
                    kMinimizeBox = 0x00020000, kMaximizeBox = 0x00010000, kClipChildren = 0x02000000;
    switch (FBorderStyle) {
      case bsNone: style = kPopup | kClipChildren; break;
      case bsSizeable:
      case bsSizeToolWin: style = kCaption | kThickFrame | kClipChildren; break;
      default: style = kCaption | kClipChildren; break;
    }
    // The minimize and maximize boxes depend on the system menu and on the border. A bsSizeToolWin
    // form with all three icons gets the system menu but neither box.
    if (FBorderStyle != bsNone && FBorderIcons.Contains(biSystemMenu)) {
      style |= kSysMenu;
      if (FBorderStyle == bsSingle || FBorderStyle == bsSizeable) {
        if (FBorderIcons.Contains(biMinimize)) style |= kMinimizeBox;
        if (FBorderIcons.Contains(biMaximize)) style |= kMaximizeBox;
      }
    }
  }
  // A form made visible before its window exists relies on this bit: ShowingChanged then only
  // calls HandleNeeded and makes no ShowWindow call of its own.
  if (Visible()) style |= kStyleVisible;
  return style;
}

DWORD TCustomForm::WindowExStyle() const {
  DWORD ex = TWinControl::WindowExStyle();
  if (FFormStyle == fsStayOnTop && TopLevel()) ex |= WS_EX_TOPMOST;
  if (FAlphaBlend) ex |= WS_EX_LAYERED;
  return ex;
}

// Opacity and glass margins belong to the window and not to the form, so each newly created window
// has to be given them again.
void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
  if (!HandleAllocated()) return;
  if (FAlphaBlend) ApplyLayeredAttributes();
  if (FGlassFrame.Enabled()) UpdateGlassFrame(nullptr);
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (Value == FFormStyle) return;
  const bool wasOnTop = FFormStyle == fsStayOnTop;
  FFormStyle = Value;
  // The window is touched only when the change enters or leaves fsStayOnTop; a change between two
  // other styles is merely stored. Place, size and activation are kept by the flags.
  if (wasOnTop != (Value == fsStayOnTop) && HandleAllocated() && TopLevel())
    SetWindowPos(Handle(), Value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState Value) {
  if (Value == FWindowState) return;
  FWindowState = Value;
  // For a form not on screen the state is only remembered; ShowingChanged applies it when the form
  // is shown.
  if (HandleAllocated() && Showing() && IsWindowVisible(Handle())) ApplyWindowState();
}

void TCustomForm::ApplyWindowState() {
  // Indexed by FWindowState, so the entries must keep the order of TWindowState: normal,
  // minimized, maximized.
  static constexpr int kShow[] = {SW_SHOWNORMAL, SW_MINIMIZE, SW_SHOWMAXIMIZED};
  if (!HandleAllocated()) return;
  HWND h = Handle();
  const bool iconic = IsIconic(h) != FALSE, zoomed = IsZoomed(h) != FALSE;
  // A window already in the state is left alone.
  if ((FWindowState == wsNormal && !iconic && !zoomed) || (FWindowState == wsMinimized && iconic) ||
      (FWindowState == wsMaximized && zoomed && !iconic))
    return;
  ShowWindow(h, kShow[FWindowState]);
}

void TCustomForm::SetAlphaBlend(bool Value) {
  if (Value == FAlphaBlend) return;
  FAlphaBlend = Value;
  // Applied when switching off as well, since the layered style then has to come off the window.
  // SetAlphaBlendValue can skip this while blending is off.
  ApplyLayeredAttributes();
}

void TCustomForm::SetAlphaBlendValue(BYTE Value) {
  if (Value == FAlphaBlendValue) return;
  FAlphaBlendValue = Value;
  if (FAlphaBlend) ApplyLayeredAttributes();
}

void TCustomForm::ApplyLayeredAttributes() {
  if (!HandleAllocated()) return;
  HWND h = Handle();
  const auto ex = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE));
  if (FAlphaBlend) {
    // The style has to be there first: SetLayeredWindowAttributes fails on a window that is not
    // layered.
    if (!(ex & WS_EX_LAYERED)) SetWindowLongPtrW(h, GWL_EXSTYLE, static_cast<LONG_PTR>(ex | WS_EX_LAYERED));
    SetLayeredWindowAttributes(h, 0, FAlphaBlendValue, LWA_ALPHA);
  } else if (ex & WS_EX_LAYERED) {
    SetWindowLongPtrW(h, GWL_EXSTYLE, static_cast<LONG_PTR>(ex & ~WS_EX_LAYERED));
    // A window that stops being layered must be painted again with its frame and children, or it
    // may keep showing old content.
    RedrawWindow(h, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

void TCustomForm::UpdateGlassFrame(TObject*) {
  if (!HandleAllocated() || !DwmCompositionEnabled()) return;
  const TDwmApi& dwm = Dwm();
  if (!dwm.ExtendFrameIntoClientArea) return;
  // Zero margins pull the frame back, which is how disabling the glass takes effect. Margins of -1
  // stand for the whole client area. The structure's order is left, right, top, bottom, so Right
  // comes before Top in the list below.
  MARGINS m{0, 0, 0, 0};
  if (FGlassFrame.Enabled()) {
    if (FGlassFrame.SheetOfGlass())
      m = MARGINS{-1, -1, -1, -1};
    else
      m = MARGINS{FGlassFrame.Left(), FGlassFrame.Right(), FGlassFrame.Top(), FGlassFrame.Bottom()};
  }
  dwm.ExtendFrameIntoClientArea(Handle(), &m);
  Invalidate();
}

TMonitor* TCustomForm::Monitor() const {
  if (!Screen) return nullptr;
  auto* self = const_cast<TCustomForm*>(this);
  // With a window the platform decides; without one the form's bounds are used, so that asking for
  // the monitor does not create the window.
  if (HandleAllocated()) return Screen->MonitorFromWindow(self->Handle(), mdNearest);
  POINT o = ClientOrigin();
  RECT r{o.x, o.y, o.x + Width(), o.y + Height()};
  return Screen->MonitorFromRect(r, mdNearest);
}

void TCustomForm::MoveToDefaultMonitor() {
  if (!Screen || !TopLevel() || FDefaultMonitor == dmDesktop) return;
  // Stays null when there is no other form to follow, for example when this form is itself the
  // main form, and the form then keeps its place.
  TMonitor* target = nullptr;
  switch (FDefaultMonitor) {
    case dmPrimary: target = Screen->PrimaryMonitor(); break;
    case dmMainForm:
      if (Application && Application->MainForm() && Application->MainForm() != this)
        target = Application->MainForm()->Monitor();
      break;
    case dmActiveForm:
      if (Screen->ActiveCustomForm() && Screen->ActiveCustomForm() != this)
        target = Screen->ActiveCustomForm()->Monitor();
      break;
    default: break;
  }
  TMonitor* now = Monitor();
  if (!target || !now || target == now) return;
  // The same offset from the other monitor's corner, then inside it.
  const RECT b = target->BoundsRect();
  // With the present monitor starting at 0 and the target spanning 1920 to 3840, a Left of 100
  // becomes 2020. If the form is 1900 wide, the next step moves it back to 3840 - 1900 = 1940.
  int x = Left() - now->Left() + b.left, y = Top() - now->Top() + b.top;
  // The lower bound is applied last, so a form larger than the monitor lines up with its left and
  // top edges.
  x = std::max<int>(b.left, std::min<int>(x, b.right - Width()));
  y = std::max<int>(b.top, std::min<int>(y, b.bottom - Height()));
  SetBounds(x, y, Width(), Height());
}

// Changes the proposed position before the window takes it, and therefore writes to Pos instead of
// calling SetBounds.
void TCustomForm::SnapToContainer(WINDOWPOS& Pos) {
  if (!FScreenSnap || (Pos.flags & SWP_NOMOVE) || !HandleAllocated()) return;
  int cx = Pos.cx, cy = Pos.cy;
  // With SWP_NOSIZE the cx and cy in Pos are not meaningful, so the present size is measured for
  // the right and bottom edges.
  if (Pos.flags & SWP_NOSIZE) {
    RECT now{};
    GetWindowRect(Handle(), &now);
    cx = now.right - now.left;
    cy = now.bottom - now.top;
  }
  // Must be in the same coordinates as Pos: the parent's client area for a child window, the
  // monitor's work area for any other.
  RECT area{};
  if (HWND parent = (GetWindowLongPtrW(Handle(), GWL_STYLE) & WS_CHILD) ? GetParent(Handle()) : nullptr) {
    GetClientRect(parent, &area);
  } else {
    RECT r{Pos.x, Pos.y, Pos.x + cx, Pos.y + cy};
    MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
    if (!GetMonitorInfoW(::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi)) return;
    area = mi.rcWork;
  }
  // With a buffer of 10 and an edge at 0, a position of 9 snaps to 0 and 10 stays. Right and
  // bottom are tested last, on the position already snapped, so they win when opposite edges are
  // both near.
  if (std::abs(Pos.x - area.left) < FSnapBuffer) Pos.x = area.left;
  if (std::abs(Pos.y - area.top) < FSnapBuffer) Pos.y = area.top;
  if (std::abs(Pos.x + cx - area.right) < FSnapBuffer) Pos.x = area.right - cx;
  if (std::abs(Pos.y + cy - area.bottom) < FSnapBuffer) Pos.y = area.bottom - cy;
}

void TCustomForm::SetVisible(bool Value) {
  if (Value == Visible()) return;
  // A hidden form keeps no focus.
  if (!Value && ContainsFocus()) ::SetFocus(nullptr);
  TControl::SetVisible(Value);
  Perform(CM_SHOWINGCHANGED, 0, 0);
}

void TCustomForm::ShowingChanged() {
  // ShowWindow sends WM_ACTIVATE and WM_SIZE back into Dispatch before it returns. While this flag
  // is set Dispatch takes no state from them, so the steps below settle activation and window
  // state themselves.
  FFormState.Include(fsShowing);
  if (Visible()) {
    // OnShow runs, and the monitor is chosen, before the window appears, so changes made there are
    // not seen as a jump.
    DoShow();
    MoveToDefaultMonitor();
    if (HandleAllocated())
      ShowWindow(Handle(), Parent() ? SW_SHOWNA : SW_SHOW);
    else
      HandleNeeded();  // made visible
    ApplyWindowState();
    FFormState.Exclude(fsShowing);
    // The shown form becomes the active one; a form inside another control
    // is part of its parent's form and leaves the screen's active form as
    // it is (it marks itself active when it acts as such).
    if (!Parent()) BecomeActiveForm();
    return;
  }
  DoHide();
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
  FFormState.Exclude(fsShowing);
  if (Screen && Screen->FActiveForm == this) {
    // The flag is cleared before the message goes out, so that an OnDeactivate handler already
    // finds the form inactive.
    FActive = false;
    Perform(CM_DEACTIVATE, 0, 0);
    // The topmost other visible form takes over.
    Screen->FActiveForm = nullptr;
    // The active form is null by now, so the successor's BecomeActiveForm does not deactivate this
    // form a second time. With no other visible form it stays null.
    for (auto it = Screen->FForms.rbegin(); it != Screen->FForms.rend(); ++it)
      if (*it != this && (*it)->Visible()) {
        (*it)->BecomeActiveForm();
        break;
      }
  }
}

void TCustomForm::BecomeActiveForm() {
  // Already active, or no Screen to track it: only the flag is set and no CM_ACTIVATE is
  // performed, so OnActivate does not fire again for the same form.
  if (!Screen || Screen->FActiveForm == this) {
    FActive = true;
    return;
  }
  // The old form is told first, while Screen still names it as active; then the roles switch and
  // this form receives CM_ACTIVATE.
  TCustomForm* old = Screen->FActiveForm;
  if (old) {
    old->FActive = false;
    old->Perform(CM_DEACTIVATE, 0, 0);
  }
  Screen->FActiveForm = this;
  FActive = true;
  Perform(CM_ACTIVATE, 0, 0);
}

void TCustomForm::Show() {
  // Does nothing for a form that is already visible, in which case BringToFront is what Show
  // achieves.
  SetVisible(true);
  BringToFront();
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  // A modal form only records the result. The loop in ShowModal notices it and lets CloseModal ask
  // the handlers, so OnCloseQuery is not run twice for one close.
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

void TCustomForm::Release() {
  // Posted instead of freeing at once, so a handler of this form that is still running can return
  // before Dispatch receives CM_RELEASE and deletes the object.
  if (HWND h = Handle()) PostMessageW(h, CM_RELEASE, 0, 0);
}

void TCustomForm::CloseModal() {
  // A modal form closes through its OnCloseQuery and OnClose like any
  // other; caNone keeps it open (the loop goes on).
  TCloseAction action = caHide;
  if (!CloseQuery()) {
    action = caNone;
  } else {
    DoClose(action);
  }
  // Clearing the result is what keeps the loop in ShowModal running. With caFree the result stays
  // and the release is only posted, so the form is still alive while ShowModal finishes.
  if (action == caNone)
    FModalResult = mrNone;
  else if (action == caFree)
    Release();
}

int TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || FFormState.Contains(fsModal)) return mrNone;
  if (FFormStyle == fsStayOnTop) SetFormStyle(fsNormal);
  // The owner of the modal window, as the application's popup mode says.
  if (Application && Application->ModalPopupMode() != pmNone && TopLevel()) {
    // The first owner found is taken: the main form's window under pmExplicit, then the active
    // form if it is another one, then the thread's active window. The form's own window is ruled
    // out afterwards, since it cannot own itself.
    HWND owner = Application->ModalPopupMode() == pmExplicit ? Application->MainFormHandle() : nullptr;
    TCustomForm* active = Screen ? Screen->ActiveCustomForm() : nullptr;
    if (!owner && active && active != this && active->HandleAllocated()) owner = active->Handle();
    if (!owner) owner = GetActiveWindow();
    if (HandleAllocated() && owner == Handle()) owner = nullptr;
    // For a top-level window this index sets the owner and not the parent; the platform keeps an
    // owned window above its owner.
    if (HWND h = Handle(); h && owner) SetWindowLongPtrW(h, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  }
  // A capture still held, by this form or by another control, would go on drawing mouse input away
  // from the modal form.
  SetMouseCapture(false);
  if (TControl* c = GetCaptureControl()) c->SetMouseCapture(false);
  // Every other visible form of the application stays disabled while this
  // one runs.
  std::vector<TCustomForm*> disabled;
  if (Screen)
    for (TCustomForm* f : Screen->FForms)
      if (f != this && f->Visible() && f->Enabled()) {
        // Only forms that were enabled are disabled and remembered, so one that was already
        // disabled before the call stays so after it.
        f->SetEnabled(false);
        disabled.push_back(f);
        f->FreeNotification(this);
      }
  // Both steps come before Show: a handler run by showing may call Close, which needs fsModal, or
  // set a result, which a later reset would wipe out.
  FFormState.Include(fsModal);
  FModalResult = mrNone;
  if (Application) Application->ModalStarted();
  TModalResult result = mrCancel;
  Show();
  TApplication* app = Application;
  // Each turn takes one message or idles, then looks at the two ways out: a quit message and a
  // modal result.
  for (;;) {
    app->HandleMessage();
    if (app->Terminated()) {
      // The quit belongs to the loop outside; it gets it again.
      app->SetTerminated(false);
      PostQuitMessage(app->QuitCode());
      FModalResult = mrCancel;
      break;
    }
    if (FModalResult != mrNone) {
      CloseModal();
      // Tested again because CloseModal may have put mrNone back, when OnCloseQuery refused or
      // OnClose answered caNone.
      if (FModalResult != mrNone) break;
    }
  }
  // Copied before Hide, so an OnHide handler that changes FModalResult does not alter what the
  // caller receives.
  result = FModalResult;
  Hide();
  FFormState.Exclude(fsModal);
  app->ModalFinished();
  for (TCustomForm* f : disabled) {
    f->RemoveFreeNotification(this);
    f->SetEnabled(true);
  }
  return result;
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  // The control going away must not stay in FActiveControl, which is later asked for focus.
  // SetActiveControl and Dispatch request this notice whenever they store a control.
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FActiveControl) FActiveControl = nullptr;
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (Control == FActiveControl) return;
  // A child form inside this form is its own form: it counts from its parent.
  if (Control && (Control == this || ParentFormOf(Control->IsFormControl() ? Control->Parent() : Control) != this))
    return;
  // The free notification moves along with the pointer: withdrawn from the old control, requested
  // from the new one.
  if (FActiveControl) RemoveFreeNotification(FActiveControl);
  FActiveControl = Control;
  if (FActiveControl) FreeNotification(FActiveControl);
  // An inactive form only remembers the control and focuses it when CM_ACTIVATE arrives, so
  // setting it does not take the focus from another form.
  if (Control && FActive && Control->CanFocus() && !Control->Focused()) Control->SetFocus();
}

void TCustomForm::FocusControl(TWinControl* Control) {
  // Read before SetActiveControl. A form that was active has had its focus handled there; only an
  // inactive one needs the focus set directly below.
  const bool wasActive = FActive;
  SetActiveControl(Control);
  if (wasActive || !HandleAllocated()) return;
  // The focus goes to the active control's window at once (which activates
  // the form), else to the form's own.
  TWinControl* target = FActiveControl && FActiveControl->CanFocus() ? FActiveControl : this;
  if (HWND h = target->Handle()) ::SetFocus(h);
}

void TCustomForm::SelectChild(TWinControl* Control) {
  // SetActiveControl returns early for the control it already holds, so selecting it again has to
  // set the focus here.
  if (Control != FActiveControl)
    SetActiveControl(Control);
  else if (FActive && Control && Control->CanFocus())
    Control->SetFocus();
}

namespace {
// True when C is Container or lies inside it.
bool IsInside(const TControl* C, const TControl* Container) {
  for (; C; C = C->Parent())
    if (C == Container) return true;
  return false;
}
}  // namespace

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
  if (!Control || IsDestroying()) return;
  // The active control may be Control itself or lie deeper inside it; both cases count.
  if (FActiveControl && IsInside(FActiveControl, Control)) {
    RemoveFreeNotification(FActiveControl);
    FActiveControl = nullptr;
  }
  // Focus inside Control moves to the form's own window. For an inactive form this happens only
  // when Control is being removed, since its window would otherwise take the focus with it.
  TWinControl* focused = FocusedControl();
  if (focused && focused != this && IsInside(focused, Control) && HandleAllocated() && (FActive || Removing))
    ::SetFocus(Handle());
}

void TCustomForm::Dispatch(TMessage& Message) {
  // A case that returns has dealt with the message fully; one that breaks lets TWinControl process
  // it as well.
  switch (Message.Msg) {
    // The object is gone after Free, so the method must return without touching a member.
    case CM_RELEASE: Free(); return;
    case CM_SHOWINGCHANGED: ShowingChanged(); return;
    case WM_ACTIVATE:
      // The platform activated the window (a click, a call, another window
      // going): the form becomes the active one. Losing the activation to a
      // window outside the forms only clears Active. Showing does its own.
      if (!FFormState.Contains(fsShowing)) {
        // The low word is tested alone because the high word tells whether the window is
        // minimized.
        if (LOWORD(Message.WParam) != WA_INACTIVE)
          BecomeActiveForm();
        else
          FActive = false;
      }
      break;
    case CM_FOCUSCHANGED: {
      // Focus has already moved when this arrives, so the control is recorded directly; going
      // through SetActiveControl could set the focus again. A control of a nested form is ignored,
      // as its parent form is another one.
      auto* c = reinterpret_cast<TWinControl*>(Message.LParam);
      if (c && c != FActiveControl && ParentFormOf(c) == this) {
        if (FActiveControl) RemoveFreeNotification(FActiveControl);
        FActiveControl = c;
        FreeNotification(c);
      }
      return;
    }
    case CM_ACTIVATE:
      FFormState.Include(fsActivated);
      Activate();
      if (FActiveControl && FActiveControl->CanFocus()) FActiveControl->SetFocus();
      return;
    case CM_DEACTIVATE: Deactivate(); return;
    case WM_WINDOWPOSCHANGING:
      if (auto* pos = reinterpret_cast<WINDOWPOS*>(Message.LParam)) {
        // A new size passes the size checks first; a refused one stays.
        if (!(pos->flags & SWP_NOSIZE) && !CheckNewSize(pos->cx, pos->cy)) pos->flags |= SWP_NOSIZE;
        SnapToContainer(*pos);
      }
      break;
    case WM_GETMINMAXINFO:
      if (auto* mmi = reinterpret_cast<MINMAXINFO*>(Message.LParam)) {
        int minW = Constraints().MinWidth(), minH = Constraints().MinHeight();
        int maxW = Constraints().MaxWidth(), maxH = Constraints().MaxHeight();
        ConstrainedResize(minW, minH, maxW, maxH);
        // Zero means no limit, and the platform's own value is then left in place.
        if (minW > 0) mmi->ptMinTrackSize.x = minW;
        if (minH > 0) mmi->ptMinTrackSize.y = minH;
        if (maxW > 0) mmi->ptMaxTrackSize.x = maxW;
        if (maxH > 0) mmi->ptMaxTrackSize.y = maxH;
      }
      break;
    case WM_SIZE:
      // The window's own state changes come back, except while the form is
      // being shown (its window is created restored first).
      if (!FFormState.Contains(fsShowing) && Showing() && HandleAllocated() && IsWindowVisible(Handle())) {
        if (Message.WParam == SIZE_MINIMIZED)
          FWindowState = wsMinimized;
        else if (Message.WParam == SIZE_MAXIMIZED)
          FWindowState = wsMaximized;
        else if (Message.WParam == SIZE_RESTORED)
          FWindowState = wsNormal;
      }
      break;
    case CM_DIALOGKEY:
      // The controls first (a cancel or default button takes Escape or
      // Enter); then Tab and Shift+Tab move the focus on, but not with Ctrl
      // or Alt.
      TWinControl::Dispatch(Message);
      if (Message.Result != 0) return;
      // GetKeyState is negative while a key is down, so at least 0 means it is up. Tab therefore
      // moves forward when Shift is up and backward when it is held.
      if (Message.WParam == static_cast<WPARAM>(VK_TAB) && GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_CONTROL) >= 0) {
        SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
        Message.Result = 1;
      }
      return;
    // Not passed on: the default processing would destroy the window whatever Close decided.
    case WM_CLOSE: Close(); return;
    default: break;
  }
  TWinControl::Dispatch(Message);
}

// ---------------------------------------------------------------------------
// TDataModule

void TDataModule::AfterConstruction() {
  TComponent::AfterConstruction();
  // Read before OnCreate, so the handler finds the components of the definition in place.
  ReadDefinition();
  if (OnCreate) OnCreate(this);
}

void TDataModule::ReadDefinition() { ReadNearestDefinition(this, {FindClassInfo(typeid(TDataModule))}); }

void TDataModule::BeforeDestruction() {
  // Runs before the base class, while the module's components can still be used.
  if (OnDestroy) OnDestroy(this);
  TComponent::BeforeDestruction();
}

// ---------------------------------------------------------------------------
// TApplication

namespace {
void ControlDestroyedThunk(TControl* Control) {
  // Controls may still be destroyed when no Application exists, hence the test.
  if (Application) Application->ControlDestroyed(Control);
}
}  // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  // The hook is a plain function without an object, so the thunk finds the application through the
  // global. The destructor takes it out again.
  zt::vcl::SetControlDestroyedHook(&ControlDestroyedThunk);
}

TApplication::~TApplication() { zt::vcl::SetControlDestroyedHook(nullptr); }

// Opens no window: the call is recorded, printed unless quiet, and answered at once.
int TApplication::MessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags) {
  FMessageBoxes.push_back(TMessageBoxRecord{Text, Caption, Flags});
  if (!FQuiet) std::fprintf(stderr, "[message box] %s: %s\n", UTF8Encode(Caption).c_str(), UTF8Encode(Text).c_str());
  // A preset answer serves one box only and is then cleared; a value of 0 means none is set, and
  // the default button answers.
  int result = FNextResult != 0 ? FNextResult : DefaultButton(Flags);
  FNextResult = 0;
  return result;
}

HWND TApplication::MainFormHandle() {
  HWND h = nullptr;
  // Leaves the handle null when the main form has no window yet, so asking does not create one.
  // OnGetMainFormHandle gets the last word and may replace it.
  if (FMainForm && FMainForm->HandleAllocated()) h = FMainForm->Handle();
  if (OnGetMainFormHandle) OnGetMainFormHandle(h);
  return h;
}

void TApplication::HookMainWindow(TWindowHook Hook) {
  if (!Hook) return;
  if (std::find(FHooks.begin(), FHooks.end(), Hook) == FHooks.end()) FHooks.push_back(Hook);
}

void TApplication::UnhookMainWindow(TWindowHook Hook) {
  FHooks.erase(std::remove(FHooks.begin(), FHooks.end(), Hook), FHooks.end());
}

void TApplication::WndProc(TMessage& Message) {
  // A hook may remove itself (or another) while it runs: work on a copy and
  // skip the ones that are gone.
  std::vector<TWindowHook> hooks = FHooks;
  // The hook added last is asked first. One that returns true ends the processing, and the default
  // procedure is not called.
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    if (std::find(FHooks.begin(), FHooks.end(), *it) == FHooks.end()) continue;
    if ((*it)(Message)) return;
  }
  if (FHandle) Message.Result = DefWindowProcW(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

void TApplication::Minimize() {
  const bool mainForm = FMainFormOnTaskBar && FMainForm && FMainForm->HandleAllocated();
  HWND target = mainForm ? FMainForm->Handle() : FHandle;
  if (!target || IsIconic(target)) return;
  // Going through SetWindowState keeps the main form's FWindowState in step with its window; the
  // application's own window has no such state to keep.
  if (mainForm)
    FMainForm->SetWindowState(wsMinimized);
  else
    ShowWindow(target, SW_MINIMIZE);
  if (OnMinimize) OnMinimize(this);
}

bool TApplication::HelpContext(int Context) {
  FHelpRequests.push_back(Context);
  bool callHelp = true;
  return OnHelp ? OnHelp(HELP_CONTEXT, Context, callHelp) : false;
}

void TApplication::SetHint(const UnicodeString& Value) {
  if (Value == FHint) return;
  FHint = Value;
  if (OnHint) OnHint(this);
}

// Called for a control being destroyed, so that neither pointer outlives it.
void TApplication::ControlDestroyed(TControl* Control) {
  if (FHintControl == Control) FHintControl = nullptr;
  if (FMainForm == Control) FMainForm = nullptr;
}

bool TApplication::IsKeyMsg(MSG& Msg) {
  if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST || !Msg.hwnd) return false;
  TWinControl* c = TWinControl::FromHandle(Msg.hwnd);
  if (!c) return false;
  // The control gets the key as a notification, CN_BASE plus the message number, ahead of normal
  // dispatch. A nonzero answer means it used the key, and ProcessMessage then neither translates
  // nor dispatches it.
  return c->Perform(CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

// True means a message was taken from the queue, even WM_QUIT; false means the queue was empty,
// which HandleMessage takes as the cue to idle.
bool TApplication::ProcessMessage(MSG& Msg) {
  if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    FTerminated = true;
    FQuitCode = static_cast<int>(Msg.wParam);
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(Msg, handled);
  // OnMessage comes first, then the control's claim on a key. A message handled by either produces
  // no character message, because TranslateMessage is skipped.
  if (!handled && !IsKeyMsg(Msg)) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  // Runs until the queue is empty and does not wait for more.
  while (ProcessMessage(msg)) {
    if (msg.message == WM_QUIT) {
      // Not ours to end: the loop outside sees it again.
      FTerminated = false;
      PostQuitMessage(FQuitCode);
      return;
    }
  }
}

bool TApplication::DoApplicationIdle() {
  // Stays true without an OnIdle handler, which lets Idle wait. A handler sets it to false to be
  // called again without waiting.
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  return done;
}

void TApplication::Idle() {
  bool done = DoApplicationIdle();
  if (CheckSynchronize()) done = false;  // calls of other threads ran: look again
  // Blocks until new input arrives, so an idle loop uses no processor time. When done is false the
  // method returns at once and the caller's loop comes round again.
  if (done) WaitMessage();
}

void TApplication::HandleMessage() {
  MSG msg;
  if (!ProcessMessage(msg)) Idle();
}

// ---------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  SetFonts({u"Arial", u"Microsoft Sans Serif", u"MS Sans Serif", u"Open Sans", u"Tahoma"});
  // The standard cursors are the platform's; the ones it has no shape for
  // (drag, split, ...) fall back to the arrow until someone registers them.
  const struct {
    TCursor Index;
    LPCWSTR Name;
    // clang-format off
  } kStandard[] = {
      {crArrow, IDC_ARROW},       {crCross, IDC_CROSS},         {crIBeam, IDC_IBEAM},
      {crSizeNESW, IDC_SIZENESW}, {crSizeNS, IDC_SIZENS},       {crSizeNWSE, IDC_SIZENWSE},
      {crSizeWE, IDC_SIZEWE},     {crUpArrow, IDC_UPARROW},     {crHourGlass, IDC_WAIT},
      {crNo, IDC_NO},             {crAppStart, IDC_APPSTARTING}, {crHelp, IDC_HELP},
      {crHandPoint, IDC_HAND},    {crSizeAll, IDC_SIZEALL},
  };
  // clang-format on
  for (const auto& c : kStandard)
    if (HCURSOR h = LoadCursorW(nullptr, c.Name)) SetCursors(c.Index, h);
  // The default index has no shape of its own and is given the arrow.
  if (HCURSOR h = LoadCursorW(nullptr, IDC_ARROW)) SetCursors(crDefault, h);
  // The listener keeps this object as its context, so the destructor must remove it before the
  // monitors are deleted.
  zt::platform::AddMonitorListener(&TScreen::MonitorsChanged, this);
}

TScreen::~TScreen() {
  zt::platform::RemoveMonitorListener(&TScreen::MonitorsChanged, this);
  for (TMonitor* m : FMonitors) delete m;
}

void TScreen::MonitorsChanged(void* Context) {
  auto* self = static_cast<TScreen*>(Context);
  // The list is brought up to date before the handlers run, so they already see the new monitors.
  self->RefreshMonitors();
  // A handler may remove itself or another: each one still there runs once.
  std::vector<TNotifyEvent> handlers = self->FMonitorsChanged;
  for (const TNotifyEvent& h : handlers)
    if (std::find(self->FMonitorsChanged.begin(), self->FMonitorsChanged.end(), h) != self->FMonitorsChanged.end())
      h(self);
}

void TScreen::AddMonitorsChangedHandler(TNotifyEvent Handler) {
  if (!Handler) return;
  if (std::find(FMonitorsChanged.begin(), FMonitorsChanged.end(), Handler) == FMonitorsChanged.end())
    FMonitorsChanged.push_back(Handler);
}

void TScreen::RemoveMonitorsChangedHandler(TNotifyEvent Handler) { std::erase(FMonitorsChanged, Handler); }

int TScreen::PixelsPerInch() const {
  // The headless display has no screen DC; a DC made for it tells the same.
  HDC dc = CreateCompatibleDC(nullptr);
  // Falls back to 96 when no device context can be made or it reports nothing useful.
  const int ppi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  if (dc) DeleteDC(dc);
  return ppi > 0 ? ppi : 96;
}

void TScreen::SetFonts(std::vector<UnicodeString> Names) {
  // IndexOfFont compares with the same CompareText, so a name that differs only in case is still
  // found.
  std::stable_sort(Names.begin(), Names.end(),
                   [](const UnicodeString& a, const UnicodeString& b) { return CompareText(a, b) < 0; });
  FFonts = std::move(Names);
}

int TScreen::IndexOfFont(const UnicodeString& Name) const {
  for (std::size_t i = 0; i < FFonts.size(); ++i)
    if (CompareText(FFonts[i], Name) == 0) return static_cast<int>(i);
  return -1;
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

RECT TScreen::WorkAreaRect() const {
  RECT r{};
  // When the system cannot tell the work area, the whole screen is taken.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) r = RECT{0, 0, Width(), Height()};
  return r;
}

HCURSOR TScreen::Cursors(TCursor Index) const {
  for (const auto& [n, h] : FCursors)
    if (n == Index) return h;
  // The arrow stands for every cursor nobody registered.
  for (const auto& [n, h] : FCursors)
    if (n == crArrow) return h;
  return nullptr;
}

// One entry is kept per index. Registering again only overwrites the handle; the old cursor is not
// destroyed here.
void TScreen::SetCursors(TCursor Index, HCURSOR Handle) {
  for (auto& entry : FCursors)
    if (entry.first == Index) {
      entry.second = Handle;
      return;
    }
  FCursors.emplace_back(Index, Handle);
}

void TScreen::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  // The default leaves the shape to the window under the pointer, which is asked again as if the
  // mouse had moved. Only a window of this thread is asked, as sending to another thread would
  // wait for it.
  if (Value == crDefault) {
    POINT p{0, 0};
    GetCursorPos(&p);
    HWND h = WindowFromPoint(p);
    if (h && GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) {
      // The hit test comes first because WM_SETCURSOR carries its result. The casts keep the low
      // 16 bits, so an x of -5 travels as 0xFFFB, which the receiver reads back as a signed value.
      const LRESULT hit = SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
      SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
      return;
    }
  }
  ::SetCursor(Cursors(Value));
}

// Runs on each monitor query instead of relying on a cached list, so callers see the present
// layout even between change notices.
void TScreen::RefreshMonitors() const {
  // The objects stay by place in the list, so pointers to them stay valid
  // while the monitors keep their places.
  struct Found {
    HMONITOR Handle;
    RECT Bounds, Work;
    bool Primary;
  };
  std::vector<Found> found;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR M, HDC, RECT*, LPARAM Data) -> BOOL {
        MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
        if (GetMonitorInfoW(M, &mi))
          reinterpret_cast<std::vector<Found>*>(Data)->push_back(
              Found{M, mi.rcMonitor, mi.rcWork, (mi.dwFlags & MONITORINFOF_PRIMARY) != 0});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  // With no monitor reported, one covering the whole screen stands in, so the list is never empty
  // after a refresh. Its handle is null, and MonitorOfHandle therefore does not find it.
  if (found.empty()) found.push_back(Found{nullptr, RECT{0, 0, Width(), Height()}, WorkAreaRect(), true});
  // Surplus objects are deleted from the end, so pointers to those become invalid while the
  // earlier ones survive.
  while (FMonitors.size() > found.size()) {
    delete FMonitors.back();
    FMonitors.pop_back();
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Found& f = found[i];
    // With two objects and three monitors found, index 2 equals the size and one is appended.
    // Existing objects are overwritten in place, so a kept pointer may afterwards describe another
    // monitor.
    if (i == FMonitors.size())
      FMonitors.push_back(new TMonitor(f.Handle, static_cast<int>(i), f.Bounds, f.Work, f.Primary));
    TMonitor* m = FMonitors[i];
    m->FHandle = f.Handle;
    m->FNum = static_cast<int>(i);
    m->FBounds = f.Bounds;
    m->FWork = f.Work;
    m->FPrimary = f.Primary;
  }
}

int TScreen::MonitorCount() const {
  RefreshMonitors();
  return static_cast<int>(FMonitors.size());
}

TMonitor* TScreen::Monitors(int Index) const {
  RefreshMonitors();
  if (Index < 0 || Index >= static_cast<int>(FMonitors.size())) return nullptr;
  return FMonitors[static_cast<std::size_t>(Index)];
}

TMonitor* TScreen::PrimaryMonitor() const {
  RefreshMonitors();
  for (TMonitor* m : FMonitors)
    if (m->Primary()) return m;
  return FMonitors.empty() ? nullptr : FMonitors[0];
}

TMonitor* TScreen::MonitorOfHandle(HMONITOR Handle) const {
  // The platform returns a null handle when mdNull is asked for and nothing matches; the result is
  // then null as well.
  if (!Handle) return nullptr;
  RefreshMonitors();
  for (TMonitor* m : FMonitors)
    if (m->Handle() == Handle) return m;
  return nullptr;
}

namespace {
DWORD PlatformDefault(TMonitorDefaultTo Default) {
  switch (Default) {
    case mdNull: return MONITOR_DEFAULTTONULL;
    case mdPrimary: return MONITOR_DEFAULTTOPRIMARY;
    default: return MONITOR_DEFAULTTONEAREST;
  }
}
}  // namespace

TMonitor* TScreen::MonitorFromRect(const RECT& Rect, TMonitorDefaultTo Default) const {
  return MonitorOfHandle(::MonitorFromRect(&Rect, PlatformDefault(Default)));
}

TMonitor* TScreen::MonitorFromPoint(POINT Point, TMonitorDefaultTo Default) const {
  return MonitorOfHandle(::MonitorFromPoint(Point, PlatformDefault(Default)));
}

TMonitor* TScreen::MonitorFromWindow(HWND Wnd, TMonitorDefaultTo Default) const {
  return MonitorOfHandle(::MonitorFromWindow(Wnd, PlatformDefault(Default)));
}

TWinControl* TScreen::ActiveControl() const {
  if (!FActiveForm) return nullptr;
  return FActiveForm->ActiveControl();
}

// ---------------------------------------------------------------------------
// TMouse

POINT TMouse::CursorPos() const {
  POINT p{0, 0};
  if (!GetCursorPos(&p)) return POINT{0, 0};
  return p;
}

void TMouse::SetCursorPos(POINT Pos) { ::SetCursorPos(Pos.x, Pos.y); }

HWND TMouse::Capture() const { return GetCapture(); }

void TMouse::SetCapture(HWND Wnd) {
  // The library's capture control is cleared first; ReleaseCapture then also ends a capture that a
  // window outside the library holds.
  if (!Wnd) {
    SetCaptureControl(nullptr);
    ReleaseCapture();
    return;
  }
  // A window of the library goes through its control, so that the library's own record of the
  // capture stays correct.
  if (TWinControl* c = TWinControl::FromHandle(Wnd))
    SetCaptureControl(c);
  else
    ::SetCapture(Wnd);  // a window outside the component library
}

// ---------------------------------------------------------------------------

void InitForms() {
  // Only the first call creates the globals; later ones just raise the count.
  if (g_formsUsers++ > 0) return;
  SetMainThread();
  Application = TApplication::Create(nullptr);
  Screen = TScreen::Create(nullptr);
  Mouse = new TMouse();
}

void DoneForms() {
  // A call without a matching InitForms is ignored instead of taking the count below zero.
  if (g_formsUsers == 0 || --g_formsUsers > 0) return;
  delete Mouse;
  Mouse = nullptr;
  // The globals go in reverse order of creation, Screen before Application, and each is null
  // afterwards, which the form destructor and the control hook test for.
  FreeAndNil(Screen);
  FreeAndNil(Application);
  FreeDwm();
  zt::vcl::FreePopupList();
  zt::vcl::UnregisterControlClass();
}
