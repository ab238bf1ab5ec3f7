/*
 * Implements the TDIB surface: pixel storage, clipping, pixel writes, fills and copies. The pixels
 * live in a reference-counted TDIBSharedImage that several surfaces may share, or in caller memory
 * for CreateOnBits. SetImage is the one place that swaps the image, and SyncWithImage then
 * refreshes the cached size, stride, pixel pointer, renderer, pixel handlers and clip, in that
 * order. Coordinates are relative to the surface's origin, while the renderer and device contexts
 * work in buffer pixels, hence the origin offsets at those borders. Fills and copies clip their
 * rectangles first and then hand whole rows to the row kernels or the signal-processing library.
 */
#include "graphics/dib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/dib_draw.h"
#include "graphics/pixel_kernels.h"
#include "runtime/dsp_ipp.h"

int DIBTruePPI = 96;

namespace {

// One image stands for every empty surface. Surfaces hold it without counting a reference, which
// is why the code compares with this pointer before each Reference or Release of a surface's
// image.
TDIBSharedImage* gEmptyImage = nullptr;

[[noreturn]] void RaiseCannotBeMade() { throw EOutOfResources(Format(u"%s cannot be made", {u"DIB"})); }
[[noreturn]] void RaiseInvalid() { throw EInvalidGraphic(u"DIB is invalid"); }

bool ValidBitCount(int B) { return B == 1 || B == 4 || B == 8 || B == 16 || B == 24 || B == 32; }

inline int ByteOf(TPixelARGB P, int K) { return static_cast<int>((P >> (8 * K)) & 0xFF); }
inline std::uint8_t SatByte(int V) { return static_cast<std::uint8_t>(std::clamp(V, 0, 255)); }
// The same value in all four lanes.
inline TColorWords Lanes(int V) {
  return static_cast<TColorWords>(static_cast<std::uint16_t>(V)) * 0x0001000100010001ull;
}
inline TColorWords WithLane(TColorWords W, int K, int V) {
  // Replaces one 16-bit lane and leaves the other three. The channel fills use it to build an
  // addend and a weight that touch a single channel.
  const int s = 16 * K;
  return (W & ~(0xFFFFull << s)) | (static_cast<TColorWords>(static_cast<std::uint16_t>(V)) << s);
}

}  // namespace

namespace dibclip {

// The result is half-open, so rectangles that merely share an edge do not intersect. An empty
// result is normalised to all zeros, and callers such as ClipToRect pass that on.
bool IntersectRects(RECT& Out, const RECT& A, const RECT& B) {
  Out.left = std::max(A.left, B.left);
  Out.top = std::max(A.top, B.top);
  Out.right = std::min(A.right, B.right);
  Out.bottom = std::min(A.bottom, B.bottom);
  if (Out.left >= Out.right || Out.top >= Out.bottom) {
    Out = RECT{0, 0, 0, 0};
    return false;
  }
  return true;
}

// The whole buffer in origin-relative coordinates.
RECT BufferRect(const TDIB* D) { return RECT{-D->OriginX, -D->OriginY, D->Width - D->OriginX, D->Height - D->OriginY}; }

// Clips SrcRect to the source buffer, moving (X, Y) with its corner, so that a
// copy never reads outside the source.
bool ClipToSource(const TDIB* Src, int& X, int& Y, RECT& SrcRect) {
  // With origin 0, a source left of -5 and X = 10 become left 0 and X = 15: the pixels that remain
  // still land where they would have. Right and bottom are cut without moving the target.
  const RECT b = BufferRect(Src);
  if (SrcRect.left < b.left) {
    X += b.left - SrcRect.left;
    SrcRect.left = b.left;
  }
  if (SrcRect.top < b.top) {
    Y += b.top - SrcRect.top;
    SrcRect.top = b.top;
  }
  SrcRect.right = std::min(SrcRect.right, b.right);
  SrcRect.bottom = std::min(SrcRect.bottom, b.bottom);
  return SrcRect.left < SrcRect.right && SrcRect.top < SrcRect.bottom;
}

// Clips a copy of SrcRect of Src to (X, Y) of Dest: to the source buffer, to
// Dest's clip, and to Dest's buffer whatever its clip says.
bool ClipCopy(const TDIB* Src, const TDIB* Dest, int& X, int& Y, RECT& SrcRect) {
  // Both steps change X, Y and SrcRect in place, so after a false result the caller must not use
  // them.
  if (!ClipToSource(Src, X, Y, SrcRect) || !TDIB::ClipBlitRects(Dest, X, Y, SrcRect)) return false;
  const RECT target{X, Y, X + SrcRect.right - SrcRect.left, Y + SrcRect.bottom - SrcRect.top};
  RECT inside;
  if (!IntersectRects(inside, target, BufferRect(Dest))) return false;
  // The source corner moves by as much as the target corner was pushed in, and its size then
  // follows the part that is left, keeping source and target the same size.
  SrcRect.left += inside.left - X;
  SrcRect.top += inside.top - Y;
  SrcRect.right = SrcRect.left + (inside.right - inside.left);
  SrcRect.bottom = SrcRect.top + (inside.bottom - inside.top);
  X = inside.left;
  Y = inside.top;
  return true;
}

}  // namespace dibclip

using namespace dibclip;

namespace {
IppiSize Roi(int W, int H) { return IppiSize{W, H}; }
}  // namespace

// ---------------------------------------------------------------------------
// Shared images

TDIBPixelFormat PixelFormat888() { return TDIBPixelFormat{}; }

TDIBSharedImage::TDIBSharedImage() = default;

TDIBSharedImage::~TDIBSharedImage() { FreeHandles(); }

// Frees whatever the image holds and nulls each handle, so it can run twice: once in NewImage
// after a failure and again in the destructor.
void TDIBSharedImage::FreeHandles() {
  if (DC) {
    // GDI does not delete a bitmap that is still selected into a device context, so the original
    // one is put back first.
    if (OldBitmap) SelectObject(DC, OldBitmap);
    DeleteDC(DC);
    DC = nullptr;
  }
  if (Bitmap) DeleteObject(Bitmap);
  Bitmap = nullptr;
  OldBitmap = nullptr;
  if (Palette) DeleteObject(Palette);
  Palette = nullptr;
  // A palette handed out by the process-wide manager goes back to it.
  ReleaseManagedPalette();
  // Only a heap buffer is freed here. The bits of a DIB section belong to its bitmap and went with
  // the DeleteObject above.
  if (FOwnsHeap) std::free(BitsPtr);
  FOwnsHeap = false;
  BitsPtr = nullptr;
  std::free(BitmapInfo);
  BitmapInfo = nullptr;
}

