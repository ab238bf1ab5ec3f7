// The instrument's three threads at once: the host's audio thread renders,
// its MIDI thread plays notes and program changes, and the GUI thread keeps
// re-creating the synthesizer, moving the volume and ticking the editor. No
// render may use a freed synthesizer, the host's lock must stay paired, and
// MIDI input must leave the editor to the GUI thread. (Run it under
// ThreadSanitizer too: ZT_TSAN=ON.)
#include <thread>

#include "tests/core/plug_fixture.h"

namespace zt::test {
namespace {

using host::TRecordingHost;

class PlugThreadsTest : public PlugTest {};

TEST_F(PlugThreadsTest, RenderMidiAndSynthesizerChangesRunTogether) {
  TFakeSynthDriver& synth = UseFakeSynth();
  synth.Patches = {{0, "Zero"}, {1, "One"}, {2, "Two"}};
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  ShowEditor(plug);

  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<float> buf(2 * 256);
    while (!stop) plug->RenderAudio(buf.data(), buf.data(), 256);
  });
  std::thread midi([&] {
    for (int i = 0; i < 3000; ++i) {
      const std::uint8_t note[4] = {0x90, 60, static_cast<std::uint8_t>(i % 128), 1};
      const std::uint8_t bank[4] = {0xB1, 32, static_cast<std::uint8_t>(i % 2), 1};
      const std::uint8_t program[4] = {0xC1, static_cast<std::uint8_t>(i % 3), 0, 1};
      plug->ReceiveMidi(note);
      plug->ReceiveMidi(bank);
      plug->ReceiveMidi(program);
    }
  });
  for (int i = 0; i < 200; ++i) {
    if (i % 2) plug->SetEffectFlags(i % 4);
    plug->OpenSynthPort();
    plug->ApplyParameter(0, i % 161, pf::Set | pf::MoveControl);
    Tick();
  }
  midi.join();
  stop = true;
  audio.join();

  EXPECT_EQ(synth.DeadUses, 0);
  EXPECT_EQ(synth.LiveRecords, 1);
  EXPECT_EQ(host.LockFaults(), 0);
  EXPECT_FALSE(host.Locked());

  // What MIDI input left for the editor arrives on the next tick.
  Tick();
  const std::uint8_t loud[4] = {0x93, 60, 120, 1};
  std::thread([&] { plug->ReceiveMidi(loud); }).join();
  EXPECT_LT(plug->Channel(3).Meter->Levels[0], 104.0f);
  Tick();
  EXPECT_FLOAT_EQ(plug->Channel(3).Meter->Shown(0), 14.0f);
}

TEST_F(PlugThreadsTest, AHostHoldingItsLockWhileItChangesTheRateDoesNotDeadlockProgramChanges) {
  // The host keeps its processing lock while it sends the sample-rate
  // message, which re-creates the synthesizer; meanwhile its MIDI thread
  // sends program changes, each of which downloads inside the host's lock.
  TFakeSynthDriver& synth = UseFakeSynth();
  synth.Patches = {{0, "Zero"}, {1, "One"}, {2, "Two"}};
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  std::atomic<bool> stop{false};
  std::atomic<int> changes{0};
  std::thread midi([&] {
    for (int i = 0; !stop; ++i) {
      const std::uint8_t program[4] = {0xC1, static_cast<std::uint8_t>(i % 3), 0, 1};
      plug->ReceiveMidi(program);
      ++changes;
    }
  });
  for (int i = 0; i < 100; ++i) {
    host.HoldProcessing();
    plug->HandleMessage(pm::SampleRate, 0, i % 2 ? 48000 : 44100);
    host.ReleaseProcessing();
    while (changes.load() < i) std::this_thread::yield();  // let program changes in between
  }
  stop = true;
  midi.join();
  EXPECT_EQ(synth.DeadUses, 0);
  EXPECT_EQ(synth.LiveRecords, 1);
  EXPECT_EQ(host.LockFaults(), 0);
  EXPECT_FALSE(host.Locked());
}

}  // namespace
}  // namespace zt::test
