/*
 * Turns mouse, touch, gesture and wheel-notch input into changes of one integer value, and
 * animates the position and highlight drawn for it. A drag starts in BeginMove, which loads an
 * accumulator in fine units; MoveBy adds travel to it and derives the value from the sum, so
 * fractions of a step carry over between moves. Steps and drags meet in SetValueWrapped, then
 * ChangeValue, which updates the drawn position before it notifies. FPressState is shared by the
 * handlers: 0 for no press, -1 for a touch contact, 1 for a drag, 2 or 3 for an auto-repeat.
 * Smoothing, highlight and repeats run from callbacks that stay registered until their end
 * condition is met or the wheel is destroyed.
 */
#include "controls/wheel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ranges>

#include "controls/drag_cursor.h"
#include "graphics/gui_settings.h"
#include "gui/quick_input.h"
#include "gui/touch_tools.h"
#include "runtime/auto_repeat.h"
#include "runtime/gui_thread.h"
#include "vcl/typinfo.h"
#include "win/input.h"
#include "win/windowing.h"

namespace {

// The natural logarithm of 2: exp(-k x t x kLn2) is 2 to the power -k x t, so a rate k halves the
// motion once per 1/k of travel.
constexpr double kLn2 = 0.6931471805599453;
// The damping rates of sideways travel, held in single precision.
constexpr double kDragDamping = 0.009999999776482582;
// Half the rate of a drag: motion halves per 200 of sideways travel beyond the first 12, so at 212
// it is down to one half.
constexpr double kContactDamping = 0.004999999888241291;
// The drawn position is within this of its target: the smoothing ends.
constexpr double kSmoothDone = 0.0005;
// Highlight thresholds: where a rise may turn, where it ends; the same for
// a fall.
constexpr float kRiseTurn = 0.984375f;
constexpr float kRiseDone = 0.99951171875f;
// The falling limits mirror the rising ones: 1 - 0.984375 = 0.015625 and 1 - 0.99951171875 =
// 0.00048828125.
constexpr float kFallTurn = 0.015625f;
constexpr float kFallDone = 0.00048828125f;

int Sign(std::int64_t V) { return V < 0 ? -1 : (V > 0 ? 1 : 0); }

// max(1, Speed x |Steps| shr Shift): the size of a step (a speed of 0 or
// less still steps by one).
std::int64_t StepSize(std::int32_t Speed, std::int64_t Steps, int Shift) {
  // The product is formed in 64 bits so a large speed cannot overflow it. Speed 5 with 8 steps and
  // Shift 4 gives 40 shr 4 = 2; speed 1 gives 8 shr 4 = 0, raised to 1.
  return std::max<std::int64_t>(1, (std::int64_t{Speed} * std::abs(Steps)) >> Shift);
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

TCustomWheel::TCustomWheel(TComponent* AOwner) : TCustomSelector(AOwner) {
  FreeCanvasResources(FCanvas);
  SetFlags(QuickFlags() | QF_NoFlicker);
  ControlStyle().Include(csTouch);
  SetBounds(Left(), Top(), 29, 29);
  // FMax is written directly and not through SetMinMax, so both reciprocals that depend on the
  // range must be recomputed by hand here.
  FMax = 65536;
  UpdateRangeReciprocal();
  UpdateDrawnRangeReciprocal();
  SetMouseButton(mbLeft);
  SetParentColor(true);
  Touch().SetInteractiveGestures(TInteractiveGestures{igZoom, igRotate, igTwoFingerTap});
  Touch().SetInteractiveGestureOptions(TInteractiveGestureOptions{igoParentPassthrough});
  Touch().SetTabletOptions(TTabletOptions{toPressAndHold});
  FSavedCursor = Cursor();
}

TCustomWheel::~TCustomWheel() {
  // Repeats and animation callbacks are tied to this object; one left registered could still call
  // into the wheel after it is gone.
  StopAutoRepeatFor(this);
  RemoveAnimCallbacksOf(this);
}

void TCustomWheel::BeforeDestruction() {
  // A mouse press still running is ended through the normal path, while the object is whole: that
  // stops the repeat, ends the drag cursor and capture, and may report a release.
  if (FPressState != 0) MouseUp(mbLeft, TShiftState(), 0, 0);
  TCustomSelector::BeforeDestruction();
}

void TCustomWheel::Loaded() {
  TCustomSelector::Loaded();
  // A loaded wheel whose range is not small gets wwSmoothing even when its stored options lack it.
  if (!IsSmallRange()) SetOptions(FOptions + wwSmoothing);
  UpdateDrawPos();
}

// ---------------------------------------------------------------------------
// Properties

void TCustomWheel::SetOptions(TWheelOptions Value) {
  ZT_ASSERT_GUI();
  if (Value == FOptions) return;
  const bool pauseChanged = Value.Contains(wwPause) != FOptions.Contains(wwPause);
  FOptions = Value;
  // FOptions must already hold the new set here, because SetDefaultValue reads wwPause from it to
  // decide whether the default becomes a pause point.
  if (pauseChanged) SetDefaultValue(FDefaultValue);
  // Setting the same Min again recomputes the drawn range, which is one position longer under
  // wwEndless.
  SetMinMax(0, FMin);
  Invalidate();
}

void TCustomWheel::SetSlowMotionDiv(TSlowMotionDiv Value) {
  ZT_ASSERT_GUI();
  // The lower bound of 1 matters: MoveBy divides by this value, and UnitsOf would turn every
  // position into 0 without it.
  FSlowMotionDiv = std::clamp<TSlowMotionDiv>(Value, 1, 256);
}

void TCustomWheel::SetLinkedWheel(TCustomWheel* Value) {
  ZT_ASSERT_GUI();
  // A wheel linked to itself would receive both axes of its own drag, so that link becomes none.
  // Links are followed one step only: a drag calls the linked wheel's MoveBy, which does not look
  // at that wheel's own link.
  if (Value == this) Value = nullptr;
  if (FLinkedWheel) FLinkedWheel->RemoveFreeNotification(this);
  FLinkedWheel = Value;
  if (FLinkedWheel) FLinkedWheel->FreeNotification(this);
}

void TCustomWheel::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomSelector::Notification(AComponent, Operation);
  // Drops the pointer when the linked wheel goes away, so a later drag does not call into a freed
  // object.
  if (Operation == TOperation::opRemove && AComponent == FLinkedWheel) FLinkedWheel = nullptr;
}

void TCustomWheel::SetHotSideX(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FHotSideX = Value;
  UpdateHotRect();
}

void TCustomWheel::SetHotSideY(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FHotSideY = Value;
  UpdateHotRect();
}

void TCustomWheel::SetMouseButton(TMouseButton Value) {
  ZT_ASSERT_GUI();
  FMouseButton = Value;
  // MoveBy slows down while any member of this set is held: Ctrl, or the mouse button that is not
  // the main one.
  FSlowMotionMask = Value == mbLeft ? TShiftState{ssCtrl, ssRight} : TShiftState{ssCtrl, ssLeft};
}

void TCustomWheel::UpdateHotRect() {
  TCustomSelector::UpdateHotRect();
  RECT r = HotRect();
  ExpandRect(r, FHotSideX, FHotSideY);
  SetHotRect(r);
}

void TCustomWheel::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  if (D != 0) {
    // Whole-number arithmetic that cuts off the fraction: a side of 5 scaled by 144/96 becomes 7.
    FHotSideX = FHotSideX * M / D;
    FHotSideY = FHotSideY * M / D;
  }
  TCustomSelector::ChangeScale(M, D);
  // The base scales the reach it found; the sides' own arithmetic holds.
  UpdateHotRect();
}

