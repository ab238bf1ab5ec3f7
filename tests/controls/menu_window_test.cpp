// The level windows: columns, placement on the work area of each monitor and
// the flip to the other side of the parent item, the scroll bar of a menu
// wider than the screen, the first hot item, hidden items, level opacities,
// and the painted hot item and check mark.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "menu_test_support.h"
#include "support/geometry.h"
#include "win/paint.h"

namespace zt::test {
namespace {

class MenuWindowTest : public MenuTest {
 protected:
  void TearDown() override {
    if (Menu->LevelWindows.Count > 0) Menu->CloseWindows(nullptr);
    MenuTest::TearDown();
  }
  // The first level at (X, Y) as the loop opens it, without running the loop.
  TQuickPopupMenuWindow* OpenAt(int X, int Y) {
    Menu->SetPopupPoint(POINT{X, Y});
    Menu->RootItem = Menu->Items();
    Menu->FirstWindow = Menu->OpenWindow(Menu->Items(), X, Y, 0);
    return Menu->FirstWindow;
  }
  static RECT Bounds(TQuickPopupMenuWindow* W) { return W->ScreenBounds(); }
  // The work area of the default screen (1024 x 768 less the task bar).
  static constexpr int kWorkBottom = 768 - 40;
};

TEST_F(MenuWindowTest, PlacementKeepsInsideTheWorkAreaOfTheMonitorOfThePopupPoint) {
  // Near the right and bottom edges of the work area.
  TQuickPopupMenuWindow* w = OpenAt(1010, 700);
  ASSERT_NE(w, nullptr);
  const int bw = w->Prop->BorderWidth;
  RECT r = Bounds(w);
  EXPECT_EQ(r.right, 1024 - ScreenMargins.right);
  EXPECT_EQ(r.bottom, kWorkBottom - ScreenMargins.bottom - 2 * bw);
  Menu->CloseWindows(nullptr);

  // Near the top-left corner.
  w = OpenAt(-50, -50);
  r = Bounds(w);
  EXPECT_EQ(r.left, ScreenMargins.left);
  EXPECT_EQ(r.top, ScreenMargins.top);
  Menu->CloseWindows(nullptr);

  // On a second monitor, near its left edge: that monitor's work area holds.
  std::vector<zt::platform::MonitorSetup> monitors{{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 728}},
                                                   {RECT{1024, 0, 2048, 768}, RECT{1024, 100, 2048, 768}}};
  zt::platform::SetMonitors(&monitors);
  w = OpenAt(1030, 50);
  r = Bounds(w);
  EXPECT_EQ(r.left, 1030);
  EXPECT_EQ(r.top, 100 + ScreenMargins.top);
  Menu->CloseWindows(nullptr);
  zt::platform::SetMonitors(nullptr);
}

TEST_F(MenuWindowTest, AlignmentsPlaceTheFirstLevelAroundThePopupPoint) {
  struct Case {
    TPopupAlignment Alignment;
    TPopupAlign PopupAlign;
    int DX, DY;  // the expected top-left less the point, in window widths and heights (x2)
  };
  const Case cases[] = {
      {paLeft, Popup_Right, 0, 0}, {paRight, Popup_Right, -2, 0}, {paCenter, Popup_Right, -1, 0},
      {paLeft, Popup_Left, -2, 0}, {paLeft, Popup_Top, 0, -2},
  };
  for (const Case& c : cases) {
    Menu->SetAlignment(c.Alignment);
    Menu->PopupAlign = c.PopupAlign;
    TQuickPopupMenuWindow* w = OpenAt(500, 400);
    const RECT r = Bounds(w);
    const int e = r.right - r.left, h = r.bottom - r.top;
    SCOPED_TRACE(static_cast<int>(c.Alignment) * 10 + c.PopupAlign);
    // paRight ends one pixel right of the point.
    const int expectX = c.DX == -2 && c.Alignment == paRight ? 500 + 1 - e : 500 + c.DX * e / 2;
    EXPECT_EQ(r.left, expectX);
    EXPECT_EQ(r.top, 400 + c.DY * h / 2);
    Menu->CloseWindows(nullptr);
  }
}

TEST_F(MenuWindowTest, ASubmenuWithoutRoomOnTheRightFlipsAndItsOwnSubmenusFollow) {
  TMenuItem* deep = Item(SubA, u"deep");
  SubA->OnClick = TNotifyEvent{};
  // Room on the right: the submenu's first item lines up with its parent item.
  TQuickPopupMenuWindow* first = OpenAt(100, 100);
  Menu->SelectItem(Sub, true, TShiftState{});
  ASSERT_EQ(Levels(), 2);
  const RECT item = first->ItemScreenRect(Sub);
  TQuickPopupMenuWindow* sub = Level(1);
  EXPECT_EQ(sub->ItemScreenRect(SubA).top, item.top);
  EXPECT_GE(Bounds(sub).left, item.right);
  EXPECT_FALSE(sub->Prop->OpensLeft);
  Menu->CloseWindows(nullptr);

  // At the right edge the submenu opens on the left of its parent item.
  first = OpenAt(2000, 100);
  Menu->SelectItem(Sub, true, TShiftState{});
  ASSERT_EQ(Levels(), 2);
  sub = Level(1);
  const RECT right = first->ItemScreenRect(Sub);
  EXPECT_EQ(Bounds(sub).right, right.left + 1);
  EXPECT_TRUE(sub->Prop->OpensLeft);
  // ... and its own submenu continues to the left.
  Menu->SelectItem(SubA, true, TShiftState{});
  ASSERT_EQ(Levels(), 3);
  EXPECT_EQ(Bounds(Level(2)).right, sub->ItemScreenRect(SubA).left + 1);
  EXPECT_EQ(Level(2)->Item, SubA);
  EXPECT_EQ(Level(2)->Item->Items(0), deep);
}

TEST_F(MenuWindowTest, AMenuTallerAndWiderThanTheScreenSplitsIntoColumnsAndScrolls) {
  zt::platform::SetScreenSize(400, 540);  // a 400 x 500 work area
  Menu->Items()->Clear();
  for (int i = 0; i < 40; ++i) {
    std::u16string caption = u"A menu item with a long caption ";
    caption += static_cast<char16_t>(u'0' + i / 10);
    caption += static_cast<char16_t>(u'0' + i % 10);
    Item(Menu->Items(), caption.c_str());
  }
  TQuickPopupMenuWindow* w = OpenAt(10, 10);
  ASSERT_NE(w, nullptr);
  const int bw = w->Prop->BorderWidth;
  ASSERT_GE(w->ColumnCount, 2);
  for (int c = 0; c < w->ColumnCount; ++c) {
    int top = INT_MAX, bottom = 0;
    for (const TMenuInfo& info : w->Infos)
      if (info.Column == c) {
        top = std::min<int>(top, info.Rect.top);
        bottom = std::max<int>(bottom, info.Rect.bottom);
      }
    EXPECT_LE(bottom - top, 500 - 13 - 2 * bw) << c;
  }
  // The columns do not fit across: the window takes the width it may have
  // and the scroll bar covers the rest.
  int wt = 2 * bw + w->Prop->Margins.left + w->Prop->Margins.right;
  for (int c = 0; c < w->ColumnCount; ++c) wt += w->Columns[c].Width + (c + 1 < w->ColumnCount ? w->Columns[c].Gap : 0);
  const RECT r = Bounds(w);
  EXPECT_EQ(r.right - r.left, 400 - 2);
  ASSERT_TRUE(w->ScrollBar->Visible());
  EXPECT_EQ(w->ScrollBar->MoveMax() - w->ScrollBar->MoveMin(), wt - (r.right - r.left));
  EXPECT_EQ(w->ScrollBar->Top() + w->ScrollBar->Height(), w->ClientHeight() - bw);

  // Making the last item hot scrolls it into view.
  TMenuItem* last = Menu->Items()->Items(39);
  w->SetHotItem(last, true, true);
  EXPECT_GT(w->ScrollPos, 0);
  const RECT shown = w->ItemClientRect(last);
  EXPECT_LE(shown.right, w->ClientWidth() - bw);
  EXPECT_GE(shown.left, bw);
}

TEST_F(MenuWindowTest, BreaksGapsAndTheLeastWidthShapeTheColumns) {
  Quit->SetBreak(TMenuItem::mbBarBreak);
  TQuickPopupMenuWindow* w = OpenAt(100, 100);
  ASSERT_EQ(w->ColumnCount, 2);
  const TQuickMenuProp* p = w->Prop;
  EXPECT_EQ(w->Columns[0].Gap, p->ColumnGap + p->Margins.left + p->Margins.right);
  EXPECT_EQ(w->InfoOf(Quit)->Rect.left, w->InfoOf(Open)->Rect.right + w->Columns[0].Gap);
  Menu->CloseWindows(nullptr);

  // A break on the very first item opens no empty column before it.
  Quit->SetBreak(TMenuItem::mbNone);
  Open->SetBreak(TMenuItem::mbBarBreak);
  w = OpenAt(100, 100);
  EXPECT_EQ(w->ColumnCount, 1);
  EXPECT_EQ(w->InfoOf(Open)->Rect.left, p->BorderWidth + p->Margins.left);
  Menu->CloseWindows(nullptr);
  Open->SetBreak(TMenuItem::mbNone);

  Quit->SetBreak(TMenuItem::mbBreak);
  DefaultMenuProp->MinWidth = 600;
  w = OpenAt(100, 100);
  DefaultMenuProp->MinWidth = 0;
  EXPECT_EQ(w->Columns[0].Gap, p->BorderWidth + p->Margins.left + p->Margins.right);
  EXPECT_EQ(Bounds(w).right - Bounds(w).left, 600);
  EXPECT_EQ(w->InfoOf(Quit)->Rect.right, 600 - w->Prop->BorderWidth - w->Prop->Margins.right);
}

TEST_F(MenuWindowTest, TheFirstHotItemHiddenItemsAndADefaultSubmenu) {
  // Every item a radio item: the checked one is hot.
  TQuickPopupMenu* radios = TQuickPopupMenu::Create(nullptr);
  TMenuItem* second = nullptr;
  for (const char16_t* c : {u"Low", u"Mid", u"High"}) {
    TMenuItem* i = Item(radios->Items(), c);
    i->SetRadioItem(true);
    if (c[0] == u'M') second = i;
  }
  second->SetChecked(true);
  radios->RootItem = radios->Items();
  TQuickPopupMenuWindow* w = radios->OpenWindow(radios->Items(), 100, 100, 0);
  EXPECT_EQ(w->HotItem, second);
  radios->CloseWindows(nullptr);
  radios->Free();

  // An item for the first level only; a default item with a submenu opens
  // it with its level.
  SubB->SetFlags(TQuickMenuItemFlags{qmfHideIfChild});
  TQuickMenuItem* top = Item(Menu->Items(), u"Top only");
  top->SetFlags(TQuickMenuItemFlags{qmfHideIfChild});
  Sub->SetDefault(true);
  w = OpenAt(100, 100);
  EXPECT_EQ(w->HotItem, Sub);
  ASSERT_EQ(Levels(), 2);
  EXPECT_TRUE(top->Visible());
  EXPECT_FALSE(SubB->Visible());
  EXPECT_TRUE(RectIsEmpty(Level(1)->InfoOf(SubB)->Rect));
  EXPECT_EQ(Level(1)->ItemAt(10, Level(1)->ClientHeight() - 4), nullptr);
}

TEST_F(MenuWindowTest, LevelsBelowTheOneUnderTheMouseFade) {
  if (MenuBlendLevel == 0) GTEST_SKIP() << "menus are opaque here";
  SubA->OnClick = TNotifyEvent{};
  Item(SubA, u"deep");
  OpenAt(100, 100);
  Menu->SelectItem(Sub, true, TShiftState{});
  Menu->SelectItem(SubA, true, TShiftState{});
  ASSERT_EQ(Levels(), 3);
  Menu->SetHotWindow(Level(2));
  EXPECT_EQ(Level(2)->TargetAlpha, 251);
  EXPECT_EQ(Level(1)->TargetAlpha, 211);
  EXPECT_EQ(Level(0)->TargetAlpha, 171);
  Menu->SetHotWindow(Level(1));
  EXPECT_EQ(Level(2)->TargetAlpha, 251);
  EXPECT_EQ(Level(1)->TargetAlpha, 251);
  EXPECT_EQ(Level(0)->TargetAlpha, 211);
  // Without the option every level keeps its own opacity.
  Menu->SetOptions(TQuickPopupOptions{});
  EXPECT_EQ(Level(0)->TargetAlpha, 251);
  // The fades reach their targets on the animation timer.
  Menu->SetOptions(TQuickPopupOptions{poMultiAlphaBlend});
  Wait(3000);
  PumpAll();
  EXPECT_EQ(Level(0)->Opacity(), 211);
}

// Opaque windows, so that pixels show the colours exactly.
struct TOpaque {
  void Open(TObject*, TQuickPopupMenuWindow* W) { W->Prop->Alpha = 255; }
};

TEST_F(MenuWindowTest, TheHotItemAndACheckMarkArePainted) {
  TOpaque opaque;
  Menu->OnOpenWindow = TOnOpenWindow::Bind<&TOpaque::Open>(&opaque);
  Quit->SetChecked(true);
  TQuickPopupMenuWindow* w = OpenAt(100, 100);
  w->SetHotItem(Open, false, false);
  PumpAll();
  zt::platform::WindowImage img;
  ASSERT_TRUE(zt::platform::CaptureWindowPixels(w->Handle(), img));
  const TQuickMenuProp* p = w->Prop;
  auto colourAt = [&](TMenuItem* I, int X, int Y) {
    const RECT r = w->ItemClientRect(I);
    return img.At(r.left + X, r.top + Y) & 0xFFFFFF;
  };
  auto inkIn = [&](TMenuItem* I, int From, int To) {
    const RECT r = w->ItemClientRect(I);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left + From; x < r.left + To; ++x)
        if ((img.At(x, y) & 0xFFFFFF) != (WinColorToPixel(p->BackColor) & 0xFFFFFF)) ++n;
    return n;
  };
  const int arrowEnd = w->ItemClientRect(Open).right - w->ItemClientRect(Open).left - 1;
  // The hot item's background, away from its text; the others on the window's.
  EXPECT_EQ(colourAt(Open, arrowEnd, 1), WinColorToPixel(p->HotBackColor) & 0xFFFFFF);
  EXPECT_EQ(colourAt(Quit, arrowEnd, 1), WinColorToPixel(p->BackColor) & 0xFFFFFF);
  // The check mark in the check column of the checked item, none beside
  // the unchecked leaf.
  ASSERT_TRUE(w->ShowCheckColumn);
  EXPECT_GT(inkIn(Quit, 0, p->CheckColumnWidth), 4);
  const TMenuItem* disabled = Disabled;
  EXPECT_EQ(inkIn(const_cast<TMenuItem*>(disabled), 0, p->CheckColumnWidth), 0);
  // The frame.
  EXPECT_EQ(img.At(0, 0) & 0xFFFFFF, WinColorToPixel(p->FrameColor) & 0xFFFFFF);
}

}  // namespace
}  // namespace zt::test
