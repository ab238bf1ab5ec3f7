// The name dialog: renaming through EditName (Enter, OK, Escape, the close
// button), the recent lists, the colour buttons and their menu with its
// previews, the system colour dialog, the icon and presets menus, the menu-only
// modes, the keys, the input device type that opens the presets at once, the
// combo button's rename, and the picture of a name being edited.
#include "controls/name_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "controls/check_boxes.h"
#include "controls/combo_button.h"
#include "controls/menu_window.h"
#include "controls/quick_labels.h"
#include "controls/text_editor.h"
#include "controls_test_support.h"
#include "gui/new_caption.h"
#include "menu_test_support.h"
#include "support/test_support.h"
#include "vcl/forms.h"
#include "win/commdlg.h"
#include "win/input.h"
#include "win/screenshot.h"

namespace {

using namespace zt::test;
using zt::testing::Button;
using S = MenuScript;

// Each test queues its steps first, calls Guard, then calls a routine such as EditName that
// returns only when the dialog has closed. The steps run inside that call, one whenever the loop
// would wait, so they look the dialog up themselves instead of getting it from the test body. A
// failed ASSERT in a step leaves that step only; the ones after it still run.
class NameDialogs : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    zt::platform::SetScreenSize(1024, 768);
    zt::testing::SetIdleStep(&MenuScript::Step);
    // The script and the two recent lists outlive a test, so each test starts them empty. An entry
    // left by an earlier test would shift the indices that the list checks count on.
    S::Steps().clear();
    RecentColors().fill(TNameColor{});
    RecentPresets().fill(TNameColor{});
  }
  void TearDown() override {
    // Steps may hold references to locals of the test body, which has ended by now, so whatever a
    // failed test left in the queue is dropped before the idle step is taken away.
    S::Steps().clear();
    zt::testing::SetIdleStep(nullptr);
    // The colour script of the system dialog test also refers to a local of its test and must not
    // outlive it.
    zt::testing::SetChooseColorScript({});
    InputDeviceType = 0;
    PresetsFileName.clear();
    ControlsTest::TearDown();
  }
  // The dialog that is open (the active form), or null.
  static TNameEditForm* Dialog() { return dynamic_cast<TNameEditForm*>(Screen->ActiveForm()); }
  // A key with the character its translation gives (Enter, Escape).
  static void Press(int VKey, char16_t Char) {
    // The character goes between key down and key up, the order in which a real key press delivers
    // them. A dialog that closes before it has read all three leaves the rest pending, which is
    // why Done clears the input.
    zt::testing::KeyDown(VKey);
    zt::testing::TypeChar(Char);
    zt::testing::KeyUp(VKey);
  }
  // What the last dialog left: the rest of its key presses and its guard.
  static void Done() {
    zt::testing::ClearPendingInput();
    // The guard normally never runs, because the dialog closes before the loop asks for it. Left
    // at the front of the queue, it would be the first step of the next dialog and would cancel it
    // with a failure.
    S::Steps().clear();
  }
  // Runs the steps queued so far, then one that ends a dialog left open (a
  // failure), so that no test waits for ever.
  static void Guard() {
    // This only appends a step, so it has to come after the last Then of a dialog and before the
    // call that opens it. Queued earlier, it would cancel the dialog before the remaining steps
    // had their turn.
    S::Then([] {
      // A result other than mrNone means that the form is already on its way out, so it is neither
      // reported nor overwritten.
      if (TCustomForm* f = Screen->ActiveForm(); f && f->ModalResult() == mrNone) {
        ADD_FAILURE() << "the dialog was left open";
        f->SetModalResult(mrCancel);
      }
    });
  }
  static POINT Middle(TControl* C) { return C->ClientToScreen(POINT{C->Width() / 2, C->Height() / 2}); }
  // A click of button B at the middle of C, long after the last one (never
  // a double click).
  static void ClickOn(TControl* C, Button B = Button::Left) {
    zt::platform::Clock::AdvanceMs(1000);
    const POINT p = Middle(C);
    zt::testing::Click(p.x, p.y, B);
  }
  // The menu must be open with a level that shows Item. Otherwise ItemMiddle records a failure and
  // gives (0, 0), and the click lands in the corner of the screen.
  static void ClickItem(TQuickPopupMenu* Menu, TMenuItem* Item) {
    zt::platform::Clock::AdvanceMs(1000);
    const POINT p = ItemMiddle(Menu, Item);
    zt::testing::Click(p.x, p.y);
  }
  // The dialog made by the routine, shown or not.
  static TNameEditForm* Made() {
    // Searches all forms and not just the active one as Dialog does, because in the menu-only
    // modes the dialog exists but stays hidden.
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TNameEditForm*>(Screen->CustomForms(i))) return f;
    return nullptr;
  }
  static bool IsOpen(TQuickPopupMenu* Menu) { return Menu->LevelWindows.Count > 0; }
  // The cast is unchecked, so C has to be one of the dialog's colour buttons. ColorToRGB resolves
  // system colours, and the mask drops the top byte so that the result compares directly with a
  // menu item's Tag.
  static std::int32_t ButtonColor(TControl* C) {
    return static_cast<std::int32_t>(ColorToRGB(static_cast<TQuickBtn*>(C)->Color()) & 0xFFFFFF);
  }

 public:
  // Public because a test body is a member of a derived class, and C++ does not let it form
  // &NameDialogs::AcceptEdit from a protected member. Text is changed in place, so an entered
  // "Main" ends up as "Main!" and shows that the handler's version is the one stored.
  void AcceptEdit(TObject*, UnicodeString& Text) {
    ++Accepts;
    Text += u"!";
  }

 protected:
  int Accepts = 0;
};

