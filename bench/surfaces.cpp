// Speed of the surface's raster operations: fills, blends and copies of an
// editor-sized (277 x 248) and a screen-sized (1920 x 1080) 32-bit surface in
// every blend mode, through both kernel paths, a vector path fill when the
// library has a renderer, and memset / memcpy of the same bytes as the floor.
// Throughput is reported in bytes per second of pixel memory touched (the
// destination's); the summary at the end (console format) gives each as a
// fraction of memcpy's at the same size in the same run.
//
// The copies run between surfaces over memory of the benchmark's own, at a
// chosen distance modulo 4 KiB ("phase": the destination's rows start that
// many bytes past the source's): where the allocator puts two surfaces
// depends on what ran before (the C library raises its threshold for mapped
// blocks after freeing large ones, and equal surfaces then land side by
// side), and a copy's speed can depend on that distance. Phase 16 is the one
// two such neighbours have.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "graphics/dib.h"
#include "graphics/module_table.h"
#include "graphics/pixel_kernels.h"
#include "runtime/dsp_ipp.h"
#include "runtime/module_init.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace {

struct Size {
  int W, H;
};
constexpr Size kSizes[] = {{277, 248}, {1920, 1080}};

TDIB* MakeSurface(int Index, int Bits = 32) {
  TDIB* d = TDIB::CreateSize(kSizes[Index].W, kSizes[Index].H, Bits, true);
  d->SetBlendMode(0);
  d->FillRectAlpha(d->GetBounds(), 0x80402010, 256);
  return d;
}

void SetBytes(benchmark::State& S, const TDIB* D) {
  S.SetBytesProcessed(static_cast<std::int64_t>(S.iterations()) * D->Stride * D->Height);
}

// Args: size index, blend mode, alpha, kernel path (0 vector, 1 plain).
void BM_FillRectAlpha(benchmark::State& S) {
  TDIB* d = MakeSurface(static_cast<int>(S.range(0)));
  d->SetBlendMode(static_cast<int>(S.range(1)));
  d->Channel = 2;
  SetKernelPath(S.range(3) ? TKernelPath::Scalar : TKernelPath::Vector);
  const int alpha = static_cast<int>(S.range(2));
  for (auto _ : S) {
    d->FillRectAlpha(d->GetBounds(), 0x40302010, alpha);
    benchmark::ClobberMemory();
  }
  SetKernelPath(TKernelPath::Vector);
  SetBytes(S, d);
  d->Free();
}

void FillArgs(benchmark::internal::Benchmark* B) {
  for (int size = 0; size < 2; ++size)
    for (int mode = 0; mode < 4; ++mode)
      for (int alpha : {256, 128})
        for (int path = 0; path < 2; ++path) B->Args({size, mode, alpha, path});
}
BENCHMARK(BM_FillRectAlpha)->Apply(FillArgs)->ArgNames({"size", "mode", "alpha", "plain"});

// Args: size index, alpha (-128 cross-fade, 128 over, 256 opaque over), path.
void BM_DrawAlphaTo(benchmark::State& S) {
  TDIB* src = MakeSurface(static_cast<int>(S.range(0)));
  TDIB* dst = MakeSurface(static_cast<int>(S.range(0)));
  SetKernelPath(S.range(2) ? TKernelPath::Scalar : TKernelPath::Vector);
  const int alpha = static_cast<int>(S.range(1));
  for (auto _ : S) {
    src->DrawAlphaTo(dst, 0, 0, src->GetBounds(), alpha);
    benchmark::ClobberMemory();
  }
  SetKernelPath(TKernelPath::Vector);
  SetBytes(S, dst);
  src->Free();
  dst->Free();
}
BENCHMARK(BM_DrawAlphaTo)->ArgsProduct({{0, 1}, {-128, 128, 256}, {0, 1}})->ArgNames({"size", "alpha", "plain"});

