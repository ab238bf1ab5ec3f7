/*
 * Gives a form a frame of its own: the border is reserved from a stored rectangle, and sizing, hit
 * testing, snapping, maximizing and touch are worked out against it. WndProc takes the window
 * messages and passes the larger ones to helpers such as WindowPosChanging, ShowingChanged and
 * HitTest. FNCBorder is the border in force, picked from FWindowBorder or FFrameOffBorder, and
 * content sizes exclude it. FMinMax, FCaptionSize and FRestoreSize decide whether the form is
 * collapsed to its caption and what size it expands to. WPForms_Init comes before and WPForms_Fini
 * after the use of the monitor listener.
 */
#include "gui/custom_frame_form.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "graphics/disp_metrics.h"
#include "gui/menu_queries.h"
#include "gui/quick_controls.h"
#include "gui/quick_input.h"
#include "gui/touch_tools.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "runtime/win_tools.h"
#include "vcl/typinfo.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/sysparams.h"
#include "win/windowing.h"

namespace {

// Passed as X or Y to SetContentBounds it means "leave this coordinate alone". Its negation still
// fits in an int, which kUnboundedRect relies on.
constexpr int kUnbounded = 2147483647;
constexpr RECT kUnboundedRect{-kUnbounded, -kUnbounded, kUnbounded, kUnbounded};
// Edges that do not move while sizing are put this far away, so they never
// snap.
constexpr LONG kFarAway = 0x3FFFFFFF;

// Not owned. The form's destructor clears it through ClearCurrentCustomForm, so it does not
// outlive the form it points to.
TCustomWPForm* g_currentForm = nullptr;

// The work-area union and whether the monitors changed since it was made.
RECT g_workAreaUnion{0, 0, 0, 0};
// Starts true so that the first GetWorkAreaUnion call computes the rectangle.
std::atomic<bool> g_workAreaStale{true};

void MonitorsChanged(void*) { g_workAreaStale = true; }

// Starts from the primary work area, or the whole primary screen if that query fails, and widens
// it by the work area of each monitor that can be read.
RECT ComputeWorkAreaUnion() {
  RECT u{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &u, 0))
    u = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR M, HDC, RECT*, LPARAM Data) -> BOOL {
        // cbSize has to be filled in, or GetMonitorInfoW fails and the monitor is left out of the
        // union.
        MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
        auto* r = reinterpret_cast<RECT*>(Data);
        if (GetMonitorInfoW(M, &mi)) UnionRect(r, r, &mi.rcWork);
        // TRUE keeps the enumeration going even when one monitor could not be read.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&u));
  return u;
}

// A border RECT holds four thicknesses, not corners, so its width is a sum: {8, 30, 8, 8} gives 16
// wide and 38 high.
int BorderWidth(const RECT& B) { return B.left + B.right; }
int BorderHeight(const RECT& B) { return B.top + B.bottom; }
// A step below 1 becomes 1, so the modulo operations that use it cannot divide by zero; a step of
// 1 means no grid.
int SnapStep(LONG Step) { return Step < 1 ? 1 : static_cast<int>(Step); }

}  // namespace

// ---------------------------------------------------------------------------
// TCustomWPForm

// The quick canvas takes the form's flags as it binds to it.
TCustomWPForm::TCustomWPForm(TComponent* AOwner) : TForm(AOwner) { CreateQuickCanvas(this); }

TCustomWPForm::~TCustomWPForm() { ClearCurrentCustomForm(this); }

void TCustomWPForm::InitializeForm() {
  TForm::InitializeForm();
  SetPaintRoot(this, true);
  Touch().SetInteractiveGestures(TInteractiveGestures{igPressAndTap});
  Touch().SetInteractiveGestureOptions(TInteractiveGestureOptions{igoParentPassthrough});
  SetSnapBuffer(8);
}

void TCustomWPForm::SetFlags(std::uint32_t Flags) { SetFormQuickFlags(this, Flags); }

void TCustomWPForm::CreateWnd() {
  TForm::CreateWnd();
  UpdateWindowStyle();
}

// Brings the window styles in line with the solid and paint-root states. Without a handle it does
// nothing, as CreateWnd calls it again once the window exists. Each style is written only if it
// differs.
void TCustomWPForm::UpdateWindowStyle() {
  ZT_ASSERT_GUI();
  if (!HandleAllocated()) return;
  HWND h = Handle();
  const auto ex = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE));
  const DWORD wantEx = IsSolid() ? ex & ~WS_EX_TRANSPARENT : ex | WS_EX_TRANSPARENT;
  if (wantEx != ex) SetWindowLongPtrW(h, GWL_EXSTYLE, static_cast<LONG_PTR>(wantEx));
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE));
  // A paint root drops WS_CLIPCHILDREN, so its own painting is not cut out where child windows
  // lie.
  const DWORD want = IsPaintRoot(this) ? style & ~WS_CLIPCHILDREN : style | WS_CLIPCHILDREN;
  if (want != style) SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(want));
  RegisterTouchHitTesting(h);
}

// SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE although the size stays the same, so a new
// FNCBorder takes effect. SWP_NOSENDCHANGING keeps WindowPosChanging out of this call.
void TCustomWPForm::NotifyFrameChanged() {
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOSENDCHANGING);
}

// The one place that switches FNCBorder. Code that changes FWindowBorder or the frame state has to
// come through here, or hit testing and content bounds would use the old border.
void TCustomWPForm::UpdateNCBorder(bool FrameOn) {
  FFrameOn = FrameOn;
  FNCBorder = FrameOn ? FWindowBorder : FFrameOffBorder;
}

