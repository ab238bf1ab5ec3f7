// The sample-rate object, the mix kernel (vector path against the scalar path
// and the formula, aligned and not), the shape kernels, the percent text and
// the module constants.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/audio_renderer.h"
#include "runtime/cpu_info.h"
#include "runtime/smoothing.h"

namespace {

// Checks the values an audio renderer derives from its sample rate and the numeric kernels that
// mix and shape sample buffers. The kernels are mostly compared bit for bit with a scalar path or
// with the formula written out in the test, over lengths that leave a remainder after the vector
// steps. SameBits does that comparison and, unlike ==, tells 0.0 from -0.0. Tests of the kernel
// table and the module constants call InitSoundKernels first, so they do not depend on another
// test having run.
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// ---------------------------------------------------------------------------
// TAudioRenderer

TEST(AudioRenderer, DerivedFieldsFollowTheRate) {
  for (std::int32_t rate : {44100, 48000, 96000, 22050, 8000}) {
    SCOPED_TRACE(rate);
    TAudioRenderer* r = TAudioRenderer::Create(nullptr);
    r->SetSampleRate(rate);
    EXPECT_EQ(r->SampleRate, rate);
    EXPECT_EQ(r->InvRate, 1.0 / rate);
    EXPECT_EQ(r->RateRatio, 44100.0 / rate);
    // The comparison is exact, so the order of operations counts: dividing the constant by the
    // rate directly could differ in the last bit.
    EXPECT_EQ(r->RadPerSample, (1.0 / rate) * 6.283185307179586);
    EXPECT_EQ(r->NyquistLimit, static_cast<float>(rate * 0.4999));
    // Computed in double and narrowed once; the two fields below are then float products of the
    // narrowed value.
    EXPECT_EQ(r->MsRatio, static_cast<float>(44100.0 / rate * 0.001));
    EXPECT_EQ(r->MsRatio10, r->MsRatio * 10.0f);
    EXPECT_EQ(r->MsRatio32768, r->MsRatio * 32768.0f);
    // The count is not rounded: 15 ms at 44100 Hz is 661.5 samples.
    EXPECT_EQ(r->MsToSamples(15), 15 * 0.001 * rate);
    // After 15 ms of samples the factor leaves 1 %.
    EXPECT_NEAR(std::pow(static_cast<double>(r->Smooth15ms), 0.015 * rate), 0.01, 1e-4);
    EXPECT_EQ(r->Smooth15ms, static_cast<float>(SmoothingCoef(0.015 * rate)));
    r->Free();
  }
}

TEST(AudioRenderer, StartsAt44100OrAtTheFormatsRate) {
  TAudioRenderer* r = TAudioRenderer::Create(nullptr);
  EXPECT_EQ(r->SampleRate, 44100);
  EXPECT_EQ(r->RateRatio, 1.0);
  EXPECT_EQ(r->MsRatio, 0.001f);
  // 44100 x 0.4999 is 22045.59, and this is the nearest float.
  EXPECT_EQ(r->NyquistLimit, 22045.58984375f);
  r->Free();
  const TAudioFormat format{48000};
  r = TAudioRenderer::Create(&format);
  EXPECT_EQ(r->SampleRate, 48000);
  r->Free();
}

// Records the rate its override receives, to show that creation goes through the virtual setter.
struct Derived : TAudioRenderer {
  VCL_CREATE(Derived)
  using TAudioRenderer::TAudioRenderer;
  void SetSampleRate(std::int32_t Rate) override {
    Seen = Rate;
    TAudioRenderer::SetSampleRate(Rate);
  }
  // This initializer runs after the base constructor, so a rate stored during base construction
  // would be reset to 0. The value survives only if the setter is called once the whole object is
  // built.
  std::int32_t Seen = 0;
};

TEST(AudioRenderer, CreationRunsTheOverriddenRateSetter) {
  Derived* d = Derived::Create(nullptr);
  EXPECT_EQ(d->Seen, 44100);
  d->Free();
}

TEST(AudioRenderer, RateBelowOneHertzIsTakenAsOne) {
  TAudioRenderer* r = TAudioRenderer::Create(nullptr);
  // Zero would make 1.0 / rate infinite, and a negative rate would turn the derived fields
  // negative; both are replaced by 1 before anything is derived.
  for (std::int32_t bad : {0, -44100}) {
    r->SetSampleRate(bad);
    EXPECT_EQ(r->SampleRate, 1);
    EXPECT_TRUE(std::isfinite(r->InvRate) && std::isfinite(r->RateRatio));
    EXPECT_TRUE(std::isfinite(r->Smooth15ms));
  }
  r->Free();
}

TEST(AudioRenderer, GrowBuffersAreFreedWithTheObject) {
  TAudioRenderer* r = TAudioRenderer::Create(nullptr);
  r->GrowBuffers.resize(2);
  r->GrowBuffers[0].Grow(1000);
  r->GrowBuffers[1].Grow(64);
  EXPECT_NE(r->GrowBuffers[0].Ptr, nullptr);
  r->Free();  // a leak shows under the address sanitizer
}

// ---------------------------------------------------------------------------
// MixAddStereo

TEST(MixAddStereo, TableHoldsTheWidestKernelTheProcessorRuns) {
  InitSoundKernels();
  EXPECT_EQ(SoundKernels.MixAddStereo, CPUInfo.Features.Contains(cfAVX) ? &MixAddStereoAVX : &MixAddStereoSSE);
}

TEST(MixAddStereo, VectorPathsEqualTheScalarPathForEveryLengthAndAlignment) {
  std::vector<std::pair<const char*, TMixAddStereo>> kernels = {{"SSE", &MixAddStereoSSE}};
  // The AVX kernel joins only where the processor has AVX, since its instructions would fault
  // elsewhere.
  if (CPUInfo.Features.Contains(cfAVX)) kernels.push_back({"AVX", &MixAddStereoAVX});
  constexpr std::uint32_t kMax = 100;
  // Room for offsets of 0..3 floats ahead of 16-byte-aligned storage, and a guard.
  alignas(32) float src[2 * kMax + 8], dstA[2 * kMax + 8], dstB[2 * kMax + 8];
  // Gains of different size and sign make swapped channels visible.
  const float gl = 0.3f, gr = -1.7f;
  for (const auto& [name, kernel] : kernels) {
    // Lengths just below, at and above multiples of 4, 8 and 16 exercise both the vector loops and
    // their remainders; 0 must write nothing.
    for (std::uint32_t frames : {0u, 1u, 3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 20u, 31u, 64u, 100u}) {
      for (int srcOff : {0, 1, 2}) {
        for (int dstOff : {0, 1, 3}) {
          SCOPED_TRACE(testing::Message() << name << ", " << frames << " frames, offsets " << srcOff << "/" << dstOff);
          for (std::uint32_t i = 0; i < 2 * kMax + 8; ++i) {
            // The unsigned product wraps, which scatters the values. The low 16 bits, less 32768
            // and divided by 2^15, lie from -1 up to just under 1; i = 0 gives exactly -1.
            src[i] = std::ldexp(static_cast<float>(static_cast<int>((i * 2654435761u) % 65536) - 32768), -15);
            dstA[i] = dstB[i] = static_cast<float>(i % 17) * 0.125f - 1.0f;
          }
          // The kernels add into the destination, so the formula below needs the old contents.
          const std::vector<float> before(dstA, dstA + 2 * kMax + 8);
          kernel(src + srcOff, dstA + dstOff, frames, gl, gr);
          MixAddStereoScalar(src + srcOff, dstB + dstOff, frames, gl, gr);
          for (std::uint32_t i = 0; i < 2 * kMax + 8; ++i) {
            ASSERT_TRUE(SameBits(dstA[i], dstB[i])) << "at " << i;
            // Position counted from the first sample the kernel may write: with an offset of 3, i
            // = 3 gives k = 0, a left sample. Negative k, or k from 2 * frames on, is guard space.
            const int k = static_cast<int>(i) - dstOff;
            if (k >= 0 && k < static_cast<int>(2 * frames)) {
              const float gain = (k % 2 == 0) ? gl : gr;  // left and right apart
              // Product and sum are rounded separately here; a kernel that fused them could differ
              // in the last bit.
              ASSERT_TRUE(SameBits(dstA[i], before[i] + src[srcOff + k] * gain)) << "at " << i;
            } else {
              ASSERT_TRUE(SameBits(dstA[i], before[i])) << "written outside the frames at " << i;
            }
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Shape kernels and helpers

const std::uint32_t kCounts[] = {1, 7, 8, 9, 16, 17, 33};

std::vector<float> ShapeInputs(std::uint32_t n) {
  // Includes both zeros and two magnitudes above 2^23, where a float has no fraction left.
  static const float specials[] = {0.0f, -0.0f, 0.25f, -0.25f, 1e9f, -8388609.0f, 2.0f, 0.5f, -3.75f, 7.125f};
  std::vector<float> v(n);
  // Each third element is a special value. The index i % 10 has visited all ten of them by i = 27,
  // so the longest count, 33, covers the whole list.
  for (std::uint32_t i = 0; i < n; ++i) v[i] = (i % 3 == 0) ? specials[i % 10] : static_cast<float>(i) * 0.37f - 5.0f;
  return v;
}

TEST(ShapeKernels, TriangleShapeTakesTheFractionTowardZero) {
  const float in[] = {0.25f, -0.25f, 0.75f, 0.0f, 1.0f, -1.5f, 1e9f, 2.5f, 0.125f};
  float out[9];
  // With scale 1 and amplitude 2 the result is |2f - 1| x 2, where f keeps the sign of the input.
  // Negative inputs therefore rise above the amplitude: -0.25 gives 3.
  TriangleShape(in, out, 9, 1.0f, 2.0f);
  EXPECT_EQ(out[0], 1.0f);  // 0.5 x Amp
  EXPECT_EQ(out[1], 3.0f);  // f = -0.25: 1.5 x Amp
  EXPECT_EQ(out[2], 1.0f);
  EXPECT_EQ(out[3], 2.0f);
  EXPECT_EQ(out[4], 2.0f);
  EXPECT_EQ(out[5], 4.0f);  // f = -0.5
  EXPECT_EQ(out[6], 2.0f);  // a whole number
  EXPECT_EQ(out[8], 1.5f);  // the scalar tail
  for (std::uint32_t n : kCounts) {
    const auto src = ShapeInputs(n);
    std::vector<float> dst(n), inPlace = src;
    TriangleShape(src.data(), dst.data(), n, 0.7f, 1.3f);
    // Source and destination may be the same buffer, so each value must be read before its place
    // is overwritten.
    TriangleShape(inPlace.data(), inPlace.data(), n, 0.7f, 1.3f);
    for (std::uint32_t i = 0; i < n; ++i) {
      const float t = src[i] * 0.7f;
      const float want = std::fabs(2.0f * (t - std::trunc(t)) - 1.0f) * 1.3f;
      ASSERT_TRUE(SameBits(dst[i], want)) << n << " at " << i << " x " << src[i];
      ASSERT_TRUE(SameBits(inPlace[i], want));
    }
  }
}

TEST(ShapeKernels, BumpShapeIsTheQuarticBump) {
  for (std::uint32_t n : kCounts) {
    const auto src = ShapeInputs(n);
    std::vector<float> dst(n), inPlace = src;
    BumpShape(src.data(), dst.data(), n);
    BumpShape(inPlace.data(), inPlace.data(), n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const float x = src[i], a = x - 2.0f;
      // The grouping is part of the expected result, since float multiplication is not
      // associative.
      ASSERT_TRUE(SameBits(dst[i], (a * a) * (x * x))) << n << " at " << i;
      ASSERT_TRUE(SameBits(inPlace[i], dst[i]));
    }
  }
  const float x[] = {0.0f, 1.0f, 2.0f, 3.0f};
  float y[4];
  BumpShape(x, y, 4);
  // For x = 3, a is 1 and the result 1 x 9 = 9; the curve is zero at 0 and 2 and reaches 1 between
  // them.
  EXPECT_EQ(std::vector<float>(y, y + 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 9.0f}));
}

TEST(ShapeKernels, FillExpDecayMultipliesThePowerUpStepByStep) {
  float v[4];
  // The power runs 1, 0.5, 0.25, 0.125, and each output is 1 minus it.
  FillExpDecay(v, 4, 1.0f, 0.5f);
  EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0.0f, 0.5f, 0.75f, 0.875f}));
  std::vector<float> d(300);
  FillExpDecay(d.data(), 300, 0.9f, 0.99f);
  float p = 0.9f;
  // Rounding errors build up through the repeated product, so a version using std::pow would not
  // match bit for bit.
  for (int i = 0; i < 300; ++i, p *= 0.99f) ASSERT_TRUE(SameBits(d[i], 1.0f - p)) << i;
  FillExpDecay(nullptr, 0, 1.0f, 1.0f);  // nothing to do
}

TEST(ShapeKernels, FlushTinyDoublesZeroesMagnitudesBelowTwoToTheMinus24) {
  const double tiny = std::ldexp(1.0, -24);
  // The limit itself is kept and the next double below it is cleared, for both signs. -1e-7 also
  // stays, as 2^-24 is about 6e-8.
  double v[] = {tiny,
                std::nextafter(tiny, 0.0),
                -std::nextafter(tiny, 0.0),
                -tiny,
                1e-300,
                0.5,
                -1e-7,
                std::numeric_limits<double>::infinity()};
  FlushTinyDoubles(v, 8);
  EXPECT_EQ(v[0], tiny);
  EXPECT_EQ(v[1], 0.0);
  // This comparison also accepts -0.0, so the sign of a flushed value is left open.
  EXPECT_EQ(v[2], 0.0);
  EXPECT_EQ(v[3], -tiny);
  EXPECT_EQ(v[4], 0.0);
  EXPECT_EQ(v[5], 0.5);
  EXPECT_EQ(v[6], -1e-7);
  EXPECT_TRUE(std::isinf(v[7]));
}

TEST(SoundKernels, PercentTextRoundsTiesToEven) {
  // clang-format off
  const std::pair<double, const char16_t*> cases[] = {
      {0.8, u"80%"},   {0.005, u"0%"},   {0.015, u"2%"},    {0.025, u"2%"},    {0.035, u"4%"},
      {1.0, u"100%"},  {0.0, u"0%"},     {-0.5, u"-50%"},   {128.0 / 160, u"80%"},
      {std::numeric_limits<double>::quiet_NaN(), u"0%"},
  };
  // clang-format on
  for (const auto& [value, text] : cases) EXPECT_EQ(PercentToStr(value), text) << value;
}

TEST(SoundKernels, ModuleConstantsAreTheLogarithms) {
  InitSoundKernels();
  EXPECT_EQ(LnTwo, std::log(2.0));
  // LnEleven is compared after rounding to float, LnTwo in full double precision.
  EXPECT_EQ(LnEleven, static_cast<float>(std::log(11.0)));
}

}  // namespace
