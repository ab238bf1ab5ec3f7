// The form loader: a definition builds the right components with the right
// values (nesting, inheritance, every kind of value, references across
// modules), events bound by name equal Bind<&T::Method>(obj), Loaded runs in
// the documented order, and a definition with an error reports it with its
// line and column and leaves nothing built.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/form_loader.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/typinfo.h"

// The definitions of tests/platform/forms, when the build embeds them
// (zt_embed_forms with SYMBOL TestFormDefinitions).
#if __has_include("TestFormDefinitions.h")
#include "TestFormDefinitions.h"
// Defined only when the generated header is found, so the test at the end that needs
// TestFormDefinitions is compiled out of builds that embed no definitions.
#define ZT_HAVE_TEST_FORM_DEFINITIONS 1
#endif

namespace {

using zt::test::U8;

// Shared by all tests in the process, so SetUp empties it. A test that loads a helper module first
// must clear it again before it compares the order.
std::vector<std::string> gLog;  // Loaded calls, in order
// Raised and lowered by the constructors and destructors of TFlMenu and TFlControl, and so by
// TFlPanel too. TFlForm and TFlModule do not count, which lets a test expect 0 while its root
// object is still alive.
int gLive = 0;                  // components of the classes below alive

// A plain enum here and a scoped one below, so that both kinds pass through RegisterEnum. The
// scoped one is also the element type of a set property.
enum TFlAlign : std::uint8_t { flNone, flTop, flClient };
enum class TFlOption : std::uint8_t { foBold, foItalic, foUnder };
using TFlOptions = TEnumSet<TFlOption>;

class TFlFont : public TPersistent {
 public:
  UnicodeString Name;
  int Height = 0;
  std::uint32_t Color = 0;
};

class TFlColumn : public TPersistent {
 public:
  UnicodeString Text;
  // The default matters: the second item of kDerived gives no Width, and the test expects 50
  // there.
  int Width = 50;
};

// Owns its items: Add makes one and keeps the pointer, Clear frees them, and the destructor calls
// Clear. A control holds this by value, so its columns go away with it.
class TFlColumns {
 public:
  ~TFlColumns() { Clear(); }
  void Clear() {
    for (TFlColumn* c : Items) c->Free();
    Items.clear();
  }
  // emplace_back returns a reference to the new element, so the stored pointer is also the result
  // and the caller can fill in the item without owning it.
  TFlColumn* Add() { return Items.emplace_back(TFlColumn::Make<TFlColumn>()); }
  std::vector<TFlColumn*> Items;
};

class TFlMenu : public TComponent {
 public:
  explicit TFlMenu(TComponent* AOwner) : TComponent(AOwner) { ++gLive; }
  ~TFlMenu() override { --gLive; }
  // The name is logged, so it has to be set before Loaded runs. The inherited call stays in
  // because the tests expect IsLoading to be false once a load is over.
  void Loaded() override {
    gLog.push_back(U8(Name()));
    TComponent::Loaded();
  }
};

class TFlControl : public TComponent {
 public:
  explicit TFlControl(TComponent* AOwner) : TComponent(AOwner) { ++gLive; }
  ~TFlControl() override { --gLive; }
  void Loaded() override {
    gLog.push_back(U8(Name()));
    TComponent::Loaded();
  }
  // Only records the parent, so tests can tell nesting from ownership: a Button inside Panel has
  // Panel as its parent, yet it is found among the root's components.
  void SetParentComponent(TComponent* AParent) override { ParentComponent = AParent; }
  TComponent* GetParentComponent() const override { return ParentComponent; }

  // Registered as the setter of the Width property. Besides storing the value it notes whether the
  // component was still loading at the latest call, which the Loaded test reads back.
  void SetWidth(int Value) {
    Width = Value;
    WidthSetWhileLoading = IsLoading();
  }
  // Accepts any integer when the definition is checked and throws only for 13 when the value is
  // applied. That gives the tests a failure that cannot be seen before building has begun.
  void SetTrap(int Value) {
    if (Value == 13) throw std::runtime_error("unlucky");
  }
  // Registered as a sub-object whose getter yields null. "Missing.Name" is a valid path by its
  // types, so the failure appears only when a real control is asked for the object.
  TFlFont* Missing() { return nullptr; }

  TComponent* ParentComponent = nullptr;
  int Width = 0;
  bool WidthSetWhileLoading = false;
  // Eight bits wide to exercise the range check: -128 loads, 128 is reported as outside -128..127.
  std::int8_t Small = 0;
  bool Enabled = true;
  double Scale = 1;
  UnicodeString Caption;
  TFlAlign Align = flNone;
  // Starts with foBold in it, so a definition that sets [foItalic, foUnder] shows that the value
  // replaces the set and is not merged into it.
  TFlOptions Options{TFlOption::foBold};
  std::uint32_t Color = 0;
  // Takes any TFlControl, so a TFlPanel fits as well: kBase links Button to Panel. PopupMenu below
  // accepts only a TFlMenu, and naming a control there is an error.
  TFlControl* Link = nullptr;
  TFlMenu* PopupMenu = nullptr;
  TFlFont Font;
  TFlColumns Columns;
  std::vector<UnicodeString> Items;
  RECT Margins{};
  std::vector<std::uint8_t> Data;
  TNotifyEvent OnClick;
  // Has a different signature from OnClick, so binding PanelChange to OnClick must be refused
  // while binding it to OnChange must work.
  TEvent<void(TObject*, int)> OnChange;
};

class TFlPanel : public TFlControl {
 public:
  explicit TFlPanel(TComponent* AOwner) : TFlControl(AOwner) {}
};

class TFlForm : public TComponent {
 public:
  explicit TFlForm(TComponent* AOwner) : TComponent(AOwner) {}
  void Loaded() override {
    gLog.push_back(U8(Name()));
    TComponent::Loaded();
  }
  // The handlers are empty because the tests compare bindings and never fire these events. What
  // counts is their signatures, which are matched against the event's type.
  void FormCreate(TObject* Sender) {}
  void ButtonClick(TObject* Sender) {}
  void PanelChange(TObject* Sender, int Value) {}

