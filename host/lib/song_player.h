// Plays a song through an instance block by block, as a host does: the
// plug-in interface carries no event times, so a block ends at each event's
// frame and the event goes in through ReceiveMidi (its port byte the
// instance's MIDI port) before the block that starts there. Every block is
// rendered into the player's buffer, which starts silent each time.
//
// One thread: the caller's is both the instance's GUI thread and its audio
// and MIDI thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/plug_interface.h"
#include "lib/midi_file.h"

namespace zt::host {

class TSongPlayer {
 public:
  // [gui] Plug plays Song at Rate in blocks of at most Block frames, the
  // events carrying Port.
  TSongPlayer(TZorbiPlug* Plug, const TMidiSong& Song, int Rate, int Block, std::uint8_t Port);

  // [any] The frame of a time in seconds at the rate.
  std::int64_t FrameOf(double Seconds) const;
  // [gui] Sends the events due at the current frame, then renders the next
  // block, ending at the next event, at the longest block or at frame
  // Total, whichever comes first. False when Total is reached already
  // (nothing sent or rendered).
  bool Next(std::int64_t Total);

  // [any] The events sent before the last block, the block's stereo frames,
  // their number, the frames played so far and the events sent in all.
  std::span<const TMidiEvent> Sent() const { return {FSong.Events.data() + FFirstSent, FNext - FFirstSent}; }
  const float* Buffer() const { return FBuffer.data(); }
  std::int32_t Frames() const { return FFrames; }
  std::int64_t Done() const { return FDone; }
  std::int64_t Events() const { return static_cast<std::int64_t>(FNext); }

 private:
  TZorbiPlug* FPlug;
  const TMidiSong& FSong;
  int FRate;
  int FBlock;
  std::uint8_t FPort;
  std::vector<std::int64_t> FEventFrames;
  std::vector<float> FBuffer;
  std::size_t FNext = 0;
  std::size_t FFirstSent = 0;
  std::int64_t FDone = 0;
  std::int32_t FFrames = 0;
};

}  // namespace zt::host
