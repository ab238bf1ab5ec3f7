/*
 * Turns mouse, touch and accelerator input into a button's Down, hover and highlight state, and
 * registers the button classes for streaming. Input handlers end in SetDown and SetMouseOver,
 * which hand the highlight to StartFX; that either jumps to the end state or registers FXTick,
 * which moves the level frame by frame and unregisters itself at rest. FPressState links
 * MouseDown, MouseMove and MouseUp, so those three must agree on its meaning. Glyph data follows a
 * second path: a changed strip, list or FX type leads to UpdateGlyphInfo, which derives the cell
 * size and image offsets and may shrink the button to its picture.
 */
#include "controls/quick_buttons.h"

#include "controls/quick_labels.h"

#include <algorithm>
#include <cmath>

#include "graphics/anim_timer.h"
#include "graphics/gui_settings.h"
#include "gui/quick_input.h"
#include "gui/touch_tools.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "runtime/quick_timers.h"
#include "vcl/typinfo.h"
#include "win/input.h"
#include "win/windowing.h"

namespace {

// Init calls not yet matched by a Fini. Only the step from 0 to 1 registers, and only the step
// back to 0 releases the timer.
int g_buttonsInit = 0;

// The smallest blink value that still counts.
constexpr float kBlinkFloor = 1.0f / 4096;
// Input whose shift state carries the touch element.
bool TouchPress(TShiftState Shift) { return Shift.Contains(ssTouch); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TCustomQuickBtn::TCustomQuickBtn(TComponent* AOwner) : TCustomSelector(AOwner) {
  FMax = 1;
  // FMax is written directly, so the value derived from the range has to be renewed by hand.
  UpdateRangeReciprocal();
  SetBounds(Left(), Top(), 32, 32);
  SetNoFlicker(true);
  // MouseDown, MouseUp and the accelerator call Click themselves; with the platform's clicks left
  // on, one press could be reported twice.
  ControlStyle().Exclude(csClickEvents).Exclude(csDoubleClicks);
  InitColorShades(FShades, ColorToRGB(Color()), 86);
  // The type already is FX_None; the effect here is the run of UpdateGlyphInfo. The default
  // options hold tbHasDownGlyph, so FDownOffset becomes 1 and the other two offsets stay 0.
  SetFXType(FX_None);
}

TCustomQuickBtn::~TCustomQuickBtn() {
  // The animation timer holds events bound to this object, so they must go before the object does;
  // a later frame would run FXTick on freed memory.
  RemoveAnimCallbacksOf(this);
  // Only the owned strip is freed. FSharedGlyph is borrowed from a list or another button and is
  // left alone.
  FreeAndNil(FGlyph);
}

// ---------------------------------------------------------------------------
// State

void TCustomQuickBtn::SetDown(bool Value) {
  ZT_ASSERT_GUI();
  // MouseMove calls this for every move of a running press, so an unchanged state must neither
  // restart the FX nor repaint.
  if (Value == FDown) return;
  FDown = Value;
  FLastDown = Value ? 1 : 0;
  if (Value && FOptions.Contains(tbDownArrow)) StartPressBlink();
  if (FFXType != FX_None && (FFXWhen == FX_OnPress || (HighVisibilitySwitch && FHighVisibility != HV_Off))) {
    // A quick click can release before the rise is finished. Starting the fall from the top makes
    // it last equally long each time: at the default release of 64 units per ms, 12288 / 64 = 192
    // ms.
    if (!Value) FFXLevel = FXLevelFull;
    StartFX(Value, false);
  } else {
    Invalidate();
  }
}

void TCustomQuickBtn::SetDownClick(bool ADown, bool DoClick) {
  ZT_ASSERT_GUI();
  if (ADown == FDown) return;
  // Down changes before the click, so a click handler already reads the new state.
  SetDown(ADown);
  if (DoClick) Click();
}

void TCustomQuickBtn::ChangeValue(std::int32_t NewValue, bool Notify) { SetDownClick(NewValue > 0, Notify); }

void TCustomQuickBtn::SetDownImmediate(bool Value) {
  ZT_ASSERT_GUI();
  // True when the level rests at either end (0 or 12288). In between, an animation is under way
  // and SetDown lets it run on instead of cutting it short.
  if (FFXLevel < 1 || FFXLevel > FXLevelFull - 1) {
    const TFXType kept = FFXType;
    // With the type masked as FX_None, SetDown takes its plain repaint branch and starts no
    // animation. It is still the virtual SetDown, so a derived class does its own follow-up. The
    // real type must be put back before the level is used again.
    FFXType = FX_None;
    SetDown(Value);
    FFXType = kept;
    // Target, pulse and level are set by hand because the masked SetDown left them alone. This
    // also happens when Down did not change, so the highlight always matches Value afterwards.
    FFXTarget = Value;
    FFXPulse = false;
    FFXLevel = Value ? FXLevelFull : 0;
    Invalidate();
  } else {
    SetDown(Value);
  }
}

void TCustomQuickBtn::SetMouseOver(bool Over) {
  ZT_ASSERT_GUI();
  HWND capture = GetCapture();
  // The button has no window of its own, so during its own press the capture can sit with the
  // parent's window; that case must still count as hovering.
  const bool parentCapture = capture && Parent() && Parent()->HandleAllocated() && capture == Parent()->Handle();
  const bool state = Over && Enabled() && (!capture || parentCapture);
  if (state == FMouseOver) return;
  FMouseOver = state;
  if (FFXWhen == FX_OnOver) StartFX(state, false);
  if (FOptions.Contains(tbOnOver)) Invalidate();
}

// ---------------------------------------------------------------------------
// FX

bool TCustomQuickBtn::FXShowing() {
  if (IsLoading() || ComponentState().Contains(TComponentStateFlag::csReading)) return false;
  TWinControl* p = Parent();
  if (!p || !p->HandleAllocated()) return false;
  // tbHiddenAnim skips the visibility test, but the parent still needs a window handle.
  return FOptions.Contains(tbHiddenAnim) || (Visible() && IsWindowVisible(p->Handle()));
}

void TCustomQuickBtn::StartFX(bool Target, bool Pulse) {
  ZT_ASSERT_GUI();
  if (FFXType == FX_None) return;
  // A pulse on its way out ignores requests for the other direction until it has turned by itself.
  // MouseUp relies on this: the hover ends right after a tap's pulse starts, yet the pulse still
  // reaches full level.
  if (FFXPulse && FFXTarget != Target) return;
  FFXPulse = Pulse;
  bool t = Target;
  // High visibility can hold the highlight up although the caller asks for it to fall: permanently
  // with HV_Always, or as long as the button is Down with HV_OnDown. A pulse is exempt, since it
  // has to come back.
  if (HighVisibilitySwitch && !Pulse)
    t = Target || FHighVisibility == HV_Always || (FDown && FHighVisibility == HV_OnDown);
  FFXTarget = t;
  if (FXShowing() && AnimationLevel > 0) {
    AddAnimCallback(FXEvent(), true);
    return;
  }
  // Without animation a pulse is taken as already finished, so it lands on the end opposite its
  // target: PulseFX(true) leaves target false and level 0.
  if (FFXPulse) {
    FFXTarget = !FFXTarget;
    FFXPulse = false;
  }
  FFXLevel = FFXTarget ? FXLevelFull : 0;
  Invalidate();
}

void TCustomQuickBtn::StartPressBlink() {
  ZT_ASSERT_GUI();
  if (AnimationLevel < 2) return;
  FPressBlink = 1;
  AddAnimCallback(FXEvent(), false);
}

void TCustomQuickBtn::RestartFX() {
  ZT_ASSERT_GUI();
  FFXLevel = FFXTarget ? FXLevelFull : 0;
  // The level already is at its end, so this frame only clamps it, but a blink or pulse can turn
  // the target round here and so start the next half.
  FXTick();
}

// The step depends on the time passed, not on the frame count. With the default attack of 85 and
// 16 ms frames a rise gains 1360 per frame: 12240 after nine frames, and the tenth is clamped to
// 12288. The fall at 64 loses 1024 per frame and takes twelve.
void TCustomQuickBtn::FXTick() {
  const std::int32_t elapsed = AnimElapsedMs();
  // At an end the highlight turns back for a blink or a pulse.
  auto turns = [this] {
    return (FFXBlink == FX_BlinkOnPress && FDown) || (FFXBlink == FX_BlinkOnOver && FMouseOver) || FFXPulse;
  };
  if (FFXTarget) {
    FFXLevel += elapsed * FFXAttack;
    if (FFXLevel >= FXLevelFull) {
      FFXLevel = FXLevelFull;
      // Clearing FFXPulse at the turn makes a pulse go back just once. A blink is judged anew at
      // both ends, so it swings until Down or the hover ends.
      if (turns()) {
        FFXTarget = false;
        FFXPulse = false;
      }
    }
  } else {
    FFXLevel -= elapsed * FFXRelease;
    if (FFXLevel <= 0) {
      FFXLevel = 0;
      if (turns()) {
        FFXTarget = true;
        FFXPulse = false;
      }
    }
  }
  // The two blinks fade by a factor per frame, each with its own time constant, independent of the
  // FX level.
  for (float* blink : {&FPressBlink, &FOverBlink}) {
    if (*blink <= 0) continue;
    *blink = static_cast<float>(*blink * AnimDecayFactor(blink == &FPressBlink ? 650 : 450));
    // Multiplying only approaches zero. The cut to exactly 0 is what lets the test below see the
    // blink as over and drop the callback.
    if (*blink <= kBlinkFloor) *blink = 0;
  }
  Invalidate();
  // Judged after the turns above: a target that has just flipped lies at the far end from the
  // level, so the callback stays registered for the way back.
  const bool atEnd = FFXTarget ? FFXLevel >= FXLevelFull : FFXLevel <= 0;
  if (atEnd && !FFXPulse && FPressBlink == 0 && FOverBlink == 0) RemoveAnimCallback(FXEvent());
}

// ---------------------------------------------------------------------------
// Mouse, touch and keys

void TCustomQuickBtn::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Contacts reach this method through DoTouch. The mouse message made from the same contact is
  // dropped, else one tap would press twice; MouseUp does the same.
  if (Button == mbLeft && IsMouseFromTouch(this, Shift)) return;
  TCustomSelector::MouseDown(Button, Shift, X, Y);
  if (!FMouseHandling) return;
  // The extra mouse buttons open the menu too when it is assigned to the left button.
  const bool popupButton = Button == FPopupButton || ((Button == mbX1 || Button == mbX2) && FPopupButton == mbLeft);
  if (popupButton && (PopupMenu() || BeforePopup)) {
    // A Popup_Normal button opens nothing here; its menu comes through WM_CONTEXTMENU in WndProc.
    // Either way the press ends here and does not change Down.
    if (FPopupAlign != Popup_Normal) PopupAligned(PopupMenu(), FPopupAlign, 0);
    return;
  }
  if (Button != mbLeft) return;
  if (FOptions.Contains(tbFocusParent) && Parent() && Parent()->CanFocus()) Parent()->SetFocus();
  // Remembers Down as it was before the press. A press already running keeps its first value.
  if (FPressState == 2) FPressState = FDown ? 1 : 0;
  // A Down button with tbNoRelease cannot be pressed up again. Marking the press as over keeps
  // MouseMove from changing Down during the rest of the gesture.
  if (FOptions.Contains(tbNoRelease) && FDown) {
    FPressState = 2;
    SetMouseCapture(false);
    return;
  }
  // Shows the opposite of the remembered state: from up (0) the button goes Down, from Down (1) it
  // goes up. MouseUp leaves this in place for a tbStayDown button, which makes the toggle.
  SetDown(FPressState == 0);
  SetMouseOver(true);
  if (FOptions.Contains(tbDirectClick)) {
    // The toggle is final at the press, so the press is ended before Click; otherwise dragging off
    // the button would undo a change already reported.
    if (StayDown())
      FPressState = 2;
    else if (TouchPress(Shift) && FFXWhen == FX_OnOver)
      PulseFX(true);
    Click();
  }
}

void TCustomQuickBtn::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomSelector::MouseMove(Shift, X, Y);
  if (FOptions.Contains(tbNoLostFocus) || FPressState == 2) return;
  const bool inside = PointInRect(ClientRect(), POINT{X, Y});
  // Inside the button the toggled state shows, outside the remembered one. From 0: inside Down,
  // outside up. From 1: inside up, outside Down. Dragging off and releasing therefore changes
  // nothing.
  SetDown((FPressState == 1) != inside);
  // MouseUp clicks only while the hover is set, so this decides whether a release counts as a
  // click.
  SetMouseOver(inside);
}

