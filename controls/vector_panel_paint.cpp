// The vector panel's colours and painting: background, border and focus
// glow outside the rect, the caption tab with its text and collapse arrow.
#include <algorithm>
#include <cmath>

#include "controls/quick_labels.h"
#include "controls/vector_panel.h"
#include "gui/vector_form.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "vcl/typinfo.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// 19595 R + 38470 G + 7471 B: the luminance in 1/65536.
std::int64_t Luminance16(TWinColor C) {
  // The weights add up to 65536, so white gives 255 * 65536 = 16711680 and black gives 0. The
  // masks drop the top byte, so a colour already made opaque can be passed. The 64-bit result lets
  // the caller multiply by the darken setting before dividing, without overflow.
  return 19595LL * (C & 0xFF) + 38470LL * ((C >> 8) & 0xFF) + 7471LL * ((C >> 16) & 0xFF);
}

// clNone is a marker and not a colour to paint, so it is tested before a value goes through
// ColorToRGB.
bool IsNoColor(TColor C) { return C == clNone; }

}  // namespace

// The inherited step runs first because UpdatePanelColors reads Fade(); the other way round the
// colours would trail the fade by one step.
void TCustomVectorPanel::AnimateFade() {
  TExtraQuickCustomControl::AnimateFade();
  UpdatePanelColors();
}

// Works with red in the low byte and swaps to pixel order only when storing the fields. The order
// of the steps matters: the caption is derived from the background after the fade but before the
// opacity scaling.
void TCustomVectorPanel::UpdatePanelColors() {
  ZT_ASSERT_GUI();
  TWinColor reference = 0;
  int opacity = 256;
  if (auto* form = dynamic_cast<TVectorForm*>(FindParentPaintRoot(this)))
    form->GetFocusColor(reference, opacity);
  else
    reference = ColorToRGB(GetParentBackColor(this));
  reference &= 0xFFFFFF;
  TWinColor back = ColorToRGB(Color()) & 0xFFFFFF;
  TWinColor grad = IsNoColor(FGradColor) ? back : ColorToRGB(FGradColor) & 0xFFFFFF;
  const float f = Fade();
  if (f != 0) {
    // Squaring drops the sign and makes the blend start slowly: a fade of 0.5 or -0.5 gives the
    // weight 64 of 256, a fade of 1 gives 256.
    const int w = RoundInt(static_cast<double>(f) * f * 256);
    back = BlendColors(reference, back, w);
    grad = BlendColors(reference, grad, w);
  }
  back |= 0xFF000000u;
  grad |= 0xFF000000u;
  TWinColor caption;
  // Without this option the shift grows with the brightness of the background: white at
  // FCaptionDarken -23 gives 16711680 * -23 / 16777216, truncated to -22, while black gives 0.
  if (FScrollOptions.Contains(sbCaptionParentCol))
    caption = reference | 0xFF000000u;
  else
    caption = LightenColor(back, static_cast<int>(Luminance16(back) * FCaptionDarken / (1 << 24)));
  const bool parentAlpha = FScrollOptions.Contains(sbParentAlpha);
  const bool parentAlphaAlt = FScrollOptions.Contains(sbParentAlphaAlt);
  if ((parentAlpha || parentAlphaAlt) && opacity < 256) {
    int factor = opacity;
    // sbParentAlpha wins when both options are set. Alone, the alternative raises the factor from
    // the reference opacity towards 256 by FAlpha: opacity 128, FAlpha 128 and no fade give 128 *
    // 128 / 256 + 128 = 192. A full fade brings it back to the plain opacity.
    if (parentAlphaAlt && !parentAlpha)
      factor = RoundInt((256 - opacity) * FAlpha / 256.0 * (1 - std::fabs(f))) + opacity;
    back = ScaleColorAlpha(back, factor);
    grad = ScaleColorAlpha(grad, factor);
    // A caption in the reference colour takes the plain opacity, not the factor mixed with FAlpha.
    if (FScrollOptions.Contains(sbCaptionParentCol)) caption = ScaleColorAlpha(caption, opacity);
  }
  const TPixelARGB oldBack = FBackColor;
  FBackColor = SwapRedBlue(back);
  FGradientColor = SwapRedBlue(grad);
  FCaptionColor = SwapRedBlue(caption);
  // The comparison includes the alpha byte, so a change of opacity alone also reaches the
  // children. A change of only the gradient end or the caption colour causes no repaint from here.
  if (FBackColor != oldBack) {
    TMessage m{CM_PARENTCOLORCHANGED, 1, 0, 0};
    Broadcast(m);
    Invalidate();
  }
}

