// Dialog keys and characters in the order the controls expect them (the
// focused control, then the form's children, then the form), and the Tab
// order with the focus moving along it, through injected input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fresh_platform.h"
#include "vcl/extctrls.h"
#include "vcl/form_loader.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "vcl/typinfo.h"
#include "win/clock.h"
#include "win/input.h"
#include "win/sysparams.h"
#include "win/testing_input.h"
#include "win/windowing.h"

namespace {

std::vector<std::string> g_log;

// A windowless control that answers one dialog character, as a button's
// accelerator does.
class AccelControl : public TControl {
 public:
  VCL_CREATE(AccelControl)
  explicit AccelControl(TComponent* AOwner) : TControl(AOwner) {}
  WCHAR Key = 0;
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_DIALOGCHAR && Message.WParam == Key) {
      g_log.push_back("accel " + UTF8(Name()));
      Message.Result = 1;
      return;
    }
    TControl::Dispatch(Message);
  }
  static std::string UTF8(const UnicodeString& S) { return std::string(S.begin(), S.end()); }
};

// A focusable control that may ask for characters or for Tab.
class KeyBox : public TWinControl {
 public:
  VCL_CREATE(KeyBox)
  explicit KeyBox(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }
  LRESULT Wants = 0;
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_GETDLGCODE) {
      Message.Result = Wants;
      return;
    }
    if (Message.Msg == WM_CHAR) g_log.push_back("char to " + AccelControl::UTF8(Name()));
    TWinControl::Dispatch(Message);
  }
};

// A form whose own handling of a dialog character comes after its children.
class LoggingForm : public TForm {
 public:
  VCL_CREATE(LoggingForm)
  explicit LoggingForm(TComponent* AOwner) : TForm(AOwner) {}
  void Dispatch(TMessage& Message) override {
    TForm::Dispatch(Message);
    if (Message.Msg == CM_DIALOGCHAR && Message.Result == 0) {
      g_log.push_back("form " + std::string(1, static_cast<char>(Message.WParam)));
      Message.Result = 1;
    }
  }
};

class DialogKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    zt::test::StartFreshPlatform();
    InitForms();
    g_log.clear();
  }
  void TearDown() override {
    Application->ProcessMessages();
    DoneForms();
    zt::test::EndFreshPlatform();
  }
  template <class T>
  static T* Add(TWinControl* Parent, const char16_t* Name, int X = 0) {
    T* c = T::Create(Parent);
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetBounds(X, 0, 20, 20);
    return c;
  }
  static void Type(char16_t C) {
    zt::testing::TypeChar(C);
    Application->ProcessMessages();
  }
  static void Tab(bool Shift = false, bool Ctrl = false) {
    if (Shift) zt::testing::KeyDown(VK_SHIFT);
    if (Ctrl) zt::testing::KeyDown(VK_CONTROL);
    zt::testing::KeyDown(VK_TAB);
    zt::testing::KeyUp(VK_TAB);
    if (Ctrl) zt::testing::KeyUp(VK_CONTROL);
    if (Shift) zt::testing::KeyUp(VK_SHIFT);
    Application->ProcessMessages();
  }
};

TEST_F(DialogKeys, CharactersGoToTheFocusedControlThenTheChildrenThenTheForm) {
  LoggingForm* form = LoggingForm::Create(nullptr);
  form->SetBounds(0, 0, 200, 100);
  TPanel* panel = Add<TPanel>(form, u"Panel");
  AccelControl* close = Add<AccelControl>(panel, u"Close");  // inside a windowed child
  close->Key = 27;
  AccelControl* first = Add<AccelControl>(form, u"First");
  first->Key = u'o';
  AccelControl* second = Add<AccelControl>(form, u"Second");
  second->Key = u'o';
  KeyBox* edit = Add<KeyBox>(form, u"Edit", 100);
  TLabel* label = Add<TLabel>(form, u"Label");
  label->SetCaption(u"&Name");
  label->SetFocusControl(edit);
  form->Show();
  Application->ProcessMessages();
  ASSERT_EQ(FocusedControl(), form) << "the form itself has the focus";

  Type(27);    // reaches the windowless control inside the panel
  Type(u'o');  // the first of two that answer, in z-order
  Type(u'x');  // nobody: the form's own handling
  Type(u'n');  // the label's accelerator focuses its control
  EXPECT_TRUE(edit->Focused());
  edit->Wants = DLGC_WANTCHARS;
  Type(u'o');  // the focused control wants characters: no dialog character
  EXPECT_EQ(g_log, (std::vector<std::string>{"accel Close", "accel First", "form x", "char to Edit"}));
  form->Free();
}

