// What the popup-menu tests share: a script that the menu's loop runs one
// step at a time whenever it would wait (the platform's idle step, on the
// manual clock), a menu fixture with a small standard tree, a form that logs
// the mouse messages it gets, and points of items on the screen.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/menu_window.h"
#include "controls/quick_menus.h"
#include "graphics/gui_settings.h"
#include "gui/menu_queries.h"
#include "vcl/forms.h"
#include "win/clock.h"
#include "win/input.h"
#include "win/messages.h"
#include "win/sysparams.h"
#include "win/testing_input.h"
#include "win/windowing.h"

namespace zt::test {

// The steps the loop runs while it waits, first in, first out. A step
// usually injects input or steps the clock; the loop handles what that
// caused before it asks for the next one. When none is left the wait fails
// and the menu closes, so a test never hangs.
class MenuScript {
 public:
  static std::deque<std::function<void()>>& Steps() {
    static std::deque<std::function<void()>> steps;
    return steps;
  }
  static bool Step() {
    auto& s = Steps();
    if (s.empty()) return false;
    std::function<void()> f = std::move(s.front());
    s.pop_front();
    f();
    return true;
  }
  static void Then(std::function<void()> F) { Steps().push_back(std::move(F)); }
  static std::size_t Left() { return Steps().size(); }
};

inline void PumpAll() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// The middle of Item on the screen, in the level window of Menu that shows it.
inline POINT ItemMiddle(TQuickPopupMenu* Menu, TMenuItem* Item) {
  TQuickPopupMenuWindow* w = FindMenuWindow(Menu, Item, true);
  EXPECT_NE(w, nullptr);
  if (!w) return POINT{0, 0};
  const RECT r = w->ItemScreenRect(Item);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A plain form that logs the mouse messages its window gets.
class TLogForm : public TForm {
 public:
  explicit TLogForm(TComponent* AOwner) : TForm(AOwner) {}
  void WndProc(TMessage& Message) override {
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST)
      Log.push_back({Message.Msg, Message.WParam, Message.LParam});
    TForm::WndProc(Message);
  }
  struct TEntry {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
  };
  std::vector<TEntry> Log;
  std::vector<UINT> Messages() const {
    std::vector<UINT> m;
    for (const TEntry& e : Log) m.push_back(e.Msg);
    return m;
  }
  // [test] A borderless one at (X, Y) of W x H, not shown yet.
  static TLogForm* Make(int X, int Y, int W, int H) {
    TLogForm* f = TObject::Make<TLogForm>(nullptr);
    f->SetBorderStyle(bsNone);
    f->SetBounds(X, Y, W, H);
    return f;
  }
};

// Forms, the manual clock, a 1024 x 768 screen and the script around each
// test; a menu "&Open", "Sub" (a, b), a separator, a disabled item, "&Quit",
// whose leaves count their clicks.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitForms();
    zt::platform::Clock::SetManual(true);
    zt::platform::ResetInputState();
    zt::platform::SetScreenSize(1024, 768);
    zt::testing::SetIdleStep(&MenuScript::Step);
    MenuScript::Steps().clear();
    // The window that has the keyboard while the menu is open.
    Host = TLogForm::Make(0, 0, 60, 60);
    Host->Show();
    Menu = TQuickPopupMenu::Create(nullptr);
    Open = Item(Menu->Items(), u"&Open");
    Sub = Item(Menu->Items(), u"Sub");
    Sub->OnClick = TNotifyEvent{};  // runs when the submenu opens
    SubA = Item(Sub, u"a");
    SubB = Item(Sub, u"b");
    Item(Menu->Items(), u"-");
    Disabled = Item(Menu->Items(), u"Disabled");
    Disabled->SetEnabled(false);
    Quit = Item(Menu->Items(), u"&Quit");
  }
  void TearDown() override {
    MenuScript::Steps().clear();
    if (Menu) Menu->Free();
    FreeMenuFlyOuts();  // what the test chose may still be fading
    Host->Free();
    PumpAll();
    zt::testing::SetIdleStep(nullptr);
    zt::testing::ClearPendingInput();
    zt::platform::ResetSystemParameters();
    zt::platform::ResetInputState();
    zt::platform::Clock::SetManual(false);
    DoneForms();
  }

  TQuickMenuItem* Item(TMenuItem* Parent, const char16_t* Caption) {
    auto* i = static_cast<TQuickMenuItem*>(AddQuickMenuItem(Parent, -1, Caption, TNotifyEvent{}));
    i->OnClick = TNotifyEvent::Bind<&MenuTest::Clicked>(this);
    return i;
  }
  // The level window showing Item's children, and the top one.
  TQuickPopupMenuWindow* Level(int Index) const {
    return Index < Menu->LevelWindows.Count ? Menu->LevelWindow(Index) : nullptr;
  }
  int Levels() const { return Menu->LevelWindows.Count; }
  TMenuItem* Hot(int L = -1) const {
    TQuickPopupMenuWindow* w = L < 0 ? Menu->TopWindow() : Level(L);
    return w ? w->HotItem : nullptr;
  }
  // The middle of an item on the screen.
  POINT At(TMenuItem* I) const { return ItemMiddle(Menu, I); }
  static void Key(int VKey) {
    zt::testing::KeyDown(VKey);
    zt::testing::KeyUp(VKey);
  }
  static void Wait(int Ms) { zt::platform::Clock::AdvanceMs(Ms); }
  // After the loop: the commands it posted run; the one item chosen, or
  // null when none or several were.
  TMenuItem* ChosenAfterLoop() {
    PumpAll();
    return Chosen.size() == 1 ? Chosen[0] : nullptr;
  }

 public:
  void Throw(TObject*) { throw std::runtime_error("the handler failed"); }
  void Clicked(TObject* Sender) {
    Chosen.push_back(static_cast<TMenuItem*>(Sender));
    OpenWhenChosen.push_back(IsQuickMenuOpen());
  }

 protected:
  TLogForm* Host = nullptr;
  TQuickPopupMenu* Menu = nullptr;
  TQuickMenuItem *Open = nullptr, *Sub = nullptr, *SubA = nullptr, *SubB = nullptr, *Disabled = nullptr,
                 *Quit = nullptr;
  std::vector<TMenuItem*> Chosen;
  std::vector<bool> OpenWhenChosen;
};

}  // namespace zt::test
