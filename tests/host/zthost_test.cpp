// zthost's commands, run in this process against the built plug-in: what
// info reports, the state files save writes, how show treats good and bad
// state files, what a plug-in that fails to load is said to lack, and the
// command line's help and exit codes.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "host/host_test_support.h"
#include "lib/state_file.h"
#include "platform/dmusic_test_support.h"
#include "support/test_support.h"
#include "win/kernel.h"
#include "win/testing.h"

namespace zt::test {
namespace {

// The buffer iterators take the bytes as they are, zeros and whitespace included. A file that
// can't be opened gives an empty vector instead of an error, so callers notice it through the size
// or the parse that follows.
std::vector<BYTE> ReadBytes(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed by the end of the statement and the file
// is complete before the next command reads it. Opening truncates, which lets a loop reuse one
// path for shorter contents.
void WriteBytes(const std::filesystem::path& Path, const std::vector<BYTE>& Bytes) {
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

TEST(ZthostTest, InfoReportsTheRecordTheParameterThePortsAndTheInstruments) {
  TRun r = Zthost({"info"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Has(r.Out, "interface version:  1")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "long name:          Zorbi Tavik")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "flags:              0x00400000")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "parameters:         1")) << r.Out;
  // 128 of 160 is exactly 80%, so this line says nothing about rounding; the volume of 100 in the
  // show test does.
  EXPECT_TRUE(Has(r.Out, "parameter 0: \"^b^aVolume\" = 128 (80% of 160)")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "output ports: 3")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "(not usable: not an output DLS software synthesizer)")) << r.Out;
  // The instrument line depends on a SoundFont installed on the machine, so it is checked only
  // where that file exists.
  if (std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) {
    EXPECT_TRUE(Has(r.Out, "0x80000000 (drum, bank 0/0, program 0)")) << r.Out;
  }

  TRun missing = Zthost({"info", "--bank", "/no/such/bank.dls"});
  EXPECT_EQ(missing.Code, 1);
  EXPECT_TRUE(Has(missing.Err, "bank file not found: /no/such/bank.dls")) << missing.Err;
}

TEST(ZthostTest, InfoWithABankThatCannotBeLoadedFailsNamingTheBankAndTheFault) {
  TempDir dir;
  dmusic::WriteStandardBank(dir / "cut.dls");
  // Half the file still begins with a valid RIFF header, but its declared size now runs past the
  // end. That makes the fault a damaged chunk, unlike the junk file, which fails on its first
  // bytes.
  std::filesystem::resize_file(dir / "cut.dls", std::filesystem::file_size(dir / "cut.dls") / 2);
  dir.Write("junk.dls", "this is no collection");
  // A folder does exist, so the not-found message would be wrong for it and another one is
  // expected.
  std::filesystem::create_directory(dir / "folder.dls");
  const struct {
    const char* Bank;
    const char* Fault;
  } cases[] = {
      {"cut.dls", "(the file is damaged or not an instrument collection): RIFF chunk of"},
      {"junk.dls", "file does not start with a RIFF chunk"},
      {"folder.dls", "is a directory, not a bank file"},
  };
  for (const auto& c : cases) {
    TRun r = Zthost({"info", "--bank", (dir / c.Bank).string()});
    EXPECT_EQ(r.Code, 1) << c.Bank;
    EXPECT_TRUE(Has(r.Err, (dir / c.Bank).string())) << c.Bank << ": " << r.Err;
    EXPECT_TRUE(Has(r.Err, c.Fault)) << c.Bank << ": " << r.Err;
  }
}

