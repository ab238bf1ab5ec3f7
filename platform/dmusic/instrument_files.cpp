// Reading instrument files: a RIFF check of our own before any parser sees a
// file, DLS files read whole into memory and parsed there into our
// instrument data (with the articulation turned into SoundFont generators),
// and the preset list of a SoundFont through FluidSynth's own loader.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <unordered_map>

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
  // Over an open file, or over the file's bytes in memory.
  RiffChecker(FILE* File, std::uint64_t Size) : FFile(File), FSize(Size) {}
  RiffChecker(const unsigned char* Bytes, std::uint64_t Size) : FBytes(Bytes), FSize(Size) {}

  RiffKind Check(std::string& Error) {
    unsigned char h[12];
    if (FSize < 12 || !Read(0, h, 12))
      return Fail(Error, "file of " + std::to_string(FSize) + " bytes has no RIFF header");
    if (std::memcmp(h, "RIFF", 4) != 0) return Fail(Error, "file does not start with a RIFF chunk");
    std::uint64_t size = Le32(h + 4);
    if (size < 4 || size + 8 > FSize)
      return Fail(Error, "RIFF chunk of " + std::to_string(size) + " bytes exceeds the file's " +
                             std::to_string(FSize - 8) + " bytes after its header (truncated file)");
    RiffKind kind;
    if (std::memcmp(h + 8, "DLS ", 4) == 0)
      kind = RiffKind::Dls;
    else if (std::memcmp(h + 8, "sfbk", 4) == 0)
      kind = RiffKind::SoundFont;
    else
      return Fail(Error, "RIFF form '" + FourCC(h + 8) + "' is neither DLS nor a SoundFont");
    FKind = kind;
    if (!Walk(12, 8 + size, 1, "RIFF")) {
      Error = FError;
      return RiffKind::Invalid;
    }
    if (kind == RiffKind::Dls) {
      // The collection header, the instrument list, the pool table and the
      // wave pool belong to the form itself; the parser looks for them there
      // only.
      for (const char* need : {"colh", "LIST lins", "ptbl", "LIST wvpl"})
        if (!FTopLevel.count(need))
          return Fail(Error, std::string("DLS file has no '") + need + "' chunk at its top level");
      // A region links its wave through the pool table (a region without a
      // link uses entry 0).
      if (FRegions > 0 && (FCues == 0 || FMaxLink >= FCues))
        return Fail(Error,
                    "a region links wave " + std::to_string(FMaxLink) + " of a pool table of " + std::to_string(FCues));
    }
    return kind;
  }

  // After a Check that accepted the file: the chunk Id (or, with Type, the
  // list of that type) among the chunks from Start to End, stepped over as
  // Check does; its header's offset and its size.
  bool Find(std::uint64_t Start, std::uint64_t End, const char* Id, const char* Type, std::uint64_t& At,
            std::uint32_t& Size) {
    for (std::uint64_t pos = Start; End - pos >= 12;) {
      unsigned char h[12];
      if (!Read(pos, h, 12)) return false;
      const std::uint32_t size = Le32(h + 4);
      if (std::memcmp(h, Id, 4) == 0 && (!Type || std::memcmp(h + 8, Type, 4) == 0)) {
        At = pos;
        Size = size;
        return true;
      }
      pos = After(pos + 8, size, End);
    }
    return false;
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
    if (FBytes) {
      std::memcpy(Buffer, FBytes + Pos, N);
      return true;
    }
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
      std::uint64_t next = After(data, size, End);
      if (next > End) break;  // a missing pad byte at the end of a list
      pos = next;
    }
    return true;
  }

  // Where the chunk after the one of Size bytes at Data starts. An odd-sized
  // chunk is followed by a pad byte; writers of compressed SoundFonts leave
  // it out, and FluidSynth reads them that way.
  std::uint64_t After(std::uint64_t Data, std::uint64_t Size, std::uint64_t End) {
    std::uint64_t next = Data + Size;
    if ((Size & 1) && !(FKind == RiffKind::SoundFont && StartsChunk(next, End))) ++next;
    return next;
  }

  // Whether a chunk header with a printable identifier starts at Pos, inside End.
  bool StartsChunk(std::uint64_t Pos, std::uint64_t End) {
    unsigned char h[8];
    if (End - Pos < 8 || !Read(Pos, h, 8)) return false;
    return std::all_of(h, h + 4, [](unsigned char c) { return c >= 0x20 && c <= 0x7E; }) &&
           Le32(h + 4) <= End - Pos - 8;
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

  FILE* FFile = nullptr;
  const unsigned char* FBytes = nullptr;
  std::uint64_t FSize;
  RiffKind FKind = RiffKind::Invalid;
  std::string FError;
  std::size_t FChunks = 0;
  std::set<std::string> FTopLevel;  // the form's own chunks: "colh", "LIST lins", ...
  std::uint64_t FRegions = 0, FMaxLink = 0, FCues = 0;
};

// The size field of the file's RIFF header (0 when it cannot be read).
std::uint32_t Le32Of(FILE* File) {
  unsigned char h[8];
  if (fseeko(File, 0, SEEK_SET) != 0 || std::fread(h, 1, 8, File) != 8) return 0;
  return Le32(h + 4);
}