void TCustomQuickBtn::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && IsMouseFromTouch(this, Shift)) return;
  if (Button == mbLeft && !FOptions.Contains(tbDirectClick) && FMouseOver) {
    // Must come before the SetMouseOver(false) below: StartFX then ignores the end of the hover
    // while the pulse rises, and even a very short tap shows the whole highlight.
    if (TouchPress(Shift) && !StayDown() && FFXWhen == FX_OnOver) PulseFX(true);
    Click();
  }
  TCustomSelector::MouseUp(Button, Shift, X, Y);
  // The click handler may have disabled the button by now. A release of another mouse button is
  // skipped when no press runs, but ends one that does.
  if (!Enabled() || (Button != mbLeft && FPressState == 2)) return;
  FPressState = 2;
  // A tbStayDown button keeps what the press or the last move set. With tbOnOver, Down is left as
  // it is too.
  if (!StayDown() && !FOptions.Contains(tbOnOver)) SetDown(false);
  // A lifted finger leaves no pointer behind to move off the button, so the hover is ended here.
  if (TouchPress(Shift)) SetMouseOver(false);
  EndCapture(this);
}

void TCustomQuickBtn::DoTouch() {
  TCustomSelector::DoTouch();
  TTouchEngine* e = TouchEngine();
  if (!e || e->RunCount() == 0) return;
  TTouchContact* c = e->GetContact(0);
  // Only the first contact on the button drives it; further fingers cannot start a second press or
  // end the running one.
  if (!c || !c->IsFirstOnControl()) return;
  const int x = RoundInt(c->X), y = RoundInt(c->Y);
  const TShiftState shift = GetTouchShiftState();
  if (c->IsDown())
    MouseDown(mbLeft, shift, x, y);
  else if (c->IsUp())
    MouseUp(mbLeft, shift, x, y);
  else
    MouseMove(shift, x, y);
}

