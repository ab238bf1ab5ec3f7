#include "vcl/forms.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "vcl/menus.h"
#include "vcl/sysutils.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/sysparams.h"
#include "win/windowing.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TMouse* Mouse = nullptr;
bool UseLatestCommonDialogs = true;

namespace {

int g_formsUsers = 0;

constexpr DWORD kChildFormStyle = 0x40000000 | 0x04000000 | 0x02000000;
constexpr DWORD kStyleVisible = 0x10000000;

// The answer of a box nobody clicks: its default button.
int DefaultButton(int Flags) {
  static const int kOk[] = {IDOK};
  static const int kOkCancel[] = {IDOK, IDCANCEL};
  static const int kAbortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE};
  static const int kYesNoCancel[] = {IDYES, IDNO, IDCANCEL};
  static const int kYesNo[] = {IDYES, IDNO};
  static const int kRetryCancel[] = {IDRETRY, IDCANCEL};
  static const int kCancelTryContinue[] = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
  const int* buttons = kOk;
  int count = 1;
  switch (Flags & 0x0F) {
    case MB_OKCANCEL: buttons = kOkCancel; count = 2; break;
    case MB_ABORTRETRYIGNORE: buttons = kAbortRetryIgnore; count = 3; break;
    case MB_YESNOCANCEL: buttons = kYesNoCancel; count = 3; break;
    case MB_YESNO: buttons = kYesNo; count = 2; break;
    case MB_RETRYCANCEL: buttons = kRetryCancel; count = 2; break;
    case MB_CANCELTRYCONTINUE: buttons = kCancelTryContinue; count = 3; break;
    default: break;
  }
  int index = (Flags >> 8) & 0x0F;
  return buttons[index < count ? index : 0];
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  // Forms start hidden; Show makes them visible.
  TControl::SetVisible(false);
  ControlStyle() = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FFormState.Include(fsCreating);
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

void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  FFormState.Exclude(fsCreating);
  DoCreate();
}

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
    if (FBorderStyle != bsNone && FBorderIcons.Contains(biSystemMenu)) {
      style |= kSysMenu;
      if (FBorderStyle == bsSingle || FBorderStyle == bsSizeable) {
        if (FBorderIcons.Contains(biMinimize)) style |= kMinimizeBox;
        if (FBorderIcons.Contains(biMaximize)) style |= kMaximizeBox;
      }
    }
  }
  if (Visible()) style |= kStyleVisible;
  return style;
}

void TCustomForm::SetVisible(bool Value) {
  if (Value == Visible()) return;
  if (Value) {
    FFormState.Include(fsShowing);
    DoShow();
    TWinControl::SetVisible(true);
    HandleNeeded();
    FFormState.Exclude(fsShowing);
    // The shown form becomes the active one.
    if (Screen && Screen->FActiveForm != this) {
      TCustomForm* old = Screen->FActiveForm;
      if (old) {
        old->FActive = false;
        old->Perform(CM_DEACTIVATE, 0, 0);
      }
      Screen->FActiveForm = this;
      FActive = true;
      Perform(CM_ACTIVATE, 0, 0);
    }
  } else {
    DoHide();
    TWinControl::SetVisible(false);
    if (Screen && Screen->FActiveForm == this) {
      FActive = false;
      Perform(CM_DEACTIVATE, 0, 0);
      // The topmost other visible form takes over.
      Screen->FActiveForm = nullptr;
      for (auto it = Screen->FForms.rbegin(); it != Screen->FForms.rend(); ++it)
        if (*it != this && (*it)->Visible()) {
          Screen->FActiveForm = *it;
          (*it)->FActive = true;
          (*it)->Perform(CM_ACTIVATE, 0, 0);
          break;
        }
    }
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: FWindowState = wsMinimized; break;
    case caFree: Release(); break;
    default: break;
  }
}

void TCustomForm::Release() {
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
  if (action == caNone) FModalResult = mrNone;
  else if (action == caFree) Release();
}

int TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || FFormState.Contains(fsModal)) return mrNone;
  if (FFormStyle == fsStayOnTop) FFormStyle = fsNormal;
  SetMouseCapture(false);
  if (TControl* c = GetCaptureControl()) c->SetMouseCapture(false);
  // Every other visible form of the application stays disabled while this
  // one runs.
  std::vector<TCustomForm*> disabled;
  if (Screen)
    for (TCustomForm* f : Screen->FForms)
      if (f != this && f->Visible() && f->Enabled()) {
        f->SetEnabled(false);
        disabled.push_back(f);
        f->FreeNotification(this);
      }
  FFormState.Include(fsModal);
  FModalResult = mrNone;
  if (Application) Application->ModalStarted();
  TModalResult result = mrCancel;
  Show();
  TApplication* app = Application;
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
      if (FModalResult != mrNone) break;
    }
  }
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
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FActiveControl) FActiveControl = nullptr;
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (Control == FActiveControl) return;
  if (Control && (Control == this || ParentFormOf(Control) != this)) return;
  if (FActiveControl) RemoveFreeNotification(FActiveControl);
  FActiveControl = Control;
  if (FActiveControl) FreeNotification(FActiveControl);
  if (Control && FActive && Control->CanFocus() && !Control->Focused()) Control->SetFocus();
}

void TCustomForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_RELEASE:
      Free();
      return;
    case CM_FOCUSCHANGED: {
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
    case CM_DEACTIVATE:
      Deactivate();
      return;
    case CM_DIALOGKEY:
      // Escape closes a modal form with mrCancel.
      if (Message.WParam == static_cast<WPARAM>(VK_ESCAPE) && FFormState.Contains(fsModal)) {
        FModalResult = mrCancel;
        Message.Result = 1;
        return;
      }
      break;
    case WM_CLOSE:
      Close();
      return;
    default:
      break;
  }
  TWinControl::Dispatch(Message);
}

// ---------------------------------------------------------------------------
// TDataModule

void TDataModule::AfterConstruction() {
  TComponent::AfterConstruction();
  if (OnCreate) OnCreate(this);
}

void TDataModule::BeforeDestruction() {
  if (OnDestroy) OnDestroy(this);
  TComponent::BeforeDestruction();
}

// ---------------------------------------------------------------------------
// TApplication

namespace {
void ControlDestroyedThunk(TControl* Control) {
  if (Application) Application->ControlDestroyed(Control);
}
}  // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  zt::vcl::SetControlDestroyedHook(&ControlDestroyedThunk);
}

TApplication::~TApplication() { zt::vcl::SetControlDestroyedHook(nullptr); }

int TApplication::MessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags) {
  FMessageBoxes.push_back(TMessageBoxRecord{Text, Caption, Flags});
  if (!FQuiet) std::fprintf(stderr, "[message box] %s: %s\n", UTF8Encode(Caption).c_str(), UTF8Encode(Text).c_str());
  int result = FNextResult != 0 ? FNextResult : DefaultButton(Flags);
  FNextResult = 0;
  return result;
}

