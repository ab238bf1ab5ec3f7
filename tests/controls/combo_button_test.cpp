// The combo button: values against item indexes, the caption, the list
// opened by a press below the button, the choice with its one OnChange,
// BeforePopup moving and widening the list, the least width given back, and
// the wheel and extra buttons stepping through sorted items.
#include <gtest/gtest.h>

#include <vector>

#include "controls/combo_button.h"
#include "gui/quick_input.h"
#include "menu_test_support.h"

namespace zt::test {
namespace {

using S = MenuScript;

class ComboTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    Form = TLogForm::Make(200, 200, 300, 100);
    Combo = TQuickCombo::Create(Form);
    Combo->SetParent(Form);
    Combo->SetBounds(10, 10, 120, 24);
    Combo->OnChange = TNotifyEvent::Bind<&ComboTest::Changed>(this);
    Form->Show();
  }
  void TearDown() override {
    Form->Free();
    MenuTest::TearDown();
  }
  void Lines(std::initializer_list<const char16_t*> L) {
    auto* s = TStringList::Create();
    for (const char16_t* l : L) s->Add(l);
    Combo->SetItems(s);
    s->Free();
  }
  POINT ComboPoint(int X, int Y) const { return Combo->ClientToScreen(POINT{X, Y}); }
  // Presses the left button on the combo; the list's loop runs the script.
  void PressCombo() {
    Wait(1000);  // never a double click with the press before
    const POINT p = ComboPoint(20, 12);
    zt::testing::MoveMouse(p.x, p.y);
    zt::testing::PressButton(zt::testing::Button::Left);
    PumpAll();
  }
  static TQuickPopupMenuWindow* List() {
    TQuickPopupMenu* m = TQuickCombo::SharedMenu();
    return m && m->LevelWindows.Count > 0 ? m->LevelWindow(0) : nullptr;
  }
  // Queues the step that finds the list of "pear", "apple", "fig" sorted
  // and chooses its last line.
  static void ChooseLastOfSortedList() {
    S::Then([] {
      TQuickPopupMenuWindow* w = List();
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->Item->Items(0)->Caption(), u"apple");
      EXPECT_EQ(w->Item->Items(2)->Caption(), u"pear");
      Key(VK_END);
      Key(VK_RETURN);
    });
  }
  static POINT ItemPoint(int Index) { return ItemMiddle(TQuickCombo::SharedMenu(), List()->Item->Items(Index)); }

 public:
  void Changed(TObject*) { ++Changes; }
  void MoveAndWiden(TObject*, POINT& P) {
    P.x += 30;
    P.y += 5;
    DefaultMenuProp->MinWidth = 300;
  }

 protected:
  TLogForm* Form = nullptr;
  TQuickCombo* Combo = nullptr;
  int Changes = 0;
};

TEST_F(ComboTest, ValuesCountOnlySelectableLinesAndTheCaptionFollows) {
  Lines({u"A", u"-Banks", u"B", u"-", u"R&B"});
  EXPECT_EQ(Combo->GetValueCount(), 3);
  EXPECT_EQ(Combo->Max(), 2);
  Combo->SetItemIndex(2);
  EXPECT_EQ(Combo->Value(), 1);
  EXPECT_EQ(Combo->Caption(), u"B");
  EXPECT_EQ(Combo->GetItemIndex(), 2);
  EXPECT_EQ(Combo->ItemIndexFromValue(2), 4);
  Combo->SetValue(2);
  EXPECT_EQ(Combo->Caption(), u"R&&B");  // shown literally
  // Setting the same value again still takes the caption from the lines.
  Combo->Items()->BeginUpdate();
  Combo->Items()->Put(4, u"R&D");
  Combo->Items()->EndUpdate();
  Combo->SetValue(2);
  EXPECT_EQ(Combo->Caption(), u"R&&D");
  EXPECT_EQ(Changes, 0);  // none of this came from the user

  // One line: no arrow, no list; a second line brings the arrow back.
  Lines({u"Only"});
  EXPECT_FALSE(Combo->Options().Contains(tbDownArrow));
  S::Then([] { ADD_FAILURE() << "a one-line combo opened a list"; });
  PressCombo();
  zt::testing::ReleaseButton(zt::testing::Button::Left);
  PumpAll();
  EXPECT_EQ(S::Left(), 1u);
  S::Steps().clear();
  Combo->Items()->Add(u"Second");
  EXPECT_TRUE(Combo->Options().Contains(tbDownArrow));
}

TEST_F(ComboTest, APressOpensTheListBelowAndAChoiceSetsTheIndexWithOneChange) {
  Lines({u"First", u"-Group", u"Second", u"Third"});
  Combo->SetItemIndex(0);
  S::Then([&] {
    TQuickPopupMenuWindow* w = List();
    ASSERT_NE(w, nullptr);
    // Below the button, as wide as its edge, the current line the default.
    const RECT r = w->ScreenBounds();
    int from = 0, span = 0;
    Combo->GetPopupEdgeSpan(Popup_Bottom, from, span);
    EXPECT_EQ(r.left, ComboPoint(from, 0).x);
    EXPECT_EQ(r.top, ComboPoint(0, Combo->Height() - Combo->GetBorderWidth()).y);
    EXPECT_GE(r.right - r.left, span);
    EXPECT_TRUE(w->Item->Items(0)->Default());
    EXPECT_EQ(MenuItemLineKind(w->Item->Items(1)), mlHeader);
    EXPECT_TRUE(Combo->Down());
    zt::testing::ReleaseButton(zt::testing::Button::Left);
  });
  S::Then([&] {
    Wait(1000);
    const POINT p = ItemPoint(3);
    zt::testing::Click(p.x, p.y);
  });
  PressCombo();
  EXPECT_EQ(S::Left(), 0u);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Combo->GetItemIndex(), 3);
  EXPECT_EQ(Combo->Value(), 2);
  EXPECT_EQ(Combo->Caption(), u"Third");
  EXPECT_FALSE(Combo->Down());
  EXPECT_EQ(DefaultMenuProp->MinWidth, 0);
}

