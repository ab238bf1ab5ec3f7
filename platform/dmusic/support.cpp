// The stand-in's small services: the log, the 16-bit conversion, text
// conversion, FluidSynth's loading set-up with its guarded file access, the
// default collection's location and the port descriptions.
#include <sys/stat.h>

#include <array>
#if defined(__SSE2__)
#include <immintrin.h>
#endif
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dmusic/internal.h"
#include "win/registry.h"
#include "win/text.h"

namespace zt::platform::dmusic {

// ---------------------------------------------------------------------------
// Log: a fixed ring of fixed-size texts, so that adding allocates nothing.

namespace {

// Together these fix the text store at 256 × 240 = 61,440 bytes. A slot's 240 bytes include the
// terminating zero, so at most 239 bytes of a message survive.
constexpr std::size_t kLogSlots = 256;
constexpr std::size_t kLogText = 240;

// Lock guards every member except Dropped, which is atomic because it is raised exactly when the
// lock could not be had. Next is the slot to write next; Count grows to kLogSlots and stays there,
// after which each new message overwrites the oldest.
struct LogRing {
  std::mutex Lock;
  std::array<std::array<char, kLogText>, kLogSlots> Text{};
  std::array<int, kLogSlots> Level{};
  std::size_t Next = 0;
  std::size_t Count = 0;
  std::atomic<std::uint64_t> Dropped{0};
};

// Built on first use, so logging also works from another file's static initialisers.
LogRing& TheLog() {
  static LogRing ring;
  return ring;
}

// Never waits: if another thread holds the lock, the message is given up and only counted. That
// keeps the call usable from a render thread, where RefuseOnRenderThread reaches it. A null Text
// is stored as an empty message.
void LogText(int Level, const char* Text) {
  LogRing& log = TheLog();
  std::unique_lock<std::mutex> guard(log.Lock, std::try_to_lock);
  if (!guard.owns_lock()) {
    log.Dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  auto& slot = log.Text[log.Next];
  std::size_t n = Text ? std::strlen(Text) : 0;
  // The cut is by bytes, so a long UTF-8 text may lose part of its last character.
  if (n >= kLogText) n = kLogText - 1;
  if (n) std::memcpy(slot.data(), Text, n);
  slot[n] = 0;
  log.Level[log.Next] = Level;
  log.Next = (log.Next + 1) % kLogSlots;
  if (log.Count < kLogSlots) ++log.Count;
}

// FluidSynth's level goes into the ring unchanged, so the Log constants tested in LevelName must
// keep the same numbers as FluidSynth's levels.
void FluidLogFunction(int Level, const char* Message, void*) { LogText(Level, Message); }

const char* LevelName(int Level) {
  switch (Level) {
    case LogPanic: return "panic";
    case LogError: return "error";
    case LogWarning: return "warning";
    default: return "info";
  }
}

}  // namespace

void Log(int Level, const std::string& Text) { LogText(Level, Text.c_str()); }

// Returns the messages oldest first. The lock is held while the strings are built, so messages
// logged by other threads meanwhile are dropped and counted.
std::vector<std::string> LogMessages() {
  LogRing& log = TheLog();
  std::lock_guard<std::mutex> guard(log.Lock);
  std::vector<std::string> out;
  // Adding kLogSlots first keeps the unsigned subtraction from wrapping. With Next 3 and Count 3
  // this gives 0; with a full ring and Next 10 it gives 10, the oldest slot and the next to be
  // overwritten.
  std::size_t first = (log.Next + kLogSlots - log.Count) % kLogSlots;
  for (std::size_t i = 0; i < log.Count; ++i) {
    std::size_t k = (first + i) % kLogSlots;
    out.push_back(std::string(LevelName(log.Level[k])) + ": " + log.Text[k].data());
  }
  return out;
}

// The old texts stay in their slots but are out of reach once Count is 0. The dropped count is not
// reset.
void ClearLog() {
  LogRing& log = TheLog();
  std::lock_guard<std::mutex> guard(log.Lock);
  log.Next = 0;
  log.Count = 0;
}

std::uint64_t DroppedLogMessages() { return TheLog().Dropped.load(std::memory_order_relaxed); }

// FluidSynth's log functions are global to the process, so one registration is enough, however
// many callers arrive. Debug messages get no function and are discarded, which saves the ring's
// slots for the rest.
void InstallFluidLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_PANIC, FluidLogFunction, nullptr);
    fluid_set_log_function(FLUID_ERR, FluidLogFunction, nullptr);
    fluid_set_log_function(FLUID_WARN, FluidLogFunction, nullptr);
    fluid_set_log_function(FLUID_INFO, FluidLogFunction, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

// ---------------------------------------------------------------------------
// 16-bit conversion. Rounding is done here rather than by the FPU's current
// mode, so ties go to even whatever a host set.

namespace {

inline long RoundTiesEven(double x) {
  double f = std::floor(x);
  double d = x - f;
  long i = static_cast<long>(f);
  if (d > 0.5 || (d == 0.5 && (i & 1) != 0)) ++i;
  return i;
}

// Adds one float sample, full scale at ±1.0, to what the buffer already holds, and clips. Into 100
// with x 0.5 gives 100 + 16384 = 16484. NaN adds nothing.
inline short AddSample(short Into, float x) {
  long v = Into;
  if (!std::isnan(x)) {
    // The limits must come before the conversion to long, which is undefined for infinities and
    // huge values. Even from -32768, adding 131072 gives 98304, which still clips to 32767, so
    // they change no result.
    double s = static_cast<double>(x) * 32768.0;
    if (s > 131072.0) s = 131072.0;  // beyond any sum that could still fit
    if (s < -131072.0) s = -131072.0;
    v += RoundTiesEven(s);
  }
  if (v > 32767) v = 32767;
  if (v < -32768) v = -32768;
  return static_cast<short>(v);
}

}  // namespace

// Mixes into Out rather than overwriting it, so the caller must have filled it beforehand. Out is
// interleaved left, right and holds 2 * Frames samples; no alignment is needed.
void MixFloatToS16(const float* Left, const float* Right, short* Out, std::size_t Frames) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four frames at a time. The conversion rounds as the control register
  // says, so it is set to nearest (ties to even) for the loop and put back;
  // x * 32768 is exact in single precision, so this gives what the double
  // path below gives.
  const unsigned csr = _mm_getcsr();
  // Bits 13 and 14 hold the rounding mode, and both clear means nearest.
  _mm_setcsr(csr & ~0x6000u);
  const __m128 scale = _mm_set1_ps(32768.0f), high = _mm_set1_ps(131072.0f), low = _mm_set1_ps(-131072.0f);
  auto scaled = [&](__m128 x) {
    x = _mm_and_ps(x, _mm_cmpord_ps(x, x));  // NaN counts as 0
    return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(x, scale), low), high));
  };
  for (; i + 4 <= Frames; i += 4) {
    __m128i l = scaled(_mm_loadu_ps(Left + i)), r = scaled(_mm_loadu_ps(Right + i));
    auto* at = reinterpret_cast<__m128i*>(Out + 2 * i);
    __m128i into = _mm_loadu_si128(at);
    // Interleaving l and r gives L0 R0 L1 R1, the order of Out. Pairing each 16-bit sample with
    // itself and shifting right by 16 widens it with its sign, so the sum is made in 32 bits and
    // cannot wrap before the pack clips it.
    __m128i lo = _mm_add_epi32(_mm_unpacklo_epi32(l, r), _mm_srai_epi32(_mm_unpacklo_epi16(into, into), 16));
    __m128i hi = _mm_add_epi32(_mm_unpackhi_epi32(l, r), _mm_srai_epi32(_mm_unpackhi_epi16(into, into), 16));
    _mm_storeu_si128(at, _mm_packs_epi32(lo, hi));  // clipped to 16 bits
  }
  _mm_setcsr(csr);
