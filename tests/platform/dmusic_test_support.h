// Helpers of the DirectMusic tests: DLS files (platform/bank_writer.h), a
// synth sink of our own that renders on demand, and a "studio" that opens a port
// through CoCreateInstance the way the plug-in does.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "com/com.h"
#include "dmusic/diagnostics.h"
#include "dmusic/dmusic.h"
#include "platform/bank_writer.h"

namespace zt::test::dmusic {

// ---------------------------------------------------------------------------
// A synth sink that renders when the test asks it to.

class TestSink final : public IDirectMusicSynthSink {
 public:
  explicit TestSink(DWORD Rate) : FRate(Rate) {}

  // Answers for IUnknown and the sink interface only. A success adds a reference that the caller
  // has to release, and a refusal clears the out pointer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDirectMusicSynthSink) {
      AddRef();
      *ppv = static_cast<IDirectMusicSynthSink*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++Refs; }
  // The count is copied to a local because the member is gone after the delete. The reference
  // taken on the synth in Init is given back first.
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --Refs;
    if (n == 0) {
      if (Synth) Synth->Release();
      delete this;
    }
    return n;
  }

  // Takes the reference on the new synth before dropping the old one, so a repeated Init with the
  // same synth cannot bring its count to zero in between. A null synth just detaches the current
  // one.
  HRESULT STDMETHODCALLTYPE Init(IDirectMusicSynth* pSynth) override {
    ++InitCalls;
    if (pSynth) pSynth->AddRef();
    if (Synth) Synth->Release();
    Synth = pSynth;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMasterClock(IReferenceClock*) override { return S_OK; }
  // There is no clock to hand out, so the out pointer is cleared before the call is refused.
  HRESULT STDMETHODCALLTYPE GetLatencyClock(IReferenceClock** ppClock) override {
    *ppClock = nullptr;
    return E_NOTIMPL;
  }
  // Rewinds to frame 0 on activation and deactivation alike, so positions taken before the call no
  // longer match the stream.
  HRESULT STDMETHODCALLTYPE Activate(BOOL fEnable) override {
    Activations.push_back(fEnable);
    SamplePos = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SampleToRefTime(LONGLONG llSampleTime, REFERENCE_TIME* prfTime) override {
    *prfTime = RefAt(llSampleTime);
    return S_OK;
  }
  // Reference time counts units of 100 ns, 1e7 to the second. Rounding to nearest is what makes
  // the way back from RefAt exact: at 44100 Hz frame 300 becomes 68027, which converts to 299.999
  // and rounds to 300, where truncation would give 299.
  HRESULT STDMETHODCALLTYPE RefTimeToSample(REFERENCE_TIME rfTime, LONGLONG* pllSampleTime) override {
    *pllSampleTime = static_cast<LONGLONG>(std::nearbyint(static_cast<double>(rfTime) * FRate / 1e7));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDirectSound(LPDIRECTSOUND, LPDIRECTSOUNDBUFFER) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetDesiredBufferSize(LPDWORD pdw) override {
    *pdw = 2048;
    return S_OK;
  }

  // The inverse of RefTimeToSample, also used by Studio::Send to stamp events, so that stamps and
  // the synth's conversions share one formula.
  REFERENCE_TIME RefAt(LONGLONG Sample) const {
    return static_cast<REFERENCE_TIME>(std::nearbyint(static_cast<double>(Sample) * 1e7 / FRate));
  }

  // Renders Frames frames from SamplePos on and moves it on.
  std::vector<short> Render(DWORD Frames) {
    // Two interleaved shorts per frame, zeroed first, so without a synth the caller still gets a
    // block of the full length, all silence.
    std::vector<short> out(2 * static_cast<std::size_t>(Frames), 0);
    EXPECT_NE(Synth, nullptr);
    if (Synth) {
      EXPECT_EQ(Synth->Render(out.data(), Frames, SamplePos), S_OK);
      // Moves on even when Render reported an error, since the EXPECT does not stop the function.
      // Later blocks keep their place in time.
      SamplePos += Frames;
    }
    return out;
  }

  // Starts at one: the reference of whoever created the sink. In a Studio its destructor gives it
  // back.
  ULONG Refs = 1;
  int InitCalls = 0;
  std::vector<BOOL> Activations;
  IDirectMusicSynth* Synth = nullptr;
  // The frame at which the next block starts. Studio::Send counts its offsets from here.
  LONGLONG SamplePos = 0;

 private:
  DWORD FRate;
};

// ---------------------------------------------------------------------------
// A port opened as the plug-in opens it, with a TestSink attached.

struct Studio {
  ComPtr<IDirectMusic8> Music;
  ComPtr<IDirectMusicPort> Port;
  ComPtr<IDirectMusicBuffer> Buffer;
  ComPtr<IDirectMusicLoader8> Loader;
  // A raw pointer that owns one reference. A test that releases the sink early has to set this to
  // null, or the destructor releases it again.
  TestSink* Sink = nullptr;
  bool ComUp = false;

  // CoInitialize also succeeds with S_FALSE when COM is already up on the thread. That call needs
  // its CoUninitialize too, hence SUCCEEDED rather than a comparison with S_OK.
  Studio() {
    ComUp = SUCCEEDED(CoInitialize(nullptr));
    zt::platform::RegisterDirectMusic();
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC, IID_IDirectMusic8,
                               Music.ReleaseAndGetVoidAddress()),
              S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                               Loader.ReleaseAndGetVoidAddress()),
              S_OK);
  }
  ~Studio() {
    // Members are destroyed after this body, which would be after CoUninitialize. The interfaces
    // are therefore let go by hand, the port first, while COM and the sink are still there.
    Port = nullptr;
    Buffer = nullptr;
    Loader = nullptr;
    Music = nullptr;
    if (Sink) Sink->Release();
    if (ComUp) CoUninitialize();
  }
  // A copy would hold the same raw Sink and the same CoInitialize, and both would be undone twice.
  Studio(const Studio&) = delete;
  Studio& operator=(const Studio&) = delete;

  static DMUS_PORTPARAMS8 Params(DWORD Rate, DWORD Effects) {
    DMUS_PORTPARAMS8 p{};
    p.dwSize = sizeof p;
    p.dwValidParams = 0x6F;
    p.dwVoices = 1000;
    p.dwChannelGroups = 1;
    p.dwAudioChannels = 2;
    p.dwSampleRate = Rate;
    p.dwEffectFlags = Effects;
    // Stored as -1: true as a BOOL, but not equal to TRUE.
    p.fShare = static_cast<BOOL>(0xFFFFFFFF);
    return p;
  }

  // CreatePort, the sink through IKsControl, a 16384-byte buffer, Activate.
  void Open(DWORD Rate = 44100, DWORD Effects = 0) {
    // The ASSERT macros return from Open only. After a failure here the calling test runs on with
    // whatever was set up so far.
    ASSERT_TRUE(Music);
    DMUS_PORTPARAMS8 p = Params(Rate, Effects);
    ASSERT_EQ(Music->CreatePort(GUID_NULL, &p, Port.ReleaseAndGetAddressOf(), nullptr), S_OK);
    Sink = new TestSink(Rate);
    ComPtr<IKsControl> ks;
    ASSERT_EQ(Port.As(IID_IKsControl, ks), S_OK);
    KSPROPERTY prop{GUID_DMUS_PROP_SetSynthSink, 0, KSPROPERTY_TYPE_SET};
    // The property call passes the pointer's own bytes, so no conversion can happen on the other
    // side. The pointer has to be of the interface type before its address is taken.
    IDirectMusicSynthSink* sink = Sink;
    ULONG returned = 0;
    ASSERT_EQ(ks->KsProperty(&prop, sizeof prop, &sink, sizeof sink, &returned), S_OK);
    DMUS_BUFFERDESC bd{sizeof(DMUS_BUFFERDESC), 0, KSDATAFORMAT_SUBTYPE_DIRECTMUSIC, 16384};
    ASSERT_EQ(Music->CreateMusicBuffer(&bd, Buffer.ReleaseAndGetAddressOf(), nullptr), S_OK);
    ASSERT_EQ(Port->Activate(TRUE), S_OK);
  }

  // Expect lets a test ask for a load that fails. A mismatch is reported, but the pointer is
  // returned either way and may be null.
  ComPtr<IDirectMusicCollection> Load(const std::filesystem::path& File, HRESULT Expect = S_OK) {
    DMUS_OBJECTDESC desc = CollectionFile(File);
    ComPtr<IDirectMusicCollection> c;
    EXPECT_EQ(Loader->GetObject(&desc, IID_IDirectMusicCollection, c.ReleaseAndGetVoidAddress()), Expect) << File;
    return c;
  }

  // Keep the returned pointer as long as the instrument should sound: letting go of it unloads the
  // instrument. It is null when the collection has no such patch.
  ComPtr<IDirectMusicDownloadedInstrument> Download(IDirectMusicCollection* From, DWORD PatchCode) {
    ComPtr<IDirectMusicInstrument> inst;
    ComPtr<IDirectMusicDownloadedInstrument> d;
    EXPECT_EQ(From->GetInstrument(PatchCode, inst.ReleaseAndGetAddressOf()), S_OK);
    if (inst) {
      EXPECT_EQ(Port->DownloadInstrument(inst.Get(), d.ReleaseAndGetAddressOf(), nullptr, 0), S_OK);
    }
    return d;
  }

  // Packs short messages at the current position plus AtFrame and plays them.
  void Send(const std::vector<DWORD>& Messages, LONGLONG AtFrame = 0) {
    // The messages of one call share one time stamp, so their order in the list is what puts a
    // program change ahead of its note.
    for (DWORD m : Messages) EXPECT_EQ(Buffer->PackStructured(Sink->RefAt(Sink->SamplePos + AtFrame), 0, m), S_OK);
    EXPECT_EQ(Port->PlayBuffer(Buffer.Get()), S_OK);
    // Without the flush the next Send would play these messages again.
    EXPECT_EQ(Buffer->Flush(), S_OK);
  }

  std::vector<short> Render(DWORD Frames) { return Sink->Render(Frames); }
};

