// The row kernels: the vector and the plain paths give the same pixels on the
// same inputs (unaligned starts, every remainder), and both give the values of
// the formulas on chosen pixels; the gradient ramp and the start-up tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graphics/pixel_kernels.h"

namespace {

// The kernel path is one global choice, so a guard holds it for a scope and puts the former path
// back at the end, also when a failed ASSERT returns early. The old path is read in the
// initialiser list, before the body changes it.
class KernelPathGuard {
 public:
  explicit KernelPathGuard(TKernelPath P) : FOld(GetKernelPath()) { SetKernelPath(P); }
  ~KernelPathGuard() { SetKernelPath(FOld); }

 private:
  TKernelPath FOld;
};

// A fixed seed gives the same bytes on each run, so a failure can be repeated from the count and
// offset in its message.
std::vector<std::uint8_t> RandomBytes(std::size_t N, unsigned Seed) {
  std::mt19937 rng(Seed);
  std::vector<std::uint8_t> v(N);
  // Mostly random bytes, with the extremes that saturate often enough.
  for (auto& b : v) {
    // About one byte in ten is forced to 0 and one in ten to 255; purely random bytes would hit
    // each of them only once in 256.
    const unsigned r = rng() % 10;
    b = r == 0 ? 0 : r == 1 ? 255 : static_cast<std::uint8_t>(rng());
  }
  return v;
}

// A kernel run over a source and a destination buffer of the same length;
// Offset shifts both starts by bytes so that loads are unaligned.
using TKernelRun = std::function<void(const std::uint8_t* Src, std::uint8_t* Dst, int Count)>;

// BytesPerPixel sizes the buffers, 3 for the 24-bit rows and 4 for the others; Run hides the
// differing arguments so that one loop can drive all the kernels.
struct TKernelCase {
  const char* Name;
  int BytesPerPixel;
  TKernelRun Run;
};

TPixelARGB* P32(std::uint8_t* P) { return reinterpret_cast<TPixelARGB*>(P); }
const TPixelARGB* P32(const std::uint8_t* P) { return reinterpret_cast<const TPixelARGB*>(P); }

const TPixelARGB kPattern[4] = {0x80FF0010, 0x01020304, 0xFFFFFFFF, 0x7F00807F};
// One value goes to each pixel, so the table must be at least as long as the longest row: 40
// entries for 37 pixels. Values below 0 and above 255 are mixed in to exercise the clamping.
const std::int32_t kIntensity[40] = {-5,  0,  1,   127, 128, 255, 256, 1000, -1000, 3,  9,  77, 200, 254,
                                     300, 12, 13,  14,  15,  16,  17,  18,   19,    20, 21, 22, 23,  24,
                                     25,  26, 255, 0,   -1,  64,  65,  66,   67,    68, 69, 70};

std::vector<TKernelCase> KernelCases() {
  return {
      {"BlendRow24", 3,
       [](const std::uint8_t* s, std::uint8_t* d, int n) {
         // Both constants hold a 16-bit lane for each channel, the lowest for the first byte. Lane
         // 0 adds 16 and weighs the pixel by 32 / 256, lane 1 adds 255 with 128 / 256, and lane 2
         // adds 64 with the full 256 / 256.
         BlendRow24(s, d, n, 0x0000004000FF0010ull, 0x0000010000800020ull);
       }},
      {"BlendRow24 heavy weights", 3,
       [](const std::uint8_t* s, std::uint8_t* d, int n) {
         // Values beyond the normal range: a colour lane of 0x012C = 300 and weights of 0x4000 and
         // 0xFFFF, far above 256. The two paths must agree on these as well.
         BlendRow24(s, d, n, 0x00000000012C00FFull, 0x0000FFFF40000100ull);
       }},
      {"BlendRow32", 4,
       [](const std::uint8_t* s, std::uint8_t* d, int n) {
         // Here the colour lanes are already multiplied by their weight and not yet shifted. The
         // top lanes reach the edge of 16 bits: 0x7F80 + 255 x 0x81 = 32640 + 32895 = 65535.
         BlendRow32(P32(s), P32(d), n, 0x7F807F80007F0000ull, 0x0081008101000081ull);
       }},
      {"FillRow32Own", 4, [](const std::uint8_t*, std::uint8_t* d, int n) { FillRow32Own(P32(d), 0xA1B2C3D4, n); }},
      {"ScaleRow32 small", 4, [](const std::uint8_t* s, std::uint8_t* d, int n) { ScaleRow32(P32(s), P32(d), n, 77); }},
      {"ScaleRow32 large", 4,
       [](const std::uint8_t* s, std::uint8_t* d, int n) { ScaleRow32(P32(s), P32(d), n, 65535); }},
      {"FillPatternRow32", 4,
       [](const std::uint8_t*, std::uint8_t* d, int n) { FillPatternRow32(kPattern, P32(d), n); }},
      {"AddPatternRow32", 4,
       [](const std::uint8_t* s, std::uint8_t* d, int n) { AddPatternRow32(P32(s), P32(d), n, kPattern); }},
      {"SubPatternRow32", 4,
       [](const std::uint8_t* s, std::uint8_t* d, int n) { SubPatternRow32(P32(s), P32(d), n, kPattern); }},
      {"BlendPremulRows", 4,
       [](const std::uint8_t* s, std::uint8_t* d, int n) { BlendPremulRows(s, d, n, 1, 0, 0, 173); }},
      {"BlendPremulRowsOpaque", 4,
       [](const std::uint8_t* s, std::uint8_t* d, int n) { BlendPremulRowsOpaque(s, d, n, 1, 0, 0); }},
      {"LerpRows", 4, [](const std::uint8_t* s, std::uint8_t* d, int n) { LerpRows(s, d, n, 1, 0, 0, 97); }},
      {"LerpRows extrapolating", 4,
       [](const std::uint8_t* s, std::uint8_t* d, int n) { LerpRows(s, d, n, 1, 0, 0, 700); }},
      {"AddIntensityRow32", 4,
       [](const std::uint8_t* s, std::uint8_t* d, int n) { AddIntensityRow32(P32(s), P32(d), n, kIntensity); }},
  };
}

// Counts from 0 to 37 cover the empty row, rows too short for a vector step and the various
// remainders after one. Whole buffers are compared, spare bytes included, so a write past the row
// by one path alone shows up too.
TEST(PixelKernels, VectorAndPlainPathsGiveTheSamePixels) {
  for (const TKernelCase& k : KernelCases()) {
    for (int count = 0; count <= 37; ++count) {
      for (int offset : {0, 1, 3}) {
        // The 8 spare bytes leave room for the offset: at 3, five bytes still lie behind the row.
        const std::size_t bytes = static_cast<std::size_t>(count) * k.BytesPerPixel + 8;
        const auto src = RandomBytes(bytes, 11u * count + offset);
        const auto dst = RandomBytes(bytes, 7u * count + offset + 1000);
        // Both runs start from equal copies of the destination, because the blending kernels read
        // it as well as write it.
        std::vector<std::uint8_t> outVector = dst, outScalar = dst;
        {
          KernelPathGuard g(TKernelPath::Vector);
          k.Run(src.data() + offset, outVector.data() + offset, count);
        }
        {
          KernelPathGuard g(TKernelPath::Scalar);
          k.Run(src.data() + offset, outScalar.data() + offset, count);
        }
        ASSERT_EQ(outVector, outScalar) << k.Name << " count " << count << " offset " << offset;
      }
    }
  }
}

// Chosen pixels against the formulas, run through both paths (16 equal pixels
// so that the vector steps run too).
class KernelFormulas : public ::testing::TestWithParam<TKernelPath> {};

// Each case runs once as sixteen calls of one pixel and once as a row of sixteen, so the code for
// single pixels and the vector steps meet the same expected value.
TEST_P(KernelFormulas, ThirtyTwoBitRowKernels) {
  KernelPathGuard g(GetParam());
  struct Case {
    const char* Name;
    TPixelARGB Src, Dst;
    std::function<void(const TPixelARGB*, TPixelARGB*, int)> Run;
    TPixelARGB Want;
  };
  // clang-format off
  const Case cases[] = {
      // (c x a + p x (256 - a)) shr 8 with a = 128, colour 0xFFFFFFFF over 0xFF000000.
      {"BlendRow32 half white over black", 0xFF000000, 0, [](const TPixelARGB* s, TPixelARGB* d, int n) {
         // Multiplying by 0x0001000100010001 copies a number into all four lanes. Each colour lane
         // is 255 x 128 = 32640, and 32640 shr 8 = 127 = 0x7F; alpha adds 255 x 128 from the
         // destination, and 65280 shr 8 = 255.
         BlendRow32(s, d, n, 255ull * 128 * 0x0001000100010001ull, 128 * 0x0001000100010001ull);
       }, 0xFF7F7F7F},
      {"ScaleRow32 by 1.5 saturates", 0x80C04020, 0,
       [](const TPixelARGB* s, TPixelARGB* d, int n) { ScaleRow32(s, d, n, 384); }, 0xC0FF6030},
      {"AddPattern saturates", 0x80C0FF00, 0, [](const TPixelARGB* s, TPixelARGB* d, int n) {
         const TPixelARGB p[4] = {0x80808001, 0x80808001, 0x80808001, 0x80808001};
         AddPatternRow32(s, d, n, p);
       }, 0xFFFFFF01},
      {"SubPattern stops at zero", 0x80C0FF00, 0, [](const TPixelARGB* s, TPixelARGB* d, int n) {
         // Byte by byte without a borrow between channels: 0x80 - 0x90 stops at 0, 0xC0 - 0x10 =
         // 0xB0, 0xFF - 0x90 = 0x6F and 0 - 1 stops at 0.
         const TPixelARGB p[4] = {0x90109001, 0x90109001, 0x90109001, 0x90109001};
         SubPatternRow32(s, d, n, p);
       }, 0x00B06F00},
      {"AddIntensity clamps the value first", 0x10F00000, 0, [](const TPixelARGB* s, TPixelARGB* d, int n) {
         // 20 is 0x14 and goes to alpha as well: 0x10 + 0x14 = 0x24, 0xF0 + 0x14 stops at 0xFF,
         // and the two zero bytes become 0x14.
         std::vector<std::int32_t> v(static_cast<std::size_t>(n), 20);
         AddIntensityRow32(s, d, n, v.data());
       }, 0x24FF1414},
      // A fully transparent premultiplied source leaves the destination.
      {"Opaque over with a clear source", 0x00000000, 0xFF8040C0, [](const TPixelARGB* s, TPixelARGB* d, int n) {
         // The d + 1 of the formula below is what keeps the destination exact here: floor(129 x
         // 255 / 256) = 128, where floor(128 x 255 / 256) would lose one and give 127.
         BlendPremulRowsOpaque(reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<std::uint8_t*>(d), n, 1, 0,
                               0);
       }, 0xFF8040C0},
      // s' = floor(s x 128 / 256) = 0x40402010; out = s' + floor((d + 1) x (255 - 64) / 256).
      {"Premultiplied over at alpha 128", 0x80804020, 0x40204080, [](const TPixelARGB* s, TPixelARGB* d, int n) {
         // For alpha, floor(65 x 191 / 256) = 48 = 0x30, and 0x40 + 0x30 = 0x70. For the lowest
         // byte, floor(129 x 191 / 256) = 96 = 0x60, and 0x10 + 0x60 = 0x70.
         BlendPremulRows(reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<std::uint8_t*>(d), n, 1, 0, 0, 128);
       }, 0x70585070},
      // The cross-fade ignores the source alpha: halfway between the bytes.
      {"Lerp by 128", 0x00FF0000, 0xFF00FF10, [](const TPixelARGB* s, TPixelARGB* d, int n) {
         // Between 0 and 255 the halfway value 127.5 goes down to 127 = 0x7F in either direction,
         // and from 16 towards 0 it is 8.
         LerpRows(reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<std::uint8_t*>(d), n, 1, 0, 0, 128);
       }, 0x7F7F7F08},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<TPixelARGB> src(16, c.Src), dst(16, c.Dst);
    for (int i = 0; i < 16; ++i) c.Run(src.data() + i, dst.data() + i, 1);  // single pixels
    for (TPixelARGB p : dst) EXPECT_EQ(p, c.Want) << c.Name << " (one pixel a call)";
    // A fresh destination, since the calls above have overwritten the first one and several
    // kernels blend with what is there.
    std::vector<TPixelARGB> dst2(16, c.Dst);
    c.Run(src.data(), dst2.data(), 16);
    for (TPixelARGB p : dst2) EXPECT_EQ(p, c.Want) << c.Name << " (a row)";
  }
}

TEST_P(KernelFormulas, TwentyFourBitBlendUsesTwoFloors) {
  KernelPathGuard g(GetParam());
  // out = floor(c x a / 256) + floor(p x (256 - a) / 256) with a = 128, c = p = 1:
  // 0 + 0, where the 32-bit blend would give 1.
  std::vector<std::uint8_t> row(16 * 3, 1);
  // The colour term arrives already shifted, so floor(1 x 128 / 256) = 0 is passed as 0. Source
  // and destination are the same row: the kernel must also work in place.
  BlendRow24(row.data(), row.data(), 16, 0, 128 * 0x0001000100010001ull);
  for (std::uint8_t b : row) EXPECT_EQ(b, 0);
  // Colour lane 2 at 200 and weight 256 on lanes 0 and 1 keep those bytes.
  std::vector<std::uint8_t> px(16 * 3);
  for (int i = 0; i < 16; ++i) {
    px[3 * i] = 10;
    px[3 * i + 1] = 20;
    px[3 * i + 2] = 100;
  }
  // Lane 2 has weight 0, so its old 100 vanishes and 200 takes its place. Three different bytes a
  // pixel would expose a vector step that lets the channels slip, as pixels of 3 bytes do not line
  // up with its registers.
  BlendRow24(px.data(), px.data(), 16, 200ull << 32, 0x0000000001000100ull);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(px[3 * i], 10);
    EXPECT_EQ(px[3 * i + 1], 20);
    EXPECT_EQ(px[3 * i + 2], 200);
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, KernelFormulas, ::testing::Values(TKernelPath::Vector, TKernelPath::Scalar),
                         [](const auto& I) {
                           return std::string(I.param == TKernelPath::Vector ? "Vector" : "Scalar");
                         });

TEST(PixelKernels, FillColumnAndLibraryFillWriteOnlyTheirPixels) {
  // Only the middle column is filled, so the zeros on both sides reveal a wrong stride. The stride
  // is in bytes, and sizeof is cast to a signed type before the minus because negating an unsigned
  // size would wrap.
  TPixelARGB buf[5][3] = {};
  // Bottom-up: start at the last row, negative stride.
  FillColumn32(&buf[4][1], 0x12345678, 5, -static_cast<std::ptrdiff_t>(sizeof buf[0]));
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(buf[y][1], 0x12345678u);
    EXPECT_EQ(buf[y][0], 0u);
    EXPECT_EQ(buf[y][2], 0u);
  }
  std::vector<TPixelARGB> row(40, 7);
  // The fill covers indices 1 to 37; the 7s at 0 and 38 stand guard on either side.
  FillRow32(row.data() + 1, 0xDEADBEEF, 37);
  EXPECT_EQ(row[0], 7u);
  for (int i = 1; i <= 37; ++i) EXPECT_EQ(row[static_cast<std::size_t>(i)], 0xDEADBEEFu);
  EXPECT_EQ(row[38], 7u);
}

