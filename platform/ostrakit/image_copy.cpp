// Two-dimensional sets, copies between channel layouts and copies with borders.
// Regions are rows of roiSize.width pixels, roiSize.height rows, each row at
// base + y x step (steps in bytes, may be negative).
//
// The row copies and the three-to-four channel conversions run at memory
// speed with vector loads and stores (AVX2, or SSE2 for the copies and SSSE3
// byte shuffles for the conversions), chosen at run time; the plain loops
// are the reference the tests compare them with. The copies do not hand
// rows to memcpy: for rows of a few kilobytes the C library's string move
// becomes several times slower when the destination lies just past the
// source modulo 4 KiB (two equal surfaces side by side in the heap), where
// plain vector loads and stores keep their speed.
#include <immintrin.h>

#include <cstring>

#include "ostrakit/internal.h"

using namespace ostrakit;

namespace {

// ---- Row copies

void CopyRowPlain(const Ipp8u* s, Ipp8u* d, std::size_t n) { std::memcpy(d, s, n); }

void CopyRowSse2(const Ipp8u* s, Ipp8u* d, std::size_t n) {
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
  }
  for (; i + 16 <= n; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
  if (i < n) std::memcpy(d + i, s + i, n - i);
}

__attribute__((target("avx2"))) void CopyRowAvx2(const Ipp8u* s, Ipp8u* d, std::size_t n) {
  std::size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 64));
    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 96));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 64), c);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 96), e);
  }
  for (; i + 32 <= n; i += 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
  _mm256_zeroupper();
  if (i < n) std::memcpy(d + i, s + i, n - i);
}

using TCopyRow = void (*)(const Ipp8u* s, Ipp8u* d, std::size_t n);

TCopyRow CopyRowFor(Isa isa) {
  switch (isa) {
    case Isa::Avx2: return &CopyRowAvx2;
    case Isa::Ssse3:
    case Isa::Sse2: return &CopyRowSse2;
    case Isa::Scalar: break;
  }
  return &CopyRowPlain;
}

// ---- Conversions between three and four channels
//
// A row of n pixels goes through as many whole vector steps as fit, then,
// when the row holds at least one step, the step ending at the row's end
// again: it covers the last pixels together with some done already, which
// it writes once more with the same bytes (both conversions give each
// destination byte from its own source bytes and, for three into four, the
// destination's own fourth byte). Rows shorter than a step take the
// narrower steps, then the plain loop. No step reads or writes past its
// pixels.

#define OSTRAKIT_SSSE3_STEP __attribute__((target("ssse3"), always_inline)) inline
#define OSTRAKIT_AVX2_STEP __attribute__((target("avx2"), always_inline)) inline

// Three channels into the first three of four (the fourth is kept): n
// pixels from s (3 bytes each) into d (4 bytes each).
void C3AC4RowPlain(const Ipp8u* s, Ipp8u* d, int n) {
  for (int x = 0; x < n; ++x, s += 3, d += 4) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
}

// 16 pixels: four groups of 12 source bytes spread to 16 by one shuffle
// each; the destination's fourth bytes are kept by a mask.
OSTRAKIT_SSSE3_STEP void C3AC4StepSsse3(const Ipp8u* s, Ipp8u* d) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
  const __m128i s2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
  const __m128i p[4] = {_mm_shuffle_epi8(s0, spread), _mm_shuffle_epi8(_mm_alignr_epi8(s1, s0, 12), spread),
                        _mm_shuffle_epi8(_mm_alignr_epi8(s2, s1, 8), spread),
                        _mm_shuffle_epi8(_mm_srli_si128(s2, 4), spread)};
  for (int k = 0; k < 4; ++k) {
    auto* out = reinterpret_cast<__m128i*>(d + 16 * k);
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(out), fourth), p[k]));
  }
}

