// Internal structures of the graphics layer: the banded region, the object
// table and the records of bitmaps, brushes, pens, palettes and DCs. Shared by
// the gdi_*.cpp files only.
//
// Locking: one lock (GdiLock()) guards the object table and every record; each
// public call takes it for its whole run, so a blit sees consistent objects.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "win/gdi.h"

namespace zt::platform::gdi::detail {

// A set of pixels as y-bands of x-spans. Bands are sorted, disjoint, never
// empty, and two touching bands never hold the same spans (they are merged),
// so equal sets have equal representations. Spans are [x0, x1) pairs, sorted
// and disjoint with gaps between them.
struct Band {
  int Top = 0;
  int Bottom = 0;
  std::vector<int> Xs;  // x0, x1, x0, x1, ...
  bool operator==(const Band&) const = default;
};

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& R);

  bool Empty() const { return Bands.empty(); }
  int Kind() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
  RECT Box() const;  // (0,0,0,0) when empty
  bool Contains(int X, int Y) const;
  bool Intersects(const RECT& R) const;
  void Offset(int Dx, int Dy);
  std::vector<RECT> Rects() const;  // y-x banded order
  bool operator==(const Region&) const = default;

  static Region Combine(const Region& A, const Region& B, int Mode);
  static Region FromRects(const RECT* Rects, std::size_t Count);
  Region Intersect(const RECT& R) const { return Combine(*this, Region(R), RGN_AND); }

  std::vector<Band> Bands;
};

enum class Kind { Region, Brush, Pen, Bitmap, Palette, Dc, Font };

struct Object {
  virtual ~Object() = default;
  Kind Type;
  bool Stock = false;
  explicit Object(Kind T) : Type(T) {}
};

struct RegionObject : Object {
  RegionObject() : Object(Kind::Region) {}
  Region Rgn;
};

struct BrushObject : Object {
  BrushObject() : Object(Kind::Brush) {}
  UINT Style = BS_SOLID;
  COLORREF Color = 0;
  bool DcBrush = false;  // the DC_BRUSH stock object
};

struct PenObject : Object {
  PenObject() : Object(Kind::Pen) {}
  int Style = PS_SOLID;
  int Width = 1;
  COLORREF Color = 0;
  bool DcPen = false;  // the DC_PEN stock object
};

struct PaletteObject : Object {
  PaletteObject() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> Entries;
};

// A face at one size, as a font object draws (gdi_text.cpp).
struct RealizedFont;

struct FontObject : Object {
  FontObject() : Object(Kind::Font) {}
  LOGFONTW Log{};
  std::shared_ptr<RealizedFont> Realized;  // found on first use
};

struct BitmapObject : Object {
  BitmapObject() : Object(Kind::Bitmap) {}
  int Width = 0;
  int Height = 0;
  int BitCount = 32;
  bool IsDib = false;
  bool TopDown = true;
  std::ptrdiff_t RowBytes = 0;         // padded row size
  std::vector<std::uint64_t> Storage;  // 8-byte aligned pixel memory
  std::vector<RGBQUAD> ColorTable;     // bit counts up to 8
  DWORD Compression = BI_RGB;
  HDC SelectedInto = nullptr;
  BYTE* Memory() { return reinterpret_cast<BYTE*>(Storage.data()); }
  // The address of row Y (0 = top).
  BYTE* Row(int Y) { return Memory() + static_cast<std::ptrdiff_t>(TopDown ? Y : Height - 1 - Y) * RowBytes; }
};

// The state that SaveDC keeps.
struct DcState {
  HGDIOBJ Bitmap = nullptr;
  HGDIOBJ Brush = nullptr;
  HGDIOBJ Pen = nullptr;
  HGDIOBJ Palette = nullptr;
  HGDIOBJ Font = nullptr;
  COLORREF BkColor = RGB(255, 255, 255);
  COLORREF TextColor = 0;
  COLORREF DcBrushColor = RGB(255, 255, 255);
  COLORREF DcPenColor = 0;
  int BkMode = OPAQUE;
  int StretchMode = BLACKONWHITE;
  POINT WindowOrg{0, 0};
  POINT ViewportOrg{0, 0};
  POINT BrushOrg{0, 0};
  POINT Position{0, 0};
  std::optional<Region> Clip;  // device coordinates
};

