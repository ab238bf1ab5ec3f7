// The WAV writer of zthost render against libsndfile writing the same frames:
// ten seconds of stereo at 44.1 kHz in 512-frame blocks, as 32-bit float and
// as 16-bit PCM, into a file in the temporary folder. Bytes per second are the
// measure; the goal is that writing costs far less than rendering.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "lib/wav_writer.h"

namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kFrames = 10 * kRate;
constexpr int kBlock = 512;

const std::vector<float>& Block() {
  static const std::vector<float> block = [] {
    std::vector<float> b(2 * kBlock);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<float>(0.5 * std::sin(0.01 * static_cast<double>(i)));
    return b;
  }();
  return block;
}

std::string OutPath() { return (std::filesystem::temp_directory_path() / "zt-bench-wav-writer.wav").string(); }

void BM_HostWavWriter(benchmark::State& State) {
  const bool pcm16 = State.range(0) != 0;
  const std::string path = OutPath();
  for (auto _ : State) {
    zt::host::TWavWriter w;
    std::string error;
    if (!w.OpenFile(path, {kRate, pcm16, kFrames}, zt::host::kMaxPlainRiffSize, error))
      State.SkipWithError(error.c_str());
    for (std::int64_t done = 0; done < kFrames; done += kBlock) {
      auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, kFrames - done));
      w.Write(Block().data(), n, error);
    }
    if (!w.Finish(error)) State.SkipWithError(error.c_str());
  }
  State.SetBytesProcessed(State.iterations() * kFrames * (pcm16 ? 4 : 8));
  std::filesystem::remove(path);
}
BENCHMARK(BM_HostWavWriter)->ArgName("pcm16")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LibsndfileWriter(benchmark::State& State) {
  const bool pcm16 = State.range(0) != 0;
  const std::string path = OutPath();
  for (auto _ : State) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | (pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) State.SkipWithError("cannot write the file");
    if (pcm16) sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    for (std::int64_t done = 0; done < kFrames; done += kBlock)
      sf_writef_float(f, Block().data(), std::min<std::int64_t>(kBlock, kFrames - done));
    sf_close(f);
  }
  State.SetBytesProcessed(State.iterations() * kFrames * (pcm16 ? 4 : 8));
  std::filesystem::remove(path);
}
BENCHMARK(BM_LibsndfileWriter)->ArgName("pcm16")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return zt::bench::RunWithRatios(argc, argv, "BM_LibsndfileWriter") ? 0 : 1; }
