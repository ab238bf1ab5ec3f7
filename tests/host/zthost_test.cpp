// zthost's commands, run in this process against the built plug-in: what
// info reports, the state files save writes, and how show treats good and
// bad state files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "lib/state_file.h"
#include "lib/zthost_cli.h"
#include "support/test_support.h"

namespace zt::test {
namespace {

struct TRun {
  int Code = 0;
  std::string Out;
  std::string Err;
};

TRun Zthost(std::vector<std::string> Args) {
  Args.insert(Args.begin(), "zthost");
  std::vector<const char*> argv;
  for (const std::string& a : Args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  TRun r;
  r.Code = host::RunZtHost(static_cast<int>(argv.size()), argv.data(), out, err);
  r.Out = out.str();
  r.Err = err.str();
  return r;
}

std::vector<BYTE> ReadBytes(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& Path, const std::vector<BYTE>& Bytes) {
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()),
                                              static_cast<std::streamsize>(Bytes.size()));
}

bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

TEST(ZthostTest, InfoReportsTheRecordTheParameterThePortsAndTheInstruments) {
  TRun r = Zthost({"info"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Has(r.Out, "interface version:  1")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "long name:          Zorbi Tavik")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "flags:              0x00400000")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "parameters:         1")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "parameter 0: \"^b^aVolume\" = 128 (80% of 160)")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "output ports: 3")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "(not usable: not an output DLS software synthesizer)")) << r.Out;
  if (std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) {
    EXPECT_TRUE(Has(r.Out, "0x80000000 (drum, bank 0/0, program 0)")) << r.Out;
  }

  TRun missing = Zthost({"info", "--bank", "/no/such/bank.dls"});
  EXPECT_NE(missing.Code, 0);
  EXPECT_TRUE(Has(missing.Err, "bank file not found: /no/such/bank.dls")) << missing.Err;
}

TEST(ZthostTest, StateSaveWritesTheNewInstancesStateOrTheOptionsApplied) {
  TempDir dir;
  TRun plain = Zthost({"state", "save", (dir / "new.state").string()});
  ASSERT_EQ(plain.Code, 0) << plain.Err;
  std::vector<BYTE> bytes = ReadBytes(dir / "new.state");
  ASSERT_EQ(bytes.size(), 97u);
  EXPECT_EQ(bytes[4], 128);
  EXPECT_EQ(bytes[28], 1);
  EXPECT_EQ(bytes[32 + 1 + 9 * 4 + 3], 0x80);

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
  EXPECT_EQ(f.EffectFlags, 2);
  EXPECT_EQ(static_cast<std::uint32_t>(f.Patches[9]), 0x80000000u);
}

TEST(ZthostTest, StateSaveRejectsBadOptions) {
  TempDir dir;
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
    EXPECT_NE(r.Code, 0) << line;
    EXPECT_FALSE(r.Err.empty()) << line;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "a"));
}

TEST(ZthostTest, StateShowPrintsWhatTheInstanceHolds) {
  TempDir dir;
  ASSERT_EQ(Zthost({"state", "save", (dir / "s").string(), "--volume", "100", "--reverb", "--midi-port", "3"}).Code, 0);
  TRun r = Zthost({"state", "show", (dir / "s").string()});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Has(r.Out, "volume:      100 (62% of 160)")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "reverb:      on")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "chorus:      off")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "MIDI port:   3")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "channel 10:  0x80000000 (drum, bank 0/0, program 0)")) << r.Out;

  // Values beyond their bounds are shown as the instance bounded them.
  host::TStateFields f;
  std::string error;
  ASSERT_TRUE(host::ParseStateStream(ReadBytes(dir / "s"), f, error));
  f.Volume = 5000;
  f.MidiPort = 300;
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
  std::vector<BYTE> huge(good.begin(), good.begin() + 32);
  huge.insert(huge.end(), {255, 0xFF, 0xFF, 0xFF, 0x7F});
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
    EXPECT_TRUE(r.Out.empty()) << c.What;
  }
  TRun missing = Zthost({"state", "show", (dir / "nothing").string()});
  EXPECT_EQ(missing.Code, 1);
  EXPECT_TRUE(Has(missing.Err, "cannot open")) << missing.Err;
}

TEST(ZthostTest, HelpDescribesEveryCommand) {
  TRun r = Zthost({"--help"});
  EXPECT_EQ(r.Code, 0);
  for (const char* part : {"info", "state save OUT", "state show IN", "--plugin", "--midi-port"})
    EXPECT_TRUE(Has(r.Out, part)) << part;
}

}  // namespace
}  // namespace zt::test
