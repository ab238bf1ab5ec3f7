#pragma once

bool SoundKernels_Init();
void SoundKernels_Fini();
