// Input routing of the quick controls through the test-input API: clicks
// through controls that are not Solid, a press ended when the capture is
// taken, context menus only for the control pressed last, the wheel handed to
// the control under the cursor, and the weak capture and right-press records.
#include <gtest/gtest.h>

#include <string>

#include "gui/quick_input.h"
#include "quick_test_support.h"
#include "win/drop_files.h"
#include "win/testing_input.h"

namespace {

using namespace zt::test;
using zt::testing::Click;

// Logs the presses, releases, wheel turns and context menus it gets.
template <typename Base>
class TInputLog : public TColorControl<Base> {
 public:
  explicit TInputLog(TComponent* AOwner) : TColorControl<Base>(AOwner) {}
  VCL_CREATE(TInputLog)
  std::vector<POINT> Downs, Ups;
  int Wheels = 0, Menus = 0;

 protected:
  // Notes a press of whichever button, and leaves out the base class so that nothing else happens
  // on it.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override { Downs.push_back(POINT{X, Y}); }
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    // Releases of the other buttons are left out, so Ups holds just the ends of left presses.
    if (Button == mbLeft) Ups.push_back(POINT{X, Y});
  }
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) override {
    ++Wheels;
    // True marks the turn as handled; the wheel test below reads this as a message result of 1.
    return true;
  }
  void DoContextPopup(POINT MousePos, bool& Handled) override {
    ++Menus;
    // Marking the menu as handled ends the search for one, so no real menu opens and holds up the
    // test.
    Handled = true;
  }
};
using TGraphicLog = TInputLog<TQuickGraphicControl>;
using TCustomLog = TInputLog<TQuickCustomControl>;

class QuickInput : public QuickTest {
 protected:
  void SetUp() override {
    QuickTest::SetUp();
    // Capture, cursor and queued input are shared by the program, so leftovers of an earlier test
    // would change where the next click goes.
    zt::platform::ResetWindowingState();
    zt::testing::ClearPendingInput();
  }
  void TearDown() override {
    // A test that stops early may leave its extra info set, and later presses would then still
    // look like touch.
    zt::testing::SetInputExtraInfo(0);
    zt::testing::ClearPendingInput();
    QuickTest::TearDown();
  }
};

TEST_F(QuickInput, AWindowedControlThatIsNotSolidLetsTheClickReachTheWindowBelow) {
  for (bool solid : {true, false}) {
    TColorCustom* root = MakeRoot(200, 100, 100, 100);
    auto* below = Place(root, TCustomLog::Create(root), 10, 10, 50, 50);
    auto* above = Place(root, TCustomLog::Create(root), 20, 20, 50, 50);
    above->SetSolid(solid);
    // HTTRANSPARENT makes the system go on to the window below. The point is in screen
    // coordinates, as this message has it.
    EXPECT_EQ(above->Perform(WM_NCHITTEST, 0, MAKELPARAM(230, 130)), solid ? HTCLIENT : HTTRANSPARENT);
    Click(230, 130);
    zt::testing::PumpMessages();
    EXPECT_EQ(above->Downs.size(), solid ? 1u : 0u);
    ASSERT_EQ(below->Downs.size(), solid ? 0u : 1u);
    if (!solid) {
      // 230 less the root's 200 and the control's 10 is 20, and 130 less 100 and 10 is 20 as well:
      // the click arrives in the coordinates of the control that gets it.
      EXPECT_EQ(below->Downs[0], (POINT{20, 20}));
    }
    root->Free();
  }
}

TEST_F(QuickInput, AWindowlessControlThatIsNotSolidLetsTheClickReachTheControlBehind) {
  for (bool solid : {true, false}) {
    TColorCustom* root = MakeRoot(200, 100, 100, 100);
    auto* behind = Place(root, TGraphicLog::Create(root), 10, 10, 50, 50);
    auto* front = Place(root, TGraphicLog::Create(root), 20, 20, 50, 50);
    front->SetSolid(solid);
    // Here the point is in the control's own coordinates. The answer 0 sends the parent on to the
    // control behind, since a windowless control has no window to pass over.
    EXPECT_EQ(front->Perform(CM_HITTEST, 0, MAKELPARAM(5, 5)), solid ? 1 : 0);
    Click(230, 130);
    zt::testing::PumpMessages();
    EXPECT_EQ(front->Downs.size(), solid ? 1u : 0u);
    EXPECT_EQ(behind->Downs.size(), solid ? 0u : 1u);
    root->Free();
  }
}

