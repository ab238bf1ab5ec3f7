// The vector renderer of the signal- and image-processing library: an
// anti-aliased path and gradient renderer, one per drawing surface, drawing
// into the surface's 32-bit pixels. The library makes it with
// AggCreateInstance; the system sees it only through IVectorRenderer, which is
// abstract so that tests can put a recording renderer
// (tests/support/vector_recorder.h) in its place.
//
// Contract every implementation keeps:
// - Pixels are 32-bit words 0xAARRGGBB, premultiplied by alpha (bytes B, G, R,
//   A in memory). Row 0 is at Bits; Stride is in bytes and may be negative.
// - Colours passed in (SetFillColor, SetLineColor, the gradient tables) are
//   TVectorColor, 0xAABBGGRR: red in the low byte, not premultiplied.
// - Coordinates are doubles in buffer pixels, mapped by the renderer's
//   transform at draw time: a path built first and transformed afterwards is
//   drawn transformed. Pixel centres are at +0.5.
// - Transform calls are appended: each acts after the transform in force.
// - The current path is kept by DrawPath and PathHitTest; only BeginPath
//   clears it. Line, Rectangle and Ellipse draw at once and leave it alone.
// - Nothing is drawn without an attached buffer or with an empty clip box.
// - Fills use the non-zero rule: subpaths of opposite direction make a hole.
//
// Defaults of a new renderer: blend mode 28 (normal), raster mode 2, line
// cap 2, line width 1, identity transform, opaque black line and fill, no
// clip beyond the buffer, detail scale 1.
//
// Threads: a renderer belongs to the thread that draws its surface ([gui]);
// different renderers may be used on different threads at once.
#pragma once

#include <cstdint>

// 0xAABBGGRR: a platform colour value (red in the low byte) with an alpha byte
// on top, not premultiplied.
using TVectorColor = std::uint32_t;

// One entry of a gradient table: the four colour channels in the byte order of
// TVectorColor (red, green, blue, alpha), each a byte value multiplied by 128.
// Values outside 0..32640 are saturated to a byte when drawn.
struct TGradientEntry {
  std::int16_t C[4];
};
static_assert(sizeof(TGradientEntry) == 8);

// Number of entries of each gradient table: index 0 at the gradient's start,
// 255 at its end.
constexpr int GradientTableSize = 256;

// The surface description AggCreateInstance reads from its argument. A
// surface that embeds one and passes its address gets a renderer attached to
// those pixels at once; any other argument (null, or a pointer whose Magic does
// not match) gives a renderer with no buffer until AttachBuffer. The renderer
// reads it only during AggCreateInstance and keeps no pointer to it.
struct TVectorSurface {
  static constexpr std::uint32_t MagicValue = 0x5A545653u;  // 'ZTVS'
  std::uint32_t Magic = MagicValue;
  std::int32_t Width = 0;   // pixels
  std::int32_t Height = 0;  // pixels
  std::int32_t Stride = 0;  // bytes from one row to the next; may be negative
  void* Bits = nullptr;     // row 0, 32-bit premultiplied pixels
};

// Gradient and paint targets.
enum : int {
  vtLine = 0,  // strokes
  vtFill = 1,  // fills
};

// DrawPath modes.
enum : int {
  vdFill = 0,        // fill with the fill paint
  vdStroke = 1,      // stroke with the line paint
  vdFillLine = 3,    // fill the path's area with the line paint (rings)
  vdFillStroke = 5,  // fill, then stroke
};

// Blend modes (SetBlendMode). Bit 7 is ignored; other codes draw normally.
enum : int {
  vbCopy = 129,    // the paint replaces the destination, lerped by coverage
  vbOverlay = 16,  // overlay of the paint onto the destination (highlights)
  vbNormal = 28,   // source over destination
};

// Line caps (SetLineCap).
enum : int {
  vcSquare = 0,  // ends extended by half the width
  vcRound = 1,
  vcButt = 2,  // ends cut at the end points
};

// Raster modes (SetRasterMode): how strokes join their segments.
enum : int {
  vrMiter = 0,  // sharp corners (limit 4, then bevelled)
  vrBevel = 1,
  vrRound = 2,
};

// AddEllipse, AddRect, AddRoundRect directions (on screen, y downwards).
enum : int {
  vpCounterClockwise = 0,
  vpClockwise = 1,
};

struct IVectorRenderer {
  // [gui] Destroys the renderer. (There is no virtual destructor: Release is
  // the first entry of the interface.)
  virtual void Release() = 0;
  // [gui] Draws into Width x Height pixels from Bits (row 0) with Stride bytes
  // from row to row. Null Bits, a side below 1 or a stride shorter than a row
  // detaches. The clip box is reset to the whole buffer.
  virtual void AttachBuffer(void* Bits, int Width, int Height, int Stride) = 0;

