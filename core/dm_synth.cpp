// The DirectMusic driver. DirectMusic is made through COM at module load and
// its usable output ports listed; each instance's synthesizer is one port of
// it with our synth sink attached, a loader for DLS collections and an event
// buffer. Where DirectMusic cannot be made (CoCreateInstance answers
// REGDB_E_CLASSNOTREG, say) the port list stays empty and no synthesizer
// opens, which every caller handles as a failed set-up.

#include <cmath>
#include <cstring>
#include <new>

#include "com/com.h"
#include "core/synth_driver.h"
#include "core/synth_sink.h"
#include "dmusic/dmusic.h"
#include "runtime/gui_thread.h"
#include "runtime/win_tools.h"
#include "vcl/forms.h"
#include "vcl/sysutils.h"

namespace {

constexpr DWORD kEventBufferBytes = 16384;
constexpr std::size_t kMaxFileNameChars = DMUS_MAX_FILENAME - 1;  // and the terminator

std::int64_t RoundToInt64(double x) { return static_cast<std::int64_t>(std::nearbyint(x)); }

}  // namespace

// ---------------------------------------------------------------------------
// The synth sink

HRESULT CDirectMusicSynthSink::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDirectMusicSynthSink) {
    AddRef();
    *ppv = static_cast<IDirectMusicSynthSink*>(this);
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG CDirectMusicSynthSink::AddRef() { return FRefs.AddRefImpl(); }

ULONG CDirectMusicSynthSink::Release() {
  ULONG n = FRefs.ReleaseImpl();
  if (n == 0) delete this;
  return n;
}

// Hands the renderer its synth; until then RenderFrames and ResetSynth return without doing
// anything. With no renderer attached the call still reports success.
HRESULT CDirectMusicSynthSink::Init(IDirectMusicSynth* pSynth) {
  ZT_ASSERT_GUI();
  if (TSynthRenderer* r = FRenderer.load()) r->Synth = ComPtr<IDirectMusicSynth>(pSynth);
  return S_OK;
}

HRESULT CDirectMusicSynthSink::SetMasterClock(IReferenceClock*) { return S_OK; }

HRESULT CDirectMusicSynthSink::GetLatencyClock(IReferenceClock** ppClock) {
  if (ppClock) *ppClock = nullptr;
  return E_NOTIMPL;
}

// The flag is not read: switching off sets both counters to zero just as switching on does.
HRESULT CDirectMusicSynthSink::Activate(BOOL) {
  if (TSynthRenderer* r = FRenderer.load()) {
    r->SamplePos.store(0);
    r->RefTime.store(0);
  }
  return S_OK;
}

// Reference time counts 100 ns units, 10,000,000 to the second. At 44100 Hz a sample lasts about
// 226.76 units, so sample 441 converts to 100000, which is 10 ms. Without a renderer the driver's
// current rate stands in.
HRESULT CDirectMusicSynthSink::SampleToRefTime(LONGLONG llSampleTime, REFERENCE_TIME* prfTime) {
  if (!prfTime) return E_POINTER;
  TSynthRenderer* r = FRenderer.load();
  double perSample = r ? r->RefTimePerSample : 10000000.0 / SynthDriver().SynthRate();
  *prfTime = RoundToInt64(static_cast<double>(llSampleTime) * perSample);
  return S_OK;
}

// The inverse of SampleToRefTime, rounded to a whole sample: at 44100 Hz 100000 units give 441,
// and 1000 units give 4 (from 4.41).
HRESULT CDirectMusicSynthSink::RefTimeToSample(REFERENCE_TIME rfTime, LONGLONG* pllSampleTime) {
  if (!pllSampleTime) return E_POINTER;
  TSynthRenderer* r = FRenderer.load();
  double rate = r ? r->Rate : SynthDriver().SynthRate();
  *pllSampleTime = RoundToInt64(static_cast<double>(rfTime) * rate / 10000000.0);
  return S_OK;
}

HRESULT CDirectMusicSynthSink::SetDirectSound(LPDIRECTSOUND, LPDIRECTSOUNDBUFFER) { return S_OK; }

HRESULT CDirectMusicSynthSink::GetDesiredBufferSize(LPDWORD pdwBufferSizeInSamples) {
  if (!pdwBufferSizeInSamples) return E_POINTER;
  *pdwBufferSizeInSamples = 2048;
  return S_OK;
}

void CDirectMusicSynthSink::RenderFrames(std::int16_t* Buffer, std::int32_t Frames) {
  TSynthRenderer* r = FRenderer.load(std::memory_order_acquire);
  if (!r || !r->Synth || Frames <= 0) return;
  std::int64_t pos = r->SamplePos.load();
  // A failed render moves neither counter, so the next block asks for the same position again.
  if (FAILED(r->Synth->Render(Buffer, static_cast<DWORD>(Frames), pos))) return;
  // fetch_add keeps a reset that came in while the block rendered.
  std::int64_t now = r->SamplePos.fetch_add(Frames) + Frames;
  r->RefTime.store(RoundToInt64(static_cast<double>(now) * r->RefTimePerSample));
}

const char* SynthErrorText(HRESULT Code) {
  switch (static_cast<std::uint32_t>(Code)) {
    case 0: return "No error occurred.";
    case 0x80004005: return "An undetermined error occurred inside the Direct3D subsystem.";
    case 0x8007000E: return "Direct3D could not allocate sufficient memory to complete the call.";
    case 0x80070057: return "An invalid parameter was passed to the returning function";
    case 0x8876017C: return "Direct3D does not have enough display memory to perform the operation.";
    case 0x88760818: return "The pixel format of the texture surface is not valid.";
    case 0x88760819: return "The device does not support a specified texture-blending operation for color values.";
    case 0x8876081A: return "The device does not support a specified texture-blending argument for color values.";
    case 0x8876081B: return "The device does not support a specified texture-blending operation for the alpha channel.";
    case 0x8876081C: return "The device does not support a specified texture-blending argument for the alpha channel.";
    case 0x8876081D: return "The application is requesting more texture-filtering operations than the device";
    case 0x8876081E: return "The current texture filters cannot be used together.";
    case 0x8876081F: return "The device does not support the specified texture factor value.";
    case 0x88760821: return "The currently set render states cannot be used together.";
    case 0x88760822: return "The device does not support the specified texture filter.";
    case 0x88760826:
      return "The current textures cannot be used simultaneously. This generally occurs when a multitexture device "
             "requires that all palletized textures simultaneously enabled also share the same palette.";
    case 0x88760827: return "Internal driver error.";
    case 0x88760866: return "The requested item was not found.";
    case 0x88760867: return "There is more data available than the specified buffer size can hold.";
    case 0x88760868:
      return "The device is lost and cannot be restored at the current time, so rendering is not possible.";
    case 0x88760869: return "The device cannot be reset.";
    case 0x8876086A: return "This device does not support the queried technique.";
    case 0x8876086B: return "The requested device type is not valid.";
    case 0x8876086C: return "The method call is invalid. For example, a method's parameter may have an invalid value.";
    default: return "Unrecognized Error";
  }
}

std::uint64_t DroppedSynthEvents(const TSynthRenderer* Renderer) {
  return Renderer ? Renderer->GuiEvents.Drops() + Renderer->MidiEvents.Drops() : 0;
}

// Gives messages that end sound or reset controllers a key of their own, and -1 to the rest. Notes
// take keys 0..2047 (channel x 128 + note), controllers 2048..2127 (five slots per channel).
// Note-off for note 60 on the second channel (status 0x81) gives 1 x 128 + 60 = 188.
int VitalMidiKey(DWORD Message) {
  const int status = static_cast<int>(Message & 0xFF), d1 = static_cast<int>((Message >> 8) & 0x7F),
            d2 = static_cast<int>((Message >> 16) & 0x7F), ch = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80: return ch * 128 + d1;
    // In MIDI a note-on with velocity 0 is a note-off, so it shares the key of status 0x80.
    case 0x90: return d2 == 0 ? ch * 128 + d1 : -1;
    case 0xB0: {
      // Controllers 123 to 127 share slot 2, and the two pedals count only when let go (value
      // below 64). Controller 64 with value 0 on channel index 2 gives 2048 + 2 x 5 + 3 = 2061;
      // with value 127 it gives -1.
      int slot = d1 == 120               ? 0
                 : d1 == 121             ? 1
                 : d1 >= 123             ? 2
                 : (d1 == 64 && d2 < 64) ? 3
                 : (d1 == 66 && d2 < 64) ? 4
                                         : -1;
      return slot < 0 ? -1 : 16 * 128 + ch * 5 + slot;
    }
    default: return -1;
  }
}

