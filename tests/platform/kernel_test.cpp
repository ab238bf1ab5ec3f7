// Module loading, the last error, debugger output and the file and folder calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "win/kernel.h"
#include "win/system_fonts.h"
#include "win/testing.h"

namespace fs = std::filesystem;
using zt::test::TempDir;
using zt::test::U8;
using zt::test::W;

namespace {

// What the DllMain functions of the in-memory modules saw, in order.
std::vector<std::string> g_calls;
// What MainA returns on attach; FALSE makes the load fail. DllMain has a fixed signature, so tests
// steer it through these variables.
BOOL g_attachResult = TRUE;
const char* g_nestedName = nullptr;  // a module that ModA's DllMain loads and frees
// The handle MainA got from its nested load, held until its detach call; null when nothing is
// nested.
HMODULE g_nested = nullptr;

// Builds entries such as "A:attach". Other reasons end in ":?", so an unexpected notification
// shows up when a test compares the whole list.
std::string Reason(const char* who, DWORD reason) {
  return std::string(who) + (reason == DLL_PROCESS_ATTACH   ? ":attach"
                             : reason == DLL_PROCESS_DETACH ? ":detach"
                                                            : ":?");
}

// The call is recorded before the nested module is loaded or freed, so A's entry comes ahead of
// B's in both directions. The attach result is returned only after the nested load, which leaves
// something to undo when the attach fails. On detach the handle is cleared as it is freed, so it
// cannot be freed twice.
BOOL MainA(HINSTANCE, DWORD reason, LPVOID) {
  g_calls.push_back(Reason("A", reason));
  if (g_nestedName && reason == DLL_PROCESS_ATTACH) g_nested = LoadLibraryW(W(g_nestedName).c_str());
  if (g_nested && reason == DLL_PROCESS_DETACH) FreeLibrary(std::exchange(g_nested, nullptr));
  return reason == DLL_PROCESS_ATTACH ? g_attachResult : TRUE;
}

BOOL MainB(HINSTANCE, DWORD reason, LPVOID) {
  g_calls.push_back(Reason("B", reason));
  return TRUE;
}

int ExportedValue() { return 42; }

// Gives each test two in-memory modules: A has an export and no path, B has a path and no exports.
// Tests have to balance their loads with frees, because unregistering a module does not unload it.
// SetUp leaves g_nested alone, since MainA clears it on detach.
class KernelModules : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_attachResult = TRUE;
    g_nestedName = nullptr;
    zt::platform::FakeModule a{"ZtModA.dll", {{"Value", reinterpret_cast<void*>(&ExportedValue)}}, &MainA, {}, false};
    zt::platform::FakeModule b{"ZtModB.dll", {}, &MainB, u"/opt/zt/ZtModB.dll", false};
    zt::platform::RegisterFakeModule(a);
    zt::platform::RegisterFakeModule(b);
  }
  void TearDown() override {
    zt::platform::UnregisterFakeModule("ZtModA.dll");
    zt::platform::UnregisterFakeModule("ZtModB.dll");
    SetDllDirectoryW(nullptr);
  }
};

