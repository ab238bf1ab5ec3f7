// The shared animation timer: a message-only window on the GUI thread with a
// window timer at the frame period. WM_TIMER comes through whichever loop is
// dispatching the thread's messages (the application's, a modal form's, a
// popup menu's), so animations never stall in a nested loop. Frames are
// counted on the platform clock, so a manually stepped clock gives exact,
// repeatable frame counts.
#include "glyvane/anim_timer.h"

#include <algorithm>
#include <vector>

#include "win/clock.h"
#include "win/kernel.h"
#include "win/messages.h"
#include "win/timers.h"
#include "win/windowing.h"

namespace glyvane {
namespace {

constexpr const char16_t* kWindowClass = u"GlyvaneAnimTimerWindow";
constexpr UINT_PTR kTimerId = 1;

LRESULT AnimTimerWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

class TSharedAnimTimer final : public ISharedAnimTimer {
 public:
  void Reserved0() override {}
  std::int32_t FramesDue() override { return FFramesDue; }
  std::int32_t ElapsedMs() override { return FElapsedMs; }
  void Reserved3() override {}

  void SetFrameInterval(std::int32_t Ms) override {
    Ms = std::max<std::int32_t>(Ms, 1);
    if (Ms == FIntervalMs) return;
    FIntervalMs = Ms;
    if (FRunning) {
      // Count the new period from the frame boundary already reached.
      SetTimer(FWindow, kTimerId, static_cast<UINT>(FIntervalMs), nullptr);
    }
  }

  void Shutdown() override {
    FShut = true;
    if (FInTick) {
      // Finished when the tick in progress returns.
      for (auto& c : FCallbacks) c.Code = nullptr;
      FDirty = true;
      return;
    }
    FCallbacks.clear();
    StopTicking();
    if (FWindow) {
      DestroyWindow(FWindow);
      FWindow = nullptr;
    }
    // The class names this library's window procedure: it must not outlive
    // the library, which the plug-in may unload and load again elsewhere.
    UnregisterClassW(kWindowClass, nullptr);
  }

  void Reserved6() override {}

  void NotifyFormShown() override { FBase = zt::platform::Clock::Now(); }

  std::int32_t AddCallback(const TAnimCallback& Callback) override {
    if (FShut || !Callback.Code) return AnimNotRegistered;
    if (std::find(FCallbacks.begin(), FCallbacks.end(), Callback) != FCallbacks.end()) return AnimAlreadyRegistered;
    if (!EnsureWindow()) return AnimNotRegistered;
    FCallbacks.push_back(Callback);
    if (!FRunning) StartTicking();
    return AnimRegistered;
  }

  bool RemoveCallback(const TAnimCallback& Callback) override {
    if (!Callback.Code) return false;
    auto it = std::find(FCallbacks.begin(), FCallbacks.end(), Callback);
    if (it == FCallbacks.end()) return false;
    Drop(it);
    return true;
  }

  bool RemoveCallbacksOf(const void* Object) override {
    bool any = false;
    for (auto it = FCallbacks.begin(); it != FCallbacks.end();) {
      if (it->Code && it->Data == Object) {
        any = true;
        it = Drop(it);
      } else {
        ++it;
      }
    }
    return any;
  }

  // Brings a shut-down timer back into service.
  void Revive() { FShut = false; }

  void Tick() {
    if (FInTick || !FRunning) return;  // a loop run from inside a callback does not tick again
    const std::int64_t now = zt::platform::Clock::Now();
    const std::int64_t period = static_cast<std::int64_t>(FIntervalMs) * 10'000;
    std::int64_t due = (now - FBase) / period;
    if (due < 1) return;  // woken before a whole frame has passed
    if (due > kMaxFramesDue) {
      due = kMaxFramesDue;
      FBase = now;
    } else {
      FBase += due * period;
    }
    FFramesDue = static_cast<std::int32_t>(due);
    FElapsedMs = FFramesDue * FIntervalMs;

    FInTick = true;
    // Entries added during the tick wait for the next one; removed ones are
    // emptied in place and swept afterwards, so indexes stay valid.
    const std::size_t count = FCallbacks.size();
    for (std::size_t i = 0; i < count && i < FCallbacks.size(); ++i) {
      const TAnimCallback c = FCallbacks[i];
      if (c.Code) c.Code(c.Data);
    }
    FInTick = false;
    FFramesDue = 0;
    FElapsedMs = 0;
    if (FDirty) {
      FDirty = false;
      std::erase_if(FCallbacks, [](const TAnimCallback& c) { return c.Code == nullptr; });
    }
    if (FShut) {
      Shutdown();
    } else if (FCallbacks.empty()) {
      StopTicking();
    }
  }

 private:
  std::vector<TAnimCallback>::iterator Drop(std::vector<TAnimCallback>::iterator it) {
    if (FInTick) {
      it->Code = nullptr;
      FDirty = true;
      return it + 1;
    }
    it = FCallbacks.erase(it);
    if (FCallbacks.empty()) StopTicking();
    return it;
  }

  bool EnsureWindow() {
    if (FWindow && IsWindow(FWindow)) return true;
    WNDCLASSW wc{};
    // A class left by an earlier load of this library names a procedure
    // that is gone.
    if (GetClassInfoW(nullptr, kWindowClass, &wc) && wc.lpfnWndProc != &AnimTimerWindowProc)
      UnregisterClassW(kWindowClass, nullptr);
    if (!GetClassInfoW(nullptr, kWindowClass, &wc)) {
      wc = WNDCLASSW{};
      wc.lpfnWndProc = &AnimTimerWindowProc;
      wc.lpszClassName = kWindowClass;
      RegisterClassW(&wc);
    }
    FWindow = CreateWindowExW(0, kWindowClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    FRunning = false;
    return FWindow != nullptr;
  }

  void StartTicking() {
    FBase = zt::platform::Clock::Now();
    FRunning = SetTimer(FWindow, kTimerId, static_cast<UINT>(FIntervalMs), nullptr) != 0;
  }

  void StopTicking() {
    if (FRunning && FWindow) KillTimer(FWindow, kTimerId);
    FRunning = false;
  }

  std::vector<TAnimCallback> FCallbacks;
  HWND FWindow = nullptr;
  std::int32_t FIntervalMs = kDefaultFrameIntervalMs;
  std::int64_t FBase = 0;  // clock ticks of the last frame boundary counted
  std::int32_t FFramesDue = 0;
  std::int32_t FElapsedMs = 0;
  bool FRunning = false;
  bool FInTick = false;
  bool FDirty = false;
  bool FShut = false;
};

TSharedAnimTimer& Timer() {
  static TSharedAnimTimer timer;
  return timer;
}

LRESULT AnimTimerWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_TIMER && WParam == kTimerId) {
    Timer().Tick();
    return 0;
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

}  // namespace
}  // namespace glyvane

extern "C" __attribute__((visibility("default"))) glyvane::ISharedAnimTimer* AcquireSharedAnimTimer() {
  glyvane::Timer().Revive();
  return &glyvane::Timer();
}
