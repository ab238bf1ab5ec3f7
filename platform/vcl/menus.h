// Menus: TMenuItem (a tree of items with process-unique command ids),
// TMenu with its Items root, and TPopupMenu. A chosen item's command comes
// back as WM_COMMAND (low word: the item's Command) to the popup list's
// window, which hands it to the menu that holds the item; so an item's
// OnClick runs when the queue delivers that message, after Popup returned.
//
// No operating-system menu is ever built: GetHandle answers null, and the
// owner-draw and measure events are for whoever paints menus itself.
//
// Captions: "&" marks the next character as the item's accelerator ("&&"
// is a literal "&"); a caption that begins with "-" is a line (IsLine):
// "-" alone a separator, "-" and text a section header of menus that draw
// headers.
//
// Every member runs on the GUI thread ([gui]).
#pragma once

#include <vector>

#include "vcl/controls.h"

class TCanvas;
class TMenu;

// A key and its modifiers as one number: the virtual key in the low byte,
// scShift, scCtrl and scAlt above it (0: no shortcut).
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// A help topic number; 0: none.
using THelpContext = int;

// Whether a menu (maAutomatic, maManual) or an item (also maParent: as its
// parent item, the root as its menu) gives accelerators to captions that
// have none (AutoHotkeys) and hides separators that separate nothing
// (AutoLineReduction).
enum TMenuItemAutoFlag : std::uint8_t { maAutomatic, maManual, maParent };

using TMenuDrawItemEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, RECT ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, RECT ARect, TOwnerDrawState State)>;
using TMenuMeasureItemEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;

class TMenuItem : public TComponent {
 public:
  VCL_CREATE(TMenuItem)
  // [gui] Takes a command id from the process-wide pool (freed with the item).
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  void BeforeDestruction() override;

  // [gui] The sub-items, in order; the item owns them (freed with it).
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems[static_cast<std::size_t>(Index)]; }
  TMenuItem* Parent() const { return FParent; }
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  // [gui] Takes the item out (not freed).
  void Remove(TMenuItem* Item);
  // [gui] Frees sub-item Index.
  void Delete(int Index);
  // [gui] Frees every sub-item.
  void Clear();
  int IndexOf(const TMenuItem* Item) const;
  int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
  // [gui] The item of a command id in this subtree, or null.
  TMenuItem* Find(WORD ACommand);
  // [gui] The menu whose Items tree holds this item, or null.
  TMenu* GetParentMenu() const;

  // [gui] The item's text ("&" marks the accelerator).
  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& Value) { FCaption = Value; }
  // [gui] True for a caption that begins with "-" (a separator or a
  // section header); derived items may narrow it.
  virtual bool IsLine() const;
  // [gui] Whether a shortcut key may run the item: it and every item above
  // it are visible and enabled.
  virtual bool IsReachable() const;
  // [gui] The operating-system menu of the item: none is made here (null).
  virtual HMENU GetHandle() const { return nullptr; }
  bool Checked() const { return FChecked; }
  // [gui] Checking a radio item clears the other radio items of its group
  // among its siblings.
  void SetChecked(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool Value) { FRadioItem = Value; }
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool Value) { FAutoCheck = Value; }
  BYTE GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(BYTE Value) { FGroupIndex = Value; }
  bool Default() const { return FDefault; }
  void SetDefault(bool Value) { FDefault = Value; }
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value) { FShortCut = Value; }
  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& Value) { FHint = Value; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value) { FImageIndex = Value; }
  THelpContext HelpContext() const { return FHelpContext; }
  void SetHelpContext(THelpContext Value) { FHelpContext = Value; }
  // Where the item starts a new column (mbBreak) or a new column with a bar.
  enum TMenuBreak : std::uint8_t { mbNone, mbBreak, mbBarBreak };
  TMenuBreak Break() const { return FBreak; }
  void SetBreak(TMenuBreak Value) { FBreak = Value; }
  // [gui] The process-unique id of the item's command.
  WORD Command() const { return FCommand; }

  // [gui] The item's own flags (maParent by default) and what they come to
  // after maParent is followed up to the menu (maAutomatic or maManual; an
  // item of no menu counts as automatic).
  TMenuItemAutoFlag AutoHotkeys() const { return FAutoHotkeys; }
  void SetAutoHotkeys(TMenuItemAutoFlag Value) { FAutoHotkeys = Value; }
  TMenuItemAutoFlag AutoLineReduction() const { return FAutoLineReduction; }
  void SetAutoLineReduction(TMenuItemAutoFlag Value) { FAutoLineReduction = Value; }
  bool IsAutoHotkeys() const;
  bool IsAutoLineReduction() const;

  // [gui] Gives every visible item of this item's levels (this one's
  // children, then theirs) whose caption has no accelerator the first
  // letter or digit of its caption that no sibling uses yet, where the
  // level's AutoHotkeys is automatic. True when a caption changed.
  bool RethinkHotkeys();
  // [gui] Separator reduction where the level's AutoLineReduction is
  // automatic: a line that follows another shown line, or that has no shown
  // item before or after it, is hidden, every other line is shown; then the
  // same for each child's level. True when a visibility changed.
  bool RethinkLines();

  // [gui] Runs the item: AutoCheck toggles Checked, then OnClick. A
  // disabled item does nothing.
  virtual void Click();
  TNotifyEvent OnClick;
  // Painting and measuring by whoever draws the item (never fired here).
  TMenuDrawItemEvent OnDrawItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;

  void SetParentComponent(TComponent* AParent) override;
  TComponent* GetParentComponent() const override;

 private:
  friend class TMenu;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on the root item of a menu
  std::vector<TMenuItem*> FItems;
  UnicodeString FCaption;
  UnicodeString FHint;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  bool FRadioItem = false;
  bool FAutoCheck = false;
  bool FDefault = false;
  BYTE FGroupIndex = 0;
  TShortCut FShortCut = 0;
  int FImageIndex = -1;
  THelpContext FHelpContext = 0;
  TMenuBreak FBreak = mbNone;
  TMenuItemAutoFlag FAutoHotkeys = maParent;
  TMenuItemAutoFlag FAutoLineReduction = maParent;
  WORD FCommand = 0;
};

