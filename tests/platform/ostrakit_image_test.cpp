// The two-dimensional entry points of the signal-processing library (sets,
// copies, constant arithmetic, premultiplication, compositing, box filter,
// border copies) against their published formulas, with odd widths, padded and
// negative row steps, and the status codes of bad arguments.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <vector>

#include "ostrakit_test_support.h"

namespace {

using zt::test::FillPattern;
using zt::test::Image;
using zt::test::Ostrakit;
using zt::test::Pattern;

// ---------------------------------------------------------------------------
// Status codes.

TEST(OstrakitImage, NullPointersAndEmptyRegionsGiveTheirStatus) {
  // Each table entry adapts one entry point to a pointer and a region, so that the same three
  // checks fit them all: a null pointer, bad sizes, and a good call. The buffer often serves as
  // source and destination at once, since only the statuses are compared.
  auto& lib = Ostrakit::Default();
  Ipp8u buf[64] = {};
  const Ipp8u v4[4] = {1, 2, 3, 4};
  using Call = std::function<IppStatus(Ipp8u * p, IppiSize roi)>;
  // With this mask and anchor, a four-byte pixel at buf + 20 with step 16 has a neighbourhood from
  // byte 20 - 16 - 4 = 0 to byte 20 + 16 + 7 = 43, which stays inside the 64 bytes.
  const IppiSize m{3, 3};
  const IppiPoint a{1, 1};
  const std::vector<std::pair<const char*, Call>> cases = {
      {"Set_C3R", [&](Ipp8u* p, IppiSize r) { return lib.ippiSet_8u_C3R(p ? v4 : nullptr, p, 16, r); }},
      {"Copy_C3R", [&](Ipp8u* p, IppiSize r) { return lib.ippiCopy_8u_C3R(p, 16, p, 16, r); }},
      {"Copy_C4R", [&](Ipp8u* p, IppiSize r) { return lib.ippiCopy_8u_C4R(p, 16, p, 16, r); }},
      {"Copy_C1C4R", [&](Ipp8u* p, IppiSize r) { return lib.ippiCopy_8u_C1C4R(p, 16, p, 16, r); }},
      {"Copy_C3AC4R", [&](Ipp8u* p, IppiSize r) { return lib.ippiCopy_8u_C3AC4R(p, 16, p, 16, r); }},
      {"Copy_AC4C3R", [&](Ipp8u* p, IppiSize r) { return lib.ippiCopy_8u_AC4C3R(p, 16, p, 16, r); }},
      {"CopyManaged", [&](Ipp8u* p, IppiSize r) { return lib.ippiCopyManaged_8u_C1R(p, 16, p, 16, r, 0); }},
      {"AlphaPremul", [&](Ipp8u* p, IppiSize r) { return lib.ippiAlphaPremul_8u_AC4IR(p, 16, r); }},
      {"AlphaCompC_C3R",
       [&](Ipp8u* p, IppiSize r) { return lib.ippiAlphaCompC_8u_C3R(p, 16, 9, p, 16, 9, p, 16, r, ippAlphaOver); }},
      {"AlphaCompC_C4R",
       [&](Ipp8u* p, IppiSize r) { return lib.ippiAlphaCompC_8u_C4R(p, 16, 9, p, 16, 9, p, 16, r, ippAlphaOver); }},
      {"AddC_C3", [&](Ipp8u* p, IppiSize r) { return lib.ippiAddC_8u_C3IRSfs(v4, p, 16, r, 0); }},
      {"AddC_C4", [&](Ipp8u* p, IppiSize r) { return lib.ippiAddC_8u_C4IRSfs(v4, p, 16, r, 0); }},
      {"SubC_C3", [&](Ipp8u* p, IppiSize r) { return lib.ippiSubC_8u_C3IRSfs(v4, p, 16, r, 0); }},
      {"SubC_C4", [&](Ipp8u* p, IppiSize r) { return lib.ippiSubC_8u_C4IRSfs(v4, p, 16, r, 0); }},
      {"MulC_C3", [&](Ipp8u* p, IppiSize r) { return lib.ippiMulC_8u_C3IRSfs(v4, p, 16, r, 0); }},
      // The box filter reads around its region: the region starts inside the buffer.
      {"FilterBox_C3", [&](Ipp8u* p, IppiSize r) { return lib.ippiFilterBox_8u_C3IR(p ? p + 20 : p, 16, r, m, a); }},
      {"FilterBox_C4", [&](Ipp8u* p, IppiSize r) { return lib.ippiFilterBox_8u_C4IR(p ? p + 20 : p, 16, r, m, a); }},
      {"ConstBorder_C3",
       [&](Ipp8u* p, IppiSize r) { return lib.ippiCopyConstBorder_8u_C3R(p, 16, r, p, 16, r, 0, 0, v4); }},
      {"ConstBorder_C4",
       [&](Ipp8u* p, IppiSize r) { return lib.ippiCopyConstBorder_8u_C4R(p, 16, r, p, 16, r, 0, 0, v4); }},
      {"ReplicateBorder_C3",
       [&](Ipp8u* p, IppiSize r) { return lib.ippiCopyReplicateBorder_8u_C3R(p, 16, r, p, 16, r, 0, 0); }},
      {"ReplicateBorder_C4",
       [&](Ipp8u* p, IppiSize r) { return lib.ippiCopyReplicateBorder_8u_C4R(p, 16, r, p, 16, r, 0, 0); }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    // The size is valid here, so the null pointer is the only thing wrong with the call.
    EXPECT_EQ(call(nullptr, {1, 1}), ippStsNullPtrErr);
    // Zero and negative values are tried in each dimension, with the other dimension valid, so a
    // check of just one of them would not pass.
    for (IppiSize bad : {IppiSize{0, 1}, IppiSize{1, 0}, IppiSize{-2, 1}, IppiSize{1, -1}})
      EXPECT_EQ(call(buf, bad), ippStsSizeErr) << bad.width << "x" << bad.height;
    // The control case: with a good pointer and size the remaining arguments are accepted, so the
    // errors above came from the pointer and the size.
    EXPECT_EQ(call(buf, {1, 1}), ippStsNoErr);
  }
}

// ---------------------------------------------------------------------------
// Set and copies.

TEST(OstrakitImage, SetFillsTheRegionWithThePixel) {
  auto& lib = Ostrakit::Default();
  // Runs the same checks on both row orders. At and Step hide the difference, so the expected
  // pixels are written in image coordinates.
  for (bool bottomUp : {false, true}) {
    Image img(7, 3, 3, 0, bottomUp);
    const Ipp8u v[3] = {10, 20, 30};
    // The region starts at (1, 1) and is 5 x 2, leaving row 0 and columns 0 and 6 untouched as a
    // frame that shows a misplaced write.
    ASSERT_EQ(lib.ippiSet_8u_C3R(v, img.At(1, 1), img.Step(), {5, 2}), ippStsNoErr);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) {
        // No upper bound on y is needed, because the region reaches the last row, y = 2.
        const bool inside = y >= 1 && x >= 1 && x <= 5;
        for (int c = 0; c < 3; ++c) ASSERT_EQ(img.At(x, y)[c], inside ? v[c] : 0) << x << "," << y;
      }
    EXPECT_TRUE(img.PaddingIntact());
  }
}

TEST(OstrakitImage, CopiesMoveTheChannelsTheirLayoutsName) {
  auto& lib = Ostrakit::Default();
  for (bool bottomUp : {false, true}) {
    SCOPED_TRACE(bottomUp ? "bottom-up source" : "top-down source");
    Image s3(5, 3, 3, 0, bottomUp), s4(5, 3, 4, 0, bottomUp), s1(5, 3, 1, 0, bottomUp);
    FillPattern(s3);
    FillPattern(s4);
    FillPattern(s1);
    const IppiSize roi{5, 3};

    // The destinations are top-down even when the sources are bottom-up, so source and destination
    // steps can differ in sign. The fill 0x11 makes a pixel that was never written stand out.
    Image d3(5, 3, 3, 0x11), d4(5, 3, 4, 0x11), d1(5, 3, 1, 0x11);
    ASSERT_EQ(lib.ippiCopy_8u_C3R(s3.Origin(), s3.Step(), d3.Origin(), d3.Step(), roi), ippStsNoErr);
    ASSERT_EQ(lib.ippiCopy_8u_C4R(s4.Origin(), s4.Step(), d4.Origin(), d4.Step(), roi), ippStsNoErr);
    // The flag asks for non-temporal stores, which may change how the bytes are written but not
    // which bytes result. The per-path test below passes 0 instead.
    ASSERT_EQ(lib.ippiCopyManaged_8u_C1R(s1.Origin(), s1.Step(), d1.Origin(), d1.Step(), roi, IPP_NONTEMPORAL_STORE),
              ippStsNoErr);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        for (int c = 0; c < 3; ++c) ASSERT_EQ(d3.At(x, y)[c], Pattern(x, y, c));
        for (int c = 0; c < 4; ++c) ASSERT_EQ(d4.At(x, y)[c], Pattern(x, y, c));
        ASSERT_EQ(d1.At(x, y)[0], Pattern(x, y, 0));
      }

    // 3 into 4: the fourth channel is left; 4 into 3: it is dropped.
    Image a4(5, 3, 4, 0x77);
    ASSERT_EQ(lib.ippiCopy_8u_C3AC4R(s3.Origin(), s3.Step(), a4.Origin(), a4.Step(), roi), ippStsNoErr);
    Image a3(5, 3, 3, 0x77);
    ASSERT_EQ(lib.ippiCopy_8u_AC4C3R(s4.Origin(), s4.Step(), a3.Origin(), a3.Step(), roi), ippStsNoErr);
    // 1 into channel 3 of 4 (the destination pointer points at that channel).
    Image c4(5, 3, 4, 0x55);
    // Starting at byte 3 and moving four bytes per pixel, the copy fills only the fourth channel.
    // The first three must keep the fill 0x55, which is checked below.
    ASSERT_EQ(lib.ippiCopy_8u_C1C4R(s1.Origin(), s1.Step(), c4.Origin() + 3, c4.Step(), roi), ippStsNoErr);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(a4.At(x, y)[c], Pattern(x, y, c));
          ASSERT_EQ(a3.At(x, y)[c], Pattern(x, y, c));
          ASSERT_EQ(c4.At(x, y)[c], 0x55);
        }
        // The fourth byte still holds the fill from construction, so the three-to-four copy
        // neither cleared it nor set it to opaque.
        ASSERT_EQ(a4.At(x, y)[3], 0x77);
        ASSERT_EQ(c4.At(x, y)[3], Pattern(x, y, 0));
      }
    for (Image* i : {&d3, &d4, &d1, &a4, &a3, &c4}) EXPECT_TRUE(i->PaddingIntact());
  }
}

