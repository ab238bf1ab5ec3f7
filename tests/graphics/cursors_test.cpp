// The glyph-font cursors: where the hotspot falls on the glyph, the size
// rules, the shadow's offset, the missing-font fallback and the rebuild when
// the input device type changes.
#include "graphics/cursors.h"

#include "graphics/disp_metrics.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "vcl/forms.h"
#include "vcl/sysutils.h"
#include "win/cursors.h"
#include "win/sysparams.h"
#include "win/windowing.h"

namespace {

using zt::platform::CursorRecord;

struct InkBox {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;  // inclusive
};

// The box of the pixels at least MinAlpha opaque (and, with Bright, of a
// light colour: the body without its dark outline).
InkBox InkOf(const CursorRecord& R, unsigned MinAlpha = 0x80, bool Bright = false) {
  InkBox B;
  for (int y = 0; y < R.Height; ++y)
    for (int x = 0; x < R.Width; ++x)
      if (const std::uint32_t P = R.Pixels[static_cast<std::size_t>(y) * R.Width + x];
          (P >> 24) >= MinAlpha && (!Bright || (P & 0xFF) >= 0x80)) {
        B.Left = std::min(B.Left, x);
        B.Top = std::min(B.Top, y);
        B.Right = std::max(B.Right, x);
        B.Bottom = std::max(B.Bottom, y);
      }
  return B;
}

CursorRecord Render(char16_t Glyph) {
  HCURSOR C = RenderCursorGlyph(Glyph, NoCursorIndex, 0xFFFFFF);
  CursorRecord R;
  EXPECT_TRUE(C && zt::platform::GetCursorRecord(C, R)) << "glyph " << char(Glyph);
  DestroyCursor(C);
  return R;
}

class CursorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zt::platform::SetSystemParameter(SPI_GETCURSORSHADOW, FALSE);
    zt::platform::SetSystemMetric(SM_CXCURSOR, 32);
    zt::platform::SetSystemMetric(SM_CYCURSOR, 32);
    SetCursorsPPI(0);
    SetCursorFontFile(u"");
    ResetCursorSize();
    ASSERT_TRUE(FileExists(CursorFontFile())) << "the cursor font was not built beside the tests";
  }
  void TearDown() override {
    RemoveCursors();
    SetInputDeviceType(0, 0);
    RemoveCursors();
    SetCursorFontFile(u"");
    ResetCursorSize();
    zt::platform::ResetSystemParameters();
  }
};

// Arrows have their tip at the glyph origin, double arrows and crosshairs
// their centre; the hotspot is one pixel below the origin.
TEST_F(CursorsTest, HotspotLiesOnePixelBelowTheGlyphOrigin) {
  struct Case {
    char16_t Glyph;
    bool Centred;
  };
  for (const Case& c : {Case{'Z', false}, Case{'G', false}, Case{'A', true}, Case{'O', true}, Case{'N', true}}) {
    SCOPED_TRACE(std::string(1, char(c.Glyph)));
    const CursorRecord R = Render(c.Glyph);
    ASSERT_FALSE(R.IsIcon);
    EXPECT_EQ(R.Width % 16, 0);
    EXPECT_EQ(R.Width, R.Height);
    const InkBox Ink = InkOf(R, 0x80, true);
    ASSERT_GE(Ink.Right, Ink.Left) << "no body drawn";
    const int OX = R.HotspotX, OY = R.HotspotY - 1;  // the glyph origin
    if (c.Centred) {
      EXPECT_NEAR((Ink.Left + Ink.Right) / 2.0, OX, 1.5);
      EXPECT_NEAR((Ink.Top + Ink.Bottom) / 2.0, OY, 1.5);
    } else {
      // The body's tip sits on the origin pixel.
      EXPECT_NEAR(Ink.Top, OY, 1.0);
      if (c.Glyph == 'Z') {
        EXPECT_NEAR(Ink.Left, OX, 1.0);
      }
    }
    // A light body inside a dark outline that is wider than it.
    const InkBox All = InkOf(R, 0x80);
    EXPECT_GT(All.Right - All.Left, Ink.Right - Ink.Left);
    bool Black = false;
    for (std::uint32_t P : R.Pixels) Black |= P == 0xFF000000u;
    EXPECT_TRUE(Black);
  }
}

TEST_F(CursorsTest, GlyphHeightFollowsCursorSizeOrCursorsPPI) {
  struct Case {
    int SystemSize, PPI, Size, GlyphHeight;
  };
  for (const Case& c :
       {Case{32, 0, 32, 16}, Case{32, 192, 64, 32}, Case{200, 0, 200, 64}, Case{20, 0, 20, 16}, Case{32, 95, 32, 16}}) {
    SCOPED_TRACE(testing::Message() << "system " << c.SystemSize << " ppi " << c.PPI);
    zt::platform::SetSystemMetric(SM_CXCURSOR, c.SystemSize);
    zt::platform::SetSystemMetric(SM_CYCURSOR, c.SystemSize);
    SetCursorsPPI(c.PPI);
    ResetCursorSize();
    Render('Z');
    EXPECT_EQ(CursorWidth(), c.Size);
    EXPECT_EQ(CursorHeight(), c.Size);
    EXPECT_EQ(CursorGlyphHeight(), c.GlyphHeight);
  }
  // Computed once: a later change of the system size is not seen.
  zt::platform::SetSystemMetric(SM_CXCURSOR, 48);
  Render('Z');
  EXPECT_EQ(CursorWidth(), 32);
}

