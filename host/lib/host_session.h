// One plug-in instance as the test host runs it: the library loaded through
// the platform's loader, a recording host object, and the instance made
// through CreatePlugInstance; all of it undone in reverse when the session
// ends. One thread: the session's thread is the instance's GUI thread.
#pragma once

#include <string>
#include <vector>

#include "lib/plugin_library.h"
#include "lib/recording_host.h"

namespace zt::host {

class THostSession {
 public:
  THostSession() = default;
  ~THostSession() { Close(); }
  THostSession(const THostSession&) = delete;
  THostSession& operator=(const THostSession&) = delete;

  // [gui] Loads the plug-in (default: beside the executable) and makes one
  // instance on Host(). False with Error() set when either fails (and the
  // library's Reasons() when the load failed).
  bool Open(const std::string& PluginPath = {});
  // [gui] Destroys the instance and unloads the library.
  void Close();

  // [gui] The instance (null when none is open), the host object it calls,
  // the library and the last error.
  TZorbiPlug* Plug() const { return FPlug; }
  TRecordingHost& Host() { return FHost; }
  const PluginLibrary& Library() const { return FLibrary; }
  const std::string& Error() const { return FError; }

  // [gui] The instance's state, through its StreamState operation.
  std::vector<BYTE> SaveState();
  // [gui] Hands Bytes to the instance's state load.
  void LoadState(const std::vector<BYTE>& Bytes);

 private:
  PluginLibrary FLibrary;
  TRecordingHost FHost;
  TZorbiPlug* FPlug = nullptr;
  bool FComInitialized = false;
  std::string FError;
};

}  // namespace zt::host
