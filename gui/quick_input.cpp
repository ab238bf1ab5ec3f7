/*
 * Shares mouse, wheel, touch and gesture handling between windowed and windowless controls, on the
 * GUI thread. One lazily made watcher holds the control recorded as capturing and the one last
 * pressed with the right button; free notifications clear these, so readers get null rather than a
 * dangling pointer. Touch hit testing scores the control first, then lets its windowless children
 * compete for the best result. Wheel messages are repacked and performed either on a given control
 * or on the one under the cursor.
 */
#include "gui/quick_input.h"

#include "gui/quick_paint.h"
#include "runtime/gui_thread.h"
#include "win/input.h"
#include "win/windowing.h"

namespace {

// Keeps the weak control references of this module: a free notification
// clears a reference when its control goes.
class TControlWatch : public TComponent {
 public:
  VCL_CREATE(TControlWatch)
  TControlWatch() : TComponent(nullptr) {}
  TControl* Capture = nullptr;
  TControl* RightPressed = nullptr;

  void Set(TControl*& Slot, TControl* Control) {
    TControl* old = Slot;
    Slot = Control;
    // The slot already holds the new control here, so this test also covers the other slot and
    // setting the same control again: the notification is dropped only when neither slot refers to
    // the old control.
    if (old && old != Capture && old != RightPressed) RemoveFreeNotification(old);
    if (Control) FreeNotification(Control);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (static_cast<TComponent*>(Capture) == AComponent) Capture = nullptr;
    // Tested independently of Capture, since one control can occupy both slots.
    if (static_cast<TComponent*>(RightPressed) == AComponent) RightPressed = nullptr;
  }
};

TControlWatch* g_watch = nullptr;

TControlWatch* Watch() {
  if (!g_watch) g_watch = TControlWatch::Create();
  return g_watch;
}

}  // namespace

void BeginCapture(TControl* Control) {
  ZT_ASSERT_GUI();
  if (!Control) return;
  if (!Control->MouseCapture()) Control->SetMouseCapture(true);
  Watch()->Set(Watch()->Capture, Control);
}

void EndCapture(TControl* Control) {
  ZT_ASSERT_GUI();
  // Only the recorded control can end the capture; a second call, or one from another control,
  // does nothing.
  if (!Control || CapturingQuickControl() != Control) return;
  // The capture goes first, so that the window losing it still sees itself
  // recorded and does not end a press that ends normally.
  Control->SetMouseCapture(false);
  Watch()->Set(Watch()->Capture, nullptr);
}

TControl* CapturingQuickControl() { return g_watch ? g_watch->Capture : nullptr; }

void SetLastRightPressed(TControl* Control) {
  ZT_ASSERT_GUI();
  Watch()->Set(Watch()->RightPressed, Control);
}

TControl* LastRightPressed() { return g_watch ? g_watch->RightPressed : nullptr; }

void InheritedContextMenu(TControl* Control, TMessage& Message) {
  ZT_ASSERT_GUI();
  // The qualified Dispatch calls bypass descendants' overrides. They work on a copy, so only
  // Result reaches the caller's message.
  TMessage copy = Message;
  if (auto* w = dynamic_cast<TWinControl*>(Control))
    w->TWinControl::Dispatch(copy);
  else
    Control->TControl::Dispatch(copy);
  Message.Result = copy.Result;
}

TShiftState MouseMessageShift(const TMessage& Message) {
  return KeysToShiftState(Message.WParam) + MouseOriginToShiftState();
}

bool IsMouseFromTouch(const TControl* Control, TShiftState Shift) {
  // ssCommand rules a message out, so the state built by GetTouchShiftState, which carries both
  // ssTouch and ssCommand, does not count here.
  return Control && Control->ControlStyle().Contains(csTouch) && Shift.Contains(ssTouch) && !Shift.Contains(ssCommand);
}

TShiftState GetTouchShiftState() {
  TShiftState s;
  // A negative GetKeyState value means the key is down.
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s + TShiftState{ssLeft, ssTouch, ssCommand};
}

bool IsTouchTarget(const TControl* Control) {
  auto* q = dynamic_cast<const TQuickFlagsOwner*>(Control);
  return q && q->SolidTouchTarget() && Control->Visible() && Control->Enabled();
}

namespace {

RECT ScreenRectOf(const TControl* Control, RECT R) {
  const POINT o = Control->ClientToScreen(POINT{0, 0});
  OffsetRect(&R, o.x, o.y);
  return R;
}

}  // namespace

