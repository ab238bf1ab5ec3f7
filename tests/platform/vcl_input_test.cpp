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
#include "vcl/touch_manager.h"
#include "vcl_test_support.h"
#include "win/clock.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/testing_input.h"
#include "win/touch.h"
#include "win/windowing.h"

namespace {

using zt::test::Place;
using zt::test::ShownForm;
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
  static void Pump() { Application->ProcessMessages(); }

 public:
  std::vector<std::string>* FLog = nullptr;
  void Entered(TObject*) { FLog->push_back("form enter"); }
  void Left(TObject*) { FLog->push_back("form leave"); }
};

// A control that logs its presses, enters and leaves, by its name.
template <typename Base>
class Logging : public Base {
 public:
  explicit Logging(TComponent* AOwner) : Base(AOwner) {}
  std::vector<std::string>* Log = nullptr;
  void Say(const std::string& What) {
    const UnicodeString& n = this->Name();
    if (Log) Log->push_back(n.empty() ? What : std::string(n.begin(), n.end()) + " " + What);
  }

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    Say("down " + std::to_string(Button) + " " + std::to_string(Shift.Bits()) + " " + std::to_string(X) + "," +
        std::to_string(Y));
  }
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_MOUSEENTER) Say("enter");
    if (Message.Msg == CM_MOUSELEAVE) Say("leave");
    Base::Dispatch(Message);
  }
};

// A windowless one that may answer a hot rectangle of its own.
class Probe : public Logging<TControl> {
 public:
  VCL_CREATE(Probe)
  explicit Probe(TComponent* AOwner) : Logging(AOwner) {}
  RECT Hot{0, 0, -1, -1};  // empty right/bottom below left/top: the bounds
  RECT ClientRect() const override { return Hot.right < Hot.left ? TControl::ClientRect() : Hot; }
};

// A windowed one that may change its window class.
class WinProbe : public Logging<TWinControl> {
 public:
  VCL_CREATE(WinProbe)
  explicit WinProbe(TComponent* AOwner) : Logging(AOwner) {}
  bool NoDoubleClicks = false;
  HCURSOR ClassCursor = nullptr;
  bool OwnClassCursor = false;

 protected:
  void CreateParams(TCreateParams& Params) override {
    TWinControl::CreateParams(Params);
    if (NoDoubleClicks) Params.ClassStyle &= ~CS_DBLCLKS;
    if (OwnClassCursor) Params.ClassCursor = ClassCursor;
  }
};

