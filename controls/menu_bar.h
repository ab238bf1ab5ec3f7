// A menu bar drawn by the library (module NewMenu): a windowed quick control
// that shows the visible top items of another menu side by side across its
// whole width and opens an item's submenu as a quick popup menu below the
// bar (above it for a menu that pops up upwards).
//
// While a submenu is open, moving the mouse onto another bar item or
// pressing Left or Right where the open submenu has nothing to move to
// switches to that item's submenu: the switch is posted as WM_NEWMENUOPEN,
// so that it runs after the running menu loop has returned.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>
#include <vector>

#include "controls/quick_menus.h"
#include "gui/quick_controls.h"

// The private message that opens the submenu of bar item wParam.
constexpr UINT WM_NEWMENUOPEN = WM_USER + 0x14D;

enum TNewMenuStyle : std::uint8_t { CS_Normal, CS_OwnerDraw, CS_Sober, CS_Transparent };

using TOnPaint = TEvent<void(TObject* Sender)>;

// One visible top item of the mirrored menu.
struct TNewMenuItem {
  TMenuItem* MenuItem = nullptr;
  int Left = 0, Right = 0;  // client pixels
  UnicodeString Caption;    // upper case, the first "&" removed
};

class TNewMenu : public TQuickCustomControl {
 public:
  VCL_CREATE(TNewMenu)
  // [gui] A back-buffered quick control without double clicks; no hot item.
  explicit TNewMenu(TComponent* AOwner);

  TOnPaint OnPaint;  // published; never fired by the bar
  TNotifyEvent OnPopup;
  TWinColor ExtraColor = 0;  // the hot item's text colour

  // [gui] The style; the bar is transparent exactly for CS_Transparent.
  TNewMenuStyle Style() const { return FStyle; }
  void SetStyle(TNewMenuStyle Value);
  // [gui] The menu whose visible top items the bar shows (null: none).
  TMenu* MirrorMenu() const { return FMirrorMenu; }
  void SetMirrorMenu(TMenu* Value);
  // [gui] The items, their places and the hot one (-1: none).
  const std::vector<TNewMenuItem>& Items() const { return FItems; }
  int HotIndex() const { return FHotIndex; }
  // [gui] True while a submenu of the bar is open.
  bool Opening() const { return FOpening; }

  // [gui] Shares the width among the items (their caption widths plus an
  // equal share of the spare width, the end items 3 scaled pixels more).
  void Measure();
  // [gui] False when Index is hot already or its item is a separator;
  // otherwise Index (-1: none) becomes hot and the bar repaints.
  bool SetHotIndex(int Index);
  // [gui] Opens the hot item's submenu below the bar (above it for a menu
  // aligned Popup_Top); returns when it has closed. Nothing without a hot
  // item or when the mirrored menu is no quick menu.
  void OpenHotMenu();

  // [gui] The bar, its separators and the hot item into the back buffer.
  void Paint() override;
  // [gui] WM_NEWMENUOPEN, Left and Right, and font changes.
  void WndProc(TMessage& Message) override;

 protected:
  // [gui] No double clicks; a press follows the mouse as a move does; a
  // move with the capture (or while a submenu is open) switches items; a
  // size or font change shares the width again; a freed menu is let go.
  void CreateParams(TCreateParams& Params) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void Resize() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Rebuild();
  void TrackPoint(int X, int Y);
  void StepHot(int Direction);
  // Index becomes hot and its menu opens in place of the open one, once the
  // message loop gets to it; false when Index cannot be hot.
  bool SwitchTo(int Index);
  TNewMenuStyle FStyle = CS_Normal;
  TMenu* FMirrorMenu = nullptr;
  int FHotIndex = -1;
  bool FOpening = false;
  std::vector<TNewMenuItem> FItems;
};

// [gui] Registers TNewMenu and its style for form definitions.
void RegisterMenuBarClasses();