TEST_F(KernelModules, FirstLoadAttachesLaterLoadsOnlyCountLastFreeDetaches) {
  HMODULE h = LoadLibraryW(u"ZtModA.dll");
  ASSERT_NE(h, nullptr);
  // A second load hands out the same handle and only raises the count, so the list still holds a
  // single attach.
  EXPECT_EQ(LoadLibraryW(u"ZtModA.dll"), h);
  EXPECT_EQ(zt::platform::ModuleRefCount(h), 2);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A:attach"}));

  auto value = reinterpret_cast<int (*)()>(GetProcAddress(h, "Value"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 42);
  EXPECT_EQ(GetProcAddress(h, "Missing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(h, "value"), nullptr) << "export names keep their case";

  EXPECT_TRUE(FreeLibrary(h));
  // This free takes the count from 2 to 1, and DllMain must not hear of it.
  EXPECT_EQ(g_calls.size(), 1u);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A:attach", "A:detach"}));
  EXPECT_EQ(zt::platform::ModuleRefCount(h), 0);

  // The stale handle reaches nothing, and a new load attaches afresh.
  EXPECT_EQ(GetProcAddress(h, "Value"), nullptr);
  EXPECT_FALSE(FreeLibrary(h));
  HMODULE again = LoadLibraryW(u"ZtModA.dll");
  // The new load gets a different handle, so one kept from before the unload cannot reach the new
  // module by accident.
  EXPECT_NE(again, h);
  EXPECT_EQ(g_calls.back(), "A:attach");
  FreeLibrary(again);
}

TEST_F(KernelModules, ModuleLoadedFromDllMainIsAttachedInsideAndDetachedAfter) {
  g_nestedName = "ZtModB";
  HMODULE a = LoadLibraryW(u"ZtModA");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(g_nested, nullptr);
  EXPECT_EQ(zt::platform::ModuleRefCount(g_nested), 1);
  // MainA clears g_nested during its detach, so the handle is copied for the count check after the
  // unload.
  HMODULE b = g_nested;
  FreeLibrary(a);
  // B is freed from inside A's detach call, so its own detach is recorded last.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A:attach", "B:attach", "A:detach", "B:detach"}));
  EXPECT_EQ(zt::platform::ModuleRefCount(b), 0);
}

TEST_F(KernelModules, FailingDllMainFailsTheLoadAndLeavesNothingLoaded) {
  g_attachResult = FALSE;
  g_nestedName = "ZtModB";
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"ZtModA.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  // The module is told to undo what it did, as the platform does.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A:attach", "B:attach", "A:detach", "B:detach"}));
  EXPECT_EQ(GetModuleHandleW(u"ZtModA.dll"), nullptr);
  // B is gone only because A received a detach after its failed attach. A loader that skipped that
  // call would leave B loaded with a count of 1.
  EXPECT_EQ(GetModuleHandleW(u"ZtModB.dll"), nullptr);
}

TEST_F(KernelModules, NamesCompareWithoutCaseAndImplyDll) {
  HMODULE h = LoadLibraryW(u"ZtModA.dll");
  ASSERT_NE(h, nullptr);
  for (const char* name : {"ztmoda", "ZTMODA.DLL", "/any/folder/ZtModA.dll", "C:\\Windows\\ztmoda.DLL"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GetModuleHandleW(W(name).c_str()), h);
    EXPECT_EQ(LoadLibraryW(W(name).c_str()), h);
    // Undoes the load just above, so the count is back at 1 after every spelling, as the check
    // behind the loop confirms.
    FreeLibrary(h);
  }
  EXPECT_EQ(GetModuleHandleW(u"ztmoda."), nullptr) << "a trailing dot means no extension";
  EXPECT_EQ(zt::platform::ModuleRefCount(h), 1);
  FreeLibrary(h);
}

