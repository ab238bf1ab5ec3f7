// The graphics subsystem's module steps, in the order they must start (after
// the runtime's): the pixel kernels and their tables, then the surfaces.
#pragma once

#include <span>

#include "runtime/module_init.h"

// [gui] The steps; the plug-in's module table runs them after the
// runtime's.
std::span<const TModuleStep> GraphicsModules();

// [gui] Module steps of DIBKernels: chooses the fill kernel and
// builds the start-up tables.
bool DIBKernels_Init();
void DIBKernels_Fini();
