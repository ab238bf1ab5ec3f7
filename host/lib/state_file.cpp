/*
 * Converts an instrument state between its byte stream and TStateFields, and formats GUIDs and
 * patch codes as text. The parser walks the stream with one cursor in the order the builder writes
 * it: version, volume, port GUID, effect flags, MIDI port, bank path, sixteen patches. Integers
 * are little-endian in both directions, so a change of layout has to be made in both functions.
 * The cursor words the message for a short stream, and the parser then just returns false.
 */
#include "lib/state_file.h"

#include <cstdio>
#include <cstring>

namespace zt::host {
namespace {

// Reads forward through bytes it does not own. FPos never passes the end, which keeps the unsigned
// subtraction in Take and Left from wrapping round.
class TCursor {
 public:
  TCursor(const std::vector<BYTE>& Bytes, std::string& Error) : FBytes(Bytes), FError(Error) {}

  bool Take(void* Out, std::size_t Count, const char* Field) {
    if (FBytes.size() - FPos < Count) {
      // Six bytes in all, with the volume wanted at byte 4, give "the stream ends at byte 6 inside
      // the volume (bytes 4..7)".
      FError = "the stream ends at byte " + std::to_string(FBytes.size()) + " inside the " + Field + " (bytes " +
               std::to_string(FPos) + ".." + std::to_string(FPos + Count - 1) + ")";
      return false;
    }
    std::memcpy(Out, FBytes.data() + FPos, Count);
    FPos += Count;
    return true;
  }
  bool Int32(std::int32_t& Out, const char* Field) {
    BYTE b[4];
    if (!Take(b, 4, Field)) return false;
    // The top byte is made unsigned before its shift, since 0x80 or more shifted by 24 does not
    // fit an int.
    Out = static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
    return true;
  }
  std::size_t Pos() const { return FPos; }
  std::size_t Left() const { return FBytes.size() - FPos; }
  std::string& Error() { return FError; }

 private:
  const std::vector<BYTE>& FBytes;
  std::string& FError;
  std::size_t FPos = 0;
};

void PutInt32(std::vector<BYTE>& Out, std::int32_t V) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<BYTE>(static_cast<std::uint32_t>(V) >> (8 * i)));
}

}  // namespace

bool ParseStateStream(const std::vector<BYTE>& Bytes, TStateFields& Fields, std::string& Error) {
  // Parsing fills a local copy that is assigned at the very end, so an early return leaves the
  // caller's fields alone.
  TStateFields f;
  TCursor c(Bytes, Error);
  BYTE guid[16];
  if (!c.Int32(f.Version, "format version") || !c.Int32(f.Volume, "volume") || !c.Take(guid, 16, "port GUID") ||
      !c.Int32(f.EffectFlags, "effect flags") || !c.Int32(f.MidiPort, "MIDI port"))
    return false;
  f.PortGuid.Data1 =
      static_cast<DWORD>(guid[0] | (guid[1] << 8) | (guid[2] << 16) | (static_cast<DWORD>(guid[3]) << 24));
  f.PortGuid.Data2 = static_cast<WORD>(guid[4] | (guid[5] << 8));
  f.PortGuid.Data3 = static_cast<WORD>(guid[6] | (guid[7] << 8));
  std::memcpy(f.PortGuid.Data4, guid + 8, 8);

  BYTE len8;
  std::size_t lengthAt = c.Pos();
  if (!c.Take(&len8, 1, "bank path length")) return false;
  std::int64_t len = len8;
  // 255 is no length but a marker that a 32-bit length follows; 0 to 254 stand for themselves.
  if (len8 == 255) {
    std::int32_t len32;
    if (!c.Int32(len32, "bank path length")) return false;
    len = len32;
  }
  // A 32-bit length can be negative. It is refused here, before the casts to size_t below would
  // make it huge.
  if (len < 0 || len > static_cast<std::int64_t>(kMaxStatePath)) {
    Error = "the bank path length at byte " + std::to_string(lengthAt) + " is " + std::to_string(len) + " (at most " +
            std::to_string(kMaxStatePath) + " bytes are accepted)";
    return false;
  }
  // Checked before the resize, so the string never grows beyond what the stream can fill, and the
  // Take below cannot fail.
  if (static_cast<std::size_t>(len) > c.Left()) {
    Error = "the bank path at byte " + std::to_string(c.Pos()) + " claims " + std::to_string(len) +
            " bytes, but the stream has only " + std::to_string(c.Left()) + " left";
    return false;
  }
  f.BankFile.resize(static_cast<std::size_t>(len));
  if (len > 0) c.Take(f.BankFile.data(), f.BankFile.size(), "bank path");
  for (int i = 0; i < 16; ++i) {
    std::string field = "patch of channel " + std::to_string(i + 1);
    if (!c.Int32(f.Patches[i], field.c_str())) return false;
  }
  f.Trailing = c.Left();
  Fields = f;
  return true;
}

std::vector<BYTE> BuildStateStream(const TStateFields& Fields) {
  std::vector<BYTE> out;
  PutInt32(out, Fields.Version);
  PutInt32(out, Fields.Volume);
  PutInt32(out, static_cast<std::int32_t>(Fields.PortGuid.Data1));
  out.push_back(static_cast<BYTE>(Fields.PortGuid.Data2));
  out.push_back(static_cast<BYTE>(Fields.PortGuid.Data2 >> 8));
  out.push_back(static_cast<BYTE>(Fields.PortGuid.Data3));
  out.push_back(static_cast<BYTE>(Fields.PortGuid.Data3 >> 8));
  out.insert(out.end(), Fields.PortGuid.Data4, Fields.PortGuid.Data4 + 8);
  PutInt32(out, Fields.EffectFlags);
  PutInt32(out, Fields.MidiPort);
  // A path of exactly 255 bytes needs the long form, because 255 in the length byte is the marker:
  // FF, then FF 00 00 00.
  if (Fields.BankFile.size() < 255) {
    out.push_back(static_cast<BYTE>(Fields.BankFile.size()));
  } else {
    out.push_back(255);
    PutInt32(out, static_cast<std::int32_t>(Fields.BankFile.size()));
  }
  out.insert(out.end(), Fields.BankFile.begin(), Fields.BankFile.end());
  for (std::int32_t p : Fields.Patches) PutInt32(out, p);
  return out;
}

std::string GuidText(const GUID& g) {
  // The text is 38 characters and a terminator.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::string PatchText(std::int32_t Patch) {
  // Unsigned, so the top bit can be tested as the drum flag. 0x80000019 gives "drum, bank 0/0,
  // program 25".
  auto p = static_cast<std::uint32_t>(Patch);
  char buf[80];
  std::snprintf(buf, sizeof buf, "0x%08X (%sbank %u/%u, program %u)", p, (p & 0x80000000u) ? "drum, " : "",
                (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  return buf;
}

}  // namespace zt::host
