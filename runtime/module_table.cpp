// The runtime's module steps, the first the plug-in's load runs, in the
// order they must start: the component library's class registry and
// application objects, the processor and the floating-point modes first,
// then the shared-library folders, the signal-processing binding that needs
// them, the optional system functions, and the services built on those.
// Every later floor's steps rely on these having run.
#include "runtime/audio_renderer.h"
#include "runtime/auto_repeat.h"
#include "runtime/cpu_info.h"
#include "runtime/dsp_ipp.h"
#include "runtime/module_init.h"
#include "runtime/quick_timers.h"
#include "runtime/shared_libs.h"
#include "runtime/smoothing.h"
#include "runtime/sys_tools.h"
#include "runtime/vista_util.h"
#include "runtime/win_tools.h"
#include "vcl/vcl_modules.h"

namespace {
const TModuleStep kRuntimeModules[] = {
    {"Classes", &Classes_Init, &Classes_Fini},
    {"Forms", &Forms_Init, &Forms_Fini},
    {"FastcodeCPUID", &FastcodeCPUID_Init, &FastcodeCPUID_Fini},
    {"SysTools", &SysTools_Init, &SysTools_Fini},
    {"JQLibrary", &JQLibrary_Init, &JQLibrary_Fini},
    {"DSP_IPP", &DSP_IPP_Init, &DSP_IPP_Fini},
    {"DIBmp_AGG", &DIBmp_AGG_Init, &DIBmp_AGG_Fini},
    {"VistaUtil", &VistaUtil_Init, &VistaUtil_Fini},
    {"DSP_Smoothing", &DSP_Smoothing_Init, &DSP_Smoothing_Fini},
    {"SoundKernels", &SoundKernels_Init, &SoundKernels_Fini},
    {"WinTools", &WinTools_Init, &WinTools_Fini},
    {"QuickTimers", &QuickTimers_Init, &QuickTimers_Fini},
    {"AutoRepeat", &AutoRepeat_Init, &AutoRepeat_Fini},
};
}  // namespace

std::span<const TModuleStep> RuntimeModules() { return kRuntimeModules; }