// Reads FBackColor, so UpdatePanelColors must have run before. bsOpaqueSingle swaps the roles of
// panel and parent colour. With FBorderDarken 60 the other styles pass 60 and 50 at fade 0, 40 and
// 0 at 0.5, and 20 and -50 at 1; the second amount changes sign halfway.
TWinColor TCustomVectorPanel::BorderColor(float Fade) const {
  const double c = 1 - 2.0 * Fade / 3;
  const TWinColor back = SwapRedBlue(FBackColor) & 0xFFFFFF;
  const TWinColor parent = ColorToRGB(GetParentBackColor(this)) & 0xFFFFFF;
  if (FBorderStyle == TQuickBorderStyle::bsOpaqueSingle)
    return DarkenForContrast(parent, back, RoundInt(50 * c), RoundInt(FBorderDarken * (1 - 2.0 * Fade)));
  return DarkenForContrast(back, parent, RoundInt(FBorderDarken * c), RoundInt((1 - 2.0 * Fade) * 50));
}

void TCustomVectorPanel::Paint() {
  auto* canvas = QuickCanvasOf(this);
  TDIB* dib = canvas ? canvas->DIB : nullptr;
  if (!dib) return;
  const RECT client{0, 0, Width(), Height()};
  // With sbParentAlpha the opacity is already in the alpha of the colours, so the fill adds none
  // and FAlpha is not used. An alpha of 0 skips only the background; border and caption can still
  // follow.
  const int alpha = FScrollOptions.Contains(sbParentAlpha) ? 256 : FAlpha;
  if (alpha > 0) {
    if (IsNoColor(FGradColor))
      dib->FillRectAlpha(client, FBackColor, alpha);
    else
      dib->FillRectGradient(client, FBackColor, FGradientColor, alpha, 0);
  }
  if (FStyle != psSober && FStyle != psSoberFocus) return;
  // Nothing outside the body is asked for: the border and the caption stay.
  RECT clip{};
  dib->GetClipRect(clip);
  const RECT body{0, CaptionBottom(), Width(), Height()};
  // With a caption bottom of 20 in a 200 by 100 panel, a clip from (10, 30) to (50, 60) ends here,
  // while one that starts at y 15 paints both frame and caption.
  if (clip.left >= body.left && clip.top >= body.top && clip.right <= body.right && clip.bottom <= body.bottom) return;
  PaintFrame(dib, FStyle == psSoberFocus ? FFocusFade : 0.0f);
  PaintCaption(dib);
}

// Draws outside the client rect, within the margin that FOutsideWidth describes. The rect r starts
// one thin line out and is widened for the glow only after the border has used it.
void TCustomVectorPanel::PaintFrame(TDIB* DIB, float Fade) {
  const TDispMetrics* dm = GetDispMetrics(this);
  const int m = dm->FThinLineWidth;
  RECT r{-m, -m, Width() + m, Height() + m};
  if (FBorderStyle != TQuickBorderStyle::bsNone && FOutsideWidth > 0) {
    const TPixelARGB border = WinColorToPixel(BorderColor(Fade));
    // The test relies on the order of the border styles: bsDouble and those after it get a second,
    // fainter frame one more line width out, at 64 against 256 for the main line.
    if (FBorderStyle >= TQuickBorderStyle::bsDouble) {
      const RECT outer{r.left - m, r.top - m, r.right + m, r.bottom + m};
      DIB->FrameRoundRect(outer, 2 * m, m, border, 64, true, true, true, true);
    }
    DIB->FrameRectAlpha(r, border, 256, m);
  }
  const int glow = RoundInt(Fade * 256.0);
  if (glow > 0 && !IsNoColor(FFocusColor)) {
    // The border line already takes m of the outside width, and the glow gets the rest. With m 1
    // and FOutsideWidth 5, g is 4 and the rect ends exactly 5 pixels out.
    const int g = FOutsideWidth - m;
    InflateRect(&r, g, g);
    DIB->FrameRoundRect(r, g + dm->FLineWidth, g, OpaqueColorOf(FFocusColor), glow, true, true, true, true);
  }
}

