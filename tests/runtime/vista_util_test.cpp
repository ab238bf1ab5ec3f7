// The optional system functions: what is bound, and what the wrappers do
// without dwmapi, without composition and with it.
#include "runtime/vista_util.h"

#include <gtest/gtest.h>

#include "win/clock.h"
#include "win/input.h"
#include "win/kernel.h"

namespace {

// Made-up handle values. The tests only pass them on and compare them with what was recorded;
// kRegion must differ from 1, which the blur test uses as a special region.
HWND const kWnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x5150));
HRGN const kRegion = reinterpret_cast<HRGN>(static_cast<std::uintptr_t>(0x7700));

// The test program has bound the functions at its start; each test binds
// them again under its own conditions and leaves them bound as they were.
class VistaUtil : public ::testing::Test {
 protected:
  // Starts each test unbound, because binding happens in VistaUtil_Init. A test can then change
  // the platform first and call VistaUtil_Init itself, and what it changed decides what gets
  // bound.
  void SetUp() override {
    VistaUtil_Fini();
    zt::platform::SetCompositionEnabled(true);
    zt::platform::SetCompositionRate(60, 1);
    zt::platform::ClearBlurBehindCalls();
  }
  // The order matters: unbind, put the platform settings back, and only then bind again. Binding
  // while a library is still switched off would leave null pointers for the tests that follow.
  void TearDown() override {
    VistaUtil_Fini();
    for (const char* m : {"dwmapi", "user32", "SHCore.dll"}) zt::platform::SetSystemModuleAvailable(m, true);
    zt::platform::SetCompositionEnabled(true);
    zt::platform::SetCompositionRate(60, 1);
    zt::platform::SetMonitorRawDpi(96);
    zt::platform::ClearBlurBehindCalls();
    zt::platform::ResetInputState();
    zt::platform::Clock::SetManual(false);
    VistaUtil_Init();
  }
};

TEST_F(VistaUtil, BindsWhatTheSystemOffersAndUnbindsAtUnload) {
  ASSERT_TRUE(VistaUtil_Init());
  // The nine that the system calls.
  EXPECT_NE(DwmEnableBlurBehindWindow, nullptr);
  EXPECT_NE(DwmIsCompositionEnabled, nullptr);
  EXPECT_NE(DwmGetCompositionTimingInfo, nullptr);
  EXPECT_NE(IsProcessDPIAware, nullptr);
  EXPECT_NE(GetDpiForMonitor, nullptr);
  EXPECT_NE(LogicalToPhysicalPoint, nullptr);
  EXPECT_NE(PhysicalToLogicalPoint, nullptr);
  EXPECT_NE(GetPhysicalCursorPos, nullptr);
  EXPECT_NE(SetPhysicalCursorPos, nullptr);
  // Functions of systems newer than the stand-in stay empty.
  EXPECT_EQ(SetThreadDpiAwarenessContext, nullptr);
  EXPECT_EQ(DwmSetWindowAttribute, nullptr);
  EXPECT_EQ(RegCopyTreeW, nullptr);
  EXPECT_EQ(PowerGetActiveScheme, nullptr);
  HMODULE dwm = GetModuleHandleW(u"dwmapi");
  ASSERT_NE(dwm, nullptr);
  // SetUp dropped the binding made at program start, so the one reference is that of the
  // VistaUtil_Init above. Releasing it must therefore unload the library, which the null module
  // handles after VistaUtil_Fini show.
  EXPECT_EQ(zt::platform::ModuleRefCount(dwm), 1);

  VistaUtil_Fini();
  EXPECT_EQ(DwmIsCompositionEnabled, nullptr);
  EXPECT_EQ(GetPhysicalCursorPos, nullptr);
  EXPECT_EQ(GetDpiForMonitor, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"dwmapi"), nullptr) << "the library this module loaded is freed";
  EXPECT_EQ(GetModuleHandleW(u"SHCore.dll"), nullptr);
}

TEST_F(VistaUtil, WithoutDwmapiEverythingFallsBack) {
  // Has to precede VistaUtil_Init, where the lookup takes place. E_NOTIMPL below is the wrapper's
  // answer for a null pointer; with the function bound and composition off it is
  // DWM_E_COMPOSITIONDISABLED, as the next test checks.
  zt::platform::SetSystemModuleAvailable("dwmapi", false);
  ASSERT_TRUE(VistaUtil_Init()) << "a missing library is no error";
  EXPECT_EQ(DwmEnableBlurBehindWindow, nullptr);
  DWM_TIMING_INFO info{};
  info.cbSize = sizeof info;
  EXPECT_EQ(GetCompositionTiming(nullptr, info), E_NOTIMPL);
  EXPECT_FALSE(IsDwmAvailable());
  EXPECT_FALSE(IsCompositionEnabled());
  EXPECT_FALSE(BlurBehindWindow(kWnd, true));
}

