// The one-dimensional entry points of the signal-processing library against
// their published formulas: results, rounding, saturation, status codes, and
// the edge lengths and alignments where the vector loops hand over to their
// scalar tails. The vector kernels run under every instruction-set cap.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "ostrakit_test_support.h"

namespace {

using zt::test::Ostrakit;

// NaN compares unequal to everything, itself included, so EXPECT_EQ cannot check a result that
// should be NaN. The tests use std::isnan for computed NaNs and SameBits where the exact bit
// pattern has to survive.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Lengths around the 8-, 16- and 32-value vector steps, and the offsets (in
// elements) that make the pointers unaligned.
const int kLengths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100};
// These count elements, not bytes, so the same offset shifts each type differently: 3 moves an
// Ipp8u pointer by 3 bytes, an Ipp32f pointer by 12 and an Ipp64s pointer by 24.
const int kOffsets[] = {0, 1, 3};

// A buffer with guard values around the region handed to the library, so that
// a write past either end shows.
template <typename T>
struct Guarded {
  // Counted in elements on each side. An overrun that lands further out than this misses the
  // guards and goes unnoticed here.
  static constexpr int kGuard = 8;
  // The vector first gets the guard value everywhere, then the middle is overwritten with fill.
  // With len 7 and offset 3 it holds 26 elements: 0 to 10 are front guard, 11 to 17 the region, 18
  // to 25 the tail guard. Choose a fill that differs from the expected result, so that an element
  // the library skipped shows up.
  Guarded(int len, int offset, T fill, T guard) : Data(len + offset + 2 * kGuard, guard), Len(len), Offset(offset) {
    for (int i = 0; i < len; ++i) (*this)[i] = fill;
  }
  T* Ptr() { return Data.data() + kGuard + Offset; }
  T& operator[](int i) { return Ptr()[i]; }
  // Pass the same guard value as to the constructor. It must also differ from what the tested call
  // writes, or an overrun would leave the guards looking untouched.
  bool GuardsIntact(T guard) const {
    // The offset elements belong to the front guard, so this side is kGuard + Offset long.
    // Comparing bytes with memcmp rather than values keeps the check exact for floats, where +0
    // and -0 compare equal.
    for (int i = 0; i < kGuard + Offset; ++i)
      if (std::memcmp(&Data[i], &guard, sizeof(T)) != 0) return false;
    for (std::size_t i = kGuard + Offset + Len; i < Data.size(); ++i)
      if (std::memcmp(&Data[i], &guard, sizeof(T)) != 0) return false;
    return true;
  }
  std::vector<T> Data;
  int Len, Offset;
};

// Stricter than == for zeros, since +0 and -0 differ in the sign bit, and usable for NaN, which
// matches when its bits are identical.
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// ---------------------------------------------------------------------------
// Status codes: a null pointer, and lengths below 1.

struct StatusCase {
  const char* Name;
  // Because one pointer serves as every source and destination, a null here makes all of them null
  // at once. A function that checks just one of its pointers would still pass, which is why the
  // test adds separate calls with a single null.
  std::function<IppStatus(Ostrakit&, void*, int)> Call;  // every pointer argument is the given one
};

