// The drawing surface of the GUI library (module DIBmp): a device-independent
// bitmap whose pixels every painter writes directly.
//
// Invariants every painter relies on:
// - Rows are top-down (row 0 is the top row; the image header carries the
//   negative height). A row is ((Width x BitCount + 31) div 32) x 4 bytes,
//   except over caller memory (CreateOnBits), where the caller's stride holds,
//   negative included.
// - A 32-bit pixel is the bytes B, G, R, A, read as the word 0xAARRGGBB
//   (TPixelARGB), premultiplied by alpha; a 24-bit pixel is B, G, R. Every
//   colour argument of the pixel operations is such a value, never a GUI
//   colour (TWinColor 0x00BBGGRR).
// - Coordinates are relative to the drawing origin (OriginX, OriginY):
//   Bits is the address of the origin's pixel; ClipRect is origin-relative,
//   right and bottom exclusive. The vector renderer works in buffer pixels;
//   the surface keeps its clip box and transform in step.
// - The address operations (ScanLine, PixelAddr) and the pixel routines
//   (GetPixel, SetPixel, BlendPixel) do not check coordinates; the drawing
//   operations clip first (ClipToRect).
// - Pixel memory lives in a reference-counted TDIBSharedImage that several
//   surfaces may share; writes go into the current image, shared or not.
//
// Threads: surfaces belong to the GUI thread ([gui]); nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ostrakit/vector_renderer.h"
#include "runtime/helpers.h"
#include "vcl/classes.h"
#include "vcl/sysutils.h"
#include "win/gdi.h"

// A resource (here a DIB section or its memory) that cannot be made.
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};
// Image data or a surface description that makes no valid image.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// The layout of 16-, 24- and 32-bit pixels: three masks, their bit counts and
// shifts (red, green, blue).
struct TDIBPixelFormat {
  std::uint32_t RMask = 0xFF0000, GMask = 0xFF00, BMask = 0xFF;
  int RBits = 8, GBits = 8, BBits = 8;
  int RShift = 16, GShift = 8, BShift = 0;
};
// [any] The 8-8-8 format of new images.
TDIBPixelFormat PixelFormat888();

// The pixels of one or more surfaces, with their header and colour table.
// Starts with one reference owned by whoever made it.
class TDIBSharedImage {
 public:
  int BitCount = 0;
  BITMAPINFO* BitmapInfo = nullptr;  // header, masks (16 bits), colour table
  int BitmapInfoSize = 0;
  RGBQUAD ColorTable[256] = {};
  int HeaderSize = 0;
  HDC DC = nullptr;            // memory DC holding Bitmap; none when memory-only
  HBITMAP Bitmap = nullptr;    // the DIB section
  HBITMAP OldBitmap = nullptr; // what DC held before Bitmap
  HPALETTE Palette = nullptr;
  int PaletteEntries = 0;
  void* BitsPtr = nullptr;     // row 0
  TDIBPixelFormat PixelFormat;
  int ImageSize = 0;           // Stride x Height
  std::int64_t Stride = 0;
  int ImageWidth = 0, ImageHeight = 0;
  bool PaletteDirty = false;
  bool Compressed = false;
  bool MemoryOnly = true;

  // [gui] A fresh image: no pixels, memory-only, 8-8-8, one reference.
  TDIBSharedImage();
  TDIBSharedImage(const TDIBSharedImage&) = delete;
  TDIBSharedImage& operator=(const TDIBSharedImage&) = delete;

  // [gui] Fills a fresh image: header, colour table and pixels (a DIB section
  // selected into a memory DC, or uncleared heap memory when MemoryOnly).
  // Throws EOutOfResources("DIB cannot be made") when the pixels cannot be
  // made (the image then holds nothing and may be released).
  void NewImage(int Width, int Height, int BitCount, const TDIBPixelFormat& Format, const RGBQUAD* Colors,
                bool MemoryOnly, bool RLE);

  // [gui] Reference counting; the last Release frees the image.
  void Reference() { ++FRefCount; }
  void Release();
  // [gui]
  int RefCount() const { return FRefCount; }

 private:
  ~TDIBSharedImage();
  void FreeHandles();
  int FRefCount = 1;
  bool FOwnsHeap = false;
};

// [gui] The process-wide empty image (made on first use, never released by
// surfaces; freed when the module finalizes).
TDIBSharedImage* EmptyDIBImage();

