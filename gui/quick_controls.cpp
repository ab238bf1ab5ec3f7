/*
 * Supplies the base controls that paint through a quick canvas: a windowless one, a windowed one,
 * and windowed ones with a canvas of their own and with file drops. Repaint requests are clipped
 * to the control's outside rectangle and then go to the parent or to the control's own window,
 * while changes of place, order and visibility also invalidate the paint lists. The flag word
 * steers transparency, hit testing and buffering. The disabled look is a signed fade value which
 * an animation callback steps and turns into paint opacity. The quick font is created on first use
 * and follows the parent's until it is changed directly.
 */
#include "gui/quick_controls.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "graphics/anim_timer.h"
#include "graphics/dibmp.h"
#include "gui/menu_queries.h"
#include "gui/quick_input.h"
#include "gui/touch_tools.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "vcl/forms.h"
#include "vcl/touch_manager.h"
#include "vcl/typinfo.h"
#include "win/drop_files.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/windowing.h"

namespace {

// ln(0.01): after a time constant the distance to the target is 1 %.
constexpr double kLnOnePercent = -4.605170185988091;
// The fade thresholds at which a fade snaps to its end (1/156 of the way).
constexpr double kFadeSnap = 1.0 / 156.0;
constexpr int kUnbounded = 2147483647;
// Means "everything" in an invalidation. It has to be intersected with the control's rectangle
// before any offset is added, or the edges would overflow.
constexpr RECT kUnboundedRect{-kUnbounded, -kUnbounded, kUnbounded, kUnbounded};

// IntersectRect yields an empty rectangle when A and B do not meet, so callers test the result
// with RectIsEmpty.
RECT Intersection(const RECT& A, const RECT& B) {
  RECT r{};
  IntersectRect(&r, &A, &B);
  return r;
}

RECT OutsideRect(TControl* C) {
  RECT r{};
  C->GetRect_Outside(r);
  return r;
}

// The opacity a fade value paints at: 256 normal, 100 fully faded.
int FadeOpacity(float Fade) { return 256 - static_cast<int>(std::nearbyint(std::fabs(Fade) * 156.0)); }

// One frame of the disabled fade of Control (the same on both bases).
// Returns true when the fade reached its end.
bool StepFade(TControl* Control, float& Fade, bool& Running) {
  const double e = AnimElapsedMs();
  bool done = false;
  // The sign bit, not a comparison with 0, picks the direction: +0 rises toward 1, while -0 is
  // already on its way back.
  if (!std::signbit(Fade)) {
    // The distance to 1 shrinks exponentially: starting at 0, the fade is 0.9 after 300 ms and
    // 0.99 after 600 ms. Because it depends on elapsed time, few long frames and many short ones
    // follow the same curve.
    Fade = static_cast<float>((Fade - 1.0) * std::exp(kLnOnePercent * e / 600.0) + 1.0);
    // An exponential would not reach its target, so the last 1/156, one step of opacity, is
    // skipped. From 0 this happens after roughly 660 ms.
    if (Fade >= 1.0 - kFadeSnap) {
      Fade = 1;
      done = true;
    }
  } else {
    // The way back runs on negative values and twice as fast: -1 becomes -0.1 after 150 ms.
    Fade = static_cast<float>(Fade * std::exp(kLnOnePercent * e / 300.0));
    if (Fade >= -kFadeSnap) {
      Fade = 0;
      done = true;
    }
  }
  SetPaintAlpha(Control, FadeOpacity(Fade));
  // Needed for the meaning of the value too: a +0 with the flag still set would read as a fade
  // toward the disabled look in FadesToDisabled.
  if (done) Running = false;
  return done;
}

// Starts the fade toward the disabled look (Disabled) or back; a hidden
// control jumps to the end.
void BeginFade(TControl* Control, float& Fade, bool& Running, bool Disabled, bool Hidden, const TAnimEvent& Tick) {
  // Nobody would see the steps, so the end value is set at once and a callback left from an
  // earlier fade is taken out.
  if (Hidden) {
    Fade = Disabled ? 1.0f : 0.0f;
    Running = false;
    SetPaintAlpha(Control, FadeOpacity(Fade));
    RemoveAnimCallback(Tick);
    return;
  }
  // The sign says the direction, also at 0 (-0 while fading back).
  Fade = std::fabs(Fade);
  // Only the sign changes, so a reversed fade goes on from the opacity it had reached: 0.4 becomes
  // -0.4 and still paints the same.
  if (!Disabled) Fade = -Fade;
  Running = true;
  AddAnimCallback(Tick, true);
}

// A fade toward the disabled look, also one that has not moved yet.
bool FadesToDisabled(float Fade, bool Running) { return Fade > 0 || (Running && !std::signbit(Fade)); }

// The control style that goes with the Transparent flag.
void ApplyTransparency(TControl* Control, std::uint32_t Flags) {
  // Exactly one of csOpaque and csQuickTransparent is set afterwards, whichever way the flag went.
  if (Flags & QF_Transparent) {
    Control->ControlStyle().Include(csQuickTransparent);
    Control->ControlStyle().Exclude(csOpaque);
  } else {
    Control->ControlStyle().Include(csOpaque);
    Control->ControlStyle().Exclude(csQuickTransparent);
  }
}

// A control that is not solid gets csNoStdEvents, which keeps the standard mouse and key events
// from being raised.
void ApplySolid(TControl* Control, bool Solid) {
  if (Solid)
    Control->ControlStyle().Exclude(csNoStdEvents);
  else
    Control->ControlStyle().Include(csNoStdEvents);
}

// A parent's quick font to follow, or null.
TQuickFont* ParentQuickFont(const TControl* Control) {
  // HasQuickFont is asked first because QuickFont() would create a font on the parent as a side
  // effect.
  auto* p = dynamic_cast<TQuickWinControl*>(Control->Parent());
  return p && p->HasQuickFont() ? p->QuickFont() : nullptr;
}

// With the flick fallback keys the control takes no interactive gesture and
// passes none to its parent.
void DropGesturesForFlickKeys(TControl* Control) {
  TTouchManager& t = Control->Touch();
  if (!t.TabletOptions().Contains(toFlickFallbackKeys)) return;
  t.SetInteractiveGestures(TInteractiveGestures{});
  t.SetInteractiveGestureOptions(t.InteractiveGestureOptions() - igoParentPassthrough);
}

void ApplyMetrics(TWinControl* Form, TDispMetrics* Metrics) {
  // A form that already has these metrics is left alone, so calling this again does not scale it a
  // second time.
  if (!Metrics || GetDispMetrics(Form) == Metrics) return;
  SetDispMetrics(Form, Metrics);
  // The form is taken as laid out at 96 pixels per inch: with an FPPI of 144 a width of 200
  // becomes 300.
  if (Metrics->FPPI != 96) {
    LockPaintList(Form);
    Form->ScaleBy(Metrics->FPPI, 96);
    UnlockPaintList(Form);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TQuickFontOwner

TQuickFontOwner::~TQuickFontOwner() { FreeAndNil(FFont); }

TQuickFont* TQuickFontOwner::QuickFont() {
  if (!FFont) {
    FFont = TQuickFont::CreateForControl(FControl);
    // Connected only after the font has been set up, so taking over the control's initial settings
    // does not count as a change by the program.
    FFont->OnChange = TNotifyEvent::Bind<&TQuickFontOwner::Changed>(this);
  }
  return FFont;
}

void TQuickFontOwner::Changed(TObject*) {
  // A direct change of the font ends its link to the parent. Values read while loading, or copied
  // from the parent, must leave that link in place.
  if (!FControl->IsLoading() && !FTakingParent) FControl->SetParentFont(false);
  FControl->Perform(CM_FONTCHANGED, 0, 0);
}

void TQuickFontOwner::SetQuickFont(const TQuickFont* Font) {
  ZT_ASSERT_GUI();
  QuickFont()->AssignFont(Font);
  FControl->Invalidate();
}

// The font may be left out of storage only if a parent with a quick font is there to supply it
// again; ParentFont alone is not enough.
bool TQuickFontOwner::IsQuickFontStored() const { return !(FControl->ParentFont() && ParentQuickFont(FControl)); }

void TQuickFontOwner::QuickFontParentChanged() {
  if (!FFont || !FControl->ParentFont() || FControl->IsLoading()) return;
  if (TQuickFont* pf = ParentQuickFont(FControl)) {
    // AssignFont can fire OnChange, and without this mark Changed would clear ParentFont and cut
    // the link that is being followed here.
    FTakingParent = true;
    FFont->AssignFont(pf);
    FTakingParent = false;
  }
}

void TQuickFontOwner::QuickFontLoaded() {
  if (!FFont) return;
  // Callers run their base class's Loaded first, because QuickFontParentChanged, which this
  // message leads to, does nothing while IsLoading() holds.
  if (FControl->ParentFont())
    FControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
  else
    FFont->SyncWithFont(&FControl->Font());
}

void TQuickFontOwner::ScaleQuickFont(int M, int D) {
  // A font that follows its parent is skipped here, since it takes over the parent's height.
  if (!FFont || FControl->ParentFont() || D == 0) return;
  // The height loses its sign and is held between 1 and 1000: 12 scaled by 144/96 becomes 18, and
  // 0.5 scaled by 1/1 becomes 1.
  FFont->SetHeight(
      std::clamp(std::fabs(FFont->Height() * static_cast<float>(M) / static_cast<float>(D)), 1.0f, 1000.0f));
}

// ---------------------------------------------------------------------------
// TQuickGraphicControl

TQuickGraphicControl::TQuickGraphicControl(TComponent* AOwner) : TControl(AOwner), TQuickFontOwner(this) {
  ControlStyle().Include(csOpaque);
  CreateQuickCanvas(this);
}

TQuickGraphicControl::~TQuickGraphicControl() {
  FreeAndNil(FCanvas);
  // The animation timer holds callbacks bound to this object and must not call them once it is
  // gone.
  RemoveAnimCallbacksOf(this);
}

void TQuickGraphicControl::SetFlags(std::uint32_t Flags) {
  ZT_ASSERT_GUI();
  // The flags live in three places that have to agree: this field, the control style and the copy
  // in the canvas.
  FFlags = Flags;
  ApplyTransparency(this, Flags);
  if (TQuickControlCanvasEx* c = QuickCanvasOf(this)) c->Flags = Flags;
}

void TQuickGraphicControl::SetSolid(bool Value) {
  SetFlag(QF_Solid, Value);
  ApplySolid(this, Value);
}

void TQuickGraphicControl::SetHotMargins(bool Value) {
  SetFlag(QF_HotMargins, Value);
  UpdateHotRect();
}

void TQuickGraphicControl::SetShowDisabled(bool Value) {
  ZT_ASSERT_GUI();
  // Compares directions rather than fade values, so repeating a request while the fade is under
  // way changes nothing.
  if (Value == ShowDisabled()) return;
  BeginFade(this, FFade, FFadeRunning, Value, IsControlHidden(this), FadeEvent());
}

void TQuickGraphicControl::AnimateFade() {
  if (StepFade(this, FFade, FFadeRunning)) RemoveAnimCallback(FadeEvent());
}

void TQuickGraphicControl::UpdateHotRect() {
  // The rectangle is in the control's own coordinates: with a width of 100 and side margins of 3
  // it runs from -3 to 103.
  if (FFlags & QF_HotMargins)
    FHotRect = RECT{-Margins().Left(), -Margins().Top(), Width() + Margins().Right(), Height() + Margins().Bottom()};
  else
    FHotRect = RECT{0, 0, Width(), Height()};
}

bool TQuickGraphicControl::ShowDisabled() const { return FadesToDisabled(FFade, FFadeRunning); }

void TQuickGraphicControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  ZT_ASSERT_GUI();
  // The size is kept from going negative both before and after the constraints. The tests below
  // use the constrained size, so a request that the constraints undo causes no work.
  int w = std::max(AWidth, 0), h = std::max(AHeight, 0);
  Constraints().Apply(w, h);
  w = std::max(w, 0);
  h = std::max(h, 0);
  const bool sized = w != Width() || h != Height();
  if (!sized && ALeft == Left() && ATop == Top()) return;
  // The area being left is invalidated before the bounds change and the new area after it; with
  // only one of the two, stale pixels would stay or the control would be missing at its new place.
  if (Visible()) InvalidateOutsideRect(this);
  UpdateBoundsRect(RECT{ALeft, ATop, ALeft + w, ATop + h});
  BoundsChanged(sized);
  // A control without a window gets no such message from the system. Sending it by hand makes
  // WndProc refresh the hot rectangle.
  Perform(WM_WINDOWPOSCHANGED, 0, 0);
  RequestAlign();
  InvalidatePaintList(Parent());
  if (Visible()) InvalidateOutsideRect(this);
  if (!IsLoading()) Resize();
}

void TQuickGraphicControl::InvalidateRect(const RECT& Rect) {
  ZT_ASSERT_GUI();
  if (!Parent() || FQuiet) return;
  // Clipping happens in the control's own coordinates, and only then is the rectangle moved into
  // those of the parent.
  RECT r = Intersection(Rect, OutsideRect(this));
  if (RectIsEmpty(r)) return;
  OffsetRect(&r, Left(), Top());
  InvalidateChildRect(Parent(), this, r);
}

void TQuickGraphicControl::Invalidate() { InvalidateRect(kUnboundedRect); }

void TQuickGraphicControl::SetZOrder(bool TopMost) {
  ZT_ASSERT_GUI();
  // InvalidateRect returns at once while this is set, so repaint requests made during the
  // reordering are dropped and one request follows when the new order stands.
  FQuiet = true;
  TControl::SetZOrder(TopMost);
  FQuiet = false;
  InvalidateParentPaintList(this);
  if (Visible()) InvalidateOutsideRect(this);
}

void TQuickGraphicControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // HTNOWHERE makes the parent's search pass over the control, so the mouse reaches what lies
    // beneath it.
    case CM_HITTEST: Message.Result = Solid() ? HTCLIENT : HTNOWHERE; return;
    case CM_DESIGNHITTEST:
      if (FFlags & QF_DesignHitTest) {
        // At design time the top quarter is left to the designer: with a height of 40, y = 10
        // answers 0 and y = 11 answers 1.
        Message.Result = GET_Y_LPARAM(Message.LParam) > Height() / 4 ? 1 : 0;
        return;
      }
      break;
    case CM_VISIBLECHANGED:
      TControl::WndProc(Message);
      InvalidatePaintList(this);
      InvalidateOutsideRect(this);
      return;
    case CM_PARENTFONTCHANGED:
      TControl::WndProc(Message);
      QuickFontParentChanged();
      return;
    case WM_WINDOWPOSCHANGED:
      TControl::WndProc(Message);
      // Follows the base handler so that the hot rectangle is computed from the current size.
      UpdateHotRect();
      return;
    case WM_PAINT: WMPaint(Message); return;
    case WM_RBUTTONDOWN:
      // Remembers where a real right press landed, for the WM_CONTEXTMENU case below; a press
      // generated from touch does not count.
      if (!IsMouseFromTouch(this, MouseMessageShift(Message))) SetLastRightPressed(this);
      break;
    case WM_CONTEXTMENU:
      // A menu request that no right press on this control came before is reported as handled and
      // goes no further.
      if (LastRightPressed() != this) {
        Message.Result = 1;
        return;
      }
      break;
    case CM_TABLETOPTIONSCHANGED:
      TControl::WndProc(Message);
      DropGesturesForFlickKeys(this);
      return;
    case CM_CURSORCHANGED:
      // The platform shows it at once under the mouse when nothing has the
      // capture; the control holding the capture shows it wherever the
      // mouse is.
      TControl::WndProc(Message);
      if (GetCaptureControl() == this && Screen)
        ::SetCursor(Screen->Cursors(Screen->Cursor() != crDefault ? Screen->Cursor() : Cursor()));
      return;
    default: break;
  }
  TControl::WndProc(Message);
}

