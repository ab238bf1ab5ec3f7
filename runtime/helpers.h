// The small routines every painter and control shares (module AllTools):
// colour arithmetic on packed 32-bit colours, rectangle and point arithmetic,
// 64-bit integer helpers, a few string and file helpers, and the shared
// floating-point constants. Painters in many places must produce the same
// pixels from the same inputs, so each routine is exact; every "round" is to
// the nearest integer with ties to even.
//
// Threads: the routines keep no state and may run on any thread ([any]).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>

#include "vcl/system.h"
#include "win/types.h"

// ---------------------------------------------------------------------------
// Colour types. Three byte orders meet in the GUI; each has its own name so a
// swap shows in the code:
// - TWinColor: the GUI classes' colour value 0x00BBGGRR (red in byte 0, blue
//   in byte 2; byte 3 carries alpha or flag bits). Every routine of this
//   module works on this order.
// - TPixelARGB: a DIB pixel 0xAARRGGBB (blue in byte 0), premultiplied.
// - TVectorABGR: the vector renderer's colour 0xAABBGGRR, a TWinColor with an
//   alpha byte on top.
using TWinColor = std::uint32_t;
using TPixelARGB = std::uint32_t;
using TVectorABGR = std::uint32_t;

// Four 16-bit lanes, one per colour byte, byte 0 in the low word.
using TColorWords = std::uint64_t;

// [any] V rounded to the nearest integer, ties to even (V within the int range).
inline int RoundInt(double V) { return static_cast<int>(std::nearbyint(V)); }

// [any] C with its red and blue bytes exchanged and the rest kept: a colour
// with an alpha byte (0xAABBGGRR, as the vector renderer takes it) as a DIB
// pixel (0xAARRGGBB), and back.
constexpr std::uint32_t SwapRedBlue(std::uint32_t C) {
  return (C & 0xFF00FF00u) | ((C & 0xFF) << 16) | ((C >> 16) & 0xFF);
}
// [any] A TWinColor as an opaque DIB pixel: red and blue exchanged, alpha 0xFF.
constexpr TPixelARGB WinColorToPixel(TWinColor C) { return 0xFF000000u | SwapRedBlue(C); }
// [any] A TWinColor (its low three bytes) as the vector renderer's colour
// with the alpha byte Alpha (0..255).
constexpr TVectorABGR ColorWithAlpha(TWinColor C, std::uint32_t Alpha = 0xFF) { return (C & 0xFFFFFF) | (Alpha << 24); }

// 0x1FFFFFFF means "no colour" in the GUI classes.
constexpr TWinColor clNoColor = 0x1FFFFFFF;

struct TColorShades {
  TWinColor Color;
  TWinColor Dark;
  TWinColor Light;
  float Amount;
};

