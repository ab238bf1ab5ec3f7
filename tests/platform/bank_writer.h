// Banks written for tests and benchmarks: waves, regions and instruments
// described by value, written as a DLS file with libgig or as a SoundFont of
// the same content, the loader's descriptor of such a file, and the bank most
// render tests use.
#pragma once

#include <DLS.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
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

// One generator of a SoundFont zone: its number and amount.
struct ZoneGen {
  std::uint16_t Gen;
  std::int16_t Amount;
};

// The same content as a SoundFont 2.01 file: a preset per instrument (drum
// kits in bank 128, melodic ones in bank MSB), an instrument zone per region
// with its key and velocity range, the generators ZoneGens, looped mode when
// the region loops, its unity note as the root key and its wave; each wave
// one mono sample, followed by the format's 46 guard points.
inline void WriteSf2(const std::filesystem::path& Path, const std::vector<WaveSpec>& Waves,
                     const std::vector<InstrumentSpec>& Instruments, const std::vector<ZoneGen>& ZoneGens = {}) {
  std::vector<char> out;
  // Little-endian fields.
  auto u8 = [&](unsigned v) { out.push_back(static_cast<char>(v & 0xFF)); };
  auto u16 = [&](unsigned v) { u8(v), u8(v >> 8); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  auto name20 = [&](const std::string& s) {
    for (std::size_t i = 0; i < 20; ++i) u8(i < s.size() && i < 19 ? static_cast<unsigned char>(s[i]) : 0);
  };
  // Opens a chunk and returns the position of its size field.
  auto open = [&](const char* Id, const char* Type = nullptr) {
    out.insert(out.end(), Id, Id + 4);
    std::size_t at = out.size();
    u32(0);
    if (Type) out.insert(out.end(), Type, Type + 4);
    return at;
  };
  auto close = [&](std::size_t At) {
    std::uint32_t size = static_cast<std::uint32_t>(out.size() - At - 4);
    for (int i = 0; i < 4; ++i) out[At + static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    if (size & 1) u8(0);
  };
  auto text = [&](const char* Id, const std::string& Text) {  // zero-terminated, even length
    std::size_t c = open(Id);
    for (char ch : Text) u8(static_cast<unsigned char>(ch));
    u8(0);
    if (Text.size() % 2 == 0) u8(0);
    close(c);
  };

  std::size_t riff = open("RIFF", "sfbk");
  std::size_t info = open("LIST", "INFO");
  std::size_t c = open("ifil");
  u16(2), u16(1);
  close(c);
  text("isng", "EMU8000");
  text("INAM", "GM-size bank");
  close(info);

  std::vector<std::uint32_t> starts;
  std::size_t sdta = open("LIST", "sdta");
  c = open("smpl");
  std::uint32_t at = 0;
  for (const WaveSpec& w : Waves) {
    starts.push_back(at);
    for (std::int16_t s : w.Pcm) u16(static_cast<std::uint16_t>(s));
    for (int i = 0; i < 46; ++i) u16(0);  // the guard points after each sample
    at += static_cast<std::uint32_t>(w.Pcm.size()) + 46;
  }
  close(c);
  close(sdta);

  std::size_t pdta = open("LIST", "pdta");
  c = open("phdr");
  for (std::size_t i = 0; i < Instruments.size(); ++i) {
    const InstrumentSpec& ins = Instruments[i];
    name20(ins.Name);
    u16(static_cast<unsigned>(ins.Program)), u16(ins.Drum ? 128u : static_cast<unsigned>(ins.Msb));
    u16(static_cast<unsigned>(i)), u32(0), u32(0), u32(0);
  }
  name20("EOP"), u16(0), u16(0), u16(static_cast<unsigned>(Instruments.size())), u32(0), u32(0), u32(0);
  close(c);
  c = open("pbag");
  for (std::size_t i = 0; i <= Instruments.size(); ++i) u16(static_cast<unsigned>(i)), u16(0);
  close(c);
  c = open("pmod");
  for (int i = 0; i < 5; ++i) u16(0);
  close(c);
  c = open("pgen");
  for (std::size_t i = 0; i < Instruments.size(); ++i) u16(41), u16(static_cast<unsigned>(i));  // instrument
  u16(0), u16(0);
  close(c);
  c = open("inst");
  unsigned bag = 0;
  for (const InstrumentSpec& ins : Instruments) {
    name20(ins.Name), u16(bag);
    bag += static_cast<unsigned>(ins.Regions.size());
  }
  name20("EOI"), u16(bag);
  close(c);
  const unsigned gensPerZone = 6 + static_cast<unsigned>(ZoneGens.size());
  c = open("ibag");
  for (unsigned i = 0; i <= bag; ++i) u16(gensPerZone * i), u16(0);
  close(c);
  c = open("imod");
  for (int i = 0; i < 5; ++i) u16(0);
  close(c);
  c = open("igen");
  for (const InstrumentSpec& ins : Instruments)
    for (const RegionSpec& r : ins.Regions) {
      u16(43), u8(static_cast<unsigned>(r.KeyLow)), u8(static_cast<unsigned>(r.KeyHigh));  // keyRange first
      u16(44), u8(static_cast<unsigned>(r.VelLow)), u8(static_cast<unsigned>(r.VelHigh));  // then velRange
      for (const ZoneGen& g : ZoneGens) u16(g.Gen), u16(static_cast<std::uint16_t>(g.Amount));
      u16(48), u16(static_cast<unsigned>(std::lround(-r.GainDb * 10)));  // initialAttenuation, cB
      u16(54), u16(r.Loop ? 1u : 0u);                                    // sampleModes
      u16(58), u16(static_cast<unsigned>(r.Unity));                      // overridingRootKey
      u16(53), u16(static_cast<unsigned>(r.Wave));                       // sampleID last
    }
  u16(0), u16(0);
  close(c);
  c = open("shdr");
  for (std::size_t i = 0; i < Waves.size(); ++i) {
    std::uint32_t end = starts[i] + static_cast<std::uint32_t>(Waves[i].Pcm.size());
    name20("wave " + std::to_string(i));
    u32(starts[i]), u32(end), u32(starts[i]), u32(end), u32(Waves[i].Rate);
    u8(60), u8(0), u16(0), u16(1);
  }
  name20("EOS"), u32(0), u32(0), u32(0), u32(0), u32(0), u8(0), u8(0), u16(0), u16(0);
  close(c);
  close(pdta);
  close(riff);
  std::ofstream(Path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

// The loader's descriptor of the collection in File.
inline DMUS_OBJECTDESC CollectionFile(const std::filesystem::path& File) {
  DMUS_OBJECTDESC desc{};
  desc.dwSize = sizeof desc;
  desc.guidClass = CLSID_DirectMusicCollection;
  desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME | DMUS_OBJ_FULLPATH;
  std::u16string name = File.u16string();
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), DMUS_MAX_FILENAME - 1), desc.wszFileName);
  return desc;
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
