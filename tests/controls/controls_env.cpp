// The controls test program starts the modules as the plug-in's load does:
// the runtime's table, then the graphics, GUI and controls tables, on the
// main thread before the first test, and the finalizations at the end.
#include <gtest/gtest.h>

#include "controls/module_table.h"
#include "graphics/module_table.h"
#include "gui/module_table.h"
#include "runtime/module_init.h"
#include "win/kernel.h"

namespace {

class ControlsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    HInstance = GetModuleHandleW(nullptr);
    ASSERT_TRUE(InitializeModules(RuntimeModules())) << "the runtime modules did not start";
    ASSERT_TRUE(InitializeModules(GraphicsModules())) << "the graphics modules did not start";
    ASSERT_TRUE(InitializeModules(GuiModules())) << "the GUI modules did not start";
    ASSERT_TRUE(InitializeModules(ControlsModules())) << "the controls modules did not start";
  }
  void TearDown() override { FinalizeModules(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ControlsEnvironment);

}  // namespace
