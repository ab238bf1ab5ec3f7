/*
 * Implements a drop-down button that picks one line from a list, some lines of which may be
 * headers that cannot be chosen. Three numberings meet here: a value counts choosable lines, an
 * item index counts all lines, and a sorted position is a place in the displayed order.
 * ChangeValue is where a new value is clamped, shown as the caption and announced, whether it came
 * from the menu, the extra mouse buttons, the wheel or code. Editing the list runs ItemsChanged,
 * which refreshes the order, the range and the caption. The combos share one popup menu, refilled
 * at each opening and freed by the last QuickCombos_Fini.
 */
#include "controls/combo_button.h"

#include <algorithm>

#include "controls/name_dialog.h"
#include "gui/quick_input.h"
#include "runtime/gui_thread.h"
#include "vcl/forms.h"
#include "vcl/typinfo.h"
#include "win/windowing.h"

TMenuItem* ComboFlagsItem = nullptr;

namespace {

TQuickPopupMenu* g_sharedMenu = nullptr;
int g_initCount = 0;

bool IsHeaderLine(const UnicodeString& Line) { return ClassifyMenuCaption(Line) != mlNormal; }

// A single ampersand in a caption marks the access key and is not shown, so "R&D" has to become
// "R&&D".
UnicodeString DoubleAmpersands(const UnicodeString& S) {
  UnicodeString out;
  out.reserve(S.size());
  for (char16_t c : S) {
    out.push_back(c);
    if (c == u'&') out.push_back(u'&');
  }
  return out;
}

}  // namespace

// Null until a list is first opened, and again after the final QuickCombos_Fini.
TQuickPopupMenu* TQuickCombo::SharedMenu() { return g_sharedMenu; }

TQuickCombo::TQuickCombo(TComponent* AOwner)
    : TCustomQuickBtn(AOwner), FItems(TStringList::Create()), FHints(TStringList::Create()) {
  SetOptions(Options() + TTransBtnOptions{tbShowPressed, tbOnOver, tbBorder, tbDownArrow});
  SetOptions2(TTransBtnOptions2{});
  SetStyle(FS_Glass);
  FItems->OnChange = TNotifyEvent::Bind<&TQuickCombo::ItemsChanged>(this);
}

TQuickCombo::~TQuickCombo() {
  // Unhooked first, so that freeing the list cannot call ItemsChanged on a combo that is being
  // destroyed.
  FItems->OnChange = TNotifyEvent{};
  FItems->Free();
  FHints->Free();
}

void TQuickCombo::SetItems(const TStrings* Value) {
  ZT_ASSERT_GUI();
  // The lines are copied, so the caller keeps its own list. Null leaves the present lines alone.
  if (Value) FItems->Assign(*Value);
  BuildSortOrder();
}

void TQuickCombo::SetOptions2(TTransBtnOptions2 Value) {
  ZT_ASSERT_GUI();
  TCustomQuickBtn::SetOptions2(Value);
  BuildSortOrder();
}

void TQuickCombo::SetHints(const TStrings* Value) {
  ZT_ASSERT_GUI();
  if (Value) FHints->Assign(*Value);
}

void TQuickCombo::Loaded() {
  TCustomQuickBtn::Loaded();
  SetPopupAlign(Popup_Normal);
}

// ---------------------------------------------------------------------------
// Values and item indexes

std::int32_t TQuickCombo::CountHeadersUpTo(std::int32_t Index) const {
  // Index itself is included. Capping at the last line lets GetValueCount pass INT32_MAX for the
  // whole list, and a negative Index gives 0.
  const std::int32_t last = std::min(Index, FItems->Count() - 1);
  std::int32_t n = 0;
  for (std::int32_t i = 0; i <= last; ++i)
    if (IsHeaderLine(FItems->Strings(i))) ++n;
  return n;
}

std::int32_t TQuickCombo::GetValueCount() const { return FItems->Count() - CountHeadersUpTo(INT32_MAX); }

// For the lines header, Apple, Pear, header, Plum, value 0 gives index 1 and value 2 gives index
// 4. Negative values count as 0; a value past the end gives Count, which callers must treat as no
// line.
std::int32_t TQuickCombo::ItemIndexFromValue(std::int32_t V) const {
  V = std::max(V, 0);
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < FItems->Count(); ++i) {
    if (IsHeaderLine(FItems->Strings(i))) continue;
    if (n == V) return i;
    ++n;
  }
  return FItems->Count();
}

