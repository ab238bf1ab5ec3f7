/*
 * Implements the window that shows one level of a popup menu: it measures the items, stacks them
 * in columns, paints them and runs their hover, slide-in and fade effects. Layout fills Infos,
 * which runs parallel to the item list, and Columns; hit testing, column moves and painting read
 * both, so Layout has to come first. Rectangles in Infos are in unscrolled content coordinates,
 * and ScrollPos is subtracted when they are used. SetHotItem queues items in AnimatedItems, and
 * AnimTick moves their values towards rest. FlyOut detaches the window from its menu and leaves a
 * fading picture of one item.
 */
#include "controls/menu_window.h"

#include <algorithm>
#include <cmath>

#include "controls/menu_bar.h"
#include "graphics/anim_timer.h"
#include "graphics/dibmp.h"
#include "graphics/disp_metrics.h"
#include "graphics/gui_settings.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "runtime/smoothing.h"
#include "runtime/vista_util.h"
#include "runtime/win_tools.h"
#include "vcl/sysutils.h"
#include "win/paint.h"
#include "win/windowing.h"

// Indexed by the glyph numbers PaintItem picks: 0 is the submenu arrow, 1 and 2 the checked and
// unchecked state, 3 a draggable item, 9 a radio item and 11 the mark laid over it when checked.
const char16_t GlyphChars[13] = {u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'-'};
// In the unit of AnimFrameInterval. A negative value turns fly-outs off, see FlyOut.
std::int32_t FlyOutDuration = 1152;
// Fade times for a change of level opacity: the first is for rising, the second for falling
// opacity.
std::int32_t LevelFadeTimes[2] = {400, 1800};
// Shared by the menu windows: SetLevelAlpha overwrites it for each animated change, so the last
// value set governs whichever fades are still running.
float LevelFadeCoefficient = 0;

namespace {

// Windows that have left their menu and are fading out. The list does not own them; the destructor
// takes a window out again.
std::vector<TQuickPopupMenuWindow*> g_flyOuts;
// Factor to multiply a value by once per frame. Over TimeMs the factors multiply up to
// exp(LnOnePercent), whatever the frame interval is.
float DecayFactor(double TimeMs) { return static_cast<float>(std::exp(LnOnePercent * AnimFrameInterval / TimeMs)); }

// The check-column glyph of an item's image index (bits 0-15), -1 for none.
int ImageGlyph(int ImageIndex) {
  if (ImageIndex == -1) return -1;
  // The low half can mean "none" on its own, so an item may carry an icon without a check glyph.
  // Larger numbers collapse to 12, which tells PaintItem to draw the low half itself as a
  // character: 5 stays 5, 0x2713 becomes 12.
  const int g = ImageIndex & 0xFFFF;
  if (g == 0xFFFF) return -1;
  return g > 12 ? 12 : g;
}

// The icon character of an item's image index (bits 16-31), 0 for none.
char16_t IconChar(int ImageIndex) {
  if (ImageIndex == -1) return 0;
  // The cast to unsigned keeps a set top bit from being smeared by the shift. 0x0041FFFF yields
  // the character 0x41 here and no glyph in ImageGlyph.
  const int c = (static_cast<unsigned>(ImageIndex) >> 16) & 0xFFFF;
  return c == 0xFFFF ? 0 : static_cast<char16_t>(c);
}

int TextWidth(TQuickFont* Font, const UnicodeString& Text, bool Literal) {
  int w = 0, h = 0;
  Font->MeasureText(Text, w, h, Literal ? glyvane::QF_NoPrefix : 0);
  return w;
}

// The mask drops the top byte, so only the three colour bytes reach the conversion.
TPixelARGB Px(TWinColor C) { return WinColorToPixel(C & 0xFFFFFF); }

}  // namespace

int MenuFlyOutCount() { return static_cast<int>(g_flyOuts.size()); }

// Ends only because the destructor erases the window from g_flyOuts; without that, back() would
// return the same freed pointer again.
void FreeMenuFlyOuts() {
  while (!g_flyOuts.empty()) g_flyOuts.back()->Free();
}

// Walks up the parent chain starting with the control itself, so a menu window yields itself. Null
// in, or no menu window on the way up, gives null.
TQuickPopupMenuWindow* MenuWindowOf(TControl* Control) {
  for (TControl* c = Control; c; c = c->Parent())
    if (auto* w = dynamic_cast<TQuickPopupMenuWindow*>(c)) return w;
  return nullptr;
}

// Prop is allocated here and deleted in the destructor. The decay factors AnimTick needs are not
// set here but in InitializeForm.
TQuickPopupMenuWindow::TQuickPopupMenuWindow(TComponent* AOwner)
    : TBaseGlassForm(AOwner), AnimatedItems(false), Prop(new TQuickMenuProp()) {
  // The form's layout (what its definition holds): 186 x 330, no border,
  // stay on top, not scaled, no gestures, a hidden scroll bar at the bottom.
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetScaled(false);
  SetColor(static_cast<TColor>(0xFF000004));  // clMenu
  SetBounds(0, 0, 186, 330);
  Touch().SetTabletOptions(TTabletOptions{toTouchUIForceOff});
  OnGesture = TGestureEvent::Bind<&TQuickPopupMenuWindow::FormGesture>(this);

  ScrollBar = TNumBar::Create(this);
  ScrollBar->SetParent(this);
  ScrollBar->SetAlign(alBottom);
  ScrollBar->SetVisible(false);
  ScrollBar->SetParentColor(true);
  ScrollBar->SetOptions(TNumBarOptions{nbInteger, nbElastic, nbAutoElastic, nbSlideKnob, nbUpdateOnChange,
                                       nbPaint_Arrows, nbPaint_Handle});
  ScrollBar->SetOrientation(trHorizontal);
  ScrollBar->SetRange(0, 100);
  ScrollBar->SetMoveRange(0, 5);
  ScrollBar->SetLineSize(50);
  ScrollBar->SetPageSize(100);
  ScrollBar->SetSmoothingTime(350);
  ScrollBar->SetInertiaTime(1500);
  ScrollBar->SetArrowsWidth(23);
  ScrollBar->SetBtnStyle(FS_VectorTransparent);
  ScrollBar->SetStyle(ssSimpleOpaque);
  ScrollBar->QuickFont()->SetName("P_Normal");
  ScrollBar->Touch().SetTabletOptions(TTabletOptions{toTouchUIForceOff, toFlickFallbackKeys});
  ScrollBar->OnChange = TNotifyEvent::Bind<&TQuickPopupMenuWindow::ScrollBarChange>(this);
  ScrollBar->OnSetKnobWidth = TSetKnobWidth::Bind<&TQuickPopupMenuWindow::ScrollBarSetKnobWidth>(this);
}

