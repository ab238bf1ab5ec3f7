// The vector form: the style-metrics rows, the drag zones and dragging the
// border bands and the client area, the focus, highlight and intro
// animations on the manual clock, glass and opacity, gestures, and the child
// vector form's activation.
#include <gtest/gtest.h>

#include <cmath>

#include "form_test_support.h"
#include "gui/vector_form.h"
#include "win/dwm.h"
#include "win/touch.h"

namespace {

using namespace zt::test;
using zt::testing::Button;

class VectorFormTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_NE(AcquireAnimTimer(), nullptr);
    Pump();
  }
  // A shown top-level vector form of W x H at (X, Y) with a 4-pixel border
  // and no size limits.
  TVectorForm* Sizable(int X, int Y, int W, int H) {
    auto* f = Make<TVectorForm>(X, Y, W, H);
    f->SetWindowBorder(RECT{4, 4, 4, 4});
    f->ResetMinMax();
    f->SetBounds(X, Y, W, H);
    f->Show();
    Pump();
    return f;
  }
  // Presses the left button at a point of the form, moves by each offset in
  // turn and releases; then lets the double-click time pass.
  static void Drag(TControl* Form, POINT At, std::vector<POINT> Offsets) {
    const POINT s = Form->ClientToScreen(At);
    zt::testing::MoveMouse(s.x, s.y);
    zt::testing::PressButton(Button::Left);
    Pump();
    for (POINT d : Offsets) {
      zt::testing::MoveMouse(s.x + d.x, s.y + d.y);
      Pump();
    }
    zt::testing::ReleaseButton(Button::Left);
    Pump();
    zt::platform::Clock::AdvanceMs(1000);
  }
};

TEST_F(VectorFormTest, TheStyleMetricsRowsScaleWithTheDisplayRoundingTiesToEven) {
  struct Case {
    int Row, PPI;
    RECT Border, FrameOff;
    POINT Caption, MaxCaption;
    bool Sizable;
  };
  const Case cases[] = {
      {1, 144, {2, 2, 2, 2}, {0, 0, 0, 0}, {3, 3}, {3, 2}, false},
      {2, 144, {6, 6, 6, 6}, {0, 0, 0, 0}, {-3, -3}, {3, 2}, false},
      {3, 144, {10, 10, 10, 10}, {0, 0, 0, 0}, {-8, -6}, {3, 2}, false},
      {4, 96, {6, 6, 6, 6}, {0, 0, 0, 0}, {-2, -2}, {2, 1}, true},
      {5, 96, {6, 6, 6, 6}, {4, 4, 4, 4}, {-2, -2}, {-2, -3}, true},
      {5, 144, {9, 9, 9, 9}, {6, 6, 6, 6}, {-3, -3}, {-3, -4}, true},
      {0, 96, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0}, {2, 1}, false},
  };
  TDispMetrics* metrics = TDispMetrics::Create();
  for (const Case& c : cases) {
    auto* f = Make<TVectorForm>(100, 100, 300, 200);
    metrics->SetPPIAll(c.PPI);
    SetDispMetrics(f, metrics);
    f->ApplyStyleMetrics(c.Row);
    EXPECT_EQ(f->WindowBorder(), c.Border) << c.Row << " at " << c.PPI;
    EXPECT_EQ(f->FrameOffBorder(), c.FrameOff) << c.Row << " at " << c.PPI;
    EXPECT_EQ(f->CaptionMargins(), c.Caption) << c.Row << " at " << c.PPI;
    EXPECT_EQ(f->MaximizedCaptionMargins(), c.MaxCaption) << c.Row << " at " << c.PPI;
    EXPECT_EQ(f->MinMax().right >= 8192, c.Sizable) << c.Row << " at " << c.PPI;
    // The content keeps its place and size; the form grows around it.
    const int b = c.Border.left;
    EXPECT_EQ(f->BoundsRect(), (RECT{100 - b, 100 - b, 400 + b, 300 + b})) << c.Row << " at " << c.PPI;
    if (!c.Sizable) {
      EXPECT_EQ(f->MinMax(), (RECT{300, 200, 300, 200})) << "frozen at the content size";
    }
    SetDispMetrics(f, DefaultDispMetrics);
  }
  metrics->Free();

  // Row 5 keeps a border of 4 while maximized.
  auto* f = Make<TVectorForm>(100, 100, 300, 200);
  f->ApplyStyleMetrics(5);
  f->Show();
  f->SetMaximized(true);
  EXPECT_EQ(f->NCBorder(), (RECT{4, 4, 4, 4}));
  EXPECT_EQ(f->BoundsRect(), (RECT{0, 0, 1920, 1040}));
  EXPECT_EQ(f->GetContentRect(), (RECT{4, 4, 1916, 1036}));
}

