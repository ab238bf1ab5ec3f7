/*
 * Computes pixel rows for fills, blends, scaling, patterns and cross-fades, and builds gradient
 * ramps and the start-up tables. A kernel with two paths asks Scalar() on entry, runs its vector
 * loop over whole groups and leaves the rest to one-pixel code; on the scalar path that code does
 * the entire row, so the two must agree bit for bit. The rectangle blends widen one or two pixels
 * to 16-bit lanes and let the packing store clamp the result. EdgeCoverage and the corner
 * constants are zero until InitPixelKernels has run, while FillRow32 already works before it.
 */
#include "graphics/pixel_kernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/audio_renderer.h"
#include "runtime/cpu_info.h"
#include "runtime/dsp_ipp.h"

namespace {

// The vector loops take rows at any byte offset; the scalar tails that
// finish them read and write pixels the same way.
inline TPixelARGB LoadPx(const TPixelARGB* p) {
  TPixelARGB v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void StorePx(TPixelARGB* p, TPixelARGB v) { std::memcpy(p, &v, sizeof v); }

// Read again on each call of Scalar(), so a switch takes effect at the next kernel call. It is a
// plain variable: no kernel may be running on another thread while it is written.
TKernelPath gPath = TKernelPath::Vector;

inline bool Scalar() { return gPath == TKernelPath::Scalar; }

inline int Lane(TColorWords W, int K) { return static_cast<int>((W >> (16 * K)) & 0xFFFF); }

inline std::uint8_t SatByte(int V) { return static_cast<std::uint8_t>(std::clamp(V, 0, 255)); }

// floor(A / 256) for any sign (an arithmetic shift).
inline int FloorDiv256(int A) { return A >> 8; }

inline TPixelARGB LoadPixel(const std::uint8_t* P) {
  TPixelARGB v;
  std::memcpy(&v, P, 4);
  return v;
}
inline void StorePixel(std::uint8_t* P, TPixelARGB V) { std::memcpy(P, &V, 4); }

inline int ByteOf(TPixelARGB P, int K) { return static_cast<int>((P >> (8 * K)) & 0xFF); }

// x limited to 255 in unsigned 16-bit lanes (SSE2 has no unsigned minimum).
inline __m128i Min255(__m128i X) { return _mm_sub_epi16(X, _mm_subs_epu16(X, _mm_set1_epi16(255))); }

// Repeats the four lanes for two pixels, the layout that widening two 32-bit pixels to words
// gives.
inline __m128i Words(TColorWords W) { return _mm_set1_epi64x(static_cast<long long>(W)); }

// ---------------------------------------------------------------------------
// Reference kernels, one pixel at a time.

void BlendRow24Ref(const std::uint8_t* Src, std::uint8_t* Dst, int Count, TColorWords C, TColorWords W) {
  for (int i = 0; i < Count * 3; ++i) {
    const int k = i % 3;
    // Unsigned on purpose: 255 x 256 x 65535 = 4278124800 fits 32 bits unsigned but not signed.
    // Byte 200 with weight 128 and colour 10 gives 100 + 10 = 110.
    const std::uint32_t v = Lane(C, k) + ((Src[i] * 256u * static_cast<std::uint32_t>(Lane(W, k))) >> 16);
    Dst[i] = static_cast<std::uint8_t>(std::min(v, 255u));
  }
}

TPixelARGB BlendPixel32Ref(TPixelARGB P, TColorWords Add, TColorWords Mul) {
  TPixelARGB out = 0;
  for (int k = 0; k < 4; ++k) {
    // The mask reproduces the wrap of the 16-bit multiply and add in BlendRow32, so a caller that
    // wants no wrap keeps the sum below 65536. Byte 100 with Mul 128 and Add 5120 gives 17920,
    // which the shift turns into 70.
    const unsigned v = (static_cast<unsigned>(ByteOf(P, k)) * Lane(Mul, k) + Lane(Add, k)) & 0xFFFF;
    out |= std::min(v >> 8, 255u) << (8 * k);
  }
  return out;
}

TPixelARGB ScalePixelRef(TPixelARGB S, int Factor) {
  TPixelARGB out = 0;
  for (int k = 0; k < 4; ++k) out |= static_cast<TPixelARGB>(std::min((ByteOf(S, k) * Factor) >> 8, 255)) << (8 * k);
  return out;
}

TPixelARGB AddPixelRef(TPixelARGB S, TPixelARGB P) {
  TPixelARGB out = 0;
  for (int k = 0; k < 4; ++k) out |= static_cast<TPixelARGB>(std::min(ByteOf(S, k) + ByteOf(P, k), 255)) << (8 * k);
  return out;
}

TPixelARGB SubPixelRef(TPixelARGB S, TPixelARGB P) {
  TPixelARGB out = 0;
  for (int k = 0; k < 4; ++k) out |= static_cast<TPixelARGB>(std::max(ByteOf(S, k) - ByteOf(P, k), 0)) << (8 * k);
  return out;
}

// The 1 added to d makes a source of zero bytes leave the target exactly as it was: for d = 128,
// (129 x 255) >> 8 is 128 again. A source alpha of 255 drops d altogether. The sum can pass 255
// only where a colour byte is larger than its alpha, and the minimum catches that.
TPixelARGB PremulOverRef(TPixelARGB S, TPixelARGB D) {
  const int inv = 255 - ByteOf(S, 3);
  TPixelARGB out = 0;
  for (int k = 0; k < 4; ++k)
    out |= static_cast<TPixelARGB>(std::min(ByteOf(S, k) + (((ByteOf(D, k) + 1) * inv) >> 8), 255)) << (8 * k);
  return out;
}

// The step rounds down, not toward zero, to match the vector multiply: s = 0, d = 1, A = 128 gives
// -128 >> 8 = -1, so the result is 0. The clamp matters once A exceeds 256 and the result
// overshoots s.
TPixelARGB LerpPixelRef(TPixelARGB S, TPixelARGB D, int A) {
  TPixelARGB out = 0;
  for (int k = 0; k < 4; ++k) {
    const int d = ByteOf(D, k);
    out |= static_cast<TPixelARGB>(SatByte(d + FloorDiv256((ByteOf(S, k) - d) * A))) << (8 * k);
  }
  return out;
}

TPixelARGB AddIntensityRef(TPixelARGB S, std::int32_t V) {
  const int v = std::clamp(V, 0, 255);
  TPixelARGB out = 0;
  for (int k = 0; k < 4; ++k) out |= static_cast<TPixelARGB>(std::min(ByteOf(S, k) + v, 255)) << (8 * k);
  return out;
}

// ---------------------------------------------------------------------------
// Vector pieces for two pixels held as eight 16-bit lanes.

inline __m128i Load2(const std::uint8_t* P) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(P)), _mm_setzero_si128());
}
// Reads four bytes only, so the odd last pixel of a row never touches memory beyond it. The upper
// four lanes are zero and Store1 drops them.
inline __m128i Load1(const std::uint8_t* P) {
  int v;
  std::memcpy(&v, P, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}
inline void Store2(std::uint8_t* P, __m128i V) {
  // The pack takes lanes as signed words and saturates them to 0..255; PremulOver2 and Lerp2 rely
  // on this for their final clamp.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(P), _mm_packus_epi16(V, V));
}
inline void Store1(std::uint8_t* P, __m128i V) {
  const int v = _mm_cvtsi128_si32(_mm_packus_epi16(V, V));
  std::memcpy(P, &v, 4);
}

// s + floor((d + 1) x (255 - alpha of s) / 256) on two pixels of words.
inline __m128i PremulOver2(__m128i S, __m128i D) {
  // Word 3 of each pixel is its alpha; the two shuffles copy it over all four lanes of the low and
  // the high pixel.
  __m128i a = _mm_shufflelo_epi16(S, _MM_SHUFFLE(3, 3, 3, 3));
  a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a);
  // The product is at most 256 x 255 = 65280, so its low word is exact, but the shift must be
  // logical because the top bit may be set.
  const __m128i t = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(D, _mm_set1_epi16(1)), inv), 8);
  return _mm_add_epi16(S, t);
}

