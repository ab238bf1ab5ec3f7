// The editor subsystem's module steps: the classes of the editor and its
// dialogs with their form definitions, and the services the plug-in core
// reaches the editor through (core/plug_editor.h).
#pragma once

#include <span>

#include "runtime/module_init.h"

// [gui] The editor's steps; the last installs the core's editor services and
// its finalization takes them back and frees the shared resource module.
std::span<const TModuleStep> EditorModules();
