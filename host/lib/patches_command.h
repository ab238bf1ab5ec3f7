// zthost patches: what the patch dialog of one channel lists over a
// collection, grouped as its tree groups it: only the drum instruments for
// channel 10, only the melodic ones for every other channel; consecutive
// instruments with the same program and bank MSB (the bank LSB ignored)
// under the first of them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "lib/dmusic_probe.h"

namespace zt::host {

struct TPatchesOptions {
  std::string Plugin;  // empty: beside zthost (its load makes DirectMusic available)
  int Channel = 1;     // 1..16
  std::string Bank;    // empty: the default General MIDI collection
};

// One row of the dialog's tree: an instrument and whether it stands at the
// top level (the first of its group) or under the group's first entry.
struct TPatchRow {
  TInstrumentInfo Instrument;
  bool Child = false;
};

// [any] The rows the dialog of Channel (1..16) shows for Instruments, in
// their order.
std::vector<TPatchRow> PatchDialogRows(int Channel, const std::vector<TInstrumentInfo>& Instruments);

// [any] Lists the rows on Out; 0 on success, 1 with a message on Err when the
// channel or the collection cannot be used.
int RunPatches(const TPatchesOptions& Options, std::ostream& Out, std::ostream& Err);

}  // namespace zt::host