bool OpenRegular(const std::string& Path, FILE*& File, std::uint64_t& Size) {
  struct stat st;
  if (Path.empty() || ::stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  File = std::fopen(Path.c_str(), "rb");
  Size = static_cast<std::uint64_t>(st.st_size);
  return File != nullptr;
}

// A collection file that cannot be opened (logged).
HRESULT OpenFailed(const std::string& Path) {
  Log(LogError, Path + ": cannot open " + Path);
  return DMUS_E_LOADER_FAILEDOPEN;
}

// The first check of both collection readers, over the file as Checker reads
// it: S_OK when it is a sound RIFF file of kind Want, OtherKind when it is
// one of the other kind, DMUS_E_INVALIDFILE when its structure is damaged
// (logged).
HRESULT CheckCollection(const std::string& Path, RiffChecker& Checker, RiffKind Want, HRESULT OtherKind) {
  std::string error;
  const RiffKind kind = Checker.Check(error);
  if (kind == RiffKind::Invalid) {
    Log(LogError, Path + ": " + error);
    return DMUS_E_INVALIDFILE;
  }
  return kind == Want ? S_OK : OtherKind;
}

}  // namespace

bool IsSoundFontFile(const std::string& Path) {
  FILE* f = nullptr;
  std::uint64_t size = 0;
  if (!OpenRegular(Path, f, size)) return false;
  unsigned char h[12];
  bool sf2 = std::fread(h, 1, 12, f) == 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "sfbk", 4) == 0;
  std::fclose(f);
  return sf2;
}

RiffKind CheckRiffFile(const std::string& Path, std::string& Error) {
  FILE* f = nullptr;
  std::uint64_t size = 0;
  if (!OpenRegular(Path, f, size)) {
    Error = "cannot open " + Path;
    return RiffKind::Invalid;
  }
  RiffChecker checker(f, size);
  RiffKind kind = checker.Check(Error);
  std::fclose(f);
  return kind;
}

// ---------------------------------------------------------------------------
// DLS files. The whole file is read at once and parsed in memory: the RIFF
// check has made sure that every chunk lies inside its parent and that the
// chunks whose counts the parser trusts are large enough for them.

namespace {

// A chunk of the file in memory: its header at Head, Size bytes of data.
struct Chunk {
  const unsigned char* Head = nullptr;
  std::uint32_t Size = 0;

  explicit operator bool() const { return Head != nullptr; }
  bool Is(const char* Id) const { return std::memcmp(Head, Id, 4) == 0; }
  bool IsList(const char* Type) const {
    return (Is("LIST") || Is("RIFF")) && Size >= 4 && std::memcmp(Head + 8, Type, 4) == 0;
  }
  const unsigned char* Data() const { return Head + 8; }
  std::uint32_t U32(std::size_t At) const { return At + 4 <= Size ? Le32(Data() + At) : 0; }
  std::uint16_t U16(std::size_t At) const { return At + 2 <= Size ? Le16(Data() + At) : 0; }
  std::int32_t I32(std::size_t At) const { return static_cast<std::int32_t>(U32(At)); }
  std::int16_t I16(std::size_t At) const { return static_cast<std::int16_t>(U16(At)); }

