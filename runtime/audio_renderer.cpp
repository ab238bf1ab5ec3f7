/*
 * Derives the rate-dependent constants of a plug-in instance and provides the loops that mix
 * samples and shape curves. The mix loop exists in scalar, SSE and AVX form with the same
 * arithmetic; InitSoundKernels stores one of the two vector forms in SoundKernels. That entry is
 * null until then, so the module's Init step must come before the first mix. The vector loops take
 * whole blocks and leave the remaining elements to scalar code.
 */
#include "runtime/audio_renderer.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/cpu_info.h"
#include "runtime/smoothing.h"

double LnTwo = 0;
float LnEleven = 0;
TSoundKernelTable SoundKernels = {nullptr};

// ---------------------------------------------------------------------------
// TAudioRenderer

TAudioRenderer::TAudioRenderer(const TAudioFormat* Format) : FCreateRate(Format ? Format->SampleRate : 44100) {}

// A virtual call made in the constructor would stop at this class's version. Until this runs,
// SampleRate and the fields derived from it are still 0.
void TAudioRenderer::AfterConstruction() { SetSampleRate(FCreateRate); }

TAudioRenderer::~TAudioRenderer() {
  for (auto& b : GrowBuffers) b.Free();
}

void TAudioRenderer::SetSampleRate(std::int32_t Rate) {
  // The clamp comes first because every line below divides by SampleRate or multiplies by it or by
  // an earlier result. At 48000 Hz, RateRatio is 0.91875 and MsRatio is 0.00091875.
  SampleRate = Rate < 1 ? 1 : Rate;
  InvRate = 1.0 / SampleRate;
  RateRatio = 44100.0 / SampleRate;
  RadPerSample = InvRate * 6.283185307179586;
  NyquistLimit = static_cast<float>(SampleRate * 0.4999);
  MsRatio = static_cast<float>(RateRatio * 0.001);
  MsRatio10 = MsRatio * 10.0f;
  MsRatio32768 = MsRatio * 32768.0f;
  // MsToSamples reads the SampleRate member, so the new rate must already be stored; 15 ms is 720
  // samples at 48000 Hz.
  Smooth15ms = static_cast<float>(SmoothingCoef(MsToSamples(15)));
}

double TAudioRenderer::MsToSamples(double Ms) const { return Ms * 0.001 * SampleRate; }

// ---------------------------------------------------------------------------
// Kernels

void MixAddStereoScalar(const float* Src, float* Dst, std::uint32_t Frames, float GainL, float GainR) {
  // Frames counts left/right pairs, hence the pointer step of two floats. Zero frames leave Dst
  // untouched, which the vector kernels rely on when no remainder is left.
  for (std::uint32_t i = 0; i < Frames; ++i, Src += 2, Dst += 2) {
    Dst[0] = Dst[0] + Src[0] * GainL;
    Dst[1] = Dst[1] + Src[1] * GainR;
  }
}

namespace {

// Aligned is fixed at compile time, so the choice costs nothing inside the loop. The aligned
// instruction faults on an address that is not a multiple of 16.
template <bool Aligned>
inline __m128 Load(const float* p) {
  return Aligned ? _mm_load_ps(p) : _mm_loadu_ps(p);
}

template <bool Aligned>
inline void Store(float* p, __m128 v) {
  if (Aligned)
    _mm_store_ps(p, v);
  else
    _mm_storeu_ps(p, v);
}

// Eight frames: four vectors of two frames each, Dst + Src x gains, the same
// multiply-then-add as the scalar loop. All loads come first, so that no load
// waits behind a store of the same step.
template <bool Aligned>
inline void MixEight(const float* s, float* d, __m128 g) {
  const __m128 s0 = Load<Aligned>(s), s1 = Load<Aligned>(s + 4), s2 = Load<Aligned>(s + 8), s3 = Load<Aligned>(s + 12);
  const __m128 d0 = Load<Aligned>(d), d1 = Load<Aligned>(d + 4), d2 = Load<Aligned>(d + 8), d3 = Load<Aligned>(d + 12);
  Store<Aligned>(d, _mm_add_ps(d0, _mm_mul_ps(s0, g)));
  Store<Aligned>(d + 4, _mm_add_ps(d1, _mm_mul_ps(s1, g)));
  Store<Aligned>(d + 8, _mm_add_ps(d2, _mm_mul_ps(s2, g)));
  Store<Aligned>(d + 12, _mm_add_ps(d3, _mm_mul_ps(s3, g)));
}

}  // namespace

