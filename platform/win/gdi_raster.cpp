// The raster calls: blits with ternary raster operations, stretching, alpha
// blending, fills, frames, pixels and one-pixel lines, all clipped to the
// DC's surface, system region and clip region.
#include <algorithm>
#include <climits>
#include <cstring>

#include "win/gdi_internal.h"

// Draws into the pixels of a DC. The drawing calls take GdiLock, look up their DCs, convert
// logical to device coordinates and rely on a few workers: FillArea for operations without a
// source, Compose or CopyRows32 for those with one, DrawLine for lines. Blit picks among the first
// three from the raster operation. Caller-supplied DIB rows are wrapped as a Target and so take
// the same paths as a DC's surface. Drawing is cut to EffectiveClip before memory is touched,
// because ReadPixel and WritePixel check no bounds.
DWORD GetSysColor(int nIndex);  // the window layer's system colours (FillRect with COLOR_* + 1)

using namespace zt::platform::gdi::detail;

namespace {

// Marks a destination column or row whose source coordinate falls outside the source; its pixels
// keep their content.
constexpr int NoSource = INT_MIN;

// The operation sits in bits 16 to 23 of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
BYTE Rop3Of(DWORD Rop) { return static_cast<BYTE>((Rop >> 16) & 0xFF); }
// Compares the result bits for S = 1 (bits 2, 3, 6, 7) with those for S = 0 (bits 0, 1, 4, 5); if
// they agree, the source cannot matter. 0xCC gives 0x33 against 0 and needs a source; 0xF0 gives
// 0x30 twice and does not.
bool UsesSource(BYTE R) { return ((R >> 2) & 0x33) != (R & 0x33); }
// The same test for the pattern: the high four bits are the results for P = 1, the low four for P
// = 0. 0x5A compares 5 with 0xA, so it needs a pattern.
bool UsesPattern(BYTE R) { return ((R >> 4) & 0x0F) != (R & 0x0F); }

// A ternary raster operation on 32 bits: result bit = R[P*4 + S*2 + D].
std::uint32_t ApplyRop3(BYTE R, std::uint32_t P, std::uint32_t S, std::uint32_t D) {
  // Shortcuts for common operations; the loop below would give the same results.
  switch (R) {
    case 0xCC: return S;
    case 0xF0: return P;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0xEE: return S | D;
    case 0x88: return S & D;
    case 0x66: return S ^ D;
    case 0x55: return ~D;
    case 0x5A: return P ^ D;
    default: break;
  }
  // ORs one term per set bit of R, each selecting the positions where P, S and D have that
  // combination. 0xB8 has bits 3, 4, 5 and 7 set, which adds up to (S & D) | (P & ~S).
  std::uint32_t Out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(R & (1 << i))) continue;
    Out |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
  }
  return Out;
}

// The final pixel of a raster operation: operations with a source carry the
// source's alpha through the operation; the others write alpha 0.
std::uint32_t RopPixel(BYTE R, bool Src, std::uint32_t P, std::uint32_t S, std::uint32_t D) {
  std::uint32_t V = ApplyRop3(R, P, S, D);
  return Src ? V : (V & 0x00FFFFFFu);
}

// DC_BRUSH is one object shared by the DCs, so its colour is read from the DC at drawing time.
COLORREF BrushColor(DcObject& Dc, BrushObject* B) { return B->DcBrush ? Dc.State.DcBrushColor : B->Color; }

// A brush argument may be a system colour index + 1 instead of a handle. Its
// colour is looked up before the GDI lock is taken, so that this layer never
// calls the window layer while holding it.
struct BrushArg {
  HBRUSH Handle;
  bool IsSysColor = false;
  std::uint32_t SysPixel = 0;
  explicit BrushArg(HBRUSH H) : Handle(H) {
    auto V = reinterpret_cast<std::uintptr_t>(H);
    // Handles start above 0x10000, so a value from 1 to 31 cannot be one. It is the colour index
    // plus one: 6 asks for colour 5.
    if (V > 0 && V <= 31) {
      IsSysColor = true;
      SysPixel = PixelOf(GetSysColor(static_cast<int>(V - 1)) & 0x00FFFFFF);
    }
  }
};

// False covers both a null brush and a bad handle. Callers tell them apart with FindBrush: the
// first is a success that draws nothing, the second a failure.
bool ResolveBrush(DcObject& Dc, const BrushArg& A, std::uint32_t& Pixel) {
  if (A.IsSysColor) {
    Pixel = A.SysPixel;
    return true;
  }
  BrushObject* B = FindBrush(A.Handle);
  if (!B || B->Style == BS_NULL) return false;
  Pixel = PixelOf(BrushColor(Dc, B));
  return true;
}

bool SelectedBrush(DcObject& Dc, std::uint32_t& Pixel) {
  BrushObject* B = FindBrush(Dc.State.Brush);
  if (!B || B->Style == BS_NULL) return false;
  Pixel = PixelOf(BrushColor(Dc, B));
  return true;
}

