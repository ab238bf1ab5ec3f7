/*
 * Keeps the process's window classes, windows and per-thread message queues, and moves messages
 * between them. A posted message waits in the queue of the window's thread until PeekCore hands it
 * out; a sent one calls the window procedure at once on the same thread, or goes to the other
 * thread's queue while the sender blocks for the result. One lock guards classes and windows,
 * another the map of queues, and each queue has its own; where both are needed, the window lock is
 * taken before a queue's. Window procedures and hooks are called with none of these locks held, so
 * after such a call a window must be looked up again by its handle.
 */
#include "win/messages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <unordered_map>

#include "win/clock.h"
#include "win/input.h"
#include "win/internal_windows.h"
#include "win/kernel.h"
#include "win/sysparams.h"
#include "win/system_controls.h"
#include "win/windowing.h"

namespace zt::platform::detail {
namespace {

constexpr DWORD kErrorInvalidIndex = 1413;
constexpr DWORD kErrorTlwWithWsChild = 1406;
constexpr DWORD kErrorCannotFindWndClass = 1407;
constexpr DWORD kErrorInvalidThreadId = 1444;
constexpr DWORD kErrorNoAccess = 998;
constexpr UINT kQsAllPostMessage = 0x0800;
// A class with this style can be used by windows of other modules as well as by its own.
constexpr UINT kCsGlobalClass = 0x4000;
constexpr DWORD kWsChild = 0x40000000;
constexpr DWORD kWsExLayered = 0x00080000;
// Counted in UTF-16 units without the terminator: a name of 256 is accepted, one of 257 is
// refused.
constexpr std::size_t kMaxClassName = 256;

// A class name given as an atom (MAKEINTATOM) instead of a string.
bool IsIntAtom(LPCWSTR Name) { return (reinterpret_cast<std::uintptr_t>(Name) >> 16) == 0; }

// Class names compare without regard to case.
std::u16string Fold(const std::u16string& s) {
  // Only the letters a to z change, so "Button" becomes "BUTTON"; all other characters are kept as
  // they are.
  std::u16string out = s;
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

// Lock guards the members from Classes to NextHandle, QueuesLock guards only Queues, and the two
// sources are atomic so that PeekCore reads them without a lock. Windows owns its records, so a
// Window pointer may be used only while Lock is held.
struct Tables {
  std::mutex Lock;
  std::vector<std::shared_ptr<WindowClass>> Classes;
  std::unordered_map<std::u16string, ATOM> Atoms;  // folded name -> atom
  // The next atom for a class name not seen before: the first gets 0xC000, the second 0xC001.
  // Entries in Atoms are not removed when a class is unregistered, so a name registered again gets
  // its old atom back.
  ATOM NextAtom = 0xC000;
  std::unordered_map<HWND, std::unique_ptr<Window>> Windows;
  std::vector<HWND> TopLevels;          // top first
  std::uintptr_t NextHandle = 0x10000;  // the desktop's handle (GetDesktopWindow); windows get the ones above

  std::mutex QueuesLock;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> Queues;

  std::atomic<QueueSource*> Input{nullptr};
  std::atomic<QueueSource*> Paint{nullptr};
};

// Never destroyed: threads that end after main() still unregister from it.
Tables& T() {
  static Tables* t = new Tables;
  return *t;
}

void ThreadEnded(const std::shared_ptr<ThreadQueue>& Q);

// The calling thread's queue; its destructor runs when the thread ends.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> Queue;
  ~QueueHolder() {
    if (Queue) ThreadEnded(Queue);
  }
};
thread_local QueueHolder t_queue;
thread_local DWORD t_messageTime = 0;
// A depth and not a flag, because a procedure that handles a message from another thread may
// itself wait in SendMessageW and run further ones. A plain send within one thread does not raise
// it.
thread_local int t_inSendDepth = 0;
thread_local POINT t_messagePos{0, 0};
thread_local LPARAM t_messageExtra = 0;

// Calls a window procedure for a sent message, after the thread's
// WH_CALLWNDPROC hooks have seen it.
LRESULT CallSent(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // The hooks get their own copy of the message; what they write into it does not reach the
  // procedure, which is called with the original arguments.
  if (HasHook(WH_CALLWNDPROC)) {
    CWPSTRUCT cwp{lParam, wParam, Msg, Wnd};
    CallHooks(WH_CALLWNDPROC, HC_ACTION, InSendMessage() ? 1 : 0, reinterpret_cast<LPARAM>(&cwp));
  }
  return Proc ? Proc(Wnd, Msg, wParam, lParam) : 0;
}

// [WindowLock held] The class that CreateWindowExW finds for a name: the
// module's own class first, then a global class of any module.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR Name, HINSTANCE Instance, bool ExactInstance) {
  Tables& t = T();
  // Remembers the first global match while the search goes on for one with the caller's own
  // instance, which wins wherever it stands in the list. ExactInstance drops the global match, so
  // that RegisterClassW lets a module register a name that another module already holds as a
  // global class.
  std::shared_ptr<WindowClass> global;
  if (IsIntAtom(Name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(Name));
    for (auto& c : t.Classes) {
      if (c->Atom != atom) continue;
      if (c->Info.hInstance == Instance) return c;
      if (!global && (c->Info.style & kCsGlobalClass)) global = c;
    }
  } else {
    std::u16string folded = Fold(Name);
    for (auto& c : t.Classes) {
      if (Fold(c->Name) != folded) continue;
      if (c->Info.hInstance == Instance) return c;
      if (!global && (c->Info.style & kCsGlobalClass)) global = c;
    }
  }
  return ExactInstance ? nullptr : global;
}

// [WindowLock held] Adds Wnd and its descendants.
void CollectTreeLocked(HWND Wnd, std::vector<HWND>& Out) {
  Window* w = FindWindowLocked(Wnd);
  if (!w) return;
  Out.push_back(Wnd);
  for (HWND c : w->Children) CollectTreeLocked(c, Out);
}

// Turns the window and flag arguments of PeekMessageW/GetMessageW into a
// filter; false (with the last error set) for a window that does not exist.
bool BuildFilter(HWND Wnd, UINT Min, UINT Max, UINT Flags, MessageFilter& F) {
  F.Window = Wnd;
  F.Min = Min;
  F.Max = Max;
  // The upper word of the PeekMessageW flags names the kinds of message wanted, and zero stands
  // for all of them. PM_REMOVE alone is 0x0001 and leaves 0; with QS_PAINT (0x20) in the upper
  // word, only paint messages pass the later checks.
  UINT kinds = Flags >> 16;
  F.Categories = kinds ? kinds : QS_ALLINPUT;
  // The handle -1 asks for messages without a window, so there is nothing to look up and Tree
  // stays empty.
  if (Wnd && Wnd != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
    std::lock_guard lock(WindowLock());
    if (!FindWindowLocked(Wnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    // The tree is collected here because Matches runs while the queue is locked. Taking the window
    // lock there would reverse the lock order that PostMessageW uses and could deadlock.
    CollectTreeLocked(Wnd, F.Tree);
  }
  return true;
}

// Runs the messages that other threads sent to this one, oldest first.
void ProcessSent(ThreadQueue& Q) {
  for (;;) {
    std::shared_ptr<SentMessage> rec;
    {
      // One record is taken at a time and run with the queue unlocked, since the procedure may
      // post, send or pump messages on this same queue.
      std::lock_guard lock(Q.Mutex);
      if (Q.Sent.empty()) return;
      rec = Q.Sent.front();
      Q.Sent.pop_front();
    }
    ++t_inSendDepth;
    WNDPROC proc = nullptr;
    {
      // The procedure is looked up only now, because the window may have been destroyed or
      // subclassed after the message was sent. For a window that is gone the result is 0, and the
      // sender is still released below.
      std::lock_guard lock(WindowLock());
      if (Window* w = FindWindowLocked(rec->Msg.hwnd)) proc = w->Proc;
    }
    LRESULT r = proc ? CallSent(proc, rec->Msg.hwnd, rec->Msg.message, rec->Msg.wParam, rec->Msg.lParam) : 0;
    --t_inSendDepth;
    {
      // Done is set under the sender's mutex, the one SendMessageW holds while it tests Done.
      // Otherwise the change could fall between that test and the wait, and the wake-up would be
      // lost.
      std::lock_guard lock(rec->Sender->Mutex);
      rec->Result = r;
      rec->Done = true;
    }
    rec->Sender->Cv.notify_all();
  }
}

// Completes a sent message that will never be handled (its thread ended).
void Abandon(const std::shared_ptr<SentMessage>& rec) {
  {
    std::lock_guard lock(rec->Sender->Mutex);
    rec->Result = 0;
    rec->Done = true;
  }
  rec->Sender->Cv.notify_all();
}

// [WindowLock held] Takes a destroyed window out of the tables and drops
// what its queue still holds for it.
void ForgetWindowLocked(Window* w) {
  Tables& t = T();
  // A copy, since the last statement frees w and the handle is needed up to then.
  HWND h = w->Handle;
  // From here on FindWindowLocked no longer finds the handle, although the record stays in the map
  // until the end of this function.
  w->State = WindowState::Destroyed;
  WindowForgottenLocked(w);
  t.TopLevels.erase(std::remove(t.TopLevels.begin(), t.TopLevels.end(), h), t.TopLevels.end());
  // UnregisterClassW refuses a class while this count is above zero, so each window must be
  // counted down exactly once.
  if (w->Class) --w->Class->WindowCount;
  if (w->Parent) {
    if (Window* p = FindWindowLocked(w->Parent)) {
      auto& ch = p->Children;
      ch.erase(std::remove(ch.begin(), ch.end(), h), ch.end());
    }
  }
  // Windows it still owns lose their owner.
  for (auto& [hh, other] : t.Windows)
    if (other->Owner == h) other->Owner = nullptr;
  // The queue is purged while the window lock is still held. PostMessageW holds that lock too, so
  // a post either came before and is removed here, or comes later and finds no window.
  if (auto q = w->Queue.lock()) {
    std::lock_guard lock(q->Mutex);
    auto& posted = q->Posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(), [h](const MSG& m) { return m.hwnd == h; }), posted.end());
    RemoveWindowTimers(*q, h);
  }
  t.Windows.erase(h);  // frees w
}

// Runs from QueueHolder's destructor, on the ending thread. The windows go first, then the entry
// in the map of queues, and last the queue is closed and its unanswered senders are released.
void ThreadEnded(const std::shared_ptr<ThreadQueue>& Q) {
  Tables& t = T();
  RemoveThreadHooks();
  {
    // The thread's windows go without messages: nothing can run them now.
    std::lock_guard lock(t.Lock);
    // Collected before anything is removed, because ForgetWindowLocked erases from the map that
    // this loop walks. The queue is compared as well as the thread id, since the system may give
    // an id to a new thread once the old one has ended.
    std::vector<Window*> mine;
    for (auto& [h, w] : t.Windows)
      if (w->ThreadId == Q->ThreadId && w->Queue.lock() == Q) mine.push_back(w.get());
    // Links to the children are cut for the whole set first, so that no surviving child keeps the
    // handle of a parent that is about to be freed.
    for (Window* w : mine) {
      for (HWND c : w->Children)
        if (Window* cw = FindWindowLocked(c)) cw->Parent = nullptr;
      w->Children.clear();
    }
    for (Window* w : mine) ForgetWindowLocked(w);
  }
  {
    std::lock_guard lock(t.QueuesLock);
    auto it = t.Queues.find(Q->ThreadId);
    // Erased only if the entry is still this queue: a newer thread with the same id may have put
    // its own there.
    if (it != t.Queues.end() && it->second == Q) t.Queues.erase(it);
  }
  std::deque<std::shared_ptr<SentMessage>> orphans;
  {
    std::lock_guard lock(Q->Mutex);
    // Gone is set in the same locked step that takes the waiting records. A SendMessageW from
    // another thread therefore either has its record in orphans and is released below, or sees
    // Gone and returns 0; it cannot wait for a thread that has ended.
    Q->Gone = true;
    orphans.swap(Q->Sent);
    Q->Posted.clear();
    Q->Timers.clear();
  }
  for (auto& rec : orphans) Abandon(rec);
}

// Waits until something new arrives in the queue: a posted or sent message,
// a quit, new input, or a window timer falling due.
// In manual-clock mode a test's idle step may stand in for the wait, and a
// wait that nothing ends is cut short by a watchdog (WaitMessage then
// returns FALSE) so that a faulty test fails instead of hanging. Returns
// false only then.
std::atomic<bool (*)()> g_idleStep{nullptr};
constexpr auto kManualWaitWatchdog = std::chrono::seconds(10);

bool WaitForWork(ThreadQueue& Q, bool MayGiveUp) {
  std::unique_lock lock(Q.Mutex);
  for (;;) {
    // Changed holds the kinds that arrived since PeekPosted last cleared it. A message that was
    // looked at and left in the queue is no longer news and does not end the wait; without that, a
    // GetMessageW whose filter rejects a waiting message would spin.
    if (!Q.Sent.empty() || Q.Changed) return true;
    std::int64_t now = Clock::Now();
    if (SignalNewlyDueTimers(Q, now)) {
      Q.Changed |= QS_TIMER;
      return true;
    }
    std::int64_t next = NextWindowTimerDue(Q);
    if (Clock::IsManual()) {
      if (auto step = g_idleStep.load()) {
        // Unlocked for the step, which may post to this very queue and would block on the mutex.
        // The loop then starts over, because the step may have changed the clock, the timers or
        // the queue.
        lock.unlock();
        bool more = step();
        lock.lock();
        if (!more && MayGiveUp && !Q.Changed && Q.Sent.empty()) return false;
        continue;
      }
      // A timeout alone does not count as giving up: a message may arrive just as the time runs
      // out, so the queue is checked again under the lock.
      if (Q.Cv.wait_for(lock, kManualWaitWatchdog) == std::cv_status::timeout && MayGiveUp && !Q.Changed &&
          Q.Sent.empty())
        return false;
    } else if (next == INT64_MAX) {
      // No window timer will fall due, so only a notification can end this wait.
      Q.Cv.wait(lock);
    } else {
      // Clock values count units of 100 ns, hence the factor: a timer due in 10 ms is 100,000
      // units away and gives a wait of 10,000,000 ns. Waking early is harmless, since the loop
      // reads the clock again.
      Q.Cv.wait_for(lock, std::chrono::nanoseconds((next - now) * 100));
    }
  }
}

// The posted messages (and the quit request) that pass the filter; clears
// the queue's news either way.
bool PeekPosted(ThreadQueue& Q, const MessageFilter& F, bool Remove, MSG& Out) {
  std::lock_guard lock(Q.Mutex);
  Q.Changed = 0;
  if (!(F.Categories & QS_POSTMESSAGE)) return false;
  for (auto it = Q.Posted.begin(); it != Q.Posted.end(); ++it) {
    if (!F.Matches(it->hwnd) || !F.Accepts(it->message)) continue;
    Out = *it;
    if (Remove) Q.Posted.erase(it);
    t_messageTime = Out.time;
    t_messagePos = Out.pt;
    t_messageExtra = 0;
    return true;
  }
  // The quit request comes after every posted message that passes the
  // filter, and passes any filter itself.
  if (Q.QuitPending) {
    // WM_QUIT is built here from the flag and is not stored in Posted. When Remove is false the
    // flag stays set, so the next call reports the quit again.
    Out = MSG{};
    Out.message = WM_QUIT;
    // Goes through the signed type so that a negative exit code survives: -1 becomes all ones and
    // reads as -1 again when cast back to int.
    Out.wParam = static_cast<WPARAM>(static_cast<LONG_PTR>(Q.QuitCode));
    Out.time = GetTickCount();
    if (Remove) Q.QuitPending = false;
    t_messageTime = Out.time;
    return true;
  }
  return false;
}

// The order sets the priority: sent messages, posted ones, quit, input, painting, timers. Painting
// and timers are reached only when nothing earlier passes the filter, so a steady stream of posted
// messages holds them back. Sent messages are run inside this call whatever the filter says, and
// are not returned to the caller.
bool PeekCore(ThreadQueue& Q, const MessageFilter& F, bool Remove, MSG& Out) {
  ProcessSent(Q);
  if (PeekPosted(Q, F, Remove, Out)) return true;
  if (F.Categories & QS_INPUT) {
    if (QueueSource* src = T().Input.load()) {
      if (src->Next(Q, F, Remove, Out)) {
        t_messageTime = Out.time;
        return true;
      }
      // Taking input may post (a tracked window's leave message).
      if (PeekPosted(Q, F, Remove, Out)) return true;
    }
  }
  if (F.Categories & QS_PAINT) {
    if (QueueSource* src = T().Paint.load()) {
      if (src->Next(Q, F, Remove, Out)) {
        t_messageTime = Out.time;
        t_messagePos = Out.pt;
        t_messageExtra = 0;
        return true;
      }
    }
  }
  if (F.Categories & QS_TIMER) {
    std::lock_guard lock(Q.Mutex);
    if (TakeDueWindowTimer(Q, F, Remove, Clock::Now(), Out)) {
      t_messageTime = Out.time;
      t_messagePos = Out.pt;
      t_messageExtra = 0;
      return true;
    }
  }
  return false;
}

// [WindowLock held] The procedure, thread and queue of a live window.
struct Target {
  WNDPROC Proc = nullptr;
  DWORD ThreadId = 0;
  std::shared_ptr<ThreadQueue> Queue;
};
bool TargetLocked(HWND Wnd, Target& Out) {
  Window* w = FindWindowLocked(Wnd);
  if (!w) return false;
  Out.Proc = w->Proc;
  Out.ThreadId = w->ThreadId;
  Out.Queue = w->Queue.lock();
  return true;
}

// Destroys a window whose destruction has begun on its own thread; children
// may live on other threads and are told through SendMessageW.
void DestroyTree(HWND Wnd) {
  std::vector<HWND> owned;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(Wnd);
    if (!w) return;
    w->State = WindowState::Destroying;
    // Only handles are gathered here, because destroying sends messages and takes the window lock
    // again. Windows that are already Destroying are left to the call that started on them.
    for (auto& [h, other] : T().Windows)
      if (other->Owner == Wnd && other->State == WindowState::Alive) owned.push_back(h);
  }
  // Owned windows go first, wholly.
  for (HWND h : owned) DestroyTree(h);
  BeforeDestroy(Wnd);
  SendMessageW(Wnd, WM_DESTROY, 0, 0);
  // The child list is searched afresh for each child, as any handler may have added or destroyed
  // some. Marking the child under the lock makes a later DestroyWindow from its own thread return
  // at once instead of destroying it a second time.
  for (;;) {
    HWND child = nullptr;
    {
      std::lock_guard lock(WindowLock());
      Window* w = FindWindowLocked(Wnd);
      if (!w) return;
      for (HWND c : w->Children) {
        Window* cw = FindWindowLocked(c);
        if (cw && cw->State == WindowState::Alive) {
          cw->State = WindowState::Destroying;
          child = c;
          break;
        }
      }
    }
    if (!child) break;
    DestroyTree(child);
  }
  // Sent once the children are gone: a parent hears WM_DESTROY before its children do, and
  // WM_NCDESTROY after them.
  SendMessageW(Wnd, WM_NCDESTROY, 0, 0);
  std::lock_guard lock(WindowLock());
  if (Window* w = FindWindowLocked(Wnd)) ForgetWindowLocked(w);
}

}  // namespace