// The reverse mapping: in that same list index 4 has two headers up to it and gives 2. A header's
// own index gives the value of the choosable line before it, or -1 if there is none, which
// ChangeValue clamps.
std::int32_t TQuickCombo::ValueFromItemIndex(std::int32_t I) const { return I - CountHeadersUpTo(I); }

void TQuickCombo::SetItemIndex(std::int32_t I) {
  ZT_ASSERT_GUI();
  ChangeValue(ValueFromItemIndex(I), false);
}

std::int32_t TQuickCombo::GetItemIndex() const { return ItemIndexFromValue(Value()); }

std::int32_t TQuickCombo::SortedPosOf(std::int32_t I) const {
  auto it = std::find(FSortOrder.begin(), FSortOrder.end(), I);
  return it == FSortOrder.end() ? I : static_cast<std::int32_t>(it - FSortOrder.begin());
}

std::int32_t TQuickCombo::IndexAtSortedPos(std::int32_t P) const {
  // An empty order means the list is unsorted, and positions and indexes are then the same.
  if (FSortOrder.empty()) return P;
  P = std::clamp(P, 0, static_cast<std::int32_t>(FSortOrder.size()) - 1);
  return FSortOrder[static_cast<std::size_t>(P)];
}

void TQuickCombo::BuildSortOrder() {
  FSortOrder.clear();
  if (!Options2().Contains(tbSorted)) return;
  TStringList* copy = TStringList::Create();
  // Each line carries its original index in the object slot through the sort. Pear, Apple, Plum
  // gives the order 1, 0, 2. The slot holds a number, not an object, and must not be dereferenced
  // or freed.
  for (int i = 0; i < FItems->Count(); ++i)
    copy->AddObject(FItems->Strings(i), reinterpret_cast<TObject*>(static_cast<std::intptr_t>(i)));
  copy->Sort();
  for (int i = 0; i < copy->Count(); ++i)
    FSortOrder.push_back(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(copy->Objects(i))));
  copy->Free();
}

void TQuickCombo::ChangeValue(std::int32_t NewValue, bool Notify) {
  ZT_ASSERT_GUI();
  // The upper limit is applied last and wins: an empty list has a maximum of -1, so the value
  // becomes -1 and the caption empty.
  const std::int32_t v = std::min(std::max(NewValue, FMin), FMax);
  if (!Options().Contains(tbNoText)) {
    const std::int32_t i = ItemIndexFromValue(v);
    UnicodeString text = i >= 0 && i < FItems->Count() ? DoubleAmpersands(FItems->Strings(i)) : UnicodeString();
    // The handler is given v because FValue still holds the old value here. It sees the text with
    // ampersands already doubled and may replace it.
    if (OnGetText) OnGetText(this, v, text);
    SetCaption(text);
  }
  if (Options().Contains(tbGlyphFromValue)) SetJQIndex(v);
  // The caption and glyph above are refreshed even for an unchanged value, which ItemsChanged
  // relies on when only the text of a line was edited.
  if (v != FValue) {
    FValue = v;
    Invalidate();
    if (Notify) DoChange();
  }
}

void TQuickCombo::ItemsChanged(TObject*) {
  TTransBtnOptions o = Options();
  // The same limit as in OpenList: with fewer than two lines, headers included, nothing opens, so
  // no arrow is shown.
  if (FItems->Count() < 2)
    o.Exclude(tbDownArrow);
  else
    o.Include(tbDownArrow);
  SetOptions(o);
  ApplyDownArrowDefaults();
  // A line added to a sorted list must find its place in the order too, or
  // its menu item would stand for another line.
  BuildSortOrder();
  // The new maximum must be in place before ChangeValue clamps the old value against it.
  SetMax(GetValueCount() - 1);
  ChangeValue(FValue, false);
}

// ---------------------------------------------------------------------------
// The list

