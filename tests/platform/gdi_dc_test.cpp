// Device contexts: DIB sections and their rows, object selection, saved
// states, coordinate mapping, clipping and window DCs with a system region.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi_test_support.h"
#include "win/gdi.h"

namespace {

using zt::test::DibDC;

// Checks device contexts by making GDI calls and then reading back either raw pixel memory or the
// state the DC reports. Most tests draw through a DibDC, which pairs a memory DC with a DIB
// section whose bits can be inspected directly. The window DC fixture instead builds a DC over a
// plain pixel vector and destroys it after each test. Rectangles are compared as text from Show,
// so a failed expectation prints all four edges at once.
std::string Show(const RECT& R) {
  return "(" + std::to_string(R.left) + "," + std::to_string(R.top) + "," + std::to_string(R.right) + "," +
         std::to_string(R.bottom) + ")";
}

// RowBytes is the expected distance between rows, rounded up to a multiple of four: 5 pixels at 24
// bits take 15 bytes, so the row occupies 16.
struct DibCase {
  int BitCount;
  bool TopDown;
  int Width;
  int RowBytes;
};

class DibSectionTest : public ::testing::TestWithParam<DibCase> {};

TEST_P(DibSectionTest, DrawsIntoTheRowOfMemoryTheRowOrderNames) {
  const DibCase& C = GetParam();
  DibDC D(C.Width, 4, C.BitCount, C.TopDown);
  ASSERT_NE(D.Bits(), nullptr);
  SetPixel(D.DC(), 1, 0, RGB(10, 20, 30));  // top row
  const BYTE* Mem = static_cast<const BYTE*>(D.Bits());
  // The top row comes first in a top-down section and last in a bottom-up one, which is row 3 of
  // these four.
  int MemRow = C.TopDown ? 0 : 3;
  // The last term skips one pixel because the test draws at x = 1. For the 24-bit bottom-up case
  // the offset is 3 * 16 + 3 = 51 bytes.
  const BYTE* P = Mem + MemRow * C.RowBytes + C.BitCount / 8;
  EXPECT_EQ(P[0], 30);  // blue first
  EXPECT_EQ(P[1], 20);
  EXPECT_EQ(P[2], 10);
  if (C.BitCount == 32) {
    EXPECT_EQ(P[3], 0) << "GDI colours carry no alpha";
  }
  // The same column in the opposite row must still be zero, so a flipped row order fails here as
  // well as above.
  const BYTE* Other = Mem + (3 - MemRow) * C.RowBytes + C.BitCount / 8;
  EXPECT_EQ(Other[0] | Other[1] | Other[2], 0);

  DIBSECTION Ds{};
  // GetObjectW fills as much as the buffer size asks for and returns that size; the same bitmap
  // answers with a DIBSECTION here and a plain BITMAP below.
  ASSERT_EQ(GetObjectW(D.Bitmap(), sizeof Ds, &Ds), static_cast<int>(sizeof Ds));
  EXPECT_EQ(Ds.dsBm.bmBits, D.Bits());
  EXPECT_EQ(Ds.dsBm.bmWidthBytes, C.RowBytes);
  EXPECT_EQ(Ds.dsBm.bmHeight, 4);
  // Only the header's height carries the row order in its sign; bmHeight above is positive for
  // both orders.
  EXPECT_EQ(Ds.dsBmih.biHeight, C.TopDown ? -4 : 4);
  EXPECT_EQ(Ds.dsBmih.biBitCount, C.BitCount);
  BITMAP Bm{};
  EXPECT_EQ(GetObjectW(D.Bitmap(), sizeof Bm, &Bm), static_cast<int>(sizeof Bm));
  EXPECT_EQ(Bm.bmBitsPixel, C.BitCount);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DibSectionTest,
                         ::testing::Values(DibCase{32, true, 3, 12}, DibCase{32, false, 3, 12},
                                           DibCase{24, true, 3, 12}, DibCase{24, false, 5, 16}));

TEST(DibSection, RefusesBadHeaders) {
  BITMAPINFO Info{};
  Info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 7, BI_RGB, 0, 0, 0, 0, 0};
  // Starts non-null so that the check after the call proves the failing call cleared it.
  void* Bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0), nullptr);
  EXPECT_EQ(Bits, nullptr);
  // The depth becomes valid first, leaving the zero width as the only reason to refuse.
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biWidth = 0;
  EXPECT_EQ(CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0), nullptr);
  // 2^20 * 2^20 pixels * 4 bytes is 2^42, which wraps to 0 in 32-bit arithmetic, so the size has
  // to be checked in a wider type.
  Info.bmiHeader.biWidth = 1 << 20;
  Info.bmiHeader.biHeight = 1 << 20;
  EXPECT_EQ(CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0), nullptr) << "4 TB";
}

