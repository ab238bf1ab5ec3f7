// The four blend modes on chosen premultiplied pixels at 24 and 32 bits:
// the pixel routines SetPixel and BlendPixel, and FillRectAlpha through both
// kernel paths, with its clipping and its column fill.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/dib.h"
#include "graphics/pixel_kernels.h"

namespace {

struct DIBDeleter {
  void operator()(TDIB* D) const { D->Free(); }
};
using DIBPtr = std::unique_ptr<TDIB, DIBDeleter>;

// A 20 x 4 surface (wide enough for the 8-pixel vector steps) filled with P.
DIBPtr Surface(int Bits, TPixelARGB P) {
  DIBPtr d(TDIB::CreateSize(20, 4, Bits, true));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 20; ++x) d->SetPixel(x, y, P);
  return d;
}

struct FillCase {
  int Bits, Mode, Channel;
  TPixelARGB Dst, Color;
  int Alpha;
  TPixelARGB Want;
};

const FillCase kFillCases[] = {
    // 32 bits: all four bytes, alpha included.
    {32, DIBBlend_Normal, 0, 0x11223344, 0x80402010, 256, 0x80402010},
    {32, DIBBlend_Normal, 0, 0xFF000000, 0xFFFFFFFF, 128, 0xFF7F7F7F},   // (255 x 128 + 255 x 128) shr 8 and 127
    {32, DIBBlend_Normal, 0, 0x11223344, 0x80402010, 1000, 0x80402010},  // above 256 is opaque
    {32, DIBBlend_Add, 0, 0x00C0C0C0, 0x00808080, 256, 0x00FFFFFF},
    {32, DIBBlend_Add, 0, 0x10101010, 0x80808080, 128, 0x50505050},  // colour scaled by alpha first
    {32, DIBBlend_Subtract, 0, 0x80402010, 0x10203040, 256, 0x70200000},
    {32, DIBBlend_Subtract, 0, 0x80808080, 0xFFFFFFFF, 64, 0x41414141},
    {32, DIBBlend_Channel, 2, 0x11223344, 0xAABBCCDD, 256, 0x11BB3344},  // only the red byte
    {32, DIBBlend_Channel, 2, 0x11003344, 0x00FF0000, 128, 0x117F3344},
    {32, DIBBlend_Channel, 3, 0x10223344, 0xFF000000, 300, 0xFF223344},  // alpha byte; the blend caps at 256
    {32, DIBBlend_Normal, 0, 0x11223344, 0x80402010, 0, 0x11223344},     // alpha 0 draws nothing
    // 24 bits: three bytes; the normal blend floors twice.
    {24, DIBBlend_Normal, 0, 0x112233, 0x80402010, 256, 0x402010},
    {24, DIBBlend_Normal, 0, 0x000001, 0x000001, 128, 0x000000},
    {24, DIBBlend_Normal, 0, 0x000000, 0xFFFFFF, 128, 0x7F7F7F},
    {24, DIBBlend_Add, 0, 0xC0C0C0, 0x808080, 256, 0xFFFFFF},
    {24, DIBBlend_Add, 0, 0x101010, 0x808080, 128, 0x505050},
    {24, DIBBlend_Subtract, 0, 0x402010, 0x102030, 256, 0x300000},
    {24, DIBBlend_Channel, 2, 0x223344, 0xBBCCDD, 256, 0xBB3344},
    {24, DIBBlend_Channel, 0, 0x223300, 0x0000FF, 128, 0x22337F},
    {24, DIBBlend_Channel, 3, 0x223344, 0xFFFFFFFF, 256, 0x223344},  // no fourth byte: nothing changes
};

class FillRectAlphaModes : public ::testing::TestWithParam<TKernelPath> {
 protected:
  void SetUp() override { SetKernelPath(GetParam()); }
  void TearDown() override { SetKernelPath(TKernelPath::Vector); }
};