TEST_F(NameDialogs, EditNameRenamesOnEnterAndChangesNothingOnEscape) {
  UnicodeString name = u"Old name";
  S::Then([] {
    TNameEditForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    // Only the name field and the title bar with OK and close.
    EXPECT_TRUE(d->NameEdit->Visible());
    EXPECT_FALSE(d->Color1Btn->Visible());
    EXPECT_FALSE(d->Color2Btn->Visible());
    EXPECT_FALSE(d->IconBtn->Visible());
    EXPECT_FALSE(d->SearchLabel->Visible());
    EXPECT_FALSE(d->MenuBtn->Visible());
    EXPECT_TRUE(d->OkBtn->Visible());
    EXPECT_TRUE(d->CloseBtn->Visible());
    EXPECT_EQ(d->NewCaption->Caption(), u"Rename");
    EXPECT_TRUE(d->NameEdit->Focused());
    EXPECT_EQ(d->NameEdit->SelText(), u"Old name") << "the whole name selected";
    // No key clears the field first: with the whole name selected, the typed text replaces it, so
    // the result is "New" and not "Old nameNew".
    QueueText(u"New");
  });
  S::Then([] { Press(VK_RETURN, u'\r'); });
  Guard();
  EXPECT_TRUE(EditName(300, 300, u"Rename", name, 0, 0));
  EXPECT_EQ(name, u"New");
  EXPECT_EQ(Screen->ActiveForm(), nullptr) << "the form is gone";
  Done();

  S::Then([] {
    // Text is typed before Escape so that the test shows an edit being discarded, not merely a
    // dialog closed untouched.
    QueueText(u"Lost");
    Press(VK_ESCAPE, 0x1B);
  });
  Guard();
  EXPECT_FALSE(EditName(300, 300, u"Rename", name, 0, 0));
  EXPECT_EQ(name, u"New") << "cancelling changes nothing";
  // Without a colour neither recent list is touched.
  for (const auto* list : {&RecentColors(), &RecentPresets()})
    for (const TNameColor& e : *list) EXPECT_EQ(e, TNameColor{});
}