// Status in the low byte, then the two data bytes: NoteOn(0, 60) is 0x643C90. Nothing is masked,
// so channels must stay within 0..15 and data within 0..127, or they spill into the neighbouring
// field.
constexpr DWORD NoteOn(int Ch, int Key, int Vel = 100) { return 0x90u + Ch + (Key << 8) + (Vel << 16); }
constexpr DWORD NoteOff(int Ch, int Key) { return 0x80u + Ch + (Key << 8); }
constexpr DWORD Control(int Ch, int Cc, int Value) { return 0xB0u + Ch + (Cc << 8) + (Value << 16); }
constexpr DWORD Program(int Ch, int Prog) { return 0xC0u + Ch + (Prog << 8); }

// First frame with a nonzero sample on either channel; -1 when silent.
inline long FirstSound(const std::vector<short>& S, std::size_t FromFrame = 0) {
  // The bound needs both samples of a frame, so an odd sample at the end is ignored. A start past
  // the end gives -1.
  for (std::size_t f = FromFrame; 2 * f + 1 < S.size(); ++f)
    if (S[2 * f] || S[2 * f + 1]) return static_cast<long>(f);
  return -1;
}

// Measures the left channel only. With no frames from FromFrame on, the result is 0 instead of a
// division by zero.
inline double Rms(const std::vector<short>& S, std::size_t FromFrame = 0) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t f = FromFrame; 2 * f < S.size(); ++f, ++n) sum += double(S[2 * f]) * S[2 * f];
  return n ? std::sqrt(sum / n) : 0;
}

