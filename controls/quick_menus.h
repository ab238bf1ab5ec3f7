// The GUI library's popup menus (module QuickMenus): the item class with its
// flags, the menu class with its options, events and the state of an open
// menu, the visual properties every level window draws with, the process-wide
// default properties, the record of the one menu that is open with the
// queries and commands other modules use on it, the helpers that build menus
// from string lists with folder paths, and accelerator matching.
//
// A quick menu is a platform popup menu whose items are built with the
// platform's item model, but which is shown in level windows of its own
// (menu_window.h) and run by a modal message loop of its own (the loop
// methods below, menu_loop.cpp). No operating-system menu is ever made.
//
// Invariants callers rely on:
// - At most one quick menu is open: OpenMenu names it from the moment its
//   loop starts to the moment OpenQuickMenu returns; popping up a menu
//   closes any other open one first.
// - The command of a chosen item never runs inside the menu's loop: it is
//   posted as WM_COMMAND to the platform's popup list and runs after
//   Popup has returned, in the caller's message loop (a leaf that stays open,
//   qmfNoClose, is the one exception: its command runs while the loop
//   dispatches the posted message).
// - A WM_QUIT that reaches the loop ends it and is posted again, so the loop
//   outside sees it.
// - Every level window copies its properties when it opens (the first level
//   from DefaultMenuProp, deeper levels from the level below); later changes
//   of DefaultMenuProp reach only windows opened afterwards.
//
// Threads: everything runs on the GUI thread ([gui]); the globals are not
// locked.
#pragma once

#include <climits>
#include <cstdint>

#include "controls/quick_buttons.h"
#include "graphics/dib.h"
#include "graphics/quick_font.h"
#include "runtime/helpers.h"
#include "runtime/quick_lists.h"
#include "runtime/quick_timers.h"
#include "vcl/menus.h"
#include "vcl/string_list.h"

class TQuickPopupMenuWindow;
class TNewMenu;

// ---------------------------------------------------------------------------
// Items

// Flags of an item, bit n = member n, in one 16-bit word.
enum TQuickMenuItemFlag : std::uint8_t {
  qmfNormalCaption = 0,     // shown literally: never a line, "&" no accelerator, skipped by accelerators
  qmfStartEllipsis = 1,     // a section header too long for its column is shortened at its start
  qmfEndEllipsis = 2,       // ... at its end; both header flags keep it out of the column width
  qmfClickIfInvisible = 3,  // shortcut keys reach the item even while it or a parent is hidden or disabled
  qmfNoAnim = 4,            // no fly-out when chosen
  qmfHideIfChild = 5,       // visible only in the first level, hidden in a submenu level
  qmfDraggable = 6,         // can be dragged out of the menu; its check column shows the drag glyph
  qmfNoClick = 7,           // Enter and a mouse release do nothing (hover, right arrow and accelerators still choose)
  qmfNoClose = 8,           // chosen with the right button, by touch or by pen: runs its command, the menu stays
};
using TQuickMenuItemFlags = TEnumSet<TQuickMenuItemFlag, std::uint16_t>;

// An item of the platform's model with flags. Items of quick menus are of
// this class; plain platform items (flags 0) work in quick menus too.
class TQuickMenuItem : public TMenuItem {
 public:
  VCL_CREATE(TQuickMenuItem)
  // [gui] Flags empty.
  explicit TQuickMenuItem(TComponent* AOwner) : TMenuItem(AOwner) {}

  // [gui] The published Flags.
  TQuickMenuItemFlags Flags() const { return FFlags; }
  void SetFlags(TQuickMenuItemFlags Value) { FFlags = Value; }

  // [gui] The platform's test, or true with qmfClickIfInvisible.
  bool IsReachable() const override;
  // [gui] A checked radio item ignores the click; otherwise the platform's
  // click (AutoCheck, OnClick).
  void Click() override;
  // [gui] False with qmfNormalCaption; otherwise the platform's test (a
  // caption that begins with "-").
  bool IsLine() const override;

 private:
  TQuickMenuItemFlags FFlags;
};

// Caption kinds.
constexpr int mlNormal = 0;     // empty, or not beginning with "-"
constexpr int mlSeparator = 1;  // exactly "-"
constexpr int mlHeader = 2;     // "-" followed by the header text (shown without the "-")