TEST(ZthostTest, APlugInThatFailsToLoadSaysWhy) {
  TempDir dir;
  const std::string junk = dir.Write("junk.so", "not a library").string();
  // Each row plants a fault with Set, runs Args and lists in Says the pieces the error text must
  // contain. Reset has to undo exactly what Set did, because the fault lives in this process and
  // not in a child.
  const struct {
    const char* What;
    std::function<void()> Set, Reset;
    std::vector<std::string> Args;
    std::vector<std::string> Says;
    // clang-format off
  } cases[] = {
      {"a module that fails to start",
       [] { zt::testing::FailModuleStep("QuickTimers"); },
       [] { zt::testing::FailModuleStep(""); },
       {"info"},
       {"(error 1114: its initialization failed)", "module QuickTimers failed to initialize",
        "ZorbiTavik.so failed"}},
      {"a signal-processing library without its entry points",
       [] { zt::platform::RegisterFakeModule({"Ostrakit_x64.dll", {}, nullptr, {}, false}); },
       [] { zt::platform::UnregisterFakeModule("Ostrakit_x64.dll"); },
       {"info"},
       {"Ostrakit_x64.dll lacks", "entry points the plug-in calls: ippSetFlushToZero, ", "module DSP_IPP failed"}},
      {"a file that is no library", [] {}, [] {}, {"--plugin", junk, "info"},
       {"cannot load " + junk + " (error 193: not a shared library", junk + ": file too short"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    c.Set();
    TRun r = Zthost(c.Args);
    // The fault is taken away before anything is checked, so it can't leak into the next row or
    // into the final load below.
    c.Reset();
    EXPECT_EQ(r.Code, 1) << c.What;
    for (const std::string& part : c.Says) EXPECT_TRUE(Has(r.Err, part)) << c.What << ": " << r.Err;
  }
  EXPECT_EQ(Zthost({"info"}).Code, 0) << "the plug-in loads again once the fault is gone";
}

TEST(ZthostTest, StateSaveWritesTheNewInstancesStateOrTheOptionsApplied) {
  TempDir dir;
  TRun plain = Zthost({"state", "save", (dir / "new.state").string()});
  ASSERT_EQ(plain.Code, 0) << plain.Err;
  std::vector<BYTE> bytes = ReadBytes(dir / "new.state");
  // The size follows from the layout: 32 bytes of fixed fields, one length byte for the empty bank
  // path and sixteen patches of 4 bytes, 32 + 1 + 64 = 97. A bank path would lengthen the file and
  // shift the patches.
  ASSERT_EQ(bytes.size(), 97u);
  // The format version takes the first 4 bytes, so the volume starts at offset 4.
  EXPECT_EQ(bytes[4], 128);
  EXPECT_EQ(bytes[28], 1);
  // Index 9 is MIDI channel 10, and + 3 picks the high byte of its little-endian patch: 32 + 1 +
  // 36 + 3 = 72. The value 0x80 there is the drum flag of 0x80000000.
  EXPECT_EQ(bytes[32 + 1 + 9 * 4 + 3], 0x80);

  // The content is no instrument collection, yet the save below must succeed: storing a path needs
  // the file to exist, not to load.
  std::string bank = dir.Write("Choir.dls", "bank").string();
  TRun edited = Zthost({"state", "save", (dir / "edited.state").string(), "--volume", "64", "--bank", bank,
                        "--midi-port", "12", "--chorus"});
  ASSERT_EQ(edited.Code, 0) << edited.Err;
  host::TStateFields f;
  std::string error;
  ASSERT_TRUE(host::ParseStateStream(ReadBytes(dir / "edited.state"), f, error)) << error;
  EXPECT_EQ(f.Volume, 64);
  EXPECT_EQ(f.BankFile, bank);
  EXPECT_EQ(f.MidiPort, 12);
  // Only --chorus was given, so the value must be 2 alone; a reverb bit set by mistake would
  // change the number.
  EXPECT_EQ(f.EffectFlags, 2);
  EXPECT_EQ(static_cast<std::uint32_t>(f.Patches[9]), 0x80000000u);
}

TEST(ZthostTest, StateSaveRejectsBadOptions) {
  TempDir dir;
  // The first rows sit just outside a limit: 161 is one above the top volume of 160, and -1 is one
  // below port 0. Others lack an output path, a subcommand or any command, or name a bank, folder
  // or plug-in that does not exist.
  const std::vector<std::vector<std::string>> bad = {
      {"state", "save", (dir / "a").string(), "--volume", "161"},
      {"state", "save", (dir / "a").string(), "--midi-port", "-1"},
      {"state", "save", (dir / "a").string(), "--bank", (dir / "none.dls").string()},
      {"state", "save"},
      {"state", "save", (dir / "no-folder" / "a").string()},
      {"state"},
      {},
      {"--plugin", (dir / "missing.so").string(), "info"},
  };
  for (const std::vector<std::string>& args : bad) {
    TRun r = Zthost(args);
    std::string line;
    for (const std::string& a : args) line += a + " ";
    EXPECT_EQ(r.Code, 1) << line;
    EXPECT_FALSE(r.Err.empty()) << line;
  }
  // Three rows name this output along with a bad option, so options must be rejected before the
  // output file is created.
  EXPECT_FALSE(std::filesystem::exists(dir / "a"));
}

TEST(ZthostTest, StateShowPrintsWhatTheInstanceHolds) {
  TempDir dir;
  ASSERT_EQ(Zthost({"state", "save", (dir / "s").string(), "--volume", "100", "--reverb", "--midi-port", "3"}).Code, 0);
  TRun r = Zthost({"state", "show", (dir / "s").string()});
  ASSERT_EQ(r.Code, 0) << r.Err;
  // 100 of 160 is 62.5%, and the expected text shows 62.
  EXPECT_TRUE(Has(r.Out, "volume:      100 (62% of 160)")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "reverb:      on")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "chorus:      off")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "MIDI port:   3")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "channel 10:  0x80000000 (drum, bank 0/0, program 0)")) << r.Out;

  // Values beyond their bounds are shown as the instance bounded them.
  host::TStateFields f;
  std::string error;
  // Starting from a stream the command itself saved keeps the other fields valid, so the output
  // can differ only through the three fields changed below.
  ASSERT_TRUE(host::ParseStateStream(ReadBytes(dir / "s"), f, error));
  f.Volume = 5000;
  f.MidiPort = 300;
  // This file is never created. Show is expected to fall back to the default collection, add a
  // note and still exit with 0, since a lost bank is not a bad state file.
  f.BankFile = (dir / "gone.dls").string();
  WriteBytes(dir / "wild", host::BuildStateStream(f));
  r = Zthost({"state", "show", (dir / "wild").string()});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Has(r.Out, "volume:      160")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "MIDI port:   255")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "bank:        (the default General MIDI collection)")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "was not found")) << r.Out;
}

