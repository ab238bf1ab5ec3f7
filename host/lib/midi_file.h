// A reader of Standard MIDI Files (formats 0 and 1) for the render command:
// every channel message of every track with its time in seconds, tempo
// changes applied wherever they are, running status understood, system
// exclusive and meta events skipped. Every length is checked against what is
// left of its chunk and of the file; a damaged file is refused with a message
// that names the track and the byte offset, and so is a song that lasts
// longer than kMaxSongSeconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zt::host {

// The latest time an event or the end of a song may have: a day. Delta
// times and tempos could place an event thousands of years away, which no
// render would reach and whose frame numbers would overflow.
constexpr double kMaxSongSeconds = 24 * 3600.0;

struct TMidiEvent {
  double Seconds = 0;
  std::uint8_t Bytes[3] = {0, 0, 0};  // status and up to two data bytes (unused ones 0)
};

struct TMidiSong {
  int Format = 0;
  int Tracks = 0;
  // In time order; events at the same time keep their track order, then
  // their order within the track.
  std::vector<TMidiEvent> Events;
  // The time of the last end of track (at least that of the last event).
  double EndSeconds = 0;
};

// [any] Parses Bytes; false with Error set when the file is not a Standard
// MIDI File this reader can play (Song is then left empty).
bool ParseMidiFile(const std::vector<std::uint8_t>& Bytes, TMidiSong& Song, std::string& Error);

// [any] Reads and parses the file at Path: a regular file of at most
// kMaxMidiFileBytes (lib/input_file.h).
bool ReadMidiFile(const std::string& Path, TMidiSong& Song, std::string& Error);

}  // namespace zt::host
