// What the DirectMusic stand-in's files share: the instrument data that the
// loader reads, the ring that carries work to the render thread, the
// synthesizer engine of a port, the port descriptions and small helpers.
#pragma once

#include <fluidsynth.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dmusic/diagnostics.h"
#include "dmusic/dmusic.h"

namespace zt::platform::dmusic {

// ---------------------------------------------------------------------------
// Ports this DirectMusic lists. Only the first is a software synthesizer; the
// other two (an external MIDI output and a MIDI input) can be enumerated but
// not opened, as on a machine without MIDI hardware.

// {7D3B4C21-5E6F-4A8B-9C0D-1E2F3A4B5C6D}
inline constexpr GUID GUID_ZtSynthPort{0x7D3B4C21, 0x5E6F, 0x4A8B, {0x9C, 0x0D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C, 0x6D}};
// {7D3B4C22-5E6F-4A8B-9C0D-1E2F3A4B5C6D}
inline constexpr GUID GUID_ZtExternalOutPort{0x7D3B4C22, 0x5E6F, 0x4A8B, {0x9C, 0x0D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C, 0x6D}};
// {7D3B4C23-5E6F-4A8B-9C0D-1E2F3A4B5C6D}
inline constexpr GUID GUID_ZtMidiInPort{0x7D3B4C23, 0x5E6F, 0x4A8B, {0x9C, 0x0D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C, 0x6D}};

// Private interface ids: a port recognises its own instruments, downloaded
// instruments and buffers by asking for these; they return the object itself.
// {7D3B4C31-5E6F-4A8B-9C0D-1E2F3A4B5C6D}
inline constexpr IID IID_ZtInstrumentImpl{0x7D3B4C31, 0x5E6F, 0x4A8B, {0x9C, 0x0D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C, 0x6D}};
// {7D3B4C32-5E6F-4A8B-9C0D-1E2F3A4B5C6D}
inline constexpr IID IID_ZtDownloadedImpl{0x7D3B4C32, 0x5E6F, 0x4A8B, {0x9C, 0x0D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C, 0x6D}};
// {7D3B4C33-5E6F-4A8B-9C0D-1E2F3A4B5C6D}
inline constexpr IID IID_ZtBufferImpl{0x7D3B4C33, 0x5E6F, 0x4A8B, {0x9C, 0x0D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C, 0x6D}};

constexpr DWORD kMaxChannelGroups = 16;
constexpr DWORD kMaxVoices = 1000;
constexpr DWORD kDefaultVoices = 32;
constexpr DWORD kDefaultSampleRate = 22050;
constexpr DWORD kMinSampleRate = 8000;  // FluidSynth's limits
constexpr DWORD kMaxSampleRate = 96000;
constexpr DWORD kMaxBufferBytes = 16u << 20;

// [any] The caps of port Index (0..2); false past the last.
bool PortCapsAt(DWORD Index, DMUS_PORTCAPS& Caps);

// ---------------------------------------------------------------------------
// Instrument data read by the loader. Immutable once loaded; ports that
// downloaded an instrument share it with the collection.

// One SoundFont generator set on every voice of a region.
struct GenValue {
  int Gen;
  float Value;
};

struct DlsWave {
  std::vector<std::int16_t> Pcm;  // mono, 16 bits
  std::uint32_t Rate = 0;
};

struct DlsRegion {
  int KeyLow = 0, KeyHigh = 127;
  int VelLow = 0, VelHigh = 127;
  int KeyGroup = 0;
  int Wave = -1;  // index into DlsData::Waves; -1 plays nothing
  int UnityNote = 60;
  int FineTune = 0;            // cents
  float AttenuationCb = 0;     // from the sample's gain
  bool Looped = false;
  bool LoopUntilRelease = false;
  std::uint32_t LoopStart = 0, LoopLength = 0;
  std::vector<GenValue> Gens;  // the articulation, as generators
};

struct DlsInstrument {
  DWORD Patch = 0;
  std::string Name;  // system code page bytes
  std::vector<DlsRegion> Regions;
};

struct DlsData {
  std::vector<DlsWave> Waves;
  std::vector<DlsInstrument> Instruments;
};

struct Sf2Preset {
  DWORD Patch = 0;
  std::string Name;
  int Bank = 0, Program = 0;  // as in the file
};

struct Sf2Data {
  std::string Path;
  std::vector<Sf2Preset> Presets;
};

// What a collection instrument hands to a port: one of the two kinds.
struct InstrumentSource {
  std::shared_ptr<const DlsData> Dls;
  std::shared_ptr<const Sf2Data> Sf2;
  std::size_t Index = 0;
};

// [gui] Reads a DLS file with libgig after checking its RIFF
// structure. DMUS_E_LOADER_FAILEDOPEN, DMUS_E_INVALIDFILE or E_OUTOFMEMORY;
// every problem is logged with the chunk it is in.
HRESULT LoadDlsFile(const std::string& Path, std::shared_ptr<const DlsData>& Out);
// [gui] Reads a SoundFont's preset list with FluidSynth's loader.
HRESULT LoadSf2File(const std::string& Path, std::shared_ptr<const Sf2Data>& Out);

enum class RiffKind { Invalid, Dls, SoundFont };
// [any] Checks that every chunk of a RIFF file lies inside its parent and the
// file, and the sizes of the chunks our readers index into. Error: why not.
RiffKind CheckRiffFile(const std::string& Path, std::string& Error);

// [any] The file that stands for GUID_DefaultGMCollection: the registry value
// "GMFilePath" under HKLM\Software\Microsoft\DirectMusic, else
// /usr/share/sounds/sf2/default-GM.sf2, else TimGM6mb.sf2 beside it. Empty
// when none exists.
std::string DefaultCollectionPath();

// ---------------------------------------------------------------------------
// Text

// [any] At most MaxUnits units, up to a terminator; lone surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* Text, std::size_t MaxUnits);
// [any] Windows-1252, the system code page, to UTF-16.
std::u16string CodePageToUtf16(const std::string& Text);

// ---------------------------------------------------------------------------
// FluidSynth helpers

// [any] Installs our log function for FluidSynth (once per process).
void InstallFluidLog();
// [any] A synthesizer that only loads SoundFonts (never renders): dynamic
// sample loading on, all channels without a program, melodic.
fluid_synth_t* NewLoadingSynth(fluid_settings_t*& Settings);

// [audio] Set while the current thread renders: file opens from
// FluidSynth's loader are refused on it and counted.
struct RenderThreadScope {
  RenderThreadScope();
  ~RenderThreadScope();
};

// ---------------------------------------------------------------------------
// A single-consumer ring. Producers are serialised by the owner's mutex; the
// render thread pops. A slot is written before the tail that publishes it
// moves (reserve, then commit), so the consumer never sees half an item.

template <typename T>
class RenderRing {
 public:
  // [any] CapacityPow2 must be a power of two.
  explicit RenderRing(std::size_t CapacityPow2) : FSlots(CapacityPow2), FMask(CapacityPow2 - 1) {}
  // [any] With the producers' lock held: free slots; only grows while the
  // producer holds its lock.
  std::size_t Free() const {
    return FSlots.size() - (FTail.load(std::memory_order_relaxed) - FHead.load(std::memory_order_acquire));
  }
  // [any] With the producers' lock held: false when full.
  bool Push(const T& Item) {
    std::size_t t = FTail.load(std::memory_order_relaxed);
    if (t - FHead.load(std::memory_order_acquire) == FSlots.size()) return false;
    FSlots[t & FMask] = Item;
    FTail.store(t + 1, std::memory_order_release);
    return true;
  }
  // [audio] False when empty.
  bool Pop(T& Item) {
    std::size_t h = FHead.load(std::memory_order_relaxed);
    if (h == FTail.load(std::memory_order_acquire)) return false;
    Item = FSlots[h & FMask];
    FHead.store(h + 1, std::memory_order_release);
    return true;
  }
  // [any]
  bool Empty() const { return FHead.load(std::memory_order_acquire) == FTail.load(std::memory_order_acquire); }

