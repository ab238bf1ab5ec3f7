// A memory DC with a DIB section selected, for the graphics tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "win/gdi.h"

namespace zt::test {

// Gives tests a DC whose pixels they can read and write directly in memory. The constructor
// creates a DIB section, selects it into a memory DC and keeps the bitmap it displaced, which the
// destructor needs for an orderly release. At, Set and Fill work on the same memory that GDI draws
// into, and they hide the row order by counting Y from the top. Pixels must be 24 or 32 bits, and
// coordinates are not checked.
class DibDC {
 public:
  // Width x Height pixels of BitCount bits; TopDown picks the row order.
  DibDC(int Width, int Height, int BitCount = 32, bool TopDown = true) : FWidth(Width), FHeight(Height) {
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = Width;
    // A negative height in the header asks for top-down rows.
    Info.bmiHeader.biHeight = TopDown ? -Height : Height;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = static_cast<WORD>(BitCount);
    FBitmap = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &FBits, nullptr, 0);
    FDC = CreateCompatibleDC(nullptr);
    FOld = SelectObject(FDC, FBitmap);
    FTopDown = TopDown;
    // DIB rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, which gives 12 bytes.
    FRow = ((Width * BitCount + 31) / 32) * 4;
    FBitCount = BitCount;
  }
  ~DibDC() {
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
    DeleteObject(FBitmap);
  }
  DibDC(const DibDC&) = delete;
  DibDC& operator=(const DibDC&) = delete;

  HDC DC() const { return FDC; }
  HBITMAP Bitmap() const { return FBitmap; }
  void* Bits() const { return FBits; }
  // The pixel at (X, Y), Y counted from the top, as 0xAARRGGBB (24 bits: alpha 0).
  std::uint32_t At(int X, int Y) const {
    const BYTE* Row = static_cast<const BYTE*>(FBits) +
                      static_cast<std::ptrdiff_t>(FTopDown ? Y : FHeight - 1 - Y) * FRow;
    const BYTE* P = Row + X * (FBitCount / 8);
    std::uint32_t V = P[0] | (P[1] << 8) | (static_cast<std::uint32_t>(P[2]) << 16);
    if (FBitCount == 32) V |= static_cast<std::uint32_t>(P[3]) << 24;
    return V;
  }
  void Set(int X, int Y, std::uint32_t V) {
    BYTE* Row = static_cast<BYTE*>(FBits) + static_cast<std::ptrdiff_t>(FTopDown ? Y : FHeight - 1 - Y) * FRow;
    BYTE* P = Row + X * (FBitCount / 8);
    // Lowest byte first, so blue leads; at 24 bits the alpha byte is dropped.
    for (int i = 0; i < FBitCount / 8; ++i) P[i] = static_cast<BYTE>(V >> (8 * i));
  }
  void Fill(std::uint32_t V) {
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) Set(x, y, V);
  }

 private:
  int FWidth, FHeight, FRow = 0, FBitCount = 32;
  bool FTopDown = true;
  void* FBits = nullptr;
  HBITMAP FBitmap = nullptr;
  HDC FDC = nullptr;
  HGDIOBJ FOld = nullptr;
};

}  // namespace zt::test
