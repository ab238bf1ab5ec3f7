/*
 * Shows a form's caption in a title bar, blends its colours with the form's focus and turns mouse
 * drags into moves of the form. The colour and style setters end in UpdateColors, which sets the
 * text colour itself for CS_Sober and otherwise goes on to SetFocusFade, where blending and
 * repainting happen. A left press stores its point in the shared drag state, and later mouse moves
 * read it to place the form. When the owner is a vector form, drags and gestures are handed on
 * instead.
 */
#include "gui/new_caption.h"

#include <cmath>
#include <cstdlib>

#include "graphics/disp_metrics.h"
#include "gui/form_family.h"
#include "gui/quick_input.h"
#include "gui/vector_form.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "vcl/typinfo.h"

namespace {

// The drag of a bar whose form is not a vector form.
struct TCaptionDrag {
  // Held in the bar's own coordinates, which travel with the form, so the difference to a later
  // mouse position is the distance the form still has to move.
  POINT Press{0, 0};
  // Stays false until the cursor has left the threshold around Press, so a click with a slightly
  // unsteady hand does not shift the form.
  bool Moving = false;
};
TCaptionDrag g_drag;

// Text flags and opacity of the bar's caption, as the rasteriser takes them.
constexpr std::uint32_t kTextFlags = 0x8058;
constexpr int kTextOpacity = 272;
// How far the text slides per pixel of font height as the form loses focus.
constexpr double kTextSlide = 0.13636363636363635;
}  // namespace

TNewCaption::TNewCaption(TComponent* AOwner) : TQuickCustomControl(AOwner) {
  EnsureQuickFont();
  ControlStyle().Include(csAcceptsControls);
  SetFlags(QuickFlags() | QF_NoFlicker | QF_OwnCanvasHandle);
  SetHeight(20);
  SetAlign(alTop);
  UpdateColors();
  // Two separate casts: an owner that is any control lends its caption, while only an unpainted
  // form also records the bar.
  if (auto* form = dynamic_cast<TControl*>(AOwner)) SetCaption(form->Caption());
  if (auto* form = dynamic_cast<TUnpaintedWPForm*>(AOwner)) form->SetCaptionBar(this);
}

TNewCaption::~TNewCaption() {
  // The form may have been given another bar since, so its record is cleared only while it still
  // names this one.
  if (auto* form = dynamic_cast<TUnpaintedWPForm*>(Owner()); form && form->CaptionBar() == this)
    form->SetCaptionBar(nullptr);
}

void TNewCaption::SetActiveColor(TColor Value) {
  FActiveColor = Value;
  UpdateColors();
}

void TNewCaption::SetInactiveColor(TColor Value) {
  FInactiveColor = Value;
  UpdateColors();
}

void TNewCaption::SetTextActiveColor(TColor Value) {
  FTextActiveColor = Value;
  UpdateColors();
}

void TNewCaption::SetTextInactiveColor(TColor Value) {
  FTextInactiveColor = Value;
  UpdateColors();
}

void TNewCaption::SetTextLeft(int Value) {
  if (Value == FTextLeft) return;
  FTextLeft = Value;
  Invalidate();
}

void TNewCaption::SetTextTop(int Value) {
  if (Value == FTextTop) return;
  FTextTop = Value;
  Invalidate();
}

void TNewCaption::SetStyle(TNewCaptionStyle Value) {
  ZT_ASSERT_GUI();
  FStyle = Value;
  SetTransparent(Value == CS_Sober);
  if (Value == CS_Sober)
    if (auto* form = dynamic_cast<TUnpaintedWPForm*>(Owner())) {
      // These assignments replace the stored background colours, so a later change to another
      // style goes on with the form's colour until the setters are called again.
      FActiveColor = form->Color();
      FInactiveColor = form->Color();
    }
  UpdateColors();
}

// With CS_Sober the fade value and the opacity stay as they are. In the other styles the fade
// jumps straight to 1 or 0, and an owner that is not a custom form counts as inactive.
void TNewCaption::UpdateColors() {
  if (FStyle == CS_Sober) {
    QuickFont()->SetColor(ColorToRGB(FTextActiveColor));
    return;
  }
  auto* form = dynamic_cast<TCustomForm*>(Owner());
  SetFocusFade(form && form->Active() ? 1.0f : 0.0f);
}

