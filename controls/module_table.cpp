#include "controls/module_table.h"

#include "controls/drag_cursor.h"
#include "controls/quick_labels.h"
#include "controls/selector.h"

namespace {
const TModuleStep kControlsModules[] = {
    {"DragCursor", &DragCursor_Init, &DragCursor_Fini},
    {"Selectors", &Selectors_Init, nullptr},
    {"QuickLabels", &QuickLabels_Init, nullptr},
};
}  // namespace

std::span<const TModuleStep> ControlsModules() { return kControlsModules; }