TEST_F(VistaUtil, WithoutCompositionBlurCallsNothing) {
  zt::platform::SetCompositionEnabled(false);
  ASSERT_TRUE(VistaUtil_Init());
  EXPECT_TRUE(IsDwmAvailable());
  EXPECT_FALSE(IsCompositionEnabled());
  EXPECT_FALSE(BlurBehindWindow(kWnd, true));
  EXPECT_FALSE(BlurBehindWindowEx(kWnd, true, true, kRegion));
  EXPECT_TRUE(zt::platform::BlurBehindCalls().empty());
  DWM_TIMING_INFO info{};
  info.cbSize = sizeof info;
  EXPECT_EQ(GetCompositionTiming(nullptr, info), DWM_E_COMPOSITIONDISABLED);
}

TEST_F(VistaUtil, BlurRecordCarriesFlagsEnableTransitionAndRegion) {
  ASSERT_TRUE(VistaUtil_Init());
  ASSERT_TRUE(IsCompositionEnabled());
  struct Case {
    bool Enable, Transition;
    HRGN Region;
    DWORD Flags;
    HRGN Sent;
  };
  HRGN const one = reinterpret_cast<HRGN>(static_cast<std::uintptr_t>(1));
  // A region handle of 1 counts as no region: the record leaves out DWM_BB_BLURREGION and carries
  // null, as it does for nullptr in the second row. The enable and transition flags are set in
  // each row, even where the value is false, since they say that the field is filled in.
  const Case cases[] = {
      {true, false, one, DWM_BB_ENABLE | DWM_BB_TRANSITIONONMAXIMIZED, nullptr},
      {false, true, nullptr, DWM_BB_ENABLE | DWM_BB_TRANSITIONONMAXIMIZED, nullptr},
      {true, true, kRegion, DWM_BB_ENABLE | DWM_BB_BLURREGION | DWM_BB_TRANSITIONONMAXIMIZED, kRegion},
  };
  for (const Case& c : cases) EXPECT_TRUE(BlurBehindWindowEx(kWnd, c.Enable, c.Transition, c.Region));
  EXPECT_TRUE(BlurBehindWindow(kWnd, false));
  auto calls = zt::platform::BlurBehindCalls();
  ASSERT_EQ(calls.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const DWM_BLURBEHIND b = calls[i].Blur;
    const DWORD flags = b.dwFlags;
    const BOOL enable = b.fEnable, transition = b.fTransitionOnMaximized;
    const HRGN region = b.hRgnBlur;
    EXPECT_EQ(calls[i].Wnd, kWnd);
    EXPECT_EQ(flags, cases[i].Flags);
    EXPECT_EQ(enable, cases[i].Enable ? TRUE : FALSE);
    EXPECT_EQ(transition, cases[i].Transition ? TRUE : FALSE);
    EXPECT_EQ(region, cases[i].Sent);
  }
  const DWM_BLURBEHIND last = calls[3].Blur;
  const DWORD flags = last.dwFlags;
  const BOOL enable = last.fEnable, transition = last.fTransitionOnMaximized;
  // 5 is DWM_BB_ENABLE (1) plus DWM_BB_TRANSITIONONMAXIMIZED (4); the region bit (2) is absent
  // because BlurBehindWindow has no region to give.
  EXPECT_EQ(flags, 5u);
  EXPECT_EQ(enable, FALSE);
  EXPECT_EQ(transition, FALSE);
}

