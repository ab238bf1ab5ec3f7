// Finding and loading the maker's shared libraries.
#pragma once

#include "vcl/system.h"
#include "win/types.h"

bool JQLibrary_Init();
void JQLibrary_Fini();

// [loading thread] Finds Name (e.g. "Ostrakit.dll"; with X64 under its 64-bit
// file name) in the shared-library, engine and executable folders and loads it.
// Null when it could not be loaded.
HMODULE LoadSharedLibrary(const UnicodeString& Name, bool X64);
// [loading thread] The shared-library folder from the registry, ending in the
// path delimiter; empty when not set.
UnicodeString GetSharedDLLPath();