// [any] The kind of a caption string (mlNormal, mlSeparator, mlHeader).
int ClassifyMenuCaption(const UnicodeString& Caption);
// [gui] The flags of an item: a TQuickMenuItem's, empty for platform items.
TQuickMenuItemFlags MenuItemFlags(const TMenuItem* Item);
// [gui] mlNormal unless IsLine, otherwise the caption's kind.
int MenuItemLineKind(const TMenuItem* Item);
// [gui] Visible, enabled and not a line.
bool IsMenuItemSelectable(const TMenuItem* Item);

// ---------------------------------------------------------------------------
// Visual properties

// The colours and metrics of a menu level: one contiguous block that
// CopyMenuProp copies whole. Colours are 0x00BBGGRR; sizes are pixels.
struct TQuickMenuPropBlock {
  TWinColor FrameColor = 0;         // window frame
  TWinColor BackColor = 0;          // window background
  TWinColor TextColor = 0;          // item text
  TWinColor HotBackColor = 0;       // background of the hot item
  TWinColor HotTextColor = 0;       // text of the hot item
  TWinColor DisabledTextColor = 0;  // text of disabled items
  TWinColor HeaderBackColor = 0;    // separator lines and section-header background
  TWinColor HeaderTextColor = 0;    // section-header text
  std::int32_t Alpha = 0;           // window opacity 0..255
  std::int32_t FadeStep = 0;        // opacity taken away per level below the window under the mouse
  bool OpensLeft = false;           // submenus of this level open to the left of their item
  float ScaleFactor = 0;            // the factor the metrics below were made for
  RECT Margins{0, 0, 0, 0};         // inner margins of a level window
  std::int32_t MinWidth = 0;        // least window width; the last column is widened to reach it
  std::int32_t ItemHeight = 0;      // height of a normal item
  std::int32_t TextIndent = 0;      // space left and right of a caption inside its text area
  std::int32_t BorderWidth = 0;     // frame width; also the gap after a column ending with mbBreak
  std::int32_t ColumnGap = 0;       // gap after a column that ends for lack of height or with mbBarBreak
  std::int32_t CheckColumnWidth = 0;
  std::int32_t NarrowGutterWidth = 0;  // left padding without the check column
  std::int32_t ArrowColumnWidth = 0;
  std::int32_t NarrowArrowWidth = 0;  // right padding without the arrow column
  std::int32_t IconColumnWidth = 0;   // found by measuring (0 until an item has an icon)
  std::int32_t IconSpacing = 0;       // space added to the widest icon
  std::int32_t HeaderIndent = 0;      // indent of section-header text; negative: TextIndent
  std::int32_t HeaderHeight = 0;
  std::int32_t SeparatorThickness = 0;
  std::int32_t SeparatorMargin = 0;  // space above and below a separator line
  std::int32_t ShortcutGap = 0;      // space between a caption and its shortcut text
};

// Everything a level window needs to look right: six fonts and the block.
class TQuickMenuProp : public TQuickMenuPropBlock {
 public:
  // [gui] The six fonts with their defaults; colours and metrics 0.
  TQuickMenuProp();
  // [gui] Frees the fonts.
  ~TQuickMenuProp();
  TQuickMenuProp(const TQuickMenuProp&) = delete;
  TQuickMenuProp& operator=(const TQuickMenuProp&) = delete;

  TQuickFont* NormalFont;      // item captions
  TQuickFont* DefaultFont;     // the caption of the default item
  TQuickFont* HeaderFont;      // section headers
  TQuickFont* ShortcutFont;    // shortcut texts
  TQuickFont* GlyphFont;       // check-column glyphs, submenu arrows and item icons
  TQuickFont* SmallGlyphFont;  // check-column glyphs given by an item's image index

  // [gui] The defaults: the caption fonts derived from "P_Normal" (or
  // "P_NormalLight" from a popup scale of 2 up), "P_JQGlyphs" for the glyph
  // fonts, the grey-blue scheme, opacity 251 (255 without translucency),
  // FadeStep 40, MinWidth 0, TextIndent 0; then ScaleToDisplay. A font
  // setting is written only when it differs.
  void SetDefaults();
  // [gui] Scale(the popup metrics' scale).
  void ScaleToDisplay();
  // [gui] Font heights and metrics for Factor (at least 9/11; the glyph
  // sizes and spacings at least 1). Colours, Alpha, FadeStep, MinWidth,
  // TextIndent and OpensLeft are not touched.
  void Scale(float Factor);
  // [gui] SetColorsEx(Back, Highlight, 0, LightenColor(Highlight, 136), Mode).
  void SetColors(TWinColor Back, TWinColor Highlight, int Mode);
  // [gui] Frame (Back lightened by -168), back, hot back, text and hot
  // text; Mode 0 or 1 also derives the disabled text and the header
  // colours, other modes leave those three alone.
  void SetColorsEx(TWinColor Back, TWinColor Highlight, TWinColor Text, TWinColor HotText, int Mode);
  // [gui] The scheme takes the hue of Tint (saturation at most 0.3,
  // lightness kept) from its background and hot background.
  void ShiftHue(TWinColor Tint);
  // [gui] A whole scheme from a base colour and a highlight, margins 0,
  // opacity 236 (the buttons colour their menus this way).
  void SchemeFromColor(TWinColor Color, TWinColor Highlight);
  // [gui] Moves the four text colours toward their backgrounds (Weight
  // 0..256: 256 keeps the text, 0 gives the background).
  void BlendToBackground(int Weight);
};

