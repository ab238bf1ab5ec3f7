/*
 * Spreads the visible top items of a mirrored menu over the control's width and keeps track of the
 * hot one. A new or freed menu goes through Rebuild, which refills FItems and calls Measure to set
 * the Left and Right that hit testing and painting rely on. Mouse and arrow-key input ends in
 * SwitchTo, which makes an item hot, closes the open menu and posts WM_NEWMENUOPEN. WndProc
 * answers that message by running the submenu until it closes, with FOpening set meanwhile so that
 * mouse motion switches items without a capture.
 */
#include "controls/menu_bar.h"

#include <cmath>

#include "graphics/dib.h"
#include "runtime/gui_thread.h"
#include "vcl/sysutils.h"
#include "vcl/typinfo.h"
#include "win/input.h"
#include "win/messages.h"
#include "win/windowing.h"

namespace {

// The colour C darkened by Amount * its luminance / 256.
TWinColor DarkenByLuminance(TWinColor C, int Amount) { return LightenColor(C, -(Amount * ColorLuminance(C) / 256)); }

// A single ampersand goes, so "&Cut && Paste" becomes "CUT && PASTE".
UnicodeString BarCaption(const UnicodeString& Caption) {
  UnicodeString c = UpperCase(Caption);
  const std::size_t amp = c.find(u'&');
  if (amp != UnicodeString::npos) c.erase(amp, 1);
  return c;
}

}  // namespace

TNewMenu::TNewMenu(TComponent* AOwner) : TQuickCustomControl(AOwner) {
  SetFlags(QuickFlags() | QF_NoFlicker | QF_OwnCanvasHandle);
  ControlStyle().Exclude(csDoubleClicks);
}

void TNewMenu::CreateParams(TCreateParams& Params) {
  TQuickCustomControl::CreateParams(Params);
  // Without CS_DBLCLKS Windows reports the second press of a fast pair as an ordinary button-down,
  // so it reaches MouseDown like the first.
  Params.ClassStyle &= ~CS_DBLCLKS;
}

void TNewMenu::SetStyle(TNewMenuStyle Value) {
  ZT_ASSERT_GUI();
  FStyle = Value;
  SetTransparent(Value == CS_Transparent);
  Invalidate();
}

void TNewMenu::SetMirrorMenu(TMenu* Value) {
  ZT_ASSERT_GUI();
  // The old menu must drop this bar from its notification list before the pointer is overwritten;
  // otherwise its later destruction would still be reported here.
  if (FMirrorMenu) FMirrorMenu->RemoveFreeNotification(this);
  FMirrorMenu = Value;
  if (FMirrorMenu) FMirrorMenu->FreeNotification(this);
  Rebuild();
}

void TNewMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TQuickCustomControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FMirrorMenu) {
    // Cleared before Rebuild, which then finds no menu and empties FItems; those entries hold raw
    // pointers to items of the menu being destroyed.
    FMirrorMenu = nullptr;
    Rebuild();
  }
}

void TNewMenu::Rebuild() {
  FItems.clear();
  // An old index could name a different item in the new list, so nothing stays hot.
  FHotIndex = -1;
  if (FMirrorMenu && FMirrorMenu->Items()) {
    TMenuItem* root = FMirrorMenu->Items();
    for (int i = 0; i < root->Count(); ++i) {
      TMenuItem* m = root->Items(i);
      if (!m->Visible()) continue;
      FItems.push_back(TNewMenuItem{m, 0, 0, BarCaption(m->Caption())});
    }
  }
  Measure();
}

void TNewMenu::Measure() {
  ZT_ASSERT_GUI();
  const int count = static_cast<int>(FItems.size());
  if (count == 0) return;  // nothing to share the width among
  // A separator keeps width 0 here and therefore gets just its share of the spare width.
  std::vector<double> widths(static_cast<std::size_t>(count), 0);
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    if (FItems[i].MenuItem->IsLine()) continue;
    double w = 0, h = 0;
    QuickFont()->MeasureTextF(FItems[i].Caption, w, h, 0, 0);
    widths[i] = w;
    sum += w;
  }
  // With Width 420 and captions 60, 100 and 80 wide, spare is 60 and the right edges are 120, 280
  // and 420; a scaled 3 of 3 pixels then moves the first two to 123 and 277. Captions wider than
  // the bar make spare negative, which narrows the items equally.
  const double spare = (Width() - sum) / count;
  const int three = GetDispMetrics(this)->Scale(3);
  double t = 0;
  for (int i = 0; i < count; ++i) {
    // The running sum is rounded, not the single widths, so rounding errors do not add up along
    // the bar.
    FItems[i].Right = static_cast<int>(std::nearbyint(widths[i] + spare + t));
    t += widths[i] + spare;
  }
  FItems[0].Right += three;
  if (count >= 2) FItems[count - 2].Right -= three;
  // Left edges are taken after the shifts above, so neighbours share an edge without gap or
  // overlap.
  for (int i = 0; i < count; ++i) FItems[i].Left = i == 0 ? 0 : FItems[i - 1].Right;
  Invalidate();
}

