#include "lib/plugin_library.h"

#include <filesystem>
#include <string>

#include "vcl/sysutils.h"
#include "win/kernel.h"

namespace zt::host {
namespace {

// What the loader's error codes mean to a person who loads a plug-in.
std::string LoadErrorMeaning(DWORD Code) {
  switch (Code) {
    case ERROR_MOD_NOT_FOUND: return ": the file or a library it needs was not found";
    case ERROR_BAD_EXE_FORMAT: return ": not a shared library this system can load";
    case ERROR_DLL_INIT_FAILED: return ": its initialization failed";
    default: return "";
  }
}

}  // namespace

std::string PluginLibrary::DefaultPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path() / "ZorbiTavik.so").string();
}

bool PluginLibrary::Load(const std::string& Path) {
  Unload();
  // A full path: the loader takes a bare name as the name of a module to look
  // for in its own folders, not as a file in the current directory.
  std::error_code ec;
  FPath = Path.empty() ? DefaultPath() : std::filesystem::absolute(Path, ec).string();
  if (ec) FPath = Path;
  FError.clear();
  FReasons.clear();
  std::u16string wide = UTF8ToString(FPath);
  FModule = LoadLibraryW(wide.c_str());
  if (!FModule) {
    DWORD code = GetLastError();
    FError = "cannot load " + FPath + " (error " + std::to_string(code) + LoadErrorMeaning(code) + ")";
    FReasons = zt::platform::LoadFailureReasons();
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
