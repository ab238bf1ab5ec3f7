// Forms and the application: TCustomForm/TForm (top-level windowed
// controls), TApplication and TScreen with their process-wide objects
// Application and Screen, and the common-dialog style switch.
//
// Application and Screen exist between InitForms and DoneForms (calls are
// counted, so every module that needs them may call both); the module that
// starts the component library calls them, no static constructor does.
// Every member runs on the GUI thread ([gui]) unless it says so.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vcl/controls.h"
#include "win/dialog_boxes.h"  // the IDOK, ... answers

// Message-box flags and results (MessageBoxW's numbers).
constexpr int MB_OK = 0x0000;
constexpr int MB_OKCANCEL = 0x0001;
constexpr int MB_ABORTRETRYIGNORE = 0x0002;
constexpr int MB_YESNOCANCEL = 0x0003;
constexpr int MB_YESNO = 0x0004;
constexpr int MB_RETRYCANCEL = 0x0005;
constexpr int MB_CANCELTRYCONTINUE = 0x0006;
constexpr int MB_ICONHAND = 0x0010;
constexpr int MB_ICONERROR = 0x0010;
constexpr int MB_ICONQUESTION = 0x0020;
constexpr int MB_ICONEXCLAMATION = 0x0030;
constexpr int MB_ICONWARNING = 0x0030;
constexpr int MB_ICONASTERISK = 0x0040;
constexpr int MB_ICONINFORMATION = 0x0040;
constexpr int MB_DEFBUTTON1 = 0x0000;
constexpr int MB_DEFBUTTON2 = 0x0100;
constexpr int MB_DEFBUTTON3 = 0x0200;
constexpr int MB_APPLMODAL = 0x0000;
constexpr int MB_TASKMODAL = 0x2000;

// Form placement and style (the platform's names).
enum TFormBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle : std::uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
enum TPosition : std::uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TBorderIcon : std::uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TEnumSet<TBorderIcon>;
enum TFormStateItem : std::uint8_t { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TEnumSet<TFormStateItem>;
enum TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };
enum TDefaultMonitor : std::uint8_t { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };
// How the windows of modal forms are owned: pmNone as they were made; pmAuto
// by the active form's window (else the active window) when ShowModal
// begins; pmExplicit by the main form's window (else as pmAuto).
enum TPopupMode : std::uint8_t { pmNone, pmAuto, pmExplicit };

// Results of a modal form (ModalResult) and of the dialogs.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;
constexpr TModalResult mrHelp = 9;
constexpr TModalResult mrTryAgain = 10;
constexpr TModalResult mrContinue = 11;
constexpr TModalResult mrAll = 12;

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;

class TCustomForm;
class TMonitor;

// The part of a form's frame extended into its client area as glass: the
// four insets, or the whole window (SheetOfGlass). Every change calls the
// form's UpdateGlassFrame, then OnChange.
class TGlassFrame : public TPersistent {
 public:
  // [gui]
  explicit TGlassFrame(TCustomForm* AForm) : FForm(AForm) {}
  bool Enabled() const { return FEnabled; }
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Right() const { return FRight; }
  int Bottom() const { return FBottom; }
  bool SheetOfGlass() const { return FSheetOfGlass; }
  // [gui]
  void SetEnabled(bool Value) { Set(FEnabled, Value); }
  void SetLeft(int Value) { Set(FLeft, Value); }
  void SetTop(int Value) { Set(FTop, Value); }
  void SetRight(int Value) { Set(FRight, Value); }
  void SetBottom(int Value) { Set(FBottom, Value); }
  void SetSheetOfGlass(bool Value) { Set(FSheetOfGlass, Value); }
  // [gui] True when the frame is extended: enabled, desktop composition on,
  // and a sheet of glass or some inset.
  bool FrameExtended() const;
  TNotifyEvent OnChange;

