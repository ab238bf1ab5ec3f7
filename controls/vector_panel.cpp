/*
 * Runs a panel whose content can scroll under two bars and whose body can fold up under its
 * caption. Extents come in through SetMax, which makes or frees a bar; UpdateScrollers works out
 * its range, place and visibility, and a move of the bar comes back through ScrollerChanged, which
 * updates FPos and shifts pixels and children. Folding and the focus fade are progress values
 * eased by animation callbacks. The caption rect feeds the view, the bars and the fold, so
 * UpdateCaptionRect has to run before code that reads CaptionBottom.
 */
#include "controls/vector_panel.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "graphics/gui_settings.h"
#include "gui/quick_input.h"
#include "gui/vector_form.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "runtime/win_tools.h"
#include "vcl/forms.h"
#include "vcl/typinfo.h"
#include "win/messages.h"
#include "win/touch.h"
#include "win/windowing.h"

namespace {
// A caption rect without height stands for a panel without caption; UpdateCaptionRect stores zeros
// in that case.
bool HasHeight(const RECT& R) { return R.bottom > R.top; }

// The window flags of children moved by a scroll or a collapse.
constexpr UINT kMoveChildren = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;

}  // namespace

// ---------------------------------------------------------------------------
// TQuickScrollBoxScroller

TQuickScrollBoxScroller::TQuickScrollBoxScroller(TComponent* AOwner) : TNumBar(AOwner) {
  Touch().SetParentTabletOptions(false);
  Touch().SetTabletOptions(TTabletOptions{toTouchUIForceOff, toFlickFallbackKeys});
}