void TQuickPopupMenuWindow::InitializeForm() {
  TBaseGlassForm::InitializeForm();
  GlassFrame().SetSheetOfGlass(true);
  GlassFrame().SetEnabled(true);
  SetPaintRoot(this, true);
  // With this style the VCL captures the mouse on a button press, and other menu windows would
  // then get no mouse moves while the button is held.
  ControlStyle().Exclude(csCaptureMouse);
  PressDecay = DecayFactor(750);
  HoverDecay = DecayFactor(300);
  SlideDecay = DecayFactor(200);
  // 1 is the start of the slide-in and 0 its end, so at lower animation levels the items appear in
  // place at once.
  SlideIn = AnimationLevel > 2 ? 1.0f : 0.0f;
  SetDispMetrics(this, PopupDispMetrics);
}

// The animation callbacks go first so that no tick can reach a window that is partly torn down.
// CurrentMenuWindow is cleared only if it points here, as another level may have taken it over.
TQuickPopupMenuWindow::~TQuickPopupMenuWindow() {
  RemoveAnimCallbacksOf(this);
  g_flyOuts.erase(std::remove(g_flyOuts.begin(), g_flyOuts.end(), this), g_flyOuts.end());
  if (CurrentMenuWindow == this) CurrentMenuWindow = nullptr;
  FreeAndNil(FlyOutImage);
  delete Prop;
  Prop = nullptr;
}

void TQuickPopupMenuWindow::CreateParams(TCreateParams& Params) {
  TBaseGlassForm::CreateParams(Params);
  // Without a main form the base styles are replaced outright by those of a topmost tool window,
  // which gets no taskbar button.
  if (!Application || !Application->MainForm()) {
    Params.Style = WS_POPUP;
    Params.ExStyle = WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  }
}

void TQuickPopupMenuWindow::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // A click must not activate the menu, or the window it was opened from would lose the focus.
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    // Arrives through Release, which FlyOutTick uses. Free destroys this object, so the handler
    // returns without touching members or the base WndProc.
    case CM_RELEASE:
      Free();
      RemovePendingMouseMove(nullptr);
      return;
    default: break;
  }
  TBaseGlassForm::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Items and geometry

int TQuickPopupMenuWindow::IndexOfItem(const TMenuItem* AItem) const {
  return AItem && Item ? Item->IndexOf(AItem) : -1;
}

// The pointer goes into the Infos vector and is good only until the next Layout, which reassigns
// it. Null means the item is not in this level or has not been laid out.
TMenuInfo* TQuickPopupMenuWindow::InfoOf(const TMenuItem* AItem) {
  const int i = IndexOfItem(AItem);
  return i >= 0 && i < static_cast<int>(Infos.size()) ? &Infos[static_cast<std::size_t>(i)] : nullptr;
}

// Turns content coordinates into client ones; scrolling is horizontal only. With ScrollPos 50, an
// item at 200..300 is returned as 150..250. An unknown item gives an empty rectangle.
RECT TQuickPopupMenuWindow::ItemClientRect(const TMenuItem* AItem) const {
  const int i = IndexOfItem(AItem);
  if (i < 0 || i >= static_cast<int>(Infos.size())) return RECT{0, 0, 0, 0};
  RECT r = Infos[static_cast<std::size_t>(i)].Rect;
  r.left -= ScrollPos;
  r.right -= ScrollPos;
  return r;
}

RECT TQuickPopupMenuWindow::ItemScreenRect(const TMenuItem* AItem) const {
  RECT r = ItemClientRect(AItem);
  const POINT o = ClientOrigin();
  OffsetRect(&r, o.x, o.y);
  return r;
}

// Asks the system only if a handle exists, so that a mere query does not create the window.
RECT TQuickPopupMenuWindow::ScreenBounds() {
  if (HandleAllocated()) {
    RECT r{};
    GetWindowRect(Handle(), &r);
    return r;
  }
  return RECT{Left(), Top(), Left() + Width(), Top() + Height()};
}

RECT TQuickPopupMenuWindow::ItemAreaRect() const {
  const int b = Prop->BorderWidth;
  RECT r{b, b, ClientWidth() - b, ClientHeight() - b};
  if (ScrollBar->Visible()) r.bottom -= ScrollBar->Height();
  return r;
}

// W leaves out the check, arrow and icon columns, which Layout adds once per column after all
// items are measured. As a side effect it widens Prop->IconColumnWidth, so Layout has to zero that
// first.
void TQuickPopupMenuWindow::MeasureMenuItem(TMenuItem* AItem, int& W, int& H) {
  TQuickMenuProp* p = Prop;
  const TQuickMenuItemFlags flags = MenuItemFlags(AItem);
  const int checkW = CheckWidth();
  const int arrowW = ArrowWidth();
  switch (MenuItemLineKind(AItem)) {
    case mlSeparator:
      H = 2 * p->SeparatorMargin + p->SeparatorThickness;
      W = 0;
      break;
    case mlHeader:
      H = p->HeaderHeight;
      // A header that may be shortened asks for no width, so it never widens its column.
      if (flags.Contains(qmfStartEllipsis) || flags.Contains(qmfEndEllipsis)) {
        W = 0;
      } else {
        // The first character of the caption is the header marker and is not shown; PaintItem
        // drops it too.
        const int tw = TextWidth(p->HeaderFont, AItem->Caption().substr(1), true);
        // Subtracts the columns the header text may run across, because Layout adds them back to
        // each column. With an arrow column of 16, a text needing 100 reports 84 and the column
        // still ends up with 100.
        W = 2 * p->TextIndent + tw + 1 - arrowW;
        W += p->HeaderIndent <= 0 ? p->TextIndent : 2 * p->HeaderIndent - checkW;
      }
      break;
    default: {
      int tw = TextWidth(AItem->Default() ? p->DefaultFont : p->NormalFont, AItem->Caption(),
                         flags.Contains(qmfNormalCaption));
      if (const char16_t icon = IconChar(AItem->ImageIndex()))
        p->IconColumnWidth =
            std::max(p->IconColumnWidth, TextWidth(p->GlyphFont, UnicodeString(1, icon), true) + p->IconSpacing);
      if (AItem->ShortCut() != 0)
        tw += TextWidth(p->ShortcutFont, ShortCutToText(AItem->ShortCut()), true) + p->ShortcutGap;
      W = 2 * p->TextIndent + tw + 1;
      H = p->ItemHeight;
      break;
    }
  }
  // The item's own handler comes last and can override both sizes.
  if (AItem->OnMeasureItem) AItem->OnMeasureItem(AItem, FCanvas, W, H);
}