TEST(OstrakitImage, BorderCopiesPlaceTheSourceAndFillAroundIt) {
  auto& lib = Ostrakit::Default();
  for (int n : {3, 4}) {
    SCOPED_TRACE(n);
    // The source is a tiny 3 x 2 image, so every one of its pixels lies on an edge and the
    // replicated border depends on picking the right one.
    Image src(3, 2, n);
    FillPattern(src);
    const Ipp8u value[4] = {1, 2, 3, 4};
    // Source at (2, 1) in a 6 x 5 image: borders left 2, right 1, top 1, bottom 2.
    Image cst(6, 5, n, 0x99), rep(6, 5, n, 0x99);
    const IppiSize s{3, 2}, d{6, 5};
    if (n == 3) {
      // The last two numbers are the top border and then the left one. The right and bottom
      // borders follow from the two sizes: 6 - 2 - 3 = 1 and 5 - 1 - 2 = 2.
      ASSERT_EQ(lib.ippiCopyConstBorder_8u_C3R(src.Origin(), src.Step(), s, cst.Origin(), cst.Step(), d, 1, 2, value),
                0);
      ASSERT_EQ(lib.ippiCopyReplicateBorder_8u_C3R(src.Origin(), src.Step(), s, rep.Origin(), rep.Step(), d, 1, 2), 0);
    } else {
      ASSERT_EQ(lib.ippiCopyConstBorder_8u_C4R(src.Origin(), src.Step(), s, cst.Origin(), cst.Step(), d, 1, 2, value),
                0);
      ASSERT_EQ(lib.ippiCopyReplicateBorder_8u_C4R(src.Origin(), src.Step(), s, rep.Origin(), rep.Step(), d, 1, 2), 0);
    }
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        // Converts a destination position into source coordinates; values outside 0..2 and 0..1
        // mean the pixel belongs to a border.
        const int sx = x - 2, sy = y - 1;
        const bool inside = sx >= 0 && sx < 3 && sy >= 0 && sy < 2;
        // Clamps to the nearest source pixel, which is what replication means. The destination
        // corner (5, 0) gives sx = 3 and sy = -1, and so takes source pixel (2, 0).
        const int cx = sx < 0 ? 0 : (sx > 2 ? 2 : sx), cy = sy < 0 ? 0 : (sy > 1 ? 1 : sy);
        for (int c = 0; c < n; ++c) {
          ASSERT_EQ(cst.At(x, y)[c], inside ? Pattern(sx, sy, c) : value[c]) << x << "," << y;
          ASSERT_EQ(rep.At(x, y)[c], Pattern(cx, cy, c)) << x << "," << y;
        }
      }
    EXPECT_TRUE(cst.PaddingIntact());
    EXPECT_TRUE(rep.PaddingIntact());
  }
  // The destination must hold the source at its offset; borders are not negative.
  Ipp8u buf[256] = {};
  const Ipp8u v[3] = {};
  // Too narrow: a left border of 2 plus a source width of 3 needs 5 columns, and the destination
  // has 4.
  EXPECT_EQ(lib.ippiCopyConstBorder_8u_C3R(buf, 16, {3, 2}, buf + 64, 32, {4, 3}, 1, 2, v), ippStsSizeErr);
  // Too low: a top border of 1 plus a source height of 2 needs 3 rows, and the destination has 2.
  EXPECT_EQ(lib.ippiCopyReplicateBorder_8u_C3R(buf, 16, {3, 2}, buf + 64, 32, {5, 2}, 1, 0), ippStsSizeErr);
  EXPECT_EQ(lib.ippiCopyReplicateBorder_8u_C3R(buf, 16, {3, 2}, buf + 64, 32, {5, 4}, -1, 0), ippStsSizeErr);
  // The sizes fit this time, so the missing border value is the only error.
  EXPECT_EQ(lib.ippiCopyConstBorder_8u_C3R(buf, 16, {3, 2}, buf + 64, 32, {5, 4}, 1, 1, nullptr), ippStsNullPtrErr);
}

