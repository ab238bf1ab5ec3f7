// The instrument with its real synthesizer: banks the test writes with libgig
// (instruments on bank MSB and LSB, a drum kit, a patch the bank lacks), the
// downloads and labels that follow, the render path's timing, gain and buffer
// handling, the sink's time arithmetic, a note measured for pitch and level
// through the whole path, damaged banks, and render, MIDI input and
// synthesizer re-creation on three threads at once.
#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

#include "core/synth_sink.h"
#include "platform/dmusic_test_support.h"
#include "support/test_support.h"
#include "tests/core/plug_fixture.h"

namespace zt::test {
namespace {

using host::TRecordingHost;
using namespace zt::test::dmusic;

struct TMidi {
  std::uint8_t Bytes[4];
};
TMidi Msg(std::uint8_t Status, std::uint8_t D1, std::uint8_t D2 = 0, std::uint8_t Port = 1) {
  return TMidi{{Status, D1, D2, Port}};
}

class SynthPlugTest : public PlugTest {
 protected:
  void SetUp() override {
    PlugTest::SetUp();
    WriteStandardBank(Dir / "bank.dls");
    Bank = UnicodeString(u"") + (Dir / "bank.dls").u16string();
  }

  // An instance playing the test's bank.
  TTestPlug* BankPlug(TRecordingHost& Host) {
    TTestPlug* plug = NewPlug(Host);
    plug->SetBankFile(Bank);
    plug->OpenSynthPort();
    return plug;
  }

  static void Send(TTestPlug* Plug, std::initializer_list<TMidi> Messages) {
    for (const TMidi& m : Messages) Plug->ReceiveMidi(m.Bytes);
  }

  // Renders Frames frames in blocks of Block over a silent input.
  static std::vector<float> Render(TTestPlug* Plug, std::int32_t Frames, std::int32_t Block = 512) {
    std::vector<float> out(2 * static_cast<std::size_t>(Frames), 0.0f);
    for (std::int32_t at = 0; at < Frames; at += Block) {
      std::int32_t n = std::min(Block, Frames - at);
      float* p = out.data() + 2 * at;
      Plug->RenderAudio(p, p, n);
    }
    return out;
  }

  static long FirstSound(const std::vector<float>& S) {
    for (std::size_t f = 0; 2 * f + 1 < S.size(); ++f)
      if (S[2 * f] != 0.0f || S[2 * f + 1] != 0.0f) return static_cast<long>(f);
    return -1;
  }

  TempDir Dir;
  UnicodeString Bank;
};

// ---------------------------------------------------------------------------
// Bank, downloads and labels

TEST_F(SynthPlugTest, BankInstrumentsAreListedDownloadedAndLabelled) {
  TRecordingHost host;
  TTestPlug* plug = BankPlug(host);
  ASSERT_TRUE(plug->HasSynth());
  EXPECT_EQ(Editor(plug).DLSLabel->Caption(), u" bank");
  const TDMPatchList& patches = plug->Patches();
  ASSERT_EQ(patches.size(), 5u);
  EXPECT_EQ(patches[1].Patch, 0x00010205);
  EXPECT_EQ(patches[1].Name, "Lead One");
  EXPECT_EQ(static_cast<std::uint32_t>(patches[4].Patch), 0x80000000u);
  EXPECT_EQ(plug->Channel(0).PatchLabel->Caption(), u" Piano Zero");
  EXPECT_EQ(plug->Channel(9).PatchLabel->Caption(), u" Kit");
  EXPECT_TRUE(plug->Channel(0).Instrument);
  EXPECT_TRUE(plug->Channel(9).Instrument);
  EXPECT_EQ(host.LockFaults(), 0);

  struct Case {
    const char* What;
    std::vector<TMidi> Select;
    int Channel;
    std::int32_t Want;
    bool Downloaded;
    const char16_t* Label;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"bank MSB 1, LSB 2, program 5", {Msg(0xB2, 0, 1), Msg(0xB2, 32, 2), Msg(0xC2, 5)}, 2, 0x00010205, true,
       u" Lead One"},
      {"a program the bank lacks", {Msg(0xC1, 9)}, 1, 0x00000009, false, u" (none)"},
      {"program 5 without its bank", {Msg(0xC4, 5)}, 4, 0x00000005, false, u" (none)"},
      {"the drum channel's kit", {Msg(0xC9, 0)}, 9, static_cast<std::int32_t>(0x80000000u), true, u" Kit"},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (const TMidi& m : c.Select) std::thread([&] { plug->ReceiveMidi(m.Bytes); }).join();
    TChanInfo& chan = plug->Channel(c.Channel);
    EXPECT_EQ(chan.WantPatch, c.Want) << c.What;
    EXPECT_EQ(static_cast<bool>(chan.Instrument), c.Downloaded) << c.What;
    Tick();  // the label follows on the GUI thread
    ShowEditor(plug);
    EXPECT_EQ(plug->Channel(c.Channel).PatchLabel->Caption(), c.Label) << c.What;
    plug->HandleMessage(pm::EditorShow, 0, 0);
  }

