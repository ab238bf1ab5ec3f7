// How a button draws itself into its paint root's back buffer: border and
// frame through the frame painters, the glyph image chosen by state and FX
// type, the caption with its placement, disabled and highlight colours, and
// the animated drop-down arrow.
#include <algorithm>
#include <cmath>

#include "controls/quick_buttons.h"
#include "controls/quick_labels.h"
#include "graphics/gui_settings.h"
#include "graphics/quick_font.h"
#include "runtime/helpers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The outline styles whose caption shifts towards the button's own colour. FS_SoberOutlineSwitch
// is left out because PaintButton handles its pressed caption in a branch of its own.
bool IsOutlineHighlightStyle(TBtnFrameStyle S) {
  return S == FS_SoberOutlineColor || S == FS_SoberOutlineTransparent || S == FS_SoberOutlineFill;
}

// A caption colour with an alpha byte, for the arrow painter (0xAARRGGBB).
std::uint32_t WithAlpha(TWinColor C, int Alpha) {
  // The clamp keeps an out-of-range alpha from spilling past its byte, and the mask clears
  // whatever the pixel's top byte held; alpha 112 puts 0x70 there.
  return (static_cast<std::uint32_t>(std::clamp(Alpha, 0, 255)) << 24) | (WinColorToPixel(C) & 0xFFFFFF);
}

TQFBox BoxOf(const RECT& R) {
  return TQFBox{static_cast<double>(R.left), static_cast<double>(R.top), static_cast<double>(R.right),
                static_cast<double>(R.bottom)};
}

}  // namespace

void TCustomQuickBtn::Paint() {
  PaintButton(RECT{0, 0, Width(), Height()});
  if (OnPaint) OnPaint(this);
}

// How far the content moves while the button is down. The horizontal test relies on the
// declaration order of the frame styles. The vertical step is half a line rounded up in integers:
// line widths 1, 2 and 3 give 1, 1 and 2.
POINT TCustomQuickBtn::GetPressedOffset() {
  if (!FOptions.Contains(tbShowPressed) || !FDown) return POINT{0, 0};
  const int x = FStyle >= FS_VectorTransparent && FStyle <= FS_PanelTab ? 0 : 1;
  return POINT{x, (GetDispMetrics(this)->FLineWidth + 1) / 2};
}

// Places the glyph on the side opposite the text, one spacing from the edge, and centres it on an
// axis the alignment does not name. In a box from 0 to 100 with a 16 wide glyph and spacing 4,
// ttaLeft gives x = 80 and ttaCenter gives 42.
void TCustomQuickBtn::GetGlyphRect(const TQFBox& Box, RECT& GlyphRect) {
  const int cw = FGlyphWidth, ch = FGlyphHeight;
  double x = 0, y = 0;
  switch (FTextAlign) {
    case ttaLeft:
    case ttaBitmapLeft: x = Box.Right - cw - FSpacing; break;
    case ttaRight:
    case ttaBitmapRight: x = Box.Left + FSpacing; break;
    default: x = (Box.Left + Box.Right - cw) / 2; break;
  }
  switch (FTextAlign) {
    case ttaBottomRight:
    case ttaBottom:
    case ttaBottomLeft: y = Box.Top + FSpacing; break;
    case ttaTopLeft:
    case ttaTop:
    case ttaTopRight: y = Box.Bottom - ch - FSpacing; break;
    default: y = (Box.Top + Box.Bottom - ch) / 2; break;
  }
  // Only the corner is rounded, so the rect keeps the glyph's exact size; floor also rounds down
  // for negative positions, where a plain cast would round towards zero.
  const int l = static_cast<int>(std::floor(x)), t = static_cast<int>(std::floor(y));
  GlyphRect = RECT{l, t, l + cw, t + ch};
}

