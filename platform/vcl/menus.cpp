/*
 * Keeps trees of menu items and turns a command id, a shortcut key or a popup choice into a click
 * on one item. Item construction takes an id from a shared pool and destruction gives it back.
 * Popup menus enter a shared list while they live. A popup choice is posted as a message to one
 * hidden window, whose procedure asks the listed menus in turn until one finds the id, while a
 * shortcut key searches the tree and clicks at once. Parent links and child lists must change
 * together, so moving and freeing go through Insert and Remove. The text functions at the end have
 * no state of their own.
 */
#include "vcl/menus.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "vcl/sysutils.h"
#include "win/input.h"
#include "win/kernel.h"
#include "win/messages.h"

namespace {

// Command ids are 16-bit and unique among the live items of the process;
// 0 is never used. A freed id is taken again only after every other.
std::vector<bool>& CommandPool() {
  // Built on the first call, so items made during static initialisation elsewhere find it ready.
  // The index is the id itself, and 65536 entries cover every WORD, so callers need no range
  // check.
  static std::vector<bool> pool(65536, false);
  return pool;
}
int g_nextCommand = 1;
int g_usedCommands = 0;

// Searches from a moving cursor instead of from 1, which is what delays the reuse of freed ids.
// The cursor wraps past 0: after 65535 is handed out, the next try is 1. The loop count limits the
// search to one full round.
WORD TakeCommand() {
  auto& pool = CommandPool();
  for (int n = 0; n < 65535; ++n) {
    int id = g_nextCommand;
    g_nextCommand = g_nextCommand >= 65535 ? 1 : g_nextCommand + 1;
    if (!pool[static_cast<std::size_t>(id)]) {
      pool[static_cast<std::size_t>(id)] = true;
      ++g_usedCommands;
      return static_cast<WORD>(id);
    }
  }
  return 0;  // every id is taken: the item gets no command
}

void ReturnCommand(WORD Id) {
  if (Id == 0) return;
  auto& pool = CommandPool();
  // The flag is tested first so that returning an id twice does not lower the count twice.
  if (pool[Id]) {
    pool[Id] = false;
    --g_usedCommands;
  }
}

std::vector<TPopupMenu*>& PopupMenus() {
  static std::vector<TPopupMenu*> list;
  return list;
}

HWND g_popupWindow = nullptr;
bool g_popupClassRegistered = false;
TPopupHook g_popupHook;

// The address of the static string makes the name distinct for each loaded copy of this code in a
// process. The string is filled once and not changed afterwards, so the returned pointer stays
// valid for later calls.
const char16_t* PopupClassName() {
  static std::u16string name;
  if (name.empty()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "ZTPopupList.%p", static_cast<const void*>(&name));
    for (const char* p = buf; *p; ++p) name.push_back(static_cast<char16_t>(*p));
  }
  return name.c_str();
}

LRESULT PopupListProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_COMMAND) {
    const WORD id = LOWORD(WParam);
    // Handlers run inside this loop and may create or destroy popup menus, which changes the
    // shared list. The loop therefore walks a copy, and looks each menu up in the current list
    // before touching it, since a pointer in the copy may be dead by then.
    std::vector<TPopupMenu*> menus = PopupMenus();
    for (TPopupMenu* m : menus) {
      auto& live = PopupMenus();
      if (std::find(live.begin(), live.end(), m) == live.end()) continue;
      if (m->DispatchCommand(id)) return 0;
    }
    return 0;
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

}  // namespace

