/*
 * Draws text labels, bevel shapes and window borders, the first two into a canvas DIB and the last
 * into the window's non-client area. For a label, options and alignment are folded into one set of
 * text flags; those flags then drive both measuring and painting, so the flags have to be composed
 * before the bounds are fitted. Fitting the bounds leads on to recomputing the painted area, which
 * is cached and handed out on request. The bordered control keeps shades derived from its parent's
 * colour and uses them when Windows asks for the frame. The registration step at the end publishes
 * the setters as properties.
 */
#include "controls/quick_labels.h"

#include <algorithm>
#include <cmath>

#include "graphics/dib.h"
#include "graphics/quick_font.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "vcl/typinfo.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/windowing.h"

namespace {

// Half the size of the measuring box around a label: text laid out in it
// never wraps or clips against its sides.
constexpr double kFarBox = 1048576;
// The largest double below 0.5: rounds a coordinate down or up.
constexpr double kJustBelowHalf = 0.49999999999999994;
// Either option lets the width follow the text. loAutoSize alone decides whether the height
// follows too, so callers test it separately.
bool AutoSized(TQuickLabelOptions O) { return O.Contains(loAutoSize) || O.Contains(loAutoWidth); }

// Lays Text out in Box (as drawing would) and returns the laid-out box there;
// nothing is drawn.
void LayoutText(TQuickFont* Font, const UnicodeString& Text, TQFBox& Box, std::uint32_t Flags) {
  // The DIB only gives access to DrawText; with QF_MeasureOnlyFlag its pixels are not needed. It
  // is owned here and must be freed before returning.
  TDIB* none = TDIB::Create();
  none->DrawText(Font, Text, Box, Flags | QF_MeasureOnlyFlag, 0, 0);
  none->Free();
}

}  // namespace

TPixelARGB OpaqueColorOf(TColor Color) { return WinColorToPixel(ColorToRGB(Color)); }

// The font's own colour is returned as it is; only the fallback passes through ColorToRGB, because
// a control's Font colour may be a system colour index.
TWinColor QuickFontColorOf(TQuickFontOwner* Owner, const TControl* Control) {
  const TWinColor c = Owner->QuickFont()->Color();
  return c == static_cast<TWinColor>(-1) ? ColorToRGB(Control->Font().Color()) : c;
}

// ---------------------------------------------------------------------------
// TQuickLabel

TQuickLabel::TQuickLabel(TComponent* AOwner) : TQuickGraphicControl(AOwner) {
  FreeCanvasResources(FCanvas);
  EnsureQuickFont();
  SetNoFlicker(true);
  SetBounds(Left(), Top(), 64, 16);
}

// The style only selects the background shape in Paint, so neither the text flags nor the bounds
// need recomputing.
void TQuickLabel::SetStyle(TQuickLabelStyle Value) {
  ZT_ASSERT_GUI();
  if (Value == FStyle) return;
  FStyle = Value;
  Invalidate();
}

