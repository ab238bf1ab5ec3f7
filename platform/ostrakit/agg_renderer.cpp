// The vector renderer over Anti-Grain Geometry: paths are kept in user space,
// flattened and stroked there, and mapped by the transform at draw time; the
// scanlines are blended into premultiplied 0xAARRGGBB pixels.
#include <agg_basics.h>
#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "ostrakit/vector_renderer.h"

namespace {

// A flattened subpath in user space.
struct TPoly {
  std::vector<agg::point_d> P;
  // The closing edge is implied by this flag; a final point equal to the first is stripped by
  // Flatten.
  bool Closed = false;
};

// Shoelace sum that joins the last point to the first, whether or not the polygon is closed. With
// y down a positive result means clockwise on screen: (0,0), (2,0), (2,2), (0,2) sums to 8 and
// gives 4.
double SignedArea(const TPoly& poly) {
  double a = 0;
  const std::size_t n = poly.P.size();
  for (std::size_t i = 0; i < n; ++i) {
    const agg::point_d& p = poly.P[i];
    const agg::point_d& q = poly.P[(i + 1) % n];
    a += p.x * q.y - q.x * p.y;
  }
  return a * 0.5;
}

// A vertex source over a list of polygons, for the AGG converters. Each
// polygon may be walked backwards; closed ones end with a closing command.
class TPolySource {
 public:
  // Stores the pointer, so the polygon must outlive the source and the vector holding it must not
  // grow in between.
  void Add(const TPoly* poly, bool reversed) { FItems.push_back({poly, reversed}); }
  bool Empty() const { return FItems.empty(); }

  void rewind(unsigned) {
    FItem = 0;
    FVertex = 0;
  }

  // Hands out one command per call, as AGG's converters expect: a move for the first point, lines
  // for the rest, a closing command for a closed polygon, and stop once the list is used up. FItem
  // and FVertex keep the place between calls; an empty polygon is passed over.
  unsigned vertex(double* x, double* y) {
    while (FItem < FItems.size()) {
      const TItem& item = FItems[FItem];
      const std::size_t n = item.Poly->P.size();
      if (FVertex < n) {
        const agg::point_d& p = item.Poly->P[item.Reversed ? n - 1 - FVertex : FVertex];
        *x = p.x;
        *y = p.y;
        return FVertex++ == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to;
      }
      const bool closed = item.Poly->Closed && FVertex == n && n > 0;
      ++FItem;
      FVertex = 0;
      if (closed) return unsigned(agg::path_cmd_end_poly) | unsigned(agg::path_flags_close);
    }
    return agg::path_cmd_stop;
  }