void TNewMenu::Resize() {
  TQuickCustomControl::Resize();
  Measure();
}

bool TNewMenu::SetHotIndex(int Index) {
  ZT_ASSERT_GUI();
  if (Index == FHotIndex) return false;
  // -1 passes and clears the hot item. The false results matter to StepHot, which goes on to the
  // next item when one is refused.
  if (Index < -1 || Index >= static_cast<int>(FItems.size())) return false;
  if (Index >= 0 && FItems[Index].MenuItem->IsLine()) return false;
  FHotIndex = Index;
  Invalidate();
  return true;
}

void TNewMenu::OpenHotMenu() {
  ZT_ASSERT_GUI();
  if (FHotIndex < 0) return;
  auto* menu = dynamic_cast<TQuickPopupMenu*>(FMirrorMenu);
  if (!menu) return;
  const int lw = GetDispMetrics(this)->FLineWidth;
  // The menu starts one line width inside the bar, so the two frames overlap: a bar 30 high with a
  // line width of 1 gives y = 29.
  POINT p{FItems[FHotIndex].Left, menu->PopupAlign == Popup_Top ? lw : Height() - lw};
  p = ClientToScreen(p);
  OpenQuickMenu(menu, p.x, p.y, this, FItems[FHotIndex].MenuItem);
}

void TNewMenu::TrackPoint(int X, int Y) {
  if (!FOpening) {
    if (!MouseCapture()) return;
    if (OnPopup) OnPopup(this);
  }
  if (X < 0 || X >= Width() || Y >= Height()) return;
  int index = -1;
  // Left edges rise with the index, so the last one not beyond X wins: with edges 0, 123 and 277,
  // X = 130 gives item 1.
  for (int i = 0; i < static_cast<int>(FItems.size()); ++i)
    if (FItems[i].Left <= X) index = i;
  if (index >= 0) SwitchTo(index);
}

bool TNewMenu::SwitchTo(int Index) {
  if (!SetHotIndex(Index)) return false;
  CloseOpenMenu();
  // The index travels in wParam because the ending submenu resets the hot index to -1 before this
  // message is handled.
  PostMessageW(Handle(), WM_NEWMENUOPEN, static_cast<WPARAM>(Index), 0);
  return true;
}

void TNewMenu::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TQuickCustomControl::MouseDown(Button, Shift, X, Y);
  TrackPoint(X, Y);
}

void TNewMenu::MouseMove(TShiftState Shift, int X, int Y) {
  TrackPoint(X, Y);
  TQuickCustomControl::MouseMove(Shift, X, Y);
}

void TNewMenu::StepHot(int Direction) {
  const int count = static_cast<int>(FItems.size());
  if (FHotIndex < 0 || count == 0) return;
  int index = FHotIndex;
  for (int n = 1; n < count; ++n) {
    // Adding count keeps the sum from going negative: from item 0 of 4, a step of -1 gives 3. The
    // loop tries the other items once and stops at the first that SwitchTo accepts.
    index = (index + Direction + count) % count;
    if (SwitchTo(index)) return;
  }
}

void TNewMenu::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NEWMENUOPEN: {
      // A request that arrives while a submenu still runs is dropped, so no second menu loop
      // starts inside the first.
      if (FOpening) return;
      SetMenuBarOwner(this);
      FOpening = true;
      // However the menu ends, the bar lets it go and shows no hot item.
      struct TEndOpening {
        TNewMenu* Bar;
        ~TEndOpening() {
          Bar->FOpening = false;
          SetMenuBarOwner(nullptr);
          Bar->SetHotIndex(-1);
        }
      } endOpening{this};
      // The posted index may be out of date if the items were rebuilt since; SetHotIndex then
      // refuses one past the end.
      SetHotIndex(static_cast<int>(Message.WParam));
      OpenHotMenu();
      return;
    }
    case WM_KEYDOWN:
      if (Message.WParam == VK_LEFT || Message.WParam == VK_RIGHT) {
        // The open popup also sends these keys here, through Perform, when it has no column to
        // move to.
        StepHot(Message.WParam == VK_LEFT ? -1 : 1);
        return;
      }
      break;
    case CM_FONTCHANGED:
      TQuickCustomControl::WndProc(Message);
      Measure();
      return;
    default: break;
  }
  TQuickCustomControl::WndProc(Message);
}