struct DcObject : Object {
  DcObject() : Object(Kind::Dc) {}
  bool IsWindow = false;
  HWND Window = nullptr;
  SurfaceDesc Surface;           // window DCs (Visible is not used; see System)
  std::optional<Region> System;  // window DCs: the visible region, device coordinates
  DcState State;
  std::vector<DcState> Saved;
  HGDIOBJ RealizedPalette = nullptr;  // the palette last realised on it
};

// The pixels a DC draws into, in device coordinates.
struct Target {
  BYTE* Origin = nullptr;  // address of device pixel (0,0) (may lie outside the surface)
  std::ptrdiff_t Stride = 0;
  int BitCount = 0;
  RECT Bounds{0, 0, 0, 0};  // device rectangle covered by pixels
  const std::vector<RGBQUAD>* ColorTable = nullptr;
  bool Valid() const { return BitCount != 0; }
  BYTE* Row(int Y) const { return Origin + static_cast<std::ptrdiff_t>(Y) * Stride; }
};

std::mutex& GdiLock();

// Handle table; all called with GdiLock held.
HGDIOBJ AddObject(std::unique_ptr<Object> Obj);
Object* FindObject(HGDIOBJ H);
template <class T>
T* Find(HGDIOBJ H, Kind K) {
  Object* O = FindObject(H);
  return O && O->Type == K ? static_cast<T*>(O) : nullptr;
}
inline RegionObject* FindRegion(HRGN H) { return Find<RegionObject>(H, Kind::Region); }
inline DcObject* FindDc(HDC H) { return Find<DcObject>(H, Kind::Dc); }
inline BitmapObject* FindBitmap(HGDIOBJ H) { return Find<BitmapObject>(H, Kind::Bitmap); }
inline BrushObject* FindBrush(HGDIOBJ H) { return Find<BrushObject>(H, Kind::Brush); }
inline PenObject* FindPen(HGDIOBJ H) { return Find<PenObject>(H, Kind::Pen); }
inline FontObject* FindFont(HGDIOBJ H) { return Find<FontObject>(H, Kind::Font); }
void RemoveObject(HGDIOBJ H);
HGDIOBJ StockObjectLocked(int I);
HBITMAP DefaultBitmapLocked();  // the 1x1 bitmap of a fresh memory DC
DcState FreshDcState(bool Memory);

// DC helpers, GdiLock held.
Target TargetOf(DcObject& Dc);
// Where drawing may go, device coordinates: surface, system region and clip.
Region EffectiveClip(DcObject& Dc);
inline POINT ToDevice(const DcState& S, int X, int Y) {
  return {X - S.WindowOrg.x + S.ViewportOrg.x, Y - S.WindowOrg.y + S.ViewportOrg.y};
}
inline RECT ToDevice(const DcState& S, const RECT& R) {
  POINT A = ToDevice(S, R.left, R.top), B = ToDevice(S, R.right, R.bottom);
  return {A.x, A.y, B.x, B.y};
}
// The rectangle between two corners given in either order.
inline RECT Normalized(int X1, int Y1, int X2, int Y2) {
  return {std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
}
inline RECT Normalized(const RECT& R) { return Normalized(R.left, R.top, R.right, R.bottom); }

// Applies a pattern operation (a ternary raster operation; 0xF0: copy the
// pattern) over a device-coordinate area, within the DC's clip.
void FillArea(DcObject& Dc, const Region& Area, std::uint32_t Pattern, BYTE Rop = 0xF0);

// Pixel formats.
inline std::uint32_t PixelOf(COLORREF C) {
  return (static_cast<std::uint32_t>(GetRValue(C)) << 16) | (static_cast<std::uint32_t>(GetGValue(C)) << 8) |
         GetBValue(C);
}
inline COLORREF ColorOf(std::uint32_t P) { return RGB((P >> 16) & 0xFF, (P >> 8) & 0xFF, P & 0xFF); }
std::uint32_t ReadPixel(const Target& T, int X, int Y);               // 0xAARRGGBB
void WritePixel(const Target& T, int X, int Y, std::uint32_t Pixel);  // 24 bits drop A; <= 8 bits: nearest entry

}  // namespace zt::platform::gdi::detail
