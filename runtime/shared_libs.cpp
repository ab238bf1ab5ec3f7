#include "runtime/shared_libs.h"

bool JQLibrary_Init() { return true; }
void JQLibrary_Fini() {}

HMODULE LoadSharedLibrary(const UnicodeString& Name, bool X64) { return nullptr; }
UnicodeString GetSharedDLLPath() { return {}; }
