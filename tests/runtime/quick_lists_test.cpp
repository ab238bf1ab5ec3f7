/*
 * Tests two growable pointer arrays through their public fields Items, Count and Capacity.
 * TQuickList stores pointers that belong to the caller, while TBufList allocates buffers of a
 * fixed size itself. In a TBufList the slots from Count up to Capacity hold either a spare buffer
 * or null, and Add, Insert and SetCount take spares before allocating. Both are made by Create,
 * whose KeepOrder flag decides whether Delete shifts the tail down or moves the last entry into
 * the hole, and both are released with Free.
 */
#include "runtime/quick_lists.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Distinct pointer values standing for caller-owned objects.
char g_objects[8];
// Valid for 0 to 7 only, so longer loops pass i % 8. Neighbouring entries still differ, which
// makes a shift by one visible.
void* Obj(int i) { return &g_objects[i]; }

// Copies just the live entries; slots from Count on, where a TBufList keeps its spares, are left
// out.
std::vector<void*> Entries(const TCustomQuickList& L) { return std::vector<void*>(L.Items, L.Items + L.Count); }

TEST(QuickList, GrowthFromEmpty) {
  TQuickList* list = TQuickList::Create();
  std::vector<int> capacities;
  for (int i = 0; i < 200; ++i) {
    list->Add(Obj(i % 8));
    if (capacities.empty() || capacities.back() != list->Capacity) capacities.push_back(list->Capacity);
  }
  // Each growth adds a quarter of the capacity but at least 16: 64 + 16 = 80, 80 + 20 = 100, 125 +
  // 31 = 156. At 195 there is no room for 200 entries, so one more step leads to 243.
  EXPECT_EQ(capacities, (std::vector<int>{16, 32, 48, 64, 80, 100, 125, 156, 195, 243}));
  EXPECT_EQ(list->Count, 200);
  EXPECT_EQ(list->GetItem(199), Obj(199 % 8));
  list->Free();
}

TEST(QuickList, GrowthNeverOverflows) {
  EXPECT_EQ(TCustomQuickList::GrownCapacity(0), 16);
  EXPECT_EQ(TCustomQuickList::GrownCapacity(64), 80);
  // A quarter more would be 2500000000, past the 32-bit range, so the capacity stops at the
  // maximum. Once it is there, no growth is possible and the call throws.
  EXPECT_EQ(TCustomQuickList::GrownCapacity(2000000000), INT32_MAX);
  EXPECT_THROW(TCustomQuickList::GrownCapacity(INT32_MAX), std::length_error);
}

// Shared by the delete tests of both lists. Want gives the surviving entries by the position they
// were added at, in their expected order.
struct DeleteCase {
  bool KeepOrder;
  int Index;
  std::vector<int> Want;
};

TEST(QuickList, Delete) {
  const DeleteCase cases[] = {
      {false, 0, {2, 1}},  // the last entry fills the hole
      {true, 0, {1, 2}},  {false, 1, {0, 2}},
      {true, 1, {0, 2}},  {false, 2, {0, 1}},  // the last entry: only Count changes
      {true, 2, {0, 1}},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "KeepOrder " << c.KeepOrder << " index " << c.Index);
    TQuickList* list = TQuickList::Create(c.KeepOrder);
    for (int i = 0; i < 3; ++i) list->Add(Obj(i));
    void** items = list->Items;
    list->Delete(c.Index);
    std::vector<void*> want;
    for (int i : c.Want) want.push_back(Obj(i));
    EXPECT_EQ(Entries(*list), want);
    EXPECT_EQ(list->Capacity, 16);
    // Delete neither shrinks nor reallocates, so a pointer to the array stays valid across it.
    EXPECT_EQ(list->Items, items);
    if (c.Index == 2) {
      EXPECT_EQ(list->Items[2], Obj(2));  // nothing else changed
    }
    list->Free();
  }
}

TEST(QuickList, KeepOrderMovesTheWholeTail) {
  TQuickList* list = TQuickList::Create(true);
  for (int i = 0; i < 100; ++i) list->Add(Obj(i % 8));
  list->Delete(10);
  ASSERT_EQ(list->Count, 99);
  // Entries before the hole stay put; from position 10 on, each holds what used to be one place
  // higher.
  for (int i = 0; i < 99; ++i) EXPECT_EQ(list->GetItem(i), Obj((i < 10 ? i : i + 1) % 8)) << i;
  list->Free();
}