const TDispMetrics& TCustomWheel::Metrics() const { return *GetDispMetrics(this); }

// ---------------------------------------------------------------------------
// Value and drawn position

void TCustomWheel::SetDefaultValue(std::int32_t Value) {
  TCustomSelector::SetDefaultValue(Value);
  // Under wwPause the default value becomes the only pause point and replaces the earlier list.
  // Without a default, or without the option, the list stays as it is.
  if (FOptions.Contains(wwPause) && HasDefaultValue()) {
    const std::int32_t point[1] = {FDefaultValue};
    SetPausePoints(point);
  }
}

void TCustomWheel::SetMinMax(std::int32_t Index, std::int32_t Value) {
  TCustomSelector::SetMinMax(Index, Value);
  UpdateDrawnRangeReciprocal();
}

void TCustomWheel::UpdateDrawnRangeReciprocal() {
  // An endless wheel needs a gap between its last and first value. With Min 0 and Max 99, value 99
  // is drawn at 0.99 and the next step returns to 0; a bounded wheel draws 99 at 1. The
  // subtraction is 64-bit because the two ends may lie further apart than 32 bits can hold, and an
  // empty range gives 0, not a division by zero.
  const std::int64_t range = std::int64_t{FMax} - FMin + (FOptions.Contains(wwEndless) ? 1 : 0);
  FDrawnRangeReciprocal = range > 0 ? 1.0 / static_cast<double>(range) : 0.0;
}

double TCustomWheel::TargetDrawPos() const {
  return static_cast<double>(std::int64_t{FValue} - FMin) * FDrawnRangeReciprocal;
}

void TCustomWheel::ChangeValue(std::int32_t NewValue, bool Notify) {
  ZT_ASSERT_GUI();
  // A range whose Max lies below Min holds the value at Min.
  const std::int32_t v = std::max(FMin, std::min(NewValue, FMax));
  if (v == FValue) {
    // The value may be the same while the range around it has changed, so the drawn position is
    // still brought up to date. No change is reported.
    UpdateDrawPos();
    return;
  }
  FValue = v;
  UpdateDrawPos();
  if (Notify) DoChange();
}

