// The runtime test program starts subsystem 1 as the plug-in's load does: the
// whole module table on the main thread before the first test (so the lists
// and helpers reach the bound signal-processing library and the thread runs
// with the system's floating-point modes), and the finalizations at the end.
#include <gtest/gtest.h>

#include "runtime/module_init.h"
#include "win/kernel.h"

namespace {

class RuntimeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    HInstance = GetModuleHandleW(nullptr);
    ASSERT_TRUE(InitializeModules(RuntimeModules())) << "the runtime modules did not start";
  }
  void TearDown() override { FinalizeModules(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

}  // namespace
