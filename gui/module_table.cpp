#include "gui/module_table.h"

#include "gui/frame_painters.h"

namespace {
const TModuleStep kGuiModules[] = {
    {"BtnFrames", &BtnFrames_Init, &BtnFrames_Fini},
};
}  // namespace

std::span<const TModuleStep> GuiModules() { return kGuiModules; }
