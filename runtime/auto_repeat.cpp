/*
 * Hands one lazily created TQuickTimer to whichever control started last; a stop request acts only
 * while the timer still carries the caller's handler or object.
 */
#include "runtime/auto_repeat.h"

#include "runtime/quick_timers.h"

namespace {
TQuickTimer* g_repeatTimer = nullptr;
}  // namespace

void StartAutoRepeat(int Interval, const TNotifyEvent& Handler) {
  if (!g_repeatTimer) {
    g_repeatTimer = TQuickTimer::Create(nullptr);
    g_repeatTimer->SetNoOverflow(true);
  }
  g_repeatTimer->SetInterval(Interval);
  g_repeatTimer->SetOnTimer(Handler);
  g_repeatTimer->SetEnabled(true);
}

bool StopAutoRepeat(const TNotifyEvent& Handler) {
  // A caller whose handler has been replaced gets false, and the newer control's repeat keeps
  // running.
  if (!g_repeatTimer || !(g_repeatTimer->OnTimer() == Handler)) return false;
  g_repeatTimer->SetEnabled(false);
  return true;
}

bool StopAutoRepeatFor(const void* Obj) {
  if (!g_repeatTimer || !g_repeatTimer->OnTimer().IsOf(Obj)) return false;
  g_repeatTimer->SetEnabled(false);
  return true;
}

bool AutoRepeat_Init() { return true; }

void AutoRepeat_Fini() { FreeAndNil(g_repeatTimer); }