  // Calls F for each chunk inside this list.
  template <class F>
  void ForEachChild(F&& Each) const {
    const unsigned char* pos = Data() + 4;
    const unsigned char* end = Data() + Size;
    while (end - pos >= 8) {
      std::uint32_t size = Le32(pos + 4);
      if (size > static_cast<std::uint64_t>(end - pos - 8)) break;
      Each(Chunk{pos, size});
      std::uint64_t step = 8 + static_cast<std::uint64_t>(size) + (size & 1);
      if (step > static_cast<std::uint64_t>(end - pos)) break;
      pos += step;
    }
  }
  // The first chunk Id, or the first list of type Type, inside this list.
  Chunk Find(const char* Id) const {
    Chunk found;
    ForEachChild([&](Chunk c) {
      if (!found && c.Is(Id)) found = c;
    });
    return found;
  }
  Chunk FindList(const char* Type) const {
    Chunk found;
    ForEachChild([&](Chunk c) {
      if (!found && c.IsList(Type)) found = c;
    });
    return found;
  }
};

// The DLS numbers of connection sources and destinations that SoundFont
// generators can express.
// clang-format off
enum : unsigned {
  kSrcNone = 0x0000, kSrcLfo = 0x0001, kSrcKeyNumber = 0x0003, kSrcEg2 = 0x0005, kSrcVibrato = 0x0009,
  kDstGain = 0x0001, kDstPitch = 0x0003, kDstPan = 0x0004, kDstChorus = 0x0080, kDstReverb = 0x0081,
  kDstLfoFrequency = 0x0104, kDstLfoStartDelay = 0x0105, kDstVibFrequency = 0x0114, kDstVibStartDelay = 0x0115,
  kDstEg1Attack = 0x0206, kDstEg1Decay = 0x0207, kDstEg1Release = 0x0209, kDstEg1Sustain = 0x020A,
  kDstEg1Delay = 0x020B, kDstEg1Hold = 0x020C, kDstEg2Attack = 0x030A, kDstEg2Decay = 0x030B,
  kDstEg2Release = 0x030D, kDstEg2Sustain = 0x030E, kDstEg2Delay = 0x030F, kDstEg2Hold = 0x0310,
  kDstFilterCutoff = 0x0500, kDstFilterQ = 0x0501,
};
// clang-format on

// ---------------------------------------------------------------------------
// DLS articulation to SoundFont generators. Connections scaled by a MIDI
// controller or by velocity need modulators and are left out.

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

// The first articulation chunk of a region or instrument list: in its
// "lar2" list ("art2" chunks), else in its "lart" list ("art1" chunks).
Chunk FirstArticulation(const Chunk& Parent) {
  Chunk lart = Parent.FindList("lar2");
  const char* id = "art2";
  if (!lart) {
    lart = Parent.FindList("lart");
    id = "art1";
  }
  return lart ? lart.Find(id) : Chunk{};
}

void AddArticulation(const Chunk& Art, DlsRegion& Region) {
  if (!Art) return;
  float pitchCents = 0, gainCb = 0;
  const std::uint32_t header = Art.U32(0), count = Art.U32(4);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = header + 12 * static_cast<std::size_t>(i);
    if (Art.U16(at + 2) != kSrcNone) continue;  // scaled by a controller
    const unsigned source = Art.U16(at), destination = Art.U16(at + 4);
    const std::int32_t scale = Art.I32(at + 8);
    float v = static_cast<float>(scale / 65536.0);
    auto& g = Region.Gens;
    switch (source) {
      case kSrcNone:
        switch (destination) {
          case kDstEg1Attack: SetGen(g, GEN_VOLENVATTACK, TimeCents(scale)); break;
          case kDstEg1Decay: SetGen(g, GEN_VOLENVDECAY, TimeCents(scale)); break;
          case kDstEg1Release: SetGen(g, GEN_VOLENVRELEASE, TimeCents(scale)); break;
          case kDstEg1Delay: SetGen(g, GEN_VOLENVDELAY, TimeCents(scale)); break;
          case kDstEg1Hold: SetGen(g, GEN_VOLENVHOLD, TimeCents(scale)); break;
          case kDstEg1Sustain: {
            // Level in 0.1 % against attenuation in centibels.
            float level = std::clamp(v, 0.0f, 1000.0f);
            float cb = level <= 0 ? 1440.0f
                                  : std::min(1440.0f, static_cast<float>(-200.0 * std::log10(level / 1000.0)));
            SetGen(g, GEN_VOLENVSUSTAIN, cb);
            break;
          }
          case kDstEg2Attack: SetGen(g, GEN_MODENVATTACK, TimeCents(scale)); break;
          case kDstEg2Decay: SetGen(g, GEN_MODENVDECAY, TimeCents(scale)); break;
          case kDstEg2Release: SetGen(g, GEN_MODENVRELEASE, TimeCents(scale)); break;
          case kDstEg2Delay: SetGen(g, GEN_MODENVDELAY, TimeCents(scale)); break;
          case kDstEg2Hold: SetGen(g, GEN_MODENVHOLD, TimeCents(scale)); break;
          case kDstEg2Sustain: SetGen(g, GEN_MODENVSUSTAIN, 1000.0f - std::clamp(v, 0.0f, 1000.0f)); break;
          case kDstLfoFrequency: SetGen(g, GEN_MODLFOFREQ, v); break;
          case kDstLfoStartDelay: SetGen(g, GEN_MODLFODELAY, TimeCents(scale)); break;
          case kDstVibFrequency: SetGen(g, GEN_VIBLFOFREQ, v); break;
          case kDstVibStartDelay: SetGen(g, GEN_VIBLFODELAY, TimeCents(scale)); break;
          case kDstPan: SetGen(g, GEN_PAN, std::clamp(v, -500.0f, 500.0f)); break;
          case kDstGain: gainCb += v; break;
          case kDstPitch: pitchCents += v; break;
          case kDstFilterCutoff:
            if (scale != 0x7FFFFFFF) SetGen(g, GEN_FILTERFC, std::clamp(v, 1500.0f, 13500.0f));
            break;
          case kDstFilterQ: SetGen(g, GEN_FILTERQ, std::clamp(v, 0.0f, 960.0f)); break;
          case kDstChorus: SetGen(g, GEN_CHORUSSEND, std::clamp(v, 0.0f, 1000.0f)); break;
          case kDstReverb: SetGen(g, GEN_REVERBSEND, std::clamp(v, 0.0f, 1000.0f)); break;
          default: break;
        }
        break;
      case kSrcLfo:
        if (destination == kDstPitch)
          SetGen(g, GEN_MODLFOTOPITCH, v);
        else if (destination == kDstGain)
          SetGen(g, GEN_MODLFOTOVOL, v);
        else if (destination == kDstFilterCutoff)
          SetGen(g, GEN_MODLFOTOFILTERFC, v);
        break;
      case kSrcVibrato:
        if (destination == kDstPitch) SetGen(g, GEN_VIBLFOTOPITCH, v);
        break;
      case kSrcEg2:
        if (destination == kDstPitch)
          SetGen(g, GEN_MODENVTOPITCH, v);
        else if (destination == kDstFilterCutoff)
          SetGen(g, GEN_MODENVTOFILTERFC, v);
        break;
      case kSrcKeyNumber:
        // DLS scales over the 128 keys; SoundFonts count per key, the other
        // way round for the envelope times.
        switch (destination) {
          case kDstEg1Hold: SetGen(g, GEN_KEYTOVOLENVHOLD, -v / 128); break;
          case kDstEg1Decay: SetGen(g, GEN_KEYTOVOLENVDECAY, -v / 128); break;
          case kDstEg2Hold: SetGen(g, GEN_KEYTOMODENVHOLD, -v / 128); break;
          case kDstEg2Decay: SetGen(g, GEN_KEYTOMODENVDECAY, -v / 128); break;
          case kDstPitch: SetGen(g, GEN_SCALETUNE, std::clamp(v / 128, 0.0f, 1200.0f)); break;
          default: break;
        }
        break;
      default: break;
    }
  }
  Region.AttenuationCb -= gainCb;
  Region.FineTune += static_cast<int>(std::lround(pitchCents));
}