void TCustomQuickBtn::FillFrameParams(TParams_BtnFrame& Params, const RECT& Rect) {
  Params = TParams_BtnFrame{};
  Params.DispMetrics = GetDispMetrics(this);
  Params.Blink = FOverBlink;
  // Only FX_Blend gives in-between states; with the other effects the frame switches straight
  // between 0 and 1.
  const float state = FFXType == FX_Blend ? static_cast<float>(GetFXLevel()) : (FDown ? 1.0f : 0.0f);
  Params.State = state;
  const TWinColor color = ColorToRGB(Color());
  const TWinColor font = QuickFontColorOf(this, this);
  Params.Color = color;
  Params.ExtraColor = FExtraColor;
  // Another test by declaration order: these outline styles take the extra colour as background,
  // the rest the parent's.
  if (FStyle >= FS_SoberOutline && FStyle <= FS_SoberOutlineFill) {
    Params.BackColor = FExtraColor;
    if (FStyle == FS_SoberOutlineSwitch && !FDown) Params.Color = font;
  } else {
    Params.BackColor = ColorToRGB(GetParentBackColor(this));
  }
  if (FStyle == FS_Pad || FStyle == FS_TitleBar || FStyle == FS_SoberOutlineColor || FStyle == FS_Pad2Color) {
    const TWinColor dark = LightenColor(font, -144);
    Params.Color = BlendColors(color, dark, RoundInt(state * 256));
    // The two weights run against each other as the state changes: at 0.25 the main colour is
    // blended with 64 and the extra colour with 192.
    if (FStyle == FS_Pad2Color) Params.ExtraColor = BlendColors(FExtraColor, dark, RoundInt((1 - state) * 256));
  }
  Params.Rect = TFloatRect{static_cast<float>(Rect.left), static_cast<float>(Rect.top), static_cast<float>(Rect.right),
                           static_cast<float>(Rect.bottom)};
  for (int i = 0; i < 4; ++i) Params.Corners[i] = FCorners[i];
  Params.Style = FStyle;
  Params.BorderStyleEx = FBorderStyleEx;
}

