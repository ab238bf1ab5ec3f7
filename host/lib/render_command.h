// zthost render: plays a Standard MIDI File through one instance of the
// plug-in and writes what it renders to a WAV file.
//
// The instance gets the sample rate through its sample-rate message, the
// bank, effects and MIDI port through its state, the volume through its
// parameter. The plug-in interface carries no event times, so the host ends a
// block at each event's frame and hands the event in through ReceiveMidi (the
// port byte is the instance's MIDI port) before the block that starts there:
// an event sounds within the synthesizer's 64-frame step of its time at any
// block size, and the block size given is the longest block. The song ends at
// the later of its last event and its last End-of-Track; the rendering goes
// on for a tail after that. A note on a channel whose patch the collection
// lacks stays silent, as it does in the instrument: the host warns once per
// such patch. The summary line ends with the number of MIDI events the
// instance had to drop (0 unless memory ran out); a saved output port that is
// gone is named on Err.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "lib/command_support.h"
#include "lib/wav_writer.h"

namespace zt::host {

struct TRenderOptions {
  std::string Plugin;  // empty: beside zthost
  std::string Input;   // the MIDI file
  std::string Output;  // the WAV file; "-": the stream Out (the summary then goes to Err)
  std::string State;   // a state file to load first
  TInstanceOptions Instance;
  int Rate = 44100;
  int Block = 512;  // the longest block
  double Tail = 2.0;
  bool Pcm16 = false;
  // Whether to draw a progress bar on Err (the caller decides: only for a terminal).
  bool Progress = false;
  // The largest RIFF size written as a plain WAV file; a longer output is
  // RF64. Tests make it small.
  std::uint64_t MaxPlainRiffSize = kMaxPlainRiffSize;
};

// What a render did, for the summary and for tests.
struct TRenderSummary {
  std::int64_t Frames = 0;
  int Rate = 0;
  double AudioSeconds = 0;
  double RenderSeconds = 0;
  std::int64_t Events = 0;
  std::int64_t Blocks = 0;
  int MissingPatches = 0;  // patches warned about
  bool Rf64 = false;
  std::int64_t Dropped = 0;  // MIDI events the instance had to drop (memory ran out)
};

// [any] The MIDI events that instances reported dropped in the debugger
// output from its line From on ("Zorbi Tavik: N MIDI events were dropped").
std::uint64_t DroppedEventsReported(std::size_t From);

// [any] The one line zthost render prints when it is done.
std::string SummaryLine(const TRenderSummary& Summary);

// [gui] Runs the render; 0 on success, 1 with a message on Err when the MIDI
// file, the bank, the state or the output cannot be used (a partial output
// file is removed).
int RunRender(const TRenderOptions& Options, std::ostream& Out, std::ostream& Err, TRenderSummary* Summary = nullptr);

}  // namespace zt::host
