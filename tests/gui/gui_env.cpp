// The GUI test program starts the runtime, graphics and GUI modules as the
// plug-in's load does.
#include "graphics/module_table.h"
#include "gui/module_table.h"
#include "support/module_env.h"

namespace {
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new zt::test::ModuleEnvironment(
        {{"runtime", &RuntimeModules}, {"graphics", &GraphicsModules}, {"GUI", &GuiModules}}));
}  // namespace
