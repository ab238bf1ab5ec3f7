#include "runtime/dsp_ipp.h"

bool DSP_IPP_Init() { return true; }
void DSP_IPP_Fini() {}
bool DIBmp_AGG_Init() { return true; }
void DIBmp_AGG_Fini() {}