void TNewCaption::SetFocusFade(float Value) {
  ZT_ASSERT_GUI();
  FFocusFade = Value;
  if (FStyle == CS_Sober) {
    // A fade of 0 gives 128, 0.5 gives 192 and 1 gives 256.
    SetPaintAlpha(this, 128 + RoundInt(std::fabs(Value) * 128.0));
  } else {
    // The weight is the active colour's share of 256: a fade of 0.25 gives 64, a quarter active
    // and three quarters inactive.
    const int w = RoundInt(Value * 256.0);
    // Paint fills the background from Color() in CS_Normal alone, so the other styles leave that
    // property untouched.
    if (FStyle == CS_Normal)
      SetColor(static_cast<TColor>(BlendColors(ColorToRGB(FActiveColor), ColorToRGB(FInactiveColor), w)));
    QuickFont()->SetColor(BlendColors(ColorToRGB(FTextActiveColor), ColorToRGB(FTextInactiveColor), w));
  }
  // A sober bar whose text does not slide changes in opacity only, and SetPaintAlpha has already
  // invalidated it if the opacity differs.
  if (!(FStyle == CS_Sober && FOptions.Contains(NC_NoTextAnim))) Invalidate();
}

void TNewCaption::Loaded() {
  TQuickCustomControl::Loaded();
  if (QuickFont()->Name().empty()) QuickFont()->SetName("P_TitleBar");
  UpdateColors();
  Touch().SetInteractiveGestureOptions(TInteractiveGestureOptions{});
  Touch().SetInteractiveGestures(TInteractiveGestures{igPan, igTwoFingerTap});
  Touch().SetTabletOptions(TTabletOptions{toPressAndHold});
}

void TNewCaption::Paint() {
  TQuickControlCanvasEx* canvas = QuickCanvasOf(this);
  TDIB* dib = canvas ? canvas->DIB : nullptr;
  // Without a bitmap to draw on, the method ends here and OnPaint is not called either.
  if (!dib) return;
  TQuickFont* font = QuickFont();
  switch (FStyle) {
    case CS_Normal: {
      RECT clip{};
      dib->GetClipRect(clip);
      dib->FillRectAlpha(clip, WinColorToPixel(ColorToRGB(Color())), 256);
      // The "| 1" makes the bottom edge odd: top 0 and height 20 give 21, and height 21 stays 21.
      TQFBox box{static_cast<double>(FTextLeft), static_cast<double>(FTextTop),
                 static_cast<double>(Width() - FTextRightGap), static_cast<double>((FTextTop + Height()) | 1)};
      dib->DrawText(font, Caption(), box, kTextFlags, font->GetColorARGB(), kTextOpacity);
      break;
    }
    case CS_Sober:
    case CS_SoberAlt: {
      TQFBox box{static_cast<double>(FTextLeft), static_cast<double>(FTextTop),
                 static_cast<double>(Width() - FTextRightGap), static_cast<double>(FTextTop + Height())};
      if (!FOptions.Contains(NC_NoTextAnim)) {
        // The text slides left as the form loses the focus.
        const double shift = (static_cast<double>(FFocusFade) - 1.0) * font->Height() * kTextSlide;
        // Both edges move together, so the text box keeps its width. With a font height of 22 the
        // shift is -3 pixels at fade 0 and nothing at fade 1.
        box.Left += shift;
        box.Right += shift;
      }
      dib->DrawText(font, Caption(), box, kTextFlags, font->GetColorARGB(), kTextOpacity);
      break;
    }
    case CS_OwnerDraw: break;
  }
  if (OnPaint) OnPaint(this);
}

void TNewCaption::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  if (D != 0) {
    // Integer arithmetic drops the fraction: an inset of 20 scaled by 120/96 becomes 25, and one
    // of 7 becomes 8.
    FTextLeft = FTextLeft * M / D;
    FTextTop = FTextTop * M / D;
    FTextRightGap = FTextRightGap * M / D;
  }
  TQuickCustomControl::ChangeScale(M, D);
}

void TNewCaption::WndProc(TMessage& Message) {
  if (Message.Msg == CM_TEXTCHANGED) {
    TQuickCustomControl::WndProc(Message);
    // Covers the space between the insets plus one pixel on each side, at full height, so buttons
    // within the right gap need no repaint.
    if (Parent() && Parent()->Visible()) InvalidateRect(RECT{FTextLeft - 1, 0, Width() - FTextRightGap + 1, Height()});
    return;
  }
  TQuickCustomControl::WndProc(Message);
}

