// The controls subsystem's module steps, in the order they must start (after
// the runtime's, the graphics' and the GUI framework's).
#pragma once

#include <span>

#include "runtime/module_init.h"

// [gui] The steps; the plug-in's module table runs them after the
// GUI framework's.
std::span<const TModuleStep> ControlsModules();
