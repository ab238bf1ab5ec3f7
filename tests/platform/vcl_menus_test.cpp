// Menus and their commands; string lists.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/string_list.h"
#include "vcl/sysutils.h"
#include "win/input.h"
#include "win/kernel.h"

namespace {

// Records who was clicked, in order, and plays the user in a popup: Choose is bound as the popup
// hook and returns the item a test has put in Choice beforehand.
struct Clicks {
  std::vector<TObject*> Seen;
  void OnClick(TObject* Sender) { Seen.push_back(Sender); }
  TMenuItem* Choice = nullptr;
  TMenuItem* Choose(TPopupMenu*) { return Choice; }
};

class VclMenusTest : public ::testing::Test {
 protected:
  void SetUp() override { InitForms(); }
  // The hook is global and may be bound to Log, which goes away with the fixture, so it is cleared
  // after each test.
  void TearDown() override {
    zt::vcl::SetPopupHook(nullptr);
    DoneForms();
  }
  // Menu must be set before the first call, since it owns every item made here and frees them with
  // itself. Parent only decides where the item hangs in the tree. Each item reports its clicks to
  // Log.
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
  // Popup asks the hook for the choice and only posts that item's command. The click comes when
  // ProcessMessages delivers the command to the popup window.
  Menu->Popup(10, 20);
  EXPECT_EQ(Menu->PopupPoint().x, 10);
  EXPECT_TRUE(Log.Seen.empty());  // not before the queue runs
  Application->ProcessMessages();
  EXPECT_EQ(Log.Seen, (std::vector<TObject*>{a}));

  // A disabled item, or an id nobody holds, does nothing.
  b->SetEnabled(false);
  // True means that some item holds the id, not that it ran: b is disabled, and the final count of
  // one click shows that its OnClick was not called.
  EXPECT_TRUE(Menu->DispatchCommand(b->Command()));
  // Read before the item is freed, since the id can't be asked for afterwards. It is then tried
  // both directly and through the queue.
  WORD gone = a->Command();
  a->Free();
  EXPECT_FALSE(Menu->DispatchCommand(gone));
  PostMessageW(zt::vcl::PopupListWindow(), WM_COMMAND, gone, 0);
  Application->ProcessMessages();
  EXPECT_EQ(Log.Seen.size(), 1u);
  // Freeing an item also takes it out of its parent.
  EXPECT_EQ(sub->Count(), 0);
  Menu->Free();
}

TEST_F(VclMenusTest, CommandIdsAreUniqueAndReturnedWithTheirItems) {
  // Taken before the menu exists, so that an id held by its root item would be counted too. Other
  // live items may hold ids, hence a comparison and not a zero.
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
  // The third item is checked between the two of group 1. If groups were ignored, checking r[1]
  // would clear it as well.
  r[0]->SetChecked(true);
  r[2]->SetChecked(true);
  r[1]->SetChecked(true);
  EXPECT_FALSE(r[0]->Checked());
  EXPECT_TRUE(r[1]->Checked());
  EXPECT_TRUE(r[2]->Checked());  // another group
  // With AutoCheck the click itself changes the mark, and the group rule then clears r[1] just as
  // SetChecked would.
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
  // The message goes to the form with a screen position, and the form has to find the child under
  // it. The point (10,15) in the control is (20,25) in the form's client area. A result of 1 means
  // a menu was popped up.
  EXPECT_EQ(form->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(at.x, at.y)), 1);
  EXPECT_EQ(Menu->PopupComponent(), c);
  EXPECT_EQ(Menu->PopupPoint().y, at.y);
  // The menu is freed first, while the control still refers to it, to show that the reference is
  // cleared and not left dangling.
  Menu->Free();
  EXPECT_EQ(c->PopupMenu(), nullptr);  // told when the menu went
  form->Free();
}

// A menu whose items are of its own class, as derived menus make them.
class TagItem : public TMenuItem {
 public:
  VCL_CREATE(TagItem)
  explicit TagItem(TComponent* AOwner) : TMenuItem(AOwner) {}
  bool Literal = false;  // narrows IsLine, as a derived item may
  bool IsLine() const override { return !Literal && TMenuItem::IsLine(); }
  // Widens IsReachable, where Literal narrows IsLine: when set, the item counts as reachable
  // whatever the base class says; when clear, the base class decides.
  bool AlwaysReachable = false;
  bool IsReachable() const override { return AlwaysReachable || TMenuItem::IsReachable(); }
};
class TagMenu : public TPopupMenu {
 public:
  VCL_CREATE(TagMenu)
  explicit TagMenu(TComponent* AOwner) : TPopupMenu(AOwner) {}

