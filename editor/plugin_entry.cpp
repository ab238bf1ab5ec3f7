#include "editor/plugin_entry.h"

#include "controls/module_table.h"
#include "core/core_modules.h"
#include "core/test_plug.h"
#include "editor/module_table.h"
#include "graphics/module_table.h"
#include "gui/module_table.h"
#include "runtime/module_init.h"
#include "win/kernel.h"

#define ZT_EXPORT __attribute__((visibility("default")))

bool InitializePluginModules() {
  // Subsystems start in dependency order: the runtime, the graphics layer,
  // the GUI framework and the controls, the plug-in core on top of them,
  // then the editor, which installs the core's editor services.
  if (!InitializeModules(RuntimeModules()) || !InitializeModules(GraphicsModules()) ||
      !InitializeModules(GuiModules()) || !InitializeModules(ControlsModules()) ||
      !InitializeModules(PluginCoreModules()) || !InitializeModules(EditorModules())) {
    FinalizeModules();
    return false;
  }
  return true;
}

void FinalizePluginModules() { FinalizeModules(); }

extern "C" ZT_EXPORT BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
  switch (fdwReason) {
    case DLL_PROCESS_ATTACH: HInstance = hinstDLL; return InitializePluginModules() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      FinalizePluginModules();
      HInstance = nullptr;
      return TRUE;
    default: return TRUE;
  }
}

extern "C" ZT_EXPORT void* CreatePlugInstance(void* Host, INT_PTR Tag) {
  // No exception may cross into the host: a failure gives no instance.
  try {
    TZorbiPlug* plug = TTestPlug::Create(static_cast<TZorbiPlugHost*>(Host), Tag);
    return plug;
  } catch (...) {
    return nullptr;
  }
}
