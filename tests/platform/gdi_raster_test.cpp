// Raster calls into DIB sections: fills, frames, lines, pixels, blits with
// clipping and origins, raster operations, stretching, alpha blending and
// DIB rows copied to a DC.
#include <gtest/gtest.h>

#include <vector>

#include "gdi_test_support.h"
#include "win/gdi.h"

namespace {

using zt::test::DibDC;

// Checks raster calls by drawing into small DIB sections and comparing individual pixels, alpha
// byte included. Destinations are often filled with Sentinel first; plain GDI colours are stored
// with alpha 0, so even a white pixel that was written differs from one left alone. Shapes, raster
// operations and blends run from tables of inputs and expected values, while the blit tests copy
// from a source whose pixels encode their own position. Each test builds its own DCs, so selected
// objects, origins and clips don't carry over.
constexpr std::uint32_t Sentinel = 0xFFFFFFFFu;  // white with full alpha: shows what a call wrote
// Pixels in memory read as 0x00RRGGBB, whereas a COLORREF from RGB() keeps red in the low byte;
// these are the memory form.
constexpr std::uint32_t Red = 0x00FF0000u, Green = 0x0000FF00u, Blue = 0x000000FFu;

struct Px {
  int X, Y;
  std::uint32_t Want;
};

// Checks only the listed pixels, and goes on after a mismatch so that one run reports all the
// wrong ones. Tables should therefore list pixels just inside and just outside each edge.
void ExpectPixels(const DibDC& D, const std::vector<Px>& Pixels, const char* What) {
  for (const Px& P : Pixels) EXPECT_EQ(D.At(P.X, P.Y), P.Want) << What << " at (" << P.X << "," << P.Y << ")";
}

// Draw is a plain function pointer, so the lambdas in the table cannot capture anything; shared
// brushes and pens come from functions instead.
struct ShapeCase {
  const char* Name;
  void (*Draw)(HDC);
  std::vector<Px> Pixels;
};

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, SetsExactlyTheEdgePixels) {
  DibDC D(10, 10);
  D.Fill(Sentinel);
  GetParam().Draw(D.DC());
  ExpectPixels(D, GetParam().Pixels, GetParam().Name);
}

