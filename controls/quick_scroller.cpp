/*
 * A scroll bar with two arrow buttons and a knob, which can also select a span of its range. Mouse
 * input on the children and on the bar is turned into bar coordinates and meets in BeginDrag,
 * DragMove and EndDrag, while keys, wheel and arrows scroll by steps. ScrollToEx sets the target
 * position and length; smoothing and inertia then run on animation callbacks. FDragMode names the
 * drag in progress, -1 for none. Layout sets the track, UpdateKnobSize the knob's length and
 * PlaceKnob its place, each relying on the one before, and all three return early while loading or
 * without a window handle.
 */
#include "controls/quick_scroller.h"

#include <algorithm>
#include <cmath>

#include "controls/drag_cursor.h"
#include "graphics/anim_timer.h"
#include "graphics/disp_metrics.h"
#include "graphics/gui_settings.h"
#include "graphics/quick_font.h"
#include "gui/quick_input.h"
#include "runtime/auto_repeat.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "vcl/sysutils.h"
#include "vcl/typinfo.h"
#include "win/clock.h"
#include "win/input.h"
#include "win/sysparams.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The upper limit for a selection's length while nbCanSelect is set; without that option the limit
// is 0.
constexpr double kMaxSel = 2147483647.0;
// The repeat of a held arrow: the first step at once, the next after 240 ms,
// then every 30 ms.
constexpr int kRepeatDelay = 240;
constexpr int kRepeatInterval = 30;
std::int64_t NowMs() { return static_cast<std::int64_t>(timeGetTime()); }

RECT OwnRect(const TControl* C) { return RECT{0, 0, C->Width(), C->Height()}; }

}  // namespace

// ---------------------------------------------------------------------------
// The arrows

TQuickScrollerBtn::TQuickScrollerBtn(TComponent* AOwner) : TQuickBtn(AOwner) { SetStayDown(false); }

// Null when the parent is not a scroller, or not set yet, so callers test the result before use.
TQuickScroller* TQuickScrollerBtn::Bar() const { return dynamic_cast<TQuickScroller*>(Parent()); }

// The change is worked out before the inherited call, which may overwrite FDown. Only a real
// change reaches the bar, so setting the same state twice neither steps twice nor restarts the
// repeat. Bit 0 of the tag gives the direction in both orientations: tags 0 and 2 step back, 1 and
// 3 forward.
void TQuickScrollerBtn::SetDown(bool Value) {
  const bool changed = Value != FDown;
  TQuickBtn::SetDown(Value);
  if (!changed) return;
  if (TQuickScroller* bar = Bar()) bar->ArrowPressed((Tag() & 1) ? 1 : -1, Value);
}

void TQuickScrollerBtn::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button != mbLeft) {
    // Another button drags the whole bar from here.
    SetMouseOver(false);
    // Left and Top turn the button's coordinates into the bar's, which BeginDrag expects.
    if (TQuickScroller* bar = Bar()) bar->BeginDrag(Button, Shift, X + Left(), Y + Top(), 0, false);
    return;
  }
  TQuickBtn::MouseDown(Button, Shift, X, Y);
}

void TQuickScrollerBtn::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The state is read before and after the inherited call, so Release runs only when this mouse up
  // is what brought FPressState to 2.
  const bool pressed = FPressState != 2;
  TQuickBtn::MouseUp(Button, Shift, X, Y);
  if (pressed && FPressState == 2)
    if (TQuickScroller* bar = Bar()) bar->Release();
}

void TQuickScrollerBtn::Paint() {
  TQuickScroller* bar = Bar();
  TDIB* dib = QuickCanvasDIB(this);
  if (!bar || !dib) return;
  // An OnPaintKnob handler that takes the arrows replaces the built-in drawing altogether.
  if (bar->PaintsPart(nbPaint_Arrows, this, static_cast<std::int32_t>(Tag()))) return;
  bar->PaintArrow(this, dib);
}

// ---------------------------------------------------------------------------
// The knob

TQuickScrollerHandle::TQuickScrollerHandle(TComponent* AOwner) : TQuickBtn(AOwner) {
  // The same -2 is handed to OnPaintKnob for the knob; arrows use 0 to 3 and the background -1.
  SetTag(-2);
  SetStayDown(false);
}

TQuickScroller* TQuickScrollerHandle::Bar() const { return dynamic_cast<TQuickScroller*>(Parent()); }

void TQuickScrollerHandle::UpdateHotRect() {
  TQuickScroller* bar = Bar();
  if (!bar || !bar->Options().Contains(nbCanSelect)) {
    TQuickBtn::UpdateHotRect();
    return;
  }
  // The edges of a selection are easier to grab.
  const TDispMetrics* dm = GetDispMetrics(this);
  // The margin is added along the bar only. PlaceKnob calls this after each move of the knob,
  // because the rectangle depends on the knob's current size.
  const int e = dm->Scale(InputDeviceType == 2 ? 24.0f : 2.0f);
  if (bar->Orientation() == trHorizontal)
    SetHotRect(RECT{-e, 0, Width() + e, Height()});
  else
    SetHotRect(RECT{0, -e, Width(), Height() + e});
}

void TQuickScrollerHandle::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TQuickScroller* bar = Bar();
  if (!bar) return;
  // The inherited MouseDown is not called, so the event is fired here. BeginDrag then takes the
  // capture for the bar and sets the knob's down state itself.
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  if (Button == mbLeft) Held = true;
  const int zone = bar->KnobZone(X + Left(), Y + Top(), Shift.Contains(ssTouch));
  bar->BeginDrag(Button, Shift, X + Left(), Y + Top(), zone, true);
}

void TQuickScrollerHandle::MouseMove(TShiftState Shift, int X, int Y) {
  TQuickScroller* bar = Bar();
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
  if (!bar) return;
  // While a drag runs, moves that still arrive here are forwarded in bar coordinates, and the
  // cursor shape is left alone.
  if (bar->DragMode() != -1) {
    bar->DragMove(Shift, X + Left(), Y + Top());
    return;
  }
  // Over a selection the edges show where they can be dragged.
  const int zone = bar->KnobZone(X + Left(), Y + Top(), Shift.Contains(ssTouch));
  // Zone 1 or 2 picks one of two neighbouring cursors: 200 or 201 on a horizontal bar, 202 or 203
  // on a vertical one.
  const TCursor base = bar->Orientation() == trHorizontal ? 200 : 202;
  SetCursor(zone == 0 ? crDefault : static_cast<TCursor>(base + zone - 1));
}

void TQuickScrollerHandle::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
  if (TQuickScroller* bar = Bar(); bar && bar->DragMode() != -1) bar->EndDrag(Shift);
}

void TQuickScrollerHandle::Paint() {
  TQuickScroller* bar = Bar();
  TDIB* dib = QuickCanvasDIB(this);
  if (!bar || !dib) return;
  if (bar->PaintsPart(nbPaint_Handle, this, -2)) return;
  bar->PaintKnob(dib);
}

// ---------------------------------------------------------------------------
// Construction

TQuickScroller::TQuickScroller(TComponent* AOwner) : TQuickBorderedControl(AOwner) {
  // The knob comes first because SetOptions and ApplyBtnStyle below work on it. The shades are
  // derived from the colour, so they follow SetColor.
  FKnob = TQuickScrollerHandle::Create(this);
  FKnob->SetParent(this);
  SetNoFlicker(true);
  SetFlags(QuickFlags() | QF_TouchTarget);
  SetColor(0xC0C0C0);
  InitColorShades(FColorShades, ColorToRGB(Color()), 86);
  // Passing the current options through the setter creates the arrows and sets the selection
  // limits that belong to them.
  SetOptions(FOptions);
  ApplyBtnStyle();
}

TQuickScroller::~TQuickScroller() {
  // The auto repeat and the animation callbacks refer to this object and would otherwise fire
  // after it is gone. The drag cursor is shared, so it is ended only if this bar's own drag, mode
  // 2, is using it.
  StopAutoRepeatFor(this);
  RemoveAnimCallbacksOf(this);
  if (IsDragCursorActive() && FDragMode == 2) EndDragCursor();
}

// ---------------------------------------------------------------------------
// Value model

double TQuickScroller::StopThreshold() const { return FOptions.Contains(nbInteger) ? 0.5 : 1.0 / 1048576; }

// Limits the start of the selection, so the upper bound leaves room for its length: with a range
// of 0 to 100 and a length of 20, 90 becomes 80. With nbEndless a value past one end lands on the
// opposite end, not at a remainder: there 90 becomes 0.
void TQuickScroller::Constrain(double& V) const {
  if (FOptions.Contains(nbInteger)) V = std::nearbyint(V);
  const double lo = FMin, hi = FMax - FSelLength;
  // Wrapping is suspended while a drag runs, so a drag cannot jump across.
  const bool endless = FOptions.Contains(nbEndless) && FDragMode == -1;
  if (V < lo)
    V = endless ? hi : lo;
  else if (V > hi)
    V = endless ? lo : hi;
}

// Sets the target at once and moves the knob, without smoothing and without OnChange. ScrollToEx
// adds those.
void TQuickScroller::SetPosition(double Value) {
  ZT_ASSERT_GUI();
  Constrain(Value);
  FPosition = Value;
  PlaceKnob();
}