// Each entry casts the untyped pointer to the element type its function wants and fills in
// harmless constants for the other arguments, so the pointer and the length are the sole things
// that can make the call fail. A newly tested entry point needs a line here to get its null and
// length checks.
std::vector<StatusCase> StatusCases() {
  using F = Ipp32f*;
  using S = Ipp32s*;
  return {
      {"ippsCopy_32f", [](Ostrakit& l, void* p, int n) { return l.ippsCopy_32f(F(p), F(p), n); }},
      {"ippsCopy_32s", [](Ostrakit& l, void* p, int n) { return l.ippsCopy_32s(S(p), S(p), n); }},
      {"ippsMove_8u", [](Ostrakit& l, void* p, int n) { return l.ippsMove_8u((Ipp8u*)p, (Ipp8u*)p, n); }},
      {"ippsZero_8u", [](Ostrakit& l, void* p, int n) { return l.ippsZero_8u((Ipp8u*)p, n); }},
      {"ippsZero_32s", [](Ostrakit& l, void* p, int n) { return l.ippsZero_32s(S(p), n); }},
      {"ippsSet_32s", [](Ostrakit& l, void* p, int n) { return l.ippsSet_32s(1, S(p), n); }},
      {"ippsSet_64s", [](Ostrakit& l, void* p, int n) { return l.ippsSet_64s(1, (Ipp64s*)p, n); }},
      {"ippsVectorSlope_32f", [](Ostrakit& l, void* p, int n) { return l.ippsVectorSlope_32f(F(p), n, 0, 1); }},
      {"ippsConvert_16s32f", [](Ostrakit& l, void* p, int n) { return l.ippsConvert_16s32f((Ipp16s*)p, F(p), n); }},
      {"ippsConvert_32f32s_Sfs",
       [](Ostrakit& l, void* p, int n) { return l.ippsConvert_32f32s_Sfs(F(p), S(p), n, ippRndNear, 0); }},
      {"ippsAddC_32f", [](Ostrakit& l, void* p, int n) { return l.ippsAddC_32f(F(p), 1, F(p), n); }},
      {"ippsAddC_32f_I", [](Ostrakit& l, void* p, int n) { return l.ippsAddC_32f_I(1, F(p), n); }},
      {"ippsSub_32f_I", [](Ostrakit& l, void* p, int n) { return l.ippsSub_32f_I(F(p), F(p), n); }},
      {"ippsSubCRev_32f", [](Ostrakit& l, void* p, int n) { return l.ippsSubCRev_32f(F(p), 1, F(p), n); }},
      {"ippsSubCRev_32f_I", [](Ostrakit& l, void* p, int n) { return l.ippsSubCRev_32f_I(1, F(p), n); }},
      {"ippsMul_32f", [](Ostrakit& l, void* p, int n) { return l.ippsMul_32f(F(p), F(p), F(p), n); }},
      {"ippsMul_32f_I", [](Ostrakit& l, void* p, int n) { return l.ippsMul_32f_I(F(p), F(p), n); }},
      {"ippsMulC_32f", [](Ostrakit& l, void* p, int n) { return l.ippsMulC_32f(F(p), 2, F(p), n); }},
      {"ippsMulC_32f_I", [](Ostrakit& l, void* p, int n) { return l.ippsMulC_32f_I(2, F(p), n); }},
      {"ippsExp_32f_A11", [](Ostrakit& l, void* p, int n) { return l.ippsExp_32f_A11(F(p), F(p), n); }},
      {"ippsSqr_32f", [](Ostrakit& l, void* p, int n) { return l.ippsSqr_32f(F(p), F(p), n); }},
      {"ippsSqr_32f_I", [](Ostrakit& l, void* p, int n) { return l.ippsSqr_32f_I(F(p), n); }},
      {"ippsSqrt_32f_A11", [](Ostrakit& l, void* p, int n) { return l.ippsSqrt_32f_A11(F(p), F(p), n); }},
      {"ippsSqrt_32f_A21", [](Ostrakit& l, void* p, int n) { return l.ippsSqrt_32f_A21(F(p), F(p), n); }},
      {"ippsAtan_32f_A11", [](Ostrakit& l, void* p, int n) { return l.ippsAtan_32f_A11(F(p), F(p), n); }},
      {"ippsThreshold_LT_32f_I", [](Ostrakit& l, void* p, int n) { return l.ippsThreshold_LT_32f_I(F(p), n, 0); }},
      {"ippsThreshold_GT_32f", [](Ostrakit& l, void* p, int n) { return l.ippsThreshold_GT_32f(F(p), F(p), n, 0); }},
      {"ippsThreshold_GT_32f_I", [](Ostrakit& l, void* p, int n) { return l.ippsThreshold_GT_32f_I(F(p), n, 0); }},
      {"ippsThreshold_GT_32s_I", [](Ostrakit& l, void* p, int n) { return l.ippsThreshold_GT_32s_I(S(p), n, 0); }},
      {"ippsOrC_32u_I", [](Ostrakit& l, void* p, int n) { return l.ippsOrC_32u_I(1, (Ipp32u*)p, n); }},
  };
}

TEST(OstrakitSignal, NullPointersAndBadLengthsGiveTheirStatusAndWriteNothing) {
  auto& lib = Ostrakit::Default();
  for (const auto& c : StatusCases()) {
    SCOPED_TRACE(c.Name);
    // 32 bytes are enough because the one call that should succeed uses length 1, and the widest
    // element in the table is 8 bytes. The values are nonzero so that a stray zeroing is visible.
    alignas(16) std::uint64_t buf[4] = {0x1111, 0x2222, 0x3333, 0x4444};
    const auto before = std::vector<std::uint64_t>(buf, buf + 4);
    EXPECT_EQ(c.Call(lib, nullptr, 4), ippStsNullPtrErr);
    EXPECT_EQ(c.Call(lib, buf, 0), ippStsSizeErr);
    EXPECT_EQ(c.Call(lib, buf, -1), ippStsSizeErr);
    // This has to come before the length 1 call below, which is allowed to change the buffer. It
    // covers the two calls with a bad length; the null call has no buffer to write to.
    EXPECT_EQ(std::vector<std::uint64_t>(buf, buf + 4), before);
    // IPP status codes are negative for errors and positive for warnings, so >= accepts a warning
    // caused by the arbitrary buffer contents. The call also shows that the earlier failures came
    // from the null or the length and not from another argument.
    EXPECT_GE(c.Call(lib, buf, 1), ippStsNoErr);
  }
  // One null among several pointers is enough.
  float x = 1;
  // The null is the second source here and the destination in the next call, with valid pointers
  // around it.
  EXPECT_EQ(lib.ippsMul_32f(&x, nullptr, &x, 1), ippStsNullPtrErr);
  EXPECT_EQ(lib.ippsCopy_32f(&x, nullptr, 1), ippStsNullPtrErr);
}

