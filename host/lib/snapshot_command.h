// zthost snapshot: shows an instance's editor in a host window of its own
// (dispatcher message 0), optionally plays a Standard MIDI File through the
// instance up to a time first, and saves what the editor-snapshot message
// (35) draws as a PNG file.
//
// The screen is one 1920 x 1080 monitor of the density asked for, set before
// the plug-in loads (its display metrics follow the monitor). The platform
// clock runs by hand: while the song plays, it moves on with the audio
// rendered, so the editor's animations (the meters' fall, the knob's
// smoothing) run at the song's pace, however fast the rendering is.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "lib/command_support.h"

namespace zt::host {

struct TSnapshotOptions {
  std::string Plugin;           // empty: beside zthost
  std::string Output;           // the PNG file
  int Dpi = 96;                 // the screen's density, 96..384
  std::string Bank;             // a DLS file or a SoundFont
  std::string State;            // a state file to load first
  std::string Play;             // a MIDI file to play first
  std::optional<double> Until;  // how far to play it, in seconds (default: to its end)
};

// What a snapshot made, for the summary and for tests.
struct TSnapshotSummary {
  int Width = 0;
  int Height = 0;
  std::int64_t Frames = 0;  // audio frames played
};

// [gui] Runs the snapshot; 0 on success, 1 with a message on Err when an
// input cannot be used, the editor draws nothing or the file cannot be
// written.
int RunSnapshot(const TSnapshotOptions& Options, std::ostream& Out, std::ostream& Err,
                TSnapshotSummary* Summary = nullptr);

}  // namespace zt::host
