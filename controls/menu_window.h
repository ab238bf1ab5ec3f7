// The window of one open level of a quick popup menu (module
// QuickMenuWindow): a borderless, top-most glass form that is never
// activated. It lays the children of one menu item out in columns, places
// itself on the work area next to its parent item (flipping at the edges),
// paints the items into the form's back buffer, and animates them on the
// shared animation timer: the hot item glows in and slides a little, a fresh
// level slides its items in, the levels below the mouse fade, and a chosen
// item stays on screen as a fading fly-out after the menu has closed. A
// horizontal scroll bar scrolls the columns when they do not fit.
//
// Invariants callers rely on:
// - Infos has one entry per child of Item, in item order; an invisible
//   item's rectangle is empty and never hit.
// - Item rectangles are in unscrolled client coordinates: subtract ScrollPos
//   from their x to get the shown place.
// - The menu loop (quick_menus.h) creates, feeds and closes these windows;
//   a window whose Menu is null is a fly-out that belongs to the
//   application and releases itself when its fade ends.
//
// Threads: GUI thread only ([gui]); the animation callback runs on the
// shared animation timer's ticks, which come on the same thread.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/quick_menus.h"
#include "controls/quick_scroller.h"
#include "gui/vector_form.h"
#include "vcl/touch_manager.h"

// One item of the level.
struct TMenuInfo {
  RECT Rect{0, 0, 0, 0};  // unscrolled client coordinates; all 0 for invisible items
  std::int32_t Column = 0;
  float Press = 0;  // press flash: 1 when the item's submenu was opened, decaying to 0
  float Hover = 0;  // hover glow: rising toward ScaleFactor * 1.75 while hot, decaying otherwise
  TQuickMenuItemFlags Flags;
  bool Selectable = false;  // visible, enabled and not a line
  std::uint8_t LineKind = mlNormal;
};

// One column of the level.
struct TColumnInfo {
  std::int32_t FirstItem = 0;  // index of the column's first item
  std::int32_t Width = 0;      // the column's content width
  std::int32_t Gap = 0;        // the space after the column
};

// The glyphs of the check and arrow columns: characters "a".."l" and "-" of
// the glyph font "P_JQGlyphs" (0 submenu arrow, 1 tick, 2 empty box, 3 drag
// handle, 9 radio circle, 11 radio dot, 12: the image index as a character
// of the small glyph font).
extern const char16_t GlyphChars[13];
// The fly-out's fade in ms (negative: no fly-out).
extern std::int32_t FlyOutDuration;
// The level fades' time constants in ms: rising, falling.
extern std::int32_t LevelFadeTimes[2];
// The per-frame factor of the latest level-opacity change (one for all
// windows).
extern float LevelFadeCoefficient;

class TQuickPopupMenuWindow : public TBaseGlassForm {
 public:
  VCL_CREATE(TQuickPopupMenuWindow)
  // [gui] The glass form as a paint root with the popup display metrics, its
  // scroll bar, the decay factors, its own properties; the slide-in starts
  // at 1 from animation level 3 up.
  explicit TQuickPopupMenuWindow(TComponent* AOwner);
  // [gui] Removes every animation callback of the window; frees the
  // fly-out picture, the properties and the animated-item list.
  ~TQuickPopupMenuWindow() override;

  TNumBar* ScrollBar = nullptr;
  TMenuItem* HotItem = nullptr;
  TMenuItem* OpenedItem = nullptr;  // whose submenu was opened last from this window
  TQuickPopupMenu* Menu = nullptr;  // null once the window became a fly-out
  bool ShowCheckColumn = false;
  bool ShowArrowColumn = false;
  std::int32_t ColumnCount = 0;
  std::vector<TColumnInfo> Columns;
  std::vector<TMenuInfo> Infos;
  std::int32_t ScrollPos = 0;  // the scroll bar's rounded shown position
  TQuickList AnimatedItems;    // items whose Press or Hover moves
  float PressDecay = 0, HoverDecay = 0, SlideDecay = 0;
  float SlideIn = 0;
  TDIB* FlyOutImage = nullptr;
  std::int32_t FlyOutFrames = 0;
  float FlyOutAlpha = 0;
  RECT FlyOutRect{0, 0, 0, 0};
  bool AnimRegistered = false;
  float AnimAlpha = 255;
  std::int32_t TargetAlpha = 255;
  std::int32_t GestureOrigin = 0;
  TQuickMenuProp* Prop = nullptr;
  TMenuItem* Item = nullptr;  // whose children the window shows
  std::int32_t Level = 0;

