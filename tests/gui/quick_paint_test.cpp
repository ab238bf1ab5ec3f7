// Composed painting: the paint list a root builds (entry order and flags,
// opaque cut-outs, translucent windowed children, the base clip), region-exact
// invalidation and its fallback while locked, and the composed pixels of
// opaque, translucent and overlay painting, through PaintComposedTo and
// through the root's own WM_PAINT.
#include <gtest/gtest.h>

#include "quick_test_support.h"

namespace {

using namespace zt::test;

class QuickPaint : public QuickTest {};

TQuickPaintList* ListOf(TControl* Root) {
  EnsurePaintList(Root);
  return QuickCanvasOf(Root)->ExistingPaintList();
}

struct TSeen {
  TControl* Control;
  POINT Offset;
  std::uint32_t Flags;
};
std::vector<TSeen> Entries(TQuickPaintList* List) {
  std::vector<TSeen> r;
  for (int i = 0; i < List->Count; ++i)
    r.push_back({List->Entry(i).Control, List->Entry(i).Offset, List->Entry(i).Flags});
  return r;
}
void ExpectEntries(TQuickPaintList* List, const std::vector<TSeen>& Want) {
  const std::vector<TSeen> got = Entries(List);
  ASSERT_EQ(got.size(), Want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Control, Want[i].Control) << "entry " << i;
    EXPECT_EQ(got[i].Offset, Want[i].Offset) << "entry " << i;
    EXPECT_EQ(got[i].Flags, Want[i].Flags) << "entry " << i;
  }
}

TEST_F(QuickPaint, ListHoldsTopmostFirstWithWindowedChildrenAboveWindowlessOnes) {
  TColorCustom* root = MakeRoot(0, 0, 100, 80);
  auto* a = Place(root, TColorGraphic::Create(root, kRed), 10, 10, 20, 20);
  auto* b = Place(root, TColorGraphic::Create(root, kGreen), 40, 10, 20, 20);
  // A windowed child painted by the root, with a child of its own, and a
  // platform control painting its own window.
  auto* w = Place(root, TColorCustom::Create(root, kBlue), 10, 40, 40, 30);
  auto* inner = Place(w, TColorGraphic::Create(root, kGreen), 5, 5, 10, 10);
  auto* own = Place(root, TWinControl::Create(root), 70, 50, 20, 20);
  ASSERT_TRUE(w->HandleAllocated());
  ASSERT_TRUE(own->HandleAllocated());

  TQuickPaintList* list = ListOf(root);
  ExpectEntries(list,
                {{w, {10, 40}, PE_RootPainted}, {b, {40, 10}, 0}, {a, {10, 10}, 0}, {root, {0, 0}, PE_NeverBlended}});
  ExpectEntries(QuickCanvasOf(w)->ExistingPaintList(), {{inner, {5, 5}, 0}, {w, {0, 0}, PE_NeverBlended}});
  // What shows of the root itself: not under its opaque children, nor where
  // the platform control paints its own window, which the base clip leaves out.
  const TQuickPaintEntry& self = list->Entry(3);
  ASSERT_NE(self.Region, nullptr);
  EXPECT_TRUE(PtInRegion(self.Region, 5, 5));
  EXPECT_FALSE(PtInRegion(self.Region, 15, 15));
  EXPECT_FALSE(PtInRegion(self.Region, 20, 50)) << "under the opaque windowed child";
  EXPECT_FALSE(PtInRegion(self.Region, 75, 55));
  ASSERT_NE(list->BaseClip, nullptr);
  EXPECT_TRUE(PtInRegion(list->BaseClip, 5, 5));
  EXPECT_FALSE(PtInRegion(list->BaseClip, 75, 55));

  // An overlay root paints itself once more on top; a root that does not
  // paint itself has no own entry, and a windowless child with that flag
  // is left out.
  root->SetFlags(root->QuickFlags() | QF_OverlayPaint);
  InvalidatePaintList(root);
  EXPECT_EQ(Entries(ListOf(root)).front().Control, root);
  EXPECT_EQ(Entries(ListOf(root)).front().Flags, PE_NeverBlended | PE_Overlay | PE_NoCut);
  root->SetFlags((root->QuickFlags() & ~QF_OverlayPaint) | QF_NoOwnPaint);
  a->SetFlags(a->QuickFlags() | QF_NoOwnPaint);
  InvalidatePaintList(root);
  ExpectEntries(ListOf(root), {{w, {10, 40}, PE_RootPainted}, {b, {40, 10}, 0}});
  root->Free();
}

