// Message sequences of creation, showing and placing, the queue's priority
// order, and thread hooks.
#include <gtest/gtest.h>

#include "win/kernel.h"
#include "win/timers.h"
#include "windowing_log.h"

namespace zt::test::windowing {
namespace {

// Drives the windowing calls and checks which messages reach the window, in what order, and what
// state is left behind. The tests make windows through the fixture's Top and Child. Those that
// check messages clear Log() just before the step under test and then compare what RecordingProc
// stored, usually through Messages; one installs a React() handler to alter a message on its way.
// The queue tests read PeekMessageW directly, and the hook test shares file-level handles and a
// text log with its hook procedures.
TEST_F(WindowingTest, CreationAndShowingSendTheirSequences) {
  struct Case {
    const char* Name;
    DWORD Style;
    std::vector<UINT> Want;
  };
  // The visible row is the hidden row's five creation messages followed by the six of showing and
  // activating, so showing starts only once creation has finished.
  const Case cases[] = {
      {"hidden popup", WS_POPUP, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}},
      {"visible popup",
       WS_POPUP | WS_VISIBLE,
       {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_NCACTIVATE,
        WM_ACTIVATE, WM_SETFOCUS, WM_WINDOWPOSCHANGED}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Log().clear();
    HWND h = Top(10, 20, 100, 50, c.Style);
    // Compared before DestroyWindow, whose own messages would be logged for the same handle.
    EXPECT_EQ(Messages(h), c.Want);
    DestroyWindow(h);
  }
}

TEST_F(WindowingTest, ShowWindowCommandsSendWhatTheyChange) {
  HWND h = Top(10, 20, 100, 50, WS_POPUP);
  struct Step {
    int Cmd;
    std::vector<UINT> Want;
    BOOL WasVisible;
  };
  // All steps act on one window, so each row starts from the state the row before it left and the
  // order matters. The second SW_SHOWNA finds the window visible and sends no WM_SHOWWINDOW; the
  // second SW_HIDE finds it hidden and sends nothing.
  const Step steps[] = {
      {SW_SHOWNA, {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}, FALSE},
      {SW_SHOWNA, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}, TRUE},
      {SW_HIDE, {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}, TRUE},
      {SW_HIDE, {}, FALSE},
  };
  for (const Step& s : steps) {
    Log().clear();
    // ShowWindow returns whether the window was visible before the call, not whether the call
    // worked.
    EXPECT_EQ(ShowWindow(h, s.Cmd), s.WasVisible);
    // A list passed here replaces the default one, so paint messages are left out while
    // WM_SETCURSOR and WM_NCHITTEST would now count.
    EXPECT_EQ(Messages(h, {WM_GETMINMAXINFO, WM_NCPAINT, WM_ERASEBKGND}), s.Want) << "command " << s.Cmd;
  }
  EXPECT_EQ(GetActiveWindow(), nullptr) << "SW_SHOWNA does not activate";
}

TEST_F(WindowingTest, WindowPosChangingRewritesWhatHappens) {
  HWND h = Top(0, 0, 100, 50);
  // Changes the WINDOWPOS in place and returns false, so DefWindowProcW still sees the message. It
  // is installed after Top, which leaves the creation messages unaltered.
  React() = [h](HWND w, UINT m, WPARAM, LPARAM l, LRESULT&) {
    if (w == h && m == WM_WINDOWPOSCHANGING) {
      auto* p = reinterpret_cast<WINDOWPOS*>(l);
      p->cx = 80;              // the size is held
      p->flags |= SWP_NOMOVE;  // and the move refused
    }
    return false;
  };
  Log().clear();
  // Asks for 200 x 60 at (30, 40). The reaction overwrites only cx and adds SWP_NOMOVE, so the
  // window stays at (0, 0) and becomes 80 x 60; the requested height passes through.
  ASSERT_TRUE(SetWindowPos(h, nullptr, 30, 40, 200, 60, SWP_NOZORDER | SWP_NOACTIVATE));
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 80);
  EXPECT_EQ(r.bottom, 60);
  // WM_SIZE is sent because 100 x 50 became 80 x 60; there is no WM_MOVE because the move was
  // refused.
  EXPECT_EQ(Messages(h, {WM_GETMINMAXINFO, WM_NCPAINT, WM_ERASEBKGND}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}));
  auto size = std::find_if(Log().begin(), Log().end(), [](auto& e) { return e.Msg == WM_SIZE; });
  EXPECT_EQ(size->L, MAKELPARAM(80, 60));
}

