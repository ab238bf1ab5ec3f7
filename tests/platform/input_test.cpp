// Key state, cursor position and client/screen conversion.
#include <gtest/gtest.h>

#include <vector>

#include "win/input.h"
#include "win/kernel.h"
#include "win/messages.h"
#include "win/sysparams.h"

namespace {

// Tests input state that is shared by the whole process: key states, the cursor position and the
// conversion between client and screen points. Tests feed keys through SetKeyDown, or through the
// asynchronous and queue setters one at a time, and read them back with the Win32 calls. The
// fixture resets the state before and after each test and removes the cursor handler, since a key,
// screen size or handler left behind would change the outcome of later tests.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zt::platform::ResetInputState();
    zt::platform::ResetSystemParameters();
  }
  void TearDown() override {
    zt::platform::SetCursorMovedHandler(nullptr);
    zt::platform::ResetInputState();
    zt::platform::ResetSystemParameters();
  }
};

// The down flag is the top bit of a signed 16-bit result, so a held key reads as negative.
bool Down(int vk) { return GetKeyState(vk) < 0; }
bool Toggled(int vk) { return (GetKeyState(vk) & 1) != 0; }

TEST_F(InputTest, KeyStateHasDownBitAndTogglePerPress) {
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);
  zt::platform::SetKeyDown(VK_CAPITAL, true);
  EXPECT_TRUE(Down(VK_CAPITAL));
  EXPECT_TRUE(Toggled(VK_CAPITAL));
  // Repeated "down" is auto-repeat, not a new press: the toggle stays.
  zt::platform::SetKeyDown(VK_CAPITAL, true);
  EXPECT_TRUE(Toggled(VK_CAPITAL));
  zt::platform::SetKeyDown(VK_CAPITAL, false);
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);  // up, still toggled
  zt::platform::SetKeyDown(VK_CAPITAL, true);
  zt::platform::SetKeyDown(VK_CAPITAL, false);
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);

  // Codes 0 and 255 are refused like those outside the byte range, and must not change or read any
  // key's state.
  for (int bad : {0, 255, 256, -1, 100000}) {
    zt::platform::SetKeyDown(bad, true);  // ignored, no crash
    EXPECT_EQ(GetKeyState(bad), 0) << bad;
    EXPECT_EQ(GetAsyncKeyState(bad), 0) << bad;
  }
}

TEST_F(InputTest, SideKeysDriveTheirGenericCode) {
  zt::platform::SetKeyDown(VK_LSHIFT, true);
  zt::platform::SetKeyDown(VK_RSHIFT, true);
  zt::platform::SetKeyDown(VK_LSHIFT, false);
  EXPECT_TRUE(Down(VK_SHIFT));  // the right key still holds it
  zt::platform::SetKeyDown(VK_RSHIFT, false);
  EXPECT_FALSE(Down(VK_SHIFT));

  // Pressing the generic code counts as the left key, but releasing it lets go of both.
  zt::platform::SetKeyDown(VK_CONTROL, true);
  EXPECT_TRUE(Down(VK_LCONTROL));
  EXPECT_FALSE(Down(VK_RCONTROL));
  zt::platform::SetKeyDown(VK_RCONTROL, true);
  zt::platform::SetKeyDown(VK_CONTROL, false);  // releases both sides
  EXPECT_FALSE(Down(VK_LCONTROL));
  EXPECT_FALSE(Down(VK_RCONTROL));
  EXPECT_FALSE(Down(VK_CONTROL));
  EXPECT_FALSE(Down(VK_MENU));
}

