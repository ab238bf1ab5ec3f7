// The knob's painting: one pass of layers, back to front (pause marks, rail,
// gear or rim disc, cap shadow, cap, pointer), computed anew from the size,
// the display metrics, the styles and the wheel's state. The same pass
// measures: while the knob's measuring flag is set it runs on an empty
// surface and only grows the outside rect by what it would draw beyond the
// control.
//
// Coordinates: renderer paths take the knob's centre (CX, CY) as it is
// (pixel centres at +0.5); the surface's own shapes sample pixels at their
// integer coordinates, so their points are shifted by -0.5. Colours: the
// surface's shapes take 0xAARRGGBB (red and blue of the GUI colour
// exchanged), the renderer the GUI colour with an alpha byte on top.
#include <algorithm>
#include <cmath>

#include "controls/vector_wheel.h"
#include "graphics/aa_shapes.h"
#include "runtime/helpers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double k2Pi = 2 * kPi;
// Just under one half, so that a whole number stays as it is: 3 becomes 3.49999997 and rounds to
// 3, while 3.25 becomes 3.74999997 and rounds to 4. A plain 0.5 would put whole numbers exactly on
// the rounding boundary.
constexpr double kHalfUp = 0.49999997;  // Round(x + kHalfUp) is x rounded up
// Black with alpha 0x48, 72 of 255 or about 28 percent. The gear's shadow and the cap's shadow
// both use it, so where they overlap the surface gets darker.
constexpr TVectorABGR kShadow = 0x48000000u;
// The mask drops the 0xFF top byte that Fill, RailC and CapC carry. Opacity goes to the surface's
// shapes as an argument of its own.
TPixelARGB Px(TWinColor C) { return WinColorToPixel(C & 0xFFFFFFu); }
TWinColor Lighten(TWinColor C, double N) { return LightenColor(C, RoundInt(N)); }

struct TPt {
  double X, Y;
};

}  // namespace

// One pass of the knob at one highlight level, made fresh for each Run because the layers hand
// results on through its fields. Rail sets Rin, from which Gear lays out its body and sets CapR
// and PtrOuter; Cap turns CapR into Rc, R2 and RingInner, and Pointer finds its two ends from
// these. The order in Run is therefore data flow as well as back to front, and a layer that
// returns early must first set what later ones read.
struct TKnobPainter {
  TVectorWheel& W;
  TDIB* D;
  // May be null. Layers test it before building a path and then draw only what the surface's own
  // shapes can do, but the radii are still computed.
  IVectorRenderer* R;
  bool Measuring;
  // The highlight level: 0 at rest and 1 in full. It blends colours and also changes shapes, so
  // the cap radius and the gear outline differ from one level to another.
  float Hi;

  // Paint-time quantities.
  double H2 = 0, CX = 0, CY = 0, L = 1, T = 1, LW = 0.75, Span = 0, Ptr = 0;
  // Ends of the value arc that the gauge rails fill. RulerValueRange asks GetValueArc again with
  // no extra width, so ruler ticks do not use these two.
  float A1 = 0, A2 = 0;
  TWinColor Fill = 0, RailC = 0, RailDark = 0, CapC = 0;
  float Opacity = 1;
  bool Disabled = false;  // wwShowDisabled: the wheel does not allow highlighting
  bool OnPause = false;
  // What the rail leaves: the radius inside which gear and cap are laid out.
  double Rin = 0, GR = 0;
  // What the gear leaves: the cap radius, the pointer's outer radius.
  bool HasGear = false;
  // PtrOuter is read only while HasGear is set, so the branches without a gear may leave it at 0.
  double CapR = 0, PtrOuter = 0;
  // What the cap leaves for the pointer.
  double Rc = 0, R2 = 0, RingInner = 0;

  TKnobPainter(TVectorWheel& Wheel, TDIB* Dib, float Highlight)
      : W(Wheel), D(Dib), R(Dib->GetRenderer()), Measuring(Wheel.FMeasuring), Hi(Highlight) {}

  // ---- Small helpers
  TPt Polar(double A, double Radius) const { return TPt{CX + Radius * std::cos(A), CY - Radius * std::sin(A)}; }
  // A union with what has been measured so far: layers may report in any order, the runs at rest
  // and at full highlight add up, and a rect inside the current one changes nothing. Outside a
  // measuring run the outside rect is left alone.
  void Grow(const RECT& Rect) const {
    if (!Measuring) return;
    RECT& o = W.FOutsideRect;
    o = RECT{std::min(o.left, Rect.left), std::min(o.top, Rect.top), std::max(o.right, Rect.right),
             std::max(o.bottom, Rect.bottom)};
  }
  // Each side is rounded outward. With CX = 50 a Half of 50.2 gives h = 50.69999997, so the sides
  // land on -1 and 101; a Half of exactly 50 keeps them at 0 and 100.
  void GrowSquare(double Half) const {
    const double h = Half + kHalfUp;
    Grow(RECT{RoundInt(CX - h), RoundInt(CY - h), RoundInt(CX + h), RoundInt(CY + h)});
  }
  void Disc(TPt C, double Radius, TWinColor Color, double Op) const {
    D->FillCircleAA(static_cast<float>(C.X - 0.5), static_cast<float>(C.Y - 0.5), 0, static_cast<float>(Radius),
                    Px(Color), static_cast<float>(Op));
  }
  void Disc(double Radius, TWinColor Color, double Op) const { Disc(TPt{CX, CY}, Radius, Color, Op); }
  // A ring between two radii about the centre (the shape's inner argument is
  // the inner radius plus 1).
  void Ring(double Inner, double Outer, TWinColor Color, double Op) const {
    D->FillCircleAA(static_cast<float>(CX - 0.5), static_cast<float>(CY - 0.5), static_cast<float>(Inner + 1),
                    static_cast<float>(Outer), Px(Color), static_cast<float>(Op));
  }
  void Line(TPt A, TPt B, double Width, TWinColor Color, std::uint32_t Trim, double Op) const {
    D->DrawLineAA(static_cast<float>(A.X - 0.5), static_cast<float>(A.Y - 0.5), static_cast<float>(B.X - 0.5),
                  static_cast<float>(B.Y - 0.5), static_cast<float>(Width), Px(Color), Trim, static_cast<float>(Op));
  }
  void ArcAA(double Inner, double Radius, TWinColor Color, double Op, int Periods, std::uint32_t Flags, double Start,
             double Freq, double Amp, double Bias, bool Add) const {
    // The additive mode lasts for this one shape. It is put back to normal below, because the
    // other surface shapes expect normal blending unless their caller changes it.
    if (Add) D->SetBlendMode(DIBBlend_Add);
    D->DrawArcAA(static_cast<float>(CX - 0.5), static_cast<float>(CY - 0.5), static_cast<float>(Inner),
                 static_cast<float>(Radius), Px(Color), static_cast<float>(Op), Periods, Flags,
                 static_cast<float>(Start), static_cast<float>(Freq), static_cast<float>(Amp),
                 static_cast<float>(Bias));
    if (Add) D->SetBlendMode(DIBBlend_Normal);
  }
  // Renderer paths.
  void MoveTo(TPt P) const { R->MoveTo(P.X, P.Y); }
  void LineTo(TPt P) const { R->LineTo(P.X, P.Y); }
  void ArcTo(double Radius, bool Large, bool Clockwise, TPt P) const {
    // No centre is passed: the arc follows from the current point, the end point, the radius and
    // the two flags. It runs around the knob's centre only if both ends lie at Radius from it;
    // AddOutline passes larger radii on purpose to get flatter edges.
    R->ArcTo(Radius, Radius, 0, Large, Clockwise, P.X, P.Y);
  }
  void Circle(double Radius, int Direction = vpCounterClockwise) const {
    R->AddEllipse(CX, CY, Radius, Radius, Direction);
  }
  // The pie from angle A to B through the centre (a disc for a full turn);
  // nothing for no angle.
  void AddPie(double A, double B, double Radius) const {
    // A full turn needs its own case, since both ends of the arc would fall on one point and leave
    // no arc to draw. The 1e-6 absorbs the rounding of angles that arrive as floats.
    const double sweep = std::fabs(B - A);
    if (sweep >= k2Pi - 1e-6) {
      Circle(Radius);
      return;
    }
    if (sweep <= 0) return;
    R->MoveTo(CX, CY);
    LineTo(Polar(A, Radius));
    // From 4.26 down to 1.0 the sweep is 3.26, more than pi, so the large arc is taken, and
    // clockwise because B is below A. Without the large flag the pie would show the shorter way
    // round.
    ArcTo(Radius, sweep > kPi, B < A, Polar(B, Radius));
    R->ClosePath();
  }
  void FillSolid(TVectorABGR Color) const {
    R->SetFillColor(Color);
    R->DrawPath(vdFill);
  }
  void Brightness(TWinColor C, double From, double To, double Shape, int Flags, int Target) const {
    // Sets the colours of a ramp for Target and not its place; Radial, Vertical or a gradient call
    // on the renderer supplies the position.
    D->SetGradientBrightness(ColorWithAlpha(C), static_cast<float>(From), static_cast<float>(To),
                             static_cast<float>(Shape), Flags, Target);
  }
  void Radial(double X, double Y, double Radius, double Aspect, int Target) const {
    if (Aspect == 1)
      R->RadialGradient(X, Y, Radius, Target);
    else
      R->RadialGradientEx(X, Y, Radius, 0, Aspect, Target);
  }
  // A vertical gradient from (CX, Y1) to (CX, Y2).
  void Vertical(double Y1, double Y2, int Target) const { R->LinearGradient(CX, Y1, CX, Y2, Target); }
  // k: the luminance factor of a colour, (0.299 R + 0.587 G + 0.114 B) / 256 / 0.27.
  static double LumFactor(TWinColor C) {
    // Scales the brightness steps of some textures and caps to the colour they shade. For 0x4D483F
    // the red, green and blue are 63, 72 and 77, the sum is 69.9, and the factor is 69.9 / 256 /
    // 0.27 = 1.01; white gives about 3.7.
    return (0.299 * (C & 0xFF) + 0.587 * ((C >> 8) & 0xFF) + 0.114 * ((C >> 16) & 0xFF)) / 256.0 / 0.27;
  }

