// The instrument's speed against the FluidSynth program, in paired runs.
//
// Rendering: for each song, zthost renders it with the SoundFont as its bank
// and FluidSynth's player renders it with the same font at the same rate,
// both as processes, as a user would run them, so each time includes
// starting up and loading the instruments:
//
//   zthost render MID -o OUT.wav --bank SF2 --reverb --chorus --pcm16 --tail T
//   fluidsynth -ni -F OUT.wav -r 44100 SF2 MID
//
// T is chosen so that both files have one length (FluidSynth plays on until
// its last voice has died away). The two commands run one after the other,
// in turns of which goes first; the ratio of each pair is taken, and the
// median of the ratios is reported (goal: at most 1.0), with how closely our
// loudness envelope (100 ms windows, each file normalised to its loudest
// window) follows FluidSynth's.
//
// Loading: a bank of General MIDI size written here, 128 melodic instruments
// of 15 regions and a drum kit of 47, each region with its own articulation
// (303 looped waves, 5.2 MB of 16-bit samples), once as a DLS file and once
// as a SoundFont of the same content.
// Ours: the DirectMusic loader reads the DLS collection and every instrument
// is downloaded to a port, as the plug-in loads a bank; FluidSynth's: its
// SoundFont loader reads the SoundFont into a synthesizer, as its player
// does. Again in pairs; the median of each and of their ratios (goal: at
// most 2.0).
//
//   bench_render [--midi FILE]... [--soundfont FILE] [--pairs N] [benchmark options]
//
// Defaults: examples/example.mid and examples/long_song.mid of the source
// tree, /usr/share/sounds/sf2/default-GM.sf2, 5 pairs. Needs the fluidsynth
// program.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "com/com.h"
#include "dmusic/dmusic.h"
#include "tests/platform/bank_writer.h"

