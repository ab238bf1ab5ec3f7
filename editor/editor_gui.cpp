/*
 * Keeps one service object behind the core's seam, through which the core obtains editor forms
 * already bound to their plug-in.
 */
#include "editor/editor_gui.h"

#include "editor/synth_editor.h"
#include "editor/synth_res_module.h"
#include "runtime/gui_thread.h"

namespace {
TEditorGui* g_gui = nullptr;
}  // namespace

void TEditorGui::EnsureResModule() { CreateSynthResModule(); }

IPlugEditor* TEditorGui::CreateEditor(TTestPlug* Plug) {
  ZT_ASSERT_GUI();
  TSynthEditorForm* form = TSynthEditorForm::Create(nullptr);
  form->SetPlug(Plug);
  return form;
}

bool EditorGui_Init() {
  ZT_ASSERT_GUI();
  if (!g_gui) g_gui = new TEditorGui();
  SetPlugGui(g_gui);
  return true;
}

void EditorGui_Fini() {
  ZT_ASSERT_GUI();
  // Withdrawn first, so that the core no longer holds the object deleted below.
  SetPlugGui(nullptr);
  FreeSynthResModule();
  delete g_gui;
  g_gui = nullptr;
}
