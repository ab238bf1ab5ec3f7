/*
 * Brings up COM, the library and the instance in that order, and passes state through StreamState,
 * where 1 saves and 0 loads. A failed Open leaves what it has acquired to the next Close.
 */
#include "lib/host_session.h"

#include "lib/memory_stream.h"

namespace zt::host {

bool THostSession::Open(const std::string& PluginPath) {
  Close();
  FError.clear();
  // The host's own apartment; the plug-in counts its own on top.
  FComInitialized = SUCCEEDED(CoInitialize(nullptr));
  if (!FLibrary.Load(PluginPath)) {
    FError = FLibrary.Error();
    return false;
  }
  FPlug = static_cast<TZorbiPlug*>(FLibrary.Create()(&FHost, 1));
  if (!FPlug) {
    FError = FLibrary.Path() + ": CreatePlugInstance made no instance";
    return false;
  }
  return true;
}

void THostSession::Close() {
  if (FPlug) FPlug->DestroyInstance();
  FPlug = nullptr;
  FLibrary.Unload();
  // Only a successful CoInitialize may be balanced, and only after the library is gone.
  if (FComInitialized) CoUninitialize();
  FComInitialized = false;
}

std::vector<BYTE> THostSession::SaveState() {
  TMemoryStream stream;
  if (FPlug) FPlug->StreamState(stream.Stream(), 1);
  return stream.Bytes();
}

void THostSession::LoadState(const std::vector<BYTE>& Bytes) {
  TMemoryStream stream(Bytes);
  if (FPlug) FPlug->StreamState(stream.Stream(), 0);
}

}  // namespace zt::host
