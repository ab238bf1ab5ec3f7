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
#include <vector>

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

class TDIB;
class TQuickFont;  // graphics/quick_font.h
struct TQFBox;
struct IStream;  // com/stream.h

// The platform canvas of a surface: its image's device context, for drawing
// through GDI. Before drawing, a caller calls Changing(), which makes the
// surface's image private (shared images are not drawn into through GDI).
class TDIBCanvas : public TPersistent {
 public:
  VCL_CREATE(TDIBCanvas)
  // The device context drawn into; null while detached.
  HDC Handle = nullptr;
  // Fired by Changing() before drawing.
  TNotifyEvent OnChanging;
  // [gui] Announces drawing through Handle.
  void Changing() {
    if (OnChanging) OnChanging(this);
  }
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
  HDC DC = nullptr;             // memory DC holding Bitmap; none when memory-only
  HBITMAP Bitmap = nullptr;     // the DIB section
  HBITMAP OldBitmap = nullptr;  // what DC held before Bitmap
  HPALETTE Palette = nullptr;
  int PaletteEntries = 0;
  void* BitsPtr = nullptr;  // row 0
  TDIBPixelFormat PixelFormat;
  int ImageSize = 0;  // Stride x Height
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

  // Image files and pixel reuse (dib_files.cpp, dibmp.cpp).
  // [gui] Reads a BITMAPINFO and its pixels (see TDIB::ReadData) into a new
  // image; nullptr when the stream is at its end. Throws
  // EInvalidGraphic("DIB is invalid") for bad data; nothing is left behind.
  static TDIBSharedImage* ReadBMP(struct IStream* Stream, bool MemoryOnly);
  // [gui] Frees the pixels and makes new ones of Width x Height (content
  // undefined) with the same bit count, format, colour table and kind.
  void AllocBits(int Width, int Height);
  // [gui] Frees the pixels of a memory-only image (the header stays); the
  // image then has no pixels until AllocBits.
  void FreeBits();
  // The palette handle GetPalette shares through the palette manager; the
  // image's own release must give it back (ReleaseManagedPalette).
  HPALETTE ManagedPalette = nullptr;
  // [gui] Gives ManagedPalette back to the palette manager.
  void ReleaseManagedPalette();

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

// Blend modes of a surface (TDIB::BlendMode, chosen by SetBlendMode).
constexpr int DIBBlend_Normal = 0;    // SetPixel writes, BlendPixel mixes
constexpr int DIBBlend_Add = 1;       // added, saturated at 255
constexpr int DIBBlend_Subtract = 2;  // subtracted, saturated at 0
constexpr int DIBBlend_Channel = 3;   // only byte Channel of each pixel

// Flags of OffsetOrigin and the clip operations (other bits are ignored).
constexpr int DIBClip_Surface = 0;   // the surface's own origin or clip alone
constexpr int DIBClip_Renderer = 1;  // the vector renderer follows as well

class TDIB : public TPersistent {
 public:
  // ---- State (painters of other modules read these directly)
  TDIBSharedImage* Image = nullptr;
  std::uint8_t* Bits = nullptr;  // the pixel at the origin
  IVectorRenderer* Renderer = nullptr;
  TDIBCanvas* Canvas = nullptr;  // made on first use (GetCanvas)
  int OriginX = 0, OriginY = 0;
  int BitCount = 0, BytesPerPixel = 0;
  std::int64_t Stride = 0;
  int Width = 0, Height = 0;
  const TDIBPixelFormat* ImagePixelFormat = nullptr;
  TDIBPixelFormat PixelFormat;  // format of the next image SetSize makes
  int PPI = 96;
  std::uint8_t BlendMode = DIBBlend_Normal;
  std::uint32_t Channel = 0;  // byte 0..3 of DIBBlend_Channel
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
  // the pixels are converted (ConvertBitCount: 1, 4, 8, 16, 24, 32).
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
  // [gui] Copies the image's top-left area of Rect's size to Rect of DC, 1:1;
  // an indexed image's palette is selected and realised on DC for the copy.
  void Draw(HDC DC, const RECT& Rect);
  // [gui] Gives this surface to Dest: another surface shares its image (see
  // Assign); any other destination raises EConvertError.
  void AssignTo(TPersistent* Dest) const;
  // [gui] The canvas on the image's device context, made on first use: a
  // memory-only image is first replaced by a GDI-backed copy; the canvas's
  // Changing() makes the image private (MakeUnique(false)). Null for an
  // empty surface or one over caller memory, which have no device context.
  TDIBCanvas* GetCanvas();

