// Rectangle regions: exact combination results, kinds, boxes, hit tests, the
// rectangle-list form and bad arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "win/gdi.h"

namespace {

// Exercises region handles by reading results back as plain rectangles and comparing them as
// strings. RectsOf unpacks a region through GetRegionData, Show turns the list into text so that a
// mismatch prints its coordinates, and a table of CombineCase rows drives CombineRgn through both.
// The other tests build their own handles for boxes, hit tests, the rectangle-list form and
// failures, and the last one covers the RECT helpers, which need no handle.
std::vector<RECT> RectsOf(HRGN r) {
  // With no buffer the call only returns the bytes needed, header included, so the buffer can be
  // sized before the real read.
  DWORD Size = GetRegionData(r, 0, nullptr);
  std::vector<BYTE> Buf(Size);
  auto* Data = reinterpret_cast<RGNDATA*>(Buf.data());
  EXPECT_EQ(GetRegionData(r, Size, Data), Size);
  std::vector<RECT> Out(Data->rdh.nCount);
  // An empty region has a count of 0; the copy is skipped because data() of an empty vector may be
  // null, which memcpy must not be given.
  if (!Out.empty()) std::memcpy(Out.data(), Data->Buffer, Out.size() * sizeof(RECT));
  return Out;
}

// Joins the rectangles without a separator, as in "(0,0,10,5)(0,5,15,10)". Comparing these strings
// makes the order of rectangles count, and an empty list gives an empty string.
std::string Show(const std::vector<RECT>& Rs) {
  std::string S;
  for (const RECT& R : Rs)
    S += "(" + std::to_string(R.left) + "," + std::to_string(R.top) + "," + std::to_string(R.right) + "," +
         std::to_string(R.bottom) + ")";
  return S;
}

// One row of the table: Kind is expected both from CombineRgn and from GetRgnBox, and Rects must
// be listed in the region's own order because it is compared as a string.
struct CombineCase {
  const char* Name;
  RECT A, B;
  int Mode;
  int Kind;
  std::vector<RECT> Rects;  // banded: top to bottom, left to right, touching equal bands merged
};

class CombineTest : public ::testing::TestWithParam<CombineCase> {};

TEST_P(CombineTest, GivesExactBandedRectangles) {
  const CombineCase& C = GetParam();
  HRGN A = CreateRectRgnIndirect(&C.A);
  HRGN B = CreateRectRgnIndirect(&C.B);
  // CombineRgn writes into a region that already exists, so an empty one is made first to receive
  // the result.
  HRGN D = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(D, A, B, C.Mode), C.Kind);
  EXPECT_EQ(Show(RectsOf(D)), Show(C.Rects));
  RECT Box;
  EXPECT_EQ(GetRgnBox(D, &Box), C.Kind);
  // UnionRect ignores an empty operand, so the zero start adds nothing to the box and remains as
  // the expected box of an empty result. For OrOverlap the three bands grow it to (0,0,15,15).
  RECT Want{0, 0, 0, 0};
  for (const RECT& R : C.Rects) UnionRect(&Want, &Want, &R);
  EXPECT_EQ(Show({Box}), Show({Want}));
  // The result may also be one of the operands.
  EXPECT_EQ(CombineRgn(A, A, B, C.Mode), C.Kind);
  // D was computed while A still held its first rectangle, so it serves as the reference for the
  // in-place result.
  EXPECT_TRUE(EqualRgn(A, D));
  for (HRGN R : {A, B, D}) EXPECT_TRUE(DeleteObject(R));
}

