// The touch settings of controls: which gestures reach a control and its
// parents, the gesture configuration a window asks for, and the answer to
// the system's pen and touch query, inherited along the parents.
#include <gtest/gtest.h>

#include <vector>

#include "vcl/form_loader.h"
#include "vcl/forms.h"
#include "vcl/touch_manager.h"
#include "vcl/typinfo.h"
#include "win/windowing.h"

namespace {

// A control that records the gestures it is handed and handles those it is
// told to.
class TGestureProbe : public TWinControl {
 public:
  VCL_CREATE(TGestureProbe)
  explicit TGestureProbe(TComponent* AOwner) : TWinControl(AOwner) {}
  // Gesture id and place, in this control's own coordinates, so a gesture passed on by a child
  // shows up converted.
  std::vector<std::pair<int, POINT>> Seen;
  bool Handles = false;
  int OptionChanges = 0;

 protected:
  // Handled is set before the inherited call, because that call raises OnGesture, and a handler
  // there must have the last word. Recording comes first, so a gesture counts as seen whether or
  // not it is handled.
  void DoGesture(const TGestureEventInfo& Info, bool& Handled) override {
    Seen.emplace_back(Info.GestureID, Info.Location);
    Handled = Handles;
    TWinControl::DoGesture(Info, Handled);
  }
  // Only counts; the message still goes to the base class, which does the real work.
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_TABLETOPTIONSCHANGED) ++OptionChanges;
    TWinControl::Dispatch(Message);
  }
};

// Sends the gesture the way a window would, as a pointer to a record. The record is a local, which
// is enough because Perform returns only after the message has been handled. The result is 1 if
// some control handled the gesture, else 0.
LRESULT Gesture(TControl* C, int Id, POINT At) {
  TGestureEventInfo info;
  info.GestureID = Id;
  info.Location = At;
  info.TapLocation = At;
  return C->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&info));
}

class TouchSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    Parent = TGestureProbe::Create(nullptr);
    Parent->SetBounds(0, 0, 300, 200);
    Child = TGestureProbe::Create(Parent);
    Child->SetParent(Parent);
    // The offset (40,30) is what a gesture gains on its way from the child to the parent. The
    // parent owns the child, so freeing the parent is enough.
    Child->SetBounds(40, 30, 100, 100);
  }
  void TearDown() override { Parent->Free(); }
  TGestureProbe* Parent = nullptr;
  TGestureProbe* Child = nullptr;
};

TEST_F(TouchSettings, GesturesReachTheControlThatTakesThemElseGoOnToTheParent) {
  // The child keeps its default gestures, which include pan but not zoom. The parent's Handles
  // stays false, so a result of 1 can only come from the child.
  struct Case {
    const char* Name;
    int Id;
    bool ChildHandles;
    bool Passthrough;
    std::size_t ChildSees, ParentSees;
    LRESULT Result;
  } cases[] = {
      {"taken and handled", igiPan, true, true, 1, 0, 1},
      {"taken, left unhandled: the parent's turn", igiPan, false, true, 1, 1, 0},
      {"a kind it does not take", igiZoom, true, true, 0, 1, 0},
      {"no pass-through", igiZoom, true, false, 0, 0, 0},
      {"not an interactive gesture: always taken", igiBegin, true, true, 1, 0, 1},
  };
  // The parent takes both kinds used below. If it did not take zoom, a gesture passed on to it
  // would leave no trace in Seen.
  Parent->Touch().SetInteractiveGestures(TInteractiveGestures{igPan, igZoom});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Parent->Seen.clear();
    Child->Seen.clear();
    Child->Handles = c.ChildHandles;
    // Only the pass-through option is switched; the child's other options are carried over from
    // row to row.
    TInteractiveGestureOptions options = Child->Touch().InteractiveGestureOptions();
    Child->Touch().SetInteractiveGestureOptions(c.Passthrough ? options + igoParentPassthrough
                                                              : options - igoParentPassthrough);
    EXPECT_EQ(Gesture(Child, c.Id, POINT{5, 6}), c.Result);
    EXPECT_EQ(Child->Seen.size(), c.ChildSees);
    // An assertion that stops the test, since the first element is read next. The place (5,6) in
    // the child is (45,36) in the parent.
    ASSERT_EQ(Parent->Seen.size(), c.ParentSees);
    if (c.ParentSees) {
      EXPECT_EQ(Parent->Seen[0].second.x, 45) << "in the parent's coordinates";
      EXPECT_EQ(Parent->Seen[0].second.y, 36);
    }
  }
}

