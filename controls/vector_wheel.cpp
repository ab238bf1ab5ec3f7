/*
 * Implements a rotary knob control whose value runs along an arc. The base class holds the
 * options, the ruler marks, the pause points derived from those marks, and the rail colours; the
 * derived class adds angles, gear, cap and pointer, and turns mouse positions into values. Setters
 * store a field and then request a repaint; those that can alter the drawn extent also run
 * UpdateGeometry, which calls Paint in a measuring mode to find the outside rectangle. Colours
 * depend on one another, so a new rail or parent colour also re-derives the gear's outer colour
 * and its highlight. The code runs on the GUI thread, which most public setters assert, and
 * VectorWheels_Init publishes the enum names and properties.
 */
#include "controls/vector_wheel.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "graphics/dibmp.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "vcl/typinfo.h"
#include "win/windowing.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double k2Pi = 2 * kPi;

// Round(x), ties to even.
TWinColor Opaque(TColor C) { return static_cast<TWinColor>(C) | 0xFF000000u; }

// The designer's random numbers, uniform in [0, 1).
double Random01() {
  // The fixed seed makes each run of the program draw the same sequence. The engine is shared by
  // all knobs and has no lock, so it relies on the GUI thread check in RandomizeStyle.
  static std::mt19937 engine(0x5A54u);
  return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}
// Both bounds are included: for 0 and 5 the product lies in [0, 6), and truncation yields 0 to 5.
// Hi must not be below Lo.
int RandomInt(int Lo, int Hi) { return Lo + static_cast<int>(Random01() * (Hi - Lo + 1)); }

}  // namespace

// Darkening is proportional to the colour's own luminance sum, so dark colours change less than
// bright ones. A product of sum and Amount below 16777216 truncates to 0, and LightenColor is then
// asked for no change.
TWinColor DarkenByLuminance(TWinColor C, int Amount) {
  // The division truncates toward zero, as the amount is negative.
  return LightenColor(C, static_cast<int>(-(LuminanceSum(C) * Amount / 16777216)));
}

// ---------------------------------------------------------------------------
// TBaseVectorWheel

TBaseVectorWheel::TBaseVectorWheel(TComponent* AOwner) : TCustomWheel(AOwner) {}

void TBaseVectorWheel::SetVectorOptions(TVectorWheelOptions Value) {
  ZT_ASSERT_GUI();
  // An equal set returns early, which spares the measuring pass and the repaint.
  if (Value == FVectorOptions) return;
  FVectorOptions = Value;
  UpdateGeometry();
  Invalidate();
}

// Index 0 sets the big steps and any other index the small ones. The ruler is always rebuilt with
// shape 0, so a shape given earlier to BuildRuler is lost here.
void TBaseVectorWheel::SetRulerSteps(std::int32_t Index, std::int32_t V) {
  ZT_ASSERT_GUI();
  if (Index == 0)
    FRulerBigSteps = V;
  else
    FRulerSmallSteps = V;
  BuildRuler(FRulerBigSteps, FRulerSmallSteps, 0);
}

// Fills FRuler with n + 1 marks at positions 0 to 1, where n is Big times Small. For Big 2 and
// Small 5 that is 11 marks, with big ones at 0, 0.5 and 1. If both counts are below 1 the ruler
// ends up empty. The counts are not written back to FRulerBigSteps and FRulerSmallSteps, so the
// next SetRulerSteps rebuilds from the fields instead.
void TBaseVectorWheel::BuildRuler(std::int32_t Big, std::int32_t Small, std::int32_t Shape) {
  ZT_ASSERT_GUI();
  FRuler.clear();
  if (Big >= 1 || Small >= 1) {
    // At least 1 is needed: Small is the divisor in the modulo below, and it keeps n from being 0
    // when positions are computed. The product is taken in 64 bits so that two large counts cannot
    // overflow it.
    Small = std::max(Small, 1);
    const std::int64_t n = std::int64_t{Small} * (Big >= 1 ? Big : 1);
    FRuler.reserve(static_cast<std::size_t>(n + 1));
    for (std::int64_t i = 0; i <= n; ++i) {
      const float position = static_cast<float>(static_cast<double>(i) / static_cast<double>(n));
      // The sign carries the kind of mark: negative is big, positive is small. PausesFromRuler
      // depends on this, so the shape factors below must stay positive.
      float size = Big >= 1 && i % Small == 0 ? -1.0f : 1.0f;
      // Shape is a bit set. Bit 1 grows the marks from 0.1 at the start to full size at the end;
      // bit 2 gives full size at both ends and 0.1 in the middle. With both bits the factors
      // multiply.
      if (Shape & 1) size *= std::fabs(position) * 0.9f + 0.1f;
      if (Shape & 2) size *= std::fabs(2 * position - 1) * 0.9f + 0.1f;
      FRuler.push_back(TRulerStep{position, size});
    }
  }
  RulerChanged();
}

