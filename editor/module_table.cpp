/*
 * Supplies the editor subsystem's start and finish steps as a table of function pairs; the
 * returned span points at static storage, so callers may keep it.
 */
#include "editor/module_table.h"

#include "EditorFormDefinitions.h"
#include "editor/editor_gui.h"
#include "editor/patch_select.h"
#include "editor/synth_editor.h"
#include "editor/synth_res_module.h"
#include "vcl/form_loader.h"
#include "vtree/virtual_tree.h"

namespace {

bool EditorClasses_Init() {
  RegisterVirtualTreeClasses();
  RegisterPatchSelForm();
  RegisterSynthEditorForm();
  RegisterFormDefinitions(EditorFormDefinitions);
  return true;
}

// Takes back the form definitions only; the class registrations made at the start are left in
// place.
void EditorClasses_Fini() { UnregisterFormDefinitions(EditorFormDefinitions); }

const TModuleStep kEditorModules[] = {
    {"EditorClasses", &EditorClasses_Init, &EditorClasses_Fini},
    {"SynthResModule", &SynthResModule_Init, &SynthResModule_Fini},
    // Last: the seam hands out the resource module only once it can be made.
    {"EditorGui", &EditorGui_Init, &EditorGui_Fini},
};

}  // namespace

std::span<const TModuleStep> EditorModules() { return kEditorModules; }
