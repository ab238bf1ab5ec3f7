/*
 * Draws antialiased lines, discs, rings, arcs, glows and rounded rectangles into the bitmap. The
 * round shapes and lines work row by row: they clip their bounds, measure each pixel's distance
 * from the centre or segment, turn it into coverage where 256 is full, and blend the colour with
 * it. The vector helpers at the top do the square roots, exponentials and roundings over work
 * arrays the size of one row or column. Rounded rectangles are put together from plain fills plus
 * FillCircleAA at the corners, with ClipRect narrowed to one corner square at a time and put back
 * afterwards. Drawing thus depends on the bitmap's current ClipRect and BlendMode, which the
 * shapes share.
 */
#include "graphics/aa_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/pixel_kernels.h"
#include "runtime/audio_renderer.h"
#include "runtime/dsp_ipp.h"
#include "runtime/helpers.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTiny = 1.0f / 1024.0f;   // 2^-10, the smallest inner radius of a ring
// A vertical distance no larger than this counts as none: DrawLineAA then treats the line as
// horizontal, and DrawArcAA uses 65536 in place of 1 / fy, so neither divides by zero.
constexpr float kFlat = 1.0f / 65536.0f;  // 2^-16
// A work array of floats, its length rounded up to a multiple of Align.
struct TWork {
  std::vector<float> V;
  // The length is at least one full block: N = 5 with Align 4 gives 8 floats, and N = 0 gives 4.
  // Loops still run over the caller's own count, not the padded length.
  explicit TWork(int N, int Align = 4) : V(static_cast<std::size_t>((std::max(N, 1) + Align - 1) / Align * Align)) {}
  float* data() { return V.data(); }
  float& operator[](int i) { return V[static_cast<std::size_t>(i)]; }
};

// Vector primitives of the signal-processing library; plain loops when the
// library is not bound (nothing else differs).
void VSqrt(const float* Src, float* Dst, int N, bool Large) {
  if (N <= 0) return;
  // Large picks the variant with 21 accurate bits instead of 11. Callers ask for it from a radius
  // of 256 on, where an error in the 11th bit would already be a visible part of a pixel. Src and
  // Dst may be the same array, and the callers here rely on that.
  auto fn = Large ? ippsSqrt_32f_A21 : ippsSqrt_32f_A11;
  if (fn) {
    fn(Src, Dst, N);
    return;
  }
  for (int i = 0; i < N; ++i) Dst[i] = std::sqrt(Src[i]);
}

void VExp(const float* Src, float* Dst, int N) {
  if (N <= 0) return;
  if (ippsExp_32f_A11) {
    ippsExp_32f_A11(Src, Dst, N);
    return;
  }
  for (int i = 0; i < N; ++i) Dst[i] = std::exp(Src[i]);
}

void VAtan(const float* Src, float* Dst, int N) {
  if (N <= 0) return;
  if (ippsAtan_32f_A11) {
    ippsAtan_32f_A11(Src, Dst, N);
    return;
  }
  for (int i = 0; i < N; ++i) Dst[i] = std::atan(Src[i]);
}

// Round to nearest (ties to even) into integers; NaN becomes 0.
void VRound(float* Src, std::int32_t* Dst, int N) {
  // Src is written to, because NaNs are zeroed in place before either conversion runs.
  if (N <= 0) return;
  for (int i = 0; i < N; ++i)
    if (std::isnan(Src[i])) Src[i] = 0;
  if (ippsConvert_32f32s_Sfs) {
    ippsConvert_32f32s_Sfs(Src, Dst, N, ippRndNear, 0);
    return;
  }
  // Converting a float outside the int range is undefined, so the fallback clamps first;
  // 2147483520 is the largest float below 2^31.
  for (int i = 0; i < N; ++i)
    Dst[i] = static_cast<std::int32_t>(std::clamp(std::nearbyint(Src[i]), -2147483648.0f, 2147483520.0f));
}

// The bounds of a round shape of extents EX, EY about (CX, CY), clipped.
bool RoundBounds(const TDIB& D, float CX, float CY, float EX, float EY, RECT& R) {
  // Right and bottom are exclusive, so the callers' loops stop one pixel before them. On false the
  // callers draw nothing.
  R = RECT{RoundInt(CX - EX) + 1, RoundInt(CY - EY) + 1, RoundInt(CX + EX), RoundInt(CY + EY)};
  return D.ClipToRect(R);
}

// Every byte equal: a grey whose intensity the add mode can add directly.
bool IsGrey(TPixelARGB C) {
  // The alpha byte counts as well: 0x80808080 is grey here, 0xFF808080 is not.
  const std::uint32_t b = C & 0xFF;
  return C == (b | (b << 8) | (b << 16) | (b << 24));
}

// The shapes test their float arguments with this first, since a NaN would slip through checks
// such as Radius <= 0 and then reach the conversions to int.
bool Usable(float V) { return std::isfinite(V); }

}  // namespace

// ---- Lines