// The pen's width is not consulted: lines and the outline of Rectangle are one pixel wide.
bool SelectedPen(DcObject& Dc, std::uint32_t& Pixel) {
  PenObject* P = FindPen(Dc.State.Pen);
  if (!P || P->Style == PS_NULL) return false;
  Pixel = PixelOf(P->DcPen ? Dc.State.DcPenColor : P->Color);
  return true;
}

}  // namespace

// Area is cut to the effective clip, which keeps the loops inside the surface. The source is
// passed as 0, so Rop must be an operation that does not use one. A DC without pixels is skipped
// silently.
void zt::platform::gdi::detail::FillArea(DcObject& Dc, const Region& Area, std::uint32_t Pattern, BYTE Rop) {
  Target T = TargetOf(Dc);
  if (!T.Valid()) return;
  Region Clip = Region::Combine(EffectiveClip(Dc), Area, RGN_AND);
  for (const RECT& R : Clip.Rects()) {
    for (int y = R.top; y < R.bottom; ++y) {
      // A pattern copy needs no old pixel, so 32-bit rows are filled span by span. The mask writes
      // alpha 0, as RopPixel does for operations without a source.
      if (T.BitCount == 32 && Rop == 0xF0) {
        auto* Row = reinterpret_cast<std::uint32_t*>(T.Row(y));
        std::fill(Row + R.left, Row + R.right, Pattern & 0x00FFFFFFu);
        continue;
      }
      for (int x = R.left; x < R.right; ++x) {
        std::uint32_t D = ReadPixel(T, x, y);
        WritePixel(T, x, y, RopPixel(Rop, false, Pattern, 0, D));
      }
    }
  }
}

