// The graphics test program starts the runtime and graphics modules as the
// plug-in's load does.
#include "graphics/module_table.h"
#include "support/module_env.h"

namespace {
[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new zt::test::ModuleEnvironment({{"runtime", &RuntimeModules}, {"graphics", &GraphicsModules}}));
}  // namespace