// ---------------------------------------------------------------------------
// The driver

namespace {

class TDirectMusicDriver final : public TSynthDriver {
 public:
  bool Start() {
    SetSynthSampleRate(44100);
    // S_FALSE, meaning COM was already up on this thread, counts as success here and needs its own
    // CoUninitialize; a failed call must not be balanced by one.
    FComInitialized = SUCCEEDED(CoInitialize(nullptr));
    zt::platform::RegisterDirectMusic();
    CreateDirectMusic();
    EnumSynthPorts();
    return true;
  }

  void Stop() {
    FDMusic = nullptr;  // ReleaseDirectMusic
    // The interface has to be released before this call, since COM may unload the library behind
    // it.
    if (FComInitialized) CoUninitialize();
    FComInitialized = false;
    FPorts.clear();
  }

  const std::vector<TSynthPort>& Ports() override { return FPorts; }

  void SetSynthSampleRate(std::int32_t Rate) override {
    if (Rate <= 0) return;  // a rate of 0 would make every time conversion divide by zero
    // Renderers already made keep their rate; each copies this value in CreateSynthRenderer.
    FSynthRate = Rate;
  }
  std::int32_t SynthRate() override { return FSynthRate; }

  HRESULT CreateSynthRenderer(TSynthRenderer*& Renderer, const GUID& PortGuid, std::int32_t EffectFlags) override {
    Renderer = nullptr;
    if (!FDMusic) return E_POINTER;  // no DirectMusic: no synthesizer is set up
    auto* r = new (std::nothrow) TSynthRenderer();
    if (!r) return E_OUTOFMEMORY;
    r->Rate = FSynthRate;
    r->RefTimePerSample = 10000000.0 / r->Rate;
    // PackEvent compares against this thread to choose the queue, so events from the thread that
    // creates the renderer count as GUI events.
    r->Owner = std::this_thread::get_id();
    HRESULT hr = SetUp(*r, PortGuid, EffectFlags);
    if (FAILED(hr)) {
      FreeSynthRenderer(r);
      return hr;
    }
    Renderer = r;
    return hr;
  }