void TQuickScrollBoxScroller::WndProc(TMessage& Message) {
  if (Message.Msg == WM_CONTEXTMENU) return;  // the panel's menu does not open over its bars
  TNumBar::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Creation

TCustomVectorPanel::TCustomVectorPanel(TComponent* AOwner)
    : TExtraQuickCustomControl(AOwner), FScrollerColor(Color()), FSavedCursor(Cursor()) {
  FreeCanvasResources(FCanvas);
  ControlStyle().Include(csAcceptsControls);
  SetFlags(QuickFlags() | QF_OwnCanvasHandle);
  EnsureQuickFont();
  SetNoFlicker(true);
  UpdateOutsideWidth();
  UpdatePanelColors();
}

// The collapse and focus animations may still be registered and would otherwise call into a
// destroyed panel.
TCustomVectorPanel::~TCustomVectorPanel() { RemoveAnimCallbacksOf(this); }

void TCustomVectorPanel::Loaded() {
  TExtraQuickCustomControl::Loaded();
  UpdateOutsideWidth();
  UpdatePanelColors();
  // The caption comes before the collapse and the scrollers, as both measure from its bottom edge.
  UpdateCaptionRect();
  // A collapsed state read from the definition applies now the caption is known.
  if (FCollapsed) CollapseAtOnce();
  UpdateScrollers();
}

// ---------------------------------------------------------------------------
// Scrollers

bool TCustomVectorPanel::OpaqueScrollers() const {
  // Decides whether content ends at the bars or runs on beneath them; GetContentRect and
  // ScrollerChanged build on it.
  return FScrollerStyle == ssDefault || FScrollerStyle == ssSimpleOpaque || FScrollerStyle == ssSoberOpaque;
}

bool TCustomVectorPanel::ScrollerHasRange(int Index) const {
  const TQuickScrollBoxScroller* s = FScroller[Index];
  return s && s->MoveMax() > s->MoveMin();
}

// The bars are child controls of the panel themselves, so they have to be left out of the count.
bool TCustomVectorPanel::HasOwnChildren() const {
  for (int i = 0; i < ControlCount(); ++i)
    if (Controls(i) != FScroller[0] && Controls(i) != FScroller[1]) return true;
  return false;
}

void TCustomVectorPanel::SetMax(int Index, std::int32_t Value) {
  ZT_ASSERT_GUI();
  // A negative extent means no bar on that axis, while 0 or more keeps one, possibly hidden.
  if (Value == FMax[Index]) return;
  FMax[Index] = Value;
  UpdateScroller(Index);
  UpdateScrollers();
  // UpdateScrollers links the bars too, but returns early without a window handle; this call
  // covers that case.
  LinkScrollers();
}

void TCustomVectorPanel::UpdateScroller(int Index) {
  TQuickScrollBoxScroller*& s = FScroller[Index];
  if (FMax[Index] < 0) {
    if (!s) return;
    // Scrolled back while the bar is still in its slot, because ScrollerChanged ignores a bar it
    // does not find there and the children would stay displaced.
    s->ScrollTo(0, true, 0);
    s->StopSmoothing(false);
    TQuickScrollBoxScroller* gone = s;
    // The slot is emptied before the bar is freed, so code that runs during the destruction does
    // not reach it through FScroller.
    s = nullptr;
    FPos[Index] = 0;
    gone->Free();
    return;
  }
  if (s) {
    s->SetRange(0, std::max<double>(s->Max(), 0));  // the layout below sets the real range
    return;
  }
  s = TQuickScrollBoxScroller::Create(this);
  s->ControlStyle().Include(csNoDesignVisible);
  s->SetNoScroll(true);
  TNumBarOptions options = s->Options();
  options.Exclude(nbHideArrows).Include(nb1To1KnobWidth);
  s->SetOptions(options);
  s->SetSmoothingTime(350);
  s->SetTransparent(Transparent());
  if (Index == 1) s->SetOrientation(trVertical);
  s->SetParent(this);
  s->BringToFront();
  // The range takes in a position that SetPos stored before the bar existed: an extent of 0 with a
  // stored position of 300 gives 0 to 300. The layout sets the real range later.
  s->SetRange(0, std::max(FMax[Index], FPos[Index]));
  s->SetPosition(FPos[Index]);
  ConfigureScroller(Index);
  // Bound last, so that restoring the position above does not come back as a scroll and move the
  // content a second time.
  s->OnChange = TNotifyEvent::Bind<&TCustomVectorPanel::ScrollerChangeEvent>(this);
}

void TCustomVectorPanel::LinkScrollers() {
  for (int i = 0; i < 2; ++i) {
    TQuickScrollBoxScroller* other = FScroller[1 - i];
    // A hidden bar counts as no partner, so the links have to be renewed when visibility changes.
    if (FScroller[i]) FScroller[i]->SetLinkedScroller(other && other->Visible() ? other : nullptr);
  }
}

void TCustomVectorPanel::ConfigureScroller(int Index) {
  TQuickScrollBoxScroller* s = FScroller[Index];
  if (!s) return;
  const std::int32_t other = FScrollerSize[1 - Index];
  // The arrows take the thickness of the bar on the other axis, at least 4, or this bar's own size
  // when the other has none.
  s->SetArrowsWidth(other > 0 ? std::max(other, 4) : FScrollerSize[Index]);
  s->SetBtnStyle(FScrollerBtnStyle);
  s->SetStyle(FScrollerStyle);
  const TWinColor color = ColorToRGB(FScrollerColor);
  if (FScrollerBtnStyle == FS_GolFlat2) {
    // The lightening grows with the color's own luminance, by three quarters of it, so dark colors
    // change little.
    s->SetColor(static_cast<TColor>(LightenColor(color, RoundInt(0.75 * ColorLuminance(color)))));
    s->SetOptions(s->Options() + nbNotPressed);
  } else {
    s->SetColor(static_cast<TColor>(color));
  }
}

void TCustomVectorPanel::UpdateScrollers() {
  // Without a window there is no client area to divide up; CreateWnd calls this again once there
  // is one.
  if (!HandleAllocated()) return;
  const TDispMetrics* dm = GetDispMetrics(this);
  const RECT client = ClientRect();
  const bool transparentButtons = FScrollerBtnStyle == FS_VectorTransparent || FScrollerBtnStyle == FS_Transparent;
  // Bordered panels with framed buttons let the scrollers cover the border line.
  const int e = FBorderStyle != TQuickBorderStyle::bsNone && !transparentButtons ? dm->FLineWidth : 0;
  const RECT c{client.left - e, client.top - e, client.right + e, client.bottom + e};
  const bool reversed = FScrollOptions.Contains(sbReversedPosition);
  // The vertical bar starts below a caption, if there is one, and the horizontal bar keeps to the
  // room left under it.
  const int capBottom = CaptionBottom();
  const int top = HasHeight(FCaptionRect) ? capBottom : client.top;
  // A collapsed panel leaves no room below its caption.
  const int h = std::max(std::min(std::max(FScrollerSize[0], 4), Height() - capBottom), 0);
  const int v = std::max(FScrollerSize[1], 4);
  RECT hr{}, vr{};
  int hRange = 0, vRange = 0;
  // Two passes: once the V scroller has a range, the H range ends at its edge.
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass matters when the content nearly fills the width. With a client of 200 x 100,
    // extents 195 x 500 and bars of 16, the first pass finds no horizontal range (-5) but a
    // vertical one of 400. The vertical bar then leaves 184, so the horizontal range becomes 11,
    // its bar takes 16 from the height and the vertical range grows to 416.
    const bool vShown = pass == 1 && FScroller[1] && vRange > 0;
    if (!reversed) {
      hr = RECT{c.left, c.bottom - h, c.right, c.bottom};
      hRange = FMax[0] - (vShown ? vr.left : client.right);
      const int end = FScroller[0] && hRange > 0 && FScrollerSize[0] > 0 ? hr.top : client.bottom;
      vr = RECT{c.right - v, top, c.right, end + e};
      vRange = FMax[1] - end;
    } else {
      hr = RECT{c.left, capBottom, c.right, capBottom + h};
      hRange = FMax[0] - (client.right - (vShown ? vr.right : client.left));
      const int start = FScroller[0] && hRange > 0 && FScrollerSize[0] > 0 ? hr.bottom : top;
      vr = RECT{c.left, start, c.left + v, c.bottom};
      // The extent counts from the client top, caption included, so the caption's part is added to
      // the visible height. With a caption to 20, a bar of 16 below it and a client bottom of 200,
      // start is 36 and 184 pixels are covered.
      vRange = FMax[1] - (client.bottom - start + top);
    }
    // With no vertical range the first pass already measured the right width, so a second would
    // change nothing.
    if (vRange <= 0 || !FScroller[1]) break;
  }
  const RECT rects[2] = {hr, vr};
  const int ranges[2] = {hRange, vRange};
  for (int i = 0; i < 2; ++i) {
    TQuickScrollBoxScroller* s = FScroller[i];
    if (!s) continue;
    const int range = std::max(ranges[i], 0);
    TNumBarOptions options = s->Options();
    if (FScrollOptions.Contains(sbElastic))
      options.Include(nbElastic).Include(nbAutoElastic);
    else
      options.Exclude(nbElastic).Exclude(nbAutoElastic);
    s->SetOptions(options);
    s->SetRange(0, range);
    const RECT& r = rects[i];
    s->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    const int length = i == 0 ? r.right - r.left : r.bottom - r.top;
    // A bar too short to be of use is hidden: with a size of 16 it has to be longer than 24. This
    // also hides the vertical bar of a collapsed panel.
    s->SetVisible(range > 0 && FScrollerSize[i] > 0 && length > 1.5 * FScrollerSize[i]);
    s->SetInertiaTime(FScrollOptions.Contains(sbInertia) ? 1500 : 0);
    options = s->Options();
    if (FScrollOptions.Contains(sbPages)) {
      options.Include(nbPages);
      if (FScrollOptions.Contains(sbEndless)) options.Include(nbEndless);
      s->SetOptions(options);
      // The inner rect depends on the bounds set above, so the page size cannot be worked out
      // earlier.
      RECT inner{};
      s->GetInnerRect(inner);
      // One page is what the bar shows along its axis.
      const int page = i == 0 ? inner.right - inner.left : inner.bottom - inner.top;
      s->SetLineSize(page);
      s->SetPageSize(page);
    } else {
      options.Exclude(nbPages);
      s->SetOptions(options);
      // Replaces the width from ConfigureScroller and holds the two arrows to half of the bar, so
      // that they cannot overlap on a short one.
      s->SetArrowsWidth(std::min(length / 2, std::max(FScrollerSize[i], 4)));
      s->SetLineSize(32);
      s->SetPageSize(128);
    }
    // The handler runs after the defaults are set and so has the last word on the bar, but the
    // next pass sets the defaults again.
    if (OnAdjustScroller) OnAdjustScroller(this, s);
  }
  // Padding keeps aligned children clear of the bars. It goes by whether a bar exists, not by
  // whether it is visible, and an axis without a bar keeps its padding.
  if (FScrollOptions.Contains(sbAutoPadding)) {
    TMargins& p = Padding();
    const int bottom = FScroller[0] ? Height() - FScroller[0]->Top() : p.Bottom();
    const int right = FScroller[1] ? Width() - FScroller[1]->Left() : p.Right();
    p.SetMargins(p.Left(), p.Top(), right, bottom);
  }
  LinkScrollers();
}

