// Hands the instance's synthesizer record from the thread that (re)creates it
// to the threads that use it (render and MIDI input), so that no reader ever
// sees a record after it was freed, and the render thread never waits.
//
// Readers announce themselves in one of two epoch counters before they load
// the pointer. The owner exchanges the pointer, flips the epoch and waits
// until the counter of the old epoch drains; readers that arrive after the
// flip count in the new epoch and can only load the new pointer, so the wait
// ends as soon as the readers already inside leave, however busy the other
// threads are. Only the owner waits; a reader that meets a flip in progress
// either gives up at once (TryRead, the render path: it passes its input
// through for that block) or tries again (Read, MIDI input).
//
// Threads: Exchange and Current on the owner (GUI) thread only; TryRead and
// Read on any thread, the owner's included.
#pragma once

#include <atomic>
#include <thread>
#include <utility>

template <typename T>
class TRecordExchange {
 public:
  // A reader's hold on the record; the record stays alive while it exists.
  class TReadGuard {
   public:
    TReadGuard() = default;
    TReadGuard(const TReadGuard&) = delete;
    TReadGuard& operator=(const TReadGuard&) = delete;
    TReadGuard(TReadGuard&& O) noexcept : FCounter(std::exchange(O.FCounter, nullptr)), FRecord(O.FRecord) {}
    TReadGuard& operator=(TReadGuard&& O) noexcept {
      if (this != &O) {
        Release();
        FCounter = std::exchange(O.FCounter, nullptr);
        FRecord = O.FRecord;
      }
      return *this;
    }
    ~TReadGuard() { Release(); }
    // The record (null: none is open, or the guard was not taken).
    T* Get() const { return FRecord; }
    // Whether the guard was taken (the record, possibly null, is current).
    bool Held() const { return FCounter != nullptr; }

   private:
    friend class TRecordExchange;
    void Release() {
      if (FCounter) FCounter->fetch_sub(1);
      FCounter = nullptr;
    }
    TReadGuard(std::atomic<int>* Counter, T* Record) : FCounter(Counter), FRecord(Record) {}
    std::atomic<int>* FCounter = nullptr;
    T* FRecord = nullptr;
  };

  TRecordExchange() = default;
  TRecordExchange(const TRecordExchange&) = delete;
  TRecordExchange& operator=(const TRecordExchange&) = delete;

  // [any] One attempt; not Held() when the owner is flipping at this instant.
  TReadGuard TryRead() {
    const unsigned epoch = FEpoch.load();
    std::atomic<int>& readers = ReadersOf(epoch);
    readers.fetch_add(1);
    if (FEpoch.load() != epoch) {
      readers.fetch_sub(1);
      return {};
    }
    return TReadGuard(&readers, FRecord.load());
  }

  // [any] Tries until it holds; it never waits on the owner's work, only
  // repeats while flips happen under it.
  TReadGuard Read() {
    for (;;) {
      TReadGuard g = TryRead();
      if (g.Held()) return g;
      std::this_thread::yield();
    }
  }

  // [gui] Publishes Next and returns the previous record once no reader can
  // still be using it; the caller frees it.
  T* Exchange(T* Next) {
    T* old = FRecord.exchange(Next);
    const unsigned epoch = FEpoch.load();
    FEpoch.store(epoch ^ 1u);
    while (ReadersOf(epoch).load() != 0) std::this_thread::yield();
    return old;
  }

  // [gui] The current record, without a hold (only the owner replaces it);
  // on another thread only a snapshot of whether one is open.
  T* Current() const { return FRecord.load(); }

 private:
  std::atomic<int>& ReadersOf(unsigned Epoch) { return FReaders[Epoch]; }
  std::atomic<T*> FRecord{nullptr};
  std::atomic<unsigned> FEpoch{0};
  std::atomic<int> FReaders[2] = {0, 0};
};
