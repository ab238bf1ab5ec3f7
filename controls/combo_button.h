// The library's drop-down list (module QuickCombos): a button whose value is
// the index of the chosen item among the selectable lines of a string list.
// A left press opens the list as a quick popup menu below the button (above
// it for Popup_Top), at least as wide as the button; the wheel and the extra
// mouse buttons step through the items; the middle button, or Alt with a
// press, goes back to the default.
//
// Values and item indexes: an item index is a line of Items; a value counts
// only the selectable lines ("-" is a separator, "-" and text a section
// header, neither is a value). SetItemIndex and GetItemIndex convert.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>
#include <vector>

#include "controls/quick_buttons.h"
#include "controls/quick_menus.h"
#include "vcl/string_list.h"

// Per-item flags a handler may give an item of the list as it is built.
enum TCIFlag : std::uint8_t { CIDisabled, CIHidden, CIBreak, CIChecked, CICheckable };
using TCIFlags = TEnumSet<TCIFlag, std::uint8_t>;

// An edited item's text may be changed before it is stored.
using TOnAcceptEdit = TEvent<void(TObject* Sender, UnicodeString& Text)>;
// The flags of the item for string-list line ItemIndex (the menu item is in
// ComboFlagsItem meanwhile).
using TOnGetItemFlags = TEvent<void(TObject* Sender, std::int32_t ItemIndex, TCIFlags& Flags)>;

class TQuickCombo : public TCustomQuickBtn {
 public:
  VCL_CREATE(TQuickCombo)
  // [gui] A bordered glass drop-down button (shown pressed, hot on hover)
  // with empty lists; Options2 cleared.
  explicit TQuickCombo(TComponent* AOwner);
  // [gui] Frees both lists.
  ~TQuickCombo() override;

  // [gui] The lines (their changes come to ItemsChanged) and each line's
  // hint by line index. The setters assign.
  TStringList* Items() const { return FItems; }
  void SetItems(const TStrings* Value);
  TStringList* Hints() const { return FHints; }
  void SetHints(const TStrings* Value);
  // [gui] The inherited options; tbSorted sorts the lines anew.
  void SetOptions2(TTransBtnOptions2 Value) override;

  TOnAcceptEdit OnAcceptEdit;
  TOnGetItemFlags OnGetItemFlags;
  // Handed to the shared menu for every opening.
  TOnOpenWindow OnOpenWindow;

  // ---- Values and item indexes
  // [gui] Separator and header lines among Items[0 .. min(Index, Count - 1)].
  std::int32_t CountHeadersUpTo(std::int32_t Index) const;
  // [gui] The number of values (selectable lines).
  std::int32_t GetValueCount() const;
  // [gui] The line of the V-th selectable line (at least 0; Count when there
  // is none).
  std::int32_t ItemIndexFromValue(std::int32_t V) const;
  // [gui] I less the separator and header lines up to it.
  std::int32_t ValueFromItemIndex(std::int32_t I) const;
  // [gui] Selects line I without OnChange; the line of the value.
  void SetItemIndex(std::int32_t I);
  std::int32_t GetItemIndex() const;
  // [gui] With tbSorted, the sorted position of line I and the line at
  // sorted position P (clamped); without, I and P themselves.
  std::int32_t SortedPosOf(std::int32_t I) const;
  std::int32_t IndexAtSortedPos(std::int32_t P) const;

  // [gui] Clamps the value, shows its line as caption (every "&" literal;
  // through OnGetText) also when it is the value already, follows it with
  // the glyph (tbGlyphFromValue); a new value with Notify fires OnChange.
  void ChangeValue(std::int32_t NewValue, bool Notify) override;
  // [gui] The list's items into Parent (in sorted order with tbSorted),
  // each with OnClick and its line index as Tag.
  virtual void FillMenu(TMenuItem* Parent, const TNotifyEvent& OnClick);

  // [gui] After loading, PopupAlign is Popup_Normal: a PopupMenu opens as
  // a context menu, the list below the button.
  void Loaded() override;
  // [gui] The popup query is answered 1; the rest inherited.
  void WndProc(TMessage& Message) override;

  // [gui] The shared menu of every combo button (made on first opening,
  // owned by the application); null before.
  static TQuickPopupMenu* SharedMenu();
  // [gui] The name dialog, its name field's middle left at (Scale(32),
  // Height / 2), with the text of the line shown (empty when the index is
  // outside the list); an accepted name passes OnAcceptEdit and replaces the
  // line. True when accepted.
  bool RenameItem();

 protected:
  // [gui] Left opens the list (not a press made from touch); middle, or a
  // press with Alt and a default, resets; X1 and X2 step; right as a button.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // [gui] With tbCanEdit a right release (not one that reset with Alt)
  // renames the line shown (RenameItem) and does nothing else; other
  // releases as a button.
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // [gui] One item per notch (up: the previous one in sorted order,
  // wrapping); nothing while the mouse is captured. Always handled.
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) override;

 private:
  void ItemsChanged(TObject* Sender);
  void BuildSortOrder();
  void OpenList();
  void PrepareMenuItem(TMenuItem* Item);
  void ItemClicked(TObject* Sender);
  void StepValue(int Delta);
  TStringList* FItems;
  TStringList* FHints;
  AnsiString FPathSeparator;  // empty: the list is flat
  std::vector<std::int32_t> FSortOrder;
};

// The menu item whose flags OnGetItemFlags is asked for (null otherwise).
extern TMenuItem* ComboFlagsItem;

// [gui] Module steps: registers the combo for form definitions; Fini frees
// the shared menu.
bool QuickCombos_Init();
void QuickCombos_Fini();