// Turns the marks whose signed size is below Threshold into pause points and moves those marks
// onto the exact value they stand for. With a range of 0 to 100 that is not endless, a mark at
// 0.125 gives 12.5, which rounds to the even 12, so the mark moves to the position of value 12.
// Close marks may yield the same value twice; duplicates are passed on as they are.
void TBaseVectorWheel::PausesFromRuler(float Threshold) {
  ZT_ASSERT_GUI();
  const bool endless = FOptions.Contains(wwEndless);
  // An endless wheel has one more step, the one from FMax back to FMin. The 64-bit type keeps FMax
  // + 1 from overflowing.
  const std::int64_t m = endless ? std::int64_t{FMax} + 1 : FMax;
  std::vector<std::int32_t> points;
  for (TRulerStep& s : FRuler) {
    // Marks that are skipped keep their unrounded position.
    if (!(s.Size < Threshold)) continue;
    const std::int64_t k = static_cast<std::int64_t>(std::nearbyint(s.Position * static_cast<double>(m - FMin)));
    s.Position = static_cast<float>(static_cast<double>(k) * DrawnRangeReciprocal());
    const std::int64_t v = FMin + k;
    // Unless the wheel is endless, both ends are left out, since the travel stops there anyway.
    // When endless, FMin is an ordinary place on the circle and may be a pause.
    if (v < FMax && (v > FMin || endless)) points.push_back(static_cast<std::int32_t>(v));
  }
  SetPausePoints(points);
}

void TBaseVectorWheel::SetRailColor(TColor Value) {
  ZT_ASSERT_GUI();
  FRailColor = Value;
  Invalidate();
}

void TBaseVectorWheel::SetRailRingColor(TColor Value) {
  ZT_ASSERT_GUI();
  FRailRingColor = Value;
  Invalidate();
}

void TBaseVectorWheel::RulerChanged() {
  // Sizes lie between -1 and 1, so threshold 0 selects just the big marks and 1000 selects all of
  // them. The wider selection runs second, so with both options set its list is the last one
  // handed to SetPausePoints.
  if (FOptions.Contains(wwRulerPauses)) PausesFromRuler(0);
  if (FOptions.Contains(wwRulerPauses_Small)) PausesFromRuler(1000);
  Invalidate();
}

void TBaseVectorWheel::SetPausePoints(std::span<const std::int32_t> Values) {
  TCustomWheel::SetPausePoints(Values);
  // GetPauseMarkState depends on whether the list is empty, so measuring has to wait until the
  // inherited setter has the new points.
  UpdateGeometry();
}

void TBaseVectorWheel::Resize() {
  TCustomWheel::Resize();
  UpdateGeometry();
}

void TBaseVectorWheel::WndProc(TMessage& Message) {
  if (Message.Msg == CM_PARENTCOLORCHANGED) {
    // The inherited handler runs first, so the colours derived in ParentColorChanged are read
    // after it has dealt with the change.
    TCustomWheel::WndProc(Message);
    ParentColorChanged();
    return;
  }
  TCustomWheel::WndProc(Message);
}

void TBaseVectorWheel::ParentColorChanged() {
  if (FVectorOptions.Contains(vwAutoRailColor))
    SetRailColor(static_cast<TColor>(DarkenByLuminance(ColorToRGB(GetParentBackColor(this)), 8)));
}

// ---------------------------------------------------------------------------
// TVectorWheel: life and properties

TVectorWheel::TVectorWheel(TComponent* AOwner) : TBaseVectorWheel(AOwner) {
  SetFlags(QuickFlags() | QF_NoFlicker | QF_OwnCanvasHandle);
  SetTransparent(true);
  // The rail colour must be set before the gear and cap colours, which are copied from it.
  SetRailColor(0x4D483F);
  FGearColor = static_cast<TColor>(Opaque(FRailColor));
  FCapColor = FRailColor;
  FFillPressedColor = FFillColor;
  // Passing the field to its own setter forces the alpha bits and computes FGearOutHighlight,
  // which is stored separately.
  SetGearOutColor(FGearOutColor);
  SetAngleSpan(1.0f / 7.0f);
  // Starts the outside rectangle at the plain control bounds, replacing whatever the measuring
  // pass in SetAngleSpan left.
  FOutsideRect = RECT{0, 0, Width(), Height()};
}

