// Wheel input through the test-input API and the manual clock: drags in
// units with slow motion, pause points as dead zones, the endless wrap,
// auto-repeat, wheel notches, a linked wheel, resets, touch and gestures,
// the delayed release, the highlight and the smoothed drawn position.
#include "controls/wheel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/drag_cursor.h"
#include "graphics/gui_settings.h"
#include "wheel_fixture.h"

namespace {

using namespace zt::test;
using zt::testing::Button;

// A wheel whose repeat step a test may set.
class TProbeWheel : public TCustomWheel {
 public:
  explicit TProbeWheel(TComponent* AOwner) : TCustomWheel(AOwner) {}
  VCL_CREATE(TProbeWheel)
  void SetRepeatStepValue(std::int32_t V) { FRepeatStep = V; }
  void SetPressValue(std::int32_t V) { FPressValue = V; }
};

class Wheel : public ValueControlTest {
 protected:
  void SetUp() override {
    ValueControlTest::SetUp();
    W = Add(TProbeWheel::Create(Root), 50, 50, 30, 30);
    Log.Attach(W);
  }
  // A left drag from the wheel's centre by the given vertical moves (negative
  // is up), with Ctrl held during the moves when Slow.
  void Drag(std::initializer_list<int> Moves, bool Slow = false) {
    MoveTo(At(W, 15, 15));
    Press();
    if (Slow) Key(VK_CONTROL, true);
    for (int dy : Moves) MoveBy(0, dy);
    if (Slow) Key(VK_CONTROL, false);
    Release();
  }
  TProbeWheel* W = nullptr;
  TEventLog Log;
};

TEST_F(Wheel, ADragMovesTheValueByUnitsWithSlowMotionAndSubStepPrecision) {
  struct Case {
    std::int32_t MoveSpeed;
    TSlowMotionDiv Div;
    bool Slow;
    std::initializer_list<int> Moves;
    std::int32_t Value;
  };
  // One value is Div x 16 units, one pixel MoveSpeed units, times Div
  // unless slow; the value rounds ties to even.
  const Case cases[] = {
      {32, 4, false, {-10}, 1020},            // 2 values a pixel
      {32, 4, false, {7}, 986},               // down
      {32, 4, true, {-3}, 1002},              // 1.5 rounds to 2
      {32, 4, true, {-1}, 1000},              // 0.5 rounds to 0
      {32, 4, true, {-1, -1, -1, -1}, 1002},  // tiny motions add up
      {16, 4, false, {-10}, 1010},            // the editor's volume knob: 1 a pixel
      {16, 4, true, {-10}, 1002},             // 2.5 rounds to 2
      {32, 1, true, {-5}, 1010},              // no slow motion with a factor of 1
  };
  W->SetSlowMotionDiv(0);
  EXPECT_EQ(W->SlowMotionDiv(), 1) << "held within 1..256";
  for (const Case& c : cases) {
    W->SetMoveSpeed(c.MoveSpeed);
    W->SetSlowMotionDiv(c.Div);
    W->SetValue(1000);
    Drag(c.Moves, c.Slow);
    EXPECT_EQ(W->Value(), c.Value) << "speed " << c.MoveSpeed << " div " << c.Div << " slow " << c.Slow;
  }
}

TEST_F(Wheel, TheCursorIsHiddenAndHeldDuringADragAndComesBackWhereItWas) {
  W->SetValue(100);
  const POINT start = At(W, 15, 15);
  MoveTo(start);
  Press();
  EXPECT_EQ(zt::platform::ShowCursorCount(), FShown - 1);
  EXPECT_EQ(W->PressState(), 1);
  EXPECT_TRUE(W->Pressed());
  MoveBy(0, -5);
  MoveBy(0, -5);
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"change 110", "change 120"}));
  Release();
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p, start);
  EXPECT_EQ(zt::platform::ShowCursorCount(), FShown);
  EXPECT_FALSE(IsDragCursorActive());
  EXPECT_EQ(Log.Events.back(), "release");
  EXPECT_EQ(W->PressState(), 0);

  // A press that changes nothing ends without OnRelease, unless asked for.
  Log.Events.clear();
  Drag({});
  EXPECT_TRUE(Log.Events.empty());
  W->SetOptions(W->Options() + wwNeedRelease);
  Drag({});
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"release"}));

  // While another control holds the drag cursor, a press does not drag and
  // leaves no pressed look behind.
  ASSERT_TRUE(BeginDragCursor(nullptr, POINT{10, 10}, TShiftState()));
  MoveTo(start);
  Press();
  EXPECT_EQ(W->PressState(), 0);
  EXPECT_FALSE(W->Pressed());
  Release();
  EndDragCursor();
}