class TDIB : public TPersistent {
 public:
  // ---- State (painters of other modules read these directly)
  TDIBSharedImage* Image = nullptr;
  std::uint8_t* Bits = nullptr;  // the pixel at the origin
  IVectorRenderer* Renderer = nullptr;
  int OriginX = 0, OriginY = 0;
  int BitCount = 0, BytesPerPixel = 0;
  std::int64_t Stride = 0;
  int Width = 0, Height = 0;
  const TDIBPixelFormat* ImagePixelFormat = nullptr;
  TDIBPixelFormat PixelFormat;  // format of the next image SetSize makes
  int PPI = 96;
  std::uint8_t BlendMode = 0;
  std::uint32_t Channel = 0;  // byte 0..3 of blend mode 3
  bool PremultiplyOnLoad = false;
  std::uint8_t PatternX = 0, PatternY = 0;
  RECT ClipRect{0, 0, 0, 0};
  BITMAPINFO* BitmapInfo = nullptr;
  RGBQUAD* ColorTable = nullptr;
  int TrimLeft = 0, TrimTop = 0;
  bool ExternalBits = false;
  std::uint8_t* ExternalBitsPtr = nullptr;
  bool PaletteModified = false;
  // The pixel routines of the blend mode (SetBlendMode); X, Y unchecked.
  TEvent<TPixelARGB(int, int)> GetPixel;
  TEvent<void(int, int, TPixelARGB)> SetPixel;
  TEvent<void(int, int, TPixelARGB, int)> BlendPixel;  // alpha 0..256
  // Fired after the content or the image changed.
  TNotifyEvent OnChange;

  // ---- Construction (free with Free())
  // [gui] An empty surface.
  static TDIB* Create();
  // [gui] A surface over caller-owned pixels: Bits is row 0, Stride the bytes
  // from a row to the next (negative for bottom-up memory; its size at least
  // the row's bytes). The pixels must outlive the surface. Throws
  // EInvalidGraphic("DIB is invalid") for null bits, a side below 1, a bit
  // count other than 24 or 32 or a stride shorter than a row.
  static TDIB* CreateOnBits(void* Bits, int Width, int Height, int Stride, int BitCount);
  // [gui] A private image of max(Width, 1) x max(Height, 1) pixels (content
  // undefined). Throws EOutOfResources("DIB cannot be made") when it cannot
  // be made; nothing is left behind.
  static TDIB* CreateSize(int Width, int Height, int BitCount, bool MemoryOnly = false);
  // [gui] The source's size, bit count and memory kind; its pixels too when
  // CopyPixels.
  static TDIB* CreateCopy(const TDIB* Source, bool CopyPixels);

  // ---- Image and size
  // [gui] A new image (pixels not kept) unless size, bit count and the masks
  // of PixelFormat are the current ones; a side below 1 empties.
  void SetSize(int AWidth, int AHeight, int ABitCount);
  // [gui] Value <= 0 empties; an empty surface becomes 8-bit.
  void SetWidth(int Value);
  void SetHeight(int Value);
  // [gui] Bits <= 0 empties; an empty surface gets that bit count; otherwise
  // the pixels are converted (24 and 32 bits).
  void SetBitCount(int Bits);
  // [gui]
  void MakeEmpty();
  // [gui] True when the image has no pixels (also over caller memory).
  bool GetEmpty() const { return Image->ImageSize == 0; }
  int GetWidth() const { return Width; }
  int GetHeight() const { return Height; }
  RECT GetBounds() const { return RECT{0, 0, Width, Height}; }
  // [gui] Row Y / pixel (X, Y), origin-relative, unchecked.
  std::uint8_t* ScanLine(int Y) const { return Bits + static_cast<std::ptrdiff_t>(Y) * Stride; }
  std::uint8_t* PixelAddr(int X, int Y) const {
    return Bits + static_cast<std::ptrdiff_t>(Y) * Stride + static_cast<std::ptrdiff_t>(X) * BytesPerPixel;
  }
  // [gui] As above, after pending GDI drawing is flushed.
  std::uint8_t* GetBits() const;
  std::uint8_t* ScanLineFlush(int Y) const;
  // [gui] The image's memory DC; null for a memory-only image.
  HDC GetDC() const { return Image->DC; }
  // [gui] Replaces a shared, compressed or wrongly backed image by a private
  // copy whose MemoryOnly is the old flag and KeepMemoryOnly.
  void MakeUnique(bool KeepMemoryOnly);
  // [gui] A GDI-backed (resp. memory-only) copy replaces the image when it is
  // of the other kind.
  void MakeGDIBacked();
  void MakeMemoryOnly();
  // [gui] Shares Source's image (nil empties; itself changes nothing); PPI
  // copied; fires OnChange.
  void Assign(const TDIB* Source);
  // [gui] Copies the image's top-left area of Rect's size to Rect of DC, 1:1.
  void Draw(HDC DC, const RECT& Rect) const;

  // ---- Origin and clip (Flags bit 0: also tell the renderer)
  // [gui]
  void OffsetOrigin(int DX, int DY, int Flags);
  void SetClipRect(const RECT& Rect, int Flags);
  void RestoreClipRect(const RECT& Rect, int Flags) { SetClipRect(Rect, Flags); }
  // [gui] Clip := Rect intersected with it ((0,0,0,0) when disjoint); true
  // when not empty.
  bool IntersectClipRect(const RECT& Rect, int Flags);
  bool SetClipToIntersection(const RECT& R1, const RECT& R2, int Flags);
  void ResetClip();
  void GetClipRect(RECT& Rect) const { Rect = ClipRect; }
  bool IsClipEmpty() const { return ClipRect.left >= ClipRect.right || ClipRect.top >= ClipRect.bottom; }
  // [gui] Rect := Rect intersected with the clip; true when not empty.
  bool ClipToRect(RECT& Rect) const;
  bool IntersectsClip(const RECT& Rect) const;
  bool RectCoversClip(const RECT& Rect) const;
  // [gui] Clips SrcRect placed at (X, Y) in Dest against Dest's clip; true
  // when something is left.
  static bool ClipBlitRects(const TDIB* Dest, int& X, int& Y, RECT& SrcRect);
  void SetPatternOrigin(int X, int Y) {
    PatternX = static_cast<std::uint8_t>(X);
    PatternY = static_cast<std::uint8_t>(Y);
  }
  void ResetPatternOrigin() { SetPatternOrigin(0, 0); }

