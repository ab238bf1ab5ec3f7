/*
 * Turns the bytes of a Standard MIDI File into channel messages timed in seconds. ParseMidiFile
 * checks the header and walks the chunks, and ReadTrack decodes each track into one shared list,
 * with times in ticks and tempo changes kept among the events. Only after the last track is the
 * list sorted and run through once to turn ticks into seconds, because a tempo change in one track
 * also governs the others. The first error ends the parse, and ReadMidiFile puts the path in front
 * of a parse error.
 */
#include "lib/midi_file.h"

#include <algorithm>
#include <iterator>

#include "lib/input_file.h"

namespace zt::host {
namespace {

// Reads big-endian numbers and variable-length quantities from one chunk,
// with the chunk's end as the bound of every read.
class TChunkReader {
 public:
  // Begin must not lie past End, nor End past the vector, since Left subtracts unsigned values.
  // The bytes are held by reference and must outlive the reader.
  TChunkReader(const std::vector<std::uint8_t>& Bytes, std::size_t Begin, std::size_t End)
      : FBytes(Bytes), FPos(Begin), FEnd(End) {}
  std::size_t Pos() const { return FPos; }
  bool AtEnd() const { return FPos >= FEnd; }
  std::size_t Left() const { return FEnd - FPos; }
  bool Byte(std::uint8_t& V) {
    if (FPos >= FEnd) return false;
    V = FBytes[FPos++];
    return true;
  }
  // Lets ReadTrack see whether a status byte comes next without consuming what may be a data byte.
  bool Peek(std::uint8_t& V) const {
    if (FPos >= FEnd) return false;
    V = FBytes[FPos];
    return true;
  }
  // At most four bytes, as the file format allows (values below 2^28).
  bool Vlq(std::uint32_t& V) {
    // Each byte adds seven bits, and its high bit says that another follows: 0x81 0x48 gives 1 *
    // 128 + 72 = 200. A fourth byte that still has the high bit set fails, just as the end of the
    // chunk does.
    V = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b;
      if (!Byte(b)) return false;
      V = (V << 7) | (b & 0x7Fu);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool Skip(std::uint32_t N) {
    // Compared with what is left rather than added to the position first, so a huge length cannot
    // overflow. A refused skip moves nothing.
    if (N > Left()) return false;
    FPos += N;
    return true;
  }

 private:
  const std::vector<std::uint8_t>& FBytes;
  std::size_t FPos, FEnd;
};

// Does no bounds check: the caller makes sure that four bytes exist from At on.
std::uint32_t Be32(const std::vector<std::uint8_t>& B, std::size_t At) {
  return (std::uint32_t(B[At]) << 24) | (std::uint32_t(B[At + 1]) << 16) | (std::uint32_t(B[At + 2]) << 8) | B[At + 3];
}
std::uint16_t Be16(const std::vector<std::uint8_t>& B, std::size_t At) {
  return static_cast<std::uint16_t>((B[At] << 8) | B[At + 1]);
}

// An event in ticks, before the tempo map turns ticks into seconds.
struct TTickEvent {
  std::uint64_t Tick;
  int Track;
  std::size_t Order;
  bool Tempo;  // a tempo change: Value microseconds per quarter note
  std::uint32_t Value;
  std::uint8_t Bytes[3];
  std::size_t Offset;  // of the event in the file, for messages
};

// Expects a channel status, 0x80 to 0xEF; program change and channel pressure are the two kinds
// with a single data byte.
int DataBytes(std::uint8_t Status) {
  switch (Status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    default: return 2;
  }
}

std::string At(int Track, std::size_t Offset) {
  return "track " + std::to_string(Track + 1) + " at byte " + std::to_string(Offset);
}

// Appends to Out and raises EndTick when this track ends later than those before it. On failure
// Out may already hold some of the track's events.
bool ReadTrack(const std::vector<std::uint8_t>& Bytes, std::size_t Begin, std::size_t End, int Track,
               std::vector<TTickEvent>& Out, std::uint64_t& EndTick, std::string& Error) {
  TChunkReader r(Bytes, Begin, End);
  std::uint64_t tick = 0;
  std::uint8_t running = 0;
  std::size_t order = 0;
  while (!r.AtEnd()) {
    std::size_t start = r.Pos();
    std::uint32_t delta;
    if (!r.Vlq(delta)) {
      Error = "a delta time runs past the end of " + At(Track, start);
      return false;
    }
    // Added for every event, skipped ones included, since each delta counts from the event before
    // it.
    tick += delta;
    std::uint8_t status;
    if (!r.Peek(status)) {
      Error = "an event is missing after its delta time in " + At(Track, r.Pos());
      return false;
    }
    if (status == 0xFF) {  // meta event
      r.Byte(status);
      std::uint8_t type;
      std::uint32_t len;
      std::size_t at = r.Pos();
      // The length is checked here, before the tempo bytes are read by index and before the skip
      // below.
      if (!r.Byte(type) || !r.Vlq(len) || len > r.Left()) {
        Error = "a meta event is longer than its track in " + At(Track, at);
        return false;
      }
      if (type == 0x51) {
        if (len != 3) {
          Error = "a tempo event has " + std::to_string(len) + " data bytes instead of 3 in " + At(Track, at);
          return false;
        }
        std::size_t p = r.Pos();
        // Three bytes, high one first: 07 A1 20 is 458752 + 41216 + 32 = 500000 microseconds, or
        // 120 quarter notes a minute.
        std::uint32_t tempo = (std::uint32_t(Bytes[p]) << 16) | (std::uint32_t(Bytes[p + 1]) << 8) | Bytes[p + 2];
        if (tempo == 0) {
          Error = "a tempo of 0 microseconds per quarter note in " + At(Track, at);
          return false;
        }
        Out.push_back(TTickEvent{tick, Track, order++, true, tempo, {0, 0, 0}, start});
      }
      r.Skip(len);
      if (type == 0x2F) {  // end of track: whatever follows is ignored
        EndTick = std::max(EndTick, tick);
        return true;
      }
      // Meta and system exclusive events cancel running status.
      running = 0;
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {  // system exclusive, skipped
      r.Byte(status);
      std::uint32_t len;
      std::size_t at = r.Pos();
      if (!r.Vlq(len) || !r.Skip(len)) {
        Error = "a system exclusive event is longer than its track in " + At(Track, at);
        return false;
      }
      running = 0;
      continue;
    }
    // A new status is consumed and remembered; a data byte is left for the loop below, which reads
    // it under the remembered status. After 90 3C 40, a delta and 3E 40 give a second message 90
    // 3E 40.
    if (status & 0x80) {
      if (status >= 0xF0) {
        Error = "status byte 0x" + std::string(1, "0123456789ABCDEF"[status >> 4]) +
                std::string(1, "0123456789ABCDEF"[status & 15]) + " cannot appear in a file, in " + At(Track, r.Pos());
        return false;
      }
      r.Byte(status);
      running = status;
    } else if (!running) {
      Error = "a data byte without a status (no running status) in " + At(Track, r.Pos());
      return false;
    }
    TTickEvent e{tick, Track, order++, false, 0, {running, 0, 0}, start};
    for (int i = 0; i < DataBytes(running); ++i) {
      std::size_t at = r.Pos();
      if (!r.Byte(e.Bytes[1 + i])) {
        Error = "a channel message is cut off by the end of " + At(Track, at);
        return false;
      }
      if (e.Bytes[1 + i] & 0x80) {
        Error = "a channel message has a data byte above 127 in " + At(Track, at);
        return false;
      }
    }
    Out.push_back(e);
  }
  // A track without its end-of-track event still ends with its chunk.
  EndTick = std::max(EndTick, tick);
  return true;
}

}  // namespace

bool ParseMidiFile(const std::vector<std::uint8_t>& Bytes, TMidiSong& Song, std::string& Error) {
  Song = TMidiSong{};
  if (Bytes.size() < 4 || std::string(Bytes.begin(), Bytes.begin() + 4) != "MThd") {
    Error = "not a Standard MIDI File (no MThd header)";
    return false;
  }
  if (Bytes.size() < 14) {
    Error = "the MThd header is cut off: the file ends after " + std::to_string(Bytes.size()) + " of its 14 bytes";
    return false;
  }
  std::uint32_t headerLen = Be32(Bytes, 4);
  // At least 14 bytes are present here, so the subtraction cannot wrap. A header longer than 6 is
  // accepted, and its extra bytes are stepped over when the first chunk is located.
  if (headerLen < 6 || headerLen > Bytes.size() - 8) {
    Error = "the MThd header has a length of " + std::to_string(headerLen) + " bytes (at least 6, inside the file)";
    return false;
  }
  int format = Be16(Bytes, 8);
  int tracks = Be16(Bytes, 10);
  std::uint16_t division = Be16(Bytes, 12);
  if (format > 1) {
    Error = "format " + std::to_string(format) + " files are not supported (only formats 0 and 1)";
    return false;
  }
  if (tracks == 0 || (format == 0 && tracks != 1)) {
    Error = "a format " + std::to_string(format) + " file with " + std::to_string(tracks) + " tracks";
    return false;
  }
  // Ticks per quarter note, or SMPTE frames per second and ticks per frame.
  double secondsPerTickSmpte = 0;
  int ticksPerQuarter = 0;
  if (division & 0x8000) {
    // The high byte is the negated frame rate. For 0xE728 it is -25, so fps is 25 with 40 ticks
    // per frame, and a tick lasts 1 / 1000 s.
    int fps = -static_cast<std::int8_t>(division >> 8);
    int perFrame = division & 0xFF;
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || perFrame == 0) {
      Error = "an SMPTE time division that is not valid";
      return false;
    }
    secondsPerTickSmpte = 1.0 / ((fps == 29 ? 29.97 : fps) * perFrame);
  } else {
    ticksPerQuarter = division;
    if (ticksPerQuarter == 0) {
      Error = "a time division of 0 ticks per quarter note";
      return false;
    }
  }

