// The shared animation timer as the GUI reaches it: registration and removal
// by method and by object, frames due under the manual clock, callbacks that
// change the list while a tick runs, ticks through a nested message loop, and
// the wrapper's rules on a recording timer (RunNow, acquisition, interval and
// smoothing coefficient, decay factor, shutdown).
#include "graphics/anim_timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/gui_settings.h"
#include "win/clock.h"
#include "win/messages.h"

namespace {

using zt::platform::Clock;

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

void Step(int Ms) {
  Clock::AdvanceMs(Ms);
  Pump();
}

// An animated object: records the ticks it sees and can drop callbacks of
// itself or others while a tick runs.
struct TAnimated {
  std::vector<int> Frames, Elapsed;
  int OtherTicks = 0;
  int RemoveSelfAfter = 0;          // removes Tick after this many ticks
  TAnimated* DropOnTick = nullptr;  // removes every callback of that object
  TAnimEvent AddOnTick;             // registers this during its first tick

  TAnimEvent TickEvent() { return TAnimEvent::Bind<&TAnimated::Tick>(this); }
  TAnimEvent OtherEvent() { return TAnimEvent::Bind<&TAnimated::Other>(this); }

  void Tick() {
    Frames.push_back(AnimFramesDue());
    Elapsed.push_back(AnimElapsedMs());
    if (RemoveSelfAfter && static_cast<int>(Frames.size()) >= RemoveSelfAfter) RemoveAnimCallback(TickEvent());
    if (DropOnTick) RemoveAnimCallbacksOf(DropOnTick);
    if (AddOnTick) {
      AddAnimCallback(AddOnTick, false);
      AddOnTick = nullptr;
    }
  }
  void Other() { ++OtherTicks; }
};

class AnimTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    FWasManual = Clock::IsManual();
    Clock::SetManual(true);
    FInterval = AnimFrameInterval;
    SetAnimFrameInterval(16);
    ASSERT_NE(AcquireAnimTimer(), nullptr) << "the font library offers no animation timer";
    Pump();
  }
  void TearDown() override {
    ReleaseAnimTimer();
    Pump();
    SetAnimFrameInterval(FInterval);
    Clock::SetManual(FWasManual);
  }
  bool FWasManual = false;
  int FInterval = 16;
};

TEST_F(AnimTimer, CallbacksAreRemovedByMethodOrByObject) {
  TAnimated a, b;
  EXPECT_TRUE(AddAnimCallback(a.TickEvent(), false));
  EXPECT_TRUE(AddAnimCallback(a.OtherEvent(), false));
  EXPECT_TRUE(AddAnimCallback(b.TickEvent(), false));
  EXPECT_TRUE(AddAnimCallback(b.OtherEvent(), false));
  EXPECT_EQ(SharedAnimTimer()->AddCallback({a.TickEvent().Code(), &a}), glyvane::AnimAlreadyRegistered);
  Step(16);
  EXPECT_EQ(a.Frames.size(), 1u);
  EXPECT_EQ(b.OtherTicks, 1);

  // By method: only that method of that object goes.
  EXPECT_TRUE(RemoveAnimCallback(a.TickEvent()));
  EXPECT_FALSE(RemoveAnimCallback(a.TickEvent()));
  Step(16);
  EXPECT_EQ(a.Frames.size(), 1u);
  EXPECT_EQ(a.OtherTicks, 2);
  EXPECT_EQ(b.Frames.size(), 2u);

  // By object: every method of it goes, the other object's stay.
  EXPECT_TRUE(RemoveAnimCallbacksOf(&b));
  EXPECT_FALSE(RemoveAnimCallbacksOf(&b));
  Step(16);
  EXPECT_EQ(b.Frames.size(), 2u);
  EXPECT_EQ(b.OtherTicks, 2);
  EXPECT_EQ(a.OtherTicks, 3);

  EXPECT_TRUE(RemoveAnimCallbacksOf(&a));
  Step(64);
  EXPECT_EQ(a.OtherTicks, 3);
}

TEST_F(AnimTimer, FramesDueCountWholeFramesOfTheClock) {
  TAnimated a;
  ASSERT_TRUE(AddAnimCallback(a.TickEvent(), false));
  Step(16);  // one frame
  Step(48);  // a late tick stands for three
  Step(10);  // not a whole frame yet: no tick
  EXPECT_EQ(a.Frames, (std::vector<int>{1, 3}));
  Step(22);    // the 10 ms above count towards this one
  Step(1000);  // a long stall is capped
  EXPECT_EQ(a.Frames, (std::vector<int>{1, 3, 2, glyvane::kMaxFramesDue}));
  EXPECT_EQ(a.Elapsed, (std::vector<int>{16, 48, 32, 16 * glyvane::kMaxFramesDue}));
  // Outside a tick nothing is due.
  EXPECT_EQ(AnimFramesDue(), 0);

  // A new interval takes effect at once.
  SetAnimFrameInterval(20);
  a.Frames.clear();
  Step(40);
  EXPECT_EQ(a.Frames, (std::vector<int>{2}));
}

