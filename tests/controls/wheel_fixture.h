// The fixture of the value-control tests: a paint root with a window that
// hands wheel notches to the control under the cursor and takes the zoom and
// rotate gestures, a log of a selector's events, the shared animation timer
// in 16 ms frames and the platform clock stepped by hand, and input through
// the test-input API.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/selector.h"
#include "gui/quick_input.h"
#include "gui/quick_test_support.h"
#include "gui/touch_tools.h"
#include "win/input.h"
#include "win/testing_input.h"
#include "win/touch.h"

namespace zt::test {

class TWheelRoot : public TQuickCustomControl {
 public:
  explicit TWheelRoot(TComponent* AOwner) : TQuickCustomControl(AOwner) {
    Touch().SetInteractiveGestures(TInteractiveGestures{igZoom, igRotate, igTwoFingerTap});
  }
  VCL_CREATE(TWheelRoot)
  void Paint() override {
    if (TDIB* d = QuickCanvasOf(this)->DIB) d->FillRectAlpha(RECT{0, 0, Width(), Height()}, 0xFF808080, 256);
  }
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_MOUSEWHEEL && RouteWheelToControlAtCursor(this, Message, false)) return;
    TQuickCustomControl::WndProc(Message);
  }
};

// What a selector told its owner, in order: "change V" and "release".
struct TEventLog {
  std::vector<std::string> Events;
  void Attach(TCustomSelector* S) {
    S->OnChange = TNotifyEvent::Bind<&TEventLog::Changed>(this);
    S->OnRelease = TNotifyEvent::Bind<&TEventLog::Released>(this);
  }
  void Changed(TObject* Sender) {
    Events.push_back("change " + std::to_string(static_cast<TCustomSelector*>(Sender)->Value()));
  }
  void Released(TObject*) { Events.push_back("release"); }
  int Count(const std::string& E) const { return static_cast<int>(std::count(Events.begin(), Events.end(), E)); }
};

// A root of 200 x 200 at (100, 100) on the screen; controls are placed in it.
class ValueControlTest : public QuickTest {
 protected:
  static constexpr int kRootX = 100, kRootY = 100;
  void SetUp() override {
    QuickTest::SetUp();
    zt::platform::ResetInputState();
    zt::platform::ResetTouchState();
    zt::testing::ClearPendingInput();
    if (TouchEngine()) TouchEngine()->Reset();
    FInterval = AnimFrameInterval;
    SetAnimFrameInterval(16);
    ASSERT_NE(AcquireAnimTimer(), nullptr);
    Root = TWheelRoot::Create(nullptr);
    Root->SetBounds(kRootX, kRootY, 200, 200);
    SetPaintRoot(Root, true);
    Root->HandleNeeded();
    ShowWindow(Root->Handle(), SW_SHOW);
    SetActiveWindow(Root->Handle());
    SetFocus(Root->Handle());
    Pump();
    FShown = zt::platform::ShowCursorCount();
  }
  void TearDown() override {
    zt::testing::ClearPendingInput();
    if (Root) Root->Free();
    ReleaseAnimTimer();
    SetAnimFrameInterval(FInterval);
    zt::platform::ResetInputState();
    QuickTest::TearDown();
  }

  template <typename T>
  T* Add(T* Control, int L, int T_, int W, int H) {
    return Place(static_cast<TWinControl*>(Root), Control, L, T_, W, H);
  }

  // The screen point of a control's client point.
  static POINT At(TControl* C, int X, int Y) { return C->ClientToScreen(POINT{X, Y}); }
  static void MoveTo(POINT P) {
    zt::testing::MoveMouse(P.x, P.y);
    Pump();
  }
  // Moves the cursor by (DX, DY) from where it is.
  static void MoveBy(int DX, int DY) {
    POINT p{};
    GetCursorPos(&p);
    MoveTo(POINT{p.x + DX, p.y + DY});
  }
  static void Press(zt::testing::Button B = zt::testing::Button::Left) {
    zt::testing::PressButton(B);
    Pump();
  }
  static void Release(zt::testing::Button B = zt::testing::Button::Left) {
    zt::testing::ReleaseButton(B);
    Pump();
  }
  static void Key(int VKey, bool Down) {
    if (Down)
      zt::testing::KeyDown(VKey);
    else
      zt::testing::KeyUp(VKey);
    Pump();
  }
  static void Notch(int Delta) {
    zt::testing::Wheel(Delta);
    Pump();
  }
  // The manual clock: Ms milliseconds, one at a time, handling what falls due.
  static void Advance(int Ms) {
    for (int i = 0; i < Ms; ++i) {
      zt::platform::Clock::AdvanceMs(1);
      Pump();
    }
  }
  static void Frames(int N) { Advance(16 * N); }

  TWheelRoot* Root = nullptr;
  int FShown = 0;
  int FInterval = 16;
};

}  // namespace zt::test