  // [gui] Lays the items out in columns and places the window at the screen
  // point (X, Y) with the alignment; sets the initial hot item (a default
  // item with a submenu opens it).
  void Layout(int X, int Y, TPopupAlignment Alignment);
  // [gui] Lays the window out again on the other side of its parent item
  // (at the Y of the last layout); paLeft becomes paRight and back.
  void LayoutOtherSide(TPopupAlignment& Alignment);
  // [gui] Registers the window's animation callback (AnimRegistered).
  void RegisterAnimation();
  // [gui] The size of one item (its OnMeasureItem may change it).
  void MeasureMenuItem(TMenuItem* AItem, int& Width, int& Height);
  // [gui] The item at a client point, null outside every item.
  TMenuItem* ItemAt(int X, int Y) const;
  // [gui] The column under client X (scrolled).
  int ColumnAt(int X) const;
  // [gui] The selectable item next to AItem in the column Direction (-1, +1)
  // away, wrapping; null when none.
  TMenuItem* ColumnNeighbour(TMenuItem* AItem, int Direction) const;
  // [gui] Makes AItem hot (scrolling it into view when asked); the menu
  // hears of it.
  void SetHotItem(TMenuItem* AItem, bool ScrollIntoView, bool FromKeyboard);
  // [gui] The client rect less the frame and the scroll bar.
  RECT ItemAreaRect() const;
  // [gui] Invalidates the item's shown rect.
  void InvalidateMenuItem(TMenuItem* AItem);
  // [gui] Adds AItem to the animated items; false for null, at animation
  // level 1 or less and for a fly-out.
  bool AddAnimatedItem(TMenuItem* AItem);
  // [gui] A picture of the item on the background (a new 32-bit strip in
  // Image) and its unscrolled top-left corner on the screen.
  void RenderItemImage(TMenuItem* AItem, TDIB*& Image, POINT& ScreenPos);
  // [gui] The chosen item stays on screen and fades (nothing without desktop
  // composition, the layered-window function, animation or for qmfNoAnim).
  void FlyOut(TMenuItem* AItem);
  // [gui] The level's opacity target (fading at level 2, at once otherwise).
  void SetLevelAlpha(int Alpha);
  // [gui] Posts the hint of the hot item to the application.
  void UpdateMenuHint();
  // [gui] The scroll bar moved: the levels above close, the items scroll.
  void ScrollBarChange(TObject* Sender);
  // [gui] The knob is a quarter of the track plus 2, at most 128 pixels.
  void ScrollBarSetKnobWidth(TObject* Sender, int& KnobWidth);
  // [gui] The pan gesture scrolls the columns.
  void FormGesture(TObject* Sender, const TGestureEventInfo& EventInfo, bool& Handled);

  // [gui] Index of AItem among Item's children; -1 when it is not one.
  int IndexOfItem(const TMenuItem* AItem) const;
  // [gui] The info of AItem (null when it is not one of the level).
  TMenuInfo* InfoOf(const TMenuItem* AItem);
  // [gui] The item's shown rect in client and in screen coordinates.
  RECT ItemClientRect(const TMenuItem* AItem) const;
  RECT ItemScreenRect(const TMenuItem* AItem) const;
  // [gui] The window's bounds on the screen.
  RECT ScreenBounds();

  // [gui] Paints the frame, the column dividers and the items that meet the
  // clip into the back buffer, scaled by the level's opacity.
  void Paint() override;
  // [gui] One animation frame (hover, press, slide-in, opacity, fly-out).
  void AnimTick();
  // [gui] True once the window became a fly-out.
  bool IsFlyOut() const { return FFlyOut; }
  // [gui] Clicks never activate the window; its deferred release frees it
  // and drops a pending mouse move of the thread.
  void WndProc(TMessage& Message) override;

 protected:
  // [gui] The glass frame over the whole form, a paint root that never
  // captures the mouse, with the popup display metrics.
  void InitializeForm() override;
  // [gui] In a host (no main form): a top-most tool popup.
  void CreateParams(TCreateParams& Params) override;

 private:
  // The widths of the check and arrow columns, narrow when the level hides them.
  int CheckWidth() const { return ShowCheckColumn ? Prop->CheckColumnWidth : Prop->NarrowGutterWidth; }
  int ArrowWidth() const { return ShowArrowColumn ? Prop->ArrowColumnWidth : Prop->NarrowArrowWidth; }
  void PaintItem(TDIB* D, int Index, const RECT& Rect);
  void PaintFlyOut(TDIB* D);
  void FlyOutTick();
  TAnimEvent AnimEvent() { return TAnimEvent::Bind<&TQuickPopupMenuWindow::AnimTick>(this); }
  bool FFlyOut = false;
  int FRequestY = 0;  // the Y the last layout was asked for
};

// [gui] The popup-menu window that is, or holds, Control (null when none).
TQuickPopupMenuWindow* MenuWindowOf(TControl* Control);
// [gui] The fly-outs still fading, and freeing them at once (the module's
// finalisation, before the fonts they hold go).
int MenuFlyOutCount();
void FreeMenuFlyOuts();