TEST_F(AnimTimer, AShownFormRestartsTheFrameCount) {
  TAnimated a;
  ASSERT_TRUE(AddAnimCallback(a.TickEvent(), false));
  Clock::AdvanceMs(30);
  SharedAnimTimer()->NotifyFormShown();  // before the waiting tick is handled
  Pump();
  EXPECT_TRUE(a.Frames.empty()) << "the time before the form showed was counted";
  Step(16);
  EXPECT_EQ(a.Frames, (std::vector<int>{1}));
  RemoveAnimCallbacksOf(&a);
}

TEST_F(AnimTimer, CallbacksMayChangeTheListWhileATickRuns) {
  TAnimated self, dropper, victim, adder, late;
  self.RemoveSelfAfter = 1;
  dropper.DropOnTick = &victim;
  adder.AddOnTick = late.TickEvent();
  ASSERT_TRUE(AddAnimCallback(self.TickEvent(), false));
  ASSERT_TRUE(AddAnimCallback(dropper.TickEvent(), false));
  ASSERT_TRUE(AddAnimCallback(victim.TickEvent(), false));  // after its dropper in the list
  ASSERT_TRUE(AddAnimCallback(adder.TickEvent(), false));
  Step(16);
  EXPECT_EQ(self.Frames.size(), 1u);
  EXPECT_EQ(dropper.Frames.size(), 1u);
  EXPECT_TRUE(victim.Frames.empty()) << "a callback removed during the tick still ran";
  EXPECT_TRUE(late.Frames.empty()) << "a callback added during the tick ran in it";
  Step(16);
  EXPECT_EQ(self.Frames.size(), 1u) << "the callback that removed itself ran again";
  EXPECT_EQ(late.Frames.size(), 1u);
  EXPECT_EQ(adder.Frames.size(), 2u);
  // The removed callback can come back.
  EXPECT_TRUE(AddAnimCallback(self.TickEvent(), false));
  self.RemoveSelfAfter = 0;
  Step(16);
  EXPECT_EQ(self.Frames.size(), 2u);
  RemoveAnimCallbacksOf(&self);
  RemoveAnimCallbacksOf(&dropper);
  RemoveAnimCallbacksOf(&adder);
  RemoveAnimCallbacksOf(&late);
}

// A window whose message runs a loop of its own, as a modal form or a popup
// menu does, stepping the clock inside it.
int g_ticksInNestedLoop = 0;
TAnimated* g_nested = nullptr;
constexpr UINT kRunNestedLoop = WM_USER + 1;

LRESULT NestedLoopProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == kRunNestedLoop) {
    const std::size_t before = g_nested->Frames.size();
    for (int i = 0; i < 5; ++i) {
      Clock::AdvanceMs(16);
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    g_ticksInNestedLoop = static_cast<int>(g_nested->Frames.size() - before);
    return 0;
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

TEST_F(AnimTimer, TicksArriveWhileANestedLoopRuns) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &NestedLoopProc;
  wc.lpszClassName = u"AnimTimerNestedLoop";
  RegisterClassW(&wc);
  HWND wnd = CreateWindowExW(0, wc.lpszClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(wnd, nullptr);

  TAnimated a;
  g_nested = &a;
  ASSERT_TRUE(AddAnimCallback(a.TickEvent(), false));
  PostMessageW(wnd, kRunNestedLoop, 0, 0);
  Pump();
  EXPECT_EQ(g_ticksInNestedLoop, 5);
  EXPECT_EQ(a.Frames, (std::vector<int>(5, 1)));

  RemoveAnimCallbacksOf(&a);
  DestroyWindow(wnd);
  UnregisterClassW(wc.lpszClassName, nullptr);
}

TEST_F(AnimTimer, ShutdownStopsTicksUntilTheTimerIsAcquiredAgain) {
  TAnimated a;
  ASSERT_TRUE(AddAnimCallback(a.TickEvent(), false));
  glyvane::ISharedAnimTimer* timer = SharedAnimTimer();
  ReleaseAnimTimer();
  EXPECT_EQ(SharedAnimTimer(), nullptr);
  // Its window class names the font library's procedure, which may be
  // unloaded and loaded again elsewhere: it goes with the timer's window.
  WNDCLASSW wc{};
  EXPECT_FALSE(GetClassInfoW(nullptr, u"GlyvaneAnimTimerWindow", &wc));
  Step(32);
  EXPECT_TRUE(a.Frames.empty());
  EXPECT_EQ(timer->AddCallback({a.TickEvent().Code(), &a}), glyvane::AnimNotRegistered);
  // The next registration acquires it again, and it ticks afresh.
  EXPECT_TRUE(AddAnimCallback(a.TickEvent(), false));
  Step(16);
  EXPECT_EQ(a.Frames, (std::vector<int>{1}));
  RemoveAnimCallbacksOf(&a);
}

TEST_F(AnimTimer, AClassLeftByAnEarlierLoadIsReplaced) {
  ReleaseAnimTimer();
  // What an earlier load of the font library would leave: the class with a
  // procedure that is no longer the library's.
  WNDCLASSW stale{};
  stale.lpfnWndProc = &DefWindowProcW;
  stale.lpszClassName = u"GlyvaneAnimTimerWindow";
  ASSERT_TRUE(RegisterClassW(&stale));
  TAnimated a;
  ASSERT_TRUE(AddAnimCallback(a.TickEvent(), false));
  Step(16);
  EXPECT_EQ(a.Frames, (std::vector<int>{1}));
  RemoveAnimCallbacksOf(&a);
}

// ---- The wrapper on a recording timer ----

class TRecordingTimer final : public glyvane::ISharedAnimTimer {
 public:
  void Reserved0() override {}
  std::int32_t FramesDue() override { return Frames; }
  std::int32_t ElapsedMs() override { return Elapsed; }
  void Reserved3() override {}
  void SetFrameInterval(std::int32_t Ms) override { Intervals.push_back(Ms); }
  void Shutdown() override { ++Shutdowns; }
  void Reserved6() override {}
  void NotifyFormShown() override {}
  std::int32_t AddCallback(const glyvane::TAnimCallback& C) override {
    if (Refuse) return glyvane::AnimNotRegistered;
    for (auto& c : List)
      if (c == C) return glyvane::AnimAlreadyRegistered;
    List.push_back(C);
    return glyvane::AnimRegistered;
  }
  bool RemoveCallback(const glyvane::TAnimCallback& C) override { return std::erase(List, C) > 0; }
  bool RemoveCallbacksOf(const void* Obj) override {
    return std::erase_if(List, [Obj](const glyvane::TAnimCallback& c) { return c.Data == Obj; }) > 0;
  }

  std::vector<glyvane::TAnimCallback> List;
  std::vector<int> Intervals;
  int Shutdowns = 0, Frames = 0, Elapsed = 0;
  bool Refuse = false;
};

TRecordingTimer* g_recording = nullptr;
int g_acquisitions = 0;
glyvane::ISharedAnimTimer* AcquireRecording() {
  ++g_acquisitions;
  return g_recording;
}

class AnimWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseAnimTimer();
    g_recording = &FTimer;
    g_acquisitions = 0;
    SetAcquireSharedAnimTimer(&AcquireRecording);
    FInterval = AnimFrameInterval;
    FSmoothing = SmoothingFactor;
  }
  void TearDown() override {
    ReleaseAnimTimer();
    SetAcquireSharedAnimTimer(nullptr);
    SetSmoothingFactor(FSmoothing);
    SetAnimFrameInterval(FInterval);
  }
  TRecordingTimer FTimer;
  int FInterval = 16, FSmoothing = 128;
};