// Maps the move range onto the knob's travel, which is the track less the knob's inner length.
// With a track start of 20, track 200, inner length 40 and a range of 0 to 100, value 50 gives 20
// + 1.6 * 50 = 100. An empty range would divide by zero and yields the track start.
std::int32_t TQuickScroller::ValueToPixel(double V) const {
  const double range = FMoveMax - FMoveMin;
  if (range <= 0) return FTrackStart;
  return FTrackStart + RoundInt((FTrackLength - FKnobInner) / range * (V - FMoveMin));
}

// The inverse of ValueToPixel: pixel 100 in that example gives 80 * 100 / 160 = 50. The result is
// not limited, so a pixel beyond the track gives a value beyond the move range; that is how a drag
// reaches the elastic margins.
double TQuickScroller::PixelToValue(double P) const {
  // A knob that fills its track has no travel to map.
  const int travel = FTrackLength - FKnobInner;
  if (travel <= 0) return FMoveMin;
  return (P - FTrackStart) * (FMoveMax - FMoveMin) / travel + FMoveMin;
}

// Keeps the last two positions, at least 24 ms apart, for Release to compute a throw. The first
// call fills both pairs; calls that come too soon are dropped, so a burst of mouse moves cannot
// shrink the time base.
void TQuickScroller::TakeSample() {
  const std::int64_t now = NowMs();
  if (!FHasSample) {
    FHasSample = true;
    FLastValue = FPrevValue = FPosition;
    FLastTime = FPrevTime = now;
    return;
  }
  if (now - FLastTime < 24) return;
  FPrevValue = FLastValue;
  FPrevTime = FLastTime;
  FLastValue = FPosition;
  FLastTime = now;
}

void TQuickScroller::DoChange() {
  if (OnChange) OnChange(this);
}

// The common path for changing position and length. Flags are bits: 1 allows smoothing, 2 records
// a sample for the throw, 4 leaves inertia running, 8 calls Release at the end and 16 limits both
// ends to the move range. OnChange is raised only if something really changed.
void TQuickScroller::ScrollToEx(double Pos, double Sel, bool Notify, int Flags) {
  ZT_ASSERT_GUI();
  if (Flags & 16) {
    // Both ends are limited separately, so a span that sticks out is cut and not shifted: in a
    // range of 0 to 100, position 90 with length 20 becomes 90 with length 10.
    const double end = std::clamp(Pos + Sel, FMoveMin, std::max(FMoveMin, FMoveMax));
    Pos = std::clamp(Pos, FMoveMin, std::max(FMoveMin, FMoveMax));
    Sel = end - Pos;
  }
  const double oldPos = FPosition, oldSel = FSelLength;
  // The length must be set before the position, because Constrain subtracts FSelLength from the
  // upper bound.
  FSelLength = std::clamp(Sel, FSelMin, std::max(FSelMin, FSelMax));
  SetPosition(Pos);
  const bool posChanged = FPosition != oldPos, selChanged = FSelLength != oldSel;
  if (posChanged || selChanged) {
    // A scroll from elsewhere ends a running throw. InertiaTick passes bit 4 so that its own steps
    // do not stop it.
    if (FInertiaTime != 0 && !(Flags & 4)) StopInertia();
    if (Flags & 2) TakeSample();
    // A new length jumps unless the smoothing time is negative, which is the setting that smooths
    // the length along with the position. A call without bit 1 jumps too.
    if ((selChanged && FSmoothingTime >= 0) || !(Flags & 1)) {
      StopSmoothing(false);
    } else if (FSmoothingTime != 0 && (posChanged || FSmoothingTime < 0) && SmoothingFactor > 0) {
      // If smoothing already runs, nothing is restarted: FPosition is the new target and the
      // filter carries on from where it is. Otherwise it starts from the old position, so the
      // picture does not jump.
      if (!Smoothing()) {
        PrepareFilter();
        FAnimPos = oldPos;
        ResetSmoothing(FPosState, oldPos);
        FSelSmoothing = FSmoothingTime < 0;
        if (FSelSmoothing) {
          FAnimSel = oldSel;
          ResetSmoothing(FSelState, oldSel);
        }
        AddAnimCallback(SmoothEvent(), true);
      }
    }
    // While smoothing runs, its frames notify.
    if (Smoothing()) Notify = false;
    // Repaints now, before the change handler runs, without waiting for the next paint message.
    if (FOptions.Contains(nbUpdateOnChange)) Update();
    if (Notify) DoChange();
  }
  // Runs even if the position stayed the same.
  if (Flags & 8) Release();
}

// Accepts the two ends in either order and passes them on as a start and a length.
void TQuickScroller::SetSelection(double A, double B, bool Notify, int Flags) {
  ZT_ASSERT_GUI();
  const double kept = FSelLength;
  // With the length at zero, Constrain limits each end to the full range instead of leaving room
  // for the old selection. The old length is put back before ScrollToEx, which compares against it
  // to detect a change.
  FSelLength = 0;
  Constrain(A);
  Constrain(B);
  if (A > B) std::swap(A, B);
  // A span that is too short grows around its centre: with a minimum of 10, 50 to 52 becomes 46 to
  // 56. At an edge, 0 to 2 becomes -4 to 6, the start is moved to 0, and ScrollToEx raises the
  // remaining length of 6 to 10.
  if (B - A < FSelMin) {
    const double c = (A + B) / 2;
    A = c - FSelMin / 2;
    B = c + FSelMin / 2;
    Constrain(A);
  }
  FSelLength = kept;
  ScrollToEx(A, B - A, Notify, Flags);
}

void TQuickScroller::SetSelMin(double Value) {
  ZT_ASSERT_GUI();
  // Without nbCanSelect the minimum is forced to 0, except while loading, when the options may not
  // have been read yet.
  if (!FOptions.Contains(nbCanSelect) && !IsLoading()) Value = 0;
  if (Value == FSelMin) return;
  // The minimum can't exceed the whole range. Setting the current selection again then widens it
  // if it has become too short.
  FSelMin = std::min(Value, FMax - FMin);
  SetSelection(FPosition, FPosition + FSelLength, false, 0);
}

// Sets the range, the move range and the minimum length together. The upper end is raised if
// needed so that the shortest selection fits.
void TQuickScroller::SetRangeEx(double AMin, double AMax, double ASelMin) {
  ZT_ASSERT_GUI();
  if (!FOptions.Contains(nbCanSelect)) ASelMin = 0;
  FSelMin = ASelMin;
  FMin = AMin;
  FMax = std::max(AMax, AMin + ASelMin);
  // Comes before the elastic widening, so the move range keeps the limits passed in, while FMin
  // and FMax move outwards. If Scale(300) gives 300, a range of 0 to 100 gets outer limits of -300
  // and 400 and still moves between 0 and 100.
  SetMoveRange(AMin, FMax);
  if (FOptions.Contains(nbAutoElastic) && FMax > FMin && AnimationLevel > 0) {
    const int e = GetDispMetrics(this)->Scale(300);
    FMin -= e;
    FMax += e;
  }
  // A running smoothing stays inside the new range.
  if (Smoothing()) {
    const double lo = FMin, hi = std::max(FMin, FMax - FSelMin);
    if (FAnimPos < lo || FAnimPos > hi) {
      FAnimPos = std::clamp(FAnimPos, lo, hi);
      // The filter state is restarted at the corrected value; left alone, it would pull the
      // animation on from the old one.
      ResetSmoothing(FPosState, FAnimPos);
    }
    if (FSelSmoothing && FAnimSel != ScrollerNoAnim && FAnimPos + FAnimSel > FMax) {
      FAnimSel = std::max(0.0, FMax - FAnimPos);
      ResetSmoothing(FSelState, FAnimSel);
    }
  }
  // Each call derives the enabled state from the range and overrides what was set before. An empty
  // range disables the bar, and with that its arrows and knob are hidden.
  SetEnabled(FMax > FMin);
}

// The move range is where the position comes to rest, and it is kept inside FMin and FMax. Setting
// the selection again without notifying brings the position into the limits before the knob is
// sized.
void TQuickScroller::SetMoveRange(double A, double B) {
  ZT_ASSERT_GUI();
  FMoveMin = std::max(A, FMin);
  FMoveMax = std::min(B, FMax);
  SetSelection(FPosition, FPosition + FSelLength, false, 0);
  UpdateKnobSize();
}

void TQuickScroller::SetPageSize(double Value) {
  ZT_ASSERT_GUI();
  FPageSize = Value;
  // Only with nbPages does the page size decide the lengths of the track and arrows.
  if (FOptions.Contains(nbPages)) Layout();
}