TEST_F(ComboTest, BeforePopupMovesAndWidensTheListAndTheLeastWidthComesBack) {
  Lines({u"One", u"Two"});
  Combo->BeforePopup = TBeforePopup::Bind<&ComboTest::MoveAndWiden>(this);
  S::Then([&] {
    TQuickPopupMenuWindow* w = List();
    ASSERT_NE(w, nullptr);
    int from = 0, span = 0;
    Combo->GetPopupEdgeSpan(Popup_Bottom, from, span);
    const RECT r = w->ScreenBounds();
    EXPECT_EQ(r.left, ComboPoint(from + 30, 0).x);
    EXPECT_EQ(r.top, ComboPoint(0, Combo->Height() - Combo->GetBorderWidth() + 5).y);
    EXPECT_EQ(r.right - r.left, 300);
    Key(VK_ESCAPE);
  });
  PressCombo();
  EXPECT_EQ(S::Left(), 0u);
  EXPECT_EQ(DefaultMenuProp->MinWidth, 0);
  EXPECT_EQ(Changes, 0);
}

TEST_F(ComboTest, TheWheelAndTheExtraButtonsStepAndWrapInSortedOrder) {
  Combo->SetOptions2(TTransBtnOptions2{tbSorted});
  Lines({u"pear", u"apple", u"fig"});  // sorted: apple (1), fig (2), pear (0)
  Combo->SetItemIndex(1);
  // The wheel as the form under the cursor routes it to the control there.
  auto wheel = [&](int Delta) {
    const POINT p = ComboPoint(20, 12);
    TMessage m{WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(Delta)) << 16,
               MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)), 0};
    DeliverMouseWheel(Combo, m);
    EXPECT_EQ(m.Result, 1);
    return Combo->GetItemIndex();
  };
  EXPECT_EQ(wheel(-120), 2);  // toward the user: the next in sorted order
  EXPECT_EQ(wheel(-120), 0);
  EXPECT_EQ(wheel(-120), 1);  // wraps round
  EXPECT_EQ(wheel(120), 0);
  EXPECT_EQ(Changes, 4);

  // The extra buttons step by value, wrapping too.
  Combo->SetValue(2);
  const POINT p = ComboPoint(20, 12);
  zt::testing::MoveMouse(p.x, p.y);
  zt::testing::PressButton(zt::testing::Button::X1);
  zt::testing::ReleaseButton(zt::testing::Button::X1);
  PumpAll();
  EXPECT_EQ(Combo->Value(), 0);  // from the last value round to the first
  EXPECT_EQ(Changes, 5);

  // The list shows the lines sorted; a choice selects the right line.
  ChooseLastOfSortedList();
  PressCombo();
  // The list closed before the button came up: the fading choice keeps no
  // capture, so the release and the next press reach the combo.
  EXPECT_EQ(GetCapture(), nullptr);
  zt::testing::ReleaseButton(zt::testing::Button::Left);
  PumpAll();
  EXPECT_EQ(Combo->Caption(), u"pear");
  EXPECT_EQ(Combo->GetItemIndex(), 0);

  // A line added to the list directly takes its sorted place: choosing it
  // selects it, not the line that was there before.
  Combo->Items()->Add(u"banana");  // sorted: apple, banana, fig, pear

  S::Then([&] {
    Key(VK_HOME);
    Key(VK_DOWN);
    Key(VK_RETURN);
  });
  PressCombo();
  EXPECT_EQ(S::Left(), 0u);
  EXPECT_EQ(Combo->Caption(), u"banana");
  EXPECT_EQ(Combo->GetItemIndex(), 3);
}

TEST_F(ComboTest, SortingSwitchedOnAfterTheLinesStepsTheWheelInSortedOrder) {
  Lines({u"pear", u"fig", u"apple"});  // sorted: apple (2), fig (1), pear (0)
  Combo->SetOptions2(TTransBtnOptions2{tbSorted});
  Combo->SetItemIndex(2);
  const POINT p = ComboPoint(20, 12);
  std::vector<int> steps;
  for (int i = 0; i < 3; ++i) {
    TMessage m{WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(-120)) << 16,
               MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)), 0};
    DeliverMouseWheel(Combo, m);
    steps.push_back(Combo->GetItemIndex());
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 0, 2}));  // unsorted it would be 0, 1, 2
}

TEST_F(ComboTest, SortingSwitchedOnAfterTheLinesChoosesTheLineTheListShows) {
  Lines({u"pear", u"apple", u"fig"});
  Combo->SetOptions2(TTransBtnOptions2{tbSorted});
  Combo->SetItemIndex(1);
  ChooseLastOfSortedList();
  PressCombo();
  zt::testing::ReleaseButton(zt::testing::Button::Left);
  PumpAll();
  EXPECT_EQ(S::Left(), 0u);
  EXPECT_EQ(Combo->Caption(), u"pear");
  EXPECT_EQ(Combo->GetItemIndex(), 0);
}

}  // namespace
}  // namespace zt::test