// The root of an item tree. The root item is made by CreateMenuItem once
// construction is complete (AfterConstruction), so a derived menu's items
// are of its own class.
class TMenu : public TComponent {
 public:
  VCL_CREATE(TMenu)
  // [gui]
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // [gui] The root of the item tree (its caption is not shown).
  TMenuItem* Items() const { return FItems; }
  // [gui] Runs the item of a command id; false when this menu has none.
  bool DispatchCommand(WORD ACommand);
  TMenuItem* FindItem(WORD ACommand) const { return FItems ? FItems->Find(ACommand) : nullptr; }
  // [gui] The operating-system menu: none is made here (null).
  virtual HMENU GetHandle() const { return nullptr; }

  // [gui] maAutomatic or maManual (maParent counts as automatic).
  TMenuItemAutoFlag AutoHotkeys() const { return FAutoHotkeys; }
  void SetAutoHotkeys(TMenuItemAutoFlag Value) { FAutoHotkeys = Value == maManual ? maManual : maAutomatic; }
  TMenuItemAutoFlag AutoLineReduction() const { return FAutoLineReduction; }
  void SetAutoLineReduction(TMenuItemAutoFlag Value) {
    FAutoLineReduction = Value == maManual ? maManual : maAutomatic;
  }

  // [gui] A key message (WM_KEYDOWN's key and data) that is the shortcut of
  // an item that can be reached runs that item (Click) and answers true;
  // the first such item in tree order wins.
  bool IsShortCut(const TWMKey& Message);

 protected:
  // [gui] Makes the root item; derived menus return their own item class.
  virtual TMenuItem* CreateMenuItem();

 private:
  void FreeItems();
  TMenuItem* FItems = nullptr;
  TMenuItemAutoFlag FAutoHotkeys = maAutomatic;
  TMenuItemAutoFlag FAutoLineReduction = maAutomatic;
};

enum TPopupAlignment : std::uint8_t { paLeft, paRight, paCenter };
enum TTrackButton : std::uint8_t { tbRightButton, tbLeftButton };

class TPopupMenu : public TMenu {
 public:
  VCL_CREATE(TPopupMenu)
  // [gui] The menu registers with the popup list.
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // [gui] Shows the menu at a screen point. The display is headless: Popup
  // records the point, runs OnPopup (DoPopup), gives captions their
  // accelerators and reduces separators as the menu's flags say, and then
  // runs the popup hook a test set (which may choose an item: the item's
  // command is posted to the popup list's window, as the platform's menu
  // does).
  virtual void Popup(int X, int Y);
  POINT PopupPoint() const { return FPopupPoint; }
  void SetPopupPoint(POINT Value) { FPopupPoint = Value; }
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value) { FPopupComponent = Value; }
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }
  TPopupAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }
  TTrackButton TrackButton() const { return FTrackButton; }
  void SetTrackButton(TTrackButton Value) { FTrackButton = Value; }
  THelpContext HelpContext() const { return FHelpContext; }
  void SetHelpContext(THelpContext Value) { FHelpContext = Value; }
  TNotifyEvent OnPopup;

 protected:
  virtual void DoPopup(TObject* Sender);

 private:
  POINT FPopupPoint{0, 0};
  TComponent* FPopupComponent = nullptr;
  bool FAutoPopup = true;
  TPopupAlignment FAlignment = paLeft;
  TTrackButton FTrackButton = tbRightButton;
  THelpContext FHelpContext = 0;
};

// The hook a test sets to answer Popup: it gets the menu and returns the
// item to choose, or null for none.
using TPopupHook = TEvent<TMenuItem*(TPopupMenu* Menu)>;

// Accelerators of captions ("&" rules above).
// [any] The accelerator character of a caption, as written; 0 when none.
WCHAR GetHotkey(const UnicodeString& Text);
// [any] The caption without its "&" marks ("&&" becomes "&").
UnicodeString StripHotkey(const UnicodeString& Text);
// [any] True when the character or virtual key is the caption's accelerator,
// letters compared without regard to case.
bool IsAccel(WORD VK, const UnicodeString& Str);

// [any] Shortcuts: a key and its modifiers, and back.
TShortCut ShortCut(WORD Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift);
// [any] "Ctrl+Z", "Shift+Ctrl+Del", "Alt+F4" (modifiers in the order Shift, Ctrl,
// Alt); empty for 0 or a key without a name.
UnicodeString ShortCutToText(TShortCut ShortCut);
// [any] The reverse, names and modifiers compared without regard to case; 0 for
// a text that names no key.
TShortCut TextToShortCut(const UnicodeString& Text);

namespace zt::vcl {
// [gui] The window of the popup list, made on first use; WM_COMMAND to it
// runs the command of that id in whichever live popup menu holds it.
HWND PopupListWindow();
// [gui] Destroys the popup list's window (the component library's shutdown).
void FreePopupList();
// [test] The hook that answers Popup (null: no item is chosen).
void SetPopupHook(TPopupHook Hook);
// [gui] How many command ids are taken now.
int UsedCommandCount();
}  // namespace zt::vcl
