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
  // Also parsed by AddFaces when the registry key cannot be opened, so each entry has to keep its
  // "(TrueType)" ending or that fallback skips it.
  const char* Value;
  const char* File;
  // A bare file name; SourceOf puts the directory in front.
  const char* Source;
};

constexpr const char* kLib = "/usr/share/fonts/truetype/liberation/";
constexpr const char* kOpen = "/usr/share/fonts/truetype/open-sans/";

// Faces may share a source: Arial and Tahoma both link to LiberationSans-Regular.ttf under
// different file names.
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

constexpr const char16_t* kFontsKey = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// The search is pinned to position 0, so it is a prefix test: "OpenSans-Bold.ttf" goes to kOpen,
// anything else to kLib.
std::string SourceOf(const TSystemFont& F) {
  return std::string(std::string(F.Source).rfind("OpenSans", 0) == 0 ? kOpen : kLib) + F.Source;
}

}  // namespace

std::string SystemFontsFolder() {
  std::string dir;
  // An empty ZT_FONTS counts as unset.
  if (const char* e = std::getenv("ZT_FONTS"); e && *e) {
    dir = e;
  } else if (const std::string reg = RegistryFile(); !reg.empty()) {
    dir = (fs::path(reg).parent_path() / "Fonts").string();
  } else {
    // The user id keeps the folders of different users apart in a shared temporary folder.
    dir = (fs::temp_directory_path() / ("zorbi-tavik-fonts-" + std::to_string(::getuid()))).string();
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // File errors end up in ec and are not reported; the path is returned even when the folder or a
  // link could not be made.
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (const auto& f : kFonts) {
    const fs::path link = fs::path(dir) / f.File;
    const std::string source = SourceOf(f);
    // exists() follows links and is false for a dangling one, so is_symlink() is asked first;
    // whatever already has the name is left alone.
    if (fs::is_symlink(link, ec) || fs::exists(link, ec) || !fs::exists(source, ec)) continue;
    fs::create_symlink(source, link, ec);
  }
  return dir;
}

void InstallSystemFonts() {
  const std::string dir = SystemFontsFolder();
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  for (const auto& f : kFonts) {
    std::error_code ec;
    // This follows the link, so a face whose Debian file is absent is not registered.
    if (!fs::exists(fs::path(dir) / f.File, ec)) continue;
    const std::u16string name = Utf8ToUtf16(f.Value);
    // With null buffers the query just tells whether the value exists.
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) continue;
    const std::u16string data = Utf8ToUtf16(f.File);
    // The size is in bytes and includes the terminator: "arial.ttf" has 9 characters, so (9 + 1) *
    // 2 = 20.
    RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(char16_t)));
  }
  RegCloseKey(key);
}

namespace {

// Takes Word off the end of Name (after a space); true when it was there.
bool DropWord(std::u16string& Name, std::u16string_view Word) {
  // The strict size check guarantees a character before the word, so a face named just "Bold"
  // keeps its name.
  if (Name.size() <= Word.size() || Name.compare(Name.size() - Word.size(), Word.size(), Word) != 0 ||
      Name[Name.size() - Word.size() - 1] != u' ')
    return false;
  Name.resize(Name.size() - Word.size() - 1);
  return true;
}

std::u16string Trimmed(std::u16string_view S) {
  std::size_t b = 0, e = S.size();
  while (b < e && S[b] == u' ') ++b;
  while (e > b && S[e - 1] == u' ') --e;
  return std::u16string(S.substr(b, e - b));
}

// The faces of one registry value ("Face Bold (TrueType)" = "file.ttf").
void AddFaces(std::vector<TInstalledFace>& Out, std::u16string Value, const std::string& File,
              const std::string& Folder) {
  // A value with neither ending is skipped; the ending has to go first, because the style words
  // stand before it.
  if (!DropWord(Value, u"(TrueType)") && !DropWord(Value, u"(OpenType)")) return;
  std::string path = File.find('/') == std::string::npos ? Folder + "/" + File : File;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return;
  // Each pass takes the piece up to the next '&'. After the last piece start becomes size + 1,
  // which ends the loop; a trailing '&' yields an empty piece that is not added.
  for (std::size_t start = 0; start <= Value.size();) {
    std::size_t amp = Value.find(u'&', start);
    if (amp == std::u16string::npos) amp = Value.size();
    TInstalledFace f;
    f.Face = Trimmed(std::u16string_view(Value).substr(start, amp - start));
    // Italic comes off before Bold because it stands last: "Arial Bold Italic" becomes "Arial
    // Bold", then "Arial".
    f.Italic = DropWord(f.Face, u"Italic");
    f.Bold = DropWord(f.Face, u"Bold");
    f.Path = path;
    if (!f.Face.empty()) Out.push_back(std::move(f));
    start = amp + 1;
  }
}

}  // namespace

std::vector<TInstalledFace> InstalledFaces() {
  const std::string dir = SystemFontsFolder();
  std::vector<TInstalledFace> out;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    for (const auto& f : kFonts) AddFaces(out, Utf8ToUtf16(f.Value), f.File, dir);
    return out;
  }
  for (DWORD i = 0;; ++i) {
    WCHAR name[512];
    DWORD nameLen = 512, type = 0;
    char16_t data[1024];
    // One character is held back for the terminator written below: 2048 - 2 = 2046 bytes.
    DWORD size = sizeof(data) - sizeof(char16_t);
    const LSTATUS st = RegEnumValueW(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    if (st == ERROR_NO_MORE_ITEMS) break;
    if (st != ERROR_SUCCESS || type != REG_SZ) continue;  // a name or file name too long is no font entry
    // Registry strings need not be terminated. The index is at most 2046 / 2 = 1023, the last
    // element.
    data[size / sizeof(char16_t)] = 0;
    AddFaces(out, std::u16string(name, nameLen), Utf16ToUtf8(data), dir);
  }
  RegCloseKey(key);
  return out;
}

}  // namespace zt::platform
