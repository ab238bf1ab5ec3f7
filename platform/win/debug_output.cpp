// Debugger output. There is no debugger to receive it: the messages are kept
// for tests (win/testing.h) and written to stderr when ZT_DEBUG is set. Only
// the latest messages are kept, so a long session does not grow without end.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "win/internal_kernel.h"
#include "win/kernel.h"
#include "win/testing.h"

namespace {

constexpr std::size_t kKeptMessages = 10000;

std::mutex g_debugLock;
std::deque<std::string>& Messages() {
  static auto* messages = new std::deque<std::string>;
  return *messages;
}

void Emit(std::string text) {
  static const bool toStderr = std::getenv("ZT_DEBUG") != nullptr;
  if (toStderr) {
    std::fprintf(stderr, "%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
  }
  std::lock_guard lock(g_debugLock);
  auto& m = Messages();
  if (m.size() >= kKeptMessages) m.pop_front();
  m.push_back(std::move(text));
}

}  // namespace

void OutputDebugStringW(LPCWSTR lpOutputString) {
  Emit(zt::platform::internal::Utf16ToUtf8(zt::platform::internal::View(lpOutputString)));
}

void OutputDebugStringA(LPCSTR lpOutputString) {
  Emit(zt::platform::internal::Utf16ToUtf8(zt::platform::internal::AnsiToUtf16(lpOutputString ? lpOutputString : "")));
}

namespace zt::testing {

std::vector<std::string> DebugOutput() {
  std::lock_guard lock(g_debugLock);
  const auto& m = Messages();
  return {m.begin(), m.end()};
}

void ClearDebugOutput() {
  std::lock_guard lock(g_debugLock);
  Messages().clear();
}

}  // namespace zt::testing