namespace {

void FillDeviceRect(DcObject& Dc, const RECT& R, std::uint32_t Pattern, BYTE Rop = 0xF0) {
  // Empty and inverted rectangles stop here. Rectangle relies on this when its inside shrinks to
  // nothing, as for a shape 2 pixels wide.
  if (R.right <= R.left || R.bottom <= R.top) return;
  FillArea(Dc, Region(R), Pattern, Rop);
}

// The one-pixel frame inside a device rectangle.
Region FrameOf(const RECT& R, int W = 1, int H = 1) {
  Region Outer(R);
  // The hole leaves W columns at each side and H rows at top and bottom: (0, 0, 10, 10) with W = H
  // = 1 gives (1, 1, 9, 9).
  RECT In{R.left + W, R.top + H, R.right - W, R.bottom - H};
  return Region::Combine(Outer, Region(In), RGN_DIFF);
}

// Source pixels for each destination column and row (device coordinates of
// the source; NoSource where the source has no pixel).
struct Mapping {
  RECT Dst{};  // normalised destination, device coordinates
  // Indexed from Dst.left and Dst.top, not by absolute device coordinate.
  std::vector<int> Xs, Ys;
};

// DstDev must be normalised. One lookup entry per column and row spares Compose the scaling
// arithmetic per pixel. Shrinking drops source pixels and growing repeats them, without averaging.
Mapping MapStretch(const RECT& DstDev, bool MirrorX, bool MirrorY, int SrcLeft, int SrcTop, int SrcW, int SrcH,
                   const RECT& SrcBounds) {
  Mapping M;
  M.Dst = DstDev;
  int W = DstDev.right - DstDev.left, H = DstDev.bottom - DstDev.top;
  M.Xs.resize(static_cast<std::size_t>(W));
  M.Ys.resize(static_cast<std::size_t>(H));
  // Growing 2 columns to 4 gives source offsets 0, 0, 1, 1; shrinking 4 to 2 gives 1 and 3. At
  // equal sizes the division rounds down to exactly k, which CopyRows32 depends on.
  for (int i = 0; i < W; ++i) {
    // Mirroring counts from the far end: with W = 4, column 0 takes k = 3.
    int k = MirrorX ? W - 1 - i : i;
    // The source pixel under the centre of destination pixel k.
    int sx = SrcLeft +
             static_cast<int>((2 * static_cast<std::int64_t>(k) + 1) * SrcW / (2 * static_cast<std::int64_t>(W)));
    // Columns beyond the source are marked rather than clamped to its edge, so the edge pixel is
    // not smeared.
    M.Xs[static_cast<std::size_t>(i)] = sx >= SrcBounds.left && sx < SrcBounds.right ? sx : NoSource;
  }
  for (int j = 0; j < H; ++j) {
    int k = MirrorY ? H - 1 - j : j;
    int sy = SrcTop +
             static_cast<int>((2 * static_cast<std::int64_t>(k) + 1) * SrcH / (2 * static_cast<std::int64_t>(H)));
    M.Ys[static_cast<std::size_t>(j)] = sy >= SrcBounds.top && sy < SrcBounds.bottom ? sy : NoSource;
  }
  return M;
}

// Runs Op(dst, src, x, y) -> new pixel over every clipped destination pixel
// that has a source pixel. Source pixels are read before any is written, so
// a DC may blit onto itself.
template <class Op>
void Compose(DcObject& Dst, const Target& Src, const Mapping& M, Op&& Fn) {
  Target T = TargetOf(Dst);
  if (!T.Valid() || M.Dst.right <= M.Dst.left || M.Dst.bottom <= M.Dst.top) return;
  // Cutting to M.Dst as well keeps the lookups into Xs and Ys in range.
  Region Clip = Region::Combine(EffectiveClip(Dst), Region(M.Dst), RGN_AND);
  if (Clip.Empty()) return;
  RECT Box = Clip.Box();
  int BW = Box.right - Box.left, BH = Box.bottom - Box.top;
  // Covers the clipped box, not the whole destination. Entries without a source pixel stay 0 and
  // are skipped by the second pass.
  std::vector<std::uint32_t> Tmp(static_cast<std::size_t>(BW) * BH);
  for (int y = 0; y < BH; ++y) {
    int sy = M.Ys[static_cast<std::size_t>(Box.top + y - M.Dst.top)];
    if (sy == NoSource) continue;
    for (int x = 0; x < BW; ++x) {
      int sx = M.Xs[static_cast<std::size_t>(Box.left + x - M.Dst.left)];
      if (sx != NoSource) Tmp[static_cast<std::size_t>(y) * BW + x] = ReadPixel(Src, sx, sy);
    }
  }
  for (const RECT& R : Clip.Rects()) {
    for (int y = R.top; y < R.bottom; ++y) {
      if (M.Ys[static_cast<std::size_t>(y - M.Dst.top)] == NoSource) continue;
      const std::uint32_t* Row = &Tmp[static_cast<std::size_t>(y - Box.top) * BW];
      for (int x = R.left; x < R.right; ++x) {
        if (M.Xs[static_cast<std::size_t>(x - M.Dst.left)] == NoSource) continue;
        std::uint32_t S = Row[x - Box.left];
        std::uint32_t D = ReadPixel(T, x, y);
        // The destination pixel comes first, then the source; the lambdas in Blit and AlphaBlend
        // depend on this order.
        WritePixel(T, x, y, Fn(D, S));
      }
    }
  }
}

// A plain copy between two different 32-bit surfaces at 1:1: row by row
// within each clip rectangle, the same pixels as Compose gives. False when
// the blit is not such a copy (the caller then composes pixel by pixel).
bool CopyRows32(DcObject& Dst, const Target& Src, const Mapping& M) {
  Target T = TargetOf(Dst);
  if (T.BitCount != 32 || Src.BitCount != 32) return false;
  // Pixels of one buffer (a DC onto itself, or windows of one top-level
  // window) may overlap: those go through Compose, which reads first.
  auto span = [](const Target& X) {
    const BYTE* a = X.Row(X.Bounds.top) + static_cast<std::ptrdiff_t>(X.Bounds.left) * 4;
    const BYTE* b = X.Row(X.Bounds.bottom - 1) + static_cast<std::ptrdiff_t>(X.Bounds.right) * 4;
    return std::pair{std::min(a, b), std::max(a, b)};
  };
  const auto [d0, d1] = span(T);
  const auto [s0, s1] = span(Src);
  if (d0 < s1 && s0 < d1) return false;
  // True here means done: an empty destination has nothing to copy.
  if (M.Dst.right <= M.Dst.left || M.Dst.bottom <= M.Dst.top) return true;
  // The columns and rows whose source pixel exists.
  int X0 = M.Dst.right, X1 = M.Dst.left;
  for (int i = 0; i < static_cast<int>(M.Xs.size()); ++i)
    if (M.Xs[static_cast<std::size_t>(i)] != NoSource) {
      X0 = std::min(X0, M.Dst.left + i);
      X1 = std::max(X1, M.Dst.left + i + 1);
    }
  Region Clip = Region::Combine(EffectiveClip(Dst), Region(M.Dst), RGN_AND);
  for (const RECT& R : Clip.Rects()) {
    const int L = std::max<int>(R.left, X0), Rt = std::min<int>(R.right, X1);
    // If no column has a source pixel, X0 is still the right edge and X1 the left, so each
    // rectangle is skipped here.
    if (L >= Rt) continue;
    for (int y = R.top; y < R.bottom; ++y) {
      const int sy = M.Ys[static_cast<std::size_t>(y - M.Dst.top)];
      if (sy == NoSource) continue;
      // The first source column is enough. At 1:1 without mirroring the source columns advance in
      // step with the destination, so one memcpy covers L to Rt, alpha included.
      const int sx = M.Xs[static_cast<std::size_t>(L - M.Dst.left)];
      std::memcpy(T.Row(y) + static_cast<std::ptrdiff_t>(L) * 4, Src.Row(sy) + static_cast<std::ptrdiff_t>(sx) * 4,
                  static_cast<std::size_t>(Rt - L) * 4);
    }
  }
  return true;
}

// A blit from a source surface, its destination and source given in device
// coordinates; negative sizes mirror (stretching only).
BOOL Blit(DcObject& Dst, const Target* Src, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, DWORD Rop) {
  BYTE R = Rop3Of(Rop);
  bool NeedSrc = UsesSource(R);
  if (NeedSrc && (!Src || !Src->Valid())) return FALSE;
  std::uint32_t Pattern = 0;
  bool HasPattern = true;
  // Looked up just for operations that use it, so a null brush does not stop a plain SRCCOPY.
  if (UsesPattern(R)) HasPattern = SelectedBrush(Dst, Pattern);
  if (!HasPattern) return TRUE;  // a null brush paints nothing
  if (wd == 0 || hd == 0) return TRUE;
  RECT DstDev = Normalized(xd, yd, xd + wd, yd + hd);
  // Operations such as PATCOPY, BLACKNESS and DSTINVERT end here, so the source position and size
  // they were given do not matter.
  if (!NeedSrc) {
    if (R == 0xF0)
      FillDeviceRect(Dst, DstDev, Pattern);
    else
      FillDeviceRect(Dst, DstDev, Pattern, R);
    return TRUE;
  }
  if (ws == 0 || hs == 0) return TRUE;
  // Two negative sizes cancel out: an axis is mirrored when the signs of destination and source
  // differ. The source rectangle is then normalised, so xs = 10 with ws = -4 reads columns 6 to 9.
  bool MirrorX = (wd < 0) != (ws < 0), MirrorY = (hd < 0) != (hs < 0);
  int SrcLeft = std::min(xs, xs + ws), SrcTop = std::min(ys, ys + hs);
  Mapping M = MapStretch(DstDev, MirrorX, MirrorY, SrcLeft, SrcTop, std::abs(ws), std::abs(hs), Src->Bounds);
  const bool OneToOne = wd == ws && hd == hs && !MirrorX && !MirrorY;
  // CopyRows32 may decline, for another depth or a shared buffer; the copy then falls through to
  // Compose.
  if (R == 0xCC && OneToOne && CopyRows32(Dst, *Src, M)) return TRUE;
  if (R == 0xCC) {
    Compose(Dst, *Src, M, [](std::uint32_t, std::uint32_t S) { return S; });
  } else {
    Compose(Dst, *Src, M, [&](std::uint32_t D, std::uint32_t S) { return RopPixel(R, true, Pattern, S, D); });
  }
  return TRUE;
}

// A view of caller-supplied DIB rows as a source surface whose row 0 is the
// image's top row.
bool DibTarget(const void* Bits, const BITMAPINFO* Bmi, Target& T, int& Width, int& Height,
               std::vector<RGBQUAD>& Colors) {
  if (!Bits || !Bmi) return false;
  const BITMAPINFOHEADER& H = Bmi->bmiHeader;
  if (H.biSize < sizeof(BITMAPINFOHEADER) || H.biWidth <= 0 || H.biHeight == 0) return false;
  int Bpp = H.biBitCount;
  if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32) return false;
  if (H.biCompression != BI_RGB && H.biCompression != BI_BITFIELDS) return false;
  Width = H.biWidth;
  Height = H.biHeight < 0 ? -H.biHeight : H.biHeight;
  // DIB rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 units,
  // 16 bytes.
  std::ptrdiff_t Row = ((static_cast<std::ptrdiff_t>(Width) * Bpp + 31) / 32) * 4;
  auto* Base = static_cast<BYTE*>(const_cast<void*>(Bits));
  T.BitCount = Bpp;
  if (H.biHeight < 0) {
    T.Origin = Base;
    T.Stride = Row;
  } else {
    // The bottom row is stored first, so the top row is last in memory and the stride runs
    // backwards. With 3 rows of 16 bytes the origin is Base + 32 and row 2 lands on Base.
    T.Origin = Base + Row * (Height - 1);
    T.Stride = -Row;
  }
  T.Bounds = {0, 0, Width, Height};
  if (Bpp <= 8) {
    std::size_t N = H.biClrUsed ? std::min<std::size_t>(H.biClrUsed, std::size_t{1} << Bpp) : std::size_t{1} << Bpp;
    // The colour table follows the header. T keeps a pointer to Colors, so the caller's vector
    // must outlive T.
    const auto* C = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(Bmi) + H.biSize);
    Colors.assign(C, C + N);
    T.ColorTable = &Colors;
  }
  return true;
}

