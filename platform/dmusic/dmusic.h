// The DirectMusic subset: the core interfaces (ports, buffers, collections,
// instruments, the loader), the synthesizer and synth-sink pair that a host of
// its own renders through, the kernel-streaming property interface, their
// GUIDs, structures, constants and result codes, laid out as on 64-bit Windows
// (WCHAR is 16 bits; the sizes are checked below).
//
// The classes behind them live in platform_dmusic and render with FluidSynth:
// RegisterDirectMusic() puts CLSID_DirectMusic and CLSID_DirectMusicLoader
// into the COM class registry, after which CoCreateInstance makes them.
//
// Threads: an IDirectMusicSynth's Render runs on the render thread (the
// thread that pulls audio through the sink); every other method may be called
// from any other thread. Nothing but Render touches the synthesizer engine of
// an active port: downloads, events and resets reach it through the port's own
// queues and are applied at the start of the next Render.
#pragma once

#include <cstdint>

#include "com/com.h"
#include "win/types.h"

struct IStream;
struct IDirectSound;
struct IDirectSoundBuffer;
struct OVERLAPPED;

using REFERENCE_TIME = LONGLONG;
using LPREFERENCE_TIME = REFERENCE_TIME*;
using LPHANDLE = HANDLE*;
using LPBOOL = BOOL*;
using LPDWORD = DWORD*;
using LPBYTE = BYTE*;
using LPGUID = GUID*;
using LPDIRECTSOUND = IDirectSound*;
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;
using LPOVERLAPPED = OVERLAPPED*;

// ---------------------------------------------------------------------------
// Constants

constexpr DWORD DMUS_MAX_DESCRIPTION = 128;
constexpr DWORD DMUS_MAX_NAME = 64;
constexpr DWORD DMUS_MAX_CATEGORY = 64;
constexpr DWORD DMUS_MAX_FILENAME = 260;

// Port classes and capability flags (DMUS_PORTCAPS).
constexpr DWORD DMUS_PC_INPUTCLASS = 0;
constexpr DWORD DMUS_PC_OUTPUTCLASS = 1;
constexpr DWORD DMUS_PC_DLS = 0x00000001;
constexpr DWORD DMUS_PC_EXTERNAL = 0x00000002;
constexpr DWORD DMUS_PC_SOFTWARESYNTH = 0x00000004;
constexpr DWORD DMUS_PC_MEMORYSIZEFIXED = 0x00000008;
constexpr DWORD DMUS_PC_GMINHARDWARE = 0x00000010;
constexpr DWORD DMUS_PC_GSINHARDWARE = 0x00000020;
constexpr DWORD DMUS_PC_XGINHARDWARE = 0x00000040;
constexpr DWORD DMUS_PC_DIRECTSOUND = 0x00000080;
constexpr DWORD DMUS_PC_SHAREABLE = 0x00000100;
constexpr DWORD DMUS_PC_DLS2 = 0x00000200;
constexpr DWORD DMUS_PC_AUDIOPATH = 0x00000400;
constexpr DWORD DMUS_PC_WAVE = 0x00000800;
constexpr DWORD DMUS_PC_SYSTEMMEMORY = 0x7FFFFFFF;

constexpr DWORD DMUS_PORT_WINMM_DRIVER = 0;
constexpr DWORD DMUS_PORT_USER_MODE_SYNTH = 1;
constexpr DWORD DMUS_PORT_KERNEL_MODE = 2;

// DMUS_PORTPARAMS.dwValidParams.
constexpr DWORD DMUS_PORTPARAMS_VOICES = 0x00000001;
constexpr DWORD DMUS_PORTPARAMS_CHANNELGROUPS = 0x00000002;
constexpr DWORD DMUS_PORTPARAMS_AUDIOCHANNELS = 0x00000004;
constexpr DWORD DMUS_PORTPARAMS_SAMPLERATE = 0x00000008;
constexpr DWORD DMUS_PORTPARAMS_EFFECTS = 0x00000020;
constexpr DWORD DMUS_PORTPARAMS_SHARE = 0x00000040;
constexpr DWORD DMUS_PORTPARAMS_FEATURES = 0x00000080;

constexpr DWORD DMUS_EFFECT_NONE = 0x00000000;
constexpr DWORD DMUS_EFFECT_REVERB = 0x00000001;
constexpr DWORD DMUS_EFFECT_CHORUS = 0x00000002;
constexpr DWORD DMUS_EFFECT_DELAY = 0x00000004;

// DMUS_OBJECTDESC.dwValidData.
constexpr DWORD DMUS_OBJ_OBJECT = 1u << 0;
constexpr DWORD DMUS_OBJ_CLASS = 1u << 1;
constexpr DWORD DMUS_OBJ_NAME = 1u << 2;
constexpr DWORD DMUS_OBJ_CATEGORY = 1u << 3;
constexpr DWORD DMUS_OBJ_FILENAME = 1u << 4;
constexpr DWORD DMUS_OBJ_FULLPATH = 1u << 5;
constexpr DWORD DMUS_OBJ_URL = 1u << 6;
constexpr DWORD DMUS_OBJ_VERSION = 1u << 7;
constexpr DWORD DMUS_OBJ_DATE = 1u << 8;
constexpr DWORD DMUS_OBJ_LOADED = 1u << 9;
constexpr DWORD DMUS_OBJ_MEMORY = 1u << 10;
constexpr DWORD DMUS_OBJ_STREAM = 1u << 11;

