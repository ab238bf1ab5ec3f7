#include "runtime/shared_libs.h"

#include <vector>

#include "win/kernel.h"
#include "win/registry.h"
#include "win/text.h"

UnicodeString SharedDLLFolder;
UnicodeString EngineFolder;
UnicodeString ExeFolder;

namespace {

constexpr const char16_t* kPathsKey = u"Software\\Veltrano\\Shared\\Paths";
// A path longer than this is no path: the value is ignored.
constexpr DWORD kMaxValueBytes = 32768 * sizeof(char16_t);

bool IsDelimiter(char16_t c) { return c == u'/' || c == u'\\'; }

UnicodeString WithSlashes(UnicodeString s) {
  for (char16_t& c : s)
    if (c == u'\\') c = u'/';
  return s;
}

// The module's own copy of the routine: appends the delimiter to a path that
// does not end in one; an empty path stays empty.
void AddBackslash(UnicodeString& Path) {
  if (!Path.empty() && !IsDelimiter(Path.back())) Path += u'/';
}

std::size_t LastDelimiter(const UnicodeString& s) {
  std::size_t i = s.find_last_of(u"/\\");
  return i == UnicodeString::npos ? 0 : i + 1;
}

UnicodeString ExtractFilePath(const UnicodeString& s) { return s.substr(0, LastDelimiter(s)); }
UnicodeString ExtractFileName(const UnicodeString& s) { return s.substr(LastDelimiter(s)); }

// The extension with its dot, from the last dot of the file-name part.
std::size_t ExtensionStart(const UnicodeString& s) {
  std::size_t dot = s.find_last_of(u'.');
  return dot == UnicodeString::npos || dot < LastDelimiter(s) ? UnicodeString::npos : dot;
}

UnicodeString ChangeFileExt(const UnicodeString& s, const UnicodeString& ext) {
  std::size_t dot = ExtensionStart(s);
  return (dot == UnicodeString::npos ? s : s.substr(0, dot)) + ext;
}

bool EndsWithNoCase(const UnicodeString& s, const UnicodeString& tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char16_t a = s[s.size() - tail.size() + i];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
    if (a != tail[i]) return false;
  }
  return true;
}

bool FileExists(const UnicodeString& path) {
  DWORD attr = GetFileAttributesW(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

UnicodeString ReadString(HKEY key, const char16_t* name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 || size > kMaxValueBytes) return {};
  std::vector<char16_t> buf(size / sizeof(char16_t) + 1, u'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS)
    return {};
  buf[std::min<std::size_t>(size / sizeof(char16_t), buf.size() - 1)] = u'\0';
  return UnicodeString(buf.data());
}

// One value of the Paths key: the current user's first, the machine's when
// that is missing or empty.
UnicodeString ReadPathsValue(const char16_t* name, bool MachineView32) {
  UnicodeString result;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    REGSAM sam = KEY_READ;
    if (root == HKEY_LOCAL_MACHINE && MachineView32) sam |= KEY_WOW64_32KEY;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kPathsKey, 0, sam, &key) == ERROR_SUCCESS) {
      result = ReadString(key, name);
      RegCloseKey(key);
    }
    if (!result.empty()) break;
  }
  return WithSlashes(result);
}

// Restores the process error mode when the load is over, also when it throws.
class ErrorModeScope {
 public:
  explicit ErrorModeScope(UINT Mode) : FOld(SetErrorMode(Mode)) {}
  ~ErrorModeScope() { SetErrorMode(FOld); }
  ErrorModeScope(const ErrorModeScope&) = delete;
  ErrorModeScope& operator=(const ErrorModeScope&) = delete;

 private:
  UINT FOld;
};

}  // namespace

bool JQLibrary_Init() {
  InitSharedPaths();
  return true;
}

void JQLibrary_Fini() {
  SharedDLLFolder.clear();
  EngineFolder.clear();
  ExeFolder.clear();
}

UnicodeString GetSharedDLLPath() {
  UnicodeString path = ReadPathsValue(u"Shared DLLs", true);
  AddBackslash(path);
  return path;
}

UnicodeString GetEngineFolder() {
  UnicodeString folder = ExtractFilePath(ReadPathsValue(u"Quarvex engine", false));
  AddBackslash(folder);
  return folder;
}

void InitSharedPaths() {
  if (!SharedDLLFolder.empty()) return;
  ExeFolder.clear();
  // The call's own result decides, not a last-error value that an earlier
  // call may have left behind.
  WCHAR exe[520];
  DWORD n = GetModuleFileNameW(nullptr, exe, 520);
  if (n > 0 && n < 520) ExeFolder = WithSlashes(ExtractFilePath(UnicodeString(exe, n)));
  EngineFolder = GetEngineFolder();
  SharedDLLFolder = GetSharedDLLPath();
  if (SharedDLLFolder.empty()) SharedDLLFolder = EngineFolder;
}

UnicodeString ResolveSharedDLL(const UnicodeString& Name, bool X64) {
  UnicodeString N = WithSlashes(Name);
  if (ExtensionStart(N) == UnicodeString::npos) N += u".dll";
  if (X64) {
    // The test looks at the name as given: "foo_x64" becomes "foo_x64_x64.dll".
    if (!EndsWithNoCase(Name, u"_x64.dll")) N = ChangeFileExt(N, u"_x64.dll");
    N = ExtractFileName(N);
  }
  // Only real folders are searched: an empty folder would test the bare
  // name against the current directory, and whatever lies there would be
  // loaded in place of the maker's library.
  for (const UnicodeString* folder : {&SharedDLLFolder, &EngineFolder, &ExeFolder}) {
    if (folder->empty() || folder->front() != u'/') continue;
    if (FileExists(*folder + N)) return *folder + N;
  }
  return N;
}

HMODULE LoadSharedLibrary(const UnicodeString& Name, bool X64) {
  InitSharedPaths();
  UnicodeString path = ResolveSharedDLL(Name, X64);
  UnicodeString dir = ExtractFilePath(path);
  if (dir.empty()) dir = SharedDLLFolder;
  SetDllDirectoryW(dir.c_str());  // an empty folder goes as "", not as null
  if (path.empty() || path.front() != u'/') {
    // Found in none of the folders: not loaded under its bare name.
    UnicodeString searched;
    for (const UnicodeString* folder : {&SharedDLLFolder, &EngineFolder, &ExeFolder})
      if (!folder->empty() && folder->front() == u'/' && searched.find(*folder) == UnicodeString::npos)
        searched += (searched.empty() ? u"" : u", ") + *folder;
    zt::platform::AddLoadFailureReason(zt::platform::Utf16ToUtf8(path) + " was not found (folders searched: " +
                                       (searched.empty() ? std::string("none") : zt::platform::Utf16ToUtf8(searched)) +
                                       ")");
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ErrorModeScope mode(SEM_NOOPENFILEERRORBOX);
  return LoadLibraryW(path.c_str());
}