// [any] (R x 19595 + G x 38470 + B x 7471) shr 16, 0..255.
int ColorLuminance(TWinColor C);
// [any] R, G and B each + Amount, saturated to 0..255; byte 3 unchanged (a
// negative Amount darkens).
TWinColor LightenColor(TWinColor C, int Amount);
// [any] R, G and B each (x Factor) shr 8, at most 255; byte 3 unchanged.
// Factor 0..32767.
TWinColor ScaleColor(TWinColor C, int Factor);
// [any] All four bytes (x Factor) shr 8, at most 255. Factor 0..32767.
TWinColor ScaleColorAlpha(TWinColor C, int Factor);
// [any] Four lanes (byte x Factor) shr 8, unsaturated.
TColorWords ScaleColorToWords(TWinColor C, int Factor);
// [any] Four lanes byte x Factor (the low 16 bits of each product).
TColorWords MulColorToWords(TWinColor C, int Factor);
// [any] Per channel C2 + floor((C1 - C2) x Weight / 256), saturated; byte 3
// from C2. Weight 256 gives C1, 0 gives C2; up to 2047 extrapolates.
TWinColor BlendColors(TWinColor C1, TWinColor C2, int Weight);
// [any] Darker and lighter variants of C by its luminance times the amounts.
void GetColorShades(TWinColor C, TWinColor& Dark, TWinColor& Light, int DarkAmount, int LightAmount);
// [any] Fills Shades from Color: the shade amount is Color's luminance sum
// times Amount over 2^24; Dark and Light are Color moved by it.
void InitColorShades(TColorShades& Shades, TWinColor Color, int Amount);
// [any] Shades.Color lightened by round(Shades.Amount x Factor).
TWinColor ShadeColor(const TColorShades& Shades, float Factor);
// [any] C darkened so that its luminance is at most the smaller of
// lum(C) x (256 - A) / 256 and lum(Ref) x (256 - B) / 256; byte 3 of the
// result is 0xFF. A bound above lum(C) leaves C as it is.
TWinColor DarkenForContrast(TWinColor C, TWinColor Ref, int A, int B);
// [any] Hue, lightness and saturation of C, each 0..1.
void ColorToHLS(TWinColor C, float& H, float& L, float& S);
// [any] The colour of H, L, S (each 0..1); byte 3 is 0.
TWinColor HLSToColor(float H, float L, float S);
// [any] The hue of Tint at the lightness of Color, with the saturation of
// Tint limited to MaxSat.
TWinColor TintColor(TWinColor Color, TWinColor Tint, float MaxSat);

// ---------------------------------------------------------------------------
// Rectangles (right and bottom exclusive) and points. No routine normalises;
// all work in place unless a result is returned.

// [any] A.left < B.right, B.left < A.right, A.top < B.bottom, B.top < A.bottom.
bool RectsOverlap(const RECT& A, const RECT& B);
// [any] R.left <= P.x < R.right and R.top <= P.y < R.bottom.
bool PointInRect(const RECT& R, POINT P);
// [any] left >= right or top >= bottom.
bool RectIsEmpty(const RECT& R);
// [any]
void ClearPoint(POINT& P);
// [any]
void ClearRect(RECT& R);
// [any]
void InitPoint(POINT& P, int X, int Y);
// [any]
void InitRect(RECT& R, int Left, int Top, int Right, int Bottom);
// [any] Moves R by DX, DY.
void ShiftRect(RECT& R, int DX, int DY);
// [any] left - DX, top - DY, right + DX, bottom + DY.
void ExpandRect(RECT& R, int DX, int DY);
// [any] ExpandRect(R, D, D).
void ExpandRectBy(RECT& R, int D);
// [any] Limits each edge to Bounds; an empty result collapses to its
// top-left corner (right := left, bottom := top).
void ClipRectTo(RECT& R, const RECT& Bounds);
// [any] Swaps left with top and right with bottom.
void TransposeRect(RECT& R);
// [any] Each coordinate := Num x coordinate div Den, truncating. Den = 0
// leaves R unchanged.
void ScaleRect(RECT& R, int Num, int Den);
// [any] Magnetic snapping of a dragged rectangle to one neighbour: Moving is
// where the drag would put the rectangle, Snapped (in/out) where it goes,
// Other the neighbour; DistX, DistY (in/out) are the snapping distances, and
// each snap lowers them, so later calls snap only to closer edges.
void SnapRect(RECT& Snapped, const RECT& Moving, const RECT& Other, int& DistX, int& DistY);

// Point and rectangle records over a floating-point type.
template <typename T>
struct TPointA {
  T X, Y;
};
template <typename T>
struct TRectA {
  T Left, Top, Right, Bottom;
};

// ---------------------------------------------------------------------------
// Numbers, strings, memory.