// DMUS_EVENTHEADER.dwFlags.
constexpr DWORD DMUS_EVENT_STRUCTURED = 0x00000001;

// Bit 31 of an instrument patch: a drum instrument. Bits 0..7 are the program,
// 8..15 the bank LSB (controller 32), 16..23 the bank MSB (controller 0).
constexpr DWORD F_INSTRUMENT_DRUMS = 0x80000000u;

// KSPROPERTY.Flags.
constexpr ULONG KSPROPERTY_TYPE_GET = 0x00000001;
constexpr ULONG KSPROPERTY_TYPE_SET = 0x00000002;
constexpr ULONG KSPROPERTY_TYPE_BASICSUPPORT = 0x00000200;

// ---------------------------------------------------------------------------
// Result codes: MAKE_HRESULT(1, FACILITY_DIRECTMUSIC 0x878, 0x1000 + code).

constexpr HRESULT MakeDMusicError(DWORD Code) { return static_cast<HRESULT>(0x88780000u | (0x1000u + Code)); }

constexpr HRESULT DMUS_E_DRIVER_FAILED = MakeDMusicError(0x0101);
constexpr HRESULT DMUS_E_PORTS_OPEN = MakeDMusicError(0x0102);
constexpr HRESULT DMUS_E_DEVICE_IN_USE = MakeDMusicError(0x0103);
constexpr HRESULT DMUS_E_INSUFFICIENTBUFFER = MakeDMusicError(0x0104);
constexpr HRESULT DMUS_E_BUFFERNOTSET = MakeDMusicError(0x0105);
constexpr HRESULT DMUS_E_BUFFERNOTAVAILABLE = MakeDMusicError(0x0106);
constexpr HRESULT DMUS_E_NOTADLSCOL = MakeDMusicError(0x0108);
constexpr HRESULT DMUS_E_INVALIDOFFSET = MakeDMusicError(0x0109);
constexpr HRESULT DMUS_E_ALREADY_LOADED = MakeDMusicError(0x0111);
constexpr HRESULT DMUS_E_INVALIDPOS = MakeDMusicError(0x0113);
constexpr HRESULT DMUS_E_INVALIDPATCH = MakeDMusicError(0x0114);
constexpr HRESULT DMUS_E_CANNOTSEEK = MakeDMusicError(0x0115);
constexpr HRESULT DMUS_E_CANNOTWRITE = MakeDMusicError(0x0116);
constexpr HRESULT DMUS_E_CHUNKNOTFOUND = MakeDMusicError(0x0117);
constexpr HRESULT DMUS_E_INVALID_DOWNLOADID = MakeDMusicError(0x0119);
constexpr HRESULT DMUS_E_NOT_DOWNLOADED_TO_PORT = MakeDMusicError(0x0120);
constexpr HRESULT DMUS_E_ALREADY_DOWNLOADED = MakeDMusicError(0x0121);
constexpr HRESULT DMUS_E_UNKNOWN_PROPERTY = MakeDMusicError(0x0122);
constexpr HRESULT DMUS_E_SET_UNSUPPORTED = MakeDMusicError(0x0123);
constexpr HRESULT DMUS_E_GET_UNSUPPORTED = MakeDMusicError(0x0124);
constexpr HRESULT DMUS_E_NOTMONO = MakeDMusicError(0x0125);
constexpr HRESULT DMUS_E_BADARTICULATION = MakeDMusicError(0x0126);
constexpr HRESULT DMUS_E_BADINSTRUMENT = MakeDMusicError(0x0127);
constexpr HRESULT DMUS_E_BADWAVELINK = MakeDMusicError(0x0128);
constexpr HRESULT DMUS_E_NOARTICULATION = MakeDMusicError(0x0129);
constexpr HRESULT DMUS_E_NOTPCM = MakeDMusicError(0x012A);
constexpr HRESULT DMUS_E_BADWAVE = MakeDMusicError(0x012B);
constexpr HRESULT DMUS_E_BADOFFSETTABLE = MakeDMusicError(0x012C);
constexpr HRESULT DMUS_E_UNKNOWNDOWNLOAD = MakeDMusicError(0x012D);
constexpr HRESULT DMUS_E_NOSYNTHSINK = MakeDMusicError(0x012E);
constexpr HRESULT DMUS_E_ALREADYOPEN = MakeDMusicError(0x012F);
constexpr HRESULT DMUS_E_ALREADYCLOSED = MakeDMusicError(0x0130);
constexpr HRESULT DMUS_E_SYNTHNOTCONFIGURED = MakeDMusicError(0x0131);
constexpr HRESULT DMUS_E_SYNTHACTIVE = MakeDMusicError(0x0132);
constexpr HRESULT DMUS_E_CANNOTREAD = MakeDMusicError(0x0133);
constexpr HRESULT DMUS_E_DMUSIC_RELEASED = MakeDMusicError(0x0134);
constexpr HRESULT DMUS_E_BUFFER_EMPTY = MakeDMusicError(0x0135);
constexpr HRESULT DMUS_E_BUFFER_FULL = MakeDMusicError(0x0136);
constexpr HRESULT DMUS_E_PORT_NOT_CAPTURE = MakeDMusicError(0x0137);
constexpr HRESULT DMUS_E_PORT_NOT_RENDER = MakeDMusicError(0x0138);
constexpr HRESULT DMUS_E_DSOUND_NOT_SET = MakeDMusicError(0x0139);
constexpr HRESULT DMUS_E_ALREADY_ACTIVATED = MakeDMusicError(0x013A);
constexpr HRESULT DMUS_E_INVALIDBUFFER = MakeDMusicError(0x013B);
constexpr HRESULT DMUS_E_WAVEFORMATNOTSUPPORTED = MakeDMusicError(0x013C);
constexpr HRESULT DMUS_E_SYNTHINACTIVE = MakeDMusicError(0x013D);
constexpr HRESULT DMUS_E_DSOUND_ALREADY_SET = MakeDMusicError(0x013E);
constexpr HRESULT DMUS_E_INVALID_EVENT = MakeDMusicError(0x013F);
constexpr HRESULT DMUS_E_NOT_FOUND = MakeDMusicError(0x0161);
constexpr HRESULT DMUS_E_NOT_INIT = MakeDMusicError(0x0162);
constexpr HRESULT DMUS_E_LOADER_NOCLASSID = MakeDMusicError(0x0180);
constexpr HRESULT DMUS_E_LOADER_BADPATH = MakeDMusicError(0x0181);
constexpr HRESULT DMUS_E_LOADER_FAILEDOPEN = MakeDMusicError(0x0182);
constexpr HRESULT DMUS_E_LOADER_FORMATNOTSUPPORTED = MakeDMusicError(0x0183);
constexpr HRESULT DMUS_E_LOADER_FAILEDCREATE = MakeDMusicError(0x0184);
constexpr HRESULT DMUS_E_LOADER_OBJECTNOTFOUND = MakeDMusicError(0x0185);
constexpr HRESULT DMUS_E_LOADER_NOFILENAME = MakeDMusicError(0x0186);
constexpr HRESULT DMUS_E_INVALIDFILE = MakeDMusicError(0x0200);
constexpr HRESULT DMUS_E_OUT_OF_RANGE = MakeDMusicError(0x0202);
constexpr HRESULT DMUS_E_CANNOT_OPEN_PORT = MakeDMusicError(0x0206);

