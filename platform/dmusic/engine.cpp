// The synthesizer engine of a port: FluidSynth set up for one port, our own
// patch resolution, DLS and SoundFont voicing through a SoundFont of ours,
// and the render call that applies queued work and events at their sample
// positions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "dmusic/internal.h"

namespace zt::platform::dmusic {

namespace {

// FluidSynth banks: the downloads live in the port font at kPortOffset +
// (drum << 14 | MSB << 7 | LSB), far from any bank a MIDI message can name.
constexpr int kPortOffset = 1 << 20;
constexpr std::size_t kMaxDownloads = 4096;
constexpr std::size_t kMaxPending = 16384;
constexpr DWORD kChunk = 512;

// FluidSynth's blocks, its event queue between two of them (voice changes
// per voice of polyphony), and what we let an event take of it: a note-on
// starts a few voices of some 48 changes each, any other channel message may
// change every voice that sounds.
constexpr DWORD kFluidBlock = 64;
constexpr std::size_t kQueuePerVoice = 64;
constexpr std::size_t kNoteOnCost = 256;
constexpr std::size_t kVoicesPerNoteOn = 4;

int EncodeBank(DWORD Patch) {
  return ((Patch & F_INSTRUMENT_DRUMS) ? 16384 : 0) | static_cast<int>(((Patch >> 16) & 0x7F) << 7) |
         static_cast<int>((Patch >> 8) & 0x7F);
}

DWORD DecodePatch(int Bank, int Program) {
  return ((Bank & 16384) ? F_INSTRUMENT_DRUMS : 0u) | (static_cast<DWORD>((Bank >> 7) & 0x7F) << 16) |
         (static_cast<DWORD>(Bank & 0x7F) << 8) | static_cast<DWORD>(Program & 0x7F);
}

LONGLONG RoundToSample(double x) {
  double f = std::floor(x);
  double d = x - f;
  auto i = static_cast<LONGLONG>(f);
  if (d > 0.5 || (d == 0.5 && (i & 1) != 0)) ++i;
  return i;
}

bool IsNoteOn(DWORD Message) { return (Message & 0xF0) == 0x90 && ((Message >> 16) & 0x7F) != 0; }

void IterationStart(fluid_sfont_t*) {}
fluid_preset_t* IterationNext(fluid_sfont_t*) { return nullptr; }
void PresetFreeNothing(fluid_preset_t*) {}  // presets belong to the engine

// SoundFont generators that an instrument zone may set but a preset zone may
// not change.
bool InstrumentOnly(int Gen) {
  switch (Gen) {
    case GEN_STARTADDROFS:
    case GEN_ENDADDROFS:
    case GEN_STARTLOOPADDROFS:
    case GEN_ENDLOOPADDROFS:
    case GEN_STARTADDRCOARSEOFS:
    case GEN_ENDADDRCOARSEOFS:
    case GEN_STARTLOOPADDRCOARSEOFS:
    case GEN_KEYNUM:
    case GEN_VELOCITY:
    case GEN_ENDLOOPADDRCOARSEOFS:
    case GEN_SAMPLEMODE:
    case GEN_EXCLUSIVECLASS:
    case GEN_OVERRIDEROOTKEY: return true;
    default: return false;
  }
}

// Whether a key and velocity fall in a DLS region's or a SoundFont zone's ranges.
template <class TRanges>
bool Inside(const TRanges& Z, int Key, int Vel) {
  return Key >= Z.KeyLow && Key <= Z.KeyHigh && Vel >= Z.VelLow && Vel <= Z.VelHigh;
}

// The modulators of a level: the global zone's, each replaced by an
// identical one of the zone, then the zone's.
template <class F>
void ForEachModulator(bool HasGlobal, const Sf2Zone& Global, const Sf2Zone& Zone, F&& Each) {
  if (HasGlobal)
    for (const fluid_mod_t* g : Global.Mods)
      if (std::none_of(Zone.Mods.begin(), Zone.Mods.end(),
                       [&](const fluid_mod_t* z) { return fluid_mod_test_identity(g, z); }))
        Each(g);
  for (const fluid_mod_t* z : Zone.Mods) Each(z);
}

}  // namespace

// One downloadable instrument as this port voices it: a FluidSynth preset of
// the port font, and the FluidSynth samples its voices play (a DLS region's
// own, or the port's record of a SoundFont instrument zone's sample). The
// sample data stays in the shared collection data.
struct SynthEngine::Voicing {
  DWORD Patch = 0;
  const char* Name = "";
  fluid_preset_t* Preset = nullptr;
  // DLS: a sample per region, owned here.
  std::shared_ptr<const DlsData> Dls;
  const DlsInstrument* Instrument = nullptr;
  std::vector<fluid_sample_t*> Samples;
  // SoundFont: per preset zone, the sample of each of its instrument's
  // zones (owned by the engine; null: silent).
  std::shared_ptr<const Sf2Data> Sf2;
  const Sf2Preset* SoundFontPreset = nullptr;
  std::vector<std::vector<fluid_sample_t*>> ZoneSamples;

