// The custom-frame form: hit testing of its own frame, size limits and the
// sizing grid, snapping, staying within reach, maximizing and collapsing to
// the caption.
#include <gtest/gtest.h>

#include "form_test_support.h"
#include "win/testing_sizing.h"

namespace {

using namespace zt::test;

// Drives real windows of the custom-frame form through bounds changes, simulated frame drags and
// state changes, and compares the resulting window rectangles with numbers worked out by hand.
// Framed supplies the usual starting form, whose outer size includes a 4-pixel border on each
// side. Limits, grid steps, caption sizes and restore sizes count the content instead, so many
// expected values differ from the set ones by 8. Forms come from the fixture's Make and are freed
// in its TearDown, and tests that change shared state such as pressed keys or the window lock undo
// it themselves.
class WPFormTest : public FormTest {
 protected:
  // A shown top-level form with a 4-pixel frame.
  TCustomWPForm* Framed(int X, int Y, int W, int H) {
    TCustomWPForm* f = Make<TCustomWPForm>(X, Y, W, H);
    f->SetWindowBorder(RECT{4, 4, 4, 4});
    // A border change keeps the client size and re-centres the form, so the bounds are set again
    // to make W x H the outer size, frame included.
    f->SetBounds(X, Y, W, H);
    f->Show();
    return f;
  }
  static POINT WindowSize(TControl* F) { return POINT{F->Width(), F->Height()}; }
};

TEST_F(WPFormTest, TheFrameAnswersSizingHitTestsFromItsBorderAndLimits) {
  struct Case {
    const char* What;
    int W, H;
    RECT MinMax;
    int X, Y;  // window coordinates
    LRESULT Hit;
  };
  constexpr RECT kFree{0, 0, 8192, 8192};
  // The rectangle packs the minimum size in left and top and the maximum in right and bottom. Here
  // both widths are 200, so only the height can change: the side bands stop sizing and the top
  // band has no diagonal corners.
  constexpr RECT kFixedWidth{200, 100, 200, 400};
  // At 300 wide the corner zone covers offsets 0 to 12 and 287 to 299, thirteen pixels at each
  // end. On narrow forms it is a third of the width: 40 / 3 gives 13 and 30 / 3 gives 10, so
  // offset 10 on the 30-wide form is already plain top.
  const Case cases[] = {
      {"top band", 300, 200, kFree, 150, 2, HTTOP},
      {"top-left corner", 300, 200, kFree, 2, 2, HTTOPLEFT},
      {"top band within the corner zone", 300, 200, kFree, 12, 1, HTTOPLEFT},
      {"top band past the corner zone", 300, 200, kFree, 13, 1, HTTOP},
      {"top band at the right corner zone", 300, 200, kFree, 287, 1, HTTOPRIGHT},
      {"left band", 300, 200, kFree, 1, 100, HTLEFT},
      {"left band near the top", 300, 200, kFree, 1, 12, HTTOPLEFT},
      {"right band", 300, 200, kFree, 297, 100, HTRIGHT},
      {"bottom-right corner", 300, 200, kFree, 295, 197, HTBOTTOMRIGHT},
      {"client area", 300, 200, kFree, 150, 100, HTCLIENT},
      {"fixed width: the side band is client", 300, 200, kFixedWidth, 1, 100, HTCLIENT},
      {"fixed width: no corners on the top band", 300, 200, kFixedWidth, 2, 2, HTTOP},
      {"40 wide: corner zones 13 pixels", 40, 200, kFree, 12, 1, HTTOPLEFT},
      {"30 wide: corner zones 10 pixels", 30, 200, kFree, 10, 1, HTTOP},
      {"30 wide: inside the 10 pixels", 30, 200, kFree, 9, 1, HTTOPLEFT},
  };
  for (const Case& c : cases) {
    TCustomWPForm* f = Framed(100, 100, c.W, c.H);
    f->SetDirectMinMax(c.MinMax);
    EXPECT_EQ(HitTestAt(f, c.X, c.Y), c.Hit) << c.What;
    EXPECT_NE(HitTestAt(f, c.X, c.Y), HTCAPTION) << c.What;
  }
}

TEST_F(WPFormTest, MinMaxLimitsTheSizeOnBothPathsAndFreezeMinMaxFixesIt) {
  TCustomWPForm* f = Framed(100, 100, 300, 200);
  f->SetMinMax(RECT{100, 80, 400, 300});
  // No caption size was set here; it reads as the minimum content size.
  EXPECT_EQ(f->CaptionSize().x, 100);
  EXPECT_EQ(f->CaptionSize().y, 80);
  // A drag of the frame: the tracking sizes include the 4-pixel borders.
  zt::testing::DragWindowFrame(f->Handle(), WMSZ_BOTTOMRIGHT, {{-500, -500}});
  // The drag asks for far less than the minimum, so the content stops at 100 x 80 and the window
  // at 108 x 88.
  EXPECT_EQ(WindowSize(f), (POINT{108, 88}));
  zt::testing::DragWindowFrame(f->Handle(), WMSZ_BOTTOMRIGHT, {{1000, 1000}});
  EXPECT_EQ(WindowSize(f), (POINT{408, 308}));
  // And SetBounds (the size check of the platform).
  f->SetBounds(100, 100, 20, 2000);
  // Each axis is limited on its own: the width 20 is raised to 100 + 8 and the height 2000 is cut
  // to 300 + 8.
  EXPECT_EQ(WindowSize(f), (POINT{108, 308}));

  f->SetBounds(100, 100, 250, 150);
  f->FreezeMinMax();
  // Freezing writes the current content size, 250 - 8 by 150 - 8, into both the minimum and the
  // maximum. With the two equal no edge can be dragged, so the following drag changes nothing.
  EXPECT_EQ(f->MinMax(), (RECT{242, 142, 242, 142}));
  EXPECT_FALSE(f->IsSizable());
  zt::testing::DragWindowFrame(f->Handle(), WMSZ_RIGHT, {{50, 0}});
  EXPECT_EQ(WindowSize(f), (POINT{250, 150}));

  // The maxima are capped at the display's scale of 8192.
  TDispMetrics* m = TDispMetrics::Create();
  m->SetPPIAll(144);
  SetDispMetrics(f, m);
  f->SetMinMax(RECT{0, 0, 20000, 10000});
  // At 144 PPI the cap is 8192 * 144 / 96 = 12288. The width 20000 is cut to it, while the height
  // 10000 lies below it and stays.
  EXPECT_EQ(f->MinMax(), (RECT{0, 0, 12288, 10000}));
  // The form lives on until TearDown, so it gets the default metrics back before m is freed.
  SetDispMetrics(f, DefaultDispMetrics);
  m->Free();
}

TEST_F(WPFormTest, SizingSnapsTheContentToTheGridCountedFromTheMinimum) {
  TCustomWPForm* f = Framed(100, 100, 208, 108);
  f->SetMinMax(RECT{100, 100, 8192, 8192});
  f->SetSizingSnap(POINT{10, 10});
  struct Case {
    int Content, Snapped;
  };
  // Grid lines lie at 100, 110, 120 and so on, and a drag goes to the nearest one, with the
  // halfway value 105 going up to 110.
  for (Case c : {Case{154, 150}, Case{156, 160}, Case{100, 100}, Case{104, 100}, Case{105, 110}}) {
    // Each case starts again from content width 100, so the drag distance is the wanted content
    // width minus 100.
    f->SetBounds(100, 100, 108, 108);
    zt::testing::DragWindowFrame(f->Handle(), WMSZ_RIGHT, {{c.Content - 100, 0}});
    EXPECT_EQ(f->Width() - 8, c.Snapped) << c.Content;
  }
  // The left edge takes the rounding when it is the one dragged.
  f->SetBounds(300, 100, 108, 108);
  zt::testing::DragWindowFrame(f->Handle(), WMSZ_LEFT, {{-56, 0}});
  // The drag asks for content 156, which rounds to 160. The window becomes 168 wide and its left
  // edge moves to 240, so the right edge stays at 408.
  EXPECT_EQ(f->Width() - 8, 160);
  EXPECT_EQ(f->Left() + f->Width(), 408);
  // Setting a content size in code rounds down instead.
  EXPECT_EQ(f->SnapContentWidth(156), 150);
  // 99 lies below the minimum of 100, so the minimum wins over rounding down.
  EXPECT_EQ(f->SnapContentHeight(99), 100);
}

TEST_F(WPFormTest, MovesAndSizingSnapToTheWorkAreaAndToSiblingFormsWithinTheBuffer) {
  TCustomWPForm* a = Framed(500, 300, 200, 100);
  TCustomWPForm* b = Framed(900, 300, 200, 100);
  for (TCustomWPForm* f : {a, b}) f->SetScreenSnap(true);
  // The distance must be less than the buffer: 7 pixels snap and 8 do not.
  ASSERT_EQ(a->SnapBuffer(), 8);
  struct Case {
    const char* What;
    POINT To, Snapped;
  };
  const Case moves[] = {
      {"right edge 5 from the sibling's left", {695, 310}, {700, 310}},
      {"8 away: no snap", {692, 250}, {692, 250}},
      {"left edge 7 from the sibling's right", {1107, 350}, {1100, 350}},
      {"top 5 below the work area's top", {200, 5}, {200, 0}},
      {"bottom 3 above the work area's bottom", {200, 937}, {200, 940}},
  };
  for (const Case& c : moves) {
    // SnapFormPosition changes the point in place, so it works on a copy. For the first case the
    // right edge is 695 + 200 = 895, 5 short of the sibling's 900, and the form moves to 700.
    POINT p = c.To;
    SnapFormPosition(a, p);
    EXPECT_EQ(p, c.Snapped) << c.What;
  }
  // Alt held: no snapping; nor to a maximized sibling or one that does not snap.
  POINT p{695, 310};
  zt::platform::SetKeyDown(VK_MENU, true);
  SnapFormPosition(a, p);
  EXPECT_EQ(p, (POINT{695, 310}));
  // The key state is shared by all windows, so Alt is released before the sibling cases; otherwise
  // they would pass for the wrong reason.
  zt::platform::SetKeyDown(VK_MENU, false);
  b->SetScreenSnap(false);
  SnapFormPosition(a, p);
  EXPECT_EQ(p, (POINT{695, 310}));
  b->SetScreenSnap(true);
  b->SetMaximized(true);
  SnapFormPosition(a, p);
  EXPECT_EQ(p, (POINT{695, 310}));
  b->SetMaximized(false);

  // Sizing: only the dragged edge snaps, and only without a sizing grid.
  a->SetBounds(1600, 300, 200, 100);
  zt::testing::DragWindowFrame(a->Handle(), WMSZ_RIGHT, {{114, 0}});
  // The drag brings the right edge to 1914, 6 from the work area's edge, which is within the
  // buffer of 8.
  EXPECT_EQ(a->Left() + a->Width(), 1920);
  EXPECT_EQ(a->Left(), 1600);
  a->SetBounds(1600, 300, 200, 100);
  a->SetSizingSnap(POINT{10, 1});
  zt::testing::DragWindowFrame(a->Handle(), WMSZ_RIGHT, {{114, 0}});
  // The dragged content is 192 + 114 = 306, which the grid rounds to 310. With the frame that is
  // 318, so the right edge ends at 1918.
  EXPECT_EQ(a->Left() + a->Width(), 1918) << "on the grid, not on the edge";
}

TEST_F(WPFormTest, AFormMovedOffTheWorkAreasComesBackWithinReach) {
  TCustomWPForm* f = Framed(100, 100, 200, 100);
  f->SetBounds(5000, 3000, 200, 100);
  // Left is 1920 - 32 and top is 1040 - 16, so a strip of the form can still be grabbed.
  EXPECT_EQ(f->BoundsRect(), (RECT{1888, 1024, 2088, 1124})) << "32 and 16 pixels stay inside";
  f->SetBounds(-5000, -5000, 200, 100);
  // The top follows a different rule from the left: 32 pixels of the width remain visible, but the
  // form may rise only 16 pixels above the area.
  EXPECT_EQ(f->BoundsRect(), (RECT{-168, -16, 32, 84}));

  TForm* parent = Make<TForm>(0, 0, 400, 300);
  parent->SetBorderStyle(bsNone);
  TCustomWPForm* child = Make<TCustomWPForm>(10, 10, 100, 50, parent);
  child->SetBounds(1000, 1000, 100, 50);
  // A child form is held by its parent's client area instead of the monitors, with the same 32 and
  // 16 pixels.
  EXPECT_EQ(child->BoundsRect(), (RECT{parent->ClientWidth() - 32, parent->ClientHeight() - 16,
                                       parent->ClientWidth() + 68, parent->ClientHeight() + 34}));
  child->SetBounds(-1000, -1000, 100, 50);
  EXPECT_EQ(child->BoundsRect(), (RECT{-68, -16, 32, 34}));
}

TEST_F(WPFormTest, TheReachableAreaFollowsTheMonitorsWhenTheyChange) {
  TCustomWPForm* f = Framed(100, 100, 200, 100);
  f->SetBounds(3000, 100, 200, 100);
  EXPECT_EQ(f->Left(), 1888);
  // A second monitor to the right: the union grows at once.
  zt::platform::SetMonitors(&kTwoMonitors);
  // The second monitor's work area reaches down to 1080, so the union is taller than the first
  // monitor's 1040 as well as wider.
  EXPECT_EQ(GetWorkAreaUnion(), (RECT{0, 0, 3840, 1080}));
  f->SetBounds(3000, 100, 200, 100);
  EXPECT_EQ(f->Left(), 3000);
  zt::platform::SetMonitors(&kOneMonitor);
  f->SetBounds(3100, 100, 200, 100);
  EXPECT_EQ(f->Left(), 1888) << "and shrinks when the monitor goes";
}

TEST_F(WPFormTest, MaximizingFillsTheWorkAreaWithoutFrameAndRestoringReturns) {
  TCustomWPForm* f = Framed(100, 100, 300, 200);
  // The restore size is the content size, 300 - 8 by 200 - 8, not the window size.
  EXPECT_EQ(f->RestoreSize(), (POINT{292, 192}));
  f->SetMaximized(true);
  EXPECT_TRUE(f->Maximized());
  EXPECT_TRUE(f->IsPlacementMaximized());
  EXPECT_EQ(f->BoundsRect(), (RECT{0, 0, 1920, 1040}));
  EXPECT_FALSE(f->FrameOn());
  EXPECT_EQ(f->NCBorder(), (RECT{0, 0, 0, 0}));
  EXPECT_EQ(f->ClientRect(), (RECT{0, 0, 1920, 1040}));
  EXPECT_FALSE(f->IsSizable());
  EXPECT_EQ(f->RestoreSize(), (POINT{292, 192})) << "kept while maximized";
  f->SetMaximized(false);
  EXPECT_EQ(f->BoundsRect(), (RECT{100, 100, 400, 300}));
  EXPECT_TRUE(f->FrameOn());
  EXPECT_EQ(f->NCBorder(), (RECT{4, 4, 4, 4}));
  EXPECT_EQ(f->ClientRect(), (RECT{0, 0, 292, 192}));

  // Minimized, the window stays where the system parks it (it is not pulled
  // back into the work area) and has no frame.
  f->SetWindowState(wsMinimized);
  RECT parked{};
  GetWindowRect(f->Handle(), &parked);
  // The system's parking place lies far beyond the reach limit, which would have moved the form
  // back towards the work area.
  EXPECT_EQ(parked.left, -32000);
  EXPECT_FALSE(f->FrameOn());
  f->SetWindowState(wsNormal);
  EXPECT_EQ(f->BoundsRect(), (RECT{100, 100, 400, 300}));
  EXPECT_TRUE(f->FrameOn());

  // A child form fills its parent's client area.
  TForm* parent = Make<TForm>(0, 0, 500, 400);
  parent->SetBorderStyle(bsNone);
  parent->Show();
  TCustomWPForm* child = Make<TCustomWPForm>(20, 30, 200, 100, parent);
  child->SetWindowBorder(RECT{3, 3, 3, 3});
  child->SetBounds(20, 30, 200, 100);
  child->Show();
  child->SetMaximized(true);
  EXPECT_EQ(child->BoundsRect(), (RECT{0, 0, parent->ClientWidth(), parent->ClientHeight()}));
  EXPECT_EQ(child->NCBorder(), (RECT{0, 0, 0, 0}));
  child->SetMaximized(false);
  EXPECT_EQ(child->BoundsRect(), (RECT{20, 30, 220, 130}));
  EXPECT_EQ(child->NCBorder(), (RECT{3, 3, 3, 3}));
}

TEST_F(WPFormTest, CaptionizingShrinksToTheCaptionAndExpandsToTheSavedSize) {
  TCustomWPForm* f = Framed(100, 100, 308, 208);
  f->SetMinMax(RECT{150, 100, 8192, 8192});
  f->SetCaptionSize(POINT{150, 20});
  EXPECT_FALSE(f->Captionized());
  // Collapsing keeps the content's right edge.
  f->ChangeCaptionized(true, true);
  EXPECT_TRUE(f->Captionized());
  // The collapsed window is the caption size plus the frame, 158 x 28. Its right edge stays at
  // 408, so the left edge becomes 408 - 158 = 250.
  EXPECT_EQ(f->BoundsRect(), (RECT{250, 100, 408, 128}));
  EXPECT_EQ(f->RestoreSize(), (POINT{300, 200}));
  // A size set while collapsed waits for the expansion.
  f->SetNormalContentBounds(262, 104, 320, 240);
  EXPECT_TRUE(f->Captionized());
  EXPECT_EQ(f->RestoreSize(), (POINT{320, 240}));
  // Expanding keeps its left edge and brings the saved size back.
  f->ChangeCaptionized(false, false);
  EXPECT_FALSE(f->Captionized());
  // The content left of 262 less the border of 4 gives 258, and the saved 320 x 240 plus the frame
  // gives 328 x 248.
  EXPECT_EQ(f->BoundsRect(), (RECT{258, 100, 586, 348}));
  // A maximized form is restored before it collapses.
  f->SetMaximized(true);
  f->SetCaptionized(true);
  EXPECT_FALSE(f->Maximized());
  EXPECT_TRUE(f->Captionized());
  EXPECT_EQ(f->Width(), 158);
}

TEST_F(WPFormTest, ANewWindowBorderKeepsTheClientSizeAndCentresTheForm) {
  TCustomWPForm* f = Framed(100, 100, 308, 208);
  f->SetWindowBorder(RECT{10, 20, 10, 4});
  EXPECT_EQ(f->ClientRect(), (RECT{0, 0, 300, 200}));
  // The outer size becomes 320 x 224 around the unchanged 300 x 200 client area. The old centre
  // (254, 204) is kept, so the corner is 254 - 160 = 94 and 204 - 112 = 92.
  EXPECT_EQ(f->BoundsRect(), (RECT{94, 92, 414, 316}));
  // A maximized, showing form stays maximized and shown.
  f->SetMaximized(true);
  f->SetWindowBorder(RECT{2, 2, 2, 2});
  EXPECT_TRUE(f->IsPlacementMaximized());
  EXPECT_TRUE(IsWindowVisible(f->Handle()));
}

TEST_F(WPFormTest, AChildFormSizedWithoutFlickerLocksItsParentUntilTheStepIsDone) {
  TForm* parent = Make<TForm>(0, 0, 500, 400);
  parent->SetBorderStyle(bsNone);
  parent->Show();
  TCustomWPForm* child = Make<TCustomWPForm>(20, 30, 200, 100, parent);
  child->SetOptions(child->Options() + wpNoFlickerSizing);
  child->Show();
  Pump();
  TForm* other = Make<TForm>(600, 0, 100, 100);
  zt::testing::DragWindowFrame(child->Handle(), WMSZ_RIGHT, {{30, 0}});
  // Windows allows one locked window at a time, so a failed lock on an unrelated form shows that a
  // lock is held. No messages may be pumped between the drag and this check, because the posted
  // message releases the lock.
  EXPECT_FALSE(LockWindowUpdate(other->Handle())) << "the parent's window is locked";
  Pump();
  EXPECT_TRUE(LockWindowUpdate(other->Handle())) << "unlocked once the posted message ran";
  // The successful probe above took the lock itself, so it is released here for later tests.
  LockWindowUpdate(nullptr);
}

TEST_F(WPFormTest, AFormIsASolidPaintRootAndCanShowWithoutTakingTheActivation) {
  TCustomWPForm* f = Framed(100, 100, 300, 200);
  EXPECT_EQ(f->QuickFlags(), QF_Solid | QF_PaintRoot | QF_NoFlicker);
  EXPECT_EQ(GetQuickFlags(f), f->QuickFlags());
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(f->Handle(), GWL_STYLE));
  const auto ex = static_cast<DWORD>(GetWindowLongPtrW(f->Handle(), GWL_EXSTYLE));
  EXPECT_EQ(style & WS_CLIPCHILDREN, 0u) << "a paint root covers its children";
  EXPECT_EQ(ex & WS_EX_TRANSPARENT, 0u);
  f->SetFlags(f->QuickFlags() & ~QF_Solid);
  // Without QF_Solid the form no longer covers what lies behind it, and the window gains the
  // transparent style.
  EXPECT_NE(static_cast<DWORD>(GetWindowLongPtrW(f->Handle(), GWL_EXSTYLE)) & WS_EX_TRANSPARENT, 0u);
  EXPECT_EQ(f->Touch().InteractiveGestures(), TInteractiveGestures{igPressAndTap});