void TDIB::DrawLineAA(float X1, float Y1, float X2, float Y2, float Width, TPixelARGB Color, std::uint32_t Trim,
                      float Opacity) {
  // Width acts as half the stroke's thickness: coverage is Width minus the distance to the
  // segment, at most 1. With Width 2 and Opacity 1, a pixel 1.25 away gets 0.75 * 256 = 192.
  if (!Usable(X1) || !Usable(Y1) || !Usable(X2) || !Usable(Y2) || !Usable(Width) || !Usable(Opacity)) return;
  if (Width <= 0 || Opacity <= 0) return;
  const float O = Opacity * 256;
  // Trimming moves each end toward the other, never past the middle.
  {
    // Bits 8-15 of Trim shorten the start and bits 24-31 the end, with 255 meaning one whole
    // Width. With Width 10 a byte of 51 moves that end by 10 * 51 / 255 = 2 pixels. A line of zero
    // length has no direction and is left alone.
    const float dx = X2 - X1, dy = Y2 - Y1;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len > 0) {
      const float ux = dx / len, uy = dy / len;
      const float ts = std::min(Width * static_cast<float>((Trim >> 8) & 0xFF) / 255.0f, len * 0.5f);
      const float te = std::min(Width * static_cast<float>((Trim >> 24) & 0xFF) / 255.0f, len * 0.5f);
      X1 += ux * ts, Y1 += uy * ts;
      X2 -= ux * te, Y2 -= uy * te;
    }
  }
  const float B = Width + 0.5f;
  RECT r{RoundInt(std::min(X1, X2) - B) + 1, RoundInt(std::min(Y1, Y2) - B) + 1, RoundInt(std::max(X1, X2) + B),
         RoundInt(std::max(Y1, Y2) + B)};
  if (!ClipToRect(r)) return;
  const int lastCol = r.right - 1;  // the right edge taken as inclusive
  const float dx = X2 - X1, dy = Y2 - Y1;
  const float len2 = dx * dx + dy * dy;
  const bool flat = std::fabs(dy) <= kFlat;
  float w = 0, L = 0;
  if (!flat) {
    // The centre of the stroke moves w columns for each row, and L is how far the stroke reaches
    // sideways from it within a row. At 45 degrees a Width of 2 gives L of about 2.83.
    w = dx / dy;
    // |sin| of the direction angle atan2(dx, dy) + 3 pi / 2 is |dy| / length.
    float theta = std::atan2(dx, dy) + 4.71238898038469f;
    if (theta > 2 * kPi) theta -= 2 * kPi;
    const float s = std::fabs(std::sin(theta));
    L = s > 0 ? Width / s : Width;
  }
  TWork dist(r.right - r.left + 1);
  std::vector<std::int32_t> alpha(dist.V.size());
  for (int y = r.top; y < r.bottom; ++y) {
    float s, span;
    if (flat) {
      s = std::min(X1, X2) - Width;
      span = std::fabs(dx) + 2 * Width;
    } else {
      // The span runs from half a pixel inside the stroke's left edge to half a pixel inside its
      // right one. For a vertical line at X1 = 10 with Width 2 it is 8.5 to 11.5, which takes in
      // columns 9 to 11, the ones with coverage above zero.
      s = X1 - L - Y1 * w + 0.5f + static_cast<float>(y) * w;
      span = 2 * L - 1;
    }
    const int x0 = std::max(RoundInt(s), static_cast<int>(r.left));
    const int x1 = std::min(RoundInt(s + span), lastCol);
    const int n = x1 - x0 + 1;
    // Near the ends, a row's span can lie wholly outside the clipped bounds.
    if (n <= 0) continue;
    const float fy = static_cast<float>(y) - Y1;
    for (int i = 0; i < n; ++i) {
      const float fx = static_cast<float>(x0 + i) - X1;
      // P places the pixel along the segment. Between the ends the distance is perpendicular,
      // cross squared over len2; beyond them it is the distance to the nearer end, which makes
      // round caps. The first branch needs 0 < P <= len2, so len2 is never zero in the division,
      // and a line of zero length comes out as a dot.
      const float P = fx * dx + fy * dy;
      float d2;
      if (P > 0 && P <= len2) {
        const float cross = fx * dy - fy * dx;
        d2 = cross * cross / len2;
      } else {
        const float ex = static_cast<float>(x0 + i) - X2, ey = static_cast<float>(y) - Y2;
        d2 = std::min(fx * fx + fy * fy, ex * ex + ey * ey);
      }
      dist[i] = d2;
    }
    VSqrt(dist.data(), dist.data(), n, false);
    for (int i = 0; i < n; ++i) dist[i] = std::min((Width - dist[i]) * O, O);
    VRound(dist.data(), alpha.data(), n);
    for (int i = 0; i < n; ++i) {
      const int a = alpha[static_cast<std::size_t>(i)];
      // An Opacity above 1 can take the value past 256, so full coverage is tested with >=. Values
      // of zero or less lie outside the stroke and are skipped.
      if (a >= 256)
        SetPixel(x0 + i, y, Color);
      else if (a > 0)
        BlendPixel(x0 + i, y, Color, a);
    }
  }
}

// ---- Discs and rings