// ---------------------------------------------------------------------------
// Copy, move, zero, set.

TEST(OstrakitSignal, CopyAndMoveKeepEveryByte) {
  auto& lib = Ostrakit::Default();
  std::vector<Ipp32s> src(40);
  // Multiplying by 0x01010101 spreads i over all four bytes, so neighbouring elements differ and a
  // copy shifted by one element is caught.
  for (int i = 0; i < 40; ++i) src[i] = i * 0x01010101 - 7;
  Guarded<Ipp32s> dst(33, 1, 0, -99);
  ASSERT_EQ(lib.ippsCopy_32s(src.data() + 1, dst.Ptr(), 33), ippStsNoErr);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(dst[i], src[i + 1]);
  EXPECT_TRUE(dst.GuardsIntact(-99));

  // Negative zero, NaN and a subnormal (3e-42) could change if the copy went through float
  // arithmetic or a flushing mode. Comparing bits demands a plain transfer.
  std::vector<Ipp32f> fsrc = {1.5f, -0.0f, kNaN, kInf, 3e-42f};
  std::vector<Ipp32f> fdst(5, 0);
  ASSERT_EQ(lib.ippsCopy_32f(fsrc.data(), fdst.data(), 5), ippStsNoErr);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(SameBits(fsrc[i], fdst[i])) << i;

  // Overlapping moves in both directions, as the lists use them.
  std::vector<Ipp8u> bytes(32);
  for (int i = 0; i < 32; ++i) bytes[i] = static_cast<Ipp8u>(i);
  // The destination, bytes 3 to 22, overlaps the source, bytes 0 to 19, from above. A simple
  // ascending copy would overwrite byte 3 with 0 before reading it and repeat 0, 1, 2 along the
  // row. The second move goes down by 5, where a descending copy would fail in the same way.
  ASSERT_EQ(lib.ippsMove_8u(bytes.data(), bytes.data() + 3, 20), ippStsNoErr);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(bytes[i + 3], i);
  for (int i = 0; i < 32; ++i) bytes[i] = static_cast<Ipp8u>(i);
  ASSERT_EQ(lib.ippsMove_8u(bytes.data() + 5, bytes.data(), 20), ippStsNoErr);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(bytes[i], i + 5);
}

class OstrakitSignalPaths : public ::testing::TestWithParam<std::string> {
 protected:
  // The parameter is the name of an instruction-set cap, and each TEST_P body must take its
  // library from here. Ostrakit::Default() would run the same path for every parameter.
  Ostrakit& Lib() { return Ostrakit::WithIsa(GetParam()); }
};

TEST_P(OstrakitSignalPaths, ZeroAndSetFillExactlyTheirLength) {
  auto& lib = Lib();
  for (int len : kLengths) {
    for (int off : kOffsets) {
      SCOPED_TRACE(testing::Message() << "len " << len << " offset " << off);
      // The region starts as 0xAB and the guards as 0x5A, both nonzero, so a skipped byte and an
      // overrun byte are each visible after zeroing.
      Guarded<Ipp8u> b(len, off, 0xAB, 0x5A);
      ASSERT_EQ(lib.ippsZero_8u(b.Ptr(), len), ippStsNoErr);
      for (int i = 0; i < len; ++i) ASSERT_EQ(b[i], 0);
      EXPECT_TRUE(b.GuardsIntact(0x5A));

      Guarded<Ipp32s> z(len, off, 77, -5);
      ASSERT_EQ(lib.ippsZero_32s(z.Ptr(), len), ippStsNoErr);
      for (int i = 0; i < len; ++i) ASSERT_EQ(z[i], 0);
      EXPECT_TRUE(z.GuardsIntact(-5));

      Guarded<Ipp32s> s(len, off, 0, -5);
      ASSERT_EQ(lib.ippsSet_32s(static_cast<Ipp32s>(0xFF102030), s.Ptr(), len), ippStsNoErr);
      for (int i = 0; i < len; ++i) ASSERT_EQ(s[i], static_cast<Ipp32s>(0xFF102030));
      EXPECT_TRUE(s.GuardsIntact(-5));

      Guarded<Ipp64s> s64(len, off, 0, -5);
      // The two 32-bit halves differ, so a vector fill that repeats one half or swaps them fails.
      ASSERT_EQ(lib.ippsSet_64s(0x0123456789ABCDEFll, s64.Ptr(), len), ippStsNoErr);
      for (int i = 0; i < len; ++i) ASSERT_EQ(s64[i], 0x0123456789ABCDEFll);
      EXPECT_TRUE(s64.GuardsIntact(-5));
    }
  }
}