  std::vector<TTickEvent> events;
  std::uint64_t endTick = 0;
  std::size_t pos = 8 + headerLen;
  int track = 0;
  while (track < tracks) {
    // pos never passes the end of the file, because the header and each chunk were checked against
    // what was left; the unsigned difference therefore holds.
    if (Bytes.size() - pos < 8) {
      Error = "the file ends after " + std::to_string(track) + " of its " + std::to_string(tracks) + " tracks";
      return false;
    }
    std::string id(Bytes.begin() + static_cast<long>(pos), Bytes.begin() + static_cast<long>(pos) + 4);
    std::uint32_t len = Be32(Bytes, pos + 4);
    if (len > Bytes.size() - pos - 8) {
      Error = "chunk \"" + Printable(id) + "\" at byte " + std::to_string(pos) + " claims " + std::to_string(len) +
              " bytes, but only " + std::to_string(Bytes.size() - pos - 8) + " are left";
      return false;
    }
    std::size_t begin = pos + 8;
    pos = begin + len;
    // pos has already moved past the chunk, and track is not raised, so the header's count covers
    // MTrk chunks only.
    if (id != "MTrk") continue;  // chunks of other kinds are skipped, as the format asks
    if (!ReadTrack(Bytes, begin, begin + len, track, events, endTick, Error)) return false;
    ++track;
  }

