// The routines of runtime/win_tools.h that the forms use, for files that also
// include win/windowing.h: that header declares the window manager's
// UpdateLayeredWindow function, which runtime/win_tools.h has as a bound
// pointer of the same name, so one file cannot include both. These are the
// same functions, declared again (runtime/win_tools.h documents them).
#pragma once

#include "win/types.h"

class TWinControl;

// [any]
bool IsKeyDown(int Key);
// [any]
RECT GetWorkArea();
// [any]
bool GetMinimizeAnimation();
void SetMinimizeAnimation(bool On);
// [gui]
void DisableRedraw(TWinControl* Control);
void EnableRedraw(TWinControl* Control, UINT Flags);
void ProcessPaintMessages(int Count);