void TDIB::FillCircleAA(float CX, float CY, float Inner, float Radius, TPixelARGB Color, float Opacity) {
  // Inner 0 gives a full disc, a larger Inner a ring. Of the two methods below, one computes every
  // pixel of the bounds and the other only the pixels near the edges.
  if (!Usable(CX) || !Usable(CY) || !Usable(Inner) || !Usable(Radius) || !Usable(Opacity)) return;
  if (Radius <= 0 || Opacity <= 0) return;
  const float O = Opacity * 256;
  RECT b;
  if (!RoundBounds(*this, CX, CY, Radius + 0.5f, Radius + 0.5f, b)) return;
  const float R2 = Radius * Radius;
  // (R2 - d2) / (2 * Radius) is close to Radius - d near the rim and saves a square root per
  // pixel. For Radius 10 and d = 9.5 it gives 9.75 / 20 = 0.4875 instead of 0.5.
  const float halfInvR = 0.5f / Radius;
  const int cols = b.right - b.left;

  // Rings with Inner up to 0.8 of Radius go through the row method, and so does a negative Inner.
  // For Radius 10, Inner 8 is handled here, while Inner 9 (9 * 1.25 = 11.25) and Inner 0 take the
  // edge method.
  if (!(Inner == 0 || Inner * 1.25f > Radius)) {
    // Row method: the coverage of every pixel of the bounds.
    const float r = std::max(Inner - 1, kTiny);
    TWork cov(cols, 8);
    for (int y = b.top; y < b.bottom; ++y) {
      const float dy = static_cast<float>(y) - CY;
      for (int i = 0; i < cols; ++i) {
        const float dx = static_cast<float>(b.left + i) - CX;
        const float d2 = dx * dx + dy * dy;
        float c = std::min((R2 - d2) * halfInvR, 1.0f);
        // The inner edge rises from 0 at Inner - 1 to about 1 at Inner. Deeper in the hole the
        // factor is negative, and the clamp below turns the product into zero. An Inner of 1 or
        // less leaves no hole, so the shape is filled; FrameRoundRect relies on this for frames
        // wider than their corner.
        if (Inner > 1) c *= std::min((d2 - r * r) * 0.5f / r, 1.0f);
        cov[i] = c;
      }
      for (int i = 0; i < cols; ++i) {
        // This method truncates the coverage, whereas the edge method below rounds it.
        const float a = std::max(cov[i], 0.0f) * O;
        BlendPixel(b.left + i, y, Color, std::min(static_cast<int>(a), 256));
      }
    }
    return;
  }

  // Large-disc method: edge pixels per row, the interior as a rectangle.
  const bool ring = Inner != 0;
  // For a disc r marks the fully covered interior, one pixel inside the rim; for a ring it is
  // where the inner edge starts.
  const float r = ring ? std::max(Inner - 1, kTiny) : Radius - 1;
  const float r2 = r * r;
  const bool large = Radius >= 256;
  const int rows = b.bottom - b.top;
  TWork xo(rows), xi(rows);
  for (int k = 0; k < rows; ++k) {
    const float dy = static_cast<float>(b.top + k) - CY;
    // xo and xi become the half widths of the outer and inner circle on each row. Rows that miss a
    // circle get 0 rather than the root of a negative number.
    xo[k] = std::max(R2 - dy * dy, 0.0f);
    xi[k] = std::max(r2 - dy * dy, 0.0f);
  }
  VSqrt(xo.data(), xo.data(), rows, large);
  VSqrt(xi.data(), xi.data(), rows, large);
  // C splits each row at the centre: the left edge ends at or before it and the right edge starts
  // at or after it, so no pixel is blended twice.
  const int C = std::min(std::max(RoundInt(CX), static_cast<int>(b.left)), static_cast<int>(b.right));
  const int fill = std::min(RoundInt(O), 256);
  std::vector<std::int32_t> alpha;
  TWork cov(cols, 8);
  // Blends the columns from x0 up to but not including x1. The range must stay within the bounds,
  // because cov holds just one row of them.
  auto edge = [&](int y, float dy, int x0, int x1) {
    const int n = x1 - x0;
    if (n <= 0) return;
    for (int i = 0; i < n; ++i) {
      const float dx = static_cast<float>(x0 + i) - CX;
      const float d2 = dx * dx + dy * dy;
      float c = std::min((R2 - d2) * halfInvR, 1.0f) * O;
      if (ring) c *= std::min((d2 - r2) * 0.5f / r, 1.0f);
      cov[i] = std::min(std::max(c, 0.0f), 256.0f);
    }
    alpha.resize(static_cast<std::size_t>(n));
    VRound(cov.data(), alpha.data(), n);
    for (int i = 0; i < n; ++i) BlendPixel(x0 + i, y, Color, alpha[static_cast<std::size_t>(i)]);
  };
  for (int k = 0; k < rows; ++k) {
    const int y = b.top + k;
    const float dy = static_cast<float>(y) - CY;
    // The half pixel on either side makes the edge ranges a little too wide rather than too
    // narrow; surplus pixels get their true coverage, be it zero or full. With RoundInt going to
    // the nearest integer, CX 10.2, Radius 5 and dy 0 give left edge pixels 6 and 7, interior 8 to
    // 13 and right edge pixels 14 and 15.
    const float o = xo[k] + 0.5f, in = xi[k] - 0.5f;
    const int l0 = std::max(RoundInt(CX - o), static_cast<int>(b.left));
    const int l1 = std::min(RoundInt(CX - in) + 1, C);
    const int r0 = std::max(RoundInt(CX + in), C);
    const int r1 = std::min(RoundInt(CX + o) + 1, static_cast<int>(b.right));
    edge(y, dy, l0, l1);
    // Only a disc has its middle filled; for a ring this stretch is the hole. The fill must start
    // where the left edge stopped and end where the right one begins, or translucent colours would
    // show a seam.
    if (!ring && r0 > l1) FillRectAlpha(RECT{std::max(l1, static_cast<int>(b.left)), y, r0, y + 1}, Color, fill);
    edge(y, dy, r0, r1);
  }
}

// Draws the disc once for each of three channels, with the centre at CX - 1/3, CX and CX + 1/3.
// The blend mode is DIBBlend_Normal afterwards whatever it was before, so a caller that uses
// another mode has to set it again.
void TDIB::FillCircleLCD(float CX, float CY, float Inner, float Radius, TPixelARGB Color, float Opacity) {
  SetBlendMode(DIBBlend_Channel);
  for (int ch = 0; ch < 3; ++ch) {
    Channel = static_cast<std::uint32_t>(ch);
    FillCircleAA(static_cast<float>(CX - 0.3333333333333333 + ch * 0.3333333333333333), CY, Inner, Radius, Color,
                 Opacity);
  }
  SetBlendMode(DIBBlend_Normal);
}