void TVectorWheel::Loaded() {
  TBaseVectorWheel::Loaded();
  // Setting the big steps to their own value rebuilds the ruler. Its pause points depend on the
  // range and the options, which may have been loaded after the step counts.
  SetRulerSteps(0, FRulerBigSteps);
  UpdateGeometry();
}

// Common end of the setters that affect shape. UpdateGeometry deals with the outside rectangle
// only, so the repaint is requested separately, even if the rectangle stays the same.
void TVectorWheel::Changed() {
  UpdateGeometry();
  Invalidate();
}

void TVectorWheel::SetPauseStepStyle(TVectorWheelPauseStepStyle Value) {
  ZT_ASSERT_GUI();
  FPauseStepStyle = Value;
  Changed();
}

void TVectorWheel::SetRailStyle(TVectorWheelRailStyle Value) {
  ZT_ASSERT_GUI();
  FRailStyle = Value;
  Changed();
}

void TVectorWheel::SetGearStyle(TVectorWheelGearStyle Value) {
  ZT_ASSERT_GUI();
  FGearStyle = Value;
  Changed();
}

void TVectorWheel::SetGearTexture(TVectorWheelGearTexture Value) {
  ZT_ASSERT_GUI();
  FGearTexture = Value;
  Changed();
}

void TVectorWheel::SetCapStyle(TVectorWheelCapStyle Value) {
  ZT_ASSERT_GUI();
  FCapStyle = Value;
  Changed();
}

void TVectorWheel::SetPointerStyle(TVectorWheelPointerStyle Value) {
  ZT_ASSERT_GUI();
  FPointerStyle = Value;
  // Unlike the other style setters this one does not measure again; the outside rectangle stays as
  // it was.
  Invalidate();
}

void TVectorWheel::SetColorByIndex(std::int32_t Index, TColor Value) {
  ZT_ASSERT_GUI();
  // The index picks fill, pressed fill, gear or cap for 0 to 3; 4 and every unknown index land on
  // the pressed cap colour. The gear colour alone is stored with its alpha bits forced on.
  switch (Index) {
    case 0: FFillColor = Value; break;
    case 1: FFillPressedColor = Value; break;
    case 2:
      FGearColor = static_cast<TColor>(Opaque(Value));
      SetGearOutColor(FGearOutColor);
      break;
    case 3: FCapColor = Value; break;
    default: FCapPressedColor = Value; break;
  }
  Invalidate();
}

void TVectorWheel::SetColor(TColor Value) {
  ZT_ASSERT_GUI();
  SetRailColor(Value);
  SetGearColor(Value);
  SetCapColor(Value);
  Invalidate();
}

void TVectorWheel::SetRailColor(TColor Value) {
  // The inherited setter goes first because the outer gear colour is darkened from the new
  // FRailColor. With vwAutoGearOutColor set, that colour is left to ParentColorChanged.
  TBaseVectorWheel::SetRailColor(Value);
  if (!FVectorOptions.Contains(vwAutoGearOutColor))
    SetGearOutColor(DarkenByLuminance(static_cast<TWinColor>(FRailColor), 80));
}

void TVectorWheel::SetGearOutColor(TWinColor Value) {
  FGearOutColor = Value | 0xFF000000u;
  float h = 0, l = 0, s = 0;
  ColorToHLS(LightenColor(FGearOutColor, static_cast<int>(LuminanceSum(Value) * 112 / 16777216)), h, l, s);
  FGearOutHighlight = HLSToColor(h, l, std::min(s * 1.5f, 1.0f)) | 0xFF000000u;
}

void TVectorWheel::ParentColorChanged() {
  // The inherited step may replace FRailColor, which the gauge case below reads, so it has to come
  // first.
  TBaseVectorWheel::ParentColorChanged();
  if (!FVectorOptions.Contains(vwAutoGearOutColor)) return;
  const TWinColor p = ColorToRGB(GetParentBackColor(this));
  // The outer colour is contrasted with whatever lies next to it: the gear against the parent, or
  // without a gear the cap against the rail for the two gauge styles, and otherwise the cap
  // against the parent.
  if (FGearStyle != VWG_None)
    SetGearOutColor(DarkenForContrast(static_cast<TWinColor>(FGearColor), p, 100, 60));
  else if (FRailStyle == VWR_Gauge || FRailStyle == VWR_FlatGauge)
    SetGearOutColor(DarkenForContrast(static_cast<TWinColor>(FCapColor), static_cast<TWinColor>(FRailColor), 60, 90));
  else
    SetGearOutColor(DarkenForContrast(static_cast<TWinColor>(FCapColor), p, 60, 60));
  Invalidate();
}

