/*
 * Provides small helpers for colours, rectangles, numbers, strings and memory that work on their
 * arguments; TGrowBuffer is the one that keeps state between calls. The colour functions split a
 * packed value into bytes, change each channel and pack it again, mostly clamped to 0..255.
 * LightenColor is the common last step of the shade functions, while TintColor goes through the
 * HLS conversions and back. FillZero calls into the signal-processing library, so it needs LoadIPP
 * to have bound the pointers first.
 */
#include "runtime/helpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

#include "runtime/dsp_ipp.h"
#include "vcl/sysutils.h"

namespace {

// Red sits in the lowest byte, then green, then blue; RGBOf packs in the same order and leaves the
// top byte zero.
constexpr int RedOf(TWinColor C) { return C & 0xFF; }
constexpr int GreenOf(TWinColor C) { return (C >> 8) & 0xFF; }
constexpr int BlueOf(TWinColor C) { return (C >> 16) & 0xFF; }
// Returns the top byte still in its place, ready to be OR-ed onto an RGBOf result.
constexpr TWinColor Byte3(TWinColor C) { return C & 0xFF000000u; }
constexpr int Sat(int V) { return V < 0 ? 0 : (V > 255 ? 255 : V); }
constexpr TWinColor RGBOf(int r, int g, int b) {
  return static_cast<TWinColor>(r) | (static_cast<TWinColor>(g) << 8) | (static_cast<TWinColor>(b) << 16);
}
// The weights add up to 65536, so the sum is luminance in 16.16 fixed point: white gives 255 *
// 65536.
constexpr std::int64_t LumSum(TWinColor C) { return RedOf(C) * 19595 + GreenOf(C) * 38470 + BlueOf(C) * 7471; }

// Round to nearest, ties to even, limited to the int range.
int RoundToInt(float V) {
  float r = std::nearbyint(V);
  // The negated comparison also catches NaN, which becomes 0; converting NaN or an out-of-range
  // float to int would be undefined.
  if (!(r > -2147483648.0f)) return std::isnan(r) ? 0 : INT_MIN;
  if (r >= 2147483648.0f) return INT_MAX;
  return static_cast<int>(r);
}

// The bound block primitive takes an int length; larger blocks go in pieces.
constexpr std::size_t kMaxBlock = std::size_t{1} << 30;

}  // namespace

// ---------------------------------------------------------------------------
// Colours.

int ColorLuminance(TWinColor C) { return static_cast<int>(LumSum(C) >> 16); }

// Adds Amount to the three colour channels and keeps the top byte; 200 with an Amount of 100 stops
// at 255, and a negative Amount darkens down to 0.
TWinColor LightenColor(TWinColor C, int Amount) {
  // Amount is a 16-bit quantity for every caller; wider values saturate the
  // same way instead of wrapping.
  const std::int64_t a = Amount;
  auto ch = [a](int v) { return static_cast<int>(std::clamp<std::int64_t>(v + a, 0, 255)); };
  return Byte3(C) | RGBOf(ch(RedOf(C)), ch(GreenOf(C)), ch(BlueOf(C)));
}

// Factor is 8.8 fixed point with 256 as unity: channel 200 becomes 100 at 128 and saturates at 255
// at 384. The top byte is kept.
TWinColor ScaleColor(TWinColor C, int Factor) {
  auto ch = [Factor](int v) { return Sat((v * Factor) >> 8); };
  return Byte3(C) | RGBOf(ch(RedOf(C)), ch(GreenOf(C)), ch(BlueOf(C)));
}

// Same scaling as ScaleColor, but the top byte is scaled along with the colour channels.
TWinColor ScaleColorAlpha(TWinColor C, int Factor) {
  TWinColor out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= static_cast<TWinColor>(Sat((static_cast<int>((C >> shift) & 0xFF) * Factor) >> 8)) << shift;
  return out;
}

// Spreads the four bytes over four 16-bit lanes, lowest byte in the lowest lane. Nothing saturates
// here: 255 at Factor 512 gives 510, which the wider lane can hold.
TColorWords ScaleColorToWords(TWinColor C, int Factor) {
  TColorWords out = 0;
  for (int i = 0; i < 4; ++i) {
    const int v = static_cast<int>((C >> (8 * i)) & 0xFF);
    out |= static_cast<TColorWords>(static_cast<std::uint16_t>((v * Factor) >> 8)) << (16 * i);
  }
  return out;
}