TEST(Objects, ABitmapLivesInOneDCAtATimeAndCannotBeDeletedThere) {
  DibDC A(2, 2);
  HDC B = CreateCompatibleDC(nullptr);
  // A's DC already holds the bitmap, so selecting it into B returns null, and it cannot be deleted
  // while it stays selected.
  EXPECT_EQ(SelectObject(B, A.Bitmap()), nullptr);
  EXPECT_FALSE(DeleteObject(A.Bitmap()));
  HBITMAP Own = CreateCompatibleBitmap(A.DC(), 3, 3);
  // Keeps the bitmap B was created with; it has to go back in before Own can be deleted.
  HGDIOBJ Default = SelectObject(B, Own);
  EXPECT_EQ(GetObjectType(Default), OBJ_BITMAP);
  EXPECT_EQ(GetCurrentObject(B, OBJ_BITMAP), Own);
  BITMAP Bm{};
  GetObjectW(Own, sizeof Bm, &Bm);
  EXPECT_EQ(Bm.bmBitsPixel, 32);
  // A compatible bitmap is not a DIB section, so it exposes no pointer to its bits.
  EXPECT_EQ(Bm.bmBits, nullptr);
  EXPECT_EQ(SelectObject(B, Default), Own);
  EXPECT_TRUE(DeleteObject(Own));
  EXPECT_EQ(GetObjectType(Own), 0);
  EXPECT_TRUE(DeleteDC(B));
  EXPECT_FALSE(DeleteDC(B));
  // Stock objects survive deletion.
  HGDIOBJ Black = GetStockObject(BLACK_BRUSH);
  EXPECT_TRUE(DeleteObject(Black));
  LOGBRUSH Lb{};
  ASSERT_EQ(GetObjectW(Black, sizeof Lb, &Lb), static_cast<int>(sizeof Lb));
  EXPECT_EQ(Lb.lbColor, RGB(0, 0, 0));
}