TEST_F(WindowingTest, FramesShapeTheClientAreaAndPlacementRestores) {
  HWND h = Top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  RECT c, w;
  GetClientRect(h, &c);
  GetWindowRect(h, &w);
  // The border on each side is the sizing frame plus the padding. Width and height both lose it
  // twice, while the caption is taken from the height once.
  int frame = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
  EXPECT_EQ(c.right, 300 - 2 * frame);
  EXPECT_EQ(c.bottom, 200 - 2 * frame - GetSystemMetrics(SM_CYCAPTION));
  POINT p{0, 0};
  ClientToScreen(h, &p);
  EXPECT_EQ(p.x, 100 + frame);
  // Hit-test points are screen coordinates. The window spans 100 to 400 across and 100 to 300 down
  // with exclusive ends, so x = 101 lies in the left border and (399, 299) is the last pixel of
  // the corner.
  EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(101, 150)), HTLEFT);
  EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(399, 299)), HTBOTTOMRIGHT);
  EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(200, 100 + frame + 2)), HTCAPTION);

  Log().clear();
  ShowWindow(h, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(h));
  auto size = std::find_if(Log().begin(), Log().end(), [](auto& e) { return e.Msg == WM_SIZE; });
  ASSERT_NE(size, Log().end());
  EXPECT_EQ(size->W, SIZE_MAXIMIZED);
  WINDOWPLACEMENT wp{sizeof(WINDOWPLACEMENT)};
  ASSERT_TRUE(GetWindowPlacement(h, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  // The normal position keeps the rectangle from before maximizing, 100 to 400, and SW_RESTORE
  // below returns the window to it.
  EXPECT_EQ(wp.rcNormalPosition.left, 100);
  EXPECT_EQ(wp.rcNormalPosition.right, 400);
  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &w);
  EXPECT_EQ(w.left, 100);
  EXPECT_EQ(w.bottom, 300);
}

TEST_F(WindowingTest, DeferredPositionsApplyInOrderAndZOrderFollows) {
  HWND parent = Top(0, 0, 200, 200);
  HWND a = Child(parent, 0, 0, 10, 10);
  HWND b = Child(parent, 20, 0, 10, 10);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), b) << "a new child goes on top";
  HDWP d = BeginDeferWindowPos(2);
  // The handle is reassigned on each call because DeferWindowPos may return a different one.
  // HWND_TOP lifts a above b, and SWP_NOSIZE makes the zero size ignored.
  d = DeferWindowPos(d, a, HWND_TOP, 50, 60, 0, 0, SWP_NOSIZE);
  d = DeferWindowPos(d, b, nullptr, 0, 0, 30, 40, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(EndDeferWindowPos(d));
  EXPECT_FALSE(EndDeferWindowPos(d)) << "a list is used once";
  RECT r;
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 50);
  GetWindowRect(b, &r);
  EXPECT_EQ(r.right - r.left, 30);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), b);
}

TEST_F(WindowingTest, ReparentingIntoAnotherTopLevelWindowMovesTheTree) {
  HWND host = Top(100, 100, 400, 300);
  HWND editor = Top(0, 0, 200, 100, WS_POPUP);
  HWND knob = Child(editor, 10, 10, 20, 20);
  // The style is changed first because SetParent does not turn a popup into a child, and GetParent
  // reports a parent only for a child window.
  SetWindowLongPtrW(editor, GWL_STYLE, WS_CHILD | WS_VISIBLE);
  SetParent(editor, host);
  EXPECT_EQ(GetParent(editor), host);
  EXPECT_TRUE(IsChild(host, knob));
  EXPECT_EQ(GetAncestor(knob, GA_ROOT), host);
  POINT p{0, 0};
  ClientToScreen(knob, &p);
  // Offsets add up along the new chain: host at 100, editor at 0 inside it, knob at 10 inside
  // that.
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 110);
  POINT q{5, 5};
  MapWindowPoints(knob, host, &q, 1);
  EXPECT_EQ(q.x, 15);

  // No window ever has the desktop's handle, whose points are the screen's
  // (a window that had it mapped its points as if it were the screen).
  EXPECT_FALSE(IsWindow(GetDesktopWindow()));
  for (int i = 0; i < 12; ++i) {
    HWND w = Child(host, i, 20, 5, 5);
    EXPECT_NE(w, GetDesktopWindow());
    POINT o{0, 0};
    MapWindowPoints(w, nullptr, &o, 1);
    EXPECT_EQ(o.x, 100 + i);
  }
}

