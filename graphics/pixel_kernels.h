// Row kernels under the surface's raster operations (module DIBKernels).
//
// Every kernel is a plain function over raw rows: pointers, a pixel count and
// constants; the surface clips, computes the row addresses and calls a kernel
// row by row. 32-bit pixels are words 0xAARRGGBB (bytes B, G, R, A in memory),
// premultiplied; 24-bit pixels are the bytes B, G, R. All four bytes of a
// 32-bit pixel, alpha included, go through the same arithmetic unless a kernel
// says otherwise. floor() below rounds toward minus infinity.
//
// Each kernel has a vector path (128-bit integer instructions, 8 pixels a
// step with unaligned loads and stores, the remainder one pixel at a time) and
// a plain reference path; SetKernelPath switches between them at run time so
// that tests can run both on the same inputs. Both give the same pixels.
//
// Lanes: TColorWords holds four 16-bit lanes, lane k for colour byte k.
//
// Threads: the kernels keep no state and run on any thread ([any]); the path
// switch and the start-up tables are written only on the loading thread or in
// tests before the kernels run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ostrakit/vector_renderer.h"
#include "runtime/helpers.h"

enum class TKernelPath : std::uint8_t {
  Vector,  // the 128-bit integer kernels (default)
  Scalar,  // the plain reference kernels
};

// [gui] Selects the kernels every later call uses.
void SetKernelPath(TKernelPath Path);
// [any]
TKernelPath GetKernelPath();

// [any] 24-bit rows: out = ColorWords + floor(p x 256 x Weight / 65536) per
// byte, clamped to 0..255; byte k of a pixel uses lane k (0..2). A lane with
// colour 0 and weight 256 leaves its byte as it was. Src and Dst may be equal.
void BlendRow24(const std::uint8_t* Src, std::uint8_t* Dst, int Count, TColorWords ColorWords, TColorWords Weights);
// [any] 32-bit rows: out = ((p x Mul + Add) and 0xFFFF) shr 8, saturated, per
// byte and lane. Add 0 and Mul 256 leave the byte. Src and Dst may be equal.
void BlendRow32(const TPixelARGB* Src, TPixelARGB* Dst, int Count, TColorWords Add, TColorWords Mul);
// [any] Writes Value into one pixel of each of Rows rows, Stride bytes apart
// (negative strides allowed).
void FillColumn32(TPixelARGB* Dst, TPixelARGB Value, int Rows, std::ptrdiff_t Stride);
// [any] Writes Value into Count pixels. Chosen at start-up (InitPixelKernels):
// the library's set routine on processors with AVX, else the own kernel.
extern void (*FillRow32)(TPixelARGB* Dst, TPixelARGB Value, int Count);
// [any] The own fill kernel (16 pixels a step) and the plain loop.
void FillRow32Own(TPixelARGB* Dst, TPixelARGB Value, int Count);
// [any] out = floor(s x Factor / 256) per byte, saturated; Factor 0..65535.
void ScaleRow32(const TPixelARGB* Src, TPixelARGB* Dst, int Count, int Factor);
// [any] Pixel i := Pattern[i mod 4].
void FillPatternRow32(const TPixelARGB* Pattern, TPixelARGB* Dst, int Count);
// [any] out = s + Pattern[i mod 4], saturated per byte.
void AddPatternRow32(const TPixelARGB* Src, TPixelARGB* Dst, int Count, const TPixelARGB* Pattern);
// [any] out = s - Pattern[i mod 4], saturated at 0 per byte.
void SubPatternRow32(const TPixelARGB* Src, TPixelARGB* Dst, int Count, const TPixelARGB* Pattern);
// [any] Premultiplied source-over at a global alpha A (1..255), over Width x
// Height pixels: s' = floor(s x A / 256) per byte, out = s' + floor((d + 1) x
// (255 - alpha of s') / 256), saturated. Strides in bytes, negative allowed.
void BlendPremulRows(const std::uint8_t* Src, std::uint8_t* Dst, int Width, int Height, std::ptrdiff_t SrcStride,
                     std::ptrdiff_t DstStride, int A);
// [any] The same at full alpha: out = s + floor((d + 1) x (255 - alpha of s) / 256).
void BlendPremulRowsOpaque(const std::uint8_t* Src, std::uint8_t* Dst, int Width, int Height, std::ptrdiff_t SrcStride,
                           std::ptrdiff_t DstStride);
// [any] Cross-fade ignoring the source alpha: out = d + floor((s - d) x A / 256)
// per byte, clamped to 0..255. A is limited to 0..2047 (above 256 it
// extrapolates).
void LerpRows(const std::uint8_t* Src, std::uint8_t* Dst, int Width, int Height, std::ptrdiff_t SrcStride,
              std::ptrdiff_t DstStride, int A);
// [any] One integer v per pixel, clamped to 0..255, added to all four bytes
// with saturation.
void AddIntensityRow32(const TPixelARGB* Src, TPixelARGB* Dst, int Count, const std::int32_t* Values);

// [any] Fills Count (at least 1) gradient entries. Start and Delta are four
// values, one per channel in byte order, already multiplied by 128; Shape bends
// the ramp (0 linear); Flags bit 0 applies the bump shape, bit 1 the
// exponential form. Entry I channel K = round(Start[K] + t(I) x Delta[K]),
// saturated to 16 bits signed. A ramp of one entry takes t = 0.
void BuildGradientRamp(TGradientEntry* Table, int Count, const float Start[4], const float Delta[4], float Shape,
                       int Flags);

// Edge-coverage tables: entry J of table K = round(256 x (J / 256)^E[K]) with
// E = (1, 5/6, 2/3, 1/2). Filled by InitPixelKernels.
extern std::int32_t EdgeCoverage[4][257];
// Corner constants for rounded paths: the Bezier tension 1 - (sqrt 2 - 1) x 4/3
// and sqrt 2 (as 1 / sin(pi/4)). Filled by InitPixelKernels.
extern float CornerTension;
extern float CornerSqrt2;

// [gui] Chooses FillRow32 and builds the tables; runs once.
void InitPixelKernels();
