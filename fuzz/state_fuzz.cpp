// Feeds arbitrary bytes to the two readers of an instrument state: the
// plug-in's own (through a memory IStream, read the way the instance reads
// it) and the host's. Whatever the plug-in's reader accepts it must write
// back so that reading that again gives the same record, and both readers
// must agree on whether the record is whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "com/stream.h"
#include "core/plug_state.h"
#include "lib/state_file.h"

namespace {

class TBytesReader final : public TStateReader {
 public:
  explicit TBytesReader(const std::vector<BYTE>& Bytes) : FBytes(Bytes) {}
  bool Read(void* Buffer, std::size_t Count) override {
    if (FBytes.size() - FPos < Count) return false;
    std::memcpy(Buffer, FBytes.data() + FPos, Count);
    FPos += Count;
    return true;
  }

 private:
  const std::vector<BYTE>& FBytes;
  std::size_t FPos = 0;
};

class TBytesWriter final : public TStateWriter {
 public:
  void Write(const void* Buffer, std::size_t Count) override {
    const auto* p = static_cast<const BYTE*>(Buffer);
    Bytes.insert(Bytes.end(), p, p + Count);
  }
  std::vector<BYTE> Bytes;
};

bool Same(const TPlugState& A, const TPlugState& B) {
  return A.Version == B.Version && A.Volume == B.Volume && std::memcmp(&A.PortGuid, &B.PortGuid, sizeof(GUID)) == 0 &&
         A.EffectFlags == B.EffectFlags && A.MidiPort == B.MidiPort && A.BankFile == B.BankFile &&
         std::memcmp(A.Patches, B.Patches, sizeof A.Patches) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::vector<BYTE> bytes(Data, Data + Size);

  IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  if (!stream) return 0;
  TPlugState state;
  state.Volume = 12345;
  TStreamStateReader reader(stream);
  bool read = ReadPlugState(reader, state);
  stream->Release();
  if (!read && state.Volume != 12345) std::abort();  // a failed load changes nothing

  zt::host::TStateFields fields;
  fields.Volume = 12345;
  std::string error;
  bool parsed = zt::host::ParseStateStream(bytes, fields, error);
  if (parsed != read) std::abort();
  if (!parsed && (error.empty() || fields.Volume != 12345)) std::abort();

  if (read) {
    TBytesWriter writer;
    WritePlugState(writer, state);
    TPlugState again;
    TBytesReader back(writer.Bytes);
    if (!ReadPlugState(back, again) || !Same(state, again)) std::abort();
    if (parsed && (fields.Volume != state.Volume || fields.MidiPort != state.MidiPort ||
                   std::memcmp(fields.Patches, state.Patches, sizeof fields.Patches) != 0))
      std::abort();
  }
  return 0;
}