// ---------------------------------------------------------------------------
// Conversions.

TEST_P(OstrakitSignalPaths, Convert16s32fIsExactForEveryLengthAndAlignment) {
  auto& lib = Lib();
  for (int len : kLengths) {
    for (int off : kOffsets) {
      SCOPED_TRACE(testing::Message() << "len " << len << " offset " << off);
      Guarded<Ipp16s> src(len, off, 0, 0);
      // The pattern cycles through both Ipp16s extremes and a varying value, so sign extension is
      // tested in many vector positions. For i = 2 the varying value is 1954 - 30000 = -28046; for
      // i = 65 the sum 33505 no longer fits and the cast wraps it to -32031. Any Ipp16s fits a
      // float's 24-bit significand, hence the exact comparison.
      for (int i = 0; i < len; ++i)
        src[i] = static_cast<Ipp16s>(i % 3 == 0 ? -32768 : (i % 3 == 1 ? 32767 : i * 977 - 30000));
      Guarded<Ipp32f> dst(len, off, 0, 12345.0f);
      ASSERT_EQ(lib.ippsConvert_16s32f(src.Ptr(), dst.Ptr(), len), ippStsNoErr);
      for (int i = 0; i < len; ++i) ASSERT_EQ(dst[i], static_cast<float>(src[i])) << i;
      EXPECT_TRUE(dst.GuardsIntact(12345.0f));
    }
  }
}

