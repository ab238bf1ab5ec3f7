// Instruction-set choice of the vector kernels, and the library services that
// switch the processor's floating-point modes.
#include <xmmintrin.h>

#include <cstdlib>
#include <cstring>

#include "ostrakit/internal.h"

namespace ostrakit {

namespace {

Isa DetectIsa() {
  Isa best = Isa::Sse2;  // every x86-64 processor has it
  __builtin_cpu_init();
  if (__builtin_cpu_supports("ssse3")) best = Isa::Ssse3;
  if (best == Isa::Ssse3 && __builtin_cpu_supports("avx2")) best = Isa::Avx2;
  const char* wanted = std::getenv("ZT_OSTRAKIT_ISA");
  if (wanted) {
    Isa cap = best;
    if (std::strcmp(wanted, "scalar") == 0)
      cap = Isa::Scalar;
    else if (std::strcmp(wanted, "sse2") == 0)
      cap = Isa::Sse2;
    else if (std::strcmp(wanted, "ssse3") == 0)
      cap = Isa::Ssse3;
    if (static_cast<int>(cap) < static_cast<int>(best)) best = cap;
  }
  return best;
}

}  // namespace

Isa ActiveIsa() {
  static const Isa isa = DetectIsa();
  return isa;
}

}  // namespace ostrakit

namespace {
constexpr unsigned kFlushToZero = 0x8000;
constexpr unsigned kUnderflowMask = 0x0800;
constexpr unsigned kDenormalsAreZero = 0x0040;
}  // namespace

// Flush-to-zero only acts while the underflow exception is masked, so switching
// it on masks the exception; the previous state of that mask (1 masked, 0 not)
// goes to *pUMask when given. Switching it off restores the mask from *pUMask
// when given.
OSTRAKIT_API ippSetFlushToZero(int value, unsigned int* pUMask) {
  unsigned csr = _mm_getcsr();
  if (value) {
    if (pUMask) *pUMask = (csr & kUnderflowMask) ? 1u : 0u;
    csr |= kFlushToZero | kUnderflowMask;
  } else {
    csr &= ~kFlushToZero;
    if (pUMask) csr = *pUMask ? (csr | kUnderflowMask) : (csr & ~kUnderflowMask);
  }
  _mm_setcsr(csr);
  return ippStsNoErr;
}

OSTRAKIT_API ippSetDenormAreZeros(int value) {
  unsigned csr = _mm_getcsr();
  csr = value ? (csr | kDenormalsAreZero) : (csr & ~kDenormalsAreZero);
  _mm_setcsr(csr);
  return ippStsNoErr;
}
