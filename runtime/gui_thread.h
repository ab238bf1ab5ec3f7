// The GUI thread: the thread that loads the plug-in (starts the module
// tables) and runs its windows and its timers' callbacks. The [gui] entry
// points of the plug-in core, the GUI framework and the controls check it in
// debug builds with ZT_ASSERT_GUI().
#pragma once

#include <cassert>

// [any] True on the GUI thread, and on every thread while no module runs
// (before the load and after the unload nothing is bound to a thread).
bool IsGuiThread();

// Debug builds stop when a [gui] entry point runs on another thread.
#define ZT_ASSERT_GUI() assert(IsGuiThread())
