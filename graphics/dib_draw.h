// Vector paths the surface's painters share: the outline of a rectangle with
// four shaped corners. The surface's own raster operations (fills, frames,
// gradients, copies, blends, margins, gradient tables) are members of TDIB
// (graphics/dib.h), implemented in dib_draw.cpp and dib_resample.cpp.
//
// Threads: [gui], like the surfaces.
#pragma once

#include <cstdint>

#include "graphics/dib.h"

// The outline of a button frame: the rectangle and, per corner (top-left,
// top-right, bottom-right, bottom-left), its horizontal and vertical radius,
// a tension and a kind:
//   0 square (straight cut between the two corner points),
//   1 quarter ellipse (one cubic, bent by Tension),
//   2..13 two-cubic shapes (see BuildRoundRectPath), their size
//   min(|RX|, |RY|) x Tension.
struct TBtnFrameShape {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  float RX[4] = {0, 0, 0, 0};
  float RY[4] = {0, 0, 0, 0};
  float Tension[4] = {1, 1, 1, 1};
  std::uint8_t Kind[4] = {0, 0, 0, 0};
};

// Clipping shared by the surface's operations (coordinates origin-relative).
namespace dibclip {
// [any] Out := A intersected with B; (0, 0, 0, 0) and false when empty.
bool IntersectRects(RECT& Out, const RECT& A, const RECT& B);
// [any] The whole buffer of D in its origin-relative coordinates.
RECT BufferRect(const TDIB* D);
// [any] Clips SrcRect to Src's buffer, moving (X, Y) with its corner.
bool ClipToSource(const TDIB* Src, int& X, int& Y, RECT& SrcRect);
// [any] Clips a copy of SrcRect of Src placed at (X, Y) of Dest: to Src's
// buffer, to Dest's clip and to Dest's buffer. True when something is left.
bool ClipCopy(const TDIB* Src, const TDIB* Dest, int& X, int& Y, RECT& SrcRect);
}  // namespace dibclip

// [gui] Replaces the current path of Surface's renderer by Shape's closed
// outline, starting at the top-left corner's vertical end and running
// clockwise on screen. Segments shorter than 2^-16 in both coordinates are
// left out. Nothing when the surface has no renderer. The caller fills,
// strokes or hit-tests the path.
void BuildRoundRectPath(TDIB* Surface, const TBtnFrameShape& Shape);
