// The built plug-in as a host loads it: through LoadLibraryW, whose DllMain
// runs every module's initialization in order, and FreeLibrary, which runs
// the finalizations in reverse; twice in one process; and with a step that
// fails, which must leave nothing loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/module_init.h"
#include "support/test_support.h"
#include "win/kernel.h"
#include "win/testing.h"

namespace {

using Log = std::vector<std::string>;

std::string Explain() {
  std::string s = "last error " + std::to_string(GetLastError());
  for (const auto& line : zt::testing::DebugOutput()) s += "\n  " + line;
  return s;
}

// The finalizations that undo these initializations: the same steps, reversed.
Log Undo(const Log& inits) {
  Log out;
  for (auto it = inits.rbegin(); it != inits.rend(); ++it) out.push_back("-" + it->substr(1));
  return out;
}

int RefCountOf(const char16_t* name) {
  HMODULE h = GetModuleHandleW(name);
  return h ? zt::platform::ModuleRefCount(h) : 0;
}

class PluginLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    zt::testing::FailModuleStep("");
    zt::testing::ClearModuleStepLog();
    zt::testing::ClearDebugOutput();
  }
  void TearDown() override { zt::testing::FailModuleStep(""); }

  // Loads and frees the plug-in once; returns the steps of the load.
  Log LoadAndFree() {
    zt::testing::ClearModuleStepLog();
    HMODULE h = LoadLibraryW(Path.c_str());
    EXPECT_NE(h, nullptr) << Explain();
    if (!h) return {};
    Log inits = zt::testing::ModuleStepLog();
    zt::testing::ClearModuleStepLog();
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(zt::testing::ModuleStepLog(), Undo(inits));
    return inits;
  }

  const std::u16string Path = zt::test::W((zt::test::BinDir() / "ZorbiTavik.so").string());
};

TEST_F(PluginLoad, InitializesInOrderAndFinalizesInReverse) {
  HMODULE h = LoadLibraryW(Path.c_str());
  ASSERT_NE(h, nullptr) << Explain();
  Log inits = zt::testing::ModuleStepLog();
  ASSERT_FALSE(inits.empty());
  for (const auto& step : inits) EXPECT_EQ(step[0], '+') << step;
  // The runtime's steps come first, in the table's order.
  auto runtime = RuntimeModules();
  ASSERT_GE(inits.size(), runtime.size());
  for (std::size_t i = 0; i < runtime.size(); ++i) EXPECT_EQ(inits[i], std::string("+") + runtime[i].Name);
  EXPECT_NE(GetProcAddress(h, "CreatePlugInstance"), nullptr);
  EXPECT_NE(GetProcAddress(h, "DllMain"), nullptr);

  // A second load while loaded only counts; so does its free.
  zt::testing::ClearModuleStepLog();
  EXPECT_EQ(LoadLibraryW(Path.c_str()), h);
  EXPECT_EQ(zt::platform::ModuleRefCount(h), 2);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(zt::testing::ModuleStepLog().empty());

  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(zt::testing::ModuleStepLog(), Undo(inits));
  EXPECT_EQ(GetModuleHandleW(Path.c_str()), nullptr);
}

TEST_F(PluginLoad, LoadsAgainInTheSameProcess) {
  Log first = LoadAndFree();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(LoadAndFree(), first);
}

TEST_F(PluginLoad, FailingStepFailsTheLoadAndLeavesNothingLoaded) {
  // The last runtime step: every other runtime module, the binding of the
  // signal-processing library and of the system functions among them, has
  // started when it fails.
  auto runtime = RuntimeModules();
  const std::string failing = runtime.back().Name;
  const int dwmapiBefore = RefCountOf(u"dwmapi");
  const int ostrakitBefore = RefCountOf(u"Ostrakit_x64.dll");

  zt::testing::FailModuleStep(failing);
  EXPECT_EQ(LoadLibraryW(Path.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  Log expected;
  for (const auto& step : runtime) expected.push_back(std::string("+") + step.Name);
  Log undo = Undo(Log(expected.begin(), expected.end() - 1));
  expected.insert(expected.end(), undo.begin(), undo.end());
  EXPECT_EQ(zt::testing::ModuleStepLog(), expected);

  EXPECT_EQ(GetModuleHandleW(Path.c_str()), nullptr);
  EXPECT_EQ(RefCountOf(u"dwmapi"), dwmapiBefore) << "the system library it loaded is freed";
  EXPECT_EQ(RefCountOf(u"Ostrakit_x64.dll"), ostrakitBefore) << "the maker's library it loaded is freed";

  // Nothing of the failed load stands in the way of the next one.
  zt::testing::FailModuleStep("");
  EXPECT_FALSE(LoadAndFree().empty());
}

}  // namespace
