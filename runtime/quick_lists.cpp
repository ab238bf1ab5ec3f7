/*
 * Implements an array of pointers with spare capacity, and on top of it a list that owns its
 * buffers. Appends and inserts grow the array through the virtual SetCapacity, so each class
 * decides what happens to the entries gained or lost. In the buffer list a pointer is only moved,
 * never overwritten, while its buffer lives, which is what keeps spares reusable and prevents
 * leaks.
 */
#include "runtime/quick_lists.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

#include "runtime/dsp_ipp.h"

namespace {

// The bound block primitives take an int length; larger blocks go in pieces,
// ordered so that overlapping moves stay correct.
constexpr std::size_t kMaxBlock = std::size_t{1} << 30;

void MoveEntries(void** Dst, void** Src, std::size_t Entries) {
  std::size_t bytes = Entries * sizeof(void*);
  auto* d = reinterpret_cast<Ipp8u*>(Dst);
  auto* s = reinterpret_cast<const Ipp8u*>(Src);
  if (bytes == 0 || d == s) return;
  // Moving down copies the lowest piece first and moving up the highest first, so no piece
  // overwrites source bytes that a later piece still has to read.
  if (d < s) {
    for (std::size_t done = 0; done < bytes;) {
      std::size_t n = std::min(kMaxBlock, bytes - done);
      ippsMove_8u(s + done, d + done, static_cast<int>(n));
      done += n;
    }
  } else {
    for (std::size_t left = bytes; left > 0;) {
      std::size_t n = std::min(kMaxBlock, left);
      left -= n;
      ippsMove_8u(s + left, d + left, static_cast<int>(n));
    }
  }
}

void ZeroEntries(void** Dst, std::size_t Entries) {
  auto* d = reinterpret_cast<Ipp8u*>(Dst);
  std::size_t bytes = Entries * sizeof(void*);
  for (std::size_t done = 0; done < bytes;) {
    std::size_t n = std::min(kMaxBlock, bytes - done);
    ippsZero_8u(d + done, static_cast<int>(n));
    done += n;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomQuickList

TCustomQuickList::~TCustomQuickList() { std::free(Items); }

void TCustomQuickList::Clear() {
  // Count drops first, because SetCapacity must not be called with a value below it.
  SetCount(0);
  SetCapacity(0);
}

std::int32_t TCustomQuickList::GrownCapacity(std::int32_t Capacity) {
  const std::int64_t delta = Capacity <= 64 ? 16 : Capacity / 4;
  // The sum is formed in 64 bits so it cannot overflow: 64 gives 80, 100 gives 125, and a sum
  // above INT32_MAX is cut to INT32_MAX.
  const std::int64_t grown = static_cast<std::int64_t>(Capacity) + delta;
  if (grown <= INT32_MAX) return static_cast<std::int32_t>(grown);
  if (Capacity == INT32_MAX) throw std::length_error("list capacity exhausted");
  return INT32_MAX;
}

void TCustomQuickList::Grow() { SetCapacity(GrownCapacity(Capacity)); }

void TCustomQuickList::ReallocItems(std::int32_t N) {
  if (N <= 0) {
    std::free(Items);
    Items = nullptr;
    Capacity = 0;
    return;
  }
  void* p = std::realloc(Items, static_cast<std::size_t>(N) * sizeof(void*));
  // A failed realloc leaves the old block valid, and Items and Capacity still describe it.
  if (!p) throw std::bad_alloc();
  Items = static_cast<void**>(p);
  Capacity = N;
}

void TCustomQuickList::Delete(std::int32_t Index) {
  --Count;
  if (Index < Count) {
    if (KeepOrder)
      MoveEntries(Items + Index, Items + Index + 1, static_cast<std::size_t>(Count - Index));
    else
      Items[Index] = Items[Count];
  }
}

std::int32_t TCustomQuickList::IndexOf(const void* P) const {
  for (std::int32_t i = 0; i < Count; ++i)
    if (Items[i] == P) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// TQuickList

TQuickList::~TQuickList() { Clear(); }

void TQuickList::SetCapacity(std::int32_t N) {
  if (N != Capacity) ReallocItems(N);
}

void TQuickList::SetCount(std::int32_t N) {
  if (Capacity < N) SetCapacity(N);
  Count = N;
}

void TQuickList::Add(void* P) {
  if (Count == Capacity) Grow();
  Items[Count] = P;
  ++Count;
}

// ---------------------------------------------------------------------------
// TBufList

TBufList::~TBufList() { Clear(); }

void* TBufList::NewBuffer() const {
  // A zero-size malloc may return null, which would look like exhausted memory, so at least one
  // byte is requested.
  void* p = std::malloc(ItemSize > 0 ? static_cast<std::size_t>(ItemSize) : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void TBufList::SetCapacity(std::int32_t N) {
  if (N == Capacity) return;
  const std::int32_t old = Capacity;
  // Buffers beyond the new end are freed while the array still holds their pointers: going from 32
  // to 16 frees entries 16 to 31.
  for (std::int32_t i = N; i < old; ++i) {
    std::free(Items[i]);
    Items[i] = nullptr;
  }
  ReallocItems(N);
  // Null marks an entry without a buffer; realloc leaves the new entries undefined, and Add or
  // SetCount would take them for spares.
  if (N > old) ZeroEntries(Items + old, static_cast<std::size_t>(N - old));
}

void TBufList::SetCount(std::int32_t N) {
  if (Capacity < N) SetCapacity(N);
  for (std::int32_t i = Count; i < N; ++i)
    if (!Items[i]) Items[i] = NewBuffer();
  Count = N;
}

void* TBufList::Add() {
  if (Count == Capacity) Grow();
  if (!Items[Count]) Items[Count] = NewBuffer();
  return Items[Count++];
}

void* TBufList::Insert(std::int32_t Index) {
  if (Count == Capacity) Grow();
  if (Index < Count) {
    // The move overwrites position Count, so its spare is saved first. With Count 3, Insert(1)
    // moves entries 1 and 2 to 2 and 3, and the old entry 3 lands at 1.
    void* spare = Items[Count];
    MoveEntries(Items + Index + 1, Items + Index, static_cast<std::size_t>(Count - Index));
    Items[Index] = spare;
  }
  if (!Items[Index]) Items[Index] = NewBuffer();
  ++Count;
  return Items[Index];
}

void TBufList::Delete(std::int32_t Index) {
  --Count;
  if (Index < Count) {
    if (KeepOrder) {
      // Unlike the base Delete, this keeps the removed pointer and parks it at the lowered Count,
      // since losing it would leak the buffer.
      void* removed = Items[Index];
      MoveEntries(Items + Index, Items + Index + 1, static_cast<std::size_t>(Count - Index));
      Items[Count] = removed;
    } else {
      std::swap(Items[Index], Items[Count]);
    }
  }
}
