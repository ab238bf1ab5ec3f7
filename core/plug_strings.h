// Small text and number helpers of the plug-in core that the run-time
// library lacks: the registry form of a GUID and a 64-bit MulDiv on ints.
#pragma once

#include "vcl/system.h"
#include "win/types.h"

// [any] "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal.
UnicodeString PlugGuidToString(const GUID& Guid);
// [any] a x b / c with a 64-bit product, truncated toward zero; 0 when c is 0.
int MulDivInt(int a, int b, int c);
