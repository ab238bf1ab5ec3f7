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
#include "win/gdi.h"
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

 public:
  std::vector<std::string>* FLog = nullptr;
  void Entered(TObject*) { FLog->push_back("form enter"); }
  void Left(TObject*) { FLog->push_back("form leave"); }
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

// A windowed control that logs like Probe and may change its window class.
class WinProbe : public TWinControl {
 public:
  VCL_CREATE(WinProbe)
  explicit WinProbe(TComponent* AOwner) : TWinControl(AOwner) {}
  std::vector<std::string>* Log = nullptr;
  bool NoDoubleClicks = false;
  HCURSOR ClassCursor = nullptr;
  bool OwnClassCursor = false;
  void Say(const std::string& What) {
    if (Log) Log->push_back(std::string(Name().begin(), Name().end()) + " " + What);
  }

 protected:
  void CreateParams(TCreateParams& Params) override {
    TWinControl::CreateParams(Params);
    if (NoDoubleClicks) Params.ClassStyle &= ~CS_DBLCLKS;
    if (OwnClassCursor) Params.ClassCursor = ClassCursor;
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    Say("down " + std::to_string(Button) + " " + std::to_string(Shift.Bits()));
  }
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_MOUSEENTER) Say("enter");
    if (Message.Msg == CM_MOUSELEAVE) Say("leave");
    TWinControl::Dispatch(Message);
  }
};

TEST_F(VclInput, TheWindowClassFollowsCreateParams) {
  TForm* form = ShownForm(40, 40, 300, 200);
  std::vector<std::string> log;
  auto* dbl = WinProbe::Create(form);
  dbl->SetName(u"dbl");
  dbl->SetBounds(10, 10, 50, 50);
  dbl->Log = &log;
  auto* plain = WinProbe::Create(form);
  plain->SetName(u"plain");
  plain->SetBounds(100, 10, 50, 50);
  plain->NoDoubleClicks = true;
  plain->Log = &log;
  auto* hand = WinProbe::Create(form);
  hand->SetName(u"hand");
  hand->SetBounds(10, 100, 50, 50);
  hand->OwnClassCursor = true;
  hand->ClassCursor = LoadCursorW(nullptr, IDC_HAND);
  auto* bare = WinProbe::Create(form);  // no class cursor: the cursor stays
  bare->SetName(u"bare");
  bare->SetBounds(100, 100, 50, 50);
  bare->OwnClassCursor = true;
  for (TControl* c : {dbl, plain, hand, bare}) c->SetParent(form);
  Pump();

  for (WinProbe* c : {dbl, plain}) {
    const POINT p = c->ClientToScreen(POINT{5, 5});
    zt::platform::Clock::AdvanceMs(1000);
    zt::testing::Click(p.x, p.y);
    zt::testing::Click(p.x, p.y);
    Pump();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"dbl enter", "dbl down 0 8", "dbl down 0 72", "dbl leave", "plain enter",
                                           "plain down 0 8", "plain down 0 8"}));

  const struct {
    WinProbe* Over;
    LPCWSTR Want;
  } cursors[] = {{hand, IDC_HAND}, {dbl, IDC_ARROW}, {bare, IDC_ARROW}, {hand, IDC_HAND}};
  for (const auto& k : cursors) {
    const POINT p = k.Over->ClientToScreen(POINT{5, 5});
    zt::testing::MoveMouse(p.x, p.y);
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, k.Want)) << std::string(k.Over->Name().begin(), k.Over->Name().end());
  }
  form->Free();
}