// A wave of the pool: its first channel as 16-bit samples. False (and a
// warning) for a format the engine cannot play; its regions stay silent.
bool ReadWave(const Chunk& WaveList, DlsWave& W, std::size_t Index) {
  Chunk fmt = WaveList.Find("fmt "), data = WaveList.Find("data");
  const unsigned tag = fmt.U16(0), channels = fmt.U16(2), bits = fmt.U16(14);
  const std::uint32_t rate = fmt.U32(4);
  if (!fmt || tag != WAVE_FORMAT_PCM || (bits != 8 && bits != 16) || channels < 1) {
    Log(LogWarning, "DLS wave " + std::to_string(Index) + ": format " + std::to_string(tag) + " with " +
                        std::to_string(bits) + " bits is not supported; its regions stay silent");
    return false;
  }
  if (rate < 1 || rate > 1000000) {
    Log(LogWarning, "DLS wave " + std::to_string(Index) + ": sample rate " + std::to_string(rate) + " is not usable");
    return false;
  }
  const std::size_t step = channels * (bits / 8);
  const std::uint64_t frames = data ? data.Size / step : 0;
  if (frames == 0 || frames > 0x7FFFFFFF) return false;
  W.Pcm.resize(static_cast<std::size_t>(frames));
  const unsigned char* p = data.Data();
  if (bits == 16 && channels == 1) {
    for (std::size_t i = 0; i < frames; ++i) W.Pcm[i] = static_cast<std::int16_t>(Le16(p + 2 * i));
  } else {
    for (std::size_t i = 0; i < frames; ++i, p += step)
      W.Pcm[i] = bits == 16 ? static_cast<std::int16_t>(Le16(p)) : static_cast<std::int16_t>((p[0] - 128) * 256);
  }
  W.Rate = rate;
  return true;
}

// The instrument's name from its "INFO" list, up to a terminator.
std::string InstrumentName(const Chunk& Ins) {
  Chunk info = Ins.FindList("INFO");
  Chunk name = info ? info.Find("INAM") : Chunk{};
  if (!name) return {};
  const char* text = reinterpret_cast<const char*>(name.Data());
  return std::string(text, strnlen(text, name.Size));
}

// A region: its header, sample data (its own "wsmp", else its wave's),
// wave, loop and articulation (its own, else the instrument's).
bool ReadRegion(const Chunk& Rgn, const Chunk& InsArt, const std::vector<std::uint32_t>& Cues,
                const std::unordered_map<std::uint32_t, int>& WaveAt, const std::vector<Chunk>& WaveSamplers,
                const DlsData& Data, const std::string& InsName, DlsRegion& Reg) {
  Chunk rgnh = Rgn.Find("rgnh");
  Reg.KeyLow = std::min<int>(rgnh.U16(0), 127);
  Reg.KeyHigh = std::min<int>(rgnh.U16(2), 127);
  Reg.VelLow = std::min<int>(rgnh.U16(4), 127);
  Reg.VelHigh = std::min<int>(rgnh.U16(6), 127);
  if (Reg.VelLow == 0 && Reg.VelHigh == 0) Reg.VelHigh = 127;  // DLS level 1 leaves it unset
  if (Reg.KeyLow > Reg.KeyHigh || Reg.VelLow > Reg.VelHigh) return false;
  Reg.KeyGroup = rgnh.U16(10);
  // A region without a wave link plays the pool's first wave.
  Chunk wlnk = Rgn.Find("wlnk");
  std::uint32_t cue = wlnk ? wlnk.U32(8) : 0;
  auto wave = cue < Cues.size() ? WaveAt.find(Cues[cue]) : WaveAt.end();
  if (wave == WaveAt.end() || Data.Waves[static_cast<std::size_t>(wave->second)].Pcm.empty()) return false;
  Reg.Wave = wave->second;
  const DlsWave& w = Data.Waves[static_cast<std::size_t>(Reg.Wave)];
  Chunk wsmp = Rgn.Find("wsmp");
  if (!wsmp) wsmp = WaveSamplers[static_cast<std::size_t>(Reg.Wave)];
  if (wsmp) {
    Reg.UnityNote = std::min<int>(wsmp.U16(4), 127);
    Reg.FineTune = wsmp.I16(6);
    Reg.AttenuationCb = static_cast<float>(-static_cast<double>(wsmp.I32(8)) / 65536.0);
    const std::uint32_t header = wsmp.U32(0), loops = wsmp.U32(16);
    if (loops > 0) {
      const std::uint32_t type = wsmp.U32(header + 4), start = wsmp.U32(header + 8), length = wsmp.U32(header + 12);
      std::uint64_t end = static_cast<std::uint64_t>(start) + length;
      if (length >= 1 && end <= w.Pcm.size()) {
        Reg.Looped = true;
        Reg.LoopUntilRelease = type == 1;
        Reg.LoopStart = start;
        Reg.LoopLength = length;
      } else {
        Log(LogWarning, "DLS instrument '" + InsName + "': loop outside its wave ignored");
      }
    }
  }
  Chunk art = FirstArticulation(Rgn);
  AddArticulation(art ? art : InsArt, Reg);
  Reg.AttenuationCb = std::clamp(Reg.AttenuationCb, 0.0f, 1440.0f);
  return true;
}

