/*
 * Runs a form whose frame lies inside its own client area, so moving, sizing, border painting and
 * focus effects are done here rather than by the system. WndProc gives the whole window to the
 * client area, and mouse and pan input then passes through BeginMoveSize, MoveSizeTo and
 * EndMoveSize, which share the drag zone and the grab offset. Window messages and drags start a
 * timer callback that steps the highlight, focus and intro values, and Paint turns these into
 * colours and gradients. Border changes meet in UpdateNCBorder, which realigns children, padding,
 * caption and glass. The child variant activates itself on focus; the glass variant paints a plain
 * background scaled by an opacity.
 */
#include "gui/vector_form.h"

#include <algorithm>
#include <cmath>

#include "graphics/disp_metrics.h"
#include "graphics/gui_settings.h"
#include "gui/new_caption.h"
#include "gui/quick_controls.h"
#include "gui/quick_input.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "runtime/vista_util.h"
#include "runtime/win_tools.h"
#include "vcl/typinfo.h"
#include "win/windowing.h"

// Columns follow the struct's order: border, caption margins, Sizable, frame-off border. Row 3
// therefore means a border of 7 on each side, caption margins of -5 and -4 that reach over it, and
// a frozen size.
const TVectorStyleMetrics VectorStyleMetrics[6] = {
    {0, 0, 0, 0, 0, 0, 0},   {1, 1, 2, 2, 0, 0, 0},   {4, 4, -2, -2, 0, 0, 0},
    {7, 7, -5, -4, 0, 0, 0}, {6, 6, -2, -2, 1, 0, 0}, {6, 6, -2, -2, 1, 4, 4},
};