void TCustomVectorPanel::SetPos(int Index, std::int32_t Value) {
  ZT_ASSERT_GUI();
  TQuickScrollBoxScroller* s = FScroller[Index];
  if (!s) {
    // Without a bar the position is just kept; UpdateScroller hands it to the bar when one is
    // made.
    FPos[Index] = std::max(Value, 0);
    return;
  }
  // Clamped to the content, not into an elastic margin that nothing springs back from.
  const double v = std::clamp<double>(Value, s->MoveMin(), std::max(s->MoveMin(), s->MoveMax()));
  s->ScrollTo(v, true, IsLoading() ? 0 : 1);
}

void TCustomVectorPanel::ScrollToPos(int Index, std::int32_t Pos, int Flags) {
  ZT_ASSERT_GUI();
  TQuickScrollBoxScroller* s = FScroller[Index & 1];
  // Unlike SetPos, a request without a bar is dropped and not kept for later.
  if (!s) return;
  // While loading, bits 0, 1 and 3 of the flags are cleared: the 17 that ScrollRectIntoView passes
  // becomes 16.
  if (IsLoading()) Flags &= 0xF4;
  s->ScrollTo(Pos, true, Flags);
}

void TCustomVectorPanel::ScrollRectIntoView(const RECT& R) {
  ZT_ASSERT_GUI();
  RECT v{};
  GetViewRect(v);
  const int w = v.right - v.left, h = v.bottom - v.top;
  // R is in content coordinates, so the view is moved by the scroll position before the two are
  // compared.
  const int left = v.left + FPos[0], top = v.top + FPos[1];
  if (R.left < left)
    ScrollToPos(0, R.left, 17);
  else if (R.right > left + w)
    ScrollToPos(0, std::min<int>(R.left - v.left, R.right - w), 17);
  if (R.top < top)
    ScrollToPos(1, R.top, 17);
  else if (R.bottom > top + h)
    ScrollToPos(1, std::min<int>(R.top - v.top, R.bottom - h), 17);
}

void TCustomVectorPanel::GetViewRect(RECT& R) {
  ZT_ASSERT_GUI();
  // The area free of the caption and of visible bars, whatever their style. The bars' present
  // bounds are used, so UpdateScrollers must have placed them.
  R = ClientRect();
  if (HasHeight(FCaptionRect)) R.top = std::max<LONG>(R.top, CaptionBottom());
  const bool reversed = FScrollOptions.Contains(sbReversedPosition);
  if (TQuickScrollBoxScroller* s = FScroller[0]; s && s->Visible()) {
    if (reversed)
      R.top = std::max<LONG>(R.top, s->Top() + s->Height());
    else
      R.bottom = std::min<LONG>(R.bottom, s->Top());
  }
  if (TQuickScrollBoxScroller* s = FScroller[1]; s && s->Visible()) {
    if (reversed)
      R.left = std::max<LONG>(R.left, s->Left() + s->Width());
    else
      R.right = std::min<LONG>(R.right, s->Left());
  }
}

void TCustomVectorPanel::GetContentRect(RECT& R) {
  ZT_ASSERT_GUI();
  // Bars that let the content show through do not narrow the painted area; the content goes on
  // beneath them.
  if (OpaqueScrollers()) {
    GetViewRect(R);
    return;
  }
  R = ClientRect();
  if (HasHeight(FCaptionRect)) R.top = std::max<LONG>(R.top, CaptionBottom());
}

void TCustomVectorPanel::InvalidateContent() {
  ZT_ASSERT_GUI();
  RECT r{};
  GetContentRect(r);
  InvalidateRect(r);
}

void TCustomVectorPanel::StopScrollerSmoothing() {
  ZT_ASSERT_GUI();
  for (TQuickScrollBoxScroller* s : FScroller)
    if (s) s->StopSmoothing(true);
}

void TCustomVectorPanel::StopScrollerInertia() {
  ZT_ASSERT_GUI();
  if (!FScrollOptions.Contains(sbInertia)) return;
  for (TQuickScrollBoxScroller* s : FScroller)
    if (s) s->StopInertia();
}

void TCustomVectorPanel::RepaintScrollers() {
  ZT_ASSERT_GUI();
  for (TQuickScrollBoxScroller* s : FScroller)
    if (s && s->Visible()) s->Invalidate();
}

