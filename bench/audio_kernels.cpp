// The audio render path's two kernels against a plain memcpy of the same bytes:
// the 16-bit to float conversion (ippsConvert_16s32f through the bound
// pointer, as the render path calls it, over Frames x 2 samples) and
// MixAddStereo (Frames stereo frames mixed into a destination, through the
// kernel table as the render path calls it). Each moves
// Frames x 8 bytes of float output, so "bytes_per_second" compares directly;
// the summary at the end (console format) gives each kernel's throughput as
// a fraction of memcpy's at the same block size.
//
// The program starts the runtime modules as the plug-in does; the
// signal-processing library is found through the shared-library folder, which
// is set (in a registry kept in memory) to this program's parent folder, where
// the build puts the library.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "runtime/audio_renderer.h"
#include "runtime/dsp_ipp.h"
#include "runtime/module_init.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace {

const std::vector<std::int64_t> kFrames = {64, 512, 4096};

// The blocks of the render path: the 16-bit and float halves of the scratch
// buffer and the host buffer (and memcpy's target). They live in one arena at
// different offsets within a 4 KB page: blocks whose addresses agree in their
// low 12 bits make the processor's store-to-load check stall on false matches,
// which would measure the allocator's luck rather than the kernel.
class Blocks {
 public:
  explicit Blocks(std::int64_t frames) : FArena(static_cast<float*>(std::aligned_alloc(4096, 4 * kRegion))) {
    for (std::int64_t i = 0; i < frames * 2; ++i) {
      Samples16()[i] = static_cast<std::int16_t>(i * 7919);
      Samples32()[i] = static_cast<float>(Samples16()[i]) / 32768.0f;
      Host()[i] = Copy()[i] = 0;
    }
    Host()[frames * 2] = 0;
  }
  ~Blocks() { std::free(FArena); }
  std::int16_t* Samples16() { return reinterpret_cast<std::int16_t*>(At(0, 0)); }
  float* Samples32() { return At(1, 1024); }
  float* Host() { return At(2, 2048); }
  float* Copy() { return At(3, 3072); }

 private:
  static constexpr std::size_t kRegion = 64 * 1024;  // more than 4096 frames of floats
  float* At(std::size_t region, std::size_t offset) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(FArena) + region * kRegion + offset);
  }
  float* FArena;
};

void SetBytes(benchmark::State& state) { state.SetBytesProcessed(state.iterations() * state.range(0) * 8); }

void BM_Memcpy(benchmark::State& state) {
  Blocks b(state.range(0));
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 8;
  for (auto _ : state) {
    std::memcpy(b.Copy(), b.Samples32(), bytes);
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

void BM_Convert16s32f(benchmark::State& state) {
  Blocks b(state.range(0));
  const int samples = static_cast<int>(state.range(0) * 2);
  for (auto _ : state) {
    ippsConvert_16s32f(b.Samples16(), b.Samples32(), samples);
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

// Offset 1 float: a host buffer that is not 16-byte aligned.
template <int DstOffset>
void BM_MixAddStereo(benchmark::State& state) {
  Blocks b(state.range(0));
  const auto frames = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    MixAddStereo(b.Samples32(), b.Host() + DstOffset, frames, 1e-6f, 1e-6f);
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

// The implementations one by one, for comparison with the table's choice.
template <TMixAddStereo Kernel>
void BM_MixKernel(benchmark::State& state) {
  Blocks b(state.range(0));
  const auto frames = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    Kernel(b.Samples32(), b.Host(), frames, 1e-6f, 1e-6f);
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

BENCHMARK(BM_Memcpy)->ArgsProduct({kFrames});
BENCHMARK(BM_Convert16s32f)->ArgsProduct({kFrames});
BENCHMARK(BM_MixAddStereo<0>)->Name("BM_MixAddStereo")->ArgsProduct({kFrames});
BENCHMARK(BM_MixAddStereo<1>)->Name("BM_MixAddStereoUnaligned")->ArgsProduct({kFrames});
BENCHMARK(BM_MixKernel<&MixAddStereoSSE>)->Name("BM_MixAddStereoSSE")->ArgsProduct({kFrames});
BENCHMARK(BM_MixKernel<&MixAddStereoScalar>)->Name("BM_MixAddStereoScalar")->ArgsProduct({kFrames});

}  // namespace

int main(int argc, char** argv) {
  if (!zt::bench::StartModules(argv[0], {&RuntimeModules})) {
    std::cerr << "the runtime modules did not start (is Ostrakit_x64.dll built beside this program?)\n";
    return 1;
  }
  zt::bench::RunWithRatios(argc, argv, "BM_Memcpy");
  FinalizeModules();
  return 0;
}