  // ---- Pixel density (dib_resample.cpp)
  // [gui] Nothing when APPI is the current density; otherwise max(APPI, 96)
  // is stored and the content rescaled by it / max(old, 96).
  void SetPPI(int APPI, int Flags);
  // [gui] Resamples the content to Round(Width x ScaleX) x Round(Height x
  // ScaleY) pixels (at least 1 x 1). Flags bit 0 nearest neighbour; else
  // super-sampling when reducing (unless bit 1), Lanczos otherwise, with bits
  // 16 and 17 (the border kind of ResampleFrom) passed on; bit 2 keeps the
  // given factors instead of the exact size ratios. Surfaces below 24 bits
  // become 24-bit first. Glyph strips are resampled item by item. Fires
  // OnChange. Nothing for an empty surface or non-positive factors.
  void Rescale(double ScaleX, double ScaleY, int Flags);
  void RescaleUniform(double Scale, int Flags) { Rescale(Scale, Scale, Flags); }

  // ---- Fills and frames (dib_draw.cpp); blend mode applies, clipped
  // [gui] Four bands of Width pixels inside Rect; a width of half the
  // rectangle or more fills it.
  void FrameRectAlpha(const RECT& Rect, TPixelARGB Color, int Alpha, int FrameWidth);
  // [gui] One-pixel bevel: top and left in TopLeftColor, bottom and right in
  // BottomRightColor.
  void Frame3D(const RECT& Rect, TPixelARGB TopLeftColor, TPixelARGB BottomRightColor, int Alpha);
  // [gui] FrameRectAlpha, then the inside with FillColor.
  void FrameAndFill(const RECT& Rect, TPixelARGB FrameColor, TPixelARGB FillColor, int Alpha, int FrameWidth);
  // [gui] Vertical dithered gradient from Color1 (top) to Color2 (bottom), 32
  // bits. Flags bit 0: the end colours are excluded; bit 1: squared
  // position; bit 2: keep the pattern origin (else it is Rect's corner for
  // the call).
  void FillRectGradient(const RECT& Rect, TPixelARGB Color1, TPixelARGB Color2, int Alpha, int Flags);
  // [gui] 32-bit dither pattern aligned to the pattern origin: Type 0 a
  // checkerboard of A and B, Type 1 diagonal stripes A, C, B, C. Written,
  // added or subtracted by the blend mode; one-channel mode draws nothing.
  void FillRectPattern(RECT Rect, TPixelARGB ColorA, TPixelARGB ColorB, TPixelARGB ColorC, int Type);
  // [gui] Every byte x Round(Factor x 256) / 256, saturated.
  void MultiplyRect(RECT Rect, float Factor);
  // [gui] Premultiplies (resp. un-premultiplies) colour by alpha in place, 32
  // bits. Not clipped; Rect is limited to the buffer.
  void PremultiplyRect(RECT Rect);
  void UnpremultiplyRect(RECT Rect);
  // [gui] Box blur in place (24 or 32 bits); nothing when the mask and
  // anchors do not fit in the buffer. Not clipped.
  void BlurRect(const RECT& Rect, int MaskWidth, int MaskHeight, int AnchorX, int AnchorY);