TEST_F(QuickPaint, OpaqueControlsHideWhatLiesBelowAndInvalidationFollowsTheVisibleRegion) {
  TColorCustom* root = MakeRoot(0, 0, 120, 80);
  auto* hidden = Place(root, TColorGraphic::Create(root, kRed), 10, 10, 30, 30);
  Place(root, TColorGraphic::Create(root, kGreen), 5, 5, 40, 40);  // covers it wholly
  auto* partly = Place(root, TColorGraphic::Create(root, kRed), 60, 10, 30, 30);
  auto* over = Place(root, TColorGraphic::Create(root, kBlue), 75, 25, 30, 30);
  TQuickPaintList* list = ListOf(root);
  EXPECT_EQ(list->IndexOfControl(hidden), -1);

  // The three answers of FindControlRgn.
  RECT r{10, 10, 40, 40};
  EXPECT_EQ(list->FindControlRgn(hidden, r).Kind, TFoundRgn::Covered);
  EXPECT_EQ(r, (RECT{0, 0, 0, 0}));
  r = RECT{60, 10, 90, 40};
  TFoundRgn found = list->FindControlRgn(partly, r);
  ASSERT_EQ(found.Kind, TFoundRgn::InRegion);
  EXPECT_EQ(r, (RECT{60, 10, 90, 40}));
  EXPECT_TRUE(PtInRegion(found.Region, 62, 12));
  EXPECT_FALSE(PtInRegion(found.Region, 80, 30));
  DeleteObject(found.Region);
  r = RECT{70, 20, 200, 200};
  EXPECT_EQ(list->FindControlRgn(over, r).Kind, TFoundRgn::UseRect);
  EXPECT_EQ(r, (RECT{75, 25, 105, 55}));

  // A covered control invalidates nothing, a partly covered one only what
  // shows of it.
  HWND wnd = root->Handle();
  Settle(wnd);
  hidden->Invalidate();
  EXPECT_TRUE(zt::platform::RedrawCalls().empty());
  EXPECT_EQ(UpdateBox(wnd), (RECT{0, 0, 0, 0}));
  partly->Invalidate();
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(wnd, update, FALSE);
  EXPECT_TRUE(PtInRegion(update, 62, 12));
  EXPECT_FALSE(PtInRegion(update, 80, 30));
  DeleteObject(update);

  // While the list is locked, invalidation falls back to rectangles.
  Settle(wnd);
  LockPaintList(root);
  hidden->Invalidate();
  EXPECT_EQ(UpdateBox(wnd), (RECT{10, 10, 40, 40}));
  UnlockPaintList(root);
  root->Free();
}

TEST_F(QuickPaint, ATranslucentWindowedChildLeavesTheChildrenBelowItVisible) {
  TColorCustom* root = MakeRoot(0, 0, 100, 100);
  auto* below = Place(root, TColorGraphic::Create(root, kRed), 10, 10, 40, 40);
  auto* w = Place(root, TColorCustom::Create(root, kBlue), 0, 0, 60, 60);
  EXPECT_EQ(ListOf(root)->IndexOfControl(below), -1) << "hidden by the opaque windowed child";

  SetPaintAlpha(w, 128);  // crosses 256: the list is rebuilt
  TQuickPaintList* list = ListOf(root);
  const int i = list->IndexOfControl(below);
  ASSERT_GE(i, 0);
  EXPECT_EQ(list->Entry(i).Region, nullptr);
  EXPECT_EQ(list->Entry(i).Box, (RECT{10, 10, 50, 50}));
  root->Free();
}

