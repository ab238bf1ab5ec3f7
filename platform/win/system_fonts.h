// The system's fonts: the folder SHGetFolderPathW(CSIDL_FONTS) names and the
// registry's list of installed faces. The folder holds the Debian font files
// under the file names the system expects (arial.ttf is Liberation Sans, ...),
// as links; the registry lists them by face name.
#pragma once

#include <string>
#include <vector>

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

// One installed face as the registry's Fonts list names it: a value such as
// "Arial Bold Italic (TrueType)" = "arialbi.ttf" gives Face "Arial", Bold and
// Italic; "A & B (TrueType)" names two faces in one file.
struct TInstalledFace {
  std::u16string Face;
  bool Bold = false;
  bool Italic = false;
  std::string Path;  // a bare file name in the value stands for the system fonts folder
};

// [any] The TrueType and OpenType faces of the registry's Fonts list whose
// files exist; when the key is missing, the faces InstallSystemFonts would
// list (without writing them).
std::vector<TInstalledFace> InstalledFaces();

}  // namespace zt::platform