void TDIBSharedImage::Release() {
  if (--FRefCount <= 0) delete this;
}

// Fills a freshly made image with header, colour table and pixel storage. It releases nothing that
// was there before, so it must run once per image. On failure it throws, and the caller drops the
// image with Release.
void TDIBSharedImage::NewImage(int Width, int Height, int ABitCount, const TDIBPixelFormat& Format,
                               const RGBQUAD* Colors, bool AMemoryOnly, bool RLE) {
  if (!ValidBitCount(ABitCount) || Width < 1 || Height < 1) RaiseInvalid();
  BitCount = ABitCount;
  PixelFormat = Format;
  PaletteEntries = BitCount <= 8 ? 1 << BitCount : 0;
  // 16-bit images carry three 4-byte colour masks after the 40-byte header, which makes 52. An
  // 8-bit image has 40 + 4 * 256 = 1064 bytes of header and colour table.
  HeaderSize = BitCount == 16 ? 52 : 40;
  BitmapInfoSize = HeaderSize + 4 * PaletteEntries;
  BitmapInfo = static_cast<BITMAPINFO*>(std::calloc(1, std::max<std::size_t>(BitmapInfoSize, sizeof(BITMAPINFO))));
  if (!BitmapInfo) RaiseCannotBeMade();
  BITMAPINFOHEADER& h = BitmapInfo->bmiHeader;
  // Stays 40 for 16-bit images too: with BI_BITFIELDS the masks follow the header and are not
  // counted in its size.
  h.biSize = 40;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(BitCount);
  h.biCompression = BitCount == 16           ? BI_BITFIELDS
                    : (RLE && BitCount == 4) ? BI_RLE4
                    : (RLE && BitCount == 8) ? BI_RLE8
                                             : BI_RGB;
  auto* raw = reinterpret_cast<std::uint8_t*>(BitmapInfo);
  if (BitCount == 16) {
    const std::uint32_t masks[3] = {Format.RMask, Format.GMask, Format.BMask};
    std::memcpy(raw + 40, masks, sizeof masks);
  }
  if (Colors) std::memcpy(ColorTable, Colors, sizeof ColorTable);
  std::memcpy(raw + HeaderSize, ColorTable, 4 * static_cast<std::size_t>(PaletteEntries));
  Compressed = h.biCompression == BI_RLE4 || h.biCompression == BI_RLE8;
  // A compressed image is always memory-only and gets no DIB section.
  MemoryOnly = AMemoryOnly || Compressed;

  // A row is padded to 4 bytes; the whole image must stay addressable by the
  // 32-bit sizes of the header.
  const std::int64_t stride = ((static_cast<std::int64_t>(Width) * BitCount + 31) / 32) * 4;
  // A 24-bit row of 3 pixels has 72 bits, which the padding turns into 12 bytes. Both values are
  // 64-bit, so the limit check below sees the true size and not an overflowed one.
  const std::int64_t size = stride * Height;
  if (size > 0x7FFFFFFF) RaiseCannotBeMade();
  Stride = stride;
  ImageWidth = Width;
  ImageHeight = Height;
  h.biWidth = Width;
  // Negative means top-down: row 0 is the first row in memory, so Stride is positive and rows
  // follow in drawing order.
  h.biHeight = -Height;
  h.biSizeImage = static_cast<DWORD>(size);
  // No pixel buffer is allocated for a compressed image here; BitsPtr is left as it was.
  if (Compressed) return;
  ImageSize = static_cast<int>(size);
  if (MemoryOnly) {
    BitsPtr = std::malloc(static_cast<std::size_t>(size));
    if (!BitsPtr) {
      ImageSize = 0;
      RaiseCannotBeMade();
    }
    FOwnsHeap = true;
    return;
  }
  // The section stays selected into its own device context for the image's whole life, so GDI can
  // draw to the same memory that pixel code writes through BitsPtr.
  DC = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  Bitmap = DC ? CreateDIBSection(DC, BitmapInfo, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!Bitmap || !bits) {
    ImageSize = 0;
    FreeHandles();
    RaiseCannotBeMade();
  }
  BitsPtr = bits;
  OldBitmap = static_cast<HBITMAP>(SelectObject(DC, Bitmap));
}

// Made on demand, because a surface may be constructed before DIBmp_Init has run.
TDIBSharedImage* EmptyDIBImage() {
  if (!gEmptyImage) gEmptyImage = new TDIBSharedImage;
  return gEmptyImage;
}

// ---------------------------------------------------------------------------
// Construction

TDIB::TDIB() {
  Image = EmptyDIBImage();
  SyncWithImage();
}

// Renderer and canvas go first because they refer to the image's pixels and device context. The
// canvas's handle is cleared before Free since the context belongs to the image.
TDIB::~TDIB() {
  if (Renderer) Renderer->Release();
  Renderer = nullptr;
  if (Canvas) {
    Canvas->Handle = nullptr;
    Canvas->Free();
    Canvas = nullptr;
  }
  if (Image != gEmptyImage) Image->Release();
}

TDIB* TDIB::Create() {
  TDIB* d = TObject::Make<TDIB>();
  d->PremultiplyOnLoad = true;
  return d;
}

// Wraps caller memory without copying or owning it, so the memory must outlive the surface or its
// next SetImage. The stride may be negative, with ABits at row 0, but its size must hold a full
// row: a 32-bit surface 100 pixels wide needs at least 400 bytes.
TDIB* TDIB::CreateOnBits(void* ABits, int AWidth, int AHeight, int AStride, int ABitCount) {
  if (!ABits || AWidth < 1 || AHeight < 1 || (ABitCount != 24 && ABitCount != 32) ||
      std::abs(static_cast<std::int64_t>(AStride)) < static_cast<std::int64_t>(AWidth) * (ABitCount / 8))
    RaiseInvalid();
  TDIB* d = TObject::Make<TDIB>();
  d->ExternalBits = true;
  d->ExternalBitsPtr = static_cast<std::uint8_t*>(ABits);
  d->Width = AWidth;
  d->Height = AHeight;
  d->Stride = AStride;
  d->BitCount = ABitCount;
  d->BytesPerPixel = ABitCount / 8;
  // The constructor bound the pixel handlers while the surface was still empty, so they are bound
  // again for the real depth.
  d->SetBlendMode(d->BlendMode);
  d->UpdateBits();
  d->ResetClip();
  return d;
}