// Each pixel's opacity is an angular value a times a radial coverage c. The flags shape a in a
// fixed order: angle, negative bias, square, bump, positive bias, centre fade, radial wave. Moving
// a step changes the picture, as most of them are not linear.
void TDIB::DrawArcAA(float CX, float CY, float Inner, float Radius, TPixelARGB Color, float Opacity, int Periods,
                     std::uint32_t Flags, float StartAngle, float RadialFreq, float RadialAmp, float Bias) {
  if (!Usable(CX) || !Usable(CY) || !Usable(Inner) || !Usable(Radius) || !Usable(Opacity) || !Usable(StartAngle) ||
      !Usable(RadialFreq) || !Usable(RadialAmp) || !Usable(Bias))
    return;
  if (Radius <= 0 || Opacity <= 0) return;
  const float O = Opacity * 256;
  RECT b;
  if (!RoundBounds(*this, CX, CY, Radius + 0.5f, Radius + 0.5f, b)) return;
  if (!(Flags & AAArc_AxisAngle)) StartAngle += 4.71238898038469f;
  // A bias of -1 or less leaves nothing of the angular value.
  const bool dead = Bias <= -1;
  // A negative bias cuts off the low part of the angular value and stretches the rest so that 1
  // stays 1. With Bias -0.5, K is 2: 0.75 becomes 0.5 and 0.4 becomes 0. K = 0 means that this
  // step is skipped.
  const float K = Bias < 0 && !dead ? 1 / (Bias + 1) : 0;
  const bool ring = Inner > 0;
  const float r = std::max(Inner - 1, kTiny);
  const float R2 = Radius * Radius, r2 = r * r;
  const bool large = Radius >= 256;
  const bool addGrey = BlendMode == DIBBlend_Add && BitCount == 32 && IsGrey(Color);
  const int cols = b.right - b.left;
  TWork dx(cols), dy(cols), a(cols), d(cols), t(cols);
  std::vector<std::int32_t> alpha(dx.V.size());

  auto span = [&](int y, int x0, int x1) {
    const int n = x1 - x0;
    if (n <= 0) return;
    const float fy = static_cast<float>(y) - CY;
    for (int i = 0; i < n; ++i) {
      dx[i] = static_cast<float>(x0 + i) - CX;
      dy[i] = fy;
      d[i] = dx[i] * dx[i] + fy * fy;
    }
    VSqrt(d.data(), d.data(), n, large);
    // On the row through the centre 1 / fy would be infinite, and at dx = 0 the product would be
    // NaN. With 65536 the arctangent still comes out near a quarter turn to either side, and 0 at
    // the centre itself.
    const float inv = std::fabs(fy) < kFlat ? 65536.0f : 1 / fy;
    if (Flags & AAArc_AxisAngle) {
      // Measures the angle from the vertical axis, the same in all four quadrants: 0 on the axis,
      // atan(1) * 2 / pi = 0.5 on the diagonals, close to 1 on the horizontal axis. StartAngle and
      // Periods have no effect in this mode.
      for (int i = 0; i < n; ++i) t[i] = dx[i] * dx[i] * inv * inv;
      VAtan(t.data(), a.data(), n);
      for (int i = 0; i < n; ++i) a[i] *= 0.63661977f;
    } else {
      for (int i = 0; i < n; ++i) t[i] = dx[i] * inv;
      VAtan(t.data(), a.data(), n);
      // The arctangent covers only half a turn, so rows above and below the centre get different
      // offsets. Before StartAngle is added, the angle is pi / 2 straight above the centre, pi to
      // the left and 3 pi / 2 below, and it joins up at 0 and 2 pi on the right.
      const float quadrant = fy >= 0 ? 4.71238898038469f : 1.5707963267948966f;
      for (int i = 0; i < n; ++i) a[i] += quadrant + StartAngle;
      // The factor turns a full turn of 2 pi into Periods.
      TriangleShape(a.data(), a.data(), static_cast<std::uint32_t>(n),
                    static_cast<float>(Periods / (2 * 3.14159265358979323846)), 1.0f);
      if (!(Flags & AAArc_Linear))
        for (int i = 0; i < n; ++i) a[i] *= a[i];
    }
    if (dead)
      for (int i = 0; i < n; ++i) a[i] = 0;
    if (K != 0)
      for (int i = 0; i < n; ++i) a[i] = std::max(a[i] + Bias, 0.0f) * K;
    if (Flags & AAArc_Square)
      for (int i = 0; i < n; ++i) a[i] *= a[i];
    if (Flags & AAArc_Bump) BumpShape(a.data(), a.data(), static_cast<std::uint32_t>(n));
    if (Bias > 0)
      for (int i = 0; i < n; ++i) a[i] += Bias;
    if (Flags & AAArc_CentreFade)
      for (int i = 0; i < n; ++i) {
        // The factor is 0 at the centre, 0.75 at half the radius and 1 at the rim.
        const float q = 1 - d[i] / Radius;
        a[i] *= 1 - q * q;
      }
    if (Flags & AAArc_Radial) {
      // The wave goes into t, not d, because the coverage below still needs the distances.
      TriangleShape(d.data(), t.data(), static_cast<std::uint32_t>(n), RadialFreq * 0.5f, RadialAmp);
      for (int i = 0; i < n; ++i) a[i] *= 1 - t[i];
    }
    for (int i = 0; i < n; ++i) {
      // Coverage comes from the true distance here: with Inner 5 and Radius 10, d = 4.5 gives 0.5
      // and d = 9.25 gives 0.75.
      float c = ring ? std::min(d[i] + 1 - Inner, 1.0f) * std::min(Radius - d[i], 1.0f) * O
                     : std::min((Radius - d[i]) * O, O);
      // Written as a negated test so that a NaN becomes 0 too.
      if (!(c > 0)) c = 0;
      t[i] = std::min(a[i] * c, 256.0f);
    }
    VRound(t.data(), alpha.data(), n);
    if (addGrey) {
      // The row is written through its address, so x0 and n must already lie within the clipped
      // bounds, as the spans passed in below do.
      auto* row = reinterpret_cast<TPixelARGB*>(PixelAddr(x0, y));
      AddIntensityRow32(row, row, n, alpha.data());
      return;
    }
    for (int i = 0; i < n; ++i)
      if (alpha[static_cast<std::size_t>(i)] > 0) BlendPixel(x0 + i, y, Color, alpha[static_cast<std::size_t>(i)]);
  };

  const int C = std::min(std::max(RoundInt(CX), static_cast<int>(b.left)), static_cast<int>(b.right));
  for (int y = b.top; y < b.bottom; ++y) {
    const float fy = static_cast<float>(y) - CY;
    float o = std::max(R2 - fy * fy, 0.0f), in = std::max(r2 - fy * fy, 0.0f);
    VSqrt(&o, &o, 1, large);
    VSqrt(&in, &in, 1, large);
    o += 0.5f;
    in -= 0.5f;
    // Without a hole one span covers the row. A ring uses two that skip the hole; on rows above or
    // below it, in is -0.5 and both spans meet at C, leaving no gap.
    if (!ring) {
      span(y, std::max(RoundInt(CX - o), static_cast<int>(b.left)),
           std::min(RoundInt(CX + o) + 1, static_cast<int>(b.right)));
    } else {
      const int l1 = std::min(RoundInt(CX - in) + 1, C);
      span(y, std::max(RoundInt(CX - o), static_cast<int>(b.left)), l1);
      span(y, std::max(RoundInt(CX + in), C), std::min(RoundInt(CX + o) + 1, static_cast<int>(b.right)));
    }
  }
}

