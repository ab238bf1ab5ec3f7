/*
 * Lists the start routine, and where there is one the stop routine, of each GUI module in a
 * constant table and hands it out as a span over that same static storage.
 */
#include "gui/module_table.h"

#include "gui/custom_frame_form.h"
#include "gui/form_family.h"
#include "gui/frame_painters.h"
#include "gui/new_caption.h"
#include "gui/quick_controls.h"
#include "gui/quick_input.h"
#include "gui/touch_tools.h"
#include "gui/vector_form.h"
#include "gui/wallpaper.h"

namespace {

// A null last field means the module has no stop routine, as with QuickControls, so whoever runs
// the steps has to test it.
const TModuleStep kGuiModules[] = {
    {"BtnFrames", &BtnFrames_Init, &BtnFrames_Fini},
    {"QuickControls", &QuickControls_Init, nullptr},
    {"QuickInput", &QuickInput_Init, &QuickInput_Fini},
    {"TouchTools", &TouchTools_Init, &TouchTools_Fini},
    {"WPForms", &WPForms_Init, &WPForms_Fini},
    {"Wallpaper", &Wallpaper_Init, nullptr},
    {"WPFormFamily", &WPFormFamily_Init, &WPFormFamily_Fini},
    {"VectorForms", &VectorForms_Init, nullptr},
    {"NewCaption", &NewCaption_Init, nullptr},
};

}  // namespace

std::span<const TModuleStep> GuiModules() { return kGuiModules; }