TEST_F(VclInput, TheControlUnderTheMouseIsFoundByItsHotRectangle) {
  TForm* form = ShownForm(40, 40, 200, 150);
  std::vector<std::string> log;
  auto* wide = Place<Probe>(form, 50, 50, 20, 20);  // reaches 5 pixels beyond its bounds
  wide->Hot = RECT{-5, -5, 25, 25};
  wide->Log = &log;
  auto* narrow = Place<Probe>(form, 100, 50, 20, 20);  // only its middle takes the mouse
  narrow->Hot = RECT{5, 5, 15, 15};

  const struct {
    POINT At;
    TControl* Want;
  } cases[] = {
      {{47, 55}, wide},     {{74, 74}, wide},    {{44, 55}, nullptr}, {{75, 55}, nullptr},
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

TEST_F(VclInput, TheWindowClassFollowsCreateParams) {
  TForm* form = ShownForm(40, 40, 300, 200);
  std::vector<std::string> log;
  // The window is made when the control is placed: the window class is
  // chosen before.
  auto make = [&](const char16_t* Name, int X, int Y, bool Double, bool OwnCursor, HCURSOR Cursor) {
    auto* c = WinProbe::Create(form);
    c->SetName(Name);
    c->NoDoubleClicks = !Double;
    c->OwnClassCursor = OwnCursor;
    c->ClassCursor = Cursor;
    c->Log = &log;
    c->SetBounds(X, Y, 50, 50);
    c->SetParent(form);
    return c;
  };
  WinProbe* dbl = make(u"dbl", 10, 10, true, false, nullptr);
  WinProbe* plain = make(u"plain", 100, 10, false, false, nullptr);
  WinProbe* hand = make(u"hand", 10, 100, true, true, LoadCursorW(nullptr, IDC_HAND));
  WinProbe* bare = make(u"bare", 100, 100, true, true, nullptr);  // no class cursor: the cursor stays
  Pump();
  log.clear();

  for (WinProbe* c : {dbl, plain}) {
    const POINT p = c->ClientToScreen(POINT{5, 5});
    zt::platform::Clock::AdvanceMs(1000);
    zt::testing::Click(p.x, p.y);
    zt::testing::Click(p.x, p.y);
    Pump();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"dbl enter", "dbl down 0 8 5,5", "dbl down 0 72 5,5", "dbl leave",
                                           "plain enter", "plain down 0 8 5,5", "plain down 0 8 5,5"}));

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
  auto* a = Place<Probe>(form, 10, 10, 40, 40, u"a");
  auto* b = Place<Probe>(form, 60, 10, 40, 40, u"b");
  auto* w = Place<WinProbe>(form, 110, 10, 40, 40, u"w");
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
  auto* a = Place<Probe>(form, 10, 10, 40, 40);
  a->SetCursor(crHandPoint);
  auto* b = Place<Probe>(form, 60, 10, 40, 40);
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
  auto* p = Place<Probe>(form, 10, 10, 40, 40);
  p->Log = &log;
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

TEST_F(VclInput, TheDragTargetIsTheWindowlessChildOrTheControlOfTheWindowThere) {
  TForm* form = ShownForm(40, 40, 300, 200);
  auto* enabled = Place<Probe>(form, 10, 10, 40, 40);
  auto* disabled = Place<Probe>(form, 60, 10, 40, 40);
  disabled->SetEnabled(false);
  auto* panel = Place<TWinControl>(form, 110, 10, 80, 80);
  // A window of no control inside the panel.
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = u"ZtForeignChild";
  RegisterClassW(&wc);
  HWND foreign = CreateWindowExW(0, u"ZtForeignChild", u"", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, panel->Handle(),
                                 nullptr, nullptr, nullptr);
  ASSERT_NE(foreign, nullptr);
  const struct {
    TControl* In;
    POINT At;
    bool AllowDisabled;
    TControl* Want;
  } cases[] = {
      {enabled, {5, 5}, false, enabled}, {disabled, {5, 5}, false, form}, {disabled, {5, 5}, true, disabled},
      {panel, {50, 50}, false, panel},   {panel, {15, 15}, false, panel},  // over the foreign window
  };
  for (const auto& k : cases)
    EXPECT_EQ(FindDragTarget(k.In->ClientToScreen(k.At), k.AllowDisabled), k.Want) << k.At.x << " " << k.AllowDisabled;
  EXPECT_EQ(FindVCLWindow(panel->ClientToScreen(POINT{15, 15})), panel);
  EXPECT_EQ(FindDragTarget(POINT{900, 900}, true), nullptr);
  DestroyWindow(foreign);
  UnregisterClassW(u"ZtForeignChild", nullptr);
  form->Free();
}

// What the stock controls' events report, by the sender's name.
class EventLog : public TObject {
 public:
  std::vector<std::string> Lines;
  void Add(const char* What, TObject* Sender) {
    const UnicodeString& n = static_cast<TComponent*>(Sender)->Name();
    Lines.push_back(std::string(What) + " " + std::string(n.begin(), n.end()));
  }
  void OnClick(TObject* Sender) { Add("click", Sender); }
  void OnDblClick(TObject* Sender) { Add("dblclick", Sender); }
  void OnEnter(TObject* Sender) { Add("enter", Sender); }
  void OnLeave(TObject* Sender) { Add("leave", Sender); }
};

TEST_F(VclInput, ARealWindowGetsDoubleClicksEnterLeaveAndCursors) {
  TForm* form = ShownForm(40, 40, 300, 200);
  form->SetName(u"form");
  EventLog events;
  form->OnClick = TNotifyEvent::Bind<&EventLog::OnClick>(&events);
  form->OnDblClick = TNotifyEvent::Bind<&EventLog::OnDblClick>(&events);
  TControl* hand = Place<TControl>(form, 10, 10, 40, 40, u"hand");
  hand->SetCursor(crHandPoint);
  TControl* beam = Place<TControl>(form, 60, 10, 40, 40, u"beam");
  beam->SetCursor(crIBeam);
  for (TControl* c : {hand, beam}) {
    c->OnMouseEnter = TNotifyEvent::Bind<&EventLog::OnEnter>(&events);
    c->OnMouseLeave = TNotifyEvent::Bind<&EventLog::OnLeave>(&events);
  }
  Pump();

  // Two clicks on the form's own area within the double-click time.
  const POINT free = form->ClientToScreen(POINT{150, 150});
  zt::testing::Click(free.x, free.y);
  zt::platform::Clock::AdvanceMs(200);
  zt::testing::Click(free.x, free.y);
  Pump();
  EXPECT_EQ(events.Lines, (std::vector<std::string>{"click form", "dblclick form"}));

  // Across the two controls and out again: each is entered and left, and
  // the cursor follows.
  events.Lines.clear();
  struct Step {
    TControl* Over;
    LPCWSTR Cursor;
  };
  for (const Step& k : {Step{hand, IDC_HAND}, Step{beam, IDC_IBEAM}, Step{form, IDC_ARROW}}) {
    const POINT p = k.Over == form ? free : k.Over->ClientToScreen(POINT{20, 20});
    zt::testing::MoveMouse(p.x, p.y);
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, k.Cursor));
  }
  EXPECT_EQ(events.Lines, (std::vector<std::string>{"enter hand", "leave hand", "enter beam", "leave beam"}));
  form->Free();
}

