// What the plug-in core tests share: a fixture that starts the plug-in's
// modules for each test on the manual clock, makes instances on recording
// hosts with windows of their own to show the editor in, and a fake
// synthesizer driver that records what the instrument asks of it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/check_boxes.h"
#include "controls/combo_button.h"
#include "controls/digi_wheel.h"
#include "controls/quick_labels.h"
#include "controls/vector_wheel.h"
#include "controls/volumeter.h"
#include "core/test_plug.h"
#include "editor/plugin_entry.h"
#include "editor/synth_editor.h"
#include "graphics/anim_timer.h"
#include "host/lib/host_window.h"
#include "host/lib/memory_stream.h"
#include "host/lib/recording_host.h"
#include "runtime/module_init.h"
#include "vcl/forms.h"
#include "win/clock.h"
#include "win/input.h"
#include "win/testing_input.h"

namespace zt::test {

// A synthesizer that records its calls. Its collection is Patches. Freed
// records stay allocated and marked dead, so that any later use of one is
// counted (DeadUses) instead of touching freed memory. Safe to call from
// several threads.
class TFakeSynthDriver final : public TSynthDriver {
 public:
  struct TRecord {
    int Id = 0;
    std::atomic<bool> Alive{true};
  };
  struct TCall {
    // "create" and "refuse" (Text: the port's Data1), "free", "load", "list",
    // "download", "pack", "reset", "play", "render".
    std::string Op;
    int Record = 0;
    std::int64_t Arg = 0;
    std::string Text;
  };

  std::vector<TSynthPort> PortList;
  TDMPatchList Patches;
  bool FailCreate = false;
  // Refuse a port that is neither in PortList nor GUID_NULL, as a port that
  // is gone.
  bool RefuseUnknownPorts = false;
  // Whether PackEvent drops every event, as when memory has run out.
  bool DropEvents = false;
  // What RenderFrames writes into every 16-bit sample.
  std::int16_t Sample = 1000;
  // The log; read it once the other threads have stopped.
  std::vector<TCall> Log;
  std::atomic<int> LiveRecords{0};
  std::atomic<int> DeadUses{0};

  std::vector<TCall> CallsOf(const std::string& Op) const {
    std::lock_guard lock(FMutex);
    std::vector<TCall> out;
    for (const TCall& c : Log)
      if (c.Op == Op) out.push_back(c);
    return out;
  }

  const std::vector<TSynthPort>& Ports() override { return PortList; }
  void SetSynthSampleRate(std::int32_t Rate) override { FRate = Rate; }
  std::int32_t SynthRate() override { return FRate; }

  HRESULT CreateSynthRenderer(TSynthRenderer*& Renderer, const GUID& PortGuid, std::int32_t EffectFlags) override {
    Renderer = nullptr;
    if (FailCreate) return E_FAIL;
    std::lock_guard lock(FMutex);
    const bool known = PortGuid == GUID_NULL || std::any_of(PortList.begin(), PortList.end(),
                                                            [&](const TSynthPort& p) { return p.Guid == PortGuid; });
    if (RefuseUnknownPorts && !known) {
      Log.push_back({"refuse", 0, EffectFlags, std::to_string(PortGuid.Data1)});
      return E_NOINTERFACE;
    }
    FRecords.push_back(std::make_unique<TRecord>());
    TRecord* r = FRecords.back().get();
    r->Id = static_cast<int>(FRecords.size());
    ++LiveRecords;
    Log.push_back({"create", r->Id, EffectFlags, std::to_string(PortGuid.Data1)});
    Renderer = reinterpret_cast<TSynthRenderer*>(r);
    return S_OK;
  }
  void FreeSynthRenderer(TSynthRenderer*& Renderer) override {
    int id = Use(Renderer);
    if (Renderer) {
      reinterpret_cast<TRecord*>(Renderer)->Alive = false;
      --LiveRecords;
    }
    Add("free", id, 0);
    Renderer = nullptr;
  }
  HRESULT LoadDlsCollection(TSynthRenderer* Renderer, const std::string& FileName) override {
    Add("load", Use(Renderer), 0, FileName);
    return S_OK;
  }
  void ListDlsPatches(TSynthRenderer* Renderer, TDMPatchList& List) override {
    Add("list", Use(Renderer), 0);
    List = Patches;
  }
  void DownloadChannelInstrument(TSynthRenderer* Renderer, std::int32_t Patch,
                                 ComPtr<IDirectMusicDownloadedInstrument>& Instrument) override {
    Add("download", Use(Renderer), static_cast<std::uint32_t>(Patch));
    Instrument = nullptr;
  }
  bool PackEvent(TSynthRenderer* Renderer, std::uint32_t Message) override {
    Add("pack", Use(Renderer), Message);
    return !DropEvents;
  }
  void ResetSynth(TSynthRenderer* Renderer) override { Add("reset", Use(Renderer), 0); }
  bool PlayEvents(TSynthRenderer* Renderer) override {
    Add("play", Use(Renderer), 0);
    return false;
  }
  void RenderFrames(TSynthRenderer* Renderer, std::int16_t* Buffer, std::int32_t Frames) override {
    Add("render", Use(Renderer), Frames);
    for (std::int32_t i = 0; i < Frames * 2; ++i) Buffer[i] = Sample;
  }

