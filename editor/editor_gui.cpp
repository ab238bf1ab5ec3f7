#include "editor/editor_gui.h"

#include "core/editor_model.h"
#include "editor/synth_res_module.h"
#include "runtime/gui_thread.h"

namespace {
TEditorGui* g_gui = nullptr;
}  // namespace

void TEditorGui::EnsureResModule() { CreateSynthResModule(); }

void TEditorGui::FreeResModule() { FreeSynthResModule(); }

IPlugEditor* TEditorGui::CreateEditor(TTestPlug* Plug) { return ModelGui().CreateEditor(Plug); }

bool TEditorGui::AddAnimCallback(const TAnimCallback& Callback, bool RunNow) {
  return ModelGui().AddAnimCallback(Callback, RunNow);
}

bool TEditorGui::RemoveAnimCallback(const TAnimCallback& Callback) { return ModelGui().RemoveAnimCallback(Callback); }

bool TEditorGui::RemoveAnimCallbacksOf(const void* Object) { return ModelGui().RemoveAnimCallbacksOf(Object); }

int TEditorGui::AnimFramesDue() { return ModelGui().AnimFramesDue(); }

int TEditorGui::MenuNavigationKey(int Code, int Delta) { return ModelGui().MenuNavigationKey(Code, Delta); }

TControl* TEditorGui::ControlAtCursor() { return ModelGui().ControlAtCursor(); }

bool TEditorGui::MouseCaptured() { return ModelGui().MouseCaptured(); }

UnicodeString TEditorGui::HintOf(const TControl* Control) { return ModelGui().HintOf(Control); }

bool EditorGui_Init() {
  ZT_ASSERT_GUI();
  if (!g_gui) g_gui = new TEditorGui();
  SetPlugGui(g_gui);
  return true;
}

void EditorGui_Fini() {
  ZT_ASSERT_GUI();
  FreeSynthResModule();
  SetPlugGui(nullptr);
  delete g_gui;
  g_gui = nullptr;
}
