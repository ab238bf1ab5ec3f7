// What the GUI framework asks of the popup menus: whether a menu is open,
// closing a menu that closes on any outside click, whether a control lies in
// a menu's own window, and re-applying the default menu properties. The
// popup-menu module lives above the framework, so it hands its answers in
// through SetQuickMenuQueries when it starts (and null when it stops); until
// then no menu is ever open and nothing is closed or re-applied.
//
// Every member runs on the GUI thread ([gui]).
#pragma once

class TControl;

struct TQuickMenuQueries {
  // True while a quick popup menu is open.
  bool (*IsQuickMenuOpen)() = nullptr;
  // When the open menu closes on a click anywhere outside it: closes all its
  // windows and answers true; else false.
  bool (*CloseMenuIfClickAnyOutside)() = nullptr;
  // True when Control is, or lies inside, a popup-menu window.
  bool (*IsInMenuWindow)(TControl* Control) = nullptr;
  // Applies the menu defaults again to the default menu properties, when
  // they exist (the input device type changed).
  void (*ReapplyMenuDefaults)() = nullptr;
};

// [gui] Installs the popup-menu module's answers (copied); null removes them.
void SetQuickMenuQueries(const TQuickMenuQueries* Queries);

// [gui] The queries, each false (or nothing) while no menu module answers.
bool IsQuickMenuOpen();
bool CloseMenuIfClickAnyOutside();
bool IsInQuickMenuWindow(TControl* Control);
void ReapplyQuickMenuDefaults();
