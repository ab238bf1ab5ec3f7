/*
 * Converts strings between UTF-8, UTF-16 and Windows-1252 without ever failing: input that cannot
 * be converted turns into a replacement character. The UTF-8 decoder checks each byte against the
 * range allowed at its place before using it, so overlong forms and encoded surrogates never reach
 * the output. Both Windows-1252 directions share one table for bytes 0x80 to 0x9F, the only ones
 * whose code differs from Unicode. The functions keep no state, and an empty input gives an empty
 * string.
 */
#include "win/text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace zt::platform {
namespace {

// Windows-1252 bytes 0x80..0x9F; the unassigned 0x81, 0x8D, 0x8F, 0x90 and
// 0x9D stand for the C1 controls of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::u16string Utf8ToUtf16(std::string_view S) {
  std::u16string out;
  // Enough for any input: no byte yields more than one UTF-16 unit, and a four-byte sequence
  // yields two.
  out.reserve(S.size());
  const auto* p = reinterpret_cast<const unsigned char*>(S.data());
  const std::size_t n = S.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned b = p[i];
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    int extra;
    // The narrowed ranges refuse overlong forms (after E0 and F0) and values above U+10FFFF (after
    // F4). C0 and C1 could only start overlong forms, so no branch takes them as lead bytes.
    unsigned lo = 0x80, hi = 0xBF;  // range of the first continuation byte
    std::uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF)
      extra = 1, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out += u'\xFFFD';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      unsigned lo_k = k == 0 ? lo : 0x80, hi_k = k == 0 ? hi : 0xBF;
      if (j >= n || p[j] < lo_k || p[j] > hi_k) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = (cp << 6) | (p[j] & 0x3F);
    }
    if (!ok) {
      // The maximal valid prefix becomes one replacement character; the byte
      // that broke it starts the next sequence.
      out += u'\xFFFD';
      // For E2 82 41, j stops at 2, so the output is U+FFFD and then "A".
      i = j;
      continue;
    }
    if (cp >= 0x10000) {
      // Example: 0x1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i = j;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view S) {
  std::string out;
  // Only a first guess: a single unit can need three bytes, and the string then grows.
  out.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    std::uint32_t cp = S[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      // The low half is used up here; without this step the next round would see it as unpaired
      // and add a U+FFFD.
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::u16string Cp1252ToUtf16(std::string_view S) {
  std::u16string out;
  out.reserve(S.size());
  for (char ch : S) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would become huge values and
    // miss the table.
    unsigned b = static_cast<unsigned char>(ch);
    out += b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
  }
  return out;
}

std::string Utf16ToCp1252(std::u16string_view S) {
  std::string out;
  out.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    char16_t c = S[i];
    // U+0080 to U+009F go through the table too: U+0081 is found there and gives 0x81, while
    // U+0080 is not and becomes "?".
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    const char16_t* hit = std::find(std::begin(kCp1252High), std::end(kCp1252High), c);
    if (hit != std::end(kCp1252High)) {
      // The position in the table gives the byte: U+20AC is at index 0, so it becomes 0x80.
      out += static_cast<char>(0x80 + (hit - kCp1252High));
      continue;
    }
    // One "?" per character; a surrogate pair is one character.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) ++i;
    out += '?';
  }
  return out;
}

}  // namespace zt::platform
