// The shared animation timer of the font rasteriser library: one frame timer
// per process on which every GUI animation runs. Callbacks are object methods
// held as {code, object} pairs; the timer calls them on the thread that
// registered the first of them (the GUI thread), through that thread's
// message queue, so they keep running while a modal loop or a popup menu's
// own loop dispatches messages.
//
// Contract the callers rely on:
// - One tick at a time; a callback may remove itself, or add and remove
//   others, during a tick. A callback added during a tick first runs on the
//   next one; one removed during a tick is not called again.
// - FramesDue and ElapsedMs describe the tick in progress: FramesDue is the
//   number of whole frame periods of the platform clock since the previous
//   tick (at least 1, at most kMaxFramesDue; a longer stall drops the rest),
//   ElapsedMs the milliseconds they span.
// - The timer runs only while callbacks are registered; the first
//   registration after an idle time starts counting frames afresh.
#pragma once

#include <cstdint>

namespace glyvane {

// A parameterless object method: Code(Data) runs it. Two callbacks are the
// same when both parts are equal.
struct TAnimCallback {
  void (*Code)(void* Data);
  void* Data;
  friend bool operator==(const TAnimCallback& a, const TAnimCallback& b) {
    return a.Code == b.Code && a.Data == b.Data;
  }
};

// AddCallback results.
constexpr std::int32_t AnimNotRegistered = 0;
constexpr std::int32_t AnimRegistered = 1;
constexpr std::int32_t AnimAlreadyRegistered = 2;

// The longest stall one tick accounts for, in frames.
constexpr std::int32_t kMaxFramesDue = 32;
// The frame period until SetFrameInterval says otherwise, in ms.
constexpr std::int32_t kDefaultFrameIntervalMs = 16;

// Slot order is the contract; slots 0, 3 and 6 do nothing. No virtual
// destructor: the library owns the one object.
class ISharedAnimTimer {
 public:
  // [any] Does nothing.
  virtual void Reserved0() = 0;
  // [gui] Inside a callback: whole frames the current tick stands for.
  virtual std::int32_t FramesDue() = 0;
  // [gui] Inside a callback: milliseconds the current tick stands for.
  virtual std::int32_t ElapsedMs() = 0;
  // [any] Does nothing.
  virtual void Reserved3() = 0;
  // [gui] The frame period in ms (values below 1 count as 1); a running
  // timer switches at once.
  virtual void SetFrameInterval(std::int32_t Ms) = 0;
  // [gui] Stops the timer and forgets every callback; AddCallback returns
  // AnimNotRegistered until AcquireSharedAnimTimer is called again.
  virtual void Shutdown() = 0;
  // [any] Does nothing.
  virtual void Reserved6() = 0;
  // [gui] A form became visible: the next tick counts from now, so an
  // opening animation does not start with a jump.
  virtual void NotifyFormShown() = 0;
  // [gui] AnimRegistered, AnimAlreadyRegistered, or AnimNotRegistered (no
  // code, or after Shutdown, or when the tick window cannot be made).
  virtual std::int32_t AddCallback(const TAnimCallback& Callback) = 0;
  // [gui] True when the callback was registered.
  virtual bool RemoveCallback(const TAnimCallback& Callback) = 0;
  // [gui] True when at least one callback of this object was removed.
  virtual bool RemoveCallbacksOf(const void* Object) = 0;

 protected:
  ~ISharedAnimTimer() = default;
};

// AcquireSharedAnimTimer: the process's timer (made on the first call; a
// call after Shutdown brings it back into service). Never null.
using TAcquireSharedAnimTimer = ISharedAnimTimer* (*)();

}  // namespace glyvane
