// A queue that carries small items from the threads that produce them to one
// consumer (the render thread), holding any burst, without the consumer ever
// waiting, allocating or freeing.
//
// Items live in segments of SegmentItems slots, chained in order. A push
// writes its item into the tail segment and then publishes it by moving the
// segment's commit count (reserve, then commit), so the consumer never sees
// half an item. Producers are serialised among themselves by a mutex that the
// consumer never takes. A full tail segment gets a successor: one the
// consumer has finished with (it hands those back on a lock-free list), or a
// new one. So memory grows to the largest backlog and is then reused; it is
// given back with the queue.
//
// If no segment can be had (memory has run out), the queue still takes what
// must not be lost: it goes on in a reserve segment kept for this, into which
// only items with a vital key go, each key at most once until memory comes
// back (a repeated note-off for a key adds nothing while the note-ons in
// between are refused). Every item refused is counted as dropped. VitalKeys
// keys fit in one segment, so the reserve never overflows.
//
// Threads: Push on any thread but the consumer's (the render thread); Front
// and Pop on the consumer's only; Drops on any.
#pragma once

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

template <typename T, std::size_t SegmentItems = 4096, std::size_t VitalKeys = 0>
class TEventQueue {
  static_assert(std::is_trivially_copyable_v<T>, "items are copied as bytes");
  static_assert(SegmentItems >= 1 && VitalKeys <= SegmentItems, "the vital keys must fit in one segment");

 public:
  // Where segments come from: null on failure. Tests pass one that fails.
  using TAllocate = void* (*)(std::size_t Bytes);

  // [any] An empty queue with its first segment and its reserve; without
  // them (no memory) every push is dropped.
  explicit TEventQueue(TAllocate Allocate = nullptr) : FAllocate(Allocate ? Allocate : &DefaultAllocate) {
    FHead = FTail = NewSegment();
    FReserve = NewSegment();
    if (!FReserve) {
      FreeSegment(FHead);
      FHead = FTail = nullptr;
    }
  }
  ~TEventQueue() {
    for (TSegment* s = FHead; s;) FreeSegment(std::exchange(s, s->Next.load(std::memory_order_relaxed)));
    for (TSegment* s = FRetired.load(); s;) FreeSegment(std::exchange(s, s->NextFree));
    for (TSegment* s = FSpare; s;) FreeSegment(std::exchange(s, s->NextFree));
    FreeSegment(FReserve);
  }
  TEventQueue(const TEventQueue&) = delete;
  TEventQueue& operator=(const TEventQueue&) = delete;

  // [any] Appends Item (not on the consumer's thread: it may allocate). VitalKey is -1 for an ordinary item,
  // or 0..VitalKeys-1 for one that must get through when memory runs out.
  // False (and one more drop counted) when the item was refused.
  bool Push(const T& Item, int VitalKey = -1) {
    std::lock_guard<std::mutex> producers(FProducers);
    if (!FTail) return Dropped();
    const bool vital = VitalKey >= 0 && static_cast<std::size_t>(VitalKey) < VitalKeys;
    if (FShort && (FReserve = TakeSegment())) FShort = false;  // memory is back
    if (FShort && (!vital || FKept.test(static_cast<std::size_t>(VitalKey)))) return Dropped();
    std::size_t n = FTail->Committed.load(std::memory_order_relaxed);
    if (n == SegmentItems) {
      TSegment* next = FShort ? nullptr : TakeSegment();
      if (!next) {
        // Out of memory: the reserve takes the vital items from here on.
        if (FShort || !FReserve) return Dropped();
        FShort = true;
        FKept.reset();
        next = std::exchange(FReserve, nullptr);
      }
      Link(next);
      n = 0;
      if (FShort && !vital) return Dropped();
    }
    if (FShort) FKept.set(static_cast<std::size_t>(VitalKey));
    FTail->Items[n] = Item;
    FTail->Committed.store(n + 1, std::memory_order_release);  // commit
    return true;
  }

  // [audio] The oldest committed item, or null when there is none.
  const T* Front() {
    if (!FHead) return nullptr;
    for (;;) {
      std::size_t n = FHead->Committed.load(std::memory_order_acquire);
      if (FRead < n) return &FHead->Items[FRead];
      if (FRead < SegmentItems) return nullptr;
      TSegment* next = FHead->Next.load(std::memory_order_acquire);
      if (!next) return nullptr;
      // The segment is read to its end: hand it back to the producers.
      TSegment* done = FHead;
      FHead = next;
      FRead = 0;
      done->NextFree = FRetired.load(std::memory_order_relaxed);
      while (
          !FRetired.compare_exchange_weak(done->NextFree, done, std::memory_order_release, std::memory_order_relaxed)) {
      }
    }
  }
  // [audio] Removes the item Front gave.
  void Pop() { ++FRead; }
  // [audio] Takes the oldest committed item; false when there is none.
  bool Pop(T& Item) {
    const T* front = Front();
    if (!front) return false;
    Item = *front;
    Pop();
    return true;
  }

  // [any] Items refused since the queue was made.
  std::uint64_t Drops() const { return FDrops.load(std::memory_order_relaxed); }

 private:
  struct TSegment {
    std::atomic<std::size_t> Committed{0};
    std::atomic<TSegment*> Next{nullptr};
    TSegment* NextFree = nullptr;
    T Items[SegmentItems];
  };
  static void* DefaultAllocate(std::size_t Bytes) { return ::operator new(Bytes, std::nothrow); }

  bool Dropped() {
    FDrops.fetch_add(1, std::memory_order_relaxed);
    return false;
  }

  TSegment* NewSegment() {
    void* p = FAllocate(sizeof(TSegment));
    return p ? new (p) TSegment() : nullptr;
  }
  static void FreeSegment(TSegment* S) {
    if (!S) return;
    S->~TSegment();
    ::operator delete(S);
  }
  TSegment* ReadyForReuse(TSegment* S) {
    S->Committed.store(0, std::memory_order_relaxed);
    S->Next.store(nullptr, std::memory_order_relaxed);
    S->NextFree = nullptr;
    return S;
  }

  // With FProducers held: a segment the consumer has finished with, or a new one.
  TSegment* TakeSegment() {
    if (!FSpare) FSpare = FRetired.exchange(nullptr, std::memory_order_acquire);
    if (!FSpare) return NewSegment();
    TSegment* s = FSpare;
    FSpare = s->NextFree;
    return ReadyForReuse(s);
  }
  void Link(TSegment* Next) {
    FTail->Next.store(Next, std::memory_order_release);
    FTail = Next;
  }

  TAllocate FAllocate;
  // Producer side (FProducers).
  std::mutex FProducers;
  TSegment* FTail = nullptr;
  TSegment* FReserve = nullptr;
  TSegment* FSpare = nullptr;
  bool FShort = false;  // memory ran out: vital items only, each key once
  std::bitset<VitalKeys == 0 ? 1 : VitalKeys> FKept;
  // Consumer side.
  TSegment* FHead = nullptr;
  std::size_t FRead = 0;
  // Segments the consumer has finished with, for the producers to reuse.
  alignas(64) std::atomic<TSegment*> FRetired{nullptr};
  std::atomic<std::uint64_t> FDrops{0};
};
