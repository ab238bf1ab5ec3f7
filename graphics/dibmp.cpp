/*
 * Measures and draws strips of equal images, lends reusable surfaces to painters, and registers
 * the strip class for pictures and forms. GetScratchDIB looks for a free pool entry, gives it
 * pixels if it has none or is too small, and StartLoan resets it; ReleaseScratchDIB marks it free
 * again. The left edge of a surface's clip is the sole record of whether it is lent, so a borrower
 * must not set that edge to INT_MAX. DIBmpPool_Init comes before picture loading, and
 * DIBmpPool_Fini after the last loan is back.
 */
#include "graphics/dibmp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/dib_files.h"
#include "runtime/quick_lists.h"
#include "vcl/typinfo.h"

namespace {

// A free pooled surface has this clip left edge; a lent one any other.
constexpr LONG kFreeMark = INT_MAX;
// Just under one half (the single-precision 0.5 - 2^-25): with it, an item
// width that does not divide the strip rounds up.
constexpr double kAlmostHalf = 0.4999999701976776;

// Lent and free surfaces both stay in this list; they leave it in FreeScratchDIBs alone.
TQuickList* gScratchPool = nullptr;
bool gPoolStarted = false;

// Made on demand, so a loan also works before DIBmpPool_Init has run.
TQuickList* ScratchPool() {
  if (!gScratchPool) gScratchPool = TQuickList::Create();
  return gScratchPool;
}

// The address of this function is also the key by which DIBmpPool_Fini unregisters the class.
TDIB* NewDIBmp() { return TDIBmp::Create(); }

// The published properties that form definitions set by name.
void RegisterDIBmpClasses() {
  RegisterEnum<TDIBmpDrawMode>("TDIBmpDrawMode", {{"dmNormal", dmNormal},
                                                  {"dmTransparent", dmTransparent},
                                                  {"dmBlend", dmBlend},
                                                  {"dmAlphaBlend", dmAlphaBlend}});
  RegisterClassInfo<TDIB, TPersistent>("TDIB").Property<&TDIB::ReadDIBProperty>("DIB");
  // JQCount goes through its setter, so loading a form fires OnChange; DrawMode is written
  // straight to the field.
  RegisterClassInfo<TDIBmp, TDIB>("TDIBmp").Property<&TDIBmp::SetJQCount>("JQCount").Property<&TDIBmp::DrawMode>(
      "DrawMode");
  RegisterClassInfo<TDIBmpList, TComponent>("TDIBmpList")
      .Object<&TDIBmpList::Glyph>("Glyph")
      .Property<&TDIBmpList::DefaultWidth>("DefaultWidth")
      .Property<&TDIBmpList::DefaultHeight>("DefaultHeight");
}

}  // namespace

// ---------------------------------------------------------------------------
// Pixel reuse of shared images

void TDIBSharedImage::AllocBits(int Width, int Height) {
  // Depth, format and colour table are copied out first because the old image is torn down before
  // NewImage receives them again.
  const int bits = BitCount;
  const TDIBPixelFormat format = PixelFormat;
  RGBQUAD table[256];
  std::memcpy(table, ColorTable, sizeof table);
  const bool memoryOnly = MemoryOnly;
  ReleaseManagedPalette();
  FreeHandles();
  ImageSize = 0;
  NewImage(Width, Height, bits, format, table, memoryOnly, false);
}

void TDIBSharedImage::FreeBits() {
  // A GDI-backed image is left untouched. Heap pixels are freed if this image owns them; otherwise
  // the pointer is merely dropped.
  if (!MemoryOnly) return;
  if (FOwnsHeap) std::free(BitsPtr);
  FOwnsHeap = false;
  BitsPtr = nullptr;
  ImageSize = 0;
}

void TDIB::ScratchFreeBits() {
  if (!Image->MemoryOnly || Image == EmptyDIBImage()) return;
  if (Image->RefCount() > 1) {
    // Another surface shares these pixels: this one lets go of them instead
    // of freeing memory the other still draws from.
    SetImage(EmptyDIBImage(), false);
    return;
  }
  // FreeBits leaves the image's dimensions alone, which is why GetScratchDIB tests BitsPtr before
  // it compares sizes. The surface keeps its own pointer in Bits, and that would dangle if it were
  // not cleared as well.
  Image->FreeBits();
  Bits = nullptr;
  AttachRenderer();
}

void TDIB::ScratchAllocBits(int AWidth, int AHeight) {
  // The empty image and shared images have other users, so they are replaced rather than resized
  // in place. The new image takes over the old colour table and memory kind, and a depth of 0
  // becomes 32 bits.
  if (Image == EmptyDIBImage() || Image->RefCount() > 1) {
    auto* img = new TDIBSharedImage;
    try {
      img->NewImage(AWidth, AHeight, BitCount > 0 ? BitCount : 32, BitCount > 0 ? *ImagePixelFormat : PixelFormat888(),
                    Image->ColorTable, Image->MemoryOnly, false);
    } catch (...) {
      // The new image was not attached yet, so the surface keeps its former one.
      img->Release();
      throw;
    }
    SetImage(img, true);
    return;
  }
  try {
    Image->AllocBits(AWidth, AHeight);
  } catch (...) {
    // AllocBits has released the old pixels by the time NewImage can throw, so the surface must
    // pick up the image's state on failure too.
    SyncWithImage();
    throw;
  }
  SyncWithImage();
}