  void FreeSynthRenderer(TSynthRenderer*& Renderer) override {
    TSynthRenderer* r = Renderer;
    Renderer = nullptr;
    if (!r) return;
    // The sink is reference counted and may outlive the record while the port still holds it, so
    // its link back is cut before anything is released.
    if (r->Sink) r->Sink->Detach();
    r->Loader = nullptr;
    r->Collection = nullptr;
    r->KsControl = nullptr;
    r->Synth = nullptr;
    r->Buffer = nullptr;
    r->Port = nullptr;
    if (r->Sink) r->Sink->Release();
    r->Sink = nullptr;
    delete r;
  }

  HRESULT LoadDlsCollection(TSynthRenderer* Renderer, const std::string& FileName) override {
    if (!Renderer || !Renderer->Loader) return E_POINTER;
    DMUS_OBJECTDESC desc{};
    desc.dwSize = sizeof desc;
    desc.guidClass = CLSID_DirectMusicCollection;
    // The old collection goes first, so after any failure below none is loaded: ListDlsPatches
    // then returns an empty list and DownloadChannelInstrument only unloads.
    Renderer->Collection = nullptr;
    if (!FileName.empty()) {
      UnicodeString name = UTF8ToString(FileName);
      // A longer name would be cut and could name another file.
      if (name.size() > kMaxFileNameChars) return DMUS_E_LOADER_BADPATH;
      // No terminator is copied; desc was zeroed and the length check leaves room for at least one
      // zero after the name.
      std::memcpy(desc.wszFileName, name.data(), name.size() * sizeof(WCHAR));
      desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME | DMUS_OBJ_FULLPATH;
    } else {
      desc.guidObject = GUID_DefaultGMCollection;
      desc.dwValidData = DMUS_OBJ_OBJECT | DMUS_OBJ_CLASS;
    }
    HRESULT hr =
        Renderer->Loader->GetObject(&desc, IID_IDirectMusicCollection, Renderer->Collection.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) Renderer->Collection = nullptr;
    return hr;
  }

