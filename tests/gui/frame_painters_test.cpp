// The frame, corner and border painters: the border vocabulary, the corner
// geometry, the content rect, the calls of the vector frame (through the
// recording renderer) and the pixels of every frame and corner style; a test
// also writes a sheet of all of them to frame_sheet.png for a person to look at.
#include "gui/frame_painters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/vector_recorder.h"
#include "win/screenshot.h"

namespace {

using TQBS = TQuickBorderStyle;
using zt::test::TVectorRecorder;

// Owns a 32-bit GDI-backed surface cleared to a background pixel.
struct Surface {
  TDIB* D;
  Surface(int W, int H, TPixelARGB Back = 0xFFFFFFFFu) : D(TDIB::CreateSize(W, H, 32, false)) {
    D->FillRectAlpha(RECT{0, 0, W, H}, Back, 256);
  }
  ~Surface() { D->Free(); }
  TPixelARGB At(int X, int Y) const {
    return *reinterpret_cast<const std::uint32_t*>(D->GetBits() + Y * D->Stride + X * 4);
  }
  // The colour of a pixel as a GUI colour (alpha dropped).
  TWinColor Win(int X, int Y) const {
    const TPixelARGB P = At(X, Y);
    return ((P >> 16) & 0xFF) | (P & 0xFF00) | ((P & 0xFF) << 16);
  }
};

// A surface whose renderer is a recorder.
struct Recorded {
  Surface S{64, 64};
  TVectorRecorder Rec;
  Recorded() { S.D->Renderer = &Rec; }
  ~Recorded() { S.D->Renderer = nullptr; }
};

TParams_BtnFrame Frame(float L, float T, float R, float B, TBtnFrameStyle Style, TBtnCornerStyle Corner) {
  TParams_BtnFrame P;
  P.Rect = {L, T, R, B};
  P.Style = Style;
  SetBtnCorners(P.Corners, Corner);
  P.Color = 0x00B08040;
  P.BackColor = 0x00FFFFFF;
  return P;
}

// ---------------------------------------------------------------------------
TEST(BorderStyles, MapToTraitsAndBack) {
  const TQuickBorderStyleEx Expected[QuickBorderStyleCount] = {0,     0,    0x400, 0x1001, 0x101, 0x1,  0x801,
                                                               0x21,  0x81, 0xA1,  0x41,   0xC1,  0x11, 0x2,
                                                               0x802, 0x22, 0x82,  0x42,   0x28,  0x24};
  for (int i = 0; i < QuickBorderStyleCount; ++i) {
    const auto S = static_cast<TQBS>(i);
    EXPECT_EQ(QuickBorderStyleToEx(S), Expected[i]) << i;
    // Every style but bsUnknown (which shares bsNone's empty set) comes back.
    if (S != TQBS::bsUnknown) {
      EXPECT_EQ(QuickBorderStyleFromEx(Expected[i]), S) << i;
    }
  }
  EXPECT_EQ(QuickBorderStyleFromEx(0x401), TQBS::bsUnknown);
  EXPECT_EQ(QuickBorderStyleFromEx(0), TQBS::bsNone);

  struct Count {
    TQuickBorderStyleEx Set;
    int Lines;
  };
  for (const Count& c : {Count{0x3, 1}, Count{0x8, 2}, Count{0x4, 2}, Count{0x10, 0}, Count{0x1, 1}, Count{0, 0}})
    EXPECT_EQ(GetBorderLineCount(c.Set), c.Lines) << c.Set;

  EXPECT_EQ(QuickBorderWidths[int(TQBS::bsRaised)], 0);
  EXPECT_EQ(QuickBorderWidths[int(TQBS::bsRounded)], 1);
  EXPECT_EQ(QuickBorderWidths[int(TQBS::bsRoomSingle)], 1);
  EXPECT_EQ(QuickBorderWidths[int(TQBS::bsDouble)], 2);
  EXPECT_EQ(QuickBorderWidths[int(TQBS::bsOpaqueDoubleAlt)], 2);
}

// ---------------------------------------------------------------------------
TEST(BtnFrameCorners, RadiiKindsAndTensionsByStyle) {
  struct Case {
    TBtnCornerStyle Corner;
    float W, H, RX, RY, Tension;
    int Kind;
  };
  const Case Cases[] = {
      {BC_Square, 40, 20, 0, 0, 1, 0},
      {BC_Rounded_Full, 40, 20, 10, 10, 1, 1},
      {BC_Rounded_Full_V, 40, 20, 20, 20, 1, 1},
      {BC_Rounded_Full_H, 40, 20, 10, 10, 1, 1},
      {BC_Rounded_Medium, 40, 20, 3.5f, 3.5f, 1, 1},
      {BC_Balloon_Full, 40, 20, 20, 10, 0.5f, 1},
      {BC_Pad_Soft, 40, 20, 9, 9, 0.92f, 12},
      {BC_Pad_Full, 40, 20, 9, 9, 0.76f, 13},
      {BC_Bean, 40, 20, 20, 10, 0.15f, 1},
      {BC_Drop_H, 40, 30, 10, 15, 1, 1},
      {BC_Arrow_Out_H, 40, 20, 8, 10, 0.225f, 2},
      {BC_Skew_H, 40, 20, 20 * 0.6590990320875273f, 20, 0.3f, 8},
      {BC_SharpSkew_V, 40, 20, 40, 20, 1, 0},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(int(c.Corner));
    TBtnFrameShape S;
    CalcBtnFrameCorners(Frame(0, 0, c.W, c.H, FS_Sober, c.Corner), S);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(S.RX[i], c.RX);
      EXPECT_FLOAT_EQ(S.RY[i], c.RY);
      EXPECT_FLOAT_EQ(S.Tension[i], c.Tension);
      EXPECT_EQ(S.Kind[i], c.Kind);
    }
  }
}

