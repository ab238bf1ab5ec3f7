/*
 * Checks small shared helpers one by one: colour arithmetic, rectangles, integers and angles,
 * strings, raw memory and opening files. Colours are 32-bit values with red in byte 0, green in
 * byte 1 and blue in byte 2; byte 3 is kept, scaled or overwritten depending on the helper.
 * Rectangles leave out their right and bottom edges. Many helpers change their argument in place,
 * so the tests work on a local copy and compare it with a literal. Where many inputs share one
 * check they sit in a table of cases; the tests share no state and may run in any order.
 */
#include "runtime/helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

#include "support/test_support.h"

using zt::test::W;

namespace {

// ---------------------------------------------------------------------------
// Colours

TEST(HelpersColor, LightenSaturatesAndKeepsByte3) {
  // Each channel is clamped on its own: 0xFF + 0x20 stays 0xFF while 0x00 becomes 0x20 and 0x10
  // becomes 0x30. Nothing carries into the next byte, and byte 3 stays 0x80.
  EXPECT_EQ(LightenColor(0x80FF0010, 0x20), 0x80FF2030u);
  EXPECT_EQ(LightenColor(0x80FF0010, -0x20), 0x80DF0000u);
  EXPECT_EQ(LightenColor(0x00102030, 0), 0x00102030u);
  EXPECT_EQ(LightenColor(0x00102030, 70000), 0x00FFFFFFu);  // beyond 16 bits still saturates
  EXPECT_EQ(LightenColor(0x00102030, -70000), 0x00000000u);
}

TEST(HelpersColor, Luminance) {
  // White pins down that the weighted channels are summed before the shift. Shifted one by one
  // they give 76 + 149 + 29 = 254, one short of 255.
  EXPECT_EQ(ColorLuminance(0x00FFFFFF), 255);
  EXPECT_EQ(ColorLuminance(0xFF000000), 0);    // byte 3 does not count
  EXPECT_EQ(ColorLuminance(0x0000FF00), 149);  // 255 x 38470 >> 16
  EXPECT_EQ(ColorLuminance(0x000000FF), 76);
  EXPECT_EQ(ColorLuminance(0x00FF0000), 29);
}

TEST(HelpersColor, Scaling) {
  // A factor of 256 stands for one, so 512 doubles: 0x80 x 2 = 256, which saturates to 0xFF.
  EXPECT_EQ(ScaleColor(0x00808080, 512), 0x00FFFFFFu);
  EXPECT_EQ(ScaleColor(0x7F404040, 128), 0x7F202020u);
  // The Alpha variant scales byte 3 along with the colour: 0x80 doubles to 256 and saturates, and
  // below 0xFF halves to 127.5, cut to 0x7F. ScaleColor above left its 0x7F alone.
  EXPECT_EQ(ScaleColorAlpha(0x80404040, 512), 0xFF808080u);
  EXPECT_EQ(ScaleColorAlpha(0xFF102030, 128), 0x7F081018u);
  // Words: byte 0 in the low lane; scaled words are not saturated, product
  // words keep the low 16 bits.
  EXPECT_EQ(ScaleColorToWords(0xFF804020, 300), (298ull << 48) | (150ull << 32) | (75ull << 16) | 37ull);
  // The same products without the division by 256: 32 x 300 = 9600 in the low lane, while 255 x
  // 300 = 76500 does not fit 16 bits and leaves 76500 - 65536 = 10964 in the top one.
  EXPECT_EQ(MulColorToWords(0xFF804020, 300), (10964ull << 48) | (38400ull << 32) | (19200ull << 16) | 9600ull);
}

// The result is C2 + floor((C1 - C2) x Weight / 256) per channel, so a weight of 256 gives C1's
// colour and 0 gives C2. Weights above 256 run past C1 and are clamped: 0x10 + 224 x 2047 / 256 is
// far above 255, and the swapped pair falls below 0.
TEST(HelpersColor, BlendFloorsTheDifference) {
  struct Case {
    TWinColor C1, C2;
    int Weight;
    TWinColor Want;
  };
  const Case cases[] = {
      {0x000000FF, 0x00000000, 128, 0x0000007F},  {0x00000000, 0x000000FF, 128, 0x0000007F},  // 255 + floor(-127.5)
      {0x11223344, 0xAA000000, 256, 0xAA223344},                                              // byte 3 from C2
      {0x11223344, 0xAA556677, 0, 0xAA556677},    {0x00000080, 0x00000040, 512, 0x000000C0},  // extrapolates
      {0x000000F0, 0x00000010, 2047, 0x000000FF}, {0x00000010, 0x000000F0, 2047, 0x00000000},
  };
  for (const Case& c : cases) EXPECT_EQ(BlendColors(c.C1, c.C2, c.Weight), c.Want) << std::hex << c.C1;
}

TEST(HelpersColor, ShadeSets) {
  TWinColor dark, light;
  // The amounts are scaled by the colour's luminance over 256. For grey 128 the dark shade loses
  // 96 x 128 / 256 = 48 (128 to 80, 0x50) and the light one gains 60 x 128 / 256 = 30 (158, 0x9E).
  GetColorShades(0x00808080, dark, light, 96, 60);
  EXPECT_EQ(dark, 0x00505050u);
  EXPECT_EQ(light, 0x009E9E9Eu);

  TColorShades s;
  // One amount serves both directions here: 86 x 128 / 256 = 43, giving 128 - 43 = 0x55 and 128 +
  // 43 = 0xAB. All three stored colours keep byte 3.
  InitColorShades(s, 0x12808080, 86);
  EXPECT_EQ(s.Color, 0x12808080u);
  EXPECT_EQ(s.Dark, 0x12555555u);
  EXPECT_EQ(s.Light, 0x12ABABABu);
  EXPECT_EQ(s.Amount, 43.0f);

  // A bright colour with a large amount: the luminance product exceeds 32 bits.
  InitColorShades(s, 0x00FFFFFF, 200);
  // Amount keeps its fraction, 200 x 255 / 256, whereas the stored shades move by whole steps: 255
  // - 199 = 56, or 0x38.
  EXPECT_EQ(s.Amount, 199.21875f);
  EXPECT_EQ(s.Dark, 0x00383838u);
  EXPECT_EQ(s.Light, 0x00FFFFFFu);
}

TEST(HelpersColor, ShadeColorRoundsTiesToEven) {
  // Dark and Light are left at zero because ShadeColor must work from Color and Amount alone. The
  // factor multiplies Amount, and the rounded step is added to each channel: 128 + 20 = 0x94.
  const TColorShades s{0x00808080, 0, 0, 41.0f};
  EXPECT_EQ(ShadeColor(s, 0.5f), 0x00949494u);   // 20.5 -> 20
  EXPECT_EQ(ShadeColor(s, -0.5f), 0x006C6C6Cu);  // -20.5 -> -20
  EXPECT_EQ(ShadeColor(s, 1.5f), 0x00BEBEBEu);   // 61.5 -> 62
}

TEST(HelpersColor, DarkenForContrast) {
  struct Case {
    TWinColor C, Ref;
    int A, B;
    TWinColor Want;
  };
  // Most inputs are greys, whose channel value equals their luminance, so the wanted colour can be
  // read as the luminance reached: 255 goes down to 128 in the first row and to 96 (0x60) in the
  // last.
  const Case cases[] = {
      {0x00FFFFFF, 0x00FFFFFF, 128, 0, 0xFF808080},  // half its own luminance
      {0x00FFFFFF, 0x00000000, 0, 0, 0xFF000000},    // no brighter than a black reference
      {0x12345678, 0x12345678, 0, 0, 0xFF345678},    // nothing to remove; byte 3 becomes 0xFF
      {0x00404040, 0x00FFFFFF, -50, 0, 0xFF404040},  // bounds above its luminance leave it
      {0x00FFFFFF, 0x00808080, 0, 64, 0xFF606060},
  };
  for (const Case& c : cases) EXPECT_EQ(DarkenForContrast(c.C, c.Ref, c.A, c.B), c.Want) << std::hex << c.C;
}

TEST(HelpersColor, HLSConversion) {
  float h, l, s;
  // Grey has no hue of its own; the helper must report 0 for hue and saturation rather than divide
  // by the zero spread between its channels.
  ColorToHLS(0x00808080, h, l, s);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(s, 0.0f);
  EXPECT_FLOAT_EQ(l, 128.0f / 255.0f);

  // Hue is a fraction of the full circle starting at red: green lies at 1/3, blue at 2/3, and
  // yellow halfway between red and green at 1/6.
  ColorToHLS(0x00FF0000, h, l, s);  // blue
  EXPECT_FLOAT_EQ(h, 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(l, 0.5f);
  EXPECT_FLOAT_EQ(s, 1.0f);
  ColorToHLS(0x0000FFFF, h, l, s);  // yellow
  EXPECT_FLOAT_EQ(h, 1.0f / 6.0f);

  EXPECT_EQ(HLSToColor(0.0f, 0.5f, 1.0f), 0x000000FFu);
  EXPECT_EQ(HLSToColor(1.0f / 3.0f, 0.5f, 1.0f), 0x0000FF00u);
  EXPECT_EQ(HLSToColor(2.0f / 3.0f, 0.5f, 1.0f), 0x00FF0000u);
  EXPECT_EQ(HLSToColor(1.0f / 6.0f, 0.5f, 1.0f), 0x0000FFFFu);
  // Lightness is rounded to the nearest byte: 0.25 x 255 = 63.75 becomes 64, or 0x40. With no
  // saturation the hue of 0.3 has no effect.
  EXPECT_EQ(HLSToColor(0.3f, 0.25f, 0.0f), 0x00404040u);  // no saturation: grey
  EXPECT_EQ(HLSToColor(0.3f, 1.5f, 0.0f), 0x00FFFFFFu);   // kept within the byte

  // Full-strength colours, white and black must survive the round trip bit for bit, so rounding on
  // the way back has to absorb the float error.
  for (TWinColor c : {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0x00FF00FFu, 0x00FFFFFFu, 0x00000000u}) {
    ColorToHLS(c, h, l, s);
    EXPECT_EQ(HLSToColor(h, l, s), c) << std::hex << c;
  }
}

TEST(HelpersColor, TintTakesHueAndLimitedSaturation) {
  float h, l, s;
  const TWinColor grey = 0xAA808080;
  TWinColor t = TintColor(grey, 0x000000FF, 0.3f);
  EXPECT_EQ(t >> 24, 0u);
  ColorToHLS(t, h, l, s);
  // Red sits where the hue wraps, so a rounded result may land just above 0 or just below 1.
  // Adding half a turn moves both near 0.5, where one tolerance covers them.
  EXPECT_NEAR(std::fmod(h + 0.5f, 1.0f), 0.5f, 0.01f);  // red
  EXPECT_NEAR(s, 0.3f, 0.01f);
  EXPECT_NEAR(l, 128.0f / 255.0f, 0.01f);

  // A tint below the limit keeps its own saturation.
  float th, tl, ts;
  // This tint's channels are 128, 128 and 160, a saturation of 32 / 222, about 0.144. That is
  // under the limit of 0.3, so the limit must act as a maximum and not as a target.
  ColorToHLS(0x00A08080, th, tl, ts);
  ColorToHLS(TintColor(grey, 0x00A08080, 0.3f), h, l, s);
  EXPECT_NEAR(s, ts, 0.01f);
}

// ---------------------------------------------------------------------------
// Rectangles and points

TEST(HelpersRect, PointsAndOverlap) {
  const RECT r{0, 0, 10, 10};
  struct Case {
    POINT P;
    bool In;
  };
  for (const Case& c :
       {Case{{0, 0}, true}, Case{{9, 9}, true}, Case{{10, 5}, false}, Case{{5, 10}, false}, Case{{-1, 5}, false}})
    EXPECT_EQ(PointInRect(r, c.P), c.In) << c.P.x << "," << c.P.y;

  EXPECT_FALSE(RectsOverlap(r, RECT{10, 0, 20, 10}));  // touching edges
  EXPECT_FALSE(RectsOverlap(r, RECT{0, 10, 10, 20}));
  EXPECT_TRUE(RectsOverlap(r, RECT{9, 9, 20, 20}));
  EXPECT_TRUE(RectIsEmpty(RECT{5, 0, 5, 10}));
  EXPECT_TRUE(RectIsEmpty(RECT{0, 6, 10, 5}));
  EXPECT_FALSE(RectIsEmpty(r));
}

// RECT is a plain struct without a comparison operator, so the four edges are compared here.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(HelpersRect, InPlaceArithmetic) {
  struct Case {
    RECT R, Bounds, Want;
  };
  // Without an overlap the result is an empty rectangle at the clipped left and top. In the last
  // row the x ranges do share 5 to 10, yet the width collapses as well because the y ranges are
  // apart.
  const Case clips[] = {
      {{0, 0, 10, 10}, {20, 20, 30, 30}, {20, 20, 20, 20}},
      {{5, 5, 25, 25}, {0, 0, 20, 20}, {5, 5, 20, 20}},
      {{0, 0, 10, 10}, {5, 20, 30, 30}, {5, 20, 5, 20}},
  };
  for (const Case& c : clips) {
    RECT r = c.R;
    ClipRectTo(r, c.Bounds);
    EXPECT_TRUE(Same(r, c.Want)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }

  // Each step works on the result of the one before, so a wrong step also fails those after it.
  // The negative y amount shrinks: top 1 and bottom 3 meet at 2, and the next call opens them
  // again.
  RECT r;
  InitRect(r, 1, 2, 3, 4);
  ShiftRect(r, 10, -1);
  EXPECT_TRUE(Same(r, {11, 1, 13, 3}));
  ExpandRect(r, 2, -1);
  EXPECT_TRUE(Same(r, {9, 2, 15, 2}));
  ExpandRectBy(r, 1);
  EXPECT_TRUE(Same(r, {8, 1, 16, 3}));
  TransposeRect(r);
  EXPECT_TRUE(Same(r, {1, 8, 3, 16}));
  ClearRect(r);
  EXPECT_TRUE(Same(r, {0, 0, 0, 0}));
  POINT p;
  InitPoint(p, 3, -4);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, -4);
  ClearPoint(p);
  EXPECT_EQ(p.x, 0);
}

TEST(HelpersRect, ScaleRectTruncates) {
  RECT r{-3, 3, 5, 7};
  ScaleRect(r, 1, 2);
  EXPECT_TRUE(Same(r, {-1, 1, 2, 3}));  // toward zero
  r = {1000000000, 0, 1400000000, 10};
  // 1400000000 x 3 is 4200000000, beyond a signed 32-bit value, but halved it is 2100000000 and
  // fits again.
  ScaleRect(r, 3, 2);  // the products need more than 32 bits
  EXPECT_TRUE(Same(r, {1500000000, 0, 2100000000, 15}));
  r = {1, 2, 3, 4};
  // A zero divisor leaves the rectangle as it was.
  ScaleRect(r, 5, 0);
  EXPECT_TRUE(Same(r, {1, 2, 3, 4}));
}

// A 100 x 100 window at the origin, and a 100 x 100 window being dragged.
struct SnapCase {
  const char* Name;
  RECT Moving;
  RECT Want;
  // The distances SnapRect leaves behind: the gap it closed on that axis, or the starting 10 where
  // nothing snapped.
  int WantDistX, WantDistY;
};

TEST(HelpersRect, SnapRect) {
  const RECT other{0, 0, 100, 100};
  const SnapCase cases[] = {
      {"left edge to the right side", {104, 10, 204, 110}, {100, 10, 200, 110}, 4, 10},
      {"and the tops lined up", {104, 3, 204, 103}, {100, 0, 200, 100}, 4, 3},
      {"right edge to the left side", {-107, 50, -7, 150}, {-100, 50, 0, 150}, 7, 10},
      {"top edge below", {20, 102, 120, 202}, {20, 100, 120, 200}, 10, 2},
      {"below with the lefts lined up", {-6, 102, 94, 202}, {0, 100, 100, 200}, 6, 2},
      {"the distance is strict", {110, 10, 210, 110}, {110, 10, 210, 110}, 10, 10},
      {"far away", {500, 500, 600, 600}, {500, 500, 600, 600}, 10, 10},
  };
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RECT snapped = c.Moving;
    // In and out: they go in as the snapping limit and come back as the best distance so far. The
    // snapped rectangle must start as a copy of the moving one, since an axis that finds no edge
    // is left alone.
    int dx = 10, dy = 10;
    SnapRect(snapped, c.Moving, other, dx, dy);
    EXPECT_TRUE(Same(snapped, c.Want)) << snapped.left << "," << snapped.top;
    EXPECT_EQ(dx, c.WantDistX);
    EXPECT_EQ(dy, c.WantDistY);
  }
}

