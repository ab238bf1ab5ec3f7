#include "controls/module_table.h"

#include "controls/gui_settings.h"

namespace {
const TModuleStep kControlsModules[] = {
    {"GuiSettings", &GuiSettings_Init, &GuiSettings_Fini},
};
}  // namespace

std::span<const TModuleStep> ControlsModules() { return kControlsModules; }