LRESULT AnswerTouchHitTest(TWinControl* Control, const TOUCH_HIT_TESTING_INPUT* Input) {
  ZT_ASSERT_GUI();
  if (!Input) return 0;
  // Starting from the farthest score lets any closer candidate replace it; with none, the answer
  // stays at the input point.
  TOUCH_HIT_TESTING_PROXIMITY_EVALUATION best{TOUCH_HIT_TESTING_PROXIMITY_FARTHEST, Input->point};
  auto* q = dynamic_cast<TQuickFlagsOwner*>(Control);
  if (q && q->SolidTouchTarget()) {
    const RECT own = ScreenRectOf(Control, RECT{0, 0, Control->Width(), Control->Height()});
    EvaluateProximityToRect(&own, Input, &best);
  }
  EvaluateChildProximity(Control, Input, best);
  return PackTouchHitTestingProximityEvaluation(Input, &best);
}

void EvaluateChildProximity(TWinControl* Control, const TOUCH_HIT_TESTING_INPUT* Input,
                            TOUCH_HIT_TESTING_PROXIMITY_EVALUATION& Best) {
  ZT_ASSERT_GUI();
  for (int i = 0; i < Control->ControlCount(); ++i) {
    TControl* c = Control->Controls(i);
    // Windowed children are skipped because they have windows of their own to be hit-tested.
    if (dynamic_cast<TWinControl*>(c) || !IsTouchTarget(c)) continue;
    // For a TQuickGraphicControl the client rect is the hot rect, so a reach beyond its bounds
    // counts as well.
    const RECT r = ScreenRectOf(c, c->ClientRect());
    TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e{};
    // Lower scores are closer. On a tie the later child wins, and a child also wins over the
    // control itself.
    if (EvaluateProximityToRect(&r, Input, &e) && e.score <= Best.score) Best = e;
  }
}

namespace {

// The wheel handling of the control (its DoMouseWheel) for a WM_MOUSEWHEEL,
// through the platform's wheel message, which carries the shift state in its
// low word.
LRESULT PerformControlWheel(TControl* Control, const TMessage& Message) {
  const TWMMouseWheel m = TWMMouseWheel::From(Message);
  const TShiftState shift = KeysToShiftState(m.Keys);
  // The casts to WORD keep the bit pattern of a negative delta: -120 travels as 0xFF88 and reads
  // back as -120 when taken as signed 16-bit.
  const WPARAM wp = MAKEWPARAM(static_cast<WORD>(shift.Bits()), static_cast<WORD>(m.WheelDelta));
  return Control->Perform(CM_MOUSEWHEEL, wp, Message.LParam);
}

}  // namespace

void DeliverMouseWheel(TControl* Control, TMessage& Message) {
  ZT_ASSERT_GUI();
  // Result is left as it was when the control does not handle the wheel.
  if (PerformControlWheel(Control, Message) != 0) Message.Result = 1;
}

bool RouteWheelToControlAtCursor(TControl* Control, TMessage& Message, bool AsControlMessage) {
  ZT_ASSERT_GUI();
  const TWMMouseWheel m = TWMMouseWheel::From(Message);
  TControl* target = FindDragTarget(POINT{m.XPos, m.YPos}, false);
  // False tells the caller that nothing was sent and the wheel is still its own to handle.
  if (!target || target == Control) return false;
  if (AsControlMessage)
    Message.Result = PerformControlWheel(target, Message);
  else
    DeliverMouseWheel(target, Message);
  // True means delivered, even if the target ignored the wheel.
  return true;
}

POINT MapControlPoint(const TControl* Source, const TControl* Target, POINT Point) {
  // Goes through screen coordinates, so the two controls need not share a parent.
  return Target->ScreenToClient(Source->ClientToScreen(Point));
}

void ForwardCaptionGesture(TControl* Caption, const TGestureEventInfo& EventInfo, bool& Handled) {
  ZT_ASSERT_GUI();
  TWinControl* form = ParentFormOf(Caption);
  // Without a form, Handled keeps the caller's value.
  if (!form) return;
  // The points are converted in a copy, leaving the caller's event in the caption's coordinates.
  TGestureEventInfo info = EventInfo;
  info.Location = MapControlPoint(Caption, form, info.Location);
  if (info.GestureID == igiPressAndTap) info.TapLocation = MapControlPoint(Caption, form, info.TapLocation);
  Handled = form->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool QuickInput_Init() {
  ZT_ASSERT_GUI();
  return true;
}

void QuickInput_Fini() {
  ZT_ASSERT_GUI();
  // The pointer is nulled as well, so later reads return null and a later Set would make a new
  // watcher.
  FreeAndNil(g_watch);
}