namespace {

// ln(0.01): after a time constant the distance to the target is 1 %.
constexpr double kLnOnePercent = -4.605170185988091;
// Rise and fall time constants (ms) of the border highlight (0) and the
// focus (1).
constexpr double kRise[2] = {200, 300};
// Falling takes longer than rising: the highlight is within 1 % of full after 200 ms but needs 300
// ms to fade as far, the focus 300 ms against 600 ms.
constexpr double kFall[2] = {300, 600};
// How far from its end a value counts as settled.
constexpr double kSettle = 1.0 / 4096.0;
// The intro sweep: a full ramp in 900 ms.
constexpr double kIntroPerMs = 0.0011111111111111111;
// The pen and touch services a drag on the border bands must not trigger.
constexpr LRESULT kBorderTabletStatus = 0x198319;

// The cursor of each drag zone (index zone + 2; -2 and 0 the default).
TCursor ZoneCursor(int Zone) {
  // Opposite corners share a diagonal cursor. Values outside 1..8, such as the 254 that -2 becomes
  // when masked with 255, fall to the default.
  switch (Zone) {
    case 1:
    case 2: return crSizeWE;
    case 3:
    case 6: return crSizeNS;
    case 4:
    case 8: return crSizeNWSE;
    case 5:
    case 7: return crSizeNESW;
    default: return crDefault;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TVectorForm

TVectorForm::TVectorForm(TComponent* AOwner) : TUnpaintedWPForm(AOwner) {}

// The animation timer's callback is bound to this object's address, so it must be gone before the
// object is, or a later tick would run on a destroyed form.
TVectorForm::~TVectorForm() { RemoveAnimCallbacksOf(this); }

// The base runs first because the per-clip flag is added to the flags it leaves behind. The effect
// colours are derived here as well, so that they match Color before a CM_COLORCHANGED arrives.
void TVectorForm::InitializeForm() {
  TUnpaintedWPForm::InitializeForm();
  SetFlags(QuickFlags() | QF_PerClipRect);
  FFocusColorDelta = 4;
  FIntroRamp = 1;
  SetPixelsPerInch(96);
  FDragZone = -2;
  Touch().SetParentTabletOptions(false);
  Touch().SetInteractiveGestures(TInteractiveGestures{});
  Touch().SetInteractiveGestureOptions(TInteractiveGestureOptions{});
  UpdateEffectColors();
}

bool TVectorForm::Destroying() const { return ComponentState().Contains(TComponentStateFlag::csDestroying); }

void TVectorForm::CreateParams(TCreateParams& Params) {
  TUnpaintedWPForm::CreateParams(Params);
  // The frame and the grip are drawn relative to the right and bottom edges, so a size change has
  // to repaint the whole client area, not just the newly exposed strip.
  Params.ClassStyle |= CS_HREDRAW | CS_VREDRAW;
  // With a class cursor, Windows would put it back on mouse moves and undo what SetZoneCursor sets
  // over the border bands.
  Params.ClassCursor = nullptr;
}

// UpdateNCBorder stops early while there is no window handle, so the content offset, padding and
// glass frame get their values here once the window exists.
void TVectorForm::CreateWnd() {
  TUnpaintedWPForm::CreateWnd();
  UpdateNCBorder(FrameOn());
}

void TVectorForm::SetStyle(TVectorFormStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  InvalidateAll();
}

void TVectorForm::ApplyStyleMetrics(int Row) {
  ZT_ASSERT_GUI();
  if (Row < 0 || Row > 5) return;
  const TVectorStyleMetrics& q = VectorStyleMetrics[Row];
  // Table values are for 96 pixels per inch. Row 5 at scale 1 gives maximized caption margins of
  // -4 and -4, which become -2 and -3 when a maximized border is kept, because 2 and 1 are added.
  const double s = GetDispMetrics(this)->ScaleF(1);
  FCaptionMargins = POINT{RoundInt(q.CaptionLR * s), RoundInt(q.CaptionTop * s)};
  const int offLR = RoundInt(q.FrameOffLR * s), offTB = RoundInt(q.FrameOffTB * s);
  FFrameOffBorder = RECT{offLR, offTB, offLR, offTB};
  FMaxCaptionMargins = POINT{-offLR, -offTB};
  if (!Options().Contains(wpNoMaximizedBorder)) {
    FMaxCaptionMargins.x += RoundInt(s * 2);
    FMaxCaptionMargins.y += RoundInt(s);
  }
  const int lr = RoundInt(q.BorderLR * s), tb = RoundInt(q.BorderTB * s);
  // The caption margins must be set before this call: with a window it runs UpdateNCBorder, which
  // reads them to place the children and the caption bar.
  SetWindowBorder(RECT{lr, tb, lr, tb});
  if (q.Sizable)
    ResetMinMax();
  else
    FreezeMinMax();
}

RECT TVectorForm::ClientRect() const { return RECT{0, 0, Width(), Height()}; }

RECT TVectorForm::GetContentRect() const {
  const RECT& nc = NCBorder();
  return RECT{nc.left, nc.top, Width() - nc.right, Height() - nc.bottom};
}

// Compares the content offset before and after the border change and moves the children by the
// difference. If the border goes from 0 to 7 on a form without a caption bar, they shift by 7 in
// both directions. Calling it again with nothing changed moves nothing, as the offset is stored.
void TVectorForm::UpdateNCBorder(bool FrameOn) {
  const POINT old = FContentOffset;
  TUnpaintedWPForm::UpdateNCBorder(FrameOn);
  if (!HandleAllocated()) return;
  const RECT nc = NCBorder();
  const POINT margins = IsPlacementMaximized() ? FMaxCaptionMargins : FCaptionMargins;
  FContentOffset = POINT{nc.left, nc.top + (CaptionBar() ? margins.y : 0)};
  TMargins& padding = Padding();
  const bool newPadding = padding.Left() != nc.left || padding.Top() != nc.top || padding.Right() != nc.right ||
                          padding.Bottom() != nc.bottom;
  // Alignment is held back while children move and margins change, so that one Realign with the
  // new padding settles the layout. The same condition guards EnableAlign below; the two must stay
  // paired.
  if (newPadding) DisableAlign();
  if ((FContentOffset.x != old.x || FContentOffset.y != old.y) && !IsScaling())
    MoveScrollableChildren(this, FContentOffset.x - old.x, FContentOffset.y - old.y,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (TControl* caption = CaptionBarControl()) caption->Margins().SetMargins(margins.x, margins.y, margins.x, 0);
  if (newPadding) {
    padding.SetMargins(nc.left, nc.top, nc.right, nc.bottom);
    EnableAlign();
    Realign();
  }
  // Comes last because the glass margins are read from the new border and the caption bar's
  // position.
  UpdateGlassFrame(false);
}

// Changes the border while keeping the content area, measured from the caption bar's top, where it
// was. Auto-size is switched off meanwhile so it can't resize the form halfway, and is restored at
// the end.
void TVectorForm::SetWindowBorder(const RECT& Border) {
  ZT_ASSERT_GUI();
  const bool autoSize = AutoSize();
  SetAutoSize(false);
  TBounds b{};
  GetNormalContentBounds(b);
  // With a caption bar the content counts from the bar's top.
  auto captionOffset = [this] {
    TControl* caption = CaptionBarControl();
    return caption ? caption->Top() - NCBorder().top : 0;
  };
  const int before = captionOffset();
  // Example: Y 100 and H 300 with the bar 2 above the content start (offset -2) become 98 and 302.
  // If the new offset is -4, the bounds are set to 102 and 298, so the bar's top is again at 98.
  b.Y += before;
  b.H -= before;
  StoreWindowBorder(Border);
  if (HandleAllocated())
    UpdateNCBorder(FrameOn());
  else
    HandleNeeded();
  if (!IsScaling()) {
    const int after = captionOffset();
    SetNormalContentBounds(b.X, b.Y - after, b.W, b.H + after);
  }
  SetAutoSize(autoSize);
}

// During a drag the bounds are in flux, so they are not recorded as the restore size. EndMoveSize
// calls the base version directly for the final size.
void TVectorForm::SaveRestoreSize() {
  if (FDragZone == -2) TUnpaintedWPForm::SaveRestoreSize();
}

void TVectorForm::SetMaximized(bool Value) {
  // Setting the ramp to its end stops a running shine, so it does not sweep across a frame that is
  // changing its shape.
  FIntroRamp = 1;
  TUnpaintedWPForm::SetMaximized(Value);
}

void TVectorForm::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  if (M == D || D == 0) return;
  // The margins are scaled from their current values by M/D, before the base call, so that layout
  // done there sees the new ones. From 96 to 144, a margin of -4 becomes -6.
  SetPixelsPerInch(MulDiv(PixelsPerInch(), M, D));
  FCaptionMargins = POINT{MulDiv(FCaptionMargins.x, M, D), MulDiv(FCaptionMargins.y, M, D)};
  FMaxCaptionMargins = POINT{MulDiv(FMaxCaptionMargins.x, M, D), MulDiv(FMaxCaptionMargins.y, M, D)};
  TUnpaintedWPForm::ChangeScale(M, D);
}

// Both colours keep the hue of Color but fix the lightness and raise the saturation to a minimum,
// so the effects stay visible on a pale or dull form colour.
void TVectorForm::UpdateEffectColors() {
  float h = 0, l = 0, s = 0;
  ColorToHLS(ColorToRGB(Color()), h, l, s);
  FHoverColor = WinColorToPixel(HLSToColor(h, 0.7f, std::max(s, 0.9f)));
  FIntroColor = HLSToColor(h, 0.8f, std::max(s, 0.8f)) | 0xFF000000u;
}

TWinColor TVectorForm::GetBackColor() const {
  // At focus 1 the colour is unchanged; at 0 with a delta of 4 the argument is +4, at 0.5 it is
  // +2.
  return LightenColor(ColorToRGB(Color()), -RoundInt((static_cast<double>(FFocus) - 1.0) * FFocusColorDelta));
}

void TVectorForm::GetFocusColor(TWinColor& Color, int& Alpha) const {
  // (base, span) of the alpha without and with an extended glass frame.
  static constexpr int kAlpha[2][2] = {{256, 0}, {250, 8}};
  const int* pair = kAlpha[FGlassState & 1];
  Color = GetBackColor();
  // With extended glass the alpha is 250 when active and 242 when inactive; without it the span is
  // 0 and the alpha stays 256.
  Alpha = pair[0] + RoundInt((static_cast<double>(FFocus) - 1.0) * pair[1]);
}

// ---- Drag zones and dragging

int TVectorForm::GetSizeZone(int X, int Y) {
  const RECT& nc = NCBorder();
  if (IsSizable() && !IsZeroRect(nc)) {
    const RECT& wb = WindowBorder();
    const POINT p{X - wb.left, Y - wb.top};
    const RECT inner{0, 0, Width() - wb.left - wb.right, Height() - wb.top - wb.bottom};
    if (!PointInRect(inner, p)) {
      // Corners reach 12 scaled pixels along the edges, but at most a quarter of the inner size,
      // so a small form keeps room for its plain edges.
      const int g = GetDispMetrics(this)->Scale(12);
      const int h = std::min<int>(inner.bottom / 4, g), m = std::min<int>(inner.right / 4, g);
      const RECT& mm = MinMax();
      int zone = 0;
      // An axis whose minimum equals its maximum can't be sized, so its edges add nothing. If
      // neither axis contributes, the band yields 0 and acts as a move.
      if (mm.left != mm.right) zone = p.x >= inner.right - m ? 2 : p.x < m ? 1 : 0;
      if (mm.top != mm.bottom) {
        if (p.y >= inner.bottom - h)
          zone += 6;
        else if (p.y < h)
          zone += 3;
      }
      // The flag is kept apart from the zone number: BeginMoveSize uses it to end the captionized
      // state instead of sizing, and other users mask it off with 255.
      if (p.x >= inner.right - m && p.y >= inner.bottom - h) zone |= 0x100;
      return zone;
    }
  }
  return Options().Contains(wpNoMoveFromClient) ? -2 : 0;
}

void TVectorForm::SetZoneCursor(int Zone) {
  if (Screen) ::SetCursor(Screen->Cursors(ZoneCursor(Zone)));
}

void TVectorForm::BeginMoveSize(TControl* Control, TShiftState Shift, int X, int Y, int Zone) {
  ZT_ASSERT_GUI();
  if (FDragZone >= -1) {
    // One drag at a time: the other control lets the mouse go.
    if (Control != this) ReleaseCapture();
    return;
  }
  const POINT p = Control->ClientToScreen(POINT{X, Y});
  FDragZone = Zone & 255;
  if ((Zone & 0x100) && Captionized()) {
    ChangeCaptionized(false, false);
    FDragZone = -2;
  }
  if (FDragZone >= 1 && FDragZone <= 8) {
    if (IsSizable() && !IsZeroRect(NCBorder())) {
      // Stores the distance from the grabbed edge, not just from the top-left corner. For a form
      // at x 100 with width 400 grabbed on the right at 498, the offset is -2; with the mouse at
      // 520, MoveSizeTo gets 522 as the new right edge.
      FDragStart = POINT{p.x - Left(), p.y - Top()};
      if (ZoneMovesRight(FDragZone)) FDragStart.x -= Width();
      if (ZoneMovesBottom(FDragZone)) FDragStart.y -= Height();
      SetZoneCursor(FDragZone);
      // The hot zone is kept after the drag ends, so the fading highlight stays at the edge where
      // it appeared.
      FHotZone = FDragZone;
      SetBorderHover(true);
    } else {
      FDragZone = -2;
    }
  } else if (FDragZone == 0) {
    if (Options().Contains(wpMovable) && WindowState() == wsNormal) {
      FDragStart = POINT{p.x - Left(), p.y - Top()};
      // Touch skips the drag threshold and starts moving with the next step.
      if (Shift.Contains(ssTouch)) FDragZone = -1;
    } else {
      FDragZone = -2;
    }
  } else {
    FDragZone = -2;
  }
  if (FDragZone == -2)
    ReleaseCapture();
  else if (Control != this)
    BeginCapture(this);
}

void TVectorForm::MoveSizeTo(TControl* Control, TShiftState Shift, int X, int Y) {
  ZT_ASSERT_GUI();
  if (FDragZone == -2) return;
  const POINT p = Control->ClientToScreen(POINT{X, Y});
  POINT n{p.x - FDragStart.x, p.y - FDragStart.y};
  if (FDragZone == 0) {
    // The form has not moved yet, so this difference is the distance the mouse has travelled.
    // Crossing the threshold only changes the state; the position follows with the next step.
    if (std::abs(n.x - Left()) >= DragThreshold || std::abs(n.y - Top()) >= DragThreshold) FDragZone = -1;
    return;
  }
  if (FDragZone == -1) {
    SnapFormPosition(this, n);
    SetBounds(n.x, n.y, Width(), Height());
    return;
  }
  const int zone = FDragZone;
  RECT r = BoundsRect();
  if (ZoneMovesLeft(zone)) r.left = n.x;
  if (ZoneMovesRight(zone)) r.right = n.x;
  if (ZoneMovesTop(zone)) r.top = n.y;
  if (ZoneMovesBottom(zone)) r.bottom = n.y;
  if (Shift.Contains(ssShift)) {
    // A corner drag keeps the form square.
    if (zone == 7 || zone == 8) r.bottom = r.top + (r.right - r.left);
    if (zone == 4 || zone == 5) r.top = r.bottom - (r.right - r.left);
  }
  // Snapping follows the square rule and may therefore change a side again. The bounds below are
  // built from the right and bottom edges, so a corrected left or top does not push those edges
  // away.
  SnapFormRect(this, zone, r);
  int left = r.left, top = r.top;
  ConstrainPosition(left, top, r.right - r.left);
  SetBounds(left, top, r.right - left, r.bottom - top);
  if (Options().Contains(wpNoFlickerSizing)) ProcessPaintMessages(256);
  SetZoneCursor(zone);
}

void TVectorForm::EndMoveSize() {
  ZT_ASSERT_GUI();
  if (FDragZone < -1) return;
  if (FDragZone > 0) {
    SetZoneCursor(0);
    SetBorderHover(false);
    // Saved while the zone still says sizing: the plain rule (the override
    // waits for the idle state).
    TUnpaintedWPForm::SaveRestoreSize();
  }
  // The zone must be idle before the capture goes. Losing it can bring WM_CAPTURECHANGED, which
  // calls this method again, and that second call then returns at the top.
  FDragZone = -2;
  EndCapture(this);
}

void TVectorForm::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The second tap of a touch double tap does not start a drag. The inherited handler still gets
  // it.
  if (Button == mbLeft && FDragZone == -2 && !(Shift.Contains(ssDouble) && Shift.Contains(ssTouch)))
    BeginMoveSize(this, Shift, X, Y, GetSizeZone(X, Y));
  TUnpaintedWPForm::MouseDown(Button, Shift, X, Y);
}

void TVectorForm::MouseMove(TShiftState Shift, int X, int Y) {
  if (FDragZone == -2)
    SetZoneCursor(GetSizeZone(X, Y) & 255);
  else
    MoveSizeTo(this, Shift, X, Y);
  TUnpaintedWPForm::MouseMove(Shift, X, Y);
}

void TVectorForm::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  EndMoveSize();
  TUnpaintedWPForm::MouseUp(Button, Shift, X, Y);
}

void TVectorForm::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  const int x = EventInfo.Location.x, y = EventInfo.Location.y;
  TDispMetrics* metrics = GetDispMetrics(this);
  if (EventInfo.GestureID == igiPan) {
    if (EventInfo.Flags.Contains(gfBegin)) {
      // Near the top corners a pan sizes, elsewhere it moves.
      const int s = std::min(Width() / 3, metrics->RoundTrueScale(96));
      const int zone = x < s ? 4 : x >= Width() - s ? 5 : 0;
      BeginMoveSize(this, TShiftState{ssTouch}, x, y, zone);
    } else {
      MoveSizeTo(this, TShiftState{ssTouch}, x, y);
      if (EventInfo.Flags.Contains(gfEnd)) EndMoveSize();
    }
    Handled = true;
    return;
  }
  if (EventInfo.GestureID == igiTwoFingerTap) {
    // A narrow tap toggles the maximized state of a form without size
    // limits; a wide one closes the form.
    if (EventInfo.Distance < metrics->TrueScale(125)) {
      if (MinMax().right >= 8192 && MinMax().bottom >= 8192) SetMaximized(!Maximized());
    } else {
      Close();
    }
    Handled = true;
    return;
  }
  TUnpaintedWPForm::DoGesture(EventInfo, Handled);
}

