// The plug-in library's two exports: the module entry that the loader calls,
// and CreatePlugInstance, through which the host builds an instance. They
// stand in the editor subsystem, the top floor of the plug-in, because the
// module entry starts every subsystem below it.
#pragma once

#include "win/types.h"

extern "C" {
// [gui] Runs every module's initialization at DLL_PROCESS_ATTACH
// (FALSE when one fails) and the finalizations in reverse at DLL_PROCESS_DETACH.
BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
// [gui] Creates one plug-in instance for the host; null when it cannot be made.
void* CreatePlugInstance(void* Host, INT_PTR Tag);
}

// [gui] The module steps of the whole plug-in, subsystem by
// subsystem; false (with everything undone) when a step fails.
bool InitializePluginModules();
void FinalizePluginModules();
