// Shared pieces of the library's implementation: the export declarations, the
// instruction-set choice and the integer rounding every "_Sfs" form uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ostrakit/ostrakit_api.h"

// Every entry point is a C function with default visibility; the version
// script built from Ostrakit.exports decides what the library exports.
#define OSTRAKIT_DECLARE(name, params) extern "C" __attribute__((visibility("default"))) IppStatus name params;
OSTRAKIT_ENTRY_POINTS(OSTRAKIT_DECLARE)
#undef OSTRAKIT_DECLARE

#define OSTRAKIT_API extern "C" __attribute__((visibility("default"))) IppStatus

namespace ostrakit {

// The widest instruction set the kernels may use. It is the processor's best,
// lowered by the environment variable ZT_OSTRAKIT_ISA ("scalar", "sse2",
// "ssse3", "avx2"; never raised) so that the reference paths can be run and
// compared. Each level includes the ones below it; a kernel without a form
// of its own for a level uses the next lower one.
enum class Isa { Scalar = 0, Sse2 = 1, Ssse3 = 2, Avx2 = 3 };

// [any] Chosen once, on first use.
Isa ActiveIsa();

// Round(v / 2^shift) to nearest with ties to even, for shift >= 0; v << -shift
// for shift < 0 (the caller saturates).
inline std::int64_t ScaleRoundEven(std::int64_t v, int shift) {
  if (shift <= 0) {
    if (shift < -32) shift = -32;  // already far beyond every destination range
    return v * (std::int64_t{1} << -shift);
  }
  if (shift > 62) return 0;
  const std::int64_t q = v >> shift;  // floor
  const std::int64_t r = v - (q * (std::int64_t{1} << shift));
  const std::int64_t half = std::int64_t{1} << (shift - 1);
  if (r > half || (r == half && (q & 1))) return q + 1;
  return q;
}

inline Ipp8u SaturateU8(std::int64_t v) { return static_cast<Ipp8u>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline bool BadSize(IppiSize s) { return s.width < 1 || s.height < 1; }

// Row address with a signed byte step.
template <typename T>
inline T* Row(T* base, int step, int y) {
  return reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(base) + static_cast<std::intptr_t>(step) * y);
}

}  // namespace ostrakit
