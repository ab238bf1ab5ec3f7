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
inline constexpr GUID GUID_ZtExternalOutPort{0x7D3B4C22,
                                             0x5E6F,
                                             0x4A8B,
                                             {0x9C, 0x0D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C, 0x6D}};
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
  int FineTune = 0;         // cents
  float AttenuationCb = 0;  // from the sample's gain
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

// A zone of a SoundFont preset or instrument: its key and velocity range,
// the generators it sets, its modulators and what it links to (the
// instrument of a preset zone, the sample of an instrument zone; -1 in a
// global zone).
struct Sf2Zone {
  int KeyLow = 0, KeyHigh = 127;
  int VelLow = 0, VelHigh = 127;
  int Link = -1;
  std::vector<GenValue> Gens;
  std::vector<const fluid_mod_t*> Mods;  // owned by the Sf2Data
};

struct Sf2Instrument {
  bool HasGlobal = false;
  Sf2Zone Global;
  std::vector<Sf2Zone> Zones;
};

struct Sf2Preset {
  DWORD Patch = 0;
  std::string Name;
  int Bank = 0, Program = 0;  // as in the file
  bool HasGlobal = false;
  Sf2Zone Global;
  std::vector<Sf2Zone> Zones;
};

// A sample header: frames Start..End of the sample chunk (bytes of its
// compressed stream in a SoundFont 3), its loop, rate and pitch.
struct Sf2Sample {
  std::uint32_t Start = 0, End = 0, LoopStart = 0, LoopEnd = 0;
  std::uint32_t Rate = 0;
  int Root = 60;
  int Correction = 0;  // cents
  bool Compressed = false;
};

// One SoundFont as its collection holds it: the presets, instruments and
// sample headers, read at load; the samples themselves are read from the
// file when an instrument that plays them is first downloaded (to any port)
// and then shared by every port. Only the loaded samples live in memory.
class Sf2Data {
 public:
  Sf2Data() = default;
  ~Sf2Data();
  Sf2Data(const Sf2Data&) = delete;
  Sf2Data& operator=(const Sf2Data&) = delete;

  std::string Path;
  std::uint64_t SampleChunk = 0, SampleBytes = 0;  // where the sample chunk's data is in the file
  std::vector<Sf2Preset> Presets;
  std::vector<Sf2Instrument> Instruments;
  std::vector<Sf2Sample> Samples;
  std::vector<fluid_mod_t*> Mods;

  // [any] The 16-bit frames of sample Index, read (and decoded) now if no
  // port had them yet; null when the file no longer gives them.
  std::shared_ptr<const std::vector<std::int16_t>> SampleData(std::size_t Index) const;

 private:
  mutable std::mutex FLock;
  mutable std::vector<std::shared_ptr<const std::vector<std::int16_t>>> FPcm;
  mutable std::vector<bool> FFailed;
  mutable int FFile = -1;
};

// What a collection instrument hands to a port: one of the two kinds.
struct InstrumentSource {
  std::shared_ptr<const DlsData> Dls;
  std::shared_ptr<const Sf2Data> Sf2;
  std::size_t Index = 0;
};

// [any] Reads a DLS file: all of it into memory, its RIFF
// structure checked, then parsed there. DMUS_E_LOADER_FAILEDOPEN,
// DMUS_E_INVALIDFILE or E_OUTOFMEMORY; every problem is logged with the
// chunk it is in. A region without its own sample data ("wsmp") takes its
// wave's.
HRESULT LoadDlsFile(const std::string& Path, std::shared_ptr<const DlsData>& Out);
// [any] Reads a SoundFont's presets, instruments and sample
// headers (not the samples), after checking its RIFF structure and every
// index between its tables. DMUS_E_LOADER_FAILEDOPEN, DMUS_E_INVALIDFILE or
// E_OUTOFMEMORY, logged with the table at fault. Presets in bank 128 and
// above are drum kits (MSB = bank - 128); the presets are listed by bank and
// program, the first of the same bank and program only.
HRESULT LoadSf2File(const std::string& Path, std::shared_ptr<const Sf2Data>& Out);

