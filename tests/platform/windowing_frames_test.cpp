// What the custom-frame forms need of the window system: the scripted
// move/size drag, layered windows keeping their picture, frames extended
// into the client area, and the monitors' listeners and density.
#include <gtest/gtest.h>

#include "win/dwm.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/testing_sizing.h"
#include "windowing_log.h"

namespace zt::test::windowing {
namespace {

// Keeps the log's order and repeats, so tests can compare exact sequences for one window. A wanted
// message that is absent from the result was not logged for that window.
std::vector<UINT> Only(HWND Wnd, std::initializer_list<UINT> Wanted) {
  std::vector<UINT> out;
  for (const Entry& e : Log())
    if (e.Wnd == Wnd && std::find(Wanted.begin(), Wanted.end(), e.Msg) != Wanted.end()) out.push_back(e.Msg);
  return out;
}

TEST_F(WindowingTest, ScriptedDragSendsTheLoopsMessagesAndKeepsWhatTheWindowLeaves) {
  HWND h = Top(100, 100, 200, 150, WS_POPUP | WS_VISIBLE | WS_THICKFRAME);
  // The window asks for at least 120 x 80 and snaps its width to tens.
  React() = [h](HWND w, UINT m, WPARAM, LPARAM l, LRESULT&) {
    if (w != h) return false;
    if (m == WM_GETMINMAXINFO) {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
      mmi->ptMinTrackSize = POINT{120, 80};
    } else if (m == WM_SIZING) {
      auto* r = reinterpret_cast<RECT*>(l);
      // Integer division drops the remainder: 233 / 10 * 10 gives 230. The edit reaches the sender
      // through the pointer in lParam, so the handler can still return false.
      r->right = r->left + (r->right - r->left) / 10 * 10;
    }
    return false;
  };
  Log().clear();
  ASSERT_TRUE(zt::testing::DragWindowFrame(h, WMSZ_BOTTOMRIGHT, {{33, 7}}));
  // WM_MOVING is asked for but not expected: a size drag must not send it. The single step gives a
  // single WM_SIZING, after the minimum size was asked for.
  EXPECT_EQ(Only(h, {WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, WM_SIZING, WM_MOVING, WM_WINDOWPOSCHANGING, WM_EXITSIZEMOVE}),
            (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, WM_SIZING, WM_WINDOWPOSCHANGING, WM_EXITSIZEMOVE}));
  for (const Entry& e : Log()) {
    if (e.Msg == WM_SIZING) {
      EXPECT_EQ(e.W, WMSZ_BOTTOMRIGHT);
    }
  }
  RECT r{};
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 230) << "233 snapped by the window";
  EXPECT_EQ(r.bottom - r.top, 157);

  // The left edge stops where the minimum width holds it; the right stays.
  ASSERT_TRUE(zt::testing::DragWindowFrame(h, WMSZ_LEFT, {{50, 0}, {500, 0}}));
  GetWindowRect(h, &r);
  // After the first drag the window spans 100 to 330. The second step asks for a left edge far
  // past 210, which is 330 - 120, so the minimum width stops it there.
  EXPECT_EQ(r.right, 330);
  EXPECT_EQ(r.right - r.left, 120);

  // A move offers WM_MOVING and keeps the size.
  Log().clear();
  // Edge 0 stands for a move. The left edge goes from 210 to 200 and the top from 100 to 105.
  ASSERT_TRUE(zt::testing::DragWindowFrame(h, 0, {{-10, 5}}));
  EXPECT_EQ(Only(h, {WM_SIZING, WM_MOVING}), (std::vector<UINT>{WM_MOVING}));
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 105);
  EXPECT_EQ(r.right - r.left, 120);

  EXPECT_FALSE(zt::testing::DragWindowFrame(h, 9, {{1, 1}}));
  EXPECT_FALSE(zt::testing::DragWindowFrame(nullptr, WMSZ_LEFT, {{1, 1}}));
}

TEST_F(WindowingTest, ScriptedDragOfAChildWorksInItsParentsCoordinates) {
  HWND parent = Top(300, 200, 400, 300);
  HWND child = Child(parent, 10, 20, 100, 50, WS_CHILD | WS_VISIBLE | WS_THICKFRAME);
  ASSERT_TRUE(zt::testing::DragWindowFrame(child, WMSZ_TOP, {{0, -15}}));
  POINT corner{0, 0};
  RECT r{};
  GetWindowRect(child, &r);
  // Mapping the screen's origin into the parent gives the offset that turns screen points into
  // parent coordinates. The top edge moves from 20 to 5 while the bottom stays, so the height
  // grows from 50 to 65.
  MapWindowPoints(nullptr, parent, &corner, 1);
  EXPECT_EQ(r.left + corner.x, 10);
  EXPECT_EQ(r.top + corner.y, 5);
  EXPECT_EQ(r.bottom - r.top, 65);
}

