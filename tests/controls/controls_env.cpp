// The controls test program starts the runtime, graphics, GUI and controls
// modules as the plug-in's load does.
#include "controls/module_table.h"
#include "graphics/module_table.h"
#include "gui/module_table.h"
#include "support/module_env.h"

namespace {
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new zt::test::ModuleEnvironment({{"runtime", &RuntimeModules},
                                                                         {"graphics", &GraphicsModules},
                                                                         {"GUI", &GuiModules},
                                                                         {"controls", &ControlsModules}}));
}  // namespace
