// Start-up shared by the benchmark programs: an in-memory registry whose
// shared-library folder is the program's own folder (where the build puts the
// maker's libraries), then the module tables in load order.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "runtime/module_init.h"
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

// Files the finished runs of a report by their arguments and names ("BM_X/8"
// goes to Out["8"]["BM_X"]) with the value Value(run) gives; runs that are
// aggregates or failed are left out. For summaries that set benchmarks of
// one size against each other.
template <typename F>
void CollectRuns(const std::vector<benchmark::BenchmarkReporter::Run>& Runs,
                 std::map<std::string, std::map<std::string, double>>& Out, F Value) {
  using Run = benchmark::BenchmarkReporter::Run;
  for (const Run& r : Runs) {
    if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
    const std::string name = r.benchmark_name();
    const auto slash = name.find('/');
    Out[name.substr(slash + 1)][name.substr(0, slash)] = Value(r);
  }
}

}  // namespace zt::bench
