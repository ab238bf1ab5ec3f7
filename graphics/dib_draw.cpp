// The surface's raster operations: frames, dithered gradients and patterns,
// per-pixel scaling and premultiplication, box blur, blends between surfaces
// and onto device contexts, bordered copies, margins, the renderer's gradient
// tables and the vector paths built on them.
#include "graphics/dib_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "graphics/pixel_kernels.h"
#include "runtime/dsp_ipp.h"

using namespace dibclip;

namespace {

// K counts from the low byte, so 3 picks alpha in both TPixelARGB and TVectorABGR, while 0 to 2
// are the colour channels. ByteOf(0x80FF4020, 2) is 0xFF, or 255.
inline int ByteOf(std::uint32_t P, int K) { return static_cast<int>((P >> (8 * K)) & 0xFF); }
inline IppiSize Roi(int W, int H) { return IppiSize{W, H}; }

// Lets a std::unique_ptr own a TDIB, which is released through its Free method rather than by
// delete.
struct DIBDeleter {
  void operator()(TDIB* D) const {
    if (D) D->Free();
  }
};

// Limits Rect to the buffer for the operations that do not clip: they must
// never reach outside the pixels whatever the caller passes.
bool LimitToBuffer(const TDIB* D, RECT& Rect) { return IntersectRects(Rect, Rect, BufferRect(D)); }

}  // namespace

// ---------------------------------------------------------------------------
// Fills and frames

void TDIB::FrameRectAlpha(const RECT& Rect, TPixelARGB Color, int Alpha, int FrameWidth) {
  if (FrameWidth <= 0) return;
  const int L = Rect.left, T = Rect.top, R = Rect.right, B = Rect.bottom, W = FrameWidth;
  // The bands never overlap, so a translucent frame wider than half the
  // rectangle covers every pixel exactly once.
  const int topEnd = std::min(B, T + W);
  // Taking the maximum with topEnd keeps the bottom band from starting inside the top one. With T
  // = 0, B = 10 and W = 8 the bands are rows 0 to 7 and 8 to 9, and the side bands get no rows.
  // The columns work the same way.
  const int bottomStart = std::max(topEnd, B - W);
  const int leftEnd = std::min(R, L + W);
  const int rightStart = std::max(leftEnd, R - W);
  FillRectAlpha(RECT{L, T, R, topEnd}, Color, Alpha);
  FillRectAlpha(RECT{L, bottomStart, R, B}, Color, Alpha);
  FillRectAlpha(RECT{L, topEnd, leftEnd, bottomStart}, Color, Alpha);
  FillRectAlpha(RECT{rightStart, topEnd, R, bottomStart}, Color, Alpha);
}

// Draws a one-pixel bevel from four bands that share no pixel, so a translucent colour is not
// applied twice at a corner. The top band stops at R - 1 and the left one at B - 1, which gives
// the top-right and bottom-left corners to BottomRightColor.
void TDIB::Frame3D(const RECT& Rect, TPixelARGB TopLeftColor, TPixelARGB BottomRightColor, int Alpha) {
  const int L = Rect.left, T = Rect.top, R = Rect.right, B = Rect.bottom;
  FillRectAlpha(RECT{L, T, R - 1, T + 1}, TopLeftColor, Alpha);
  FillRectAlpha(RECT{L, T + 1, L + 1, B - 1}, TopLeftColor, Alpha);
  FillRectAlpha(RECT{L, B - 1, R, B}, BottomRightColor, Alpha);
  FillRectAlpha(RECT{R - 1, T, R, B - 1}, BottomRightColor, Alpha);
}

void TDIB::FrameAndFill(const RECT& Rect, TPixelARGB FrameColor, TPixelARGB FillColor, int Alpha, int FrameWidth) {
  FrameRectAlpha(Rect, FrameColor, Alpha, FrameWidth);
  // A negative width draws no frame, so it must not enlarge the fill either: it counts as 0 and
  // the fill covers the whole of Rect.
  const int W = std::max(FrameWidth, 0);
  FillRectAlpha(RECT{Rect.left + W, Rect.top + W, Rect.right - W, Rect.bottom - W}, FillColor, Alpha);
}