  ~Voicing() {
    if (Preset) delete_fluid_preset(Preset);
    for (fluid_sample_t* s : Samples)
      if (s) delete_fluid_sample(s);
  }
};

namespace {

// A FluidSynth sample over Frames frames of Pcm (not copied), with its loop
// and pitch; null when FluidSynth refuses it.
fluid_sample_t* NewSample(const std::int16_t* Pcm, std::size_t Frames, std::uint32_t Rate, bool Loop,
                          std::uint32_t LoopStart, std::uint32_t LoopEnd, int Root, int Cents) {
  fluid_sample_t* s = new_fluid_sample();
  if (!s) return nullptr;
  if (fluid_sample_set_sound_data(s, const_cast<short*>(Pcm), nullptr, static_cast<unsigned int>(Frames), Rate, 0) !=
      FLUID_OK) {
    delete_fluid_sample(s);
    return nullptr;
  }
  if (Loop) {
    fluid_sample_set_loop(s, LoopStart, LoopEnd);
    fluid_voice_optimize_sample(s);
  }
  fluid_sample_set_pitch(s, Root, Cents);
  return s;
}

}  // namespace

SynthEngine::SynthEngine(const EngineParams& Params) : FParams(Params) {}

std::shared_ptr<SynthEngine> SynthEngine::Create(const EngineParams& Params) {
  std::shared_ptr<SynthEngine> engine(new SynthEngine(Params));
  if (!engine->Init()) return nullptr;
  return engine;
}

bool SynthEngine::Init() {
  InstallFluidLog();
  FSettings = new_fluid_settings();
  if (!FSettings) return false;
  fluid_settings_setnum(FSettings, "synth.sample-rate", static_cast<double>(FParams.SampleRate));
  fluid_settings_setint(FSettings, "synth.polyphony", static_cast<int>(FParams.Voices));
  fluid_settings_setint(FSettings, "synth.midi-channels", static_cast<int>(16 * FParams.ChannelGroups));
  // FluidSynth switches both effects on by default; a port has them only when asked.
  fluid_settings_setint(FSettings, "synth.reverb.active", (FParams.EffectFlags & DMUS_EFFECT_REVERB) ? 1 : 0);
  fluid_settings_setint(FSettings, "synth.chorus.active", (FParams.EffectFlags & DMUS_EFFECT_CHORUS) ? 1 : 0);
  fluid_settings_setint(FSettings, "synth.cpu-cores", 1);
  fluid_settings_setint(FSettings, "synth.audio-channels", 1);
  fluid_settings_setint(FSettings, "synth.audio-groups", 1);
  fluid_settings_setint(FSettings, "synth.dynamic-sample-loading", 0);
  fluid_settings_setint(FSettings, "synth.lock-memory", 0);
  FSynth = new_fluid_synth(FSettings);
  if (!FSynth) return false;
  int channels = fluid_synth_count_midi_channels(FSynth);
  for (int ch = 0; ch < channels; ++ch) {
    // Our own resolution decides drums; FluidSynth's drum channel would
    // substitute bank 128 on its own.
    fluid_synth_set_channel_type(FSynth, ch, CHANNEL_TYPE_MELODIC);
    fluid_synth_unset_program(FSynth, ch);
    fluid_synth_cc(FSynth, ch, 91, 40);  // the General MIDI default reverb send
  }
  FPortFont = new_fluid_sfont(FontGetName, FontGetPreset, IterationStart, IterationNext, FontFree);
  if (!FPortFont) return false;
  fluid_sfont_set_data(FPortFont, this);
  FPortFontId = fluid_synth_add_sfont(FSynth, FPortFont);
  if (FPortFontId == FLUID_FAILED) {
    delete_fluid_sfont(FPortFont);
    FPortFont = nullptr;
    return false;
  }
  fluid_synth_set_bank_offset(FSynth, FPortFontId, kPortOffset);

  FChannels.resize(static_cast<std::size_t>(channels));
  for (int ch = 0; ch < channels; ++ch)
    FChannels[static_cast<std::size_t>(ch)].Wanted = (ch % 16 == 9) ? F_INSTRUMENT_DRUMS : 0;
  FPending.reserve(kMaxPending);
  FLeft.assign(kChunk, 0.0f);
  FRight.assign(kChunk, 0.0f);
  return true;
}

SynthEngine::~SynthEngine() {
  if (FSynth) delete_fluid_synth(FSynth);
  if (FSettings) delete_fluid_settings(FSettings);
  delete FTable;
  delete FOffered.exchange(nullptr);
  FreeTables(FRetired.exchange(nullptr));
  FVoicings.clear();
  for (auto& [key, record] : FSf2Samples)
    if (record.Sample) delete_fluid_sample(record.Sample);
}

// ---------------------------------------------------------------------------
// Producer side

fluid_sample_t* SynthEngine::SampleFor(const std::shared_ptr<const Sf2Data>& Data, std::size_t Index) {
  auto key = std::make_pair(Data.get(), Index);
  auto it = FSf2Samples.find(key);
  if (it != FSf2Samples.end()) return it->second.Sample;
  SampleRecord record;
  record.Pcm = Data->SampleData(Index);
  if (record.Pcm && !record.Pcm->empty()) {
    const Sf2Sample& h = Data->Samples[Index];
    // Loop points count from the sample's start; in a compressed one already.
    const std::uint32_t base = h.Compressed ? 0 : h.Start;
    const std::uint32_t frames = static_cast<std::uint32_t>(record.Pcm->size());
    std::uint32_t loopStart = h.LoopStart - std::min(h.LoopStart, base),
                  loopEnd = h.LoopEnd - std::min(h.LoopEnd, base);
    bool loop = loopEnd > loopStart && loopEnd <= frames;
    record.Sample = NewSample(record.Pcm->data(), frames, h.Rate, loop, loopStart, loopEnd, h.Root, h.Correction);
  }
  fluid_sample_t* sample = record.Sample;
  FSf2Samples.emplace(key, std::move(record));
  return sample;
}

SynthEngine::Voicing* SynthEngine::VoicingFor(const InstrumentSource& Source) {
  const void* data = Source.Dls ? static_cast<const void*>(Source.Dls.get())
                                : static_cast<const void*>(Source.Sf2.get());
  auto key = std::make_pair(data, Source.Index);
  auto it = FVoicings.find(key);
  if (it != FVoicings.end()) return it->second.get();
  auto v = std::make_unique<Voicing>();
  if (Source.Dls) {
    v->Dls = Source.Dls;
    v->Instrument = &Source.Dls->Instruments[Source.Index];
    v->Patch = v->Instrument->Patch;
    v->Name = v->Instrument->Name.c_str();
    for (const DlsRegion& r : v->Instrument->Regions) {
      fluid_sample_t* s = nullptr;
      if (r.Wave >= 0) {
        // The data is not copied: it lives as long as this voicing holds Dls.
        const DlsWave& w = Source.Dls->Waves[static_cast<std::size_t>(r.Wave)];
        s = NewSample(w.Pcm.data(), w.Pcm.size(), w.Rate, r.Looped, r.LoopStart, r.LoopStart + r.LoopLength,
                      r.UnityNote, r.FineTune);
      }
      v->Samples.push_back(s);
    }
  } else {
    v->Sf2 = Source.Sf2;
    v->SoundFontPreset = &Source.Sf2->Presets[Source.Index];
    v->Patch = v->SoundFontPreset->Patch;
    v->Name = v->SoundFontPreset->Name.c_str();
    // Every sample the preset can play is read now, so that no note ever waits for the file.
    for (const Sf2Zone& pz : v->SoundFontPreset->Zones) {
      std::vector<fluid_sample_t*> samples;
      for (const Sf2Zone& iz : Source.Sf2->Instruments[static_cast<std::size_t>(pz.Link)].Zones)
        samples.push_back(SampleFor(Source.Sf2, static_cast<std::size_t>(iz.Link)));
      v->ZoneSamples.push_back(std::move(samples));
    }
  }
  v->Preset = new_fluid_preset(FPortFont, PresetGetName, PresetGetBank, PresetGetNum, PresetNoteOn, PresetFreeNothing);
  if (!v->Preset) return nullptr;
  fluid_preset_set_data(v->Preset, v.get());
  Voicing* raw = v.get();
  FVoicings.emplace(key, std::move(v));
  return raw;
}

HRESULT SynthEngine::Download(const InstrumentSource& Source, DWORD Patch, std::uint64_t& Seq) {
  std::lock_guard<std::mutex> guard(FLock);
  if (FDownloads.size() >= kMaxDownloads) return E_OUTOFMEMORY;
  const bool dls = Source.Dls && Source.Index < Source.Dls->Instruments.size();
  const bool sf2 = Source.Sf2 && Source.Index < Source.Sf2->Presets.size();
  if (!dls && !sf2) return E_INVALIDARG;
  Voicing* v = VoicingFor(Source);
  if (!v) return E_OUTOFMEMORY;
  Entry e{++FNextSeq, Patch, v->Preset};
  Seq = e.Seq;
  FDownloads.push_back(e);
  PublishTable();
  return S_OK;
}

HRESULT SynthEngine::Unload(std::uint64_t Seq) {
  std::lock_guard<std::mutex> guard(FLock);
  auto it = std::find_if(FDownloads.begin(), FDownloads.end(), [&](const Entry& e) { return e.Seq == Seq; });
  if (it == FDownloads.end()) return DMUS_E_NOT_DOWNLOADED_TO_PORT;
  FDownloads.erase(it);
  PublishTable();
  return S_OK;
}

void SynthEngine::PublishTable() {
  FreeTables(FRetired.exchange(nullptr, std::memory_order_acquire));
  Table* table = nullptr;
  try {
    table = new Table{FDownloads, nullptr};
  } catch (const std::bad_alloc&) {
    Log(LogError, "no memory for the table of downloads: the port keeps playing the previous one");
    return;
  }
  // A table the render thread has not taken up yet is never seen.
  delete FOffered.exchange(table, std::memory_order_acq_rel);
}

void SynthEngine::FreeTables(Table* First) {
  while (First) delete std::exchange(First, First->NextRetired);
}

HRESULT SynthEngine::QueueBuffer(REFERENCE_TIME Start, const BYTE* Data, DWORD Size) {
  // The structured events, in order: each header at a multiple of 8 bytes.
  auto forEach = [&](auto&& Take) {
    DWORD pos = 0;
    while (Size - pos >= sizeof(DMUS_EVENTHEADER)) {
      DMUS_EVENTHEADER h;
      std::memcpy(&h, Data + pos, sizeof h);
      if (h.cbEvent > Size - pos - sizeof h) break;
      if ((h.dwFlags & DMUS_EVENT_STRUCTURED) && h.cbEvent >= 1) {
        DWORD msg = 0;
        std::memcpy(&msg, Data + pos + sizeof h, std::min<DWORD>(h.cbEvent, 4));
        if (!Take(Event{Start + h.rtDelta, h.dwChannelGroup, msg})) return;
      }
      DWORD step = DMUS_EVENT_SIZE(h.cbEvent);
      if (step > Size - pos) break;
      pos += step;
    }
  };
  std::size_t count = 0;
  forEach([&](const Event&) { return ++count, true; });
  std::lock_guard<std::mutex> guard(FEventLock);
  const std::size_t room = FEvents.Free();
  if (count > room && count <= FEvents.Capacity()) return DMUS_E_BUFFER_FULL;  // whole, later
  HRESULT hr = S_OK;
  forEach([&](const Event& e) {
    if (FEvents.Push(e)) return true;
    hr = DMUS_E_BUFFER_FULL;
    return false;
  });
  return hr;
}

void SynthEngine::QueueSoundsOff() { FSoundsOff.fetch_add(1, std::memory_order_release); }

// ---------------------------------------------------------------------------
// Render side

const SynthEngine::Entry* SynthEngine::Best(DWORD Patch) const {
  const Entry* best = nullptr;
  if (FTable)
    for (const Entry& e : FTable->Entries)
      if (e.Patch == Patch && (!best || e.Seq > best->Seq)) best = &e;
  return best;
}

void SynthEngine::ApplyChanges() {
  // The newest table of downloads; the old one goes back to the producers.
  if (Table* table = FOffered.exchange(nullptr, std::memory_order_acq_rel)) {
    if (FTable) {
      FTable->NextRetired = FRetired.load(std::memory_order_relaxed);
      while (!FRetired.compare_exchange_weak(FTable->NextRetired, FTable, std::memory_order_release,
                                             std::memory_order_relaxed)) {
      }
    }
    FTable = table;
    for (std::size_t ch = 0; ch < FChannels.size(); ++ch) Resolve(static_cast<int>(ch));
  }
  unsigned off = FSoundsOff.load(std::memory_order_acquire);
  if (off != FSoundsOffDone) {
    FSoundsOffDone = off;
    fluid_synth_all_sounds_off(FSynth, -1);
    FQueued += FVoices + 1;
  }
}

void SynthEngine::Resolve(int Ch) {
  Channel& c = FChannels[static_cast<std::size_t>(Ch)];
  const Entry* e = Best(c.Wanted);
  if (!e) {
    if (c.Selected) fluid_synth_unset_program(FSynth, Ch);
    c.Selected = 0;
    return;
  }
  if (e->Seq == c.Selected) return;
  if (fluid_synth_program_select(FSynth, Ch, FPortFontId, kPortOffset + EncodeBank(e->Patch),
                                 static_cast<int>(e->Patch & 0x7F)) == FLUID_OK) {
    c.Selected = e->Seq;
  } else {
    fluid_synth_unset_program(FSynth, Ch);
    c.Selected = 0;
  }
}

void SynthEngine::DrainEvents(LONGLONG Position, IDirectMusicSynthSink* Sink) {
  Event e;
  while (FPending.size() < kMaxPending && FEvents.Pop(e)) {
    LONGLONG sample = 0;
    if (!Sink || FAILED(Sink->RefTimeToSample(e.Time, &sample)))
      sample = RoundToSample(static_cast<double>(e.Time) * FParams.SampleRate / 10000000.0);
    if (sample < Position) sample = Position;  // late: at the block's first frame
    Pending p{sample, e.Group, e.Message};
    // Keep the order by position, and the order of arrival among equals.
    auto at = std::upper_bound(FPending.begin(), FPending.end(), p,
                               [](const Pending& a, const Pending& b) { return a.Sample < b.Sample; });
    FPending.insert(at, p);
  }
}

void SynthEngine::ApplyEvent(const Pending& E) {
  BYTE status = static_cast<BYTE>(E.Message & 0xFF);
  if (status < 0x80 || status >= 0xF0) return;  // running status and system messages
  BYTE d1 = static_cast<BYTE>((E.Message >> 8) & 0x7F);
  BYTE d2 = static_cast<BYTE>((E.Message >> 16) & 0x7F);
  int chan = status & 0x0F;
  DWORD groups = FParams.ChannelGroups;
  if (E.Group == 0) {  // every group
    for (DWORD g = 0; g < groups; ++g) ApplyToChannel(static_cast<int>(g * 16) + chan, status, d1, d2);
  } else if (E.Group <= groups) {
    ApplyToChannel(static_cast<int>((E.Group - 1) * 16) + chan, status, d1, d2);
  }
}

void SynthEngine::ApplyToChannel(int Ch, BYTE Status, BYTE D1, BYTE D2) {
  Channel& c = FChannels[static_cast<std::size_t>(Ch)];
  switch (Status & 0xF0) {
    case 0x80: fluid_synth_noteoff(FSynth, Ch, D1); break;
    case 0x90:
      if (D2)
        fluid_synth_noteon(FSynth, Ch, D1, D2);
      else
        fluid_synth_noteoff(FSynth, Ch, D1);
      break;
    case 0xA0: fluid_synth_key_pressure(FSynth, Ch, D1, D2); break;
    case 0xB0:
      if (D1 == 0)
        c.Msb = D2;  // bank select is ours to resolve
      else if (D1 == 32)
        c.Lsb = D2;
      else
        fluid_synth_cc(FSynth, Ch, D1, D2);
      break;
    case 0xC0:
      c.Wanted = ((Ch % 16 == 9) ? F_INSTRUMENT_DRUMS : 0u) | (static_cast<DWORD>(c.Msb) << 16) |
                 (static_cast<DWORD>(c.Lsb) << 8) | D1;
      Resolve(Ch);
      break;
    case 0xD0: fluid_synth_channel_pressure(FSynth, Ch, D1); break;
    case 0xE0: fluid_synth_pitch_bend(FSynth, Ch, D1 | (D2 << 7)); break;
    default: break;
  }
}

std::size_t SynthEngine::CostOf(const Pending& E) const {
  BYTE status = static_cast<BYTE>(E.Message & 0xFF);
  std::size_t each;
  if (IsNoteOn(E.Message))
    each = kNoteOnCost;
  else if ((status & 0xF0) == 0xC0)
    each = 8;
  else
    each = FVoices + 1;
  return E.Group == 0 ? each * FParams.ChannelGroups : each;
}

DWORD SynthEngine::FramesToNextBlock() const {
  // FluidSynth takes up its queue when it starts a block: at the next frame
  // when the last block is used up, else at the frame after its end.
  DWORD used = static_cast<DWORD>(FWritten % kFluidBlock);
  return used == 0 ? 1 : kFluidBlock - used + 1;
}

void SynthEngine::RenderSpan(short* Out, DWORD Frames) {
  if (!Frames) return;
  const DWORD used = static_cast<DWORD>(FWritten % kFluidBlock);
  const bool newBlock = used == 0 || used + Frames > kFluidBlock;
  while (Frames) {
    DWORD n = std::min(Frames, kChunk);
    fluid_synth_write_float(FSynth, static_cast<int>(n), FLeft.data(), 0, 1, FRight.data(), 0, 1);
    MixFloatToS16(FLeft.data(), FRight.data(), Out, n);
    Out += 2 * n;
    Frames -= n;
    FWritten += n;
  }
  if (newBlock) {
    FQueued = 0;
    FVoices = static_cast<std::size_t>(fluid_synth_get_active_voice_count(FSynth));
  }
}

void SynthEngine::Render(short* Buffer, DWORD Frames, LONGLONG Position, IDirectMusicSynthSink* Sink) {
  RenderThreadScope scope;
  ApplyChanges();
  DrainEvents(Position, Sink);
  const std::size_t budget = static_cast<std::size_t>(FParams.Voices) * kQueuePerVoice / 2;
  DWORD cursor = 0;
  std::size_t done = 0;
  for (; done < FPending.size(); ++done) {
    const Pending& e = FPending[done];
    LONGLONG offset = e.Sample - Position;
    if (offset >= static_cast<LONGLONG>(Frames)) break;
    if (offset > static_cast<LONGLONG>(cursor)) {
      RenderSpan(Buffer + 2 * cursor, static_cast<DWORD>(offset) - cursor);
      cursor = static_cast<DWORD>(offset);
    }
    const std::size_t cost = CostOf(e);
    if (FQueued > 0 && FQueued + cost > budget) {
      // FluidSynth's queue takes no more before its next block: render into
      // that block first, or leave the rest for the next call.
      DWORD step = FramesToNextBlock();
      if (cursor + step > Frames) break;
      RenderSpan(Buffer + 2 * cursor, step);
      cursor += step;
    }
    ApplyEvent(e);
    FQueued += cost;
    if (IsNoteOn(e.Message)) FVoices += kVoicesPerNoteOn;
  }
  if (done) FPending.erase(FPending.begin(), FPending.begin() + static_cast<std::ptrdiff_t>(done));
  if (cursor < Frames) RenderSpan(Buffer + 2 * cursor, Frames - cursor);
  FActiveVoices.store(static_cast<DWORD>(fluid_synth_get_active_voice_count(FSynth)), std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// The port font (called by FluidSynth on the render thread)

fluid_preset_t* SynthEngine::FontGetPreset(fluid_sfont_t* Font, int Bank, int Program) {
  auto* engine = static_cast<SynthEngine*>(fluid_sfont_get_data(Font));
  if (Bank < 0 || Bank >= 32768 || Program < 0 || Program > 127) return nullptr;
  const Entry* e = engine->Best(DecodePatch(Bank, Program));
  return e ? e->Preset : nullptr;
}

const char* SynthEngine::FontGetName(fluid_sfont_t*) { return "DirectMusic downloads"; }

int SynthEngine::FontFree(fluid_sfont_t* Font) {
  delete_fluid_sfont(Font);
  return 0;
}

const char* SynthEngine::PresetGetName(fluid_preset_t* Preset) {
  return static_cast<Voicing*>(fluid_preset_get_data(Preset))->Name;
}

int SynthEngine::PresetGetBank(fluid_preset_t* Preset) {
  return EncodeBank(static_cast<Voicing*>(fluid_preset_get_data(Preset))->Patch);
}

int SynthEngine::PresetGetNum(fluid_preset_t* Preset) {
  return static_cast<int>(static_cast<Voicing*>(fluid_preset_get_data(Preset))->Patch & 0x7F);
}

int SynthEngine::PresetNoteOn(fluid_preset_t* Preset, fluid_synth_t* Synth, int Chan, int Key, int Vel) {
  const auto* v = static_cast<const Voicing*>(fluid_preset_get_data(Preset));
  if (v->Instrument)
    DlsNoteOn(*v, Synth, Chan, Key, Vel);
  else
    Sf2NoteOn(*v, Synth, Chan, Key, Vel);
  return FLUID_OK;
}

void SynthEngine::DlsNoteOn(const Voicing& V, fluid_synth_t* Synth, int Chan, int Key, int Vel) {
  const auto& regions = V.Instrument->Regions;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const DlsRegion& r = regions[i];
    fluid_sample_t* s = V.Samples[i];
    if (!s || !Inside(r, Key, Vel)) continue;
    fluid_voice_t* voice = fluid_synth_alloc_voice(Synth, s, Chan, Key, Vel);
    if (!voice) continue;
    fluid_voice_gen_set(voice, GEN_SAMPLEMODE, r.Looped ? (r.LoopUntilRelease ? 3.0f : 1.0f) : 0.0f);
    fluid_voice_gen_set(voice, GEN_ATTENUATION, r.AttenuationCb);
    if (r.KeyGroup) fluid_voice_gen_set(voice, GEN_EXCLUSIVECLASS, static_cast<float>(r.KeyGroup));
    for (const GenValue& g : r.Gens) fluid_voice_gen_set(voice, g.Gen, g.Value);
    fluid_synth_start_voice(Synth, voice);
  }
}

void SynthEngine::Sf2NoteOn(const Voicing& V, fluid_synth_t* Synth, int Chan, int Key, int Vel) {
  const Sf2Preset& preset = *V.SoundFontPreset;
  for (std::size_t i = 0; i < preset.Zones.size(); ++i) {
    const Sf2Zone& pz = preset.Zones[i];
    if (!Inside(pz, Key, Vel)) continue;
    const Sf2Instrument& ins = V.Sf2->Instruments[static_cast<std::size_t>(pz.Link)];
    for (std::size_t j = 0; j < ins.Zones.size(); ++j) {
      const Sf2Zone& iz = ins.Zones[j];
      fluid_sample_t* s = V.ZoneSamples[i][j];
      if (!s || !Inside(iz, Key, Vel)) continue;
      fluid_voice_t* voice = fluid_synth_alloc_voice(Synth, s, Chan, Key, Vel);
      if (!voice) continue;
      // The instrument level sets its generators (the zone's over the
      // global zone's) and puts its modulators over the default ones.
      if (ins.HasGlobal)
        for (const GenValue& g : ins.Global.Gens) fluid_voice_gen_set(voice, g.Gen, g.Value);
      for (const GenValue& g : iz.Gens) fluid_voice_gen_set(voice, g.Gen, g.Value);
      ForEachModulator(ins.HasGlobal, ins.Global, iz, [&](const fluid_mod_t* m) {
        fluid_voice_add_mod(voice, const_cast<fluid_mod_t*>(m), FLUID_VOICE_OVERWRITE);
      });
      // The preset level adds to them.
      for (const GenValue& g : pz.Gens)
        if (!InstrumentOnly(g.Gen)) fluid_voice_gen_incr(voice, g.Gen, g.Value);
      if (preset.HasGlobal)
        for (const GenValue& g : preset.Global.Gens)
          if (!InstrumentOnly(g.Gen) &&
              std::none_of(pz.Gens.begin(), pz.Gens.end(), [&](const GenValue& z) { return z.Gen == g.Gen; }))
            fluid_voice_gen_incr(voice, g.Gen, g.Value);
      ForEachModulator(preset.HasGlobal, preset.Global, pz, [&](const fluid_mod_t* m) {
        if (fluid_mod_get_amount(m) != 0) fluid_voice_add_mod(voice, const_cast<fluid_mod_t*>(m), FLUID_VOICE_ADD);
      });
      fluid_synth_start_voice(Synth, voice);
    }
  }
}

}  // namespace zt::platform::dmusic
