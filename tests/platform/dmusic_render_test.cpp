// DirectMusic rendering: downloaded DLS instruments sound at the sample
// position of their events, patches resolve through bank select and program
// change to downloaded instruments only, the DLS region data is honoured,
// effects follow the port's flags, the default SoundFont plays, and the
// render thread runs against downloads and events from other threads.
#include <atomic>
#include <thread>

#include "platform/dmusic_test_support.h"
#include "support/test_support.h"

namespace {

using namespace zt::test::dmusic;
using zt::test::TempDir;

class DirectMusicRender : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStandardBank(FDir / "bank.dls");
    S.Open();
    Bank = S.Load(FDir / "bank.dls");
    ASSERT_TRUE(Bank);
  }

  TempDir FDir;
  Studio S;
  ComPtr<IDirectMusicCollection> Bank;
};

TEST_F(DirectMusicRender, NoteSoundsAtItsSamplePositionWithin64Frames) {
  auto piano = S.Download(Bank.Get(), Patch(0, 0, 0));
  S.Send({Program(0, 0)});
  S.Render(256);  // the program change is applied

  for (LONGLONG at : {0, 300, 1000}) {
    S.Send({NoteOn(0, 60)}, at);
    auto out = S.Render(1024);
    auto next = S.Render(512);  // an onset may fall into the next block
    out.insert(out.end(), next.begin(), next.end());
    long first = FirstSound(out);
    EXPECT_GE(first, at) << "onset " << at;
    EXPECT_LE(first, at + 64) << "onset " << at;
    S.Send({NoteOff(0, 60), Control(0, 120, 0)});  // all sound off
    auto tail = S.Render(1024);
    EXPECT_EQ(FirstSound(tail, 512), -1);
  }

  // An event later than the block waits for its block.
  S.Send({NoteOn(0, 60)}, 2048 + 100);
  EXPECT_EQ(FirstSound(S.Render(2048)), -1);
  long first = FirstSound(S.Render(1024));
  EXPECT_GE(first, 100);
  EXPECT_LE(first, 164);
}

TEST_F(DirectMusicRender, OnlyDownloadedPatchesSound) {
  auto piano = S.Download(Bank.Get(), Patch(0, 0, 0));
  auto lead = S.Download(Bank.Get(), Patch(1, 2, 5));
  struct Case {
    const char* What;
    std::vector<DWORD> Select;
    int Key;
    bool Sounds;
  };
  const std::vector<Case> cases = {
      {"bank 0 program 0", {Program(0, 0)}, 60, true},
      {"program 1 is not downloaded", {Program(0, 1)}, 60, false},
      {"program 5 without its bank", {Program(0, 5)}, 60, false},
      {"program 5 with MSB only", {Control(0, 0, 1), Program(0, 5)}, 60, false},
      {"bank 1/2 program 5", {Control(0, 0, 1), Control(0, 32, 2), Program(0, 5)}, 60, true},
      {"bank 1/2 program 5 outside its keys", {Control(0, 0, 1), Control(0, 32, 2), Program(0, 5)}, 80, false},
      {"bank select waits for the program change", {Control(0, 0, 0), Control(0, 32, 0)}, 60, true},
      {"back to bank 0 program 0", {Control(0, 0, 0), Control(0, 32, 0), Program(0, 0)}, 60, true},
  };
  for (const Case& c : cases) {
    S.Send(c.Select);
    S.Send({NoteOn(0, c.Key)});
    auto out = S.Render(2048);
    EXPECT_EQ(FirstSound(out) >= 0, c.Sounds) << c.What;
    S.Send({Control(0, 120, 0)});
    S.Render(512);
  }
}

TEST_F(DirectMusicRender, ChannelTenPlaysTheDrumKitOtherChannelsItsMelodicTwin) {
  auto kit = S.Download(Bank.Get(), Patch(0, 0, 0, true));
  // Channel 10 starts on drum kit 0; its keys are 35..40.
  S.Send({NoteOn(9, 36)});
  EXPECT_GE(FirstSound(S.Render(2048)), 0);
  S.Send({Control(9, 120, 0), NoteOn(9, 60)});
  EXPECT_EQ(FirstSound(S.Render(2048), 64), -1);
  // Channel 1 asks for melodic program 0, which is not downloaded.
  S.Send({Program(0, 0), NoteOn(0, 36)});
  EXPECT_EQ(FirstSound(S.Render(2048)), -1);
}

