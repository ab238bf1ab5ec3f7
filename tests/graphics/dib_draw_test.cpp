// The surface's drawing operations: frames and fills, dithered gradients and
// patterns, per-pixel scaling, premultiplication and blur, blends between
// surfaces and onto device contexts, bordered copies, resampling and
// rescaling, margins, bit-count conversion, the canvas, the renderer's
// gradient tables and the vector outlines, and bad arguments doing nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dib.h"
#include "graphics/dib_draw.h"
#include "graphics/pixel_kernels.h"
#include "runtime/dsp_ipp.h"
#include "support/vector_recorder.h"

namespace {

// Tests own surfaces through this deleter. They are given back with Free, not with delete, when
// the pointer leaves scope, including when an ASSERT ends a test early.
struct DIBDeleter {
  void operator()(TDIB* D) const { D->Free(); }
};
using DIBPtr = std::unique_ptr<TDIB, DIBDeleter>;

// Pixels are set one by one through SetPixel, so the starting content does not depend on the fill
// operations under test. The same Fill literal serves both depths: a 24-bit surface reads back
// without the top byte, so 0xFFFFFFFF comes back as 0xFFFFFF. Tests that hand the surface's device
// context to a drawing call pass MemoryOnly as false.
DIBPtr Make(int W, int H, int Bits, TPixelARGB Fill = 0, bool MemoryOnly = true) {
  DIBPtr d(TDIB::CreateSize(W, H, Bits, MemoryOnly));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) d->SetPixel(x, y, Fill);
  return d;
}

// K counts from the lowest byte, so for 0x80806040 byte 0 is 0x40 and byte 3, the alpha, is 0x80.
int Byte(TPixelARGB P, int K) { return static_cast<int>((P >> (8 * K)) & 0xFF); }

