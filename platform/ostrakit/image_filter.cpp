// Box filter in place. Output pixel (x, y) is the mean of the maskSize pixels
// from (x - anchor.x, y - anchor.y), per channel, rounded to nearest with ties
// to even. The neighbourhood reaches outside the region: the caller provides
// those pixels (the image around the region).
#include <cstring>
#include <vector>

#include "ostrakit/internal.h"

using namespace ostrakit;

namespace {

inline Ipp8u MeanRoundEven(std::uint32_t sum, std::uint32_t n) {
  std::uint32_t q = sum / n;
  const std::uint32_t r = sum - q * n;
  if (2 * r > n || (2 * r == n && (q & 1))) ++q;
  return static_cast<Ipp8u>(q);
}

template <int N>
IppStatus FilterBox(Ipp8u* pSrcDst, int step, IppiSize roi, IppiSize mask, IppiPoint anchor) {
  if (!pSrcDst) return ippStsNullPtrErr;
  if (BadSize(roi)) return ippStsSizeErr;
  if (BadSize(mask)) return ippStsMaskSizeErr;
  if (anchor.x < 0 || anchor.x >= mask.width || anchor.y < 0 || anchor.y >= mask.height) return ippStsAnchorErr;

  // The source is read completely before anything is written.
  const int sw = roi.width + mask.width - 1, sh = roi.height + mask.height - 1;
  const std::size_t rowBytes = static_cast<std::size_t>(sw) * N;
  std::vector<Ipp8u> src(rowBytes * sh);
  const Ipp8u* origin = Row(pSrcDst, step, -anchor.y) - static_cast<std::ptrdiff_t>(anchor.x) * N;
  for (int y = 0; y < sh; ++y) std::memcpy(&src[rowBytes * y], Row(origin, step, y), rowBytes);

  const std::uint32_t n = static_cast<std::uint32_t>(mask.width) * static_cast<std::uint32_t>(mask.height);
  std::vector<std::uint32_t> cols(rowBytes, 0);  // vertical sums over the mask height
  for (int j = 0; j < mask.height; ++j)
    for (std::size_t i = 0; i < rowBytes; ++i) cols[i] += src[rowBytes * j + i];

  const std::size_t spanBytes = static_cast<std::size_t>(mask.width) * N;
  for (int y = 0; y < roi.height; ++y) {
    if (y > 0) {
      const Ipp8u* leaving = &src[rowBytes * (y - 1)];
      const Ipp8u* entering = &src[rowBytes * (y + mask.height - 1)];
      for (std::size_t i = 0; i < rowBytes; ++i) cols[i] += entering[i] - leaving[i];
    }
    Ipp8u* out = Row(pSrcDst, step, y);
    std::uint32_t sum[N] = {};
    for (std::size_t i = 0; i < spanBytes; ++i) sum[i % N] += cols[i];
    for (int x = 0; x < roi.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(x) * N;
      for (int c = 0; c < N; ++c) {
        out[at + c] = MeanRoundEven(sum[c], n);
        if (x + 1 < roi.width) sum[c] += cols[at + spanBytes + c] - cols[at + c];
      }
    }
  }
  return ippStsNoErr;
}

}  // namespace

OSTRAKIT_API ippiFilterBox_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize dstRoiSize, IppiSize maskSize,
                                   IppiPoint anchor) {
  return FilterBox<3>(pSrcDst, srcDstStep, dstRoiSize, maskSize, anchor);
}

OSTRAKIT_API ippiFilterBox_8u_C4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize dstRoiSize, IppiSize maskSize,
                                   IppiPoint anchor) {
  return FilterBox<4>(pSrcDst, srcDstStep, dstRoiSize, maskSize, anchor);
}
