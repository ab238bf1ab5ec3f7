#include "controls/module_table.h"

#include "controls/digi_wheel.h"
#include "controls/drag_cursor.h"
#include "controls/fav_open_dialog.h"
#include "controls/selector.h"
#include "controls/vector_wheel.h"
#include "controls/volumeter.h"
#include "controls/wheel.h"

namespace {
const TModuleStep kControlsModules[] = {
    {"DragCursor", &DragCursor_Init, &DragCursor_Fini},
    {"Selectors", &Selectors_Init, nullptr},
    {"Wheels", &Wheels_Init, nullptr},
    {"VectorWheels", &VectorWheels_Init, nullptr},
    {"VectorDigiWheels", &VectorDigiWheels_Init, nullptr},
    {"WAVVolumeters", &WAVVolumeters_Init, nullptr},
    {"FavDialogs", &FavDialogs_Init, &FavDialogs_Fini},
};
}  // namespace

std::span<const TModuleStep> ControlsModules() { return kControlsModules; }