// ---------------------------------------------------------------------------
// Arithmetic with a constant: saturation, and the scale factor's rounding to
// nearest with ties to even.

class OstrakitImagePaths : public ::testing::TestWithParam<std::string> {
 protected:
  // Picks the library by the instruction set named in the test parameter, so each TEST_P body runs
  // once for every name that AllIsas returns.
  Ostrakit& Lib() { return Ostrakit::WithIsa(GetParam()); }
};

TEST_P(OstrakitImagePaths, AddAndSubtractSaturateOverWholeRows) {
  auto& lib = Lib();
  // The constants differ per channel, so a vector path that rotates them out of step with the
  // pixels is noticed. 0xFF drives every subtraction to 0 and every addition to a non-zero byte to
  // 255, while 0x01 hardly changes a value.
  const Ipp8u v[4] = {0x40, 0x80, 0xFF, 0x01};
  // Widths around the 48-byte steps of 3- and 4-byte pixels.
  for (int w : {1, 5, 11, 12, 13, 16, 17, 33}) {
    for (int n : {3, 4}) {
      SCOPED_TRACE(testing::Message() << "width " << w << " channels " << n);
      Image add(w, 2, n), sub(w, 2, n);
      FillPattern(add);
      FillPattern(sub);
      const IppiSize roi{w, 2};
      // Both forms share one signature per operation, so the channel count only selects the
      // function pointer and the checks stay common.
      const auto addC = n == 3 ? lib.ippiAddC_8u_C3IRSfs : lib.ippiAddC_8u_C4IRSfs;
      const auto subC = n == 3 ? lib.ippiSubC_8u_C3IRSfs : lib.ippiSubC_8u_C4IRSfs;
      // Scale 0 leaves the sum unscaled, so saturation is the only thing that alters it: 200 +
      // 0x80 = 328 becomes 255.
      ASSERT_EQ(addC(v, add.Origin(), add.Step(), roi, 0), ippStsNoErr);
      ASSERT_EQ(subC(v, sub.Origin(), sub.Step(), roi, 0), ippStsNoErr);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < n; ++c) {
            const int p = Pattern(x, y, c);
            ASSERT_EQ(add.At(x, y)[c], std::min(255, p + v[c]));
            ASSERT_EQ(sub.At(x, y)[c], std::max(0, p - v[c]));
          }
      EXPECT_TRUE(add.PaddingIntact());
      EXPECT_TRUE(sub.PaddingIntact());
    }
  }
}