// Measures how much client area the new border takes and gives it back by growing the form. If
// each side goes from 4 to 10, the client loses 12 each way, so the form grows by 12 and moves up
// and left by 6.
void TCustomWPForm::SetWindowBorder(const RECT& Border) {
  ZT_ASSERT_GUI();
  const RECT before = ClientRect();
  FWindowBorder = Border;
  // FNCBorder has to be current before the frame notification, because the WM_NCCALCSIZE it
  // triggers reads it.
  UpdateNCBorder(FFrameOn);
  NotifyFrameChanged();
  const RECT after = ClientRect();
  const int dw = (before.right - before.left) - (after.right - after.left);
  const int dh = (before.bottom - before.top) - (after.bottom - after.top);
  if (Maximized()) {
    // The maximized window stays as it is; only where it goes when
    // maximized again follows the new frame.
    WINDOWPLACEMENT wp{};
    if (!GetPlacement(wp)) return;
    // The placement read back says maximized; SW_SHOWNA or SW_HIDE is put in its place so that
    // writing it neither activates the form nor changes whether it shows.
    wp.showCmd = Showing() ? SW_SHOWNA : SW_HIDE;
    const int f = GetSystemMetrics(SM_CXFRAME);
    wp.ptMaxPosition = POINT{1 - f, 1 - f};
    SetWindowPlacement(Handle(), &wp);
    return;
  }
  // The client area keeps its size; the form grows around it.
  SetBounds(Left() - dw / 2, Top() - dh / 2, Width() + dw, Height() + dh);
}

// The rectangle holds limits, not corners: left and top are the smallest content width and height,
// right and bottom the largest. The caption size is reset to the minimum, so a caller that wants a
// smaller one must set it afterwards, as ChangeScale does.
void TCustomWPForm::SetMinMax(const RECT& Value) {
  const int cap = GetDispMetrics(this)->Scale(8192);
  FMinMax = Value;
  FMinMax.right = std::min<LONG>(FMinMax.right, cap);
  FMinMax.bottom = std::min<LONG>(FMinMax.bottom, cap);
  FCaptionSize = POINT{FMinMax.left, FMinMax.top};
}

void TCustomWPForm::ResetMinMax() {
  const int cap = GetDispMetrics(this)->Scale(8192);
  SetMinMax(RECT{0, 0, cap, cap});
}

// Makes minimum and maximum both equal to the current content size, which is the state IsSizable
// reports as not sizable.
void TCustomWPForm::FreezeMinMax() {
  const RECT c = GetContentRect();
  const LONG w = c.right - c.left, h = c.bottom - c.top;
  SetDirectMinMax(RECT{w, h, w, h});
}

// Only a form fixed on both axes counts as not sizable; with one free axis it can still be sized.
bool TCustomWPForm::IsSizable() const {
  if (Maximized()) return false;
  return !(FMinMax.left == FMinMax.right && FMinMax.top == FMinMax.bottom);
}

// Rounds down to the grid that starts at the minimum width. With minimum 100 and step 16, a width
// of 150 is 50 past the minimum, 50 % 16 is 2, and the result is 148.
int TCustomWPForm::SnapContentWidth(int W) const {
  W -= (W - FMinMax.left) % SnapStep(FSizingSnap.x);
  // std::clamp needs its upper bound not below the lower one; the inner max ensures that when the
  // maximum is smaller than the minimum.
  return std::clamp<int>(W, FMinMax.left, std::max(FMinMax.left, FMinMax.right));
}

int TCustomWPForm::SnapContentHeight(int H) const {
  H -= (H - FMinMax.top) % SnapStep(FSizingSnap.y);
  return std::clamp<int>(H, FMinMax.top, std::max(FMinMax.top, FMinMax.bottom));
}

// The collapsed state is not stored but read from the size: the caption height must lie below the
// minimum height and the content must have shrunk to it. When both heights are equal, as after
// SetMinMax, the form never counts as collapsed.
bool TCustomWPForm::Captionized() const {
  const RECT c = GetContentRect();
  return FCaptionSize.y < FMinMax.top && c.bottom - c.top <= FCaptionSize.y;
}

// Collapses the form to its caption size or expands it to the saved size, keeping the top edge.
// With KeepRight, content at X 100 and 400 wide that shrinks to 150 moves to X 350, so the right
// edge stays at 500.
void TCustomWPForm::ChangeCaptionized(bool Value, bool KeepRight) {
  ZT_ASSERT_GUI();
  if (Captionized() == Value) return;
  SetMaximized(false);
  POINT target = FRestoreSize;
  if (Value) {
    // Saved after leaving the maximized state, so the size to return to is the normal one.
    SaveRestoreSize();
    target = FCaptionSize;
  }
  const TBounds b = GetContentBounds();
  const int x = KeepRight ? b.X + b.W - target.x : b.X;
  SetContentBounds(x, kUnbounded, target.x, target.y);
}