void TQuickGraphicControl::Loaded() {
  TControl::Loaded();
  QuickFontLoaded();
}

void TQuickGraphicControl::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  if (M == D || D == 0) return;
  ScaleQuickFont(M, D);
  // How far the hot rectangle reaches beyond each edge, read before the base call changes the
  // size. Each reach is scaled by itself: 4 pixels at 144/96 become 6.
  const RECT ext{-FHotRect.left, -FHotRect.top, FHotRect.right - Width(), FHotRect.bottom - Height()};
  TControl::ChangeScale(M, D);
  FHotRect = RECT{-MulDiv(ext.left, M, D), -MulDiv(ext.top, M, D), Width() + MulDiv(ext.right, M, D),
                  Height() + MulDiv(ext.bottom, M, D)};
}

void TQuickGraphicControl::WMPaint(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  // WParam carries the device context and LParam may carry a bitmap to draw into; without a device
  // context nothing is painted.
  if (!dc || IsDestroying()) return;
  TQuickControlCanvasEx* canvas = QuickCanvasOf(this);
  if (!canvas) return;
  // Unbuffered painting: the canvas borrows the device context just for the length of Paint.
  if (!(FFlags & QF_NoFlicker)) {
    canvas->SetHandle(dc);
    Paint();
    canvas->SetHandle(nullptr);
    return;
  }
  TDIB* given = reinterpret_cast<TDIB*>(Message.LParam);
  RECT rect{0, 0, Width(), Height()};
  TDIB* target = given;
  TDIB* scratch = nullptr;
  // With no bitmap given, a scratch one is taken that is only as large as the visible part of the
  // control.
  if (!given) {
    RECT box{};
    GetClipBox(dc, &box);
    rect = Intersection(box, rect);
    if (RectIsEmpty(rect)) return;
    scratch = GetScratchDIB(rect.right - rect.left, rect.bottom - rect.top, false);
    target = scratch;
    HDC sdc = scratch->GetDC();
    SelectClipRgn(sdc, nullptr);
    if ((FFlags & QF_Transparent) && Parent()) {
      // The parent's pixels under the control come first.
      SetWindowOrgEx(sdc, Left() + rect.left, Top() + rect.top, nullptr);
      // The window origin set just before lets the parent draw in its own coordinates: with Left
      // at 30 and rect.left at 5, the parent's pixel 35 lands on the bitmap's pixel 0.
      PaintWindowOn(Parent(), sdc);
    }
    // Moves the origin so that Paint can use the control's coordinates although the bitmap holds
    // only the part inside rect.
    scratch->OffsetOrigin(-rect.left, -rect.top, DIBClip_Renderer);
    SetWindowOrgEx(sdc, rect.left, rect.top, nullptr);
  }
  // Put back after painting, because the bitmap may belong to the caller, who goes on drawing with
  // its own clip.
  const RECT saved = target->ClipRect;
  target->IntersectClipRect(rect, DIBClip_Renderer);
  if (!target->IsClipEmpty()) {
    // The earlier bitmap is restored instead of cleared, so a paint nested in another one hands
    // the outer one its bitmap back.
    TDIB* prevDIB = canvas->DIB;
    canvas->DIB = target;
    // With QF_OwnCanvasHandle the canvas handle is neither set nor reset here, and Paint draws
    // through canvas->DIB.
    const bool bind = !(FFlags & QF_OwnCanvasHandle);
    if (bind) canvas->SetHandle(target->GetDC());
    if (FFlags & QF_PerClipRect)
      PaintPerClipRect(dc, given == nullptr, target, [this] { Paint(); });
    else
      Paint();
    if (bind) canvas->SetHandle(nullptr);
    canvas->DIB = prevDIB;
  }
  target->SetClipRect(saved, DIBClip_Renderer);
  if (scratch) {
    // The shift must be undone before the copy, whose source rectangle starts at 0, 0 of the
    // bitmap, and before the scratch bitmap is given back.
    scratch->OffsetOrigin(rect.left, rect.top, DIBClip_Renderer);
    SetWindowOrgEx(scratch->GetDC(), 0, 0, nullptr);
    scratch->DrawToDC(dc, rect.left, rect.top, RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top});
    ReleaseScratchDIB(scratch);
  }
}

