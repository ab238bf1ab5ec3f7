// Thread hooks: per thread and kind, newest first. A chain is walked by
// sequence number, so a hook that removes itself (or others) while it runs
// can still pass the call on with its stale handle: CallNextHookEx finds the
// next older hook that is still installed.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "win/internal_windows.h"
#include "win/kernel.h"
#include "win/windowing.h"

namespace zt::platform::detail {
namespace {

struct Hook {
  HHOOK Handle = nullptr;
  int Id = 0;
  HOOKPROC Proc = nullptr;
  DWORD Thread = 0;
  std::uint64_t Seq = 0;
  bool Alive = true;
};

struct HookTable {
  std::mutex Mutex;
  std::vector<Hook> Live;                 // installed hooks
  std::unordered_map<HHOOK, Hook> Known;  // every handle ever made, for stale CallNextHookEx
  std::uint64_t NextSeq = 1;
};
HookTable& H() {
  static auto* t = new HookTable;
  return *t;
}

constexpr int kMinHook = WH_KEYBOARD;
constexpr int kMaxHook = WH_MOUSE;

// The newest live hook of (Id, Thread) older than Seq (0: any).
bool NextHook(int Id, DWORD Thread, std::uint64_t Below, Hook& Out) {
  HookTable& t = H();
  std::lock_guard lock(t.Mutex);
  const Hook* best = nullptr;
  for (const Hook& h : t.Live)
    if (h.Id == Id && h.Thread == Thread && (Below == 0 || h.Seq < Below) && (!best || h.Seq > best->Seq)) best = &h;
  if (!best) return false;
  Out = *best;
  return true;
}

}  // namespace

bool HasHook(int Id) {
  HookTable& t = H();
  DWORD me = GetCurrentThreadId();
  std::lock_guard lock(t.Mutex);
  return std::any_of(t.Live.begin(), t.Live.end(), [&](const Hook& h) { return h.Id == Id && h.Thread == me; });
}

LRESULT CallHooks(int Id, int Code, WPARAM wParam, LPARAM lParam) {
  Hook h;
  if (!NextHook(Id, GetCurrentThreadId(), 0, h)) return 0;
  return h.Proc(Code, wParam, lParam);
}

void RemoveThreadHooks() {
  HookTable& t = H();
  DWORD me = GetCurrentThreadId();
  std::lock_guard lock(t.Mutex);
  t.Live.erase(std::remove_if(t.Live.begin(), t.Live.end(), [&](const Hook& h) { return h.Thread == me; }),
               t.Live.end());
}

}  // namespace zt::platform::detail

using namespace zt::platform::detail;

HHOOK SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
  (void)hmod;
  if (!lpfn || idHook < kMinHook || idHook > kMaxHook || idHook == 6 || dwThreadId != GetCurrentThreadId()) {
    // Only thread hooks of the calling thread exist here.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HookTable& t = H();
  std::lock_guard lock(t.Mutex);
  Hook h;
  h.Seq = t.NextSeq++;
  h.Handle = reinterpret_cast<HHOOK>(static_cast<std::uintptr_t>(0x480000 + h.Seq * 4));
  h.Id = idHook;
  h.Proc = lpfn;
  h.Thread = dwThreadId;
  t.Live.push_back(h);
  t.Known[h.Handle] = h;
  return h.Handle;
}

BOOL UnhookWindowsHookEx(HHOOK hhk) {
  HookTable& t = H();
  std::lock_guard lock(t.Mutex);
  auto it = std::find_if(t.Live.begin(), t.Live.end(), [&](const Hook& h) { return h.Handle == hhk; });
  if (it == t.Live.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  t.Live.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  Hook self;
  {
    HookTable& t = H();
    std::lock_guard lock(t.Mutex);
    auto it = t.Known.find(hhk);
    if (it == t.Known.end()) return 0;
    self = it->second;
  }
  Hook next;
  if (!NextHook(self.Id, self.Thread, self.Seq, next)) return 0;
  return next.Proc(nCode, wParam, lParam);
}