#define ZT_SIZE_SETTER(Name, Field)       \
  void TVectorWheel::Set##Name(float V) { \
    ZT_ASSERT_GUI();                      \
    Field = V;                            \
    Changed();                            \
  }
// These setters store the value unclamped and measure at once. The angles are in radians; when
// both are changed one after the other, the first call measures with a mix of new and old.
ZT_SIZE_SETTER(GearSize, FGearSize)
ZT_SIZE_SETTER(CapSize, FCapSize)
ZT_SIZE_SETTER(DentSize, FDentSize)
ZT_SIZE_SETTER(PointerDentSize, FPointerDentSize)
ZT_SIZE_SETTER(DentGap, FDentGap)
ZT_SIZE_SETTER(GearShadowSize, FGearShadowSize)
ZT_SIZE_SETTER(CapShadowSize, FCapShadowSize)
ZT_SIZE_SETTER(StartAngle, FStartAngle)
ZT_SIZE_SETTER(EndAngle, FEndAngle)
#undef ZT_SIZE_SETTER

void TVectorWheel::SetDentCount(TVectorWheelDentCount V) {
  ZT_ASSERT_GUI();
  // Out-of-range counts are pulled in without an error: 0 becomes 1 and 40 becomes 28.
  FDentCount = std::clamp<TVectorWheelDentCount>(V, 1, 28);
  Changed();
}

// Centres the gap in the travel straight down, at 1.5 pi with angles counted counterclockwise. X
// is half the gap in units of pi: 1/7 puts the ends near 244.3 and 295.7 degrees, leaving about
// 308.6 degrees of travel. For X = 0 both ends get the same float, which the exact comparison in
// GetValueArc needs to recognise a full circle.
void TVectorWheel::SetAngleSpan(float X) {
  ZT_ASSERT_GUI();
  FStartAngle = static_cast<float>((1.5 - X) * kPi);
  FEndAngle = static_cast<float>((1.5 + X) * kPi);
  Changed();
}

// The travel is the full turn minus the gap from start to end angle, so equal angles mean a whole
// turn rather than none.
float TVectorWheel::Span() const { return static_cast<float>(k2Pi - FEndAngle + FStartAngle); }

void TVectorWheel::Resize() {
  // With vwRaiseCap the dent size is derived from the width and overwrites one set by hand. Width
  // 100 and cap size 0.8 give a cap of 80 and a dent of -0.25. The minimum of 1 prevents a
  // division by zero, and the step precedes the inherited Resize because that one measures.
  if (FVectorOptions.Contains(vwRaiseCap)) {
    const std::int32_t wc = std::max(1, RoundInt(Width() * FCapSize));
    FDentSize = static_cast<float>(wc - Width()) / static_cast<float>(wc);
  }
  TBaseVectorWheel::Resize();
}

void TVectorWheel::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  const int oldWidth = Width();
  TBaseVectorWheel::ChangeScale(M, D);
  // The knob's centre is (width - 1) / 2, so the parity of the width decides whether it falls on a
  // pixel or between two. If scaling kept the parity, nothing is corrected.
  if (((Width() ^ oldWidth) & 1) == 0) return;
  // Both sides take the old width's parity again (one pixel less).
  auto fix = [&](int V) { return ((V ^ oldWidth) & 1) && V > 0 ? V - 1 : V; };
  // If 40 scaled to 61, the width goes back to 60. The height is matched to the old width's parity
  // too, not to its own.
  SetBounds(Left(), Top(), fix(Width()), fix(Height()));
}

// ---------------------------------------------------------------------------
// Geometry

void TVectorWheel::GetKnobCenter(TPointA<double>& C, double& R) const {
  // Coordinates refer to pixel centres, hence the - 1. The vertical centre uses the shorter side,
  // so in a control taller than wide the knob sits at the top: 41 by 60 gives centre (20, 20) and
  // radius 20.
  C.X = (Width() - 1) * 0.5;
  C.Y = (std::min(Width(), Height()) - 1) * 0.5;
  R = std::min(C.X, C.Y);
}

