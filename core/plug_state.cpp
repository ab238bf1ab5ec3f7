/*
 * Converts the instance's state record to and from bytes, one field at a time. WritePlugState and
 * ReadPlugState walk the same sequence of fields, and nothing in the data marks where a field
 * starts, so a change of order or width in one must be made in the other. Both work through the
 * abstract reader and writer; the two stream classes at the end connect these to an IStream.
 */
#include "core/plug_state.h"

#include <cstring>
#include <string>

#include "com/stream.h"
#include "vcl/sysutils.h"

namespace {

void WriteInt32(TStateWriter& Writer, std::int32_t Value) {
  BYTE b[4] = {static_cast<BYTE>(Value), static_cast<BYTE>(Value >> 8), static_cast<BYTE>(Value >> 16),
               static_cast<BYTE>(Value >> 24)};
  Writer.Write(b, 4);
}

bool ReadInt32(TStateReader& Reader, std::int32_t& Value) {
  BYTE b[4];
  if (!Reader.Read(b, 4)) return false;
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  Value = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                    (static_cast<std::uint32_t>(b[2]) << 16) |
                                    (static_cast<std::uint32_t>(b[3]) << 24));
  return true;
}

void WriteGuid(TStateWriter& Writer, const GUID& Guid) {
  WriteInt32(Writer, static_cast<std::int32_t>(Guid.Data1));
  // Data2 and Data3 go out low byte first (0x1234 becomes 34 12); Data4 is a byte array already
  // and keeps its order.
  BYTE b[4] = {static_cast<BYTE>(Guid.Data2), static_cast<BYTE>(Guid.Data2 >> 8), static_cast<BYTE>(Guid.Data3),
               static_cast<BYTE>(Guid.Data3 >> 8)};
  Writer.Write(b, 4);
  Writer.Write(Guid.Data4, 8);
}

bool ReadGuid(TStateReader& Reader, GUID& Guid) {
  BYTE b[16];
  if (!Reader.Read(b, 16)) return false;
  Guid.Data1 = static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
               (static_cast<DWORD>(b[3]) << 24);
  Guid.Data2 = static_cast<WORD>(b[4] | (b[5] << 8));
  Guid.Data3 = static_cast<WORD>(b[6] | (b[7] << 8));
  std::memcpy(Guid.Data4, b + 8, 8);
  return true;
}

}  // namespace

void WriteStateString(TStateWriter& Writer, const UnicodeString& S) {
  std::string bytes = UTF8Encode(S);
  // 255 is the escape value, so 254 bytes still take a one-byte prefix, while 255 bytes take five:
  // FF, then FF 00 00 00.
  if (bytes.size() < 255) {
    BYTE len = static_cast<BYTE>(bytes.size());
    Writer.Write(&len, 1);
  } else {
    BYTE escape = 255;
    Writer.Write(&escape, 1);
    WriteInt32(Writer, static_cast<std::int32_t>(bytes.size()));
  }
  if (!bytes.empty()) Writer.Write(bytes.data(), bytes.size());
}

bool ReadStateString(TStateReader& Reader, UnicodeString& S) {
  BYTE len8;
  if (!Reader.Read(&len8, 1)) return false;
  std::int64_t len = len8;
  if (len8 == 255) {
    std::int32_t len32;
    if (!ReadInt32(Reader, len32)) return false;
    len = len32;
  }
  // Checked before the allocation: a negative length would turn into a huge size_t.
  if (len < 0 || len > static_cast<std::int64_t>(kMaxStateString)) return false;
  std::string bytes(static_cast<std::size_t>(len), '\0');
  if (len > 0 && !Reader.Read(bytes.data(), bytes.size())) return false;
  // Names saved with a line end (or other control bytes) at the end lose them.
  while (!bytes.empty() && static_cast<unsigned char>(bytes.back()) < 0x20) bytes.pop_back();
  S = UTF8ToString(bytes);
  return true;
}

void WritePlugState(TStateWriter& Writer, const TPlugState& State) {
  WriteInt32(Writer, State.Version);
  WriteInt32(Writer, State.Volume);
  WriteGuid(Writer, State.PortGuid);
  WriteInt32(Writer, State.EffectFlags);
  WriteInt32(Writer, State.MidiPort);
  WriteStateString(Writer, State.BankFile);
  for (std::int32_t patch : State.Patches) WriteInt32(Writer, patch);
}

bool ReadPlugState(TStateReader& Reader, TPlugState& State) {
  // Fields collect in a local record, so an early return leaves the caller's State untouched.
  TPlugState s;
  if (!ReadInt32(Reader, s.Version) || !ReadInt32(Reader, s.Volume) || !ReadGuid(Reader, s.PortGuid) ||
      !ReadInt32(Reader, s.EffectFlags) || !ReadInt32(Reader, s.MidiPort) || !ReadStateString(Reader, s.BankFile))
    return false;
  for (std::int32_t& patch : s.Patches)
    if (!ReadInt32(Reader, patch)) return false;
  State = std::move(s);
  return true;
}

bool TStreamStateReader::Read(void* Buffer, std::size_t Count) {
  auto* p = static_cast<BYTE*>(Buffer);
  while (Count > 0) {
    ULONG got = 0;
    HRESULT hr = FStream->Read(p, static_cast<ULONG>(Count), &got);
    // A successful read of zero bytes must end the loop, or it would never finish; got above Count
    // would wrap the unsigned remainder. With 16 wanted and 10 delivered, the next pass asks for
    // 6.
    if (FAILED(hr) || got == 0 || got > Count) return false;
    p += got;
    Count -= got;
  }
  return true;
}

void TStreamStateWriter::Write(const void* Buffer, std::size_t Count) {
  ULONG written = 0;
  FStream->Write(Buffer, static_cast<ULONG>(Count), &written);
}
