// The host's Standard MIDI File reader: timing through tempo changes and
// both kinds of time division, running status, skipped system exclusive and
// meta events, track merging, and damaged files refused with a message that
// says what is wrong.
#include <gtest/gtest.h>

#include "lib/midi_file.h"

namespace zt::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Be32(std::uint32_t v) {
  return {Bytes::value_type(v >> 24), Bytes::value_type(v >> 16), Bytes::value_type(v >> 8), Bytes::value_type(v)};
}

Bytes Cat(std::initializer_list<Bytes> Parts) {
  Bytes out;
  for (const Bytes& p : Parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Header(int Format, int Tracks, int Division) {
  return Cat({{'M', 'T', 'h', 'd'},
              Be32(6),
              {0, Bytes::value_type(Format), 0, Bytes::value_type(Tracks), Bytes::value_type(Division >> 8),
               Bytes::value_type(Division)}});
}

// A track chunk of Body with an end-of-track event appended (unless told not to).
Bytes Track(const Bytes& Body, bool End = true) {
  Bytes b = Body;
  if (End) b.insert(b.end(), {0x00, 0xFF, 0x2F, 0x00});
  return Cat({{'M', 'T', 'r', 'k'}, Be32(static_cast<std::uint32_t>(b.size())), b});
}

TEST(MidiFileTest, TimesFollowTheTempoMapAcrossTracks) {
  // Division 480; tempo 120 (500000 us) at 0, 60 (1000000 us) after one beat.
  Bytes tempo = Track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  //
                       0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40});
  // Running status, a sysex and a text event in the middle, a note-on at 2 beats.
  Bytes notes = Track({0x00, 0x90, 60,   100,              // note-on at 0
                       0x83, 0x60, 62,   100,              // running status at beat 1
                       0x00, 0xF0, 0x03, 1,    2,   0xF7,  // system exclusive, skipped
                       0x00, 0xFF, 0x01, 0x02, 'h', 'i',   // text, skipped
                       0x83, 0x60, 0x91, 64,   0,          // beat 2, explicit status
                       0x00, 0xC1, 5,                      // program change: one data byte
                       0x00, 0xE1, 0x00, 0x40});           // pitch bend
  zt::host::TMidiSong song;
  std::string error;
  ASSERT_TRUE(zt::host::ParseMidiFile(Cat({Header(1, 2, 480), tempo, notes}), song, error)) << error;
  EXPECT_EQ(song.Format, 1);
  ASSERT_EQ(song.Events.size(), 5u);
  struct Want {
    double Seconds;
    std::uint8_t B0, B1, B2;
  };
  const Want want[] = {
      {0, 0x90, 60, 100}, {0.5, 0x90, 62, 100}, {1.5, 0x91, 64, 0}, {1.5, 0xC1, 5, 0}, {1.5, 0xE1, 0, 0x40}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(song.Events[i].Seconds, want[i].Seconds) << i;
    EXPECT_EQ(song.Events[i].Bytes[0], want[i].B0) << i;
    EXPECT_EQ(song.Events[i].Bytes[1], want[i].B1) << i;
    EXPECT_EQ(song.Events[i].Bytes[2], want[i].B2) << i;
  }
  EXPECT_DOUBLE_EQ(song.EndSeconds, 1.5);

  // SMPTE division: 25 frames of 40 ticks, so a tick is a millisecond; tempo ignored.
  ASSERT_TRUE(zt::host::ParseMidiFile(Cat({Header(0, 1, (0xE7 << 8) | 40),
                                           Track({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x87, 0x68, 0x90, 60, 1})}),
                                      song, error))
      << error;
  ASSERT_EQ(song.Events.size(), 1u);
  EXPECT_DOUBLE_EQ(song.Events[0].Seconds, 1.0);
}

TEST(MidiFileTest, DamagedFilesAreRefusedWithAReason) {
  const Bytes note = {0x00, 0x90, 60, 100};
  struct Case {
    const char* What;
    Bytes File;
    const char* Message;
  };
  Bytes longHeader = Header(0, 1, 96);
  longHeader[7] = 0x7F;
  // clang-format off
  const std::vector<Case> cases = {
      {"empty", {}, "no MThd"},
      {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}, "no MThd"},
      {"header cut off", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}, "the MThd header is cut off: the file ends after 9 of its 14 bytes"},
      {"header longer than the file", Cat({longHeader, Track(note)}), "MThd header has a length"},
      {"format 2", Cat({Header(2, 1, 96), Track(note)}), "format 2"},
      {"format 0 with two tracks", Cat({Header(0, 2, 96), Track(note), Track(note)}), "2 tracks"},
      {"division 0", Cat({Header(0, 1, 0), Track(note)}), "0 ticks"},
      {"missing track", Header(1, 2, 96), "ends after 0 of its 2 tracks"},
      {"track longer than the file", Cat({Header(0, 1, 96), {'M', 'T', 'r', 'k'}, Be32(1000), note}), "claims 1000 bytes"},
      {"delta time cut off", Cat({Header(0, 1, 96), Track({0x81, 0x82}, false)}), "delta time"},
      {"delta time of five bytes", Cat({Header(0, 1, 96), Track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})}), "delta time"},
      {"data byte without status", Cat({Header(0, 1, 96), Track({0x00, 60, 100})}), "without a status"},
      {"note cut off", Cat({Header(0, 1, 96), Track({0x00, 0x90, 60}, false)}), "cut off"},
      {"data byte above 127", Cat({Header(0, 1, 96), Track({0x00, 0x90, 60, 0x80})}), "above 127"},
      {"sysex longer than its track", Cat({Header(0, 1, 96), Track({0x00, 0xF0, 0x7F, 1, 2})}), "system exclusive"},
      {"meta longer than its track", Cat({Header(0, 1, 96), Track({0x00, 0xFF, 0x01, 0x40, 'a'}, false)}), "meta event"},
      {"tempo of two bytes", Cat({Header(0, 1, 96), Track({0x00, 0xFF, 0x51, 0x02, 1, 2})}), "tempo event"},
      {"tempo 0", Cat({Header(0, 1, 96), Track({0x00, 0xFF, 0x51, 0x03, 0, 0, 0})}), "tempo of 0"},
      {"system common in a track", Cat({Header(0, 1, 96), Track({0x00, 0xF2, 0, 0})}), "cannot appear"},
      // A tick per quarter note at the slowest tempo, then 2^28 - 1 ticks: some 4.5e9 s.
      {"event beyond a day", Cat({Header(0, 1, 1), Track({0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0})}),
       "later than the 86400 s"},
      {"end beyond a day", Cat({Header(0, 1, 1), Track({0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0x00}, false)}),
       "the song ends at"},
  };
  // clang-format on
  for (const Case& c : cases) {
    zt::host::TMidiSong song;
    song.Events.resize(3);
    std::string error;
    EXPECT_FALSE(zt::host::ParseMidiFile(c.File, song, error)) << c.What;
    EXPECT_NE(error.find(c.Message), std::string::npos) << c.What << ": " << error;
    EXPECT_TRUE(song.Events.empty()) << c.What;
  }
}

}  // namespace
}  // namespace zt::test