// A surface of a benchmark size over memory of its own that starts Phase
// bytes past a 4 KiB boundary, rows laid out as the surface's own images are.
class TPlacedSurface {
 public:
  TPlacedSurface(int Index, int Bits, int Phase) {
    const Size sz = kSizes[Index];
    const int stride = ((sz.W * Bits + 31) / 32) * 4;
    const std::size_t bytes = static_cast<std::size_t>(stride) * sz.H + Phase;
    FMemory = std::aligned_alloc(4096, (bytes + 4095) / 4096 * 4096);
    D = TDIB::CreateOnBits(static_cast<std::uint8_t*>(FMemory) + Phase, sz.W, sz.H, stride, Bits);
    D->FillRectAlpha(D->GetBounds(), 0x80402010, 256);
  }
  ~TPlacedSurface() {
    D->Free();
    std::free(FMemory);
  }
  TPlacedSurface(const TPlacedSurface&) = delete;
  TPlacedSurface& operator=(const TPlacedSurface&) = delete;
  TDIB* D = nullptr;

 private:
  void* FMemory = nullptr;
};

// Args: size index, source bits, destination bits, phase.
void BM_CopyRectTo(benchmark::State& S) {
  const int size = static_cast<int>(S.range(0));
  TPlacedSurface src(size, static_cast<int>(S.range(1)), 0);
  TPlacedSurface dst(size, static_cast<int>(S.range(2)), static_cast<int>(S.range(3)));
  for (auto _ : S) {
    src.D->CopyRectTo(dst.D, 0, 0, src.D->GetBounds());
    benchmark::ClobberMemory();
  }
  SetBytes(S, dst.D);
}
BENCHMARK(BM_CopyRectTo)->ArgsProduct({{0, 1}, {24, 32}, {24, 32}, {0, 16}})->ArgNames({"size", "src", "dst", "phase"});

void BM_Memset(benchmark::State& S) {
  const Size sz = kSizes[S.range(0)];
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(sz.W) * sz.H * 4);
  for (auto _ : S) {
    std::memset(buf.data(), 0x5A, buf.size());
    benchmark::ClobberMemory();
  }
  S.SetBytesProcessed(static_cast<std::int64_t>(S.iterations()) * static_cast<std::int64_t>(buf.size()));
}
BENCHMARK(BM_Memset)->Arg(0)->Arg(1)->ArgName("size");

void BM_Memcpy(benchmark::State& S) {
  const Size sz = kSizes[S.range(0)];
  zt::bench::RunMemcpy(S, static_cast<std::size_t>(sz.W) * sz.H * 4);
}
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->ArgName("size");

// A filled circle of nearly the surface's height through the vector renderer.
void BM_VectorPathFill(benchmark::State& S) {
  TDIB* d = MakeSurface(static_cast<int>(S.range(0)));
  IVectorRenderer* r = d->GetRenderer();
  if (!r) {
    S.SkipWithError("the library has no vector renderer");
    d->Free();
    return;
  }
  const double cx = d->Width / 2.0, cy = d->Height / 2.0, rad = d->Height * 0.45;
  r->SetFillColor(0xC0FF8040);
  for (auto _ : S) {
    r->BeginPath();
    r->AddEllipse(cx, cy, rad, rad, 1);
    r->DrawPath(0);
    benchmark::ClobberMemory();
  }
  SetBytes(S, d);
  d->Free();
}
BENCHMARK(BM_VectorPathFill)->Arg(0)->Arg(1)->ArgName("size");

}  // namespace

int main(int argc, char** argv) {
  if (!zt::bench::StartModules(argv[0], {&RuntimeModules, &GraphicsModules})) {
    std::cerr << "the runtime or graphics modules did not start (is Ostrakit_x64.dll built beside this program?)\n";
    return 1;
  }
  zt::bench::RunWithRatios(argc, argv, "BM_Memcpy");
  FinalizeModules();
  return 0;
}