TEST(GradientRamp, LinearRampReachesBothEnds) {
  TGradientEntry t[256];
  const float start[4] = {0, 0, 0, 0};
  // 128 x 255 spread over the 255 steps between 256 entries is exactly 128 a step, so the entries
  // can be compared without tolerance. The end value 32640 still fits a signed 16-bit entry.
  const float delta[4] = {128 * 255.0f, 128 * 255.0f, 0, -128 * 255.0f};
  BuildGradientRamp(t, 256, start, delta, 0, 0);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(t[i].C[0], 128 * i) << i;
    ASSERT_EQ(t[i].C[2], 0);
    ASSERT_EQ(t[i].C[3], -128 * i);
  }
  EXPECT_EQ(t[255].C[1], 32640);
}

TEST(GradientRamp, EveryShapeStartsAtZeroAndEndsAtOne) {
  const float start[4] = {0, 0, 0, 0};
  const float delta[4] = {10000, 10000, 10000, 10000};
  struct Case {
    int Count;
    float Shape;
    int Flags;
  };
  // Positive, negative and zero shapes run with flags 0 and 2. The ramp of 2 entries consists of
  // nothing but its two ends.
  const Case cases[] = {{256, 0.5f, 0}, {256, -0.5f, 0}, {17, 1.5f, 2}, {17, -1.5f, 2}, {100, 0, 0}, {2, 0.3f, 0}};
  for (const Case& c : cases) {
    std::vector<TGradientEntry> t(static_cast<std::size_t>(c.Count));
    BuildGradientRamp(t.data(), c.Count, start, delta, c.Shape, c.Flags);
    EXPECT_EQ(t.front().C[0], 0) << c.Count << " " << c.Shape;
    EXPECT_EQ(t.back().C[0], 10000) << c.Count << " " << c.Shape;
    // Equal neighbours are allowed: a curved ramp may move by less than one unit between two
    // entries.
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_GE(t[i].C[0], t[i - 1].C[0]) << "monotonic";
  }
  // The bump shape (t - 2)^2 t^2 is 1 at t = 1 and 0 at t = 0, 0.5625 halfway.
  TGradientEntry b[3];
  BuildGradientRamp(b, 3, start, delta, 0, 1);
  EXPECT_EQ(b[0].C[0], 0);
  EXPECT_EQ(b[1].C[0], 5625);
  EXPECT_EQ(b[2].C[0], 10000);
}