void TCustomVectorPanel::PaintCaption(TDIB* DIB) {
  if (FCaptionRect.bottom <= FCaptionRect.top) return;
  RECT clip{};
  DIB->GetClipRect(clip);
  const RECT& cr = FCaptionRect;
  const bool visible = cr.left < clip.right && clip.left < cr.right && cr.top < clip.bottom && clip.top < cr.bottom;
  const TDispMetrics* dm = GetDispMetrics(this);
  const double s = dm->FThinLineWidthSingle;
  const double L = cr.left + s, T = cr.top + s, R = cr.right - s, B = cr.bottom - s;
  const double p = FCollapseProgress;
  const TPixelARGB text = WinColorToPixel(QuickFontColorOf(this, this));
  if (visible) {
    // Without a border, or when no renderer is available, the tab has neither outline nor fill,
    // but its text is still drawn.
    IVectorRenderer* r = FBorderStyle != TQuickBorderStyle::bsNone ? DIB->GetRenderer() : nullptr;
    if (r) {
      DIB->ResetRendererTransform();
      // Unless sbSolidBorder is set, the path starts five thin lines above and left of the box.
      // The top edge then slants down to the right corner, and its centre line enters the clip set
      // below only in its last fifth.
      const double h = FScrollOptions.Contains(sbSolidBorder) ? 0 : 5 * s;
      r->BeginPath();
      r->MoveTo(L - h, T - h);
      r->LineTo(R, T);
      if (FScrollOptions.Contains(sbFullCaption)) {
        r->LineTo(R, B);
      } else {
        // The slanted right end straightens while the panel collapses. With H 20 and p 0, the edge
        // runs to (R - 7.5, T + 15) and curves into the bottom at R - 15. From p of about 0.71, k
        // is 0 and the points meet at (R, B), leaving a square corner.
        const double k = 1 - std::min(1.4 * p, 1.0);
        const double H = B - T, l = H / 2 * k, mm = 0.25 * k;
        r->LineTo(R - l * (1 - mm), T + H * (1 - mm));
        r->CubicTo(R - l, B, R - l, B, R - l - H * mm, B);
      }
      r->LineTo(L, B);
      r->ClosePath();
      RECT saved{};
      DIB->GetClipRect(saved);
      // Only the outline is confined to the caption rect; the previous clip is restored before the
      // fill.
      DIB->IntersectClipRect(cr, DIBClip_Renderer);
      r->SetLineColor(BorderColor(FStyle == psSoberFocus ? FFocusFade : 0.0f) | 0xFF000000u);
      r->SetLineWidths(s, s + 0.70710678118);
      r->SetRasterMode(1);
      r->DrawPath(1);
      r->SetRasterMode(2);
      DIB->RestoreClipRect(saved, DIBClip_Renderer);
      r->SetFillColor(SwapRedBlue(FCaptionColor));
      const bool translucent = (FCaptionColor >> 24) < 0xFF;
      if (translucent) r->SetBlendMode(129);
      r->DrawPath(0);
      if (translucent) r->SetBlendMode(28);
    }
    UnicodeString caption = Caption();
    // The dots grow with the collapse: one at p 0.4, three at p 1. They go into a local string,
    // and the empty test comes afterwards, so a panel without caption text still shows them when
    // collapsed.
    if (p > 0 || FCollapsed) caption.append(static_cast<std::size_t>(RoundInt(3 * p)), u'.');
    if (!caption.empty()) {
      TQFBox box{L + FTextLeft, T, R, B};
      DIB->DrawText(QuickFont(), caption, box, 0x8018, text, 272);
    }
  }
  // Stands outside the visibility test because the arrow sits at the panel's right edge, which a
  // tab narrower than the panel does not reach.
  if (FScrollOptions.Contains(sbCollapsible)) {
    // The middle height of the caption also serves as the distance from the right edge: a rect
    // from -1 to 21 gives 10, so the arrow is centred at (Width() - 10, 10).
    const double d = (cr.top + cr.bottom) / 2.0;
    // The arrow goes from alpha 80 when expanded to 255 when collapsed, while its angle makes half
    // a turn, from 0.5 to 1.5 pi.
    const auto a = static_cast<std::uint32_t>(RoundInt(p * 175) + 80);
    DrawVectorArrow(DIB, Width() - d, d, 0.9 * d, 1, s * (p / 3 + 4.0 / 3), (p + 0.5) * kPi,
                    (a << 24) | (text & 0xFFFFFF), VA_Outline);
  }
}

// ---------------------------------------------------------------------------
// Module

