// One-dimensional arithmetic, powers, transcendental functions, thresholds and
// logic on 32-bit values. The vector loops do eight values a step with
// unaligned loads; element-wise IEEE arithmetic gives the same bits in either
// path, and the "scalar" instruction-set choice runs the plain loop instead.
#include <immintrin.h>

#include <cmath>

#include "ostrakit/internal.h"

using namespace ostrakit;

namespace {

bool UseVectors() { return ActiveIsa() != Isa::Scalar; }

// dst[i] = op(src[i]); src may equal dst.
template <typename VecOp, typename ScalarOp>
void Unary(const float* src, float* dst, int len, VecOp vop, ScalarOp sop) {
  int i = 0;
  if (UseVectors()) {
    for (; i + 8 <= len; i += 8) {
      const __m128 a = _mm_loadu_ps(src + i);
      const __m128 b = _mm_loadu_ps(src + i + 4);
      _mm_storeu_ps(dst + i, vop(a));
      _mm_storeu_ps(dst + i + 4, vop(b));
    }
  }
  for (; i < len; ++i) dst[i] = sop(src[i]);
}

// dst[i] = op(a[i], b[i]); either source may equal dst.
template <typename VecOp, typename ScalarOp>
void Binary(const float* a, const float* b, float* dst, int len, VecOp vop, ScalarOp sop) {
  int i = 0;
  if (UseVectors()) {
    for (; i + 8 <= len; i += 8) {
      const __m128 a0 = _mm_loadu_ps(a + i);
      const __m128 a1 = _mm_loadu_ps(a + i + 4);
      const __m128 b0 = _mm_loadu_ps(b + i);
      const __m128 b1 = _mm_loadu_ps(b + i + 4);
      _mm_storeu_ps(dst + i, vop(a0, b0));
      _mm_storeu_ps(dst + i + 4, vop(a1, b1));
    }
  }
  for (; i < len; ++i) dst[i] = sop(a[i], b[i]);
}

#define CHECK_1(p)                   \
  if (!(p)) return ippStsNullPtrErr; \
  if (len < 1) return ippStsSizeErr
#define CHECK_2(p, q)                        \
  if (!(p) || !(q)) return ippStsNullPtrErr; \
  if (len < 1) return ippStsSizeErr
#define CHECK_3(p, q, r)                             \
  if (!(p) || !(q) || !(r)) return ippStsNullPtrErr; \
  if (len < 1) return ippStsSizeErr

IppStatus AddC(const float* src, float val, float* dst, int len) {
  const __m128 v = _mm_set1_ps(val);
  Unary(
      src, dst, len, [v](__m128 x) { return _mm_add_ps(x, v); }, [val](float x) { return x + val; });
  return ippStsNoErr;
}

IppStatus SubCRev(const float* src, float val, float* dst, int len) {
  const __m128 v = _mm_set1_ps(val);
  Unary(
      src, dst, len, [v](__m128 x) { return _mm_sub_ps(v, x); }, [val](float x) { return val - x; });
  return ippStsNoErr;
}

IppStatus MulC(const float* src, float val, float* dst, int len) {
  const __m128 v = _mm_set1_ps(val);
  Unary(
      src, dst, len, [v](__m128 x) { return _mm_mul_ps(x, v); }, [val](float x) { return x * val; });
  return ippStsNoErr;
}

IppStatus Mul(const float* a, const float* b, float* dst, int len) {
  Binary(
      a, b, dst, len, [](__m128 x, __m128 y) { return _mm_mul_ps(x, y); }, [](float x, float y) { return x * y; });
  return ippStsNoErr;
}

IppStatus Sqr(const float* src, float* dst, int len) {
  Unary(
      src, dst, len, [](__m128 x) { return _mm_mul_ps(x, x); }, [](float x) { return x * x; });
  return ippStsNoErr;
}

// Negative arguments give NaN and the ippStsDomain warning (negative zero is
// not negative: its root is negative zero).
IppStatus Sqrt(const float* src, float* dst, int len) {
  bool domain = false;
  for (int i = 0; i < len; ++i) domain |= src[i] < 0.0f;
  Unary(
      src, dst, len, [](__m128 x) { return _mm_sqrt_ps(x); }, [](float x) { return std::sqrt(x); });
  return domain ? ippStsDomain : ippStsNoErr;
}

// Values below level become level (NaN stays).
IppStatus ThresholdLT(const float* src, float* dst, int len, float level) {
  const __m128 l = _mm_set1_ps(level);
  // max_ps(l, x) is "l > x ? l : x", which keeps x for NaN and for equal zeros.
  Unary(
      src, dst, len, [l](__m128 x) { return _mm_max_ps(l, x); }, [level](float x) { return x < level ? level : x; });
  return ippStsNoErr;
}

// Values above level become level (NaN stays).
IppStatus ThresholdGT(const float* src, float* dst, int len, float level) {
  const __m128 l = _mm_set1_ps(level);
  Unary(
      src, dst, len, [l](__m128 x) { return _mm_min_ps(l, x); }, [level](float x) { return x > level ? level : x; });
  return ippStsNoErr;
}

}  // namespace

