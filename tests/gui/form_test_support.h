// Fixtures of the form tests: one monitor of 1920 x 1080 whose work area
// ends 40 pixels above the bottom, forms made and freed by the fixture, and
// the animation timer on the manual clock.
#pragma once

#include <vector>

#include "graphics/anim_timer.h"
#include "graphics/gui_settings.h"
#include "gui/custom_frame_form.h"
#include "quick_test_support.h"
#include "win/input.h"
#include "win/testing_input.h"

namespace zt::test {

inline const std::vector<zt::platform::MonitorSetup> kOneMonitor{{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}};
inline const std::vector<zt::platform::MonitorSetup> kTwoMonitors{{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}},
                                                                  {RECT{1920, 0, 3840, 1080},
                                                                   RECT{1920, 0, 3840, 1080}}};

class FormTest : public QuickTest {
 protected:
  void SetUp() override {
    QuickTest::SetUp();
    zt::platform::SetMonitors(&kOneMonitor);
    FInterval = AnimFrameInterval;
    FLevel = AnimationLevel;
    SetAnimFrameInterval(16);
  }
  void TearDown() override {
    for (auto it = FForms.rbegin(); it != FForms.rend(); ++it) (*it)->Free();
    FForms.clear();
    Pump();
    ReleaseAnimTimer();
    SetAnimFrameInterval(FInterval);
    AnimationLevel = FLevel;
    zt::platform::SetMonitors(nullptr);
    zt::platform::ResetInputState();
    zt::testing::ClearPendingInput();
    QuickTest::TearDown();
  }
  // A form of class T owned by the application (freed by the fixture), at
  // (X, Y) with size W x H, with a window.
  template <typename T>
  T* Make(int X, int Y, int W, int H, TWinControl* Parent = nullptr) {
    T* f = T::Create(Application);
    FForms.push_back(f);
    if (Parent) f->SetParent(Parent);
    f->SetBounds(X, Y, W, H);
    f->HandleNeeded();
    return f;
  }
  // One 16 ms frame of the animation timer, N times.
  static void Frames(int N) {
    for (int i = 0; i < N; ++i) {
      zt::platform::Clock::AdvanceMs(16);
      Pump();
    }
  }
  static LRESULT HitTestAt(TWinControl* Form, int WindowX, int WindowY) {
    RECT w{};
    GetWindowRect(Form->Handle(), &w);
    return SendMessageW(Form->Handle(), WM_NCHITTEST, 0,
                        MAKELPARAM(static_cast<WORD>(w.left + WindowX), static_cast<WORD>(w.top + WindowY)));
  }
  std::vector<TCustomForm*> FForms;
  int FInterval = 16;
  int FLevel = 2;
};

}  // namespace zt::test
