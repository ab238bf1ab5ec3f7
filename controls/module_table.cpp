#include "controls/module_table.h"

#include "controls/base_dialog.h"
#include "controls/check_boxes.h"
#include "controls/combo_button.h"
#include "controls/digi_wheel.h"
#include "controls/drag_cursor.h"
#include "controls/fav_open_dialog.h"
#include "controls/name_dialog.h"
#include "controls/quick_buttons.h"
#include "controls/quick_labels.h"
#include "controls/quick_menus.h"
#include "controls/quick_scroller.h"
#include "controls/selector.h"
#include "controls/text_editor.h"
#include "controls/vector_panel.h"
#include "controls/vector_wheel.h"
#include "controls/volumeter.h"
#include "controls/wheel.h"

namespace {
const TModuleStep kControlsModules[] = {
    {"DragCursor", &DragCursor_Init, &DragCursor_Fini},
    {"QuickLabels", &QuickLabels_Init, nullptr},
    {"QuickButtons", &QuickButtons_Init, &QuickButtons_Fini},
    {"QuickScroller", &QuickScroller_Init, nullptr},
    {"CheckBoxes", &CheckBoxes_Init, nullptr},
    {"VectorPanels", &VectorPanels_Init, nullptr},
    {"Selectors", &Selectors_Init, nullptr},
    {"Wheels", &Wheels_Init, nullptr},
    {"VectorWheels", &VectorWheels_Init, nullptr},
    {"VectorDigiWheels", &VectorDigiWheels_Init, nullptr},
    {"WAVVolumeters", &WAVVolumeters_Init, nullptr},
    // The menus come after the buttons and the scroll bar they use.
    {"QuickMenus", &QuickMenus_Init, &QuickMenus_Fini},
    {"QuickCombos", &QuickCombos_Init, &QuickCombos_Fini},
    {"FavDialogs", &FavDialogs_Init, &FavDialogs_Fini},
    // The dialogs are made of the buttons and the caption bar.
    {"BaseDialogs", &BaseDialogs_Init, &BaseDialogs_Fini},
    // The text editor stands on the panel and opens a quick menu.
    {"QuickMemos", &QuickMemos_Init, &QuickMemos_Fini},
    {"NameDialogs", &NameDialogs_Init, &NameDialogs_Fini},
};
}  // namespace

std::span<const TModuleStep> ControlsModules() { return kControlsModules; }
