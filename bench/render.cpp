// zthost render of a MIDI file against the FluidSynth program rendering the
// same file with the same SoundFont at the same rate:
//
//   zthost render MID -o OUT.wav --bank SF2 --tail T      (T: so both files have one length)
//   fluidsynth -ni -F OUT.wav -r 44100 SF2 MID
//
// Both run as processes, as a user would run them, so each time includes
// starting up and loading the instruments. The summary gives our render time
// over FluidSynth's (the goal is at most 1.15), both files' lengths and how
// closely our loudness envelope (100 ms windows, each file normalised to its
// loudest window) follows FluidSynth's.
//
//   bench_render [--midi FILE] [--soundfont FILE] [benchmark options]
//
// Defaults: examples/example.mid of the source tree and
// /usr/share/sounds/sf2/default-GM.sf2. Needs the fluidsynth program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

std::string g_midi;
std::string g_font = "/usr/share/sounds/sf2/default-GM.sf2";
std::filesystem::path g_bin;
std::filesystem::path g_work;
std::string g_tail = "2";
std::map<std::string, double> g_seconds;  // best time of each program

// A 16-bit or 32-bit float stereo WAV, read as floats; empty when unreadable.
struct TWav {
  int Rate = 0;
  std::vector<float> Samples;  // interleaved stereo
  std::size_t Frames() const { return Samples.size() / 2; }
};

TWav ReadWav(const std::filesystem::path& Path) {
  TWav w;
  std::ifstream in(Path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](std::size_t at) { return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24; };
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
        for (std::uint32_t i = 0; i + 1 < len; i += 2) w.Samples.push_back(static_cast<std::int16_t>(p[i] | p[i + 1] << 8) / 32768.0f);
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

int Run(const std::string& Command) { return std::system((Command + " > /dev/null 2>&1").c_str()); }

std::string Quote(const std::filesystem::path& P) { return "'" + P.string() + "'"; }

std::string ZthostCommand(const std::string& Tail = g_tail) {
  return Quote(g_bin / "zthost") + " render " + Quote(g_midi) + " -o " + Quote(g_work / "zthost.wav") + " --bank " +
         Quote(g_font) + " --reverb --chorus --tail " + Tail;
}

std::string FluidCommand() {
  return "fluidsynth -ni -F " + Quote(g_work / "fluidsynth.wav") + " -r 44100 " + Quote(g_font) + " " + Quote(g_midi);
}

void Measure(benchmark::State& State, const std::string& Name, const std::string& Command) {
  for (auto _ : State) {
    auto start = std::chrono::steady_clock::now();
    if (Run(Command) != 0) {
      State.SkipWithError((Name + " failed: " + Command).c_str());
      return;
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    State.SetIterationTime(s);
    auto it = g_seconds.find(Name);
    if (it == g_seconds.end() || s < it->second) g_seconds[Name] = s;
  }
}

void BM_ZthostRender(benchmark::State& State) { Measure(State, "zthost", ZthostCommand()); }
void BM_FluidSynthRender(benchmark::State& State) { Measure(State, "fluidsynth", FluidCommand()); }

}  // namespace

int main(int argc, char** argv) {
  g_bin = std::filesystem::canonical("/proc/self/exe").parent_path();
  // The source tree, as the build folder's CMake cache names it.
  std::filesystem::path source = g_bin.parent_path().parent_path();
  {
    std::ifstream cache(g_bin.parent_path() / "CMakeCache.txt");
    for (std::string line; std::getline(cache, line);)
      if (line.rfind("CMAKE_HOME_DIRECTORY:INTERNAL=", 0) == 0) source = line.substr(line.find('=') + 1);
  }
  g_midi = (source / "examples" / "example.mid").string();
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--midi" && i + 1 < argc)
      g_midi = argv[++i];
    else if (a == "--soundfont" && i + 1 < argc)
      g_font = argv[++i];
    else
      rest.push_back(argv[i]);
  }
  if (Run("command -v fluidsynth") != 0) {
    std::cerr << "bench_render: the fluidsynth program is not installed (apt-get install fluidsynth)\n";
    return 1;
  }
  if (!std::filesystem::exists(g_midi) || !std::filesystem::exists(g_font) || !std::filesystem::exists(g_bin / "zthost")) {
    std::cerr << "bench_render: needs " << g_midi << ", " << g_font << " and " << (g_bin / "zthost") << "\n";
    return 1;
  }
  char dir[] = "/tmp/zt-bench-render-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  g_work = dir;

  // FluidSynth plays on until its last voice has died away: our tail is set
  // so that both files come out the same length.
  if (Run(FluidCommand()) != 0 || Run(ZthostCommand("0")) != 0) {
    std::cerr << "bench_render: a trial render failed\n";
    return 1;
  }
  std::size_t fluidFrames = ReadWav(g_work / "fluidsynth.wav").Frames();
  std::size_t songFrames = ReadWav(g_work / "zthost.wav").Frames();
  char tail[32];
  std::snprintf(tail, sizeof tail, "%.6f", fluidFrames > songFrames ? (fluidFrames - songFrames) / 44100.0 : 0.0);
  g_tail = tail;

  benchmark::RegisterBenchmark("zthost render", BM_ZthostRender)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fluidsynth -F", BM_FluidSynthRender)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  TWav ours = ReadWav(g_work / "zthost.wav"), fluid = ReadWav(g_work / "fluidsynth.wav");
  std::size_t frames = std::min(ours.Frames(), fluid.Frames());
  std::vector<double> a = Envelope(ours, frames), b = Envelope(fluid, frames);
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
  std::printf("\nMIDI file:  %s\nSoundFont:  %s\n", g_midi.c_str(), g_font.c_str());
  std::printf("lengths:    zthost %zu frames, fluidsynth %zu frames (tail %s s after the song's %zu frames)\n",
              ours.Frames(), fluid.Frames(), g_tail.c_str(), songFrames);
  std::printf("envelope:   correlation %.4f; windows louder than -20 dB: %d, within 3 dB: %d, worst %.1f dB\n",
              (aa > 0 && bb > 0) ? dot / std::sqrt(aa * bb) : 0.0, loud, within3, worst);
  if (g_seconds.count("zthost") && g_seconds.count("fluidsynth"))
    std::printf("best times: zthost %.3f s, fluidsynth %.3f s; ratio %.3f (goal: at most 1.15)\n", g_seconds["zthost"],
                g_seconds["fluidsynth"], g_seconds["zthost"] / g_seconds["fluidsynth"]);
  std::filesystem::remove_all(g_work);
  return 0;
}
