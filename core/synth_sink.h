// The DirectMusic synthesizer record of one instance and the synth sink
// through which the host's render call pulls exactly the frames it asks for
// out of the port's synthesizer.
//
// Threads:
// - The record is made, loaded and freed on the GUI thread (core/dm_synth.cpp).
// - Events are packed from the GUI thread and from MIDI input: each producer
//   pushes into a queue of the record (GuiEvents for the thread that made the
//   record, MidiEvents for every other), and only the render call moves them
//   into the DirectMusic event buffer and plays it, so the buffer has a
//   single user and an event packed while a block renders goes to the next.
//   The queues hold any burst; what the port cannot take yet stays queued
//   (with the buffer the port refused) for the next render call.
// - SamplePos and RefTime are written by the render call (and by Activate,
//   which the port calls from the thread that (de)activates it) and read by
//   any thread that packs an event.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "com/com.h"
#include "core/synth_ring.h"
#include "dmusic/dmusic.h"
#include "vcl/system.h"
#include "win/types.h"

class CDirectMusicSynthSink;

// One short MIDI message waiting for the render call, with the reference
// time it was packed at.
struct TSynthEvent {
  REFERENCE_TIME Time = 0;
  DWORD Message = 0;
};

// The messages that must get through when memory runs out, one key each:
// every channel's note-off of every key, then per channel all sound off,
// reset all controllers, all notes off (with the mode messages that imply
// it), sustain off and sostenuto off.
constexpr std::size_t kVitalMidiKeys = 16 * 128 + 16 * 5;
// [any] The vital key of a short message, or -1 for any other.
int VitalMidiKey(DWORD Message);

using TSynthEventQueue = TEventQueue<TSynthEvent, 4096, kVitalMidiKeys>;

struct TSynthRenderer {
  ComPtr<IDirectMusicSynth> Synth;  // set by the sink's Init
  ComPtr<IDirectMusicLoader8> Loader;
  ComPtr<IDirectMusicCollection> Collection;
  ComPtr<IDirectMusicBuffer> Buffer;
  ComPtr<IDirectMusicPort> Port;
  ComPtr<IKsControl> KsControl;
  CDirectMusicSynthSink* Sink = nullptr;  // one reference, the record's
  std::atomic<std::int64_t> SamplePos{0};
  std::atomic<std::int64_t> RefTime{0};

  // The rate the port was opened at. A later rate change (of any instance)
  // applies to synthesizers created afterwards, never to this one.
  std::int32_t Rate = 44100;
  double RefTimePerSample = 10000000.0 / 44100;

  // Events on their way to the render call; see the thread notes above.
  std::thread::id Owner;
  TSynthEventQueue GuiEvents;
  TSynthEventQueue MidiEvents;
  // Render call only: the event buffer holds events the port could not take
  // yet; it is played again before anything else.
  bool BufferHeld = false;
};

// The plug-in's synth sink: the port's synthesizer renders into the buffer
// that RenderFrames is given, at the record's rate, and the record keeps the
// sample position and its reference time.
class CDirectMusicSynthSink final : public IDirectMusicSynthSink {
 public:
  // [gui] A sink for Renderer with one reference (the caller's).
  explicit CDirectMusicSynthSink(TSynthRenderer* Renderer) : FRenderer(Renderer) {}

  // [any] IUnknown: the sink interface only; reference counting is atomic.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // [gui] Keeps Synth, with a reference, in the record.
  HRESULT STDMETHODCALLTYPE Init(IDirectMusicSynth* pSynth) override;
  // [any] Accepted and ignored.
  HRESULT STDMETHODCALLTYPE SetMasterClock(IReferenceClock* pClock) override;
  // [any] No latency clock: null and E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE GetLatencyClock(IReferenceClock** ppClock) override;
  // [any] Either way, the sample position and its time start again at 0.
  HRESULT STDMETHODCALLTYPE Activate(BOOL fEnable) override;
  // [any] Samples x the record's 100-ns units per sample, to the nearest integer.
  HRESULT STDMETHODCALLTYPE SampleToRefTime(LONGLONG llSampleTime, REFERENCE_TIME* prfTime) override;
  // [any] RefTime x rate / 10^7, to the nearest integer.
  HRESULT STDMETHODCALLTYPE RefTimeToSample(REFERENCE_TIME rfTime, LONGLONG* pllSampleTime) override;
  // [any] Accepted and ignored.
  HRESULT STDMETHODCALLTYPE SetDirectSound(LPDIRECTSOUND pDirectSound, LPDIRECTSOUNDBUFFER pDirectSoundBuffer) override;
  // [any] 2048 samples.
  HRESULT STDMETHODCALLTYPE GetDesiredBufferSize(LPDWORD pdwBufferSizeInSamples) override;

  // [audio] Has the synthesizer add Frames frames of interleaved 16-bit
  // stereo into Buffer from the current sample position, then moves the
  // position on. Nothing (and the position stays) before Init or when the
  // synthesizer refuses. No copy, no allocation.
  void RenderFrames(std::int16_t* Buffer, std::int32_t Frames);

  // [gui] Cuts the sink off its record before the record is freed; a port
  // that still holds the sink then finds nothing to touch.
  void Detach() { FRenderer.store(nullptr); }

 private:
  ~CDirectMusicSynthSink() = default;
  std::atomic<TSynthRenderer*> FRenderer;
  ComRefCount FRefs;
};

// [any] The text shown for a synthesizer set-up error code.
const char* SynthErrorText(HRESULT Code);

// [any] Events refused since the record was made because memory ran out.
std::uint64_t DroppedSynthEvents(const TSynthRenderer* Renderer);