void TCustomVectorPanel::ScrollerChangeEvent(TObject* Sender) {
  if (auto* s = dynamic_cast<TNumBar*>(Sender)) ScrollerChanged(s);
}

void TCustomVectorPanel::ScrollerChanged(TNumBar* Scroller) {
  // The index falls back to 0 for an unknown sender; the next line then turns away a bar that is
  // not in the slot.
  const int index = Scroller == FScroller[1] ? 1 : 0;
  if (Scroller != FScroller[index]) return;
  const std::int32_t now = Scroller->GetVisualPositionRounded();
  // The difference is old minus new, as content moves against the bar: going from 0 to 30 gives
  // -30 and shifts the content up or left. FPos is updated before the scrolling, so a repaint it
  // causes already sees the new position.
  const std::int32_t d = FPos[index] - now;
  FPos[index] = now;
  if (d == 0) return;
  const int dx = index == 0 ? d : 0, dy = index == 1 ? d : 0;
  const bool children = FScrollOptions.Contains(sbScrollChildren);
  // Children that stay in place while the content moves need a full repaint, since carrying the
  // pixels along would also carry what is shown around them.
  const int mode = FScrollOptions.Contains(sbInvalidate) || (!children && HasOwnChildren())
                       ? SCR_CarryUpdate | SCR_Invalidate
                       : SCR_CarryUpdate;
  RECT r{};
  // When pixels are carried and the bars show the content beneath, the bars' area is left out so
  // that their image does not travel along. They are repainted afterwards instead.
  const bool underScrollers = !OpaqueScrollers() && mode == SCR_CarryUpdate;
  if (underScrollers)
    GetViewRect(r);
  else
    GetContentRect(r);
  ScrollControlRect(this, r, dx, dy, mode | 8);
  if (underScrollers) RepaintScrollers();
  if (children) MoveScrollableChildren(this, dx, dy, kMoveChildren);
  RefreshCursorPos();
}

// ---------------------------------------------------------------------------
// Property setters

void TCustomVectorPanel::ScrollerLookChanged() {
  // The bars get their look first, because the layout that follows works with their sizes and
  // options.
  ConfigureScroller(0);
  ConfigureScroller(1);
  UpdateScrollers();
}

void TCustomVectorPanel::SetHScrollerSize(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FScrollerSize[0] = Value;
  ScrollerLookChanged();
}

void TCustomVectorPanel::SetVScrollerSize(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FScrollerSize[1] = Value;
  ScrollerLookChanged();
}

void TCustomVectorPanel::SetScrollerSize(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FScrollerSize[0] = FScrollerSize[1] = Value;
  ScrollerLookChanged();
}

void TCustomVectorPanel::SetScrollerColor(TColor Value) {
  ZT_ASSERT_GUI();
  FScrollerColor = Value;
  ScrollerLookChanged();
}

void TCustomVectorPanel::SetScrollerBtnStyle(TBtnFrameStyle Value) {
  ZT_ASSERT_GUI();
  FScrollerBtnStyle = Value;
  ScrollerLookChanged();
}

void TCustomVectorPanel::SetScrollerStyle(TQuickScrollerStyle Value) {
  ZT_ASSERT_GUI();
  FScrollerStyle = Value;
  ScrollerLookChanged();
}

void TCustomVectorPanel::SetScrollOptions(TQuickScrollBoxOptions Value) {
  ZT_ASSERT_GUI();
  if (Value == FScrollOptions) return;
  FScrollOptions = Value;
  // Options can give the panel a caption or widen it, so its rect is renewed before the bars are
  // laid out around it.
  UpdateCaptionRect();
  UpdatePanelColors();
  UpdateScrollers();
}

void TCustomVectorPanel::SetTextLeft(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FTextLeft = Value;
  UpdateCaptionRect();
}

void TCustomVectorPanel::SetCaptionHeight(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FCaptionHeight = Value;
  UpdateCaptionRect();
  UpdateScrollers();
}

void TCustomVectorPanel::SetGradColor(TColor Value) {
  ZT_ASSERT_GUI();
  FGradColor = Value;
  UpdatePanelColors();
  Invalidate();
}

void TCustomVectorPanel::SetAlpha(std::int32_t Value) {
  ZT_ASSERT_GUI();
  Value = std::clamp(Value, 0, 256);
  if (Value == FAlpha) return;
  const bool wasOpaque = FAlpha >= 256;
  FAlpha = Value;
  // Alpha runs from 0 to 256, with 256 as opaque. Transparency and the paint list need attention
  // just when the value crosses that border: 256 to 255 does, 200 to 100 does not.
  if (wasOpaque != (Value >= 256)) {
    SetTransparent(Value <= 255 && !FScrollOptions.Contains(sbParentAlphaAlt));
    InvalidatePaintList(this);
  }
  UpdatePanelColors();
  Invalidate();
}

void TCustomVectorPanel::SetFocusColor(TColor Value) {
  ZT_ASSERT_GUI();
  if (Value == FFocusColor) return;
  FFocusColor = Value;
  InvalidateOutsideRect(this);
}

void TCustomVectorPanel::SetBorderStyle(TQuickBorderStyle Value) {
  ZT_ASSERT_GUI();
  FBorderStyle = Value;
  UpdateOutsideWidth();
}

void TCustomVectorPanel::SetStyle(TVectorPanelStyle Value) {
  ZT_ASSERT_GUI();
  FStyle = Value;
  // The flag follows the style both ways, so leaving psNoPaint brings the panel's own painting
  // back.
  SetFlags(Value == psNoPaint ? QuickFlags() | QF_NoOwnPaint : QuickFlags() & ~QF_NoOwnPaint);
  // The outside width depends on the style as well, as psSoberFocus needs room for its frame. This
  // call also repaints the panel.
  UpdateOutsideWidth();
}