TEST_F(TouchSettings, OnGestureSeesTheEventAndDecidesHandled) {
  struct Handler {
    int Calls = 0;
    void OnGesture(TObject*, const TGestureEventInfo& Info, bool& Handled) {
      ++Calls;
      Handled = Info.GestureID == igiPressAndTap;
    }
  } h;
  // The probe itself answers unhandled here, so the 1 for press-and-tap comes from the handler.
  // The pan is left unhandled, goes on to the parent and is not handled there either, hence 0.
  Child->OnGesture = TGestureEvent::Bind<&Handler::OnGesture>(&h);
  EXPECT_EQ(Gesture(Child, igiPressAndTap, POINT{1, 1}), 1);
  EXPECT_EQ(Gesture(Child, igiPan, POINT{1, 1}), 0);
  EXPECT_EQ(h.Calls, 2);
  EXPECT_EQ(Child->Perform(CM_GESTURE, 0, 0), 0) << "no event record";
}

TEST_F(TouchSettings, TheConfigurationWantsTheGesturesTakenAndBlocksTheOthers) {
  using M = TTouchManager;
  // Want and Block split the flags of each gesture between them: every flag is in exactly one of
  // the two. In the second row the pan wants 0x03, panning itself and the single vertical finger,
  // and blocks the remaining 0x1C of 0x1F. In the third row pan is not taken, so all of 0x1F is
  // blocked and the inertia option has no effect.
  struct Case {
    TInteractiveGestures Gestures;
    TInteractiveGestureOptions Options;
    std::vector<M::TGestureConfig> Want;  // zoom, pan, rotate, two-finger tap, press-and-tap
    // clang-format off
  } cases[] = {
      {TInteractiveGestures{igPan, igPressAndTap},  // the defaults
       TInteractiveGestureOptions{igoPanSingleFingerHorizontal, igoPanSingleFingerVertical, igoPanInertia,
                                  igoPanGutter, igoParentPassthrough},
       {{GID_ZOOM, 0, 1}, {GID_PAN, 0x1F, 0}, {GID_ROTATE, 0, 1}, {GID_TWOFINGERTAP, 0, 1},
        {GID_PRESSANDTAP, 1, 0}}},
      {TInteractiveGestures{igPan, igTwoFingerTap},
       TInteractiveGestureOptions{igoPanSingleFingerVertical},
       {{GID_ZOOM, 0, 1}, {GID_PAN, 0x03, 0x1C}, {GID_ROTATE, 0, 1}, {GID_TWOFINGERTAP, 1, 0},
        {GID_PRESSANDTAP, 0, 1}}},
      {TInteractiveGestures{igZoom, igRotate},
       TInteractiveGestureOptions{igoPanInertia},
       {{GID_ZOOM, 1, 0}, {GID_PAN, 0, 0x1F}, {GID_ROTATE, 1, 0}, {GID_TWOFINGERTAP, 0, 1},
        {GID_PRESSANDTAP, 0, 1}}},
  };
  // clang-format on
  TTouchManager fresh(nullptr);
  // The first row doubles as the expected defaults of a new manager, so it has to stay first.
  EXPECT_EQ(fresh.InteractiveGestures(), cases[0].Gestures);
  EXPECT_EQ(fresh.InteractiveGestureOptions(), cases[0].Options);
  for (const Case& c : cases) {
    Child->Touch().SetInteractiveGestures(c.Gestures);
    Child->Touch().SetInteractiveGestureOptions(c.Options);
    const auto got = Child->Touch().GestureConfig();
    // Equal sizes are required before the loop, which compares by index; the order of the five
    // gestures is therefore part of what is tested.
    ASSERT_EQ(got.size(), c.Want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].ID, c.Want[i].ID) << i;
      EXPECT_EQ(got[i].Want, c.Want[i].Want) << "gesture " << got[i].ID;
      EXPECT_EQ(got[i].Block, c.Want[i].Block) << "gesture " << got[i].ID;
    }
  }
}

