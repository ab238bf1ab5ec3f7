// The shared GUI settings (High Visibility from the registry, the animation
// level with the menu margins, the smoothing factor) and the drag-cursor
// capture: the safe area, relative motion, the wrap at its edges, touch
// drags, and the restore at the end.
#include "controls/gui_settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "graphics/anim_timer.h"
#include "graphics/disp_metrics.h"
#include "win/input.h"
#include "win/registry.h"
#include "win/windowing.h"

#include "support/geometry.h"

namespace {

// Checks settings held in globals and the drag capture, with the registry, monitors and cursor
// going through zt::platform so that a test can set them up and read them back. The settings tests
// write a registry value or call a setter, then compare the global that depends on it. The drag
// tests move the cursor, ask for a delta, and look at the delta, the cursor position and the show
// count. This state outlives a test, so the fixtures and test bodies save or reset what they
// change.
class HighVisibility : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldRegistry = zt::platform::RegistryFile();
    FOld = HighVisibilitySwitch;
  }
  void TearDown() override {
    zt::platform::UseRegistryFile(FOldRegistry);
    HighVisibilitySwitch = FOld;
  }
  // A fresh registry; Value null: the key exists without the value.
  static void Store(const char16_t* Value, DWORD Type = REG_SZ) {
    zt::platform::UseRegistryFile("");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kGeneralSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // A null Value with REG_SZ takes neither branch and leaves the key empty; REG_DWORD ignores
    // Value and writes 1.
    if (Value && Type == REG_SZ) {
      const std::u16string v = Value;
      // The size is in bytes and includes the terminator: "1" takes (1 + 1) * 2 = 4.
      RegSetValueExW(key, u"High Visibility", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                     static_cast<DWORD>((v.size() + 1) * sizeof(char16_t)));
    } else if (Type == REG_DWORD) {
      const DWORD one = 1;
      RegSetValueExW(key, u"High Visibility", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    }
    RegCloseKey(key);
  }
  std::string FOldRegistry;
  bool FOld = false;
};

TEST_F(HighVisibility, DecimalValuesSetTheSwitchAndOthersKeepIt) {
  // Before is picked so that a wrong reading shows: the empty string starts at true, so taking it
  // for 0 would fail, while "1 ", "0x1" and the DWORD 1 start at false, so taking them for 1
  // would.
  struct Case {
    const char16_t* Value;
    DWORD Type;
    bool Before, After;
  } cases[] = {
      {u"1", REG_SZ, false, true},     {u"7", REG_SZ, false, true},    {u"-1", REG_SZ, false, true},
      {u"0", REG_SZ, true, false},     {nullptr, REG_SZ, true, true},  {nullptr, REG_SZ, false, false},
      {u"", REG_SZ, true, true},       {u"yes", REG_SZ, false, false}, {u"1 ", REG_SZ, false, false},
      {u"0x1", REG_SZ, false, false},  {nullptr, REG_DWORD, false, false},
  };
  for (const Case& c : cases) {
    Store(c.Value, c.Type);
    HighVisibilitySwitch = c.Before;
    ReadHighVisibility();
    EXPECT_EQ(HighVisibilitySwitch, c.After) << (c.Value ? std::string(c.Value, c.Value + std::u16string(c.Value).size())
                                                         : std::string("(none)"))
                                             << " type " << c.Type;
  }
  // No key at all keeps it too.
  zt::platform::UseRegistryFile("");
  HighVisibilitySwitch = true;
  ReadHighVisibility();
  EXPECT_TRUE(HighVisibilitySwitch);
}

std::vector<int> g_margins;
void RecordMargins(int Margin) { g_margins.push_back(Margin); }

TEST(GuiSettings, AnimationLevelSetsTheMenuMarginsOnlyWhenItChanges) {
  const int oldLevel = AnimationLevel;
  g_margins.clear();
  ApplyDefaultMenuMargins = &RecordMargins;
  // The expected list holds for a start at level 2: this call changes nothing, 3 gives 2, the
  // second 3 nothing, 4 gives 2 again, and the return to 2 gives 0.
  SetFancyAnimations(2);
  SetFancyAnimations(3);
  SetFancyAnimations(3);
  SetFancyAnimations(4);
  SetFancyAnimations(2);
  // The recorder comes off before the old level is put back, so that call cannot add to the list
  // checked below.
  ApplyDefaultMenuMargins = nullptr;
  SetFancyAnimations(oldLevel);
  EXPECT_EQ(g_margins, (std::vector<int>{2, 2, 0})) << "started at level " << oldLevel;
}

TEST(GuiSettings, SmoothingFactorRecomputesTheCoefficient) {
  const int old = SmoothingFactor;
  SetSmoothingFactor(0);
  EXPECT_EQ(SmoothingCoefficient, 1.0f);
  SetSmoothingFactor(128);
  // Copied, because the next call overwrites the global.
  const float at128 = SmoothingCoefficient;
  SetSmoothingFactor(512);
  EXPECT_LT(SmoothingCoefficient, at128);
  EXPECT_GT(SmoothingCoefficient, 0.0f);
  // Going through the setter brings the coefficient back along with the factor.
  SetSmoothingFactor(old);
}

