// Floating-point modes and the performance-counter frequency (module
// SysTools). Audio and pixel kernels must never run into denormals, so the
// loading thread runs with flush-to-zero, denormals-are-zero where the
// processor supports it, round to nearest and every exception masked.
//
// Threads: the control registers are per thread. The values below are set on
// the thread that loads the library (SysTools_Init, and again after the
// signal-processing library is bound) and only read afterwards; the host's
// audio thread keeps its own control words.
#pragma once

#include <cstdint>

// SSE control value: flush-to-zero (bit 15), all six exceptions masked (bits
// 7-12), round to nearest.
constexpr std::uint32_t kSSEControlDefault = 0x9F80;
// Denormals-are-zero (bit 6), added at start-up when the processor has cfDAZ.
constexpr std::uint32_t kSSEDenormalsAreZero = 0x40;
// x87 control word: all six exceptions masked, 64-bit extended precision,
// round to nearest.
constexpr std::uint16_t kFPUControlDefault = 0x033F;

// The value SetMXCSR loads: kSSEControlDefault, plus kSSEDenormalsAreZero once
// SysTools_Init has seen cfDAZ.
extern std::uint32_t SSEControlValue;
// The word ResetFPU loads.
extern std::uint16_t FPUControlWord;

// Counts per second of the performance counter, read at start-up.
extern std::int64_t QPCFrequency;

// [any] Clears pending x87 exceptions and loads FPUControlWord into the
// calling thread's x87 control word.
void ResetFPU();
// [any] Loads SSEControlValue into the calling thread's SSE control register.
void SetMXCSR();

// [any] The calling thread's current SSE control register.
std::uint32_t GetMXCSR();
// [any] The calling thread's current x87 control word.
std::uint16_t GetFPUControlWord();

// [gui] Module steps: Init adds denormals-are-zero when the
// processor has it, loads the SSE control value and reads QPCFrequency.
bool SysTools_Init();
void SysTools_Fini();