bool TCustomQuickBtn::WMDialogChar(TMessage& Message) {
  const TWMKey key = TWMKey::From(Message);
  // FAccelKey 255 switches off the accelerator in the caption as well, not just the key itself.
  // Bit 30 of the key data is set when the key was already down, so a held key does not click
  // repeatedly. Any mouse capture in this thread blocks accelerators too.
  if (FAccelKey == 255 || (key.KeyData & 0x40000000) || GetCapture() || key.CharCode == 0) return false;
  if (key.CharCode != FAccelKey && !IsAccel(key.CharCode, Caption())) return false;
  if (!Enabled()) return false;
  // A toggle button flips and clicks; a plain push button only clicks and never shows Down for a
  // key.
  if (StayDown())
    SetDownClick(!FDown, true);
  else
    Click();
  Message.Result = 1;
  return true;
}

void TCustomQuickBtn::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGCHAR:
      if (WMDialogChar(Message)) return;
      break;
    case CM_MOUSEENTER:
      TCustomSelector::WndProc(Message);
      SetMouseOver(true);
      return;
    case CM_MOUSELEAVE:
      TCustomSelector::WndProc(Message);
      SetMouseOver(false);
      return;
    case CM_COLORCHANGED:
      TCustomSelector::WndProc(Message);
      InitColorShades(FShades, ColorToRGB(Color()), 86);
      Invalidate();
      return;
    case CM_ENABLEDCHANGED:
      TCustomSelector::WndProc(Message);
      // A disabled button must not stay pressed. At rest it changes without a fade.
      if (!Enabled()) SetDownImmediate(false);
      Invalidate();
      return;
    case CM_TEXTCHANGED:
      TCustomSelector::WndProc(Message);
      Invalidate();
      return;
    case WM_CONTEXTMENU:
      // Only a Popup_Normal button lets the platform pop its menu up; the
      // message never goes further.
      if (FPopupAlign == Popup_Normal && PopupMenu()) {
        // The hover is ended before the menu opens, so the button is not left highlighted under
        // it.
        SetMouseOver(false);
        TCustomSelector::WndProc(Message);
      }
      Message.Result = 1;
      return;
    case CM_QUERYPOPUPBUTTON: Message.Result = PopupMenu() && FPopupButton != mbRight ? 1 : 0; return;
    case CM_HITTEST:
      // Only styles after FS_VectorTransparent have their outline tested; for the others the
      // inherited answer stands. The scratch bitmap is at least 1 x 1, so a button of zero size
      // still gets one.
      if (Solid() && PreciseHitTest() && FStyle > FS_VectorTransparent) {
        TDIB* scratch = GetScratchDIB(std::max(Width(), 1), std::max(Height(), 1), true);
        TParams_BtnFrame p;
        FillFrameParams(p, RECT{0, 0, Width(), Height()});
        const bool in = PtInBtnFrame(p, scratch, GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        ReleaseScratchDIB(scratch);
        Message.Result = in ? HTCLIENT : HTNOWHERE;
        return;
      }
      break;
    default: break;
  }
  TCustomSelector::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Glyphs