// Exact only while S x A stays below 65536; with bytes in S that holds up to A = 256, the limit
// BlendPremulRows sets.
inline __m128i ScaleWords(__m128i S, __m128i A) { return _mm_srli_epi16(_mm_mullo_epi16(S, A), 8); }

// A16 is A x 16 and the difference is also taken x 16, so the high word of the signed product is
// floor((S - D) x A / 256). The scaled difference stays within -4080..4080 and cannot overflow its
// lane.
inline __m128i Lerp2(__m128i S, __m128i D, __m128i A16) {
  const __m128i diff = _mm_slli_epi16(_mm_sub_epi16(S, D), 4);
  return _mm_add_epi16(D, _mm_mulhi_epi16(diff, A16));
}

void FillRow32Ref(TPixelARGB* Dst, TPixelARGB Value, int Count) {
  for (int i = 0; i < Count; ++i) StorePx(Dst + i, Value);
}

void FillRow32Library(TPixelARGB* Dst, TPixelARGB Value, int Count) {
  // A count of zero or less writes nothing, as in the plain loop.
  if (Count > 0) ippsSet_32s(static_cast<Ipp32s>(Value), reinterpret_cast<Ipp32s*>(Dst), Count);
}

bool gKernelsReady = false;

}  // namespace

void SetKernelPath(TKernelPath Path) { gPath = Path; }
TKernelPath GetKernelPath() { return gPath; }