// [gui] Dest's fonts take all settings of Source's; the block is copied.
void CopyMenuProp(TQuickMenuProp* Dest, const TQuickMenuProp* Source);

// ---------------------------------------------------------------------------
// Menus

// Options of a menu, bit n = member n, in one byte.
enum TQuickPopupOption : std::uint8_t {
  poHideGutter = 0,          // no check column unless an item of the level needs it
  poHideSubArrows = 1,       // no submenu-arrow column unless an item of the level has children
  poMultiAlphaBlend = 2,     // the windows below the one under the mouse fade one step per level
  poSingleColumn = 3,        // a level that needs several columns shows one at a time and scrolls
  poScrollOnMouseWheel = 4,  // the wheel scrolls the top window's columns or moves the hot item
  poClickAnyOutside = 5,     // a click into any window of the library closes the menu
  poEatClicks = 6,           // a click outside only closes the menu; it does not reach the window below
};
using TQuickPopupOptions = TEnumSet<TQuickPopupOption, std::uint8_t>;

using TOnOpenWindow = TEvent<void(TObject* Sender, TQuickPopupMenuWindow* Window)>;
using TOnSelectItem = TEvent<void(TObject* Sender, TMenuItem* Item)>;
using TOnCloseMenu = TEvent<void(TObject* Sender)>;

class TQuickPopupMenu : public TPopupMenu {
 public:
  VCL_CREATE(TQuickPopupMenu)
  // [gui] The platform menu, an empty LevelWindows list, the default Options.
  explicit TQuickPopupMenu(TComponent* AOwner);
  // [gui] Closes every window of the menu (CloseWindows(nullptr)) and frees
  // the window an item was dragged from and the drag picture.
  void BeforeDestruction() override;
  // [gui]
  ~TQuickPopupMenu() override;

  // [gui] OpenQuickMenu(this, X, Y, nullptr, nullptr): returns when the menu
  // has closed.
  void Popup(int X, int Y) override;
  // [gui] Clears NoFlyOut, then OnPopup.
  void DoPopup(TObject* Sender) override;

  // [gui] The published Options; the setter re-applies the level opacities.
  TQuickPopupOptions Options() const { return FOptions; }
  void SetOptions(TQuickPopupOptions Value);

  TOnOpenWindow OnOpenWindow;   // a level window opened (recolour or rescale it here)
  TOnOpenWindow OnCloseWindow;  // a level window is about to close
  TOnSelectItem OnSelectItem;   // an item became hot (nil: none, the menu closes)
  TOnCloseMenu OnCloseMenu;     // the last level closed

  // ---- The state of an opening (the loop and the windows work on these).
  TQuickList LevelWindows;  // the open level windows, first level first
  TQuickPopupMenuWindow* FirstWindow = nullptr;
  TQuickPopupMenuWindow* HotWindow = nullptr;   // the level the mouse or keyboard works in
  TQuickPopupMenuWindow* DragWindow = nullptr;  // kept alive until the menu is freed
  TMenuItem* RootItem = nullptr;                // whose children form the first level while open
  std::uint8_t ButtonDown = 0;                  // 0 none, 1 left, 2 right: pressed inside a window this opening
  TQuickTimer* HoverTimer = nullptr;            // owned while open; its Tag is the item it is armed for
  bool Running = false;                         // the modal loop runs
  POINT OpenPoint{0, 0};                        // the cursor when the last level window opened
  bool IgnoreUp = false;                        // the next button release is swallowed
  bool NoFlyOut = false;                        // the next choice is made without the fly-out
  TDIB* DragImage = nullptr;                    // owned: the picture of the dragged item
  POINT DragOffset{0, 0};                       // the cursor relative to the dragged item's top-left, plus (1, 1)
  // Set by the button that opens the menu; Popup_Left and Popup_Top make the
  // first level open to the left of or above the popup point.
  TPopupAlign PopupAlign = Popup_Right;

