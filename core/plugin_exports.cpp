#include "core/plugin_exports.h"

#include "core/core_modules.h"
#include "core/test_plug.h"
#include "controls/module_table.h"
#include "graphics/module_table.h"
#include "gui/module_table.h"
#include "runtime/module_init.h"
#include "win/kernel.h"

#define ZT_EXPORT __attribute__((visibility("default")))

bool InitializePluginModules() {
  // Subsystems start in dependency order: the runtime, the graphics layer,
  // the GUI framework and the controls, then the plug-in core on top of them.
  if (!InitializeModules(RuntimeModules()) || !InitializeModules(GraphicsModules()) ||
      !InitializeModules(GuiModules()) || !InitializeModules(ControlsModules()) ||
      !InitializeModules(PluginCoreModules())) {
    FinalizeModules();
    return false;
  }
  return true;
}

void FinalizePluginModules() { FinalizeModules(); }

extern "C" ZT_EXPORT void* CreatePlugInstance(void* Host, INT_PTR Tag) {
  // No exception may cross into the host: a failure gives no instance.
  try {
    TZorbiPlug* plug = TTestPlug::Create(static_cast<TZorbiPlugHost*>(Host), Tag);
    return plug;
  } catch (...) {
    return nullptr;
  }
}
