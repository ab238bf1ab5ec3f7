// Resizing with the square-pixel model. Pixel i of a row covers [i, i + 1); a
// source coordinate xs lands at xd = xFactor x xs + xShift in the destination,
// both measured from the images' origins (pSrc and pDst point at pixel (0, 0);
// the regions of interest are positions in those images). Only source pixels
// inside srcRoi (clipped to the image) are read; only destination pixels inside
// dstRoi that the mapped source region reaches are written.
//
// Algorithms, sampled at the destination pixel's centre:
// - nearest neighbour: the source pixel under the centre;
// - linear: the two nearest source pixels on each axis;
// - super-sampling: the mean of the source area that the destination pixel
//   covers (for reduction; for enlargement it is the area under the pixel);
// - Lanczos: the three-lobe windowed sinc over 6 x 6 source pixels.
// Taps beyond the region repeat its edge pixels. Without IPPI_SUBPIXEL_EDGE a
// destination pixel is written when its centre lies in the mapped region; with
// it, every pixel the region touches is written and a partly covered one is
// blended with its old value by the covered fraction.
//
// The work buffer (ippiResizeGetBufSize) holds the tap tables of both axes and
// one intermediate row; it depends only on the sizes of the two regions.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ostrakit/internal.h"

using namespace ostrakit;