TDIBmp* TCustomQuickBtn::Glyph() {
  if (!FGlyph) {
    FGlyph = TDIBmp::Create();
    // Later changes of the strip come back through GlyphChanged, so cell size and offsets follow
    // without a call by the owner.
    FGlyph->OnChange = TNotifyEvent::Bind<&TCustomQuickBtn::GlyphChanged>(this);
  }
  return FGlyph;
}

void TCustomQuickBtn::SetGlyph(const TDIBmp* Value) {
  ZT_ASSERT_GUI();
  Glyph()->Assign(Value);
  Invalidate();
}

std::int32_t TCustomQuickBtn::NumGlyphs() const { return FGlyph ? FGlyph->JQCount : 1; }

void TCustomQuickBtn::SetNumGlyphs(std::int32_t Value) {
  ZT_ASSERT_GUI();
  Glyph()->SetJQCount(Value);
  Invalidate();
}

void TCustomQuickBtn::SetBmpList(TDIBmpList* Value) {
  ZT_ASSERT_GUI();
  FBmpList = Value;
  // At run time the list's strip replaces the owned one and is only borrowed, so it must live as
  // long as this button draws it. In the designer the list is merely remembered.
  if (Value && !IsDesigning()) {
    FreeAndNil(FGlyph);
    FSharedGlyph = Value->Glyph;
  }
  UpdateGlyphInfo();
}

