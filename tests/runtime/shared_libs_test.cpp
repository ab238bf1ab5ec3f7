// Finding the maker's shared libraries: name forms, the three folders, the
// registry roots and views, and what the loader is finally given.
#include "runtime/shared_libs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace fs = std::filesystem;
using zt::test::TempDir;
using zt::test::U8;
using zt::test::W;

namespace {

// Set by RecordingMain at attach only; SetUp does not clear it, so it is meaningful only after a
// load in the same test.
UINT g_modeInMain = 0;
int g_attached = 0;

// Entry point of the fake modules. Detach leaves both globals alone, so the count still holds
// after FreeLibrary. Returning FALSE at attach would make the load fail.
BOOL RecordingMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_modeInMain = GetErrorMode();
    ++g_attached;
  }
  return TRUE;
}

std::u16string DllDirectory() {
  WCHAR buf[1024];
  DWORD n = GetDllDirectoryW(1024, buf);
  return std::u16string(buf, n);
}

// The test program has found the folders at its start; each test starts from
// none and leaves them, the registry and the DLL directory as they were.
class SharedLibs : public ::testing::Test {
 protected:
  // The old settings are noted before the store is swapped. JQLibrary_Fini then drops the folders
  // found at program start, so the first lookup in a test has to read the empty store.
  void SetUp() override {
    FOldDllDirectory = DllDirectory();
    FOldRegistry = zt::platform::RegistryFile();
    zt::platform::UseRegistryFile("");  // an empty store in memory
    JQLibrary_Fini();
    g_attached = 0;
  }
  // The order matters: the test's folders are dropped, then the old registry returns, and only
  // then does JQLibrary_Init read it. Called earlier, it would look the folders up in the test's
  // own store.
  void TearDown() override {
    if (!FOldCwd.empty()) fs::current_path(FOldCwd);
    JQLibrary_Fini();
    zt::platform::UseRegistryFile(FOldRegistry);
    JQLibrary_Init();
    // A null pointer brings back the default search order; an empty string would instead take the
    // current directory out of it.
    SetDllDirectoryW(FOldDllDirectory.empty() ? nullptr : FOldDllDirectory.c_str());
  }

  // A failed ASSERT_EQ leaves only this helper, and the calling test goes on. The view is added to
  // the access rights: 0 picks the process's default view.
  static void SetValue(HKEY root, REGSAM view, const char16_t* name, const std::u16string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, u"Software\\Veltrano\\Shared\\Paths", 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminating null: /m32/ has 5 units, so (5 + 1) * 2 =
    // 12 bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * 2));
    RegCloseKey(key);
  }
  // The trailing slash lets tests append a file name directly and matches the form of the folders
  // the module keeps.
  std::u16string Folder(const std::string& name) const {
    fs::create_directories(Dir / name);
    return W((Dir / name).string() + "/");
  }
  // Remembers one old directory: a second call in the same test would overwrite it, and TearDown
  // would return to the wrong place.
  void ChangeDirectory(const fs::path& p) {
    FOldCwd = fs::current_path();
    fs::current_path(p);
  }

  TempDir Dir;
  std::u16string FOldDllDirectory;
  std::string FOldRegistry;
  fs::path FOldCwd;
};