TEST(QuickList, IndexOf) {
  TQuickList* list = TQuickList::Create();
  EXPECT_EQ(list->IndexOf(Obj(0)), -1);
  for (int i : {3, 1, 4, 1, 5}) list->Add(Obj(i));
  EXPECT_EQ(list->IndexOf(Obj(1)), 1);  // the first of two
  EXPECT_EQ(list->IndexOf(Obj(5)), 4);
  EXPECT_EQ(list->IndexOf(Obj(7)), -1);
  EXPECT_EQ(list->IndexOf(nullptr), -1);
  list->Free();
}

TEST(QuickList, SetCountAndCapacity) {
  TQuickList* list = TQuickList::Create();
  // Setting the count on an empty list allocates exactly that many slots, not the minimum of 16
  // that Add starts with. The test fills the entries before reading them.
  list->SetCount(5);
  EXPECT_EQ(list->Count, 5);
  EXPECT_EQ(list->Capacity, 5);
  for (int i = 0; i < 5; ++i) list->Items[i] = Obj(i);
  list->SetCapacity(40);  // entries kept, Count unchanged
  EXPECT_EQ(list->Count, 5);
  EXPECT_EQ(list->Items[4], Obj(4));
  list->SetCount(2);
  // Lowering the count keeps the memory; Clear below is what gives the array back.
  EXPECT_EQ(list->Capacity, 40);
  list->Clear();
  EXPECT_EQ(list->Count, 0);
  EXPECT_EQ(list->Capacity, 0);
  EXPECT_EQ(list->Items, nullptr);
  list->Free();
}

// ---------------------------------------------------------------------------
// TBufList

constexpr int kItemSize = 24;

void Stamp(void* Buf, int Value) { std::memset(Buf, Value, kItemSize); }
bool Stamped(const void* Buf, int Value) {
  auto* p = static_cast<const unsigned char*>(Buf);
  for (int i = 0; i < kItemSize; ++i)
    if (p[i] != Value) return false;
  return true;
}

TEST(BufList, DeletedBufferIsTheNextAdded) {
  // Both delete modes are tried on the first, a middle and the last entry, since each must park
  // the deleted buffer in the slot just past the live ones.
  for (bool keep : {false, true})
    for (int index : {0, 2, 4}) {
      SCOPED_TRACE(testing::Message() << "KeepOrder " << keep << " index " << index);
      TBufList* list = TBufList::Create(kItemSize, keep);
      std::vector<void*> bufs;
      for (int i = 0; i < 5; ++i) {
        bufs.push_back(list->Add());
        Stamp(bufs.back(), i + 1);
      }
      list->Delete(index);
      EXPECT_EQ(list->Count, 4);
      EXPECT_EQ(list->Items[4], bufs[index]);  // the first spare
      void* again = list->Add();
      EXPECT_EQ(again, bufs[index]);
      // A reused buffer is not cleared, so whoever calls Add has to initialise it.
      EXPECT_TRUE(Stamped(again, index + 1));  // old contents kept
      list->Free();
    }
}

TEST(BufList, DeleteOrder) {
  const DeleteCase cases[] = {
      {false, 0, {2, 1}},
      {true, 0, {1, 2}},
      {false, 2, {0, 1}},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "KeepOrder " << c.KeepOrder << " index " << c.Index);
    TBufList* list = TBufList::Create(kItemSize, c.KeepOrder);
    std::vector<void*> bufs;
    for (int i = 0; i < 3; ++i) bufs.push_back(list->Add());
    list->Delete(c.Index);
    std::vector<void*> want;
    for (int i : c.Want) want.push_back(bufs[i]);
    EXPECT_EQ(Entries(*list), want);
    list->Free();
  }
}

