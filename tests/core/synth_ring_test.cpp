// The event queue between MIDI input and the render call: a burst of any
// size comes out whole and in order, its memory is reused, what must not be
// lost still gets through when memory runs out, and producers on two threads
// against the consumer on a third lose and tear nothing (run under
// ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/synth_ring.h"
#include "core/synth_sink.h"

namespace zt::test {
namespace {

// Segments come from here; after Budget of them, none.
std::atomic<int> g_allocations{0};
std::atomic<int> g_budget{1 << 30};
void* CountedAllocate(std::size_t Bytes) {
  if (g_allocations.fetch_add(1) >= g_budget.load()) return nullptr;
  return ::operator new(Bytes, std::nothrow);
}

struct TItem {
  int Producer = 0;
  int Value = 0;
};

TEST(SynthEventQueue, HoldsAnyBurstInOrderAndReusesItsMemory) {
  g_allocations = 0;
  g_budget = 1 << 30;
  TEventQueue<TItem, 16> queue(&CountedAllocate);
  int afterFirst = 0;
  for (int burst = 0; burst < 5; ++burst) {
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(queue.Push({0, i}));
    TItem item;
    for (int i = 0; i < 1000; ++i) {
      ASSERT_TRUE(queue.Pop(item));
      ASSERT_EQ(item.Value, i);
    }
    EXPECT_FALSE(queue.Pop(item));
    if (burst == 0) afterFirst = g_allocations.load();
  }
  // The first burst grew the queue to its length; the later ones reuse its
  // segments (one more at most, where a burst starts in a full segment).
  EXPECT_GE(afterFirst, 1000 / 16);
  EXPECT_LE(g_allocations.load(), afterFirst + 1);
  EXPECT_EQ(queue.Drops(), 0u);
}

TEST(SynthEventQueue, WhenMemoryRunsOutVitalItemsStillGetThroughEachKeyOnce) {
  g_allocations = 0;
  g_budget = 2;  // the first segment and the reserve
  TEventQueue<TItem, 8, 4> queue(&CountedAllocate);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(queue.Push({0, i}));  // the first segment, full
  // Out of memory: ordinary items are refused, each vital key goes in once.
  struct Step {
    int Value;
    int Key;
    bool Taken;
  };
  const Step steps[] = {{100, -1, false}, {101, 2, true}, {102, -1, false}, {103, 2, false},
                        {104, 0, true},   {105, 3, true}, {106, 7, false},  {107, 0, false}};
  for (const Step& s : steps) EXPECT_EQ(queue.Push({0, s.Value}, s.Key), s.Taken) << s.Value;
  EXPECT_EQ(queue.Drops(), 5u);

  // In order: everything before memory ran out, then the vital items.
  std::vector<int> out;
  TItem item;
  while (queue.Pop(item)) out.push_back(item.Value);
  EXPECT_EQ(out, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 101, 104, 105}));

  // Memory back: ordinary items flow again, a vital key may come again.
  g_budget = 1 << 30;
  EXPECT_TRUE(queue.Push({0, 200}));
  EXPECT_TRUE(queue.Push({0, 201}, 2));
  out.clear();
  while (queue.Pop(item)) out.push_back(item.Value);
  EXPECT_EQ(out, (std::vector<int>{200, 201}));
  EXPECT_EQ(queue.Drops(), 5u);
}

TEST(SynthEventQueue, NoteOffsAndChannelResetsAreTheVitalMidiMessages) {
  struct Case {
    DWORD Message;
    int Key;
  };
  const Case cases[] = {
      {0x00403C80, 60},                 // note-off, channel 1, key 60
      {0x00003C93, 3 * 128 + 60},       // note-on velocity 0 on channel 4
      {0x00643C90, -1},                 // a sounding note-on
      {0x000078B5, 2048 + 5 * 5 + 0},   // all sound off, channel 6
      {0x000079B0, 2048 + 1},           // reset all controllers
      {0x00007BBF, 2048 + 15 * 5 + 2},  // all notes off, channel 16
      {0x00007EB0, 2048 + 2},           // mono mode: all notes off too
      {0x003F40B0, 2048 + 3},           // sustain off
      {0x004040B0, -1},                 // sustain on
      {0x001042B0, 2048 + 4},           // sostenuto off
      {0x007F07B0, -1},                 // volume
      {0x000005C0, -1},                 // program change
  };
  for (const Case& c : cases) EXPECT_EQ(VitalMidiKey(c.Message), c.Key) << std::hex << c.Message;
  EXPECT_LT(VitalMidiKey(0x00007FBF), static_cast<int>(kVitalMidiKeys));
}

TEST(SynthEventQueue, ProducersOnTwoThreadsAndTheConsumerLoseNothing) {
  TEventQueue<TItem, 64> queue;
  constexpr int kEach = 50000;
  std::atomic<int> finished{0};
  auto produce = [&](int Producer) {
    for (int i = 0; i < kEach; ++i) queue.Push({Producer, i});
    ++finished;
  };
  std::thread a(produce, 1), b(produce, 2);
  int next[3] = {0, 0, 0};
  int seen = 0;
  TItem item;
  while (seen < 2 * kEach) {
    if (!queue.Pop(item)) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(item.Value, next[item.Producer]) << "producer " << item.Producer;
    ++next[item.Producer];
    ++seen;
  }
  a.join();
  b.join();
  EXPECT_FALSE(queue.Pop(item));
  EXPECT_EQ(queue.Drops(), 0u);
}

}  // namespace
}  // namespace zt::test