TDIB* TDIB::CreateSize(int AWidth, int AHeight, int ABitCount, bool MemoryOnly) {
  auto* img = new TDIBSharedImage;
  try {
    // Sizes below 1 are raised to 1, so this call yields a real image and not the shared empty
    // one.
    img->NewImage(std::max(AWidth, 1), std::max(AHeight, 1), ABitCount, PixelFormat888(), nullptr, MemoryOnly, false);
  } catch (...) {
    img->Release();
    throw;
  }
  TDIB* d = TObject::Make<TDIB>();
  d->PremultiplyOnLoad = true;
  // Adopting hands over the reference this function holds, so there is no Release here on success.
  d->SetImage(img, true);
  d->PaletteModified = true;
  return d;
}

TDIB* TDIB::CreateCopy(const TDIB* Source, bool CopyPixels) {
  TDIB* d = CreateSize(Source->Width, Source->Height, Source->BitCount, Source->Image->MemoryOnly);
  if (CopyPixels) Source->CopyRectTo(d, 0, 0, BufferRect(Source));
  return d;
}

// ---------------------------------------------------------------------------
// Image replacement

std::uint8_t* TDIB::Base() const { return ExternalBits ? ExternalBitsPtr : static_cast<std::uint8_t*>(Image->BitsPtr); }

void TDIB::UpdateBits() {
  std::uint8_t* base = Base();
  // Bits points at the origin pixel and not at the buffer start. With origin (10, 2), stride 400
  // and 4 bytes per pixel it lies 2 * 400 + 10 * 4 = 840 bytes in. It must be recomputed whenever
  // origin, stride, depth or buffer changes.
  Bits = base ? base + static_cast<std::ptrdiff_t>(OriginY) * Stride +
                    static_cast<std::ptrdiff_t>(OriginX) * BytesPerPixel
              : nullptr;
}

// Switches the surface to another image. With Adopt the caller's reference passes to the surface;
// without it a new one is taken. Adopting the image already held gives back the surplus reference.
void TDIB::SetImage(TDIBSharedImage* NewImage, bool Adopt) {
  if (NewImage == Image) {
    if (Adopt && NewImage != gEmptyImage) NewImage->Release();
    return;
  }
  if (!Adopt && NewImage != gEmptyImage) NewImage->Reference();
  // The canvas lets go of the old device context before the Release below, which may delete it,
  // and receives the new one at the end.
  if (Canvas) Canvas->Handle = nullptr;
  if (Image != gEmptyImage) Image->Release();
  Image = NewImage;
  // A new image ends any borrowing of caller memory: writing the caller's
  // pixels with the new image's layout would corrupt them.
  ExternalBits = false;
  ExternalBitsPtr = nullptr;
  SyncWithImage();
  if (Canvas) Canvas->Handle = Image->DC;
}

// Copies the image's layout into the surface's own fields. The order matters: UpdateBits needs the
// new stride and pixel size, the renderer needs the new buffer, and ResetClip comes last because
// it uses the new width and height. The origin is kept.
void TDIB::SyncWithImage() {
  Width = Image->ImageWidth;
  Height = Image->ImageHeight;
  Stride = Image->Stride;
  BitCount = Image->BitCount;
  BytesPerPixel = BitCount / 8;
  ImagePixelFormat = &Image->PixelFormat;
  BitmapInfo = Image->BitmapInfo;
  ColorTable = Image->ColorTable;
  UpdateBits();
  AttachRenderer();
  SetBlendMode(BlendMode);
  ResetClip();
}

// Points an existing renderer at the current buffer. It has to run after each change of image, or
// the renderer would go on drawing into memory that may be freed.
void TDIB::AttachRenderer() {
  if (!Renderer) return;
  // The renderer draws 32-bit pixels only; other surfaces leave it detached.
  if (BitCount == 32 && Base())
    Renderer->AttachBuffer(Base(), Width, Height, static_cast<int>(Stride));
  else
    Renderer->AttachBuffer(nullptr, 0, 0, 0);
}

void TDIB::Changed() {
  if (OnChange) OnChange(this);
}

// Replaces the image when size, depth or wanted 16-bit masks differ, and returns early when all
// match. The old pixels are not carried over, though the colour table and the memory-only choice
// are. A width or height below 1 makes the surface empty.
void TDIB::SetSize(int AWidth, int AHeight, int ABitCount) {
  const TDIBPixelFormat& cur = *ImagePixelFormat;
  if (AWidth == Width && AHeight == Height && ABitCount == BitCount && PixelFormat.RMask == cur.RMask &&
      PixelFormat.GMask == cur.GMask && PixelFormat.BMask == cur.BMask)
    return;
  if (AWidth < 1 || AHeight < 1) {
    SetImage(EmptyDIBImage(), false);
    return;
  }
  auto* img = new TDIBSharedImage;
  try {
    img->NewImage(AWidth, AHeight, ABitCount, PixelFormat, Image->ColorTable, Image->MemoryOnly, false);
  } catch (...) {
    img->Release();
    throw;
  }
  SetImage(img, true);
  PaletteModified = true;
}

// An empty surface has no height or depth to keep, so the first width given turns it into an 8-bit
// image at least one row high. SetHeight mirrors this.
void TDIB::SetWidth(int Value) {
  if (Value <= 0)
    SetImage(EmptyDIBImage(), false);
  else if (GetEmpty())
    SetSize(Value, std::max(Height, 1), 8);
  else
    SetSize(Value, Height, BitCount);
}

void TDIB::SetHeight(int Value) {
  if (Value <= 0)
    SetImage(EmptyDIBImage(), false);
  else if (GetEmpty())
    SetSize(std::max(Width, 1), Value, 8);
  else
    SetSize(Width, Value, BitCount);
}

void TDIB::SetBitCount(int ABits) {
  if (ABits <= 0) {
    SetImage(EmptyDIBImage(), false);
    return;
  }
  // With no pixels to convert, the depth is simply set on an image of at least 1 x 1.
  if (GetEmpty()) {
    SetSize(std::max(Width, 1), std::max(Height, 1), ABits);
    return;
  }
  // The image-file module converts every depth (indexed targets onto a
  // colour cube).
  ConvertBitCount(ABits);
}

void TDIB::MakeEmpty() {
  SetImage(EmptyDIBImage(), false);
  Changed();
}

std::uint8_t* TDIB::GetBits() const {
  // GDI may batch its drawing, so it is flushed before the memory of a DIB section is touched
  // directly. Memory-only images have no device context for GDI to draw on.
  if (!Image->MemoryOnly) GdiFlush();
  return Bits;
}

