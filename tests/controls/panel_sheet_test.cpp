// A sheet of vector panels for a person to look at (build/bin/panel_sheet.png):
// one panel in each background (plain, gradient, translucent over a striped
// sheet), each with its caption tab open and scrolled part way with both
// scrollers showing, and again collapsed to its tab. A few pixels are checked
// where the backgrounds must differ.
#include <gtest/gtest.h>

#include <string>

#include "controls/quick_labels.h"
#include "controls/vector_panel.h"
#include "controls_test_support.h"
#include "support/test_support.h"
#include "win/screenshot.h"

namespace {

using namespace zt::test;

constexpr int kW = 720, kH = 400;

// The sheet: a light face with diagonal stripes, so that translucency shows.
class TStripes : public TQuickCustomControl {
 public:
  explicit TStripes(TComponent* AOwner) : TQuickCustomControl(AOwner) {}
  VCL_CREATE(TStripes)
  void Paint() override {
    TDIB* d = QuickCanvasOf(this)->DIB;
    if (!d) return;
    d->FillRectAlpha(RECT{0, 0, Width(), Height()}, 0xFFE6E3DE, 256);
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x)
        if ((x + y) % 24 < 8) d->SetPixelClipped(x, y, 0xFFC8C2B8);
  }
};

// A panel that paints its own content: a grid of numbered tiles larger than
// itself, at the scroll position, inside the content rect (so the caption
// tab stays in front).
class TTilePanel : public TVectorPanel {
 public:
  explicit TTilePanel(TComponent* AOwner) : TVectorPanel(AOwner) {}
  VCL_CREATE(TTilePanel)
  static constexpr int kCols = 5, kRows = 6, kPitchX = 70, kPitchY = 50;
  void Paint() override {
    TVectorPanel::Paint();
    TDIB* d = QuickCanvasOf(this)->DIB;
    if (!d) return;
    RECT content{};
    GetContentRect(content);
    RECT saved{};
    d->GetClipRect(saved);
    if (!d->IntersectClipRect(content, DIBClip_Surface)) {
      d->RestoreClipRect(saved, DIBClip_Surface);
      return;
    }
    const std::uint32_t colors[] = {0xFFD9822B, 0xFF4F9D69, 0xFF3C78B4, 0xFFB4463C, 0xFF8C6CB4};
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        const int x = 8 + c * kPitchX - HPos(), y = content.top + 4 + r * kPitchY - VPos();
        d->FillRoundRect(RECT{x, y, x + 58, y + 38}, 4, colors[(r + c) % 5], 256, true, true, true, true);
        TQFBox box{x + 6.0, y + 4.0, x + 52.0, y + 34.0};
        d->DrawText(QuickFont(), W(std::to_string(r * kCols + c + 1)), box, 0, 0xFFFFFFFF, 256);
      }
    d->RestoreClipRect(saved, DIBClip_Surface);
  }
};

class PanelSheet : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    AnimationLevel = 0;  // collapses and scrolls settle at once
    FSheet = TStripes::Create(nullptr);
    FSheet->SetBounds(0, 0, kW, kH);
    FSheet->SetColor(0xDEE3E6);
    SetPaintRoot(FSheet, true);
    FSheet->HandleNeeded();
  }
  void TearDown() override {
    FSheet->Free();
    ControlsTest::TearDown();
  }
  TQuickLabel* Text(int X, int Y, const std::string& S) {
    auto* l = TQuickLabel::Create(FSheet);
    l->SetParent(FSheet);
    l->QuickFont()->SetName("P_Small");
    l->QuickFont()->SetColor(0x303030);
    l->SetOptions({loAutoSize, loTransparent});
    l->SetCaption(W(S));
    l->SetLeft(X);
    l->SetTop(Y);
    return l;
  }
  // A sober panel with its caption tab and both scrollers, scrolled part
  // way, or collapsed to its tab.
  TTilePanel* MakePanel(int X, int Y, const std::string& Title, bool Collapse) {
    auto* p = TTilePanel::Create(FSheet);
    p->SetParent(FSheet);
    p->SetBounds(X, Y, 210, 150);
    p->SetColor(0x6A5A48);
    p->SetStyle(psSober);
    p->QuickFont()->SetName("P_Small");
    p->QuickFont()->SetColor(0xF0F0F0);
    p->SetScrollOptions({sbCollapsible, sbPan});
    p->SetScrollerColor(0x9A8A78);
    p->SetCaption(W(Title));
    p->HandleNeeded();
    p->SetHMax(8 + TTilePanel::kCols * TTilePanel::kPitchX);
    p->SetVMax(p->CaptionRect().bottom + 4 + TTilePanel::kRows * TTilePanel::kPitchY);
    if (Collapse) {
      p->SetCollapsed(true);
    } else {
      p->ScrollToPos(0, 60, 0);  // at once, without smoothing
      p->ScrollToPos(1, 45, 0);
    }
    return p;
  }
  TStripes* FSheet = nullptr;
};

TEST_F(PanelSheet, EveryBackgroundOpenScrolledAndCollapsed) {
  struct Column {
    const char* Name;
    TColor Grad;
    int Alpha;
  } columns[] = {{"Plain", clNone, 256}, {"Gradient", 0x2A2218, 256}, {"Translucent", clNone, 150}};
  TVectorPanel* open[3] = {};
  for (int i = 0; i < 3; ++i) {
    Text(20 + i * 235, 8, columns[i].Name);
    for (int row = 0; row < 2; ++row) {
      TVectorPanel* p = MakePanel(20 + i * 235, 40 + row * 200, std::string(columns[i].Name) + " panel", row == 1);
      p->SetGradColor(columns[i].Grad);
      p->SetAlpha(columns[i].Alpha);
      if (row == 0) open[i] = p;
    }
  }
  TDIB* d = Composed(FSheet, kW, kH);
  const std::string path = (BinDir() / "panel_sheet.png").string();
  ASSERT_TRUE(zt::platform::WritePng(path, reinterpret_cast<const std::uint32_t*>(d->ScanLine(0)), d->Width, d->Height,
                                     d->Stride));

  for (TVectorPanel* p : open) {
    ASSERT_TRUE(p->HScroller()->Visible());
    ASSERT_TRUE(p->VScroller()->Visible());
    EXPECT_EQ(p->HPos(), 60);
    EXPECT_EQ(p->VPos(), 45);
  }
  // Between the tiles: the plain and the gradient panel agree near the top
  // and differ toward the bottom; the translucent one lets the stripes through.
  auto at = [&](TVectorPanel* P, int X, int Y) { return PixelAt(d, P->Left() + X, P->Top() + Y); };
  const int y0 = open[0]->CaptionRect().bottom;
  EXPECT_NEAR(Channel(at(open[0], 10, y0), 1), Channel(at(open[1], 10, y0), 1), 8);
  EXPECT_GT(Channel(at(open[0], 10, 118), 1), Channel(at(open[1], 10, 118), 1) + 20);
  EXPECT_NE(at(open[2], 10, 114), at(open[2], 10, 118)) << "stripes show through";
  d->Free();
}

}  // namespace