void TCustomWPForm::SetMaximized(bool Value) {
  ZT_ASSERT_GUI();
  if (Maximized() == Value) return;
  // The state change sends WM_WINDOWPOSCHANGED, whose handler overwrites FRestoreSize with the
  // size of the moment. The old value is put back at the end.
  const POINT keep = FRestoreSize;
  TWinControl* parent = Parent();
  const bool redrawOff = parent && Visible();
  // The parent does not repaint the steps in between; the matching EnableRedraw invalidates it
  // with all its children.
  if (redrawOff) DisableRedraw(parent);
  SetWindowState(Value ? wsMaximized : wsNormal);
  if (redrawOff) EnableRedraw(parent, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  FRestoreSize = keep;
}

// Returns false when there is no window or the query fails. The length field has to be set before
// the call.
bool TCustomWPForm::GetPlacement(WINDOWPLACEMENT& Placement) const {
  Placement.length = sizeof Placement;
  return HandleAllocated() && GetWindowPlacement(const_cast<TCustomWPForm*>(this)->Handle(), &Placement);
}

bool TCustomWPForm::IsPlacementMaximized() const {
  WINDOWPLACEMENT wp{};
  return GetPlacement(wp) && wp.showCmd == SW_SHOWMAXIMIZED;
}

RECT TCustomWPForm::GetContentRect() const { return ClientRect(); }

// The inverse of SetContentBounds: position and size with the border in force taken off.
TCustomWPForm::TBounds TCustomWPForm::GetContentBounds() const {
  return TBounds{Left() + FNCBorder.left, Top() + FNCBorder.top, Width() - BorderWidth(FNCBorder),
                 Height() - BorderHeight(FNCBorder)};
}

// Gives the bounds the form has, or would have, when neither maximized nor collapsed. Returns 2 if
// maximized and 0 otherwise.
int TCustomWPForm::GetNormalContentBounds(TBounds& Bounds) const {
  WINDOWPLACEMENT wp{};
  if (GetPlacement(wp) && wp.showCmd == SW_SHOWMAXIMIZED) {
    const RECT& n = wp.rcNormalPosition;
    // While maximized FNCBorder is the frame-off border, so the normal position is reduced by
    // FWindowBorder, the one that will apply after restoring.
    Bounds = TBounds{n.left + FWindowBorder.left, n.top + FWindowBorder.top,
                     n.right - n.left - BorderWidth(FWindowBorder), n.bottom - n.top - BorderHeight(FWindowBorder)};
    return 2;
  }
  const RECT c = GetContentRect();
  Bounds.X = Left() + FNCBorder.left;
  Bounds.Y = Top() + FNCBorder.top;
  if (Captionized()) {
    // A collapsed form reports its present position with the size it will expand to.
    Bounds.W = FRestoreSize.x;
    Bounds.H = FRestoreSize.y;
  } else {
    Bounds.W = c.right - c.left;
    Bounds.H = c.bottom - c.top;
  }
  return 0;
}

void TCustomWPForm::SetContentBounds(int X, int Y, int W, int H) {
  ZT_ASSERT_GUI();
  const int left = X == kUnbounded ? Left() : X - FNCBorder.left;
  const int top = Y == kUnbounded ? Top() : Y - FNCBorder.top;
  SetBounds(left, top, W + BorderWidth(FNCBorder), H + BorderHeight(FNCBorder));
}

// Counterpart of GetNormalContentBounds: a maximized form stays maximized and a collapsed one
// stays collapsed, and only what they return to changes.
void TCustomWPForm::SetNormalContentBounds(int X, int Y, int W, int H) {
  ZT_ASSERT_GUI();
  WINDOWPLACEMENT wp{};
  if (GetPlacement(wp) && wp.showCmd == SW_SHOWMAXIMIZED) {
    // Grows the content by the normal border. Content at 100, 100 of 400 by 300 with border {8,
    // 30, 8, 8} becomes the rectangle 92, 70, 508, 408.
    wp.rcNormalPosition =
        RECT{X - FWindowBorder.left, Y - FWindowBorder.top, X + W + FWindowBorder.right, Y + H + FWindowBorder.bottom};
    wp.showCmd = Showing() ? SW_SHOWNA : SW_HIDE;
    SetWindowPlacement(Handle(), &wp);
    return;
  }
  if (Captionized()) {
    // The new size waits until the form is expanded again.
    FRestoreSize = POINT{W, H};
    const RECT c = GetContentRect();
    W = c.right - c.left;
    H = c.bottom - c.top;
  }
  SetContentBounds(X, Y, W, H);
}

// Runs at each WM_WINDOWPOSCHANGED, so FRestoreSize follows the size of the form. Skipping the
// collapsed state keeps the caption size from replacing the size to expand to.
void TCustomWPForm::SaveRestoreSize() {
  if (Captionized()) return;
  const RECT c = GetContentRect();
  FRestoreSize = POINT{c.right - c.left, c.bottom - c.top};
}

// Keeps a piece of the form in reach: at least 32 pixels across, its top no more than 16 above the
// area and at least 16 above the bottom. In a parent 800 wide, a form 300 wide may have X from
// -268 to 768.
void TCustomWPForm::ConstrainPosition(int& X, int& Y, int Width) {
  if (TWinControl* parent = Parent()) {
    X = std::min(parent->ClientWidth() - 32, std::max(32 - Width, X));
    Y = std::min(parent->ClientHeight() - 16, std::max(-16, Y));
    return;
  }
  const RECT u = GetWorkAreaUnion();
  X = std::min<int>(u.right - 32, std::max<int>(u.left - Width + 32, X));
  Y = std::min<int>(u.bottom - 16, std::max<int>(u.top - 16, Y));
}

void TCustomWPForm::ShowNoActivate() {
  ZT_ASSERT_GUI();
  // Set before the form becomes visible, because ShowingChanged reads it while handling the
  // visibility change. SetZOrder looks at it too.
  FNoActivate = true;
  SetVisible(true);
}

void TCustomWPForm::InvalidateRect(const RECT& Rect) {
  ZT_ASSERT_GUI();
  RECT outside{};
  GetRect_Outside(outside);
  RECT r = Rect;
  // Clipping to the outside rectangle lets callers pass more than the form covers, as
  // InvalidateAll does.
  ClipRectTo(r, outside);
  InvalidateChildRect(this, this, r);
}

void TCustomWPForm::InvalidateAll() { InvalidateRect(kUnboundedRect); }

// Walks the parent's controls from the last to the first and focuses the first visible windowed
// control that is not this form, whatever its class. Without a parent nothing happens.
void TCustomWPForm::FocusSiblingForm() {
  ZT_ASSERT_GUI();
  TWinControl* parent = Parent();
  if (!parent) return;
  for (int i = parent->ControlCount() - 1; i >= 0; --i) {
    auto* w = dynamic_cast<TWinControl*>(parent->Controls(i));
    if (w && w != this && w->Visible()) {
      w->SetFocus();
      return;
    }
  }
}

void TCustomWPForm::FocusAsChild() {
  if (Parent() && Visible() && !(FFlags & QF_NoChildFocus)) TForm::SetFocus();
}

void TCustomWPForm::MakeCurrent() {
  if (CanBeCurrent()) g_currentForm = this;
}

// Stops the parent from drawing for one sizing step. The release is posted rather than sent, so it
// comes only after the current message is done, and it is posted only if the lock was obtained.
void TCustomWPForm::LockParentWhileSizing() {
  TWinControl* parent = Parent();
  if (!parent || !FOptions.Contains(wpNoFlickerSizing) || !parent->HandleAllocated()) return;
  if (LockWindowUpdate(parent->Handle())) PostMessageW(Handle(), WM_UNLOCKPARENT, 0, 0);
}

bool TCustomWPForm::CanResize(int& NewWidth, int& NewHeight) {
  const bool ok = TForm::CanResize(NewWidth, NewHeight);
  // A form fixed on both axes skips the limits, so code can still give it another size.
  if (FMinMax.left == FMinMax.right && FMinMax.top == FMinMax.bottom) return ok;
  const int bw = BorderWidth(FNCBorder), bh = BorderHeight(FNCBorder);
  // The lower limit is the caption size rather than the minimum, since otherwise the form could
  // not be collapsed. The limits are content sizes, so the border is added: with a border 16 wide
  // in all and a caption width of 120, a request for 100 becomes 136.
  NewWidth = std::min<int>(bw + FMinMax.right, std::max<int>(bw + FCaptionSize.x, NewWidth));
  NewHeight = std::min<int>(bh + FMinMax.bottom, std::max<int>(bh + FCaptionSize.y, NewHeight));
  return ok;
}

void TCustomWPForm::AlignControls(TControl* AControl, RECT& Rect) {
  TForm::AlignControls(AControl, Rect);
  // Aligning can move the children, so the cached paint list is dropped.
  InvalidatePaintList(this);
}

void TCustomWPForm::SetZOrder(bool TopMost) {
  ZT_ASSERT_GUI();
  if (Parent()) {
    TForm::SetZOrder(TopMost);
  } else if (HandleAllocated()) {
    SetWindowPos(Handle(), TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | (FNoActivate ? SWP_NOACTIVATE : 0));
  }
}

// Scales the form's own measures by M/D besides what the base class scales: going from 96 to 144,
// a minimum width of 200 becomes 300. D of zero is turned away, as MulDiv cannot divide by it.
// Alignment stays off until all the sizes agree.
void TCustomWPForm::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  if (M == D || D == 0) return;
  const int left = Left(), top = Top();
  DisableAlign();
  FScaling = true;
  ControlState().Include(csPaintCopy);
  TForm::ChangeScale(M, D);
  // Puts the form back at the position it had before the base class scaled it, keeping the new
  // size.
  SetBounds(left, top, Width(), Height());
  // Taken aside because SetMinMax resets FCaptionSize; the scaled value is written after it.
  const POINT caption = FCaptionSize;
  auto scaled = [M, D](const RECT& R) {
    return RECT{MulDiv(R.left, M, D), MulDiv(R.top, M, D), MulDiv(R.right, M, D), MulDiv(R.bottom, M, D)};
  };
  SetMinMax(scaled(FMinMax));
  SetWindowBorder(scaled(FWindowBorder));
  FCaptionSize = POINT{MulDiv(caption.x, M, D), MulDiv(caption.y, M, D)};
  SetSnapBuffer(MulDiv(SnapBuffer(), M, D));
  UpdateNCBorder(FFrameOn);
  ControlState().Exclude(csPaintCopy);
  FScaling = false;
  EnableAlign();
}

