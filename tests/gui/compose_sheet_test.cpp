// A sheet of a composed control tree for a person to look at
// (build/bin/compose_sheet.png): opaque and translucent windowless controls
// over a striped background, a translucent windowed child blended together
// with its own child, a control that is not Solid framing another, and a
// nested paint root that paints its own window. The left panel is the root
// composed alone (the nested root's place stays as it was: a checker); the
// right one has the nested root composed into its place. The root paints once
// per rectangle of its visible region, so the holes are exact.
#include <gtest/gtest.h>

#include "graphics/quick_font.h"
#include "quick_test_support.h"
#include "support/test_support.h"
#include "win/screenshot.h"

namespace {

using namespace zt::test;

constexpr int kW = 300, kH = 200;

// The root: a soft vertical gradient with a band of dark stripes.
class TSheetRoot : public TQuickCustomControl {
 public:
  explicit TSheetRoot(TComponent* AOwner) : TQuickCustomControl(AOwner) {}
  VCL_CREATE(TSheetRoot)
  void Paint() override {
    TDIB* d = QuickCanvasOf(this)->DIB;
    if (!d) return;
    d->FillRectGradient(RECT{0, 0, Width(), Height()}, 0xFFE8ECF2, 0xFFB0BCCC, 256, 0);
    for (int x = 0; x < Width(); x += 10) d->FillRectAlpha(RECT{x, 20, x + 4, 84}, 0xFF303840, 256);
  }
};

// A three-pixel frame and nothing inside.
class TFrameGraphic : public TQuickGraphicControl {
 public:
  explicit TFrameGraphic(TComponent* AOwner) : TQuickGraphicControl(AOwner) {}
  VCL_CREATE(TFrameGraphic)
  void Paint() override {
    if (TDIB* d = QuickCanvasOf(this)->DIB) d->FrameRectAlpha(RECT{0, 0, Width(), Height()}, 0xFF202020, 256, 3);
  }
};

class ComposeSheet : public QuickTest {};

TEST_F(ComposeSheet, WritesTheSheet) {
  TSheetRoot* root = TSheetRoot::Create(nullptr);
  root->SetBounds(0, 0, kW, kH);
  SetPaintRoot(root, true);
  // Painted once per rectangle of what shows of it, so the places of opaque
  // children and of the nested root are left out exactly.
  root->SetFlags(root->QuickFlags() | QF_PerClipRect);
  root->HandleNeeded();

  const int alphas[] = {256, 192, 128, 64, 16};
  for (int i = 0; i < 5; ++i) {
    auto* c = Place(root, TColorGraphic::Create(root, 0xFF2050D0), 16 + i * 56, 32, 40, 40);
    SetPaintAlpha(c, alphas[i]);
  }
  Place(root, TColorGraphic::Create(root, 0xFFD03020), 16, 100, 56, 56);
  auto* panel = Place(root, TColorCustom::Create(root, 0xFF40A040), 90, 100, 90, 80);
  Place(panel, TColorGraphic::Create(root, 0xFFF0D020), 20, 20, 50, 40);
  SetPaintAlpha(panel, 160);
  Place(root, TColorGraphic::Create(root, 0xFFF08020), 200, 96, 60, 40);
  auto* frame = Place(root, TFrameGraphic::Create(root), 215, 110, 60, 44);
  frame->SetSolid(false);
  frame->SetTransparent(true);
  auto* nested = Place(root, TColorCustom::Create(root, 0xFF7040A0), 200, 162, 84, 30);
  Place(nested, TColorGraphic::Create(root, 0xFFFFFFFF), 10, 8, 24, 14);
  SetPaintRoot(nested, true);

  TDIB* sheet = MakeSurface(2 * kW + 30, kH + 40, 0xFFF4F1EA);
  const RECT left{10, 30, 10 + kW, 30 + kH}, right{20 + kW, 30, 20 + 2 * kW, 30 + kH};
  for (const RECT& r : {left, right}) sheet->FillRectPattern(r, 0xFFFF40FF, 0xFF802080, 0, 0);
  sheet->SetClipRect(left, 1);
  PaintComposedTo(root, sheet, left.left, left.top);
  sheet->SetClipRect(right, 1);
  PaintComposedTo(root, sheet, right.left, right.top);
  PaintComposedTo(nested, sheet, right.left + nested->Left(), right.top + nested->Top());
  sheet->ResetClip();

  TQuickFont* font = TQuickFont::Create();
  font->SetName("P_Small");
  for (auto [r, text] : {std::pair{left, u"the root composed alone"}, std::pair{right, u"with the nested root"}}) {
    TQFBox box{static_cast<double>(r.left), 8.0, static_cast<double>(r.right), 26.0};
    sheet->DrawText(font, text, box, 0, 0xFF20242C, 256);
  }
  font->Free();

  const std::string path = (BinDir() / "compose_sheet.png").string();
  ASSERT_TRUE(zt::platform::WritePng(path, reinterpret_cast<const std::uint32_t*>(sheet->ScanLine(0)), sheet->Width,
                                     sheet->Height, sheet->Stride));

  auto at = [&](const RECT& Panel, int X, int Y) { return PixelAt(sheet, Panel.left + X, Panel.top + Y); };
  // The nested root's place: left alone by the outer root, painted by itself.
  const std::uint32_t hole = at(left, 260, 185);
  EXPECT_TRUE(hole == 0xFFFF40FF || hole == 0xFF802080) << std::hex << hole;
  EXPECT_EQ(at(right, 260, 185), 0xFF7040A0u);
  EXPECT_EQ(at(right, 215, 175), 0xFFFFFFFFu);
  // Opaque and half-translucent blue over the background between the stripes.
  EXPECT_EQ(at(left, 16 + 6, 60), 0xFF2050D0u);
  const std::uint32_t half = at(left, 16 + 2 * 56 + 6, 60);
  EXPECT_GT(Channel(half, 2), 0x20);
  EXPECT_LT(Channel(half, 2), 0xE8);
  // Through the frame that is not Solid, the control below shows.
  EXPECT_EQ(at(left, 240, 125), 0xFFF08020u);
  EXPECT_EQ(at(left, 216, 140), 0xFF202020u);
  sheet->Free();
  root->Free();
}

}  // namespace