LRESULT TVectorForm::TabletGestureStatus(TMessage& Message) {
  POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  // The function is looked up at run time and may be null; the point is then used as it came.
  if (PhysicalToLogicalPoint) PhysicalToLogicalPoint(Handle(), &p);
  p = ScreenToClient(p);
  // Content that can be moved and spots covered by a control keep the inherited answer, so pen and
  // touch services go on working there.
  if (GetSizeZone(p.x, p.y) == 0 || ControlAtPos(p, true, true)) {
    TUnpaintedWPForm::WndProc(Message);
    return Message.Result;
  }
  return kBorderTabletStatus;
}

// ---- Focus effects

bool TVectorForm::StepFocusValue(float& Value, int Index, float Target) {
  const double e = AnimElapsedMs();
  double v = Value;
  if (Target >= 1) {
    if (v >= 1) return true;
    v = (v - 1.0) * std::exp(kLnOnePercent * e / kRise[Index]) + 1.0;
    if (v >= 1.0 - kSettle) v = 1;
  } else {
    if (v <= 0) return true;
    v = v * std::exp(kLnOnePercent * e / kFall[Index]);
    if (v <= kSettle) v = 0;
  }
  Value = static_cast<float>(v);
  return Value == Target;
}

void TVectorForm::AnimateFocusFX() {
  bool settled = StepFocusValue(FBorderHighlight, 0, FHighlightTarget ? 1.0f : 0.0f);
  const float old = FFocus;
  const float target = Active() ? 1.0f : 0.0f;
  if (Options().Contains(wpNoFocusAnim))
    FFocus = target;
  else
    settled = StepFocusValue(FFocus, 1, target) && settled;
  FIntroRamp = static_cast<float>(std::min(1.0, FIntroRamp + AnimElapsedMs() * kIntroPerMs));
  if (FIntroRamp < 1) settled = false;
  // The focus value changes the background, which needs a full repaint and new child colours.
  // Otherwise just the frame bands can differ.
  if (FFocus != old) {
    InvalidateAll();
    UpdateFocusColors();
  } else {
    InvalidateFrame();
  }
  if (settled) RemoveAnimCallback(FocusEvent());
}