// Fills with a vertical gradient, one GradientRow call per visible row. Flag 1 leaves the two pure
// end colours out, flag 2 eases the blend by squaring it, and flag 4 keeps the pattern origin the
// caller has set instead of anchoring it to Rect.
void TDIB::FillRectGradient(const RECT& Rect, TPixelARGB Color1, TPixelARGB Color2, int Alpha, int Flags) {
  if (BitCount != 32 || Alpha <= 0) return;
  // Alphas run to 256; more would brighten the colours beyond themselves.
  const int a = std::min(Alpha, 256);
  const int H = Rect.bottom - Rect.top;
  RECT clipped = Rect;
  if (!ClipToRect(clipped)) return;
  const bool ownPattern = (Flags & 4) == 0;
  // The anchor is the corner of the unclipped Rect, so the pattern does not shift when a different
  // part of the rectangle is visible. The early returns come before this point, so none of them
  // skips the matching reset below.
  if (ownPattern) SetPatternOrigin(Rect.left, Rect.top);
  float c1[4], diff[4];
  for (int k = 0; k < 4; ++k) {
    c1[k] = static_cast<float>(ByteOf(Color1, k));
    diff[k] = static_cast<float>(ByteOf(Color2, k) - ByteOf(Color1, k));
  }
  const float scale = static_cast<float>(a) / 256.0f;
  for (int row = clipped.top; row < clipped.bottom; ++row) {
    // The position is measured from Rect.top, not from the clipped top, so a partial repaint gives
    // a row the same colour as a full one. For H = 5, t runs 0, 0.25 up to 1, or with flag 1 from
    // 1/6 to 5/6. The lower limit of 1 avoids dividing by zero: a single row without flag 1 gets
    // Color1.
    float t = (Flags & 1) ? static_cast<float>(row - Rect.top + 1) / static_cast<float>(std::max(H + 1, 1))
                          : static_cast<float>(row - Rect.top) / static_cast<float>(std::max(H - 1, 1));
    // Squaring keeps 0 and 1 in place but holds the rows nearer to Color1 for longer: halfway
    // down, t is 0.25 instead of 0.5.
    if (Flags & 2) t *= t;
    float color[4];
    for (int k = 0; k < 4; ++k) color[k] = c1[k] + diff[k] * t;
    GradientRow(RECT{clipped.left, row, clipped.right, row + 1}, color, a, scale);
  }
  if (ownPattern) ResetPatternOrigin();
}

// Type 0 is a checkerboard of ColorA and ColorB. Type 1 draws diagonal stripes in the order A, C,
// B, C. Any other type, a depth other than 32 bits or the channel blend mode draws nothing.
void TDIB::FillRectPattern(RECT Rect, TPixelARGB ColorA, TPixelARGB ColorB, TPixelARGB ColorC, int Type) {
  if (BitCount != 32 || BlendMode == DIBBlend_Channel || (Type != 0 && Type != 1) || !ClipToRect(Rect)) return;
  const TPixelARGB stripes[4] = {ColorA, ColorC, ColorB, ColorC};
  const int w = Rect.right - Rect.left;
  for (int y = Rect.top; y < Rect.bottom; ++y) {
    // Both patterns repeat within four pixels, so four colours describe a whole row. They start at
    // the clipped left edge, where the row kernel starts too.
    TPixelARGB pattern[4];
    for (int j = 0; j < 4; ++j) {
      // The phase is x - y relative to the pattern origin, so each row is the one above moved
      // right by one pixel. Masking also works left of the origin: -1 & 3 is 3, whereas -1 % 4
      // would give a negative index.
      const int phase = (Rect.left + j - PatternX) - (y - PatternY);
      pattern[j] = Type == 0 ? ((phase & 1) == 0 ? ColorA : ColorB) : stripes[phase & 3];
    }
    auto* row = reinterpret_cast<TPixelARGB*>(PixelAddr(Rect.left, y));
    switch (BlendMode) {
      case DIBBlend_Add: AddPatternRow32(row, row, w, pattern); break;
      case DIBBlend_Subtract: SubPatternRow32(row, row, w, pattern); break;
      default: FillPatternRow32(pattern, row, w); break;
    }
  }
}

void TDIB::MultiplyRect(RECT Rect, float Factor) {
  if (!ClipToRect(Rect)) return;
  // Round(Factor x 256), kept in the kernels' range (a factor below 0 is 0).
  const double f = std::clamp(static_cast<double>(Factor) * 256.0, 0.0, 65535.0);
  const int v0 = static_cast<int>(std::nearbyint(f));
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (BitCount == 32) {
    for (int y = Rect.top; y < Rect.bottom; ++y) {
      auto* row = reinterpret_cast<TPixelARGB*>(PixelAddr(Rect.left, y));
      ScaleRow32(row, row, w, v0);
    }
  } else if (BitCount == 24) {
    // The 24-bit routine multiplies by a byte and divides by 2^s, so a larger factor is halved
    // until it fits and s drops with it. Factor 1.5 starts as 384 and becomes 192 with s = 7, and
    // 192 / 128 is 1.5 again. The largest value, 65535, needs eight halvings and ends at 255 with
    // s = 0, so s cannot go negative. Low bits are lost on the way: 257 becomes 128, the same as a
    // factor of 1.
    int v = v0, s = 8;
    while (v > 255) {
      v /= 2;
      --s;
    }
    const Ipp8u val[3] = {static_cast<Ipp8u>(v), static_cast<Ipp8u>(v), static_cast<Ipp8u>(v)};
    ippiMulC_8u_C3IRSfs(val, PixelAddr(Rect.left, Rect.top), static_cast<int>(Stride), Roi(w, h), s);
  }
}

// Multiplies the colours by their own alpha in place and leaves alpha alone. A second call on the
// same pixels would darken translucent ones again.
void TDIB::PremultiplyRect(RECT Rect) {
  if (BitCount != 32 || !LimitToBuffer(this, Rect)) return;
  ippiAlphaPremul_8u_AC4IR(PixelAddr(Rect.left, Rect.top), static_cast<int>(Stride),
                           Roi(Rect.right - Rect.left, Rect.bottom - Rect.top));
}