// Works in passes: choose the columns to show, stack the items and measure, fix the column widths,
// assign horizontal places, then size and place the window. Widths are known only after the last
// item, so the first pass can set just the vertical edges.
void TQuickPopupMenuWindow::Layout(int X, int Y, TPopupAlignment Alignment) {
  ZT_ASSERT_GUI();
  CurrentMenuWindow = this;
  // Kept before any clamping, so that LayoutOtherSide can start again from the height first asked
  // for.
  FRequestY = Y;
  TQuickMenuProp* p = Prop;
  const int bw = p->BorderWidth;
  const RECT& m = p->Margins;

  // The scroll bar's size, odd in both directions.
  const int barH = RoundInt(p->ScaleFactor * 17) | 1;
  ScrollBar->SetArrowsWidth(RoundInt(p->ScaleFactor * 23) | 1);
  ScrollBar->SetVisible(false);

  // The work area of the monitor the menu pops up on.
  POINT at = Menu ? Menu->PopupPoint() : POINT{X, Y};
  // Moves the point inside the border before the monitor is looked up.
  at.x += bw;
  at.y += bw;
  RECT work = Screen ? Screen->WorkAreaRect() : GetWorkArea();
  if (Screen)
    if (TMonitor* mon = Screen->MonitorFromPoint(at, mdNull)) work = mon->WorkareaRect();
  const int maxW = work.right - work.left - ScreenMargins.left - ScreenMargins.right;
  int maxH = work.bottom - work.top - ScreenMargins.top - ScreenMargins.bottom - 2 * bw;
  const int minX = work.left + ScreenMargins.left;
  int minY = work.top + ScreenMargins.top;
  if (Menu)
    if (auto* bar = dynamic_cast<TNewMenu*>(Menu->PopupComponent())) {
      auto* barMenu = dynamic_cast<TQuickPopupMenu*>(bar->MirrorMenu());
      // Keeps the menu clear of the menu bar. The top limit moves down unless the mirrored menu
      // opens upwards, while the usable height shrinks in both cases.
      if (!barMenu || barMenu->PopupAlign != Popup_Top) minY += bar->Height();
      maxH -= bar->Height();
    }

  // Which optional columns the level needs.
  const int count = Item ? Item->Count() : 0;
  const TQuickPopupOptions options = Menu ? Menu->Options() : TQuickPopupOptions{};
  ShowCheckColumn = !options.Contains(poHideGutter);
  ShowArrowColumn = !options.Contains(poHideSubArrows);
  // The options only ask for a column to be hidden; an item that needs it brings it back. The loop
  // stops as soon as both are shown.
  for (int i = 0; i < count && !(ShowCheckColumn && ShowArrowColumn); ++i) {
    TMenuItem* it = Item->Items(i);
    if (it->Checked() || it->RadioItem() || it->AutoCheck() || ImageGlyph(it->ImageIndex()) >= 0)
      ShowCheckColumn = true;
    if (it->Count() > 0) ShowArrowColumn = true;
  }
  // Has to precede the measuring loop, which only ever raises it; otherwise a width from an
  // earlier layout would stick.
  p->IconColumnWidth = 0;

  // Columns from top to bottom.
  Columns.assign(1, TColumnInfo{});
  // Hidden items get an entry as well, since Infos is looked up by the item's index.
  Infos.assign(static_cast<std::size_t>(count), TMenuInfo{});
  int colH = m.top + m.bottom;
  int widest = 0;
  int top = bw + m.top;
  // Reaches 0 only if the level consists entirely of visible radio items, as hidden ones are
  // skipped before the count drops.
  int nonRadio = count;
  bool placed = false;  // the current column holds an item
  TMenuItem* defaultItem = nullptr;
  TMenuItem* checkedRadio = nullptr;
  for (int i = 0; i < count; ++i) {
    TMenuItem* it = Item->Items(i);
    TMenuInfo& info = Infos[static_cast<std::size_t>(i)];
    info.Flags = MenuItemFlags(it);
    // Has to come before the Visible test below, which depends on it.
    if (info.Flags.Contains(qmfHideIfChild)) it->SetVisible(Level < 1);
    info.Selectable = IsMenuItemSelectable(it);
    info.LineKind = static_cast<std::uint8_t>(MenuItemLineKind(it));
    info.Column = static_cast<int>(Columns.size()) - 1;
    if (!it->Visible()) continue;
    if (info.Selectable && it->Default() && !defaultItem) defaultItem = it;
    if (it->RadioItem()) {
      --nonRadio;
      if (it->Checked()) checkedRadio = it;
    }
    int w = 0, h = 0;
    MeasureMenuItem(it, w, h);
    // A first item never opens a column of its own: an empty column would
    // only show its gap.
    if (placed && (maxH - barH + 1 < colH + h || it->Break() != TMenuItem::mbNone)) {
      // The gap belongs to the column being closed and includes the right margin of this column
      // and the left margin of the next.
      Columns.back().Gap = (it->Break() == TMenuItem::mbBreak ? bw : p->ColumnGap) + m.right + m.left;
      widest = std::max(widest, colH);
      colH = m.top + m.bottom + h;
      Columns.push_back(TColumnInfo{i, w, 0});
      top = bw + m.top;
    } else {
      colH += h;
      Columns.back().Width = std::max(Columns.back().Width, w);
    }
    placed = true;
    // Set again because the item may just have opened a new column.
    info.Column = static_cast<int>(Columns.size()) - 1;
    info.Rect = RECT{0, top, 0, top + h};
    top += h;
  }
  ColumnCount = static_cast<int>(Columns.size());
  widest = std::max(widest, colH);
  int h0 = widest + 2 * bw;

  // Read only now, when IconColumnWidth has its final value. Adding it to each column keeps the
  // captions aligned.
  const int extra = CheckWidth() + ArrowWidth() + p->IconColumnWidth;
  int wt = 2 * bw + m.left + m.right;
  int f = 0;
  for (int c = 0; c < ColumnCount; ++c) {
    TColumnInfo& col = Columns[static_cast<std::size_t>(c)];
    col.Width += extra;
    wt += col.Width + (c + 1 < ColumnCount ? col.Gap : 0);
    f = std::max(f, col.Width);
  }
  // Any missing width goes to the last column, so the places of the earlier ones stay as they are.
  if (wt < p->MinWidth) {
    Columns.back().Width += p->MinWidth - wt;
    wt = p->MinWidth;
  }

  // Horizontal places, column by column.
  int x0 = bw + m.left;
  int column = 0;
  for (int i = 0; i < count; ++i) {
    TMenuInfo& info = Infos[static_cast<std::size_t>(i)];
    if (!Item->Items(i)->Visible()) continue;
    while (column < info.Column) {
      x0 += Columns[static_cast<std::size_t>(column)].Width + Columns[static_cast<std::size_t>(column)].Gap;
      ++column;
    }
    info.Rect.left = x0;
    info.Rect.right = x0 + Columns[static_cast<std::size_t>(column)].Width;
  }

  // The window's size and place.
  const int e = options.Contains(poSingleColumn) ? f + 2 * bw + m.left + m.right : std::min(maxW, wt);
  const bool bar = ColumnCount > 1 && (e < wt || options.Contains(poSingleColumn));
  if (bar) {
    // The scroll range is the hidden part: content 700 wide in a window of 300 gives 0..400.
    ScrollBar->SetRange(0, wt - e);
    h0 += barH - 1;
    ScrollBar->SetLineSize(50);
    ScrollBar->SetPageSize(4 * ScrollBar->LineSize());
    Touch().SetInteractiveGestures(TInteractiveGestures{igPan});
    Touch().SetInteractiveGestureOptions(TInteractiveGestureOptions{igoPanSingleFingerHorizontal});
  } else {
    Touch().SetInteractiveGestures(TInteractiveGestures{});
  }
  Touch().SetTabletOptions(TTabletOptions{toTouchUIForceOff});
  if (Menu && Item == Menu->RootItem) {
    if (Menu->PopupAlign == Popup_Left) X -= e;
    if (Menu->PopupAlign == Popup_Top) Y -= h0;
  }
  if (Alignment == paRight)
    X = X + 1 - e;
  else if (Alignment == paCenter)
    X -= e / 2;
  // The lower bound is applied last, so a window too large for the area keeps its left and top
  // edges on screen.
  X = std::max(minX, std::min(X, minX + maxW - e));
  Y = std::max(minY, std::min(Y, minY + maxH - h0));
  SetBounds(X, Y, e, h0);
  if (bar) {
    // Placed only after SetBounds, since the position is taken from the new client size.
    ScrollBar->SetAlign(alNone);
    ScrollBar->SetBounds(bw, ClientHeight() - barH - bw, ClientWidth() - 2 * bw, barH);
    ScrollBar->SetVisible(true);
  }

  // The first hot item: the default one, else the checked one of a radio level.
  TMenuItem* hot = defaultItem;
  if (!hot && nonRadio == 0) hot = checkedRadio;
  // Cleared so that SetHotItem sees a change even if the same item is chosen again. It runs after
  // the bar is placed because scrolling into view needs a visible bar.
  HotItem = nullptr;
  if (hot) {
    SetHotItem(hot, true, false);
    if (hot->Count() > 0 && IsMenuItemSelectable(hot) && Menu) Menu->SelectItem(hot, true, TShiftState{});
  }
}

