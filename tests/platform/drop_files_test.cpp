// Files dropped on windows through the test-input API, and the calls that
// read and free them.
#include <gtest/gtest.h>

#include <string>

#include "support/geometry.h"
#include "win/drop_files.h"
#include "windowing_log.h"

namespace zt::test::windowing {
namespace {

// Index 0xFFFFFFFF asks for the number of files. The drops here carry at least one, so a count of
// 0 means that the handle has been freed.
bool Alive(HDROP Drop) { return DragQueryFileW(Drop, 0xFFFFFFFFu, nullptr, 0) != 0; }

TEST_F(WindowingTest, DroppedFilesGoToTheWindowThatAcceptsThem) {
  HWND top = Top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Child(top, 10, 10, 50, 50);
  zt::testing::PumpMessages();
  POINT inChild{15, 20};
  ClientToScreen(top, &inChild);
  // The point lies over the child, and neither it nor its parent accepts files yet, so no drop is
  // made and there is nothing to free.
  EXPECT_EQ(zt::testing::DropFiles(inChild.x, inChild.y, {u"/tmp/a.dls"}), nullptr) << "nobody accepts files";

  DragAcceptFiles(top, TRUE);
  EXPECT_TRUE(GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // 309 characters, more than the 260-byte buffer below, to show the cut.
  const std::u16string longName = u"/tmp/" + std::u16string(300, u'x') + u".mid";
  Log().clear();
  zt::testing::MoveMouse(inChild.x, inChild.y);
  // The handle comes back while WM_DROPFILES is still queued; the pump below delivers it.
  HDROP drop = zt::testing::DropFiles(inChild.x, inChild.y, {u"/tmp/caf\u00e9.dls", u"/tmp/\u03a9.mid", longName});
  ASSERT_NE(drop, nullptr);
  zt::testing::PumpMessages();
  std::vector<std::pair<HWND, UINT>> order;
  for (auto& e : Log())
    if (e.Msg == WM_MOUSEMOVE || e.Msg == WM_DROPFILES) order.emplace_back(e.Wnd, e.Msg);
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{child, WM_MOUSEMOVE}, {top, WM_DROPFILES}}))
      << "the child does not accept files: its parent does, after the input before";
  ASSERT_EQ(Of(WM_DROPFILES).size(), 1u);
  EXPECT_EQ(reinterpret_cast<HDROP>(Of(WM_DROPFILES)[0].W), drop);

  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 3u);
  char name[260];
  const struct {
    UINT Index;
    std::string Want;  // in the system code page
  } names[] = {{0, "/tmp/caf\xe9.dls"}, {1, "/tmp/?.mid"}, {2, std::string("/tmp/") + std::string(254, 'x')}};
  // The returned lengths leave out the terminator. The long name is cut to 259 characters plus the
  // terminator, 5 for the folder and 254 of the x's. The omega has no place in the code page and
  // becomes a question mark.
  for (const auto& k : names) {
    EXPECT_EQ(DragQueryFileA(drop, k.Index, name, sizeof name), k.Want.size()) << k.Index;
    EXPECT_EQ(std::string(name), k.Want) << k.Index;
  }
  EXPECT_EQ(DragQueryFileA(drop, 2, nullptr, 0), longName.size()) << "the length without a buffer";
  char16_t wide[400];
  EXPECT_EQ(DragQueryFileW(drop, 1, wide, 400), 10u);
  EXPECT_EQ(std::u16string(wide), u"/tmp/\u03a9.mid");
  // Three files have the indexes 0 to 2, so 3 is past the end.
  EXPECT_EQ(DragQueryFileA(drop, 3, name, sizeof name), 0u);

  POINT at{};
  EXPECT_TRUE(DragQueryPoint(drop, &at));
  // Relative to the child, which starts at 10, 10, the same point would be 5, 10.
  EXPECT_EQ(at, (POINT{15, 20})) << "the client coordinates of the window that took the drop";
  DragFinish(drop);
  EXPECT_FALSE(Alive(drop));

  // On the frame: the point is outside the client area.
  RECT wr{};
  GetWindowRect(top, &wr);
  // Five pixels below the window's top edge is still above the client area, so the call returns
  // FALSE but fills in a negative y.
  HDROP onFrame = zt::testing::DropFiles(wr.left + 150, wr.top + 5, {u"/tmp/b"});
  ASSERT_NE(onFrame, nullptr);
  EXPECT_FALSE(DragQueryPoint(onFrame, &at));
  EXPECT_LT(at.y, 0);
  zt::testing::PumpMessages();
  EXPECT_TRUE(Alive(onFrame)) << "the default handling does not free it";
  DragFinish(onFrame);

  // A window gone before the message is taken: the drop is freed.
  HDROP orphan = zt::testing::DropFiles(inChild.x, inChild.y, {u"/tmp/c"});
  // Destroyed between queuing and pumping, so no window procedure gets the chance to call
  // DragFinish.
  DestroyWindow(top);
  zt::testing::PumpMessages();
  EXPECT_FALSE(Alive(orphan));
  DragAcceptFiles(child, FALSE);  // a destroyed window: nothing happens
}

}  // namespace
}  // namespace zt::test::windowing
