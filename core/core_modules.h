// The plug-in core's module steps, in the order they start.
#pragma once

#include <span>

#include "runtime/module_init.h"

// [gui] The framework (the instance lists and the application hooks), the
// synthesizer (COM and DirectMusic) and the instrument.
std::span<const TModuleStep> PluginCoreModules();