void TQuickCombo::FillMenu(TMenuItem* Parent, const TNotifyEvent& OnClick) {
  // The list shows the lines in the order a choice is mapped back through.
  const TStrings* list = FItems;
  TStringList* sorted = nullptr;
  if (!FSortOrder.empty()) {
    sorted = TStringList::Create();
    for (const std::int32_t i : FSortOrder) sorted->Add(FItems->Strings(i));
    list = sorted;
  }
  // The separator is a global used while menus are filled. The guard restores it and frees the
  // sorted copy even if filling throws.
  const UnicodeString separator = MenuPathSeparator;
  MenuPathSeparator = UnicodeString(FPathSeparator.begin(), FPathSeparator.end());
  struct TRestore {
    UnicodeString Separator;
    TStringList* Sorted;
    ~TRestore() {
      MenuPathSeparator = Separator;
      FreeObject(Sorted);
    }
  } restore{separator, sorted};
  FillMenuFromStrings(Parent, list, Options2().Contains(tbNoTree) ? 1 : 0, 0, OnClick,
                      TOnMenuItem::Bind<&TQuickCombo::PrepareMenuItem>(this), 0);
}

void TQuickCombo::PrepareMenuItem(TMenuItem* Item) {
  // Items without a click handler stand for no choice and are left as they are.
  if (!Item->OnClick) return;
  const std::int32_t index = IndexAtSortedPos(static_cast<std::int32_t>(Item->Tag()));
  // The tag arrives as a displayed position and leaves as an item index, which ItemClicked depends
  // on. With the order 1, 0, 2, the first item's tag changes from 0 to 1.
  Item->SetTag(index);
  if (index >= 0 && index < FHints->Count()) Item->SetHint(FHints->Strings(index));
  Item->SetDefault(index == GetItemIndex());
  if (OnGetItemFlags) {
    TCIFlags flags;
    // Lets the handler reach the menu item itself; it is set only around the call.
    ComboFlagsItem = Item;
    OnGetItemFlags(this, index, flags);
    ComboFlagsItem = nullptr;
    if (flags.Contains(CIDisabled)) Item->SetEnabled(false);
    if (flags.Contains(CIHidden)) Item->SetVisible(false);
    if (flags.Contains(CIBreak)) Item->SetBreak(TMenuItem::mbBarBreak);
    if (flags.Contains(CIChecked)) Item->SetChecked(true);
    if (flags.Contains(CICheckable)) Item->SetAutoCheck(true);
  }
}

void TQuickCombo::ItemClicked(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (item) ChangeValue(ValueFromItemIndex(static_cast<std::int32_t>(item->Tag())), true);
}

void TQuickCombo::OpenList() {
  // One line leaves nothing to choose.
  if (FItems->Count() < 2) return;
  if (!g_sharedMenu) {
    g_sharedMenu = TQuickPopupMenu::Create(Application);
    // Stops the menu from adding access keys to the captions and from dropping separator lines it
    // finds superfluous.
    g_sharedMenu->SetAutoHotkeys(maManual);
    g_sharedMenu->SetAutoLineReduction(maManual);
    g_sharedMenu->SetOptions(g_sharedMenu->Options() + TQuickPopupOptions{poHideGutter, poHideSubArrows});
  }
  TQuickPopupMenu* menu = g_sharedMenu;
  // The menu still holds the last combo's handler and items, so both are replaced at each opening.
  menu->OnOpenWindow = OnOpenWindow;
  menu->Items()->Clear();
  menu->SetAlignment(Options().Contains(tbLeftPopupAlign) ? paRight : paLeft);
  FillMenu(menu->Items(), TNotifyEvent::Bind<&TQuickCombo::ItemClicked>(this));
  // The flag 1 asks for a menu at least as wide as the button's edge.
  PopupAligned(menu, PopupAlign() == Popup_Top ? Popup_Top : Popup_Bottom, 1);
}

void TQuickCombo::StepValue(int Delta) {
  const std::int32_t count = GetValueCount();
  if (count <= 0) return;
  // The remainder of a negative number is negative in C++, so count is added before the second
  // one: with 3 values, stepping back from 0 gives -1, then 2.
  ChangeValue(((FValue + Delta) % count + count) % count, true);
}

void TQuickCombo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && IsMouseFromTouch(this, Shift)) {
    // The system made this press from touch; the touch itself opens the list.
    SetMouseCapture(false);
    return;
  }
  const bool reset = Button == mbMiddle ||
                     ((Button == mbLeft || Button == mbRight) && Shift.Contains(ssAlt) && HasDefaultValue());
  if (reset) {
    // Skips the direct base class's press handling. The release is run at once and the capture
    // dropped, so the reset is finished within the press.
    TCustomSelector::MouseDown(Button, Shift, X, Y);
    ResetToDefault();
    TCustomQuickBtn::MouseUp(Button, Shift, X, Y);
    SetMouseCapture(false);
    StartPressBlink();
    return;
  }
  switch (Button) {
    case mbX1:
    case mbX2:
      TCustomSelector::MouseDown(Button, Shift, X, Y);
      StepValue(Button == mbX1 ? 1 : -1);
      return;
    case mbLeft:
      TCustomSelector::MouseDown(Button, Shift, X, Y);
      OpenList();
      return;
    default: TCustomQuickBtn::MouseDown(Button, Shift, X, Y); return;
  }
}

