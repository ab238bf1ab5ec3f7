#include "runtime/audio_renderer.h"

bool SoundKernels_Init() { return true; }
void SoundKernels_Fini() {}
