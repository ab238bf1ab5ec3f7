// Resizing with the square-pixel model (xd = xFactor x xs + xShift over pixel
// edges): the interpolations the surfaces use, regions of interest on both
// sides, sub-pixel edges, and the sizing call and status codes.
#include <gtest/gtest.h>

#include <vector>

#include "ostrakit_test_support.h"

namespace {

using zt::test::FillPattern;
using zt::test::Image;
using zt::test::Ostrakit;
using zt::test::Pattern;

struct Resizer {
  Ostrakit& Lib = Ostrakit::Default();

  // Resizes srcRoi of Src into dstRoi of Dst with a work buffer sized by the library.
  IppStatus operator()(Image& src, IppiRect srcRoi, Image& dst, IppiRect dstRoi, double xf, double yf, double xs,
                       double ys, int interpolation) {
    int size = 0;
    const IppStatus st = Lib.ippiResizeGetBufSize(srcRoi, dstRoi, src.N, interpolation, &size);
    if (st != ippStsNoErr) return st;
    std::vector<Ipp8u> buffer(size);
    const IppiSize srcSize{src.Width, src.Height};
    switch (src.N) {
      case 1:
        return Lib.ippiResizeSqrPixel_8u_C1R(src.Origin(), srcSize, src.Step(), srcRoi, dst.Origin(), dst.Step(),
                                             dstRoi, xf, yf, xs, ys, interpolation, buffer.data());
      case 3:
        return Lib.ippiResizeSqrPixel_8u_C3R(src.Origin(), srcSize, src.Step(), srcRoi, dst.Origin(), dst.Step(),
                                             dstRoi, xf, yf, xs, ys, interpolation, buffer.data());
      default:
        return Lib.ippiResizeSqrPixel_8u_C4R(src.Origin(), srcSize, src.Step(), srcRoi, dst.Origin(), dst.Step(),
                                             dstRoi, xf, yf, xs, ys, interpolation, buffer.data());
    }
  }
};

IppiRect Whole(const Image& i) { return {0, 0, i.Width, i.Height}; }

const int kAlgorithms[] = {IPPI_INTER_NN, IPPI_INTER_LINEAR, IPPI_INTER_SUPER, IPPI_INTER_LANCZOS};

TEST(OstrakitResize, FactorOneReproducesTheSourceWithEveryAlgorithm) {
  Resizer resize;
  for (int n : {1, 3, 4}) {
    for (int algo : kAlgorithms) {
      for (int edge : {0, IPPI_SUBPIXEL_EDGE}) {
        SCOPED_TRACE(testing::Message() << n << " channels, algorithm " << algo << " edge " << edge);
        Image src(7, 5, n, 0, /*bottomUp=*/true), dst(7, 5, n, 0x33);
        FillPattern(src);
        ASSERT_EQ(resize(src, Whole(src), dst, Whole(dst), 1, 1, 0, 0, algo | edge), ippStsNoErr);
        for (int y = 0; y < 5; ++y)
          for (int x = 0; x < 7; ++x)
            for (int c = 0; c < n; ++c) ASSERT_EQ(dst.At(x, y)[c], Pattern(x, y, c)) << x << "," << y;
        EXPECT_TRUE(dst.PaddingIntact());
      }
    }
  }
}

TEST(OstrakitResize, WeightsSumToOneForAnyFactorAndShift) {
  // A flat image stays flat: every algorithm's taps are normalised, and no tap
  // reaches outside the source region (whose frame is another value).
  Resizer resize;
  const double factors[] = {1.0 / 3, 0.3, 0.77, 1.5, 2.25, 4.0};
  for (int n : {1, 3, 4}) {
    Image src(13, 11, n, 0);
    for (int y = 1; y < 10; ++y)
      for (int x = 1; x < 12; ++x)
        for (int c = 0; c < n; ++c) src.At(x, y)[c] = static_cast<Ipp8u>(90 + c);
    for (int algo : kAlgorithms)
      for (double fx : factors)
        for (double fy : {0.5, 1.25}) {
          SCOPED_TRACE(testing::Message() << n << " channels, algorithm " << algo << ", factors " << fx << " " << fy);
          Image dst(40, 20, n, 0, /*bottomUp=*/n == 3);
          for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
              for (int c = 0; c < n; ++c) dst.At(x, y)[c] = static_cast<Ipp8u>(90 + c);
          ASSERT_EQ(resize(src, {1, 1, 11, 9}, dst, {2, 1, 30, 17}, fx, fy, 0.37, -0.6, algo | IPPI_SUBPIXEL_EDGE),
                    ippStsNoErr);
          for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
              for (int c = 0; c < n; ++c) ASSERT_EQ(dst.At(x, y)[c], 90 + c) << x << "," << y;
          EXPECT_TRUE(dst.PaddingIntact());
        }
  }
}

TEST(OstrakitResize, NearestNeighbourTakesThePixelUnderTheCentre) {
  Resizer resize;
  Image src(4, 3, 3);
  FillPattern(src);
  // Doubling: every source pixel becomes a 2 x 2 block.
  Image big(8, 6, 3);
  ASSERT_EQ(resize(src, Whole(src), big, Whole(big), 2, 2, 0, 0, IPPI_INTER_NN), ippStsNoErr);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(big.At(x, y)[1], Pattern(x / 2, y / 2, 1)) << x << "," << y;
  // Halving: the centre of destination pixel d lies in source pixel 2d + 1.
  Image small(2, 1, 3);
  ASSERT_EQ(resize(big, Whole(big), small, Whole(small), 0.5, 0.5, 0, 0, IPPI_INTER_NN), ippStsNoErr);
  EXPECT_EQ(small.At(0, 0)[2], big.At(1, 1)[2]);
  EXPECT_EQ(small.At(1, 0)[2], big.At(3, 1)[2]);
}

TEST(OstrakitResize, SuperSamplingAveragesTheCoveredAreaTiesToEven) {
  Resizer resize;
  Image src(6, 3, 1);
  // 2 x 2 blocks with means 1.5 (-> 2), 2.5 (-> 2) and 200.25 (-> 200); the last row is cut off.
  const Ipp8u rows[3][6] = {{1, 2, 2, 3, 200, 200}, {1, 2, 2, 3, 200, 201}, {9, 9, 9, 9, 9, 9}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) src.At(x, y)[0] = rows[y][x];
  Image dst(3, 1, 1, 0x44);
  ASSERT_EQ(resize(src, {0, 0, 6, 2}, dst, Whole(dst), 0.5, 0.5, 0, 0, IPPI_INTER_SUPER), ippStsNoErr);
  EXPECT_EQ(dst.At(0, 0)[0], 2);
  EXPECT_EQ(dst.At(1, 0)[0], 2);
  EXPECT_EQ(dst.At(2, 0)[0], 200);

  // A third: the mean of each 3 x 3 block, per channel.
  Image src4(9, 3, 4), dst4(3, 1, 4);
  FillPattern(src4);
  ASSERT_EQ(resize(src4, Whole(src4), dst4, Whole(dst4), 1.0 / 3, 1.0 / 3, 0, 0, IPPI_INTER_SUPER), ippStsNoErr);
  for (int bx = 0; bx < 3; ++bx)
    for (int c = 0; c < 4; ++c) {
      int sum = 0;
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) sum += Pattern(bx * 3 + x, y, c);
      EXPECT_NEAR(dst4.At(bx, 0)[c], sum / 9.0, 0.5) << bx << " channel " << c;
    }
}