namespace {

struct Tap {
  int start;       // first source index (absolute)
  int count;       // consecutive source indices
  int weights;     // offset of the first weight
  float coverage;  // covered fraction of the destination pixel on this axis
};

// Weights an axis may need: super-sampling at most srcLen + 2 per destination
// pixel in total (the footprints tile the source), Lanczos six a pixel.
std::size_t WeightCapacity(int srcLen, int dstLen) {
  return static_cast<std::size_t>(std::max(srcLen + 2 * dstLen + 2, 6 * dstLen + 6));
}

std::size_t AlignUp(std::size_t n) { return (n + 63) & ~std::size_t{63}; }

std::size_t BufferBytes(int srcW, int srcH, int dstW, int dstH, int channels) {
  return AlignUp(sizeof(Tap) * dstW) + AlignUp(sizeof(float) * WeightCapacity(srcW, dstW)) +
         AlignUp(sizeof(Tap) * dstH) + AlignUp(sizeof(float) * WeightCapacity(srcH, dstH)) +
         AlignUp(sizeof(float) * srcW * channels) + 64;
}

bool KnownInterpolation(int interpolation) {
  switch (interpolation & ~IPPI_SUBPIXEL_EDGE) {
    case IPPI_INTER_NN:
    case IPPI_INTER_LINEAR:
    case IPPI_INTER_SUPER:
    case IPPI_INTER_LANCZOS: return true;
    default: return false;
  }
}

// Mapped edges within a hair of a pixel boundary are taken as on it, so that
// exact ratios do not produce slivers of coverage.
double Snap(double v) {
  const double r = std::nearbyint(v);
  return std::fabs(v - r) < 1e-7 ? r : v;
}

double Lanczos3(double x) {
  if (x == 0) return 1;
  if (x <= -3 || x >= 3) return 0;
  const double px = M_PI * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// Plans one axis: which destination indices [d0, d1) are written and, for each,
// its source taps.
class AxisPlan {
 public:
  AxisPlan(Tap* taps, float* weights) : FTaps(taps), FWeights(weights) {}

  // s0..s1: the source range; r0..r1: the destination region.
  void Build(double factor, double shift, int s0, int s1, int r0, int r1, int algo, bool subpixel) {
    const double m0 = Snap(factor * s0 + shift), m1 = Snap(factor * s1 + shift);
    double lo, hi;
    if (subpixel) {
      lo = std::floor(m0);
      hi = std::ceil(m1);
    } else {
      lo = std::ceil(m0 - 0.5);
      hi = std::ceil(m1 - 0.5);
    }
    D0 = static_cast<int>(std::clamp<double>(lo, r0, r1));
    D1 = static_cast<int>(std::clamp<double>(hi, r0, r1));
    if (D1 < D0) D1 = D0;
    FUsed = 0;
    for (int d = D0; d < D1; ++d) {
      Tap& t = FTaps[d - D0];
      t.weights = static_cast<int>(FUsed);
      t.coverage = subpixel ? static_cast<float>(std::clamp(std::min(d + 1.0, m1) - std::max<double>(d, m0), 0.0, 1.0))
                            : 1.0f;
      const double centre = (d + 0.5 - shift) / factor;
      // Index near the source range, safe to convert whatever the shift.
      auto index = [s0, s1](double v) { return static_cast<int>(std::clamp<double>(v, s0 - 8.0, s1 + 8.0)); };
      switch (algo) {
        case IPPI_INTER_NN: Fold(t, s0, s1, index(std::floor(centre)), 1, [](int) { return 1.0; }); break;
        case IPPI_INTER_LINEAR: {
          const double p = centre - 0.5, i0 = std::floor(p), f = p - i0;
          Fold(t, s0, s1, index(i0), 2, [f](int k) { return k == 0 ? 1 - f : f; });
          break;
        }
        case IPPI_INTER_LANCZOS: {
          const double p = centre - 0.5, i0 = std::clamp<double>(std::floor(p), s0 - 8.0, s1 + 8.0);
          Fold(t, s0, s1, static_cast<int>(i0) - 2, 6, [p, i0](int k) { return Lanczos3(p - (i0 - 2 + k)); });
          break;
        }
        case IPPI_INTER_SUPER:
        default: {
          const double a = std::max<double>((d - shift) / factor, s0);
          const double b = std::min<double>((d + 1 - shift) / factor, s1);
          if (!(b > a)) {
            Fold(t, s0, s1, index(std::floor(centre)), 1, [](int) { return 1.0; });
            break;
          }
          const int k0 = static_cast<int>(std::floor(a));
          const int n = std::max(1, static_cast<int>(std::ceil(b)) - k0);
          Fold(t, s0, s1, k0, n, [a, b, k0](int k) {
            const double lo = std::max<double>(a, k0 + k), hi = std::min<double>(b, k0 + k + 1.0);
            return hi > lo ? hi - lo : 0.0;
          });
          break;
        }
      }
    }
  }

  int D0 = 0, D1 = 0;
  const Tap& TapAt(int d) const { return FTaps[d - D0]; }
  const float* WeightsOf(const Tap& t) const { return FWeights + t.weights; }

 private:
  // Taps k0 .. k0 + n - 1 with weight(k); indices outside [s0, s1) fold onto the
  // edge, and the weights are normalised to sum 1.
  template <typename W>
  void Fold(Tap& t, int s0, int s1, int k0, int n, W weight) {
    const int first = std::clamp(k0, s0, s1 - 1), last = std::clamp(k0 + n - 1, s0, s1 - 1);
    t.start = first;
    t.count = last - first + 1;
    float* w = FWeights + FUsed;
    double sum = 0;
    for (int k = 0; k < n; ++k) sum += weight(k);
    for (int i = 0; i < t.count; ++i) w[i] = 0;
    if (sum == 0) {
      w[0] = 1;
    } else {
      for (int k = 0; k < n; ++k) w[std::clamp(k0 + k, s0, s1 - 1) - first] += static_cast<float>(weight(k) / sum);
    }
    FUsed += t.count;
  }

  Tap* FTaps;
  float* FWeights;
  std::size_t FUsed = 0;
};

template <int N>
IppStatus Resize(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep,
                 IppiRect dstRoi, double xFactor, double yFactor, double xShift, double yShift, int interpolation,
                 Ipp8u* pBuffer) {
  if (!pSrc || !pDst || !pBuffer) return ippStsNullPtrErr;
  if (BadSize(srcSize) || srcRoi.width < 1 || srcRoi.height < 1 || dstRoi.width < 1 || dstRoi.height < 1)
    return ippStsSizeErr;
  if (!(xFactor > 0) || !(yFactor > 0) || !std::isfinite(xFactor) || !std::isfinite(yFactor))
    return ippStsResizeFactorErr;
  if (!std::isfinite(xShift) || !std::isfinite(yShift)) return ippStsBadArgErr;
  if (!KnownInterpolation(interpolation)) return ippStsInterpolationErr;

  const int sx0 = std::max(srcRoi.x, 0), sy0 = std::max(srcRoi.y, 0);
  const int sx1 = static_cast<int>(std::min<long long>(static_cast<long long>(srcRoi.x) + srcRoi.width, srcSize.width));
  const int sy1 =
      static_cast<int>(std::min<long long>(static_cast<long long>(srcRoi.y) + srcRoi.height, srcSize.height));
  if (sx1 <= sx0 || sy1 <= sy0) return ippStsWrongIntersectROI;

  const int algo = interpolation & ~IPPI_SUBPIXEL_EDGE;
  const bool subpixel = (interpolation & IPPI_SUBPIXEL_EDGE) != 0;
  const int sw = sx1 - sx0, sh = sy1 - sy0;

  // Carve the buffer the way BufferBytes sized it.
  auto base = (reinterpret_cast<std::uintptr_t>(pBuffer) + 63) & ~std::uintptr_t{63};
  auto take = [&base](std::size_t bytes) {
    void* p = reinterpret_cast<void*>(base);
    base += AlignUp(bytes);
    return p;
  };
  auto* xTaps = static_cast<Tap*>(take(sizeof(Tap) * dstRoi.width));
  auto* xWeights = static_cast<float*>(take(sizeof(float) * WeightCapacity(sw, dstRoi.width)));
  auto* yTaps = static_cast<Tap*>(take(sizeof(Tap) * dstRoi.height));
  auto* yWeights = static_cast<float*>(take(sizeof(float) * WeightCapacity(sh, dstRoi.height)));
  auto* row = static_cast<float*>(take(sizeof(float) * sw * N));

  AxisPlan xs(xTaps, xWeights), ys(yTaps, yWeights);
  xs.Build(xFactor, xShift, sx0, sx1, dstRoi.x, dstRoi.x + dstRoi.width, algo, subpixel);
  ys.Build(yFactor, yShift, sy0, sy1, dstRoi.y, dstRoi.y + dstRoi.height, algo, subpixel);

  for (int yd = ys.D0; yd < ys.D1; ++yd) {
    // Vertical pass into the row (source columns sx0..sx1).
    const Tap& ty = ys.TapAt(yd);
    const float* wy = ys.WeightsOf(ty);
    for (int i = 0; i < sw * N; ++i) row[i] = 0;
    for (int k = 0; k < ty.count; ++k) {
      const Ipp8u* s = Row(pSrc, srcStep, ty.start + k) + static_cast<std::ptrdiff_t>(sx0) * N;
      const float w = wy[k];
      for (int i = 0; i < sw * N; ++i) row[i] += w * s[i];
    }
    // Horizontal pass into the destination pixels.
    Ipp8u* out = Row(pDst, dstStep, yd);
    for (int xd = xs.D0; xd < xs.D1; ++xd) {
      const Tap& tx = xs.TapAt(xd);
      const float* wx = xs.WeightsOf(tx);
      const float* r = row + static_cast<std::ptrdiff_t>(tx.start - sx0) * N;
      const float cov = tx.coverage * ty.coverage;
      Ipp8u* p = out + static_cast<std::ptrdiff_t>(xd) * N;
      for (int c = 0; c < N; ++c) {
        float v = 0;
        for (int k = 0; k < tx.count; ++k) v += wx[k] * r[k * N + c];
        if (cov < 1.0f) v = cov * v + (1.0f - cov) * p[c];
        p[c] = static_cast<Ipp8u>(std::clamp(std::nearbyint(v), 0.0f, 255.0f));
      }
    }
  }
  return ippStsNoErr;
}

}  // namespace

OSTRAKIT_API ippiResizeGetBufSize(IppiRect srcROI, IppiRect dstROI, int nChannel, int interpolation, int* pBufferSize) {
  if (!pBufferSize) return ippStsNullPtrErr;
  if (srcROI.width < 1 || srcROI.height < 1 || dstROI.width < 1 || dstROI.height < 1) return ippStsSizeErr;
  if (nChannel != 1 && nChannel != 3 && nChannel != 4) return ippStsNumChannelsErr;
  if (!KnownInterpolation(interpolation)) return ippStsInterpolationErr;
  const std::size_t bytes = BufferBytes(srcROI.width, srcROI.height, dstROI.width, dstROI.height, nChannel);
  if (bytes > 0x7FFFFFFF) return ippStsSizeErr;
  *pBufferSize = static_cast<int>(bytes);
  return ippStsNoErr;
}

OSTRAKIT_API ippiResizeSqrPixel_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst,
                                       int dstStep, IppiRect dstRoi, double xFactor, double yFactor, double xShift,
                                       double yShift, int interpolation, Ipp8u* pBuffer) {
  return Resize<1>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift, yShift,
                   interpolation, pBuffer);
}

OSTRAKIT_API ippiResizeSqrPixel_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst,
                                       int dstStep, IppiRect dstRoi, double xFactor, double yFactor, double xShift,
                                       double yShift, int interpolation, Ipp8u* pBuffer) {
  return Resize<3>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift, yShift,
                   interpolation, pBuffer);
}

OSTRAKIT_API ippiResizeSqrPixel_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst,
                                       int dstStep, IppiRect dstRoi, double xFactor, double yFactor, double xShift,
                                       double yShift, int interpolation, Ipp8u* pBuffer) {
  return Resize<4>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift, yShift,
                   interpolation, pBuffer);
}
