#include "runtime/win_tools.h"

bool WinTools_Init() { return true; }
void WinTools_Fini() {}