void TCustomVectorPanel::SetCaptionDarken(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FCaptionDarken = Value;
  UpdatePanelColors();
  Invalidate();
}

void TCustomVectorPanel::SetBorderDarken(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FBorderDarken = Value;
  Invalidate();
}

void TCustomVectorPanel::UpdateOutsideWidth() {
  ZT_ASSERT_GUI();
  const TDispMetrics* dm = GetDispMetrics(this);
  // Counts the lines drawn outside the bounds: none for bsNone, bsUnknown and bsRaised, two from
  // bsDouble on, one for the rest.
  int lines = 1;
  switch (FBorderStyle) {
    case TQuickBorderStyle::bsNone:
    case TQuickBorderStyle::bsUnknown:
    case TQuickBorderStyle::bsRaised: lines = 0; break;
    default: lines = FBorderStyle >= TQuickBorderStyle::bsDouble ? 2 : 1; break;
  }
  int w = lines * dm->FThinLineWidth;
  if (FStyle == psSoberFocus) w = std::max(w, dm->FThinLineWidth + dm->Scale(2));
  // The look may have changed although the width did not, so the panel is repainted in any case.
  if (w == FOutsideWidth) {
    Invalidate();
    return;
  }
  // Comes before the new width is stored, while GetRect_Outside still reports the old area;
  // otherwise the remains of a wider border could stay on the screen.
  InvalidateOutsideRect(this);
  FOutsideWidth = w;
  InvalidatePaintList(this);
  Invalidate();
}

void TCustomVectorPanel::GetRect_Outside(RECT& Rect) {
  // In client coordinates, hence the negative left and top.
  Rect = RECT{-FOutsideWidth, -FOutsideWidth, Width() + FOutsideWidth, Height() + FOutsideWidth};
}

void TCustomVectorPanel::GetRect_Opacity(RECT& Rect) {
  TExtraQuickCustomControl::GetRect_Opacity(Rect);
  // The border line is opaque too.
  if (!RectIsEmpty(Rect) && FAlpha >= 256 && FBorderStyle != TQuickBorderStyle::bsNone && FOutsideWidth > 0) {
    // One thin line is added even where FOutsideWidth is larger, since that width can include
    // focus room.
    const int m = GetDispMetrics(this)->FThinLineWidth;
    InflateRect(&Rect, m, m);
  }
}

// ---------------------------------------------------------------------------
// Caption and collapse

void TCustomVectorPanel::UpdateCaptionRect() {
  ZT_ASSERT_GUI();
  const TDispMetrics* dm = GetDispMetrics(this);
  const int thin = dm->FThinLineWidth;
  const RECT old = FCaptionRect;
  const UnicodeString& text = Caption();
  // A collapsible panel gets a caption even without text or height, because the caption is what
  // the user clicks to open it again.
  if (FCaptionHeight < 1 && text.empty() && !FScrollOptions.Contains(sbCollapsible)) {
    FCaptionRect = RECT{0, 0, 0, 0};
  } else {
    // The rect starts one thin line outside the client area to cover the border. A caption height
    // of 24 with thin lines of 1 makes a = 26 and a rect from -1 to 25.
    const double a = (FCaptionHeight > 0 ? FCaptionHeight : QuickFont()->GetOddHeight(1.3)) + 2.0 * thin;
    int width;
    if (FScrollOptions.Contains(sbFullCaption)) {
      width = Width() + 2 * thin;
    } else {
      int tw = 0, th = 0;
      if (!text.empty()) QuickFont()->MeasureText(text, tw, th, 0);
      width = tw + FTextLeft + RoundInt(0.65 * a);
      // A collapsing caption widens to the full panel and gets there early, at a progress of about
      // 0.71. With a text width of 60 and a full width of 200, a progress of 0.5 gives 60 + 140 *
      // 0.7 = 158.
      const double grow = std::min(1.4 * FCollapseProgress, 1.0);
      width += RoundInt((Width() + 2 * thin - width) * grow);
    }
    FCaptionRect = RECT{-thin, -thin, width - thin, RoundInt(a) - thin};
  }
  // The top differs between a caption and none, so this catches its coming and going.
  if (old.top != FCaptionRect.top) InvalidatePaintList(this);
  if (old.bottom != FCaptionRect.bottom && FScrollOptions.Contains(sbAutoPadding)) {
    TMargins& p = Padding();
    p.SetMargins(p.Left(), std::max<int>(CaptionBottom(), 0), p.Right(), p.Bottom());
  }
  Invalidate();
}

void TCustomVectorPanel::SetCollapsed(bool Value) {
  ZT_ASSERT_GUI();
  if (Value == FCollapsed) return;
  FCollapsed = Value;
  if (IsLoading()) return;  // Loaded applies it
  if (Value) {
    // Focus must not stay inside a body that is folding away. On opening, it goes to the first
    // child that can take it.
    if (TWinControl* form = ParentFormOf(this)) form->DefocusControl(this, false);
  } else if (TWinControl* first = FindNextControl(nullptr, true, true, false)) {
    if (TWinControl* form = ParentFormOf(this))
      form->SelectChild(first);
    else
      first->SetFocus();
  }
  // Recorded just when fully open; in the middle of an animation Height() is already cut, and the
  // panel would reopen too small.
  if (FCollapseProgress <= 0) FExpandedHeight = Height();
  const bool showing = Visible() && !IsControlHidden(this) && HandleAllocated();
  if (showing && AnimationLevel > 1) {
    FCollapseRunning = true;
    // The ticks start from the present progress, so a change of direction halfway runs back from
    // there without a jump.
    AddAnimCallback(CollapseEvent(), true);
    return;
  }
  RemoveAnimCallback(CollapseEvent());
  FCollapseRunning = false;
  const float old = FCollapseProgress;
  FCollapseProgress = Value ? 1.0f : 0.0f;
  ApplyCollapse(old);
}