TEST(DCState, RestoreDCReturnsToTheSavedLevel) {
  DibDC D(10, 10);
  HDC Dc = D.DC();
  HBRUSH Red = CreateSolidBrush(RGB(255, 0, 0));
  // SaveDC returns the new depth of the stack of saved states, counted from 1. This first level is
  // taken before anything changes, so it holds the defaults.
  EXPECT_EQ(SaveDC(Dc), 1);
  SelectObject(Dc, Red);
  SetBkColor(Dc, RGB(1, 2, 3));
  SetWindowOrgEx(Dc, 5, 5, nullptr);
  IntersectClipRect(Dc, 5, 5, 8, 8);  // device (0,0)-(3,3)
  EXPECT_EQ(SaveDC(Dc), 2);
  SetBkColor(Dc, RGB(9, 9, 9));
  EXPECT_EQ(SaveDC(Dc), 3);
  // Only three levels exist, so restoring a fourth fails and must leave the stack as it was for
  // the next call.
  EXPECT_FALSE(RestoreDC(Dc, 4));
  EXPECT_TRUE(RestoreDC(Dc, -2));  // back to level 2: the state saved by the second SaveDC
  EXPECT_EQ(GetBkColor(Dc), RGB(1, 2, 3));
  EXPECT_EQ(GetCurrentObject(Dc, OBJ_BRUSH), Red);
  EXPECT_FALSE(RestoreDC(Dc, 2)) << "level 2 was consumed";
  // Level 1 predates every change, so colour, brush, window origin and clip all return to their
  // defaults together.
  EXPECT_TRUE(RestoreDC(Dc, 1));
  EXPECT_EQ(GetBkColor(Dc), RGB(255, 255, 255));
  EXPECT_EQ(GetCurrentObject(Dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  POINT Org;
  GetWindowOrgEx(Dc, &Org);
  EXPECT_EQ(Org.x, 0);
  // GetClipRgn fills an existing region, so an empty one is created to receive the result.
  HRGN Clip = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(Dc, Clip), 0) << "the clip region is gone again";
  EXPECT_EQ(GetCurrentObject(Dc, OBJ_BITMAP), D.Bitmap());
  EXPECT_TRUE(DeleteObject(Red));
  DeleteObject(Clip);
}

TEST(DCState, WindowAndViewportOriginsMapPoints) {
  DibDC D(4, 4);
  SetWindowOrgEx(D.DC(), 10, 20, nullptr);
  SetViewportOrgEx(D.DC(), 1, 2, nullptr);
  POINT P[2] = {{10, 20}, {15, 30}};
  // Device = logical - window origin + viewport origin, so (15, 30) becomes (15 - 10 + 1, 30 - 20
  // + 2) = (6, 12). DPtoLP then undoes it on the same array.
  ASSERT_TRUE(LPtoDP(D.DC(), P, 2));
  EXPECT_EQ(P[0].x, 1);
  EXPECT_EQ(P[0].y, 2);
  EXPECT_EQ(P[1].x, 6);
  EXPECT_EQ(P[1].y, 12);
  ASSERT_TRUE(DPtoLP(D.DC(), P, 2));
  EXPECT_EQ(P[1].x, 15);
  EXPECT_EQ(P[1].y, 30);
  POINT Old;
  OffsetWindowOrgEx(D.DC(), -10, -20, &Old);
  EXPECT_EQ(Old.x, 10);
  GetWindowOrgEx(D.DC(), &Old);
  EXPECT_EQ(Old.x, 0);
  EXPECT_EQ(Old.y, 0);
}

TEST(Clipping, RectangleCallsTakeLogicalCoordinatesAndRegionsDeviceOnes) {
  DibDC D(20, 20);
  HDC Dc = D.DC();
  RECT Box;
  EXPECT_EQ(GetClipBox(Dc, &Box), SIMPLEREGION);
  EXPECT_EQ(Show(Box), Show({0, 0, 20, 20}));
  SetWindowOrgEx(Dc, 100, 100, nullptr);
  // With the window origin at 100, logical 102 to 110 is device 2 to 10; GetClipBox converts back
  // to logical, while GetClipRgn does not.
  EXPECT_EQ(IntersectClipRect(Dc, 102, 102, 110, 110), SIMPLEREGION);
  EXPECT_EQ(GetClipBox(Dc, &Box), SIMPLEREGION);
  EXPECT_EQ(Show(Box), Show({102, 102, 110, 110}));
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetClipRgn(Dc, R), 1);
  GetRgnBox(R, &Box);
  EXPECT_EQ(Show(Box), Show({2, 2, 10, 10})) << "kept in device coordinates";
  // A hole in the middle can't be described by one rectangle, hence COMPLEXREGION.
  EXPECT_EQ(ExcludeClipRect(Dc, 104, 104, 106, 106), COMPLEXREGION);
  EXPECT_FALSE(PtVisible(Dc, 105, 105));
  EXPECT_TRUE(PtVisible(Dc, 103, 105));
  // A region selected as clip is copied; changing it later changes nothing.
  SetRectRgn(R, 15, 15, 30, 30);
  EXPECT_EQ(SelectClipRgn(Dc, R), SIMPLEREGION);
  SetRectRgn(R, 0, 0, 1, 1);
  GetClipBox(Dc, &Box);
  // Device 15 to 30 is cut at the bitmap's edge, 20, and reported in logical units as 115 to 120.
  EXPECT_EQ(Show(Box), Show({115, 115, 120, 120})) << "clipped to the bitmap";
  EXPECT_EQ(SelectClipRgn(Dc, nullptr), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(Dc, R), 0);
  // Combining with "no clip region" combines with the whole surface.
  SetRectRgn(R, 0, 0, 5, 20);
  EXPECT_EQ(ExtSelectClipRgn(Dc, R, RGN_DIFF), SIMPLEREGION);
  GetClipBox(Dc, &Box);
  // Removing device columns 0 to 4 from the 20-wide surface leaves 5 to 20, which is logical 105
  // to 120.
  EXPECT_EQ(Show(Box), Show({105, 100, 120, 120}));
  EXPECT_EQ(ExtSelectClipRgn(Dc, nullptr, RGN_AND), ERROR);
  // Logical (0,0) is device (-100,-100), off the surface, so the clip becomes empty.
  EXPECT_EQ(IntersectClipRect(Dc, 0, 0, 1, 1), NULLREGION);
  EXPECT_EQ(GetClipBox(Dc, &Box), NULLREGION);
  // The system region ignores the application's clip, so it is still the full bitmap although the
  // clip is now empty.
  EXPECT_EQ(GetRandomRgn(Dc, R, SYSRGN), 1);
  GetRgnBox(R, &Box);
  EXPECT_EQ(Show(Box), Show({0, 0, 20, 20})) << "a memory DC's system region is its bitmap";
  DeleteObject(R);
}