// The position to draw, as opposed to the target in FPosition: the animated value while smoothing
// runs, with any elastic overshoot damped.
double TQuickScroller::GetVisualPosition() const {
  double v = Smoothing() ? std::clamp(FAnimPos, FMin, std::max(FMin, FMax)) : FPosition;
  if (FOptions.Contains(nbElastic)) {
    // The overshoot is compressed to at most pi/16 of the margin.
    if (v < FMoveMin) {
      // Close to the limit about half the overshoot shows, and less the further it goes: 300
      // beyond the limit with a margin of 300 shows atan(4) * 0.125 * 300, about 50. A margin of
      // zero would divide by zero and is passed over.
      const double d = FMoveMin - FMin;
      if (d > 0) v = FMoveMin - std::atan((FMoveMin - v) / d * 4) * 0.125 * d;
    } else if (v > FMoveMax) {
      // Here the argument of atan is negative, so subtracting the result moves the value above
      // FMoveMax.
      const double d = FMax - FMoveMax;
      if (d > 0) v = FMoveMax - std::atan((FMoveMax - v) / d * 4) * 0.125 * d;
    }
  }
  return v;
}

std::int32_t TQuickScroller::GetVisualPositionRounded() const { return RoundInt(GetVisualPosition()); }

// ---------------------------------------------------------------------------
// Smoothing and inertia

void TQuickScroller::SmoothTick() {
  // A callback that outlives its smoothing removes itself.
  if (!Smoothing()) {
    RemoveAnimCallback(SmoothEvent());
    return;
  }
  const double oldPos = FAnimPos, oldSel = FAnimSel;
  // The filter advances once per frame due, so a late tick catches up and the motion keeps its
  // speed.
  const int frames = std::max(AnimFramesDue(), 0);
  for (int i = 0; i < frames; ++i) {
    FAnimPos = ProcessSmoothing(FFilter, FPosState, FPosition);
    if (FSelSmoothing) FAnimSel = ProcessSmoothing(FFilter, FSelState, FSelLength);
  }
  // Compared before StopSmoothing, which overwrites both animated values.
  const bool moved = FAnimPos != oldPos || (FSelSmoothing && FAnimSel != oldSel);
  const double thr = StopThreshold();
  // Close enough to the target, 0.5 with nbInteger, the animation ends and the visual position
  // becomes exactly FPosition.
  if (std::fabs(FAnimPos - FPosition) <= thr && (!FSelSmoothing || std::fabs(FAnimSel - FSelLength) <= thr))
    StopSmoothing(false);
  // Comes after a possible stop, so the handler reads the final position. The stop also clears
  // FSelSmoothing, so the last tick notifies even if nothing moved in it.
  if (!FSelSmoothing || moved) DoChange();
}

void TQuickScroller::StopSmoothing(bool Notify) {
  ZT_ASSERT_GUI();
  RemoveAnimCallback(SmoothEvent());
  // Must be worked out before the animated values are reset. Ending early makes the visible
  // position jump to the target, and this tells whether there was such a jump to report.
  const bool differed = Smoothing() && (FAnimPos != FPosition || (FSelSmoothing && FAnimSel != FSelLength));
  FAnimPos = ScrollerNoAnim;
  FAnimSel = ScrollerNoAnim;
  FSelSmoothing = false;
  if (Notify && differed) DoChange();
}

// Zero switches smoothing off; a negative time smooths the selection's length as well, with its
// absolute value as the duration. A running animation ends first, because the filter is about to
// change.
void TQuickScroller::SetSmoothingTime(std::int32_t Value) {
  ZT_ASSERT_GUI();
  StopSmoothing(false);
  FSmoothingTime = Value;
  PrepareFilter();
}

void TQuickScroller::PrepareFilter() {
  // The filter's time in frames follows the smoothing time, the global
  // smoothing factor and the frame interval.
  const double t = std::abs(FSmoothingTime) * static_cast<double>(SmoothingFactor) /
                   (std::max(AnimFrameInterval, 1) * 256.0);
  // The filter is set up again only if its time really changed. For example, a time of 200, a
  // factor of 256 and a frame interval of 16 give 12.5 frames.
  if (t == FSmoothTime) return;
  SetupSmoothing(FFilter, smCascade2, t, 0.999);
  FSmoothTime = t;
}

void TQuickScroller::SetInertiaTime(std::int32_t Value) {
  ZT_ASSERT_GUI();
  StopInertia();
  FInertiaTime = Value;
}

// Ends a user action: raises OnRelease, then throws the position on if it was moving fast enough,
// otherwise springs it back from an elastic margin, and finally snaps to a page.
void TQuickScroller::Release() {
  ZT_ASSERT_GUI();
  if (OnRelease) OnRelease(this);
  if (FInertiaTime != 0 && AnimationLevel >= 1) {
    FVelocity = 0;
    if (FHasSample) {
      const double dt = static_cast<double>(NowMs() - FPrevTime);
      // Up to 50 ms the divisor below is the plain elapsed time. Beyond that it grows with the
      // square: 60 ms gives d = 10, then 30, and a divisor of 80, while 150 ms gives 1250, which
      // leaves almost no speed.
      double d = dt - 50;
      // A pause before the release kills the throw.
      if (d > 0) d = ((d * 0.1 + 1) * (d * 0.1 + 1) - 1) * 10;
      // The speed is in value units per animation frame. Less than 24 ms of history is too little
      // to measure, so the speed stays 0.
      if (dt > 23) FVelocity = (FPosition - FPrevValue) / (d + 50) * AnimFrameInterval;
      ClearTracker();
    }
    if (std::fabs(FVelocity) > StopThreshold()) {
      FInertiaRunning = true;
      AddAnimCallback(InertiaEvent(), true);
    } else {
      SpringBack();
    }
  } else {
    SpringBack();
  }
  SnapToPage();
}

void TQuickScroller::InertiaTick() {
  // Outside the move range an elastic bar loses its speed within a shorter time, 250 at most, so a
  // throw does not linger in the margin.
  double t = FInertiaTime;
  if (FOptions.Contains(nbElastic) && (FPosition < FMoveMin || FPosition > FMoveMax)) t = std::min(t, 250.0);
  FVelocity *= AnimDecayFactor(t);
  // In ScrollToEx's terms, 5 allows smoothing and leaves the inertia running.
  ScrollTo(FPosition + FVelocity, true, 5);
  if (std::fabs(FVelocity) < StopThreshold()) {
    StopInertia();
    SnapToPage();
  }
}

// The running flag is cleared before SpringBack, whose scroll may lead back here; that inner call
// then returns early and does not recurse further.
void TQuickScroller::StopInertia() {
  ZT_ASSERT_GUI();
  const bool was = FInertiaRunning;
  FInertiaRunning = false;
  RemoveAnimCallback(InertiaEvent());
  if (!was) return;
  ClearTracker();
  FVelocity = 0;
  SpringBack();
}

// Only an elastic bar may rest outside the move range for a while; this scrolls it to the nearer
// limit.
void TQuickScroller::SpringBack() {
  ZT_ASSERT_GUI();
  if (!FOptions.Contains(nbElastic)) return;
  if (FPosition < FMoveMin)
    ScrollTo(FMoveMin, true, 1);
  else if (FPosition > FMoveMax)
    ScrollTo(FMoveMax, true, 1);
}

void TQuickScroller::SnapToPage() {
  ZT_ASSERT_GUI();
  if (!FOptions.Contains(nbPages) && !FOptions.Contains(nbSnapToPage)) return;
  if (FPageSize == 0) return;
  // Goes to the nearest multiple of the page size: with 50, position 130 is 2.6 pages and becomes
  // 150. Bit 4 keeps a throw that Release has just started.
  ScrollTo(std::nearbyint(FPosition / FPageSize) * FPageSize, true, 5);
}

// ---------------------------------------------------------------------------
// Layout

RECT TQuickScroller::AxisRect(int A0, int A1, int C0, int C1) const {
  // A is along the bar and C across it. On a vertical bar, (10, 30, 0, 16) gives left 0, top 10,
  // right 16, bottom 30.
  return FOrientation == trHorizontal ? RECT{A0, C0, A1, C1} : RECT{C0, A0, C1, A1};
}

bool TQuickScroller::KnobHasBorder() const { return FKnob->BorderStyle() != TQuickBorderStyle::bsNone; }

