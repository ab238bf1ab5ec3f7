// Process-wide GUI settings: the animation level, the smoothing factor, the
// menu transparency and the High Visibility switch. Their users (the
// animation timer, buttons, scroll bars, menus and forms) read the values
// directly; the display-settings reader calls the setters at load.
//
// The settings keep their defaults until the display-settings reader sets
// them; the High Visibility switch is read at module start-up. The menus sit
// above this layer: while the popup-menu module runs it sets the two hooks
// below, through which a change of level or transparency reaches it.
//
// Everything here runs on the GUI thread and is unlocked.
#pragma once

#include <cstdint>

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

// [any] The default popup-menu margin for an animation level: 2 from level 3 up.
constexpr int MenuMarginsForLevel(std::int32_t Level) { return Level >= 3 ? 2 : 0; }
// Set by the popup-menu module while it runs (null otherwise): refreshes the
// menus' blend level from AnimationLevel and MenuTransparency.
extern void (*UpdateMenuBlendLevelHook)();
// Set by the popup-menu module while its default menu properties exist:
// gives their four margins a new value when the animation level changes.
extern void (*ApplyDefaultMenuMargins)(int Margin);

// [gui] Module steps of the shared settings: Init reads High Visibility
// (counted, the body runs once); Fini gives the count back.
bool GuiSettings_Init();
void GuiSettings_Fini();
