// Start-up and reporting shared by the benchmark programs: an in-memory
// registry whose shared-library folder is the program's own folder (where the
// build puts the maker's libraries), then the module tables in load order;
// and a run of the benchmarks that honours the library's own flags and adds,
// in the console format only, each benchmark's throughput as a fraction of a
// base benchmark's measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/module_init.h"
#include "vcl/forms.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace zt::bench {

inline bool StartModules(const char* Argv0, std::initializer_list<std::span<const TModuleStep> (*)()> Tables) {
  zt::platform::UseRegistryFile("");
  const auto folder = std::filesystem::absolute(Argv0).parent_path().string() + "/";
  const std::u16string value(folder.begin(), folder.end());
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Veltrano\\Shared\\Paths", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  RegSetValueExW(key, u"Shared DLLs", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  HInstance = GetModuleHandleW(nullptr);
  for (auto table : Tables)
    if (!InitializeModules(table())) return false;
  return true;
}

// The library's own display (console, JSON or CSV, as --benchmark_format
// says, with its colour and table flags), followed in the console format by
// a summary: for each value of the first argument ("size:1", "512"), every
// benchmark's bytes per second over the base benchmark's at that value. A
// benchmark repeated (--benchmark_repetitions) counts with its median.
class TRatioReporter : public benchmark::BenchmarkReporter {
 public:
  explicit TRatioReporter(std::string Base) : FBase(std::move(Base)) {}

  bool ReportContext(const Context& C) override { return FDisplay->ReportContext(C); }

  void ReportRuns(const std::vector<Run>& Runs) override {
    FDisplay->ReportRuns(Runs);
    for (const Run& r : Runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.error_occurred || (r.run_type != Run::RT_Iteration && !median)) continue;
      const auto rate = r.counters.find("bytes_per_second");
      if (rate == r.counters.end()) continue;
      // "BM_Copy/size:1/src:24" -> group "size:1", label "BM_Copy/src:24".
      const std::string name = r.run_name.str();
      const auto first = name.find('/');
      const auto second = first == std::string::npos ? first : name.find('/', first + 1);
      const std::string group = first == std::string::npos ? "" : name.substr(first + 1, second - first - 1);
      const std::string label = name.substr(0, first) + (second == std::string::npos ? "" : name.substr(second));
      TRate& slot = FRates[group][label];
      if (median || !slot.Median) slot = TRate{rate->second.value, median};
    }
  }

  void Finalize() override {
    FDisplay->Finalize();
    // Benchmarks that report no throughput get no summary.
    if (FRates.empty() || !dynamic_cast<benchmark::ConsoleReporter*>(FDisplay.get())) return;
    std::FILE* out = stdout;
    std::fflush(out);
    std::fprintf(out, "\nThroughput as a fraction of %s in the same run (bytes per second):\n", FBase.c_str());
    for (const auto& [group, rates] : FRates) {
      const auto base = rates.find(FBase);
      if (base == rates.end() || base->second.Value <= 0) continue;
      std::fprintf(out, "  %s: %s %.2f GB/s\n", group.c_str(), FBase.c_str(), base->second.Value / 1e9);
      for (const auto& [label, rate] : rates)
        if (label != FBase)
          std::fprintf(out, "    %-44s %6.3f  (%.2f GB/s)\n", label.c_str(), rate.Value / base->second.Value,
                       rate.Value / 1e9);
    }
    std::fflush(out);
  }

 private:
  struct TRate {
    double Value = 0;
    bool Median = false;
  };
  std::unique_ptr<benchmark::BenchmarkReporter> FDisplay{benchmark::CreateDefaultDisplayReporter()};
  std::string FBase;
  std::map<std::string, std::map<std::string, TRate>> FRates;
};

// [test] The base most summaries compare with: a memcpy of Bytes between two
// buffers per iteration, counted as Bytes processed.
inline void RunMemcpy(benchmark::State& State, std::size_t Bytes) {
  std::vector<std::uint8_t> a(Bytes, 1), b(Bytes);
  for (auto _ : State) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(Bytes));
}

// [test] Initialize (which takes the library's flags from argv), the run with
// the ratio summary over Base, Shutdown; false (nothing run) when argv holds
// an argument the library does not know.
inline bool RunWithRatios(int& Argc, char** Argv, const std::string& Base) {
  benchmark::Initialize(&Argc, Argv);
  if (benchmark::ReportUnrecognizedArguments(Argc, Argv)) return false;
  TRatioReporter reporter(Base);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

// [test] The main of a benchmark of the GUI: starts the modules of Tables
// in order (1, with a message, when one fails), runs the benchmarks with the
// component library up and the summary over Base, then shuts everything
// down again.
inline int RunGuiBenchmarks(int& Argc, char** Argv, std::initializer_list<std::span<const TModuleStep> (*)()> Tables,
                            const std::string& Base) {
  if (!StartModules(Argv[0], Tables)) {
    std::fprintf(stderr, "the modules did not start (are the maker's libraries built beside this program?)\n");
    return 1;
  }
  InitForms();
  RunWithRatios(Argc, Argv, Base);
  DoneForms();
  FinalizeModules();
  return 0;
}

}  // namespace zt::bench