TEST_F(QuickInput, APressEndsWhenAnotherWindowTakesTheCapture) {
  TColorCustom* root = MakeRoot(200, 100, 100, 100);
  auto* c = Place(root, TCustomLog::Create(root), 10, 10, 50, 50);
  auto* other = Place(root, TCustomLog::Create(root), 60, 60, 20, 20);
  zt::testing::MoveMouse(230, 130);
  zt::testing::PressButton(zt::testing::Button::Left);
  zt::testing::PumpMessages();
  // The press has to take the capture first, or there would be nothing for the other window to
  // take away.
  ASSERT_EQ(GetCapture(), c->Handle());
  SetCapture(other->Handle());
  // The old owner of the capture is told within SetCapture, so the release is there without
  // pumping messages.
  ASSERT_EQ(c->Ups.size(), 1u);
  // The point (-1, -1) lies outside the control, so a press that was cut off does not look like a
  // click on it.
  EXPECT_EQ(c->Ups[0], (POINT{-1, -1}));
  ReleaseCapture();
  // The button is still down for the input API, so it is released before the next part.
  zt::testing::ReleaseButton(zt::testing::Button::Left);
  zt::testing::PumpMessages();

  // The recorded capturing control ends its own press.
  c->Ups.clear();
  BeginCapture(c);
  EXPECT_EQ(CapturingQuickControl(), c);
  EndCapture(c);
  EXPECT_EQ(CapturingQuickControl(), nullptr);
  // EndCapture gives up the capture on purpose, and that loss must not be reported as a second end
  // of the press.
  EXPECT_TRUE(c->Ups.empty());
  root->Free();
}

TEST_F(QuickInput, OnlyTheControlPressedLastWithTheRightButtonOpensAContextMenu) {
  TColorCustom* root = MakeRoot(200, 100, 100, 100);
  auto* a = Place(root, TGraphicLog::Create(root), 0, 0, 50, 100);
  auto* b = Place(root, TGraphicLog::Create(root), 50, 0, 50, 100);
  // This style marks the control as one that handles touch itself, which the second half relies
  // on.
  b->ControlStyle().Include(csTouch);
  Click(210, 150, zt::testing::Button::Right);
  zt::testing::PumpMessages();
  // The record is set by the press, and the menu that follows is let through because it names the
  // same control.
  EXPECT_EQ(LastRightPressed(), a);
  EXPECT_EQ(a->Menus, 1);
  // A menu message for the other control is answered without a menu.
  EXPECT_EQ(b->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(260, 150)), 1);
  EXPECT_EQ(b->Menus, 0);

  // A right press the system made from touch does not count for a control
  // that handles touch itself; a real one does.
  zt::testing::SetInputExtraInfo(static_cast<LPARAM>(0xFF515780));
  Click(260, 150, zt::testing::Button::Right);
  zt::testing::PumpMessages();
  // The record still names the first control, so the press made from touch neither changed it nor
  // opened a menu for the second.
  EXPECT_EQ(LastRightPressed(), a);
  EXPECT_EQ(b->Menus, 0);
  // The mark stays on until it is reset, so it has to go before the real press.
  zt::testing::SetInputExtraInfo(0);
  zt::platform::Clock::AdvanceMs(1000);  // not a double click
  Click(260, 150, zt::testing::Button::Right);
  zt::testing::PumpMessages();
  EXPECT_EQ(LastRightPressed(), b);
  EXPECT_EQ(b->Menus, 1);
  root->Free();
}

TEST_F(QuickInput, TheWheelGoesToTheControlUnderTheCursor) {
  TColorCustom* root = MakeRoot(200, 100, 100, 100);
  auto* left = Place(root, TGraphicLog::Create(root), 0, 0, 50, 50);
  auto* right = Place(root, TGraphicLog::Create(root), 50, 0, 50, 50);
  for (bool asControlMessage : {false, true}) {
    // The wheel turn, 120, is in the high word, and the point is in screen coordinates: (70, 10)
    // in the root, over the right control.
    TMessage m{WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(270, 110), 0};
    EXPECT_TRUE(RouteWheelToControlAtCursor(root, m, asControlMessage));
    EXPECT_EQ(m.Result, 1);
    TMessage own{WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(250, 180), 0};
    // The point is (50, 80) in the root, below both controls. False leaves the message to the
    // caller, so a root that routes its own wheel does not send it back to itself.
    EXPECT_FALSE(RouteWheelToControlAtCursor(root, own, asControlMessage)) << "over the receiver itself";
  }
  // One turn from each pass, so both ways of handing the message on reach the control once.
  EXPECT_EQ(right->Wheels, 2);
  EXPECT_EQ(left->Wheels, 0);
  root->Free();
}