void TQuickPopupMenuWindow::RegisterAnimation() { AnimRegistered = AddAnimCallback(AnimEvent(), false); }

// Moves a submenu to the opposite edge of its parent item and flips the alignment by reference, so
// the caller can pass it on. Without a parent window nothing happens.
void TQuickPopupMenuWindow::LayoutOtherSide(TPopupAlignment& Alignment) {
  TQuickPopupMenuWindow* parent = Menu ? FindMenuWindow(Menu, Item, true) : nullptr;
  if (!parent) return;
  const RECT r = parent->ItemScreenRect(Item);
  int x = Left();
  if (Alignment == paLeft) {
    Alignment = paRight;
    x = r.left;
  } else if (Alignment == paRight) {
    Alignment = paLeft;
    x = r.right;
  }
  Layout(x, FRequestY, Alignment);
}

// Within a column, the first visible item whose bottom lies below Y wins, so a point in the top
// margin counts as the first item. Below the last item the result is null.
TMenuItem* TQuickPopupMenuWindow::ItemAt(int X, int Y) const {
  const int bw = Prop->BorderWidth;
  if (X < bw || X >= ClientWidth() - bw || Y < bw || !Item) return nullptr;
  const int column = ColumnAt(X);
  for (int i = 0; i < Item->Count() && i < static_cast<int>(Infos.size()); ++i) {
    const TMenuInfo& info = Infos[static_cast<std::size_t>(i)];
    if (info.Column != column || !Item->Items(i)->Visible()) continue;
    if (info.Rect.bottom > Y) return Item->Items(i);
  }
  return nullptr;
}

int TQuickPopupMenuWindow::ColumnAt(int X) const {
  int sum = Prop->BorderWidth + Prop->Margins.left;
  for (int c = 0; c < ColumnCount; ++c) {
    sum += Columns[static_cast<std::size_t>(c)].Width + Columns[static_cast<std::size_t>(c)].Gap;
    // The gap counts towards the left column up to the next column's left margin. With border 1,
    // margin 2, width 100 and gap 9 the limit is 110: content position 109 is column 0, 110 is
    // column 1.
    if (X + ScrollPos < sum - Prop->Margins.left) return c;
  }
  return std::max(ColumnCount - 1, 0);
}