  // ---- The pass
  void Run() {
    const double w = W.Width(), h = W.Height();
    const TDispMetrics& m = *GetDispMetrics(&W);
    // In a control of 100 x 130 the knob has H2 = 50 and centre (50, 50), and the 30 pixels below
    // stay free. In one of 130 x 100 it is centred across at (65, 50).
    H2 = std::min(w, h) * 0.5;
    CX = w * 0.5;
    CY = H2;
    L = m.FLineWidthSingle;
    T = m.FThinLineWidthSingle;
    LW = m.FHalfLineFactor * 0.75;
    Span = W.Span();
    // Going clockwise lowers the angle. With the default travel the start is 4.264 and Span is
    // 12/7 pi = 5.386, so a draw position of 0.5 gives 4.264 - 2.693 = pi / 2, straight up.
    Ptr = W.FStartAngle - W.DrawPos() * Span;
    // The extra half-width is 0.075 pi, 13.5 degrees to each side, which an endless knob shows
    // around its position.
    W.GetValueArc(A1, A2, W.DrawPos(), 0.235619456f);
    Disabled = W.HasOption(wwShowDisabled);
    Opacity = Disabled ? 1.0f / 3.0f : 1.0f;
    const auto& points = W.PausePoints();
    // Compares the wheel's value and not its drawn position, so it already holds while the drawing
    // is still moving toward the pause point.
    OnPause = std::find(points.begin(), points.end(), W.Value()) != points.end();
    // The pressed colour fades in with Hi, except on a pause point while pauses are in force:
    // there the fill keeps FillColor even during a press.
    TWinColor fill = static_cast<TWinColor>(W.FFillColor);
    if (Hi > 0 && (!OnPause || W.IgnoringPauses()))
      fill = BlendColors(static_cast<TWinColor>(W.FFillPressedColor), fill, RoundInt(Hi * 256));
    // The handler gets a local copy, so what it changes lasts for this pass alone and reaches the
    // value arc, the marks and the pointer through Fill. It also runs in both measuring passes, so
    // it must not count on one call per visible paint.
    TParams_VectorWheel params{fill | 0xFF000000u};
    if (W.OnAdjustParams) W.OnAdjustParams(&W, params);
    Fill = params.Fill;
    RailC = static_cast<TWinColor>(W.FRailColor) | 0xFF000000u;
    RailDark = DarkenByLuminance(RailC, 80);
    TWinColor cap = static_cast<TWinColor>(W.FCapColor);
    if (W.FCapPressedColor != clNone)
      cap = BlendColors(static_cast<TWinColor>(W.FCapPressedColor), cap, RoundInt(Hi * 256));
    CapC = cap | 0xFF000000u;
    if (R) {
      // The layers below restore what they change but do not set these modes first. Line caps
      // matter most: a butt cap ends a stroke exactly at its end point.
      R->SetBlendMode(vbNormal);
      R->SetLineCap(vcButt);
    }
    D->SetBlendMode(DIBBlend_Normal);

    PauseMarks();
    Rail();
    Gear();
    CapShadow();
    Cap();
    Pointer();
  }

  // 1. Pause marks, outside the knob's radius.
  void PauseMarks() {
    // State 1, pauses being ignored, still passes this test: the marks are then measured but not
    // drawn, so their room is kept while they are hidden.
    const std::int32_t state = W.GetPauseMarkState();
    if (state <= 0) return;
    const double r0 = H2 + 2 * L;
    double size = 0;
    switch (W.FPauseStepStyle) {
      // With H2 = 50 and L = 1 the dot is min(5, 5) = 5 pixels, provided 2 LW is no more than
      // that; with H2 = 20 it is 2. The lower limit of 2 LW keeps it visible on small knobs.
      case VWPS_Dot: size = std::max(2 * LW, std::min(0.1 * H2, 5 * L)); break;
      case VWPS_Arc: size = 2 * LW; break;
      case VWPS_Arrow: size = 0.1 * H2; break;
      case VWPS_Ruler: size = 2 * L + LW + 0.5; break;
      default: return;
    }
    if (Measuring) {
      RECT g{0, 0, W.Width(), W.Height()};
      // Continuing with a dot of 5 and L = 1, each side grows by 7 pixels. The marks start at r0 =
      // H2 + 2 L and are size deep, so they end on that edge.
      const std::int32_t by = RoundInt(size + 2 * L + kHalfUp);
      InflateRect(&g, by, by);
      Grow(g);
    }
    if (state != 2) return;
    for (std::int32_t p : W.PausePoints()) {
      // The distance from Min as a fraction of the drawn range, turned clockwise from the start; p
      // = Min lands on StartAngle. Converting p first makes the subtraction a floating one, which
      // cannot overflow for limits that lie far apart.
      const double a = W.FStartAngle - (static_cast<double>(p) - W.Min()) * W.DrawnRangeReciprocal() * Span;
      const TWinColor c = p == W.Value() && !Disabled ? Fill : RailDark;
      switch (W.FPauseStepStyle) {
        case VWPS_Dot: {
          // The extra half pixel is the soft edge. For a size of 5 the radius is 3 and the centre
          // r0 + 2.5, so the dot covers r0 - 0.5 to r0 + 5.5.
          const double rd = size / 2 + 0.5;
          Disc(Polar(a, r0 + rd - 0.5), rd, c, 1);
          break;
        }
        case VWPS_Arc:
          if (!R) break;
          R->BeginPath();
          MoveTo(Polar(a - 0.05, r0 + size / 2));
          ArcTo(r0 + size / 2, false, false, Polar(a + 0.05, r0 + size / 2));
          R->SetLineColor(ColorWithAlpha(c));
          R->SetLineWidth(size);
          R->DrawPath(vdStroke);
          break;
        case VWPS_Arrow:
          if (!R) break;
          R->BeginPath();
          MoveTo(Polar(a - 0.1, r0));
          ArcTo(r0, false, false, Polar(a + 0.1, r0));
          LineTo(Polar(a, r0 + size));
          R->ClosePath();
          FillSolid(ColorWithAlpha(c));
          break;
        default: {
          const double t = LW + 0.5;
          Line(Polar(a, r0 + t - 0.5), Polar(a, r0 + 2 * L + 0.5), t, c, 0, 1);
          break;
        }
      }
    }
  }

  // The ruler's value range (for the tick colours): the value arc with
  // vwFillRuler, the value's angle alone while it sits on an active pause
  // point of an in-ruler knob; false when none.
  bool RulerValueRange(double& Lo, double& Hi_) const {
    if (W.FVectorOptions.Contains(vwFillRuler)) {
      float f = 0, t = 0;
      W.GetValueArc(f, t, W.DrawPos(), 0);
      // GetValueArc may return the ends in either order, and InRange needs the smaller one first.
      Lo = std::min(f, t);
      Hi_ = std::max(f, t);
      return true;
    }
    if (W.FPauseStepStyle == VWPS_InRuler && !W.PausePoints().empty() && !W.IgnoringPauses() && OnPause) {
      // Uses the target position because the value is already on the pause point. The drawn
      // position may still be moving there and would miss the tick by more than InRange allows.
      Lo = Hi_ = W.FStartAngle - W.TargetDrawPos() * Span;
      return true;
    }
    return false;
  }
  // The tolerance lets a tick that lies exactly on an end of the arc count as inside, although
  // both angles were rounded on different ways.
  static bool InRange(double A, double Lo, double Hi_) { return A >= Lo - 1e-5 && A <= Hi_ + 1e-5; }
  TWinColor ValueColor() const { return Disabled ? RailDark : Fill; }
  double StepAngle(const TRulerStep& S) const { return W.FStartAngle - S.Position * Span; }
  // The steps to draw: a full circle leaves out the last, which repeats the first.
  std::size_t StepCount() const {
    const std::size_t n = W.FRuler.size();
    // The test for n > 0 also keeps n - 1 from wrapping to a huge count on an empty ruler.
    return W.FStartAngle == W.FEndAngle && n > 0 ? n - 1 : n;
  }