namespace zt::vcl {

HWND PopupListWindow() {
  // The handle is tested with IsWindow as well, so a window destroyed elsewhere is replaced at the
  // next call.
  if (g_popupWindow && IsWindow(g_popupWindow)) return g_popupWindow;
  if (!g_popupClassRegistered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PopupListProc;
    wc.lpszClassName = PopupClassName();
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    g_popupClassRegistered = true;
  }
  // A message-only window is never shown but still receives posted messages. Creation can fail, so
  // callers must be ready for null.
  g_popupWindow = CreateWindowExW(0, PopupClassName(), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  return g_popupWindow;
}

void FreePopupList() {
  // The window goes first because a class cannot be unregistered while a window of it exists. If
  // unregistering fails the flag stays set, and a later PopupListWindow uses the class that is
  // still registered.
  if (g_popupWindow) DestroyWindow(g_popupWindow);
  g_popupWindow = nullptr;
  if (g_popupClassRegistered && UnregisterClassW(PopupClassName(), nullptr)) g_popupClassRegistered = false;
}

void SetPopupHook(TPopupHook Hook) { g_popupHook = Hook; }

int UsedCommandCount() { return g_usedCommands; }

}  // namespace zt::vcl

// ---------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FCommand(TakeCommand()) {}

// Handles whatever is still attached after BeforeDestruction. Each child is unlinked before it is
// freed, so its own destructor does not call Remove on the list being emptied here.
TMenuItem::~TMenuItem() {
  while (!FItems.empty()) {
    TMenuItem* c = FItems.back();
    FItems.pop_back();
    c->FParent = nullptr;
    c->Free();
  }
  if (FParent) FParent->Remove(this);
  ReturnCommand(FCommand);
}

void TMenuItem::BeforeDestruction() {
  TComponent::BeforeDestruction();
  Clear();
  if (FParent) FParent->Remove(this);
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

// Moves an item that already has a parent, so an item is never in two lists. The index counts
// positions after the item has left its old place.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item || Item == this) return;
  for (TMenuItem* p = this; p; p = p->FParent)
    if (p == Item) return;  // an item cannot hold its own ancestor
  if (Item->FParent) Item->FParent->Remove(Item);
  // Clamping has to follow the removal, which may have shortened this very list. With children A,
  // B, C, Add(A) passes index 3; removal leaves B, C, the index becomes 2, and the result is B, C,
  // A.
  Index = std::clamp(Index, 0, Count());
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
}

// An item that is not a direct child is left alone, including its parent link.
void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
}

void TMenuItem::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  TMenuItem* item = FItems[static_cast<std::size_t>(Index)];
  Remove(item);
  item->Free();
}

