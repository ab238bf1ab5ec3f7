// The vector panel: its scrollers made and laid out from the extents, the
// content moved by the scrollers, by middle-button panning and by the wheel
// through the test-input API, inertia and the elastic end stepped on the
// manual clock, the collapse with and without its animation, and what each
// style paints.
#include "controls/vector_panel.h"

#include <gtest/gtest.h>

#include "controls_test_support.h"
#include "vcl/form_loader.h"
#include "win/input.h"
#include "win/messages.h"

namespace {

using namespace zt::test;
using zt::testing::Button;

class VectorPanels : public ControlsTest {
 protected:
  // A 200 x 150 panel at (20, 20) of a 400 x 300 root at (100, 100) of the
  // screen, with a 40 x 30 child at (10, 10).
  void SetUp() override {
    ControlsTest::SetUp();
    FRoot = MakeRoot(100, 100, 400, 300);
    FPanel = TVectorPanel::Create(FRoot);
    Place(FRoot, FPanel, 20, 20, 200, 150);
    FPanel->SetColor(0x503020);
    FChild = Place(FPanel, TColorGraphic::Create(FPanel, kGreen), 10, 10, 40, 30);
    FPanel->HandleNeeded();
  }
  void TearDown() override {
    FRoot->Free();
    ControlsTest::TearDown();
  }
  // Screen point of a client point of the panel.
  static POINT At(int X, int Y) { return POINT{120 + X, 120 + Y}; }
  // Steps the clock until no scroller smooths or throws any more.
  void Settle() {
    for (int i = 0; i < 400; ++i) {
      bool busy = false;
      for (TNumBar* s : {static_cast<TNumBar*>(FPanel->HScroller()), static_cast<TNumBar*>(FPanel->VScroller())})
        busy = busy || (s && (s->Smoothing() || s->Velocity() != 0));
      if (!busy) return;
      Step(16);
    }
  }
  void Extents(int H, int V) {
    FPanel->SetHMax(H);
    FPanel->SetVMax(V);
  }
  TColorCustom* FRoot = nullptr;
  TVectorPanel* FPanel = nullptr;
  TColorGraphic* FChild = nullptr;
};

TEST_F(VectorPanels, ScrollersExistWhileTheirExtentDoesAndShowWithARange) {
  EXPECT_EQ(FPanel->HScroller(), nullptr);
  FPanel->SetHMax(0);
  ASSERT_NE(FPanel->HScroller(), nullptr) << "an extent of 0 makes one";
  EXPECT_FALSE(FPanel->HScroller()->Visible()) << "without a range it stays hidden";
  Extents(500, 400);
  TNumBar* h = FPanel->HScroller();
  TNumBar* v = FPanel->VScroller();
  ASSERT_NE(v, nullptr);
  // Along the bottom and the right; the H range ends at the V scroller, the
  // V range at the H scroller's top.
  EXPECT_EQ((RECT{h->Left(), h->Top(), h->Left() + h->Width(), h->Top() + h->Height()}), (RECT{0, 133, 200, 150}));
  EXPECT_EQ((RECT{v->Left(), v->Top(), v->Left() + v->Width(), v->Top() + v->Height()}), (RECT{183, 0, 200, 133}));
  EXPECT_EQ(h->Max(), 500 - 183);
  EXPECT_EQ(v->Max(), 400 - 133);
  EXPECT_TRUE(h->Visible());
  EXPECT_TRUE(v->Visible());
  EXPECT_EQ(h->LinkedScroller(), v) << "partners while both show";
  EXPECT_EQ(h->LineSize(), 32);
  EXPECT_EQ(h->PageSize(), 128);
  EXPECT_TRUE(h->NoScroll());

  // Content under transparent scrollers, kept out of opaque ones.
  RECT r{};
  FPanel->GetContentRect(r);
  EXPECT_EQ(r, (RECT{0, 0, 200, 150}));
  FPanel->SetScrollerStyle(ssSimpleOpaque);
  FPanel->GetContentRect(r);
  EXPECT_EQ(r, (RECT{0, 0, 183, 133}));

  // Reversed: the H scroller on top, the V scroller on the left.
  FPanel->SetScrollOptions(FPanel->ScrollOptions() + sbReversedPosition);
  EXPECT_EQ(h->Top(), 0);
  EXPECT_EQ(v->Left(), 0);
  EXPECT_EQ(v->Top(), 17);

  // A scroller no longer than 1.5 times its thickness hides even with a range.
  FPanel->SetBounds(20, 20, 25, 150);
  EXPECT_GT(h->Max(), 0);
  EXPECT_FALSE(h->Visible());
  FPanel->SetHMax(-1);
  EXPECT_EQ(FPanel->HScroller(), nullptr);
  EXPECT_EQ(v->LinkedScroller(), nullptr);
}

TEST_F(VectorPanels, TheScrollersMoveTheChildren) {
  Extents(500, 400);
  FPanel->SetHPos(100);
  EXPECT_TRUE(FPanel->HScroller()->Smoothing()) << "animated";
  Settle();
  EXPECT_EQ(FPanel->HPos(), 100);
  EXPECT_EQ(FChild->Left(), 10 - 100);
  FPanel->SetVPos(1000);
  Settle();
  EXPECT_EQ(FPanel->VPos(), 267) << "clamped to the range";
  EXPECT_EQ(FChild->Top(), 10 - 267);
  // Into view: a rect below the view scrolls just far enough.
  FPanel->ScrollRectIntoView(RECT{120, 0, 160, 40});
  Settle();
  EXPECT_EQ(FPanel->VPos(), 0);
  EXPECT_EQ(FPanel->HPos(), 100) << "already in view across";
  // Without sbScrollChildren the children stay.
  FPanel->SetScrollOptions({});
  FPanel->SetHPos(0);
  Settle();
  EXPECT_EQ(FPanel->HPos(), 0);
  EXPECT_EQ(FChild->Left(), -90);
  // Freeing a scroller brings its content back first.
  FPanel->SetScrollOptions({sbScrollChildren});
  FPanel->SetHPos(50);
  Settle();
  FPanel->SetHMax(-1);
  EXPECT_EQ(FChild->Left(), -90);
  EXPECT_EQ(FPanel->HPos(), 0);
}

TEST_F(VectorPanels, MiddleButtonPansAndTheWheelGoesToAScroller) {
  Extents(500, 400);
  FPanel->SetScrollOptions({sbScrollChildren, sbPan});
  zt::testing::MoveMouse(At(100, 70).x, At(100, 70).y);
  zt::testing::PressButton(Button::Middle);
  zt::testing::PumpMessages();
  EXPECT_EQ(FPanel->Cursor(), crSizeAll);
  zt::testing::MoveMouse(At(60, 40).x, At(60, 40).y);
  zt::testing::PumpMessages();
  Settle();
  EXPECT_EQ(FPanel->HPos(), 40);
  EXPECT_EQ(FPanel->VPos(), 30);
  EXPECT_EQ(FChild->Left(), 10 - 40);
  zt::testing::ReleaseButton(Button::Middle);
  zt::testing::PumpMessages();
  Settle();
  EXPECT_EQ(FPanel->HPos(), 40) << "no inertia without sbInertia";
  EXPECT_EQ(FPanel->Cursor(), crDefault);

  // The wheel: a line of 32 a notch on the V scroller (a line that large
  // against the range steps once); with Alt on the H one.
  FPanel->SetFocus();
  zt::testing::MoveMouse(At(100, 70).x, At(100, 70).y);
  zt::testing::Wheel(-120);
  zt::testing::PumpMessages();
  Settle();
  EXPECT_EQ(FPanel->VPos(), 30 + 32);
  zt::testing::KeyDown(VK_MENU);
  zt::testing::Wheel(-120);
  zt::testing::KeyUp(VK_MENU);
  zt::testing::PumpMessages();
  Settle();
  EXPECT_EQ(FPanel->HPos(), 40 + 32);
  EXPECT_EQ(FPanel->VPos(), 30 + 32);

  // Content that fits: no pan, and the wheel is not the panel's.
  Extents(-1, -1);
  zt::testing::PressButton(Button::Middle);
  zt::testing::PumpMessages();
  EXPECT_EQ(FPanel->Cursor(), crDefault);
  zt::testing::ReleaseButton(Button::Middle);
  TMessage wheel{WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(At(100, 70).x, At(100, 70).y), 0};
  FPanel->Perform(wheel.Msg, wheel.WParam, wheel.LParam);
  EXPECT_EQ(FChild->Top(), 10) << "nothing moved";
}

TEST_F(VectorPanels, AThrowGoesOnAndAnElasticEndSpringsBack) {
  Extents(500, 400);
  FPanel->SetScrollOptions({sbScrollChildren, sbPan, sbInertia, sbElastic});
  EXPECT_EQ(FPanel->HScroller()->InertiaTime(), 1500);
  EXPECT_LT(FPanel->HScroller()->Min(), 0) << "elastic margins";
  zt::testing::MoveMouse(At(150, 70).x, At(150, 70).y);
  zt::testing::PressButton(Button::Middle);
  zt::testing::PumpMessages();
  for (int i = 1; i <= 4; ++i) {
    Step(25);
    zt::testing::MoveMouse(At(150 - 10 * i, 70).x, At(150, 70).y);
    zt::testing::PumpMessages();
  }
  zt::testing::ReleaseButton(Button::Middle);
  zt::testing::PumpMessages();
  EXPECT_NE(FPanel->HScroller()->Velocity(), 0) << "thrown";
  Settle();
  EXPECT_GT(FPanel->HPos(), 60) << "went on beyond the last pan position";
  EXPECT_LE(FPanel->HPos(), 317);
  EXPECT_EQ(FChild->Left(), 10 - FPanel->HPos());

  // Pulled past the end it shows compressed, then springs back.
  const int start = FPanel->HPos();
  zt::testing::MoveMouse(At(150, 70).x, At(150, 70).y);
  zt::testing::PressButton(Button::Middle);
  zt::testing::PumpMessages();
  Step(200);  // a pause: no throw
  zt::testing::MoveMouse(At(150 - (317 - start) - 200, 70).x, At(150, 70).y);
  zt::testing::PumpMessages();
  Settle();
  EXPECT_GT(FPanel->HPos(), 317);
  EXPECT_LT(FPanel->HPos(), 317 + 200) << "compressed";
  Step(200);
  zt::testing::ReleaseButton(Button::Middle);
  zt::testing::PumpMessages();
  Settle();
  EXPECT_EQ(FPanel->HPos(), 317);
  EXPECT_EQ(FChild->Left(), 10 - 317);
}

TEST_F(VectorPanels, CollapsingLeavesTheCaptionAndExpandingRestores) {
  FPanel->SetCaption(u"Tab");
  FPanel->SetScrollOptions({sbScrollChildren, sbCollapsible});
  const RECT cap = FPanel->CaptionRect();
  ASSERT_GT(cap.bottom, 0);
  EXPECT_EQ(cap.top, -1) << "starts a thin line above";
  const int captionHeight = cap.bottom - 1;

  // Level 1: at once.
  AnimationLevel = 1;
  FPanel->SetCollapsed(true);
  EXPECT_EQ(FPanel->CollapseProgress(), 1.0f);
  EXPECT_EQ(FPanel->Height(), captionHeight);
  EXPECT_EQ(FPanel->ExpandedHeight(), 150);
  EXPECT_EQ(FPanel->CaptionRect().right - FPanel->CaptionRect().left, 202) << "the tab spans the width";
  EXPECT_EQ(FChild->Top(), 10 + captionHeight) << "children slide under the caption";
  FPanel->SetCollapsed(false);
  EXPECT_EQ(FPanel->Height(), 150);
  EXPECT_EQ(FChild->Top(), 10);

  // Level 2: animated on the timer to the same settled sizes.
  AnimationLevel = 2;
  FPanel->SetCollapsed(true);
  Step(16);
  Step(16);
  EXPECT_GT(FPanel->CollapseProgress(), 0.0f);
  EXPECT_LT(FPanel->CollapseProgress(), 1.0f);
  EXPECT_GT(FPanel->Height(), captionHeight);
  EXPECT_LT(FPanel->Height(), 150);
  for (int i = 0; i < 200 && FPanel->CollapseProgress() < 1; ++i) Step(16);
  EXPECT_EQ(FPanel->Height(), captionHeight);
  EXPECT_EQ(FChild->Top(), 10 + captionHeight);
  EXPECT_FALSE(RemoveAnimCallback(TAnimEvent::Bind<&TCustomVectorPanel::CollapseTick>(FPanel))) << "settled";

  // Clicks: a collapsed panel expands from anywhere on the caption, with
  // sbCollapseArrowOnly only from the arrow's square.
  AnimationLevel = 1;
  FPanel->SetScrollOptions({sbScrollChildren, sbCollapsible, sbCollapseArrowOnly});
  zt::testing::Click(At(10, 3).x, At(10, 3).y);
  zt::testing::PumpMessages();
  EXPECT_TRUE(FPanel->Collapsed());
  zt::testing::Click(At(197, 3).x, At(197, 3).y);
  zt::testing::PumpMessages();
  EXPECT_FALSE(FPanel->Collapsed());
  EXPECT_EQ(FPanel->Height(), 150);
}

TEST_F(VectorPanels, ExtentsCanComeFromTheChildren) {
  FPanel->SetScrollOptions({sbScrollChildren, sbAutoHMax, sbAutoVMax});
  FPanel->Realign();
  EXPECT_EQ(FPanel->HMax(), 50);
  EXPECT_EQ(FPanel->VMax(), 40);
  ASSERT_NE(FPanel->HScroller(), nullptr);
  EXPECT_FALSE(FPanel->HScroller()->Visible()) << "the children fit";
  FChild->SetBounds(300, 250, 40, 30);
  FPanel->Realign();
  EXPECT_EQ(FPanel->HMax(), 340);
  EXPECT_EQ(FPanel->VMax(), 280);
  EXPECT_TRUE(FPanel->HScroller()->Visible());
  EXPECT_TRUE(FPanel->VScroller()->Visible());
  FChild->Free();
  FPanel->Realign();
  EXPECT_EQ(FPanel->HMax(), -1) << "no children, no extent";
  EXPECT_EQ(FPanel->HScroller(), nullptr);
}

TEST_F(VectorPanels, ADefinitionSetsThePublishedPropertiesAndAStreamedCollapseApplies) {
  TForm* form = TForm::Create(nullptr);
  const TFormLoadResult r = LoadFormDefinitionText(form, "PanelForm", R"(object PanelForm: TForm
  object Box: TVectorPanel
    Left = 10
    Top = 10
    Width = 200
    Height = 120
    Caption = "Settings"
    QuickFont.Name = "P_Small"
    GradColor = 0x202020
    BorderStyle = bsDouble
    Style = psSober
    Alpha = 200
    TextLeft = 5
    CaptionHeight = 16
    CaptionDarken = -40
    BorderDarken = 80
    ScrollOptions = [sbScrollChildren, sbCollapsible, sbPan]
    ScrollerSize = 13
    ScrollerStyle = ssSimpleOpaque
    HMax = 400
    HPos = 30
    Collapsed = true
  end
end
)");
  ASSERT_TRUE(r) << r.Message();
  auto* box = dynamic_cast<TVectorPanel*>(form->FindComponent(u"Box"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Caption(), u"Settings");
  EXPECT_EQ(box->BorderStyle(), TQuickBorderStyle::bsDouble);
  EXPECT_EQ(box->OutsideWidth(), 2);
  EXPECT_EQ(box->Alpha(), 200);
  EXPECT_TRUE(box->Transparent());
  EXPECT_EQ(box->TextLeft(), 5);
  EXPECT_EQ(box->HScrollerSize(), 13);
  EXPECT_EQ(box->CaptionRect(), (RECT{-1, -1, 202 - 1, 16 + 2 - 1})) << "collapsing, the tab spans the width";
  EXPECT_TRUE(box->Collapsed());
  EXPECT_EQ(box->CollapseProgress(), 1.0f);
  EXPECT_EQ(box->ExpandedHeight(), 120);
  EXPECT_EQ(box->Height(), 16 + 2 - 1 - 1);
  ASSERT_NE(box->HScroller(), nullptr);
  EXPECT_EQ(box->HScroller()->Style(), ssSimpleOpaque);
  form->Free();
}

// The pixel a composed root shows at a point of the panel.
std::uint32_t PanelPixel(TControl* Root, int X, int Y) {
  TDIB* d = Composed(Root, 400, 300);
  const std::uint32_t p = PixelAt(d, 20 + X, 20 + Y);
  d->Free();
  return p;
}

TEST_F(VectorPanels, EachStylePaintsWhatItShould) {
  FChild->SetVisible(false);
  FPanel->SetCaption(u"Tab");
  const std::uint32_t back = 0xFF203050;
  // psDefault: the background alone, even with a caption and a border.
  EXPECT_EQ(PanelPixel(FRoot, 100, 100), back);
  EXPECT_EQ(PanelPixel(FRoot, 4, 4), back) << "no caption tab";
  EXPECT_EQ(PanelPixel(FRoot, -1, 100), kWhite) << "no border";
  EXPECT_EQ(FPanel->OutsideWidth(), 1);

  // psSober: the border outside the rect and the caption tab.
  FPanel->SetStyle(psSober);
  const std::uint32_t border = PanelPixel(FRoot, -1, 100);
  EXPECT_NE(border, kWhite);
  EXPECT_LT(Channel(border, 2), Channel(back, 2)) << "darker than the panel";
  EXPECT_EQ(PanelPixel(FRoot, 100, 100), back);
  EXPECT_EQ(FPanel->CaptionColor() & 0xFFFFFF,
            WinColorToPixel(LightenColor(0x503020, static_cast<int>((19595LL * 0x20 + 38470LL * 0x30 + 7471LL * 0x50) *
                                                                    -23 / (1 << 24)))) &
                0xFFFFFF);
  EXPECT_EQ(PanelPixel(FRoot, 1, FPanel->CaptionRect().bottom - 3) & 0xFFFFFF, FPanel->CaptionColor() & 0xFFFFFF)
      << "the tab's fill";

  // A gradient runs from the colour at the top to GradColor at the bottom.
  FPanel->SetStyle(psDefault);
  FPanel->SetGradColor(0x0000FF);
  EXPECT_EQ(PanelPixel(FRoot, 100, 0), back);
  const std::uint32_t bottom = PanelPixel(FRoot, 100, 149);
  EXPECT_GT(Channel(bottom, 2), 0xF0);
  // Alpha 128 over white lets half of it through.
  FPanel->SetGradColor(clNone);
  FPanel->SetAlpha(128);
  EXPECT_TRUE(FPanel->Transparent());
  const std::uint32_t half = PanelPixel(FRoot, 100, 100);
  EXPECT_NEAR(Channel(half, 0), (0x50 + 0xFF) / 2, 2);  // blue
  EXPECT_NEAR(Channel(half, 2), (0x20 + 0xFF) / 2, 2);  // red
}

}  // namespace