// V / 255 rounded to the nearest integer for V from 0 to 255 * 255, without a division: 127 gives
// 0, 128 gives 1 and 32640 (128 * 255) gives 128.
int Div255(int V) { return (V + 128 + ((V + 128) >> 8)) >> 8; }

}  // namespace

namespace {

// BitBlt and StretchBlt: both DCs checked, both points taken to device
// coordinates. A copy without stretching does nothing for a negative size;
// a stretch mirrors.
BOOL BlitBetween(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                 int hSrc, DWORD rop, bool Stretch) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdcDest);
  if (!D) return FALSE;
  // A null source passes for operations that need none; Blit refuses it for the others. A non-null
  // handle that is not a DC fails at once.
  DcObject* S = hdcSrc ? FindDc(hdcSrc) : nullptr;
  if (hdcSrc && !S) return FALSE;
  POINT Pd = ToDevice(D->State, xDest, yDest);
  Target St;
  POINT Ps{0, 0};
  if (S) {
    St = TargetOf(*S);
    Ps = ToDevice(S->State, xSrc, ySrc);
  }
  if (!Stretch && (wDest < 0 || hDest < 0)) return TRUE;
  return Blit(*D, S ? &St : nullptr, Pd.x, Pd.y, wDest, hDest, Ps.x, Ps.y, wSrc, hSrc, rop);
}

}  // namespace