void TVectorForm::StartFocusFX() {
  if (!Destroying()) AddAnimCallback(FocusEvent(), false);
}

void TVectorForm::SetBorderHover(bool Value) {
  if (Destroying() || Value == FHighlightTarget || AnimationLevel < 2) return;
  FHighlightTarget = Value;
  StartFocusFX();
}

void TVectorForm::StartIntro() {
  // A ramp other than 1 means a shine is already running and is left to finish. Without a top
  // border there is no frame for it to cross.
  if (Destroying() || FIntroRamp != 1 || NCBorder().top <= 0) return;
  FIntroRamp = 0;
  StartFocusFX();
}

void TVectorForm::UpdateFocusColors() {
  if (CaptionBar()) CaptionBar()->SetFocusFade(FFocus);
  // The message carries the adjusted background itself, because Color does not follow the focus
  // value.
  TMessage m{CM_PARENTCOLORCHANGED, 1, static_cast<LPARAM>(GetBackColor()), 0};
  Broadcast(m);
  if (OnFocusFX) OnFocusFX(this);
}

void TVectorForm::InvalidateFrame() {
  const int b = GetDispMetrics(this)->FThinLineWidth;
  int far = b;
  // The right and bottom bands are as wide as the border, since the sizing grip reaches in from
  // that corner; the top and left bands hold just the thin line.
  if (IsSizable() && !IsZeroRect(NCBorder())) far = std::max<int>({NCBorder().right, NCBorder().bottom, b});
  RECT o{};
  GetRect_Outside(o);
  const RECT bands[] = {
      {o.left, o.top, o.right, o.top + b},
      {o.left, o.bottom - far, o.right, o.bottom},
      {o.left, o.top, o.left + b, o.bottom},
      {o.right - far, o.top, o.right, o.bottom},
  };
  for (const RECT& r : bands) InvalidateChildRect(this, this, r);
}

