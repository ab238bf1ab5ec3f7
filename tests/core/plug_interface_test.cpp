// The interface the host relies on byte for byte: the object header, the
// information record, the slot order of the virtual operations, and the
// first exchange of messages when an instance is made.
#include <cstring>

#include "editor/plugin_entry.h"
#include "editor/synth_res_module.h"
#include "tests/core/plug_fixture.h"

namespace zt::test {
namespace {

using host::THostCall;
using host::TRecordingHost;

// Copies the value out instead of casting the address, because the packed information record has
// pointers at offsets such as 4 and 12, where a direct 8-byte read would be misaligned. Offset
// counts bytes, and T must be trivially copyable.
template <typename T>
T ReadAt(const void* Object, std::size_t Offset) {
  T v;
  std::memcpy(&v, static_cast<const BYTE*>(Object) + Offset, sizeof v);
  return v;
}

// The address in slot Slot of the object's table of virtual operations.
void* SlotOf(const void* Object, int Slot) {
  // An object with virtual functions starts with the pointer to its table, so offset 0 yields the
  // array of function addresses.
  void** table = ReadAt<void**>(Object, 0);
  return table[Slot];
}

class PlugInterfaceTest : public PlugTest {};

// With 8-byte pointers the header runs tag at 8, information at 16, editor at 24, a zeroed block
// from 32 to 167 and the host at 168. A field added or resized before any of these would shift
// what the host reads.
TEST_F(PlugInterfaceTest, ObjectHeaderHoldsTagInfoEditorAndHostAtTheirOffsets) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host, 0x1234);
  ASSERT_NE(plug, nullptr);
  EXPECT_EQ(ReadAt<INT_PTR>(plug, 8), 0x1234);
  EXPECT_EQ(ReadAt<const TPlugInfo*>(plug, 16), &PlugInfo);
  EXPECT_EQ(ReadAt<INT_PTR>(plug, 24), 0);
  for (std::size_t at = 32; at < 168; ++at) ASSERT_EQ(ReadAt<BYTE>(plug, at), 0) << "offset " << at;
  EXPECT_EQ(ReadAt<TZorbiPlugHost*>(plug, 168), &host);

  // The editor field follows the panel's window: showing stores its handle, and the same message
  // with a null parent sets the field back to 0.
  ShowEditor(plug);
  EXPECT_EQ(ReadAt<HWND>(plug, 24), Editor(plug).SynthPanel->Handle());
  plug->HandleMessage(pm::EditorShow, 0, 0);
  EXPECT_EQ(ReadAt<INT_PTR>(plug, 24), 0);
}

// Without padding the offsets add up as 4, 4 + 8 = 12, 12 + 8 = 20 and 24. Natural alignment would
// move the first string pointer to 8 and break each later offset.
TEST_F(PlugInterfaceTest, InformationRecordIsPackedWithItsValues) {
  const BYTE* rec = reinterpret_cast<const BYTE*>(&PlugInfo);
  EXPECT_EQ(ReadAt<std::int32_t>(rec, 0), 1);
  EXPECT_STREQ(ReadAt<const char*>(rec, 4), "Zorbi Tavik");
  EXPECT_STREQ(ReadAt<const char*>(rec, 12), "Zorbi Tavik");
  EXPECT_EQ(ReadAt<std::int32_t>(rec, 20), 0x400000);
  EXPECT_EQ(ReadAt<std::int32_t>(rec, 24), 1);
  for (std::size_t at = 28; at < 160; ++at) ASSERT_EQ(rec[at], 0) << "offset " << at;
}

// Calling through raw slots bypasses the class declaration, so reordering the virtual functions
// fails here even though ordinary C++ callers would still compile and work.
TEST_F(PlugInterfaceTest, HostCallsOperationsBySlotNumber) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host, 7);
  // Member functions take the object first in this ABI.
  auto handle = reinterpret_cast<INT_PTR (*)(void*, std::int32_t, INT_PTR, INT_PTR)>(SlotOf(plug, 1));
  auto queryName = reinterpret_cast<void (*)(void*, std::int32_t, std::int32_t, std::int32_t, char*)>(SlotOf(plug, 4));
  auto handleEvent = reinterpret_cast<std::int32_t (*)(void*, std::int32_t, std::int32_t)>(SlotOf(plug, 5));
  auto apply = reinterpret_cast<std::int32_t (*)(void*, std::int32_t, std::int32_t, std::int32_t)>(SlotOf(plug, 6));
  auto render = reinterpret_cast<void (*)(void*, const float*, float*, std::int32_t)>(SlotOf(plug, 7));
  auto midi = reinterpret_cast<void (*)(void*, const std::uint8_t*)>(SlotOf(plug, 16));
  auto stream = reinterpret_cast<void (*)(void*, IStream*, std::int32_t)>(SlotOf(plug, 3));
  auto destroy = reinterpret_cast<void (*)(void*)>(SlotOf(plug, 0));

  RECT r{};
  TPlugEditorExtra extra{};
  EXPECT_EQ(handle(plug, pm::EditorSize, reinterpret_cast<INT_PTR>(&r), reinterpret_cast<INT_PTR>(&extra)), 0);
  EXPECT_EQ(r.bottom, 248);
  char name[64] = {};
  queryName(plug, 0, 0, 0, name);
  EXPECT_STREQ(name, "^b^aVolume");
  EXPECT_EQ(handleEvent(plug, 1, 42), 0);
  EXPECT_EQ(plug->EventValue(), 42);
  EXPECT_EQ(apply(plug, 0, 0, pf::Get), 128);
  // Two frames of two channels make four floats, so out[3] is the last sample of the second frame
  // and must equal its input.
  float in[4] = {1, 2, 3, 4}, out[4] = {};
  render(plug, in, out, 2);
  EXPECT_EQ(out[3], 4.0f);
  const std::uint8_t note[4] = {0x90, 60, 100, 1};
  midi(plug, note);
  host::TMemoryStream s;
  stream(plug, s.Stream(), 1);
  // An empty bank name gives 4 + 4 + 16 + 4 + 4 bytes, 1 length byte and 16 patches of 4 bytes: 32
  // + 1 + 64 = 97.
  EXPECT_EQ(s.Bytes().size(), 97u);

  Destroy(plug);  // forget it, then free it through slot 0
  TRecordingHost host2;
  // Made without NewPlug, so the fixture does not hold it and TearDown will not destroy it a
  // second time.
  TTestPlug* other = TTestPlug::Create(&host2, 8);
  destroy(other);
  EXPECT_TRUE(PlugHelper->Instances.empty());
}

