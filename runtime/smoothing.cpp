#include "runtime/smoothing.h"

bool DSP_Smoothing_Init() { return true; }
void DSP_Smoothing_Fini() {}