TEST_F(AnimWrapper, RunNowRunsOnceAndNothingIsAcquiredToRemove) {
  TAnimated a;
  EXPECT_FALSE(RemoveAnimCallback(a.TickEvent()));
  EXPECT_FALSE(RemoveAnimCallbacksOf(&a));
  EXPECT_EQ(g_acquisitions, 0);

  SetAnimFrameInterval(20);
  EXPECT_TRUE(FTimer.Intervals.empty()) << "handed to a timer that was not acquired";
  EXPECT_TRUE(AddAnimCallback(a.TickEvent(), true));
  EXPECT_EQ(a.Frames.size(), 1u);
  EXPECT_EQ(FTimer.Intervals, std::vector<int>{20}) << "the acquired timer must learn the interval";
  EXPECT_TRUE(AddAnimCallback(a.TickEvent(), true));
  EXPECT_EQ(a.Frames.size(), 1u) << "a second registration ran the callback again";
  EXPECT_EQ(g_acquisitions, 1);

  // Refused registrations still run once with RunNow and report false.
  FTimer.Refuse = true;
  EXPECT_FALSE(AddAnimCallback(a.OtherEvent(), true));
  EXPECT_EQ(a.OtherTicks, 1);

  ReleaseAnimTimer();
  EXPECT_EQ(FTimer.Shutdowns, 1);
  ReleaseAnimTimer();
  EXPECT_EQ(FTimer.Shutdowns, 1);
}

TEST_F(AnimWrapper, SmoothingCoefficientAndDecayFactor) {
  struct Case {
    int Factor, Interval;
    float Coefficient;
  } cases[] = {{128, 16, 0.41484f}, {0, 16, 1.0f}, {-5, 16, 1.0f}, {256, 16, 0.23504f}, {128, 0, 0.03294f}};
  for (const Case& c : cases) {
    SetSmoothingFactor(c.Factor);
    SetAnimFrameInterval(c.Interval);
    EXPECT_NEAR(SmoothingCoefficient, c.Coefficient, 2e-5) << c.Factor << " at " << c.Interval << " ms";
  }
  // A zero interval counts as one millisecond.
  EXPECT_EQ(AnimFrameInterval, 1);

  TAnimated a;
  ASSERT_TRUE(AddAnimCallback(a.TickEvent(), false));
  FTimer.Elapsed = 16;
  EXPECT_EQ(AnimDecayFactor(0), 0.0);
  EXPECT_EQ(AnimDecayFactor(-1), 0.0);
  EXPECT_NEAR(AnimDecayFactor(600), 0.884437, 1e-6);
}

}  // namespace
