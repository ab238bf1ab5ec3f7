// Menus and their commands; string lists.
#include <gtest/gtest.h>

#include <set>

#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/string_list.h"

namespace {

struct Clicks {
  std::vector<TObject*> Seen;
  void OnClick(TObject* Sender) { Seen.push_back(Sender); }
  TMenuItem* Choice = nullptr;
  TMenuItem* Choose(TPopupMenu*) { return Choice; }
};

class VclMenusTest : public ::testing::Test {
 protected:
  void SetUp() override { InitForms(); }
  void TearDown() override {
    zt::vcl::SetPopupHook(nullptr);
    DoneForms();
  }
  TMenuItem* Item(TMenuItem* Parent, const char16_t* Caption) {
    TMenuItem* i = TMenuItem::Create(Menu);
    i->SetCaption(Caption);
    i->OnClick = TNotifyEvent::Bind<&Clicks::OnClick>(&Log);
    Parent->Add(i);
    return i;
  }
  TPopupMenu* Menu = nullptr;
  Clicks Log;
};

TEST_F(VclMenusTest, ChosenItemRunsWhenTheQueueDeliversItsCommand) {
  Menu = TPopupMenu::Create(nullptr);
  TMenuItem* sub = Item(Menu->Items(), u"Sub");
  TMenuItem* a = Item(sub, u"a");
  TMenuItem* b = Item(Menu->Items(), u"b");
  EXPECT_EQ(a->GetParentMenu(), Menu);
  EXPECT_NE(a->Command(), b->Command());

  Log.Choice = a;
  zt::vcl::SetPopupHook(TPopupHook::Bind<&Clicks::Choose>(&Log));
  Menu->Popup(10, 20);
  EXPECT_EQ(Menu->PopupPoint().x, 10);
  EXPECT_TRUE(Log.Seen.empty());  // not before the queue runs
  Application->ProcessMessages();
  EXPECT_EQ(Log.Seen, (std::vector<TObject*>{a}));

  // A disabled item, or an id nobody holds, does nothing.
  b->SetEnabled(false);
  EXPECT_TRUE(Menu->DispatchCommand(b->Command()));
  WORD gone = a->Command();
  a->Free();
  EXPECT_FALSE(Menu->DispatchCommand(gone));
  PostMessageW(zt::vcl::PopupListWindow(), WM_COMMAND, gone, 0);
  Application->ProcessMessages();
  EXPECT_EQ(Log.Seen.size(), 1u);
  EXPECT_EQ(sub->Count(), 0);
  Menu->Free();
}

TEST_F(VclMenusTest, CommandIdsAreUniqueAndReturnedWithTheirItems) {
  const int before = zt::vcl::UsedCommandCount();
  Menu = TPopupMenu::Create(nullptr);
  std::set<WORD> ids;
  for (int i = 0; i < 50; ++i) ids.insert(Item(Menu->Items(), u"x")->Command());
  EXPECT_EQ(ids.size(), 50u);
  EXPECT_EQ(ids.count(0), 0u);
  Menu->Free();  // frees the tree and the owned items
  EXPECT_EQ(zt::vcl::UsedCommandCount(), before);
}

TEST_F(VclMenusTest, RadioItemsOfAGroupExcludeEachOther) {
  Menu = TPopupMenu::Create(nullptr);
  TMenuItem* r[3];
  for (int i = 0; i < 3; ++i) {
    r[i] = Item(Menu->Items(), u"r");
    r[i]->SetRadioItem(true);
    r[i]->SetGroupIndex(i < 2 ? 1 : 2);
  }
  r[0]->SetChecked(true);
  r[2]->SetChecked(true);
  r[1]->SetChecked(true);
  EXPECT_FALSE(r[0]->Checked());
  EXPECT_TRUE(r[1]->Checked());
  EXPECT_TRUE(r[2]->Checked());  // another group
  r[0]->SetAutoCheck(true);
  r[0]->Click();
  EXPECT_TRUE(r[0]->Checked());
  EXPECT_FALSE(r[1]->Checked());
  Menu->Free();
}

TEST_F(VclMenusTest, RightClickPopsUpTheControlsMenu) {
  Menu = TPopupMenu::Create(nullptr);
  TForm* form = TForm::Create(nullptr);
  form->SetBounds(100, 100, 200, 200);
  TControl* c = TControl::Create(form);
  c->SetBounds(10, 10, 50, 50);
  c->SetParent(form);
  c->SetPopupMenu(Menu);
  const POINT at = c->ClientToScreen(POINT{10, 15});  // inside the form's frame
  EXPECT_EQ(form->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(at.x, at.y)), 1);
  EXPECT_EQ(Menu->PopupComponent(), c);
  EXPECT_EQ(Menu->PopupPoint().y, at.y);
  Menu->Free();
  EXPECT_EQ(c->PopupMenu(), nullptr);  // told when the menu went
  form->Free();
}

