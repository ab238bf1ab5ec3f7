// The drag-cursor capture with which value controls (the wheels, the
// scroll bar) turn mouse motion into value changes without the cursor ever
// stopping at a screen edge: the cursor is hidden, motion is measured
// relative to the last reading, and a cursor that leaves the safe area is
// moved to its opposite side.
//
// Only one drag-cursor capture exists per process: while it runs,
// BeginDragCursor refuses, so a second control cannot start one.
//
// Everything here runs on the GUI thread and is unlocked.
#pragma once

#include <cstdint>

#include "vcl/controls.h"
#include "win/types.h"

// [gui] Converts a point through the top-most windowed parent of Control
// from logical to physical coordinates, when the system offers the
// conversion and Control is given.
void LogicalToPhysicalScreenPoint(TControl* Control, POINT& Point);
// [gui] Starts the capture at screen point P: hides the cursor and takes the
// safe area (the monitor under P, within the cursor clip, less 32 pixels on
// every side). Touch and pen drags (ssTouch, ssPen in Shift) count motion
// three times and are never warped. False when a capture runs already or
// the start fails (nothing is then left hidden).
bool BeginDragCursor(TControl* Control, POINT P, TShiftState Shift);
// [gui] Reads the cursor and sets DragCursorDelta to (last - cursor) x drag
// factor; a mouse cursor past an edge of the safe area is moved to the
// opposite side, so the motion never stops. A failed read, or no capture,
// gives delta 0.
void GetDragCursorDelta();
// [gui] The delta of the last GetDragCursorDelta (zero before any).
POINT DragCursorDelta();
// [gui] Ends the capture: a mouse cursor goes back to the start point, the
// cursor shows again. False when no capture runs.
bool EndDragCursor();
// [gui] True while a capture runs.
bool IsDragCursorActive();
// [gui] The shift state the running (or last) capture started with.
TShiftState DragCursorStartShift();
// [gui] The factor the motion is counted with: 1, or 3 for a capture
// started by touch or pen. A control that moves at mouse speed whatever
// started the drag sets it to 1; whether the cursor is warped and put back
// still follows how the drag started.
std::int32_t DragCursorFactor();
void SetDragCursorFactor(std::int32_t Factor);
// [gui] The safe area of the running (or last) capture, in screen coordinates.
RECT DragCursorSafeArea();

// [gui] Module steps of the capture: Init clears it and takes the cursor
// clip less the margins as the safe area (counted, the body runs once); Fini
// ends a running capture.
bool DragCursor_Init();
void DragCursor_Fini();
