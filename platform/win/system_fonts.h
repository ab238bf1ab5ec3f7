// The system's fonts: the folder SHGetFolderPathW(CSIDL_FONTS) names and the
// registry's list of installed faces. The folder holds the Debian font files
// under the file names the system expects (arial.ttf is Liberation Sans, ...),
// as links; the registry lists them by face name.
#pragma once

#include <string>

namespace zt::platform {

// [any] The system fonts folder, without a trailing separator: the
// environment variable ZT_FONTS names it, else "Fonts" beside the registry
// file, else a folder under the temporary folder. It is created on first use
// and given the links that are missing (only for files that are installed).
std::string SystemFontsFolder();

// [any] Writes the installed faces into HKEY_LOCAL_MACHINE
// "Software\Microsoft\Windows NT\CurrentVersion\Fonts" ("Arial (TrueType)" =
// "arial.ttf", ...), leaving values that exist alone, and makes the folder.
void InstallSystemFonts();

}  // namespace zt::platform
