#include "editor/plugin_entry.h"

#include "core/plugin_exports.h"
#include "editor/module_table.h"
#include "runtime/module_init.h"
#include "win/kernel.h"

#define ZT_EXPORT __attribute__((visibility("default")))

extern "C" ZT_EXPORT BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
  switch (fdwReason) {
    case DLL_PROCESS_ATTACH:
      HInstance = hinstDLL;
      if (!InitializePluginModules()) return FALSE;
      if (!InitializeModules(EditorModules())) {
        FinalizePluginModules();
        return FALSE;
      }
      return TRUE;
    case DLL_PROCESS_DETACH:
      FinalizePluginModules();
      HInstance = nullptr;
      return TRUE;
    default: return TRUE;
  }
}