 private:
  template <typename V>
  void Set(V& Field, V Value) {
    if (Field == Value) return;
    Field = Value;
    Changed();
  }
  void Changed();
  TCustomForm* FForm;
  bool FEnabled = false;
  int FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
  bool FSheetOfGlass = false;
};

// A top-level window of the component library (or one embedded in a host
// window through ParentWindow).
//
// Invariants:
// - A form starts hidden; Show makes it visible and active (a form inside
//   another control only visible: its parent's form stays the active one),
//   Hide hides it.
// - Creation runs in AfterConstruction, once every constructor has run, in
//   this order: ReadDefinition (the form's definition is loaded, so setters
//   called while loading reach the derived overrides), InitializeForm (the
//   derived forms' steps after loading), OnCreate. With OldCreateOrder,
//   OnCreate comes before InitializeForm. OnDestroy runs before destruction
//   starts (BeforeDestruction), in both orders: a handler never sees a form
//   partly destroyed.
// - ShowModal runs a message loop on the thread's queue until ModalResult
//   is set or WM_QUIT arrives; the quit is posted again for the loop
//   outside. Modal loops nest.
class TCustomForm : public TWinControl {
 public:
  VCL_CREATE(TCustomForm)
  // [gui] A form starts hidden.
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // [gui] The title of the form's window (the control's text). BorderStyle
  // and BorderIcons decide the window's frame and title-bar boxes when the
  // window is made (bsNone: no frame).
  void SetCaption(const UnicodeString& Value) { SetText(Value); }

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value) { FBorderIcons = Value; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }

  // [gui] fsStayOnTop keeps a top-level form's window among the topmost
  // windows (WS_EX_TOPMOST); a change applies at once to an existing window.
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  // [gui] The window's state. Set on a showing form it minimizes, maximizes
  // or restores the window at once; otherwise the form shows in that state.
  // While the form shows, the window's own changes (WM_SIZE) come back here.
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState Value);

  // [gui] The monitor the form lies on most (its window's rectangle, or its
  // bounds before it has a window); never null.
  TMonitor* Monitor() const;
  // [gui] Where a top-level form shows: dmDesktop where its bounds put it;
  // dmPrimary, dmMainForm and dmActiveForm on that form's monitor (primary,
  // the main form's, the active form's) when it would show on another one:
  // each time it is shown, it moves by the offset between the two monitors
  // and then back inside the one it goes to. Nothing moves when that form
  // does not exist.
  TDefaultMonitor DefaultMonitor() const { return FDefaultMonitor; }
  void SetDefaultMonitor(TDefaultMonitor Value) { FDefaultMonitor = Value; }

  // [gui] Density. A form is designed at PixelsPerInch (96 unless its
  // definition says otherwise; values below 36 are ignored). When the form's
  // definition has been loaded, a form with Scaled on is scaled from that
  // density to the screen's (Screen->PixelsPerInch, ScaleBy) and takes the
  // screen's as its PixelsPerInch.
  bool Scaled() const { return FScaled; }
  void SetScaled(bool Value) { FScaled = Value; }
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) {
    if (Value >= 36) FPixelsPerInch = Value;
  }
  // [gui] See the creation order above.
  bool OldCreateOrder() const { return FOldCreateOrder; }
  void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }

  // [gui] The glass frame (DwmExtendFrameIntoClientArea through
  // UpdateGlassFrame).
  TGlassFrame& GlassFrame() { return FGlassFrame; }
  const TGlassFrame& GlassFrame() const { return FGlassFrame; }
  // [gui] Translucency: with AlphaBlend the form's window is layered
  // (WS_EX_LAYERED) with the constant alpha AlphaBlendValue
  // (SetLayeredWindowAttributes with LWA_ALPHA); switching it off takes the
  // layered style away. Changes apply at once to an existing window.
  bool AlphaBlend() const { return FAlphaBlend; }
  void SetAlphaBlend(bool Value);
  BYTE AlphaBlendValue() const { return FAlphaBlendValue; }
  void SetAlphaBlendValue(BYTE Value);
  // [gui] Screen snapping: while ScreenSnap is on, a window position that
  // brings an edge of the form nearer than SnapBuffer pixels to the same edge
  // of its monitor's work area (of its parent's client area, for a child
  // form) puts that edge there (WM_WINDOWPOSCHANGING). Off by default;
  // SnapBuffer 10.
  bool ScreenSnap() const { return FScreenSnap; }
  void SetScreenSnap(bool Value) { FScreenSnap = Value; }
  int SnapBuffer() const { return FSnapBuffer; }
  void SetSnapBuffer(int Value) { FSnapBuffer = Value; }
  TFormState FormState() const { return FFormState; }

  // [gui] Showing: Show makes the form visible and brings it to the front;
  // Close asks OnCloseQuery and OnClose and then hides (caHide), frees
  // later (caFree, through Release) or does nothing (caNone); a modal form
  // gets ModalResult mrCancel instead. A change of Visible sends the form
  // CM_SHOWINGCHANGED, whose handling (fsShowing in FormState meanwhile)
  // runs DoShow (OnShow) with the form visible, puts it on its default
  // monitor, shows its window in its WindowState and activates it (unless
  // it lies inside another control); or runs DoHide (OnHide), hides the
  // window and hands the activation on.
  void SetVisible(bool Value) override;
  void Show();
  void Hide() { SetVisible(false); }
  void Close();
  virtual bool CloseQuery();
  // [gui] Frees the form once the messages queued before are handled
  // (CM_RELEASE posted to its window).
  void Release();

  // [gui] Modal showing. ShowModal returns the ModalResult that ended it
  // (mrCancel when WM_QUIT ended it); a form that is already visible or
  // modal, or disabled, is not shown and mrNone is returned.
  virtual int ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }

  // [gui] The control that has (or gets, when the form is activated) the
  // focus inside this form (a control of this form, or a child form lying
  // in it).
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Control);
  // [gui] Makes Control the active control and, when the form was not
  // active, gives the form the focus (which activates it).
  void FocusControl(TWinControl* Control);
  // [gui] Takes the focus back from Control and what lies inside it: the
  // active control is forgotten when it is one of them, and a focus inside
  // them goes to the form's own window (Removing: the control is leaving).
  void DefocusControl(TWinControl* Control, bool Removing) override;
  void SelectChild(TWinControl* Control) override;
  // [gui] True while the form is the active one: shown last, or activated by
  // the platform (WM_ACTIVATE makes it the screen's active form, with
  // CM_DEACTIVATE to the one before and CM_ACTIVATE to it); losing the
  // activation to a window that is no form clears it.
  bool Active() const { return FActive; }

  bool IsFormControl() const override { return true; }
  bool KeyPreviewActive() const override { return FKeyPreview; }
  void Dispatch(TMessage& Message) override;
  void Loaded() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

 protected:
  // [gui] Loads the form's definition: the one named after the form's
  // registered class, else after the nearest registered ancestor class below
  // TForm that has one; nothing when there is none (or the class is not
  // registered). A definition that fails to load throws EFormError, and
  // Create frees the form again.
  virtual void ReadDefinition();
  // [gui] What a derived form does after its definition is loaded (what its
  // constructor would do after the inherited one, where that needs the
  // definition); an override calls the inherited one first.
  virtual void InitializeForm() {}
  // [gui] Applies GlassFrame to the window: DwmExtendFrameIntoClientArea with
  // the insets (-1 on every side for a sheet of glass; zeros when the frame
  // is not enabled). Nothing without a window or while desktop composition
  // is off. Called for every change of GlassFrame (Sender: it) and when the
  // window is made (Sender null).
  virtual void UpdateGlassFrame(TObject* Sender);
  DWORD WindowStyle() const override;
  DWORD WindowExStyle() const override;
  void CreateWnd() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  // [gui] Sets the form's own Active flag only (no messages, the screen's
  // active form unchanged): for a child form that acts as active.
  void SetActive(bool Value) { FActive = Value; }

 private:
  friend class TGlassFrame;
  void CloseModal();
  void ShowingChanged();
  void BecomeActiveForm();
  bool TopLevel() const { return !Parent() && !ParentWindow(); }
  void ApplyWindowState();
  void ApplyLayeredAttributes();
  void MoveToDefaultMonitor();
  void SnapToContainer(struct WINDOWPOS& Pos);
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TFormStyle FFormStyle = fsNormal;
  TWindowState FWindowState = wsNormal;
  TPosition FPosition = poDesigned;
  bool FKeyPreview = false;
  TFormState FFormState;
  TModalResult FModalResult = mrNone;
  TWinControl* FActiveControl = nullptr;
  bool FActive = false;
  TDefaultMonitor FDefaultMonitor = dmActiveForm;
  bool FScaled = true;
  int FPixelsPerInch = 96;
  bool FOldCreateOrder = false;
  TGlassFrame FGlassFrame{this};
  bool FAlphaBlend = false;
  BYTE FAlphaBlendValue = 255;
  bool FScreenSnap = false;
  int FSnapBuffer = 10;
};

