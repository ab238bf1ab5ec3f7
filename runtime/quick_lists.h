// Small, fast lists for the places where a general container would cost too
// much (module QuickLists): TQuickList holds untyped caller-owned pointers,
// TBufList owns equal-sized buffers and keeps the buffers of removed entries
// for reuse, so a list that is emptied and refilled every frame allocates
// nothing in the steady state.
//
// Invariants of TCustomQuickList:
// - Items has Capacity entries; entries 0 .. Count - 1 are in use and
//   0 <= Count <= Capacity.
// - No operation checks its index. Callers keep 0 <= Index < Count for
//   GetItem and Delete, 0 <= Index <= Count for Insert, and never call
//   SetCapacity with N below Count.
// - Capacity only grows by Grow (when an append or insert finds the list
//   full) and only shrinks by SetCapacity (directly or through Clear).
// - Entries move as one block per insertion or deletion.
//
// Threads: a list is not locked; it belongs to one thread, or to the lock of
// its owner. "[owner's thread]" below means that thread (or the holder of
// that lock).
#pragma once

#include <cstdint>

#include "vcl/system.h"

class TCustomQuickList : public TObject {
 public:
  void** Items = nullptr;
  std::int32_t Count = 0;
  std::int32_t Capacity = 0;
  bool KeepOrder = false;

  // [any] Frees the item array. The final classes run Clear in
  // their own destructors, where their SetCapacity is still reachable.
  ~TCustomQuickList() override;

  // [any] Makes the item array N entries long.
  virtual void SetCapacity(std::int32_t N) = 0;
  // [any] Makes N entries in use.
  virtual void SetCount(std::int32_t N) = 0;

  // [any] SetCount(0), then SetCapacity(0).
  void Clear();
  // [any] Entry Index, unchecked.
  void* GetItem(std::int32_t Index) const { return Items[Index]; }
  // [any] SetCapacity(Capacity + 16) while Capacity <= 64, else
  // Capacity + Capacity div 4 (0, 16, 32, 48, 64, 80, 100, 125, 156 ...).
  void Grow();
  // [any] Removes entry Index: with KeepOrder the entries above it
  // move down by one, else the last entry fills the hole. Deleting the last
  // entry only lowers Count.
  void Delete(std::int32_t Index);
  // [any] Position of the first entry equal to P, -1 when absent.
  std::int32_t IndexOf(const void* P) const;

  // [any] The capacity that Grow moves to from Capacity (never above the
  // largest 32-bit count; an exhausted range raises std::length_error).
  static std::int32_t GrownCapacity(std::int32_t Capacity);

 protected:
  explicit TCustomQuickList(bool AKeepOrder) : KeepOrder(AKeepOrder) {}
  // [any] Reallocates Items to N entries, keeping the first
  // min(N, Capacity); sets Capacity.
  void ReallocItems(std::int32_t N);
};

// A list of caller-owned pointers; nothing is freed with them.
class TQuickList : public TCustomQuickList {
 public:
  VCL_CREATE(TQuickList)
  explicit TQuickList(bool AKeepOrder = false) : TCustomQuickList(AKeepOrder) {}
  // [any] Frees the item array; the pointers are the caller's.
  ~TQuickList() override;

  // [any] Reallocates the array to N entries (existing entries
  // kept, new ones not initialized). Count is not changed.
  void SetCapacity(std::int32_t N) override;
  // [any] Grows the capacity to N first when needed; entries
  // gained this way are not initialized.
  void SetCount(std::int32_t N) override;
  // [any] Appends P, growing when the list is full.
  void Add(void* P);
};

// A list of owned buffers of ItemSize bytes. Every non-null entry, in use or
// not, is a buffer owned by the list; entries Count .. Capacity - 1 are null
// or spare buffers kept for reuse. Buffers come from the general allocator
// uninitialized and the list never clears their contents.
class TBufList : public TCustomQuickList {
 public:
  std::int32_t ItemSize;

  VCL_CREATE(TBufList)
  TBufList(std::int32_t AItemSize, bool AKeepOrder) : TCustomQuickList(AKeepOrder), ItemSize(AItemSize) {}
  // [any] Frees every buffer.
  ~TBufList() override;

  // [any] Shrinking frees the buffers of entries N .. Capacity - 1;
  // growing sets the new entries to null.
  void SetCapacity(std::int32_t N) override;
  // [any] Every null entry among Count .. N - 1 gets a new buffer;
  // lowering Count keeps the buffers above it as spares.
  void SetCount(std::int32_t N) override;
  // [any] Appends an entry and returns its buffer: the spare at
  // position Count (with its old contents) or a new one.
  void* Add();
  // [any] Inserts an entry at Index and returns its buffer; the
  // entry at position Count (null or a spare) is the one moved to Index.
  void* Insert(std::int32_t Index);
  // [any] Removes entry Index; its buffer becomes the first spare,
  // the one the next Add returns.
  void Delete(std::int32_t Index);
  // [any] Buffer of entry Index, unchecked.
  void* operator[](std::int32_t Index) const { return Items[Index]; }

 private:
  void* NewBuffer() const;
};