TMenuItem* TQuickPopupMenuWindow::ColumnNeighbour(TMenuItem* AItem, int Direction) const {
  const int i = IndexOfItem(AItem);
  if (i < 0 || ColumnCount == 0) return nullptr;
  const TMenuInfo& from = Infos[static_cast<std::size_t>(i)];
  // Wraps around at both ends; adding ColumnCount keeps the remainder from being negative. From
  // column 0 of 3, direction -1 gives (-1 + 3) % 3 = 2.
  const int column = ((from.Column + Direction) % ColumnCount + ColumnCount) % ColumnCount;
  const int middle = (from.Rect.top + from.Rect.bottom) / 2;
  TMenuItem* above = nullptr;
  for (int k = 0; k < static_cast<int>(Infos.size()); ++k) {
    const TMenuInfo& info = Infos[static_cast<std::size_t>(k)];
    if (info.Column != column || !info.Selectable) continue;
    // Items run top to bottom, so the first one reaching the middle height is level with the start
    // item or next below it. If the column ends higher up, its last selectable item is used.
    if (info.Rect.bottom >= middle) return Item->Items(k);
    if (info.Rect.top <= middle) above = Item->Items(k);
  }
  return above;
}

// An item is listed once at most. Returns false where no animation applies: a null item, a low
// animation level or a window already flying out.
bool TQuickPopupMenuWindow::AddAnimatedItem(TMenuItem* AItem) {
  if (!AItem || AnimationLevel <= 1 || FFlyOut) return false;
  if (AnimatedItems.IndexOf(AItem) < 0) AnimatedItems.Add(AItem);
  return true;
}

void TQuickPopupMenuWindow::InvalidateMenuItem(TMenuItem* AItem) {
  if (!AItem) return;
  InvalidateRect(ItemClientRect(AItem));
}

void TQuickPopupMenuWindow::SetHotItem(TMenuItem* AItem, bool ScrollIntoView, bool FromKeyboard) {
  ZT_ASSERT_GUI();
  if (AItem != HotItem) {
    LastPopupPoint.x = INT_MAX;
    if (HotItem) {
      // The old item is queued and invalidated while HotItem still names it, so its highlight can
      // fade out as the new one comes in.
      AddAnimatedItem(HotItem);
      InvalidateMenuItem(HotItem);
    }
    HotItem = AItem;
    InvalidateMenuItem(HotItem);
    if (ScrollIntoView && ScrollBar->Visible() && InfoOf(HotItem)) {
      const RECT& r = InfoOf(HotItem)->Rect;
      const int ml = Prop->Margins.left, b = Prop->BorderWidth;
      int pos = ScrollPos;
      if (ScrollPos >= r.left + ml - b)
        pos = r.left + ml - b;
      else if (r.right + 2 * ml - b >= ClientWidth() - 2 * b + ScrollPos)
        pos = r.right + 2 * ml + b - ClientWidth();
      if (pos != ScrollPos) {
        ScrollBar->SetPosition(pos);
        // Called directly so that ScrollPos follows in this same step; a repeat with an unchanged
        // position scrolls nothing.
        ScrollBarChange(ScrollBar);
      }
    }
    if (Menu) {
      if (FromKeyboard) Menu->SetHotWindow(this);
      // Paints the new highlight before the handler runs, which may take long.
      Update();
      if (Menu->OnSelectItem) Menu->OnSelectItem(Menu, HotItem);
    }
    AddAnimatedItem(HotItem);
    if (AnimatedItems.Count > 0) AddAnimCallback(AnimEvent(), false);
  }
  UpdateMenuHint();
}

void TQuickPopupMenuWindow::UpdateMenuHint() {
  if (HotItem) {
    // Takes the part after the bar: "Save|Save the file" gives "Save the file". With no hot item
    // the previous hint stays.
    const UnicodeString hint = GetLongHint(HotItem->Hint());
    if (hint != Hint()) SetHint(hint);
  }
  if (Visible() && Application) {
    TControl* c = Menu ? dynamic_cast<TControl*>(Menu->PopupComponent()) : nullptr;
    Application->SetHintControl(c);
    Application->SetHint(Hint());
  }
}

// Frees whatever Image held and hands the new bitmap to the caller, who then owns it. An unknown
// item yields a 1 x 1 bitmap of plain background.
void TQuickPopupMenuWindow::RenderItemImage(TMenuItem* AItem, TDIB*& Image, POINT& ScreenPos) {
  const int i = IndexOfItem(AItem);
  RECT r = i >= 0 ? Infos[static_cast<std::size_t>(i)].Rect : RECT{0, 0, 0, 0};
  ScreenPos = ClientToScreen(POINT{r.left, r.top});
  FreeAndNil(Image);
  const int w = std::max<int>(r.right - r.left, 1), h = std::max<int>(r.bottom - r.top, 1);
  TDIBmp* img = TDIBmp::CreateSize(w, h, 32, true);
  img->FillRectAlpha(RECT{0, 0, w, h}, Px(Prop->BackColor), 256);
  if (i >= 0) PaintItem(img, i, RECT{0, 0, w, h});
  Image = img;
}

// ---------------------------------------------------------------------------
// Scrolling and gestures

void TQuickPopupMenuWindow::ScrollBarChange(TObject*) {
  CloseMenuAbove(this);
  const int old = ScrollPos;
  ScrollPos = ScrollBar->GetVisualPositionRounded();
  // The content moves against the position: going from 100 to 130 shifts it by -30.
  if (old != ScrollPos) ScrollControlRect(this, ItemAreaRect(), old - ScrollPos, 0, SCR_CarryUpdate);
}

void TQuickPopupMenuWindow::ScrollBarSetKnobWidth(TObject*, int& KnobWidth) {
  // A quarter of the track plus 2, at most 128: a track of 200 gives 52, one of 504 or more gives
  // 128.
  const int w = ScrollBar->TrackLength() / 4 + 2;
  KnobWidth = w < 128 ? w : 128;
}

void TQuickPopupMenuWindow::FormGesture(TObject*, const TGestureEventInfo& EventInfo, bool& Handled) {
  if (EventInfo.GestureID != igiPan) return;
  if (EventInfo.Flags.Contains(gfBegin))
    GestureOrigin = ScrollPos + EventInfo.Location.x;
  else
    ScrollBar->ScrollTo(GestureOrigin - EventInfo.Location.x, true, EventInfo.Flags.Contains(gfEnd) ? 11 : 3);
  Handled = true;
}

