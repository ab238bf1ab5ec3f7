// Buttons through the test-input API and the manual clock: toggles and
// momentary buttons, direct clicks, a press dragged off, tbNoRelease, the
// FX rising and falling to its settled values, accelerators through the
// form's dialog characters, and popups opened at their edge with the button
// held down; then the painting rules checked at pixels.
#include "controls/quick_buttons.h"

#include <gtest/gtest.h>

#include <vector>

#include "controls_test_support.h"
#include "graphics/quick_font.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "win/testing_input.h"

namespace {

using namespace zt::test;
using zt::testing::Button;

// Counts clicks and records Down at each click.
struct TClicks {
  TCustomQuickBtn* B = nullptr;
  std::vector<bool> DownAtClick;
  void Hit(TObject*) { DownAtClick.push_back(B->Down()); }
  void Watch(TCustomQuickBtn* Btn) {
    B = Btn;
    Btn->OnClick = TNotifyEvent::Bind<&TClicks::Hit>(this);
  }
  int Count() const { return static_cast<int>(DownAtClick.size()); }
};

class QuickButtons : public ControlsTest {
 protected:
  // A 40 x 30 button at (10, 10) of a root at (200, 100) of the screen.
  TQuickBtn* MakeButton() {
    FRoot = MakeRoot(200, 100, 120, 80);
    auto* b = TQuickBtn::Create(FRoot);
    Place(FRoot, b, 10, 10, 40, 30);
    FClicks.Watch(b);
    return b;
  }
  void TearDown() override {
    if (FRoot) FRoot->Free();
    ControlsTest::TearDown();
  }
  static void Press(int X, int Y, Button B = Button::Left) {
    zt::testing::MoveMouse(210 + X, 110 + Y);
    zt::testing::PressButton(B);
    zt::testing::PumpMessages();
  }
  static void MoveTo(int X, int Y) {
    zt::testing::MoveMouse(210 + X, 110 + Y);
    zt::testing::PumpMessages();
  }
  static void Release(Button B = Button::Left) {
    zt::testing::ReleaseButton(B);
    zt::testing::PumpMessages();
  }
  TColorCustom* FRoot = nullptr;
  TClicks FClicks;
};

TEST_F(QuickButtons, TogglesMomentaryAndDirectClicks) {
  struct Case {
    bool StayDown, Direct;
    bool DownWhilePressed, ClickedAtPress, DownAfter;
  };
  const Case cases[] = {
      {true, false, true, false, true},    // a toggle: down at the press, kept at the release
      {false, false, true, false, false},  // momentary: clicks at the release
      {false, true, true, true, false},    // direct: clicks at the press
      {true, true, true, true, true},      // direct toggle: the press ends at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stay down " << c.StayDown << " direct " << c.Direct);
    TQuickBtn* b = MakeButton();
    b->SetStayDown(c.StayDown);
    if (c.Direct) b->SetOptions(b->Options() + tbDirectClick);
    Press(20, 15);
    EXPECT_EQ(b->Down(), c.DownWhilePressed);
    EXPECT_EQ(FClicks.Count(), c.ClickedAtPress ? 1 : 0);
    EXPECT_EQ(b->PressState(), c.Direct && c.StayDown ? 2 : 0);
    Release();
    EXPECT_EQ(b->Down(), c.DownAfter);
    EXPECT_EQ(b->Value(), c.DownAfter ? 1 : 0);
    EXPECT_EQ(FClicks.Count(), 1);
    EXPECT_EQ(b->PressState(), 2);
    if (c.StayDown && !c.Direct) {
      // The second click puts the toggle up again.
      Press(20, 15);
      Release();
      EXPECT_FALSE(b->Down());
      EXPECT_EQ(FClicks.Count(), 2);
    }
    FRoot->Free();
    FRoot = nullptr;
    FClicks = TClicks{};
  }
}

TEST_F(QuickButtons, APressDraggedOffAndReleasedOutsideDoesNotClick) {
  for (bool toggle : {false, true}) {
    SCOPED_TRACE(toggle ? "toggle" : "momentary");
    TQuickBtn* b = MakeButton();
    b->SetStayDown(toggle);
    Press(20, 15);
    EXPECT_TRUE(b->Down());
    MoveTo(70, 50);  // off the button: it shows the state it had before
    EXPECT_FALSE(b->Down());
    MoveTo(25, 15);  // back on
    EXPECT_TRUE(b->Down());
    MoveTo(70, 50);
    Release();
    EXPECT_FALSE(b->Down());
    EXPECT_EQ(FClicks.Count(), 0);
    FRoot->Free();
    FRoot = nullptr;
    FClicks = TClicks{};
  }
}

TEST_F(QuickButtons, ADownNoReleaseButtonStaysDownAndStillClicks) {
  TQuickBtn* b = MakeButton();
  b->SetOptions(b->Options() + tbNoRelease);
  b->SetDown(true);
  Press(20, 15);
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(b->PressState(), 2);
  Release();
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(FClicks.Count(), 1);
}

TEST_F(QuickButtons, TheFXRisesAndFallsToItsSettledValues) {
  TQuickBtn* b = MakeButton();
  b->SetStayDown(false);
  b->SetFXType(FX_Color);
  Press(20, 15);
  EXPECT_TRUE(b->FXTarget());
  EXPECT_EQ(b->FXLevel(), 0);
  // 85 units per ms: 145 ms to the top.
  std::vector<int> rising;
  for (int frame = 0; frame < 10; ++frame) {
    Step(16);
    rising.push_back(b->FXLevel());
  }
  EXPECT_EQ(rising, (std::vector<int>{1360, 2720, 4080, 5440, 6800, 8160, 9520, 10880, 12240, 12288}));
  EXPECT_FALSE(RemoveAnimCallback(TAnimEvent::Bind<&TCustomQuickBtn::FXTick>(b))) << "settled: no callback";
  // The release starts from the top and falls 64 units per ms: 192 ms.
  Release();
  EXPECT_FALSE(b->FXTarget());
  for (int frame = 0; frame < 11; ++frame) Step(16);
  EXPECT_EQ(b->FXLevel(), 1024);
  Step(16);
  EXPECT_EQ(b->FXLevel(), 0);
  EXPECT_FALSE(RemoveAnimCallback(TAnimEvent::Bind<&TCustomQuickBtn::FXTick>(b)));

  // Without animations every change is instant.
  AnimationLevel = 0;
  b->SetDown(true);
  EXPECT_EQ(b->FXLevel(), FXLevelFull);
  b->SetDown(false);
  EXPECT_EQ(b->FXLevel(), 0);
}

TEST_F(QuickButtons, APulseRisesAndTurnsBackOnItsOwn) {
  TQuickBtn* b = MakeButton();
  b->SetFXType(FX_Blend);
  b->SetFXWhen(FX_OnOver);
  b->PulseFX(true);
  for (int frame = 0; frame < 10; ++frame) Step(16);
  EXPECT_FALSE(b->FXTarget()) << "a pulse turns back at the top";
  for (int frame = 0; frame < 13; ++frame) Step(16);
  EXPECT_EQ(b->FXLevel(), 0);
}

TEST_F(QuickButtons, GlyphImageOffsetsAndTheDropDownDefaults) {
  struct Case {
    TTransBtnOptions Options;
    int Down, Disabled, Over;
  };
  const Case cases[] = {
      {{tbHasDownGlyph}, 1, 0, 0},
      {{tbHasOnOverGlyph}, 1, 0, 1},  // the hover image serves as the down image
      {{tbHasDisabledGlyph}, 0, 1, 0},
      {{tbHasDownGlyph, tbHasDisabledGlyph, tbHasOnOverGlyph}, 1, 2, 3},
  };
  TQuickBtn* b = MakeButton();
  for (const Case& c : cases) {
    b->SetOptions(c.Options);
    b->UpdateGlyphInfo();
    EXPECT_EQ(b->DownOffset(), c.Down);
    EXPECT_EQ(b->DisabledOffset(), c.Disabled);
    EXPECT_EQ(b->OverOffset(), c.Over);
  }
  // A drop-down button loaded without an FX gets the hover colour FX.
  b->BeginLoading();
  b->SetOptions({tbDownArrow, tbOnOver});
  b->Loaded();
  EXPECT_EQ(b->FXType(), FX_Color);
  EXPECT_EQ(b->FXWhen(), FX_OnOver);
  EXPECT_FALSE(b->Options().Contains(tbOnOver));
}

class ButtonAccelerators : public ControlsTest {};

TEST_F(ButtonAccelerators, TheAcceleratorAndTheCaptionsHotkeyClickThroughTheForm) {
  TForm* form = TForm::Create(nullptr);
  form->SetBounds(0, 0, 200, 100);
  auto* close = TQuickBtn::Create(form);
  close->SetParent(form);
  close->SetStayDown(false);
  close->SetAccelKey(27);
  auto* toggle = TQuickBtn::Create(form);
  toggle->SetParent(form);
  toggle->SetCaption(u"&Go");
  toggle->SetAccelKey(u'x');
  auto* none = TQuickBtn::Create(form);
  none->SetParent(form);
  none->SetCaption(u"&Hold");  // AccelKey 255: not even the hotkey
  TClicks a, t, n;
  a.Watch(close);
  t.Watch(toggle);
  n.Watch(none);
  form->Show();
  Application->ProcessMessages();
  for (char16_t c : {char16_t(27), u'g', u'x', u'h'}) {
    zt::testing::TypeChar(c);
    Application->ProcessMessages();
  }
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(t.DownAtClick, (std::vector<bool>{true, false})) << "a toggle toggles and clicks";
  EXPECT_EQ(n.Count(), 0);
  // A repeated key (bit 30 of the key data) does not click again.
  EXPECT_EQ(close->Perform(CM_DIALOGCHAR, 27, 0x40000000), 0);
  close->SetEnabled(false);
  EXPECT_EQ(close->Perform(CM_DIALOGCHAR, 27, 0), 0);
  EXPECT_EQ(a.Count(), 1);
  form->Free();
}

// Records what a popup sees while it is open.
struct TPopupWatch {
  TCustomQuickBtn* B = nullptr;
  std::vector<POINT> Points;
  std::vector<bool> Down;
  std::vector<std::vector<int>> Corners;
  TMenuItem* Seen(TPopupMenu* Menu) {
    Points.push_back(Menu->PopupPoint());
    Down.push_back(B->Down());
    Corners.push_back({B->Corner(0), B->Corner(1), B->Corner(2), B->Corner(3)});
    EXPECT_EQ(Menu->PopupComponent(), B);
    return nullptr;
  }
};

class ButtonPopups : public QuickButtons {
 protected:
  void SetUp() override {
    QuickButtons::SetUp();
    zt::vcl::SetPopupHook(TPopupHook::Bind<&TPopupWatch::Seen>(&FWatch));
  }
  void TearDown() override {
    zt::vcl::SetPopupHook(TPopupHook{});
    QuickButtons::TearDown();
  }
  TPopupWatch FWatch;
};

TEST_F(ButtonPopups, ThePopupOpensAtItsEdgeWithTheButtonDown) {
  struct Case {
    TPopupAlign Align;
    Button B;
    POINT Client;  // where the menu opens, in the button's coordinates
  };
  const Case cases[] = {
      {Popup_Bottom, Button::Right, {0, 30}},
      {Popup_Right, Button::Right, {40, 0}},
      {Popup_Top, Button::Right, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Align));
    TQuickBtn* b = MakeButton();
    FWatch = TPopupWatch{};
    FWatch.B = b;
    TPopupMenu* menu = TPopupMenu::Create(FRoot);
    b->SetPopupMenu(menu);
    b->SetPopupAlign(c.Align);
    Press(20, 15, c.B);
    Release(c.B);
    ASSERT_EQ(FWatch.Points.size(), 1u);
    EXPECT_EQ(FWatch.Points[0], (POINT{210 + c.Client.x, 110 + c.Client.y}));
    EXPECT_TRUE(FWatch.Down[0]);
    EXPECT_FALSE(b->Down()) << "up again after the menu";
    EXPECT_EQ(FClicks.Count(), 0);
    FRoot->Free();
    FRoot = nullptr;
  }
}