TEST_F(WindowingTest, QueueHandsOutPostedThenInputThenPaintThenTimers) {
  HWND h = Top(0, 0, 100, 100);
  zt::testing::PumpMessages();
  SetTimer(h, 1, 10, nullptr);
  zt::platform::Clock::AdvanceMs(10);
  // Timer, paint, mouse and post are made ready in the reverse of the expected order, so the
  // result cannot simply reflect the order of arrival.
  InvalidateRect(h, nullptr, FALSE);
  zt::testing::MoveMouse(50, 50);
  PostMessageW(h, WM_USER + 1, 0, 0);
  std::vector<UINT> order;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    // Dispatching lets DefWindowProcW validate the window. Without that WM_PAINT would be handed
    // out again on each pass and the loop would not end.
    DispatchMessageW(&m);
    // A timer repeats until it is killed, and a second WM_TIMER would spoil the list.
    if (m.message == WM_TIMER) KillTimer(h, 1);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_MOUSEMOVE, WM_PAINT, WM_TIMER}));
  // Paint alone, asked for with PM_QS_PAINT, while a post waits.
  InvalidateRect(h, nullptr, FALSE);
  PostMessageW(h, WM_USER + 2, 0, 0);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT));
  EXPECT_EQ(m.message, WM_PAINT);
  // WM_PAINT is produced when it is asked for, so it carries the current tick count.
  EXPECT_EQ(m.time, GetTickCount());
  DispatchMessageW(&m);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_PAINT)) << "painting validated";
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 2);
}

TEST_F(WindowingTest, IdleStepStandsInForTheWaitInManualMode) {
  // Static, so that the lambda needs no capture and can convert to a plain function pointer. It is
  // reset by hand because it outlives a single run of the test.
  static int steps;
  steps = 0;
  // Returning true makes the wait look at the queue again, false ends it. The first call only
  // returns true; the second posts a message, which the wait then finds.
  zt::testing::SetIdleStep(+[] {
    if (++steps == 2) {
      PostThreadMessageW(GetCurrentThreadId(), WM_USER + 9, 0, 0);
      return true;
    }
    return steps < 2;
  });
  EXPECT_TRUE(WaitMessage());
  EXPECT_EQ(steps, 2);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 9);
  // The next call counts to 6, posts nothing and returns false, so WaitMessage fails.
  steps = 5;
  EXPECT_FALSE(WaitMessage()) << "nothing more to do: the wait gives up";
  zt::testing::SetIdleStep(nullptr);
}

// Hooks that unhook themselves and each other while they run.
HHOOK g_first, g_second;
std::vector<std::string> g_hookLog;
LRESULT FirstHook(int Code, WPARAM w, LPARAM l) {
  g_hookLog.push_back("first");
  // Closing everything from inside the call, as a menu does.
  UnhookWindowsHookEx(g_first);
  // SecondHook is removed before its turn, so CallNextHookEx has to skip it and go on to
  // OldestHook, although the handle passed in has itself been unhooked.
  UnhookWindowsHookEx(g_second);
  return CallNextHookEx(g_first, Code, w, l);
}
LRESULT SecondHook(int Code, WPARAM w, LPARAM l) {
  g_hookLog.push_back("second");
  return CallNextHookEx(g_second, Code, w, l);
}
// For WH_CALLWNDPROC the LPARAM points to a CWPSTRUCT. This hook was installed first and so runs
// last, which is why it does not call on.
LRESULT OldestHook(int Code, WPARAM w, LPARAM l) {
  auto* cwp = reinterpret_cast<CWPSTRUCT*>(l);
  g_hookLog.push_back("oldest " + std::to_string(cwp->message));
  return 0;
}

TEST_F(WindowingTest, HooksRunNewestFirstAndSurviveUnhookingMidCall) {
  HWND h = Top(0, 0, 10, 10);
  g_hookLog.clear();
  DWORD me = GetCurrentThreadId();
  // Installed from oldest to newest; the newest runs first, so FirstHook gets to act before the
  // other two.
  HHOOK oldest = SetWindowsHookExW(WH_CALLWNDPROC, &OldestHook, nullptr, me);
  g_second = SetWindowsHookExW(WH_CALLWNDPROC, &SecondHook, nullptr, me);
  g_first = SetWindowsHookExW(WH_CALLWNDPROC, &FirstHook, nullptr, me);
  ASSERT_TRUE(oldest && g_second && g_first);
  EXPECT_EQ(SetWindowsHookExW(WH_MOUSE, &OldestHook, nullptr, 0), nullptr) << "global hooks do not exist";
  SendMessageW(h, WM_USER + 3, 0, 0);
  EXPECT_EQ(g_hookLog, (std::vector<std::string>{"first", "oldest " + std::to_string(WM_USER + 3)}));
  EXPECT_EQ(Messages(h).back(), WM_USER + 3) << "the message still arrives";
  g_hookLog.clear();
  // Only the oldest hook is left now, so the second message logs a single line.
  SendMessageW(h, WM_USER + 4, 0, 0);
  EXPECT_EQ(g_hookLog, (std::vector<std::string>{"oldest " + std::to_string(WM_USER + 4)}));
  // FirstHook already removed itself during the first message, so its handle is no longer valid.
  EXPECT_FALSE(UnhookWindowsHookEx(g_first));
  EXPECT_TRUE(UnhookWindowsHookEx(oldest));
}

}  // namespace
}  // namespace zt::test::windowing
