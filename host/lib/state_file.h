// The host's reading of an instrument state stream, for showing and editing
// it: every field with its bounds checked, and a precise message naming the
// field and the byte where a bad stream goes wrong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace zt::host {

// The longest bank path a state may hold, in bytes.
constexpr std::size_t kMaxStatePath = 32768;

struct TStateFields {
  std::int32_t Version = 0;
  std::int32_t Volume = 0;
  GUID PortGuid{};
  std::int32_t EffectFlags = 0;
  std::int32_t MidiPort = 0;
  std::string BankFile;  // UTF-8, as stored
  std::int32_t Patches[16] = {};
  // Bytes after the record, which the instrument ignores.
  std::size_t Trailing = 0;
};

// [any] Parses Bytes; false with Error set (and Fields unchanged) when the
// stream ends early or the bank path's length is out of bounds.
bool ParseStateStream(const std::vector<BYTE>& Bytes, TStateFields& Fields, std::string& Error);
// [any] The stream of Fields (Trailing is not written).
std::vector<BYTE> BuildStateStream(const TStateFields& Fields);

// [any] The registry form of a GUID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidText(const GUID& Guid);
// [any] "0x80000000 (drum, bank 0/0, program 0)".
std::string PatchText(std::int32_t Patch);

}  // namespace zt::host