// Sizes only from the border, and only along axes that are not fixed. With the frame off or the
// form aligned, every point is client area.
LRESULT TCustomWPForm::HitTest(POINT Screen) const {
  if (!FFrameOn || Align() != alNone) return HTCLIENT;
  const POINT c = ScreenToClient(Screen);
  // Client coordinates start inside the border, so adding the left and top thickness gives
  // coordinates from the window's corner.
  const POINT p{c.x + FNCBorder.left, c.y + FNCBorder.top};
  const int w = Width(), h = Height();
  const bool fixedH = FMinMax.top == FMinMax.bottom, fixedW = FMinMax.left == FMinMax.right;
  LRESULT r = HTCLIENT;
  if (!fixedH) r = p.y < FNCBorder.top ? HTTOP : p.y >= h - FNCBorder.bottom ? HTBOTTOM : HTCLIENT;
  if (fixedW) return r;
  if (r == HTTOP || r == HTBOTTOM) {
    // Near its ends an edge acts as a corner, over 13 pixels or a third of the side if that is
    // less. With borders of 4 and a width of 300 the right corner starts at 300 - 4 - (13 - 4) =
    // 287.
    const int corner = std::min(w / 3, 13);
    if (p.x < corner) return r == HTTOP ? HTTOPLEFT : HTBOTTOMLEFT;
    if (p.x >= w - FNCBorder.right - (corner - FNCBorder.left)) return r == HTTOP ? HTTOPRIGHT : HTBOTTOMRIGHT;
    return r;
  }
  if (p.x < FNCBorder.left)
    r = HTLEFT;
  else if (p.x >= w - FNCBorder.right)
    r = HTRIGHT;
  if ((r == HTLEFT || r == HTRIGHT) && !fixedH) {
    const int corner = std::min(h / 3, 13);
    if (p.y < corner) return r == HTLEFT ? HTTOPLEFT : HTTOPRIGHT;
    if (p.y >= h - FNCBorder.bottom - (corner - FNCBorder.top)) return r == HTLEFT ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
  }
  return r;
}

