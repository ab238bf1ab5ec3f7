#include "graphics/module_table.h"

#include "graphics/dib.h"
#include "graphics/pixel_kernels.h"

bool DIBKernels_Init() {
  InitPixelKernels();
  return true;
}

void DIBKernels_Fini() {}

namespace {
const TModuleStep kGraphicsModules[] = {
    {"DIBKernels", &DIBKernels_Init, &DIBKernels_Fini},
    {"DIBmp", &DIBmp_Init, &DIBmp_Fini},
};
}  // namespace

std::span<const TModuleStep> GraphicsModules() { return kGraphicsModules; }
