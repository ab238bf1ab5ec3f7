/*
 * Works out which tablet options are in force for a control and turns its option and gesture sets
 * into the bit masks the system expects. The options are looked up through the parents on each
 * call instead of being cached, so both setters compare the value in force before and after a
 * change and notify the control only when it differs. The system's masks are partly negative:
 * whatever a set lacks must be named as disabled or blocked.
 */
#include "vcl/touch_manager.h"

#include "win/windowing.h"

TTabletOptions TTouchManager::TabletOptions() const {
  // Recurses upwards until a control has its own options or no parent; FTabletOptions is ignored
  // on the way but keeps its value.
  if (FParentTabletOptions && FControl && FControl->Parent()) return FControl->Parent()->Touch().TabletOptions();
  return FTabletOptions;
}

void TTouchManager::SetTabletOptions(TTabletOptions Value) {
  // Must be read before the flag is cleared, because the result depends on it. If the parent gives
  // {toFlicks} and {toFlicks} is set here, nothing changes in force and no message is sent.
  const TTabletOptions old = TabletOptions();
  FParentTabletOptions = false;
  FTabletOptions = Value;
  if (FControl && !(old == Value)) FControl->Perform(CM_TABLETOPTIONSCHANGED, 0, 0);
}

void TTouchManager::SetParentTabletOptions(bool Value) {
  if (Value == FParentTabletOptions) return;
  const TTabletOptions old = TabletOptions();
  // Leaving the parent's options keeps them as the control's own.
  if (!Value) FTabletOptions = old;
  FParentTabletOptions = Value;
  // Switching the flag off never gets past this test, since the inherited value was just copied;
  // switching it on does when the parent's options differ from the control's own.
  if (FControl && !(old == TabletOptions())) FControl->Perform(CM_TABLETOPTIONSCHANGED, 0, 0);
}

bool TTouchManager::TakesGesture(int GestureID) const {
  switch (GestureID) {
    case igiZoom: return FGestures.Contains(igZoom);
    case igiPan: return FGestures.Contains(igPan);
    case igiRotate: return FGestures.Contains(igRotate);
    case igiTwoFingerTap: return FGestures.Contains(igTwoFingerTap);
    case igiPressAndTap: return FGestures.Contains(igPressAndTap);
    default: return true;
  }
}

LRESULT TTouchManager::TabletGestureStatus() const {
  static constexpr struct {
    TTabletOption Option;
    LRESULT Disable;
  } kServices[] = {
      {toPressAndHold, TABLET_DISABLE_PRESSANDHOLD},
      {toPenTapFeedback, TABLET_DISABLE_PENTAPFEEDBACK},
      {toPenBarrelFeedback, TABLET_DISABLE_PENBARRELFEEDBACK},
      {toTouchUIForceOn, TABLET_DISABLE_TOUCHUIFORCEON},
      {toTouchUIForceOff, TABLET_DISABLE_TOUCHUIFORCEOFF},
      {toTouchSwitch, TABLET_DISABLE_TOUCHSWITCH},
      {toFlicks, TABLET_DISABLE_FLICKS},
      {toSmoothScrolling, TABLET_DISABLE_SMOOTHSCROLLING},
      {toFlickFallbackKeys, TABLET_DISABLE_FLICKFALLBACKKEYS},
  };
  // An empty set disables all nine services; {toPressAndHold} alone disables the other eight.
  const TTabletOptions on = TabletOptions();
  LRESULT status = 0;
  for (const auto& s : kServices)
    if (!on.Contains(s.Option)) status |= s.Disable;
  return status;
}

std::vector<TTouchManager::TGestureConfig> TTouchManager::GestureConfig() const {
  std::vector<TGestureConfig> out;
  auto plain = [&](DWORD Id, TInteractiveGesture G) {
    const bool on = FGestures.Contains(G);
    out.push_back(TGestureConfig{Id, on ? GC_ALLGESTURES : 0u, on ? 0u : GC_ALLGESTURES});
  };
  plain(GID_ZOOM, igZoom);
  // Pan: the gesture itself and each of its options.
  static constexpr struct {
    TInteractiveGestureOption Option;
    DWORD Bit;
  } kPan[] = {
      {igoPanSingleFingerVertical, GC_PAN_WITH_SINGLE_FINGER_VERTICALLY},
      {igoPanSingleFingerHorizontal, GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY},
      {igoPanGutter, GC_PAN_WITH_GUTTER},
      {igoPanInertia, GC_PAN_WITH_INERTIA},
  };
  TGestureConfig pan{GID_PAN, 0, 0};
  const bool panning = FGestures.Contains(igPan);
  (panning ? pan.Want : pan.Block) |= GC_PAN;
  // Without igPan every option bit is blocked, whatever FOptions holds. With igPan and only
  // igoPanInertia, Want is GC_PAN | GC_PAN_WITH_INERTIA and Block holds the other three bits.
  for (const auto& p : kPan) (panning && FOptions.Contains(p.Option) ? pan.Want : pan.Block) |= p.Bit;
  out.push_back(pan);
  plain(GID_ROTATE, igRotate);
  plain(GID_TWOFINGERTAP, igTwoFingerTap);
  plain(GID_PRESSANDTAP, igPressAndTap);
  return out;
}
