/*
 * Draws and runs two kinds of button: check boxes whose indicator is painted rather than taken
 * from a bitmap, and a button that acts on the form owning it. A check box keeps its state in the
 * inherited Down flag, and the indicator's look comes from the inherited FX level, so painting
 * holds no state of its own. DrawGlyph sends each style to one of three painters, which lay down
 * plain antialiased shapes first and gradients after them. The system button runs its command from
 * Click, while its mouse handlers add a double click, a right click and a fresh hover test.
 * CheckBoxes_Init publishes the properties through the same setters that code uses.
 */
#include "controls/check_boxes.h"

#include <algorithm>
#include <cmath>

#include "graphics/dib_draw.h"
#include "graphics/quick_font.h"
#include "gui/custom_frame_form.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "vcl/forms.h"
#include "vcl/typinfo.h"
#include "win/input.h"
#include "win/messages.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// ---------------------------------------------------------------------------
// TQuickCheckBox

TQuickCheckBox::TQuickCheckBox(TComponent* AOwner) : TCustomQuickBtn(AOwner) {
  SetStyle(FS_Plain);
  SetTextAlign(ttaBitmapRight);
  SetSpacing(4);
  SetPopupAlign(Popup_Normal);
}

void TQuickCheckBox::SetDown(bool Value) {
  TCustomQuickBtn::SetDown(Value);
  // Comes after the inherited change because it works from the new Down state. SetChecked also
  // ends here, so both ways of toggling keep Value in step.
  FollowDown();
}

// ---------------------------------------------------------------------------
// TVectorCheckBox

TVectorCheckBox::TVectorCheckBox(TComponent* AOwner) : TQuickCheckBox(AOwner) {
  StoreStyle(FS_VectorTransparent);
  SetExtraColor(clNoColor);
  SetOptions(Options() + tbTransparent);
  SetTransparent(true);
}

void TVectorCheckBox::SetCheckSize(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FCheckSize = Value;
  UpdateCheckSize();
}

void TVectorCheckBox::SetCheckStyle(TVectorCheckBoxCheckStyle Value) {
  ZT_ASSERT_GUI();
  FCheckStyle = Value;
  Invalidate();
}

void TVectorCheckBox::SetCheckOffColor(TWinColor Value) {
  ZT_ASSERT_GUI();
  FCheckOffColor = Value;
  Invalidate();
}

void TVectorCheckBox::SetCheckOnColor(TWinColor Value) {
  ZT_ASSERT_GUI();
  FCheckOnColor = Value;
  Invalidate();
}

void TVectorCheckBox::SetCheckGlossColor(TWinColor Value) {
  ZT_ASSERT_GUI();
  FCheckGlossColor = Value;
  Invalidate();
}

void TVectorCheckBox::UpdateCheckSize() {
  ZT_ASSERT_GUI();
  int s = FCheckSize;
  // Automatic size: the font's odd height, at least a quarter of the control's height and at most
  // all of it. With Height 20, a font height of 13 gives 13, and one of 25 is cut to 20.
  if (s == 0) s = std::min(Height(), std::max(Height() / 4, QuickFont()->GetOddHeight(1)));
  SetGlyphSize(s, s);
  Invalidate();
}

void TVectorCheckBox::Loaded() {
  // The glyph cell belongs to the painted indicator, so a loaded bitmap goes first. The size is
  // worked out last, when the loaded height and font are in place.
  DropGlyph();
  TQuickCheckBox::Loaded();
  UpdateCheckSize();
}

void TVectorCheckBox::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  // Equal terms change nothing, and a zero D would be a division by zero.
  if (M == D || D == 0) return;
  TQuickCheckBox::ChangeScale(M, D);
  // Runs after the inherited scaling, as the automatic size depends on the control's height. A
  // fixed 16 scaled by 144/96 becomes 24; an automatic 0 stays 0 and is worked out afresh below.
  FCheckSize = MulDiv(FCheckSize, M, D);
  UpdateCheckSize();
}

void TVectorCheckBox::DrawGlyph(const RECT& Rect) {
  TDIB* dib = QuickCanvasDIB(this);
  // With no DIB behind the canvas, or an empty glyph cell, nothing is painted.
  if (!dib || GlyphHeight() <= 0) return;
  switch (FCheckStyle) {
    case VCS_Flat:
    case VCS_FlatRound: DrawFlat(dib, Rect); break;
    case VCS_RectangleLed:
    case VCS_RectangleLedVert: DrawBar(dib, Rect); break;
    // The round LEDs and Brundel land here, as would a style added without a case of its own.
    default: DrawLed(dib, Rect); break;
  }
}