void TQuickLabel::SetLayout(TTextLayout Value) {
  ZT_ASSERT_GUI();
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TQuickLabel::SetAlignment(TAlignment Value) {
  ZT_ASSERT_GUI();
  if (Value == FAlignment) return;
  FAlignment = Value;
  // Going through SetOptions rebuilds the alignment bits and the loKeepInside bit, which both
  // depend on FAlignment. If loHCenter is among the stored options, it puts taCenter back: setting
  // taLeftJustify then has no lasting effect.
  SetOptions(FOptions);
}

// Has no early return for an equal value, and SetAlignment relies on that: it passes the stored
// options again to have the flags rebuilt.
void TQuickLabel::SetOptions(TQuickLabelOptions Value) {
  ZT_ASSERT_GUI();
  FOptions = Value;
  SetTransparent(Value.Contains(loTransparent));
  SetSolid(!Value.Contains(loNoClicks));
  // This overwrites the stored alignment, so taking loHCenter out later leaves the label centred
  // until Alignment is set. It must precede the flag composition, which reads FAlignment.
  if (Value.Contains(loHCenter)) FAlignment = taCenter;
  // The low two bits hold the alignment: 0 left, 1 right, 2 centre. UpdateOutsideRect decodes them
  // again. A left-aligned label with loWordWrap and loVCenter ends up with 0x8000 + 0x800 + 0x18 =
  // 0x8818.
  std::int32_t f = FAlignment == taRightJustify ? 0x8001 : FAlignment == taCenter ? 0x8002 : 0x8000;
  if (Value.Contains(loWordWrap)) f |= 0x800;
  if (Value.Contains(loEndEllipsis)) f |= 0x40;
  if (Value.Contains(loPathEllipsis)) f |= 0x100;
  // loVCenterUpper wins when both vertical options are set. With neither, the bits in 0x38 stay
  // clear, which UpdateOutsideRect takes as text anchored at the top.
  if (Value.Contains(loVCenterUpper))
    f |= 0x20;
  else if (Value.Contains(loVCenter))
    f |= 0x18;
  if (Value.Contains(loKeepInside) && FAlignment != taCenter) f |= 0x2000000;
  FTextFlags = f;
  Invalidate();
  // Must come after FTextFlags is stored, because AdjustBounds measures with a bit of it.
  if (HasQuickFont()) AdjustBounds();
}

// Measures the caption, then moves and resizes the label around its anchored edge. A label that is
// loading, has an unnamed font or has no auto-size option is left alone, and in that case the
// painted area is not recomputed here either.
void TQuickLabel::AdjustBounds() {
  ZT_ASSERT_GUI();
  // The form loader marks what it reads as loading.
  if (IsLoading() || ComponentState().Contains(TComponentStateFlag::csReading) || !HasQuickFont() ||
      QuickFont()->Name().empty() || !AutoSized(FOptions))
    return;
  int w = 0, h = 0;
  // Only the 0x2000000 bit is taken from the composed flags. The wrap and ellipsis bits are left
  // out, so the present width of the label does not limit the measured text.
  QuickFont()->MeasureText(Caption(), w, h, static_cast<std::uint32_t>(FTextFlags & 0x2000000) | 0x308000);
  if (!FOptions.Contains(loAutoSize)) h = Height();
  if (FOptions.Contains(loShowDisabled)) h += 1;
  int l = Left();
  // Keeps the anchored edge in place. With Left 100, Width 64 and a text 40 wide, right alignment
  // gives 100 + 64 - 40 = 124, so the right edge stays at 164. Centring gives 100 - (40 - 64) / 2
  // = 112, so the middle stays at 132. Left alignment keeps Left.
  if (FAlignment == taRightJustify)
    l = Left() + Width() - w;
  else if (FAlignment == taCenter)
    l = Left() - (w - Width()) / 2;
  // SetBounds is skipped when nothing moved, but the painted area is still recomputed: a new
  // caption or new flags can change where the text lands without changing the bounds.
  if (l != Left() || w != Width() || h != Height()) SetBounds(l, Top(), w, h);
  UpdateOutsideRect();
}

void TQuickLabel::UpdateOutsideRect() {
  ZT_ASSERT_GUI();
  const RECT r{0, 0, Width(), Height()};
  RECT out = r;
  // Without auto-sizing, or with nothing to lay out, the area is the label's own rectangle with
  // one extra pixel on the left and on the right.
  if (!AutoSized(FOptions) || Caption().empty() || !HasQuickFont()) {
    out.left -= 1;
    out.right += 1;
  } else {
    // The anchored sides stay on the label; the others are far away.
    TQFBox box{r.left - kFarBox, r.top - kFarBox, r.right + kFarBox, r.bottom + kFarBox};
    // Only the anchored side is pulled back to the label. For centred text (2) both sides stay
    // equally far away, so the middle of the box is still the middle of the label: a width of 40
    // gives a box from -1048576 to 1048616, centred on 20.
    const int halign = FTextFlags & 3;
    if (halign == 0) box.Left = r.left;
    if (halign == 1) box.Right = r.right;
    // Any vertical centring bit keeps top and bottom equally far away, for the same reason.
    if ((FTextFlags & 0x38) == 0) box.Top = r.top;
    const std::uint32_t flags = static_cast<std::uint32_t>(FTextFlags) | QF_MeasureOnlyFlag |
                                (FOptions.Contains(loAutoSize) ? 0x300000u : 0x200000u);
    LayoutText(QuickFont(), Caption(), box, flags);
    // Rounds outward so that partly covered pixels belong to the area: a left edge of 3.2 becomes
    // 2.7 and rounds to 3, and a right edge of 40.2 becomes 40.7 and rounds to 41.
    out = RECT{RoundInt(box.Left - kJustBelowHalf), RoundInt(box.Top - kJustBelowHalf),
               RoundInt(box.Right + kJustBelowHalf), RoundInt(box.Bottom + kJustBelowHalf)};
    // Makes room for the light copy that Paint draws one pixel lower.
    if (FOptions.Contains(loShowDisabled)) out.bottom += 1;
  }
  // An opaque label fills its whole rectangle, so the area must cover that even where the text is
  // smaller.
  if (!FOptions.Contains(loTransparent)) UnionRect(&out, &out, &r);
  ChangeOutsideRect(this, FOutsideRect, out);
}

// Hands out the cached rectangle without laying anything out, so it is only as fresh as the last
// UpdateOutsideRect.
void TQuickLabel::GetRect_Outside(RECT& Rect) { Rect = FOutsideRect; }

void TQuickLabel::Paint() {
  TDIB* dib = QuickCanvasDIB(this);
  if (!dib) return;
  const RECT r{0, 0, Width(), Height()};
  const TPixelARGB back = OpaqueColorOf(Color());
  // Corner radii are multiples of the display's line width, so they grow with it: a line width of
  // 2 gives a radius of 8 for the rounded styles and 4 for the subtle one.
  const int lw = GetDispMetrics(this)->FLineWidth;
  if (!FOptions.Contains(loTransparent)) {
    switch (FStyle) {
      case QL_Square: dib->FillRectAlpha(r, back, 256); break;
      case QL_Rounded: dib->FillRoundRect(r, 4 * lw, back, 256, true, true, true, true); break;
      case QL_RoundedTop: dib->FillRoundRect(r, 4 * lw, back, 256, true, true, false, false); break;
      case QL_RoundedBottom: dib->FillRoundRect(r, 4 * lw, back, 256, false, false, true, true); break;
      case QL_RoundedSubtle: dib->FillRoundRect(r, 2 * lw, back, 256, true, true, true, true); break;
    }
  }
  TQFBox box{0.0, 0.0, static_cast<double>(Width()), static_cast<double>(Height())};
  // The side away from the anchor is opened up, so text slightly wider than the rounded bounds is
  // not wrapped or cut there. Centred text keeps the label's own sides.
  if (AutoSized(FOptions)) {
    if (FAlignment == taRightJustify) box.Left = -kFarBox;
    if (FAlignment == taLeftJustify) box.Right = kFarBox;
  }
  // Leaves the last row to the engraved copy: with a height of 17 the main box ends at 16 and the
  // shifted one at 17.
  if (FOptions.Contains(loShowDisabled)) box.Bottom -= 1;
  // Only the top edge moves, so the box grows upward instead of shifting. For a box from 0 to 16
  // the middle goes from 8 to 7.5.
  if (!FOptions.Contains(loNoMoveUp)) box.Top -= 1;
  TWinColor text = QuickFontColorOf(this, this);
  const auto flags = static_cast<std::uint32_t>(FTextFlags);
  if (FOptions.Contains(loShowDisabled)) {
    TWinColor dark = 0, light = 0;
    // Both engraving shades come from the background colour, so the font's own colour is not used
    // for a label shown as disabled.
    GetColorShades(ColorToRGB(Color()), dark, light, 86, 60);
    // The light copy goes down first, offset by two thirds of a pixel to the right and one pixel
    // down, and the dark text is then drawn over it. Reversing the order would cover the dark
    // text. A separate box keeps the main one unchanged for the second call.
    TQFBox shifted{box.Left + 2.0 / 3, box.Top + 1, box.Right + 2.0 / 3, box.Bottom + 1};
    dib->DrawText(QuickFont(), Caption(), shifted, flags, WinColorToPixel(light), 256);
    text = dark;
  }
  dib->DrawText(QuickFont(), Caption(), box, flags, WinColorToPixel(text), FTextAlpha);
}

void TQuickLabel::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      // The inherited handler runs first so that measuring sees the new caption or font. The
      // return below keeps the message from being passed on twice.
      TQuickGraphicControl::WndProc(Message);
      Invalidate();
      if (HasQuickFont()) AdjustBounds();
      return;
    default: break;
  }
  TQuickGraphicControl::WndProc(Message);
}