std::uint8_t* TDIB::ScanLineFlush(int Y) const {
  if (!Image->MemoryOnly) GdiFlush();
  return ScanLine(Y);
}

// Gives the surface its own image with the same size, depth and colour table. Equal layouts let
// the pixels be copied as one block. The new image is complete before SetImage drops the old one,
// so an exception leaves the surface unchanged.
void TDIB::ReplaceWithCopy(bool MemoryOnly) {
  auto* img = new TDIBSharedImage;
  try {
    img->NewImage(Width, Height, BitCount, *ImagePixelFormat, Image->ColorTable, MemoryOnly, false);
  } catch (...) {
    img->Release();
    throw;
  }
  if (!Image->MemoryOnly) GdiFlush();
  if (Image->BitsPtr) std::memcpy(img->BitsPtr, Image->BitsPtr, static_cast<std::size_t>(img->ImageSize));
  SetImage(img, true);
}

// The copy-on-write step: leaves the surface with an image no other surface shares. The early
// return needs an unshared, uncompressed image whose storage kind is already the one asked for.
// With false the result is always backed by a DIB section.
void TDIB::MakeUnique(bool KeepMemoryOnly) {
  if (GetEmpty()) return;
  if (Image->MemoryOnly == KeepMemoryOnly && Image->RefCount() <= 1 && !Image->Compressed) return;
  ReplaceWithCopy(Image->MemoryOnly && KeepMemoryOnly);
}

void TDIB::MakeGDIBacked() {
  if (!GetEmpty() && Image->MemoryOnly) ReplaceWithCopy(false);
}

void TDIB::MakeMemoryOnly() {
  if (!GetEmpty() && !Image->MemoryOnly) ReplaceWithCopy(true);
}

void TDIB::Assign(const TDIB* Source) {
  if (!Source) {
    SetImage(EmptyDIBImage(), false);
  } else if (Source != this) {
    // Shares the source's image instead of copying pixels, so code about to write must call
    // MakeUnique first, as the canvas does through CanvasChanging.
    SetImage(Source->Image, false);
    PPI = Source->PPI;
  }
  Changed();
}

void TDIB::Draw(HDC DC, const RECT& Rect) {
  if (GetEmpty()) return;
  // The same width and height serve as source and target size below, so the image is drawn
  // unscaled from its top-left corner.
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  // An indexed image draws through its own palette.
  HPALETTE oldPalette = nullptr;
  if (HPALETTE palette = GetPalette()) {
    oldPalette = SelectPalette(DC, palette, FALSE);
    RealizePalette(DC);
  }
  // The previous stretch mode and palette are put back at the end, since the device context
  // belongs to the caller.
  const int oldMode = SetStretchBltMode(DC, COLORONCOLOR);
  GdiFlush();
  if (Image->MemoryOnly)
    StretchDIBits(DC, Rect.left, Rect.top, w, h, 0, 0, w, h, Image->BitsPtr, Image->BitmapInfo, DIB_RGB_COLORS,
                  SRCCOPY);
  else
    StretchBlt(DC, Rect.left, Rect.top, w, h, Image->DC, 0, 0, w, h, SRCCOPY);
  SetStretchBltMode(DC, oldMode);
  if (oldPalette) SelectPalette(DC, oldPalette, TRUE);
}

void TDIB::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TDIB*>(Dest)) {
    d->Assign(this);
    return;
  }
  throw EConvertError(u"Cannot assign a TDIB to a " + UnicodeString(Dest ? u"TPersistent" : u"nil"));
}

// Bound to the canvas's OnChanging, so a shared image is separated before the canvas alters it.
// SetImage then gives the canvas the new image's device context.
void TDIB::CanvasChanging(TObject*) { MakeUnique(false); }

// Creates the canvas on first use. That needs a device context, so a memory-only image is first
// copied into a DIB section; pixel pointers fetched before the call may then be stale. An empty
// surface or one on caller memory gets null if it has no canvas yet.
TDIBCanvas* TDIB::GetCanvas() {
  if (!Canvas) {
    if (GetEmpty() || ExternalBits) return nullptr;
    MakeGDIBacked();
    Canvas = TDIBCanvas::Create();
    Canvas->OnChanging = TNotifyEvent::Bind<&TDIB::CanvasChanging>(this);
  } else if (Image->MemoryOnly && !GetEmpty()) {
    MakeGDIBacked();
  }
  Canvas->Handle = Image->DC;
  return Canvas;
}

// ---------------------------------------------------------------------------
// Origin and clip

void TDIB::OffsetOrigin(int DX, int DY, int Flags) {
  OriginX += DX;
  OriginY += DY;
  UpdateBits();
  // The clip keeps covering the same buffer pixels: after moving the origin right by 10, a left
  // edge of 0 becomes -10.
  ClipRect.left -= DX;
  ClipRect.right -= DX;
  ClipRect.top -= DY;
  ClipRect.bottom -= DY;
  if (Flags & DIBClip_Renderer) ResetRendererTransform();
}

void TDIB::SetClipRect(const RECT& Rect, int Flags) {
  // Every pixel operation trusts the clip: it never reaches past the buffer.
  // Each edge is held inside it, so a rectangle inside the buffer is kept as
  // given (empty and unnormalised ones too).
  const RECT b = BufferRect(this);
  ClipRect = RECT{std::clamp(Rect.left, b.left, b.right), std::clamp(Rect.top, b.top, b.bottom),
                  std::clamp(Rect.right, b.left, b.right), std::clamp(Rect.bottom, b.top, b.bottom)};
  // The renderer counts from the buffer's corner, so the origin is added back.
  if ((Flags & DIBClip_Renderer) && Renderer)
    Renderer->SetClipBox(ClipRect.left + OriginX, ClipRect.top + OriginY, ClipRect.right + OriginX,
                         ClipRect.bottom + OriginY);
}

bool TDIB::IntersectClipRect(const RECT& Rect, int Flags) {
  RECT r;
  const bool any = IntersectRects(r, Rect, ClipRect);
  // Without an overlap r is all zeros. Held inside the buffer it stays empty, so nothing is drawn
  // until the clip is set again.
  SetClipRect(r, Flags);
  return any;
}

bool TDIB::SetClipToIntersection(const RECT& R1, const RECT& R2, int Flags) {
  RECT r;
  const bool any = IntersectRects(r, R1, R2);
  SetClipRect(r, Flags);
  return any;
}