TEST_F(VectorFormTest, TheSizeZonesOfTheBorderBandsAndTheClientArea) {
  TVectorForm* f = Sizable(100, 100, 300, 200);
  struct Case {
    int X, Y, Zone;
  };
  for (Case c : {Case{2, 2, 4}, Case{150, 2, 3}, Case{297, 2, 5}, Case{2, 100, 1}, Case{297, 100, 2}, Case{2, 197, 7},
                 Case{150, 197, 6}, Case{297, 197, 8 | 0x100}, Case{150, 100, 0}, Case{290, 190, 0}})
    EXPECT_EQ(f->GetSizeZone(c.X, c.Y), c.Zone) << c.X << "," << c.Y;
  f->SetOptions(f->Options() + wpNoMoveFromClient);
  EXPECT_EQ(f->GetSizeZone(150, 100), -2);
  EXPECT_EQ(f->GetSizeZone(2, 100), 1);
  // A fixed width has no side zones.
  f->SetDirectMinMax(RECT{292, 0, 292, 8192});
  EXPECT_EQ(f->GetSizeZone(2, 100), 0);
  EXPECT_EQ(f->GetSizeZone(2, 197), 6);
}

TEST_F(VectorFormTest, DraggingEachBorderBandSizesTheFormAndTheClientAreaMovesIt) {
  TVectorForm* f = Sizable(400, 300, 300, 200);
  struct Case {
    const char* What;
    POINT At, By;
    RECT Bounds;
  };
  const Case cases[] = {
      {"left", {2, 100}, {-30, 0}, {370, 300, 700, 500}},
      {"right", {297, 100}, {30, 0}, {400, 300, 730, 500}},
      {"top", {150, 2}, {0, -20}, {400, 280, 700, 500}},
      {"bottom", {150, 197}, {0, 20}, {400, 300, 700, 520}},
      {"top-left", {2, 2}, {-30, -20}, {370, 280, 700, 500}},
      {"top-right", {297, 2}, {30, -20}, {400, 280, 730, 500}},
      {"bottom-left", {2, 197}, {-30, 20}, {370, 300, 700, 520}},
      {"bottom-right", {297, 197}, {30, 20}, {400, 300, 730, 520}},
      {"client area", {150, 100}, {40, 30}, {440, 330, 740, 530}},
  };
  for (const Case& c : cases) {
    f->SetBounds(400, 300, 300, 200);
    // Two steps: a move starts once past the drag threshold, then follows.
    Drag(f, c.At, {{c.By.x / 2, c.By.y / 2}, c.By});
    EXPECT_EQ(f->BoundsRect(), c.Bounds) << c.What;
    EXPECT_EQ(f->DragZone(), -2) << c.What;
  }
  // Sizing saves the restore size when it ends, not while it runs.
  f->SetBounds(400, 300, 300, 200);
  const POINT s = f->ClientToScreen(POINT{297, 197});
  zt::testing::MoveMouse(s.x, s.y);
  zt::testing::PressButton(Button::Left);
  Pump();
  zt::testing::MoveMouse(s.x + 50, s.y + 10);
  Pump();
  EXPECT_EQ(f->DragZone(), 8);
  EXPECT_EQ(f->RestoreSize(), (POINT{292, 192}));
  // A second start while dragging is refused.
  f->BeginMoveSize(f, TShiftState{}, 150, 100, 0);
  EXPECT_EQ(f->DragZone(), 8);
  zt::testing::ReleaseButton(Button::Left);
  Pump();
  EXPECT_EQ(f->RestoreSize(), (POINT{342, 202}));
}

