// The GUI thread: the thread that loaded the plug-in and runs its windows and
// timers' callbacks. The GUI module's first start-up step records it; debug
// builds check it at the entry points tagged [gui] of the GUI framework and
// the controls (ZT_ASSERT_GUI_THREAD), release builds check nothing.
#pragma once

#include <cassert>

namespace zt::gui {

// [loading thread] Records the calling thread as the GUI thread.
void SetGuiThread();
// [loading thread] Forgets it (the module's finalisation).
void ClearGuiThread();
// [any] True on the GUI thread, and on every thread while none is recorded
// (code run before the modules start, or after they stop).
bool OnGuiThread();

}  // namespace zt::gui

#ifdef NDEBUG
#define ZT_ASSERT_GUI_THREAD() ((void)0)
#else
#define ZT_ASSERT_GUI_THREAD() assert(::zt::gui::OnGuiThread())
#endif