// ---- Glows

void TDIB::DrawGlowAA(float CX, float CY, float Inner, float Radius, TPixelARGB Color, float Opacity, float Spread) {
  // Opacity falls from full at Inner to zero at Radius, along a straight line or along a curve
  // bent by Spread.
  if (!Usable(CX) || !Usable(CY) || !Usable(Inner) || !Usable(Radius) || !Usable(Opacity) || !Usable(Spread)) return;
  if (Radius - Inner <= 0 || Opacity <= 0) return;
  // A spread of -1 or less has no exponential; 0 is its linear limit.
  if (Spread <= -1) return;
  const float O = Opacity * 256;
  RECT b;
  if (!RoundBounds(*this, CX, CY, Radius + 0.5f, Radius + 0.5f, b)) return;
  const bool linear = Spread == 0;
  // The ramp f becomes ((Spread + 1)^f - 1) / Spread, computed as exp(f * B). The ends stay at 0
  // and 1; with Spread 3 the middle, f = 0.5, drops to (2 - 1) / 3 = 0.33.
  const float B = linear ? 0 : std::log(Spread + 1);
  const float k = 1 / (Radius - Inner);
  const int cols = b.right - b.left;
  TWork d(cols), f(cols);
  std::vector<std::int32_t> alpha(d.V.size());
  for (int y = b.top; y < b.bottom; ++y) {
    const float dy = static_cast<float>(y) - CY;
    for (int i = 0; i < cols; ++i) {
      const float dx = static_cast<float>(b.left + i) - CX;
      d[i] = dx * dx + dy * dy;
    }
    VSqrt(d.data(), d.data(), cols, Radius >= 256);
    for (int i = 0; i < cols; ++i) f[i] = (Radius - d[i]) * k;
    if (!linear) {
      for (int i = 0; i < cols; ++i) f[i] *= B;
      VExp(f.data(), f.data(), cols);
      for (int i = 0; i < cols; ++i) f[i] = (f[i] - 1) / Spread;
    }
    for (int i = 0; i < cols; ++i) {
      // Fades the inner edge over one pixel: 0.5 at d = Inner - 0.5. Closer to the centre e turns
      // negative, and beyond Radius f does, so those pixels fail the test for a positive alpha.
      // Within Inner the ramp exceeds 1, hence the cap on f.
      const float e = std::min(d[i] - Inner + 1, 1.0f);
      f[i] = std::min(std::min(f[i], 1.0f) * e * O, 256.0f);
    }
    VRound(f.data(), alpha.data(), cols);
    for (int i = 0; i < cols; ++i)
      if (alpha[static_cast<std::size_t>(i)] > 0) BlendPixel(b.left + i, y, Color, alpha[static_cast<std::size_t>(i)]);
  }
}