void TNewCaption::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The second press of a double click starts no drag, since DblClick may change the form's
  // maximized state at that moment.
  if (Button == mbLeft && FEasyMove && !Shift.Contains(ssDouble)) {
    if (auto* form = dynamic_cast<TVectorForm*>(Owner()))
      form->BeginMoveSize(this, Shift, X, Y, 0);
    else
      BeginCaptionDrag(X, Y);
  }
  TQuickCustomControl::MouseDown(Button, Shift, X, Y);
}

void TNewCaption::MouseMove(TShiftState Shift, int X, int Y) {
  if (FEasyMove && !dynamic_cast<TVectorForm*>(Owner()))
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) DragFormByCaption(form, this, Shift, X, Y);
  TQuickCustomControl::MouseMove(Shift, X, Y);
}

void TNewCaption::DblClick() {
  // A maximum of 8192 or more in both directions counts as unlimited; a form limited to 800 by 600
  // ignores the double click.
  if (auto* form = dynamic_cast<TUnpaintedWPForm*>(Owner());
      form && form->MinMax().right >= 8192 && form->MinMax().bottom >= 8192)
    form->SetMaximized(!form->Maximized());
  TQuickCustomControl::DblClick();
}

void TNewCaption::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  if (dynamic_cast<TVectorForm*>(Owner())) {
    ForwardCaptionGesture(this, EventInfo, Handled);
    return;
  }
  TQuickCustomControl::DoGesture(EventInfo, Handled);
}

void BeginCaptionDrag(int X, int Y) {
  g_drag.Press = POINT{X, Y};
  g_drag.Moving = false;
}

void DragFormByCaption(TCustomForm* Form, TControl* Bar, TShiftState Shift, int X, int Y) {
  ZT_ASSERT_GUI();
  if (!Shift.Contains(ssLeft) || !Bar->MouseCapture() || Form->WindowState() != wsNormal) return;
  if (!g_drag.Moving) {
    // The move that passes the threshold only sets the flag; the form first shifts on the move
    // after it.
    if (std::abs(X - g_drag.Press.x) >= DragThreshold || std::abs(Y - g_drag.Press.y) >= DragThreshold)
      g_drag.Moving = true;
    return;
  }
  // Brings the pressed point back under the cursor: pressed at 50 and now at 60, with the form's
  // left at 100, the form goes to 110 and the cursor reads 50 in the bar again.
  POINT p{X + Form->Left() - g_drag.Press.x, Y + Form->Top() - g_drag.Press.y};
  if (auto* wp = dynamic_cast<TCustomWPForm*>(Form)) SnapFormPosition(wp, p);
  Form->SetBounds(p.x, p.y, Form->Width(), Form->Height());
}

namespace {
TQuickFont* QuickFontOf(TNewCaption& C) { return C.QuickFont(); }
}  // namespace

bool NewCaption_Init() {
  ZT_ASSERT_GUI();
  // Both enum types are registered ahead of the class whose Options and Style properties use them.
  RegisterEnum<TNewCaptionOption>("TNewCaptionOption", {{"NC_NoTextAnim", NC_NoTextAnim}});
  RegisterEnum<TNewCaptionStyle>("TNewCaptionStyle", {{"CS_Normal", CS_Normal},
                                                      {"CS_OwnerDraw", CS_OwnerDraw},
                                                      {"CS_Sober", CS_Sober},
                                                      {"CS_SoberAlt", CS_SoberAlt}});
  RegisterClassInfo<TNewCaption, TQuickCustomControl>("TNewCaption")
      .Color<&TNewCaption::SetActiveColor>("ActiveColor")
      .Color<&TNewCaption::SetInactiveColor>("InactiveColor")
      .Color<&TNewCaption::SetTextActiveColor>("TextActiveColor")
      .Color<&TNewCaption::SetTextInactiveColor>("TextInactiveColor")
      .Property<&TNewCaption::SetOptions>("Options")
      .Property<&TNewCaption::SetEasyMove>("EasyMove")
      .Property<&TNewCaption::SetStyle>("Style")
      .Property<&TNewCaption::SetTextLeft>("TextLeft")
      .Property<&TNewCaption::SetTextTop>("TextTop")
      .Property<&TNewCaption::SetTextRightGap>("TextRightGap")
      .Object<&QuickFontOf>("QuickFont")
      .Property<&TNewCaption::OnPaint>("OnPaint");
  return true;
}