void TDIB::UnpremultiplyRect(RECT Rect) {
  if (BitCount != 32 || !LimitToBuffer(this, Rect)) return;
  for (int y = Rect.top; y < Rect.bottom; ++y) {
    for (int x = Rect.left; x < Rect.right; ++x) {
      const TPixelARGB p = GetPixel32(x, y);
      const int a = ByteOf(p, 3);
      // Alpha 0 would divide by zero and has no colour to recover, and alpha 255 would give the
      // same pixel back, so both are left as they are.
      if (a < 1 || a > 254) continue;
      TPixelARGB out = p & 0xFF000000u;
      // Divides the alpha back out, rounding down: a channel of 100 at alpha 128 becomes 25500 /
      // 128 = 199. The limit catches a channel larger than its alpha, such as 200 at alpha 100,
      // which would give 510 and spill into the next channel.
      for (int k = 0; k < 3; ++k) out |= static_cast<TPixelARGB>(std::min(255, ByteOf(p, k) * 255 / a)) << (8 * k);
      SetPixel(x, y, out);
    }
  }
}

// Box-blurs in place, writing just those pixels whose whole mask fits inside Rect. An anchor
// outside the mask, or an area that does not fit the buffer, makes the call do nothing instead of
// being clipped.
void TDIB::BlurRect(const RECT& Rect, int MaskWidth, int MaskHeight, int AnchorX, int AnchorY) {
  if (BitCount != 24 && BitCount != 32) return;
  if (MaskWidth < 1 || MaskHeight < 1 || AnchorX < 0 || AnchorY < 0 || AnchorX >= MaskWidth || AnchorY >= MaskHeight)
    return;
  if (Rect.left + 2 * AnchorX + MaskWidth > Width || Rect.top + 2 * AnchorY + MaskHeight > Height) return;
  // The filter reads the whole of Rect: it must lie inside the buffer.
  const RECT b = BufferRect(this);
  if (Rect.left < b.left || Rect.top < b.top || Rect.right > b.right || Rect.bottom > b.bottom) return;
  // These are the numbers of mask positions that fit. A width of 10 with a mask of 3 and an anchor
  // of 1 gives 8 results in columns 1 to 8, and columns 0 and 9 keep their old pixels.
  const int w = Rect.right - Rect.left - MaskWidth + 1, h = Rect.bottom - Rect.top - MaskHeight + 1;
  if (w < 1 || h < 1) return;
  std::uint8_t* first = PixelAddr(Rect.left + AnchorX, Rect.top + AnchorY);
  const IppiSize mask{MaskWidth, MaskHeight};
  const IppiPoint anchor{AnchorX, AnchorY};
  if (BitCount == 24)
    ippiFilterBox_8u_C3IR(first, static_cast<int>(Stride), Roi(w, h), mask, anchor);
  else
    ippiFilterBox_8u_C4IR(first, static_cast<int>(Stride), Roi(w, h), mask, anchor);
}

// ---------------------------------------------------------------------------
// Blends

void TDIB::BlendTo(TDIB* Dest, int X, int Y, RECT SrcRect, int Alpha) {
  if (!Dest || Alpha <= 0 || (GetEmpty() && !ExternalBits)) return;
  if (!ClipCopy(this, Dest, X, Y, SrcRect)) return;
  // The constant alpha is passed as a byte here, so full strength is 255, unlike the fills, whose
  // alphas run to 256. A caller's 256 would otherwise wrap to 0 and draw nothing.
  const int a = std::min(Alpha, 255);
  const int w = SrcRect.right - SrcRect.left, h = SrcRect.bottom - SrcRect.top;
  if (BitCount == Dest->BitCount) {
    if (BitCount != 24 && BitCount != 32) return;
    // GDI may still hold batched drawing for an image it shares. That has to reach the pixels
    // before they are read or written directly.
    if (!Image->MemoryOnly || !Dest->Image->MemoryOnly) GdiFlush();
    const std::uint8_t* src = PixelAddr(SrcRect.left, SrcRect.top);
    std::uint8_t* dst = Dest->PixelAddr(X, Y);
    const int ss = static_cast<int>(Stride), ds = static_cast<int>(Dest->Stride);
    // The destination is both the second source and the output, with a constant alpha of 255, so
    // the source is laid over it in place.
    if (BitCount == 24)
      ippiAlphaCompC_8u_C3R(src, ss, static_cast<Ipp8u>(a), dst, ds, 255, dst, ds, Roi(w, h), ippAlphaOver);
    else
      ippiAlphaCompC_8u_C4R(src, ss, static_cast<Ipp8u>(a), dst, ds, 255, dst, ds, Roi(w, h), ippAlphaOver);
    return;
  }
  // Different depths meet on the device contexts (buffer pixels there),
  // which hold no 16-bit images.
  if (BitCount == 16 || Dest->BitCount == 16) return;
  TDIBCanvas* from = GetCanvas();
  TDIBCanvas* to = Dest->GetCanvas();
  if (!from || !to || !from->Handle || !to->Handle) return;
  to->Changing();
  BLENDFUNCTION bf{};
  bf.BlendOp = AC_SRC_OVER;
  bf.SourceConstantAlpha = static_cast<BYTE>(a);
  // AC_SRC_ALPHA makes GDI use the alpha of each pixel, which it accepts just for 32-bit sources
  // and expects to be premultiplied into the colours. A 24-bit source is blended by the constant
  // alpha alone.
  bf.AlphaFormat = BitCount == 32 ? AC_SRC_ALPHA : 0;
  // Surface coordinates are relative to the origin, while the canvases count from the buffer's
  // corner, so each side adds its own origin.
  AlphaBlend(to->Handle, X + Dest->OriginX, Y + Dest->OriginY, w, h, from->Handle, SrcRect.left + OriginX,
             SrcRect.top + OriginY, w, h, bf);
  // Completes the blend now, so that later direct access to the pixels sees its result.
  GdiFlush();
}