  // ---- Opening, closing and the loop.
  // [gui] Opens one level showing Item's children at the screen point; null
  // when Item has no visible child.
  TQuickPopupMenuWindow* OpenWindow(TMenuItem* Item, int X, int Y, int Level);
  // [gui] Closes Window and every level above it; null closes all. When the
  // last window goes the loop ends.
  void CloseWindows(TQuickPopupMenuWindow* Window);
  // [gui] The modal loop (nothing when it runs already); RunLoopOnce also
  // stops the hover timer afterwards.
  void RunLoop();
  void RunLoopOnce();
  // [gui] Key messages (WM_KEYDOWN .. WM_UNICHAR) and mouse messages
  // (WM_MOUSEMOVE .. WM_MOUSEHWHEEL) taken by the loop.
  void HandleKey(MSG& Msg);
  void HandleMouse(MSG& Msg);
  // [gui] Chooses Item: a leaf runs its command (after the loop), an item
  // with children opens its submenu. Nothing for an item that is not
  // selectable. Flags: the shift state of the choice with the input origin.
  void SelectItem(TMenuItem* Item, bool FromKey, TShiftState Flags);
  // [gui] The hover delay: armed for Item of Window, stopped, fired.
  void HoverTimerStart(TQuickPopupMenuWindow* Window, TMenuItem* Item);
  void StopHoverTimer();
  void HoverTimerFired(TObject* Sender);
  // [gui] Makes Window the level the user works in; the levels below get
  // their opened items back as hot items; the opacities follow.
  void SetHotWindow(TQuickPopupMenuWindow* Window);
  // [gui] The opacity of every level from the top down (the ones below the
  // window under the mouse fade with poMultiAlphaBlend).
  void ApplyLevelAlpha();
  // [gui] A host navigation code as a key for the top window; 1 when Code is
  // one of the menu's codes (the key may be none), else 0 and no key.
  int NavigationKey(int Code, int Delta);

  // [gui] The level window at Index of LevelWindows, and the top one (null
  // when none is open).
  TQuickPopupMenuWindow* LevelWindow(int Index) const;
  TQuickPopupMenuWindow* TopWindow() const;
  // [gui] Takes Window out of the open levels without closing it (a window
  // that becomes a fly-out stays on screen on its own).
  void DetachWindow(TQuickPopupMenuWindow* Window);

 protected:
  // [gui] The root item is a TQuickMenuItem.
  TMenuItem* CreateMenuItem() override;

 private:
  friend class TQuickPopupMenuWindow;
  void HandleHelpKey();
  void KeyMoveHot(TQuickPopupMenuWindow* Top, int Steps, int StartIndex);
  void PassClickOn(const MSG& Msg, TShiftState Shift);
  TQuickPopupOptions FOptions{poMultiAlphaBlend, poScrollOnMouseWheel};
  bool FDestroying = false;
};

// [gui] Shows Menu at the screen point (X, Y) and returns when it has
// closed. Bar: the menu bar that opens the menu (or null); Item: the item
// whose children form the first level (null: the menu's Items). A disabled
// Item opens nothing; a root without visible items opens no window.
void OpenQuickMenu(TQuickPopupMenu* Menu, int X, int Y, TNewMenu* Bar, TMenuItem* Item);

// [gui] From the top window down, the first window showing Item (Containing)
// or Item's children (not Containing); null when none.
TQuickPopupMenuWindow* FindMenuWindow(TQuickPopupMenu* Menu, const TMenuItem* Item, bool Containing);
// [gui] From the top window down, the first whose bounds contain the screen
// point; null when none.
TQuickPopupMenuWindow* MenuWindowAt(TQuickPopupMenu* Menu, int X, int Y);
// [gui] Closes the windows above Window (nothing when it is the top one or
// not open).
void CloseMenuAbove(TQuickPopupMenuWindow* Window);
// [gui] Posts WM_COMMAND with the item's command to the platform's popup
// list (which runs it after the loop has returned).
void PostItemCommand(TMenuItem* Item);
// [gui] The item's fly-out (with animations on), then PostItemCommand.
void ExecuteItem(TQuickPopupMenu* Menu, TMenuItem* Item);
// [gui] VK_DOWN (N > 0) or VK_UP to the menu's key handling, then the cursor
// onto the new hot item of Window.
void KeyStep(TQuickPopupMenuWindow* Window, int N);