TEST_F(KernelModules, FakeWithoutExportsLoadsAndReportsItsFileName) {
  HMODULE h = LoadLibraryW(u"ZtModB.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetProcAddress(h, "Anything"), nullptr);
  WCHAR buf[64];
  // The result counts characters without the terminator: 8 for the folder part and 10 for the file
  // name.
  EXPECT_EQ(GetModuleFileNameW(h, buf, 64), 18u);
  EXPECT_EQ(std::u16string(buf), u"/opt/zt/ZtModB.dll");
  FreeLibrary(h);
}

TEST_F(KernelModules, UnregisteredModuleStaysUntilFreed) {
  HMODULE h = LoadLibraryW(u"ZtModA.dll");
  // Removes the registration while the module is loaded. Its exports stay reachable and its name
  // can still be loaded again, which raises the count to 2; only after both frees does the name
  // become unknown.
  zt::platform::UnregisterFakeModule("ZtModA.dll");
  EXPECT_NE(GetProcAddress(h, "Value"), nullptr);
  EXPECT_EQ(LoadLibraryW(u"ZtModA.dll"), h) << "found as a loaded module of that name";
  FreeLibrary(h);
  FreeLibrary(h);
  EXPECT_EQ(LoadLibraryW(u"ZtModA.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(KernelSystemModules, ResidentModulesNeedNoLoadAndCanBeHidden) {
  HMODULE user32 = GetModuleHandleW(u"user32");
  ASSERT_NE(user32, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"USER32.DLL"), user32);
  EXPECT_NE(GetProcAddress(user32, "IsProcessDPIAware"), nullptr);
  // Code that probes for this function has to cope with null even though the module itself is
  // present.
  EXPECT_EQ(GetProcAddress(user32, "SetThreadDpiAwarenessContext"), nullptr);
  // The free succeeds without a matching load and must not take the module away.
  EXPECT_TRUE(FreeLibrary(user32));
  EXPECT_EQ(GetModuleHandleW(u"user32"), user32) << "a resident module is never unloaded";

  EXPECT_EQ(GetModuleHandleW(u"dwmapi"), nullptr) << "dwmapi is loaded on demand";
  zt::platform::SetSystemModuleAvailable("dwmapi", false);
  EXPECT_EQ(LoadLibraryW(u"dwmapi"), nullptr);
  // Availability is process-wide state, so it is switched back on for the load below and for later
  // tests.
  zt::platform::SetSystemModuleAvailable("dwmapi", true);
  HMODULE dwm = LoadLibraryW(u"dwmapi.dll");
  ASSERT_NE(dwm, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"DwmApi"), dwm);
  FreeLibrary(dwm);
  EXPECT_EQ(GetModuleHandleW(u"dwmapi"), nullptr);
}

// A real shared object for the file paths: a private copy of zlib, which no
// test program links, under a name of our own.
class KernelFiles : public ::testing::Test {
 protected:
  // Each test gets its own copy under a name that nothing else in the process has loaded, so
  // handles and counts start fresh. Without the library on the machine the tests are skipped, not
  // failed.
  void SetUp() override {
    const fs::path zlib = "/lib/x86_64-linux-gnu/libz.so.1";
    if (!fs::exists(zlib)) GTEST_SKIP() << "no zlib to load";
    fs::copy_file(zlib, Dir / "ZtProbe.dll");
    // Tests compare this path as text with the one the loader reports, so links in the temporary
    // folder's path are resolved first.
    Probe = fs::canonical(Dir / "ZtProbe.dll").string();
  }
  void TearDown() override {
    SetDllDirectoryW(nullptr);
    // OldCwd is set only by a test that changes the current directory. TearDown runs before the
    // members are destroyed, so the process has left the folder by the time Dir goes away.
    if (!OldCwd.empty()) fs::current_path(OldCwd);
  }
  TempDir Dir;
  std::string Probe;
  fs::path OldCwd;
};

TEST_F(KernelFiles, LoadsByPathCountsAndFindsOnlyItsOwnSymbols) {
  HMODULE h = LoadLibraryW(W(Probe).c_str());
  ASSERT_NE(h, nullptr);
  std::string backslashed = Probe;
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  // Both spellings name one file, so the second load must find the first module and raise its
  // count instead of creating another.
  EXPECT_EQ(LoadLibraryW(W(backslashed).c_str()), h);
  EXPECT_EQ(zt::platform::ModuleRefCount(h), 2);
  EXPECT_NE(GetProcAddress(h, "zlibVersion"), nullptr);
  EXPECT_EQ(GetProcAddress(h, "malloc"), nullptr) << "a symbol of a dependency is not an export";
  WCHAR buf[4096];
  DWORD n = GetModuleFileNameW(h, buf, 4096);
  EXPECT_EQ(U8(std::u16string(buf, n)), Probe);
  FreeLibrary(h);
  FreeLibrary(h);
  EXPECT_EQ(GetModuleHandleW(W(Probe).c_str()), nullptr);
}

TEST_F(KernelFiles, BareNamesSearchTheDllDirectoryThenTheExecutableFolderNeverTheCurrentDirectory) {
  OldCwd = fs::current_path();
  // The library now lies in the current directory, so the failure below can only mean that this
  // place is not searched.
  fs::current_path(Dir.Path());
  EXPECT_EQ(LoadLibraryW(u"ZtProbe.dll"), nullptr) << "the current directory is not searched";
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  EXPECT_TRUE(SetDllDirectoryW(W(Dir.Path().string()).c_str()));
  HMODULE h = LoadLibraryW(u"ZtProbe");  // ".dll" implied
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetModuleHandleW(W(Probe).c_str()), h);
  // With the extra directory removed, the file can no longer be found by searching; the next load
  // succeeds only through the list of loaded modules. It also raises the count to 2, hence the two
  // frees.
  SetDllDirectoryW(nullptr);
  EXPECT_EQ(LoadLibraryW(u"ztprobe.dll"), h) << "a loaded module is found by its name";
  FreeLibrary(h);
  FreeLibrary(h);

  // The executable's folder holds the platform library itself.
  HMODULE platform = LoadLibraryW(u"libzt_platform.so");
  ASSERT_NE(platform, nullptr);
  WCHAR buf[4096];
  DWORD n = GetModuleFileNameW(platform, buf, 4096);
  EXPECT_EQ(fs::path(U8(std::u16string(buf, n))), fs::canonical(zt::test::BinDir() / "libzt_platform.so"));
  FreeLibrary(platform);
}