void ParseDls(const Chunk& Form, DlsData& Out) {
  // The pool table's offsets count from the wave pool's data, after its type.
  Chunk ptbl = Form.Find("ptbl"), wvpl = Form.FindList("wvpl"), lins = Form.FindList("lins");
  std::vector<std::uint32_t> cues(ptbl.U32(4));
  for (std::size_t i = 0; i < cues.size(); ++i) cues[i] = ptbl.U32(ptbl.U32(0) + 4 * i);
  std::unordered_map<std::uint32_t, int> waveAt;
  std::vector<Chunk> samplers;  // each wave's own "wsmp", or none
  const unsigned char* pool = wvpl.Data() + 4;
  wvpl.ForEachChild([&](Chunk wave) {
    if (!wave.IsList("wave")) return;
    DlsWave w;
    if (!ReadWave(wave, w, Out.Waves.size())) w = DlsWave{};
    waveAt.emplace(static_cast<std::uint32_t>(wave.Head - pool), static_cast<int>(Out.Waves.size()));
    Out.Waves.push_back(std::move(w));
    samplers.push_back(wave.Find("wsmp"));
  });
  lins.ForEachChild([&](Chunk ins) {
    if (!ins.IsList("ins ")) return;
    DlsInstrument out;
    Chunk insh = ins.Find("insh");
    const std::uint32_t bank = insh.U32(4);
    out.Patch = (bank & F_INSTRUMENT_DRUMS) | (((bank >> 8) & 0x7F) << 16) | ((bank & 0x7F) << 8) |
                (insh.U32(8) & 0x7F);
    out.Name = InstrumentName(ins);
    const Chunk insArt = FirstArticulation(ins);
    if (Chunk lrgn = ins.FindList("lrgn")) {
      lrgn.ForEachChild([&](Chunk rgn) {
        DlsRegion reg;
        if ((rgn.IsList("rgn ") || rgn.IsList("rgn2")) &&
            ReadRegion(rgn, insArt, cues, waveAt, samplers, Out, out.Name, reg))
          out.Regions.push_back(std::move(reg));
      });
    }
    Out.Instruments.push_back(std::move(out));
  });
}

bool ReadWholeFile(const std::string& Path, std::vector<unsigned char>& Bytes, bool& Opens) {
  FILE* f = nullptr;
  std::uint64_t size = 0;
  Opens = OpenRegular(Path, f, size);
  if (!Opens) return false;
  bool ok = size <= SIZE_MAX;
  if (ok) {
    Bytes.resize(static_cast<std::size_t>(size));
    ok = std::fread(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
  }
  std::fclose(f);
  return ok;
}

}  // namespace

HRESULT LoadDlsFile(const std::string& Path, std::shared_ptr<const DlsData>& Out) {
  try {
    std::vector<unsigned char> bytes;
    bool opens = false;
    if (!ReadWholeFile(Path, bytes, opens)) {
      if (!opens) return OpenFailed(Path);
      Log(LogError, Path + ": cannot be read");
      return DMUS_E_INVALIDFILE;
    }
    RiffChecker checker(bytes.data(), bytes.size());
    if (HRESULT hr = CheckCollection(Path, checker, RiffKind::Dls, DMUS_E_NOTADLSCOL); hr != S_OK) return hr;
    auto data = std::make_shared<DlsData>();
    ParseDls(Chunk{bytes.data(), Le32(bytes.data() + 4)}, *data);
    Out = std::move(data);
    return S_OK;
  } catch (const std::bad_alloc&) {
    Log(LogError, Path + ": out of memory");
    return E_OUTOFMEMORY;
  }
}

// ---------------------------------------------------------------------------
// SoundFonts: the preset data read here, each index between its tables
// checked; the samples are read when first downloaded (Sf2Data::SampleData).

namespace {

constexpr int kGenInstrument = 41, kGenKeyRange = 43, kGenVelRange = 44, kGenSampleId = 53;
constexpr float kEmuAttenuation = 0.4f;

// The generators a zone may set: the numbers the format defines, without the
// ranges and links (kept apart) and the unused ones.
bool ZoneGenerator(unsigned Gen) {
  switch (Gen) {
    case 14:
    case 18:
    case 19:
    case 20:
    case 41:
    case 42:
    case 43:
    case 44:
    case 49:
    case 53:
    case 55:
    case 59: return false;
    default: return Gen <= 58;
  }
}

// A table of the "pdta" list: Count records of Size bytes.
struct Records {
  const unsigned char* Data = nullptr;
  std::size_t Count = 0;
  const unsigned char* At(std::size_t I, std::size_t Size) const { return Data + I * Size; }
};

// A modulator source (sfModSrcOper) as FluidSynth's source and flags; false
// for a type or general controller the format does not define.
bool ModSource(unsigned Oper, int& Index, int& Flags) {
  Index = static_cast<int>(Oper & 127);
  Flags = (Oper & 0x80 ? FLUID_MOD_CC : FLUID_MOD_GC) | (Oper & 0x100 ? FLUID_MOD_NEGATIVE : FLUID_MOD_POSITIVE) |
          (Oper & 0x200 ? FLUID_MOD_BIPOLAR : FLUID_MOD_UNIPOLAR);
  switch (Oper >> 10) {
    case 0: Flags |= FLUID_MOD_LINEAR; break;
    case 1: Flags |= FLUID_MOD_CONCAVE; break;
    case 2: Flags |= FLUID_MOD_CONVEX; break;
    case 3: Flags |= FLUID_MOD_SWITCH; break;
    default: return false;
  }
  if (Oper & 0x80) return true;
  switch (Index) {
    case FLUID_MOD_NONE:
    case FLUID_MOD_VELOCITY:
    case FLUID_MOD_KEY:
    case FLUID_MOD_KEYPRESSURE:
    case FLUID_MOD_CHANNELPRESSURE:
    case FLUID_MOD_PITCHWHEEL:
    case FLUID_MOD_PITCHWHEELSENS: return true;
    default: return false;
  }
}

class Sf2Reader {
 public:
  Sf2Reader(Sf2Data& Out, std::string& Error) : FOut(Out), FError(Error) {}