TEST(ZthostTest, StateShowRejectsBadStreamsWithAClearMessage) {
  TempDir dir;
  ASSERT_EQ(Zthost({"state", "save", (dir / "s").string()}).Code, 0);
  std::vector<BYTE> good = ReadBytes(dir / "s");
  struct TCase {
    const char* What;
    std::vector<BYTE> Bytes;
    const char* Message;
  };
  // The fixed 32 bytes are kept from a good stream so that parsing gets as far as the bank path's
  // length.
  std::vector<BYTE> huge(good.begin(), good.begin() + 32);
  // The length is far above the limit and no path bytes follow it. The message must therefore come
  // from the length check, not from running out of data.
  huge.insert(huge.end(), {255, 0xFF, 0xFF, 0xFF, 0x7F});
  // The cuts are chosen by offset: 6 bytes hold the 4 of the version and 2 of the volume, while
  // dropping the last of 97 bytes leaves channel 16's patch one byte short.
  const TCase cases[] = {
      {"empty", {}, "inside the format version"},
      {"cut in the volume", std::vector<BYTE>(good.begin(), good.begin() + 6), "inside the volume"},
      {"cut in the patches", std::vector<BYTE>(good.begin(), good.end() - 1), "patch of channel 16"},
      {"huge length", huge, "at most 32768 bytes"},
  };
  for (const TCase& c : cases) {
    WriteBytes(dir / "bad", c.Bytes);
    TRun r = Zthost({"state", "show", (dir / "bad").string()});
    EXPECT_EQ(r.Code, 1) << c.What;
    EXPECT_TRUE(Has(r.Err, c.Message)) << c.What << ": " << r.Err;
    // Nothing may be printed before the whole stream has been accepted, so a late fault such as
    // the cut patch must not leave half a listing.
    EXPECT_TRUE(r.Out.empty()) << c.What;
  }
  TRun missing = Zthost({"state", "show", (dir / "nothing").string()});
  EXPECT_EQ(missing.Code, 1);
  EXPECT_TRUE(Has(missing.Err, "cannot open")) << missing.Err;
}