TEST_F(VectorFormTest, AMoveWaitsForTheDragThresholdATouchMovesAtOnceAndShiftKeepsItSquare) {
  TVectorForm* f = Sizable(400, 300, 300, 200);
  ASSERT_EQ(DragThreshold, 2);
  Drag(f, POINT{150, 100}, {{1, 1}});
  EXPECT_EQ(f->BoundsRect(), (RECT{400, 300, 700, 500})) << "below the threshold";
  // The first move only starts the drag; the next one moves.
  Drag(f, POINT{150, 100}, {{2, 0}, {3, 0}});
  EXPECT_EQ(f->Left(), 403);
  // A press made by touch moves the form with its first move.
  f->SetBounds(400, 300, 300, 200);
  zt::testing::SetInputExtraInfo(static_cast<LPARAM>(MI_WP_SIGNATURE | MI_WP_TOUCH_BIT));
  Drag(f, POINT{150, 100}, {{1, 0}});
  zt::testing::SetInputExtraInfo(0);
  EXPECT_EQ(f->Left(), 401);
  // With Shift the bottom-right corner keeps the form square.
  f->SetBounds(400, 300, 300, 200);
  zt::platform::SetKeyDown(VK_SHIFT, true);
  Drag(f, POINT{297, 197}, {{50, 10}});
  zt::platform::SetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(f->BoundsRect(), (RECT{400, 300, 750, 650}));
}

TEST_F(VectorFormTest, TheFocusLookFadesOnTheClockAndSettlesAtItsEnds) {
  TVectorForm* f = Sizable(100, 100, 300, 200);
  f->SetColor(0x604020);
  Frames(40);
  EXPECT_EQ(f->Focus(), 1.0f);
  EXPECT_EQ(f->GetBackColor(), 0x604020u);
  // Losing the activation: toward 0 with a 600 ms time constant.
  TForm* other = Make<TForm>(900, 100, 100, 100);
  other->Show();
  ASSERT_FALSE(f->Active());
  Frames(1);
  EXPECT_NEAR(f->Focus(), std::pow(0.01, 16.0 / 600.0), 1e-4);
  Frames(66);
  EXPECT_GT(f->Focus(), 0.0f) << "1072 ms: still moving";
  Frames(1);
  EXPECT_EQ(f->Focus(), 0.0f);
  EXPECT_EQ(f->GetBackColor(), 0x644424u) << "4 levels lighter";
  EXPECT_FALSE(RemoveAnimCallbacksOf(f)) << "the animation removed itself";
  // Active again: back with 300 ms.
  f->Show();
  Frames(1);
  EXPECT_NEAR(f->Focus(), 1.0 - std::pow(0.01, 16.0 / 300.0), 1e-4);
  Frames(33);
  EXPECT_EQ(f->Focus(), 1.0f);
  // Without the animation the look switches with the first tick.
  f->SetOptions(f->Options() + wpNoFocusAnim);
  SetActiveWindow(other->Handle());
  Frames(1);
  EXPECT_EQ(f->Focus(), 0.0f);
}

