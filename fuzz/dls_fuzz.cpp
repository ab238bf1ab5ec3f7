// Feeds arbitrary bytes, written to a file, to the DirectMusic stand-in's
// RIFF check and DLS collection load. Whatever the load accepts must hold
// only regions that play a wave of the collection, with loops inside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dmusic/internal.h"
#include "fuzz/fuzz_input.h"

namespace dm = zt::platform::dmusic;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string& path = zt::fuzz::InputPath("dls", ".dls");
  if (!zt::fuzz::WriteInput(path, Data, Size)) return 0;

  std::string error;
  dm::RiffKind kind = dm::CheckRiffFile(path, error);
  if (kind == dm::RiffKind::Invalid && error.empty()) std::abort();

  std::shared_ptr<const dm::DlsData> data;
  HRESULT hr = dm::LoadDlsFile(path, data);
  if (SUCCEEDED(hr) != (data != nullptr)) std::abort();
  if (data) {
    for (const dm::DlsInstrument& ins : data->Instruments)
      for (const dm::DlsRegion& r : ins.Regions) {
        if (r.Wave < 0 || static_cast<std::size_t>(r.Wave) >= data->Waves.size()) std::abort();
        const dm::DlsWave& w = data->Waves[static_cast<std::size_t>(r.Wave)];
        if (w.Pcm.empty()) std::abort();
        if (r.Looped && static_cast<std::uint64_t>(r.LoopStart) + r.LoopLength > w.Pcm.size()) std::abort();
        if (r.KeyLow > r.KeyHigh || r.KeyHigh > 127 || r.VelLow > r.VelHigh || r.VelHigh > 127) std::abort();
      }
  }
  dm::ClearLog();
  return 0;
}
