// Menus: TMenuItem (a tree of items with process-unique command ids),
// TMenu with its Items root, and TPopupMenu. A chosen item's command comes
// back as WM_COMMAND (low word: the item's Command) to the popup list's
// window, which hands it to the menu that holds the item; so an item's
// OnClick runs when the queue delivers that message, after Popup returned.
// Every member runs on the GUI thread ([gui]).
#pragma once

#include <vector>

#include "vcl/controls.h"

using TShortCut = WORD;

class TMenu;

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
  // [gui] A separator is an item with the caption "-".
  bool IsLine() const { return FCaption == u"-"; }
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
  // Where the item starts a new column (mbBreak) or a new column with a bar.
  enum TMenuBreak : std::uint8_t { mbNone, mbBreak, mbBarBreak };
  TMenuBreak Break() const { return FBreak; }
  void SetBreak(TMenuBreak Value) { FBreak = Value; }
  // [gui] The process-unique id of the item's command.
  WORD Command() const { return FCommand; }

  // [gui] Runs the item: AutoCheck toggles Checked, then OnClick. A
  // disabled item does nothing.
  virtual void Click();
  TNotifyEvent OnClick;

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
  TMenuBreak FBreak = mbNone;
  WORD FCommand = 0;
};

class TMenu : public TComponent {
 public:
  VCL_CREATE(TMenu)
  // [gui]
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  void BeforeDestruction() override;
  // [gui] The root of the item tree (its caption is not shown).
  TMenuItem* Items() const { return FItems; }
  // [gui] Runs the item of a command id; false when this menu has none.
  bool DispatchCommand(WORD ACommand);
  TMenuItem* FindItem(WORD ACommand) const { return FItems->Find(ACommand); }

 private:
  TMenuItem* FItems;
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
  // records the point, runs OnPopup and then the popup hook a test set
  // (which may choose an item: the item's command is posted to the popup
  // list's window, as the platform's menu does).
  virtual void Popup(int X, int Y);
  POINT PopupPoint() const { return FPopupPoint; }
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value) { FPopupComponent = Value; }
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }
  TPopupAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }
  TTrackButton TrackButton() const { return FTrackButton; }
  void SetTrackButton(TTrackButton Value) { FTrackButton = Value; }
  TNotifyEvent OnPopup;

 protected:
  virtual void DoPopup(TObject* Sender);

 private:
  POINT FPopupPoint{0, 0};
  TComponent* FPopupComponent = nullptr;
  bool FAutoPopup = true;
  TPopupAlignment FAlignment = paLeft;
  TTrackButton FTrackButton = tbRightButton;
};

// The hook a test sets to answer Popup: it gets the menu and returns the
// item to choose, or null for none.
using TPopupHook = TEvent<TMenuItem*(TPopupMenu* Menu)>;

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