TEST_F(VectorFormTest, TheIntroAndTheBorderHighlightRunToTheirEnds) {
  AnimationLevel = 3;
  auto* f = Make<TVectorForm>(100, 100, 300, 200);
  f->ApplyStyleMetrics(4);
  f->Show();
  EXPECT_EQ(f->IntroRamp(), 0.0f) << "shown at level 3: the intro starts";
  Frames(28);
  EXPECT_NEAR(f->IntroRamp(), 28 * 16 / 900.0, 1e-4);
  Frames(28);
  EXPECT_LT(f->IntroRamp(), 1.0f);
  Frames(1);
  EXPECT_EQ(f->IntroRamp(), 1.0f) << "a full sweep in 900 ms";
  // The highlight of a dragged border: 200 ms up, 300 ms down.
  f->SetBorderHover(true);
  Frames(22);
  EXPECT_LT(f->BorderHighlight(), 1.0f);
  Frames(1);
  EXPECT_EQ(f->BorderHighlight(), 1.0f);
  f->SetBorderHover(false);
  Frames(34);
  EXPECT_EQ(f->BorderHighlight(), 0.0f);
  // Hidden, everything is reset; shown with wpNoBorderAnimOnShow, no intro.
  f->SetBorderHover(true);
  Frames(2);
  f->SetBorderHover(false);
  f->Hide();
  EXPECT_EQ(f->BorderHighlight(), 0.0f);
  EXPECT_EQ(f->Focus(), 0.0f);
  f->SetOptions(f->Options() + wpNoBorderAnimOnShow);
  f->Show();
  EXPECT_EQ(f->IntroRamp(), 1.0f);
  // Below level 2 the border highlight stays off.
  AnimationLevel = 1;
  f->SetBorderHover(false);
  f->SetBorderHover(true);
  Frames(30);
  EXPECT_EQ(f->BorderHighlight(), 0.0f);
}

TEST_F(VectorFormTest, OnlyAGlassFormGetsAGlassFrameAndItsOpacityScalesItsPixels) {
  zt::platform::ClearExtendFrameCalls();
  auto* plain = Make<TVectorForm>(100, 100, 300, 200);
  plain->ApplyStyleMetrics(4);
  plain->Show();
  MARGINS m{};
  EXPECT_FALSE(zt::platform::ExtendedFrameOf(plain->Handle(), &m)) << "not a glass form";

  auto* glass = Make<TBaseGlassForm>(500, 100, 300, 200);
  glass->ApplyStyleMetrics(4);
  glass->Show();
  ASSERT_TRUE(zt::platform::ExtendedFrameOf(glass->Handle(), &m));
  EXPECT_EQ(m.cxLeftWidth, 6);
  EXPECT_EQ(m.cyTopHeight, 6);
  EXPECT_EQ(m.cxRightWidth, 6);
  EXPECT_EQ(m.cyBottomHeight, 6);
  EXPECT_EQ(glass->GlassState() & 1, 1);
  int alpha = 0;
  TWinColor c = 0;
  glass->GetFocusColor(c, alpha);
  EXPECT_EQ(alpha, glass->Focus() == 1.0f ? 250 : 242) << "the glass pair";
  // No glass with wpNoGlass, nor while maximized.
  glass->SetOptions(glass->Options() + wpNoGlass);
  glass->UpdateGlassFrame(false);
  EXPECT_FALSE(zt::platform::ExtendedFrameOf(glass->Handle(), &m));
  glass->SetOptions(glass->Options() - wpNoGlass);
  glass->SetMaximized(true);
  EXPECT_FALSE(zt::platform::ExtendedFrameOf(glass->Handle(), &m));
  glass->SetMaximized(false);

  // Half opacity: every byte of the painted pixels at half.
  glass->SetColor(0xC08040);
  glass->SetOpacity(128);
  TDIB* shot = Composed(glass, glass->Width(), glass->Height());
  const std::uint32_t p = PixelAt(shot, 150, 100);
  TWinColor back = 0;
  glass->GetFocusColor(back, alpha);
  EXPECT_NEAR(Channel(p, 3), 128, 1);
  EXPECT_NEAR(Channel(p, 2), GetRValue(back) * 128 / 255, 1);
  EXPECT_NEAR(Channel(p, 0), GetBValue(back) * 128 / 255, 1);
  shot->Free();
}

