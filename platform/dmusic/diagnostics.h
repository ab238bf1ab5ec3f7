// What the DirectMusic stand-in shows of itself beyond its interfaces: its
// log (FluidSynth's messages and our own loader errors), the 16-bit
// conversion of the render path, a count of file reads it refused on the
// render thread and one of the SoundFont samples it read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zt::platform::dmusic {

// Log levels, as FluidSynth numbers them.
enum LogLevel : int { LogPanic = 0, LogError = 1, LogWarning = 2, LogInfo = 3 };

// [any] Adds a message. Never blocks and never writes to stderr: the render
// thread may call it (FluidSynth logs from inside its render call). When
// another thread holds the log at that moment the message is counted as
// dropped instead.
void Log(int Level, const std::string& Text);
// [any] The kept messages, oldest first, as "level: text" (at most the last 256).
std::vector<std::string> LogMessages();
void ClearLog();
std::uint64_t DroppedLogMessages();

// [audio] Adds Frames frames of the two float channels (full scale 1.0) into
// interleaved 16-bit stereo: each sample becomes Out + x * 32768 rounded to
// the nearest integer (ties to even), clipped to -32768..32767; NaN counts
// as 0.
void MixFloatToS16(const float* Left, const float* Right, short* Out, std::size_t Frames);

// [any] File reads tried on a render thread and refused (a downloaded
// instrument never needs one).
std::uint64_t RefusedRenderThreadOpens();

// [any] SoundFont samples read from their files to play downloaded
// instruments: each once per collection, however many ports play it.
std::uint64_t SoundFontSampleReads();

}  // namespace zt::platform::dmusic