void MixAddStereoSSE(const float* Src, float* Dst, std::uint32_t Frames, float GainL, float GainR) {
  // The gains alternate in the same left, right order as the interleaved samples, so one multiply
  // serves two frames.
  const __m128 g = _mm_setr_ps(GainL, GainR, GainL, GainR);
  std::uint32_t blocks = Frames / 8;
  // The OR has its low four bits clear only if both addresses are multiples of 16. Each step
  // advances 64 bytes, so one test holds for the whole loop.
  if (((reinterpret_cast<std::uintptr_t>(Src) | reinterpret_cast<std::uintptr_t>(Dst)) & 15) == 0) {
    for (; blocks; --blocks, Src += 16, Dst += 16) MixEight<true>(Src, Dst, g);
  } else {
    for (; blocks; --blocks, Src += 16, Dst += 16) MixEight<false>(Src, Dst, g);
  }
  // The loops have moved Src and Dst past the finished blocks. With 21 frames, two blocks cover 16
  // and this call mixes the last 5.
  MixAddStereoScalar(Src, Dst, Frames % 8, GainL, GainR);
}

// Sixteen frames a step in eight-lane vectors, then four, then one at a time.
__attribute__((target("avx"))) void MixAddStereoAVX(const float* Src, float* Dst, std::uint32_t Frames, float GainL,
                                                    float GainR) {
  const __m256 g = _mm256_setr_ps(GainL, GainR, GainL, GainR, GainL, GainR, GainL, GainR);
  std::uint32_t i = 0;
  // The three stages share i and the advancing pointers: 23 frames go as 16, then 4, then 3 in the
  // scalar loop.
  for (; i + 16 <= Frames; i += 16, Src += 32, Dst += 32) {
    const __m256 s0 = _mm256_loadu_ps(Src), s1 = _mm256_loadu_ps(Src + 8), s2 = _mm256_loadu_ps(Src + 16),
                 s3 = _mm256_loadu_ps(Src + 24);
    const __m256 d0 = _mm256_loadu_ps(Dst), d1 = _mm256_loadu_ps(Dst + 8), d2 = _mm256_loadu_ps(Dst + 16),
                 d3 = _mm256_loadu_ps(Dst + 24);
    _mm256_storeu_ps(Dst, _mm256_add_ps(d0, _mm256_mul_ps(s0, g)));
    _mm256_storeu_ps(Dst + 8, _mm256_add_ps(d1, _mm256_mul_ps(s1, g)));
    _mm256_storeu_ps(Dst + 16, _mm256_add_ps(d2, _mm256_mul_ps(s2, g)));
    _mm256_storeu_ps(Dst + 24, _mm256_add_ps(d3, _mm256_mul_ps(s3, g)));
  }
  for (; i + 4 <= Frames; i += 4, Src += 8, Dst += 8)
    _mm256_storeu_ps(Dst, _mm256_add_ps(_mm256_loadu_ps(Dst), _mm256_mul_ps(_mm256_loadu_ps(Src), g)));
  MixAddStereoScalar(Src, Dst, Frames - i, GainL, GainR);
}

// CPUInfo must already have been filled by DetectCPU, because the choice is made once here and is
// not revisited by the mix calls.
void InitSoundKernels() {
  LnTwo = std::log(2.0);
  LnEleven = static_cast<float>(std::log(11.0));
  // One store a cycle bounds the four-lane loop at half of what a copy moves
  // on processors with 32-byte stores; there the eight-lane loop runs.
  SoundKernels.MixAddStereo = CPUInfo.Features.Contains(cfAVX) ? &MixAddStereoAVX : &MixAddStereoSSE;
}

UnicodeString PercentToStr(double Value) {
  // With the default rounding mode, 0.125 becomes 12.5 and then 12, giving "12%".
  double r = std::nearbyint(Value * 100);
  // NaN has to go before the clamps: its comparisons are false, so it would pass both and reach
  // the integer cast. Infinities are caught by the clamps.
  if (std::isnan(r)) r = 0;
  // Far beyond any percentage a hint shows; keeps the conversion defined.
  if (r > 9e15) r = 9e15;
  if (r < -9e15) r = -9e15;
  // The text holds only ASCII digits and perhaps a minus sign, so each char can be widened to one
  // UTF-16 unit unchanged.
  const std::string digits = std::to_string(static_cast<long long>(r));
  return UnicodeString(digits.begin(), digits.end()) + u"%";
}