TEST(OstrakitResize, OnlyTheSourceRegionIsReadAndOnlyTheDestinationRegionWritten) {
  Resizer resize;
  // A 2 x 2 region of 100 inside a frame of 0: enlarging it with Lanczos and
  // linear taps that reach past the region repeats its edge instead.
  Image src(6, 6, 1, 0);
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 4; ++x) src.At(x, y)[0] = 100;
  for (int algo : kAlgorithms) {
    SCOPED_TRACE(algo);
    Image dst(10, 10, 1, 7);
    // The region [2, 4) maps to [1, 9) with factor 4 and shift -7; the
    // destination region cuts the last two columns off.
    ASSERT_EQ(resize(src, {2, 2, 2, 2}, dst, {0, 0, 7, 10}, 4, 4, -7, -7, algo), ippStsNoErr);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const bool written = x >= 1 && x < 7 && y >= 1 && y < 9;
        ASSERT_EQ(dst.At(x, y)[0], written ? 100 : 7) << x << "," << y;
      }
  }
}

TEST(OstrakitResize, SubpixelEdgesBlendPartlyCoveredPixels) {
  Resizer resize;
  Image src(4, 1, 1, 100);
  // Shifted by a quarter pixel the row covers [0.25, 4.25).
  Image hard(6, 1, 1, 0), soft(6, 1, 1, 0);
  ASSERT_EQ(resize(src, Whole(src), hard, Whole(hard), 1, 1, 0.25, 0, IPPI_INTER_NN), ippStsNoErr);
  ASSERT_EQ(resize(src, Whole(src), soft, Whole(soft), 1, 1, 0.25, 0, IPPI_INTER_NN | IPPI_SUBPIXEL_EDGE), ippStsNoErr);
  // Without: pixels whose centre is covered are written whole.
  EXPECT_EQ(std::vector<int>(hard.Row(0), hard.Row(0) + 6), (std::vector<int>{100, 100, 100, 100, 0, 0}));
  // With: the edge pixels get their covered fraction of the value over the old one.
  EXPECT_EQ(std::vector<int>(soft.Row(0), soft.Row(0) + 6), (std::vector<int>{75, 100, 100, 100, 25, 0}));
}

