// The registry: one in-memory tree per root (HKEY_LOCAL_MACHINE twice, for
// its 64-bit and 32-bit views), loaded from its file on first use and
// written back after every change.
//
// File format (UTF-8 text, one item a line; ";" starts a comment):
//
//   [HKEY_CURRENT_USER\Software\Veltrano\Shared\Paths]
//   "Shared DLLs"=sz:"/opt/veltrano/shared/"
//   @=sz:"the key's default value"
//   "Count"=dword:0000002a
//   "Big"=qword:000000000000002a
//   "Folders"=multi_sz:"/a","/b"
//   "Blob"=hex:00,01,ff
//   "Odd"=hex(7):61,00
//
// A section names a key by its root and path; the 32-bit view of
// HKEY_LOCAL_MACHINE is the root HKEY_LOCAL_MACHINE32. In a section name "%"
// escapes "%", "]" and control characters (%XX) and unpaired surrogates
// (%uXXXX). Quoted strings escape \\ \" \n \r \t \0 and other control
// characters or unpaired surrogates as \uXXXX. String data is written as text
// only when the text gives back the same bytes (a terminated string; for
// multi_sz, non-empty strings each terminated, then one more terminator);
// anything else, and every other type, is written as hex(type) bytes, so
// every value comes back as it was stored.
//
// A file that cannot be read or does not parse gives an empty store. It is
// not overwritten: before the first write it is moved aside to
// "<file>.corrupt", so its content stays for the user to look at.
//
// Keys are held by path, not by pointer: a handle to a key that was deleted
// gives ERROR_KEY_DELETED and never reaches freed memory.
#include "win/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "win/internal_kernel.h"

namespace fs = std::filesystem;
using namespace zt::platform::internal;

namespace {

// Counted in UTF-16 units. RegCreateKeyExW refuses longer names and UnescapeKeyName applies the
// same limit on loading, so a name accepted here can be read back from the file.
constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;
constexpr std::size_t kMaxValueData = 16u << 20;
// A larger file is not read at all; Ensure treats it like one that does not parse.
constexpr std::uintmax_t kMaxFileSize = 64u << 20;

constexpr REGSAM kDelete = 0x00010000;
constexpr REGSAM kMaximumAllowed = 0x02000000;
constexpr REGSAM kGenericAll = 0x10000000;
constexpr REGSAM kGenericWrite = 0x40000000;
constexpr REGSAM kGenericRead = 0x80000000;

// The values index both kRootNames and Registry::Roots, so the order of the names must follow this
// list. kRootCount has to stay last.
enum RootIndex { kClassesRoot, kCurrentUser, kLocalMachine, kLocalMachine32, kUsers, kRootCount };
const char* const kRootNames[kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                            "HKEY_LOCAL_MACHINE32", "HKEY_USERS"};

struct Value {
  std::u16string Name;
  DWORD Type = REG_NONE;
  std::vector<BYTE> Data;
};

// The maps are keyed by folded name for lookup, while Name keeps the spelling to show and to save.
// Subkeys are held by pointer, so a Key stays at its address while others are added next to it,
// which Parse relies on for its current section.
struct Key {
  std::u16string Name;
  std::map<std::u16string, std::unique_ptr<Key>> Subkeys;  // by folded name
  std::map<std::u16string, Value> Values;                  // by folded name
};

// What a handle stores in place of a Key pointer. The path is walked again on each use, so a
// deleted key is noticed; if a key is later created under the same path, the old handle reaches
// the new one.
struct OpenKey {
  int Root = 0;
  std::vector<std::u16string> Path;  // folded names
  REGSAM Access = 0;
};

// Names compare without regard to case: ASCII and Latin-1 letters fold.
std::u16string Fold(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c + 32);
    else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
      c = static_cast<char16_t>(c + 32);
  }
  return out;
}

// Lock guards all other members. The functions below that take a Registry& expect their caller to
// hold it, as the mutex is not recursive and a second lock on the same thread would hang.
struct Registry {
  std::mutex Lock;
  Key Roots[kRootCount];
  std::map<std::uintptr_t, OpenKey> Handles;
  std::uintptr_t NextHandle = 0x10000;
  bool PathResolved = false;
  std::string Path;
  // Set as soon as a load is tried, even if it fails. Corrupt then tells an unreadable file from a
  // missing one, which Save needs to know before it writes.
  bool Loaded = false;
  bool Corrupt = false;

  void Clear() {
    for (Key& k : Roots) {
      k.Subkeys.clear();
      k.Values.clear();
    }
  }
};

