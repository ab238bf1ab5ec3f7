// Injected input through hit testing, capture, activation, focus and
// double-click synthesis.
#include <gtest/gtest.h>

#include "windowing_log.h"

namespace zt::test::windowing {
namespace {

using zt::testing::Button;

std::vector<Entry> Of(UINT Msg) {
  std::vector<Entry> out;
  for (auto& e : Log())
    if (e.Msg == Msg) out.push_back(e);
  return out;
}

TEST_F(WindowingTest, TransparentChildPassesThePointToTheWindowBelow) {
  HWND top = Top(100, 100, 200, 200);
  HWND under = Child(top, 0, 0, 100, 100);
  HWND glass = Child(top, 0, 0, 100, 100);  // on top of `under`
  React() = [glass](HWND w, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (w == glass && m == WM_NCHITTEST) {
      r = HTTRANSPARENT;
      return true;
    }
    return false;
  };
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), under);
  EXPECT_EQ(WindowFromPoint(POINT{250, 250}), top);
  EXPECT_EQ(WindowFromPoint(POINT{350, 150}), nullptr);
  Log().clear();
  zt::testing::Click(150, 160);
  zt::testing::PumpMessages();
  auto downs = Of(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].Wnd, under);
  EXPECT_EQ(downs[0].L, MAKELPARAM(50, 60)) << "client coordinates";
  EXPECT_EQ(downs[0].W, MK_LBUTTON);
  auto cursors = Of(WM_SETCURSOR);
  ASSERT_FALSE(cursors.empty());
  EXPECT_EQ(LOWORD(static_cast<DWORD>(cursors[0].L)), HTCLIENT);
}

TEST_F(WindowingTest, CaptureRoutesEverythingAndTellsTheLoser) {
  HWND top = Top(0, 0, 300, 300);
  HWND a = Child(top, 0, 0, 100, 100);
  HWND b = Child(top, 150, 0, 100, 100);
  zt::testing::PumpMessages();
  SetCapture(a);
  Log().clear();
  zt::testing::MoveMouse(200, 50);  // over b, outside a
  zt::testing::PumpMessages();
  auto moves = Of(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].Wnd, a);
  EXPECT_EQ(moves[0].L, MAKELPARAM(200, 50));
  EXPECT_EQ(SetCapture(b), a);
  auto changed = Of(WM_CAPTURECHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].Wnd, a);
  EXPECT_EQ(changed[0].L, reinterpret_cast<LPARAM>(b));
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Of(WM_CAPTURECHANGED).back().Wnd, b);
}

TEST_F(WindowingTest, ClicksActivateUnlessTheWindowSaysNoAndFocusMoves) {
  HWND first = Top(0, 0, 100, 100);
  HWND menu = Top(200, 0, 100, 100, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_NOACTIVATE);
  HWND second = Top(400, 0, 100, 100, WS_POPUP);
  ShowWindow(second, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_EQ(GetFocus(), second);
  React() = [menu](HWND w, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (w == menu && m == WM_MOUSEACTIVATE) {
      r = MA_NOACTIVATE;
      return true;
    }
    return false;
  };
  Log().clear();
  zt::testing::Click(250, 50);
  zt::testing::PumpMessages();
  EXPECT_EQ(GetActiveWindow(), second) << "MA_NOACTIVATE";
  EXPECT_EQ(Of(WM_LBUTTONDOWN).size(), 1u);
  Log().clear();
  zt::testing::Click(50, 50);
  zt::testing::PumpMessages();
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_EQ(GetFocus(), first);
  std::vector<std::pair<HWND, UINT>> seen;
  for (auto& e : Log())
    if (e.Msg == WM_ACTIVATE || e.Msg == WM_NCACTIVATE || e.Msg == WM_SETFOCUS || e.Msg == WM_KILLFOCUS ||
        e.Msg == WM_MOUSEACTIVATE || e.Msg == WM_LBUTTONDOWN || e.Msg == WM_ACTIVATEAPP)
      seen.push_back({e.Wnd, e.Msg});
  std::vector<std::pair<HWND, UINT>> want = {
      {first, WM_MOUSEACTIVATE}, {second, WM_NCACTIVATE}, {second, WM_ACTIVATE}, {first, WM_NCACTIVATE},
      {first, WM_ACTIVATE},      {second, WM_KILLFOCUS},  {first, WM_SETFOCUS},  {first, WM_LBUTTONDOWN}};
  EXPECT_EQ(seen, want) << "no WM_ACTIVATEAPP between the application's own windows";
  auto act = Of(WM_ACTIVATE);
  EXPECT_EQ(LOWORD(act.back().W), WA_CLICKACTIVE);
}

TEST_F(WindowingTest, DoubleClicksNeedTheClassStyleTimeAndPlace) {
  HWND plain = Top(0, 0, 100, 100);
  HWND dbl = Top(200, 0, 100, 100, WS_POPUP | WS_VISIBLE, 0, kDblClass);
  struct Case {
    HWND Wnd;
    int X;
    int Dx;
    int GapMs;
    UINT Second;
  };
  const Case cases[] = {
      {dbl, 250, 0, 100, WM_LBUTTONDBLCLK},
      {dbl, 250, 2, 500, WM_LBUTTONDBLCLK},
      {dbl, 250, 3, 100, WM_LBUTTONDOWN},   // outside the double-click rectangle
      {dbl, 250, 0, 501, WM_LBUTTONDOWN},   // too late
      {plain, 50, 0, 100, WM_LBUTTONDOWN},  // no CS_DBLCLKS
  };
  for (const Case& c : cases) {
    zt::platform::Clock::AdvanceMs(1000);
    zt::testing::Click(c.X, 50);
    zt::testing::PumpMessages();
    zt::platform::Clock::AdvanceMs(c.GapMs);
    Log().clear();
    zt::testing::Click(c.X + c.Dx, 50);
    zt::testing::PumpMessages();
    auto m = Messages(c.Wnd, {WM_SETCURSOR, WM_NCHITTEST, WM_MOUSEMOVE, WM_LBUTTONUP, WM_MOUSEACTIVATE,
                              WM_ACTIVATE, WM_NCACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_WINDOWPOSCHANGING,
                              WM_WINDOWPOSCHANGED});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0], c.Second) << "dx " << c.Dx << " gap " << c.GapMs;
  }
}

