// Module loading over dlopen, the thread's last error, the error mode, file
// attributes and the shell and temporary folders.
//
// Every loaded module has one record with its reference count. Handles are
// numbers made from a counter and never reused, so a stale handle is refused
// instead of reaching another module. One recursive lock covers the module
// table: DllMain runs under it and may itself load and free modules, as a
// module's initialization does on the platform (its loader lock is recursive
// too); a DllMain that waits for another thread which loads a module would
// deadlock, as it would there.
#include "win/kernel.h"
#include "win/system_fonts.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

#include "win/internal_kernel.h"

namespace fs = std::filesystem;
using namespace zt::platform::internal;

namespace {

thread_local DWORD t_lastError = 0;
std::atomic<UINT> g_errorMode{0};

// Why the load running on this thread (or its latest load) failed. Loads
// nest: a module's DllMain loads others; the outermost load starts the list
// afresh and empties it again when it succeeds.
thread_local std::vector<std::string> t_loadFailure;
thread_local int t_loadDepth = 0;

class LoadFailureScope {
 public:
  LoadFailureScope() {
    if (t_loadDepth++ == 0) t_loadFailure.clear();
  }
  ~LoadFailureScope() { --t_loadDepth; }
  LoadFailureScope(const LoadFailureScope&) = delete;
  LoadFailureScope& operator=(const LoadFailureScope&) = delete;
  HMODULE Done(HMODULE Result) {
    if (Result && t_loadDepth == 1) t_loadFailure.clear();
    return Result;
  }
};

struct LoadedModule {
  HMODULE Handle = nullptr;
  std::string Key;        // "file:" + canonical path, "fake:" + normalized name, or "exe"
  std::string BaseLower;  // normalized file name, for lookups by bare name
  std::u16string FileName;
  void* Dl = nullptr;                    // dlopen handle of a file
  link_map* Map = nullptr;               // its link map: tells its own symbols from its dependencies'
  std::map<std::string, void*> Exports;  // in-memory modules
  DllMainProc Main = nullptr;
  int Refs = 0;
  bool Resident = false;
  bool Unloading = false;
  bool Fake = false;
};

struct Loader {
  std::recursive_mutex Lock;
  std::map<HMODULE, std::unique_ptr<LoadedModule>> Loaded;
  std::map<std::string, zt::platform::FakeModule> Fakes;  // by normalized name
  std::set<std::string> Hidden;                           // normalized names of hidden modules
  std::uint64_t NextId = 1;
  bool SystemRegistered = false;
  bool DllDirectorySet = false;
  std::u16string DllDirectory;
};

Loader& TheLoader() {
  static Loader* loader = new Loader;  // outlives every static destructor that might free a module
  return *loader;
}

// The loader's lock, with the built-in system modules registered on first use.
struct LoaderGuard {
  std::lock_guard<std::recursive_mutex> Guard;
  explicit LoaderGuard(Loader& l) : Guard(l.Lock) {
    if (!l.SystemRegistered) {
      l.SystemRegistered = true;
      RegisterSystemModules();
    }
  }
};

HMODULE NewHandle(Loader& l) {
  // Spaced like image bases, far from any small integer a caller might pass.
  return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x7A0000000000ull + (l.NextId++ << 16)));
}