TEST_F(TouchSettings, TabletOptionsAnswerTheSystemsQueryAndFollowTheParent) {
  auto status = [](TControl* C) { return C->Perform(WM_TABLET_QUERYSYSTEMGESTURESTATUS, 0, 0); };
  // The answer is made of "disable" bits, so an option that is on removes its bit from this value.
  // With flicks and smooth scrolling on, those two bits are gone and the rest stay.
  constexpr LRESULT kAllOff = 0x198319;  // every service switched off
  EXPECT_EQ(status(Parent), kAllOff & ~TABLET_DISABLE_PRESSANDHOLD) << "press-and-hold by default";

  Parent->Touch().SetTabletOptions(TTabletOptions{});
  EXPECT_EQ(status(Parent), kAllOff);
  EXPECT_EQ(status(Child), kAllOff) << "the child takes its parent's";
  EXPECT_EQ(Child->OptionChanges, 1) << "and heard of the change";

  Parent->Touch().SetTabletOptions(TTabletOptions{toFlicks, toSmoothScrolling});
  EXPECT_EQ(status(Child), kAllOff & ~(TABLET_DISABLE_FLICKS | TABLET_DISABLE_SMOOTHSCROLLING));
  // Leaving the parent's options keeps them; the parent's next change no
  // longer reaches the child.
  Child->Touch().SetParentTabletOptions(false);
  Parent->Touch().SetTabletOptions(TTabletOptions{toPressAndHold});
  // On leaving, the child keeps a copy of what the parent had at that moment, flicks and smooth
  // scrolling, and not the parent's later press-and-hold.
  EXPECT_EQ(Child->Touch().TabletOptions(), (TTabletOptions{toFlicks, toSmoothScrolling}));
  // The parent changed three times, but the child heard only of the first two. Leaving the
  // parent's options did not count as a change.
  EXPECT_EQ(Child->OptionChanges, 2);
  // Its own options end the inheritance as well.
  Child->Touch().SetParentTabletOptions(true);
  // Going back takes the parent's present options and drops the copy the child had kept.
  EXPECT_EQ(Child->Touch().TabletOptions(), TTabletOptions{toPressAndHold});
  // Setting options directly clears the parent flag by itself, so no separate call is needed
  // first.
  Child->Touch().SetTabletOptions(TTabletOptions{toFlickFallbackKeys});
  EXPECT_FALSE(Child->Touch().ParentTabletOptions());
  EXPECT_EQ(status(Child), kAllOff & ~TABLET_DISABLE_FLICKFALLBACKKEYS);
}

TEST_F(TouchSettings, DefinitionsSetTheTouchSettingsOfAnyControl) {
  // The fixture works without forms, so this test starts and ends the forms part itself. The
  // classes named in the definition are registered before it is loaded.
  InitForms();
  RegisterStandardClasses();
  TForm* form = TForm::Create(nullptr);
  // Uses both ways of writing a nested property: a dotted name on one line and a block in braces.
  // Both reach the same settings object, so the block must not undo the gestures set above it.
  TFormLoadResult r = LoadFormDefinitionText(form, "Touchy",
                                             "object Touchy: TForm\n"
                                             "  object Pad: TWinControl\n"
                                             "    Touch.InteractiveGestures = [igZoom, igRotate, igTwoFingerTap]\n"
                                             "    Touch {\n"
                                             "      InteractiveGestureOptions = [igoPanInertia]\n"
                                             "      ParentTabletOptions = false\n"
                                             "      TabletOptions = [toPressAndHold, toFlickFallbackKeys]\n"
                                             "    }\n"
                                             "  end\n"
                                             "end\n");
  // The loader reports problems in its result, so that is checked before the form is searched; the
  // message says what went wrong.
  ASSERT_TRUE(r.Ok()) << r.Message();
  // The cast relies on the definition, which declares Pad as a TWinControl. A null result stays
  // null through the cast and is caught on the next line.
  auto* pad = static_cast<TControl*>(form->FindComponent(u"Pad"));
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->Touch().InteractiveGestures(), (TInteractiveGestures{igZoom, igRotate, igTwoFingerTap}));
  EXPECT_EQ(pad->Touch().InteractiveGestureOptions(), TInteractiveGestureOptions{igoPanInertia});
  EXPECT_FALSE(pad->Touch().ParentTabletOptions());
  EXPECT_EQ(pad->Touch().TabletOptions(), (TTabletOptions{toPressAndHold, toFlickFallbackKeys}));
  form->Free();
  DoneForms();
}

}  // namespace