// The sign of Alpha selects the mode and its size the strength. A negative value ignores the alpha
// stored in a 32-bit image: -128 blends the plain colours at 128, while 128 also applies the
// per-pixel alpha.
void TDIB::AlphaDrawToDC(HDC DC, int X, int Y, RECT SrcRect, int Alpha) {
  if (!DC || Alpha == 0) return;
  if (BitCount == 16 || !ClipToSource(this, X, Y, SrcRect)) return;
  TDIBCanvas* from = GetCanvas();
  if (!from || !from->Handle) return;
  BLENDFUNCTION bf{};
  bf.BlendOp = AC_SRC_OVER;
  bf.SourceConstantAlpha = static_cast<BYTE>(std::min(std::abs(Alpha), 255));
  bf.AlphaFormat = BitCount == 32 && Alpha >= 0 ? AC_SRC_ALPHA : 0;
  const int w = SrcRect.right - SrcRect.left, h = SrcRect.bottom - SrcRect.top;
  AlphaBlend(DC, X, Y, w, h, from->Handle, SrcRect.left + OriginX, SrcRect.top + OriginY, w, h, bf);
}

// Combines this surface with Second and writes the result to Dest, leaving both sources unchanged
// unless one of them is also Dest. The three must share a depth of 24 or 32 bits. Three areas are
// involved, so each cut made to one of them has to be carried over to the others.
void TDIB::BlendOverInto(const TDIB* Second, int X2, int Y2, TDIB* Dest, int X, int Y, RECT SrcRect, int Operation,
                         int Alpha1, int Alpha2) const {
  if (!Second || !Dest) return;
  if ((BitCount != 24 && BitCount != 32) || Second->BitCount != BitCount || Dest->BitCount != BitCount) return;
  if (Operation < ippAlphaOver || Operation > ippAlphaPlus) return;
  // The corner is saved because ClipCopy changes SrcRect, and the distance it moves is what X2 and
  // Y2 must follow.
  const int left0 = SrcRect.left, top0 = SrcRect.top;
  if (!ClipCopy(this, Dest, X, Y, SrcRect)) return;
  // The second image's area moves with the clipped corner, and is itself
  // kept inside the second image's buffer.
  X2 += SrcRect.left - left0;
  Y2 += SrcRect.top - top0;
  RECT second{X2, Y2, X2 + SrcRect.right - SrcRect.left, Y2 + SrcRect.bottom - SrcRect.top};
  RECT inside;
  if (!IntersectRects(inside, second, BufferRect(Second))) return;
  // A cut on the left or top of the second area moves the other two starting points as well. If
  // second.left is 3 pixels outside the buffer, dl is 3 and both SrcRect.left and X advance by 3.
  // Cuts on the right and bottom need no shift, as w and h come from the intersection.
  const int dl = inside.left - second.left, dt = inside.top - second.top;
  SrcRect.left += dl;
  SrcRect.top += dt;
  X += dl;
  Y += dt;
  const int w = inside.right - inside.left, h = inside.bottom - inside.top;
  const int op = Operation + (PremultiplyOnLoad ? 0 : 6);
  const auto a1 = static_cast<Ipp8u>(std::clamp(Alpha1, 0, 255));
  const auto a2 = static_cast<Ipp8u>(std::clamp(Alpha2, 0, 255));
  if (!Image->MemoryOnly || !Second->Image->MemoryOnly || !Dest->Image->MemoryOnly) GdiFlush();
  const std::uint8_t* s1 = PixelAddr(SrcRect.left, SrcRect.top);
  const std::uint8_t* s2 = Second->PixelAddr(inside.left, inside.top);
  std::uint8_t* d = Dest->PixelAddr(X, Y);
  const auto type = static_cast<IppiAlphaType>(op);
  if (BitCount == 24)
    ippiAlphaCompC_8u_C3R(s1, static_cast<int>(Stride), a1, s2, static_cast<int>(Second->Stride), a2, d,
                          static_cast<int>(Dest->Stride), Roi(w, h), type);
  else
    ippiAlphaCompC_8u_C4R(s1, static_cast<int>(Stride), a1, s2, static_cast<int>(Second->Stride), a2, d,
                          static_cast<int>(Dest->Stride), Roi(w, h), type);
}

