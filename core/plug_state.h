// The instance's saved state: one fixed record, little-endian, no padding.
//
//   0   Int32  format version (written 0, ignored on load)
//   4   Int32  volume 0..160
//   8   16     output port GUID (Data1, Data2, Data3, Data4), all zero = default
//   24  Int32  effect flags (bit 0 reverb, bit 1 chorus)
//   28  Int32  MIDI input port
//   32  1|5    length L of the bank path: one byte when L < 255, else 255 and L as Int32
//   ..  L      bank path in UTF-8 (L = 0: the default collection)
//   ..  64     16 x Int32 patch code of channels 1..16
//
// A new instance writes 97 bytes. Reading is all or nothing: ReadPlugState
// fills the record only when the whole of it was delivered and every length
// is within bounds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vcl/system.h"
#include "win/types.h"

// The longest state string accepted on load, in bytes.
constexpr std::size_t kMaxStateString = 32768;

struct TPlugState {
  std::int32_t Version = 0;
  std::int32_t Volume = 0;
  GUID PortGuid{};
  std::int32_t EffectFlags = 0;
  std::int32_t MidiPort = 0;
  UnicodeString BankFile;
  std::int32_t Patches[16] = {};
};

// Where a state is read from: Read delivers exactly Count bytes or reports
// that the stream ended (what it then left in Buffer does not count).
class TStateReader {
 public:
  virtual bool Read(void* Buffer, std::size_t Count) = 0;

 protected:
  ~TStateReader() = default;
};

class TStateWriter {
 public:
  virtual void Write(const void* Buffer, std::size_t Count) = 0;

 protected:
  ~TStateWriter() = default;
};

struct IStream;

// [any] A state reader over a stream: loops over short reads and stops at the
// first read that delivers nothing or fails.
class TStreamStateReader final : public TStateReader {
 public:
  explicit TStreamStateReader(IStream* Stream) : FStream(Stream) {}
  bool Read(void* Buffer, std::size_t Count) override;

 private:
  IStream* FStream;
};

// [any] A state writer onto a stream.
class TStreamStateWriter final : public TStateWriter {
 public:
  explicit TStreamStateWriter(IStream* Stream) : FStream(Stream) {}
  void Write(const void* Buffer, std::size_t Count) override;

 private:
  IStream* FStream;
};

// [any] The length-prefixed UTF-8 form of S.
void WriteStateString(TStateWriter& Writer, const UnicodeString& S);
// [any] Reads one state string: trailing bytes below 0x20 are dropped one at
// a time, the rest decoded from UTF-8. False (S unchanged) when the length is
// above kMaxStateString or the stream ends before the text does.
bool ReadStateString(TStateReader& Reader, UnicodeString& S);

// [any] Writes the record in the layout above.
void WritePlugState(TStateWriter& Writer, const TPlugState& State);
// [any] Reads a whole record into State; false (State unchanged) when the
// stream ends early or a length is out of bounds. Values are not bounded here.
bool ReadPlugState(TStateReader& Reader, TPlugState& State);
