// The drag-cursor capture: the safe area, relative motion, the wrap at its
// edges, touch drags, and the restore at the end.
#include "controls/drag_cursor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "win/input.h"
#include "win/windowing.h"

#include "support/geometry.h"

namespace {

// ---- Drag-cursor capture on one 1920 x 1080 monitor ----

class DragCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    zt::platform::ResetInputState();
    ClipCursor(nullptr);
    FShown = zt::platform::ShowCursorCount();
  }
  void TearDown() override {
    EndDragCursor();
    ClipCursor(nullptr);
    zt::platform::SetMonitors(nullptr);
    zt::platform::ResetInputState();
  }
  // The user moves the mouse.
  static void MoveTo(int X, int Y) { SetCursorPos(X, Y); }
  static POINT Cursor() {
    POINT p{};
    GetCursorPos(&p);
    return p;
  }
  static POINT Delta() {
    GetDragCursorDelta();
    return DragCursorDelta();
  }
  int FShown = 0;
};

TEST_F(DragCursor, TheHiddenCursorWrapsAtTheSafeAreaAndReturnsAtTheEnd) {
  MoveTo(500, 400);
  ASSERT_TRUE(BeginDragCursor(nullptr, POINT{500, 400}, TShiftState()));
  EXPECT_EQ(zt::platform::ShowCursorCount(), FShown - 1);
  EXPECT_EQ(DragCursorSafeArea(), (RECT{32, 32, 1888, 1048}));
  EXPECT_FALSE(BeginDragCursor(nullptr, POINT{10, 10}, TShiftState())) << "a second capture started";

  MoveTo(490, 403);
  EXPECT_EQ(Delta(), (POINT{10, -3}));
  EXPECT_EQ(Delta(), (POINT{0, 0}));

  // Past the left edge: the motion counts, then the cursor jumps to the right.
  MoveTo(20, 403);
  EXPECT_EQ(Delta(), (POINT{470, 0}));
  EXPECT_EQ(Cursor(), (POINT{20 + 1856, 403}));
  MoveTo(1866, 403);
  EXPECT_EQ(Delta(), (POINT{10, 0})) << "the motion after the wrap is not relative to the new place";

  // Past the bottom edge: to the top.
  MoveTo(1866, 1060);
  EXPECT_EQ(Delta(), (POINT{0, 403 - 1060}));
  EXPECT_EQ(Cursor(), (POINT{1866, 1060 - 1016}));

  EXPECT_TRUE(EndDragCursor());
  EXPECT_EQ(Cursor(), (POINT{500, 400}));
  EXPECT_EQ(zt::platform::ShowCursorCount(), FShown);
  EXPECT_FALSE(EndDragCursor());
  EXPECT_FALSE(IsDragCursorActive());
  // Without a capture the cursor stays where the user put it.
  MoveTo(5, 5);
  EXPECT_EQ(Delta(), (POINT{0, 0}));
  EXPECT_EQ(Cursor(), (POINT{5, 5}));
}

TEST_F(DragCursor, TouchAndPenDragsCountThreefoldAndAreNeverWarped) {
  for (TShiftStateItem kind : {ssTouch, ssPen}) {
    MoveTo(500, 400);
    ASSERT_TRUE(BeginDragCursor(nullptr, POINT{500, 400}, TShiftState() + kind));
    MoveTo(20, 398);
    EXPECT_EQ(Delta(), (POINT{3 * 480, 3 * 2}));
    EXPECT_EQ(Cursor(), (POINT{20, 398})) << "a touch drag was warped";
    EXPECT_TRUE(EndDragCursor());
    EXPECT_EQ(Cursor(), (POINT{20, 398})) << "a touch drag was put back";
    EXPECT_EQ(zt::platform::ShowCursorCount(), FShown);
  }
}

TEST_F(DragCursor, TheSafeAreaKeepsToTheMonitorAndTheCursorClip) {
  const std::vector<zt::platform::MonitorSetup> monitors{{RECT{0, 0, 960, 1080}, RECT{0, 0, 960, 1040}, 96},
                                                         {RECT{960, 0, 1920, 1080}, RECT{960, 0, 1920, 1080}, 96}};
  zt::platform::SetMonitors(&monitors);
  ASSERT_TRUE(BeginDragCursor(nullptr, POINT{1000, 100}, TShiftState()));
  EXPECT_EQ(DragCursorSafeArea(), (RECT{992, 32, 1888, 1048}));
  EndDragCursor();

  const RECT clip{100, 100, 900, 700};
  ClipCursor(&clip);
  ASSERT_TRUE(BeginDragCursor(nullptr, POINT{500, 400}, TShiftState()));
  EXPECT_EQ(DragCursorSafeArea(), (RECT{132, 132, 868, 668}));
  EndDragCursor();

  // A point on no monitor takes the clip rectangle alone.
  ASSERT_TRUE(BeginDragCursor(nullptr, POINT{500, 2000}, TShiftState()));
  EXPECT_EQ(DragCursorSafeArea(), (RECT{132, 132, 868, 668}));
  EndDragCursor();
}

TEST_F(DragCursor, AFailedReadGivesNoMotionAndATinyAreaNeverWraps) {
  MoveTo(500, 400);
  ASSERT_TRUE(BeginDragCursor(nullptr, POINT{500, 400}, TShiftState()));
  MoveTo(450, 400);
  zt::platform::SetGetCursorPosFails(true);
  EXPECT_EQ(Delta(), (POINT{0, 0}));
  zt::platform::SetGetCursorPosFails(false);
  EXPECT_EQ(Delta(), (POINT{50, 0})) << "the motion during the failed read was lost";
  EXPECT_TRUE(EndDragCursor());

  // A clip smaller than the margins leaves no room: the cursor is not moved.
  const RECT clip{100, 100, 140, 140};
  ClipCursor(&clip);
  MoveTo(120, 120);
  ASSERT_TRUE(BeginDragCursor(nullptr, POINT{120, 120}, TShiftState()));
  const int moves = zt::platform::SetCursorPosCount();
  MoveTo(101, 139);
  EXPECT_EQ(Delta(), (POINT{19, -19}));
  EXPECT_EQ(zt::platform::SetCursorPosCount(), moves + 1) << "the cursor was warped inside an empty area";
  EXPECT_TRUE(EndDragCursor());
}

}  // namespace