  // ---- Blends between surfaces (dib_draw.cpp); clipped by Dest's clip
  // [gui] Constant-alpha "over" of SrcRect into Dest at (X, Y), Alpha 1..255
  // (more is 255). Different bit counts go through GDI.
  void BlendTo(TDIB* Dest, int X, int Y, RECT SrcRect, int Alpha);
  // [gui] AlphaBlend of SrcRect to (X, Y) of DC at min(|Alpha|, 255), with the
  // surface's own alpha when it is 32-bit and Alpha >= 0.
  void AlphaDrawToDC(HDC DC, int X, int Y, RECT SrcRect, int Alpha);
  // [gui] Composes SrcRect of this surface (Alpha1) with the same area of
  // Second at (X2, Y2) (Alpha2) into Dest at (X, Y) with the library's
  // composition Operation (its premultiplying variant when
  // PremultiplyOnLoad is clear). All three surfaces of one bit count (24/32).
  void BlendOverInto(const TDIB* Second, int X2, int Y2, TDIB* Dest, int X, int Y, RECT SrcRect, int Operation,
                     int Alpha1, int Alpha2) const;
  // [gui] Copies SrcRect to (X, Y) of Dest enlarged by Border (four widths),
  // the border replicating the edge pixels or 0. Same bit count (24/32); the
  // whole enlarged area must lie inside Dest's buffer. Not clipped.
  void CopyWithBorder(TDIB* Dest, int X, int Y, RECT SrcRect, const RECT& Border, bool Replicate) const;
  // [gui] Resamples SrcRect of this surface into DstRect of Dest (clipped by
  // Dest's clip and buffer): source x maps to XFactor x (x - SrcRect.Left) +
  // DstRect.Left + XShift. Interpolation: 1 nearest, 8 super-sampling, 16
  // Lanczos, plus 1 << 30 for sub-pixel edges; bit 16 or 17 first surrounds
  // the source with a 3-pixel border (replicated for exactly bit 17, else 0).
  // Bit counts 8, 24 or 32, equal in both. Nothing when the library refuses.
  void ResampleFrom(TDIB* Dest, RECT SrcRect, RECT DstRect, double XFactor, double YFactor, double XShift,
                    double YShift, int Interpolation) const;

  // ---- Margins (dib_draw.cpp)
  // [gui] Grows (positive) or cuts (negative) the four sides (left, top,
  // right, bottom of Margins); new margins get Color (Mode 0) or repeat the
  // edge pixels (Mode 1, 32 bits).
  void ExpandMargins(const RECT& Margins, int Mode, TPixelARGB Color);
  // [gui] 32 bits: cuts rows and columns that are entirely 0 on each side,
  // adding the cut columns and rows to TrimLeft and TrimTop (an entirely
  // empty surface becomes empty).
  void TrimEmptyMargins();

  // ---- Renderer gradient tables (dib_draw.cpp); colours 0xAABBGGRR.
  // Target vtLine or vtFill. Nothing without a renderer.
  // [gui] 256 entries from Color1 to Color2.
  void SetGradient2(TVectorABGR Color1, TVectorABGR Color2, float Shape, int Flags, int Target);
  // [gui] Entries 0..Split-1 from Color1 to Color2 (Shape1), Split..255 from
  // Color2 to Color3 (Shape2). Split is limited to 1..255.
  void SetGradient3(TVectorABGR Color1, TVectorABGR Color2, TVectorABGR Color3, int Split, float Shape1, float Shape2,
                    int Flags, int Target);
  // [gui] One colour whose red, green and blue move by From x 128 .. To x 128.
  void SetGradientBrightness(TVectorABGR Color, float From, float To, float Shape, int Flags, int Target);
  // [gui] The same over entries Split..255 (exponential form), entries before
  // Split equal to entry Split. Split is limited to 0..255.
  void SetGradientBrightnessAt(TVectorABGR Color, float From, float To, int Split, float Shape, int Target);
  // [gui] A ring of Width outside Radius in the line paint, its inside filled
  // with the fill paint.
  void DrawRingVector(double CX, double CY, double Radius, double RingWidth);