void TDIB::ResetClip() { SetClipRect(BufferRect(this), DIBClip_Renderer); }

bool TDIB::ClipToRect(RECT& Rect) const {
  RECT r;
  const bool any = IntersectRects(r, Rect, ClipRect);
  Rect = r;
  return any;
}

bool TDIB::IntersectsClip(const RECT& Rect) const {
  return Rect.left < ClipRect.right && ClipRect.left < Rect.right && Rect.top < ClipRect.bottom &&
         ClipRect.top < Rect.bottom;
}

bool TDIB::RectCoversClip(const RECT& Rect) const {
  return Rect.left <= ClipRect.left && Rect.top <= ClipRect.top && Rect.right >= ClipRect.right &&
         Rect.bottom >= ClipRect.bottom;
}

bool TDIB::ClipBlitRects(const TDIB* Dest, int& X, int& Y, RECT& SrcRect) {
  // Cuts a blit against Dest's clip alone. With a clip from 0 to 100, X = -5 and a source of 0..20
  // become X = 0 and 5..20. The right and bottom cuts use the X and Y already moved, so they must
  // follow the left and top ones.
  const RECT& c = Dest->ClipRect;
  if (X < c.left) {
    SrcRect.left += c.left - X;
    X = c.left;
  }
  if (Y < c.top) {
    SrcRect.top += c.top - Y;
    Y = c.top;
  }
  if (X + (SrcRect.right - SrcRect.left) > c.right) SrcRect.right = SrcRect.left + (c.right - X);
  if (Y + (SrcRect.bottom - SrcRect.top) > c.bottom) SrcRect.bottom = SrcRect.top + (c.bottom - Y);
  return SrcRect.left < SrcRect.right && SrcRect.top < SrcRect.bottom;
}

// ---------------------------------------------------------------------------
// Vector renderer

IVectorRenderer* TDIB::GetRenderer() {
  // The renderer is created on first use, and the result is null while no factory is bound or when
  // creation fails, so callers must test it.
  if (Renderer || !AggCreateInstance) return Renderer;
  TVectorSurface surface;
  if (BitCount == 32 && Base()) {
    surface.Width = Width;
    surface.Height = Height;
    surface.Stride = static_cast<std::int32_t>(Stride);
    surface.Bits = Base();
  }
  Renderer = AggCreateInstance(&surface);
  if (!Renderer) return nullptr;
  const double truePPI = DIBTruePPI * 2.0 / 3.0;
  // Applies once DIBTruePPI exceeds 144: a value of 192 gives truePPI 128 and a detail scale of
  // 1.5, and higher densities give smaller scales.
  if (truePPI > 96) Renderer->SetDetailScale(192.0 / truePPI);
  AttachRenderer();
  // A new renderer knows nothing of the clip and origin set before it existed, so both are passed
  // to it here.
  SetClipRect(ClipRect, DIBClip_Renderer);
  ResetRendererTransform();
  return Renderer;
}

void TDIB::ResetRendererTransform() {
  if (!Renderer) return;
  Renderer->ResetTransform();
  // With this shift, callers can give the renderer the same origin-relative coordinates as the
  // pixel methods.
  Renderer->Translate(OriginX, OriginY);
}

void TDIB::RendererScaleAt(double X, double Y, double SX, double SY, double DX, double DY) {
  IVectorRenderer* r = GetRenderer();
  if (!r) return;
  // The pivot is moved to zero, scaled about and moved back with the extra offset. It includes the
  // origin because the transform already ends in buffer coordinates. With X = 10, OriginX = 5 and
  // SX = 2, buffer point 15 stays and 16 goes to 17.
  r->Translate(-(X + OriginX), -(Y + OriginY));
  r->Scale(SX, SY);
  r->Translate(X + OriginX + DX, Y + OriginY + DY);
}

void TDIB::RendererRotateAt(double X, double Y, double Angle, double DX, double DY) {
  IVectorRenderer* r = GetRenderer();
  if (!r) return;
  r->Translate(-(X + OriginX), -(Y + OriginY));
  r->Rotate(Angle);
  r->Translate(X + OriginX + DX, Y + OriginY + DY);
}

// ---------------------------------------------------------------------------
// Pixel routines

TPixelARGB TDIB::GetPixel24(int X, int Y) {
  // The bytes are stored blue, green, red, and the top byte of the result is 0. The pixel methods
  // do no clipping, so the caller must keep X and Y inside the buffer; SetPixelClipped is the
  // checked way to write.
  const std::uint8_t* p = PixelAddr(X, Y);
  return p[0] | (p[1] << 8) | (static_cast<TPixelARGB>(p[2]) << 16);
}
TPixelARGB TDIB::GetPixel32(int X, int Y) {
  TPixelARGB v;
  std::memcpy(&v, PixelAddr(X, Y), 4);
  return v;
}
void TDIB::SetPixel24(int X, int Y, TPixelARGB C) {
  std::uint8_t* p = PixelAddr(X, Y);
  for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(ByteOf(C, k));
}
void TDIB::SetPixel32(int X, int Y, TPixelARGB C) { std::memcpy(PixelAddr(X, Y), &C, 4); }

void TDIB::AddPixel24(int X, int Y, TPixelARGB C) {
  std::uint8_t* p = PixelAddr(X, Y);
  // Each byte saturates on its own: 200 + 100 gives 255 and does not carry into the next channel.
  for (int k = 0; k < 3; ++k) p[k] = SatByte(p[k] + ByteOf(C, k));
}
void TDIB::AddPixel32(int X, int Y, TPixelARGB C) {
  std::uint8_t* p = PixelAddr(X, Y);
  for (int k = 0; k < 4; ++k) p[k] = SatByte(p[k] + ByteOf(C, k));
}
void TDIB::SubPixel24(int X, int Y, TPixelARGB C) {
  std::uint8_t* p = PixelAddr(X, Y);
  for (int k = 0; k < 3; ++k) p[k] = SatByte(p[k] - ByteOf(C, k));
}
void TDIB::SubPixel32(int X, int Y, TPixelARGB C) {
  std::uint8_t* p = PixelAddr(X, Y);
  for (int k = 0; k < 4; ++k) p[k] = SatByte(p[k] - ByteOf(C, k));
}
void TDIB::SetChannelPixel(int X, int Y, TPixelARGB C) {
  // A channel beyond the pixel (byte 3 of a 24-bit pixel) would be the next
  // pixel's blue: nothing is written.
  if (Channel >= static_cast<std::uint32_t>(BytesPerPixel)) return;
  PixelAddr(X, Y)[Channel] = static_cast<std::uint8_t>(ByteOf(C, static_cast<int>(Channel)));
}

