#include "runtime/quick_timers.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/auto_repeat.h"
#include "runtime/module_init.h"
#include "runtime/sys_tools.h"
#include "runtime/vista_util.h"
#include "win/clock.h"
#include "win/dwm.h"
#include "win/messages.h"
#include "win/sysparams.h"
#include "win/timers.h"

using zt::platform::Clock;

namespace {

// Records every OnTimer: who fired, with how many missed ticks, and the
// clock when it was handled.
struct Sink {
  struct Tick {
    TObject* Sender;
    int Missed;
    std::int64_t At;
  };
  std::vector<Tick> Ticks;
  // Runs inside the first handler call, while its tick is being handled.
  void (*During)(Sink&, TQuickTimer&) = nullptr;

  void OnTimer(TObject* Sender) {
    auto* t = static_cast<TQuickTimer*>(Sender);
    Ticks.push_back({Sender, t->MissedTicks(), Clock::Now()});
    if (During) {
      auto d = During;
      During = nullptr;
      d(*this, *t);
    }
  }
  void Other(TObject*) {}
  std::vector<int> Missed() const {
    std::vector<int> out;
    for (auto& t : Ticks) out.push_back(t.Missed);
    return out;
  }
};

class QuickTimersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { VistaUtil_Init(); }
  static void TearDownTestSuite() { VistaUtil_Fini(); }

  void SetUp() override {
    WasManual = Clock::IsManual();
    Clock::SetManual(true);
    SavedQPCFrequency = QPCFrequency;
    QPCFrequency = Clock::kCounterFrequency;
    Pump();
  }
  void TearDown() override {
    for (TQuickTimer* t : Timers) t->Free();
    Pump();
    QuickTimers_Fini();
    zt::platform::SetCompositionEnabled(true);
    zt::platform::SetCompositionRate(60, 1);
    zt::platform::ResetSystemParameters();
    zt::platform::SetTimerDevCaps(1, 1000000);
    QPCFrequency = SavedQPCFrequency;
    Clock::SetManual(WasManual);
  }

  TQuickTimer* Make(Sink& S, int Interval, bool NoOverflow = false) {
    TQuickTimer* t = TQuickTimer::Create(nullptr);
    Timers.push_back(t);
    t->SetInterval(Interval);
    t->SetNoOverflow(NoOverflow);
    t->SetOnTimer(TNotifyEvent::Bind<&Sink::OnTimer>(&S));
    return t;
  }
  // Handles what the GUI thread's queue holds now.
  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  // Steps the clock one millisecond at a time, handling the queue after each.
  static void Run(int Ms) {
    for (int i = 0; i < Ms; ++i) {
      Clock::AdvanceMs(1);
      Pump();
    }
  }

  std::vector<TQuickTimer*> Timers;
  bool WasManual = false;
  std::int64_t SavedQPCFrequency = 0;
};

TEST_F(QuickTimersTest, StartsStoppedAndMakesItsMessageOnlyWindowOnFirstStart) {
  Sink s;
  TQuickTimer* t = Make(s, 100);
  TQuickTimer* fresh = TQuickTimer::Create(nullptr);
  EXPECT_EQ(fresh->Interval(), 100);
  EXPECT_EQ(fresh->Resolution(), -1);
  EXPECT_FALSE(fresh->Enabled());
  fresh->Free();

  // A class of that name left with another procedure is replaced.
  WNDCLASSW stale{};
  stale.lpfnWndProc = &DefWindowProcW;
  stale.hInstance = HInstance;
  stale.lpszClassName = u"TTimerWindow";
  ASSERT_NE(RegisterClassW(&stale), 0);

  EXPECT_EQ(QuickTimerWindow(), nullptr);
  t->SetEnabled(true);
  EXPECT_TRUE(t->Enabled());
  HWND w = QuickTimerWindow();
  ASSERT_NE(w, nullptr);
  WNDCLASSW info{};
  ASSERT_TRUE(GetClassInfoW(HInstance, u"TTimerWindow", &info));
  EXPECT_NE(info.lpfnWndProc, &DefWindowProcW);
  Clock::AdvanceMs(100);
  Pump();
  EXPECT_EQ(s.Ticks.size(), 1u);

  QuickTimers_Fini();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(GetClassInfoW(HInstance, u"TTimerWindow", &info));
}

