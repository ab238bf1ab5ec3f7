// The instrument: the plug-in object that turns the host's MIDI into audio
// through one synthesizer (core/synth_driver.h), with its volume parameter,
// output port, effect switches, MIDI input port, bank file and a table of the
// sixteen MIDI channels.
//
// Threads (see also core/plug_interface.h):
// - The synthesizer record is built completely on the GUI thread, then
//   published through FSynth (core/synth_guard.h); the old one is freed on
//   the GUI thread once no render or MIDI call can still hold it. The render
//   call never waits: in the instant of an exchange it passes Source through.
// - Instrument downloads (GUI and MIDI input) and collection loads are
//   serialised by FDownloadLock, inside the host's lock bracket; the render
//   path takes neither.
// - Lock order: the host's processing lock, then a hold on the record, then
//   FDownloadLock. No thread waits for the host's lock while it holds the
//   record, so a host that keeps its lock while it sends message 4 or loads a
//   state (which wait for the holds to end) cannot deadlock with MIDI input.
// - The render call never allocates: its scratch buffer is sized on the GUI
//   thread (core/plug_framework.h) for a generous block and for the longest
//   block seen, and a longer block goes through it in pieces.
// - Events reach the synthesizer through the record's rings
//   (core/synth_sink.h); the render call plays them at its start.
// - MIDI input does not touch the editor: a note-on records the wanted meter
//   level and a program change the wanted patch label, and the GUI thread
//   applies both on its next animation tick (or when the editor is shown).
//   The channel strip's controls are touched on the GUI thread only.
// - The collection's patch list (FPatches) is rebuilt and read inside the
//   host's LockProcessing / UnlockProcessing bracket.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/plug_framework.h"
#include "core/synth_driver.h"
#include "core/synth_guard.h"

class TQuickLabel;
class TWAVVolumeter;

// One MIDI channel.
struct TChanInfo {
  // The patch last downloaded for the channel (program change, patch dialog,
  // bank or state load), and the patch it is to play (what the state saves).
  std::atomic<std::int32_t> CurPatch{0};
  std::atomic<std::int32_t> WantPatch{0};
  // The instrument downloaded to the port for this channel, or null.
  ComPtr<IDirectMusicDownloadedInstrument> Instrument;
  // Left by MIDI input for the GUI thread: the meter level to raise to (-1:
  // none) and whether the patch label must show CurPatch's name.
  std::atomic<std::int32_t> MeterRaise{-1};
  std::atomic<bool> LabelPending{false};
  // The channel strip of the editor (owned by the editor form; GUI thread
  // only): the channel-number and patch-name labels and the level meter.
  TQuickLabel* NumLabel = nullptr;
  TQuickLabel* PatchLabel = nullptr;
  TWAVVolumeter* Meter = nullptr;
};
using TChanInfoT = std::array<TChanInfo, 16>;

// The static information record.
extern const TPlugInfo PlugInfo;

// The patch of channel 10 at creation: drum kit 0.
constexpr std::int32_t kDrumPatch = static_cast<std::int32_t>(0x80000000u);

class TTestPlug final : public TLumoZorbiPlug {
 public:
  // [gui] CreatePlugInstance: the shared resource module on first use, then
  // the instance. Null when it cannot be made (no host, or the editor
  // subsystem is not loaded).
  static TTestPlug* Create(TZorbiPlugHost* Host, INT_PTR Tag);

  // [gui] Removes its animation callbacks, closes the synthesizer and frees
  // the instance; says in the debugger output how many MIDI events it had
  // to drop ("Zorbi Tavik: N MIDI events were dropped") when there were any.
  void DestroyInstance() override;
  // [gui] The framework's messages first; then 0 (editor show/hide), 2
  // (synthesizer reset), 4 (sample rate) and 5 (editor size).
  INT_PTR HandleMessage(std::int32_t ID, INT_PTR Index, INT_PTR Value) override;
  // [gui] Saves (Save nonzero) or loads the state (core/plug_state.h). A
  // stream that ends early or holds a length out of bounds changes nothing;
  // loaded values are bounded (volume 0..160, MIDI port 0..255, effect flags
  // reverb and chorus only).
  void StreamState(IStream* Stream, std::int32_t Save) override;
  // [gui] Section 0: the long hint of parameter Index's control as UTF-8,
  // cut to kMaxNameBytes bytes and zero-terminated. Other sections and
  // indexes leave Name untouched.
  void QueryName(std::int32_t Section, std::int32_t Index, std::int32_t Value, char* Name) override;
  // [gui] Flags pf::: rescale from the host's scale, set (bounded to the
  // control's range) or get, move the control, show the value. An index out
  // of range returns Value and does nothing.
  std::int32_t ApplyParameter(std::int32_t Index, std::int32_t Value, std::int32_t Flags) override;
  // [audio] Plays the queued events, renders Frames frames and mixes them
  // into Dest at the volume; without a synthesizer Dest = Source.
  void RenderAudio(const float* Source, float* Dest, std::int32_t Frames) override;
  // [midi] Plays a message of the instance's MIDI port.
  void ReceiveMidi(const std::uint8_t* Message) override;