 private:
  std::vector<T> FSlots;
  std::size_t FMask;
  std::atomic<std::size_t> FHead{0};
  std::atomic<std::size_t> FTail{0};
};

// ---------------------------------------------------------------------------
// The engine of one synthesizer port: one fluid_synth_t that only the render
// thread touches once the port is set up, and the producer-side tables that
// downloads fill.
//
// Patches are resolved here, not by FluidSynth: each channel keeps its bank
// MSB/LSB and program, and is pointed (fluid_synth_program_select) at the
// downloaded instrument of that patch, or has no program at all
// (fluid_synth_unset_program), so a patch that is not downloaded is silent.
//
// DLS instruments are voiced through one SoundFont of ours (FluidSynth's
// custom loader API). SoundFont instruments are loaded by FluidSynth's own
// loader with dynamic sample loading into a second, never-rendered
// synthesizer, their samples pinned there, and the font then handed to the
// render thread, which adds it to the render synthesizer. Each font gets a
// bank offset of its own, so that no bank of one font is found in another;
// while a font is added no channel has a program, because FluidSynth then
// looks every channel's program up again and falls back to presets whose
// samples were never loaded.

struct EngineParams {
  DWORD SampleRate = kDefaultSampleRate;
  DWORD Voices = kDefaultVoices;
  DWORD ChannelGroups = 1;
  DWORD EffectFlags = 0;
};

class SynthEngine {
 public:
  // [any] Null when FluidSynth cannot make the synthesizer.
  static std::shared_ptr<SynthEngine> Create(const EngineParams& Params);
  ~SynthEngine();
  SynthEngine(const SynthEngine&) = delete;
  SynthEngine& operator=(const SynthEngine&) = delete;