// Rows are cut into bands wherever the set of covered columns changes. In XorOverlap the shared
// square x 5..10, y 5..10 drops out, so the band y 5..10 keeps two pieces, 0..5 and 10..15.
// DiffCutsSide stays one rectangle because B spans A's full height. The second operand of
// OrWithEmpty has left equal to right and adds nothing. Name becomes the test's suffix, so it must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rects, CombineTest,
    ::testing::Values(
        CombineCase{"AndOverlap", {0, 0, 10, 10}, {5, 5, 15, 15}, RGN_AND, SIMPLEREGION, {{5, 5, 10, 10}}},
        CombineCase{"AndTouching", {0, 0, 10, 10}, {10, 0, 20, 10}, RGN_AND, NULLREGION, {}},
        CombineCase{"OrOverlap",
                    {0, 0, 10, 10},
                    {5, 5, 15, 15},
                    RGN_OR,
                    COMPLEXREGION,
                    {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        CombineCase{"OrTouchingSideBySide", {0, 0, 10, 10}, {10, 0, 20, 10}, RGN_OR, SIMPLEREGION, {{0, 0, 20, 10}}},
        CombineCase{"OrTouchingStacked", {0, 0, 10, 10}, {0, 10, 10, 20}, RGN_OR, SIMPLEREGION, {{0, 0, 10, 20}}},
        CombineCase{"OrApart", {0, 0, 4, 4}, {6, 0, 10, 4}, RGN_OR, COMPLEXREGION, {{0, 0, 4, 4}, {6, 0, 10, 4}}},
        CombineCase{"DiffHole",
                    {0, 0, 10, 10},
                    {3, 3, 7, 7},
                    RGN_DIFF,
                    COMPLEXREGION,
                    {{0, 0, 10, 3}, {0, 3, 3, 7}, {7, 3, 10, 7}, {0, 7, 10, 10}}},
        CombineCase{"DiffCutsSide", {0, 0, 10, 10}, {5, -5, 20, 20}, RGN_DIFF, SIMPLEREGION, {{0, 0, 5, 10}}},
        CombineCase{"DiffAll", {2, 2, 4, 4}, {0, 0, 10, 10}, RGN_DIFF, NULLREGION, {}},
        CombineCase{"XorOverlap",
                    {0, 0, 10, 10},
                    {5, 5, 15, 15},
                    RGN_XOR,
                    COMPLEXREGION,
                    {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
        CombineCase{"XorSame", {0, 0, 10, 10}, {0, 0, 10, 10}, RGN_XOR, NULLREGION, {}},
        CombineCase{"CopyIgnoresSecond", {1, 2, 3, 4}, {0, 0, 100, 100}, RGN_COPY, SIMPLEREGION, {{1, 2, 3, 4}}},
        CombineCase{"OrWithEmpty", {0, 0, 10, 10}, {5, 5, 5, 9}, RGN_OR, SIMPLEREGION, {{0, 0, 10, 10}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Region, BuildsAndReportsRectangles) {
  // Corners are normalised; an empty rectangle gives an empty region with a zero box.
  HRGN R = CreateRectRgn(10, 20, 0, 5);
  RECT Box;
  EXPECT_EQ(GetRgnBox(R, &Box), SIMPLEREGION);
  EXPECT_EQ(Show({Box}), Show({{0, 5, 10, 20}}));
  // Left equals right, so the region becomes empty although its height is 5; the same handle is
  // reused.
  EXPECT_TRUE(SetRectRgn(R, 4, 4, 4, 9));
  EXPECT_EQ(GetRgnBox(R, &Box), NULLREGION);
  EXPECT_EQ(Show({Box}), Show({{0, 0, 0, 0}}));
  EXPECT_TRUE(RectsOf(R).empty());
  HRGN Other = CreateRectRgn(-3, -3, -3, -3);
  EXPECT_TRUE(EqualRgn(R, Other));  // all empty regions are equal
  DeleteObject(R);
  DeleteObject(Other);
}

TEST(Region, HitTestsUseHalfOpenEdges) {
  HRGN R = CreateRectRgn(0, 0, 10, 10);
  HRGN Hole = CreateRectRgn(3, 3, 7, 7);
  // Leaves a frame: 0..10 in both directions with the hole 3..7 cut out. R is destination and
  // first operand at once.
  CombineRgn(R, R, Hole, RGN_DIFF);
  EXPECT_TRUE(PtInRegion(R, 0, 0));
  // Right and bottom edges lie outside: 9 is the last column of the frame and 10 is already out.
  // The hole follows the same rule, so x = 7 belongs to the frame again.
  EXPECT_TRUE(PtInRegion(R, 9, 9));
  EXPECT_FALSE(PtInRegion(R, 10, 5));
  EXPECT_FALSE(PtInRegion(R, 5, 5));
  EXPECT_TRUE(PtInRegion(R, 7, 5));
  // InHole lies wholly within 3..7, Edge reaches past 7 into the frame, and Outside starts at x =
  // 10, where it touches the region without overlapping it.
  RECT InHole{4, 4, 6, 6}, Edge{6, 6, 8, 8}, Outside{10, 0, 12, 10};
  EXPECT_FALSE(RectInRegion(R, &InHole));
  EXPECT_TRUE(RectInRegion(R, &Edge));
  EXPECT_FALSE(RectInRegion(R, &Outside));
  // The hole moves along with the frame: the corner (0,0) goes to (100,-50), and (5,5) in the hole
  // goes to (105,-45).
  EXPECT_EQ(OffsetRgn(R, 100, -50), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(R, 100, -50));
  EXPECT_FALSE(PtInRegion(R, 105, -45));
  DeleteObject(R);
  DeleteObject(Hole);
}

TEST(Region, DataRoundTripsThroughExtCreateRegion) {
  HRGN A = CreateRectRgn(0, 0, 20, 20);
  HRGN B = CreateRectRgn(5, 5, 10, 30);
  HRGN C = CreateRectRgn(0, 0, 0, 0);
  // B overlaps A in y 5..20, which is removed, and sticks out below in y 20..30, which is added.
  // The bounds are therefore (0,0,20,30).
  CombineRgn(C, A, B, RGN_XOR);
  DWORD Size = GetRegionData(C, 0, nullptr);
  std::vector<BYTE> Buf(Size);
  auto* Data = reinterpret_cast<RGNDATA*>(Buf.data());
  EXPECT_EQ(GetRegionData(C, Size - 1, Data), Size) << "a short buffer only reports the size";
  // Fatal on failure, since the lines below read the header and the rectangles from this buffer.
  ASSERT_EQ(GetRegionData(C, Size, Data), Size);
  EXPECT_EQ(Data->rdh.dwSize, sizeof(RGNDATAHEADER));
  EXPECT_EQ(Data->rdh.iType, RDH_RECTANGLES);
  EXPECT_EQ(Data->rdh.nRgnSize, Data->rdh.nCount * sizeof(RECT));
  EXPECT_EQ(Show({Data->rdh.rcBound}), Show({{0, 0, 20, 30}}));
  HRGN Back = ExtCreateRegion(nullptr, Size, Data);
  ASSERT_NE(Back, nullptr);
  EXPECT_TRUE(EqualRgn(Back, C));
  // A count that claims more rectangles than the bytes given is refused.
  Data->rdh.nCount += 1;
  // Size is unchanged while the count now needs one more RECT than the buffer holds.
  EXPECT_EQ(ExtCreateRegion(nullptr, Size, Data), nullptr);
  for (HRGN R : {A, B, C, Back}) DeleteObject(R);
}

TEST(Region, OverlappingRectangleListsBecomeOneSet) {
  // Lays the rectangles directly behind the header, where RGNDATA has its Buffer. The region size
  // and bounds in the header are left zero, and the result must still be right.
  struct {
    RGNDATAHEADER H;
    RECT R[3];
  } In{{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 3, 0, {0, 0, 0, 0}}, {{0, 0, 10, 10}, {5, 0, 15, 10}, {0, 10, 15, 12}}};
  HRGN R = ExtCreateRegion(nullptr, sizeof In, reinterpret_cast<const RGNDATA*>(&In));
  ASSERT_NE(R, nullptr);
  // The first two overlap in x 5..10 and join to (0,0,15,10); the third has the same width and
  // touches from below, so one rectangle remains.
  EXPECT_EQ(Show(RectsOf(R)), Show({{0, 0, 15, 12}}));
  DeleteObject(R);
}

TEST(Region, BadHandlesAndModesFailWithoutChangingTheDestination) {
  HRGN A = CreateRectRgn(0, 0, 5, 5);
  HRGN D = CreateRectRgn(1, 1, 2, 2);
  // The valid modes run from RGN_AND (1) to RGN_COPY (5); 0 and 6 are the nearest values outside.
  EXPECT_EQ(CombineRgn(D, A, A, 0), ERROR);
  EXPECT_EQ(CombineRgn(D, A, A, 6), ERROR);
  EXPECT_EQ(CombineRgn(D, A, nullptr, RGN_OR), ERROR);
  RECT Box;
  GetRgnBox(D, &Box);
  EXPECT_EQ(Show({Box}), Show({{1, 1, 2, 2}}));
  EXPECT_TRUE(DeleteObject(A));
  // From here on A is a stale handle, and deleting, measuring, combining and reading it must each
  // report failure.
  EXPECT_FALSE(DeleteObject(A));
  EXPECT_EQ(GetRgnBox(A, &Box), ERROR);
  EXPECT_EQ(CombineRgn(D, A, D, RGN_OR), ERROR);
  EXPECT_EQ(GetRegionData(A, 0, nullptr), 0u);
  DeleteObject(D);
}

TEST(Rects, HelpersTreatEmptyRectanglesAsThePlatformDoes) {
  RECT A{0, 0, 10, 10}, B{5, 5, 20, 20}, Out;
  EXPECT_TRUE(IntersectRect(&Out, &A, &B));
  EXPECT_EQ(Show({Out}), Show({{5, 5, 10, 10}}));
  RECT Far{30, 30, 40, 40};
  // A failed intersection still writes Out: the earlier (5,5,10,10) is replaced by zeros.
  EXPECT_FALSE(IntersectRect(&Out, &A, &Far));
  EXPECT_EQ(Show({Out}), Show({{0, 0, 0, 0}}));
  // Zero width makes it empty, so its position must not count; otherwise the union would stretch
  // to (0,0,50,60).
  RECT Empty{50, 50, 50, 60};
  EXPECT_TRUE(UnionRect(&Out, &A, &Empty));
  EXPECT_EQ(Show({Out}), Show({{0, 0, 10, 10}}));
  // Covers A's full height on one side, so what remains of A is a single rectangle.
  RECT Left{0, 0, 4, 10};
  EXPECT_TRUE(SubtractRect(&Out, &A, &Left));
  EXPECT_EQ(Show({Out}), Show({{4, 0, 10, 10}}));
  RECT Middle{3, 3, 6, 6};
  EXPECT_TRUE(SubtractRect(&Out, &A, &Middle));
  EXPECT_EQ(Show({Out}), Show({A})) << "a cut that leaves no rectangle changes nothing";
  EXPECT_TRUE(PtInRect(&A, POINT{0, 9}));
  EXPECT_FALSE(PtInRect(&A, POINT{10, 9}));
}

}  // namespace
