// The popups of the buttons: the menu opened at an edge of the button or at
// the cursor, with the button held down, its facing corners square and its
// hover highlight on while the menu runs.
#include <algorithm>
#include <cmath>

#include "controls/quick_buttons.h"
#include "controls/quick_labels.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "runtime/win_tools.h"
#include "win/input.h"

namespace {

TButtonMenuLink g_menuLink;
}  // namespace

void SetButtonMenuLink(const TButtonMenuLink* Link) {
  ZT_ASSERT_GUI();
  g_menuLink = Link ? *Link : TButtonMenuLink{};
}

void TCustomQuickBtn::PopupMenuAt(TPopupMenu* Menu, POINT ScreenPoint, TMouseButton Button) {
  ZT_ASSERT_GUI();
  if (!Menu) return;
  if (g_menuLink.SetPopupAlign) g_menuLink.SetPopupAlign(Menu, FPopupAlign);
  const bool scheme = FOptions.Contains(tbOwnPopupProp) && g_menuLink.BeginOwnScheme && g_menuLink.EndOwnScheme;
  if (scheme) {
    // The font colour, darkened and twice as saturated, highlights a menu in
    // the button's own shades.
    float h = 0, l = 0, s = 0;
    ColorToHLS(LightenColor(QuickFontColorOf(this, this), -48), h, l, s);
    const TWinColor highlight = HLSToColor(h, l, std::min(s * 2, 1.0f));
    g_menuLink.BeginOwnScheme(Menu, LightenColor(FShades.Color, 128), highlight, ShowDisabled());
  }
  const TTrackButton track = Menu->TrackButton();
  // Whatever the menu does, it gets its handler and track button back.
  struct TRestore {
    TPopupMenu* Menu;
    TTrackButton Track;
    bool Scheme;
    ~TRestore() {
      Menu->SetTrackButton(Track);
      if (Scheme) g_menuLink.EndOwnScheme(Menu);
    }
  } restore{Menu, track, scheme};
  Menu->SetPopupComponent(this);
  Menu->SetTrackButton(Button == mbLeft ? tbLeftButton : tbRightButton);
  Menu->Popup(ScreenPoint.x, ScreenPoint.y);
}

int TCustomQuickBtn::GetBorderWidth() {
  if (!FOptions.Contains(tbBorder)) return 0;
  int n = GetBorderLineCount(FBorderStyleEx);
  if (IsVectorBtnStyle(FStyle)) n *= GetDispMetrics(this)->FLineWidth;
  return n;
}

void TCustomQuickBtn::GetPopupEdgeSpan(TPopupAlign Align, int& From, int& Span) {
  const int border = GetBorderWidth();
  if (FStyle <= FS_VectorTransparent) {
    From = std::max(border - 1, 0);
    Span = Width() - 2 * From;
    return;
  }
  const int b = GetDispMetrics(this)->FLineWidth;
  const int a = border != 0 ? border : b;
  TParams_BtnFrame p;
  FillFrameParams(p, RECT{0, 0, Width(), Height()});
  float f = 0, t = 0;
  GetBtnFrameEdgeSpan(p, Align == Popup_Bottom ? 0 : 1, f, t);
  From = a + RoundInt(f - 0.4999999701976776) - b;
  Span = RoundInt(t + 0.4999999701976776) + b - a - From;
}

void TCustomQuickBtn::PopupAligned(TPopupMenu* Menu, TPopupAlign Align, int Flags) {
  ZT_ASSERT_GUI();
  // (a) Corners facing the menu go square while it is open.
  TBtnCornerStyle corners[4];
  std::copy(std::begin(FCorners), std::end(FCorners), corners);
  if (FOptions.Contains(tbFlatCornersOnPopup) &&
      (Align == Popup_Right || Align == Popup_Bottom || Align == Popup_Top)) {
    const int facing[3][2] = {{1, 2}, {2, 3}, {0, 1}};
    const int* f = facing[Align == Popup_Right ? 0 : Align == Popup_Bottom ? 1 : 2];
    for (int k = 0; k < 2; ++k) {
      const TBtnCornerStyle c = FCorners[f[k]];
      if (c != BC_Square && c != BC_Bulge_H && c != BC_Arrow_Out_H) FCorners[f[k]] = BC_Square;
    }
  }
  // (b) Down while the menu is open.
  const bool saved = FLastDown != 0;
  if (!FOptions2.Contains(tbKeepStateOnPopup)) SetDown(true);
  // (c) The point on the edge.
  const int border = GetBorderWidth();
  int from = 0, span = 0;
  GetPopupEdgeSpan(Align, from, span);
  POINT p{0, 0};
  if (Align == Popup_Right) {
    p = POINT{Width() - border, from};
  } else {
    p.x = from;
    if (Menu && Menu->Alignment() == paRight) p.x = Width() - 1;
    if (Menu && Menu->Alignment() == paCenter) p.x = Width() / 2;
    p.y = Align == Popup_Top ? border : Height() - border;
  }
  // (d) The menu as wide as the edge.
  const bool minWidth = (Flags & 1) && g_menuLink.SetDefaultMinWidth;
  const std::int32_t oldMin = minWidth ? g_menuLink.SetDefaultMinWidth(span) : 0;
  // (e) A hover highlight is held on while the menu is open.
  const TFXWhen when = FFXWhen;
  const TFXBlink blink = FFXBlink;
  const bool hover = FFXWhen == FX_OnOver;
  if (hover) {
    FFXWhen = FX_OnPress;
    FFXBlink = FX_NoBlink;
    StartFX(true, false);
  }
  struct TRestore {
    TCustomQuickBtn* B;
    TBtnCornerStyle Corners[4];
    bool Saved, MinWidth, Hover;
    std::int32_t OldMin;
    TFXWhen When;
    TFXBlink Blink;
    ~TRestore() {
      if (MinWidth) g_menuLink.SetDefaultMinWidth(OldMin);
      if (Hover) {
        B->FFXWhen = When;
        B->FFXBlink = Blink;
        B->StartFX(false, false);
        if (B->Parent()) SendMouseMove(B->Parent());
      }
      std::copy(std::begin(Corners), std::end(Corners), B->FCorners);
      B->SetDown(Saved);
      B->Invalidate();
    }
  } restore{this, {corners[0], corners[1], corners[2], corners[3]}, saved, minWidth, hover, oldMin, when, blink};
  // (f) BeforePopup may move the point.
  if (BeforePopup) BeforePopup(this, p);
  PopupMenuAt(Menu, ClientToScreen(p), FPopupButton);
}

void TCustomQuickBtn::ShowPopup(bool AtCursor) {
  ZT_ASSERT_GUI();
  if (!PopupMenu() && !BeforePopup) return;
  if (g_menuLink.CloseOpenMenu && g_menuLink.CloseOpenMenu()) return;
  if (AtCursor) {
    POINT screen{0, 0};
    if (!GetCursorPos(&screen)) screen = POINT{0, 0};
    POINT client = ScreenToClient(screen);
    if (BeforePopup) BeforePopup(this, client);
    PopupMenuAt(PopupMenu(), screen, mbLeft);
    return;
  }
  MouseDown(mbLeft, TShiftState{}, 0, 0);
}
