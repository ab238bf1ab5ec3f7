#include "core/plugin_exports.h"

#include "runtime/module_init.h"
#include "win/kernel.h"

#define ZT_EXPORT __attribute__((visibility("default")))

bool InitializePluginModules() {
  // Subsystems start in dependency order; each later subsystem adds its table here.
  if (!InitializeModules(RuntimeModules())) {
    FinalizeModules();
    return false;
  }
  return true;
}

void FinalizePluginModules() { FinalizeModules(); }

extern "C" ZT_EXPORT BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
  switch (fdwReason) {
    case DLL_PROCESS_ATTACH:
      HInstance = hinstDLL;
      return InitializePluginModules() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      FinalizePluginModules();
      HInstance = nullptr;
      return TRUE;
    default:
      return TRUE;
  }
}

extern "C" ZT_EXPORT void* CreatePlugInstance(void* Host, INT_PTR Tag) {
  // The plug-in object comes with the plug-in core; until then no instance can be made.
  return nullptr;
}
