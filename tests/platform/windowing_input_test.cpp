// Injected input through hit testing, capture, activation, focus and
// double-click synthesis.
#include <gtest/gtest.h>

#include "win/kernel.h"
#include "windowing_log.h"

namespace zt::test::windowing {
namespace {

using zt::testing::Button;

TEST_F(WindowingTest, TransparentChildPassesThePointToTheWindowBelow) {
  HWND top = Top(100, 100, 200, 200);
  HWND under = Child(top, 0, 0, 100, 100);
  HWND glass = Child(top, 0, 0, 100, 100);  // on top of `under`
  // Answering HTTRANSPARENT takes glass out of the hit test, so the search goes on to the window
  // below it in the same parent.
  React() = [glass](HWND w, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (w == glass && m == WM_NCHITTEST) {
      r = HTTRANSPARENT;
      return true;
    }
    return false;
  };
  // The children cover screen 100 to 200 both ways: 150, 150 falls through glass to under, 250,
  // 250 is inside top but beyond the children, and 350 is past top's right edge at 300.
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), under);
  EXPECT_EQ(WindowFromPoint(POINT{250, 250}), top);
  EXPECT_EQ(WindowFromPoint(POINT{350, 150}), nullptr);
  Log().clear();
  zt::testing::Click(150, 160);
  zt::testing::PumpMessages();
  auto downs = Of(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].Wnd, under);
  // The client area of under starts at screen 100, 100, so the click at 150, 160 arrives as 50,
  // 60.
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
  // With the capture held, the point is still given in a's client coordinates, even though 200
  // lies outside its width of 100.
  EXPECT_EQ(moves[0].L, MAKELPARAM(200, 50));
  // SetCapture returns the previous holder, and that window is told at once which one took over:
  // the message is in the log without a pump.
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
  // MA_NOACTIVATE refuses the activation but not the click, so the button message still arrives.
  EXPECT_EQ(Of(WM_LBUTTONDOWN).size(), 1u);
  Log().clear();
  zt::testing::Click(50, 50);
  zt::testing::PumpMessages();
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_EQ(GetFocus(), first);
  // The order matters: first is asked whether it accepts activation, second is deactivated before
  // first is activated, the focus moves after that, and the click comes last, so its handler
  // already finds the window active and focused. WM_ACTIVATEAPP is collected too, so that its
  // absence is checked.
  std::vector<std::pair<HWND, UINT>> seen;
  for (auto& e : Log())
    if (e.Msg == WM_ACTIVATE || e.Msg == WM_NCACTIVATE || e.Msg == WM_SETFOCUS || e.Msg == WM_KILLFOCUS ||
        e.Msg == WM_MOUSEACTIVATE || e.Msg == WM_LBUTTONDOWN || e.Msg == WM_ACTIVATEAPP)
      seen.push_back({e.Wnd, e.Msg});
  // clang-format off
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
  // clang-format on
  const Case cases[] = {
      {dbl, 250, 0, 100, WM_LBUTTONDBLCLK}, {dbl, 250, 2, 500, WM_LBUTTONDBLCLK},
      {dbl, 250, 3, 100, WM_LBUTTONDOWN},   // outside the double-click rectangle
      {dbl, 250, 0, 501, WM_LBUTTONDOWN},   // too late
      {plain, 50, 0, 100, WM_LBUTTONDOWN},  // no CS_DBLCLKS
  };
  for (const Case& c : cases) {
    // 1000 ms is past the 500 ms that still make a double click, so the first click of a case
    // cannot pair with the last one of the case before.
    zt::platform::Clock::AdvanceMs(1000);
    zt::testing::Click(c.X, 50);
    zt::testing::PumpMessages();
    zt::platform::Clock::AdvanceMs(c.GapMs);
    Log().clear();
    // The cases sit on both sides of the limits: 2 pixels and 500 ms still make a double click, 3
    // pixels or 501 ms do not, and a class without CS_DBLCLKS gets a plain button-down although
    // the clicks are close enough.
    zt::testing::Click(c.X + c.Dx, 50);
    zt::testing::PumpMessages();
    // The listed messages are left out, so what remains is the one button-down under test, plain
    // or double.
    auto m = Messages(c.Wnd, {WM_SETCURSOR, WM_NCHITTEST, WM_MOUSEMOVE, WM_LBUTTONUP, WM_MOUSEACTIVATE, WM_ACTIVATE,
                              WM_NCACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED});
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
  // Injecting a key changes the asynchronous state at once, while GetKeyState follows as messages
  // are taken from the queue: it reports shift as up until PeekMessageW removes the WM_KEYDOWN. A
  // negative value means the key is down.
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "the queue's view waits for the message";
  zt::testing::TypeChar(u'A');
  zt::testing::KeyUp(VK_SHIFT);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  EXPECT_EQ(m.hwnd, edit);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  // This message has already left the queue, so it must be dispatched by hand for edit to see it;
  // the pump delivers the rest.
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
  // b is hidden while its child holds the focus and the capture. The child loses both, and a, the
  // other visible window, becomes active and gets the focus. Once a is destroyed b is still
  // hidden, so nothing is left to activate.
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  DestroyWindow(a);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowingTest, TrackedWindowHearsOnceWhenTheMouseLeavesItsArea) {
  HWND top = Top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Child(top, 10, 10, 50, 50);
  zt::testing::PumpMessages();
  POINT client{100, 100}, inChild{20, 20}, caption{0, 0};
  // top has a border and a caption, so its client area does not begin at 100, 100; converting the
  // points keeps them right whatever the frame's size. Client point 100, 100 is clear of the
  // child, which covers 10 to 60, and 20, 20 is inside it.
  ClientToScreen(top, &client);
  ClientToScreen(top, &inChild);
  RECT wr{};
  GetWindowRect(top, &wr);
  caption = POINT{wr.left + 150, wr.top + 10};
  const POINT nowhere{900, 900};
  ASSERT_EQ(WindowFromPoint(caption), top);
  const struct {
    const char* What;
    POINT Start;
    HWND Track;
    DWORD Flags;
    POINT End;
    HWND WantWnd;  // null: no leave message
    UINT WantMsg;
  } cases[] = {
      {"stays in the client area", client, top, TME_LEAVE, POINT{client.x + 30, client.y}, nullptr, 0},
      {"onto a child window", client, top, TME_LEAVE, inChild, top, WM_MOUSELEAVE},
      {"off every window", inChild, child, TME_LEAVE, nowhere, child, WM_MOUSELEAVE},
      {"onto the caption", client, top, TME_LEAVE, caption, top, WM_MOUSELEAVE},
      {"from the caption into the client area", caption, top, TME_LEAVE | TME_NONCLIENT, client, top, WM_NCMOUSELEAVE},
      {"asked while elsewhere: at once", nowhere, top, TME_LEAVE, nowhere, top, WM_MOUSELEAVE},
      {"cancelled", client, top, TME_LEAVE | TME_CANCEL, nowhere, nullptr, 0},
  };
  for (const auto& k : cases) {
    zt::testing::MoveMouse(k.Start.x, k.Start.y);
    zt::testing::PumpMessages();
    // The request is first made without TME_CANCEL, even in the cancelled case, so there is
    // something for the second call to cancel.
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE | (k.Flags & TME_NONCLIENT), k.Track, 0};
    ASSERT_TRUE(TrackMouseEvent(&t)) << k.What;
    if (k.Flags & TME_CANCEL) {
      t.dwFlags = k.Flags;
      ASSERT_TRUE(TrackMouseEvent(&t));
    }
    // The request is already made, so in the "asked while elsewhere" case the leave message must
    // still reach the log after this point, by way of the pump.
    Log().clear();
    zt::testing::MoveMouse(k.End.x, k.End.y);
    zt::testing::MoveMouse(k.End.x + 1, k.End.y);  // a second move gives no second message
    zt::testing::PumpMessages();
    auto leaves = Of(WM_MOUSELEAVE);
    auto nc = Of(WM_NCMOUSELEAVE);
    leaves.insert(leaves.end(), nc.begin(), nc.end());
    if (!k.WantWnd) {
      EXPECT_TRUE(leaves.empty()) << k.What;
    } else {
      ASSERT_EQ(leaves.size(), 1u) << k.What;
      EXPECT_EQ(leaves[0].Wnd, k.WantWnd) << k.What;
      EXPECT_EQ(leaves[0].Msg, k.WantMsg) << k.What;
    }
    // A leave message uses the request up, but the case that stays in the client area leaves it
    // standing; cancelling keeps it out of the next case. TME_NONCLIENT is repeated so that the
    // cancel matches the kind of request.
    TRACKMOUSEEVENT cancel{sizeof cancel, TME_CANCEL | (k.Flags & TME_NONCLIENT), k.Track, 0};
    TrackMouseEvent(&cancel);
  }

  // The query, the capture (the mouse position decides, not the capture),
  // and the requests that fail.
  zt::testing::MoveMouse(client.x, client.y);
  zt::testing::PumpMessages();
  TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, top, 0};
  ASSERT_TRUE(TrackMouseEvent(&t));
  TRACKMOUSEEVENT q{sizeof q, TME_QUERY, nullptr, 0};
  ASSERT_TRUE(TrackMouseEvent(&q));
  EXPECT_EQ(q.hwndTrack, top);
  EXPECT_EQ(q.dwFlags, TME_LEAVE);
  SetCapture(top);
  Log().clear();
  zt::testing::MoveMouse(nowhere.x, nowhere.y);
  zt::testing::PumpMessages();
  EXPECT_EQ(Of(WM_MOUSELEAVE).size(), 1u);
  ReleaseCapture();
  TRACKMOUSEEVENT hover{sizeof hover, TME_HOVER, top, HOVER_DEFAULT};
  // Hover tracking is refused, as are a structure size one byte short and a handle that names no
  // window.
  EXPECT_FALSE(TrackMouseEvent(&hover));
  TRACKMOUSEEVENT small{sizeof small - 1, TME_LEAVE, top, 0};
  EXPECT_FALSE(TrackMouseEvent(&small));
  TRACKMOUSEEVENT gone{sizeof gone, TME_LEAVE, reinterpret_cast<HWND>(0x7777), 0};
  EXPECT_FALSE(TrackMouseEvent(&gone));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowingTest, NoWindowSharesTheDesktopsHandle) {
  // Every window maps its client area by its own place, however many
  // windows came before it.
  for (int i = 0; i < 12; ++i) {
    // The loop destroys none of its windows, so the handles in use pile up. Were one of them taken
    // for the desktop's, the mapping would be from screen to screen and leave 0, 0 unchanged.
    HWND h = Top(10 * i, 20, 30, 30);
    ASSERT_NE(h, GetDesktopWindow());
    POINT o{0, 0};
    MapWindowPoints(h, nullptr, &o, 1);
    EXPECT_EQ(o.x, 10 * i) << i;
    EXPECT_EQ(o.y, 20) << i;
  }
}

}  // namespace
}  // namespace zt::test::windowing
