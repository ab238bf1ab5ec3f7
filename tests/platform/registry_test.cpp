// The registry store: its file, its views, its keys' access and bad files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "win/registry.h"

namespace fs = std::filesystem;
using zt::test::TempDir;
using zt::test::W;

namespace {

// Drives the registry calls against a store kept in a text file and checks both what the calls
// return and what the file holds. The fixture points the process-wide store at a file in a fresh
// temporary folder, and its reload step makes later calls depend on the file instead of memory.
// Tests therefore write through a handle, close it, reload, open the key again and compare. Small
// helpers turn text into raw bytes, open or create keys, and fetch a value's type, bytes and
// status together. The thread test stands outside the fixture and selects its store itself.
std::vector<BYTE> Bytes(std::u16string_view s) {
  std::vector<BYTE> b(s.size() * 2);
  std::memcpy(b.data(), s.data(), b.size());
  return b;
}

// Status belongs to the last call made; when the size request fails, Data stays empty.
struct Stored {
  DWORD Type = 0;
  std::vector<BYTE> Data;
  LSTATUS Status = 0;
};

// Asks for the size with a null buffer first, then reads into a buffer of exactly that size. A
// failed first call returns at once, so tests can check Status for missing values, refused access
// and bad handles alike.
Stored Query(HKEY key, const char16_t* name) {
  Stored s;
  DWORD size = 0;
  s.Status = RegQueryValueExW(key, name, nullptr, &s.Type, nullptr, &size);
  if (s.Status) return s;
  s.Data.resize(size);
  s.Status = RegQueryValueExW(key, name, nullptr, &s.Type, s.Data.data(), &size);
  s.Data.resize(size);
  return s;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
// the test goes on with whatever handle came back. The caller closes the key. The view is chosen
// through sam, as with KEY_WOW64_32KEY.
HKEY Create(HKEY root, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, sam, nullptr, &key, nullptr), ERROR_SUCCESS);
  return key;
}

// Reads in binary so that bytes compare unchanged. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// GoogleTest builds a new fixture for each test, so each gets its own folder. TearDown moves the
// store off the file before Dir is destroyed.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { zt::platform::UseRegistryFile(File.string()); }
  void TearDown() override { zt::platform::UseRegistryFile(""); }
  // Drops the store so the next call reads the file again.
  void Reload() { zt::platform::UseRegistryFile(File.string()); }

  TempDir Dir;
  // Initialised from Dir, so it must be declared after it. The fixture does not create "sub"; a
  // test that writes the file with a stream has to make the folder first.
  fs::path File = Dir / "sub" / "registry.ini";
};

