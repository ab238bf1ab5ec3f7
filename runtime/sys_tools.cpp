#include "runtime/sys_tools.h"

#include <xmmintrin.h>

#include "runtime/cpu_info.h"
#include "win/clock.h"

std::uint32_t SSEControlValue = kSSEControlDefault;
std::uint16_t FPUControlWord = kFPUControlDefault;
std::int64_t QPCFrequency = 0;

void ResetFPU() {
  std::uint16_t cw = FPUControlWord;
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw));
}

void SetMXCSR() { _mm_setcsr(SSEControlValue); }

std::uint32_t GetMXCSR() { return _mm_getcsr(); }

std::uint16_t GetFPUControlWord() {
  std::uint16_t cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

bool SysTools_Init() {
  SSEControlValue = kSSEControlDefault;
  if (CPUInfo.Features.Contains(cfDAZ)) SSEControlValue += kSSEDenormalsAreZero;
  SetMXCSR();

  LARGE_INTEGER freq{};
  QueryPerformanceFrequency(&freq);
  QPCFrequency = freq.QuadPart;

  // The allocator should never put a contending thread to sleep. The C
  // library's allocator has no such switch (it hands contending threads
  // arenas of their own instead), so there is nothing to set here.
  return true;
}

void SysTools_Fini() {}
