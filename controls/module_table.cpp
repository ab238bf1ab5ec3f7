#include "controls/module_table.h"

#include "controls/drag_cursor.h"

namespace {
const TModuleStep kControlsModules[] = {
    {"DragCursor", &DragCursor_Init, &DragCursor_Fini},
};
}  // namespace

std::span<const TModuleStep> ControlsModules() { return kControlsModules; }