  void ListDlsPatches(TSynthRenderer* Renderer, TDMPatchList& List) override {
    List.clear();
    if (!Renderer || !Renderer->Collection) return;
    for (DWORD index = 0;; ++index) {
      DWORD patch = 0;
      WCHAR name[256] = {};
      // EnumInstrument marks the end with S_FALSE, which SUCCEEDED would let through, so the test
      // is for S_OK itself.
      if (Renderer->Collection->EnumInstrument(index, &patch, name, 256) != S_OK) break;
      std::size_t len = 0;
      while (len < 255 && name[len]) ++len;
      List.push_back(TDMPatch{static_cast<std::int32_t>(patch), StringToAnsi(std::u16string_view(name, len))});
    }
  }

  void DownloadChannelInstrument(TSynthRenderer* Renderer, std::int32_t Patch,
                                 ComPtr<IDirectMusicDownloadedInstrument>& Instrument) override {
    if (!Renderer || !Renderer->Port) {
      Instrument = nullptr;
      return;
    }
    if (Instrument) {
      // Unloading comes first and needs the port that downloaded the instrument. From here
      // Instrument stays null unless the download at the end succeeds, so null tells the caller
      // that no instrument is loaded.
      Renderer->Port->UnloadInstrument(Instrument.Get());
      Instrument = nullptr;
    }
    if (!Renderer->Collection) return;
    ComPtr<IDirectMusicInstrument> found;
    if (FAILED(Renderer->Collection->GetInstrument(static_cast<DWORD>(Patch), found.ReleaseAndGetAddressOf())) ||
        !found)
      return;
    Renderer->Port->DownloadInstrument(found.Get(), Instrument.ReleaseAndGetAddressOf(), nullptr, 0);
  }

  bool PackEvent(TSynthRenderer* Renderer, std::uint32_t Message) override {
    if (!Renderer) return false;
    TSynthEvent e{Renderer->RefTime.load(), Message};
    // The owner thread and other threads never push into the same queue. PlayEvents empties
    // GuiEvents first, so events of the two queues are not merged by arrival.
    TSynthEventQueue& queue = std::this_thread::get_id() == Renderer->Owner ? Renderer->GuiEvents
                                                                            : Renderer->MidiEvents;
    return queue.Push(e, VitalMidiKey(Message));
  }

  void ResetSynth(TSynthRenderer* Renderer) override {
    if (!Renderer || !Renderer->Synth) return;
    // The queues are left alone, so events still waiting are played by the next PlayEvents after
    // the reset.
    Renderer->Synth->Activate(FALSE);
    Renderer->Synth->Activate(TRUE);
  }