// Paints from back to front: frame, glyph, caption, arrow. Each step passes on a reduced or
// shifted box, so the order matters for the geometry as well as for what covers what. Without a
// canvas nothing is drawn.
void TCustomQuickBtn::PaintButton(const RECT& Rect) {
  TDIB* dib = QuickCanvasDIB(this);
  if (!dib) return;
  const TDispMetrics* dm = GetDispMetrics(this);
  const bool vector = IsVectorBtnStyle(FStyle);
  RECT r = Rect;
  TQFBox box = BoxOf(r);

  // 1, 2. Border and frame.
  if (!vector) {
    const TQuickBorderStyle border = BorderStyle();
    if (FOptions.Contains(tbBorder) && border != TQuickBorderStyle::bsNone) {
      TColorShades parent{};
      InitColorShades(parent, ColorToRGB(GetParentBackColor(this)), 86);
      DrawQuickBorderDIB(border, dib, r, parent);
      const int w = QuickBorderWidths[static_cast<int>(border)];
      // The frame below is drawn inside the border, and the content box is taken from this reduced
      // rect too.
      InflateRect(&r, -w, -w);
    }
    DrawClassicBtnFrame(FStyle, dib, r, FShades, FDown ? 1 : 0);
    // This style ends with its glyph: it gets no pressed offset, caption or arrow.
    if (FStyle == FS_Bitmap) {
      DrawGlyph(r);
      return;
    }
    box = BoxOf(r);
  } else if (FStyle != FS_VectorTransparent) {
    TParams_BtnFrame p;
    FillFrameParams(p, r);
    DrawBtnFrame(p, dib);
    // The content box comes from the rect in the parameters, read after the frame call; with
    // tbNoAutoMargins the content keeps the whole button rect.
    if (!FOptions.Contains(tbNoAutoMargins)) box = TQFBox{p.Rect.Left, p.Rect.Top, p.Rect.Right, p.Rect.Bottom};
  }

  // 3, 4. The pressed offset and the glyph.
  const POINT off = GetPressedOffset();
  // Glyph, caption and arrow all derive from this box, so shifting it once moves them together.
  box.Left += off.x;
  box.Right += off.x;
  box.Top += off.y;
  box.Bottom += off.y;
  RECT glyph{};
  GetGlyphRect(box, glyph);
  DrawGlyph(glyph);

  // 5. The drop-down arrow and the room it takes from the caption.
  const bool arrow = FOptions.Contains(tbDownArrow) && Enabled();
  const bool hasCaption = !Caption().empty();
  const double f = GetFXLevel();
  const int lw = dm->FLineWidth;
  TQFBox caption = box;
  double size = 0, gap = 0, angle = 0, room = 0;
  if (arrow) {
    if (!vector) {
      size = box.Bottom - box.Top > dm->ScaleF(16) ? dm->ScaleF(8) : dm->ScaleF(6);
      gap = dm->Scale(4);
      angle = 3 * kPi / 2;
    } else {
      size =
          RoundInt(std::min(static_cast<double>(QuickFont()->GetTextHeight()) + 1, static_cast<double>(dm->ScaleF(9))));
      gap = FSpacing;
      // The arrow either keeps a fixed quarter turn or turns with the effect level: at half the
      // full level the angle is -pi/4.
      angle = AnimationLevel < 1 || FTextAlign == ttaBitmapTop ? -kPi / 2 : -(kPi / 2) * FFXLevel / FXLevelFull;
    }
    // Redirects the arrow to the popup's side. From -pi/2, Popup_Right gives 2 pi, which is the
    // direction 0, and Popup_Top gives 5 pi / 2, the opposite of the start.
    if (FPopupAlign == Popup_Right)
      angle = 3 * kPi / 2 - angle;
    else if (FPopupAlign == Popup_Top)
      angle = 2 * kPi - angle;
    if (FTextAlign == ttaBitmapTop) {
      room = 2 * FSpacing + size * 0.5;
      caption.Bottom -= room;
    } else if (FTextAlign == ttaLeft) {
      // With left-aligned text the arrow's room opens with the effect, quickly at first: f = 0.5
      // already takes 1 - 0.125 = 0.875 of it. At level 0 the caption keeps the full width.
      room = FFXLevel > 0 ? (size + gap - lw) * (1 - std::pow(1 - f, 3)) : 0;
      caption.Right -= room;
    } else {
      room = size + gap - lw;
      caption.Right -= room;
    }
    // Replaces the right edge set above with one built from the same rounded terms as the arrow's
    // centre, so the gap between them stays steady. With a right edge of 100, gap 4, size 9 and
    // FIntScale 1, the caption ends at 85 and the arrow is centred at 91.
    if (hasCaption && FTextAlign == ttaRight)
      caption.Right = RoundInt(box.Right) - gap - RoundInt(size + 1) - dm->FIntScale;
  }

  // 6. The caption colour.
  const TWinColor color = ColorToRGB(Color());
  const TWinColor font = QuickFontColorOf(this, this);
  TWinColor text = font;
  if (FStyle == FS_SoberOutlineSwitch && FDown) {
    text = color;
  } else if (FStyle == FS_Pad || FStyle == FS_TitleBar || IsOutlineHighlightStyle(FStyle) || FStyle == FS_Pad2Color) {
    double h = f;
    TWinColor high = LightenColor(color, -68);
    if (IsOutlineHighlightStyle(FStyle)) {
      high = color;
      // Under FX_OnOver a button that stays down gets the full highlight, whatever the current
      // effect level is.
      if (FDown && StayDown() && FFXWhen == FX_OnOver) h = 1;
    }
    text = FOptions.Contains(tbLightenCaption) ? LightenColor(high, RoundInt(h * 32))
                                               : BlendColors(high, font, RoundInt(h * 256));
  }

  // 7. The caption.
  if (hasCaption) DrawCaption(caption, text);

  // 8. The arrow, bouncing after a press.
  if (arrow && (room > size || FFXLevel > 0)) {
    const double af = !hasCaption && vector ? 1.0 : f;
    double cx = 0, cy = 0;
    if (hasCaption && FTextAlign == ttaBitmapTop) {
      cx = (box.Left + box.Right) / 2;
      cy = box.Bottom - size / 2 - FSpacing;
    } else if (hasCaption) {
      cx = RoundInt(box.Right) - gap - RoundInt((size + 1) / 2);
      cy = (box.Top + box.Bottom - 1) / 2;
      if (vector) cy = RoundInt(cy);
    } else {
      cx = (box.Left + box.Right) / 2;
      cy = (box.Top + box.Bottom) / 2;
    }
    // Rounds the centre only along the axis the arrow mostly points in; the other coordinate may
    // stay fractional.
    if (std::fabs(std::cos(angle)) >= std::fabs(std::sin(angle)))
      cx = RoundInt(cx);
    else
      cy = RoundInt(cy);
    // Rounded up to an even size, so that half of it is whole: 9 becomes 10, while 8 stays 8.
    const double even = std::ceil(size / 2) * 2;
    // A triangle wave over the press animation: no shift at 0 and 1, and the largest, half of the
    // scaled 3.3, at 0.5.
    const double bounce = (0.5 - std::fabs(FPressBlink - 0.5)) * dm->ScaleF(3.3f);
    if (FPopupAlign == Popup_Right)
      cx += bounce;
    else
      cy += bounce;
    const double aspect = vector ? 1 - 0.1 * af : 1;
    const bool dim = FOptions.Contains(tbShowDisabled);
    // Alpha runs from 112 at rest to 244 at full effect, with 178 halfway; the disabled look stays
    // at 112.
    const int alpha = dim ? 112 : RoundInt(112 + 132 * af);
    DrawVectorArrow(dib, cx, cy, even, aspect, 0.09, angle, WithAlpha(text, alpha), VA_NoSnap);
  }
}

