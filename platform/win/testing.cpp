/*
 * Holds a mutex-guarded log of module steps beside the name of one step to fail. That name stays
 * set until FailModuleStep replaces it, and clearing the log does not reset it.
 */
#include "win/testing.h"

#include <mutex>

namespace zt::testing {
namespace {
std::mutex g_mutex;
std::vector<std::string> g_steps;
std::string g_fail;
}  // namespace

void RecordModuleStep(const char* Step, bool Init) {
  std::lock_guard lock(g_mutex);
  g_steps.push_back(std::string(Init ? "+" : "-") + Step);
}

std::vector<std::string> ModuleStepLog() {
  std::lock_guard lock(g_mutex);
  return g_steps;
}

void ClearModuleStepLog() {
  std::lock_guard lock(g_mutex);
  g_steps.clear();
}

void FailModuleStep(const std::string& Step) {
  std::lock_guard lock(g_mutex);
  g_fail = Step;
}

bool ShouldFailModuleStep(const char* Step) {
  std::lock_guard lock(g_mutex);
  return !g_fail.empty() && g_fail == Step;
}

}  // namespace zt::testing
