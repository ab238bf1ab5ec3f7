#include "runtime/cpu_info.h"

bool FastcodeCPUID_Init() { return true; }
void FastcodeCPUID_Fini() {}