void TDIB::DrawGlowEllipse(float CX, float CY, float RX, float Aspect, TPixelARGB Color, float Opacity, float Spread) {
  if (!Usable(CX) || !Usable(CY) || !Usable(RX) || !Usable(Aspect) || !Usable(Opacity) || !Usable(Spread)) return;
  if (RX <= 0 || Aspect <= 0 || Opacity <= 0 || Spread <= -1) return;
  // RY serves only for the bounds. The shape comes from dividing dy by Aspect, which turns the
  // ellipse into a circle of radius RX: with RX 10 and Aspect 0.5, a pixel 5 rows below the centre
  // counts as 10 away and gets 0.
  const float RY = RX * Aspect;
  const float O = Opacity * 256;
  RECT b;
  if (!RoundBounds(*this, CX, CY, RX + 0.5f, RY + 0.5f, b)) return;
  const bool linear = Spread == 0;
  const float B = linear ? 0 : std::log(Spread + 1);
  const bool addGrey = BlendMode == DIBBlend_Add && BitCount == 32 && IsGrey(Color);
  const float grey = static_cast<float>(Color & 0xFF);
  const int cols = b.right - b.left;
  TWork d(cols), f(cols);
  std::vector<std::int32_t> value(d.V.size());
  for (int y = b.top; y < b.bottom; ++y) {
    const float dy = (static_cast<float>(y) - CY) / Aspect;
    for (int i = 0; i < cols; ++i) {
      const float dx = static_cast<float>(b.left + i) - CX;
      d[i] = dx * dx + dy * dy;
    }
    VSqrt(d.data(), d.data(), cols, RX >= 256);
    for (int i = 0; i < cols; ++i) f[i] = 1 - d[i] / RX;
    if (!linear) {
      for (int i = 0; i < cols; ++i) f[i] *= B;
      VExp(f.data(), f.data(), cols);
      for (int i = 0; i < cols; ++i) f[i] = (f[i] - 1) / Spread;
    }
    for (int i = 0; i < cols; ++i) {
      const float fi = std::min(f[i], 1.0f);
      // For the add path the value is the intensity itself, 0 to 255, so it includes the grey
      // level: Opacity 0.5 and grey 200 give 100 at the centre. Otherwise it is a blend weight
      // where 256 is full.
      f[i] = addGrey ? std::min(fi * Opacity * grey, 255.0f) : std::min(fi * O, 256.0f);
    }
    VRound(f.data(), value.data(), cols);
    if (addGrey) {
      auto* row = reinterpret_cast<TPixelARGB*>(PixelAddr(b.left, y));
      AddIntensityRow32(row, row, cols, value.data());
      continue;
    }
    for (int i = 0; i < cols; ++i)
      if (value[static_cast<std::size_t>(i)] >= 1) BlendPixel(b.left + i, y, Color, value[static_cast<std::size_t>(i)]);
  }
}

// The reverse of a glow: opacity rises from zero at Inner towards Radius, then fades out over the
// last pixel.
void TDIB::DrawSoftDisc(float CX, float CY, float Inner, float Radius, TPixelARGB Color, float Opacity, bool Squared) {
  if (!Usable(CX) || !Usable(CY) || !Usable(Inner) || !Usable(Radius) || !Usable(Opacity)) return;
  if (Radius - Inner <= 0 || Opacity <= 0) return;
  const float O = Opacity * 256;
  RECT b;
  if (!RoundBounds(*this, CX, CY, Radius + 0.5f, Radius + 0.5f, b)) return;
  const float k = 1 / (Radius - Inner);
  const int cols = b.right - b.left;
  TWork d(cols);
  std::vector<std::int32_t> alpha(d.V.size());
  for (int y = b.top; y < b.bottom; ++y) {
    const float dy = static_cast<float>(y) - CY;
    for (int i = 0; i < cols; ++i) {
      const float dx = static_cast<float>(b.left + i) - CX;
      d[i] = dx * dx + dy * dy;
    }
    VSqrt(d.data(), d.data(), cols, Radius >= 256);
    for (int i = 0; i < cols; ++i) {
      // Inside Inner the ring is empty, also when the ramp is raised to the
      // 4th power (which would turn the negative ramp positive).
      float t = std::max((d[i] - Inner) * k, 0.0f);
      // Despite its name the flag raises the ramp to the 4th power: halfway out, at Opacity 1, the
      // value drops from 128 to 16.
      if (Squared) t = t * t * t * t;
      d[i] = std::min(t * std::min(Radius - d[i], 1.0f) * O, 256.0f);
    }
    VRound(d.data(), alpha.data(), cols);
    for (int i = 0; i < cols; ++i) {
      const int a = alpha[static_cast<std::size_t>(i)];
      if (a >= 256)
        SetPixel(b.left + i, y, Color);
      else if (a > 0)
        BlendPixel(b.left + i, y, Color, a);
    }
  }
}

// ---- Rectangles

void TDIB::FillRectAA(float Left, float Top, float Right, float Bottom, TPixelARGB Color, int Alpha, int Table) {
  if (!Usable(Left) || !Usable(Top) || !Usable(Right) || !Usable(Bottom)) return;
  // Keep the fixed-point values far from overflow.
  auto fixed = [](float v) {
    // The result has 8 fraction bits. The clamp keeps the product near 1.02e9, below the int limit
    // of about 2.15e9.
    return static_cast<int>(std::nearbyint(std::clamp(v, -4.0e6f, 4.0e6f) * 256.0f - 0.4999999701976776f));
  };
  const int nl = fixed(Left), nt = fixed(Top), nr = fixed(Right), nb = fixed(Bottom);
  // An empty rectangle has no coverage; the single-column weight below
  // (left + right) and 255 would wrap round to a full pixel for it.
  if (nr <= nl || nb <= nt) return;
  const int L0 = nl >> 8, T0 = nt >> 8, R0 = nr >> 8, B0 = nb >> 8;
  // The weights say how much of the outermost columns and rows is covered. Left = 2.25 gives nl =
  // 576, so L0 = 2 and wl = 255 - 64 = 191; Right = 5.5 gives R0 = 5 and wr = 128.
  int wl = 255 - (nl & 255), wt = 255 - (nt & 255), wr = nr & 255, wb = nb & 255;
  // When both edges fall in one column, their weights merge into wl and wr is cleared. From 2.25
  // to 2.75 that is (191 + 192) & 255 = 127, about half a pixel. Rows work the same way.
  if (R0 < L0 + 1) wl = (wl + wr) & 255, wr = 0;
  if (B0 < T0 + 1) wt = (wt + wb) & 255, wb = 0;
  const int table = std::clamp(Table, 0, 3);
  // Table selects one of four coverage curves. Both indexes are clamped so that the lookup stays
  // inside the table.
  auto alphaOf = [&](int w) { return EdgeCoverage[table][std::clamp(w, 0, 256)] * Alpha >> 8; };
  FillRectAlpha(RECT{L0 + 1, T0 + 1, R0, B0}, Color, Alpha);
  const RECT& c = ClipRect;
  const bool colL = c.left <= L0 && L0 < c.right, colR = c.left <= R0 && R0 < c.right;
  const bool rowT = c.top <= T0 && T0 < c.bottom, rowB = c.top <= B0 && B0 < c.bottom;
  if (colL) FillRectAlpha(RECT{L0, T0 + 1, L0 + 1, B0}, Color, alphaOf(wl));
  if (colR) FillRectAlpha(RECT{R0, T0 + 1, R0 + 1, B0}, Color, alphaOf(wr));
  if (rowT) FillRectAlpha(RECT{L0 + 1, T0, R0, T0 + 1}, Color, alphaOf(wt));
  if (rowB) FillRectAlpha(RECT{L0 + 1, B0, R0, B0 + 1}, Color, alphaOf(wb));
  // A corner pixel is covered by the product of its two weights, for example 191 * 128 >> 8 = 95.
  // It is drawn only if both its column and its row lie inside ClipRect.
  auto corner = [&](bool col, bool row, int x, int y, int wh, int wv) {
    if (!col || !row) return;
    const int a = alphaOf((wh * wv) >> 8);
    if (a > 0) BlendPixel(x, y, Color, std::min(a, 256));
  };
  corner(colL, rowT, L0, T0, wl, wt);
  // If top and bottom share a row, or left and right a column, the first corner already holds the
  // merged weight, so the others are left out.
  corner(colL, rowB && B0 != T0, L0, B0, wl, wb);
  corner(colR && R0 != L0, rowT, R0, T0, wr, wt);
  corner(colR && R0 != L0, rowB && B0 != T0, R0, B0, wr, wb);
}