// ---------------------------------------------------------------------------
// Opacity, animation and the fly-out

void TQuickPopupMenuWindow::SetLevelAlpha(int Alpha) {
  AnimAlpha = static_cast<float>(Opacity());
  TargetAlpha = Alpha;
  if (MenuBlendLevel > 1 && AnimRegistered) {
    const double t = Alpha < Opacity() ? LevelFadeTimes[1] : LevelFadeTimes[0];
    LevelFadeCoefficient = DecayFactor(t);
  } else if (Opacity() != Alpha) {
    SetOpacity(Alpha);
  }
}

// Goes from the last level window back to the first. With poMultiAlphaBlend, windows before the
// hot one get fainter by FadeStep each, but not below FadeStep. With alpha 240, step 30 and the
// last of three windows hot, the values are 240, 210 and 180.
void TQuickPopupMenu::ApplyLevelAlpha() {
  if (FDestroying) return;
  int a = 255;
  bool passed = false;
  for (int i = LevelWindows.Count - 1; i >= 0; --i) {
    TQuickPopupMenuWindow* w = LevelWindow(i);
    if (!passed) a = MenuBlendLevel > 0 ? w->Prop->Alpha : 255;
    w->SetLevelAlpha(a);
    if (MenuBlendLevel > 0 && w == HotWindow && FOptions.Contains(poMultiAlphaBlend)) passed = true;
    if (passed) a = std::max(a - w->Prop->FadeStep, w->Prop->FadeStep);
  }
}

void TQuickPopupMenuWindow::AnimTick() {
  if (FFlyOut) {
    FlyOutTick();
    return;
  }
  // Counts skipped frames, so that the decays raised to this power keep their speed when ticks
  // come late.
  const int frames = std::max(AnimFramesDue(), 1);
  const float peak = Prop->ScaleFactor * 1.75f;
  // Runs backwards because finished entries are deleted along the way.
  for (int k = AnimatedItems.Count - 1; k >= 0; --k) {
    auto* it = static_cast<TMenuItem*>(AnimatedItems.GetItem(k));
    TMenuInfo* info = InfoOf(it);
    if (!info) {
      AnimatedItems.Delete(k);
      continue;
    }
    info->Press *= std::pow(PressDecay, static_cast<float>(frames));
    // A decay alone never reaches zero. Snapping to the end value lets the test below drop the
    // item from the list.
    if (info->Press < 1.0f / 1024) info->Press = 0;
    if (it == HotItem && it->Enabled()) {
      info->Hover = peak + (info->Hover - peak) * PressDecay;
      if (std::fabs(info->Hover - peak) < 1.0f / 1024) info->Hover = peak;
    } else {
      info->Hover *= HoverDecay;
      if (info->Hover < 1.0f / 1024) info->Hover = 0;
    }
    if (info->Press == 0 && (info->Hover == 0 || info->Hover == peak)) AnimatedItems.Delete(k);
    // Invalidated even when just dropped, so that its final state is painted too.
    InvalidateMenuItem(it);
  }
  if (SlideIn > 0) {
    SlideIn *= std::pow(SlideDecay, static_cast<float>(frames));
    // This limit is finer than the others because PaintItem takes the square root: 1/65536 still
    // counts as 1/256 there.
    if (SlideIn < 1.0f / 65536) SlideIn = 0;
    InvalidateRect(ItemAreaRect());
  }
  if (TargetAlpha != Opacity()) {
    // Capped at 1 so that many late frames cannot overshoot. With coefficient 0.9 and 2 frames the
    // step is 0.2, taking 100 towards 200 to 120.
    const float step = std::min((1 - LevelFadeCoefficient) * static_cast<float>(frames), 1.0f);
    // The float keeps fractions that the integer opacity loses; otherwise a slow fade would stall
    // on steps below half a unit.
    AnimAlpha += (static_cast<float>(TargetAlpha) - AnimAlpha) * step;
    SetOpacity(RoundInt(AnimAlpha));
    if (Opacity() == TargetAlpha) AnimAlpha = static_cast<float>(TargetAlpha);
  }
}

// Turns this window into a fading picture of the item. If a condition fails it returns with
// nothing changed, and the window stays with its menu.
void TQuickPopupMenuWindow::FlyOut(TMenuItem* AItem) {
  ZT_ASSERT_GUI();
  if (!IsCompositionEnabled() || !UpdateLayeredWindowProc || FlyOutDuration < 0 || !AnimRegistered || !Menu ||
      Menu->NoFlyOut || MenuItemFlags(AItem).Contains(qmfNoAnim) || !InfoOf(AItem))
    return;
  // FlyOutTick's curve starts at 5000, so this scale makes it begin at the present alpha.
  FlyOutAlpha = static_cast<float>(AlphaBlendValue()) / 5000;
  POINT at{};
  // Has to be drawn while the window is still part of the menu, because painting reads the item
  // and Infos.
  RenderItemImage(AItem, FlyOutImage, at);
  FlyOutRect = ItemClientRect(AItem);
  SlideIn = 0;
  // Left and top stay put so the item keeps its place on screen; the region set below cuts away
  // the rest.
  SetBounds(Left(), Top(), FlyOutRect.right, FlyOutRect.bottom);
  UpdateGlassFrame(true);
  if (HandleAllocated()) {
    // Click-through from now on: it keeps no mouse capture either.
    if (GetCapture() == Handle()) ReleaseCapture();
    SetWindowLongPtrW(Handle(), GWL_EXSTYLE, GetWindowLongPtrW(Handle(), GWL_EXSTYLE) | WS_EX_TRANSPARENT);
    HRGN rgn = CreateRectRgn(FlyOutRect.left, FlyOutRect.top, FlyOutRect.right, FlyOutRect.bottom);
    // After a successful call the system owns the region, so it is deleted here only on failure.
    if (rgn && !SetWindowRgn(Handle(), rgn, TRUE)) DeleteObject(rgn);
  }
  AnimatedItems.Clear();
  // The window leaves the menu: the application owns it until its fade ends.
  TQuickPopupMenu* menu = Menu;
  menu->DetachWindow(this);
  Menu = nullptr;
  // Changing the owner keeps the window alive if its old owner is destroyed during the fade.
  if (Owner()) Owner()->RemoveComponent(this);
  if (Application) Application->InsertComponent(this);
  // From here on AnimTick and Paint branch off before they use menu items.
  FFlyOut = true;
  FlyOutFrames = 0;
  g_flyOuts.push_back(this);
  Invalidate();
}

