/*
 * Formats GUIDs at fixed width, so equal GUIDs give equal text, and scales ints through a wider
 * product.
 */
#include "core/plug_strings.h"

#include <cstdint>

UnicodeString PlugGuidToString(const GUID& Guid) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  UnicodeString s = u"{";
  auto hex = [&](std::uint32_t v, int digits) {
    // Highest digit first, zeros kept: 0x2A in 4 digits gives 002A.
    for (int d = digits - 1; d >= 0; --d) s.push_back(static_cast<char16_t>(kHex[(v >> (4 * d)) & 0xF]));
  };
  hex(Guid.Data1, 8);
  s.push_back(u'-');
  hex(Guid.Data2, 4);
  s.push_back(u'-');
  hex(Guid.Data3, 4);
  s.push_back(u'-');
  hex(Guid.Data4[0], 2);
  hex(Guid.Data4[1], 2);
  s.push_back(u'-');
  for (int i = 2; i < 8; ++i) hex(Guid.Data4[i], 2);
  s.push_back(u'}');
  return s;
}

int MulDivInt(int a, int b, int c) {
  if (c == 0) return 0;
  // Widening before multiplying keeps 100000 x 100000 / 50000 at 200000; the quotient must still
  // fit an int.
  return static_cast<int>(static_cast<std::int64_t>(a) * b / c);
}
