#include "editor/module_table.h"

#include "editor/editor_gui.h"
#include "editor/synth_res_module.h"
#include "vcl/form_loader.h"

// The form definitions of forms/, embedded at build time.
#include "PluginFormDefinitions.h"

namespace {

bool Definitions_Init() {
  RegisterFormDefinitions(PluginFormDefinitions);
  return true;
}

void Definitions_Fini() { UnregisterFormDefinitions(PluginFormDefinitions); }

const TModuleStep kEditorModules[] = {
    {"FormDefinitions", &Definitions_Init, &Definitions_Fini},
    {"SynthResModule", &SynthResModule_Init, &SynthResModule_Fini},
    // Last: the seam hands out the resource module only once it can be made.
    {"EditorGui", &EditorGui_Init, &EditorGui_Fini},
};

}  // namespace

std::span<const TModuleStep> EditorModules() { return kEditorModules; }