// Copies SrcRect with a border around it whose outer corner is at (X, Y), so the image itself
// starts at X + Border.left, Y + Border.top. Nothing is clipped: if the source or the bordered
// result does not fit its buffer, nothing is written. The border repeats the nearest edge pixels
// or is zero in all channels, alpha included.
void TDIB::CopyWithBorder(TDIB* Dest, int X, int Y, RECT SrcRect, const RECT& Border, bool Replicate) const {
  if (!Dest || (BitCount != 24 && BitCount != 32) || Dest->BitCount != BitCount) return;
  if (Border.left < 0 || Border.top < 0 || Border.right < 0 || Border.bottom < 0) return;
  const RECT sb = BufferRect(this);
  if (SrcRect.left < sb.left || SrcRect.top < sb.top || SrcRect.right > sb.right || SrcRect.bottom > sb.bottom) return;
  const int w = SrcRect.right - SrcRect.left, h = SrcRect.bottom - SrcRect.top;
  if (w < 1 || h < 1) return;
  // The destination size includes both borders: a width of 10 with borders of 2 and 3 writes 15
  // pixels per row.
  const int dw = w + Border.left + Border.right, dh = h + Border.top + Border.bottom;
  const RECT db = BufferRect(Dest);
  if (X < db.left || Y < db.top || X + dw > db.right || Y + dh > db.bottom) return;
  if (!Image->MemoryOnly || !Dest->Image->MemoryOnly) GdiFlush();
  const std::uint8_t* src = PixelAddr(SrcRect.left, SrcRect.top);
  std::uint8_t* dst = Dest->PixelAddr(X, Y);
  const int ss = static_cast<int>(Stride), ds = static_cast<int>(Dest->Stride);
  static constexpr Ipp8u kZero[4] = {0, 0, 0, 0};
  if (BitCount == 24) {
    if (Replicate)
      ippiCopyReplicateBorder_8u_C3R(src, ss, Roi(w, h), dst, ds, Roi(dw, dh), Border.top, Border.left);
    else
      ippiCopyConstBorder_8u_C3R(src, ss, Roi(w, h), dst, ds, Roi(dw, dh), Border.top, Border.left, kZero);
  } else {
    if (Replicate)
      ippiCopyReplicateBorder_8u_C4R(src, ss, Roi(w, h), dst, ds, Roi(dw, dh), Border.top, Border.left);
    else
      ippiCopyConstBorder_8u_C4R(src, ss, Roi(w, h), dst, ds, Roi(dw, dh), Border.top, Border.left, kZero);
  }
}

// ---------------------------------------------------------------------------
// Margins (in buffer pixels: the origin does not move them)

void TDIB::ExpandMargins(const RECT& Margins, int Mode, TPixelARGB Color) {
  // Positive margins add space and negative ones crop, independently on each side. Mode 1 repeats
  // the edge pixels into the new space, and other modes fill it with Color.
  if (GetEmpty() || ExternalBits) return;
  int l = Margins.left, t = Margins.top, r = Margins.right, b = Margins.bottom;
  // The pixels are saved before SetSize changes the buffer, and the image is rebuilt from this
  // copy, which is released on return.
  std::unique_ptr<TDIB, DIBDeleter> copy(CreateCopy(this, true));
  RECT source{0, 0, Width, Height};
  SetSize(Width + l + r, Height + t + b, BitCount);
  if (GetEmpty()) return;
  // A new image has the whole buffer as its clip; an unchanged size keeps the
  // image, whose margins are rewritten all the same.
  ResetClip();
  // A negative margin crops the saved image instead of moving it. With Width = 100, l = -3 and r =
  // 5 the new width is 102: source columns 3 to 99 land at 0 to 96, and columns 97 to 101 are the
  // new margin.
  if (l < 0) source.left -= l;
  if (t < 0) source.top -= t;
  if (r < 0) source.right += r;
  if (b < 0) source.bottom += b;
  // Negative margins have done their work on the source by now. Left negative, they would also
  // shift the destination and crop twice.
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::max(r, 0);
  b = std::max(b, 0);
  const int ox = OriginX, oy = OriginY;
  // The copy has its origin at its corner; this surface's coordinates are
  // origin-relative.
  copy->CopyRectTo(this, l - ox, t - oy, source);
  const int W = Width, H = Height;
  // Rows and columns the copy filled.
  const int innerTop = t, innerBottom = H - b, innerLeft = l, innerRight = W - r;
  // Repeating an edge needs at least one copied row and column to read from. If cropping leaves
  // none, the margins are filled with Color instead.
  const bool replicate = Mode == 1 && innerTop < innerBottom && innerLeft < innerRight;
  if (!replicate) {
    FillRectAlpha(RECT{-ox, t - oy, l - ox, H - b - oy}, Color, 256);
    FillRectAlpha(RECT{W - r - ox, t - oy, W - ox, H - b - oy}, Color, 256);
    FillRectAlpha(RECT{-ox, -oy, W - ox, t - oy}, Color, 256);
    FillRectAlpha(RECT{-ox, H - b - oy, W - ox, H - oy}, Color, 256);
    return;
  }
  const int bpp = BytesPerPixel;
  // Row 0 of the buffer; x and y below are buffer pixels.
  std::uint8_t* base = PixelAddr(-ox, -oy);
  auto at = [&](int x, int y) {
    return base + static_cast<std::ptrdiff_t>(y) * Stride + static_cast<std::ptrdiff_t>(x) * bpp;
  };
  // The sides are filled before the top and bottom. The whole-row copies below then carry the
  // finished side margins along, which gives the corners the colour of the nearest corner pixel.
  for (int y = innerTop; y < innerBottom; ++y) {
    if (bpp == 4) {
      Ipp32s left, right;
      std::memcpy(&left, at(innerLeft, y), 4);
      std::memcpy(&right, at(innerRight - 1, y), 4);
      if (l > 0) ippsSet_32s(left, reinterpret_cast<Ipp32s*>(at(0, y)), l);
      if (r > 0) ippsSet_32s(right, reinterpret_cast<Ipp32s*>(at(innerRight, y)), r);
    } else {
      // The 32-bit fill cannot write pixels of other sizes, so these are copied one at a time from
      // the first and last image columns.
      for (int x = 0; x < l; ++x) std::memmove(at(x, y), at(innerLeft, y), static_cast<std::size_t>(bpp));
      for (int x = innerRight; x < W; ++x) std::memmove(at(x, y), at(innerRight - 1, y), static_cast<std::size_t>(bpp));
    }
  }
  const std::size_t rowBytes = static_cast<std::size_t>(W) * static_cast<std::size_t>(bpp);
  for (int y = 0; y < innerTop; ++y) std::memcpy(at(0, y), at(0, innerTop), rowBytes);
  for (int y = innerBottom; y < H; ++y) std::memcpy(at(0, y), at(0, innerBottom - 1), rowBytes);
}

