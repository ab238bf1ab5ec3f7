// What the file dialogs share about the names a user types and the folders
// they show: paths with "/" ("\" taken as "/"), resolved against the current
// folder, masks compared without regard to case, the names of a name box.
// Everything is safe on any thread ([any]).
#pragma once

#include <string>
#include <vector>

namespace zt::platform::filenames {

// [any] The path with "\" read as "/".
std::u16string Slashes(std::u16string Path);
// [any] Name against Folder (a name beginning with "/" stands alone), "." and ".."
// taken out; the root is "/".
std::u16string Resolve(const std::u16string& Folder, const std::u16string& Name);
// [any] The folder of a path ("/" for a file at the root); empty without "/".
std::u16string FolderOf(const std::u16string& Path);
// [any] A folder without trailing "/".
std::u16string TrimFolder(std::u16string Path);
// [any] The last part of a path.
std::u16string NameOf(const std::u16string& Path);
// [any] The process's current folder ("/" when it cannot be read).
std::u16string CurrentFolder();
// [any] What is there (links followed), and whether a name is a mask.
bool IsDirectory(const std::u16string& Path);
bool IsFile(const std::u16string& Path);
bool HasWildcard(const std::u16string& S);
// [any] Masks separated by ";" ("*.dls;*.sf2"); an empty list takes every name,
// and so does "*.*".
bool MatchMasks(const std::u16string& Masks, const std::u16string& Name);
// [any] The names in a name box: quoted ones when Multi and there are quotes,
// else the one text without surrounding spaces (none when it is empty).
std::vector<std::u16string> TypedNames(const std::u16string& Text, bool Multi);
// [any] Path with ".Ext" added when its last part has no extension (Ext may start
// with "." or be empty: nothing is added then).
std::u16string WithDefaultExt(const std::u16string& Path, const std::u16string& Ext);

// [any] A folder's entries as a dialog lists them: folders first, then the files
// the masks let through, each group in name order without regard to case;
// names beginning with "." only when Hidden.
struct Entry {
  std::u16string Name;
  bool Folder = false;
  // [any] The name as the list shows it: a folder's with a trailing "/".
  std::u16string Shown() const { return Folder ? Name + u"/" : Name; }
};
std::vector<Entry> ListFolder(const std::u16string& Folder, const std::u16string& Masks, bool Hidden);

// [any] Checks the typed names of an Open press against the current folder. Kinds:
// a folder to go to, a mask to list by, files (Paths), or a refusal
// (Notice says why).
struct OpenRequest {
  enum Kind { Nothing, GoTo, Mask, Files, Refused } What = Nothing;
  std::u16string Target;  // GoTo: the folder; Mask: the mask
  std::vector<std::u16string> Paths;
  std::u16string Notice;
};
OpenRequest CheckOpen(const std::u16string& Folder, const std::u16string& NameBox, bool Multi, bool PathMustExist,
                      bool FileMustExist, const std::u16string& DefaultExt);

}  // namespace zt::platform::filenames
