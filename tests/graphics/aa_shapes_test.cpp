// The surface's anti-aliased shapes, checked at the pixels that prove each
// rule: full centres, partial edges, untouched outsides, opacity scaling,
// and degenerate sizes that must draw nothing instead of NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/aa_shapes.h"
#include "graphics/dib.h"
#include "graphics/pixel_kernels.h"

namespace {

constexpr TPixelARGB kWhite = 0xFFFFFFFF;

class AAShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    D = TDIB::CreateSize(48, 48, 32, true);
    Clear();
  }
  void TearDown() override { D->Free(); }
  void Clear() {
    for (int y = 0; y < D->Height; ++y) std::memset(D->ScanLine(y), 0, static_cast<std::size_t>(D->Width) * 4);
    D->ResetClip();
    D->SetBlendMode(DIBBlend_Normal);
  }
  TPixelARGB At(int X, int Y) const { return *reinterpret_cast<const TPixelARGB*>(D->PixelAddr(X, Y)); }
  int Blue(int X, int Y) const { return static_cast<int>(At(X, Y) & 0xFF); }
  int Red(int X, int Y) const { return static_cast<int>((At(X, Y) >> 16) & 0xFF); }
  bool AllZero() const {
    for (int y = 0; y < D->Height; ++y)
      for (int x = 0; x < D->Width; ++x)
        if (At(x, y)) return false;
    return true;
  }
  std::vector<TPixelARGB> Pixels() const {
    std::vector<TPixelARGB> v;
    for (int y = 0; y < D->Height; ++y)
      for (int x = 0; x < D->Width; ++x) v.push_back(At(x, y));
    return v;
  }
  TDIB* D = nullptr;
};

TEST_F(AAShapes, HorizontalLineCoversItsRowOnly) {
  D->DrawLineAA(10, 10, 20, 10, 1, kWhite, 0, 1);
  for (int x = 10; x <= 20; ++x) EXPECT_EQ(At(x, 10), kWhite) << "x " << x;
  for (int x = 8; x <= 22; ++x) {
    EXPECT_EQ(At(x, 9), 0u) << "x " << x;
    EXPECT_EQ(At(x, 11), 0u) << "x " << x;
  }
  EXPECT_EQ(At(9, 10), 0u);
  EXPECT_EQ(At(21, 10), 0u);
}

TEST_F(AAShapes, LineOpacityScalesAlphaAndEdgesArePartial) {
  D->DrawLineAA(10, 10, 20, 10, 1, kWhite, 0, 0.5f);
  EXPECT_EQ(Blue(15, 10), 127);  // 255 x 128 / 256
  Clear();
  // A wide sloped line: the centre is full, a pixel half a pixel outside the
  // half-width is partial, and far pixels stay untouched.
  D->DrawLineAA(10, 10, 30, 30, 2, kWhite, 0, 1);
  EXPECT_EQ(At(20, 20), kWhite);
  const int edge = Blue(22, 20);  // distance sqrt(2) from the line
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 255);
  EXPECT_EQ(At(25, 20), 0u);
  EXPECT_EQ(At(5, 5), 0u);
}

TEST_F(AAShapes, FullyTrimmedLineShrinksToItsMidpoint) {
  D->DrawLineAA(10, 10, 14, 10, 3, kWhite, AALineTrim(255, 255), 1);
  // A dot of radius 3 about (12, 10): the untrimmed line would reach x = 8.
  EXPECT_EQ(At(12, 10), kWhite);
  EXPECT_EQ(At(10, 10), kWhite);  // distance 2
  EXPECT_EQ(At(9, 10), 0u);       // distance 3
  EXPECT_EQ(At(15, 10), 0u);
  EXPECT_EQ(At(12, 12), kWhite);
  EXPECT_EQ(At(12, 13), 0u);
}