// Crops the rows and columns at the edges in which all pixels are zero. A pixel with alpha 0 but
// some colour left counts as content. The amounts cut at the top and left are added to TrimTop and
// TrimLeft, which are not reset here, so repeated calls accumulate.
void TDIB::TrimEmptyMargins() {
  if (BitCount != 32 || GetEmpty() || ExternalBits) return;
  GdiFlush();
  const std::uint8_t* base = PixelAddr(-OriginX, -OriginY);
  auto px = [&](int x, int y) {
    TPixelARGB v;
    std::memcpy(&v, base + static_cast<std::ptrdiff_t>(y) * Stride + static_cast<std::ptrdiff_t>(x) * 4, 4);
    return v;
  };
  auto rowEmpty = [&](int y) {
    for (int x = 0; x < Width; ++x)
      if (px(x, y)) return false;
    return true;
  };
  auto columnEmpty = [&](int x) {
    for (int y = 0; y < Height; ++y)
      if (px(x, y)) return false;
    return true;
  };
  int left = 0, top = 0, right = Width, bottom = Height;
  // The scan from the top is bounded by Height, so a wholly blank image ends with top = Height and
  // left = Width. The bottom and right scans then stop at once, and the margins passed below
  // reduce both dimensions to 0.
  while (top < Height && rowEmpty(top)) {
    ++top;
    ++TrimTop;
  }
  while (top < bottom && rowEmpty(bottom - 1)) --bottom;
  while (left < Width && columnEmpty(left)) {
    ++left;
    ++TrimLeft;
  }
  while (left < right && columnEmpty(right - 1)) --right;
  if (left == 0 && top == 0 && right == Width && bottom == Height) return;
  // All four values are zero or negative, so this is a pure crop. With content in columns 10 to 79
  // of 100, left is 10 and right is 80, the margins are -10 and -20, and 70 columns remain.
  ExpandMargins(RECT{-left, -top, right - Width, bottom - Height}, 0, 0);
}

// ---------------------------------------------------------------------------
// Renderer gradient tables

namespace {

// Returns null when the surface has no renderer, and the gradient setters then do nothing.
TGradientEntry* TableOf(TDIB* D, int Target) {
  IVectorRenderer* r = D->GetRenderer();
  return r ? r->GradientTable(Target) : nullptr;
}

// A ramp from colour A to colour B (0xAABBGGRR, in table units).
void Ramp(TGradientEntry* Table, int Count, TVectorABGR A, TVectorABGR B, float Shape, int Flags) {
  float start[4], delta[4];
  for (int k = 0; k < 4; ++k) {
    // Table units are 128 per colour level, so 255 becomes 32640, which still fits a signed 16-bit
    // value.
    start[k] = static_cast<float>(ByteOf(A, k) * 128);
    delta[k] = static_cast<float>((ByteOf(B, k) - ByteOf(A, k)) * 128);
  }
  BuildGradientRamp(Table, Count, start, delta, Shape, Flags);
}

// Builds a ramp around one colour: From and To are offsets in colour levels added equally to the
// three colour channels, while alpha stays constant. A channel of 100 with From = -20 and To = 20
// runs from 80 to 120, that is from 10240 with a delta of 5120. Offsets that leave 0 to 255 are
// not limited here.
void BrightnessRamp(TGradientEntry* Table, int Count, TVectorABGR Color, float From, float To, float Shape, int Flags) {
  float start[4], delta[4];
  for (int k = 0; k < 4; ++k) {
    const bool colour = k < 3;
    start[k] = static_cast<float>(ByteOf(Color, k) * 128) + (colour ? From * 128.0f : 0.0f);
    delta[k] = colour ? (To - From) * 128.0f : 0.0f;
  }
  BuildGradientRamp(Table, Count, start, delta, Shape, Flags);
}

}  // namespace