class TForm : public TCustomForm {
 public:
  VCL_CREATE(TForm)
  // [gui]
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// A container of non-visual components with its own create and destroy
// events (run after construction and before destruction).
class TDataModule : public TComponent {
 public:
  VCL_CREATE(TDataModule)
  // [gui]
  explicit TDataModule(TComponent* AOwner) : TComponent(AOwner) {}
  // [gui] ReadDefinition, then OnCreate.
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  // [gui] Kept from the definition only: the module's size in the designer
  // and the old creation order flag (OnCreate always runs after
  // construction).
  int DesignWidth = 0;
  int DesignHeight = 0;
  bool OldCreateOrder = false;

 protected:
  // [gui] Loads the definition named after the registered class, or after
  // the nearest registered ancestor below TDataModule that has one (none:
  // nothing); throws EFormError when it fails.
  virtual void ReadDefinition();
};

// One message box as the application showed it.
struct TMessageBoxRecord {
  UnicodeString Text;
  UnicodeString Caption;
  int Flags = 0;
};

using TIdleEvent = TEvent<void(TObject* Sender, bool& Done)>;
using TMessageEvent = TEvent<void(MSG& Msg, bool& Handled)>;
// A main-window hook: true when it handled the message (nothing else runs).
using TWindowHook = TEvent<bool(TMessage& Message)>;
using TGetHandleEvent = TEvent<void(HWND& Handle)>;
// A help request: Command HELP_CONTEXT with the context number in Data. The
// handler's answer is the request's; CallHelp is left to it.
using THelpEvent = TEvent<bool(WORD Command, std::intptr_t Data, bool& CallHelp)>;
constexpr WORD HELP_CONTEXT = 0x0001;

// The application object.
//
// The message step (ProcessMessage, used by HandleMessage, ProcessMessages
// and every modal loop) takes one message and, in order: gives it to
// OnMessage (which may mark it handled); sends the key messages of a
// control's window to that control as CN_KEYDOWN, CN_CHAR, ... first, a
// non-zero answer dropping the message; then translates and dispatches it.
// WM_QUIT ends the step and sets Terminated.
class TApplication : public TComponent {
 public:
  VCL_CREATE(TApplication)
  // [gui]
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // [gui] Shows a message box. The display is headless, so the box is
  // recorded (see MessageBoxes), written to stderr unless quiet, and answered
  // at once: with the answer a test queued (SetNextMessageBoxResult), else
  // with the box's default button (MB_DEFBUTTON1..3 of its buttons).
  int MessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags = MB_OK);