void TNewMenu::Paint() {
  auto* canvas = QuickCanvasOf(this);
  if (!canvas || !canvas->DIB) return;
  TDIB* d = canvas->DIB;
  const TDispMetrics* dm = GetDispMetrics(this);
  const int lw = dm->FLineWidth;
  const TWinColor c = static_cast<TWinColor>(Color()) & 0xFFFFFF;
  // The darkening grows with brightness: a luminance of 200 gives 72 * 200 / 256 = 56.
  const TWinColor line = DarkenByLuminance(c, 72);
  const RECT all{0, 0, Width(), Height()};
  if (FStyle != CS_Transparent) d->FrameAndFill(all, WinColorToPixel(line), WinColorToPixel(c), 256, lw);
  const TWinColor frame = DefaultMenuProp ? DefaultMenuProp->FrameColor : line;
  const TWinColor fontColor = QuickFont()->Color() == static_cast<TWinColor>(-1)
                                  ? static_cast<TWinColor>(Font().Color()) & 0xFFFFFF
                                  : QuickFont()->Color();
  for (int i = 0; i < static_cast<int>(FItems.size()); ++i) {
    const TNewMenuItem& it = FItems[i];
    RECT r{it.Left, 0, it.Right, Height()};
    if (it.MenuItem->IsLine()) {
      // A separator is one pixel wide and spans the middle third: in a bar 30 high it runs from 10
      // to 20.
      const int x = (it.Left + it.Right) / 2;
      d->FillRectAlpha(RECT{x, Height() / 3, x + 1, Height() - Height() / 3}, WinColorToPixel(line), 256);
      continue;
    }
    TWinColor text = fontColor;
    if (i == FHotIndex) {
      text = ExtraColor;
      if (FStyle == CS_Transparent) {
        // A band of the menus' frame colour, fading downwards, with edge lines.
        const TPixelARGB f = WinColorToPixel(frame);
        d->FillRectGradient(r, (f & 0xFFFFFF) | 0xAF000000, f & 0xFFFFFF, 256, 1);
        d->FillRectAlpha(RECT{r.left, 0, r.left + lw, Height()}, f, 0xAF);
        d->FillRectAlpha(RECT{r.right - lw, 0, r.right, Height()}, f, 0xAF);
      } else {
        const TWinColor fill = DarkenByLuminance(c, 88);
        d->FillRectAlpha(r, WinColorToPixel(fill), 256);
        d->FillRectAlpha(RECT{r.left, 0, r.right, lw}, WinColorToPixel(BlendColors(fill, frame, 128)), 256);
        d->FillRectAlpha(RECT{r.left, Height() - lw, r.right, Height()}, WinColorToPixel(frame), 256);
        if (IVectorRenderer* v = d->GetRenderer()) {
          // Rounded side lines, bowing inwards at the ends.
          const double half = lw / 2.0, bow = lw * 2.0;
          v->SetLineColor(static_cast<TVectorABGR>(frame | 0xFF000000));
          v->SetLineWidth(lw);
          v->SetLineCap(vcRound);
          for (double x : {r.left + half, r.right - half}) {
            // The line left of the middle bends right and the other bends left: for an item from
            // 100 to 200 and a line width of 1, the lines at 100.5 and 199.5 start at 102.5 and
            // 197.5.
            const double in = x < (r.left + r.right) / 2.0 ? bow : -bow;
            v->BeginPath();
            v->MoveTo(x + in, lw);
            v->QuadTo(x, lw, x, lw + bow);
            v->LineTo(x, Height() - lw - bow);
            v->QuadTo(x, Height() - lw, x + in, Height() - lw);
            v->DrawPath(vdStroke);
          }
        }
      }
    }
    RECT tr = r;
    d->DrawTextRect(QuickFont(), it.Caption, tr, 0x22, WinColorToPixel(text), 272);
  }
}

void RegisterMenuBarClasses() {
  RegisterEnum<TNewMenuStyle>("TNewMenuStyle", {{"CS_Normal", CS_Normal},
                                                {"CS_OwnerDraw", CS_OwnerDraw},
                                                {"CS_Sober", CS_Sober},
                                                {"CS_Transparent", CS_Transparent}});
  // Style and MirrorMenu are registered through their setters, so setting them also updates
  // transparency and rebuilds the items.
  RegisterClassInfo<TNewMenu, TQuickCustomControl>("TNewMenu")
      .Property<&TNewMenu::OnPaint>("OnPaint")
      .Property<&TNewMenu::SetStyle>("Style")
      .Property<&TNewMenu::SetMirrorMenu>("MirrorMenu")
      .Property<&TNewMenu::OnPopup>("OnPopup")
      .Color<&TNewMenu::ExtraColor>("ExtraColor");
}