TEST_F(NameDialogs, TheRecentListsFollowEvenACancelledDialog) {
  // The colour passed in equals the second entry, so the colours go from 111111, 222222 to 222222,
  // 111111. The preset matches the first entry in name and colour, so it stays where it is and is
  // not entered twice.
  RecentColors()[0] = TNameColor{u"", 0x111111, 0};
  RecentColors()[1] = TNameColor{u"", 0x222222, 0};
  RecentPresets()[0] = TNameColor{u"Bass", 0x222222, 0};
  UnicodeString name = u"Bass";
  std::int32_t color = 0x222222;
  S::Then([] { Press(VK_ESCAPE, 0x1B); });
  Guard();
  EXPECT_FALSE(EditNameColor(300, 300, u"Name", name, color, 0, 0));
  // The equal entry moves to the front; the others shift down.
  EXPECT_EQ(RecentColors()[0].Color, 0x222222);
  EXPECT_EQ(RecentColors()[1].Color, 0x111111);
  EXPECT_EQ(RecentColors()[2], TNameColor{}) << "the menu shows unused entries but leaves them unused";
  EXPECT_EQ(RecentPresets()[0], (TNameColor{u"Bass", 0x222222, 0}));
  EXPECT_EQ(RecentPresets()[1], TNameColor{});
  Done();

  // A new one drops the last entry.
  name = u"Drums";
  color = 0x333333;
  // Colour 333333 is in neither list, so it goes in front and pushes the others down: the colours
  // now begin 333333, 222222, and the presets Drums, Bass.
  S::Then([] { Press(VK_RETURN, u'\r'); });
  Guard();
  EXPECT_TRUE(EditNameColor(300, 300, u"Name", name, color, 0, 0));
  EXPECT_EQ(RecentColors()[0].Color, 0x333333);
  EXPECT_EQ(RecentColors()[1].Color, 0x222222);
  EXPECT_EQ(RecentPresets()[0], (TNameColor{u"Drums", 0x333333, 0}));
  EXPECT_EQ(RecentPresets()[1], (TNameColor{u"Bass", 0x222222, 0}));
}

TEST_F(NameDialogs, TheComboRenamesTheLineShownThroughTheDialog) {
  TForm* form = TObject::Make<TForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(200, 200, 300, 100);
  TQuickCombo* combo = TQuickCombo::Create(form);
  combo->SetParent(form);
  combo->SetBounds(10, 10, 120, 24);
  combo->SetOptions(combo->Options() + tbCanEdit);
  combo->OnAcceptEdit = TOnAcceptEdit::Bind<&NameDialogs::AcceptEdit>(this);
  auto* lines = TStringList::Create();
  for (const char16_t* l : {u"-Ports", u"Port A", u"Port B"}) lines->Add(l);
  combo->SetItems(lines);
  lines->Free();
  combo->SetItemIndex(2);
  form->Show();

  // The rename dialog opens from within PumpMessages below, since the click only queues input.
  // These steps therefore run inside that pump, and the checks after it see the finished rename.
  S::Then([combo] {
    TNameEditForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->NewCaption->Caption(), u"Name");
    EXPECT_EQ(d->NameEdit->MemoText(), u"Port B");
    // The name field's middle left edge at (Scale(32), Height / 2) of the combo.
    const POINT at = combo->ClientToScreen(POINT{GetDispMetrics(combo)->Scale(32), combo->Height() / 2});
    const POINT field = d->NameEdit->ClientToScreen(POINT{0, d->NameEdit->Height() / 2});
    // One pixel of tolerance covers the rounding when the two heights are halved.
    EXPECT_NEAR(field.y, at.y, 1);
    QueueText(u"Main");
    Press(VK_RETURN, u'\r');
  });
  Guard();
  ClickOn(combo, Button::Right);
  zt::testing::PumpMessages();
  EXPECT_EQ(Accepts, 1);
  EXPECT_EQ(combo->Items()->Strings(2), u"Main!") << "OnAcceptEdit may change the name";
  EXPECT_EQ(combo->Caption(), u"Main!");
  EXPECT_EQ(combo->GetItemIndex(), 2);
  Done();

  // Cancelled, nothing changes; without tbCanEdit there is no dialog.
  S::Then([] {
    ASSERT_NE(Dialog(), nullptr);
    QueueText(u"Lost");
    Press(VK_ESCAPE, 0x1B);
  });
  Guard();
  ClickOn(combo, Button::Right);
  zt::testing::PumpMessages();
  // The count still stands at 1 from the first rename: a cancelled dialog does not call
  // OnAcceptEdit.
  EXPECT_EQ(Accepts, 1);
  EXPECT_EQ(combo->Items()->Strings(2), u"Main!");
  Done();
  combo->SetOptions(combo->Options() - tbCanEdit);
  S::Then([] { ADD_FAILURE() << "a combo that cannot edit opened the dialog"; });
  ClickOn(combo, Button::Right);
  zt::testing::PumpMessages();
  // The step that would report a failure is still queued, which proves that no loop waited for
  // input and so no dialog opened. Done then drops it.
  EXPECT_EQ(S::Left(), 1u);
  Done();
  form->Free();
}