namespace {

// The four corner squares of a rounded rectangle with their disc centres.
struct TCorner {
  RECT Square;
  float CX, CY;
};

// The order is top left, top right, bottom left, bottom right; the callers' flag arrays and their
// tests on k depend on it. The extra -1 on the right and bottom mirrors the centres in pixels: for
// columns 0 to 19 and r = 4 they are 4 and 15, each 4 from its outer column.
void Corners(const RECT& R, int r, TCorner Out[4]) {
  Out[0] = TCorner{RECT{R.left, R.top, R.left + r, R.top + r}, static_cast<float>(R.left + r),
                   static_cast<float>(R.top + r)};
  Out[1] = TCorner{RECT{R.right - r, R.top, R.right, R.top + r}, static_cast<float>(R.right - r - 1),
                   static_cast<float>(R.top + r)};
  Out[2] = TCorner{RECT{R.left, R.bottom - r, R.left + r, R.bottom}, static_cast<float>(R.left + r),
                   static_cast<float>(R.bottom - r - 1)};
  Out[3] = TCorner{RECT{R.right - r, R.bottom - r, R.right, R.bottom}, static_cast<float>(R.right - r - 1),
                   static_cast<float>(R.bottom - r - 1)};
}

int CornerRadius(const RECT& R, int Radius) {
  const int w = R.right - R.left, h = R.bottom - R.top;
  // Half the shorter side is the limit, so that corner squares cannot overlap: a 20 by 7 rectangle
  // with Radius 9 gets 3. Negative radii become 0.
  return std::max(0, std::min(Radius, std::min(w, h) / 2));
}

// Colour of the vertical gradient at Row, on the scale (row - top + 1) / (H + 1).
TPixelARGB GradientAt(TPixelARGB C1, TPixelARGB C2, const RECT& R, int Row) {
  // Neither end colour is reached exactly: with three rows t is 1/4, 1/2 and 3/4. All four bytes
  // are blended, alpha included.
  const float t = static_cast<float>(Row - R.top + 1) / static_cast<float>(R.bottom - R.top + 1);
  TPixelARGB out = 0;
  for (int k = 0; k < 4; ++k) {
    const float a = static_cast<float>((C1 >> (8 * k)) & 0xFF), b = static_cast<float>((C2 >> (8 * k)) & 0xFF);
    const int v = std::clamp(RoundInt(a + (b - a) * t), 0, 255);
    out |= static_cast<TPixelARGB>(v) << (8 * k);
  }
  return out;
}

}  // namespace

void TDIB::FillRoundRect(const RECT& Rect, int Radius, TPixelARGB Color, int Alpha, bool RoundTL, bool RoundTR,
                         bool RoundBL, bool RoundBR) {
  const RECT& R = Rect;
  if (R.right <= R.left || R.bottom <= R.top || Alpha <= 0) return;
  const int r = CornerRadius(R, Radius);
  // The three fills form a cross without overlap, leaving out just the corner squares; an overlap
  // would show as soon as Alpha is translucent.
  FillRectAlpha(RECT{R.left, R.top + r, R.right, R.bottom - r}, Color, Alpha);
  FillRectAlpha(RECT{R.left + r, R.top, R.right - r, R.top + r}, Color, Alpha);
  FillRectAlpha(RECT{R.left + r, R.bottom - r, R.right - r, R.bottom}, Color, Alpha);
  if (r == 0) return;
  TCorner c[4];
  Corners(R, r, c);
  const bool round[4] = {RoundTL, RoundTR, RoundBL, RoundBR};
  const RECT saved = ClipRect;
  for (int k = 0; k < 4; ++k) {
    // The clip keeps each disc to its own quarter, as a whole disc would spill over the fills
    // already drawn. It is restored outside the if, so the next corner starts from the saved clip
    // even when this one was not visible.
    if (IntersectClipRect(c[k].Square, DIBClip_Surface)) {
      if (round[k])
        FillCircleAA(c[k].CX, c[k].CY, 0, static_cast<float>(r + 1), Color, static_cast<float>(Alpha) / 256.0f);
      else
        FillRectAlpha(c[k].Square, Color, Alpha);
    }
    SetClipRect(saved, DIBClip_Surface);
  }
}

