#include "vcl/menus.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "win/kernel.h"
#include "win/messages.h"

namespace {

// Command ids are 16-bit and unique among the live items of the process;
// 0 is never used. A freed id is taken again only after every other.
std::vector<bool>& CommandPool() {
  static std::vector<bool> pool(65536, false);
  return pool;
}
int g_nextCommand = 1;
int g_usedCommands = 0;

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
  if (g_popupWindow && IsWindow(g_popupWindow)) return g_popupWindow;
  if (!g_popupClassRegistered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PopupListProc;
    wc.lpszClassName = PopupClassName();
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    g_popupClassRegistered = true;
  }
  g_popupWindow = CreateWindowExW(0, PopupClassName(), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  return g_popupWindow;
}

void FreePopupList() {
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

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item || Item == this) return;
  for (TMenuItem* p = this; p; p = p->FParent)
    if (p == Item) return;  // an item cannot hold its own ancestor
  if (Item->FParent) Item->FParent->Remove(Item);
  Index = std::clamp(Index, 0, Count());
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
}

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

void TMenuItem::Clear() {
  while (!FItems.empty()) Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TMenuItem* TMenuItem::Find(WORD ACommand) {
  if (ACommand == 0) return nullptr;
  if (FCommand == ACommand) return this;
  for (TMenuItem* c : FItems)
    if (TMenuItem* f = c->Find(ACommand)) return f;
  return nullptr;
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* root = this;
  while (root->FParent) root = root->FParent;
  return root->FMenu;
}

void TMenuItem::SetChecked(bool Value) {
  FChecked = Value;
  if (Value && FRadioItem && FParent)
    for (TMenuItem* s : FParent->FItems)
      if (s != this && s->FRadioItem && s->FGroupIndex == FGroupIndex) s->FChecked = false;
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  if (FAutoCheck) SetChecked(!FChecked);
  if (OnClick) OnClick(this);
}

void TMenuItem::SetParentComponent(TComponent* AParent) {
  if (auto* item = dynamic_cast<TMenuItem*>(AParent))
    item->Add(this);
  else if (auto* menu = dynamic_cast<TMenu*>(AParent))
    menu->Items()->Add(this);
}

TComponent* TMenuItem::GetParentComponent() const {
  if (FParent && FParent->FMenu) return FParent->FMenu;
  return FParent;
}

// ---------------------------------------------------------------------------
// TMenu, TPopupMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(TMenuItem::Create(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() {
  if (FItems) {
    FItems->FMenu = nullptr;
    FItems->Free();
    FItems = nullptr;
  }
}

void TMenu::BeforeDestruction() {
  TComponent::BeforeDestruction();
  if (FItems) {
    FItems->FMenu = nullptr;
    FItems->Free();
    FItems = nullptr;
  }
}

bool TMenu::DispatchCommand(WORD ACommand) {
  TMenuItem* item = FItems ? FItems->Find(ACommand) : nullptr;
  if (!item) return false;
  item->Click();
  return true;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) { PopupMenus().push_back(this); }

TPopupMenu::~TPopupMenu() {
  auto& list = PopupMenus();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TPopupMenu::DoPopup(TObject* Sender) {
  if (OnPopup) OnPopup(Sender);
}

void TPopupMenu::Popup(int X, int Y) {
  FPopupPoint = POINT{X, Y};
  DoPopup(this);
  if (!g_popupHook) return;
  TMenuItem* chosen = g_popupHook(this);
  if (!chosen || !chosen->Enabled() || chosen->Count() > 0 || chosen->GetParentMenu() != this) return;
  if (HWND h = zt::vcl::PopupListWindow()) PostMessageW(h, WM_COMMAND, chosen->Command(), 0);
}
