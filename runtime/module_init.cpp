/*
 * Runs module steps in order and keeps a stack of those that succeeded, which both a failed start
 * and FinalizeModules unwind from the top. The first start on an empty stack also records its
 * thread as the GUI thread, and emptying the stack forgets it. The stack holds pointers into the
 * caller's table, so that table must outlive the finalization.
 */
#include "runtime/module_init.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/gui_thread.h"
#include "win/kernel.h"
#include "win/testing.h"

HINSTANCE HInstance = nullptr;

namespace {
// Steps initialized so far, in order.
std::vector<const TModuleStep*> g_initialized;
// The thread that started the first of them; none while no step runs.
std::atomic<std::thread::id> g_guiThread{};

void ForgetGuiThreadWhenNoneRuns() {
  if (g_initialized.empty()) g_guiThread.store(std::thread::id());
}
}  // namespace

bool IsGuiThread() {
  // With no thread recorded, every caller counts as the GUI thread.
  const std::thread::id gui = g_guiThread.load();
  return gui == std::thread::id() || gui == std::this_thread::get_id();
}

bool InitializeModules(std::span<const TModuleStep> Steps) {
  if (g_initialized.empty()) g_guiThread.store(std::this_thread::get_id());
  std::size_t first = g_initialized.size();
  for (const TModuleStep& step : Steps) {
    zt::testing::RecordModuleStep(step.Name, true);
    bool ok = !zt::testing::ShouldFailModuleStep(step.Name) && (!step.Init || step.Init());
    if (!ok) {
      zt::platform::AddLoadFailureReason(std::string("module ") + step.Name + " failed to initialize");
      // Only steps of this call are undone; those of earlier calls stay. The failing step's own
      // Fini is not run.
      while (g_initialized.size() > first) {
        const TModuleStep* done = g_initialized.back();
        g_initialized.pop_back();
        zt::testing::RecordModuleStep(done->Name, false);
        if (done->Fini) done->Fini();
      }
      ForgetGuiThreadWhenNoneRuns();
      return false;
    }
    g_initialized.push_back(&step);
  }
  return true;
}

void FinalizeModules() {
  while (!g_initialized.empty()) {
    const TModuleStep* step = g_initialized.back();
    g_initialized.pop_back();
    zt::testing::RecordModuleStep(step->Name, false);
    if (step->Fini) step->Fini();
  }
  ForgetGuiThreadWhenNoneRuns();
}
