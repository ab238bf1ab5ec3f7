// Helpers shared by the kernel, registry, system-module, COM, text and
// control files of the platform: text conversion between the platform's
// UTF-16 and the UTF-8 of the file system, comparison without regard to the
// case of ASCII letters, and the hook through which the loader registers the
// built-in system modules on first use. Not part of the platform's interface.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "win/text.h"
#include "win/types.h"

namespace zt::platform::internal {

// The text conversions of win/text.h under their local names.
inline std::string Utf16ToUtf8(std::u16string_view s) { return zt::platform::Utf16ToUtf8(s); }
inline std::u16string Utf8ToUtf16(std::string_view s) { return zt::platform::Utf8ToUtf16(s); }
// The system code page (Windows-1252) to UTF-16, for the "A" calls.
inline std::u16string AnsiToUtf16(std::string_view s) { return zt::platform::Cp1252ToUtf16(s); }

// A null-terminated UTF-16 string as a view; an empty view for null.
inline std::u16string_view View(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

inline std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Whether two texts are the same but for the case of ASCII letters.
inline bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); });
}

// Registers the built-in system modules (user32, kernel32, dwmapi, ...) as
// in-memory modules. Called by the loader, under its lock, before the first
// lookup of a module; defined with the modules themselves.
void RegisterSystemModules();

}  // namespace zt::platform::internal
