// The control bases: default flags and the flag setters, paint opacity and
// what it invalidates, the disabled fade on the manual clock, the windowless
// and windowed bounds changes, the children's extent, display metrics and
// window styles of roots.
#include <gtest/gtest.h>

#include <string>

#include "graphics/anim_timer.h"
#include "quick_test_support.h"

namespace {

using namespace zt::test;
using zt::platform::Clock;

class QuickControls : public QuickTest {};

TEST_F(QuickControls, EachBaseStartsWithItsFlagsAndTheSettersKeepStylesInStep) {
  // The three controls have no owner, so the test has to free them itself.
  TQuickGraphicControl* g = TQuickGraphicControl::Create(nullptr);
  TQuickWinControl* w = TQuickWinControl::Create(nullptr);
  TExtraQuickCustomControl* c = TExtraQuickCustomControl::Create(nullptr);
  EXPECT_EQ(g->QuickFlags(), 0x600u);
  EXPECT_EQ(GetQuickFlags(g), 0x600u);
  EXPECT_TRUE(g->ControlStyle().Contains(csOpaque));
  EXPECT_EQ(g->FPaintAlpha, 256);
  EXPECT_EQ(w->QuickFlags(), 0x200u);
  EXPECT_EQ(GetQuickFlags(w), 0u) << "the windowed base has no quick canvas";
  EXPECT_EQ(GetQuickFlags(c), 0x200u);
  EXPECT_EQ(c->FillAlpha, 256);

  g->SetTransparent(true);
  EXPECT_TRUE(g->ControlStyle().Contains(csQuickTransparent));
  EXPECT_FALSE(g->ControlStyle().Contains(csOpaque));
  // Transparent is the bit 0x008 on top of 0x600. The setter also swaps csOpaque for
  // csQuickTransparent, so the flags and the styles tell the same.
  EXPECT_EQ(GetQuickFlags(g), 0x608u);
  g->SetTransparent(false);
  EXPECT_TRUE(g->ControlStyle().Contains(csOpaque));
  EXPECT_FALSE(g->ControlStyle().Contains(csQuickTransparent));
  // Solid and csNoStdEvents are opposites: a control that is not Solid takes no standard mouse
  // events.
  g->SetSolid(false);
  EXPECT_TRUE(g->ControlStyle().Contains(csNoStdEvents));
  g->SetSolid(true);
  EXPECT_FALSE(g->ControlStyle().Contains(csNoStdEvents));

  // One call sets two bits. From 0x200, true keeps the Solid bit and adds Transparent, 0x208;
  // false takes the Solid bit away and leaves 0x008.
  c->SetOpaqueSolid(true);
  EXPECT_EQ(c->QuickFlags(), 0x208u);
  c->SetOpaqueSolid(false);
  EXPECT_EQ(c->QuickFlags(), 0x008u) << "not Solid, and Transparent in both cases";
  EXPECT_TRUE(c->ControlStyle().Contains(csQuickTransparent));

  // Becoming a paint root adds 0x011 to 0x008. Giving it up takes back 0x010 only, so 0x009
  // remains and the control still counts as root painted.
  SetPaintRoot(c, true);
  EXPECT_EQ(GetQuickFlags(c), 0x019u);
  EXPECT_TRUE(IsPaintRoot(c));
  SetPaintRoot(c, false);
  EXPECT_EQ(GetQuickFlags(c), 0x009u) << "the back buffer stays";
  EXPECT_TRUE(IsRootPainted(c));
  g->Free();
  w->Free();
  c->Free();
}

TEST_F(QuickControls, PaintOpacityInvalidatesTheListOnlyWhenItCrossesOpaqueOrHidden) {
  TColorCustom* root = MakeRoot(0, 0, 100, 100);
  auto* child = Place(root, TColorGraphic::Create(root, kRed), 10, 20, 30, 40);
  HWND wnd = root->Handle();
  const struct {
    int From, To;
    bool ListInvalidated;
  } cases[] = {{256, 200, true}, {200, 150, false}, {1, 0, true}, {0, -3, false}, {150, 256, true}};
  for (const auto& k : cases) {
    // The start value goes straight into the field, past the setter. The list is then rebuilt and
    // the window settled last, so whatever is stale or invalid afterwards comes from SetPaintAlpha
    // alone.
    child->FPaintAlpha = k.From;
    InvalidatePaintList(root);
    EnsurePaintList(root);
    Settle(wnd);
    SetPaintAlpha(child, k.To);
    // The value is stored as given, without clamping: -3 stays -3.
    EXPECT_EQ(child->FPaintAlpha, k.To);
    // The list goes stale when the control changes between opaque, translucent and hidden. 256 to
    // 200 and 1 to 0 do so; 200 to 150 stays translucent and 0 to -3 stays hidden.
    EXPECT_EQ(QuickCanvasOf(root)->ExistingPaintList()->Valid == 0, k.ListInvalidated) << k.From << "->" << k.To;
    // The control's area is invalidated in each case, also where the list stays valid: 10 + 30 and
    // 20 + 40 give the far corner.
    EXPECT_EQ(UpdateBox(wnd), (RECT{10, 20, 40, 60})) << k.From << "->" << k.To;
  }
  Settle(wnd);
  SetPaintAlpha(child, child->FPaintAlpha);
  EXPECT_EQ(UpdateBox(wnd), (RECT{0, 0, 0, 0})) << "an unchanged opacity does nothing";
  root->Free();
}

// The shared animation timer on the manual clock, one 16 ms frame a step.
class QuickFade : public QuickTest {
 protected:
  // The frame interval is shared by the program, so the old one is kept before it is replaced, and
  // the new one is in place before the timer is acquired.
  void SetUp() override {
    QuickTest::SetUp();
    FInterval = AnimFrameInterval;
    SetAnimFrameInterval(16);
    ASSERT_NE(AcquireAnimTimer(), nullptr);
    Pump();
  }
  // Undoes SetUp in reverse: the timer is released before the interval changes back.
  void TearDown() override {
    ReleaseAnimTimer();
    SetAnimFrameInterval(FInterval);
    QuickTest::TearDown();
  }
  // Pumps after each clock step so that a due frame is handled before time goes on; one large step
  // would not give the same row of frames.
  static void Frames(int N) {
    for (int i = 0; i < N; ++i) {
      Clock::AdvanceMs(16);
      Pump();
    }
  }
  int FInterval = 16;
};

TEST_F(QuickFade, TheDisabledFadeSettlesOnTheClockAndTurnsBackFromWhereItStands) {
  TColorCustom* root = MakeRoot(0, 0, 50, 50);
  auto* c = Place(root, TColorGraphic::Create(root, kRed), 0, 0, 20, 20);
  c->SetShowDisabled(true);
  EXPECT_TRUE(c->ShowDisabled());
  EXPECT_EQ(c->FPaintAlpha, 256);
  Frames(1);
  // fade = 1 - 0.01^(16 / 600) = 0.1156: opacity 256 - Round(0.1156 x 156).
  EXPECT_EQ(c->FPaintAlpha, 238);
  Frames(40);
  // After 41 frames 0.01^(656 / 600) = 0.0065 of the way is left, just above 1/156 = 0.0064. One
  // frame later it is 0.0058, and the fade jumps to its end.
  EXPECT_EQ(c->FPaintAlpha, 101) << "656 ms: not yet within 1/156 of the end";
  Frames(1);
  EXPECT_EQ(c->FPaintAlpha, 100);
  EXPECT_EQ(c->Fade(), 1.0f);
  // The result tells whether a callback was found, so false means that none was left behind.
  EXPECT_FALSE(RemoveAnimCallbacksOf(c)) << "the fade removed itself at its end";

  // Back from the middle of the fade: from -|fade| with the 300 ms constant.
  c->SetShowDisabled(false);
  // 21 frames are 336 ms, and 0.01^(336 / 300) = 0.0058 is below 1/156, so the control is fully
  // opaque again before the next fade starts.
  Frames(21);
  c->SetShowDisabled(true);
  Frames(20);
  // 0.01^(320 / 600) = 0.0858, so the fade stands at 0.9142: 256 - Round(0.9142 x 156) = 113.
  EXPECT_EQ(c->FPaintAlpha, 113);
  c->SetShowDisabled(false);
  EXPECT_FALSE(c->ShowDisabled());
  // The sign carries the direction: a negative fade is on its way back to 0, and its size still
  // tells how disabled the control looks.
  EXPECT_LT(c->Fade(), 0.0f);
  Frames(1);
  // One frame leaves 0.01^(16 / 300) = 0.782 of 0.9142, which is 0.715: 256 - Round(0.715 x 156) =
  // 144. The way back starts at 113 and not at 100.
  EXPECT_EQ(c->FPaintAlpha, 144);
  Frames(19);
  EXPECT_EQ(c->FPaintAlpha, 255);
  Frames(1);
  EXPECT_EQ(c->FPaintAlpha, 256);
  EXPECT_EQ(c->Fade(), 0.0f);

  // Set and cleared before the first frame: the fade turns back before it
  // moved and the control never shows the disabled look.
  c->SetShowDisabled(true);
  c->SetShowDisabled(false);
  EXPECT_FALSE(c->ShowDisabled());
  // More than the 42 frames of a full fade, so a fade still running would have shown itself.
  Frames(50);
  EXPECT_EQ(c->FPaintAlpha, 256);
  EXPECT_FALSE(RemoveAnimCallbacksOf(c));

  // A control whose parent has no window jumps at once, both ways.
  auto* hidden = TColorGraphic::Create(nullptr, kRed);
  // Its handle is not asked for, so the parent has no window. Freeing the parent also frees the
  // child placed in it, which has no owner.
  TQuickCustomControl* windowless = TQuickCustomControl::Create(nullptr);
  hidden->SetParent(windowless);
  hidden->SetShowDisabled(true);
  EXPECT_EQ(hidden->FPaintAlpha, 100);
  hidden->SetShowDisabled(false);
  EXPECT_EQ(hidden->FPaintAlpha, 256);
  windowless->Free();
  root->Free();
}

// Logs, at each step of a bounds change, how many invalidations were made
// and whether the root's paint list was still valid.
class TBoundsLog : public TColorGraphic {
 public:
  explicit TBoundsLog(TComponent* AOwner) : TColorGraphic(AOwner) {}
  VCL_CREATE(TBoundsLog)
  std::vector<std::string> Log;
  TControl* Root = nullptr;
  void WndProc(TMessage& Message) override {
    // The note is made before the message is passed on, so it shows the state at the moment the
    // message arrives.
    if (Message.Msg == WM_WINDOWPOSCHANGED) Note("moved");
    TColorGraphic::WndProc(Message);
  }

