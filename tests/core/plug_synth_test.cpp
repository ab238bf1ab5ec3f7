// The instrument's use of its synthesizer, against a fake driver: opening
// the port, loading the bank with its labels, selecting channel instruments
// inside the host's lock, and the MIDI and render paths around it.
#include <algorithm>
#include <cstring>
#include <thread>

#include "tests/core/plug_fixture.h"
#include "win/testing.h"

namespace zt::test {
namespace {

using host::THostCall;
using host::TRecordingHost;

constexpr GUID kPortA{0xA, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kPortB{0xB, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};

class PlugSynthTest : public PlugTest {
 protected:
  void SetUp() override {
    PlugTest::SetUp();
    TFakeSynthDriver& synth = UseFakeSynth();
    synth.PortList = {{kPortA, u"Port A"}, {kPortB, u"Port B"}};
    synth.Patches = {{0x00000000, "Piano \xE9"},
                     {0x00010205, "Banked"},
                     {static_cast<std::int32_t>(0x80000000u), "Kit"}};
    Synth = &synth;
  }
  TFakeSynthDriver* Synth = nullptr;
};

TEST_F(PlugSynthTest, NewInstanceOpensTheDefaultPortAndLabelsEveryChannel) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  ASSERT_TRUE(plug->HasSynth());
  TSynthEditorForm& ed = Editor(plug);
  EXPECT_EQ(ed.DLSLabel->Caption(), u" Roland GM/GS Sound Set");
  EXPECT_EQ(plug->Channel(0).PatchLabel->Caption(), u" Piano \u00E9");
  EXPECT_EQ(plug->Channel(9).PatchLabel->Caption(), u" Kit");
  ASSERT_EQ(ed.DMPortSelect->Items()->Count(), 2);
  EXPECT_EQ(ed.DMPortSelect->Items()->Strings(0), u"Port A");
  EXPECT_EQ(ed.DMPortSelect->Items()->Strings(1), u"Port B");
  // The default port is none of the list's rows: the list shows its first.
  EXPECT_EQ(ed.DMPortSelect->GetItemIndex(), 0);
  EXPECT_EQ(Synth->CallsOf("load")[0].Text, "");

  // Downloads: channel 10 as a drum, the others melodic, in channel order.
  std::vector<TFakeSynthDriver::TCall> downloads = Synth->CallsOf("download");
  ASSERT_EQ(downloads.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(downloads[static_cast<std::size_t>(i)].Arg, i == 9 ? 0x80000000LL : 0) << i;
  // Each channel's bank select and program follow, on its own MIDI channel.
  std::vector<TFakeSynthDriver::TCall> packs = Synth->CallsOf("pack");
  ASSERT_EQ(packs.size(), 48u);
  EXPECT_EQ(packs[27].Arg, 0x0000B9);  // channel 10: controller 0, MSB 0
  EXPECT_EQ(packs[28].Arg, 0x0020B9);  // controller 32, LSB 0
  EXPECT_EQ(packs[29].Arg, 0x0000C9);  // program 0
  EXPECT_TRUE(plug->EventsQueued());

  // The patch list rebuild and every download sit in their own host bracket.
  int locks = 0;
  for (const THostCall& c : host.Calls()) locks += c.Kind == THostCall::kLock;
  EXPECT_EQ(locks, 17);
  EXPECT_EQ(host.LockFaults(), 0);
  EXPECT_FALSE(host.Locked());
}

TEST_F(PlugSynthTest, PortChoiceSelectsItsRowAndBankLabelShowsTheFileName) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  plug->SetPortGuid(kPortB);
  plug->SetBankFile(u"/banks/Strings.Deluxe.dls");
  plug->OpenSynthPort();
  EXPECT_EQ(Editor(plug).DMPortSelect->GetItemIndex(), 1);
  EXPECT_EQ(Editor(plug).DLSLabel->Caption(), u" Strings.Deluxe");
  EXPECT_EQ(Synth->CallsOf("load").back().Text, "/banks/Strings.Deluxe.dls");

  // A port that is gone is still asked for; the row stays.
  plug->SetPortGuid(GUID{0xDEAD, 0, 0, {}});
  plug->OpenSynthPort();
  EXPECT_EQ(Editor(plug).DMPortSelect->GetItemIndex(), 1);
  EXPECT_EQ(Synth->LiveRecords, 1);

  // A failed set-up leaves no synthesizer and nothing to download into.
  Synth->FailCreate = true;
  Synth->Log.clear();
  plug->OpenSynthPort();
  EXPECT_FALSE(plug->HasSynth());
  EXPECT_EQ(Synth->LiveRecords, 0);
  EXPECT_TRUE(Synth->CallsOf("download").empty());
}

TEST_F(PlugSynthTest, ASavedPortThatIsGoneFallsBackToTheDefaultPort) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  Synth->RefuseUnknownPorts = true;
  plug->SetPortGuid(kPortB);
  plug->OpenSynthPort();
  ASSERT_EQ(Editor(plug).DMPortSelect->GetItemIndex(), 1);

