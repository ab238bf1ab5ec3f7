// The properties of forms as the window system sees them: creation with the
// definition loaded before OnCreate, window state, stay-on-top, scaling at
// load, glass, translucency, screen snapping, size checks, monitors, and the
// application's minimize, help and modal owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/form_loader.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/typinfo.h"
#include "win/clock.h"
#include "win/dwm.h"
#include "win/kernel.h"
#include "win/messages.h"
#include "win/sysparams.h"
#include "win/testing_input.h"
#include "win/testing_sizing.h"
#include "win/windowing.h"

namespace {

// Creation, showing and hiding steps land here in the order they happen. Tests compare the whole
// vector, so a step that is extra, missing or out of place fails them. It is shared by the logging
// forms and the data module; SetUp empties it, and loops that make several objects empty it again
// per round.
std::vector<std::string> g_log;

// A form that logs its virtual steps: SetBounds is reached from the loader.
class TPfBaseForm : public TForm {
 public:
  VCL_CREATE(TPfBaseForm)
  explicit TPfBaseForm(TComponent* AOwner) : TForm(AOwner) {}
  // Logs only while the loader runs, so bounds set by other code leave no entry. The entry is
  // written before the inherited call and therefore shows the size asked for: with Width = 300
  // read and no height yet, it is "bounds 300x0".
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
    if (IsLoading()) g_log.push_back("bounds " + std::to_string(AWidth) + "x" + std::to_string(AHeight));
    TForm::SetBounds(ALeft, ATop, AWidth, AHeight);
  }
  // Reached by name: kBase binds OnCreate to "FormCreate", and SetUp registers the method under
  // that string. A rename has to be made in all three places.
  void FormCreate(TObject*) { g_log.push_back("OnCreate"); }

 protected:
  // The inherited step comes first, so a derived form's entry follows its base's. The expected
  // logs rely on "init base" standing before "init derived".
  void InitializeForm() override {
    TForm::InitializeForm();
    g_log.push_back("init base");
  }
};

class TPfDerivedForm : public TPfBaseForm {
 public:
  VCL_CREATE(TPfDerivedForm)
  explicit TPfDerivedForm(TComponent* AOwner) : TPfBaseForm(AOwner) {}

 protected:
  void InitializeForm() override {
    TPfBaseForm::InitializeForm();
    g_log.push_back("init derived");
  }
};

// Has no definition of its own: it takes its ancestor's.
class TPfPlainForm : public TPfBaseForm {
 public:
  VCL_CREATE(TPfPlainForm)
  explicit TPfPlainForm(TComponent* AOwner) : TPfBaseForm(AOwner) {}
};

// Adds no step of its own. It differs from its base through kOldOrder, whose OldCreateOrder = true
// moves OnCreate ahead of the InitializeForm steps.
class TPfOldOrderForm : public TPfDerivedForm {
 public:
  VCL_CREATE(TPfOldOrderForm)
  explicit TPfOldOrderForm(TComponent* AOwner) : TPfDerivedForm(AOwner) {}
};

class TPfBrokenForm : public TForm {
 public:
  VCL_CREATE(TPfBrokenForm)
  explicit TPfBrokenForm(TComponent* AOwner) : TForm(AOwner) {}
};

// A form with handlers for the events the definitions bind.
class TPfEventForm : public TForm {
 public:
  VCL_CREATE(TPfEventForm)
  explicit TPfEventForm(TComponent* AOwner) : TForm(AOwner) {}
  // The signature has to match the gesture event, because the definition text binds it by name.
  // The test compares the resulting binding and does not raise the event.
  void Gestured(TObject*, const TGestureEventInfo&, bool& Handled) { Handled = true; }
  // Caps the width through the reference and leaves the height and the accept flag as they came
  // in: a request for 900 becomes 400, while one for 300 passes unchanged.
  void SizeCheck(TObject*, int& NewWidth, int&, bool&) { NewWidth = std::min(NewWidth, 400); }
};

// A data module whose definition holds a component and binds OnCreate.
class TPfModule : public TDataModule {
 public:
  VCL_CREATE(TPfModule)
  explicit TPfModule(TComponent* AOwner) : TDataModule(AOwner) {}
  // Filled in by the loader through the field registration in SetUp, not by the constructor. It
  // starts as null so that ModuleCreate can tell whether the components were there when OnCreate
  // ran.
  TPopupMenu* Menu = nullptr;
  void ModuleCreate(TObject*) { g_log.push_back(std::string("OnCreate ") + (Menu ? "with menu" : "without menu")); }
};
// Has no definition of its own; a plain data module loads nothing.
class TPfSubModule : public TPfModule {
 public:
  VCL_CREATE(TPfSubModule)
  explicit TPfSubModule(TComponent* AOwner) : TPfModule(AOwner) {}
};

// The nested object is named Menu to match the registered field, which is how the pointer in
// TPfModule gets its value. Height is read back by the test as DesignHeight.
constexpr char kModule[] =
    "object PfModule: TPfModule\n"
    "  Height = 350\n"
    "  OnCreate = ModuleCreate\n"
    "  object Menu: TPopupMenu\n"
    "  end\n"
    "end\n";
// Sets a width and no height, so loading it alone yields the single entry "bounds 300x0".
constexpr char kBase[] =
    "object PfBase: TPfBaseForm\n"
    "  Width = 300\n"
    "  OnCreate = FormCreate\n"
    "end\n";
// An inherited definition is applied on top of the one it names after "from". The base's Width
// comes first and this Height second, which gives "bounds 300x0" and then "bounds 300x200".
constexpr char kDerived[] =
    "inherited PfDerived: TPfDerivedForm from TPfBaseForm\n"
    "  Height = 200\n"
    "end\n";
// Third link of a chain: base, derived, then this one. It sets no size, so the bounds entries are
// the same two as for the derived form.
constexpr char kOldOrder[] =
    "inherited PfOld: TPfOldOrderForm from TPfDerivedForm\n"
    "  OldCreateOrder = true\n"
    "end\n";
