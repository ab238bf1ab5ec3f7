// zthost render: plays a Standard MIDI File through one instance of the
// plug-in and writes what it renders to a WAV file.
//
// The instance gets the sample rate through message 4, the bank, effects and
// MIDI port through its state, the volume through its parameter; then each
// block of frames is rendered after every event that falls into it has gone
// through ReceiveMidi (the port byte is the instance's MIDI port), and the
// rendering goes on for a tail after the last event. The summary line ends
// with the number of MIDI events the instance had to drop (0 unless memory
// ran out); a saved output port that is gone is named on Err.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace zt::host {

struct TRenderOptions {
  std::string Plugin;   // empty: beside zthost
  std::string Input;    // the MIDI file
  std::string Output;   // the WAV file
  std::string Bank;     // empty: the default General MIDI collection
  std::string State;    // a state file to load first
  int Rate = 44100;
  int Block = 512;
  std::optional<int> Volume;
  std::optional<int> MidiPort;
  bool Reverb = false;
  bool Chorus = false;
  double Tail = 2.0;
  bool Pcm16 = false;
  // Whether to draw a progress bar on Err (the caller decides: only for a terminal).
  bool Progress = false;
};

// What a render did, for the summary and for tests.
struct TRenderSummary {
  std::int64_t Frames = 0;
  double AudioSeconds = 0;
  double RenderSeconds = 0;
  std::int64_t Events = 0;
  std::int64_t Dropped = 0;  // MIDI events the instance had to drop (memory ran out)
};

// [any] The MIDI events that instances reported dropped in the debugger
// output from its line From on ("Zorbi Tavik: N MIDI events were dropped").
std::uint64_t DroppedEventsReported(std::size_t From);

// [gui] Runs the render; 0 on success, non-zero with a message on Err when
// the MIDI file, the bank, the state or the output cannot be used.
int RunRender(const TRenderOptions& Options, std::ostream& Out, std::ostream& Err, TRenderSummary* Summary = nullptr);

}  // namespace zt::host