// A 4 x 3 section whose pixels carry their place and an alpha byte.
struct Picture {
  HDC Dc = nullptr;
  HBITMAP Bmp = nullptr;
  HGDIOBJ Old = nullptr;
  Picture() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 4;
    // A negative height makes the section top-down, so pixel 0 is the top left one and the index Y
    // * 4 + X in At matches the memory.
    bi.bmiHeader.biHeight = -3;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    Bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<std::uint32_t*>(bits);
    // The index goes in the low bits and 0x10 times the index in the top byte: pixel 5 is
    // 0x50000005. Twelve pixels reach 0xB0, so the alpha still fits its byte.
    for (std::uint32_t i = 0; i < 12; ++i) p[i] = (0x10u * i) << 24 | i;
    Dc = CreateCompatibleDC(nullptr);
    Old = SelectObject(Dc, Bmp);
  }
  ~Picture() {
    // The bitmap must leave the DC first, because GDI does not delete a bitmap that is still
    // selected. The pixel memory goes with the bitmap.
    SelectObject(Dc, Old);
    DeleteDC(Dc);
    DeleteObject(Bmp);
  }
  static std::uint32_t At(int X, int Y) {
    const auto i = static_cast<std::uint32_t>(Y * 4 + X);
    return (0x10u * i) << 24 | i;
  }
};