// The property name must stay one that TPfBrokenForm does not have, and the test looks for this
// same name in the error text.
constexpr char kBroken[] =
    "object PfBroken: TPfBrokenForm\n"
    "  NoSuchProperty = 1\n"
    "end\n";
// Entries pair a class name with its text and length; the -1 leaves out the terminating zero of
// the literal. TPfPlainForm and TPfSubModule have to stay out of this table, since their tests
// depend on falling back to an ancestor's entry.
const TFormDefinition kDefinitions[] = {
    {"TPfBaseForm", kBase, sizeof kBase - 1},
    {"TPfDerivedForm", kDerived, sizeof kDerived - 1},
    {"TPfOldOrderForm", kOldOrder, sizeof kOldOrder - 1},
    {"TPfBrokenForm", kBroken, sizeof kBroken - 1},
    {"TPfModule", kModule, sizeof kModule - 1},
};
// Lives at namespace scope because SetUp registers it and TearDown unregisters the same object.
// The count follows the array, so a new definition needs no change here.
const TFormDefinitionTable kTable{kDefinitions, sizeof kDefinitions / sizeof kDefinitions[0]};

// Per monitor: bounds, work area, density. The first loses 40 pixels at the bottom of its work
// area (1040 of 1080); the second, 1280x1024, starts at x = 1920 and has a work area equal to its
// bounds. Tests derive expected positions from these numbers.
const std::vector<zt::platform::MonitorSetup> kTwoMonitors{{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96},
                                                           {RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3200, 1024}, 96}};

// Application, Screen, the class registry and the simulated platform are shared by the whole
// process, so the fixture sets them up and takes them down around each test.
class FormProperties : public ::testing::Test {
 protected:
  // The platform is reset before InitForms, so the forms library starts from known monitors and
  // parameters. Classes are registered before the definitions that name them, and the recorded
  // frame calls and the log are emptied last, so that nothing from the set-up is counted in a
  // test.
  void SetUp() override {
    zt::platform::Clock::SetManual(true);
    zt::platform::ResetWindowingState();
    zt::platform::ResetSystemParameters();
    InitForms();
    Application->SetQuietMessageBoxes(true);
    RegisterStandardClasses();
    // FormCreate is registered for the base class alone. The derived forms also run kBase's
    // OnCreate line, so their lookup has to reach it through the parent given as second template
    // argument.
    RegisterClassInfo<TPfBaseForm, TForm>("TPfBaseForm").Method<&TPfBaseForm::FormCreate>("FormCreate");
    RegisterClassInfo<TPfDerivedForm, TPfBaseForm>("TPfDerivedForm");
    RegisterClassInfo<TPfPlainForm, TPfBaseForm>("TPfPlainForm");
    RegisterClassInfo<TPfOldOrderForm, TPfDerivedForm>("TPfOldOrderForm");
    RegisterClassInfo<TPfBrokenForm, TForm>("TPfBrokenForm");
    RegisterClassInfo<TPfEventForm, TForm>("TPfEventForm")
        .Method<&TPfEventForm::Gestured>("Gestured")
        .Method<&TPfEventForm::SizeCheck>("SizeCheck");
    // Both strings must match kModule: "ModuleCreate" is the value of its OnCreate line and "Menu"
    // the name of its nested object.
    RegisterClassInfo<TPfModule, TDataModule>("TPfModule")
        .Method<&TPfModule::ModuleCreate>("ModuleCreate")
        .Field<&TPfModule::Menu>("Menu");
    RegisterClassInfo<TPfSubModule, TPfModule>("TPfSubModule");
    RegisterFormDefinitions(kTable);
    zt::platform::ClearExtendFrameCalls();
    g_log.clear();
  }
  // Queued messages are pumped while the forms library is still up, and only then is it shut down.
  // Composition is switched back on because the glass test turns it off and may end early on a
  // failed assertion.
  void TearDown() override {
    UnregisterFormDefinitions(kTable);
    zt::testing::PumpMessages();
    DoneForms();
    zt::platform::SetCompositionEnabled(true);
    zt::platform::ClearExtendFrameCalls();
    zt::platform::ResetWindowingState();
    zt::platform::ResetSystemParameters();
    zt::platform::Clock::SetManual(false);
  }
  // Asks the platform rather than the form, in screen coordinates, so a test sees where the window
  // really is and not what the form believes.
  static RECT WindowRect(TWinControl* C) {
    RECT r{};
    GetWindowRect(C->Handle(), &r);
    return r;
  }
};