  // 2. Rail.
  void Rail() {
    const TVectorWheelGearStyle gear = W.FGearStyle;
    const bool dentedRuler = gear == VWG_Smooth || gear == VWG_Cog;
    // Each branch must leave GR and Rin set, even with no renderer, since Gear and Cap are sized
    // from Rin in painting and measuring alike.
    switch (W.FRailStyle) {
      case VWR_None:
        GR = RoundInt(H2 * W.FGearSize);
        Rin = GR;
        break;
      case VWR_RulerIn:
      case VWR_RulerOut:
      case VWR_InterFillIn:
      case VWR_InterFill:
      case VWR_RulerInVedud: RulerRail(dentedRuler); break;
      case VWR_SolidRulerIn:
      case VWR_SolidRulerOut: SolidRulerRail(dentedRuler); break;
      case VWR_Gauge:
      case VWR_FlatGauge: GaugeRail(); break;
      case VWR_Line: LineRail(); break;
    }
  }

  // The radius left after the ruler's strip. H2 = 50 and L = 1 give max(48, min(47, 49)) = 48; H2
  // = 10 gives max(8, min(9, 9)) = 9, so a small knob gives up one pixel instead of two.
  double RulerBase() const { return std::max(H2 - 2 * L, std::min<double>(RoundInt(H2 * 14 / 15), H2 - 1)); }