TEST(OstrakitSignal, Convert32f32sRoundsScalesAndSaturates) {
  auto& lib = Ostrakit::Default();
  constexpr Ipp32s kMax = std::numeric_limits<Ipp32s>::max(), kMin = std::numeric_limits<Ipp32s>::min();
  // Out is the value after scaling, then rounding, then saturating, in that order. With scale 1,
  // 5.0 becomes 2.5 and rounds to 2, while 7.0 becomes 3.5 and rounds to 4. A negative scale
  // multiplies: 1.25 with scale -2 gives 5. NaN is expected to give 0.
  struct Case {
    float In;
    IppRoundMode Mode;
    int Scale;
    Ipp32s Out;
  };
  // clang-format off
  const Case cases[] = {
      // ties to even
      {0.5f, ippRndNear, 0, 0},      {1.5f, ippRndNear, 0, 2},     {2.5f, ippRndNear, 0, 2},
      {-0.5f, ippRndNear, 0, 0},     {-1.5f, ippRndNear, 0, -2},   {-2.5f, ippRndNear, 0, -2},
      {2.4999998f, ippRndNear, 0, 2}, {2.5000002f, ippRndNear, 0, 3}, {-0.0f, ippRndNear, 0, 0},
      // toward zero and away from zero on ties
      {-1.7f, ippRndZero, 0, -1},    {1.7f, ippRndZero, 0, 1},     {2.5f, ippRndFinancial, 0, 3},
      {-2.5f, ippRndFinancial, 0, -3}, {2.4f, ippRndFinancial, 0, 2},
      // scale factors: the value is divided by 2^scale before rounding
      {5.0f, ippRndNear, 1, 2},      {7.0f, ippRndNear, 1, 4},     {3.0f, ippRndNear, 2, 1},
      {1.25f, ippRndNear, -2, 5},    {-6.0f, ippRndNear, 2, -2},   {1000.0f, ippRndNear, 40, 0},
      // saturation and special values
      {3e9f, ippRndNear, 0, kMax},   {-3e9f, ippRndNear, 0, kMin}, {2147483520.0f, ippRndNear, 0, 2147483520},
      {1.0f, ippRndNear, -40, kMax}, {kInf, ippRndNear, 0, kMax},  {-kInf, ippRndZero, 0, kMin},
      {kNaN, ippRndNear, 0, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    // A start value that no case expects, so that results of 0, such as those for NaN or scale 40,
    // prove that the library wrote them.
    Ipp32s out = 12345;
    ASSERT_EQ(lib.ippsConvert_32f32s_Sfs(&c.In, &out, 1, c.Mode, c.Scale), ippStsNoErr);
    EXPECT_EQ(out, c.Out) << c.In << " mode " << c.Mode << " scale " << c.Scale;
  }
  // A whole row at once, odd length.
  const float row[] = {0.5f, 1.5f, 2.5f, 3.5f, -0.5f, 10.49f, -10.51f};
  Ipp32s out[7];
  ASSERT_EQ(lib.ippsConvert_32f32s_Sfs(row, out, 7, ippRndNear, 0), ippStsNoErr);
  EXPECT_EQ(std::vector<Ipp32s>(out, out + 7), (std::vector<Ipp32s>{0, 2, 2, 4, 0, 10, -11}));

  Ipp32s keep = 9;
  const float one = 1;
  // The value 7 is cast in as a mode the call has to refuse. The pointers and the length are
  // valid, so the status can come from the mode alone, and keep must hold its old value
  // afterwards.
  EXPECT_EQ(lib.ippsConvert_32f32s_Sfs(&one, &keep, 1, static_cast<IppRoundMode>(7), 0),
            ippStsRoundModeNotSupportedErr);
  EXPECT_EQ(keep, 9);
}

// ---------------------------------------------------------------------------
// Arithmetic: every value computed by the library equals the formula's, bit
// for bit, in the vector steps and the tails, in place and out of place.

struct ArithCase {
  const char* Name;
  std::function<IppStatus(Ostrakit&, const float* a, const float* b, float* dst, int len)> Call;
  // This is the reference the library has to match to the last bit, so it must work in float and
  // round once, as the kernel does. Computing in double or reordering the operations could change
  // the last bit.
  std::function<float(float a, float b)> Expect;  // b is the second source or the old destination
  bool InPlace;                                   // dst starts as a copy of b and is also a source
};

// The threshold formulas return the input when the comparison is false, which keeps NaN and leaves
// a zero of the other sign alone: +0 against the level -0 stays +0. The SSE min and max
// instructions return their second operand in both situations, so a kernel built on them depends
// on operand order.
std::vector<ArithCase> ArithCases() {
  return {
      {"AddC",
       [](Ostrakit& l, const float* a, const float*, float* d, int n) { return l.ippsAddC_32f(a, 0.375f, d, n); },
       [](float a, float) { return a + 0.375f; }, false},
      {"AddC_I",
       [](Ostrakit& l, const float*, const float*, float* d, int n) { return l.ippsAddC_32f_I(-1.25f, d, n); },
       [](float, float b) { return b + -1.25f; }, true},
      {"Sub_I", [](Ostrakit& l, const float* a, const float*, float* d, int n) { return l.ippsSub_32f_I(a, d, n); },
       [](float a, float b) { return b - a; }, true},
      {"SubCRev",
       [](Ostrakit& l, const float* a, const float*, float* d, int n) { return l.ippsSubCRev_32f(a, 1.0f, d, n); },
       [](float a, float) { return 1.0f - a; }, false},
      {"SubCRev_I",
       [](Ostrakit& l, const float*, const float*, float* d, int n) { return l.ippsSubCRev_32f_I(2.5f, d, n); },
       [](float, float b) { return 2.5f - b; }, true},
      {"Mul", [](Ostrakit& l, const float* a, const float* b, float* d, int n) { return l.ippsMul_32f(a, b, d, n); },
       [](float a, float b) { return a * b; }, false},
      {"Mul_I", [](Ostrakit& l, const float* a, const float*, float* d, int n) { return l.ippsMul_32f_I(a, d, n); },
       [](float a, float b) { return b * a; }, true},
      {"MulC",
       [](Ostrakit& l, const float* a, const float*, float* d, int n) { return l.ippsMulC_32f(a, -3.0f, d, n); },
       [](float a, float) { return a * -3.0f; }, false},
      {"MulC_I", [](Ostrakit& l, const float*, const float*, float* d, int n) { return l.ippsMulC_32f_I(0.1f, d, n); },
       [](float, float b) { return b * 0.1f; }, true},
      {"Sqr", [](Ostrakit& l, const float* a, const float*, float* d, int n) { return l.ippsSqr_32f(a, d, n); },
       [](float a, float) { return a * a; }, false},
      {"Sqr_I", [](Ostrakit& l, const float*, const float*, float* d, int n) { return l.ippsSqr_32f_I(d, n); },
       [](float, float b) { return b * b; }, true},
      {"Threshold_LT_I",
       [](Ostrakit& l, const float*, const float*, float* d, int n) { return l.ippsThreshold_LT_32f_I(d, n, 0.0f); },
       [](float, float b) { return b < 0.0f ? 0.0f : b; }, true},
      {"Threshold_GT",
       [](Ostrakit& l, const float* a, const float*, float* d, int n) { return l.ippsThreshold_GT_32f(a, d, n, 1.0f); },
       [](float a, float) { return a > 1.0f ? 1.0f : a; }, false},
      {"Threshold_GT_I",
       [](Ostrakit& l, const float*, const float*, float* d, int n) { return l.ippsThreshold_GT_32f_I(d, n, -0.0f); },
       [](float, float b) { return b > -0.0f ? -0.0f : b; }, true},
  };
}

// Deterministic in i and salt, so a failure repeats. The same index with another salt gives
// another value, which keeps the two sources different.
float SourceValue(int i, int salt) {
  // A spread of magnitudes and signs, with NaN, infinities and signed zeros mixed in.
  static const float specials[] = {kNaN, kInf, -kInf, 0.0f, -0.0f, 1e-40f, 3.0e38f};
  // One index in eleven gets a special value. With salt 1 these are i = 3, 14, 25 and so on: i = 3
  // gives -0 and i = 14 gives +infinity. With salt 2 they start at i = 6, so the two sources do
  // not have specials at the same index.
  if ((i * 7 + salt) % 11 == 0) return specials[(i + salt) % 7];
  // The unsigned product wraps by design and scatters the remainder over 0 to 20000, which becomes
  // -10000 to 10000. ldexp then scales it by a power of two from 2^-12 to 2^-4, which is exact for
  // these values.
  return std::ldexp(static_cast<float>((i * 2654435761u + salt * 40503u) % 20001) - 10000.0f, (i + salt) % 9 - 12);
}

TEST_P(OstrakitSignalPaths, ArithmeticMatchesTheFormulaBitForBit) {
  auto& lib = Lib();
  for (const auto& c : ArithCases()) {
    for (int len : kLengths) {
      for (int off : kOffsets) {
        SCOPED_TRACE(testing::Message() << c.Name << " len " << len << " offset " << off);
        Guarded<float> a(len, off, 0, 0), b(len, off, 0, 0), dst(len, off, 0, -777.0f);
        for (int i = 0; i < len; ++i) {
          a[i] = SourceValue(i, 1);
          b[i] = SourceValue(i, 2);
          // For in-place cases b stays behind as an untouched copy of the old destination. The
          // expected value is computed after the call, when dst no longer holds its input.
          dst[i] = c.InPlace ? b[i] : 0.0f;
        }
        ASSERT_EQ(c.Call(lib, a.Ptr(), b.Ptr(), dst.Ptr(), len), ippStsNoErr);
        for (int i = 0; i < len; ++i) {
          const float want = c.Expect(a[i], b[i]);
          // Two NaNs match whatever their sign and payload, since those can depend on operand
          // order. Everything else must agree in every bit, signed zeros included.
          ASSERT_TRUE(SameBits(dst[i], want) || (std::isnan(dst[i]) && std::isnan(want)))
              << "at " << i << ": " << dst[i] << " want " << want;
        }
        EXPECT_TRUE(dst.GuardsIntact(-777.0f));
      }
    }
  }
}

TEST_P(OstrakitSignalPaths, ThresholdsKeepNaNAndCompareSignedZerosAsEqual) {
  auto& lib = Lib();
  // Nine values: one vector step of eight and a tail of one.
  float v[9] = {kNaN, -0.0f, 0.0f, -1.0f, 2.0f, -kInf, kInf, 0.5f, kNaN};
  ASSERT_EQ(lib.ippsThreshold_LT_32f_I(v, 9, 0.0f), ippStsNoErr);
  EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[8]));
  EXPECT_TRUE(SameBits(v[1], -0.0f));  // -0 is not below +0
  EXPECT_EQ(v[3], 0.0f);
  EXPECT_EQ(v[5], 0.0f);
  EXPECT_EQ(v[6], kInf);

  // The comparison has to be signed. Read as unsigned, -5 and the minimum value would look larger
  // than 5 and be cut down to it. Values equal to the level stay as they are.
  Ipp32s s[11] = {-5, 0, 5, 6, 7, 100, std::numeric_limits<Ipp32s>::max(), std::numeric_limits<Ipp32s>::min(), 6, 5, 4};
  ASSERT_EQ(lib.ippsThreshold_GT_32s_I(s, 11, 5), ippStsNoErr);
  EXPECT_EQ(std::vector<Ipp32s>(s, s + 11),
            (std::vector<Ipp32s>{-5, 0, 5, 5, 5, 5, 5, std::numeric_limits<Ipp32s>::min(), 5, 5, 4}));
}