TEST_F(DirectMusicRender, UnloadSilencesAndForeignOrStaleInstrumentsAreRefused) {
  auto piano = S.Download(Bank.Get(), Patch(0, 0, 0));
  S.Send({Program(0, 0), NoteOn(0, 60)});
  EXPECT_GE(FirstSound(S.Render(1024)), 0);
  S.Send({Control(0, 120, 0)});
  S.Render(512);

  ASSERT_EQ(S.Port->UnloadInstrument(piano.Get()), S_OK);
  EXPECT_EQ(S.Port->UnloadInstrument(piano.Get()), DMUS_E_NOT_DOWNLOADED_TO_PORT);
  S.Send({NoteOn(0, 60)});
  EXPECT_EQ(FirstSound(S.Render(1024)), -1);

  // An instrument of another port, and one whose port is gone: refused, no crash.
  Studio other;
  other.Open();
  auto foreign = other.Download(other.Load(FDir / "bank.dls").Get(), Patch(0, 0, 0));
  EXPECT_EQ(S.Port->UnloadInstrument(foreign.Get()), DMUS_E_NOT_DOWNLOADED_TO_PORT);
  other.Port = nullptr;
  other.Sink->Release();
  other.Sink = nullptr;
  EXPECT_EQ(S.Port->UnloadInstrument(foreign.Get()), DMUS_E_NOT_DOWNLOADED_TO_PORT);

  // Downloading again after an unload plays again.
  auto again = S.Download(Bank.Get(), Patch(0, 0, 0));
  S.Send({Control(0, 120, 0), Program(0, 0), NoteOn(0, 60)});
  EXPECT_GE(FirstSound(S.Render(1024)), 0);
}

TEST_F(DirectMusicRender, RegionGainAndUnityNoteAreHonoured) {
  auto piano = S.Download(Bank.Get(), Patch(0, 0, 0));
  auto soft = S.Download(Bank.Get(), Patch(0, 0, 1));
  auto high = S.Download(Bank.Get(), Patch(0, 0, 2));
  auto play = [&](int Prog, int Key) {
    S.Send({Control(0, 120, 0), Program(0, Prog), NoteOn(0, Key, 127)});
    S.Render(4096);  // past the attack
    return S.Render(4410);
  };
  auto loud = play(0, 60);
  auto quiet = play(1, 60);
  ASSERT_GT(Rms(loud), 100);
  EXPECT_NEAR(Rms(quiet) / Rms(loud), 0.501, 0.03);  // -6 dB

  // The sine has a period of 100 samples at its unity note: 441 Hz.
  EXPECT_NEAR(Crossings(loud), 88, 2);
  EXPECT_NEAR(Crossings(play(0, 72)), 176, 3);  // an octave up
  EXPECT_NEAR(Crossings(play(2, 72)), 88, 2);   // unity note 72
}

// Channels start with the General MIDI reverb send (controller 91 at 40) and
// no chorus send, as DirectMusic's channels do.
TEST_F(DirectMusicRender, ReverbOnlyWhenThePortAsksForIt) {
  auto tailOf = [&](DWORD Effects) {
    Studio s;
    s.Open(44100, Effects);
    auto bank = s.Load(FDir / "bank.dls");
    auto piano = s.Download(bank.Get(), Patch(0, 0, 0));
    s.Send({Program(0, 0), NoteOn(0, 60, 127)});
    s.Render(8192);
    s.Send({Control(0, 120, 0)});  // voices stop at once; only an effect rings on
    s.Render(256);
    return Rms(s.Render(4096));
  };
  EXPECT_EQ(tailOf(0), 0.0);
  EXPECT_GT(tailOf(DMUS_EFFECT_REVERB), 1.0);
}

TEST_F(DirectMusicRender, ChorusChangesTheSoundOnlyWhenAsked) {
  auto notes = [&](DWORD Effects) {
    Studio s;
    s.Open(44100, Effects);
    auto bank = s.Load(FDir / "bank.dls");
    auto piano = s.Download(bank.Get(), Patch(0, 0, 0));
    s.Send({Program(0, 0), Control(0, 93, 127), NoteOn(0, 60, 127)});
    return s.Render(8192);
  };
  auto dry1 = notes(0), dry2 = notes(0), chorus = notes(DMUS_EFFECT_CHORUS);
  EXPECT_EQ(dry1, dry2);  // deterministic without effects
  EXPECT_NE(dry1, chorus);
}

TEST(DirectMusicRenderDefault, GeneralMidiSoundFontPlaysWithoutFileAccessWhileRendering) {
  if (!std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) GTEST_SKIP() << "no TimGM6mb.sf2";
  Studio s;
  s.Open();
  auto gm = s.Load("/usr/share/sounds/sf2/TimGM6mb.sf2");
  ASSERT_TRUE(gm);
  auto refused = zt::platform::dmusic::RefusedRenderThreadOpens();
  auto piano = s.Download(gm.Get(), Patch(0, 0, 0));
  auto kit = s.Download(gm.Get(), Patch(0, 0, 0, true));
  s.Send({Program(0, 0), NoteOn(0, 60), NoteOn(9, 38)});
  auto out = s.Render(4096);
  EXPECT_GE(FirstSound(out), 0);
  EXPECT_LE(FirstSound(out), 64);
  // A later download while the port renders, then a program change to it.
  auto organ = s.Download(gm.Get(), Patch(0, 0, 19));
  s.Send({Control(0, 120, 0), Program(1, 19), NoteOn(1, 60)});
  EXPECT_GE(FirstSound(s.Render(4096)), 0);
  // A program not downloaded stays silent, however many the font has.
  s.Send({Control(1, 120, 0), Control(0, 120, 0), Control(9, 120, 0), Program(2, 40), NoteOn(2, 60)});
  s.Render(256);
  EXPECT_EQ(FirstSound(s.Render(4096)), -1);
  EXPECT_EQ(zt::platform::dmusic::RefusedRenderThreadOpens(), refused);
}