TEST_F(Wheel, AWheelFreedInTheMiddleOfADragEndsItFirst) {
  W->SetValue(100);
  MoveTo(At(W, 15, 15));
  Press();
  MoveBy(0, -5);
  W->Free();
  W = nullptr;
  EXPECT_FALSE(IsDragCursorActive());
  EXPECT_EQ(zt::platform::ShowCursorCount(), FShown) << "the cursor shows again";
  EXPECT_EQ(Log.Events.back(), "release");
  Release();
}

TEST_F(Wheel, APausePointHoldsTheValueForItsStretchOfTravel) {
  W->SetMinMax(1, 100);
  W->SetOptions(W->Options() + wwPause);
  W->SetDefaultValue(50);
  ASSERT_EQ(W->PausePoints(), (std::vector<std::int32_t>{50}));

  // From 40 up: 5 pixels reach 50, the next 20 stay on it, then it moves on.
  W->SetValue(40);
  MoveTo(At(W, 15, 15));
  Press();
  MoveBy(0, -5);
  EXPECT_EQ(W->Value(), 50);
  MoveBy(0, -19);
  EXPECT_EQ(W->Value(), 50);
  MoveBy(0, -1);
  EXPECT_EQ(W->Value(), 50) << "the stretch is 20 pixels";
  MoveBy(0, -1);
  EXPECT_EQ(W->Value(), 52);
  // Back down the same way: the dead zone holds again.
  MoveBy(0, 10);
  EXPECT_EQ(W->Value(), 50);
  Release();

  // A drag that starts on the point and goes down leaves it at once.
  Drag({1});
  EXPECT_EQ(W->Value(), 48);
  // Shift (or Ctrl) at the press: the point is passed without stopping.
  W->SetValue(40);
  MoveTo(At(W, 15, 15));
  Key(VK_SHIFT, true);
  Press();
  Key(VK_SHIFT, false);
  MoveBy(0, -10);
  EXPECT_EQ(W->Value(), 60);
  Release();
}

TEST_F(Wheel, AnEndlessWheelWrapsAndItsDrawnPositionTakesTheShorterWay) {
  W->SetMinMax(1, 99);
  W->SetOptions(W->Options() + wwEndless);
  W->SetValue(98);
  Drag({-2});
  EXPECT_EQ(W->Value(), 2);
  W->SetValue(1);
  Drag({1});
  EXPECT_EQ(W->Value(), 99);
  EXPECT_DOUBLE_EQ(W->DrawPos(), 0.99) << "an endless range has 100 places";
  // A range whose Max lies below Min has no travel to wrap in: it holds Min.
  W->SetMinMax(1, -5);
  Drag({-3});
  EXPECT_EQ(W->Value(), 0);
  W->SetMinMax(1, 99);

  // A smoothed notch from 98 to 14 goes up through the top, not down.
  W->SetOptions(W->Options() + wwSmoothing);
  W->SetValue(98);
  W->StopSmoothing();
  W->StepValue(8);
  EXPECT_EQ(W->Value(), 14);
  EXPECT_DOUBLE_EQ(W->DrawPos(), 0.98);
  Frames(1);
  EXPECT_TRUE(W->DrawPos() > 0.98 || W->DrawPos() < 0.14) << W->DrawPos();
  Frames(60);
  EXPECT_DOUBLE_EQ(W->DrawPos(), 0.14) << "the smoothing ends on its target";
}