OSTRAKIT_API ippsAddC_32f(const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len) {
  CHECK_2(pSrc, pDst);
  return AddC(pSrc, val, pDst, len);
}

OSTRAKIT_API ippsAddC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
  CHECK_1(pSrcDst);
  return AddC(pSrcDst, val, pSrcDst, len);
}

// pSrcDst[i] -= pSrc[i]
OSTRAKIT_API ippsSub_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
  CHECK_2(pSrc, pSrcDst);
  Binary(
      pSrcDst, pSrc, pSrcDst, len, [](__m128 x, __m128 y) { return _mm_sub_ps(x, y); },
      [](float x, float y) { return x - y; });
  return ippStsNoErr;
}

// pDst[i] = val - pSrc[i]
OSTRAKIT_API ippsSubCRev_32f(const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len) {
  CHECK_2(pSrc, pDst);
  return SubCRev(pSrc, val, pDst, len);
}

OSTRAKIT_API ippsSubCRev_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
  CHECK_1(pSrcDst);
  return SubCRev(pSrcDst, val, pSrcDst, len);
}

OSTRAKIT_API ippsMul_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len) {
  CHECK_3(pSrc1, pSrc2, pDst);
  return Mul(pSrc1, pSrc2, pDst, len);
}

OSTRAKIT_API ippsMul_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
  CHECK_2(pSrc, pSrcDst);
  return Mul(pSrcDst, pSrc, pSrcDst, len);
}

OSTRAKIT_API ippsMulC_32f(const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len) {
  CHECK_2(pSrc, pDst);
  return MulC(pSrc, val, pDst, len);
}

OSTRAKIT_API ippsMulC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
  CHECK_1(pSrcDst);
  return MulC(pSrcDst, val, pSrcDst, len);
}

OSTRAKIT_API ippsSqr_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) {
  CHECK_2(pSrc, pDst);
  return Sqr(pSrc, pDst, len);
}

OSTRAKIT_API ippsSqr_32f_I(Ipp32f* pSrcDst, int len) {
  CHECK_1(pSrcDst);
  return Sqr(pSrcDst, pSrcDst, len);
}

// Both accuracy classes get the correctly rounded root.
OSTRAKIT_API ippsSqrt_32f_A11(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len) {
  CHECK_2(pSrc, pDst);
  return Sqrt(pSrc, pDst, len);
}

OSTRAKIT_API ippsSqrt_32f_A21(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len) {
  CHECK_2(pSrc, pDst);
  return Sqrt(pSrc, pDst, len);
}

// e^x; a finite argument whose result overflows to +inf gives ippStsOverflow.
OSTRAKIT_API ippsExp_32f_A11(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len) {
  CHECK_2(pSrc, pDst);
  bool overflow = false;
  for (int i = 0; i < len; ++i) {
    const float x = pSrc[i];
    const float y = std::exp(x);
    overflow |= std::isinf(y) && std::isfinite(x);
    pDst[i] = y;
  }
  return overflow ? ippStsOverflow : ippStsNoErr;
}