Registry& Reg() {
  static Registry* r = new Registry;  // usable from static destructors of other modules
  return *r;
}

// Takes the first setting that is there and not empty; XDG_CONFIG_HOME counts only as an absolute
// path. With none of them the result is empty, and the registry then lives in memory without being
// loaded or saved.
std::string DefaultPath() {
  if (const char* p = std::getenv("ZT_REGISTRY"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
    return std::string(x) + "/zorbi-tavik/registry.ini";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/zorbi-tavik/registry.ini";
  return {};
}

// ---- text of the file ----

const char kHex[] = "0123456789abcdef";

void AppendHex4(std::string& out, char16_t c) {
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
}

// True for half of a surrogate pair whose partner is not next to it: a high unit (D800 to DBFF)
// needs a low one after it, a low unit (DC00 to DFFF) a high one before it. Such units have no
// valid UTF-8 form, so the writers escape them by number.
bool IsLoneSurrogate(std::u16string_view s, std::size_t i) {
  char16_t c = s[i];
  if (c >= 0xD800 && c < 0xDC00) return !(i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000);
  if (c >= 0xDC00 && c < 0xE000) return !(i > 0 && s[i - 1] >= 0xD800 && s[i - 1] < 0xDC00);
  return false;
}

std::string Quote(std::u16string_view s) {
  std::string out = "\"";
  std::size_t runStart = 0;
  // Plain text is converted in whole runs between escapes. Converting unit by unit would tear
  // surrogate pairs apart, and a pair is never split here because neither of its halves is
  // escaped.
  auto flush = [&](std::size_t end) {
    if (end > runStart) out += Utf16ToUtf8(s.substr(runStart, end - runStart));
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    const char* esc = c == u'\\'   ? "\\\\"
                      : c == u'"'  ? "\\\""
                      : c == u'\n' ? "\\n"
                      : c == u'\r' ? "\\r"
                      : c == u'\t' ? "\\t"
                      : c == 0     ? "\\0"
                                   : nullptr;
    bool u = !esc && (c < 0x20 || c == 0x7F || IsLoneSurrogate(s, i));
    if (!esc && !u) continue;
    flush(i);
    // The next run starts after the escaped unit, which has its own text below.
    runStart = i + 1;
    if (esc) {
      out += esc;
    } else {
      out += "\\u";
      AppendHex4(out, c);
    }
  }
  flush(s.size());
  out += '"';
  return out;
}

// Same run scheme as Quote, with % escapes. "a]b" becomes "a%5db" and a line feed becomes "%0a",
// which keeps a section header on one line as Parse needs it.
std::string EscapeKeyName(std::u16string_view s) {
  std::string out;
  std::size_t runStart = 0;
  auto flush = [&](std::size_t end) {
    if (end > runStart) out += Utf16ToUtf8(s.substr(runStart, end - runStart));
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    bool lone = IsLoneSurrogate(s, i);
    if (!(c == u'%' || c == u']' || c < 0x20 || c == 0x7F || lone)) continue;
    flush(i);
    runStart = i + 1;
    if (lone) {
      out += "%u";
      AppendHex4(out, c);
    } else {
      out += '%';
      // Two digits are enough: the units that get here are "%", "]", 0x7F or below 0x20, so the
      // index c >> 4 is at most 7.
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  flush(s.size());
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads N hex digits at s[i]; false when they are not there.
bool ReadHex(std::string_view s, std::size_t i, std::size_t n, std::uint32_t& v) {
  if (i + n > s.size()) return false;
  v = 0;
  for (std::size_t k = 0; k < n; ++k) {
    int d = HexDigit(s[i + k]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  return true;
}

// Text between escapes is UTF-8; \u escapes go straight to code units.
struct U16Builder {
  std::u16string Out;
  std::string Run;
  void Flush() {
    Out += Utf8ToUtf16(Run);
    Run.clear();
  }
  void Unit(char16_t c) {
    Flush();
    Out.push_back(c);
  }
};

// Parses a quoted string at s[i]; i moves past the closing quote.
std::optional<std::u16string> Unquote(std::string_view s, std::size_t& i) {
  if (i >= s.size() || s[i] != '"') return std::nullopt;
  U16Builder b;
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      ++i;
      b.Flush();
      return b.Out;
    }
    if (c != '\\') {
      b.Run += c;
      continue;
    }
    if (++i >= s.size()) return std::nullopt;
    switch (s[i]) {
      case '\\': b.Run += '\\'; break;
      case '"': b.Run += '"'; break;
      case 'n': b.Run += '\n'; break;
      case 'r': b.Run += '\r'; break;
      case 't': b.Run += '\t'; break;
      case '0': b.Unit(0); break;
      case 'u': {
        std::uint32_t v;
        if (!ReadHex(s, i + 1, 4, v)) return std::nullopt;
        b.Unit(static_cast<char16_t>(v));
        // Skips the four digits; the loop's own step passes the "u".
        i += 4;
        break;
      }
      default: return std::nullopt;
    }
  }
  return std::nullopt;  // no closing quote
}

std::optional<std::u16string> UnescapeKeyName(std::string_view s) {
  U16Builder b;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      b.Run += s[i];
      continue;
    }
    std::uint32_t v;
    // "u" is not a hex digit, so %uXXXX cannot be confused with %XX. The loop adds one more step,
    // giving 6 characters for %uD800 and 3 for %5d.
    if (i + 1 < s.size() && s[i + 1] == 'u') {
      if (!ReadHex(s, i + 2, 4, v)) return std::nullopt;
      b.Unit(static_cast<char16_t>(v));
      i += 5;
    } else {
      if (!ReadHex(s, i + 1, 2, v)) return std::nullopt;
      b.Unit(static_cast<char16_t>(v));
      i += 2;
    }
  }
  b.Flush();
  // An empty name would be a key no caller can reach, because SplitPath drops empty parts; it
  // makes the whole file fail to parse.
  if (b.Out.empty() || b.Out.size() > kMaxKeyName) return std::nullopt;
  return b.Out;
}

// Copies bytes into UTF-16 units with memcpy, as a byte buffer need not be aligned for them. An
// odd last byte is dropped, so callers check for an even size first.
std::u16string Chars(const std::vector<BYTE>& d) {
  std::u16string s(d.size() / 2, u'\0');
  if (!s.empty()) std::memcpy(s.data(), d.data(), s.size() * 2);
  return s;
}

void AppendChars(std::vector<BYTE>& d, std::u16string_view s) {
  std::size_t at = d.size();
  d.resize(at + s.size() * 2);
  if (!s.empty()) std::memcpy(d.data() + at, s.data(), s.size() * 2);
}

// The strings of multi-string data, when the data is exactly their
// canonical form.
std::optional<std::vector<std::u16string>> MultiStrings(const std::vector<BYTE>& d) {
  if (d.size() < 2 || d.size() % 2) return std::nullopt;
  std::u16string all = Chars(d);
  if (all.back() != 0) return std::nullopt;
  // Takes off the list's final terminator, so what remains must be strings that each end in their
  // own. "/a", 0, "/b", 0, 0 gives two strings; "/a", 0 is refused because no terminator is left
  // for "/a". One terminator alone is the empty list.
  all.pop_back();
  std::vector<std::u16string> list;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find(u'\0', start);
    if (end == std::u16string::npos || end == start) return std::nullopt;
    list.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return list;
}

std::string FormatData(const Value& v) {
  const auto& d = v.Data;
  // Looks at the last two bytes, which form the last UTF-16 unit when the size is even. Data
  // without a terminator must not be written as text, because ParseData adds one and the value
  // would come back longer.
  bool terminatedString = d.size() >= 2 && d.size() % 2 == 0 && d[d.size() - 1] == 0 && d[d.size() - 2] == 0;
  if ((v.Type == REG_SZ || v.Type == REG_EXPAND_SZ) && terminatedString) {
    std::u16string s = Chars(d);
    // Removes just the final terminator; zeros further in stay and are written as \0.
    s.pop_back();
    return std::string(v.Type == REG_SZ ? "sz:" : "expand_sz:") + Quote(s);
  }
  if (v.Type == REG_MULTI_SZ) {
    if (auto list = MultiStrings(d)) {
      std::string out = "multi_sz:";
      for (std::size_t i = 0; i < list->size(); ++i) out += (i ? "," : "") + Quote((*list)[i]);
      return out;
    }
  }
  // A DWORD of another size than 4 falls through to the hex form below, which keeps its exact
  // bytes along with its type number. The same holds for a QWORD that is not 8 bytes.
  if (v.Type == REG_DWORD && d.size() == 4) {
    std::uint32_t x;
    std::memcpy(&x, d.data(), 4);
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", x);
    return buf;
  }
  if (v.Type == REG_QWORD && d.size() == 8) {
    std::uint64_t x;
    std::memcpy(&x, d.data(), 8);
    char buf[32];
    std::snprintf(buf, sizeof buf, "qword:%016llx", static_cast<unsigned long long>(x));
    return buf;
  }
  std::string out;
  if (v.Type == REG_BINARY) {
    out = "hex:";
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", v.Type);
    out = buf;
  }
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (i) out += ',';
    out += kHex[d[i] >> 4];
    out += kHex[d[i] & 0xF];
  }
  return out;
}

// The reverse of FormatData. It must consume the whole text: anything left over, a trailing comma
// or a bad digit returns false, which makes Parse reject the file. v may be partly filled by then.
bool ParseData(std::string_view s, Value& v) {
  auto starts = [&](std::string_view p) { return s.substr(0, p.size()) == p; };
  v.Data.clear();
  if (starts("sz:") || starts("expand_sz:")) {
    v.Type = starts("sz:") ? REG_SZ : REG_EXPAND_SZ;
    std::size_t i = s.find(':') + 1;
    auto text = Unquote(s, i);
    if (!text || i != s.size()) return false;
    AppendChars(v.Data, *text);
    AppendChars(v.Data, std::u16string(1, u'\0'));
    return true;
  }
  if (starts("multi_sz:")) {
    v.Type = REG_MULTI_SZ;
    std::size_t i = 9;
    while (i < s.size()) {
      auto text = Unquote(s, i);
      // An empty string inside a list would look like the list's end, so FormatData writes such
      // data as hex and it is refused here.
      if (!text || text->empty()) return false;
      AppendChars(v.Data, *text);
      AppendChars(v.Data, std::u16string(1, u'\0'));
      if (i < s.size()) {
        if (s[i] != ',' || i + 1 == s.size()) return false;
        ++i;
      }
    }
    AppendChars(v.Data, std::u16string(1, u'\0'));
    return true;
  }
  if (starts("dword:") || starts("qword:")) {
    bool q = starts("qword:");
    std::string_view digits = s.substr(6);
    // Fewer digits are fine ("dword:2a" is 42); more than 8, or 16 for qword, would overflow the
    // value.
    if (digits.empty() || digits.size() > (q ? 16u : 8u)) return false;
    std::uint64_t x = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return false;
      x = (x << 4) | static_cast<std::uint64_t>(d);
    }
    v.Type = q ? REG_QWORD : REG_DWORD;
    v.Data.resize(q ? 8 : 4);
    if (q) {
      std::memcpy(v.Data.data(), &x, 8);
    } else {
      auto x32 = static_cast<std::uint32_t>(x);
      std::memcpy(v.Data.data(), &x32, 4);
    }
    return true;
  }
  std::size_t i;
  if (starts("hex:")) {
    v.Type = REG_BINARY;
    i = 4;
  } else if (starts("hex(")) {
    std::size_t close = s.find("):");
    // The type starts at index 4 and may have up to 8 digits, so the closing bracket can be at 12
    // at the latest. "hex():" has it at 4 and is refused.
    if (close == std::string_view::npos || close == 4 || close > 12) return false;
    std::uint64_t t = 0;
    for (std::size_t k = 4; k < close; ++k) {
      int d = HexDigit(s[k]);
      if (d < 0) return false;
      t = (t << 4) | static_cast<std::uint64_t>(d);
    }
    if (t > 0xFFFFFFFFu) return false;
    v.Type = static_cast<DWORD>(t);
    i = close + 2;
  } else {
    return false;
  }
  while (i < s.size()) {
    std::uint32_t b;
    if (!ReadHex(s, i, 2, b)) return false;
    v.Data.push_back(static_cast<BYTE>(b));
    i += 2;
    if (i < s.size()) {
      if (s[i] != ',' || i + 1 == s.size()) return false;
      ++i;
    }
    if (v.Data.size() > kMaxValueData) return false;
  }
  return true;
}

// A key gets a section when it has values or is a leaf; the keys on the way
// to a section are made by reading it.
void WriteKey(std::string& out, const std::string& path, const Key& k, bool isRoot) {
  if (!k.Values.empty() || (!isRoot && k.Subkeys.empty())) {
    out += '[' + path + "]\n";
    for (const auto& [folded, v] : k.Values)
      out += (v.Name.empty() ? std::string("@") : Quote(v.Name)) + '=' + FormatData(v) + '\n';
    out += '\n';
  }
  // Subkeys are written from the stored spelling, not the folded one. A key that loses its last
  // subkey becomes a leaf and gets a section on the next save, so it does not vanish from the
  // file.
  for (const auto& [folded, sub] : k.Subkeys) WriteKey(out, path + '\\' + EscapeKeyName(sub->Name), *sub, false);
}

std::string Serialize(const Registry& r) {
  std::string out = "; Zorbi Tavik registry\n\n";
  for (int i = 0; i < kRootCount; ++i) WriteKey(out, kRootNames[i], r.Roots[i], true);
  return out;
}

// Expects names that are already folded; an unfolded one would miss its key. An empty list gives
// the starting key, and nullptr means some part of the path is not there.
Key* Walk(Key& k, const std::vector<std::u16string>& folded) {
  Key* cur = &k;
  for (const auto& name : folded) {
    auto it = cur->Subkeys.find(name);
    if (it == cur->Subkeys.end()) return nullptr;
    cur = it->second.get();
  }
  return cur;
}

// Takes names as spelled and folds them itself. Keys that exist keep their first spelling:
// creating "SOFTWARE\New" beside an existing "Software" adds just "New".
Key& CreatePath(Key& root, const std::vector<std::u16string>& names) {
  Key* cur = &root;
  for (const auto& name : names) {
    auto& slot = cur->Subkeys[Fold(name)];
    if (!slot) {
      slot = std::make_unique<Key>();
      slot->Name = name;
    }
    cur = slot.get();
  }
  return *cur;
}

bool Parse(const std::string& text, Registry& r) {
  Key* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // The last line may lack a line feed; pos then goes past the end and stops the loop.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.size() < 2 || line.back() != ']') return false;
      std::string_view path = line.substr(1, line.size() - 2);
      std::size_t slash = path.find('\\');
      // Without a backslash slash is npos, and substr takes the whole text: "[HKEY_USERS]" names
      // the root itself and leaves names empty.
      std::string_view rootName = path.substr(0, slash);
      int root = -1;
      for (int i = 0; i < kRootCount; ++i)
        if (rootName == kRootNames[i]) root = i;
      if (root < 0) return false;
      std::vector<std::u16string> names;
      // Each turn reads the name between slash and next. For "HKEY_USERS\a\b" that gives "a" and
      // then "b", after which next is npos and the loop ends. A doubled or trailing backslash
      // gives an empty name and fails.
      while (slash != std::string_view::npos) {
        std::size_t next = path.find('\\', slash + 1);
        auto name = UnescapeKeyName(
            path.substr(slash + 1, next == std::string_view::npos ? std::string_view::npos : next - slash - 1));
        if (!name) return false;
        names.push_back(std::move(*name));
        slash = next;
      }
      current = &CreatePath(r.Roots[root], names);
      continue;
    }
    // A value before the first section has no key to belong to.
    if (!current) return false;
    Value v;
    std::size_t i = 0;
    if (line.front() == '@') {
      i = 1;
    } else {
      auto name = Unquote(line, i);
      // The default value is written as @, so a quoted empty name is refused.
      if (!name || name->empty() || name->size() > kMaxValueName) return false;
      v.Name = std::move(*name);
    }
    if (i >= line.size() || line[i] != '=') return false;
    if (!ParseData(line.substr(i + 1), v)) return false;
    // Of two values whose names fold alike, the later line wins.
    current->Values[Fold(v.Name)] = std::move(v);
  }
  return true;
}