TEST_F(VectorFormTest, GesturesMoveTheFormAndTwoFingerTapsMaximizeOrClose) {
  auto* f = Make<TVectorForm>(400, 300, 300, 200);
  f->ApplyStyleMetrics(4);
  f->Show();
  auto gesture = [&](int Id, POINT At, TInteractiveGestureFlags Flags, int Distance = 0) {
    TGestureEventInfo info;
    info.GestureID = Id;
    info.Location = At;
    info.Flags = Flags;
    info.Distance = Distance;
    return f->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&info));
  };
  // A pan in the middle moves the form at once.
  const RECT start = f->BoundsRect();
  EXPECT_EQ(gesture(igiPan, POINT{150, 100}, {gfBegin}), 1);
  gesture(igiPan, POINT{170, 110}, {});
  gesture(igiPan, POINT{150, 100}, {gfEnd});  // the same screen point in the moved form
  EXPECT_EQ(f->Left(), start.left + 20);
  EXPECT_EQ(f->Top(), start.top + 10);
  EXPECT_EQ(f->DragZone(), -2);
  // Near the left of the top a pan sizes from the top-left corner.
  const RECT before = f->BoundsRect();
  gesture(igiPan, POINT{10, 100}, {gfBegin});
  EXPECT_EQ(f->DragZone(), 4);
  gesture(igiPan, POINT{0, 90}, {gfEnd});
  EXPECT_EQ(f->BoundsRect(), (RECT{before.left - 10, before.top - 10, before.right, before.bottom}));

  // A narrow tap toggles the maximized state of a form without limits.
  EXPECT_EQ(gesture(igiTwoFingerTap, POINT{150, 100}, {}, 60), 1);
  EXPECT_TRUE(f->Maximized());
  gesture(igiTwoFingerTap, POINT{150, 100}, {}, 60);
  EXPECT_FALSE(f->Maximized());
  // A fixed-size form does not maximize; a wide tap closes any form.
  auto* fixed = Make<TVectorForm>(100, 100, 200, 100);
  fixed->ApplyStyleMetrics(1);
  fixed->Show();
  TGestureEventInfo narrow;
  narrow.GestureID = igiTwoFingerTap;
  narrow.Distance = 60;
  EXPECT_EQ(fixed->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&narrow)), 1);
  EXPECT_FALSE(fixed->Maximized());
  EXPECT_EQ(gesture(igiTwoFingerTap, POINT{150, 100}, {}, 125), 1);
  EXPECT_FALSE(f->Visible()) << "at the threshold the form closes";
}

TEST_F(VectorFormTest, TheBorderBandsSwitchTheSystemsTouchFeedbackOff) {
  TVectorForm* f = Sizable(100, 100, 300, 200);
  auto status = [&](int X, int Y) {
    const POINT s = f->ClientToScreen(POINT{X, Y});
    return f->Perform(WM_TABLET_QUERYSYSTEMGESTURESTATUS, 0,
                      MAKELPARAM(static_cast<WORD>(s.x), static_cast<WORD>(s.y)));
  };
  EXPECT_EQ(status(2, 100), 0x198319);
  EXPECT_EQ(status(150, 197), 0x198319);
  EXPECT_NE(status(150, 100), 0x198319) << "the move zone keeps the system's services";
}

TEST_F(VectorFormTest, AChildVectorFormActivatesItselfWhenItGetsTheFocus) {
  TForm* holder = Make<TForm>(100, 100, 700, 500);
  holder->SetBorderStyle(bsNone);
  holder->Show();
  auto* a = Make<TChildVectorForm>(10, 10, 200, 150, holder);
  auto* b = Make<TChildVectorForm>(250, 10, 200, 150, holder);
  EXPECT_TRUE(a->TabStop());
  EXPECT_TRUE(a->Options().Contains(wpNoFlickerSizing));
  a->Show();
  b->Show();
  a->SetFocus();
  EXPECT_TRUE(a->Active());
  EXPECT_FALSE(b->Active());
  EXPECT_EQ(holder->ActiveControl(), a);
  EXPECT_EQ(holder->Controls(holder->ControlCount() - 1), a) << "brought to the front";
  b->SetFocus();
  EXPECT_TRUE(b->Active());
  EXPECT_FALSE(a->Active()) << "its sibling was deactivated";
  EXPECT_EQ(holder->ActiveControl(), b);
  // Maximized it keeps to every side of its parent; restored, to the left and top.
  b->SetMaximized(true);
  EXPECT_EQ(b->Anchors(), (TAnchors{akLeft, akTop, akRight, akBottom}));
  b->SetMaximized(false);
  EXPECT_EQ(b->Anchors(), (TAnchors{akLeft, akTop}));
}

}  // namespace