void TVectorCheckBox::DrawLed(TDIB* DIB, const RECT& Rect) {
  const TDispMetrics* dm = GetDispMetrics(this);
  IVectorRenderer* vr = DIB->GetRenderer();
  const double cx = (Rect.left + Rect.right) * 0.5, cy = (Rect.top + Rect.bottom) * 0.5;
  // The DIB's own fills count from pixel centres, the vector renderer from pixel edges, hence the
  // half pixel between the two sets of coordinates. A cell from 0 to 13 has cx 6.5 and dx 6.
  const float dx = static_cast<float>(cx - 0.5), dy = static_cast<float>(cy - 0.5);
  const double f = GetFXLevel();
  // A blend weight out of 256: an FX level of 12288 gives 256, the full on colour.
  const int w = FXLevel() / 48;
  // The radius comes from the glyph height, not from Rect, which supplies only the centre. The
  // flat and bar painters measure Rect instead.
  const double R = GlyphHeight() * 0.5;
  // The ring is about a seventh of the diameter, at least 2 pixels, but capped at three single
  // line widths. For a 13 pixel glyph, 13/7 rounds to 2, so rIn below is 4.5.
  const double ring = std::min(3.0 * dm->FLineWidthSingle, std::max(2.0, std::nearbyint(R * 2 / 7)));
  // The colour runs from the off colour at level 0 to the on colour at full.
  const TWinColor C = BlendColors(FCheckOnColor, FCheckOffColor, w);
  // The unlit end of the gloss is the off colour lightened by its own luminance, so a darker off
  // colour gets a fainter shine.
  const TWinColor G = BlendColors(FCheckGlossColor, LightenColor(FCheckOffColor, ColorLuminance(FCheckOffColor)), w);
  auto disc = [&](double Inner, double Radius, TWinColor Color, double Opacity) {
    DIB->FillCircleAA(dx, dy, static_cast<float>(Inner), static_cast<float>(Radius), WinColorToPixel(Color),
                      static_cast<float>(Opacity));
  };
  const double g = std::max(ring * 0.5 + 0.25, 1.5);
  const bool brundel = FCheckStyle == VCS_Brundel;
  const double rIn = R - ring;
  // With R 6.5 and ring 2, t runs from 4.5 at weight 0 through 5.5 at 128 to 6.5 at 256.
  const double t = brundel ? rIn + ring * (w / 256.0) : rIn;  // the Brundel LED grows with the level
  const bool extra = ExtraColor() != clNoColor && !brundel && FCheckStyle == VCS_RoundLed;
  const double darkOuter = FCheckStyle == VCS_RoundLed3 ? rIn + 0.3 : R + 1 - g;
  if (extra) {
    // The extra colour replaces the dark ring, the base disc and the white rim together; only the
    // gradients further down are added to it.
    disc(t - 0.60710678118, R + 1 - g, ExtraColor(), 0.8);
  } else {
    // The dark ring starts a little inside t and the opaque disc after it ends just outside t, so
    // their overlap hides the seam. Swapping the two would let the ring show over the disc.
    disc(t - 0.60710678118, darkOuter, LightenColor(C, -176), 0.8);
    disc(0, t + 0.1, LightenColor(C, -8), 1);
    if (FCheckStyle == VCS_RoundLed3)
      disc(R + 0.7 - g, R + 1, 0x000000, 0.3);
    else
      disc(R + 0.5 - g, R + 0.5, 0xFFFFFF, 0.3);
    if (brundel) {
      // A faint halo outside the glyph's own radius: for a 13 pixel glyph, g is 1.5 and the halo
      // runs from 8.3 to 9.8, against an R of 6.5.
      const double u = R + 1.3 - g + ring;
      disc(u, u + g, 0xFFFFFF, 0.2);
    }
  }
  // Without a vector renderer the discs above are the whole picture.
  if (!vr) return;
  const double r = t - 1;
  // NoStroke holds for the next ellipse or rectangle only.
  if (FCheckStyle == VCS_RoundLed2) {
    const TWinColor light = LightenColor(C, RoundInt(f * 160) + 64);
    const double r2 = r - 0.22;
    vr->LinearGradient(cx, cy - r, cx, cy + r - 0.22, vtFill);
    DIB->SetGradient2(ColorWithAlpha(C), ColorWithAlpha(light), 1.0f, 0, vtFill);
    vr->NoStroke();
    vr->Ellipse(cx, cy, 0.95 * r2, r2);
    // The gloss: a crescent along the top.
    const double tt = std::max(R / 7, 1.0);
    // The outer arc runs left to right over the top, the line steps in by tt, and a smaller arc
    // with the opposite sweep returns, which leaves an open-bottomed band. Its gradient fades to
    // nothing at the centre line.
    vr->BeginPath();
    vr->MoveTo(cx - r, cy);
    vr->ArcTo(r, r, 0, false, true, cx + r, cy);
    vr->LineTo(cx + r - tt, cy);
    vr->ArcTo(r - tt, r - tt, 0, false, false, cx - r + tt, cy);
    vr->ClosePath();
    vr->LinearGradient(cx, cy - r, cx, cy, vtFill);
    DIB->SetGradient2(ColorWithAlpha(light), ColorWithAlpha(light, 0), 1.0f, 0, vtFill);
    vr->DrawPath(vdFill);
    return;
  }
  // The body, then its highlight.
  vr->RadialGradientEx(cx, cy + r + 0.5, 2 * r, 0, 1.0, vtFill);
  DIB->SetGradient2(ColorWithAlpha(C), ColorWithAlpha(G), 1.4f, 0, vtFill);
  vr->NoStroke();
  vr->Ellipse(cx, cy, 0.95 * r, r);
  // Lowering the centre by d and shortening the radius by d keeps the bottom edge at cy + rh and
  // drops the top by 2d. With r 3.5, rh is 3.28 and d is 0.5, so the highlight reaches from cy -
  // 2.28 to cy + 3.28.
  const double rh = r - 0.22, d = std::max(0.065 * rh, 0.5);
  vr->RadialGradientEx(cx, cy - rh + 0.5, 2 * rh, 0, 1.4, vtFill);
  DIB->SetGradient2(ColorWithAlpha(C), ColorWithAlpha(G), 0.1f, 0, vtFill);
  vr->NoStroke();
  vr->Ellipse(cx, cy + d, 0.95 * rh, rh - d);
  if (brundel) {
    const double cw = GlyphWidth(), ch = GlyphHeight();
    // The upright bar is filled at weight w, so it is absent at level 0 and solid at 256.
    DIB->FillRectAA(static_cast<float>(cx - 0.5 - 0.1 * cw + 0.5), static_cast<float>(cy - 0.5 - 0.3 * ch + 0.5),
                    static_cast<float>(cx - 0.5 + 0.1 * cw), static_cast<float>(cy - 0.5 + 0.3 * ch),
                    WinColorToPixel(FCheckOffColor), w, 2);
  }
}