// Starts at the own kernel, so a fill made before InitPixelKernels still works.
void (*FillRow32)(TPixelARGB* Dst, TPixelARGB Value, int Count) = &FillRow32Own;
std::int32_t EdgeCoverage[4][257];
float CornerTension = 0;
float CornerSqrt2 = 0;

void BlendRow24(const std::uint8_t* Src, std::uint8_t* Dst, int Count, TColorWords ColorWords, TColorWords Weights) {
  if (Scalar()) return BlendRow24Ref(Src, Dst, Count, ColorWords, Weights);
  // Eight pixels are 24 bytes, three vectors of eight lanes; the lane pattern
  // repeats every three bytes, so each vector has its own.
  alignas(16) std::uint16_t c[24], w[24];
  // Vector 1 begins at byte 8, which is lane 8 % 3 = 2, and vector 2 at byte 16, which is lane 1.
  for (int i = 0; i < 24; ++i) {
    c[i] = static_cast<std::uint16_t>(Lane(ColorWords, i % 3));
    w[i] = static_cast<std::uint16_t>(Lane(Weights, i % 3));
  }
  __m128i cv[3], wv[3];
  for (int j = 0; j < 3; ++j) {
    cv[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(c + 8 * j));
    wv[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(w + 8 * j));
  }
  const __m128i z = _mm_setzero_si128();
  int i = 0;
  for (; i + 8 <= Count; i += 8) {
    const std::uint8_t* s = Src + 3 * i;
    std::uint8_t* d = Dst + 3 * i;
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    // Loads only the last 8 of the 24 bytes; a full vector here would read past the group. Both
    // loads precede the stores, which lets Src and Dst be the same row.
    const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i v[3] = {_mm_unpacklo_epi8(lo, z), _mm_unpackhi_epi8(lo, z), _mm_unpacklo_epi8(hi, z)};
    __m128i r[3];
    // With the byte in the upper half of its lane, the high word of the product is p x weight /
    // 256. Min255 has to come before the pack, which would take a lane of 32768 or more as
    // negative and turn it into 0.
    for (int j = 0; j < 3; ++j) r[j] = Min255(_mm_adds_epu16(cv[j], _mm_mulhi_epu16(_mm_slli_epi16(v[j], 8), wv[j])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(r[0], r[1]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm_packus_epi16(r[2], r[2]));
  }
  // The remainder starts on a whole pixel, so its lane count begins at 0 again.
  BlendRow24Ref(Src + 3 * i, Dst + 3 * i, Count - i, ColorWords, Weights);
}

void BlendRow32(const TPixelARGB* Src, TPixelARGB* Dst, int Count, TColorWords Add, TColorWords Mul) {
  int i = 0;
  if (!Scalar()) {
    const __m128i add = Words(Add), mul = Words(Mul), z = _mm_setzero_si128();
    for (; i + 8 <= Count; i += 8) {
      for (int h = 0; h < 8; h += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i + h));
        const __m128i a = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, z), mul), add), 8);
        const __m128i b = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, z), mul), add), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i + h), _mm_packus_epi16(a, b));
      }
    }
  }
  // Finishes the last 0 to 7 pixels after the vector loop, or does the whole row on the scalar
  // path, where i is still 0. The row kernels below use the same shape.
  for (; i < Count; ++i) StorePx(Dst + i, BlendPixel32Ref(LoadPx(Src + i), Add, Mul));
}