TEST_P(OstrakitSignalPaths, SqrtIsCorrectlyRoundedAndFlagsNegativeArguments) {
  auto& lib = Lib();
  for (int len : {1, 9, 17}) {
    std::vector<float> in(len), out(len);
    // IEEE 754 requires a correctly rounded square root, so std::sqrt is an exact reference and no
    // tolerance is needed.
    for (int i = 0; i < len; ++i) in[i] = static_cast<float>(i * i) + 0.3f * i;
    ASSERT_EQ(lib.ippsSqrt_32f_A11(in.data(), out.data(), len), ippStsNoErr);
    for (int i = 0; i < len; ++i) EXPECT_TRUE(SameBits(out[i], std::sqrt(in[i]))) << i;
    // The input is replaced by its own roots and compared with the A11 output, so both variants
    // are held to the same bits.
    ASSERT_EQ(lib.ippsSqrt_32f_A21(in.data(), in.data(), len), ippStsNoErr);  // in place
    for (int i = 0; i < len; ++i) EXPECT_TRUE(SameBits(in[i], out[i])) << i;
  }
  // One negative argument sits at index 2, in the first eight values, and one at index 9, after
  // them. The domain status is a warning: the other elements must still get their roots, as the
  // 8.0 at index 8 shows.
  float v[10] = {4, -0.0f, -1, 9, 16, 25, 36, 49, 64, -kInf};
  EXPECT_EQ(lib.ippsSqrt_32f_A11(v, v, 10), ippStsDomain);
  EXPECT_EQ(v[0], 2.0f);
  EXPECT_TRUE(SameBits(v[1], -0.0f));
  EXPECT_TRUE(std::isnan(v[2]) && std::isnan(v[9]));
  EXPECT_EQ(v[8], 8.0f);
  float z[2] = {-0.0f, 0.0f};
  EXPECT_EQ(lib.ippsSqrt_32f_A11(z, z, 2), ippStsNoErr);  // negative zero is not out of the domain
}