// Calls the window's current procedure directly on the calling thread, whichever thread owns the
// window, and passes by the WH_CALLWNDPROC hooks. SendMessageW does both of these things.
LRESULT CallWindowProcOf(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(Wnd);
    if (!w || !w->Proc) return 0;
    proc = w->Proc;
  }
  return proc(Wnd, Msg, wParam, lParam);
}

// Without a window in the filter everything matches; with -1 only messages that have no window do;
// otherwise the window must be in the collected tree, so a thread message does not match a filter
// on a window.
bool MessageFilter::Matches(HWND Wnd) const {
  if (!Window) return true;
  if (Window == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return Wnd == nullptr;
  return Wnd && std::find(Tree.begin(), Tree.end(), Wnd) != Tree.end();
}

void SetInputSource(QueueSource* Source) { T().Input.store(Source); }
void SetPaintSource(QueueSource* Source) { T().Paint.store(Source); }

std::mutex& WindowLock() { return T().Lock; }

// The pointer is good only while the window lock is held. A window in state Destroying is still
// found, which is what lets WM_DESTROY and WM_NCDESTROY reach it.
Window* FindWindowLocked(HWND Wnd) {
  if (!Wnd) return nullptr;
  auto& map = T().Windows;
  auto it = map.find(Wnd);
  if (it == map.end() || it->second->State == WindowState::Destroyed) return nullptr;
  return it->second.get();
}

// Climbs from Child through the parents, so a window counts as its own child. Owners are not
// followed; the walk ends at a window without a parent.
bool IsSelfOrChildLocked(HWND Parent, HWND Child) {
  for (Window* w = FindWindowLocked(Child); w; w = FindWindowLocked(w->Parent))
    if (w->Handle == Parent) return true;
  return false;
}

std::vector<HWND>& TopLevelsLocked() { return T().TopLevels; }

void SetLastMessagePos(POINT Pt, LPARAM ExtraInfo) {
  t_messagePos = Pt;
  t_messageExtra = ExtraInfo;
}

// Makes the queue on a thread's first call and returns the same one afterwards without a lock.
// Until then QueueOfThread does not know the thread, and PostThreadMessageW to it fails.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (t_queue.Queue) return t_queue.Queue;
  InstallQueueSources();
  auto q = std::make_shared<ThreadQueue>();
  q->ThreadId = GetCurrentThreadId();
  {
    Tables& t = T();
    std::lock_guard lock(t.QueuesLock);
    t.Queues[q->ThreadId] = q;
  }
  t_queue.Queue = q;
  return q;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD ThreadId) {
  Tables& t = T();
  std::lock_guard lock(t.QueuesLock);
  auto it = t.Queues.find(ThreadId);
  return it == t.Queues.end() ? nullptr : it->second;
}

