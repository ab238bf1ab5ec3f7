// zthost snapshot and zthost patches, run in this process against the built
// plug-in: the editor's picture at two display scales and while a song plays
// (its size and a few of its pixels), the options it refuses, and the patch
// list as the patch dialog's tree groups it. The pictures of the editor are
// kept in the binary folder for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_test_support.h"
#include "platform/bank_writer.h"
#include "support/test_support.h"
#include "win/screenshot.h"

namespace zt::test {
namespace {

// What the editor draws, as B,G,R,A words (0xAARRGGBB).
constexpr std::uint32_t kBevel = 0xFF5F686Du;       // the bevels' 0x6D685F
constexpr std::uint32_t kPanel = 0xFF7E8391u;       // the panel's 0x91837E
constexpr std::uint32_t kMeterTrack = 0xFF3B4349u;  // an empty meter
constexpr std::uint32_t kMeterLevel = 0xFFB1DC4Au;  // a meter's level

struct TPicture {
  std::vector<std::uint32_t> Pixels;
  int Width = 0, Height = 0;
  // The pixel under the centre of pixel (X, Y) of the editor at 96 pixels
  // per inch, scaled.
  std::uint32_t At(int X, int Y, double Scale = 1) const {
    const int x = static_cast<int>((X + 0.5) * Scale), y = static_cast<int>((Y + 0.5) * Scale);
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)];
  }
};

TPicture ReadPicture(const std::filesystem::path& Path) {
  TPicture p;
  EXPECT_TRUE(zt::platform::ReadPng(Path.string(), p.Pixels, p.Width, p.Height)) << Path;
  return p;
}

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dmusic::WriteStandardBank(Dir / "bank.dls");
    // Piano Zero on channel 1 from 1.0 s to 2.0 s.
    WriteMidi(Dir / "one.mid", {{{0, {0xC0, 0}}, {960, {0x90, 60, 127}}, {1920, {0x80, 60, 0}}}});
  }
  std::string P(const char* Name) const { return (Dir / Name).string(); }
  TempDir Dir;
};

// Channel 1's meter: 14 x 17 at (124, 31); a pixel at its left and one in
// its middle row, at the 96-dpi layout.
constexpr int kMeterX = 125, kMeterY = 39;

TEST_F(SnapshotTest, TheEditorAtTheDisplayScaleItIsShownAt) {
  struct TCase {
    const char* Dpi;
    const char* File;
    int Width, Height;
    double Scale;
  };
  for (const TCase& c : {TCase{"96", "editor.png", 277, 248, 1}, TCase{"144", "editor_144dpi.png", 415, 372, 1.5}}) {
    const std::filesystem::path out = BinDir() / c.File;
    TRun r = Zthost({"snapshot", "-o", out.string(), "--dpi", c.Dpi});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(Has(r.Out, std::to_string(c.Width) + " x " + std::to_string(c.Height))) << r.Out;
    const TPicture p = ReadPicture(out);
    ASSERT_EQ(p.Width, c.Width);
    ASSERT_EQ(p.Height, c.Height);
    EXPECT_EQ(p.At(1, 1, c.Scale), kBevel) << c.Dpi;                   // the top bevel
    EXPECT_EQ(p.At(138, 27, c.Scale), kPanel) << c.Dpi;                // between the top and middle bevels
    EXPECT_EQ(p.At(276, 247, c.Scale), kBevel) << c.Dpi;               // the footer's last pixel
    EXPECT_EQ(p.At(kMeterX, kMeterY, c.Scale), kMeterTrack) << c.Dpi;  // nothing plays
  }
}

TEST_F(SnapshotTest, WhileASongPlaysTheMeterOfItsChannelShowsTheMusic) {
  // A tenth of a second into the note channel 1's meter stands high; the
  // others stay empty. A second after the note ended the meter has fallen.
  TRun r =
      Zthost({"snapshot", "-o", P("playing.png"), "--bank", P("bank.dls"), "--play", P("one.mid"), "--until", "1.1"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Has(r.Out, "after 1.1 s of ")) << r.Out;
  TPicture p = ReadPicture(Dir / "playing.png");
  ASSERT_EQ(p.Width, 277);
  EXPECT_EQ(p.At(kMeterX, kMeterY), kMeterLevel);
  EXPECT_EQ(p.At(kMeterX, kMeterY + 18), kMeterTrack);  // channel 2

  r = Zthost({"snapshot", "-o", P("after.png"), "--bank", P("bank.dls"), "--play", P("one.mid"), "--until", "3"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  p = ReadPicture(Dir / "after.png");
  EXPECT_EQ(p.At(kMeterX, kMeterY), kMeterTrack);
}

TEST_F(SnapshotTest, BadOptionsFailWithAClearMessage) {
  struct TCase {
    std::vector<std::string> Args;
    const char* Message;
  };
  const std::string out = P("x.png");
  for (const TCase& c : {
           TCase{{"snapshot", "-o", out, "--dpi", "72"}, "--dpi: Value 72 not in range 96 to 384"},
           TCase{{"snapshot", "-o", out, "--until", "1"}, "--until needs a song to play"},
           TCase{{"snapshot", "-o", out, "--play", P("one.mid"), "--until", "-1"}, "--until: Value -1 not in range"},
           TCase{{"snapshot", "-o", out, "--play", P("none.mid")}, "none.mid"},
           TCase{{"snapshot", "-o", out, "--bank", P("none.dls")}, "bank file not found"},
           TCase{{"snapshot", "-o", P("no/such/dir/x.png")}, "cannot write"},
           TCase{{"patches", "--channel", "17"}, "17"},
       }) {
    TRun r = Zthost(c.Args);
    EXPECT_EQ(r.Code, 1) << c.Message;
    EXPECT_TRUE(Has(r.Err, c.Message)) << r.Err;
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(SnapshotTest, PatchesListsTheChannelsEntriesGroupedAsTheDialogsTree) {
  // Program 5 three times: the bank LSB alone differs for the second (under
  // the first), the MSB for the third (a group of its own).
  std::vector<dmusic::InstrumentSpec> ins(4);
  ins[0] = {"Five", 0, 0, 5, false, {dmusic::RegionSpec{}}};
  ins[1] = {"Five LSB", 0, 1, 5, false, {dmusic::RegionSpec{}}};
  ins[2] = {"Five MSB", 1, 0, 5, false, {dmusic::RegionSpec{}}};
  ins[3] = {"Kit", 0, 0, 0, true, {dmusic::RegionSpec{}}};
  dmusic::WriteDls(Dir / "groups.dls", {dmusic::Sine(100, 44)}, ins);

  TRun r = Zthost({"patches", "--bank", P("groups.dls")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Has(r.Out, "melodic patches of channel 1")) << r.Out;
  EXPECT_TRUE(Has(r.Out, ": 3 in 2 groups\n")) << r.Out;
  EXPECT_TRUE(Has(r.Out,
                  "\nFive                                         6    0    0\n"
                  "  Five LSB                                   6    0    1\n"
                  "Five MSB                                     6    1    0\n"))
      << r.Out;
  EXPECT_FALSE(Has(r.Out, "Kit")) << r.Out;

  r = Zthost({"patches", "--channel", "10", "--bank", P("groups.dls")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Has(r.Out, "percussive patches of channel 10")) << r.Out;
  EXPECT_TRUE(Has(r.Out, ": 1 in 1 groups\n")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "\nKit ")) << r.Out;
  EXPECT_FALSE(Has(r.Out, "Five")) << r.Out;
}

}  // namespace
}  // namespace zt::test
