// CreatePlugInstance, the export through which the host builds an instance,
// and the module steps of the subsystems up to the plug-in core. The module
// entry that the loader calls (DllMain) stands on top of every subsystem, in
// editor/plugin_entry.h.
#pragma once

#include "win/types.h"

extern "C" {
// [gui] Creates one plug-in instance for the host; null when it cannot be made.
void* CreatePlugInstance(void* Host, INT_PTR Tag);
}

// [gui] The module steps of the subsystems from the runtime to the plug-in
// core, subsystem by subsystem; false (with everything undone) when a step
// fails. FinalizePluginModules runs every finalization in reverse.
bool InitializePluginModules();
void FinalizePluginModules();