// Divides the length among arrows and track, then places and sizes the knob. While loading or
// without a handle it does nothing; Loaded and CreateWnd call it again.
void TQuickScroller::Layout() {
  ZT_ASSERT_GUI();
  if (IsLoading() || !HandleAllocated()) return;
  const int l = Length(), c = Cross();
  const int lw = GetDispMetrics(this)->FLineWidth;
  const bool pages = FOptions.Contains(nbPages);
  int pagesLength = 0;
  if (pages) {
    // Each page gets a square cell as long as the bar is thick. A bar of 200 by 16 with FMax 400
    // and page size 100 has 4 + 1 = 5 cells, 80 pixels in all, and each arrow gets half of the
    // remaining 120.
    FPageCell = c;
    const double count = FPageSize != 0 ? std::nearbyint(FMax / FPageSize) : 0;
    pagesLength = static_cast<int>(count + 1) * FPageCell;
    FArrowsWidth = (l - pagesLength) / 2;
  } else if (FOptions.Contains(nbArrowsOnly)) {
    // Together the arrows cover the bar and share one line in the middle: length 41 and line width
    // 1 give 21 each, at 0 to 21 and 20 to 41.
    FArrowsWidth = (l + lw) / 2;
  }
  FTrackStart = lw;
  // A disabled bar shows no arrows. Without nbCanSelect they also vanish when the bar is too short
  // for both.
  const bool arrowsShown = Enabled() && (FOptions.Contains(nbCanSelect)
                                             ? !FOptions.Contains(nbHideArrows)
                                             : !FOptions.Contains(nbHideArrows) && l >= 2 * FArrowsWidth - lw);
  const int border = KnobHasBorder() ? 0 : lw;
  for (TQuickScrollerBtn* a : {FArrow1, FArrow2}) {
    if (!a) continue;
    a->SetVisible(arrowsShown);
    if (!arrowsShown) continue;
    const int a0 = a == FArrow1 ? 0 : l - FArrowsWidth;
    a->SetBoundsRect(AxisRect(a0, a0 + FArrowsWidth, 0, c));
  }
  if (arrowsShown && FArrow1) FTrackStart = FArrowsWidth + border;
  // With pages the track is just the cells; otherwise it is what remains between equal margins at
  // both ends.
  FTrackLength = pages ? pagesLength - 2 * border : l - 2 * FTrackStart;
  // The knob spans the bar across; its place follows the position.
  const RECT kb = FKnob->BoundsRect();
  if (FOrientation == trHorizontal)
    FKnob->SetBounds(kb.left, 0, kb.right - kb.left, c);
  else
    FKnob->SetBounds(0, kb.top, c, kb.bottom - kb.top);
  PlaceKnob();
  UpdateKnobSize();
}

// Finds the knob's length from the track and the move range, then scrolls to the current position
// again, so that it is constrained once more and OnChange reports any correction.
void TQuickScroller::UpdateKnobSize() {
  ZT_ASSERT_GUI();
  if (IsLoading() || !HandleAllocated()) return;
  const TDispMetrics* dm = GetDispMetrics(this);
  const int lw = dm->FLineWidth;
  const int a = 2 * lw;
  if (FOptions.Contains(nbCanSelect)) {
    // The knob's length follows the selection and is set in PlaceKnob. With an inner length of 0,
    // the whole track maps to the move range.
    FKnobInner = 0;
    FKnob->SetVisible(Enabled());
  } else {
    // By default the knob takes one share of the range + 1 positions: a range of 3 on 200 pixels
    // gives 50. With nb1To1KnobWidth the length is chosen so that the travel left equals the
    // range, which makes one pixel one unit.
    const double range = FMoveMax - FMoveMin;
    int k;
    if (FOptions.Contains(nbPages))
      k = FPageCell;
    else if (FOptions.Contains(nb1To1KnobWidth))
      k = FTrackLength + a - RoundInt(range);
    else
      k = range + 1 > 0 ? RoundInt((FTrackLength + a) / (range + 1)) : FTrackLength + a;
    int least = 0;
    if (!FOptions.Contains(nbReversed))
      least = std::max(dm->Scale(11), std::min(dm->Scale(22), RoundInt((FTrackLength + a) * 2.0 / 3)));
    if (FOptions.Contains(nbShowNumber)) {
      // The captions of both ends of the range are measured without their sign, and the wider one
      // sets the least length, so the knob does not have to grow while scrolling.
      int w1 = 0, w2 = 0, h = 0;
      FKnob->QuickFont()->MeasureText(IntToStr(static_cast<int>(std::fabs(std::nearbyint(FMin)))), w1, h, 0);
      FKnob->QuickFont()->MeasureText(IntToStr(static_cast<int>(std::fabs(std::nearbyint(FMax)))), w2, h, 0);
      k = std::max(k, dm->Scale(static_cast<float>(std::max(w1, w2) + 16)));
    } else {
      k = std::max(k, least);
    }
    // The handler runs before the next line limits the length to the track.
    if (OnSetKnobWidth) OnSetKnobWidth(this, k);
    k = std::min(k, FTrackLength + a);
    if (FOptions.Contains(nbSnapKnobWidth) && FStyle == ssDefault) {
      // Rounds down so that the length plus the borders is a multiple of s: with s = 3 and a = 2,
      // both 25 and 26 become 25.
      const int s = std::max(dm->Scale(3), 1);
      k = s * ((a + k) / s) - a;
    }
    FKnobInner = k - a;
    FKnobLen = k;
    // If not even the shortest knob fits the track, the knob is hidden, and BeginDrag then refuses
    // to start.
    FKnob->SetVisible(Enabled() && least < FTrackLength);
  }
  ScrollTo(FPosition, true, 1);
  PlaceKnob();
}

void TQuickScroller::PlaceKnob() {
  if (!FKnob || IsLoading() || !HandleAllocated()) return;
  const int lw = GetDispMetrics(this)->FLineWidth;
  // In an elastic margin the knob stays at the end of its travel, although FPosition is beyond it.
  const double p = std::clamp(FPosition, FMoveMin, std::max(FMoveMin, FMoveMax));
  int pos = ValueToPixel(p);
  if (FOptions.Contains(nbCanSelect)) {
    // Near the end of the track the start is held back so that the shortest selection knob still
    // fits.
    pos = std::min(pos, FTrackStart + FTrackLength - 3 * lw);
    // The inner length is the distance between the pixels of both ends, at least three lines, plus
    // a border line on each side: 50 to 90 with a line width of 1 gives 42.
    FKnobLen = std::max(ValueToPixel(std::min(p + FSelLength, FMoveMax)) - pos, 3 * lw) + 2 * lw;
  }
  FKnobPos = pos - FTrackStart;
  FKnob->SetBoundsRect(AxisRect(pos - lw, pos - lw + FKnobLen, 0, Cross()));
  FKnob->UpdateHotRect();
  // Shows the target position, not the animated one.
  if (FOptions.Contains(nbShowNumber)) FKnob->SetCaption(IntToStr(RoundInt(FPosition)));
}

void TQuickScroller::SetArrowsWidth(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FArrowsWidth = Value;
  // With nbPages or nbArrowsOnly, Layout computes the width itself and replaces this value.
  Layout();
}

void TQuickScroller::SetOrientation(TTrackOrientation Value) {
  ZT_ASSERT_GUI();
  if (Value == FOrientation) return;
  FOrientation = Value;
  // The tags carry direction and orientation together: 0 and 1 on a horizontal bar, 2 and 3 on a
  // vertical one. PaintArrow picks the arrow's angle from them.
  if (FArrow1) FArrow1->SetTag(0 + 2 * Value);
  if (FArrow2) FArrow2->SetTag(1 + 2 * Value);
  // The knob's cross coordinate starts again at 0.
  FKnob->SetBounds(0, 0, FKnob->Width(), FKnob->Height());
  ApplyBtnStyle();
  Layout();
}

// Creates only the arrows that do not exist yet, so it can be called again with each change of
// options.
void TQuickScroller::MakeArrows() {
  for (int i = 0; i < 2; ++i) {
    TQuickScrollerBtn*& a = i == 0 ? FArrow1 : FArrow2;
    if (a) continue;
    a = TQuickScrollerBtn::Create(this);
    a->SetTag(i + 2 * FOrientation);
    a->SetParent(this);
  }
}

void TQuickScroller::SetOptions(TNumBarOptions Value) {
  ZT_ASSERT_GUI();
  FOptions = Value;
  if (Value.Contains(nbCanSelect)) {
    FSelMax = kMaxSel;
  } else {
    // With both limits at 0, the next scroll reduces any remaining selection to nothing.
    FSelMin = 0;
    FSelMax = 0;
  }
  if (Value.Contains(nbHideArrows)) {
    // Hidden arrows are kept, and Layout shows them again once the option is cleared.
    if (FArrow1) FArrow1->SetVisible(false);
    if (FArrow2) FArrow2->SetVisible(false);
  } else {
    MakeArrows();
    ApplyBtnStyle();
  }
  // Clears a number left by nbShowNumber; Layout below leads to PlaceKnob, which writes it again
  // if the option is still set.
  FKnob->SetCaption(UnicodeString());
  TTransBtnOptions ko = FKnob->Options();
  if (Value.Contains(nbShowNumber))
    ko.Include(tbTextCenterUpper);
  else
    ko.Exclude(tbTextCenterUpper);
  FKnob->SetOptions(ko);
  Layout();
}

void TQuickScroller::SetText(const UnicodeString& Value) {
  TQuickBorderedControl::SetText(Value);
  // A caption on the knob also suppresses its grip and the rounded vector shape in PaintKnob.
  if (FKnob) FKnob->SetCaption(Value);
}

// ---------------------------------------------------------------------------
// Button styles

