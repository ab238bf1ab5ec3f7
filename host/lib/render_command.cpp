/*
 * Renders a MIDI song through one plug-in instance to a WAV file or stream and reports speed and
 * losses. RunRender checks the options and reads the input files before it loads the plug-in, so
 * bad input fails early. Its loop then pulls blocks from the song player: the events go to
 * TPatchWatch, which picks the ones to warn about, and the samples go to the WAV writer. The
 * session is closed before the dropped events are counted, since the instance reports them as it
 * ends.
 */
#include "lib/render_command.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "core/plug_interface.h"
#include "lib/dmusic_probe.h"
#include "lib/input_file.h"
#include "lib/midi_file.h"
#include "lib/song_player.h"
#include "win/testing.h"

namespace zt::host {
namespace {

// The carriage return draws the bar over the last one. A Total of 0 counts as finished, which
// avoids a division by zero; 22050 of 88200 gives 10 of the 40 marks and 25%.
void DrawProgress(std::ostream& Err, std::int64_t Done, std::int64_t Total) {
  constexpr int kWidth = 40;
  int filled = Total > 0 ? static_cast<int>(Done * kWidth / Total) : kWidth;
  int percent = Total > 0 ? static_cast<int>(Done * 100 / Total) : 100;
  Err << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
      << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << percent << "%" << std::flush;
}

// Follows the patch each channel plays, as the instrument and its synthesizer
// resolve it (the bank bytes take effect at the next program change; channel
// 10 plays drum kits), and tells of each patch that a note asks for and the
// collection lacks, once.
class TPatchWatch {
 public:
  // The state's patch numbers hold until the song changes them. The bank bytes must be stored
  // before Code runs, as it reads them: 0x00080018 splits into MSB 8, LSB 0 and program 24.
  TPatchWatch(const std::vector<TInstrumentInfo>& Instruments, const TStateFields& Fields) {
    for (const TInstrumentInfo& i : Instruments) FHeld.insert(i.Patch);
    for (int ch = 0; ch < 16; ++ch) {
      auto want = static_cast<std::uint32_t>(Fields.Patches[ch]);
      FMsb[ch] = (want >> 16) & 0x7F;
      FLsb[ch] = (want >> 8) & 0x7F;
      FPlays[ch] = Code(ch, want & 0x7F);
    }
  }

  // Takes the event E in order; true when it is a note-on whose patch the
  // collection lacks and that was not told of before, with Channel and Patch
  // naming it.
  bool Missing(const TMidiEvent& E, int& Channel, std::uint32_t& Patch) {
    int ch = E.Bytes[0] & 0x0F;
    switch (E.Bytes[0] & 0xF0) {
      case 0xB0:
        // Controllers 0 and 32 carry the bank's high and low byte; FPlays stays as it is until a
        // program change calls Code.
        if (E.Bytes[1] == 0) FMsb[ch] = E.Bytes[2];
        if (E.Bytes[1] == 32) FLsb[ch] = E.Bytes[2];
        return false;
      case 0xC0: FPlays[ch] = Code(ch, E.Bytes[1]); return false;
      case 0x90:
        // A note-on with velocity 0 is a note-off and asks for no patch. The insert comes last, so
        // a patch is marked as told only when it is reported; two melodic channels lacking the
        // same patch give one warning.
        if (E.Bytes[2] == 0 || FHeld.count(FPlays[ch]) || !FTold.insert(FPlays[ch]).second) return false;
        Channel = ch;
        Patch = FPlays[ch];
        return true;
      default: return false;
    }
  }

 private:
  // Must give the same layout as TInstrumentInfo::Patch, which it is looked up against: bit 31 for
  // drums, then MSB, LSB and program. With bank 0, program 25 is 0x80000019 on channel index 9 and
  // 0x00000019 on the others.
  std::uint32_t Code(int Ch, std::uint32_t Program) const {
    return (Ch == 9 ? 0x80000000u : 0u) | (FMsb[Ch] << 16) | (FLsb[Ch] << 8) | (Program & 0x7F);
  }

