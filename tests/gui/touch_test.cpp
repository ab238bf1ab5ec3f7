// Touch input through the test-input API: contacts grouped per control with
// their flags, positions and deltas, a window control freed inside DoTouch,
// the touch hit test of a control and its windowless touch targets, gestures
// while a popup menu is open, and the menu defaults following the input
// device type.
#include <gtest/gtest.h>

#include <functional>

#include "gui/menu_queries.h"
#include "gui/quick_input.h"
#include "gui/touch_tools.h"
#include "quick_test_support.h"
#include "win/kernel.h"
#include "win/testing_input.h"
#include "win/touch.h"

namespace {

using namespace zt::test;
using zt::testing::TouchAt;

// What one DoTouch saw of one contact.
struct TSeen {
  DWORD ID;
  std::uint32_t Flags;
  float X, Y;
  bool HasDelta;
  float DX, DY;
};

// A windowless control that handles touch and logs its runs.
class TTouchLog : public TColorGraphic {
 public:
  explicit TTouchLog(TComponent* AOwner) : TColorGraphic(AOwner) { ControlStyle().Include(csTouch); }
  VCL_CREATE(TTouchLog)
  std::vector<std::vector<TSeen>> Runs;
  std::function<void()> OnRun;
  void DoTouch() override {
    TTouchEngine* e = TouchEngine();
    std::vector<TSeen> run;
    for (int i = 0; i < e->RunCount(); ++i) {
      TTouchContact* c = e->GetContact(i);
      c->StartIfDown();
      TSeen s{static_cast<DWORD>(c->TouchID), c->Flags, c->X, c->Y, false, 0, 0};
      s.HasDelta = c->GetDelta(s.DX, s.DY);
      run.push_back(s);
    }
    Runs.push_back(run);
    if (OnRun) OnRun();
  }
};

class Touch : public QuickTest {
 protected:
  void SetUp() override {
    QuickTest::SetUp();
    zt::platform::ResetWindowingState();
    zt::platform::ResetTouchState();
    zt::testing::ClearPendingInput();
    if (TouchEngine()) TouchEngine()->Reset();
  }
  void TearDown() override {
    zt::testing::ClearPendingInput();
    zt::platform::ResetOsVersion();
    SetQuickMenuQueries(nullptr);
    QuickTest::TearDown();
  }
  static void Send(const std::vector<TOUCHINPUT>& Inputs, HWND Target) {
    zt::testing::Touch(Inputs, Target);
    zt::testing::PumpMessages();
  }
};

constexpr DWORD kDown = TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE, kMove = TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE,
                kUp = TOUCHEVENTF_UP;

TEST_F(Touch, ContactsAreGroupedPerControlWithTheirFlagsAndDeltas) {
  TColorCustom* root = MakeRoot(100, 100, 200, 100);
  auto* a = Place(root, TTouchLog::Create(root), 0, 0, 100, 100);
  auto* b = Place(root, TTouchLog::Create(root), 100, 0, 100, 100);
  HWND wnd = root->Handle();

  // Two fingers on a, one on b, and a move of a finger nobody knows.
  Send({TouchAt(110, 110, 1, kDown), TouchAt(250, 110, 3, kDown), TouchAt(123.45, 120, 2, kDown),
        TouchAt(150, 150, 9, kMove)},
       wnd);
  ASSERT_EQ(a->Runs.size(), 1u);
  ASSERT_EQ(a->Runs[0].size(), 2u) << "both of a's contacts in one run";
  EXPECT_EQ(a->Runs[0][0].ID, 1u);
  EXPECT_EQ(a->Runs[0][1].ID, 2u);
  EXPECT_TRUE(a->Runs[0][0].Flags & TCF_FirstOnControl);
  EXPECT_FALSE(a->Runs[0][1].Flags & TCF_FirstOnControl);
  EXPECT_TRUE(a->Runs[0][0].Flags & TOUCHEVENTF_DOWN);
  // 12345 hundredths: pixel 123 and a fraction of 0.45, in a's coordinates.
  EXPECT_NEAR(a->Runs[0][1].X, 23.45f, 1e-4);
  EXPECT_EQ(a->Runs[0][1].Y, 20.0f);
  ASSERT_EQ(b->Runs.size(), 1u);
  EXPECT_EQ(b->Runs[0].size(), 1u);
  EXPECT_EQ(b->Runs[0][0].X, 150.0f - 100.0f);
  EXPECT_EQ(TouchEngine()->ContactCount(), 3);

  // One finger of a moves; b's finger reports the same place again: b is
  // not called, a sees the unchanged contact marked.
  Send({TouchAt(120, 115, 1, kMove), TouchAt(123.45, 120, 2, kMove), TouchAt(250, 110, 3, kMove)}, wnd);
  ASSERT_EQ(a->Runs.size(), 2u);
  EXPECT_EQ(b->Runs.size(), 1u);
  const TSeen moved = a->Runs[1][0];
  EXPECT_FALSE(moved.Flags & TOUCHEVENTF_DOWN);
  ASSERT_TRUE(moved.HasDelta);
  const float scale = MainDispMetrics->FTrueScale;
  EXPECT_FLOAT_EQ(moved.DX, 10.0f / scale);
  EXPECT_FLOAT_EQ(moved.DY, 5.0f / scale);
  EXPECT_FALSE(moved.Flags & TCF_Unchanged);
  EXPECT_TRUE(a->Runs[1][1].Flags & TCF_Unchanged);

  // A lifted finger is reported once, then it is gone.
  Send({TouchAt(120, 115, 1, kUp)}, wnd);
  ASSERT_EQ(a->Runs.size(), 3u);
  EXPECT_TRUE(a->Runs[2][0].Flags & TOUCHEVENTF_UP);
  EXPECT_GE(TouchEngine()->IndexOfControl(a), 0) << "finger 2 stays";
  EXPECT_EQ(TouchEngine()->ContactCount(), 2);
  EXPECT_EQ(zt::platform::OpenTouchInputHandles(), 0);

  // A freed control's contacts lose it and go at the next dispatch.
  b->Free();
  Send({TouchAt(123.45, 121, 2, kMove)}, wnd);
  EXPECT_EQ(TouchEngine()->ContactCount(), 1);
  EXPECT_EQ(TouchEngine()->Contact(0).Control, a);
  root->Free();
}

TEST_F(Touch, FreeingTheWindowControlInsideDoTouchStopsTheDispatch) {
  TColorCustom* root = MakeRoot(100, 100, 200, 100);
  auto* a = Place(root, TTouchLog::Create(root), 0, 0, 100, 100);
  auto* b = Place(root, TTouchLog::Create(root), 100, 0, 100, 100);
  bool freed = false;
  a->OnRun = [&] {
    freed = true;
    root->Free();  // a and b go with it
  };
  (void)b;
  Send({TouchAt(110, 110, 1, kDown), TouchAt(120, 110, 2, kDown), TouchAt(250, 110, 3, kDown)}, root->Handle());
  ASSERT_TRUE(freed);
  EXPECT_EQ(TouchEngine()->ContactCount(), 0);
  EXPECT_EQ(TouchEngine()->WindowControl(), nullptr);
  EXPECT_EQ(zt::platform::OpenTouchInputHandles(), 0);

  // The engine takes the next window's touches as if nothing happened.
  TColorCustom* other = MakeRoot(100, 300, 100, 100);
  auto* c = Place(other, TTouchLog::Create(other), 0, 0, 100, 100);
  Send({TouchAt(150, 350, 4, kDown)}, other->Handle());
  EXPECT_EQ(c->Runs.size(), 1u);
  other->Free();
}

TEST_F(Touch, TheHitTestPrefersAWindowlessTouchTargetOverItsWindow) {
  TColorCustom* form = TColorCustom::Create(nullptr, kWhite);
  form->SetBounds(100, 100, 200, 100);
  form->ControlStyle().Include(csAcceptsControls);
  SetPaintRoot(form, true);
  HWND wnd = form->Handle();
  EXPECT_EQ(zt::platform::TouchHitTestingOf(wnd), TOUCH_HIT_TESTING_CLIENT);
  auto* button = Place(form, TQuickGraphicControl::Create(form), 50, 20, 20, 20);

  // A contact beside the button that reaches it: the button's evaluation
  // moves the point onto it, whether the form itself takes part or not.
  TOUCH_HIT_TESTING_INPUT in{};
  in.point = POINT{145, 130};
  in.boundingBox = RECT{140, 125, 152, 135};
  in.nonOccludedBoundingBox = in.boundingBox;
  for (bool formIsTarget : {false, true}) {
    form->SetFlags(formIsTarget ? form->QuickFlags() | QF_TouchTarget : form->QuickFlags() & ~QF_TouchTarget);
    HWND target = nullptr;
    const auto eval = zt::platform::UnpackTouchHitTestingProximityEvaluation(zt::testing::TouchHitTest(in, &target));
    EXPECT_EQ(target, wnd);
    if (formIsTarget) {
      EXPECT_EQ(eval.score, 0) << "inside the form, which wins over the nearby button";
      EXPECT_EQ(eval.adjustedPoint, in.point);
    } else {
      EXPECT_EQ(eval.score, 5);
      EXPECT_EQ(eval.adjustedPoint, (POINT{150, 130}));
    }
  }
  // On the button the scores tie and the button's evaluation stands.
  in.point = POINT{160, 130};
  in.boundingBox = RECT{158, 128, 162, 132};
  EXPECT_EQ(zt::platform::UnpackTouchHitTestingProximityEvaluation(zt::testing::TouchHitTest(in)).score, 0);
  // A button that is hidden, disabled or not a touch target does not count.
  form->SetFlags(form->QuickFlags() & ~QF_TouchTarget);
  in.point = POINT{145, 130};
  in.boundingBox = RECT{140, 125, 152, 135};
  button->SetEnabled(false);
  EXPECT_EQ(zt::platform::UnpackTouchHitTestingProximityEvaluation(zt::testing::TouchHitTest(in)).score, 4095);
  form->Free();

  // Before system version 6.2 nothing is registered.
  zt::platform::SetOsVersion(6, 1, 7601);
  TColorCustom* old = TColorCustom::Create(nullptr, kWhite);
  old->ControlStyle().Include(csAcceptsControls);
  EXPECT_EQ(zt::platform::TouchHitTestingOf(old->Handle()), TOUCH_HIT_TESTING_DEFAULT);
  old->Free();
}

// A popup menu that may or may not close on an outside click.
struct TFakeMenu {
  static inline bool Open = false, ClosesOutside = false;
  static inline int Reapplied = 0;
  static bool IsOpen() { return Open; }
  static bool CloseOutside() {
    if (!Open || !ClosesOutside) return false;
    Open = false;
    return true;
  }
  static void Reapply() { ++Reapplied; }
};

TEST_F(Touch, AGestureFirstOffersAnOpenMenuToCloseElseTheWindowBlocksGestures) {
  const TQuickMenuQueries queries{&TFakeMenu::IsOpen, &TFakeMenu::CloseOutside, nullptr, &TFakeMenu::Reapply};
  SetQuickMenuQueries(&queries);
  for (bool closes : {true, false}) {
    TColorCustom* root = MakeRoot(100, 100, 100, 100);
    TFakeMenu::Open = true;
    TFakeMenu::ClosesOutside = closes;
    GESTUREINFO g{};
    g.cbSize = sizeof g;
    g.dwFlags = GF_BEGIN;
    g.dwID = GID_PAN;
    g.hwndTarget = root->Handle();
    g.ptsLocation = POINTS{150, 150};
    zt::testing::Gesture(g);
    zt::testing::PumpMessages();
    const auto config = zt::platform::GestureConfigOf(root->Handle());
    EXPECT_EQ(TFakeMenu::Open, !closes);
    if (closes) {
      // The platform's configuration from the control's touch settings.
      ASSERT_FALSE(config.empty());
      EXPECT_NE(config[0].dwID, 0u);
    } else {
      ASSERT_EQ(config.size(), 1u);
      EXPECT_EQ(config[0].dwID, 0u);
      EXPECT_EQ(config[0].dwWant, 0u);
      EXPECT_EQ(config[0].dwBlock, GC_ALLGESTURES);
    }
    root->Free();
  }

  // A new input device type applies the menu defaults again.
  const int before = TFakeMenu::Reapplied;
  SetInputDeviceType(InputDeviceType, 1);
  EXPECT_EQ(TFakeMenu::Reapplied, before + 1);
}

}  // namespace