TEST_P(OstrakitSignalPaths, OrCSetsTheBitsInEveryValue) {
  auto& lib = Lib();
  for (int len : kLengths) {
    for (int off : kOffsets) {
      SCOPED_TRACE(testing::Message() << "len " << len << " offset " << off);
      // The top byte of the guard is 0xDE, so an OR that strays past the region turns it into 0xFF
      // and is noticed.
      Guarded<Ipp32u> p(len, off, 0, 0xDEADBEEF);
      for (int i = 0; i < len; ++i) p[i] = 0x00123456u * i;
      ASSERT_EQ(lib.ippsOrC_32u_I(0xFF000000u, p.Ptr(), len), ippStsNoErr);
      for (int i = 0; i < len; ++i) ASSERT_EQ(p[i], (0x00123456u * i) | 0xFF000000u);
      EXPECT_TRUE(p.GuardsIntact(0xDEADBEEF));
    }
  }
}

// Runs each TEST_P once per entry of AllIsas(). The entry itself becomes the test name suffix, so
// the strings must be unique and made of characters GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(AllPaths, OstrakitSignalPaths, ::testing::ValuesIn(zt::test::AllIsas()),
                         [](const auto& info) { return info.param; });

// ---------------------------------------------------------------------------
// Transcendental functions and the slope.