TEST(ZthostTest, StateShowPrintsTheControlCharactersOfABankPathEscaped) {
  TempDir dir;
  // A hex escape in C++ goes on while hex digits follow; here [ and the dot end it. A name
  // starting with a letter from a to f right after the escape would be swallowed into it.
  const std::string found = (dir / "\x1B[2Jfound.dls").string(), gone = (dir / "gone\x07.dls").string();
  dmusic::WriteStandardBank(found);
  ASSERT_EQ(Zthost({"state", "save", (dir / "s").string(), "--bank", found}).Code, 0);
  host::TStateFields f;
  std::string error;
  ASSERT_TRUE(host::ParseStateStream(ReadBytes(dir / "s"), f, error)) << error;
  // The state keeps the path with its raw control character; escaping belongs to the printing
  // alone.
  ASSERT_EQ(f.BankFile, found);
  TRun r = Zthost({"state", "show", (dir / "s").string()});
  ASSERT_EQ(r.Code, 0) << r.Err;
  // The doubled backslash expects the four visible characters \x1B, and the newline pins the end
  // of the path.
  EXPECT_TRUE(Has(r.Out, "bank:        " + dir.Path().string() + "/\\x1B[2Jfound.dls\n")) << r.Out;

  // A path that is not found is printed by the note instead of the bank line, so the escaping
  // there needs its own check.
  f.BankFile = gone;
  WriteBytes(dir / "s", host::BuildStateStream(f));
  r = Zthost({"state", "show", (dir / "s").string()});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Has(r.Out, "note: the bank file " + dir.Path().string() + "/gone\\x07.dls was not found")) << r.Out;
  EXPECT_FALSE(Has(r.Out, "\x1B") || Has(r.Out, "\x07")) << r.Out;
}

TEST(ZthostTest, HelpDescribesEveryCommandAndEveryErrorExitsWith1) {
  TRun r = Zthost({"--help"});
  EXPECT_EQ(r.Code, 0);
  for (const char* part : {"info", "state save OUT", "state show IN", "--plugin", "--midi-port", "SoundFont"})
    EXPECT_TRUE(Has(r.Out, part)) << part;
  r = Zthost({"render", "--help"});
  EXPECT_EQ(r.Code, 0);
  for (const char* part :
       {"8000..96000", "1..65536", "longest block", "End-of-Track", "- writes it to the standard output"})
    EXPECT_TRUE(Has(r.Out, part)) << part << "\n" << r.Out;

  // Range and parse errors too, which the option library numbers otherwise.
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{"render", "x.mid", "-o", "x.wav", "--rate", "5"},
                                             {"render", "x.mid", "-o", "x.wav", "--block", "70000"},
                                             {"state", "save", "x", "--volume", "500"},
                                             {"render", "x.mid", "-o", "x.wav", "--no-such-option"},
                                             {"no-such-command"}}) {
    // The first three rows are well formed but out of range: 5 is below 8000, 70000 above 65536
    // and 500 above 160. The last two fail in parsing, on an unknown option and an unknown
    // command.
    r = Zthost(args);
    EXPECT_EQ(r.Code, 1) << args[0] << " " << args.back() << ": " << r.Err;
    EXPECT_FALSE(r.Err.empty());
  }
}

}  // namespace
}  // namespace zt::test