  // Pdta: the "pdta" list in memory; FOut's sample chunk is already known.
  bool Read(const Chunk& Pdta) {
    const Chunk& pdta = Pdta;
    const char* names[9] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};
    const std::size_t sizes[9] = {38, 4, 10, 4, 22, 4, 10, 4, 46};
    Records t[9];
    for (int i = 0; i < 9; ++i) {
      Chunk c = pdta.Find(names[i]);
      // Each table ends in a terminal record.
      if (!c || c.Size % sizes[i] != 0 || c.Size / sizes[i] < 1)
        return Bad(std::string("table '") + names[i] + "' is missing or not a whole number of records");
      t[i] = Records{c.Data(), c.Size / sizes[i]};
    }
    FPhdr = t[0], FPbag = t[1], FPmod = t[2], FPgen = t[3], FInst = t[4], FIbag = t[5], FImod = t[6], FIgen = t[7];
    return ReadSamples(t[8]) && ReadInstruments() && ReadPresets();
  }

 private:
  bool Bad(const std::string& Why) {
    FError = Why;
    return false;
  }

  bool ReadSamples(const Records& Shdr) {
    const std::uint64_t frames = FOut.SampleBytes / 2;
    for (std::size_t i = 0; i + 1 < Shdr.Count; ++i) {
      const unsigned char* r = Shdr.At(i, 46);
      Sf2Sample s;
      s.Start = Le32(r + 20);
      s.End = Le32(r + 24);
      s.LoopStart = Le32(r + 28);
      s.LoopEnd = Le32(r + 32);
      s.Rate = Le32(r + 36);
      s.Root = r[40] <= 127 ? r[40] : 60;  // 255: unpitched
      s.Correction = static_cast<std::int8_t>(r[41]);
      const unsigned type = Le16(r + 44);
      s.Compressed = (type & 0x10) != 0;
      const std::uint64_t limit = s.Compressed ? FOut.SampleBytes : frames;
      if ((type & 0x8000) || s.End > limit || s.Start >= s.End || s.Rate < 1 || s.Rate > 1000000) {
        s.Start = s.End = 0;  // a ROM sample or one outside the chunk plays nothing
      } else if (!s.Compressed) {
        // A loop outside the sample covers the whole of it.
        if (s.LoopStart < s.Start || s.LoopEnd > s.End || s.LoopEnd <= s.LoopStart) {
          s.LoopStart = s.Start;
          s.LoopEnd = s.End;
        }
      }
      FOut.Samples.push_back(s);
    }
    return true;
  }

  // The zones of bags First..End (exclusive) of Bags into Owner; a first
  // zone without a link is the global one, a later one without a link is
  // left out.
  template <class T>
  bool ReadZones(const Records& Bags, const Records& Gens, const Records& Mods, std::size_t First, std::size_t End,
                 int LinkGen, std::size_t Links, const char* What, T& Owner) {
    if (First > End || End + 1 > Bags.Count) return Bad(std::string(What) + " zones run past the bag table");
    for (std::size_t b = First; b < End; ++b) {
      const std::size_t g0 = Le16(Bags.At(b, 4)), g1 = Le16(Bags.At(b + 1, 4));
      const std::size_t m0 = Le16(Bags.At(b, 4) + 2), m1 = Le16(Bags.At(b + 1, 4) + 2);
      if (g0 > g1 || g1 > Gens.Count || m0 > m1 || m1 > Mods.Count)
        return Bad(std::string(What) + " zone " + std::to_string(b) +
                   " names generators or modulators outside its tables");
      Sf2Zone z;
      for (std::size_t g = g0; g < g1 && z.Link < 0; ++g) {
        const unsigned char* r = Gens.At(g, 4);
        const unsigned oper = Le16(r);
        if (oper == kGenKeyRange || oper == kGenVelRange) {
          int lo = std::min<int>(r[2], 127), hi = std::min<int>(r[3], 127);
          (oper == kGenKeyRange ? z.KeyLow : z.VelLow) = lo;
          (oper == kGenKeyRange ? z.KeyHigh : z.VelHigh) = hi;
        } else if (static_cast<int>(oper) == LinkGen) {
          const std::size_t link = Le16(r + 2);
          if (link >= Links)
            return Bad(std::string(What) + " zone " + std::to_string(b) + " links " + std::to_string(link) + " of " +
                       std::to_string(Links));
          z.Link = static_cast<int>(link);  // the generators after it do not count
        } else if (ZoneGenerator(oper)) {
          float value = static_cast<float>(static_cast<std::int16_t>(Le16(r + 2)));
          // FluidSynth's own SoundFont loader scales the attenuation as the
          // hardware the format was made for did; the same font sounds the same.
          if (oper == GEN_ATTENUATION) value *= kEmuAttenuation;
          SetGen(z.Gens, static_cast<int>(oper), value);
        }
      }
      for (std::size_t m = m0; m < m1; ++m) AddModulator(Mods.At(m, 10), z);
      if (z.Link >= 0) {
        Owner.Zones.push_back(std::move(z));
      } else if (b == First) {
        Owner.HasGlobal = true;
        Owner.Global = std::move(z);
      }
    }
    return true;
  }

