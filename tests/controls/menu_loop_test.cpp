// The popup menu's loop, driven through the test-input API and the manual
// clock: keys, accelerators, hover delays, clicks inside and outside, the
// command after the loop, the loop's ending by thread events, the wheel and
// the host's navigation codes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/anim_timer.h"
#include "gui/menu_queries.h"
#include "menu_test_support.h"
#include "runtime/vista_util.h"
#include "runtime/win_tools.h"

namespace zt::test {
namespace {

using S = MenuScript;

TEST_F(MenuTest, KeysMoveOpenAndCloseLevelsAndChooseAfterTheLoop) {
  S::Then([&] { Key(VK_DOWN); });
  S::Then([&] {
    EXPECT_EQ(Hot(), Open);
    Key(VK_DOWN);
  });
  S::Then([&] {
    EXPECT_EQ(Hot(), Sub);
    Key(VK_RIGHT);  // opens the submenu
  });
  S::Then([&] {
    EXPECT_EQ(Levels(), 2);
    Key(VK_DOWN);
  });
  S::Then([&] {
    EXPECT_EQ(Hot(1), SubA);
    Key(VK_LEFT);  // back to the first level
  });
  S::Then([&] {
    EXPECT_EQ(Levels(), 1);
    EXPECT_EQ(Hot(), Sub);
    Key(VK_DOWN);  // over the separator and the disabled item
  });
  S::Then([&] {
    EXPECT_EQ(Hot(), Quit);
    Key(VK_DOWN);  // wraps round
  });
  S::Then([&] {
    EXPECT_EQ(Hot(), Open);
    Key(VK_END);
  });
  S::Then([&] {
    EXPECT_EQ(Hot(), Quit);
    Key(VK_HOME);
  });
  S::Then([&] {
    EXPECT_EQ(Hot(), Open);
    Key(VK_NEXT);  // eight steps round three selectable items
  });
  S::Then([&] {
    EXPECT_EQ(Hot(), Quit);
    EXPECT_TRUE(Chosen.empty());
    Key(VK_RETURN);
  });
  Menu->Popup(100, 100);
  EXPECT_EQ(Levels(), 0);
  EXPECT_EQ(S::Left(), 0u);
  EXPECT_EQ(OpenMenu, nullptr);
  // The command comes through the queue, after the loop, with no menu open.
  EXPECT_TRUE(Chosen.empty());
  EXPECT_EQ(ChosenAfterLoop(), Quit);
  EXPECT_FALSE(OpenWhenChosen[0]);
}

TEST_F(MenuTest, EscapeClosesOneLevelAndReleasingAltClosesAll) {
  S::Then([&] {
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RIGHT);
  });
  S::Then([&] {
    ASSERT_EQ(Levels(), 2);
    Key(VK_ESCAPE);
  });
  S::Then([&] {
    EXPECT_EQ(Levels(), 1);
    Key(VK_RIGHT);
  });
  S::Then([&] {
    EXPECT_EQ(Levels(), 2);
    zt::testing::KeyDown(VK_MENU);
    zt::testing::KeyUp(VK_MENU);
  });
  S::Then([&] { ADD_FAILURE() << "the menu stayed open"; });
  Menu->Popup(100, 100);
  EXPECT_EQ(Levels(), 0);
  EXPECT_EQ(S::Left(), 1u);
  PumpAll();
  EXPECT_TRUE(Chosen.empty());