// The copies and the three-to-four channel conversions give the plain
// loops' bytes on every path, at widths around every vector step, on
// unaligned rows in both row orders, without touching a byte past a row:
// the padding after each destination row stays, and rows of exactly their
// size (whose overruns AddressSanitizer reports) are read and written too.
TEST_P(OstrakitImagePaths, CopiesAndConversionsMatchThePlainLoops) {
  auto& lib = Lib();
  // The widths sit on, just below and just above multiples of 16, so that whole vector steps,
  // leftover tails and rows shorter than one step are all exercised.
  for (int w : {1, 3, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65, 96, 97, 130}) {
    for (bool bottomUp : {false, true}) {
      SCOPED_TRACE(testing::Message() << "width " << w << (bottomUp ? " bottom-up" : ""));
      const IppiSize roi{w, 3};
      Image s3(w, 3, 3, 0, bottomUp), s4(w, 3, 4, 0, bottomUp), s1(w, 3, 1, 0, bottomUp);
      for (Image* src : {&s3, &s4, &s1}) {
        // The pattern covers the pixels; the loop below then overwrites the bytes between the end
        // of each row's pixels and its stride.
        FillPattern(*src);
        // Source padding unlike the destinations', so that a row copied too
        // far shows in their padding.
        for (int y = 0; y < 3; ++y) std::fill(src->Row(y) + w * src->N, src->Row(y) + src->Stride, 0x33);
      }
      Image d3(w, 3, 3, 0x11), d4(w, 3, 4, 0x11), d1(w, 3, 1, 0x11), a3(w, 3, 3, 0x77), a4(w, 3, 4);
      // Swapping x and y gives fourth bytes that follow a pattern of their own. A fourth byte
      // moved from a neighbouring pixel could then be seen, which the single fill value of the
      // earlier test would hide.
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w; ++x) a4.At(x, y)[3] = Pattern(y, x, 3);  // each pixel's own fourth byte
      ASSERT_EQ(lib.ippiCopy_8u_C3R(s3.Origin(), s3.Step(), d3.Origin(), d3.Step(), roi), ippStsNoErr);
      ASSERT_EQ(lib.ippiCopy_8u_C4R(s4.Origin(), s4.Step(), d4.Origin(), d4.Step(), roi), ippStsNoErr);
      ASSERT_EQ(lib.ippiCopyManaged_8u_C1R(s1.Origin(), s1.Step(), d1.Origin(), d1.Step(), roi, 0), ippStsNoErr);
      // The destination's fourth bytes must survive, so a path that writes whole four-byte pixels
      // has to merge in the old ones.
      ASSERT_EQ(lib.ippiCopy_8u_C3AC4R(s3.Origin(), s3.Step(), a4.Origin(), a4.Step(), roi), ippStsNoErr);
      ASSERT_EQ(lib.ippiCopy_8u_AC4C3R(s4.Origin(), s4.Step(), a3.Origin(), a3.Step(), roi), ippStsNoErr);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w; ++x) {
          for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(d3.At(x, y)[c], Pattern(x, y, c)) << x << "," << y;
            ASSERT_EQ(a3.At(x, y)[c], Pattern(x, y, c)) << x << "," << y;
            ASSERT_EQ(a4.At(x, y)[c], Pattern(x, y, c)) << x << "," << y;
          }
          // Compared with the swapped pattern stored before the copy, not with anything from the
          // three-channel source.
          ASSERT_EQ(a4.At(x, y)[3], Pattern(y, x, 3)) << x << "," << y;
          for (int c = 0; c < 4; ++c) ASSERT_EQ(d4.At(x, y)[c], Pattern(x, y, c)) << x << "," << y;
          ASSERT_EQ(d1.At(x, y)[0], Pattern(x, y, 0)) << x << "," << y;
        }
      for (Image* i : {&d3, &d4, &d1, &a3, &a4}) EXPECT_TRUE(i->PaddingIntact());
    }
    // One row of exactly its bytes each way.
    std::vector<Ipp8u> in3(static_cast<std::size_t>(w) * 3, 0x5A), out4(static_cast<std::size_t>(w) * 4, 0xA5);
    std::vector<Ipp8u> out3(in3.size());
    // Expands to four channels and then packs back to three, so equality with the input checks
    // both directions. The last byte of out4 is the final pixel's fourth channel and must keep its
    // fill.
    ASSERT_EQ(lib.ippiCopy_8u_C3AC4R(in3.data(), w * 3, out4.data(), w * 4, {w, 1}), ippStsNoErr);
    ASSERT_EQ(lib.ippiCopy_8u_AC4C3R(out4.data(), w * 4, out3.data(), w * 3, {w, 1}), ippStsNoErr);
    EXPECT_EQ(out3, in3) << w;
    EXPECT_EQ(out4.back(), 0xA5) << w;
  }
}

