#include "controls/module_table.h"

#include "controls/drag_cursor.h"
#include "controls/quick_labels.h"

namespace {
const TModuleStep kControlsModules[] = {
    {"DragCursor", &DragCursor_Init, &DragCursor_Fini},
    {"QuickLabels", &QuickLabels_Init, nullptr},
};
}  // namespace

std::span<const TModuleStep> ControlsModules() { return kControlsModules; }
