// Parameters of the anti-aliased shapes that the surface rasterises itself:
// the trim bytes of TDIB::DrawLineAA and the flags of TDIB::DrawArcAA. The
// shapes are members of TDIB, declared with their contracts in
// graphics/dib.h and drawn in aa_shapes.cpp: whole rows at a time with the
// signal-processing library's float primitives, each coverage turned into
// an alpha on the 0..256 scale.
#pragma once

#include <cstdint>

#include "graphics/dib.h"

// Trim bytes of DrawLineAA: the start's shortening in bits 8..15, the end's
// in bits 24..31 (255 = Width).
constexpr std::uint32_t AALineTrim(std::uint8_t Start, std::uint8_t End) {
  return (static_cast<std::uint32_t>(Start) << 8) | (static_cast<std::uint32_t>(End) << 24);
}

// DrawArcAA flags.
constexpr std::uint32_t AAArc_Linear = 0x1;      // the angular triangle is not squared
constexpr std::uint32_t AAArc_Square = 0x2;      // the shaped value is squared
constexpr std::uint32_t AAArc_Bump = 0x4;        // the bump shape (a - 2)^2 a^2
constexpr std::uint32_t AAArc_CentreFade = 0x8;  // x (1 - (1 - d / Radius)^2)
constexpr std::uint32_t AAArc_Radial = 0x10;     // radial triangle stripes
constexpr std::uint32_t AAArc_AxisAngle = 0x20;  // angle to the vertical axis, no start angle
