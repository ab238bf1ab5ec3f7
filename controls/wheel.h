// The input half of every knob and digit wheel (module Wheels): a windowless
// selector whose value is changed by dragging with the cursor hidden and
// held (the drag-cursor capture), by auto-repeat from the extra mouse
// buttons or from the upper and lower zones, by the mouse wheel, by touch
// contacts and by zoom and rotate gestures. TCustomWheel draws nothing; the
// vector knob and the digit wheel paint it.
//
// Invariants descendants rely on:
// - A drag moves a fine accumulator in units, not the value: one value step
//   is SlowMotionDiv x 16 units, one pixel MoveSpeed units (times
//   SlowMotionDiv unless a slow-motion key or button is held). A pause point
//   is a dead zone of MoveSpeed x 20 x SlowMotionDiv units (20 pixels at
//   normal speed) in which the value stays put.
// - Pause points are kept in ascending order.
// - The drawn position (0..1) follows the value at once, or smoothed on the
//   shared animation timer with wwSmoothing; the highlight level (0..1)
//   rises and falls on the same timer.
// - Press state: 0 idle, 1 mouse drag, 2 auto-repeat from an IncMode zone, 3
//   auto-repeat from an extra mouse button, -1 a touch contact. Each gesture
//   calls OnChange while the value moves and ends with OnRelease by the rules
//   of each handler.
// - The shared auto-repeat timer and the drag-cursor capture are one per
//   process: starting a repeat replaces any handler the timer had, and a
//   drag does not start while another capture runs.
//
// Threads: GUI thread only ([gui]); the repeat and animation callbacks run
// on it too.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "controls/selector.h"
#include "vcl/touch_manager.h"

enum TWheelOption : std::uint8_t {
  wwAutoSize,           // stored
  wwCentered,           // the knob's value arc starts at the middle of the travel
  wwRight,              // the knob's value arc runs from the value to the end
  wwEndless,            // the value wraps from Max to Min and back
  wwPause,              // the default value is the one pause point
  wwRulerPauses,        // the big ruler steps are the pause points
  wwRulerPauses_Small,  // every ruler step is a pause point
  wwShowDisabled,       // the highlight never rises
  wwNoMouseRelocation,  // stored
  wwSmoothing,          // the drawn position moves smoothly to a new value
  wwTweakSmoothing,     // smoothing also during drags and auto-repeat
  wwBorder,             // stored
  wwNoPress,            // the digit wheel ignores the pressed state
  wwIncMode,            // the upper and lower zones step the value by auto-repeat
  wwSliderIncMode,      // stored
  wwNeedRelease,        // OnRelease at the end of every gesture
  wwDelayedChange,      // OnRelease also 60 ms after the last drag step
  wwNoVisSmoothing,     // stored
  wwInvalidateHandle,   // stored
  wwKnobBeforeMask,     // stored
  wwFixedMoveSpeed,     // a drag started by touch or pen moves at mouse speed
  wwFlipOrientation,    // the horizontal axis drives the value, the vertical the linked wheel
  wwNoRightClick,       // the knob ignores ruler clicks
  wwBigLine,            // stored
  wwShadow,             // stored
};
using TWheelOptions = TEnumSet<TWheelOption>;

// 1..256: the factor between normal and slow-motion drag speed.
using TSlowMotionDiv = std::uint16_t;

// The glyph cursors shown while a zone or button repeat steps up or down.
constexpr TCursor crRepeatUp = 202;
constexpr TCursor crRepeatDown = 203;

class TCustomWheel : public TCustomSelector {
 public:
  VCL_CREATE(TCustomWheel)
  // [gui] 29 x 29, Max 65536, MoveSpeed 32, SlowMotionDiv 4, Options
  // [wwAutoSize], FX on press without blink, the canvas without font, pen
  // and brush, NoFlicker; touch: zoom, rotate and two-finger tap, passed to
  // the parent otherwise, press-and-hold. The control handles touch itself
  // (csTouch).
  explicit TCustomWheel(TComponent* AOwner);
  // [gui] Stops the auto-repeat and the animations that are this wheel's.
  ~TCustomWheel() override;
  // [gui] A press still running ends first (MouseUp of the left button at
  // (0, 0)), so the cursor shows again and the owner hears the release.
  void BeforeDestruction() override;
  // [gui] After loading: wwSmoothing for a range above 32, then the drawn
  // position.
  void Loaded() override;