TEST_F(WindowingTest, LayeredWindowsKeepTheirPictureAndBlendUntilTheyStopBeingLayered) {
  HWND plain = Top(0, 0, 10, 10);
  HWND h = Top(50, 60, 10, 10, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
  Picture pic;
  // Taking 3 x 2 pixels from 1, 1 reaches the last column and row of the picture. The copy's first
  // pixel must be source pixel 5, so an ignored source point would show.
  POINT src{1, 1};
  SIZE size{3, 2};
  BLENDFUNCTION blend{0, 0, 200, 1};
  EXPECT_FALSE(UpdateLayeredWindow(plain, nullptr, nullptr, &size, pic.Dc, &src, 0, &blend, ULW_ALPHA));
  EXPECT_FALSE(UpdateLayeredWindow(h, nullptr, nullptr, nullptr, pic.Dc, &src, 0, &blend, ULW_ALPHA))
      << "a picture needs its size";
  ASSERT_TRUE(UpdateLayeredWindow(h, nullptr, nullptr, &size, pic.Dc, &src, 0, &blend, ULW_ALPHA));

  auto s = zt::platform::LayeredOf(h);
  ASSERT_EQ(s.Width, 3);
  ASSERT_EQ(s.Height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(s.At(x, y), Picture::At(x + 1, y + 1)) << x << "," << y;
  EXPECT_EQ(s.Blend.SourceConstantAlpha, 200);
  EXPECT_EQ(s.Blend.AlphaFormat, 1);
  EXPECT_EQ(s.Alpha, 200);
  EXPECT_EQ(s.Flags, ULW_ALPHA);
  RECT r{};
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 3) << "the window takes the picture's size";

  // A call without a picture changes the blend only.
  BLENDFUNCTION half{0, 0, 128, 1};
  ASSERT_TRUE(UpdateLayeredWindow(h, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &half, ULW_ALPHA));
  s = zt::platform::LayeredOf(h);
  EXPECT_EQ(s.Updates, 2);
  EXPECT_EQ(s.Alpha, 128);
  EXPECT_EQ(s.Width, 3);
  EXPECT_EQ(s.At(2, 1), Picture::At(3, 2));

  // Writing 0 clears WS_EX_LAYERED, and the stored picture and blend go with it: alpha returns to
  // the opaque 255.
  SetWindowLongPtrW(h, GWL_EXSTYLE, 0);
  s = zt::platform::LayeredOf(h);
  EXPECT_TRUE(s.Pixels.empty());
  EXPECT_EQ(s.Alpha, 255);
  EXPECT_FALSE(s.Set);
}

using ExtendFn = HRESULT (*)(HWND, const MARGINS*);

TEST_F(WindowingTest, ExtendedFramesAreRecordedAndFollowComposition) {
  HMODULE dwm = LoadLibraryW(u"dwmapi");
  ASSERT_NE(dwm, nullptr);
  auto extend = reinterpret_cast<ExtendFn>(GetProcAddress(dwm, "DwmExtendFrameIntoClientArea"));
  ASSERT_NE(extend, nullptr);
  zt::platform::ClearExtendFrameCalls();
  HWND h = Top(0, 0, 100, 100);
  const MARGINS sheet{-1, -1, -1, -1}, none{0, 0, 0, 0}, some{1, 2, 3, 4};

  EXPECT_EQ(extend(h, nullptr), E_INVALIDARG);
  EXPECT_EQ(extend(h, &some), S_OK);
  MARGINS m{};
  ASSERT_TRUE(zt::platform::ExtendedFrameOf(h, &m));
  EXPECT_EQ(m.cxRightWidth, 2);
  EXPECT_EQ(m.cyBottomHeight, 4);
  EXPECT_EQ(extend(h, &none), S_OK);
  EXPECT_FALSE(zt::platform::ExtendedFrameOf(h, nullptr)) << "zero insets end the extension";

  zt::platform::SetCompositionEnabled(false);
  EXPECT_EQ(extend(h, &sheet), DWM_E_COMPOSITIONDISABLED);
  EXPECT_FALSE(zt::platform::ExtendedFrameOf(h, nullptr));
  // Composition has to be back on here, so that the E_HANDLE below can be put down to the unknown
  // window.
  zt::platform::SetCompositionEnabled(true);
  EXPECT_EQ(extend(reinterpret_cast<HWND>(0x7777), &sheet), E_HANDLE);

  const auto calls = zt::platform::ExtendFrameCalls();
  // The four are some, none, and sheet twice: once with composition off and once for the unknown
  // window. These last two failed and are recorded all the same.
  ASSERT_EQ(calls.size(), 4u) << "the refused null inset is not recorded";
  EXPECT_EQ(calls[0].Wnd, h);
  EXPECT_EQ(calls[2].Margins.cxLeftWidth, -1);
  DestroyWindow(h);
  EXPECT_FALSE(zt::platform::ExtendedFrameOf(h, nullptr));
  zt::platform::ClearExtendFrameCalls();
  FreeLibrary(dwm);
}

struct Listener {
  int Calls = 0;
  Listener* Remove = nullptr;  // removes this one when called
  static void Heard(void* Context) {
    auto* self = static_cast<Listener*>(Context);
    ++self->Calls;
    // Removal happens in the middle of a notification round, so the list must bear being changed
    // while it is walked. Both listeners share Heard; the context tells them apart.
    if (self->Remove) zt::platform::RemoveMonitorListener(&Heard, self->Remove);
  }
};

TEST_F(WindowingTest, MonitorListenersHearEveryChangeOnceAndMayRemoveEachOther) {
  Listener a, b;
  a.Remove = &b;
  zt::platform::AddMonitorListener(&Listener::Heard, &a);
  zt::platform::AddMonitorListener(&Listener::Heard, &a);  // once only
  zt::platform::AddMonitorListener(&Listener::Heard, &b);
  const std::vector<zt::platform::MonitorSetup> two{{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 144},
                                                    {RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3200, 1024}, 96}};
  // a is called first and takes b off the list before b's turn. The count of 1 for a also shows
  // that its second registration added nothing.
  zt::platform::SetMonitors(&two);
  EXPECT_EQ(a.Calls, 1);
  EXPECT_EQ(b.Calls, 0) << "removed before its turn";
  a.Remove = nullptr;
  zt::platform::SetWorkArea(RECT{0, 0, 1920, 1000});
  zt::platform::SetScreenSize(1600, 900);
  EXPECT_EQ(a.Calls, 3);
  // a lives on this test's stack, so it must be off the list before the test returns; b was
  // already removed by a.
  zt::platform::RemoveMonitorListener(&Listener::Heard, &a);
  zt::platform::SetMonitors(nullptr);
  EXPECT_EQ(a.Calls, 3);
}

TEST_F(WindowingTest, TheScreensDensityIsThePrimaryMonitors) {
  const std::vector<zt::platform::MonitorSetup> two{{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 144},
                                                    {RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3200, 1024}, 96}};
  zt::platform::SetMonitors(&two);
  HDC dc = CreateCompatibleDC(nullptr);
  HWND h = Top(0, 0, 10, 10);
  HDC window = GetDC(h);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 144);
  EXPECT_EQ(GetDeviceCaps(window, LOGPIXELSX), 144);
  zt::platform::SetMonitors(nullptr);
  // The same DC now reports 96, so the density is looked up at the time of the call and not fixed
  // when the DC is made.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  ReleaseDC(h, window);
  DeleteDC(dc);
}

}  // namespace
}  // namespace zt::test::windowing