  // Tracks were appended one after the other, so a stable sort by tick and track keeps the order
  // within a track. A tempo change in an earlier track thus comes before notes of later tracks at
  // the same tick.
  std::stable_sort(events.begin(), events.end(), [](const TTickEvent& a, const TTickEvent& b) {
    if (a.Tick != b.Tick) return a.Tick < b.Tick;
    return a.Track < b.Track;
  });
  // The tempo map: seconds grow with the tempo that holds since the last change.
  double seconds = 0;
  std::uint64_t lastTick = 0;
  // Until the first tempo event a quarter note lasts 500000 microseconds; at 480 ticks per
  // quarter, tick 480 falls at 0.5 s.
  double secondsPerTick = secondsPerTickSmpte ? secondsPerTickSmpte : 500000.0 / 1e6 / ticksPerQuarter;
  for (const TTickEvent& e : events) {
    // The stretch up to this event is timed before the event can change the tempo. With 480 ticks
    // per quarter and a tempo of 250000 set at tick 480, tick 960 falls at 0.5 + 0.25 = 0.75 s.
    seconds += static_cast<double>(e.Tick - lastTick) * secondsPerTick;
    lastTick = e.Tick;
    if (seconds > kMaxSongSeconds) {
      Error = "an event at " + std::to_string(static_cast<long long>(seconds)) + " s, later than the " +
              std::to_string(static_cast<long long>(kMaxSongSeconds)) + " s a song may last, in " +
              At(e.Track, e.Offset);
      Song = TMidiSong{};
      return false;
    }
    if (e.Tempo) {
      // With an SMPTE division a tick has a fixed length, so tempo events change nothing.
      if (!secondsPerTickSmpte) secondsPerTick = e.Value / 1e6 / ticksPerQuarter;
      continue;
    }
    TMidiEvent out;
    out.Seconds = seconds;
    std::copy(std::begin(e.Bytes), std::end(e.Bytes), out.Bytes);
    Song.Events.push_back(out);
  }
  if (endTick < lastTick) endTick = lastTick;
  Song.EndSeconds = seconds + static_cast<double>(endTick - lastTick) * secondsPerTick;
  if (Song.EndSeconds > kMaxSongSeconds) {
    Error = "the song ends at " + std::to_string(static_cast<long long>(Song.EndSeconds)) + " s, later than the " +
            std::to_string(static_cast<long long>(kMaxSongSeconds)) + " s a song may last";
    // The events are already in Song by now, so it is emptied to keep the promise of an empty song
    // on failure.
    Song = TMidiSong{};
    return false;
  }
  Song.Format = format;
  Song.Tracks = tracks;
  return true;
}

bool ReadMidiFile(const std::string& Path, TMidiSong& Song, std::string& Error) {
  Song = TMidiSong{};
  std::vector<std::uint8_t> bytes;
  if (!ReadInputFile(Path, kMaxMidiFileBytes, "MIDI file", bytes, Error)) return false;
  if (!ParseMidiFile(bytes, Song, Error)) {
    Error = Path + ": " + Error;
    return false;
  }
  return true;
}

}  // namespace zt::host
