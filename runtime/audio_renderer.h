// The sample-rate object every plug-in instance owns, the audio kernels bound at
// module load (module SoundKernels), the shape kernels of the DIB drawing code,
// the percent formatter of parameter hints and the shared logarithm constants.
//
// Threads: TAudioRenderer is made, re-rated and freed on the GUI thread and
// only read by the render path. The kernels touch nothing but their arguments
// and run on any thread; MixAddStereo runs on the host's audio thread and never
// allocates.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/helpers.h"
#include "vcl/system.h"

// ln 2 (the wheel controls) and ln 11 (the volume curve), set by
// InitSoundKernels; read through their addresses.
extern double LnTwo;
extern float LnEleven;

// A format record; only its sample rate is read.
struct TAudioFormat {
  std::int32_t SampleRate;
};

class TAudioRenderer : public TObject {
 public:
  VCL_CREATE(TAudioRenderer)

  // [gui] Made by Create(Format): Format null (as the system always passes)
  // means 44100 Hz.
  explicit TAudioRenderer(const TAudioFormat* Format = nullptr);
  // [gui] Frees the block of every element of GrowBuffers.
  ~TAudioRenderer() override;
  // [gui] Runs SetSampleRate with the rate given at creation, so that a derived
  // class's override runs.
  void AfterConstruction() override;

  // [gui] Stores the rate and recomputes every derived field, in field order.
  // A rate below 1 Hz is taken as 1 Hz, so that no field becomes infinite.
  virtual void SetSampleRate(std::int32_t Rate);
  // [any] Ms x 0.001 x SampleRate.
  double MsToSamples(double Ms) const;

  std::int32_t SampleRate = 0;
  // Buffers lent to the render path; each one's block is freed with the object.
  std::vector<TGrowBuffer> GrowBuffers;
  double InvRate = 0;       // 1 / SampleRate
  double RateRatio = 0;     // 44100 / SampleRate
  double RadPerSample = 0;  // InvRate x 2 pi
  float NyquistLimit = 0;   // SampleRate x 0.4999
  float MsRatio = 0;        // RateRatio x 0.001
  float MsRatio10 = 0;      // MsRatio x 10
  float MsRatio32768 = 0;   // MsRatio x 32768
  float Smooth15ms = 0;     // per-sample factor that leaves 1 % after 15 ms

 private:
  std::int32_t FCreateRate;
};

// Dst[2i] += Src[2i] x GainL and Dst[2i + 1] += Src[2i + 1] x GainR for Frames
// interleaved stereo frames; mixes in place into Dst.
using TMixAddStereo = void (*)(const float* Src, float* Dst, std::uint32_t Frames, float GainL, float GainR);

// The kernel table, filled by InitSoundKernels. The render path calls its
// first entry.
struct TSoundKernelTable {
  TMixAddStereo MixAddStereo;
};
extern TSoundKernelTable SoundKernels;

// [audio] The table's mix kernel (SoundKernels must have been filled).
inline void MixAddStereo(const float* Src, float* Dst, std::uint32_t Frames, float GainL, float GainR) {
  SoundKernels.MixAddStereo(Src, Dst, Frames, GainL, GainR);
}

// [any] The implementations of the mix kernel, the same to the bit (each
// sample is one multiply and one add, in that order):
// - eight frames a step in four-lane SSE (one loop for 16-byte-aligned Src
//   and Dst, one for unaligned), the remaining frames one at a time;
// - sixteen frames a step in eight-lane AVX (processors with cfAVX only);
// - the plain loop.
void MixAddStereoSSE(const float* Src, float* Dst, std::uint32_t Frames, float GainL, float GainR);
void MixAddStereoAVX(const float* Src, float* Dst, std::uint32_t Frames, float GainL, float GainR);
void MixAddStereoScalar(const float* Src, float* Dst, std::uint32_t Frames, float GainL, float GainR);

// [gui] Computes the logarithm constants, then fills the kernel
// table: MixAddStereoAVX where the processor has AVX (CPUInfo), else
// MixAddStereoSSE.
void InitSoundKernels();

// [any] The decimal integer nearest to Value x 100 (ties to even) and "%";
// NaN gives "0%".
UnicodeString PercentToStr(double Value);

// [any] Shape kernels over Count Singles; Src and Dst may be the same array.
// For each element I: t = Src[I] x Freq, f = t minus t truncated toward zero,
// Dst[I] = |2f - 1| x Amp.
void TriangleShape(const float* Src, float* Dst, std::uint32_t Count, float Freq, float Amp);
// Dst[I] = (x - 2)^2 x x^2 with x = Src[I].
void BumpShape(const float* Src, float* Dst, std::uint32_t Count);
// Dst[I] = 1 - Start x Factor^I, the power built by repeated multiplication.
void FillExpDecay(float* Dst, std::uint32_t Count, float Start, float Factor);

// [any] Every value whose magnitude is below 2^-24 becomes 0.
void FlushTinyDoubles(double* Values, std::uint32_t Count);

// [gui] Module steps: Init runs InitSoundKernels.
bool SoundKernels_Init();
void SoundKernels_Fini();