void TVectorForm::UpdateGlassFrame(bool Force) {
  if (!HandleAllocated()) return;
  TGlassFrame& glass = GlassFrame();
  const bool enabled = GlassAllowed() && !IsPlacementMaximized() && !Parent() && !Options().Contains(wpNoGlass) &&
                       (AnimationLevel >= 1 || Force);
  // A sheet of glass covers the whole window, so its margins are left alone.
  if (enabled && !glass.SheetOfGlass()) {
    const RECT& nc = NCBorder();
    int top = nc.top;
    if (TControl* caption = CaptionBarControl()) top = caption->Top() + caption->Height();
    glass.SetLeft(nc.left);
    glass.SetTop(top);
    glass.SetRight(nc.right);
    glass.SetBottom(nc.bottom);
  }
  glass.SetEnabled(enabled);
  TCustomForm::UpdateGlassFrame(nullptr);
  // FrameExtended is asked after the update, so bit 0 tells what really took effect rather than
  // what was requested. GetFocusColor picks its alpha from it.
  FGlassState = static_cast<std::uint8_t>((FGlassState & ~1u) | (glass.FrameExtended() ? 1u : 0u));
}

void TVectorForm::Activate() {
  TUnpaintedWPForm::Activate();
  UpdateGlassFrame(false);
}