TEST_F(DialogKeys, TabMovesTheFocusAlongTheTabOrder) {
  TForm* form = TForm::Create(nullptr);
  form->SetBounds(0, 0, 300, 100);
  KeyBox* a = Add<KeyBox>(form, u"A");
  KeyBox* b = Add<KeyBox>(form, u"B", 30);
  b->SetTabStop(false);
  KeyBox* c = Add<KeyBox>(form, u"C", 60);
  TPanel* panel = Add<TPanel>(form, u"Panel", 90);  // no tab stop, but its control is one
  panel->SetBounds(90, 0, 100, 50);
  KeyBox* d = Add<KeyBox>(panel, u"D");
  KeyBox* hidden = Add<KeyBox>(form, u"Hidden", 200);
  hidden->Hide();
  c->SetTabOrder(0);
  EXPECT_EQ(c->TabOrder(), 0);
  EXPECT_EQ(a->TabOrder(), 1) << "moved one on";
  EXPECT_EQ(panel->TabOrder(), 3);
  std::vector<TWinControl*> order;
  form->GetTabOrderList(order);
  EXPECT_EQ(order, (std::vector<TWinControl*>{c, a, b, panel, d, hidden}));
  form->Show();
  form->SelectFirst();
  EXPECT_TRUE(c->Focused());

  std::vector<TWinControl*> seen;
  for (int i = 0; i < 4; ++i) {
    Tab();
    seen.push_back(FocusedControl());
  }
  EXPECT_EQ(seen, (std::vector<TWinControl*>{a, d, c, a})) << "tab stops only, inside the panel too, round again";
  Tab(true);
  EXPECT_TRUE(c->Focused()) << "Shift+Tab goes back";
  Tab(false, true);
  EXPECT_TRUE(c->Focused()) << "Ctrl+Tab is not for the form";
  c->Wants = DLGC_WANTTAB;
  Tab();
  EXPECT_TRUE(c->Focused()) << "a control that wants Tab keeps it";
  EXPECT_EQ(form->FindNextControl(c, true, true, true), a) << "the form's own children only";
  EXPECT_EQ(panel->FindNextControl(nullptr, true, true, false), d);
  d->SetEnabled(false);
  EXPECT_EQ(panel->FindNextControl(nullptr, true, true, false), nullptr);
  form->Free();
}

// A form whose definition gives its controls their Tab order.
class TabForm : public TForm {
 public:
  VCL_CREATE(TabForm)
  explicit TabForm(TComponent* AOwner) : TForm(AOwner) {}
};

TEST_F(DialogKeys, ADefinitionsTabOrderHoldsWhateverOrderItIsReadIn) {
  RegisterStandardClasses();
  RegisterClassInfo<TabForm, TForm>("TTabForm");
  TabForm* form = TabForm::Create(nullptr);
  TFormLoadResult r = LoadFormDefinitionText(form, "Tabs",
                                             "object TabForm: TTabForm\n"
                                             "  object A: TWinControl\n    TabOrder = 2\n  end\n"
                                             "  object B: TWinControl\n    TabOrder = 1\n  end\n"
                                             "  object C: TWinControl\n    TabOrder = 0\n  end\n"
                                             "end\n");
  ASSERT_TRUE(r.Ok()) << r.Message();
  std::vector<TWinControl*> order;
  form->GetTabOrderList(order);
  std::string names;
  for (TWinControl* w : order) names += std::string(w->Name().begin(), w->Name().end());
  EXPECT_EQ(names, "CBA");
  form->Free();
}

TEST_F(DialogKeys, TheFormTakesTheFocusBackFromWhatIsHiddenOrRemoved) {
  TForm* form = TForm::Create(nullptr);
  form->SetBounds(0, 0, 300, 100);
  KeyBox* a = Add<KeyBox>(form, u"A");
  TPanel* panel = Add<TPanel>(form, u"Panel", 50);
  KeyBox* d = Add<KeyBox>(panel, u"D");
  form->Show();
  form->SetActiveControl(d);
  ASSERT_TRUE(d->Focused());
  form->DefocusControl(panel, false);
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_EQ(FocusedControl(), form);
  form->DefocusControl(a, false);  // nothing of it has the focus: nothing changes
  EXPECT_EQ(FocusedControl(), form);

  d->SetFocus();
  panel->SetParent(nullptr);  // the focused control leaves with its panel
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_EQ(FocusedControl(), form);
  panel->SetParent(form);

  // FocusControl on a form that is not active activates it.
  TForm* other = TForm::Create(nullptr);
  other->Show();
  ASSERT_FALSE(form->Active());
  form->FocusControl(a);
  EXPECT_TRUE(form->Active());
  EXPECT_TRUE(a->Focused());
  other->Free();
  form->Free();
}

}  // namespace