void TCustomVectorPanel::CollapseTick() {
  const float old = FCollapseProgress;
  bool done;
  if (FCollapsed) {
    // The distance to the target shrinks by the decay factor at each tick: with a factor of 0.9
    // the progress goes from 0 to 0.1 and 0.19. It would not arrive by itself, so the last 1/4096
    // is cut short.
    FCollapseProgress = static_cast<float>((FCollapseProgress - 1) * AnimDecayFactor(300) + 1);
    done = FCollapseProgress >= 4095.0f / 4096;
    if (done) FCollapseProgress = 1;
  } else {
    FCollapseProgress = static_cast<float>(FCollapseProgress * AnimDecayFactor(200));
    done = FCollapseProgress <= 1.0f / 4096;
    if (done) FCollapseProgress = 0;
  }
  if (done) {
    FCollapseRunning = false;
    RemoveAnimCallback(CollapseEvent());
  }
  ApplyCollapse(old);
}

void TCustomVectorPanel::ApplyCollapse(float OldProgress) {
  const int thin = GetDispMetrics(this)->FThinLineWidth;
  const bool hasChildren = HasOwnChildren();
  // An auto-sized panel may have gained or lost children, so its open height is taken from them
  // again.
  if (AutoSize() && Align() != alClient && hasChildren) {
    const RECT b = GetChildrenBounds(1);
    FExpandedHeight = b.bottom;
  }
  // Padding, bounds and children change together; alignment waits until they agree.
  DisableAlign();
  const double p = FCollapseProgress;
  UpdateCaptionRect();
  const int capBottom = CaptionBottom();
  // At full progress the caption alone remains. With an open height of 200, a caption bottom of 25
  // and thin lines of 1, the cut is 176 and the height 24; halfway it is 88 and 112.
  const int cut = RoundInt((FExpandedHeight + thin - capBottom) * p);
  const bool move = !FScrollOptions.Contains(sbCollapseNoMoveChildren);
  const int shift = move ? RoundInt(p * (capBottom - thin)) : 0;
  // Negative padding gives aligned children back the height that is cut off, so they slide out of
  // sight and are not squeezed.
  if (FScrollOptions.Contains(sbAutoPadding)) Padding().SetBottom(-cut - shift);
  SetBounds(Left(), Top(), Width(), FExpandedHeight - cut);
  if (move) {
    // Moves the children by the difference to the last step, so OldProgress has to be the progress
    // they were last placed for. With a full shift of 24, going from 0.25 to 0.5 moves them by 12
    // - 6 = 6.
    const int dy = shift - RoundInt(OldProgress * (capBottom - thin));
    if (dy != 0) MoveScrollableChildren(this, 0, dy, kMoveChildren);
  }
  EnableAlign();
}

void TCustomVectorPanel::CollapseAtOnce() {
  // The panel must be at its open height here, as that height is what it will return to.
  FExpandedHeight = Height();
  FCollapseProgress = 1;
  ApplyCollapse(0);
}

bool TCustomVectorPanel::InCollapseZone(int X, int Y) const {
  if (!FScrollOptions.Contains(sbCollapsible)) return false;
  const int lw = GetDispMetrics(this)->FLineWidth;
  if (Y >= CaptionBottom() - lw) return false;
  // On an open panel just a square at the right end of the caption reacts: with a width of 300 and
  // a caption bottom of 25, x above 275. A collapsed one takes clicks on the whole caption unless
  // sbCollapseArrowOnly is set.
  return (FCollapsed && !FScrollOptions.Contains(sbCollapseArrowOnly)) || X > Width() - CaptionBottom();
}

bool TCustomVectorPanel::InSizerZone(int X, int Y) const {
  if (!FScrollOptions.Contains(sbFormSizer)) return false;
  const int side = GetDispMetrics(this)->RoundTrueScale(16);
  return X >= Width() - side && Y >= Height() - side;
}

// ---------------------------------------------------------------------------
// Input

void TCustomVectorPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TExtraQuickCustomControl::MouseDown(Button, Shift, X, Y);
  switch (Button) {
    case mbLeft:
      if (InCollapseZone(X, Y)) {
        SetCollapsed(!FCollapsed);
      } else if (InSizerZone(X, Y)) {
        if (auto* form = dynamic_cast<TVectorForm*>(ParentFormOf(this))) {
          form->BeginMoveSize(this, Shift, X, Y, 8);
          BeginCapture(form);
        }
      }
      break;
    case mbMiddle:
      if (FScrollOptions.Contains(sbPan) && !FPanning && (ScrollerHasRange(0) || ScrollerHasRange(1))) {
        StopScrollerInertia();
        // Adding the scroll position makes the later subtraction yield a position directly:
        // pressing at 100 with position 40 stores 140, and moving to 90 scrolls to 50.
        FPanOrigin = POINT{X + FPos[0], Y + FPos[1]};
        FPanning = 1;
        BeginCapture(this);
        const bool h = ScrollerHasRange(0), v = ScrollerHasRange(1);
        SetOwnCursor(h && v ? crSizeAll : h ? crSizeWE : crSizeNS);
      }
      break;
    case mbX1:
    case mbX2: {
      // The extra buttons go to the vertical bar; with Alt, or when it has nothing to scroll, they
      // go to the horizontal one, which may not exist.
      TQuickScrollBoxScroller* to = ScrollerHasRange(1) && !Shift.Contains(ssAlt) ? FScroller[1] : FScroller[0];
      if (to) HandOverMouseDown(this, to, Button, Shift, X, Y);
      break;
    }
    default: break;
  }
}