// Created on first use and then shared by the cases that draw with it, so a case must not delete
// it. The same holds for RedPen.
HBRUSH GreenBrush() {
  static HBRUSH B = CreateSolidBrush(RGB(0, 255, 0));
  return B;
}
HPEN RedPen() {
  static HPEN P = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  return P;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTest,
    ::testing::Values(
        ShapeCase{"FillRect",
                  [](HDC Dc) {
                    // Right and bottom are exclusive: columns 2 to 5 and rows 2 to 4 are filled.
                    RECT R{2, 2, 6, 5};
                    FillRect(Dc, &R, GreenBrush());
                  },
                  {{2, 2, Green}, {5, 4, Green}, {6, 4, Sentinel}, {5, 5, Sentinel}, {1, 2, Sentinel}}},
        ShapeCase{"FillRectWithNullAndDcBrushes",
                  [](HDC Dc) {
                    RECT R{0, 0, 1, 1};
                    FillRect(Dc, &R, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
                    // The DC brush is white until SetDCBrushColor changes it, so the written pixel
                    // differs from Sentinel only in its alpha.
                    FillRect(Dc, &R, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
                  },
                  {{0, 0, 0x00FFFFFFu}, {1, 0, Sentinel}}},
        ShapeCase{"FrameRect",
                  [](HDC Dc) {
                    // The frame is one pixel thick and lies inside the rectangle, on columns and
                    // rows 1 and 5; (2, 2) is already interior.
                    RECT R{1, 1, 6, 6};
                    FrameRect(Dc, &R, GreenBrush());
                  },
                  {{1, 1, Green}, {5, 5, Green}, {1, 5, Green}, {3, 1, Green}, {2, 2, Sentinel}, {6, 6, Sentinel}}},
        ShapeCase{"RectangleWithPenAndBrush",
                  [](HDC Dc) {
                    SelectObject(Dc, RedPen());
                    SelectObject(Dc, GreenBrush());
                    // The pen draws the outline on 1 and 5, and the brush fills what is left, 2 to
                    // 4.
                    Rectangle(Dc, 1, 1, 6, 6);
                  },
                  {{1, 1, Red}, {5, 5, Red}, {5, 2, Red}, {2, 2, Green}, {4, 4, Green}, {6, 6, Sentinel}}},
        ShapeCase{"RectangleWithoutPenIsOnePixelSmaller",
                  [](HDC Dc) {
                    SelectObject(Dc, GetStockObject(NULL_PEN));
                    SelectObject(Dc, GreenBrush());
                    // With no outline to draw, the fill covers 1 to 4 and the last column and row
                    // inside the rectangle stay untouched.
                    Rectangle(Dc, 1, 1, 6, 6);
                  },
                  {{1, 1, Green}, {4, 4, Green}, {5, 5, Sentinel}, {5, 1, Sentinel}}},
        ShapeCase{"LineRight",
                  [](HDC Dc) {
                    MoveToEx(Dc, 1, 1, nullptr);
                    // LineTo leaves out its end point, so pixels 1 to 5 are drawn. No pen was
                    // selected, so the default black one gives 0.
                    LineTo(Dc, 6, 1);
                  },
                  {{1, 1, 0}, {5, 1, 0}, {6, 1, Sentinel}, {0, 1, Sentinel}}},
        ShapeCase{"LineUpAndLeft",
                  [](HDC Dc) {
                    MoveToEx(Dc, 5, 5, nullptr);
                    LineTo(Dc, 5, 1);
                    // Starts at the current position (5, 1), which the first line left unpainted
                    // as its end point; that is how the corner gets filled. The last point, (1,
                    // 1), stays clear.
                    LineTo(Dc, 1, 1);
                  },
                  {{5, 5, 0}, {5, 2, 0}, {5, 1, 0}, {2, 1, 0}, {1, 1, Sentinel}, {5, 6, Sentinel}}},
        ShapeCase{"LineDiagonalAndShallow",
                  [](HDC Dc) {
                    SelectObject(Dc, RedPen());
                    MoveToEx(Dc, 0, 0, nullptr);
                    LineTo(Dc, 3, 3);
                    MoveToEx(Dc, 0, 5, nullptr);
                    // The line drops 2 rows over 6 columns, so y = 5 + x / 3 rounded to the
                    // nearest row: x = 1 gives 5.33 and row 5, x = 2 gives 5.67 and row 6, x = 5
                    // gives 6.67 and row 7.
                    LineTo(Dc, 6, 7);
                  },
                  {{0, 0, Red},
                   {2, 2, Red},
                   {3, 3, Sentinel},
                   {1, 5, Red},
                   {2, 6, Red},
                   {5, 7, Red},
                   {2, 5, Sentinel},
                   {6, 7, Sentinel}}},
        ShapeCase{"NullPenOnlyMoves",
                  [](HDC Dc) {
                    SelectObject(Dc, GetStockObject(NULL_PEN));
                    MoveToEx(Dc, 0, 0, nullptr);
                    // Paints nothing but still moves the current position to (5, 0), where the red
                    // line then begins.
                    LineTo(Dc, 5, 0);
                    SelectObject(Dc, RedPen());
                    LineTo(Dc, 5, 3);
                  },
                  {{0, 0, Sentinel}, {4, 0, Sentinel}, {5, 0, Red}, {5, 2, Red}}},
        ShapeCase{"FrameRgnFollowsAHole",
                  [](HDC Dc) {
                    HRGN R = CreateRectRgn(0, 0, 8, 8);
                    HRGN Hole = CreateRectRgn(3, 3, 5, 5);
                    // The frame follows every boundary from inside the region, so the hole gets a
                    // border too: (2, 3) and (5, 4) lie just beside it and are painted, while (3,
                    // 3) is in the hole and is not.
                    CombineRgn(R, R, Hole, RGN_DIFF);
                    FrameRgn(Dc, R, GreenBrush(), 1, 1);
                    DeleteObject(R);
                    DeleteObject(Hole);
                  },
                  {{0, 0, Green},
                   {7, 7, Green},
                   {1, 1, Sentinel},
                   {2, 3, Green},
                   {3, 2, Green},
                   {3, 3, Sentinel},
                   {5, 4, Green},
                   {6, 6, Sentinel}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Pixels, SetAndGetHonourClipAndOrigin) {
  DibDC D(4, 4);
  SetWindowOrgEx(D.DC(), 10, 10, nullptr);
  // Logical 10 to 12 is device 0 to 2, so (11, 11) is the last pixel inside on both axes and
  // column 12 is the first one out.
  IntersectClipRect(D.DC(), 10, 10, 12, 12);
  EXPECT_EQ(SetPixel(D.DC(), 11, 11, RGB(1, 2, 3)), RGB(1, 2, 3));
  // RGB(1, 2, 3) is the COLORREF 0x00030201, and its bytes are swapped when stored.
  EXPECT_EQ(D.At(1, 1), 0x00010203u);
  EXPECT_EQ(GetPixel(D.DC(), 11, 11), RGB(1, 2, 3));
  EXPECT_EQ(SetPixel(D.DC(), 12, 11, RGB(1, 2, 3)), CLR_INVALID);
  EXPECT_EQ(D.At(2, 1), 0u);
  EXPECT_EQ(GetPixel(D.DC(), 12, 11), CLR_INVALID);
  // Logical (0, 0) maps to device (-10, -10), which is outside the bitmap as well as the clip.
  EXPECT_EQ(GetPixel(D.DC(), 0, 0), CLR_INVALID);
}

TEST(Pixels, OpaqueTextOutFillsWithTheBackgroundColourWhateverTheMode) {
  DibDC D(4, 4);
  D.Fill(Sentinel);
  SetBkColor(D.DC(), RGB(0, 0, 255));
  // The background mode governs the space behind glyphs; the ETO_OPAQUE rectangle is filled
  // regardless.
  SetBkMode(D.DC(), TRANSPARENT);
  RECT R{1, 1, 3, 2};
  EXPECT_TRUE(ExtTextOutW(D.DC(), 0, 0, ETO_OPAQUE, &R, nullptr, 0, nullptr));
  ExpectPixels(D, {{1, 1, Blue}, {2, 1, Blue}, {3, 1, Sentinel}, {1, 2, Sentinel}}, "ETO_OPAQUE");
  // With neither the opaque flag nor any text there is nothing to draw, and the call still
  // succeeds.
  EXPECT_TRUE(ExtTextOutW(D.DC(), 0, 0, 0, &R, nullptr, 0, nullptr));
}

class BlitTest : public ::testing::Test {
 protected:
  // A 4x4 source whose pixels name their position and carry alpha 0x80.
  void SetUp() override {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) Src.Set(x, y, Tag(x, y));
    Dst.Fill(Sentinel);
  }
  // Row in the high digit, column in the low one: (3, 2) gives 0x80000023. The alpha of 0x80 shows
  // whether a copy carried the fourth byte along.
  static std::uint32_t Tag(int x, int y) { return 0x80000000u | static_cast<std::uint32_t>(y * 16 + x); }
  DibDC Src{4, 4};
  DibDC Dst{10, 10};
};

TEST_F(BlitTest, CopiesThroughBothOriginsAndTheClip) {
  SetWindowOrgEx(Dst.DC(), -2, -3, nullptr);  // logical (0,0) is device (2,3)
  IntersectClipRect(Dst.DC(), 0, 0, 3, 10);   // device columns 2..4
  SetWindowOrgEx(Src.DC(), 1, 0, nullptr);    // source logical (1,0) is device (0,0)
  // Source logical x 2 is device column 1, so destination columns 2 to 4 receive source columns 1
  // to 3. The fourth requested column is cut off, and the four rows land on 3 to 6.
  ASSERT_TRUE(BitBlt(Dst.DC(), 0, 0, 4, 4, Src.DC(), 2, 0, SRCCOPY));
  ExpectPixels(Dst,
               {{2, 3, Tag(1, 0)},
                {4, 3, Tag(3, 0)},
                {4, 6, Tag(3, 3)},
                {5, 3, Sentinel},
                {1, 3, Sentinel},
                {2, 2, Sentinel},
                {2, 7, Sentinel}},
               "SRCCOPY keeps the source alpha");
}

TEST_F(BlitTest, StopsAtTheSourceEdgeAndCopiesOntoItself) {
  // Six columns are requested from x = 1 but the source has only three left, so destination
  // columns 0 to 2 are written and the rest are skipped, not cleared.
  ASSERT_TRUE(BitBlt(Dst.DC(), 0, 0, 6, 1, Src.DC(), 1, 0, SRCCOPY));
  ExpectPixels(Dst, {{0, 0, Tag(1, 0)}, {2, 0, Tag(3, 0)}, {3, 0, Sentinel}}, "past the source");
  // Overlapping copy within one bitmap, one pixel to the right.
  ASSERT_TRUE(BitBlt(Src.DC(), 1, 0, 3, 1, Src.DC(), 0, 0, SRCCOPY));
  EXPECT_EQ(Src.At(1, 0), Tag(0, 0));
  // This pixel proves the overlap is handled: a plain left-to-right copy would have overwritten
  // column 2 before reading it and spread Tag(0, 0) along the row.
  EXPECT_EQ(Src.At(3, 0), Tag(2, 0));
  EXPECT_FALSE(BitBlt(Dst.DC(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY)) << "a source operation needs a source";
}

TEST_F(BlitTest, TwentyFourBitSourcesGiveAlphaZero) {
  DibDC S24(2, 2, 24, false);
  S24.Set(0, 0, 0x123456);
  BitBlt(Dst.DC(), 0, 0, 2, 2, S24.DC(), 0, 0, SRCCOPY);
  EXPECT_EQ(Dst.At(0, 0), 0x00123456u);
  // And back: a 32-bit source into 24 bits drops the alpha byte.
  BitBlt(S24.DC(), 1, 1, 1, 1, Src.DC(), 3, 3, SRCCOPY);
  EXPECT_EQ(S24.At(1, 1), Tag(3, 3) & 0x00FFFFFFu);
}

// Want covers all 32 bits. Operations that use the source also combine the alpha byte, while those
// without one store alpha 0.
struct RopCase {
  const char* Name;
  DWORD Rop;
  std::uint32_t Want;
};

class RopTest : public ::testing::TestWithParam<RopCase> {};

// The source, destination and brush values are chosen so that results can be worked out byte by
// byte. SRCPAINT ORs 0x800F0F0F with 0x40FF0000 to give 0xC0FF0F0F. DSTINVERT uses no source, so
// it gives 0x0000FFFF, not 0xBF00FFFF.
TEST_P(RopTest, CombinesPatternSourceAndDestination) {
  DibDC S(1, 1), D(1, 1);
  S.Set(0, 0, 0x800F0F0Fu);
  D.Set(0, 0, 0x40FF0000u);
  HBRUSH B = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ Old = SelectObject(D.DC(), B);
  ASSERT_TRUE(BitBlt(D.DC(), 0, 0, 1, 1, S.DC(), 0, 0, GetParam().Rop));
  EXPECT_EQ(D.At(0, 0), GetParam().Want);
  // Puts the earlier brush back so that B is no longer selected when it is deleted.
  SelectObject(D.DC(), Old);
  DeleteObject(B);
}

INSTANTIATE_TEST_SUITE_P(
    Rops, RopTest,
    ::testing::Values(RopCase{"SrcPaint", SRCPAINT, 0xC0FF0F0Fu}, RopCase{"SrcAnd", SRCAND, 0x000F0000u},
                      RopCase{"SrcInvert", SRCINVERT, 0xC0F00F0Fu}, RopCase{"NotSrcCopy", NOTSRCCOPY, 0x7FF0F0F0u},
                      RopCase{"MergeCopy", MERGECOPY, 0x00010203u}, RopCase{"PatCopy", PATCOPY, 0x00010203u},
                      RopCase{"DstInvert", DSTINVERT, 0x0000FFFFu}, RopCase{"Blackness", BLACKNESS, 0u},
                      RopCase{"Whiteness", WHITENESS, 0x00FFFFFFu}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(PatBlt, UsesTheSelectedBrushAndANullBrushPaintsNothing) {
  DibDC D(4, 4);
  D.Fill(Sentinel);
  SelectObject(D.DC(), GetStockObject(DC_BRUSH));
  // The colour is set after the DC brush was selected and still applies, because that brush looks
  // up the DC's current colour when painting.
  SetDCBrushColor(D.DC(), RGB(0, 255, 0));
  EXPECT_TRUE(PatBlt(D.DC(), 3, 3, -2, -2, PATCOPY));  // negative sizes extend up and left
  ExpectPixels(D, {{1, 1, Green}, {2, 2, Green}, {3, 3, Sentinel}, {0, 0, Sentinel}}, "DC brush");
  SelectObject(D.DC(), GetStockObject(NULL_BRUSH));
  EXPECT_TRUE(PatBlt(D.DC(), 0, 0, 4, 4, PATCOPY));
  EXPECT_EQ(D.At(0, 0), Sentinel);
  // PatBlt has no source DC, so a raster operation that needs one is refused.
  EXPECT_FALSE(PatBlt(D.DC(), 0, 0, 4, 4, SRCCOPY));
}

TEST_F(BlitTest, StretchBltScalesMirrorsAndShrinksByPixelCentres) {
  SetStretchBltMode(Dst.DC(), COLORONCOLOR);
  EXPECT_EQ(GetStretchBltMode(Dst.DC()), COLORONCOLOR);
  // Each destination pixel samples the source under its centre: column 1 maps to 1.5 / 2 = 0.75
  // and source column 0, column 2 to 2.5 / 2 = 1.25 and source column 1.
  ASSERT_TRUE(StretchBlt(Dst.DC(), 0, 0, 4, 4, Src.DC(), 0, 0, 2, 2, SRCCOPY));
  ExpectPixels(
      Dst,
      {{0, 0, Tag(0, 0)}, {1, 1, Tag(0, 0)}, {2, 0, Tag(1, 0)}, {3, 3, Tag(1, 1)}, {0, 2, Tag(0, 1)}, {4, 0, Sentinel}},
      "doubled");
  // A width of -4 from x = 4 covers columns 3 down to 0, so source column 0 lands on column 3. The
  // three stretches write to separate rows and don't disturb each other's results.
  ASSERT_TRUE(StretchBlt(Dst.DC(), 4, 4, -4, 1, Src.DC(), 0, 0, 4, 1, SRCCOPY));
  ExpectPixels(Dst, {{0, 4, Tag(3, 0)}, {3, 4, Tag(0, 0)}}, "mirrored");
  // When halving, the centres fall at 0.5 * 2 = 1 and 1.5 * 2 = 3, so source pixels 1 and 3 are
  // kept and 0 and 2 dropped.
  ASSERT_TRUE(StretchBlt(Dst.DC(), 0, 6, 2, 2, Src.DC(), 0, 0, 4, 4, SRCCOPY));
  ExpectPixels(Dst, {{0, 6, Tag(1, 1)}, {1, 7, Tag(3, 3)}}, "halved");
}

struct BlendCase {
  const char* Name;
  std::uint32_t Src, Dst;
  BYTE Constant;
  BYTE Format;
  std::uint32_t Want;
};

class AlphaBlendTest : public ::testing::TestWithParam<BlendCase> {};

// Blends one pixel at x = 1 and keeps x = 0 as a guard, so both a wrong offset and a stray write
// show up. Channels are compared separately with a tolerance of 1, which leaves room for different
// rounding of the division by 255.
TEST_P(AlphaBlendTest, BlendsSourceOver) {
  const BlendCase& C = GetParam();
  DibDC S(2, 1), D(2, 1);
  S.Set(1, 0, C.Src);
  D.Set(1, 0, C.Dst);
  D.Set(0, 0, Sentinel);
  BLENDFUNCTION F{AC_SRC_OVER, 0, C.Constant, C.Format};
  ASSERT_TRUE(AlphaBlend(D.DC(), 1, 0, 1, 1, S.DC(), 1, 0, 1, 1, F));
  std::uint32_t Got = D.At(1, 0);
  for (int Shift = 0; Shift < 32; Shift += 8)
    EXPECT_NEAR(static_cast<int>((Got >> Shift) & 0xFF), static_cast<int>((C.Want >> Shift) & 0xFF), 1)
        << "channel at bit " << Shift << ", got " << std::hex << Got;
  EXPECT_EQ(D.At(0, 0), Sentinel);
}

// ConstantHalf gives red 255 * 128 / 255 = 128 (0x80) and blue 255 * 127 / 255 = 127 (0x7F). In
// PerPixelAndConstant the source's 0x80 alpha and red first shrink to about 64; the destination
// then keeps 255 - 64 = 191 (0xBF), and red adds up to 64 + 191 = 255.
INSTANTIATE_TEST_SUITE_P(Blends, AlphaBlendTest,
                         ::testing::Values(
                             // d = s * SCA/255 + d * (1 - SCA/255), every channel
                             BlendCase{"ConstantHalf", 0x00FF0000u, 0x000000FFu, 128, 0, 0x0080007Fu},
                             BlendCase{"ConstantFull", 0x00FF0000u, 0x000000FFu, 255, 0, 0x00FF0000u},
                             BlendCase{"ConstantZero", 0x00FF0000u, 0x000000FFu, 0, 0, 0x000000FFu},
                             // premultiplied: d = s + d * (1 - sa/255)
                             BlendCase{"PerPixelHalf", 0x80800000u, 0xFFFFFFFFu, 255, AC_SRC_ALPHA, 0xFFFF7F7Fu},
                             BlendCase{"PerPixelOpaque", 0xFF102030u, 0xFFFFFFFFu, 255, AC_SRC_ALPHA, 0xFF102030u},
                             BlendCase{"PerPixelClear", 0x00000000u, 0x40302010u, 255, AC_SRC_ALPHA, 0x40302010u},
                             // both: the source is first scaled by SCA
                             BlendCase{"PerPixelAndConstant", 0x80800000u, 0xFFFFFFFFu, 128, AC_SRC_ALPHA,
                                       0xFFFFBFBFu}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(AlphaBlend, RefusesSourcesOutsideTheBitmapAndScalesOtherwise) {
  DibDC S(2, 2), D(4, 4);
  S.Fill(0xFF0000FFu);
  BLENDFUNCTION F{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // The source rectangle runs from 1 to 3 in a bitmap only 2 wide. BitBlt would copy the part that
  // exists, but AlphaBlend refuses the whole call.
  EXPECT_FALSE(AlphaBlend(D.DC(), 0, 0, 2, 2, S.DC(), 1, 1, 2, 2, F));
  // Negative sizes are refused too, whereas StretchBlt takes them as mirroring.
  EXPECT_FALSE(AlphaBlend(D.DC(), 0, 0, -2, 2, S.DC(), 0, 0, 2, 2, F));
  F.BlendOp = 1;
  EXPECT_FALSE(AlphaBlend(D.DC(), 0, 0, 2, 2, S.DC(), 0, 0, 2, 2, F));
  // Restored so that the remaining calls are judged by their sizes and depth, not by the
  // operation.
  F.BlendOp = AC_SRC_OVER;
  ASSERT_TRUE(AlphaBlend(D.DC(), 0, 0, 4, 4, S.DC(), 0, 0, 2, 2, F));
  EXPECT_EQ(D.At(3, 3), 0xFF0000FFu);
  DibDC S24(1, 1, 24);
  EXPECT_FALSE(AlphaBlend(D.DC(), 0, 0, 1, 1, S24.DC(), 0, 0, 1, 1, F)) << "per-pixel alpha needs 32 bits";
}

class DibRowsTest : public ::testing::TestWithParam<bool> {};

TEST_P(DibRowsTest, SetDIBitsToDeviceCountsTheSourceYFromTheBottom) {
  // A 3x4 image whose rows are tagged by their index from the top.
  bool TopDown = GetParam();
  std::vector<std::uint32_t> Bits(12);
  // Row 2, column 1 holds 0x201 in either layout; only the place in memory changes, with bottom-up
  // data storing that row at index 3 - 2 = 1.
  for (int Row = 0; Row < 4; ++Row)
    for (int x = 0; x < 3; ++x) Bits[static_cast<std::size_t>(TopDown ? Row : 3 - Row) * 3 + x] = 0x100u * Row + x;
  BITMAPINFO Info{};
  Info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, TopDown ? -4 : 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  DibDC D(3, 3);
  D.Fill(Sentinel);
  // Rows 1 and 2 from the top: ySrc = height - bottom = 4 - 3.
  EXPECT_EQ(SetDIBitsToDevice(D.DC(), 0, 0, 3, 2, 0, 1, 0, 4, Bits.data(), &Info, DIB_RGB_COLORS), 4);
  // The 4 returned above is the number of scan lines handed over, not the two rows drawn;
  // StretchDIBits below reports 2.
  ExpectPixels(D, {{0, 0, 0x100u}, {2, 0, 0x102u}, {0, 1, 0x200u}, {0, 2, Sentinel}}, "rows 1 and 2");
  // StretchDIBits counts ySrc from the image's origin row.
  D.Fill(Sentinel);
  // In bottom-up data the start is counted from the lowest row: 4 rows less the 1 above the block
  // and the 2 in it leaves 1. Both orders give the same number here because the block sits in the
  // middle of the image.
  int Y = TopDown ? 1 : 4 - 1 - 2;
  EXPECT_EQ(StretchDIBits(D.DC(), 0, 0, 3, 2, 0, Y, 3, 2, Bits.data(), &Info, DIB_RGB_COLORS, SRCCOPY), 2);
  ExpectPixels(D, {{0, 0, 0x100u}, {0, 1, 0x200u}, {0, 2, Sentinel}}, "StretchDIBits");
}

INSTANTIATE_TEST_SUITE_P(RowOrders, DibRowsTest, ::testing::Values(true, false),
                         [](const auto& Info) { return Info.param ? "TopDown" : "BottomUp"; });

}  // namespace