void TQuickLabel::Loaded() {
  // Must come first: the inherited Loaded ends the loading state, and AdjustBounds does nothing
  // while that state lasts.
  TQuickGraphicControl::Loaded();
  Invalidate();
  if (HasQuickFont()) AdjustBounds();
  // The bounds set while loading did not resize the label: the painted area
  // follows them here (AdjustBounds did it already for an auto-sized one).
  UpdateOutsideRect();
}

void TQuickLabel::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  const TQuickLabelOptions kept = FOptions;
  // The options are changed in the field directly, not through SetOptions, so the flags stay as
  // composed and nothing is refitted. While they are out, AdjustBounds returns early and cannot
  // override the size being scaled.
  FOptions.Exclude(loAutoSize).Exclude(loAutoWidth);
  TQuickGraphicControl::ChangeScale(M, D);
  // Must be restored before AdjustBounds, which would otherwise see a label without auto-sizing
  // and skip the fit to the scaled font.
  FOptions = kept;
  AdjustBounds();
}

void TQuickLabel::Resize() {
  TQuickGraphicControl::Resize();
  // Covers size changes that do not come from AdjustBounds, such as a fixed-size label being
  // resized by its parent or by code.
  UpdateOutsideRect();
}

// ---------------------------------------------------------------------------
// TVectorBevel