#endif
  // Takes the last one to three frames after the vector loop, or all of them without SSE2.
  for (; i < Frames; ++i) {
    Out[2 * i] = AddSample(Out[2 * i], Left[i]);
    Out[2 * i + 1] = AddSample(Out[2 * i + 1], Right[i]);
  }
}

// ---------------------------------------------------------------------------
// Text

std::string Utf16ToUtf8(const char16_t* Text, std::size_t MaxUnits) {
  // Stops at the first zero or at MaxUnits, whichever comes first. The limit is tested first, so a
  // full buffer without a terminator is not read past its end.
  std::size_t n = 0;
  while (n < MaxUnits && Text[n]) ++n;
  return zt::platform::Utf16ToUtf8(std::u16string_view(Text, n));
}

std::u16string CodePageToUtf16(const std::string& Text) { return zt::platform::Cp1252ToUtf16(Text); }

// ---------------------------------------------------------------------------
// File access on a render thread: refused and counted, so that a sample that
// is not in memory yet can never stall the audio.

namespace {

// A depth rather than a flag, so scopes can nest and only the outermost one's end lifts the
// refusal. Being per thread, it leaves loading on other threads unaffected.
thread_local int tRenderDepth = 0;
std::atomic<std::uint64_t> gRefusedOpens{0};
std::atomic<std::uint64_t> gSampleReads{0};

}  // namespace