void TCustomWheel::SetValueWrapped(std::int64_t V, bool Notify, bool Smooth) {
  ZT_ASSERT_GUI();
  const std::int64_t r = std::int64_t{FMax} - FMin + 1;
  // The double modulo also handles values below Min. With Min 0 and Max 99, r is 100 and V = -3
  // gives -3, then 97, then 97. The test on r keeps a reversed range from dividing by zero.
  if (FOptions.Contains(wwEndless) && r > 0) V = ((V - FMin) % r + r) % r + FMin;
  // A bounded wheel can arrive here far outside 32 bits; without this the cast below could wrap to
  // the opposite end before ChangeValue limits it.
  V = std::clamp<std::int64_t>(V, INT32_MIN, INT32_MAX);
  const TWheelOptions saved = FOptions;
  // UpdateDrawPos looks at wwSmoothing, so leaving it out for this one call makes the drawn
  // position jump. The field is written directly because SetOptions would also set the range again
  // and repaint.
  if (!Smooth) FOptions.Exclude(wwSmoothing);
  ChangeValue(static_cast<std::int32_t>(V), Notify);
  FOptions = saved;
}

void TCustomWheel::UpdateDrawPos() {
  const double target = TargetDrawPos();
  if (FDrawPos == target) return;
  // Only registers the callback; SmoothTick does the moving. A hidden wheel, or a smoothing factor
  // of 0, takes the target position at once.
  if (FOptions.Contains(wwSmoothing) && SmoothingFactor > 0 && !IsControlHidden(this))
    AddAnimCallback(SmoothEvent(), false);
  else
    SetDrawPos(target);
}

void TCustomWheel::StopSmoothing() {
  ZT_ASSERT_GUI();
  // The jump to the target depends on RemoveAnimCallback returning true, so a call while no
  // smoothing runs does not repaint.
  if (RemoveAnimCallback(SmoothEvent())) SetDrawPos(TargetDrawPos());
}

void TCustomWheel::SmoothTick() {
  const bool endless = FOptions.Contains(wwEndless);
  // One step per frame due, so a late tick makes up for the frames it missed.
  for (std::int32_t n = AnimFramesDue(); n > 0; --n) {
    double d = TargetDrawPos() - FDrawPos;
    // Removing whole turns leaves a distance of at most half a turn. From 0.95 to 0.05, d is -0.9,
    // the nearest whole number is -1, and d becomes 0.1: forward across the seam.
    if (endless) d -= std::nearbyint(d);  // the shorter way round
    if (std::fabs(d) < kSmoothDone) {
      StopSmoothing();
      return;
    }
    const double p = FDrawPos + d * SmoothingCoefficient;
    if (endless) {
      // Adding 1 first keeps the number positive, so cutting off its whole part wraps both ways:
      // 1.02 becomes 0.02, and -0.03 becomes 0.97.
      const double q = p + 1;
      SetDrawPos(q - std::trunc(q));
    } else {
      SetDrawPos(std::clamp(p, 0.0, 1.0));
    }
  }
}

void TCustomWheel::SetDrawPos(double Position) {
  FDrawPos = Position;
  DisplayChanged();
}

void TCustomWheel::DisplayChanged() { Invalidate(); }

// MouseDown and MouseUp repaint for a press that ignores pauses only when this is above 0.
std::int32_t TCustomWheel::GetPauseMarkState() { return 0; }

// MouseDown reads the result as bits: 1 means that the last parameter received a value to jump to,
// 2 means that the press goes on as a drag after the jump. With 0, pressing at a point does not
// jump.
std::int32_t TCustomWheel::ValueFromPoint(std::int32_t, std::int32_t, std::int32_t&) { return 0; }

void TCustomWheel::SetPausePoints(std::span<const std::int32_t> Values) {
  ZT_ASSERT_GUI();
  FPausePoints.assign(Values.begin(), Values.end());
  // Ascending order is required: MoveBy and StepValue stop at the first match, and
  // StepToPausePoint searches by halves. Duplicates are kept, and each one adds its own pause
  // width to a drag.
  std::sort(FPausePoints.begin(), FPausePoints.end());
  Invalidate();
}

// ---------------------------------------------------------------------------
// Drags

double TCustomWheel::UnitsOf(std::int32_t V) const {
  // One step of the value is 16 x FSlowMotionDiv units, so Min + 3 with a divisor of 10 is 480.
  return static_cast<double>(std::int64_t{V} - FMin) * FSlowMotionDiv * 16.0;
}

// The travel that MoveBy adds for an unslowed Delta of 20: that is how long a drag stays on a
// pause point.
double TCustomWheel::PauseWidth() const { return static_cast<double>(FMoveSpeed) * 20.0 * FSlowMotionDiv; }

void TCustomWheel::BeginMove() {
  FPressValue = FValue;
  FAccumulator = UnitsOf(FValue);
  FOnPausePoint = false;
  if (FIgnorePauses) return;
  const double units = UnitsOf(FValue);
  for (std::int32_t p : FPausePoints) {
    const double u = UnitsOf(p);
    if (units >= u) {
      // The accumulator counts the value's units plus one pause width for each point at or below
      // it. On a point exactly, this puts it at the upper end of the pause, so a drag upwards
      // leaves without delay. FOnPausePoint lets MoveBy do the same for a drag downwards.
      FAccumulator += PauseWidth();
      if (units == u) FOnPausePoint = true;
    }
  }
}