TEST_F(Wheel, ExtraButtonsRepeatAtTheirIntervalsAndStopOnRelease) {
  struct Case {
    std::int32_t Max;
    Button B;
    int First, Then, Step;
  };
  const Case cases[] = {
      {160, Button::X2, 30, 30, 2},   // a range above 32
      {32, Button::X1, 240, 60, -2},  // a small range waits longer
  };
  for (const Case& c : cases) {
    W->SetMinMax(1, c.Max);
    W->SetValue(c.Max / 2);
    Log.Events.clear();
    MoveTo(At(W, 15, 15));
    Press(c.B);
    const std::int32_t v0 = c.Max / 2;
    EXPECT_EQ(W->Value(), v0 + c.Step) << "the first step comes at once";
    EXPECT_EQ(W->PressState(), 3);
    EXPECT_EQ(zt::platform::ShowCursorCount(), FShown - 1) << "the cursor hides during a button repeat";
    Advance(c.First - 1);
    EXPECT_EQ(W->Value(), v0 + c.Step);
    Advance(1);
    EXPECT_EQ(W->Value(), v0 + 2 * c.Step);
    Advance(c.Then);
    EXPECT_EQ(W->Value(), v0 + 3 * c.Step);
    Release(c.B);
    Advance(c.First + c.Then);
    EXPECT_EQ(W->Value(), v0 + 3 * c.Step) << "the repeat stopped on release";
    EXPECT_EQ(Log.Count("release"), 1);
    EXPECT_EQ(zt::platform::ShowCursorCount(), FShown);
  }
}

TEST_F(Wheel, ALargeRepeatStepShortensTheIntervalDownToSixMillisecondsThenGrowsTheStep) {
  struct Case {
    std::int32_t Step, Interval, NewInterval, Delta;
  };
  const Case cases[] = {
      {1, 30, 30, 2},      // MoveSpeed 32: 2 values
      {33, 30, 15, 2},     // 32 pixels more: half the interval
      {-65, 240, 60, -2},  // a quarter
      {161, 30, 8, 16},    // 30 / 32 would be below 6: 1 ms doubled thrice, the step 8 times
  };
  W->SetMinMax(1, 1000);
  for (const Case& c : cases) {
    W->SetValue(500);
    W->SetPressValue(NoDefaultValue);
    W->SetRepeatStepValue(c.Step);
    std::int32_t interval = c.Interval;
    W->RepeatStep(interval);
    EXPECT_EQ(interval, c.NewInterval) << c.Step;
    EXPECT_EQ(W->Value(), 500 + c.Delta) << c.Step;
  }
  // A repeat crossing the value where the gesture began stops on it once.
  W->SetValue(499);
  W->SetPressValue(500);
  W->SetRepeatStepValue(1);
  std::int32_t interval = 30;
  W->RepeatStep(interval);
  EXPECT_EQ(W->Value(), 500);
  W->RepeatStep(interval);
  EXPECT_EQ(W->Value(), 502);
}

TEST_F(Wheel, WheelNotchesStepByTheKeysAndStopAtPausePoints) {
  W->SetMinMax(1, 200);
  struct Case {
    int Key;  // 0: none
    int Delta;
    std::int32_t From, To;
  };
  const Case cases[] = {
      {0, 120, 100, 116},        {0, -120, 100, 84}, {VK_CONTROL, 120, 100, 108},
      {VK_SHIFT, 120, 100, 132}, {0, 30, 100, 116},  // one notch per message, whatever its size
      {0, 120, 195, 200},                            // clamped
  };
  MoveTo(At(W, 15, 15));
  for (const Case& c : cases) {
    W->SetValue(c.From);
    Log.Events.clear();
    if (c.Key) Key(c.Key, true);
    Notch(c.Delta);
    if (c.Key) Key(c.Key, false);
    EXPECT_EQ(W->Value(), c.To) << c.Key << " " << c.Delta;
    EXPECT_EQ(Log.Events.back(), "release");
  }
  // A notch never passes a pause point; Alt goes from point to point, then
  // to the end.
  const std::int32_t points[] = {110, 150};
  W->SetPausePoints(points);
  W->SetValue(100);
  Notch(120);
  EXPECT_EQ(W->Value(), 110);
  Notch(120);
  EXPECT_EQ(W->Value(), 126);
  Key(VK_MENU, true);
  Notch(120);
  EXPECT_EQ(W->Value(), 150);
  Notch(120);
  EXPECT_EQ(W->Value(), 200);
  Notch(-120);
  EXPECT_EQ(W->Value(), 150);
  Key(VK_MENU, false);
}