void FillColumn32(TPixelARGB* Dst, TPixelARGB Value, int Rows, std::ptrdiff_t Stride) {
  auto* p = reinterpret_cast<std::uint8_t*>(Dst);
  for (int y = 0; y < Rows; ++y, p += Stride) StorePixel(p, Value);
}

void FillRow32Own(TPixelARGB* Dst, TPixelARGB Value, int Count) {
  if (Scalar()) return FillRow32Ref(Dst, Value, Count);
  const __m128i v = _mm_set1_epi32(static_cast<int>(Value));
  int i = 0;
  for (; i + 16 <= Count; i += 16) {
    auto* d = reinterpret_cast<__m128i*>(Dst + i);
    _mm_storeu_si128(d, v);
    _mm_storeu_si128(d + 1, v);
    _mm_storeu_si128(d + 2, v);
    _mm_storeu_si128(d + 3, v);
  }
  FillRow32Ref(Dst + i, Value, Count - i);
}

void ScaleRow32(const TPixelARGB* Src, TPixelARGB* Dst, int Count, int Factor) {
  // 65535 is the largest factor a 16-bit lane holds. 256 keeps a byte as it is; 384 turns 100 into
  // 150 and 200 into 300, which is limited to 255.
  Factor = std::clamp(Factor, 0, 65535);
  int i = 0;
  if (!Scalar()) {
    const __m128i f = _mm_set1_epi16(static_cast<short>(Factor)), z = _mm_setzero_si128();
    for (; i + 8 <= Count; i += 8) {
      for (int h = 0; h < 8; h += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i + h));
        const __m128i a = Min255(_mm_mulhi_epu16(_mm_slli_epi16(_mm_unpacklo_epi8(p, z), 8), f));
        const __m128i b = Min255(_mm_mulhi_epu16(_mm_slli_epi16(_mm_unpackhi_epi8(p, z), 8), f));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i + h), _mm_packus_epi16(a, b));
      }
    }
  }
  for (; i < Count; ++i) StorePx(Dst + i, ScalePixelRef(LoadPx(Src + i), Factor));
}

void FillPatternRow32(const TPixelARGB* Pattern, TPixelARGB* Dst, int Count) {
  int i = 0;
  if (!Scalar()) {
    // Reads all four pattern pixels whatever Count is, so a shorter pattern is not allowed.
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pattern));
    for (; i + 8 <= Count; i += 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), p);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i + 4), p);
    }
  }
  // The vector loop advances by 8, a multiple of the pattern length, so i & 3 carries on in phase.
  // The phase counts from Dst, so a row that starts elsewhere in the pattern needs it rotated
  // first.
  for (; i < Count; ++i) StorePx(Dst + i, Pattern[i & 3]);
}

void AddPatternRow32(const TPixelARGB* Src, TPixelARGB* Dst, int Count, const TPixelARGB* Pattern) {
  int i = 0;
  if (!Scalar()) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pattern));
    for (; i + 8 <= Count; i += 8)
      for (int h = 0; h < 8; h += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i + h));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i + h), _mm_adds_epu8(s, p));
      }
  }
  for (; i < Count; ++i) StorePx(Dst + i, AddPixelRef(LoadPx(Src + i), Pattern[i & 3]));
}

// Alpha is subtracted like the colours, so the pattern needs alpha 0 wherever the alpha of the
// source is to stay.
void SubPatternRow32(const TPixelARGB* Src, TPixelARGB* Dst, int Count, const TPixelARGB* Pattern) {
  int i = 0;
  if (!Scalar()) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pattern));
    for (; i + 8 <= Count; i += 8)
      for (int h = 0; h < 8; h += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i + h));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i + h), _mm_subs_epu8(s, p));
      }
  }
  for (; i < Count; ++i) StorePx(Dst + i, SubPixelRef(LoadPx(Src + i), Pattern[i & 3]));
}