void TCustomQuickBtn::UpdateGlyphInfo() {
  ZT_ASSERT_GUI();
  // Image 0 is the normal one; each state image present takes the next place in the fixed order
  // down, disabled, hover. With down and hover only, the offsets are 1, 0 and 2.
  int next = 1;
  FDownOffset = FOptions.Contains(tbHasDownGlyph) ? next++ : 0;
  FDisabledOffset = FOptions.Contains(tbHasDisabledGlyph) ? next++ : 0;
  FOverOffset = FOptions.Contains(tbHasOnOverGlyph) ? next++ : 0;
  // Without a down image the hover image stands in: with disabled and hover only, disabled is 1
  // and both hover and down are 2. If neither exists, down shows the normal image.
  if (!FOptions.Contains(tbHasDownGlyph)) FDownOffset = FOverOffset;
  if (TDIBmp* g = DrawnGlyph(); g && !g->GetEmpty()) {
    const int ppi = GetDispMetrics(this)->FPPI;
    // Guards the divisions below against a strip without a density. A 32 pixel cell drawn for 96
    // PPI becomes 32 * 144 / 96 = 48 pixels at 144.
    const int stripPPI = std::max(g->PPI, 1);
    FGlyphWidth = g->GetItemWidth() * ppi / stripPPI;
    FGlyphHeight = g->Height * ppi / stripPPI;
    if (!IsDesigning() && (FFXType == FX_Blend || FFXType == FX_HRasterBlend) && g->BitCount < 24) g->SetBitCount(24);
    if (FStyle == FS_Bitmap && FOptions.Contains(tbAutoSize))
      SetBoundsAligning(this, Left(), Top(), FGlyphWidth, FGlyphHeight);
  }
  // Shrinking rewrites the style, options and bounds, which in the designer would alter the user's
  // own settings.
  if (!IsDesigning()) ShrinkToGlyph();
  Invalidate();
}

// Turns a transparent button that shows nothing but its glyph into a plain bitmap button of the
// glyph's size. Anything drawn outside the glyph (border, caption, pressed shift) rules it out.
void TCustomQuickBtn::ShrinkToGlyph() {
  if (!FOptions.Contains(tbTransparent) || FOptions.Contains(tbShowPressed) || FOptions.Contains(tbBorder)) return;
  if (FStyle != FS_Bitmap && FStyle != FS_Transparent && FStyle != FS_VectorTransparent) return;
  if (!Caption().empty()) return;
  RECT g{};
  GetGlyphRect(TQFBox{0, 0, static_cast<double>(Width()), static_cast<double>(Height())}, g);
  const RECT own{0, 0, Width(), Height()};
  IntersectRect(&g, &g, &own);
  if (RectIsEmpty(g)) return;
  // Also keeps this from running twice: the next call stops at its first test.
  FOptions.Exclude(tbTransparent);
  FStyle = FS_Bitmap;
  UpdateStyleFlags();
  // The old rect stays the hot area, now relative to the glyph.
  FFixedHotRect = RECT{-g.left, -g.top, Width() - g.left, Height() - g.top};
  // Example: a 32 x 32 button with a 16 x 16 glyph at (8, 8) moves by (8, 8) and becomes 16 x 16,
  // with the hot rect {-8, -8, 24, 24}, which covers the same area as before. The flag must be set
  // before the UpdateHotRect call below reads it.
  FHotRectFixed = true;
  SetBoundsAligning(this, Left() + g.left, Top() + g.top, g.right - g.left, g.bottom - g.top);
  UpdateHotRect();
}

void TCustomQuickBtn::UpdateHotRect() {
  if (FHotRectFixed)
    SetHotRect(FFixedHotRect);
  else
    TCustomSelector::UpdateHotRect();
}

void TCustomQuickBtn::ApplyDownArrowDefaults() {
  ZT_ASSERT_GUI();
  if (!FOptions.Contains(tbDownArrow)) return;
  if (FFXType == FX_None) {
    FFXType = FX_Color;
    FFXWhen = FX_OnOver;
    FFXAttack = 85;
    FFXRelease = 64;
  }
  // Hover is now shown by the FX. Without tbOnOver, MouseUp also releases Down again.
  FOptions.Exclude(tbOnOver);
}

// ---------------------------------------------------------------------------
// Properties