// Leaves out the shift, so each lane holds the full product with eight fraction bits. Factors from
// 0 to 257 fit (255 * 257 = 65535); beyond that the lane keeps just the low 16 bits.
TColorWords MulColorToWords(TWinColor C, int Factor) {
  TColorWords out = 0;
  for (int i = 0; i < 4; ++i) {
    const int v = static_cast<int>((C >> (8 * i)) & 0xFF);
    out |= static_cast<TColorWords>(static_cast<std::uint16_t>(v * Factor)) << (16 * i);
  }
  return out;
}

// Moves from C2 towards C1: Weight 0 gives C2 and 256 gives the channels of C1, while the top byte
// comes from C2 in either case.
TWinColor BlendColors(TWinColor C1, TWinColor C2, int Weight) {
  // The shift of a negative difference floors, as the blend requires.
  auto ch = [Weight](int a, int b) {
    // With a = 0, b = 1 and Weight 128 the shift yields -1 and the result is 0; a division would
    // truncate to 0 and leave 1.
    const std::int64_t d = (static_cast<std::int64_t>(a - b) * Weight) >> 8;
    return static_cast<int>(std::clamp<std::int64_t>(b + d, 0, 255));
  };
  return Byte3(C2) | RGBOf(ch(RedOf(C1), RedOf(C2)), ch(GreenOf(C1), GreenOf(C2)), ch(BlueOf(C1), BlueOf(C2)));
}

// Makes the steps proportional to C's luminance, as x is luminance / 256. White with a DarkAmount
// of 64 gives 63.75, rounded to 64 levels; black stays unchanged in both shades.
void GetColorShades(TWinColor C, TWinColor& Dark, TWinColor& Light, int DarkAmount, int LightAmount) {
  const float x = static_cast<float>(LumSum(C)) / 16777216.0f;
  Dark = LightenColor(C, -RoundToInt(x * static_cast<float>(DarkAmount)));
  Light = LightenColor(C, RoundToInt(x * static_cast<float>(LightAmount)));
}

void InitColorShades(TColorShades& Shades, TWinColor Color, int Amount) {
  // The product is taken in 64 bits: bright colours with an amount above 128
  // would overflow 32.
  const float amount = static_cast<float>(LumSum(Color) * Amount) / 16777216.0f;
  const int steps = RoundToInt(amount);
  Shades.Color = Color;
  Shades.Dark = LightenColor(Color, -steps);
  Shades.Light = LightenColor(Color, steps);
  // Stored unrounded, so that ShadeColor rounds once, after applying its factor.
  Shades.Amount = amount;
}

// Factor -1 reproduces Shades.Dark, 0 the base colour and 1 Shades.Light; values between or beyond
// interpolate or extrapolate.
TWinColor ShadeColor(const TColorShades& Shades, float Factor) {
  return LightenColor(Shades.Color, RoundToInt(Shades.Amount * Factor));
}

// Subtracts one amount from all channels, aiming for a luminance A/256 below C's own or B/256
// below Ref's, whichever is darker. The result is opaque whatever C's top byte was.
TWinColor DarkenForContrast(TWinColor C, TWinColor Ref, int A, int B) {
  // Luminance times 16384.
  const std::int64_t D = RedOf(C) * 4899 + GreenOf(C) * 9617 + BlueOf(C) * 1868;
  const std::int64_t X = RedOf(Ref) * 4899 + GreenOf(Ref) * 9617 + BlueOf(Ref) * 1868;
  const std::int64_t M = std::min(D * 256 - D * A, X * 256 - X * B);
  // A bound above C's own luminance (a negative A) means nothing to remove.
  const std::int64_t excess = std::max<std::int64_t>(D * 256 - M, 0);
  // The excess is luminance times 2^22. For white C and Ref with A = 0 and B = 64 it is 63.75
  // levels, cut to 63, so each channel ends at 192.
  const int K = static_cast<int>(std::min<std::int64_t>(excess >> 22, 255));
  return (LightenColor(C, -K) & 0x00FFFFFFu) | 0xFF000000u;
}

