// DirectMusic collections: a DLS file enumerated with its patch codes and
// names, instruments looked up by patch, damaged files refused with an
// HRESULT, and the default General MIDI collection found.
#include <filesystem>

#include "platform/dmusic_test_support.h"
#include "support/test_support.h"
#include "win/registry.h"

namespace {

using namespace zt::test::dmusic;
using zt::test::TempDir;

// Asks for index 0, 1, 2 and so on until the first answer that is not S_OK. The list has to end
// with S_FALSE; another code is recorded as a failure, but the entries read so far are still
// returned.
std::vector<std::pair<DWORD, std::u16string>> Enumerate(IDirectMusicCollection* C) {
  std::vector<std::pair<DWORD, std::u16string>> out;
  for (DWORD i = 0;; ++i) {
    DWORD patch = 0;
    WCHAR name[256] = {};
    // The last argument counts characters, not bytes.
    HRESULT hr = C->EnumInstrument(i, &patch, name, 256);
    if (hr != S_OK) {
      EXPECT_EQ(hr, S_FALSE);
      break;
    }
    out.emplace_back(patch, name);
  }
  return out;
}

TEST(DirectMusicCollection, EnumeratesDlsInstrumentsWithPatchCodesAndNamesInFileOrder) {
  TempDir dir;
  std::vector<InstrumentSpec> ins(4);
  ins[0] = {"Lead One", 1, 2, 5};
  ins[1] = {"Kit", 0, 0, 0, true};
  ins[2] = {"Bank Top", 127, 127, 127};
  // The space after \xE9 ends the hex escape. WriteDls passes the bytes on unchanged, so turning
  // 0xE9 into U+00E9 is the collection's work.
  ins[3] = {"Caf\xE9 Organ", 0, 0, 19};  // Windows-1252 text
  WriteDls(dir / "bank.dls", {Sine(100, 4)}, ins);

  Studio s;
  auto c = s.Load(dir / "bank.dls");
  ASSERT_TRUE(c);
  auto list = Enumerate(c.Get());
  // A code is the drum flag in bit 31, then MSB, LSB and program from bits 16, 8 and 0: 1, 2, 5
  // gives 0x10000 + 0x200 + 5 = 0x00010205. The kit has the largest code and still comes second,
  // which shows that the list is not sorted.
  const std::vector<std::pair<DWORD, std::u16string>> want = {{0x00010205, u"Lead One"},
                                                              {0x80000000, u"Kit"},
                                                              {0x007F7F7F, u"Bank Top"},
                                                              {0x00000013, u"Caf\u00E9 Organ"}};
  EXPECT_EQ(list, want);

  // Names are cut to the caller's buffer, terminator included.
  DWORD patch = 0;
  // Filled with ones so that a missing terminator would show: the five places take "Lead" and a
  // zero that the call itself has to write.
  WCHAR shortName[5] = {1, 1, 1, 1, 1};
  ASSERT_EQ(c->EnumInstrument(0, &patch, shortName, 5), S_OK);
  EXPECT_EQ(std::u16string(shortName), u"Lead");

  ComPtr<IDirectMusicInstrument> inst;
  ASSERT_EQ(c->GetInstrument(0x80000000, inst.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(inst->GetPatch(&patch), S_OK);
  EXPECT_EQ(patch, 0x80000000u);
  // The melodic twin of the kit, and the bank's MSB without its LSB, are not there.
  EXPECT_EQ(c->GetInstrument(0x00000000, inst.ReleaseAndGetAddressOf()), DMUS_E_INVALIDPATCH);
  // Bank 1/0 program 5, while "Lead One" lies at 1/2: the whole code has to match.
  EXPECT_EQ(c->GetInstrument(0x00010005, inst.ReleaseAndGetAddressOf()), DMUS_E_INVALIDPATCH);
  // inst held the kit before the two failed lookups and must not keep it after them.
  EXPECT_FALSE(inst);
}

// Writes Bytes (a copy of Good, changed by Edit) to a file.
std::filesystem::path Variant(const TempDir& Dir, const std::string& Name, const std::string& Bytes) {
  WriteAll(Dir / Name, Bytes);
  return Dir / Name;
}

TEST(DirectMusicCollection, DamagedFilesFailWithAnHresult) {
  TempDir dir;
  WriteStandardBank(dir / "good.dls");
  const std::string good = ReadAll(dir / "good.dls");
  // Keeps the cuts below meaningful: a quarter of the file is then at least 250 bytes, well past
  // the 12 bytes of the RIFF header.
  ASSERT_GT(good.size(), 1000u);

  // Each damage by its name and what it does to the good file's bytes.
  struct Damage {
    const char* What;
    void (*Apply)(std::string& B);
  };
  // A chunk is a four-byte id, a four-byte size and then its data, so + 8 steps from an id to the
  // data. A list's type follows its size, so - 4 from "lins" is the size of that list. The edits
  // that overwrite bytes keep the file's length, so only the one field is wrong.
  const Damage damages[] = {
      {"empty", [](std::string& B) { B.clear(); }},
      {"header only", [](std::string& B) { B.resize(12); }},
      {"truncated to a quarter", [](std::string& B) { B.resize(B.size() / 4); }},
      {"truncated to a half", [](std::string& B) { B.resize(B.size() / 2); }},
      {"truncated by one byte", [](std::string& B) { B.pop_back(); }},
      {"not RIFF", [](std::string& B) { B.replace(0, 4, "RIFX"); }},
      {"another RIFF form", [](std::string& B) { B.replace(8, 4, "WAVE"); }},
      // The instrument list claims more than the file.
      {"list larger than its parent", [](std::string& B) { Put32(B, Find(B, "lins") - 4, 0x7FFFFFF0); }},
      {"wave without sample size",  // 0 bits per sample
       [](std::string& B) {
         // Bytes 14 and 15 of the format data hold the bits per sample, low byte first, so both
         // are cleared.
         const std::size_t fmt = Find(B, "fmt ");
         B[fmt + 8 + 14] = 0;
         B[fmt + 8 + 15] = 0;
       }},
      {"wsmp loop count past the chunk", [](std::string& B) { Put32(B, Find(B, "wsmp") + 8 + 16, 0x10000000); }},
      {"ptbl cue count past the chunk", [](std::string& B) { Put32(B, Find(B, "ptbl") + 8 + 4, 0x40000000); }},
      {"wave link past the pool table's one entry", [](std::string& B) { Put32(B, Find(B, "wlnk") + 8 + 8, 7); }},
  };

  // One Studio serves every damage, so the load of good.dls at the end also shows that the
  // failures before it left the loader usable.
  Studio s;
  int n = 0;
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.What);
    std::string bytes = good;
    d.Apply(bytes);
    auto path = Variant(dir, "bad" + std::to_string(n++) + ".dls", bytes);
    auto coll = s.Load(path, DMUS_E_INVALIDFILE);
    EXPECT_FALSE(coll);
  }
  s.Load(dir / "missing.dls", DMUS_E_LOADER_FAILEDOPEN);
  // On Linux a directory can be opened for reading and fails only when read, so it is tested apart
  // from the missing file, with the same result expected.
  std::filesystem::create_directory(dir / "folder.dls");
  s.Load(dir / "folder.dls", DMUS_E_LOADER_FAILEDOPEN);
  // And the original still loads.
  EXPECT_TRUE(s.Load(dir / "good.dls"));
}

TEST(DirectMusicCollection, SoundFontsAreListedByBankAndProgramAndDamagedOnesRefused) {
  TempDir dir;
  // Written out of order, with two presets on one bank and program.
  std::vector<InstrumentSpec> ins = {
      {"Kit", 0, 0, 0, true}, {"Organ", 0, 0, 19}, {"Banked", 3, 0, 5}, {"Piano", 0, 0, 0}, {"Second Organ", 0, 0, 19}};
  WriteSf2(dir / "good.sf2", {Sine(100, 4)}, ins);
  Studio s;
  auto c = s.Load(dir / "good.sf2");
  ASSERT_TRUE(c);
  // Sorted by patch code, unlike a DLS file, so the kit with bit 31 set moves from first to last.
  // Five presets were written but four are listed: "Second Organ" shares 0x13 with "Organ", and
  // the one written first is kept.
  const std::vector<std::pair<DWORD, std::u16string>> want = {{0x00000000, u"Piano"},
                                                              {0x00000013, u"Organ"},
                                                              {0x00030005, u"Banked"},
                                                              {0x80000000, u"Kit"}};
  EXPECT_EQ(Enumerate(c.Get()), want);

  const std::string good = ReadAll(dir / "good.sf2");
  struct Case {
    const char* What;
    std::string Bytes;
  };
  std::vector<Case> cases = {{"truncated", good.substr(0, good.size() / 2)}, {"header only", good.substr(0, 12)}};
  // Adds a case that differs from the good file in one 16-bit value, At bytes into the data of the
  // chunk Table.
  auto edit = [&](const char* What, const char* Table, std::size_t At, std::uint16_t V) {
    std::string b = good;
    Put16(b, Find(b, Table) + 8 + At, V);
    cases.push_back({What, b});
  };
  // Bag records are four bytes and begin with a generator index; 4 * 5 = 20 is the start of the
  // sixth.
  edit("preset bags past the generators", "pbag", 4 * ins.size(), 0x7FFF);
  // A generator record is a two-byte operator and a two-byte amount, so offset 2 is the amount of
  // the first record, and 5 * 4 + 2 = 22 below is that of the sixth.
  edit("a preset's instrument past the instruments", "pgen", 2, 999);
  edit("an instrument's sample past the samples", "igen", 5 * 4 + 2, 999);
  // An instrument record starts with a 20-byte name; the index of its first bag follows.
  edit("instrument zones past the bag table", "inst", 20, 0x7FFF);
  {
    std::string b = good;
    // 46 * 2 - 2 = 90 bytes is one 46-byte record and 44 bytes of the next.
    Put32(b, Find(b, "shdr") + 4, 46 * 2 - 2);  // the sample table not a whole number of records
    cases.push_back({"sample table", b});
  }
  {
    std::string b = good;
    // The new id is as long as the old one, so all sizes and offsets still hold and only the
    // lookup by id fails.
    b.replace(Find(b, "pdta"), 4, "pdtx");
    cases.push_back({"no preset data", b});
  }
  int n = 0;
  for (const Case& c : cases) {
    auto path = Variant(dir, "bad" + std::to_string(n++) + ".sf2", c.Bytes);
    EXPECT_FALSE(s.Load(path, DMUS_E_INVALIDFILE)) << c.What;
  }
}

// Points the registry at an in-memory store for one test.
class ScopedRegistry {
 public:
  // FOld is initialised before the body switches the file, so it holds the setting to put back.
  // The setting is shared by the whole process, so objects of this class must be nested, not
  // overlapped.
  ScopedRegistry() : FOld(zt::platform::RegistryFile()) { zt::platform::UseRegistryFile(""); }
  ~ScopedRegistry() { zt::platform::UseRegistryFile(FOld); }
  void SetGmPath(const std::string& Path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\DirectMusic", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: the 19 characters of "/nonexistent/gm.dls"
    // give (19 + 1) * 2 = 40.
    std::u16string v = zt::test::W(Path);
    ASSERT_EQ(RegSetValueExW(key, u"GMFilePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                             static_cast<DWORD>((v.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

 private:
  std::string FOld;
};

// Asks the loader for the collection by its GUID, with no file name. A wrong result is recorded
// without stopping the test, so callers check the pointer before using it.
ComPtr<IDirectMusicCollection> LoadDefault(Studio& S, HRESULT Expect = S_OK) {
  DMUS_OBJECTDESC desc{};
  desc.dwSize = sizeof desc;
  desc.guidClass = CLSID_DirectMusicCollection;
  desc.guidObject = GUID_DefaultGMCollection;
  // Names the fields that are filled in; the others stay zero and are not marked valid.
  desc.dwValidData = DMUS_OBJ_OBJECT | DMUS_OBJ_CLASS;
  ComPtr<IDirectMusicCollection> c;
  EXPECT_EQ(S.Loader->GetObject(&desc, IID_IDirectMusicCollection, c.ReleaseAndGetVoidAddress()), Expect);
  return c;
}

TEST(DirectMusicCollection, DefaultCollectionComesFromTheRegistryValue) {
  TempDir dir;
  WriteStandardBank(dir / "gm.dls");
  // Declared before the Studio, so the value is in place before the loader exists, and the old
  // registry file comes back only after the loader is gone.
  ScopedRegistry reg;
  reg.SetGmPath((dir / "gm.dls").string());
  Studio s;
  auto c = LoadDefault(s);
  ASSERT_TRUE(c);
  auto list = Enumerate(c.Get());
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].second, u"Piano Zero");
}

TEST(DirectMusicCollection, DefaultCollectionFallsBackToTheSystemSoundFont) {
  ScopedRegistry reg;
  reg.SetGmPath("/nonexistent/gm.dls");  // a value naming no file is passed over
  // The result depends on the machine: with neither file present there is nothing to fall back to,
  // and the test is skipped rather than failed.
  if (!std::filesystem::exists("/usr/share/sounds/sf2/default-GM.sf2") &&
      !std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2"))
    GTEST_SKIP() << "no General MIDI SoundFont installed";
  Studio s;
  auto c = LoadDefault(s);
  ASSERT_TRUE(c);
  auto list = Enumerate(c.Get());
  EXPECT_GE(list.size(), 128u);
  // True if the first entry with this code has a name; a listed instrument with an empty name does
  // not count.
  auto has = [&](DWORD p) {
    for (auto& e : list)
      if (e.first == p) return !e.second.empty();
    return false;
  };
  EXPECT_TRUE(has(0x00000000));  // program 1 of bank 0
  EXPECT_TRUE(has(0x80000000));  // the standard drum kit, from SoundFont bank 128
}

}  // namespace