// Deleting from the back avoids shifting the remaining items.
void TMenuItem::Clear() {
  while (!FItems.empty()) Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TMenuItem* TMenuItem::Find(WORD ACommand) {
  // Items made when the pool was exhausted all carry 0, so a search for 0 would match an arbitrary
  // one of them.
  if (ACommand == 0) return nullptr;
  if (FCommand == ACommand) return this;
  for (TMenuItem* c : FItems)
    if (TMenuItem* f = c->Find(ACommand)) return f;
  return nullptr;
}

bool TMenuItem::IsLine() const { return !FCaption.empty() && FCaption.front() == u'-'; }

bool TMenuItem::IsReachable() const {
  // The walk ends at the item without a parent, so the flags of a menu's root are not consulted.
  for (const TMenuItem* i = this; i && i->FParent; i = i->FParent)
    if (!i->FVisible || !i->FEnabled) return false;
  return true;
}

namespace {

// What a flag of Item comes to: its own value, else that of the nearest
// parent that has one, else its menu's (automatic without a menu).
template <TMenuItemAutoFlag (TMenuItem::*ItemFlag)() const, TMenuItemAutoFlag (TMenu::*MenuFlag)() const>
bool IsAutomatic(const TMenuItem* Item) {
  while ((Item->*ItemFlag)() == maParent && Item->Parent()) Item = Item->Parent();
  // The walk stopped either at an item with its own value or at the root, still at maParent. Only
  // the second case asks the menu: an item under a maManual submenu is manual even if the menu is
  // automatic.
  if ((Item->*ItemFlag)() != maParent) return (Item->*ItemFlag)() == maAutomatic;
  const TMenu* menu = Item->GetParentMenu();
  return !menu || (menu->*MenuFlag)() == maAutomatic;
}

}  // namespace

bool TMenuItem::IsAutoHotkeys() const { return IsAutomatic<&TMenuItem::AutoHotkeys, &TMenu::AutoHotkeys>(this); }

bool TMenuItem::IsAutoLineReduction() const {
  return IsAutomatic<&TMenuItem::AutoLineReduction, &TMenu::AutoLineReduction>(this);
}

namespace {
// Letters and digits take accelerators; letters compare without case.
bool IsHotkeyChar(WCHAR C) { return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'); }
WCHAR UpperAscii(WCHAR C) { return C >= u'a' && C <= u'z' ? static_cast<WCHAR>(C - u'a' + u'A') : C; }
}  // namespace

bool TMenuItem::RethinkHotkeys() {
  bool changed = false;
  if (IsAutoHotkeys()) {
    // All existing marks are collected before any new one is given, hidden items included, so a
    // mark set by hand further down keeps its letter. With "Open" and "&Options", O is already
    // used, so "Open" becomes "O&pen".
    std::u16string used;
    for (TMenuItem* c : FItems)
      if (WCHAR h = GetHotkey(c->FCaption)) used.push_back(UpperAscii(h));
    for (TMenuItem* c : FItems) {
      if (!c->FVisible || c->IsLine() || c->FCaption.empty() || GetHotkey(c->FCaption) != 0) continue;
      // A caption with literal "&&" keeps them; the mark goes before the
      // first free letter or digit.
      const UnicodeString& cap = c->FCaption;
      for (std::size_t i = 0; i < cap.size(); ++i) {
        if (cap[i] == u'&') {
          ++i;  // "&&": skip the pair
          continue;
        }
        if (!IsHotkeyChar(cap[i]) || used.find(UpperAscii(cap[i])) != std::u16string::npos) continue;
        used.push_back(UpperAscii(cap[i]));
        // The new text is complete before it is assigned, which matters because cap refers to the
        // caption being replaced. The loop is left straight after, as its index no longer fits the
        // new text.
        c->FCaption = cap.substr(0, i) + u"&" + cap.substr(i);
        changed = true;
        break;
      }
    }
  }
  // Children are visited even when this level is manual, since a child may have its own automatic
  // setting.
  for (TMenuItem* c : FItems)
    if (c->RethinkHotkeys()) changed = true;
  return changed;
}

bool TMenuItem::RethinkLines() {
  bool changed = false;
  auto show = [&](TMenuItem* Item, bool Visible) {
    if (Item->FVisible == Visible) return;
    Item->FVisible = Visible;
    changed = true;
  };
  // Visibility of lines is worked out afresh on each run, so a line hidden earlier returns when
  // items around it are shown again. For line1, A, line2, line3, B, line4 only line2 remains:
  // line1 has nothing before it, line3 repeats line2, and line4 has nothing after it. Hidden
  // ordinary items are passed over as if absent.
  if (IsAutoLineReduction()) {
    bool shownBefore = false;      // a shown item that is not a line came before
    TMenuItem* pending = nullptr;  // the line kept so far since that item
    for (TMenuItem* c : FItems) {
      if (c->IsLine()) {
        if (shownBefore && !pending)
          pending = c;
        else
          show(c, false);
      } else if (c->FVisible) {
        // A line is shown only once a visible item is found after it; until then it is merely a
        // candidate.
        if (pending) show(pending, true);
        pending = nullptr;
        shownBefore = true;
      }
    }
    if (pending) show(pending, false);
  }
  for (TMenuItem* c : FItems)
    if (c->RethinkLines()) changed = true;
  return changed;
}

// Only a root item carries FMenu, so the answer follows an item when its subtree is moved to
// another menu.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* root = this;
  while (root->FParent) root = root->FParent;
  return root->FMenu;
}

void TMenuItem::SetChecked(bool Value) {
  FChecked = Value;
  // Unchecking leaves the siblings alone, so a group may have no checked item.
  if (Value && FRadioItem && FParent)
    for (TMenuItem* s : FParent->FItems)
      if (s != this && s->FRadioItem && s->FGroupIndex == FGroupIndex) s->FChecked = false;
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  // The toggle comes before the event, so a handler reads the new Checked state.
  if (FAutoCheck) SetChecked(!FChecked);
  if (OnClick) OnClick(this);
}

// Parents of other classes are ignored. A menu must already have its root item here, which
// AfterConstruction makes.
void TMenuItem::SetParentComponent(TComponent* AParent) {
  if (auto* item = dynamic_cast<TMenuItem*>(AParent))
    item->Add(this);
  else if (auto* menu = dynamic_cast<TMenu*>(AParent))
    menu->Items()->Add(this);
}

TComponent* TMenuItem::GetParentComponent() const {
  // Top-level items name the menu and not its root item, which matches what SetParentComponent
  // accepts.
  if (FParent && FParent->FMenu) return FParent->FMenu;
  return FParent;
}

// ---------------------------------------------------------------------------
// TMenu, TPopupMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {}

TMenu::~TMenu() { FreeItems(); }

void TMenu::AfterConstruction() {
  TComponent::AfterConstruction();
  if (!FItems) {
    FItems = CreateMenuItem();
    // A derived CreateMenuItem may return null; the menu then has no root, and lookups through it
    // find nothing.
    if (FItems) FItems->FMenu = this;
  }
}

// Made without an owner, so the menu alone is responsible for freeing it, in FreeItems.
TMenuItem* TMenu::CreateMenuItem() { return TMenuItem::Create(nullptr); }

void TMenu::BeforeDestruction() {
  TComponent::BeforeDestruction();
  FreeItems();
}

// Called from both BeforeDestruction and the destructor. Both links are cut before the root is
// freed, so the second call does nothing and code that runs while items are destroyed sees a menu
// without items.
void TMenu::FreeItems() {
  if (!FItems) return;
  FItems->FMenu = nullptr;
  TMenuItem* items = FItems;
  FItems = nullptr;
  items->Free();
}

namespace {
// The first item of the tree (in order, children after their item) that
// has Key as its shortcut and can be reached.
TMenuItem* FindShortCutItem(TMenuItem* Item, TShortCut Key) {
  for (int i = 0; i < Item->Count(); ++i) {
    TMenuItem* c = Item->Items(i);
    if (c->ShortCut() == Key && !c->IsLine() && c->IsReachable()) return c;
    if (TMenuItem* f = FindShortCutItem(c, Key)) return f;
  }
  return nullptr;
}
}  // namespace

bool TMenu::IsShortCut(const TWMKey& Message) {
  if (!FItems) return false;
  TShiftState shift = KeyDataToShiftState(Message.KeyData);
  TShortCut key = ShortCut(Message.CharCode, shift);
  // Items without a shortcut hold 0, so a key of 0 must not reach the search or it would match the
  // first of them.
  if ((key & 0xFF) == 0) return false;
  TMenuItem* item = FindShortCutItem(FItems, key);
  if (!item) return false;
  item->Click();
  return true;
}

// True means that the item was found, even if it is disabled and Click did nothing. That ends the
// search in PopupListProc.
bool TMenu::DispatchCommand(WORD ACommand) {
  TMenuItem* item = FItems ? FItems->Find(ACommand) : nullptr;
  if (!item) return false;
  item->Click();
  return true;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) { PopupMenus().push_back(this); }

// Leaving the list here is what lets PopupListProc recognise a menu that died during dispatch.
TPopupMenu::~TPopupMenu() {
  auto& list = PopupMenus();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TPopupMenu::DoPopup(TObject* Sender) {
  if (OnPopup) OnPopup(Sender);
}

void TPopupMenu::Popup(int X, int Y) {
  FPopupPoint = POINT{X, Y};
  // OnPopup comes first because its handler may add, rename or hide items; accelerators and lines
  // are then worked out on the result.
  DoPopup(this);
  if (Items()) {
    Items()->RethinkHotkeys();
    Items()->RethinkLines();
  }
  if (!g_popupHook) return;
  TMenuItem* chosen = g_popupHook(this);
  // Items that open a submenu, disabled items and items of another menu give no command.
  if (!chosen || !chosen->Enabled() || chosen->Count() > 0 || chosen->GetParentMenu() != this) return;
  // The message carries the id and no pointer, so an item freed before delivery is simply not
  // found.
  if (HWND h = zt::vcl::PopupListWindow()) PostMessageW(h, WM_COMMAND, chosen->Command(), 0);
}

// ---------------------------------------------------------------------------
// Accelerators and shortcuts

WCHAR GetHotkey(const UnicodeString& Text) {
  // Writing the bound as i + 1 keeps an empty text from wrapping the unsigned size, and leaves out
  // a final "&" that marks nothing. The first real mark wins: in "A&&B&C" the pair is skipped and
  // the answer is C.
  for (std::size_t i = 0; i + 1 < Text.size(); ++i) {
    if (Text[i] != u'&') continue;
    if (Text[i + 1] == u'&') {
      ++i;  // a literal "&"
      continue;
    }
    return Text[i + 1];
  }
  return 0;
}

UnicodeString StripHotkey(const UnicodeString& Text) {
  UnicodeString out;
  out.reserve(Text.size());
  // Each "&" is dropped and the character after it is copied unexamined, which turns "&&" into one
  // "&". "Save && E&xit" becomes "Save & Exit".
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'&') {
      if (i + 1 >= Text.size()) break;  // a mark with nothing to mark
      ++i;
    }
    out.push_back(Text[i]);
  }
  return out;
}