TEST_F(QuickPaint, TranslucentControlsAreBlendedOverWhatLiesBelow) {
  const struct {
    int Alpha;
    int Red, Blue;  // at the child's centre
  } cases[] = {{256, 0, 255}, {128, 127, 128}, {1, 254, 1}, {0, 255, 0}, {-5, 255, 0}};
  for (const auto& k : cases) {
    TColorCustom* root = MakeRoot(0, 0, 40, 40, kRed);
    auto* child = Place(root, TColorGraphic::Create(root, kBlue), 10, 10, 20, 20);
    child->FPaintAlpha = k.Alpha;
    InvalidatePaintList(root);
    TDIB* dib = Composed(root, 40, 40);
    const std::uint32_t p = PixelAt(dib, 20, 20);
    EXPECT_NEAR(Channel(p, 2), k.Red, 1) << "alpha " << k.Alpha;
    EXPECT_NEAR(Channel(p, 0), k.Blue, 1) << "alpha " << k.Alpha;
    EXPECT_EQ(PixelAt(dib, 5, 5), kRed);
    dib->Free();
    root->Free();
  }
}

TEST_F(QuickPaint, AWindowedChildIsBlendedTogetherWithItsChildren) {
  TColorCustom* root = MakeRoot(0, 0, 60, 60, kRed);
  auto* w = Place(root, TColorCustom::Create(root, kBlue), 10, 10, 40, 40);
  Place(w, TColorGraphic::Create(root, kGreen), 10, 10, 20, 20);
  SetPaintAlpha(w, 128);
  TDIB* dib = Composed(root, 60, 60);
  // Half of the window's own blue, and half of its child's green: the child
  // is not painted on its own, at full opacity or blended twice.
  const std::uint32_t own = PixelAt(dib, 12, 12), child = PixelAt(dib, 30, 30);
  EXPECT_NEAR(Channel(own, 2), 127, 1);
  EXPECT_NEAR(Channel(own, 0), 128, 1);
  EXPECT_NEAR(Channel(child, 2), 127, 1);
  EXPECT_NEAR(Channel(child, 1), 128, 1);
  EXPECT_EQ(Channel(child, 0), 0);
  dib->Free();
  root->Free();
}

TEST_F(QuickPaint, AnOverlayRootPaintsItselfAgainOverItsChildren) {
  TColorCustom* root = MakeRoot(0, 0, 40, 40, kRed);
  root->Overlay = kGreen;
  Place(root, TColorGraphic::Create(root, kBlue), 10, 10, 20, 20);
  root->SetFlags(root->QuickFlags() | QF_OverlayPaint);
  InvalidatePaintList(root);
  TDIB* dib = Composed(root, 40, 40);
  EXPECT_EQ(root->PaintModes, (std::vector<int>{0, 1}));
  EXPECT_EQ(PixelAt(dib, 20, 20), kGreen);
  dib->Free();
  root->Free();
}

TEST_F(QuickPaint, ComposingOneControlShowsItsBackgroundAndOverlappingSiblingsWithinTheClip) {
  TColorCustom* root = MakeRoot(0, 0, 100, 100, kWhite);
  auto* a = Place(root, TColorGraphic::Create(root, kRed), 10, 10, 30, 30);
  Place(root, TColorGraphic::Create(root, kGreen), 30, 30, 30, 30);
  TDIB* dib = MakeSurface(40, 40, kBlack);
  dib->SetClipRect(RECT{0, 0, 30, 30}, 1);
  // The control's top-left lands at (5, 5).
  PaintComposedTo(a, dib, 5, 5);
  EXPECT_EQ(PixelAt(dib, 2, 2), kWhite) << "the root's background";
  EXPECT_EQ(PixelAt(dib, 10, 10), kRed);
  EXPECT_EQ(PixelAt(dib, 28, 28), kGreen) << "the sibling over it";
  EXPECT_EQ(PixelAt(dib, 33, 33), kBlack) << "outside the clip";
  EXPECT_EQ(dib->OriginX, 0);
  EXPECT_EQ(dib->ClipRect, (RECT{0, 0, 30, 30}));
  dib->Free();
  root->Free();
}