// ---------------------------------------------------------------------------
// TQuickWinControl

TQuickWinControl::TQuickWinControl(TComponent* AOwner) : TWinControl(AOwner), TQuickFontOwner(this) {
  ControlStyle().Include(csOpaque);
}

TQuickWinControl::~TQuickWinControl() = default;

void TQuickWinControl::SetFlags(std::uint32_t Flags) {
  ZT_ASSERT_GUI();
  FFlags = Flags;
  ApplyTransparency(this, Flags);
  // QF_PaintRoot and QF_TouchTarget affect the window itself, so an existing window has to be
  // brought up to date.
  UpdateWindowStyle();
}

void TQuickWinControl::UpdateWindowStyle() {
  ZT_ASSERT_GUI();
  // Nothing is lost when there is no window yet, since CreateWnd calls this again.
  if (!HandleAllocated()) return;
  HWND h = Handle();
  const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
  const LONG_PTR clip = static_cast<LONG_PTR>(WS_CLIPCHILDREN);
  // WS_CLIPCHILDREN keeps a window from drawing over its child windows. A paint root has to draw
  // there, so it goes without the style.
  const LONG_PTR wanted = (FFlags & QF_PaintRoot) ? (style & ~clip) : (style | clip);
  if (wanted != style) SetWindowLongPtrW(h, GWL_STYLE, wanted);
  if (ControlStyle().Contains(csAcceptsControls) || (FFlags & QF_TouchTarget)) RegisterTouchHitTesting(h);
}