TEST(KernelModuleFileName, TruncatesAsThePlatformDoes) {
  std::u16string exe = W(fs::read_symlink("/proc/self/exe").string());
  const DWORD len = static_cast<DWORD>(exe.size());
  // For a path of 30 characters, a buffer of 31 holds the text and terminator and gives 30. A
  // buffer of 30 also gives 30, but holds 29 characters and sets an error, so the result alone
  // tells of truncation only when compared with the size. A buffer of 1 has room for the
  // terminator alone.
  struct Case {
    DWORD Size;
    DWORD Result;
    DWORD Error;
    std::u16string Text;
  };
  const Case cases[] = {
      {len + 10, len, ERROR_SUCCESS, exe},
      {len + 1, len, ERROR_SUCCESS, exe},
      {len, len, ERROR_INSUFFICIENT_BUFFER, exe.substr(0, len - 1)},
      {1, 1, ERROR_INSUFFICIENT_BUFFER, u""},
  };
  std::vector<WCHAR> buf(len + 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    // The filler makes a missing terminator visible, since the string read back would run on into
    // it.
    std::fill(buf.begin(), buf.end(), u'#');
    // A leftover error code shows that a successful call sets ERROR_SUCCESS itself and does not
    // just leave the value alone.
    SetLastError(12345);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buf.data(), c.Size), c.Result);
    EXPECT_EQ(GetLastError(), c.Error);
    EXPECT_EQ(std::u16string(buf.data()), c.Text) << "always terminated";
  }
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf.data(), 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // A handle that was never given out must be refused without being followed as a pointer.
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1234), buf.data(), len + 10), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(exe.c_str()));
}

