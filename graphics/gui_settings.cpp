/*
 * Holds the GUI settings as plain globals; the setters store a value and pass the change on, to
 * the animation timer directly and to the menus through hooks that are skipped while null.
 */
#include "graphics/gui_settings.h"

#include "graphics/anim_timer.h"
#include "graphics/disp_metrics.h"

std::int32_t AnimationLevel = 2;
std::int32_t SmoothingFactor = 128;
bool MenuTransparency = true;
bool HighVisibilitySwitch = false;
void (*UpdateMenuBlendLevelHook)() = nullptr;
void (*ApplyDefaultMenuMargins)(int Margin) = nullptr;

namespace {
int g_initCount = 0;
}  // namespace

void SetSmoothingFactor(std::int32_t Value) {
  SmoothingFactor = Value;
  SetAnimFrameInterval(AnimFrameInterval);
}

void SetFancyAnimations(std::int32_t Value) {
  if (Value == AnimationLevel) return;
  // Stored before the hook runs, since the menus work out their blend level from this variable.
  AnimationLevel = Value;
  if (UpdateMenuBlendLevelHook) UpdateMenuBlendLevelHook();
  if (ApplyDefaultMenuMargins) ApplyDefaultMenuMargins(MenuMarginsForLevel(Value));
}

void SetMenuTransparency(bool Value) {
  MenuTransparency = Value;
  if (UpdateMenuBlendLevelHook) UpdateMenuBlendLevelHook();
}

void ReadHighVisibility() {
  std::int32_t v = 0;
  if (ReadGeneralSetting(u"High Visibility", v)) HighVisibilitySwitch = v != 0;
}

bool GuiSettings_Init() {
  if (g_initCount++ == 0) ReadHighVisibility();
  return true;
}

void GuiSettings_Fini() {
  // Stops at 0: a count of -1 would make the next Init skip its read.
  if (g_initCount > 0) --g_initCount;
}