// Giving the destination size as the source size too makes the blit 1:1, the case CopyRows32 can
// serve.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return BlitBetween(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop, false);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
  return BlitBetween(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, true);
}

// Refuses operations with a source, as there is none to give. Negative sizes extend left or up: x
// = 10 with w = -4 fills columns 6 to 9.
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D || UsesSource(Rop3Of(rop))) return FALSE;
  POINT P = ToDevice(D->State, x, y);
  return Blit(*D, nullptr, P.x, P.y, w, h, 0, 0, 0, 0, rop);
}

BOOL AlphaBlend(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                BLENDFUNCTION F) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdcDest);
  DcObject* S = FindDc(hdcSrc);
  if (!D || !S || F.BlendOp != AC_SRC_OVER || (F.AlphaFormat & ~AC_SRC_ALPHA) != 0) return FALSE;
  if (wd < 0 || hd < 0 || ws < 0 || hs < 0) return FALSE;
  Target St = TargetOf(*S);
  if (!St.Valid()) return FALSE;
  bool PerPixel = (F.AlphaFormat & AC_SRC_ALPHA) != 0;
  // Per-pixel alpha comes from the top byte, which ReadPixel returns as 0 for lower depths.
  if (PerPixel && St.BitCount != 32) return FALSE;
  POINT Pd = ToDevice(D->State, xd, yd), Ps = ToDevice(S->State, xs, ys);
  RECT SrcRect{Ps.x, Ps.y, Ps.x + ws, Ps.y + hs};
  // The source rectangle must lie wholly inside the source surface. Blit skips pixels beyond the
  // edge; here the call fails.
  if (SrcRect.left < St.Bounds.left || SrcRect.top < St.Bounds.top || SrcRect.right > St.Bounds.right ||
      SrcRect.bottom > St.Bounds.bottom)
    return FALSE;
  if (wd == 0 || hd == 0 || ws == 0 || hs == 0) return TRUE;
  int Sca = F.SourceConstantAlpha;
  Mapping M = MapStretch(RECT{Pd.x, Pd.y, Pd.x + wd, Pd.y + hd}, false, false, Ps.x, Ps.y, ws, hs, St.Bounds);
  Compose(*D, St, M, [&](std::uint32_t Dp, std::uint32_t Sp) {
    std::uint32_t Out = 0;
    int Sa = static_cast<int>(Sp >> 24);
    if (PerPixel) {
      // The source colours are taken as already multiplied by their alpha, so they are scaled by
      // Sca alone. With Sa = Sca = 128, A is 64; a channel s = 100 becomes 50, d = 200 contributes
      // 200 * 191 / 255 = 150, and the result is 200.
      int A = Sca == 255 ? Sa : Div255(Sa * Sca);
      for (int Shift = 0; Shift < 32; Shift += 8) {
        int s = static_cast<int>((Sp >> Shift) & 0xFF), d = static_cast<int>((Dp >> Shift) & 0xFF);
        if (Sca != 255) s = Div255(s * Sca);
        // The cap matters when a colour channel is larger than its alpha, where the sum can pass
        // 255.
        int v = std::min(255, s + Div255(d * (255 - A)));
        Out |= static_cast<std::uint32_t>(v) << Shift;
      }
    } else {
      for (int Shift = 0; Shift < 32; Shift += 8) {
        int s = static_cast<int>((Sp >> Shift) & 0xFF), d = static_cast<int>((Dp >> Shift) & 0xFF);
        // One weight for the whole image, applied to the top byte too: s = 200, d = 100 and Sca =
        // 128 give 38300 / 255, rounded to 150.
        int v = Div255(s * Sca + d * (255 - Sca));
        Out |= static_cast<std::uint32_t>(v) << Shift;
      }
    }
    return Out;
  });
  return TRUE;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan, UINT cLines,
                      const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  Target St;
  int W = 0, H = 0;
  std::vector<RGBQUAD> Colors;
  if (!D || !DibTarget(lpvBits, lpbmi, St, W, H, Colors)) return 0;
  // Blit works with int; larger sizes would turn negative in the casts below.
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return 0;
  // The bits hold scan lines StartScan .. StartScan + cLines - 1, counted from
  // the bottom of the image; ySrc counts from the bottom as well.
  UINT Lines = std::min<UINT>(cLines, static_cast<UINT>(H));
  if (StartScan >= static_cast<UINT>(H) || Lines == 0) return 0;
  // StartScan is below H at this point, so the subtraction cannot wrap.
  Lines = std::min<UINT>(Lines, static_cast<UINT>(H) - StartScan);
  // A view of the given lines only, rows numbered from the image's top.
  std::ptrdiff_t Row = St.Stride < 0 ? -St.Stride : St.Stride;
  Target Part = St;
  // For bottom-up bits with H = 100, StartScan = 20 and 10 lines, the buffer holds image rows 70
  // to 79.
  int FirstRow = H - static_cast<int>(StartScan + Lines);  // top row of the given lines, image rows
  auto* Base = static_cast<BYTE*>(const_cast<void*>(lpvBits));
  if (lpbmi->bmiHeader.biHeight < 0) {
    // Top-down bits start with image row StartScan from the top.
    Part.Origin = Base - Row * static_cast<std::ptrdiff_t>(StartScan);
    Part.Stride = Row;
    Part.Bounds = {0, static_cast<int>(StartScan), W, static_cast<int>(StartScan + Lines)};
  } else {
    // Chosen so that image row numbers work directly: in that example row 79 lands on Base and row
    // 70 on Base + 9 * Row. The origin itself lies outside the buffer, and Bounds keeps reads to
    // the rows that are there.
    Part.Origin = Base + Row * (static_cast<std::ptrdiff_t>(Lines) - 1 + FirstRow);
    Part.Stride = -Row;
    Part.Bounds = {0, FirstRow, W, FirstRow + static_cast<int>(Lines)};
  }
  int TopRow = H - ySrc - static_cast<int>(h);
  POINT Pd = ToDevice(D->State, xDest, yDest);
  Blit(*D, &Part, Pd.x, Pd.y, static_cast<int>(w), static_cast<int>(h), xSrc, TopRow, static_cast<int>(w),
       static_cast<int>(h), SRCCOPY);
  // Counts the lines accepted, even when clipping leaves none of them visible.
  return static_cast<int>(Lines);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  Target St;
  int W = 0, H = 0;
  std::vector<RGBQUAD> Colors;
  if (!D || !DibTarget(lpBits, lpbmi, St, W, H, Colors)) return 0;
  // A top-down image counts ySrc from the top. In a bottom-up one it is the lower edge: H = 100,
  // ySrc = 0 and SrcHeight = 40 read rows 60 to 99.
  int Top = lpbmi->bmiHeader.biHeight < 0 ? ySrc : H - ySrc - SrcHeight;
  POINT Pd = ToDevice(D->State, xDest, yDest);
  if (!Blit(*D, &St, Pd.x, Pd.y, DestWidth, DestHeight, xSrc, Top, SrcWidth, SrcHeight, rop)) return 0;
  return std::abs(SrcHeight);
}