TEST(BtnFrameCorners, InwardArrowsPullTheirSideIn) {
  // 20 high: RX = Round(-3.709...) + 0.15 = -3.85.
  TParams_BtnFrame P = Frame(0, 0, 40, 20, FS_Sober, BC_Square);
  SetBtnCorner(P.Corners, 1, BC_Arrow_In_H);  // a right-hand corner
  TBtnFrameShape S;
  CalcBtnFrameCorners(P, S);
  EXPECT_FLOAT_EQ(S.RX[1], -3.85f);
  EXPECT_EQ(S.Kind[1], 4);
  EXPECT_FLOAT_EQ(S.Right, 40 - 3.85f);
  EXPECT_FLOAT_EQ(S.Left, 0);

  ClearBtnCorners(P.Corners);
  SetBtnCorner(P.Corners, 3, BC_Arrow_In_H);  // a left-hand corner
  CalcBtnFrameCorners(P, S);
  EXPECT_FLOAT_EQ(S.Left, 3.85f);
  EXPECT_FLOAT_EQ(S.Right, 40);

  ClearBtnCorners(P.Corners);
  SetBtnCorner(P.Corners, 0, BC_Arrow_In_V);  // a top corner; a = 20: Round(-7.418) + 0.15
  CalcBtnFrameCorners(P, S);
  EXPECT_FLOAT_EQ(S.RY[0], -6.85f);
  EXPECT_FLOAT_EQ(S.Top, 6.85f);
}

TEST(BtnFrameCorners, ContentRectAndEdgeSpan) {
  TParams_BtnFrame P = Frame(0, 0, 40, 20, FS_Sober, BC_Rounded_Full);
  TParams_BtnFrame Q = P;
  ShrinkBtnFrameToContent(Q);
  EXPECT_FLOAT_EQ(Q.Rect.Left, 2.5f + 1.0f / 65536);
  EXPECT_FLOAT_EQ(Q.Rect.Right, 40 - 2.5f - 1.0f / 65536);
  EXPECT_FLOAT_EQ(Q.Rect.Top, 2.5f + 1.0f / 65536);

  float From, To;
  GetBtnFrameEdgeSpan(P, 1, From, To);
  EXPECT_FLOAT_EQ(From, 10);
  EXPECT_FLOAT_EQ(To, 10);
  GetBtnFrameEdgeSpan(P, 2, From, To);
  EXPECT_FLOAT_EQ(From, 10);
  EXPECT_FLOAT_EQ(To, 30);
  SetBtnCorners(P.Corners, BC_Bean);  // beans keep the whole edge
  GetBtnFrameEdgeSpan(P, 1, From, To);
  EXPECT_FLOAT_EQ(From, 0);
  EXPECT_FLOAT_EQ(To, 20);
  SetBtnCorners(P.Corners, BC_Arrow_Out_H);  // RX 8, RY 10: 0.85 of the radius
  GetBtnFrameEdgeSpan(P, 2, From, To);
  EXPECT_FLOAT_EQ(From, 8 * 0.85f);
}

// ---------------------------------------------------------------------------
TEST(DrawBtnFrame, OutlineStyleWithoutBorderDrawsNothing) {
  Recorded R;
  TParams_BtnFrame P = Frame(2, 2, 42, 22, FS_SoberOutline, BC_Rounded_Full);
  DrawBtnFrame(P, R.S.D);
  EXPECT_TRUE(R.Rec.Calls.empty());
  EXPECT_FLOAT_EQ(P.Rect.Left, 2);
  EXPECT_FLOAT_EQ(P.Rect.Bottom, 22);
}