  UnicodeString Caption;
  TNotifyEvent OnCreate;
  // Registered with Field, so loading a child named Panel stores its pointer here. The child must
  // be a TFlPanel, and after a failed load the field must be null again.
  TFlPanel* Panel = nullptr;
  TFlControl* Button = nullptr;
};

// Adds a method and a field of its own, so a load has to search this class as well as TFlForm.
// OkClick is unknown to a plain TFlForm, which one of the error cases relies on.
class TFlDerivedForm : public TFlForm {
 public:
  explicit TFlDerivedForm(TComponent* AOwner) : TFlForm(AOwner) {}
  void OkClick(TObject* Sender) {}
  TFlControl* OkBtn = nullptr;
};

class TFlModule : public TComponent {
 public:
  explicit TFlModule(TComponent* AOwner) : TComponent(AOwner) {}
};

// Describes the test classes to the loader. Names in definitions are looked up among these
// registrations, so a member left out here is reported as unknown even though the C++ class has
// it. Base classes are registered before the classes that name them as their base.
void RegisterFlClasses() {
  RegisterClassInfo<TPersistent>("TPersistent");
  RegisterClassInfo<TComponent, TPersistent>("TComponent");
  RegisterStandardColors();
  RegisterEnum<TFlAlign>("TFlAlign", {{"flNone", flNone}, {"flTop", flTop}, {"flClient", flClient}});
  RegisterEnum<TFlOption>("TFlOption", {{"foBold", TFlOption::foBold},
                                        {"foItalic", TFlOption::foItalic},
                                        {"foUnder", TFlOption::foUnder}});
  // Color is registered through its own call although the member is a plain 32-bit integer; that
  // is what lets a definition write clBtnFace there as well as a number.
  RegisterClassInfo<TFlFont, TPersistent>("TFlFont")
      .Property<&TFlFont::Name>("Name")
      .Property<&TFlFont::Height>("Height")
      .Color<&TFlFont::Color>("Color");
  RegisterClassInfo<TFlColumn, TPersistent>("TFlColumn")
      .Property<&TFlColumn::Text>("Text")
      .Property<&TFlColumn::Width>("Width");
  RegisterClassInfo<TFlMenu, TComponent>("TFlMenu");
  // Property accepts a data member or a setter: Width and Trap go through functions, the others
  // write the member directly. Object also accepts a getter, as Missing shows.
  RegisterClassInfo<TFlControl, TComponent>("TFlControl")
      .Property<&TFlControl::SetWidth>("Width")
      .Property<&TFlControl::Small>("Small")
      .Property<&TFlControl::Enabled>("Enabled")
      .Property<&TFlControl::Scale>("Scale")
      .Property<&TFlControl::Caption>("Caption")
      .Property<&TFlControl::Align>("Align")
      .Property<&TFlControl::Options>("Options")
      .Color<&TFlControl::Color>("Color")
      .Property<&TFlControl::Link>("Link")
      .Property<&TFlControl::PopupMenu>("PopupMenu")
      .Object<&TFlControl::Font>("Font")
      .Object<&TFlControl::Missing>("Missing")
      .Collection<&TFlControl::Columns>("Columns")
      .Property<&TFlControl::Items>("Items")
      .Property<&TFlControl::Margins>("Margins")
      .Property<&TFlControl::Data>("Data")
      .Property<&TFlControl::SetTrap>("Trap")
      .Property<&TFlControl::OnClick>("OnClick")
      .Property<&TFlControl::OnChange>("OnChange");
  RegisterClassInfo<TFlPanel, TFlControl>("TFlPanel");
  RegisterClassInfo<TFlForm, TComponent>("TFlForm")
      .Property<&TFlForm::Caption>("Caption")
      .Property<&TFlForm::OnCreate>("OnCreate")
      .Method<&TFlForm::FormCreate>("FormCreate")
      .Method<&TFlForm::ButtonClick>("ButtonClick")
      .Method<&TFlForm::PanelChange>("PanelChange")
      .Field<&TFlForm::Panel>("Panel")
      .Field<&TFlForm::Button>("Button");
  RegisterClassInfo<TFlDerivedForm, TFlForm>("TFlDerivedForm")
      .Method<&TFlDerivedForm::OkClick>("OkClick")
      .Field<&TFlDerivedForm::OkBtn>("OkBtn");
  RegisterClassInfo<TFlModule, TComponent>("TFlModule");
}

// Font is reached twice, by a dotted name and by a braced block, and both must end up in the same
// sub-object. Reading order gives the components Panel, Button, Menu, since a nested child comes
// before its parent's next sibling.
constexpr char kBase[] = R"(# The base of the derived form below
object BaseForm: TFlForm
  Caption = "Base"
  OnCreate = FormCreate
  object Panel: TFlPanel
    Width = 200
    Align = flClient
    Options = [foItalic, foUnder]
    object Button: TFlControl
      Caption = "OK"
      Font.Name = "Tahoma"
      Font {
        Height = -11
        Color = clBtnFace
      }
      OnClick = ButtonClick
      Link = Panel
    end
  end
  object Menu: TFlMenu
  end
end
)";

constexpr char kBroken[] = R"(object BrokenBase: TFlForm
  object Panel: TFlPanel
    Width = wide
  end
end
)";

// The object's name, not the definition's, is what a reference such as Shared.WheelMenu must
// match; here both happen to be "Shared".
constexpr char kShared[] = R"(object Shared: TFlModule
  object WheelMenu: TFlMenu
  end
end
)";

// Passed to the loader as text and not listed in the table, whereas its base FlBase is found there
// by name. It mixes overrides of inherited children with a new child inside an inherited panel,
// and OkBtn refers to Later before that object has been read.
constexpr char kDerived[] = R"(inherited DerivedForm: TFlDerivedForm from FlBase
  Caption = "Derived"
  inherited Panel
    Width = 300
    inherited Button: TFlControl
      Caption = "Accept"
    end
    object OkBtn: TFlControl
      Columns = <
        item
          Text = "Name"
          Width = 191
        end
        item
          Text = "Patch"
        end
      >
      Items = (
        "one"
        "two \"2\" \u00e9"
      )
      Margins = (1, 2, 3, 4)
      Data = { 00ff 7A
        10 }   # pairs of digits, spaced as one likes
      Color = -11712449
      Scale = 0.5
      Small = -128
      Enabled = false
      PopupMenu = Shared.WheelMenu
      OnChange = PanelChange
      OnClick = OkClick
      Link = Later   # made further down
    end
  end
  object Later: TFlControl
  end