TEST(OstrakitResize, BufferSizingAndBadArgumentsGiveTheirStatus) {
  auto& lib = Ostrakit::Default();
  int size = 0;
  const IppiRect r{0, 0, 8, 8};
  EXPECT_EQ(lib.ippiResizeGetBufSize(r, r, 4, IPPI_INTER_LANCZOS | IPPI_SUBPIXEL_EDGE, &size), ippStsNoErr);
  EXPECT_GT(size, 0);
  EXPECT_EQ(lib.ippiResizeGetBufSize(r, r, 4, IPPI_INTER_NN, nullptr), ippStsNullPtrErr);
  EXPECT_EQ(lib.ippiResizeGetBufSize({0, 0, 0, 8}, r, 4, IPPI_INTER_NN, &size), ippStsSizeErr);
  EXPECT_EQ(lib.ippiResizeGetBufSize(r, {0, 0, 8, -1}, 4, IPPI_INTER_NN, &size), ippStsSizeErr);
  EXPECT_EQ(lib.ippiResizeGetBufSize(r, r, 2, IPPI_INTER_NN, &size), ippStsNumChannelsErr);
  EXPECT_EQ(lib.ippiResizeGetBufSize(r, r, 4, 3, &size), ippStsInterpolationErr);

  Image src(8, 8, 4, 5), dst(8, 8, 4, 9);
  std::vector<Ipp8u> buf(1 << 16);
  const IppiSize s{8, 8};
  auto call = [&](const Ipp8u* p, IppiSize ss, IppiRect sr, Ipp8u* d, IppiRect dr, double xf, double yf, int ip,
                  Ipp8u* b) {
    return lib.ippiResizeSqrPixel_8u_C4R(p, ss, src.Step(), sr, d, dst.Step(), dr, xf, yf, 0, 0, ip, b);
  };
  EXPECT_EQ(call(nullptr, s, r, dst.Origin(), r, 1, 1, 1, buf.data()), ippStsNullPtrErr);
  EXPECT_EQ(call(src.Origin(), s, r, nullptr, r, 1, 1, 1, buf.data()), ippStsNullPtrErr);
  EXPECT_EQ(call(src.Origin(), s, r, dst.Origin(), r, 1, 1, 1, nullptr), ippStsNullPtrErr);
  EXPECT_EQ(call(src.Origin(), {0, 8}, r, dst.Origin(), r, 1, 1, 1, buf.data()), ippStsSizeErr);
  EXPECT_EQ(call(src.Origin(), s, {0, 0, 8, 0}, dst.Origin(), r, 1, 1, 1, buf.data()), ippStsSizeErr);
  EXPECT_EQ(call(src.Origin(), s, r, dst.Origin(), {0, 0, -1, 8}, 1, 1, 1, buf.data()), ippStsSizeErr);
  EXPECT_EQ(call(src.Origin(), s, r, dst.Origin(), r, 0, 1, 1, buf.data()), ippStsResizeFactorErr);
  EXPECT_EQ(call(src.Origin(), s, r, dst.Origin(), r, 1, -2, 1, buf.data()), ippStsResizeFactorErr);
  EXPECT_EQ(call(src.Origin(), s, r, dst.Origin(), r, 1, 1, 32, buf.data()), ippStsInterpolationErr);
  // A source region outside the image is a warning that leaves the destination alone.
  EXPECT_EQ(call(src.Origin(), s, {8, 0, 4, 4}, dst.Origin(), r, 1, 1, 1, buf.data()), ippStsWrongIntersectROI);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.At(x, y)[0], 9);
}

}  // namespace