void TVectorCheckBox::DrawFlat(TDIB* DIB, const RECT& Rect) {
  IVectorRenderer* vr = DIB->GetRenderer();
  if (!vr) return;
  const TDispMetrics* dm = GetDispMetrics(this);
  const double f = GetFXLevel();
  const double cx = (Rect.left + Rect.right) * 0.5, cy = (Rect.top + Rect.bottom) * 0.5;
  const double s = std::min(Rect.right - Rect.left, Rect.bottom - Rect.top);
  const double n = std::nearbyint(0.8 * dm->FLineWidthSingle);
  // The outline draws in by up to n pixels as the level rises, which makes room for the turn and
  // the growing dot.
  const double i = -f * n, ai = std::fabs(i);
  if (FCheckStyle == VCS_Flat) {
    TBtnFrameShape shape;
    shape.Left = static_cast<float>(Rect.left + ai);
    shape.Top = static_cast<float>(Rect.top + ai);
    shape.Right = static_cast<float>(Rect.right - ai);
    shape.Bottom = static_cast<float>(Rect.bottom - ai);
    for (int k = 0; k < 4; ++k) {
      // Radii of half the side leave no straight edges. The tension then reshapes the four
      // corners, from 0.5 when off to 1 when fully on.
      shape.RX[k] = (shape.Right - shape.Left) / 2;
      shape.RY[k] = (shape.Bottom - shape.Top) / 2;
      shape.Kind[k] = 1;
      shape.Tension[k] = static_cast<float>(0.5 + 0.5 * f);
    }
    BuildRoundRectPath(DIB, shape);
    // Turning on, the indicator turns into a diamond.
    if (f > 0) DIB->RendererRotateAt(cx, cy, f * kPi / 4, 0, 0);
  } else {
    vr->BeginPath();
    vr->AddEllipse(cx, cy, (Rect.right - Rect.left) / 2.0 + i, (Rect.bottom - Rect.top) / 2.0 + i, 0);
  }
  const double lw = std::max(0.1 * s, 1.2);
  vr->SetLineColor(ColorWithAlpha(BlendColors(FCheckOffColor, FCheckOnColor, RoundInt(192 * f + 64))));
  vr->SetLineWidths(0, lw);
  vr->DrawPath(vdStroke);
  vr->SetRasterMode(vrRound);
  // The rotation must not outlast the outline, or later drawing through this renderer would be
  // turned too.
  DIB->ResetRendererTransform();
  // The dot grows from 80% to 100% of the room inside the outline while its opacity follows f. For
  // s 13, lw 1.3 and n 1, the radius goes from 2.3 to 2.75.
  const double dot = 0.5 + (s - 5 * lw - 2 * n) * 0.5 * (0.8 + 0.2 * f);
  DIB->FillCircleAA(static_cast<float>(cx - 0.5), static_cast<float>(cy - 0.5), 0, static_cast<float>(dot),
                    WinColorToPixel(FCheckOnColor), static_cast<float>(f));
}