end
)";

// The sizes leave out the terminating zero of the array: sizeof counts it, the definition's text
// does not include it.
const TFormDefinition kTestDefinitions[] = {
    {"FlBase", kBase, sizeof(kBase) - 1},
    {"FlBroken", kBroken, sizeof(kBroken) - 1},
};
// The count is written by hand and must equal the number of entries above. A definition added
// there without raising it would not be found.
const TFormDefinitionTable kTestTable = {kTestDefinitions, 2};

class FormLoader : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; the class registrations then serve all of them.
  // The definition table, in contrast, is registered and removed around each test.
  static void SetUpTestSuite() { RegisterFlClasses(); }
  void SetUp() override {
    RegisterFormDefinitions(kTestTable);
    gLog.clear();
  }
  // The count is checked after the test body has freed its objects, so a form or a shared module
  // with children that was not freed makes that test fail here.
  void TearDown() override {
    UnregisterFormDefinitions(kTestTable);
    EXPECT_EQ(gLive, 0) << "components left alive";
  }

  // A module other definitions reference as "Shared".
  TFlModule* LoadShared() {
    // The caller owns the module and has to Free it. Its WheelMenu counts in gLive, and while the
    // module lives it can be found by name from other definitions.
    TFlModule* m = TFlModule::Make<TFlModule>(nullptr);
    TFormLoadResult r = LoadFormDefinitionText(m, "Shared", kShared);
    EXPECT_TRUE(r.Ok()) << r.Message();
    return m;
  }
};

// Gives null both when no component has the name and when it has another class, so a non-null
// result confirms the two at once.
template <class T>
T* Child(TComponent* Root, const char16_t* Name) {
  return dynamic_cast<T*>(Root->FindComponent(Name));
}

TEST_F(FormLoader, BuildsAnInheritedDefinitionWithEveryKindOfValue) {
  // Must be loaded before the form and outlive it: OkBtn's PopupMenu is resolved to a component
  // inside this module.
  TFlModule* shared = LoadShared();
  TFlDerivedForm* form = TFlDerivedForm::Make<TFlDerivedForm>(nullptr);
  TFormLoadResult r = LoadFormDefinitionText(form, "FlDerived", kDerived);
  ASSERT_TRUE(r.Ok()) << r.Message();

  // The base's components first, then the derived ones, all owned by the root.
  ASSERT_EQ(form->ComponentCount(), 5);
  const char16_t* order[] = {u"Panel", u"Button", u"Menu", u"OkBtn", u"Later"};
  // OkBtn comes after Menu although it is nested in Panel, because the base definition has been
  // read to its end before the derived one adds anything.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(form->Components(i)->Name(), order[i]);
  auto* panel = Child<TFlPanel>(form, u"Panel");
  auto* button = Child<TFlControl>(form, u"Button");
  auto* ok = Child<TFlControl>(form, u"OkBtn");
  auto* later = Child<TFlControl>(form, u"Later");
  auto* menu = Child<TFlMenu>(form, u"Menu");
  ASSERT_TRUE(panel && button && ok && later && menu);
  EXPECT_EQ(form->Panel, panel);
  EXPECT_EQ(form->Button, button);
  // The derived class registers this field and its base the two above, so the fields of both
  // levels are filled in one load.
  EXPECT_EQ(form->OkBtn, ok);

  // Nesting: parents as the definitions nest them.
  EXPECT_EQ(panel->ParentComponent, form);
  EXPECT_EQ(button->ParentComponent, panel);
  EXPECT_EQ(ok->ParentComponent, panel);
  EXPECT_EQ(later->ParentComponent, form);

  // The derived definition overrides the base, the rest stays.
  EXPECT_EQ(form->Name(), u"DerivedForm");
  EXPECT_EQ(form->Caption, u"Derived");
  EXPECT_EQ(panel->Width, 300);
  EXPECT_EQ(panel->Align, flClient);
  // foBold, the control's initial value, must be gone.
  EXPECT_TRUE(panel->Options == (TFlOptions{TFlOption::foItalic, TFlOption::foUnder}));
  EXPECT_EQ(button->Caption, u"Accept");
  EXPECT_EQ(button->Font.Name, u"Tahoma");
  EXPECT_EQ(button->Font.Height, -11);
  EXPECT_EQ(button->Font.Color, 0xFF00000Fu);
  // Panel is Button's own parent here, so a reference may point outward in the nesting as well as
  // to a sibling.
  EXPECT_EQ(button->Link, panel);

  ASSERT_EQ(ok->Columns.Items.size(), 2u);
  EXPECT_EQ(ok->Columns.Items[0]->Text, u"Name");
  EXPECT_EQ(ok->Columns.Items[0]->Width, 191);
  EXPECT_EQ(ok->Columns.Items[1]->Text, u"Patch");
  EXPECT_EQ(ok->Columns.Items[1]->Width, 50);
  EXPECT_EQ(ok->Items, (std::vector<UnicodeString>{u"one", u"two \"2\" \u00e9"}));
  EXPECT_EQ(ok->Margins.left, 1);
  EXPECT_EQ(ok->Margins.top, 2);
  EXPECT_EQ(ok->Margins.right, 3);
  EXPECT_EQ(ok->Margins.bottom, 4);
  // Digits are paired in sequence whatever the spacing and line breaks: "00ff 7A", then "10" on
  // the next line, give 00 FF 7A 10. Upper and lower case both work, and the trailing comment is
  // not part of the data.
  EXPECT_EQ(ok->Data, (std::vector<std::uint8_t>{0x00, 0xFF, 0x7A, 0x10}));
  // The signed number in the definition and this value are the same 32 bits: 4294967296 - 11712449
  // = 4283254847 = 0xFF4D483F.
  EXPECT_EQ(ok->Color, 0xFF4D483Fu);
  EXPECT_EQ(ok->Scale, 0.5);
  EXPECT_EQ(ok->Small, -128);
  EXPECT_FALSE(ok->Enabled);
  // Later did not exist yet when OkBtn was read, so the reference can be resolved only after the
  // whole definition is known.
  EXPECT_EQ(ok->Link, later);
  EXPECT_EQ(ok->PopupMenu, shared->FindComponent(u"WheelMenu"));
  // Without this the line above would also pass if both sides were null.
  EXPECT_NE(ok->PopupMenu, nullptr);

  form->Free();
  shared->Free();
}