void TCustomWheel::MoveBy(double Delta, TShiftState Shift) {
  if (Delta == 0) return;
  double x = Delta * FMoveSpeed;
  // Normal motion multiplies by the divisor that UnitsOf contains, so the two cancel: at speed 16,
  // a Delta of 1 is one step. With a slow-motion key held the factor is left out and the same
  // Delta is 1/FSlowMotionDiv of a step.
  if ((Shift * FSlowMotionMask).Empty()) x *= FSlowMotionDiv;
  FAccumulator += x;
  const double pw = PauseWidth();
  // Only an endless wheel wraps the sum. On a bounded one it runs on past the ends, so that extra
  // travel must be dragged back before the value moves again.
  if (FOptions.Contains(wwEndless)) {
    double t = (static_cast<double>(std::int64_t{FMax} - FMin) + 1) * FSlowMotionDiv * 16.0;
    if (!FIgnorePauses) t += static_cast<double>(FPausePoints.size()) * pw;
    // A travel of 0 or less cannot wrap (the loops would not end).
    if (t > 0) {
      while (FAccumulator < 0) FAccumulator += t;
      while (FAccumulator >= t) FAccumulator -= t;
    }
  }
  if (FOnPausePoint) {
    if (x < 0) FAccumulator -= pw;  // a drag down leaves the point at once
    FOnPausePoint = false;
  }
  // Takes the pauses out of the sum again. With Min 0, divisor 1, speed 16 and a point at 50, d is
  // 800 and the width 320: sums from 800 to 1120 all give 50, and 1136 gives 816, which is 51.
  // FIgnorePauses must be as it was in BeginMove, or the value would jump by the widths.
  double b = FAccumulator;
  if (!FIgnorePauses) {
    for (std::int32_t p : FPausePoints) {
      const double d = UnitsOf(p);
      if (b >= d + pw) {
        b -= pw;
        continue;
      }
      if (b >= d) b = d;
      break;
    }
  }
  const std::int64_t v = static_cast<std::int64_t>(std::nearbyint(b / (FSlowMotionDiv * 16.0))) + FMin;
  SetValueWrapped(v, true, Shift.Contains(ssTouch) || FOptions.Contains(wwTweakSmoothing));
  if (FOptions.Contains(wwDelayedChange)) {
    // Each move restarts the wait, so the release is reported once the motion has rested for the
    // interval.
    StopAutoRepeat(DelayedReleaseEvent());
    StartAutoRepeat(60, DelayedReleaseEvent());
  }
}

void TCustomWheel::DelayedReleaseTick(TObject*) {
  DoRelease();
  // Makes it a single shot: the repeat ends after its first tick, until MoveBy starts it again.
  StopAutoRepeat(DelayedReleaseEvent());
}

// ---------------------------------------------------------------------------
// Auto-repeat

std::int32_t TCustomWheel::GetRepeatInterval(std::int32_t Index) {
  if (!IsSmallRange()) return 30;
  // Index 1 is asked for at the press and 0 at later ticks, so a small range waits longer before
  // the second step than between the following ones.
  return Index == 1 ? 240 : 60;
}

void TCustomWheel::RepeatStep(std::int32_t& Interval) {
  // The step can drop to 0 during a repeat, when the pointer reaches the middle zone; the timer
  // runs on and does nothing until the step is set again.
  if (FRepeatStep == 0) return;
  std::int64_t s = Sign(FRepeatStep);
  const std::int64_t m = std::abs(std::int64_t{FRepeatStep});
  if (m > 1) {
    // The interval halves for each further TrueScaleF(32) of step. When it falls below 6, interval
    // and step double together, which keeps the pace with fewer ticks. With 32 as that scale,
    // interval 30 and m = 97 give 3.75, then 7.5 with s = 2, rounded to 8.
    double v = Interval * std::exp(static_cast<double>(1 - m) / Metrics().TrueScaleF(32) * kLn2);
    if (v <= 1) v = 1;
    while (v < 6) {
      v *= 2;
      s *= 2;
    }
    Interval = static_cast<std::int32_t>(std::nearbyint(v));
  }
  const std::int64_t d = Sign(s) * StepSize(FMoveSpeed, s, 4);
  std::int64_t n = FValue + d;
  // The repeat stops once on the value where the gesture began.
  if (FPressValue != NoDefaultValue &&
      ((FValue < FPressValue && n > FPressValue) || (FValue > FPressValue && n < FPressValue)))
    n = FPressValue;
  const bool tweak = FOptions.Contains(wwTweakSmoothing);
  SetValueWrapped(n, true, tweak);
  if (!tweak) StopSmoothing();
}

void TCustomWheel::RepeatTick(TObject*) {
  // Starts from the base interval on every tick, so the shortening in RepeatStep does not build up
  // from one tick to the next.
  std::int32_t interval = GetRepeatInterval(0);
  RepeatStep(interval);
  StartAutoRepeat(interval, RepeatEvent());
}