HWND TApplication::MainFormHandle() {
  HWND h = nullptr;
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
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    if (std::find(FHooks.begin(), FHooks.end(), *it) == FHooks.end()) continue;
    if ((*it)(Message)) return;
  }
  if (FHandle) Message.Result = DefWindowProcW(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

void TApplication::SetHint(const UnicodeString& Value) {
  if (Value == FHint) return;
  FHint = Value;
  if (OnHint) OnHint(this);
}

void TApplication::ControlDestroyed(TControl* Control) {
  if (FHintControl == Control) FHintControl = nullptr;
  if (FMainForm == Control) FMainForm = nullptr;
}

bool TApplication::IsKeyMsg(MSG& Msg) {
  if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST || !Msg.hwnd) return false;
  TWinControl* c = TWinControl::FromHandle(Msg.hwnd);
  if (!c) return false;
  return c->Perform(CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

bool TApplication::ProcessMessage(MSG& Msg) {
  if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    FTerminated = true;
    FQuitCode = static_cast<int>(Msg.wParam);
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(Msg, handled);
  if (!handled && !IsKeyMsg(Msg)) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (ProcessMessage(msg)) {
    if (msg.message == WM_QUIT) {
      // Not ours to end: the loop outside sees it again.
      FTerminated = false;
      PostQuitMessage(FQuitCode);
      return;
    }
  }
}

void TApplication::Idle() {
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  if (CheckSynchronize()) done = false;
  if (done) WaitMessage();
}

bool TApplication::HelpContext(std::intptr_t Context) {
  if (Context == 0) return false;
  bool callHelp = true;
  return OnHelp ? OnHelp(HELP_CONTEXT, Context, callHelp) : false;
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
  } kStandard[] = {
      {crArrow, IDC_ARROW},       {crCross, IDC_CROSS},         {crIBeam, IDC_IBEAM},
      {crSizeNESW, IDC_SIZENESW}, {crSizeNS, IDC_SIZENS},       {crSizeNWSE, IDC_SIZENWSE},
      {crSizeWE, IDC_SIZEWE},     {crUpArrow, IDC_UPARROW},     {crHourGlass, IDC_WAIT},
      {crNo, IDC_NO},             {crAppStart, IDC_APPSTARTING}, {crHelp, IDC_HELP},
      {crHandPoint, IDC_HAND},    {crSizeAll, IDC_SIZEALL},
  };
  for (const auto& c : kStandard)
    if (HCURSOR h = LoadCursorW(nullptr, c.Name)) SetCursors(c.Index, h);
  if (HCURSOR h = LoadCursorW(nullptr, IDC_ARROW)) SetCursors(crDefault, h);
}

TScreen::~TScreen() {
  for (TMonitor* m : FMonitors) delete m;
}

void TScreen::SetFonts(std::vector<UnicodeString> Names) {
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

void TScreen::SetCursors(TCursor Index, HCURSOR Handle) {
  for (auto& entry : FCursors)
    if (entry.first == Index) {
      entry.second = Handle;
      return;
    }
  FCursors.emplace_back(Index, Handle);
}

void TScreen::RefreshMonitors() const {
  // The headless display has one monitor: the screen with its work area.
  // The object stays the same, so pointers to it stay valid.
  RECT bounds{0, 0, Width(), Height()};
  RECT work = WorkAreaRect();
  if (FMonitors.empty())
    FMonitors.push_back(new TMonitor(reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(1)), 0, bounds, work, true));
  FMonitors[0]->FBounds = bounds;
  FMonitors[0]->FWork = work;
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

TMonitor* TScreen::MonitorFromRect(const RECT& Rect, TMonitorDefaultTo Default) const {
  RefreshMonitors();
  TMonitor* best = nullptr;
  long bestArea = 0;
  for (TMonitor* m : FMonitors) {
    RECT b = m->BoundsRect(), i{};
    if (IntersectRect(&i, &b, &Rect)) {
      long area = static_cast<long>(i.right - i.left) * (i.bottom - i.top);
      if (area > bestArea) {
        bestArea = area;
        best = m;
      }
    }
  }
  if (best) return best;
  if (Default == mdNull) return nullptr;
  return FMonitors.empty() ? nullptr : FMonitors[0];
}

TMonitor* TScreen::MonitorFromPoint(POINT Point, TMonitorDefaultTo Default) const {
  RECT r{Point.x, Point.y, Point.x + 1, Point.y + 1};
  return MonitorFromRect(r, Default);
}

TMonitor* TScreen::MonitorFromWindow(HWND Wnd, TMonitorDefaultTo Default) const {
  if (TWinControl* c = TWinControl::FromHandle(Wnd)) {
    POINT o = c->ClientOrigin();
    RECT r{o.x, o.y, o.x + std::max(c->Width(), 1), o.y + std::max(c->Height(), 1)};
    return MonitorFromRect(r, Default);
  }
  if (Default == mdNull) return nullptr;
  return Monitors(0);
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
  if (!Wnd) {
    SetCaptureControl(nullptr);
    ReleaseCapture();
    return;
  }
  if (TWinControl* c = TWinControl::FromHandle(Wnd))
    SetCaptureControl(c);
  else
    ::SetCapture(Wnd);  // a window outside the component library
}

// ---------------------------------------------------------------------------

void InitForms() {
  if (g_formsUsers++ > 0) return;
  SetMainThread();
  Application = TApplication::Create(nullptr);
  Screen = TScreen::Create(nullptr);
  Mouse = new TMouse();
}

void DoneForms() {
  if (g_formsUsers == 0 || --g_formsUsers > 0) return;
  delete Mouse;
  Mouse = nullptr;
  FreeAndNil(Screen);
  FreeAndNil(Application);
  zt::vcl::FreePopupList();
  zt::vcl::UnregisterControlClass();
}
