/*
 * Holds the core modules' start and stop functions in one constant table and hands callers a view
 * of it.
 */
#include "core/core_modules.h"

#include "core/plug_framework.h"
#include "core/synth_driver.h"
#include "core/test_plug.h"

namespace {
const TModuleStep kCoreModules[] = {
    {"ZorbiPlug", &ZorbiPlug_Init, &ZorbiPlug_Fini},
    {"DMSynth", &DMSynth_Init, &DMSynth_Fini},
    {"SynthPlug", &TestPlug_Init, nullptr},
};
}  // namespace

std::span<const TModuleStep> PluginCoreModules() { return kCoreModules; }
