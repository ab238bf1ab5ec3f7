// Fixtures of the controls tests: the quick-control test base with input
// and animation reset, the box of the pixels that differ from a background,
// and a control that logs the presses it gets.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "graphics/anim_timer.h"
#include "graphics/gui_settings.h"
#include "gui/quick_test_support.h"
#include "win/input.h"
#include "win/testing_input.h"

namespace zt::test {

// The quick-control fixture with a clean input queue, a 16 ms animation
// frame and the default animation settings.
class ControlsTest : public QuickTest {
 protected:
  void SetUp() override {
    QuickTest::SetUp();
    zt::platform::ResetWindowingState();
    zt::testing::ClearPendingInput();
    FInterval = AnimFrameInterval;
    SetAnimFrameInterval(16);
    FLevel = AnimationLevel;
    FSmoothing = SmoothingFactor;
  }
  void TearDown() override {
    zt::testing::SetInputExtraInfo(0);
    zt::testing::ClearPendingInput();
    AnimationLevel = FLevel;
    SetSmoothingFactor(FSmoothing);
    QuickTest::TearDown();
    ReleaseAnimTimer();
    SetAnimFrameInterval(FInterval);
  }
  // Steps the manual clock and delivers what fell due.
  static void Step(int Ms) {
    zt::platform::Clock::AdvanceMs(Ms);
    zt::testing::PumpMessages();
  }
  int FInterval = 16, FLevel = 2, FSmoothing = 128;
};

// Queues a key press with modifier keys held around it.
inline void QueueKey(int VKey, std::initializer_list<int> Mods = {}) {
  for (int m : Mods) zt::testing::KeyDown(m);
  zt::testing::KeyDown(VKey);
  zt::testing::KeyUp(VKey);
  for (int m : Mods) zt::testing::KeyUp(m);
}

// Queues characters as typed: a space is its key (which inserts it), the
// others are character messages.
inline void QueueText(const char16_t* S) {
  for (; *S; ++S) {
    if (*S == u' ')
      QueueKey(VK_SPACE);
    else
      zt::testing::TypeChar(*S);
  }
}

// The smallest rect holding every pixel of Area that differs from Back;
// empty (0, 0, 0, 0) when none does.
inline RECT InkBox(const TDIB* D, const RECT& Area, std::uint32_t Back) {
  RECT r{Area.right, Area.bottom, Area.left, Area.top};
  for (int y = Area.top; y < Area.bottom; ++y)
    for (int x = Area.left; x < Area.right; ++x)
      if (PixelAt(D, x, y) != Back) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  if (r.left >= r.right) return RECT{0, 0, 0, 0};
  return r;
}

// A windowless control that logs the left presses it gets.
class TPressLog : public TColorGraphic {
 public:
  explicit TPressLog(TComponent* AOwner) : TColorGraphic(AOwner) {}
  VCL_CREATE(TPressLog)
  std::vector<POINT> Downs;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override { Downs.push_back(POINT{X, Y}); }
};

}  // namespace zt::test
