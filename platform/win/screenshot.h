// Screenshots: a 32-bit pixel buffer, or what a DC draws into, written as a
// PNG file, for looking at what the GUI drew (tests, the host's snapshot
// command). Pixels are B,G,R,A in memory; the file is 8-bit RGBA, or RGB when
// the alpha byte is to be ignored (GDI drawing leaves it 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace zt::platform {

enum class PngAlpha {
  Keep,    // write the alpha byte as the fourth channel (RGBA)
  Opaque,  // drop it (RGB), as the screen shows the pixels
};

// [any] Writes Width x Height pixels starting at Bits (top row first, Stride
// bytes from one row to the next; negative for bottom-up memory). False when
// the arguments are bad or the file cannot be written (no file is left then).
bool WritePng(const std::string& Path, const std::uint32_t* Bits, int Width, int Height, std::ptrdiff_t Stride,
              PngAlpha Alpha = PngAlpha::Opaque);
// [any] The pixels of a DC's surface (32- or 24-bit), from its device origin.
bool WriteDCPng(const std::string& Path, HDC Dc, PngAlpha Alpha = PngAlpha::Opaque);
// [any] The pixels of a bitmap (DIB section or compatible bitmap).
bool WriteBitmapPng(const std::string& Path, HBITMAP Bitmap, PngAlpha Alpha = PngAlpha::Opaque);

// [any] Reads a PNG into B,G,R,A pixels (top row first; RGB files get alpha
// 255). False for a missing or bad file.
bool ReadPng(const std::string& Path, std::vector<std::uint32_t>& Pixels, int& Width, int& Height);

}  // namespace zt::platform
