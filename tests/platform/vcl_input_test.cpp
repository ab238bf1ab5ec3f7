// Mouse input of the component library through the test-input API: the
// control under the mouse by its client (hot) rectangle, double clicks from
// the window class, mouse enter and leave, cursors, and the origin of a
// mouse message in the shift state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/geometry.h"
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "win/clock.h"
#include "win/input.h"
#include "win/windowing.h"
#include "win/testing_input.h"

namespace {

using zt::testing::Button;

class VclInput : public ::testing::Test {
 protected:
  void SetUp() override {
    zt::platform::Clock::SetManual(true);
    zt::testing::ClearPendingInput();
    InitForms();
  }
  void TearDown() override {
    DoneForms();
    zt::testing::ClearPendingInput();
    zt::platform::ResetWindowingState();
    zt::platform::Clock::SetManual(false);
  }
  // A borderless form on the screen: its client area starts at (X, Y).
  static TForm* ShownForm(int X, int Y, int W, int H) {
    TForm* form = TForm::Create(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(X, Y, W, H);
    form->Show();
    Application->ProcessMessages();
    return form;
  }
  static void Pump() { Application->ProcessMessages(); }
};

// A windowless control that logs its mouse input and answers a hot
// rectangle of its own.
class Probe : public TControl {
 public:
  VCL_CREATE(Probe)
  explicit Probe(TComponent* AOwner) : TControl(AOwner) {}
  RECT Hot{0, 0, -1, -1};  // empty right/bottom below left/top: the bounds
  std::vector<std::string>* Log = nullptr;
  RECT ClientRect() const override { return Hot.right < Hot.left ? TControl::ClientRect() : Hot; }
  void Say(const std::string& What) {
    if (Log) Log->push_back(Name().empty() ? What : std::string(Name().begin(), Name().end()) + " " + What);
  }

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    Say("down " + std::to_string(Button) + " " + std::to_string(Shift.Bits()) + " " + std::to_string(X) + "," +
        std::to_string(Y));
  }
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_MOUSEENTER) Say("enter");
    if (Message.Msg == CM_MOUSELEAVE) Say("leave");
    TControl::Dispatch(Message);
  }
};

TEST_F(VclInput, TheControlUnderTheMouseIsFoundByItsHotRectangle) {
  TForm* form = ShownForm(40, 40, 200, 150);
  std::vector<std::string> log;
  auto* wide = Probe::Create(form);  // reaches 5 pixels beyond its bounds
  wide->SetBounds(50, 50, 20, 20);
  wide->Hot = RECT{-5, -5, 25, 25};
  wide->Log = &log;
  wide->SetParent(form);
  auto* narrow = Probe::Create(form);  // only its middle takes the mouse
  narrow->SetBounds(100, 50, 20, 20);
  narrow->Hot = RECT{5, 5, 15, 15};
  narrow->SetParent(form);

  const struct {
    POINT At;
    TControl* Want;
  } cases[] = {
      {{47, 55}, wide}, {{74, 74}, wide},     {{44, 55}, nullptr}, {{75, 55}, nullptr},
      {{102, 55}, nullptr}, {{107, 57}, narrow}, {{114, 64}, narrow}, {{115, 64}, nullptr},
  };
  for (const auto& k : cases) EXPECT_EQ(form->ControlAtPos(k.At, false), k.Want) << k.At.x << "," << k.At.y;

  // A press beyond the bounds but inside the hot rectangle reaches the control.
  const POINT s = form->ClientToScreen(POINT{47, 55});
  zt::testing::Click(s.x, s.y);
  Pump();
  EXPECT_NE(std::find(log.begin(), log.end(), "down 0 8 -3,5"), log.end());
  form->Free();
}

}  // namespace
