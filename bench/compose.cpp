// A full composed repaint of an editor-sized paint root against a memcpy of
// its back buffer. The root (277 x 248 at scale 1, 416 x 372 at scale 1.5)
// holds 50 windowless controls in a grid, every third one translucent, each
// filling and framing itself, over a gradient background, and one windowed
// child painted by the root. Each iteration invalidates the whole window and
// updates it: the window's WM_PAINT builds nothing (the paint list stays
// valid), composes every entry into a scratch back buffer and copies that to
// the window. The summary at the end gives each repaint's throughput over the
// back buffer's bytes as a fraction of memcpy's (1/25 means 25 times memcpy's
// time).
//
// The program starts the runtime, graphics and GUI modules as the plug-in
// does; the maker's libraries are found through the shared-library folder,
// set (in a registry kept in memory) to this program's own folder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "graphics/module_table.h"
#include "gui/module_table.h"
#include "gui/quick_controls.h"
#include "runtime/module_init.h"
#include "vcl/forms.h"
#include "win/paint.h"
#include "win/sysparams.h"

namespace {

constexpr double kScales[] = {1.0, 1.5};

int Scaled(int V, double Scale) { return static_cast<int>(std::nearbyint(V * Scale)); }

// A control that fills its rect and frames it, as most controls of the
// editor do.
template <typename Base>
class TBoxControl : public Base {
 public:
  explicit TBoxControl(TComponent* AOwner) : Base(AOwner) {}
  VCL_CREATE(TBoxControl)
  TPixelARGB Fill = 0xFF406080;
  void Paint() override {
    TDIB* d = QuickCanvasOf(this)->DIB;
    if (!d) return;
    const RECT r{0, 0, this->Width(), this->Height()};
    d->FillRectAlpha(r, Fill, 256);
    d->FrameRectAlpha(r, 0xFF202428, 256, 1);
  }
};

class TRoot : public TQuickCustomControl {
 public:
  explicit TRoot(TComponent* AOwner) : TQuickCustomControl(AOwner) {}
  VCL_CREATE(TRoot)
  void Paint() override {
    if (TDIB* d = QuickCanvasOf(this)->DIB)
      d->FillRectGradient(RECT{0, 0, Width(), Height()}, 0xFFE0E4EA, 0xFFA8B4C4, 256, 0);
  }
};

TRoot* BuildTree(double Scale) {
  TRoot* root = TRoot::Create(nullptr);
  root->SetBounds(0, 0, Scaled(277, Scale), Scaled(248, Scale));
  SetPaintRoot(root, true);
  root->HandleNeeded();
  const int cellW = root->Width() / 10, cellH = root->Height() / 5, inset = Scaled(2, Scale);
  for (int i = 0; i < 50; ++i) {
    auto* c = TBoxControl<TQuickGraphicControl>::Create(root);
    c->Fill = 0xFF000000u | static_cast<TPixelARGB>(0x102030 * (i % 7 + 1));
    c->SetParent(root);
    c->SetBounds((i % 10) * cellW + inset, (i / 10) * cellH + inset, cellW - 2 * inset, cellH - 2 * inset);
    if (i % 3 == 0) SetPaintAlpha(c, 160);
  }
  auto* child = TBoxControl<TQuickCustomControl>::Create(root);
  child->Fill = 0xFF70A050;
  child->SetParent(root);
  child->SetBounds(Scaled(150, Scale), Scaled(130, Scale), Scaled(90, Scale), Scaled(70, Scale));
  EnsurePaintList(root);
  return root;
}

void BM_ComposedRepaint(benchmark::State& State) {
  TRoot* root = BuildTree(kScales[State.range(0)]);
  HWND wnd = root->Handle();
  for (auto _ : State) {
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
    UpdateWindow(wnd);
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * root->Width() * root->Height() * 4);
  root->Free();
}
BENCHMARK(BM_ComposedRepaint)->Arg(0)->Arg(1)->ArgName("scale");

void BM_Memcpy(benchmark::State& State) {
  const double s = kScales[State.range(0)];
  zt::bench::RunMemcpy(State, static_cast<std::size_t>(Scaled(277, s)) * Scaled(248, s) * 4);
}
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->ArgName("scale");

}  // namespace

int main(int argc, char** argv) {
  return zt::bench::RunGuiBenchmarks(argc, argv, {&RuntimeModules, &GraphicsModules, &GuiModules}, "BM_Memcpy");
}