  S::Steps().clear();
  S::Then([&] { Key(VK_ESCAPE); });
  S::Then([&] { ADD_FAILURE() << "Escape on the first level did not close the menu"; });
  Menu->Popup(100, 100);
  EXPECT_EQ(S::Left(), 1u);
}

TEST_F(MenuTest, AcceleratorsCycleAmongMatchesAndADoubledAmpersandIsNone) {
  TMenuItem* options = Item(Menu->Items(), u"&Options");
  TMenuItem* rb = Item(Menu->Items(), u"R&&B");
  Item(Menu->Items(), u"&&Amp");
  S::Then([&] { Key('O'); });  // two items carry O: the first after the hot one
  S::Then([&] {
    EXPECT_EQ(Hot(), Open);
    Key('O');
  });
  S::Then([&] {
    EXPECT_EQ(Hot(), options);
    Key('A');  // "&&Amp" has no accelerator and begins with "&"
  });
  S::Then([&] {
    EXPECT_EQ(Hot(), options);
    EXPECT_EQ(Levels(), 1);
    Key('R');  // "R&&B": no accelerator, first letter R, the only match
  });
  Menu->Popup(100, 100);
  EXPECT_EQ(S::Left(), 0u);
  EXPECT_EQ(ChosenAfterLoop(), rb);
}

TEST_F(MenuTest, HoverOpensASubmenuAfterItsDelayAndALeafClosesItAfterItsOwn) {
  S::Then([&] {
    const POINT p = At(Sub);
    zt::testing::MoveMouse(p.x, p.y);
  });
  S::Then([&] {
    EXPECT_EQ(Hot(), Sub);
    Wait(299);
  });
  S::Then([&] {
    EXPECT_EQ(Levels(), 1);
    Wait(1);
  });
  S::Then([&] {
    EXPECT_EQ(Levels(), 2);
    const POINT p = At(Open);
    zt::testing::MoveMouse(p.x, p.y);
  });
  S::Then([&] {
    EXPECT_EQ(Hot(0), Open);
    Wait(449);
  });
  S::Then([&] {
    EXPECT_EQ(Levels(), 2);
    Wait(1);
  });
  S::Then([&] {
    EXPECT_EQ(Levels(), 1);
    Key(VK_ESCAPE);
  });
  Menu->Popup(100, 100);
  EXPECT_EQ(S::Left(), 0u);
}

TEST_F(MenuTest, AClickOnAnItemChoosesItAndAClickOutsideClosesTheMenu) {
  TLogForm* below = TLogForm::Make(600, 300, 200, 200);
  below->Show();
  struct Case {
    const char* What;
    TQuickPopupOptions Options;
    TComponent* Component;
    bool Reaches;
  };
  const Case cases[] = {
      {"plain", TQuickPopupOptions{}, nullptr, true},
      {"eat clicks", TQuickPopupOptions{poEatClicks}, nullptr, false},
      {"on the opener", TQuickPopupOptions{}, below, false},
      {"on the opener, any outside", TQuickPopupOptions{poClickAnyOutside}, below, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Menu->SetOptions(c.Options);
    Menu->SetPopupComponent(c.Component);
    below->Log.clear();
    S::Then([] {
      Wait(1000);  // no double click with the last case's
      zt::testing::Click(700, 400);
    });
    S::Then([] { ADD_FAILURE() << "the menu stayed open"; });
    Menu->Popup(100, 100);
    EXPECT_EQ(S::Left(), 1u);
    S::Steps().clear();
    PumpAll();
    // The press is posted again to the window under it, at its own point.
    // (The move posted before it is taken by the closed level's deferred
    // release, which removes one pending move of the thread.)
    bool pressed = false;
    for (const TLogForm::TEntry& e : below->Log)
      if (e.Msg == WM_LBUTTONDOWN) {
        pressed = true;
        EXPECT_EQ(e.LParam, MAKELPARAM(100, 100));
        EXPECT_EQ(e.WParam, static_cast<WPARAM>(MK_LBUTTON));
      }
    EXPECT_EQ(pressed, c.Reaches);
  }
  // A press outside while a level holds the capture (it took the capture of
  // the control that opened it) reaches the window under the point, at its
  // own point there.
  Menu->SetOptions(TQuickPopupOptions{});
  Menu->SetPopupComponent(nullptr);
  SetCapture(Host->Handle());
  below->Log.clear();
  S::Then([&] {
    EXPECT_EQ(GetCapture(), Level(0)->Handle());
    Wait(1000);
    zt::testing::MoveMouse(700, 400);
    zt::testing::PressButton(zt::testing::Button::Left);
  });
  Menu->Popup(100, 100);
  zt::testing::ReleaseButton(zt::testing::Button::Left);
  PumpAll();
  ASSERT_FALSE(below->Log.empty());
  EXPECT_EQ(below->Log[0].Msg, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(below->Log[0].LParam, MAKELPARAM(100, 100));

  // A click on an item chooses it.
  S::Then([&] {
    const POINT p = At(Open);
    zt::testing::Click(p.x, p.y);
  });
  Menu->Popup(100, 100);
  EXPECT_EQ(ChosenAfterLoop(), Open);
  below->Free();
}

TEST_F(MenuTest, TheRightButtonHeldAtOpeningIsIgnoredUntilTheMouseMoves) {
  zt::testing::MoveMouse(100, 100);
  zt::testing::PressButton(zt::testing::Button::Right);
  PumpAll();
  POINT near{};
  S::Then([&] {
    // Onto the first item, less than 16 pixels from where the menu opened.
    const RECT r = Level(0)->ItemScreenRect(Open);
    near = POINT{r.left + 4, (r.top + r.bottom) / 2};
    ASSERT_LE(std::abs(near.x - 100), 16);
    ASSERT_LE(std::abs(near.y - 100), 16);
    zt::testing::MoveMouse(near.x, near.y);
    zt::testing::ReleaseButton(zt::testing::Button::Right);
  });
  S::Then([&] {
    EXPECT_EQ(Levels(), 1);  // the release did not choose
    zt::testing::PressButton(zt::testing::Button::Right);
  });
  S::Then([&] {
    zt::testing::MoveMouse(117, near.y);  // 17 pixels from the opening point
  });
  S::Then([&] {
    EXPECT_EQ(Levels(), 1);
    Wait(1000);
    zt::testing::ReleaseButton(zt::testing::Button::Right);
  });
  Menu->Popup(100, 100);
  EXPECT_EQ(S::Left(), 0u);
  EXPECT_EQ(ChosenAfterLoop(), Open);
}

TEST_F(MenuTest, ALeafThatStaysOpenRunsItsCommandInsideTheLoop) {
  Open->SetFlags(TQuickMenuItemFlags{qmfNoClose});
  S::Then([&] {
    const POINT p = At(Open);
    zt::testing::Click(p.x, p.y, zt::testing::Button::Right);
  });
  S::Then([&] {
    EXPECT_EQ(Levels(), 1);
    ASSERT_EQ(Chosen.size(), 1u);
    EXPECT_TRUE(OpenWhenChosen[0]);
    Wait(1000);  // no double click
    const POINT p = At(Open);
    zt::testing::Click(p.x, p.y);  // the left button closes
  });
  Menu->Popup(100, 100);
  EXPECT_EQ(S::Left(), 0u);
  PumpAll();
  EXPECT_EQ(Chosen.size(), 2u);
}

TEST_F(MenuTest, AQuitRequestOrTheApplicationGoingEndsTheLoop) {
  // WM_QUIT ends the loop and is still there for the loop outside.
  S::Then([] { PostQuitMessage(3); });
  S::Then([] { ADD_FAILURE() << "the menu stayed open"; });
  Menu->Popup(100, 100);
  EXPECT_EQ(S::Left(), 1u);
  MSG m{};
  bool quit = false;
  while (!quit && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    quit = m.message == WM_QUIT;
    if (!quit) DispatchMessageW(&m);
  }
  ASSERT_TRUE(quit);
  EXPECT_EQ(m.wParam, 3u);

  // A wait that nothing can ever end closes the menu instead of hanging.
  S::Steps().clear();
  S::Then([] {});
  Menu->Popup(100, 100);
  EXPECT_EQ(Levels(), 0);
  EXPECT_FALSE(Menu->Running);

  // Another application taking over, and the hooks are gone with the menu.
  S::Steps().clear();
  S::Then([] { zt::testing::SimulateAppSwitch(false); });
  S::Then([] { ADD_FAILURE() << "the menu stayed open"; });
  Menu->Popup(100, 100);
  EXPECT_EQ(S::Left(), 1u);
  EXPECT_EQ(OpenMenu, nullptr);
  zt::testing::SimulateAppSwitch(true, Host->Handle());

  // An exception out of a handler leaves no window, no hook and the caret
  // as it was.
  S::Steps().clear();
  const int hidden = zt::platform::Caret().HideCount;
  Open->OnClick = TNotifyEvent{};
  Sub->OnClick = TNotifyEvent::Bind<&MenuTest::Throw>(this);
  S::Then([&] {
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RIGHT);  // the submenu's Click runs as it opens
  });
  EXPECT_THROW(Menu->Popup(100, 100), std::runtime_error);
  EXPECT_EQ(Levels(), 0);
  EXPECT_FALSE(Menu->Running);
  EXPECT_EQ(OpenMenu, nullptr);
  EXPECT_EQ(zt::platform::Caret().HideCount, hidden);
}

TEST_F(MenuTest, TheWheelStepsTheHotItemAndPutsTheCursorOnIt) {
  S::Then([&] {
    const POINT p = At(Open);
    zt::testing::MoveMouse(p.x, p.y);
  });
  S::Then([&] { zt::testing::Wheel(-60); });
  S::Then([&] {
    EXPECT_EQ(Hot(), Sub);
    POINT c{};
    GetCursorPos(&c);
    const RECT r = Level(0)->ItemScreenRect(Sub);
    EXPECT_EQ(c.y, (r.top + r.bottom) / 2);
    EXPECT_EQ(c.x, At(Open).x);  // inside the item: kept
    zt::testing::Wheel(240);
  });
  S::Then([&] {
    EXPECT_EQ(Hot(), Open);  // one step per message
    Key(VK_ESCAPE);
  });
  Menu->Popup(100, 100);
  EXPECT_EQ(S::Left(), 0u);
}

TEST_F(MenuTest, HostNavigationCodesReachTheOpenMenu) {
  S::Then([&] {
    EXPECT_EQ(MenuNavigationKey(0, 0), 1);  // one of the codes, no key
    EXPECT_EQ(Hot(), nullptr);
    EXPECT_EQ(MenuNavigationKey(2, 1), 0);
    EXPECT_EQ(MenuNavigationKey(99, 1), 0);
    EXPECT_EQ(MenuNavigationKey(1, 1), 1);
    EXPECT_EQ(Hot(), Open);
    EXPECT_EQ(MenuNavigationKey(14, 1), 1);
    EXPECT_EQ(Hot(), Sub);
    EXPECT_EQ(MenuNavigationKey(43, 1), 1);  // right: opens the submenu
    EXPECT_EQ(Levels(), 2);
    EXPECT_EQ(MenuNavigationKey(11, 0), 1);  // Escape only with a positive delta
    EXPECT_EQ(Levels(), 2);
    EXPECT_EQ(MenuNavigationKey(11, 1), 1);
    EXPECT_EQ(Levels(), 1);
    EXPECT_EQ(MenuNavigationKey(7, -1), 1);
    EXPECT_EQ(Hot(), Open);
    EXPECT_EQ(MenuNavigationKey(10, 1), 1);  // Return
  });
  Menu->Popup(100, 100);
  EXPECT_EQ(ChosenAfterLoop(), Open);
}

TEST_F(MenuTest, HelpComesFromTheHotItemItsParentsOrTheMenuAndNotWithAKeyHeld) {
  Menu->SetHelpContext(7);
  Sub->SetHelpContext(30);
  SubB->SetHelpContext(31);
  const std::size_t before = Application->HelpRequests().size();
  S::Then([&] {
    Key(VK_DOWN);
    Key(VK_F1);  // Open has none: the menu's
  });
  S::Then([&] {
    Key(VK_DOWN);
    Key(VK_RIGHT);
    Key(VK_DOWN);
    Key(VK_F1);  // "a" has none: its parent's
  });
  S::Then([&] {
    Key(VK_DOWN);
    Key(VK_F1);  // "b" has its own
  });
  S::Then([&] {
    zt::testing::KeyDown(VK_CONTROL);
    Key(VK_F1);  // nothing with Ctrl held
  });
  S::Then([&] {
    zt::testing::KeyUp(VK_CONTROL);
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
  });
  Menu->Popup(100, 100);
  EXPECT_EQ(S::Left(), 0u);
  const std::vector<int>& asked = Application->HelpRequests();
  ASSERT_EQ(asked.size(), before + 3);
  EXPECT_EQ(asked[before], 7);
  EXPECT_EQ(asked[before + 1], 30);
  EXPECT_EQ(asked[before + 2], 31);
}

TEST_F(MenuTest, DraggingADraggableItemOutChoosesItWithoutAFlyOut) {
  Quit->SetFlags(TQuickMenuItemFlags{qmfDraggable});
  POINT press{};
  S::Then([&] {
    press = At(Quit);
    zt::testing::MoveMouse(press.x, press.y);
  });
  S::Then([&] { zt::testing::PressButton(zt::testing::Button::Left); });
  S::Then([&] { zt::testing::MoveMouse(press.x + 8, press.y); });  // not yet
  S::Then([&] {
    EXPECT_EQ(Levels(), 1);
    zt::testing::MoveMouse(press.x + 9, press.y);
  });
  Menu->Popup(100, 100);
  EXPECT_EQ(Levels(), 0);
  zt::testing::ReleaseButton(zt::testing::Button::Left);
  EXPECT_EQ(ChosenAfterLoop(), Quit);
  EXPECT_TRUE(Menu->NoFlyOut);
  EXPECT_EQ(MenuFlyOutCount(), 0);
  ASSERT_NE(Menu->DragWindow, nullptr);
  ASSERT_NE(Menu->DragImage, nullptr);
  const RECT r = Menu->DragWindow->ItemScreenRect(Quit);
  EXPECT_EQ(Menu->DragImage->GetWidth(), r.right - r.left);
  EXPECT_EQ(Menu->DragOffset.x, press.x + 9 - r.left + 1);
  EXPECT_EQ(Menu->DragOffset.y, press.y - r.top + 1);
}

TEST_F(MenuTest, AChosenItemFliesOutFromFullOpacityAndIsGoneAfterItsFade) {
  if (!UpdateLayeredWindowProc || !IsCompositionEnabled() || AnimationLevel <= 0) GTEST_SKIP() << "no fly-outs here";
  const std::int32_t interval = AnimFrameInterval;
  for (int frame : {16, 33}) {
    SCOPED_TRACE(frame);
    SetAnimFrameInterval(frame);
    S::Then([&] {
      Key(VK_DOWN);
      Key(VK_RETURN);
    });
    Menu->Popup(100, 100);
    ASSERT_EQ(MenuFlyOutCount(), 1);
    // Time passes frame by frame, as the display shows it.
    int elapsed = 0;
    auto run = [&](int Ms) {
      for (const int end = elapsed + Ms; elapsed + frame <= end; elapsed += frame) {
        Wait(frame);
        PumpAll();
      }
    };
    // It keeps its place and fades exponentially from full opacity, faster
    // than linearly, whatever the frame rate.
    run(2 * frame);
    ASSERT_EQ(MenuFlyOutCount(), 1);
    int last = 256;
    while (elapsed < 700) {
      const int ms = elapsed;
      TQuickPopupMenuWindow* f = nullptr;
      for (int i = 0; i < Application->ComponentCount(); ++i)
        if (auto* w = dynamic_cast<TQuickPopupMenuWindow*>(Application->Components(i)); w && w->IsFlyOut()) f = w;
      ASSERT_NE(f, nullptr) << ms;
      EXPECT_LT(f->Opacity(), last);
      EXPECT_LT(f->Opacity(), 255 * (1152 - ms) / 1152 + 1);
      last = f->Opacity();
      run(100);
    }
    run(1152 + frame - elapsed);
    PumpAll();
    EXPECT_EQ(MenuFlyOutCount(), 0);
  }
  SetAnimFrameInterval(interval);
  EXPECT_EQ(Chosen.size(), 2u);
}

TEST_F(MenuTest, AMenuOpenedFromTheLoopClosesTheFirst) {
  TQuickPopupMenu* second = TQuickPopupMenu::Create(nullptr);
  TMenuItem* x = Item(second->Items(), u"X");
  S::Then([&] { second->Popup(300, 300); });
  S::Then([&] {
    EXPECT_EQ(OpenMenu, second);
    EXPECT_EQ(Levels(), 0);
    EXPECT_EQ(second->LevelWindows.Count, 1);
    Key(VK_DOWN);
    Key(VK_RETURN);
  });
  Menu->Popup(100, 100);
  EXPECT_EQ(OpenMenu, nullptr);
  EXPECT_EQ(ChosenAfterLoop(), x);
  second->Free();

  // The same menu popped up again from its own loop: the first opening ends
  // and the second runs with a hover timer of its own.
  S::Then([&] { Menu->Popup(300, 300); });
  S::Then([&] {
    EXPECT_EQ(OpenMenu, Menu);
    EXPECT_EQ(Levels(), 1);
    EXPECT_NE(Menu->HoverTimer, nullptr);
    Key(VK_ESCAPE);
  });
  Menu->Popup(100, 100);
  EXPECT_EQ(S::Left(), 0u);
  EXPECT_EQ(Menu->HoverTimer, nullptr);
  EXPECT_EQ(OpenMenu, nullptr);
}

}  // namespace
}  // namespace zt::test
