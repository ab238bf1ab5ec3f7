// A bounded ring that carries small items from any number of producer
// threads to one consumer (the render thread), without a lock.
//
// A push reserves a slot (a compare-and-swap on the write index), writes the
// item into it and then commits it by publishing the slot's sequence number,
// so the consumer never sees half an item: a slot that is reserved but not yet
// committed stops the consumer there, and it and everything behind it wait for
// the next pop. A full ring refuses the item and counts a drop instead of
// blocking.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

template <typename T, std::size_t Capacity>
class TEventRing {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "Capacity must be a power of two");

 public:
  TEventRing() : FSlots(new TSlot[Capacity]) {
    for (std::size_t pos = 0; pos < Capacity; ++pos) SlotAt(pos).Seq.store(pos, std::memory_order_relaxed);
  }
  TEventRing(const TEventRing&) = delete;
  TEventRing& operator=(const TEventRing&) = delete;

  // [any] Appends Item; false (and one more drop counted) when the ring is full.
  bool Push(const T& Item) {
    std::size_t pos = FTail.load(std::memory_order_relaxed);
    TSlot* slot;
    for (;;) {
      slot = &SlotAt(pos);
      std::size_t seq = slot->Seq.load(std::memory_order_acquire);
      auto diff = static_cast<std::ptrdiff_t>(seq - pos);
      if (diff == 0) {
        // Reserve: the slot is ours once the write index moves past it.
        if (FTail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
      } else if (diff < 0) {
        FDrops.fetch_add(1, std::memory_order_relaxed);
        return false;
      } else {
        pos = FTail.load(std::memory_order_relaxed);
      }
    }
    slot->Item = Item;
    slot->Seq.store(pos + 1, std::memory_order_release);  // commit
    return true;
  }

  // [audio] Takes the oldest committed item; false when there is none.
  bool Pop(T& Item) {
    std::size_t pos = FHead.load(std::memory_order_relaxed);
    TSlot& slot = SlotAt(pos);
    std::size_t seq = slot.Seq.load(std::memory_order_acquire);
    if (static_cast<std::ptrdiff_t>(seq - (pos + 1)) < 0) return false;
    Item = slot.Item;
    slot.Seq.store(pos + Capacity, std::memory_order_release);
    FHead.store(pos + 1, std::memory_order_relaxed);
    return true;
  }

  // [any] Items refused because the ring was full.
  std::uint64_t Drops() const { return FDrops.load(std::memory_order_relaxed); }

  static constexpr std::size_t kCapacity = Capacity;

 private:
  struct TSlot {
    std::atomic<std::size_t> Seq{0};
    T Item{};
  };
  // The slot a position of the endless index maps to.
  TSlot& SlotAt(std::size_t Pos) { return FSlots[Pos & (Capacity - 1)]; }
  std::unique_ptr<TSlot[]> FSlots;
  alignas(64) std::atomic<std::size_t> FTail{0};
  alignas(64) std::atomic<std::size_t> FHead{0};
  std::atomic<std::uint64_t> FDrops{0};
};