  // [any] What the port was opened with.
  const EngineParams& Params() const { return FParams; }

  // [any] Makes the instrument playable from the next Render on; Seq
  // identifies the download for Unload.
  HRESULT Download(const InstrumentSource& Source, DWORD Patch, std::uint64_t& Seq);
  // [any] DMUS_E_NOT_DOWNLOADED_TO_PORT for an unknown or unloaded Seq.
  HRESULT Unload(std::uint64_t Seq);
  // [any] Queues one short MIDI message at reference time Time.
  bool QueueEvent(REFERENCE_TIME Time, DWORD Group, DWORD Message);
  // [any] Every sound stops at the next Render.
  void QueueSoundsOff();

  // [audio] Applies the queued work, then renders Frames frames into Buffer
  // (added, interleaved 16-bit stereo), events at their sample positions.
  void Render(short* Buffer, DWORD Frames, LONGLONG Position, IDirectMusicSynthSink* Sink);

  // [any] Voices sounding after the last Render.
  DWORD ActiveVoices() const { return FActiveVoices.load(std::memory_order_relaxed); }

 private:
  explicit SynthEngine(const EngineParams& Params);
  bool Init();

  struct DlsPreset;
  struct Command {
    enum Kind : std::uint8_t { AddFont, Download, Unload, SoundsOff } Type = SoundsOff;
    std::uint64_t Seq = 0;
    DWORD Patch = 0;
    fluid_preset_t* Preset = nullptr;  // DLS download
    int Gen = -1;                      // SoundFont download and AddFont
    int Bank = 0, Program = 0;         // SoundFont download
    fluid_sfont_t* Font = nullptr;     // AddFont
  };
  struct Event {
    REFERENCE_TIME Time = 0;
    DWORD Group = 0;
    DWORD Message = 0;
  };
  struct Pending {
    LONGLONG Sample = 0;
    DWORD Group = 0;
    DWORD Message = 0;
  };
  struct Entry {  // a download, as the render thread sees it
    std::uint64_t Seq = 0;
    DWORD Patch = 0;
    fluid_preset_t* Preset = nullptr;
    int Gen = -1;
    int Bank = 0, Program = 0;
  };
  struct Channel {
    BYTE Msb = 0, Lsb = 0;
    DWORD Wanted = 0;
    std::uint64_t Selected = 0;  // Seq of the entry selected; 0: no program
  };
  struct ProducerGen {  // a SoundFont copy made for one preset
    std::string Path;
    int Bank = 0, Program = 0;
  };

  // Producer side (FLock).
  DlsPreset* PresetFor(const InstrumentSource& Source);
  HRESULT GenFor(const InstrumentSource& Source, int& Gen, bool& IsNew, fluid_sfont_t*& Font);

  // Render side.
  void ApplyCommands();
  void DrainEvents(LONGLONG Position, IDirectMusicSynthSink* Sink);
  void ApplyEvent(const Pending& E);
  void ApplyToChannel(int Ch, BYTE Status, BYTE D1, BYTE D2);
  void Resolve(int Ch);
  const Entry* Best(DWORD Patch, bool DlsOnly) const;
  void RenderSpan(short* Out, DWORD Frames);

  // FluidSynth callbacks of the port font (render thread).
  static fluid_preset_t* FontGetPreset(fluid_sfont_t* Font, int Bank, int Program);
  static const char* FontGetName(fluid_sfont_t* Font);
  static int FontFree(fluid_sfont_t* Font);
  static const char* PresetGetName(fluid_preset_t* Preset);
  static int PresetGetBank(fluid_preset_t* Preset);
  static int PresetGetNum(fluid_preset_t* Preset);
  static int PresetNoteOn(fluid_preset_t* Preset, fluid_synth_t* Synth, int Chan, int Key, int Vel);

  EngineParams FParams;
  fluid_settings_t* FSettings = nullptr;
  fluid_synth_t* FSynth = nullptr;
  fluid_sfont_t* FPortFont = nullptr;
  int FPortFontId = -1;

  std::mutex FLock;  // downloads and unloads
  std::uint64_t FNextSeq = 0;
  std::map<std::uint64_t, DWORD> FDownloads;
  std::map<std::pair<const DlsData*, std::size_t>, std::unique_ptr<DlsPreset>> FPresets;
  std::vector<ProducerGen> FGens;
  fluid_settings_t* FStageSettings = nullptr;
  fluid_synth_t* FStage = nullptr;

  std::mutex FEventLock;  // producers of events
  RenderRing<Command> FCommands{1024};
  RenderRing<Event> FEvents{32768};

  // Render thread only.
  std::vector<Entry> FEntries;
  std::vector<int> FGenIds;  // render-side font id of each gen, -1 until added
  std::vector<Channel> FChannels;
  std::vector<Pending> FPending;
  std::vector<float> FLeft, FRight;
  std::atomic<DWORD> FActiveVoices{0};
};

}  // namespace zt::platform::dmusic