static_assert(DMUS_E_INVALIDPATCH == static_cast<HRESULT>(0x88781114u));
static_assert(DMUS_E_BUFFER_FULL == static_cast<HRESULT>(0x88781136u));
static_assert(DMUS_E_INVALIDFILE == static_cast<HRESULT>(0x88781200u));

// ---------------------------------------------------------------------------
// GUIDs

// {636B9F10-0C7D-11D1-95B2-0020AFDC7421}
inline constexpr CLSID CLSID_DirectMusic{0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
// {D2AC2892-B39B-11D1-8704-00600893B1BD}
inline constexpr CLSID CLSID_DirectMusicLoader{0xD2AC2892,
                                               0xB39B,
                                               0x11D1,
                                               {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
// {480FF4B0-28B2-11D1-BEF7-00C04FBF8FEF}
inline constexpr CLSID CLSID_DirectMusicCollection{0x480FF4B0,
                                                   0x28B2,
                                                   0x11D1,
                                                   {0xBE, 0xF7, 0x00, 0xC0, 0x4F, 0xBF, 0x8F, 0xEF}};
// {F17E8673-C3B4-11D1-870B-00600893B1BD}
inline constexpr GUID GUID_DefaultGMCollection{0xF17E8673,
                                               0xC3B4,
                                               0x11D1,
                                               {0x87, 0x0B, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
// {0A3A5BA5-37B6-11D2-B9F9-0000F875AC12}
inline constexpr GUID GUID_DMUS_PROP_SetSynthSink{0x0A3A5BA5,
                                                  0x37B6,
                                                  0x11D2,
                                                  {0xB9, 0xF9, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};
// {1A82F8BC-3F8B-11D2-B774-0060083316C1}
inline constexpr GUID KSDATAFORMAT_SUBTYPE_DIRECTMUSIC{0x1A82F8BC,
                                                       0x3F8B,
                                                       0x11D2,
                                                       {0xB7, 0x74, 0x00, 0x60, 0x08, 0x33, 0x16, 0xC1}};

// {6536115A-7B2D-11D2-BA18-0000F875AC12}
inline constexpr IID IID_IDirectMusic{0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};
// {2D3629F7-813D-4939-8508-F05C6B75FD97}
inline constexpr IID IID_IDirectMusic8{0x2D3629F7, 0x813D, 0x4939, {0x85, 0x08, 0xF0, 0x5C, 0x6B, 0x75, 0xFD, 0x97}};
// {D2AC2878-B39B-11D1-8704-00600893B1BD}
inline constexpr IID IID_IDirectMusicBuffer{0xD2AC2878,
                                            0xB39B,
                                            0x11D1,
                                            {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
// {D2AC287C-B39B-11D1-8704-00600893B1BD}
inline constexpr IID IID_IDirectMusicCollection{0xD2AC287C,
                                                0xB39B,
                                                0x11D1,
                                                {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
// {D2AC287D-B39B-11D1-8704-00600893B1BD}
inline constexpr IID IID_IDirectMusicInstrument{0xD2AC287D,
                                                0xB39B,
                                                0x11D1,
                                                {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
// {D2AC287E-B39B-11D1-8704-00600893B1BD}
inline constexpr IID IID_IDirectMusicDownloadedInstrument{0xD2AC287E,
                                                          0xB39B,
                                                          0x11D1,
                                                          {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
// {08F2D8C9-37C2-11D2-B9F9-0000F875AC12}
inline constexpr IID IID_IDirectMusicPort{0x08F2D8C9, 0x37C2, 0x11D2, {0xB9, 0xF9, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};
// {2FFAACA2-5DCA-11D2-AFA6-00AA0024D8B6}
inline constexpr IID IID_IDirectMusicLoader{0x2FFAACA2,
                                            0x5DCA,
                                            0x11D2,
                                            {0xAF, 0xA6, 0x00, 0xAA, 0x00, 0x24, 0xD8, 0xB6}};
// {19E7C08C-0A44-4E6A-A116-595A7CD5DE8C}
inline constexpr IID IID_IDirectMusicLoader8{0x19E7C08C,
                                             0x0A44,
                                             0x4E6A,
                                             {0xA1, 0x16, 0x59, 0x5A, 0x7C, 0xD5, 0xDE, 0x8C}};
// {09823661-5C85-11D2-AFA6-00AA0024D8B6}
inline constexpr IID IID_IDirectMusicSynth{0x09823661,
                                           0x5C85,
                                           0x11D2,
                                           {0xAF, 0xA6, 0x00, 0xAA, 0x00, 0x24, 0xD8, 0xB6}};
// {09823663-5C85-11D2-AFA6-00AA0024D8B6}
inline constexpr IID IID_IDirectMusicSynthSink{0x09823663,
                                               0x5C85,
                                               0x11D2,
                                               {0xAF, 0xA6, 0x00, 0xAA, 0x00, 0x24, 0xD8, 0xB6}};
// {28F54685-06FD-11D2-B27A-00A0C9223196}
inline constexpr IID IID_IKsControl{0x28F54685, 0x06FD, 0x11D2, {0xB2, 0x7A, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
// {56A86897-0AD4-11CE-B03A-0020AF0BA770}
inline constexpr IID IID_IReferenceClock{0x56A86897, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// ---------------------------------------------------------------------------
// Structures

struct DMUS_PORTCAPS {
  DWORD dwSize{};
  DWORD dwFlags{};
  GUID guidPort{};
  DWORD dwClass{};
  DWORD dwType{};
  DWORD dwMemorySize{};
  DWORD dwMaxChannelGroups{};
  DWORD dwMaxVoices{};
  DWORD dwMaxAudioChannels{};
  DWORD dwEffectFlags{};
  WCHAR wszDescription[DMUS_MAX_DESCRIPTION]{};
};
using LPDMUS_PORTCAPS = DMUS_PORTCAPS*;

// The first seven fields are DMUS_PORTPARAMS (32 bytes); DMUS_PORTPARAMS8
// adds dwFeatures. CreatePort accepts either size.
struct DMUS_PORTPARAMS8 {
  DWORD dwSize{};
  DWORD dwValidParams{};
  DWORD dwVoices{};
  DWORD dwChannelGroups{};
  DWORD dwAudioChannels{};
  DWORD dwSampleRate{};
  DWORD dwEffectFlags{};
  BOOL fShare{};
  DWORD dwFeatures{};
};
using DMUS_PORTPARAMS = DMUS_PORTPARAMS8;
using LPDMUS_PORTPARAMS = DMUS_PORTPARAMS8*;
constexpr DWORD DMUS_PORTPARAMS7_SIZE = 32;

struct DMUS_BUFFERDESC {
  DWORD dwSize{};
  DWORD dwFlags{};
  GUID guidBufferFormat{};
  DWORD cbBuffer{};
};
using LPDMUS_BUFFERDESC = DMUS_BUFFERDESC*;

struct DMUS_VERSION {
  DWORD dwVersionMS;
  DWORD dwVersionLS;
};

struct DMUS_OBJECTDESC {
  DWORD dwSize{};
  DWORD dwValidData{};
  GUID guidObject{};
  GUID guidClass{};
  FILETIME ftDate{};
  DMUS_VERSION vVersion{};
  WCHAR wszName[DMUS_MAX_NAME]{};
  WCHAR wszCategory[DMUS_MAX_CATEGORY]{};
  WCHAR wszFileName[DMUS_MAX_FILENAME]{};
  LONGLONG llMemLength{};
  LPBYTE pbMemData{};
  IStream* pStream{};
};
using LPDMUS_OBJECTDESC = DMUS_OBJECTDESC*;

struct DMUS_NOTERANGE {
  DWORD dwLowNote;
  DWORD dwHighNote;
};
using LPDMUS_NOTERANGE = DMUS_NOTERANGE*;

struct DMUS_SYNTHSTATS {
  DWORD dwSize{};
  DWORD dwValidStats{};
  DWORD dwVoices{};
  DWORD dwTotalCPU{};
  DWORD dwCPUPerVoice{};
  DWORD dwLostNotes{};
  DWORD dwFreeMemory{};
  LONG lPeakVolume{};
};
using LPDMUS_SYNTHSTATS = DMUS_SYNTHSTATS*;

struct DMUS_CLOCKINFO8 {
  DWORD dwSize{};
  DWORD ctType{};
  GUID guidClock{};
  WCHAR wszDescription[DMUS_MAX_DESCRIPTION]{};
  DWORD dwFlags{};
};
using DMUS_CLOCKINFO = DMUS_CLOCKINFO8;
using LPDMUS_CLOCKINFO = DMUS_CLOCKINFO8*;

// The header of each event in a music buffer's raw data; the event's bytes
// follow it and the next header starts at the next multiple of 8.
#pragma pack(push, 4)
struct DMUS_EVENTHEADER {
  DWORD cbEvent;
  DWORD dwChannelGroup;
  REFERENCE_TIME rtDelta;
  DWORD dwFlags;
};
#pragma pack(pop)
constexpr DWORD DMUS_EVENT_SIZE(DWORD cb) { return (static_cast<DWORD>(sizeof(DMUS_EVENTHEADER)) + cb + 7u) & ~7u; }

struct KSPROPERTY {
  GUID Set;
  ULONG Id;
  ULONG Flags;
};
using PKSPROPERTY = KSPROPERTY*;
using KSMETHOD = KSPROPERTY;
using PKSMETHOD = KSPROPERTY*;
using KSEVENT = KSPROPERTY;
using PKSEVENT = KSPROPERTY*;

#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
using LPWAVEFORMATEX = WAVEFORMATEX*;
constexpr WORD WAVE_FORMAT_PCM = 1;

static_assert(sizeof(DMUS_PORTCAPS) == 308);
static_assert(sizeof(DMUS_PORTPARAMS8) == 36);
static_assert(sizeof(DMUS_BUFFERDESC) == 28);
static_assert(sizeof(DMUS_OBJECTDESC) == 856);
static_assert(sizeof(DMUS_EVENTHEADER) == 20);
static_assert(DMUS_EVENT_SIZE(4) == 24);
static_assert(sizeof(KSPROPERTY) == 24);
static_assert(sizeof(DMUS_SYNTHSTATS) == 32);
static_assert(sizeof(WAVEFORMATEX) == 18);

// ---------------------------------------------------------------------------
// Interfaces, methods in their published vtable order. A null out-pointer
// gives E_POINTER and a structure whose dwSize is too small E_INVALIDARG.

// A reference clock. This stand-in hands out none (every clock query answers
// E_NOTIMPL), so only a caller's own clock implements it.
struct IReferenceClock : IUnknown {
  // [any] The clock's time in 100 ns units.
  STDMETHOD(GetTime)(REFERENCE_TIME* pTime) = 0;
  // [any] Signals hEvent once at baseTime + streamTime.
  STDMETHOD(AdviseTime)
  (REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HANDLE hEvent, DWORD_PTR* pdwAdviseCookie) = 0;
  // [any] Releases hSemaphore every periodTime from startTime on.
  STDMETHOD(AdvisePeriodic)
  (REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HANDLE hSemaphore, DWORD_PTR* pdwAdviseCookie) = 0;
  // [any] Cancels an advise request.
  STDMETHOD(Unadvise)(DWORD_PTR dwAdviseCookie) = 0;
};

// A music buffer of timed events; its methods are locked against each other.
struct IDirectMusicBuffer : IUnknown {
  // [any] Empties the buffer; the next packed event sets its start time.
  STDMETHOD(Flush)() = 0;
  // [any] The largest event offset from the start time.
  STDMETHOD(TotalTime)(LPREFERENCE_TIME prtTime) = 0;
  // [any] Appends a short MIDI message (status | data1 << 8 | data2 << 16).
  // DMUS_E_BUFFER_FULL when the buffer has no room for another event.
  STDMETHOD(PackStructured)(REFERENCE_TIME rt, DWORD dwChannelGroup, DWORD dwChannelMessage) = 0;
  // [any] Appends cb bytes as one event; DMUS_E_BUFFER_FULL as above.
  STDMETHOD(PackUnstructured)(REFERENCE_TIME rt, DWORD dwChannelGroup, DWORD cb, LPBYTE lpb) = 0;
  // [any] Reading starts again at the first event.
  STDMETHOD(ResetReadPtr)() = 0;
  // [any] The next event: its time, channel group, length and bytes (each
  // out-pointer may be null); S_FALSE after the last.
  STDMETHOD(GetNextEvent)(LPREFERENCE_TIME prt, LPDWORD pdwChannelGroup, LPDWORD pdwLength, LPBYTE* ppData) = 0;
  // [any] The event bytes themselves (headers included).
  STDMETHOD(GetRawBufferPtr)(LPBYTE* ppData) = 0;
  // [any] The time the event offsets count from.
  STDMETHOD(GetStartTime)(LPREFERENCE_TIME prt) = 0;
  // [any] The bytes in use and the capacity.
  STDMETHOD(GetUsedBytes)(LPDWORD pcb) = 0;
  STDMETHOD(GetMaxBytes)(LPDWORD pcb) = 0;
  // [any] KSDATAFORMAT_SUBTYPE_DIRECTMUSIC.
  STDMETHOD(GetBufferFormat)(LPGUID pGuidFormat) = 0;
  // [any] Sets the time the event offsets count from.
  STDMETHOD(SetStartTime)(REFERENCE_TIME rt) = 0;
  // [any] Sets the bytes in use (after writing raw bytes); DMUS_E_BUFFER_FULL
  // above the capacity.
  STDMETHOD(SetUsedBytes)(DWORD cb) = 0;
};
using LPDIRECTMUSICBUFFER = IDirectMusicBuffer*;

struct IDirectMusicInstrument : IUnknown {
  // [any] The patch code (bank MSB << 16 | LSB << 8 | program, drum bit).
  STDMETHOD(GetPatch)(DWORD* pdwPatch) = 0;
  // [any] Gives the instrument another patch code for its next download.
  STDMETHOD(SetPatch)(DWORD dwPatch) = 0;
};

// No methods of its own: holding it keeps the instrument downloaded;
// IDirectMusicPort::UnloadInstrument, or the final Release, unloads it.
struct IDirectMusicDownloadedInstrument : IUnknown {};

struct IDirectMusicCollection : IUnknown {
  // [any] DMUS_E_INVALIDPATCH when the collection has no instrument of that patch.
  STDMETHOD(GetInstrument)(DWORD dwPatch, IDirectMusicInstrument** ppInstrument) = 0;
  // [any] The instrument at dwIndex in file order: its patch and its name
  // (at most dwNameLen - 1 characters and a terminator). S_FALSE past the end.
  STDMETHOD(EnumInstrument)(DWORD dwIndex, DWORD* pdwPatch, LPWSTR pwszName, DWORD dwNameLen) = 0;
};

struct IDirectMusicSynthSink;

// The synthesizer of a port, as a host of its own renders through it.
struct IDirectMusicSynth : IUnknown {
  // [any] The port opened it already: DMUS_E_ALREADYOPEN.
  STDMETHOD(Open)(LPDMUS_PORTPARAMS pPortParams) = 0;
  // [any] Nothing to do: the port closes it with its final release.
  STDMETHOD(Close)() = 0;
  // [any] S_OK for the port's own number of channel groups, else E_NOTIMPL.
  STDMETHOD(SetNumChannelGroups)(DWORD dwGroups) = 0;
  // [any] Not provided (instruments download through the port): E_NOTIMPL.
  STDMETHOD(Download)(LPHANDLE phDownload, LPVOID pvData, LPBOOL pbFree) = 0;
  STDMETHOD(Unload)(HANDLE hDownload, HRESULT (*lpFreeHandle)(HANDLE, HANDLE), HANDLE hUserData) = 0;
  // [any] Queues the events of a raw buffer (DMUS_EVENTHEADER records) for
  // the next Render.
  STDMETHOD(PlayBuffer)(REFERENCE_TIME rt, LPBYTE pbBuffer, DWORD cbBuffer) = 0;
  // [any] The number of sounding voices (DMUS_SYNTHSTATS_VOICES).
  STDMETHOD(GetRunningStats)(LPDMUS_SYNTHSTATS pStats) = 0;
  // [any] The capabilities of the software synthesizer's port.
  STDMETHOD(GetPortCaps)(LPDMUS_PORTCAPS pCaps) = 0;
  // [any] Accepted and not used.
  STDMETHOD(SetMasterClock)(IReferenceClock* pClock) = 0;
  // [any] No latency clock: E_NOTIMPL.
  STDMETHOD(GetLatencyClock)(IReferenceClock** ppClock) = 0;
  // [any] TRUE: calls the sink's Activate(TRUE). FALSE: every sound stops at
  // the next Render, then the sink's Activate(FALSE).
  STDMETHOD(Activate)(BOOL fEnable) = 0;
  // [any] Attaches the sink (and calls its Init) or, with null, lets it go;
  // DMUS_E_SYNTHACTIVE while active.
  STDMETHOD(SetSynthSink)(IDirectMusicSynthSink* pSynthSink) = 0;
  // [audio] Adds dwLength frames of interleaved 16-bit stereo into pBuffer,
  // llPosition being the sample position of the first frame. Every queued
  // event is applied at its position first (within FluidSynth's 64-frame
  // step). DMUS_E_SYNTHINACTIVE while the synthesizer is not active.
  STDMETHOD(Render)(short* pBuffer, DWORD dwLength, LONGLONG llPosition) = 0;
  // [any] Priorities are accepted; every channel reports the standard one.
  STDMETHOD(SetChannelPriority)(DWORD dwChannelGroup, DWORD dwChannel, DWORD dwPriority) = 0;
  STDMETHOD(GetChannelPriority)(DWORD dwChannelGroup, DWORD dwChannel, LPDWORD pdwPriority) = 0;
  // [any] 16-bit stereo PCM at the port's rate; with pWaveFormatEx null only
  // the size it needs.
  STDMETHOD(GetFormat)(LPWAVEFORMATEX pWaveFormatEx, LPDWORD pdwWaveFormatExSize) = 0;
  // [any] No extra samples are appended: 0.
  STDMETHOD(GetAppend)(DWORD* pdwAppend) = 0;
};

// Implemented by whoever pulls audio out of a synthesizer: the synthesizer
// calls Init when the sink is attached (IKsControl property
// GUID_DMUS_PROP_SetSynthSink on the port), Activate when the port is
// (de)activated, and the two time conversions while rendering.
struct IDirectMusicSynthSink : IUnknown {
  // [any] The sink is attached to pSynth (on the thread that attaches it).
  STDMETHOD(Init)(IDirectMusicSynth* pSynth) = 0;
  // [any] The master clock and the latency clock of the sink.
  STDMETHOD(SetMasterClock)(IReferenceClock* pClock) = 0;
  STDMETHOD(GetLatencyClock)(IReferenceClock** ppClock) = 0;
  // [any] The port was activated (TRUE) or deactivated (FALSE).
  STDMETHOD(Activate)(BOOL fEnable) = 0;
  // [audio] Conversions between sample positions and reference time, asked
  // while rendering.
  STDMETHOD(SampleToRefTime)(LONGLONG llSampleTime, REFERENCE_TIME* prfTime) = 0;
  STDMETHOD(RefTimeToSample)(REFERENCE_TIME rfTime, LONGLONG* pllSampleTime) = 0;
  // [any] The sound output of a sink that plays through DirectSound.
  STDMETHOD(SetDirectSound)(LPDIRECTSOUND pDirectSound, LPDIRECTSOUNDBUFFER pDirectSoundBuffer) = 0;
  // [any] The buffer size the sink wants, in samples.
  STDMETHOD(GetDesiredBufferSize)(LPDWORD pdwBufferSizeInSamples) = 0;
};

// The kernel-streaming property interface of a port.
struct IKsControl : IUnknown {
  // [any] The one property: setting GUID_DMUS_PROP_SetSynthSink attaches the
  // sink in PropertyData; others give DMUS_E_UNKNOWN_PROPERTY, reading it
  // DMUS_E_GET_UNSUPPORTED.
  STDMETHOD(KsProperty)
  (PKSPROPERTY Property, ULONG PropertyLength, LPVOID PropertyData, ULONG DataLength, ULONG* BytesReturned) = 0;
  // [any] No methods or events: DMUS_E_UNKNOWN_PROPERTY.
  STDMETHOD(KsMethod)
  (PKSMETHOD Method, ULONG MethodLength, LPVOID MethodData, ULONG DataLength, ULONG* BytesReturned) = 0;
  STDMETHOD(KsEvent)(PKSEVENT Event, ULONG EventLength, LPVOID EventData, ULONG DataLength, ULONG* BytesReturned) = 0;
};

struct IDirectMusicPort : IUnknown {
  // [any] Queues every event of the buffer for the synthesizer.
  STDMETHOD(PlayBuffer)(LPDIRECTMUSICBUFFER pBuffer) = 0;
  // [any] An output port has nothing to read: DMUS_E_PORT_NOT_CAPTURE.
  STDMETHOD(SetReadNotificationHandle)(HANDLE hEvent) = 0;
  STDMETHOD(Read)(LPDIRECTMUSICBUFFER pBuffer) = 0;
  // [any] Makes the instrument playable on this port until it is unloaded.
  STDMETHOD(DownloadInstrument)
  (IDirectMusicInstrument* pInstrument, IDirectMusicDownloadedInstrument** ppDownloaded, DMUS_NOTERANGE* pNoteRanges,
   DWORD dwNumNoteRanges) = 0;
  // [any] DMUS_E_NOT_DOWNLOADED_TO_PORT for an instrument of another port,
  // of a port that is gone, or one already unloaded.
  STDMETHOD(UnloadInstrument)(IDirectMusicDownloadedInstrument* pDownloaded) = 0;
  // [any] As the synthesizer's (IDirectMusicSynth above).
  STDMETHOD(GetLatencyClock)(IReferenceClock** ppClock) = 0;
  STDMETHOD(GetRunningStats)(LPDMUS_SYNTHSTATS pStats) = 0;
  // [any] Nothing to compact: S_OK.
  STDMETHOD(Compact)() = 0;
  // [any] The port's capabilities.
  STDMETHOD(GetCaps)(LPDMUS_PORTCAPS pPortCaps) = 0;
  // [any] No device: E_NOTIMPL.
  STDMETHOD(DeviceIoControl)
  (DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
   LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) = 0;
  // [any] The number of channel groups: fixed when the port was made.
  STDMETHOD(SetNumChannelGroups)(DWORD dwChannelGroups) = 0;
  STDMETHOD(GetNumChannelGroups)(LPDWORD pdwChannelGroups) = 0;
  // [any] Activates or deactivates the port's synthesizer (and so its sink).
  STDMETHOD(Activate)(BOOL fActive) = 0;
  // [any] As the synthesizer's.
  STDMETHOD(SetChannelPriority)(DWORD dwChannelGroup, DWORD dwChannel, DWORD dwPriority) = 0;
  STDMETHOD(GetChannelPriority)(DWORD dwChannelGroup, DWORD dwChannel, LPDWORD pdwPriority) = 0;
  // [any] Accepted and not used: the sink renders.
  STDMETHOD(SetDirectSound)(LPDIRECTSOUND pDirectSound, LPDIRECTSOUNDBUFFER pDirectSoundBuffer) = 0;
  // [any] The synthesizer's format; no buffer of its own (size 0).
  STDMETHOD(GetFormat)(LPWAVEFORMATEX pWaveFormatEx, LPDWORD pdwWaveFormatExSize, LPDWORD pdwBufferSize) = 0;
};
using LPDIRECTMUSICPORT = IDirectMusicPort*;

struct IDirectMusic : IUnknown {
  // [any] The port at dwIndex; S_FALSE past the last one.
  STDMETHOD(EnumPort)(DWORD dwIndex, LPDMUS_PORTCAPS pPortCaps) = 0;
  // [any] A buffer of desc->cbBuffer bytes for events.
  STDMETHOD(CreateMusicBuffer)(LPDMUS_BUFFERDESC pBufferDesc, LPDIRECTMUSICBUFFER* ppBuffer, IUnknown* pUnkOuter) = 0;
  // [any] Opens the port (GUID_NULL: the default port, the software
  // synthesizer). The parameters it could not honour are written back with
  // the values used, and the result is then S_FALSE.
  STDMETHOD(CreatePort)
  (REFCLSID rclsidPort, LPDMUS_PORTPARAMS pPortParams, LPDIRECTMUSICPORT* ppPort, IUnknown* pUnkOuter) = 0;
  // [any] No master clocks are listed (S_FALSE) or handed out (E_NOTIMPL);
  // SetMasterClock is accepted and not used.
  STDMETHOD(EnumMasterClock)(DWORD dwIndex, LPDMUS_CLOCKINFO lpClockInfo) = 0;
  STDMETHOD(GetMasterClock)(LPGUID pguidClock, IReferenceClock** ppReferenceClock) = 0;
  STDMETHOD(SetMasterClock)(REFGUID rguidClock) = 0;
  // [any] Nothing to activate: the ports activate themselves.
  STDMETHOD(Activate)(BOOL fEnable) = 0;
  // [any] The software synthesizer's port.
  STDMETHOD(GetDefaultPort)(LPGUID pguidPort) = 0;
  // [any] Accepted and not used.
  STDMETHOD(SetDirectSound)(LPDIRECTSOUND pDirectSound, HWND hWnd) = 0;
};

struct IDirectMusic8 : IDirectMusic {
  // [any] Accepted and not used.
  STDMETHOD(SetExternalMasterClock)(IReferenceClock* pClock) = 0;
};

struct IDirectMusicObject;

struct IDirectMusicLoader : IUnknown {
  // [any] Loads the object the descriptor names. Collections only: a DLS
  // file, a SoundFont, or GUID_DefaultGMCollection. DMUS_E_LOADER_FAILEDOPEN
  // when the file cannot be opened, DMUS_E_INVALIDFILE when it is damaged.
  STDMETHOD(GetObject)(LPDMUS_OBJECTDESC pDesc, REFIID riid, LPVOID* ppv) = 0;
  // [any] No object descriptions are kept: E_NOTIMPL.
  STDMETHOD(SetObject)(LPDMUS_OBJECTDESC pDesc) = 0;
  // [gui] The folder that relative file names are found in (not locked
  // against a GetObject on another thread).
  STDMETHOD(SetSearchDirectory)(REFGUID rguidClass, WCHAR* pwzPath, BOOL fClear) = 0;
  // [any] No scanning and no cache: ScanDirectory and CacheObject answer
  // E_NOTIMPL, the other cache calls S_OK, EnumObject S_FALSE.
  STDMETHOD(ScanDirectory)(REFGUID rguidClass, WCHAR* pwzFileExtension, WCHAR* pwzScanFileName) = 0;
  STDMETHOD(CacheObject)(IDirectMusicObject* pObject) = 0;
  STDMETHOD(ReleaseObject)(IDirectMusicObject* pObject) = 0;
  STDMETHOD(ClearCache)(REFGUID rguidClass) = 0;
  STDMETHOD(EnableCache)(REFGUID rguidClass, BOOL fEnable) = 0;
  STDMETHOD(EnumObject)(REFGUID rguidClass, DWORD dwIndex, LPDMUS_OBJECTDESC pDesc) = 0;
};

struct IDirectMusicLoader8 : IDirectMusicLoader {
  // [any] No cache: nothing to collect or release.
  STDMETHOD_(void, CollectGarbage)() = 0;
  STDMETHOD(ReleaseObjectByUnknown)(IUnknown* pObject) = 0;
  // [any] GetObject with the full path pwzFilePath; DMUS_E_LOADER_BADPATH
  // for a path longer than DMUS_MAX_FILENAME - 1.
  STDMETHOD(LoadObjectFromFile)(REFGUID rguidClassID, REFIID iidInterfaceID, WCHAR* pwzFilePath, void** ppObject) = 0;
};

namespace zt::platform {

// [any] Registers CLSID_DirectMusic and CLSID_DirectMusicLoader with the COM
// class registry and routes FluidSynth's log to ours. Idempotent; call it
// before the first CoCreateInstance of either class.
void RegisterDirectMusic();
// [any] Removes both classes again (objects already made keep working).
void UnregisterDirectMusic();

}  // namespace zt::platform