void TCustomQuickBtn::UpdateStyleFlags() {
  std::uint32_t f = QuickFlags();
  if (IsVectorBtnStyle(FStyle))
    f |= QF_OwnCanvasHandle;
  else
    f &= ~QF_OwnCanvasHandle;
  // This flag is only added: taking the transparent option or style away later does not clear it,
  // unlike QF_OwnCanvasHandle above.
  if (FOptions.Contains(tbTransparent) || FStyle == FS_Transparent || FStyle == FS_VectorTransparent)
    f |= QF_Transparent;
  SetFlags(f);
}

void TCustomQuickBtn::SetStyle(TBtnFrameStyle Value) {
  ZT_ASSERT_GUI();
  FStyle = Value;
  UpdateStyleFlags();
  Invalidate();
}

void TCustomQuickBtn::SetSpacing(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FSpacing = Value;
  Invalidate();
}

void TCustomQuickBtn::SetTextAlign(TTextAlign Value) {
  ZT_ASSERT_GUI();
  FTextAlign = Value;
  Invalidate();
}

void TCustomQuickBtn::SetOptions(TTransBtnOptions Value) {
  ZT_ASSERT_GUI();
  FOptions = Value;
  UpdateStyleFlags();
  Invalidate();
}

void TCustomQuickBtn::SetStayDown(bool Value) {
  if (Value)
    FOptions2.Include(tbStayDown);
  else
    FOptions2.Exclude(tbStayDown);
}

void TCustomQuickBtn::SetBorderStyleEx(TQuickBorderStyleEx Value) {
  ZT_ASSERT_GUI();
  FBorderStyleEx = Value;
  Invalidate();
}

void TCustomQuickBtn::SetBorderStyle(TQuickBorderStyle Value) {
  if (Value == TQuickBorderStyle::bsUnknown) return;
  SetBorderStyleEx(QuickBorderStyleToEx(Value));
}

void TCustomQuickBtn::SetExtraColor(TWinColor Value) {
  ZT_ASSERT_GUI();
  FExtraColor = Value;
  Invalidate();
}

void TCustomQuickBtn::SetCorner(int Index, TBtnCornerStyle Value) {
  ZT_ASSERT_GUI();
  // Index has to be 0..3, the size of FCorners.
  FCorners[Index] = Value;
  Invalidate();
}

void TCustomQuickBtn::SetAllCorners(TBtnCornerStyle Value) {
  ZT_ASSERT_GUI();
  for (TBtnCornerStyle& c : FCorners) c = Value;
  Invalidate();
}

void TCustomQuickBtn::SetJQIndex(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FJQIndex = Value;
  Invalidate();
}

void TCustomQuickBtn::SetFXType(TFXType Value) {
  ZT_ASSERT_GUI();
  // Stored before UpdateGlyphInfo, which raises the strip's colour depth when the new type is a
  // blending one.
  FFXType = Value;
  UpdateGlyphInfo();
  Invalidate();
  // A button already Down gets the highlight at once instead of waiting for the next press.
  if (FDown) FFXLevel = FXLevelFull;
  if (HighVisibilitySwitch && FHighVisibility == HV_Always) StartFX(true, false);
}

void TCustomQuickBtn::SetHighVisibility(THighVisibilityMode Value) {
  TCustomSelector::SetHighVisibility(Value);
  if (HighVisibilitySwitch && Value == HV_Always) StartFX(true, false);
}

// ---------------------------------------------------------------------------
// Loading and scaling

void TCustomQuickBtn::Loaded() {
  TCustomSelector::Loaded();
  if (IsDesigning()) {
    FOptions.Exclude(tbTrashGlyph);
    return;
  }
  // The end of the source chain (a chain that runs in a circle ends where it
  // comes back).
  TCustomQuickBtn* src = FSourceButton;
  // For this -> A -> B the loop ends at B; for this -> A -> this it ends at A. The limit of 64
  // steps ends circles that do not pass through this button.
  for (int k = 0; src && src->FSourceButton && src->FSourceButton != this && k < 64; ++k) src = src->FSourceButton;
  if (src && src != this) {
    // The strip stays the source's property, so the source has to outlive this button's drawing.
    FSharedGlyph = src->DrawnGlyph();
    FGlyphWidth = src->FGlyphWidth;
    FGlyphHeight = src->FGlyphHeight;
    // The offsets count from JQIndex, so they are taken over only when both buttons start at the
    // same image.
    if (src->FJQIndex == FJQIndex) {
      FDownOffset = src->FDownOffset;
      FDisabledOffset = src->FDisabledOffset;
      FOverOffset = src->FOverOffset;
    }
  }
  ApplyDownArrowDefaults();
  // Only the owned strip is dropped; one shared just above stays.
  if (IsVectorBtnStyle(FStyle)) FreeAndNil(FGlyph);
  if (OnGetText) SetCaption(ButtonTextFor(this, FDown ? 1 : 0));
}