 protected:
  // A virtual call made from a base class constructor would not get here, so the root item can
  // only be a TagItem if it is made after the base constructors have run. It has no owner when it
  // is created.
  TMenuItem* CreateMenuItem() override { return TagItem::Create(nullptr); }
};

TEST_F(VclMenusTest, TheRootItemComesFromTheMenusFactory) {
  TagMenu* menu = TagMenu::Create(nullptr);
  ASSERT_NE(dynamic_cast<TagItem*>(menu->Items()), nullptr);
  EXPECT_EQ(menu->Items()->GetParentMenu(), menu);
  menu->Free();
  TPopupMenu* plain = TPopupMenu::Create(nullptr);
  EXPECT_EQ(dynamic_cast<TagItem*>(plain->Items()), nullptr);
  plain->Free();
}

TEST_F(VclMenusTest, LinesAndAccelerators) {
  // A caption is a line when it starts with a dash, even with text after it. A single & marks the
  // next character, && is a plain ampersand, and a lone & at the end is dropped. In "&&x &y" the
  // first pair becomes one &, then y is marked, so the hot key is y and the stripped text "&x y".
  // GetHotkey keeps the case as written.
  const struct {
    const char16_t* Caption;
    bool Line;
    WCHAR Hotkey;
    const char16_t* Stripped;
  } cases[] = {
      {u"-", true, 0, u"-"},
      {u"-View", true, 0, u"-View"},
      {u"", false, 0, u""},
      {u"a-b", false, 0, u"a-b"},
      {u"&Reset", false, u'R', u"Reset"},
      {u"Save &as", false, u'a', u"Save as"},
      {u"Fish && Chips", false, 0, u"Fish & Chips"},
      {u"&&x &y", false, u'y', u"&x y"},
      {u"end&", false, 0, u"end"},
  };
  TagItem* item = TagItem::Create(nullptr);
  for (const auto& c : cases) {
    item->SetCaption(c.Caption);
    EXPECT_EQ(item->IsLine(), c.Line) << UTF8Encode(c.Caption);
    EXPECT_EQ(GetHotkey(c.Caption), c.Hotkey) << UTF8Encode(c.Caption);
    EXPECT_EQ(StripHotkey(c.Caption), c.Stripped) << UTF8Encode(c.Caption);
  }
  item->SetCaption(u"-");
  item->Literal = true;
  EXPECT_FALSE(item->IsLine());
  item->Free();
  // Unlike GetHotkey, the comparison ignores case, beyond ASCII too.
  EXPECT_TRUE(IsAccel('A', u"Save &as"));
  EXPECT_TRUE(IsAccel(u'\u00e9', u"Caf&\u00c9"));
  EXPECT_FALSE(IsAccel('S', u"Save &as")) << "only the marked character";
  EXPECT_FALSE(IsAccel('F', u"Fish && Chips"));
}

TEST_F(VclMenusTest, ShortcutTextsRoundTrip) {
  // A shortcut is a key code combined with modifier bits. Each row is checked both ways, so the
  // text must be exactly what ShortCutToText writes, with modifiers in the order Shift, Ctrl, Alt.
  const struct {
    TShortCut Key;
    const char16_t* Text;
  } cases[] = {
      {static_cast<TShortCut>(scCtrl | 'Z'), u"Ctrl+Z"},
      {static_cast<TShortCut>(scCtrl | VK_DELETE), u"Ctrl+Del"},
      {static_cast<TShortCut>(scCtrl | VK_UP), u"Ctrl+Up"},
      {static_cast<TShortCut>(scShift | scCtrl | scAlt | VK_F4), u"Shift+Ctrl+Alt+F4"},
      {static_cast<TShortCut>(VK_NUMPAD0 + 5), u"Num 5"},
      {VK_RETURN, u"Enter"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortCutToText(c.Key), c.Text);
    EXPECT_EQ(TextToShortCut(c.Text), c.Key) << UTF8Encode(c.Text);
  }
  // Reading is looser than writing: any case is accepted, and here Ctrl comes before Shift. The
  // letter becomes the upper-case key code.
  EXPECT_EQ(TextToShortCut(u"ctrl+shift+e"), static_cast<TShortCut>(scCtrl | scShift | 'E'));
  EXPECT_EQ(ShortCut('M', TShiftState{ssCtrl}), static_cast<TShortCut>(scCtrl | 'M'));
  // Text without a usable key gives 0, the value for no shortcut, even if its modifiers are valid.
  for (const char16_t* bad : {u"", u"Ctrl+", u"Bogus", u"Ctrl+Ctrl"})
    EXPECT_EQ(TextToShortCut(bad), 0) << UTF8Encode(bad);
  EXPECT_EQ(ShortCutToText(0), u"");
  EXPECT_EQ(ShortCutToText(scCtrl | 0xFF), u"") << "a key without a name";
}

