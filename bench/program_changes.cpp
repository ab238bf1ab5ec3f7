// Program changes on a SoundFont collection: the instrument (ZorbiTavik.so,
// loaded as zthost loads it) on the default General MIDI collection, or on
// --soundfont FILE, receives 1,000 program changes over the 128 programs of
// bank 0 on channel 1, each followed by one render call of 64 frames, from a
// thread of its own as a host's MIDI thread would send them.
//
// Reported: the process's peak resident memory after the instance was made
// and after 1, 10, 100 and 1,000 program changes, and the time spent inside
// ReceiveMidi for all of them together, for the first 128 (each program's
// first) and for the slowest one.
//
//   bench_program_changes [--soundfont FILE] [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "lib/host_session.h"
#include "lib/state_file.h"

namespace {

std::string g_font;  // empty: the default collection

// The process's peak resident set in MB (VmHWM), 0 when unknown.
double PeakMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void BM_ProgramChanges(benchmark::State& State) {
  for (auto _ : State) {
    zt::host::THostSession session;
    if (!session.Open()) {
      State.SkipWithError(session.Error().c_str());
      return;
    }
    TZorbiPlug* plug = session.Plug();
    if (!g_font.empty()) {
      zt::host::TStateFields fields;
      std::string error;
      zt::host::ParseStateStream(session.SaveState(), fields, error);
      fields.BankFile = g_font;
      session.LoadState(zt::host::BuildStateStream(fields));
    }
    std::vector<float> block(2 * 64, 0.0f);
    plug->RenderAudio(block.data(), block.data(), 64);
    State.counters["peak_MB_made"] = PeakMb();

    double total = 0, slowest = 0, firstPass = 0;
    std::thread midi([&] {
      for (int i = 1; i <= 1000; ++i) {
        const std::uint8_t change[4] = {0xC0, static_cast<std::uint8_t>((i * 37) % 128), 0, 1};
        auto start = std::chrono::steady_clock::now();
        plug->ReceiveMidi(change);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += s;
        if (i <= 128) firstPass += s;  // each program's first change
        slowest = std::max(slowest, s);
        plug->RenderAudio(block.data(), block.data(), 64);
        if (i == 1 || i == 10 || i == 100 || i == 1000) State.counters["peak_MB_" + std::to_string(i)] = PeakMb();
        // The recording host keeps every lock call; drop them as zthost does.
        if (i % 100 == 0) session.Host().ClearCalls();
      }
    });
    midi.join();
    State.SetIterationTime(total);
    State.counters["ms_in_ReceiveMidi"] = total * 1000;
    State.counters["ms_slowest_change"] = slowest * 1000;
    State.counters["ms_first_128"] = firstPass * 1000;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--soundfont" && i + 1 < argc)
      g_font = argv[++i];
    else
      rest.push_back(argv[i]);
  }
  // Peak memory only grows: one run per process.
  benchmark::RegisterBenchmark("1000 program changes", BM_ProgramChanges)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  int n = static_cast<int>(rest.size());
  return zt::bench::RunWithRatios(n, rest.data(), "1000 program changes") ? 0 : 1;
}