  // ---- Origin and clip (Flags: DIBClip_Surface or DIBClip_Renderer)
  // The clip always lies inside the buffer: each edge of a rectangle given to
  // the setters below is held to the buffer (the origin moves it with the
  // pixels it covers).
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
  // [gui] One of the DIBBlend_ modes (DIBBlend_Channel writes byte Channel);
  // other values are stored as DIBBlend_Normal.
  void SetBlendMode(int Mode);
  // [gui] SetPixel when (X, Y) lies inside the clip.
  void SetPixelClipped(int X, int Y, TPixelARGB Color);
  // [gui] Fills Rect (clipped) with Color at Alpha (0..256, more is opaque)
  // in the blend mode.
  void FillRectAlpha(RECT Rect, TPixelARGB Color, int Alpha);
  // [gui] One dithered gradient row: Rect's top row from Rect.Left to
  // Rect.Right (clipped by the caller), channel values Color[K] x Alpha/256.
  void GradientRow(const RECT& Rect, const float Color[4], int Alpha, float Scale);
  // [gui] Sets the alpha byte of every clipped pixel of Rect (32 bits).
  void SetOpaque(RECT Rect);

  // ---- Copies
  // [gui] Copies SrcRect to (X, Y) of Dest, clipped by Dest's clip, converting
  // between 24 and 32 bits (24 into 32 gives alpha 0xFF); a source below 24
  // bits goes through GDI; other depths copy bytes between equal layouts only.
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

  // ---- Streams, files, clipboard, palettes and depth (dib_files.cpp)
  // The stream format is a BITMAPINFO and the pixels; files are BMP (a
  // 14-byte header before it), PNG and, for reading, uncompressed TGA. Every
  // reader checks every length and bound: bad data raises EInvalidGraphic
  // ("DIB is invalid") and leaves the surface as it was.
  // [gui] Replaces the image by the BITMAPINFO and pixels read from Stream
  // and fires OnChange; nothing at the end of the stream.
  void ReadData(struct IStream* Stream);
  // [gui] Writes the BITMAPINFO and the pixels (top-down); nothing when empty.
  void WriteData(struct IStream* Stream) const;
  // [gui] A BMP file: the 14-byte header, then ReadData; nothing at the end
  // of the stream.
  void LoadFromStream(struct IStream* Stream);
  // [gui] The 14-byte header, then WriteData; nothing when empty.
  void SaveToStream(struct IStream* Stream) const;
  // [gui] The binary form property "DIB" (glyph strips and wallpapers in
  // form definitions): a BMP file's bytes, read with LoadFromStream; nothing
  // for no bytes. The surface never writes it.
  void ReadDIBProperty(const std::vector<std::uint8_t>& Data);
  // [gui] By the extension: .BMP and .DIB, .PNG, .TGA; other extensions
  // raise EInvalidGraphic. File errors raise EInOutError.
  void LoadFromFile(const UnicodeString& FileName);
  // [gui] .PNG as PNG (Flags 0), anything else as BMP.
  void SaveToFile(const UnicodeString& FileName) const;
  // [gui] 8-bit RGBA becomes 32 bits (premultiplied when PremultiplyOnLoad),
  // anything else 24 bits; PPI from the pHYs chunk (at least 96);
  // memory-only afterwards.
  void LoadPNG(struct IStream* Stream);
  // [gui] 8-bit RGB (alpha dropped) with pHYs from PPI; Flags bit 0: no
  // compression.
  void SavePNG(struct IStream* Stream, int Flags) const;
  // [gui] Uncompressed true-colour TGA (type 2); other types give the size
  // without pixels. The surface is emptied first.
  void LoadTGA(const UnicodeString& FileName);
  // [gui] CF_DIB: a movable global block holding WriteData's bytes; Palette 0.
  void SaveToClipboardFormat(UINT& AFormat, HANDLE& Data, HPALETTE& APalette) const;
  // [gui] ReadData from the global block Data.
  void LoadFromClipboardFormat(UINT AFormat, HANDLE Data, HPALETTE APalette);
  // [gui] The clipboard's CF_DIB, else its bitmap; the clipboard is opened
  // and closed around it.
  void AssignFromClipboard();
  // [gui] Puts the picture on the clipboard as a platform bitmap (CF_BITMAP:
  // a DIB section of the surface's size, depth and colours) in place of what
  // it held; an empty surface only empties it. Throws Exception when the
  // clipboard cannot be opened, EOutOfResources when the bitmap cannot be
  // made.
  void AssignToClipboard();
  // [gui] Size, depth, colours and pixels of a platform bitmap (a DIB
  // section or a device bitmap), drawn at (0, 0).
  void AssignFromBitmap(HBITMAP ABitmap, HPALETTE APalette);
  // [gui] The image's palette handle (shared through the palette manager);
  // 0 without palette entries.
  HPALETTE GetPalette();
  // [gui] Takes over the palette handle: its 256 entries become the colour
  // table.
  void SetPalette(HPALETTE Value);
  // [gui] 256 entries; the image is made private first.
  void SetColorTable(const RGBQUAD* Table);
  // [gui] SetBitCount's conversion of a non-empty surface to Bits (1, 4, 8,
  // 16, 24, 32): up exactly; down to 8 bits or fewer onto a colour cube.
  void ConvertBitCount(int Bits);
  // [gui] Scratch pool support: frees the pixels of a memory-only loan, or
  // gives up a shared image; makes pixels of at least Width x Height again.
  void ScratchFreeBits();
  void ScratchAllocBits(int AWidth, int AHeight);

