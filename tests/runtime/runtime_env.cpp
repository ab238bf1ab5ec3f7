// The runtime test program starts the runtime's modules as the plug-in's
// load does, so the lists and helpers reach the bound signal-processing
// library and the main thread runs with the system's floating-point modes.
#include "support/module_env.h"

namespace {
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new zt::test::ModuleEnvironment({{"runtime", &RuntimeModules}}));
}  // namespace
