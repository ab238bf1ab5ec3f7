// Update regions, WM_PAINT, window DCs and their clipping, scrolling, and
// monitors.
#include <gtest/gtest.h>

#include <cstring>

#include "support/test_support.h"
#include "win/gdi.h"
#include "win/screenshot.h"
#include "windowing_log.h"

namespace zt::test::windowing {
namespace {

// Checks what the windowing layer marks for repainting, what a window's DC can draw on and what
// ends up in its pixels, then monitor lookup, the clipboard and the caret. The painting tests
// mostly pump messages first, so that the update region left by creation is gone, then invalidate,
// scroll or draw and compare the update region, the log or captured pixels. Box and Same reduce
// regions and rectangles to plain comparisons.
RECT Box(HRGN r) {
  RECT b;
  GetRgnBox(r, &b);
  return b;
}
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(WindowingTest, UpdateRegionsCollectAndBeginPaintValidates) {
  HWND h = Top(0, 0, 100, 100);
  zt::testing::PumpMessages();
  RECT a{10, 10, 20, 20}, b{50, 50, 60, 70};
  InvalidateRect(h, &a, FALSE);
  // TRUE asks for the background to be erased, which is what makes BeginPaint send WM_ERASEBKGND
  // below.
  InvalidateRect(h, &b, TRUE);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  // The update rectangle is the bounding box of both areas: left and top from a, right and bottom
  // from b.
  EXPECT_TRUE(Same(u, RECT{10, 10, 60, 70}));
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  // GetUpdateRgn writes into an existing region, hence the empty one created above. Two separate
  // rectangles make it complex; once a is validated only b is left and it is simple.
  EXPECT_EQ(GetUpdateRgn(h, rgn, FALSE), COMPLEXREGION);
  ValidateRect(h, &a);
  EXPECT_EQ(GetUpdateRgn(h, rgn, FALSE), SIMPLEREGION);
  Log().clear();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(Same(ps.rcPaint, b));
  EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_ERASEBKGND}));
  // The class has no background brush, so DefWindowProcW does not erase and BeginPaint reports the
  // erasing as still to be done.
  EXPECT_TRUE(ps.fErase) << "nobody erased";
  RECT clip;
  GetClipBox(dc, &clip);
  EXPECT_TRUE(Same(clip, b)) << "a paint DC reaches only the update region";
  EndPaint(h, &ps);
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  DeleteObject(rgn);
}

TEST_F(WindowingTest, RedrawFlagsDecideWhichChildrenAreInvalidated) {
  struct Case {
    UINT Flags;
    DWORD ParentStyle;
    bool ChildToo;
  };
  // Plain RDW_INVALIDATE reaches the child unless the parent has WS_CLIPCHILDREN. An explicit flag
  // for or against children overrides that style, as the last two rows show.
  const Case cases[] = {
      {RDW_INVALIDATE, WS_POPUP | WS_VISIBLE, true},
      {RDW_INVALIDATE, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, false},
      {0x41 /* INVALIDATE | NOCHILDREN */, WS_POPUP | WS_VISIBLE, false},
      {0x485 /* INVALIDATE | ERASE | ALLCHILDREN | FRAME */, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, true},
  };
  for (const Case& c : cases) {
    HWND parent = Top(0, 0, 100, 100, c.ParentStyle);
    HWND child = Child(parent, 10, 10, 30, 30);
    // Creation leaves both windows needing paint; without this pump the child would look
    // invalidated in each case.
    zt::testing::PumpMessages();
    RedrawWindow(parent, nullptr, nullptr, c.Flags);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(parent, &u, FALSE));
    EXPECT_EQ(GetUpdateRect(child, &u, FALSE) != FALSE, c.ChildToo) << "flags " << c.Flags;
    DestroyWindow(parent);
  }
  // 0x581 paints at once, children included.
  HWND parent = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = Child(parent, 10, 10, 30, 30);
  zt::testing::PumpMessages();
  Log().clear();
  // RDW_UPDATENOW sends WM_PAINT within the call, so nothing is pumped before the log is read. The
  // parent is finished before its child starts, and without RDW_ERASE there is no WM_ERASEBKGND.
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  std::vector<std::pair<HWND, UINT>> seen;
  for (auto& e : Log()) seen.push_back({e.Wnd, e.Msg});
  std::vector<std::pair<HWND, UINT>> want = {{parent, WM_PAINT},
                                             {parent, WM_NCPAINT},
                                             {child, WM_PAINT},
                                             {child, WM_NCPAINT}};
  EXPECT_EQ(seen, want);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_PAINT));
}