// Draws the caption into Box, or leaves all of it to the OnPaintCaption handler when one is set.
// Box must already exclude the arrow's room, since nothing here accounts for the arrow.
void TCustomQuickBtn::DrawCaption(TQFBox Box, TWinColor Color) {
  if (OnPaintCaption) {
    OnPaintCaption(this);
    return;
  }
  TDIB* dib = QuickCanvasDIB(this);
  if (!dib) return;
  const TDispMetrics* dm = GetDispMetrics(this);
  std::uint32_t flags = 0x100000 | (FOptions.Contains(tbTextMidEllipsis) ? 0x100 : 0x40);
  if (FOptions.Contains(tbTextFillWidth)) flags |= 0x2000;
  // tbTextCenterGlyph wins when both options are set. The top and bottom alignments ignore this
  // value and use fixed flags.
  const std::uint32_t v = FOptions.Contains(tbTextCenterGlyph)   ? 0x28
                          : FOptions.Contains(tbTextCenterUpper) ? 0x20
                                                                 : 0x18;
  RECT g{};
  GetGlyphRect(Box, g);
  const double s = FSpacing;
  TQFBox box{Box.Left + s, Box.Top + s, Box.Right - s, Box.Bottom - s};
  // The top alignments and the two sideways bitmap ones cut the box one spacing short of the
  // glyph; the others keep the full inset box. For ttaTop in a box 40 high with a 16 high glyph
  // and spacing 4, the glyph starts at 20 and the text ends at 16.
  switch (FTextAlign) {
    case ttaTopLeft: box.Bottom = g.top - s; break;
    case ttaTop:
      flags |= 2;
      box.Bottom = g.top - s;
      break;
    case ttaTopRight:
      flags |= 1;
      box.Bottom = g.top - s;
      break;
    case ttaRight: flags |= 1 | v; break;
    case ttaBottomRight: flags |= 0x11; break;
    case ttaBottom: flags |= 0x12; break;
    case ttaBottomLeft: flags |= 0x10; break;
    case ttaLeft: flags |= v; break;
    case ttaCenter:
    case ttaBitmapTop:
    case ttaBitmapBottom: flags |= 2 | v; break;
    case ttaBitmapLeft:
      flags |= 1 | v;
      box.Right = g.left - s;
      break;
    case ttaBitmapRight:
      flags |= v;
      box.Left = g.right + s;
      break;
  }
  const bool vector = IsVectorBtnStyle(FStyle);
  TWinColor color = Color;
  // tbShowDisabled gives an enabled button the same disabled look. Vector and glass styles keep
  // the caption colour at a lower strength; the engraved form ignores the colour passed in.
  if (!Enabled() || FOptions.Contains(tbShowDisabled)) {
    if (vector || FStyle == FS_Glass) {
      dib->DrawText(QuickFont(), Caption(), box, flags, WinColorToPixel(color), 100);
      return;
    }
    // Engraved: a light copy a third of a pixel to the right and half a
    // line lower, then the text in the dark shade.
    TWinColor dark = 0, light = 0;
    // The parameter Color hides the method of that name, hence the explicit this.
    GetColorShades(ColorToRGB(this->Color()), dark, light, 96, 60);
    const double dx = dm->ScaleF(1.0f / 3), dy = (dm->FLineWidth + 1) / 2.0;
    TQFBox lit{box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy};
    dib->DrawText(QuickFont(), Caption(), lit, flags, WinColorToPixel(light), 272);
    dib->DrawText(QuickFont(), Caption(), box, flags, WinColorToPixel(dark), 272);
    return;
  }
  const bool highlight = (FOptions.Contains(tbHighlight) && (FDown || (FOptions.Contains(tbOnOver) && FMouseOver))) ||
                         (FDown && FOptions.Contains(tbDownArrow) && FStyle != FS_Pad && FStyle != FS_Pad2Color);
  if (highlight) {
    // Both 0 and clNoColor count as no extra colour, so a black stored as 0 is not used for the
    // highlight.
    const bool extra = FExtraColor != 0 && FExtraColor != clNoColor;
    if (extra && (FStyle == FS_Transparent || FStyle == FS_VectorTransparent))
      color = FExtraColor;
    else
      color = BlendColors(color, ColorToRGB(this->Color()), 352);
  }
  dib->DrawText(QuickFont(), Caption(), box, flags, WinColorToPixel(color), 272);
}

