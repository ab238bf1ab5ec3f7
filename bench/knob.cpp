// Painting the editor's volume knob (a gauge rail, no gear, the soft cap and
// a long-line pointer) against a memcpy of its surface: 30 x 30 at scale 1,
// 45 x 45 at scale 1.5. Each iteration paints every layer anew into the
// same surface, as a repaint of the knob does; the value moves a little
// each time so no two paints are alike. The summary at the end gives each
// paint's throughput over the surface's bytes as a fraction of memcpy's.
//
// The program starts the runtime, graphics, GUI and controls modules as the
// plug-in does; the maker's libraries are found through the shared-library
// folder, set (in a registry kept in memory) to this program's own folder.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "controls/module_table.h"
#include "controls/vector_wheel.h"
#include "graphics/module_table.h"
#include "gui/module_table.h"
#include "runtime/module_init.h"
#include "vcl/forms.h"

namespace {

struct TScale {
  int PPI, Size;
};
constexpr TScale kScales[] = {{96, 30}, {144, 45}};

// The knob as the editor's form defines it.
TVectorWheel* MakeVolumeKnob(TDispMetrics* Metrics, int Size) {
  TVectorWheel* k = TVectorWheel::Create(nullptr);
  SetDispMetrics(k, Metrics);
  k->SetBounds(0, 0, Size, Size);
  k->SetOptions(TWheelOptions{wwSmoothing});
  k->SetMoveSpeed(16);
  k->SetMax(160);
  k->SetDefaultValue(128);
  k->SetRailColor(0x4D483F);
  k->SetRailRingColor(clNone);
  k->SetStartAngle(4.263589859008789f);
  k->SetEndAngle(5.161188125610352f);
  k->SetPointerStyle(VWP_LongLine);
  k->SetFillColor(0xEBEBEB);
  k->SetFillPressedColor(0xA7A7A7);
  k->SetGearColor(-11712449);
  k->SetCapColor(0x4D483F);
  k->Loaded();
  k->SetValue(128);
  return k;
}

void BM_PaintVolumeKnob(benchmark::State& State) {
  const TScale& s = kScales[State.range(0)];
  TDispMetrics metrics;
  metrics.SetPPIAll(s.PPI);
  TVectorWheel* knob = MakeVolumeKnob(&metrics, s.Size);
  TDIB* surface = TDIB::CreateSize(s.Size, s.Size, 32, false);
  int v = 0;
  for (auto _ : State) {
    knob->SetValue(100 + (v++ & 31));
    PaintControlTo(knob, surface, 0, 0);
    benchmark::DoNotOptimize(surface->Bits);
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * s.Size * s.Size * 4);
  surface->Free();
  knob->Free();
}
BENCHMARK(BM_PaintVolumeKnob)->Arg(0)->Arg(1)->ArgName("scale");

void BM_Memcpy(benchmark::State& State) {
  const TScale& s = kScales[State.range(0)];
  zt::bench::RunMemcpy(State, static_cast<std::size_t>(s.Size) * s.Size * 4);
}
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->ArgName("scale");

}  // namespace

int main(int argc, char** argv) {
  return zt::bench::RunGuiBenchmarks(argc, argv, {&RuntimeModules, &GraphicsModules, &GuiModules, &ControlsModules},
                                     "BM_Memcpy");
}