TEST_P(FillRectAlphaModes, EveryModeAtBothBitCounts) {
  for (const FillCase& c : kFillCases) {
    DIBPtr d = Surface(c.Bits, c.Dst);
    d->Channel = static_cast<std::uint32_t>(c.Channel);
    d->SetBlendMode(c.Mode);
    d->FillRectAlpha(RECT{1, 1, 19, 3}, c.Color, c.Alpha);
    const std::string what = std::to_string(c.Bits) + " bits, mode " + std::to_string(c.Mode) + ", alpha " +
                             std::to_string(c.Alpha);
    for (int x = 1; x < 19; ++x) {
      EXPECT_EQ(d->GetPixel(x, 1), c.Want) << what << " at " << x;
      EXPECT_EQ(d->GetPixel(x, 2), c.Want) << what << " at " << x;
    }
    // Outside the rectangle nothing changed.
    EXPECT_EQ(d->GetPixel(0, 1), c.Dst) << what;
    EXPECT_EQ(d->GetPixel(19, 2), c.Dst) << what;
    EXPECT_EQ(d->GetPixel(5, 0), c.Dst) << what;
    EXPECT_EQ(d->GetPixel(5, 3), c.Dst) << what;
  }
}

TEST_P(FillRectAlphaModes, ClipAndColumnFill) {
  DIBPtr d = Surface(32, 0);
  d->IntersectClipRect(RECT{3, 0, 10, 4}, DIBClip_Renderer);
  d->FillRectAlpha(RECT{0, 1, 20, 2}, 0xFF0000FF, 256);
  EXPECT_EQ(d->GetPixel(2, 1), 0u);
  EXPECT_EQ(d->GetPixel(3, 1), 0xFF0000FFu);
  EXPECT_EQ(d->GetPixel(9, 1), 0xFF0000FFu);
  EXPECT_EQ(d->GetPixel(10, 1), 0u);
  // A rectangle one pixel wide is filled down its column and nowhere else.
  d->ResetClip();
  d->FillRectAlpha(RECT{15, 0, 16, 4}, 0x80808080, 256);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(d->GetPixel(15, y), 0x80808080u);
    EXPECT_EQ(d->GetPixel(14, y), 0u);
    EXPECT_EQ(d->GetPixel(16, y), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, FillRectAlphaModes, ::testing::Values(TKernelPath::Vector, TKernelPath::Scalar),
                         [](const auto& I) {
                           return std::string(I.param == TKernelPath::Vector ? "Vector" : "Scalar");
                         });

struct PixelCase {
  int Bits, Mode, Channel;
  TPixelARGB Dst, Color;
  int Alpha;  // < 0: SetPixel, else BlendPixel with it
  TPixelARGB Want;
};

TEST(BlendModePixels, SetPixelAndBlendPixel) {
  const PixelCase cases[] = {
      {32, DIBBlend_Normal, 0, 0x11223344, 0x80402010, -1, 0x80402010},
      {32, DIBBlend_Add, 0, 0x80C0C0C0, 0x90808001, -1, 0xFFFFFFC1},
      {32, DIBBlend_Subtract, 0, 0x80402010, 0x90104020, -1, 0x00300000},
      {32, DIBBlend_Channel, 1, 0x11223344, 0xFFFF66FF, -1, 0x11226644},
      {32, DIBBlend_Normal, 0, 0x00FF0080, 0xFF00FF80, 64, 0x3FBF3F80},  // p + floor((c - p) x a / 256)
      {32, DIBBlend_Add, 0, 0x10101010, 0xFFFFFFFF, 128, 0x8F8F8F8F},
      {32, DIBBlend_Subtract, 0, 0x80808080, 0xFFFFFFFF, 128, 0x01010101},
      {32, DIBBlend_Channel, 1, 0x11223344, 0x00006600, 256, 0x11226644},
      {32, 7, 0, 0x11223344, 0x80402010, -1, 0x80402010},            // unknown modes are normal
      {24, DIBBlend_Normal, 0, 0x112233, 0xFF402010, -1, 0x402010},  // three bytes, no alpha read back
      {24, DIBBlend_Add, 0, 0xC0C0C0, 0x808001, -1, 0xFFFFC1},
      {24, DIBBlend_Subtract, 0, 0x402010, 0x104020, -1, 0x300000},
      {24, DIBBlend_Normal, 0, 0xFF0080, 0x00FF80, 64, 0xBF3F80},
      {24, DIBBlend_Channel, 0, 0x112233, 0x0000FF, 128, 0x112299},
  };
  for (const PixelCase& c : cases) {
    DIBPtr d = Surface(c.Bits, c.Dst);
    d->Channel = static_cast<std::uint32_t>(c.Channel);
    d->SetBlendMode(c.Mode);
    if (c.Alpha < 0)
      d->SetPixel(4, 2, c.Color);
    else
      d->BlendPixel(4, 2, c.Color, c.Alpha);
    EXPECT_EQ(d->GetPixel(4, 2), c.Want) << c.Bits << " bits, mode " << c.Mode << ", alpha " << c.Alpha;
    EXPECT_EQ(d->GetPixel(5, 2), c.Dst) << "neighbour";
    EXPECT_EQ(d->GetPixel(3, 2), c.Dst) << "neighbour";
  }
}

TEST(BlendModePixels, SetPixelClippedHonoursTheClip) {
  DIBPtr d = Surface(32, 0);
  d->SetClipRect(RECT{2, 1, 4, 3}, DIBClip_Surface);
  for (const POINT p : {POINT{1, 1}, POINT{4, 1}, POINT{2, 0}, POINT{2, 3}, POINT{2, 1}, POINT{3, 2}})
    d->SetPixelClipped(p.x, p.y, 0xFFFFFFFF);
  EXPECT_EQ(d->GetPixel(2, 1), 0xFFFFFFFFu);
  EXPECT_EQ(d->GetPixel(3, 2), 0xFFFFFFFFu);
  EXPECT_EQ(d->GetPixel(1, 1), 0u);
  EXPECT_EQ(d->GetPixel(4, 1), 0u);
  EXPECT_EQ(d->GetPixel(2, 0), 0u);
  EXPECT_EQ(d->GetPixel(2, 3), 0u);
}

TEST(GradientRowDither, IntegerColoursStayExactAndModesApply) {
  const float color[4] = {10, 20, 30, 255};
  DIBPtr d = Surface(32, 0x01010101);
  d->GradientRow(RECT{3, 1, 17, 2}, color, 256, 1.0f);
  for (int x = 3; x < 17; ++x) EXPECT_EQ(d->GetPixel(x, 1), 0xFF1E140Au) << x;
  EXPECT_EQ(d->GetPixel(2, 1), 0x01010101u);
  EXPECT_EQ(d->GetPixel(17, 1), 0x01010101u);
  // Subtract mode takes the pattern off; one-channel mode draws nothing.
  d->SetBlendMode(DIBBlend_Subtract);
  d->GradientRow(RECT{0, 2, 20, 3}, color, 256, 1.0f);
  EXPECT_EQ(d->GetPixel(7, 2), 0u);
  d->SetBlendMode(DIBBlend_Channel);
  d->GradientRow(RECT{0, 3, 20, 4}, color, 256, 1.0f);
  EXPECT_EQ(d->GetPixel(7, 3), 0x01010101u);
}

TEST(GradientRowDither, HalfValuesDitherAlongTheRow) {
  // 10.5 sits between two bytes: the 4-pixel dither gives both, two each.
  const float color[4] = {10.5f, 0, 0, 0};
  DIBPtr d = Surface(32, 0);
  d->GradientRow(RECT{0, 0, 4, 1}, color, 256, 1.0f);
  int high = 0;
  for (int x = 0; x < 4; ++x) {
    const TPixelARGB p = d->GetPixel(x, 0);
    EXPECT_TRUE(p == 10 || p == 11) << p;
    high += p == 11;
  }
  EXPECT_EQ(high, 2);
}

}  // namespace
