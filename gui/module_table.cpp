#include "gui/module_table.h"

#include "gui/frame_painters.h"
#include "gui/quick_controls.h"
#include "gui/quick_input.h"
#include "gui/touch_tools.h"

namespace {

const TModuleStep kGuiModules[] = {
    {"BtnFrames", &BtnFrames_Init, &BtnFrames_Fini},
    {"QuickControls", &QuickControls_Init, nullptr},
    {"QuickInput", &QuickInput_Init, &QuickInput_Fini},
    {"TouchTools", &TouchTools_Init, &TouchTools_Fini},
};

}  // namespace

std::span<const TModuleStep> GuiModules() { return kGuiModules; }
