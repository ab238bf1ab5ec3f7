/*
 * Holds one thread id in an atomic, so any thread may compare itself with it during a change.
 */
#include "gui/gui_thread.h"

#include <atomic>
#include <thread>

namespace zt::gui {
namespace {
std::atomic<std::thread::id> g_guiThread{};
}  // namespace

void SetGuiThread() { g_guiThread.store(std::this_thread::get_id()); }
void ClearGuiThread() { g_guiThread.store(std::thread::id{}); }

bool OnGuiThread() {
  // Loaded once, so both tests see the same id.
  const std::thread::id gui = g_guiThread.load();
  return gui == std::thread::id{} || gui == std::this_thread::get_id();
}

}  // namespace zt::gui