TEST_F(FormLoader, EventsBoundByNameEqualBindOfTheMethod) {
  TFlModule* shared = LoadShared();
  TFlDerivedForm* form = TFlDerivedForm::Make<TFlDerivedForm>(nullptr);
  TFormLoadResult r = LoadFormDefinitionText(form, "FlDerived", kDerived);
  ASSERT_TRUE(r.Ok()) << r.Message();
  // Bind needs an object of the method's class; OnCreate and the base handlers are registered for
  // TFlForm, so the expected events are built from this pointer.
  TFlForm* base = form;
  auto* button = Child<TFlControl>(form, u"Button");
  auto* ok = Child<TFlControl>(form, u"OkBtn");

  // A method registered by the base class binds as that class's method.
  EXPECT_TRUE(form->OnCreate == TNotifyEvent::Bind<&TFlForm::FormCreate>(base));
  EXPECT_TRUE(button->OnClick == TNotifyEvent::Bind<&TFlForm::ButtonClick>(base));
  EXPECT_TRUE(ok->OnClick == TNotifyEvent::Bind<&TFlDerivedForm::OkClick>(form));
  EXPECT_TRUE(ok->OnChange == (TEvent<void(TObject*, int)>::Bind<&TFlForm::PanelChange>(base)));
  EXPECT_FALSE(button->OnClick == ok->OnClick);
  EXPECT_TRUE(button->OnClick.IsOf(form));

  // nil clears an event set by the base.
  TFlForm* plain = TFlForm::Make<TFlForm>(nullptr);
  r = LoadFormDefinitionText(plain, "NilEvent", "inherited Plain: TFlForm from FlBase\n  OnCreate = nil\nend\n");
  ASSERT_TRUE(r.Ok()) << r.Message();
  EXPECT_FALSE(plain->OnCreate);
  // Clearing OnCreate on the root must leave the events of the inherited children alone.
  EXPECT_TRUE(Child<TFlControl>(plain, u"Button")->OnClick);

  plain->Free();
  form->Free();
  shared->Free();
}

TEST_F(FormLoader, LoadedRunsOnTheRootFirstThenInReadingOrder) {
  TFlModule* shared = LoadShared();
  TFlDerivedForm* form = TFlDerivedForm::Make<TFlDerivedForm>(nullptr);
  // Loading the shared module has already logged its WheelMenu; without clearing again the list
  // below would start with that name.
  gLog.clear();
  TFormLoadResult r = LoadFormDefinitionText(form, "FlDerived", kDerived);
  ASSERT_TRUE(r.Ok()) << r.Message();

  // Panel and Button are read by both definitions; each is loaded once.
  EXPECT_EQ(gLog, (std::vector<std::string>{"DerivedForm", "Panel", "Button", "Menu", "OkBtn", "Later"}));
  auto* panel = Child<TFlPanel>(form, u"Panel");
  // Width was set through SetWidth while the panel reported IsLoading, so a setter can tell a
  // loaded value from one assigned later.
  EXPECT_TRUE(panel->WidthSetWhileLoading);
  EXPECT_FALSE(form->IsLoading());
  for (int i = 0; i < form->ComponentCount(); ++i) EXPECT_FALSE(form->Components(i)->IsLoading());

  form->Free();
  shared->Free();
}

TEST_F(FormLoader, ReferencesReachOnlyModulesThatAreAlive) {
  const char* text = "object Form: TFlForm\n  object B: TFlControl\n    PopupMenu = Shared.WheelMenu\n  end\nend\n";
  TFlModule* shared = LoadShared();
  // Module names are matched without regard to case.
  EXPECT_EQ(FindGlobalModule("SHARED"), shared);
  TFlForm* form = TFlForm::Make<TFlForm>(nullptr);
  ASSERT_TRUE(LoadFormDefinitionText(form, "Ref", text).Ok());
  form->Free();

  // Freeing the module must also remove it from the lookup. Otherwise the second load would
  // resolve the reference to a component that no longer exists.
  shared->Free();
  EXPECT_EQ(FindGlobalModule("Shared"), nullptr);
  form = TFlForm::Make<TFlForm>(nullptr);
  TFormLoadResult r = LoadFormDefinitionText(form, "Ref", text);
  ASSERT_EQ(r.Errors.size(), 1u);
  // The column is that of the value, not of the property name: four spaces, "PopupMenu" and " = "
  // put Shared at column 17.
  EXPECT_EQ(r.Errors[0].ToString(), "Ref:3:17: no loaded module named 'Shared'");
  EXPECT_EQ(form->ComponentCount(), 0);
  form->Free();
}

struct TBadCase {
  const char* What;
  const char* Body;  // placed after a valid first child
  // Can be below 4: an object left open is reported where it starts, so the missing end of Form
  // gives 1:1.
  int Line;          // of the first error, counted in the whole text
  // Counted from 1 and aimed at the offending token. In "    Small = 128" the number starts at 13,
  // in "    Font.Size = 3" the unknown part Size starts at 10, and a string or list left open is
  // placed at its opening character.
  int Column;
  // A part is enough, so the wording around it may change. The name in the duplicate case differs
  // from the first child's only by case, which shows that component names are compared without
  // regard to case.
  const char* Message;  // part of the first error's message
};

