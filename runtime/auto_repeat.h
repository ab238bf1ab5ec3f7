// The one shared timer behind the auto-repeat of held buttons, scroll bars
// and wheels: a press starts it with a first delay, and its handler may change
// the interval for the faster repeat that follows. Only one control repeats
// at a time, so one timer serves them all; it is made on first use and freed
// when the module is finalized.
#pragma once

#include "vcl/delegate.h"

// [gui] Sets the shared timer's interval and handler and enables it.
void StartAutoRepeat(int Interval, const TNotifyEvent& Handler);
// [gui] Disables the shared timer when Handler (same object and method) is
// its handler; true when it was.
bool StopAutoRepeat(const TNotifyEvent& Handler);
// [gui] Disables the shared timer when its handler belongs to Obj, whatever
// the method (for destructors); true when it did.
bool StopAutoRepeatFor(const void* Obj);

// [gui] Module steps of the shared auto-repeat timer.
bool AutoRepeat_Init();
void AutoRepeat_Fini();
