// The plug-in library as the host holds it: loaded through the platform's
// LoadLibraryW (so its modules initialize), its exports looked up, and freed.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace zt::host {

class PluginLibrary {
 public:
  using CreateProc = void* (*)(void* Host, INT_PTR Tag);

  PluginLibrary() = default;
  ~PluginLibrary() { Unload(); }
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // [gui] Loads the file (default: ZorbiTavik.so beside the executable).
  // False with Error() set when it cannot be loaded or lacks
  // CreatePlugInstance, and Reasons() set to what the loader and the
  // plug-in's own initialization said of the failure.
  bool Load(const std::string& Path = {});
  // [gui] Frees the library (its modules finalize when the count reaches 0).
  void Unload();

  // [gui] The loaded module, its CreatePlugInstance, the path and the last error.
  bool Loaded() const { return FModule != nullptr; }
  HMODULE Module() const { return FModule; }
  CreateProc Create() const { return FCreate; }
  const std::string& Path() const { return FPath; }
  const std::string& Error() const { return FError; }
  const std::vector<std::string>& Reasons() const { return FReasons; }

  // [any] The default plug-in file: ZorbiTavik.so in the executable's folder.
  static std::string DefaultPath();

 private:
  HMODULE FModule = nullptr;
  CreateProc FCreate = nullptr;
  std::string FPath;
  std::string FError;
  std::vector<std::string> FReasons;
};

}  // namespace zt::host