TEST_F(FormProperties, CreationLoadsTheDefinitionBeforeTheDerivedStepsAndOnCreate) {
  struct Case {
    const char* Name;
    // Captureless lambdas convert to this pointer type only if their return type is exactly
    // TCustomForm*, hence the casts in the table.
    TCustomForm* (*Make)();
    std::vector<std::string> Want;
  };
  // The two orders side by side: normally loading, then the InitializeForm chain, then OnCreate;
  // with the old order OnCreate runs straight after loading and the chain follows it. Bounds come
  // first in both, since they are part of loading.
  const Case cases[] = {
      {"own definition on its base's",
       [] { return static_cast<TCustomForm*>(TPfDerivedForm::Create(nullptr)); },
       {"bounds 300x0", "bounds 300x200", "init base", "init derived", "OnCreate"}},
      {"the ancestor's definition",
       [] { return static_cast<TCustomForm*>(TPfPlainForm::Create(nullptr)); },
       {"bounds 300x0", "init base", "OnCreate"}},
      {"old creation order",
       [] { return static_cast<TCustomForm*>(TPfOldOrderForm::Create(nullptr)); },
       {"bounds 300x0", "bounds 300x200", "OnCreate", "init base", "init derived"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    g_log.clear();
    TCustomForm* form = c.Make();
    EXPECT_EQ(g_log, c.Want);
    // The creation flags must be gone once Create returns; code that checks them later would
    // otherwise treat the form as half built.
    EXPECT_FALSE(form->IsLoading());
    EXPECT_FALSE(form->FormState().Contains(fsCreating));
    form->Free();
  }
  // A plain form has no definition and loads nothing.
  TForm* plain = TForm::Create(nullptr);
  EXPECT_EQ(plain->Width(), 0);
  plain->Free();
}

TEST_F(FormProperties, DataModulesLoadTheirDefinitionBeforeOnCreate) {
  // Both rounds expect identical results: the subclass takes its ancestor's definition whole,
  // including the component name PfModule.
  for (bool sub : {false, true}) {
    g_log.clear();
    TPfModule* m = sub ? TPfSubModule::Create(nullptr) : TPfModule::Create(nullptr);
    EXPECT_EQ(g_log, std::vector<std::string>{"OnCreate with menu"}) << sub;
    EXPECT_EQ(m->DesignHeight, 350);
    EXPECT_EQ(m->Name(), u"PfModule");
    ASSERT_NE(m->Menu, nullptr);
    EXPECT_EQ(m->Menu->Owner(), m);
    EXPECT_EQ(FindGlobalModule("PfModule"), m) << "its components can be referenced";
    m->Free();
    // The next round loads a module of the same name, so the freed one must have left the lookup;
    // otherwise the name could lead to a dead object.
    EXPECT_EQ(FindGlobalModule("PfModule"), nullptr);
  }
  TDataModule* plain = TDataModule::Create(nullptr);
  EXPECT_EQ(plain->ComponentCount(), 0);
  plain->Free();
}

TEST_F(FormProperties, AFormWhoseDefinitionFailsIsFreedAndTheErrorGoesToTheCaller) {
  // When creation throws, the caller receives no pointer and cannot free the form. The screen's
  // count returning to this value shows that the half-built form was removed.
  const int before = Screen->CustomFormCount();
  try {
    TPfBrokenForm::Create(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const EFormError& e) {
    EXPECT_NE(std::string(e.what()).find("NoSuchProperty"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Screen->CustomFormCount(), before);
}

TEST_F(FormProperties, DefinitionsSetEveryFormPropertyAndTheyReachTheWindow) {
  auto* form = TPfEventForm::Create(nullptr);
  // The text is loaded into a finished form, because TPfEventForm has no registered definition.
  // Properties stand before the nested object, and the Box exists to show the effect of the form's
  // padding on an aligned child.
  TFormLoadResult r = LoadFormDefinitionText(form, "Props",
                                             "object Props: TPfEventForm\n"
                                             "  Left = 100\n"
                                             "  Top = 100\n"
                                             "  Width = 300\n"
                                             "  Height = 200\n"
                                             "  FormStyle = fsStayOnTop\n"
                                             "  WindowState = wsMaximized\n"
                                             "  DefaultMonitor = dmDesktop\n"
                                             "  Scaled = false\n"
                                             "  PixelsPerInch = 120\n"
                                             "  OldCreateOrder = true\n"
                                             "  AlphaBlend = true\n"
                                             "  AlphaBlendValue = 128\n"
                                             "  ScreenSnap = true\n"
                                             "  SnapBuffer = 12\n"
                                             "  Padding.Left = 3\n"
                                             "  GlassFrame {\n    Enabled = true\n    SheetOfGlass = true\n  }\n"
                                             "  Touch.TabletOptions = [toFlickFallbackKeys]\n"
                                             "  Touch.InteractiveGestures = [igPan, igTwoFingerTap]\n"
                                             "  Touch.InteractiveGestureOptions = []\n"
                                             "  OnGesture = Gestured\n"
                                             "  OnCanResize = SizeCheck\n"
                                             "  object Box: TWinControl\n"
                                             "    Align = alClient\n"
                                             "  end\n"
                                             "end\n");
  ASSERT_TRUE(r.Ok()) << r.Message();
  EXPECT_EQ(form->DefaultMonitor(), dmDesktop);
  EXPECT_FALSE(form->Scaled());
  EXPECT_EQ(form->PixelsPerInch(), 120);
  EXPECT_TRUE(form->OldCreateOrder());
  EXPECT_EQ(form->SnapBuffer(), 12);
  EXPECT_TRUE(form->ScreenSnap());
  EXPECT_EQ(form->Touch().TabletOptions(), TTabletOptions{toFlickFallbackKeys});
  EXPECT_EQ(form->Touch().InteractiveGestures(), (TInteractiveGestures{igPan, igTwoFingerTap}));
  EXPECT_TRUE(form->Touch().InteractiveGestureOptions().Empty());
  // Equality of events covers both the method and the object, so a handler bound to another form
  // would fail here.
  EXPECT_EQ(form->OnGesture, TGestureEvent::Bind<&TPfEventForm::Gestured>(form));
  // Goes through the bound SizeCheck, which lowers 900 to 400. This has to precede Show, after
  // which the form is maximized.
  form->SetWidth(900);
  EXPECT_EQ(form->Width(), 400) << "OnCanResize bound";
  auto* box = static_cast<TWinControl*>(form->FindComponent(u"Box"));
  ASSERT_NE(box, nullptr);
  // The box is aligned alClient, so its left edge is set by the alignment: Padding.Left = 3 moves
  // it from 0 to 3.
  EXPECT_EQ(box->Left(), 3) << "the form's padding";

  form->Show();
  HWND h = form->Handle();
  EXPECT_TRUE(IsZoomed(h));
  EXPECT_EQ(form->WindowState(), wsMaximized);
  // Extended style bits are read from the window itself, to show that FormStyle and AlphaBlend
  // went beyond the form's own fields.
  const auto ex = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE));
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_LAYERED);
  EXPECT_EQ(zt::platform::LayeredOf(h).Alpha, 128);
  // Exactly LWA_ALPHA: the window has an alpha value and no colour key.
  EXPECT_EQ(zt::platform::LayeredOf(h).Flags, LWA_ALPHA);
  MARGINS m{};
  ASSERT_TRUE(zt::platform::ExtendedFrameOf(h, &m)) << "glass applied when the window was made";
  // A margin of -1 is how desktop composition is told to extend the frame over the whole window,
  // which is what SheetOfGlass asks for.
  EXPECT_EQ(m.cxLeftWidth, -1);
  EXPECT_TRUE(form->GlassFrame().FrameExtended());
  form->Free();
}

// A form that draws its own frame: its window's client area is what it
// answers to WM_NCCALCSIZE; it also logs around the showing-changed message.
class TPfFramedForm : public TForm {
 public:
  VCL_CREATE(TPfFramedForm)
  explicit TPfFramedForm(TComponent* AOwner) : TForm(AOwner) {}
  // Four widths to take off the sides, not a rectangle with a position: 4 left, 24 top, 4 right, 4
  // bottom.
  RECT Border{4, 24, 4, 4};
  void Dispatch(TMessage& Message) override {
    // With a nonzero WParam the LParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
    // proposed window; with zero it points to a plain RECT. Either one is shrunk in place into the
    // client area. The inherited handling is skipped, so that no standard frame is taken off as
    // well.
    if (Message.Msg == WM_NCCALCSIZE) {
      RECT* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                               : reinterpret_cast<RECT*>(Message.LParam);
      r->left += Border.left;
      r->top += Border.top;
      r->right -= Border.right;
      r->bottom -= Border.bottom;
      Message.Result = 0;
      return;
    }
    // One entry goes before the inherited handling and one after it, so whatever DoShow or DoHide
    // logs falls between them. The first reads the form's flag, the second the real window, which
    // shows that the flag changes first.
    if (Message.Msg == CM_SHOWINGCHANGED) {
      g_log.push_back(std::string("showing ") + (Visible() ? "on" : "off"));
      TForm::Dispatch(Message);
      g_log.push_back(std::string("window ") + (IsWindowVisible(Handle()) ? "shown" : "hidden"));
      return;
    }
    TForm::Dispatch(Message);
  }

 protected:
  // Also notes whether fsShowing is in the form's state, which is expected during OnShow and gone
  // once Show has returned.
  void DoShow() override {
    g_log.push_back(std::string("OnShow, visible ") + (Visible() ? "yes" : "no") +
                    (FormState().Contains(fsShowing) ? ", showing" : ""));
    TForm::DoShow();
  }
  void DoHide() override {
    g_log.push_back(std::string("OnHide, visible ") + (Visible() ? "yes" : "no"));
    TForm::DoHide();
  }
};

TEST_F(FormProperties, AFormsOwnNonClientAreaGivesItsClientAreaAndFrameChangesAskAgain) {
  auto* form = TPfFramedForm::Create(nullptr);
  // Without a standard border, the numbers below come from Border alone.
  form->SetBorderStyle(bsNone);
  form->SetBounds(100, 50, 300, 200);
  HWND h = form->Handle();
  // 300 - 4 - 4 = 292 wide and 200 - 24 - 4 = 172 high. The origin moves from (100, 50) by the
  // left and top widths to (104, 74).
  EXPECT_EQ(form->ClientWidth(), 292);
  EXPECT_EQ(form->ClientHeight(), 172);
  EXPECT_EQ(form->ClientOrigin().x, 104);
  EXPECT_EQ(form->ClientOrigin().y, 74);
  // A new border takes effect when the frame is said to have changed.
  form->Border = RECT{0, 0, 0, 0};
  // SWP_FRAMECHANGED has WM_NCCALCSIZE sent although position and size stay as they are. Without
  // it the window would keep the client area worked out from the old border.
  SetWindowPos(h, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOSENDCHANGING);
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_EQ(form->ClientOrigin().y, 50);
  form->Free();
}

TEST_F(FormProperties, ShowingAndHidingGoThroughTheShowingChangedMessage) {
  auto* form = TPfFramedForm::Create(nullptr);
  form->Show();
  form->Hide();
  // In both directions the event runs before the window changes: OnShow while it is still hidden,
  // OnHide while it is still shown.
  EXPECT_EQ(g_log, (std::vector<std::string>{"showing on", "OnShow, visible yes, showing", "window shown",
                                             "showing off", "OnHide, visible no", "window hidden"}));
  EXPECT_FALSE(form->FormState().Contains(fsShowing));
  form->Free();
}

TEST_F(FormProperties, ThePlatformsActivationMakesTheActiveForm) {
  struct Events {
    std::vector<std::string> Seen;
    void Activated(TObject* Sender) { Seen.push_back(U(Sender) + " activated"); }
    void Deactivated(TObject* Sender) { Seen.push_back(U(Sender) + " deactivated"); }
    // Copies UTF-16 units into chars one by one, which is enough for the plain ASCII names used
    // here.
    static std::string U(TObject* Sender) {
      const UnicodeString& n = static_cast<TComponent*>(Sender)->Name();
      return std::string(n.begin(), n.end());
    }
  } events;
  TForm* forms[2] = {TForm::Create(nullptr), TForm::Create(nullptr)};
  const char16_t* names[2] = {u"A", u"B"};
  for (int i = 0; i < 2; ++i) {
    forms[i]->SetName(names[i]);
    forms[i]->SetBorderStyle(bsNone);
    // The forms cover x from 0 to 150 and from 200 to 350 without overlap, so the click at (250,
    // 50) below can hit B and nothing else.
    forms[i]->SetBounds(200 * i, 0, 150, 100);
    forms[i]->OnActivate = TNotifyEvent::Bind<&Events::Activated>(&events);
    forms[i]->OnDeactivate = TNotifyEvent::Bind<&Events::Deactivated>(&events);
    forms[i]->Show();
  }
  TForm* a = forms[0];
  TForm* b = forms[1];
  // Showing the forms has already raised activation events. B was shown last and is active now, so
  // the first expected entry is its deactivation.
  events.Seen.clear();
  SetActiveWindow(a->Handle());
  EXPECT_EQ(Screen->ActiveForm(), a);
  EXPECT_TRUE(a->Active());
  EXPECT_FALSE(b->Active());
  // The click activates B through the platform's input path, whereas A was activated by a direct
  // call. Pumping lets the queued input arrive before the checks.
  zt::testing::Click(250, 50);
  zt::testing::PumpMessages();
  EXPECT_EQ(Screen->ActiveForm(), b);
  EXPECT_EQ(events.Seen, (std::vector<std::string>{"B deactivated", "A activated", "A deactivated", "B activated"}))
      << "each deactivation comes before the next activation";

  // A window that is no form takes the activation: B is no longer active,
  // but stays the screen's form.
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = u"PfPlain";
  RegisterClassW(&wc);
  // A visible popup takes the activation as it is created, which the next check confirms before
  // the form's state is looked at.
  HWND plain =
      CreateWindowExW(0, u"PfPlain", u"", WS_POPUP | WS_VISIBLE, 500, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetActiveWindow(), plain);
  EXPECT_FALSE(b->Active());
  EXPECT_EQ(Screen->ActiveForm(), b);
  // The window goes before its class, because a class cannot be unregistered while a window of it
  // exists.
  DestroyWindow(plain);
  UnregisterClassW(u"PfPlain", nullptr);
  b->Free();
  a->Free();
}

TEST_F(FormProperties, WindowStateGoesToTheWindowAndComesBack) {
  TForm* form = TForm::Create(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(100, 100, 300, 200);
  // Set before the window exists: creating the handle leaves it unmaximized, and Show applies the
  // stored state.
  form->SetWindowState(wsMaximized);
  HWND h = form->Handle();
  EXPECT_FALSE(IsZoomed(h)) << "a hidden form keeps the state for its showing";
  form->Show();
  EXPECT_TRUE(IsZoomed(h));
  RECT r{};
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 1920);

  form->SetWindowState(wsMinimized);
  EXPECT_TRUE(IsIconic(h));
  ShowWindow(h, SW_RESTORE);  // the window's own change
  EXPECT_FALSE(IsIconic(h));
  // The first restore undoes the minimizing and returns to maximized; a second one is needed to
  // reach normal. The form follows both, although they bypass SetWindowState.
  EXPECT_EQ(form->WindowState(), wsMaximized) << "restoring a window minimized from maximized";
  ShowWindow(h, SW_RESTORE);
  EXPECT_EQ(form->WindowState(), wsNormal);
  GetWindowRect(h, &r);
  // The normal bounds, 300 wide at x = 100, have survived being maximized and minimized.
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right - r.left, 300);

  // Closing with caMinimize minimizes the window.
  struct Minimizer {
    void OnClose(TObject*, TCloseAction& Action) { Action = caMinimize; }
  } minimizer;
  form->OnClose = TCloseEvent::Bind<&Minimizer::OnClose>(&minimizer);
  form->Close();
  EXPECT_TRUE(IsIconic(h));
  EXPECT_EQ(form->WindowState(), wsMinimized);
  form->Free();
}

TEST_F(FormProperties, StayOnTopKeepsTheWindowAboveOthersUntilItIsSwitchedOffOrShownModally) {
  TForm* top = TForm::Create(nullptr);
  top->SetBounds(0, 0, 100, 100);
  top->SetFormStyle(fsStayOnTop);
  top->Show();
  TForm* other = TForm::Create(nullptr);
  // The forms overlap from (50, 50) to (100, 100), so the point (60, 60) lies in both and tells
  // which one is on top.
  other->SetBounds(50, 50, 100, 100);
  other->Show();
  EXPECT_EQ(Screen->ActiveForm(), other);
  EXPECT_EQ(WindowFromPoint(POINT{60, 60}), top->Handle()) << "the topmost window stays above the active one";

  top->SetFormStyle(fsNormal);
  EXPECT_FALSE(GetWindowLongPtrW(top->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Raises the other form explicitly. This works only once the first has left the topmost band,
  // since HWND_TOP does not lift a normal window above topmost ones.
  SetWindowPos(other->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(POINT{60, 60}), other->Handle());

  // A stay-on-top form shown modally loses the style first.
  top->Hide();
  top->SetFormStyle(fsStayOnTop);
  // ShowModal does not return until the form is closed, so the close message has to be queued
  // beforehand; the modal loop picks it up and the result is mrCancel.
  PostMessageW(top->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(top->ShowModal(), mrCancel);
  EXPECT_EQ(top->FormStyle(), fsNormal);
  EXPECT_FALSE(GetWindowLongPtrW(top->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  other->Free();
  top->Free();
}

TEST_F(FormProperties, ScaledFormsFollowTheScreenDensityWhenTheirDefinitionLoads) {
  const std::vector<zt::platform::MonitorSetup> dense{{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 144}};
  zt::platform::SetMonitors(&dense);
  EXPECT_EQ(Screen->PixelsPerInch(), 144);
  // The factor is the screen's 144 over the definition's PixelsPerInch, with 96 assumed when none
  // is given: 200 * 144 / 96 = 300 for the form and 40 * 144 / 96 = 60 for the box. A scaled form
  // then reports 144; the unscaled one keeps 96.
  struct Case {
    const char* Lines;
    int Width, BoxWidth, PixelsPerInch;
  } cases[] = {
      {"", 300, 60, 144},                         // designed at 96: scaled by 1.5
      {"  Scaled = false\n", 200, 40, 96},        // not scaled
      {"  PixelsPerInch = 144\n", 200, 40, 144},  // designed at the screen's density
      {"  PixelsPerInch = 72\n", 400, 80, 144},   // 2:1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Lines);
    TForm* form = TForm::Create(nullptr);
    // The extra line goes in between the form's own properties and the nested object, because
    // properties come before child objects in a definition.
    const std::string text = std::string("object Dense: TForm\n  Left = 10\n  Width = 200\n") + c.Lines +
                             "  object Box: TWinControl\n    Width = 40\n  end\nend\n";
    TFormLoadResult r = LoadFormDefinitionText(form, "Dense", text);
    ASSERT_TRUE(r.Ok()) << r.Message();
    EXPECT_EQ(form->Width(), c.Width);
    EXPECT_EQ(form->Left(), 10) << "the form keeps its place";
    EXPECT_EQ(static_cast<TControl*>(form->FindComponent(u"Box"))->Width(), c.BoxWidth);
    EXPECT_EQ(form->PixelsPerInch(), c.PixelsPerInch);
    form->Free();
  }
}

TEST_F(FormProperties, GlassFrameChangesReachDesktopComposition) {
  TForm* form = TForm::Create(nullptr);
  HWND h = form->Handle();
  form->GlassFrame().SetEnabled(true);
  EXPECT_FALSE(form->GlassFrame().FrameExtended()) << "enabled, but no inset";
  // With the frame already enabled, changing an inset is enough to send it to the window; no
  // separate apply step is called.
  form->GlassFrame().SetLeft(5);
  form->GlassFrame().SetTop(6);
  MARGINS m{};
  ASSERT_TRUE(zt::platform::ExtendedFrameOf(h, &m));
  EXPECT_EQ(m.cxLeftWidth, 5);
  EXPECT_EQ(m.cxRightWidth, 0);
  EXPECT_EQ(m.cyTopHeight, 6);
  EXPECT_TRUE(form->GlassFrame().FrameExtended());
  form->GlassFrame().SetSheetOfGlass(true);
  // The sheet takes precedence over the insets 5 and 6 set above: the margin is now -1.
  ASSERT_TRUE(zt::platform::ExtendedFrameOf(h, &m));
  EXPECT_EQ(m.cyBottomHeight, -1);
  form->GlassFrame().SetEnabled(false);
  EXPECT_FALSE(zt::platform::ExtendedFrameOf(h, nullptr));
  EXPECT_FALSE(form->GlassFrame().FrameExtended());

  // Without composition nothing is asked of it.
  zt::platform::SetCompositionEnabled(false);
  // The number of calls is compared, because FrameExtended alone would not show whether
  // composition had been asked in vain.
  const std::size_t calls = zt::platform::ExtendFrameCalls().size();
  form->GlassFrame().SetEnabled(true);
  EXPECT_EQ(zt::platform::ExtendFrameCalls().size(), calls);
  EXPECT_FALSE(form->GlassFrame().FrameExtended());
  form->Free();
}

TEST_F(FormProperties, AlphaBlendMakesTheWindowLayeredWithItsAlpha) {
  TForm* form = TForm::Create(nullptr);
  form->SetAlphaBlendValue(200);  // not blending yet: nothing changes
  HWND h = form->Handle();
  EXPECT_FALSE(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_LAYERED);
  form->SetAlphaBlend(true);
  EXPECT_TRUE(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_LAYERED);
  // The value 200 set before blending was switched on had been kept and is applied now.
  EXPECT_EQ(zt::platform::LayeredOf(h).Alpha, 200);
  form->SetAlphaBlendValue(64);
  EXPECT_EQ(zt::platform::LayeredOf(h).Alpha, 64);
  form->SetAlphaBlend(false);
  EXPECT_FALSE(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_FALSE(zt::platform::LayeredOf(h).Set);
  form->Free();
}

TEST_F(FormProperties, ScreenSnapPullsNearEdgesOntoTheWorkAreaOrTheParent) {
  // Snapping is measured against the work area, 1920x1040. Asking for 1713 puts the right edge at
  // 1913, 7 short, so left becomes 1720; 931 puts the bottom at 1031, 9 short, so top becomes 940.
  // A gap of exactly 10 with a buffer of 10 does not snap.
  struct Case {
    const char* Name;
    bool Snap;
    int Buffer;
    RECT Ask;  // left, top, width, height
    POINT Got;
  } cases[] = {
      {"left edge within the buffer", true, 10, {7, 300, 200, 100}, {0, 300}},
      {"right and bottom edges", true, 10, {1713, 931, 200, 100}, {1720, 940}},
      {"just outside the buffer", true, 10, {10, 300, 200, 100}, {10, 300}},
      {"a wider buffer", true, 20, {15, 19, 200, 100}, {0, 0}},
      {"snapping off", false, 10, {3, 3, 200, 100}, {3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm* form = TForm::Create(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetScreenSnap(c.Snap);
    form->SetSnapBuffer(c.Buffer);
    // The window is made first, so that SetBounds moves an existing window and the platform's
    // rectangle can be compared.
    form->HandleNeeded();
    form->SetBounds(c.Ask.left, c.Ask.top, c.Ask.right, c.Ask.bottom);
    const RECT r = WindowRect(form);
    EXPECT_EQ(r.left, c.Got.x);
    EXPECT_EQ(r.top, c.Got.y);
    EXPECT_EQ(r.right - r.left, c.Ask.right) << "the size stays";
    form->Free();
  }

  // A child form snaps to its parent's client area.
  TForm* parent = TForm::Create(nullptr);
  parent->SetBorderStyle(bsNone);
  parent->SetBounds(500, 400, 400, 300);
  TForm* child = TForm::Create(nullptr);
  child->SetParent(parent);
  child->SetScreenSnap(true);
  child->HandleNeeded();
  // The right edge would be at 395 of 400 and the bottom at 295 of 300. Both are 5 short and snap,
  // giving (300, 200) inside the parent with the default buffer.
  child->SetBounds(295, 195, 100, 100);
  RECT r = WindowRect(child);
  // The rectangle is in screen coordinates; taking off the borderless parent's origin (500, 400)
  // gives the position inside it.
  EXPECT_EQ(r.left - 500, 300);
  EXPECT_EQ(r.top - 400, 200);
  // The child has no owner, but a control destroys the controls parented to it, so freeing the
  // child here too would free it twice.
  parent->Free();
}

// A form that raises its minimum width through ConstrainedResize.
class TPfWideForm : public TForm {
 public:
  VCL_CREATE(TPfWideForm)
  explicit TPfWideForm(TComponent* AOwner) : TForm(AOwner) {}
  // Counts the size checks, so the test can tell a pure move, which makes none, from a resize.
  int Calls = 0;
  bool Refuse333 = true;

 protected:
  // The width is capped before the refusal is decided. For a height of 333 the && stops there and
  // the inherited check, with any bound event, is not reached.
  bool CanResize(int& NewWidth, int& NewHeight) override {
    ++Calls;
    NewWidth = std::min(NewWidth, 400);
    return !(Refuse333 && NewHeight == 333) && TForm::CanResize(NewWidth, NewHeight);
  }
  // Taking the larger value raises the minimum to 250 without lowering a higher one; the other
  // three limits stay untouched.
  void ConstrainedResize(int& MinWidth, int&, int&, int&) override { MinWidth = std::max(MinWidth, 250); }
};

TEST_F(FormProperties, SizesPassCanResizeAndTheLimitsFromCodeAndFromTheWindow) {
  auto* form = TPfWideForm::Create(nullptr);
  form->SetBorderStyle(bsNone);
  HWND h = form->Handle();
  form->SetBounds(0, 0, 600, 100);
  EXPECT_EQ(form->Width(), 400);
  // A refusal concerns the size as a whole: the width of 300 would be acceptable, yet the old
  // 400x100 stays while the left edge still moves to 20.
  form->SetBounds(20, 0, 300, 333);
  EXPECT_EQ(form->Height(), 100) << "refused: the size stays";
  EXPECT_EQ(form->Left(), 20) << "the move still happens";
  EXPECT_EQ(form->Width(), 400);
  const int calls = form->Calls;
  form->SetBounds(30, 0, 400, 100);
  EXPECT_EQ(form->Calls, calls) << "a move alone asks nothing";
  // CanResize lets 100 through, as it is below the cap of 400; the limit from ConstrainedResize
  // then lifts it to 250.
  form->SetBounds(30, 0, 100, 100);
  EXPECT_EQ(form->Width(), 250) << "the raised minimum";

  // The window's own sizes pass the same checks.
  SetWindowPos(h, nullptr, 0, 0, 700, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT r{};
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.bottom - r.top, 120);
  SetWindowPos(h, nullptr, 0, 0, 300, 333, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.bottom - r.top, 120) << "refused by the window too";

  // A drag of the frame keeps to the limits the form reports.
  form->Refuse333 = false;
  form->Constraints().SetMaxHeight(300);
  // Dragging the bottom-left corner changes width and height together and asks for less than the
  // minimum and more than the maximum, so both limits show in one drag.
  ASSERT_TRUE(zt::testing::DragWindowFrame(h, WMSZ_BOTTOMLEFT, {{300, 500}}));
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 250) << "the minimum tracking width";
  EXPECT_EQ(r.bottom - r.top, 300) << "the maximum tracking height";
  form->Free();
}

TEST_F(FormProperties, TheScreenListsThePlatformsMonitorsAndTellsWhenTheyChange) {
  struct Watch {
    int Calls = 0, Count = 0;
    void Changed(TObject* Sender) {
      ++Calls;
      Count = static_cast<TScreen*>(Sender)->MonitorCount();
    }
  } watch;
  const TNotifyEvent handler = TNotifyEvent::Bind<&Watch::Changed>(&watch);
  Screen->AddMonitorsChangedHandler(handler);
  // Adding the same handler again has no effect: a single change below gives one call, and one
  // removal is enough.
  Screen->AddMonitorsChangedHandler(handler);
  EXPECT_EQ(Screen->MonitorCount(), 1);
  TMonitor* first = Screen->Monitors(0);
  zt::platform::SetMonitors(&kTwoMonitors);
  EXPECT_EQ(watch.Calls, 1);
  EXPECT_EQ(watch.Count, 2);
  // Pointers to monitors that remain stay usable across a change, because the object is updated
  // rather than replaced.
  EXPECT_EQ(Screen->Monitors(0), first) << "the first monitor keeps its object";
  EXPECT_EQ(Screen->PrimaryMonitor(), first);
  TMonitor* second = Screen->Monitors(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->WorkareaRect().right, 3200);
  // The point lies beyond the last right edge, 3200, and so on no monitor. The default is the
  // nearest one; mdNull and mdPrimary choose the other two answers.
  EXPECT_EQ(Screen->MonitorFromPoint(POINT{5000, 10}), second) << "the nearest";
  EXPECT_EQ(Screen->MonitorFromPoint(POINT{5000, 10}, mdNull), nullptr);
  EXPECT_EQ(Screen->MonitorFromPoint(POINT{5000, 10}, mdPrimary), first);

  TForm* form = TForm::Create(nullptr);
  form->SetBounds(2000, 100, 300, 200);
  EXPECT_EQ(form->Monitor(), second) << "by its bounds";
  form->HandleNeeded();
  EXPECT_EQ(form->Monitor(), second) << "by its window";
  form->Free();

  // Removed before the monitors change back, so the count stays at 1, and before the local watch
  // it points to goes out of scope.
  Screen->RemoveMonitorsChangedHandler(handler);
  zt::platform::SetMonitors(nullptr);
  EXPECT_EQ(watch.Calls, 1);
  EXPECT_EQ(Screen->MonitorCount(), 1);
}

TEST_F(FormProperties, DefaultMonitorMovesAFormOntoItsMonitorWhenShown) {
  zt::platform::SetMonitors(&kTwoMonitors);
  // A move keeps the form's offset within its monitor: x = 2000 is 80 past the second monitor's
  // left edge at 1920, so it becomes 80 on the first. Where the wanted form does not exist, the
  // bounds are left alone.
  struct Case {
    const char* Name;
    TDefaultMonitor Default;
    bool ActiveForm;
    POINT Got;
  } cases[] = {
      {"desktop: where its bounds say", dmDesktop, true, {2000, 50}},
      {"the active form's monitor", dmActiveForm, true, {80, 50}},
      {"no active form: it stays", dmActiveForm, false, {2000, 50}},
      {"the primary monitor", dmPrimary, false, {80, 50}},
      {"no main form: it stays", dmMainForm, true, {2000, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm* active = nullptr;
    if (c.ActiveForm) {
      // Stands on the first monitor and is shown beforehand, so it is the active form when the
      // tested one appears.
      active = TForm::Create(nullptr);
      active->SetBounds(100, 100, 200, 200);
      active->Show();
    }
    TForm* form = TForm::Create(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetDefaultMonitor(c.Default);
    form->SetBounds(2000, 50, 300, 200);
    form->Show();
    const RECT r = WindowRect(form);
    EXPECT_EQ(r.left, c.Got.x);
    EXPECT_EQ(r.top, c.Got.y);
    form->Free();
    if (active) active->Free();
  }
  // Moved onto the monitor whole, not beyond its bottom edge.
  TForm* form = TForm::Create(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetDefaultMonitor(dmPrimary);
  form->SetBounds(3100, 900, 300, 200);
  form->Show();
  const RECT r = WindowRect(form);
  // 3100 - 1920 = 1180 fits, as the right edge ends at 1480. A top of 900 would end at 1100, so it
  // is pulled up to 1080 - 200 = 880; the limit is the monitor's full height, not its work area.
  EXPECT_EQ(r.left, 1180);
  EXPECT_EQ(r.top, 880) << "held inside the monitor";
  form->Free();
}

// An application window of the test, as a program's application has one.
LRESULT AppProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) { return DefWindowProcW(Wnd, Msg, WParam, LParam); }

TEST_F(FormProperties, ApplicationMinimizesItsWindowOrItsMainForm) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &AppProc;
  wc.lpszClassName = u"PfApp";
  // A class left registered by an earlier run of the test in the same process is accepted too.
  ASSERT_TRUE(RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  HWND app =
      CreateWindowExW(0, u"PfApp", u"app", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(app, nullptr);
  struct Count {
    int N = 0;
    void Heard(TObject*) { ++N; }
  } minimized;
  Application->OnMinimize = TNotifyEvent::Bind<&Count::Heard>(&minimized);
  Application->Minimize();
  EXPECT_EQ(minimized.N, 0) << "no application window";
  // From here on Application has a window to minimize. The second call finds it minimized already
  // and raises no further event.
  Application->SetHandle(app);
  Application->Minimize();
  Application->Minimize();
  EXPECT_TRUE(IsIconic(app));
  EXPECT_EQ(minimized.N, 1) << "once minimized, once told";

  TForm* main = TForm::Create(nullptr);
  main->Show();
  Application->SetMainForm(main);
  // With this set, Minimize acts on the main form instead of the application window, which is
  // still minimized from before. The event is raised again, making 2.
  Application->SetMainFormOnTaskBar(true);
  Application->Minimize();
  EXPECT_TRUE(IsIconic(main->Handle()));
  EXPECT_EQ(main->WindowState(), wsMinimized);
  EXPECT_EQ(minimized.N, 2);

  // Application outlives this test body, so its handler, main form and window are detached before
  // the local counter, the form and the window they refer to are gone.
  Application->OnMinimize = nullptr;
  Application->SetMainForm(nullptr);
  Application->SetMainFormOnTaskBar(false);
  Application->SetHandle(nullptr);
  main->Free();
  DestroyWindow(app);
  UnregisterClassW(u"PfApp", nullptr);
}

TEST_F(FormProperties, ApplicationHelpRequestsAreRecordedAndAnsweredByOnHelp) {
  EXPECT_FALSE(Application->HelpContext(7)) << "no help system";
  struct Help {
    std::vector<std::intptr_t> Seen;
    bool OnHelp(WORD Command, std::intptr_t Data, bool&) {
      // Any command other than HELP_CONTEXT is stored as -1, so a wrong command shows up as a
      // mismatch in the list.
      Seen.push_back(Command == HELP_CONTEXT ? Data : -1);
      return true;
    }
  } help;
  Application->OnHelp = THelpEvent::Bind<&Help::OnHelp>(&help);
  EXPECT_TRUE(Application->HelpContext(42));
  EXPECT_EQ(help.Seen, (std::vector<std::intptr_t>{42}));
  // Requests are recorded whether or not they are answered: 7 is listed although it came before
  // any handler was set.
  EXPECT_EQ(Application->HelpRequests(), (std::vector<int>{7, 42}));
  Application->OnHelp = nullptr;
}

// A form that, shown modally, notes its window's owner and closes.
class TPfModalForm : public TForm {
 public:
  VCL_CREATE(TPfModalForm)
  explicit TPfModalForm(TComponent* AOwner) : TForm(AOwner) {}
  // Starts at a value that no expectation uses, because null is a valid answer for a window
  // without owner. It hides the inherited Owner() of components, so dlg->Owner means this window
  // handle.
  HWND Owner = reinterpret_cast<HWND>(1);
  void WndProc(TMessage& Message) override {
    // The owner is read while the modal loop is running, since that is the state being tested.
    // Setting the modal result then ends the loop, and ShowModal returns mrOk.
    if (Message.Msg == WM_APP + 3) {
      Owner = GetWindow(Handle(), GW_OWNER);
      SetModalResult(mrOk);
      return;
    }
    TForm::WndProc(Message);
  }
};

TEST_F(FormProperties, ModalPopupModeGivesModalWindowsTheActiveWindowAsOwner) {
  TForm* active = TForm::Create(nullptr);
  active->Show();
  struct Case {
    TPopupMode Mode;
    bool OwnedByActive;
  } cases[] = {{pmNone, false}, {pmAuto, true}, {pmExplicit, true}};  // no main form: the active window
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    Application->SetModalPopupMode(c.Mode);
    auto* dlg = TPfModalForm::Create(nullptr);
    // Posted before ShowModal, which blocks; the message waits in the queue until the modal loop
    // fetches it.
    PostMessageW(dlg->Handle(), WM_APP + 3, 0, 0);
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_EQ(dlg->Owner, c.OwnedByActive ? active->Handle() : nullptr);
    dlg->Free();
  }
  // The mode belongs to Application and not to the dialogs, so the last case's setting is put back
  // here.
  Application->SetModalPopupMode(pmNone);
  active->Free();
}

}  // namespace
