// The editor subsystem's side of the plug-in core's GUI seam
// (core/plug_editor.h): the services the core asks of the GUI, installed by
// the editor's module start. The shared resource module is the real one
// (editor/synth_res_module.h); the editor form and the other services are
// still the editor model's, to which they are handed on.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include "core/plug_editor.h"

class TEditorGui final : public TPlugGui {
 public:
  // [gui] The resource module: made on the first call, freed here (the
  // library's unload also frees it).
  void EnsureResModule() override;
  void FreeResModule() override;
  // [gui] The editor model's.
  IPlugEditor* CreateEditor(TTestPlug* Plug) override;
  bool AddAnimCallback(const TAnimCallback& Callback, bool RunNow) override;
  bool RemoveAnimCallback(const TAnimCallback& Callback) override;
  bool RemoveAnimCallbacksOf(const void* Object) override;
  int AnimFramesDue() override;
  int MenuNavigationKey(int Code, int Delta) override;
  TControl* ControlAtCursor() override;
  bool MouseCaptured() override;
  UnicodeString HintOf(const TControl* Control) override;
};

// [gui] Module step: installs the editor's services behind the seam; the
// finalization frees the resource module and puts the model back.
bool EditorGui_Init();
void EditorGui_Fini();
