#include "lib/plugin_library.h"

#include <filesystem>
#include <string>

#include "vcl/sysutils.h"
#include "win/kernel.h"

namespace zt::host {

std::string PluginLibrary::DefaultPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path() / "ZorbiTavik.so").string();
}

bool PluginLibrary::Load(const std::string& Path) {
  Unload();
  FPath = Path.empty() ? DefaultPath() : Path;
  FError.clear();
  std::u16string wide = UTF8ToString(FPath);
  FModule = LoadLibraryW(wide.c_str());
  if (!FModule) {
    FError = "cannot load " + FPath + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  FCreate = reinterpret_cast<CreateProc>(GetProcAddress(FModule, "CreatePlugInstance"));
  if (!FCreate) {
    FError = FPath + " does not export CreatePlugInstance";
    Unload();
    return false;
  }
  return true;
}

void PluginLibrary::Unload() {
  if (FModule) FreeLibrary(FModule);
  FModule = nullptr;
  FCreate = nullptr;
}

}  // namespace zt::host
