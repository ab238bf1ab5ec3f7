// The Windows subset as one include, as the system's code would include the
// platform's own header.
#pragma once

#include "win/clock.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/messages.h"
#include "win/paint.h"
#include "win/registry.h"
#include "win/timers.h"
#include "win/types.h"
#include "win/windowing.h"