namespace {

// Copies scan lines Start .. Start + Count - 1 (counted from the bottom)
// between a bitmap and a caller buffer of Count lines in the layout of Bmi:
// bottom line first for a bottom-up layout, top line first for a top-down one.
int CopyScanLines(BitmapObject& B, UINT Start, UINT Count, void* Bits, const BITMAPINFO* Bmi, bool ToBitmap) {
  Target Buf;
  int W = 0, H = 0;
  std::vector<RGBQUAD> Colors;
  if (!DibTarget(Bits, Bmi, Buf, W, H, Colors)) return 0;
  std::ptrdiff_t Row = Buf.Stride < 0 ? -Buf.Stride : Buf.Stride;
  bool TopDown = Bmi->bmiHeader.biHeight < 0;
  // Views the bitmap top row first, whatever its storage order, so BmRow below counts from the
  // top.
  Target Bm{B.Row(0), B.TopDown ? B.RowBytes : -B.RowBytes, B.BitCount, {0, 0, B.Width, B.Height}, &B.ColorTable};
  UINT Lines = std::min<UINT>(Count, static_cast<UINT>(H));
  int Done = 0;
  for (UINT i = 0; i < Lines; ++i) {
    UINT Line = Start + i;
    if (Line >= static_cast<UINT>(B.Height)) break;
    // Line Start is the lowest one. A bottom-up buffer holds it first, a top-down one last: with 3
    // lines, i = 0 uses memory row 2.
    std::ptrdiff_t MemRow = TopDown ? static_cast<std::ptrdiff_t>(Lines - 1 - i) : static_cast<std::ptrdiff_t>(i);
    Target One = Buf;
    // A view of a single line; the calls below use row 0, so the stride plays no part.
    One.Origin = static_cast<BYTE*>(Bits) + MemRow * Row;
    int BmRow = B.Height - 1 - static_cast<int>(Line);
    // Copies the columns both sides have and leaves the rest of a wider side alone. ReadPixel and
    // WritePixel convert between the depths.
    for (int x = 0; x < std::min(W, B.Width); ++x) {
      if (ToBitmap)
        WritePixel(Bm, x, BmRow, ReadPixel(One, x, 0));
      else
        WritePixel(One, x, 0, ReadPixel(Bm, x, BmRow));
    }
    ++Done;
  }
  return Done;
}

}  // namespace

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, void* lpvBits, BITMAPINFO* lpbmi, UINT usage) {
  std::lock_guard Lock(GdiLock());
  BitmapObject* B = FindBitmap(hbm);
  if (!FindDc(hdc) || !B || !lpbmi) return 0;
  BITMAPINFOHEADER& H = lpbmi->bmiHeader;
  // A null buffer asks for the format: the header is filled in and no pixels are copied. The
  // positive height describes a bottom-up image, whatever the bitmap's own order.
  if (!lpvBits) {
    if (H.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    H.biWidth = B->Width;
    H.biHeight = B->Height;
    H.biPlanes = 1;
    H.biBitCount = static_cast<WORD>(B->BitCount);
    H.biCompression = BI_RGB;
    H.biSizeImage = static_cast<DWORD>(((B->Width * B->BitCount + 31) / 32) * 4 * B->Height);
    return 1;
  }
  // These depths hold colours directly, so no colour table has to be returned.
  if (H.biBitCount != 24 && H.biBitCount != 32) return 0;
  return CopyScanLines(*B, start, cLines, lpvBits, lpbmi, false);
}

int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
              UINT ColorUse) {
  std::lock_guard Lock(GdiLock());
  BitmapObject* B = FindBitmap(hbm);
  if (!B || !lpbmi) return 0;
  // The cast lets both directions share one routine; with ToBitmap set, the buffer is just read.
  return CopyScanLines(*B, start, cLines, const_cast<void*>(lpBits), lpbmi, true);
}