TEST(DrawBtnFrame, FadeInAtStateZeroOnlyReturnsTheContentRect) {
  for (TBtnFrameStyle Style : {FS_SoberPlainFadeIn, FS_SoberOutlineTransparent}) {
    Recorded R;
    TParams_BtnFrame P = Frame(0, 0, 40, 20, Style, BC_Rounded_Full);
    P.BorderStyleEx = bsxSingle;
    DrawBtnFrame(P, R.S.D);
    EXPECT_TRUE(R.Rec.Calls.empty()) << int(Style);
    // Inset by the line width (1), shrunk by the corners (m = 9: 2.25), out by 1.
    EXPECT_NEAR(P.Rect.Left, 2.25, 1e-4);
    EXPECT_NEAR(P.Rect.Right, 37.75, 1e-4);
  }
}

TEST(DrawBtnFrame, BlackBodyGetsAnOpaqueBlackOutline) {
  Recorded R;
  TParams_BtnFrame P = Frame(0, 0, 40, 20, FS_Sober, BC_Rounded_Medium);
  P.Color = 0;  // zero luminance: O2 is black
  P.BackColor = 0x00808080;
  P.BorderStyleEx = bsxSingle;
  DrawBtnFrame(P, R.S.D);
  const auto Lines = R.Rec.TextsOf("SetLineColor");
  ASSERT_FALSE(Lines.empty());
  EXPECT_EQ(Lines.front(), "SetLineColor(" + std::to_string(0xFF000000u) + ")");
  // Outline stroke, then the body: filled and stroked, back in raster mode 2.
  const auto Texts = R.Rec.Texts();
  EXPECT_EQ(Texts.back(), "SetRasterMode(2)");
  EXPECT_EQ(R.Rec.TextsOf("DrawPath"), (std::vector<std::string>{"DrawPath(1)", "DrawPath(5)"}));
  EXPECT_EQ(R.Rec.TextsOf("SetLineWidths").front(), "SetLineWidths(2,1.70710678118)");
}

TEST(DrawBtnFrame, TranslucentOutlineOverALightBackground) {
  // A white body on white: the outline is black at alpha T / Y1 (not opaque).
  Recorded R;
  TParams_BtnFrame P = Frame(0, 0, 40, 20, FS_SoberFlat, BC_Square);
  P.Color = 0x00FFFFFF;
  P.BorderStyleEx = bsxSingle;
  DrawBtnFrame(P, R.S.D);
  const auto Lines = R.Rec.TextsOf("SetLineColor");
  ASSERT_FALSE(Lines.empty());
  // Y1 = Y2 = 255 x 16384; T = 256 Y1 - 196 Y1 (K = 60): alpha 60.
  EXPECT_EQ(Lines.front(), "SetLineColor(" + std::to_string(60u << 24) + ")");
}

TEST(DrawBtnFrame, DoubleBorderStrokesAShiftedInnerLineFirst) {
  Recorded R;
  TParams_BtnFrame P = Frame(0, 0, 40, 20, FS_Sober, BC_Square);
  P.BorderStyleEx = bsxDouble | bsxOpaque;
  DrawBtnFrame(P, R.S.D);
  // Idle with a double kind: X = w / 4, N = 1.75 w; the path is inset by
  // SW + 2 lw = 3 and the inner stroke drawn one quarter pixel lower.
  const std::vector<std::string> Expected = {
      zt::test::TRecordedCall{"SetLineWidths", {2.75, 1.75 + 0.25 + 0.70710678118}}.Text(), "Translate(0,0.25)",
      "DrawPath(1)", "SetLineWidths(2,1.70710678118)", "DrawPath(1)"};
  std::vector<std::string> Got;
  for (const std::string& T : R.Rec.Texts())
    if (T.rfind("SetLineWidths", 0) == 0 || T.rfind("Translate(0,0.25", 0) == 0 || T.rfind("DrawPath", 0) == 0)
      Got.push_back(T);
  ASSERT_GE(Got.size(), Expected.size());
  EXPECT_EQ(std::vector<std::string>(Got.begin(), Got.begin() + 5), Expected);
  EXPECT_EQ(R.Rec.TextsOf("MoveTo").front(), "MoveTo(3,3)");
  // Content: inset by w + 2 lw = 3, out by w = 1.
  EXPECT_NEAR(P.Rect.Left, 2, 1e-4);
  EXPECT_NEAR(P.Rect.Bottom, 18, 1e-4);
}