void TVectorForm::Deactivate() {
  TUnpaintedWPForm::Deactivate();
  UpdateGlassFrame(false);
}

// ---- Painting

void TVectorForm::Paint() {
  TQuickControlCanvasEx* canvas = QuickCanvasOf(this);
  TDIB* dib = canvas ? canvas->DIB : nullptr;
  if (!dib) return;
  const TDispMetrics* metrics = GetDispMetrics(this);
  const RECT& nc = NCBorder();
  int b = metrics->FThinLineWidth;
  if (nc.top == 0 && Options().Contains(wpNoMaximizedBorder)) b = 0;
  const int w = Width(), h = Height();
  const RECT k{0, 0, w, h};
  const RECT inner{b, b, w - b, h - b};

  TWinColor c = 0;
  int alpha = 256;
  GetFocusColor(c, alpha);
  dib->FillRectAlpha(inner, ScaleColorAlpha(WinColorToPixel(c), alpha), 256);

  if (FStyle == fsSober && b > 0 && (nc.top > 0 || Parent())) {
    // A faint glow along the top of the content.
    RECT clip{};
    dib->GetClipRect(clip);
    const RECT stripe{inner.left, inner.top, inner.right, inner.top + b};
    if (dib->IntersectClipRect(stripe, DIBClip_Renderer)) {
      dib->SetBlendMode(DIBBlend_Add);
      const float sw = static_cast<float>(stripe.right - stripe.left);
      dib->DrawGlowEllipse(static_cast<float>(stripe.left) + sw * 0.5f, static_cast<float>(stripe.top), sw,
                           static_cast<float>(metrics->FLineWidth) / sw, 0x0C0C0C, 1.0f, 1.0f);
      dib->SetBlendMode(DIBBlend_Normal);
    }
    dib->RestoreClipRect(clip, DIBClip_Renderer);
  }

  RECT clip{};
  dib->GetClipRect(clip);
  const bool frameShows = clip.left < inner.left || clip.top < inner.top || clip.right > inner.right ||
                          clip.bottom > inner.bottom;
  if (b > 0 && frameShows) {
    // The frame colour: the background darkened by its weighted channel sum
    // (the weights go on the pixel's bytes from the lowest up, as the frame
    // has always been drawn), toward the hover colour by the highlight.
    TPixelARGB f = WinColorToPixel(c);
    // The weights add up to 65536, so a grey of 128 gives 128 * 65536; times -76 / 0x1000000 that
    // is -38. Lighter backgrounds thus get a more strongly darkened frame.
    const std::int64_t lum = static_cast<std::int64_t>(f & 0xFF) * 19595 +
                             static_cast<std::int64_t>((f >> 8) & 0xFF) * 38470 +
                             static_cast<std::int64_t>((f >> 16) & 0xFF) * 7471;
    f = LightenColor(f, static_cast<int>(MulDiv64(lum, -76, 0x1000000)));
    const TPixelARGB m = BlendColors(FHoverColor, f, RoundInt(FBorderHighlight * 256.0));
    const bool activeLook = FBorderHighlight != 0 || FIntroRamp < 1;
    IVectorRenderer* r = dib->GetRenderer();
    if (r) {
      r->BeginPath();
      if (activeLook && FBorderHighlight != 0) {
        // A radial highlight centred on the zone being dragged.
        const int z = FHotZone;
        // The gradient's centre lies on the dragged edge or corner. At 400 by 300, zone 2 gives
        // centre (400, 150) and radius 200; zone 8 gives (400, 300) and radius 350, half the
        // height being added for corners.
        const double cx = ZoneMovesLeft(z) ? 0.0 : ZoneMovesRight(z) ? w : w * 0.5;
        const double cy = ZoneMovesTop(z) ? 0.0 : ZoneMovesBottom(z) ? h : h * 0.5;
        double radius = h * 2.0 / 3.0;
        if (cx != w * 0.5 && cy != h * 0.5) radius += h * 0.5;
        r->RadialGradientEx(cx, cy, radius, 0, static_cast<double>(w) / h, vtFill);
        dib->SetGradient2(SwapRedBlue(m), SwapRedBlue(f), -0.5f, 3, vtFill);
      } else {
        r->SetFillColor(SwapRedBlue(m));
      }
      if (activeLook) {
        // Opposite directions cancel inside the inner rectangle, so filling the path colours just
        // the ring between the two. Without the active look the path holds the grip alone and the
        // ring is drawn by FrameRectAlpha below.
        r->AddRect(k.left, k.top, k.right, k.bottom, vpClockwise);
        r->AddRect(inner.left, inner.top, inner.right, inner.bottom, vpCounterClockwise);
      }
      if (IsSizable() && !IsZeroRect(nc)) {
        // The grip in the bottom-right corner, larger while it is dragged.
        double e = std::min(nc.right, nc.bottom) - b;
        // With a border of 7 and a line of 1 the grip measures 6 and grows to 9 at full highlight.
        if (FHotZone == 8) e *= 1.0 + FBorderHighlight * 0.5;
        if (e > 0) {
          r->MoveTo(inner.right, inner.bottom - e);
          r->LineTo(inner.right, inner.bottom);
          r->LineTo(inner.right - e, inner.bottom);
          r->ClosePath();
        }
      }
      r->DrawPath(vdFill);
      if (FIntroRamp < 1) {
        // The intro: a shine sweeping diagonally across the frame.
        const double cr = FIntroRamp * 2.0 - 1.0;
        // The gradient line slides by twice the form's size: it runs from (-w, -h) to (0, 0) at
        // ramp 0, spans the form at 0.5 and starts at (w, h) at 1. The shine dims to half strength
        // on the way, and the second DrawPath fills the same path again.
        r->LinearGradient(cr * w, cr * h, cr * w + w, cr * h + h, vtFill);
        const TVectorABGR g = ScaleColor(FIntroColor, RoundInt((1.0 - FIntroRamp * 0.5) * 256.0));
        dib->SetGradient3(g & 0x00FFFFFFu, g | 0xFF000000u, g & 0x00FFFFFFu, 128, 0, 0, 1, vtFill);
        r->DrawPath(vdFill);
      }
    }
    if (!activeLook) dib->FrameRectAlpha(k, m, 256, b);
  }
  if (OnPaint) OnPaint(this);
}