// Loads the store on first use. Caller holds the lock.
void Ensure(Registry& r) {
  if (!r.PathResolved) {
    r.Path = DefaultPath();
    r.PathResolved = true;
  }
  if (r.Loaded) return;
  // Set before the early returns, so a missing or unreadable file is looked at once and not on
  // every call.
  r.Loaded = true;
  r.Corrupt = false;
  r.Clear();
  if (r.Path.empty()) return;
  std::error_code ec;
  if (!fs::exists(r.Path, ec)) return;  // no file yet: an empty store, nothing lost
  bool ok = false;
  std::string text;
  auto size = fs::file_size(r.Path, ec);
  if (!ec && size <= kMaxFileSize) {
    std::ifstream in(r.Path, std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    ok = in.good() || in.eof();
    text = buf.str();
  }
  if (ok) ok = Parse(text, r);
  if (!ok) {
    // Parse may have filled part of the tree before it failed; none of that may be kept.
    r.Clear();
    r.Corrupt = true;
  }
}

// Writes the store back; a file that could not be read is kept aside first.
void Save(Registry& r) {
  if (r.Path.empty()) return;
  std::error_code ec;
  fs::path path(r.Path);
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (r.Corrupt) {
    if (fs::is_regular_file(path, ec)) fs::rename(path, fs::path(r.Path + ".corrupt"), ec);
    r.Corrupt = false;
  }
  // The text goes to a file of its own first, with the process id in its name so that two
  // processes do not write into the same one.
  std::string tmp = r.Path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << Serialize(r);
    if (!out.good()) {
      out.close();
      fs::remove(tmp, ec);
      return;
    }
  }
  // The stream was closed at the end of its block. The rename then replaces the old file in one
  // step, so a reader finds either the old text or the new, not half of one.
  fs::rename(tmp, path, ec);
  if (ec) fs::remove(tmp, ec);
}