void TVectorCheckBox::DrawBar(TDIB* DIB, const RECT& Rect) {
  const TDispMetrics* dm = GetDispMetrics(this);
  const double f = GetFXLevel();
  const int w = FXLevel() / 48;
  const double cx = (Rect.left + Rect.right) * 0.5, cy = (Rect.top + Rect.bottom) * 0.5;
  const TWinColor C = BlendColors(FCheckOnColor, FCheckOffColor, w);
  // The bar takes the middle half of the cell: for a Rect from 0 to 13, top is 3 and bottom 9.5.
  // The vertical style applies the same sums to left and right.
  double l = Rect.left, t = (Rect.top + cy - 0.5) / 2, r = Rect.right, b = (Rect.bottom + cy - 0.5) / 2;
  if (FCheckStyle == VCS_RectangleLedVert) {
    l = (Rect.left + cx - 0.5) / 2;
    r = (Rect.right + cx - 0.5) / 2;
    t = Rect.top;
    b = Rect.bottom;
  }
  auto fill = [&](double Inset, TWinColor Color) {
    DIB->FillRectAA(static_cast<float>(l + Inset), static_cast<float>(t + Inset), static_cast<float>(r - Inset),
                    static_cast<float>(b - Inset), WinColorToPixel(Color), 256, 2);
  };
  const double half = dm->FLineWidthSingle * 0.5;
  // The second fill covers all but a half-line border of the first, which leaves a dark edge. Both
  // remain as the finished bar if there is no renderer.
  fill(0, LightenColor(C, -176));
  fill(half, LightenColor(C, -8));
  IVectorRenderer* vr = DIB->GetRenderer();
  if (!vr) return;
  const double in = 2 * half;
  const TWinColor light = LightenColor(C, RoundInt(f * 160) + 32);
  vr->LinearGradient(l + in, t + in, r - in, b - in, vtFill);
  DIB->SetGradient2(ColorWithAlpha(C), ColorWithAlpha(light), 1.0f, 0, vtFill);
  vr->NoStroke();
  vr->Rectangle(l + in, t + in, r - in, b - in);
  // A second pass over the same area: the light colour at the top fades to transparent, so the
  // diagonal gradient shows through below.
  vr->LinearGradient(l + in, t + in, l + in, b - in, vtFill);
  DIB->SetGradient2(ColorWithAlpha(light), ColorWithAlpha(light, 0), 1.0f, 0, vtFill);
  vr->NoStroke();
  vr->Rectangle(l + in, t + in, r - in, b - in);
}

// ---------------------------------------------------------------------------
// TSysBtn

TSysBtn::TSysBtn(TComponent* AOwner) : TQuickBtn(AOwner) {
  SetStayDown(false);
  // Goes through the setter, since the field's default alone would not set the double-click style.
  SetSysCommand(TSysCommand::scSystemMenu);
}

void TSysBtn::SetSysCommand(TSysCommand Value) {
  ZT_ASSERT_GUI();
  FSysCommand = Value;
  // Without csDoubleClicks a quick second press arrives as an ordinary click, so maximize or
  // captionize can be toggled twice in a row.
  if (Value == TSysCommand::scSystemMenu)
    ControlStyle().Include(csDoubleClicks);
  else
    ControlStyle().Exclude(csDoubleClicks);
}

// Looks at the Owner, not the Parent. It is null if the owner is not a form, and the callers then
// skip their form actions.
TCustomForm* TSysBtn::OwnerForm() const { return dynamic_cast<TCustomForm*>(Owner()); }