TEST_F(ButtonPopups, ALeftButtonPopupOpensWithTheExtraButtonsAndFacingCornersGoSquare) {
  TQuickBtn* b = MakeButton();
  FWatch = TPopupWatch{};
  FWatch.B = b;
  b->SetPopupMenu(TPopupMenu::Create(FRoot));
  b->SetPopupButton(mbLeft);
  b->SetPopupAlign(Popup_Bottom);
  b->SetOptions(b->Options() + tbFlatCornersOnPopup);
  b->SetAllCorners(BC_Rounded_Medium);
  b->SetCorner(2, BC_Bulge_H);
  Press(20, 15, Button::X1);
  Release(Button::X1);
  ASSERT_EQ(FWatch.Corners.size(), 1u);
  // Bottom: bottom-right and bottom-left face the menu; a bulge stays.
  EXPECT_EQ(FWatch.Corners[0], (std::vector<int>{BC_Rounded_Medium, BC_Rounded_Medium, BC_Bulge_H, BC_Square}));
  EXPECT_EQ(b->Corner(3), BC_Rounded_Medium);
  Press(20, 15, Button::Left);
  EXPECT_EQ(FWatch.Points.size(), 2u);
  Release(Button::Left);
}

TEST_F(ButtonPopups, APopupAtTheCursorIgnoresWhereBeforePopupMovesThePoint) {
  struct TMover {
    void Move(TObject*, POINT& P) { P = POINT{1, 1}; }
  } mover;
  TQuickBtn* b = MakeButton();
  FWatch = TPopupWatch{};
  FWatch.B = b;
  b->SetPopupMenu(TPopupMenu::Create(FRoot));
  b->BeforePopup = TBeforePopup::Bind<&TMover::Move>(&mover);
  zt::testing::MoveMouse(300, 150);
  zt::testing::PumpMessages();
  b->ShowPopup(true);
  ASSERT_EQ(FWatch.Points.size(), 1u);
  EXPECT_EQ(FWatch.Points[0], (POINT{300, 150}));
}

}  // namespace
