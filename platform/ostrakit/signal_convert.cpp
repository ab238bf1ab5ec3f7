// Conversions between sample formats.
#include <immintrin.h>

#include <cmath>
#include <limits>

#include "ostrakit/internal.h"

using namespace ostrakit;

namespace {

// Widens 16-bit samples to float and turns floats into scaled, saturated 32-bit integers. The
// first conversion checks its arguments, then picks a loop by ActiveIsa; the three loops give
// identical values, since a float holds any 16-bit integer exactly. The second runs one scalar
// loop in double precision and leaves the rounding to RoundBy. A failed check returns before
// anything is written.
void Convert16s32fScalar(const Ipp16s* src, Ipp32f* dst, int len) {
  for (int i = 0; i < len; ++i) dst[i] = static_cast<Ipp32f>(src[i]);
}

// 16 samples a step: each half of a 128-bit load is widened with its sign
// (unpack into the high halves, arithmetic shift) and converted.
void Convert16s32fSse2(const Ipp16s* src, Ipp32f* dst, int len) {
  int i = 0;
  for (; i + 16 <= len; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8));
    // For example, the sample 0xFFFE is doubled to 0xFFFEFFFE, and the shift by 16 then leaves -2.
    const __m128i a0 = _mm_srai_epi32(_mm_unpacklo_epi16(a, a), 16);
    const __m128i a1 = _mm_srai_epi32(_mm_unpackhi_epi16(a, a), 16);
    const __m128i b0 = _mm_srai_epi32(_mm_unpacklo_epi16(b, b), 16);
    const __m128i b1 = _mm_srai_epi32(_mm_unpackhi_epi16(b, b), 16);
    _mm_storeu_ps(dst + i, _mm_cvtepi32_ps(a0));
    _mm_storeu_ps(dst + i + 4, _mm_cvtepi32_ps(a1));
    _mm_storeu_ps(dst + i + 8, _mm_cvtepi32_ps(b0));
    _mm_storeu_ps(dst + i + 12, _mm_cvtepi32_ps(b1));
  }
  for (; i < len; ++i) dst[i] = static_cast<Ipp32f>(src[i]);
}

__attribute__((target("avx2"))) void Convert16s32fAvx2(const Ipp16s* src, Ipp32f* dst, int len) {
  int i = 0;
  for (; i + 32 <= len; i += 32) {
    const auto* s = reinterpret_cast<const __m128i*>(src + i);
    const __m256i a = _mm256_cvtepi16_epi32(_mm_loadu_si128(s));
    const __m256i b = _mm256_cvtepi16_epi32(_mm_loadu_si128(s + 1));
    const __m256i c = _mm256_cvtepi16_epi32(_mm_loadu_si128(s + 2));
    const __m256i d = _mm256_cvtepi16_epi32(_mm_loadu_si128(s + 3));
    _mm256_storeu_ps(dst + i, _mm256_cvtepi32_ps(a));
    _mm256_storeu_ps(dst + i + 8, _mm256_cvtepi32_ps(b));
    _mm256_storeu_ps(dst + i + 16, _mm256_cvtepi32_ps(c));
    _mm256_storeu_ps(dst + i + 24, _mm256_cvtepi32_ps(d));
  }
  // Takes what the 32-sample loop left, 8 at a time: with len 45 the loops do 32, then 8, then 5
  // singly.
  for (; i + 8 <= len; i += 8) {
    const __m256i a = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    _mm256_storeu_ps(dst + i, _mm256_cvtepi32_ps(a));
  }
  for (; i < len; ++i) dst[i] = static_cast<Ipp32f>(src[i]);
}

// Round to an integer by mode, independent of the thread's rounding mode.
double RoundBy(double x, IppRoundMode mode) {
  const double fl = std::floor(x);
  const double frac = x - fl;  // exact
  switch (mode) {
    case ippRndZero: return std::trunc(x);
    case ippRndFinancial:
      // A tie goes away from zero: 2.5 is positive, so it gives 3, while -2.5 keeps its floor, -3.
      if (frac > 0.5 || (frac == 0.5 && x > 0)) return fl + 1;
      return fl;
    case ippRndNear:
    default:
      if (frac > 0.5) return fl + 1;
      if (frac < 0.5) return fl;
      // On a tie the even neighbour wins: 2.5 gives 2, 3.5 gives 4, and -2.5 has the odd floor -3,
      // so it gives -2.
      return std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
  }
}

}  // namespace

OSTRAKIT_API ippsConvert_16s32f(const Ipp16s* pSrc, Ipp32f* pDst, int len) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  switch (ActiveIsa()) {
    case Isa::Avx2: Convert16s32fAvx2(pSrc, pDst, len); break;
    case Isa::Ssse3:
    case Isa::Sse2: Convert16s32fSse2(pSrc, pDst, len); break;
    case Isa::Scalar: Convert16s32fScalar(pSrc, pDst, len); break;
  }
  return ippStsNoErr;
}

// dst = saturate(round(src x 2^-scaleFactor)); NaN gives 0.
OSTRAKIT_API ippsConvert_32f32s_Sfs(const Ipp32f* pSrc, Ipp32s* pDst, int len, IppRoundMode rndMode, int scaleFactor) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  if (rndMode != ippRndZero && rndMode != ippRndNear && rndMode != ippRndFinancial)
    return ippStsRoundModeNotSupportedErr;
  constexpr double kMin = std::numeric_limits<Ipp32s>::min();
  constexpr double kMax = std::numeric_limits<Ipp32s>::max();
  // A float times a power of two is exact in a double over this whole range.
  const int shift = scaleFactor < -300 ? -300 : (scaleFactor > 300 ? 300 : scaleFactor);
  // A scaleFactor of 3 gives 0.125. The clamp to 300 changes no result, because there a non-zero
  // finite float already saturates or rounds to 0.
  const double scale = std::ldexp(1.0, -shift);
  for (int i = 0; i < len; ++i) {
    const double x = static_cast<double>(pSrc[i]) * scale;
    // Must come before the range tests: NaN fails both comparisons and would reach the integer
    // cast, which is undefined for it.
    if (std::isnan(x)) {
      pDst[i] = 0;
      continue;
    }
    const double r = RoundBy(x, rndMode);
    // The limits are compared in double before the cast, since casting an out-of-range double is
    // undefined; 3e9 becomes 2147483647, and infinities end at the limits too.
    pDst[i] = r <= kMin ? std::numeric_limits<Ipp32s>::min()
                        : (r >= kMax ? std::numeric_limits<Ipp32s>::max() : static_cast<Ipp32s>(r));
  }
  return ippStsNoErr;
}
