// Feeds arbitrary bytes to the host's Standard MIDI File reader. Besides the
// sanitizers' checks, a file the reader accepts must give events in time
// order, each with a status byte and data bytes below 128, and an end that
// is not before the last event nor later than a song may last.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::vector<std::uint8_t> bytes(Data, Data + Size);
  zt::host::TMidiSong song;
  std::string error;
  if (!zt::host::ParseMidiFile(bytes, song, error)) {
    if (error.empty() || !song.Events.empty()) std::abort();
    return 0;
  }
  double last = 0;
  for (const zt::host::TMidiEvent& e : song.Events) {
    if (!std::isfinite(e.Seconds) || e.Seconds < last) std::abort();
    last = e.Seconds;
    if (!(e.Bytes[0] & 0x80) || e.Bytes[0] >= 0xF0 || (e.Bytes[1] & 0x80) || (e.Bytes[2] & 0x80)) std::abort();
  }
  if (!std::isfinite(song.EndSeconds) || song.EndSeconds < last || song.EndSeconds > zt::host::kMaxSongSeconds)
    std::abort();
  return 0;
}