void BlendPremulRows(const std::uint8_t* Src, std::uint8_t* Dst, int Width, int Height, std::ptrdiff_t SrcStride,
                     std::ptrdiff_t DstStride, int A) {
  // Above 256 the product in ScaleWords would no longer fit its lane. At A = 128 a source byte of
  // 200 with alpha 255 becomes 100 with alpha 127; over d = 255 the result is 100 + ((256 x 128)
  // >> 8) = 228.
  A = std::clamp(A, 0, 256);
  for (int y = 0; y < Height; ++y, Src += SrcStride, Dst += DstStride) {
    int x = 0;
    if (!Scalar()) {
      const __m128i a = _mm_set1_epi16(static_cast<short>(A));
      for (; x + 2 <= Width; x += 2)
        Store2(Dst + 4 * x, PremulOver2(ScaleWords(Load2(Src + 4 * x), a), Load2(Dst + 4 * x)));
      // Takes the odd last pixel through the same vector arithmetic, so the loop below runs only
      // on the scalar path.
      if (x < Width) {
        Store1(Dst + 4 * x, PremulOver2(ScaleWords(Load1(Src + 4 * x), a), Load1(Dst + 4 * x)));
        ++x;
      }
    }
    for (; x < Width; ++x) {
      const TPixelARGB s = LoadPixel(Src + 4 * x);
      TPixelARGB sp = 0;
      for (int k = 0; k < 4; ++k) sp |= static_cast<TPixelARGB>((ByteOf(s, k) * A) >> 8) << (8 * k);
      StorePixel(Dst + 4 * x, PremulOverRef(sp, LoadPixel(Dst + 4 * x)));
    }
  }
}

// Gives the same pixels as BlendPremulRows at A = 256, without the scaling step.
void BlendPremulRowsOpaque(const std::uint8_t* Src, std::uint8_t* Dst, int Width, int Height, std::ptrdiff_t SrcStride,
                           std::ptrdiff_t DstStride) {
  for (int y = 0; y < Height; ++y, Src += SrcStride, Dst += DstStride) {
    int x = 0;
    if (!Scalar()) {
      for (; x + 2 <= Width; x += 2) Store2(Dst + 4 * x, PremulOver2(Load2(Src + 4 * x), Load2(Dst + 4 * x)));
      if (x < Width) {
        Store1(Dst + 4 * x, PremulOver2(Load1(Src + 4 * x), Load1(Dst + 4 * x)));
        ++x;
      }
    }
    for (; x < Width; ++x) StorePixel(Dst + 4 * x, PremulOverRef(LoadPixel(Src + 4 * x), LoadPixel(Dst + 4 * x)));
  }
}

void LerpRows(const std::uint8_t* Src, std::uint8_t* Dst, int Width, int Height, std::ptrdiff_t SrcStride,
              std::ptrdiff_t DstStride, int A) {
  // The vector path holds A x 16 in a signed lane: 2047 x 16 = 32752 fits, 2048 x 16 would turn
  // negative.
  A = std::clamp(A, 0, 2047);
  for (int y = 0; y < Height; ++y, Src += SrcStride, Dst += DstStride) {
    int x = 0;
    if (!Scalar()) {
      const __m128i a = _mm_set1_epi16(static_cast<short>(A << 4));
      for (; x + 2 <= Width; x += 2) Store2(Dst + 4 * x, Lerp2(Load2(Src + 4 * x), Load2(Dst + 4 * x), a));
      if (x < Width) {
        Store1(Dst + 4 * x, Lerp2(Load1(Src + 4 * x), Load1(Dst + 4 * x), a));
        ++x;
      }
    }
    for (; x < Width; ++x) StorePixel(Dst + 4 * x, LerpPixelRef(LoadPixel(Src + 4 * x), LoadPixel(Dst + 4 * x), A));
  }
}

void AddIntensityRow32(const TPixelARGB* Src, TPixelARGB* Dst, int Count, const std::int32_t* Values) {
  int i = 0;
  if (!Scalar()) {
    for (; i + 8 <= Count; i += 8)
      for (int h = 0; h < 8; h += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Values + i + h));
        __m128i b = _mm_packus_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128());  // v0..v3 as bytes, clamped
        b = _mm_unpacklo_epi8(b, b);
        b = _mm_unpacklo_epi16(b, b);  // each value in the four bytes of its pixel
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i + h));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i + h), _mm_adds_epu8(s, b));
      }
  }
  for (; i < Count; ++i) StorePx(Dst + i, AddIntensityRef(LoadPx(Src + i), Values[i]));
}