void ColorToHLS(TWinColor C, float& H, float& L, float& S) {
  const float k = f1By255;
  const float r = static_cast<float>(RedOf(C)) * k, g = static_cast<float>(GreenOf(C)) * k,
              b = static_cast<float>(BlueOf(C)) * k;
  const float mx = std::max(r, std::max(g, b));
  const float mn = std::min(r, std::min(g, b));
  L = (mx + mn) * 0.5f;
  // Greys have no hue; leaving here also keeps the divisions by d below away from zero.
  if (mx == mn) {
    H = 0.0f;
    S = 0.0f;
    return;
  }
  const float d = mx - mn;
  S = L < 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
  const float dr = ((mx - r) / 6.0f + d / 2.0f) / d;
  const float dg = ((mx - g) / 6.0f + d / 2.0f) / d;
  const float db = ((mx - b) / 6.0f + d / 2.0f) / d;
  if (r == mx)
    H = db - dg;
  else if (g == mx)
    H = dr - db + fThird;
  else
    H = dg - dr + 2.0f / 3.0f;
  // A red with more blue than green comes out negative: channels 1, 0, 0.5 give -1/12, which wraps
  // to 11/12.
  if (H < 0.0f) H += 1.0f;
  if (H > 1.0f) H -= 1.0f;
}

namespace {

// Value of one channel at hue position t: it rises from V1 to V2 over the first sixth, holds until
// one half, falls back until two thirds and then stays at V1. It wraps once, so t must lie within
// -1..2.
float HueToValue(float V1, float V2, float t) {
  if (t < 0.0f) t += 1.0f;
  if (t > 1.0f) t -= 1.0f;
  if (t < 1.0f / 6.0f) return V1 + (V2 - V1) * 6.0f * t;
  if (t < 0.5f) return V2;
  if (t < 2.0f / 3.0f) return V1 + (V2 - V1) * (2.0f / 3.0f - t) * 6.0f;
  return V1;
}

// value x 255, rounded, kept within the byte so it cannot spill into the next.
int ToByte(float V) { return Sat(RoundToInt(V * 255.0f)); }

}  // namespace

TWinColor HLSToColor(float H, float L, float S) {
  // Written as a negation so that a NaN saturation also ends up in the grey branch.
  if (!(S > 0.0f)) {
    const int v = ToByte(L);
    return RGBOf(v, v, v);
  }
  // v2 is the largest and v1 the smallest channel value, with L as their mean: L = 0.25 and S =
  // 0.5 give 0.375 and 0.125.
  const float v2 = L <= 0.5f ? L * (1.0f + S) : L + S - L * S;
  const float v1 = 2.0f * L - v2;
  return RGBOf(ToByte(HueToValue(v1, v2, H + fThird)), ToByte(HueToValue(v1, v2, H)),
               ToByte(HueToValue(v1, v2, H - fThird)));
}

// Takes hue and saturation from Tint, the latter capped at MaxSat, and lightness from Color. A
// grey Tint therefore yields a grey, and the top byte of the result is zero.
TWinColor TintColor(TWinColor Color, TWinColor Tint, float MaxSat) {
  float h, l, s, th, tl, ts;
  ColorToHLS(Color, h, l, s);
  ColorToHLS(Tint, th, tl, ts);
  return HLSToColor(th, l, std::min(ts, MaxSat));
}

// ---------------------------------------------------------------------------
// Rectangles and points.

bool RectsOverlap(const RECT& A, const RECT& B) {
  // Strict comparisons: rectangles that merely share an edge do not overlap. A zero-width
  // rectangle strictly inside another does count.
  return A.left < B.right && B.left < A.right && A.top < B.bottom && B.top < A.bottom;
}

// Left and top belong to the rectangle, right and bottom do not, so neighbours sharing an edge
// never both claim a point.
bool PointInRect(const RECT& R, POINT P) { return R.left <= P.x && P.x < R.right && R.top <= P.y && P.y < R.bottom; }

bool RectIsEmpty(const RECT& R) { return R.left >= R.right || R.top >= R.bottom; }