namespace {
// Moves P toward C by A / 256: from 100 to 200 with A = 128 gives 150, and A = 256 gives C
// exactly. The shift rounds down, so a falling difference of -1 still takes one step at A = 1,
// while a rising one of 1 takes none.
inline std::uint8_t Lerp(int P, int C, int A) {
  const int diff = std::clamp(C - P, -32768, 32767);
  return SatByte(P + ((diff * A) >> 8));
}
}  // namespace

void TDIB::BlendPixel24(int X, int Y, TPixelARGB C, int A) {
  std::uint8_t* p = PixelAddr(X, Y);
  for (int k = 0; k < 3; ++k) p[k] = Lerp(p[k], ByteOf(C, k), A);
}
void TDIB::BlendPixel32(int X, int Y, TPixelARGB C, int A) {
  std::uint8_t* p = PixelAddr(X, Y);
  for (int k = 0; k < 4; ++k) p[k] = Lerp(p[k], ByteOf(C, k), A);
}
void TDIB::BlendAddPixel24(int X, int Y, TPixelARGB C, int A) {
  std::uint8_t* p = PixelAddr(X, Y);
  // The colour is scaled before it is added: a byte of 200 with A = 128 adds 100.
  for (int k = 0; k < 3; ++k) p[k] = SatByte(p[k] + ((ByteOf(C, k) * A) >> 8));
}
void TDIB::BlendAddPixel32(int X, int Y, TPixelARGB C, int A) {
  std::uint8_t* p = PixelAddr(X, Y);
  for (int k = 0; k < 4; ++k) p[k] = SatByte(p[k] + ((ByteOf(C, k) * A) >> 8));
}
void TDIB::BlendSubPixel24(int X, int Y, TPixelARGB C, int A) {
  std::uint8_t* p = PixelAddr(X, Y);
  for (int k = 0; k < 3; ++k) p[k] = SatByte(p[k] - ((ByteOf(C, k) * A) >> 8));
}
void TDIB::BlendSubPixel32(int X, int Y, TPixelARGB C, int A) {
  std::uint8_t* p = PixelAddr(X, Y);
  for (int k = 0; k < 4; ++k) p[k] = SatByte(p[k] - ((ByteOf(C, k) * A) >> 8));
}
void TDIB::BlendChannelPixel(int X, int Y, TPixelARGB C, int A) {
  if (Channel >= static_cast<std::uint32_t>(BytesPerPixel)) return;
  std::uint8_t* p = PixelAddr(X, Y) + Channel;
  *p = Lerp(*p, ByteOf(C, static_cast<int>(Channel)), A);
}

void TDIB::SetBlendMode(int Mode) {
  // An unknown mode is stored as normal, so that pixel writes and fills agree.
  BlendMode = static_cast<std::uint8_t>(Mode >= DIBBlend_Add && Mode <= DIBBlend_Channel ? Mode : DIBBlend_Normal);
  // The handlers are chosen by depth as well as by mode, so this must run again after a depth
  // change, as SyncWithImage does. Depths other than 24 get the 32-bit handlers.
  const bool b24 = BitCount == 24;
  using G = TEvent<TPixelARGB(int, int)>;
  using S = TEvent<void(int, int, TPixelARGB)>;
  using B = TEvent<void(int, int, TPixelARGB, int)>;
  GetPixel = b24 ? G::Bind<&TDIB::GetPixel24>(this) : G::Bind<&TDIB::GetPixel32>(this);
  switch (BlendMode) {
    case DIBBlend_Add:
      SetPixel = b24 ? S::Bind<&TDIB::AddPixel24>(this) : S::Bind<&TDIB::AddPixel32>(this);
      BlendPixel = b24 ? B::Bind<&TDIB::BlendAddPixel24>(this) : B::Bind<&TDIB::BlendAddPixel32>(this);
      break;
    case DIBBlend_Subtract:
      SetPixel = b24 ? S::Bind<&TDIB::SubPixel24>(this) : S::Bind<&TDIB::SubPixel32>(this);
      BlendPixel = b24 ? B::Bind<&TDIB::BlendSubPixel24>(this) : B::Bind<&TDIB::BlendSubPixel32>(this);
      break;
    case DIBBlend_Channel:
      SetPixel = S::Bind<&TDIB::SetChannelPixel>(this);
      BlendPixel = B::Bind<&TDIB::BlendChannelPixel>(this);
      break;
    default:
      SetPixel = b24 ? S::Bind<&TDIB::SetPixel24>(this) : S::Bind<&TDIB::SetPixel32>(this);
      BlendPixel = b24 ? B::Bind<&TDIB::BlendPixel24>(this) : B::Bind<&TDIB::BlendPixel32>(this);
      break;
  }
}

void TDIB::SetPixelClipped(int X, int Y, TPixelARGB Color) {
  // Uses origin-relative coordinates, with the right and bottom edges excluded. The write goes
  // through the bound handler, so the blend mode applies.
  if (X >= ClipRect.left && X < ClipRect.right && Y >= ClipRect.top && Y < ClipRect.bottom) SetPixel(X, Y, Color);
}

// ---------------------------------------------------------------------------
// Fills

