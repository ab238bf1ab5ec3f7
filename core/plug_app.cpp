/*
 * Fires the hooked hint and idle events; setting an equal hint again fires nothing.
 */
#include "core/plug_app.h"

void TPlugApp::SetHint(const UnicodeString& Value) {
  if (FHint == Value) return;
  FHint = Value;
  if (OnHint) OnHint(nullptr);
}

void TPlugApp::Idle() {
  bool done = true;
  if (OnIdle) OnIdle(nullptr, done);
}

TPlugApp& PlugApp() {
  static TPlugApp app;
  return app;
}