TEST(OstrakitSignal, ExpAndAtanMeetTheirAccuracyAndReportOverflow) {
  auto& lib = Ostrakit::Default();
  const float in[] = {0.0f, 1.0f, -1.0f, 10.0f, -20.0f, 0.5f, 88.0f, -50.0f, 2.0f};
  float out[9];
  ASSERT_EQ(lib.ippsExp_32f_A11(in, out, 9), ippStsNoErr);
  EXPECT_EQ(out[0], 1.0f);
  // Dividing by the reference checks the relative error, here 2^-11, or about 11 correct bits. An
  // absolute bound would say nothing about e^-50, which is near 2e-22. The largest input, 88,
  // gives about 1.7e38 and still fits a float.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(out[i] / std::exp(static_cast<double>(in[i])), 1.0, 1.0 / 2048) << in[i];

  const float big[] = {1.0f, 100.0f, kInf};
  float e[3];
  // e^100 is about 2.7e43, beyond the float range, so the status warns while the element is still
  // written as infinity. The next call passes just the infinite input, to show that an infinite
  // result alone does not raise the warning.
  EXPECT_EQ(lib.ippsExp_32f_A11(big, e, 3), ippStsOverflow);
  EXPECT_EQ(e[1], kInf);
  EXPECT_EQ(lib.ippsExp_32f_A11(big + 2, e, 1), ippStsNoErr);  // e^inf is exact, not an overflow

  const float t[] = {0.0f, 1.0f, -1.0f, kInf, -kInf, 1e-3f, 1e6f};
  float a[7];
  ASSERT_EQ(lib.ippsAtan_32f_A11(t, a, 7), ippStsNoErr);
  EXPECT_EQ(a[0], 0.0f);
  EXPECT_NEAR(a[1], std::numbers::pi / 4, 1e-6);
  EXPECT_NEAR(a[2], -std::numbers::pi / 4, 1e-6);
  EXPECT_NEAR(a[3], std::numbers::pi / 2, 1e-6);
  EXPECT_NEAR(a[4], -std::numbers::pi / 2, 1e-6);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(a[i], std::atan(static_cast<double>(t[i])), 1e-6) << t[i];
}

TEST(OstrakitSignal, VectorSlopeIsOffsetPlusSlopeTimesIndex) {
  auto& lib = Ostrakit::Default();
  float v[5];
  ASSERT_EQ(lib.ippsVectorSlope_32f(v, 5, 0.5f, 0.25f), ippStsNoErr);
  // Exact comparison works because 0.5, 0.25 and all five sums are exactly representable in
  // binary. The 1/255 ramp below is not, so it gets tolerances; entry 51 is 51/255 = 0.2.
  EXPECT_EQ(std::vector<float>(v, v + 5), (std::vector<float>{0.5f, 0.75f, 1.0f, 1.25f, 1.5f}));
  // Step 1/255 as the gradient ramps use it: entry 255 is 1 up to rounding.
  std::vector<float> ramp(256);
  ASSERT_EQ(lib.ippsVectorSlope_32f(ramp.data(), 256, 0.0f, 1.0f / 255), ippStsNoErr);
  EXPECT_EQ(ramp[0], 0.0f);
  EXPECT_NEAR(ramp[255], 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(ramp[51], 0.2f);
}

// ---------------------------------------------------------------------------
// The floating-point mode switches.

class OstrakitModes : public ::testing::Test {
 protected:
  // The tests change MXCSR, the SSE control register of the current thread. Without the restore in
  // TearDown, later tests on that thread would run with flushing on or an exception unmasked.
  void SetUp() override { FSaved = _mm_getcsr(); }
  void TearDown() override { _mm_setcsr(FSaved); }
  unsigned FSaved = 0;
};

TEST_F(OstrakitModes, FlushToZeroMasksUnderflowAndReportsTheOldMask) {
  auto& lib = Ostrakit::Default();
  // No float arithmetic belongs between here and the next write of the register: while underflow
  // is unmasked, an underflowing SSE operation raises a hardware exception instead of returning a
  // result.
  _mm_setcsr(0x1F80 & ~0x0800u);  // everything masked but underflow, modes off
  // 99 is neither 0 nor 1, so the check below proves that the call stored the old mask. That
  // stored 0 is then handed back to the second call, which uses it to unmask underflow again.
  unsigned mask = 99;
  ASSERT_EQ(lib.ippSetFlushToZero(1, &mask), ippStsNoErr);
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(_mm_getcsr() & 0x8800u, 0x8800u);  // FZ on, underflow masked
  ASSERT_EQ(lib.ippSetFlushToZero(0, &mask), ippStsNoErr);
  EXPECT_EQ(_mm_getcsr() & 0x8800u, 0u);  // the old mask is back

  _mm_setcsr(0x1F80);
  ASSERT_EQ(lib.ippSetFlushToZero(1, nullptr), ippStsNoErr);
  ASSERT_EQ(lib.ippSetDenormAreZeros(1), ippStsNoErr);
  EXPECT_EQ(_mm_getcsr(), 0x1F80u | 0x8000u | 0x0040u);
  // The library's own kernels now see a subnormal product as zero.
  const float tiny[9] = {1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f};
  float out[9];
  ASSERT_EQ(lib.ippsMulC_32f(tiny, 1e-10f, out, 9), ippStsNoErr);
  for (float f : out) EXPECT_TRUE(SameBits(f, 0.0f));
  ASSERT_EQ(lib.ippSetDenormAreZeros(0), ippStsNoErr);
  EXPECT_EQ(_mm_getcsr() & 0x0040u, 0u);
}

}  // namespace
