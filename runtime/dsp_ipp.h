#pragma once

bool DSP_IPP_Init();
void DSP_IPP_Fini();
bool DIBmp_AGG_Init();
void DIBmp_AGG_Fini();
