#include "controls/module_table.h"

#include "controls/drag_cursor.h"
#include "controls/fav_open_dialog.h"

namespace {
const TModuleStep kControlsModules[] = {
    {"DragCursor", &DragCursor_Init, &DragCursor_Fini},
    {"FavDialogs", &FavDialogs_Init, &FavDialogs_Fini},
};
}  // namespace

std::span<const TModuleStep> ControlsModules() { return kControlsModules; }
