#include "controls/module_table.h"

#include "controls/drag_cursor.h"
#include "controls/quick_menus.h"

namespace {
const TModuleStep kControlsModules[] = {
    {"DragCursor", &DragCursor_Init, &DragCursor_Fini},
    {"QuickMenus", &QuickMenus_Init, &QuickMenus_Fini},
};
}  // namespace

std::span<const TModuleStep> ControlsModules() { return kControlsModules; }