void TQuickPopupMenuWindow::FlyOutTick() {
  FlyOutFrames += std::max(AnimFramesDue(), 1);
  // Falls from 1 to 0 over the duration, and the exponential below makes the fade steep at first.
  // Starting from alpha 250, the scale is 0.05 and halfway the opacity is already (70.7 - 1) *
  // 0.05, about 3.
  const double d = 1.0 - static_cast<double>(FlyOutFrames) * AnimFrameInterval / std::max(FlyOutDuration, 1);
  const int opacity = RoundInt((std::exp(d * std::log(5001.0)) - 1) * FlyOutAlpha);
  if (opacity < 1) {
    RemoveAnimCallback(AnimEvent());
    AnimRegistered = false;
    // Release posts a message instead of freeing at once, since this method is still running
    // inside the object's own callback.
    Release();
    return;
  }
  // Only even frame counts update the window, which saves layered window updates.
  if (FlyOutFrames % 2 == 0) SetOpacity(opacity);
}

// ---------------------------------------------------------------------------
// Painting

void TQuickPopupMenuWindow::PaintFlyOut(TDIB* D) {
  if (!FlyOutImage) return;
  FlyOutImage->CopyRectTo(D, FlyOutRect.left, FlyOutRect.top,
                          RECT{0, 0, FlyOutImage->GetWidth(), FlyOutImage->GetHeight()});
  D->MultiplyRect(FlyOutRect, static_cast<float>(Opacity() & 255) / 255);
}

void TQuickPopupMenuWindow::Paint() {
  auto* canvas = QuickCanvasOf(this);
  if (!canvas || !canvas->DIB) return;
  TDIB* d = canvas->DIB;
  if (FFlyOut) {
    PaintFlyOut(d);
    return;
  }
  CurrentMenuWindow = this;
  TQuickMenuProp* p = Prop;
  const int bw = p->BorderWidth;
  const RECT all{0, 0, ClientWidth(), ClientHeight()};
  d->FrameRectAlpha(all, Px(p->FrameColor), 256, bw);
  RECT inner{bw, bw, all.right - bw, all.bottom - bw};
  if (ScrollBar->Visible()) inner.bottom -= ScrollBar->Height() - 1;
  RECT saved{};
  d->GetClipRect(saved);
  d->IntersectClipRect(inner, DIBClip_Renderer);
  RECT clip{};
  d->GetClipRect(clip);
  d->FillRectAlpha(inner, Px(p->BackColor), 256);

  // Client position of the current column's items; it moves along with column, and items are
  // stored in column order.
  int x0 = p->Margins.left + bw - ScrollPos;
  int column = 0;
  const int count = Item ? std::min(Item->Count(), static_cast<int>(Infos.size())) : 0;
  for (int i = 0; i < count; ++i) {
    const TMenuInfo& info = Infos[static_cast<std::size_t>(i)];
    if (!Item->Items(i)->Visible()) continue;
    bool past = false;
    while (column < info.Column) {
      const TColumnInfo& col = Columns[static_cast<std::size_t>(column)];
      x0 += col.Width;
      // Paints only the divider between the two margins. With width 100 done at x0 103, margins 2
      // and gap 9, it covers 105 to 110.
      d->FillRectAlpha(RECT{x0 + p->Margins.right, clip.top, x0 + col.Gap - p->Margins.left, clip.bottom},
                       Px(p->FrameColor), 256);
      x0 += col.Gap;
      ++column;
      if (x0 > clip.right) past = true;
    }
    // Later items lie in this column or further right, so nothing more can be visible.
    if (past) break;
    RECT r = info.Rect;
    OffsetRect(&r, -ScrollPos, 0);
    RECT hit{};
    if (IntersectRect(&hit, &r, &clip)) PaintItem(d, i, r);
  }
  d->MultiplyRect(all, static_cast<float>(Opacity()) / 255);
  d->SetClipRect(saved, DIBClip_Renderer);
}