 protected:
  void Resize() override {
    Note("resize");
    TColorGraphic::Resize();
  }

 private:
  // Writes the step, the number of redraw calls so far and the state of the list, such as "moved 1
  // valid". Without a Root the state reads "stale", so Root has to be set before the log means
  // anything.
  void Note(const char* What) {
    const bool valid = Root && QuickCanvasOf(Root)->ExistingPaintList()->Valid;
    Log.push_back(std::string(What) + " " + std::to_string(zt::platform::RedrawCalls().size()) +
                  (valid ? " valid" : " stale"));
  }
};

TEST_F(QuickControls, AWindowlessControlInvalidatesItsOldPlaceFirstAndResizesLast) {
  TColorCustom* root = MakeRoot(0, 0, 100, 100);
  auto* c = Place(root, TBoundsLog::Create(root), 10, 10, 20, 20);
  c->Root = root;
  c->Log.clear();
  // The list has to be valid and the redraw record empty before the move, or the counts and states
  // in the log would not belong to it.
  EnsurePaintList(root);
  Settle(root->Handle());
  c->SetBounds(50, 40, 30, 20);
  // The old place is invalidated while the list still knows the control there. The new place
  // follows after the move, and by the time of Resize the list is stale.
  EXPECT_EQ(c->Log, (std::vector<std::string>{"moved 1 valid", "resize 2 stale"}));
  const auto calls = zt::platform::RedrawCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Rect, (RECT{10, 10, 30, 30}));
  EXPECT_EQ(calls[1].Rect, (RECT{50, 40, 80, 60}));
  EXPECT_EQ(c->HotRect(), (RECT{0, 0, 30, 20})) << "the hot rect follows the bounds";
  c->Log.clear();
  c->SetBounds(50, 40, 30, 20);
  EXPECT_TRUE(c->Log.empty()) << "unchanged bounds do nothing";
  root->Free();
}