// The parameter itself becomes the suffix of the test name. GoogleTest accepts only letters,
// digits and underscores there and requires the names to be unique.
INSTANTIATE_TEST_SUITE_P(AllPaths, OstrakitImagePaths, ::testing::ValuesIn(zt::test::AllIsas()),
                         [](const auto& info) { return info.param; });

TEST(OstrakitImage, ScaleFactorsRoundToNearestEven) {
  auto& lib = Ostrakit::Default();
  // Each row computes one operation on one byte, divides by 2 to the power of Scale, rounds and
  // then saturates. Ties go to even: (2 + 3) / 2 = 2.5 gives 2, and (4 + 3) / 2 = 3.5 gives 4. A
  // negative scale multiplies: (60 + 3) * 2 = 126. Saturation comes after scaling, as 200 + 100 =
  // 300 at scale 1 gives 150 and not 127 or 128.
  struct Case {
    const char* Op;
    Ipp8u Pixel, Value;
    int Scale;
    Ipp8u Out;
  };
  // clang-format off
  const Case cases[] = {
      {"add", 2, 3, 1, 2},     {"add", 4, 3, 1, 4},     {"add", 3, 3, 1, 3},    {"add", 200, 100, 1, 150},
      {"add", 1, 0, 2, 0},     {"add", 6, 0, 2, 2},     {"add", 10, 0, 2, 2},   {"add", 100, 100, -1, 255},
      {"add", 60, 3, -1, 126}, {"sub", 10, 3, 1, 4},    {"sub", 12, 3, 1, 4},   {"sub", 3, 10, 1, 0},
      {"mul", 255, 128, 8, 128}, {"mul", 3, 128, 8, 2}, {"mul", 1, 128, 8, 0},  {"mul", 100, 192, 7, 150},
      {"mul", 200, 192, 7, 255}, {"mul", 7, 9, 0, 63},  {"mul", 255, 255, 31, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    Ipp8u px[3] = {c.Pixel, c.Pixel, c.Pixel};
    const Ipp8u val[3] = {c.Value, c.Value, c.Value};
    // Starts as a failure, so a row whose Op begins with none of the three letters stops at the
    // status check below instead of passing unnoticed.
    IppStatus st = -1;
    if (c.Op[0] == 'a') st = lib.ippiAddC_8u_C3IRSfs(val, px, 3, {1, 1}, c.Scale);
    if (c.Op[0] == 's') st = lib.ippiSubC_8u_C3IRSfs(val, px, 3, {1, 1}, c.Scale);
    if (c.Op[0] == 'm') st = lib.ippiMulC_8u_C3IRSfs(val, px, 3, {1, 1}, c.Scale);
    ASSERT_EQ(st, ippStsNoErr);
    // All three channels were given the same pixel and constant, so the first one stands for them.
    EXPECT_EQ(px[0], c.Out) << c.Op << " " << int(c.Pixel) << ", " << int(c.Value) << " scale " << c.Scale;
  }
  // The four-channel forms scale the fourth channel too.
  Ipp8u px4[4] = {5, 7, 9, 11};
  const Ipp8u zero[4] = {};
  ASSERT_EQ(lib.ippiAddC_8u_C4IRSfs(zero, px4, 4, {1, 1}, 1), ippStsNoErr);
  // Halving gives 2.5, 3.5, 4.5 and 5.5, and each tie goes to the even neighbour. The last value
  // shows that the fourth channel is treated like the others and not as an alpha to be kept.
  EXPECT_EQ(std::vector<int>(px4, px4 + 4), (std::vector<int>{2, 4, 4, 6}));
}

// ---------------------------------------------------------------------------
// Premultiplication and compositing.

TEST(OstrakitImage, AlphaPremulMultipliesColourByAlphaRounded) {
  auto& lib = Ostrakit::Default();
  // Five pixels with alphas 127, 128, 0, 255 and 1. Each colour becomes colour * alpha / 255,
  // rounded, and alpha is kept: 200 * 128 / 255 = 100.4 gives 100, and 1 * 128 / 255 = 0.502 gives
  // 1. Alpha 0 clears the colours and alpha 255 leaves them alone.
  Ipp8u px[] = {255, 255, 255, 127, 200, 100, 1, 128, 9, 8, 7, 0, 1, 2, 3, 255, 255, 128, 0, 1};
  ASSERT_EQ(lib.ippiAlphaPremul_8u_AC4IR(px, 20, {5, 1}), ippStsNoErr);
  const Ipp8u want[] = {127, 127, 127, 127, 100, 50, 1, 128, 0, 0, 0, 0, 1, 2, 3, 255, 1, 1, 0, 1};
  EXPECT_EQ(std::vector<Ipp8u>(px, px + 20), std::vector<Ipp8u>(want, want + 20));
}

// The published compositing table, in real numbers: a = alpha / 255.
double Composite(IppiAlphaType t, double A, double aA, double B, double aB) {
  // A and B stay on the byte scale while aA and aB are fractions from 0 to 1, so a result may
  // exceed 255 but is not negative. The Premul forms leave out the factor that multiplies a colour
  // by its own alpha.
  switch (t) {
    case ippAlphaOver: return aA * A + (1 - aA) * aB * B;
    case ippAlphaIn: return aA * A * aB;
    case ippAlphaOut: return aA * A * (1 - aB);
    case ippAlphaATop: return aA * A * aB + (1 - aA) * aB * B;
    case ippAlphaXor: return aA * A * (1 - aB) + (1 - aA) * aB * B;
    case ippAlphaPlus: return aA * A + aB * B;
    case ippAlphaOverPremul: return A + (1 - aA) * B;
    case ippAlphaInPremul: return A * aB;
    case ippAlphaOutPremul: return A * (1 - aB);
    case ippAlphaATopPremul: return A * aB + (1 - aA) * B;
    case ippAlphaXorPremul: return A * (1 - aB) + (1 - aA) * B;
    case ippAlphaPlusPremul: return A + B;
  }
  // A type without a formula yields -1, which no output byte can equal, so the comparison in the
  // caller fails.
  return -1;
}

TEST(OstrakitImage, AlphaCompCFollowsTheCompositingTableForEveryOperation) {
  auto& lib = Ostrakit::Default();
  // Includes both ends, their neighbours and the two values around the middle, where a shortcut
  // for dividing by 255 is most likely to be off by one.
  const Ipp8u alphas[] = {0, 1, 64, 127, 128, 200, 254, 255};
  // Premultiplied pixels (each colour byte at most its alpha) and a few others.
  const Ipp8u a4[] = {0, 0, 0, 0, 10, 20, 30, 40, 128, 64, 0, 128, 255, 255, 255, 255, 17, 200, 3, 250};
  const Ipp8u b4[] = {255, 128, 0, 255, 1, 2, 3, 4, 100, 100, 100, 100, 0, 0, 0, 0, 240, 30, 90, 250};
  // Steps through the operations by number, which relies on the enumerators being consecutive.
  for (int t = ippAlphaOver; t <= ippAlphaPlusPremul; ++t) {
    for (Ipp8u al1 : alphas) {
      for (Ipp8u al2 : alphas) {
        Ipp8u out4[20], out3[15];
        const auto type = static_cast<IppiAlphaType>(t);
        ASSERT_EQ(lib.ippiAlphaCompC_8u_C4R(a4, 20, al1, b4, 20, al2, out4, 20, {5, 1}, type), ippStsNoErr);
        // Reads the first 15 bytes of the same arrays as five three-byte pixels. The constant
        // alphas apply to every byte alike, so byte i has the same expected value in both layouts.
        ASSERT_EQ(lib.ippiAlphaCompC_8u_C3R(a4, 15, al1, b4, 15, al2, out3, 15, {5, 1}, type), ippStsNoErr);
        for (int i = 0; i < 20; ++i) {
          const double r = Composite(type, a4[i], al1 / 255.0, b4[i], al2 / 255.0);
          // In the default rounding mode nearbyint sends ties to even. Only an upper limit is
          // needed, because the formulas do not go below 0 for these inputs.
          const int want = static_cast<int>(std::min(255.0, std::nearbyint(r)));
          ASSERT_EQ(out4[i], want) << "type " << t << " alphas " << int(al1) << "," << int(al2) << " byte " << i;
          if (i < 15) {
            ASSERT_EQ(out3[i], want);
          }
        }
      }
    }
  }
}

TEST(OstrakitImage, AlphaCompCOverOnPremultipliedPixels) {
  auto& lib = Ostrakit::Default();
  // A half-transparent premultiplied red over opaque blue, both 0xAARRGGBB in memory order B, G, R, A.
  const Ipp8u red[4] = {0, 0, 128, 128}, blue[4] = {255, 0, 0, 255};
  Ipp8u out[4];
  // The weights come from the constant alphas, not from the fourth byte of a pixel, so the
  // half-transparent red does not let the blue show through here.
  ASSERT_EQ(lib.ippiAlphaCompC_8u_C4R(red, 4, 255, blue, 4, 255, out, 4, {1, 1}, ippAlphaOverPremul), ippStsNoErr);
  // A + (1 - 1) B: at full constant alpha the source replaces the destination.
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 0, 128, 128}));
  // A constant alpha of 128 as a cross-fade (plain over with the destination at 255).
  ASSERT_EQ(lib.ippiAlphaCompC_8u_C4R(red, 4, 128, blue, 4, 255, out, 4, {1, 1}, ippAlphaOver), ippStsNoErr);
  // The source weighs 128 / 255 and the destination the remaining 127 / 255. Blue is 255 * 127 /
  // 255 = 127, red is 128 * 128 / 255 = 64.25, giving 64, and the fourth byte is 64.25 + 127 =
  // 191.25, giving 191.
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{127, 0, 64, 191}));
  // Results that would pass 255 saturate.
  const Ipp8u white[4] = {255, 255, 255, 255};
  ASSERT_EQ(lib.ippiAlphaCompC_8u_C4R(white, 4, 200, white, 4, 200, out, 4, {1, 1}, ippAlphaPlus), ippStsNoErr);
  // Each side contributes 255 * 200 / 255 = 200, and the sum of 400 is cut to 255.
  EXPECT_EQ(out[0], 255);
  // The value 12 names no operation, so the call reports the bad type through its status.
  EXPECT_EQ(lib.ippiAlphaCompC_8u_C4R(white, 4, 1, white, 4, 1, out, 4, {1, 1}, static_cast<IppiAlphaType>(12)),
            ippStsAlphaTypeErr);
}

