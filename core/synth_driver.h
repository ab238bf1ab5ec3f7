// The synthesizer as the plug-in object drives it: the process-wide list of
// usable output ports and sample rate, and per instance one open synthesizer
// record (TSynthRenderer) with its collection, instrument downloads, event
// buffer and render call.
//
// SynthDriver() is the process-wide implementation: the DirectMusic driver
// (core/dm_synth.cpp) unless a test installs another. When DirectMusic cannot
// be created, the port list is empty and CreateSynthRenderer fails, so an
// instance runs without a synthesizer (its audio passes through).
//
// Threads: the port list and rate are set on the loading thread and by the
// sample-rate message on the GUI thread; records are created, freed, loaded
// and listed on the GUI thread; downloads and event packing also come from
// the MIDI thread (downloads bracketed by the host's lock operations);
// PlayEvents and RenderFrames run in the host's render call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/com.h"
#include "dmusic/dmusic.h"
#include "vcl/system.h"
#include "win/types.h"

// One open synthesizer; its contents belong to the driver.
struct TSynthRenderer;

// An instrument of the loaded collection: its patch code (program, bank LSB,
// bank MSB, bit 31 drum) and its name in the system code page.
struct TDMPatch {
  std::int32_t Patch = 0;
  AnsiString Name;
};
using TDMPatchList = std::vector<TDMPatch>;

// A usable output port: its identity and description.
struct TSynthPort {
  GUID Guid{};
  UnicodeString Description;
};

class TSynthDriver {
 public:
  virtual ~TSynthDriver() = default;

  // [gui] The usable output ports, in the synthesizer's enumeration order.
  virtual const std::vector<TSynthPort>& Ports() = 0;
  // [gui] The rate of synthesizers created from now on.
  virtual void SetSynthSampleRate(std::int32_t Rate) = 0;
  virtual std::int32_t SynthRate() = 0;

  // [gui] Opens a synthesizer on the port (GUID_NULL: the default port) with
  // the effect flags. Renderer is null on entry and receives the record only
  // on success; a failure frees whatever it had made.
  virtual HRESULT CreateSynthRenderer(TSynthRenderer*& Renderer, const GUID& PortGuid, std::int32_t EffectFlags) = 0;
  // [gui] Releases and frees the record; Renderer becomes null.
  virtual void FreeSynthRenderer(TSynthRenderer*& Renderer) = 0;
  // [gui] Loads the DLS collection of the UTF-8 file name (empty: the default
  // General MIDI collection), replacing the loaded one.
  virtual HRESULT LoadDlsCollection(TSynthRenderer* Renderer, const std::string& FileName) = 0;
  // [gui] The instruments of the loaded collection (empty without one).
  virtual void ListDlsPatches(TSynthRenderer* Renderer, TDMPatchList& List) = 0;
  // [any] (GUI and MIDI input) Unloads Instrument (when set) and downloads the instrument
  // of Patch into it; none when the collection lacks that patch.
  virtual void DownloadChannelInstrument(TSynthRenderer* Renderer, std::int32_t Patch,
                                         ComPtr<IDirectMusicDownloadedInstrument>& Instrument) = 0;
  // [any] (GUI and MIDI input) Packs a short MIDI message (status + data1 x 256 + data2 x
  // 65536) into the event buffer at the synthesizer's current reference time,
  // channel group 0. False when it was dropped (memory ran out).
  virtual bool PackEvent(TSynthRenderer* Renderer, std::uint32_t Message) = 0;
  // [gui] Deactivates and reactivates the synthesizer.
  virtual void ResetSynth(TSynthRenderer* Renderer) = 0;

  // [audio] Plays the packed events into the port and empties the buffer.
  // True when some are left for the next call (the port could not take them
  // all yet).
  virtual bool PlayEvents(TSynthRenderer* Renderer) = 0;
  // [audio] Renders Frames frames of interleaved 16-bit stereo into Buffer.
  virtual void RenderFrames(TSynthRenderer* Renderer, std::int16_t* Buffer, std::int32_t Frames) = 0;
};

// [any] The installed driver (the DirectMusic driver until another is set).
TSynthDriver& SynthDriver();
// [gui] Installs Driver (owned by the caller; null: DirectMusic again).
void SetSynthDriver(TSynthDriver* Driver);

// [gui] The synthesizer module: sets the default rate (44100),
// initializes COM on the loading thread, creates DirectMusic and lists the
// usable ports; finalization releases DirectMusic and COM.
bool DMSynth_Init();
void DMSynth_Fini();
