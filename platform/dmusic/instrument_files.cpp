// Reading instrument files: a RIFF check of our own before any parser sees a
// file, DLS files through libgig into our instrument data (with the
// articulation turned into SoundFont generators), and the preset list of a
// SoundFont through FluidSynth's own loader.
#include <DLS.h>
#include <RIFF.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <type_traits>

#include "dmusic/internal.h"

namespace zt::platform::dmusic {

// ---------------------------------------------------------------------------
// RIFF check

namespace {

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::string FourCC(const unsigned char* p) {
  std::string s(reinterpret_cast<const char*>(p), 4);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  return s;
}

class RiffChecker {
 public:
  RiffChecker(FILE* File, std::uint64_t Size) : FFile(File), FSize(Size) {}

  RiffKind Check(std::string& Error) {
    unsigned char h[12];
    if (FSize < 12 || !Read(0, h, 12)) return Fail(Error, "file of " + std::to_string(FSize) + " bytes has no RIFF header");
    if (std::memcmp(h, "RIFF", 4) != 0) return Fail(Error, "file does not start with a RIFF chunk");
    std::uint64_t size = Le32(h + 4);
    if (size < 4 || size + 8 > FSize)
      return Fail(Error, "RIFF chunk of " + std::to_string(size) + " bytes exceeds the file's " +
                             std::to_string(FSize - 8) + " bytes after its header (truncated file)");
    RiffKind kind;
    if (std::memcmp(h + 8, "DLS ", 4) == 0) kind = RiffKind::Dls;
    else if (std::memcmp(h + 8, "sfbk", 4) == 0) kind = RiffKind::SoundFont;
    else return Fail(Error, "RIFF form '" + FourCC(h + 8) + "' is neither DLS nor a SoundFont");
    FKind = kind;
    if (!Walk(12, 8 + size, 1, "RIFF")) {
      Error = FError;
      return RiffKind::Invalid;
    }
    if (kind == RiffKind::Dls) {
      // The collection header, the instrument list, the pool table and the
      // wave pool belong to the form itself; libgig looks for them there only.
      for (const char* need : {"colh", "LIST lins", "ptbl", "LIST wvpl"})
        if (!FTopLevel.count(need))
          return Fail(Error, std::string("DLS file has no '") + need + "' chunk at its top level");
      // A region links its wave through the pool table (a region without a
      // link uses entry 0); libgig indexes the table without a check.
      if (FRegions > 0 && (FCues == 0 || FMaxLink >= FCues))
        return Fail(Error, "a region links wave " + std::to_string(FMaxLink) + " of a pool table of " +
                               std::to_string(FCues));
    }
    return kind;
  }

 private:
  static RiffKind Fail(std::string& Error, const std::string& Why) {
    Error = Why;
    return RiffKind::Invalid;
  }
  bool Bad(const std::string& Why) {
    FError = Why;
    return false;
  }
  bool Read(std::uint64_t Pos, void* Buffer, std::size_t N) {
    if (Pos + N > FSize) return false;
    if (fseeko(FFile, static_cast<off_t>(Pos), SEEK_SET) != 0) return false;
    return std::fread(Buffer, 1, N, FFile) == N;
  }

  bool Walk(std::uint64_t Start, std::uint64_t End, int Depth, const std::string& Parent) {
    if (Depth > 16) return Bad("chunks nested deeper than 16 levels in '" + Parent + "'");
    std::uint64_t pos = Start;
    while (End - pos >= 8) {
      if (++FChunks > 1000000) return Bad("more than a million chunks");
      unsigned char h[8];
      if (!Read(pos, h, 8)) return Bad("cannot read the chunk header at offset " + std::to_string(pos));
      std::string id = FourCC(h);
      std::uint64_t size = Le32(h + 4);
      std::uint64_t data = pos + 8;
      if (size > End - data)
        return Bad("chunk '" + id + "' at offset " + std::to_string(pos) + " claims " + std::to_string(size) +
                   " bytes, but its parent '" + Parent + "' has " + std::to_string(End - data) + " left");
      if (id == "LIST" || id == "RIFF") {
        unsigned char t[4];
        if (size < 4 || !Read(data, t, 4)) return Bad("list at offset " + std::to_string(pos) + " has no type");
        if (Depth == 1) FTopLevel.insert("LIST " + FourCC(t));
        if (std::memcmp(t, "rgn ", 4) == 0 || std::memcmp(t, "rgn2", 4) == 0) ++FRegions;
        if (!Walk(data + 4, data + size, Depth + 1, FourCC(t))) return false;
      } else {
        if (!CheckLeaf(id, data, size, Depth)) return false;
        if (Depth == 1) FTopLevel.insert(id);
      }
      // An odd-sized chunk is followed by a pad byte; writers of compressed
      // SoundFonts leave it out, and FluidSynth reads them that way.
      std::uint64_t next = data + size;
      if ((size & 1) && !(FKind == RiffKind::SoundFont && StartsChunk(next, End))) ++next;
      if (next > End) break;  // a missing pad byte at the end of a list
      pos = next;
    }
    return true;
  }