void TQuickScroller::StyleButton(TCustomQuickBtn* B) {
  B->SetColor(FStyle == ssDefault ? Color() : static_cast<TColor>(ShadeColor(FColorShades, 1.35f)));
  B->SetStyle(FBtnStyle);
  TTransBtnOptions o = B->Options();
  // Both flags are cleared first and added again below as needed, so nothing is left over from the
  // previous style.
  o.Exclude(tbShowPressed).Exclude(tbBorder);
  TQuickBorderStyle border = TQuickBorderStyle::bsNone;
  if (FBtnStyle == FS_GolFlat2) {
    border = TQuickBorderStyle::bsBlack;
    o.Include(tbShowPressed);
  } else {
    B->SetFXType(FX_Color);
    B->SetFXWhen(FX_OnOver);
    B->SetFXAttack(96);
    B->SetFXRelease(48);
    if (FBtnStyle == FS_VectorTransparent)
      border = TQuickBorderStyle::bsNone;
    else if (FBtnStyle == FS_SoberGlass)
      border = TQuickBorderStyle::bsRoomSingle;
    else
      border = Transparent() ? TQuickBorderStyle::bsMiterSingle : TQuickBorderStyle::bsRoomSingle;
    if (FBtnStyle != FS_SoberLight && FBtnStyle != FS_SoberLightFill) o.Include(tbShowPressed);
  }
  // A classic frame draws its border only with tbBorder.
  if (border != TQuickBorderStyle::bsNone) o.Include(tbBorder);
  B->SetOptions(o);
  B->SetBorderStyleEx(QuickBorderStyleToEx(border));
  if (IsVectorBtnStyle(FBtnStyle)) B->SetTransparent(true);
}

void TQuickScroller::ApplyBtnStyle() {
  if (!FKnob) return;
  TBtnCornerStyle end = BC_Square;
  if (FStyle == ssArrowEnds) end = FOrientation == trHorizontal ? BC_Arrow_Out_H : BC_Arrow_Out_V;
  if (FStyle == ssRoundedEnds) end = FOrientation == trHorizontal ? BC_Rounded_Full_H : BC_Rounded_Full_V;
  StyleButton(FKnob);
  for (TQuickScrollerBtn* a : {FArrow1, FArrow2}) {
    if (!a) continue;
    StyleButton(a);
    // All corners go back to square before the outer ones are shaped, because a change of
    // orientation moves the shaped pair.
    a->SetAllCorners(BC_Square);
    // The two outer corners of each arrow.
    const bool first = a == FArrow1;
    // Indexed by orientation, then by arrow. The corners count clockwise from the top left, so the
    // first arrow of a horizontal bar shapes 0 and 3, its left side.
    const int corners[2][2][2] = {{{0, 3}, {1, 2}}, {{0, 1}, {2, 3}}};
    const int* c = corners[FOrientation][first ? 0 : 1];
    a->SetCorner(c[0], end);
    a->SetCorner(c[1], end);
  }
}

void TQuickScroller::SetBtnStyle(TBtnFrameStyle Value) {
  ZT_ASSERT_GUI();
  FBtnStyle = Value == FS_Transparent ? FS_VectorTransparent : Value;
  ApplyBtnStyle();
  Layout();
}

void TQuickScroller::SetStyle(TQuickScrollerStyle Value) {
  ZT_ASSERT_GUI();
  FStyle = Value;
  // Three styles cover the whole background themselves; the others let the parent show through.
  SetTransparent(Value != ssDefault && Value != ssSimpleOpaque && Value != ssSoberOpaque);
  ApplyBtnStyle();
  Invalidate();
}

void TQuickScroller::UpdateWindowStyle() {
  TQuickBorderedControl::UpdateWindowStyle();
  ApplyBtnStyle();
}

// ---------------------------------------------------------------------------
// Mouse

int TQuickScroller::KnobZone(int X, int Y, bool Touch) const {
  // Zone 0 is the body, 1 the edge at the start and 2 the edge at the end. A bar without selection
  // has only the body.
  if (!FOptions.Contains(nbCanSelect)) return 0;
  const TDispMetrics* dm = GetDispMetrics(this);
  const int len = FKnobLen;
  // An edge takes at most a third of the knob, so a middle part remains for moving it: with a
  // scale of 1 and the mouse, a knob of 12 has edges of 4, and one of 60 has edges of 7.
  const int e = std::min(std::max(1, len / 3), dm->Scale(Touch ? 24.0f : 7.0f));
  const int start = KnobStart();
  const int p = Along(POINT{X, Y});
  // Points outside the knob count as the nearer edge, which makes the widened hot rectangle work.
  if (p < start + e) return 1;
  if (p >= start + len - e) return 2;
  return 0;
}

// Sends a real button message in the arrow's own coordinates, so that press, repeat and release
// take the same path as a direct click.
void TQuickScroller::PressArrowAt(TQuickScrollerBtn* Arrow, int X, int Y) {
  const POINT at = Arrow->ScreenToClient(ClientToScreen(POINT{X, Y}));
  Arrow->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
}

// Starts a drag from bar coordinates. Zone and OnKnob say what was hit, and together with the
// button and the keys they choose FDragMode.
void TQuickScroller::BeginDrag(TMouseButton Button, TShiftState Shift, int X, int Y, int Zone, bool OnKnob) {
  ZT_ASSERT_GUI();
  if (FDragMode != -1 || !FKnob->Visible()) return;
  // With a popup menu the right button is left to the menu.
  if (Button == mbRight && PopupMenu()) return;
  const int lw = GetDispMetrics(this)->FLineWidth;
  // DragMove adds FGrabOffset to this coordinate to get the pixel of the knob's inner start. With
  // the knob at 50, a line width of 1 and a grab at 60, the kept offset is -9, so 60 maps to 51
  // and the knob does not jump.
  const int e = Along(POINT{X, Y});
  const bool ctrl = Shift.Contains(ssCtrl);
  const int knobStart = KnobStart();
  // The grab offset: centred on the cursor, or kept where it was grabbed.
  if (!OnKnob)
    FGrabOffset = FOptions.Contains(nbSlideKnobOnly) && !ctrl ? lw + knobStart - e : -(FKnobLen - 2 * lw) / 2;
  else
    FGrabOffset = FOptions.Contains(nbSlideKnob) && !ctrl ? lw - (e - knobStart) : -FKnobInner / 2;
  if (FOptions.Contains(nbReversed)) {
    FPressPoint = POINT{X, Y};
    FIncAccum = 0;
    FIncLast = 0;
  }
  if (TabStop() && CanFocus()) SetFocus();
  if (Button == mbX1 || Button == mbX2) {
    // The extra buttons press an arrow, which repeats.
    const bool forward = FOrientation == trVertical ? Button == mbX1 : Button == mbX2;
    if (TQuickScrollerBtn* a = forward ? FArrow2 : FArrow1) {
      PressArrowAt(a, X, Y);
    } else {
      StepArrow(forward ? 1 : -1);
    }
    return;
  }
  // From here the bar receives the mouse, also when the press came through the knob or an arrow.
  BeginCapture(this);
  FPressOnKnob = OnKnob;
  if (Button == mbRight || Button == mbMiddle || Shift.Contains(ssAlt)) {
    // Mode 2 works with relative movement and not with the cursor's place on the track, so FAnchor
    // holds the exact running position.
    FDragMode = 2;
    BeginDragCursor(this, ClientToScreen(POINT{X, Y}), Shift);
    FAnchor = FPosition;
    if (FLinkedScroller) {
      FLinkedScroller->FAnchor = FLinkedScroller->FPosition;
    } else {
      // Remembers the length at the press and the centre, from which DragMove computes the zoom
      // afresh each time.
      FPressSel = FSelLength;
      FAnchor = FPosition + FSelLength / 2;
      FSlideAccum = 0;
    }
  } else if (!FOptions.Contains(nbCanSelect) || (!ctrl && (!OnKnob || Zone == 0))) {
    FDragMode = 1;
  } else if (ctrl) {
    // Mode 3 draws a new selection from the pressed point, so no grab offset applies.
    FDragMode = 3;
    FAnchor = PixelToValue(e);
    FGrabOffset = 0;
  } else if (Zone == 1) {
    // Modes 4 and 5 move one edge, and FAnchor is the edge that stays fixed.
    FDragMode = 4;
    FAnchor = FPosition + FSelLength;
  } else {
    FDragMode = 5;
    FAnchor = FPosition;
    // The moving edge is the far one, so the offset has to include the knob's inner length.
    FGrabOffset += FKnobLen - 2 * lw;
  }
  FKnob->SetMouseOver(true);
  if (!FOptions.Contains(nbNotPressed)) FKnob->SetDown(true);
  // The press itself counts as a first move, so a click beside the knob acts at once.
  DragMove(Shift, X, Y);
}

