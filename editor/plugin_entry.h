// The plug-in library's module entry, which the loader calls: it starts every
// subsystem's modules, the editor's last, and stops them in reverse.
#pragma once

#include "win/types.h"

extern "C" {
// [gui] Runs every module's initialization at DLL_PROCESS_ATTACH (FALSE when
// one fails) and the finalizations in reverse at DLL_PROCESS_DETACH.
BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
}