TEST_F(Registry, EveryValueTypeSurvivesTheFile) {
  struct Case {
    const char16_t* Name;
    DWORD Type;
    std::vector<BYTE> Data;
  };
  // A lone surrogate has no valid UTF-8 form, and quotes, backslashes and line breaks would clash
  // with the quoted text in the file, so this value survives only if escaping works both ways.
  const std::u16string odd = u"lone " + std::u16string(1, char16_t(0xD800)) + u" surrogate, \"quotes\", \\ and \t\n";
  // The explicit lengths keep embedded zeros and terminators, where a plain pointer would stop at
  // the first zero: "one\0two\0\0" is 9 units, or 18 bytes. Several entries do not fit their type
  // on purpose, such as a string of 3 bytes, a list with an empty item in the middle and a 2-byte
  // dword; they must come back byte for byte.
  const std::vector<Case> cases = {
      {u"Shared DLLs", REG_SZ, Bytes(std::u16string(u"/opt/veltrano/\u00e9\u266a\0", 17))},
      {u"", REG_SZ, Bytes(std::u16string(u"default\0", 8))},
      {u"Embedded", REG_SZ, Bytes(std::u16string(u"a\0b\0", 4))},
      {u"Odd text", REG_SZ, Bytes(odd + u'\0')},
      {u"Unterminated", REG_SZ, {0x61, 0x00, 0x62}},
      {u"Expand", REG_EXPAND_SZ, Bytes(std::u16string(u"$HOME/x\0", 8))},
      {u"List", REG_MULTI_SZ, Bytes(std::u16string(u"one\0two\0\0", 9))},
      {u"Empty list", REG_MULTI_SZ, Bytes(std::u16string(u"\0", 1))},
      {u"Ragged list", REG_MULTI_SZ, Bytes(std::u16string(u"one\0\0two\0\0", 10))},
      {u"Count", REG_DWORD, {0x2a, 0, 0, 0x80}},
      {u"Short dword", REG_DWORD, {1, 2}},
      {u"Big", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0xff}},
      {u"Blob", REG_BINARY, {0, 1, 0xfe, 0xff}},
      {u"Nothing", REG_NONE, {}},
      {u"Own type", 0x12345, {9}},
      {u"name = with \"quotes\" ] and %", REG_DWORD, {1, 0, 0, 0}},
  };
  // Both ] and %41 have meaning in a section header, so the name proves that key names are
  // escaped.
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Zt Test\\Odd]Key%41");
  for (const Case& c : cases)
    ASSERT_EQ(RegSetValueExW(key, c.Name, 0, c.Type, c.Data.data(), static_cast<DWORD>(c.Data.size())), ERROR_SUCCESS);
  RegCloseKey(key);
  // A key without values has no value lines to imply it, so it must be written for its own sake.
  HKEY empty = Create(HKEY_LOCAL_MACHINE, u"Software\\Zt Empty");
  RegCloseKey(empty);

  Reload();
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zt Test\\Odd]Key%41", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(zt::test::U8(c.Name));
    Stored s = Query(key, c.Name);
    EXPECT_EQ(s.Status, ERROR_SUCCESS);
    EXPECT_EQ(s.Type, c.Type);
    EXPECT_EQ(s.Data, c.Data);
  }
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Zt Empty", 0, KEY_READ, &empty), ERROR_SUCCESS);
  RegCloseKey(empty);

  // The file is for people too.
  std::string text = ReadFile(File);
  // ] becomes %5d and % becomes %25, so the literal %41 is stored as %2541 and cannot come back as
  // "A".
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Zt Test\\Odd%5dKey%2541]"), std::string::npos) << text;
  // The bytes 2a 00 00 80 are little-endian, hence the number 8000002a.
  EXPECT_NE(text.find("\"Count\"=dword:8000002a"), std::string::npos) << text;
  EXPECT_NE(text.find("\"List\"=multi_sz:\"one\",\"two\""), std::string::npos) << text;
}

TEST_F(Registry, NamesCompareWithoutCaseAndKeepTheirSpelling) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Veltrano\\Shared\\Paths");
  const char16_t value[] = u"/opt/x";
  RegSetValueExW(key, u"Shared DLLs", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
  RegCloseKey(key);
  // Differing case, a doubled separator and a trailing one must all lead to the same key.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\veltrano\\\\SHARED\\paths\\", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(Query(key, u"shared dlls").Data, Bytes(std::u16string(u"/opt/x\0", 7)));
  WCHAR name[32];
  DWORD cch = 32;
  EXPECT_EQ(RegEnumValueW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, cch), u"Shared DLLs");
  // The count goes in as the buffer's room and comes out as the name's length, here 11, so it is
  // reset before each call.
  cch = 32;
  EXPECT_EQ(RegEnumValueW(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software", 0, KEY_READ, &key), ERROR_SUCCESS);
  // The sub-key's name has 8 characters and needs 9 with its terminator, so 5 is too small.
  cch = 5;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  cch = 32;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, cch), u"Veltrano");
  RegCloseKey(key);
}