  // ---- Text (quick_font.cpp)
  // [gui] Draws (or lays out) Text with Font in Box through the font
  // rasteriser; the target is the clip rectangle. QF_ClipToBox in Flags clips
  // to Box; QF_LayoutLogical / QF_LayoutInk return the laid-out box in Box;
  // without them nothing is drawn when Alpha <= 0. Color 0xAARRGGBB (not
  // premultiplied), Alpha in 1/256 (above 256 thickens edges).
  void DrawText(TQuickFont* Font, const UnicodeString& Text, TQFBox& Box, std::uint32_t Flags, TPixelARGB Color,
                int Alpha);
  // [gui] DrawText in Rect; with a layout bit Rect := the returned box rounded.
  void DrawTextRect(TQuickFont* Font, const UnicodeString& Text, RECT& Rect, std::uint32_t Flags, TPixelARGB Color,
                    int Alpha);

  // ---- Anti-aliased shapes (aa_shapes.cpp), drawn without the vector renderer
  // Each shape computes a coverage per pixel from the pixel's distance to the
  // shape and writes it through the blend-mode routines (SetPixel for a full
  // alpha where a shape says so, BlendPixel otherwise), so the blend mode
  // applies to every shape; everything is clipped by the clip. Pixel (x, y)
  // is sampled at its integer coordinates (origin-relative); coordinates and
  // radii are floats; Opacity is a float with 1 full (O below is
  // Opacity x 256). Round is to nearest with ties to even. A radius, width or
  // spread that would divide by zero draws nothing (or the linear limit, for
  // a spread of 0) instead of producing NaN. Work arrays are allocated and
  // freed within each call. The trim bytes and arc flags are named in
  // graphics/aa_shapes.h.
  //
  // [gui] A line of half-width Width with round ends; Trim (AALineTrim) bits
  // 8..15 shorten the start and bits 24..31 the end by Width x byte / 255
  // each (at most half the length). Alpha = round((Width - distance) x O),
  // at most O.
  void DrawLineAA(float X1, float Y1, float X2, float Y2, float Width, TPixelARGB Color, std::uint32_t Trim,
                  float Opacity);
  // [gui] A disc of Radius; when Inner > 1 a ring whose inner radius is
  // Inner - 1.
  void FillCircleAA(float CX, float CY, float Inner, float Radius, TPixelARGB Color, float Opacity);
  // [gui] FillCircleAA once per colour channel (blue, green, red at CX - 1/3,
  // CX, CX + 1/3) in DIBBlend_Channel; leaves DIBBlend_Normal.
  void FillCircleLCD(float CX, float CY, float Inner, float Radius, TPixelARGB Color, float Opacity);
  // [gui] A disc (Inner 0) or ring whose coverage is shaped by the angle
  // (Periods triangle periods per turn, from StartAngle) and by Bias; Flags
  // (AAArc_*) choose the shape: bit 0 keeps it unsquared, bit 1 squares,
  // bit 2 bumps, bit 3 fades toward the centre, bit 4 adds radial stripes
  // (RadialFreq, RadialAmp), bit 5 uses the angle to the vertical axis
  // instead.
  void DrawArcAA(float CX, float CY, float Inner, float Radius, TPixelARGB Color, float Opacity, int Periods,
                 std::uint32_t Flags, float StartAngle, float RadialFreq, float RadialAmp, float Bias);
  // [gui] A ring fading exponentially (Spread > 0; linearly at 0) from Inner
  // out to Radius.
  void DrawGlowAA(float CX, float CY, float Inner, float Radius, TPixelARGB Color, float Opacity, float Spread);
  // [gui] DrawGlowAA as an ellipse of radii RX and RX x Aspect; in add mode
  // with a grey colour the intensity is added.
  void DrawGlowEllipse(float CX, float CY, float RX, float Aspect, TPixelARGB Color, float Opacity, float Spread);
  // [gui] A ring whose coverage grows linearly (to the 4th power when
  // Squared) from Inner to Radius.
  void DrawSoftDisc(float CX, float CY, float Inner, float Radius, TPixelARGB Color, float Opacity, bool Squared);
  // [gui] A rectangle with fractional edges; edge weights go through the
  // edge-coverage table Table (0..3) of the pixel kernels. Alpha 0..256.
  void FillRectAA(float Left, float Top, float Right, float Bottom, TPixelARGB Color, int Alpha, int Table);
  // [gui] Rect filled with quarter-disc corners (a corner whose flag is
  // false stays square); the radius is limited to half the smaller side.
  // Alpha 0..256.
  void FillRoundRect(const RECT& Rect, int Radius, TPixelARGB Color, int Alpha, bool RoundTL, bool RoundTR,
                     bool RoundBL, bool RoundBR);
  // [gui] FillRoundRect shaded from Color1 at the top to Color2 at the
  // bottom (row y at (y - top + 1) / (height + 1)).
  void FillRoundRectGradient(const RECT& Rect, int Radius, TPixelARGB Color1, TPixelARGB Color2, int Alpha,
                             bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR);
  // [gui] A frame Width pixels wide along the inside of Rect, its corners as
  // FillRoundRect's; a Rect one pixel thin is filled, a Width of 0 or less
  // draws nothing else.
  void FrameRoundRect(const RECT& Rect, int Radius, int Width, TPixelARGB Color, int Alpha, bool RoundTL, bool RoundTR,
                      bool RoundBL, bool RoundBR);

 protected:
  TDIB();
  ~TDIB() override;
  friend class TObject;

  // Glyph strips (TDIBmp) tell Rescale their layout: the number of items
  // laid side by side (0 for a plain surface) and their width; Rescale then
  // resamples item by item and reports the new item width.
  virtual int StripItemCount() const { return 0; }
  virtual int StripItemWidth() const { return Width; }
  virtual void StripRescaled(int /*NewItemWidth*/) {}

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
  void CanvasChanging(TObject* Sender);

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

// The true pixel density of the main display (MainDispMetrics->FTruePPI):
// SetDisplayPPIs sets it, DoneDispMetrics puts it back to 96. A renderer made
// while it is above 144 gets SetDetailScale(192 / (DIBTruePPI x 2/3)) at its
// creation; renderers made earlier keep theirs.
extern int DIBTruePPI;

// [gui] Module steps of DIBmp: binds the renderer factory again,
// prepares the kernels; Fini frees the empty image.
bool DIBmp_Init();
void DIBmp_Fini();