TEST_F(InputTest, AsyncAndQueueViewsDifferUntilTheQueueCatchesUp) {
  // Only the asynchronous view learns of this press. GetKeyState goes on reporting the key as up
  // until the queue view is told as well.
  zt::platform::SetAsyncKeyDown('A', true);
  EXPECT_LT(GetAsyncKeyState('A'), 0);
  EXPECT_FALSE(Down('A'));
  zt::platform::SetQueueKeyDown('A', true);
  EXPECT_TRUE(Down('A'));

  // Bit 0 of the asynchronous state reports a press once.
  zt::platform::ResetInputState();
  zt::platform::SetKeyDown(VK_SPACE, true);
  zt::platform::SetKeyDown(VK_SPACE, false);
  // The key is already up, so only bit 0 is left; this read clears it and the next one gives 0.
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 1);
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);

  BYTE keys[256];
  zt::platform::SetKeyDown(VK_LBUTTON, true);
  ASSERT_TRUE(GetKeyboardState(keys));
  // 0x81 is the down bit 0x80 together with the toggle bit 0x01 set by the first press.
  EXPECT_EQ(keys[VK_LBUTTON], 0x81);
  EXPECT_EQ(keys[VK_RBUTTON], 0);
  EXPECT_FALSE(GetKeyboardState(nullptr));
}

// The handler is a plain function and can carry no state, so the moves collect here and the test
// clears them before it starts.
std::vector<POINT> g_moves;
void RecordMove(POINT p) { g_moves.push_back(p); }

TEST_F(InputTest, CursorStaysOnTheScreenAndReportsMoves) {
  zt::platform::SetScreenSize(800, 600);
  g_moves.clear();
  zt::platform::SetCursorMovedHandler(&RecordMove);
  // On an 800 by 600 screen the last valid point is (799, 599), so each coordinate is clamped on
  // its own: (5000, 3) becomes (799, 3).
  struct Case {
    int x, y, wantX, wantY;
  } cases[] = {{10, 20, 10, 20}, {-5, -1, 0, 0}, {800, 600, 799, 599}, {5000, 3, 799, 3}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetCursorPos(c.x, c.y));
    POINT p{};
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, c.wantX) << c.x;
    EXPECT_EQ(p.y, c.wantY) << c.y;
  }
  ASSERT_EQ(g_moves.size(), 4u);
  EXPECT_EQ(g_moves[2].x, 799);
  EXPECT_EQ(zt::platform::SetCursorPosCount(), 4);

  EXPECT_FALSE(GetCursorPos(nullptr));
  zt::platform::SetGetCursorPosFails(true);
  POINT p{-1, -1};
  EXPECT_FALSE(GetCursorPos(&p));
  EXPECT_EQ(p.x, -1);  // untouched on failure
}

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST_F(InputTest, ClientAndScreenFollowTheParentChain) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &PlainProc;
  wc.lpszClassName = u"InputTestWindow";
  ASSERT_NE(RegisterClassW(&wc), 0);
  constexpr DWORD kChild = 0x40000000;
  HWND top = CreateWindowExW(0, u"InputTestWindow", nullptr, 0, 100, 50, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  HWND child = CreateWindowExW(0, u"InputTestWindow", nullptr, kChild, 10, 20, 50, 50, top, nullptr, nullptr, nullptr);
  HWND grandchild =
      CreateWindowExW(0, u"InputTestWindow", nullptr, kChild, 3, 4, 10, 10, child, nullptr, nullptr, nullptr);
  ASSERT_NE(grandchild, nullptr);

  POINT p{1, 2};
  // The origins of the whole chain add up: 100 + 10 + 3 + 1 = 114 across and 50 + 20 + 4 + 2 = 76
  // down.
  ASSERT_TRUE(ClientToScreen(grandchild, &p));
  EXPECT_EQ(p.x, 114);
  EXPECT_EQ(p.y, 76);
  // The child's origin is at (110, 70) on the screen, so (114, 76) turns into (4, 6).
  ASSERT_TRUE(ScreenToClient(child, &p));
  EXPECT_EQ(p.x, 4);
  EXPECT_EQ(p.y, 6);

  DestroyWindow(top);
  // Clearing the error first makes sure that the code read below comes from the failing
  // conversion, which must also leave the point as it was.
  SetLastError(0);
  EXPECT_FALSE(ClientToScreen(child, &p));  // destroyed with its parent
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(p.x, 4);
  UnregisterClassW(u"InputTestWindow", nullptr);
}

}  // namespace
