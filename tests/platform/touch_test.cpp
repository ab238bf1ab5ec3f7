// Touch input, touch hit testing and gestures: the functions the system
// binds from "user32", driven through the test-input API.
#include <gtest/gtest.h>

#include "support/geometry.h"
#include "win/kernel.h"
#include "win/touch.h"
#include "windowing_log.h"

namespace zt::test::windowing {
namespace {

// Drives touch input, gestures and touch hit testing from injection to the window procedure's
// answer. The message tests make windows through the fixture, install a React handler that claims
// a message by returning true, inject input and then pump the queue, since nothing arrives before
// that. The fixture's log tells which window got what and in which order, and the counts of open
// handles tell whether the handler or the default handling closed them. Bound finds an entry point
// by name and casts it to the type its caller gives, so a wrong type would compile unnoticed.
template <typename F>
F Bound(const char* Name) {
  // GetModuleHandleW adds no reference to the module, so there is nothing to free here.
  HMODULE user32 = GetModuleHandleW(u"user32");
  return user32 ? reinterpret_cast<F>(GetProcAddress(user32, Name)) : nullptr;
}

TEST_F(WindowingTest, UserModuleExportsTheTouchAndGestureFunctions) {
  for (const char* name :
       {"GetTouchInputInfo", "CloseTouchInputHandle", "RegisterTouchHitTestingWindow", "EvaluateProximityToRect",
        "PackTouchHitTestingProximityEvaluation", "SetGestureConfig", "GetGestureInfo", "CloseGestureInfoHandle"})
    EXPECT_NE(Bound<void*>(name), nullptr) << name;
}

TEST_F(WindowingTest, TouchInputReachesTheWindowUnderItInOrderWithTheMouse) {
  auto getInfo = Bound<GetTouchInputInfoProc>("GetTouchInputInfo");
  auto close = Bound<CloseTouchInputHandleProc>("CloseTouchInputHandle");
  ASSERT_TRUE(getInfo && close);
  HWND left = Top(100, 100, 100, 100);
  HWND right = Top(300, 100, 100, 100);
  zt::testing::PumpMessages();
  // Time is moved before the injection and not after it, so the tick count read at the end can be
  // compared for equality with the contact's time stamp.
  zt::platform::Clock::AdvanceMs(5000);
  std::vector<TOUCHINPUT> read;
  // For WM_TOUCH the low word of wParam is the number of contacts and lParam is the handle to read
  // them from.
  React() = [&](HWND, UINT m, WPARAM w, LPARAM l, LRESULT& r) {
    if (m != WM_TOUCH) return false;
    // The buffer must have its full size before the call, which writes LOWORD(w) entries through
    // the bare pointer.
    read.assign(LOWORD(w), TOUCHINPUT{});
    EXPECT_TRUE(getInfo(reinterpret_cast<HTOUCHINPUT>(l), LOWORD(w), read.data(), sizeof(TOUCHINPUT)));
    EXPECT_TRUE(close(reinterpret_cast<HTOUCHINPUT>(l)));
    EXPECT_FALSE(close(reinterpret_cast<HTOUCHINPUT>(l))) << "closed once only";
    r = 0;
    return true;
  };
  // The first contact lies in the left window, which spans 100 to 200, and that window gets the
  // message for both contacts.
  TOUCHINPUT a = zt::testing::TouchAt(123.45, 150, 7, TOUCHEVENTF_DOWN | TOUCHEVENTF_PRIMARY);
  TOUCHINPUT b = zt::testing::TouchAt(350, 150, 8, TOUCHEVENTF_DOWN);  // over the other window: still one message
  // The mask declares the contact size valid. Like the position, it counts in hundredths of a
  // pixel, so 900 means 9 pixels.
  b.dwMask = TOUCHINPUTMASKF_CONTACTAREA;
  b.cxContact = 900;
  // Move, touch and click are all queued before one pump, so the log shows whether touch keeps its
  // place among the mouse input. The click at a new point brings a move of its own before the
  // button message.
  zt::testing::MoveMouse(310, 110);
  zt::testing::Touch({a, b});
  zt::testing::Click(320, 120);
  zt::testing::PumpMessages();

  std::vector<std::pair<HWND, UINT>> order;
  for (auto& e : Log())
    if (e.Msg == WM_MOUSEMOVE || e.Msg == WM_TOUCH || e.Msg == WM_LBUTTONDOWN) order.emplace_back(e.Wnd, e.Msg);
  const std::vector<std::pair<HWND, UINT>> want{{right, WM_MOUSEMOVE},
                                                {left, WM_TOUCH},
                                                {right, WM_MOUSEMOVE},
                                                {right, WM_LBUTTONDOWN}};
  EXPECT_EQ(order, want);
  ASSERT_EQ(read.size(), 2u);
  // Positions are in hundredths of a pixel: 123.45 comes back as 12345.
  EXPECT_EQ(read[0].x, 12345);
  EXPECT_EQ(read[0].dwID, 7u);
  EXPECT_EQ(read[0].dwFlags, TOUCHEVENTF_DOWN | TOUCHEVENTF_PRIMARY);
  EXPECT_EQ(read[0].dwTime, GetTickCount()) << "the time of the injection";
  EXPECT_EQ(read[1].cxContact, 900u);
  EXPECT_EQ(zt::platform::OpenTouchInputHandles(), 0);

  // Left to the default handling, over no window, or badly asked for.
  React() = nullptr;
  HTOUCHINPUT h = zt::testing::Touch({zt::testing::TouchAt(150, 150, 1, TOUCHEVENTF_MOVE)});
  zt::testing::Touch({zt::testing::TouchAt(900, 900, 1, TOUCHEVENTF_MOVE)});
  // Both handles stay open until the pump, including the one for the contact that is over no
  // window.
  EXPECT_EQ(zt::platform::OpenTouchInputHandles(), 2);
  TOUCHINPUT one{};
  // The handle is still open here, so the size, one byte short, is the only reason for the
  // refusal.
  EXPECT_FALSE(getInfo(h, 1, &one, sizeof(TOUCHINPUT) - 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  zt::testing::PumpMessages();
  EXPECT_EQ(zt::platform::OpenTouchInputHandles(), 0);
  // Now the size is right, but the pump has closed the handle, which gives a different error.
  EXPECT_FALSE(getInfo(h, 1, &one, sizeof(TOUCHINPUT)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(WindowingTest, AGestureIsAnnouncedAndCanBeBlockedByTheWindow) {
  HWND top = Top(100, 100, 200, 200);
  zt::testing::PumpMessages();
  // Drops the messages from making the window, so that the lists below hold gesture traffic only.
  Log().clear();
  bool block = false;
  GESTUREINFO seen{};
  React() = [&](HWND w, UINT m, WPARAM, LPARAM l, LRESULT& r) {
    // This branch changes the configuration but does not claim the message, so the notification
    // still goes on to the default handling.
    if (m == WM_GESTURENOTIFY && block) {
      GESTURECONFIG all{0, 0, GC_ALLGESTURES};
      EXPECT_TRUE(SetGestureConfig(w, 0, 1, &all, sizeof all));
    }
    if (m == WM_GESTURE) {
      seen = GESTUREINFO{};
      // GetGestureInfo checks cbSize, so it has to be set before the call.
      seen.cbSize = sizeof seen;
      EXPECT_TRUE(GetGestureInfo(reinterpret_cast<HGESTUREINFO>(l), &seen));
      // Returning true keeps the message from the default handling, so the handler has to close
      // the handle itself.
      EXPECT_TRUE(CloseGestureInfoHandle(reinterpret_cast<HGESTUREINFO>(l)));
      r = 0;
      return true;
    }
    return false;
  };
  GESTUREINFO pan{};
  pan.dwFlags = GF_BEGIN;
  pan.dwID = GID_PAN;
  pan.ptsLocation = POINTS{150, 160};
  pan.ullArguments = 42;
  zt::testing::Gesture(pan);
  zt::testing::PumpMessages();
  EXPECT_EQ(Messages(top, {WM_SETCURSOR, WM_NCHITTEST}), (std::vector<UINT>{WM_GESTURENOTIFY, WM_GESTURE}));
  EXPECT_EQ(seen.dwID, GID_PAN);
  EXPECT_EQ(seen.hwndTarget, top);
  EXPECT_EQ(seen.ullArguments, 42u);
  auto notes = Of(WM_GESTURENOTIFY);
  ASSERT_EQ(notes.size(), 1u);

  // A step that is not the beginning has no notification.
  Log().clear();
  pan.dwFlags = 0;
  zt::testing::Gesture(pan);
  zt::testing::PumpMessages();
  EXPECT_EQ(Messages(top, {WM_SETCURSOR, WM_NCHITTEST}), (std::vector<UINT>{WM_GESTURE}));

  // Blocked while being announced: nothing more comes, and the handle is gone.
  Log().clear();
  block = true;
  pan.dwFlags = GF_BEGIN;
  zt::testing::Gesture(pan);
  zt::testing::PumpMessages();
  EXPECT_EQ(Messages(top, {WM_SETCURSOR, WM_NCHITTEST}), (std::vector<UINT>{WM_GESTURENOTIFY}));
  // The block outlives the gesture it stopped: it stays in the window's configuration until it is
  // replaced below.
  ASSERT_EQ(zt::platform::GestureConfigOf(top).size(), 1u);
  EXPECT_EQ(zt::platform::GestureConfigOf(top)[0].dwBlock, GC_ALLGESTURES);
  EXPECT_EQ(zt::platform::OpenGestureInfoHandles(), 0);

  // Unblocked again for this gesture only; the default handling frees the handle.
  block = false;
  // An entry with nothing wanted and nothing blocked, for gesture 0, lifts the block on all
  // gestures.
  GESTURECONFIG none{0, 0, 0};
  ASSERT_TRUE(SetGestureConfig(top, 0, 1, &none, sizeof none));
  React() = nullptr;
  Log().clear();
  zt::testing::Gesture(pan);
  zt::testing::PumpMessages();
  EXPECT_EQ(Of(WM_GESTURE).size(), 1u);
  EXPECT_EQ(zt::platform::OpenGestureInfoHandles(), 0);
  // A configuration with no entries is refused.
  EXPECT_FALSE(SetGestureConfig(top, 0, 0, &none, sizeof none));
}

TEST_F(WindowingTest, ProximityScoresThePointAgainstTheRectangle) {
  const RECT button{100, 100, 120, 110};
  auto input = [](POINT P, RECT Box) {
    TOUCH_HIT_TESTING_INPUT in{};
    in.point = P;
    in.boundingBox = Box;
    return in;
  };
  // The score is the distance from the point to the nearest pixel of the button. Right and bottom
  // are exclusive, so the last pixel is 119,109: from 123,114 that is 4 across and 5 down, the
  // root of 41 or 6.4, scored as 7. In the last case the contact ends at 99, short of the button's
  // left edge at 100, so the score is 4095 and the point is not moved.
  const struct {
    POINT P;
    RECT Box;
    UINT16 Score;
    POINT Adjusted;
  } cases[] = {
      {{105, 105}, {95, 95, 115, 115}, 0, {105, 105}},    // inside
      {{95, 105}, {85, 95, 105, 115}, 5, {100, 105}},     // left of it, the contact reaches it
      {{123, 114}, {113, 104, 133, 124}, 7, {119, 109}},  // off the corner: 6.4 pixels, rounded up
      {{95, 105}, {90, 100, 99, 110}, 4095, {95, 105}},   // the contact misses it
  };
  for (const auto& k : cases) {
    TOUCH_HIT_TESTING_INPUT in = input(k.P, k.Box);
    TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e{};
    ASSERT_TRUE(EvaluateProximityToRect(&button, &in, &e));
    EXPECT_EQ(e.score, k.Score) << k.P.x << "," << k.P.y;
    EXPECT_EQ(e.adjustedPoint, k.Adjusted) << k.P.x << "," << k.P.y;
    const auto back =
        zt::platform::UnpackTouchHitTestingProximityEvaluation(PackTouchHitTestingProximityEvaluation(&in, &e));
    EXPECT_EQ(back.score, e.score);
    EXPECT_EQ(back.adjustedPoint, e.adjustedPoint);
  }
  // Negative coordinates, as on a monitor left of or above the primary one, must keep their sign
  // through packing.
  TOUCH_HIT_TESTING_INPUT in = input(POINT{-3, -4}, RECT{-10, -10, 0, 0});
  TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e{7, {-3, -4}};
  EXPECT_EQ(zt::platform::UnpackTouchHitTestingProximityEvaluation(PackTouchHitTestingProximityEvaluation(&in, &e))
                .adjustedPoint,
            (POINT{-3, -4}));
  EXPECT_FALSE(EvaluateProximityToRect(&button, nullptr, &e));
}

TEST_F(WindowingTest, TouchHitTestGoesToTheRegisteredWindowUnderTheContact) {
  auto reg = Bound<RegisterTouchHitTestingWindowProc>("RegisterTouchHitTestingWindow");
  ASSERT_NE(reg, nullptr);
  HWND top = Top(100, 100, 200, 200);
  HWND child = Child(top, 10, 10, 50, 50);
  const RECT target{120, 120, 130, 130};  // what the top window evaluates
  // Only the top window answers; a hit test sent to the child would be left to the default
  // handling.
  React() = [&](HWND w, UINT m, WPARAM, LPARAM l, LRESULT& r) {
    if (m != WM_TOUCHHITTESTING || w != top) return false;
    auto* in = reinterpret_cast<const TOUCH_HIT_TESTING_INPUT*>(l);
    TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e{};
    EvaluateProximityToRect(&target, in, &e);
    r = PackTouchHitTestingProximityEvaluation(in, &e);
    return true;
  };
  TOUCH_HIT_TESTING_INPUT in{};
  in.point = POINT{115, 125};
  in.boundingBox = RECT{105, 115, 125, 135};
  HWND got = nullptr;
  EXPECT_EQ(zt::testing::TouchHitTest(in, &got), 0) << "no window registered";
  EXPECT_EQ(got, nullptr);

  ASSERT_TRUE(reg(top, TOUCH_HIT_TESTING_CLIENT));
  // An unknown value is refused and leaves the earlier registration in force, as the checks at the
  // end show.
  EXPECT_FALSE(reg(top, 7));
  const LRESULT answer = zt::testing::TouchHitTest(in, &got);  // over the child: its registered parent answers
  EXPECT_EQ(got, top);
  const auto e = zt::platform::UnpackTouchHitTestingProximityEvaluation(answer);
  // The point 115,125 is 5 pixels left of the target's edge at 120, and the contact, reaching to
  // 125, touches it. The adjusted point therefore moves only in x.
  EXPECT_EQ(e.score, 5);
  EXPECT_EQ(e.adjustedPoint, (POINT{120, 125}));
  EXPECT_EQ(Of(WM_TOUCHHITTESTING).size(), 1u);
  EXPECT_EQ(Of(WM_TOUCHHITTESTING)[0].Wnd, top);
  (void)child;

  const auto calls = zt::platform::TouchHitTestingCalls();
  // Registration was called twice, but the refused call is not recorded.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Wnd, top);
  EXPECT_EQ(zt::platform::TouchHitTestingOf(top), TOUCH_HIT_TESTING_CLIENT);
  EXPECT_EQ(zt::platform::TouchHitTestingOf(child), TOUCH_HIT_TESTING_DEFAULT);
}

}  // namespace
}  // namespace zt::test::windowing
