// What the patch dialog lists for a channel and how its tree groups the
// entries, on patch codes alone (drum bit 31, bank MSB in bits 16..23, bank
// LSB in bits 8..15, program in bits 0..7), so that the host's listing of a
// channel's patches groups them as the dialog does.
#pragma once

#include <cstdint>

// The channel index (0..15) whose dialog lists the drum instruments.
inline constexpr int kPercussionChannel = 9;

// [any] Whether the dialog of channel Channel (0..15) lists the patch: drum
// patches on the percussion channel, melodic ones on every other.
constexpr bool ListedOnChannel(std::uint32_t Code, int Channel) {
  return ((Code & 0x80000000u) != 0) == (Channel == kPercussionChannel);
}

// [any] The key of the patch's group: drum bit, bank MSB and program (the
// bank LSB ignored). An entry whose key is the previous listed entry's
// stands under that group's first entry.
constexpr std::uint32_t PatchGroupKey(std::uint32_t Code) { return Code & 0xFFFF00FFu; }
