// A sheet of the controls for a person to look at (build/bin/controls_sheet.png):
// labels in each option and style, the bevels, buttons in every frame style
// normal, hot, down and disabled, check boxes off and on, the five system
// buttons of a dialog's title bar, and scroll bars at several positions in
// both orientations. A few pixels are checked where the states must differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/check_boxes.h"
#include "controls/quick_labels.h"
#include "controls/quick_scroller.h"
#include "controls_test_support.h"
#include "graphics/quick_font.h"
#include "support/test_support.h"
#include "win/screenshot.h"

namespace {

using namespace zt::test;

// The sheet's size bounds the control, the composed bitmap and the wrapping of the label rows.
// Sections are stacked downwards by a running y, so a new section or more frame styles may need a
// larger kH to stay inside the picture.
constexpr int kW = 1040, kH = 930;

// The sheet's background: a light face with darker panels under sections.
class TSheet : public TQuickCustomControl {
 public:
  explicit TSheet(TComponent* AOwner) : TQuickCustomControl(AOwner) {}
  VCL_CREATE(TSheet)
  std::vector<std::pair<RECT, TPixelARGB>> Panels;
  // Fills the whole face first and then the panels in the order they were added, so a later panel
  // covers an earlier one. The test adds panels as it lays out each section, and they show because
  // painting into the picture comes after all of that.
  void Paint() override {
    TDIB* d = QuickCanvasOf(this)->DIB;
    if (!d) return;
    d->FillRectAlpha(RECT{0, 0, Width(), Height()}, 0xFFE6E3DE, 256);
    for (const auto& [r, c] : Panels) d->FillRectAlpha(r, c, 256);
  }
};

// The fixture owns one sheet, and the helpers create each control with that sheet as both owner
// and parent. Left and Top of a control are therefore sheet coordinates, which the pixel checks at
// the end rely on.
class ControlsSheet : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    AnimationLevel = 0;  // every state shows at its end at once
    FSheet = TSheet::Create(nullptr);
    FSheet->SetBounds(0, 0, kW, kH);
    // The same colour that Paint fills with, written in the other byte order: 0xDEE3E6 here is
    // blue, green, red, and 0xFFE6E3DE there is alpha, red, green, blue. Change both together.
    FSheet->SetColor(0xDEE3E6);
    SetPaintRoot(FSheet, true);
    FSheet->HandleNeeded();
  }
  void TearDown() override {
    // The sheet goes before the base fixture is torn down, and takes the controls it owns with it,
    // so the test frees none of them itself.
    FSheet->Free();
    ControlsTest::TearDown();
  }
  // Places a caption by its top left corner alone. The auto-size option is set before the caption,
  // so the label takes its size from the text, and the transparent option lets the sheet show
  // behind it.
  TQuickLabel* Text(int X, int Y, const std::string& S, const char* Font = "P_Small", TWinColor Color = 0x303030) {
    auto* l = TQuickLabel::Create(FSheet);
    l->SetParent(FSheet);
    l->QuickFont()->SetName(Font);
    l->QuickFont()->SetColor(Color);
    l->SetOptions({loAutoSize, loTransparent});
    l->SetCaption(W(S));
    l->SetLeft(X);
    l->SetTop(Y);
    return l;
  }
  template <class T>
  T* Add(int X, int Y, int Wd, int Ht) {
    T* c = T::Create(FSheet);
    c->SetParent(FSheet);
    c->SetBounds(X, Y, Wd, Ht);
    return c;
  }
  TSheet* FSheet = nullptr;
};

const char* const kFrameNames[] = {
    "Bitmap",
    "Transparent",
    "Gol3D",
    "Gol3D2",
    "GolFlat",
    "GolFlat2",
    "GolGradient",
    "Raised",
    "Engraved",
    "Plain",
    "FlatBorder",
    "Glass",
    "Glass2",
    "GolFlatOld",
    "VectorTransparent",
    "Sober",
    "SoberCombo",
    "SoberDarkBottom",
    "SoberFlat",
    "SoberLight",
    "SoberLightFill",
    "SoberGlass",
    "SoberPlain",
    "Pad",
    "TitleBar",
    "DigiWheel",
    "SoberSunken",
    "SoberOutline",
    "SoberOutlineColor",
    "SoberOutlineTransparent",
    "SoberOutlineSwitch",
    "SoberOutlineFill",
    "SoberPlainFadeIn",
    "Channel",
    "PanelTab",
    "DistinctArrow",
    "ColorBtn",
    "Pad2Color",
};