TEST_F(CursorsTest, ShadowMovesTheGlyphByOnePixelAndAddsASoftEdge) {
  const CursorRecord Plain = Render('Z');
  zt::platform::SetSystemParameter(SPI_GETCURSORSHADOW, TRUE);
  const CursorRecord Shadowed = Render('Z');
  EXPECT_EQ(Shadowed.HotspotX, Plain.HotspotX + 1);
  EXPECT_EQ(Shadowed.HotspotY, Plain.HotspotY + 1);
  // Faint pixels (the blurred shadow) beyond the outline, down and right.
  const InkBox Solid = InkOf(Shadowed, 0xF0), Faint = InkOf(Shadowed, 1);
  EXPECT_GT(Faint.Right, Solid.Right);
  EXPECT_GT(Faint.Bottom, Solid.Bottom);
  // Without the shadow nothing faint lies outside the outline.
  const InkBox PlainSolid = InkOf(Plain, 0x20), PlainFaint = InkOf(Plain, 1);
  EXPECT_LE(PlainFaint.Right, PlainSolid.Right + 1);
}

TEST_F(CursorsTest, MissingFontKeepsTheSystemArrow) {
  const HCURSOR Arrow = LoadCursorW(nullptr, IDC_ARROW);
  Screen->SetCursors(crArrow, Arrow);
  Screen->SetCursors(200, Arrow);
  const int Live = zt::platform::LiveCursorCount();
  SetCursorFontFile(u"/nonexistent/NoSuchCursors.jqfont");
  EXPECT_FALSE(BuildCursors());
  EXPECT_EQ(RenderCursorGlyph('Z', 200, 0xFFFFFF), nullptr);
  EXPECT_EQ(Screen->Cursors(crArrow), Arrow);
  EXPECT_EQ(Screen->Cursors(200), Arrow);
  EXPECT_EQ(zt::platform::LiveCursorCount(), Live);
}

TEST_F(CursorsTest, BuildInstallsEveryCursorWithAGlyphAndRemoveTakesThemOut) {
  const HCURSOR Arrow = LoadCursorW(nullptr, IDC_ARROW);
  Screen->SetCursors(204, Arrow);  // glyph 0: left alone
  Screen->SetCursors(-19, Arrow);  // glyph 0
  ASSERT_TRUE(BuildCursors());
  for (int Index : {200, 203, 205, 213, -22, -13, -2, 0}) {
    SCOPED_TRACE(Index);
    CursorRecord R;
    EXPECT_TRUE(zt::platform::GetCursorRecord(Screen->Cursors(static_cast<TCursor>(Index)), R));
  }
  EXPECT_EQ(Screen->Cursors(204), Arrow);
  EXPECT_EQ(Screen->Cursors(-19), Arrow);
  const HCURSOR Default = Screen->Cursors(crDefault);
  RemoveCursors();
  EXPECT_EQ(Screen->Cursors(200), nullptr);
  EXPECT_EQ(Screen->Cursors(crArrow), nullptr);
  EXPECT_EQ(Screen->Cursors(204), Arrow);
  EXPECT_EQ(Screen->Cursors(crDefault), Default);
}

TEST_F(CursorsTest, DeviceTypeChangeRebuildsEveryCursor) {
  ASSERT_TRUE(BuildCursors());
  auto Handles = [] {
    std::vector<HCURSOR> H;
    for (int Index : {200, 209, -22, -2, 0}) H.push_back(Screen->Cursors(static_cast<TCursor>(Index)));
    return H;
  };
  auto DefaultPixels = [] {
    CursorRecord R;
    EXPECT_TRUE(zt::platform::GetCursorRecord(Screen->Cursors(crDefault), R));
    return R.Pixels;
  };
  const std::vector<HCURSOR> Mouse = Handles();
  const auto MousePixels = DefaultPixels();
  EXPECT_EQ(MousePixels, Render('Z').Pixels);

  SetInputDeviceType(1, 0);
  EXPECT_EQ(CursorGlyph(crDefault), 'u');
  const std::vector<HCURSOR> Touch = Handles();
  for (std::size_t i = 0; i < Mouse.size(); ++i) {
    EXPECT_NE(Touch[i], Mouse[i]) << i;
    CursorRecord Old;
    EXPECT_FALSE(zt::platform::GetCursorRecord(Mouse[i], Old)) << "replaced cursor " << i << " not destroyed";
  }
  const auto TouchPixels = DefaultPixels();
  EXPECT_EQ(TouchPixels, Render('u').Pixels);
  EXPECT_NE(TouchPixels, MousePixels);

  // Between two non-mouse types: rebuilt, nothing visible changes.
  SetInputDeviceType(2, 0);
  const std::vector<HCURSOR> Touch2 = Handles();
  for (std::size_t i = 0; i < Touch.size(); ++i) EXPECT_NE(Touch2[i], Touch[i]) << i;
  EXPECT_EQ(DefaultPixels(), TouchPixels);

  // The same type again does nothing.
  SetInputDeviceType(2, 0);
  EXPECT_EQ(Handles(), Touch2);

  SetInputDeviceType(0, 0);
  EXPECT_EQ(CursorGlyph(crDefault), 'Z');
  EXPECT_EQ(DefaultPixels(), MousePixels);
}

}  // namespace