TEST_F(VclMenusTest, SeparatorReductionKeepsOnlyLinesBetweenShownItems) {
  Menu = TPopupMenu::Create(nullptr);
  TMenuItem* root = Menu->Items();
  TMenuItem* sub = Item(root, u"Sub");
  std::vector<TMenuItem*> items;
  for (const char16_t* c : {u"-", u"a", u"-", u"-Header", u"b", u"-", u"c", u"-"}) items.push_back(Item(sub, c));
  items[4]->SetVisible(false);  // "b": hidden by its owner
  items[2]->SetVisible(false);  // a needed line comes back
  // The first line has nothing above it and the last nothing below it. The line after "a" is
  // needed because "c" follows. "-Header" comes right after that line, and the next "-" is parted
  // from it only by the hidden "b", so both go. "b" itself stays hidden: only lines are changed.
  const std::vector<bool> want = {false, true, true, false, false, false, true, false};
  auto shown = [&] {
    std::vector<bool> v;
    for (TMenuItem* i : items) v.push_back(i->Visible());
    return v;
  };
  // The call starts at the root, yet each item's flag is looked up on the way down: the menu's
  // setting holds for sub until sub has its own.
  Menu->SetAutoLineReduction(maManual);
  EXPECT_FALSE(root->RethinkLines()) << "manual: nothing changes";
  sub->SetAutoLineReduction(maAutomatic);  // the item's own flag wins over the menu's
  EXPECT_TRUE(root->RethinkLines());
  EXPECT_EQ(shown(), want);
  EXPECT_FALSE(sub->RethinkLines()) << "a second pass changes nothing";

  // Hot keys: the first free letter or digit, for captions without one.
  TMenuItem* keys = Item(root, u"Keys");
  std::vector<TMenuItem*> k;
  for (const char16_t* c : {u"&Open", u"Options", u"Exit", u"-", u"&&Copy", u"1st", u"??"}) k.push_back(Item(keys, c));
  Menu->SetAutoHotkeys(maManual);
  EXPECT_FALSE(root->RethinkHotkeys());
  Menu->SetAutoHotkeys(maAutomatic);
  EXPECT_TRUE(root->RethinkHotkeys());
  std::vector<UnicodeString> captions;
  for (TMenuItem* i : k) captions.push_back(i->Caption());
  EXPECT_EQ(captions, (std::vector<UnicodeString>{u"&Open", u"O&ptions", u"&Exit", u"-", u"&&&Copy", u"&1st", u"??"}));
  EXPECT_EQ(root->Items(0)->Caption(), u"&Sub") << "every level";
  Menu->Free();
}

TEST_F(VclMenusTest, ShortcutKeysRunReachableItemsOfTheControlsMenu) {
  TagMenu* menu = TagMenu::Create(nullptr);
  TForm* form = TForm::Create(nullptr);
  TWinControl* edit = TWinControl::Create(form);
  edit->SetParent(form);
  form->SetPopupMenu(menu);  // a parent's menu counts too
  TMenuItem* folder = TagItem::Create(menu);
  menu->Items()->Add(folder);
  auto* undo = TagItem::Create(menu);
  undo->SetShortCut(TextToShortCut(u"Ctrl+Z"));
  undo->OnClick = TNotifyEvent::Bind<&Clicks::OnClick>(&Log);
  folder->Add(undo);
  ASSERT_NE(edit->Handle(), nullptr);

  // The message carries only the key; whether Ctrl is down is read from the keyboard state. That
  // state outlives the message, so it is reset further down.
  zt::platform::SetKeyDown(VK_CONTROL, true);
  // The edit control has no menu of its own, so the search goes on to the form's menu and down
  // through the folder to the item. A result of 1 means the key was used up.
  EXPECT_EQ(edit->Perform(CN_KEYDOWN, 'Z', 0), 1);
  EXPECT_EQ(Log.Seen, (std::vector<TObject*>{undo}));
  folder->SetVisible(false);
  EXPECT_EQ(edit->Perform(CN_KEYDOWN, 'Z', 0), 0) << "a hidden parent makes it unreachable";
  undo->AlwaysReachable = true;
  EXPECT_EQ(edit->Perform(CN_KEYDOWN, 'Z', 0), 1);
  zt::platform::SetKeyDown(VK_CONTROL, false);
  EXPECT_EQ(edit->Perform(CN_KEYDOWN, 'Z', 0), 0) << "Z alone is not Ctrl+Z";
  // Only the first and third key presses ran the item.
  EXPECT_EQ(Log.Seen.size(), 2u);
  form->Free();
  menu->Free();
}

