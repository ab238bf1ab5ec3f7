// Two-dimensional arithmetic with a constant, alpha premultiplication and
// constant-alpha compositing on 8-bit channels.
#include <emmintrin.h>

#include "ostrakit/internal.h"

using namespace ostrakit;

namespace {

enum class Op { Add, Sub, Mul };

// Without scaling, adding and subtracting are the processor's saturating byte
// operations: 48 bytes a step (a whole number of 3- and 4-byte pixels) against
// a 48-byte pattern of the value.
template <int N, Op O>
void AddSubRowSse2(Ipp8u* row, int bytes, const __m128i pattern[3], const Ipp8u* value) {
  int i = 0;
  for (; i + 48 <= bytes; i += 48) {
    auto* p = reinterpret_cast<__m128i*>(row + i);
    for (int k = 0; k < 3; ++k) {
      const __m128i v = _mm_loadu_si128(p + k);
      _mm_storeu_si128(p + k, O == Op::Add ? _mm_adds_epu8(v, pattern[k]) : _mm_subs_epu8(v, pattern[k]));
    }
  }
  for (; i < bytes; ++i) {
    const int v = O == Op::Add ? row[i] + value[i % N] : row[i] - value[i % N];
    row[i] = SaturateU8(v);
  }
}

template <int N, Op O>
IppStatus ArithC(const Ipp8u* value, Ipp8u* pSrcDst, int step, IppiSize roi, int scaleFactor) {
  if (!value || !pSrcDst) return ippStsNullPtrErr;
  if (BadSize(roi)) return ippStsSizeErr;
  const int bytes = roi.width * N;
  if (O != Op::Mul && scaleFactor == 0 && ActiveIsa() != Isa::Scalar) {
    alignas(16) Ipp8u pat[48];
    for (int i = 0; i < 48; ++i) pat[i] = value[i % N];
    const __m128i pattern[3] = {_mm_load_si128(reinterpret_cast<const __m128i*>(pat)),
                                _mm_load_si128(reinterpret_cast<const __m128i*>(pat + 16)),
                                _mm_load_si128(reinterpret_cast<const __m128i*>(pat + 32))};
    for (int y = 0; y < roi.height; ++y) AddSubRowSse2<N, O>(Row(pSrcDst, step, y), bytes, pattern, value);
    return ippStsNoErr;
  }
  for (int y = 0; y < roi.height; ++y) {
    Ipp8u* row = Row(pSrcDst, step, y);
    for (int i = 0; i < bytes; ++i) {
      const std::int64_t d = row[i], v = value[i % N];
      const std::int64_t r = O == Op::Add ? d + v : (O == Op::Sub ? d - v : d * v);
      row[i] = SaturateU8(ScaleRoundEven(r, scaleFactor));
    }
  }
  return ippStsNoErr;
}

// Constant-alpha compositing: with alphas normalised to 0..1 (a/255), every
// operation is out = kA x A + kB x B per channel, where kA and kB depend only on
// the operation and the two alphas. Both are kept as multiples of 1/65025, so
// the result is one exact division, rounded to nearest (65025 is odd, so there
// are no ties), and saturated.
struct CompCoefs {
  std::uint32_t A, B;
};

bool CompCoefsFor(IppiAlphaType type, std::uint32_t a1, std::uint32_t a2, CompCoefs& k) {
  const std::uint32_t n1 = 255 - a1, n2 = 255 - a2;
  switch (type) {
    // Straight colours: each image weighted by its alpha.
    case ippAlphaOver: k = {255 * a1, n1 * a2}; break;  // aA A + (1 - aA) aB B
    case ippAlphaIn: k = {a1 * a2, 0}; break;           // aA A aB
    case ippAlphaOut: k = {a1 * n2, 0}; break;          // aA A (1 - aB)
    case ippAlphaATop: k = {a1 * a2, n1 * a2}; break;   // aA A aB + (1 - aA) aB B
    case ippAlphaXor: k = {a1 * n2, n1 * a2}; break;    // aA A (1 - aB) + (1 - aA) aB B
    case ippAlphaPlus:
      k = {255 * a1, 255 * a2};
      break;  // aA A + aB B
    // Premultiplied colours: the alphas only weigh the other image.
    case ippAlphaOverPremul: k = {65025, 255 * n1}; break;     // A + (1 - aA) B
    case ippAlphaInPremul: k = {255 * a2, 0}; break;           // A aB
    case ippAlphaOutPremul: k = {255 * n2, 0}; break;          // A (1 - aB)
    case ippAlphaATopPremul: k = {255 * a2, 255 * n1}; break;  // A aB + (1 - aA) B
    case ippAlphaXorPremul: k = {255 * n2, 255 * n1}; break;   // A (1 - aB) + (1 - aA) B
    case ippAlphaPlusPremul: k = {65025, 65025}; break;        // A + B
    default: return false;
  }
  return true;
}

template <int N>
IppStatus AlphaCompC(const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step, Ipp8u alpha2,
                     Ipp8u* pDst, int dstStep, IppiSize roi, IppiAlphaType type) {
  if (!pSrc1 || !pSrc2 || !pDst) return ippStsNullPtrErr;
  if (BadSize(roi)) return ippStsSizeErr;
  CompCoefs k;
  if (!CompCoefsFor(type, alpha1, alpha2, k)) return ippStsAlphaTypeErr;
  const int bytes = roi.width * N;
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* a = Row(pSrc1, src1Step, y);
    const Ipp8u* b = Row(pSrc2, src2Step, y);
    Ipp8u* d = Row(pDst, dstStep, y);
    for (int i = 0; i < bytes; ++i) {
      const std::uint32_t q = (k.A * a[i] + k.B * b[i] + 32512u) / 65025u;
      d[i] = static_cast<Ipp8u>(q > 255 ? 255 : q);
    }
  }
  return ippStsNoErr;
}

}  // namespace