  // A zone's modulator; one the engine cannot apply (a link to another
  // modulator, a source the format does not define) is left out, one with a
  // transform it lacks is kept without effect, and of two with the same
  // sources and destination the first counts.
  void AddModulator(const unsigned char* R, Sf2Zone& Zone) {
    const unsigned src = Le16(R), dest = Le16(R + 2), amountSrc = Le16(R + 6), transform = Le16(R + 8);
    int s1, f1, s2, f2;
    if ((dest & 0x8000) || dest > 60 || !ModSource(src, s1, f1) || !ModSource(amountSrc, s2, f2)) return;
    fluid_mod_t* mod = new_fluid_mod();
    if (!mod) throw std::bad_alloc();
    FOut.Mods.push_back(mod);
    fluid_mod_set_source1(mod, s1, f1);
    fluid_mod_set_source2(mod, s2, f2);
    fluid_mod_set_dest(mod, static_cast<int>(dest));
    fluid_mod_set_amount(mod, transform == 0 ? static_cast<std::int16_t>(Le16(R + 4)) : 0.0);
    for (const fluid_mod_t* other : Zone.Mods)
      if (fluid_mod_test_identity(other, mod)) return;
    Zone.Mods.push_back(mod);
  }

  bool ReadInstruments() {
    for (std::size_t i = 0; i + 1 < FInst.Count; ++i) {
      Sf2Instrument ins;
      if (!ReadZones(FIbag, FIgen, FImod, Le16(FInst.At(i, 22) + 20), Le16(FInst.At(i + 1, 22) + 20), kGenSampleId,
                     FOut.Samples.size(), "instrument", ins))
        return false;
      FOut.Instruments.push_back(std::move(ins));
    }
    return true;
  }

  bool ReadPresets() {
    for (std::size_t p = 0; p + 1 < FPhdr.Count; ++p) {
      const unsigned char* r = FPhdr.At(p, 38);
      Sf2Preset preset;
      preset.Program = Le16(r + 20);
      preset.Bank = Le16(r + 22);
      preset.Name.assign(reinterpret_cast<const char*>(r), strnlen(reinterpret_cast<const char*>(r), 20));
      if (!ReadZones(FPbag, FPgen, FPmod, Le16(r + 24), Le16(FPhdr.At(p + 1, 38) + 24), kGenInstrument,
                     FOut.Instruments.size(), "preset", preset))
        return false;
      if (preset.Bank > 255 || preset.Program > 127) continue;
      preset.Patch = preset.Bank >= 128 ? F_INSTRUMENT_DRUMS | (static_cast<DWORD>(preset.Bank - 128) << 16) |
                                              static_cast<DWORD>(preset.Program)
                                        : (static_cast<DWORD>(preset.Bank) << 16) | static_cast<DWORD>(preset.Program);
      FOut.Presets.push_back(std::move(preset));
    }
    // By bank and program; of two alike the first in the file.
    std::stable_sort(FOut.Presets.begin(), FOut.Presets.end(), [](const Sf2Preset& a, const Sf2Preset& b) {
      return a.Bank != b.Bank ? a.Bank < b.Bank : a.Program < b.Program;
    });
    auto same = [](const Sf2Preset& a, const Sf2Preset& b) { return a.Bank == b.Bank && a.Program == b.Program; };
    FOut.Presets.erase(std::unique(FOut.Presets.begin(), FOut.Presets.end(), same), FOut.Presets.end());
    return true;
  }

  Sf2Data& FOut;
  std::string& FError;
  Records FPhdr, FPbag, FPmod, FPgen, FInst, FIbag, FImod, FIgen;
};

}  // namespace

namespace {

// A SoundFont 3 sample: one Ogg Vorbis stream, decoded to 16-bit frames of
// its first channel.
struct MemoryFile {
  const unsigned char* Data;
  sf_count_t Size;
  sf_count_t Pos = 0;
};

bool DecodeCompressed(const std::vector<unsigned char>& Stream, std::vector<std::int16_t>& Pcm) {
  MemoryFile file{Stream.data(), static_cast<sf_count_t>(Stream.size())};
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* u) { return static_cast<MemoryFile*>(u)->Size; };
  io.seek = [](sf_count_t Offset, int Whence, void* u) {
    auto* m = static_cast<MemoryFile*>(u);
    sf_count_t to = Whence == SEEK_SET ? Offset : Whence == SEEK_CUR ? m->Pos + Offset : m->Size + Offset;
    m->Pos = std::clamp<sf_count_t>(to, 0, m->Size);
    return m->Pos;
  };
  io.read = [](void* Out, sf_count_t Count, void* u) {
    auto* m = static_cast<MemoryFile*>(u);
    sf_count_t n = std::min(Count, m->Size - m->Pos);
    std::memcpy(Out, m->Data + m->Pos, static_cast<std::size_t>(n));
    m->Pos += n;
    return n;
  };
  io.write = [](const void*, sf_count_t, void*) { return sf_count_t{0}; };
  io.tell = [](void* u) { return static_cast<MemoryFile*>(u)->Pos; };
  SF_INFO info{};
  SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (!sf) return false;
  bool ok = info.channels >= 1 && info.frames > 0 && info.frames <= 0x7FFFFFFF;
  if (ok) {
    std::vector<std::int16_t> all(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    sf_count_t got = sf_readf_short(sf, all.data(), info.frames);
    Pcm.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)));
    for (std::size_t i = 0; i < Pcm.size(); ++i) Pcm[i] = all[i * static_cast<std::size_t>(info.channels)];
    ok = !Pcm.empty();
  }
  sf_close(sf);
  return ok;
}

}  // namespace