// Adjusts a pending move or size before Windows applies it: fills in the missing values, keeps the
// form reachable, fits a maximized form to its area and switches the border with the window state.
void TCustomWPForm::WindowPosChanging(TMessage& Message) {
  auto* pos = reinterpret_cast<WINDOWPOS*>(Message.LParam);
  if (!pos) {
    TForm::WndProc(Message);
    return;
  }
  // With SWP_NOMOVE or SWP_NOSIZE the fields need not hold real values, so the present ones are
  // filled in for the calculations and comparisons below.
  if (pos->flags & SWP_NOMOVE) {
    pos->x = Left();
    pos->y = Top();
  }
  if (pos->flags & SWP_NOSIZE) {
    pos->cx = Width();
    pos->cy = Height();
  }
  const WINDOWPOS asked = *pos;
  WINDOWPLACEMENT wp{};
  const bool placed = GetPlacement(wp);
  // A minimized window lies where the system parks it; only the normal and
  // maximized places are kept reachable.
  if (!placed || wp.showCmd != SW_SHOWMINIMIZED) ConstrainPosition(pos->x, pos->y, pos->cx);
  bool frameOn = true;
  if (placed && wp.showCmd == SW_SHOWMINIMIZED) {
    frameOn = false;
  } else if (placed && wp.showCmd == SW_SHOWMAXIMIZED) {
    frameOn = false;
    RECT area{};
    if (TWinControl* parent = Parent()) {
      area = RECT{0, 0, parent->ClientWidth(), parent->ClientHeight()};
    } else {
      // The monitor is picked from the rectangle asked for, not from the position already
      // constrained above.
      const RECT r{asked.x, asked.y, asked.x + asked.cx, asked.y + asked.cy};
      MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
      area = GetMonitorInfoW(::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi) ? mi.rcWork : GetWorkArea();
    }
    pos->x = area.left;
    pos->y = area.top;
    pos->cx = area.right - area.left;
    pos->cy = area.bottom - area.top;
  }
  // With another border the client area shifts inside the window, so the old pixels must not be
  // copied to the new place.
  if (frameOn != FFrameOn) {
    UpdateNCBorder(frameOn);
    pos->flags |= SWP_NOCOPYBITS;
  }
  // Windows ignores changed coordinates while the matching "no move" or "no size" flag is set, so
  // the flag is cleared where this code changed a value.
  if (pos->x != asked.x || pos->y != asked.y) pos->flags &= ~SWP_NOMOVE;
  if (pos->cx != asked.cx || pos->cy != asked.cy) pos->flags &= ~SWP_NOSIZE;
  Message.Result = 0;
  // The form snaps through SnapFormRect; the platform's own snapping stays
  // out of it.
  const bool snap = ScreenSnap();
  SetScreenSnap(false);
  TForm::WndProc(Message);
  SetScreenSnap(snap);
}

void TCustomWPForm::ShowingChanged(TMessage& Message) {
  if (Visible() && FFrameOn && !IsZeroRect(FWindowBorder) && !Parent() && !ParentWindow()) FFirstShowRepaint = true;
  // True only if the animation is on at this moment, so switching it back on at the end does not
  // enable it for a user who had it off.
  const bool noAnimation = BorderStyle() != bsNone && Application && Application->MainForm() == this &&
                           GetMinimizeAnimation();
  if (noAnimation) SetMinimizeAnimation(false);
  if (Visible() && FNoActivate) {
    // Shown as the window state says, never activated.
    static constexpr int kShow[] = {SW_SHOWNOACTIVATE, SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED};
    // The base handler is bypassed here, so the show event is raised by hand. The table is indexed
    // by the window state and must keep that order: normal, minimized, maximized.
    DoShow();
    if (HWND h = Handle()) ShowWindow(h, kShow[WindowState()]);
  } else {
    TForm::WndProc(Message);
  }
  if (noAnimation) SetMinimizeAnimation(true);
}