TEST_F(VistaUtil, CompositionTimingFollowsThePlatformClock) {
  ASSERT_TRUE(VistaUtil_Init());
  // A manual clock is moved by AdvanceMs, so the counter read after GetCompositionTiming can be
  // held against the blank it reported without real time slipping in between.
  zt::platform::Clock::SetManual(true);
  zt::platform::Clock::AdvanceMs(1234);
  struct Case {
    UINT Num, Den;
    ULONGLONG Period;
  };
  // The expected periods are counter ticks per refresh at 10,000,000 ticks a second, rounded down:
  // 10,000,000 / 144 gives 69444, and 10,000,000 * 1001 / 60000 gives 166833.
  for (const Case& c : {Case{60, 1, 166666}, Case{144, 1, 69444}, Case{60000, 1001, 166833}}) {
    SCOPED_TRACE(c.Num);
    zt::platform::SetCompositionRate(c.Num, c.Den);
    DWM_TIMING_INFO info{};
    info.cbSize = 292;
    ASSERT_EQ(GetCompositionTiming(nullptr, info), S_OK);
    // Copies: the record is packed, its fields cannot be bound to references.
    const UINT num = info.rateRefresh.uiNumerator, den = info.rateRefresh.uiDenominator;
    const ULONGLONG period = info.qpcRefreshPeriod, vblank = info.qpcVBlank;
    EXPECT_EQ(num, c.Num);
    EXPECT_EQ(den, c.Den);
    EXPECT_EQ(period, c.Period);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    auto t = static_cast<ULONGLONG>(now.QuadPart);
    EXPECT_LE(vblank, t);
    EXPECT_GT(vblank + period, t) << "the latest blank, not an older one";
    // Together the three checks allow a single value, the largest multiple of the period not above
    // t. With t = 12,340,000 and a period of 166,666 it would be 74 * 166,666 = 12,333,284.
    EXPECT_EQ(vblank % period, 0u);
    zt::platform::Clock::AdvanceMs(7);
  }
  DWM_TIMING_INFO bad{};
  bad.cbSize = 288;
  EXPECT_EQ(GetCompositionTiming(nullptr, bad), E_INVALIDARG);
}

TEST_F(VistaUtil, PointAndCursorFunctionsFallBackWithoutUser32) {
  ASSERT_TRUE(VistaUtil_Init());
  SetCursorPos(40, 30);
  POINT p{};
  ASSERT_NE(GetPhysicalCursorPos, nullptr);
  EXPECT_TRUE(GetPhysicalCursorPos(&p));
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 30);
  POINT q{12, -7};
  LogicalToPhysicalPt(kWnd, q);  // 100 %: the same point
  EXPECT_EQ(q.x, 12);
  EXPECT_EQ(q.y, -7);
  VistaUtil_Fini();

  zt::platform::SetSystemModuleAvailable("user32", false);
  ASSERT_TRUE(VistaUtil_Init());
  EXPECT_EQ(LogicalToPhysicalPoint, nullptr);
  EXPECT_EQ(GetPhysicalCursorPos, nullptr);
  POINT r{5, 6};
  // With no function bound the wrapper leaves the point as it is, so callers need not test the
  // pointer first.
  LogicalToPhysicalPt(kWnd, r);
  EXPECT_EQ(r.x, 5);
  EXPECT_EQ(r.y, 6);
}

TEST_F(VistaUtil, MonitorDensityAndDpiAwareness) {
  ASSERT_TRUE(VistaUtil_Init());
  HMONITOR monitor = reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(1));
  zt::platform::SetMonitorRawDpi(144);
  UINT x = 0, y = 0;
  EXPECT_EQ(GetDpiForMonitor(monitor, MDT_RAW_DPI, &x, &y), S_OK);
  EXPECT_EQ(x, 144u);
  EXPECT_EQ(y, 144u);
  EXPECT_EQ(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
  EXPECT_EQ(x, 96u);
  EXPECT_EQ(GetDpiForMonitor(nullptr, MDT_RAW_DPI, &x, &y), E_INVALIDARG);
  zt::platform::SetMonitorRawDpi(0);
  EXPECT_TRUE(FAILED(GetDpiForMonitor(monitor, MDT_RAW_DPI, &x, &y)));
  EXPECT_TRUE(IsProcessDPIAware());
}

TEST_F(VistaUtil, SlimLocksExcludeWritersFromReaders) {
  ASSERT_TRUE(VistaUtil_Init());
  ASSERT_NE(InitializeSRWLock, nullptr);
  SRWLOCK lock = SRWLOCK_INIT;
  InitializeSRWLock(&lock);
  EXPECT_TRUE(TryAcquireSRWLockShared(&lock));
  EXPECT_TRUE(TryAcquireSRWLockShared(&lock));
  EXPECT_FALSE(TryAcquireSRWLockExclusive(&lock));
  ReleaseSRWLockShared(&lock);
  // One of the two shared holds is left, so a writer is still refused. Both must be gone before
  // AcquireSRWLockExclusive below, which waits instead of failing and would hang the test.
  EXPECT_FALSE(TryAcquireSRWLockExclusive(&lock));
  ReleaseSRWLockShared(&lock);
  AcquireSRWLockExclusive(&lock);
  EXPECT_FALSE(TryAcquireSRWLockShared(&lock));
  EXPECT_FALSE(TryAcquireSRWLockExclusive(&lock));
  ReleaseSRWLockExclusive(&lock);
  AcquireSRWLockShared(&lock);
  ReleaseSRWLockShared(&lock);
  // A null Ptr is the state SRWLOCK_INIT gives, so each acquire above has been matched by a
  // release.
  EXPECT_EQ(lock.Ptr, nullptr);
}

}  // namespace