  // A state whose port no longer exists: the default port plays, the state
  // keeps the saved port for when it comes back, the list keeps its row.
  std::vector<BYTE> state = MakeState(128, 0, 1, "");
  const GUID gone{0xDEAD, 0, 0, {}};
  std::memcpy(state.data() + 8, &gone, sizeof gone);
  Synth->Log.clear();
  LoadState(plug, state);
  EXPECT_TRUE(plug->HasSynth());
  ASSERT_EQ(Synth->CallsOf("refuse").size(), 1u);
  EXPECT_EQ(Synth->CallsOf("refuse")[0].Text, std::to_string(0xDEAD));
  ASSERT_EQ(Synth->CallsOf("create").size(), 1u);
  EXPECT_EQ(Synth->CallsOf("create")[0].Text, "0");
  EXPECT_EQ(Synth->CallsOf("download").size(), 16u);
  EXPECT_EQ(std::memcmp(SaveState(plug).data() + 8, &gone, sizeof gone), 0);
  EXPECT_EQ(Editor(plug).DMPortSelect->GetItemIndex(), 1);

  // The default port itself failing leaves no synthesizer, after one try.
  Synth->FailCreate = true;
  Synth->Log.clear();
  plug->SetPortGuid(GUID_NULL);
  plug->OpenSynthPort();
  EXPECT_FALSE(plug->HasSynth());
}

TEST_F(PlugSynthTest, BankSelectAndProgramChangeDownloadOnceAtTheProgramChange) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  Synth->Log.clear();
  const std::uint8_t msgs[][4] = {{0xB2, 0, 1, 1}, {0xB2, 32, 2, 1}, {0xC2, 5, 0, 1}, {0xC2, 5, 0, 1}, {0xC2, 5, 0, 3}};
  for (const auto& m : msgs) plug->ReceiveMidi(m);
  EXPECT_EQ(plug->Channel(2).WantPatch, 0x00010205);
  ASSERT_EQ(Synth->CallsOf("download").size(), 1u);
  EXPECT_EQ(Synth->CallsOf("download")[0].Arg, 0x00010205);
  EXPECT_EQ(plug->Channel(2).PatchLabel->Caption(), u" Banked");
  // Every message of the port is passed on; the one of port 3 is not.
  std::vector<TFakeSynthDriver::TCall> packs = Synth->CallsOf("pack");
  ASSERT_EQ(packs.size(), 4u);
  EXPECT_EQ(packs[0].Arg, 0x0100B2);
  EXPECT_EQ(packs[2].Arg, 0x0005C2);
}

TEST_F(PlugSynthTest, AProgramChangeToThePatchThatPlaysDownloadsNothing) {
  // After a state load, each channel plays the code its saved patch gives:
  // bit 31 forced on for channel 10 and off elsewhere, whatever was saved.
  // A program change to the program that plays then downloads nothing, one
  // to another program downloads once, however often it comes.
  struct Case {
    int Channel;
    std::uint32_t Saved;
    std::uint8_t Program;
    std::size_t Downloads;
  };
  const Case cases[] = {
      {0, 0x00010205, 5, 0}, {0, 0x80010205, 5, 0}, {9, 0x00010205, 5, 0}, {9, 0x80010205, 5, 0},
      {0, 0x00010205, 0, 1}, {0, 0x80010205, 0, 1}, {9, 0x00010205, 0, 1}, {9, 0x80010205, 0, 1},
  };
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  for (const Case& c : cases) {
    std::vector<std::int32_t> patches(16, 0);
    patches[static_cast<std::size_t>(c.Channel)] = static_cast<std::int32_t>(c.Saved);
    LoadState(plug, MakeState(128, 0, 1, "", patches));
    Synth->Log.clear();
    const std::uint8_t change[4] = {static_cast<std::uint8_t>(0xC0 + c.Channel), c.Program, 0, 1};
    for (int i = 0; i < 3; ++i) std::thread([&] { plug->ReceiveMidi(change); }).join();
    EXPECT_EQ(Synth->CallsOf("download").size(), c.Downloads) << "channel " << c.Channel + 1 << ", saved " << std::hex
                                                              << c.Saved << ", program " << std::dec << int(c.Program);
  }
}

TEST_F(PlugSynthTest, DroppedEventsAreCountedAndReported) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  EXPECT_EQ(plug->DroppedEvents(), 0u);
  zt::testing::ClearDebugOutput();
  Synth->DropEvents = true;
  for (std::uint8_t key = 60; key < 65; ++key) {
    const std::uint8_t on[4] = {0x90, key, 100, 1};
    plug->ReceiveMidi(on);
  }
  EXPECT_EQ(plug->DroppedEvents(), 5u);
  // Said once while it happens, and counted when the instance ends.
  auto said = [](const std::string& Text) {
    const std::vector<std::string> lines = zt::testing::DebugOutput();
    return std::count(lines.begin(), lines.end(), Text);
  };
  EXPECT_EQ(said("Zorbi Tavik: memory ran out: MIDI events are being dropped (note-offs are kept)"), 1);
  Destroy(plug);
  EXPECT_EQ(said("Zorbi Tavik: 5 MIDI events were dropped"), 1);
}

