#pragma once

bool WinTools_Init();
void WinTools_Fini();