TVectorBevel::TVectorBevel(TComponent* AOwner) : TQuickGraphicControl(AOwner) {
  // Agrees with the rule in SetStyle for the initial VB_OpaqueSingle; the setter is not called
  // here, so the flag is set by hand.
  SetTransparent(true);
  SetNoFlicker(true);
  SetSolid(false);
}

void TVectorBevel::SetStyle(TVectorBevelStyle Value) {
  ZT_ASSERT_GUI();
  if (Value == FStyle) return;
  FStyle = Value;
  // VB_Plain is the one style that fills the whole rectangle. The others leave corners, the
  // interior or more uncovered, so what lies below must be painted first.
  SetTransparent(Value != VB_Plain);
  Invalidate();
}

void TVectorBevel::Paint() {
  TDIB* dib = QuickCanvasDIB(this);
  if (!dib) return;
  const RECT r{0, 0, Width(), Height()};
  const TPixelARGB c = OpaqueColorOf(Color());
  const int l = GetDispMetrics(this)->FLineWidth;
  switch (FStyle) {
    case VB_Single: break;
    case VB_OpaqueSingle: dib->FrameRectAlpha(r, c, 256, l); break;
    case VB_Plain: dib->FillRectAlpha(r, c, 256); break;
    case VB_ShadowSplit_Up:
    case VB_ShadowSplit_Down: {
      // Half the width, but at least 1, so the division for the aspect below is valid for a
      // control of zero width. A bevel of 200 by 20 gives 100 and an aspect of 0.2.
      const float rx = std::max(static_cast<float>(Width()) * 0.5f, 1.0f);
      const float aspect = static_cast<float>(Height()) / rx;
      const bool up = FStyle == VB_ShadowSplit_Up;
      // The sharp line lies on the bottom row with the shadow above it for Up, and on the top row
      // with the shadow below it for Down. The ellipse is centred on that row.
      const int y = up ? Height() - 1 : 0;
      const RECT line{0, y, Width(), y + 1};
      // The two rectangles share no row, so no pixel is blended twice. At height 20, Up gives the
      // line row 19 and the shadow rows 0 to 18.
      const RECT shadow = up ? RECT{0, 0, Width(), Height() - 1} : RECT{0, 1, Width(), Height()};
      RECT saved{};
      // Intersecting can only narrow the clip, so the saved one is put back between the passes.
      // Without that, the second pass would intersect two disjoint rectangles and draw nothing. It
      // is restored again at the end for whoever draws next.
      dib->GetClipRect(saved);
      dib->IntersectClipRect(line, DIBClip_Renderer);
      dib->DrawGlowEllipse(rx, static_cast<float>(y), rx, aspect, c, 1.0f / 3, 1.0f);
      dib->RestoreClipRect(saved, DIBClip_Renderer);
      dib->IntersectClipRect(shadow, DIBClip_Renderer);
      // The same ellipse as for the line; only the last argument differs, 5 instead of 1.
      dib->DrawGlowEllipse(rx, static_cast<float>(y), rx, aspect, c, 1.0f / 3, 5.0f);
      dib->RestoreClipRect(saved, DIBClip_Renderer);
      break;
    }
    case VB_PlainRounded: dib->FillRoundRect(r, 4 * l, c, 256, true, true, true, true); break;
    case VB_OpaqueDouble: dib->FrameRectAlpha(r, c, 256, 2 * l); break;
    case VB_OpaqueDoubleRounded: dib->FrameRoundRect(r, 5 * l, 3 * l, c, 256, true, true, true, true); break;
    case VB_OpaqueSingleRounded: dib->FrameRoundRect(r, 3 * l, l, c, 256, true, true, true, true); break;
    case VB_PlainRoundedTop: dib->FillRoundRect(r, 4 * l, c, 256, true, true, false, false); break;
    case VB_PlainRoundedBottom: dib->FillRoundRect(r, 4 * l, c, 256, false, false, true, true); break;
    case VB_PlainRoundedGradient:
      // The second gradient colour is derived from the resolved Color, so it follows a change of
      // Color at the next paint.
      dib->FillRoundRectGradient(r, 4 * l, c, WinColorToPixel(LightenColor(ColorToRGB(Color()), -16)), 256, true, true,
                                 true, true);
      break;
  }
}

