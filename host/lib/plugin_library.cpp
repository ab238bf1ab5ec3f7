#include "lib/plugin_library.h"

#include <filesystem>
#include <string>

#include "win/kernel.h"

namespace zt::host {
namespace {

std::u16string Widen(const std::string& s) {
  // Paths here are ASCII or UTF-8; the platform takes UTF-16.
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = c;
    int n = 1;
    if (c >= 0xF0) { cp = c & 0x07; n = 4; }
    else if (c >= 0xE0) { cp = c & 0x0F; n = 3; }
    else if (c >= 0xC0) { cp = c & 0x1F; n = 2; }
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += static_cast<std::size_t>(n);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace

std::string PluginLibrary::DefaultPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path() / "ZorbiTavik.so").string();
}

bool PluginLibrary::Load(const std::string& Path) {
  Unload();
  FPath = Path.empty() ? DefaultPath() : Path;
  FError.clear();
  std::u16string wide = Widen(FPath);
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