void TQuickCombo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button != mbRight || !Options().Contains(tbCanEdit)) {
    TCustomQuickBtn::MouseUp(Button, Shift, X, Y);
    return;
  }
  // An Alt press with a default value has already reset the combo, so its release must not open
  // the name editor as well.
  if (!(Shift.Contains(ssAlt) && HasDefaultValue())) RenameItem();
}

bool TQuickCombo::RenameItem() {
  ZT_ASSERT_GUI();
  const std::int32_t index = GetItemIndex();
  const bool inList = index >= 0 && index < FItems->Count();
  UnicodeString text = inList ? FItems->Strings(index) : UnicodeString();
  const POINT at = ClientToScreen(POINT{GetDispMetrics(this)->Scale(32), Height() / 2});
  if (!EditName(at.x, at.y, u"Name", text, 0, 0)) return false;
  if (OnAcceptEdit) OnAcceptEdit(this, text);
  // Changing the line fires the list's OnChange, so ItemsChanged updates the order and the
  // caption. OnAcceptEdit has run by then, and it runs even if the current value has no line.
  if (inList) FItems->Put(index, text);
  return true;
}

bool TQuickCombo::DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) {
  // While the mouse is captured the wheel is swallowed, so a drag cannot change the value.
  if (GetCapture()) return true;
  const std::int32_t n = FMax + 1;
  if (n > 0) {
    const int sign = WheelDelta > 0 ? 1 : WheelDelta < 0 ? -1 : 0;
    // Wheeling up moves to the previous displayed entry and wraps at both ends, following the
    // sorted order, unlike StepValue. Without headers and with the order 1, 0, 2, wheeling down
    // from value 1 goes from position 0 to 1 and gives value 0.
    ChangeValue(IndexAtSortedPos(((SortedPosOf(FValue) - sign + n) % n + n) % n), true);
  }
  StartPressBlink();
  return true;
}

void TQuickCombo::WndProc(TMessage& Message) {
  if (Message.Msg == CM_QUERYPOPUPBUTTON) {
    Message.Result = 1;
    return;
  }
  TCustomQuickBtn::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Module

bool QuickCombos_Init() {
  // Calls are counted: a repeated call only adds to the count and must be matched by its own
  // QuickCombos_Fini.
  if (g_initCount++ > 0) return true;
  RegisterEnum<TCIFlag>("TCIFlag", {{"CIDisabled", CIDisabled},
                                    {"CIHidden", CIHidden},
                                    {"CIBreak", CIBreak},
                                    {"CIChecked", CIChecked},
                                    {"CICheckable", CICheckable}});
  RegisterClassInfo<TQuickCombo, TCustomQuickBtn>("TQuickCombo")
      .Strings<&TQuickCombo::Items>("Items")
      .Strings<&TQuickCombo::Hints>("Hints")
      .Property<&TQuickCombo::OnAcceptEdit>("OnAcceptEdit")
      .Property<&TQuickCombo::OnGetItemFlags>("OnGetItemFlags")
      .Property<&TQuickCombo::OnChange>("OnChange")
      .Property<&TQuickCombo::SetDefaultValue>("DefaultValue")
      .Property<&TQuickCombo::SetValue>("Value")
      .Property<&TQuickCombo::SetPopupAlign>("PopupAlign")
      .Property<&TQuickCombo::SetPopupButton>("PopupButton")
      .Property<&TQuickCombo::BeforePopup>("BeforePopup")
      .Property<&TQuickCombo::OnGetText>("OnGetText")
      .Property<&TQuickCombo::OnPaint>("OnPaint")
      .Property<&TQuickCombo::OnOpenWindow>("OnOpenWindow");
  return true;
}

void QuickCombos_Fini() {
  // A call without a matching Init does nothing. The menu is owned by Application, so the last
  // call has to come while Application still exists.
  if (g_initCount == 0 || --g_initCount > 0) return;
  FreeAndNil(g_sharedMenu);
}