  // ---- Properties
  // [gui] A change stores the set; a change of wwPause re-applies the
  // default (which may make it the pause point); then the drawn-range
  // reciprocal and a repaint.
  TWheelOptions Options() const { return FOptions; }
  void SetOptions(TWheelOptions Value);
  bool HasOption(TWheelOption O) const { return FOptions.Contains(O); }
  // [gui] Units per pixel of drag.
  std::int32_t MoveSpeed() const { return FMoveSpeed; }
  void SetMoveSpeed(std::int32_t Value) { FMoveSpeed = Value; }
  // [gui] Held within 1..256.
  TSlowMotionDiv SlowMotionDiv() const { return FSlowMotionDiv; }
  void SetSlowMotionDiv(TSlowMotionDiv Value);
  // [gui] Wheel-notch factor with Shift (default 2).
  std::int32_t ShiftSpeedMultiplier() const { return FShiftSpeedMultiplier; }
  void SetShiftSpeedMultiplier(std::int32_t Value) { FShiftSpeedMultiplier = Value; }
  // [gui] The wheel the other drag axis moves (not owned; forgotten when
  // it is freed).
  TCustomWheel* LinkedWheel() const { return FLinkedWheel; }
  void SetLinkedWheel(TCustomWheel* Value);
  // [gui] Pixels by which the hot rect reaches out left and right, up and
  // down.
  std::int32_t HotSideX() const { return FHotSideX; }
  std::int32_t HotSideY() const { return FHotSideY; }
  void SetHotSideX(std::int32_t Value);
  void SetHotSideY(std::int32_t Value);
  // [gui] The button the slow-motion keys go with: mbLeft makes Ctrl or the
  // right button slow motion, another button Ctrl or the left button.
  TMouseButton MouseButton() const { return FMouseButton; }
  void SetMouseButton(TMouseButton Value);
  TShiftState SlowMotionMask() const { return FSlowMotionMask; }
  // [gui] When the highlight rises and whether it pulses.
  TFXWhen FXWhen() const { return FFXWhen; }
  void SetFXWhen(TFXWhen Value) { FFXWhen = Value; }
  TFXBlink FXBlink() const { return FFXBlink; }
  void SetFXBlink(TFXBlink Value) { FFXBlink = Value; }

  // ---- State
  // [gui]
  const std::vector<std::int32_t>& PausePoints() const { return FPausePoints; }
  double DrawPos() const { return FDrawPos; }
  float HighlightLevel() const { return FHighlight; }
  bool Pressed() const { return FPressed; }
  std::int32_t PressState() const { return FPressState; }
  std::int32_t RepeatStepValue() const { return FRepeatStep; }
  bool IgnoringPauses() const { return FIgnorePauses; }
  bool MouseOver() const { return FMouseOver; }
  // [gui] 1 / (Max - Min, plus 1 with wwEndless); 0 when that is not above 0.
  double DrawnRangeReciprocal() const { return FDrawnRangeReciprocal; }
  // [gui] Max - Min <= 32.
  bool IsSmallRange() const { return std::int64_t{FMax} - FMin <= 32; }
  // [gui] (Value - Min) x the drawn-range reciprocal: where the drawn
  // position is heading.
  double TargetDrawPos() const;

  // ---- Value operations
  // [gui] Clamps to Min..Max; stores and notifies (Notify) only a change;
  // the drawn position follows in every case.
  void ChangeValue(std::int32_t NewValue, bool Notify) override;
  // [gui] With wwEndless, V is wrapped into Min..Max first; without Smooth
  // the drawn position jumps (wwSmoothing is off for the call).
  void SetValueWrapped(std::int64_t V, bool Notify, bool Smooth);
  // [gui] The drawn position heads for the value: at once, or smoothed with
  // wwSmoothing, a smoothing factor above 0 and the control showing.
  void UpdateDrawPos();
  // [gui] Ends a smoothing at its target.
  void StopSmoothing();
  // [gui] With wwPause and a default, the default becomes the pause point.
  void SetDefaultValue(std::int32_t Value) override;
  // [gui] The selector's store, then the drawn-range reciprocal.
  void SetMinMax(std::int32_t Index, std::int32_t Value) override;