TEST_F(AAShapes, DiscHasFullCentrePartialEdgeAndUntouchedOutside) {
  D->FillCircleAA(10.3f, 10, 0, 3, kWhite, 1);
  EXPECT_EQ(At(10, 10), kWhite);
  const int edge = Blue(13, 10);  // d = 2.7: coverage (9 - 7.29) / 6
  EXPECT_NEAR(edge, 255 * 73 / 256, 2);
  EXPECT_EQ(At(14, 10), 0u);
  EXPECT_EQ(At(10, 14), 0u);
  Clear();
  D->FillCircleAA(10, 10, 0, 6, kWhite, 0.25f);
  EXPECT_EQ(Blue(10, 10), 63);  // 255 x 64 / 256
}

TEST_F(AAShapes, RingLeavesItsHoleEmpty) {
  D->FillCircleAA(20, 20, 6, 8, kWhite, 1);
  EXPECT_EQ(At(20, 20), 0u);
  EXPECT_EQ(At(23, 20), 0u);
  EXPECT_EQ(At(25, 20), 0u);      // d = 5, the inner radius
  const int ring = Blue(27, 20);  // d = 7: coverage 15 / 16, truncated
  EXPECT_NEAR(ring, 255 * 240 / 256, 1);
  EXPECT_EQ(At(29, 20), 0u);
  // A large ring (Inner x 1.25 above Radius) goes the per-row way.
  Clear();
  D->FillCircleAA(20, 20, 9, 10, kWhite, 1);
  EXPECT_EQ(At(20, 20), 0u);
  EXPECT_GT(Blue(29, 20), 128);
  EXPECT_EQ(At(25, 20), 0u);
}

