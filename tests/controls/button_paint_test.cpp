// Button painting checked at the pixels that prove each rule: the blended
// glyph images at the FX ends and when disabled, the engraved disabled
// caption, the glyph beside its caption, the drop-down arrow of a button
// without caption, and the pressed offset of a vector button.
#include <gtest/gtest.h>

#include "controls/quick_buttons.h"
#include "controls_test_support.h"
#include "graphics/dibmp.h"
#include "graphics/quick_font.h"

namespace {

using namespace zt::test;

constexpr std::uint32_t kBack = 0xFFFFFFFF;

class ButtonPaint : public ControlsTest {
 protected:
  TQuickBtn* MakeButton(int W, int H) {
    FRoot = MakeRoot(0, 0, 80, 60);
    auto* b = TQuickBtn::Create(FRoot);
    Place(FRoot, b, 10, 10, W, H);
    b->QuickFont()->SetName("P_Normal");
    b->QuickFont()->SetColor(0);
    return b;
  }
  void TearDown() override {
    if (FRoot) FRoot->Free();
    ControlsTest::TearDown();
  }
  TDIB* Shot() { return Composed(FRoot, 80, 60); }
  TColorCustom* FRoot = nullptr;
};

// A strip of three 8 x 8 cells: normal red, down green, disabled blue.
TDIBmp* MakeStrip(TDIBmpDrawMode Mode) {
  TDIBmp* s = TDIBmp::CreateSize(24, 8, 32, true);
  s->FillRectAlpha(RECT{0, 0, 8, 8}, kRed, 256);
  s->FillRectAlpha(RECT{8, 0, 16, 8}, kGreen, 256);
  s->FillRectAlpha(RECT{16, 0, 24, 8}, kBlue, 256);
  s->SetJQCount(3);
  s->DrawMode = Mode;
  return s;
}

TEST_F(ButtonPaint, ABlendedGlyphShowsOneImageAtEachEndAndTheDisabledOne) {
  for (TDIBmpDrawMode mode : {dmNormal, dmAlphaBlend}) {
    SCOPED_TRACE(int(mode));
    TQuickBtn* b = MakeButton(20, 20);
    b->SetOptions({tbHasDownGlyph, tbHasDisabledGlyph, tbAutoSize});
    b->SetFXType(FX_Blend);
    TDIBmp* strip = MakeStrip(mode);
    b->SetGlyph(strip);
    strip->Free();
    ASSERT_EQ(b->Width(), 8) << "FS_Bitmap with tbAutoSize takes one cell";
    EXPECT_EQ(b->DisabledOffset(), 2);
    TDIB* d = Shot();
    EXPECT_EQ(PixelAt(d, 14, 14), kRed);
    d->Free();
    b->SetDownImmediate(true);
    ASSERT_EQ(b->FXLevel(), FXLevelFull);
    d = Shot();
    EXPECT_EQ(PixelAt(d, 14, 14), kGreen);
    d->Free();
    b->SetDownImmediate(false);
    b->SetEnabled(false);
    d = Shot();
    EXPECT_EQ(PixelAt(d, 14, 14), kBlue);
    d->Free();
    FRoot->Free();
    FRoot = nullptr;
  }
}

TEST_F(ButtonPaint, AClassicFrameDrawnThroughTheDeviceContextLandsOnTheButton) {
  TQuickBtn* b = MakeButton(40, 20);
  b->SetStyle(FS_Gol3D);
  TDIB* d = Shot();
  // The black frame's bottom-right corner and the face inside; nothing
  // around the button.
  EXPECT_EQ(PixelAt(d, 49, 29) & 0xFFFFFF, 0u);
  EXPECT_NE(PixelAt(d, 30, 20) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(InkBox(d, RECT{0, 0, 80, 10}, kBack), (RECT{0, 0, 0, 0}));
  d->Free();
}

TEST_F(ButtonPaint, ADisabledClassicCaptionIsEngraved) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    TQuickBtn* b = MakeButton(60, 30);
    b->SetStyle(FS_Plain);
    b->SetColor(0x808080);
    b->SetCaption(u"Hi");
    b->SetEnabled(enabled);
    TDIB* d = Shot();
    // Some text pixels are lighter than the face only with the engraved copy.
    bool lighter = false, darker = false;
    for (int y = 10; y < 40; ++y)
      for (int x = 10; x < 70; ++x) {
        const int g = Channel(PixelAt(d, x, y), 1);
        lighter = lighter || g > 0x80;
        darker = darker || g < 0x80;
      }
    EXPECT_TRUE(darker);
    EXPECT_EQ(lighter, !enabled);
    d->Free();
    FRoot->Free();
    FRoot = nullptr;
  }
}

TEST_F(ButtonPaint, BitmapRightPutsTheGlyphLeftAndTheTextAfterIt) {
  TQuickBtn* b = MakeButton(60, 20);
  b->SetStyle(FS_Transparent);
  b->SetOptions({tbHasDownGlyph});
  b->SetTextAlign(ttaBitmapRight);
  TDIBmp* strip = MakeStrip(dmNormal);
  b->SetGlyph(strip);
  strip->Free();
  b->SetCaption(u"Text");
  TDIB* d = Shot();
  // The glyph one Spacing (2) from the left, vertically centred.
  EXPECT_EQ(PixelAt(d, 12, 16), kRed);
  EXPECT_EQ(PixelAt(d, 11, 16), kBack);
  const RECT text = InkBox(d, RECT{21, 10, 70, 30}, kBack);
  EXPECT_GE(text.left, 10 + 2 + 8 + 2) << "the text starts a Spacing after the glyph";
  EXPECT_EQ(InkBox(d, RECT{20, 10, 22, 30}, kBack), (RECT{0, 0, 0, 0}));
  d->Free();
}

TEST_F(ButtonPaint, ADropDownButtonWithoutCaptionDrawsItsArrowAtFullOpacity) {
  TQuickBtn* b = MakeButton(24, 24);
  b->SetStyle(FS_VectorTransparent);
  b->SetOptions({tbDownArrow});
  TDIB* d = Shot();
  const RECT ink = InkBox(d, RECT{10, 10, 34, 34}, kBack);
  ASSERT_LT(ink.left, ink.right);
  EXPECT_LE(std::abs((ink.left + ink.right) - 44), 3) << "centred";
  // Its darkest pixel: the caption colour (black) at alpha 244 over white.
  int darkest = 255;
  for (int y = ink.top; y < ink.bottom; ++y)
    for (int x = ink.left; x < ink.right; ++x) darkest = std::min(darkest, Channel(PixelAt(d, x, y), 1));
  EXPECT_LE(darkest, 255 - 236);
  d->Free();
}

TEST_F(ButtonPaint, APressedVectorButtonMovesItsContentDownOnly) {
  TQuickBtn* b = MakeButton(40, 24);
  b->SetStyle(FS_VectorTransparent);
  b->SetOptions({tbShowPressed});
  b->SetCaption(u"M");
  TDIB* d = Shot();
  const RECT up = InkBox(d, RECT{0, 0, 80, 60}, kBack);
  d->Free();
  b->SetDown(true);
  d = Shot();
  RECT down = InkBox(d, RECT{0, 0, 80, 60}, kBack);
  d->Free();
  OffsetRect(&down, 0, -1);
  EXPECT_EQ(down, up);
}

}  // namespace
