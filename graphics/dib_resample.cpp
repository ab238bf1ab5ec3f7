// Resampling between surfaces and the rescaling of a surface's content (pixel
// density changes, GUI scaling), through the library's square-pixel resize.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/dib_draw.h"
#include "runtime/dsp_ipp.h"

using namespace dibclip;

namespace {

struct DIBDeleter {
  void operator()(TDIB* D) const {
    if (D) D->Free();
  }
};
using DIBPtr = std::unique_ptr<TDIB, DIBDeleter>;

constexpr int kBorderBits = 0x30000;  // bits 16 and 17: surround the source first
constexpr int kBorder = 3;

// Row 0 of the whole buffer.
const std::uint8_t* BufferBase(const TDIB* D) {
  return D->Bits - static_cast<std::ptrdiff_t>(D->OriginY) * D->Stride -
         static_cast<std::ptrdiff_t>(D->OriginX) * D->BytesPerPixel;
}

IppiRect ToBuffer(const TDIB* D, const RECT& R) {
  return IppiRect{R.left + D->OriginX, R.top + D->OriginY, R.right - R.left, R.bottom - R.top};
}

bool HasPixels(const TDIB* D) { return D && D->Bits && D->Width > 0 && D->Height > 0; }

}  // namespace

void TDIB::ResampleFrom(TDIB* Dest, RECT SrcRect, RECT DstRect, double XFactor, double YFactor, double XShift,
                        double YShift, int Interpolation) const {
  if (!HasPixels(this) || !HasPixels(Dest)) return;
  // The resize reads and writes whole pixels of one layout.
  if ((BitCount != 8 && BitCount != 24 && BitCount != 32) || Dest->BitCount != BitCount) return;
  if (SrcRect.left >= SrcRect.right || SrcRect.top >= SrcRect.bottom) return;
  if (DstRect.left >= DstRect.right || DstRect.top >= DstRect.bottom) return;
  if (!(XFactor > 0) || !(YFactor > 0) || !std::isfinite(XFactor) || !std::isfinite(YFactor)) return;

  const TDIB* source = this;
  DIBPtr bordered;
  if (Interpolation & kBorderBits) {
    // Taps beyond the source read a border of replicated edge pixels (exactly
    // bit 17) or of zeros (transparent), instead of the edge itself. The
    // border is made for the part of SrcRect inside the source.
    RECT inside;
    if (!IntersectRects(inside, SrcRect, BufferRect(this))) return;
    XShift += (inside.left - SrcRect.left) * XFactor;
    YShift += (inside.top - SrcRect.top) * YFactor;
    SrcRect = inside;
    if (BitCount != 8) {
      const int w = SrcRect.right - SrcRect.left, h = SrcRect.bottom - SrcRect.top;
      bordered.reset(CreateSize(w + 2 * kBorder, h + 2 * kBorder, BitCount, true));
      const bool replicate = (Interpolation & kBorderBits) == 0x20000;
      CopyWithBorder(bordered.get(), 0, 0, SrcRect, RECT{kBorder, kBorder, kBorder, kBorder}, replicate);
      source = bordered.get();
      SrcRect = RECT{0, 0, w + 2 * kBorder, h + 2 * kBorder};
      XShift -= kBorder * XFactor;
      YShift -= kBorder * YFactor;
    }
    Interpolation &= ~kBorderBits;
  }

  // Positions in buffer pixels: SrcRect's corner lands on DstRect's corner,
  // moved by the shifts.
  const IppiRect srcRoi = ToBuffer(source, SrcRect);
  const IppiRect dstFull = ToBuffer(Dest, DstRect);
  const double xShift = XShift - srcRoi.x * XFactor + dstFull.x;
  const double yShift = YShift - srcRoi.y * YFactor + dstFull.y;
  // Only pixels inside DstRect, Dest's clip and Dest's buffer are written.
  RECT target;
  if (!IntersectRects(target, DstRect, Dest->ClipRect) || !IntersectRects(target, target, BufferRect(Dest))) return;
  const IppiRect dstRoi = ToBuffer(Dest, target);

  const int channels = BytesPerPixel;
  int size = 0;
  if (ippiResizeGetBufSize(srcRoi, dstRoi, channels, Interpolation, &size) != ippStsNoErr || size <= 0) return;
  std::vector<Ipp8u> work(static_cast<std::size_t>(size));
  if (!source->Image->MemoryOnly || !Dest->Image->MemoryOnly) GdiFlush();
  const IppiSize srcSize{source->Width, source->Height};
  const std::uint8_t* src = BufferBase(source);
  std::uint8_t* dst = const_cast<std::uint8_t*>(BufferBase(Dest));
  const int ss = static_cast<int>(source->Stride), ds = static_cast<int>(Dest->Stride);
  switch (BitCount) {
    case 8:
      ippiResizeSqrPixel_8u_C1R(src, srcSize, ss, srcRoi, dst, ds, dstRoi, XFactor, YFactor, xShift, yShift,
                                Interpolation, work.data());
      break;
    case 24:
      ippiResizeSqrPixel_8u_C3R(src, srcSize, ss, srcRoi, dst, ds, dstRoi, XFactor, YFactor, xShift, yShift,
                                Interpolation, work.data());
      break;
    default:
      ippiResizeSqrPixel_8u_C4R(src, srcSize, ss, srcRoi, dst, ds, dstRoi, XFactor, YFactor, xShift, yShift,
                                Interpolation, work.data());
      break;
  }
}