void TQuickScroller::DragMove(TShiftState Shift, int X, int Y) {
  ZT_ASSERT_GUI();
  const int e = Along(POINT{X, Y});
  switch (FDragMode) {
    case 1: {
      // Shift reverses the option for as long as it is held.
      const bool incremental = FOptions.Contains(nbIncrementalScroll) != Shift.Contains(ssShift);
      if (incremental && !FPressOnKnob) {
        // Beside the knob between the arrows: that arrow steps instead.
        const int knobStart = KnobStart();
        TQuickScrollerBtn* a = nullptr;
        if (e < knobStart && e >= FTrackStart) a = FArrow1;
        if (e >= knobStart + FKnobLen && e < FTrackStart + FTrackLength) a = FArrow2;
        if (a && a->Visible()) {
          // The drag must end before the arrow is pressed, because the arrow starts a press of its
          // own.
          EndDrag(Shift);
          PressArrowAt(a, X, Y);
          return;
        }
      }
      double v;
      if (FOptions.Contains(nbReversed)) {
        // The value moves against the cursor, one unit per pixel. FIncLast holds the whole pixels
        // already applied, so each move adds only the difference.
        FIncAccum = e + FGrabOffset - Along(FPressPoint);
        const int whole = RoundInt(FIncAccum);
        v = FPosition - (whole - FIncLast);
        FIncLast = whole;
      } else {
        v = PixelToValue(e + FGrabOffset);
      }
      ScrollTo(v, true, 3);
      break;
    }
    case 2: {
      // Fetches the movement that DragCursorDelta returns next.
      GetDragCursorDelta();
      const POINT d = DragCursorDelta();
      const int delta = FOrientation == trHorizontal ? d.x : d.y;
      int cross = FOrientation == trHorizontal ? d.y : d.x;
      if (FLinkedScroller) {
        // Movement across the bar scrolls the linked scroller, which keeps its own exact position
        // in its FAnchor.
        FLinkedScroller->FAnchor -= cross * FLinkedScroller->FMoveSpeed;
        FLinkedScroller->ScrollTo(FLinkedScroller->FAnchor, true, 3);
      }
      if (FOptions.Contains(nbCanSelect) && !FLinkedScroller) {
        // Across zooms the selection, along moves it.
        if (FOrientation == trVertical) cross = -cross;
        FSlideAccum -= cross;
        // Each time the exponent grows by one the length doubles: a pressed length of 40, a sum of
        // 100 and a speed of 0.01 give 80, so h is 40. FSelMin is the lower limit.
        const double h = std::max(FPressSel * std::pow(2.0, FSlideAccum * FMoveSpeed), FSelMin) / 2;
        // Ctrl holds the centre still, so only the length changes.
        if (!Shift.Contains(ssCtrl)) {
          // The step shrinks with the selection, so a narrow one moves finely, and h counts for no
          // more than a quarter of the range.
          FAnchor -= delta * std::min((FMax - FMin) / 4, h) * FMoveSpeed;
          FAnchor = std::clamp(FAnchor, FMin - h, std::max(FMin - h, FMax + h));
        }
        // The centre is limited for this call only; FAnchor keeps the place it was dragged to.
        const double c = std::clamp(FAnchor, FMin + h, std::max(FMin + h, FMax - h));
        SetSelection(c - h, c + h, true, FSmoothingTime < 0 ? 1 : 0);
      } else {
        FAnchor -= delta * FMoveSpeed;
        ScrollTo(FAnchor, true, 3);
      }
      break;
    }
    // SetSelection sorts the two ends, so the selection can be drawn in either direction.
    case 3: SetSelection(FAnchor, PixelToValue(e + FGrabOffset), true, 1); break;
    case 4: {
      const double v = PixelToValue(e + FGrabOffset);
      // The moving start stays at least FSelMin below the fixed end: with the end at 60 and a
      // minimum of 10 it stops at 50. Without this, SetSelection would shift both ends around
      // their centre.
      SetSelection(std::min(v, FAnchor - FSelMin), FAnchor, true, 1);
      break;
    }
    case 5: {
      const double v = PixelToValue(e + FGrabOffset);
      SetSelection(FAnchor, std::max(v, FAnchor + FSelMin), true, 1);
      break;
    }
    default: break;
  }
}

void TQuickScroller::EndDrag(TShiftState Shift) {
  ZT_ASSERT_GUI();
  // Kept because FDragMode is reset below, before the drag cursor is ended.
  const bool slide = FDragMode == 2;
  if (FDragMode != -1) {
    if (slide && FLinkedScroller) FLinkedScroller->Release();
    // Reset before Release, so that its handlers and scrolls find no drag in progress.
    FDragMode = -1;
    FKnob->Held = false;
    FKnob->SetDown(false);
    if (Shift.Contains(ssTouch)) FKnob->SetMouseOver(false);
    if (FOptions.Contains(nbUpdateOnChange)) Update();
    Release();
  }
  EndCapture(this);
  if (slide) EndDragCursor();
}

void TQuickScroller::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TQuickBorderedControl::MouseDown(Button, Shift, X, Y);
  BeginDrag(Button, Shift, X, Y, 0, false);
}

void TQuickScroller::MouseMove(TShiftState Shift, int X, int Y) {
  TQuickBorderedControl::MouseMove(Shift, X, Y);
  if (FDragMode != -1) DragMove(Shift, X, Y);
}

void TQuickScroller::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TQuickBorderedControl::MouseUp(Button, Shift, X, Y);
  if (FDragMode != -1) EndDrag(Shift);
}

bool TQuickScroller::DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) {
  // A wheel event that the inherited method handles does not scroll the bar.
  if (TQuickBorderedControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  double steps;
  // With pages, a negative line size or one of at least 1/16 of FMax, each event moves one step.
  // Otherwise the system's line count applies, and 120 units are one notch: 3 lines give 3 steps.
  if (FOptions.Contains(nbPages) || FLineSize >= FMax * 0.0625 || FLineSize < 0) {
    steps = WheelDelta > 0 ? 1 : WheelDelta < 0 ? -1 : 0;
  } else {
    UINT lines = 3;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
    steps = WheelDelta * static_cast<double>(lines) / 120;
  }
  if (Shift.Contains(ssDouble)) steps = -steps;
  // A positive wheel delta lowers the position. The sign of FLineSize only selects the step mode
  // above, hence the absolute value.
  ScrollTo(FPosition - steps * std::fabs(FLineSize), true, 1);
  // The arrow in the direction of travel flashes.
  if (TQuickScrollerBtn* a = steps > 0 ? FArrow1 : FArrow2; a && steps != 0) a->PulseFX(true);
  Release();
  return true;
}

// ---------------------------------------------------------------------------
// Keys and arrows

void TQuickScroller::KeyDown(WORD& Key, TShiftState Shift) {
  TQuickBorderedControl::KeyDown(Key, Shift);
  double v = 0;
  switch (Key) {
    case VK_PRIOR: v = FPosition - FPageSize; break;
    case VK_NEXT: v = FPosition + FPageSize; break;
    case VK_HOME: v = FMin; break;
    case VK_END: v = FMax; break;
    case VK_LEFT: v = FPosition - std::fabs(FLineSize); break;
    case VK_RIGHT: v = FPosition + std::fabs(FLineSize); break;
    case VK_INSERT: v = (FMin + FMax) / 2; break;
    default: return;
  }
  // Keys without a case have returned by now, with Key unchanged. Setting it to 0 marks the others
  // as handled.
  ScrollTo(v, true, 1);
  Key = 0;
  // Release waits for the key to come up or the focus to go, so a held key is not snapped to a
  // page at every repeat.
  FKeyScrolling = true;
}

void TQuickScroller::KeyUp(WORD& Key, TShiftState Shift) {
  TQuickBorderedControl::KeyUp(Key, Shift);
  switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_INSERT:
      FKeyScrolling = false;
      Release();
      break;
    default: break;
  }
}

void TQuickScroller::StepArrow(int Direction) {
  ZT_ASSERT_GUI();
  // With nbReversed the arrows work the other way round.
  const int d = FOptions.Contains(nbReversed) ? -Direction : Direction;
  ScrollTo(FPosition + d * std::fabs(FLineSize), true, 1);
}

// Takes the first step at once and starts the repeat. A release ends it only if that arrow's
// direction is still the current one, so it can't stop a repeat the other arrow has since started.
void TQuickScroller::ArrowPressed(int Direction, bool Down) {
  ZT_ASSERT_GUI();
  if (Down) {
    FRepeatDir = Direction;
    StepArrow(Direction);
    StartAutoRepeat(kRepeatDelay, RepeatEvent());
  } else if (FRepeatDir == Direction) {
    StopAutoRepeat(RepeatEvent());
    FRepeatDir = 0;
  }
}

void TQuickScroller::RepeatTick(TObject*) {
  if (FRepeatDir == 0) {
    StopAutoRepeat(RepeatEvent());
    return;
  }
  // The timer is set again before the step, so a change handler that ends the repeat during the
  // step stops the new timer too.
  StartAutoRepeat(kRepeatInterval, RepeatEvent());
  StepArrow(FRepeatDir);
}

// ---------------------------------------------------------------------------
// Messages

void TQuickScroller::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Asks the dialog for the arrow keys, which would otherwise move the focus to another control.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_KILLFOCUS:
      TQuickBorderedControl::WndProc(Message);
      // Once the focus is gone, the key up goes elsewhere, so the scrolling is ended here.
      if (FKeyScrolling) {
        FKeyScrolling = false;
        Release();
      }
      if (TabStop()) Invalidate();
      return;
    case WM_SETFOCUS:
      TQuickBorderedControl::WndProc(Message);
      if (TabStop()) Invalidate();
      return;
    case CM_COLORCHANGED:
      TQuickBorderedControl::WndProc(Message);
      // The shades must follow the new colour before the buttons are styled from them.
      InitColorShades(FColorShades, ColorToRGB(Color()), 86);
      ApplyBtnStyle();
      return;
    case CM_ENABLEDCHANGED:
      TQuickBorderedControl::WndProc(Message);
      // Arrows and knob are shown only while the bar is enabled.
      Layout();
      return;
    case CM_MOUSEENTER:
      TQuickBorderedControl::WndProc(Message);
      FKnob->SetMouseOver(true);
      return;
    case CM_MOUSELEAVE:
      TQuickBorderedControl::WndProc(Message);
      FKnob->SetMouseOver(false);
      return;
    case WM_CONTEXTMENU: InheritedContextMenu(this, Message); return;
    default: break;
  }
  TQuickBorderedControl::WndProc(Message);
}