void WakeQueue(ThreadQueue& Queue, UINT Kinds) {
  {
    std::lock_guard lock(Queue.Mutex);
    // Set under the mutex and before the notification, because WaitForWork tests Changed under
    // that mutex; a waiter then either sees the new kinds or is already waiting when the
    // notification comes.
    Queue.Changed |= Kinds;
  }
  Queue.Cv.notify_all();
}

void WakeAllQueues() {
  // The queues are copied out so that QueuesLock is not held while each one is locked. Changed is
  // left alone: a woken thread reads the clock and its timers again in WaitForWork and goes back
  // to waiting if nothing is due.
  std::vector<std::shared_ptr<ThreadQueue>> all;
  {
    Tables& t = T();
    std::lock_guard lock(t.QueuesLock);
    for (auto& [id, q] : t.Queues) all.push_back(q);
  }
  for (auto& q : all) {
    std::lock_guard lock(q->Mutex);  // a waiter between its check and its wait cannot miss this
    q->Cv.notify_all();
  }
}

}  // namespace zt::platform::detail

using namespace zt::platform::detail;
using zt::platform::Clock;

ATOM RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc || lpWndClass->cbClsExtra < 0 ||
      lpWndClass->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LPCWSTR name = lpWndClass->lpszClassName;
  std::u16string text;
  if (IsIntAtom(name)) {
    if (!name) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // A class registered by number still needs a name for GetClassNameW; it becomes "#" and the
    // decimal number, so 32770 gives "#32770".
    text = u"#";
    for (char c : std::to_string(reinterpret_cast<std::uintptr_t>(name))) text += static_cast<char16_t>(c);
  } else {
    text = name;
    if (text.empty() || text.size() > kMaxClassName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  Tables& t = T();
  std::lock_guard lock(t.Lock);
  // Compared only with classes of the same instance, so two modules may each register the same
  // name.
  if (FindClassLocked(name, lpWndClass->hInstance, true)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->Name = text;
  if (IsIntAtom(name)) {
    cls->Atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
  } else {
    std::u16string folded = Fold(text);
    auto it = t.Atoms.find(folded);
    if (it == t.Atoms.end()) it = t.Atoms.emplace(folded, t.NextAtom++).first;
    cls->Atom = it->second;
  }
  cls->Info = *lpWndClass;
  // The caller's strings may be gone after the call, so Info points to the copies held by the
  // class object. That object must not be moved or copied, or the pointers would refer to another
  // object's text.
  cls->Info.lpszClassName = cls->Name.c_str();
  if (lpWndClass->lpszMenuName && !IsIntAtom(lpWndClass->lpszMenuName)) {
    cls->MenuName = lpWndClass->lpszMenuName;
    cls->Info.lpszMenuName = cls->MenuName.c_str();
  }
  t.Classes.push_back(cls);
  return cls->Atom;
}

BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
  if (!lpClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Tables& t = T();
  std::lock_guard lock(t.Lock);
  auto cls = FindClassLocked(lpClassName, hInstance, true);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // A window that is being destroyed still counts until ForgetWindowLocked runs, so this fails
  // when called from its WM_DESTROY or WM_NCDESTROY handler.
  if (cls->WindowCount > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  t.Classes.erase(std::remove(t.Classes.begin(), t.Classes.end(), cls), t.Classes.end());
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, WNDCLASSW* lpWndClass) {
  if (!lpClassName || !lpWndClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(T().Lock);
  auto cls = FindClassLocked(lpClassName, hInstance, false);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *lpWndClass = cls->Info;
  // Hands back the caller's own pointer, which may be an atom, and not the one into the class
  // object.
  lpWndClass->lpszClassName = lpClassName;
  return TRUE;
}

int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  if (!lpClassName || nMaxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  if (!w || !w->Class) {
    lpClassName[0] = 0;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::u16string& name = w->Class->Name;
  // nMaxCount includes the terminator: "Button" with room for 4 gives "But" and returns 3.
  std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(nMaxCount - 1));
  std::copy_n(name.data(), n, lpClassName);
  lpClassName[n] = 0;
  return static_cast<int>(n);
}

// Enters the window into the tables under the lock, then sends WM_GETMINMAXINFO (where it
// applies), WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE unlocked. The handle already works during
// these messages, and a handler may destroy the window, so its record is looked up anew after
// each.
HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  if (!lpClassName) {
    SetLastError(kErrorCannotFindWndClass);
    return nullptr;
  }
  zt::platform::EnsureSystemControlClasses();
  auto queue = CurrentQueue();
  HWND handle;
  {
    Tables& t = T();
    std::lock_guard lock(t.Lock);
    auto cls = FindClassLocked(lpClassName, hInstance, false);
    if (!cls) {
      SetLastError(kErrorCannotFindWndClass);
      return nullptr;
    }
    // HWND_MESSAGE is a marker and not a window, so it is not looked up. Such a window gets
    // neither parent nor owner, stays out of TopLevels and is passed over by broadcasts.
    bool messageOnly = hWndParent == HWND_MESSAGE;
    Window* parent = nullptr;
    if (hWndParent && !messageOnly) {
      parent = FindWindowLocked(hWndParent);
      if (!parent) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    if ((dwStyle & kWsChild) && !parent && !messageOnly) {
      SetLastError(kErrorTlwWithWsChild);
      return nullptr;
    }
    auto w = std::make_unique<Window>();
    // The first window gets 0x10002, the next 0x10004. The counter does not go back when a window
    // is destroyed, so an old handle is not mistaken for a newer window.
    t.NextHandle += 2;
    handle = reinterpret_cast<HWND>(t.NextHandle);
    w->Handle = handle;
    w->Class = cls;
    w->Proc = cls->Info.lpfnWndProc;
    w->ThreadId = queue->ThreadId;
    w->Queue = queue;
    w->MessageOnly = messageOnly;
    // hWndParent has two meanings: with WS_CHILD it is the parent and hMenu carries the child's
    // id, without it the window only becomes the owner.
    if (parent && (dwStyle & kWsChild)) {
      w->Parent = hWndParent;
      w->Id = reinterpret_cast<LONG_PTR>(hMenu);
      parent->Children.insert(parent->Children.begin(), handle);
    } else if (parent) {
      w->Owner = hWndParent;
    }
    // Visibility comes with showing, after WM_CREATE.
    w->Style = dwStyle & ~WS_VISIBLE;
    w->ExStyle = dwExStyle;
    if (lpWindowName) w->Text = lpWindowName;
    w->Instance = hInstance;
    w->Extra.assign(static_cast<std::size_t>(cls->Info.cbWndExtra), 0);
    ++cls->WindowCount;
    Window* rec = w.get();
    t.Windows.emplace(handle, std::move(w));
    if (!rec->Parent && !messageOnly) {
      // A new top-level window goes on top, below the topmost ones unless it is one.
      auto& tops = t.TopLevels;
      // With A topmost and B and C plain, a new plain window goes between A and B, and a new
      // topmost one goes before A.
      auto at = tops.begin();
      if (!(dwExStyle & WS_EX_TOPMOST))
        while (at != tops.end()) {
          Window* o = FindWindowLocked(*at);
          if (!o || !(o->ExStyle & WS_EX_TOPMOST)) break;
          ++at;
        }
      tops.insert(at, handle);
    }
    InitGeometryLocked(rec, X, Y, nWidth, nHeight);
  }
  // This structure lives on the stack of this call; a procedure that wants its values later must
  // copy them while it handles the message.
  CREATESTRUCTW cs{};
  cs.lpCreateParams = lpParam;
  cs.hInstance = hInstance;
  cs.hMenu = hMenu;
  cs.hwndParent = hWndParent;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.x = X;
  cs.y = Y;
  cs.style = static_cast<LONG>(dwStyle);
  cs.lpszName = lpWindowName;
  cs.lpszClass = lpClassName;
  cs.dwExStyle = dwExStyle;
  LPARAM lp = reinterpret_cast<LPARAM>(&cs);
  auto forget = [handle] {
    std::lock_guard lock(WindowLock());
    if (Window* w = FindWindowLocked(handle)) ForgetWindowLocked(w);
  };
  if (HasHook(WH_CBT)) {
    CBT_CREATEWNDW cbt{&cs, HWND_TOP};
    // A non-zero answer refuses the window before any message was sent to it, so it is dropped
    // without WM_DESTROY or WM_NCDESTROY.
    if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(handle), reinterpret_cast<LPARAM>(&cbt))) {
      forget();
      return nullptr;
    }
  }
  {
    // A framed or top-level window learns its size limits first.
    bool wantsLimits = (dwStyle & WS_THICKFRAME) || !(dwStyle & (WS_POPUP | WS_CHILD));
    if (wantsLimits && hWndParent != HWND_MESSAGE) {
      MINMAXINFO mmi{};
      mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
      mmi.ptMaxPosition = POINT{-GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME)};
      mmi.ptMinTrackSize = POINT{0, 0};
      mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
      SendMessageW(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
      std::lock_guard lock(WindowLock());
      if (Window* w = FindWindowLocked(handle)) {
        // A width of 50 with a minimum of 120 becomes 120. The upper bound is raised to at least
        // the minimum, because std::clamp is undefined when the upper bound is the smaller one.
        int cx = std::clamp<int>(w->Rect.right - w->Rect.left, mmi.ptMinTrackSize.x,
                                 std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
        int cy = std::clamp<int>(w->Rect.bottom - w->Rect.top, mmi.ptMinTrackSize.y,
                                 std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
        w->Rect.right = w->Rect.left + cx;
        w->Rect.bottom = w->Rect.top + cy;
        w->Client = w->Rect;
        cs.cx = cx;
        cs.cy = cy;
      }
    }
  }
  if (!SendMessageW(handle, WM_NCCREATE, 0, lp)) {
    // Refused before it was created: it only hears WM_NCDESTROY.
    SendMessageW(handle, WM_NCDESTROY, 0, 0);
    forget();
    return nullptr;
  }
  {
    // The client area is what the frame leaves of the window.
    RECT r;
    {
      std::lock_guard lock(WindowLock());
      Window* w = FindWindowLocked(handle);
      if (!w) return nullptr;
      r = w->Rect;
    }
    // The procedure gets the window rectangle and shrinks it in place; FALSE says that lParam is a
    // single RECT. If the frame takes more than there is, the lines below turn the inverted result
    // into an empty client area.
    SendMessageW(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    std::lock_guard lock(WindowLock());
    if (Window* w = FindWindowLocked(handle)) {
      if (r.right < r.left) r.right = r.left;
      if (r.bottom < r.top) r.bottom = r.top;
      w->Client = r;
    }
  }
  // Only -1 refuses the window. It has been created by now, so it goes through DestroyWindow and
  // hears WM_DESTROY, unlike after a refused WM_NCCREATE.
  if (SendMessageW(handle, WM_CREATE, 0, lp) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  // The WM_CREATE handler may have destroyed the window itself and still returned 0; the second
  // check below covers the same during AfterCreate.
  if (!IsWindow(handle)) return nullptr;
  AfterCreate(handle, (dwStyle & WS_VISIBLE) != 0);
  return IsWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND hWnd) {
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->ThreadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (w->State == WindowState::Destroying) return TRUE;  // from its own WM_DESTROY
  }
  // The hook is asked only about the window named in the call; the owned windows and children that
  // DestroyTree takes along do not pass through here.
  if (HasHook(WH_CBT) && CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0)) return FALSE;
  DestroyTree(hWnd);
  return TRUE;
}

BOOL IsWindow(HWND hWnd) {
  std::lock_guard lock(WindowLock());
  return FindWindowLocked(hWnd) ? TRUE : FALSE;
}

LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_NCCREATE: return TRUE;
    case WM_APPCOMMAND: {
      // Up the chain of parents; nobody at the top answers it.
      HWND parent = nullptr;
      {
        std::lock_guard lock(WindowLock());
        if (Window* w = FindWindowLocked(hWnd)) parent = w->Parent;
      }
      return parent ? SendMessageW(parent, WM_APPCOMMAND, wParam, lParam) : 0;
    }
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_SETTEXT: {
      std::lock_guard lock(WindowLock());
      Window* w = FindWindowLocked(hWnd);
      if (!w) return FALSE;
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      w->Text = text ? text : u"";
      return TRUE;
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard lock(WindowLock());
      Window* w = FindWindowLocked(hWnd);
      return w ? static_cast<LRESULT>(w->Text.size()) : 0;
    }
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<WCHAR*>(lParam);
      if (!buf || wParam == 0) return 0;
      std::lock_guard lock(WindowLock());
      Window* w = FindWindowLocked(hWnd);
      if (!w) {
        buf[0] = 0;
        return 0;
      }
      // wParam counts the terminator, so one place is kept for it and the returned length leaves
      // it out.
      std::size_t n = std::min<std::size_t>(w->Text.size(), wParam - 1);
      std::copy_n(w->Text.data(), n, buf);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    default: return DefWindowProcMore(hWnd, Msg, wParam, lParam);
  }
}

LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->Proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->Instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->Parent ? w->Parent : w->Owner);
    case GWLP_ID: return w->Id;
    // Cast through the signed LONG, so a style with its top bit set, such as WS_POPUP, comes back
    // as a negative number.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->Style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->ExStyle));
    case GWLP_USERDATA: return w->UserData;
    default: break;
  }
  // Indexes from 0 up are byte offsets into the window's extra bytes, and the whole value must
  // fit. With 16 extra bytes and an 8-byte LONG_PTR, offsets 0 to 8 pass and 9 fails.
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) + sizeof(LONG_PTR) > w->Extra.size()) {
    SetLastError(kErrorInvalidIndex);
    return 0;
  }
  LONG_PTR v;
  // Copied byte by byte, because an offset such as 4 need not be aligned for a LONG_PTR.
  std::memcpy(&v, w->Extra.data() + nIndex, sizeof v);
  return v;
}