namespace {

// -0.0f has only the sign bit set, and andnot clears that bit in each lane.
inline __m128 Abs(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

// t minus t truncated toward zero. Values of magnitude 2^23 and above are
// whole numbers already (and out of the integer conversion's range).
inline __m128 FracTowardZero(__m128 t) {
  const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(t));
  // The mask selects per lane: large values subtract themselves and give 0, the others subtract
  // their truncated part, so 2.25 gives 0.25 and -2.25 gives -0.25.
  const __m128 whole = _mm_cmpge_ps(Abs(t), _mm_set1_ps(8388608.0f));
  return _mm_sub_ps(t, _mm_or_ps(_mm_and_ps(whole, t), _mm_andnot_ps(whole, truncated)));
}

// For t from 0 to 1 the result falls from Amp to 0 at 0.5 and rises again; t = 0.25 gives half of
// Amp. The fraction keeps the sign of t, so t = -0.25 gives 1.5 x Amp.
inline float Triangle(float x, float Freq, float Amp) {
  const float t = x * Freq;
  const float f = t - std::trunc(t);
  return std::fabs(2.0f * f - 1.0f) * Amp;
}

// Zero at x = 0 and x = 2, with 1 at x = 1 between them. The products are grouped as in the vector
// loop so that the tail elements round the same way.
inline float Bump(float x) {
  const float a = x - 2.0f;
  return (a * a) * (x * x);
}

}  // namespace

void TriangleShape(const float* Src, float* Dst, std::uint32_t Count, float Freq, float Amp) {
  const __m128 freq = _mm_set1_ps(Freq), amp = _mm_set1_ps(Amp);
  const __m128 kOne = _mm_set1_ps(1.0f), kTwo = _mm_set1_ps(2.0f);
  std::uint32_t i = 0;
  // Each group of four is loaded before its results are stored at the same indexes, which is what
  // allows Src and Dst to be the same array. Thirteen elements go as 8 here and 5 in the loop
  // below.
  for (; i + 8 <= Count; i += 8) {
    for (int k = 0; k < 8; k += 4) {
      const __m128 f = FracTowardZero(_mm_mul_ps(_mm_loadu_ps(Src + i + k), freq));
      _mm_storeu_ps(Dst + i + k, _mm_mul_ps(Abs(_mm_sub_ps(_mm_mul_ps(kTwo, f), kOne)), amp));
    }
  }
  for (; i < Count; ++i) Dst[i] = Triangle(Src[i], Freq, Amp);
}

void BumpShape(const float* Src, float* Dst, std::uint32_t Count) {
  const __m128 kTwo = _mm_set1_ps(2.0f);
  std::uint32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    for (int k = 0; k < 8; k += 4) {
      const __m128 x = _mm_loadu_ps(Src + i + k);
      const __m128 a = _mm_sub_ps(x, kTwo);
      _mm_storeu_ps(Dst + i + k, _mm_mul_ps(_mm_mul_ps(a, a), _mm_mul_ps(x, x)));
    }
  }
  for (; i < Count; ++i) Dst[i] = Bump(Src[i]);
}

// Sequential by nature: each power is the previous one times Factor.
void FillExpDecay(float* Dst, std::uint32_t Count, float Start, float Factor) {
  // Start 1 and Factor 0.5 give 0, 0.5, 0.75. Rounding carries from one element to the next, so
  // computing each power directly could change the low bits.
  float p = Start;
  for (std::uint32_t i = 0; i < Count; ++i) {
    Dst[i] = 1.0f - p;
    p *= Factor;
  }
}

void FlushTinyDoubles(double* Values, std::uint32_t Count) {
  // The test is strict and uses the magnitude: exactly 2^-24 stays, a tiny negative value becomes
  // 0, and NaN stays because its comparison is false.
  constexpr double kTiny = 5.9604644775390625e-08;  // 2^-24
  for (std::uint32_t i = 0; i < Count; ++i)
    if (std::fabs(Values[i]) < kTiny) Values[i] = 0;
}

bool SoundKernels_Init() {
  InitSoundKernels();
  return true;
}

void SoundKernels_Fini() {}