  // [gui] vbNormal, vbCopy, vbOverlay; other codes draw as vbNormal.
  virtual void SetBlendMode(int Mode) = 0;
  // [gui] Solid paint for fills or strokes; replaces a gradient of that target.
  virtual void SetFillColor(TVectorColor Color) = 0;
  virtual void SetLineColor(TVectorColor Color) = 0;
  // [gui] The next Rectangle or Ellipse is filled only (not stroked).
  virtual void NoStroke() = 0;
  // [gui] A stroke centred on the path, W wide (also SetLineWidths(W/2, W/2)).
  virtual void SetLineWidth(double W) = 0;
  // [gui] vcSquare, vcRound, vcButt.
  virtual void SetLineCap(int Style) = 0;
  // [gui] vrMiter, vrBevel, vrRound.
  virtual void SetRasterMode(int Mode) = 0;

  // [gui] Transform: back to identity; appended rotation (radians, positive
  // turns from +x towards +y, clockwise on screen), scaling and translation.
  virtual void ResetTransform() = 0;
  virtual void Rotate(double Angle) = 0;
  virtual void Scale(double SX, double SY) = 0;
  virtual void Translate(double DX, double DY) = 0;

  // [gui] Immediate shapes. Line strokes with the line paint. Rectangle and
  // Ellipse fill with the fill paint and then stroke with the line paint
  // unless NoStroke was called just before.
  virtual void Line(double X1, double Y1, double X2, double Y2) = 0;
  virtual void Rectangle(double X1, double Y1, double X2, double Y2) = 0;
  virtual void Ellipse(double CX, double CY, double RX, double RY) = 0;

  // [gui] Path building. A drawing command without a current point starts a
  // subpath at its own start.
  virtual void BeginPath() = 0;
  virtual void MoveTo(double X, double Y) = 0;
  virtual void LineTo(double X, double Y) = 0;
  virtual void HorLineTo(double X) = 0;
  virtual void VerLineTo(double Y) = 0;
  // [gui] Elliptic arc to (X, Y) with radii RX, RY and x-axis rotation Angle
  // (radians); LargeArc picks the longer of the two arcs, Sweep the clockwise
  // one on screen.
  virtual void ArcTo(double RX, double RY, double Angle, bool LargeArc, bool Sweep, double X, double Y) = 0;
  virtual void QuadTo(double CX, double CY, double X, double Y) = 0;
  virtual void CubicTo(double C1X, double C1Y, double C2X, double C2Y, double X, double Y) = 0;
  // [gui] Closed subpaths: an ellipse, a rectangle, a rectangle with elliptic
  // corners of radii RX, RY (clamped to half the sides). Direction is
  // vpClockwise or vpCounterClockwise; opposite directions make a ring.
  virtual void AddEllipse(double CX, double CY, double RX, double RY, int Direction) = 0;
  virtual void AddRect(double X1, double Y1, double X2, double Y2, int Direction) = 0;
  virtual void AddRoundRect(double X1, double Y1, double X2, double Y2, double RX, double RY, int Direction) = 0;
  virtual void ClosePath() = 0;
  // [gui] Draws the current path (vdFill, vdStroke, vdFillLine, vdFillStroke;
  // other codes draw nothing) and keeps it.
  virtual void DrawPath(int Mode) = 0;

  // [gui] The writable table of GradientTableSize entries of target vtLine or
  // vtFill (null for another target). It is read when drawing, so it may be
  // filled before or after the geometry is set.
  virtual TGradientEntry* GradientTable(int Target) = 0;
  // [gui] Makes the target's paint a gradient: index 0 at (X1, Y1), 255 at
  // (X2, Y2), measured along the line between them and padded beyond the ends.
  virtual void LinearGradient(double X1, double Y1, double X2, double Y2, int Target) = 0;
  // [gui] Index 0 at the centre, 255 at radius R and beyond.
  virtual void RadialGradient(double CX, double CY, double R, int Target) = 0;
  // [gui] An elliptic radial gradient: radius R * Aspect across, R down,
  // turned by Angle (radians).
  virtual void RadialGradientEx(double CX, double CY, double R, double Angle, double Aspect, int Target) = 0;

  // [gui] Only the pixels X1 <= x < X2, Y1 <= y < Y2 (buffer pixels, not
  // transformed) are drawn; an empty or inverted box draws nothing.
  virtual void SetClipBox(int X1, int Y1, int X2, int Y2) = 0;
  // [gui] Non-zero when the point (in path coordinates, under the current
  // transform) lies inside the current path's fill area (non-zero rule).
  // Mode 0 is the only mode.
  virtual int PathHitTest(double X, double Y, int Mode) = 0;
  // [gui] Curve and ellipse flattening precision (1 = normal; larger values
  // give more segments). Values at or below 0 are ignored.
  virtual void SetDetailScale(double Value) = 0;
  // [gui] For a closed path, the band between the path moved A pixels
  // outwards and the path moved B pixels inwards ("inwards" is the side the
  // fill covers; a negative A moves the outer edge inwards). B < 0 covers the
  // whole interior, so (-s, -1) fills the area shrunk by s. Open paths are
  // stroked A + B wide, centred.
  virtual void SetLineWidths(double A, double B) = 0;
};

// The library's exported factory "AggCreateInstance" (IVectorRenderer*
// (void* Surface), see TVectorSurface) makes a renderer; the caller frees it
// with Release. The system reaches it through the bound pointer of the same
// name (runtime/dsp_ipp.h), so it is not declared here.
