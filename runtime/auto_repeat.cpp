#include "runtime/auto_repeat.h"

bool AutoRepeat_Init() { return true; }
void AutoRepeat_Fini() {}
