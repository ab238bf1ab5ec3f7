#include "lib/render_command.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "com/com.h"
#include "dmusic/dmusic.h"
#include "lib/dmusic_probe.h"
#include "lib/host_session.h"
#include "lib/midi_file.h"
#include "lib/state_file.h"
#include "win/testing.h"

namespace zt::host {
namespace {

std::string Hex(std::uint32_t V) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", V);
  return buf;
}

// Closes the sound file on every path out.
struct TSoundFile {
  SNDFILE* File = nullptr;
  ~TSoundFile() {
    if (File) sf_close(File);
  }
};

}  // namespace

std::uint64_t DroppedEventsReported(std::size_t From) {
  std::uint64_t total = 0;
  const std::vector<std::string> lines = zt::testing::DebugOutput();
  for (std::size_t i = std::min(From, lines.size()); i < lines.size(); ++i) {
    unsigned long long n = 0;
    char rest[32] = {};
    if (std::sscanf(lines[i].c_str(), "Zorbi Tavik: %llu MIDI events were %31s", &n, rest) == 2 &&
        std::strcmp(rest, "dropped") == 0)
      total += n;
  }
  return total;
}

namespace {

void DrawProgress(std::ostream& Err, std::int64_t Done, std::int64_t Total) {
  constexpr int kWidth = 40;
  int filled = Total > 0 ? static_cast<int>(Done * kWidth / Total) : kWidth;
  int percent = Total > 0 ? static_cast<int>(Done * 100 / Total) : 100;
  Err << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
      << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << percent << "%" << std::flush;
}

}  // namespace