void TQuickScroller::Resize() {
  TQuickBorderedControl::Resize();
  Layout();
}

void TQuickScroller::CreateWnd() {
  TQuickBorderedControl::CreateWnd();
  Layout();
}

void TQuickScroller::Loaded() {
  TQuickBorderedControl::Loaded();
  Layout();
  // Set directly, without the setter. The two options take effect only once an OnPaintKnob handler
  // exists.
  FOptions.Include(nbPaint_Arrows).Include(nbPaint_Handle);
}

void TQuickScroller::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  if (M == D || D == 0) return;
  // The line width is read before the inherited call. Only the part of the arrow width without the
  // line is scaled: 17 with a line of 1, from 96 to 144, becomes 16 * 1.5 + 1 = 25.
  const int lw = GetDispMetrics(this)->FLineWidth;
  TQuickBorderedControl::ChangeScale(M, D);
  FArrowsWidth = M * (FArrowsWidth - lw) / D + lw;
  // The inverse of the division in Layout: two arrows of 21 sharing one line give 41.
  if (FOptions.Contains(nbArrowsOnly)) SetWidth(2 * FArrowsWidth - lw);
  Layout();
}

// ---------------------------------------------------------------------------
// Painting

bool TQuickScroller::PaintsPart(TNumBarOption Option, TCustomQuickBtn* Part, std::int32_t Tag) {
  // Returns true if the handler has drawn the part, and the caller then draws nothing. In the
  // state, 1 means down and 2 means hovered, so 3 is both.
  if (!OnPaintKnob || !FOptions.Contains(Option)) return false;
  const std::int32_t state = (Part && Part->Down() ? 1 : 0) | (Part && Part->MouseOver() ? 2 : 0);
  TControl* owner = Part ? static_cast<TControl*>(Part) : this;
  OnPaintKnob(this, owner->FCanvas, OwnRect(owner), Tag, state);
  return true;
}

TWinColor TQuickScroller::ArrowColor(double FX) const {
  const TWinColor c = ColorToRGB(Color());
  // The base is the bar's own colour, changed by half its luminance; the hot level sets how it
  // mixes with the font colour.
  const TWinColor base = LightenColor(c, -ColorLuminance(c) / 2);
  const TWinColor font = ColorToRGB(Font().Color());
  return BlendColors(font, base, RoundInt(std::clamp(FX, 0.0, 1.0) * 256));
}

void TQuickScroller::Paint() {
  TDIB* dib = QuickCanvasDIB(this);
  if (!dib) return;
  if (PaintsPart(nbPaint_Background, nullptr, -1)) return;
  PaintBackground(dib);
}

void TQuickScroller::PaintBackground(TDIB* DIB) {
  const TDispMetrics* dm = GetDispMetrics(this);
  const int lw = dm->FLineWidth;
  const int c = Cross();
  const bool focused = Focused();
  const int knob0 = KnobStart();
  const int knob1 = knob0 + (FOrientation == trHorizontal ? FKnob->Width() : FKnob->Height());
  const int t0 = FTrackStart - lw, t1 = FTrackStart + FTrackLength + lw;
  const bool knobShown = FKnob->Visible();
  const TWinColor base = focused ? ShadeColor(FColorShades, 0.5f) : FColorShades.Color;
  switch (FStyle) {
    case ssDefault: {
      DIB->FrameRectAlpha(AxisRect(t0, t1, 0, c), 0xFF000000u, 256, lw);
      const TWinColor track = focused ? ShadeColor(FColorShades, -0.5f) : FColorShades.Dark;
      const TPixelARGB fill = WinColorToPixel(track), frame = WinColorToPixel(ScaleColor(track, 220));
      const int a0 = t0 + lw, a1 = t1 - lw;
      // Without a knob the track is one piece; otherwise only the parts before and after the knob
      // are filled.
      if (!knobShown) {
        DIB->FrameAndFill(AxisRect(a0, a1, lw, c - lw), frame, fill, 256, lw);
        break;
      }
      if (knob0 > a0) DIB->FrameAndFill(AxisRect(a0, std::min(knob0, a1), lw, c - lw), frame, fill, 256, lw);
      if (knob1 < a1) DIB->FrameAndFill(AxisRect(std::max(knob1, a0), a1, lw, c - lw), frame, fill, 256, lw);
      break;
    }
    case ssSimple:
    case ssSimpleOpaque: {
      const int alpha = FStyle == ssSimple ? 224 : 256;
      const RECT all = OwnRect(this);
      if (KnobHasBorder() && FKnob->BorderStyle() == TQuickBorderStyle::bsBlack)
        DIB->FrameAndFill(all, 0xFF000000u, WinColorToPixel(base), alpha, lw);
      else
        DIB->FillRectAlpha(all, WinColorToPixel(base), alpha);
      break;
    }
    case ssSimpleTransparent: break;
    case ssSoberOpaque: {
      const TWinColor frame = FKnob->BorderStyle() == TQuickBorderStyle::bsBlack ? 0 : ShadeColor(FColorShades, -1.2f);
      DIB->FillRectAlpha(OwnRect(this), WinColorToPixel(ColorToRGB(Color())), 256);
      DIB->FrameRectAlpha(OwnRect(this), WinColorToPixel(frame), 256, lw);
      // Thin track lines along the middle and caps at the track's ends.
      const int mid = c / 2;
      const TPixelARGB p = WinColorToPixel(base);
      if (knob0 > t0 + lw) DIB->FillRectAlpha(AxisRect(t0 + lw, knob0, mid - lw / 2 - 1, mid + lw / 2 + 1), p, 80);
      if (knob1 < t1 - lw) DIB->FillRectAlpha(AxisRect(knob1, t1 - lw, mid - lw / 2 - 1, mid + lw / 2 + 1), p, 80);
      DIB->FillRectAlpha(AxisRect(t0 + lw, t0 + 2 * lw, lw, c - lw), p, 132);
      DIB->FillRectAlpha(AxisRect(t1 - 2 * lw, t1 - lw, lw, c - lw), p, 132);
      break;
    }
    case ssSober:
    case ssArrowEnds:
    case ssRoundedEnds: {
      TParams_BtnFrame f;
      f.DispMetrics = dm;
      f.Color = base;
      f.BackColor = ColorToRGB(Color());
      // Styles up to FS_VectorTransparent in the enumeration's order are not used for the frame,
      // and FS_Sober takes their place.
      f.Style = FBtnStyle > FS_VectorTransparent ? FBtnStyle : FS_Sober;
      f.BorderStyleEx = bsxSingle;
      f.Rect = TFloatRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())};
      SetBtnCorners(f.Corners, FArrow1 && FArrow1->Visible() ? BC_Rounded_Light : BC_Square);
      DrawBtnFrame(f, DIB);
      break;
    }
  }
  if (FOptions.Contains(nbPages) && FPageCell > 0 && FStyle >= ssSimple && FStyle <= ssSimpleTransparent) {
    // One soft disc per page across the bar.
    const float r = FPageCell / 3.0f + 0.5f;
    const int pages = FTrackLength / FPageCell + 1;
    for (int i = 0; i < pages; ++i) {
      const float along = FTrackStart + (i + 0.5f) * FPageCell, across = c / 2.0f;
      const float x = FOrientation == trHorizontal ? along : across, y = FOrientation == trHorizontal ? across : along;
      DIB->FillCircleAA(x, y, 0, r, 0xFF000000u, 0.21875f);
    }
  }
}

void TQuickScroller::PaintArrow(TQuickScrollerBtn* Arrow, TDIB* DIB) {
  Arrow->PaintButton(OwnRect(Arrow));
  const TDispMetrics* dm = GetDispMetrics(Arrow);
  const double fx = Arrow->GetFXLevel();
  const int w = Arrow->Width(), h = Arrow->Height();
  const double size = std::max(static_cast<double>(dm->Scale(6)), std::min(w, h) / 3.0);
  double width = std::max(size * 0.15, 1.1);
  if (Arrow->Down() && !Arrow->Options().Contains(tbShowPressed)) width *= 1.25;
  if (FBtnStyle != FS_GolFlat2) width *= 1 + fx / 4;
  // Tags 0 left, 1 right, 2 up, 3 down; 0 is right and pi/2 up.
  const double angles[4] = {kPi, 0, kPi / 2, 3 * kPi / 2};
  // The mask keeps the index inside the table of four angles.
  const int tag = static_cast<int>(Arrow->Tag()) & 3;
  const double angle = angles[tag];
  // The head sits a little toward its tip, and more so while hot.
  const double shift = -(0.05 * (FOrientation == trHorizontal ? w : h) / 2) + fx * dm->FHalfLineFactor;
  // The sine is subtracted because y grows downwards, while the angles run counterclockwise.
  const double cx = w / 2.0 + std::cos(angle) * shift, cy = h / 2.0 - std::sin(angle) * shift;
  const POINT off = Arrow->GetPressedOffset();
  const TWinColor color = ArrowColor(fx);
  if (width > 1 && (FBtnStyle == FS_Sober)) {
    DrawVectorArrow(DIB, cx + off.x, cy + off.y + 1, size, 1, width, angle, 0x30000000u, VA_Outline);
  }
  DrawVectorArrow(DIB, cx + off.x, cy + off.y, size, 1, width, angle, 0xFF000000u | (WinColorToPixel(color) & 0xFFFFFF),
                  VA_Outline);
}