TEST(HelpersRect, LaterNeighboursSnapOnlyWhenCloser) {
  const RECT moving{104, 10, 204, 110};
  RECT snapped = moving;
  int dx = 10, dy = 10;
  SnapRect(snapped, moving, RECT{0, 0, 100, 100}, dx, dy);  // 4 away
  ASSERT_EQ(dx, 4);
  // Distances are measured from the original position, left at 104, so the edge at 98 is 6 away.
  // Measured from the already snapped left of 100 it would be only 2 away and would wrongly beat
  // the first neighbour.
  SnapRect(snapped, moving, RECT{0, 0, 98, 100}, dx, dy);  // 6 away: ignored
  EXPECT_EQ(snapped.left, 100);
  SnapRect(snapped, moving, RECT{0, 0, 102, 100}, dx, dy);  // 2 away: wins
  EXPECT_EQ(snapped.left, 102);
  EXPECT_EQ(snapped.right, 202);
  EXPECT_EQ(dx, 2);
}

// ---------------------------------------------------------------------------
// Numbers, strings, memory

TEST(HelpersNumbers, MulDiv64) {
  struct Case {
    std::int64_t A, B, C, Want;
  };
  // The product is formed at full width and only the quotient is cut or saturated. In the sixth
  // row 16711680 / 0x1000000 is 255/256, and -76 times that is about -75.7, cut to -75.
  const Case cases[] = {
      {10, 3, 4, 7},
      {-10, 3, 4, -7},  // toward zero
      {10, -3, -4, 7},
      {INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX},  // the product needs 128 bits
      {std::int64_t{1} << 62, 8, 16, std::int64_t{1} << 61},
      {16711680, -76, 0x1000000, -75},
      {INT64_MAX, 4, 2, INT64_MAX},  // quotient beyond 64 bits saturates
      {INT64_MIN, 4, 2, INT64_MIN},
      {5, 7, 0, INT64_MAX},  // division by zero saturates by sign
      {-5, 7, 0, INT64_MIN},
      {0, 7, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv64(c.A, c.B, c.C), c.Want) << c.A << "*" << c.B << "/" << c.C;
}

TEST(HelpersNumbers, IsInRangeIsInclusive) {
  EXPECT_TRUE(IsInRange(5, 5, 10));
  EXPECT_TRUE(IsInRange(10, 5, 10));
  EXPECT_FALSE(IsInRange(11, 5, 10));
  EXPECT_FALSE(IsInRange(4, 5, 10));
  EXPECT_TRUE(IsInRange(INT64_MIN, INT64_MIN, INT64_MAX));
}

TEST(HelpersNumbers, VectorAngle) {
  constexpr float pi = std::numbers::pi_v<float>;
  // The arguments are y, then x. With y pointing down, the angle grows clockwise from straight
  // down: left is a quarter turn, up a half, right three quarters. Straight down itself comes out
  // as a full turn, not 0, which is why the range check below includes f2Pi.
  EXPECT_NEAR(VectorAngle(0, 1), 1.5f * pi, 1e-6f);
  EXPECT_NEAR(VectorAngle(-1, 0), pi, 1e-6f);
  EXPECT_NEAR(VectorAngle(0, -1), 0.5f * pi, 1e-6f);
  EXPECT_NEAR(VectorAngle(1, 0), 2.0f * pi, 1e-6f);
  for (float y : {-3.0f, -0.5f, 0.0f, 0.5f, 3.0f})
    for (float x : {-2.0f, 0.1f, 2.0f}) {
      float a = VectorAngle(y, x);
      EXPECT_GE(a, 0.0f);
      EXPECT_LE(a, f2Pi);
    }
}

TEST(HelpersNumbers, SharedConstants) {
  EXPECT_EQ(InvSqrt2, 1.0 / std::sqrt(2.0));
  EXPECT_EQ(InvSqrt3, 1.0 / std::sqrt(3.0));
  EXPECT_EQ(f2Pi, 2.0f * fPi);
  EXPECT_EQ(f1By255, 1.0f / 255.0f);
}

TEST(HelpersStrings, NextToken) {
  struct Case {
    const char16_t* In;
    const char16_t* Token;
    const char16_t* Rest;
  };
  // clang-format off
  const Case cases[] = {
      {u"a,b", u"a", u"b"},
      {u"abc", u"abc", u""},
      {u",x", u"", u"x"},
      {u"a,,b", u"a", u",b"},
      {u"", u"", u""},
  };
  // clang-format on
  for (const Case& c : cases) {
    // NextToken cuts the token and its comma off the string it is given. An empty token does not
    // mean the end, as ",x" shows; a loop has to test the remaining string instead.
    UnicodeString s = c.In;
    EXPECT_EQ(NextToken(s), c.Token);
    EXPECT_EQ(s, c.Rest);
  }
}

TEST(HelpersStrings, IndexOfStringAndAddBackslash) {
  const std::vector<UnicodeString> list{u"One", u"two", u"one", u"two"};
  EXPECT_EQ(IndexOfString(u"two", list), 1);
  EXPECT_EQ(IndexOfString(u"one", list), 2);  // case-sensitive
  EXPECT_EQ(IndexOfString(u"three", list), -1);
  EXPECT_EQ(IndexOfString(u"x", {}), -1);

  struct Case {
    const char16_t* In;
    const char16_t* Out;
  };
  // In spite of the name it is a slash that gets appended; an existing slash or backslash at the
  // end is accepted. An empty path stays empty, as a lone slash would turn it into the root.
  for (const Case& c : {Case{u"", u""}, Case{u"/a", u"/a/"}, Case{u"/a/", u"/a/"}, Case{u"a\\", u"a\\"}}) {
    UnicodeString p = c.In;
    AddBackslash(p);
    EXPECT_EQ(p, c.Out);
  }
}

TEST(HelpersMemory, FillZeroTouchesExactlyTheRange) {
  std::vector<unsigned char> buf(37, 0xAA);
  // An odd start and a length of 30 leave uneven pieces at both ends for code that clears in
  // larger blocks. The 3 bytes before and 4 after act as guards.
  FillZero(buf.data() + 3, 30);
  for (std::size_t i = 0; i < buf.size(); ++i) EXPECT_EQ(buf[i], i >= 3 && i < 33 ? 0 : 0xAA) << i;
  FillZero(buf.data(), 0);  // nothing
  EXPECT_EQ(buf[0], 0xAA);
}

TEST(HelpersMemory, GrowBuffer) {
  TGrowBuffer b;
  void* p = b.Grow(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(b.Size, 100);
  static_cast<unsigned char*>(p)[99] = 1;
  // A smaller request neither shrinks nor moves the block. After the larger request below, p must
  // no longer be relied on.
  EXPECT_EQ(b.Grow(50), p);  // large enough already
  EXPECT_EQ(b.Size, 100);
  EXPECT_NE(b.Grow(1000), nullptr);
  EXPECT_EQ(b.Size, 1000);
  b.Free();
  EXPECT_EQ(b.Ptr, nullptr);
  EXPECT_EQ(b.Size, 0);
  b.Free();  // twice is harmless
}

TEST(HelpersFiles, OpenTextForRead) {
  zt::test::TempDir dir;
  const auto file = dir.Write("presets.txt", "Red,255\nBlue,16711680\n");
  std::ifstream f;
  ASSERT_TRUE(OpenTextForRead(f, W(file.string())));
  std::string line;
  std::getline(f, line);
  EXPECT_EQ(line, "Red,255");

  EXPECT_FALSE(OpenTextForRead(f, W((dir / "missing.txt").string())));
  EXPECT_FALSE(f.is_open());                                 // the earlier file was closed as well
  // On some systems a plain stream open succeeds on a folder and only reading fails, so the helper
  // has to turn this case down itself.
  EXPECT_FALSE(OpenTextForRead(f, W(dir.Path().string())));  // a folder
  EXPECT_FALSE(f.is_open());
}

}  // namespace