void TCustomVectorPanel::MouseMove(TShiftState Shift, int X, int Y) {
  TExtraQuickCustomControl::MouseMove(Shift, X, Y);
  // While panning, the pointer keeps the pan cursor, so the hover check is skipped.
  if (FPanning) {
    for (int i = 0; i < 2; ++i)
      if (ScrollerHasRange(i)) FScroller[i]->ScrollTo(i == 0 ? FPanOrigin.x - X : FPanOrigin.y - Y, true, 3);
    return;
  }
  UpdateHoverCursor(X, Y);
}

void TCustomVectorPanel::UpdateHoverCursor(int X, int Y) {
  if (!FScrollOptions.Contains(sbFormSizer) && !FScrollOptions.Contains(sbCollapsible)) return;
  TCursor c = FSavedCursor;
  if (InSizerZone(X, Y))
    c = crSizeNWSE;
  else if (InCollapseZone(X, Y))
    c = 207;
  if (c != Cursor()) SetOwnCursor(c);
}

void TCustomVectorPanel::SetOwnCursor(TCursor C) {
  // Tells the CM_CURSORCHANGED handler that the panel itself sets the cursor, so FSavedCursor
  // keeps the one set from outside and can be restored.
  FSettingCursor = true;
  SetCursor(C);
  FSettingCursor = false;
}

void TCustomVectorPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TExtraQuickCustomControl::MouseUp(Button, Shift, X, Y);
  if (!FPanning || Button != mbMiddle) return;
  FPanning = 0;
  // The bars were driven by ScrollTo during the drag and are let go here before the capture ends.
  for (int i = 0; i < 2; ++i)
    if (ScrollerHasRange(i)) FScroller[i]->Release();
  EndCapture(this);
  SetOwnCursor(FSavedCursor);
}

bool TCustomVectorPanel::DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) {
  if (TExtraQuickCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (FMax[0] < 0 && FMax[1] < 0) return false;
  // Alt or ssDouble turns the wheel to the horizontal bar, as does a vertical one without range. A
  // panel with an extent on either axis reports the wheel as handled even if neither bar can move.
  if (FScroller[1] && FScroller[1]->Max() > 0 && !Shift.Contains(ssAlt) && !Shift.Contains(ssDouble))
    FScroller[1]->ForwardWheel(Shift, WheelDelta, MousePos);
  else if (FScroller[0] && FScroller[0]->Max() > 0)
    FScroller[0]->ForwardWheel(Shift, WheelDelta, MousePos);
  return true;
}

// ---------------------------------------------------------------------------
// Focus

void TCustomVectorPanel::StartFocusFade() {
  if (IsControlHidden(this) || AnimationLevel < 1) {
    RemoveAnimCallback(FocusEvent());
    FFocusRunning = false;
    // Without animation the fade jumps to its end, and a running callback is removed so that it
    // does not go on from there.
    FFocusFade = Focused() ? 1.0f : 0.0f;
    if (FStyle == psSoberFocus) Invalidate();
    return;
  }
  FFocusRunning = true;
  AddAnimCallback(FocusEvent(), true);
}

void TCustomVectorPanel::FocusTick() {
  const float target = Focused() ? 1.0f : 0.0f;
  // Closes in on the target from the present value, so quick focus changes do not make the frame
  // jump. Within 1/256 it settles and the callback ends.
  FFocusFade = static_cast<float>(target + (FFocusFade - target) * AnimDecayFactor(300));
  if (std::fabs(FFocusFade - target) < 1.0f / 256) {
    FFocusFade = target;
    FFocusRunning = false;
    RemoveAnimCallback(FocusEvent());
  }
  if (FStyle == psSoberFocus) InvalidateOutsideRect(this);
}

// ---------------------------------------------------------------------------
// Sizing, alignment and messages

void TCustomVectorPanel::Resize() {
  TExtraQuickCustomControl::Resize();
  // The caption's width follows the panel's just in these two cases; otherwise it depends on the
  // text.
  if (FScrollOptions.Contains(sbFullCaption) || FCollapseProgress > 0) UpdateCaptionRect();
  UpdateScrollers();
}

void TCustomVectorPanel::CreateWnd() {
  TExtraQuickCustomControl::CreateWnd();
  UpdateScrollers();
}

void TCustomVectorPanel::AlignControls(TControl* AControl, RECT& Rect) {
  TExtraQuickCustomControl::AlignControls(AControl, Rect);
  if (!FScrollOptions.Contains(sbAutoHMax) && !FScrollOptions.Contains(sbAutoVMax)) return;
  const RECT b = GetChildrenBounds(0);
  // A right edge of -INT_MAX reports that there are no children to measure; the extent then
  // becomes -1 and the bar goes away.
  const bool none = b.right == -INT_MAX;
  // Children that scrolled along sit displaced by the position, so it is added back: a right edge
  // at 150 with position 40 stands for 190 in the content.
  if (FScrollOptions.Contains(sbAutoHMax)) SetHMax(none ? -1 : b.right + FPos[0] + Padding().Right());
  if (FScrollOptions.Contains(sbAutoVMax)) SetVMax(none ? -1 : b.bottom + FPos[1] + Padding().Bottom());
}

bool TCustomVectorPanel::CanAutoSize(int& NewWidth, int& NewHeight) {
  // During a collapse the height is set by ApplyCollapse, and sizing to the children would undo
  // it.
  if (FCollapseRunning || FCollapseProgress > 0 || Align() == alClient) return false;
  if (!HasOwnChildren()) return true;
  NewHeight = Height() - ClientHeight() + GetChildrenBounds(1).bottom;
  NewWidth = Width();
  return true;
}

void TCustomVectorPanel::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  if (M == D || D == 0) {
    TExtraQuickCustomControl::ChangeScale(M, D);
    return;
  }
  const bool collapsed = FCollapsed;
  // Scaling works on the open panel: it is unfolded without animation first, so that the height
  // and the children's places are the full ones, and folded again at the end.
  if (collapsed) {
    FCollapsed = false;
    const float old = FCollapseProgress;
    FCollapseProgress = 0;
    RemoveAnimCallback(CollapseEvent());
    ApplyCollapse(old);
  }
  // Scrolled children go back to their unscrolled places first, or the displacement would be
  // scaled into their positions.
  if (FScrollOptions.Contains(sbScrollChildren))
    for (int i = 0; i < 2; ++i)
      if (FScroller[i]) ScrollToPos(i, 0, 0);
  auto scale = [&](std::int32_t V) { return MulDiv(V, M, D); };
  for (int i = 0; i < 2; ++i) {
    FScrollerSize[i] = scale(FScrollerSize[i]);
    // Negative extents mean no bar and stay as they are.
    if (FMax[i] >= 0) FMax[i] = scale(FMax[i]);
    // With a bar in place the position belongs to the bar and is not touched here.
    FPos[i] = FScroller[i] ? FPos[i] : scale(FPos[i]);
  }
  FTextLeft = scale(FTextLeft);
  // A height of 0 stands for one taken from the font and has to stay 0.
  if (FCaptionHeight > 0) FCaptionHeight = scale(FCaptionHeight);
  FExpandedHeight = scale(FExpandedHeight);
  TExtraQuickCustomControl::ChangeScale(M, D);
  UpdateOutsideWidth();
  UpdateCaptionRect();
  ScrollerLookChanged();
  if (collapsed) {
    // Set directly and not through SetCollapsed, which would move the focus and start an
    // animation.
    FCollapsed = true;
    CollapseAtOnce();
  }
}

void TCustomVectorPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TExtraQuickCustomControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // Bars can be freed from outside the panel; emptying the slot keeps the later loops from using a
  // dead one.
  for (TQuickScrollBoxScroller*& s : FScroller)
    if (s == AComponent) s = nullptr;
}

void TCustomVectorPanel::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_COLORCHANGED:
    case CM_PARENTCOLORCHANGED:
    case CM_ENABLEDCHANGED:
      TExtraQuickCustomControl::WndProc(Message);
      UpdatePanelColors();
      return;
    case CM_TEXTCHANGED: {
      TExtraQuickCustomControl::WndProc(Message);
      // The rect is renewed first, so the band below covers the new caption. It spans the full
      // width because the old text may have been longer.
      UpdateCaptionRect();
      RECT band{0, FCaptionRect.top, Width(), CaptionBottom()};
      InvalidateRect(band);
      return;
    }
    case CM_FONTCHANGED:
      TExtraQuickCustomControl::WndProc(Message);
      UpdateCaptionRect();
      return;
    case CM_CURSORCHANGED:
      TExtraQuickCustomControl::WndProc(Message);
      if (!FSettingCursor) FSavedCursor = Cursor();
      return;
    case WM_SETFOCUS:
      // Such a panel does not keep the focus but passes it on, so neither the inherited handling
      // nor the fade runs.
      if (FScrollOptions.Contains(sbForwardKeys)) {
        KillFocusToForm(this);
        return;
      }
      TExtraQuickCustomControl::WndProc(Message);
      StartFocusFade();
      return;
    case WM_KILLFOCUS:
      TExtraQuickCustomControl::WndProc(Message);
      StartFocusFade();
      return;
    case CM_CONTROLLISTCHANGE: {
      TExtraQuickCustomControl::WndProc(Message);
      auto* c = reinterpret_cast<TControl*>(Message.WParam);
      // A newly added child would lie above the bars, so they are raised again. The bars' own
      // arrival is left out, as UpdateScroller raises them itself.
      if (c && c != FScroller[0] && c != FScroller[1] && !IsDestroying())
        for (TQuickScrollBoxScroller* s : FScroller)
          if (s) s->BringToFront();
      return;
    }
    case CM_GESTURE:
      // A gesture takes over from a drag on the bars, so they let go before it is handled.
      for (TQuickScrollBoxScroller* s : FScroller)
        if (s) s->Release();
      TExtraQuickCustomControl::WndProc(Message);
      return;
    case WM_TOUCHHITTESTING: {
      const auto* input = reinterpret_cast<const TOUCH_HIT_TESTING_INPUT*>(Message.LParam);
      if (IsTouchTarget(this) || !input) {
        Message.Result = AnswerTouchHitTest(this, input);
        return;
      }
      // Starts with the worst score, which the caption and then the children can improve on. The
      // caption is converted to screen coordinates, in which the touch input is given.
      TOUCH_HIT_TESTING_PROXIMITY_EVALUATION best{TOUCH_HIT_TESTING_PROXIMITY_FARTHEST, input->point};
      if (HasHeight(FCaptionRect)) {
        const POINT a = ClientToScreen(POINT{FCaptionRect.left, FCaptionRect.top});
        const POINT b = ClientToScreen(POINT{FCaptionRect.right, FCaptionRect.bottom});
        const RECT r{a.x, a.y, b.x, b.y};
        EvaluateProximityToRect(&r, input, &best);
      }
      EvaluateChildProximity(this, input, best);
      Message.Result = PackTouchHitTestingProximityEvaluation(input, &best);
      return;
    }
    default: break;
  }
  // Keyboard messages go to the parent window first; a result other than 0 means it used the key,
  // and otherwise the panel handles the message itself.
  if (Message.Msg >= CN_KEYDOWN && Message.Msg <= CN_KEYDOWN + 9 && FScrollOptions.Contains(sbForwardKeys) &&
      HandleAllocated()) {
    if (HWND parent = Parent() ? Parent()->Handle() : ParentWindow()) {
      const LRESULT r = SendMessageW(parent, Message.Msg, Message.WParam, Message.LParam);
      if (r != 0) {
        Message.Result = r;
        return;
      }
    }
  }
  TExtraQuickCustomControl::WndProc(Message);
}