// Records the flags of the window moves a windowed control asks for.
class TMoveLog : public TColorCustom {
 public:
  explicit TMoveLog(TComponent* AOwner) : TColorCustom(AOwner) {}
  VCL_CREATE(TMoveLog)
  std::vector<UINT> Flags;
  void WndProc(TMessage& Message) override {
    // This message comes before the window moves, and its LParam points to the WINDOWPOS with the
    // flags asked for.
    if (Message.Msg == WM_WINDOWPOSCHANGING) Flags.push_back(reinterpret_cast<WINDOWPOS*>(Message.LParam)->flags);
    TColorCustom::WndProc(Message);
  }
};

TEST_F(QuickControls, AWindowedControlMovesItsWindowWithFlagsForItsTransparency) {
  const struct {
    bool Transparent;
    RECT To;
    bool NoSize, NoCopyBits, NewPlaceInvalidated;
  } cases[] = {
      {false, {30, 20, 70, 50}, true, false, false},
      {false, {30, 20, 80, 60}, false, false, false},
      {true, {30, 20, 70, 50}, true, true, true},
  };
  for (const auto& k : cases) {
    TColorCustom* root = MakeRoot(0, 0, 120, 100);
    auto* c = Place(root, TMoveLog::Create(root), 10, 10, 40, 30);
    if (k.Transparent) c->SetFlags(c->QuickFlags() | QF_Transparent);
    Settle(root->Handle());
    // Creating and placing the control can move its window too, so the flags noted until now are
    // dropped.
    c->Flags.clear();
    c->SetBoundsRect(k.To);
    EXPECT_EQ(c->BoundsRect(), k.To);
    ASSERT_FALSE(c->Flags.empty());
    // The first move is the one SetBoundsRect asked for.
    const UINT f = c->Flags.front();
    EXPECT_EQ(f & (SWP_NOZORDER | SWP_NOACTIVATE), SWP_NOZORDER | SWP_NOACTIVATE);
    // The target 30, 20, 70, 50 keeps the size of 40 x 30, so the window is only moved; 30, 20,
    // 80, 60 makes it 50 x 40.
    EXPECT_EQ((f & SWP_NOSIZE) != 0, k.NoSize);
    // A transparent control shows what lies behind it, and that differs at the new place, so its
    // old pixels must not be copied along.
    EXPECT_EQ((f & SWP_NOCOPYBITS) != 0, k.NoCopyBits);
    int newPlace = 0, oldPlace = 0;
    for (const auto& call : zt::platform::RedrawCalls()) {
      // Calls for other windows or without a rectangle say nothing about the two places in the
      // root.
      if (call.Wnd != root->Handle() || !call.HasRect) continue;
      newPlace += EqualRect(&call.Rect, &k.To);
      oldPlace += call.Rect.left == 10 && call.Rect.top == 10;
    }
    EXPECT_EQ(oldPlace, 1);
    EXPECT_EQ(newPlace, k.NewPlaceInvalidated ? 1 : 0);
    root->Free();
  }
}