bool IsAccel(WORD VK, const UnicodeString& Str) {
  WCHAR h = GetHotkey(Str);
  if (h == 0 || VK == 0) return false;
  auto fold = [](WCHAR c) -> WCHAR {
    if (c >= u'a' && c <= u'z') return static_cast<WCHAR>(c - u'a' + u'A');
    // Latin-1 letters (but not the division sign and y-diaeresis).
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<WCHAR>(c - 0x20);
    return c;
  };
  // Both sides are folded, so a mark on 0xE9 matches 0xC9 and the reverse.
  return fold(h) == fold(static_cast<WCHAR>(VK));
}

namespace {

struct KeyName {
  WORD Key;
  const char16_t* Name;
};
// The keys with their own names; letters, digits and F1..F24 are made.
// clang-format off
constexpr KeyName kKeyNames[] = {
    {VK_BACK, u"BkSp"},   {VK_TAB, u"Tab"},       {VK_ESCAPE, u"Esc"},      {VK_RETURN, u"Enter"},
    {VK_SPACE, u"Space"}, {VK_PRIOR, u"PgUp"},    {VK_NEXT, u"PgDn"},       {VK_END, u"End"},
    {VK_HOME, u"Home"},   {VK_LEFT, u"Left"},     {VK_UP, u"Up"},           {VK_RIGHT, u"Right"},
    {VK_DOWN, u"Down"},   {VK_INSERT, u"Ins"},    {VK_DELETE, u"Del"},      {VK_MULTIPLY, u"Num *"},
    {VK_ADD, u"Num +"},   {VK_SUBTRACT, u"Num -"}, {VK_DECIMAL, u"Num Del"}, {VK_DIVIDE, u"Num /"},
};
// clang-format on

UnicodeString KeyText(WORD Key) {
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return UnicodeString(1, static_cast<char16_t>(Key));
  if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD0 + 9)
    return u"Num " + UnicodeString(1, static_cast<char16_t>(u'0' + Key - VK_NUMPAD0));
  // The number is the distance from VK_F1 plus one, so VK_F1 + 11 gives "F12".
  if (Key >= VK_F1 && Key <= VK_F1 + 23) {
    std::string n = "F" + std::to_string(Key - VK_F1 + 1);
    return UnicodeString(n.begin(), n.end());
  }
  for (const KeyName& k : kKeyNames)
    if (k.Key == Key) return k.Name;
  return UnicodeString();
}

}  // namespace