TEST_F(ControlsSheet, WritesTheSheet) {
  // ---- Labels: each option over a tinted box, then the styles.
  Text(10, 6, "Labels", "P_NormalBold");
  // One label to draw. W and H are the size before the options apply: the auto-size cases start at
  // 10 pixels, so any growth to fit the caption is easy to see.
  struct LabelCase {
    const char* Name;
    TQuickLabelOptions Options;
    TAlignment Align;
    TQuickLabelStyle Style;
    int W, H;
  };
  const LabelCase labels[] = {
      {"left", {}, taLeftJustify, QL_Square, 110, 20},
      {"right", {}, taRightJustify, QL_Square, 110, 20},
      {"loHCenter", {loHCenter}, taLeftJustify, QL_Square, 110, 20},
      {"loVCenter", {loVCenter}, taLeftJustify, QL_Square, 110, 28},
      {"loVCenterUpper", {loVCenterUpper}, taLeftJustify, QL_Square, 110, 28},
      {"loAutoSize", {loAutoSize}, taLeftJustify, QL_Square, 10, 10},
      {"loAutoWidth", {loAutoWidth, loVCenter}, taLeftJustify, QL_Square, 10, 26},
      {"loEndEllipsis: a long caption cut", {loEndEllipsis}, taLeftJustify, QL_Square, 110, 20},
      {"loPathEllipsis: /a/long/path/name.dls", {loPathEllipsis}, taLeftJustify, QL_Square, 110, 20},
      {"loWordWrap: two lines of wrapped words", {loWordWrap}, taLeftJustify, QL_Square, 110, 30},
      {"loTransparent", {loTransparent}, taLeftJustify, QL_Square, 110, 20},
      {"loShowDisabled", {loShowDisabled, loVCenter}, taLeftJustify, QL_Square, 110, 22},
      {"loNoMoveUp", {loNoMoveUp}, taLeftJustify, QL_Square, 110, 20},
      {"QL_Rounded", {loHCenter, loVCenter}, taLeftJustify, QL_Rounded, 110, 22},
      {"QL_RoundedTop", {loHCenter, loVCenter}, taLeftJustify, QL_RoundedTop, 110, 22},
      {"QL_RoundedBottom", {loHCenter, loVCenter}, taLeftJustify, QL_RoundedBottom, 110, 22},
      {"QL_RoundedSubtle", {loHCenter, loVCenter}, taLeftJustify, QL_RoundedSubtle, 110, 22},
  };
  int x = 10, y = 26;
  for (const LabelCase& c : labels) {
    // The panel is 124 by 36 in a cell of 128 by 40, which leaves a gap of 4 between neighbours
    // and lets the label's own extent stand out against the tint.
    FSheet->Panels.push_back({RECT{x - 2, y - 2, x + 122, y + 34}, 0xFFC8CED6});
    auto* l = TQuickLabel::Create(FSheet);
    l->SetParent(FSheet);
    l->QuickFont()->SetName("P_Normal");
    l->QuickFont()->SetColor(0x202020);
    l->SetColor(0xF4EEE8);
    // The size first: the auto-size options then fit it to the caption.
    l->SetBounds(x, y, c.W, c.H);
    l->SetStyle(c.Style);
    l->SetOptions(c.Options);
    l->SetAlignment(c.Align);
    l->SetCaption(W(c.Name));
    x += 128;
    // Starts a new row when the next panel would not fit. The eighth label stands at 10 + 7 * 128
    // = 906, its panel ending at 1028; x then becomes 1034, above 910, and wraps.
    if (x > kW - 130) {
      x = 10;
      y += 40;
    }
  }

  // ---- Bevels.
  y += 48;
  // The last row of labels is not full, so y still holds its top here. With 17 labels in rows of
  // eight that is 106, and the added 48 puts this title at 154, below the panel's end at 140.
  Text(10, y, "Bevels", "P_NormalBold");
  y += 20;
  const char* const bevelNames[] = {"Single",          "OpaqueSingle",        "Plain",
                                    "ShadowSplit_Up",  "ShadowSplit_Down",    "PlainRounded",
                                    "OpaqueDouble",    "OpaqueDoubleRounded", "OpaqueSingleRounded",
                                    "PlainRoundedTop", "PlainRoundedBottom",  "PlainRoundedGradient"};
  // The index is cast straight to the bevel style, so the names above must keep the order of the
  // enumeration, and their count must match the 12 here.
  for (int s = 0; s < 12; ++s) {
    const int bx = 10 + (s % 12) * 84;
    auto* b = Add<TVectorBevel>(bx, y + 12, 76, 28);
    b->SetColor(0x6A5A48);
    b->SetStyle(TVectorBevelStyle(s));
    Text(bx, y, bevelNames[s], "P_Tiny");
  }
  y += 52;

  // ---- Buttons: every frame style normal, hot, down and disabled.
  Text(10, y, "Buttons: normal, hot, down, disabled", "P_NormalBold");
  y += 20;
  const int buttonTop = y;
  TQuickBtn* soberNormal = nullptr;
  TQuickBtn* soberDown = nullptr;
  // The style's value indexes kFrameNames directly, so that table needs an entry for each style up
  // to BtnFrameStyleCount, in the order of the enumeration. The first entry keeps the indexes
  // aligned even though the loop starts at FS_Transparent.
  for (int st = FS_Transparent; st < BtnFrameStyleCount; ++st) {
    const int k = st - FS_Transparent;
    // Three columns of 340, filled row by row. The fifth style drawn has k = 4, so it stands in
    // column 1 and row 1, at x = 350 and y = buttonTop + 26.
    const int bx = 10 + (k % 3) * 340, by = buttonTop + (k / 3) * 26;
    Text(bx, by + 5, kFrameNames[st], "P_Tiny");
    for (int state = 0; state < 4; ++state) {
      auto* b = Add<TQuickBtn>(bx + 100 + state * 58, by, 54, 22);
      b->QuickFont()->SetName("P_Small");
      b->QuickFont()->SetColor(0xF0F0F0);
      b->SetColor(0x9A6A3A);
      b->SetExtraColor(0x2A9AE0);
      b->SetStyle(TBtnFrameStyle(st));
      b->SetAllCorners(st >= FS_Sober ? BC_Rounded_Medium : BC_Square);
      b->SetOptions({tbShowPressed});
      b->SetBorderStyleEx(bsxSingle);
      b->SetCaption(u"Button");
      // Dark text where the style leaves the face open.
      const bool open = st < FS_VectorTransparent || st == FS_VectorTransparent ||
                        (st >= FS_SoberOutline && st <= FS_SoberOutlineFill);
      if (open) b->QuickFont()->SetColor(0x101010);
      // State 0 stays as set up above. The hot state is set directly instead of by moving the
      // mouse, after the effect and its trigger are chosen; with AnimationLevel at 0 it shows at
      // its end at once.
      if (state == 1) {
        b->SetFXType(FX_Blend);
        b->SetFXWhen(FX_OnOver);
        b->SetMouseOver(true);
      }
      if (state == 2) b->SetDown(true);
      if (state == 3) b->SetEnabled(false);
      // Keeps the normal and the pressed button of one style, so that the check after painting
      // compares two buttons that differ in state alone.
      if (st == FS_Sober && state == 0) soberNormal = b;
      if (st == FS_Sober && state == 2) soberDown = b;
    }
  }
  // The division rounds up so that a part-filled last row still takes its height: 37 styles give
  // (37 + 2) / 3 = 13 rows, or 338 pixels, before the gap of 8.
  y = buttonTop + ((BtnFrameStyleCount - FS_Transparent + 2) / 3) * 26 + 8;

  // ---- Check boxes off and on, and the five system buttons.
  Text(10, y, "Check boxes: off, on", "P_NormalBold");
  Text(560, y, "System buttons: normal, hot", "P_NormalBold");
  y += 20;
  const char* const checkNames[] = {"RoundLed",     "RoundLed2",        "Flat",    "FlatRound",
                                    "RectangleLed", "RectangleLedVert", "Brundel", "RoundLed3"};
  // The panel is tall enough for four rows of vector check boxes and the row of quick ones below
  // them, which starts at y + 92 and ends at y + 110.
  FSheet->Panels.push_back({RECT{6, y - 4, 540, y + 4 * 22 + 30}, 0xFF3B3731});
  std::vector<TVectorCheckBox*> checks;
  for (int s = 0; s < 8; ++s) {
    for (int on = 0; on < 2; ++on) {
      // Two styles to a row, each as an off and on pair: style 3 is drawn in row 1 at x = 276 and
      // x = 404. The pairs are pushed in this order, so checks[2 * s + on] finds a box.
      const int cx = 12 + (s % 2) * 264 + on * 128, cy = y + (s / 2) * 22;
      auto* c = Add<TVectorCheckBox>(cx, cy, 124, 16);
      c->QuickFont()->SetName("P_SmallBold");
      c->QuickFont()->SetColor(0xC3BFB9);
      c->SetFXType(FX_Blend);
      c->SetOptions(c->Options() + tbDirectClick);
      c->SetCheckStyle(TVectorCheckBoxCheckStyle(s));
      c->SetCaption(W(checkNames[s]));
      // Called after the font is named, because the indicator's size is worked out from the font
      // and the control's height.
      c->UpdateCheckSize();
      // Takes the blend to its full level at once, so the picture holds the final on colour and
      // not a step on the way.
      if (on) c->SetDownImmediate(true);
      checks.push_back(c);
    }
  }
  for (int on = 0; on < 2; ++on) {
    auto* q = Add<TQuickCheckBox>(12 + on * 128, y + 4 * 22 + 4, 120, 18);
    q->QuickFont()->SetName("P_Small");
    q->QuickFont()->SetColor(0xE0E0E0);
    q->SetColor(0x3B3731);
    q->SetCaption(on ? u"Quick, on" : u"Quick, off");
    q->SetDown(on != 0);
  }
  // The title bar of a dialog: menu, captionize, minimize, maximize, close.
  struct SysCase {
    TSysCommand Command;
    const char16_t* Caption;
    TWinColor Color;
  };
  const SysCase sys[] = {{TSysCommand::scNone, u"", 0xFF9637},
                         {TSysCommand::scCaptionize, u"q", 0x38B4FE},
                         {TSysCommand::scMinimize, u"n", 0x38B4FE},
                         {TSysCommand::scMaximize, u"o", 0x38B4FE},
                         {TSysCommand::scClose, u"m", 0xFF9637}};
  std::vector<TSysBtn*> sysButtons;
  for (int hot = 0; hot < 2; ++hot) {
    const int by = y + hot * 34;
    FSheet->Panels.push_back({RECT{560, by - 4, 760, by + 26}, 0xFF3B3731});
    for (int i = 0; i < 5; ++i) {
      auto* b = Add<TSysBtn>(566 + i * 26, by, 21, 21);
      // The command is set as it would be in a real title bar, but nothing here clicks the
      // buttons, so none of the commands runs.
      b->SetSysCommand(sys[i].Command);
      b->QuickFont()->SetName(i == 0 ? "P_LargeTitleBar" : "P_JQGlyphs");
      b->QuickFont()->SetColor(0xD3CFC9);
      b->SetColor(static_cast<TColor>(sys[i].Color));
      b->SetStyle(FS_SoberOutlineTransparent);
      b->SetOptions(i == 0 ? TTransBtnOptions{tbDirectClick, tbTransparent, tbDownArrow}
                           : TTransBtnOptions{tbTransparent});
      b->SetSpacing(i == 0 ? 5 : 1);
      b->SetFXType(FX_Blend);
      b->SetFXWhen(FX_OnOver);
      b->SetAllCorners(BC_Bean);
      b->SetPopupAlign(Popup_Bottom);
      b->SetCaption(sys[i].Caption);
      if (hot) b->SetMouseOver(true);
      sysButtons.push_back(b);
    }
  }
  y += 4 * 22 + 40;

  // ---- Scroll bars at several positions, both orientations.
  Text(10, y, "Scroll bars", "P_NormalBold");
  y += 20;
  const TQuickScrollerStyle styles[] = {ssDefault, ssSober, ssRoundedEnds, ssSimpleOpaque};
  const double positions[] = {0, 30, 70, 100};
  std::vector<TQuickScroller*> bars;
  for (int s = 0; s < 4; ++s)
    for (int p = 0; p < 4; ++p) {
      // Rows are styles and columns are positions, so bars[s * 4 + p] finds a bar. The checks
      // below use bars[0] and bars[3], the first style at its two ends.
      auto* b = Add<TQuickScroller>(10 + p * 170, y + s * 24, 160, 17);
      b->HandleNeeded();
      b->SetOptions({nbSlideKnob});
      b->SetStyle(styles[s]);
      if (styles[s] != ssDefault) b->SetBtnStyle(FS_Sober);
      b->SetPosition(positions[p]);
      bars.push_back(b);
    }
  // The vertical bars alternate between the default and the sober style. They are left out of
  // bars, which keeps the indexes used by the checks unchanged.
  for (int p = 0; p < 4; ++p) {
    auto* b = Add<TQuickScroller>(720 + p * 28, y, 17, 160);
    b->HandleNeeded();
    b->SetOrientation(trVertical);
    b->SetOptions({nbSlideKnob});
    if (p % 2) {
      b->SetStyle(ssSober);
      b->SetBtnStyle(FS_Sober);
    }
    b->SetPosition(positions[p]);
  }
  // Placed 100 below the first row, under the four rows of 24, and two columns wide.
  auto* sel = Add<TQuickScroller>(10, y + 4 * 24 + 4, 330, 17);
  sel->HandleNeeded();
  sel->SetOptions({nbCanSelect, nbHideArrows});
  sel->SetStyle(ssSober);
  sel->SetBtnStyle(FS_Sober);
  sel->SetSelection(20, 55, false, 0);
  Text(350, y + 4 * 24 + 6, "a selection 20 .. 55", "P_Tiny");

  // All states must be set before this call: the file and the pixel checks both read this one
  // bitmap, so a later change to a control would not show in either.
  TDIB* d = Composed(FSheet, kW, kH);
  const std::string path = (BinDir() / "controls_sheet.png").string();
  ASSERT_TRUE(zt::platform::WritePng(path, reinterpret_cast<const std::uint32_t*>(d->ScanLine(0)), d->Width, d->Height,
                                     d->Stride));

  // Checks where states must differ: a pressed and a released button, an
  // off and an on check box, knobs at the two ends.
  auto centre = [&](TControl* C, int DX = 0) {
    // DX moves the sample sideways from the middle of the control, still at half its height.
    return PixelAt(d, C->Left() + C->Width() / 2 + DX, C->Top() + C->Height() / 2);
  };
  ASSERT_TRUE(soberNormal && soberDown);
  // On a button 54 wide, 20 left of the middle is 7 pixels in from the left edge, so the face is
  // compared there and not at the button's centre.
  EXPECT_NE(centre(soberNormal, -20), centre(soberDown, -20));
  RECT g{};
  // The box passed in is the size of the check boxes, and the result is relative to the control.
  // One rectangle serves both boxes because they share style, font, caption and size.
  checks[0]->GetGlyphRect(TQFBox{0, 0, 124, 16}, g);
  const std::uint32_t off = PixelAt(d, checks[0]->Left() + (g.left + g.right) / 2, checks[0]->Top() + 9);
  const std::uint32_t on = PixelAt(d, checks[1]->Left() + (g.left + g.right) / 2, checks[1]->Top() + 9);
  // Channel 2 is red. The margin of 40 asks for a clearly lit indicator, not just a slight
  // difference in shade.
  EXPECT_GT(Channel(on, 2), Channel(off, 2) + 40);
  EXPECT_LT(bars[0]->Knob()->Left(), bars[3]->Knob()->Left());
  // A point 3 pixels into the knob of the bar at position 0. At the same offset in the bar at
  // position 100 the knob has moved away, so the two pixels must differ.
  const int kx = bars[0]->Knob()->Left() + 3;
  EXPECT_NE(PixelAt(d, bars[0]->Left() + kx, bars[0]->Top() + 8), PixelAt(d, bars[3]->Left() + kx, bars[3]->Top() + 8));
  d->Free();
}

}  // namespace
