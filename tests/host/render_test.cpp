// zthost render, run in this process against the built plug-in: the WAV it
// writes (length, format, rate, RF64 past a plain file's limit), where each
// event's sound starts (at its own frame, at any block size), where the song
// ends, the options that reach the instance, the patches it warns about, the
// banks it takes, a burst of events with none dropped, a saved port that is
// gone, the clear failures for bad input and output, and, where
// the FluidSynth program is installed, a comparison with its own render of
// the same file.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/host_test_support.h"
#include "lib/render_command.h"
#include "lib/state_file.h"
#include "platform/dmusic_test_support.h"
#include "support/test_support.h"
#include "win/kernel.h"
#include "win/testing.h"

namespace zt::test {
namespace {

// How late after its event frame a note may be heard: the synthesizer starts
// voices at its 64-frame steps, and the test sine rises from 0 over a few
// samples before the first one that is not silent.
constexpr long kStep = 64 + 8;

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dmusic::WriteStandardBank(Dir / "bank.dls");
    // Program 0 and a note from 1.0 s to 1.5 s on channel 1.
    WriteMidi(Dir / "one.mid", {{{0, {0xC0, 0}}, {960, {0x90, 60, 100}}, {1440, {0x80, 60, 0}}}});
  }
  std::string P(const char* Name) const { return (Dir / Name).string(); }
  TempDir Dir;
};