void TQuickWinControl::SetSolid(bool Value) {
  SetFlag(QF_Solid, Value);
  ApplySolid(this, Value);
}

void TQuickWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  ZT_ASSERT_GUI();
  if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
  // A window that is missing or minimized is left to the base class, and none of the steps below
  // apply to it.
  if (!HandleAllocated() || IsIconic(Handle())) {
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    return;
  }
  int w = std::max(AWidth, 0), h = std::max(AHeight, 0);
  Constraints().Apply(w, h);
  w = std::max(w, 0);
  h = std::max(h, 0);
  const bool sized = w != Width() || h != Height();
  if (Visible()) InvalidateOutsideRect(this);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // The old pixels of a transparent control include what lay behind it at its former place, so
  // Windows must not carry them along.
  if (FFlags & QF_Transparent) flags |= SWP_NOCOPYBITS;
  if (!sized) flags |= SWP_NOSIZE;
  SetWindowPos(Handle(), nullptr, ALeft, ATop, w, h, flags);
  // The window tells its new bounds (WM_WINDOWPOSCHANGED); when it did not,
  // they are stored here.
  const RECT r{ALeft, ATop, ALeft + w, ATop + h};
  const RECT now = BoundsRect();
  if (!EqualRect(&now, &r)) {
    UpdateBoundsRect(r);
    BoundsChanged(sized);
  }
  RequestAlign();
  InvalidatePaintList(this);
  if (Visible()) {
    const RECT client = ClientRect();
    const RECT outside = OutsideRect(this);
    // An opaque control that draws nothing outside its client area needs no extra request here.
    if ((FFlags & QF_Transparent) || !EqualRect(&client, &outside)) InvalidateOutsideRect(this);
  }
}

