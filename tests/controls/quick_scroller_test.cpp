// The scroll bar: the value model (constraints, range, move range, pixels),
// line and page steps from keys, wheel and arrows, the arrows' repeat on the
// manual clock, smoothing and inertia stepped to their settled values, the
// elastic end and its spring-back, the sequence of change and release
// callbacks a follower links to, dragging the knob and a flick by touch.
#include "controls/quick_scroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls_test_support.h"
#include "runtime/smoothing.h"
#include "vcl/forms.h"
#include "win/input.h"

namespace {

using namespace zt::test;
using zt::testing::Button;

// Logs the bar's callbacks with the shown position at each change.
struct TBarLog {
  TQuickScroller* Bar = nullptr;
  std::vector<std::string> Events;
  std::vector<double> Shown;
  void Change(TObject*) {
    Events.push_back("change");
    Shown.push_back(Bar->GetVisualPosition());
  }
  void Released(TObject*) { Events.push_back("release"); }
  void Watch(TQuickScroller* B) {
    Bar = B;
    B->OnChange = TNotifyEvent::Bind<&TBarLog::Change>(this);
    B->OnRelease = TNotifyEvent::Bind<&TBarLog::Released>(this);
  }
  void Clear() {
    Events.clear();
    Shown.clear();
  }
};

class QuickScrollers : public ControlsTest {
 protected:
  // A 200 x 17 bar at (10, 10) of a root at (100, 100) of the screen.
  template <class T = TQuickScroller>
  T* MakeBar(TNumBarOptions Options = {nbHideArrows, nbSlideKnob}) {
    FRoot = MakeRoot(100, 100, 300, 100);
    T* b = T::Create(FRoot);
    Place(FRoot, b, 10, 10, 200, 17);
    b->HandleNeeded();
    b->SetOptions(Options);
    FLog.Watch(b);
    return b;
  }
  void TearDown() override {
    if (FRoot) FRoot->Free();
    ControlsTest::TearDown();
  }
  // Screen point of a client point of the bar.
  static POINT At(int X, int Y) { return POINT{110 + X, 110 + Y}; }
  TColorCustom* FRoot = nullptr;
  TBarLog FLog;
};

TEST_F(QuickScrollers, PositionRangeAndPixelArithmetic) {
  TQuickScroller* b = MakeBar();
  // 200 pixels, no arrows: the track runs from 1 over 198 pixels; the knob is
  // the least length, 22 (2/3 of the track capped at 22).
  EXPECT_EQ(b->TrackStart(), 1);
  EXPECT_EQ(b->TrackLength(), 198);
  EXPECT_EQ(b->KnobLen(), 22);
  EXPECT_EQ(b->KnobInner(), 20);
  EXPECT_EQ(b->ValueToPixel(0), 1);
  EXPECT_EQ(b->ValueToPixel(100), 179);
  EXPECT_DOUBLE_EQ(b->PixelToValue(90), 50.0);
  b->SetPosition(50);
  EXPECT_EQ(b->Knob()->Left(), 89) << "the knob starts a line width before its pixel";
  b->SetPosition(150);
  EXPECT_EQ(b->Position(), 100);
  b->SetPosition(-5);
  EXPECT_EQ(b->Position(), 0);

  // The move range stays inside the range; each bound keeps the other.
  b->SetMoveMax(80);
  b->SetMoveMin(20);
  EXPECT_EQ(b->MoveMin(), 20);
  EXPECT_EQ(b->MoveMax(), 80);
  b->SetMoveMax(500);
  EXPECT_EQ(b->MoveMax(), 100);
  EXPECT_EQ(b->MoveMin(), 20);

  // Enabled exactly while Max > Min.
  b->SetRange(5, 5);
  EXPECT_FALSE(b->Enabled());
  b->SetRange(0, 1000);
  EXPECT_TRUE(b->Enabled());

  // Endless wraps; integer rounds.
  b->SetOptions({nbHideArrows, nbEndless, nbInteger});
  b->SetPosition(1001);
  EXPECT_EQ(b->Position(), 0);
  b->SetPosition(-1);
  EXPECT_EQ(b->Position(), 1000);
  b->SetPosition(2.5);
  EXPECT_EQ(b->Position(), 2) << "ties to even";

  // A selection: Position .. Position + SelLength within the range.
  b->SetOptions({nbHideArrows, nbCanSelect});
  b->SetRangeEx(0, 100, 5);
  b->SetSelection(90, 70, false, 0);
  EXPECT_EQ(b->Position(), 70);
  EXPECT_EQ(b->SelLength(), 20);
  b->SetSelection(40, 41, false, 0);
  EXPECT_EQ(b->SelLength(), 5) << "widened to SelMin about its centre";
  EXPECT_EQ(b->Position(), 38);
}

TEST_F(QuickScrollers, ANumBarIsIntegerAndSelectsNothing) {
  auto* b = MakeBar<TNumBar>({nbCanSelect, nbHideArrows});
  EXPECT_TRUE(b->Options().Contains(nbInteger));
  EXPECT_FALSE(b->Options().Contains(nbCanSelect));
  b->SetIntPosition(42);
  EXPECT_EQ(b->IntPosition(), 42);
  EXPECT_TRUE(FLog.Events.empty()) << "setting the position fires nothing";
}

TEST_F(QuickScrollers, KeysWheelAndArrowsStepByLinesAndPages) {
  TQuickScroller* b = MakeBar({nbSlideKnob});
  b->SetPosition(50);
  b->SetTabStop(true);
  b->SetFocus();
  struct Case {
    int Key;
    double Expect;
  };
  const Case keys[] = {{VK_NEXT, 60}, {VK_PRIOR, 50}, {VK_RIGHT, 51}, {VK_LEFT, 50},
                       {VK_END, 100}, {VK_HOME, 0},   {VK_INSERT, 50}};
  for (const Case& k : keys) {
    zt::testing::KeyDown(k.Key);
    zt::testing::PumpMessages();
    EXPECT_EQ(b->Position(), k.Expect) << "key " << k.Key;
    zt::testing::KeyUp(k.Key);
    zt::testing::PumpMessages();
  }
  EXPECT_EQ(std::count(FLog.Events.begin(), FLog.Events.end(), "release"), 7) << "each key's release";

  // The wheel: three lines a notch, down moves on.
  zt::testing::MoveMouse(At(100, 8).x, At(100, 8).y);
  zt::testing::Wheel(-120);
  zt::testing::PumpMessages();
  EXPECT_EQ(b->Position(), 53);

  // An arrow steps one line at its press.
  ASSERT_NE(b->Arrow2(), nullptr);
  ASSERT_TRUE(b->Arrow2()->Visible());
  const POINT a = At(b->Arrow2()->Left() + 5, 8);
  zt::testing::Click(a.x, a.y);
  zt::testing::PumpMessages();
  EXPECT_EQ(b->Position(), 54);
}

TEST_F(QuickScrollers, AHeldArrowStepsAtOnceAfter240MsAndThenEvery30) {
  TQuickScroller* b = MakeBar({nbSlideKnob});
  ASSERT_NE(b->Arrow2(), nullptr);
  const POINT a = At(b->Arrow2()->Left() + 5, 8);
  zt::testing::MoveMouse(a.x, a.y);
  zt::testing::PressButton(Button::Left);
  zt::testing::PumpMessages();
  EXPECT_EQ(b->Position(), 1);
  EXPECT_EQ(b->RepeatDir(), 1);
  std::vector<double> steps;
  for (int ms : {239, 1, 29, 1, 30, 30}) {
    Step(ms);
    steps.push_back(b->Position());
  }
  EXPECT_EQ(steps, (std::vector<double>{1, 2, 2, 3, 4, 5}));
  zt::testing::ReleaseButton(Button::Left);
  zt::testing::PumpMessages();
  EXPECT_EQ(b->RepeatDir(), 0);
  Step(100);
  EXPECT_EQ(b->Position(), 5);
  EXPECT_EQ(FLog.Events.back(), "release");
}

TEST_F(QuickScrollers, SmoothingMovesTheShownPositionFrameByFrameToTheTarget) {
  TQuickScroller* b = MakeBar();
  b->SetSmoothingTime(350);
  b->ScrollTo(80, true, 1);
  EXPECT_EQ(b->Position(), 80) << "the true position at once";
  EXPECT_TRUE(b->Smoothing());
  int frames = 0;
  while (b->Smoothing() && frames < 200) {
    Step(16);
    ++frames;
  }
  EXPECT_FALSE(b->Smoothing());
  EXPECT_EQ(b->GetVisualPosition(), 80);
  // 350 ms at the default factor: a time constant of 10.9 frames; settled
  // within 2^-20 in a few dozen frames, one change per frame (and the first
  // at once).
  EXPECT_GT(frames, 20);
  EXPECT_LT(frames, 120);
  ASSERT_EQ(FLog.Events.size(), static_cast<std::size_t>(frames + 1));
  for (std::size_t i = 1; i < FLog.Shown.size(); ++i) EXPECT_GE(FLog.Shown[i], FLog.Shown[i - 1]);
  EXPECT_EQ(FLog.Shown.front(), 0);
  const double last = FLog.Shown[FLog.Shown.size() - 2];
  EXPECT_LE(80 - last, 1e-3);

  // A scroll to where the bar is does nothing but a requested release.
  FLog.Clear();
  b->ScrollTo(80, true, 1);
  b->ScrollTo(80, true, 8);
  EXPECT_EQ(FLog.Events, (std::vector<std::string>{"release"}));
}

TEST_F(QuickScrollers, ChangesComeWhenAskedForAndReleasesWhenGesturesEnd) {
  TQuickScroller* b = MakeBar();
  struct Case {
    double Pos;
    bool Notify;
    int Flags;
    std::vector<std::string> Events;
  };
  const Case cases[] = {
      {20, true, 0, {"change"}}, {20, true, 0, {}},  // nothing moved
      {30, false, 0, {}},        {30, false, 8, {"release"}}, {40, true, 8, {"change", "release"}},
  };
  for (const Case& c : cases) {
    FLog.Clear();
    b->ScrollTo(c.Pos, c.Notify, c.Flags);
    EXPECT_EQ(FLog.Events, c.Events) << c.Pos << " " << c.Flags;
    EXPECT_EQ(b->GetVisualPosition(), c.Pos);
  }
  // While smoothing runs, the frames notify instead of the call.
  b->SetSmoothingTime(100);
  FLog.Clear();
  b->ScrollTo(50, true, 1);
  Step(16);
  ASSERT_GE(FLog.Events.size(), 2u);
  EXPECT_GT(FLog.Shown[1], 40);
  EXPECT_LT(FLog.Shown[1], 50);
}

TEST_F(QuickScrollers, TheElasticEndIsShownCompressedAndPullsBack) {
  TQuickScroller* b = MakeBar({nbHideArrows, nbElastic});
  b->SetRange(-300, 100);
  b->SetMoveMin(0);
  b->SetPosition(-300);
  EXPECT_NEAR(b->GetVisualPosition(), -std::atan(4.0) * 0.125 * 300, 1e-9);
  EXPECT_NEAR(b->GetVisualPosition(), -49.7, 0.05);
  b->SetSmoothingTime(200);
  b->Release();
  EXPECT_EQ(b->Position(), 0);
  EXPECT_TRUE(b->Smoothing()) << "it springs back smoothly";
  for (int i = 0; i < 200 && b->Smoothing(); ++i) Step(16);
  EXPECT_EQ(b->GetVisualPosition(), 0);
}

TEST_F(QuickScrollers, AThrowKeepsMovingWithItsVelocityAndSettles) {
  TQuickScroller* b = MakeBar();
  b->SetRange(0, 10000);
  b->SetInertiaTime(1500);
  b->ScrollTo(10, false, 2);
  Step(40);
  b->ScrollTo(50, false, 2);
  b->Release();
  // 40 units in the 40 ms since the sample before: a frame of 16 ms carries
  // 16 units; the first inertia step runs at once.
  EXPECT_NEAR(b->Position(), 66, 1e-9);
  double q = std::exp(LnOnePercent * 16 / 1500);
  for (int i = 0; i < 2000 && b->Velocity() != 0; ++i) Step(16);
  EXPECT_EQ(b->Velocity(), 0);
  EXPECT_NEAR(b->Position(), 50 + 16 / (1 - q), 0.1);
  EXPECT_FALSE(RemoveAnimCallback(TAnimEvent::Bind<&TQuickScroller::InertiaTick>(b)));

  // A pause of 200 ms before the release: the divisor is 2600 ms.
  b->SetPosition(0);
  b->ScrollTo(10, false, 2);
  Step(200);
  b->ScrollTo(50, false, 2);
  Step(1);
  b->Release();
  EXPECT_NEAR(b->Position(), 50 + 40.0 / (((15.1 + 1) * (15.1 + 1) - 1) * 10 + 50) * 16, 1e-9);
  for (int i = 0; i < 2000 && b->Velocity() != 0; ++i) Step(16);
}

TEST_F(QuickScrollers, DraggingTheKnobMovesThePositionAndEndsWithARelease) {
  TQuickScroller* b = MakeBar();
  b->SetPosition(50);
  FLog.Clear();
  // Grabbed off-centre, it keeps the grab offset (nbSlideKnob).
  const POINT p = At(b->Knob()->Left() + 5, 8);
  zt::testing::MoveMouse(p.x, p.y);
  zt::testing::PressButton(Button::Left);
  zt::testing::PumpMessages();
  EXPECT_EQ(b->DragMode(), 1);
  EXPECT_TRUE(b->Knob()->Down());
  EXPECT_EQ(b->Position(), 50) << "the knob does not jump";
  zt::testing::MoveMouse(p.x + 89, p.y);
  zt::testing::PumpMessages();
  EXPECT_DOUBLE_EQ(b->Position(), 100);
  zt::testing::MoveMouse(p.x - 44, p.y + 30);  // off the bar it still follows
  zt::testing::PumpMessages();
  EXPECT_NEAR(b->Position(), 50 - 44 * 100.0 / 178, 1e-9);
  zt::testing::ReleaseButton(Button::Left);
  zt::testing::PumpMessages();
  EXPECT_EQ(b->DragMode(), -1);
  EXPECT_FALSE(b->Knob()->Down());
  ASSERT_FALSE(FLog.Events.empty());
  EXPECT_EQ(FLog.Events.back(), "release");
  EXPECT_EQ(std::count(FLog.Events.begin(), FLog.Events.end(), "change"), 2);

  // A press on the track centres the knob on the cursor.
  const POINT t = At(150, 8);
  zt::testing::Click(t.x, t.y);
  zt::testing::PumpMessages();
  EXPECT_NEAR(b->Position(), b->PixelToValue(150 - 10), 1e-9);
}

TEST_F(QuickScrollers, AFlickByTouchThrowsTheBar) {
  TQuickScroller* b = MakeBar();
  b->SetRange(0, 1000);
  b->SetInertiaTime(1000);
  b->SetPosition(100);
  const POINT p = At(b->Knob()->Left() + 5, 8);
  zt::testing::SetInputExtraInfo(0xFF515780);  // made from touch
  zt::testing::MoveMouse(p.x, p.y);
  zt::testing::PressButton(Button::Left);
  zt::testing::PumpMessages();
  for (int i = 1; i <= 4; ++i) {
    zt::platform::Clock::AdvanceMs(25);
    zt::testing::MoveMouse(p.x + 5 * i, p.y);
    zt::testing::PumpMessages();
  }
  zt::testing::ReleaseButton(Button::Left);
  zt::testing::PumpMessages();
  zt::testing::SetInputExtraInfo(0);
  const double atRelease = b->Position();
  EXPECT_GT(b->Velocity(), 0);
  for (int i = 0; i < 10; ++i) Step(16);
  EXPECT_GT(b->Position(), atRelease + 1) << "it keeps moving after the finger left";
  for (int i = 0; i < 2000 && b->Velocity() != 0; ++i) Step(16);
  EXPECT_EQ(b->Velocity(), 0);
}

}  // namespace