  // [gui] Whether the number and date format is read again from the system
  // when the user's settings change. The plug-in switches it off at start-up
  // so that its format holds for the life of the process.
  bool UpdateFormatSettings() const { return FUpdateFormatSettings; }
  void SetUpdateFormatSettings(bool Value) { FUpdateFormatSettings = Value; }

  // [gui] The application's name, for its windows.
  const UnicodeString& Title() const { return FTitle; }
  void SetTitle(const UnicodeString& Value) { FTitle = Value; }

  // [gui] The application's window: set to the host's window in a plug-in.
  HWND Handle() const { return FHandle; }
  void SetHandle(HWND Value) { FHandle = Value; }
  // [gui] The main form (the first TForm shown by a program; null in a
  // plug-in) and the window that owns the application's top-level windows:
  // OnGetMainFormHandle's answer, else the main form's window.
  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* Value) { FMainForm = Value; }
  HWND MainFormHandle();
  TGetHandleEvent OnGetMainFormHandle;
  bool MainFormOnTaskBar() const { return FMainFormOnTaskBar; }
  void SetMainFormOnTaskBar(bool Value) { FMainFormOnTaskBar = Value; }

  // [gui] Hooks on the messages of the application's window, called newest
  // first by WndProc; removing one that is not there does nothing.
  void HookMainWindow(TWindowHook Hook);
  void UnhookMainWindow(TWindowHook Hook);
  int MainWindowHookCount() const { return static_cast<int>(FHooks.size()); }
  // [gui] Handles a message of the application's window: the hooks first.
  void WndProc(TMessage& Message);

  // [gui] Hints: the control under the mouse and its hint. Setting Hint
  // runs OnHint when it changes.
  TControl* HintControl() const { return FHintControl; }
  void SetHintControl(TControl* Value) { FHintControl = Value; }
  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& Value);
  TNotifyEvent OnHint;
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  void CancelHint() { HideHint(); }
  void HideHint() { ++FHideHintCount; }
  int HideHintCount() const { return FHideHintCount; }
  // [gui] Whether idle time moves the hint to the control under the mouse
  // (the plug-in drives hints itself and switches it off).
  bool IdleHintUpdate() const { return FIdleHintUpdate; }
  void SetIdleHintUpdate(bool Value) { FIdleHintUpdate = Value; }

  // [gui] The message loop pieces. DoApplicationIdle is the idle step of
  // HandleMessage without its wait: OnIdle with Done preset true; it returns
  // Done (true: the loop would now wait for a message). HandleMessage then
  // runs the calls other threads queued for the main thread
  // (CheckSynchronize) and waits only when Done stayed true and none ran.
  TIdleEvent OnIdle;
  bool DoApplicationIdle();
  TMessageEvent OnMessage;
  // [gui] Takes and handles one message; false when the queue had none.
  bool ProcessMessage(MSG& Msg);
  // [gui] Handles every message now in the queue, then returns.
  void ProcessMessages();
  // [gui] Handles one message; when there is none, runs the idle step
  // (OnIdle with Done preset true) and waits for a message when Done stays
  // true.
  void HandleMessage();
  // [gui] True after WM_QUIT came through the message step.
  bool Terminated() const { return FTerminated; }
  void SetTerminated(bool Value) { FTerminated = Value; }
  int QuitCode() const { return FQuitCode; }
  void Terminate() { PostQuitMessage(0); }

  // [gui] Minimizes the application: the main form's window when the main
  // form is on the task bar, else the application's window (Handle); nothing
  // when there is none or it is minimized already. Then OnMinimize.
  void Minimize();
  TNotifyEvent OnMinimize;
  // [gui] Asks for help on a context number: OnHelp answers (false without
  // one: there is no help system here). Every request is recorded.
  bool HelpContext(int Context);
  THelpEvent OnHelp;
  // [test] The help contexts asked for so far, oldest first.
  const std::vector<int>& HelpRequests() const { return FHelpRequests; }
  // [gui] Who owns the windows of modal forms (TPopupMode; pmNone by
  // default): ShowModal gives a top-level form's window that owner.
  TPopupMode ModalPopupMode() const { return FModalPopupMode; }
  void SetModalPopupMode(TPopupMode Value) { FModalPopupMode = Value; }

  // [gui] How many modal loops run now.
  int ModalLevel() const { return FModalLevel; }
  void ModalStarted() { ++FModalLevel; }
  void ModalFinished() {
    if (FModalLevel > 0) --FModalLevel;
  }

  // [test] The message boxes shown so far, oldest first, and their reset.
  const std::vector<TMessageBoxRecord>& MessageBoxes() const { return FMessageBoxes; }
  void ClearMessageBoxes() { FMessageBoxes.clear(); }
  // [test] The answer of the next message box (0: the default button again).
  void SetNextMessageBoxResult(int Result) { FNextResult = Result; }
  // [test] Stops message boxes from being written to stderr.
  void SetQuietMessageBoxes(bool Quiet) { FQuiet = Quiet; }

  // [gui] Called for every control being freed.
  void ControlDestroyed(TControl* Control);

 private:
  void Idle();
  bool IsKeyMsg(MSG& Msg);
  bool FUpdateFormatSettings = true;
  UnicodeString FTitle;
  HWND FHandle = nullptr;
  TCustomForm* FMainForm = nullptr;
  bool FMainFormOnTaskBar = false;
  std::vector<TWindowHook> FHooks;
  TControl* FHintControl = nullptr;
  UnicodeString FHint;
  bool FShowHint = true;
  bool FIdleHintUpdate = true;
  int FHideHintCount = 0;
  bool FTerminated = false;
  int FQuitCode = 0;
  int FModalLevel = 0;
  std::vector<int> FHelpRequests;
  TPopupMode FModalPopupMode = pmNone;
  std::vector<TMessageBoxRecord> FMessageBoxes;
  int FNextResult = 0;
  bool FQuiet = false;
};

