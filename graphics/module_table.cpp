#include "graphics/module_table.h"

#include "graphics/anim_timer.h"
#include "graphics/cursors.h"
#include "graphics/dib.h"
#include "graphics/dibmp.h"
#include "graphics/disp_metrics.h"
#include "graphics/gui_settings.h"
#include "graphics/pixel_kernels.h"
#include "graphics/quick_font.h"

bool DIBKernels_Init() {
  InitPixelKernels();
  return true;
}

void DIBKernels_Fini() {}

namespace {
// Fonts first (the system font list, then the rasteriser and its presets),
// then the pixel kernels and the surfaces with their scratch pool, the display
// metrics, the animation timer and the shared GUI settings; the cursors last, drawn from a glyph font
// at the size the metrics give. Finalization runs backwards, so the pool is
// gone before the surfaces free the empty image.
const TModuleStep kGraphicsModules[] = {
    {"QuickFontDefs", &QuickFontDefs_Init, &QuickFontDefs_Fini},
    {"SystemFonts", &SystemFonts_Init, &SystemFonts_Fini},
    {"QuickFont", &QuickFont_Init, &QuickFont_Fini},
    {"DIBKernels", &DIBKernels_Init, &DIBKernels_Fini},
    {"DIBmp", &DIBmp_Init, &DIBmp_Fini},
    {"DIBmpPool", &DIBmpPool_Init, &DIBmpPool_Fini},
    {"QuickDispMetrics", &QuickDispMetrics_Init, &QuickDispMetrics_Fini},
    {"AnimTimer", &AnimTimer_Init, &AnimTimer_Fini},
    {"GuiSettings", &GuiSettings_Init, &GuiSettings_Fini},
    {"QuickCursors", &QuickCursors_Init, &QuickCursors_Fini},
};
}  // namespace

std::span<const TModuleStep> GraphicsModules() { return kGraphicsModules; }