// ---- Messages

void TVectorForm::ShowingChanged(TMessage& Message) {
  TUnpaintedWPForm::WndProc(Message);
  if (Visible()) {
    if (AnimationLevel > 2 && !Options().Contains(wpNoBorderAnimOnShow) && !Maximized()) StartIntro();
    if (glyvane::ISharedAnimTimer* t = AcquireAnimTimer()) t->NotifyFormShown();
  } else {
    // Hiding stops the ticks and resets the values, so the next showing starts from the inactive
    // look instead of a half-finished fade.
    RemoveAnimCallback(FocusEvent());
    FBorderHighlight = 0;
    FFocus = 0;
    FIntroRamp = 1;
  }
  UpdateFocusColors();
}

void TVectorForm::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Leaving the proposed rectangle untouched makes the whole window client area. Together with
    // HTCLIENT below, this turns mouse input on the border into ordinary client messages that the
    // drag code can handle.
    case WM_NCCALCSIZE: Message.Result = 0; return;
    case WM_NCHITTEST: Message.Result = HTCLIENT; return;
    // Covers a capture taken away from outside as well as a normal release; without it the form
    // would stay in its drag state.
    case WM_CAPTURECHANGED: EndMoveSize(); break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      // While a drag holds the form's window, the form has the mouse, also
      // over its windowless children.
      if (FDragZone != -2 && HandleAllocated() && GetCapture() == Handle()) {
        TControl::WndProc(Message);
        return;
      }
      break;
    case CM_COLORCHANGED: UpdateEffectColors(); break;
    case CM_GESTURE:
      // The form's own gestures (and those its caption bar forwards) reach
      // its handler whatever interactive gestures it asks the system for.
      if (const auto* info = reinterpret_cast<const TGestureEventInfo*>(Message.LParam)) {
        bool handled = false;
        DoGesture(*info, handled);
        if (handled) {
          Message.Result = 1;
          return;
        }
      }
      break;
    case WM_TABLET_QUERYSYSTEMGESTURESTATUS: Message.Result = TabletGestureStatus(Message); return;
    case WM_NCACTIVATE:
      // The inherited handling comes first, so that the Active test below sees the state it
      // leaves.
      TUnpaintedWPForm::WndProc(Message);
      StartFocusFX();
      if (Message.WParam && Active() && FormState().Contains(fsModal) && AnimationLevel > 1) StartIntro();
      return;
    case CM_SHOWINGCHANGED: ShowingChanged(Message); return;
    default: break;
  }
  TUnpaintedWPForm::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TChildVectorForm