namespace {

namespace fs = std::filesystem;
using zt::test::dmusic::InstrumentSpec;
using zt::test::dmusic::RegionSpec;
using zt::test::dmusic::WaveSpec;

std::vector<std::string> g_songs;
std::string g_font = "/usr/share/sounds/sf2/default-GM.sf2";
fs::path g_bin;
fs::path g_work;
int g_pairs = 5;

double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  std::size_t n = V.size();
  return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

// Seconds that F takes.
double Time(const std::function<void()>& F) {
  auto start = std::chrono::steady_clock::now();
  F();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A pair: our time and FluidSynth's.
struct TPair {
  double Ours = 0, Theirs = 0;
};

struct TPairs {
  std::vector<TPair> Runs;
  std::string Error;
  void Report(const char* What, const char* Unit, double Scale, double Goal) const {
    if (!Error.empty()) {
      std::printf("%s: %s\n", What, Error.c_str());
      return;
    }
    if (Runs.empty()) return;  // filtered out
    std::vector<double> ours, theirs, ratios;
    for (const TPair& p : Runs) {
      ours.push_back(p.Ours * Scale);
      theirs.push_back(p.Theirs * Scale);
      ratios.push_back(p.Theirs > 0 ? p.Ours / p.Theirs : 0);
    }
    std::printf("%s: ours %.3f %s, FluidSynth %.3f %s (medians of %zu pairs); ratio %.3f (goal: at most %.1f)\n", What,
                Median(ours), Unit, Median(theirs), Unit, Runs.size(), Median(ratios), Goal);
  }
};

// ---------------------------------------------------------------------------
// WAV files and envelopes

// A 16-bit or 32-bit float stereo WAV, read as floats; empty when unreadable.
struct TWav {
  int Rate = 0;
  std::vector<float> Samples;  // interleaved stereo
  std::size_t Frames() const { return Samples.size() / 2; }
};

TWav ReadWav(const fs::path& Path) {
  TWav w;
  std::ifstream in(Path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
  };
  auto u16 = [&](std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return w;
  int format = 0, channels = 0, bits = 0;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    std::uint32_t len = u32(at + 4);
    if (len > b.size() - at - 8) break;
    if (std::memcmp(&b[at], "fmt ", 4) == 0 && len >= 16) {
      format = u16(at + 8);
      channels = u16(at + 10);
      w.Rate = static_cast<int>(u32(at + 12));
      bits = u16(at + 22);
      if (format == 0xFFFE && len >= 40) format = u16(at + 32);  // extensible: the sub-format
    } else if (std::memcmp(&b[at], "data", 4) == 0 && channels == 2) {
      const unsigned char* p = &b[at + 8];
      if (format == 1 && bits == 16) {
        for (std::uint32_t i = 0; i + 1 < len; i += 2)
          w.Samples.push_back(static_cast<std::int16_t>(p[i] | p[i + 1] << 8) / 32768.0f);
      } else if (format == 3 && bits == 32) {
        w.Samples.resize(len / 4);
        std::memcpy(w.Samples.data(), p, w.Samples.size() * 4);
      }
    }
    at += 8 + len + (len & 1);
  }
  return w;
}

std::vector<double> Envelope(const TWav& W, std::size_t Frames) {
  std::vector<double> e;
  for (std::size_t at = 0; at + 4410 <= Frames; at += 4410) {
    double sum = 0;
    for (std::size_t i = 2 * at; i < 2 * (at + 4410); ++i) sum += double(W.Samples[i]) * W.Samples[i];
    e.push_back(std::sqrt(sum / 8820));
  }
  double top = e.empty() ? 0 : *std::max_element(e.begin(), e.end());
  if (top > 0)
    for (double& v : e) v /= top;
  return e;
}

void PrintEnvelopeMatch(const TWav& Ours, const TWav& Fluid) {
  std::size_t frames = std::min(Ours.Frames(), Fluid.Frames());
  std::vector<double> a = Envelope(Ours, frames), b = Envelope(Fluid, frames);
  double dot = 0, aa = 0, bb = 0, worst = 0;
  int loud = 0, within3 = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    dot += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
    if (b[i] > 0.1) {
      double db = std::fabs(20 * std::log10(std::max(a[i], 1e-6) / b[i]));
      ++loud;
      within3 += db <= 3;
      worst = std::max(worst, db);
    }
  }
  std::printf("  lengths: zthost %zu frames, fluidsynth %zu frames\n", Ours.Frames(), Fluid.Frames());
  std::printf("  envelope: correlation %.4f; windows louder than -20 dB: %d, within 3 dB: %d, worst %.1f dB\n",
              (aa > 0 && bb > 0) ? dot / std::sqrt(aa * bb) : 0.0, loud, within3, worst);
}

// ---------------------------------------------------------------------------
// Rendering

int Run(const std::string& Command) { return std::system((Command + " > /dev/null 2>&1").c_str()); }

std::string Quote(const fs::path& P) { return "'" + P.string() + "'"; }

struct TSong {
  std::string Midi;
  std::string Name;  // of its output files
  std::string Tail = "0";
  TPairs Pairs;