void TDIB::FillRoundRectGradient(const RECT& Rect, int Radius, TPixelARGB Color1, TPixelARGB Color2, int Alpha,
                                 bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR) {
  const RECT& R = Rect;
  if (R.right <= R.left || R.bottom <= R.top || Alpha <= 0) return;
  const int r = CornerRadius(R, Radius);
  FillRectGradient(RECT{R.left + r, R.top, R.right - r, R.bottom}, Color1, Color2, Alpha, 1);
  if (r == 0) return;
  // The side bands continue the middle column's colours row for row.
  const TPixelARGB top = GradientAt(Color1, Color2, R, R.top + r);
  const TPixelARGB bottom = GradientAt(Color1, Color2, R, R.bottom - r);
  // When the corners take up the full height there are no side bands.
  if (R.bottom - r > R.top + r) {
    const TPixelARGB last = GradientAt(Color1, Color2, R, R.bottom - r - 1);
    FillRectGradient(RECT{R.left, R.top + r, R.left + r, R.bottom - r}, top, last, Alpha, 0);
    FillRectGradient(RECT{R.right - r, R.top + r, R.right, R.bottom - r}, top, last, Alpha, 0);
  }
  TCorner c[4];
  Corners(R, r, c);
  const bool round[4] = {RoundTL, RoundTR, RoundBL, RoundBR};
  const RECT saved = ClipRect;
  for (int k = 0; k < 4; ++k) {
    if (IntersectClipRect(c[k].Square, DIBClip_Surface)) {
      if (round[k]) {
        // A disc takes one colour, so rounded corners do not follow the gradient: the upper two
        // use the colour of row top + r, the lower two that of row bottom - r. Square corners get
        // their own gradient instead.
        FillCircleAA(c[k].CX, c[k].CY, 0, static_cast<float>(r + 1), k < 2 ? top : bottom,
                     static_cast<float>(Alpha) / 256.0f);
      } else {
        const RECT& s = c[k].Square;
        FillRectGradient(s, GradientAt(Color1, Color2, R, s.top), GradientAt(Color1, Color2, R, s.bottom - 1), Alpha,
                         0);
      }
    }
    SetClipRect(saved, DIBClip_Surface);
  }
}

void TDIB::FrameRoundRect(const RECT& Rect, int Radius, int Width, TPixelARGB Color, int Alpha, bool RoundTL,
                          bool RoundTR, bool RoundBL, bool RoundBR) {
  const RECT& R = Rect;
  const int L = R.left, T = R.top, Rr = R.right, B = R.bottom;
  const int v = std::min(B - T, Rr - L);
  if (v <= 0 || Alpha <= 0) return;
  // A rectangle one pixel thick is all frame. This comes before the Width test, so it is drawn
  // even with Width 0.
  if (v == 1) {
    FillRectAlpha(R, Color, Alpha);
    return;
  }
  // A frame without width has nothing to draw (its corner rings would still
  // show a pixel-wide ring).
  if (Width <= 0) return;
  const int r = std::min(std::max(Radius, 0), v / 2);
  // Side bands start m rows in, and the top and bottom bands between the corners are n deep. With
  // r = 2 and Width 5, the sides start at row 5, rows 0 and 1 are filled between the corners, and
  // the block for r < Width fills rows 2 to 4 across the full width.
  const int m = std::max(r, Width), n = std::min(r, Width);
  FillRectAlpha(RECT{L, T + m, std::min(Rr, L + Width), B - m}, Color, Alpha);
  FillRectAlpha(RECT{std::max(L, Rr - Width), T + m, Rr, B - m}, Color, Alpha);
  FillRectAlpha(RECT{L + r, T, Rr - r, std::min(B, T + n)}, Color, Alpha);
  FillRectAlpha(RECT{L + r, std::max(T, B - n), Rr - r, B}, Color, Alpha);
  if (r < Width) {
    FillRectAlpha(RECT{L, T + n, Rr, std::min(B, T + Width)}, Color, Alpha);
    FillRectAlpha(RECT{L, std::max(T, B - Width), Rr, B - n}, Color, Alpha);
  }
  if (r <= 0) return;
  TCorner c[4];
  Corners(R, r, c);
  const bool round[4] = {RoundTL, RoundTR, RoundBL, RoundBR};
  const RECT saved = ClipRect;
  for (int k = 0; k < 4; ++k) {
    if (IntersectClipRect(c[k].Square, DIBClip_Surface)) {
      if (round[k]) {
        // The ring is Width thick with its outer radius at r + 1. Once Width reaches r + 1 the
        // inner radius is zero or negative, and FillCircleAA fills the corner solid.
        FillCircleAA(c[k].CX, c[k].CY, static_cast<float>(r + 1 - Width), static_cast<float>(r + 1), Color,
                     static_cast<float>(Alpha) / 256.0f);
      } else {
        // Two bands along the outer edges of the square.
        const RECT& s = c[k].Square;
        // A frame wider than the corner must not leave the square.
        const int w = std::min(Width, r);
        const bool left = k == 0 || k == 2, top = k < 2;
        FillRectAlpha(top ? RECT{s.left, s.top, s.right, s.top + w} : RECT{s.left, s.bottom - w, s.right, s.bottom},
                      Color, Alpha);
        FillRectAlpha(left ? RECT{s.left, s.top, s.left + w, s.bottom} : RECT{s.right - w, s.top, s.right, s.bottom},
                      Color, Alpha);
      }
    }
    SetClipRect(saved, DIBClip_Surface);
  }
}
