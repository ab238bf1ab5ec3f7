#include "gui/module_table.h"

#include "gui/frame_painters.h"
#include "gui/gui_thread.h"
#include "gui/quick_controls.h"
#include "gui/quick_input.h"
#include "gui/touch_tools.h"

namespace {

bool GuiThread_Init() {
  zt::gui::SetGuiThread();
  return true;
}

const TModuleStep kGuiModules[] = {
    {"GuiThread", &GuiThread_Init, &zt::gui::ClearGuiThread},
    {"BtnFrames", &BtnFrames_Init, &BtnFrames_Fini},
    {"QuickControls", &QuickControls_Init, nullptr},
    {"QuickInput", &QuickInput_Init, &QuickInput_Fini},
    {"TouchTools", &TouchTools_Init, &TouchTools_Fini},
};

}  // namespace

std::span<const TModuleStep> GuiModules() { return kGuiModules; }