// ---- Drag-cursor capture on one 1920 x 1080 monitor ----

class DragCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    zt::platform::ResetInputState();
    ClipCursor(nullptr);
    // Tests compare against this count, taken after the reset, and not against a fixed number.
    FShown = zt::platform::ShowCursorCount();
  }
  void TearDown() override {
    // Covers a test that an ASSERT left in mid-capture. It comes before the resets because ending
    // a capture can itself move the cursor and change the show count.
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
  // Samples the cursor, then reads the stored result. The delta is the previous position minus the
  // present one, so moving left or up is positive, and each sample starts from the one before.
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
  // The monitor less 32 pixels on each side: 1920 - 32 = 1888 and 1080 - 32 = 1048.
  EXPECT_EQ(DragCursorSafeArea(), (RECT{32, 32, 1888, 1048}));
  EXPECT_FALSE(BeginDragCursor(nullptr, POINT{10, 10}, TShiftState())) << "a second capture started";

  MoveTo(490, 403);
  EXPECT_EQ(Delta(), (POINT{10, -3}));
  EXPECT_EQ(Delta(), (POINT{0, 0}));

  // Past the left edge: the motion counts, then the cursor jumps to the right.
  MoveTo(20, 403);
  EXPECT_EQ(Delta(), (POINT{470, 0}));
  // The jump adds the width of the safe area, 1888 - 32 = 1856, so the 12 pixels past the edge are
  // kept: 20 becomes 1876, not 1888.
  EXPECT_EQ(Cursor(), (POINT{20 + 1856, 403}));
  MoveTo(1866, 403);
  // Counted from 1876; from the place before the jump it would be 20 - 1866 = -1846.
  EXPECT_EQ(Delta(), (POINT{10, 0})) << "the motion after the wrap is not relative to the new place";

  // Past the bottom edge: to the top.
  MoveTo(1866, 1060);
  EXPECT_EQ(Delta(), (POINT{0, 403 - 1060}));
  // The height of the safe area is 1048 - 32 = 1016, which puts the cursor at 44.
  EXPECT_EQ(Cursor(), (POINT{1866, 1060 - 1016}));

  EXPECT_TRUE(EndDragCursor());
  // The first capture's point, which also shows that the refused second one at (10, 10) left it
  // alone.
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
    // 500 - 20 = 480 and 400 - 398 = 2, each times three. At x = 20 a mouse drag would have
    // wrapped.
    EXPECT_EQ(Delta(), (POINT{3 * 480, 3 * 2}));
    EXPECT_EQ(Cursor(), (POINT{20, 398})) << "a touch drag was warped";
    EXPECT_TRUE(EndDragCursor());
    EXPECT_EQ(Cursor(), (POINT{20, 398})) << "a touch drag was put back";
    EXPECT_EQ(zt::platform::ShowCursorCount(), FShown);
  }
}

TEST_F(DragCursor, TheSafeAreaKeepsToTheMonitorAndTheCursorClip) {
  const std::vector<zt::platform::MonitorSetup> monitors{
      {RECT{0, 0, 960, 1080}, RECT{0, 0, 960, 1040}, 96}, {RECT{960, 0, 1920, 1080}, RECT{960, 0, 1920, 1080}, 96}};
  zt::platform::SetMonitors(&monitors);
  ASSERT_TRUE(BeginDragCursor(nullptr, POINT{1000, 100}, TShiftState()));
  // The point lies on the second monitor, so the left edge is 960 + 32 = 992.
  EXPECT_EQ(DragCursorSafeArea(), (RECT{992, 32, 1888, 1048}));
  EndDragCursor();

  const RECT clip{100, 100, 900, 700};
  ClipCursor(&clip);
  ASSERT_TRUE(BeginDragCursor(nullptr, POINT{500, 400}, TShiftState()));
  // The margin is taken off the clip, here the tighter limit: 100 + 32 = 132, 900 - 32 = 868, 700
  // - 32 = 668.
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
  // The failed read left the reference point at 500, so this read reports the whole 500 - 450.
  EXPECT_EQ(Delta(), (POINT{50, 0})) << "the motion during the failed read was lost";
  EXPECT_TRUE(EndDragCursor());

  // A clip smaller than the margins leaves no room: the cursor is not moved.
  const RECT clip{100, 100, 140, 140};
  // With 32 off each side of this 40-pixel square, the left edge (132) would pass the right one
  // (108).
  ClipCursor(&clip);
  MoveTo(120, 120);
  ASSERT_TRUE(BeginDragCursor(nullptr, POINT{120, 120}, TShiftState()));
  const int moves = zt::platform::SetCursorPosCount();
  MoveTo(101, 139);
  EXPECT_EQ(Delta(), (POINT{19, -19}));
  // The one extra call is MoveTo's own SetCursorPos; a wrap would add another.
  EXPECT_EQ(zt::platform::SetCursorPosCount(), moves + 1) << "the cursor was warped inside an empty area";
  EXPECT_TRUE(EndDragCursor());
}

}  // namespace
