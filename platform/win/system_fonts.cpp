// The system fonts folder and the registry's font list.
#include "win/system_fonts.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "win/registry.h"
#include "win/text.h"

namespace zt::platform {
namespace {

namespace fs = std::filesystem;

// A face as the registry names it, the file name the system expects, and the
// Debian file behind it.
struct TSystemFont {
  const char* Value;
  const char* File;
  const char* Source;
};

constexpr const char* kLib = "/usr/share/fonts/truetype/liberation/";
constexpr const char* kOpen = "/usr/share/fonts/truetype/open-sans/";

const TSystemFont kFonts[] = {
    {"Arial (TrueType)", "arial.ttf", "LiberationSans-Regular.ttf"},
    {"Arial Bold (TrueType)", "arialbd.ttf", "LiberationSans-Bold.ttf"},
    {"Arial Italic (TrueType)", "ariali.ttf", "LiberationSans-Italic.ttf"},
    {"Arial Bold Italic (TrueType)", "arialbi.ttf", "LiberationSans-BoldItalic.ttf"},
    {"Tahoma (TrueType)", "tahoma.ttf", "LiberationSans-Regular.ttf"},
    {"Tahoma Bold (TrueType)", "tahomabd.ttf", "LiberationSans-Bold.ttf"},
    {"Microsoft Sans Serif & MS Sans Serif (TrueType)", "micross.ttf", "LiberationSans-Regular.ttf"},
    {"Lucida Console (TrueType)", "lucon.ttf", "LiberationMono-Regular.ttf"},
    {"Open Sans (TrueType)", "OpenSans-Regular.ttf", "OpenSans-Regular.ttf"},
    {"Open Sans Bold (TrueType)", "OpenSans-Bold.ttf", "OpenSans-Bold.ttf"},
    {"Open Sans Condensed Light (TrueType)", "OpenSans-CondLight.ttf", "OpenSans-CondLight.ttf"},
};

std::string SourceOf(const TSystemFont& F) {
  return std::string(std::string(F.Source).rfind("OpenSans", 0) == 0 ? kOpen : kLib) + F.Source;
}

}  // namespace

std::string SystemFontsFolder() {
  std::string dir;
  if (const char* e = std::getenv("ZT_FONTS"); e && *e) {
    dir = e;
  } else if (const std::string reg = RegistryFile(); !reg.empty()) {
    dir = (fs::path(reg).parent_path() / "Fonts").string();
  } else {
    dir = (fs::temp_directory_path() / ("zorbi-tavik-fonts-" + std::to_string(::getuid()))).string();
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (const auto& f : kFonts) {
    const fs::path link = fs::path(dir) / f.File;
    const std::string source = SourceOf(f);
    if (fs::is_symlink(link, ec) || fs::exists(link, ec) || !fs::exists(source, ec)) continue;
    fs::create_symlink(source, link, ec);
  }
  return dir;
}

void InstallSystemFonts() {
  const std::string dir = SystemFontsFolder();
  HKEY key = nullptr;
  const std::u16string path = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  for (const auto& f : kFonts) {
    std::error_code ec;
    if (!fs::exists(fs::path(dir) / f.File, ec)) continue;
    const std::u16string name = Utf8ToUtf16(f.Value);
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) continue;
    const std::u16string data = Utf8ToUtf16(f.File);
    RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(char16_t)));
  }
  RegCloseKey(key);
}

}  // namespace zt::platform