// Double clicks, enter and leave and cursors through the test-input API, on
// quick controls in a root whose window class has no cursor of its own.
class TEnterLog : public TColorGraphic {
 public:
  explicit TEnterLog(TComponent* AOwner) : TColorGraphic(AOwner) {}
  VCL_CREATE(TEnterLog)
  std::vector<std::string>* Log = nullptr;
  void WndProc(TMessage& Message) override {
    // Enter and leave are noted when they arrive, before the base class handles them. Log is used
    // without a check, so it has to be set before the mouse reaches the control.
    if (Message.Msg == CM_MOUSEENTER) Log->push_back(Name8() + " enter");
    if (Message.Msg == CM_MOUSELEAVE) Log->push_back(Name8() + " leave");
    TColorGraphic::WndProc(Message);
  }
  void DblClick() override { Log->push_back(Name8() + " double"); }

 private:
  // Takes the name over one character at a time, which is right for plain ASCII names such as
  // those used here.
  std::string Name8() const { return std::string(Name().begin(), Name().end()); }
};

TEST_F(QuickInput, DoubleClicksEnterLeaveAndCursorsReachQuickControls) {
  TColorCustom* root = MakeRoot(200, 100, 100, 50);
  std::vector<std::string> log;
  auto* a = Place(root, TEnterLog::Create(root), 0, 0, 50, 50);
  auto* b = Place(root, TEnterLog::Create(root), 50, 0, 50, 50);
  a->SetName(u"a");
  b->SetName(u"b");
  // Both controls write to one log, so it also shows the order between them.
  a->Log = b->Log = &log;
  a->SetCursor(crHandPoint);
  b->SetCursor(crSizeWE);
  zt::testing::PumpMessages();

  // No clock step lies between the clicks, so the second one makes a double click.
  Click(210, 110);
  Click(210, 110);
  zt::testing::PumpMessages();
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
  zt::testing::MoveMouse(260, 110);
  zt::testing::PumpMessages();
  EXPECT_EQ(GetCursor(), Screen->Cursors(crSizeWE));
  zt::testing::MoveMouse(900, 900);
  zt::testing::PumpMessages();
  // The first control is left before the second is entered, and the clicks do not bring a second
  // enter.
  EXPECT_EQ(log, (std::vector<std::string>{"a enter", "a double", "a leave", "b enter", "b leave"}));

  // The control holding the capture shows a new cursor wherever the mouse is.
  BeginCapture(a);
  // The mouse still stands at (900, 900), outside the window, and no move follows: with the
  // capture held, the new cursor shows at once.
  a->SetCursor(crCross);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crCross));
  EndCapture(a);
  root->Free();
}

// A form that keeps the last gesture it was given, and takes press-and-tap.
class TGestureForm : public TForm {
 public:
  explicit TGestureForm(TComponent* AOwner) : TForm(AOwner) {}
  VCL_CREATE(TGestureForm)
  TGestureEventInfo Last{};
  void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) override {
    Last = EventInfo;
    // Accepts one kind of gesture and refuses the others, so the test can see both answers come
    // back through the caption.
    Handled = EventInfo.GestureID == igiPressAndTap;
  }
};

TEST_F(QuickInput, ACaptionHandsGesturesToItsFormInTheFormsCoordinates) {
  TGestureForm* form = TGestureForm::Create(nullptr);
  form->SetBounds(100, 100, 200, 100);
  auto* caption = Place(form, TQuickGraphicControl::Create(form), 10, 20, 100, 20);
  for (int id : {igiPan, igiPressAndTap}) {
    TGestureEventInfo info{};
    info.GestureID = id;
    info.Location = POINT{5, 6};
    info.TapLocation = POINT{7, 8};
    bool handled = false;
    ForwardCaptionGesture(caption, info, handled);
    EXPECT_EQ(form->Last.GestureID, id);
    // The caption's place in the form is added: 5 + 10 and 6 + 20.
    EXPECT_EQ(form->Last.Location, (POINT{15, 26}));
    // The tap point is moved as well for press-and-tap, 7 + 10 and 8 + 20; for the pan it stays as
    // it was given.
    EXPECT_EQ(form->Last.TapLocation, id == igiPressAndTap ? (POINT{17, 28}) : (POINT{7, 8}));
    EXPECT_EQ(handled, id == igiPressAndTap);
  }
  form->Free();
}

TEST_F(QuickInput, FlickFallbackKeysTakeTheInteractiveGesturesAway) {
  TQuickGraphicControl* g = TQuickGraphicControl::Create(nullptr);
  TQuickCustomControl* w = TQuickCustomControl::Create(nullptr);
  // The casts give the list one element type, so the windowless and the windowed base run through
  // the same checks.
  for (TControl* c : {static_cast<TControl*>(g), static_cast<TControl*>(w)}) {
    c->Touch().SetTabletOptions(TTabletOptions{toPressAndHold});
    // The set has to hold something first, or finding it empty below would prove nothing.
    EXPECT_FALSE(c->Touch().InteractiveGestures().Empty());
    c->Touch().SetTabletOptions(TTabletOptions{toFlickFallbackKeys});
    EXPECT_TRUE(c->Touch().InteractiveGestures().Empty());
    // The options are not simply cleared: the passthrough to the parent goes, while the inertia of
    // panning stays.
    EXPECT_FALSE(c->Touch().InteractiveGestureOptions().Contains(igoParentPassthrough));
    EXPECT_TRUE(c->Touch().InteractiveGestureOptions().Contains(igoPanInertia));
  }
  g->Free();
  w->Free();
}