void TDIB::FillRectAlpha(RECT Rect, TPixelARGB Color, int Alpha) {
  // Fills the part of Rect inside the clip according to BlendMode. Alpha runs from 0, which draws
  // nothing, to 256, which replaces the pixels in normal mode. Depths other than 24 and 32 are
  // left alone.
  if (Alpha <= 0 || !ClipToRect(Rect)) return;
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  std::uint8_t* first = PixelAddr(Rect.left, Rect.top);
  const int step = static_cast<int>(Stride);
  const int ch = static_cast<int>(Channel);
  if (BitCount == 24) {
    switch (BlendMode) {
      case DIBBlend_Normal:
        if (Alpha >= 256) {
          const Ipp8u v[3] = {static_cast<Ipp8u>(ByteOf(Color, 0)), static_cast<Ipp8u>(ByteOf(Color, 1)),
                              static_cast<Ipp8u>(ByteOf(Color, 2))};
          ippiSet_8u_C3R(v, first, step, Roi(w, h));
        } else {
          // The result is the colour times Alpha plus the old pixel times 256 - Alpha, over 256.
          // At Alpha 64 a colour byte of 200 over 100 gives 50 + 75 = 125.
          const TColorWords cw = ScaleColorToWords(Color, Alpha), wt = Lanes(256 - Alpha);
          for (int y = 0; y < h; ++y) BlendRow24(first + y * Stride, first + y * Stride, w, cw, wt);
        }
        break;
      case DIBBlend_Add:
      case DIBBlend_Subtract: {
        // Add and subtract do not stop at 256: a larger Alpha is passed on, up to 32767, when the
        // colour is scaled.
        const TPixelARGB s = ScaleColorAlpha(Color, std::min(Alpha, 32767));
        const Ipp8u v[3] = {static_cast<Ipp8u>(ByteOf(s, 0)), static_cast<Ipp8u>(ByteOf(s, 1)),
                            static_cast<Ipp8u>(ByteOf(s, 2))};
        if (BlendMode == DIBBlend_Add)
          ippiAddC_8u_C3IRSfs(v, first, step, Roi(w, h), 0);
        else
          ippiSubC_8u_C3IRSfs(v, first, step, Roi(w, h), 0);
        break;
      }
      case DIBBlend_Channel: {
        if (ch > 2) break;
        const int a = std::min(Alpha, 256);
        // Other lanes add 0 and keep the weight 256, so their bytes stay as they are. The addend
        // is already divided by 256 here, whereas the 32-bit branch below passes the full product
        // to its own row kernel.
        const TColorWords cw = WithLane(0, ch, (ByteOf(Color, ch) * a) >> 8);
        const TColorWords wt = WithLane(Lanes(256), ch, 256 - a);
        for (int y = 0; y < h; ++y) BlendRow24(first + y * Stride, first + y * Stride, w, cw, wt);
        break;
      }
    }
    return;
  }
  if (BitCount != 32) return;
  auto row = [&](int y) { return reinterpret_cast<TPixelARGB*>(first + y * Stride); };
  switch (BlendMode) {
    case DIBBlend_Normal:
      if (Alpha >= 256) {
        // A fill one pixel wide goes down the column in one call instead of starting a row fill
        // for each pixel.
        if (w == 1)
          FillColumn32(row(0), Color, h, Stride);
        else
          for (int y = 0; y < h; ++y) FillRow32(row(y), Color, w);
      } else {
        const TColorWords add = MulColorToWords(Color, Alpha), mul = Lanes(256 - Alpha);
        for (int y = 0; y < h; ++y) BlendRow32(row(y), row(y), w, add, mul);
      }
      break;
    case DIBBlend_Add:
    case DIBBlend_Subtract: {
      const TPixelARGB s = ScaleColorAlpha(Color, std::min(Alpha, 32767));
      const Ipp8u v[4] = {static_cast<Ipp8u>(ByteOf(s, 0)), static_cast<Ipp8u>(ByteOf(s, 1)),
                          static_cast<Ipp8u>(ByteOf(s, 2)), static_cast<Ipp8u>(ByteOf(s, 3))};
      if (BlendMode == DIBBlend_Add)
        ippiAddC_8u_C4IRSfs(v, first, step, Roi(w, h), 0);
      else
        ippiSubC_8u_C4IRSfs(v, first, step, Roi(w, h), 0);
      break;
    }
    case DIBBlend_Channel: {
      if (ch > 3) break;
      const int a = std::min(Alpha, 256);
      const TColorWords add = WithLane(0, ch, ByteOf(Color, ch) * a);
      const TColorWords mul = WithLane(Lanes(256), ch, 256 - a);
      for (int y = 0; y < h; ++y) BlendRow32(row(y), row(y), w, add, mul);
      break;
    }
  }
}

// Draws one row, at Rect.top, of a dithered colour; the bottom of Rect is not used. Nothing is
// clipped here, so the caller passes a rectangle already inside the buffer. The four floats are
// channel values that are multiplied by Scale.
void TDIB::GradientRow(const RECT& Rect, const float Color[4], int Alpha, float Scale) {
  if (BitCount != 32 || BlendMode == DIBBlend_Channel) return;
  const int w = Rect.right - Rect.left;
  if (w <= 0) return;
  // Computed in double: in single precision 255 - 0.49999997 becomes 254.5,
  // which rounds to 254 and would break opaque rows (alpha 254 under colour
  // bytes of 255) and the even spread of half values.
  static constexpr double kDither[4] = {0.25, 0.0, 0.75, 0.5};
  TPixelARGB pattern[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    // Each channel starts one pattern row further on, so the channels do not all step up at the
    // same pixels. PatternX and PatternY shift the pattern's phase.
    const int e = (k + Rect.top - PatternY) & 3;
    for (int j = 0; j < 4; ++j) {
      // The offsets form 16 thresholds from 0 to 15/16 over a 4 x 4 cell. A value of 100.5 becomes
      // 101 in 8 of the 16 pixels and 100 in the others, while a whole value such as 255 comes out
      // the same everywhere.
      const double v = static_cast<double>(Color[k]) * Scale + e * 0.0625 - 0.4999999701976776 +
                       kDither[(j + Rect.left + 2 * e - PatternX) & 3];
      pattern[j] |= static_cast<TPixelARGB>(std::clamp(std::nearbyint(v), 0.0, 255.0)) << (8 * k);
    }
  }
  auto* row = reinterpret_cast<TPixelARGB*>(PixelAddr(Rect.left, Rect.top));
  switch (BlendMode) {
    case DIBBlend_Normal:
      if (Alpha >= 256) {
        FillPatternRow32(pattern, row, w);
      } else {
        // Alpha fades just the old pixels here. The pattern is added as it is, so the caller must
        // have put the same alpha into Scale.
        ScaleRow32(row, row, w, 256 - std::max(Alpha, 0));
        AddPatternRow32(row, row, w, pattern);
      }
      break;
    case DIBBlend_Add: AddPatternRow32(row, row, w, pattern); break;
    case DIBBlend_Subtract: SubPatternRow32(row, row, w, pattern); break;
  }
}

void TDIB::SetOpaque(RECT Rect) {
  // Sets the alpha bytes to 255 by OR-ing them in and leaves the colour bytes alone. Surfaces that
  // are not 32-bit have no alpha byte and are skipped.
  if (BitCount != 32 || !ClipToRect(Rect)) return;
  const int w = Rect.right - Rect.left;
  for (int y = Rect.top; y < Rect.bottom; ++y)
    ippsOrC_32u_I(0xFF000000u, reinterpret_cast<Ipp32u*>(PixelAddr(Rect.left, y)), w);
}

// ---------------------------------------------------------------------------
// Copies

