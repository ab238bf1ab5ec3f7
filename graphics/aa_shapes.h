// Anti-aliased shapes that the surface rasterises itself, without the vector
// renderer: lines, discs and rings (also one colour channel at a time),
// knob rings shaped by angle and radius, soft glows, a linearly shaded ring,
// rectangles with fractional edges and rounded rectangles. They are members
// of TDIB (declared in graphics/dib.h, implemented in aa_shapes.cpp).
//
// Each shape computes a coverage per pixel from the pixel's distance to the
// shape, whole rows at a time with the signal-processing library's float
// primitives, turns it into an alpha on the 0..256 scale and writes through
// the surface's blend-mode routines (SetPixel for a full alpha where a shape
// says so, BlendPixel otherwise), so the blend mode applies to every shape.
// Pixel (x, y) is sampled at its integer coordinates (origin-relative);
// coordinates and radii are floats; Opacity is a float with 1 full (O below
// is Opacity x 256). Round is to nearest with ties to even. Everything is
// clipped by the surface's clip.
//
// - DrawLineAA(X1, Y1, X2, Y2, Width, Color, Trim, Opacity): a line of
//   half-width Width with round ends; Trim bits 8..15 shorten the start and
//   bits 24..31 the end by Width x byte / 255 each (at most half the
//   length). Alpha = round((Width - distance) x O), at most O.
// - FillCircleAA(CX, CY, Inner, Radius, Color, Opacity): a disc of Radius;
//   when Inner > 1 a ring whose inner radius is Inner - 1.
// - FillCircleLCD: the same once per colour channel (blue, green, red at
//   CX - 1/3, CX, CX + 1/3) in one-channel mode; leaves blend mode 0.
// - DrawArcAA(..., Periods, Flags, StartAngle, RadialFreq, RadialAmp, Bias):
//   a disc (Inner 0) or ring whose coverage is shaped by the angle (Periods
//   triangle periods per turn; Flags bit 0 keeps it unsquared, bit 1
//   squares, bit 2 bumps, bit 3 fades toward the centre, bit 4 adds radial
//   stripes, bit 5 uses the angle to the vertical axis instead) and a Bias.
// - DrawGlowAA(CX, CY, Inner, Radius, Color, Opacity, Spread): a ring fading
//   exponentially (Spread > 0; linearly at 0) from Inner out to Radius.
// - DrawGlowEllipse(CX, CY, RX, Aspect, Color, Opacity, Spread): the same as
//   an ellipse of radii RX and RX x Aspect; in add mode with a grey colour
//   the intensity is added.
// - DrawSoftDisc(CX, CY, Inner, Radius, Color, Opacity, Squared): a ring
//   whose coverage grows linearly (to the 4th power when Squared) from Inner
//   to Radius.
// - FillRectAA(Left, Top, Right, Bottom, Color, Alpha, Table): a rectangle
//   with fractional edges; edge weights go through the edge-coverage table
//   Table (0..3) of the pixel kernels. Alpha 0..256.
// - FillRoundRect, FillRoundRectGradient, FrameRoundRect: integer
//   rectangles with quarter-disc corners (a corner whose flag is false stays
//   square); the radius is limited to half the smaller side. Alpha 0..256.
//
// A radius, width or spread that would divide by zero draws nothing (or the
// linear limit, for a spread of 0) instead of producing NaN.
//
// Threads: [gui]; work arrays are allocated and freed within each call.
#pragma once

#include <cstdint>

#include "graphics/dib.h"

// Trim bytes of DrawLineAA: the start's shortening in bits 8..15, the end's
// in bits 24..31 (255 = Width).
constexpr std::uint32_t AALineTrim(std::uint8_t Start, std::uint8_t End) {
  return (static_cast<std::uint32_t>(Start) << 8) | (static_cast<std::uint32_t>(End) << 24);
}

// DrawArcAA flags.
constexpr std::uint32_t AAArc_Linear = 0x1;       // the angular triangle is not squared
constexpr std::uint32_t AAArc_Square = 0x2;       // the shaped value is squared
constexpr std::uint32_t AAArc_Bump = 0x4;         // the bump shape (a - 2)^2 a^2
constexpr std::uint32_t AAArc_CentreFade = 0x8;   // x (1 - (1 - d / Radius)^2)
constexpr std::uint32_t AAArc_Radial = 0x10;      // radial triangle stripes
constexpr std::uint32_t AAArc_AxisAngle = 0x20;   // angle to the vertical axis, no start angle
