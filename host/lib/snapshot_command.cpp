/*
 * Takes a picture of an instance's editor, if asked after playing part of a song, and saves it as
 * a PNG. RunSnapshot checks its input, sets up the simulated desktop, opens the session and shows
 * the editor in a host window; the song then advances audio, clock and window messages in step
 * before the picture is requested. The guard objects rely on their order of declaration: on any
 * return the editor is hidden first, then the session goes, and the desktop is put back last.
 */
#include "lib/snapshot_command.h"

#include <cstdint>
#include <vector>

#include "core/plug_interface.h"
#include "lib/host_window.h"
#include "lib/input_file.h"
#include "lib/midi_file.h"
#include "lib/song_player.h"
#include "win/clock.h"
#include "win/screenshot.h"
#include "win/windowing.h"

namespace zt::host {
namespace {

// No audio is saved, so these only set the pace of playing: a block of 512 frames moves the clock
// by about 11.6 ms.
constexpr int kRate = 44100;
constexpr int kBlock = 512;
const RECT kScreen{0, 0, 1920, 1080};
const RECT kWorkArea{0, 0, 1920, 1040};

// Handles what is queued for this thread and returns once the queue is empty, without waiting for
// more.
void PumpMessages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// The screen and the clock the snapshot runs on, put back when it ends.
class TSnapshotDesktop {
 public:
  // The clock's mode is read in the initializer, before the body switches it to manual, so that
  // the destructor can restore it.
  explicit TSnapshotDesktop(int Dpi) : FWasManual(zt::platform::Clock::IsManual()) {
    const std::vector<zt::platform::MonitorSetup> screen{{kScreen, kWorkArea, static_cast<UINT>(Dpi)}};
    zt::platform::SetMonitors(&screen);
    zt::platform::Clock::SetManual(true);
  }
  ~TSnapshotDesktop() {
    zt::platform::Clock::SetManual(FWasManual);
    zt::platform::SetMonitors(nullptr);
  }
  TSnapshotDesktop(const TSnapshotDesktop&) = delete;
  TSnapshotDesktop& operator=(const TSnapshotDesktop&) = delete;

 private:
  bool FWasManual;
};

// The host's window with the instance's editor in it, hidden and freed when
// it goes.
class TShownEditor {
 public:
  // If no window can be made, the instance is not told to show anything; the caller has to check
  // Window().
  TShownEditor(TZorbiPlug* Plug, int Width, int Height) : FPlug(Plug) {
    FWindow = CreateHostWindow(40, 40, Width, Height);
    if (FWindow) FPlug->HandleMessage(pm::EditorShow, 0, reinterpret_cast<INT_PTR>(FWindow));
  }
  // The editor is told to hide while its parent window still exists, and the last pump handles
  // messages that the destruction left queued.
  ~TShownEditor() {
    if (!FWindow) return;
    FPlug->HandleMessage(pm::EditorShow, 0, 0);
    DestroyWindow(FWindow);
    PumpMessages();
  }
  TShownEditor(const TShownEditor&) = delete;
  TShownEditor& operator=(const TShownEditor&) = delete;
  HWND Window() const { return FWindow; }

