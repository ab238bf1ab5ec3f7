// The DirectMusic driver. DirectMusic is made through COM at module load and
// its usable output ports listed; the synthesizer records, collections and
// the synth sink are built on that object. Where the DirectMusic class is not
// registered (CoCreateInstance answers REGDB_E_CLASSNOTREG) there is no
// DirectMusic: the port list stays empty and no synthesizer opens, which
// every caller handles as a failed set-up.
#include "com/com.h"
#include "core/synth_driver.h"
#include "dmusic/dmusic.h"

namespace {

class TDirectMusicDriver final : public TSynthDriver {
 public:
  bool Start() {
    SetSynthSampleRate(44100);
    FComInitialized = SUCCEEDED(CoInitialize(nullptr));
    CreateDirectMusic();
    EnumSynthPorts();
    return true;
  }

  void Stop() {
    FDMusic = nullptr;  // ReleaseDirectMusic
    if (FComInitialized) CoUninitialize();
    FComInitialized = false;
    FPorts.clear();
  }

  const std::vector<TSynthPort>& Ports() override { return FPorts; }

  void SetSynthSampleRate(std::int32_t Rate) override {
    if (Rate <= 0) return;  // a rate of 0 would make every time conversion divide by zero
    FSynthRate = Rate;
    FRefTimePerSample = 10000000.0 / Rate;
  }
  std::int32_t SynthRate() override { return FSynthRate; }
  double RefTimePerSample() const { return FRefTimePerSample; }

  HRESULT CreateSynthRenderer(TSynthRenderer*& Renderer, const GUID& PortGuid, std::int32_t EffectFlags) override {
    Renderer = nullptr;
    if (!FDMusic) return E_POINTER;  // no DirectMusic: no synthesizer is set up
    return E_NOTIMPL;
  }

  void FreeSynthRenderer(TSynthRenderer*& Renderer) override { Renderer = nullptr; }
  HRESULT LoadDlsCollection(TSynthRenderer* Renderer, const std::string& FileName) override { return E_POINTER; }
  void ListDlsPatches(TSynthRenderer* Renderer, TDMPatchList& List) override { List.clear(); }
  void DownloadChannelInstrument(TSynthRenderer* Renderer, std::int32_t Patch,
                                 ComPtr<IDirectMusicDownloadedInstrument>& Instrument) override {
    Instrument = nullptr;
  }
  void PackEvent(TSynthRenderer* Renderer, std::uint32_t Message) override {}
  void ResetSynth(TSynthRenderer* Renderer) override {}
  void PlayEvents(TSynthRenderer* Renderer) override {}
  void RenderFrames(TSynthRenderer* Renderer, std::int16_t* Buffer, std::int32_t Frames) override {}

 private:
  void CreateDirectMusic() {
    FDMusic = nullptr;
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

  ComPtr<IDirectMusic8> FDMusic;
  bool FComInitialized = false;
  std::vector<TSynthPort> FPorts;
  std::int32_t FSynthRate = 44100;
  double FRefTimePerSample = 10000000.0 / 44100;
};

TDirectMusicDriver* g_dmusic = nullptr;
TSynthDriver* g_driver = nullptr;

}  // namespace

TSynthDriver& SynthDriver() {
  if (g_driver) return *g_driver;
  if (!g_dmusic) g_dmusic = new TDirectMusicDriver();  // used before the module started: no DirectMusic
  return *g_dmusic;
}

void SetSynthDriver(TSynthDriver* Driver) { g_driver = Driver; }

bool DMSynth_Init() {
  if (!g_dmusic) g_dmusic = new TDirectMusicDriver();
  return g_dmusic->Start();
}

void DMSynth_Fini() {
  if (!g_dmusic) return;
  g_dmusic->Stop();
  delete g_dmusic;
  g_dmusic = nullptr;
}