void TQuickWinControl::InvalidateRect(const RECT& Rect) {
  ZT_ASSERT_GUI();
  if (!HandleAllocated() || FQuiet) return;
  RECT r = Intersection(Rect, OutsideRect(this));
  if (RectIsEmpty(r)) return;
  // A control painted by its root is drawn as part of its parent, so the request goes there in the
  // parent's coordinates; otherwise its own window is marked.
  if (IsRootPainted(this) && Parent()) {
    OffsetRect(&r, Left(), Top());
    InvalidateChildRect(Parent(), this, r);
  } else {
    // RDW_INVALIDATE alone only marks the area; the painting follows with a later WM_PAINT.
    RedrawWindow(Handle(), &r, nullptr, RDW_INVALIDATE);
  }
}

void TQuickWinControl::Invalidate() { InvalidateRect(kUnboundedRect); }

void TQuickWinControl::InvalidateRectInRoot(const RECT& Rect) {
  ZT_ASSERT_GUI();
  const RECT r = Intersection(Rect, OutsideRect(this));
  // Unlike InvalidateRect, this goes through the paint list even without a window handle or while
  // FQuiet is set.
  if (!RectIsEmpty(r)) InvalidateChildRect(this, this, r);
}

void TQuickWinControl::InvalidateAllInRoot() { InvalidateRectInRoot(kUnboundedRect); }

void TQuickWinControl::Update() {
  ZT_ASSERT_GUI();
  if (IsRootPainted(this)) {
    // The comparison with this stops a control that is its own root from calling itself without
    // end.
    if (auto* root = dynamic_cast<TWinControl*>(FindPaintRoot(this)); root && root != this) {
      root->Update();
      return;
    }
  }
  TWinControl::Update();
}