void TDIB::Rescale(double ScaleX, double ScaleY, int Flags) {
  if (GetEmpty() || ExternalBits) return;
  if (!(ScaleX > 0) || !(ScaleY > 0) || !std::isfinite(ScaleX) || !std::isfinite(ScaleY)) return;
  int code;
  if (Flags & 1) {
    code = IPPI_INTER_NN;
    // Nearest neighbour keeps 8-bit pixels; other layouts the resize cannot
    // address become 24-bit.
    if (BitCount != 8 && BitCount != 24 && BitCount != 32) SetBitCount(24);
  } else {
    code = ((Flags & 2) == 0 && std::min(ScaleX, ScaleY) < 1) ? IPPI_INTER_SUPER : IPPI_INTER_LANCZOS;
    code |= Flags & kBorderBits;
    if (BitCount < 24) SetBitCount(24);
  }

  const int oldW = Width, oldH = Height;
  DIBPtr copy(CreateCopy(this, true));
  const int count = StripItemCount();
  const int itemW = StripItemWidth();
  int newItemW = 0, newW;
  if (count > 0) {
    newItemW = static_cast<int>(std::nearbyint(itemW * ScaleX));
    newW = newItemW * count;
  } else {
    newW = static_cast<int>(std::nearbyint(oldW * ScaleX));
  }
  const int newH = std::max(static_cast<int>(std::nearbyint(oldH * ScaleY)), 1);
  const TDIBSharedImage* before = Image;
  SetSize(std::max(newW, 1), newH, BitCount);
  const bool replaced = Image != before;
  // A new image starts cleared: with factors of the caller's choosing the
  // mapped content need not cover it.
  if (replaced && Image->BitsPtr) std::memset(Image->BitsPtr, 0, static_cast<std::size_t>(Image->ImageSize));
  if (!(Flags & 4)) {
    ScaleX = static_cast<double>(Width) / oldW;
    ScaleY = static_cast<double>(Height) / oldH;
  }
  // The whole buffer is the target, whatever the caller's clip.
  const RECT savedClip = ClipRect;
  ClipRect = BufferRect(this);
  const RECT whole = BufferRect(this);
  if (count >= 2 && code != IPPI_INTER_NN && itemW > 0 && newItemW > 0) {
    for (int i = 0; i < count; ++i) {
      const RECT src{i * itemW, 0, (i + 1) * itemW, oldH};
      const RECT dst{whole.left + i * newItemW, whole.top, whole.left + (i + 1) * newItemW, whole.bottom};
      copy->ResampleFrom(this, src, dst, ScaleX, ScaleY, 0, 0, code | IPPI_SUBPIXEL_EDGE);
    }
  } else {
    copy->ResampleFrom(this, RECT{0, 0, oldW, oldH}, whole, ScaleX, ScaleY, 0, 0, code);
  }
  if (!replaced) ClipRect = savedClip;
  if (count > 0) StripRescaled(newItemW);
  copy.reset();
  Changed();
}

void TDIB::SetPPI(int APPI, int Flags) {
  if (APPI == PPI) return;
  const int old = std::max(PPI, 96);
  PPI = std::max(APPI, 96);
  Rescale(static_cast<double>(PPI) / old, static_cast<double>(PPI) / old, Flags);
}