TEST_F(PlugSynthTest, MelodicChannelIgnoresTheDrumBitOfItsPatch) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  Synth->Log.clear();
  plug->Channel(0).WantPatch = static_cast<std::int32_t>(0x80010205u);
  plug->Channel(9).WantPatch = 0x00000003;
  plug->SelectChannelPatch(0, false);
  plug->SelectChannelPatch(9, false);
  std::vector<TFakeSynthDriver::TCall> downloads = Synth->CallsOf("download");
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(downloads[0].Arg, 0x00010205);
  EXPECT_EQ(downloads[1].Arg, 0x80000003LL);
  EXPECT_EQ(plug->Channel(9).PatchLabel->Caption(), u" (none)");
  EXPECT_TRUE(Synth->CallsOf("pack").empty());
}

TEST_F(PlugSynthTest, RenderMixesTheSynthesizerAtTheVolumeAndBracketsItWithPhases) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host, 6);
  Synth->Sample = 16384;  // half of full scale
  std::vector<float> in(2 * 512, 0.25f), out(2 * 512, 9.0f);
  host.ClearCalls();
  plug->RenderAudio(in.data(), out.data(), 512);
  EXPECT_EQ(out[0], 0.25f + 0.5f);
  EXPECT_EQ(out[1023], 0.25f + 0.5f);
  std::vector<THostCall> phases = host.OfKind(THostCall::kRenderPhase);
  ASSERT_EQ(phases.size(), 2u);
  EXPECT_EQ(phases[0].ID, 0);
  EXPECT_EQ(phases[1].ID, 1);
  EXPECT_EQ(phases[1].Tag, 6);
  EXPECT_EQ(Synth->CallsOf("play").size(), 1u);  // the events queued at creation
  EXPECT_FALSE(plug->EventsQueued());

  // Volume 0: the synthesizer still renders, Dest equals Source.
  plug->ApplyParameter(0, 0, pf::Set);
  plug->RenderAudio(in.data(), in.data(), 512);
  EXPECT_EQ(in[7], 0.25f);
  EXPECT_EQ(Synth->CallsOf("render").size(), 2u);
  EXPECT_EQ(Synth->CallsOf("play").size(), 1u);
}

TEST_F(PlugSynthTest, ABlockLongerThanTheScratchRendersInPiecesAndTheGuiGrowsIt) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  Synth->Sample = 16384;
  const std::int32_t scratch = plug->ScratchFrames();
  ASSERT_GE(scratch, 4096);
  for (std::int32_t frames : {scratch + 1, 100000}) {
    std::vector<float> in(2 * static_cast<std::size_t>(frames), 0.25f), out(in.size(), 9.0f);
    Synth->Log.clear();
    plug->RenderAudio(in.data(), out.data(), frames);
    // Every frame is mixed, the render call allocated nothing.
    EXPECT_EQ(std::count(out.begin(), out.end(), 0.75f), static_cast<long>(out.size())) << frames;
    EXPECT_EQ(plug->ScratchFrames(), scratch) << frames;
    std::int64_t rendered = 0;
    for (const TFakeSynthDriver::TCall& c : Synth->CallsOf("render")) rendered += c.Arg;
    EXPECT_EQ(rendered, frames);
  }
  // The GUI thread sizes the scratch for the longest block seen, in whole
  // multiples of four frames, and the next render call takes it up.
  plug->HandleMessage(pm::SynthReset, 0, 0);
  std::vector<float> small(2 * 64);
  plug->RenderAudio(small.data(), small.data(), 64);
  EXPECT_EQ(plug->ScratchFrames(), 100000);
  Synth->Log.clear();
  std::vector<float> again(2 * 100000, 0.0f);
  plug->RenderAudio(again.data(), again.data(), 100000);
  ASSERT_EQ(Synth->CallsOf("render").size(), 1u);
}

TEST_F(PlugSynthTest, WithoutASynthesizerRenderOnlyCopiesAndSaysItEnded) {
  Synth->FailCreate = true;
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  ASSERT_FALSE(plug->HasSynth());
  float in[4] = {1, -2, 3, -4}, out[4] = {};
  host.ClearCalls();
  plug->RenderAudio(in, out, 2);
  EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);
  std::vector<THostCall> phases = host.OfKind(THostCall::kRenderPhase);
  ASSERT_EQ(phases.size(), 1u);
  EXPECT_EQ(phases[0].ID, 1);
  // MIDI still drives the meters but changes no patch.
  const std::uint8_t pc[4] = {0xC0, 9, 0, 1};
  plug->ReceiveMidi(pc);
  EXPECT_EQ(plug->Channel(0).WantPatch, 0);
  plug->RenderAudio(in, out, 0);  // an empty block is harmless
}

}  // namespace
}  // namespace zt::test
