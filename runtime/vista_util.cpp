#include "runtime/vista_util.h"

bool VistaUtil_Init() { return true; }
void VistaUtil_Fini() {}
