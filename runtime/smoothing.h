#pragma once

bool DSP_Smoothing_Init();
void DSP_Smoothing_Fini();