TEST_F(QuickControls, ChildrenBoundsTakeMarginsAndSkipHiddenAndUnscrolledChildren) {
  TQuickWinControl* p = TQuickWinControl::Create(nullptr);
  p->SetBounds(0, 0, 200, 200);
  // Without children the start values come back. Left and top start at the largest integer so that
  // a child can lower them; with 1 the right and bottom start at 0, with 0 at the smallest value.
  EXPECT_EQ(p->GetChildrenBounds(1), (RECT{2147483647, 2147483647, 0, 0}));
  EXPECT_EQ(p->GetChildrenBounds(0), (RECT{2147483647, 2147483647, -2147483647, -2147483647}));
  auto* a = Place(p, TQuickGraphicControl::Create(p), 20, 30, 10, 10);
  a->SetAlignWithMargins(true);  // margins of 3
  Place(p, TQuickGraphicControl::Create(p), -50, 5, 10, 10)->SetVisible(false);
  Place(p, TQuickGraphicControl::Create(p), 150, 150, 10, 10)->SetNoScroll(true);
  Place(p, TQuickGraphicControl::Create(p), 60, 70, 10, 10);
  // Left and top are the first child less its margins, 20 - 3 and 30 - 3; right and bottom are the
  // last child's, 60 + 10 and 70 + 10. The hidden child would give -50 and the unscrolled one 160.
  EXPECT_EQ(p->GetChildrenBounds(1), (RECT{17, 27, 70, 80}));
  p->Free();
}