// Each body follows "object Form: TFlForm\n  object First: TFlControl\n  end\n",
// so its first line is line 4.
const TBadCase kBadCases[] = {
    {"unknown class", "  object B: TNoSuch\n  end\nend\n", 4, 13, "unknown class 'TNoSuch'"},
    {"abstract class", "  object B: TPersistent\n  end\nend\n", 4, 13, "cannot be created"},
    {"unknown property", "  object B: TFlControl\n    Widht = 3\n  end\nend\n", 5, 5, "no property 'Widht'"},
    {"unknown sub-property", "  object B: TFlControl\n    Font.Size = 3\n  end\nend\n", 5, 10, "no property 'Size'"},
    {"string for integer", "  object B: TFlControl\n    Width = \"wide\"\n  end\nend\n", 5, 13, "takes an integer"},
    {"integer out of range", "  object B: TFlControl\n    Small = 128\n  end\nend\n", 5, 13,
     "out of the range -128..127"},
    {"unknown member", "  object B: TFlControl\n    Align = flLeft\n  end\nend\n", 5, 13, "not a member of TFlAlign"},
    {"unknown set member", "  object B: TFlControl\n    Options = [foBold, foStrike]\n  end\nend\n", 5, 24,
     "'foStrike' is not a member"},
    {"unknown colour", "  object B: TFlControl\n    Color = clPink\n  end\nend\n", 5, 13, "unknown colour 'clPink'"},
    {"not a Boolean", "  object B: TFlControl\n    Enabled = 1\n  end\nend\n", 5, 15, "takes true or false"},
    {"wrong record size", "  object B: TFlControl\n    Margins = (1, 2)\n  end\nend\n", 5, 15, "list of 4 integers"},
    {"value for a sub-object", "  object B: TFlControl\n    Font = 3\n  end\nend\n", 5, 12, "is a sub-object"},
    {"wrong event signature", "  object B: TFlControl\n    OnClick = PanelChange\n  end\nend\n", 5, 15,
     "method 'PanelChange' is void (TObject*, int), but event 'OnClick' takes void (TObject*)"},
    {"unknown method", "  object B: TFlControl\n    OnClick = OkClick\n  end\nend\n", 5, 15,
     "TFlForm has no method 'OkClick'"},
    {"reference to nothing", "  object B: TFlControl\n    Link = Ghost\n  end\nend\n", 5, 12,
     "no component named 'Ghost'"},
    {"reference of another class", "  object B: TFlControl\n    PopupMenu = First\n  end\nend\n", 5, 17,
     "'First' is a TFlControl, but property 'PopupMenu' takes a TFlMenu"},
    {"field of another class", "  object Panel: TFlControl\n  end\nend\n", 4, 17,
     "field 'Panel' of TFlForm holds a TFlPanel"},
    {"duplicate name", "  object first: TFlControl\n  end\nend\n", 4, 10, "'first' already exists"},
    {"property set twice",
     "  object B: TFlControl\n    Font.Height = 1\n    Font {\n      Height = 2\n    }\n  end\nend\n", 7, 7,
     "'Font.Height' is set twice"},
    {"inherited child not in base", "  inherited Ghost\n  end\nend\n", 4, 13, "no inherited component named 'Ghost'"},
    {"unclosed object", "  object B: TFlControl\n  end\n", 1, 1, "'object Form' is not closed"},
    {"unclosed string", "  object B: TFlControl\n    Caption = \"open\n  end\nend\n", 5, 15, "string is not closed"},
    {"missing equals", "  object B: TFlControl\n    Width 3\n  end\nend\n", 5, 11, "'=' or '{' expected"},
    {"properties after children", "  Caption = \"late\"\nend\n", 4, 3, "properties come before the child objects"},
    {"binary data for an integer", "  object B: TFlControl\n    Width = { 01 }\n  end\nend\n", 5, 13,
     "takes an integer"},
    {"an integer for binary data", "  object B: TFlControl\n    Data = 1\n  end\nend\n", 5, 12,
     "takes binary data: { hexadecimal digit pairs }"},
    {"not hexadecimal", "  object B: TFlControl\n    Data = {\n      00 0g\n    }\n  end\nend\n", 6, 11,
     "binary data holds hexadecimal digits, not 'g'"},
    {"a digit without its pair", "  object B: TFlControl\n    Data = { 001 }\n  end\nend\n", 5, 17,
     "hexadecimal digits come in pairs"},
    {"unclosed binary data", "  object B: TFlControl\n    Data = { 00\n", 5, 12, "the binary data is not closed"},
    {"unclosed collection", "  object B: TFlControl\n    Columns = <\n      item\n      end\n  end\nend\n", 5, 15,
     "'<' is not closed"},
    {"malformed number", "  object B: TFlControl\n    Width = 12px\n  end\nend\n", 5, 13, "malformed number '12px'"},
    {"text after the root", "end\nobject More: TFlForm\nend\n", 5, 1, "text after the end of the root object"},
};

TEST_F(FormLoader, ReportsEachKindOfErrorWithItsPlaceAndBuildsNothing) {
  for (const TBadCase& c : kBadCases) {
    SCOPED_TRACE(c.What);
    // The valid first child is there so that a load which builds before it has checked everything
    // would leave a component behind and be caught.
    std::string text = std::string("object Form: TFlForm\n  object First: TFlControl\n  end\n") + c.Body;
    TFlForm* form = TFlForm::Make<TFlForm>(nullptr);
    // Every body sits under "object Form", so a name other than "Before" afterwards would mean
    // that the failed load had already renamed the root.
    form->SetName(u"Before");
    TFormLoadResult r = LoadFormDefinitionText(form, "Bad", text);
    // An assertion, not an expectation, because the lines below read the first error. Later errors
    // of the same text are not checked here.
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.Errors[0].Definition, "Bad");
    EXPECT_EQ(r.Errors[0].Line, c.Line) << r.Message();
    EXPECT_EQ(r.Errors[0].Column, c.Column) << r.Message();
    EXPECT_NE(r.Errors[0].Message.find(c.Message), std::string::npos) << r.Message();
    EXPECT_EQ(gLive, 0);
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(form->Panel, nullptr);
    EXPECT_EQ(form->Name(), u"Before");
    EXPECT_FALSE(form->IsLoading());
    form->Free();
  }
}