// Every pixel of the rectangle equals V.
::testing::AssertionResult AllAre(TDIB* D, RECT R, TPixelARGB V) {
  // Right and bottom are exclusive, as in other RECTs, and a rectangle without pixels passes. The
  // scan stops at the first mismatch; its coordinates are written before the switch to hex, so
  // they read as decimal.
  for (int y = R.top; y < R.bottom; ++y)
    for (int x = R.left; x < R.right; ++x)
      if (D->GetPixel(x, y) != V)
        return ::testing::AssertionFailure()
               << "pixel (" << x << "," << y << ") is " << std::hex << D->GetPixel(x, y) << ", wanted " << V;
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Fills and frames

TEST(DIBFills, AlphaOnPremultipliedPixelsStaysPremultiplied) {
  // A translucent premultiplied colour over premultiplied pixels: no colour
  // byte may exceed its alpha, at any alpha; 0 changes nothing, 256 writes.
  const TPixelARGB colour = 0x80806040, under = 0xC0A0C000;
  // Alpha runs from 0 to 256 here, not to 255. Each of the two colours has one channel equal to
  // its own alpha (0x80 and 0xC0), so a rounding difference of a single unit between a colour byte
  // and the alpha would break the bound.
  for (int alpha : {0, 1, 64, 128, 255, 256}) {
    DIBPtr d = Make(3, 1, 32, under);
    // Two of the three pixels are filled; the third shows whether the fill ran past its right
    // edge.
    d->FillRectAlpha(RECT{0, 0, 2, 1}, colour, alpha);
    const TPixelARGB p = d->GetPixel(0, 0);
    for (int k = 0; k < 3; ++k) EXPECT_LE(Byte(p, k), Byte(p, 3)) << "alpha " << alpha;
    if (alpha == 0) {
      EXPECT_EQ(p, under);
    } else if (alpha == 256) {
      EXPECT_EQ(p, colour);
    }
    EXPECT_EQ(d->GetPixel(2, 0), under) << "outside the rectangle";
  }
}

TEST(DIBFills, FramesDrawTheirBandsOnly) {
  DIBPtr d = Make(8, 6, 32);
  // The right and bottom edges are exclusive, so a one-pixel frame of this rectangle lies in
  // columns 1 and 6 and rows 1 and 4.
  d->FrameRectAlpha(RECT{1, 1, 7, 5}, 0xFF0000FF, 256, 1);
  EXPECT_EQ(d->GetPixel(1, 1), 0xFF0000FFu);
  EXPECT_EQ(d->GetPixel(6, 4), 0xFF0000FFu);
  EXPECT_EQ(d->GetPixel(1, 3), 0xFF0000FFu);
  EXPECT_EQ(d->GetPixel(2, 2), 0u) << "inside";
  EXPECT_EQ(d->GetPixel(0, 0), 0u) << "outside";
  EXPECT_EQ(d->GetPixel(7, 5), 0u) << "outside";

  // Wider than half the rectangle and translucent: every pixel covered once.
  DIBPtr w = Make(8, 6, 32);
  // The rectangle is 5 by 3 and the band 3 thick, so opposite bands would overlap. One pass gives
  // 255 * 128 / 256 = 127, which is 0x7F; a pixel blended twice would come out brighter.
  w->FrameRectAlpha(RECT{1, 1, 6, 4}, 0xFFFFFFFF, 128, 3);
  EXPECT_TRUE(AllAre(w.get(), RECT{1, 1, 6, 4}, 0x7F7F7F7F));
  EXPECT_TRUE(AllAre(w.get(), RECT{6, 0, 8, 6}, 0));
  EXPECT_TRUE(AllAre(w.get(), RECT{0, 4, 8, 6}, 0));

  DIBPtr b = Make(5, 5, 32);
  // The first colour takes the top row and left column, the second the bottom row and right
  // column. The two corners where the colours meet go to the second, so the top row ends at x = 3.
  b->Frame3D(RECT{0, 0, 5, 5}, 0xFF111111, 0xFF222222, 256);
  EXPECT_EQ(b->GetPixel(0, 0), 0xFF111111u);
  EXPECT_EQ(b->GetPixel(3, 0), 0xFF111111u);
  EXPECT_EQ(b->GetPixel(4, 0), 0xFF222222u) << "top-right belongs to the right column";
  EXPECT_EQ(b->GetPixel(0, 4), 0xFF222222u) << "bottom-left belongs to the bottom row";
  EXPECT_EQ(b->GetPixel(0, 3), 0xFF111111u);
  EXPECT_EQ(b->GetPixel(2, 2), 0u);

  DIBPtr f = Make(6, 6, 32);
  // A frame of 2 on a 6 by 6 rectangle leaves the 2 by 2 block from (2,2) for the fill colour.
  f->FrameAndFill(RECT{0, 0, 6, 6}, 0xFF333333, 0xFF444444, 256, 2);
  EXPECT_EQ(f->GetPixel(1, 1), 0xFF333333u);
  EXPECT_TRUE(AllAre(f.get(), RECT{2, 2, 4, 4}, 0xFF444444));
}

TEST(DIBFills, GradientReachesItsEndsOrExcludesThem) {
  // Channel differences of 128 make every position an exact byte value, so
  // the dither cannot move it.
  const TPixelARGB c1 = 0xFF804000, c2 = 0xFF00C080;
  // With three rows, flag 0 places row r at r / 2, and flag 1 at (r + 1) / 4, which leaves out
  // both ends. Flag 2 squares r / 2, so the middle row moves from 1/2 to 1/4. For the top colour
  // channel, going from 0x80 to 0x00, 1/4 gives 0x60 and 1/2 gives 0x40.
  struct Case {
    int Flags;
    TPixelARGB Rows[3];
  } cases[] = {
      {0, {0xFF804000, 0xFF408040, 0xFF00C080}},  // ends and midpoint
      {1, {0xFF606020, 0xFF408040, 0xFF20A060}},  // 1/4, 2/4, 3/4
      {2, {0xFF804000, 0xFF606020, 0xFF00C080}},  // squared: 0, 1/4, 1
  };
  for (const Case& c : cases) {
    DIBPtr d = Make(5, 3, 32);
    d->FillRectGradient(RECT{0, 0, 5, 3}, c1, c2, 256, c.Flags);
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(AllAre(d.get(), RECT{0, row, 5, row + 1}, c.Rows[row])) << c.Flags;
    // The pattern origin is state that FillRectPattern reads later, so a gradient must leave it as
    // it was.
    EXPECT_EQ(d->PatternX, 0);
    EXPECT_EQ(d->PatternY, 0);
  }
  // Positions come from the unclipped rectangle.
  DIBPtr d = Make(5, 3, 32);
  // The clip removes row 0. A gradient that restarted at the clipped top would put the first
  // colour, 0xFF804000, in row 1 instead of the midpoint.
  d->SetClipRect(RECT{0, 1, 5, 3}, DIBClip_Renderer);
  d->FillRectGradient(RECT{0, 0, 5, 3}, c1, c2, 256, 0);
  EXPECT_EQ(d->GetPixel(0, 0), 0u);
  EXPECT_EQ(d->GetPixel(2, 1), 0xFF408040u);
  // Nothing at alpha 0, on an empty rectangle or a 24-bit surface.
  DIBPtr e = Make(4, 4, 32, 0x01020304);
  e->FillRectGradient(RECT{0, 0, 4, 4}, c1, c2, 0, 0);
  e->FillRectGradient(RECT{2, 2, 2, 4}, c1, c2, 256, 0);
  EXPECT_TRUE(AllAre(e.get(), RECT{0, 0, 4, 4}, 0x01020304));
}

TEST(DIBFills, PatternsFollowThePatternOrigin) {
  const TPixelARGB A = 0xFF0000AA, B = 0xFF0000BB, C = 0xFF0000CC;
  DIBPtr d = Make(4, 2, 32);
  // Style 0 is a checkerboard: A where x + y is even, B where it is odd. The third colour is not
  // used by the pixels checked here.
  d->FillRectPattern(RECT{0, 0, 4, 2}, A, B, C, 0);
  EXPECT_EQ(d->GetPixel(0, 0), A);
  EXPECT_EQ(d->GetPixel(1, 0), B);
  EXPECT_EQ(d->GetPixel(0, 1), B);
  EXPECT_EQ(d->GetPixel(1, 1), A);
  // Moving the origin to x = 1 shifts the stripes. The pixel at (1, 0) is now stripe 0 and gets A;
  // counted from x = 0 it would be stripe 1 and get C.
  d->SetPatternOrigin(1, 0);
  d->FillRectPattern(RECT{1, 0, 4, 2}, A, B, C, 1);
  // Stripes A, C, B, C along x - y from the origin (1, 0).
  EXPECT_EQ(d->GetPixel(1, 0), A);
  EXPECT_EQ(d->GetPixel(2, 0), C);
  EXPECT_EQ(d->GetPixel(3, 0), B);
  // One row down steps one stripe back: (3 - 1) - 1 = 1, which is C, and (2 - 1) - 1 = 0 below
  // gives A.
  EXPECT_EQ(d->GetPixel(3, 1), C);
  EXPECT_EQ(d->GetPixel(2, 1), A);
  // Add mode adds; one-channel mode draws nothing.
  DIBPtr a = Make(2, 1, 32, 0x00000010);
  a->SetBlendMode(DIBBlend_Add);
  a->FillRectPattern(RECT{0, 0, 2, 1}, 0x00000001, 0x00000002, 0, 0);
  EXPECT_EQ(a->GetPixel(0, 0), 0x11u);
  EXPECT_EQ(a->GetPixel(1, 0), 0x12u);
  // The surface still holds the sums from add mode, 0x10 + 0x01 = 0x11, so an unchanged 0x11 shows
  // that the second call wrote nothing.
  a->SetBlendMode(DIBBlend_Channel);
  a->FillRectPattern(RECT{0, 0, 2, 1}, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(a->GetPixel(0, 0), 0x11u);
}

TEST(DIBFills, MultiplyAtBothDepths) {
  DIBPtr d = Make(2, 1, 32, 0xFF8040C1);
  // Alpha is scaled along with the colours, and fractions are dropped: 0xFF becomes 127.5 and then
  // 0x7F, 0xC1 becomes 96.5 and then 0x60.
  d->MultiplyRect(RECT{0, 0, 1, 1}, 0.5f);
  EXPECT_EQ(d->GetPixel(0, 0), 0x7F402060u);
  EXPECT_EQ(d->GetPixel(1, 0), 0xFF8040C1u) << "outside the rectangle";
  DIBPtr t = Make(1, 1, 24, 0x8040C1);
  // Doubling saturates instead of wrapping: 0x80 and 0xC1 both stop at 0xFF, while 0x40 becomes
  // 0x80.
  t->MultiplyRect(RECT{0, 0, 1, 1}, 2.0f);  // x 512: 128 at scale 6
  EXPECT_EQ(t->GetPixel(0, 0), 0xFF80FFu);
  // At this depth the half is rounded up: 0xFF gives 127.5 and then 0x80, where the 32-bit case
  // above gave 0x7F.
  t->MultiplyRect(RECT{0, 0, 1, 1}, 0.5f);
  EXPECT_EQ(t->GetPixel(0, 0), 0x804080u);
}

TEST(DIBFills, PremultiplyAndBackLeavesOpaqueAndEmptyPixels) {
  DIBPtr d = Make(3, 1, 32);
  d->SetPixel(0, 0, 0x80FF6600);
  d->SetPixel(1, 0, 0xFF123456);
  d->SetPixel(2, 0, 0x00123456);
  // With alpha 0x80, 0xFF becomes 255 * 128 / 255 = 0x80 and 0x66 becomes 102 * 128 / 255 = 51, or
  // 0x33.
  d->PremultiplyRect(RECT{0, 0, 1, 1});
  EXPECT_EQ(d->GetPixel(0, 0), 0x80803300u);
  // The round trip is not exact: 51 * 255 / 128 is 101.6 and is cut to 0x65, one below the 0x66 it
  // began as. The opaque pixel needs no change, and the one with alpha 0 keeps its colour because
  // there is no alpha to divide by.
  d->UnpremultiplyRect(RECT{-5, -5, 50, 50});  // limited to the buffer
  EXPECT_EQ(d->GetPixel(0, 0), 0x80FF6500u);
  EXPECT_EQ(d->GetPixel(1, 0), 0xFF123456u);
  EXPECT_EQ(d->GetPixel(2, 0), 0x00123456u);
}

TEST(DIBFills, BoxBlurSpreadsInsideItsRegion) {
  DIBPtr d = Make(5, 5, 32);
  d->SetPixel(2, 2, 0x90909090);
  // A 3 by 3 box divides the single value among nine: 0x90 is 144, and 144 / 9 = 16, or 0x10.
  // Pixels within one step of (2, 2) have it in their window.
  d->BlurRect(RECT{0, 0, 5, 5}, 3, 3, 1, 1);
  EXPECT_EQ(d->GetPixel(2, 2), 0x10101010u);
  EXPECT_EQ(d->GetPixel(1, 1), 0x10101010u);
  EXPECT_EQ(d->GetPixel(0, 0), 0u) << "the region starts at the anchor";
  // Masks that do not fit change nothing.
  DIBPtr e = Make(4, 4, 32, 0x40404040);
  e->SetPixel(1, 1, 0);
  // The 5-wide mask exceeds the 4-pixel surface, the zero mask covers no pixels, and the last
  // rectangle has just 2 by 2 pixels on the surface. The zero pixel at (1, 1) is a hole in a field
  // of 0x40 that a blur over it would fill.
  e->BlurRect(RECT{0, 0, 4, 4}, 5, 3, 2, 1);
  e->BlurRect(RECT{0, 0, 4, 4}, 0, 0, 0, 0);
  e->BlurRect(RECT{2, 2, 6, 6}, 3, 3, 1, 1);
  EXPECT_EQ(e->GetPixel(1, 1), 0u);
}

// ---------------------------------------------------------------------------
// Blends and bordered copies

TEST(DIBBlends, BlendToAtConstantAlpha) {
  for (int bits : {24, 32}) {
    DIBPtr src = Make(4, 4, bits, 0xFFFFFFFF);
    DIBPtr dst = Make(4, 4, bits, 0);
    dst->SetClipRect(RECT{0, 0, 3, 4}, DIBClip_Renderer);
    // Placed at (1, 1), the 4 by 4 source overruns the destination on the right and below, and the
    // clip also takes away column 3. The blend has to cut the source to what remains.
    src->BlendTo(dst.get(), 1, 1, RECT{0, 0, 4, 4}, 255);
    const TPixelARGB full = bits == 32 ? 0xFFFFFFFF : 0xFFFFFF;
    EXPECT_EQ(dst->GetPixel(1, 1), full) << bits;
    EXPECT_EQ(dst->GetPixel(0, 0), 0u) << bits;
    EXPECT_EQ(dst->GetPixel(3, 1), 0u) << "outside the clip, " << bits;
    // The constant alpha is out of 255, unlike the 0 to 256 of the fills: white at 102 over black
    // gives exactly 102.
    src->BlendTo(dst.get(), 0, 0, RECT{0, 0, 1, 1}, 102);
    EXPECT_EQ(Byte(dst->GetPixel(0, 0), 0), 102) << bits;
    src->BlendTo(dst.get(), 0, 2, RECT{0, 0, 1, 1}, 300);  // more than 255 is 255
    EXPECT_EQ(dst->GetPixel(0, 2), full) << bits;
  }
  // Different depths meet through the device contexts.
  DIBPtr src = Make(2, 2, 24, 0xFFFFFF);
  DIBPtr dst = Make(4, 4, 32, 0);
  // The result goes through GDI, so the comparison masks off the top byte and looks at the colour
  // alone.
  src->BlendTo(dst.get(), 2, 2, RECT{0, 0, 2, 2}, 255);
  EXPECT_EQ(dst->GetPixel(3, 3) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(dst->GetPixel(1, 1), 0u);
}

TEST(DIBBlends, AlphaDrawToDCUsesSourceAlphaOnlyWhenAsked) {
  DIBPtr src = Make(1, 1, 32, 0x00404040);  // transparent but with colour
  // MemoryOnly is false because the test draws onto this surface through its device context.
  DIBPtr dst = Make(2, 1, 32, 0xFF202020, false);
  src->AlphaDrawToDC(dst->GetDC(), 0, 0, RECT{0, 0, 1, 1}, 255);
  src->AlphaDrawToDC(dst->GetDC(), 1, 0, RECT{0, 0, 1, 1}, -255);
  // GDI may batch drawing calls, so they must be finished before the pixels are read straight from
  // memory.
  GdiFlush();
  // Per-pixel alpha: a premultiplied colour of alpha 0 is added to what is
  // there; negative alpha: the constant alone replaces it.
  EXPECT_EQ(dst->GetPixel(0, 0) & 0xFFFFFF, 0x606060u);
  // The first pixel was 0x20 + 0x40 = 0x60, since a source alpha of 0 removes nothing beneath it.
  // With -255 the source alpha is ignored and the full constant replaces 0x20 by 0x40.
  EXPECT_EQ(dst->GetPixel(1, 0) & 0xFFFFFF, 0x404040u);
  src->AlphaDrawToDC(dst->GetDC(), 0, 0, RECT{0, 0, 1, 1}, 0);
  src->AlphaDrawToDC(nullptr, 0, 0, RECT{0, 0, 1, 1}, 255);
}

TEST(DIBBlends, BlendOverIntoMovesTheSecondWithTheClip) {
  DIBPtr first = Make(4, 1, 32, 0);
  DIBPtr second = Make(6, 1, 32);
  // Each pixel carries its own column in the low byte, so a result tells which column of the
  // second surface it came from.
  for (int x = 0; x < 6; ++x) second->SetPixel(x, 0, 0xFF000000u | static_cast<TPixelARGB>(x));
  DIBPtr dst = Make(4, 1, 32, 0x12345678);
  dst->SetClipRect(RECT{1, 0, 4, 1}, DIBClip_Renderer);
  // The first at constant alpha 0 over the second: the second's pixels show.
  first->BlendOverInto(second.get(), 2, 0, dst.get(), 0, 0, RECT{0, 0, 4, 1}, ippAlphaOver, 0, 255);
  EXPECT_EQ(dst->GetPixel(0, 0), 0x12345678u) << "outside the clip";
  // The clip moves the start from x = 0 to x = 1, and the second surface has to advance with it:
  // its offset 2 plus 1 gives column 3. Left at offset 2, it would show column 2 here.
  EXPECT_EQ(dst->GetPixel(1, 0), 0xFF000003u);
  EXPECT_EQ(dst->GetPixel(3, 0), 0xFF000005u);
  first->BlendOverInto(nullptr, 0, 0, dst.get(), 0, 0, RECT{0, 0, 4, 1}, ippAlphaOver, 255, 255);
}

TEST(DIBBlends, CopyWithBorderReplicatesOrZeroes) {
  for (int bits : {24, 32}) {
    DIBPtr src = Make(2, 2, bits, 0);
    src->SetPixel(0, 0, 0x112233);
    src->SetPixel(1, 1, 0x445566);
    for (bool replicate : {true, false}) {
      DIBPtr dst = Make(6, 6, bits, 0x777777);
      // The border RECT holds widths, not coordinates: left 1, top 1, right 2, bottom 3. The 2 by
      // 2 source therefore grows to 5 by 6, its first pixel lands on (1, 1), and the far corner of
      // the border is (4, 5).
      src->CopyWithBorder(dst.get(), 0, 0, RECT{0, 0, 2, 2}, RECT{1, 1, 2, 3}, replicate);
      EXPECT_EQ(dst->GetPixel(1, 1), 0x112233u);
      EXPECT_EQ(dst->GetPixel(0, 0), replicate ? 0x112233u : 0u) << bits;
      EXPECT_EQ(dst->GetPixel(4, 5), replicate ? 0x445566u : 0u) << bits;
      // Too large for the destination: nothing.
      DIBPtr small = Make(3, 3, bits, 0x777777);
      src->CopyWithBorder(small.get(), 0, 0, RECT{0, 0, 2, 2}, RECT{1, 1, 2, 3}, replicate);
      EXPECT_EQ(small->GetPixel(1, 1), 0x777777u);
    }
  }
}

// ---------------------------------------------------------------------------
// Resampling

TEST(DIBResample, NearestDoublesEveryPixelAndShiftsMove) {
  DIBPtr src = Make(2, 2, 32);
  src->SetPixel(0, 0, 0xFF000001);
  src->SetPixel(1, 0, 0xFF000002);
  src->SetPixel(0, 1, 0xFF000003);
  src->SetPixel(1, 1, 0xFF000004);
  DIBPtr dst = Make(6, 5, 32);
  // After the two rectangles come the x and y scales and then the x and y shifts. Each source
  // pixel becomes a 2 by 2 block, starting at (1, 1) because that is where the destination
  // rectangle starts.
  src->ResampleFrom(dst.get(), RECT{0, 0, 2, 2}, RECT{1, 1, 5, 5}, 2, 2, 0, 0, IPPI_INTER_NN);
  EXPECT_TRUE(AllAre(dst.get(), RECT{1, 1, 3, 3}, 0xFF000001));
  EXPECT_TRUE(AllAre(dst.get(), RECT{3, 3, 5, 5}, 0xFF000004));
  EXPECT_EQ(dst->GetPixel(0, 0), 0u);
  EXPECT_EQ(dst->GetPixel(5, 1), 0u);
  // A shift of one pixel, with a clip that keeps the last column.
  DIBPtr s = Make(6, 5, 32);
  s->SetClipRect(RECT{0, 0, 4, 5}, DIBClip_Renderer);
  // Shifted by one, source column 0 covers columns 1 and 2, and source column 1 covers 3 and 4.
  // Column 0 has no source and stays untouched, and the clip cuts off column 4.
  src->ResampleFrom(s.get(), RECT{0, 0, 2, 2}, RECT{0, 0, 6, 5}, 2, 2, 1, 0, IPPI_INTER_NN);
  EXPECT_EQ(s->GetPixel(0, 0), 0u);
  EXPECT_EQ(s->GetPixel(1, 0), 0xFF000001u);
  EXPECT_EQ(s->GetPixel(3, 0), 0xFF000002u);
  EXPECT_EQ(s->GetPixel(4, 0), 0u) << "outside the clip";
}

TEST(DIBResample, FiltersKeepFlatAreasAndEdges) {
  // Left half dark, right half light: the edge lies at 4 of 8.
  auto halves = [](int bits) {
    DIBPtr d = Make(8, 4, bits, 0xFF202020);
    for (int y = 0; y < 4; ++y)
      for (int x = 4; x < 8; ++x) d->SetPixel(x, y, 0xFFE0E0E0);
    return d;
  };
  for (int bits : {24, 32}) {
    const TPixelARGB dark = bits == 32 ? 0xFF202020 : 0x202020, light = bits == 32 ? 0xFFE0E0E0 : 0xE0E0E0;
    DIBPtr src = halves(bits);
    // Down by 2 with super-sampling: two dark and two light columns.
    DIBPtr down = Make(4, 2, bits);
    // The edge at source column 4 maps to exactly 2, so no output pixel straddles it and both
    // halves must keep their exact values.
    src->ResampleFrom(down.get(), RECT{0, 0, 8, 4}, RECT{0, 0, 4, 2}, 0.5, 0.5, 0, 0, IPPI_INTER_SUPER);
    EXPECT_TRUE(AllAre(down.get(), RECT{0, 0, 2, 2}, dark)) << bits;
    EXPECT_TRUE(AllAre(down.get(), RECT{2, 0, 4, 2}, light)) << bits;
    // Up by 2 with Lanczos: flat far from the edge, the edge between 7 and 8.
    DIBPtr up = Make(16, 8, bits);
    // The centre of column 7 maps back to 7.5 / 2 = 3.75 and that of column 8 to 4.25, on either
    // side of the edge at 4. The filter may ring near it, so exact colours are asked for just at
    // columns 1 and 14.
    src->ResampleFrom(up.get(), RECT{0, 0, 8, 4}, RECT{0, 0, 16, 8}, 2, 2, 0, 0, IPPI_INTER_LANCZOS);
    EXPECT_EQ(up->GetPixel(1, 3), dark) << bits;
    EXPECT_EQ(up->GetPixel(14, 3), light) << bits;
    EXPECT_LT(Byte(up->GetPixel(7, 3), 0), 0x80) << bits;
    EXPECT_GT(Byte(up->GetPixel(8, 3), 0), 0x80) << bits;
  }
}

TEST(DIBResample, BorderBitsChooseWhatLiesBeyondTheEdge) {
  DIBPtr src = Make(6, 6, 32, 0xFFFFFFFF);
  // Enlarged by 2 with Lanczos. Replicated border (bit 17): the edge stays
  // white. Zero border (bit 16, or both bits): the edge pixels take in
  // transparent black. Without either, the library repeats the edge itself.
  struct Case {
    int Bits;
    bool EdgeWhite;
  } cases[] = {{0x20000, true}, {0x10000, false}, {0x30000, false}, {0, true}};
  for (const Case& c : cases) {
    DIBPtr dst = Make(12, 12, 32);
    // The border choice travels in the same argument as the filter number, ORed in above it.
    src->ResampleFrom(dst.get(), RECT{0, 0, 6, 6}, RECT{0, 0, 12, 12}, 2, 2, 0, 0, IPPI_INTER_LANCZOS | c.Bits);
    // The centre is far enough from the edges for the filter to see white alone, so it must stay
    // white whatever the border.
    EXPECT_EQ(dst->GetPixel(6, 6), 0xFFFFFFFFu) << std::hex << c.Bits;
    if (c.EdgeWhite)
      EXPECT_EQ(dst->GetPixel(0, 0), 0xFFFFFFFFu) << std::hex << c.Bits;
    else
      EXPECT_LT(Byte(dst->GetPixel(0, 0), 3), 0xF0) << std::hex << c.Bits;
  }
}

TEST(DIBResample, BadArgumentsDrawNothing) {
  DIBPtr src = Make(4, 4, 32, 0xFFFFFFFF);
  DIBPtr dst = Make(4, 4, 32, 0);
  DIBPtr d24 = Make(4, 4, 24, 0);
  DIBPtr empty(TDIB::Create());
  // In order: no destination, a source rectangle without width, a destination rectangle without
  // width, a zero scale, an unknown filter, unequal depths, an empty destination and an empty
  // source. The source is white and the targets are zero, so a single written pixel would show.
  src->ResampleFrom(nullptr, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, 1, 1, 0, 0, IPPI_INTER_NN);
  src->ResampleFrom(dst.get(), RECT{0, 0, 0, 4}, RECT{0, 0, 4, 4}, 1, 1, 0, 0, IPPI_INTER_NN);
  src->ResampleFrom(dst.get(), RECT{0, 0, 4, 4}, RECT{2, 2, 2, 4}, 1, 1, 0, 0, IPPI_INTER_NN);
  src->ResampleFrom(dst.get(), RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, 0, 1, 0, 0, IPPI_INTER_NN);
  src->ResampleFrom(dst.get(), RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, 1, 1, 0, 0, 77);
  src->ResampleFrom(d24.get(), RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, 1, 1, 0, 0, IPPI_INTER_NN);
  src->ResampleFrom(empty.get(), RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, 1, 1, 0, 0, IPPI_INTER_NN);
  empty->ResampleFrom(dst.get(), RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, 1, 1, 0, 0, IPPI_INTER_NN);
  EXPECT_TRUE(AllAre(dst.get(), RECT{0, 0, 4, 4}, 0));
  EXPECT_TRUE(AllAre(d24.get(), RECT{0, 0, 4, 4}, 0));
}

// A glyph strip's layout, as the image-list module gives it.
class TestStrip : public TDIB {
 public:
  int Items = 2, ItemWidth = 4, Reported = 0;

 protected:
  // Rescale learns through these two overrides that the surface is a row of separate items and how
  // wide each one is.
  int StripItemCount() const override { return Items; }
  int StripItemWidth() const override { return ItemWidth; }
  // Keeps the new item width it is told, so that the test can read it after the rescale.
  void StripRescaled(int NewItemWidth) override { Reported = NewItemWidth; }
};

TEST(DIBRescale, DensityChangesResampleTheContent) {
  DIBPtr d = Make(10, 6, 32, 0xFF336699);
  // The factor is the new density over the old: 144 / 96 = 1.5 takes 10 by 6 to 15 by 9.
  d->SetPPI(144, 0);
  EXPECT_EQ(d->PPI, 144);
  EXPECT_EQ(d->Width, 15);
  EXPECT_EQ(d->Height, 9);
  EXPECT_TRUE(AllAre(d.get(), RECT{0, 0, 15, 9}, 0xFF336699));
  DIBPtr e = Make(10, 6, 32, 0xFF336699);
  // Densities below 96 are raised to 96, so the surface is not shrunk by 72 / 96.
  e->SetPPI(72, 0);  // stored as 96, factor 1
  EXPECT_EQ(e->PPI, 96);
  EXPECT_EQ(e->Width, 10);
  EXPECT_EQ(e->GetPixel(9, 5), 0xFF336699u);
  // Down again with super-sampling; nearest neighbour keeps an 8-bit image.
  d->SetPPI(96, 0);
  EXPECT_EQ(d->Width, 10);
  EXPECT_TRUE(AllAre(d.get(), RECT{0, 0, 10, 6}, 0xFF336699));
  DIBPtr g(TDIB::CreateSize(4, 2, 8, true));
  // A last argument of 1 asks for nearest neighbour, which copies palette indices whole. The 0
  // used further down filters, and a mean of two indices is not a mean of their colours, hence the
  // change to 24 bits.
  g->Rescale(2, 2, 1);
  EXPECT_EQ(g->BitCount, 8);
  EXPECT_EQ(g->Width, 8);
  DIBPtr h(TDIB::CreateSize(4, 2, 8, true));
  h->Rescale(2, 2, 0);
  EXPECT_EQ(h->BitCount, 24) << "filters need 24 bits";
  // An empty surface and bad factors are left alone.
  DIBPtr empty(TDIB::Create());
  empty->Rescale(2, 2, 0);
  EXPECT_TRUE(empty->GetEmpty());
  e->Rescale(0, 1, 0);
  EXPECT_EQ(e->Width, 10);
}

TEST(DIBRescale, StripsResampleItemByItem) {
  DIBPtr s(TObject::Make<TestStrip>());
  // The strip starts without pixels; SetSize gives it 8 columns, matching two items of 4.
  s->SetSize(8, 4, 32);
  auto* strip = static_cast<TestStrip*>(s.get());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) s->SetPixel(x, y, x < 4 ? 0xFF0000FFu : 0xFFFF0000u);
  // Each item goes from 4 to 4 * 1.5 = 6 columns, 12 in all. Filtered as one image, the columns on
  // both sides of x = 6 would mix the two colours.
  s->Rescale(1.5, 1.5, 0);
  EXPECT_EQ(s->Width, 12);
  EXPECT_EQ(s->Height, 6);
  EXPECT_EQ(strip->Reported, 6);
  // No item takes colour from its neighbour.
  EXPECT_TRUE(AllAre(s.get(), RECT{0, 0, 6, 6}, 0xFF0000FF));
  EXPECT_TRUE(AllAre(s.get(), RECT{6, 0, 12, 6}, 0xFFFF0000));
}

// ---------------------------------------------------------------------------
// Margins

TEST(DIBMargins, ExpandRepeatsOrFillsAndCuts) {
  DIBPtr d = Make(3, 2, 32);
  // Each pixel encodes its position as y << 8 | x, so after a margin change its value tells where
  // it came from.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) d->SetPixel(x, y, 0xFF000000u | static_cast<TPixelARGB>(y << 8 | x));
  // The RECT gives the pixels to add on each side, and mode 1 repeats the edge. Two columns on the
  // left make the width 5, and columns 0 to 2 of row 1 now share the old first pixel, 0xFF000100.
  d->ExpandMargins(RECT{2, 0, 0, 0}, 1, 0);
  EXPECT_EQ(d->Width, 5);
  EXPECT_EQ(d->GetPixel(0, 1), 0xFF000100u);
  EXPECT_EQ(d->GetPixel(1, 1), 0xFF000100u);
  EXPECT_EQ(d->GetPixel(2, 1), 0xFF000100u);
  EXPECT_EQ(d->GetPixel(4, 0), 0xFF000002u);
  // Colour margins around, then cut back on two sides.
  d->ExpandMargins(RECT{0, 1, 1, 1}, 0, 0xFFABCDEF);
  EXPECT_EQ(d->Width, 6);
  EXPECT_EQ(d->Height, 4);
  EXPECT_EQ(d->GetPixel(0, 0), 0xFFABCDEFu);
  EXPECT_EQ(d->GetPixel(5, 2), 0xFFABCDEFu);
  // The old pixel (2, 1) has moved by 2 for the earlier left margin and by 1 for the new top one,
  // to (4, 2).
  EXPECT_EQ(d->GetPixel(4, 2), 0xFF000102u);
  // Negative margins cut: 6 - 2 = 4 columns and 4 - 1 = 3 rows. That takes off the left and top
  // margins added before, so the original pixels are back at their first coordinates.
  d->ExpandMargins(RECT{-2, -1, 0, 0}, 0, 0);
  EXPECT_EQ(d->Width, 4);
  EXPECT_EQ(d->Height, 3);
  EXPECT_EQ(d->GetPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(d->GetPixel(2, 1), 0xFF000102u);
}

TEST(DIBMargins, TrimEmptyMarginsKeepsTheContent) {
  DIBPtr d = Make(10, 10, 32);
  d->SetPixel(3, 4, 0x80808080);
  d->TrimEmptyMargins();
  EXPECT_EQ(d->Width, 1);
  EXPECT_EQ(d->Height, 1);
  // The amounts cut at the left and top are kept, so a caller can still place the trimmed content
  // where it was.
  EXPECT_EQ(d->TrimLeft, 3);
  EXPECT_EQ(d->TrimTop, 4);
  EXPECT_EQ(d->GetPixel(0, 0), 0x80808080u);
  DIBPtr t = Make(4, 4, 24);
  t->TrimEmptyMargins();
  EXPECT_EQ(t->Width, 4) << "24-bit surfaces are left";
}

// ---------------------------------------------------------------------------
// Bit counts and the canvas

TEST(DIBConversion, DownToIndexedPixelsAndBack) {
  DIBPtr d = Make(2, 1, 32, 0xFF000000);
  d->SetPixel(1, 0, 0xFFFFFFFF);
  d->SetBitCount(8);
  EXPECT_EQ(d->BitCount, 8);
  EXPECT_TRUE(d->Image->MemoryOnly) << "keeps its memory kind";
  // The index values themselves are left open; what counts is that black and white get different
  // ones.
  EXPECT_NE(d->PixelAddr(0, 0)[0], d->PixelAddr(1, 0)[0]);
  // The palette is not expected to bring alpha back, so the checks after the round trip mask it
  // off.
  d->SetBitCount(32);
  EXPECT_EQ(d->GetPixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(d->GetPixel(0, 0) & 0xFFFFFF, 0u);
}

TEST(DIBCanvas, MadeOnTheImagesDeviceContextAndMakesItPrivate) {
  DIBPtr a = Make(2, 2, 32, 0x11111111);
  // Make created a memory-only image, which has no device context to draw on, so asking for the
  // canvas has to convert it first.
  TDIBCanvas* c = a->GetCanvas();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(a->Image->MemoryOnly);
  EXPECT_EQ(c->Handle, a->GetDC());
  DIBPtr b(TDIB::Create());
  // Assignment shares one image between the two surfaces instead of copying pixels, which the
  // pointer comparison shows.
  a->AssignTo(b.get());
  EXPECT_EQ(b->Image, a->Image);
  // Changing is the notice given before drawing. The surface then takes its own copy, the canvas
  // has to follow to the new image's device context, and the pixels must survive the copy.
  c->Changing();
  EXPECT_NE(b->Image, a->Image) << "drawing through the canvas unshares";
  EXPECT_EQ(c->Handle, a->GetDC());
  EXPECT_EQ(a->GetPixel(1, 1), 0x11111111u);
  DIBPtr empty(TDIB::Create());
  EXPECT_EQ(empty->GetCanvas(), nullptr);
}

// ---------------------------------------------------------------------------
// Renderer tables and outlines

zt::test::TVectorRecorder* gRecorder = nullptr;
// The surface sees its renderer through the interface, so the factory also leaves the recorder in
// gRecorder for the tests to inspect. A second call would overwrite that pointer, and the fixture
// deletes the recorder it finds there.
IVectorRenderer* RecorderFactory(void*) {
  gRecorder = new zt::test::TVectorRecorder;
  return gRecorder;
}

// Puts a recorder in place of the vector renderer, so tests can check the path calls and gradient
// tables a surface sends without drawing anything.
class DIBVector : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved = AggCreateInstance;
    // The factory has to be in place before GetRenderer is called, since that call creates the
    // recorder and fills gRecorder. Clear then drops whatever was recorded during creation, so a
    // test sees its own calls.
    AggCreateInstance = &RecorderFactory;
    D.reset(TDIB::CreateSize(20, 20, 32, true));
    ASSERT_NE(D->GetRenderer(), nullptr);
    gRecorder->Clear();
  }
  void TearDown() override {
    // The surface goes first because it holds the renderer. The global factory is put back last so
    // that later tests find the one they expect.
    D.reset();
    delete gRecorder;
    gRecorder = nullptr;
    AggCreateInstance = FSaved;
  }
  const TGradientEntry& Entry(int Target, int I) const { return gRecorder->Tables[Target][I]; }
  TAggCreateInstance FSaved = nullptr;
  DIBPtr D;
};

TEST_F(DIBVector, GradientTablesRunBetweenTheirColours) {
  // Table entries hold each channel as its byte times 128, lowest byte first: 0xFF becomes 255 *
  // 128 and the end alpha 0x80 becomes 128 * 128. The table runs from entry 0 to 255.
  D->SetGradient2(0xFF000000, 0x80FF00FF, 0, 0, vtFill);
  EXPECT_EQ(Entry(vtFill, 0).C[0], 0);
  EXPECT_EQ(Entry(vtFill, 0).C[3], 255 * 128);
  EXPECT_EQ(Entry(vtFill, 255).C[0], 255 * 128);
  EXPECT_EQ(Entry(vtFill, 255).C[2], 255 * 128);
  EXPECT_EQ(Entry(vtFill, 255).C[1], 0);
  EXPECT_EQ(Entry(vtFill, 255).C[3], 128 * 128);

  // The middle colour is reached at entry 127, and the second run starts with it again at 128, so
  // both entries hold the full value.
  D->SetGradient3(0xFF000000, 0xFF0000FF, 0xFF000000, 128, 0, 0, 0, vtLine);
  EXPECT_EQ(Entry(vtLine, 0).C[0], 0);
  EXPECT_EQ(Entry(vtLine, 127).C[0], 255 * 128);
  EXPECT_EQ(Entry(vtLine, 128).C[0], 255 * 128);
  EXPECT_EQ(Entry(vtLine, 255).C[0], 0);

  // The two offsets are added to the colour bytes: 0x40 is 64, so the table runs from 64 - 64 = 0
  // to 64 + 64 = 128.
  D->SetGradientBrightness(0x80404040, -64, 64, 0, 0, vtFill);
  EXPECT_EQ(Entry(vtFill, 0).C[1], 0);
  EXPECT_EQ(Entry(vtFill, 255).C[1], 128 * 128);
  EXPECT_EQ(Entry(vtFill, 255).C[3], 128 * 128) << "alpha unchanged";

  // The ramp starts at entry 100, and the entries before it repeat its first value. From there it
  // goes from 64 + 0 to 64 + 32 = 96 at entry 255.
  D->SetGradientBrightnessAt(0xFF404040, 0, 32, 100, 1, vtLine);
  for (int i : {0, 50, 99}) EXPECT_EQ(std::memcmp(&Entry(vtLine, i), &Entry(vtLine, 100), 8), 0) << i;
  EXPECT_EQ(Entry(vtLine, 100).C[0], 64 * 128);
  EXPECT_EQ(Entry(vtLine, 255).C[0], 96 * 128);
}

TEST_F(DIBVector, RingIsAnOuterBandAndAFilledInside) {
  // The band reaches from radius 5 out to 5 + 2 = 7. Its inner ellipse lies about 0.7 further in,
  // at 4.29, so the band overlaps the disc of radius 5 that is drawn after it.
  D->DrawRingVector(10, 10, 5, 2);
  const double inner = 5 - 0.70710678118;
  const std::vector<std::string> want = {"BeginPath()",
                                         "AddEllipse(10,10,7,7,1)",
                                         zt::test::TRecordedCall{"AddEllipse", {10, 10, inner, inner, 0}}.Text(),
                                         "DrawPath(3)",
                                         "BeginPath()",
                                         "AddEllipse(10,10,5,5,1)",
                                         "DrawPath(0)"};
  EXPECT_EQ(gRecorder->Texts(), want);
}

TEST_F(DIBVector, RoundRectOutlineOfShapedCorners) {
  TBtnFrameShape s;
  s.Left = 0;
  s.Top = 0;
  s.Right = 10;
  s.Bottom = 8;
  // Top-left quarter ellipse, top-right square cut, bottom corners of radius
  // 0 (their segments vanish), tension 1.
  s.RX[0] = 4;
  s.RY[0] = 2;
  s.Kind[0] = 1;
  s.RX[1] = 2;
  s.RY[1] = 2;
  s.Kind[1] = 0;
  BuildRoundRectPath(D.get(), s);
  const double k = CornerTension;
  const std::vector<std::string> got = gRecorder->Texts();
  // The checks below index the first three calls, so a shorter recording must end the test here.
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], "BeginPath()");
  EXPECT_EQ(got[1], "MoveTo(0,2)");
  // The curve goes from (0, 2) on the left edge to (4, 0) on the top. Its control points lie on
  // those two edges, k times the radius away from the corner: (0, 2k) and (4k, 0).
  zt::test::TRecordedCall cubic{"CubicTo", {0, 2 * k, 4 * k, 0, 4, 0}};
  EXPECT_EQ(got[2], cubic.Text());
  const std::vector<std::string> rest(got.begin() + 3, got.end());
  // The cut corner is a straight line from 10 - 2 = 8 on the top edge to 2 on the right edge. The
  // two bottom corners are single points, and ClosePath leads back to (0, 2).
  const std::vector<std::string> want = {"LineTo(8,0)", "LineTo(10,2)", "LineTo(10,8)", "LineTo(0,8)", "ClosePath()"};
  EXPECT_EQ(rest, want) << "corners of radius 0 are left out";

  // A mirrored two-cubic corner (kind 12) at the top-right runs from the
  // horizontal end to the vertical one.
  gRecorder->Clear();
  TBtnFrameShape m;
  m.Right = 10;
  m.Bottom = 10;
  m.RX[1] = 4;
  m.RY[1] = 4;
  m.Kind[1] = 12;
  BuildRoundRectPath(D.get(), m);
  const std::vector<std::string> cubics = gRecorder->TextsOf("CubicTo");
  ASSERT_EQ(cubics.size(), 2u);
  // h = 4: C1 = (10, 0), C2 = (10, 0), C3 = (10, 0), C4 = (10, 0) mirrored
  // from (Left - h D2, ...) etc.: every control at the corner point.
  EXPECT_EQ(cubics[0], "CubicTo(10,0,10,0,10,0)");
  // The second curve leaves the corner point and ends at 4, the vertical radius, down the right
  // edge. The first one has already brought the path to (10, 0).
  EXPECT_EQ(cubics[1], "CubicTo(10,0,10,0,10,4)");
}

