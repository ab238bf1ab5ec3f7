// Kernel services of the Windows subset: modules (LoadLibraryW over dlopen,
// reference-counted, with DllMain), the thread's last error, debugger output,
// the process error mode, files and folders, the module file name.
//
// Modules: the first LoadLibraryW of a file calls its exported
//   BOOL DllMain(HINSTANCE, DWORD reason, LPVOID)
// with DLL_PROCESS_ATTACH and fails the load (ERROR_DLL_INIT_FAILED) when it
// returns FALSE, after calling it once more with DLL_PROCESS_DETACH so that
// the module can undo what it started, as the platform does; later loads only
// count; FreeLibrary calls DllMain with DLL_PROCESS_DETACH when the count
// reaches zero and then unloads the file. DllMain runs under the loader's
// lock, which is recursive: it may load and free other modules, but must not
// wait for another thread that loads one.
// An in-memory module (built-in or fake) is found by its file name, with or
// without a folder, before any file. A name without a folder is then looked
// up among the loaded modules, then in the DLL directory (SetDllDirectoryW),
// then in the executable's folder; never in the current directory or the
// dynamic linker's own search path. A name with a folder is loaded from there
// only. Module names compare without regard to case and a missing ".dll" is
// implied, as on the platform. GetProcAddress finds only what a module itself
// defines, not the symbols of the libraries it depends on.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "win/types.h"

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOALIGNMENTFAULTEXCEPT = 0x0004;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

constexpr int MAX_PATH = 260;

using DllMainProc = BOOL (*)(HINSTANCE, DWORD, LPVOID);

// [any] Modules.
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
BOOL FreeLibrary(HMODULE hLibModule);
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);  // null: the executable
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// Full path of a module (null: the executable). Returns the length copied
// without the terminator and sets the last error to 0; a short buffer gets a
// truncated, terminated name, the result nSize and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
BOOL SetDllDirectoryW(LPCWSTR lpPathName);  // null restores the default; "" removes the directory
DWORD GetDllDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
UINT SetErrorMode(UINT uMode);  // returns the previous mode
UINT GetErrorMode();

// The system version.
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;  // set by the caller: the size of this or of OSVERSIONINFOEXW
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276);
struct OSVERSIONINFOEXW : OSVERSIONINFOW {
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXW) == 284);
// [any] The version of the system: 10.0, build 19045, unless a test set
// another (zt::platform::SetOsVersion). FALSE with ERROR_INVALID_PARAMETER
// for a null pointer or a size that is neither structure's.
BOOL GetVersionExW(OSVERSIONINFOW* lpVersionInformation);

// [any] Last error, per thread.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// [any] Debugger output: kept for tests (see win/testing.h) and written to
// stderr only when the environment variable ZT_DEBUG is set.
void OutputDebugStringW(LPCWSTR lpOutputString);
void OutputDebugStringA(LPCSTR lpOutputString);

// [any] Files and folders.
DWORD GetFileAttributesW(LPCWSTR lpFileName);  // links followed
DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Shell folders (SHGetFolderPathW). CSIDL values as on the platform; the
// folders map to XDG and Debian locations.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_FONTS = 0x0014;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_MYMUSIC = 0x000D;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
// [any] The folder of a CSIDL_* kind, written to pszPath (MAX_PATH characters).
HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);

namespace zt::platform {

// A module that lives in memory: a table of exports and an optional DllMain.
// Tests register fakes (a library lacking some entry points, one with only
// prefixed names); the platform registers its own built-in system modules
// (user32, kernel32, dwmapi, ...) the same way.
struct FakeModule {
  std::string Name;                      // e.g. "Ostrakit_x64.dll" or "dwmapi.dll"
  std::map<std::string, void*> Exports;  // name -> address
  DllMainProc Main = nullptr;
  std::u16string FileName;  // what GetModuleFileNameW reports; empty: Name
  // Loaded from the start of the process and never unloaded, as user32 and
  // kernel32 are: GetModuleHandleW finds it without a LoadLibraryW.
  bool Resident = false;
};

// [any] Registers (or replaces) an in-memory module. It is found by its file
// name, with or without folder, before any file of that name.
void RegisterFakeModule(const FakeModule& Module);
// [any] Removes it; a module that is still loaded stays until freed.
void UnregisterFakeModule(const std::string& Name);
// [any] Hides a built-in system module (as on a system without it) or shows it again.
void SetSystemModuleAvailable(const std::string& Name, bool Available);

// [any] Reference count of a loaded module; 0 when not loaded.
int ModuleRefCount(HMODULE Module);

// [any] Why the latest failed LoadLibraryW on this thread failed, in the
// order the reasons arose, as a person can act on them: the dynamic linker's
// message for a file it cannot load (a library it needs is missing, the file
// is no shared library), a failed DllMain, and what that module's own
// initialization said through AddLoadFailureReason (which library it could
// not find, which entry point is missing). A load that succeeds empties the
// list; nested loads add to the list of the outermost one.
std::vector<std::string> LoadFailureReasons();
// [any] Adds a reason to the load running on this thread; a module's
// initialization calls it when it fails.
void AddLoadFailureReason(const std::string& Text);

// [test] The version GetVersionExW reports (as an older or newer system
// would); ResetOsVersion goes back to 10.0 build 19045.
void SetOsVersion(DWORD Major, DWORD Minor, DWORD Build);
void ResetOsVersion();

}  // namespace zt::platform
