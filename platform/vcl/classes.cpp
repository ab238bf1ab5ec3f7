/*
 * Keeps a tree of components that own and free one another, and hands calls from worker threads to
 * one main thread. The destructor undoes ownership and the two-way free-notification links,
 * telling the components concerned through Notification. Thread calls share one mutex-guarded
 * queue: Synchronize and Queue append to it and wake the main thread, and CheckSynchronize takes
 * the calls out and runs them there. Until SetMainThread has run, CheckSynchronize returns false
 * and queued calls are not run.
 */
#include "vcl/classes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "win/kernel.h"
#include "win/messages.h"

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  // Links run both ways, so the back link goes before the partner is told; otherwise the partner
  // would keep a pointer to a destroyed component.
  for (TComponent* c : FFreeNotifies) {
    auto& back = c->FFreeNotifies;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    c->Notification(this, TOperation::opRemove);
  }
  FFreeNotifies.clear();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::BeforeDestruction() { FComponentState.Include(TComponentStateFlag::csDestroying); }

TComponent* TComponent::FindComponent(const UnicodeString& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (c->FName == AName) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  // A component has one owner at a time: moving it first tells the old owner and siblings that it
  // left.
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  for (TComponent* c : FComponents)
    if (c != AComponent) c->Notification(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it == FComponents.end()) return;
  FComponents.erase(it);
  AComponent->FOwner = nullptr;
  Notification(AComponent, TOperation::opRemove);
  for (TComponent* c : FComponents) c->Notification(AComponent, TOperation::opRemove);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    c->Free();  // the destructor removes it from this list
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // One check covers both directions, since links are made and removed in pairs; a repeated
  // request adds nothing.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(AComponent);
    AComponent->FFreeNotifies.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent), FFreeNotifies.end());
  if (AComponent) {
    auto& back = AComponent->FFreeNotifies;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
  }
}

void TComponent::SetDesigning(bool Value) {
  if (Value)
    FComponentState.Include(TComponentStateFlag::csDesigning);
  else
    FComponentState.Exclude(TComponentStateFlag::csDesigning);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {}

// ---------------------------------------------------------------------------
// Calls into the main thread

namespace {

struct SyncCall {
  TThreadMethod Method;
  bool Done = false;
  bool Waited = false;  // a Synchronize waits for it
  std::exception_ptr Error;
};

struct SyncQueue {
  std::mutex Mutex;
  std::condition_variable Cv;  // a call was queued, or one was done
  std::deque<std::shared_ptr<SyncCall>> Calls;
};
SyncQueue& Sync() {
  // Never deleted, so the queue stays usable while static objects are destroyed at exit.
  static auto* q = new SyncQueue;
  return *q;
}
std::atomic<DWORD> g_mainThread{0};

void WakeMainThread() {
  if (DWORD id = g_mainThread.load()) PostThreadMessageW(id, WM_NULL, 0, 0);
}

std::shared_ptr<SyncCall> Enqueue(TThreadMethod Method, bool Waited) {
  auto call = std::make_shared<SyncCall>();
  call->Method = Method;
  call->Waited = Waited;
  {
    SyncQueue& q = Sync();
    std::lock_guard lock(q.Mutex);
    q.Calls.push_back(call);
  }
  Sync().Cv.notify_all();
  WakeMainThread();
  return call;
}

}  // namespace

DWORD MainThreadID() { return g_mainThread.load(); }

void SetMainThread() {
  DWORD expected = 0;
  g_mainThread.compare_exchange_strong(expected, GetCurrentThreadId());
}

void TThread::Synchronize(TThreadMethod Method) {
  if (!Method) return;
  // Waiting here would deadlock, because only this thread runs the queue.
  if (GetCurrentThreadId() == MainThreadID()) {
    Method();
    return;
  }
  auto call = Enqueue(Method, true);
  SyncQueue& q = Sync();
  std::unique_lock lock(q.Mutex);
  // The condition variable also signals newly queued calls, so the wait tests this call's own
  // Done. The shared pointer keeps the call alive after the main thread drops it.
  q.Cv.wait(lock, [&] { return call->Done; });
  if (call->Error) std::rethrow_exception(call->Error);
}

void TThread::Queue(TThreadMethod Method) {
  if (!Method) return;
  if (GetCurrentThreadId() == MainThreadID()) {
    Method();
    return;
  }
  Enqueue(Method, false);
}

// Dropped calls are marked done with no Error, so a waiting Synchronize returns normally although
// its method did not run.
void TThread::RemoveQueuedEvents(const void* Obj) {
  SyncQueue& q = Sync();
  {
    std::lock_guard lock(q.Mutex);
    for (auto it = q.Calls.begin(); it != q.Calls.end();) {
      if ((*it)->Method.IsOf(Obj)) {
        (*it)->Done = true;
        it = q.Calls.erase(it);
      } else {
        ++it;
      }
    }
  }
  q.Cv.notify_all();
}

bool CheckSynchronize(int Timeout) {
  if (MainThreadID() == 0 || GetCurrentThreadId() != MainThreadID()) return false;
  SyncQueue& q = Sync();
  std::deque<std::shared_ptr<SyncCall>> calls;
  {
    std::unique_lock lock(q.Mutex);
    if (q.Calls.empty() && Timeout > 0)
      q.Cv.wait_for(lock, std::chrono::milliseconds(Timeout), [&] { return !q.Calls.empty(); });
    // Takes the whole batch so that methods run without the lock and workers can go on queueing;
    // their new calls wait for a later check.
    calls.swap(q.Calls);
  }
  if (calls.empty()) return false;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SyncCall& c = *calls[i];
    try {
      c.Method();
    } catch (...) {
      if (!c.Waited) {
        // Nobody waits for it: the error belongs to this thread. The calls
        // not run yet go back to the front of the queue.
        std::lock_guard lock(q.Mutex);
        // Pushed last to first to keep their order: with four calls and a throw at i = 1, calls[3]
        // and then calls[2] go in front, so calls[2] runs next.
        for (std::size_t j = calls.size(); j > i + 1; --j) q.Calls.push_front(calls[j - 1]);
        c.Done = true;
        q.Cv.notify_all();
        throw;
      }
      c.Error = std::current_exception();
    }
    {
      // Without the mutex a waiter could test Done, miss the notify and sleep on. Error is stored
      // before this, so a waiter that sees Done sees it too.
      std::lock_guard lock(q.Mutex);
      c.Done = true;
    }
    q.Cv.notify_all();
  }
  return true;
}