void ClearPoint(POINT& P) { P = POINT{0, 0}; }

void ClearRect(RECT& R) { R = RECT{0, 0, 0, 0}; }

void InitPoint(POINT& P, int X, int Y) { P = POINT{X, Y}; }

void InitRect(RECT& R, int Left, int Top, int Right, int Bottom) { R = RECT{Left, Top, Right, Bottom}; }

void ShiftRect(RECT& R, int DX, int DY) {
  R.left += DX;
  R.right += DX;
  R.top += DY;
  R.bottom += DY;
}

// Negative amounts shrink, and nothing stops the edges from crossing; RectIsEmpty reports such a
// rectangle as empty.
void ExpandRect(RECT& R, int DX, int DY) {
  R.left -= DX;
  R.top -= DY;
  R.right += DX;
  R.bottom += DY;
}

void ExpandRectBy(RECT& R, int D) { ExpandRect(R, D, D); }

void ClipRectTo(RECT& R, const RECT& Bounds) {
  R.left = std::max(R.left, Bounds.left);
  R.top = std::max(R.top, Bounds.top);
  R.right = std::min(R.right, Bounds.right);
  R.bottom = std::min(R.bottom, Bounds.bottom);
  // Without an intersection the edges would cross, so both sizes collapse to zero: 0..10 clipped
  // to 20..30 becomes 20..20.
  if (RectIsEmpty(R)) {
    R.right = R.left;
    R.bottom = R.top;
  }
}

void TransposeRect(RECT& R) {
  std::swap(R.left, R.top);
  std::swap(R.right, R.bottom);
}

// Scales each edge by itself, so rectangles that shared an edge still share it afterwards. The
// product is 64-bit and the quotient truncates towards zero; a zero Den leaves R alone.
void ScaleRect(RECT& R, int Num, int Den) {
  if (Den == 0) return;
  auto scale = [Num, Den](LONG v) { return static_cast<LONG>(static_cast<std::int64_t>(Num) * v / Den); };
  R.left = scale(R.left);
  R.top = scale(R.top);
  R.right = scale(R.right);
  R.bottom = scale(R.bottom);
}

// Shifts Snapped so that an edge meets one of Other, measuring distances on Moving. DistX and
// DistY go in as the snap limits and come back as the distances reached, so when the same
// variables are passed for several rectangles, only a closer one can still displace an earlier
// snap.
void SnapRect(RECT& Snapped, const RECT& Moving, const RECT& Other, int& DistX, int& DistY) {
  RECT zone = Other;
  ExpandRect(zone, DistX, DistY);
  if (!RectsOverlap(Moving, zone)) return;

  auto dist = [](LONG a, LONG b) { return std::llabs(static_cast<long long>(a) - b); };
  auto shiftX = [&](LONG from, LONG to, long long d) {
    ShiftRect(Snapped, to - from, 0);
    DistX = static_cast<int>(d);
  };
  auto shiftY = [&](LONG from, LONG to, long long d) {
    ShiftRect(Snapped, 0, to - from);
    DistY = static_cast<int>(d);
  };

  // Side by side: snap the vertical edges, then line up tops or bottoms.
  bool snapped = false;
  // With DistX at 10, Moving.left at 104 and Other.right at 100, Snapped.left moves to 100 and
  // DistX drops to 4; later candidates must be nearer than 4.
  if (long long d = dist(Moving.left, Other.right); d < DistX) {
    shiftX(Snapped.left, Other.right, d);
    snapped = true;
  }
  if (long long d = dist(Moving.right, Other.left); d < DistX) {
    shiftX(Snapped.right, Other.left, d);
    snapped = true;
  }
  if (snapped) {
    if (long long d = dist(Moving.top, Other.top); d < DistY) shiftY(Snapped.top, Other.top, d);
    if (long long d = dist(Moving.bottom, Other.bottom); d < DistY) shiftY(Snapped.bottom, Other.bottom, d);
  }

  // One above the other: snap the horizontal edges, then line up lefts or rights.
  snapped = false;
  if (long long d = dist(Moving.top, Other.bottom); d < DistY) {
    shiftY(Snapped.top, Other.bottom, d);
    snapped = true;
  }
  if (long long d = dist(Moving.bottom, Other.top); d < DistY) {
    shiftY(Snapped.bottom, Other.top, d);
    snapped = true;
  }
  if (snapped) {
    if (long long d = dist(Moving.left, Other.left); d < DistX) shiftX(Snapped.left, Other.left, d);
    if (long long d = dist(Moving.right, Other.right); d < DistX) shiftX(Snapped.right, Other.right, d);
  }
}

