// What DirectMusic offers in the host's process: its ports and the
// instruments of a collection, read through COM as the plug-in reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace zt::host {

struct TPortInfo {
  GUID Guid{};
  std::string Description;  // UTF-8
  DWORD Class = 0;
  DWORD Flags = 0;
  // An output port of a DLS software synthesizer that is not external: one
  // the instrument can open.
  bool Usable = false;
};

struct TInstrumentInfo {
  std::uint32_t Patch = 0;
  std::string Name;  // UTF-8
};

// [any] Every port DirectMusic lists; the HRESULT of making DirectMusic when
// it cannot be made (REGDB_E_CLASSNOTREG: not there at all).
HRESULT ListDirectMusicPorts(std::vector<TPortInfo>& Ports);
// [any] Empty when the instrument can open the output port Guid (GUID_NULL,
// the default port, or a usable port DirectMusic lists); else the note that
// the saved port is missing and the default port plays instead.
std::string MissingPortNote(const GUID& Guid);

// [any] The instruments of the collection File (UTF-8 path of a DLS file or a
// SoundFont; empty: the default General MIDI collection), in enumeration
// order; the failing HRESULT when the loader or the collection cannot be had,
// with Why (when given) set to what is wrong, in words: the HRESULT's
// meaning and the reason the DirectMusic loader logged for this file.
HRESULT ListCollection(const std::string& File, std::vector<TInstrumentInfo>& Instruments, std::string* Why = nullptr);

// [any] "0x88781200 (the file is damaged or not an instrument collection)":
// the code and, for the codes a host meets, what it means.
std::string DirectMusicErrorText(HRESULT Hr);

}  // namespace zt::host
