// Text conversion between the platform's UTF-16, the UTF-8 of the file
// system and the host interface, and the system code page (Windows-1252).
#pragma once

#include <string>
#include <string_view>

namespace zt::platform {

// [any] UTF-8 to UTF-16. Each maximal invalid or truncated sequence becomes
// one U+FFFD and decoding goes on with the byte that broke it.
std::u16string Utf8ToUtf16(std::string_view S);
// [any] UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view S);
// [any] Windows-1252 to UTF-16; the five unassigned bytes stand for the C1
// controls of the same value.
std::u16string Cp1252ToUtf16(std::string_view S);
// [any] UTF-16 to Windows-1252; a character the code page lacks becomes one "?".
std::string Utf16ToCp1252(std::u16string_view S);

}  // namespace zt::platform