  // The same program again, with unchanged bank bytes, downloads nothing.
  IDirectMusicDownloadedInstrument* before = plug->Channel(2).Instrument.Get();
  Send(plug, {Msg(0xC2, 5)});
  EXPECT_EQ(plug->Channel(2).Instrument.Get(), before);
  EXPECT_EQ(host.LockFaults(), 0);
  EXPECT_FALSE(host.Locked());
}

TEST_F(SynthPlugTest, DownloadedPatchesSoundAndMissingOnesStaySilent) {
  TRecordingHost host;
  TTestPlug* plug = BankPlug(host);
  Render(plug, 512);  // the channels' bank and program events
  struct Case {
    const char* What;
    std::vector<TMidi> Play;
    bool Sounds;
  };
  const std::vector<Case> cases = {
      {"channel 1 program 0", {Msg(0x90, 60, 100)}, true},
      {"channel 3 bank 1/2 program 5", {Msg(0xB2, 0, 1), Msg(0xB2, 32, 2), Msg(0xC2, 5), Msg(0x92, 60, 100)}, true},
      {"channel 2 program 9, not in the bank", {Msg(0xC1, 9), Msg(0x91, 60, 100)}, false},
      {"channel 10 key 36 of the kit", {Msg(0x99, 36, 100)}, true},
      {"another MIDI port", {Msg(0x90, 60, 100, 2)}, false},
  };
  for (const Case& c : cases) {
    for (const TMidi& m : c.Play) plug->ReceiveMidi(m.Bytes);
    EXPECT_EQ(FirstSound(Render(plug, 2048)) >= 0, c.Sounds) << c.What;
    for (int ch = 0; ch < 16; ++ch) Send(plug, {Msg(static_cast<std::uint8_t>(0xB0 + ch), 120, 0)});  // sound off
    Render(plug, 1024);
  }
}

TEST_F(SynthPlugTest, DamagedBanksLeaveNoInstrumentsAndNoCrash) {
  std::vector<char> good;
  {
    std::ifstream in(Dir / "bank.dls", std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(good.size(), 200u);
  std::vector<char> corrupt = good;
  for (std::size_t i = 12; i < 200; ++i) corrupt[i] = static_cast<char>(0xA5 ^ i);
  std::vector<char> bigSize = good;
  bigSize[4] = bigSize[5] = bigSize[6] = static_cast<char>(0x7F);
  struct Case {
    const char* Name;
    std::vector<char> Bytes;
  };
  const std::vector<Case> cases = {
      {"truncated.dls", std::vector<char>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"header-only.dls", std::vector<char>(good.begin(), good.begin() + 12)},
      {"corrupt.dls", corrupt},
      {"wrong-size.dls", bigSize},
      {"empty.dls", {}},
  };
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  for (const Case& c : cases) {
    std::ofstream(Dir / c.Name, std::ios::binary).write(c.Bytes.data(), static_cast<std::streamsize>(c.Bytes.size()));
    plug->SetBankFile(UnicodeString(u"") + (Dir / c.Name).u16string());
    plug->OpenSynthPort();
    EXPECT_TRUE(plug->HasSynth()) << c.Name;
    EXPECT_TRUE(plug->Patches().empty()) << c.Name;
    EXPECT_EQ(plug->Channel(0).PatchLabel->Caption(), u" (none)") << c.Name;
    EXPECT_FALSE(plug->Channel(0).Instrument) << c.Name;
    Send(plug, {Msg(0x90, 60, 100)});
    EXPECT_EQ(FirstSound(Render(plug, 2048)), -1) << c.Name;
  }
}

// ---------------------------------------------------------------------------
// Render path

TEST_F(SynthPlugTest, EventsSoundAtTheFirstFrameOfTheNextBlock) {
  TRecordingHost host;
  TTestPlug* plug = BankPlug(host);
  Render(plug, 1024);
  for (std::int32_t block : {512, 300, 64}) {
    Send(plug, {Msg(0x90, 60, 127)});
    std::vector<float> first = Render(plug, block, block);
    // The note-on was packed at the time the previous block ended: it plays
    // from the start of this one, within the engine's 64-frame step (the
    // first samples of the attack may still round to 0).
    long at = FirstSound(first);
    EXPECT_GE(at, 0) << block;
    EXPECT_LT(at, 64) << block;
    Send(plug, {Msg(0xB0, 120, 0)});
    Render(plug, 1024);
    // An event packed while nothing renders waits for the next block.
    EXPECT_EQ(FirstSound(Render(plug, block, block)), -1) << block;
  }
}

TEST_F(SynthPlugTest, VolumeScalesTheSynthesizersSamplesAndSourceIsKept) {
  // Without effects the synthesizer is deterministic: the same note in
  // instances at different volumes gives the same 16-bit samples.
  auto play = [&](int Volume, float Input, bool InPlace) {
    TRecordingHost host;
    TTestPlug* plug = BankPlug(host);
    plug->ApplyParameter(0, Volume, pf::Set);
    Render(plug, 512);
    Send(plug, {Msg(0x90, 64, 127)});
    const std::int32_t frames = 4096;
    std::vector<float> source(2 * frames, Input), dest(2 * frames, -7.0f);
    if (InPlace) {
      plug->RenderAudio(source.data(), source.data(), frames);
      dest = source;
    } else {
      plug->RenderAudio(source.data(), dest.data(), frames);
    }
    std::int64_t pos = plug->SynthRecord()->SamplePos;
    Destroy(plug);
    return std::make_pair(dest, pos);
  };
  auto [unity, unityPos] = play(128, 0.0f, false);
  ASSERT_GT(std::fabs(*std::max_element(unity.begin(), unity.end())), 0.01f);
  // Volume 128 is a gain of exactly 1/32768: every sample is a 16-bit value.
  for (float v : unity) ASSERT_EQ(v * 32768.0f, std::nearbyint(v * 32768.0f));

  auto [loud, loudPos] = play(160, 0.0f, false);
  const float gain160 = static_cast<float>((std::exp(1.25 * std::log(11.0)) - 1.0) * 0.1);
  for (std::size_t i = 0; i < unity.size(); i += 97) EXPECT_NEAR(loud[i], unity[i] * gain160, 1e-6f) << i;

  // Volume 0: Dest is Source, the synthesizer still renders and time moves on.
  auto [muted, mutedPos] = play(0, 0.25f, false);
  for (float v : muted) ASSERT_EQ(v, 0.25f);
  EXPECT_EQ(mutedPos, unityPos);
  EXPECT_EQ(mutedPos, 512 + 4096);

  // Source and Dest the same buffer: Source + samples x gain, as with two buffers.
  auto [apart, apartPos] = play(128, 0.125f, false);
  auto [same, samePos] = play(128, 0.125f, true);
  EXPECT_EQ(apart, same);
  for (std::size_t i = 0; i < unity.size(); i += 89) EXPECT_FLOAT_EQ(apart[i], 0.125f + unity[i]);
}

TEST_F(SynthPlugTest, AnyBlockSizeRendersTheSameStream) {
  const std::int32_t total = 102400;
  auto stream = [&](const std::vector<std::int32_t>& Blocks) {
    TRecordingHost host;
    TTestPlug* plug = BankPlug(host);
    Render(plug, 512);
    Send(plug, {Msg(0x90, 60, 110), Msg(0x91, 67, 90)});
    std::vector<float> out(2 * total, 0.0f);
    std::int32_t at = 0;
    for (std::size_t i = 0; at < total; ++i) {
      std::int32_t n = std::min(Blocks[i % Blocks.size()], total - at);
      plug->RenderAudio(out.data() + 2 * at, out.data() + 2 * at, n);
      at += n;
      if (i % 4096 == 0) host.ClearCalls();
    }
    std::int32_t scratch = plug->ScratchFrames();
    Destroy(plug);
    return std::make_pair(out, scratch);
  };
  std::vector<std::int32_t> growing;
  for (std::int32_t n = 1; n <= 160; ++n) growing.push_back(n);
  auto [reference, refScratch] = stream({512});
  ASSERT_GE(FirstSound(reference), 0);
  for (const auto& [what, blocks] : std::vector<std::pair<const char*, std::vector<std::int32_t>>>{
           {"1", {1}}, {"511", {511}}, {"4096", {4096}}, {"100000", {100000}}, {"growing", growing}}) {
    auto [out, scratch] = stream(blocks);
    EXPECT_EQ(out, reference) << what;
    // Longer blocks are rendered through the scratch in pieces.
    EXPECT_EQ(scratch, refScratch) << what;
  }
}

TEST_F(SynthPlugTest, EventsBeyondOneEventBufferAllArrive) {
  // The event buffer holds some 680 events; more than that between two
  // render calls are played in several buffers, none dropped.
  TRecordingHost host;
  TTestPlug* plug = BankPlug(host);
  Render(plug, 512);
  for (int i = 0; i < 1500; ++i) Send(plug, {Msg(0xB0, 7, static_cast<std::uint8_t>(100 + i % 20))});
  Send(plug, {Msg(0x90, 60, 120)});
  EXPECT_GE(FirstSound(Render(plug, 1024)), 0);
  EXPECT_EQ(DroppedSynthEvents(plug->SynthRecord()), 0u);
}

TEST_F(SynthPlugTest, ABurstOfTwentyThousandEventsInOneBlockEndsEveryNote) {
  // 1,000 note-ons over the fifteen melodic channels, 18,000 controllers and
  // the 1,000 note-offs, all from the MIDI thread before one render call.
  TRecordingHost host;
  TTestPlug* plug = BankPlug(host);
  Render(plug, 512);
  auto note = [](int I, bool On) {
    int ch = I % 15;
    if (ch >= 9) ++ch;
    return Msg(static_cast<std::uint8_t>((On ? 0x90 : 0x80) + ch), static_cast<std::uint8_t>(24 + (I / 15) % 96),
               On ? 100 : 0);
  };
  std::vector<TMidi> burst;
  for (int i = 0; i < 1000; ++i) burst.push_back(note(i, true));
  for (int i = 0; i < 18000; ++i)
    burst.push_back(
        Msg(static_cast<std::uint8_t>(0xB0 + i % 16), i % 2 ? 11 : 1, static_cast<std::uint8_t>(64 + i % 64)));
  for (int i = 0; i < 1000; ++i) burst.push_back(note(i, false));
  std::thread([&] {
    for (const TMidi& m : burst) plug->ReceiveMidi(m.Bytes);
  }).join();

  // The synthesizer takes the burst in as fast as its voices allow; the
  // bank's notes end a few milliseconds after their release, so the second
  // second is silent.
  std::vector<float> out = Render(plug, 2 * 44100);
  ASSERT_GE(FirstSound(out), 0);
  long last = -1;
  for (std::size_t f = 0; 2 * f + 1 < out.size(); ++f)
    if (out[2 * f] != 0.0f || out[2 * f + 1] != 0.0f) last = static_cast<long>(f);
  EXPECT_LT(last, 44100);
  EXPECT_EQ(DroppedSynthEvents(plug->SynthRecord()), 0u);
}

TEST_F(SynthPlugTest, ABurstLargerThanThePortTakesAtOnceWaitsAndStaysInOrder) {
  // 50,000 controllers, more than the port queues at once, then a note: the
  // rest waits for the next blocks, in order, so the note comes last and
  // ends.
  TRecordingHost host;
  TTestPlug* plug = BankPlug(host);
  Render(plug, 512);
  std::thread([&] {
    for (int i = 0; i < 50000; ++i) {
      const TMidi m = Msg(0xB0, 1, static_cast<std::uint8_t>(i % 128));
      plug->ReceiveMidi(m.Bytes);
    }
    Send(plug, {Msg(0x90, 60, 100), Msg(0x80, 60)});
  }).join();
  EXPECT_EQ(FirstSound(Render(plug, 512)), -1);  // still taking the controllers
  std::vector<float> out = Render(plug, 44100);
  long first = FirstSound(out), last = -1;
  for (std::size_t f = 0; 2 * f + 1 < out.size(); ++f)
    if (out[2 * f] != 0.0f || out[2 * f + 1] != 0.0f) last = static_cast<long>(f);
  EXPECT_GE(first, 0);
  EXPECT_LT(last, 22050);
  EXPECT_EQ(DroppedSynthEvents(plug->SynthRecord()), 0u);
}

// ---------------------------------------------------------------------------
// The sink

TEST_F(SynthPlugTest, SinkTimeArithmetic) {
  struct Case {
    std::int32_t Rate;
    LONGLONG Samples;
    REFERENCE_TIME Ref;
  };
  const Case cases[] = {
      {48000, 48000, 10000000}, {48000, 1, 208}, {44100, 44100, 10000000}, {44100, 1024, 232200}, {44100, 1, 227},
  };
  for (const Case& c : cases) {
    TSynthRenderer record;
    record.Rate = c.Rate;
    record.RefTimePerSample = 10000000.0 / c.Rate;
    auto* sink = new CDirectMusicSynthSink(&record);
    REFERENCE_TIME ref = 0;
    LONGLONG samples = 0;
    EXPECT_EQ(sink->SampleToRefTime(c.Samples, &ref), S_OK);
    EXPECT_EQ(ref, c.Ref) << c.Rate << " " << c.Samples;
    EXPECT_EQ(sink->RefTimeToSample(c.Ref, &samples), S_OK);
    EXPECT_EQ(samples, c.Samples) << c.Rate << " " << c.Ref;
    // Without Init there is no synthesizer: nothing renders, the position stays.
    std::int16_t pcm[2 * 64] = {};
    sink->RenderFrames(pcm, 64);
    EXPECT_EQ(record.SamplePos, 0);
    DWORD size = 0;
    EXPECT_EQ(sink->GetDesiredBufferSize(&size), S_OK);
    EXPECT_EQ(size, 2048u);
    IReferenceClock* clock = reinterpret_cast<IReferenceClock*>(1);
    EXPECT_EQ(sink->GetLatencyClock(&clock), E_NOTIMPL);
    EXPECT_EQ(clock, nullptr);
    sink->Release();
  }

  // Through the instance at 44100 Hz: two blocks of 512.
  TRecordingHost host;
  TTestPlug* plug = BankPlug(host);
  Render(plug, 1024);
  EXPECT_EQ(plug->SynthRecord()->SamplePos, 1024);
  EXPECT_EQ(plug->SynthRecord()->RefTime, 232200);
  // A reset (message 2) starts the position again; the rate message opens a
  // synthesizer at the new rate.
  plug->HandleMessage(pm::SynthReset, 0, 0);
  EXPECT_EQ(plug->SynthRecord()->SamplePos, 0);
  plug->HandleMessage(pm::SampleRate, 0, 48000);
  EXPECT_EQ(plug->SynthRecord()->Rate, 48000);
  Render(plug, 480);
  EXPECT_EQ(plug->SynthRecord()->RefTime, 100000);
}

TEST_F(SynthPlugTest, ANoteHasItsPitchAndItsLevelFollowsTheVolume) {
  // The sine of the bank has a period of 100 samples at its unity note 60:
  // 441 Hz. Key 69 is nine semitones up.
  TRecordingHost host;
  TTestPlug* plug = BankPlug(host);
  Render(plug, 512);
  Send(plug, {Msg(0x90, 69, 127)});
  Render(plug, 4096);  // past the attack
  std::vector<float> s = Render(plug, 44100);
  // Frequency from the first and last upward zero crossings, interpolated.
  double first = -1, last = -1;
  int periods = -1;
  for (std::size_t f = 1; 2 * f < s.size(); ++f) {
    float a = s[2 * f - 2], b = s[2 * f];
    if (a < 0 && b >= 0) {
      double t = static_cast<double>(f - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      ++periods;
    }
  }
  ASSERT_GT(periods, 100);
  double hz = periods / (last - first) * 44100;
  double cents = 1200 * std::log2(hz / (441.0 * std::pow(2.0, 9 / 12.0)));
  EXPECT_NEAR(cents, 0, 3) << hz << " Hz";

  // The level: the RMS at volume 96 against 128 is the ratio of their gains.
  double rms128 = 0;
  for (std::size_t i = 0; i < s.size(); i += 2) rms128 += double(s[i]) * s[i];
  plug->ApplyParameter(0, 96, pf::Set);
  std::vector<float> quiet = Render(plug, 44100);
  double rms96 = 0;
  for (std::size_t i = 0; i < quiet.size(); i += 2) rms96 += double(quiet[i]) * quiet[i];
  double expected = (std::exp(0.75 * std::log(11.0)) - 1.0) * 0.1;
  EXPECT_NEAR(std::sqrt(rms96 / rms128), expected, 0.01);
}

// ---------------------------------------------------------------------------
// Threads

TEST_F(SynthPlugTest, RenderMidiAndRecreationOnThreeThreads) {
  WriteStandardBank(Dir / "other.dls");
  TRecordingHost host;
  TTestPlug* plug = BankPlug(host);
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::thread audio([&] {
    std::vector<float> buf(2 * 256);
    while (!stop) {
      std::fill(buf.begin(), buf.end(), 0.5f);
      plug->RenderAudio(buf.data(), buf.data(), 256);
      ++blocks;
    }
  });
  std::thread midi([&] {
    for (int i = 0; i < 4000; ++i) {
      std::uint8_t ch = static_cast<std::uint8_t>(i % 4);
      const std::uint8_t on[4] = {static_cast<std::uint8_t>(0x90 + ch), static_cast<std::uint8_t>(48 + i % 24), 100, 1};
      const std::uint8_t bank[4] = {static_cast<std::uint8_t>(0xB0 + ch), 0, static_cast<std::uint8_t>(i % 2), 1};
      const std::uint8_t program[4] = {static_cast<std::uint8_t>(0xC0 + ch), static_cast<std::uint8_t>(i % 6), 0, 1};
      const std::uint8_t off[4] = {static_cast<std::uint8_t>(0x80 + ch), static_cast<std::uint8_t>(48 + i % 24), 0, 1};
      plug->ReceiveMidi(on);
      if (i % 7 == 0) plug->ReceiveMidi(bank);
      if (i % 5 == 0) plug->ReceiveMidi(program);
      plug->ReceiveMidi(off);
    }
  });
  for (int i = 0; i < 30; ++i) {
    plug->SetEffectFlags(i % 4);
    plug->SetBankFile(UnicodeString(u"") + (Dir / (i % 2 ? "other.dls" : "bank.dls")).u16string());
    if (i % 3 == 0)
      plug->HandleMessage(pm::SampleRate, 0, i % 2 ? 48000 : 44100);
    else
      plug->OpenSynthPort();
    plug->SelectChannelPatch(i % 16, true);
    Tick();
  }
  midi.join();
  stop = true;
  audio.join();
  EXPECT_GT(blocks.load(), 0);
  EXPECT_EQ(host.LockFaults(), 0);
  EXPECT_FALSE(host.Locked());
  ASSERT_TRUE(plug->HasSynth());
  EXPECT_EQ(DroppedSynthEvents(plug->SynthRecord()), 0u);
  // Still playing after all that.
  for (int ch = 0; ch < 16; ++ch) Send(plug, {Msg(static_cast<std::uint8_t>(0xB0 + ch), 120, 0)});
  Send(plug, {Msg(0xC0, 0), Msg(0x90, 60, 100)});
  EXPECT_GE(FirstSound(Render(plug, 2048)), 0);
}

}  // namespace
}  // namespace zt::test