void TQuickScroller::PaintKnob(TDIB* DIB) {
  TQuickScrollerHandle* k = FKnob;
  const TDispMetrics* dm = GetDispMetrics(k);
  const int w = k->Width(), h = k->Height();
  const bool horizontal = FOrientation == trHorizontal;
  const int thick = horizontal ? h : w, len = horizontal ? w : h;
  const double fx = k->GetFXLevel();
  if (FBtnStyle == FS_VectorTransparent && k->Caption().empty()) {
    // A rounded bar inset from the cross edges.
    const double inset = std::min(std::max(static_cast<double>(dm->Scale(2)), thick * 0.25), thick * 0.41);
    const double x0 = horizontal ? 0 : inset, y0 = horizontal ? inset : 0;
    const double x1 = horizontal ? w : w - inset, y1 = horizontal ? h - inset : h;
    if (IVectorRenderer* vr = DIB->GetRenderer()) {
      const TWinColor c = ArrowColor(fx);
      vr->SetFillColor(0xFF000000u | c);
      // Half the shorter side as the radius makes the ends full half circles.
      const double r = std::min(x1 - x0, y1 - y0) / 2;
      vr->BeginPath();
      vr->AddRoundRect(x0, y0, x1, y1, r, r, 0);
      vr->DrawPath(vdFill);
    }
  } else {
    k->PaintButton(OwnRect(k));
  }
  // No grip is drawn over a caption or on a knob shorter than 8 pixels.
  if (FOptions.Contains(nbNoGrip) || !k->Caption().empty() || len < 8) return;
  const POINT off = k->GetPressedOffset();
  const int mid = len / 2;
  if (FBtnStyle == FS_GolFlat2) {
    // Three one-pixel ridges, three pixels apart.
    const TPixelARGB light = WinColorToPixel(k->Shades().Light), dark = WinColorToPixel(k->Shades().Dark);
    for (int i = -1; i <= 1; ++i) {
      const int a = mid + 3 * i - 1;
      const int c0 = thick / 4, c1 = thick - thick / 4;
      DIB->FillRectAlpha(AxisRect(a + off.x, a + 1 + off.x, c0 + off.y, c1 + off.y), light, 256);
      DIB->FillRectAlpha(AxisRect(a + 1 + off.x, a + 2 + off.x, c0 + off.y, c1 + off.y), dark, 256);
    }
    return;
  }
  // Two short bars at a third of the thickness; they fade with a short knob.
  const int alpha = std::clamp(RoundInt((96 + 96 * fx) * std::min(1.0, len / 24.0)), 0, 256);
  const TPixelARGB p = WinColorToPixel(ArrowColor(fx));
  const int half = std::max(dm->Scale(3), 2);
  for (int i : {1, 2}) {
    const int c = thick * i / 3;
    DIB->FillRectAlpha(AxisRect(mid - half, mid + half, c, c + dm->FLineWidth), p, alpha);
  }
}

// ---------------------------------------------------------------------------
// TNumBar

TNumBar::TNumBar(TComponent* AOwner) : TQuickScroller(AOwner) { SetOptions(FOptions); }

// The bar always counts in whole numbers and never selects, whatever is passed in. The constructor
// calls this again because the base constructor has run only the base class's setter.
void TNumBar::SetOptions(TNumBarOptions Value) {
  Value.Include(nbInteger);
  Value.Exclude(nbCanSelect);
  TQuickScroller::SetOptions(Value);
}

// ---------------------------------------------------------------------------
// Registration

namespace {

// Goes through SetOptions, so arrows, limits and layout follow the bits.
void SetOptionBits(TQuickScroller& S, std::uint32_t Bits) { S.SetOptions(TNumBarOptions::FromBits(Bits)); }

}  // namespace

// Registers enumerations and classes by name, with properties bound mostly to their setters, so
// setting one by name has the same effects as a call in code.
bool QuickScroller_Init() {
  RegisterEnum<TNumBarOption>("TNumBarOption", {{"nbInteger", nbInteger},
                                                {"nbCanSelect", nbCanSelect},
                                                {"nbEndless", nbEndless},
                                                {"nbPages", nbPages},
                                                {"nbSnapToPage", nbSnapToPage},
                                                {"nbElastic", nbElastic},
                                                {"nbAutoElastic", nbAutoElastic},
                                                {"nbHideArrows", nbHideArrows},
                                                {"nbArrowsOnly", nbArrowsOnly},
                                                {"nbShowNumber", nbShowNumber},
                                                {"nbNoGrip", nbNoGrip},
                                                {"nbNotPressed", nbNotPressed},
                                                {"nbSlideKnob", nbSlideKnob},
                                                {"nbSlideKnobOnly", nbSlideKnobOnly},
                                                {"nbUpdateOnChange", nbUpdateOnChange},
                                                {"nbSnapKnobWidth", nbSnapKnobWidth},
                                                {"nb1To1KnobWidth", nb1To1KnobWidth},
                                                {"nbPaint_Arrows", nbPaint_Arrows},
                                                {"nbPaint_Handle", nbPaint_Handle},
                                                {"nbPaint_Background", nbPaint_Background},
                                                {"nbIncrementalScroll", nbIncrementalScroll},
                                                {"nbReversed", nbReversed}});
  RegisterEnum<TQuickScrollerStyle>("TQuickScrollerStyle", {{"ssDefault", ssDefault},
                                                            {"ssSimple", ssSimple},
                                                            {"ssSimpleOpaque", ssSimpleOpaque},
                                                            {"ssSimpleTransparent", ssSimpleTransparent},
                                                            {"ssSober", ssSober},
                                                            {"ssSoberOpaque", ssSoberOpaque},
                                                            {"ssArrowEnds", ssArrowEnds},
                                                            {"ssRoundedEnds", ssRoundedEnds}});
  RegisterEnum<TTrackOrientation>("TTrackOrientation", {{"trHorizontal", trHorizontal}, {"trVertical", trVertical}});
  RegisterClassInfo<TQuickScroller, TQuickBorderedControl>("TQuickScroller")
      .Property<&TQuickScroller::SetMin>("Min")
      .Property<&TQuickScroller::SetMax>("Max")
      .Property<&TQuickScroller::SetMoveMin>("MoveMin")
      .Property<&TQuickScroller::SetMoveMax>("MoveMax")
      .Property<&TQuickScroller::SetPosition>("Position")
      .Property<&TQuickScroller::SetSelLength>("SelLength")
      .Property<&TQuickScroller::SetLineSize>("LineSize")
      .Property<&TQuickScroller::SetPageSize>("PageSize")
      .Property<&TQuickScroller::SetSmoothingTime>("SmoothingTime")
      .Property<&TQuickScroller::SetInertiaTime>("InertiaTime")
      .Property<&TQuickScroller::SetArrowsWidth>("ArrowsWidth")
      .Property<&TQuickScroller::SetMoveSpeed>("MoveSpeed")
      .Property<&TQuickScroller::SetLinkedScroller>("LinkedScroller")
      .Property<&TQuickScroller::SetOrientation>("Orientation")
      .Property<&TQuickScroller::SetBtnStyle>("BtnStyle")
      .Property<&TQuickScroller::SetStyle>("Style")
      .Set<TNumBarOption, &SetOptionBits>("Options")
      .Property<&TQuickScroller::OnChange>("OnChange")
      .Property<&TQuickScroller::OnRelease>("OnRelease")
      .Property<&TQuickScroller::OnSetKnobWidth>("OnSetKnobWidth")
      .Property<&TQuickScroller::OnPaintKnob>("OnPaintKnob")
      .Object<&TQuickScroller::QuickFont>("QuickFont");
  // Registers several of the base's property names again with whole-number setters.
  RegisterClassInfo<TNumBar, TQuickScroller>("TNumBar")
      .Property<&TNumBar::SetIntLineSize>("LineSize")
      .Property<&TNumBar::SetIntPageSize>("PageSize")
      .Property<&TNumBar::SetIntMin>("Min")
      .Property<&TNumBar::SetIntMax>("Max")
      .Property<&TNumBar::SetIntMoveMin>("MoveMin")
      .Property<&TNumBar::SetIntMoveMax>("MoveMax")
      .Property<&TNumBar::SetIntPosition>("Position")
      .Property<&TNumBar::SetLinkedNumBar>("LinkedNumBar");
  RegisterClassInfo<TQuickScrollerBtn, TQuickBtn>("TQuickScrollerBtn");
  RegisterClassInfo<TQuickScrollerHandle, TQuickBtn>("TQuickScrollerHandle");
  return true;
}