Sf2Data::~Sf2Data() {
  for (fluid_mod_t* m : Mods) delete_fluid_mod(m);
  if (FFile >= 0) ::close(FFile);
}

std::shared_ptr<const std::vector<std::int16_t>> Sf2Data::SampleData(std::size_t Index) const {
  if (Index >= Samples.size() || RefuseOnRenderThread()) return nullptr;
  std::lock_guard<std::mutex> guard(FLock);
  if (FPcm.empty()) {
    FPcm.resize(Samples.size());
    FFailed.assign(Samples.size(), false);
  }
  if (FPcm[Index] || FFailed[Index]) return FPcm[Index];
  const Sf2Sample& s = Samples[Index];
  auto pcm = std::make_shared<std::vector<std::int16_t>>();
  bool ok = false;
  if (s.End > s.Start) {
    // The file stays open for the next samples while the collection lives.
    if (FFile < 0) FFile = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    auto readAt = [&](void* To, std::size_t Bytes, std::uint64_t At) {
      return FFile >= 0 && ::pread(FFile, To, Bytes, static_cast<off_t>(At)) == static_cast<ssize_t>(Bytes);
    };
    if (s.Compressed) {
      std::vector<unsigned char> stream(s.End - s.Start);
      ok = readAt(stream.data(), stream.size(), SampleChunk + s.Start) && DecodeCompressed(stream, *pcm);
    } else {
      // Little-endian 16-bit frames, straight into place.
      pcm->resize(s.End - s.Start);
      ok = readAt(pcm->data(), pcm->size() * 2, SampleChunk + 2 * static_cast<std::uint64_t>(s.Start));
      if constexpr (std::endian::native == std::endian::big)
        for (std::int16_t& v : *pcm) v = static_cast<std::int16_t>(Le16(reinterpret_cast<const unsigned char*>(&v)));
    }
  }
  if (!ok) {
    FFailed[Index] = true;
    Log(LogWarning, Path + ": sample " + std::to_string(Index) + " cannot be read; its zones stay silent");
    return nullptr;
  }
  CountSoundFontSampleRead();
  FPcm[Index] = pcm;
  return pcm;
}

HRESULT LoadSf2File(const std::string& Path, std::shared_ptr<const Sf2Data>& Out) {
  FILE* f = nullptr;
  try {
    std::uint64_t size = 0;
    if (!OpenRegular(Path, f, size)) return OpenFailed(Path);
    RiffChecker file(f, size);
    HRESULT hr = CheckCollection(Path, file, RiffKind::SoundFont, DMUS_E_INVALIDFILE);
    // Only the preset data is read here, and where the samples are.
    auto data = std::make_shared<Sf2Data>();
    data->Path = Path;
    std::uint64_t sdta = 0, smpl = 0, pdta = 0;
    std::uint32_t sdtaSize = 0, smplSize = 0, pdtaSize = 0;
    std::vector<unsigned char> bytes;
    std::string error;
    if (hr == S_OK) {
      const std::uint64_t end = 8 + static_cast<std::uint64_t>(Le32Of(f));
      if (!file.Find(12, end, "LIST", "sdta", sdta, sdtaSize) || !file.Find(12, end, "LIST", "pdta", pdta, pdtaSize)) {
        error = "the SoundFont has no 'sdta' or no 'pdta' list";
      } else {
        if (file.Find(sdta + 12, sdta + 8 + sdtaSize, "smpl", nullptr, smpl, smplSize)) {
          data->SampleChunk = smpl + 8;
          data->SampleBytes = smplSize;
        }
        bytes.resize(8 + static_cast<std::size_t>(pdtaSize));
        if (fseeko(f, static_cast<off_t>(pdta), SEEK_SET) != 0 ||
            std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
          error = "cannot read its 'pdta' list";
      }
    }
    std::fclose(f);
    f = nullptr;
    if (hr != S_OK) return hr;
    // The reader says why it fails in error.
    if (error.empty()) Sf2Reader(*data, error).Read(Chunk{bytes.data(), pdtaSize});
    if (!error.empty()) {
      Log(LogError, Path + ": " + error);
      return DMUS_E_INVALIDFILE;
    }
    Out = std::move(data);
    return S_OK;
  } catch (const std::bad_alloc&) {
    if (f) std::fclose(f);
    Log(LogError, Path + ": out of memory");
    return E_OUTOFMEMORY;
  }
}

}  // namespace zt::platform::dmusic
