// The saved state: its exact bytes, the string field's two length forms and
// its trimming, what a load applies, and loads of corrupt streams, which must
// change nothing.
#include <cmath>
#include <cstring>

#include "controls/check_boxes.h"
#include "controls/digi_wheel.h"
#include "controls/vector_wheel.h"
#include "core/plug_state.h"
#include "support/test_support.h"
#include "tests/core/plug_fixture.h"

namespace zt::test {
namespace {

using host::THostCall;
using host::TRecordingHost;

class PlugStateTest : public PlugTest {};

TEST_F(PlugStateTest, NewInstanceSavesNinetySevenBytes) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  std::vector<BYTE> expected = {0, 0, 0, 0, 128, 0, 0, 0};
  expected.insert(expected.end(), 16, 0);            // default port
  expected.insert(expected.end(), {0, 0, 0, 0});     // no effects
  expected.insert(expected.end(), {1, 0, 0, 0});     // MIDI port 1
  expected.push_back(0);                             // no bank file
  expected.insert(expected.end(), 9 * 4, 0);         // channels 1..9
  expected.insert(expected.end(), {0, 0, 0, 0x80});  // channel 10: drum kit 0
  expected.insert(expected.end(), 6 * 4, 0);         // channels 11..16
  EXPECT_EQ(SaveState(plug), expected);
}

TEST_F(PlugStateTest, StateStringUsesTheLongLengthFromTwoHundredFiftyFiveBytes) {
  struct TCase {
    std::size_t Length;
    std::vector<BYTE> Prefix;
  };
  for (const TCase& c : {TCase{254, {254}}, TCase{255, {255, 255, 0, 0, 0}}, TCase{300, {255, 44, 1, 0, 0}}}) {
    struct TSink final : TStateWriter {
      std::vector<BYTE> Bytes;
      void Write(const void* p, std::size_t n) override {
        Bytes.insert(Bytes.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
      }
    } sink;
    WriteStateString(sink, UnicodeString(c.Length, u'x'));
    ASSERT_EQ(sink.Bytes.size(), c.Prefix.size() + c.Length) << c.Length;
    EXPECT_TRUE(std::equal(c.Prefix.begin(), c.Prefix.end(), sink.Bytes.begin())) << c.Length;
  }
}

TEST_F(PlugStateTest, LoadAppliesEveryFieldAndRoundTrips) {
  TempDir dir;
  // A bank path of exactly 255 bytes, so that the long length form is used.
  std::size_t folder = (dir.Path() / "").string().size();
  std::string bank = dir.Write(std::string(255 - folder - 4, 'n') + ".dls", "x").string();
  ASSERT_EQ(bank.size(), 255u);
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  std::vector<std::int32_t> patches(16, 0x00010203);
  patches[9] = static_cast<std::int32_t>(0x80000019u);  // a drum kit chosen for channel 10
  std::vector<BYTE> state = MakeState(64, DMUS_EFFECT_REVERB | DMUS_EFFECT_CHORUS, 7, bank, patches);
  state[8] = 0x11;  // port GUID Data1 = 0x44332211
  state[9] = 0x22;
  state[10] = 0x33;
  state[11] = 0x44;
  LoadState(plug, state);

  EXPECT_EQ(plug->Param(0), 64);
  EXPECT_EQ(plug->PortGuid().Data1, 0x44332211u);
  EXPECT_EQ(plug->EffectFlags(), 3);
  EXPECT_EQ(plug->MidiPort(), 7);
  EXPECT_EQ(U8(plug->BankFile()), bank);
  EXPECT_EQ(plug->Channel(0).WantPatch, 0x00010203);
  EXPECT_EQ(plug->Channel(9).WantPatch, static_cast<std::int32_t>(0x80000019u));
  // The controls follow, without their events: no parameter change reaches the host.
  TSynthEditorForm& ed = Editor(plug);
  EXPECT_EQ(ed.VolWheel->Value(), 64);
  EXPECT_TRUE(ed.ReverbBtn->Down());
  EXPECT_TRUE(ed.ChorusBtn->Down());
  EXPECT_EQ(ed.PortSelect->Value(), 7);
  EXPECT_TRUE(host.OfKind(THostCall::kParameterChanged).empty());
  EXPECT_TRUE(host.Messages(hm::ResolveFile).empty());  // the file exists
  EXPECT_FLOAT_EQ(plug->Gain() * 32768, (std::pow(11.0f, 0.5f) - 1) / 10);

  std::vector<BYTE> saved = SaveState(plug);
  EXPECT_EQ(saved, state);
  EXPECT_EQ(std::vector<BYTE>(saved.begin() + 32, saved.begin() + 37), (std::vector<BYTE>{255, 255, 0, 0, 0}));
}

TEST_F(PlugStateTest, TrailingControlBytesOfTheBankNameAreDropped) {
  TRecordingHost host;
  host.ResolvedFile = std::nullopt;
  TTestPlug* plug = NewPlug(host);
  LoadState(plug, MakeState(128, 0, 1, std::string("/no/such/a\tb.dls\r\n")));
  std::vector<THostCall> asked = host.Messages(hm::ResolveFile);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Text, "/no/such/a\tb.dls");  // the tab inside stays
}

TEST_F(PlugStateTest, MissingBankFileIsResolvedByTheHost) {
  TempDir dir;
  std::string moved = dir.Write("moved.dls", "x").string();
  struct TCase {
    std::optional<std::string> Answer;
    std::string Expected;
  };
  for (const TCase& c : {TCase{moved, moved}, TCase{std::nullopt, ""}}) {
    TRecordingHost host;
    host.ResolvedFile = c.Answer;
    TTestPlug* plug = NewPlug(host);
    LoadState(plug, MakeState(128, 0, 1, "/gone/bank.dls"));
    std::vector<THostCall> asked = host.Messages(hm::ResolveFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, "/gone/bank.dls");
    EXPECT_EQ(U8(plug->BankFile()), c.Expected);
  }
}

TEST_F(PlugStateTest, LoadedValuesAreBounded) {
  struct TCase {
    std::int32_t Volume, Effects, MidiPort;
    std::int32_t WantVolume, WantEffects, WantPort;
  };
  const TCase cases[] = {
      {-5, 0, -1, 0, 0, 0},
      {INT32_MIN, 4, INT32_MIN, 0, 0, 0},
      {161, -1, 256, 160, 3, 255},
      {INT32_MAX, 0x7FFFFFFE, INT32_MAX, 160, 2, 255},
  };
  for (const TCase& c : cases) {
    TRecordingHost host;
    TTestPlug* plug = NewPlug(host);
    LoadState(plug, MakeState(c.Volume, c.Effects, c.MidiPort, ""));
    EXPECT_EQ(plug->Param(0), c.WantVolume) << c.Volume;
    EXPECT_EQ(plug->EffectFlags(), c.WantEffects) << c.Effects;
    EXPECT_EQ(plug->MidiPort(), c.WantPort) << c.MidiPort;
    EXPECT_TRUE(std::isfinite(plug->Gain()));
    EXPECT_LE(plug->Gain(), 2.0f / 32768);
    EXPECT_GE(plug->Gain(), 0.0f);
  }
}

// A loaded instance whose state differs from a new one in every field, so
// that a partial load would show.
class CorruptStateTest : public PlugStateTest {
 protected:
  void SetUp() override {
    PlugStateTest::SetUp();
    FPlug = NewPlug(FHost);
    LoadState(FPlug, MakeState(100, 1, 9, "", std::vector<std::int32_t>(16, 0x00000505)));
    FBefore = SaveState(FPlug);
    FHost.ClearCalls();
  }
  void ExpectUnchanged(const std::string& What) {
    EXPECT_EQ(SaveState(FPlug), FBefore) << What;
    EXPECT_EQ(Editor(FPlug).VolWheel->Value(), 100) << What;
    EXPECT_EQ(Editor(FPlug).PortSelect->Value(), 9) << What;
    EXPECT_TRUE(FHost.Messages(hm::ResolveFile).empty()) << What;
  }
  TRecordingHost FHost;
  TTestPlug* FPlug = nullptr;
  std::vector<BYTE> FBefore;
};

TEST_F(CorruptStateTest, StreamCutAtAnyOffsetChangesNothing) {
  // A full state with a missing bank file, so that even the host question
  // would show if the loader acted before it had the whole stream.
  std::vector<BYTE> full = MakeState(20, 2, 3, std::string(300, 'b'), std::vector<std::int32_t>(16, 0x00070707));
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    LoadState(FPlug, std::vector<BYTE>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    ExpectUnchanged("cut at " + std::to_string(cut));
  }
}

TEST_F(CorruptStateTest, LengthsBeyondTheBoundOrTheStreamAreRejected) {
  struct TCase {
    const char* What;
    std::vector<BYTE> Length;
    std::size_t Present;
  };
  const TCase cases[] = {
      {"32769 bytes", {255, 0x01, 0x80, 0, 0}, 32769 + 64},
      {"2 GiB", {255, 0xFF, 0xFF, 0xFF, 0x7F}, 100},
      {"negative", {255, 0xFF, 0xFF, 0xFF, 0xFF}, 100},
      {"longer than the stream", {200}, 150},
      {"long form longer than the stream", {255, 0x00, 0x01, 0, 0}, 255},
  };
  for (const TCase& c : cases) {
    std::vector<BYTE> s;
    PutInt32(s, 0);
    PutInt32(s, 50);
    s.insert(s.end(), 16, 0);
    PutInt32(s, 0);
    PutInt32(s, 2);
    s.insert(s.end(), c.Length.begin(), c.Length.end());
    s.insert(s.end(), c.Present, 'a');
    LoadState(FPlug, s);
    ExpectUnchanged(c.What);
  }
}

TEST_F(CorruptStateTest, LongestAcceptedStringLoads) {
  std::vector<BYTE> s = MakeState(50, 0, 2, std::string(kMaxStateString, 'c'));
  FHost.ResolvedFile = std::nullopt;
  LoadState(FPlug, s);
  EXPECT_EQ(FPlug->Param(0), 50);
  EXPECT_EQ(FHost.Messages(hm::ResolveFile).size(), 1u);  // no such file: asked, then the default
  EXPECT_EQ(FPlug->BankFile(), u"");
}

TEST_F(CorruptStateTest, MalformedUtf8DecodesWithoutCrashing) {
  FHost.ResolvedFile = std::nullopt;
  LoadState(FPlug, MakeState(50, 0, 2, std::string("\xC0\xFF\xE2\x82", 4)));
  EXPECT_EQ(FPlug->Param(0), 50);
  ASSERT_EQ(FHost.Messages(hm::ResolveFile).size(), 1u);
  // A bad lead byte, a byte that is never UTF-8, and a sequence cut short.
  EXPECT_EQ(FHost.Messages(hm::ResolveFile)[0].Text, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(PlugStateTest, LoadReopensTheSynthesizerAndCurrentPatchFollowsTheDownload) {
  TFakeSynthDriver& synth = UseFakeSynth();
  synth.Patches = {{0x00000005, "Five"}, {static_cast<std::int32_t>(0x80000000u), "Drums"}};
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  ASSERT_TRUE(plug->HasSynth());
  synth.Log.clear();
  LoadState(plug, MakeState(128, DMUS_EFFECT_CHORUS, 1, "", std::vector<std::int32_t>(16, 5)));
  // The old synthesizer goes, a new one comes with the loaded effects and
  // plays the loaded patches.
  ASSERT_GE(synth.Log.size(), 2u);
  EXPECT_EQ(synth.Log[0].Op, "free");
  EXPECT_EQ(synth.Log[1].Op, "create");
  EXPECT_EQ(synth.Log[1].Arg, DMUS_EFFECT_CHORUS);
  EXPECT_EQ(synth.CallsOf("download").size(), 16u);
  EXPECT_EQ(plug->Channel(0).CurPatch, 5);
  EXPECT_EQ(plug->Channel(9).CurPatch, static_cast<std::int32_t>(0x80000005u));
  EXPECT_EQ(plug->Channel(0).PatchLabel->Caption(), u" Five");
  EXPECT_EQ(plug->Channel(9).PatchLabel->Caption(), u" (none)");

  // A program change back to what a new instance had must download it,
  // since program 5 is what plays.
  synth.Log.clear();
  const std::uint8_t pc0[4] = {0xC0, 0, 0, 1};
  plug->ReceiveMidi(pc0);
  ASSERT_EQ(synth.CallsOf("download").size(), 1u);
  EXPECT_EQ(synth.CallsOf("download")[0].Arg, 0);
  EXPECT_EQ(host.LockFaults(), 0);
}

}  // namespace
}  // namespace zt::test