void TQuickWinControl::SetZOrder(bool TopMost) {
  ZT_ASSERT_GUI();
  FQuiet = true;
  TWinControl::SetZOrder(TopMost);
  FQuiet = false;
  InvalidatePaintList(this);
  if (Visible()) InvalidateOutsideRect(this);
}

RECT TQuickWinControl::GetChildrenBounds(int Mode) const {
  // Starting from reversed extremes lets the first child set all edges. Mode 1 starts right and
  // bottom at 0, so they cannot end up negative. If no child counts, left and top stay at
  // kUnbounded, which callers have to expect.
  RECT r{kUnbounded, kUnbounded, Mode == 1 ? 0 : -kUnbounded, Mode == 1 ? 0 : -kUnbounded};
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    // Children marked QF_NoScroll do not add to the extent.
    if (auto* q = dynamic_cast<TQuickFlagsOwner*>(c); q && (q->QuickFlags() & QF_NoScroll)) continue;
    RECT b = c->BoundsRect();
    if (c->AlignWithMargins()) {
      b.left -= c->Margins().Left();
      b.top -= c->Margins().Top();
      b.right += c->Margins().Right();
      b.bottom += c->Margins().Bottom();
    }
    r.left = std::min(r.left, b.left);
    r.top = std::min(r.top, b.top);
    r.right = std::max(r.right, b.right);
    r.bottom = std::max(r.bottom, b.bottom);
  }
  return r;
}

void TQuickWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_VISIBLECHANGED:
      TWinControl::WndProc(Message);
      InvalidatePaintList(this);
      InvalidateOutsideRect(this);
      return;
    case CM_CONTROLLISTCHANGE: {
      auto* child = reinterpret_cast<TControl*>(Message.WParam);
      // A nonzero LParam means the child is being added rather than removed. It takes over this
      // control's metrics, except when it is a form, which keeps its own.
      if (child && Message.LParam != 0 && !child->IsFormControl()) {
        SetDispMetrics(child, GetDispMetrics(this));
        InvalidateOutsideRect(child);
      }
      InvalidatePaintList(this);
      TWinControl::WndProc(Message);
      return;
    }
    case CM_PARENTFONTCHANGED:
      TWinControl::WndProc(Message);
      QuickFontParentChanged();
      return;
    case CM_FONTCHANGED:
      // Also a change of the QuickFont: the children that follow it take it.
      TWinControl::WndProc(Message);
      for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i)->ParentFont()) Controls(i)->Perform(CM_PARENTFONTCHANGED, 0, 0);
      return;
    case WM_WINDOWPOSCHANGED: {
      // The window moved or was sized (also from outside, as by a deferred
      // batch): what the root shows changed.
      const RECT before = BoundsRect();
      TWinControl::WndProc(Message);
      const RECT after = BoundsRect();
      if (!EqualRect(&before, &after)) InvalidatePaintList(this);
      return;
    }
    case WM_ERASEBKGND:
      if (!(FFlags & QF_EraseBackground)) {
        // A result of 1 tells Windows that the background is done, which avoids a flash of plain
        // colour before the control paints.
        Message.Result = 1;
        return;
      }
      break;
    case WM_CAPTURECHANGED: WMCaptureChanged(Message); return;
    case CM_TABLETOPTIONSCHANGED:
      TWinControl::WndProc(Message);
      DropGesturesForFlickKeys(this);
      return;
    case WM_GESTURENOTIFY:
      if (BlockGesturesForOpenMenu(this)) return;
      break;
    case WM_TOUCH:
      // A DoTouch may free this control: then nothing of it is touched.
      if (TTouchEngine* e = TouchEngine(); e && !e->HandleTouch(this, Message)) return;
      // Reached when there is no touch engine or when HandleTouch returned true.
      DefaultHandler(Message);
      return;
    default: break;
  }
  TWinControl::WndProc(Message);
}

void TQuickWinControl::WMCaptureChanged(TMessage& Message) {
  // Once the capture has gone elsewhere, the real button-up may not arrive. A release at -1, -1,
  // outside the control, ends the press, unless this control is still recorded as the capturing
  // one.
  if (CapturingQuickControl() != this) MouseUp(mbLeft, TShiftState{}, -1, -1);
  TWinControl::WndProc(Message);
}

void TQuickWinControl::Loaded() {
  TWinControl::Loaded();
  QuickFontLoaded();
}

void TQuickWinControl::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  if (M == D || D == 0) return;
  ScaleQuickFont(M, D);
  TWinControl::ChangeScale(M, D);
}

void TQuickWinControl::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // With a class cursor Windows would restore that cursor on each mouse move over the window;
  // without one the control decides.
  Params.ClassCursor = nullptr;
}

void TQuickWinControl::CreateWnd() {
  TWinControl::CreateWnd();
  // A fresh window has neither the adjusted clip style nor the touch registration, so both are
  // applied whenever one is created.
  UpdateWindowStyle();
}

void TQuickWinControl::AlignControls(TControl* AControl, RECT& Rect) {
  TQuickControlCanvasEx* root = QuickCanvasOf(FindPaintRoot(this));
  // Raised for the whole alignment pass and lowered through the same pointer, so the count
  // balances. One invalidation of the list follows once the children are in place.
  if (root) ++root->PaintList()->LockCount;
  TWinControl::AlignControls(AControl, Rect);
  if (root) --root->PaintList()->LockCount;
  InvalidatePaintList(this);
}

