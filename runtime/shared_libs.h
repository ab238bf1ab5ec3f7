// Finding and loading the maker's shared libraries (module JQLibrary).
//
// The libraries are not installed beside the plug-in. Three folders are
// searched, in this order: the shared-library folder (registry value
// "Shared DLLs"), the host engine's folder (the folder part of the registry
// value "Quarvex engine") and the folder of the host's executable. Both
// values live under "Software\Veltrano\Shared\Paths", read from
// HKEY_CURRENT_USER first and then from HKEY_LOCAL_MACHINE ("Shared DLLs"
// from its 32-bit view). Folder values may use "/" or "\"; the folders are
// kept with "/" and end in it.
//
// A library is only ever loaded by a full path, the one at which it was found
// in one of the folders (or, without X64, a full path the caller gave): never
// by its bare name, and never from the current directory (an empty or
// relative folder is not searched).
#pragma once

#include "vcl/system.h"
#include "win/types.h"

// [gui] Module steps: the initialization finds the folders, the
// finalization empties them.
bool JQLibrary_Init();
void JQLibrary_Fini();

// The three folders, each empty or a folder ending in "/". SharedDLLFolder empty means the folders have not been found
// yet; it falls back to EngineFolder when "Shared DLLs" is not set.
extern UnicodeString SharedDLLFolder;
extern UnicodeString EngineFolder;
extern UnicodeString ExeFolder;

// [gui] Reads "Shared DLLs" afresh and returns it ending in the
// path delimiter; empty when neither root has it. Also used to find the
// Artwork fonts folder.
UnicodeString GetSharedDLLPath();
// [gui] The folder part of "Quarvex engine" (read as the path of a
// file, so a folder without a trailing delimiter gives its parent), ending in
// the delimiter; empty when the value is missing or has no folder part.
UnicodeString GetEngineFolder();
// [gui] Fills the three folders when SharedDLLFolder is empty; else
// does nothing (so while neither value is set, every call reads again).
void InitSharedPaths();
// [gui] The file to load for Name: ".dll" is added when it has no
// extension; with X64 the extension becomes "_x64.dll" (unless Name already
// ends in "_x64.dll", compared without case) and any folder in Name is
// dropped. Returns the first folder + file that exists as a file (links
// followed), else the file name alone.
UnicodeString ResolveSharedDLL(const UnicodeString& Name, bool X64);
// [gui] Finds Name (e.g. "Ostrakit.dll"; with X64 under its 64-bit
// file name) in the three folders and loads it, without the system's error
// box. Points the DLL directory at the folder where it was found (the
// shared-library folder when none), and leaves it so. Null, with the last
// error set, when it is found in no folder or cannot be loaded.
HMODULE LoadSharedLibrary(const UnicodeString& Name, bool X64);
