#include "runtime/sys_tools.h"

bool SysTools_Init() { return true; }
void SysTools_Fini() {}
