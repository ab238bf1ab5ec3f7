// The platform state every window test starts from and leaves behind: the
// manual clock, no keys or buttons down, no windows, the default system
// parameters and no queued test input.
#pragma once

#include "win/clock.h"
#include "win/input.h"
#include "win/sysparams.h"
#include "win/testing_input.h"
#include "win/windowing.h"

namespace zt::test {

// Starts a test on a fresh platform with the manual clock.
inline void StartFreshPlatform() {
  zt::platform::Clock::SetManual(true);
  zt::platform::ResetInputState();
  zt::platform::ResetWindowingState();
  zt::platform::ResetSystemParameters();
  zt::testing::ClearPendingInput();
}

// Ends it: drops queued input and every window, and gives the clock back.
inline void EndFreshPlatform() {
  zt::testing::ClearPendingInput();
  zt::platform::ResetWindowingState();
  zt::platform::Clock::SetManual(false);
}

}  // namespace zt::test