TEST_F(WindowingTest, ClipChildrenDecidesWhetherTheParentPaintsOverItsChild) {
  for (DWORD clip : {DWORD{0}, WS_CLIPCHILDREN}) {
    HWND parent = Top(0, 0, 40, 40, WS_POPUP | WS_VISIBLE | clip);
    Child(parent, 10, 10, 10, 10);
    HDC dc = GetDC(parent);
    RECT all{0, 0, 40, 40};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    ReleaseDC(parent, dc);
    DeleteObject(red);
    zt::platform::WindowImage img;
    ASSERT_TRUE(zt::platform::CaptureWindowPixels(parent, img));
    // RGB() keeps red in the lowest byte, while captured pixels keep it in bits 16 to 23; the mask
    // drops the top byte.
    EXPECT_EQ(img.At(5, 5) & 0xFFFFFF, 0xFF0000u);
    // (15, 15) lies inside the child, which covers 10 to 20. The parent's fill reaches it only
    // without WS_CLIPCHILDREN.
    EXPECT_EQ((img.At(15, 15) & 0xFFFFFF) == 0xFF0000u, clip == 0) << "style " << clip;
    zt::test::TempDir dir;
    std::string file = (dir / "window.png").string();
    ASSERT_TRUE(zt::testing::SaveWindowPng(parent, file));
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(zt::platform::ReadPng(file, pixels, w, h));
    EXPECT_EQ(w, 40);
    // Row 5, column 5 of a picture 40 wide is index 205. In the saved file the pixel is opaque, so
    // the top byte is FF.
    EXPECT_EQ(pixels[5 * 40 + 5], 0xFFFF0000u);
    DestroyWindow(parent);
  }
}

TEST_F(WindowingTest, ScrollingMovesPixelsAndInvalidatesWhatItUncovers) {
  HWND h = Top(0, 0, 50, 50);
  // Without this the whole window would still be invalid, and the check of the update rectangle at
  // the end could not single out the uncovered strip.
  zt::testing::PumpMessages();
  HDC dc = GetDC(h);
  RECT band{0, 20, 50, 30};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &band, blue);
  ReleaseDC(h, dc);
  DeleteObject(blue);
  HRGN upd = CreateRectRgn(0, 0, 0, 0);
  RECT ur;
  // Moving everything up by 10 takes the blue rows 20 to 29 to rows 10 to 19 and uncovers rows 40
  // to 49, the only part to be invalidated.
  EXPECT_EQ(ScrollWindowEx(h, 0, -10, nullptr, nullptr, upd, &ur, SW_INVALIDATE), SIMPLEREGION);
  EXPECT_TRUE(Same(ur, RECT{0, 40, 50, 50}));
  EXPECT_TRUE(Same(Box(upd), ur));
  zt::platform::WindowImage img;
  zt::platform::CaptureWindowPixels(h, img);
  EXPECT_EQ(img.At(5, 15) & 0xFFFFFF, 0x0000FFu);
  // Row 25 now shows what was in row 35, which was never painted.
  EXPECT_EQ(img.At(5, 25) & 0xFFFFFF, 0u);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_TRUE(Same(u, ur));
  DeleteObject(upd);
}