// Offers the form's touch targets to the system and answers with the best one. The search starts
// from the farthest score; a lower score is nearer, and on a tie the rectangle tried later wins.
LRESULT TCustomWPForm::TouchHitTest(const TOUCH_HIT_TESTING_INPUT* Input) {
  if (!Input) return 0;
  TOUCH_HIT_TESTING_PROXIMITY_EVALUATION best{TOUCH_HIT_TESTING_PROXIMITY_FARTHEST, Input->point};
  auto evaluate = [&](const RECT& R) {
    TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e{};
    if (!IsRectEmpty(&R) && EvaluateProximityToRect(&R, Input, &e) && e.score <= best.score) best = e;
  };
  const bool whole = SolidTouchTarget();
  if ((IsSizable() && !IsZeroRect(FNCBorder)) || whole) {
    const POINT o = ClientOrigin();
    const RECT r{o.x, o.y, o.x + Width(), o.y + Height()};
    if (whole) {
      evaluate(r);
    } else {
      // Only edges that can be dragged are offered, so a fixed height leaves out the top and
      // bottom.
      if (FMinMax.top != FMinMax.bottom) {
        evaluate(RECT{r.left, r.top, r.right, r.top + FNCBorder.top});
        evaluate(RECT{r.left, r.bottom - FNCBorder.bottom, r.right, r.bottom});
      }
      if (FMinMax.left != FMinMax.right) {
        evaluate(RECT{r.left, r.top, r.left + FNCBorder.left, r.bottom});
        evaluate(RECT{r.right - FNCBorder.right, r.top, r.right, r.bottom});
      }
    }
  }
  EvaluateChildProximity(this, Input, best);
  return PackTouchHitTestingProximityEvaluation(Input, &best);
}

// A nonzero result means the wheel has been dealt with. While a window has the mouse capture the
// message is swallowed, unless wpWheelOnCapture is set; otherwise it goes to the control under the
// cursor, and to the base class if still unhandled.
void TCustomWPForm::Wheel(TMessage& Message) {
  if (Message.Result != 0) return;
  if (FOptions.Contains(wpWheelOnCapture) || !GetCapture())
    RouteWheelToControlAtCursor(this, Message, true);
  else
    Message.Result = 1;
  if (Message.Result == 0) TForm::WndProc(Message);
}