std::int32_t TCustomWheel::GetIncModeStep(std::int32_t Coordinate) {
  // Clears the start value, so RepeatStep has nothing to stop on until BeginMove sets one again.
  FPressValue = NoDefaultValue;
  if (!FOptions.Contains(wwIncMode) || FOptions.Contains(wwFlipOrientation)) return 0;
  const TDispMetrics& dm = Metrics();
  const std::int32_t top = HotRect().top, bottom = HotRect().bottom, h = bottom - top;
  // The outer thirds are the step zones, and the step grows from the inner eighth outwards. With a
  // height of 96 at scale 1, zone is 32 and inner 12: 2 below the top gives 10, while 20 below
  // gives -8, raised to 0 when hovering but to 1 during a press. So a press begins a repeat only
  // near the edge, but keeps it across the whole third.
  const std::int32_t zone = std::max(h / 3, dm.Scale(4)), inner = std::max(h / 8, dm.Scale(4));
  const bool pressing = FPressState != 0;
  if (Coordinate < top + zone) {
    const auto r = static_cast<std::int32_t>(std::nearbyint(dm.Unscale(static_cast<float>(top + inner - Coordinate))));
    return std::max(r, pressing ? 1 : 0);
  }
  if (Coordinate > bottom - zone - 1) {
    const auto r =
        static_cast<std::int32_t>(std::nearbyint(dm.Unscale(static_cast<float>(bottom - inner - Coordinate - 1))));
    return std::min(r, pressing ? -1 : 0);
  }
  return 0;
}

void TCustomWheel::UpdateRepeatCursor() {
  const TCursor c = FRepeatStep > 0 ? crRepeatUp : (FRepeatStep < 0 ? crRepeatDown : FSavedCursor);
  // SetCursor leads to CM_CURSORCHANGED; without the flag, WndProc would save the repeat cursor as
  // the one to restore.
  FShowingRepeatCursor = true;
  SetCursor(c);
  FShowingRepeatCursor = false;
}

// ---------------------------------------------------------------------------
// Wheel notches

void TCustomWheel::StepValue(std::int32_t Steps) {
  std::int64_t n = FValue + Sign(Steps) * StepSize(FMoveSpeed, Steps, 4);
  // A notch stops on the first pause point it would pass.
  if (n > FValue) {
    for (std::int32_t p : FPausePoints)
      if (p > FValue && p < n) {
        n = p;
        break;
      }
  } else {
    // Runs from the highest point down, so the first match is the nearest one below the value.
    for (std::int32_t p : FPausePoints | std::views::reverse)
      if (p < FValue && p > n) {
        n = p;
        break;
      }
  }
  SetValueWrapped(n, true, true);
}

void TCustomWheel::StepToPausePoint(std::int32_t Direction) {
  const bool endless = FOptions.Contains(wwEndless);
  std::int64_t target;
  if (Direction > 0) {
    auto it = std::upper_bound(FPausePoints.begin(), FPausePoints.end(), FValue);
    if (it != FPausePoints.end())
      target = *it;
    else if (!endless)
      target = FMax;
    else if (!FPausePoints.empty())
      target = FPausePoints.front();
    else
      return;  // an endless wheel without pause points has nowhere to go
  } else {
    // lower_bound finds the first point not below the value, so the one before it is strictly
    // lower. A wheel resting on a point therefore moves on to the previous one.
    auto it = std::lower_bound(FPausePoints.begin(), FPausePoints.end(), FValue);
    if (it != FPausePoints.begin())
      target = *std::prev(it);
    else if (!endless)
      target = FMin;
    else if (!FPausePoints.empty())
      target = FPausePoints.back();
    else
      return;
  }
  SetValueWrapped(target, true, true);
}