// ---------------------------------------------------------------------------
// Box filter.

TEST(OstrakitImage, FilterBoxIsTheRoundedMeanOfTheAnchoredMask) {
  auto& lib = Ostrakit::Default();
  struct Case {
    IppiSize Mask;
    IppiPoint Anchor;
  };
  // The anchor is the mask cell that lies on the output pixel. A 4 x 2 mask anchored at (3, 1)
  // covers x - 3 to x and y - 1 to y, while a 5 x 3 mask anchored at (0, 2) covers x to x + 4 and
  // y - 2 to y. The off-centre anchors would expose a filter that assumes the middle.
  const Case cases[] = {{{3, 3}, {1, 1}}, {{1, 1}, {0, 0}}, {{2, 1}, {0, 0}}, {{4, 2}, {3, 1}}, {{5, 3}, {0, 2}}};
  for (int n : {3, 4}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << n << " channels, mask " << c.Mask.width << "x" << c.Mask.height << " anchor "
                                      << c.Anchor.x << "," << c.Anchor.y);
      Image img(14, 9, n);
      FillPattern(img);
      // The filter works in place, so the expected means must come from a copy made before the
      // call.
      Image orig = img;
      // The region leaves room for the mask on every side.
      const int x0 = 4, y0 = 3, w = 5, h = 3;
      const auto box = n == 3 ? lib.ippiFilterBox_8u_C3IR : lib.ippiFilterBox_8u_C4IR;
      ASSERT_EQ(box(img.At(x0, y0), img.Step(), {w, h}, c.Mask, c.Anchor), ippStsNoErr);
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 14; ++x)
          for (int ch = 0; ch < n; ++ch) {
            // Outside the region the original byte is expected, so the filter may read its
            // surroundings but must not write to them.
            int want = orig.At(x, y)[ch];
            if (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h) {
              int sum = 0;
              for (int j = 0; j < c.Mask.height; ++j)
                for (int i = 0; i < c.Mask.width; ++i) sum += orig.At(x - c.Anchor.x + i, y - c.Anchor.y + j)[ch];
              want = static_cast<int>(std::nearbyint(static_cast<double>(sum) / (c.Mask.width * c.Mask.height)));
            }
            ASSERT_EQ(img.At(x, y)[ch], want) << x << "," << y << " channel " << ch;
          }
      EXPECT_TRUE(img.PaddingIntact());
    }
  }
}