void TDIB::SetGradient2(TVectorABGR Color1, TVectorABGR Color2, float Shape, int Flags, int Target) {
  if (TGradientEntry* t = TableOf(this, Target)) Ramp(t, GradientTableSize, Color1, Color2, Shape, Flags);
}

void TDIB::SetGradient3(TVectorABGR Color1, TVectorABGR Color2, TVectorABGR Color3, int Split, float Shape1,
                        float Shape2, int Flags, int Target) {
  TGradientEntry* t = TableOf(this, Target);
  if (!t) return;
  // Both parts keep at least one entry, so neither ramp runs outside the table.
  const int split = std::clamp(Split, 1, GradientTableSize - 1);
  // With Split = 64 the first ramp fills entries 0 to 63 and the second starts at entry 64 from
  // Color2, the colour the first one heads for. Shape1 and Shape2 act on their own part, and Flags
  // on both.
  Ramp(t, split, Color1, Color2, Shape1, Flags);
  Ramp(t + split, GradientTableSize - split, Color2, Color3, Shape2, Flags);
}

void TDIB::SetGradientBrightness(TVectorABGR Color, float From, float To, float Shape, int Flags, int Target) {
  if (TGradientEntry* t = TableOf(this, Target)) BrightnessRamp(t, GradientTableSize, Color, From, To, Shape, Flags);
}

void TDIB::SetGradientBrightnessAt(TVectorABGR Color, float From, float To, int Split, float Shape, int Target) {
  TGradientEntry* t = TableOf(this, Target);
  if (!t) return;
  const int split = std::clamp(Split, 0, GradientTableSize - 1);
  BrightnessRamp(t + split, GradientTableSize - split, Color, From, To, Shape, 2);
  // Entries before the split repeat the first ramp entry, giving a flat start. This must follow
  // the ramp, which writes that entry. The entry is moved as one 64-bit value, so the code relies
  // on TGradientEntry being eight bytes.
  if (split > 0) {
    Ipp64s entry;
    std::memcpy(&entry, &t[split], sizeof entry);
    ippsSet_64s(entry, reinterpret_cast<Ipp64s*>(t), split);
  }
}

void TDIB::DrawRingVector(double CX, double CY, double Radius, double RingWidth) {
  IVectorRenderer* r = GetRenderer();
  if (!r) return;
  r->BeginPath();
  r->AddEllipse(CX, CY, Radius + RingWidth, Radius + RingWidth, vpClockwise);
  // The inner ellipse runs the opposite way to the outer one, which cuts a hole in the fill. It is
  // about 0.7 smaller than the disc drawn afterwards, so ring and disc overlap and no background
  // shows through the antialiased seam. For Radius = 10 and RingWidth = 3 the ring spans about 9.3
  // to 13.
  r->AddEllipse(CX, CY, Radius - 0.70710678118, Radius - 0.70710678118, vpCounterClockwise);
  r->DrawPath(vdFillLine);
  r->BeginPath();
  r->AddEllipse(CX, CY, Radius, Radius, vpClockwise);
  r->DrawPath(vdFill);
}

// ---------------------------------------------------------------------------
// Rounded outlines

namespace {

// The six offsets of the two-cubic corner kinds 2..13: D0, D3 and D4 act along
// the horizontal edge, D1, D2 and D5 along the vertical one.
// clang-format off
constexpr double kCornerOffsets[12][6] = {
    {1, 0.5, 0, 0, 1, 0.5}, {0.5, 1, 0, 0, 0.5, 1}, {0, 1, 0, -1, 0, 1}, {1, 0, -1, 0, 1, 0},
    {0, 0, 1, -1, 0, 0},    {0, 0, -1, 1, 0, 0},    {1, 0.5, 0, 0, 1, 0.5}, {0.5, 1, 0, 0, 0.5, 1},
    {1, 0, 0, 0, 1, 0},     {0, 1, 0, 0, 0, 1},     {1, 1, 0, 0, 1, 1},   {1, 1, 0, 0, 0, 0},
};
// clang-format on

constexpr double kHair = 1.52587890625e-05;  // 2^-16

struct Pt {
  double X, Y;
};

// Passes path segments to the renderer and remembers the last point sent, so that segments ending
// where they start are dropped. MoveTo must come first, since the remembered point is otherwise
// (0, 0). The renderer is borrowed, not owned.
class OutlineBuilder {
 public:
  explicit OutlineBuilder(IVectorRenderer* R) : FR(R) {}

  void MoveTo(Pt P) {
    FR->MoveTo(P.X, P.Y);
    FCur = P;
  }
  void LineTo(Pt P) {
    // A dropped segment leaves FCur alone. Several tiny steps therefore add up until one is far
    // enough from the last point sent, instead of being lost one by one.
    if (Same(P)) return;
    FR->LineTo(P.X, P.Y);
    FCur = P;
  }
  void CubicTo(Pt C1, Pt C2, Pt P) {
    // Just the end point is compared, so a curve that returns to its start is dropped even if its
    // control points lie elsewhere.
    if (Same(P)) return;
    FR->CubicTo(C1.X, C1.Y, C2.X, C2.Y, P.X, P.Y);
    FCur = P;
  }