// ---------------------------------------------------------------------------
// TQuickCustomControl

TQuickCustomControl::TQuickCustomControl(TComponent* AOwner) : TQuickWinControl(AOwner) { CreateQuickCanvas(this); }

TQuickCustomControl::~TQuickCustomControl() {
  RemoveAnimCallbacksOf(this);
  FreeAndNil(FCanvas);
}

void TQuickCustomControl::SetFlags(std::uint32_t Flags) {
  TQuickWinControl::SetFlags(Flags);
  if (TQuickControlCanvasEx* c = QuickCanvasOf(this)) c->Flags = Flags;
}

void TQuickCustomControl::AnimateFade() {
  if (StepFade(this, FFade, FFadeRunning)) RemoveAnimCallback(FadeEvent());
}

void TQuickCustomControl::StartFade(bool Disabled) {
  ZT_ASSERT_GUI();
  // Asking again for the direction already taken keeps the fade value of a visible control, since
  // BeginFade touches only its sign.
  BeginFade(this, FFade, FFadeRunning, Disabled, IsWinControlHidden(this), FadeEvent());
}

void TQuickCustomControl::PaintWindow(HDC DC) {
  // With this flag the control draws nothing when asked to paint onto a device context.
  if (QuickFlags() & QF_NoOwnPaint) return;
  FCanvas->SetHandle(DC);
  Paint();
  FCanvas->SetHandle(nullptr);
}

void TQuickCustomControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT: PaintRootWindow(this, Message); return;
    // HTTRANSPARENT makes Windows offer the mouse to the windows below that belong to the same
    // thread.
    case WM_NCHITTEST: Message.Result = Solid() ? HTCLIENT : HTTRANSPARENT; return;
    case WM_TOUCHHITTESTING:
      Message.Result = AnswerTouchHitTest(this, reinterpret_cast<const TOUCH_HIT_TESTING_INPUT*>(Message.LParam));
      return;
    default: break;
  }
  TQuickWinControl::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TExtraQuickCustomControl

TExtraQuickCustomControl::TExtraQuickCustomControl(TComponent* AOwner) : TQuickCustomControl(AOwner) {}

void TExtraQuickCustomControl::SetOnDropFiles(const TOnDropFilesEvent& Value) {
  ZT_ASSERT_GUI();
  FOnDropFiles = Value;
  // Taking the handler away also stops the window from accepting files. Without a window,
  // CreateWnd catches up on this later.
  if (HandleAllocated()) DragAcceptFiles(Handle(), FOnDropFiles ? TRUE : FALSE);
}

void TExtraQuickCustomControl::SetOpaqueSolid(bool Value) {
  ZT_ASSERT_GUI();
  // Both branches switch transparency on; Value decides only whether the control is solid, and so
  // whether it catches the mouse.
  if (Value)
    SetFlags(QuickFlags() | QF_Solid | QF_Transparent);
  else
    SetFlags((QuickFlags() & ~QF_Solid) | QF_Transparent);
  Invalidate();
}

void TExtraQuickCustomControl::CreateWnd() {
  TQuickCustomControl::CreateWnd();
  if (FOnDropFiles && HandleAllocated()) DragAcceptFiles(Handle(), TRUE);
}

void TExtraQuickCustomControl::WndProc(TMessage& Message) {
  if (Message.Msg == WM_DROPFILES) {
    WMDropFiles(Message);
    return;
  }
  TQuickCustomControl::WndProc(Message);
}

void TExtraQuickCustomControl::WMDropFiles(TMessage& Message) {
  HDROP drop = reinterpret_cast<HDROP>(Message.WParam);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  if (count > 0 && FOnDropFiles) {
    // Every name exactly as dropped: in full UTF-16 and at any length (a
    // single-byte buffer of 260 would cut long names and turn characters the
    // code page lacks into "?", naming other files or none).
    TStringList* files = TStringList::Create();
    for (UINT i = 0; i < count; ++i) {
      const UINT length = DragQueryFileW(drop, i, nullptr, 0);
      UnicodeString name(length, u'\0');
      // The reported length leaves out the terminator, which goes into the string's own
      // terminating slot; hence the + 1.
      if (length > 0) DragQueryFileW(drop, i, name.data(), length + 1);
      files->Add(name);
    }
    POINT p{0, 0};
    DragQueryPoint(drop, &p);
    // The list is freed whatever the handler does.
    struct TFree {
      TStringList* L;
      ~TFree() { L->Free(); }
    } owner{files};
    FOnDropFiles(this, files, p);
  }
  // Releases the memory behind the drop handle, so it has to come after the last query. It is also
  // reached when no handler is set.
  DragFinish(drop);
  Message.Result = 0;
  DefaultHandler(Message);
}

// ---------------------------------------------------------------------------
// Routines