// ---------------------------------------------------------------------------
// TDIBmp

TDIBmp* TDIBmp::Create() {
  TDIBmp* d = TObject::Make<TDIBmp>();
  d->PremultiplyOnLoad = true;
  return d;
}

TDIBmp* TDIBmp::CreateSize(int AWidth, int AHeight, int ABitCount, bool MemoryOnly) {
  TDIBmp* d = Create();
  try {
    // Zero or negative sizes become 1, so 0 x 20 gives a 1 x 20 strip.
    d->SetSize(std::max(AWidth, 1), std::max(AHeight, 1), ABitCount);
    if (!MemoryOnly) d->MakeGDIBacked();
  } catch (...) {
    d->Free();
    throw;
  }
  d->PaletteModified = true;
  return d;
}

void TDIBmp::Assign(const TDIB* Source) {
  // A plain TDIB, or the strip itself, leaves JQCount and DrawMode as they are. For another strip
  // the setter fires OnChange while the old image is still in place, so a handler then sees the
  // new count with the old Width.
  if (const auto* strip = dynamic_cast<const TDIBmp*>(Source); strip && strip != this) {
    SetJQCount(strip->JQCount);
    DrawMode = strip->DrawMode;
  }
  TDIB::Assign(Source);
}

// The old value is not compared, so storing the same count notifies again.
void TDIBmp::SetJQCount(std::int32_t Value) {
  JQCount = Value;
  if (OnChange) OnChange(this);
}

int TDIBmp::GetItemCount() const {
  // With Width 100 and JQCount -16 this gives 6 items; the last 4 columns belong to none.
  if (JQCount > 0) return JQCount;
  // A fixed width of 0 holds no item (rather than dividing by zero).
  return JQCount == 0 ? 0 : Width / -JQCount;
}

void TDIBmp::GetItemBounds(RECT& Rect, int Index) const {
  int itemWidth, left;
  if (JQCount <= 0) {
    itemWidth = -JQCount;
    left = Index <= 0 ? -Index : Index * -JQCount;
  } else {
    // With Width 100 and JQCount 3 the item width is 34 and the left edges are 0, 34 and 67. With
    // Width 99 each item is exactly 33 wide, because the added constant stays below one half.
    itemWidth = static_cast<int>(std::nearbyint(static_cast<double>(Width) / JQCount + kAlmostHalf));
    left = Index <= 0 ? -Index
                      : static_cast<int>(std::nearbyint(static_cast<double>(Index) * Width / JQCount + kAlmostHalf));
  }
  Rect = RECT{left, 0, itemWidth, Height};
}

void TDIBmp::GetItemRect(RECT& Rect, int Index) const {
  GetItemBounds(Rect, Index);
  // Right held a width until here: item 1 of the 100-pixel strip goes from (34, width 34) to edges
  // 34 and 68.
  Rect.right += Rect.left;
}

int TDIBmp::GetItemWidth() const {
  // The width does not depend on the index, so item 0 serves for all.
  RECT r;
  GetItemBounds(r, 0);
  return r.right;
}

void TDIBmp::DrawTo(TDIB* Dest, int X, int Y, RECT SrcRect) {
  if (!Dest) return;
  if (DrawMode == dmAlphaBlend && BitCount == 32) {
    // Both alpha branches share this clipping; a plain copy hands CopyRectTo the rectangle as
    // given.
    if (!ClipBlitRects(Dest, X, Y, SrcRect)) return;
    if (Dest->BitCount == 32) {
      DrawAlphaTo(Dest, X, Y, SrcRect, 256);
      return;
    }
    // A destination of another depth is drawn through its device context instead of pixel to
    // pixel.
    TDIBCanvas* canvas = Dest->GetCanvas();
    if (!canvas) return;
    canvas->Changing();
    // The canvas draws in buffer pixels.
    AlphaDrawToDC(canvas->Handle, X + Dest->OriginX, Y + Dest->OriginY, SrcRect, 255);
    return;
  }
  CopyRectTo(Dest, X, Y, SrcRect);
}

void TDIBmp::DrawToDC(HDC DC, int X, int Y, int Left, int Top, int AWidth, int AHeight) {
  const RECT src{Left, Top, Left + AWidth, Top + AHeight};
  if (DrawMode == dmAlphaBlend && BitCount == 32)
    AlphaDrawToDC(DC, X, Y, src, 255);
  else
    TDIB::DrawToDC(DC, X, Y, src);
}

// TDIB::Rescale takes 0 to mean that there are no items and scales the width in one piece;
// otherwise it scales one item and multiplies by the count.
int TDIBmp::StripItemCount() const { return std::max(GetItemCount(), 0); }