std::vector<std::u16string> SplitPath(std::u16string_view sub) {
  std::vector<std::u16string> names;
  std::size_t start = 0;
  while (start <= sub.size()) {
    std::size_t end = sub.find(u'\\', start);
    if (end == std::u16string_view::npos) end = sub.size();
    // Leaves out empty parts, so "\a\\b\" gives "a" and "b", and an empty string gives no names,
    // which stands for the base key itself.
    if (end > start) names.emplace_back(sub.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The mask drops the view flags and the generic bits, which are then turned into the specific
// rights that KeyFor and the functions below test.
REGSAM EffectiveAccess(REGSAM sam) {
  REGSAM a = sam & 0x000F003F;
  if (sam & (kMaximumAllowed | kGenericAll)) a |= KEY_ALL_ACCESS;
  if (sam & kGenericRead) a |= KEY_READ;
  if (sam & kGenericWrite) a |= KEY_WRITE;
  return a;
}

// Gives the root's index, or -1 for a handle that must be looked up in the table. sam matters for
// HKEY_LOCAL_MACHINE alone, where KEY_WOW64_32KEY picks the separate 32-bit tree.
int PredefinedRoot(HKEY h, REGSAM sam) {
  auto v = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h));
  auto hi = reinterpret_cast<std::uintptr_t>(h) >> 32;
  if (hi != 0 && hi != 0xFFFFFFFFu) return -1;  // also the sign-extended form of the platform
  switch (v) {
    case 0x80000000u: return kClassesRoot;
    case 0x80000001u: return kCurrentUser;
    case 0x80000002u: return (sam & KEY_WOW64_32KEY) ? kLocalMachine32 : kLocalMachine;
    case 0x80000003u: return kUsers;
    default: return -1;
  }
}

// What a handle stands for: a root key (full access) or an open key.
std::optional<OpenKey> Resolve(Registry& r, HKEY h, REGSAM sam) {
  int root = PredefinedRoot(h, sam);
  if (root >= 0) return OpenKey{root, {}, KEY_ALL_ACCESS};
  auto it = r.Handles.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == r.Handles.end()) return std::nullopt;
  return it->second;
}