RenderThreadScope::RenderThreadScope() { ++tRenderDepth; }
RenderThreadScope::~RenderThreadScope() { --tRenderDepth; }

// True means the caller must not touch the file. It logs through LogText with a literal, so that
// refusing neither allocates nor waits for the lock.
bool RefuseOnRenderThread() {
  if (tRenderDepth == 0) return false;
  gRefusedOpens.fetch_add(1, std::memory_order_relaxed);
  LogText(LogWarning, "SoundFont file access refused on the render thread");
  return true;
}

std::uint64_t RefusedRenderThreadOpens() { return gRefusedOpens.load(std::memory_order_relaxed); }

void CountSoundFontSampleRead() { gSampleReads.fetch_add(1, std::memory_order_relaxed); }
std::uint64_t SoundFontSampleReads() { return gSampleReads.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------------------
// The default General MIDI collection.

namespace {

bool IsRegularFile(const std::string& Path) {
  struct stat st;
  return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "%NAME%" is replaced by the environment variable, as for REG_EXPAND_SZ.
std::string ExpandEnvironment(const std::string& In) {
  // One pass, and inserted values are not scanned again. With HOME set to /home/u, "%HOME%/a.sf2"
  // gives "/home/u/a.sf2". An unset name, an empty "%%" or an unclosed "%" is copied as it stands.
  std::string out;
  for (std::size_t i = 0; i < In.size(); ++i) {
    std::size_t end;
    if (In[i] == '%' && (end = In.find('%', i + 1)) != std::string::npos && end > i + 1) {
      std::string name = In.substr(i + 1, end - i - 1);
      if (const char* v = std::getenv(name.c_str())) {
        out += v;
        i = end;
        continue;
      }
    }
    out += In[i];
  }
  return out;
}

// Returns an empty string if the key or value is absent, is not a string type or has an unlikely
// size. The first query only fetches type and size; the second reads the text.
std::string RegistryCollectionPath() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\DirectMusic", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  std::string path;
  DWORD type = 0, cb = 0;
  if (RegQueryValueExW(key, u"GMFilePath", nullptr, &type, nullptr, &cb) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && cb >= 2 && cb <= 65536) {
    // cb counts bytes, and the extra unit stays zero even if the stored value lacks a terminator.
    // An odd size fits too: 11 bytes get 6 units, or 12 bytes.
    std::vector<char16_t> text(cb / 2 + 1, 0);
    if (RegQueryValueExW(key, u"GMFilePath", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &cb) ==
        ERROR_SUCCESS) {
      path = Utf16ToUtf8(text.data(), text.size());
      if (type == REG_EXPAND_SZ) path = ExpandEnvironment(path);
    }
  }
  RegCloseKey(key);
  return path;
}

}  // namespace

// The registry's choice wins, then the fixed paths in order; an empty result means no collection
// was found. A registry path that leads nowhere is logged but does not stop the search.
std::string DefaultCollectionPath() {
  std::string fromRegistry = RegistryCollectionPath();
  if (IsRegularFile(fromRegistry)) return fromRegistry;
  if (!fromRegistry.empty()) Log(LogWarning, "GMFilePath names no file: " + fromRegistry);
  for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"})
    if (IsRegularFile(p)) return p;
  return {};
}

// ---------------------------------------------------------------------------
// Ports

namespace {

// Widens char by char, so Text must be ASCII. Longer text is cut to leave room for a zero, and the
// rest of the field is cleared so nothing of the caller's old contents remains.
void SetDescription(DMUS_PORTCAPS& Caps, const char* Text) {
  std::size_t i = 0;
  for (; Text[i] && i + 1 < DMUS_MAX_DESCRIPTION; ++i) Caps.wszDescription[i] = static_cast<char16_t>(Text[i]);
  for (; i < DMUS_MAX_DESCRIPTION; ++i) Caps.wszDescription[i] = 0;
}

}  // namespace

// Callers can count Index up from 0 until false comes back. The defaults set first suit the two
// external ports, which have no voices or audio channels; the synthesizer overrides them. On
// false, the defaults have still been written, while the GUID, class, flags, type and description
// are left as they were.
bool PortCapsAt(DWORD Index, DMUS_PORTCAPS& Caps) {
  Caps.dwSize = sizeof(DMUS_PORTCAPS);
  Caps.dwMemorySize = 0;
  Caps.dwMaxChannelGroups = 1;
  Caps.dwMaxVoices = 0;
  Caps.dwMaxAudioChannels = 0;
  Caps.dwEffectFlags = 0;
  switch (Index) {
    case 0:
      Caps.guidPort = GUID_ZtSynthPort;
      Caps.dwClass = DMUS_PC_OUTPUTCLASS;
      Caps.dwFlags = DMUS_PC_DLS | DMUS_PC_SOFTWARESYNTH | DMUS_PC_SHAREABLE;
      Caps.dwType = DMUS_PORT_USER_MODE_SYNTH;
      Caps.dwMemorySize = DMUS_PC_SYSTEMMEMORY;
      Caps.dwMaxChannelGroups = kMaxChannelGroups;
      Caps.dwMaxVoices = kMaxVoices;
      Caps.dwMaxAudioChannels = 2;
      Caps.dwEffectFlags = DMUS_EFFECT_REVERB | DMUS_EFFECT_CHORUS;
      SetDescription(Caps, "FluidSynth DLS synthesizer");
      return true;
    case 1:
      Caps.guidPort = GUID_ZtExternalOutPort;
      Caps.dwClass = DMUS_PC_OUTPUTCLASS;
      Caps.dwFlags = DMUS_PC_EXTERNAL | DMUS_PC_SHAREABLE;
      Caps.dwType = DMUS_PORT_WINMM_DRIVER;
      SetDescription(Caps, "MIDI output (external)");
      return true;
    case 2:
      Caps.guidPort = GUID_ZtMidiInPort;
      Caps.dwClass = DMUS_PC_INPUTCLASS;
      Caps.dwFlags = DMUS_PC_EXTERNAL;
      Caps.dwType = DMUS_PORT_WINMM_DRIVER;
      SetDescription(Caps, "MIDI input (external)");
      return true;
    default: return false;
  }
}

}  // namespace zt::platform::dmusic