void TCustomQuickBtn::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  // An equal ratio needs no work, and a zero divisor would spoil the scaling below.
  if (M == D || D == 0) return;
  TCustomSelector::ChangeScale(M, D);
  FSpacing = MulDiv(FSpacing, M, D);
  // Spacing scales by the ratio, but the strips are set to the display's actual density, so
  // repeated scaling adds no rounding errors to them.
  const int ppi = GetDispMetrics(this)->FPPI;
  if (FBmpList)
    FBmpList->SetPPI(ppi, 0);
  else if (FGlyph && !FGlyph->GetEmpty())
    FGlyph->SetPPI(ppi, 0);
}

// ---------------------------------------------------------------------------
// TQuickBtn

UnicodeString ButtonTextFor(TCustomQuickBtn* Button, std::int32_t Value) {
  UnicodeString text = Button->Caption();
  // FollowDown stores the answer as the caption, so the next call starts from it: a handler should
  // replace the text, since one that appends would lengthen it with each change.
  if (Button->OnGetText) Button->OnGetText(Button, Value, text);
  return text;
}

void TCustomQuickBtn::FollowDown() {
  // FValue is compared and written directly, so the handler is asked only on a real change and
  // nothing calls back into ChangeValue.
  if (FValue == (FDown ? 1 : 0)) return;
  FValue = FDown ? 1 : 0;
  if (OnGetText) SetCaption(ButtonTextFor(this, FValue));
}

void TQuickBtn::SetDown(bool Value) {
  // The base runs first, since FollowDown reads the new FDown. Mouse, touch and toggling
  // accelerators all come through this virtual method.
  TCustomQuickBtn::SetDown(Value);
  FollowDown();
}

// ---------------------------------------------------------------------------
// Module