TEST_F(Wheel, ALinkedWheelTakesTheOtherAxis) {
  auto* other = Add(TCustomWheel::Create(Root), 100, 50, 30, 30);
  W->SetLinkedWheel(other);
  W->SetValue(100);
  other->SetValue(100);
  MoveTo(At(W, 15, 15));
  Press();
  MoveBy(5, -3);  // right and up
  Release();
  EXPECT_EQ(W->Value(), 106);
  EXPECT_EQ(other->Value(), 110);

  // Flipped: the horizontal axis drives the wheel itself.
  W->SetOptions(W->Options() + wwFlipOrientation);
  MoveTo(At(W, 15, 15));
  Press();
  MoveBy(5, -3);
  Release();
  EXPECT_EQ(W->Value(), 116);
  EXPECT_EQ(other->Value(), 116);

  // A freed linked wheel is forgotten.
  other->Free();
  EXPECT_EQ(W->LinkedWheel(), nullptr);
  Drag({-1});
}

TEST_F(Wheel, TheMiddleButtonAltClickAndTwoFingerTapResetToTheDefault) {
  W->SetValue(300);
  MoveTo(At(W, 15, 15));
  Press(Button::Middle);
  Release(Button::Middle);
  EXPECT_EQ(W->Value(), 300) << "no default: nothing changes";
  EXPECT_TRUE(Log.Events.empty());

  W->SetDefaultValue(128);
  Press(Button::Middle);
  Release(Button::Middle);
  EXPECT_EQ(W->Value(), 128);
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"change 128", "release"}));
  EXPECT_EQ(W->PressState(), 0);

  W->SetValue(300);
  Key(VK_MENU, true);
  Press();
  Release();
  Key(VK_MENU, false);
  EXPECT_EQ(W->Value(), 128);
  EXPECT_EQ(zt::platform::ShowCursorCount(), FShown) << "a reset is no drag";

  W->SetValue(300);
  GESTUREINFO g{};
  g.cbSize = sizeof g;
  g.dwID = GID_TWOFINGERTAP;
  g.dwFlags = GF_BEGIN | GF_END;
  g.ptsLocation = POINTS{165, 165};
  zt::testing::Gesture(g);
  Pump();
  EXPECT_EQ(W->Value(), 128);
}

constexpr DWORD kDown = TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE, kMove = TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE,
                kUp = TOUCHEVENTF_UP;

TEST_F(Wheel, ATouchDragMovesTwiceAsFarAndSidewaysTravelDampsIt) {
  W->SetValue(1000);
  HWND wnd = Root->Handle();
  auto touch = [&](double X, double Y, DWORD Flags) {
    zt::testing::Touch({zt::testing::TouchAt(X, Y, 1, Flags)}, wnd);
    zt::testing::PumpMessages();
  };
  touch(165, 165, kDown);
  EXPECT_EQ(W->PressState(), -1);
  touch(165, 160, kMove);  // 5 px up: 10 px of drag, 20 values
  EXPECT_EQ(W->Value(), 1020);
  // 112 px sideways from the start, 100 beyond the first 12: the motion
  // shrinks by 2^(-100/200).
  touch(277, 160, kMove);
  EXPECT_EQ(W->Value(), 1020) << "sideways alone moves nothing";
  touch(277, 155, kMove);
  EXPECT_EQ(W->Value(), 1034) << "20 values x 0.7071";
  touch(277, 155, kUp);
  EXPECT_EQ(W->PressState(), 0);
  EXPECT_EQ(Log.Events.back(), "release");
}

