// DLS files written with libgig for tests and benchmarks: waves, regions and
// instruments described by value, and the bank most render tests use.
#pragma once

#include <DLS.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dmusic/dmusic.h"

namespace zt::test::dmusic {

struct WaveSpec {
  std::vector<std::int16_t> Pcm;
  std::uint32_t Rate = 44100;
};

struct RegionSpec {
  int KeyLow = 0, KeyHigh = 127;
  int VelLow = 0, VelHigh = 127;
  int Wave = 0;
  int Unity = 60;
  double GainDb = 0;
  bool Loop = true;
};

struct InstrumentSpec {
  std::string Name;
  int Msb = 0, Lsb = 0, Program = 0;
  bool Drum = false;
  std::vector<RegionSpec> Regions{RegionSpec{}};
};

// A sine of Period samples at amplitude Amp, Periods periods long (so a loop
// over all of it is seamless).
inline WaveSpec Sine(int Period, int Periods, double Amp = 16000) {
  WaveSpec w;
  for (int i = 0; i < Period * Periods; ++i)
    w.Pcm.push_back(static_cast<std::int16_t>(std::lround(Amp * std::sin(2 * M_PI * i / Period))));
  return w;
}

inline void WriteDls(const std::filesystem::path& Path, const std::vector<WaveSpec>& Waves,
                     const std::vector<InstrumentSpec>& Instruments) {
  DLS::File file;
  std::vector<DLS::Sample*> samples;
  for (const WaveSpec& w : Waves) {
    DLS::Sample* s = file.AddSample();
    s->Channels = 1;
    s->BitDepth = 16;
    s->FrameSize = 2;
    s->BlockAlign = 2;
    s->SamplesPerSecond = w.Rate;
    s->AverageBytesPerSecond = w.Rate * 2;
    s->Resize(w.Pcm.size());
    samples.push_back(s);
  }
  for (const InstrumentSpec& want : Instruments) {
    DLS::Instrument* ins = file.AddInstrument();
    ins->pInfo->Name = want.Name;
    ins->IsDrum = want.Drum;
    ins->MIDIBankCoarse = static_cast<std::uint8_t>(want.Msb);
    ins->MIDIBankFine = static_cast<std::uint8_t>(want.Lsb);
    ins->MIDIProgram = static_cast<std::uint32_t>(want.Program);
    for (const RegionSpec& rs : want.Regions) {
      DLS::Region* r = ins->AddRegion();
      r->SetKeyRange(static_cast<std::uint16_t>(rs.KeyLow), static_cast<std::uint16_t>(rs.KeyHigh));
      r->VelocityRange.low = static_cast<std::uint16_t>(rs.VelLow);
      r->VelocityRange.high = static_cast<std::uint16_t>(rs.VelHigh);
      r->SetSample(samples[static_cast<std::size_t>(rs.Wave)]);
      r->UnityNote = static_cast<std::uint8_t>(rs.Unity);
      r->SetGain(static_cast<std::int32_t>(std::lround(rs.GainDb * 655360.0)));
      if (rs.Loop) {
        DLS::sample_loop_t loop{};
        loop.Size = sizeof loop;
        loop.LoopType = 0;
        loop.LoopStart = 0;
        loop.LoopLength = static_cast<std::uint32_t>(Waves[static_cast<std::size_t>(rs.Wave)].Pcm.size());
        r->AddSampleLoop(&loop);
      }
    }
  }
  file.Save(Path.string());
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i]->Write(const_cast<std::int16_t*>(Waves[i].Pcm.data()), Waves[i].Pcm.size());
}

// The patch code of an instrument.
constexpr DWORD Patch(int Msb, int Lsb, int Program, bool Drum = false) {
  return (Drum ? F_INSTRUMENT_DRUMS : 0u) | (static_cast<DWORD>(Msb) << 16) | (static_cast<DWORD>(Lsb) << 8) |
         static_cast<DWORD>(Program);
}

// The bank most render tests use: a sine wave (period 100 samples) and a
// quieter one, four melodic instruments and a drum kit.
//   0 "Piano Zero"  bank 0/0 program 0
//   1 "Lead One"    bank 1/2 program 5, keys 48..72 only
//   2 "Soft Piano"  bank 0/0 program 1, the same wave 6 dB down
//   3 "High Piano"  bank 0/0 program 2, unity note 72
//   4 "Kit"         drum kit 0, keys 35..40
inline void WriteStandardBank(const std::filesystem::path& Path) {
  std::vector<InstrumentSpec> ins(5);
  ins[0].Name = "Piano Zero";
  ins[1] = {"Lead One", 1, 2, 5, false, {RegionSpec{48, 72}}};
  ins[2] = {"Soft Piano", 0, 0, 1, false, {RegionSpec{}}};
  ins[2].Regions[0].GainDb = -6;
  ins[3] = {"High Piano", 0, 0, 2, false, {RegionSpec{}}};
  ins[3].Regions[0].Unity = 72;
  ins[4] = {"Kit", 0, 0, 0, true, {RegionSpec{35, 40}}};
  WriteDls(Path, {Sine(100, 44)}, ins);
}

}  // namespace zt::test::dmusic
