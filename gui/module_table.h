// The GUI framework's module steps, in the order they must start (after the
// graphics subsystem's).
#pragma once

#include <span>

#include "runtime/module_init.h"

// [gui] The steps; the plug-in's module table runs them after the
// graphics table.
std::span<const TModuleStep> GuiModules();