TEST_F(NameDialogs, ThePresetsMenuListsRecentPresetsThenTheFileAndAChoiceAccepts) {
  RecentPresets()[0] = TNameColor{u"Brass", 0x2090E0, 8};
  RecentPresets()[1] = TNameColor{u"Keys", 0x102030, 0};
  TempDir dir;
  // The file gives twelve rows, Lead, Odd and P2 to P11, and mixes both line endings. After the
  // two recent presets the menu holds 14 items, with Pn at index n + 2, so P10 is item 12.
  std::string text = "Lead,255,300\r\nOdd,green\n";
  for (int n = 2; n < 12; ++n) text += "P" + std::to_string(n) + "," + std::to_string(n) + ",1\n";
  const std::string file = dir.Write("presets.txt", text).string();
  PresetsFileName = UnicodeString(file.begin(), file.end());
  UnicodeString name = u"Strings";
  std::int32_t color = 0x3070D0, color2 = 0, icon = 3;
  S::Then([] {
    TNameEditForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->MenuBtn->Visible());
    EXPECT_FALSE(IsOpen(d->PresetsMenu)) << "a mouse user opens the presets himself";
    ClickOn(d->MenuBtn);
  });
  S::Then([] {
    TNameEditForm* d = Dialog();
    ASSERT_TRUE(IsOpen(d->PresetsMenu));
    TMenuItem* root = d->PresetsMenu->Items();
    ASSERT_EQ(root->Count(), 14);
    // Tag packs the icon into the top byte above the colour: icon 8 with 0x2090E0 gives
    // 0x082090E0. For Lead, 300 modulo 256 is 44, or 0x2C, and 255 is 0xFF, which gives
    // 0x2C0000FF.
    struct Row {
      int Index;
      const char16_t* Caption;
      std::uint32_t Tag;
      TMenuItem::TMenuBreak Break;
    };
    const Row rows[] = {
        {0, u"Brass", 0x082090E0, TMenuItem::mbNone},    {1, u"Keys", 0x00102030, TMenuItem::mbNone},
        {2, u"Lead", 0x2C0000FF, TMenuItem::mbBreak},  // icon 300 taken modulo 256
        {3, u"Odd", 0x00000000, TMenuItem::mbNone},    // not a number: 0
        {12, u"P10", 0x0100000A, TMenuItem::mbBarBreak}, {13, u"P11", 0x0100000B, TMenuItem::mbNone},
    };
    for (const Row& r : rows) {
      TMenuItem* i = root->Items(r.Index);
      EXPECT_EQ(i->Caption(), r.Caption) << r.Index;
      EXPECT_EQ(static_cast<std::uint32_t>(i->Tag()), r.Tag) << r.Index;
      EXPECT_EQ(i->Break(), r.Break) << r.Index;
    }
    // No Enter follows. Choosing a preset closes the dialog as accepted, and the name, colour and
    // icon checked after the call all come from this one item.
    ClickItem(d->PresetsMenu, root->Items(0));
  });
  Guard();
  EXPECT_TRUE(EditNameColorIcon(300, 300, u"Track name", name, color, color2, icon, 0, NDF_Presets));
  EXPECT_EQ(name, u"Brass");
  EXPECT_EQ(color, 0x2090E0);
  EXPECT_EQ(icon, 8);
}

TEST_F(NameDialogs, TouchUsersGetThePresetsAsTheDialogOpens) {
  RecentPresets()[0] = TNameColor{u"Brass", 0x2090E0, 8};
  // Stays set for both calls below, so the second one shows that the device type alone opens
  // nothing without NDF_Presets. TearDown puts it back to 0.
  InputDeviceType = 2;
  UnicodeString name = u"Strings";
  std::int32_t color = 0x3070D0;
  S::Then([] {
    TNameEditForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(IsOpen(d->PresetsMenu));
    QueueKey(VK_ESCAPE);  // closes the menu only
  });
  S::Then([] {
    TNameEditForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(IsOpen(d->PresetsMenu));
    Press(VK_RETURN, u'\r');
  });
  Guard();
  EXPECT_TRUE(EditNameColor(300, 300, u"Name", name, color, 0, NDF_Presets));
  EXPECT_EQ(name, u"Strings");
  Done();

  // Without the presets button nothing opens.
  S::Then([] {
    TNameEditForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(IsOpen(d->PresetsMenu));
    Press(VK_ESCAPE, 0x1B);
  });
  Guard();
  EXPECT_FALSE(EditNameColor(300, 300, u"Name", name, color, 0, 0));
}