bool VectorPanels_Init() {
  // The list pairs names with enumerators by hand, so a new option needs an entry here as well as
  // in the enumeration.
  RegisterEnum<TQuickScrollBoxOption>("TQuickScrollBoxOption", {{"sbScrollChildren", sbScrollChildren},
                                                                {"sbInvalidate", sbInvalidate},
                                                                {"sbPan", sbPan},
                                                                {"sbAutoHMax", sbAutoHMax},
                                                                {"sbAutoVMax", sbAutoVMax},
                                                                {"sbPages", sbPages},
                                                                {"sbEndless", sbEndless},
                                                                {"sbElastic", sbElastic},
                                                                {"sbInertia", sbInertia},
                                                                {"sbCollapsible", sbCollapsible},
                                                                {"sbCollapseArrowOnly", sbCollapseArrowOnly},
                                                                {"sbCollapseNoMoveChildren", sbCollapseNoMoveChildren},
                                                                {"sbCollapseNoHideChildren", sbCollapseNoHideChildren},
                                                                {"sbFullCaption", sbFullCaption},
                                                                {"sbAutoPadding", sbAutoPadding},
                                                                {"sbFormSizer", sbFormSizer},
                                                                {"sbCaptionParentCol", sbCaptionParentCol},
                                                                {"sbParentAlpha", sbParentAlpha},
                                                                {"sbParentAlphaAlt", sbParentAlphaAlt},
                                                                {"sbSolidBorder", sbSolidBorder},
                                                                {"sbForwardKeys", sbForwardKeys},
                                                                {"sbReversedPosition", sbReversedPosition}});
  RegisterEnum<TVectorPanelStyle>("TVectorPanelStyle", {{"psDefault", psDefault},
                                                        {"psSober", psSober},
                                                        {"psSoberFocus", psSoberFocus},
                                                        {"psNoPaint", psNoPaint},
                                                        {"psPaintBg", psPaintBg}});
  RegisterClassInfo<TQuickScrollBoxScroller, TNumBar>("TQuickScrollBoxScroller");
  // Properties name setters, so a value set through them also gets the setter's side effects;
  // OnAdjustScroller is bound to the member itself. What is registered here belongs to the base
  // class.
  RegisterClassInfo<TCustomVectorPanel, TExtraQuickCustomControl>("TCustomVectorPanel")
      .Property<&TCustomVectorPanel::SetCollapsed>("Collapsed")
      .Property<&TCustomVectorPanel::SetCaptionHeight>("CaptionHeight")
      .Property<&TCustomVectorPanel::SetScrollOptions>("ScrollOptions")
      .Property<&TCustomVectorPanel::SetHScrollerSize>("HScrollerSize")
      .Property<&TCustomVectorPanel::SetVScrollerSize>("VScrollerSize")
      .Property<&TCustomVectorPanel::SetScrollerSize>("ScrollerSize")
      .Color<&TCustomVectorPanel::SetScrollerColor>("ScrollerColor")
      .Property<&TCustomVectorPanel::SetScrollerBtnStyle>("ScrollerBtnStyle")
      .Property<&TCustomVectorPanel::SetScrollerStyle>("ScrollerStyle")
      .Property<&TCustomVectorPanel::SetHMax>("HMax")
      .Property<&TCustomVectorPanel::SetHPos>("HPos")
      .Property<&TCustomVectorPanel::SetVMax>("VMax")
      .Property<&TCustomVectorPanel::SetVPos>("VPos")
      .Property<&TCustomVectorPanel::OnAdjustScroller>("OnAdjustScroller")
      .Property<&TCustomVectorPanel::SetCaptionDarken>("CaptionDarken")
      .Property<&TCustomVectorPanel::SetBorderDarken>("BorderDarken")
      .Property<&TExtraQuickCustomControl::SetOnDropFiles>("OnDropFiles");
  // The look properties are registered only for this class, so another class derived from
  // TCustomVectorPanel has to register those it wants to publish.
  RegisterClassInfo<TVectorPanel, TCustomVectorPanel>("TVectorPanel")
      .Color<&TCustomVectorPanel::SetGradColor>("GradColor")
      .Property<&TCustomVectorPanel::SetBorderStyle>("BorderStyle")
      .Property<&TCustomVectorPanel::SetStyle>("Style")
      .Property<&TCustomVectorPanel::SetAlpha>("Alpha")
      .Property<&TCustomVectorPanel::SetTextLeft>("TextLeft")
      .Object<&TCustomVectorPanel::QuickFont>("QuickFont");
  return true;
}
