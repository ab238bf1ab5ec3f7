/*
 * Forwards menu questions through one table of function pointers, testing each pointer before its
 * call.
 */
#include "gui/menu_queries.h"

#include "runtime/gui_thread.h"

namespace {
TQuickMenuQueries g_queries;
}  // namespace

void SetQuickMenuQueries(const TQuickMenuQueries* Queries) {
  ZT_ASSERT_GUI();
  // Replaces the whole table, so an entry left null also drops the earlier callback.
  g_queries = Queries ? *Queries : TQuickMenuQueries{};
}

bool IsQuickMenuOpen() {
  ZT_ASSERT_GUI();
  return g_queries.IsQuickMenuOpen && g_queries.IsQuickMenuOpen();
}

bool CloseMenuIfClickAnyOutside() {
  ZT_ASSERT_GUI();
  return g_queries.CloseMenuIfClickAnyOutside && g_queries.CloseMenuIfClickAnyOutside();
}

bool IsInQuickMenuWindow(TControl* Control) {
  ZT_ASSERT_GUI();
  // A null Control answers false and never reaches the callback.
  return Control && g_queries.IsInMenuWindow && g_queries.IsInMenuWindow(Control);
}

void ReapplyQuickMenuDefaults() {
  ZT_ASSERT_GUI();
  if (g_queries.ReapplyMenuDefaults) g_queries.ReapplyMenuDefaults();
}