TEST_F(NameDialogs, TheColourMenuPreviewsRestoresAndChooses) {
  UnicodeString name = u"Strings";
  std::int32_t color = 0x102030;
  RecentColors()[0] = TNameColor{u"", 0x405060, 0};
  S::Then([] { ClickOn(Dialog()->Color1Btn); });
  S::Then([] {
    TNameEditForm* d = Dialog();
    ASSERT_TRUE(IsOpen(d->ColMenu));
    TMenuItem* root = d->ColMenu->Items();
    // Two commands and ten recent colours come first, at 0 to 11, and the palette starts at 12.
    // The breaks checked at palette entries 0, 25 and 500 fit columns of 25, which makes 21
    // columns for 525 colours.
    ASSERT_EQ(root->Count(), 12 + 525);
    EXPECT_EQ(root->Items(0)->Caption(), u"More colors...");
    EXPECT_LT(root->Items(0)->Tag(), 0);
    EXPECT_EQ(root->Items(1)->Caption(), u"Random color");
    // The dialog was opened with 0x102030, yet the old entry is still first: the recent list takes
    // in the dialog's colour later, not while this menu is showing.
    EXPECT_EQ(root->Items(2)->Tag(), 0x405060);
    EXPECT_EQ(root->Items(2)->Hint(), u"Most recently used color 1");
    EXPECT_EQ(root->Items(3)->Tag(), 0x102030) << "an unused entry shows the colour";
    for (int j : {0, 25, 500}) {
      TMenuItem* i = root->Items(12 + j);
      EXPECT_EQ(i->Break(), TMenuItem::mbBreak) << j;
      EXPECT_EQ(i->Hint(), u"Color " + IntToHex(static_cast<std::uint32_t>(i->Tag()), 6)) << j;
    }
    EXPECT_EQ(root->Items(13)->Break(), TMenuItem::mbNone);
    const POINT p = ItemMiddle(d->ColMenu, root->Items(12 + 30));
    // Only a move, no click, so the next step can tell the preview from a choice.
    zt::testing::MoveMouse(p.x, p.y);
  });
  S::Then([] {
    TNameEditForm* d = Dialog();
    EXPECT_EQ(ButtonColor(d->Color1Btn), d->ColMenu->Items()->Items(12 + 30)->Tag()) << "hovering previews";
    QueueKey(VK_ESCAPE);
  });
  S::Then([] {
    TNameEditForm* d = Dialog();
    EXPECT_FALSE(IsOpen(d->ColMenu));
    EXPECT_EQ(ButtonColor(d->Color1Btn), 0x102030) << "leaving without a click restores";
    ClickOn(d->Color1Btn);
  });
  S::Then([] {
    TNameEditForm* d = Dialog();
    ClickItem(d->ColMenu, d->ColMenu->Items()->Items(12 + 60));
  });
  S::Then([] {
    TNameEditForm* d = Dialog();
    EXPECT_EQ(ButtonColor(d->Color1Btn), d->ColMenu->Items()->Items(12 + 60)->Tag());
    Press(VK_RETURN, u'\r');
  });
  Guard();
  EXPECT_TRUE(EditNameColor(300, 300, u"Name", name, color, 0, 0));
  EXPECT_NE(color, 0x102030);
  // The recent list gets the colour finally accepted, neither the one the dialog started with nor
  // the one that was only previewed.
  EXPECT_EQ(RecentColors()[0].Color, color);
}

