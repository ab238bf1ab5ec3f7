// The host's WAV writer: a plain WAV file up to the limit of its 32-bit sizes
// and RF64 past it (a small limit stands for the 4 GiB), the same bytes to a
// file and to a stream, 16-bit conversion at its edges, and the frame count
// its header promised.
#include "lib/wav_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "host/host_test_support.h"
#include "support/test_support.h"

namespace zt::test {
namespace {

// Binary mode keeps the bytes as they are on disk; text mode on Windows would turn CR LF into LF
// and shift every offset the tests read. A file that can't be opened gives an empty string, so it
// shows up as a failed comparison.
std::string FileBytes(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads an unsigned little-endian number from the highest byte down: 34 12 gives 0x12, then
// 0x1234. The cast to unsigned char stops bytes from 0x80 up from being sign-extended over the
// rest. At + Bytes must lie within B, as the index is not checked.
std::uint64_t Le(const std::string& B, std::size_t At, int Bytes) {
  std::uint64_t v = 0;
  for (int i = Bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(B[At + static_cast<std::size_t>(i)]);
  return v;
}

// Frames of a ramp that no two frames share, in both channels.
std::vector<float> Ramp(std::size_t Frames) {
  std::vector<float> v(2 * Frames);
  // The cast to int comes before the subtraction, which would wrap in std::size_t. Values stay
  // between -30000/32768 and 29999/32768, so 16-bit output never clips them.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(static_cast<int>(i % 60000) - 30000) / 32768.0f;
  return v;
}

TEST(WavWriter, WritesRf64OnlyPastThePlainLimitAndBothReadBackTheSame) {
  TempDir dir;
  // More frames than one buffer holds, written in uneven pieces.
  const std::size_t frames = 300001;
  const std::vector<float> samples = Ramp(frames);
  for (bool pcm16 : {false, true}) {
    // The RIFF size leaves out the file's first 8 bytes: a 44-byte header counts as 36, and the
    // float header is 14 bytes longer. For 300001 frames that makes 1200040 or 2400058.
    const std::uint64_t plainRiff = pcm16 ? 36 + 4 * frames : 50 + 8 * frames;
    // The limit is inclusive: a size equal to it still gives a plain file, one byte more gives
    // RF64.
    for (std::uint64_t limit : {plainRiff, plainRiff - 1}) {
      const bool rf64 = limit < plainRiff;
      const auto path = dir / "out.wav";
      std::string error;
      {
        // The inner scope ends the writer before the file is read. All four passes use the same
        // path, so each open must replace the earlier contents.
        host::TWavWriter w;
        ASSERT_TRUE(w.OpenFile(path.string(), {48000, pcm16, static_cast<std::int64_t>(frames)}, limit, error))
            << error;
        EXPECT_EQ(w.Rf64(), rf64);
        // Counts frames, while the vector holds two samples for each, hence 2 * at. 24 full pieces
        // and a last one of 3721 frames make up the 300001.
        for (std::size_t at = 0; at < frames;) {
          std::size_t n = std::min<std::size_t>(frames - at, 12345);
          ASSERT_TRUE(w.Write(samples.data() + 2 * at, n, error)) << error;
          at += n;
        }
        ASSERT_TRUE(w.Finish(error)) << error;
      }
      std::string bytes = FileBytes(path);
      EXPECT_EQ(bytes.substr(0, 4), rf64 ? "RF64" : "RIFF");
      if (rf64) {
        // All ones in the 32-bit field sends a reader to the ds64 chunk, whose id is at 12 and
        // whose fields start at 20, after its own size.
        EXPECT_EQ(Le(bytes, 4, 4), 0xFFFFFFFFu);
        EXPECT_EQ(bytes.substr(12, 4), "ds64");
        EXPECT_EQ(Le(bytes, 20, 8), bytes.size() - 8) << "the 64-bit RIFF size";
        EXPECT_EQ(Le(bytes, 28, 8), frames * (pcm16 ? 4 : 8)) << "the 64-bit data size";
        EXPECT_EQ(Le(bytes, 36, 8), frames) << "the sample count";
      } else {
        EXPECT_EQ(Le(bytes, 4, 4), bytes.size() - 8);
      }
      TWav back = ReadWav(path);
      EXPECT_EQ(back.Info.format & SF_FORMAT_TYPEMASK, rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV);
      EXPECT_EQ(back.Info.format & SF_FORMAT_SUBMASK, pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
      EXPECT_EQ(back.Info.samplerate, 48000);
      ASSERT_EQ(back.Frames(), static_cast<std::int64_t>(frames));
      // The ramp's steps are whole 16-bit values, so both formats keep it exactly.
      EXPECT_EQ(back.Samples, samples) << (pcm16 ? "pcm16" : "float") << (rf64 ? " rf64" : " wav");
    }
  }
}

TEST(WavWriter, AStreamGetsTheBytesAFileGets) {
  TempDir dir;
  const std::vector<float> samples = Ramp(1000);
  std::string error;
  host::TWavWriter file, stream;
  std::ostringstream out;
  ASSERT_TRUE(file.OpenFile((dir / "f.wav").string(), {44100, false, 1000}, host::kMaxPlainRiffSize, error));
  ASSERT_TRUE(stream.OpenStream(out, {44100, false, 1000}, host::kMaxPlainRiffSize, error));
  for (host::TWavWriter* w : {&file, &stream}) {
    ASSERT_TRUE(w->Write(samples.data(), 1000, error)) << error;
    ASSERT_TRUE(w->Finish(error)) << error;
  }
  // The file's writer is still alive here, so Finish itself must have put every byte on disk.
  EXPECT_EQ(out.str(), FileBytes(dir / "f.wav"));
}

TEST(WavWriter, SixteenBitSamplesAreClippedAndRoundedToEven) {
  TempDir dir;
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float In;
    std::int16_t Out;
    // clang-format off
  } cases[] = {
      {0.25f, 8192},          {0.5f / 32768, 0},      {1.5f / 32768, 2},  {2.5f / 32768, 2}, {-1.5f / 32768, -2},
      {-2.5f / 32768, -2},    {32766.5f / 32768, 32766}, {1.0f, 32767},    {2.0f, 32767},     {-1.0f, -32768},
      {-3.0f, -32768},        {inf, 32767},           {-inf, -32768},     {nan, 0},          {-0.0f, 0},
  };
  // clang-format on
  std::vector<float> in;
  // Each case becomes one frame, its input on the left and the negated input on the right, so
  // frame i belongs to cases[i].
  for (const auto& c : cases) in.insert(in.end(), {c.In, -c.In});
  const std::size_t frames = in.size() / 2;
  std::string error;
  {
    host::TWavWriter w;
    ASSERT_TRUE(w.OpenFile((dir / "s.wav").string(), {44100, true, static_cast<std::int64_t>(frames)},
                           host::kMaxPlainRiffSize, error));
    ASSERT_TRUE(w.Write(in.data(), frames, error)) << error;
    ASSERT_TRUE(w.Finish(error)) << error;
  }
  std::string bytes = FileBytes(dir / "s.wav");
  ASSERT_EQ(bytes.size(), 44 + 4 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    auto left = static_cast<std::int16_t>(Le(bytes, 44 + 4 * i, 2));
    EXPECT_EQ(left, cases[i].Out) << cases[i].In;
    // The negated input, clipped the other way (NaN stays 0).
    auto right = static_cast<std::int16_t>(Le(bytes, 46 + 4 * i, 2));
    float neg = -cases[i].In;
    // False only for NaN, which compares unequal to itself.
    if (neg == neg) {
      // The range is not symmetric: for 1.0 the left is 32767 but the right is -32768, so negating
      // Out works only inside the limits.
      EXPECT_EQ(right, neg >= 1.0f ? 32767 : neg <= -1.0f ? -32768 : -cases[i].Out) << neg;
    }
  }
}

TEST(WavWriter, HoldsToTheFrameCountItsHeaderStates) {
  TempDir dir;
  const std::vector<float> samples = Ramp(10);
  std::string error;
  {
    host::TWavWriter w;
    ASSERT_TRUE(w.OpenFile((dir / "a.wav").string(), {44100, false, 8}, host::kMaxPlainRiffSize, error));
    // The refused write must count for nothing: the 5 frames that follow are all that the message
    // from Finish reports.
    EXPECT_FALSE(w.Write(samples.data(), 10, error)) << "more than the header says";
    EXPECT_TRUE(w.Write(samples.data(), 5, error));
    EXPECT_FALSE(w.Finish(error)) << "fewer than the header says";
    EXPECT_NE(error.find("5 frames written of the 8"), std::string::npos) << error;
  }
  // Checked once the writer is gone, so the removal may come from Finish or from the destructor.
  EXPECT_FALSE(std::filesystem::exists(dir / "a.wav")) << "an unfinished file is removed";

  host::TWavWriter none;
  EXPECT_FALSE(
      none.OpenFile((dir / "no-folder" / "b.wav").string(), {44100, false, 1}, host::kMaxPlainRiffSize, error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace zt::test