void BuildGradientRamp(TGradientEntry* Table, int Count, const float Start[4], const float Delta[4], float Shape,
                       int Flags) {
  if (Count < 1) return;
  // Holds the position t of each entry. The steps below shape it in place, and only the last loop
  // turns it into channel values.
  std::vector<float> t(static_cast<std::size_t>(Count), 0.0f);
  // A ramp of one entry has no step; it stays at its start.
  if (Count > 1) {
    // Dividing by Count - 1 puts the last entry at t = 1: five entries step by 0.25.
    const float step = Count == 256 ? 1.0f / 255.0f : 1.0f / static_cast<float>(Count - 1);
    // Tested first, so a shape of 0 gives the straight ramp even when bit 1 of Flags is set.
    if (Shape == 0) {
      ippsVectorSlope_32f(t.data(), Count, 0.0f, step);
    } else if (Flags & 2) {
      // The factor contains the step, so over Count - 1 steps it compounds to exp(4 x Shape)
      // whatever the length of the table.
      FillExpDecay(t.data(), static_cast<std::uint32_t>(Count), 1.0f, std::exp(Shape * 4.0f * step));
      const float last = t[static_cast<std::size_t>(Count - 1)];
      // Scales the curve so that it ends at 1; a last value that has underflowed to 0 is left
      // alone, as it cannot be divided by.
      if (last != 0) ippsMulC_32f_I(1.0f / last, t.data(), Count);
    } else {
      const bool falling = Shape < 0;
      const float s = std::fabs(Shape);
      if (falling)
        ippsVectorSlope_32f(t.data(), Count, 1.0f, -step);
      else
        ippsVectorSlope_32f(t.data(), Count, 0.0f, step);
      // Blends v toward its cube by s. 0 and 1 are their own cubes, so the ends stay put; with s =
      // 1 the middle 0.5 drops to 0.125. A negative shape runs this on the reversed ramp and then
      // takes 1 - v, which lifts the middle to 0.875 and still rises from 0 to 1.
      for (float& v : t) v = v + s * (v * v * v - v);
      if (falling) ippsSubCRev_32f_I(1.0f, t.data(), Count);
    }
  }
  if (Flags & 1) BumpShape(t.data(), t.data(), static_cast<std::uint32_t>(Count));
  for (int i = 0; i < Count; ++i)
    for (int k = 0; k < 4; ++k) {
      const float v = std::nearbyint(Start[k] + t[static_cast<std::size_t>(i)] * Delta[k]);
      // Clamped while still a float, because converting a value outside the 16-bit range is
      // undefined. Start 12800, Delta 6400 and t = 0.25 give 14400.
      Table[i].C[k] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
}

void InitPixelKernels() {
  if (gKernelsReady) return;
  gKernelsReady = true;
  // Decided once, so CPUInfo and the library pointer must be set before this runs. Without AVX or
  // without the routine the own kernel stays.
  FillRow32 = CPUInfo.Features.Contains(cfAVX) && ippsSet_32s != nullptr ? &FillRow32Library : &FillRow32Own;
  static constexpr double kExponents[4] = {1.0, 0.8333333333333334, 0.6666666666666666, 0.5};
  // Smaller exponents lift the partial coverages: entry 64 is 64 in table 0 and 128 in table 3. In
  // each table entry 0 is 0 and entry 256 is 256.
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j <= 256; ++j)
      EdgeCoverage[k][j] = static_cast<std::int32_t>(std::nearbyint(256.0 * std::pow(j / 256.0, kExponents[k])));
  // (sqrt 2 - 1) x 4/3, about 0.5523, is the usual control-arm length for a cubic quarter circle
  // of radius 1. The value kept is the rest, about 0.4477, the distance from the control point to
  // the corner.
  CornerTension = static_cast<float>(1.0 - (std::sqrt(2.0) - 1.0) * 4.0 / 3.0);
  CornerSqrt2 = static_cast<float>(1.0 / std::sin(3.14159265358979323846 / 4.0));
}