TEST_F(QuickControls, DisplayMetricsReachEveryChildAlsoThroughAWindowedBaseWithoutCanvas) {
  TColorCustom* root = MakeRoot(0, 0, 100, 100);
  TQuickWinControl* panel = Place(root, TQuickWinControl::Create(root), 0, 0, 50, 50);
  auto* early = Place(panel, TColorGraphic::Create(root, kRed), 0, 0, 10, 10);
  // One child is in place before the metrics are set and one is added later, so both the handing
  // down and the taking over on insertion are tested.
  SetDispMetrics(root, MainDispMetrics);
  EXPECT_EQ(GetDispMetrics(early), MainDispMetrics);
  // The panel has no quick canvas of its own: it reports and hands on its
  // parent's metrics.
  EXPECT_EQ(GetDispMetrics(panel), MainDispMetrics);
  auto* late = Place(panel, TColorGraphic::Create(root, kRed), 10, 10, 10, 10);
  EXPECT_EQ(GetDispMetrics(late), MainDispMetrics);
  TQuickWinControl* alone = TQuickWinControl::Create(nullptr);
  EXPECT_EQ(GetDispMetrics(alone), DefaultDispMetrics);
  alone->Free();
  root->Free();
}

TEST_F(QuickControls, AFormTakesTheMainMetricsAndIsScaledByTheirDensity) {
  // The main metrics are shared by the whole program, so the values are kept here and put back at
  // the end.
  const std::int32_t ppi = MainDispMetrics->FPPI, truePPI = MainDispMetrics->FTruePPI;
  MainDispMetrics->SetPPI(144, 144);
  TColorCustom* form = MakeRoot(0, 0, 100, 80);
  auto* c = Place(form, TColorGraphic::Create(form, kRed), 10, 10, 20, 20);
  ApplyMainMetrics(form);
  EXPECT_EQ(GetDispMetrics(c), MainDispMetrics);
  // 144 is one and a half times the usual 96: 100 x 80 becomes 150 x 120, and the child's 10 and
  // 20 become 15 and 30.
  EXPECT_EQ(form->BoundsRect(), (RECT{0, 0, 150, 120}));
  EXPECT_EQ(c->BoundsRect(), (RECT{15, 15, 45, 45}));
  // Locks taken on the list while scaling have to be given back, or the count would stay above 0.
  EXPECT_EQ(QuickCanvasOf(form)->ExistingPaintList()->LockCount, 0);
  ApplyMainMetrics(form);
  EXPECT_EQ(form->Width(), 150) << "a second call finds the metrics in place";
  form->Free();
  MainDispMetrics->SetPPI(ppi, truePPI);
}

