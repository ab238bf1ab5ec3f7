// System settings, display mode and the redraw record.
#include <gtest/gtest.h>

#include <cstring>

#include "win/kernel.h"
#include "win/messages.h"
#include "win/sysparams.h"

namespace {

class SysParamsTest : public ::testing::Test {
 protected:
  // The settings belong to the platform layer and not to the fixture, so they are reset on both
  // sides of a test. The exact call counts further down rely on starting with empty records.
  void SetUp() override { zt::platform::ResetSystemParameters(); }
  void TearDown() override { zt::platform::ResetSystemParameters(); }
};

TEST_F(SysParamsTest, CurrentDisplayModeReportsFrequencyAtItsPlatformOffset) {
  zt::platform::SetScreenSize(1280, 720);
  zt::platform::SetDisplayFrequency(144);
  DEVMODEW dm{};
  // The caller states its record size before the call, and that size limits how much is written
  // back.
  dm.dmSize = sizeof(DEVMODEW);
  ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &dm));
  DWORD raw;
  // Read by byte offset and not by field name: a misplaced field would still agree with itself,
  // but not with the fixed position 184.
  std::memcpy(&raw, reinterpret_cast<const BYTE*>(&dm) + 184, sizeof raw);
  EXPECT_EQ(raw, 144u);
  EXPECT_EQ(dm.dmPelsWidth, 1280u);
  EXPECT_EQ(dm.dmPelsHeight, 720u);
  EXPECT_EQ(dm.dmSize, sizeof(DEVMODEW));
  EXPECT_TRUE(dm.dmFields & DM_DISPLAYFREQUENCY);
  EXPECT_TRUE(EnumDisplaySettingsW(u"\\\\.\\DISPLAY1", 0, &dm));
}

TEST_F(SysParamsTest, DisplayModeWritesNothingBeyondTheCallersSize) {
  // An older, shorter record: everything after dmDisplayFrequency is the caller's.
  BYTE buf[sizeof(DEVMODEW)];
  // The fill pattern makes a stray write visible: a byte past the stated size that no longer reads
  // 0xAB was overwritten.
  std::memset(buf, 0xAB, sizeof buf);
  auto* dm = reinterpret_cast<DEVMODEW*>(buf);
  // The four-byte frequency starts at 184, so 188 is the smallest size that still holds it.
  dm->dmSize = 188;
  // The fill reached this field too, and 0xABAB would claim driver data behind the record.
  dm->dmDriverExtra = 0;
  ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, dm));
  // No frequency was set in this test, so this is the default after a reset.
  EXPECT_EQ(dm->dmDisplayFrequency, 60u);
  for (std::size_t i = 188; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0xAB) << i;
}

TEST_F(SysParamsTest, DisplayModeFailures) {
  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  EXPECT_FALSE(EnumDisplaySettingsW(nullptr, 1, &dm));             // past the one mode
  EXPECT_FALSE(EnumDisplaySettingsW(u"\\\\.\\DISPLAY2", 0, &dm));  // no such device
  EXPECT_FALSE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, nullptr));
  dm.dmSize = 184;  // stops before dmDisplayFrequency
  EXPECT_FALSE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &dm));
  // A valid size again, so that only the forced failure can explain the next result.
  dm.dmSize = sizeof(DEVMODEW);
  zt::platform::SetEnumDisplaySettingsFails(true);
  EXPECT_FALSE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &dm));
}

TEST_F(SysParamsTest, WorkAreaFollowsTheScreenUntilSetAndCanFail) {
  RECT r{};
  zt::platform::SetScreenSize(1024, 768);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0));
  EXPECT_EQ(r.right, 1024);
  // Until a work area is set, it is derived from the screen: 768 less 40 rows at the bottom gives
  // 728.
  EXPECT_EQ(r.bottom, 728);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);

  zt::platform::SetWorkArea(RECT{50, 0, 1024, 768});
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0));
  EXPECT_EQ(r.left, 50);

  zt::platform::SetSystemParametersFails(SPI_GETWORKAREA, true);
  // Recognisable values, so that a failing call that still wrote to the rectangle would show.
  r = RECT{1, 2, 3, 4};
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0));
  EXPECT_EQ(r.left, 1);  // untouched
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETWORKAREA, 0, nullptr, 0));
  EXPECT_EQ(GetSystemMetrics(12345), 0);
}

TEST_F(SysParamsTest, AnimationSettingNeedsTheRecordSizeAndSticks) {
  ANIMATIONINFO ai{sizeof ai, 0};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETANIMATION, sizeof ai, &ai, 0));
  EXPECT_NE(ai.iMinAnimate, 0);  // on by default

  ai.iMinAnimate = 0;
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETANIMATION, sizeof ai, &ai, SPIF_SENDCHANGE));
  // Changed locally after storing 0, so the 0 expected below can only come from the stored
  // setting.
  ai.iMinAnimate = 1;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETANIMATION, sizeof ai, &ai, 0));
  EXPECT_EQ(ai.iMinAnimate, 0);

  // The size is passed twice, in cbSize and as the second argument, and both must be right. Here
  // only cbSize is wrong; in the call after it only the argument is.
  ANIMATIONINFO bad{4, 1};
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETANIMATION, sizeof bad, &bad, 0));
  bad.cbSize = sizeof bad;
  EXPECT_FALSE(SystemParametersInfoW(SPI_SETANIMATION, 4, &bad, 0));

  auto calls = zt::platform::SystemParametersCalls();
  // Refused calls are recorded as well: get, set, get and the two failures make five, which puts
  // the set at index 1.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1].Action, SPI_SETANIMATION);
  EXPECT_EQ(calls[1].WinIni, SPIF_SENDCHANGE);

  UINT lines = 0;
  zt::platform::SetSystemParameter(SPI_GETWHEELSCROLLLINES, 7);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 7u);
  EXPECT_FALSE(SystemParametersInfoW(0x7777, 0, &lines, 0));  // unknown action
}

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST_F(SysParamsTest, RedrawWindowIsRecordedForLiveWindowsOnly) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &PlainProc;
  wc.lpszClassName = u"SysParamsTestWindow";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND w = CreateWindowExW(0, u"SysParamsTestWindow", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  RECT r{1, 2, 3, 4};
  ASSERT_TRUE(RedrawWindow(w, &r, nullptr, RDW_INVALIDATE | RDW_ERASE));
  ASSERT_TRUE(RedrawWindow(w, nullptr, nullptr, RDW_FRAME));
  DestroyWindow(w);
  // The handle is dead by now, so the call fails and leaves no record. That is why two calls are
  // expected below and not three.
  EXPECT_FALSE(RedrawWindow(w, nullptr, nullptr, RDW_FRAME));
  UnregisterClassW(u"SysParamsTestWindow", nullptr);

  auto calls = zt::platform::RedrawCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].HasRect);
  EXPECT_EQ(calls[0].Rect.bottom, 4);
  EXPECT_EQ(calls[0].Flags, RDW_INVALIDATE | RDW_ERASE);
  // A null rectangle is recorded as having none, which keeps it apart from an empty one.
  EXPECT_FALSE(calls[1].HasRect);
  EXPECT_EQ(calls[1].Wnd, w);
}

}  // namespace
