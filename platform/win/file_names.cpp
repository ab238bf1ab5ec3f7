/*
 * Turns text typed in a file dialog into folders, masks or file paths, and lists folders from
 * disk. CheckOpen drives the typed side: it normalises slashes, splits the text into names,
 * resolves each against the folder shown, then asks the file system what is there. ListFolder uses
 * the same resolving and mask matching for the entries it reads. Paths stay UTF-16 inside and
 * become UTF-8 only for system calls. No state is kept between calls, so an answer holds only for
 * the moment the disk was asked.
 */
#include "win/file_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "win/text.h"

namespace zt::platform::filenames {
namespace {

std::string Native(const std::u16string& P) { return Utf16ToUtf8(P); }

// Folds ASCII letters only; accented letters must match exactly.
char16_t Fold(char16_t C) { return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C; }

bool MatchMask(std::u16string_view Mask, std::u16string_view Name) {
  // The general matcher would demand a dot for "*.*", so names without an extension need this
  // shortcut.
  if (Mask == u"*.*" || Mask == u"*") return true;
  std::size_t m = 0, n = 0, star = std::u16string_view::npos, mark = 0;
  while (n < Name.size()) {
    if (m < Mask.size() && (Mask[m] == u'?' || Fold(Mask[m]) == Fold(Name[n]))) {
      ++m;
      ++n;
    } else if (m < Mask.size() && Mask[m] == u'*') {
      star = m++;
      mark = n;
    } else if (star != std::u16string_view::npos) {
      // On a mismatch the last "*" swallows one more character and matching restarts behind it.
      // With "*ab" against "aab", the second "a" fails against "b", mark goes from 0 to 1, and
      // "ab" then matches.
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < Mask.size() && Mask[m] == u'*') ++m;
  return m == Mask.size();
}

std::u16string Trim(std::u16string S) {
  while (!S.empty() && S.front() == u' ') S.erase(S.begin());
  while (!S.empty() && S.back() == u' ') S.pop_back();
  return S;
}

}  // namespace

std::u16string Slashes(std::u16string P) {
  std::replace(P.begin(), P.end(), u'\\', u'/');
  return P;
}

// Folder "/a/b" with name "../c" gives parts a, b, then drops b and adds c: "/a/c". A ".." at the
// root is ignored, and repeated or trailing slashes vanish.
std::u16string Resolve(const std::u16string& Folder, const std::u16string& Name) {
  std::u16string joined = !Name.empty() && Name.front() == u'/' ? Name : Folder + u"/" + Name;
  std::vector<std::u16string> parts;
  std::size_t i = 0;
  while (i <= joined.size()) {
    std::size_t j = joined.find(u'/', i);
    if (j == std::u16string::npos) j = joined.size();
    std::u16string part = joined.substr(i, j - i);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::u16string out;
  for (const auto& p : parts) out += u"/" + p;
  return out.empty() ? u"/" : out;
}

std::u16string FolderOf(const std::u16string& Path) {
  std::size_t s = Path.rfind(u'/');
  if (s == std::u16string::npos) return std::u16string();
  return s == 0 ? u"/" : Path.substr(0, s);
}

std::u16string TrimFolder(std::u16string P) {
  while (P.size() > 1 && P.back() == u'/') P.pop_back();
  return P;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned.
std::u16string NameOf(const std::u16string& Path) { return Path.substr(Path.rfind(u'/') + 1); }

std::u16string CurrentFolder() {
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd)) return Utf8ToUtf16(cwd);
  return u"/";
}

bool IsDirectory(const std::u16string& P) {
  struct stat st {};
  return !P.empty() && ::stat(Native(P).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::u16string& P) {
  struct stat st {};
  return !P.empty() && ::stat(Native(P).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasWildcard(const std::u16string& S) { return S.find_first_of(u"*?") != std::u16string::npos; }

bool MatchMasks(const std::u16string& Masks, const std::u16string& Name) {
  if (Trim(Masks).empty()) return true;
  std::size_t i = 0;
  while (i <= Masks.size()) {
    std::size_t j = Masks.find(u';', i);
    if (j == std::u16string::npos) j = Masks.size();
    std::u16string m = Trim(Masks.substr(i, j - i));
    // Empty items are skipped, so a list such as ";" matches nothing, unlike a blank list.
    if (!m.empty() && MatchMask(m, Name)) return true;
    i = j + 1;
  }
  return false;
}

std::vector<std::u16string> TypedNames(const std::u16string& Text, bool Multi) {
  std::vector<std::u16string> names;
  if (Multi && Text.find(u'"') != std::u16string::npos) {
    std::size_t i = 0;
    while ((i = Text.find(u'"', i)) != std::u16string::npos) {
      std::size_t j = Text.find(u'"', i + 1);
      // A quote left unclosed ends the scan; the names before it are kept.
      if (j == std::u16string::npos) break;
      if (j > i + 1) names.push_back(Text.substr(i + 1, j - i - 1));
      i = j + 1;
    }
    return names;
  }
  std::u16string t = Trim(Text);
  if (!t.empty()) names.push_back(t);
  return names;
}

std::u16string WithDefaultExt(const std::u16string& Path, const std::u16string& Ext) {
  std::u16string ext = Ext;
  if (!ext.empty() && ext.front() == u'.') ext.erase(ext.begin());
  if (ext.empty()) return Path;
  std::size_t slash = Path.rfind(u'/');
  std::size_t dot = Path.rfind(u'.');
  // A dot counts only after the last slash: "/v1.2/song" has its dot at 3 and slash at 5, so "dls"
  // is still added.
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) return Path;
  return Path + u"." + ext;
}

std::vector<Entry> ListFolder(const std::u16string& Folder, const std::u16string& Masks, bool Hidden) {
  std::vector<Entry> folders, files;
  if (DIR* d = ::opendir(Native(Folder).c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::u16string name = Utf8ToUtf16(e->d_name);
      if (name.empty() || name == u"." || name == u".." || (!Hidden && name.front() == u'.')) continue;
      // Folders bypass the masks so the user can still navigate. A link whose target is gone fails
      // the folder test and is treated as a file.
      if (IsDirectory(Resolve(Folder, name)))
        folders.push_back(Entry{name, true});
      else if (MatchMasks(Masks, name))
        files.push_back(Entry{name, false});
    }
    ::closedir(d);
  }
  auto byName = [](const Entry& a, const Entry& b) {
    std::u16string x = a.Name, y = b.Name;
    std::transform(x.begin(), x.end(), x.begin(), Fold);
    std::transform(y.begin(), y.end(), y.begin(), Fold);
    // Names equal but for case fall back to exact order, which keeps the listing the same whatever
    // order readdir gives.
    return x != y ? x < y : a.Name < b.Name;
  };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  folders.insert(folders.end(), files.begin(), files.end());
  return folders;
}

OpenRequest CheckOpen(const std::u16string& Folder, const std::u16string& NameBox, bool Multi, bool PathMustExist,
                      bool FileMustExist, const std::u16string& DefaultExt) {
  OpenRequest r;
  std::vector<std::u16string> names = TypedNames(Slashes(NameBox), Multi);
  if (names.empty()) return r;
  // Paths accepted before a refusal stay in the result, so callers must go by What first.
  auto refuse = [&](const std::u16string& Why) {
    r.What = OpenRequest::Refused;
    r.Notice = Why;
    return r;
  };
  if (names.size() == 1) {
    const std::u16string& name = names[0];
    std::u16string path = Resolve(Folder, name);
    // Tested before the wildcard check, so an existing folder with "*" in its name can still be
    // entered.
    if (IsDirectory(path)) {
      r.What = OpenRequest::GoTo;
      r.Target = path;
      return r;
    }
    if (HasWildcard(name) && name.find(u'/') == std::u16string::npos) {
      r.What = OpenRequest::Mask;
      r.Target = name;
      return r;
    }
    // Must look at the typed name, because Resolve has already dropped the trailing slash from
    // path.
    if (name.back() == u'/') return refuse(u"Path does not exist: " + path);
  }
  for (const std::u16string& name : names) {
    if (HasWildcard(name) || (names.size() > 1 && name.find(u'/') != std::u16string::npos))
      return refuse(u"Invalid file name: " + name);
    std::u16string path = Resolve(Folder, name);
    // An existing file wins as typed; otherwise "song" becomes "song.dls" before the checks below.
    if (!IsFile(path)) path = WithDefaultExt(path, DefaultExt);
    if ((PathMustExist || FileMustExist) && !IsDirectory(FolderOf(path)))
      return refuse(u"Path does not exist: " + FolderOf(path));
    if (FileMustExist && !IsFile(path)) return refuse(u"File not found: " + path);
    r.Paths.push_back(path);
  }
  r.What = OpenRequest::Files;
  return r;
}

}  // namespace zt::platform::filenames
