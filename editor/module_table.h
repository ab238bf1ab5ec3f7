// The editor subsystem's module steps, in the order they must start (after
// every other subsystem's, the plug-in core's included).
#pragma once

#include <span>

#include "runtime/module_init.h"

// [gui] The steps; the plug-in's entry runs them after the core's.
std::span<const TModuleStep> EditorModules();
