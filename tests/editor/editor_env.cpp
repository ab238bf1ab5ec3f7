// The editor test program starts every subsystem's modules as the plug-in's
// load does, the editor's last.
#include "controls/module_table.h"
#include "core/core_modules.h"
#include "editor/module_table.h"
#include "graphics/module_table.h"
#include "gui/module_table.h"
#include "support/module_env.h"

namespace {
// Registers, during static initialization and so before any test runs, one global environment that
// pairs a name with a module function for each subsystem. The order of the list matters, and the
// editor stands last. GoogleTest owns the environment once it is added; the pointer exists only to
// make the registration run.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new zt::test::ModuleEnvironment({{"runtime", &RuntimeModules},
                                                                         {"graphics", &GraphicsModules},
                                                                         {"GUI", &GuiModules},
                                                                         {"controls", &ControlsModules},
                                                                         {"core", &PluginCoreModules},
                                                                         {"editor", &EditorModules}}));
}  // namespace