// ---------------------------------------------------------------------------
// Numbers, strings, memory.

bool IsInRange(std::int64_t Value, std::int64_t Min, std::int64_t Max) { return Min <= Value && Value <= Max; }

// Forms the product in 128 bits, so only the quotient can leave the range, and it is then limited.
// A zero C gives the limit with the product's sign, or 0 for a zero product.
std::int64_t MulDiv64(std::int64_t A, std::int64_t B, std::int64_t C) {
  const __int128 product = static_cast<__int128>(A) * B;
  if (C == 0) return product == 0 ? 0 : (product > 0 ? INT64_MAX : INT64_MIN);
  const __int128 q = product / C;
  if (q > INT64_MAX) return INT64_MAX;
  if (q < INT64_MIN) return INT64_MIN;
  return static_cast<std::int64_t>(q);
}

float VectorAngle(float Y, float X) {
  // The offset moves atan2's range to about 0.5 pi..2.5 pi, so one subtraction is enough. Y = 0, X
  // = 1 gives 1.5 pi and Y = -1, X = 0 gives pi.
  float a = static_cast<float>(std::atan2(static_cast<double>(Y), static_cast<double>(X)) + 1.5 * std::numbers::pi);
  if (a > f2Pi) a -= f2Pi;
  return a;
}

void FillZero(void* P, std::intptr_t Size) {
  auto* d = static_cast<Ipp8u*>(P);
  for (std::intptr_t done = 0; done < Size;) {
    const std::intptr_t n = std::min<std::intptr_t>(kMaxBlock, Size - done);
    ippsZero_8u(d + done, static_cast<int>(n));
    done += n;
  }
}

bool OpenTextForRead(std::ifstream& F, const UnicodeString& FileName) {
  if (F.is_open()) F.close();
  F.clear();
  if (FileExists(FileName)) {
    UnicodeString native = FileName;
    std::replace(native.begin(), native.end(), u'\\', u'/');
    F.open(UTF8Encode(native), std::ios::in);
    if (F.is_open()) return true;
  }
  F.close();
  // Closing a stream that is not open sets its fail bit, so the state is cleared once more.
  F.clear();
  return false;
}

// Cuts the text before the first comma off S. "a,,b" yields "a", an empty token and "b", so loops
// should test S rather than the token for the end.
UnicodeString NextToken(UnicodeString& S) {
  const std::size_t comma = S.find(u',');
  UnicodeString token;
  if (comma == UnicodeString::npos) {
    token.swap(S);
  } else {
    token = S.substr(0, comma);
    S.erase(0, comma + 1);
  }
  return token;
}

// Exact, case-sensitive comparison; among duplicates the first index wins, and -1 means not found.
int IndexOfString(const UnicodeString& S, std::span<const UnicodeString> List) {
  for (std::size_t i = 0; i < List.size(); ++i)
    if (List[i] == S) return static_cast<int>(i);
  return -1;
}

// An empty path stays empty, since a lone delimiter would turn it into the root.
void AddBackslash(UnicodeString& Path) {
  if (!Path.empty() && !IsPathDelimiter(Path.back())) Path += PathDelim;
}

// Does not preserve contents: the old block is freed before the larger one is allocated, so
// earlier pointers become invalid. A smaller request returns the existing block, and a failed
// allocation throws with the buffer left empty.
void* TGrowBuffer::Grow(std::intptr_t NewSize) {
  if (NewSize > Size || !Ptr) {
    Free();
    if (NewSize > 0) {
      Ptr = std::malloc(static_cast<std::size_t>(NewSize));
      if (!Ptr) throw std::bad_alloc();
      Size = NewSize;
    }
  }
  return Ptr;
}

void TGrowBuffer::Free() {
  std::free(Ptr);
  Ptr = nullptr;
  Size = 0;
}