namespace {

// Reading goes through Glyph(), so a button without a strip gets one on demand.
void SetTheGlyph(TCustomQuickBtn& B, std::vector<std::uint8_t> Data) { B.Glyph()->ReadDIBProperty(Data); }
void SetBorderEx(TCustomQuickBtn& B, std::uint16_t Bits) { B.SetBorderStyleEx(Bits); }

void RegisterButtonClasses() {
  RegisterEnum<TPopupAlign>("TPopupAlign", {{"Popup_Right", Popup_Right},
                                            {"Popup_Bottom", Popup_Bottom},
                                            {"Popup_Normal", Popup_Normal},
                                            {"Popup_Left", Popup_Left},
                                            {"Popup_Top", Popup_Top}});
  RegisterEnum<TFXType>("TFXType", {{"FX_None", FX_None},
                                    {"FX_Blend", FX_Blend},
                                    {"FX_Color", FX_Color},
                                    {"FX_HRasterBlend", FX_HRasterBlend}});
  RegisterEnum<TTransBtnOption>("TTransBtnOption", {{"tbDirectClick", tbDirectClick},
                                                    {"tbNoRelease", tbNoRelease},
                                                    {"tbNoLostFocus", tbNoLostFocus},
                                                    {"tbShowPressed", tbShowPressed},
                                                    {"tbShowDisabled", tbShowDisabled},
                                                    {"tbOnOver", tbOnOver},
                                                    {"tbHasDownGlyph", tbHasDownGlyph},
                                                    {"tbHasDisabledGlyph", tbHasDisabledGlyph},
                                                    {"tbHasOnOverGlyph", tbHasOnOverGlyph},
                                                    {"tbAutoOnOverGlyph", tbAutoOnOverGlyph},
                                                    {"tbAutoDisabledGlyph", tbAutoDisabledGlyph},
                                                    {"tbAutoSize", tbAutoSize},
                                                    {"tbBorder", tbBorder},
                                                    {"tbFocusParent", tbFocusParent},
                                                    {"tbTransparent", tbTransparent},
                                                    {"tbOwnPopupProp", tbOwnPopupProp},
                                                    {"tbFlatCornersOnPopup", tbFlatCornersOnPopup},
                                                    {"tbHiddenAnim", tbHiddenAnim},
                                                    {"tbDownArrow", tbDownArrow},
                                                    {"tbHighlight", tbHighlight},
                                                    {"tbCanEdit", tbCanEdit},
                                                    {"tbSplitList", tbSplitList},
                                                    {"tbGlyphFromValue", tbGlyphFromValue},
                                                    {"tbNoText", tbNoText},
                                                    {"tbLeftPopupAlign", tbLeftPopupAlign},
                                                    {"tbTextFillWidth", tbTextFillWidth},
                                                    {"tbTextCenterUpper", tbTextCenterUpper},
                                                    {"tbTextCenterGlyph", tbTextCenterGlyph},
                                                    {"tbTextMidEllipsis", tbTextMidEllipsis},
                                                    {"tbNoAutoMargins", tbNoAutoMargins},
                                                    {"tbTrashGlyph", tbTrashGlyph},
                                                    {"tbLightenCaption", tbLightenCaption}});
  RegisterEnum<TTransBtnOption2>("TTransBtnOption2", {{"tbStayDown", tbStayDown},
                                                      {"tbSorted", tbSorted},
                                                      {"tbNoTree", tbNoTree},
                                                      {"tbKeepStateOnPopup", tbKeepStateOnPopup}});
  // The base class is registered before TQuickBtn, which names it as its parent.
  RegisterClassInfo<TCustomQuickBtn, TCustomSelector>("TCustomQuickBtn")
      .Property<&TCustomQuickBtn::SetSpacing>("Spacing")
      .Color<&TCustomQuickBtn::SetExtraColor>("ExtraColor")
      .Property<&TCustomQuickBtn::SetJQIndex>("JQIndex")
      .Property<&TCustomQuickBtn::SetBmpList>("BmpList")
      .Property<&TCustomQuickBtn::SetSourceButton>("SourceButton")
      .Property<&TCustomQuickBtn::SetFXAttack>("FXAttack")
      .Property<&TCustomQuickBtn::SetFXRelease>("FXRelease")
      .Property<&TCustomQuickBtn::SetFXType>("FXType")
      .Property<&TCustomQuickBtn::SetFXWhen>("FXWhen")
      .Property<&TCustomQuickBtn::SetFXBlink>("FXBlink")
      .Property<&TCustomQuickBtn::SetTopLeftCorner>("TopLeftCorner")
      .Property<&TCustomQuickBtn::SetTopRightCorner>("TopRightCorner")
      .Property<&TCustomQuickBtn::SetBottomRightCorner>("BottomRightCorner")
      .Property<&TCustomQuickBtn::SetBottomLeftCorner>("BottomLeftCorner")
      .Property<&TCustomQuickBtn::SetAllCorners>("AllCorners")
      .Property<&TCustomQuickBtn::SetStyle>("Style")
      .Property<&TCustomQuickBtn::SetTextAlign>("TextAlign")
      .Property<&TCustomQuickBtn::SetOptions>("Options")
      .Property<&TCustomQuickBtn::SetOptions2>("Options2")
      .Set<TQuickBorderTrait, &SetBorderEx>("BorderStyleEx")
      .Property<&TCustomQuickBtn::SetBorderStyle>("BorderStyle")
      .Property<&TCustomQuickBtn::SetAccelKey>("AccelKey")
      .Property<&TCustomQuickBtn::SetSolid>("Solid")
      .Property<&TCustomQuickBtn::SetPreciseHitTest>("PreciseHitTest")
      .Property<&TCustomQuickBtn::SetHotMargins>("HotMargins")
      .Property<&TCustomQuickBtn::SetShowDisabled>("ShowDisabled")
      .Property<&SetTheGlyph>("Glyph")
      .Property<&TCustomQuickBtn::SetNumGlyphs>("NumGlyphs")
      .Object<&TCustomQuickBtn::QuickFont>("QuickFont");
  // Down is bound to SetDownImmediate, so a button at rest that is stored as Down appears pressed
  // without an animation or a click.
  RegisterClassInfo<TQuickBtn, TCustomQuickBtn>("TQuickBtn")
      .Property<&TQuickBtn::SetDownImmediate>("Down")
      .Property<&TQuickBtn::SetStayDown>("StayDown")
      .Property<&TQuickBtn::SetPopupAlign>("PopupAlign")
      .Property<&TQuickBtn::SetPopupButton>("PopupButton")
      .Property<&TQuickBtn::BeforePopup>("BeforePopup")
      .Property<&TQuickBtn::OnGetText>("OnGetText")
      .Property<&TQuickBtn::OnPaint>("OnPaint")
      .Property<&TQuickBtn::OnPaintCaption>("OnPaintCaption");
}

}  // namespace

bool QuickButtons_Init() {
  if (g_buttonsInit++ > 0) return true;
  SetAnimFrameInterval(std::abs(GetAnimFrameInterval(0)));
  RegisterButtonClasses();
  return true;
}

void QuickButtons_Fini() {
  // An unmatched call does nothing. After two Inits the first Fini only lowers the count to 1. The
  // class registrations are not undone here.
  if (g_buttonsInit == 0 || --g_buttonsInit > 0) return;
  ReleaseAnimTimer();
}
