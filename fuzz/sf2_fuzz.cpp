// Feeds arbitrary bytes, written to a file, to the DirectMusic stand-in's
// SoundFont reader, then reads every sample it accepted. Whatever the reader
// accepts must link only to instruments and samples it holds, with samples
// inside the sample chunk.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dmusic/internal.h"
#include "fuzz/fuzz_input.h"

namespace dm = zt::platform::dmusic;

namespace {

void CheckZone(const dm::Sf2Zone& Z, std::size_t Links) {
  if (Z.Link < 0 || static_cast<std::size_t>(Z.Link) >= Links) std::abort();
  if (Z.KeyLow < 0 || Z.KeyHigh > 127 || Z.VelLow < 0 || Z.VelHigh > 127) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string& path = zt::fuzz::InputPath("sf2", ".sf2");
  if (!zt::fuzz::WriteInput(path, Data, Size)) return 0;

  std::shared_ptr<const dm::Sf2Data> data;
  HRESULT hr = dm::LoadSf2File(path, data);
  if (SUCCEEDED(hr) != (data != nullptr)) std::abort();
  if (data) {
    for (const dm::Sf2Preset& p : data->Presets)
      for (const dm::Sf2Zone& z : p.Zones) CheckZone(z, data->Instruments.size());
    for (const dm::Sf2Instrument& ins : data->Instruments)
      for (const dm::Sf2Zone& z : ins.Zones) CheckZone(z, data->Samples.size());
    for (std::size_t i = 0; i < data->Samples.size(); ++i) {
      const dm::Sf2Sample& s = data->Samples[i];
      const std::uint64_t limit = s.Compressed ? data->SampleBytes : data->SampleBytes / 2;
      if (s.Start > s.End || s.End > limit) std::abort();
      auto pcm = data->SampleData(i);
      if (pcm && !s.Compressed && pcm->size() != s.End - s.Start) std::abort();
    }
  }
  dm::ClearLog();
  return 0;
}