bool TCustomWheel::DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) {
  if (TCustomSelector::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // During a press or while a window holds the capture, the notch counts as handled but changes
  // nothing.
  if (FPressState != 0 || GetCapture()) return true;
  // Only the sign of WheelDelta counts, not its size. A notch is 8 steps, 4 with Ctrl; Ctrl wins
  // over Shift when both are held.
  const std::int32_t direction = WheelDelta < 0 ? -1 : 1;
  if (Shift.Contains(ssAlt)) {
    StepToPausePoint(direction);
  } else {
    std::int32_t steps = direction * 8;
    if (Shift.Contains(ssCtrl))
      steps /= 2;
    else if (Shift.Contains(ssShift))
      steps *= FShiftSpeedMultiplier;
    StepValue(steps);
  }
  DoRelease();
  return true;
}

// ---------------------------------------------------------------------------
// Mouse

void TCustomWheel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (IsMouseFromTouch(this, Shift)) return;
  TCustomSelector::MouseDown(Button, Shift, X, Y);
  if (FPressState != 0 || (Button == mbRight && PopupMenu())) return;
  const bool doubleTap = Shift.Contains(ssDouble) && Shift.Contains(ssTouch) && Button == mbLeft;
  // The middle button resets with or without a default value. Alt or a double tap needs one, and
  // otherwise continues as an ordinary press.
  if (Button == mbMiddle || (HasDefaultValue() && (Shift.Contains(ssAlt) || doubleTap))) {
    ResetToDefault();
    MouseUpSelf(Button, Shift, X, Y);
    if (MouseCapture()) SetMouseCapture(false);
    return;
  }
  // Must be settled before BeginMove and then stay the same for the drag, since the pause widths
  // it adds are taken out again by MoveBy.
  FIgnorePauses = Shift.Contains(ssShift) || Shift.Contains(ssCtrl);
  if (Button == mbRight || (Shift.Contains(ssCtrl) && (FRepeatStep != 0 || GetKeyState(VK_RCONTROL) < 0))) {
    std::int32_t v = 0;
    const std::int32_t r = ValueFromPoint(X, Y, v);
    if (r & 1) {
      ChangeValue(v, true);
      MouseMoveSelf(TShiftState(), X, Y);
      FIgnorePauses = false;
      DoRelease();
      if (!(r & 2)) return;
      // The key or button that asked for the jump is still held and would slow the drag that
      // follows; an empty mask keeps it at full speed. MouseUp rebuilds the mask. The step of 0
      // below selects the drag and not the repeat.
      FSlowMotionMask = TShiftState();
      FRepeatStep = 0;
    }
  }
  if (Button != mbLeft) BeginCapture(this);
  if (FIgnorePauses && GetPauseMarkState() > 0) DisplayChanged();
  SetPressed(true);
  FCrossTravel = 0;
  if (Button == mbX1 || Button == mbX2) {
    FRepeatStep = Button == mbX1 ? -1 : 1;
    if (Shift.Contains(ssShift))
      FRepeatStep += static_cast<std::int32_t>(std::nearbyint(FRepeatStep * 32 * Metrics().FTrueScale));
    // The repeat branch adds 2, so an extra button ends in state 3 and a press in a step zone in
    // state 2. MouseMove adjusts the step in state 2 but leaves that of a held button alone.
    FPressState = 1;
  } else if (Shift.Contains(ssShift) || (Shift.Contains(ssTouch) && Touch().TabletOptions().Contains(toPressAndHold))) {
    FRepeatStep = 0;
  }
  const POINT screen = ClientToScreen(POINT{X, Y});
  if (FRepeatStep == 0) {
    if (!BeginDragCursor(this, screen, Shift)) {
      // Another capture runs: no drag, and no pressed look left behind.
      SetPressed(false);
      return;
    }
    if (FOptions.Contains(wwFixedMoveSpeed)) SetDragCursorFactor(1);
    FPressState = 1;
    ControlStyle().Include(csDoubleClicks);
    BeginMove();
    if (FLinkedWheel) FLinkedWheel->BeginMove();
  } else {
    FIgnorePauses = true;
    FPressState += 2;
    ControlStyle().Exclude(csDoubleClicks);  // fast clicks stay single clicks
    if (FPressState == 2) UpdateRepeatCursor();
    if (FPressState == 3) BeginDragCursor(this, screen, Shift);
    std::int32_t interval = GetRepeatInterval(1);
    // The first step happens at the press itself; the timer only brings the later ones.
    RepeatStep(interval);
    StartAutoRepeat(interval, RepeatEvent());
  }
  if (FFXWhen == FX_OnOver) Highlight(true);
}

void TCustomWheel::MouseMove(TShiftState Shift, int X, int Y) {
  if (IsMouseFromTouch(this, Shift)) return;
  if (FPressState == 1) {
    GetDragCursorDelta();
    const POINT delta = DragCursorDelta();
    const double k = 1.0 / Metrics().FTrueScale;
    double primary = delta.y * k, secondary = -delta.x * k;
    if (FOptions.Contains(wwFlipOrientation)) std::swap(primary, secondary);
    const TShiftState start = DragCursorStartShift();
    // With a linked wheel, sideways travel drives that wheel, so it must not damp this one.
    if ((start.Contains(ssTouch) || start.Contains(ssPen)) && !FLinkedWheel) {
      // Sideways travel of a finger damps the motion: it halves per 100 px
      // beyond the first 12.
      FCrossTravel += secondary;
      const double t = std::fabs(FCrossTravel / DragCursorFactor()) - 12;
      if (t > 0) primary *= std::exp(-kDragDamping * t * kLn2);
    }
    MoveBy(primary, Shift);
    if (FLinkedWheel) FLinkedWheel->MoveBy(secondary, Shift);
  } else if (FPressState == 0 || FPressState == 2) {
    // Runs while hovering and during a zone repeat, so moving the pointer changes the pace, or the
    // direction, of a repeat already under way.
    FRepeatStep = GetIncModeStep(FOptions.Contains(wwFlipOrientation) ? X : Y);
    UpdateRepeatCursor();
  }
  TCustomSelector::MouseMove(Shift, X, Y);
}

void TCustomWheel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (IsMouseFromTouch(this, Shift)) return;
  // A touch contact holds state -1 and is ended by DoTouch, not here.
  if (FPressState > 0) {
    EndDragCursor();
    const std::int32_t state = FPressState;
    if (state == 2 || state == 3) {
      UpdateRepeatCursor();
      StopAutoRepeat(RepeatEvent());
      FRepeatStep = 0;
    }
    if (FOptions.Contains(wwDelayedChange)) StopAutoRepeat(DelayedReleaseEvent());
    // A drag that ends on its starting value reports no release unless wwNeedRelease is set; a
    // repeat reports one regardless.
    if (state == 2 || state == 3 || FOptions.Contains(wwNeedRelease) || FValue != FPressValue) DoRelease();
    SetPressed(false);
    FPressState = 0;
    if (FIgnorePauses && GetPauseMarkState() > 0) DisplayChanged();
    FIgnorePauses = false;
    // Setting the same button again restores the slow-motion mask, which MouseDown may have
    // emptied.
    SetMouseButton(FMouseButton);
    if (FFXWhen == FX_OnOver && (Shift.Contains(ssTouch) || !FMouseOver)) Highlight(false);
    EndCapture(this);
  }
  TCustomSelector::MouseUp(Button, Shift, X, Y);
}