void TDIBmp::StripRescaled(int NewItemWidth) {
  // A fixed width is in pixels and must follow the scale: -16 at 1.5 becomes -24. A count above 0
  // holds at any size. The field is set directly because Rescale calls Changed itself afterwards.
  if (JQCount <= 0) JQCount = -NewItemWidth;
}

// ---------------------------------------------------------------------------
// TDIBmpList

TDIBmpList::TDIBmpList(TComponent* AOwner) : TComponent(AOwner) {
  Glyph = TDIBmp::Create();
  Glyph->OnChange = TNotifyEvent::Bind<&TDIBmpList::GlyphChanged>(this);
}

TDIBmpList::~TDIBmpList() { FreeAndNil(Glyph); }

void TDIBmpList::SetGlyph(const TDIBmp* Value) { Glyph->Assign(Value); }

void TDIBmpList::GlyphChanged(TObject*) {
  // An empty strip leaves the last published sizes standing.
  if (!Glyph || Glyph->GetEmpty()) return;
  DefaultWidth = Glyph->GetItemWidth();
  DefaultHeight = Glyph->Height;
}

void TDIBmpList::SetPPI(int PPI, int Flags) { Glyph->SetPPI(PPI, Flags); }

// ---------------------------------------------------------------------------
// Scratch pool

namespace {

// The state every loan starts in, whatever the last user left: origin (0, 0)
// (also for the renderer's transform), the normal blend mode and the clip of
// the requested size, which also marks the surface as lent.
void StartLoan(TDIB* D, int Width, int Height) {
  // The free mark goes first: moving the origin shifts the clip.
  D->SetClipRect(RECT{0, 0, 0, 0}, DIBClip_Surface);
  // Moving by the negated origin lands on (0, 0). The clip moves along, and a left edge of INT_MAX
  // could overflow, hence the zero clip beforehand.
  D->OffsetOrigin(-D->OriginX, -D->OriginY, DIBClip_Renderer);
  D->SetBlendMode(DIBBlend_Normal);
  D->SetClipRect(RECT{0, 0, Width, Height}, DIBClip_Renderer);
}

}  // namespace

// Takes the first free surface that suits, not the closest in size. A GDI-backed one may serve a
// caller that accepts memory-only, but not the reverse.
TDIB* GetScratchDIB(int Width, int Height, bool MemoryOnlyOK) {
  Width = std::max(Width, 1);
  Height = std::max(Height, 1);
  TQuickList* pool = ScratchPool();
  for (std::int32_t i = 0; i < pool->Count; ++i) {
    auto* d = static_cast<TDIB*>(pool->GetItem(i));
    if (d->ClipRect.left != kFreeMark) continue;
    if (d->Image->MemoryOnly && !MemoryOnlyOK) continue;
    // The request replaces the old size instead of merging with it: a free 100 x 50 surface asked
    // for 60 x 80 becomes 60 x 80.
    if (!d->Image->BitsPtr || d->Width < Width || d->Height < Height) {
      try {
        d->ScratchAllocBits(Width, Height);
      } catch (...) {
        d->ClipRect.left = kFreeMark;  // still free: the pool is as it was
        throw;
      }
    }
    StartLoan(d, Width, Height);
    return d;
  }
  TDIB* d = TDIB::CreateSize(Width, Height, 32, MemoryOnlyOK);
  // The pool owns the surface from here on, so borrowers release it and must not free it.
  pool->Add(d);
  StartLoan(d, Width, Height);
  return d;
}

void ReleaseScratchDIB(TDIB* DIB) {
  if (!DIB) return;
  if (DIB->Image->MemoryOnly) DIB->ScratchFreeBits();
  // From this point the next GetScratchDIB may hand the surface to someone else, so the caller
  // must drop its pointer.
  DIB->ClipRect.left = kFreeMark;
}

void FreeScratchDIBs() {
  if (!gScratchPool) return;
  // Lent surfaces are freed too, so no loan may be outstanding here. SetDisplayPPIs also calls
  // this, which means a loan must not be held across a change of scale.
  for (std::int32_t i = gScratchPool->Count - 1; i >= 0; --i) static_cast<TDIB*>(gScratchPool->GetItem(i))->Free();
  gScratchPool->SetCount(0);
  gScratchPool->SetCapacity(0);
}

int ScratchDIBCount() { return gScratchPool ? gScratchPool->Count : 0; }

// ---------------------------------------------------------------------------
// Module

bool DIBmpPool_Init() {
  // Keeps the formats from being registered twice; DIBmpPool_Fini clears the flag, so a later
  // start registers them again.
  if (gPoolStarted) return true;
  ScratchPool();
  RegisterDIBmpClasses();
  RegisterPictureClipboardFormat(CF_DIB, &NewDIBmp);
  RegisterPictureFileFormat(u"dib", u"Device Independent Bitmap", &NewDIBmp);
  gPoolStarted = true;
  return true;
}

void DIBmpPool_Fini() {
  UnregisterPictureClass(&NewDIBmp);
  // The list holds plain pointers, so its surfaces must be freed before the list itself.
  FreeScratchDIBs();
  FreeAndNil(gScratchPool);
  FreePaletteManager();
  gPoolStarted = false;
}