// Draws the image for the button's state at the rect's top left. A glyph larger than the rect is
// cropped at the right and bottom, not scaled.
void TCustomQuickBtn::DrawGlyph(const RECT& Rect) {
  TDIBmp* g = DrawnGlyph();
  TDIB* dib = QuickCanvasDIB(this);
  if (!g || g->GetEmpty() || !dib) return;
  const int cw = std::min<int>(FGlyphWidth > 0 ? FGlyphWidth : g->GetItemWidth(), Rect.right - Rect.left);
  const int ch = std::min<int>(FGlyphHeight > 0 ? FGlyphHeight : g->Height, Rect.bottom - Rect.top);
  if (cw <= 0 || ch <= 0) return;
  // An image is addressed relative to FJQIndex, so the state offsets count items from the button's
  // normal image.
  auto cell = [&](int Offset) {
    RECT r{};
    g->GetItemRect(r, FJQIndex + Offset);
    r.right = r.left + cw;
    r.bottom = r.top + ch;
    return r;
  };
  const int x = Rect.left, y = Rect.top;
  // With no disabled image the button falls through to the image its other state asks for.
  const bool disabled = !Enabled() && FDisabledOffset != 0;
  if (FFXType == FX_Blend) {
    const RECT first = cell(0);
    RECT second = cell(FDownOffset);
    // Integer steps of 48 levels: 6144 gives weight 128, and anything below 48 still shows the
    // first image alone.
    int w = FFXLevel / 48;
    if (disabled) {
      second = cell(FDisabledOffset);
      w = 256;
    }
    if (g->DrawMode == dmAlphaBlend) {
      if (w <= 0) {
        g->DrawAlphaTo(dib, x, y, first, 256);
      } else if (w >= 256) {
        g->DrawAlphaTo(dib, x, y, second, 256);
      } else {
        // Two translucent images are mixed in a scratch surface first and laid on the button once;
        // drawing one after the other would let both cover the background. The scratch surface is
        // released only after it has been drawn.
        TDIB* mix = GetScratchDIB(cw, ch, true);
        g->BlendOverInto(g, second.left, second.top, mix, 0, 0, first, 0, 255 - w, 255);
        mix->DrawAlphaTo(dib, x, y, RECT{0, 0, cw, ch}, 256);
        ReleaseScratchDIB(mix);
      }
      return;
    }
    // Without alpha the first image is copied as a base and the second blended over it; at full
    // weight the base would be covered entirely, so it is skipped.
    if (w < 256) g->CopyRectTo(dib, x, y, first);
    if (w >= 1) {
      if (w < 256)
        g->BlendTo(dib, x, y, second, w);
      else
        g->CopyRectTo(dib, x, y, second);
    }
    return;
  }
  if (FFXType == FX_HRasterBlend) {
    g->CopyRectTo(dib, x, y, cell(0));
    const RECT second = cell(disabled ? FDisabledOffset : FDownOffset);
    const double f = disabled ? 1.0 : GetFXLevel();
    const int n = ch;
    for (int i = 0; i < n; ++i) {
      // A soft band of the second image travels upwards as f grows, and v is clamped so that rows
      // outside it get a sine of zero. With 20 rows, f = 0.5 puts the peak on row 16 at about half
      // weight; f = 1 puts it on row 4 with alpha 255, and rows from 12 down keep the first image.
      const double v = std::clamp((i * 5.0 / (4.0 * n) - (1 - f) * 1.5 + 0.25) * kPi, 0.0, kPi);
      const int alpha = RoundInt((std::pow(3.0, std::sin(v)) - 1) * f * 0.5 * 255);
      if (alpha <= 0) continue;
      const RECT row{second.left, second.top + i, second.right, second.top + i + 1};
      if (alpha < 255)
        g->BlendTo(dib, x, y + i, row, alpha);
      else
        g->CopyRectTo(dib, x, y + i, row);
    }
    return;
  }
  // Without a blending effect one image is chosen, disabled before pressed before hovered; offset
  // 0 is the normal one.
  int offset = 0;
  if (disabled)
    offset = FDisabledOffset;
  else if (FDown)
    offset = FDownOffset;
  else if (FMouseOver)
    offset = FOverOffset;
  g->DrawTo(dib, x, y, cell(offset));
}