// One display monitor as the screen lists it.
class TMonitor : public TObject {
 public:
  TMonitor(HMONITOR AHandle, int ANum, RECT ABounds, RECT AWork, bool APrimary)
      : FHandle(AHandle), FNum(ANum), FBounds(ABounds), FWork(AWork), FPrimary(APrimary) {}
  HMONITOR Handle() const { return FHandle; }
  int MonitorNum() const { return FNum; }
  RECT BoundsRect() const { return FBounds; }
  RECT WorkareaRect() const { return FWork; }
  bool Primary() const { return FPrimary; }
  int Left() const { return FBounds.left; }
  int Top() const { return FBounds.top; }
  int Width() const { return FBounds.right - FBounds.left; }
  int Height() const { return FBounds.bottom - FBounds.top; }

 private:
  friend class TScreen;
  HMONITOR FHandle;
  int FNum;
  RECT FBounds, FWork;
  bool FPrimary;
};

enum TMonitorDefaultTo : std::uint8_t { mdNearest, mdNull, mdPrimary };

class TScreen : public TComponent {
 public:
  VCL_CREATE(TScreen)
  // [gui]
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  // [gui] Names of the installed font families, sorted without regard to
  // case. The defaults are the faces the font layer maps to installed files.
  const std::vector<UnicodeString>& Fonts() const { return FFonts; }
  // [gui] Replaces the list (it is sorted again); tests set their own.
  void SetFonts(std::vector<UnicodeString> Names);
  // [gui] Position of a font name in Fonts, compared without regard to
  // case (ASCII); -1 when absent.
  int IndexOfFont(const UnicodeString& Name) const;