// Arc tangent in radians, -pi/2..pi/2.
OSTRAKIT_API ippsAtan_32f_A11(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len) {
  CHECK_2(pSrc, pDst);
  for (int i = 0; i < len; ++i) pDst[i] = std::atan(pSrc[i]);
  return ippStsNoErr;
}

OSTRAKIT_API ippsThreshold_LT_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level) {
  CHECK_1(pSrcDst);
  return ThresholdLT(pSrcDst, pSrcDst, len, level);
}

OSTRAKIT_API ippsThreshold_GT_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len, Ipp32f level) {
  CHECK_2(pSrc, pDst);
  return ThresholdGT(pSrc, pDst, len, level);
}

OSTRAKIT_API ippsThreshold_GT_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level) {
  CHECK_1(pSrcDst);
  return ThresholdGT(pSrcDst, pSrcDst, len, level);
}

OSTRAKIT_API ippsThreshold_GT_32s_I(Ipp32s* pSrcDst, int len, Ipp32s level) {
  CHECK_1(pSrcDst);
  for (int i = 0; i < len; ++i)
    if (pSrcDst[i] > level) pSrcDst[i] = level;
  return ippStsNoErr;
}

namespace {

// 32 values a step; returns how many it did. (The surfaces' SetOpaque runs
// this over every row a 24-bit picture is copied into.)
__attribute__((target("avx2"))) int OrCAvx2(Ipp32u val, Ipp32u* p, int len) {
  const __m256i v = _mm256_set1_epi32(static_cast<int>(val));
  int i = 0;
  for (; i + 32 <= len; i += 32) {
    auto* q = reinterpret_cast<__m256i*>(p + i);
    const __m256i a = _mm256_loadu_si256(q), b = _mm256_loadu_si256(q + 1);
    const __m256i c = _mm256_loadu_si256(q + 2), d = _mm256_loadu_si256(q + 3);
    _mm256_storeu_si256(q, _mm256_or_si256(a, v));
    _mm256_storeu_si256(q + 1, _mm256_or_si256(b, v));
    _mm256_storeu_si256(q + 2, _mm256_or_si256(c, v));
    _mm256_storeu_si256(q + 3, _mm256_or_si256(d, v));
  }
  for (; i + 8 <= len; i += 8) {
    auto* q = reinterpret_cast<__m256i*>(p + i);
    _mm256_storeu_si256(q, _mm256_or_si256(_mm256_loadu_si256(q), v));
  }
  _mm256_zeroupper();
  return i;
}

}  // namespace

OSTRAKIT_API ippsOrC_32u_I(Ipp32u val, Ipp32u* pSrcDst, int len) {
  CHECK_1(pSrcDst);
  int i = 0;
  if (ActiveIsa() == Isa::Avx2) {
    i = OrCAvx2(val, pSrcDst, len);
  } else if (UseVectors()) {
    const __m128i v = _mm_set1_epi32(static_cast<int>(val));
    for (; i + 8 <= len; i += 8) {
      auto* p = reinterpret_cast<__m128i*>(pSrcDst + i);
      _mm_storeu_si128(p, _mm_or_si128(_mm_loadu_si128(p), v));
      _mm_storeu_si128(p + 1, _mm_or_si128(_mm_loadu_si128(p + 1), v));
    }
  }
  for (; i < len; ++i) pSrcDst[i] |= val;
  return ippStsNoErr;
}

// pDst[n] = offset + slope x n, computed in double precision and rounded to single.
OSTRAKIT_API ippsVectorSlope_32f(Ipp32f* pDst, int len, Ipp32f offset, Ipp32f slope) {
  CHECK_1(pDst);
  const double o = offset, s = slope;
  for (int i = 0; i < len; ++i) pDst[i] = static_cast<Ipp32f>(o + s * i);
  return ippStsNoErr;
}