TEST_F(VclMenusTest, WorkersCallIntoTheMainThreadThroughItsIdleStep) {
  // Run notes which thread it runs on; Fail throws, so that the way an exception travels between
  // threads can be seen.
  struct Target {
    std::vector<DWORD> Threads;
    void Run() { Threads.push_back(GetCurrentThreadId()); }
    void Fail() { throw std::runtime_error("refused"); }
  } target;
  TThread::Queue(TThreadMethod::Bind<&Target::Run>(&target));  // the main thread runs it at once
  ASSERT_EQ(target.Threads.size(), 1u);
  EXPECT_FALSE(CheckSynchronize()) << "nothing queued";

  // The flag is atomic because both threads use it while running. The string needs no guard: the
  // worker writes it before it ends, and the main thread reads it after the join.
  std::atomic<bool> done{false};
  std::string error;
  std::thread worker([&] {
    TThread::Synchronize(TThreadMethod::Bind<&Target::Run>(&target));
    try {
      TThread::Synchronize(TThreadMethod::Bind<&Target::Fail>(&target));
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    // Set before the message is posted. The other way round, the main thread could wake, find the
    // flag still false and wait again with no further message to come.
    done = true;
    PostThreadMessageW(MainThreadID(), WM_NULL, 0, 0);  // the loop below may be waiting
  });
  // The worker's wake-up ends the wait; the idle step runs its calls.
  while (!done) Application->HandleMessage();
  // Joining before the loop would block both threads: Synchronize holds the worker until the main
  // thread has run its call.
  worker.join();
  // One entry from Queue and one from the worker's Synchronize, both run on this thread.
  EXPECT_EQ(target.Threads, (std::vector<DWORD>(2, GetCurrentThreadId())));
  EXPECT_EQ(error, "refused") << "the worker gets the main thread's exception";
  EXPECT_FALSE(CheckSynchronize());
  Application->ProcessMessages();  // the wake-up messages
}

TEST(VclStringList, SortedListsFindAndRefuseDuplicates) {
  TStringList* l = TStringList::Create();
  l->SetSorted(true);
  // Order and duplicates ignore case, so "ALPHA" is dropped as a repeat of "Alpha" and four of the
  // five remain. "charlie" is third, at index 2.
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
  // Reading splits at spaces as well as commas, while writing uses commas only, so Back may differ
  // from Comma. Quotes keep a separator inside an item, and a doubled quote stands for one. A
  // trailing comma adds an empty item, but an empty text gives no items at all.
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
  // CR LF, a lone LF and a lone CR each end a line when read. Writing puts CR LF after every line,
  // also after the last, which had none.
  EXPECT_EQ(l->Text(), u"one\r\ntwo\r\nthree\r\nfour\r\n");

  l->Clear();
  l->SetValues(u"Rate", u"44100");
  l->SetValues(u"Port", u"3");
  l->SetValues(u"rate", u"48000");  // names compare without case
  EXPECT_EQ(l->Count(), 2);
  EXPECT_EQ(l->Values(u"RATE"), u"48000");
  // An empty value removes the line instead of storing "Port=". Reading a name that isn't there
  // gives an empty string, so the two can't be told apart through Values.
  l->SetValues(u"Port", u"");
  EXPECT_EQ(l->Count(), 1);
  EXPECT_EQ(l->Values(u"Port"), u"");
  l->Free();
}

TEST(VclStringList, OwnedObjectsAreFreedWithTheirLines) {
  // Adds one to the caller's counter when destroyed, so the counter must outlive the list.
  struct Obj : TObject {
    explicit Obj(int* C) : Count(C) {}
    ~Obj() override { ++*Count; }
    int* Count;
  };
  int freed = 0;
  // The argument makes the list own its objects: Delete frees the one on that line, and Free those
  // still left.
  TStringList* l = TObject::Make<TStringList>(true);
  l->AddObject(u"a", new Obj(&freed));
  l->AddObject(u"b", new Obj(&freed));
  EXPECT_EQ(l->IndexOfObject(l->Objects(1)), 1);
  l->Delete(0);
  EXPECT_EQ(freed, 1);
  l->Free();
  EXPECT_EQ(freed, 2);
}

}  // namespace