// ---------------------------------------------------------------------------
// Building menus

// [gui] A TQuickMenuItem owned by Parent with Caption and OnClick, inserted
// at Index (below 0: appended); returns it.
TMenuItem* AddQuickMenuItem(TMenuItem* Parent, int Index, const UnicodeString& Caption, const TNotifyEvent& OnClick);
// The handler FillMenuFromStrings calls for each new item.
using TOnMenuItem = TEvent<void(TMenuItem* Item)>;
// [gui] One item per line of Strings, appended to Parent; a line's folder
// path ("A\B\leaf", separator MenuPathSeparator) places it in a submenu
// (Layout 0), under section headers (Layout 2 and above), or alternately
// (Layout 1: a header first, then a submenu, ...). Tags: TagBase + the line
// index, or TagBase + the line's object with Options bit 0. A leaf
// "default" (any case) becomes the default item. The new items have no
// owner: they belong to the item they are inserted into.
void FillMenuFromStrings(TMenuItem* Parent, const TStrings* Strings, int Layout, int TagBase,
                         const TNotifyEvent& OnClick, const TOnMenuItem& OnItem, int Options);
// [gui] Folder: Path up to and including the last MenuPathSeparator; Leaf:
// the rest. Folder is empty when the separator does not occur or is empty.
void SplitMenuPath(const UnicodeString& Path, UnicodeString& Leaf, UnicodeString& Folder);

// ---------------------------------------------------------------------------
// The open menu

// [gui] When a menu is open, closes all its windows; true when one was open.
bool CloseOpenMenu();
// [gui] A host navigation key (the dispatcher's message 23): 0 when no menu
// is open, else the open menu's NavigationKey.
int MenuNavigationKey(int Code, int Delta);
// [gui] Records the menu bar that opens the open menu, and its window (the
// bar's own, or its parent's for a windowless one); null clears both.
void SetMenuBarOwner(TNewMenu* Bar);

// [any] The accelerator character of a virtual key: "0".."9" and "A".."Z"
// for keys 48-57 and 65-90, "0".."9" for the keypad digits 96-105, else 0.
WCHAR AccelChar(int Key);
// [gui] Makes the next item of Window's level after its hot item whose "&"
// accelerator is Char hot (then items whose first character is Char, case
// ignored, and that have no accelerator); chooses it when it is the only
// match or was hot already.
void AccelSelect(TQuickPopupMenu* Menu, TQuickPopupMenuWindow* Window, WCHAR Char);

// [gui] MenuBlendLevel from the shared settings and the desktop composition:
// 0 opaque, 1 translucent without level fades, 2 with animated level fades.
void UpdateMenuBlendLevel();
// [gui] Makes DefaultMenuProp with its defaults and sets ScreenMargins, once
// (the display metrics first).
void EnsureMenuDefaults();

// ---------------------------------------------------------------------------
// Module globals

// The defaults every first level copies; null outside the module's life.
extern TQuickMenuProp* DefaultMenuProp;
// The folder separator of FillMenuFromStrings ("\"; a caller may replace it
// for the length of a call).
extern UnicodeString MenuPathSeparator;
// Space kept free at the left, top, right and bottom of the work area.
extern RECT ScreenMargins;
// 0..2 (UpdateMenuBlendLevel).
extern std::int32_t MenuBlendLevel;
// The menu whose loop runs, or null.
extern TQuickPopupMenu* OpenMenu;
// The menu bar that opened the open menu, and its window handle.
extern TNewMenu* MenuBar;
extern HWND MenuBarWindow;
// The window that was active when the open menu opened.
extern HWND ActiveWindowAtOpen;
// The last mouse point the loop saw (X = INT_MAX: none).
extern POINT LastMousePoint;
// The level window being laid out or drawn (owner-draw and measure handlers
// read its properties).
extern TQuickPopupMenuWindow* CurrentMenuWindow;
// The hover delay in ms for an item with children; a leaf waits 3/2 of it.
extern std::int32_t HoverDelay;

// [gui] Module steps: the defaults, the open-menu queries of the GUI
// framework and the settings hooks, the classes for form definitions
// (counted, the body runs once); Fini closes an open menu and frees the
// defaults.
bool QuickMenus_Init();
void QuickMenus_Fini();