TEST_F(Wheel, ZoomAndRotateGesturesTurnTheValue) {
  W->SetValue(1000);
  auto gesture = [&](DWORD Id, DWORD Flags, ULONGLONG Argument) {
    GESTUREINFO g{};
    g.cbSize = sizeof g;
    g.dwID = Id;
    g.dwFlags = Flags;
    g.ullArguments = Argument;
    g.ptsLocation = POINTS{165, 165};
    zt::testing::Gesture(g);
    zt::testing::PumpMessages();
  };
  // Zoom: half the change of the distance, in pixels of drag.
  gesture(GID_ZOOM, GF_BEGIN, 100);
  EXPECT_TRUE(W->Pressed());
  gesture(GID_ZOOM, 0, 110);  // 5 px: 10 values
  EXPECT_EQ(W->Value(), 1010);
  gesture(GID_ZOOM, GF_END, 110);
  EXPECT_FALSE(W->Pressed());
  EXPECT_EQ(Log.Events.back(), "release");

  // Rotate: 64 px per radian, clockwise (a falling angle) turns up. The
  // angle is packed in 16 bits over -2 pi .. 2 pi.
  auto packed = [](double A) { return static_cast<ULONGLONG>(std::nearbyint((A + 2 * M_PI) / (4 * M_PI) * 65535.0)); };
  const std::int32_t before = W->Value();
  gesture(GID_ROTATE, GF_BEGIN, packed(0));
  gesture(GID_ROTATE, 0, packed(-0.25));
  const std::int32_t turned = W->Value();
  EXPECT_NEAR(turned - before, 0.25 * 64 * 2, 1.0);
  gesture(GID_ROTATE, GF_END, packed(-0.25));
  EXPECT_EQ(W->Value(), turned);
}

TEST_F(Wheel, ADelayedChangeReleasesSixtyMillisecondsAfterTheLastStep) {
  W->SetOptions(W->Options() + wwDelayedChange);
  W->SetValue(100);
  MoveTo(At(W, 15, 15));
  Press();
  MoveBy(0, -1);
  Advance(59);
  EXPECT_EQ(Log.Count("release"), 0);
  MoveBy(0, -1);  // a new step starts the 60 ms again
  Advance(59);
  EXPECT_EQ(Log.Count("release"), 0);
  Advance(1);
  EXPECT_EQ(Log.Count("release"), 1);
  Advance(200);
  EXPECT_EQ(Log.Count("release"), 1) << "once per pause";
  Release();
  EXPECT_EQ(Log.Count("release"), 2) << "the value differs from where the press began";
}

TEST_F(Wheel, TheHighlightRisesOnPressAndFallsOnReleaseOnTheAnimationTimer) {
  MoveTo(At(W, 15, 15));
  Press();
  Frames(4);  // 64 ms with a 300 ms time constant: 1 - 0.01^(64/300) = 0.626
  EXPECT_NEAR(W->HighlightLevel(), 0.626, 0.01);
  Frames(40);
  EXPECT_EQ(W->HighlightLevel(), 1.0f);
  Release();
  Frames(4);  // 900 ms: 0.01^(64/900) = 0.72
  EXPECT_NEAR(W->HighlightLevel(), 0.72, 0.01);
  Frames(200);
  EXPECT_EQ(W->HighlightLevel(), 0.0f);

  // Without animations the level jumps; with wwShowDisabled it never rises.
  const std::int32_t level = AnimationLevel;
  AnimationLevel = 0;
  Press();
  EXPECT_EQ(W->HighlightLevel(), 1.0f);
  Release();
  EXPECT_EQ(W->HighlightLevel(), 0.0f);
  AnimationLevel = level;
  W->SetOptions(W->Options() + wwShowDisabled);
  Press();
  Frames(10);
  EXPECT_EQ(W->HighlightLevel(), 0.0f);
  Release();
}

TEST_F(Wheel, ASmoothedWheelGlidesToANotchButFollowsADragAtOnce) {
  W->SetMinMax(1, 160);
  W->SetOptions(W->Options() + wwSmoothing);
  W->SetValue(100);
  W->StopSmoothing();
  MoveTo(At(W, 15, 15));
  Notch(120);
  EXPECT_EQ(W->Value(), 116);
  EXPECT_DOUBLE_EQ(W->DrawPos(), 100.0 / 160);
  Frames(1);
  EXPECT_GT(W->DrawPos(), 100.0 / 160);
  EXPECT_LT(W->DrawPos(), 116.0 / 160);
  Frames(100);
  EXPECT_DOUBLE_EQ(W->DrawPos(), 116.0 / 160);

  Drag({-2});
  EXPECT_EQ(W->Value(), 120);
  EXPECT_DOUBLE_EQ(W->DrawPos(), 120.0 / 160) << "a mouse drag shows the value at once";

  // Without a smoothing factor the notch jumps too.
  const std::int32_t factor = SmoothingFactor;
  SmoothingFactor = 0;
  Notch(120);
  EXPECT_DOUBLE_EQ(W->DrawPos(), 136.0 / 160);
  SmoothingFactor = factor;
}

}  // namespace