 private:
  // Not owned: the session that holds the instance must outlive this object.
  TZorbiPlug* FPlug;
  HWND FWindow = nullptr;
};

}  // namespace

int RunSnapshot(const TSnapshotOptions& O, std::ostream& Out, std::ostream& Err, TSnapshotSummary* Summary) {
  if (O.Dpi < 96 || O.Dpi > 384) {
    Err << "zthost: --dpi must be 96..384 pixels per inch, not " << O.Dpi << "\n";
    return 1;
  }
  if (O.Until && O.Play.empty()) {
    Err << "zthost: --until needs a song to play (--play FILE.mid)\n";
    return 1;
  }
  // As a negated range, this refuses a NaN as well.
  if (O.Until && !(*O.Until >= 0 && *O.Until <= kMaxSongSeconds)) {
    Err << "zthost: --until must be 0.." << kMaxSongSeconds << " seconds\n";
    return 1;
  }
  TMidiSong song;
  std::string error;
  if (!O.Play.empty() && !ReadMidiFile(O.Play, song, error)) {
    Err << "zthost: " << Printable(error) << "\n";
    return 1;
  }
  // Only the bank can be chosen here; the other instance options keep their defaults.
  TInstanceOptions instance;
  instance.Bank = O.Bank;
  if (!CheckBankOption(instance, Err)) return 1;
  std::vector<BYTE> stateBytes;
  TStateFields fields;
  if (!O.State.empty() && !ReadStateFile(O.State, stateBytes, fields, Err)) return 1;

  TSnapshotDesktop desktop(O.Dpi);
  THostSession session;
  if (!OpenSession(session, O.Plugin, Err)) return 1;
  TZorbiPlug* plug = session.Plug();
  if (!PrepareInstance(session, kRate, stateBytes, instance, fields, Err)) return 1;
  std::vector<TInstrumentInfo> instruments;
  std::string which;
  if (!ListPlayedCollection(fields.BankFile, instruments, which, Err)) return 1;

  // The editor's size at the instance's scale, and a window of that size.
  RECT size{0, 0, 0, 0};
  TPlugEditorExtra extra{};
  plug->HandleMessage(pm::EditorSize, reinterpret_cast<INT_PTR>(&size), reinterpret_cast<INT_PTR>(&extra));
  const int width = size.right, height = size.bottom;
  if (width <= 0 || height <= 0) {
    Err << "zthost: the instance gives its editor no size\n";
    return 1;
  }
  TShownEditor shown(plug, width, height);
  if (!shown.Window()) {
    Err << "zthost: no window can be made for the editor\n";
    return 1;
  }
  PumpMessages();

  std::int64_t played = 0;
  if (!O.Play.empty()) {
    TSongPlayer player(plug, song, kRate, kBlock, static_cast<std::uint8_t>(fields.MidiPort & 0xFF));
    // Without a given time the song plays to its end, with no tail added.
    const std::int64_t until = player.FrameOf(O.Until ? *O.Until : song.EndSeconds);
    std::int64_t clockAt = 0;  // the clock's ticks moved so far
    while (player.Next(until)) {
      // The clock follows the audio: frame n lies n / rate seconds in.
      const std::int64_t due = player.Done() * zt::platform::Clock::kCounterFrequency / kRate;
      zt::platform::Clock::Advance(due - clockAt);
      clockAt = due;
      // Pumped after the clock has moved, so that the handlers see the time that belongs to the
      // audio just rendered.
      PumpMessages();
    }
    played = player.Done();
  }

  // Room for the whole editor at 3 bytes a pixel: 600 x 400 takes 720000 bytes. The used sizes
  // start at 0, so a message that leaves them alone is caught by the check below.
  std::vector<BYTE> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  TPlugBitmap picture{pixels.data(), width, height, 0, 0, 0};
  plug->HandleMessage(pm::Snapshot, 0, reinterpret_cast<INT_PTR>(&picture));
  if (picture.UsedWidth <= 0 || picture.UsedHeight <= 0) {
    Err << "zthost: the instance drew no editor\n";
    return 1;
  }
  // The record is 24-bit, bottom-up, 3 x UsedWidth bytes a row.
  const int w = picture.UsedWidth, h = picture.UsedHeight;
  std::vector<std::uint32_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    // Turns the picture top-down: with h = 400, output row 0 comes from stored row 399. The stride
    // uses the drawn width w, not the window's width, and has no padding.
    const BYTE* row = pixels.data() + static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) * 3;
    for (int x = 0; x < w; ++x) {
      const BYTE* p = row + 3 * static_cast<std::size_t>(x);
      // Bytes 0x10, 0x20, 0x30 become 0xFF302010; the top byte makes the pixel opaque, as the
      // source has no alpha.
      rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
    }
  }
  if (!zt::platform::WritePng(O.Output, rgba.data(), w, h, static_cast<std::ptrdiff_t>(w) * 4)) {
    Err << "zthost: cannot write " << Printable(O.Output) << "\n";
    return 1;
  }
  Out << "wrote " << Printable(O.Output) << ": the editor, " << w << " x " << h << " pixels at " << O.Dpi
      << " pixels per inch";
  if (!O.Play.empty()) Out << ", after " << static_cast<double>(played) / kRate << " s of " << Printable(O.Play);
  Out << "\n";
  // Written only on success; the earlier returns leave the caller's summary untouched.
  if (Summary) *Summary = TSnapshotSummary{w, h, played};
  return 0;
}

}  // namespace zt::host