  // One corner at (CX, CY) whose edges run into the rectangle along SX and
  // SY; Forward goes from the vertical end to the horizontal one. End replaces
  // the corner's last point (the closing point of the outline).
  void Corner(double CX, double CY, double SX, double SY, double RX, double RY, double T, int Kind, bool Forward,
              const Pt* End = nullptr) {
    // Maps offsets measured inward from the corner to surface coordinates. At a right-hand corner
    // with CX = 100 and SX = -1, an offset of 5 gives 95, so one set of formulas serves all four
    // corners.
    auto P = [&](double dx, double dy) { return Pt{CX + SX * dx, CY + SY * dy}; };
    const Pt V = P(0, RY), H = P(RX, 0);
    const Pt target = End ? *End : (Forward ? H : V);
    if (Kind == 1) {
      // The control points lie on the two edges, at the fraction T * k of the radius from the
      // corner. A fraction of 0 pulls the curve hard into the corner, about 0.45 is close to a
      // circular arc, and 1 gives a straight cut.
      const double k = static_cast<double>(CornerTension);
      const Pt a = P(0, RY * T * k), b = P(RX * T * k, 0);
      if (Forward)
        CubicTo(a, b, target);
      else
        CubicTo(b, a, target);
      return;
    }
    // Kinds without a table row become a straight line to the corner's far end, which is a bevel,
    // or nothing if both radii are zero.
    if (Kind < 2 || Kind > 13) {
      LineTo(target);
      return;
    }
    const double* D = kCornerOffsets[Kind - 2];
    // One length for both axes, based on the smaller radius, keeps the shape's offsets equal even
    // when RX and RY differ.
    const double h = std::min(std::fabs(RX), std::fabs(RY)) * T;
    // Kind 4 with both radii 10 and T = 1 gives h = 10: C1 and C2 fall on the corner (0, 0), C3
    // and C4 on (10, 10), and the two curves meet at (5, 5).
    const Pt C1 = P(-h * D[2], RY - h * D[5]), C2 = P(-h * D[2], RY - h * D[1]);
    const Pt C3 = P(RX - h * D[0], -h * D[3]), C4 = P(RX - h * D[4], -h * D[3]);
    // Joining at the midpoint of the inner control points puts C2, M and C3 on one line, so the
    // two curves meet without a kink.
    const Pt M{(C2.X + C3.X) / 2, (C2.Y + C3.Y) / 2};
    if (Forward) {
      CubicTo(C1, C2, M);
      CubicTo(C3, C4, target);
    } else {
      CubicTo(C4, C3, M);
      CubicTo(C2, C1, target);
    }
  }

 private:
  bool Same(Pt P) const { return std::fabs(P.X - FCur.X) <= kHair && std::fabs(P.Y - FCur.Y) <= kHair; }
  IVectorRenderer* FR;
  Pt FCur{0, 0};
};

}  // namespace

// Adds the outline to the renderer as a new closed path and leaves drawing it to the caller. It
// runs clockwise from the left edge, with index 0 to 3 for top-left, top-right, bottom-right and
// bottom-left. Forward alternates because the outline reaches the first and third corners along a
// vertical edge and the others along a horizontal one.
void BuildRoundRectPath(TDIB* Surface, const TBtnFrameShape& S) {
  IVectorRenderer* r = Surface ? Surface->GetRenderer() : nullptr;
  if (!r) return;
  const double L = S.Left, T = S.Top, R = S.Right, B = S.Bottom;
  auto rx = [&](int i) { return static_cast<double>(S.RX[i]); };
  auto ry = [&](int i) { return static_cast<double>(S.RY[i]); };
  auto tn = [&](int i) { return static_cast<double>(S.Tension[i]); };
  OutlineBuilder o(r);
  r->BeginPath();
  o.MoveTo(Pt{L, T + ry(0)});
  o.Corner(L, T, 1, 1, rx(0), ry(0), tn(0), S.Kind[0], true);
  o.LineTo(Pt{R - rx(1), T});
  o.Corner(R, T, -1, 1, rx(1), ry(1), tn(1), S.Kind[1], false);
  o.LineTo(Pt{R, B - ry(2)});
  o.Corner(R, B, -1, -1, rx(2), ry(2), tn(2), S.Kind[2], true);
  o.LineTo(Pt{L + rx(3), B});
  double e = B - ry(3);
  // When the two left radii use up the height, such as 10 and 10 in 20, rounding could leave the
  // end a hair away from the start. Snapping it to the exact start value keeps ClosePath from
  // adding a tiny stray edge.
  if (std::fabs(e - (T + ry(0))) <= kHair) e = T + ry(0);
  const Pt end{L, e};
  o.Corner(L, B, 1, -1, rx(3), ry(3), tn(3), S.Kind[3], false, &end);
  r->ClosePath();
}
