// Process-wide GUI settings shared by the controls, and the drag-cursor
// capture with which value controls turn mouse motion into value changes
// without the cursor ever stopping at a screen edge.
//
// The settings keep their defaults until the display-settings reader sets
// them at load; the High Visibility switch is read at module start-up. Only
// one drag-cursor capture exists per process: while it runs, BeginDragCursor
// refuses, so a second control cannot start one.
//
// Everything here runs on the GUI thread and is unlocked.
#pragma once

#include <cstdint>

#include "vcl/controls.h"
#include "win/types.h"

// "Fancy animations": 0 none ... 3 the most (default 2).
extern std::int32_t AnimationLevel;
// "Smoothing factor": the settling time of smoothed motion (default 128; 0 none).
extern std::int32_t SmoothingFactor;
// "Menu transparency" (default true).
extern bool MenuTransparency;
// "High Visibility" (default false).
extern bool HighVisibilitySwitch;

// [gui] Sets SmoothingFactor and recomputes the smoothing coefficient of the
// animation timer.
void SetSmoothingFactor(std::int32_t Value);
// [gui] Sets AnimationLevel; an unchanged level does nothing. A change
// refreshes the menus' blend level and their default margins.
void SetFancyAnimations(std::int32_t Value);
// [gui] Sets MenuTransparency and refreshes the menus' blend level.
void SetMenuTransparency(bool Value);
// [gui] HighVisibilitySwitch := "High Visibility" <> 0 from the shared
// General settings; a missing value, or one that is not a decimal integer,
// keeps the switch as it is.
void ReadHighVisibility();

// [gui] The default popup-menu margin for an animation level: 2 from level 3 up.
constexpr int MenuMarginsForLevel(std::int32_t Level) { return Level >= 3 ? 2 : 0; }
// Set by the popup-menu module while its default menu properties exist:
// gives their four margins a new value when the animation level changes.
extern void (*ApplyDefaultMenuMargins)(int Margin);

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
// [gui] The safe area of the running (or last) capture, in screen coordinates.
RECT DragCursorSafeArea();

// [loading thread] Module steps of the shared settings: Init reads High
// Visibility (counted, the body runs once); Fini ends a running capture.
bool GuiSettings_Init();
void GuiSettings_Fini();