// Gives the arc to fill for a Position from 0 to 1. Angles fall as the value rises, so From may be
// larger than To. Extra matters only for an endless full circle, where a band around the pointer
// is filled because there is no end to fill from. The order of the tests makes wwCentered win over
// wwRight.
void TVectorWheel::GetValueArc(float& From, float& To, double Position, float Extra) const {
  const double span = Span();
  const auto p = static_cast<float>(FStartAngle - Position * span);
  if (FOptions.Contains(wwEndless) && FStartAngle == FEndAngle) {
    From = p - Extra;
    To = p + Extra;
  } else if (FOptions.Contains(wwCentered)) {
    From = static_cast<float>(FStartAngle - span * 0.5);
    To = p;
  } else if (FOptions.Contains(wwRight)) {
    From = p;
    // Equals FStartAngle minus the span, the angle the pointer has at Position 1.
    To = static_cast<float>(FEndAngle - k2Pi);
  } else {
    From = FStartAngle;
    To = p;
  }
}

void TVectorWheel::GetRect_Outside(RECT& Rect) { Rect = FOutsideRect; }

void TVectorWheel::UpdateGeometry() {
  const RECT old = FOutsideRect;
  // Measuring starts from the control's own bounds; without a canvas these bounds are also the
  // result.
  FOutsideRect = RECT{0, 0, Width(), Height()};
  TQuickControlCanvasEx* canvas = QuickCanvasOf(this);
  if (canvas) {
    // Paint is run on a scratch bitmap with an empty clip rectangle, as only the extent it leaves
    // in FOutsideRect is wanted, not pixels. FMeasuring marks this run.
    TDIB* scratch = GetScratchDIB(0, 0, true);
    scratch->SetClipRect(RECT{0, 0, 0, 0}, DIBClip_Renderer);
    TDIB* saved = canvas->DIB;
    canvas->DIB = scratch;
    FMeasuring = true;
    Paint();
    FMeasuring = false;
    // The canvas must have its own bitmap back before the scratch one is released, or it would
    // keep pointing at a returned bitmap.
    canvas->DIB = saved;
    ReleaseScratchDIB(scratch);
  }
  const RECT now = FOutsideRect;
  // The old rectangle is put back so that ChangeOutsideRect gets the previous and the new extent
  // and makes the switch itself.
  FOutsideRect = old;
  ChangeOutsideRect(this, FOutsideRect, now);
}

// ---------------------------------------------------------------------------
// Wheel overrides

std::int32_t TVectorWheel::GetPauseMarkState() {
  // The result is 0 when there are no separate pause marks to show, 1 when they exist but pauses
  // are being ignored, and 2 when they are in force.
  if (PausePoints().empty() || FPauseStepStyle == VWPS_InRuler || FPauseStepStyle == VWPS_None) return 0;
  return FIgnorePauses ? 1 : 2;
}

void TVectorWheel::SetPressed(bool Value) {
  // The comparison needs the old state, so it must come before the inherited call that changes it.
  if (Value != Pressed()) Invalidate();
  TBaseVectorWheel::SetPressed(Value);
}

std::int32_t TVectorWheel::ValueFromPoint(std::int32_t X, std::int32_t Y, std::int32_t& V) {
  // Returning 0 leaves V untouched, so callers may use V only after a result of 1.
  if (FOptions.Contains(wwNoRightClick)) return 0;
  TPointA<double> c{};
  double r = 0;
  GetKnobCenter(c, r);
  // Y is negated because screen rows grow downwards while the angles grow counterclockwise. The
  // wraps bring the angle, and then the clockwise distance e from the start, up from negative
  // values.
  double a = std::atan2(-(Y - c.Y), X - c.X);
  if (a < 0) a += k2Pi;
  double e = FStartAngle - a;
  if (e < 0) e += k2Pi;
  const double span = Span();
  // A point in the gap beyond the travel takes the nearer end; a travel of
  // no length has only its start.
  double f = 0;
  // With the default angles a point straight above the centre has e = 0.857 pi of a 1.714 pi span,
  // so f is 0.5. A point at 1.6 pi lies in the gap, 0.043 pi past the end but 0.243 pi before the
  // start, and takes the end.
  if (span > 0) f = e <= span ? e / span : (e - span < k2Pi - e ? 1.0 : 0.0);
  // The range is subtracted as double, since FMax - FMin could overflow 32 bits.
  V = static_cast<std::int32_t>(FMin + std::nearbyint(f * (static_cast<double>(FMax) - FMin)));
  return 1;
}

