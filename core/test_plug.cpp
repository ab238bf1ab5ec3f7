#include "core/test_plug.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "com/stream.h"
#include "controls/combo_button.h"
#include "controls/digi_wheel.h"
#include "controls/quick_buttons.h"
#include "controls/quick_labels.h"
#include "controls/selector.h"
#include "controls/volumeter.h"
#include "core/plug_state.h"
#include "core/plug_strings.h"
#include "graphics/disp_metrics.h"
#include "gui/quick_controls.h"
#include "runtime/audio_renderer.h"
#include "runtime/dsp_ipp.h"
#include "runtime/gui_thread.h"
#include "runtime/win_tools.h"
#include "vcl/sysutils.h"
#include "win/kernel.h"

const TPlugInfo PlugInfo = {1, "Zorbi Tavik", "Zorbi Tavik", 0x400000, 1, {}};

namespace {

constexpr std::int32_t kVolumeMin = 0;
constexpr std::int32_t kVolumeMax = 160;
constexpr std::int32_t kMeterMax = 104;
constexpr std::int32_t kMidiPortMax = 255;
constexpr std::size_t kMaxHostPath = 32768;

// The scratch buffer the render call starts with at Rate: a fifth of a
// second, at least 8192 frames (hosts seldom ask for longer blocks).
std::int32_t GenerousBlock(std::int32_t Rate) { return std::max<std::int32_t>(8192, Rate / 5); }

}  // namespace

// ---------------------------------------------------------------------------
// Creation and destruction

TTestPlug* TTestPlug::Create(TZorbiPlugHost* Host, INT_PTR Tag) {
  ZT_ASSERT_GUI();
  if (!Host || !PlugHelper || !PlugGui()) return nullptr;
  PlugGui()->EnsureResModule();
  return new TTestPlug(Tag, Host);
}

TTestPlug::TTestPlug(INT_PTR Tag, TZorbiPlugHost* Host) : TLumoZorbiPlug(Tag, Host) {
  FGuiThread = std::this_thread::get_id();
  FInfo = &PlugInfo;
  ReserveScratch(GenerousBlock(FAudioRenderer->SampleRate));
  FChannels[9].WantPatch = kDrumPatch;
  FChannels[9].CurPatch = FChannels[9].WantPatch.load();
  FMidiPort = 1;
  FEditorForm = PlugGui()->CreateEditor(this);
  if (FEditorForm) {
    FEditorForm->BuildChannelStrips();
    // The wheel shows the port the instance listens to from the start.
    if (TVectorDigiWheel* wheel = FEditorForm->MidiPortWheel()) wheel->SetValue(FMidiPort);
  }
  for (int i = 0; i < 1; ++i)
    if (TCustomSelector* control = FEditorForm ? FEditorForm->ParamControl(i) : nullptr) FParams[i] = control->Value();
  for (int i = 0; i < FInfo->NumParams; ++i) {
    std::int32_t v = ApplyParameter(i, 0, pf::Get);
    ApplyParameter(i, v, pf::Set | pf::MoveControl);
  }
  OpenSynthPort();
  SendHostMessage(hm::InstanceCreated, 0, 1);
}

void TTestPlug::DestroyInstance() {
  ZT_ASSERT_GUI();
  RemoveAnimCallbacksOf(this);
  CloseSynthPort();
  if (std::uint64_t dropped = DroppedEvents()) {
    char text[96];
    std::snprintf(text, sizeof text, "Zorbi Tavik: %llu MIDI events were dropped",
                  static_cast<unsigned long long>(dropped));
    OutputDebugStringA(text);
  }
  TLumoZorbiPlug::DestroyInstance();
}

// ---------------------------------------------------------------------------
// Messages