// ---------------------------------------------------------------------------
TEST(DrawVectorArrow, SnapsTheLengthToWholePixels) {
  struct Case {
    int Flags;
    double MoveX, MoveY, TipX;
  };
  // Angle 0 points right: u runs along +x, v along +y. P3 = (g, V), tip (g + H, 0).
  for (const Case& c :
       {Case{0, 10.5 - 1.5, 10.5 + 4, 10.5 + 2.5}, Case{VA_NoSnap, 10.5 - 1.75, 10.5 + 3.5, 10.5 + 1.75}}) {
    Recorded R;
    DrawVectorArrow(R.S.D, 10, 10, 7, 1, 0, 0, 0x80FF0000u, c.Flags);
    const auto& Calls = R.Rec.Calls;
    ASSERT_GE(Calls.size(), 3u);
    EXPECT_EQ(Calls[1].Name, "MoveTo");
    EXPECT_NEAR(Calls[1].Args[0], c.MoveX, 1e-9);
    EXPECT_NEAR(Calls[1].Args[1], c.MoveY, 1e-9);
    EXPECT_NEAR(Calls[2].Args[4], c.TipX, 1e-9);
    EXPECT_NEAR(Calls[2].Args[5], 10.5, 1e-9);
    // ARGB red arrives as ABGR, alpha kept; filled with a straight back edge.
    EXPECT_EQ(R.Rec.TextsOf("SetFillColor").front(), "SetFillColor(" + std::to_string(0x800000FFu) + ")");
    EXPECT_EQ(R.Rec.TextsOf("LineTo").size(), 1u);
    EXPECT_EQ(R.Rec.TextsOf("DrawPath").front(), "DrawPath(0)");
  }
}

