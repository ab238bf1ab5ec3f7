/*
 * Plays a song by cutting time at the event frames, which the constructor works out once. A call
 * of Next sends what is due at FDone, renders up to the next cut and moves FDone there. The song
 * is held by reference, so it must outlive the player.
 */
#include "lib/song_player.h"

#include <algorithm>
#include <cmath>

namespace zt::host {

TSongPlayer::TSongPlayer(TZorbiPlug* Plug, const TMidiSong& Song, int Rate, int Block, std::uint8_t Port)
    : FPlug(Plug), FSong(Song), FRate(Rate), FBlock(std::max(Block, 1)), FPort(Port),
      FBuffer(2 * static_cast<std::size_t>(FBlock)) {
  FEventFrames.reserve(Song.Events.size());
  for (const TMidiEvent& e : Song.Events) FEventFrames.push_back(FrameOf(e.Seconds));
}

std::int64_t TSongPlayer::FrameOf(double Seconds) const {
  return static_cast<std::int64_t>(std::nearbyint(Seconds * FRate));
}

bool TSongPlayer::Next(std::int64_t Total) {
  FFirstSent = FNext;
  if (FDone >= Total) return false;
  // The events of this frame go in first; the block ends at the next
  // event's frame, so that event starts the next block.
  for (; FNext < FSong.Events.size() && FEventFrames[FNext] <= FDone; ++FNext) {
    const TMidiEvent& e = FSong.Events[FNext];
    const std::uint8_t message[4] = {e.Bytes[0], e.Bytes[1], e.Bytes[2], FPort};
    FPlug->ReceiveMidi(message);
  }
  std::int64_t end = std::min<std::int64_t>(FDone + FBlock, Total);
  // The loop above stopped at an event later than FDone, so the block has at least one frame. At
  // frame 100 with blocks of 512 and an event at 300, it ends at 300 with 200 frames.
  if (FNext < FSong.Events.size()) end = std::min(end, FEventFrames[FNext]);
  FFrames = static_cast<std::int32_t>(end - FDone);
  // The buffer is both input and output of the call below, so old samples would go back in as
  // input.
  std::fill(FBuffer.begin(), FBuffer.begin() + 2 * FFrames, 0.0f);
  FPlug->RenderAudio(FBuffer.data(), FBuffer.data(), FFrames);
  FDone = end;
  return true;
}

}  // namespace zt::host