TEST(VclStringList, SortedListsFindAndRefuseDuplicates) {
  TStringList* l = TStringList::Create();
  l->SetSorted(true);
  for (const char16_t* s : {u"delta", u"Alpha", u"charlie", u"bravo", u"ALPHA"}) l->Add(s);
  EXPECT_EQ(l->CommaText(), u"Alpha,bravo,charlie,delta");
  EXPECT_EQ(l->IndexOf(u"CHARLIE"), 2);
  l->Insert(0, u"zulu");  // refused in a sorted list
  EXPECT_EQ(l->Count(), 4);
  l->SetDuplicates(dupAccept);
  l->Add(u"bravo");
  EXPECT_EQ(l->Count(), 5);
  l->Free();
}

TEST(VclStringList, TextFormsRoundTrip) {
  TStringList* l = TStringList::Create();
  struct Case {
    const char16_t* Comma;
    std::vector<UnicodeString> Items;
    const char16_t* Back;
  } cases[] = {
      {u"a,b c,\"d,e\"", {u"a", u"b", u"c", u"d,e"}, u"a,b,c,\"d,e\""},
      {u"\"say \"\"hi\"\"\",x", {u"say \"hi\"", u"x"}, u"\"say \"\"hi\"\"\",x"},
      {u"a,", {u"a", u""}, u"a,"},
      {u"", {}, u""},
  };
  for (const Case& c : cases) {
    l->SetCommaText(c.Comma);
    ASSERT_EQ(l->Count(), static_cast<int>(c.Items.size())) << UnicodeString(c.Comma).size();
    for (int i = 0; i < l->Count(); ++i) EXPECT_EQ(l->Strings(i), c.Items[static_cast<std::size_t>(i)]);
    EXPECT_EQ(l->CommaText(), c.Back);
  }
  l->SetText(u"one\r\ntwo\nthree\rfour");
  EXPECT_EQ(l->Count(), 4);
  EXPECT_EQ(l->Text(), u"one\r\ntwo\r\nthree\r\nfour\r\n");

  l->Clear();
  l->SetValues(u"Rate", u"44100");
  l->SetValues(u"Port", u"3");
  l->SetValues(u"rate", u"48000");  // names compare without case
  EXPECT_EQ(l->Count(), 2);
  EXPECT_EQ(l->Values(u"RATE"), u"48000");
  l->SetValues(u"Port", u"");
  EXPECT_EQ(l->Count(), 1);
  EXPECT_EQ(l->Values(u"Port"), u"");
  l->Free();
}

TEST(VclStringList, OwnedObjectsAreFreedWithTheirLines) {
  struct Obj : TObject {
    explicit Obj(int* C) : Count(C) {}
    ~Obj() override { ++*Count; }
    int* Count;
  };
  int freed = 0;
  TStringList* l = TObject::Make<TStringList>(true);
  l->AddObject(u"a", new Obj(&freed));
  l->AddObject(u"b", new Obj(&freed));
  EXPECT_EQ(l->IndexOfObject(l->Objects(1)), 1);
  l->Delete(0);
  EXPECT_EQ(freed, 1);
  l->Free();
  EXPECT_EQ(freed, 2);
}

TEST(VclOpenDialog, ExecuteIsAnsweredByTheHook) {
  TOpenDialog* d = TOpenDialog::Create(nullptr);
  d->SetFileName(u"old.dls");
  EXPECT_FALSE(d->Execute());  // no hook: cancelled, nothing changes
  EXPECT_EQ(d->FileName(), u"old.dls");
  zt::vcl::SetOpenDialogHook([](TOpenDialog& D, std::vector<UnicodeString>& Files) {
    if (D.Filter() != u"Downloadable Sounds (*.dls)|*.dls") return false;
    Files = {u"/sounds/a.dls", u"/sounds/b.dls"};
    return true;
  });
  d->SetFilter(u"Downloadable Sounds (*.dls)|*.dls");
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(d->FileName(), u"/sounds/a.dls");
  EXPECT_EQ(d->Files().Count(), 1);  // one file unless multi-select
  d->SetOptions(d->Options() + ofAllowMultiSelect);
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(d->Files().Count(), 2);
  zt::vcl::SetOpenDialogHook(nullptr);
  d->Free();
}

}  // namespace