// ---------------------------------------------------------------------------
// Touch and gestures

void TCustomWheel::DoTouch() {
  TCustomSelector::DoTouch();
  TTouchEngine* engine = TouchEngine();
  TTouchContact* c = engine ? engine->GetContact(0) : nullptr;
  if (!c || c->Control != this || !c->IsFirstOnControl()) return;
  if (c->IsDown()) {
    if (FPressState != 0) return;
    if (GetKeyState(VK_MENU) < 0 && HasDefaultValue()) {
      ResetToDefault();
      return;
    }
    c->StartX = c->X;
    c->StartY = c->Y;
    SetPressed(true);
    // The negative state keeps MouseMove and MouseUp from treating the contact as a mouse drag.
    FPressState = -1;
    BeginMove();
    if (FLinkedWheel) FLinkedWheel->BeginMove();
    // The spare fields hold the last position this wheel handled.
    std::memcpy(&c->Spare[0], &c->X, sizeof(float));
    std::memcpy(&c->Spare[1], &c->Y, sizeof(float));
    if (FFXWhen == FX_OnOver) Highlight(true);
  } else if (c->IsUp()) {
    if (FPressState != -1) return;
    if (FValue != FPressValue || FOptions.Contains(wwNeedRelease)) DoRelease();
    SetPressed(false);
    FPressState = 0;
    if (FFXWhen == FX_OnOver) Highlight(false);
  } else if ((c->Flags & TOUCHEVENTF_MOVE) && FPressState == -1) {
    float lastX, lastY;
    std::memcpy(&lastX, &c->Spare[0], sizeof(float));
    std::memcpy(&lastY, &c->Spare[1], sizeof(float));
    // The factor 2 makes contact travel count double that of a mouse drag.
    const double k = 2.0 / Metrics().FTrueScale;
    double primary = (lastY - c->Y) * k, secondary = (c->X - lastX) * k;
    std::memcpy(&c->Spare[0], &c->X, sizeof(float));
    std::memcpy(&c->Spare[1], &c->Y, sizeof(float));
    if (FOptions.Contains(wwFlipOrientation)) std::swap(primary, secondary);
    float dx = 0, dy = 0;
    if (!FLinkedWheel && c->GetDelta(dx, dy)) {
      const double t = std::fabs(dx) - 12;
      if (t > 0) primary *= std::exp(-kContactDamping * t * kLn2);
    }
    MoveBy(primary, TShiftState{ssTouch});
    if (FLinkedWheel) FLinkedWheel->MoveBy(secondary, TShiftState{ssTouch});
  }
}

void TCustomWheel::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  const int id = EventInfo.GestureID;
  if (id == igiZoom || id == igiRotate) {
    if (EventInfo.Flags.Contains(gfBegin)) {
      SetPressed(true);
      BeginMove();
      // A rotation measures from 0 and a zoom from its first distance. The opening event moves
      // nothing.
      FGestureBase = id == igiZoom ? EventInfo.Distance : 0.0;
    } else if (id == igiZoom) {
      MoveBy((EventInfo.Distance - FGestureBase) * 0.5, TShiftState());
      FGestureBase = EventInfo.Distance;
    } else {
      // Measured against the previous event: an angle going from 0 to -0.5 gives a Delta of 32, so
      // a falling angle raises the value.
      MoveBy((FGestureBase - EventInfo.Angle) * 64, TShiftState());
      FGestureBase = EventInfo.Angle;
    }
    if (EventInfo.Flags.Contains(gfEnd)) {
      if (FValue != FPressValue || FOptions.Contains(wwNeedRelease)) DoRelease();
      SetPressed(false);
    }
    Handled = true;
    return;
  }
  if (id == igiTwoFingerTap) {
    ResetToDefault();
    Handled = true;
    return;
  }
  TCustomSelector::DoGesture(EventInfo, Handled);
}

// ---------------------------------------------------------------------------
// Highlight

void TCustomWheel::SetPressed(bool Value) {
  if (Value == FPressed) return;
  FPressed = Value;
  if (FFXWhen != FX_OnDemand && (FFXWhen == FX_OnPress || FFXBlink != FX_NoBlink)) Highlight(Value);
}

void TCustomWheel::Highlight(bool On) {
  if ((On && FOptions.Contains(wwShowDisabled)) || FHighlightRising == On) return;
  FHighlightRising = On;
  // With animation off the highlight is at its end value already; the callback is still added,
  // since HighlightTick does the repaint and then removes itself.
  if (AnimationLevel < 1) FHighlight = On ? 1.0f : 0.0f;
  AddAnimCallback(HighlightEvent(), true);
}