void SetPaintAlpha(TControl* Control, int Alpha) {
  ZT_ASSERT_GUI();
  const int old = Control->FPaintAlpha;
  if (Alpha == old) return;
  Control->FPaintAlpha = Alpha;
  // Fully opaque and fully invisible controls are special cases for the paint list: going from 256
  // to 255 or from 1 to 0 crosses a border, while 200 to 150 only needs a repaint.
  const bool crossed = (old >= 256) != (Alpha >= 256) || (old <= 0) != (Alpha <= 0);
  if (crossed && (Control->ControlStyle().Contains(csOpaque) || Control->ControlStyle().Contains(csAcceptsControls)))
    InvalidateParentPaintList(Control);
  InvalidateOutsideRect(Control);
}

void SetBoundsAligning(TControl* Control, int L, int T, int W, int H) {
  ZT_ASSERT_GUI();
  TWinControl* parent = Control->Parent();
  // As long as the parent may align, a plain SetBounds is enough.
  if (!parent || !parent->AlignDisabled()) {
    Control->SetBounds(L, T, W, H);
    return;
  }
  const bool anchorMove = Control->FAnchorMove;
  const bool aligning = Control->ControlState().Contains(csAligning);
  // While the parent's alignment is held back, the move is presented as part of an alignment pass,
  // so it does not count as a new position for the anchors.
  Control->FAnchorMove = true;
  Control->ControlState().Include(csAligning);
  Control->SetBounds(L, T, W, H);
  Control->FAnchorMove = anchorMove;
  // csAligning is removed only if this call added it, so an alignment already running keeps its
  // mark.
  if (!aligning) Control->ControlState().Exclude(csAligning);
}

TDispMetrics* GetDispMetrics(const TControl* Control) {
  // Controls without a quick canvas (the windowed base, platform controls)
  // draw with the metrics of the nearest parent that has one.
  for (const TControl* c = Control; c; c = c->Parent())
    if (TQuickControlCanvasEx* canvas = QuickCanvasOf(c); canvas && canvas->DispMetrics) return canvas->DispMetrics;
  return DefaultDispMetrics;
}

void SetDispMetrics(TControl* Control, TDispMetrics* Metrics) {
  ZT_ASSERT_GUI();
  // Overwrites the metrics throughout the subtree. A null value makes GetDispMetrics look further
  // up the parents and finally take the default.
  if (TQuickControlCanvasEx* c = QuickCanvasOf(Control)) c->DispMetrics = Metrics;
  if (auto* w = dynamic_cast<TWinControl*>(Control))
    for (int i = 0; i < w->ControlCount(); ++i) SetDispMetrics(w->Controls(i), Metrics);
}

void ApplyMainMetrics(TWinControl* Form) {
  ZT_ASSERT_GUI();
  ApplyMetrics(Form, MainDispMetrics);
}

void ApplyPopupMetrics(TWinControl* Form) {
  ZT_ASSERT_GUI();
  ApplyMetrics(Form, PopupDispMetrics);
}

RECT GetControlRect(const TControl* Control) { return RECT{0, 0, Control->Width(), Control->Height()}; }

TColor GetParentBackColor(const TControl* Control) {
  return Control->Parent() ? Control->Parent()->Color() : static_cast<TColor>(0xFF000000u);
}

bool IsControlHidden(const TControl* Control) {
  TWinControl* p = Control->Parent();
  // A windowless control depends on its parent's window, and IsWindowVisible also answers false
  // when a window further up is hidden.
  return Control->IsDesigning() || !p || !Control->Visible() || !p->HandleAllocated() || !IsWindowVisible(p->Handle());
}

// The same question for a windowed control, answered by its own window; a control being designed
// counts as hidden here too.
bool IsWinControlHidden(TWinControl* Control) {
  return Control->IsDesigning() || !Control->Parent() || !Control->Visible() || !Control->HandleAllocated() ||
         !IsWindowVisible(Control->Handle());
}

void KillFocusToForm(TWinControl* Control) {
  ZT_ASSERT_GUI();
  if (!Control->Focused()) return;
  if (auto* form = dynamic_cast<TCustomForm*>(ParentFormOf(Control))) {
    // Cleared before the focus moves, because a form that receives the focus passes it on to its
    // active control.
    form->SetActiveControl(nullptr);
    if (form->HandleAllocated()) ::SetFocus(form->Handle());
    return;
  }
  ::SetFocus(nullptr);
}

bool QuickControls_Init() {
  ZT_ASSERT_GUI();
  RegisterClassInfo<TQuickGraphicControl, TControl>("TQuickGraphicControl")
      .Property<&TQuickGraphicControl::SetNoScroll>("NoScroll");
  RegisterClassInfo<TQuickWinControl, TWinControl>("TQuickWinControl")
      .Property<&TQuickWinControl::SetNoScroll>("NoScroll");
  // Base classes are registered before the classes derived from them; TNewCaption in turn names
  // this one as its base, so this module starts ahead of NewCaption.
  RegisterClassInfo<TQuickCustomControl, TQuickWinControl>("TQuickCustomControl");
  RegisterClassInfo<TExtraQuickCustomControl, TQuickCustomControl>("TExtraQuickCustomControl");
  return true;
}