__attribute__((target("ssse3"))) void C3AC4RowSsse3(const Ipp8u* s, Ipp8u* d, int n) {
  if (n < 16) return C3AC4RowPlain(s, d, n);
  int x = 0;
  for (; x + 16 <= n; x += 16) C3AC4StepSsse3(s + 3 * x, d + 4 * x);
  if (x < n) C3AC4StepSsse3(s + 3 * (n - 16), d + 4 * (n - 16));
}

// 32 pixels, 8 to each 256-bit store: one load brings a group's 24 source
// bytes, a word permute gives each 128-bit half its 12 and a shuffle spreads
// them. The last group's load starts 8 bytes early (its permute takes the
// words 2 later), so that the step reads no byte past its 96.
OSTRAKIT_AVX2_STEP void C3AC4StepAvx2(const Ipp8u* s, Ipp8u* d) {
  const __m256i halves = _mm256_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5);
  const __m256i halvesLast = _mm256_setr_epi32(2, 3, 4, 4, 5, 6, 7, 7);
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i fourth = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i g0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i g1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 24));
  const __m256i g2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 48));
  const __m256i g3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 64));
  const __m256i p0 = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(g0, halves), spread);
  const __m256i p1 = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(g1, halves), spread);
  const __m256i p2 = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(g2, halves), spread);
  const __m256i p3 = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(g3, halvesLast), spread);
  auto* out = reinterpret_cast<__m256i*>(d);
  _mm256_storeu_si256(out, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(out), fourth), p0));
  _mm256_storeu_si256(out + 1, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(out + 1), fourth), p1));
  _mm256_storeu_si256(out + 2, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(out + 2), fourth), p2));
  _mm256_storeu_si256(out + 3, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(out + 3), fourth), p3));
}

__attribute__((target("avx2"))) void C3AC4RowAvx2(const Ipp8u* s, Ipp8u* d, int n) {
  if (n < 32) return C3AC4RowSsse3(s, d, n);
  int x = 0;
  for (; x + 32 <= n; x += 32) C3AC4StepAvx2(s + 3 * x, d + 4 * x);
  if (x < n) C3AC4StepAvx2(s + 3 * (n - 32), d + 4 * (n - 32));
  // The caller's code may use the 128-bit registers without the upper halves.
  _mm256_zeroupper();
}

// The first three of four channels into three (the fourth is dropped).
void AC4C3RowPlain(const Ipp8u* s, Ipp8u* d, int n) {
  for (int x = 0; x < n; ++x, s += 4, d += 3) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
}

// 16 pixels: each 16 source bytes packed to 12 by one shuffle, the four
// results joined into three 16-byte stores.
OSTRAKIT_SSSE3_STEP void AC4C3StepSsse3(const Ipp8u* s, Ipp8u* d) {
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), pack);
  const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), pack);
  const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)), pack);
  const __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48)), pack);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(a, _mm_slli_si128(b, 12)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4)));
}

__attribute__((target("ssse3"))) void AC4C3RowSsse3(const Ipp8u* s, Ipp8u* d, int n) {
  if (n < 16) return AC4C3RowPlain(s, d, n);
  int x = 0;
  for (; x + 16 <= n; x += 16) AC4C3StepSsse3(s + 4 * x, d + 3 * x);
  if (x < n) AC4C3StepSsse3(s + 4 * (n - 16), d + 3 * (n - 16));
}