// Returns the previous value, and 0 on failure. As 0 can also be a true previous value and success
// leaves the last error alone, a caller who must tell them apart clears the last error first.
LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  switch (nIndex) {
    case GWLP_WNDPROC:
      if (!dwNewLong) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->Proc);
      // Takes effect from the next message, since senders copy the procedure out just before
      // calling it; a call already under way finishes in the old one.
      w->Proc = reinterpret_cast<WNDPROC>(dwNewLong);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->Instance);
      w->Instance = reinterpret_cast<HINSTANCE>(dwNewLong);
      return old;
    case GWLP_HWNDPARENT:
      // Changes the owner of a top-level window, as on the platform.
      old = reinterpret_cast<LONG_PTR>(w->Parent ? w->Parent : w->Owner);
      // A child keeps its parent here; the value passed in is ignored and the parent's handle is
      // returned.
      if (!w->Parent) w->Owner = reinterpret_cast<HWND>(dwNewLong);
      return old;
    case GWLP_ID:
      old = w->Id;
      w->Id = dwNewLong;
      return old;
    case GWL_STYLE:
      old = static_cast<LONG>(w->Style);
      w->Style = static_cast<DWORD>(dwNewLong);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(w->ExStyle);
      w->ExStyle = static_cast<DWORD>(dwNewLong);
      if ((old & kWsExLayered) && !(w->ExStyle & kWsExLayered)) {
        // A window that stops being layered forgets its layered attributes
        // and picture, as on the platform; the count of updates stays.
        const int updates = w->Layered.Updates;
        w->Layered = {};
        w->Layered.Updates = updates;
      }
      return old;
    case GWLP_USERDATA:
      old = w->UserData;
      w->UserData = dwNewLong;
      return old;
    default: break;
  }
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) + sizeof(LONG_PTR) > w->Extra.size()) {
    SetLastError(kErrorInvalidIndex);
    return 0;
  }
  std::memcpy(&old, w->Extra.data() + nIndex, sizeof old);
  std::memcpy(w->Extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
  return old;
}

DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (lpdwProcessId) *lpdwProcessId = GetCurrentProcessId();
  return w->ThreadId;
}

namespace {
// Stamps the time and cursor position of the moment of posting; these are what GetMessageTime and
// GetMessagePos report after the message has been taken out.
MSG MakeMsg(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = Wnd;
  m.message = Msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  GetCursorPos(&m.pt);
  return m;
}

// [Queue.Mutex not held] Appends a posted message; false when the thread has ended.
bool PostTo(ThreadQueue& Q, const MSG& M) {
  {
    std::lock_guard lock(Q.Mutex);
    // ThreadEnded sets Gone and clears Posted under this same mutex, so nothing can slip into a
    // queue that no thread will read again.
    if (Q.Gone) return false;
    Q.Posted.push_back(M);
    Q.Changed |= QS_POSTMESSAGE | kQsAllPostMessage;
  }
  Q.Cv.notify_all();
  return true;
}
}  // namespace

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostThreadMessageW(GetCurrentThreadId(), Msg, wParam, lParam);
  MSG m = MakeMsg(hWnd, Msg, wParam, lParam);
  // The window lock is held while the message goes in, so that a window
  // being destroyed either refuses it or purges it: none outlives it.
  std::lock_guard lock(WindowLock());
  // Every window without a parent gets its own copy with its own handle, owned and hidden ones
  // included. The result is TRUE even if no queue accepted it.
  if (hWnd == HWND_BROADCAST) {
    for (auto& [h, w] : T().Windows) {
      if (w->State == WindowState::Destroyed || w->Parent || w->MessageOnly) continue;
      if (auto q = w->Queue.lock()) {
        m.hwnd = h;
        PostTo(*q, m);
      }
    }
    return TRUE;
  }
  Window* w = FindWindowLocked(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto q = w->Queue.lock();
  if (!q || !PostTo(*q, m)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto q = QueueOfThread(idThread);
  if (!q || !PostTo(*q, MakeMsg(nullptr, Msg, wParam, lParam))) {
    SetLastError(kErrorInvalidThreadId);
    return FALSE;
  }
  return TRUE;
}

// Sending to another thread blocks without a time limit until that thread takes messages or waits
// in a send of its own. The result is also 0 when the window is unknown or its thread has ended,
// so 0 alone does not prove that the message was handled.
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Target target;
  {
    std::lock_guard lock(WindowLock());
    if (!TargetLocked(hWnd, target)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  auto me = CurrentQueue();
  if (target.ThreadId == me->ThreadId) return CallSent(target.Proc, hWnd, Msg, wParam, lParam);
  if (!target.Queue) return 0;
  // Shared by both threads, so the record stays valid for whichever of them lets go of it last.
  auto rec = std::make_shared<SentMessage>();
  rec->Msg = MakeMsg(hWnd, Msg, wParam, lParam);
  rec->Sender = me;
  {
    std::lock_guard lock(target.Queue->Mutex);
    if (target.Queue->Gone) return 0;
    target.Queue->Sent.push_back(rec);
    target.Queue->Changed |= QS_SENDMESSAGE;
  }
  target.Queue->Cv.notify_all();
  // While waiting, run what is sent to this thread, so that two threads
  // sending to each other do not block for good.
  std::unique_lock lock(me->Mutex);
  // Both conditions are tested under this thread's own mutex, which other threads also take to set
  // Done or to add to Sent. Either event therefore ends the wait below through the same condition
  // variable.
  for (;;) {
    if (rec->Done) return rec->Result;
    if (!me->Sent.empty()) {
      // ProcessSent locks this mutex itself, so it must be free here.
      lock.unlock();
      ProcessSent(*me);
      lock.lock();
      continue;
    }
    me->Cv.wait(lock);
  }
}

BOOL PeekMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) {
    SetLastError(kErrorNoAccess);
    return FALSE;
  }
  MessageFilter f;
  if (!BuildFilter(hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg, f)) return FALSE;
  if (!PeekCore(*CurrentQueue(), f, (wRemoveMsg & PM_REMOVE) != 0, *lpMsg)) return FALSE;
  // The hook gets the caller's own structure and may change the message before the caller sees it.
  if (HasHook(WH_GETMESSAGE))
    CallHooks(WH_GETMESSAGE, HC_ACTION, wRemoveMsg & PM_REMOVE, reinterpret_cast<LPARAM>(lpMsg));
  return TRUE;
}