  // Returns true when something had to be left for a later block, and false when nothing is
  // waiting or the renderer is incomplete.
  bool PlayEvents(TSynthRenderer* Renderer) override {
    if (!Renderer || !Renderer->Buffer || !Renderer->Port) return false;
    TSynthRenderer& r = *Renderer;
    // Every event waiting now sounds at the first frame of this block: it is
    // packed at the time this block starts (an event packed before a reset
    // would otherwise carry a time far ahead of the restarted position).
    REFERENCE_TIME now = r.RefTime.load();
    // The port takes a buffer whole or not at all; one it refused is played
    // again before anything newer, and what it cannot take yet waits in the
    // queues for the next block.
    auto play = [&] {
      // Only DMUS_E_BUFFER_FULL counts as a refusal. After any other result the buffer is emptied,
      // so its events are not sent twice.
      if (r.Port->PlayBuffer(r.Buffer.Get()) == DMUS_E_BUFFER_FULL) return false;
      r.Buffer->Flush();
      return true;
    };
    // BufferHeld means the buffer still carries events the port refused earlier. If it refuses
    // again, nothing is taken from the queues.
    if (r.BufferHeld && !play()) return true;
    r.BufferHeld = false;
    bool packed = false;
    for (TSynthEventQueue* queue : {&r.GuiEvents, &r.MidiEvents}) {
      while (const TSynthEvent* e = queue->Front()) {
        HRESULT hr = r.Buffer->PackStructured(now, 0, e->Message);
        // Full with packed set means earlier events fill the buffer: send them and try this one
        // again. Full with packed unset means the event does not fit even an empty buffer; it
        // falls through and is dropped, since retrying would loop forever.
        if (hr == DMUS_E_BUFFER_FULL && packed) {
          if (!play()) {
            r.BufferHeld = true;
            return true;
          }
          packed = false;
          continue;  // the same event, into the empty buffer
        }
        // Popped whatever PackStructured answered: an event it rejects is dropped, and packed
        // records whether the buffer holds anything to send.
        queue->Pop();
        packed |= SUCCEEDED(hr);
      }
    }
    if (packed && !play()) {
      r.BufferHeld = true;
      return true;
    }
    return false;
  }

  void RenderFrames(TSynthRenderer* Renderer, std::int16_t* Buffer, std::int32_t Frames) override {
    if (Renderer && Renderer->Sink) Renderer->Sink->RenderFrames(Buffer, Frames);
  }

 private:
  void CreateDirectMusic() {
    FDMusic = nullptr;
    // The result is not tested because failure leaves FDMusic null, which is what
    // CreateSynthRenderer and EnumSynthPorts check.
    CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IDirectMusic8,
                     FDMusic.ReleaseAndGetVoidAddress());
  }

  // The output ports of a DLS software synthesizer, in enumeration order.
  void EnumSynthPorts() {
    FPorts.clear();
    if (!FDMusic) return;
    for (DWORD index = 0;; ++index) {
      DMUS_PORTCAPS caps{};
      caps.dwSize = sizeof caps;
      if (FDMusic->EnumPort(index, &caps) != S_OK) break;
      bool usable = caps.dwClass == DMUS_PC_OUTPUTCLASS && (caps.dwFlags & DMUS_PC_DLS) &&
                    (caps.dwFlags & DMUS_PC_SOFTWARESYNTH) && !(caps.dwFlags & DMUS_PC_EXTERNAL);
      if (!usable) continue;
      std::size_t len = 0;
      while (len < DMUS_MAX_DESCRIPTION && caps.wszDescription[len]) ++len;
      FPorts.push_back(TSynthPort{caps.guidPort, UnicodeString(caps.wszDescription, len)});
    }
  }