// The gestures a control's handler got.
class GestureLog : public TObject {
 public:
  std::vector<TGestureEventInfo> Seen;
  void OnGesture(TObject*, const TGestureEventInfo& Info, bool& Handled) {
    Seen.push_back(Info);
    Handled = true;
  }
};

TEST_F(VclInput, SystemGesturesReachTheControlUnderThemAsTheWindowConfiguredThem) {
  TForm* form = ShownForm(40, 40, 300, 200);
  TControl* pad = Place<TControl>(form, 10, 10, 100, 100);
  GestureLog log;
  pad->OnGesture = TGestureEvent::Bind<&GestureLog::OnGesture>(&log);
  auto gesture = [&](DWORD Id, DWORD Flags, POINT Client, ULONGLONG Args) {
    GESTUREINFO g{};
    g.dwID = Id;
    g.dwFlags = Flags;
    const POINT s = pad->ClientToScreen(Client);
    g.ptsLocation = POINTS{static_cast<SHORT>(s.x), static_cast<SHORT>(s.y)};
    g.ullArguments = Args;
    zt::testing::Gesture(g);
    Pump();
  };
  gesture(GID_PAN, GF_BEGIN, POINT{20, 30}, 0);
  ASSERT_EQ(log.Seen.size(), 1u);
  EXPECT_EQ(log.Seen[0].GestureID, igiPan);
  EXPECT_EQ(log.Seen[0].Location, (POINT{20, 30}));
  EXPECT_TRUE(log.Seen[0].Flags.Contains(gfBegin));
  // The window asked the system for what the form takes.
  const auto config = zt::platform::GestureConfigOf(form->Handle());
  ASSERT_EQ(config.size(), 5u);
  EXPECT_EQ(config[1].dwID, GID_PAN);
  EXPECT_EQ(config[1].dwWant & GC_PAN, GC_PAN);
  EXPECT_EQ(zt::platform::OpenGestureInfoHandles(), 0);

  // Press and tap: the second finger's place comes as an offset.
  gesture(GID_PRESSANDTAP, GF_BEGIN, POINT{40, 50}, (ULONGLONG{0xFFFD} << 16) | 5);
  ASSERT_EQ(log.Seen.size(), 2u);
  EXPECT_EQ(log.Seen[1].GestureID, igiPressAndTap);
  EXPECT_EQ(log.Seen[1].TapLocation, (POINT{45, 47}));

  // A form that takes no pan blocks it when the gesture begins: the control
  // never sees it.
  form->Touch().SetInteractiveGestures(TInteractiveGestures{igZoom});
  gesture(GID_PAN, GF_BEGIN, POINT{20, 30}, 0);
  EXPECT_EQ(log.Seen.size(), 2u);
  EXPECT_EQ(zt::platform::OpenGestureInfoHandles(), 0);
  form->Free();
}

}  // namespace