// Records whether it paints in a paint-copy pass.
class TCopyProbe : public TColorGraphic {
 public:
  explicit TCopyProbe(TComponent* AOwner) : TColorGraphic(AOwner) {}
  VCL_CREATE(TCopyProbe)
  bool SawCopy = false;
  void Paint() override {
    SawCopy = ControlState().Contains(csPaintCopy);
    TColorGraphic::Paint();
  }
};

TEST_F(QuickPaint, AControlPaintsAloneIntoABitmapAtAnyPlace) {
  TColorCustom* root = MakeRoot(0, 0, 100, 100);
  auto* c = Place(root, TCopyProbe::Create(root), 40, 40, 10, 8);
  c->Fill = kBlue;
  TDIB* bmp = MakeSurface(30, 20, kBlack);
  PaintControlTo(c, bmp, 12, 6);
  EXPECT_TRUE(c->SawCopy);
  EXPECT_FALSE(c->ControlState().Contains(csPaintCopy));
  EXPECT_EQ(PixelAt(bmp, 12, 6), kBlue);
  EXPECT_EQ(PixelAt(bmp, 21, 13), kBlue);
  EXPECT_EQ(PixelAt(bmp, 22, 6), kBlack) << "only the control's own rect";
  EXPECT_EQ(PixelAt(bmp, 11, 6), kBlack);
  EXPECT_EQ(bmp->OriginX, 0);
  EXPECT_EQ(bmp->ClipRect, (RECT{0, 0, 30, 20}));
  EXPECT_EQ(QuickCanvasOf(c)->DIB, nullptr);
  bmp->Free();
  root->Free();
}

TEST_F(QuickPaint, TheRootPaintsItsWindowAndItsRootPaintedChildrensPixels) {
  TColorCustom* root = MakeRoot(300, 200, 60, 40, kWhite);
  Place(root, TColorGraphic::Create(root, kRed), 5, 5, 10, 10);
  auto* w = Place(root, TColorCustom::Create(root, kBlue), 30, 10, 20, 20);
  SetPaintAlpha(w, 128);
  Pump();
  EXPECT_EQ(UpdateBox(w->Handle()), (RECT{0, 0, 0, 0})) << "its own paint message only validates";
  EXPECT_EQ(w->Paints, 1);
  zt::platform::WindowImage img;
  ASSERT_TRUE(zt::platform::CaptureWindowPixels(root->Handle(), img));
  EXPECT_EQ(img.At(8, 8) & 0xFFFFFF, kRed & 0xFFFFFF);
  EXPECT_EQ(img.At(2, 2) & 0xFFFFFF, kWhite & 0xFFFFFF);
  const std::uint32_t mixed = img.At(40, 20);
  EXPECT_NEAR(Channel(mixed, 2), 127, 1);
  EXPECT_NEAR(Channel(mixed, 0), 255, 1);
  root->Free();
}

TEST_F(QuickPaint, ScrollingCarriesThePendingUpdateAndStopsWhenAllOfItIsPending) {
  for (bool allPending : {true, false}) {
    TColorCustom* root = MakeRoot(300, 200, 40, 40, kWhite);
    auto* w = Place(root, TColorCustom::Create(root, kWhite), 0, 0, 40, 40);
    Place(w, TColorGraphic::Create(root, kRed), 0, 0, 40, 10);
    HWND wnd = root->Handle();
    Settle(wnd);
    if (allPending) InvalidateRect(wnd, nullptr, FALSE);
    ScrollControlRect(w, RECT{0, 0, 40, 40}, 0, 10, SCR_CarryUpdate);
    zt::platform::WindowImage img;
    ASSERT_TRUE(zt::platform::CaptureWindowPixels(wnd, img));
    // Scrolled down by 10, the red band covers rows 10..19 too.
    EXPECT_EQ((img.At(5, 15) & 0xFFFFFF) == (kRed & 0xFFFFFF), !allPending) << allPending;
    EXPECT_EQ(UpdateBox(wnd), allPending ? (RECT{0, 0, 40, 40}) : (RECT{0, 0, 40, 10})) << allPending;
    root->Free();
  }
}

}  // namespace