void TCustomWheel::HighlightTick() {
  if (FHighlightRising) {
    // The distance to 1 shrinks by a factor each tick and would come ever closer without a clear
    // end, hence the thresholds.
    FHighlight = static_cast<float>((FHighlight - 1.0) * AnimDecayFactor(300) + 1.0);
    if (FHighlight >= kRiseTurn) {
      if (FFXBlink != FX_NoBlink && (!FPressed || FFXWhen == FX_OnDemand)) {
        FHighlightRising = false;
      } else if (FHighlight >= kRiseDone) {
        FHighlight = 1;
        RemoveAnimCallback(HighlightEvent());
      }
    }
  } else {
    FHighlight = static_cast<float>(FHighlight * AnimDecayFactor(900));
    if (FHighlight <= kFallTurn) {
      // A blink starts over near the bottom of its fall while the pointer is over the wheel or it
      // is pressed, depending on the mode; otherwise it fades on to 0.
      const bool again = (FFXBlink == FX_BlinkOnOver && FMouseOver) || (FPressed && FFXWhen != FX_OnDemand);
      if (!FOptions.Contains(wwShowDisabled) && again) {
        FHighlightRising = true;
      } else if (FHighlight <= kFallDone) {
        FHighlight = 0;
        RemoveAnimCallback(HighlightEvent());
      }
    }
  }
  DisplayChanged();
}

// ---------------------------------------------------------------------------
// Messages

void TCustomWheel::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_CURSORCHANGED:
      if (!FShowingRepeatCursor) FSavedCursor = Cursor();
      break;
    case CM_MOUSEENTER:
      FMouseOver = Enabled();
      if (FFXWhen == FX_OnOver) {
        const HWND capture = GetCapture();
        // The wheel draws inside its parent's window, so a capture held by that window does not
        // block the highlight; one held by another window does.
        if (!capture || (Parent() && Parent()->HandleAllocated() && capture == Parent()->Handle()))
          Highlight(FMouseOver);
      }
      break;
    case CM_MOUSELEAVE:
      FMouseOver = false;
      if (FFXWhen == FX_OnOver) {
        Invalidate();
        // Leaving during a press keeps the highlight; it fades only when the wheel is not pressed.
        Highlight(FPressed);
      }
      FRepeatStep = 0;
      break;
    default: break;
  }
  TCustomSelector::WndProc(Message);
}

std::int64_t LuminanceSum(TWinColor C) {
  // The weights add up to 65536, so the sum is a brightness of 0 to 255 times 65536: 0xFFFFFF
  // gives 255 x 65536 = 16711680.
  return std::int64_t{C & 0xFF} * 19595 + std::int64_t{(C >> 8) & 0xFF} * 38470 + std::int64_t{(C >> 16) & 0xFF} * 7471;
}

// ---------------------------------------------------------------------------
// Registration

bool Wheels_Init() {
  ZT_ASSERT_GUI();
  RegisterEnum<TWheelOption>("TWheelOption", {{"wwAutoSize", wwAutoSize},
                                              {"wwCentered", wwCentered},
                                              {"wwRight", wwRight},
                                              {"wwEndless", wwEndless},
                                              {"wwPause", wwPause},
                                              {"wwRulerPauses", wwRulerPauses},
                                              {"wwRulerPauses_Small", wwRulerPauses_Small},
                                              {"wwShowDisabled", wwShowDisabled},
                                              {"wwNoMouseRelocation", wwNoMouseRelocation},
                                              {"wwSmoothing", wwSmoothing},
                                              {"wwTweakSmoothing", wwTweakSmoothing},
                                              {"wwBorder", wwBorder},
                                              {"wwNoPress", wwNoPress},
                                              {"wwIncMode", wwIncMode},
                                              {"wwSliderIncMode", wwSliderIncMode},
                                              {"wwNeedRelease", wwNeedRelease},
                                              {"wwDelayedChange", wwDelayedChange},
                                              {"wwNoVisSmoothing", wwNoVisSmoothing},
                                              {"wwInvalidateHandle", wwInvalidateHandle},
                                              {"wwKnobBeforeMask", wwKnobBeforeMask},
                                              {"wwFixedMoveSpeed", wwFixedMoveSpeed},
                                              {"wwFlipOrientation", wwFlipOrientation},
                                              {"wwNoRightClick", wwNoRightClick},
                                              {"wwBigLine", wwBigLine},
                                              {"wwShadow", wwShadow}});
  // Most entries name a setter, so a property set through the registry gets the same limits and
  // repaints as one set in code.
  RegisterClassInfo<TCustomWheel, TCustomSelector>("TCustomWheel")
      .Property<&TCustomWheel::SetOptions>("Options")
      .Property<&TCustomWheel::SetMoveSpeed>("MoveSpeed")
      .Property<&TCustomWheel::SetSlowMotionDiv>("SlowMotionDiv")
      .Property<&TCustomWheel::SetLinkedWheel>("LinkedWheel")
      .Property<&TCustomWheel::SetMin>("Min")
      .Property<&TCustomWheel::SetMax>("Max")
      .Property<&TCustomWheel::SetValue>("Value")
      .Property<&TCustomWheel::SetDefaultValue>("DefaultValue")
      .Property<&TCustomWheel::OnChange>("OnChange")
      .Property<&TCustomWheel::OnRelease>("OnRelease")
      .Property<&TCustomWheel::SetMouseButton>("MouseButton")
      .Property<&TCustomWheel::SetHotSideX>("HotSideX")
      .Property<&TCustomWheel::SetHotSideY>("HotSideY");
  return true;
}