  std::set<std::uint32_t> FHeld, FTold;
  std::uint32_t FMsb[16] = {}, FLsb[16] = {}, FPlays[16] = {};
};

}  // namespace

std::uint64_t DroppedEventsReported(std::size_t From) {
  std::uint64_t total = 0;
  const std::vector<std::string> lines = zt::testing::DebugOutput();
  for (std::size_t i = std::min(From, lines.size()); i < lines.size(); ++i) {
    // The result of sscanf does not show whether literal text after the last conversion matched,
    // so the final word is read and compared separately.
    unsigned long long n = 0;
    char rest[32] = {};
    if (std::sscanf(lines[i].c_str(), "Zorbi Tavik: %llu MIDI events were %31s", &n, rest) == 2 &&
        std::strcmp(rest, "dropped") == 0)
      total += n;
  }
  return total;
}

// Each ratio falls back to 0 when its divisor is 0. For 10 s of audio rendered in 0.5 s the factor
// is 0.0500 and the speed 20.0x.
std::string SummaryLine(const TRenderSummary& S) {
  char line[256];
  std::snprintf(line, sizeof line,
                "rendered %lld frames (%.3f s of audio at %d Hz) in %.3f s: real-time factor %.4f (%.1fx real time), "
                "%lld MIDI events dropped",
                static_cast<long long>(S.Frames), S.AudioSeconds, S.Rate, S.RenderSeconds,
                S.AudioSeconds > 0 ? S.RenderSeconds / S.AudioSeconds : 0.0,
                S.RenderSeconds > 0 ? S.AudioSeconds / S.RenderSeconds : 0.0, static_cast<long long>(S.Dropped));
  std::string text = line;
  if (S.Rf64) text += "; written as RF64 (longer than a WAV file can state)";
  return text;
}

int RunRender(const TRenderOptions& O, std::ostream& Out, std::ostream& Err, TRenderSummary* Summary) {
  if (O.Rate < 8000 || O.Rate > 96000) {
    Err << "zthost: --rate must be 8000..96000 Hz, not " << O.Rate << "\n";
    return 1;
  }
  if (O.Block < 1 || O.Block > 65536) {
    Err << "zthost: --block must be 1..65536 frames, not " << O.Block << "\n";
    return 1;
  }
  // The negated range also refuses a NaN, which fails both comparisons.
  if (!(O.Tail >= 0 && O.Tail <= 3600)) {
    Err << "zthost: --tail must be 0..3600 seconds\n";
    return 1;
  }
  TMidiSong song;
  std::string error;
  if (!ReadMidiFile(O.Input, song, error)) {
    Err << "zthost: " << Printable(error) << "\n";
    return 1;
  }
  if (!CheckBankOption(O.Instance, Err)) return 1;
  std::vector<BYTE> stateBytes;
  TStateFields fields;
  if (!O.State.empty() && !ReadStateFile(O.State, stateBytes, fields, Err)) return 1;

  THostSession session;
  if (!OpenSession(session, O.Plugin, Err)) return 1;
  TZorbiPlug* plug = session.Plug();

  if (!PrepareInstance(session, O.Rate, stateBytes, O.Instance, fields, Err)) return 1;
  std::vector<TInstrumentInfo> instruments;
  std::string which;
  if (!ListPlayedCollection(fields.BankFile, instruments, which, Err)) return 1;
  if (std::string note = MissingPortNote(fields.PortGuid); !note.empty()) Err << "zthost: note: " << note << "\n";
  const std::uint8_t port = static_cast<std::uint8_t>(fields.MidiPort & 0xFF);

  TSongPlayer player(plug, song, O.Rate, O.Block, port);
  // The length is fixed before the writer opens, because the WAV format takes it and the choice of
  // RF64 is already read before the first block.
  const std::int64_t total = player.FrameOf(song.EndSeconds) + player.FrameOf(O.Tail);

  const bool toStream = O.Output == "-";
  std::ostream& summaryOut = toStream ? Err : Out;
  TWavWriter wav;
  const TWavFormat format{O.Rate, O.Pcm16, total};
  if (!(toStream ? wav.OpenStream(Out, format, O.MaxPlainRiffSize, error)
                 : wav.OpenFile(O.Output, format, O.MaxPlainRiffSize, error))) {
    Err << "zthost: " << Printable(error) << "\n";
    return 1;
  }
  // For failures once the output is open: it gives up the partial output, and the line break moves
  // the message off the progress bar.
  auto fail = [&](const std::string& Message) {
    wav.Abandon();
    Err << (O.Progress ? "\n" : "") << "zthost: " << Printable(Message) << "\n";
    return 1;
  };

  TPatchWatch patches(instruments, fields);
  TRenderSummary summary;
  summary.Rate = O.Rate;
  summary.Rf64 = wav.Rf64();
  int lastPercent = -1;
  auto start = std::chrono::steady_clock::now();
  while (player.Next(total)) {
    for (const TMidiEvent& e : player.Sent()) {
      int channel = 0;
      std::uint32_t patch = 0;
      if (patches.Missing(e, channel, patch)) {
        ++summary.MissingPatches;
        Err << (O.Progress ? "\n" : "") << "zthost: warning: " << which << " has no instrument for channel "
            << channel + 1 << "'s patch " << PatchText(static_cast<std::int32_t>(patch)) << ": its notes stay silent\n";
      }
    }
    if (!wav.Write(player.Buffer(), static_cast<std::size_t>(player.Frames()), error)) return fail(error);
    // The recording host keeps every call; a long render needs none of them.
    if (++summary.Blocks % 1024 == 0) session.Host().ClearCalls();
    if (O.Progress) {
      // Drawing only when the percentage changes keeps a long render from redrawing at each block;
      // the initial -1 makes the first block draw even at 0%.
      int percent = static_cast<int>(player.Done() * 100 / total);
      if (percent != lastPercent) DrawProgress(Err, player.Done(), total);
      lastPercent = percent;
    }
  }
  summary.Events = player.Events();
  summary.RenderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!wav.Finish(error)) return fail(error);
  if (O.Progress) Err << "\n";

  // The instance says at its end how many events it had to drop.
  const std::size_t debugLines = zt::testing::DebugOutput().size();
  // The line count is taken before closing, so reports left by earlier instances in the same
  // process are not added to this one.
  session.Close();
  summary.Dropped = static_cast<std::int64_t>(DroppedEventsReported(debugLines));

  summary.Frames = player.Done();
  summary.AudioSeconds = static_cast<double>(player.Done()) / O.Rate;
  summaryOut << SummaryLine(summary) << "\n";
  if (Summary) *Summary = summary;
  return 0;
}

}  // namespace zt::host