TEST_F(RenderTest, WritesTheWholeSongWithEachEventAtItsOwnFrame) {
  struct Case {
    std::vector<std::string> Options;
    int Rate;
    int Format;
  };
  const Case cases[] = {
      {{}, 44100, SF_FORMAT_FLOAT},
      {{"--block", "1000", "--pcm16"}, 44100, SF_FORMAT_PCM_16},
      {{"--rate", "48000", "--block", "64"}, 48000, SF_FORMAT_FLOAT},
      {{"--block", "65536"}, 44100, SF_FORMAT_FLOAT},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", P("one.mid"),  "-o",     P("out.wav"),
                                     "--bank", P("bank.dls"), "--tail", "0.5"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    TRun r = Zthost(args);
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(Has(r.Out, "rendered " + std::to_string(c.Rate * 2) + " frames (2.000 s of audio")) << r.Out;
    EXPECT_TRUE(Has(r.Out, "real-time factor")) << r.Out;
    TWav w = ReadWav(Dir / "out.wav");
    EXPECT_EQ(w.Info.samplerate, c.Rate);
    EXPECT_EQ(w.Info.channels, 2);
    EXPECT_EQ(w.Info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
    EXPECT_EQ(w.Info.format & SF_FORMAT_SUBMASK, c.Format);
    // The last event at 1.5 s and half a second of tail.
    EXPECT_EQ(w.Frames(), c.Rate * 2);
    // The note-on at 1.0 s sounds from its own frame, within the
    // synthesizer's 64-frame step, whatever the block size.
    long first = FirstSound(w);
    EXPECT_GE(first, c.Rate) << r.Out;
    EXPECT_LT(first, c.Rate + kStep) << r.Out;
  }
}

// A click every 0.35 s or so, at frames that no block size lines up with.
TEST_F(RenderTest, ClickTrackSoundsAtItsEventTimesAtAnyBlockSize) {
  std::vector<TNote> clicks = {{0, {0xC0, 0}}};
  std::vector<std::uint32_t> ticks;
  for (std::uint32_t k = 0; k < 12; ++k) ticks.push_back(301 + 337 * k);
  for (std::uint32_t t : ticks) {
    clicks.push_back({t, {0x90, 60, 100}});
    clicks.push_back({t + 40, {0x80, 60, 0}});
  }
  WriteMidi(Dir / "clicks.mid", {clicks});
  for (const char* block : {"512", "65536"}) {
    TRun r = Zthost({"render", P("clicks.mid"), "-o", P("clicks.wav"), "--bank", P("bank.dls"), "--block", block});
    ASSERT_EQ(r.Code, 0) << r.Err;
    TWav w = ReadWav(Dir / "clicks.wav");
    std::string lateness;  // frames after each event, for the test's record
    for (std::uint32_t t : ticks) {
      long at = std::lround(t * 44100.0 / 960);
      // Silence from well after the previous click up to the event's frame,
      // then the click within the 64-frame step.
      long first = FirstSound(w, 0, at - 4000);
      EXPECT_GE(first, at) << "block " << block << ", click at frame " << at;
      EXPECT_LT(first, at + kStep) << "block " << block << ", click at frame " << at;
      lateness += (lateness.empty() ? "" : " ") + std::to_string(first - at);
    }
    RecordProperty(std::string("onset_after_event_frames_block_") + block, lateness);
  }
}

TEST_F(RenderTest, SongEndsAtItsLastEndOfTrackWhenThatComesAfterTheLastEvent) {
  // The note ends at 1.5 s; the track's End-of-Track at 3.0 s: a bar of rest.
  WriteMidi(Dir / "rest.mid", {{{0, {0xC0, 0}}, {960, {0x90, 60, 100}}, {1440, {0x80, 60, 0}}}}, 2880);
  TRun r = Zthost({"render", P("rest.mid"), "-o", P("rest.wav"), "--bank", P("bank.dls"), "--tail", "0.25"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(ReadWav(Dir / "rest.wav").Frames(), 44100 * 13 / 4);
}

TEST_F(RenderTest, OutputPastAPlainWavFilesLimitIsWrittenAsRf64) {
  host::TRenderOptions o;
  o.Input = P("one.mid");
  o.Instance.Bank = P("bank.dls");
  o.Tail = 0.5;
  std::ostringstream out, err;
  o.Output = P("plain.wav");
  ASSERT_EQ(host::RunRender(o, out, err), 0) << err.str();
  // A limit below the file's size stands for the 4 GiB of a real one.
  o.Output = P("long.wav");
  o.MaxPlainRiffSize = 100000;
  host::TRenderSummary summary;
  ASSERT_EQ(host::RunRender(o, out, err, &summary), 0) << err.str();
  EXPECT_TRUE(summary.Rf64);
  EXPECT_TRUE(Has(out.str(), "written as RF64")) << out.str();
  TWav plain = ReadWav(Dir / "plain.wav"), rf64 = ReadWav(Dir / "long.wav");
  EXPECT_EQ(plain.Info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
  EXPECT_EQ(rf64.Info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
  EXPECT_EQ(rf64.Frames(), 88200);
  EXPECT_EQ(rf64.Samples, plain.Samples);
}

TEST_F(RenderTest, FailedWritesFailAndLeaveNoPartialFile) {
  // A file-size limit makes the writes fail part-way, as a full disk would.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  TRun r = Zthost({"render", P("one.mid"), "-o", P("big.wav"), "--bank", P("bank.dls")});
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(Has(r.Err, "cannot write " + P("big.wav") + ": File too large")) << r.Err;
  EXPECT_FALSE(std::filesystem::exists(Dir / "big.wav"));
  EXPECT_FALSE(Has(r.Out, "rendered")) << r.Out;

  // A device is written to, never removed.
  if (std::filesystem::exists("/dev/full")) {
    r = Zthost({"render", P("one.mid"), "-o", "/dev/full", "--bank", P("bank.dls")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(Has(r.Err, "No space left on device")) << r.Err;
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  }
}

TEST_F(RenderTest, StandardOutputTakesTheWavAndTheSummaryGoesToStandardError) {
  TRun r = Zthost({"render", P("one.mid"), "-o", "-", "--bank", P("bank.dls"), "--tail", "0.5", "--pcm16"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Has(r.Err, "rendered 88200 frames")) << r.Err;
  TWav w = ReadWavBytes(r.Out);
  EXPECT_EQ(w.Frames(), 88200);
  EXPECT_EQ(w.Info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
}

TEST_F(RenderTest, APatchTheCollectionLacksIsWarnedAboutOncePerPatch) {
  // Drum kit 1 and melodic program 7 are not in the bank; program 0 is.
  std::vector<TNote> drums = {{0, {0xC9, 1}}}, lead = {{0, {0xC0, 7}}}, piano = {{0, {0xC1, 0}}};
  for (std::uint32_t t = 0; t < 4; ++t) {
    drums.push_back({t * 240, {0x99, 36, 100}});
    lead.push_back({t * 240, {0x90, 60, 100}});
    piano.push_back({t * 240, {0x91, 64, 100}});
  }
  // Channel 3 asks for program 7 as well: the patch was told of already.
  std::vector<TNote> again = {{0, {0xC2, 7}}, {500, {0x92, 60, 100}}};
  WriteMidi(Dir / "gaps.mid", {drums, lead, piano, again});
  TRun r = Zthost({"render", P("gaps.mid"), "-o", P("gaps.wav"), "--bank", P("bank.dls"), "--tail", "0"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  std::size_t warnings = 0;
  for (std::size_t at = 0; (at = r.Err.find("warning:", at)) != std::string::npos; ++at) ++warnings;
  EXPECT_EQ(warnings, 2u) << r.Err;
  EXPECT_TRUE(Has(r.Err, "channel 10's patch 0x80000001 (drum, bank 0/0, program 1): its notes stay silent")) << r.Err;
  EXPECT_TRUE(Has(r.Err, "channel 1's patch 0x00000007 (bank 0/0, program 7)")) << r.Err;
}

TEST_F(RenderTest, SoundFontsServeAsBanksCompressedOrNot) {
  // A note on the melodic preset and one on drum kit 1, which the font lacks.
  WriteMidi(Dir / "sf.mid",
            {{{0, {0xC0, 0}}, {0, {0xC9, 1}}, {96, {0x90, 69, 100}}, {96, {0x99, 36, 100}}, {480, {0x80, 69, 0}}}});
  for (const char* name : {"font.sf2", "font.sf3"}) {
    WriteSoundFont(Dir / name, std::string(name) == "font.sf3");
    TRun info = Zthost({"info", "--bank", P(name)});
    ASSERT_EQ(info.Code, 0) << name << ": " << info.Err;
    EXPECT_TRUE(Has(info.Out, "0x00000000 (bank 0/0, program 0)  Sine")) << info.Out;
    EXPECT_TRUE(Has(info.Out, "0x80000000 (drum, bank 0/0, program 0)  Kit")) << info.Out;

    TRun r = Zthost({"render", P("sf.mid"), "-o", P("sf.wav"), "--bank", P(name), "--tail", "0"});
    ASSERT_EQ(r.Code, 0) << name << ": " << r.Err;
    EXPECT_TRUE(Has(r.Err, "channel 10's patch 0x80000001 (drum, bank 0/0, program 1)")) << name << ": " << r.Err;
    long first = FirstSound(ReadWav(Dir / "sf.wav"), 0.01f);
    EXPECT_GE(first, 4410) << name;
    EXPECT_LT(first, 4410 + 64 + 441) << name;  // its own frame, plus the sine's rise
  }
}

TEST_F(RenderTest, ABurstOfTwentyThousandEventsEndsEveryNoteAndNothingIsDropped) {
  // At 1.0 s, in one tick: 1,000 note-ons on the fifteen melodic channels,
  // 18,000 controllers, then the 1,000 note-offs.
  std::vector<TNote> burst;
  auto note = [](int I, bool On) {
    int ch = I % 15;
    if (ch >= 9) ++ch;
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>((On ? 0x90 : 0x80) + ch),
                                     static_cast<std::uint8_t>(24 + (I / 15) % 96),
                                     static_cast<std::uint8_t>(On ? 100 : 0)};
  };
  for (int i = 0; i < 1000; ++i) burst.push_back({960, note(i, true)});
  for (int i = 0; i < 18000; ++i)
    burst.push_back({960,
                     {static_cast<std::uint8_t>(0xB0 + i % 16), static_cast<std::uint8_t>(i % 2 ? 11 : 1),
                      static_cast<std::uint8_t>(64 + i % 64)}});
  for (int i = 0; i < 1000; ++i) burst.push_back({960, note(i, false)});
  WriteMidi(Dir / "burst.mid", {burst});
  TRun r = Zthost({"render", P("burst.mid"), "-o", P("burst.wav"), "--bank", P("bank.dls"), "--tail", "2"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Has(r.Out, ", 0 MIDI events dropped")) << r.Out;
  // What a summary would count, had the instance dropped any.
  const std::size_t from = zt::testing::DebugOutput().size();
  OutputDebugStringA("Zorbi Tavik: 12 MIDI events were dropped");
  OutputDebugStringA("Zorbi Tavik: memory ran out: MIDI events are being dropped (note-offs are kept)");
  OutputDebugStringA("Zorbi Tavik: 3 MIDI events were dropped");
  EXPECT_EQ(host::DroppedEventsReported(from), 15u);
  EXPECT_EQ(host::DroppedEventsReported(from + 1), 3u);
  TWav w = ReadWav(Dir / "burst.wav");
  ASSERT_EQ(w.Frames(), 3 * 44100);
  EXPECT_GE(FirstSound(w), 44100 - 512);
  // Every note has ended by 2.0 s: the last second is silent.
  std::int64_t last = -1;
  for (std::int64_t i = 0; i < w.Frames(); ++i)
    if (w.Samples[2 * i] != 0.0f || w.Samples[2 * i + 1] != 0.0f) last = i;
  EXPECT_LT(last, 2 * 44100);
}

TEST_F(RenderTest, ASavedPortThatIsGonePlaysOnTheDefaultPortAndIsNamed) {
  ASSERT_EQ(Zthost({"state", "save", P("gone.state")}).Code, 0);
  std::ifstream in(Dir / "gone.state", std::ios::binary);
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  host::TStateFields fields;
  std::string error;
  ASSERT_TRUE(host::ParseStateStream(bytes, fields, error)) << error;
  fields.PortGuid = GUID{0x0000DEAD, 0, 0, {}};
  std::vector<BYTE> gone = host::BuildStateStream(fields);
  std::ofstream(Dir / "gone.state", std::ios::binary)
      .write(reinterpret_cast<const char*>(gone.data()), static_cast<std::streamsize>(gone.size()));
  const std::string note =
      "the saved output port {0000DEAD-0000-0000-0000-000000000000} is missing; the default port plays";

  TRun show = Zthost({"state", "show", P("gone.state")});
  ASSERT_EQ(show.Code, 0) << show.Err;
  EXPECT_TRUE(Has(show.Out, "output port: {0000DEAD-0000-0000-0000-000000000000}")) << show.Out;
  EXPECT_TRUE(Has(show.Out, "note: " + note)) << show.Out;

  TRun render =
      Zthost({"render", P("one.mid"), "-o", P("gone.wav"), "--bank", P("bank.dls"), "--state", P("gone.state")});
  ASSERT_EQ(render.Code, 0) << render.Err;
  EXPECT_TRUE(Has(render.Err, "zthost: note: " + note)) << render.Err;
  EXPECT_GE(FirstSound(ReadWav(Dir / "gone.wav")), 44100 - 512);
}

TEST_F(RenderTest, OptionsReachTheInstance) {
  auto level = [&](std::vector<std::string> Options) {
    std::vector<std::string> args = {"render", P("one.mid"),  "-o",     P("opt.wav"),
                                     "--bank", P("bank.dls"), "--tail", "0"};
    args.insert(args.end(), Options.begin(), Options.end());
    TRun r = Zthost(args);
    EXPECT_EQ(r.Code, 0) << r.Err;
    TWav w = ReadWav(Dir / "opt.wav");
    double sum = 0;
    for (float v : w.Samples) sum += double(v) * v;
    return std::sqrt(sum / std::max<std::size_t>(w.Samples.size(), 1));
  };
  double unity = level({});
  ASSERT_GT(unity, 0.001);
  EXPECT_EQ(level({"--volume", "0"}), 0.0);
  EXPECT_NEAR(level({"--volume", "160"}) / unity, (std::exp(1.25 * std::log(11.0)) - 1.0) * 0.1, 0.01);
  // The events carry the instance's MIDI port, so another port still plays.
  EXPECT_NEAR(level({"--midi-port", "7"}), unity, unity * 1e-6);
  // A state that sets the volume, and an option over it.
  ASSERT_EQ(Zthost({"state", "save", P("quiet.state"), "--volume", "0"}).Code, 0);
  EXPECT_EQ(level({"--state", P("quiet.state")}), 0.0);
  EXPECT_NEAR(level({"--state", P("quiet.state"), "--volume", "128"}), unity, unity * 1e-6);
}

TEST_F(RenderTest, BadInputOrOutputFailsWithAClearMessage) {
  const char broken[] = "MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\1\0\0\x90";
  std::ofstream(Dir / "broken.mid", std::ios::binary).write(broken, sizeof broken - 1);
  std::ofstream(Dir / "text.mid") << "this is not MIDI";
  dmusic::WriteStandardBank(Dir / "cut.dls");
  std::filesystem::resize_file(Dir / "cut.dls", std::filesystem::file_size(Dir / "cut.dls") / 2);
  std::ofstream(Dir / "junk.dls") << "RIFF\x10\0\0\0DLS junk junk junk";
  std::ofstream(Dir / "bad.state") << "xy";
  // A chunk whose identifier would clear the terminal.
  const char esc[] = "MThd\0\0\0\6\0\0\0\1\1\xE0\x1B[2J\0\0\1\0";
  std::ofstream(Dir / "esc.mid", std::ios::binary).write(esc, sizeof esc - 1);
  ASSERT_EQ(mkfifo((Dir / "pipe.mid").c_str(), 0600), 0);
  std::ofstream(Dir / "huge.mid").close();
  std::filesystem::resize_file(Dir / "huge.mid", (64u << 20) + 1);  // sparse: no disk is used
  std::filesystem::create_directory(Dir / "folder");
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    std::string Message;
  };
  const std::string out = P("never.wav");
  // clang-format off
  const std::vector<Case> cases = {
      {"missing MIDI file", {"render", P("none.mid"), "-o", out}, "cannot open"},
      {"truncated MIDI file", {"render", P("broken.mid"), "-o", out}, "claims 256 bytes"},
      {"not a MIDI file", {"render", P("text.mid"), "-o", out}, "not a Standard MIDI File"},
      {"missing bank", {"render", P("one.mid"), "-o", out, "--bank", P("none.dls")}, "bank file not found"},
      {"truncated bank", {"render", P("one.mid"), "-o", out, "--bank", P("cut.dls")}, "cannot load"},
      {"junk bank", {"render", P("one.mid"), "-o", out, "--bank", P("junk.dls")}, "cannot load"},
      {"bad state", {"render", P("one.mid"), "-o", out, "--state", P("bad.state")}, "not a valid state"},
      {"unwritable output", {"render", P("one.mid"), "-o", P("no-folder/x.wav"), "--bank", P("bank.dls")}, "cannot write"},
      {"block 0", {"render", P("one.mid"), "-o", out, "--block", "0"}, "--block"},
      {"rate 1000", {"render", P("one.mid"), "-o", out, "--rate", "1000"}, "--rate"},
      {"no output", {"render", P("one.mid")}, "output"},
      {"tail -1", {"render", P("one.mid"), "-o", out, "--tail", "-1"}, "--tail"},
      {"chunk named ESC [2J", {"render", P("esc.mid"), "-o", out}, "chunk \"\\x1B[2J\" at byte 14 claims 256"},
      {"directory as MIDI file", {"render", P("folder"), "-o", out}, P("folder") + " is a directory, not a MIDI file"},
      {"FIFO as MIDI file", {"render", P("pipe.mid"), "-o", out}, P("pipe.mid") + " is a FIFO, not a MIDI file"},
      {"device as MIDI file", {"render", "/dev/zero", "-o", out}, "/dev/zero is a character device, not a MIDI file"},
      {"MIDI file over 64 MiB", {"render", P("huge.mid"), "-o", out}, "holds 67108865 bytes, more than the 64 MiB"},
      {"directory as state", {"render", P("one.mid"), "-o", out, "--state", P("folder")}, "is a directory, not a state file"},
      {"directory as bank", {"render", P("one.mid"), "-o", out, "--bank", P("folder")}, "is a directory, not a bank file"},
  };
  // clang-format on
  for (const Case& c : cases) {
    TRun r = Zthost(c.Args);
    EXPECT_EQ(r.Code, 1) << c.What;
    EXPECT_TRUE(Has(r.Err, c.Message)) << c.What << ": " << r.Err;
    EXPECT_FALSE(Has(r.Err, "\x1B")) << c.What << ": a control character reached the terminal";
    EXPECT_FALSE(std::filesystem::exists(out)) << c.What;
  }
}

// ---------------------------------------------------------------------------
// Against FluidSynth's own player

std::vector<double> Envelope(const TWav& W, std::int64_t Frames, int Window) {
  std::vector<double> e;
  for (std::int64_t at = 0; at + Window <= Frames; at += Window) {
    double sum = 0;
    for (std::int64_t i = at; i < at + Window; ++i)
      for (int c = 0; c < 2; ++c) sum += double(W.Samples[2 * i + c]) * W.Samples[2 * i + c];
    e.push_back(std::sqrt(sum / (2.0 * Window)));
  }
  return e;
}

TEST_F(RenderTest, LoudnessEnvelopeFollowsFluidSynthsRenderOfTheSameFile) {
  const std::string font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (std::system("command -v fluidsynth > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "the fluidsynth program is not installed";
  if (!std::filesystem::exists(font)) GTEST_SKIP() << "no " << font;
  // A few bars: piano chords, bass, drums on channel 10 and a bent lead, with
  // their own volumes and a crescendo; silence in the middle.
  std::vector<TNote> piano = {{0, {0xC0, 0}}, {0, {0xB0, 7, 100}}}, bass = {{0, {0xC1, 33}}},
                     drums = {{0, {0xB9, 7, 110}}}, lead = {{0, {0xB3, 0, 0}}, {0, {0xB3, 32, 0}}, {0, {0xC3, 80}}};
  for (int beat = 0; beat < 16; ++beat) {
    std::uint32_t t = static_cast<std::uint32_t>(beat) * 480 + (beat >= 8 ? 1920 : 0);
    std::uint8_t vel = static_cast<std::uint8_t>(40 + beat * 5);
    for (std::uint8_t key : {60, 64, 67}) {
      piano.push_back({t, {0x90, key, vel}});
      piano.push_back({t + 400, {0x80, key, 0}});
    }
    bass.push_back({t, {0x91, 36, 100}});
    bass.push_back({t + 440, {0x81, 36, 0}});
    drums.push_back({t, {0x99, static_cast<std::uint8_t>(beat % 2 ? 38 : 36), 110}});
    drums.push_back({t + 120, {0x89, static_cast<std::uint8_t>(beat % 2 ? 38 : 36), 0}});
    if (beat >= 8) {
      lead.push_back({t, {0x93, 72, 90}});
      lead.push_back({t + 240, {0xE3, 0x00, 0x50}});
      lead.push_back({t + 470, {0x83, 72, 0}});
      lead.push_back({t + 470, {0xE3, 0x00, 0x40}});
    }
  }
  for (auto* t : {&piano, &bass, &drums, &lead})
    std::stable_sort(t->begin(), t->end(), [](const TNote& a, const TNote& b) { return a.Tick < b.Tick; });
  WriteMidi(Dir / "song.mid", {piano, bass, drums, lead});

  std::string command = "fluidsynth -ni -F '" + P("fluid.wav") + "' -r 44100 '" + font + "' '" + P("song.mid") +
                        "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  TWav fluid = ReadWav(Dir / "fluid.wav");
  ASSERT_GT(fluid.Frames(), 44100 * 10);
  // FluidSynth plays on until its last voice has died away; the same tail
  // after the last event gives the same length.
  double lastEvent = (15 * 480 + 1920 + 470) / 960.0;
  char tail[32];
  std::snprintf(tail, sizeof tail, "%.6f", static_cast<double>(fluid.Frames()) / 44100 - lastEvent);
  // FluidSynth's program has its reverb and chorus on unless told otherwise.
  TRun r =
      Zthost({"render", P("song.mid"), "-o", P("ours.wav"), "--bank", font, "--reverb", "--chorus", "--tail", tail});
  ASSERT_EQ(r.Code, 0) << r.Err;
  TWav ours = ReadWav(Dir / "ours.wav");
  EXPECT_NEAR(ours.Frames(), fluid.Frames(), 1);

  // Envelopes in 100 ms windows, each normalised to its loudest window (the
  // two engines' overall gains differ).
  std::int64_t frames = std::min(ours.Frames(), fluid.Frames());
  std::vector<double> a = Envelope(ours, frames, 4410), b = Envelope(fluid, frames, 4410);
  double maxA = *std::max_element(a.begin(), a.end()), maxB = *std::max_element(b.begin(), b.end());
  ASSERT_GT(maxA, 0);
  ASSERT_GT(maxB, 0);
  double dot = 0, aa = 0, bb = 0;
  int loudFar = 0, loud = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    double x = a[i] / maxA, y = b[i] / maxB;
    dot += x * y, aa += x * x, bb += y * y;
    if (y > 0.1) {
      ++loud;
      if (std::fabs(20 * std::log10(std::max(x, 1e-6) / y)) > 3) ++loudFar;
    }
  }
  double correlation = dot / std::sqrt(aa * bb);
  EXPECT_GT(correlation, 0.98);
  // Where FluidSynth is loud, ours is within 3 dB in nearly every window.
  EXPECT_LE(loudFar, loud / 10) << loudFar << " of " << loud;
  // The silent bars are silent in both.
  const std::size_t gap = 56;  // 5.6 s, in the two silent bars from 4 s to 6 s
  EXPECT_LT(a[gap] / maxA, 0.05);
  EXPECT_LT(b[gap] / maxB, 0.05);
}

}  // namespace
}  // namespace zt::test
