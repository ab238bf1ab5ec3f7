/*
 * Runs the command line in the test process with its output captured, builds MIDI files and
 * SoundFonts byte by byte, and reads WAV files back as float samples. The builders share one
 * pattern: small helpers append to a byte vector, a chunk's size is taken once its body is
 * complete, and the finished vector goes to disk in a single write. SoundFont numbers are
 * little-endian through Put16 and Put32, while MIDI numbers are big-endian and written out by
 * hand. No state outlives a call, so the helpers can be used in whatever order a test needs.
 */
#include "host/host_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "lib/zthost_cli.h"
#include "support/test_support.h"

namespace zt::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Collects 7-bit groups lowest first, then emits them in reverse, so the high group leads and each
// byte but the last carries 0x80. 480 gives 0x60, then 0x83, and is written as 83 60. Five bytes
// are enough for 32 bits.
void AppendVlq(Bytes& Out, std::uint32_t V) {
  std::uint8_t tmp[5];
  int n = 0;
  tmp[n++] = V & 0x7F;
  while (V >>= 7) tmp[n++] = 0x80 | (V & 0x7F);
  while (n) Out.push_back(tmp[--n]);
}

// Keeps only the low 16 bits of V, low byte first; higher bits are dropped silently.
void Put16(Bytes& Out, std::uint32_t V) {
  Out.push_back(static_cast<std::uint8_t>(V));
  Out.push_back(static_cast<std::uint8_t>(V >> 8));
}
void Put32(Bytes& Out, std::uint32_t V) {
  Put16(Out, V & 0xFFFF);
  Put16(Out, V >> 16);
}
// Fills exactly Size bytes: a shorter name is padded with zeros, a longer one is cut and then has
// no terminating zero.
void PutName(Bytes& Out, const std::string& Name, std::size_t Size) {
  for (std::size_t i = 0; i < Size; ++i) Out.push_back(i < Name.size() ? static_cast<std::uint8_t>(Name[i]) : 0);
}
// A RIFF chunk; Pad adds the pad byte after an odd size, as RIFF asks.
Bytes Chunk(const char* Id, const Bytes& Body, bool Pad) {
  Bytes out(Id, Id + 4);
  // The size counts the body alone, without the pad byte that may follow.
  Put32(out, static_cast<std::uint32_t>(Body.size()));
  out.insert(out.end(), Body.begin(), Body.end());
  if (Pad && (Body.size() & 1)) out.push_back(0);
  return out;
}
// The four type letters are part of the body, so they count in the list's size.
Bytes List(const char* Type, const std::vector<Bytes>& Chunks, bool Pad) {
  Bytes body(Type, Type + 4);
  for (const Bytes& c : Chunks) body.insert(body.end(), c.begin(), c.end());
  return Chunk("LIST", body, Pad);
}

// Ogg Vorbis of the samples, through libsndfile's virtual I/O into memory.
struct TMemoryFile {
  Bytes Data;
  sf_count_t Pos = 0;
};
Bytes EncodeVorbis(const std::vector<std::int16_t>& Pcm, int Rate) {
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* U) { return static_cast<sf_count_t>(static_cast<TMemoryFile*>(U)->Data.size()); };
  io.seek = [](sf_count_t Offset, int Whence, void* U) {
    auto* f = static_cast<TMemoryFile*>(U);
    f->Pos = (Whence == SEEK_SET ? 0 : Whence == SEEK_CUR ? f->Pos : static_cast<sf_count_t>(f->Data.size())) + Offset;
    return f->Pos;
  };
  io.read = [](void* Ptr, sf_count_t Count, void* U) {
    auto* f = static_cast<TMemoryFile*>(U);
    // Clamped to what is left, and to 0 when a seek has put Pos past the end.
    sf_count_t n =
        std::max<sf_count_t>(0, std::min<sf_count_t>(Count, static_cast<sf_count_t>(f->Data.size()) - f->Pos));
    if (n > 0) std::memcpy(Ptr, f->Data.data() + f->Pos, static_cast<std::size_t>(n));
    f->Pos += n;
    return n;
  };
  io.write = [](const void* Ptr, sf_count_t Count, void* U) {
    auto* f = static_cast<TMemoryFile*>(U);
    auto end = static_cast<std::size_t>(f->Pos + Count);
    // Grows but never shrinks, so the encoder can go back and overwrite earlier bytes.
    if (f->Data.size() < end) f->Data.resize(end);
    std::memcpy(f->Data.data() + f->Pos, Ptr, static_cast<std::size_t>(Count));
    f->Pos += Count;
    return Count;
  };
  io.tell = [](void* U) { return static_cast<TMemoryFile*>(U)->Pos; };
  TMemoryFile file;
  SF_INFO info{};
  info.samplerate = Rate;
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &file);
  if (!f) return {};
  sf_write_short(f, Pcm.data(), static_cast<sf_count_t>(Pcm.size()));
  // Closing flushes what the encoder still holds, so Data is complete only after this.
  sf_close(f);
  return file.Data;
}

}  // namespace