TEST_F(QuickControls, AQuickFontFollowsTheParentsUntilItIsSetAndScalesWhenItsOwn) {
  TQuickCustomControl* p = TQuickCustomControl::Create(nullptr);
  auto* c = Place(p, TQuickGraphicControl::Create(p), 0, 0, 10, 10);
  p->QuickFont()->SetHeight(20);
  c->EnsureQuickFont();
  EXPECT_TRUE(c->ParentFont());
  EXPECT_FALSE(c->IsQuickFontStored());
  p->QuickFont()->SetHeight(30);
  EXPECT_EQ(c->QuickFont()->Height(), 30.0f);
  EXPECT_TRUE(c->ParentFont()) << "taking the parent's font keeps ParentFont";
  c->ScaleBy(3, 2);
  EXPECT_EQ(c->QuickFont()->Height(), 30.0f) << "a font that follows the parent is not scaled";

  TQuickFont* own = TQuickFont::Create();
  own->SetHeight(12);
  c->SetQuickFont(own);
  EXPECT_FALSE(c->ParentFont());
  EXPECT_TRUE(c->IsQuickFontStored());
  p->QuickFont()->SetHeight(40);
  EXPECT_EQ(c->QuickFont()->Height(), 12.0f);
  // Now the font is the control's own, so it scales with it: 12 x 3 / 2 = 18.
  c->ScaleBy(3, 2);
  EXPECT_EQ(c->QuickFont()->Height(), 18.0f);
  own->SetHeight(900);
  c->SetQuickFont(own);
  c->ScaleBy(2, 1);
  // 900 x 2 would be 1800; the height stops at 1000.
  EXPECT_EQ(c->QuickFont()->Height(), 1000.0f);
  own->Free();
  p->Free();
}

TEST_F(QuickControls, APaintRootDrawsOverItsChildWindowsAndOtherControlsClipThem) {
  TColorCustom* root = MakeRoot(0, 0, 100, 100);
  auto* child = Place(root, TColorCustom::Create(root, kRed), 0, 0, 10, 10);
  // Reads the handle on each call, so the answer belongs to the window the control has at that
  // moment.
  auto style = [](TWinControl* C) { return GetWindowLongPtrW(C->Handle(), GWL_STYLE) & WS_CLIPCHILDREN; };
  EXPECT_EQ(style(root), 0);
  EXPECT_NE(style(child), 0);
  SetPaintRoot(root, false);
  EXPECT_NE(style(root), 0);
  root->Free();
}

TEST_F(QuickControls, TheHotRectReachesOutByTheMarginsAndScalesWithTheControl) {
  TQuickCustomControl* p = TQuickCustomControl::Create(nullptr);
  p->SetBounds(0, 0, 100, 100);
  auto* c = Place(p, TQuickGraphicControl::Create(p), 20, 20, 10, 10);
  c->Margins().SetMargins(2, 3, 4, 5);
  EXPECT_EQ(c->ClientRect(), (RECT{0, 0, 10, 10}));
  c->SetHotMargins(true);
  // The rectangle grows outwards: -2 and -3 at the left and top, 10 + 4 and 10 + 5 at the right
  // and bottom.
  EXPECT_EQ(c->ClientRect(), (RECT{-2, -3, 14, 15}));
  // The point is (-2, -2) from the control's corner, outside its bounds but within the margins of
  // 2 and 3.
  EXPECT_EQ(p->ControlAtPos(POINT{18, 18}, false), c) << "found inside its margin";
  c->ScaleBy(2, 1);
  // Size and margins both double: 20 + 2 x 4 = 28 and 20 + 2 x 5 = 30.
  EXPECT_EQ(c->ClientRect(), (RECT{-4, -6, 28, 30}));
  p->Free();
}

}  // namespace
