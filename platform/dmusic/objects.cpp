// The COM objects of the stand-in: DirectMusic, music buffers, the port with
// its property interface, the port's synthesizer, downloaded instruments,
// collections with their instruments, and the loader.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "dmusic/internal.h"

namespace zt::platform::dmusic {

#define ZT_COM_REFCOUNT                                                    \
  ULONG STDMETHODCALLTYPE AddRef() override { return FRefs.AddRefImpl(); } \
  ULONG STDMETHODCALLTYPE Release() override {                             \
    ULONG n = FRefs.ReleaseImpl();                                         \
    if (n == 0) delete this;                                               \
    return n;                                                              \
  }

namespace {

// Hands out Object as the interface asked for, or E_NOINTERFACE.
template <typename I>
HRESULT Give(I* Object, void** Out) {
  Object->AddRef();
  *Out = Object;
  return S_OK;
}

// ---------------------------------------------------------------------------

class BufferImpl final : public IDirectMusicBuffer {
 public:
  explicit BufferImpl(DWORD Capacity) : FData(Capacity, 0) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectMusicBuffer || riid == IID_ZtBufferImpl) return Give(this, ppv);
    return E_NOINTERFACE;
  }
  ZT_COM_REFCOUNT

  HRESULT STDMETHODCALLTYPE Flush() override {
    std::lock_guard<std::mutex> guard(FLock);
    FUsed = FRead = 0;
    FStart = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TotalTime(LPREFERENCE_TIME prtTime) override {
    if (!prtTime) return E_POINTER;
    std::lock_guard<std::mutex> guard(FLock);
    REFERENCE_TIME last = 0;
    for (DWORD pos = 0; FUsed - pos >= sizeof(DMUS_EVENTHEADER);) {
      DMUS_EVENTHEADER h;
      std::memcpy(&h, FData.data() + pos, sizeof h);
      last = std::max(last, h.rtDelta);
      pos += DMUS_EVENT_SIZE(h.cbEvent);
    }
    *prtTime = last;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PackStructured(REFERENCE_TIME rt, DWORD dwChannelGroup, DWORD dwChannelMessage) override {
    return Pack(rt, dwChannelGroup, DMUS_EVENT_STRUCTURED, &dwChannelMessage, sizeof(DWORD));
  }
  HRESULT STDMETHODCALLTYPE PackUnstructured(REFERENCE_TIME rt, DWORD dwChannelGroup, DWORD cb, LPBYTE lpb) override {
    if (!lpb && cb) return E_POINTER;
    return Pack(rt, dwChannelGroup, 0, lpb, cb);
  }
  HRESULT STDMETHODCALLTYPE ResetReadPtr() override {
    std::lock_guard<std::mutex> guard(FLock);
    FRead = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNextEvent(LPREFERENCE_TIME prt, LPDWORD pdwChannelGroup, LPDWORD pdwLength,
                                         LPBYTE* ppData) override {
    std::lock_guard<std::mutex> guard(FLock);
    if (FUsed - FRead < sizeof(DMUS_EVENTHEADER)) return S_FALSE;
    DMUS_EVENTHEADER h;
    std::memcpy(&h, FData.data() + FRead, sizeof h);
    if (prt) *prt = FStart + h.rtDelta;
    if (pdwChannelGroup) *pdwChannelGroup = h.dwChannelGroup;
    if (pdwLength) *pdwLength = h.cbEvent;
    if (ppData) *ppData = FData.data() + FRead + sizeof h;
    FRead += DMUS_EVENT_SIZE(h.cbEvent);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRawBufferPtr(LPBYTE* ppData) override {
    if (!ppData) return E_POINTER;
    *ppData = FData.data();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStartTime(LPREFERENCE_TIME prt) override {
    if (!prt) return E_POINTER;
    std::lock_guard<std::mutex> guard(FLock);
    *prt = FStart;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetUsedBytes(LPDWORD pcb) override {
    if (!pcb) return E_POINTER;
    std::lock_guard<std::mutex> guard(FLock);
    *pcb = FUsed;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMaxBytes(LPDWORD pcb) override {
    if (!pcb) return E_POINTER;
    *pcb = static_cast<DWORD>(FData.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBufferFormat(LPGUID pGuidFormat) override {
    if (!pGuidFormat) return E_POINTER;
    *pGuidFormat = KSDATAFORMAT_SUBTYPE_DIRECTMUSIC;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetStartTime(REFERENCE_TIME rt) override {
    std::lock_guard<std::mutex> guard(FLock);
    FStart = rt;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetUsedBytes(DWORD cb) override {
    std::lock_guard<std::mutex> guard(FLock);
    if (cb > FData.size()) return DMUS_E_BUFFER_FULL;
    FUsed = cb;
    return S_OK;
  }

  // [any] Queues every event into the engine, atomically against packing.
  HRESULT PlayInto(SynthEngine& Engine) {
    std::lock_guard<std::mutex> guard(FLock);
    return Engine.QueueBuffer(FStart, FData.data(), FUsed);
  }

 private:
  HRESULT Pack(REFERENCE_TIME rt, DWORD Group, DWORD Flags, const void* Bytes, DWORD Count) {
    std::lock_guard<std::mutex> guard(FLock);
    if (Count > FData.size()) return DMUS_E_BUFFER_FULL;
    DWORD need = DMUS_EVENT_SIZE(Count);
    if (need > FData.size() - FUsed) return DMUS_E_BUFFER_FULL;
    if (FUsed == 0) FStart = rt;  // the first event sets the start time
    DMUS_EVENTHEADER h{Count, Group, rt - FStart, Flags};
    BYTE* at = FData.data() + FUsed;
    std::memset(at, 0, need);
    std::memcpy(at, &h, sizeof h);
    if (Count) std::memcpy(at + sizeof h, Bytes, Count);
    FUsed += need;
    return S_OK;
  }

  ComRefCount FRefs;
  std::mutex FLock;
  std::vector<BYTE> FData;
  DWORD FUsed = 0;
  DWORD FRead = 0;
  REFERENCE_TIME FStart = 0;
};

// ---------------------------------------------------------------------------

class InstrumentImpl final : public IDirectMusicInstrument {
 public:
  InstrumentImpl(InstrumentSource Source, DWORD Patch) : FSource(std::move(Source)), FPatch(Patch) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectMusicInstrument || riid == IID_ZtInstrumentImpl)
      return Give(this, ppv);
    return E_NOINTERFACE;
  }
  ZT_COM_REFCOUNT

  HRESULT STDMETHODCALLTYPE GetPatch(DWORD* pdwPatch) override {
    if (!pdwPatch) return E_POINTER;
    *pdwPatch = FPatch.load();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPatch(DWORD dwPatch) override {
    if (dwPatch & ~(F_INSTRUMENT_DRUMS | 0x007F7F7Fu)) return DMUS_E_INVALIDPATCH;
    FPatch = dwPatch;
    return S_OK;
  }

  const InstrumentSource& Source() const { return FSource; }
  DWORD Patch() const { return FPatch.load(); }

 private:
  ComRefCount FRefs;
  InstrumentSource FSource;
  std::atomic<DWORD> FPatch;
};

// ---------------------------------------------------------------------------

class CollectionImpl final : public IDirectMusicCollection {
 public:
  struct Item {
    DWORD Patch;
    std::u16string Name;
    InstrumentSource Source;
  };

  explicit CollectionImpl(std::vector<Item> Items) : FItems(std::move(Items)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectMusicCollection) return Give(this, ppv);
    return E_NOINTERFACE;
  }
  ZT_COM_REFCOUNT

  HRESULT STDMETHODCALLTYPE GetInstrument(DWORD dwPatch, IDirectMusicInstrument** ppInstrument) override {
    if (!ppInstrument) return E_POINTER;
    *ppInstrument = nullptr;
    for (const Item& item : FItems)
      if (item.Patch == dwPatch) {
        auto* inst = new (std::nothrow) InstrumentImpl(item.Source, item.Patch);
        if (!inst) return E_OUTOFMEMORY;
        *ppInstrument = inst;
        return S_OK;
      }
    return DMUS_E_INVALIDPATCH;
  }
  HRESULT STDMETHODCALLTYPE EnumInstrument(DWORD dwIndex, DWORD* pdwPatch, LPWSTR pwszName, DWORD dwNameLen) override {
    if (!pdwPatch) return E_POINTER;
    if (dwIndex >= FItems.size()) return S_FALSE;
    const Item& item = FItems[dwIndex];
    *pdwPatch = item.Patch;
    if (pwszName && dwNameLen) {
      std::size_t n = std::min<std::size_t>(item.Name.size(), dwNameLen - 1);
      std::copy_n(item.Name.data(), n, pwszName);
      pwszName[n] = 0;
    }
    return S_OK;
  }

 private:
  ComRefCount FRefs;
  std::vector<Item> FItems;
};

HRESULT OpenCollection(const std::string& Path, IDirectMusicCollection*& Out) {
  std::vector<CollectionImpl::Item> items;
  HRESULT hr;
  // Each reader checks the file's structure itself.
  if (IsSoundFontFile(Path)) {
    std::shared_ptr<const Sf2Data> data;
    hr = LoadSf2File(Path, data);
    if (FAILED(hr)) return hr;
    for (std::size_t i = 0; i < data->Presets.size(); ++i)
      items.push_back({data->Presets[i].Patch, CodePageToUtf16(data->Presets[i].Name), {nullptr, data, i}});
  } else {
    // Also the errors: the DLS reader names them.
    std::shared_ptr<const DlsData> data;
    hr = LoadDlsFile(Path, data);
    if (FAILED(hr)) return hr;
    for (std::size_t i = 0; i < data->Instruments.size(); ++i)
      items.push_back({data->Instruments[i].Patch, CodePageToUtf16(data->Instruments[i].Name), {data, nullptr, i}});
  }
  auto* collection = new (std::nothrow) CollectionImpl(std::move(items));
  if (!collection) return E_OUTOFMEMORY;
  Out = collection;
  return S_OK;
}

// ---------------------------------------------------------------------------

class DownloadedImpl final : public IDirectMusicDownloadedInstrument {
 public:
  DownloadedImpl(std::weak_ptr<SynthEngine> Engine, std::uint64_t Seq) : FEngine(std::move(Engine)), FSeq(Seq) {}
  ~DownloadedImpl() {
    // Letting go of a downloaded instrument unloads it, if its port still exists.
    if (!FUnloaded.exchange(true))
      if (auto engine = FEngine.lock()) engine->Unload(FSeq);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectMusicDownloadedInstrument || riid == IID_ZtDownloadedImpl)
      return Give(this, ppv);
    return E_NOINTERFACE;
  }
  ZT_COM_REFCOUNT

  // [any] Unloads from Engine when this instrument was downloaded there.
  HRESULT UnloadFrom(const SynthEngine* Engine) {
    auto engine = FEngine.lock();
    if (!engine || engine.get() != Engine) return DMUS_E_NOT_DOWNLOADED_TO_PORT;
    if (FUnloaded.exchange(true)) return DMUS_E_NOT_DOWNLOADED_TO_PORT;
    HRESULT hr = engine->Unload(FSeq);
    if (FAILED(hr) && hr != DMUS_E_NOT_DOWNLOADED_TO_PORT) FUnloaded = false;
    return hr;
  }

 private:
  ComRefCount FRefs;
  std::weak_ptr<SynthEngine> FEngine;
  std::uint64_t FSeq;
  std::atomic<bool> FUnloaded{false};
};

// ---------------------------------------------------------------------------

class SynthImpl final : public IDirectMusicSynth {
 public:
  explicit SynthImpl(std::shared_ptr<SynthEngine> Engine) : FEngine(std::move(Engine)) {}
  ~SynthImpl() { Detach(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectMusicSynth) return Give(this, ppv);
    return E_NOINTERFACE;
  }
  ZT_COM_REFCOUNT

  HRESULT STDMETHODCALLTYPE Open(LPDMUS_PORTPARAMS) override { return DMUS_E_ALREADYOPEN; }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetNumChannelGroups(DWORD dwGroups) override {
    return dwGroups == FEngine->Params().ChannelGroups ? S_OK : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Download(LPHANDLE, LPVOID, LPBOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unload(HANDLE, HRESULT (*)(HANDLE, HANDLE), HANDLE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PlayBuffer(REFERENCE_TIME rt, LPBYTE pbBuffer, DWORD cbBuffer) override {
    if (!pbBuffer && cbBuffer) return E_POINTER;
    return FEngine->QueueBuffer(rt, pbBuffer, cbBuffer);
  }
  HRESULT STDMETHODCALLTYPE GetRunningStats(LPDMUS_SYNTHSTATS pStats) override {
    if (!pStats) return E_POINTER;
    if (pStats->dwSize < sizeof(DMUS_SYNTHSTATS)) return E_INVALIDARG;
    pStats->dwValidStats = 1;  // DMUS_SYNTHSTATS_VOICES
    pStats->dwVoices = FEngine->ActiveVoices();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPortCaps(LPDMUS_PORTCAPS pCaps) override {
    if (!pCaps) return E_POINTER;
    if (pCaps->dwSize < sizeof(DMUS_PORTCAPS)) return E_INVALIDARG;
    PortCapsAt(0, *pCaps);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMasterClock(IReferenceClock*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetLatencyClock(IReferenceClock** ppClock) override {
    if (ppClock) *ppClock = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Activate(BOOL fEnable) override {
    std::lock_guard<std::mutex> guard(FLock);
    if (fEnable) {
      if (FActive) return S_FALSE;
      IDirectMusicSynthSink* sink = FSink.load();
      if (!sink) return DMUS_E_NOSYNTHSINK;
      HRESULT hr = sink->Activate(TRUE);
      if (FAILED(hr)) return hr;
      FActive = true;
      return S_OK;
    }
    if (!FActive) return S_FALSE;
    FActive = false;
    FEngine->QueueSoundsOff();
    if (IDirectMusicSynthSink* sink = FSink.load()) sink->Activate(FALSE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSynthSink(IDirectMusicSynthSink* pSynthSink) override {
    IDirectMusicSynthSink* old;
    {
      std::lock_guard<std::mutex> guard(FLock);
      if (FActive) return DMUS_E_SYNTHACTIVE;
      if (pSynthSink) pSynthSink->AddRef();
      old = FSink.exchange(pSynthSink);
    }
    if (old) old->Release();
    if (!pSynthSink) return S_OK;
    HRESULT hr = pSynthSink->Init(this);
    if (FAILED(hr)) {
      std::lock_guard<std::mutex> guard(FLock);
      if (FSink.compare_exchange_strong(pSynthSink, nullptr)) pSynthSink->Release();
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Render(short* pBuffer, DWORD dwLength, LONGLONG llPosition) override {
    if (!pBuffer && dwLength) return E_POINTER;
    if (!FActive.load(std::memory_order_acquire)) return DMUS_E_SYNTHINACTIVE;
    if (dwLength) FEngine->Render(pBuffer, dwLength, llPosition, FSink.load(std::memory_order_acquire));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetChannelPriority(DWORD, DWORD, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetChannelPriority(DWORD, DWORD, LPDWORD pdwPriority) override {
    if (!pdwPriority) return E_POINTER;
    *pdwPriority = 0x40000000;  // DAUD_STANDARD_VOICE_PRIORITY
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX pWaveFormatEx, LPDWORD pdwWaveFormatExSize) override {
    if (!pdwWaveFormatExSize) return E_POINTER;
    if (!pWaveFormatEx) {
      *pdwWaveFormatExSize = sizeof(WAVEFORMATEX);
      return S_OK;
    }
    if (*pdwWaveFormatExSize < sizeof(WAVEFORMATEX)) return E_INVALIDARG;
    DWORD rate = FEngine->Params().SampleRate;
    *pWaveFormatEx = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0};
    *pdwWaveFormatExSize = sizeof(WAVEFORMATEX);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAppend(DWORD* pdwAppend) override {
    if (!pdwAppend) return E_POINTER;
    *pdwAppend = 0;
    return S_OK;
  }

  // [any] For the port's final release: inactive, and the sink is let go
  // without another call to it.
  void Detach() {
    IDirectMusicSynthSink* old;
    {
      std::lock_guard<std::mutex> guard(FLock);
      FActive = false;
      old = FSink.exchange(nullptr);
    }
    if (old) old->Release();
  }

  const std::shared_ptr<SynthEngine>& Engine() const { return FEngine; }

 private:
  ComRefCount FRefs;
  std::shared_ptr<SynthEngine> FEngine;
  std::mutex FLock;  // activation and the sink
  std::atomic<bool> FActive{false};
  std::atomic<IDirectMusicSynthSink*> FSink{nullptr};
};

// ---------------------------------------------------------------------------

class PortImpl final : public IDirectMusicPort, public IKsControl {
 public:
  explicit PortImpl(SynthImpl* Synth) : FSynth(Synth) { FSynth->AddRef(); }
  ~PortImpl() {
    FSynth->Detach();
    FSynth->Release();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectMusicPort) return Give(static_cast<IDirectMusicPort*>(this), ppv);
    if (riid == IID_IKsControl) return Give(static_cast<IKsControl*>(this), ppv);
    return E_NOINTERFACE;
  }
  ZT_COM_REFCOUNT

  // IDirectMusicPort
  HRESULT STDMETHODCALLTYPE PlayBuffer(LPDIRECTMUSICBUFFER pBuffer) override {
    if (!pBuffer) return E_POINTER;
    ComPtr<IDirectMusicBuffer> own;
    if (SUCCEEDED(pBuffer->QueryInterface(IID_ZtBufferImpl, own.ReleaseAndGetVoidAddress())))
      return static_cast<BufferImpl*>(own.Get())->PlayInto(*FSynth->Engine());
    // Someone else's buffer: read its raw data.
    LPBYTE data = nullptr;
    DWORD used = 0;
    REFERENCE_TIME start = 0;
    if (FAILED(pBuffer->GetRawBufferPtr(&data)) || FAILED(pBuffer->GetUsedBytes(&used)) ||
        FAILED(pBuffer->GetStartTime(&start)))
      return E_INVALIDARG;
    return FSynth->Engine()->QueueBuffer(start, data, used);
  }
  HRESULT STDMETHODCALLTYPE SetReadNotificationHandle(HANDLE) override { return DMUS_E_PORT_NOT_CAPTURE; }
  HRESULT STDMETHODCALLTYPE Read(LPDIRECTMUSICBUFFER) override { return DMUS_E_PORT_NOT_CAPTURE; }
  HRESULT STDMETHODCALLTYPE DownloadInstrument(IDirectMusicInstrument* pInstrument,
                                               IDirectMusicDownloadedInstrument** ppDownloaded,
                                               DMUS_NOTERANGE* pNoteRanges, DWORD dwNumNoteRanges) override {
    if (!pInstrument || !ppDownloaded) return E_POINTER;
    *ppDownloaded = nullptr;
    if (dwNumNoteRanges && !pNoteRanges) return E_POINTER;
    ComPtr<IDirectMusicInstrument> own;
    if (FAILED(pInstrument->QueryInterface(IID_ZtInstrumentImpl, own.ReleaseAndGetVoidAddress())))
      return DMUS_E_BADINSTRUMENT;
    auto* inst = static_cast<InstrumentImpl*>(own.Get());
    std::uint64_t seq = 0;
    HRESULT hr = FSynth->Engine()->Download(inst->Source(), inst->Patch(), seq);
    if (FAILED(hr)) return hr;
    auto* d = new (std::nothrow) DownloadedImpl(FSynth->Engine(), seq);
    if (!d) {
      FSynth->Engine()->Unload(seq);
      return E_OUTOFMEMORY;
    }
    *ppDownloaded = d;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnloadInstrument(IDirectMusicDownloadedInstrument* pDownloaded) override {
    if (!pDownloaded) return E_POINTER;
    ComPtr<IDirectMusicDownloadedInstrument> own;
    if (FAILED(pDownloaded->QueryInterface(IID_ZtDownloadedImpl, own.ReleaseAndGetVoidAddress())))
      return DMUS_E_NOT_DOWNLOADED_TO_PORT;
    return static_cast<DownloadedImpl*>(own.Get())->UnloadFrom(FSynth->Engine().get());
  }
  HRESULT STDMETHODCALLTYPE GetLatencyClock(IReferenceClock** ppClock) override {
    return FSynth->GetLatencyClock(ppClock);
  }
  HRESULT STDMETHODCALLTYPE GetRunningStats(LPDMUS_SYNTHSTATS pStats) override {
    return FSynth->GetRunningStats(pStats);
  }
  HRESULT STDMETHODCALLTYPE Compact() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetCaps(LPDMUS_PORTCAPS pPortCaps) override { return FSynth->GetPortCaps(pPortCaps); }
  HRESULT STDMETHODCALLTYPE DeviceIoControl(DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetNumChannelGroups(DWORD dwChannelGroups) override {
    return FSynth->SetNumChannelGroups(dwChannelGroups);
  }
  HRESULT STDMETHODCALLTYPE GetNumChannelGroups(LPDWORD pdwChannelGroups) override {
    if (!pdwChannelGroups) return E_POINTER;
    *pdwChannelGroups = FSynth->Engine()->Params().ChannelGroups;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Activate(BOOL fActive) override { return FSynth->Activate(fActive); }
  HRESULT STDMETHODCALLTYPE SetChannelPriority(DWORD g, DWORD c, DWORD p) override {
    return FSynth->SetChannelPriority(g, c, p);
  }
  HRESULT STDMETHODCALLTYPE GetChannelPriority(DWORD g, DWORD c, LPDWORD p) override {
    return FSynth->GetChannelPriority(g, c, p);
  }
  HRESULT STDMETHODCALLTYPE SetDirectSound(LPDIRECTSOUND, LPDIRECTSOUNDBUFFER) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX pWaveFormatEx, LPDWORD pdwWaveFormatExSize,
                                      LPDWORD pdwBufferSize) override {
    if (pdwBufferSize) *pdwBufferSize = 0;
    return FSynth->GetFormat(pWaveFormatEx, pdwWaveFormatExSize);
  }

  // IKsControl: the one property set is the synth sink.
  HRESULT STDMETHODCALLTYPE KsProperty(PKSPROPERTY Property, ULONG PropertyLength, LPVOID PropertyData,
                                       ULONG DataLength, ULONG* BytesReturned) override {
    if (BytesReturned) *BytesReturned = 0;
    if (!Property) return E_POINTER;
    if (PropertyLength < sizeof(KSPROPERTY)) return E_INVALIDARG;
    if (!(Property->Set == GUID_DMUS_PROP_SetSynthSink)) return DMUS_E_UNKNOWN_PROPERTY;
    if (!(Property->Flags & KSPROPERTY_TYPE_SET)) return DMUS_E_GET_UNSUPPORTED;
    if (!PropertyData || DataLength < sizeof(IDirectMusicSynthSink*)) return E_INVALIDARG;
    IDirectMusicSynthSink* sink = nullptr;
    std::memcpy(&sink, PropertyData, sizeof sink);
    return FSynth->SetSynthSink(sink);
  }
  HRESULT STDMETHODCALLTYPE KsMethod(PKSMETHOD, ULONG, LPVOID, ULONG, ULONG* BytesReturned) override {
    if (BytesReturned) *BytesReturned = 0;
    return DMUS_E_UNKNOWN_PROPERTY;
  }
  HRESULT STDMETHODCALLTYPE KsEvent(PKSEVENT, ULONG, LPVOID, ULONG, ULONG* BytesReturned) override {
    if (BytesReturned) *BytesReturned = 0;
    return DMUS_E_UNKNOWN_PROPERTY;
  }

 private:
  ComRefCount FRefs;
  SynthImpl* FSynth;
};

// ---------------------------------------------------------------------------

class DirectMusicImpl final : public IDirectMusic8 {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectMusic || riid == IID_IDirectMusic8) return Give(this, ppv);
    return E_NOINTERFACE;
  }
  ZT_COM_REFCOUNT

  HRESULT STDMETHODCALLTYPE EnumPort(DWORD dwIndex, LPDMUS_PORTCAPS pPortCaps) override {
    if (!pPortCaps) return E_POINTER;
    if (pPortCaps->dwSize < sizeof(DMUS_PORTCAPS)) return E_INVALIDARG;
    return PortCapsAt(dwIndex, *pPortCaps) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE CreateMusicBuffer(LPDMUS_BUFFERDESC pBufferDesc, LPDIRECTMUSICBUFFER* ppBuffer,
                                              IUnknown* pUnkOuter) override {
    if (!pBufferDesc || !ppBuffer) return E_POINTER;
    *ppBuffer = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    if (pBufferDesc->dwSize < sizeof(DMUS_BUFFERDESC)) return E_INVALIDARG;
    if (!(pBufferDesc->guidBufferFormat == GUID_NULL) &&
        !(pBufferDesc->guidBufferFormat == KSDATAFORMAT_SUBTYPE_DIRECTMUSIC))
      return E_INVALIDARG;
    if (pBufferDesc->cbBuffer < DMUS_EVENT_SIZE(4) || pBufferDesc->cbBuffer > kMaxBufferBytes) return E_INVALIDARG;
    auto* buffer = new (std::nothrow) BufferImpl(pBufferDesc->cbBuffer);
    if (!buffer) return E_OUTOFMEMORY;
    *ppBuffer = buffer;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreatePort(REFCLSID rclsidPort, LPDMUS_PORTPARAMS pPortParams, LPDIRECTMUSICPORT* ppPort,
                                       IUnknown* pUnkOuter) override {
    if (!pPortParams || !ppPort) return E_POINTER;
    *ppPort = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    if (pPortParams->dwSize != sizeof(DMUS_PORTPARAMS8) && pPortParams->dwSize != DMUS_PORTPARAMS7_SIZE)
      return E_INVALIDARG;
    if (rclsidPort == GUID_ZtExternalOutPort || rclsidPort == GUID_ZtMidiInPort) return DMUS_E_DRIVER_FAILED;
    if (!(rclsidPort == GUID_NULL) && !(rclsidPort == GUID_ZtSynthPort)) return E_NOINTERFACE;

    // What cannot be honoured is written back with the value used: S_FALSE.
    HRESULT result = S_OK;
    DMUS_PORTPARAMS8& p = *pPortParams;
    EngineParams e;
    auto adjust = [&](DWORD Flag, DWORD& Field, DWORD Used) {
      if (Field != Used) {
        Field = Used;
        result = S_FALSE;
      }
      p.dwValidParams |= Flag;
    };
    if (p.dwValidParams & DMUS_PORTPARAMS_SAMPLERATE) {
      if (p.dwSampleRate < kMinSampleRate || p.dwSampleRate > kMaxSampleRate) {
        Log(LogError, "CreatePort: sample rate " + std::to_string(p.dwSampleRate) + " Hz is outside " +
                          std::to_string(kMinSampleRate) + ".." + std::to_string(kMaxSampleRate));
        return DMUS_E_WAVEFORMATNOTSUPPORTED;
      }
      e.SampleRate = p.dwSampleRate;
    }
    if (p.dwValidParams & DMUS_PORTPARAMS_VOICES) {
      e.Voices = std::clamp<DWORD>(p.dwVoices, 1, kMaxVoices);
      adjust(DMUS_PORTPARAMS_VOICES, p.dwVoices, e.Voices);
    }
    if (p.dwValidParams & DMUS_PORTPARAMS_CHANNELGROUPS) {
      e.ChannelGroups = std::clamp<DWORD>(p.dwChannelGroups, 1, kMaxChannelGroups);
      adjust(DMUS_PORTPARAMS_CHANNELGROUPS, p.dwChannelGroups, e.ChannelGroups);
    }
    if (p.dwValidParams & DMUS_PORTPARAMS_AUDIOCHANNELS) adjust(DMUS_PORTPARAMS_AUDIOCHANNELS, p.dwAudioChannels, 2);
    if (p.dwValidParams & DMUS_PORTPARAMS_EFFECTS) {
      e.EffectFlags = p.dwEffectFlags & (DMUS_EFFECT_REVERB | DMUS_EFFECT_CHORUS);
      adjust(DMUS_PORTPARAMS_EFFECTS, p.dwEffectFlags, e.EffectFlags);
    }
    auto engine = SynthEngine::Create(e);
    if (!engine) return E_OUTOFMEMORY;
    auto* synth = new (std::nothrow) SynthImpl(std::move(engine));
    if (!synth) return E_OUTOFMEMORY;
    auto* port = new (std::nothrow) PortImpl(synth);
    synth->Release();  // the port holds it
    if (!port) return E_OUTOFMEMORY;
    *ppPort = port;
    return result;
  }
  HRESULT STDMETHODCALLTYPE EnumMasterClock(DWORD, LPDMUS_CLOCKINFO lpClockInfo) override {
    return lpClockInfo ? S_FALSE : E_POINTER;
  }
  HRESULT STDMETHODCALLTYPE GetMasterClock(LPGUID, IReferenceClock** ppReferenceClock) override {
    if (ppReferenceClock) *ppReferenceClock = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetMasterClock(REFGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Activate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetDefaultPort(LPGUID pguidPort) override {
    if (!pguidPort) return E_POINTER;
    *pguidPort = GUID_ZtSynthPort;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDirectSound(LPDIRECTSOUND, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetExternalMasterClock(IReferenceClock*) override { return S_OK; }

 private:
  ComRefCount FRefs;
};

// ---------------------------------------------------------------------------

class LoaderImpl final : public IDirectMusicLoader8 {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectMusicLoader || riid == IID_IDirectMusicLoader8)
      return Give(this, ppv);
    return E_NOINTERFACE;
  }
  ZT_COM_REFCOUNT

  HRESULT STDMETHODCALLTYPE GetObject(LPDMUS_OBJECTDESC pDesc, REFIID riid, LPVOID* ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!pDesc) return E_POINTER;
    if (pDesc->dwSize < sizeof(DMUS_OBJECTDESC)) return E_INVALIDARG;
    DWORD valid = pDesc->dwValidData;
    if (!(valid & DMUS_OBJ_CLASS)) return DMUS_E_LOADER_NOCLASSID;
    if (!(pDesc->guidClass == CLSID_DirectMusicCollection)) return DMUS_E_LOADER_FORMATNOTSUPPORTED;
    std::string path;
    if (valid & DMUS_OBJ_FILENAME) {
      path = Utf16ToUtf8(pDesc->wszFileName, DMUS_MAX_FILENAME);
      if (path.empty()) return DMUS_E_LOADER_NOFILENAME;
      if (!(valid & DMUS_OBJ_FULLPATH) && path[0] != '/' && !FSearchDir.empty()) path = FSearchDir + "/" + path;
      path = NativePath(path);
    } else if ((valid & DMUS_OBJ_OBJECT) && pDesc->guidObject == GUID_DefaultGMCollection) {
      path = DefaultCollectionPath();
      if (path.empty()) {
        Log(LogError, "no General MIDI collection: set GMFilePath or install a GM SoundFont");
        return DMUS_E_LOADER_FAILEDOPEN;
      }
    } else if (valid & (DMUS_OBJ_MEMORY | DMUS_OBJ_STREAM)) {
      return DMUS_E_LOADER_FORMATNOTSUPPORTED;
    } else {
      return DMUS_E_LOADER_NOFILENAME;
    }
    IDirectMusicCollection* collection = nullptr;
    HRESULT hr = OpenCollection(path, collection);
    if (FAILED(hr)) return hr;
    hr = collection->QueryInterface(riid, ppv);
    collection->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetObject(LPDMUS_OBJECTDESC) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSearchDirectory(REFGUID, WCHAR* pwzPath, BOOL) override {
    if (!pwzPath) return E_POINTER;
    FSearchDir = NativePath(Utf16ToUtf8(pwzPath, DMUS_MAX_FILENAME));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ScanDirectory(REFGUID, WCHAR*, WCHAR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CacheObject(IDirectMusicObject*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseObject(IDirectMusicObject*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ClearCache(REFGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableCache(REFGUID, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnumObject(REFGUID, DWORD, LPDMUS_OBJECTDESC) override { return S_FALSE; }
  void STDMETHODCALLTYPE CollectGarbage() override {}
  HRESULT STDMETHODCALLTYPE ReleaseObjectByUnknown(IUnknown*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LoadObjectFromFile(REFGUID rguidClassID, REFIID iidInterfaceID, WCHAR* pwzFilePath,
                                               void** ppObject) override {
    if (!pwzFilePath || !ppObject) return E_POINTER;
    DMUS_OBJECTDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME | DMUS_OBJ_FULLPATH;
    desc.guidClass = rguidClassID;
    std::size_t i = 0;
    for (; i + 1 < DMUS_MAX_FILENAME && pwzFilePath[i]; ++i) desc.wszFileName[i] = pwzFilePath[i];
    if (pwzFilePath[i]) return DMUS_E_LOADER_BADPATH;
    return GetObject(&desc, iidInterfaceID, ppObject);
  }

 private:
  // Paths may come with "\" separators; a name that only exists with "/" is taken so.
  static std::string NativePath(std::string Path) {
    struct stat st;
    if (Path.find('\\') == std::string::npos || ::stat(Path.c_str(), &st) == 0) return Path;
    std::replace(Path.begin(), Path.end(), '\\', '/');
    return Path;
  }

  ComRefCount FRefs;
  std::string FSearchDir;
};

// ---------------------------------------------------------------------------

template <typename T>
HRESULT CreateObject(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto* object = new (std::nothrow) T();
  if (!object) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

}  // namespace

}  // namespace zt::platform::dmusic

namespace zt::platform {

void RegisterDirectMusic() {
  dmusic::InstallFluidLog();
  RegisterComClass(CLSID_DirectMusic, &dmusic::CreateObject<dmusic::DirectMusicImpl>);
  RegisterComClass(CLSID_DirectMusicLoader, &dmusic::CreateObject<dmusic::LoaderImpl>);
}

void UnregisterDirectMusic() {
  RegisterComClass(CLSID_DirectMusic, nullptr);
  RegisterComClass(CLSID_DirectMusicLoader, nullptr);
}

}  // namespace zt::platform