void TSysBtn::ExecuteSysCommand() {
  ZT_ASSERT_GUI();
  TCustomForm* form = OwnerForm();
  if (!form) return;
  auto* wp = dynamic_cast<TCustomWPForm*>(form);
  switch (FSysCommand) {
    case TSysCommand::scMinimize:
      if (Application && form->Owner() == Application) Application->Minimize();
      break;
    case TSysCommand::scMaximize:
      if (wp) wp->SetMaximized(!wp->Maximized());
      break;
    case TSysCommand::scCaptionize:
      if (wp) wp->ChangeCaptionized(!wp->Captionized(), true);
      break;
    case TSysCommand::scHelp:
      // Posted, not sent, so help mode starts after the click has been dealt with. The check on
      // the handle avoids creating a window just to post to it.
      if (form->HandleAllocated()) PostMessageW(form->Handle(), WM_SYSCOMMAND, SC_CONTEXTHELP_COMMAND, 0);
      break;
    case TSysCommand::scClose: form->Close(); break;
    case TSysCommand::scModalOk: form->SetModalResult(1); break;
    case TSysCommand::scSystemMenu:
    case TSysCommand::scNone: break;
  }
}

void TSysBtn::Click() {
  ExecuteSysCommand();
  TQuickBtn::Click();
}

void TSysBtn::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && Shift.Contains(ssDouble) && FSysCommand == TSysCommand::scSystemMenu) {
    if (TCustomForm* form = OwnerForm()) form->Close();
    // The inherited press is skipped, even when there is no form to close.
    return;
  }
  TQuickBtn::MouseDown(Button, Shift, X, Y);
}

void TSysBtn::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  auto* wp = dynamic_cast<TCustomWPForm*>(OwnerForm());
  if (Button == mbRight && FSysCommand == TSysCommand::scCaptionize && wp)
    wp->ChangeCaptionized(!wp->Captionized(), false);
  TQuickBtn::MouseUp(Button, Shift, X, Y);
  if (FSysCommand == TSysCommand::scMaximize || FSysCommand == TSysCommand::scCaptionize) {
    // The form changed size under the cursor.
    POINT p{0, 0};
    // If the cursor position can't be read, the button counts as not hovered. This has to follow
    // the inherited release, which works with the old hover state.
    const bool over = GetCursorPos(&p) && PointInRect(ClientRect(), ScreenToClient(p));
    SetMouseOver(over);
    RestartFX();
  }
}

// ---------------------------------------------------------------------------
// Registration

bool CheckBoxes_Init() {
  RegisterEnum<TVectorCheckBoxCheckStyle>("TVectorCheckBoxCheckStyle", {{"VCS_RoundLed", VCS_RoundLed},
                                                                        {"VCS_RoundLed2", VCS_RoundLed2},
                                                                        {"VCS_Flat", VCS_Flat},
                                                                        {"VCS_FlatRound", VCS_FlatRound},
                                                                        {"VCS_RectangleLed", VCS_RectangleLed},
                                                                        {"VCS_RectangleLedVert", VCS_RectangleLedVert},
                                                                        {"VCS_Brundel", VCS_Brundel},
                                                                        {"VCS_RoundLed3", VCS_RoundLed3}});
  RegisterEnum<TSysCommand>("TSysCommand", {{"scNone", TSysCommand::scNone},
                                            {"scSystemMenu", TSysCommand::scSystemMenu},
                                            {"scMinimize", TSysCommand::scMinimize},
                                            {"scMaximize", TSysCommand::scMaximize},
                                            {"scCaptionize", TSysCommand::scCaptionize},
                                            {"scHelp", TSysCommand::scHelp},
                                            {"scClose", TSysCommand::scClose},
                                            {"scModalOk", TSysCommand::scModalOk}});
  // Checked is written through SetChecked, so loading takes the same path as a toggle in code.
  RegisterClassInfo<TQuickCheckBox, TCustomQuickBtn>("TQuickCheckBox").Property<&TQuickCheckBox::SetChecked>("Checked");
  // A loaded CheckSize sizes the glyph at once, perhaps before the font and height have arrived;
  // Loaded repeats the sizing for that reason.
  RegisterClassInfo<TVectorCheckBox, TQuickCheckBox>("TVectorCheckBox")
      .Property<&TVectorCheckBox::SetCheckSize>("CheckSize")
      .Property<&TVectorCheckBox::SetCheckStyle>("CheckStyle")
      .Color<&TVectorCheckBox::SetCheckOffColor>("CheckOffColor")
      .Color<&TVectorCheckBox::SetCheckOnColor>("CheckOnColor")
      .Color<&TVectorCheckBox::SetCheckGlossColor>("CheckGlossColor");
  RegisterClassInfo<TSysBtn, TQuickBtn>("TSysBtn")
      .Property<&TSysBtn::SetSysCommand>("SysCommand")
      .Property<&TSysBtn::SetOptions2>("Options2");
  return true;
}