  // Whether a chunk header with a printable identifier starts at Pos, inside End.
  bool StartsChunk(std::uint64_t Pos, std::uint64_t End) {
    unsigned char h[8];
    if (End - Pos < 8 || !Read(Pos, h, 8)) return false;
    return std::all_of(h, h + 4, [](unsigned char c) { return c >= 0x20 && c <= 0x7E; }) && Le32(h + 4) <= End - Pos - 8;
  }

  // The chunks whose counts the readers trust.
  bool CheckLeaf(const std::string& Id, std::uint64_t Data, std::uint64_t Size, int Depth) {
    auto tooSmall = [&](std::uint64_t Need) {
      return Bad("chunk '" + Id + "' at offset " + std::to_string(Data - 8) + " has " + std::to_string(Size) +
                 " bytes, needs " + std::to_string(Need));
    };
    unsigned char b[20];
    if (FKind != RiffKind::Dls) return true;
    if (Id == "colh") return Size >= 4 || tooSmall(4);
    if (Id == "insh" || Id == "rgnh") return Size >= 12 || tooSmall(12);
    if (Id == "wlnk") {
      if (Size < 12 || !Read(Data, b, 12)) return tooSmall(12);
      FMaxLink = std::max<std::uint64_t>(FMaxLink, Le32(b + 8));
      return true;
    }
    if (Id == "fmt ") {
      if (Size < 16) return tooSmall(16);
      if (!Read(Data, b, 16)) return tooSmall(16);
      std::uint16_t tag = Le16(b), channels = Le16(b + 2), bits = Le16(b + 14);
      if (tag == WAVE_FORMAT_PCM && (channels == 0 || bits < 8))
        return Bad("PCM wave at offset " + std::to_string(Data - 8) + " has " + std::to_string(channels) +
                   " channels of " + std::to_string(bits) + " bits");
      return true;
    }
    if (Id == "wsmp") {
      if (Size < 20 || !Read(Data, b, 20)) return tooSmall(20);
      std::uint64_t cb = Le32(b), loops = Le32(b + 16);
      if (cb < 20 || cb + loops * 16 > Size)
        return Bad("chunk 'wsmp' at offset " + std::to_string(Data - 8) + " declares " + std::to_string(loops) +
                   " loops after a " + std::to_string(cb) + "-byte header in " + std::to_string(Size) + " bytes");
      return true;
    }
    if (Id == "art1" || Id == "art2") {
      if (Size < 8 || !Read(Data, b, 8)) return tooSmall(8);
      std::uint64_t cb = Le32(b), n = Le32(b + 4);
      if (cb < 8 || cb + n * 12 > Size)
        return Bad("chunk '" + Id + "' at offset " + std::to_string(Data - 8) + " declares " + std::to_string(n) +
                   " connections in " + std::to_string(Size) + " bytes");
      return true;
    }
    if (Id == "ptbl") {
      if (Size < 8 || !Read(Data, b, 8)) return tooSmall(8);
      std::uint64_t cb = Le32(b), n = Le32(b + 4);
      if (cb < 8 || cb + n * 4 > Size)
        return Bad("chunk 'ptbl' at offset " + std::to_string(Data - 8) + " declares " + std::to_string(n) +
                   " cues in " + std::to_string(Size) + " bytes");
      // The links index the form's own (first) pool table.
      if (Depth == 1 && !FTopLevel.count("ptbl")) FCues = n;
      return true;
    }
    return true;
  }