// Rect says where on D to draw, which lets Paint use it for the window and RenderItemImage for a
// bitmap starting at 0,0. Both fill in BackColor beforehand.
void TQuickPopupMenuWindow::PaintItem(TDIB* D, int Index, const RECT& Rect) {
  TQuickMenuProp* p = Prop;
  TMenuItem* it = Item->Items(Index);
  const TMenuInfo& info = Infos[static_cast<std::size_t>(Index)];
  const float sf = p->ScaleFactor;
  const bool hot = it == HotItem && info.Selectable;

  // Colours.
  TWinColor text = p->TextColor, back = p->BackColor;
  if (hot) {
    text = p->HotTextColor;
    back = p->HotBackColor;
    if (AnimationLevel > 2)
      back = BlendColors(p->HotBackColor, p->BackColor, 176 + RoundInt(info.Hover * 80 / (sf * 1.75f)));
  }
  if (!it->Enabled()) text = p->DisabledTextColor;
  // Comes last, so header colours win over both the hot and the disabled ones.
  if (info.LineKind == mlHeader) {
    text = p->HeaderTextColor;
    back = p->HeaderBackColor;
  }
  if (back != p->BackColor) D->FillRectAlpha(Rect, Px(back), 256);

  const int checkW = CheckWidth();
  const int arrowW = ArrowWidth();
  const RECT textRect0{Rect.left + checkW, Rect.top, Rect.right - arrowW, Rect.bottom};
  RECT textRect = textRect0;

  RECT saved{};
  D->GetClipRect(saved);
  // Keeps sliding text from running into neighbouring items.
  D->IntersectClipRect(Rect, DIBClip_Renderer);
  // A handler replaces only the caption part; the check and arrow columns are still drawn below.
  // If both handlers are set, the advanced one is used.
  if (it->OnAdvancedDrawItem || it->OnDrawItem) {
    CurrentMenuWindow = this;
    TCanvas* c = FCanvas;
    if (it->OnAdvancedDrawItem) {
      TOwnerDrawState state;
      if (it == HotItem) state.Include(odSelected);
      if (!it->Enabled()) state.Include(odDisabled);
      if (it->Default()) state.Include(odDefault);
      it->OnAdvancedDrawItem(it, c, textRect, state);
    } else {
      it->OnDrawItem(it, c, textRect, it == HotItem);
    }
  } else if (info.LineKind == mlHeader) {
    RECT hr = textRect;
    if (p->HeaderIndent < 0) {
      OffsetRect(&hr, p->TextIndent, 0);
    } else {
      // Here the header spans the whole row, including the check and arrow columns.
      hr = Rect;
      OffsetRect(&hr, p->HeaderIndent, 0);
    }
    std::uint32_t flags = 0x18;
    if (info.Flags.Contains(qmfStartEllipsis)) flags |= 0xC0;
    if (info.Flags.Contains(qmfEndEllipsis)) flags |= 0x40;
    if (info.Flags.Contains(qmfNormalCaption)) flags |= glyvane::QF_NoPrefix;
    D->DrawTextRect(p->HeaderFont, it->Caption().substr(1), hr, flags, Px(text), 272);
  } else if (info.LineKind == mlSeparator) {
    const int y = Rect.top + p->SeparatorMargin;
    D->FillRectAlpha(RECT{Rect.left, y, Rect.right, y + p->SeparatorThickness}, Px(p->HeaderBackColor), 256);
  } else {
    // Grows from the top edge down to a quarter of the height: in a window 400 high at scale 1, an
    // item ending at 50 gets 0.5, and from 100 on it is 1.
    const double e = std::clamp(4.0 * textRect.bottom / std::max<double>(ClientHeight(), sf * 256.0), 0.0, 1.0);
    // Lower items start further left and fainter. With SlideIn 1 and e 1, s is 0.4: the text
    // begins about 3.2 pixels to the left at scale 1, and its alpha factor is 0.6 squared, or
    // 0.36.
    const double s = SlideIn * 0.4 * e * e;
    const double g = s > 0 ? info.Hover - std::sqrt(s) * 5 * sf : info.Hover;
    const double a = 1 - s;
    textRect.left += p->TextIndent;
    if (const char16_t icon = IconChar(it->ImageIndex())) {
      TQFBox box{textRect.left - p->IconSpacing + g, static_cast<double>(textRect.top),
                 textRect.left + p->IconColumnWidth + g, static_cast<double>(textRect.bottom)};
      D->DrawText(p->GlyphFont, UnicodeString(1, icon), box, 0x10801A, Px(text), RoundInt(a * a * 226));
    }
    // Applied with or without an icon, so the captions in a column line up.
    textRect.left += p->IconColumnWidth;
    TQFBox box{textRect.left + g, static_cast<double>(textRect.top), textRect.right + g,
               static_cast<double>(textRect.bottom)};
    const std::uint32_t flags = info.Flags.Contains(qmfNormalCaption) ? 0x8018 : 0x18;
    D->DrawText(it->Default() ? p->DefaultFont : p->NormalFont, it->Caption(), box, flags, Px(text),
                RoundInt(a * a * 272));
    if (it->ShortCut() != 0) {
      TQFBox sbox{textRect.left + g, static_cast<double>(textRect.top),
                  static_cast<double>(textRect.right - p->TextIndent), static_cast<double>(textRect.bottom)};
      D->DrawText(p->ShortcutFont, ShortCutToText(it->ShortCut()), sbox, 0x8019, Px(text), 188);
    }
  }

  // The check column.
  if (ShowCheckColumn) {
    int glyph = -1;
    // Order of preference: the drag glyph, then the item's own image, then its check state.
    if (info.Flags.Contains(qmfDraggable))
      glyph = 3;
    else if (ImageGlyph(it->ImageIndex()) >= 0)
      glyph = ImageGlyph(it->ImageIndex());
    else if (it->Checked() || it->AutoCheck())
      glyph = it->RadioItem() ? 9 : 1;
    if (glyph >= 0) {
      double shift = SlideIn != 0 ? std::sqrt(SlideIn) * 1.5 * sf : 0;
      TQFBox box{Rect.left - 1 - shift, static_cast<double>(Rect.top), textRect0.left - shift,
                 static_cast<double>(Rect.bottom)};
      int alpha = 256;
      bool draw = true;
      // Radio and unchecked glyphs are drawn faintly as a backdrop, and are left out on a disabled
      // item.
      if (glyph == 9 || ((glyph == 1 || glyph == 2) && !it->Checked())) {
        draw = it->Enabled();
        alpha = 256 * 72 / 256;
        if (glyph == 1 && !it->Checked()) glyph = 2;
      }
      if (glyph == 12 && it->AutoCheck() && !it->Checked()) alpha = 112;
      if (draw) {
        // 12 stands for a character outside the table, so the low half of the image index is drawn
        // directly in the small font.
        if (glyph == 12)
          D->DrawText(p->SmallGlyphFont, UnicodeString(1, static_cast<char16_t>(it->ImageIndex() & 0xFFFF)), box, 0x1A,
                      Px(text), alpha);
        else
          D->DrawText(p->GlyphFont, UnicodeString(1, GlyphChars[glyph]), box, 0x1A, Px(text), alpha);
        if (glyph == 9 && it->Checked())
          D->DrawText(p->GlyphFont, UnicodeString(1, GlyphChars[11]), box, 0x1A, Px(text), 256);
      }
    }
  }

  // The submenu arrow.
  if (ShowArrowColumn && it->Count() > 0) {
    // As Press decays from 1 to 0 the arrow's left edge moves 3 pixels at scale 1 and back: the
    // offset is 3 at 1, 0 at 0.5 and 3 again at 0.
    TQFBox box{textRect0.right - std::fabs(info.Press * 6 - 3) * sf, static_cast<double>(Rect.top),
               static_cast<double>(Rect.right), static_cast<double>(Rect.bottom)};
    D->DrawText(p->GlyphFont, UnicodeString(1, GlyphChars[0]), box, 0x1A, Px(text), 256);
  }
  D->SetClipRect(saved, DIBClip_Renderer);
}
