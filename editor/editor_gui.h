// The editor subsystem's side of the plug-in core's seam (core/plug_editor.h):
// the shared resource module (editor/synth_res_module.h) and the making of
// editor forms (editor/synth_editor.h), installed by the editor's module
// start.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include "core/plug_editor.h"

class TEditorGui final : public TPlugGui {
 public:
  // [gui] The resource module, made on the first call; the library's unload
  // frees it.
  void EnsureResModule() override;
  // [gui] A hidden editor form owned by nobody, belonging to Plug.
  IPlugEditor* CreateEditor(TTestPlug* Plug) override;
};

// [gui] Module step: installs the editor's services behind the seam; the
// finalization takes them back and frees the resource module.
bool EditorGui_Init();
void EditorGui_Fini();