TEST(OstrakitImage, FilterBoxTiesGoToEvenAndBadMasksAreRefused) {
  auto& lib = Ostrakit::Default();
  // Two-pixel means of 1, 2 -> 1.5 -> 2 and of 2, 3 -> 2.5 -> 2.
  Ipp8u row[12] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3};
  // The region is two pixels wide, but the second mean also reads the third pixel, just past the
  // region.
  ASSERT_EQ(lib.ippiFilterBox_8u_C3IR(row, 12, {2, 1}, {2, 1}, {0, 0}), ippStsNoErr);
  EXPECT_EQ(row[0], 2);
  EXPECT_EQ(row[3], 2);
  Ipp8u buf[64] = {};
  // A mask with no width covers no pixels, so there would be nothing to average.
  EXPECT_EQ(lib.ippiFilterBox_8u_C4IR(buf, 16, {1, 1}, {0, 3}, {0, 0}), ippStsMaskSizeErr);
  // The anchor has to be a cell of the mask: for width 3 that means 0 to 2, so 3 is one too far,
  // and the next call tries a negative row.
  EXPECT_EQ(lib.ippiFilterBox_8u_C4IR(buf, 16, {1, 1}, {3, 3}, {3, 0}), ippStsAnchorErr);
  EXPECT_EQ(lib.ippiFilterBox_8u_C4IR(buf, 16, {1, 1}, {3, 3}, {0, -1}), ippStsAnchorErr);
}

}  // namespace