TEST(DIBVectorless, NothingWithoutARenderer) {
  const TAggCreateInstance saved = AggCreateInstance;
  // With no factory there is no renderer to be had, and the vector calls must return without
  // touching the pixels. The saved pointer is global state and is restored before the check.
  AggCreateInstance = nullptr;
  DIBPtr d = Make(4, 4, 32);
  d->SetGradient2(0, 0xFFFFFFFF, 0, 0, vtFill);
  d->DrawRingVector(2, 2, 1, 1);
  BuildRoundRectPath(d.get(), TBtnFrameShape{});
  BuildRoundRectPath(nullptr, TBtnFrameShape{});
  AggCreateInstance = saved;
  EXPECT_TRUE(AllAre(d.get(), RECT{0, 0, 4, 4}, 0));
}

TEST(DIBBadArguments, NilSurfacesAndEmptyRectanglesDoNothing) {
  // The fill value is neither zero nor white, so both clearing and drawing would show in the
  // comparison at the end.
  DIBPtr d = Make(4, 4, 32, 0x01010101);
  // A thickness of zero, then a rectangle whose right and bottom lie before its left and top.
  d->FrameRectAlpha(RECT{0, 0, 4, 4}, 0xFFFFFFFF, 256, 0);
  d->FrameRectAlpha(RECT{3, 3, 1, 1}, 0xFFFFFFFF, 256, 1);
  d->Frame3D(RECT{2, 2, 2, 2}, 0xFFFFFFFF, 0xFFFFFFFF, 256);
  d->FillRectPattern(RECT{1, 1, 1, 3}, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);
  // 7 is not a pattern style, so the call must draw nothing even though the rectangle is valid.
  d->FillRectPattern(RECT{0, 0, 4, 4}, 0xFFFFFFFF, 0xFFFFFFFF, 0, 7);
  d->MultiplyRect(RECT{0, 0, 0, 0}, 2);
  d->PremultiplyRect(RECT{10, 10, 20, 20});
  d->BlendTo(nullptr, 0, 0, RECT{0, 0, 4, 4}, 255);
  d->BlendTo(d.get(), 0, 0, RECT{0, 0, 4, 4}, 0);
  d->CopyWithBorder(nullptr, 0, 0, RECT{0, 0, 4, 4}, RECT{1, 1, 1, 1}, true);
  d->ExpandMargins(RECT{0, 0, 0, 0}, 0, 0xFFFFFFFF);
  EXPECT_TRUE(AllAre(d.get(), RECT{0, 0, 4, 4}, 0x01010101));
  // Bytes are copied only between equal layouts: 32-bit rows would run past
  // 8-bit ones.
  DIBPtr indexed(TDIB::CreateSize(4, 4, 8, true));
  std::memset(indexed->Image->BitsPtr, 7, static_cast<std::size_t>(indexed->Image->ImageSize));
  DIBPtr white = Make(4, 4, 32, 0xFFFFFFFF);
  // A row of four pixels takes 16 bytes at 32 bits but 4 at 8 bits. The 7s written beforehand must
  // still be there, at the last pixel and at the start of row 1.
  white->CopyRectTo(indexed.get(), 0, 0, RECT{0, 0, 4, 4});
  EXPECT_EQ(indexed->PixelAddr(3, 3)[0], 7);
  EXPECT_EQ(indexed->PixelAddr(0, 1)[0], 7);
  // Assigning to nothing is the exception in this test: it raises an error instead of being
  // ignored.
  EXPECT_THROW(d->AssignTo(nullptr), EConvertError);
  DIBPtr empty(TDIB::Create());
  // None of these calls may give an empty surface pixels, not even added margins or a density
  // change, and blending from it must leave the destination as it was.
  empty->FrameRectAlpha(RECT{0, 0, 4, 4}, 0xFFFFFFFF, 256, 1);
  empty->FillRectGradient(RECT{0, 0, 4, 4}, 0, 0xFFFFFFFF, 256, 0);
  empty->BlendTo(d.get(), 0, 0, RECT{0, 0, 4, 4}, 255);
  empty->ExpandMargins(RECT{1, 1, 1, 1}, 0, 0);
  empty->TrimEmptyMargins();
  empty->SetPPI(144, 0);
  EXPECT_TRUE(empty->GetEmpty());
  EXPECT_TRUE(AllAre(d.get(), RECT{0, 0, 4, 4}, 0x01010101));
}

}  // namespace