 private:
  int Use(TSynthRenderer* r) {
    auto* rec = reinterpret_cast<TRecord*>(r);
    if (!rec) return 0;
    if (!rec->Alive) ++DeadUses;
    return rec->Id;
  }
  void Add(const char* Op, int Record, std::int64_t Arg, const std::string& Text = {}) {
    std::lock_guard lock(FMutex);
    Log.push_back({Op, Record, Arg, Text});
  }
  mutable std::mutex FMutex;
  std::vector<std::unique_ptr<TRecord>> FRecords;
  std::atomic<std::int32_t> FRate{44100};
};

// Starts the plug-in's modules around each test, as loading the library
// does; instances made with NewPlug are destroyed at the end unless the test
// destroyed them itself.
class PlugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FWasManual = zt::platform::Clock::IsManual();
    zt::platform::Clock::SetManual(true);
    zt::testing::ClearPendingInput();
    SetCursorPos(-5000, -5000);  // over no window
    ASSERT_TRUE(InitializePluginModules());
  }
  void TearDown() override {
    for (TTestPlug* p : FPlugs) p->DestroyInstance();
    FPlugs.clear();
    for (HWND w : FWindows) DestroyWindow(w);
    FWindows.clear();
    Pump();
    FinalizePluginModules();
    SetSynthDriver(nullptr);
    zt::testing::ClearPendingInput();
    zt::platform::Clock::SetManual(FWasManual);
  }

  TTestPlug* NewPlug(host::TRecordingHost& Host, INT_PTR Tag = 1) {
    TTestPlug* p = TTestPlug::Create(&Host, Tag);
    if (p) FPlugs.push_back(p);
    return p;
  }
  // Destroys an instance made by NewPlug before the test ends.
  void Destroy(TTestPlug* Plug) {
    FPlugs.erase(std::remove(FPlugs.begin(), FPlugs.end(), Plug), FPlugs.end());
    Plug->DestroyInstance();
  }
  // Uses the fake synthesizer for the instances made from now on.
  TFakeSynthDriver& UseFakeSynth() {
    FSynth = std::make_unique<TFakeSynthDriver>();
    SetSynthDriver(FSynth.get());
    return *FSynth;
  }

  static std::vector<BYTE> SaveState(TTestPlug* Plug) {
    host::TMemoryStream s;
    Plug->StreamState(s.Stream(), 1);
    return s.Bytes();
  }
  static void LoadState(TTestPlug* Plug, const std::vector<BYTE>& Bytes) {
    host::TMemoryStream s(Bytes);
    Plug->StreamState(s.Stream(), 0);
  }
  static TSynthEditorForm& Editor(TTestPlug* Plug) { return *dynamic_cast<TSynthEditorForm*>(Plug->EditorForm()); }
  // A host window of the editor's size at (X, Y), freed at the end.
  HWND HostWindow(int X = 100, int Y = 100) {
    HWND w = host::CreateHostWindow(X, Y, 277, 248);
    FWindows.push_back(w);
    return w;
  }
  // Shows Plug's editor in a new host window at (X, Y); returns the window.
  HWND ShowEditor(TTestPlug* Plug, int X = 100, int Y = 100) {
    HWND w = HostWindow(X, Y);
    Plug->HandleMessage(pm::EditorShow, 0, reinterpret_cast<INT_PTR>(w));
    return w;
  }
  static void HideEditor(TTestPlug* Plug) { Plug->HandleMessage(pm::EditorShow, 0, 0); }
  // Delivers what is due without moving the clock.
  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  // Frames of the shared animation timer: the clock moves on by Frames frame
  // periods and the one tick that is due then runs (standing for them all).
  static void Tick(int Frames = 1) {
    zt::platform::Clock::AdvanceMs(AnimFrameInterval * Frames);
    Pump();
  }
  static HWND Wnd(INT_PTR v) { return reinterpret_cast<HWND>(v); }

 private:
  std::vector<TTestPlug*> FPlugs;
  std::vector<HWND> FWindows;
  std::unique_ptr<TFakeSynthDriver> FSynth;
  bool FWasManual = false;
};

// Little-endian bytes of a state stream.
inline void PutInt32(std::vector<BYTE>& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
inline std::int32_t GetInt32(const std::vector<BYTE>& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// A state stream built field by field.
inline std::vector<BYTE> MakeState(std::int32_t Volume, std::int32_t Effects, std::int32_t MidiPort,
                                   const std::string& Bank, const std::vector<std::int32_t>& Patches = {}) {
  std::vector<BYTE> b;
  PutInt32(b, 0);
  PutInt32(b, Volume);
  for (int i = 0; i < 16; ++i) b.push_back(0);
  PutInt32(b, Effects);
  PutInt32(b, MidiPort);
  if (Bank.size() < 255) {
    b.push_back(static_cast<BYTE>(Bank.size()));
  } else {
    b.push_back(255);
    PutInt32(b, static_cast<std::int32_t>(Bank.size()));
  }
  b.insert(b.end(), Bank.begin(), Bank.end());
  for (int i = 0; i < 16; ++i)
    PutInt32(b, i < static_cast<int>(Patches.size()) ? Patches[static_cast<std::size_t>(i)] : 0);
  return b;
}

}  // namespace zt::test
