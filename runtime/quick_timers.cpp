#include "runtime/quick_timers.h"

bool QuickTimers_Init() { return true; }
void QuickTimers_Fini() {}