  // [gui] Re-creates the synthesizer for FPortGuid and FEffectFlags (on the
  // default port when that port cannot be opened), selects the port's row in
  // the editor and loads the bank.
  void OpenSynthPort();
  // [gui] Frees the synthesizer (none afterwards).
  void CloseSynthPort();
  // [gui] Loads FBankFile (empty: the default collection), shows its name,
  // lists its instruments and selects every channel's instrument.
  void LoadBank();
  // [gui] Downloads the instrument of the channel's WantPatch, shows its
  // name and, with SendEvents, queues its bank-select and program events.
  void SelectChannelPatch(int Channel, bool SendEvents);
  // [gui] SelectChannelPatch(i, true) for every channel in order.
  void SelectAllChannelPatches();
  // [gui] The meters' animation callback while the editor is shown.
  void DecayMeters();

  // [gui] The instance's settings, as the editor's handlers read and set
  // them (the gain, MIDI port and queued-events flag may be read on any
  // thread).
  std::int32_t Param(int Index) const { return FParams[static_cast<std::size_t>(Index)]; }
  float Gain() const { return FGain.load(std::memory_order_relaxed); }
  const GUID& PortGuid() const { return FPortGuid; }
  void SetPortGuid(const GUID& Guid) { FPortGuid = Guid; }
  std::int32_t EffectFlags() const { return FEffectFlags; }
  void SetEffectFlags(std::int32_t Flags) { FEffectFlags = Flags & (DMUS_EFFECT_REVERB | DMUS_EFFECT_CHORUS); }
  std::int32_t MidiPort() const { return FMidiPort.load(std::memory_order_relaxed); }
  void SetMidiPort(std::int32_t Port) { FMidiPort.store(Port, std::memory_order_relaxed); }
  const UnicodeString& BankFile() const { return FBankFile; }
  void SetBankFile(const UnicodeString& FileName) { FBankFile = FileName; }
  TChanInfo& Channel(int Index) { return FChannels[static_cast<std::size_t>(Index)]; }
  const TDMPatchList& Patches() const { return FPatches; }
  // [gui] Whether a synthesizer is open.
  bool HasSynth() const { return FSynth.Current() != nullptr; }
  // [gui] The open synthesizer record (null: none), for inspection.
  TSynthRenderer* SynthRecord() const { return FSynth.Current(); }
  // [any] Whether events wait for the next render.
  bool EventsQueued() const { return FEventsQueued.load(); }
  // [any] MIDI events dropped since creation because memory ran out.
  std::uint64_t DroppedEvents() const { return FDroppedEvents.load(std::memory_order_relaxed); }

  // The longest parameter name QueryName copies, terminator included.
  static constexpr std::size_t kMaxNameBytes = 64;

 private:
  TTestPlug(INT_PTR Tag, TZorbiPlugHost* Host);
  ~TTestPlug() = default;
  void FreeInstance() override { delete this; }

  TAnimEvent DecayMetersCallback() { return TAnimEvent::Bind<&TTestPlug::DecayMeters>(this); }
  bool OnGuiThread() const { return std::this_thread::get_id() == FGuiThread; }
  // The code a channel downloads for Want: bit 31 on for channel 10 only.
  static std::int32_t DownloadCode(int Channel, std::int32_t Want);
  // Inside the host's lock: downloads the channel's WantPatch into Renderer
  // and labels the channel (at once on the GUI thread, else at its next tick).
  void DownloadFor(TSynthRenderer* Renderer, int Channel);
  // Queues the channel's bank-select and program events.
  void QueuePatchEvents(TSynthRenderer* Renderer, int Channel);
  // Queues one short message for the next render call.
  void QueueEvent(TSynthRenderer* Renderer, std::uint32_t Message);
  // Counts an event dropped because memory ran out; says so once.
  void NoteDroppedEvent();
  // The patch label of a channel from its CurPatch (GUI thread).
  void ShowPatchLabel(int Channel, std::int32_t Code);
  // Applies what MIDI input left for the GUI: meter levels and patch labels.
  void ApplyMidiUpdates();
  void RaiseMeter(int Channel, std::int32_t Velocity);
  void SetGainFromVolume(std::int32_t Volume);
  void LoadState(IStream* Stream);
  void SaveState(IStream* Stream);

  std::int32_t FParams[1] = {0};
  // Written as one 24-byte block of the saved state, in this order.
  GUID FPortGuid{};
  std::int32_t FEffectFlags = 0;
  std::atomic<std::int32_t> FMidiPort{0};
  UnicodeString FBankFile;
  TChanInfoT FChannels;
  // FRenderer: the open synthesizer, published to the other threads.
  TRecordExchange<TSynthRenderer> FSynth;
  TDMPatchList FPatches;
  std::atomic<float> FGain{0.0f};
  std::atomic<bool> FEventsQueued{false};

  std::mutex FDownloadLock;
  std::thread::id FGuiThread;
  std::atomic<std::uint64_t> FDroppedEvents{0};
  std::atomic<bool> FDropWarned{false};
};

// [gui] The instrument's module step (nothing to set up: the shared
// resource module belongs to the editor subsystem, which frees it).
bool TestPlug_Init();