// ---------------------------------------------------------------------------
// TQuickBorderedControl

TQuickBorderedControl::TQuickBorderedControl(TComponent* AOwner) : TExtraQuickCustomControl(AOwner) {
  // Called although the field already holds 86, because the setter also fills FShades, which start
  // as zeros.
  SetBevelDepth(86);
}

void TQuickBorderedControl::SetBorderStyle(TQuickBorderStyle Value) {
  ZT_ASSERT_GUI();
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE, where WndProc applies the new border width;
  // the other flags keep position, size, stacking order and activation. Without a handle nothing
  // is needed, since creating the window sends that message anyway.
  if (!IsRootPainted(this) && HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Has no early return for an equal value: WndProc passes the stored depth again to derive the
// shades from a changed parent colour.
void TQuickBorderedControl::SetBevelDepth(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FBevelDepth = Value;
  InitColorShades(FShades, ColorToRGB(GetParentBackColor(this)), Value);
  Invalidate();
}

void TQuickBorderedControl::GetInnerRect(RECT& Rect) { Rect = ClientRect(); }

void TQuickBorderedControl::WndProc(TMessage& Message) {
  if (Message.Msg == CM_PARENTCOLORCHANGED) {
    TExtraQuickCustomControl::WndProc(Message);
    SetBevelDepth(FBevelDepth);
    return;
  }
  // A root-painted control skips these cases, and its non-client messages take the inherited path.
  if (!IsRootPainted(this)) {
    switch (Message.Msg) {
      case WM_NCCALCSIZE: {
        const int b = QuickBorderWidths[static_cast<int>(FBorderStyle)];
        // With a nonzero WParam the first rectangle of the structure holds the proposed window and
        // receives the client area; otherwise LParam points to a single rectangle. A border of 2
        // turns a 100 by 50 window into a 96 by 46 client area.
        RECT* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                 : reinterpret_cast<RECT*>(Message.LParam);
        if (r) InflateRect(r, -b, -b);
        // The inherited handler is not called, so no standard frame is taken off in addition to
        // this border.
        Message.Result = 0;
        return;
      }
      // Reports the border as client area too, so the mouse over it produces ordinary client
      // messages instead of non-client ones.
      case WM_NCHITTEST: Message.Result = HTCLIENT; return;
      case WM_NCPAINT: WMNCPaint(Message); return;
      default: break;
    }
  }
  TExtraQuickCustomControl::WndProc(Message);
}

// Paints the border through a window DC clipped to leave out the client area. Screen coordinates
// are used for the region arithmetic and window coordinates for the DC, so everything handed to
// the DC is shifted by the window's origin.
void TQuickBorderedControl::WMNCPaint(TMessage& Message) {
  if (FBorderStyle == TQuickBorderStyle::bsNone || !HandleAllocated()) return;
  HWND h = Handle();
  RECT window{}, client{};
  GetWindowRect(h, &window);
  GetClientRect(h, &client);
  POINT origin{0, 0};
  ::ClientToScreen(h, &origin);
  OffsetRect(&client, origin.x, origin.y);  // screen coordinates
  HDC dc = GetDCEx(h, nullptr, DCX_WINDOW | DCX_USESTYLE);
  if (!dc) return;
  const auto update = reinterpret_cast<HRGN>(Message.WParam);
  // A WParam other than 0 or 1 is an update region in screen coordinates. It belongs to the sender
  // and is only read here; the two regions created below are deleted on each path.
  if (Message.WParam != 0 && Message.WParam != 1) {
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    HRGN inner = CreateRectRgnIndirect(&client);
    const int kind = CombineRgn(clip, update, inner, RGN_DIFF);
    DeleteObject(inner);
    // An empty result means that only client pixels were damaged, so there is no border to draw.
    if (kind == NULLREGION || kind == ERROR) {
      DeleteObject(clip);
      ReleaseDC(h, dc);
      return;
    }
    // From screen to window coordinates: with the window at (300, 200), the screen point (302,
    // 205) becomes (2, 5).
    OffsetRgn(clip, -window.left, -window.top);
    // SelectClipRgn works with a copy, so the region can be deleted straight away.
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
  } else {
    // With no usable update region the whole border is drawn, and only the client area is cut out.
    ExcludeClipRect(dc, client.left - window.left, client.top - window.top, client.right - window.left,
                    client.bottom - window.top);
  }
  // The canvas only borrows the DC. It must be detached again before ReleaseDC, or it would keep a
  // handle that is no longer valid.
  FCanvas->SetHandle(dc);
  // The frame is described for the full window from (0, 0); the clip set above limits what
  // actually reaches the screen.
  DrawQuickBorderCanvas(FBorderStyle, FCanvas->Handle(),
                        RECT{0, 0, window.right - window.left, window.bottom - window.top}, FShades);
  FCanvas->SetHandle(nullptr);
  ReleaseDC(h, dc);
}

// ---------------------------------------------------------------------------
// Registration

bool QuickLabels_Init() {
  RegisterEnum<TQuickLabelStyle>("TQuickLabelStyle", {{"QL_Square", QL_Square},
                                                      {"QL_Rounded", QL_Rounded},
                                                      {"QL_RoundedTop", QL_RoundedTop},
                                                      {"QL_RoundedBottom", QL_RoundedBottom},
                                                      {"QL_RoundedSubtle", QL_RoundedSubtle}});
  RegisterEnum<TQuickLabelOption>("TQuickLabelOption", {{"loAutoSize", loAutoSize},
                                                        {"loAutoWidth", loAutoWidth},
                                                        {"loKeepInside", loKeepInside},
                                                        {"loVCenter", loVCenter},
                                                        {"loVCenterUpper", loVCenterUpper},
                                                        {"loWordWrap", loWordWrap},
                                                        {"loEndEllipsis", loEndEllipsis},
                                                        {"loPathEllipsis", loPathEllipsis},
                                                        {"loTransparent", loTransparent},
                                                        {"loNoFlicker", loNoFlicker},
                                                        {"loNoClicks", loNoClicks},
                                                        {"loShowDisabled", loShowDisabled},
                                                        {"loNoMoveUp", loNoMoveUp},
                                                        {"loHCenter", loHCenter}});
  RegisterEnum<TVectorBevelStyle>("TVectorBevelStyle", {{"VB_Single", VB_Single},
                                                        {"VB_OpaqueSingle", VB_OpaqueSingle},
                                                        {"VB_Plain", VB_Plain},
                                                        {"VB_ShadowSplit_Up", VB_ShadowSplit_Up},
                                                        {"VB_ShadowSplit_Down", VB_ShadowSplit_Down},
                                                        {"VB_PlainRounded", VB_PlainRounded},
                                                        {"VB_OpaqueDouble", VB_OpaqueDouble},
                                                        {"VB_OpaqueDoubleRounded", VB_OpaqueDoubleRounded},
                                                        {"VB_OpaqueSingleRounded", VB_OpaqueSingleRounded},
                                                        {"VB_PlainRoundedTop", VB_PlainRoundedTop},
                                                        {"VB_PlainRoundedBottom", VB_PlainRoundedBottom},
                                                        {"VB_PlainRoundedGradient", VB_PlainRoundedGradient}});
  // Properties are bound to the setters, not the fields, so a value assigned through them also
  // rebuilds the flags or shades and repaints.
  RegisterClassInfo<TQuickLabel, TQuickGraphicControl>("TQuickLabel")
      .Property<&TQuickLabel::SetStyle>("Style")
      .Property<&TQuickLabel::SetAlignment>("Alignment")
      .Property<&TQuickLabel::SetLayout>("Layout")
      .Property<&TQuickLabel::SetOptions>("Options")
      .Object<&TQuickLabel::QuickFont>("QuickFont");
  RegisterClassInfo<TVectorBevel, TQuickGraphicControl>("TVectorBevel").Property<&TVectorBevel::SetStyle>("Style");
  RegisterClassInfo<TQuickBorderedControl, TExtraQuickCustomControl>("TQuickBorderedControl")
      .Property<&TQuickBorderedControl::SetBorderStyle>("BorderStyle")
      .Property<&TQuickBorderedControl::SetBevelDepth>("BevelDepth");
  return true;
}
