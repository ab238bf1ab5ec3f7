// Input routing of the quick controls (module QuickInput): the capture record,
// the control that may open a context menu, mouse input the system made from
// touch, touch hit testing of a control's windowless children, wheel routing
// to the control under the cursor, and points between two controls.
//
// The capture record and the last right-pressed control are weak: they name
// a control only to compare it with others, and forget it when it is freed,
// so a later control at the same address is never mistaken for it.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include "vcl/controls.h"
#include "vcl/touch_manager.h"
#include "win/touch.h"
#include "win/types.h"

// ---- Capture

// [gui] Gives the mouse capture to the control (unless it has it already) and
// records it as the capturing quick control.
void BeginCapture(TControl* Control);
// [gui] When the control is the recorded one: releases the capture, then
// clears the record.
void EndCapture(TControl* Control);
// [gui] The recorded capturing control; null when none (or freed).
TControl* CapturingQuickControl();

// ---- Context menus

// [gui] Records the control as the last windowless quick control that got a
// right press.
void SetLastRightPressed(TControl* Control);
// [gui] The recorded control; null when none (or freed).
TControl* LastRightPressed();
// [gui] Runs the platform's context-menu handling on a copy of Message (for
// overrides that decide first) and copies its result back.
void InheritedContextMenu(TControl* Control, TMessage& Message);

// ---- Touch and shift states

// [gui] The shift state of a mouse message: its key flags, plus ssTouch or
// ssPen when the system made the message from touch or pen input.
TShiftState MouseMessageShift(const TMessage& Message);
// [gui] The control handles touch itself (csTouch) and Shift says the mouse
// message was made by the system from touch (ssTouch without ssCommand; the
// touch engine's own events carry ssCommand).
bool IsMouseFromTouch(const TControl* Control, TShiftState Shift);
// [gui] The keyboard's shift state plus ssLeft, ssTouch and ssCommand.
TShiftState GetTouchShiftState();
// [gui] Solid and a touch target (flags 0x600 both), Visible and Enabled.
bool IsTouchTarget(const TControl* Control);

// ---- Touch hit testing

// [gui] The answer of a windowed quick control to WM_TOUCHHITTESTING: the
// best proximity evaluation (the lowest score, a later one winning a tie) of
// its own rect (when Solid and a touch target) and of its windowless touch
// targets' client rects, packed; the farthest score when none is near.
LRESULT AnswerTouchHitTest(TWinControl* Control, const TOUCH_HIT_TESTING_INPUT* Input);
// [gui] Evaluates the client rect, on the screen, of every windowless child
// that is a touch target, keeping in Best an evaluation that scores no worse.
void EvaluateChildProximity(TWinControl* Control, const TOUCH_HIT_TESTING_INPUT* Input,
                            TOUCH_HIT_TESTING_PROXIMITY_EVALUATION& Best);

// ---- Wheel

// [gui] Calls the control's wheel handling with the shift state, delta and
// position of a WM_MOUSEWHEEL message; Result 1 when handled.
void DeliverMouseWheel(TControl* Control, TMessage& Message);
// [gui] Hands a WM_MOUSEWHEEL message to the control under its screen point
// when that is not Control: as CM_MOUSEWHEEL with the message's parameters
// (AsControlMessage), taking its result, or through DeliverMouseWheel. True
// when it went to another control; else the message is left to Control.
bool RouteWheelToControlAtCursor(TControl* Control, TMessage& Message, bool AsControlMessage);

// ---- Points

// [gui] A point of Source's client area in Target's client coordinates
// (through the screen).
POINT MapControlPoint(const TControl* Source, const TControl* Target, POINT Point);

// [gui] The title bar hands a gesture to its form's gesture handler
// (CM_GESTURE): the location, and the tap location of a press-and-tap
// (igiPressAndTap), converted from the caption's client coordinates to the
// form's; Handled is the handler's answer. Nothing without a form.
void ForwardCaptionGesture(TControl* Caption, const TGestureEventInfo& EventInfo, bool& Handled);

// [gui] Module steps: the weak references' watcher.
bool QuickInput_Init();
void QuickInput_Fini();
