// Two-dimensional sets, copies between channel layouts and copies with borders.
// Regions are rows of roiSize.width pixels, roiSize.height rows, each row at
// base + y x step (steps in bytes, may be negative).
#include <cstring>

#include "ostrakit/internal.h"

using namespace ostrakit;

namespace {

// Fills count pixels of n channels with one pixel value.
inline void FillPixels(Ipp8u* dst, const Ipp8u* value, int n, int count) {
  for (int x = 0; x < count; ++x, dst += n)
    for (int c = 0; c < n; ++c) dst[c] = value[c];
}

template <int N>
IppStatus CopyPacked(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadSize(roi)) return ippStsSizeErr;
  const std::size_t bytes = static_cast<std::size_t>(roi.width) * N;
  for (int y = 0; y < roi.height; ++y) std::memcpy(Row(pDst, dstStep, y), Row(pSrc, srcStep, y), bytes);
  return ippStsNoErr;
}

// The image of dstRoiSize holds the source at (left, top); border pixels are
// the constant value (value != null) or the nearest edge pixel of the source.
template <int N>
IppStatus CopyBorder(const Ipp8u* pSrc, int srcStep, IppiSize src, Ipp8u* pDst, int dstStep, IppiSize dst,
                     int top, int left, const Ipp8u* value, bool replicate) {
  if (!pSrc || !pDst || (!replicate && !value)) return ippStsNullPtrErr;
  if (BadSize(src) || BadSize(dst) || top < 0 || left < 0) return ippStsSizeErr;
  if (dst.width < src.width + left || dst.height < src.height + top) return ippStsSizeErr;
  const int right = dst.width - left - src.width;
  const std::size_t srcBytes = static_cast<std::size_t>(src.width) * N;
  for (int y = 0; y < dst.height; ++y) {
    Ipp8u* out = Row(pDst, dstStep, y);
    const int sy = y - top;
    if (!replicate && (sy < 0 || sy >= src.height)) {
      FillPixels(out, value, N, dst.width);
      continue;
    }
    const Ipp8u* in = Row(pSrc, srcStep, sy < 0 ? 0 : (sy >= src.height ? src.height - 1 : sy));
    FillPixels(out, replicate ? in : value, N, left);
    std::memcpy(out + static_cast<std::size_t>(left) * N, in, srcBytes);
    FillPixels(out + static_cast<std::size_t>(left) * N + srcBytes, replicate ? in + srcBytes - N : value, N,
               right);
  }
  return ippStsNoErr;
}

}  // namespace

OSTRAKIT_API ippiSet_8u_C3R(const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  if (!value || !pDst) return ippStsNullPtrErr;
  if (BadSize(roiSize)) return ippStsSizeErr;
  FillPixels(pDst, value, 3, roiSize.width);
  const std::size_t bytes = static_cast<std::size_t>(roiSize.width) * 3;
  for (int y = 1; y < roiSize.height; ++y) std::memcpy(Row(pDst, dstStep, y), pDst, bytes);
  return ippStsNoErr;
}

OSTRAKIT_API ippiCopy_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  return CopyPacked<3>(pSrc, srcStep, pDst, dstStep, roiSize);
}

OSTRAKIT_API ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  return CopyPacked<4>(pSrc, srcStep, pDst, dstStep, roiSize);
}

OSTRAKIT_API ippiCopyManaged_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                    int flags) {
  // The temporal and non-temporal forms give the same result; only the cache
  // behaviour would differ.
  return CopyPacked<1>(pSrc, srcStep, pDst, dstStep, roiSize);
}

// One-channel image into one channel of a four-channel image: pDst points at
// that channel of the first pixel; the other three channels are left.
OSTRAKIT_API ippiCopy_8u_C1C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadSize(roiSize)) return ippStsSizeErr;
  for (int y = 0; y < roiSize.height; ++y) {
    const Ipp8u* s = Row(pSrc, srcStep, y);
    Ipp8u* d = Row(pDst, dstStep, y);
    for (int x = 0; x < roiSize.width; ++x) d[x * 4] = s[x];
  }
  return ippStsNoErr;
}

// Three channels into the first three of four; the fourth is left.
OSTRAKIT_API ippiCopy_8u_C3AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadSize(roiSize)) return ippStsSizeErr;
  for (int y = 0; y < roiSize.height; ++y) {
    const Ipp8u* s = Row(pSrc, srcStep, y);
    Ipp8u* d = Row(pDst, dstStep, y);
    for (int x = 0; x < roiSize.width; ++x, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  return ippStsNoErr;
}

// The first three of four channels into three; the fourth is dropped.
OSTRAKIT_API ippiCopy_8u_AC4C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadSize(roiSize)) return ippStsSizeErr;
  for (int y = 0; y < roiSize.height; ++y) {
    const Ipp8u* s = Row(pSrc, srcStep, y);
    Ipp8u* d = Row(pDst, dstStep, y);
    for (int x = 0; x < roiSize.width; ++x, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  return ippStsNoErr;
}

OSTRAKIT_API ippiCopyConstBorder_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                        int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                        int leftBorderWidth, const Ipp8u value[3]) {
  return CopyBorder<3>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth,
                       value, false);
}

OSTRAKIT_API ippiCopyConstBorder_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                        int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                        int leftBorderWidth, const Ipp8u value[4]) {
  return CopyBorder<4>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth,
                       value, false);
}

OSTRAKIT_API ippiCopyReplicateBorder_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                            int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                            int leftBorderWidth) {
  return CopyBorder<3>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth,
                       nullptr, true);
}

OSTRAKIT_API ippiCopyReplicateBorder_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                            int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                            int leftBorderWidth) {
  return CopyBorder<4>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth,
                       nullptr, true);
}