TEST_F(QuickTimersTest, WithoutNoOverflowEveryTickArrivesUncounted) {
  Sink s;
  Make(s, 10)->SetEnabled(true);
  Clock::AdvanceMs(50);  // the GUI thread is busy: five ticks queue up
  Pump();
  EXPECT_EQ(s.Missed(), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(QuickTimersTest, NoOverflowCountsTicksThatFallDueWhileOneIsHandled) {
  Sink s;
  TQuickTimer* t = Make(s, 10, true);
  s.During = [](Sink&, TQuickTimer&) { Clock::AdvanceMs(40); };  // a slow handler
  t->SetEnabled(true);
  Clock::AdvanceMs(10);
  Pump();
  EXPECT_EQ(s.Missed(), (std::vector<int>{0}));
  EXPECT_EQ(t->MissedTicks(), 0) << "only during OnTimer";
  Clock::AdvanceMs(10);
  Pump();
  Clock::AdvanceMs(10);
  Pump();
  EXPECT_EQ(s.Missed(), (std::vector<int>{0, 4, 0}));

  // Ticks that wait in the queue are coalesced too.
  Clock::AdvanceMs(30);
  Pump();
  EXPECT_EQ(s.Missed(), (std::vector<int>{0, 4, 0, 0}));
  Clock::AdvanceMs(10);
  Pump();
  EXPECT_EQ(s.Missed(), (std::vector<int>{0, 4, 0, 0, 2}));
}

TEST_F(QuickTimersTest, StopRemovesOnlyItsOwnTicksAndKeepsOthersAndTheQuitInOrder) {
  Sink sa, sb;
  TQuickTimer* a = Make(sa, 10);
  TQuickTimer* b = Make(sb, 10);
  a->SetEnabled(true);
  b->SetEnabled(true);
  Clock::AdvanceMs(20);  // a, b, a, b
  PostQuitMessage(5);
  a->SetEnabled(false);

  std::vector<std::pair<UINT, WPARAM>> left;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) left.push_back({m.message, m.wParam});
  const auto bw = reinterpret_cast<WPARAM>(b);
  EXPECT_EQ(left, (std::vector<std::pair<UINT, WPARAM>>{{0x8FFC, bw}, {0x8FFC, bw}, {WM_QUIT, 5}}));

  Clock::AdvanceMs(100);
  Pump();
  EXPECT_TRUE(sa.Ticks.empty()) << "a stopped timer never ticks";
  EXPECT_EQ(sb.Ticks.size(), 10u);
}

TEST_F(QuickTimersTest, SettingTheSameIntervalDoesNotRestart) {
  Sink s;
  TQuickTimer* t = Make(s, 100);
  t->SetEnabled(true);
  Clock::AdvanceMs(60);
  t->SetInterval(100);
  Clock::AdvanceMs(40);
  Pump();
  EXPECT_EQ(s.Ticks.size(), 1u);

  Clock::AdvanceMs(60);
  t->SetInterval(50);  // restarts from now
  Clock::AdvanceMs(40);
  Pump();
  EXPECT_EQ(s.Ticks.size(), 1u);
  Clock::AdvanceMs(10);
  Pump();
  EXPECT_EQ(s.Ticks.size(), 2u);
}

TEST_F(QuickTimersTest, ResolutionIsClampedBegunAndEnded) {
  Sink s;
  const auto before = zt::platform::ActiveTimerPeriods();
  auto added = [&] {
    auto now = zt::platform::ActiveTimerPeriods();
    return std::vector<UINT>(now.begin() + static_cast<std::ptrdiff_t>(before.size()), now.end());
  };
  TQuickTimer* t = Make(s, 10);
  zt::platform::SetTimerDevCaps(1, 100);
  t->SetResolution(0);
  EXPECT_EQ(added(), (std::vector<UINT>{1}));
  t->SetResolution(500);
  EXPECT_EQ(added(), (std::vector<UINT>{100}));
  t->SetResolution(-1);
  EXPECT_TRUE(added().empty());

  // A period the system refused is never ended, so a period of the same
  // length begun by someone else stays.
  zt::platform::SetTimerDevCaps(5, 10, true);
  t->SetResolution(3);
  zt::platform::SetTimerDevCaps(1, 10);
  ASSERT_EQ(timeBeginPeriod(3), TIMERR_NOERROR);
  t->SetResolution(-1);
  EXPECT_EQ(added(), (std::vector<UINT>{3}));
  timeEndPeriod(3);

  t->SetResolution(4);
  EXPECT_EQ(added(), (std::vector<UINT>{4}));
  Timers.clear();
  t->Free();
  EXPECT_TRUE(added().empty()) << "freeing ends the period";
}

TEST_F(QuickTimersTest, AnimFrameIntervalFromCompositionThenDisplayModeThenAGuess) {
  struct Case {
    bool Composition;
    UINT Num, Den;
    DWORD DisplayHz;  // 0: the display mode cannot be read
    int N;
    int Want;
  };
  // clang-format off
  const Case cases[] = {
      {true, 60, 1, 60, 0, 16},       {true, 60, 1, 60, 1, 33},
      {true, 144, 1, 60, 0, 12},      {true, 240, 1, 60, 0, 8},
      {true, 60000, 1001, 60, 0, 16}, {true, 30, 1, 60, 0, -16},
      {true, 30, 1, 50, 0, -20},      {false, 60, 1, 60, 0, -16},
      {false, 60, 1, 144, 0, -13},    {false, 60, 1, 240, 0, -16},
      {false, 60, 1, 40, 0, -16},     {false, 60, 1, 0, 0, -16},
      {false, 60, 1, 0, 1, -33},
  };
  // clang-format on
  for (const Case& c : cases) {
    zt::platform::SetCompositionEnabled(c.Composition);
    zt::platform::SetCompositionRate(c.Num, c.Den);
    zt::platform::SetEnumDisplaySettingsFails(c.DisplayHz == 0);
    zt::platform::SetDisplayFrequency(c.DisplayHz);
    EXPECT_EQ(GetAnimFrameInterval(c.N), c.Want) << "composition " << c.Composition << " " << c.Num << "/" << c.Den
                                                 << ", display " << c.DisplayHz << " Hz, N " << c.N;
  }
}

TEST_F(QuickTimersTest, VideoModeLocksTicksToTheCompositionClock) {
  // Start on a vertical blank, so that 1-ms steps land exactly on the due
  // times and each handler sees the clock at its tick's due time.
  DWM_TIMING_INFO info{};
  info.cbSize = sizeof info;
  ASSERT_EQ(GetCompositionTiming(nullptr, info), S_OK);
  const auto r = static_cast<std::int64_t>(info.qpcRefreshPeriod);
  ASSERT_GT(r, 0);
  const auto vblank = static_cast<std::int64_t>(info.qpcVBlank);
  Clock::Advance((vblank - Clock::Now()) % r + r);

  Sink video, plain;
  TQuickTimer* v = Make(video, 16, true);
  v->SetMode(QT_Video);
  TQuickTimer* p = Make(plain, 16, true);
  v->SetEnabled(true);
  p->SetEnabled(true);
  Run(1016);
  // At 60 Hz a second holds 60 frames; a plain 16-ms timer gives 62.5.
  EXPECT_EQ(plain.Ticks.size(), 63u);
  EXPECT_GE(video.Ticks.size(), 60u);
  EXPECT_LE(video.Ticks.size(), 61u);
  // After the first, every tick comes 1 to 2 ms after a vertical blank.
  for (std::size_t i = 1; i < video.Ticks.size(); ++i) {
    std::int64_t phase = ((video.Ticks[i].At - vblank) % r + r) % r;
    EXPECT_GT(phase, 10'000) << "tick " << i;
    EXPECT_LE(phase, 20'000) << "tick " << i;
  }

  // Without composition the video mode is a plain timer.
  zt::platform::SetCompositionEnabled(false);
  Sink fallback;
  TQuickTimer* f = Make(fallback, 16, true);
  f->SetMode(QT_Video);
  f->SetEnabled(true);
  Run(1016);
  EXPECT_EQ(fallback.Ticks.size(), 63u);
}

TEST_F(QuickTimersTest, AForgedTickAndAHandlerFreeingItsTimerAreHarmless) {
  Sink s;
  TQuickTimer* t = Make(s, 10);
  s.During = [](Sink&, TQuickTimer& self) { self.Free(); };
  t->SetEnabled(true);
  Clock::AdvanceMs(30);  // three ticks queued; the first frees the timer
  Timers.clear();
  Pump();
  EXPECT_EQ(s.Ticks.size(), 1u);
  PostMessageW(QuickTimerWindow(), 0x8FFC, 0xDEAD0, 0);
  Pump();
  EXPECT_EQ(s.Ticks.size(), 1u);
}

// ---- the shared auto-repeat timer ----

TEST_F(QuickTimersTest, AutoRepeatStopsForItsHandlerOrItsObjectOnly) {
  Sink s, other;
  const TNotifyEvent handler = TNotifyEvent::Bind<&Sink::OnTimer>(&s);
  EXPECT_FALSE(StopAutoRepeat(handler)) << "no shared timer yet";

  // A first delay, then the handler switches to the faster repeat.
  s.During = [](Sink&, TQuickTimer& t) { t.SetInterval(60); };
  StartAutoRepeat(300, handler);
  const std::int64_t t0 = Clock::Now();
  for (int i = 0; i < 3; ++i) {
    Clock::AdvanceMs(i == 0 ? 300 : 60);
    Pump();
  }
  ASSERT_EQ(s.Ticks.size(), 3u);
  EXPECT_EQ(s.Ticks[0].At - t0, 300 * 10'000);
  EXPECT_EQ(s.Ticks[2].At - t0, 420 * 10'000);

  EXPECT_FALSE(StopAutoRepeat(TNotifyEvent::Bind<&Sink::Other>(&s))) << "another method";
  EXPECT_FALSE(StopAutoRepeat(TNotifyEvent::Bind<&Sink::OnTimer>(&other))) << "another object";
  EXPECT_TRUE(StopAutoRepeat(handler));
  Clock::AdvanceMs(200);
  Pump();
  EXPECT_EQ(s.Ticks.size(), 3u);

  StartAutoRepeat(50, handler);
  EXPECT_FALSE(StopAutoRepeatFor(&other));
  Clock::AdvanceMs(50);
  Pump();
  EXPECT_EQ(s.Ticks.size(), 4u);
  EXPECT_TRUE(StopAutoRepeatFor(&s));
  Clock::AdvanceMs(200);
  Pump();
  EXPECT_EQ(s.Ticks.size(), 4u);

  AutoRepeat_Fini();
  EXPECT_FALSE(StopAutoRepeatFor(&s)) << "freed at finalization";
}

}  // namespace
