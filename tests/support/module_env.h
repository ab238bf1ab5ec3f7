// A test environment that starts module tables as the plug-in's load does: in
// order, on the main thread, before the first test, with the finalizations
// of everything started run in reverse at the end.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/module_init.h"
#include "win/kernel.h"

namespace zt::test {

struct ModuleTable {
  const char* What;                         // for the failure message
  std::span<const TModuleStep> (*Steps)();  // e.g. RuntimeModules
};

class ModuleEnvironment : public ::testing::Environment {
 public:
  explicit ModuleEnvironment(std::vector<ModuleTable> Tables) : FTables(std::move(Tables)) {}
  void SetUp() override {
    HInstance = GetModuleHandleW(nullptr);
    for (const ModuleTable& t : FTables)
      ASSERT_TRUE(InitializeModules(t.Steps())) << "the " << t.What << " modules did not start";
  }
  void TearDown() override { FinalizeModules(); }

 private:
  std::vector<ModuleTable> FTables;
};

}  // namespace zt::test