TEST(KernelState, LastErrorIsPerThreadErrorModeAndDllDirectoryArePerProcess) {
  SetLastError(5);
  DWORD other = 0;
  // The new thread starts with error 0 and sets its own to 7; neither may touch the 5 of this
  // thread. The join makes its result ready to read.
  std::thread([&] {
    other = GetLastError();
    SetLastError(7);
  }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), 5u);

  UINT old = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  EXPECT_EQ(GetErrorMode(), SEM_NOOPENFILEERRORBOX);
  // SetErrorMode returns the mode it replaces, so this one call both checks the new mode and
  // restores the old one.
  EXPECT_EQ(SetErrorMode(old), SEM_NOOPENFILEERRORBOX);

  WCHAR buf[8];
  SetDllDirectoryW(u"/opt/zt/");
  // The folder has 8 characters and needs 9 with the terminator. When it fits, the result is 8,
  // without the terminator.
  EXPECT_EQ(GetDllDirectoryW(8, buf), 8u + 1) << "too short: the size needed";
  WCHAR big[32];
  EXPECT_EQ(GetDllDirectoryW(32, big), 8u);
  EXPECT_EQ(std::u16string(big), u"/opt/zt/");
  // An empty string and null are different requests to this call, but the directory read back
  // after the empty one has length 0.
  SetDllDirectoryW(u"");
  EXPECT_EQ(GetDllDirectoryW(32, big), 0u);
  SetDllDirectoryW(nullptr);
}

TEST(KernelDebugOutput, KeepsMessagesAsUtf8InOrder) {
  zt::testing::ClearDebugOutput();
  OutputDebugStringW(u"IPP function not found: ippsZero_8u");
  OutputDebugStringW(u"caf\u00e9 \u266a");
  // The space ends the hex escape; with the 5 directly behind it, the compiler would read \x805 as
  // one value.
  OutputDebugStringA("\x80 5");  // the system code page: 0x80 is the euro sign
  // A null message still adds an entry, the empty string at the end of the expected list.
  OutputDebugStringW(nullptr);
  EXPECT_EQ(zt::testing::DebugOutput(), (std::vector<std::string>{"IPP function not found: ippsZero_8u",
                                                                  "caf\xC3\xA9 \xE2\x99\xAA", "\xE2\x82\xAC 5", ""}));
  zt::testing::ClearDebugOutput();
  EXPECT_TRUE(zt::testing::DebugOutput().empty());
}

TEST(KernelFilesAndFolders, AttributesFollowLinks) {
  TempDir dir;
  auto file = dir.Write("f.dll", "x");
  fs::create_directory(dir / "sub");
  fs::create_symlink(file, dir / "link.dll");
  // The link exists but its target does not. Since attributes come from the target, the call must
  // report a missing file.
  fs::create_symlink(dir / "gone", dir / "dangling.dll");
  std::string backslashed = (dir / "f.dll").string();
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  // Files are reported as normal whichever slashes the path uses, and a link to a file counts as
  // that file.
  EXPECT_EQ(GetFileAttributesW(W(file.string()).c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(W(backslashed).c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(W((dir / "link.dll").string()).c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(W((dir / "sub").string()).c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(W((dir / "dangling.dll").string()).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(u""), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(nullptr), INVALID_FILE_ATTRIBUTES);
}

TEST(KernelFilesAndFolders, TempPathAndShellFolders) {
  WCHAR buf[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(buf[n - 1], u'/');
  EXPECT_TRUE(fs::is_directory(U8(buf)));
  // The first call returned the length without the terminator, so the size needed is one more.
  EXPECT_EQ(GetTempPathW(2, buf), n + 1) << "too short: the size needed";

  WCHAR path[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_EQ(U8(path), zt::platform::SystemFontsFolder()) << "the stand-in's fonts folder";

  // The value is copied into a string because setenv may invalidate the pointer that getenv
  // returned.
  std::string old = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", "/tmp/zt-config", 1);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_EQ(std::u16string(path), u"/tmp/zt-config");
  if (old.empty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", old.c_str(), 1);

  // The marker shows that the failing call itself writes an empty string, so callers never read an
  // old path from the buffer.
  path[0] = u'#';
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7F, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
  EXPECT_EQ(path[0], 0);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, nullptr), E_INVALIDARG);
}

TEST(KernelFilesAndFolders, ThreadAndProcessIds) {
  DWORD mine = GetCurrentThreadId(), other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  // This thread is still running, so the other one cannot have been given the same id through
  // reuse.
  EXPECT_NE(mine, other);
  EXPECT_EQ(GetCurrentThreadId(), mine);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

}  // namespace