// SetUp has cleared the folders, so the result shows the name form alone. With X64 true the folder
// part is cut off and the suffix goes before .dll. With X64 false the path is kept, backslashes
// become slashes, and .dll is added only where there is no extension.
TEST_F(SharedLibs, NameForms) {
  struct Case {
    const char16_t* Name;
    bool X64;
    const char16_t* File;
  };
  const Case cases[] = {
      {u"Ostrakit.dll", true, u"Ostrakit_x64.dll"},
      {u"Foo", true, u"Foo_x64.dll"},
      {u"Foo_X64.DLL", true, u"Foo_X64.DLL"},
      {u"C:\\Lib\\Foo.dll", true, u"Foo_x64.dll"},
      {u"/opt/lib/Foo.dll", true, u"Foo_x64.dll"},
      {u"foo_x64", true, u"foo_x64_x64.dll"},  // the test looks at the name before ".dll" is added
      {u"lib.d/Foo", true, u"Foo_x64.dll"},    // a dot in a folder is no extension
      {u"Foo", false, u"Foo.dll"},
      {u"Foo.bin", false, u"Foo.bin"},
      {u"/opt/lib/Foo", false, u"/opt/lib/Foo.dll"},
      {u"sub\\Foo.dll", false, u"sub/Foo.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Name));
    EXPECT_EQ(ResolveSharedDLL(c.Name, c.X64), c.File);
  }
}

// Files are planted from the last folder searched to the first, so each new hit has to outrank one
// that still exists.
TEST_F(SharedLibs, FoldersAreSearchedInOrderForFilesOnly) {
  SharedDLLFolder = Folder("shared");
  EngineFolder = Folder("engine");
  ExeFolder = Folder("exe");
  const std::u16string file = u"Ostrakit_x64.dll";
  EXPECT_EQ(ResolveSharedDLL(u"Ostrakit.dll", true), file) << "found nowhere: the file name alone";

  Dir.Write("exe/Ostrakit_x64.dll", "");
  EXPECT_EQ(ResolveSharedDLL(u"Ostrakit.dll", true), ExeFolder + file);
  fs::create_symlink(Dir / "exe/Ostrakit_x64.dll", Dir / "engine/Ostrakit_x64.dll");
  EXPECT_EQ(ResolveSharedDLL(u"Ostrakit.dll", true), EngineFolder + file) << "a link counts";
  fs::create_directory(Dir / "shared/Ostrakit_x64.dll");
  EXPECT_EQ(ResolveSharedDLL(u"Ostrakit.dll", true), EngineFolder + file) << "a folder of that name does not";
  fs::remove(Dir / "shared/Ostrakit_x64.dll");
  fs::create_symlink(Dir / "gone", Dir / "shared/Ostrakit_x64.dll");
  EXPECT_EQ(ResolveSharedDLL(u"Ostrakit.dll", true), EngineFolder + file) << "nor a dangling link";
  fs::remove(Dir / "shared/Ostrakit_x64.dll");
  Dir.Write("shared/Ostrakit_x64.dll", "");
  EXPECT_EQ(ResolveSharedDLL(u"Ostrakit.dll", true), SharedDLLFolder + file);
}

TEST_F(SharedLibs, EmptyOrRelativeFoldersNeverReachTheCurrentDirectory) {
  // A file planted in the current directory (and below it) is not found.
  Dir.Write("Ostrakit_x64.dll", "");
  Dir.Write("rel/Ostrakit_x64.dll", "");
  ChangeDirectory(Dir.Path());
  SharedDLLFolder.clear();
  EngineFolder = u"rel/";
  ExeFolder = Folder("exe");
  EXPECT_EQ(ResolveSharedDLL(u"Ostrakit.dll", true), u"Ostrakit_x64.dll");
  Dir.Write("exe/Ostrakit_x64.dll", "");
  // This also covers the empty folder: a hit there would give the same bare name as no hit at all,
  // but here it would win over the executable's folder, which is searched last.
  EXPECT_EQ(ResolveSharedDLL(u"Ostrakit.dll", true), ExeFolder + u"Ostrakit_x64.dll");
}

// The machine's value counts in the 32-bit view only. A folder that is found comes back with
// forward slashes and one at its end: /u/shared becomes /u/shared/, while /m32/ stays as it is.
TEST_F(SharedLibs, SharedDllsIsReadFromTheUserThenTheMachines32BitView) {
  struct Entry {
    HKEY Root;
    REGSAM View;
    const char16_t* Value;
  };
  struct Case {
    const char* What;
    std::vector<Entry> Entries;
    const char16_t* Expected;
  };
  const Case cases[] = {
      {"user", {{HKEY_CURRENT_USER, 0, u"/u/shared"}}, u"/u/shared/"},
      {"machine 32-bit", {{HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, u"/m32/"}}, u"/m32/"},
      {"machine 64-bit only", {{HKEY_LOCAL_MACHINE, 0, u"/m64/"}}, u""},
      {"empty user value falls through",
       {{HKEY_CURRENT_USER, 0, u""}, {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, u"/m32"}},
       u"/m32/"},
      {"user first", {{HKEY_CURRENT_USER, 0, u"/u/"}, {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, u"/m32/"}}, u"/u/"},
      {"backslashes", {{HKEY_CURRENT_USER, 0, u"\\opt\\shared"}}, u"/opt/shared/"},
      {"neither", {}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case needs a fresh store, otherwise a value from the case before could answer for one
    // that sets none.
    zt::platform::UseRegistryFile("");
    for (const Entry& e : c.Entries) SetValue(e.Root, e.View, u"Shared DLLs", e.Value);
    EXPECT_EQ(GetSharedDLLPath(), c.Expected);
  }
}

// Unlike the shared folder, a machine value in the 32-bit view is not seen here. What follows the
// last slash is cut off, so a value ending in a slash stays whole, and a bare engine.so gives an
// empty folder.
TEST_F(SharedLibs, EngineFolderIsTheFolderOfTheEngineFileInTheDefaultView) {
  struct Case {
    HKEY Root;
    REGSAM View;
    const char16_t* Value;
    const char16_t* Expected;
  };
  const Case cases[] = {
      {HKEY_CURRENT_USER, 0, u"/opt/quarvex/engine.so", u"/opt/quarvex/"},
      {HKEY_LOCAL_MACHINE, 0, u"/opt/quarvex/engine.so", u"/opt/quarvex/"},
      {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, u"/opt/quarvex/engine.so", u""},
      {HKEY_CURRENT_USER, 0, u"/opt/quarvex/engine", u"/opt/quarvex/"},  // read as a file: the parent
      {HKEY_CURRENT_USER, 0, u"/opt/quarvex/", u"/opt/quarvex/"},
      {HKEY_CURRENT_USER, 0, u"\\opt\\quarvex\\engine.so", u"/opt/quarvex/"},
      {HKEY_CURRENT_USER, 0, u"engine.so", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Value));
    zt::platform::UseRegistryFile("");
    SetValue(c.Root, c.View, u"Quarvex engine", c.Value);
    EXPECT_EQ(GetEngineFolder(), c.Expected);
  }
}

TEST_F(SharedLibs, InitFindsTheFoldersOnceTheyAreSet) {
  const std::u16string exeFolder = W(zt::test::BinDir().string() + "/");
  SetLastError(ERROR_ACCESS_DENIED);  // a stale error must not empty the executable's folder
  InitSharedPaths();
  EXPECT_EQ(ExeFolder, exeFolder);
  EXPECT_EQ(SharedDLLFolder, u"");
  EXPECT_EQ(EngineFolder, u"");

  // While neither value is set every call reads again; the engine's folder
  // stands in for the shared one.
  SetValue(HKEY_CURRENT_USER, 0, u"Quarvex engine", u"/opt/q/engine.so");
  InitSharedPaths();
  EXPECT_EQ(EngineFolder, u"/opt/q/");
  EXPECT_EQ(SharedDLLFolder, u"/opt/q/");

  // Once found, the folders stay until the module is finalized.
  SetValue(HKEY_CURRENT_USER, 0, u"Shared DLLs", u"/opt/shared");
  InitSharedPaths();
  EXPECT_EQ(SharedDLLFolder, u"/opt/q/");
  // The new value counts only after the folders are dropped. SharedDLLFolder then takes its own
  // /opt/shared/ instead of the engine's /opt/q/.
  JQLibrary_Fini();
  EXPECT_EQ(ExeFolder, u"");
  EXPECT_TRUE(JQLibrary_Init());
  EXPECT_EQ(SharedDLLFolder, u"/opt/shared/");
  EXPECT_EQ(EngineFolder, u"/opt/q/");
  EXPECT_EQ(ExeFolder, exeFolder);
}

TEST_F(SharedLibs, LoadsFromTheFolderItFoundAndPointsTheDllDirectoryThere) {
  std::u16string shared = Folder("shared");
  Dir.Write("shared/ZtShared_x64.dll", "");
  // The file on disk stands for the library; the loader serves it from memory.
  zt::platform::RegisterFakeModule({"ZtShared_x64.dll", {}, &RecordingMain, {}, false});
  SetValue(HKEY_CURRENT_USER, 0, u"Shared DLLs", shared);
  SetErrorMode(0);
  // InitSharedPaths is not called first: SetUp left the folders empty, so the load itself has to
  // read the value set above.
  HMODULE h = LoadSharedLibrary(u"ZtShared.dll", true);
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(g_attached, 1);
  EXPECT_EQ(g_modeInMain, SEM_NOOPENFILEERRORBOX) << "no error box during the load";
  EXPECT_EQ(GetErrorMode(), 0u) << "the mode is restored";
  EXPECT_EQ(DllDirectory(), shared);
  FreeLibrary(h);
  zt::platform::UnregisterFakeModule("ZtShared_x64.dll");
}

TEST_F(SharedLibs, FoundNowhereIsNotLoadedByItsBareName) {
  // Loading the bare name would find this module: it must not be asked for.
  zt::platform::RegisterFakeModule({"ZtNowhere_x64.dll", {}, &RecordingMain, {}, false});
  Dir.Write("ZtNowhere_x64.dll", "");
  ChangeDirectory(Dir.Path());
  SetLastError(0);
  EXPECT_EQ(LoadSharedLibrary(u"ZtNowhere.dll", true), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(g_attached, 0);
  EXPECT_EQ(DllDirectory(), u"") << "neither value: the DLL directory is the empty shared folder";

  JQLibrary_Fini();
  std::u16string shared = Folder("shared");
  SetValue(HKEY_CURRENT_USER, 0, u"Shared DLLs", shared);
  // The shared folder now exists but holds no such file. The load still fails, yet the DLL
  // directory moves to that folder.
  EXPECT_EQ(LoadSharedLibrary(u"ZtNowhere.dll", true), nullptr);
  EXPECT_EQ(g_attached, 0);
  EXPECT_EQ(DllDirectory(), shared);
  // The reason a host shows for the failed load names the file and the folders.
  std::vector<std::string> reasons = zt::platform::LoadFailureReasons();
  ASSERT_FALSE(reasons.empty());
  // The engine's folder is unset and is left out of the text; the shared folder comes before the
  // executable's, as in the search.
  EXPECT_EQ(reasons.back(), "ZtNowhere_x64.dll was not found (folders searched: " + U8(shared) + ", " +
                                zt::test::BinDir().string() + "/)");
  zt::platform::UnregisterFakeModule("ZtNowhere_x64.dll");
}

TEST_F(SharedLibs, NeitherValueFindsTheLibraryBesideTheExecutable) {
  // X64 is false and the name has an extension, so it is used as it stands. With an empty registry
  // only the executable's folder is left to search, and the DLL directory follows it there.
  HMODULE h = LoadSharedLibrary(u"libzt_platform.so", false);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(DllDirectory(), W(zt::test::BinDir().string() + "/"));
  WCHAR buf[4096];
  DWORD n = GetModuleFileNameW(h, buf, 4096);
  EXPECT_EQ(fs::path(U8(std::u16string(buf, n))), fs::canonical(zt::test::BinDir() / "libzt_platform.so"));
  FreeLibrary(h);
}

}  // namespace