TEST_F(NameDialogs, ColourOnlyModeIsAcceptedOnlyByAClickedColour) {
  for (bool click : {false, true}) {
    SCOPED_TRACE(click);
    UnicodeString name = u"Strings";
    // No colour has the value -1, so if the step stops before it picks an item, the comparison
    // after the call fails instead of passing by chance.
    std::int32_t color = 0x102030, picked = -1;
    zt::testing::MoveMouse(500, 400);
    S::Then([&] {
      // Only the menu, at the cursor; the dialog stays hidden.
      TNameEditForm* d = Made();
      ASSERT_NE(d, nullptr);
      EXPECT_FALSE(d->Visible());
      ASSERT_TRUE(IsOpen(d->ColMenu));
      const RECT r = d->ColMenu->LevelWindow(0)->ScreenBounds();
      EXPECT_EQ(r.left, 500);
      EXPECT_TRUE(r.top <= 400 && 400 < r.bottom) << r.top << ".." << r.bottom;
      if (!click) {
        QueueKey(VK_ESCAPE);
        return;
      }
      TMenuItem* item = d->ColMenu->Items()->Items(12 + 100);
      picked = static_cast<std::int32_t>(item->Tag());
      ClickItem(d->ColMenu, item);
    });
    EXPECT_EQ(EditNameColor(-1, -1, u"Name", name, color, 0, NDF_ColorOnly), click);
    // There is no Guard here: once the queue is empty the next wait fails and the menu closes by
    // itself. An empty queue also proves that the step above did run.
    EXPECT_EQ(S::Left(), 0u);
    EXPECT_EQ(color, click ? picked : 0x102030);
    EXPECT_EQ(name, u"Strings");
    Done();
  }
}

TEST_F(NameDialogs, IconOnlyModeChoosesFromTheIconTable) {
  for (bool click : {false, true}) {
    SCOPED_TRACE(click);
    UnicodeString name = u"Strings";
    std::int32_t color = INT_MAX, color2 = 0, icon = 74;
    S::Then([&] {
      TNameEditForm* d = Made();
      ASSERT_NE(d, nullptr);
      EXPECT_FALSE(d->Visible());
      ASSERT_TRUE(IsOpen(d->IconMenu));
      TMenuItem* root = d->IconMenu->Items();
      // 16 headers and 131 icons, the same totals that the MixerIcons test counts in the table.
      ASSERT_EQ(root->Count(), 147);
      TMenuItem* violin = nullptr;
      for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* it = root->Items(i);
        const UnicodeString& c = it->Caption();
        if (it->Tag() == 3) violin = it;
        // Headers: -1 starts a column (but the first), -2 stays in it.
        const TMenuItem::TMenuBreak want = c == u"-Instr" || c == u"-Channel" ? TMenuItem::mbBarBreak
                                                                              : TMenuItem::mbNone;
        if (c == u"-Instr" || c == u"-Channel" || c == u"-Quad" || c == u"-Reset") {
          // Both kinds of header carry the tag -1 in the menu, so the difference between the
          // table's -1 and -2 shows in Break alone.
          EXPECT_EQ(it->Tag(), -1) << U8(c);
          EXPECT_EQ(it->Break(), want) << U8(c);
        }
        EXPECT_EQ(it->Default(), it->Tag() == 74) << i << " the current icon is the default";
      }
      ASSERT_NE(violin, nullptr);
      EXPECT_EQ(violin->Caption(), u"\uF403");
      EXPECT_EQ(violin->Hint(), u"Violin");
      if (click)
        ClickItem(d->IconMenu, violin);
      else
        QueueKey(VK_ESCAPE);
    });
    EXPECT_EQ(EditNameColorIcon(-1, -1, u"Name", name, color, color2, icon, 0, NDF_IconOnly), click);
    EXPECT_EQ(S::Left(), 0u);
    EXPECT_EQ(icon, click ? 3 : 74);
    Done();
  }
}

