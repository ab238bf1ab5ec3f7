/*
 * Keeps the range, default and highlight setting of a control that holds one integer, and leaves
 * applying a value to the descendant's ChangeValue. A new bound also refreshes the cached
 * reciprocal, in the same call, so the two cannot differ in between. A reset runs like a user
 * gesture: a notifying change, then the release, each event reaching its handler only when one is
 * assigned. Selectors_Init gives the property registry the class and its enum names.
 */
#include "controls/selector.h"

#include "runtime/gui_thread.h"
#include "vcl/typinfo.h"

TCustomSelector::TCustomSelector(TComponent* AOwner) : TQuickGraphicControl(AOwner) {}

void TCustomSelector::SetDefaultValue(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FDefaultValue = Value;
}

void TCustomSelector::SetMinMax(std::int32_t Index, std::int32_t Value) {
  ZT_ASSERT_GUI();
  if (Index == 0)
    FMin = Value;
  else
    FMax = Value;
  UpdateRangeReciprocal();
}

void TCustomSelector::SetHighVisibility(THighVisibilityMode Value) {
  ZT_ASSERT_GUI();
  FHighVisibility = Value;
}

void TCustomSelector::ResetToDefault() {
  ZT_ASSERT_GUI();
  if (!HasDefaultValue()) return;
  ChangeValue(FDefaultValue, true);
  DoRelease();
}

void TCustomSelector::DoChange() {
  if (OnChange) OnChange(this);
}

void TCustomSelector::DoRelease() {
  if (OnRelease) OnRelease(this);
}

void TCustomSelector::UpdateRangeReciprocal() {
  // In 64 bits: a range from a large negative Min to a large Max does not
  // overflow.
  const std::int64_t range = std::int64_t{FMax} - FMin;
  // Min -10 and Max 30 give a range of 40 and 0.025; an equal or reversed pair gives 0 instead of
  // a division by zero.
  FRangeReciprocal = range > 0 ? 1.0 / static_cast<double>(range) : 0.0;
}

bool Selectors_Init() {
  ZT_ASSERT_GUI();
  RegisterEnum<THighVisibilityMode>("THighVisibilityMode",
                                    {{"HV_Off", HV_Off}, {"HV_Always", HV_Always}, {"HV_OnDown", HV_OnDown}});
  // The mouse button the buttons pop their menu on and the wheels take as
  // their own.
  RegisterEnum<TMouseButton>(
      "TMouseButton",
      {{"mbLeft", mbLeft}, {"mbRight", mbRight}, {"mbMiddle", mbMiddle}, {"mbX1", mbX1}, {"mbX2", mbX2}});
  RegisterEnum<TFXWhen>("TFXWhen",
                        {{"FX_OnPress", FX_OnPress}, {"FX_OnOver", FX_OnOver}, {"FX_OnDemand", FX_OnDemand}});
  RegisterEnum<TFXBlink>("TFXBlink", {{"FX_NoBlink", FX_NoBlink},
                                      {"FX_BlinkOnPress", FX_BlinkOnPress},
                                      {"FX_BlinkOnOver", FX_BlinkOnOver}});
  RegisterClassInfo<TCustomSelector, TQuickGraphicControl>("TCustomSelector")
      .Property<&TCustomSelector::SetHighVisibility>("HighVisibility");
  return true;
}
