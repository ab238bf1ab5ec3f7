// Glyph strips, image lists and the scratch pool of the drawing surface.
//
// A TDIBmp holds a strip of equal-sized images side by side (button glyphs,
// icons, skins) and draws itself with premultiplied per-pixel alpha when its
// DrawMode is dmAlphaBlend (copies otherwise). A TDIBmpList is a component
// that owns one strip and publishes its item size. The scratch pool lends
// 32-bit surfaces for temporary drawing so that painters do not allocate a
// bitmap per paint.
//
// Threads: GUI thread only ([gui]); the pool is not locked.
#pragma once

#include <cstdint>

#include "graphics/dib.h"
#include "vcl/classes.h"

enum TDIBmpDrawMode { dmNormal, dmTransparent, dmBlend, dmAlphaBlend };

class TDIBmp : public TDIB {
 public:
  // Items in the strip when above 0; otherwise the fixed item width
  // -JQCount in pixels.
  std::int32_t JQCount = 1;
  // Only dmAlphaBlend changes drawing; the others draw as dmNormal.
  TDIBmpDrawMode DrawMode = dmNormal;

  // [gui] An empty strip of one item.
  static TDIBmp* Create();
  // [gui] A strip of one item over a private image (see TDIB::CreateSize).
  static TDIBmp* CreateSize(int AWidth, int AHeight, int ABitCount, bool MemoryOnly = false);

  // [gui] Copies JQCount (through its setter) and DrawMode from another
  // strip, then shares its image as TDIB::Assign does.
  void Assign(const TDIB* Source);
  // [gui] Stores the value and fires OnChange.
  void SetJQCount(std::int32_t Value);
  // [gui] JQCount when above 0, else Width div -JQCount.
  int GetItemCount() const;
  // [gui] Left: -Index for Index <= 0 (a pixel offset), else the item's
  // left edge; Right: the item width; Top 0, Bottom Height.
  void GetItemBounds(RECT& Rect, int Index) const;
  // [gui] The item's rectangle (Right = Left + item width).
  void GetItemRect(RECT& Rect, int Index) const;
  // [gui]
  int GetItemWidth() const;
  // [gui] Draws SrcRect at (X, Y) of Dest: premultiplied source-over when
  // DrawMode is dmAlphaBlend and the strip is 32-bit, else a copy. Clipped
  // by Dest's clip and by the strip itself.
  void DrawTo(TDIB* Dest, int X, int Y, RECT SrcRect);
  // [gui] The rectangle (Left, Top, Width, Height) at (X, Y) of DC: with its
  // alpha in dmAlphaBlend at 32 bits, else copied.
  void DrawToDC(HDC DC, int X, int Y, int Left, int Top, int AWidth, int AHeight);
  using TDIB::DrawToDC;

 protected:
  TDIBmp() = default;
  friend class TObject;
  int StripItemCount() const override;
  int StripItemWidth() const override { return GetItemWidth(); }
  void StripRescaled(int NewItemWidth) override;
};

class TDIBmpList : public TComponent {
 public:
  VCL_CREATE(TDIBmpList)
  // [gui] A list with an empty glyph strip, which it owns.
  explicit TDIBmpList(TComponent* AOwner);
  ~TDIBmpList() override;

  // The owned strip; SetGlyph assigns into it.
  TDIBmp* Glyph = nullptr;
  // Item width and height of the strip, refreshed when it changes.
  std::int32_t DefaultWidth = 0, DefaultHeight = 0;

  // [gui]
  void SetGlyph(const TDIBmp* Value);
  // [gui] The strip's OnChange: unless it is empty, DefaultWidth := its item
  // width and DefaultHeight := its height.
  void GlyphChanged(TObject* Sender);
  // [gui] The strip's SetPPI.
  void SetPPI(int PPI, int Flags);
};

// [gui] Lends a 32-bit surface of at least max(Width, 1) x max(Height, 1)
// pixels. Every loan starts at origin (0, 0) (the renderer's transform too),
// in the normal blend mode, with the clip (0, 0, Width, Height); its pixels
// (and the rest of its state) are what the last user left. A memory-only
// surface is lent only when MemoryOnlyOK. Give it back with
// ReleaseScratchDIB.
TDIB* GetScratchDIB(int Width, int Height, bool MemoryOnlyOK);
// [gui] Gives a loan back (nothing for null): a memory-only surface loses its
// pixels, a GDI-backed one keeps them for the next loan.
void ReleaseScratchDIB(TDIB* DIB);
// [gui] Frees every pooled surface and the pool's item array.
void FreeScratchDIBs();
// [test] The surfaces in the pool.
int ScratchDIBCount();

// [gui] Module steps of the pool and of the strip's picture
// registration: Init makes the pool and registers TDIBmp for CF_DIB and the
// extension "dib" (a second call does nothing); Fini unregisters it, frees
// the pool and the palette manager. They run after DIBmp's steps start and
// finish before DIBmp_Fini frees the empty image.
bool DIBmpPool_Init();
void DIBmpPool_Fini();