// Binary data is bounded, and an error in it skips the data to its '}' only:
// the next line is read (and checked) again.
TEST_F(FormLoader, BinaryDataIsBoundedAndAnErrorSkipsOnlyTheData) {
  auto text = [](const std::string& Data) {
    return "object Form: TFlForm\n  object B: TFlControl\n    Data = {\n" + Data + "\n    }\n    Width 3\n  end\nend\n";
  };
  TFlForm* form = TFlForm::Make<TFlForm>(nullptr);
  // Two digits make one byte, so 2097152 digits are 1048576 bytes, exactly the limit.
  const std::string limit(2u << 20, 'a');  // 1 MiB of 0xAA
  // The extra "aa" is the first byte too many. The "zz" after it would be an error of its own, but
  // it lies in the part that is skipped, so just two errors are expected.
  TFormLoadResult r = LoadFormDefinitionText(form, "Big", text(limit + "  aa\n  zz"));
  // The message is cut to 400 characters so that a failure cannot print megabytes of digits.
  ASSERT_EQ(r.Errors.size(), 2u) << r.Message().substr(0, 400);
  EXPECT_EQ(r.Errors[0].ToString(), "Big:3:12: the binary data is larger than 1048576 bytes");
  EXPECT_EQ(r.Errors[1].ToString(), "Big:7:11: '=' or '{' expected after the property name");
  EXPECT_EQ(form->ComponentCount(), 0);

  std::string exact = text(limit);
  // The same text with its faulty line repaired, so nothing but the size of the data is left to be
  // judged: exactly the limit must load.
  exact.replace(exact.find("Width 3"), 7, "Width = 3");
  // Uses the form whose first load failed; a failed load has to leave the root fit for another
  // try.
  r = LoadFormDefinitionText(form, "Limit", exact);
  ASSERT_TRUE(r.Ok()) << r.Message().substr(0, 400);
  auto* b = Child<TFlControl>(form, u"B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Data.size(), 1u << 20);
  EXPECT_EQ(b->Data.back(), 0xAA);
  form->Free();
}

TEST_F(FormLoader, ReportsEveryErrorOfADefinitionAndThoseOfItsBase) {
  TFlForm* form = TFlForm::Make<TFlForm>(nullptr);
  // Three independent errors in one text: a fraction for an integer, an unknown member and an
  // unknown class. Reading goes on after each, also past the end of object A, so all three come
  // back in the order of their lines.
  TFormLoadResult r = LoadFormDefinitionText(form, "Two",
                                             "object Form: TFlForm\n"
                                             "  object A: TFlControl\n"
                                             "    Width = 1.5\n"
                                             "    Align = flLeft\n"
                                             "  end\n"
                                             "  object B: TNoSuch\n"
                                             "  end\n"
                                             "end\n");
  ASSERT_EQ(r.Errors.size(), 3u) << r.Message();
  EXPECT_EQ(r.Errors[0].Line, 3);
  EXPECT_EQ(r.Errors[1].Line, 4);
  EXPECT_EQ(r.Errors[2].Line, 6);

  // An error in the base definition carries the base's name and place.
  r = LoadFormDefinitionText(form, "Child", "inherited Child: TFlForm from FlBroken\n  Caption = \"x\"\nend\n");
  ASSERT_EQ(r.Errors.size(), 1u) << r.Message();
  EXPECT_EQ(r.Errors[0].ToString(), "FlBroken:3:13: property 'Width' takes an integer");

  r = LoadFormDefinitionText(form, "Orphan", "inherited Orphan: TFlForm from NoBase\nend\n");
  ASSERT_EQ(r.Errors.size(), 1u) << r.Message();
  // The place is that of the base's name in the header: "inherited Orphan: TFlForm from " is 31
  // characters long, so NoBase starts at column 32.
  EXPECT_EQ(r.Errors[0].ToString(), "Orphan:1:32: no form definition named 'NoBase'");

  // The root must be of the definition's class.
  r = LoadFormDefinitionText(form, "Derived", kDerived);
  ASSERT_FALSE(r.Ok());
  // kDerived is written for TFlDerivedForm, and a plain TFlForm lacks the members it uses, so the
  // class of the root has to be compared before anything is built.
  EXPECT_NE(r.Errors[0].Message.find("the root object is a TFlForm, not a TFlDerivedForm"), std::string::npos);
  EXPECT_EQ(form->ComponentCount(), 0);
  form->Free();
}

TEST_F(FormLoader, AFailureWhileBuildingFreesWhatWasBuilt) {
  // Both lines pass the checks made on the text and fail only when applied to a live control. By
  // then Panel and Button come earlier in the definition, so this is the path where built objects
  // have to be taken back.
  struct {
    const char* Line;
    int Column;
    const char* Message;
  } const cases[] = {
      {"    Trap = 13\n", 12, "setting the property failed: unlucky"},
      {"    Missing.Name = \"x\"\n", 5, "sub-object 'Missing' is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    std::string text = std::string(
                           "object Form: TFlForm\n"
                           "  object Panel: TFlPanel\n"
                           "    object Button: TFlControl\n"
                           "    end\n"
                           "  end\n"
                           "  object Late: TFlControl\n") +
                       c.Line + "  end\nend\n";
    TFlForm* form = TFlForm::Make<TFlForm>(nullptr);
    TFormLoadResult r = LoadFormDefinitionText(form, "Late", text);
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_EQ(r.Errors[0].Line, 7);
    // A throwing setter is reported at the value, column 12 in "    Trap = 13"; a missing
    // sub-object is reported at its name, column 5.
    EXPECT_EQ(r.Errors[0].Column, c.Column);
    EXPECT_NE(r.Errors[0].Message.find(c.Message), std::string::npos) << r.Message();
    EXPECT_EQ(gLive, 0);
    EXPECT_EQ(form->ComponentCount(), 0);
    // The fields were to be filled by the load, so after the components are freed they must be
    // null and not point to freed objects.
    EXPECT_EQ(form->Panel, nullptr);
    EXPECT_EQ(form->Button, nullptr);
    EXPECT_FALSE(form->IsLoading());
    // The root must not stay findable under the name that the failed definition gave it.
    EXPECT_EQ(FindGlobalModule("Form"), nullptr);
    form->Free();
  }
}

TEST_F(FormLoader, FindsTableDefinitionsByNameAndChecksThemWithoutBuilding) {
  ASSERT_NE(FindFormDefinition("flbase"), nullptr);
  // The lookup ignores case, but the name that comes back is spelled as in the table.
  EXPECT_STREQ(FindFormDefinition("FLBASE")->Name, "FlBase");
  EXPECT_EQ(FindFormDefinition("FlNone"), nullptr);
  EXPECT_TRUE(CheckFormDefinition("FlBase").Ok());
  EXPECT_FALSE(CheckFormDefinition("FlBroken").Ok());
  // Checking needs no root object and must not create components even for a definition without
  // errors.
  EXPECT_EQ(gLive, 0);

  TFlForm* form = TFlForm::Make<TFlForm>(nullptr);
  TFormLoadResult r = LoadFormDefinition(form, "FlNone");
  ASSERT_EQ(r.Errors.size(), 1u);
  // No text was found, so there is no line or column, and the message follows the name directly.
  EXPECT_EQ(r.Errors[0].ToString(), "FlNone: no form definition named 'FlNone'");
  // The same kind of failure that LoadFormDefinition returns as a result arrives here as an
  // exception. The form stays usable: the next line loads FlBase into it.
  EXPECT_THROW(ReadFormDefinition(form, "FlBroken"), EFormError);
  ReadFormDefinition(form, "FlBase");
  EXPECT_EQ(form->ComponentCount(), 3);
  form->Free();
}

TEST_F(FormLoader, LoadsTheComponentLibrarysOwnClasses) {
  // The library's own classes are separate from the ones the suite registers, so TForm and
  // TWinControl need this call first.
  RegisterStandardClasses();
  TForm* form = TForm::Create(nullptr);
  TFormLoadResult r = LoadFormDefinitionText(form, "Standard",
                                             "object MainForm: TForm\n"
                                             "  Caption = \"Main\"\n"
                                             "  Width = 300\n"
                                             "  Tag = -1\n"
                                             "  object Box: TWinControl\n"
                                             "    Left = 4\n"
                                             "    Top = 5\n"
                                             "    Height = 6\n"
                                             "    Enabled = false\n"
                                             "  end\n"
                                             "end\n");
  ASSERT_TRUE(r.Ok()) << r.Message();
  EXPECT_EQ(form->Caption(), u"Main");
  EXPECT_EQ(form->Width(), 300);
  EXPECT_EQ(form->Tag(), -1);
  auto* box = Child<TWinControl>(form, u"Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Left(), 4);
  EXPECT_EQ(box->Top(), 5);
  EXPECT_EQ(box->Height(), 6);
  EXPECT_FALSE(box->Enabled());
  form->Free();
}

// A form whose handlers the standard classes' events bind to.
class TFlStdForm : public TForm {
 public:
  VCL_CREATE(TFlStdForm)
  explicit TFlStdForm(TComponent* AOwner) : TForm(AOwner) {}
  // The form's OnCreate is bound to Clicked as well. The test expects 1 after a single menu click,
  // so loading must bind OnCreate without firing it.
  int Clicks = 0;
  void Clicked(TObject*) { ++Clicks; }
  // Takes the key by reference, as TKeyEvent requires; registration and binding compare the whole
  // signature.
  void Keyed(TObject*, WORD& Key, TShiftState) { Key = 0; }
};

TEST_F(FormLoader, StandardClassesPublishTheirPropertiesAndEvents) {
  // Paired with DoneForms at the end of the test, after the form and the data module have been
  // freed.
  InitForms();
  RegisterStandardClasses();
  // Only the handlers are registered here. Properties such as BorderStyle and the events come from
  // the registration of TForm, named as the base.
  RegisterClassInfo<TFlStdForm, TForm>("TFlStdForm")
      .Method<&TFlStdForm::Clicked>("Clicked")
      .Method<&TFlStdForm::Keyed>("Keyed");
  TFlStdForm* form = TFlStdForm::Create(nullptr);
  TFormLoadResult r = LoadFormDefinitionText(
      form, "Std",
      "object StdForm: TFlStdForm\n"
      "  BorderStyle = bsDialog\n"
      "  BorderIcons = [biSystemMenu]\n"
      "  Position = poScreenCenter\n"
      "  KeyPreview = true\n"
      "  ClientWidth = 300\n"
      "  OnCreate = Clicked\n"
      "  object Box: TWinControl\n"
      "    Align = alTop\n"
      "    Height = 40\n"
      "    AlignWithMargins = true\n"
      "    Margins {\n      Left = 1\n      Top = 2\n      Right = 3\n      Bottom = 4\n    }\n"
      "    Constraints.MaxHeight = 30\n"
      "    Padding.Left = 6\n"
      "    Color = clWindow\n"
      "    Font {\n      Name = \"Arial\"\n      Size = 11\n      Style = [fsBold, fsItalic]\n    }\n"
      "    Anchors = [akLeft, akRight]\n"
      "    Hint = \"short|long\"\n"
      "    ShowHint = true\n"
      "    Cursor = -21\n"
      "    TabStop = true\n"
      "    TabOrder = 2\n"
      "    PopupMenu = Menu\n"
      "    OnClick = Clicked\n"
      "    OnKeyDown = Keyed\n"
      "  end\n"
      "  object Menu: TPopupMenu\n"
      "    AutoPopup = false\n"
      "    AutoHotkeys = maManual\n"
      "    AutoLineReduction = maManual\n"
      "    HelpContext = 7\n"
      "    object Reset: TMenuItem\n"
      "      Caption = \"&Reset\"\n"
      "      Checked = true\n"
      "      HelpContext = 12\n"
      "      AutoLineReduction = maAutomatic\n"
      "      OnClick = Clicked\n"
      "    end\n"
      "  end\n"
      "  object Open: TOpenDialog\n"
      "    Options = [ofPathMustExist, ofFileMustExist]\n"
      "    Filter = \"All|*.*\"\n"
      "  end\n"
      "end\n");
  ASSERT_TRUE(r.Ok()) << r.Message();
  EXPECT_EQ(form->BorderStyle(), bsDialog);
  EXPECT_EQ(form->BorderIcons(), TBorderIcons{biSystemMenu});
  EXPECT_EQ(form->Position(), poScreenCenter);
  EXPECT_TRUE(form->KeyPreview());
  EXPECT_EQ(form->ClientWidth(), 300);
  auto* box = Child<TWinControl>(form, u"Box");
  auto* menu = Child<TPopupMenu>(form, u"Menu");
  auto* reset = Child<TMenuItem>(form, u"Reset");
  auto* open = Child<TOpenDialog>(form, u"Open");
  ASSERT_TRUE(box && menu && reset && open);
  EXPECT_EQ(box->Align(), alTop);
  EXPECT_EQ(box->Margins().Bottom(), 4);
  // The definition asks for 40 and then sets Constraints.MaxHeight to 30, so 30 remains.
  EXPECT_EQ(box->Height(), 30) << "the constraint applies";
  // alTop puts the box at the top of the form, and its top margin of 2 moves it down by that much.
  EXPECT_EQ(box->Top(), 2) << "aligned inside its margins";
  EXPECT_EQ(box->Padding().Left(), 6);
  EXPECT_EQ(box->Color(), clWindow);
  EXPECT_EQ(box->Font().Name(), u"Arial");
  EXPECT_EQ(box->Font().Size(), 11);
  EXPECT_EQ(box->Font().Style(), (TFontStyles{fsBold, fsItalic}));
  // The definition never mentions ParentFont; setting the font itself must switch it off, or the
  // parent's font would replace Arial.
  EXPECT_FALSE(box->ParentFont());
  EXPECT_EQ(box->Anchors(), (TAnchors{akLeft, akRight}));
  EXPECT_EQ(box->Hint(), u"short|long");
  EXPECT_TRUE(box->ShowHint());
  // The definition gives the cursor as the number -21, which is the value of crHandPoint.
  EXPECT_EQ(box->Cursor(), crHandPoint);
  EXPECT_TRUE(box->TabStop());
  // The definition asks for 2, but a tab order is a position among siblings, and with one windowed
  // child the only position is 0.
  EXPECT_EQ(box->TabOrder(), 0) << "its place among the windowed siblings: the only one";
  // Menu is declared after Box, so this too is a reference to something read later.
  EXPECT_EQ(box->PopupMenu(), menu);
  EXPECT_EQ(box->OnClick, TNotifyEvent::Bind<&TFlStdForm::Clicked>(form));
  EXPECT_EQ(box->OnKeyDown, TKeyEvent::Bind<&TFlStdForm::Keyed>(form));
  EXPECT_FALSE(menu->AutoPopup());
  ASSERT_EQ(menu->Items()->Count(), 1);
  // Nesting a TMenuItem in a menu must add it to the menu's items and not merely make the form own
  // it.
  EXPECT_EQ(menu->Items()->Items(0), reset);
  EXPECT_EQ(reset->Caption(), u"&Reset");
  EXPECT_TRUE(reset->Checked());
  EXPECT_EQ(menu->AutoHotkeys(), maManual);
  EXPECT_EQ(menu->AutoLineReduction(), maManual);
  EXPECT_EQ(menu->HelpContext(), 7);
  EXPECT_EQ(reset->HelpContext(), 12);
  EXPECT_FALSE(reset->IsAutoHotkeys()) << "maParent follows the menu";
  // The item's own maAutomatic wins over the menu's maManual, whereas the hotkey setting above,
  // left unset on the item, is taken from the menu.
  EXPECT_TRUE(reset->IsAutoLineReduction());
  reset->Click();
  EXPECT_EQ(form->Clicks, 1);
  EXPECT_EQ(open->Options(), (TOpenOptions{ofPathMustExist, ofFileMustExist}));
  EXPECT_EQ(open->Filter(), u"All|*.*");
  form->Free();

  // A data module keeps its design size and binds its events.
  TDataModule* dm = TDataModule::Create(nullptr);
  r = LoadFormDefinitionText(dm, "Dm",
                             "object Res: TDataModule\n  Height = 350\n  Width = 200\n  OldCreateOrder = false\nend\n");
  ASSERT_TRUE(r.Ok()) << r.Message();
  EXPECT_EQ(dm->DesignHeight, 350);
  EXPECT_EQ(dm->DesignWidth, 200);
  dm->Free();
  DoneForms();
}

#ifdef ZT_HAVE_TEST_FORM_DEFINITIONS
// tests/platform/forms/*.zfm, embedded by cmake/forms.cmake.
TEST_F(FormLoader, LoadsDefinitionsEmbeddedAtBuildTime) {
  // Added beside the table that SetUp registered, so two tables are searched at once. It is
  // removed at the end of the test because TearDown takes back only its own.
  RegisterFormDefinitions(TestFormDefinitions);
  const TFormDefinition* def = FindFormDefinition("flembedded");
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(def->Name, "FlEmbedded");
  // Searching backwards from position 0 tests for a prefix. The embedded text still begins with
  // its comment line, so embedding keeps comments, and the string is built from Size without
  // relying on a terminating zero.
  EXPECT_EQ(std::string(def->Text, def->Size).rfind("# A definition embedded", 0), 0u);

  TFlForm* form = TFlForm::Make<TFlForm>(nullptr);
  TFormLoadResult r = LoadFormDefinition(form, "FlEmbedded");
  EXPECT_TRUE(r.Ok()) << r.Message();
  // Covers letters outside ASCII, a backslash and quotes, which must survive both the embedding
  // into a source file and the reading of the string.
  EXPECT_EQ(form->Caption, u"Gr\u00fc\u00dfe \\ \"embedded\"");
  auto* extra = Child<TFlControl>(form, u"Extra");
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->ParentComponent, form->Panel);
  EXPECT_EQ(extra->Width, 7);
  form->Free();
  UnregisterFormDefinitions(TestFormDefinitions);
}
#endif

}  // namespace
