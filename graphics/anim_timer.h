// The system's way to the shared animation timer of the font rasteriser
// library: every fade, smoothing, inertia and effect of the GUI registers an
// object method here, steps its value toward its target on each tick and
// removes itself once settled; every destructor of an animated object calls
// RemoveAnimCallbacksOf. The timer calls back on the GUI thread, one tick at
// a time, and tolerates callbacks removing themselves or others meanwhile.
//
// Life: no timer until the first AddAnimCallback acquires it; the frame
// interval is known from start-up and handed to the timer as soon as it is
// acquired; ReleaseAnimTimer shuts it down at unload.
#pragma once

#include <cstdint>

#include "glyvane/anim_timer.h"
#include "vcl/delegate.h"

// An animation callback: a parameterless object method.
//   AddAnimCallback(TAnimEvent::Bind<&TMyButton::FadeTick>(this), false);
using TAnimEvent = TEvent<void()>;

// The frame period in ms handed to the timer, and the share of the remaining
// distance a smoothed value covers per frame.
extern std::int32_t AnimFrameInterval;
extern float SmoothingCoefficient;

// [gui] Where AcquireAnimTimer gets the timer from (tests
// hand over a fake). Null, and after ReleaseAnimTimer: the export bound by
// the font library's binding, loading the library when needed.
void SetAcquireSharedAnimTimer(glyvane::TAcquireSharedAnimTimer Proc);

// [gui] The timer, acquiring it when needed; null when the library offers none.
glyvane::ISharedAnimTimer* AcquireAnimTimer();
// [gui] The timer when it has been acquired, else null (no acquisition).
glyvane::ISharedAnimTimer* SharedAnimTimer();

// [gui] Registers Callback; with RunNow it also runs once at once unless it
// was registered already. True when it is (or was already) registered.
bool AddAnimCallback(const TAnimEvent& Callback, bool RunNow);
// [gui] False, acquiring nothing, when no timer was acquired; else whether
// the callback was registered.
bool RemoveAnimCallback(const TAnimEvent& Callback);
// [gui] False without a timer; else whether a callback of Object was removed.
bool RemoveAnimCallbacksOf(const void* Object);

// [gui] Stores the frame interval, hands it to an acquired timer and
// recomputes SmoothingCoefficient from the "Smoothing factor" setting.
void SetAnimFrameInterval(std::int32_t Milliseconds);

// [gui] Inside a callback, the tick in progress: whole frames and milliseconds
// it stands for (0 without a timer).
std::int32_t AnimFramesDue();
std::int32_t AnimElapsedMs();
// [gui] Inside a callback, the factor by which a remaining distance shrinks in
// this tick so that 1 % remains after TimeConstantMs; 0 for a time constant
// not above 0.
double AnimDecayFactor(double TimeConstantMs);

// [gui] Shuts an acquired timer down and forgets it.
void ReleaseAnimTimer();

// [gui] Module steps of AnimTimer: Init sets the frame interval
// from the display's frame period; Fini releases the timer.
bool AnimTimer_Init();
void AnimTimer_Fini();
