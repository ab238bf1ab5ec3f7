#include "editor/module_table.h"

#include "EditorFormDefinitions.h"
#include "core/plug_editor.h"
#include "editor/patch_select.h"
#include "editor/synth_editor.h"
#include "runtime/gui_thread.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vtree/virtual_tree.h"

namespace {

// The editor services of the core: the shared resource module and the
// editor forms.
class TEditorGui final : public TPlugGui {
 public:
  void EnsureResModule() override {
    ZT_ASSERT_GUI();
    if (FBankDialog) return;
    FBankDialog = TOpenDialog::Create(nullptr);
    FBankDialog->SetFilter(u"Downloadable Sounds (*.dls)|*.dls");
    FBankDialog->SetOptions(TOpenOptions{ofPathMustExist, ofFileMustExist, ofEnableSizing});
  }
  IPlugEditor* CreateEditor(TTestPlug* Plug) override {
    ZT_ASSERT_GUI();
    TSynthEditorForm* form = TSynthEditorForm::Create(nullptr);
    form->Plug = Plug;
    return form;
  }
  void FreeResModule() {
    if (FBankDialog) FBankDialog->Free();
    FBankDialog = nullptr;
  }
  TOpenDialog* BankDialog() const { return FBankDialog; }

 private:
  TOpenDialog* FBankDialog = nullptr;
};

TEditorGui* g_editorGui = nullptr;

bool EditorClasses_Init() {
  RegisterVirtualTreeClasses();
  RegisterPatchSelForm();
  RegisterSynthEditorForm();
  RegisterFormDefinitions(EditorFormDefinitions);
  return true;
}

void EditorClasses_Fini() { UnregisterFormDefinitions(EditorFormDefinitions); }

bool EditorGui_Init() {
  ZT_ASSERT_GUI();
  g_editorGui = new TEditorGui();
  SetPlugGui(g_editorGui);
  return true;
}

void EditorGui_Fini() {
  ZT_ASSERT_GUI();
  SetPlugGui(nullptr);
  if (g_editorGui) g_editorGui->FreeResModule();
  delete g_editorGui;
  g_editorGui = nullptr;
}

const TModuleStep kEditorModules[] = {
    {"EditorClasses", &EditorClasses_Init, &EditorClasses_Fini},
    {"EditorGui", &EditorGui_Init, &EditorGui_Fini},
};

}  // namespace

TOpenDialog* BankOpenDialog() {
  ZT_ASSERT_GUI();
  return g_editorGui ? g_editorGui->BankDialog() : nullptr;
}

std::span<const TModuleStep> EditorModules() { return kEditorModules; }
