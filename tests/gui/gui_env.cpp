// The GUI test program starts the modules as the plug-in's load does: the
// runtime's table, the graphics table, then the GUI table, on the main thread
// before the first test, and the finalizations at the end.
#include <gtest/gtest.h>

#include "graphics/module_table.h"
#include "gui/module_table.h"
#include "runtime/module_init.h"
#include "win/kernel.h"

namespace {

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    HInstance = GetModuleHandleW(nullptr);
    ASSERT_TRUE(InitializeModules(RuntimeModules())) << "the runtime modules did not start";
    ASSERT_TRUE(InitializeModules(GraphicsModules())) << "the graphics modules did not start";
    ASSERT_TRUE(InitializeModules(GuiModules())) << "the GUI modules did not start";
  }
  void TearDown() override { FinalizeModules(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