  std::string Zthost() const {
    return Quote(g_bin / "zthost") + " render " + Quote(Midi) + " -o " + Quote(g_work / (Name + "-zthost.wav")) +
           " --bank " + Quote(g_font) + " --reverb --chorus --pcm16 --tail " + Tail;
  }
  std::string Fluid() const {
    return "fluidsynth -ni -F " + Quote(g_work / (Name + "-fluidsynth.wav")) + " -r 44100 " + Quote(g_font) + " " +
           Quote(Midi);
  }
};
std::vector<TSong> g_renders;

void BM_RenderPair(benchmark::State& State, TSong* Song) {
  for (auto _ : State) {
    TPair p;
    bool oursFirst = Song->Pairs.Runs.size() % 2 == 0;
    int failed = 0;
    for (int step = 0; step < 2; ++step) {
      if ((step == 0) == oursFirst)
        p.Ours = Time([&] { failed |= Run(Song->Zthost()) != 0; });
      else
        p.Theirs = Time([&] { failed |= Run(Song->Fluid()) != 0 ? 2 : 0; });
    }
    if (failed) {
      Song->Pairs.Error = failed & 1 ? "zthost failed: " + Song->Zthost() : "fluidsynth failed: " + Song->Fluid();
      State.SkipWithError(Song->Pairs.Error.c_str());
      return;
    }
    State.SetIterationTime(p.Ours);
    Song->Pairs.Runs.push_back(p);
  }
}

// ---------------------------------------------------------------------------
// A bank of General MIDI size, as DLS and as a SoundFont

constexpr std::uint32_t kWaveFrames = 8640;
constexpr int kMelodicRegions = 15;

// One articulation value as DLS writes it (a connection without source, as
// its destination's number and scale) and as a SoundFont generator.
struct TArticulation {
  std::uint16_t DlsDestination;
  std::int32_t DlsScale;  // already x 65536
  std::uint16_t Sf2Generator;
  std::int16_t Sf2Amount;
};
const TArticulation kArticulation[] = {
    {0x0206, -7973 * 65536, 34, -7973},  // volume envelope attack, 10 ms
    {0x0207, 0, 36, 0},                  // decay, 1 s
    {0x020A, 800 * 65536, 37, 19},       // sustain, 80 %
    {0x0209, -1200 * 65536, 38, -1200},  // release, 0.5 s
    {0x030A, -7973 * 65536, 26, -7973},  // modulation envelope attack
    {0x030B, 0, 28, 0},                  // and decay
    {0x0104, -851 * 65536, 22, -851},    // modulation LFO at 5 Hz
    {0x0004, 100 * 65536, 17, 100},      // pan a little right
};

struct TBank {
  std::vector<WaveSpec> Waves;
  std::vector<InstrumentSpec> Instruments;
};

// 128 melodic instruments of 15 regions over two waves of their own, and a
// drum kit of a region and a wave per key from 35 to 81.
TBank GmSizeBank() {
  static const int kPeriods[] = {40, 48, 54, 60, 72, 80, 90, 96, 108, 120, 135, 144, 160, 180, 192, 216, 240, 270};
  TBank bank;
  auto wave = [&] {
    int period = kPeriods[bank.Waves.size() % std::size(kPeriods)];
    WaveSpec w = zt::test::dmusic::Sine(period, static_cast<int>(kWaveFrames) / period, 12000);
    // A second partial, so the waves are not all pure sines.
    for (std::size_t i = 0; i < w.Pcm.size(); ++i)
      w.Pcm[i] = static_cast<std::int16_t>(w.Pcm[i] + std::lround(4000 * std::sin(4 * M_PI * double(i) / period)));
    bank.Waves.push_back(std::move(w));
    return static_cast<int>(bank.Waves.size() - 1);
  };
  for (int program = 0; program < 128; ++program) {
    InstrumentSpec ins{"Melodic " + std::to_string(program), 0, 0, program, false, {}};
    int waves[2] = {wave(), wave()};
    for (int r = 0; r < kMelodicRegions; ++r) {
      int low = r * 128 / kMelodicRegions, high = (r + 1) * 128 / kMelodicRegions - 1;
      ins.Regions.push_back(RegionSpec{low, high, 0, 127, waves[r % 2], (low + high) / 2});
    }
    bank.Instruments.push_back(std::move(ins));
  }
  InstrumentSpec kit{"Kit", 0, 0, 0, true, {}};
  for (int key = 35; key <= 81; ++key) kit.Regions.push_back(RegionSpec{key, key, 0, 127, wave(), key});
  bank.Instruments.push_back(std::move(kit));
  return bank;
}

// Gives every region of the DLS file an articulation list with the values
// of kArticulation.
void AddArticulations(const fs::path& Dls) {
  RIFF::File riff(Dls.string());
  RIFF::List* lins = riff.GetSubList(LIST_TYPE_LINS);
  std::vector<RIFF::List*> regions;
  for (RIFF::List* ins = lins ? lins->GetFirstSubList() : nullptr; ins; ins = lins->GetNextSubList())
    if (RIFF::List* lrgn = ins->GetSubList(LIST_TYPE_LRGN))
      for (RIFF::List* rgn = lrgn->GetFirstSubList(); rgn; rgn = lrgn->GetNextSubList()) regions.push_back(rgn);
  for (RIFF::List* rgn : regions) {
    RIFF::Chunk* art = rgn->AddSubList(LIST_TYPE_LART)->AddSubChunk(CHUNK_ID_ARTL, 8 + 12 * std::size(kArticulation));
    auto* p = static_cast<std::uint8_t*>(art->LoadChunkData());
    auto put = [&](std::uint32_t V, int Bytes) {
      for (int i = 0; i < Bytes; ++i) *p++ = static_cast<std::uint8_t>(V >> (8 * i));
    };
    put(8, 4), put(static_cast<std::uint32_t>(std::size(kArticulation)), 4);
    for (const TArticulation& a : kArticulation)
      put(0, 2), put(0, 2), put(a.DlsDestination, 2), put(0, 2), put(static_cast<std::uint32_t>(a.DlsScale), 4);
  }
  riff.Save();
}

// Ours: the DirectMusic loader reads the collection and every instrument is
// downloaded to a port made beforehand. Seconds, or a negative number when a
// step fails.
double LoadThroughDirectMusic(const fs::path& Dls) {
  ComPtr<IDirectMusic8> music;
  ComPtr<IDirectMusicLoader8> loader;
  ComPtr<IDirectMusicPort> port;
  CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC, IID_IDirectMusic8, music.ReleaseAndGetVoidAddress());
  CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                   loader.ReleaseAndGetVoidAddress());
  if (!music || !loader) return -1;
  DMUS_PORTPARAMS8 params{};
  params.dwSize = sizeof params;
  params.dwValidParams = DMUS_PORTPARAMS_VOICES | DMUS_PORTPARAMS_SAMPLERATE;
  params.dwVoices = 1000;
  params.dwSampleRate = 44100;
  if (FAILED(music->CreatePort(GUID_NULL, &params, port.ReleaseAndGetAddressOf(), nullptr))) return -1;
  DMUS_OBJECTDESC desc = zt::test::dmusic::CollectionFile(Dls);
  std::vector<ComPtr<IDirectMusicDownloadedInstrument>> downloads;
  bool ok = true;
  double seconds = Time([&] {
    ComPtr<IDirectMusicCollection> collection;
    if (FAILED(loader->GetObject(&desc, IID_IDirectMusicCollection, collection.ReleaseAndGetVoidAddress()))) {
      ok = false;
      return;
    }
    for (DWORD index = 0;; ++index) {
      DWORD patch = 0;
      if (collection->EnumInstrument(index, &patch, nullptr, 0) != S_OK) break;
      ComPtr<IDirectMusicInstrument> instrument;
      ComPtr<IDirectMusicDownloadedInstrument> downloaded;
      ok &= SUCCEEDED(collection->GetInstrument(patch, instrument.ReleaseAndGetAddressOf())) &&
            SUCCEEDED(port->DownloadInstrument(instrument.Get(), downloaded.ReleaseAndGetAddressOf(), nullptr, 0));
      downloads.push_back(downloaded);
    }
  });
  return ok && downloads.size() == 129 ? seconds : -1;
}