// Maps a vertical position to a step: positive near the top, negative near the bottom, 0 in the
// middle third. With a side of 96 and no hot margin, zone is 32 and inner 12, so 5 gives 7 and its
// mirror 90 gives -7. Between inner and zone, at 20 for example, the step is 0, or 1 while
// pressed.
std::int32_t TVectorWheel::GetIncModeStep(std::int32_t Coordinate) {
  if (!FOptions.Contains(wwIncMode)) return 0;
  const std::int32_t s = std::min(Height(), Width());
  const std::int32_t top = -HotSideY(), bottom = s + HotSideY(), h = bottom - top;
  const std::int32_t zone = std::max(h / 3, 4), inner = std::max(h / 8, 4);
  const bool pressing = FPressState != 0;
  if (Coordinate < top + zone) return std::max(top + inner - Coordinate, pressing ? 1 : 0);
  if (Coordinate > bottom - zone - 1) return std::min(bottom - inner - Coordinate - 1, pressing ? -1 : 0);
  return 0;
}

void TVectorWheel::WndProc(TMessage& Message) {
  if (Message.Msg == CM_HITTEST && PreciseHitTest()) {
    TPointA<double> c{};
    double r = 0;
    GetKnobCenter(c, r);
    // Taking the hot margins off each axis before measuring the distance widens the circle by
    // them. In a 41 by 41 control without margins, the corner is 28.3 from the centre against a
    // limit of 21 and is not hit.
    const double dx = std::max(0.0, std::fabs(GET_X_LPARAM(Message.LParam) - c.X) - HotSideX());
    const double dy = std::max(0.0, std::fabs(GET_Y_LPARAM(Message.LParam) - c.Y) - HotSideY());
    Message.Result = std::sqrt(dx * dx + dy * dy) <= r + 1 ? HTCLIENT : HTNOWHERE;
    return;
  }
  TBaseVectorWheel::WndProc(Message);
}

// Most fields are written directly so that one Changed at the end does the measuring. The bounds
// are literal numbers, so they need adjusting when an enum grows. Because the generator has a
// fixed seed, adding or moving a draw alters all later looks.
void TVectorWheel::RandomizeStyle() {
  ZT_ASSERT_GUI();
  FPauseStepStyle = static_cast<TVectorWheelPauseStepStyle>(RandomInt(0, 5));
  FRailStyle = static_cast<TVectorWheelRailStyle>(RandomInt(1, 10));
  SetGearStyle(static_cast<TVectorWheelGearStyle>(RandomInt(0, 3)));
  FGearTexture = static_cast<TVectorWheelGearTexture>(RandomInt(0, 11));
  FCapStyle = static_cast<TVectorWheelCapStyle>(RandomInt(2, 22));
  // This rail style is kept only together with its matching cap; any other cap turns it into a
  // gauge.
  if (FRailStyle == VWR_RulerInVedud && FCapStyle != VWC_BevelledVedud) FRailStyle = VWR_Gauge;
  FPointerStyle = static_cast<TVectorWheelPointerStyle>(RandomInt(0, 8));
  TVectorWheelOptions o = FVectorOptions - vwPointerOnCap - vwFillRuler;
  if (Random01() < 0.5) o.Include(vwPointerOnCap);
  if (Random01() < 0.5) o.Include(vwFillRuler);
  FVectorOptions = o;
  FGearSize = FRailStyle == VWR_Line ? 1.0f : static_cast<float>(0.9 - 0.2 * Random01());
  FCapSize = static_cast<float>(1 - 0.2 * Random01());
  FDentSize = static_cast<float>(0.3 * Random01());
  FPointerDentSize = static_cast<float>(Random01());
  FDentGap = static_cast<float>(2 * Random01() - 1);
  const int k = RandomInt(1, 8);
  const double shape = Random01();
  // The integer division keeps the ruler near 16 steps: 3 big steps get 5 small ones each, 15 in
  // all. Two of three rulers are plain; the rest split evenly between the two shapes.
  BuildRuler(k, 16 / k, shape < 1.0 / 6 ? 1 : (shape < 2.0 / 6 ? 2 : 0));
  FFillColor =
      static_cast<TColor>(HLSToColor(static_cast<float>(Random01()), static_cast<float>(0.5 + 0.3 * Random01()), 0.9f));
  FFillPressedColor = static_cast<TColor>(LightenColor(static_cast<TWinColor>(FFillColor), 64));
  if (FRailStyle == VWR_RulerInVedud) {
    // The setter is used rather than the field so that the outer gear colour follows the new rail
    // colour.
    SetRailColor(FCapColor);
    FRailRingColor = FCapColor;
  }
  FDentCount = static_cast<TVectorWheelDentCount>(RandomInt(3, 12));
  Changed();
}