// Sign changes of the left channel from FromFrame on.
inline int Crossings(const std::vector<short>& S, std::size_t FromFrame = 0) {
  int n = 0;
  // Starts one frame late because each frame is compared with the one before. Zero counts as
  // positive, so 5, 0, -3 is one crossing. A sine crosses twice per period: 4410 frames with a
  // period of 100 give about 88.
  for (std::size_t f = FromFrame + 1; 2 * f < S.size(); ++f)
    if ((S[2 * f - 2] < 0) != (S[2 * f] < 0)) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Bank files changed in place: read whole, written back, their little-endian
// fields and chunk identifiers.

inline std::string ReadAll(const std::filesystem::path& Path) {
  // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
  // string.
  std::ifstream in(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& Path, const std::string& Bytes) {
  // The stream is a temporary, so the file is flushed and closed when this statement ends and can
  // be read back at once.
  std::ofstream(Path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// Each byte goes through uint8_t because char may be signed: 0x80 would otherwise extend into the
// higher bytes. At + 3 must lie inside the string.
inline std::uint32_t Get32(const std::string& B, std::size_t At) {
  return static_cast<std::uint8_t>(B[At]) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At + 1])) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At + 2])) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At + 3])) << 24);
}

// Overwrites two bytes, low one first (0x1234 becomes 34 12). The string keeps its length, so
// offsets found earlier stay valid.
inline void Put16(std::string& B, std::size_t At, std::uint16_t V) {
  B[At] = static_cast<char>(V & 0xFF);
  B[At + 1] = static_cast<char>(V >> 8);
}

inline void Put32(std::string& B, std::size_t At, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + static_cast<std::size_t>(i)] = static_cast<char>(V >> (8 * i));
}

// The offset of the first occurrence of a four-character identifier.
inline std::size_t Find(const std::string& B, const char* Id) { return B.find(std::string(Id, 4)); }

}  // namespace zt::test::dmusic
