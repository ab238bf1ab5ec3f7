// The vector renderer of the signal-processing library, made through its
// exported factory and drawing into a small premultiplied surface: fills,
// strokes and their two-sided widths, holes by direction, gradients read from
// the table at draw time, transforms applied at draw time, the clip box, the
// copy blend mode and hit testing. Pixels are checked where they prove the
// behaviour: interiors exactly, anti-aliased edges within a tolerance.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "ostrakit/vector_renderer.h"
#include "support/test_support.h"

namespace {

using TFactory = IVectorRenderer* (*)(void*);

TFactory Factory() {
  static TFactory f = [] {
    void* h = dlopen((zt::test::BinDir() / "Ostrakit_x64.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(h, nullptr) << dlerror();
    return h ? reinterpret_cast<TFactory>(dlsym(h, "AggCreateInstance")) : nullptr;
  }();
  return f;
}

constexpr std::uint32_t Pad = 0xDEADBEEFu;

// A W x H surface of 0xAARRGGBB words whose rows carry two marker words past
// their end, attached to a renderer through the surface description.
class VectorTest : public ::testing::Test {
 protected:
  static constexpr int W = 100, H = 100, RowWords = W + 2;

  void SetUp() override {
    ASSERT_NE(Factory(), nullptr);
    Pixels.assign(RowWords * H, 0);
    for (int y = 0; y < H; ++y) Pixels[y * RowWords + W] = Pixels[y * RowWords + W + 1] = Pad;
    TVectorSurface s;
    s.Width = W;
    s.Height = H;
    s.Stride = RowWords * 4;
    s.Bits = Pixels.data();
    R = Factory()(&s);
    ASSERT_NE(R, nullptr);
  }

  void TearDown() override {
    if (R) R->Release();
    for (int y = 0; y < H; ++y)
      ASSERT_TRUE(Pixels[y * RowWords + W] == Pad && Pixels[y * RowWords + W + 1] == Pad) << "row " << y;
  }

  std::uint32_t At(int x, int y) const { return Pixels[y * RowWords + x]; }
  static int Byte(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }
  int Alpha(int x, int y) const { return Byte(At(x, y), 24); }
  int Red(int x, int y) const { return Byte(At(x, y), 16); }
  int Green(int x, int y) const { return Byte(At(x, y), 8); }
  int Blue(int x, int y) const { return Byte(At(x, y), 0); }

  void Square(double l, double t, double r, double b) {
    R->BeginPath();
    R->MoveTo(l, t);
    R->LineTo(r, t);
    R->LineTo(r, b);
    R->LineTo(l, b);
    R->ClosePath();
  }

  // Fills the gradient table of Target with entry i = (i, 0, 255, 255) in
  // red, green, blue, alpha, written as the out-of-range values -500 and 32767
  // for green and blue, which must saturate to 0 and 255.
  void RedRamp(int Target) {
    TGradientEntry* t = R->GradientTable(Target);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < GradientTableSize; ++i) t[i] = {{std::int16_t(i * 128), -500, 32767, 255 * 128}};
  }

  std::vector<std::uint32_t> Pixels;
  IVectorRenderer* R = nullptr;
};

// 0xAABBGGRR colours, and the premultiplied 0xAARRGGBB pixels they give.
constexpr TVectorColor OpaqueRed = 0xFF0000FFu;
constexpr std::uint32_t OpaqueRedPixel = 0xFFFF0000u;
constexpr TVectorColor OpaqueGreen = 0xFF00FF00u;
constexpr std::uint32_t OpaqueGreenPixel = 0xFF00FF00u;

TEST_F(VectorTest, FillIsPremultipliedInChannelOrderWithCoverageAtEdges) {
  R->SetFillColor(0x80FF0000u);  // blue at half alpha
  Square(10.5, 10, 30, 30);
  R->DrawPath(vdFill);
  EXPECT_EQ(At(20, 20), 0x80000080u);
  EXPECT_EQ(At(5, 5), 0u);
  EXPECT_EQ(At(30, 20), 0u);            // right edge at 30: the pixel right of it is outside
  EXPECT_NEAR(Alpha(10, 20), 0x40, 2);  // half-covered column
  EXPECT_NEAR(Blue(10, 20), 0x40, 2);

  R->SetFillColor(OpaqueRed);
  R->DrawPath(vdFill);  // the path is kept
  EXPECT_EQ(At(20, 20), OpaqueRedPixel);
}

// The stroke of the square 20..80: centred widths, and the two-sided widths
// (A outside, B inside; B < 0 the whole inside; A < 0 moves the outer edge in).
TEST_F(VectorTest, StrokeWidthsPlaceTheBandAroundTheOutline) {
  struct Case {
    double A, B;
    bool Centred;
    std::vector<int> In, Out;  // columns on row 50 inside and outside the band
  };
  // clang-format off
  const Case cases[] = {
      {4, 0, true, {18, 21}, {17, 22, 50}},           // SetLineWidth(4): 18..22
      {3, 0, false, {17, 19}, {16, 20, 50}},          // outside only: 17..20
      {0, 3, false, {20, 22}, {19, 23, 50}},          // inside only: 20..23
      {2, 2, false, {18, 21}, {17, 22, 50}},          // both: 18..22
      {-2, -1, false, {22, 50, 77}, {21, 78, 10}},    // the inside shrunk by 2
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "A " << c.A << " B " << c.B);
    std::fill(Pixels.begin(), Pixels.end(), 0u);
    for (int y = 0; y < H; ++y) Pixels[y * RowWords + W] = Pixels[y * RowWords + W + 1] = Pad;
    if (c.Centred)
      R->SetLineWidth(c.A);
    else
      R->SetLineWidths(c.A, c.B);
    R->SetLineColor(OpaqueGreen);
    R->SetFillColor(OpaqueRed);
    Square(20, 20, 80, 80);
    R->DrawPath(vdStroke);
    for (int x : c.In) EXPECT_EQ(At(x, 50), OpaqueGreenPixel) << "column " << x;
    for (int x : c.Out) EXPECT_EQ(At(x, 50), 0u) << "column " << x;
  }
  // Mode 5 fills, then strokes over the fill.
  R->SetLineWidths(0, 3);
  R->DrawPath(vdFillStroke);
  EXPECT_EQ(At(21, 50), OpaqueGreenPixel);
  EXPECT_EQ(At(50, 50), OpaqueRedPixel);
}

TEST_F(VectorTest, OppositeDirectionsCutAHoleUnderTheNonZeroRule) {
  R->SetFillColor(OpaqueRed);
  R->BeginPath();
  R->AddEllipse(50, 50, 30, 30, vpClockwise);
  R->AddEllipse(50, 50, 15, 15, vpCounterClockwise);
  R->DrawPath(vdFill);
  EXPECT_EQ(At(50, 50), 0u);
  EXPECT_EQ(At(50 + 22, 50), OpaqueRedPixel);
  EXPECT_EQ(At(50, 50 - 23), OpaqueRedPixel);
  EXPECT_EQ(At(50 + 31, 50), 0u);
  EXPECT_EQ(R->PathHitTest(50, 50, 0), 0);
  EXPECT_NE(R->PathHitTest(72, 50, 0), 0);
  EXPECT_EQ(R->PathHitTest(85, 50, 0), 0);

  // Mode 3 fills the same area with the line paint.
  R->SetLineColor(OpaqueGreen);
  R->DrawPath(vdFillLine);
  EXPECT_EQ(At(50 + 22, 50), OpaqueGreenPixel);
  EXPECT_EQ(At(50, 50), 0u);

  // A two-sided stroke keeps "outside" away from the fill around the hole too:
  // 2 pixels beyond the outer circle and 2 pixels into the hole.
  std::fill(Pixels.begin(), Pixels.end(), 0u);
  for (int y = 0; y < H; ++y) Pixels[y * RowWords + W] = Pixels[y * RowWords + W + 1] = Pad;
  R->SetLineWidths(2, 0);
  R->DrawPath(vdStroke);
  EXPECT_EQ(At(50 + 30, 50), OpaqueGreenPixel);
  EXPECT_EQ(At(50 + 13, 50), OpaqueGreenPixel);
  EXPECT_EQ(At(50 + 22, 50), 0u);
  EXPECT_EQ(At(50 + 33, 50), 0u);
  EXPECT_EQ(At(50 + 11, 50), 0u);

  // The same direction twice covers the centre (not even-odd).
  R->BeginPath();
  R->AddEllipse(50, 50, 30, 30, vpClockwise);
  R->AddEllipse(50, 50, 15, 15, vpClockwise);
  R->DrawPath(vdFill);
  EXPECT_EQ(At(50, 50), OpaqueRedPixel);
  EXPECT_NE(R->PathHitTest(50, 50, 0), 0);
}

TEST_F(VectorTest, LinearGradientSpreadsTheTableReadAtDrawTime) {
  R->LinearGradient(0.5, 0, 80.5, 0, vtFill);  // index 0 at pixel 0, 255 at pixel 80
  RedRamp(vtFill);                             // filled after the geometry
  Square(0, 0, W, H);
  R->DrawPath(vdFill);
  EXPECT_EQ(At(0, 10), 0xFF0000FFu);  // entry 0: red 0, green saturated to 0, blue to 255
  EXPECT_EQ(At(80, 10), 0xFFFF00FFu);
  EXPECT_EQ(At(95, 10), 0xFFFF00FFu);  // padded beyond the end
  EXPECT_NEAR(Red(40, 10), 128, 1);
  EXPECT_EQ(Red(40, 10), Red(40, 90));  // constant across the gradient line

  // A gradient on the line target leaves fills solid.
  R->SetFillColor(OpaqueGreen);
  R->LinearGradient(0, 0, 10, 0, vtLine);
  R->DrawPath(vdFill);
  EXPECT_EQ(At(40, 10), OpaqueGreenPixel);
}

TEST_F(VectorTest, RadialGradientsRunFromTheCentreOutwards) {
  RedRamp(vtFill);
  R->RadialGradient(50.5, 50.5, 40, vtFill);
  Square(0, 0, W, H);
  R->DrawPath(vdFill);
  EXPECT_EQ(Red(50, 50), 0);
  EXPECT_NEAR(Red(70, 50), 128, 1);  // half the radius
  EXPECT_NEAR(Red(50, 30), 128, 1);
  EXPECT_EQ(Red(50, 95), 255);  // beyond the radius
  EXPECT_EQ(Alpha(50, 95), 255);

  // Aspect 2: twice as wide as high.
  R->RadialGradientEx(50.5, 50.5, 20, 0, 2.0, vtFill);
  R->DrawPath(vdFill);
  EXPECT_NEAR(Red(70, 50), 128, 1);
  EXPECT_NEAR(Red(50, 40), 128, 1);
  EXPECT_EQ(Red(50, 75), 255);
  EXPECT_LT(Red(85, 50), 255);
}

TEST_F(VectorTest, TransformAppliesAtDrawTimeAndAppends) {
  R->SetFillColor(OpaqueRed);
  Square(0, 0, 20, 4);
  // Built first, then turned a quarter (clockwise on screen) and moved: the
  // bar now covers x 6..10, y 0..20.
  R->Rotate(std::numbers::pi / 2);
  R->Translate(10, 0);
  R->DrawPath(vdFill);
  EXPECT_EQ(At(8, 15), OpaqueRedPixel);
  EXPECT_EQ(At(15, 2), 0u);
  EXPECT_EQ(At(11, 15), 0u);
  // Hit testing is in the path's own coordinates.
  EXPECT_NE(R->PathHitTest(15, 2, 0), 0);
  EXPECT_EQ(R->PathHitTest(8, 15, 0), 0);

  // Scaling about the bar's centre (10, 2), as a surface's scale-at does:
  // x 0..20 -> -10..30, y 0..4 -> -2..6, then moved by (50, 50).
  R->ResetTransform();
  R->Translate(-10, -2);
  R->Scale(2, 2);
  R->Translate(10 + 50, 2 + 50);
  R->DrawPath(vdFill);
  EXPECT_EQ(At(41, 49), OpaqueRedPixel);
  EXPECT_EQ(At(39, 49), 0u);
  EXPECT_EQ(At(79, 55), OpaqueRedPixel);
  EXPECT_EQ(At(81, 55), 0u);
  EXPECT_EQ(At(60, 57), 0u);
}

TEST_F(VectorTest, ClipBoxExcludesRightAndBottomAndEmptyDrawsNothing) {
  R->SetFillColor(OpaqueRed);
  R->SetClipBox(0, 0, 0, 0);
  Square(-10, -10, W + 10, H + 10);
  R->DrawPath(vdFill);
  R->Ellipse(50, 50, 40, 40);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(At(x, y), 0u) << x << "," << y;

  R->SetClipBox(10, 10, 20, 20);
  R->DrawPath(vdFill);
  EXPECT_EQ(At(10, 10), OpaqueRedPixel);
  EXPECT_EQ(At(19, 19), OpaqueRedPixel);
  EXPECT_EQ(At(20, 19), 0u);
  EXPECT_EQ(At(19, 20), 0u);
  EXPECT_EQ(At(9, 15), 0u);
}

TEST_F(VectorTest, CopyBlendReplacesTheDestination) {
  R->SetFillColor(0xFFFFFFFFu);
  Square(0, 0, W, H);
  R->DrawPath(vdFill);
  R->SetFillColor(0x800000FFu);  // red at half alpha
  R->DrawPath(vdFill);
  EXPECT_EQ(At(5, 5), 0xFFFF7F7Fu);  // source over white
  R->SetBlendMode(vbCopy);
  R->DrawPath(vdFill);
  EXPECT_EQ(At(5, 5), 0x80800000u);
  R->SetBlendMode(vbNormal);
}

TEST_F(VectorTest, ImmediateShapesStrokeUnlessToldNotTo) {
  R->SetFillColor(OpaqueRed);
  R->SetLineColor(OpaqueGreen);
  R->SetLineWidth(4);
  R->Rectangle(20, 20, 80, 80);
  EXPECT_EQ(At(50, 50), OpaqueRedPixel);
  EXPECT_EQ(At(19, 50), OpaqueGreenPixel);
  R->NoStroke();
  R->Ellipse(50, 50, 20, 10);  // filled only, and only once
  EXPECT_EQ(At(50, 41), OpaqueRedPixel);
  R->Ellipse(50, 50, 20, 10);
  EXPECT_EQ(At(50, 40), OpaqueGreenPixel);

  // Lines use the line paint and the cap: butt ends stop at the end points,
  // round ones reach half the width beyond them.
  R->Line(30.5, 90.5, 70.5, 90.5);
  EXPECT_EQ(At(50, 90), OpaqueGreenPixel);
  EXPECT_EQ(At(29, 90), 0u);
  R->SetLineCap(vcRound);
  R->Line(30.5, 90.5, 70.5, 90.5);
  EXPECT_EQ(At(29, 90), OpaqueGreenPixel);
  EXPECT_EQ(At(27, 90), 0u);
}

// Curved outlines, answered by hit testing on the path the callers built.
TEST_F(VectorTest, CurvedPathsCoverWhatTheirCurvesEnclose) {
  R->BeginPath();
  R->AddRoundRect(10, 10, 90, 50, 20, 20, vpClockwise);
  EXPECT_EQ(R->PathHitTest(12, 12, 0), 0);  // cut off by the corner
  EXPECT_NE(R->PathHitTest(17, 17, 0), 0);
  EXPECT_NE(R->PathHitTest(11, 30, 0), 0);  // straight side
  EXPECT_NE(R->PathHitTest(50, 49, 0), 0);

  // Sweep runs clockwise on screen: from left to right over the top.
  R->BeginPath();
  R->MoveTo(30, 50);
  R->ArcTo(20, 20, 0, false, true, 70, 50);
  R->ClosePath();
  EXPECT_NE(R->PathHitTest(50, 32, 0), 0);
  EXPECT_EQ(R->PathHitTest(50, 52, 0), 0);
  EXPECT_EQ(R->PathHitTest(50, 28, 0), 0);

  // A cubic and a quadratic bulge below the chord from (20, 50) to (80, 50).
  for (bool cubic : {true, false}) {
    R->BeginPath();
    R->MoveTo(20, 50);
    if (cubic)
      R->CubicTo(20, 90, 80, 90, 80, 50);  // reaches y = 80 in the middle
    else
      R->QuadTo(50, 110, 80, 50);  // reaches y = 80 in the middle
    R->ClosePath();
    EXPECT_NE(R->PathHitTest(50, 79, 0), 0) << cubic;
    EXPECT_EQ(R->PathHitTest(50, 81, 0), 0) << cubic;
  }
  R->SetFillColor(OpaqueRed);
  R->DrawPath(vdFill);
  EXPECT_EQ(At(50, 78), OpaqueRedPixel);
  EXPECT_EQ(At(50, 81), 0u);
}

TEST(VectorFactory, AttachesOnlyToADescribedSurfaceAndHonoursBottomUpRows) {
  ASSERT_NE(Factory(), nullptr);
  std::vector<std::uint32_t> px(4 * 4, 0);
  int notASurface = 0;
  IVectorRenderer* r = Factory()(&notASurface);
  ASSERT_NE(r, nullptr);
  r->SetFillColor(OpaqueRed);
  r->Rectangle(0, 0, 4, 4);  // no buffer: nothing happens
  // Bottom-up: row 0 is the last one in memory.
  r->AttachBuffer(&px[12], 4, 4, -16);
  r->NoStroke();
  r->Rectangle(0, 0, 4, 1);
  EXPECT_EQ(px[12], OpaqueRedPixel);
  EXPECT_EQ(px[15], OpaqueRedPixel);
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(px[8], 0u);
  r->Release();
}

}  // namespace