// [any] Whether the file starts as a SoundFont (RIFF form "sfbk"); nothing
// else is checked.
bool IsSoundFontFile(const std::string& Path);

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
// [audio] Set while the current thread renders: file access from our
// readers is refused on it and counted.
struct RenderThreadScope {
  RenderThreadScope();
  ~RenderThreadScope();
};
// [any] True (and one refusal counted) on a render thread.
bool RefuseOnRenderThread();
// [any] Counts one SoundFont sample read from its file (SoundFontSampleReads).
void CountSoundFontSampleRead();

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
  std::size_t Capacity() const { return FSlots.size(); }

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
// The downloads reach the render thread as a table: each download or unload
// makes a new copy and offers it, the render call takes up the newest at its
// start and hands the old one back, so any number of them between two render
// calls costs no queue space.
//
// Every downloaded instrument, DLS or SoundFont, is a preset of one SoundFont
// of ours (FluidSynth's custom loader API) that starts its voices itself:
// a DLS region's voice with the generators its articulation gives, a
// SoundFont zone's with the instrument's generators set, the preset's added
// and both levels' modulators, as the format has it. The samples stay in the
// collection's data, which every port shares; a port only makes its own
// FluidSynth sample records over them.
//
// Events are applied at their sample positions, as many as FluidSynth's own
// event queue (64 voice changes per voice of polyphony, between two of its
// 64-frame blocks) can take: the rest waits for the next block, so no
// change, and no note-off, is lost inside FluidSynth either.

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
  // [any] Queues the structured events of raw buffer data (DMUS_EVENTHEADER
  // records, each at a multiple of 8 bytes) at Start + each event's delta;
  // unstructured ones (system exclusive) are skipped. All of them, or none
  // while the queue cannot take them all: DMUS_E_BUFFER_FULL (a buffer of
  // more events than the queue ever holds is queued as far as it goes).
  HRESULT QueueBuffer(REFERENCE_TIME Start, const BYTE* Data, DWORD Size);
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

  struct Voicing;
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
  struct Entry {  // a download
    std::uint64_t Seq = 0;
    DWORD Patch = 0;
    fluid_preset_t* Preset = nullptr;
  };
  struct Table {  // the downloads, as one render call sees them
    std::vector<Entry> Entries;
    Table* NextRetired = nullptr;
  };
  struct Channel {
    BYTE Msb = 0, Lsb = 0;
    DWORD Wanted = 0;
    std::uint64_t Selected = 0;  // Seq of the entry selected; 0: no program
  };

  // Producer side (FLock).
  Voicing* VoicingFor(const InstrumentSource& Source);
  fluid_sample_t* SampleFor(const std::shared_ptr<const Sf2Data>& Data, std::size_t Index);
  void PublishTable();
  static void FreeTables(Table* First);

  // Render side.
  void ApplyChanges();
  void DrainEvents(LONGLONG Position, IDirectMusicSynthSink* Sink);
  std::size_t CostOf(const Pending& E) const;
  DWORD FramesToNextBlock() const;
  void ApplyEvent(const Pending& E);
  void ApplyToChannel(int Ch, BYTE Status, BYTE D1, BYTE D2);
  void Resolve(int Ch);
  const Entry* Best(DWORD Patch) const;
  void RenderSpan(short* Out, DWORD Frames);

  // FluidSynth callbacks of the port font (render thread).
  static fluid_preset_t* FontGetPreset(fluid_sfont_t* Font, int Bank, int Program);
  static const char* FontGetName(fluid_sfont_t* Font);
  static int FontFree(fluid_sfont_t* Font);
  static const char* PresetGetName(fluid_preset_t* Preset);
  static int PresetGetBank(fluid_preset_t* Preset);
  static int PresetGetNum(fluid_preset_t* Preset);
  static int PresetNoteOn(fluid_preset_t* Preset, fluid_synth_t* Synth, int Chan, int Key, int Vel);
  static void DlsNoteOn(const Voicing& V, fluid_synth_t* Synth, int Chan, int Key, int Vel);
  static void Sf2NoteOn(const Voicing& V, fluid_synth_t* Synth, int Chan, int Key, int Vel);

  EngineParams FParams;
  fluid_settings_t* FSettings = nullptr;
  fluid_synth_t* FSynth = nullptr;
  fluid_sfont_t* FPortFont = nullptr;
  int FPortFontId = -1;

  std::mutex FLock;  // downloads and unloads
  std::uint64_t FNextSeq = 0;
  std::vector<Entry> FDownloads;
  std::map<std::pair<const void*, std::size_t>, std::unique_ptr<Voicing>> FVoicings;
  // This port's records of SoundFont samples, with their data.
  struct SampleRecord {
    std::shared_ptr<const std::vector<std::int16_t>> Pcm;
    fluid_sample_t* Sample = nullptr;
  };
  std::map<std::pair<const Sf2Data*, std::size_t>, SampleRecord> FSf2Samples;
  std::atomic<Table*> FOffered{nullptr};  // the newest table, not taken up yet
  std::atomic<Table*> FRetired{nullptr};  // tables the render call gave back
  std::atomic<unsigned> FSoundsOff{0};    // requests so far

  std::mutex FEventLock;  // producers of events
  RenderRing<Event> FEvents{32768};

  // Render thread only.
  Table* FTable = nullptr;
  std::vector<Channel> FChannels;
  std::vector<Pending> FPending;
  std::vector<float> FLeft, FRight;
  unsigned FSoundsOffDone = 0;
  std::uint64_t FWritten = 0;  // frames FluidSynth has rendered for us
  std::size_t FQueued = 0;     // voice changes queued in FluidSynth since its last block (estimate)
  std::size_t FVoices = 0;     // voices sounding (estimate)
  std::atomic<DWORD> FActiveVoices{0};
};

}  // namespace zt::platform::dmusic