// ---------------------------------------------------------------------------

int FillRect(HDC hdc, const RECT* r, HBRUSH hbr) {
  BrushArg Brush(hbr);
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D || !r) return 0;
  std::uint32_t P;
  if (!ResolveBrush(*D, Brush, P)) return FindBrush(hbr) ? 1 : 0;
  FillDeviceRect(*D, ToDevice(D->State, *r), P);
  return 1;
}

int FrameRect(HDC hdc, const RECT* r, HBRUSH hbr) {
  BrushArg Brush(hbr);
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D || !r) return 0;
  std::uint32_t P;
  if (!ResolveBrush(*D, Brush, P)) return FindBrush(hbr) ? 1 : 0;
  RECT Dev = ToDevice(D->State, *r);
  // An empty rectangle has no frame, but the call still succeeds.
  if (Dev.right <= Dev.left || Dev.bottom <= Dev.top) return 1;
  FillArea(*D, FrameOf(Dev), P);
  return 1;
}

// Corners may come in either order, and right and bottom are exclusive. Pen and brush are
// independent: with both null the call succeeds and draws nothing.
BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D) return FALSE;
  RECT Dev = ToDevice(D->State, Normalized(l, t, r, b));
  std::uint32_t Pen, Brush;
  bool HasPen = SelectedPen(*D, Pen), HasBrush = SelectedBrush(*D, Brush);
  if (HasPen) {
    // Leaves out the outer ring that the pen paints next, so no pixel is painted twice.
    if (HasBrush) FillDeviceRect(*D, RECT{Dev.left + 1, Dev.top + 1, Dev.right - 1, Dev.bottom - 1}, Brush);
    FillArea(*D, FrameOf(Dev), Pen);
  } else if (HasBrush) {
    // Without a pen the filled area is one pixel narrower and shorter.
    FillDeviceRect(*D, RECT{Dev.left, Dev.top, Dev.right - 1, Dev.bottom - 1}, Brush);
  }
  return TRUE;
}

BOOL InvertRect(HDC hdc, const RECT* r) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D || !r) return FALSE;
  // 0x55 inverts the destination and ignores the pattern. On 24 or 32 bits a second call brings
  // the colours back.
  FillDeviceRect(*D, ToDevice(D->State, *r), 0, 0x55);
  return TRUE;
}

