// One-dimensional copy, move, zero and set.
#include <immintrin.h>

#include <cstring>

#include "ostrakit/internal.h"

using namespace ostrakit;

namespace {

// Copies, moves, clears and fills arrays. The exported functions reject null pointers, then
// lengths below 1, before they write. Copy, move and zero hand a byte count to the C library; the
// two fills choose a helper by ActiveIsa. The vector helpers take the value both as one element,
// for the tail, and as a vector already filled with it, for the block loop, so the same code
// serves 32-bit and 64-bit elements.
template <typename T>
void SetScalar(T val, T* dst, int len) {
  for (int i = 0; i < len; ++i) std::memcpy(dst + i, &val, sizeof val);
}

// 64 bytes a step with unaligned stores, the rest one value at a time.
template <typename T>
void SetSse2(T one, __m128i v, T* dst, int len) {
  // A block is 16 elements of 32 bits or 8 of 64 bits; filling 21 Ipp32s values takes one block
  // and then 5 single writes.
  constexpr int kPerStep = 64 / sizeof(T);
  int i = 0;
  for (; i + kPerStep <= len; i += kPerStep) {
    auto* p = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(p, v);
    _mm_storeu_si128(p + 1, v);
    _mm_storeu_si128(p + 2, v);
    _mm_storeu_si128(p + 3, v);
  }
  // Callers may pass element pointers that are not naturally aligned.
  for (; i < len; ++i) std::memcpy(dst + i, &one, sizeof one);
}

// Call only where AVX2 is present. A block is 128 bytes, so up to 31 Ipp32s or 15 Ipp64s values
// are left to the tail loop.
template <typename T>
__attribute__((target("avx2"))) void SetAvx2(T one, __m256i v, T* dst, int len) {
  constexpr int kPerStep = 128 / sizeof(T);
  int i = 0;
  for (; i + kPerStep <= len; i += kPerStep) {
    auto* p = reinterpret_cast<__m256i*>(dst + i);
    _mm256_storeu_si256(p, v);
    _mm256_storeu_si256(p + 1, v);
    _mm256_storeu_si256(p + 2, v);
    _mm256_storeu_si256(p + 3, v);
  }
  // Callers may pass element pointers that are not naturally aligned.
  for (; i < len; ++i) std::memcpy(dst + i, &one, sizeof one);
}

// The wrapper carries the avx2 target itself so that the 256-bit vector is built and passed inside
// AVX2 code; the exported function that calls it is compiled without that target.
__attribute__((target("avx2"))) void Set32Avx2(Ipp32s val, Ipp32s* dst, int len) {
  SetAvx2(val, _mm256_set1_epi32(val), dst, len);
}

__attribute__((target("avx2"))) void Set64Avx2(Ipp64s val, Ipp64s* dst, int len) {
  SetAvx2(val, _mm256_set1_epi64x(val), dst, len);
}

}  // namespace

OSTRAKIT_API ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  // memcpy requires that the two arrays do not overlap.
  std::memcpy(pDst, pSrc, static_cast<std::size_t>(len) * sizeof(Ipp32f));
  return ippStsNoErr;
}

OSTRAKIT_API ippsCopy_32s(const Ipp32s* pSrc, Ipp32s* pDst, int len) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  std::memcpy(pDst, pSrc, static_cast<std::size_t>(len) * sizeof(Ipp32s));
  return ippStsNoErr;
}

// Source and destination may overlap.
OSTRAKIT_API ippsMove_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  std::memmove(pDst, pSrc, static_cast<std::size_t>(len));
  return ippStsNoErr;
}

OSTRAKIT_API ippsZero_8u(Ipp8u* pDst, int len) {
  if (!pDst) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  std::memset(pDst, 0, static_cast<std::size_t>(len));
  return ippStsNoErr;
}

OSTRAKIT_API ippsZero_32s(Ipp32s* pDst, int len) {
  if (!pDst) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  // The byte count is formed in size_t: 600,000,000 elements are 2,400,000,000 bytes, more than an
  // int holds.
  std::memset(pDst, 0, static_cast<std::size_t>(len) * sizeof(Ipp32s));
  return ippStsNoErr;
}

OSTRAKIT_API ippsSet_32s(Ipp32s val, Ipp32s* pDst, int len) {
  if (!pDst) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  switch (ActiveIsa()) {
    case Isa::Avx2: Set32Avx2(val, pDst, len); break;
    // The fill uses no SSSE3 instruction, so both levels share the SSE2 helper.
    case Isa::Ssse3:
    case Isa::Sse2: SetSse2(val, _mm_set1_epi32(val), pDst, len); break;
    case Isa::Scalar: SetScalar(val, pDst, len); break;
  }
  return ippStsNoErr;
}

OSTRAKIT_API ippsSet_64s(Ipp64s val, Ipp64s* pDst, int len) {
  if (!pDst) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  switch (ActiveIsa()) {
    case Isa::Avx2: Set64Avx2(val, pDst, len); break;
    case Isa::Ssse3:
    case Isa::Sse2: SetSse2(val, _mm_set1_epi64x(val), pDst, len); break;
    case Isa::Scalar: SetScalar(val, pDst, len); break;
  }
  return ippStsNoErr;
}