TEST_F(WindowingTest, PaintWithoutBeginPaintIsValidatedAfterDispatch) {
  HWND h = Top(0, 0, 20, 20);
  // Answering WM_PAINT keeps DefWindowProcW from validating the window; other messages still take
  // the default path.
  React() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
    r = 0;
    return m == WM_PAINT;  // forgets BeginPaint
  };
  InvalidateRect(h, nullptr, TRUE);
  // An update region that stayed would yield WM_PAINT without end, so a small count shows that
  // dispatching cleared it.
  EXPECT_LT(zt::testing::PumpMessages(), 5);
  RECT u;
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
}

TEST_F(WindowingTest, MonitorsAnswerByPointRectAndWindow) {
  std::vector<zt::platform::MonitorSetup> two = {{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96},
                                                 {RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3200, 1000}, 144}};
  zt::platform::SetMonitors(&two);
  HMONITOR primary = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
  HMONITOR second = MonitorFromPoint(POINT{2000, 10}, MONITOR_DEFAULTTONULL);
  ASSERT_TRUE(primary && second && primary != second);
  EXPECT_EQ(MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTONEAREST), second);
  EXPECT_EQ(MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTOPRIMARY), primary);
  // The larger overlap wins: 120 pixels of the width lie on the first monitor and 180 on the
  // second.
  RECT mostlySecond{1800, 0, 2100, 100};
  EXPECT_EQ(MonitorFromRect(&mostlySecond, MONITOR_DEFAULTTONULL), second);
  HWND h = Top(1900, 10, 300, 100);
  EXPECT_EQ(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), second);
  MONITORINFO mi{sizeof(MONITORINFO)};
  ASSERT_TRUE(GetMonitorInfoW(second, &mi));
  EXPECT_EQ(mi.rcWork.bottom, 1000);
  EXPECT_EQ(mi.dwFlags, 0u);
  EXPECT_EQ(zt::platform::MonitorDpi(second), 144u);
  // GetMonitorInfoW tells the structure's version by cbSize, and 12 bytes is too small for a
  // MONITORINFO.
  mi.cbSize = 12;
  EXPECT_FALSE(GetMonitorInfoW(second, &mi));
  int count = 0;
  EnumDisplayMonitors(
      nullptr, nullptr,
      +[](HMONITOR, HDC, RECT*, LPARAM n) {
        // The counter travels through the LPARAM because the callback is a plain function pointer;
        // returning TRUE continues the enumeration.
        ++*reinterpret_cast<int*>(n);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  EXPECT_EQ(count, 2);
}

TEST_F(WindowingTest, ClipboardNeedsItOpenAndCaretCountsHides) {
  // Six bytes hold two UTF-16 units and the terminator.
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(GlobalLock(text), u"hi", 6);
  GlobalUnlock(text);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), nullptr) << "closed";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The refused call above left the block with the test, so it can be offered again. After this
  // success the clipboard owns it and the test must not free it.
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), text);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE got = GetClipboardData(CF_UNICODETEXT);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(got))), u"hi");
  GlobalUnlock(got);
  CloseClipboard();

  HWND h = Top(0, 0, 10, 10);
  ASSERT_TRUE(CreateCaret(h, nullptr, 1, 12));
  // A new caret starts hidden with a count of 1. ShowCaret brings it to 0, two HideCaret calls to
  // 2, and the last ShowCaret to 1, so it is still hidden.
  EXPECT_EQ(zt::platform::Caret().HideCount, 1);
  ShowCaret(h);
  HideCaret(nullptr);
  HideCaret(nullptr);
  ShowCaret(nullptr);
  SetCaretPos(3, 4);
  auto caret = zt::platform::Caret();
  EXPECT_EQ(caret.HideCount, 1);
  EXPECT_EQ(caret.Pos.x, 3);
  DestroyCaret();
  EXPECT_EQ(zt::platform::Caret().Wnd, nullptr);
}

}  // namespace
}  // namespace zt::test::windowing