// The same path is opened once plainly and once with the 32-bit flag; each value must be visible
// only through its own view, both in memory and after a reload.
TEST_F(Registry, MachineRootHasASeparate32BitView) {
  const DWORD one = 1, two = 2;
  HKEY k64 = Create(HKEY_LOCAL_MACHINE, u"Software\\Zt");
  HKEY k32 = Create(HKEY_LOCAL_MACHINE, u"Software\\Zt", KEY_ALL_ACCESS | KEY_WOW64_32KEY);
  RegSetValueExW(k64, u"Only64", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegSetValueExW(k32, u"Only32", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4);
  EXPECT_EQ(Query(k64, u"Only32").Status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(k32, u"Only64").Status, ERROR_FILE_NOT_FOUND);
  RegCloseKey(k64);
  RegCloseKey(k32);

  Reload();
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Zt", 0, KEY_READ | KEY_WOW64_32KEY, &key), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, u"Only32").Data, (std::vector<BYTE>{2, 0, 0, 0}));
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Zt", 0, KEY_READ | KEY_WOW64_64KEY, &key), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, u"Only64").Data, (std::vector<BYTE>{1, 0, 0, 0}));
  RegCloseKey(key);
  // The current user's root has one view.
  HKEY user = Create(HKEY_CURRENT_USER, u"Software\\Zt");
  RegSetValueExW(user, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegCloseKey(user);
  // The value was written without a view flag and must still be found with one.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zt", 0, KEY_READ | KEY_WOW64_32KEY, &key), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, u"V").Status, ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(Registry, ReadOnlyKeysRefuseEveryChange) {
  const DWORD one = 1;
  HKEY rw = Create(HKEY_CURRENT_USER, u"Software\\Zt\\Child");
  RegSetValueExW(rw, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegCloseKey(rw);

  HKEY ro;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zt", 0, KEY_READ, &ro), ERROR_SUCCESS);
  HKEY roChild;
  ASSERT_EQ(RegOpenKeyExW(ro, u"Child", 0, KEY_READ, &roChild), ERROR_SUCCESS);
  const DWORD two = 2;
  // Tries to write 2 over the stored 1, so the later read of 1 also shows that the refused calls
  // changed nothing.
  EXPECT_EQ(RegSetValueExW(roChild, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(roChild, u"V"), ERROR_ACCESS_DENIED);
  HKEY made = nullptr;
  EXPECT_EQ(RegCreateKeyExW(ro, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(RegDeleteKeyW(ro, u"Child"), ERROR_ACCESS_DENIED);
  // Opening an existing key through a read-only parent is no change.
  DWORD disposition = 0;
  // The lower-case name must match the existing "Child"; otherwise this would count as creating a
  // key and be refused.
  ASSERT_EQ(RegCreateKeyExW(ro, u"child", 0, nullptr, 0, KEY_READ, nullptr, &made, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(Query(made, u"V").Data, (std::vector<BYTE>{1, 0, 0, 0}));
  RegCloseKey(made);
  RegCloseKey(roChild);
  RegCloseKey(ro);

  // A key opened only for writing cannot be read.
  HKEY wo;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zt\\Child", 0, KEY_SET_VALUE, &wo), ERROR_SUCCESS);
  EXPECT_EQ(Query(wo, u"V").Status, ERROR_ACCESS_DENIED);
  RegCloseKey(wo);
}

TEST_F(Registry, BuffersAndHandlesAreChecked) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Zt");
  const char16_t text[] = u"abc";  // set without its terminator
  // Six bytes hold the three letters alone. The store adds a two-byte terminator, which is why the
  // size reported below is 8.
  ASSERT_EQ(RegSetValueExW(key, u"S", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 6), ERROR_SUCCESS);
  DWORD type = 0, size = 2;
  BYTE small[2] = {0x55, 0x55};
  EXPECT_EQ(RegQueryValueExW(key, u"S", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u) << "the terminator is stored";
  EXPECT_EQ(small[0], 0x55) << "nothing written on failure";
  // With a buffer but no size, the call cannot know how much room there is.
  EXPECT_EQ(RegQueryValueExW(key, u"S", nullptr, &type, small, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueExW(key, u"X", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);

  HKEY child = Create(HKEY_CURRENT_USER, u"Software\\Zt\\Child");
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Zt"), ERROR_ACCESS_DENIED) << "it has a sub-key";
  EXPECT_EQ(RegDeleteKeyW(key, u"Child"), ERROR_SUCCESS);
  // Deleting a key leaves open handles to it in place: they report the deletion and still have to
  // be closed, once.
  EXPECT_EQ(Query(child, u"Anything").Status, ERROR_KEY_DELETED) << "a handle to a deleted key";
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(child), ERROR_INVALID_HANDLE);
  EXPECT_EQ(Query(reinterpret_cast<HKEY>(0x4242), u"S").Status, ERROR_INVALID_HANDLE);
  HKEY none;
  EXPECT_EQ(RegOpenKeyExW(key, u"Child", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
  // The variable was never initialised, so null here proves that the failed call cleared it.
  EXPECT_EQ(none, nullptr);
  RegCloseKey(key);
}

TEST_F(Registry, BadFilesGiveAnEmptyStoreAndAreKeptAside) {
  const std::string good = "[HKEY_CURRENT_USER\\Software\\Zt]\n\"V\"=dword:00000001\n";
  // All these texts contain the good section, so not finding its key shows that one bad line
  // rejects the whole file. The last entry is the one left on disk after the loop, and its
  // explicit length keeps the leading zero byte.
  const std::vector<std::string> bad = {
      good + "garbage\n",
      good + "\"W\"=sz:\"unterminated\n",
      good + "\"W\"=hex:0g\n",
      good + "\"W\"=hex:00,\n",
      good + "\"W\"=dword:123456789\n",
      good + "\"W\"=sz:\"bad escape \\q\"\n",
      good + "\"W\"=multi_sz:\"a\",\n",
      good + "[HKEY_NOWHERE\\X]\n",
      good + "[HKEY_CURRENT_USER\\Bad%zz]\n",
      good + "[HKEY_CURRENT_USER\\Software\n",
      "\"V\"=dword:00000001\n" + good,
      good + std::string("\"W\"=hex(") + std::string(20, 'f') + "):00\n",
      good + std::string("\0\xff\xfe\x01", 4),
  };
  // The good part alone loads.
  fs::create_directories(File.parent_path());
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // store reads it.
  std::ofstream(File.parent_path() / "good.ini") << good;
  zt::platform::UseRegistryFile((File.parent_path() / "good.ini").string());
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zt", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);

  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    std::ofstream(File, std::ios::binary | std::ios::trunc) << text;
    Reload();
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zt", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  }

  // The first change keeps the bad file for the user to look at.
  HKEY made = Create(HKEY_CURRENT_USER, u"Software\\New");
  RegCloseKey(made);
  EXPECT_EQ(ReadFile(File.string() + ".corrupt"), bad.back());
  // Shows that the replacement file is well formed and holds the new key.
  Reload();
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\New", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);

  // A folder where the file should be cannot be read either.
  fs::remove(File);
  // The regular file had to be removed first, since a folder cannot be created over it. The key
  // looked up next was in that file, so it must not linger in memory.
  fs::create_directory(File);
  Reload();
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\New", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryThreads, ConcurrentWritersAndReadersAgree) {
  zt::platform::UseRegistryFile("");
  HKEY root = Create(HKEY_CURRENT_USER, u"Software\\Zt Threads");
  RegCloseKey(root);
  std::vector<std::thread> threads;
  for (DWORD t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Zt Threads");
      // Each thread writes its own value, T0 to T3, under the shared key, so it must read back
      // exactly what it last wrote whatever the others do.
      std::u16string name = u"T" + std::u16string(1, static_cast<char16_t>(u'0' + t));
      for (DWORD i = 0; i < 200; ++i) {
        RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4);
        DWORD back = 0, size = 4;
        RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&back), &size);
        EXPECT_EQ(back, i);
      }
      RegCloseKey(key);
    });
  }
  for (auto& th : threads) th.join();
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zt Threads", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD cch = 8;
  WCHAR name[8];
  // Index 3 is the fourth value, so success means that no thread's value was lost.
  EXPECT_EQ(RegEnumValueW(key, 3, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