void TDIB::CopyRectTo(TDIB* Dest, int X, int Y, RECT SrcRect) const {
  if (BitCount < 24 && Dest->BitCount >= 24) {
    // The device context works in buffer pixels.
    if (HDC dc = Dest->GetDC()) DrawToDC(dc, X + Dest->OriginX, Y + Dest->OriginY, SrcRect);
    return;
  }
  // Clips to both buffers and to the target's clip, so every branch below can copy w x h pixels
  // without further checks.
  if (!ClipCopy(this, Dest, X, Y, SrcRect)) return;
  const int w = SrcRect.right - SrcRect.left, h = SrcRect.bottom - SrcRect.top;
  const std::uint8_t* src = PixelAddr(SrcRect.left, SrcRect.top);
  std::uint8_t* dst = Dest->PixelAddr(X, Y);
  const int ss = static_cast<int>(Stride), ds = static_cast<int>(Dest->Stride);
  // If either side is a DIB section, GDI drawing still waiting must reach memory before the bytes
  // are read or overwritten.
  if (!Image->MemoryOnly || !Dest->Image->MemoryOnly) GdiFlush();
  if (BitCount == 32 && Dest->BitCount == 32) {
    ippiCopy_8u_C4R(src, ss, dst, ds, Roi(w, h));
  } else if (BitCount == 24 && Dest->BitCount == 32) {
    // The colour bytes, then the alpha bytes opaque (SetOpaque over the
    // target), in strips of rows small enough that the second pass finds
    // them in the first-level cache. Rows that follow each other without a
    // gap take one pass for the strip.
    const int strip = std::max(1, 16384 / (4 * w));
    const bool contiguous = Dest->Stride == 4 * static_cast<std::int64_t>(w);
    // A width of 100 gives strips of 16384 / 400 = 40 rows; rows wider than 4096 pixels go one at
    // a time. The last strip is cut to the rows that are left.
    for (int r = 0; r < h; r += strip) {
      const int n = std::min(strip, h - r);
      std::uint8_t* rows = dst + static_cast<std::ptrdiff_t>(r) * Dest->Stride;
      ippiCopy_8u_C3AC4R(src + static_cast<std::ptrdiff_t>(r) * Stride, ss, rows, ds, Roi(w, n));
      if (contiguous) {
        ippsOrC_32u_I(0xFF000000u, reinterpret_cast<Ipp32u*>(rows), w * n);
      } else {
        for (int k = 0; k < n; ++k) {
          auto* row = reinterpret_cast<Ipp32u*>(rows + static_cast<std::ptrdiff_t>(k) * Dest->Stride);
          ippsOrC_32u_I(0xFF000000u, row, w);
        }
      }
    }
  } else if (BitCount == 32 && Dest->BitCount == 24) {
    ippiCopy_8u_AC4C3R(src, ss, dst, ds, Roi(w, h));
  } else if (BitCount == 24 && Dest->BitCount == 24) {
    ippiCopy_8u_C3R(src, ss, dst, ds, Roi(w, h));
  } else if (BitCount == Dest->BitCount && BytesPerPixel > 0) {
    // Other depths copy bytes only between equal layouts: a row of one depth
    // copied into another would run past the destination row.
    ippiCopyManaged_8u_C1R(src, ss, dst, ds, Roi(w * BytesPerPixel, h), IPP_TEMPORAL_COPY);
  }
}

void TDIB::DrawToDC(HDC DC, int X, int Y, RECT SrcRect) const {
  if (Width <= 0 || Height <= 0) return;
  // Work in buffer pixels and never read outside the buffer.
  if (!ClipToSource(this, X, Y, SrcRect)) return;
  // The clipped rectangle is origin-relative, while the branches below count from the first pixel
  // of the buffer. X and Y are already device coordinates and stay.
  OffsetRect(&SrcRect, OriginX, OriginY);
  const int w = SrcRect.right - SrcRect.left, h = SrcRect.bottom - SrcRect.top;
  if (ExternalBits) {
    // Caller memory has no header of its own (its stride may be unpadded or
    // negative): each row goes as a one-row image.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = Width;
    bi.bmiHeader.biHeight = -1;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = static_cast<WORD>(BitCount);
    for (int r = 0; r < h; ++r)
      SetDIBitsToDevice(DC, X, Y + r, w, 1, SrcRect.left, 0, 0, 1,
                        ExternalBitsPtr + static_cast<std::ptrdiff_t>(SrcRect.top + r) * Stride, &bi, DIB_RGB_COLORS);
  } else if (Image->MemoryOnly) {
    SetDIBitsToDevice(DC, X, Y, w, h, SrcRect.left, Height - SrcRect.bottom, 0, Height, Image->BitsPtr,
                      Image->BitmapInfo, DIB_RGB_COLORS);
  } else {
    BitBlt(DC, X, Y, w, h, Image->DC, SrcRect.left, SrcRect.top, SRCCOPY);
  }
}

void TDIB::DrawAlphaTo(TDIB* Dest, int X, int Y, RECT SrcRect, int Alpha) const {
  // The sign of Alpha picks the operation: negative values interpolate plainly by -Alpha, 1 to 255
  // blend premultiplied pixels with that extra alpha, and 256 or more blend them at full strength.
  // Zero draws nothing.
  if (Alpha == 0 || BitCount != 32 || Dest->BitCount != 32) return;
  if (!ClipCopy(this, Dest, X, Y, SrcRect)) return;
  const int w = SrcRect.right - SrcRect.left, h = SrcRect.bottom - SrcRect.top;
  const std::uint8_t* src = PixelAddr(SrcRect.left, SrcRect.top);
  std::uint8_t* dst = Dest->PixelAddr(X, Y);
  if (Alpha < 0)
    LerpRows(src, dst, w, h, Stride, Dest->Stride, -Alpha);
  else if (Alpha < 256)
    BlendPremulRows(src, dst, w, h, Stride, Dest->Stride, Alpha);
  else
    BlendPremulRowsOpaque(src, dst, w, h, Stride, Dest->Stride);
}

// ---------------------------------------------------------------------------
// Module

bool DIBmp_Init() {
  // The renderer factory may have been bound before the library was ready;
  // bind it again now that the surfaces start.
  InitAggRenderer();
  EmptyDIBImage();
  return true;
}

// Surfaces hold the empty image without a counted reference, so those still using it must be gone
// before this runs.
void DIBmp_Fini() {
  if (gEmptyImage) gEmptyImage->Release();
  gEmptyImage = nullptr;
}