TEST_F(WindowingTest, RightReleaseOpensTheContextMenuOfTheParent) {
  HWND top = Top(100, 100, 200, 200);
  HWND knob = Child(top, 10, 10, 50, 50);
  zt::testing::PumpMessages();
  Log().clear();
  zt::testing::Click(120, 130, Button::Right);
  zt::testing::PumpMessages();
  auto menus = Of(WM_CONTEXTMENU);
  ASSERT_EQ(menus.size(), 2u) << "the child's default hands it on to its parent";
  EXPECT_EQ(menus[0].Wnd, knob);
  EXPECT_EQ(menus[0].W, reinterpret_cast<WPARAM>(knob));
  EXPECT_EQ(menus[0].L, MAKELPARAM(120, 130)) << "screen coordinates";
  EXPECT_EQ(menus[1].Wnd, top);
  EXPECT_EQ(Of(WM_RBUTTONUP).size(), 1u);
}

TEST_F(WindowingTest, KeysGoToTheFocusAndFollowTheKeyStateWhenTaken) {
  HWND top = Top(0, 0, 100, 100);
  HWND edit = Child(top, 0, 0, 50, 20);
  SetFocus(edit);
  zt::testing::PumpMessages();
  Log().clear();
  zt::testing::KeyDown(VK_SHIFT);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "the queue's view waits for the message";
  zt::testing::TypeChar(u'A');
  zt::testing::KeyUp(VK_SHIFT);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  EXPECT_EQ(m.hwnd, edit);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  DispatchMessageW(&m);
  zt::testing::PumpMessages();
  EXPECT_EQ(Messages(edit), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  Log().clear();
  zt::testing::KeyDown(VK_MENU);
  zt::testing::KeyUp(VK_MENU);
  zt::testing::PumpMessages();
  EXPECT_EQ(Messages(edit), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP}));

  // F1 asks for help after its key-down, even for a loop that never
  // translates keys; with Alt held it is a system key and asks nothing.
  Log().clear();
  zt::testing::KeyDown(VK_F1);
  zt::testing::KeyUp(VK_F1);
  zt::testing::KeyDown(VK_MENU);
  zt::testing::KeyDown(VK_F1);
  zt::testing::KeyUp(VK_F1);
  zt::testing::KeyUp(VK_MENU);
  zt::testing::PumpMessages();
  EXPECT_EQ(Messages(edit), (std::vector<UINT>{WM_KEYDOWN, WM_KEYF1, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYDOWN,
                                               WM_SYSKEYUP, WM_SYSKEYUP}));
}

TEST_F(WindowingTest, HiddenOrDestroyedWindowsGiveUpFocusActivationAndCapture) {
  HWND a = Top(0, 0, 100, 100);
  HWND b = Top(200, 0, 100, 100);
  HWND child = Child(b, 0, 0, 10, 10);
  SetFocus(child);
  SetCapture(child);
  EXPECT_EQ(GetActiveWindow(), b);
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  DestroyWindow(a);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

}  // namespace
}  // namespace zt::test::windowing