TRun Zthost(std::vector<std::string> Args) {
  Args.insert(Args.begin(), "zthost");
  std::vector<const char*> argv;
  // These pointers refer into Args, which must not change from here until the run returns.
  for (const std::string& a : Args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  TRun r;
  r.Code = host::RunZtHost(static_cast<int>(argv.size()), argv.data(), out, err);
  r.Out = out.str();
  r.Err = err.str();
  return r;
}

bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

void WriteMidi(const std::filesystem::path& Path, const std::vector<std::vector<TNote>>& Tracks,
               std::uint32_t EndTick) {
  // Format 1, the track count in the low byte only (so at most 255 tracks), and 0x01E0 = 480 ticks
  // per quarter note.
  Bytes f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<std::uint8_t>(Tracks.size()), 0x01, 0xE0};
  for (const std::vector<TNote>& t : Tracks) {
    Bytes body;
    std::uint32_t last = 0;
    for (const TNote& n : t) {
      // Events must be in tick order: the subtraction is unsigned, and an earlier tick would wrap
      // to a huge delta.
      AppendVlq(body, n.Tick - last);
      last = n.Tick;
      body.insert(body.end(), n.Bytes.begin(), n.Bytes.end());
    }
    // With the last event at 1440 and EndTick 2880 the delta is 1440; with EndTick 0 it is 0.
    AppendVlq(body, EndTick > last ? EndTick - last : 0);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    auto len = static_cast<std::uint32_t>(body.size());
    f.insert(f.end(), {'M', 'T', 'r', 'k', std::uint8_t(len >> 24), std::uint8_t(len >> 16), std::uint8_t(len >> 8),
                       std::uint8_t(len)});
    f.insert(f.end(), body.begin(), body.end());
  }
  // The temporary stream closes at the end of the statement, so the file is complete on return.
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

TWav ReadWav(const std::filesystem::path& Path) {
  TWav w;
  SNDFILE* f = sf_open(Path.c_str(), SFM_READ, &w.Info);
  // A file that cannot be opened yields no samples rather than an error.
  if (!f) return w;
  w.Samples.resize(static_cast<std::size_t>(w.Info.frames * w.Info.channels));
  sf_readf_float(f, w.Samples.data(), w.Info.frames);
  sf_close(f);
  return w;
}

TWav ReadWavBytes(const std::string& Bytes) {
  TempDir dir;
  std::ofstream(dir / "read.wav", std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  return ReadWav(dir / "read.wav");
}

// Expects interleaved stereo, two samples per frame. The comparison is strict, so a threshold of 0
// finds the first non-zero sample.
long FirstSound(const TWav& W, float Threshold, std::int64_t From) {
  for (std::int64_t i = std::max<std::int64_t>(From, 0); i < W.Frames(); ++i)
    if (std::fabs(W.Samples[2 * i]) > Threshold || std::fabs(W.Samples[2 * i + 1]) > Threshold)
      return static_cast<long>(i);
  return -1;
}

void WriteSoundFont(const std::filesystem::path& Path, bool Compressed) {
  constexpr int kRate = 44100;
  std::vector<std::int16_t> pcm(kRate);
  // One second of sine with a period of 100 samples: 44100 / 100 = 441 Hz, close to key 69's 440
  // Hz.
  for (std::size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * M_PI * static_cast<double>(i) / 100)));
  const bool pad = !Compressed;

  // The sample data: the 16-bit samples with the 46 zero samples the format
  // wants after each, or the compressed stream (whose offsets count bytes).
  Bytes smpl;
  std::uint32_t start = 0, end = 0;
  if (Compressed) {
    smpl = EncodeVorbis(pcm, kRate);
    // Taken before the extra byte below, so the sample's end marks the stream's own length.
    end = static_cast<std::uint32_t>(smpl.size());
    if (smpl.size() % 2 == 0) smpl.push_back(0);  // an odd chunk, as compressed fonts mostly have
  } else {
    for (std::int16_t s : pcm) Put16(smpl, static_cast<std::uint16_t>(s));
    smpl.insert(smpl.end(), 46 * 2, 0);
    end = static_cast<std::uint32_t>(pcm.size());
  }

  Bytes ifil, isng, inam;
  Put16(ifil, Compressed ? 3 : 2);
  Put16(ifil, 1);
  PutName(isng, "EMU8000", 8);
  PutName(inam, "Test font", 10);
  Bytes info = List("INFO", {Chunk("ifil", ifil, pad), Chunk("isng", isng, pad), Chunk("INAM", inam, pad)}, pad);
  Bytes sdta = List("sdta", {Chunk("smpl", smpl, pad)}, pad);

  // The modulator lists hold just their all-zero 10-byte end record, as no zone has modulators.
  Bytes phdr, pbag, pmod(10, 0), pgen, inst, ibag, imod(10, 0), igen, shdr;
  // One 38-byte preset record. Bag is the index of its first zone; its zones run up to the next
  // record's Bag, which is why the closing "EOP" record is needed.
  auto preset = [&](const std::string& Name, int Program, int Bank, int Bag) {
    PutName(phdr, Name, 20);
    Put16(phdr, static_cast<std::uint32_t>(Program));
    Put16(phdr, static_cast<std::uint32_t>(Bank));
    Put16(phdr, static_cast<std::uint32_t>(Bag));
    Put32(phdr, 0);
    Put32(phdr, 0);
    Put32(phdr, 0);
  };
  preset("Sine", 0, 0, 0);
  preset("Kit", 0, 128, 1);
  preset("EOP", 0, 0, 2);
  for (int bag = 0; bag <= 2; ++bag) {  // two preset zones of one generator each, and the end
    Put16(pbag, static_cast<std::uint32_t>(bag));
    Put16(pbag, 0);
  }
  for (int zone = 0; zone < 2; ++zone) {  // generator 41: the instrument
    Put16(pgen, 41);
    Put16(pgen, 0);
  }
  Put32(pgen, 0);
  PutName(inst, "Sine", 20);
  Put16(inst, 0);
  PutName(inst, "EOI", 20);
  Put16(inst, 1);
  // The instrument's only zone owns generators 0 and 1; the closing record's 2 marks where they
  // end.
  Put16(ibag, 0);
  Put16(ibag, 0);
  Put16(ibag, 2);
  Put16(ibag, 0);
  Put16(igen, 58);  // the overriding root key
  Put16(igen, 69);
  Put16(igen, 53);  // the sample, last of the zone
  Put16(igen, 0);
  Put32(igen, 0);
  // A sample record is 46 bytes, the size the all-zero-padded "EOS" record below must match.
  PutName(shdr, "Sine", 20);
  Put32(shdr, start);
  Put32(shdr, end);
  Put32(shdr, 100);  // loop points, unused: the zone does not loop
  Put32(shdr, 200);
  Put32(shdr, kRate);
  shdr.push_back(69);
  shdr.push_back(0);
  Put16(shdr, 0);
  Put16(shdr, Compressed ? 0x11 : 1);  // mono, and compressed
  PutName(shdr, "EOS", 46);
  Bytes pdta = List("pdta",
                    {Chunk("phdr", phdr, pad), Chunk("pbag", pbag, pad), Chunk("pmod", pmod, pad),
                     Chunk("pgen", pgen, pad), Chunk("inst", inst, pad), Chunk("ibag", ibag, pad),
                     Chunk("imod", imod, pad), Chunk("igen", igen, pad), Chunk("shdr", shdr, pad)},
                    pad);

  Bytes form = {'s', 'f', 'b', 'k'};
  for (const Bytes* part : {&info, &sdta, &pdta}) form.insert(form.end(), part->begin(), part->end());
  Bytes file = Chunk("RIFF", form, pad);
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace zt::test