TShortCut ShortCut(WORD Key, TShiftState Shift) {
  // The modifiers live in the high byte, so a larger key code would be mistaken for them. Ctrl
  // with Z gives 0x5A | 0x4000 = 0x405A.
  if (Key & 0xFF00) return 0;  // not a key of the low byte
  TShortCut s = Key;
  if (Shift.Contains(ssShift)) s |= scShift;
  if (Shift.Contains(ssCtrl)) s |= scCtrl;
  if (Shift.Contains(ssAlt)) s |= scAlt;
  return s;
}

void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift) {
  Key = ShortCut & 0xFF;
  Shift = TShiftState();
  if (ShortCut & scShift) Shift.Include(ssShift);
  if (ShortCut & scCtrl) Shift.Include(ssCtrl);
  if (ShortCut & scAlt) Shift.Include(ssAlt);
}

UnicodeString ShortCutToText(TShortCut ShortCut) {
  UnicodeString key = KeyText(ShortCut & 0xFF);
  // Tested before the modifiers are written, so a nameless key never yields a bare "Ctrl+".
  if (key.empty()) return key;
  UnicodeString s;
  if (ShortCut & scShift) s += u"Shift+";
  if (ShortCut & scCtrl) s += u"Ctrl+";
  if (ShortCut & scAlt) s += u"Alt+";
  return s + key;
}

TShortCut TextToShortCut(const UnicodeString& Text) {
  UnicodeString rest = Text;
  TShortCut mods = 0;
  // Passes repeat until one strips nothing, so modifiers may come in any order. "Alt+Ctrl+Del"
  // loses "Alt+" in the first pass and "Ctrl+" in the second, leaving "Del" and the result 0xC02E.
  for (;;) {
    bool found = false;
    for (const auto& [name, bit] :
         {std::pair<UnicodeString, TShortCut>{u"Shift+", scShift}, {u"Ctrl+", scCtrl}, {u"Alt+", scAlt}}) {
      // Something must remain after the prefix, so "Ctrl+" alone is kept whole and then matches no
      // key.
      if (rest.size() > name.size() && SameText(rest.substr(0, name.size()), name)) {
        mods |= bit;
        rest.erase(0, name.size());
        found = true;
      }
    }
    if (!found) break;
  }
  // Searches by making the name of each key code, which keeps this in step with KeyText. Nameless
  // keys are skipped, or an empty text would match the first of them.
  for (int key = 1; key < 256; ++key) {
    UnicodeString n = KeyText(static_cast<WORD>(key));
    if (!n.empty() && SameText(n, rest)) return static_cast<TShortCut>(key | mods);
  }
  return 0;
}