HKEY NewHandle(Registry& r, OpenKey k) {
  // Ids go up and are not given out again, so a closed handle stays invalid instead of naming a
  // key opened later.
  std::uintptr_t id = r.NextHandle;
  r.NextHandle += 8;
  r.Handles.emplace(id, std::move(k));
  return reinterpret_cast<HKEY>(id);
}

// The key of a handle, with the access it needs. Sets status on failure.
Key* KeyFor(Registry& r, HKEY h, REGSAM need, LSTATUS& status, OpenKey* info = nullptr) {
  // With no access flags HKEY_LOCAL_MACHINE means its 64-bit view here. The 32-bit view is reached
  // through a handle opened with KEY_WOW64_32KEY, whose record holds that root.
  auto k = Resolve(r, h, 0);
  if (!k) {
    status = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if ((k->Access & need) != need) {
    status = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  Key* key = Walk(r.Roots[k->Root], k->Path);
  if (!key) {
    status = ERROR_KEY_DELETED;
    return nullptr;
  }
  if (info) *info = *k;
  status = ERROR_SUCCESS;
  return key;
}

LSTATUS CopyName(const std::u16string& name, LPWSTR buf, DWORD* cch) {
  // *cch counts the terminator on the way in but not on the way out: "abc" needs 4 and gives back
  // 3. When there is too little room, *cch and the buffer are left as they were.
  if (name.size() + 1 > *cch) return ERROR_MORE_DATA;
  if (!name.empty()) std::memcpy(buf, name.data(), name.size() * sizeof(WCHAR));
  buf[name.size()] = 0;
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Supports asking for the size first: with lpData null it reports the size and succeeds. With a
// buffer that is too small it reports the size needed and copies nothing, though the type is
// already set.
LSTATUS CopyData(const Value& v, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
  if (lpType) *lpType = v.Type;
  if (!lpcbData) return lpData ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  auto size = static_cast<DWORD>(v.Data.size());
  if (lpData) {
    if (*lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(lpData, v.Data.data(), size);
  }
  *lpcbData = size;
  return ERROR_SUCCESS;
}

}  // namespace

// The new handle's rights come from samDesired, not from the handle it is opened through.
// *phkResult is cleared before the lookups, so it is null after they fail.
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Registry& r = Reg();
  std::lock_guard lock(r.Lock);
  Ensure(r);
  auto base = Resolve(r, hKey, samDesired);
  if (!base) return ERROR_INVALID_HANDLE;
  if (!Walk(r.Roots[base->Root], base->Path)) return ERROR_KEY_DELETED;
  OpenKey k{base->Root, base->Path, EffectiveAccess(samDesired)};
  for (auto& name : SplitPath(View(lpSubKey))) k.Path.push_back(Fold(name));
  if (!Walk(r.Roots[k.Root], k.Path)) return ERROR_FILE_NOT_FOUND;
  *phkResult = NewHandle(r, std::move(k));
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                        void* lpSecurityAttributes, HKEY* phkResult, DWORD* lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Registry& r = Reg();
  std::lock_guard lock(r.Lock);
  Ensure(r);
  auto base = Resolve(r, hKey, samDesired);
  if (!base) return ERROR_INVALID_HANDLE;
  Key* parent = Walk(r.Roots[base->Root], base->Path);
  if (!parent) return ERROR_KEY_DELETED;
  auto names = SplitPath(View(lpSubKey));
  // Checked before anything is created, so a name that is too long further down the path leaves no
  // half-made keys.
  for (const auto& n : names)
    if (n.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
  OpenKey k{base->Root, base->Path, EffectiveAccess(samDesired)};
  for (const auto& n : names) k.Path.push_back(Fold(n));
  bool exists = Walk(r.Roots[k.Root], k.Path) != nullptr;
  if (!exists) {
    // The right to create is needed just when the key is missing; opening an existing one through
    // this call works without it.
    if (!(base->Access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    CreatePath(*parent, names);
    Save(r);
  }
  if (lpdwDisposition) *lpdwDisposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *phkResult = NewHandle(r, std::move(k));
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY hKey) {
  // Roots are not in the handle table, so closing one succeeds and changes nothing.
  if (PredefinedRoot(hKey, 0) >= 0) return ERROR_SUCCESS;
  Registry& r = Reg();
  std::lock_guard lock(r.Lock);
  return r.Handles.erase(reinterpret_cast<std::uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                         DWORD* lpcbData) {
  if (lpReserved) return ERROR_INVALID_PARAMETER;
  Registry& r = Reg();
  std::lock_guard lock(r.Lock);
  Ensure(r);
  LSTATUS status;
  Key* key = KeyFor(r, hKey, KEY_QUERY_VALUE, status);
  if (!key) return status;
  auto it = key->Values.find(Fold(View(lpValueName)));
  if (it == key->Values.end()) return ERROR_FILE_NOT_FOUND;
  return CopyData(it->second, lpType, lpData, lpcbData);
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  if (cbData > kMaxValueData) return ERROR_INVALID_PARAMETER;
  std::u16string_view name = View(lpValueName);
  if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  Registry& r = Reg();
  std::lock_guard lock(r.Lock);
  Ensure(r);
  LSTATUS status;
  Key* key = KeyFor(r, hKey, KEY_SET_VALUE, status);
  if (!key) return status;
  Value v;
  v.Name = std::u16string(name);
  v.Type = dwType;
  if (cbData) v.Data.assign(lpData, lpData + cbData);
  // Strings always come back terminated, even when the caller left the
  // terminator out of cbData.
  if ((dwType == REG_SZ || dwType == REG_EXPAND_SZ) && v.Data.size() % 2 == 0 &&
      (v.Data.empty() || v.Data[v.Data.size() - 1] != 0 || v.Data[v.Data.size() - 2] != 0)) {
    v.Data.push_back(0);
    v.Data.push_back(0);
  }
  // Replaces the whole value, name included, so the latest spelling is kept; a key, by contrast,
  // keeps its first.
  key->Values[Fold(name)] = std::move(v);
  Save(r);
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  Registry& r = Reg();
  std::lock_guard lock(r.Lock);
  Ensure(r);
  LSTATUS status;
  Key* key = KeyFor(r, hKey, KEY_SET_VALUE, status);
  if (!key) return status;
  // Returns before Save when nothing was erased, so a missing value does not cause a write.
  if (!key->Values.erase(Fold(View(lpValueName)))) return ERROR_FILE_NOT_FOUND;
  Save(r);
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  Registry& r = Reg();
  std::lock_guard lock(r.Lock);
  Ensure(r);
  OpenKey base;
  LSTATUS status;
  // Asks for no particular right, because one of several is enough; the test below looks at them
  // in the record returned in base.
  if (!KeyFor(r, hKey, 0, status, &base)) return status;
  // Deleting is a change: a key opened for reading only refuses it.
  if (!(base.Access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | kDelete))) return ERROR_ACCESS_DENIED;
  std::vector<std::u16string> path = base.Path;
  // An empty lpSubKey adds nothing, so the target is then the key of the handle itself, and that
  // handle gives ERROR_KEY_DELETED afterwards.
  for (auto& n : SplitPath(View(lpSubKey))) path.push_back(Fold(n));
  if (path.empty()) return ERROR_ACCESS_DENIED;  // a root key cannot go
  Key* target = Walk(r.Roots[base.Root], path);
  if (!target) return ERROR_FILE_NOT_FOUND;
  // Only a key without subkeys can go, so a tree has to be deleted from its leaves up. The key's
  // values are removed with it.
  if (!target->Subkeys.empty()) return ERROR_ACCESS_DENIED;
  std::u16string last = path.back();
  path.pop_back();
  // The parent is found for certain: the walk to target has just passed through it under the same
  // lock.
  Walk(r.Roots[base.Root], path)->Subkeys.erase(last);
  Save(r);
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD* lpcchName, DWORD* lpReserved, LPWSTR lpClass,
                      DWORD* lpcchClass, FILETIME* lpftLastWriteTime) {
  if (!lpName || !lpcchName || lpReserved) return ERROR_INVALID_PARAMETER;
  Registry& r = Reg();
  std::lock_guard lock(r.Lock);
  Ensure(r);
  LSTATUS status;
  Key* key = KeyFor(r, hKey, KEY_ENUMERATE_SUB_KEYS, status);
  if (!key) return status;
  if (dwIndex >= key->Subkeys.size()) return ERROR_NO_MORE_ITEMS;
  // The index counts in the order of folded names. Deleting a subkey moves the later ones down by
  // one, so a caller that deletes while counting up skips some.
  auto it = std::next(key->Subkeys.begin(), dwIndex);
  if (LSTATUS s = CopyName(it->second->Name, lpName, lpcchName)) return s;
  if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
  if (lpcchClass) *lpcchClass = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, DWORD* lpcchValueName, DWORD* lpReserved,
                      DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
  if (!lpValueName || !lpcchValueName || lpReserved) return ERROR_INVALID_PARAMETER;
  Registry& r = Reg();
  std::lock_guard lock(r.Lock);
  Ensure(r);
  LSTATUS status;
  Key* key = KeyFor(r, hKey, KEY_QUERY_VALUE, status);
  if (!key) return status;
  if (dwIndex >= key->Values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = std::next(key->Values.begin(), dwIndex)->second;
  // The name and its length are already written if the data then does not fit. A caller that tries
  // again must set lpcchValueName back to its full room, since it now holds the length without the
  // terminator.
  if (LSTATUS s = CopyName(v.Name, lpValueName, lpcchValueName)) return s;
  return CopyData(v, lpType, lpData, lpcbData);
}

namespace zt::platform {

// Drops the tree in memory and leaves loading to the next call that needs it. Open handles are
// kept and look for the same paths in the new store. An empty Path gives a registry that is not
// saved.
void UseRegistryFile(const std::string& Path) {
  Registry& r = Reg();
  std::lock_guard lock(r.Lock);
  r.Path = Path;
  r.PathResolved = true;
  r.Loaded = false;
  r.Corrupt = false;
  r.Clear();
}

std::string RegistryFile() {
  Registry& r = Reg();
  std::lock_guard lock(r.Lock);
  // Settles the path without loading the file, and stores it so that Ensure later uses the same
  // one even if the environment has changed.
  if (!r.PathResolved) {
    r.Path = DefaultPath();
    r.PathResolved = true;
  }
  return r.Path;
}

}  // namespace zt::platform
