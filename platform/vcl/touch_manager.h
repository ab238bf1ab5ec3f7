// A control's touch settings (TControl::Touch) and the gesture events
// (OnGesture, CM_GESTURE).
//
// - InteractiveGestures: the system gestures the control takes. A gesture of
//   a kind it does not take never reaches its gesture handler.
// - InteractiveGestureOptions: how a pan is recognised (single-finger
//   directions, inertia, the gutter) and igoParentPassthrough: a gesture the
//   control does not take, or leaves unhandled, goes on to its parent (in the
//   parent's client coordinates).
// - TabletOptions: the pen and touch services the system keeps on over the
//   control; its answer to WM_TABLET_QUERYSYSTEMGESTURESTATUS switches off
//   every one not listed. With ParentTabletOptions (on by default) the
//   control has its parent's options; setting TabletOptions switches it
//   off, and switching it off keeps the options the control had.
// - GestureConfig: the configuration a window asks the system for when it is
//   about to get gestures (the records SetGestureConfig takes in answer to
//   WM_GESTURENOTIFY).
// Every member runs on the GUI thread ([gui]) unless it says so.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/controls.h"
#include "win/touch.h"

enum TInteractiveGesture : std::uint8_t { igZoom, igPan, igRotate, igTwoFingerTap, igPressAndTap };
using TInteractiveGestures = TEnumSet<TInteractiveGesture>;
enum TInteractiveGestureOption : std::uint8_t {
  igoPanSingleFingerHorizontal,
  igoPanSingleFingerVertical,
  igoPanInertia,
  igoPanGutter,
  igoParentPassthrough
};
using TInteractiveGestureOptions = TEnumSet<TInteractiveGestureOption>;
enum TTabletOption : std::uint8_t {
  toPressAndHold,
  toPenTapFeedback,
  toPenBarrelFeedback,
  toTouchUIForceOn,
  toTouchUIForceOff,
  toTouchSwitch,
  toFlicks,
  toSmoothScrolling,
  toFlickFallbackKeys
};
using TTabletOptions = TEnumSet<TTabletOption>;

// Gesture identifiers: an interactive gesture of the system is 256 plus the
// system's gesture number.
constexpr int igiFirst = 256;
constexpr int igiBegin = 257;
constexpr int igiEnd = 258;
constexpr int igiZoom = 259;
constexpr int igiPan = 260;
constexpr int igiRotate = 261;
constexpr int igiTwoFingerTap = 262;
constexpr int igiPressAndTap = 263;
constexpr int igiLast = 263;

enum TInteractiveGestureFlag : std::uint8_t { gfBegin, gfInertia, gfEnd };
using TInteractiveGestureFlags = TEnumSet<TInteractiveGestureFlag>;

// One gesture as a control's handler sees it (CM_GESTURE carries a pointer
// to it in LParam; a handled gesture answers 1).
struct TGestureEventInfo {
  int GestureID = 0;
  POINT Location{0, 0};  // the control's client coordinates
  TInteractiveGestureFlags Flags;
  double Angle = 0;           // rotate: radians
  POINT InertiaVector{0, 0};  // pan with inertia
  int Distance = 0;           // zoom and two-finger tap: between the fingers
  POINT TapLocation{0, 0};    // press-and-tap: the control's client coordinates
};

class TTouchManager : public TPersistent {
 public:
  // [gui] The defaults: pan and press-and-tap; every pan option and parent
  // pass-through; press-and-hold; the parent's tablet options.
  explicit TTouchManager(TControl* AControl) : FControl(AControl) {}

  TInteractiveGestures InteractiveGestures() const { return FGestures; }
  void SetInteractiveGestures(TInteractiveGestures Value) { FGestures = Value; }
  TInteractiveGestureOptions InteractiveGestureOptions() const { return FOptions; }
  void SetInteractiveGestureOptions(TInteractiveGestureOptions Value) { FOptions = Value; }
  // [gui] The options in force: the parent's while ParentTabletOptions is on
  // and the control has a parent. A change sends CM_TABLETOPTIONSCHANGED to
  // the control, which hands it on to the children that take its options.
  TTabletOptions TabletOptions() const;
  void SetTabletOptions(TTabletOptions Value);
  bool ParentTabletOptions() const { return FParentTabletOptions; }
  void SetParentTabletOptions(bool Value);

  // [gui] True when the control takes the interactive gesture (any other
  // identifier: true).
  bool TakesGesture(int GestureID) const;
  // [gui] The answer to WM_TABLET_QUERYSYSTEMGESTURESTATUS: the TABLET_DISABLE_*
  // bit of every service not in TabletOptions.
  LRESULT TabletGestureStatus() const;

  // One record of the gesture configuration (the layout of the system's
  // GESTURECONFIG, win/touch.h, with its GID_* numbers and GC_* bits): the
  // gesture number and the bits wanted and blocked.
  struct TGestureConfig {
    DWORD ID;
    DWORD Want;
    DWORD Block;
  };
  // [gui] One record per gesture kind, zoom to press-and-tap: the kinds in
  // InteractiveGestures wanted, the others blocked, and the pan options
  // wanted or blocked as InteractiveGestureOptions says.
  std::vector<TGestureConfig> GestureConfig() const;

 private:
  TControl* FControl;
  TInteractiveGestures FGestures{igPan, igPressAndTap};
  TInteractiveGestureOptions FOptions{igoPanSingleFingerHorizontal, igoPanSingleFingerVertical, igoPanInertia,
                                      igoPanGutter, igoParentPassthrough};
  TTabletOptions FTabletOptions{toPressAndHold};
  bool FParentTabletOptions = true;
};