  // ---- Vector renderer
  // [gui] The renderer, made on first use and attached to the whole buffer
  // with the clip box and origin transform; null when the library has no
  // renderer factory (callers then skip their vector drawing).
  IVectorRenderer* GetRenderer();
  // [gui] ResetTransform, then Translate(OriginX, OriginY).
  void ResetRendererTransform();
  // [gui] Appends a scaling (or rotation) about (X, Y), then a shift (DX, DY).
  void RendererScaleAt(double X, double Y, double SX, double SY, double DX, double DY);
  void RendererRotateAt(double X, double Y, double Angle, double DX, double DY);

  // ---- Blend mode and pixels
  // [gui] 0 normal, 1 add, 2 subtract, 3 one channel (Channel); other values
  // are stored as 0.
  void SetBlendMode(int Mode);
  // [gui] SetPixel when (X, Y) lies inside the clip.
  void SetPixelClipped(int X, int Y, TPixelARGB Color);
  // [gui] Fills Rect (clipped) with Color at Alpha (0..256, more is opaque)
  // in the blend mode.
  void FillRectAlpha(RECT Rect, TPixelARGB Color, int Alpha);
  // [gui] One dithered gradient row: Rect's top row from Rect.Left to
  // Rect.Right (clipped by the caller), channel values Color[k] x Alpha/256.
  void GradientRow(const RECT& Rect, const float Color[4], int Alpha, float Scale);
  // [gui] Sets the alpha byte of every clipped pixel of Rect (32 bits).
  void SetOpaque(RECT Rect);

  // ---- Copies
  // [gui] Copies SrcRect to (X, Y) of Dest, clipped by Dest's clip, converting
  // between 24 and 32 bits (24 into 32 gives alpha 0xFF); a source below 24
  // bits goes through GDI.
  void CopyRectTo(TDIB* Dest, int X, int Y, RECT SrcRect) const;
  void CopyBoundsTo(TDIB* Dest, int X, int Y, int Left, int Top, int AWidth, int AHeight) const {
    CopyRectTo(Dest, X, Y, RECT{Left, Top, Left + AWidth, Top + AHeight});
  }
  // [gui] Copies SrcRect (clipped to the buffer) to (X, Y) of DC, unclipped by
  // the surface's clip.
  void DrawToDC(HDC DC, int X, int Y, RECT SrcRect) const;
  // [gui] 32 into 32 bits after clipping: Alpha < 0 cross-fades by -Alpha,
  // 1..255 premultiplied source-over at that alpha, 256 and more opaque over.
  void DrawAlphaTo(TDIB* Dest, int X, int Y, RECT SrcRect, int Alpha) const;

 protected:
  TDIB();
  ~TDIB() override;
  friend class TObject;

 private:
  // Adopt: take over the caller's reference instead of adding one.
  void SetImage(TDIBSharedImage* NewImage, bool Adopt);
  void SyncWithImage();
  void AttachRenderer();
  void UpdateBits();
  void ForwardClip();
  void Changed();
  void ReplaceWithCopy(bool MemoryOnly);
  std::uint8_t* Base() const;

  TPixelARGB GetPixel24(int X, int Y);
  TPixelARGB GetPixel32(int X, int Y);
  void SetPixel24(int X, int Y, TPixelARGB C);
  void SetPixel32(int X, int Y, TPixelARGB C);
  void AddPixel24(int X, int Y, TPixelARGB C);
  void AddPixel32(int X, int Y, TPixelARGB C);
  void SubPixel24(int X, int Y, TPixelARGB C);
  void SubPixel32(int X, int Y, TPixelARGB C);
  void SetChannelPixel(int X, int Y, TPixelARGB C);
  void BlendPixel24(int X, int Y, TPixelARGB C, int A);
  void BlendPixel32(int X, int Y, TPixelARGB C, int A);
  void BlendAddPixel24(int X, int Y, TPixelARGB C, int A);
  void BlendAddPixel32(int X, int Y, TPixelARGB C, int A);
  void BlendSubPixel24(int X, int Y, TPixelARGB C, int A);
  void BlendSubPixel32(int X, int Y, TPixelARGB C, int A);
  void BlendChannelPixel(int X, int Y, TPixelARGB C, int A);
};

// The true pixel density of the main display as the display metrics report
// it; the renderer's detail scale follows it. 96 until the metrics set it.
extern int DIBTruePPI;

// [loading thread] Module steps of DIBmp: binds the renderer factory again,
// prepares the kernels; Fini frees the empty image.
bool DIBmp_Init();
void DIBmp_Fini();