TEST(DrawVectorArrow, OutlineKeepsTheColourWhenAsked) {
  Recorded R;
  DrawVectorArrow(R.S.D, 10, 10, 7, 1, 1.5, 3.14159265358979 / 2, 0xFF00FF00u, VA_Outline | VA_KeepColor);
  EXPECT_TRUE(R.Rec.TextsOf("SetLineColor").empty());
  EXPECT_EQ(R.Rec.TextsOf("SetLineWidth").front(), "SetLineWidth(1.5)");
  EXPECT_EQ(R.Rec.TextsOf("DrawPath").front(), "DrawPath(1)");
}

}  // namespace
namespace {

// ---------------------------------------------------------------------------
// Pixels of every corner style: the path of a 60 x 28 frame filled white on
// black, read at the top-left corner pixel, the middle of the left side and
// the middle of the top side.
TEST(BtnFramePixels, EveryCornerStyleShapesItsCorner) {
  enum Expect { Filled, Cut, LeftSideIn, TopSideIn };
  const Expect Table[BtnCornerStyleCount] = {
      Filled,                             // BC_Square
      Filled,                             // BC_Rounded_Light (a third of a pixel)
      Cut,        Cut,    Cut, Cut, Cut,  // Medium, Full, Full_MoreRoom, Full_H, Full_V
      Filled,                             // BC_Rounded_Rel_Light (under a pixel at this size)
      Cut,        Cut,    Cut, Cut,       // Balloons, CRT
      Cut,        Cut,    Cut, Cut, Cut,  // Pads
      Cut,        Cut,    Cut, Cut,       // Bulges, Drops
      Cut,        Cut,    Cut, Cut,       // Beans
      Cut,        Cut,                    // Cushions
      LeftSideIn,                         // BC_Drop_In_H
      LeftSideIn,                         // BC_Arrow_In_H (the notch leaves the corner)
      TopSideIn,                          // BC_Arrow_In_V
      Cut,        Cut,                    // Arrow_Out
      Cut,        Filled,                 // Skew_H, Skew_V (its slant runs down the whole side)
      Cut,        Filled,                 // AltSkew
      Cut,        Filled,                 // SharpSkew
  };
  for (int c = 0; c < BtnCornerStyleCount; ++c) {
    SCOPED_TRACE(c);
    Surface S(64, 32, 0);
    const TParams_BtnFrame P = Frame(2, 2, 62, 30, FS_Sober, TBtnCornerStyle(c));
    AddBtnFramePath(P, S.D);
    IVectorRenderer* VR = S.D->GetRenderer();
    ASSERT_NE(VR, nullptr);
    VR->SetFillColor(0xFFFFFFFF);
    VR->DrawPath(vdFill);
    const unsigned Corner = S.At(2, 2) >> 24, Left = S.At(2, 16) >> 24, Top = S.At(32, 2) >> 24;
    EXPECT_EQ(S.At(32, 16) >> 24, 255u);  // the middle is always inside
    switch (Table[c]) {
      case Filled: EXPECT_GE(Corner, 200u); break;
      case Cut:
        EXPECT_LE(Corner, 120u);
        EXPECT_GE(Left, 240u);
        break;
      case LeftSideIn:
        EXPECT_EQ(Left, 0u);
        EXPECT_EQ(S.At(61, 16) >> 24, 0u);
        break;
      case TopSideIn:
        EXPECT_EQ(Top, 0u);
        EXPECT_GE(Left, 240u);
        break;
    }
    // The hit test answers what the fill covers.
    EXPECT_TRUE(PtInBtnFrame(P, S.D, 32, 16));
    EXPECT_FALSE(PtInBtnFrame(P, S.D, 0.5, 0.5));
  }
}

// Pixels of every vector frame style, idle and lit, in a 60 x 28 frame on
// white with a single border: outside untouched, the body where the style has
// one (exact where it is a solid colour), the outline on the left edge.
TEST(BtnFramePixels, EveryVectorStyleDrawsItsBodyAndBorder) {
  const TPixelARGB White = 0xFFFFFFFFu, C = 0xFF4080B0u;  // Color 0x00B08040 as a pixel
  constexpr TPixelARGB Body = 1;                          // any pixel but the background
  struct Case {
    TBtnFrameStyle Style;
    float State;
    TPixelARGB Centre;  // an exact pixel, or Body / None
    int Edge;           // 1: the left edge pixel differs from the background, 0: it does not, 2: unchecked
  };
  // clang-format off
  const Case Cases[] = {
      {FS_Sober, 0, Body, true}, {FS_Sober, 1, Body, true}, {FS_SoberCombo, 0, Body, true},
      {FS_SoberCombo, 1, Body, true}, {FS_SoberDarkBottom, 0, Body, true}, {FS_SoberDarkBottom, 1, Body, true},
      {FS_SoberFlat, 0, C, true}, {FS_SoberFlat, 1, 0xFF3777A7u, true}, {FS_SoberLight, 0, C, true},
      {FS_SoberLight, 1, Body, true}, {FS_SoberLightFill, 0, C, true}, {FS_SoberLightFill, 1, 0xFF60C0FFu, true},
      {FS_SoberGlass, 0, Body, true}, {FS_SoberPlain, 0, C, true}, {FS_SoberPlain, 1, 0xFF3777A7u, true},
      {FS_Pad, 0, Body, true}, {FS_Pad, 1, Body, true}, {FS_TitleBar, 0, Body, true}, {FS_TitleBar, 1, Body, true},
      {FS_DigiWheel, 0, Body, true}, {FS_SoberSunken, 1, Body, true},
      {FS_SoberOutline, 0, White, true}, {FS_SoberOutlineColor, 1, White, 2},
      {FS_SoberOutlineTransparent, 0, White, false}, {FS_SoberOutlineTransparent, 1, White, 2},
      {FS_SoberOutlineSwitch, 0, White, false}, {FS_SoberOutlineFill, 0, White, false},
      {FS_SoberOutlineFill, 1, White, 2}, {FS_SoberPlainFadeIn, 0, White, false},
      {FS_SoberPlainFadeIn, 1, C, true}, {FS_Channel, 0, Body, true}, {FS_Channel, 1, Body, true},
      {FS_PanelTab, 0, C, true}, {FS_PanelTab, 1, C, true}, {FS_DistinctArrow, 0, Body, true},
      {FS_ColorBtn, 0, C, true}, {FS_Pad2Color, 0, Body, true}, {FS_Pad2Color, 1, Body, true},
  };
  // clang-format on
  for (const Case& c : Cases) {
    SCOPED_TRACE(testing::Message() << "style " << int(c.Style) << " state " << c.State);
    Surface S(64, 32, White);
    TParams_BtnFrame P = Frame(2, 2, 62, 30, c.Style, BC_Rounded_Medium);
    P.BorderStyleEx = bsxSingle;
    P.State = c.State;
    P.ExtraColor = 0x00204080;
    DrawBtnFrame(P, S.D);
    EXPECT_EQ(S.At(0, 0), White);
    EXPECT_EQ(S.At(63, 31), White);
    const TPixelARGB Centre = S.At(32, 16);
    if (c.Centre == Body)
      EXPECT_NE(Centre, White);
    else
      EXPECT_EQ(Centre, c.Centre);
    if (c.Edge != 2) {
      if (c.Edge == 1)
        EXPECT_NE(S.At(2, 16), White);
      else
        EXPECT_EQ(S.At(2, 16), White);
    }
  }
}

TEST(BtnFramePixels, TheHalvesOfPad2ColorStayInsideTheFrameWithFullCorners) {
  // Corners whose radii are half the side: doubling one would reach past the
  // other corner of that side.
  for (TBtnCornerStyle Corner : {BC_Bean, BC_Rounded_Full, BC_Rounded_Medium})
    for (float State : {0.0f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << "corner " << int(Corner) << " state " << State);
      Surface S(84, 36);
      TParams_BtnFrame P = Frame(4, 4, 72, 32, FS_Pad2Color, Corner);
      P.BorderStyleEx = bsxSingle;
      P.State = State;
      P.ExtraColor = 0x002060C0;
      DrawBtnFrame(P, S.D);
      for (int y = 0; y < 36; ++y)
        for (int x = 73; x < 84; ++x) ASSERT_EQ(S.At(x, y), 0xFFFFFFFFu) << "at " << x << "," << y;
    }
}

// ---------------------------------------------------------------------------
// Classic frames and borders, pixel-exact from the shades.
struct ClassicFixture : ::testing::Test {
  TColorShades Sh{};
  void SetUp() override { InitColorShades(Sh, 0x00A07050, 64); }
  TWinColor Shade(float F) const { return ShadeColor(Sh, F) & 0xFFFFFF; }
  TWinColor Col() const { return Sh.Color & 0xFFFFFF; }
  TWinColor Dark() const { return Sh.Dark & 0xFFFFFF; }
  TWinColor Light() const { return Sh.Light & 0xFFFFFF; }
  TWinColor Lt(int N) const { return LightenColor(Sh.Color, N) & 0xFFFFFF; }
};

TEST_F(ClassicFixture, EveryClassicStylePaintsItsEdgesAndBody) {
  constexpr int W = 20, H = 12;
  struct Px {
    int X, Y;
    TWinColor C;
  };
  struct Case {
    TBtnFrameStyle Style;
    int Down;
    std::vector<Px> Pixels;
  };
  const TWinColor Bk = 0x00FFFFFF, Black = 0;
  // clang-format off
  const std::vector<Case> Cases = {
      {FS_Bitmap, 0, {{0, 0, Bk}, {10, 6, Bk}}},
      {FS_Transparent, 0, {{10, 6, Bk}}},
      // Up, the body's bevel covers the frame's top and left; the bands cover
      // the inner bevel's.
      {FS_Gol3D, 0, {{0, 0, Shade(1.65f)}, {W - 1, H - 1, Black}, {W - 1, 0, Black}, {W - 2, 1, Dark()},
                     {W - 3, H - 3, Shade(0.55f)}, {1, 1, Lt(5)}, {4, 5, Lt(-2)}, {4, 8, Lt(-4)}}},
      {FS_Gol3D2, 1, {{0, 0, Black}, {1, 1, Dark()}, {W - 2, 5, Shade(-0.72f)}, {4, 8, Lt(-4)}}},
      {FS_GolFlat, 0, {{0, 0, Shade(1.75f)}, {W - 1, 0, Dark()}, {1, 1, Shade(-0.3f)}, {10, 6, Col()}}},
      {FS_GolFlat, 1, {{0, 0, Black}, {1, 1, Dark()}, {W - 1, H - 1, Dark()}, {10, 6, Col()}}},
      {FS_GolFlat2, 0, {{0, 0, Shade(1.65f)}, {1, 1, Lt(5)}, {W - 1, H - 1, Dark()}, {W - 2, H - 2, Shade(0.55f)}, {W - 2, 3, Shade(0.25f)}, {4, 8, Lt(-4)}}},
      {FS_GolGradient, 0, {{W - 1, H - 1, Black}, {0, 0, Light()}, {1, 1, Shade(-0.3f)}, {5, 2, Shade(0.55f)}}},
      {FS_GolGradient, 1, {{0, 0, Black}, {1, 5, Dark()}, {5, 2, Shade(0.5f)}, {5, H - 2, Shade(-0.5f)}}},
      {FS_Raised, 0, {{0, 0, Light()}, {W - 1, H - 1, Dark()}, {10, 6, Col()}}},
      {FS_Raised, 1, {{0, 0, Dark()}, {W - 1, H - 1, Light()}, {10, 6, Col()}}},
      {FS_Engraved, 0, {{0, 0, Dark()}, {1, 1, Light()}, {W - 2, H - 2, Dark()}, {10, 6, Col()}}},
      {FS_Engraved, 1, {{0, 0, Dark()}, {1, 1, Black}, {W - 2, H - 2, Col()}, {10, 6, Col()}}},
      {FS_Plain, 0, {{0, 0, Col()}, {W - 1, H - 1, Col()}}},
      {FS_FlatBorder, 0, {{0, 0, Black}, {1, 1, Shade(1.4f)}, {10, 6, Col()}}},
      {FS_FlatBorder, 1, {{0, 0, Black}, {1, 1, Dark()}, {5, 1, Dark()}, {2, 2, Col()}}},
      {FS_Glass2, 0, {{0, 0, Shade(2)}, {W - 1, H - 1, Black}, {1, 1, Black}, {W - 2, H - 2, Col()}, {10, 6, Black}}},
      {FS_GolFlatOld, 0, {{0, 0, Shade(1.75f)}, {10, 6, Col()}}},
      {FS_GolFlatOld, 1, {{0, 0, Dark()}, {5, 0, Dark()}, {1, 1, Col()}}},
  };
  // clang-format on
  for (const Case& c : Cases) {
    SCOPED_TRACE(testing::Message() << "style " << int(c.Style) << " down " << c.Down);
    Surface S(W, H, 0xFFFFFFFFu);
    DrawClassicBtnFrame(c.Style, S.D, RECT{0, 0, W, H}, Sh, static_cast<std::uint8_t>(c.Down));
    for (const Px& p : c.Pixels) EXPECT_EQ(S.Win(p.X, p.Y), p.C) << "at " << p.X << "," << p.Y;
  }
}

TEST_F(ClassicFixture, GlassShadesEachRowAndTreatsOneRowAsFirstAndLast) {
  for (int Down : {0, 1}) {
    SCOPED_TRACE(Down);
    Surface One(8, 1);
    DrawClassicBtnFrame(FS_Glass, One.D, RECT{0, 0, 8, 1}, Sh, static_cast<std::uint8_t>(Down));
    const TWinColor f = LightenColor(LightenColor(Sh.Color, Down ? 16 : 0), -16);
    EXPECT_EQ(One.Win(0, 0), LightenColor(f, 28 - 6 * Down) & 0xFFFFFF);
    EXPECT_EQ(One.Win(7, 0), LightenColor(f, 28 - 6 * Down) & 0xFFFFFF);
    EXPECT_EQ(One.Win(3, 0), LightenColor(f, 18 - 6 * Down) & 0xFFFFFF);

    // Six rows: row 1 is "near" an edge and among the top three.
    Surface Six(8, 6);
    DrawClassicBtnFrame(FS_Glass, Six.D, RECT{0, 0, 8, 6}, Sh, static_cast<std::uint8_t>(Down));
    const double c = 1.0 / (5 * 0.8), d = 1 - 1 * c * 0.5;
    const TWinColor f1 =
        LightenColor(LightenColor(Sh.Color, Down ? 16 : 0), -static_cast<int>(std::nearbyint((1 - d * d) * 14)) - 16);
    EXPECT_EQ(Six.Win(0, 1), LightenColor(f1, -6 * Down + 16) & 0xFFFFFF);
    EXPECT_EQ(Six.Win(3, 1), LightenColor(f1, -6 * Down + 10 + 2 - 18) & 0xFFFFFF);
  }
}

TEST_F(ClassicFixture, BordersOnTheSurfaceAndOnItsDeviceContext) {
  constexpr int W = 16, H = 10;
  struct Px {
    int X, Y;
    TWinColor C;
  };
  const TWinColor Bk = 0x00FFFFFF, Black = 0;
  struct Case {
    TQBS Style;
    std::vector<Px> Pixels;
  };
  const std::vector<Case> Cases = {
      {TQBS::bsRaised, {{0, 0, Shade(1.75f)}, {1, 0, Light()}, {W - 1, H - 1, Dark()}, {5, 5, Bk}}},
      {TQBS::bsSingle, {{0, 0, Dark()}, {W - 1, H - 1, Shade(1.75f)}, {W - 1, 3, Light()}, {1, 1, Bk}}},
      {TQBS::bsFlatSingle, {{0, 0, Light()}, {W - 1, H - 1, Light()}, {1, 1, Bk}}},
      {TQBS::bsBlack, {{0, 0, Black}, {W - 1, H - 1, Black}, {1, 1, Bk}}},
      {TQBS::bsDouble, {{0, 0, Dark()}, {1, 1, Black}, {W - 2, H - 2, Black}, {2, 2, Bk}}},
      {TQBS::bsFlatDouble, {{0, 0, Light()}, {1, 1, Black}, {2, 2, Bk}}},
      {TQBS::bsOpaqueSingle, {{0, 0, Bk}, {1, 1, Bk}}},
  };
  for (bool Canvas : {false, true})
    for (const Case& c : Cases) {
      SCOPED_TRACE(testing::Message() << "style " << int(c.Style) << (Canvas ? " canvas" : " surface"));
      Surface S(W, H);
      if (Canvas)
        DrawQuickBorderCanvas(c.Style, S.D->GetDC(), RECT{0, 0, W, H}, Sh);
      else
        DrawQuickBorderDIB(c.Style, S.D, RECT{0, 0, W, H}, Sh);
      for (const Px& p : c.Pixels) EXPECT_EQ(S.Win(p.X, p.Y), p.C) << "at " << p.X << "," << p.Y;
    }
}

// ---------------------------------------------------------------------------
// The sheet: every vector style idle and lit with several corner sets, every
// corner style, every classic style up and down, the borders and arrows.
TEST(FrameSheet, WritesEveryStyleToAPicture) {
  constexpr int CellW = 76, CellH = 36, Cols = 12;
  const int VectorRows = 2 * ((BtnFrameStyleCount - FS_Sober + Cols - 1) / Cols) * 3;
  const int Rows = VectorRows + 3 + 2 + 2 + 1 + 1;
  Surface Sheet(Cols * CellW, Rows * CellH, 0xFFE8E4E0u);
  int Row = 0;
  const TBtnCornerStyle CornerSets[3] = {BC_Rounded_Medium, BC_Rounded_Full, BC_Bean};
  for (TBtnCornerStyle Corner : CornerSets)
    for (float State : {0.0f, 1.0f}) {
      for (int st = FS_Sober, k = 0; st < BtnFrameStyleCount; ++st, ++k) {
        const float X = float((k % Cols) * CellW), Y = float((Row + k / Cols) * CellH);
        TParams_BtnFrame P = Frame(X + 4, Y + 4, X + CellW - 4, Y + CellH - 4, TBtnFrameStyle(st), Corner);
        P.Color = 0x00C08850;
        P.BackColor = 0x00E0E4E8;
        P.ExtraColor = 0x002060C0;
        P.State = State;
        P.State2 = State;
        P.BorderStyleEx = bsxSingle;
        DrawBtnFrame(P, Sheet.D);
      }
      Row += (BtnFrameStyleCount - FS_Sober + Cols - 1) / Cols;
    }
  // Each corner style where it belongs: the vertical styles in tall cells,
  // the skew styles (which take a whole side) on the top-left corner alone,
  // every other style on all four corners of a wide cell.
  auto Corner = [&](float X, float Y, float W, float H, TBtnCornerStyle C, bool Single) {
    TParams_BtnFrame P = Frame(X + 4, Y + 4, X + W - 4, Y + H - 4, FS_Sober, C);
    if (Single) {
      ClearBtnCorners(P.Corners);
      SetBtnCorner(P.Corners, 0, C);
    }
    P.Color = 0x0050A060;
    P.BorderStyleEx = bsxSingle;
    DrawBtnFrame(P, Sheet.D);
  };
  const TBtnCornerStyle Vertical[] = {BC_Rounded_Full_V, BC_Bulge_V, BC_Drop_V,    BC_Bean_V,     BC_Arrow_In_V,
                                      BC_Arrow_Out_V,    BC_Skew_V,  BC_AltSkew_V, BC_SharpSkew_V};
  const TBtnCornerStyle SkewH[] = {BC_Skew_H, BC_AltSkew_H, BC_SharpSkew_H};
  auto In = [](TBtnCornerStyle C, const auto& List) {
    return std::find(std::begin(List), std::end(List), C) != std::end(List);
  };
  int k = 0;
  for (int c = 0; c < BtnCornerStyleCount; ++c) {
    const auto C = TBtnCornerStyle(c);
    if (In(C, Vertical) || In(C, SkewH)) continue;
    Corner(float((k % Cols) * CellW), float((Row + k / Cols) * CellH), CellW, CellH, C, false);
    ++k;
  }
  Row += (k + Cols - 1) / Cols;
  constexpr int TallW = CellW / 2, TallH = 2 * CellH;
  int X = 0;
  for (TBtnCornerStyle C : Vertical) {
    Corner(float(X), float(Row * CellH), TallW, TallH, C, C >= BC_Skew_H);
    X += TallW;
  }
  for (TBtnCornerStyle C : SkewH) {
    Corner(float(X), float(Row * CellH), CellW, CellH, C, true);
    X += CellW;
  }
  Row += 2;
  TColorShades Sh{};
  InitColorShades(Sh, 0x00A07050, 64);
  for (int Down : {0, 1}) {
    for (int st = FS_Gol3D; st <= FS_GolFlatOld; ++st) {
      const int X = (st - FS_Gol3D) * CellW, Y = Row * CellH;
      DrawClassicBtnFrame(TBtnFrameStyle(st), Sheet.D, RECT{X + 4, Y + 4, X + CellW - 4, Y + CellH - 4}, Sh,
                          static_cast<std::uint8_t>(Down));
    }
    ++Row;
  }
  for (int b = 0; b < QuickBorderStyleCount && b < Cols; ++b) {
    const int X = b * CellW, Y = Row * CellH;
    DrawQuickBorderDIB(TQBS(b), Sheet.D, RECT{X + 4, Y + 4, X + CellW - 4, Y + CellH - 4}, Sh);
  }
  ++Row;
  for (int a = 0; a < 8; ++a) {
    const double X = a * CellW + CellW / 2.0, Y = Row * CellH + CellH / 2.0;
    DrawVectorArrow(Sheet.D, X, Y, 9 + a * 2, 1, (a % 3) * 0.5, a * 3.14159265358979 / 4, 0xFF202020u,
                    a % 2 ? VA_Outline : 0);
  }
  const std::string Path = (zt::test::BinDir() / "frame_sheet.png").string();
  ASSERT_TRUE(zt::platform::WritePng(Path, reinterpret_cast<const std::uint32_t*>(Sheet.D->GetBits()), Sheet.D->Width,
                                     Sheet.D->Height, Sheet.D->Stride));
}

}  // namespace