namespace {

// Shifts a copy, so the region object keeps its logical coordinates. The shift equals what
// ToDevice adds to a point.
bool DeviceRegion(DcObject& D, HRGN h, Region& Out) {
  RegionObject* R = FindRegion(h);
  if (!R) return false;
  Out = R->Rgn;
  Out.Offset(D.State.ViewportOrg.x - D.State.WindowOrg.x, D.State.ViewportOrg.y - D.State.WindowOrg.y);
  return true;
}

}  // namespace

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  BrushArg Brush(hbr);
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  Region A;
  std::uint32_t P;
  if (!D || !DeviceRegion(*D, hrgn, A)) return FALSE;
  if (!ResolveBrush(*D, Brush, P)) return FindBrush(hbr) != nullptr;
  FillArea(*D, A, P);
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN hrgn) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  Region A;
  std::uint32_t P;
  if (!D || !DeviceRegion(*D, hrgn, A)) return FALSE;
  // With a null brush nothing is painted, and the call still succeeds.
  if (SelectedBrush(*D, P)) FillArea(*D, A, P);
  return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN hrgn) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  Region A;
  if (!D || !DeviceRegion(*D, hrgn, A)) return FALSE;
  FillArea(*D, A, 0, 0x55);
  return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  BrushArg Brush(hbr);
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  Region A;
  std::uint32_t P;
  if (!D || !DeviceRegion(*D, hrgn, A) || w < 0 || h < 0) return FALSE;
  if (!ResolveBrush(*D, Brush, P)) return FindBrush(hbr) != nullptr;
  // The frame is what erosion by w across and h down removes from the region.
  Region Inner = A;
  // Keeps the pixels whose neighbours at all four offsets are in the region too. Along one axis, 0
  // to 10 with w = 2 meets 2 to 12 and -2 to 8; 2 to 8 remains, so the frame is 0 to 2 and 8 to
  // 10. A w of 0 gives no frame at the sides.
  for (auto [dx, dy] : {std::pair{w, 0}, std::pair{-w, 0}, std::pair{0, h}, std::pair{0, -h}}) {
    Region Moved = A;
    Moved.Offset(dx, dy);
    Inner = Region::Combine(Inner, Moved, RGN_AND);
  }
  FillArea(*D, Region::Combine(A, Inner, RGN_DIFF), P);
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D) return CLR_INVALID;
  POINT P = ToDevice(D->State, x, y);
  // Must come before the write, which checks no bounds. A clipped pixel stays as it is and reports
  // CLR_INVALID.
  if (!EffectiveClip(*D).Contains(P.x, P.y)) return CLR_INVALID;
  Target T = TargetOf(*D);
  WritePixel(T, P.x, P.y, PixelOf(color & 0x00FFFFFF));
  // Read back because the stored colour can differ from the requested one: 16 bits drop low bits,
  // and indexed surfaces take the nearest entry.
  return ColorOf(ReadPixel(T, P.x, P.y));
}

// ColorOf gives 24-bit values, so CLR_INVALID (0xFFFFFFFF) cannot be mistaken for a colour.
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D) return CLR_INVALID;
  POINT P = ToDevice(D->State, x, y);
  // The clip applies to reading too: a pixel outside it reports CLR_INVALID even if the surface
  // holds it.
  if (!EffectiveClip(*D).Contains(P.x, P.y)) return CLR_INVALID;
  return ColorOf(ReadPixel(TargetOf(*D), P.x, P.y));
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* lppt) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D) return FALSE;
  if (lppt) *lppt = D->State.Position;
  // Stored in logical units and converted when LineTo draws, so a change of origin in between
  // moves the start point too.
  D->State.Position = {x, y};
  return TRUE;
}

namespace {

// Draws from A to B (device coordinates) without B.
void DrawLine(DcObject& D, POINT A, POINT B, std::uint32_t Pixel) {
  Target T = TargetOf(D);
  if (!T.Valid()) return;
  RECT Box = Normalized(A.x, A.y, B.x, B.y);
  // Regions exclude their right and bottom edges; without the extra pixel a horizontal or vertical
  // line would have an empty box.
  Box.right += 1;
  Box.bottom += 1;
  Region Clip = Region::Combine(EffectiveClip(D), Region(Box), RGN_AND);
  if (Clip.Empty()) return;
  int dx = std::abs(B.x - A.x), dy = -std::abs(B.y - A.y);
  int sx = A.x < B.x ? 1 : -1, sy = A.y < B.y ? 1 : -1;
  int Err = dx + dy;
  int x = A.x, y = A.y;
  Pixel &= 0x00FFFFFFu;
  // From (0, 0) to (3, 1), Err starts at 2 and the loop draws (0, 0), (1, 0) and (2, 1), then
  // stops at B. Leaving B out keeps joined segments from painting their shared point twice; with A
  // equal to B nothing is drawn.
  while (x != B.x || y != B.y) {
    // The walk also runs over clipped pixels, so the clip does not change which pixels belong to
    // the line.
    if (Clip.Contains(x, y)) WritePixel(T, x, y, Pixel);
    // Taken once, before Err changes, so both tests see the same value; when both pass, the step
    // is diagonal.
    int E2 = 2 * Err;
    if (E2 >= dy) {
      Err += dy;
      x += sx;
    }
    if (E2 <= dx) {
      Err += dx;
      y += sy;
    }
  }
}

}  // namespace

BOOL LineTo(HDC hdc, int x, int y) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D) return FALSE;
  std::uint32_t Pen;
  if (SelectedPen(*D, Pen))
    DrawLine(*D, ToDevice(D->State, D->State.Position.x, D->State.Position.y), ToDevice(D->State, x, y), Pen);
  // The position moves even when a null pen draws nothing.
  D->State.Position = {x, y};
  return TRUE;
}

// Neither uses nor moves the current position. The last point of the last segment is not drawn.
BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
  if (!apt || cpt < 2) return FALSE;
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D) return FALSE;
  std::uint32_t Pen;
  if (!SelectedPen(*D, Pen)) return TRUE;
  for (int i = 1; i < cpt; ++i)
    DrawLine(*D, ToDevice(D->State, apt[i - 1].x, apt[i - 1].y), ToDevice(D->State, apt[i].x, apt[i].y), Pen);
  return TRUE;
}