TEST(DirectMusicRenderSoundFont, DownloadsShareTheCollectionsSamplesAndEachPlaysItsPreset) {
  // Four melodic presets whose waves differ in pitch, and a drum kit.
  TempDir dir;
  std::vector<InstrumentSpec> ins;
  for (int p = 0; p < 4; ++p)
    ins.push_back({"Melodic " + std::to_string(p), 0, 0, p, false, {RegionSpec{0, 127, 0, 127, p}}});
  ins.push_back({"Kit", 0, 0, 0, true, {RegionSpec{35, 40, 0, 127, 4}}});
  WriteSf2(dir / "font.sf2", {Sine(40, 50), Sine(60, 50), Sine(80, 50), Sine(100, 50), Sine(50, 50)}, ins);
  Studio s;
  s.Open();
  auto font = s.Load(dir / "font.sf2");
  ASSERT_TRUE(font);

  // Each sample is read once, at the first download that plays it, and
  // then shared by every later download, on this port or another.
  const std::uint64_t reads = zt::platform::dmusic::SoundFontSampleReads();
  EXPECT_EQ(zt::platform::dmusic::SoundFontSampleReads(), reads);
  std::vector<ComPtr<IDirectMusicDownloadedInstrument>> held;
  for (int round = 0; round < 3; ++round) {
    held.clear();  // letting go of a download unloads it
    for (int p = 0; p < 4; ++p) held.push_back(s.Download(font.Get(), Patch(0, 0, p)));
    held.push_back(s.Download(font.Get(), Patch(0, 0, 0, true)));
    EXPECT_EQ(zt::platform::dmusic::SoundFontSampleReads() - reads, 5u) << "round " << round;
  }
  Studio other;
  other.Open();
  auto elsewhere = other.Download(font.Get(), Patch(0, 0, 2));
  EXPECT_TRUE(elsewhere);
  EXPECT_EQ(zt::platform::dmusic::SoundFontSampleReads() - reads, 5u);

  // Each program plays its own preset: the pitch of its wave.
  for (int p = 0; p < 4; ++p) {
    s.Send({Program(0, p), NoteOn(0, 60, 127)});
    s.Render(2048);
    auto out = s.Render(4410);
    const int period = 40 + 20 * p;
    EXPECT_NEAR(Crossings(out), 2 * 4410 / period, 4) << "program " << p;
    s.Send({Control(0, 120, 0)});
    s.Render(1024);
  }
  s.Send({NoteOn(9, 36)});
  EXPECT_GE(FirstSound(s.Render(2048)), 0);
}

// The render thread renders while another thread downloads, unloads and
// plays events; run under ThreadSanitizer this shows that only the render
// thread touches the engine.
TEST_F(DirectMusicRender, RendersWhileOtherThreadsDownloadAndPlay) {
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  IDirectMusicSynth* synth = S.Sink->Synth;
  std::thread render([&] {
    std::vector<short> out(512);
    LONGLONG pos = 0;
    while (!stop.load()) {
      std::fill(out.begin(), out.end(), 0);
      EXPECT_EQ(synth->Render(out.data(), 256, pos), S_OK);
      pos += 256;
      blocks.fetch_add(1);
    }
  });
  ComPtr<IDirectMusicBuffer> buffer;
  DMUS_BUFFERDESC bd{sizeof(DMUS_BUFFERDESC), 0, KSDATAFORMAT_SUBTYPE_DIRECTMUSIC, 4096};
  ASSERT_EQ(S.Music->CreateMusicBuffer(&bd, buffer.ReleaseAndGetAddressOf(), nullptr), S_OK);
  for (int i = 0; i < 200; ++i) {
    auto d = S.Download(Bank.Get(), Patch(0, 0, i % 3));
    ASSERT_EQ(buffer->PackStructured(0, 0, Program(0, i % 3)), S_OK);
    ASSERT_EQ(buffer->PackStructured(0, 0, NoteOn(0, 60 + i % 12)), S_OK);
    ASSERT_EQ(S.Port->PlayBuffer(buffer.Get()), S_OK);
    ASSERT_EQ(buffer->Flush(), S_OK);
    if (i % 2) {
      EXPECT_EQ(S.Port->UnloadInstrument(d.Get()), S_OK);
    }
  }
  // Let the render thread take up what is queued before stopping it.
  int seen = blocks.load();
  while (blocks.load() < seen + 4) std::this_thread::yield();
  stop = true;
  render.join();
  EXPECT_GT(blocks.load(), 0);
}

}  // namespace