void TChildVectorForm::InitializeForm() {
  TVectorForm::InitializeForm();
  SetTabStop(true);
  SetOptions(Options() + wpNoFlickerSizing);
}

void TChildVectorForm::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
      if (TWinControl* parent = Parent()) {
        // Windows sends activation messages to top-level windows, so a child form does those steps
        // itself when it gets the focus. Siblings are deactivated first, and Active is set before
        // WM_NCACTIVATE because the handler and the focus animation read it.
        DeactivateSiblingForms(parent, this);
        SetActive(true);
        Activate();
        Perform(WM_NCACTIVATE, 1, 0);
        if (HandleAllocated() && IsWindowVisible(Handle())) BringToFront();
        if (auto* form = dynamic_cast<TCustomForm*>(ParentFormOf(parent))) form->SetActiveControl(this);
      }
      break;
    case WM_SIZE:
      TVectorForm::WndProc(Message);
      // Runs after the inherited sizing. A maximized child then follows its parent on four sides,
      // while a normal one keeps its size and its top-left position.
      if (Parent())
        SetAnchors(Message.WParam == SIZE_MAXIMIZED ? TAnchors{akLeft, akTop, akRight, akBottom}
                                                    : TAnchors{akLeft, akTop});
      return;
    default: break;
  }
  TVectorForm::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TBaseGlassForm

void TBaseGlassForm::SetOpacity(int Value) {
  ZT_ASSERT_GUI();
  FOpacity = Value;
  // Maps the low byte to 0..1: 255 gives 1, 128 about 0.502, and 256 wraps to 0, although Opacity
  // still returns the value as passed.
  FOpacityFactor = static_cast<float>(Value & 255) * (1.0f / 255.0f);
  Invalidate();
}

void TBaseGlassForm::Paint() {
  TQuickControlCanvasEx* canvas = QuickCanvasOf(this);
  TDIB* dib = canvas ? canvas->DIB : nullptr;
  if (!dib) return;
  TWinColor c = 0;
  int alpha = 256;
  GetFocusColor(c, alpha);
  const RECT all{0, 0, Width(), Height()};
  dib->FillRectAlpha(all, WinColorToPixel(c), 256);
  if (OnPaint) OnPaint(this);
  // Must come after OnPaint, so that what the handler drew fades together with the background. The
  // inherited Paint is not called, so there is no frame, grip or shine here.
  dib->MultiplyRect(all, FOpacityFactor);
}

bool VectorForms_Init() {
  ZT_ASSERT_GUI();
  // The enum's names are registered ahead of the class whose Style property uses that type, and
  // base classes ahead of those derived from them.
  RegisterEnum<TVectorFormStyle>("TVectorFormStyle", {{"fsSober", fsSober}, {"fsFlat", fsFlat}});
  RegisterClassInfo<TVectorForm, TUnpaintedWPForm>("TVectorForm")
      .Property<&TVectorForm::SetStyle>("Style")
      .Property<&TVectorForm::OnFocusFX>("OnFocusFX");
  RegisterClassInfo<TChildVectorForm, TVectorForm>("TChildVectorForm");
  RegisterClassInfo<TBaseGlassForm, TChildVectorForm>("TBaseGlassForm");
  return true;
}