// Keeps the names and the point of the last drop.
struct TDropLog {
  std::vector<std::u16string> Names;
  // Starts at a point the drop in this test does not give, so a handler that was not called cannot
  // pass for one that was.
  POINT Point{-1, -1};
  int Drops = 0;
  void Dropped(TObject*, TStringList* Files, POINT DropPoint) {
    ++Drops;
    // Each drop replaces the names of the one before, while Drops goes on counting.
    Names.clear();
    for (int i = 0; i < Files->Count(); ++i) Names.push_back(Files->Strings(i));
    Point = DropPoint;
  }
  // The event holds a pointer to this log, so the log has to live as long as a control that may
  // call it.
  TOnDropFilesEvent Event() { return TOnDropFilesEvent::Bind<&TDropLog::Dropped>(this); }
};

// The index 0xFFFFFFFF asks for the number of files. A finished handle gives 0, so the test works
// for drops with at least one name.
bool DropAlive(HDROP Drop) { return DragQueryFileW(Drop, 0xFFFFFFFFu, nullptr, 0) != 0; }

TEST_F(QuickInput, DroppedFilesReachTheHandlerExactlyAndAreAlwaysFinished) {
  TDropLog log;
  TExtraQuickCustomControl* c = TExtraQuickCustomControl::Create(nullptr);
  c->SetBounds(200, 100, 100, 80);
  c->SetOnDropFiles(log.Event());  // before the window: its creation accepts files
  HWND wnd = c->Handle();
  EXPECT_TRUE(GetWindowLongPtrW(wnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  // Names beyond the code page and longer than 259 characters come through
  // as they were dropped.
  const std::vector<std::u16string> names{u"/tmp/caf\u00e9.dls", u"/tmp/\u03a9.mid",
                                          u"/tmp/" + std::u16string(300, u'x') + u".mid"};
  // The point is on the screen; the handler gets it within the window, 230 - 200 and 120 - 100.
  HDROP drop = zt::testing::DropFiles(230, 120, names);
  ASSERT_NE(drop, nullptr);
  zt::testing::PumpMessages();
  EXPECT_EQ(log.Drops, 1);
  EXPECT_EQ(log.Names, names);
  EXPECT_EQ(log.Point, (POINT{30, 20}));
  // The handle has to be finished after the handler has read the names, or its memory would stay
  // in use.
  EXPECT_FALSE(DropAlive(drop));

  // Without a handler the window takes no files; a drop that comes anyway is
  // still finished.
  c->SetOnDropFiles(nullptr);
  // Taking the handler away changes the style of the existing window, so it does not have to be
  // created again.
  EXPECT_FALSE(GetWindowLongPtrW(wnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_EQ(zt::testing::DropFiles(230, 120, names), nullptr);
  // Accepts files again without telling the control, which is how a drop can arrive with no
  // handler set.
  DragAcceptFiles(wnd, TRUE);
  drop = zt::testing::DropFiles(230, 120, names);
  ASSERT_NE(drop, nullptr);
  zt::testing::PumpMessages();
  // The count is still 1, so the second drop reached no handler, and yet its handle is finished
  // below.
  EXPECT_EQ(log.Drops, 1);
  EXPECT_FALSE(DropAlive(drop));
  c->Free();
}

TEST_F(QuickInput, TheCaptureAndRightPressRecordsForgetAFreedControl) {
  TColorCustom* root = MakeRoot(200, 100, 100, 100);
  auto* c = Place(root, TGraphicLog::Create(root), 0, 0, 50, 50);
  auto* d = Place(root, TGraphicLog::Create(root), 50, 0, 50, 50);
  // The two records name different controls, so freeing one shows that its record is cleared and
  // the other is left alone.
  BeginCapture(c);
  SetLastRightPressed(d);
  c->Free();
  // The control is freed without EndCapture, so the record has to clear itself; otherwise it would
  // point to freed memory.
  EXPECT_EQ(CapturingQuickControl(), nullptr);
  EXPECT_EQ(LastRightPressed(), d);
  d->Free();
  EXPECT_EQ(LastRightPressed(), nullptr);
  root->Free();
}

}  // namespace