 private:
  struct TItem {
    const TPoly* Poly;
    bool Reversed;
  };
  std::vector<TItem> FItems;
  std::size_t FItem = 0;
  std::size_t FVertex = 0;
};

// Collects the output of a vertex source as polygons.
template <class Source>
std::vector<TPoly> Collect(Source& src) {
  std::vector<TPoly> out;
  src.rewind(0);
  double x, y;
  for (unsigned cmd; !agg::is_stop(cmd = src.vertex(&x, &y));) {
    if (agg::is_move_to(cmd)) {
      out.emplace_back();
      out.back().P.push_back({x, y});
    } else if (agg::is_vertex(cmd)) {
      // A vertex that arrives before any move still needs a polygon to go into.
      if (out.empty()) out.emplace_back();
      out.back().P.push_back({x, y});
    } else if (agg::is_end_poly(cmd) && !out.empty()) {
      if (agg::is_closed(cmd)) out.back().Closed = true;
    }
  }
  return out;
}

// Table index from the distance along a gradient: gradient space is scaled so
// that the gradient runs from 0 to 255 units.
struct TGradientShape {
  bool Radial = false;
  // AGG passes x and y in its own subpixel units and expects the distance back in the same units.
  // For a linear gradient that distance is x alone, because the gradient matrix has already turned
  // the line onto the x axis.
  int calculate(int x, int y, int) const {
    if (!Radial) return x;
    return static_cast<int>(std::sqrt(double(x) * x + double(y) * y));
  }
};

// A gradient table converted to premultiplied colours for one draw.
struct TTableColors {
  agg::rgba8 C[GradientTableSize];
  static unsigned size() { return GradientTableSize; }
  const agg::rgba8& operator[](unsigned i) const { return C[i]; }
};

// An entry has 128 steps per colour level, so 32640 gives 255. The top value 32767 rounds to 256
// and is clamped back to 255; negative values become 0.
std::uint8_t EntryByte(std::int16_t v) {
  const double b = std::nearbyint(double(v) / 128.0);
  return static_cast<std::uint8_t>(std::clamp(b, 0.0, 255.0));
}

// Red sits in the lowest byte and alpha in the highest, so 0x800000FF is red at about half
// opacity. Both pixel formats used here blend premultiplied colours, hence the conversion.
agg::rgba8 PremultipliedColor(TVectorColor c) {
  agg::rgba8 rgba(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
  rgba.premultiply();
  return rgba;
}

struct TPaint {
  enum TKind { Solid, Gradient } Kind = Solid;
  TVectorColor Color = 0xFF000000u;
  bool Radial = false;
  // Marks a gradient too short to have an invertible matrix; RenderOn then paints the last table
  // entry as a solid colour.
  bool Degenerate = false;
  agg::trans_affine GradientToUser;  // gradient space (0..255 units) to user space
};

using TPixFmt = agg::pixfmt_bgra32_pre;
using TCompPixFmt =
    agg::pixfmt_custom_blend_rgba<agg::comp_op_adaptor_rgba_pre<agg::rgba8, agg::order_bgra>, agg::rendering_buffer>;
using TRasterizer = agg::rasterizer_scanline_aa<>;

// Our blend codes to the compositing operations; -1 = normal source-over.
int CompOp(int mode) {
  // Bit 7 is masked off, so 131 selects the same operation as 3. Codes without a case, 3 and 13
  // among them, take the source-over path in Render.
  switch (mode & 0x7F) {
    case 0: return agg::comp_op_clear;
    case 1: return agg::comp_op_src;
    case 2: return agg::comp_op_dst;
    case 4: return agg::comp_op_dst_over;
    case 5: return agg::comp_op_src_in;
    case 6: return agg::comp_op_dst_in;
    case 7: return agg::comp_op_src_out;
    case 8: return agg::comp_op_dst_out;
    case 9: return agg::comp_op_src_atop;
    case 10: return agg::comp_op_dst_atop;
    case 11: return agg::comp_op_xor;
    case 12: return agg::comp_op_plus;
    case 14: return agg::comp_op_multiply;
    case 15: return agg::comp_op_screen;
    case 16: return agg::comp_op_overlay;
    case 17: return agg::comp_op_darken;
    case 18: return agg::comp_op_lighten;
    case 19: return agg::comp_op_color_dodge;
    case 20: return agg::comp_op_color_burn;
    case 21: return agg::comp_op_hard_light;
    case 22: return agg::comp_op_soft_light;
    case 23: return agg::comp_op_difference;
    case 24: return agg::comp_op_exclusion;
    default: return -1;
  }
}

constexpr double Kappa = 0.5522847498307936;  // cubic control distance of a quarter circle

class TAggRenderer final : public IVectorRenderer {
 public:
  TAggRenderer() {
    // Until the caller fills a table, its gradient is transparent black.
    std::memset(FTables, 0, sizeof FTables);
    FPath.remove_all();
  }

  void Release() override { delete this; }

  void AttachBuffer(void* Bits, int Width, int Height, int Stride) override {
    // Besides null and empty surfaces this refuses a stride too short for a row of four-byte
    // pixels. The renderer is then detached, and CanDraw makes Fill and Stroke return at once.
    if (!Bits || Width < 1 || Height < 1 || std::abs(Stride) < Width * 4) {
      FAttached = false;
      FWidth = FHeight = 0;
      return;
    }
    // AGG takes the lowest address and walks it backwards for a negative
    // stride; our Bits is always row 0.
    auto* bytes = static_cast<agg::int8u*>(Bits);
    // With Height 3 and Stride -400 the last row lies 800 bytes below Bits. That lowest address is
    // what AGG gets, and it adds the 800 back to find row 0.
    if (Stride < 0) bytes += static_cast<std::ptrdiff_t>(Height - 1) * Stride;
    FBuffer.attach(bytes, Width, Height, Stride);
    FAttached = true;
    FWidth = Width;
    FHeight = Height;
    // Has to follow the two sizes, because SetClipBox limits the box to them. Attaching a buffer
    // therefore also discards an earlier clip.
    SetClipBox(0, 0, Width, Height);
  }

  void SetBlendMode(int Mode) override { FBlendMode = Mode; }
  void SetFillColor(TVectorColor Color) override { SetSolid(vtFill, Color); }
  void SetLineColor(TVectorColor Color) override { SetSolid(vtLine, Color); }
  // Holds for one shape: DrawShape skips its stroke and clears the flag. Line and DrawPath do not
  // look at it.
  void NoStroke() override { FNoStroke = true; }

  void SetLineWidth(double W) override {
    // A width of 4 is kept as 2 and 2, which Stroke adds up again. FCentred is what sends closed
    // subpaths to the plain stroke generator instead of the two-sided band.
    FOuter = FInner = W * 0.5;
    FCentred = true;
  }

  void SetLineCap(int Style) override { FCap = Style; }
  void SetRasterMode(int Mode) override { FRasterMode = Mode; }

  void ResetTransform() override { FMatrix.reset(); }
  // AGG's *= applies the new step after those already in the matrix. Translate(10, 0) followed by
  // Scale(2, 2) takes the point (1, 0) to (22, 0).
  void Rotate(double Angle) override { FMatrix *= agg::trans_affine_rotation(Angle); }
  void Scale(double SX, double SY) override { FMatrix *= agg::trans_affine_scaling(SX, SY); }
  void Translate(double DX, double DY) override { FMatrix *= agg::trans_affine_translation(DX, DY); }

  void Line(double X1, double Y1, double X2, double Y2) override {
    agg::path_storage path;
    path.move_to(X1, Y1);
    path.line_to(X2, Y2);
    Stroke(Flatten(path), vtLine);
  }

  void Rectangle(double X1, double Y1, double X2, double Y2) override {
    agg::path_storage path;
    AppendRect(path, X1, Y1, X2, Y2, vpClockwise);
    DrawShape(path);
  }

  void Ellipse(double CX, double CY, double RX, double RY) override {
    agg::path_storage path;
    AppendEllipse(path, CX, CY, RX, RY, vpClockwise);
    DrawShape(path);
  }

  void BeginPath() override {
    FPath.remove_all();
    FHasCurrent = false;
    FAfterClose = false;
    FStartX = FStartY = 0;
  }

  void MoveTo(double X, double Y) override {
    FPath.move_to(X, Y);
    FHasCurrent = true;
    FStartX = X;
    FStartY = Y;
  }

  void LineTo(double X, double Y) override {
    EnsureCurrent(X, Y);
    FPath.line_to(X, Y);
  }

  void HorLineTo(double X) override {
    // hline_to takes its y from the last stored vertex, so a current point must exist first. After
    // ClosePath that is the subpath's start, which EnsureCurrent stores again.
    EnsureCurrent(X, 0);
    FPath.hline_to(X);
  }

  void VerLineTo(double Y) override {
    EnsureCurrent(0, Y);
    FPath.vline_to(Y);
  }

  void ArcTo(double RX, double RY, double Angle, bool LargeArc, bool Sweep, double X, double Y) override {
    EnsureCurrent(X, Y);
    FPath.arc_to(RX, RY, Angle, LargeArc, Sweep, X, Y);
  }

  void QuadTo(double CX, double CY, double X, double Y) override {
    EnsureCurrent(CX, CY);
    FPath.curve3(CX, CY, X, Y);
  }

  void CubicTo(double C1X, double C1Y, double C2X, double C2Y, double X, double Y) override {
    EnsureCurrent(C1X, C1Y);
    FPath.curve4(C1X, C1Y, C2X, C2Y, X, Y);
  }

  void AddEllipse(double CX, double CY, double RX, double RY, int Direction) override {
    AppendEllipse(FPath, CX, CY, RX, RY, Direction);
    // The ellipse is a finished subpath. With both flags down, a following LineTo opens a new
    // subpath at its own point instead of continuing from the ellipse.
    FHasCurrent = false;
    FAfterClose = false;
  }

  void AddRect(double X1, double Y1, double X2, double Y2, int Direction) override {
    AppendRect(FPath, X1, Y1, X2, Y2, Direction);
    FHasCurrent = false;
    FAfterClose = false;
  }

  void AddRoundRect(double X1, double Y1, double X2, double Y2, double RX, double RY, int Direction) override {
    AppendRoundRect(FPath, X1, Y1, X2, Y2, RX, RY, Direction);
    FHasCurrent = false;
    FAfterClose = false;
  }

  void ClosePath() override {
    // With nothing stored there is no subpath to close, and FAfterClose must not be raised for a
    // start point that was never set.
    if (FPath.total_vertices() == 0) return;
    FPath.close_polygon();
    // The next drawing command continues from the subpath's start.
    FHasCurrent = false;
    FAfterClose = true;
  }

  void DrawPath(int Mode) override {
    switch (Mode) {
      case vdFill: Fill(Flatten(FPath), vtFill); break;
      case vdStroke: Stroke(Flatten(FPath), vtLine); break;
      // Fills the area with the line paint; no stroke is generated.
      case vdFillLine: Fill(Flatten(FPath), vtLine); break;
      case vdFillStroke: {
        // Flattened once for both passes. The stroke is drawn second so that it covers the edge of
        // the fill.
        const std::vector<TPoly> polys = Flatten(FPath);
        Fill(polys, vtFill);
        Stroke(polys, vtLine);
        break;
      }
      default: break;
    }
  }

  TGradientEntry* GradientTable(int Target) override {
    if (Target != vtLine && Target != vtFill) return nullptr;
    // This is the renderer's own storage, valid until Release. RenderOn reads it at each draw, so
    // entries changed after the gradient was set still take effect.
    return FTables[Target];
  }

  void LinearGradient(double X1, double Y1, double X2, double Y2, int Target) override {
    if (Target != vtLine && Target != vtFill) return;
    TPaint& p = FPaints[Target];
    p.Kind = TPaint::Gradient;
    p.Radial = false;
    const double dx = X2 - X1, dy = Y2 - Y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    // The negated comparison also counts a NaN length as degenerate.
    p.Degenerate = !(len > 1e-9);
    // Scales 255 gradient units to the line's length, turns them to its direction and then moves
    // them to its start. From (10, 0) to (10, 510) the scale is 2, and unit 255 lands on (10,
    // 510).
    p.GradientToUser = agg::trans_affine_scaling(len / 255.0);
    p.GradientToUser *= agg::trans_affine_rotation(std::atan2(dy, dx));
    p.GradientToUser *= agg::trans_affine_translation(X1, Y1);
  }

  void RadialGradient(double CX, double CY, double R, int Target) override {
    RadialGradientEx(CX, CY, R, 0, 1, Target);
  }

  void RadialGradientEx(double CX, double CY, double R, double Angle, double Aspect, int Target) override {
    if (Target != vtLine && Target != vtFill) return;
    TPaint& p = FPaints[Target];
    p.Kind = TPaint::Gradient;
    p.Radial = true;
    // Aspect stretches the radius along the axis turned by Angle: R 100 and Aspect 2 reach 200
    // along it and 100 across it. RadialGradient passes Aspect 1 for a circle.
    const double rx = R * Aspect, ry = R;
    p.Degenerate = !(std::abs(rx) > 1e-9 && std::abs(ry) > 1e-9);
    p.GradientToUser = agg::trans_affine_scaling(rx / 255.0, ry / 255.0);
    p.GradientToUser *= agg::trans_affine_rotation(Angle);
    p.GradientToUser *= agg::trans_affine_translation(CX, CY);
  }

  void SetClipBox(int X1, int Y1, int X2, int Y2) override {
    // X2 and Y2 are exclusive. A box that ends up empty or inverted is kept as it is, and CanDraw
    // then refuses to draw.
    FClipX1 = std::max(X1, 0);
    FClipY1 = std::max(Y1, 0);
    FClipX2 = std::min(X2, FWidth);
    FClipY2 = std::min(Y2, FHeight);
  }

  int PathHitTest(double X, double Y, int) override {
    // The point and the path share user space, so the transform (invertible
    // or not) plays no part in the answer, except that a singular one maps
    // every path to nothing.
    if (std::abs(FMatrix.determinant()) < 1e-12) return 0;
    int winding = 0;
    for (const TPoly& poly : Flatten(FPath)) {
      const std::size_t n = poly.P.size();
      for (std::size_t i = 0; i < n; ++i) {
        const agg::point_d& a = poly.P[i];
        // The wrap to the first point treats open subpaths as closed, as filling does.
        const agg::point_d& b = poly.P[(i + 1) % n];
        const double side = (b.x - a.x) * (Y - a.y) - (X - a.x) * (b.y - a.y);
        // An edge includes its lower y and excludes its higher one, so a vertex level with the
        // point is not counted twice. For the square (0,0), (10,0), (10,10), (0,10) and the point
        // (5,5), the edge at x = 10 has side 50 and adds one; the edge at x = 0 runs the other
        // way, also with side 50, and adds nothing.
        if (a.y <= Y) {
          if (b.y > Y && side > 0) ++winding;
        } else if (b.y <= Y && side < 0) {
          --winding;
        }
      }
    }
    // The same non-zero rule as in PrepareRasterizer, so holes made by opposite directions are not
    // hit.
    return winding != 0 ? 1 : 0;
  }

  void SetDetailScale(double Value) override {
    // Zero, negative and NaN values leave the old scale in place. Larger values give finer curves,
    // round joins and round caps.
    if (Value > 0) FDetail = Value;
  }

  void SetLineWidths(double A, double B) override {
    // For closed subpaths A is the width outside the filled area and B the width inside it; open
    // ones get the sum as a centred stroke.
    FOuter = A;
    FInner = B;
    FCentred = false;
  }

 private:
  void SetSolid(int target, TVectorColor color) {
    // Assigning a fresh TPaint also drops any gradient set before. The table in FTables stays and
    // serves the next gradient on this target.
    FPaints[target] = TPaint();
    FPaints[target].Color = color;
  }

  void EnsureCurrent(double x, double y) {
    // The segment commands call this first, because AGG would otherwise append a line or curve
    // with no move before it.
    if (FHasCurrent) return;
    // After ClosePath the next subpath starts at the closed one's start;
    // otherwise at the command's own first point.
    if (FAfterClose)
      FPath.move_to(FStartX, FStartY);
    else
      MoveTo(x, y);
    FHasCurrent = true;
    FAfterClose = false;
  }

  // Sorting the corners keeps the requested direction true when the caller swaps them. Direction
  // matters because, under the non-zero rule, a subpath running against its surroundings cuts a
  // hole.
  static void AppendRect(agg::path_storage& path, double x1, double y1, double x2, double y2, int dir) {
    // Clockwise on screen (y down): top-left, top-right, bottom-right, bottom-left.
    const double l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    path.move_to(l, t);
    if (dir == vpClockwise) {
      path.line_to(r, t);
      path.line_to(r, b);
      path.line_to(l, b);
    } else {
      path.line_to(l, b);
      path.line_to(r, b);
      path.line_to(r, t);
    }
    path.close_polygon();
  }

  static void AppendEllipse(agg::path_storage& path, double cx, double cy, double rx, double ry, int dir) {
    // A single negative radius would mirror the path and so reverse its direction.
    rx = std::abs(rx);
    ry = std::abs(ry);
    // For a radius of 100 the control points lie about 55.2 from the ends of the axes, along the
    // tangents.
    const double kx = rx * Kappa, ky = ry * Kappa;
    // s = +1 runs clockwise on screen: right, bottom, left, top.
    const double s = dir == vpClockwise ? 1.0 : -1.0;
    path.move_to(cx + rx, cy);
    path.curve4(cx + rx, cy + s * ky, cx + kx, cy + s * ry, cx, cy + s * ry);
    path.curve4(cx - kx, cy + s * ry, cx - rx, cy + s * ky, cx - rx, cy);
    path.curve4(cx - rx, cy - s * ky, cx - kx, cy - s * ry, cx, cy - s * ry);
    path.curve4(cx + kx, cy - s * ry, cx + rx, cy - s * ky, cx + rx, cy);
    path.close_polygon();
  }

  static void AppendRoundRect(agg::path_storage& path, double x1, double y1, double x2, double y2, double rx, double ry,
                              int dir) {
    const double l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    // Limits a radius to half its side: a box 10 wide with RX 8 gets 5, and its top and bottom
    // edges shrink to nothing. Flatten removes the repeated points this leaves.
    rx = std::clamp(std::abs(rx), 0.0, (r - l) * 0.5);
    ry = std::clamp(std::abs(ry), 0.0, (b - t) * 0.5);
    if (rx <= 0 || ry <= 0) {
      AppendRect(path, l, t, r, b, dir);
      return;
    }
    // Here the control points are measured from the box edges, so the offset is what Kappa leaves
    // of the radius: about 4.5 for a radius of 10.
    const double kx = rx * (1 - Kappa), ky = ry * (1 - Kappa);
    if (dir == vpClockwise) {
      path.move_to(l + rx, t);
      path.line_to(r - rx, t);
      path.curve4(r - kx, t, r, t + ky, r, t + ry);
      path.line_to(r, b - ry);
      path.curve4(r, b - ky, r - kx, b, r - rx, b);
      path.line_to(l + rx, b);
      path.curve4(l + kx, b, l, b - ky, l, b - ry);
      path.line_to(l, t + ry);
      path.curve4(l, t + ky, l + kx, t, l + rx, t);
    } else {
      path.move_to(l + rx, t);
      path.curve4(l + kx, t, l, t + ky, l, t + ry);
      path.line_to(l, b - ry);
      path.curve4(l, b - ky, l + kx, b, l + rx, b);
      path.line_to(r - rx, b);
      path.curve4(r - kx, b, r, b - ky, r, b - ry);
      path.line_to(r, t + ry);
      path.curve4(r, t + ky, r - kx, t, r - rx, t);
      path.line_to(l + rx, t);
    }
    path.close_polygon();
  }

  void DrawShape(agg::path_storage& path) {
    const std::vector<TPoly> polys = Flatten(path);
    Fill(polys, vtFill);
    if (!FNoStroke) Stroke(polys, vtLine);
    FNoStroke = false;
  }

  // Flattens curves in user space, finely enough for the current transform.
  std::vector<TPoly> Flatten(agg::path_storage& path) const {
    agg::conv_curve<agg::path_storage> curve(path);
    // Including the matrix scale keeps a small path smooth when it is enlarged on screen. The
    // floor of 1e-3 keeps the scale above zero under a singular matrix.
    curve.approximation_scale(FDetail * std::max(FMatrix.scale(), 1e-3));
    std::vector<TPoly> polys = Collect(curve);
    // Drop repeated points (a closing point equal to the start included), so
    // that the offset generators see clean polygons.
    for (TPoly& poly : polys) {
      std::vector<agg::point_d> clean;
      for (const agg::point_d& p : poly.P)
        if (clean.empty() || std::abs(p.x - clean.back().x) > 1e-9 || std::abs(p.y - clean.back().y) > 1e-9)
          clean.push_back(p);
      while (clean.size() > 1 && std::abs(clean.front().x - clean.back().x) <= 1e-9 &&
             std::abs(clean.front().y - clean.back().y) <= 1e-9)
        clean.pop_back();
      poly.P = std::move(clean);
    }
    // A subpath reduced to one point is dropped, so a line of no length draws nothing, whatever
    // its cap.
    std::erase_if(polys, [](const TPoly& p) { return p.P.size() < 2; });
    return polys;
  }

  agg::line_join_e Join() const {
    // FRasterMode is read only here, to choose the joins of strokes and offset contours; unlisted
    // values give round joins.
    switch (FRasterMode) {
      case vrMiter: return agg::miter_join;
      case vrBevel: return agg::bevel_join;
      default: return agg::round_join;
    }
  }

  agg::line_cap_e Cap() const {
    switch (FCap) {
      case vcSquare: return agg::square_cap;
      case vcRound: return agg::round_cap;
      default: return agg::butt_cap;
    }
  }

  void Fill(const std::vector<TPoly>& polys, int target) {
    if (!CanDraw()) return;
    // All subpaths go into one rasteriser, so overlapping ones are blended once and opposite
    // directions can leave holes. Fewer than three points enclose no area and are left out; open
    // subpaths are filled as if closed.
    TPolySource src;
    for (const TPoly& p : polys)
      if (p.P.size() >= 3) src.Add(&p, false);
    if (src.Empty()) return;
    TRasterizer ras;
    PrepareRasterizer(ras);
    agg::conv_transform<TPolySource> tr(src, FMatrix);
    ras.add_path(tr);
    Render(ras, target);
  }

  // Centred strokes use the stroke generator on every subpath. The two-sided
  // widths fill, for each closed subpath, the band between its outward and
  // inward offsets: the outward offset keeps the subpath's direction and the
  // inward one runs against it, so under the non-zero rule only the band is
  // covered, also around holes. Open subpaths get a centred stroke A + B wide.
  void Stroke(const std::vector<TPoly>& polys, int target) {
    if (!CanDraw() || polys.empty()) return;
    TRasterizer ras;
    PrepareRasterizer(ras);
    TPolySource centred;
    const double full = FOuter + FInner;
    std::vector<TPoly> band;
    // The sign of the summed area tells which way the enclosing outlines run. A 10 by 10 square of
    // area 100 with a 4 by 4 hole of -16 totals 84, so the negative subpath is recognised as the
    // hole.
    double total = 0;
    for (const TPoly& p : polys)
      if (p.Closed && p.P.size() >= 3) total += SignedArea(p);
    for (const TPoly& p : polys) {
      if (FCentred || !p.Closed || p.P.size() < 3) {
        centred.Add(&p, false);
        continue;
      }
      // A subpath that runs like the whole path encloses fill; one that runs
      // against it is a hole, and "outward" from the fill is into the hole.
      const double area = SignedArea(p);
      const bool hole = (area > 0) != (total > 0);
      // Offset measures growth of the polygon's own area, so the signs swap for a hole: moving
      // away from the fill means shrinking the hole.
      Offset(p, hole ? -FOuter : FOuter, false, band);
      // Zero still counts, because the subpath itself, reversed, is then the band's inner edge. A
      // negative width adds no such edge, and the covered area reaches across the fill.
      if (FInner >= 0) Offset(p, hole ? FInner : -FInner, true, band);
    }
    if (!centred.Empty() && full > 0) {
      agg::conv_stroke<TPolySource> stroke(centred);
      stroke.width(full);
      stroke.line_join(Join());
      stroke.line_cap(Cap());
      stroke.approximation_scale(FDetail * std::max(FMatrix.scale(), 1e-3));
      // The transform comes after the stroke generator, so widths are user-space widths: they
      // scale with the matrix, and unevenly if the matrix does.
      agg::conv_transform<agg::conv_stroke<TPolySource>> tr(stroke, FMatrix);
      ras.add_path(tr);
    }
    if (!band.empty()) {
      // The band is complete by now, so the pointers that Add stores stay valid; another Offset
      // call could move its elements.
      TPolySource src;
      for (const TPoly& p : band) src.Add(&p, false);
      agg::conv_transform<TPolySource> tr(src, FMatrix);
      ras.add_path(tr);
    }
    // Strokes and bands are rendered together, so a translucent colour is not blended twice where
    // they overlap.
    Render(ras, target);
  }

  // Appends poly grown by d (shrunk for d < 0) in its own area, running the
  // same way as poly, or against it when reversed.
  void Offset(const TPoly& poly, double d, bool reversed, std::vector<TPoly>& out) const {
    TPolySource src;
    src.Add(&poly, false);
    std::vector<TPoly> result;
    // A zero offset is the polygon itself, so it is copied without running the contour generator.
    if (d == 0) {
      result.push_back(poly);
    } else {
      agg::conv_contour<TPolySource> contour(src);
      // Makes a positive d grow the polygon whichever way it runs; otherwise the effect of the
      // sign would depend on its direction.
      contour.auto_detect_orientation(true);
      // The generator moves the outline by half its width, so a d of 3 is passed as 6.
      contour.width(2 * d);
      contour.line_join(Join());
      contour.approximation_scale(FDetail * std::max(FMatrix.scale(), 1e-3));
      result = Collect(contour);
    }
    const bool positive = SignedArea(poly) > 0;
    for (TPoly& r : result) {
      if (r.P.size() < 3) continue;
      r.Closed = true;
      // The direction is set here instead of being left to the generator, because the band in
      // Stroke is covered correctly only if its two contours run opposite ways.
      const bool wantPositive = reversed ? !positive : positive;
      if ((SignedArea(r) > 0) != wantPositive) std::reverse(r.P.begin(), r.P.end());
      out.push_back(std::move(r));
    }
  }

  bool CanDraw() const { return FAttached && FClipX1 < FClipX2 && FClipY1 < FClipY2; }

  void PrepareRasterizer(TRasterizer& ras) const {
    // The rule and the clip must be set before add_path, since AGG clips the coordinates as they
    // arrive.
    ras.filling_rule(agg::fill_non_zero);
    ras.clip_box(FClipX1, FClipY1, FClipX2, FClipY2);
  }

  void Render(TRasterizer& ras, int target) {
    // The two pixel formats are different types, so RenderOn is a template that serves both.
    const int op = CompOp(FBlendMode);
    if (op < 0) {
      TPixFmt pf(FBuffer);
      RenderOn(pf, ras, target);
    } else {
      TCompPixFmt pf(FBuffer, static_cast<unsigned>(op));
      RenderOn(pf, ras, target);
    }
  }

  template <class PixFmt>
  void RenderOn(PixFmt& pf, TRasterizer& ras, int target) {
    const TPaint& paint = FPaints[target];
    agg::renderer_base<PixFmt> rb(pf);
    // renderer_base takes inclusive limits, hence the minus one: a clip from 0 to 100 covers
    // pixels 0 to 99.
    rb.clip_box(FClipX1, FClipY1, FClipX2 - 1, FClipY2 - 1);
    agg::scanline_u8 sl;
    const TGradientEntry* table = FTables[target];
    if (paint.Kind == TPaint::Solid) {
      agg::render_scanlines_aa_solid(ras, sl, rb, PremultipliedColor(paint.Color));
      return;
    }
    auto color = [](const TGradientEntry& e) {
      agg::rgba8 c(EntryByte(e.C[0]), EntryByte(e.C[1]), EntryByte(e.C[2]), EntryByte(e.C[3]));
      c.premultiply();
      return c;
    };
    // Uses the matrix in force at the draw, so a transform changed after the gradient was set
    // moves the gradient together with the path.
    agg::trans_affine toDevice = paint.GradientToUser;
    toDevice *= FMatrix;
    if (paint.Degenerate || std::abs(toDevice.determinant()) < 1e-12) {
      // A gradient of no length is its last colour everywhere.
      agg::render_scanlines_aa_solid(ras, sl, rb, color(table[GradientTableSize - 1]));
      return;
    }
    TTableColors colors;
    for (int i = 0; i < GradientTableSize; ++i) colors.C[i] = color(table[i]);
    // AGG walks device pixels and needs gradient coordinates, hence the inverse. It exists because
    // the determinant was tested above.
    agg::trans_affine toGradient = toDevice;
    toGradient.invert();
    using TInterpolator = agg::span_interpolator_linear<agg::trans_affine>;
    TInterpolator interpolator(toGradient);
    // AGG counts in sixteenths here, so the limits below become -8 and 4088, a span of 4096. With
    // a table of 256 entries a distance of 100.5, or 1608, gives (1608 + 8) / 16 = 101. Indices
    // beyond the table are clamped, which extends the end colours.
    TGradientShape shape;
    shape.Radial = paint.Radial;
    // d1 = -0.5 and d2 = 255.5 make the index the distance rounded: index 0
    // at the start, 255 at the end.
    agg::span_gradient<agg::rgba8, TInterpolator, TGradientShape, TTableColors> gradient(interpolator, shape, colors,
                                                                                         -0.5, 255.5);
    agg::span_allocator<agg::rgba8> alloc;
    agg::render_scanlines_aa(ras, sl, rb, alloc, gradient);
  }

  // Refers to the caller's pixels without owning them; they must stay alive as long as drawing
  // goes on.
  agg::rendering_buffer FBuffer;
  bool FAttached = false;
  int FWidth = 0, FHeight = 0;
  int FClipX1 = 0, FClipY1 = 0, FClipX2 = 0, FClipY2 = 0;
  agg::path_storage FPath;
  bool FHasCurrent = false;
  bool FAfterClose = false;
  // Start of the subpath last opened by MoveTo, where drawing resumes after ClosePath.
  double FStartX = 0, FStartY = 0;
  agg::trans_affine FMatrix;
  // This array and FTables are indexed by vtFill and vtLine, which is why the gradient methods
  // check Target first.
  TPaint FPaints[2];
  TGradientEntry FTables[2][GradientTableSize];
  // Together these give a centred line one unit wide until a width is set.
  double FOuter = 0.5, FInner = 0.5;
  bool FCentred = true;
  int FCap = vcButt;
  int FRasterMode = vrRound;
  int FBlendMode = vbNormal;
  bool FNoStroke = false;
  double FDetail = 1;
};

}  // namespace

// [gui] The factory: a renderer attached to the described surface, or with no
// buffer for any other argument; null only when memory runs out.
extern "C" __attribute__((visibility("default"))) IVectorRenderer* AggCreateInstance(void* Surface);
extern "C" IVectorRenderer* AggCreateInstance(void* Surface) {
  // The nothrow form reports a failed allocation as null. The caller ends the object's life with
  // Release.
  auto* r = new (std::nothrow) TAggRenderer();
  if (!r) return nullptr;
  if (Surface) {
    const auto* s = static_cast<const TVectorSurface*>(Surface);
    std::uint32_t magic;
    // The other fields are read only if the magic matches. Otherwise the renderer is returned
    // detached, and its drawing calls do nothing.
    std::memcpy(&magic, &s->Magic, sizeof magic);
    if (magic == TVectorSurface::MagicValue) r->AttachBuffer(s->Bits, s->Width, s->Height, s->Stride);
  }
  return r;
}