TEST_F(AAShapes, LcdDiscDrawsChannelsApartAndRestoresNormalMode) {
  D->FillCircleLCD(20, 20, 0, 5, kWhite, 1);
  EXPECT_EQ(D->BlendMode, DIBBlend_Normal);
  EXPECT_EQ(At(20, 20) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(At(20, 20) >> 24, 0u);  // alpha is not one of the three channels
  // Blue sits a third of a pixel to the left, red to the right.
  EXPECT_GT(Blue(15, 20), Red(15, 20));
  EXPECT_GT(Red(25, 20), Blue(25, 20));
}

TEST_F(AAShapes, ArcShapesCoverageByAngle) {
  // Angle to the vertical axis: nothing on the axis, full on the horizontal.
  D->DrawArcAA(20, 20, 0, 10, kWhite, 1, 0, AAArc_AxisAngle, 0, 0, 0, 0);
  EXPECT_EQ(At(20, 15), 0u);
  EXPECT_EQ(At(15, 20), kWhite);
  EXPECT_EQ(At(20, 31), 0u);
  // One triangle period per turn: opposite sides differ.
  Clear();
  D->DrawArcAA(20, 20, 0, 10, kWhite, 1, 1, 0, 0, 0, 0, 0);
  EXPECT_NE(Blue(20, 14), Blue(20, 26));
  // Add mode with a grey colour adds the coverage itself to every byte.
  Clear();
  D->SetBlendMode(DIBBlend_Add);
  D->DrawArcAA(20, 20, 0, 10, 0x40404040, 1, 0, AAArc_AxisAngle, 0, 0, 0, 0);
  EXPECT_EQ(At(15, 20), 0xFFFFFFFFu);
  // A ring shape leaves its inside alone.
  Clear();
  D->DrawArcAA(20, 20, 6, 10, kWhite, 1, 0, AAArc_AxisAngle, 0, 0, 0, 0);
  EXPECT_EQ(At(20, 20), 0u);
  EXPECT_EQ(At(12, 20), kWhite);
}

TEST_F(AAShapes, GlowsFadeOutwardAndKeepToTheirRadius) {
  D->DrawGlowAA(20, 20, 2, 12, kWhite, 1, 4);
  const int near = Blue(23, 20), far = Blue(30, 20);
  EXPECT_GT(near, far);
  EXPECT_GT(far, 0);
  EXPECT_EQ(At(33, 20), 0u);
  // Spread 0 is the linear limit, not 0 / 0.
  Clear();
  D->DrawGlowAA(20, 20, 2, 12, kWhite, 1, 0);
  EXPECT_NEAR(Blue(27, 20), 255 * 128 / 256, 2);  // (12 - 7) / 10
  // Radius at or below Inner draws nothing.
  Clear();
  D->DrawGlowAA(20, 20, 5, 5, kWhite, 1, 4);
  EXPECT_TRUE(AllZero());
  // An ellipse twice as tall as wide.
  D->DrawGlowEllipse(20, 20, 5, 2, kWhite, 1, 0);
  EXPECT_GT(Blue(20, 28), 0);
  EXPECT_EQ(At(28, 20), 0u);
}

TEST_F(AAShapes, SoftDiscGrowsFromItsInnerRadius) {
  D->DrawSoftDisc(20, 20, 4, 12, kWhite, 1, false);
  EXPECT_EQ(At(20, 20), 0u);
  EXPECT_LT(Blue(26, 20), Blue(30, 20));
  EXPECT_EQ(At(33, 20), 0u);
  // Raised to the 4th power the ramp still starts at Inner: the hole stays.
  Clear();
  D->DrawSoftDisc(20, 20, 4, 12, kWhite, 1, true);
  EXPECT_EQ(At(20, 20), 0u);
  EXPECT_EQ(At(22, 20), 0u);
  EXPECT_GT(Blue(31, 20), Blue(28, 20));
}

TEST_F(AAShapes, FractionalRectangleEdgesGoThroughTheEdgeTable) {
  D->FillRectAA(10.5f, 10, 20, 20, kWhite, 256, 0);
  EXPECT_EQ(At(15, 15), kWhite);
  EXPECT_EQ(Blue(10, 15), 255 * EdgeCoverage[0][127] / 256);  // column 10 at half weight
  EXPECT_EQ(At(20, 15), 0u);
  EXPECT_EQ(At(9, 15), 0u);
  Clear();
  D->FillRectAA(10.5f, 10, 20, 20, kWhite, 256, 3);
  EXPECT_EQ(Blue(10, 15), 255 * EdgeCoverage[3][127] / 256);
  EXPECT_GT(EdgeCoverage[3][127], EdgeCoverage[0][127]);
}

TEST_F(AAShapes, RoundRectRadiusIsLimitedToHalfTheSmallerSide) {
  const RECT r{4, 4, 44, 14};
  D->FillRoundRect(r, 20, kWhite, 256, true, true, true, true);
  const auto big = Pixels();
  Clear();
  D->FillRoundRect(r, 5, kWhite, 256, true, true, true, true);
  EXPECT_EQ(Pixels(), big);
  EXPECT_EQ(At(4, 4), 0u);  // outside the quarter disc
  EXPECT_EQ(At(24, 4), kWhite);
  EXPECT_EQ(At(24, 9), kWhite);
  EXPECT_EQ(At(44, 9), 0u);
  // A square corner is filled to its corner pixel; the others stay round.
  Clear();
  D->FillRoundRect(r, 5, kWhite, 256, false, true, true, true);
  EXPECT_EQ(At(4, 4), kWhite);
  EXPECT_EQ(At(43, 4), 0u);
}

TEST_F(AAShapes, RoundFrameLeavesItsInsideAlone) {
  D->FrameRoundRect(RECT{4, 4, 40, 30}, 6, 2, kWhite, 256, true, true, true, true);
  EXPECT_EQ(At(20, 4), kWhite);
  EXPECT_EQ(At(20, 5), kWhite);
  EXPECT_EQ(At(20, 6), 0u);
  EXPECT_EQ(At(4, 17), kWhite);
  EXPECT_EQ(At(20, 17), 0u);
  EXPECT_EQ(At(4, 4), 0u);
  // A one-pixel-high frame is a filled rectangle.
  Clear();
  D->FrameRoundRect(RECT{4, 4, 40, 5}, 6, 2, kWhite, 256, true, true, true, true);
  EXPECT_EQ(At(4, 4), kWhite);
  EXPECT_EQ(At(39, 4), kWhite);
}

TEST_F(AAShapes, GradientRoundRectRunsFromTopToBottomColour) {
  D->FillRoundRectGradient(RECT{4, 4, 44, 44}, 6, 0xFF000000, kWhite, 256, true, true, true, true);
  EXPECT_LT(Blue(24, 5), 40);
  EXPECT_GT(Blue(24, 42), 215);
  // The side bands continue the middle column's colours.
  EXPECT_NEAR(Blue(5, 24), Blue(24, 24), 3);
  EXPECT_EQ(At(4, 4), 0u);
}

TEST_F(AAShapes, ShapesHonourTheClip) {
  D->SetClipRect(RECT{0, 0, 20, 48}, DIBClip_Surface);
  D->FillCircleAA(20, 20, 0, 8, kWhite, 1);
  D->DrawLineAA(10, 30, 40, 30, 2, kWhite, 0, 1);
  D->FillRectAA(15.5f, 40, 30.5f, 44, kWhite, 256, 0);
  for (int y = 0; y < 48; ++y)
    for (int x = 20; x < 48; ++x) ASSERT_EQ(At(x, y), 0u) << x << "," << y;
  EXPECT_EQ(At(19, 20), kWhite);
}

TEST_F(AAShapes, DegenerateSizesDrawNothing) {
  const float nan = std::nanf("");
  // clang-format off
  const std::vector<std::pair<std::string, std::function<void(TDIB*)>>> cases = {
      {"disc radius 0", [](TDIB* d) { d->FillCircleAA(11, 11, 0, 0, kWhite, 1); }},
      {"disc radius 0, ring", [](TDIB* d) { d->FillCircleAA(11, 11, 2, 0, kWhite, 1); }},
      {"disc NaN", [nan](TDIB* d) { d->FillCircleAA(nan, 11, 0, 5, kWhite, 1); }},
      {"line width 0", [](TDIB* d) { d->DrawLineAA(5, 5, 30, 20, 0, kWhite, 0, 1); }},
      {"line NaN", [nan](TDIB* d) { d->DrawLineAA(5, 5, nan, 20, 2, kWhite, 0, 1); }},
      {"arc radius 0", [](TDIB* d) { d->DrawArcAA(11, 11, 0, 0, kWhite, 1, 3, 0, 0, 0, 0, 0); }},
      {"arc bias -1", [](TDIB* d) { d->DrawArcAA(20, 20, 0, 8, kWhite, 1, 3, 0, 0, 0, 0, -1); }},
      {"glow radius 0", [](TDIB* d) { d->DrawGlowAA(11, 11, 0, 0, kWhite, 1, 2); }},
      {"glow ellipse rx 0", [](TDIB* d) { d->DrawGlowEllipse(11, 11, 0, 1, kWhite, 1, 2); }},
      {"glow ellipse aspect 0", [](TDIB* d) { d->DrawGlowEllipse(11, 11, 5, 0, kWhite, 1, 2); }},
      {"soft disc empty", [](TDIB* d) { d->DrawSoftDisc(11, 11, 3, 3, kWhite, 1, true); }},
      {"rect empty", [](TDIB* d) { d->FillRectAA(10, 10, 10, 10, kWhite, 256, 0); }},
      {"round rect empty", [](TDIB* d) { d->FillRoundRect(RECT{10, 10, 10, 20}, 4, kWhite, 256, 1, 1, 1, 1); }},
      {"frame width 0", [](TDIB* d) { d->FrameRoundRect(RECT{4, 4, 30, 30}, 6, 0, kWhite, 256, 1, 1, 1, 1); }},
      {"frame empty", [](TDIB* d) { d->FrameRoundRect(RECT{4, 4, 4, 30}, 6, 2, kWhite, 256, 1, 1, 1, 1); }},
  };
  // clang-format on
  for (const auto& [name, draw] : cases) {
    Clear();
    draw(D);
    EXPECT_TRUE(AllZero()) << name;
  }
}

}  // namespace