  // ---- Wheel operations (descendants override some)
  // [gui] A drag begins: the accumulator stands at the value, past the
  // dead zones of the pause points at or below it.
  virtual void BeginMove();
  // [gui] Delta pixels of drag (Shift decides slow motion): the
  // accumulator moves, pause points hold the value for their stretch, an
  // endless wheel wraps; OnChange when the value changes.
  virtual void MoveBy(double Delta, TShiftState Shift);
  // [gui] The drawn position, then DisplayChanged.
  virtual void SetDrawPos(double Position);
  // [gui] How pause marks show: 0 none (here), 1 pauses ignored, 2 active.
  virtual std::int32_t GetPauseMarkState();
  // [gui] The drawn state changed: a repaint.
  virtual void DisplayChanged();
  // [gui] The pressed look: the highlight follows by FXWhen and FXBlink.
  virtual void SetPressed(bool Value);
  // [gui] The repeat interval in ms: Index 1 the first delay, 0 each step
  // after it (30 / 30 for a range above 32, else 240 / 60).
  virtual std::int32_t GetRepeatInterval(std::int32_t Index);
  // [gui] One repeat step; a repeat step of magnitude above 1 shortens
  // Interval (down to 6 ms, then the step doubles instead).
  virtual void RepeatStep(std::int32_t& Interval);
  // [gui] The signed zone step under Coordinate (wwIncMode, upper zone
  // positive), 0 outside the zones; clears the press value.
  virtual std::int32_t GetIncModeStep(std::int32_t Coordinate);
  // [gui] A notch or zone step of Steps eighths: the value moves by
  // max(1, MoveSpeed x |Steps| shr 4), stopping on a pause point it would
  // pass; OnChange when it changes.
  virtual void StepValue(std::int32_t Steps);
  // [gui] The value under a point (a ruler click): bit 0 of the result set
  // when there is one, bit 1 when the press goes on as a drag; 0 here.
  virtual std::int32_t ValueFromPoint(std::int32_t X, std::int32_t Y, std::int32_t& V);
  // [gui] A copy of Values (sorted), then a repaint.
  virtual void SetPausePoints(std::span<const std::int32_t> Values);
  // [gui] The next pause point in Direction's sense (wrapping with
  // wwEndless), else Max or Min; an endless wheel without pause points
  // stays where it is.
  void StepToPausePoint(std::int32_t Direction);

  // ---- Hit area and messages
  // [gui] The inherited hot rect, reaching out by HotSideX and HotSideY.
  void UpdateHotRect() override;
  // [gui] HotSideX and HotSideY scale with the control.
  void ChangeScale(int M, int D) override;
  // [gui] The cursor-changed, mouse-enter and mouse-leave messages.
  void WndProc(TMessage& Message) override;
  // [gui] Touch contacts (the touch engine's DoTouch).
  void DoTouch() override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Always handled (unless OnMouseWheel takes the notch first).
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) override;
  void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // [gui] Starts the highlight rising (On) or falling.
  void Highlight(bool On);
  // [gui] The repeat cursor for the repeat step (the saved cursor for 0).
  void UpdateRepeatCursor();
  // [gui] The display metrics the wheel measures input with.
  const TDispMetrics& Metrics() const;

  TWheelOptions FOptions{wwAutoSize};
  std::int32_t FPressState = 0;
  std::int32_t FRepeatStep = 0;
  std::int32_t FPressValue = NoDefaultValue;
  bool FIgnorePauses = false;

 private:
  double UnitsOf(std::int32_t V) const;
  double PauseWidth() const;
  void UpdateDrawnRangeReciprocal();
  void SmoothTick();
  void HighlightTick();
  void RepeatTick(TObject* Sender);
  void DelayedReleaseTick(TObject* Sender);
  TAnimEvent SmoothEvent() { return TAnimEvent::Bind<&TCustomWheel::SmoothTick>(this); }
  TAnimEvent HighlightEvent() { return TAnimEvent::Bind<&TCustomWheel::HighlightTick>(this); }
  TNotifyEvent RepeatEvent() { return TNotifyEvent::Bind<&TCustomWheel::RepeatTick>(this); }
  TNotifyEvent DelayedReleaseEvent() { return TNotifyEvent::Bind<&TCustomWheel::DelayedReleaseTick>(this); }
  void MouseUpSelf(TMouseButton Button, TShiftState Shift, int X, int Y) { TCustomWheel::MouseUp(Button, Shift, X, Y); }
  void MouseMoveSelf(TShiftState Shift, int X, int Y) { TCustomWheel::MouseMove(Shift, X, Y); }

  TCustomWheel* FLinkedWheel = nullptr;
  std::int32_t FHotSideX = 0;
  std::int32_t FHotSideY = 0;
  std::vector<std::int32_t> FPausePoints;
  double FDrawPos = 0;
  std::int32_t FShiftSpeedMultiplier = 2;
  float FHighlight = 0;
  TCursor FSavedCursor = crDefault;
  double FDrawnRangeReciprocal = 0;
  double FAccumulator = 0;
  std::int32_t FMoveSpeed = 32;
  TSlowMotionDiv FSlowMotionDiv = 4;
  bool FOnPausePoint = false;
  bool FPressed = false;
  bool FMouseOver = false;
  bool FHighlightRising = false;
  bool FShowingRepeatCursor = false;
  TFXWhen FFXWhen = FX_OnPress;
  TFXBlink FFXBlink = FX_NoBlink;
  TShiftState FSlowMotionMask{ssCtrl, ssRight};
  TMouseButton FMouseButton = mbLeft;
  double FCrossTravel = 0;
  double FGestureBase = 0;
};

// [any] Lw(C) = R x 19595 + G x 38470 + B x 7471: the luminance sum the
// wheels' colour derivations scale and compare (0 .. 255 x 65536).
std::int64_t LuminanceSum(TWinColor C);

// [gui] Module step: registers the wheel's class, its published
// properties and its vocabularies with the property registry.
bool Wheels_Init();