// 32 pixels: the shuffle packs each 128-bit half to 12 bytes (three 32-bit
// words of four), and word permutes join the four results into three 32-byte
// stores.
OSTRAKIT_AVX2_STEP void AC4C3StepAvx2(const Ipp8u* s, Ipp8u* d) {
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  // After the shuffle, the six packed words of a vector sit at 0, 1, 2, 4, 5, 6.
  const __m256i head = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 1);  // words 0..5, then 0..1 of the next
  const __m256i mid = _mm256_setr_epi32(2, 4, 5, 6, 0, 1, 2, 4);   // words 2..5, then 0..3 of the next
  const __m256i tail = _mm256_setr_epi32(5, 6, 0, 1, 2, 4, 5, 6);  // words 4..5, then 0..5 of the next
  const auto* v = reinterpret_cast<const __m256i*>(s);
  const __m256i a = _mm256_shuffle_epi8(_mm256_loadu_si256(v), pack);
  const __m256i b = _mm256_shuffle_epi8(_mm256_loadu_si256(v + 1), pack);
  const __m256i c = _mm256_shuffle_epi8(_mm256_loadu_si256(v + 2), pack);
  const __m256i e = _mm256_shuffle_epi8(_mm256_loadu_si256(v + 3), pack);
  auto* out = reinterpret_cast<__m256i*>(d);
  _mm256_storeu_si256(out, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, head),
                                              _mm256_permutevar8x32_epi32(b, head), 0xC0));
  _mm256_storeu_si256(out + 1, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(b, mid),
                                                  _mm256_permutevar8x32_epi32(c, mid), 0xF0));
  _mm256_storeu_si256(out + 2, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(c, tail),
                                                  _mm256_permutevar8x32_epi32(e, tail), 0xFC));
}

__attribute__((target("avx2"))) void AC4C3RowAvx2(const Ipp8u* s, Ipp8u* d, int n) {
  if (n < 32) return AC4C3RowSsse3(s, d, n);
  int x = 0;
  for (; x + 32 <= n; x += 32) AC4C3StepAvx2(s + 4 * x, d + 3 * x);
  if (x < n) AC4C3StepAvx2(s + 4 * (n - 32), d + 3 * (n - 32));
  _mm256_zeroupper();
}

#undef OSTRAKIT_SSSE3_STEP
#undef OSTRAKIT_AVX2_STEP

using TConvertRow = void (*)(const Ipp8u* s, Ipp8u* d, int n);

template <TConvertRow Plain, TConvertRow Ssse3, TConvertRow Avx2>
TConvertRow ConvertRowFor(Isa isa) {
  switch (isa) {
    case Isa::Avx2: return Avx2;
    case Isa::Ssse3: return Ssse3;
    case Isa::Sse2:
    case Isa::Scalar: break;
  }
  return Plain;
}

IppStatus ConvertRows(TConvertRow Kernel, const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadSize(roi)) return ippStsSizeErr;
  for (int y = 0; y < roi.height; ++y) Kernel(Row(pSrc, srcStep, y), Row(pDst, dstStep, y), roi.width);
  return ippStsNoErr;
}

// Fills count pixels of n channels with one pixel value.
inline void FillPixels(Ipp8u* dst, const Ipp8u* value, int n, int count) {
  for (int x = 0; x < count; ++x, dst += n)
    for (int c = 0; c < n; ++c) dst[c] = value[c];
}

template <int N>
IppStatus CopyPacked(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadSize(roi)) return ippStsSizeErr;
  const std::size_t bytes = static_cast<std::size_t>(roi.width) * N;
  const TCopyRow copy = CopyRowFor(ActiveIsa());
  for (int y = 0; y < roi.height; ++y) copy(Row(pSrc, srcStep, y), Row(pDst, dstStep, y), bytes);
  return ippStsNoErr;
}