// A case that returns has finished with the message; one that breaks goes on to the base class at
// the end.
void TCustomWPForm::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Claims the background as erased, so Windows does not clear it ahead of WM_PAINT and cause
    // flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_PAINT: PaintRootWindow(this, Message); return;
    // The base class is not called, so no system frame is reserved: the client area is the window
    // less FNCBorder, or the whole window when the frame is off.
    case WM_NCCALCSIZE:
      if (FFrameOn) ReserveNCBorder(Message, FNCBorder);
      Message.Result = 0;
      return;
    case WM_NCHITTEST:
      Message.Result = HitTest(POINT{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
      return;
    case WM_GETMINMAXINFO:
      // The base class goes first, so that the limits written below are the ones that remain.
      TForm::WndProc(Message);
      if (auto* mmi = reinterpret_cast<MINMAXINFO*>(Message.LParam)) {
        const int bw = BorderWidth(FNCBorder), bh = BorderHeight(FNCBorder);
        mmi->ptMinTrackSize = POINT{FCaptionSize.x + bw, FCaptionSize.y + bh};
        mmi->ptMaxTrackSize = POINT{FMinMax.right + bw, FMinMax.bottom + bh};
      }
      return;
    case WM_SIZING:
      if (auto* r = reinterpret_cast<RECT*>(Message.LParam)) {
        SnapFormRect(this, static_cast<int>(Message.WParam), *r);
        Message.Result = -1;
        // The parent is locked only when the size really changes, so a step that snaps back to the
        // same size costs nothing.
        if (r->right - r->left != Width() || r->bottom - r->top != Height()) LockParentWhileSizing();
      }
      TForm::WndProc(Message);
      return;
    case WM_WINDOWPOSCHANGING: WindowPosChanging(Message); return;
    case WM_WINDOWPOSCHANGED:
      // Saved before the base class runs, so code called from there already finds the new restore
      // size.
      SaveRestoreSize();
      TForm::WndProc(Message);
      return;
    case CM_SHOWINGCHANGED: ShowingChanged(Message); return;
    case WM_UNLOCKPARENT:
      // Ends the lock taken in LockParentWhileSizing and paints the parent at once instead of
      // waiting for its next WM_PAINT.
      LockWindowUpdate(nullptr);
      if (TWinControl* parent = Parent(); parent && parent->HandleAllocated()) UpdateWindow(parent->Handle());
      return;
    case WM_SETCURSOR:
      // HTERROR is -2, but LOWORD yields 65534; the cast to SHORT makes the two comparable.
      // Windows sends this code for a disabled window, such as one behind a modal dialog, and the
      // default cursor is shown for it.
      if (static_cast<SHORT>(LOWORD(Message.LParam)) == static_cast<SHORT>(HTERROR) &&
          ((HandleAllocated() && reinterpret_cast<HWND>(Message.WParam) == Handle()) ||
           (Application && Application->ModalLevel() > 0))) {
        TForm::WndProc(Message);
        ::SetCursor(Screen ? Screen->Cursors(crDefault) : LoadCursorW(nullptr, IDC_ARROW));
        Message.Result = 1;
        return;
      }
      break;
    case CM_CONTROLLISTCHANGE:
      if (auto* c = reinterpret_cast<TControl*>(Message.WParam)) {
        InvalidateOutsideRect(c);
        InvalidatePaintList(this);
      }
      break;
    case WM_TOUCH:
      // Ends here only if an engine exists and returns false; otherwise the message goes on to the
      // default handler.
      if (TTouchEngine* e = TouchEngine(); e && !e->HandleTouch(this, Message)) return;
      DefaultHandler(Message);
      return;
    case WM_GESTURENOTIFY:
      if (BlockGesturesForOpenMenu(this)) return;
      break;
    case WM_TOUCHHITTESTING:
      Message.Result = TouchHitTest(reinterpret_cast<const TOUCH_HIT_TESTING_INPUT*>(Message.LParam));
      return;
    case WM_MOUSEWHEEL: Wheel(Message); return;
    default: break;
  }
  TForm::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Routines

void SetFormQuickFlags(TCustomWPForm* Form, std::uint32_t Flags) {
  ZT_ASSERT_GUI();
  // The form and its canvas each hold a copy of the flags. Both are written here so that they stay
  // equal; without a canvas only the form's copy is set.
  Form->FFlags = Flags;
  if (TQuickControlCanvasEx* c = QuickCanvasOf(Form)) c->Flags = Flags;
  Form->UpdateWindowStyle();
}

// Windows does not activate or deactivate child windows itself, so a form inside a parent gets the
// messages by hand. A top-level form is left alone.
void DeactivateChildForm(TCustomWPForm* Form) {
  ZT_ASSERT_GUI();
  if (!Form->Parent()) return;
  Form->Perform(WM_NCACTIVATE, 0, 0);
  Form->Perform(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  Form->Perform(CM_DEACTIVATE, 0, 0);
}

void DeactivateSiblingForms(TWinControl* Parent, TControl* Except) {
  ZT_ASSERT_GUI();
  if (!Parent) return;
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    auto* f = dynamic_cast<TCustomWPForm*>(Parent->Controls(i));
    if (f && f != Except && f->Active()) DeactivateChildForm(f);
  }
}

// Zones are the WM_SIZING edge codes, and a corner answers to two of these tests: 4 moves the left
// and the top edge. Zone 0 moves no edge and stands for moving the whole form.
bool ZoneMovesLeft(int Zone) { return Zone == 1 || Zone == 4 || Zone == 7; }
bool ZoneMovesRight(int Zone) { return Zone == 2 || Zone == 5 || Zone == 8; }
bool ZoneMovesTop(int Zone) { return Zone == 3 || Zone == 4 || Zone == 5; }
bool ZoneMovesBottom(int Zone) { return Zone == 6 || Zone == 7 || Zone == 8; }

// Adjusts Rect in place in three stages: the size check, snapping to other forms and the work
// area, and rounding to the sizing grid. The grid comes last so that its result stands. A move,
// zone 0, goes through the middle stage only.
void SnapFormRect(TCustomWPForm* Form, int Zone, RECT& Rect) {
  ZT_ASSERT_GUI();
  if (Zone != 0) {
    // The size checks first; the moving edges take the change.
    int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
    if (!Form->CheckNewSize(w, h)) {
      w = Form->Width();
      h = Form->Height();
    }
    if (ZoneMovesLeft(Zone))
      Rect.left = Rect.right - w;
    else
      Rect.right = Rect.left + w;
    if (ZoneMovesTop(Zone))
      Rect.top = Rect.bottom - h;
    else
      Rect.bottom = Rect.top + h;
  }
  // Holding Alt switches the edge snapping off for the moment; the grid below still applies.
  if (Form->ScreenSnap() && !IsKeyDown(VK_MENU)) {
    RECT s = Rect;
    if (Zone != 0) {
      if (!ZoneMovesLeft(Zone)) s.left = -kFarAway;
      if (!ZoneMovesRight(Zone)) s.right = kFarAway;
      if (!ZoneMovesTop(Zone)) s.top = -kFarAway;
      if (!ZoneMovesBottom(Zone)) s.bottom = kFarAway;
    }
    // Keeps the rectangle as it was before snapping, so every candidate is compared with the same
    // one while the result builds up in s.
    const RECT moving = s;
    int dx = Form->SnapBuffer(), dy = Form->SnapBuffer();
    if (Application)
      for (int i = 0; i < Application->ComponentCount(); ++i) {
        auto* f = dynamic_cast<TCustomWPForm*>(Application->Components(i));
        // Only visible, unmaximized forms under the same parent that take part in snapping count
        // as neighbours.
        if (!f || f == Form || !f->Visible() || f->Parent() != Form->Parent() || f->Maximized() || !f->ScreenSnap())
          continue;
        SnapRect(s, moving, f->BoundsRect(), dx, dy);
      }
    RECT c{};
    if (TWinControl* parent = Form->Parent()) {
      c = RECT{0, 0, parent->Width(), parent->Height()};
    } else {
      TMonitor* m = Form->Monitor();
      c = m ? m->WorkareaRect() : GetWorkArea();
    }
    const LONG cw = c.right - c.left, ch = c.bottom - c.top;
    // Four rectangles laid around the area turn its borders into edges of neighbours. For an area
    // 0, 0, 1920, 1040 the left one is -1920, 0, 0, 1040.
    const RECT outside[] = {
        {c.left - cw, c.top, c.left, c.bottom},
        {c.right, c.top, c.right + cw, c.bottom},
        {c.left, c.top - ch, c.right, c.top},
        {c.left, c.bottom, c.right, c.bottom + ch},
    };
    for (const RECT& o : outside) SnapRect(s, moving, o, dx, dy);
    if (Zone == 0) {
      Rect = s;
    } else {
      const POINT step = Form->SizingSnap();
      // On an axis with a grid the snapped edge is not taken over, as rounding to the grid would
      // move it off again.
      if (step.x <= 1) {
        if (ZoneMovesLeft(Zone)) Rect.left = s.left;
        if (ZoneMovesRight(Zone)) Rect.right = s.right;
      }
      if (step.y <= 1) {
        if (ZoneMovesTop(Zone)) Rect.top = s.top;
        if (ZoneMovesBottom(Zone)) Rect.bottom = s.bottom;
      }
    }
  }
  if (Zone == 0) return;
  // The content size on the SizingSnap grid, counted from the minimum.
  const RECT& nc = Form->NCBorder();
  const RECT& mm = Form->MinMax();
  const int sy = SnapStep(Form->SizingSnap().y), sx = SnapStep(Form->SizingSnap().x);
  // Adding half a step before cutting the remainder rounds to the nearest step. With border 38,
  // minimum 100 and step 20, a height of 215 gives 87, cut to 80, and so 218 in all. The max with
  // 0 keeps the content from falling below its minimum.
  int h = (Rect.bottom - Rect.top) - BorderHeight(nc) - mm.top + sy / 2;
  h = std::max(0, h - h % sy);
  const int height = h + BorderHeight(nc) + mm.top;
  if (ZoneMovesBottom(Zone))
    Rect.bottom = Rect.top + height;
  else if (ZoneMovesTop(Zone))
    Rect.top = Rect.bottom - height;
  int w = (Rect.right - Rect.left) - BorderWidth(nc) - mm.left + sx / 2;
  w = std::max(0, w - w % sx);
  const int width = w + BorderWidth(nc) + mm.left;
  if (ZoneMovesLeft(Zone))
    Rect.left = Rect.right - width;
  else
    Rect.right = Rect.left + width;
}

// Snaps a move without changing the size; only the top left corner is taken back.
void SnapFormPosition(TCustomWPForm* Form, POINT& Position) {
  RECT r{Position.x, Position.y, Position.x + Form->Width(), Position.y + Form->Height()};
  SnapFormRect(Form, 0, r);
  Position = POINT{r.left, r.top};
}

bool IsZeroRect(const RECT& R) { return R.left == 0 && R.top == 0 && R.right == 0 && R.bottom == 0; }

// Turns the window rectangle in the message into the client rectangle: 0, 0, 300, 200 with border
// {8, 30, 8, 8} becomes 8, 30, 292, 192. WParam tells which of two structures LParam points to.
void ReserveNCBorder(TMessage& Message, const RECT& Border) {
  ZT_ASSERT_GUI();
  RECT* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                           : reinterpret_cast<RECT*>(Message.LParam);
  if (!r) return;
  r->left += Border.left;
  r->top += Border.top;
  // A window smaller than its border gets an empty client area instead of an inverted one.
  r->right = std::max(r->left, r->right - Border.right);
  r->bottom = std::max(r->top, r->bottom - Border.bottom);
}

RECT GetWorkAreaUnion() {
  // The mark is cleared before computing, so a monitor change that arrives meanwhile sets it again
  // and the next call recomputes.
  if (g_workAreaStale.exchange(false)) g_workAreaUnion = ComputeWorkAreaUnion();
  return g_workAreaUnion;
}

TCustomWPForm* CurrentCustomForm() { return g_currentForm; }

// Compares first, so destroying some other form leaves the current one in place.
void ClearCurrentCustomForm(const TCustomWPForm* Form) {
  if (g_currentForm == Form) g_currentForm = nullptr;
}

namespace {
void SetMinMaxOf(TCustomWPForm& F, RECT V) { F.SetMinMax(V); }
void SetDirectMinMaxOf(TCustomWPForm& F, RECT V) { F.SetDirectMinMax(V); }
void SetWindowBorderOf(TCustomWPForm& F, RECT V) { F.SetWindowBorder(V); }
void SetSizingSnapOf(TCustomWPForm& F, POINT V) { F.SetSizingSnap(V); }
void SetCaptionSizeOf(TCustomWPForm& F, POINT V) { F.SetCaptionSize(V); }
}  // namespace

bool WPForms_Init() {
  ZT_ASSERT_GUI();
  RegisterEnum<TWPControlOption>("TWPControlOption", {{"wpPlainBackground", wpPlainBackground},
                                                      {"wpNoFlickerSizing", wpNoFlickerSizing},
                                                      {"wpWheelOnCapture", wpWheelOnCapture},
                                                      {"wpSnapChildren", wpSnapChildren},
                                                      {"wpNoBorderAnimOnShow", wpNoBorderAnimOnShow},
                                                      {"wpNoFocusAnim", wpNoFocusAnim},
                                                      {"wpNoGlass", wpNoGlass},
                                                      {"wpNoBlur", wpNoBlur},
                                                      {"wpNoMaximizedBorder", wpNoMaximizedBorder},
                                                      {"wpSnapHResize", wpSnapHResize},
                                                      {"wpSnapVResize", wpSnapVResize},
                                                      {"wpMovable", wpMovable},
                                                      {"wpNoMoveFromClient", wpNoMoveFromClient}});
  RegisterClassInfo<TCustomWPForm, TForm>("TCustomWPForm")
      .Property<&TCustomWPForm::SetOptions>("Options")
      .Property<&SetWindowBorderOf>("WindowBorder")
      .Property<&SetMinMaxOf>("MinMax")
      .Property<&SetDirectMinMaxOf>("DirectMinMax")
      .Property<&SetSizingSnapOf>("SizingSnap")
      .Property<&SetCaptionSizeOf>("CaptionSize")
      .Property<&TCustomWPForm::SetNoFlicker>("NoFlicker")
      .Property<&TCustomWPForm::SetTransparent>("Transparent")
      .Property<&TCustomWPForm::OnPaint>("OnPaint");
  if (Application) Application->SetModalPopupMode(pmAuto);
  // A rectangle cached before the listener was added could have missed a change, so it is computed
  // anew.
  g_workAreaStale = true;
  zt::platform::AddMonitorListener(&MonitorsChanged, nullptr);
  return true;
}

void WPForms_Fini() {
  ZT_ASSERT_GUI();
  // Removal names the same callback and context as the registration in WPForms_Init.
  zt::platform::RemoveMonitorListener(&MonitorsChanged, nullptr);
  g_currentForm = nullptr;
}
