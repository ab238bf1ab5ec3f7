// zthost render, run in this process against the built plug-in: the WAV it
// writes (length, format, rate), where an event's sound starts (the block it
// falls into), the options that reach the instance, the clear failures for
// bad input and output, and, where the FluidSynth program is installed, a
// comparison with its own render of the same file.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "lib/render_command.h"
#include "lib/state_file.h"
#include "lib/zthost_cli.h"
#include "platform/dmusic_test_support.h"
#include "support/test_support.h"
#include "win/kernel.h"
#include "win/testing.h"

namespace zt::test {
namespace {

// ---------------------------------------------------------------------------
// A Standard MIDI File written by the test: one track per entry, times in
// ticks at 480 per quarter note and tempo 120 (a tick is 1/960 s).

struct TNote {
  std::uint32_t Tick;
  std::vector<std::uint8_t> Bytes;
};

void AppendVlq(std::vector<std::uint8_t>& Out, std::uint32_t V) {
  std::uint8_t tmp[5];
  int n = 0;
  tmp[n++] = V & 0x7F;
  while (V >>= 7) tmp[n++] = 0x80 | (V & 0x7F);
  while (n) Out.push_back(tmp[--n]);
}

void WriteMidi(const std::filesystem::path& Path, const std::vector<std::vector<TNote>>& Tracks) {
  std::vector<std::uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<std::uint8_t>(Tracks.size()), 0x01, 0xE0};
  for (const std::vector<TNote>& t : Tracks) {
    std::vector<std::uint8_t> body;
    std::uint32_t last = 0;
    for (const TNote& n : t) {
      AppendVlq(body, n.Tick - last);
      last = n.Tick;
      body.insert(body.end(), n.Bytes.begin(), n.Bytes.end());
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::uint32_t len = static_cast<std::uint32_t>(body.size());
    f.insert(f.end(), {'M', 'T', 'r', 'k', std::uint8_t(len >> 24), std::uint8_t(len >> 16), std::uint8_t(len >> 8), std::uint8_t(len)});
    f.insert(f.end(), body.begin(), body.end());
  }
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

struct TWav {
  SF_INFO Info{};
  std::vector<float> Samples;  // interleaved
  std::int64_t Frames() const { return Info.frames; }
};

TWav ReadWav(const std::filesystem::path& Path) {
  TWav w;
  SNDFILE* f = sf_open(Path.c_str(), SFM_READ, &w.Info);
  if (!f) return w;
  w.Samples.resize(static_cast<std::size_t>(w.Info.frames * w.Info.channels));
  sf_readf_float(f, w.Samples.data(), w.Info.frames);
  sf_close(f);
  return w;
}

long FirstSound(const TWav& W, float Threshold = 0) {
  for (std::int64_t i = 0; i < W.Frames(); ++i)
    if (std::fabs(W.Samples[2 * i]) > Threshold || std::fabs(W.Samples[2 * i + 1]) > Threshold) return static_cast<long>(i);
  return -1;
}

struct TRun {
  int Code = 0;
  std::string Out, Err;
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

bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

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

TEST_F(RenderTest, WritesTheWholeSongInBlocksWithEachEventAtItsBlock) {
  struct Case {
    std::vector<std::string> Options;
    int Rate;
    int Block;
    int Format;
  };
  const Case cases[] = {
      {{}, 44100, 512, SF_FORMAT_FLOAT},
      {{"--block", "1000", "--pcm16"}, 44100, 1000, SF_FORMAT_PCM_16},
      {{"--rate", "48000", "--block", "64"}, 48000, 64, SF_FORMAT_FLOAT},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", P("one.mid"), "-o", P("out.wav"), "--bank", P("bank.dls"), "--tail", "0.5"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    TRun r = Zthost(args);
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(Has(r.Out, "rendered " + std::to_string(c.Rate * 2) + " frames (2.000 s of audio")) << r.Out;
    EXPECT_TRUE(Has(r.Out, "real-time factor")) << r.Out;
    TWav w = ReadWav(Dir / "out.wav");
    EXPECT_EQ(w.Info.samplerate, c.Rate);
    EXPECT_EQ(w.Info.channels, 2);
    EXPECT_EQ(w.Info.format & SF_FORMAT_SUBMASK, c.Format);
    // The last event at 1.5 s and half a second of tail.
    EXPECT_EQ(w.Frames(), c.Rate * 2);
    // The note-on at 1.0 s sounds from the start of the block it falls into.
    long blockStart = c.Rate / c.Block * c.Block;
    long first = FirstSound(w);
    EXPECT_GE(first, blockStart) << c.Block;
    EXPECT_LT(first, blockStart + 64) << c.Block;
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
                                     static_cast<std::uint8_t>(24 + (I / 15) % 96), static_cast<std::uint8_t>(On ? 100 : 0)};
  };
  for (int i = 0; i < 1000; ++i) burst.push_back({960, note(i, true)});
  for (int i = 0; i < 18000; ++i)
    burst.push_back({960, {static_cast<std::uint8_t>(0xB0 + i % 16), static_cast<std::uint8_t>(i % 2 ? 11 : 1),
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
  std::ofstream(Dir / "gone.state", std::ios::binary).write(reinterpret_cast<const char*>(gone.data()), static_cast<std::streamsize>(gone.size()));
  const std::string note = "the saved output port {0000DEAD-0000-0000-0000-000000000000} is missing; the default port plays";

  TRun show = Zthost({"state", "show", P("gone.state")});
  ASSERT_EQ(show.Code, 0) << show.Err;
  EXPECT_TRUE(Has(show.Out, "output port: {0000DEAD-0000-0000-0000-000000000000}")) << show.Out;
  EXPECT_TRUE(Has(show.Out, "note: " + note)) << show.Out;

  TRun render = Zthost({"render", P("one.mid"), "-o", P("gone.wav"), "--bank", P("bank.dls"), "--state", P("gone.state")});
  ASSERT_EQ(render.Code, 0) << render.Err;
  EXPECT_TRUE(Has(render.Err, "zthost: note: " + note)) << render.Err;
  EXPECT_GE(FirstSound(ReadWav(Dir / "gone.wav")), 44100 - 512);
}

TEST_F(RenderTest, OptionsReachTheInstance) {
  auto level = [&](std::vector<std::string> Options) {
    std::vector<std::string> args = {"render", P("one.mid"), "-o", P("opt.wav"), "--bank", P("bank.dls"), "--tail", "0"};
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
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    const char* Message;
  };
  const std::string out = P("never.wav");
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
  };
  for (const Case& c : cases) {
    TRun r = Zthost(c.Args);
    EXPECT_NE(r.Code, 0) << c.What;
    EXPECT_TRUE(Has(r.Err, c.Message)) << c.What << ": " << r.Err;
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
  if (std::system("command -v fluidsynth > /dev/null 2>&1") != 0) GTEST_SKIP() << "the fluidsynth program is not installed";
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

  std::string command = "fluidsynth -ni -F '" + P("fluid.wav") + "' -r 44100 '" + font + "' '" + P("song.mid") + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  TWav fluid = ReadWav(Dir / "fluid.wav");
  ASSERT_GT(fluid.Frames(), 44100 * 10);
  // FluidSynth plays on until its last voice has died away; the same tail
  // after the last event gives the same length.
  double lastEvent = (15 * 480 + 1920 + 470) / 960.0;
  char tail[32];
  std::snprintf(tail, sizeof tail, "%.6f", static_cast<double>(fluid.Frames()) / 44100 - lastEvent);
  // FluidSynth's program has its reverb and chorus on unless told otherwise.
  TRun r = Zthost({"render", P("song.mid"), "-o", P("ours.wav"), "--bank", font, "--reverb", "--chorus", "--tail", tail});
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