// [any] Min <= Value <= Max.
bool IsInRange(std::int64_t Value, std::int64_t Min, std::int64_t Max);
// [any] A x B div C with a 128-bit product; the quotient truncates toward
// zero. A quotient beyond 64 bits, or C = 0, saturates to the 64-bit limit of
// the result's sign (0 when A x B is 0).
std::int64_t MulDiv64(std::int64_t A, std::int64_t B, std::int64_t C);
// [any] atan2(Y, X) + 3 pi/2, wrapped into 0 .. 2 pi: 3 pi/2 along +X, pi
// along -Y.
float VectorAngle(float Y, float X);
// [any] Zeroes Size bytes at P through the bound signal-processing library.
void FillZero(void* P, std::intptr_t Size);
// [gui] Opens a text file for reading; true when it opened (the stream stays
// open for the caller), else the stream is closed and false returned.
bool OpenTextForRead(std::ifstream& F, const UnicodeString& FileName);
// [any] Returns the text before the first "," of S (all of S when there is
// none) and removes it and the comma from S.
UnicodeString NextToken(UnicodeString& S);
// [any] Index of the first entry equal to S (exact), -1 when absent.
int IndexOfString(const UnicodeString& S, std::span<const UnicodeString> List);
// [any] Appends the path delimiter to a non-empty path that does not end in
// one ("/" or "\"); an empty path stays empty.
void AddBackslash(UnicodeString& Path);

// An allocated block and its size. Free releases it and clears both.
struct TGrowBuffer {
  void* Ptr = nullptr;
  std::intptr_t Size = 0;

  // [any] Makes the block at least NewSize bytes; the contents are
  // not kept when it is reallocated. Returns the block.
  void* Grow(std::intptr_t NewSize);
  // [any]
  void Free();
};

// ---------------------------------------------------------------------------
// Shared constants.

inline constexpr float fPi = 3.14159265358979323846f;
inline constexpr float f2Pi = 6.28318530717958647692f;
inline constexpr float fPiHalf = 1.57079632679489661923f;
inline constexpr float fHalf = 0.5f;
inline constexpr float fThird = 1.0f / 3.0f;
inline constexpr float fQuarter = 0.25f;
inline constexpr float fEighth = 0.125f;
inline constexpr float fTenth = 0.1f;
inline constexpr float fHundredth = 0.01f;
inline constexpr float f1By128 = 1.0f / 128.0f;
inline constexpr float f1By256 = 1.0f / 256.0f;
inline constexpr float fOne = 1.0f;
inline constexpr float fFour = 4.0f;
inline constexpr float f1By255 = 1.0f / 255.0f;

// Four-lane vector constants for the SSE kernels.
alignas(16) inline constexpr float v4One[4] = {1.0f, 1.0f, 1.0f, 1.0f};
alignas(16) inline constexpr float v4Two[4] = {2.0f, 2.0f, 2.0f, 2.0f};
alignas(16) inline constexpr float v4F256[4] = {256.0f, 256.0f, 256.0f, 256.0f};
alignas(16) inline constexpr float v4MinusHalf[4] = {-0.49999997f, -0.49999997f, -0.49999997f, -0.49999997f};
alignas(16) inline constexpr float v4Ramp[4] = {0.0f, 0.25f, 0.5f, 0.75f};
alignas(16) inline constexpr std::uint32_t v4AbsMask[4] = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
alignas(16) inline constexpr std::uint32_t v4Mask000000FF[4] = {0xFF, 0xFF, 0xFF, 0xFF};
alignas(16) inline constexpr std::uint32_t v4Mask00FF00FF[4] = {0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF};
alignas(16) inline constexpr std::uint32_t v4Words00010001[4] = {0x00010001, 0x00010001, 0x00010001, 0x00010001};

// 1/sqrt(2) and 1/sqrt(3) as 1.0 / std::sqrt(x) gives them in 64-bit
// floating point (written out so they hold before any module has started).
inline constexpr double InvSqrt2 = 0x1.6a09e667f3bccp-1;
inline constexpr double InvSqrt3 = 0x1.279a74590331dp-1;