// Gives three answers: FALSE for WM_QUIT, -1 for a null pointer or an unknown window, otherwise
// TRUE. A loop that tests only for non-zero would take -1 for a message.
BOOL GetMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(kErrorNoAccess);
    return -1;
  }
  MessageFilter f;
  if (!BuildFilter(hWnd, wMsgFilterMin, wMsgFilterMax, 0, f)) return -1;
  auto q = CurrentQueue();
  for (;;) {
    if (PeekCore(*q, f, true, *lpMsg)) {
      if (HasHook(WH_GETMESSAGE)) CallHooks(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(lpMsg));
      return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    }
    // What ends the wait need not pass the filter, so the loop looks again and, if nothing fits,
    // waits for something newer.
    WaitForWork(*q, false);
  }
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    // Only a procedure that SetTimer registered for this timer is called:
    // a posted WM_TIMER cannot make the thread jump to any address.
    auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
    bool known;
    {
      // The mutex is released before the timer procedure runs, because the procedure may set or
      // stop timers or post to this queue.
      auto q = CurrentQueue();
      std::lock_guard lock(q->Mutex);
      known = IsRegisteredTimerProc(*q, lpMsg->hwnd, lpMsg->wParam, proc);
    }
    if (known) proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
    return 0;
  }
  if (!lpMsg->hwnd) return 0;
  Target target;
  {
    std::lock_guard lock(WindowLock());
    if (!TargetLocked(lpMsg->hwnd, target)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  if (target.ThreadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (lpMsg->message == WM_PAINT) {
    {
      std::lock_guard lock(WindowLock());
      if (Window* w = FindWindowLocked(lpMsg->hwnd)) w->PaintStarted = false;
    }
    LRESULT r = target.Proc ? target.Proc(lpMsg->hwnd, WM_PAINT, lpMsg->wParam, lpMsg->lParam) : 0;
    AfterPaintDispatch(lpMsg->hwnd);
    return r;
  }
  // Called directly and not through CallSent, as the WH_CALLWNDPROC hooks are meant for sent
  // messages only.
  return target.Proc ? target.Proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam) : 0;
}

BOOL TranslateMessage(const MSG* lpMsg) { return FALSE; }

// Sets a flag instead of queuing a message, so messages already posted are still delivered first.
// A second call before the flag is taken only replaces the exit code.
void PostQuitMessage(int nExitCode) {
  auto q = CurrentQueue();
  {
    std::lock_guard lock(q->Mutex);
    q->QuitPending = true;
    q->QuitCode = nExitCode;
    q->Changed |= QS_POSTMESSAGE | kQsAllPostMessage;
  }
  q->Cv.notify_all();
}

BOOL WaitMessage() {
  auto q = CurrentQueue();
  bool woke = WaitForWork(*q, true);
  // A sent message may be what ended the wait, and its sender is blocked until it has run.
  ProcessSent(*q);
  return woke ? TRUE : FALSE;
}

DWORD GetQueueStatus(UINT flags) {
  auto q = CurrentQueue();
  UINT now = 0;
  for (QueueSource* src : {T().Input.load(), T().Paint.load()})
    if (src) now |= src->Status(*q);
  std::lock_guard lock(q->Mutex);
  if (!q->Posted.empty() || q->QuitPending) now |= QS_POSTMESSAGE | kQsAllPostMessage;
  if (!q->Sent.empty()) now |= QS_SENDMESSAGE;
  std::int64_t t = Clock::Now();
  if (HasDueWindowTimer(*q, t)) now |= QS_TIMER;
  if (SignalNewlyDueTimers(*q, t)) q->Changed |= QS_TIMER;
  // The high word tells which kinds are waiting now, the low word which of them are new. With one
  // fresh posted message and QS_POSTMESSAGE (0x0008) asked for, the first call returns 0x00080008
  // and the second 0x00080000.
  DWORD result = MAKELONG(static_cast<WORD>(q->Changed & now & flags), static_cast<WORD>(now & flags));
  // Only the kinds asked for stop being news; the others still count for WaitForWork and for the
  // next call.
  q->Changed &= ~flags;
  return result;
}

DWORD GetMessageTime() { return t_messageTime; }

// Each coordinate is cut to 16 bits, so an x of -5 is stored as 0xFFFB and the caller must read
// both halves as signed.
DWORD GetMessagePos() { return MAKELONG(static_cast<WORD>(t_messagePos.x), static_cast<WORD>(t_messagePos.y)); }

LPARAM GetMessageExtraInfo() { return t_messageExtra; }

namespace zt::testing {
// The step is used only with the manual clock. It returns true while it has more to do; once it
// returns false with nothing new in the queue, WaitMessage gives up. Null brings back the wait
// with the watchdog.
void SetIdleStep(bool (*Step)()) { g_idleStep.store(Step); }
}  // namespace zt::testing

BOOL InSendMessage() { return t_inSendDepth > 0 ? TRUE : FALSE; }