// With one entry the position i / (count - 1) would be 0 / 0. The first channel must stay at 100
// with none of its delta of 5000 added, and starts of 40000 and -40000 stop at the 16-bit limits.
TEST(GradientRamp, OneEntryAndSaturation) {
  // A ramp of one entry has no step: it holds its start, never NaN.
  TGradientEntry one[1];
  const float start[4] = {100, 40000, -40000, 0};
  const float delta[4] = {5000, 0, 0, 0};
  BuildGradientRamp(one, 1, start, delta, 0.7f, 2);
  EXPECT_EQ(one[0].C[0], 100);
  EXPECT_EQ(one[0].C[1], 32767);
  EXPECT_EQ(one[0].C[2], -32768);
}

// Each of the four curves maps 0 to 0 and 256 to 256, so its row needs 257 entries. Curve 0
// returns its index unchanged, while the later ones raise low coverage: 64 becomes 128 on curve 3.
TEST(StartupTables, EdgeCoverageAndCornerConstants) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(EdgeCoverage[k][0], 0);
    EXPECT_EQ(EdgeCoverage[k][256], 256);
  }
  EXPECT_EQ(EdgeCoverage[0][77], 77);
  EXPECT_EQ(EdgeCoverage[3][64], 128);  // 256 x sqrt(1/4)
  EXPECT_EQ(EdgeCoverage[2][32], 64);   // 256 x (1/8)^(2/3)
  EXPECT_FLOAT_EQ(CornerTension, 0.44771525f);
  EXPECT_FLOAT_EQ(CornerSqrt2, 1.4142135f);
}

}  // namespace
