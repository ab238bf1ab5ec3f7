#pragma once

bool VistaUtil_Init();
void VistaUtil_Fini();