// ---------------------------------------------------------------------------
// Registration

bool VectorWheels_Init() {
  ZT_ASSERT_GUI();
  // The names are separate text beside the enum values, so a renamed or added member must be
  // changed here too.
  RegisterEnum<TVectorWheelOption>("TVectorWheelOption", {{"vwPointerOnCap", vwPointerOnCap},
                                                          {"vwFillRuler", vwFillRuler},
                                                          {"vwReflection", vwReflection},
                                                          {"vwSnapRuler", vwSnapRuler},
                                                          {"vwSnapHandle", vwSnapHandle},
                                                          {"vwFillRail", vwFillRail},
                                                          {"vwAutoRailColor", vwAutoRailColor},
                                                          {"vwAutoGearOutColor", vwAutoGearOutColor},
                                                          {"vwRaiseCap", vwRaiseCap},
                                                          {"vwAltRulerPan", vwAltRulerPan},
                                                          {"vwPointerWithGearColor", vwPointerWithGearColor}});
  RegisterEnum<TVectorWheelPauseStepStyle>("TVectorWheelPauseStepStyle", {{"VWPS_InRuler", VWPS_InRuler},
                                                                          {"VWPS_None", VWPS_None},
                                                                          {"VWPS_Dot", VWPS_Dot},
                                                                          {"VWPS_Arc", VWPS_Arc},
                                                                          {"VWPS_Arrow", VWPS_Arrow},
                                                                          {"VWPS_Ruler", VWPS_Ruler}});
  RegisterEnum<TVectorWheelRailStyle>("TVectorWheelRailStyle", {{"VWR_None", VWR_None},
                                                                {"VWR_RulerIn", VWR_RulerIn},
                                                                {"VWR_RulerOut", VWR_RulerOut},
                                                                {"VWR_InterFillIn", VWR_InterFillIn},
                                                                {"VWR_InterFill", VWR_InterFill},
                                                                {"VWR_SolidRulerIn", VWR_SolidRulerIn},
                                                                {"VWR_SolidRulerOut", VWR_SolidRulerOut},
                                                                {"VWR_Gauge", VWR_Gauge},
                                                                {"VWR_FlatGauge", VWR_FlatGauge},
                                                                {"VWR_Line", VWR_Line},
                                                                {"VWR_RulerInVedud", VWR_RulerInVedud}});
  RegisterEnum<TVectorWheelGearStyle>("TVectorWheelGearStyle", {{"VWG_None", VWG_None},
                                                                {"VWG_Smooth", VWG_Smooth},
                                                                {"VWG_Cog", VWG_Cog},
                                                                {"VWG_Dented", VWG_Dented}});
  RegisterEnum<TVectorWheelGearTexture>("TVectorWheelGearTexture", {{"VWGT_Glossy", VWGT_Glossy},
                                                                    {"VWGT_AltGlossy", VWGT_AltGlossy},
                                                                    {"VWGT_BrightGlossy", VWGT_BrightGlossy},
                                                                    {"VWGT_HardGlossy", VWGT_HardGlossy},
                                                                    {"VWGT_SmoothGlossy", VWGT_SmoothGlossy},
                                                                    {"VWGT_MidGlossy", VWGT_MidGlossy},
                                                                    {"VWGT_LinearGlossy", VWGT_LinearGlossy},
                                                                    {"VWGT_UnderColor", VWGT_UnderColor},
                                                                    {"VWGT_Glass", VWGT_Glass},
                                                                    {"VWGT_Glow", VWGT_Glow},
                                                                    {"VWGT_Plain", VWGT_Plain},
                                                                    {"VWGT_BevelledGlossy", VWGT_BevelledGlossy}});
  RegisterEnum<TVectorWheelCapStyle>("TVectorWheelCapStyle", {{"VWC_None", VWC_None},
                                                              {"VWC_Nothing", VWC_Nothing},
                                                              {"VWC_SoftBump", VWC_SoftBump},
                                                              {"VWC_SoftBump2", VWC_SoftBump2},
                                                              {"VWC_GearBumpIn", VWC_GearBumpIn},
                                                              {"VWC_GearBumpOut", VWC_GearBumpOut},
                                                              {"VWC_GearHole", VWC_GearHole},
                                                              {"VWC_GearChrome", VWC_GearChrome},
                                                              {"VWC_SofterBump", VWC_SofterBump},
                                                              {"VWC_Bevelled", VWC_Bevelled},
                                                              {"VWC_GearGlow", VWC_GearGlow},
                                                              {"VWC_GearGlass", VWC_GearGlass},
                                                              {"VWC_GearOutline", VWC_GearOutline},
                                                              {"VWC_Chrome", VWC_Chrome},
                                                              {"VWC_Chrome2", VWC_Chrome2},
                                                              {"VWC_Chrome3", VWC_Chrome3},
                                                              {"VWC_Chrome4", VWC_Chrome4},
                                                              {"VWC_Chrome5", VWC_Chrome5},
                                                              {"VWC_Chrome6", VWC_Chrome6},
                                                              {"VWC_ColorRing", VWC_ColorRing},
                                                              {"VWC_LEDRing", VWC_LEDRing},
                                                              {"VWC_BevelledVedud", VWC_BevelledVedud},
                                                              {"VWC_Flat", VWC_Flat}});
  RegisterEnum<TVectorWheelPointerStyle>("TVectorWheelPointerStyle", {{"VWP_None", VWP_None},
                                                                      {"VWP_Dot", VWP_Dot},
                                                                      {"VWP_GlowDot", VWP_GlowDot},
                                                                      {"VWP_ShortLine", VWP_ShortLine},
                                                                      {"VWP_LongLine", VWP_LongLine},
                                                                      {"VWP_LongestLine", VWP_LongestLine},
                                                                      {"VWP_BevelledLine", VWP_BevelledLine},
                                                                      {"VWP_Hole", VWP_Hole},
                                                                      {"VWP_LongLineVedud", VWP_LongLineVedud}});
  RegisterClassInfo<TBaseVectorWheel, TCustomWheel>("TBaseVectorWheel");
  // Properties are bound to setters, so assigning one by name has the same side effects as a call.
  // Color overwrites the rail, gear and cap colours, so the order matters when it is set along
  // with them.
  RegisterClassInfo<TVectorWheel, TBaseVectorWheel>("TVectorWheel")
      .Property<&TVectorWheel::SetVectorOptions>("VectorOptions")
      .Property<&TVectorWheel::SetRulerBigSteps>("RulerBigSteps")
      .Property<&TVectorWheel::SetRulerSmallSteps>("RulerSmallSteps")
      .Color<&TVectorWheel::SetRailColor>("RailColor")
      .Color<&TVectorWheel::SetRailRingColor>("RailRingColor")
      .Property<&TVectorWheel::SetStartAngle>("StartAngle")
      .Property<&TVectorWheel::SetEndAngle>("EndAngle")
      .Property<&TVectorWheel::SetPauseStepStyle>("PauseStepStyle")
      .Property<&TVectorWheel::SetRailStyle>("RailStyle")
      .Property<&TVectorWheel::SetGearStyle>("GearStyle")
      .Property<&TVectorWheel::SetGearTexture>("GearTexture")
      .Property<&TVectorWheel::SetCapStyle>("CapStyle")
      .Property<&TVectorWheel::SetPointerStyle>("PointerStyle")
      .Color<&TVectorWheel::SetFillColor>("FillColor")
      .Color<&TVectorWheel::SetFillPressedColor>("FillPressedColor")
      .Color<&TVectorWheel::SetGearColor>("GearColor")
      .Color<&TVectorWheel::SetCapColor>("CapColor")
      .Color<&TVectorWheel::SetCapPressedColor>("CapPressedColor")
      .Color<&TVectorWheel::SetColor>("Color")
      .Property<&TVectorWheel::SetGearSize>("GearSize")
      .Property<&TVectorWheel::SetCapSize>("CapSize")
      .Property<&TVectorWheel::SetDentSize>("DentSize")
      .Property<&TVectorWheel::SetPointerDentSize>("PointerDentSize")
      .Property<&TVectorWheel::SetDentGap>("DentGap")
      .Property<&TVectorWheel::SetGearShadowSize>("GearShadowSize")
      .Property<&TVectorWheel::SetCapShadowSize>("CapShadowSize")
      .Property<&TVectorWheel::SetDentCount>("DentCount")
      .Property<&TVectorWheel::OnAdjustParams>("OnAdjustParams")
      .Property<&TVectorWheel::OnGhostVectorCircle>("OnGhostVectorCircle")
      .Property<&TVectorWheel::SetFXWhen>("FXWhen")
      .Property<&TVectorWheel::SetFXBlink>("FXBlink")
      .Property<&TVectorWheel::SetPreciseHitTest>("PreciseHitTest");
  return true;
}