  // [gui] Size of the primary screen and its work area.
  int Width() const;
  int Height() const;
  RECT WorkAreaRect() const;
  int WorkAreaWidth() const { return WorkAreaRect().right - WorkAreaRect().left; }
  int WorkAreaHeight() const { return WorkAreaRect().bottom - WorkAreaRect().top; }

  // [gui] Cursors: the handle of each cursor number (the standard numbers
  // start with the platform's cursors, LoadCursorW; crDefault and unknown
  // numbers: the arrow's); SetCursors adds or replaces one. Cursor is the
  // screen-wide cursor (crDefault: each control's own): setting it shows it
  // at once (SetCursor); back to crDefault, the window under the mouse
  // chooses again (WM_SETCURSOR).
  HCURSOR Cursors(TCursor Index) const;
  void SetCursors(TCursor Index, HCURSOR Handle);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);

  // [gui] The monitors as the platform lists them, the primary one first
  // (read again on each call, so a test may change them first). A monitor's
  // object stays the same while its place in the list does; one that goes
  // away is freed when the list shrinks. The From* lookups follow the
  // platform's: the monitor holding the point, or overlapping the rectangle
  // most, else the nearest (mdNearest), the primary one (mdPrimary) or null
  // (mdNull).
  int MonitorCount() const;
  TMonitor* Monitors(int Index) const;
  TMonitor* PrimaryMonitor() const;
  TMonitor* MonitorFromRect(const RECT& Rect, TMonitorDefaultTo Default = mdNearest) const;
  TMonitor* MonitorFromPoint(POINT Point, TMonitorDefaultTo Default = mdNearest) const;
  TMonitor* MonitorFromWindow(HWND Wnd, TMonitorDefaultTo Default = mdNearest) const;
  // [gui] Handlers told (Sender: the screen) after the monitors may have
  // changed (the platform's monitor listeners: a test setting monitors, the
  // screen size or the work area), with the list already read again. A
  // handler added twice runs once; one removed while others run is not
  // called any more.
  void AddMonitorsChangedHandler(TNotifyEvent Handler);
  void RemoveMonitorsChangedHandler(TNotifyEvent Handler);
  // [gui] The screen's density: the system's (LOGPIXELSY).
  int PixelsPerInch() const;

  // [gui] The forms that exist, the active one and its active control.
  int CustomFormCount() const { return static_cast<int>(FForms.size()); }
  TCustomForm* CustomForms(int Index) const { return FForms[static_cast<std::size_t>(Index)]; }
  TCustomForm* ActiveCustomForm() const { return FActiveForm; }
  TCustomForm* ActiveForm() const { return FActiveForm; }
  TWinControl* ActiveControl() const;

 private:
  friend class TCustomForm;
  void RefreshMonitors() const;
  TMonitor* MonitorOfHandle(HMONITOR Handle) const;
  static void MonitorsChanged(void* Context);
  std::vector<TNotifyEvent> FMonitorsChanged;
  std::vector<UnicodeString> FFonts;
  std::vector<std::pair<TCursor, HCURSOR>> FCursors;
  TCursor FCursor = crDefault;
  mutable std::vector<TMonitor*> FMonitors;
  std::vector<TCustomForm*> FForms;
  TCustomForm* FActiveForm = nullptr;
};

// The mouse: the cursor position on the screen and the window that has the
// capture.
class TMouse : public TObject {
 public:
  TMouse() = default;
  // [gui]
  POINT CursorPos() const;
  void SetCursorPos(POINT Pos);
  // [gui] The window that has the platform's mouse capture (for a
  // windowless control: its parent's window), or null. Setting a window of
  // the component library gives its control the capture.
  HWND Capture() const;
  void SetCapture(HWND Wnd);
  // [gui]
  int WheelScrollLines() const { return 3; }
};

// The process-wide objects; null outside InitForms..DoneForms.
extern TApplication* Application;
extern TScreen* Screen;
extern TMouse* Mouse;

// [gui] Creates Application, Screen and Mouse on the first call; later calls only count.
void InitForms();
// [gui] Frees them when the last InitForms is matched.
void DoneForms();

// When true, the open and save dialogs use the platform's newest style; the
// plug-in turns it off at start-up for the older dialogs.
extern bool UseLatestCommonDialogs;