TEST_F(VclInput, EnterAndLeaveFollowTheMouseAcrossControlsAndWindows) {
  TForm* form = ShownForm(40, 40, 300, 200);
  form->SetName(u"form");
  std::vector<std::string> log;
  auto* a = Probe::Create(form);
  a->SetName(u"a");
  a->SetBounds(10, 10, 40, 40);
  auto* b = Probe::Create(form);
  b->SetName(u"b");
  b->SetBounds(60, 10, 40, 40);
  auto* w = WinProbe::Create(form);
  w->SetName(u"w");
  w->SetBounds(110, 10, 40, 40);
  for (TControl* c : {static_cast<TControl*>(a), static_cast<TControl*>(b), static_cast<TControl*>(w)}) c->SetParent(form);
  a->Log = b->Log = w->Log = &log;
  form->OnMouseEnter = TNotifyEvent::Bind<&VclInput::Entered>(this);
  form->OnMouseLeave = TNotifyEvent::Bind<&VclInput::Left>(this);
  FLog = &log;
  Pump();

  auto moveTo = [&](TControl* C, int X, int Y) {
    const POINT p = C->ClientToScreen(POINT{X, Y});
    zt::testing::MoveMouse(p.x, p.y);
    Pump();
  };
  moveTo(form, 5, 5);
  moveTo(form, 6, 5);  // no second enter
  moveTo(a, 5, 5);
  moveTo(b, 5, 5);
  moveTo(w, 5, 5);  // into a child window
  moveTo(form, 5, 150);
  zt::testing::MoveMouse(900, 900);  // off every window
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"form enter", "form leave", "a enter", "a leave", "b enter", "b leave",
                                           "w enter", "w leave", "form enter", "form leave"}));
  EXPECT_EQ(MouseControl(), nullptr);

  // While a control holds the capture only it is entered and left.
  log.clear();
  moveTo(a, 5, 5);
  zt::testing::PressButton(Button::Left);
  Pump();
  ASSERT_EQ(GetCaptureControl(), a);
  moveTo(b, 5, 5);
  moveTo(a, 6, 6);
  moveTo(b, 5, 5);
  zt::testing::ReleaseButton(Button::Left);
  Pump();
  moveTo(b, 6, 6);
  EXPECT_EQ(log, (std::vector<std::string>{"a enter", "a down 0 8 5,5", "a leave", "a enter", "a leave", "b enter"}));

  // A freed control is forgotten without a message.
  b->Free();
  EXPECT_EQ(MouseControl(), nullptr);
  form->Free();
}

TEST_F(VclInput, CursorsComeFromTheScreenTheControlUnderTheMouseOrTheWindow) {
  TForm* form = ShownForm(40, 40, 300, 200);
  auto* a = Probe::Create(form);
  a->SetBounds(10, 10, 40, 40);
  a->SetCursor(crHandPoint);
  a->SetParent(form);
  auto* b = Probe::Create(form);
  b->SetBounds(60, 10, 40, 40);
  b->SetParent(form);
  form->SetCursor(crIBeam);
  Pump();
  auto moveTo = [&](TControl* C) {
    const POINT p = C->ClientToScreen(POINT{5, 5});
    zt::testing::MoveMouse(p.x, p.y);
    Pump();
  };
  moveTo(a);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
  moveTo(b);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crIBeam)) << "a control without a cursor shows its parent's";

  // A control's new cursor shows at once while the mouse is over it; the
  // screen's cursor wins until it is back to crDefault.
  b->SetCursor(crSizeWE);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crSizeWE));
  a->SetCursor(crCross);  // not under the mouse
  EXPECT_EQ(GetCursor(), Screen->Cursors(crSizeWE));
  Screen->SetCursor(crHourGlass);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHourGlass));
  moveTo(a);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHourGlass));
  Screen->SetCursor(crDefault);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crCross));
  form->Free();
}

TEST_F(VclInput, MouseMessagesCarryTheirOriginInTheShiftState) {
  TForm* form = ShownForm(40, 40, 200, 150);
  std::vector<std::string> log;
  auto* p = Probe::Create(form);
  p->SetBounds(10, 10, 40, 40);
  p->Log = &log;
  p->SetParent(form);
  Pump();
  const POINT at = p->ClientToScreen(POINT{5, 5});
  const struct {
    LPARAM Extra;
    std::uint32_t Want;  // the origin bits
  } cases[] = {
      {0, 0},
      {static_cast<LPARAM>(0xFF515780), 0x80},   // touch
      {static_cast<LPARAM>(0xFF515700), 0x100},  // pen
      {static_cast<LPARAM>(0xFF515701), 0x300},  // pen with bit 0
      {static_cast<LPARAM>(0xFF525780), 0},      // no signature
  };
  for (const auto& k : cases) {
    log.clear();
    zt::platform::Clock::AdvanceMs(1000);
    zt::testing::SetInputExtraInfo(k.Extra);
    zt::testing::Click(at.x, at.y, Button::Right);
    Pump();
    std::vector<std::string> downs;
    for (auto& l : log)
      if (l.rfind("down", 0) == 0) downs.push_back(l);
    EXPECT_EQ(downs, (std::vector<std::string>{"down 1 " + std::to_string(0x10 | k.Want) + " 5,5"})) << k.Extra;
    EXPECT_EQ(ExtraInfoToShiftState(k.Extra).Bits(), k.Want);
  }
  zt::testing::SetInputExtraInfo(0);
  form->Free();
}

}  // namespace