TEST_F(NameDialogs, TheMiddleButtonAsksTheSystemColourDialog) {
  UnicodeString name = u"Strings";
  std::int32_t color = 0x3070D0;
  zt::testing::ColorDialogState seen;
  zt::testing::SetChooseColorScript([&seen](zt::testing::ColorDialogState& State) {
    // Copied before the answer is written, so seen keeps what the dialog was opened with: the
    // start colour, the flags and the custom colours.
    seen = State;
    State.Color = 0x00FF00;
    return true;
  });
  S::Then([] { ClickOn(Dialog()->Color1Btn, Button::Middle); });
  S::Then([] {
    EXPECT_EQ(ButtonColor(Dialog()->Color1Btn), 0x00FF00);
    Press(VK_RETURN, u'\r');
  });
  Guard();
  EXPECT_TRUE(EditNameColor(300, 300, u"Name", name, color, 0, 0));
  EXPECT_EQ(color, 0x00FF00);
  EXPECT_TRUE(seen.Flags & CC_FULLOPEN);
  EXPECT_EQ(seen.Color, 0x3070D0u);
  // The custom colours walk the hue circle from the start colour.
  float h0 = 0, l0 = 0, s0 = 0, h = 0, l = 0, s = 0;
  ColorToHLS(0x3070D0, h0, l0, s0);
  for (int k : {0, 4, 15}) {
    ColorToHLS(seen.Custom[k], h, l, s);
    // Each custom colour is a sixteenth of the circle further on, and taking off the floor wraps
    // it: a start hue of 0.9 with k = 4 gives 1.15, so 0.15 is expected.
    float expected = h0 + k / 16.0f;
    expected -= std::floor(expected);
    EXPECT_NEAR(h, expected, 0.01) << k;
    EXPECT_NEAR(l, l0, 0.01) << k;
  }
}

TEST_F(NameDialogs, FunctionKeysSetColoursAndTheIconsName) {
  // Every entry is filled because an unused one shows the dialog's own colour. F2 could then draw
  // 0x102030 again, and the check that the colour changed would fail.
  RecentColors().fill(TNameColor{u"", 0x405060, 0});
  UnicodeString name = u"Strings";
  std::int32_t color = 0x102030, color2 = 0x203040, icon = 74;
  S::Then([] { QueueKey(VK_F3, {VK_SHIFT}); });  // the most recent colour into colour 2
  S::Then([] {
    TNameEditForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ButtonColor(d->Color2Btn), 0x405060);
    EXPECT_EQ(ButtonColor(d->Color1Btn), 0x102030);
    QueueKey(VK_F2);
  });
  S::Then([] {
    // A random colour of the two oldest recent colours and the palette.
    TNameEditForm* d = Dialog();
    TMenuItem* root = d->ColMenu->Items();
    bool found = false;
    // Items 10 and 11 are the last two of the ten recent colours and the palette follows from 12,
    // so starting at 10 covers just what F2 may draw from.
    for (int i = 10; i < root->Count(); ++i) found = found || root->Items(i)->Tag() == ButtonColor(d->Color1Btn);
    EXPECT_TRUE(found) << ButtonColor(d->Color1Btn);
    EXPECT_NE(ButtonColor(d->Color1Btn), 0x102030);
    QueueKey(VK_F2, {VK_SHIFT});  // colour 1 copied into colour 2
  });
  S::Then([] {
    TNameEditForm* d = Dialog();
    EXPECT_EQ(ButtonColor(d->Color2Btn), ButtonColor(d->Color1Btn));
    QueueKey(VK_F5);
  });
  S::Then([] {
    TNameEditForm* d = Dialog();
    EXPECT_EQ(d->NameEdit->MemoText(), u"Automation");
    EXPECT_EQ(d->NameEdit->SelText(), u"Automation");
    Press(VK_RETURN, u'\r');
  });
  Guard();
  EXPECT_TRUE(EditNameColorIcon(300, 300, u"Name", name, color, color2, icon, 0, NDF_Color2));
  EXPECT_EQ(name, u"Automation");
  EXPECT_EQ(color2, color);
  EXPECT_EQ(icon, 74);
}

TEST(MixerIcons, HintsByCodeAndTheTable) {
  const struct {
    std::int32_t Code;
    const char16_t* Hint;
  } cases[] = {{74, u"Automation"}, {239, u"High Hat"}, {0, u""}, {-1, u""}, {240, u""}, {1, u"Dry guitar"}};
  for (const auto& c : cases) EXPECT_EQ(MixerIconHint(c.Code), c.Hint) << c.Code;
  int headers = 0, icons = 0;
  // The conditional yields the chosen counter itself, not a copy, so the increment counts either a
  // header, which has a negative code, or an icon.
  for (const TMixerIcon& i : MixerIcons()) (i.Code < 0 ? headers : icons)++;
  EXPECT_EQ(headers, 16);
  EXPECT_EQ(icons, 131);
}