// The DC draws straight into Pixels, so the vector must not be reallocated while the DC exists.
// TearDown destroys the DC before the fixture frees the vector.
class WindowDCTest : public ::testing::Test {
 protected:
  // A 20x10 buffer; the DC's device origin at (5, 2) in it, (100, 50) on screen;
  // the window sees all of its area except a sibling covering device x >= 8.
  void SetUp() override {
    Pixels.assign(20 * 10, 0xFF123456u);
    HRGN Visible = CreateRectRgn(0, 0, 8, 8);
    zt::platform::gdi::SurfaceDesc S;
    S.Bits = Pixels.data();
    S.Width = 20;
    S.Height = 10;
    S.Stride = 20 * 4;
    S.Origin = {5, 2};
    S.ScreenOrigin = {100, 50};
    S.Visible = Visible;
    Dc = zt::platform::gdi::CreateWindowDC(reinterpret_cast<HWND>(0x1234), S);
    DeleteObject(Visible);  // the DC keeps its own copy
  }
  void TearDown() override { EXPECT_TRUE(zt::platform::gdi::DestroyWindowDC(Dc)); }
  // Takes buffer coordinates, not device ones: with the origin at (5, 2), device (7, 7) is At(12,
  // 9).
  std::uint32_t At(int X, int Y) const { return Pixels[static_cast<std::size_t>(Y) * 20 + X]; }
  std::vector<std::uint32_t> Pixels;
  HDC Dc = nullptr;
};

TEST_F(WindowDCTest, DrawsOnlyInsideTheSystemRegion) {
  ASSERT_NE(Dc, nullptr);
  EXPECT_EQ(WindowFromDC(Dc), reinterpret_cast<HWND>(0x1234));
  // Deliberately larger than the window and the buffer, so only the system region limits the fill.
  RECT All{-10, -10, 30, 30};
  FillRect(Dc, &All, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(At(5, 2), 0u) << "device (0,0)";
  EXPECT_EQ(At(12, 9), 0u) << "device (7,7)";
  EXPECT_EQ(At(13, 5), 0xFF123456u) << "device x 8 is covered";
  EXPECT_EQ(At(4, 2), 0xFF123456u) << "left of the origin is outside the region";
  EXPECT_EQ(At(5, 1), 0xFF123456u);
  RECT Box;
  EXPECT_EQ(GetClipBox(Dc, &Box), SIMPLEREGION);
  EXPECT_EQ(Show(Box), Show({0, 0, 8, 8}));
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetRandomRgn(Dc, R, SYSRGN), 1);
  GetRgnBox(R, &Box);
  EXPECT_EQ(Show(Box), Show({100, 50, 108, 58})) << "screen coordinates";
  POINT Org;
  GetDCOrgEx(Dc, &Org);
  EXPECT_EQ(Org.x, 100);
  EXPECT_EQ(Org.y, 50);
  HBITMAP Bm = CreateCompatibleBitmap(Dc, 1, 1);
  EXPECT_EQ(SelectObject(Dc, Bm), nullptr) << "no bitmap goes into a window DC";
  DeleteObject(Bm);
  DeleteObject(R);
}

TEST_F(WindowDCTest, FollowsTheWindowAndResetsForReuse) {
  zt::platform::gdi::SurfaceDesc S;
  S.Bits = Pixels.data();
  S.Width = 20;
  S.Height = 10;
  S.Stride = 20 * 4;
  // Moves device (0,0) to the start of the buffer, so At now takes device coordinates directly.
  S.Origin = {0, 0};
  ASSERT_TRUE(zt::platform::gdi::SetWindowDCSurface(Dc, S));
  SetBkColor(Dc, RGB(0, 0, 255));
  SetWindowOrgEx(Dc, 3, 3, nullptr);
  // The window origin of (3, 3) maps this rectangle to the single device pixel (0, 0).
  RECT R{3, 3, 4, 4};
  ExtTextOutW(Dc, 0, 0, ETO_OPAQUE, &R, nullptr, 0, nullptr);
  EXPECT_EQ(At(0, 0), 0x000000FFu) << "blue is the first byte; alpha 0";
  EXPECT_EQ(At(1, 0), 0xFF123456u);
  ASSERT_TRUE(zt::platform::gdi::ResetWindowDC(Dc));
  EXPECT_EQ(GetBkColor(Dc), RGB(255, 255, 255));
  POINT Org;
  GetWindowOrgEx(Dc, &Org);
  EXPECT_EQ(Org.x, 0);
}

}  // namespace