INT_PTR TTestPlug::HandleMessage(std::int32_t ID, INT_PTR Index, INT_PTR Value) {
  ZT_ASSERT_GUI();
  FitScratchToBlocks();
  if (INT_PTR result = TLumoZorbiPlug::HandleMessage(ID, Index, Value)) return result;
  switch (ID) {
    case pm::EditorShow: {
      TWinControl* panel = FEditorForm ? FEditorForm->Panel() : nullptr;
      if (!panel) break;
      if (Value != 0) {
        panel->SetParent(nullptr);
        panel->SetParentWindow(reinterpret_cast<HWND>(Value));
        for (TChanInfo& chan : FChannels) {
          if (chan.Meter) chan.Meter->ResetLevels();
          chan.MeterRaise = -1;
        }
        ApplyMidiUpdates();
        AddAnimCallback(DecayMetersCallback(), true);
        FEditorHandle = reinterpret_cast<INT_PTR>(panel->Handle());
      } else {
        RemoveAnimCallback(DecayMetersCallback());
        panel->SetParentWindow(nullptr);
        panel->SetParent(FEditorForm->Form());
        // A hidden editor has no window the host may show or snapshot.
        FEditorHandle = 0;
      }
      break;
    }
    case pm::SynthReset:
      if (TSynthRenderer* renderer = FSynth.Current()) SynthDriver().ResetSynth(renderer);
      break;
    case pm::SampleRate:
      // A rate that is not a positive 32-bit number would divide by zero
      // further down; such a message changes nothing.
      if (Value > 0 && Value <= INT32_MAX && Value != FAudioRenderer->SampleRate) {
        std::int32_t rate = static_cast<std::int32_t>(Value);
        FAudioRenderer->SetSampleRate(rate);
        SynthDriver().SetSynthSampleRate(rate);
        ReserveScratch(GenerousBlock(rate));
        OpenSynthPort();
      }
      break;
    case pm::EditorSize:
      if (TWinControl* panel = FEditorForm ? FEditorForm->Panel() : nullptr) {
        const TDispMetrics* m = GetDispMetrics(panel);
        if (auto* rect = reinterpret_cast<RECT*>(Index)) {
          rect->left = m->Scale(277);
          rect->top = m->Scale(215);
          rect->right = m->Scale(277);
          rect->bottom = m->Scale(248);
        }
        if (auto* extra = reinterpret_cast<TPlugEditorExtra*>(Value)) extra->FooterHeight = m->Scale(33);
      }
      break;
    default: break;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Synthesizer

void TTestPlug::OpenSynthPort() {
  ZT_ASSERT_GUI();
  CloseSynthPort();
  TSynthRenderer* renderer = nullptr;
  // The synthesizer runs at this instance's rate, whatever rate another
  // instance set for the process since.
  SynthDriver().SetSynthSampleRate(FAudioRenderer->SampleRate);
  HRESULT hr = SynthDriver().CreateSynthRenderer(renderer, FPortGuid, FEffectFlags);
  // A saved port that is gone: the default port plays instead. FPortGuid
  // stays, so the state keeps the port and uses it again once it is back.
  if (FAILED(hr) && !(FPortGuid == GUID_NULL)) SynthDriver().CreateSynthRenderer(renderer, GUID_NULL, FEffectFlags);
  // Built completely before the other threads can see it.
  FSynth.Exchange(renderer);
  UnicodeString wanted = PlugGuidToString(FPortGuid);
  const std::vector<TSynthPort>& ports = SynthDriver().Ports();
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (PlugGuidToString(ports[i].Guid) == wanted) {
      if (TQuickCombo* list = FEditorForm ? FEditorForm->PortList() : nullptr)
        list->SetItemIndex(static_cast<std::int32_t>(i));
      break;
    }
  }
  LoadBank();
}

void TTestPlug::CloseSynthPort() {
  ZT_ASSERT_GUI();
  // Returns once no render or MIDI call can still hold the record.
  TSynthRenderer* old = FSynth.Exchange(nullptr);
  if (!old) return;
  // The instruments were downloaded to the port that goes with the record.
  {
    std::lock_guard<std::mutex> downloads(FDownloadLock);
    for (TChanInfo& chan : FChannels) chan.Instrument = nullptr;
  }
  SynthDriver().FreeSynthRenderer(old);
}

void TTestPlug::LoadBank() {
  ZT_ASSERT_GUI();
  TSynthRenderer* renderer = FSynth.Current();
  if (!renderer) return;
  {
    // A MIDI program change may be downloading from the collection.
    std::lock_guard<std::mutex> downloads(FDownloadLock);
    SynthDriver().LoadDlsCollection(renderer, UTF8Encode(FBankFile));
  }
  if (TQuickLabel* label = FEditorForm ? FEditorForm->BankLabel() : nullptr) {
    UnicodeString name = FBankFile.empty() ? UnicodeString(u"Roland GM/GS Sound Set")
                                           : ChangeFileExt(ExtractFileName(FBankFile), UnicodeString());
    label->SetCaption(u" " + name);
  }
  FHost->LockProcessing();
  SynthDriver().ListDlsPatches(renderer, FPatches);
  FHost->UnlockProcessing();
  SelectAllChannelPatches();
}

void TTestPlug::SelectChannelPatch(int Channel, bool SendEvents) {
  ZT_ASSERT_GUI();
  if (Channel < 0 || Channel >= 16) return;
  // Only the GUI thread exchanges the record, so it may use it unlocked.
  TSynthRenderer* renderer = FSynth.Current();
  if (!renderer) return;
  FHost->LockProcessing();
  DownloadFor(renderer, Channel);
  FHost->UnlockProcessing();
  if (SendEvents) QueuePatchEvents(renderer, Channel);
}

std::int32_t TTestPlug::DownloadCode(int Channel, std::int32_t Want) {
  std::int32_t code = Want & 0x00FFFFFF;
  return Channel == 9 ? code | kDrumPatch : code;
}

void TTestPlug::DownloadFor(TSynthRenderer* Renderer, int Channel) {
  TChanInfo& chan = FChannels[static_cast<std::size_t>(Channel)];
  std::int32_t code = DownloadCode(Channel, chan.WantPatch);
  {
    std::lock_guard<std::mutex> downloads(FDownloadLock);
    SynthDriver().DownloadChannelInstrument(Renderer, code, chan.Instrument);
  }
  // What plays now is this code; a later choice compares with it.
  chan.CurPatch = code;
  if (OnGuiThread())
    ShowPatchLabel(Channel, code);
  else
    chan.LabelPending = true;
}

void TTestPlug::QueuePatchEvents(TSynthRenderer* Renderer, int Channel) {
  std::uint32_t code =
      static_cast<std::uint32_t>(DownloadCode(Channel, FChannels[static_cast<std::size_t>(Channel)].WantPatch));
  std::uint32_t status = static_cast<std::uint32_t>(Channel);
  QueueEvent(Renderer, (0xB0 + status) | (0 << 8) | (((code >> 16) & 0xFF) << 16));
  QueueEvent(Renderer, (0xB0 + status) | (32 << 8) | (((code >> 8) & 0xFF) << 16));
  QueueEvent(Renderer, (0xC0 + status) | ((code & 0xFF) << 8));
}

void TTestPlug::QueueEvent(TSynthRenderer* Renderer, std::uint32_t Message) {
  if (!SynthDriver().PackEvent(Renderer, Message)) NoteDroppedEvent();
  FEventsQueued = true;
}

void TTestPlug::NoteDroppedEvent() {
  FDroppedEvents.fetch_add(1, std::memory_order_relaxed);
  if (FDropWarned.exchange(true)) return;
  try {
    OutputDebugStringA("Zorbi Tavik: memory ran out: MIDI events are being dropped (note-offs are kept)");
  } catch (...) {  // no memory for the message either
  }
}

void TTestPlug::ShowPatchLabel(int Channel, std::int32_t Code) {
  UnicodeString name = u"(none)";
  for (const TDMPatch& patch : FPatches) {
    if (patch.Patch == Code) {
      name = AnsiToString(patch.Name);
      break;
    }
  }
  if (TQuickLabel* label = FChannels[static_cast<std::size_t>(Channel)].PatchLabel) label->SetCaption(u" " + name);
}

void TTestPlug::SelectAllChannelPatches() {
  ZT_ASSERT_GUI();
  for (int i = 0; i < 16; ++i) SelectChannelPatch(i, true);
}

void TTestPlug::DecayMeters() {
  ZT_ASSERT_GUI();
  FitScratchToBlocks();
  ApplyMidiUpdates();
  const float fall = 13.0f * static_cast<float>(AnimFramesDue());
  for (TChanInfo& chan : FChannels) {
    if (!chan.Meter) continue;
    chan.Meter->UpdateDisplay();
    chan.Meter->Levels[0] -= fall;
  }
}

void TTestPlug::ApplyMidiUpdates() {
  for (int i = 0; i < 16; ++i) {
    TChanInfo& chan = FChannels[static_cast<std::size_t>(i)];
    std::int32_t raise = chan.MeterRaise.exchange(-1);
    if (raise >= 0) RaiseMeter(i, raise);
    if (chan.LabelPending.exchange(false)) {
      FHost->LockProcessing();  // FPatches is read inside the host's bracket
      ShowPatchLabel(i, chan.CurPatch);
      FHost->UnlockProcessing();
    }
  }
}

void TTestPlug::RaiseMeter(int Channel, std::int32_t Velocity) {
  TWAVVolumeter* meter = FChannels[static_cast<std::size_t>(Channel)].Meter;
  if (!meter) return;
  float level = std::nearbyint(meter->Levels[0]);
  meter->Levels[0] = std::min(std::max(level, static_cast<float>(Velocity)), static_cast<float>(kMeterMax));
}

// ---------------------------------------------------------------------------
// MIDI and audio

void TTestPlug::ReceiveMidi(const std::uint8_t* Message) {
  if (!Message || Message[3] != FMidiPort.load(std::memory_order_relaxed)) return;
  std::uint8_t status = Message[0];
  int channel = status & 0x0F;
  int kind = status & 0xF0;
  TChanInfo& chan = FChannels[static_cast<std::size_t>(channel)];
  if (kind == 0x90) {
    if (OnGuiThread()) {
      RaiseMeter(channel, Message[2]);
    } else {
      // Keep the largest wanted level until the GUI applies it.
      std::int32_t v = Message[2];
      std::int32_t prev = chan.MeterRaise.load();
      while (prev < v && !chan.MeterRaise.compare_exchange_weak(prev, v)) {
      }
    }
  }
  if (!FSynth.Current()) return;
  const std::uint32_t message = static_cast<std::uint32_t>(status) | (static_cast<std::uint32_t>(Message[1]) << 8) |
                                (static_cast<std::uint32_t>(Message[2]) << 16);
  std::uint32_t want = static_cast<std::uint32_t>(chan.WantPatch.load());
  if (kind == 0xB0 && (Message[1] == 0 || Message[1] == 32)) {
    int shift = Message[1] == 0 ? 16 : 8;
    want = (want & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(Message[2]) << shift);
  } else if (kind == 0xC0) {
    want = (want & ~0xFFu) | Message[1];
  }
  // A program change to another patch than the one that plays downloads it
  // inside the host's lock, which comes before the hold on the record (the
  // GUI thread, which replaces the record, needs no hold): a host that keeps
  // its lock while the synthesizer is re-created waits for no hold of ours.
  const bool download = kind == 0xC0 && DownloadCode(channel, static_cast<std::int32_t>(want)) != chan.CurPatch;
  if (download) FHost->LockProcessing();
  TRecordExchange<TSynthRenderer>::TReadGuard hold;
  TSynthRenderer* renderer;
  if (OnGuiThread()) {
    renderer = FSynth.Current();
  } else {
    hold = FSynth.Read();
    renderer = hold.Get();
  }
  if (renderer && (kind == 0xB0 || kind == 0xC0)) chan.WantPatch = static_cast<std::int32_t>(want);
  if (renderer && download) DownloadFor(renderer, channel);
  if (download) FHost->UnlockProcessing();
  if (renderer) QueueEvent(renderer, message);
}

void TTestPlug::RenderAudio(const float* Source, float* Dest, std::int32_t Frames) {
  std::int32_t phase[3] = {0, 0, 0};
  if (Frames <= 0 || !Source || !Dest) {
    phase[2] = 1;
    FHost->NotifyRenderPhase(FTag, 0, phase);
    return;
  }
  // The scratch buffer was sized outside the render call; none (no memory):
  // this block passes Source through.
  const std::int32_t room = TakeScratch(Frames);
  if (Source != Dest) ippsMove_8u(reinterpret_cast<const Ipp8u*>(Source), reinterpret_cast<Ipp8u*>(Dest), Frames * 8);
  // One try: in the instant the GUI exchanges the record, Dest keeps Source.
  auto hold = FSynth.TryRead();
  TSynthRenderer* renderer = hold.Get();
  if (room > 0 && renderer) {
    TSynthDriver& driver = SynthDriver();
    // What the port cannot take yet waits for the next block.
    if (FEventsQueued.exchange(false) && driver.PlayEvents(renderer)) FEventsQueued = true;
    FHost->NotifyRenderPhase(FTag, 0, phase);
    auto* pcm = reinterpret_cast<std::int16_t*>(FScratch);
    auto* mixed = reinterpret_cast<float*>(FScratch + static_cast<std::size_t>(FScratchFrames) * 8);
    const float gain = FGain.load(std::memory_order_relaxed);
    // A block longer than the scratch buffer goes through it in pieces.
    for (std::int32_t at = 0; at < Frames;) {
      const std::int32_t n = std::min(room, Frames - at);
      ippsZero_32s(reinterpret_cast<Ipp32s*>(pcm), n);
      driver.RenderFrames(renderer, pcm, n);
      if (gain != 0.0f) {
        ippsConvert_16s32f(pcm, mixed, n * 2);
        MixAddStereo(mixed, Dest + 2 * static_cast<std::size_t>(at), static_cast<std::uint32_t>(n), gain, gain);
      }
      at += n;
    }
  }
  phase[2] = 1;
  FHost->NotifyRenderPhase(FTag, 0, phase);
}

// ---------------------------------------------------------------------------
// Parameter and names

void TTestPlug::SetGainFromVolume(std::int32_t Volume) {
  float x = static_cast<float>(Volume) * 0.0078125f;
  float g = x == 1.0f ? 1.0f : static_cast<float>((std::exp(static_cast<double>(x) * LnEleven) - 1.0) * 0.1);
  FGain.store(g * 3.0517578125e-05f, std::memory_order_relaxed);
}

std::int32_t TTestPlug::ApplyParameter(std::int32_t Index, std::int32_t Value, std::int32_t Flags) {
  ZT_ASSERT_GUI();
  if (Index < 0 || Index >= FInfo->NumParams) return Value;
  TCustomSelector* control = FEditorForm ? FEditorForm->ParamControl(Index) : nullptr;
  std::int32_t lo = control ? control->Min() : kVolumeMin;
  std::int32_t hi = control ? control->Max() : kVolumeMax;
  if (Flags & pf::HostScale)
    Value = lo + static_cast<std::int32_t>(std::nearbyint(static_cast<double>(Value) / 65536.0 * (hi - lo)));
  if (Flags & pf::Set) {
    // A value beyond the control's range would give a gain the knob cannot show.
    Value = std::clamp(Value, lo, std::max(lo, hi));
    FParams[Index] = Value;
    if (Index == 0) SetGainFromVolume(Value);
  } else if (Flags & pf::Get) {
    Value = FParams[Index];
  }
  if ((Flags & pf::MoveControl) && control) control->SetValue(Value);
  if ((Flags & pf::ShowHint) && Index == 0) ShowValueHint(FParams[0], kVolumeMax);
  return Value;
}

void TTestPlug::QueryName(std::int32_t Section, std::int32_t Index, std::int32_t Value, char* Name) {
  ZT_ASSERT_GUI();
  if (Section != 0 || Index < 0 || Index >= FInfo->NumParams || !Name) return;
  TCustomSelector* control = FEditorForm ? FEditorForm->ParamControl(Index) : nullptr;
  std::string text = UTF8Encode(control ? GetLongHint(control->Hint()) : UnicodeString());
  std::size_t n = std::min(text.size(), kMaxNameBytes - 1);
  // Cut before a UTF-8 continuation byte, never inside a character.
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(Name, text.data(), n);
  Name[n] = '\0';
}

// ---------------------------------------------------------------------------
// State

void TTestPlug::StreamState(IStream* Stream, std::int32_t Save) {
  ZT_ASSERT_GUI();
  if (!Stream) return;
  // No exception may reach the host; a load applies only what it read whole.
  try {
    if (Save)
      SaveState(Stream);
    else
      LoadState(Stream);
  } catch (...) {
  }
}

void TTestPlug::SaveState(IStream* Stream) {
  TPlugState state;
  state.Version = 0;
  state.Volume = FParams[0];
  state.PortGuid = FPortGuid;
  state.EffectFlags = FEffectFlags;
  state.MidiPort = FMidiPort;
  state.BankFile = FBankFile;
  for (int i = 0; i < 16; ++i) state.Patches[i] = FChannels[static_cast<std::size_t>(i)].WantPatch;
  TStreamStateWriter writer(Stream);
  WritePlugState(writer, state);
}

void TTestPlug::LoadState(IStream* Stream) {
  TPlugState state;
  TStreamStateReader reader(Stream);
  if (!ReadPlugState(reader, state)) return;  // incomplete or out of bounds: the instance stays as it was

  FParams[0] = std::clamp(state.Volume, kVolumeMin, kVolumeMax);
  FPortGuid = state.PortGuid;
  SetEffectFlags(state.EffectFlags);
  FMidiPort = std::clamp(state.MidiPort, 0, kMidiPortMax);
  FBankFile = state.BankFile;
  if (!FBankFile.empty() && !SafeFileExists(FBankFile)) {
    std::string utf8 = UTF8Encode(FBankFile);
    const char* found =
        reinterpret_cast<const char*>(SendHostMessage(hm::ResolveFile, 0, reinterpret_cast<INT_PTR>(utf8.c_str())));
    FBankFile = found ? UTF8ToString(std::string_view(found, strnlen(found, kMaxHostPath))) : UnicodeString();
  }
  for (int i = 0; i < 16; ++i) FChannels[static_cast<std::size_t>(i)].WantPatch = state.Patches[i];
  for (int i = 0; i < FInfo->NumParams; ++i) {
    std::int32_t v = ApplyParameter(i, 0, pf::Get);
    ApplyParameter(i, v, pf::Set | pf::MoveControl);
  }
  if (FEditorForm) {
    if (TCustomQuickBtn* reverb = FEditorForm->ReverbSwitch())
      reverb->SetDown((FEffectFlags & DMUS_EFFECT_REVERB) != 0);
    if (TCustomQuickBtn* chorus = FEditorForm->ChorusSwitch())
      chorus->SetDown((FEffectFlags & DMUS_EFFECT_CHORUS) != 0);
    if (TVectorDigiWheel* wheel = FEditorForm->MidiPortWheel()) wheel->SetValue(FMidiPort);
  }
  OpenSynthPort();
}

// ---------------------------------------------------------------------------
// Module

bool TestPlug_Init() {
  ZT_ASSERT_GUI();
  return true;
}
