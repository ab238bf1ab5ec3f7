// Labels, bevels and the bordered control: the text placed by alignment and
// vertical centring and cut with an ellipsis, checked at the pixels; auto
// size keeping the anchored edge; the painted area of transparent and
// opaque labels; the option rules; clicks through a label without clicks;
// the bevel shapes; the bordered control's non-client border and shades.
#include "controls/quick_labels.h"

#include <gtest/gtest.h>

#include "controls_test_support.h"
#include "graphics/quick_font.h"
#include "win/paint.h"

namespace {

using namespace zt::test;

// The opaque white that InkBox is given as background. The roots these tests measure must stay
// this colour, or the root itself would count as ink.
constexpr std::uint32_t kBack = 0xFFFFFFFF;

class QuickLabels : public ControlsTest {
 protected:
  // A label on a white root, black text in the interface font.
  TQuickLabel* MakeLabel(TWinControl* Root, int L, int T, int W, int H, const char16_t* Caption,
                         TQuickLabelOptions Options, TAlignment Align = taLeftJustify) {
    // The root owns the label, so a test frees the root alone. The options go in before the
    // alignment, which lets a case give loHCenter together with a different Align and see which
    // one wins.
    auto* l = TQuickLabel::Create(Root);
    l->SetParent(Root);
    l->QuickFont()->SetName("P_Normal");
    l->QuickFont()->SetColor(0);
    l->SetColor(0xFFFFFF);
    l->SetOptions(Options);
    l->SetAlignment(Align);
    l->SetCaption(Caption);
    l->SetBounds(L, T, W, H);
    return l;
  }
};

// The label covers x 10 to 100 and y 10 to 50 of the root, and the limits below follow from that:
// right edge 100, left plus right 110 when centred across, top plus bottom 60 when centred down.
TEST_F(QuickLabels, TextSitsWhereAlignmentAndVerticalCentringPutIt) {
  struct Case {
    TAlignment Align;
    TQuickLabelOptions Options;
    int Where;  // 0 left, 1 right, 2 centre
    bool Centred;
  };
  // The last case asks for right justification and loHCenter at once and expects the centre, so
  // the option overrides the alignment even though MakeLabel sets the alignment later.
  const Case cases[] = {
      {taLeftJustify, {}, 0, false},
      {taRightJustify, {}, 1, false},
      {taCenter, {}, 2, false},
      {taLeftJustify, {loVCenter}, 0, true},
      {taRightJustify, {loHCenter, loVCenter}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alignment " << int(c.Align) << " options " << c.Options.Bits());
    TColorCustom* root = MakeRoot(0, 0, 120, 60);
    MakeLabel(root, 10, 10, 90, 40, u"Wx", c.Options, c.Align);
    TDIB* d = Composed(root, 120, 60);
    const RECT ink = InkBox(d, RECT{0, 0, 120, 60}, kBack);
    // Without ink the box is all zeros, and the left and top checks would then pass for a label
    // that painted nothing.
    ASSERT_LT(ink.left, ink.right);
    if (c.Where == 0) {
      EXPECT_LE(ink.left - 10, 2);
    }
    if (c.Where == 1) {
      EXPECT_LE(100 - ink.right, 2);
    }
    if (c.Where == 2) {
      // The edges are added rather than halved, so a tolerance of 2 on the sum lets the centre be
      // off by one pixel: ink from 40 to 71 gives 111 and passes.
      EXPECT_LE(std::abs((ink.left + ink.right) - 110), 2);
    }
    if (c.Centred) {
      EXPECT_LE(std::abs((ink.top + ink.bottom) - 60), 3);
    } else {
      EXPECT_LE(ink.top - 10, 6);
    }
    d->Free();
    root->Free();
  }
}

// The label ends at x = 70 (10 + 60), far too narrow for 26 letters. The two runs differ just in
// loEndEllipsis, so the plain run shows that the caption really overflows.
TEST_F(QuickLabels, AnEndEllipsisCutsALongCaptionInsideTheLabel) {
  for (bool ellipsis : {false, true}) {
    SCOPED_TRACE(ellipsis ? "with ellipsis" : "without");
    TColorCustom* root = MakeRoot(0, 0, 120, 40);
    TQuickLabelOptions o{};
    if (ellipsis) o.Include(loEndEllipsis);
    MakeLabel(root, 10, 10, 60, 20, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", o);
    TDIB* d = Composed(root, 120, 40);
    const RECT ink = InkBox(d, RECT{0, 0, 120, 40}, kBack);
    // What the last ink columns hold: dots are short, letters tall.
    const RECT tail = InkBox(d, RECT{ink.right - 2, 0, ink.right, 40}, kBack);
    if (ellipsis) {
      EXPECT_LE(ink.right, 70);
      EXPECT_LE(tail.bottom - tail.top, 3);
    } else {
      EXPECT_GE(ink.right, 69);  // the text runs on to the painted area's edge
      EXPECT_GE(tail.bottom - tail.top, 6);
    }
    d->Free();
    root->Free();
  }
}

// The label covers screen x 220 to 260 and y 120 to 140, and the logging control starts at (210,
// 110). A click at (230, 125) therefore hits both, and should arrive below as (20, 15) when the
// label lets it pass.
TEST_F(QuickLabels, ALabelWithoutClicksLetsThePressReachTheControlBelow) {
  for (bool noClicks : {false, true}) {
    TColorCustom* root = MakeRoot(200, 100, 100, 100);
    auto* below = Place(root, TPressLog::Create(root), 10, 10, 60, 60);
    TQuickLabelOptions o{};
    if (noClicks) o.Include(loNoClicks);
    auto* label = MakeLabel(root, 20, 20, 40, 20, u"Label", o);
    EXPECT_EQ(label->Solid(), !noClicks);
    zt::testing::Click(230, 125);
    zt::testing::PumpMessages();
    // The count is asserted first because Downs[0] must not be read from an empty list.
    ASSERT_EQ(below->Downs.size(), noClicks ? 1u : 0u);
    if (noClicks) {
      EXPECT_EQ(below->Downs[0], (POINT{20, 15}));
    }
    root->Free();
  }
}

TEST_F(QuickLabels, AutoSizeKeepsTheAnchoredEdge) {
  for (TAlignment a : {taLeftJustify, taRightJustify, taCenter}) {
    SCOPED_TRACE(int(a));
    TColorCustom* root = MakeRoot(0, 0, 300, 60);
    auto* l = MakeLabel(root, 100, 10, 10, 10, u"ab", {loAutoSize}, a);
    // Taken after auto size has replaced the 10 x 10 asked for, so the comparison is between two
    // auto-sized states and not with the bounds passed in.
    const RECT before = l->BoundsRect();
    EXPECT_GT(l->Width(), 4);
    EXPECT_GT(l->Height(), 4);
    l->SetCaption(u"abcdefgh");
    const RECT after = l->BoundsRect();
    // If the longer caption did not widen the label, the edge checks below would hold without
    // proving anything.
    ASSERT_GT(after.right - after.left, before.right - before.left);
    if (a == taLeftJustify) {
      EXPECT_EQ(after.left, before.left);
    }
    if (a == taRightJustify) {
      EXPECT_EQ(after.right, before.right);
    }
    if (a == taCenter) {
      // Centred growth is shared by both sides, and an odd amount cannot be split evenly: 35
      // pixels become 17 and 18, hence the tolerance of 1.
      EXPECT_LE(std::abs((before.left - after.left) - (after.right - before.right)), 1);
    }
    root->Free();
  }
}

TEST_F(QuickLabels, ThePaintedAreaCoversTheTextAndAnOpaqueLabelsBounds) {
  TColorCustom* root = MakeRoot(0, 0, 120, 60);
  // Kept at 6 pixels high: the text hangs out below.
  auto* l = MakeLabel(root, 10, 10, 10, 6, u"Hgjy", {loAutoWidth, loTransparent});
  RECT out{};
  l->GetRect_Outside(out);
  TDIB* d = Composed(root, 120, 60);
  RECT ink = InkBox(d, RECT{0, 0, 120, 60}, kBack);
  // GetRect_Outside answers in the label's own coordinates while the ink was measured in the
  // root's, so the ink moves back by the label's position (10, 10).
  OffsetRect(&ink, -10, -10);
  RECT both{};
  // The union equals the painted area exactly when the ink lies inside it; ink sticking out on one
  // side would enlarge the union.
  UnionRect(&both, &out, &ink);
  EXPECT_EQ(both, out) << "the ink reaches beyond the painted area";
  EXPECT_GT(out.bottom, 6);
  d->Free();

  // Opaque: the area holds the bounds even where the text is smaller.
  l->SetOptions({loAutoWidth, loVCenter});
  l->SetHeight(40);
  l->GetRect_Outside(out);
  EXPECT_LE(out.top, 0);
  EXPECT_GE(out.bottom, 40);
  EXPECT_LE(out.left, 0);
  EXPECT_GE(out.right, l->Width());
  root->Free();
}

TEST_F(QuickLabels, OptionRules) {
  TColorCustom* root = MakeRoot(0, 0, 200, 60);
  // MakeLabel sets taLeftJustify after the options, so reading taCenter here means that loHCenter
  // holds against a later SetAlignment.
  auto* l = MakeLabel(root, 10, 10, 50, 20, u"Text", {loHCenter});
  EXPECT_EQ(l->Alignment(), taCenter);
  EXPECT_EQ(l->TextFlags(), 0x8002);
  l->SetOptions({});
  EXPECT_EQ(l->Alignment(), taCenter) << "loHCenter set the alignment itself";
  l->SetAlignment(taRightJustify);
  l->SetOptions({loKeepInside, loVCenterUpper, loVCenter, loWordWrap, loEndEllipsis, loPathEllipsis});
  // Right justification gives 1 in the low bits where centring gave 2, and 0x8000 is present both
  // times. Six options add five more bits, so options and flags do not pair off one to one.
  EXPECT_EQ(l->TextFlags(), 0x8001 | 0x2000000 | 0x20 | 0x800 | 0x40 | 0x100);
  l->SetOptions({loTransparent});
  EXPECT_TRUE(l->Transparent());

  // loShowDisabled: one pixel taller than the text alone.
  l->SetOptions({loAutoSize});
  const int plain = l->Height();
  l->SetOptions({loAutoSize, loShowDisabled});
  EXPECT_EQ(l->Height(), plain + 1);
  root->Free();
}

// The label has no caption, so its painted area cannot come from measured text: it is the 150 x 20
// bounds plus one pixel on the left and right. MakeLabel is not used because the properties must
// be set between BeginLoading and Loaded.
TEST_F(QuickLabels, ALoadedLabelPaintsAllOfItsBounds) {
  TColorCustom* root = MakeRoot(0, 0, 200, 60);
  auto* l = TQuickLabel::Create(root);
  l->BeginLoading();
  l->SetParent(root);
  l->SetOptions({loTransparent});
  l->SetBounds(5, 5, 150, 20);
  l->Loaded();
  RECT out{};
  l->GetRect_Outside(out);
  EXPECT_EQ(out, (RECT{-1, 0, 151, 20}));
  root->Free();
}

TEST_F(QuickLabels, BevelsDrawTheirShapes) {
  // The same colour as the 0x804020 given to the bevel: a TColor keeps red in its low byte, a DIB
  // pixel keeps blue there.
  constexpr std::uint32_t kInk = 0xFF204080;
  struct Case {
    TVectorBevelStyle Style;
    POINT Inked, Clear;  // own coordinates in a 40 x 20 bevel; -1: none
  };
  const Case cases[] = {
      {VB_Single, {-1, -1}, {0, 0}},
      {VB_OpaqueSingle, {0, 10}, {5, 10}},
      {VB_Plain, {20, 10}, {-1, -1}},
      {VB_OpaqueDouble, {1, 10}, {5, 10}},
      {VB_ShadowSplit_Up, {20, 19}, {1, 0}},
      {VB_ShadowSplit_Down, {20, 0}, {1, 19}},
      {VB_PlainRounded, {20, 10}, {0, 0}},
      {VB_PlainRoundedTop, {20, 10}, {0, 0}},
      {VB_PlainRoundedBottom, {0, 0}, {0, 19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Style));
    TColorCustom* root = MakeRoot(0, 0, 60, 40);
    auto* b = Place(root, TVectorBevel::Create(root), 10, 10, 40, 20);
    b->SetColor(0x804020);
    b->SetStyle(c.Style);
    EXPECT_EQ(b->Transparent(), c.Style != VB_Plain);
    EXPECT_FALSE(b->Solid());
    TDIB* d = Composed(root, 60, 40);
    if (c.Inked.x >= 0) {
      // The shadow line is drawn at a third of the opacity.
      const std::uint32_t p = PixelAt(d, 10 + c.Inked.x, 10 + c.Inked.y);
      if (c.Style == VB_ShadowSplit_Up || c.Style == VB_ShadowSplit_Down) {
        // Red 0x20 at a third of the opacity over 0xFF comes to about 0xB5, so an exact match with
        // kInk is impossible; below 0xD0 is enough to prove a line.
        EXPECT_LT(Channel(p, 2), 0xD0);
      } else {
        EXPECT_EQ(p, kInk);
      }
    }
    if (c.Clear.x >= 0) {
      EXPECT_EQ(PixelAt(d, 10 + c.Clear.x, 10 + c.Clear.y), kBack);
    }
    if (c.Style == VB_Single) {
      EXPECT_EQ(InkBox(d, RECT{0, 0, 60, 40}, kBack), (RECT{0, 0, 0, 0}));
    }
    // Compares own points (2, 19) and (20, 19) on the bottom row. A higher value is closer to the
    // white root, so the end has to be the paler one.
    if (c.Style == VB_ShadowSplit_Up) {
      // The line is brightest in the middle and fades toward the ends.
      EXPECT_GT(Channel(PixelAt(d, 12, 29), 2), Channel(PixelAt(d, 30, 29), 2));
    }
    d->Free();
    root->Free();
  }
}

class BorderedControls : public ControlsTest {};

TEST_F(BorderedControls, TheBorderTakesItsWidthOutOfTheClientArea) {
  struct Case {
    TQuickBorderStyle Style;
    int Width;
  };
  const Case cases[] = {{TQuickBorderStyle::bsNone, 0},
                        {TQuickBorderStyle::bsRaised, 0},
                        {TQuickBorderStyle::bsBlack, 1},
                        {TQuickBorderStyle::bsDouble, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Style));
    TColorCustom* root = MakeRoot(100, 100, 200, 100);
    auto* b = TColorControl<TQuickBorderedControl>::Create(root, kGreen);
    Place(root, b, 10, 10, 60, 40);
    SetPaintRoot(b, true);
    b->HandleNeeded();
    // Set after the handle exists, so the style change has to make the live window recompute its
    // client area.
    b->SetBorderStyle(c.Style);
    EXPECT_EQ(b->ClientWidth(), 60 - 2 * c.Width);
    EXPECT_EQ(b->ClientHeight(), 40 - 2 * c.Width);
    // The message takes screen coordinates, and (110, 110) is the control's outermost corner. With
    // a border that pixel lies outside the client area, yet it must still report HTCLIENT.
    EXPECT_EQ(b->Perform(WM_NCHITTEST, 0, MAKELPARAM(110, 110)), HTCLIENT);
    if (c.Style == TQuickBorderStyle::bsBlack) {
      // The border is non-client, so RDW_FRAME is needed to repaint it, and it works only together
      // with RDW_INVALIDATE. The window DC read below has its origin at the window's corner, which
      // makes (0, 20) and (59, 39) border pixels.
      RedrawWindow(b->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
      zt::testing::PumpMessages();
      HDC dc = GetWindowDC(b->Handle());
      EXPECT_EQ(GetPixel(dc, 0, 20), 0x000000u);
      EXPECT_EQ(GetPixel(dc, 59, 39), 0x000000u);
      EXPECT_EQ(GetPixel(dc, 30, 20), 0x00FF00u);  // the client area is the control's own
      ReleaseDC(b->Handle(), dc);
    }
    root->Free();
  }
}

TEST_F(BorderedControls, BorderShadesFollowTheParentColour) {
  TColorCustom* root = MakeRoot(0, 0, 100, 100);
  root->SetColor(0x404040);
  auto* b = Place(root, TQuickBorderedControl::Create(root), 10, 10, 40, 40);
  TColorShades expected{};
  InitColorShades(expected, 0x404040, 86);
  EXPECT_EQ(b->Shades().Light, expected.Light);
  // Only the parent is touched here, so the control has to renew its shades by itself when the
  // parent's colour changes.
  root->SetColor(0xC0C0C0);
  InitColorShades(expected, 0xC0C0C0, 86);
  EXPECT_EQ(b->Shades().Light, expected.Light);
  EXPECT_EQ(b->Shades().Dark, expected.Dark);
  root->Free();
}

}  // namespace