// FluidSynth's: its SoundFont loader into a synthesizer made beforehand.
double LoadThroughFluidSynth(const fs::path& Sf2) {
  fluid_settings_t* settings = new_fluid_settings();
  fluid_synth_t* synth = new_fluid_synth(settings);
  int id = FLUID_FAILED;
  double seconds = Time([&] { id = fluid_synth_sfload(synth, Sf2.c_str(), 0); });
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return id == FLUID_FAILED ? -1 : seconds;
}

TPairs g_loads;

void BM_LoadPair(benchmark::State& State) {
  const fs::path dls = g_work / "gm-size.dls", sf2 = g_work / "gm-size.sf2";
  for (auto _ : State) {
    TPair p;
    if (g_loads.Runs.size() % 2 == 0) {
      p.Ours = LoadThroughDirectMusic(dls);
      p.Theirs = LoadThroughFluidSynth(sf2);
    } else {
      p.Theirs = LoadThroughFluidSynth(sf2);
      p.Ours = LoadThroughDirectMusic(dls);
    }
    if (p.Ours < 0 || p.Theirs < 0) {
      g_loads.Error = p.Ours < 0 ? "the DLS bank did not load" : "FluidSynth did not load the SoundFont";
      State.SkipWithError(g_loads.Error.c_str());
      return;
    }
    State.SetIterationTime(p.Ours);
    g_loads.Runs.push_back(p);
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_bin = fs::canonical("/proc/self/exe").parent_path();
  // The source tree, as the build folder's CMake cache names it.
  fs::path source = g_bin.parent_path().parent_path();
  {
    std::ifstream cache(g_bin.parent_path() / "CMakeCache.txt");
    for (std::string line; std::getline(cache, line);)
      if (line.rfind("CMAKE_HOME_DIRECTORY:INTERNAL=", 0) == 0) source = line.substr(line.find('=') + 1);
  }
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--midi" && i + 1 < argc)
      g_songs.push_back(argv[++i]);
    else if (a == "--soundfont" && i + 1 < argc)
      g_font = argv[++i];
    else if (a == "--pairs" && i + 1 < argc)
      g_pairs = std::max(1, std::atoi(argv[++i]));
    else
      rest.push_back(argv[i]);
  }
  if (g_songs.empty())
    g_songs = {(source / "examples" / "example.mid").string(), (source / "examples" / "long_song.mid").string()};
  if (Run("command -v fluidsynth") != 0) {
    std::cerr << "bench_render: the fluidsynth program is not installed (apt-get install fluidsynth)\n";
    return 1;
  }
  for (const fs::path& need : {fs::path(g_font), g_bin / "zthost"})
    if (!fs::exists(need)) {
      std::cerr << "bench_render: needs " << need << "\n";
      return 1;
    }
  char dir[] = "/tmp/zt-bench-render-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  g_work = dir;

  // A trial render of each song: its tail, and the page cache warm.
  for (const std::string& midi : g_songs) {
    TSong song;
    song.Midi = midi;
    song.Name = "song" + std::to_string(g_renders.size());
    if (!fs::exists(midi) || Run(song.Fluid()) != 0 || Run(song.Zthost()) != 0) {
      std::cerr << "bench_render: a trial render of " << midi << " failed\n";
      return 1;
    }
    std::size_t fluidFrames = ReadWav(g_work / (song.Name + "-fluidsynth.wav")).Frames();
    std::size_t songFrames = ReadWav(g_work / (song.Name + "-zthost.wav")).Frames();
    char tail[32];
    std::snprintf(tail, sizeof tail, "%.6f", fluidFrames > songFrames ? (fluidFrames - songFrames) / 44100.0 : 0.0);
    song.Tail = tail;
    g_renders.push_back(song);
  }

  TBank bank = GmSizeBank();
  zt::test::dmusic::WriteDls(g_work / "gm-size.dls", bank.Waves, bank.Instruments);
  AddArticulations(g_work / "gm-size.dls");
  std::vector<zt::test::dmusic::ZoneGen> gens;
  for (const TArticulation& a : kArticulation) gens.push_back({a.Sf2Generator, a.Sf2Amount});
  zt::test::dmusic::WriteSf2(g_work / "gm-size.sf2", bank.Waves, bank.Instruments, gens);
  bool comUp = SUCCEEDED(CoInitialize(nullptr));
  zt::platform::RegisterDirectMusic();
  LoadThroughDirectMusic(g_work / "gm-size.dls");  // the page cache warm
  LoadThroughFluidSynth(g_work / "gm-size.sf2");

  for (TSong& song : g_renders)
    benchmark::RegisterBenchmark(("render " + fs::path(song.Midi).filename().string() + " (pair)").c_str(),
                                 BM_RenderPair, &song)
        ->UseManualTime()
        ->Iterations(g_pairs)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("load GM-size DLS bank (pair)", BM_LoadPair)
      ->UseManualTime()
      ->Iterations(g_pairs)
      ->Unit(benchmark::kMillisecond);
  int n = static_cast<int>(rest.size());
  const bool ran = zt::bench::RunWithRatios(n, rest.data(), "load GM-size DLS bank (pair)");

  if (ran) {
    std::printf("\nSoundFont: %s\n", g_font.c_str());
    for (const TSong& song : g_renders) {
      std::string what = "render " + fs::path(song.Midi).filename().string();
      song.Pairs.Report(what.c_str(), "s", 1, 1.0);
      if (!song.Pairs.Runs.empty())
        PrintEnvelopeMatch(ReadWav(g_work / (song.Name + "-zthost.wav")),
                           ReadWav(g_work / (song.Name + "-fluidsynth.wav")));
    }
    g_loads.Report("load GM-size bank, DLS against SoundFont", "ms", 1000, 2.0);
  }
  if (comUp) CoUninitialize();
  fs::remove_all(g_work);
  return ran ? 0 : 1;
}