TEST_F(PlugInterfaceTest, CreationExchangesTheFirstMessagesAndEndsWithMessageFive) {
  TRecordingHost host;
  host.HostText = "host says";
  // The entry point bypasses the fixture's list too, so this test has to destroy the instance
  // itself.
  auto* plug = static_cast<TTestPlug*>(CreatePlugInstance(&host, 3));
  ASSERT_NE(plug, nullptr);
  std::vector<std::int32_t> ids;
  for (const THostCall& c : host.OfKind(THostCall::kMessage)) ids.push_back(c.ID);
  EXPECT_EQ(ids,
            (std::vector<std::int32_t>{hm::Hello, hm::MainWindow, hm::PathManager, hm::HostText, hm::InstanceCreated}));
  // Taken from calls of every kind, not just messages, so nothing at all may reach the host after
  // the creation message.
  THostCall last = host.Calls().back();
  EXPECT_EQ(last.ID, hm::InstanceCreated);
  EXPECT_EQ(last.Tag, 3);
  EXPECT_EQ(last.Index, 0);
  EXPECT_EQ(last.Value, 1);

  EXPECT_EQ(PlugHelper->HostMainWindow, host.MainWindow);
  EXPECT_EQ(plug->PathManager()->PathManager(), host.PathManagerObject);
  EXPECT_EQ(plug->HostText(), u"host says");
  EXPECT_EQ(Application->Handle(), host.WindowHandle);
  EXPECT_EQ(Application->MainFormHandle(), host.MainWindow);
  EXPECT_TRUE(Application->MainFormOnTaskBar());
  EXPECT_FALSE(Application->IdleHintUpdate());
  EXPECT_EQ(plug->AudioRenderer()->SampleRate, 44100);
  EXPECT_EQ(plug->GetLongNameFolder(), u"Zorbi Tavik/");
  plug->DestroyInstance();

  EXPECT_EQ(CreatePlugInstance(nullptr, 1), nullptr);
}

TEST_F(PlugInterfaceTest, NewInstanceHasTheDefaultSettings) {
  TRecordingHost host;
  host.HostText = std::nullopt;  // a host without text gives an empty one
  TTestPlug* plug = NewPlug(host);
  EXPECT_EQ(plug->HostText(), u"");
  EXPECT_EQ(plug->Param(0), 128);
  // At volume 128 this factor takes a 16-bit sample of -32768 to -1.0.
  EXPECT_EQ(plug->Gain(), 1.0f / 32768);
  EXPECT_EQ(plug->MidiPort(), 1);
  EXPECT_EQ(plug->EffectFlags(), 0);
  EXPECT_EQ(plug->PortGuid(), GUID_NULL);
  EXPECT_EQ(plug->BankFile(), u"");
  for (int i = 0; i < 16; ++i) {
    // Index 9 is MIDI channel 10, the percussion channel of General MIDI, so it alone starts on
    // the drum patch.
    std::int32_t expected = i == 9 ? kDrumPatch : 0;
    EXPECT_EQ(plug->Channel(i).WantPatch, expected);
    EXPECT_EQ(plug->Channel(i).CurPatch, expected);
  }
  // The default port and the default General MIDI collection.
  EXPECT_TRUE(plug->HasSynth());
  // The bank file is empty, yet the label names the default collection; the leading space belongs
  // to the caption.
  EXPECT_EQ(Editor(plug).DLSLabel->Caption(), u" Roland GM/GS Sound Set");
  // The editor form exists and mirrors the settings before it is ever shown.
  EXPECT_EQ(Editor(plug).VolWheel->Value(), 128);
  EXPECT_EQ(Editor(plug).PortSelect->Value(), 1);
  ASSERT_NE(SynthResModule, nullptr);  // the shared resource module
  EXPECT_EQ(Editor(plug).VolWheel->PopupMenu(), SynthResModule->WheelMenu);
}

}  // namespace
}  // namespace zt::test