TEST_F(NameDialogs, TheDialogSitsAtThePointOrTheCursorInsideTheWorkArea) {
  struct Case {
    int X, Y;  // -1: at the cursor
    POINT Cursor;
  };
  // The first two cases fit on the screen; the third runs into the bottom right corner of the work
  // area and the last into the top left, so both ends of the clamp are used.
  for (const Case& c :
       {Case{300, 300, {0, 0}}, Case{-1, -1, {500, 400}}, Case{1020, 765, {0, 0}}, Case{-1, -1, {5, 5}}}) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y << " cursor " << c.Cursor.x << "," << c.Cursor.y);
    zt::testing::MoveMouse(c.Cursor.x, c.Cursor.y);
    zt::testing::PumpMessages();
    UnicodeString name = u"Strings";
    S::Then([c] {
      TNameEditForm* d = Dialog();
      ASSERT_NE(d, nullptr);
      const TCustomWPForm::TBounds b = d->GetContentBounds();
      RECT work = Screen->WorkAreaRect();
      const int inset = d->NCBorder().top + 1;
      // The negative amounts shrink the area on each side by the border and one pixel, because the
      // bounds compared below are those of the content without its frame.
      InflateRect(&work, -inset, -inset);
      const int gap = GetDispMetrics(d)->Scale(9);
      // Where it asks to go, then kept inside the work area.
      const POINT field = d->NameEdit->ClientToScreen(POINT{0, d->NameEdit->Height() / 2});
      // At the cursor, the content's bottom right corner lies gap pixels beyond it: with the
      // cursor at 500, a gap of 9 and a width of 200, the left edge is wanted at 309.
      const int wantX = c.X == -1 ? c.Cursor.x + gap - b.W : c.X;
      // With a given Y, the distance from the content's top to the middle of the field is measured
      // on the open dialog. If the top is at 280 and the field's middle at 300, Y = 765 asks for a
      // top of 745, which is then clamped.
      const int wantY = c.X == -1 ? c.Cursor.y + gap - b.H : b.Y + c.Y - field.y;
      EXPECT_EQ(b.X, std::clamp<int>(wantX, work.left, work.right - b.W));
      EXPECT_EQ(b.Y, std::clamp<int>(wantY, work.top, work.bottom - b.H));
      if (c.X == 300) {
        EXPECT_NEAR(field.y, 300, 1) << "Y is the middle of the name field";
      }
      Press(VK_ESCAPE, 0x1B);
    });
    Guard();
    EXPECT_FALSE(EditName(c.X, c.Y, u"Name", name, 0, 0));
    Done();
  }
}

TEST_F(NameDialogs, APictureOfANameBeingEdited) {
  UnicodeString name = u"Strings";
  std::int32_t color = 0x3070D0, color2 = 0x60A040, icon = 3;
  RecentPresets()[0] = TNameColor{u"Brass", 0x2090E0, 8};
  S::Then([] {
    TNameEditForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    // End drops the initial selection of the whole name, so the text is appended to give "Strings
    // section". Three steps left with Shift then select "ion".
    QueueKey(VK_END);
    QueueText(u" section");
    QueueKey(VK_LEFT, {VK_SHIFT});
    QueueKey(VK_LEFT, {VK_SHIFT});
    QueueKey(VK_LEFT, {VK_SHIFT});
  });
  S::Then([] {
    TNameEditForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->NameEdit->SelText(), u"ion");
    EXPECT_EQ(d->NameEdit->CaretAlpha(), 256) << "the caret shows right after the key";
    TDIB* pic = Composed(d, d->Width(), d->Height());
    const std::string path = (BinDir() / "name_dialog.png").string();
    // The picture is not compared with a reference; the test only checks that it could be written.
    // The bitmap from Composed is freed here, after its rows have been read.
    EXPECT_TRUE(zt::platform::WritePng(path, reinterpret_cast<const std::uint32_t*>(pic->ScanLine(0)), pic->Width,
                                       pic->Height, pic->Stride));
    pic->Free();
    Press(VK_ESCAPE, 0x1B);
  });
  Guard();
  EXPECT_FALSE(EditNameColorIcon(300, 300, u"Track name", name, color, color2, icon, 0, NDF_Presets | NDF_Color2));
}

}  // namespace