OSTRAKIT_API ippiAddC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                 int scaleFactor) {
  return ArithC<3, Op::Add>(value, pSrcDst, srcDstStep, roiSize, scaleFactor);
}

OSTRAKIT_API ippiAddC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                 int scaleFactor) {
  return ArithC<4, Op::Add>(value, pSrcDst, srcDstStep, roiSize, scaleFactor);
}

OSTRAKIT_API ippiSubC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                 int scaleFactor) {
  return ArithC<3, Op::Sub>(value, pSrcDst, srcDstStep, roiSize, scaleFactor);
}

OSTRAKIT_API ippiSubC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                 int scaleFactor) {
  return ArithC<4, Op::Sub>(value, pSrcDst, srcDstStep, roiSize, scaleFactor);
}

OSTRAKIT_API ippiMulC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                 int scaleFactor) {
  return ArithC<3, Op::Mul>(value, pSrcDst, srcDstStep, roiSize, scaleFactor);
}

// Colour channels (the first three) := round(c x alpha / 255); alpha is kept.
OSTRAKIT_API ippiAlphaPremul_8u_AC4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) {
  if (!pSrcDst) return ippStsNullPtrErr;
  if (BadSize(roiSize)) return ippStsSizeErr;
  for (int y = 0; y < roiSize.height; ++y) {
    Ipp8u* p = Row(pSrcDst, srcDstStep, y);
    for (int x = 0; x < roiSize.width; ++x, p += 4) {
      const unsigned a = p[3];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<Ipp8u>((p[c] * a + 127) / 255);
    }
  }
  return ippStsNoErr;
}

OSTRAKIT_API ippiAlphaCompC_8u_C3R(const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step,
                                   Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize, IppiAlphaType alphaType) {
  return AlphaCompC<3>(pSrc1, src1Step, alpha1, pSrc2, src2Step, alpha2, pDst, dstStep, roiSize, alphaType);
}

// All four channels, the fourth included, are composed with the same formula.
OSTRAKIT_API ippiAlphaCompC_8u_C4R(const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step,
                                   Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize, IppiAlphaType alphaType) {
  return AlphaCompC<4>(pSrc1, src1Step, alpha1, pSrc2, src2Step, alpha2, pDst, dstStep, roiSize, alphaType);
}