  FILE* FFile;
  std::uint64_t FSize;
  RiffKind FKind = RiffKind::Invalid;
  std::string FError;
  std::size_t FChunks = 0;
  std::set<std::string> FTopLevel;  // the form's own chunks: "colh", "LIST lins", ...
  std::uint64_t FRegions = 0, FMaxLink = 0, FCues = 0;
};

bool OpenRegular(const std::string& Path, FILE*& File, std::uint64_t& Size) {
  struct stat st;
  if (Path.empty() || ::stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  File = std::fopen(Path.c_str(), "rb");
  Size = static_cast<std::uint64_t>(st.st_size);
  return File != nullptr;
}

// Checks the RIFF structure of Path into Kind (Error: why it is invalid);
// false when the file cannot be opened at all.
bool CheckOpenedRiffFile(const std::string& Path, RiffKind& Kind, std::string& Error) {
  FILE* f = nullptr;
  std::uint64_t size = 0;
  Kind = RiffKind::Invalid;
  if (!OpenRegular(Path, f, size)) {
    Error = "cannot open " + Path;
    return false;
  }
  RiffChecker checker(f, size);
  Kind = checker.Check(Error);
  std::fclose(f);
  return true;
}

// The first step of both collection readers: S_OK when Path is a sound RIFF
// file of kind Want, OtherKind when it is one of the other kind;
// DMUS_E_LOADER_FAILEDOPEN when it cannot be opened and DMUS_E_INVALIDFILE
// when its structure is damaged (both logged).
HRESULT CheckCollectionFile(const std::string& Path, RiffKind Want, HRESULT OtherKind) {
  RiffKind kind = RiffKind::Invalid;
  std::string error;
  const bool opened = CheckOpenedRiffFile(Path, kind, error);
  if (kind == RiffKind::Invalid) {
    Log(LogError, Path + ": " + error);
    return opened ? DMUS_E_INVALIDFILE : DMUS_E_LOADER_FAILEDOPEN;
  }
  return kind == Want ? S_OK : OtherKind;
}

}  // namespace

RiffKind CheckRiffFile(const std::string& Path, std::string& Error) {
  RiffKind kind = RiffKind::Invalid;
  CheckOpenedRiffFile(Path, kind, Error);
  return kind;
}

// ---------------------------------------------------------------------------
// DLS articulation to SoundFont generators. Connections scaled by a MIDI
// controller or by velocity need modulators and are left out.

namespace {

float TimeCents(std::int32_t Scale) {
  if (Scale == INT32_MIN) return -12000.0f;  // "no time"
  return std::clamp(static_cast<float>(Scale / 65536.0), -12000.0f, 8000.0f);
}

void SetGen(std::vector<GenValue>& Gens, int Gen, float Value) {
  for (GenValue& g : Gens)
    if (g.Gen == Gen) {
      g.Value = Value;
      return;
    }
  Gens.push_back({Gen, Value});
}

// libgig keeps a connection's source, control and destination as read, in
// enum fields: a number the enum does not name is not a value of it, so the
// field is read as its bytes and compared as a number.
template <class Enum>
unsigned RawConn(const Enum& Field) {
  std::underlying_type_t<Enum> raw;
  static_assert(sizeof raw == sizeof Field);
  std::memcpy(&raw, &Field, sizeof raw);
  return static_cast<unsigned>(raw);
}

void AddArticulation(DLS::Articulation* Art, DlsRegion& Region) {
  if (!Art) return;
  float pitchCents = 0, gainCb = 0;
  for (std::uint32_t i = 0; i < Art->Connections; ++i) {
    const DLS::Connection& c = Art->pConnections[i];
    if (RawConn(c.Control) != DLS::conn_src_none) continue;
    const unsigned destination = RawConn(c.Destination);
    std::int32_t scale = static_cast<std::int32_t>(c.Scale);
    float v = static_cast<float>(scale / 65536.0);
    auto& g = Region.Gens;
    switch (RawConn(c.Source)) {
      case DLS::conn_src_none:
        switch (destination) {
          case DLS::conn_dst_eg1_attacktime: SetGen(g, GEN_VOLENVATTACK, TimeCents(scale)); break;
          case DLS::conn_dst_eg1_decaytime: SetGen(g, GEN_VOLENVDECAY, TimeCents(scale)); break;
          case DLS::conn_dst_eg1_releasetime: SetGen(g, GEN_VOLENVRELEASE, TimeCents(scale)); break;
          case DLS::conn_dst_eg1_delaytime: SetGen(g, GEN_VOLENVDELAY, TimeCents(scale)); break;
          case DLS::conn_dst_eg1_holdtime: SetGen(g, GEN_VOLENVHOLD, TimeCents(scale)); break;
          case DLS::conn_dst_eg1_sustainlevel: {
            // Level in 0.1 % against attenuation in centibels.
            float level = std::clamp(v, 0.0f, 1000.0f);
            float cb = level <= 0 ? 1440.0f : std::min(1440.0f, static_cast<float>(-200.0 * std::log10(level / 1000.0)));
            SetGen(g, GEN_VOLENVSUSTAIN, cb);
            break;
          }
          case DLS::conn_dst_eg2_attacktime: SetGen(g, GEN_MODENVATTACK, TimeCents(scale)); break;
          case DLS::conn_dst_eg2_decaytime: SetGen(g, GEN_MODENVDECAY, TimeCents(scale)); break;
          case DLS::conn_dst_eg2_releasetime: SetGen(g, GEN_MODENVRELEASE, TimeCents(scale)); break;
          case DLS::conn_dst_eg2_delaytime: SetGen(g, GEN_MODENVDELAY, TimeCents(scale)); break;
          case DLS::conn_dst_eg2_holdtime: SetGen(g, GEN_MODENVHOLD, TimeCents(scale)); break;
          case DLS::conn_dst_eg2_sustainlevel: SetGen(g, GEN_MODENVSUSTAIN, 1000.0f - std::clamp(v, 0.0f, 1000.0f)); break;
          case DLS::conn_dst_lfo_frequency: SetGen(g, GEN_MODLFOFREQ, v); break;
          case DLS::conn_dst_lfo_startdelay: SetGen(g, GEN_MODLFODELAY, TimeCents(scale)); break;
          case DLS::conn_dst_vib_frequency: SetGen(g, GEN_VIBLFOFREQ, v); break;
          case DLS::conn_dst_vib_startdelay: SetGen(g, GEN_VIBLFODELAY, TimeCents(scale)); break;
          case DLS::conn_dst_pan: SetGen(g, GEN_PAN, std::clamp(v, -500.0f, 500.0f)); break;
          case DLS::conn_dst_gain: gainCb += v; break;
          case DLS::conn_dst_pitch: pitchCents += v; break;
          case DLS::conn_dst_filter_cutoff:
            if (c.Scale != 0x7FFFFFFFu) SetGen(g, GEN_FILTERFC, std::clamp(v, 1500.0f, 13500.0f));
            break;
          case DLS::conn_dst_filter_q: SetGen(g, GEN_FILTERQ, std::clamp(v, 0.0f, 960.0f)); break;
          case DLS::conn_dst_chorus: SetGen(g, GEN_CHORUSSEND, std::clamp(v, 0.0f, 1000.0f)); break;
          case DLS::conn_dst_reverb: SetGen(g, GEN_REVERBSEND, std::clamp(v, 0.0f, 1000.0f)); break;
          default: break;
        }
        break;
      case DLS::conn_src_lfo:
        if (destination == DLS::conn_dst_pitch) SetGen(g, GEN_MODLFOTOPITCH, v);
        else if (destination == DLS::conn_dst_gain) SetGen(g, GEN_MODLFOTOVOL, v);
        else if (destination == DLS::conn_dst_filter_cutoff) SetGen(g, GEN_MODLFOTOFILTERFC, v);
        break;
      case DLS::conn_src_vibrato:
        if (destination == DLS::conn_dst_pitch) SetGen(g, GEN_VIBLFOTOPITCH, v);
        break;
      case DLS::conn_src_eg2:
        if (destination == DLS::conn_dst_pitch) SetGen(g, GEN_MODENVTOPITCH, v);
        else if (destination == DLS::conn_dst_filter_cutoff) SetGen(g, GEN_MODENVTOFILTERFC, v);
        break;
      case DLS::conn_src_keynumber:
        // DLS scales over the 128 keys; SoundFonts count per key, the other
        // way round for the envelope times.
        switch (destination) {
          case DLS::conn_dst_eg1_holdtime: SetGen(g, GEN_KEYTOVOLENVHOLD, -v / 128); break;
          case DLS::conn_dst_eg1_decaytime: SetGen(g, GEN_KEYTOVOLENVDECAY, -v / 128); break;
          case DLS::conn_dst_eg2_holdtime: SetGen(g, GEN_KEYTOMODENVHOLD, -v / 128); break;
          case DLS::conn_dst_eg2_decaytime: SetGen(g, GEN_KEYTOMODENVDECAY, -v / 128); break;
          case DLS::conn_dst_pitch: SetGen(g, GEN_SCALETUNE, std::clamp(v / 128, 0.0f, 1200.0f)); break;
          default: break;
        }
        break;
      default:
        break;
    }
  }
  Region.AttenuationCb -= gainCb;
  Region.FineTune += static_cast<int>(std::lround(pitchCents));
}

bool ReadWave(DLS::Sample* S, DlsWave& W, std::size_t Index) {
  if (S->FormatTag != WAVE_FORMAT_PCM || (S->BitDepth != 8 && S->BitDepth != 16) || S->Channels < 1) {
    Log(LogWarning, "DLS wave " + std::to_string(Index) + ": format " + std::to_string(S->FormatTag) + " with " +
                        std::to_string(S->BitDepth) + " bits is not supported; its regions stay silent");
    return false;
  }
  if (S->SamplesPerSecond < 1 || S->SamplesPerSecond > 1000000) {
    Log(LogWarning, "DLS wave " + std::to_string(Index) + ": sample rate " + std::to_string(S->SamplesPerSecond) +
                        " is not usable");
    return false;
  }
  const auto* bytes = static_cast<const unsigned char*>(S->LoadSampleData());
  std::uint64_t frames = S->SamplesTotal;
  if (!bytes || frames == 0 || frames > 0x7FFFFFFF) {
    S->ReleaseSampleData();
    return false;
  }
  std::size_t step = S->FrameSize;
  W.Pcm.resize(static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < frames; ++i) {
    const unsigned char* p = bytes + i * step;
    W.Pcm[i] = S->BitDepth == 16 ? static_cast<std::int16_t>(Le16(p)) : static_cast<std::int16_t>((p[0] - 128) * 256);
  }
  W.Rate = S->SamplesPerSecond;
  S->ReleaseSampleData();
  return true;
}

}  // namespace

HRESULT LoadDlsFile(const std::string& Path, std::shared_ptr<const DlsData>& Out) {
  if (HRESULT hr = CheckCollectionFile(Path, RiffKind::Dls, DMUS_E_NOTADLSCOL); hr != S_OK) return hr;
  try {
    RIFF::File riff(Path);
    DLS::File dls(&riff);
    auto data = std::make_shared<DlsData>();
    std::map<DLS::Sample*, int> waveIndex;
    for (DLS::Sample* s = dls.GetFirstSample(); s; s = dls.GetNextSample()) {
      DlsWave w;
      if (!ReadWave(s, w, data->Waves.size())) w = DlsWave{};
      waveIndex[s] = static_cast<int>(data->Waves.size());
      data->Waves.push_back(std::move(w));
    }
    for (DLS::Instrument* ins = dls.GetFirstInstrument(); ins; ins = dls.GetNextInstrument()) {
      DlsInstrument out;
      out.Patch = (ins->IsDrum ? F_INSTRUMENT_DRUMS : 0u) | (static_cast<DWORD>(ins->MIDIBankCoarse & 0x7F) << 16) |
                  (static_cast<DWORD>(ins->MIDIBankFine & 0x7F) << 8) | (ins->MIDIProgram & 0x7F);
      if (ins->pInfo) out.Name = ins->pInfo->Name;
      DLS::Articulation* insArt = ins->GetFirstArticulation();
      for (DLS::Region* r = ins->GetFirstRegion(); r; r = ins->GetNextRegion()) {
        DlsRegion reg;
        reg.KeyLow = std::min<int>(r->KeyRange.low, 127);
        reg.KeyHigh = std::min<int>(r->KeyRange.high, 127);
        reg.VelLow = std::min<int>(r->VelocityRange.low, 127);
        reg.VelHigh = std::min<int>(r->VelocityRange.high, 127);
        if (reg.VelLow == 0 && reg.VelHigh == 0) reg.VelHigh = 127;  // DLS level 1 leaves it unset
        if (reg.KeyLow > reg.KeyHigh || reg.VelLow > reg.VelHigh) continue;
        reg.KeyGroup = r->KeyGroup;
        DLS::Sample* s = r->GetSample();
        auto it = s ? waveIndex.find(s) : waveIndex.end();
        if (it == waveIndex.end() || data->Waves[static_cast<std::size_t>(it->second)].Pcm.empty()) continue;
        reg.Wave = it->second;
        const DlsWave& wave = data->Waves[static_cast<std::size_t>(reg.Wave)];
        reg.UnityNote = std::min<int>(r->UnityNote, 127);
        reg.FineTune = r->FineTune;
        reg.AttenuationCb = static_cast<float>(-static_cast<double>(r->Gain) / 65536.0);
        if (r->SampleLoops > 0 && r->pSampleLoops) {
          const DLS::sample_loop_t& l = r->pSampleLoops[0];
          std::uint64_t end = static_cast<std::uint64_t>(l.LoopStart) + l.LoopLength;
          if (l.LoopLength >= 1 && end <= wave.Pcm.size()) {
            reg.Looped = true;
            reg.LoopUntilRelease = l.LoopType == 1;
            reg.LoopStart = l.LoopStart;
            reg.LoopLength = l.LoopLength;
          } else {
            Log(LogWarning, "DLS instrument '" + out.Name + "': loop outside its wave ignored");
          }
        }
        DLS::Articulation* art = r->GetFirstArticulation();
        AddArticulation(art ? art : insArt, reg);
        reg.AttenuationCb = std::clamp(reg.AttenuationCb, 0.0f, 1440.0f);
        out.Regions.push_back(std::move(reg));
      }
      data->Instruments.push_back(std::move(out));
    }
    Out = std::move(data);
    return S_OK;
  } catch (const RIFF::Exception& e) {
    Log(LogError, Path + ": " + e.Message);
    return DMUS_E_INVALIDFILE;
  } catch (const std::bad_alloc&) {
    Log(LogError, Path + ": out of memory");
    return E_OUTOFMEMORY;
  } catch (...) {
    Log(LogError, Path + ": unreadable DLS file");
    return DMUS_E_INVALIDFILE;
  }
}

// ---------------------------------------------------------------------------
// SoundFonts: FluidSynth's loader reads the presets (dynamic sample loading
// leaves the samples on disk). Bank 128 and above hold drum kits; below it
// the bank is the MSB.

HRESULT LoadSf2File(const std::string& Path, std::shared_ptr<const Sf2Data>& Out) {
  if (HRESULT hr = CheckCollectionFile(Path, RiffKind::SoundFont, DMUS_E_INVALIDFILE); hr != S_OK) return hr;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = NewLoadingSynth(settings);
  if (!synth) return E_OUTOFMEMORY;
  HRESULT hr = S_OK;
  int id = fluid_synth_sfload(synth, Path.c_str(), 0);
  fluid_sfont_t* font = id == FLUID_FAILED ? nullptr : fluid_synth_get_sfont_by_id(synth, id);
  if (!font) {
    Log(LogError, Path + ": FluidSynth could not load the SoundFont");
    hr = DMUS_E_INVALIDFILE;
  } else {
    auto data = std::make_shared<Sf2Data>();
    data->Path = Path;
    fluid_sfont_iteration_start(font);
    while (fluid_preset_t* p = fluid_sfont_iteration_next(font)) {
      int bank = fluid_preset_get_banknum(p), prog = fluid_preset_get_num(p);
      if (bank < 0 || bank > 255 || prog < 0 || prog > 127) continue;
      Sf2Preset preset;
      preset.Bank = bank;
      preset.Program = prog;
      preset.Patch = bank >= 128 ? (F_INSTRUMENT_DRUMS | (static_cast<DWORD>(bank - 128) << 16) | prog)
                                 : ((static_cast<DWORD>(bank) << 16) | prog);
      if (const char* name = fluid_preset_get_name(p)) preset.Name = name;
      data->Presets.push_back(std::move(preset));
    }
    Out = std::move(data);
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return hr;
}

}  // namespace zt::platform::dmusic