  void RulerRail(bool DentedGear) {
    const TVectorWheelRailStyle style = W.FRailStyle;
    GR = RoundInt(RulerBase() * W.FGearSize);
    Rin = GR;
    const double t = LW + 0.5;
    const double outer = H2 - t + 0.5;
    double inner = std::min(outer, GR + t + 1.5 * L - 0.5);
    // Smooth and cog bodies are drawn smaller than GR by part of their dents, so the ticks reach
    // further in to meet them. For GR = 43 and dents of 0.1 the end moves in by 1.15.
    if (DentedGear) inner = inner - GR * W.FDentSize * 0.5 + 1;
    const bool outward = style == VWR_RulerOut || style == VWR_InterFill;
    // Signed lengths from start: positive ones run outward from inner, negative ones inward from
    // outer. With H2 = 50, L = 1, LW = 0.75 and GearSize 0.9, GR is 43, inner 45.25 and outer
    // 49.25, so VWR_RulerOut gets big = 4 and small = 0.9. VWR_RulerIn runs its big ticks down to
    // two thirds of GR, where gear and cap are later painted over them.
    double big, small;
    if (outward) {
      big = outer - inner;
      small = std::max(inner, outer + ((inner - outer) + 2 * t) * 0.4 - 2 * t) - inner;
    } else {
      if (style == VWR_RulerInVedud)
        big = inner - outer + 2;
      else if (style == VWR_RulerIn)
        big = GR / 3 * (W.FCapStyle == VWC_GearHole ? 1 : 2) - outer;
      else
        big = inner - outer;
      small = std::max(inner, outer + ((inner - outer) + 2 * t) * 0.5 - 2 * t) - outer;
    }
    const double start = outward ? inner : outer;
    double lo = 0, hi = 0;
    const bool range = RulerValueRange(lo, hi);
    const std::size_t count = StepCount();
    const bool interFill = style == VWR_InterFillIn || style == VWR_InterFill;
    // The loop takes the whole ruler and not StepCount: on a full circle the last step repeats the
    // first, and the space before it is the one that closes the ring.
    if (interFill && R && count > 1) {
      // The spaces between consecutive ticks, up to the shorter tick.
      for (std::size_t i = 1; i < W.FRuler.size(); ++i) {
        const TRulerStep& p = W.FRuler[i - 1];
        const TRulerStep& s = W.FRuler[i];
        const double lp = std::fabs(p.Size) * (p.Size < 0 ? big : small);
        const double ls = std::fabs(s.Size) * (s.Size < 0 ? big : small);
        const double len = std::fabs(lp) < std::fabs(ls) ? lp : ls;
        // The filled space reaches a third of a tick's width past the shorter tick, in the
        // direction the ticks run. That can be inward, hence the min and max in the call, as
        // Sector draws nothing unless Outer exceeds Inner.
        const double endR = start + len + (len < 0 ? -t / 3 : t / 3);
        Sector(StepAngle(p), StepAngle(s), std::min(start, endR), std::max(start, endR), t + 2 * L / 3,
               ColorWithAlpha(RailDark, 0x38));
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      const TRulerStep& s = W.FRuler[i];
      const double a = StepAngle(s);
      // The sign of Size selects the length and its magnitude scales it: a Size of -0.5 with big =
      // 4 draws a tick of 2.
      const double len = std::fabs(s.Size) * (s.Size < 0 ? big : small);
      const TWinColor c = range && InRange(a, lo, hi) ? ValueColor() : RailDark;
      Line(Polar(a, start + len), Polar(a, start), t, c, 0, 1);
    }
    if (style == VWR_RulerInVedud) {
      // The radii set at the top served the ticks. From here this style lays out gear and cap like
      // a gauge, and its disc of 0.9 r covers the inner ends of the ticks already drawn.
      const double r = H2 - T;
      GR = RoundInt(r * W.FGearSize);
      Rin = std::min(r - 2 * L, GR);
      if (R) {
        R->BeginPath();
        Circle(0.9 * r);
        const TWinColor ring = W.FRailRingColor == clNone ? RailC : static_cast<TWinColor>(W.FRailRingColor);
        Brightness(ring, 60, 0, 0, 1, vtFill);
        Radial(CX, CY + r, 2 * r, 1.5, vtFill);
        R->DrawPath(vdFill);
      }
    }
  }

  // An annular sector between angles A (the earlier step, the larger angle)
  // and B, from radius Inner to Outer, each side moved in by Gap / radius.
  void Sector(double A, double B, double Inner, double Outer, double Gap, TVectorABGR Color) const {
    if (Inner <= 0 || Outer <= Inner) return;
    // The same distance takes a larger angle nearer the centre: a Gap of 2 is 0.05 at radius 40
    // and 0.04 at radius 50. The sides so stay at an even distance from the ticks instead of
    // widening outward.
    const double gi = Gap / Inner, go = Gap / Outer;
    // A sector narrower than its two gaps would have its sides cross, so it is left out.
    if (A - B <= 2 * gi) return;
    R->BeginPath();
    MoveTo(Polar(A - gi, Inner));
    ArcTo(Inner, A - B - 2 * gi > kPi, true, Polar(B + gi, Inner));
    LineTo(Polar(B + go, Outer));
    ArcTo(Outer, A - B - 2 * go > kPi, false, Polar(A - go, Outer));
    R->ClosePath();
    FillSolid(Color);
  }

  void SolidRulerRail(bool DentedGear) {
    const bool in = W.FRailStyle == VWR_SolidRulerIn;
    GR = RoundInt(RulerBase() * W.FGearSize);
    Rin = GR;
    const double outer = H2;
    double inner = std::min(outer, GR + 2.5 * L);
    // Makes room for the dents as in RulerRail.
    if (DentedGear) inner -= GR * W.FDentSize * 0.5 - 1;
    if (!R) return;
    double lo = 0, hi = 0;
    const bool range = W.FVectorOptions.Contains(vwFillRuler) && RulerValueRange(lo, hi);
    auto outerOf = [&](const TRulerStep& S) {
      // The edge of a block runs between the heights of its two steps. With in, big steps have no
      // height and small ones the full depth; otherwise big steps have the full depth and small
      // ones two thirds of it. For inner 46 and outer 50 a small step of Size 1 then ends at
      // 48.67.
      const double len = S.Size < 0 ? (in ? 0 : outer - inner)
                                    : (in ? outer - inner : std::max(inner, outer + (inner - outer) / 3) - inner);
      return inner + len * std::fabs(S.Size);
    };
    const double gap = 2 * L / 3;
    for (std::size_t i = 1; i < W.FRuler.size(); ++i) {
      const TRulerStep& p = W.FRuler[i - 1];
      const TRulerStep& s = W.FRuler[i];
      const double a = StepAngle(p), b = StepAngle(s);
      const double op = outerOf(p), os = outerOf(s), mean = (op + os) / 2;
      if (inner <= 0 || mean <= 0 || a - b <= 2 * gap / inner) continue;
      R->BeginPath();
      MoveTo(Polar(a - gap / inner, inner));
      LineTo(Polar(a - gap / op, op));
      // The two ends lie at different radii, so the edge is an arc with their mean radius, a slope
      // from one height to the next.
      ArcTo(mean, false, true, Polar(b + gap / os, os));
      LineTo(Polar(b + gap / inner, inner));
      ArcTo(inner, false, false, Polar(a - gap / inner, inner));
      R->ClosePath();
      // A block lights up when both its steps lie in the value arc, so the one the pointer is
      // still crossing stays dark.
      const bool inside = range && InRange(a, lo, hi) && InRange(b, lo, hi);
      FillSolid(ColorWithAlpha(inside ? ValueColor() : RailDark));
    }
  }

  void GaugeRail() {
    const double r = H2 - T;
    GR = RoundInt(r * W.FGearSize);
    // Keeps at least 2 L of the gauge visible whatever GearSize says. For H2 = 50 and T = L = 1, r
    // is 49: a GearSize of 0.9 gives Rin = 44, and 1.0 is held at 47.
    Rin = std::min(r - 2 * L, GR);
    const bool full = W.FStartAngle == W.FEndAngle;
    const bool flat = W.FRailStyle == VWR_FlatGauge;
    auto travel = [&] {
      R->BeginPath();
      if (full)
        Circle(r);
      else
        AddPie(W.FStartAngle, W.FStartAngle - Span, r);
    };
    // A full flat gauge is two discs drawn by the surface itself, so it needs no path and appears
    // without a renderer too.
    if (full && flat) {
      Disc(r + T + 0.5, RailDark, 1);
      Disc(r + 0.5, RailC, 1);
    } else if (R) {
      // Travels above 36 degrees get their own outline. It is stroked before the fill, which then
      // covers its inner half and leaves a thin rim. A narrower pie gets a full dark disc behind
      // it instead.
      if (Span > k2Pi / 10) {
        travel();
        R->SetLineColor(ColorWithAlpha(RailDark));
        R->SetLineWidths(T, T + 0.70710678118);
        R->DrawPath(vdStroke);
      } else {
        Disc(r + T + 0.5, RailDark, 1);
        // The fill below starts no path of its own, so both branches must end with the travel as
        // the current path.
        travel();
      }
      if (flat) {
        R->SetFillColor(ColorWithAlpha(RailC));
      } else {
        Brightness(RailC, 0, -12, 0, 1, vtFill);
        Radial(CX, CY + r, 2 * r, 1.5, vtFill);
      }
      R->DrawPath(vdFill);
    }
    if (!R) return;
    if (W.OnGhostVectorCircle) {
      TColor color = static_cast<TColor>(RailC & 0xFFFFFFu);
      // These are copies that the handler may change for this pass. The pie is painted over the
      // rail and under the value arc, so the value stays on top.
      float sa = W.FStartAngle, ea = static_cast<float>(W.FStartAngle - Span), radius = static_cast<float>(r);
      W.OnGhostVectorCircle(&W, color, sa, ea, radius);
      const std::uint32_t alpha = std::max<std::uint32_t>(static_cast<std::uint32_t>(color) >> 24, 0x20);
      R->BeginPath();
      AddPie(sa, ea, radius);
      FillSolid(ColorWithAlpha(static_cast<TWinColor>(color), alpha));
    }
    R->BeginPath();
    // Runs to the centre; gear and cap later cover the inside, and what remains is a band. Equal
    // ends add nothing to the path.
    AddPie(A1, A2, r);
    FillSolid(ColorWithAlpha(Fill, Disabled ? 0x60 : 0xFF));
  }

  void LineRail() {
    // The max in the upper bound keeps the limits of clamp in order when 2 L is below 1. With H2 =
    // 50 and L = 1 the 2.5 is held at 2, so the line lies between radius 48 and 50.
    const double w = std::clamp(H2 * 0.05, 1.0, std::max(1.0, 2 * L));
    const double iw = RoundInt(w);
    const double r = H2 - iw;
    GR = RoundInt(r * W.FGearSize);
    Rin = std::min(r - 2 * L, GR);
    if (W.FStartAngle == W.FEndAngle) {
      Ring(r, r + iw, RailDark, 1);
      return;
    }
    if (!R) return;
    // A stroke is centred on its path, so the path runs in the middle of the band.
    const double rr = r + iw / 2;
    R->BeginPath();
    MoveTo(Polar(W.FStartAngle, rr));
    ArcTo(rr, Span > kPi, true, Polar(W.FStartAngle - Span, rr));
    R->SetLineColor(ColorWithAlpha(RailDark));
    R->SetLineWidth(iw);
    R->DrawPath(vdStroke);
  }

  // 3. Gear, or a rim disc without one.
  struct TOutline {
    TVectorWheelGearStyle Style = VWG_None;
    bool Circle = true;
    // A and K shape the smooth outline, H the cog, and Dent, G and C the dented one; Base, Pds and
    // N serve all three. G merely decides whether the dented outline is still a circle.
    double Base = 0, A = 0, K = 0, H = 0, Dent = 0, G = 0, C = 0, Pds = 0, DentGap = 0;
    int N = 0;
    // Needs N set. Seven dents make 14 steps of 25.7 degrees for the smooth and dented shapes and
    // 28 for the cog.
    double Step() const { return k2Pi / N; }
  };

  void Gear() {
    const TVectorWheelGearStyle style = W.FGearStyle;
    const bool plain = W.FGearTexture == VWGT_Plain;
    const double e = plain ? 0 : L;
    if (style == VWG_None) {
      HasGear = false;
      // The cap shrinks as the highlight rises: Rin = 44, CapSize 1 and DentSize 0.1 give 44 at
      // rest and 44 - 4 = 40 at h = 1. Measuring takes the larger of the two ends.
      auto capOf = [&](double h) { return RoundInt(Rin * W.FCapSize) - RoundInt(Rin * W.FCapSize * W.FDentSize) * h; };
      CapR = capOf(Hi);
      if (Measuring) GrowSquare(std::max(capOf(0), capOf(1)) + 0.125 + 1.0 / 3);
      if (W.FCapStyle != VWC_Nothing) Disc(CapR + 0.125 + 1.0 / 3, W.FGearOutColor, 1);
      return;
    }
    TOutline o;
    o.Style = style;
    o.Pds = W.FPointerDentSize;
    o.DentGap = W.FDentGap;
    double capR = 0;
    if (style == VWG_Smooth) {
      const double a = W.FDentSize * Rin;
      o.Base = RoundInt(Rin - a * 2 / 3) - e;
      // A radius of 0 or less cannot carry an outline, and Base is also a divisor further down.
      if (o.Base <= 0) return NoGear();
      capR = o.Base * W.FCapSize * 0.8;
      // The waves double in height by full highlight: a = 4.4 grows to 8.8.
      o.A = a * std::exp2(Hi);
      o.N = 2 * W.FDentCount;
      o.K = W.FDentGap / 4;
      o.Circle = o.A == 0;
      // The crest is a quadratic curve whose control point lies at the full height, and such a
      // curve rises about half way to it. The pointer thus ends one pixel inside the crest.
      PtrOuter = o.Base + o.A * (o.Pds + 1) / 2 - 1;
    } else if (style == VWG_Cog) {
      const double d = RoundInt(std::clamp<double>(W.FDentSize, 0, 0.75) * Rin * 0.5);
      o.Base = RoundInt(Rin - d) - e;
      capR = o.Base * W.FCapSize - d;
      // At rest H is 0 and the cog is a plain circle; its teeth come out with the highlight. For d
      // = 2 and Base = 41 the full highlight gives H = 4 and Base = 39, so the tips rise to 43 as
      // the gaps sink to 39.
      o.H = 2 * d * Hi * Hi;
      o.Base -= d * Hi * Hi;
      if (o.Base <= 0) return NoGear();
      capR -= 0.3 * o.H;
      o.N = 4 * W.FDentCount;
      o.Circle = o.H == 0;
      PtrOuter = o.Base + o.H * (o.Pds + 1);
    } else {
      const double a = W.FDentSize * Rin;
      o.Base = Rin - e;
      capR = (o.Base - a) * W.FCapSize;
      // The width of a dent in steps, 0 at rest. The dents open and deepen with the highlight, and
      // until then the outline counts as a circle.
      o.C = (W.FDentGap + 1) * Hi;
      o.Base += Hi * L;
      if (o.Base <= 0) return NoGear();
      o.Dent = 2 * a * Hi;
      o.N = 2 * W.FDentCount;
      o.G = 0.5 - o.C / 2;
      o.Circle = o.G >= 0.5;
      capR -= o.C * a / 2;
      PtrOuter = o.Base + o.Dent * o.Pds / 2;
    }
    HasGear = true;
    CapR = plain ? capR : RoundInt(capR);
    const double x = Extent(o) + e;
    // A press draws the gear's shadow at 0.8 of its length.
    const double s = W.FGearShadowSize * 0.5 * (W.Pressed() ? 0.8 : 1.0);
    if (Measuring) {
      GrowSquare(x);
      // The same bottom that the scaling below reaches without a press: the shape hangs from CY -
      // x and is 2x (1 + s) tall, which is x (GearShadowSize + 2). For x = 44 and a size of 0.1 it
      // ends 4.4 pixels below the gear. The rect is one pixel wide because only its bottom
      // matters.
      const std::int32_t bottom = RoundInt(CY - x + x * (W.FGearShadowSize + 2) + kHalfUp);
      Grow(RECT{RoundInt(CX), RoundInt(CY), RoundInt(CX) + 1, bottom});
    }
    if (!R) return;
    const bool cut = W.FCapStyle == VWC_GearGlass || W.FCapStyle == VWC_GearOutline;
    const double f = style == VWG_Smooth ? 0.25 : 1.0;
    // Pass 0: the rim.
    if (e > 0) {
      if (o.Circle && !cut) {
        Ring(o.Base - 0.20710678, o.Base + e + 0.5, W.FGearOutColor, 1);
      } else {
        R->BeginPath();
        // The third argument is a distance expressed in steps: Step x Base is the length of one
        // step along the rim. With 14 steps at Base = 40 that is 17.95 pixels, so e = 1 and f =
        // 0.25 shift the corners by 0.014 of a step.
        AddOutline(o, e, e * f / (o.Step() * o.Base));
        // Runs against the direction of the outline and so cuts a hole. It is e smaller than the
        // hole in the body, which leaves a rim visible around the inside as well.
        if (cut) Circle(CapR - e, vpClockwise);
        FillSolid(ColorWithAlpha(W.FGearOutColor));
      }
      if (W.FCapStyle == VWC_GearGlass)
        D->DrawSoftDisc(static_cast<float>(CX - 0.5), static_cast<float>(CY - 0.5), 0,
                        static_cast<float>(CapR - e + 0.70710677), Px(0x000000), 1, true);
    }
    // Pass 1: the shadow, squeezed and stretched down from the top point.
    if (s > 0) {
      const double fs = style == VWG_Smooth ? 0.375 : (style == VWG_Cog ? (W.FDentCount > 1 ? 1.5 : 1.0) : 1.0);
      R->BeginPath();
      AddOutline(o, 0, x * s * fs / (o.Step() * o.Base));
      if (cut) Circle(CapR, vpClockwise);
      // Set after the path is built and reset right after the fill, or the following layers would
      // be scaled too. The top point stays fixed; the shape becomes 5 percent narrower and 1 + s
      // times as tall, so it shows below the body.
      D->RendererScaleAt(CX, CY - x, 0.95, 1 + s, 0, 0);
      FillSolid(kShadow);
      D->ResetRendererTransform();
    }
    // Pass 2: the body.
    R->BeginPath();
    AddOutline(o, 0, 0);
    if (cut) Circle(CapR, vpClockwise);
    // Texture sets a paint and draws the current path, so the outline must be the last thing built
    // before it.
    Texture(o.Base);
  }

  void NoGear() {
    // Without a gear the pointer falls back to the cap's radii, and with CapR at 0 the cap's
    // shadow is skipped.
    HasGear = false;
    CapR = 0;
  }

  static double Extent(const TOutline& O) {
    switch (O.Style) {
      // The radius of the control points, which the curve itself does not reach, so the smooth
      // shape is measured with some room to spare.
      case VWG_Smooth: return O.Base + O.A * (1 + O.Pds);
      case VWG_Cog: return O.Base + O.H * (1 + O.Pds);
      default: return O.Base + O.Dent * O.Pds / 2;
    }
  }

  // The outline grown by Grow, its angular skews corrected by Q (in steps).
  void AddOutline(const TOutline& O, double Grow, double Q) const {
    if (O.Circle) {
      Circle(O.Base + Grow);
      return;
    }
    const double step = O.Step();
    const int n = O.N;
    if (O.Style == VWG_Smooth) {
      const double k = O.K - Q, base = O.Base + Grow;
      // The first curve runs from -0.5 - k to 0.5 + k steps around Ptr, so a crest is centred on
      // the pointer. Crests are 1 + 2k steps wide and valleys 1 - 2k. N is even, so the last point
      // falls on the first after a full turn.
      auto theta = [&](int i) { return Ptr + ((i & 1) ? i + k - 0.5 : i - k - 0.5) * step; };
      MoveTo(Polar(theta(0), base));
      for (int i = 1; i <= n; ++i) {
        // Odd points end a crest and even ones a valley. With A = 4.4 and DentGap 0 the control
        // points lie 4.4 above and 2.2 below the base; the crest at the pointer alone adds A x
        // Pds.
        double ri = (i & 1) ? base + O.A : base - O.A * std::exp2(-O.DentGap) / 2;
        if (i < 2) ri += O.A * O.Pds;
        const TPt c = Polar((theta(i - 1) + theta(i)) / 2, ri);
        const TPt p = Polar(theta(i), base);
        R->QuadTo(c.X, c.Y, p.X, p.Y);
      }
    } else if (O.Style == VWG_Cog) {
      const double g = (O.DentGap - Q) / 2, base = O.Base + Grow;
      auto radius = [&](int i) {
        // Four points make a tooth: remainders 1 and 2 are its top, 3 and 0 the gap. The modulo
        // gives the closing point i = n the radius of point 0, and points 1 and 2 form the tooth
        // at the pointer.
        double r = (((i + 1) >> 1) & 1) ? base + O.H : base;
        const int c = i % n;
        if (c == 1 || c == 2) r += O.H * O.Pds;
        return r;
      };
      auto angle = [&](int i) {
        double u = 0, v = 0;
        if (O.DentGap >= 0) {
          if (((i >> 1) & 1) == 0) u = -Q;
          if ((i & 1) == 0) v = O.DentGap;
        } else if (((i >> 1) & 1) == 0) {
          u = O.DentGap - Q;
        }
        // With no gap and no Q, points 1 and 2 lie at -0.5 and 0.5 steps, so the first tooth is
        // centred on the pointer.
        return Ptr + (i - g - 1.5 + u + v) * step;
      };
      MoveTo(Polar(angle(0), radius(0)));
      for (int i = 1; i <= n; ++i) {
        double ar = radius(i);
        if (i == 3) ar += O.H * O.Pds;
        // Odd points end a flank. The much larger radius makes it almost straight, while tops and
        // gaps follow their own circles.
        if (i & 1) ar += 8 * O.H;
        ArcTo(ar, false, false, Polar(angle(i), radius(i)));
      }
    } else {
      // The plain rim takes 2 - c of each pair of steps and the dent c. With DentGap 0 and Q 0
      // that is an even split at full highlight, and 1.5 to 0.5 at half.
      const double c = O.C - Q, g = 0.5 - c / 2, r = O.Base + Grow;
      // The rim part at the pointer is raised or lowered by Pds. Point n must share the radius of
      // point 0, or the outline would close with a notch.
      auto radius = [&](int i) { return i < 2 || i == n ? r + O.Dent * O.Pds / 2 : r; };
      auto angle = [&](int i) { return Ptr + ((i & 1) ? i + g - 0.5 : i - g - 0.5) * step; };
      MoveTo(Polar(angle(0), radius(0)));
      for (int i = 1; i <= n; ++i) {
        const TPt p = Polar(angle(i), radius(i));
        if (i & 1) {
          ArcTo(radius(i), false, false, p);
        } else {
          // The control point lies Dent below the rim and the curve reaches about half of that,
          // which is a at full highlight.
          const TPt ctl = Polar((angle(i - 1) + angle(i)) / 2, r - O.Dent);
          R->QuadTo(ctl.X, ctl.Y, p.X, p.Y);
        }
      }
    }
    R->ClosePath();
  }

  void Texture(double Rad) {
    const TWinColor g = static_cast<TWinColor>(W.FGearColor) | 0xFF000000u;
    const double k = LumFactor(g);
    const TWinColor goh = W.FGearOutHighlight;
    // The light comes from above: most of the gradients below are centred on or near the top edge
    // of the body.
    const double top = CY - Rad;
    auto three = [&](TWinColor A, TWinColor B, TWinColor C, double S1, double S2, int Flags,
                     std::uint32_t MidAlpha = 0xFF) {
      D->SetGradient3(ColorWithAlpha(A), ColorWithAlpha(B, MidAlpha), ColorWithAlpha(C), 128, static_cast<float>(S1),
                      static_cast<float>(S2), Flags, vtFill);
    };
    switch (W.FGearTexture) {
      case VWGT_Glossy:
        Brightness(g, 48, -40, 0, 0, vtFill);
        Radial(CX, top, 1.5 * Rad, 1, vtFill);
        break;
      case VWGT_AltGlossy:
        Brightness(g, 48, -40, -0.5, 1, vtFill);
        Radial(CX, top, 2 * Rad, 1, vtFill);
        break;
      case VWGT_BrightGlossy:
        Brightness(g, 48 * k, -40 * k, 0, 1, vtFill);
        Radial(CX, top, 2 * Rad, 1, vtFill);
        break;
      case VWGT_HardGlossy:
        Brightness(g, 72, -48, 0, 0, vtFill);
        Radial(CX, CY - 1.1 * Rad, Rad, 1, vtFill);
        break;
      case VWGT_SmoothGlossy:
        three(LightenColor(g, 80), LightenColor(g, -48), LightenColor(goh, 16), 0, 0.4, 0);
        Radial(CX, top, 2.4 * Rad, 4.0 / 3, vtFill);
        break;
      case VWGT_MidGlossy: {
        // The ramp positions move together as the highlight rises: s falls from 1 at rest to 0.25
        // at Hi = 0.5 and 0 at full.
        const double s = (1 - Hi) * (1 - Hi);
        three(LightenColor(g, -40), LightenColor(g, 40), LightenColor(g, -40), s, -s, 1);
        Vertical(top, CY + Rad, vtFill);
        break;
      }
      case VWGT_LinearGlossy:
        Brightness(g, -40, 48, 0.5 - Hi / 4.0, 1, vtFill);
        Vertical(top, CY, vtFill);
        break;
      case VWGT_UnderColor:
      case VWGT_Glass:
        three(LightenColor(g, 64), LightenColor(g, -56), goh, 0, 0, 1, W.FGearTexture == VWGT_Glass ? 0xD0 : 0xFF);
        Radial(CX, top, 2.6 * Rad, 1, vtFill);
        break;
      case VWGT_Glow: {
        // The blend follows the pointer: its weight is 210 with the pointer straight up, 230 to
        // the right and 244 at the default minimum.
        const TWinColor from = BlendColors(g, Fill, 230 + RoundInt((std::fabs(Ptr * 2 / kPi - 1) - 1) * 20));
        D->SetGradient2(ColorWithAlpha(from), ColorWithAlpha(LightenColor(g, -40)), 0, 1, vtFill);
        const TPt c = Polar(Ptr, Rad);
        Radial(c.X, c.Y, Rad, 1, vtFill);
        break;
      }
      case VWGT_Plain: R->SetFillColor(ColorWithAlpha(g)); break;
      case VWGT_BevelledGlossy:
        three(LightenColor(g, 72), LightenColor(g, -64), goh, 0.2, -0.2, 0);
        Radial(CX, top, 2.6 * Rad, 1, vtFill);
        break;
    }
    R->DrawPath(vdFill);
    if (W.FGearTexture == VWGT_BevelledGlossy) {
      // A highlight along the upper part of the outline.
      RECT clip = D->ClipRect;
      const RECT upper{clip.left, clip.top, clip.right, std::min<LONG>(clip.bottom, RoundInt(CY - Rad / 2))};
      if (D->IntersectClipRect(upper, DIBClip_Renderer)) {
        const TWinColor lit = LightenColor(g, 88);
        // Fades to nothing at CY - Rad / 2, where the clip ends as well, so the stroke shows no
        // cut edge.
        D->SetGradient2(ColorWithAlpha(lit), ColorWithAlpha(lit, 0), 0, 0, vtLine);
        Vertical(top, CY - Rad / 2, vtLine);
        const double lw = std::max(L / 2, 1.0);
        R->SetLineWidths(lw, lw);
        R->DrawPath(vdStroke);
      }
      // Outside the test on purpose: the saved clip comes back whatever the intersection returned,
      // and the cap is not cut off.
      D->SetClipRect(clip, DIBClip_Renderer);
    }
  }

  // 4. The cap's shadow: a half ellipse below the centre line.
  bool CapCastsShadow() const {
    switch (W.FCapStyle) {
      case VWC_GearBumpIn:
      case VWC_GearBumpOut:
      case VWC_GearHole:
      case VWC_GearGlow:
      case VWC_GearGlass: return false;
      default: return W.FCapShadowSize > 0;
    }
  }
  void CapShadow() {
    if (!CapCastsShadow()) return;
    // The cap hides all but the crescent below it. CapR = 44, L = 1 and a size of 0.2 give r = 43
    // and a depth of 51.6, so 7.6 pixels show under the cap.
    const double r = CapR - L;
    if (Measuring)
      Grow(RECT{RoundInt(CX), RoundInt(CY), RoundInt(CX) + 1, RoundInt(CY + r * (W.FCapShadowSize + 1) + kHalfUp)});
    if (!R || r <= 0) return;
    R->BeginPath();
    R->MoveTo(CX - r, CY);
    R->ArcTo(r, r * (W.FCapShadowSize + 1), 0, false, false, CX + r, CY);
    R->LineTo(CX - r, CY);
    R->ClosePath();
    FillSolid(kShadow);
  }

  // 5. Cap.
  void Backing() const {
    // A dark edge just outside the cap. Its condition and radius are repeated where Cap measures,
    // so both places must change together.
    if (HasGear || W.FCapStyle == VWC_BevelledVedud) Disc(CapR + 0.125 + 2.0 / 3, 0x000000, 0.6);
  }
  // The ring of DrawRingVector at Radius after the line and fill paints.
  void RingVector(double Radius, double Width) const { D->DrawRingVector(CX, CY, Radius, Width); }
  void VerticalRamp(TWinColor C, double From, double To, double Shape, int Flags, double Y2, int Target) const {
    Brightness(C, From, To, Shape, Flags, Target);
    Vertical(CY - CapR, Y2, Target);
  }
  void RadialRamp(TWinColor C, double From, double To, double Shape, int Flags, double X, double Y, double Radius,
                  double Aspect, int Target) const {
    Brightness(C, From, To, Shape, Flags, Target);
    Radial(X, Y, Radius, Aspect, Target);
  }
  void GradientDisc(double Radius) const {
    R->BeginPath();
    Circle(Radius);
    R->DrawPath(vdFill);
  }

  void Cap() {
    const double Rad = CapR;
    const double w = std::max(0.9 * L, 1.4);
    // For Rad = 44 and L = 1, w is 1.4, Rc 42.26 and rr 41.56. Rc is the middle of the edge ring
    // and also the pointer's outer end on most caps.
    Rc = Rad + 0.125 - L - 1.0 / 6 - w / 2;
    const double rr = Rc - w / 2;
    const double F = std::min(1.6 / L, 1.0);
    const bool gear = HasGear;
    const TWinColor white = 0xFFFFFF, black = 0x000000;
    const TWinColor goh = W.FGearOutHighlight;
    const double k = LumFactor(CapC);
    const double rb2 = Rc + w / 2 + 0.5;
    const double t2 = std::max(2 * L, 0.06 * Rad);
    // The border between the face and the outer ring of VWC_Chrome2 and VWC_Chrome5. With the
    // numbers above rb2 is 43.46 and t2 2.64, so R2 = 43.46 - 3 = 40.46.
    R2 = rb2 - RoundInt(0.5 + t2);
    const TVectorWheelCapStyle style = W.FCapStyle;
    if (Measuring) {
      const bool backed = gear || style == VWC_BevelledVedud;
      GrowSquare(backed ? Rad + 0.125 + 2.0 / 3 : Rad + 0.125 + 1.0 / 3);
      return;
    }
    switch (style) {
      case VWC_None: Ring(Rad + 0.5 - 1.5 * L, Rad + 0.5, black, 0.5); break;
      case VWC_Nothing:
      case VWC_GearOutline: break;
      case VWC_SoftBump:
      case VWC_SoftBump2:
        Backing();
        if (!R) break;
        VerticalRamp(CapC, gear ? 60 : 52, gear ? -8 : -12, 0, 0, CY, vtLine);
        if (style == VWC_SoftBump)
          RadialRamp(CapC, 24, -28, 0.05, 0, CX, CY - Rad, 2 * Rad, 1, vtFill);
        else
          RadialRamp(CapC, -28, 24, 0.25, 0, CX, CY + Rad, 2 * Rad, 4.0 / 3, vtFill);
        // The ring uses the line and fill paints as they stand, so both ramps must be set before
        // this call.
        RingVector(rr, w);
        break;
      case VWC_GearBumpIn:
      case VWC_GearBumpOut:
        if (!R) break;
        RadialRamp(CapC, 24, -28, 0, 1, CX, CY - Rad, 2 * Rad, 1.3, vtFill);
        if (style == VWC_GearBumpIn)
          VerticalRamp(CapC, -12, -16, 1, 0, CY, vtLine);
        else
          VerticalRamp(CapC, 64, -18, -0.5, 0, CY, vtLine);
        RingVector(Rc + L - w / 2, w);
        break;
      case VWC_GearHole:
        if (!R) break;
        RadialRamp(CapC, -32, -8, 0, 0, CX, CY - rr, 2 * rr, 2, vtFill);
        VerticalRamp(CapC, -44, 8, 0, 0, CY, vtLine);
        RingVector(rr, w);
        break;
      case VWC_GearChrome:
        Backing();
        if (R) {
          RadialRamp(CapC, 20, -32, 0, 0, CX, CY - Rad, 2 * Rad, 1, vtFill);
          GradientDisc(Rc + w / 2);
        }
        ArcAA(0, Rc + w / 2 + 0.5, white, 0.5 + 0.15 * Hi, 2, 0x1A, 0.44879895, F, 0.15 + 0.15 * Hi, 0, true);
        D->SetBlendMode(DIBBlend_Add);
        Ring(Rc + w / 2 + 0.5 - 1.5 * L, Rc + w / 2 + 0.6, white, 0.08 + 0.03 * Hi);
        D->SetBlendMode(DIBBlend_Normal);
        break;
      case VWC_SofterBump:
        Backing();
        if (!R) break;
        RadialRamp(CapC, 12, -20, 0, 1, CX, CY - Rad, 2 * Rad, 2, vtFill);
        VerticalRamp(CapC, 48, -32, 0, 0, CY, vtLine);
        RingVector(rr, w);
        break;
      case VWC_Bevelled: {
        Backing();
        if (!R) break;
        VerticalRamp(CapC, 8 * k, -16 * k, -0.5, 0, CY + Rad, vtFill);
        VerticalRamp(CapC, 44 * k, -32 * k, -0.5, 0, CY + Rad, vtLine);
        RingVector(rr, w);
        const double rf = Rad - L;
        // The face turns with the pointer and is lit from above. For the default cap colour, k =
        // 1.01, it is shifted by 32 + 44 = 76 with the pointer straight up, by 32 pointing right,
        // and by 32 - 41 = -9 at the default minimum.
        const TWinColor face = Lighten(CapC, 32 - RoundInt(BevelF() * k * 44));
        D->SetGradient2(ColorWithAlpha(face, 0x60), ColorWithAlpha(Lighten(face, -RoundInt(96 * k)), 0x60), 0, 0,
                        vtFill);
        // The face is the segment within 1.25 of the pointer's angle, and its gradient runs from
        // the middle of the arc to the middle of the chord, at 0.315 rf.
        const TPt outerMid = Polar(Ptr, rf), chordMid = Polar(Ptr, rf * std::cos(1.25));
        R->LinearGradient(outerMid.X, outerMid.Y, chordMid.X, chordMid.Y, vtFill);
        R->BeginPath();
        MoveTo(Polar(Ptr - 1.25, rf));
        ArcTo(rf, false, false, Polar(Ptr + 1.25, rf));
        R->ClosePath();
        R->DrawPath(vdFill);
        break;
      }
      case VWC_GearGlow:
        D->SetBlendMode(DIBBlend_Add);
        D->DrawSoftDisc(static_cast<float>(CX - 0.5), static_cast<float>(CY - 0.5), 0,
                        static_cast<float>(Rad + 1 - 1.5 * L), Px(white), static_cast<float>(0.2 + 0.05 * Hi), true);
        D->SetBlendMode(DIBBlend_Normal);
        Ring(Rad + 0.5 - 1.5 * L, Rad + 0.5, black, 0.5);
        break;
      case VWC_GearGlass: {
        const double r = Rad - RoundInt(std::min(std::max(0.05 * Rad, 1.0), L)) - 1;
        if (R && r > 0) {
          const TWinColor lit = LightenColor(CapC, 32);
          D->SetGradient2(ColorWithAlpha(BlendColors(Fill, lit, 128), 0xA0), ColorWithAlpha(lit, 0xC0), 0, 0, vtFill);
          Radial(CX, CY, 0.9 * r, 1, vtFill);
          GradientDisc(r);
        }
        // The start angle contains -Ptr, so the lit part of the edge turns with the pointer.
        ArcAA(r + 0.5 - 1.3 * L, r + 0.5, Fill, 0.6 + 0.1 * Hi, 5, 4, kPi / 2 - Ptr, 1, 0.2, 0.3, true);
        if (R) {
          const double h = (r + 0.5) / 2;
          // The gloss on the upper half uses overlay blending; the mode goes back to normal
          // afterwards, since the pointer is drawn with the same renderer.
          R->SetBlendMode(vbOverlay);
          D->SetGradient2(0x30FFFFFFu, 0x00FFFFFFu, 0, 0, vtFill);
          Vertical(CY - 1.5 * h, CY - 0.3 * h, vtFill);
          R->BeginPath();
          R->AddEllipse(CX, CY - 0.8 * h, 1.2 * h, h, vpCounterClockwise);
          R->DrawPath(vdFill);
          R->SetBlendMode(vbNormal);
        }
        break;
      }
      case VWC_Chrome:
      case VWC_Chrome6:
      case VWC_Chrome4: {
        Backing();
        if (R) {
          if (style == VWC_Chrome4) {
            VerticalRamp(CapC, 56, -12, 0, 0, CY, vtLine);
            RadialRamp(CapC, 20, -32, 0, 0, CX, CY - Rad, 2 * Rad, 1, vtFill);
          } else {
            const TWinColor x = style == VWC_Chrome ? goh : CapC;
            D->SetGradient2(ColorWithAlpha(LightenColor(CapC, 56)), ColorWithAlpha(LightenColor(x, -12)), 0, 0, vtLine);
            Vertical(CY - Rad, CY, vtLine);
            D->SetGradient2(ColorWithAlpha(LightenColor(CapC, 20)), ColorWithAlpha(LightenColor(x, -32)), 0, 0, vtFill);
            Radial(CX, CY - Rad, 2 * Rad, 1, vtFill);
          }
          RingVector(rr, w);
        }
        if (style == VWC_Chrome4)
          ArcAA(0, rr + w + 0.5, white, 0.4 + 0.05 * Hi, 2, 0x1E, 0.7853982 - 0.09 * Hi, F, 0.2, -0.1 * Hi, true);
        else
          ArcAA(0, rr + w + 0.5, white, 0.25 + 0.05 * Hi, 2, 10, 0, 1, 0.2, -0.2 * Hi, true);
        break;
      }
      case VWC_Chrome2:
        Backing();
        Disc(rb2, CapC, 1);
        ArcAA(0, R2 + L, white, 0.2 + 0.04 * Hi, 3, 5, 0, F, 0.1, 0.2 - 0.2 * Hi, true);
        ArcAA(R2, rb2, white, 0.25 + 0.05 * Hi, 5, 4, 0, 1, 0.2, 0.1, true);
        break;
      case VWC_Chrome3:
        Backing();
        Disc(Rc + 0.5, LightenColor(CapC, -16), 1);
        ArcAA(0, Rc + w / 2 + 0.5 - 4 * L / 3, LightenColor(goh, 34 + RoundInt(16 * Hi)), 1, 2, 12,
              1.0471976 - 0.09 * Hi, 1, 0.2, -0.1 * Hi, false);
        if (R) {
          VerticalRamp(CapC, 16, -28, 0, 0, CY, vtLine);
          R->BeginPath();
          Circle(Rc);
          R->SetLineWidth(w);
          R->DrawPath(vdStroke);
        }
        break;
      case VWC_Chrome5:
        Backing();
        Disc(rb2, CapC, 1);
        ArcAA(0, R2 + L, LightenColor(CapC, 48), 1, 2, 0x24, 0, 1, 0.2, 0.4 * Hi, false);
        ArcAA(R2, rb2, LightenColor(CapC, 96 + RoundInt(32 * Hi)), 0.7, 6, 5, 0, 1, 0.2, 0.3, false);
        break;
      case VWC_ColorRing: {
        Backing();
        const double rb = Rc + 0.5 + w / 2;
        Disc(rb - 0.5, LightenColor(CapC, -48), 1);
        ArcAA(0, rb, BlendColors(Fill, CapC, RoundInt(64 * Hi)), 1, 2, 12, 1.0471976, 1, 0.2, 0, false);
        // The coloured ring widens from 4/3 L at rest to 7/3 L at full highlight. Pointer reads
        // this radius to stay inside it.
        RingInner = rb - L * (Hi + 4.0 / 3);
        Disc(RingInner, BlendColors(Fill, CapC, RoundInt(96 * Hi) + 64), 1);
        break;
      }
      case VWC_LEDRing:
        Backing();
        Disc(rb2, CapC, 1);
        ArcAA(0, rb2 - L, Fill, 0.9 * (2.0 / 3 + Hi / 3), 3, 10, 0, 1, 0.2, 0, true);
        ArcAA(rb2 - 2 * L, rb2, Fill, 2.0 / 3 + Hi / 3, 5, 0, 1.05 * k2Pi - Ptr, 1, 0.2, 0, true);
        break;
      case VWC_BevelledVedud: {
        Backing();
        if (!R) break;
        VerticalRamp(CapC, 12 * k, -56 * k, -0.5, 0, CY + Rad, vtFill);
        VerticalRamp(CapC, 20 * k, -43 * k, -0.5, 0, CY + Rad, vtLine);
        RingVector(rr, w);
        const double r1 = 0.8 * (Rad - L), rs = 0.69 * (Rad - L);
        if (r1 <= 0) break;
        const TPt p1 = Polar(Ptr - 1, r1), p2 = Polar(Ptr + 1, r1), mid = Polar(Ptr, r1 * std::cos(1.0));
        // The large part, away from the pointer.
        const TWinColor dark = Lighten(CapC, -RoundInt(8 * k));
        D->SetGradient2(ColorWithAlpha(dark), ColorWithAlpha(Lighten(dark, RoundInt(6 * k))), 0, 0, vtFill);
        Radial(CX, CY, r1, 1.5, vtFill);
        R->BeginPath();
        MoveTo(p2);
        // The long way round, 2 pi - 2, from one side of the pointer to the other.
        ArcTo(r1, true, false, p1);
        R->ClosePath();
        R->DrawPath(vdFill);
        // The small part, toward it.
        const TWinColor face = Lighten(CapC, 32 - RoundInt(BevelF() * k * 44));
        D->SetGradient2(ColorWithAlpha(face), ColorWithAlpha(Lighten(face, -RoundInt(16 * k))), 0, 0, vtFill);
        Radial(mid.X, mid.Y, rs, 1.5, vtFill);
        R->BeginPath();
        MoveTo(p1);
        // A flatter arc than a circle about the knob's centre would need is not used here: radius
        // 0.69 over a chord at 0.43 bulges out to about 0.97 of Rad - L at the pointer.
        ArcTo(rs, false, false, p2);
        R->ClosePath();
        R->DrawPath(vdFill);
        break;
      }
      case VWC_Flat:
        Backing();
        Disc(Rc + w / 2, CapC, 1);
        break;
    }
  }

  // f of the bevelled faces: |PtrAngle x 2/pi - 1| - 1, eased when positive.
  double BevelF() const {
    // Runs from -1 with the pointer straight up to 0 at either side and above 0 below the centre
    // line. At the default minimum it is 0.714, eased to 1 - 0.286 x 0.286 = 0.918; negative
    // values stay linear.
    double f = std::fabs(Ptr * 2 / kPi - 1) - 1;
    if (f > 0) f = 1 - (1 - f) * (1 - f);
    return f;
  }

  // 6. Pointer.
  void Pointer() {
    // The pointer reports nothing to the outside rect.
    if (Measuring) return;
    const TVectorWheelPointerStyle style = W.FPointerStyle;
    const TVectorWheelCapStyle cap = W.FCapStyle;
    // Without a gear there is nothing else to carry the pointer, so the option counts only when
    // one was drawn.
    const bool onCap = !HasGear || W.FVectorOptions.Contains(vwPointerOnCap);
    double in = 0, out = 0;
    if (onCap) {
      out = Rc;
      // The chord of the bevelled face lies at 0.315 of this radius, so the pointer starts at the
      // edge of the face and not at the centre.
      if (cap == VWC_Bevelled) in = 0.31 * (CapR - L);
      if (cap == VWC_BevelledVedud) in = 0.71 * (CapR - L);
      if (cap == VWC_Chrome2 || cap == VWC_Chrome5) out = R2 - 0.5;
      if (cap == VWC_ColorRing) out = RingInner - 0.5 - L;
      if (cap == VWC_Nothing || cap == VWC_GearOutline) out = CapR + 5 * L / 6;
    } else {
      in = CapR - L / 2;
      // On the gear it runs from just inside the cap's edge to the end that Gear worked out for
      // the outline at the pointer.
      out = PtrOuter;
    }
    double s = std::max(0.0, out - in);
    const TWinColor lineColor = W.FVectorOptions.Contains(vwPointerWithGearColor) ? static_cast<TWinColor>(W.FGearColor)
                                                                                  : Fill;
    const TWinColor capColor = static_cast<TWinColor>(W.FCapColor) | 0xFF000000u;
    const double wb = std::clamp(0.1 * s, 5 * L / 6, 7 * L / 6);
    auto glow = [&](TPt C, double Outer) {
      if (style != VWP_GlowDot || Disabled) return;
      D->SetBlendMode(DIBBlend_Add);
      D->DrawGlowAA(static_cast<float>(C.X - 0.5), static_cast<float>(C.Y - 0.5), 0, static_cast<float>(Outer),
                    Px(Fill), 0.5f, 16);
      D->SetBlendMode(DIBBlend_Normal);
    };
    auto hole = [&](TPt C, double Radius) {
      if (!R || Radius <= 0) return;
      Brightness(capColor, 16, -32, 0, 1, vtFill);
      R->RadialGradient(C.X, C.Y + Radius / 3, 4 * Radius / 3, vtFill);
      R->BeginPath();
      R->AddEllipse(C.X, C.Y, Radius, Radius, vpCounterClockwise);
      R->DrawPath(vdFill);
    };
    // Grows by up to 41 percent with the highlight: a length of 40 gives a radius of 5.6 at rest
    // and 7.9 at full.
    const double holeR = 0.14 * s * (Hi > 0 ? std::exp2(Hi / 2) : 1.0);
    if (!onCap) {
      switch (style) {
        case VWP_Dot:
        case VWP_GlowDot: {
          const double rp = std::clamp(0.2 * s, L, 1.5 * L) + 0.5;
          const TPt c = Polar(Ptr, in + s * (W.FGearStyle == VWG_Smooth ? 0.6 : 0.5));
          glow(c, 4 * rp);
          Disc(c, rp, Fill, Opacity);
          break;
        }
        case VWP_ShortLine:
        case VWP_LongLine:
        case VWP_LongLineVedud: {
          const double width = style == VWP_LongLineVedud ? 3 * L : L;
          double from = in, to = std::max(in, out);
          if (style == VWP_ShortLine) {
            // The short line keeps the middle 40 percent of the length, from 0.35 to 0.75.
            from = in + 0.35 * s;
            to = std::max(from, to - s / 4);
          }
          Line(Polar(Ptr, from), Polar(Ptr, to), width + 0.5, lineColor, 0xFF00FF00u, Opacity);
          break;
        }
        case VWP_Hole: hole(Polar(Ptr, in + s / 2), holeR); break;
        default: break;
      }
      return;
    }
    switch (style) {
      case VWP_BevelledLine:
        if (!R) break;
        // Round caps for this stroke alone; the butt caps set in Run are restored below.
        R->SetLineCap(vcRound);
        {
          const TPt a = Polar(Ptr, in), b = Polar(Ptr, std::max(in, out));
          Brightness(capColor, 64, 128, 1, 0, vtLine);
          R->LinearGradient(a.X, a.Y, b.X, b.Y, vtLine);
          R->SetLineWidth(2 * wb);
          R->BeginPath();
          MoveTo(a);
          LineTo(b);
          R->DrawPath(vdStroke);
        }
        R->SetLineCap(vcButt);
        break;
      case VWP_Dot:
      case VWP_GlowDot: {
        const double rp = std::clamp(s / 16, L, 3 * L);
        // Measured from the centre. With s = 42.26 and L = 1 the dot has rp = 2.64 and sits at
        // radius 37.06, clear of the cap's ring.
        const TPt c = Polar(Ptr, 0.975 * s - 1.5 * L - rp);
        glow(c, 4 * rp + 0.5);
        Disc(c, rp + 0.5, Fill, Opacity);
        break;
      }
      case VWP_ShortLine:
      case VWP_LongLine:
      case VWP_LongestLine: {
        double from = in, to = std::max(in, out);
        if (style == VWP_ShortLine) {
          from = in + s / 3;
          to = std::max(from, out - s / 24);
        }
        Line(Polar(Ptr, from), Polar(Ptr, to), wb + 0.5, lineColor,
             style == VWP_LongestLine ? 0xFF000000u : 0xFF00FF00u, Opacity);
        break;
      }
      case VWP_Hole:
        // Taking the radius off first keeps the hole on the cap: s = 42 and holeR = 5.88 put the
        // centre at 33.4 and the outer edge at 39.3.
        s = std::max(0.0, s - holeR);
        hole(Polar(Ptr, in + 0.925 * s), holeR);
        break;
      case VWP_LongLineVedud: {
        // Two strokes with round caps: a shaded line and a lighter one over it.
        if (!R) break;
        const TPt a = Polar(Ptr, in), b = Polar(Ptr, std::max(in, out));
        const TWinColor c = static_cast<TWinColor>(W.FFillColor) | 0xFF000000u;
        R->SetLineCap(vcRound);
        R->SetLineWidth(W.Width() / 19.0);
        Brightness(c, 4, -22, 1, 0, vtLine);
        R->LinearGradient(a.X, a.Y, b.X, b.Y, vtLine);
        R->BeginPath();
        MoveTo(a);
        LineTo(b);
        R->DrawPath(vdStroke);
        // No new path or gradient position is set, so the lighter stroke relies on those of the
        // first. It is half as wide, 5 against 10 pixels in a control of 190, and leaves the
        // darker one visible on both sides.
        Brightness(LightenColor(c, 16), -64, 4, 1, 0, vtLine);
        R->SetLineWidth(W.Width() / 38.0);
        R->DrawPath(vdStroke);
        R->SetLineCap(vcButt);
        break;
      }
      default: break;
    }
  }
};

void TVectorWheel::Paint() {
  TQuickControlCanvasEx* canvas = QuickCanvasOf(this);
  TDIB* d = canvas ? canvas->DIB : nullptr;
  if (!d) return;
  // Neither end alone is enough: a cap without a gear is largest at rest, while cog teeth and
  // waves reach furthest at full highlight.
  if (FMeasuring) {
    // The outside rect holds the knob at rest and at full highlight.
    TKnobPainter(*this, d, 0.0f).Run();
    TKnobPainter(*this, d, 1.0f).Run();
    return;
  }
  TKnobPainter(*this, d, HighlightLevel()).Run();
}
