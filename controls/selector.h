// The value model shared by every control that holds one integer chosen by
// the user (module Selectors): the wheels and knobs, the buttons (whose
// value is their Down state) and the combo button (its item index).
//
// Invariants descendants rely on:
// - Min, Max, Value and DefaultValue are plain stores here; clamping,
//   storing and showing a new value is each descendant's ChangeValue.
// - The range reciprocal is 1 / (Max - Min) when Max > Min, else 0, and
//   always matches the current Min and Max: every writer of Min or Max
//   (SetMinMax, or a descendant's constructor through
//   UpdateRangeReciprocal) recomputes it.
// - Setting Value from code (SetValue) never calls OnChange: an owner that
//   changes a value itself (a host parameter, a loaded state) is not told
//   of its own change. OnChange reports user changes; OnRelease the end of
//   a user gesture (zero or more OnChange, then one OnRelease).
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>

#include "gui/quick_controls.h"

// When a button shows its highlight while the High Visibility switch is on.
enum THighVisibilityMode : std::uint8_t { HV_Off, HV_Always, HV_OnDown };

// When a control's highlight rises, and whether it pulses (buttons and
// wheels).
enum TFXWhen : std::uint8_t { FX_OnPress, FX_OnOver, FX_OnDemand };
enum TFXBlink : std::uint8_t { FX_NoBlink, FX_BlinkOnPress, FX_BlinkOnOver };

// Supplies the text for a value (ThisText holds the control's own); the
// digit wheel asks it for its value, the buttons for Down (0 or 1).
using TOnVectorDigiGetText = TEvent<void(TObject* Sender, std::int32_t ThisValue, UnicodeString& ThisText)>;

// DefaultValue meaning "no default" (the largest 32-bit signed value).
constexpr std::int32_t NoDefaultValue = 2147483647;

class TCustomSelector : public TQuickGraphicControl {
 public:
  // [gui] The quick control, DefaultValue none, HighVisibility HV_OnDown.
  explicit TCustomSelector(TComponent* AOwner);

  // The value was changed by the user.
  TNotifyEvent OnChange;
  // A user gesture on the control has ended.
  TNotifyEvent OnRelease;

  // [gui] The range, the value and the default.
  std::int32_t Min() const { return FMin; }
  std::int32_t Max() const { return FMax; }
  std::int32_t Value() const { return FValue; }
  std::int32_t DefaultValue() const { return FDefaultValue; }
  bool HasDefaultValue() const { return FDefaultValue != NoDefaultValue; }
  // [gui] 1 / (Max - Min), 0 when Max <= Min.
  double RangeReciprocal() const { return FRangeReciprocal; }
  THighVisibilityMode HighVisibility() const { return FHighVisibility; }

  // [gui] ChangeValue(V, Notify = false): the display follows, OnChange
  // does not come.
  void SetValue(std::int32_t V) { ChangeValue(V, false); }
  // [gui] SetMinMax(0, V) and SetMinMax(1, V).
  void SetMin(std::int32_t V) { SetMinMax(0, V); }
  void SetMax(std::int32_t V) { SetMinMax(1, V); }

  // [gui] The setter of DefaultValue: stores it (NoDefaultValue: none).
  virtual void SetDefaultValue(std::int32_t Value);
  // [gui] Stores Value into Min (Index 0) or Max (any other Index), then
  // the range reciprocal. Value is not clamped; the next ChangeValue does.
  virtual void SetMinMax(std::int32_t Index, std::int32_t Value);
  // [gui] The setter of HighVisibility: stores it.
  virtual void SetHighVisibility(THighVisibilityMode Value);
  // [gui] Clamps or interprets NewValue, stores it when it differs, updates
  // the display and calls OnChange when Notify is set and the value changed.
  virtual void ChangeValue(std::int32_t NewValue, bool Notify) = 0;
  // [gui] Nothing without a default. Else ChangeValue(DefaultValue, true),
  // then OnRelease (also when the value already was the default, when
  // OnChange does not come).
  virtual void ResetToDefault();

 protected:
  // [gui] The events, each only when assigned.
  void DoChange();
  void DoRelease();
  // [gui] The range reciprocal from the current Min and Max.
  void UpdateRangeReciprocal();

  std::int32_t FMin = 0;
  std::int32_t FMax = 0;
  std::int32_t FValue = 0;
  std::int32_t FDefaultValue = NoDefaultValue;
  THighVisibilityMode FHighVisibility = HV_OnDown;
  double FRangeReciprocal = 0;
};

// [gui] Module step: registers the selector's class, its
// published HighVisibility, the vocabularies above and the component
// library's TMouseButton (published by the buttons and the wheels) with the
// property registry.
bool Selectors_Init();