int RunRender(const TRenderOptions& O, std::ostream& Out, std::ostream& Err, TRenderSummary* Summary) {
  if (O.Rate < 8000 || O.Rate > 96000) {
    Err << "zthost: --rate must be 8000..96000 Hz, not " << O.Rate << "\n";
    return 1;
  }
  if (O.Block < 1 || O.Block > 65536) {
    Err << "zthost: --block must be 1..65536 frames, not " << O.Block << "\n";
    return 1;
  }
  if (!(O.Tail >= 0 && O.Tail <= 3600)) {
    Err << "zthost: --tail must be 0..3600 seconds\n";
    return 1;
  }
  TMidiSong song;
  std::string error;
  if (!ReadMidiFile(O.Input, song, error)) {
    Err << "zthost: " << error << "\n";
    return 1;
  }
  if (!O.Bank.empty() && !std::filesystem::is_regular_file(O.Bank)) {
    Err << "zthost: bank file not found: " << O.Bank << "\n";
    return 1;
  }
  std::vector<BYTE> stateBytes;
  if (!O.State.empty()) {
    std::ifstream in(O.State, std::ios::binary);
    if (!in) {
      Err << "zthost: cannot open " << O.State << "\n";
      return 1;
    }
    stateBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    TStateFields check;
    if (!ParseStateStream(stateBytes, check, error)) {
      Err << "zthost: " << O.State << " is not a valid state: " << error << "\n";
      return 1;
    }
  }

  THostSession session;
  if (!session.Open(O.Plugin)) {
    Err << "zthost: " << session.Error() << "\n";
    return 1;
  }
  TZorbiPlug* plug = session.Plug();

  // The rate first: it re-creates the synthesizer, which the state load
  // below then re-creates once more with the bank and effects.
  plug->HandleMessage(4, 0, O.Rate);
  if (!stateBytes.empty()) session.LoadState(stateBytes);
  TStateFields fields;
  if (!ParseStateStream(session.SaveState(), fields, error)) {
    Err << "zthost: the plug-in saved a state this host cannot read: " << error << "\n";
    return 1;
  }
  if (!O.Bank.empty() || O.MidiPort || O.Reverb || O.Chorus) {
    if (!O.Bank.empty()) fields.BankFile = std::filesystem::absolute(O.Bank).string();
    if (O.MidiPort) fields.MidiPort = *O.MidiPort;
    if (O.Reverb) fields.EffectFlags |= 1;
    if (O.Chorus) fields.EffectFlags |= 2;
    session.LoadState(BuildStateStream(fields));
  }
  if (O.Volume) plug->ApplyParameter(0, *O.Volume, 0x11);

  // The bank the instance plays must load: the instance itself would only
  // fall silent, so the host checks it the same way.
  std::vector<TInstrumentInfo> instruments;
  HRESULT hr = ListCollection(fields.BankFile, instruments);
  if (FAILED(hr) || instruments.empty()) {
    std::string which = fields.BankFile.empty() ? std::string("the default General MIDI collection") : fields.BankFile;
    Err << "zthost: cannot load " << which << ": "
        << (FAILED(hr) ? Hex(static_cast<std::uint32_t>(hr)) : std::string("it holds no instruments"))
        << (hr == DMUS_E_INVALIDFILE ? " (the file is damaged or not a DLS collection)" : "")
        << (hr == DMUS_E_LOADER_FAILEDOPEN ? " (the file cannot be opened)" : "") << "\n";
    return 1;
  }
  if (std::string note = MissingPortNote(fields.PortGuid); !note.empty()) Err << "zthost: note: " << note << "\n";
  const std::uint8_t port = static_cast<std::uint8_t>(fields.MidiPort & 0xFF);

  SF_INFO info{};
  info.samplerate = O.Rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | (O.Pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
  TSoundFile wav;
  wav.File = sf_open(O.Output.c_str(), SFM_WRITE, &info);
  if (!wav.File) {
    Err << "zthost: cannot write " << O.Output << ": " << sf_strerror(nullptr) << "\n";
    return 1;
  }
  if (O.Pcm16) sf_command(wav.File, SFC_SET_CLIPPING, nullptr, SF_TRUE);

  auto frameOf = [&](double Seconds) { return static_cast<std::int64_t>(std::nearbyint(Seconds * O.Rate)); };
  std::int64_t lastEvent = song.Events.empty() ? 0 : frameOf(song.Events.back().Seconds);
  std::int64_t total = lastEvent + frameOf(O.Tail);
  std::vector<float> buffer(2 * static_cast<std::size_t>(O.Block));
  std::size_t next = 0;
  std::int64_t done = 0;
  std::int64_t blocks = 0;
  int lastPercent = -1;
  auto start = std::chrono::steady_clock::now();
  while (done < total || next < song.Events.size()) {
    std::int32_t frames = static_cast<std::int32_t>(std::min<std::int64_t>(O.Block, std::max<std::int64_t>(total - done, 1)));
    // Every event that falls into this block goes in before it renders.
    while (next < song.Events.size() && frameOf(song.Events[next].Seconds) < done + frames) {
      const TMidiEvent& e = song.Events[next++];
      const std::uint8_t message[4] = {e.Bytes[0], e.Bytes[1], e.Bytes[2], port};
      plug->ReceiveMidi(message);
    }
    std::fill(buffer.begin(), buffer.begin() + 2 * frames, 0.0f);
    plug->RenderAudio(buffer.data(), buffer.data(), frames);
    if (sf_writef_float(wav.File, buffer.data(), frames) != frames) {
      Err << (O.Progress ? "\n" : "") << "zthost: cannot write " << O.Output << ": " << sf_strerror(wav.File) << "\n";
      return 1;
    }
    done += frames;
    // The recording host keeps every call; a long render needs none of them.
    if (++blocks % 1024 == 0) session.Host().ClearCalls();
    if (O.Progress) {
      int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
      if (percent != lastPercent) DrawProgress(Err, done, total);
      lastPercent = percent;
    }
  }
  double renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (O.Progress) Err << "\n";
  if (sf_close(wav.File) != 0) {
    wav.File = nullptr;
    Err << "zthost: cannot finish " << O.Output << "\n";
    return 1;
  }
  wav.File = nullptr;

  // The instance says at its end how many events it had to drop.
  const std::size_t debugLines = zt::testing::DebugOutput().size();
  session.Close();
  const std::uint64_t dropped = DroppedEventsReported(debugLines);

  double audioSeconds = static_cast<double>(done) / O.Rate;
  char line[256];
  std::snprintf(line, sizeof line,
                "rendered %lld frames (%.3f s of audio at %d Hz) in %.3f s: real-time factor %.4f (%.1fx real time), "
                "%llu MIDI events dropped",
                static_cast<long long>(done), audioSeconds, O.Rate, renderSeconds,
                audioSeconds > 0 ? renderSeconds / audioSeconds : 0.0,
                renderSeconds > 0 ? audioSeconds / renderSeconds : 0.0, static_cast<unsigned long long>(dropped));
  Out << line << "\n";
  if (Summary)
    *Summary = TRenderSummary{done, audioSeconds, renderSeconds, static_cast<std::int64_t>(song.Events.size()),
                              static_cast<std::int64_t>(dropped)};
  return 0;
}

}  // namespace zt::host