  // Steps 2 to 10 of the set-up; the caller frees the record on failure.
  HRESULT SetUp(TSynthRenderer& R, const GUID& PortGuid, std::int32_t EffectFlags) {
    HRESULT hr = FDMusic->SetDirectSound(nullptr, nullptr);
    if (FAILED(hr)) return hr;

    DMUS_PORTPARAMS8 params{};
    params.dwSize = sizeof params;
    // The port reads only the fields flagged here. CreatePort may answer S_FALSE when it had to
    // adjust one of them, and the FAILED test lets that pass.
    params.dwValidParams = DMUS_PORTPARAMS_VOICES | DMUS_PORTPARAMS_CHANNELGROUPS | DMUS_PORTPARAMS_AUDIOCHANNELS |
                           DMUS_PORTPARAMS_SAMPLERATE | DMUS_PORTPARAMS_EFFECTS | DMUS_PORTPARAMS_SHARE;
    params.dwVoices = 1000;
    params.dwChannelGroups = 1;
    params.dwAudioChannels = 2;
    params.dwSampleRate = static_cast<DWORD>(R.Rate);
    params.dwEffectFlags = static_cast<DWORD>(EffectFlags);
    params.fShare = static_cast<BOOL>(0xFFFFFFFFu);
    params.dwFeatures = 0;
    hr = FDMusic->CreatePort(PortGuid, &params, R.Port.ReleaseAndGetAddressOf(), nullptr);
    if (FAILED(hr)) return hr;

    R.Sink = new (std::nothrow) CDirectMusicSynthSink(&R);
    if (!R.Sink) return E_OUTOFMEMORY;

    hr = R.Port.As(IID_IKsControl, R.KsControl);
    if (FAILED(hr)) return hr;

    KSPROPERTY prop{GUID_DMUS_PROP_SetSynthSink, 0, KSPROPERTY_TYPE_SET};
    // The property's data is the interface pointer itself, so the call gets the address of a
    // pointer typed as the interface, along with the size of a pointer.
    IDirectMusicSynthSink* sink = R.Sink;
    ULONG returned = 0;
    hr = R.KsControl->KsProperty(&prop, sizeof prop, &sink, sizeof sink, &returned);
    if (FAILED(hr)) {
      // E_POINTER is named here because SynthErrorText has no entry for it and would answer
      // "Unrecognized Error".
      UnicodeString text = hr == E_POINTER ? UnicodeString(u"E_POINTER") : UTF8ToString(SynthErrorText(hr));
      HintMessageBox(text, MB_ICONHAND);
      return hr;
    }

    hr = CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                          IID_IDirectMusicLoader8, R.Loader.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;

    DMUS_BUFFERDESC bd{sizeof(DMUS_BUFFERDESC), 0, KSDATAFORMAT_SUBTYPE_DIRECTMUSIC, kEventBufferBytes};
    hr = FDMusic->CreateMusicBuffer(&bd, R.Buffer.ReleaseAndGetAddressOf(), nullptr);
    if (FAILED(hr)) return hr;
    R.Buffer->Flush();
    // Activation comes last, so that the port does not start before its sink and the event buffer
    // are in place.
    return R.Port->Activate(TRUE);
  }

  ComPtr<IDirectMusic8> FDMusic;
  bool FComInitialized = false;
  std::vector<TSynthPort> FPorts;
  std::int32_t FSynthRate = 44100;
};

// g_dmusic is created and deleted here; g_driver is a replacement set from outside, which takes
// precedence and is never deleted here.
TDirectMusicDriver* g_dmusic = nullptr;
TSynthDriver* g_driver = nullptr;

}  // namespace

TSynthDriver& SynthDriver() {
  if (g_driver) return *g_driver;
  // DMSynth_Init later starts this same object, so a reference taken early stays valid until
  // DMSynth_Fini.
  if (!g_dmusic) g_dmusic = new TDirectMusicDriver();  // used before the module started: no DirectMusic
  return *g_dmusic;
}

// Null brings the built-in driver back. The caller keeps ownership and must clear the pointer
// before its driver goes away.
void SetSynthDriver(TSynthDriver* Driver) {
  ZT_ASSERT_GUI();
  g_driver = Driver;
}

bool DMSynth_Init() {
  ZT_ASSERT_GUI();
  if (!g_dmusic) g_dmusic = new TDirectMusicDriver();
  return g_dmusic->Start();
}

void DMSynth_Fini() {
  ZT_ASSERT_GUI();
  if (!g_dmusic) return;
  // Stop has to run before the delete: the class declares no destructor that would call
  // CoUninitialize.
  g_dmusic->Stop();
  delete g_dmusic;
  g_dmusic = nullptr;
}
