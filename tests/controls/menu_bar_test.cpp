// The menu bar: its items across the bar, the hot item, and its submenus
// opened by a press and switched by sliding along the bar or by the arrow
// keys, each after the loop of the one before has returned.
#include <gtest/gtest.h>

#include "controls/menu_bar.h"
#include "menu_test_support.h"

namespace zt::test {
namespace {

using S = MenuScript;

class MenuBarTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    Bars = TQuickPopupMenu::Create(nullptr);
    File = Item(Bars->Items(), u"&File");
    Item(File, u"Open");
    Edit = Item(Bars->Items(), u"&Edit");
    Item(Edit, u"Cut");
    Item(Bars->Items(), u"-");
    Help = Item(Bars->Items(), u"&Help");
    Item(Help, u"About");
    for (TMenuItem* i : {File, Edit, Help}) i->OnClick = TNotifyEvent{};
    Form = TLogForm::Make(100, 100, 400, 200);
    Bar = TNewMenu::Create(Form);
    Bar->SetParent(Form);
    Bar->SetBounds(0, 0, 400, 20);
    Bar->SetMirrorMenu(Bars);
    Bar->OnPopup = TNotifyEvent::Bind<&MenuBarTest::Popped>(this);
    Form->Show();
    Bars->OnSelectItem = TOnSelectItem::Bind<&MenuBarTest::Selected>(this);
  }
  void TearDown() override {
    Form->Free();
    Bars->Free();
    MenuTest::TearDown();
  }
  POINT BarPoint(int Index) const {
    const TNewMenuItem& it = Bar->Items()[Index];
    return Bar->ClientToScreen(POINT{(it.Left + it.Right) / 2, 10});
  }

 public:
  void Popped(TObject*) { ++Popups; }
  // The root of each opening is announced first.
  void Selected(TObject*, TMenuItem* I) {
    if (I && I->Parent() == Bars->Items()) Roots.push_back(I);
  }

 protected:
  TQuickPopupMenu* Bars = nullptr;
  TQuickMenuItem *File = nullptr, *Edit = nullptr, *Help = nullptr;
  TLogForm* Form = nullptr;
  TNewMenu* Bar = nullptr;
  int Popups = 0;
  std::vector<TMenuItem*> Roots;
};

TEST_F(MenuBarTest, ItemsFillTheBarAndOnlyItemsCanBeHot) {
  const std::vector<TNewMenuItem>& items = Bar->Items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].Caption, u"EDIT");
  EXPECT_EQ(items[0].Left, 0);
  for (std::size_t i = 1; i < items.size(); ++i) EXPECT_EQ(items[i].Left, items[i - 1].Right);
  EXPECT_EQ(items.back().Right, Bar->Width());
  EXPECT_TRUE(Bar->SetHotIndex(0));
  EXPECT_FALSE(Bar->SetHotIndex(0));
  EXPECT_FALSE(Bar->SetHotIndex(2));  // the separator
  EXPECT_EQ(Bar->HotIndex(), 0);
  EXPECT_TRUE(Bar->SetHotIndex(-1));

  // Moving over the bar without a press opens nothing.
  const POINT p = BarPoint(1);
  zt::testing::MoveMouse(p.x, p.y);
  PumpAll();
  EXPECT_EQ(Popups, 0);
  EXPECT_EQ(Bar->HotIndex(), -1);

  // A bar of one item has nowhere to go; a menu that is no quick menu is
  // shown but opens nothing; no menu, no items.
  TQuickPopupMenu* one = TQuickPopupMenu::Create(nullptr);
  Item(one->Items(), u"Only");
  Bar->SetMirrorMenu(one);
  ASSERT_EQ(Bar->Items().size(), 1u);
  Bar->SetHotIndex(0);
  Bar->Perform(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(Bar->HotIndex(), 0);
  TPopupMenu* plain = TPopupMenu::Create(nullptr);
  TMenuItem* sub = TMenuItem::Create(plain);
  sub->SetCaption(u"Plain");
  plain->Items()->Add(sub);
  Bar->SetMirrorMenu(plain);
  ASSERT_EQ(Bar->Items().size(), 1u);
  Bar->SetHotIndex(0);
  Bar->OpenHotMenu();
  EXPECT_EQ(OpenMenu, nullptr);
  Bar->SetMirrorMenu(nullptr);
  EXPECT_TRUE(Bar->Items().empty());
  plain->Free();
  one->Free();
}

TEST_F(MenuBarTest, APressOpensASubmenuAndSlidingOrArrowKeysSwitchIt) {
  TQuickPopupMenuWindow* seen = nullptr;
  S::Then([&] {
    zt::testing::ReleaseButton(zt::testing::Button::Left);
    ASSERT_NE(OpenMenu, nullptr);
    EXPECT_EQ(MenuBar, Bar);
    EXPECT_TRUE(Bar->Opening());
    seen = Bars->FirstWindow;
    ASSERT_NE(seen, nullptr);
    // Below the bar, over its bottom line, at the item's left.
    const int lw = GetDispMetrics(Bar)->FLineWidth;
    EXPECT_EQ(seen->ScreenBounds().top, Bar->ClientToScreen(POINT{0, Bar->Height() - lw}).y);
    EXPECT_EQ(seen->ScreenBounds().left, Bar->ClientToScreen(POINT{0, 0}).x);
    const POINT p = BarPoint(1);
    zt::testing::MoveMouse(p.x, p.y);  // slide to Edit
  });
  S::Then([&] { Key(VK_RIGHT); });  // Edit's submenu has no hot item: the bar moves on
  S::Then([&] { Key(VK_RIGHT); });  // wraps round to File
  S::Then([&] { Key(VK_ESCAPE); });
  const POINT p = BarPoint(0);
  zt::testing::MoveMouse(p.x, p.y);
  zt::testing::PressButton(zt::testing::Button::Left);
  PumpAll();
  EXPECT_EQ(S::Left(), 0u);
  EXPECT_EQ(Roots, (std::vector<TMenuItem*>{File, Edit, Help, File}));
  EXPECT_GE(Popups, 1);
  EXPECT_EQ(OpenMenu, nullptr);
  EXPECT_EQ(MenuBar, nullptr);
  EXPECT_FALSE(Bar->Opening());
  EXPECT_EQ(Bar->HotIndex(), -1);
}

}  // namespace
}  // namespace zt::test
