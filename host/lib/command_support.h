// What zthost's commands share: opening the session with a message a user can
// act on, and the instance's settings that several commands take as options.
//
// Every function reports its failure on Err as one "zthost: ..." message and
// returns false; the command then exits with 1.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lib/dmusic_probe.h"
#include "lib/host_session.h"
#include "lib/state_file.h"

namespace zt::host {

// The settings of an instance that the commands take as options; what is
// not given stays as the instance has it.
struct TInstanceOptions {
  std::string Bank;  // a DLS file or a SoundFont
  std::optional<int> Volume;
  std::optional<int> MidiPort;
  bool Reverb = false;
  bool Chorus = false;
};

// [gui] Loads the plug-in (empty Plugin: beside zthost) and makes one instance.
bool OpenSession(THostSession& Session, const std::string& Plugin, std::ostream& Err);

// [gui] Applies Options to the instance: the bank, the MIDI port and the
// effects through a state round trip (the plug-in interface has no operation
// of their own), the volume through the parameter. Fields receives the state
// the instance holds afterwards.
bool ApplyOptions(THostSession& Session, const TInstanceOptions& Options, TStateFields& Fields, std::ostream& Err);

// [gui] Prepares a new instance as a host does before it plays: the sample
// rate first (it re-creates the synthesizer, which the state load then
// re-creates once more with the bank and effects), then State when it is
// not empty, then Options. Fields receives what the instance holds.
bool PrepareInstance(THostSession& Session, int Rate, const std::vector<BYTE>& State, const TInstanceOptions& Options,
                     TStateFields& Fields, std::ostream& Err);

// [any] The instruments of the collection the instance plays (Bank: its
// file, empty for the default collection), which must load and hold some:
// the instance itself would only fall silent, so the host checks it the same
// way. Which receives the collection's name for messages.
bool ListPlayedCollection(const std::string& Bank, std::vector<TInstrumentInfo>& Instruments, std::string& Which,
                          std::ostream& Err);

// [any] Reads a state file: a regular file of at most kMaxStateFileBytes
// whose stream parses; Fields receives what it holds.
bool ReadStateFile(const std::string& Path, std::vector<BYTE>& Bytes, TStateFields& Fields, std::ostream& Err);

// [any] Checks that the bank file of Options, when one is given, is a regular file.
bool CheckBankOption(const TInstanceOptions& Options, std::ostream& Err);

}  // namespace zt::host