// The image of dstRoiSize holds the source at (left, top); border pixels are
// the constant value (value != null) or the nearest edge pixel of the source.
template <int N>
IppStatus CopyBorder(const Ipp8u* pSrc, int srcStep, IppiSize src, Ipp8u* pDst, int dstStep, IppiSize dst, int top,
                     int left, const Ipp8u* value, bool replicate) {
  if (!pSrc || !pDst || (!replicate && !value)) return ippStsNullPtrErr;
  if (BadSize(src) || BadSize(dst) || top < 0 || left < 0) return ippStsSizeErr;
  if (dst.width < src.width + left || dst.height < src.height + top) return ippStsSizeErr;
  const int right = dst.width - left - src.width;
  const std::size_t srcBytes = static_cast<std::size_t>(src.width) * N;
  for (int y = 0; y < dst.height; ++y) {
    Ipp8u* out = Row(pDst, dstStep, y);
    const int sy = y - top;
    if (!replicate && (sy < 0 || sy >= src.height)) {
      FillPixels(out, value, N, dst.width);
      continue;
    }
    const Ipp8u* in = Row(pSrc, srcStep, sy < 0 ? 0 : (sy >= src.height ? src.height - 1 : sy));
    FillPixels(out, replicate ? in : value, N, left);
    std::memcpy(out + static_cast<std::size_t>(left) * N, in, srcBytes);
    FillPixels(out + static_cast<std::size_t>(left) * N + srcBytes, replicate ? in + srcBytes - N : value, N, right);
  }
  return ippStsNoErr;
}

}  // namespace

OSTRAKIT_API ippiSet_8u_C3R(const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  if (!value || !pDst) return ippStsNullPtrErr;
  if (BadSize(roiSize)) return ippStsSizeErr;
  FillPixels(pDst, value, 3, roiSize.width);
  const std::size_t bytes = static_cast<std::size_t>(roiSize.width) * 3;
  for (int y = 1; y < roiSize.height; ++y) std::memcpy(Row(pDst, dstStep, y), pDst, bytes);
  return ippStsNoErr;
}

OSTRAKIT_API ippiCopy_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  return CopyPacked<3>(pSrc, srcStep, pDst, dstStep, roiSize);
}

OSTRAKIT_API ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  return CopyPacked<4>(pSrc, srcStep, pDst, dstStep, roiSize);
}

OSTRAKIT_API ippiCopyManaged_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                    int flags) {
  // The temporal and non-temporal forms give the same result; only the cache
  // behaviour would differ.
  return CopyPacked<1>(pSrc, srcStep, pDst, dstStep, roiSize);
}

// One-channel image into one channel of a four-channel image: pDst points at
// that channel of the first pixel; the other three channels are left.
OSTRAKIT_API ippiCopy_8u_C1C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadSize(roiSize)) return ippStsSizeErr;
  for (int y = 0; y < roiSize.height; ++y) {
    const Ipp8u* s = Row(pSrc, srcStep, y);
    Ipp8u* d = Row(pDst, dstStep, y);
    for (int x = 0; x < roiSize.width; ++x) d[x * 4] = s[x];
  }
  return ippStsNoErr;
}

// Three channels into the first three of four; the fourth is left.
OSTRAKIT_API ippiCopy_8u_C3AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  const TConvertRow kernel = ConvertRowFor<&C3AC4RowPlain, &C3AC4RowSsse3, &C3AC4RowAvx2>(ActiveIsa());
  return ConvertRows(kernel, pSrc, srcStep, pDst, dstStep, roiSize);
}

// The first three of four channels into three; the fourth is dropped.
OSTRAKIT_API ippiCopy_8u_AC4C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  const TConvertRow kernel = ConvertRowFor<&AC4C3RowPlain, &AC4C3RowSsse3, &AC4C3RowAvx2>(ActiveIsa());
  return ConvertRows(kernel, pSrc, srcStep, pDst, dstStep, roiSize);
}

OSTRAKIT_API ippiCopyConstBorder_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,
                                        IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth,
                                        const Ipp8u value[3]) {
  return CopyBorder<3>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth, value,
                       false);
}

OSTRAKIT_API ippiCopyConstBorder_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,
                                        IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth,
                                        const Ipp8u value[4]) {
  return CopyBorder<4>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth, value,
                       false);
}

OSTRAKIT_API ippiCopyReplicateBorder_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                            int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                            int leftBorderWidth) {
  return CopyBorder<3>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth, nullptr,
                       true);
}

OSTRAKIT_API ippiCopyReplicateBorder_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                            int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                            int leftBorderWidth) {
  return CopyBorder<4>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth, nullptr,
                       true);
}
