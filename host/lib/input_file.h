// What the host reads from outside: files given on its command line, read
// only when they are regular files no larger than a stated limit, and the
// text taken from them made safe to print.
//
// A FIFO or a device (/dev/zero, a terminal) would be read for ever, and a
// directory would fail deep inside a stream library with a message that names
// neither the path nor the fault: each is refused up front, by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zt::host {

// The largest MIDI file the host reads: far more than any real song needs.
constexpr std::size_t kMaxMidiFileBytes = 64u << 20;
// The largest state file the host reads (a state holds some 100 bytes and a
// bank path of at most 32768).
constexpr std::size_t kMaxStateFileBytes = 1u << 20;

// [any] Whether Path names a regular file (links followed); false with Error
// set ("PATH is a directory", "... not found", "... is a FIFO, not a file").
// What names the kind of file in the message ("MIDI file", "bank file").
bool CheckRegularFile(const std::string& Path, const char* What, std::string& Error);

// [any] Reads the whole regular file at Path, refusing it when it holds more
// than MaxBytes; false with Error set (naming the path) when it cannot be
// opened or read, is no regular file or is too large. Never blocks on a FIFO.
bool ReadInputFile(const std::string& Path, std::size_t MaxBytes, const char* What, std::vector<std::uint8_t>& Bytes,
                   std::string& Error);

// [any] Text as it is safe to print on a terminal: control characters (C0,
// DEL and C1) and bytes that are not valid UTF-8 become "\xHH" (a C1
// character by its code, so ESC and CSI read "\x1B" and "\x9B");
// everything else, multi-byte UTF-8 and backslashes included, stays.
std::string Printable(std::string_view Text);

}  // namespace zt::host