std::string ToNativePath(std::u16string_view p) {
  std::string s = Utf16ToUtf8(p);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A module's file name as the loader compares it: lower case, ".dll" implied
// when it has no extension, a trailing "." meaning "no extension" dropped.
std::string NormalizeModuleName(const std::string& base) {
  std::string n = LowerAscii(base);
  if (!n.empty() && n.back() == '.') {
    n.pop_back();
  } else if (n.find('.') == std::string::npos) {
    n += ".dll";
  }
  return n;
}

// The file to look for on disk: the name with ".dll" added when it has no
// extension; the case stays as given, since file names compare as the file
// system does.
std::string DiskFileName(const std::string& base) {
  if (!base.empty() && base.back() == '.') return base.substr(0, base.size() - 1);
  if (base.find('.') == std::string::npos) return base + ".dll";
  return base;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ExePath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 && static_cast<std::size_t>(n) < sizeof buf ? std::string(buf, static_cast<std::size_t>(n))
                                                           : std::string();
}

std::string ExeFolder() {
  std::string exe = ExePath();
  auto slash = exe.find_last_of('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

LoadedModule* FindHandle(Loader& l, HMODULE h) {
  auto it = l.Loaded.find(h);
  return it == l.Loaded.end() ? nullptr : it->second.get();
}

LoadedModule* FindByKey(Loader& l, const std::string& key) {
  for (auto& [h, m] : l.Loaded)
    if (m->Key == key && !m->Unloading) return m.get();
  return nullptr;
}

LoadedModule* FindByBase(Loader& l, const std::string& norm) {
  for (auto& [h, m] : l.Loaded)
    if (m->BaseLower == norm && !m->Unloading && !(m->Fake && l.Hidden.count(norm))) return m.get();
  return nullptr;
}

// The record of the executable, made on first use.
LoadedModule& ExeModule(Loader& l) {
  if (LoadedModule* m = FindByKey(l, "exe")) return *m;
  auto m = std::make_unique<LoadedModule>();
  m->Handle = NewHandle(l);
  m->Key = "exe";
  std::string exe = ExePath();
  m->BaseLower = NormalizeModuleName(BaseName(exe));
  m->FileName = Utf8ToUtf16(exe);
  m->Dl = ::dlopen(nullptr, RTLD_NOW);
  if (m->Dl) ::dlinfo(m->Dl, RTLD_DI_LINKMAP, &m->Map);
  m->Refs = 1;
  m->Resident = true;
  LoadedModule& ref = *m;
  l.Loaded.emplace(m->Handle, std::move(m));
  return ref;
}

// A symbol that the module itself defines; dlsym alone would also find the
// symbols of its dependencies (the C library's, for one).
void* OwnSymbol(const LoadedModule& m, const char* name) {
  if (!m.Dl) return nullptr;
  ::dlerror();
  void* sym = ::dlsym(m.Dl, name);
  if (!sym) return nullptr;
  Dl_info info;
  link_map* owner = nullptr;
  if (!::dladdr1(sym, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != m.Map) return nullptr;
  return sym;
}

BOOL CallMain(DllMainProc main, HMODULE h, DWORD reason) {
  try {
    return main(h, reason, nullptr);
  } catch (...) {
    return FALSE;  // an exception must not cross into the loader's caller
  }
}

// Attaches a new record: DllMain with DLL_PROCESS_ATTACH. When it fails the
// platform calls DllMain once more with DLL_PROCESS_DETACH and unloads the
// module, so that a half-initialized module can undo its steps.
HMODULE Attach(Loader& l, std::unique_ptr<LoadedModule> rec) {
  HMODULE h = rec->Handle;
  LoadedModule* m = rec.get();
  l.Loaded.emplace(h, std::move(rec));
  if (m->Main && !CallMain(m->Main, h, DLL_PROCESS_ATTACH)) {
    zt::platform::AddLoadFailureReason("the initialization (DllMain) of " + Utf16ToUtf8(m->FileName) + " failed");
    m->Unloading = true;
    CallMain(m->Main, h, DLL_PROCESS_DETACH);
    void* dl = m->Dl;
    l.Loaded.erase(h);
    if (dl) ::dlclose(dl);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return h;
}

HMODULE LoadFake(Loader& l, const std::string& norm, const zt::platform::FakeModule& f) {
  std::string key = "fake:" + norm;
  if (LoadedModule* m = FindByKey(l, key)) {
    if (!m->Resident) ++m->Refs;
    return m->Handle;
  }
  auto rec = std::make_unique<LoadedModule>();
  rec->Handle = NewHandle(l);
  rec->Key = key;
  rec->BaseLower = norm;
  rec->FileName = f.FileName.empty() ? Utf8ToUtf16(f.Name) : f.FileName;
  rec->Exports = f.Exports;
  rec->Main = f.Main;
  rec->Refs = 1;
  rec->Resident = f.Resident;
  rec->Fake = true;
  return Attach(l, std::move(rec));
}

HMODULE LoadFile(Loader& l, const std::string& path) {
  std::error_code ec;
  fs::path abs = fs::absolute(fs::path(path), ec);
  char real[PATH_MAX];
  if (ec || !::realpath(abs.c_str(), real) || !IsRegularFile(real)) {
    zt::platform::AddLoadFailureReason(path + ": no such file");
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::string canonical = real;
  std::string key = "file:" + canonical;
  if (LoadedModule* m = FindByKey(l, key)) {
    ++m->Refs;
    return m->Handle;
  }
  void* dl = ::dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char* why = ::dlerror();
    OutputDebugStringA((std::string("LoadLibrary: ") + (why ? why : canonical.c_str())).c_str());
    zt::platform::AddLoadFailureReason(why ? std::string(why) : canonical + ": not a loadable shared library");
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  link_map* map = nullptr;
  ::dlinfo(dl, RTLD_DI_LINKMAP, &map);
  // The same object under another name (a hard link): one module, one count.
  for (auto& [h, m] : l.Loaded) {
    if (m->Map == map && m->Dl && !m->Unloading) {
      ::dlclose(dl);
      if (!m->Resident) ++m->Refs;
      return m->Handle;
    }
  }
  auto rec = std::make_unique<LoadedModule>();
  rec->Handle = NewHandle(l);
  rec->Key = key;
  rec->BaseLower = NormalizeModuleName(BaseName(canonical));
  rec->FileName = Utf8ToUtf16(canonical);
  rec->Dl = dl;
  rec->Map = map;
  rec->Refs = 1;
  rec->Main = reinterpret_cast<DllMainProc>(OwnSymbol(*rec, "DllMain"));
  return Attach(l, std::move(rec));
}

const zt::platform::FakeModule* FindFake(Loader& l, const std::string& norm) {
  if (l.Hidden.count(norm)) return nullptr;
  auto it = l.Fakes.find(norm);
  return it == l.Fakes.end() ? nullptr : &it->second;
}

DWORD CopyOut(const std::u16string& s, LPWSTR buf, DWORD size) {
  // The GetTempPathW / GetDllDirectoryW convention: the length without the
  // terminator when it fits, else the size needed with it.
  if (s.size() + 1 > size || !buf) return static_cast<DWORD>(s.size() + 1);
  std::memcpy(buf, s.data(), s.size() * sizeof(WCHAR));
  buf[s.size()] = 0;
  return static_cast<DWORD>(s.size());
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? std::string(v) : fallback;
}

std::string HomeFolder() {
  const char* h = std::getenv("HOME");
  return h && *h ? std::string(h) : std::string("/");
}

// A folder from XDG_<Name>_DIR in the environment or in user-dirs.dirs, else
// $HOME/<Fallback>.
std::string UserDir(const char* name, const char* fallback) {
  std::string var = std::string("XDG_") + name + "_DIR";
  if (const char* v = std::getenv(var.c_str()); v && *v == '/') return v;
  std::ifstream in(EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config") + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, var.size() + 1, var + "=") != 0) continue;
    std::string v = line.substr(var.size() + 1);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.compare(0, 5, "$HOME") == 0) v = HomeFolder() + v.substr(5);
    if (!v.empty() && v.front() == '/') return v;
  }
  return HomeFolder() + "/" + fallback;
}

std::string FirstOfList(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  if (!v || *v != '/') return fallback;
  std::string s = v;
  return s.substr(0, s.find(':'));
}

}  // namespace

// ---- modules ----

namespace {

HMODULE LoadModule(Loader& l, LPCWSTR lpLibFileName) {
  std::string path = ToNativePath(lpLibFileName);
  std::string base = BaseName(path);
  if (base.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::string norm = NormalizeModuleName(base);
  if (const zt::platform::FakeModule* f = FindFake(l, norm)) return LoadFake(l, norm, *f);
  if (path.find('/') != std::string::npos) {
    std::string folder = path.substr(0, path.size() - base.size());
    return LoadFile(l, folder + DiskFileName(base));
  }
  // A bare name: a module of that name that is loaded already, then the DLL
  // directory, then the executable's folder. Never the current directory or
  // the dynamic linker's own search path.
  if (LoadedModule* m = FindByBase(l, norm)) {
    if (!m->Resident) ++m->Refs;
    return m->Handle;
  }
  std::string file = DiskFileName(base);
  std::string dllDir = ToNativePath(l.DllDirectory);
  if (l.DllDirectorySet && !dllDir.empty()) {
    std::string candidate = dllDir + (dllDir.back() == '/' ? "" : "/") + file;
    if (IsRegularFile(candidate)) return LoadFile(l, candidate);
  }
  std::string exeDir = ExeFolder();
  if (!exeDir.empty() && IsRegularFile(exeDir + file)) return LoadFile(l, exeDir + file);
  zt::platform::AddLoadFailureReason(file + ": not loaded, nor in the DLL directory or the executable's folder");
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  if (!lpLibFileName || !*lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Loader& l = TheLoader();
  LoaderGuard guard(l);
  LoadFailureScope failure;
  return failure.Done(LoadModule(l, lpLibFileName));
}

HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  if (!lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string w = AnsiToUtf16(lpLibFileName);
  return LoadLibraryW(w.c_str());
}

BOOL FreeLibrary(HMODULE hLibModule) {
  Loader& l = TheLoader();
  LoaderGuard guard(l);
  LoadedModule* m = FindHandle(l, hLibModule);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (m->Resident || m->Unloading) return TRUE;
  if (--m->Refs > 0) return TRUE;
  m->Unloading = true;
  if (m->Main) CallMain(m->Main, hLibModule, DLL_PROCESS_DETACH);
  void* dl = m->Dl;
  l.Loaded.erase(hLibModule);
  if (dl) ::dlclose(dl);
  return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  Loader& l = TheLoader();
  LoaderGuard guard(l);
  if (!lpModuleName) return ExeModule(l).Handle;
  std::string path = ToNativePath(lpModuleName);
  std::string base = BaseName(path);
  std::string norm = NormalizeModuleName(base);
  LoadedModule* m = nullptr;
  if (path.find('/') == std::string::npos) {
    ExeModule(l);  // the executable counts among the loaded modules
    m = FindByBase(l, norm);
  } else {
    if (!l.Hidden.count(norm)) m = FindByKey(l, "fake:" + norm);
    char real[PATH_MAX];
    if (!m && ::realpath(path.c_str(), real)) {
      m = FindByKey(l, std::string("file:") + real);
      if (!m && ExePath() == real) m = &ExeModule(l);
    }
  }
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return m->Handle;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  Loader& l = TheLoader();
  LoaderGuard guard(l);
  LoadedModule* m = hModule ? FindHandle(l, hModule) : &ExeModule(l);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Names only: a value below 64K would be an ordinal, which no module here has.
  if (reinterpret_cast<std::uintptr_t>(lpProcName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* p = nullptr;
  if (m->Fake) {
    auto it = m->Exports.find(lpProcName);
    if (it != m->Exports.end()) p = it->second;
  } else {
    p = OwnSymbol(*m, lpProcName);
  }
  if (!p) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(p);
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::u16string name;
  {
    Loader& l = TheLoader();
    LoaderGuard guard(l);
    LoadedModule* m = hModule ? FindHandle(l, hModule) : &ExeModule(l);
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    name = m->FileName;
  }
  if (nSize == 0 || !lpFilename) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (name.size() < nSize) {
    std::memcpy(lpFilename, name.data(), name.size() * sizeof(WCHAR));
    lpFilename[name.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
  }
  std::memcpy(lpFilename, name.data(), (nSize - 1) * sizeof(WCHAR));
  lpFilename[nSize - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

BOOL SetDllDirectoryW(LPCWSTR lpPathName) {
  Loader& l = TheLoader();
  std::lock_guard guard(l.Lock);
  l.DllDirectorySet = lpPathName != nullptr;
  l.DllDirectory = lpPathName ? std::u16string(lpPathName) : std::u16string();
  return TRUE;
}

DWORD GetDllDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  Loader& l = TheLoader();
  std::lock_guard guard(l.Lock);
  if (lpBuffer && nBufferLength) lpBuffer[0] = 0;
  return CopyOut(l.DllDirectory, lpBuffer, nBufferLength);
}

UINT SetErrorMode(UINT uMode) { return g_errorMode.exchange(uMode); }
UINT GetErrorMode() { return g_errorMode.load(); }

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

namespace zt::platform {

void AddLoadFailureReason(const std::string& Text) { t_loadFailure.push_back(Text); }

std::vector<std::string> LoadFailureReasons() { return t_loadFailure; }

}  // namespace zt::platform

// ---- files and folders ----

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  std::string path = ToNativePath(View(lpFileName));
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    SetLastError(path.empty() || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                 : errno == EACCES                ? ERROR_ACCESS_DENIED
                                                  : ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attr |= FILE_ATTRIBUTE_READONLY;
  return attr ? attr : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::string dir = "/tmp";
  if (const char* t = std::getenv("TMPDIR"); t && *t == '/') {
    struct stat st;
    if (::stat(t, &st) == 0 && S_ISDIR(st.st_mode)) dir = t;
  }
  if (dir.back() != '/') dir += '/';
  if (lpBuffer && nBufferLength) lpBuffer[0] = 0;
  return CopyOut(Utf8ToUtf16(dir), lpBuffer, nBufferLength);
}

DWORD GetCurrentThreadId() {
  thread_local DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath) {
  constexpr int kFlagCreate = 0x8000;
  if (!pszPath) return E_INVALIDARG;
  pszPath[0] = 0;
  std::string home = HomeFolder();
  std::string dir;
  switch (csidl & 0xFF) {
    case CSIDL_DESKTOP: dir = UserDir("DESKTOP", "Desktop"); break;
    case CSIDL_PERSONAL: dir = UserDir("DOCUMENTS", "Documents"); break;
    case CSIDL_MYMUSIC: dir = UserDir("MUSIC", "Music"); break;
    case CSIDL_APPDATA: dir = EnvOr("XDG_CONFIG_HOME", home + "/.config"); break;
    case CSIDL_LOCAL_APPDATA: dir = EnvOr("XDG_DATA_HOME", home + "/.local/share"); break;
    case CSIDL_COMMON_APPDATA: dir = FirstOfList("XDG_CONFIG_DIRS", "/etc/xdg"); break;
    case CSIDL_PROGRAM_FILES: dir = "/opt"; break;
    case CSIDL_FONTS: dir = zt::platform::SystemFontsFolder(); break;
    default: return E_INVALIDARG;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::u16string w = Utf8ToUtf16(dir);
  if (w.size() >= static_cast<std::size_t>(MAX_PATH)) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  if (csidl & kFlagCreate) {
    std::error_code ec;
    fs::create_directories(dir, ec);
  }
  std::memcpy(pszPath, w.data(), w.size() * sizeof(WCHAR));
  pszPath[w.size()] = 0;
  return S_OK;
}

// ---- in-memory modules ----

namespace zt::platform {

void RegisterFakeModule(const FakeModule& Module) {
  Loader& l = TheLoader();
  LoaderGuard guard(l);
  std::string norm = NormalizeModuleName(BaseName(ToNativePath(Utf8ToUtf16(Module.Name))));
  l.Fakes[norm] = Module;
  if (Module.Resident) {
    // A resident module is loaded from the moment it exists; a new
    // registration replaces what it exports.
    if (LoadedModule* m = FindByKey(l, "fake:" + norm)) {
      m->Exports = Module.Exports;
      m->Main = Module.Main;
      m->Resident = true;
    } else {
      LoadFake(l, norm, l.Fakes[norm]);
    }
  }
}

void UnregisterFakeModule(const std::string& Name) {
  Loader& l = TheLoader();
  LoaderGuard guard(l);
  std::string norm = NormalizeModuleName(BaseName(ToNativePath(Utf8ToUtf16(Name))));
  l.Fakes.erase(norm);
  if (LoadedModule* m = FindByKey(l, "fake:" + norm); m && m->Resident) {
    m->Unloading = true;
    if (m->Main) CallMain(m->Main, m->Handle, DLL_PROCESS_DETACH);
    l.Loaded.erase(m->Handle);
  }
}

void SetSystemModuleAvailable(const std::string& Name, bool Available) {
  Loader& l = TheLoader();
  LoaderGuard guard(l);
  std::string norm = NormalizeModuleName(BaseName(ToNativePath(Utf8ToUtf16(Name))));
  if (Available)
    l.Hidden.erase(norm);
  else
    l.Hidden.insert(norm);
}

namespace {
constexpr DWORD kDefaultMajor = 10, kDefaultMinor = 0, kDefaultBuild = 19045;
std::atomic<std::uint64_t> g_osVersion{(std::uint64_t{kDefaultMajor} << 48) | (std::uint64_t{kDefaultMinor} << 32) |
                                       kDefaultBuild};
}  // namespace

void SetOsVersion(DWORD Major, DWORD Minor, DWORD Build) {
  g_osVersion = (std::uint64_t{Major & 0xFFFF} << 48) | (std::uint64_t{Minor & 0xFFFF} << 32) | Build;
}

void ResetOsVersion() { SetOsVersion(kDefaultMajor, kDefaultMinor, kDefaultBuild); }

int ModuleRefCount(HMODULE Module) {
  Loader& l = TheLoader();
  std::lock_guard guard(l.Lock);
  LoadedModule* m = FindHandle(l, Module);
  return m && !m->Unloading ? m->Refs : 0;
}

}  // namespace zt::platform

BOOL GetVersionExW(OSVERSIONINFOW* lpVersionInformation) {
  if (!lpVersionInformation || (lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                                lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  std::memset(reinterpret_cast<BYTE*>(lpVersionInformation) + sizeof(DWORD), 0, size - sizeof(DWORD));
  const std::uint64_t v = zt::platform::g_osVersion.load();
  lpVersionInformation->dwMajorVersion = static_cast<DWORD>(v >> 48);
  lpVersionInformation->dwMinorVersion = static_cast<DWORD>((v >> 32) & 0xFFFF);
  lpVersionInformation->dwBuildNumber = static_cast<DWORD>(v);
  lpVersionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
  if (size == sizeof(OSVERSIONINFOEXW)) static_cast<OSVERSIONINFOEXW*>(lpVersionInformation)->wProductType = 1;
  return TRUE;
}
