// Helpers of the host tests: zthost's command line run in this process, the
// Standard MIDI Files and SoundFonts the tests play, and the WAV files they
// read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sndfile.h>

namespace zt::test {

// One run of zthost's command line: its exit code and what it wrote.
struct TRun {
  int Code = 0;
  std::string Out, Err;
};
TRun Zthost(std::vector<std::string> Args);

bool Has(const std::string& Text, const std::string& Part);

// An event of a test song: its tick and its bytes (a channel message).
struct TNote {
  std::uint32_t Tick;
  std::vector<std::uint8_t> Bytes;
};

// Writes a format 1 Standard MIDI File, one track per entry, at 480 ticks per
// quarter note and tempo 120 (a tick is 1/960 s). Each track ends with an
// End-of-Track at EndTick, or at its last event when EndTick is earlier.
void WriteMidi(const std::filesystem::path& Path, const std::vector<std::vector<TNote>>& Tracks,
               std::uint32_t EndTick = 0);

// A WAV file read back: its format and its interleaved samples.
struct TWav {
  SF_INFO Info{};
  std::vector<float> Samples;
  std::int64_t Frames() const { return Info.frames; }
};
TWav ReadWav(const std::filesystem::path& Path);
// The same from the bytes of a file.
TWav ReadWavBytes(const std::string& Bytes);

// The first frame at or after From whose sample exceeds Threshold in either
// channel; -1 when there is none.
long FirstSound(const TWav& W, float Threshold = 0, std::int64_t From = 0);

// A SoundFont of one looped sine instrument (period 100 samples, unity key
// 69), played by a melodic preset (bank 0, program 0, "Sine") and by drum kit
// 0 (bank 128, program 0, "Kit"). Compressed writes it as a compressed
// SoundFont (version 3, the sample as Ogg Vorbis, without the chunks' pad
// bytes, as its writers do).
void WriteSoundFont(const std::filesystem::path& Path, bool Compressed);

}  // namespace zt::test