  // Shown without activation, and brought to the front without it too.
  auto* quiet = Make<TCustomWPForm>(600, 100, 200, 100);
  quiet->ShowNoActivate();
  EXPECT_TRUE(IsWindowVisible(quiet->Handle()));
  EXPECT_EQ(GetActiveWindow(), f->Handle());
  quiet->BringToFront();
  EXPECT_EQ(GetActiveWindow(), f->Handle());
  // The Z order and the activation are separate: the quiet form is on top while the first form
  // stays active.
  EXPECT_EQ(GetTopWindow(nullptr), quiet->Handle());
}

TEST_F(WPFormTest, ScalingScalesTheLimitsTheBorderAndTheCaptionSize) {
  TCustomWPForm* f = Framed(100, 100, 308, 208);
  f->SetMinMax(RECT{100, 60, 400, 300});
  f->SetCaptionSize(POINT{100, 20});
  f->ScaleBy(3, 2);
  EXPECT_EQ(f->MinMax(), (RECT{150, 90, 600, 450}));
  EXPECT_EQ(f->WindowBorder(), (RECT{6, 6, 6, 6}));
  EXPECT_EQ(f->NCBorder(), (RECT{6, 6, 6, 6}));
  EXPECT_EQ(f->CaptionSize(), (POINT{150, 30}));
  // The snap distance scales along with the rest, from 8 to 12.
  EXPECT_EQ(f->SnapBuffer(), 12);
}

}  // namespace
