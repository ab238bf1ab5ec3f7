// Module initialization and finalization. Each module of the plug-in has an
// initialization step (and optionally a finalization step); the steps stand in
// one ordered table per subsystem, and the plug-in's DllMain runs the whole
// table in order at load and the finalizations in reverse at unload. Test
// programs run the same tables. No module does work in a static constructor.
#pragma once

#include <cstddef>
#include <span>

#include "win/types.h"

struct TModuleStep {
  const char* Name;
  bool (*Init)();  // false fails the load; may be null
  void (*Fini)();  // may be null
};

// The module instance of the plug-in library (the executable's in test programs).
extern HINSTANCE HInstance;

// [gui] Runs the initializations in order. When one fails, the
// finalizations of the steps already run are run in reverse and false is
// returned, so a failed load leaves nothing behind.
bool InitializeModules(std::span<const TModuleStep> Steps);
// [gui] Runs the finalizations of every step that was initialized, in reverse.
void FinalizeModules();

// [gui] The runtime's steps, in dependency order: the first that the plug-in's
// load (and every test program) runs.
std::span<const TModuleStep> RuntimeModules();