TEST(BufList, InsertShiftsUpAndReusesTheSpare) {
  TBufList* list = TBufList::Create(kItemSize, true);
  void* b0 = list->Add();
  void* b1 = list->Add();
  void* b2 = list->Add();
  // No spare exists yet, so this insert must allocate; the later one at 0 takes b2 from the slot
  // at Count and shifts the live entries up around it.
  void* fresh = list->Insert(1);
  EXPECT_EQ(Entries(*list), (std::vector<void*>{b0, fresh, b1, b2}));
  EXPECT_TRUE(fresh != b0 && fresh != b1 && fresh != b2);

  list->Delete(3);  // b2 becomes the spare at position 3
  Stamp(b2, 7);
  void* reused = list->Insert(0);
  EXPECT_EQ(reused, b2);
  EXPECT_TRUE(Stamped(reused, 7));
  EXPECT_EQ(Entries(*list), (std::vector<void*>{b2, b0, fresh, b1}));

  void* atEnd = list->Insert(list->Count);  // at Count: an append
  EXPECT_EQ(list->GetItem(4), atEnd);
  list->Free();
}

TEST(BufList, InsertIntoAFullList) {
  TBufList* list = TBufList::Create(kItemSize, false);
  // Fills the capacity exactly, so the insert has to grow the array first. Order is kept here even
  // though KeepOrder is false, as that flag governs deletion.
  list->SetCount(16);
  ASSERT_EQ(list->Capacity, 16);
  std::vector<void*> before = Entries(*list);
  void* b = list->Insert(0);
  EXPECT_EQ(list->Capacity, 32);
  EXPECT_EQ(list->Count, 17);
  EXPECT_EQ(list->GetItem(0), b);
  EXPECT_EQ(std::vector<void*>(list->Items + 1, list->Items + 17), before);
  for (int i = 17; i < 32; ++i) EXPECT_EQ(list->Items[i], nullptr) << i;
  list->Free();
}

TEST(BufList, RefillingAnEmptiedListReusesEveryBuffer) {
  TBufList* list = TBufList::Create(kItemSize, false);
  for (int i = 0; i < 40; ++i) Stamp(list->Add(), 0x5A);
  const std::vector<void*> first = Entries(*list);
  const int capacity = list->Capacity;

  // A count of zero turns all 40 buffers into spares in their old slots, so Add, and later
  // SetCount, hand them out again in the original order.
  list->SetCount(0);
  EXPECT_EQ(list->Capacity, capacity);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(list->Add(), first[i]) << i;
  list->SetCount(0);
  list->SetCount(40);
  EXPECT_EQ(Entries(*list), first);

  // The buffers must be spares before the capacity can drop to 0, which frees them and the array.
  list->SetCount(0);
  list->SetCapacity(0);
  EXPECT_EQ(list->Capacity, 0);
  EXPECT_EQ(list->Items, nullptr);
  list->Free();
}

TEST(BufList, CapacityChanges) {
  TBufList* list = TBufList::Create(kItemSize, false);
  // Capacity alone reserves slots without buffers; it is SetCount that fills the slots it makes
  // live.
  list->SetCapacity(20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(list->Items[i], nullptr) << i;  // new entries are null
  list->SetCount(8);
  for (int i = 0; i < 8; ++i) {
    ASSERT_NE(list->Items[i], nullptr);
    Stamp(list->Items[i], i);  // each buffer holds ItemSize bytes
  }
  // Leaves 3 live buffers and spares at 3 to 7. Cutting the capacity to 5 then drops only those
  // that no longer have a slot.
  list->SetCount(3);
  list->SetCapacity(5);  // frees the spares at 5..7, keeps 3 and 4
  EXPECT_EQ(list->Capacity, 5);
  EXPECT_NE(list->Items[3], nullptr);
  EXPECT_NE(list->Items[4], nullptr);
  EXPECT_TRUE(Stamped(list->Items[4], 4));
  list->SetCapacity(9);  // grows again: the new entries are null
  for (int i = 5; i < 9; ++i) EXPECT_EQ(list->Items[i], nullptr) << i;
  // Mixes both sources: slots 3 and 4 still have their spares, while 5 to 8 are null and need new
  // buffers.
  list->SetCount(9);
  for (int i = 0; i < 9; ++i) EXPECT_NE((*list)[i], nullptr);
  list->Free();
}

}  // namespace
