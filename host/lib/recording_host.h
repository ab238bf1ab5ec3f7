// A host object for tests and for zthost: it records every call the plug-in
// makes, answers the messages whose results the plug-in uses (14, 18, 29,
// 46, 71) from a script set by its owner, keeps the render phases it was
// told about, and makes LockProcessing a real lock between threads, counting
// a nested lock or an unlock without a lock on the calling thread as a fault
// (instead of deadlocking on it). Its owner can hold the lock itself, as a
// host that keeps its processing lock while it calls the plug-in.
//
// Header-only, so that test programs can use it without linking the host
// library. Calls may come from any thread; the log is guarded.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/plug_interface.h"

namespace zt::host {

// One call of the plug-in into the host.
struct THostCall {
  enum TKind { kMessage, kParameterChanged, kHint, kLock, kUnlock, kRenderPhase };
  TKind Kind = kMessage;
  INT_PTR Tag = 0;
  std::int32_t ID = 0;  // message number, parameter index or render phase
  INT_PTR Index = 0;
  INT_PTR Value = 0;  // message value or parameter value
  std::string Text;   // the UTF-8 text of hints and of messages 14 and 22
};

// One entry of a parameter's host menu (message 18).
struct TScriptedMenuEntry {
  std::string Caption;
  std::int32_t Flags = 0;  // kMenuEntryDisabled, kMenuEntryTicked
};

class TRecordingHost final : public TZorbiPlugHost {
 public:
  TRecordingHost() { WindowHandle = MainWindow; }
  ~TRecordingHost() = default;
  TRecordingHost(const TRecordingHost&) = delete;
  TRecordingHost& operator=(const TRecordingHost&) = delete;

  // ---- The script (set before the plug-in asks).
  // Message 46 and the WindowHandle field.
  HWND MainWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x4601));
  // Message 71.
  void* PathManagerObject = reinterpret_cast<void*>(static_cast<INT_PTR>(0x7101));
  // Message 29 (nullopt: the host returns null).
  std::optional<std::string> HostText = std::string("zthost");
  // Message 14: the answer for every missing file (nullopt: null).
  std::optional<std::string> ResolvedFile;
  // Message 18: the entries of each parameter's menu.
  std::map<std::int32_t, std::vector<TScriptedMenuEntry>> MenuEntries;

  // ---- What the plug-in did.
  // [any] Every call so far, oldest first.
  std::vector<THostCall> Calls() const {
    std::lock_guard lock(FMutex);
    return FCalls;
  }
  // [any] Forgets the calls so far.
  void ClearCalls() {
    std::lock_guard lock(FMutex);
    FCalls.clear();
  }
  // [any] The messages of number ID, oldest first.
  std::vector<THostCall> Messages(std::int32_t ID) const {
    std::lock_guard lock(FMutex);
    std::vector<THostCall> out;
    for (const THostCall& c : FCalls)
      if (c.Kind == THostCall::kMessage && c.ID == ID) out.push_back(c);
    return out;
  }
  // [any] The calls of one kind, oldest first.
  std::vector<THostCall> OfKind(THostCall::TKind Kind) const {
    std::lock_guard lock(FMutex);
    std::vector<THostCall> out;
    for (const THostCall& c : FCalls)
      if (c.Kind == Kind) out.push_back(c);
    return out;
  }
  // [any] The hint texts, oldest first.
  std::vector<std::string> Hints() const {
    std::vector<std::string> out;
    for (const THostCall& c : OfKind(THostCall::kHint)) out.push_back(c.Text);
    return out;
  }
  // [any] Lock calls on a thread that holds the lock, or unlocks on one that does not.
  int LockFaults() const {
    std::lock_guard lock(FMutex);
    return FLockFaults;
  }
  // [any] Whether a thread holds the processing lock.
  bool Locked() const {
    std::lock_guard lock(FMutex);
    return FLocked;
  }

  // ---- The host's own hold on its processing lock.
  // [any] Takes it as a host that keeps it while it calls the plug-in: the
  // plug-in's lock calls on this thread then nest inside it, those on other
  // threads wait for it.
  void HoldProcessing() {
    FProcessing.lock();
    std::lock_guard lock(FMutex);
    FHostHolds = true;
    FHostOwner = std::this_thread::get_id();
  }
  // [any] Lets it go, on the thread that took it.
  void ReleaseProcessing() {
    {
      std::lock_guard lock(FMutex);
      FHostHolds = false;
      FHostOwner = std::thread::id();
    }
    FProcessing.unlock();
  }

  // ---- TZorbiPlugHost (threads as the interface gives them)
  // [any] Records the message and answers it from the script.
  INT_PTR HostMessage(INT_PTR Tag, std::int32_t ID, INT_PTR Index, INT_PTR Value) override {
    std::lock_guard lock(FMutex);
    THostCall call{THostCall::kMessage, Tag, ID, Index, Value, {}};
    if ((ID == hm::ResolveFile || ID == hm::ProgressText) && Value) call.Text = reinterpret_cast<const char*>(Value);
    FCalls.push_back(call);
    switch (ID) {
      case hm::ResolveFile:
        if (!ResolvedFile) return 0;
        FResolvedAnswer = *ResolvedFile;
        return reinterpret_cast<INT_PTR>(FResolvedAnswer.c_str());
      case hm::ParamMenuEntry: {
        auto it = MenuEntries.find(static_cast<std::int32_t>(Index));
        if (it == MenuEntries.end() || Value < 0 || static_cast<std::size_t>(Value) >= it->second.size()) return 0;
        const TScriptedMenuEntry& e = it->second[static_cast<std::size_t>(Value)];
        FMenuAnswer = e;
        FMenuRecord.Caption = FMenuAnswer.Caption.c_str();
        FMenuRecord.Flags = FMenuAnswer.Flags;
        return reinterpret_cast<INT_PTR>(&FMenuRecord);
      }
      case hm::HostText:
        if (!HostText) return 0;
        FHostTextAnswer = *HostText;
        return reinterpret_cast<INT_PTR>(FHostTextAnswer.c_str());
      case hm::MainWindow: return reinterpret_cast<INT_PTR>(MainWindow);
      case hm::PathManager: return reinterpret_cast<INT_PTR>(PathManagerObject);
      default: return 0;
    }
  }

  // [gui] Records the change.
  void ParameterChanged(INT_PTR Tag, std::int32_t Index, std::int32_t Value) override {
    std::lock_guard lock(FMutex);
    FCalls.push_back(THostCall{THostCall::kParameterChanged, Tag, Index, 0, Value, {}});
  }

  // [gui] Records the hint.
  void ShowHintText(INT_PTR Tag, const char* Text) override {
    std::lock_guard lock(FMutex);
    FCalls.push_back(THostCall{THostCall::kHint, Tag, 0, 0, 0, Text ? Text : ""});
  }

  // [any] Takes the processing lock (a nested lock is counted as a fault).
  void LockProcessing() override {
    {
      std::lock_guard lock(FMutex);
      if (FLocked && FOwner == std::this_thread::get_id()) {
        ++FLockFaults;
        return;
      }
      if (HeldByHostHere()) {
        FLocked = true;
        FOwner = std::this_thread::get_id();
        FCalls.push_back(THostCall{THostCall::kLock, 0, 0, 0, 0, {}});
        return;
      }
    }
    FProcessing.lock();
    std::lock_guard lock(FMutex);
    FLocked = true;
    FOwner = std::this_thread::get_id();
    FCalls.push_back(THostCall{THostCall::kLock, 0, 0, 0, 0, {}});
  }

  // [any] Lets the processing lock go (an unlock without a lock is counted as a fault).
  void UnlockProcessing() override {
    std::lock_guard lock(FMutex);
    if (!FLocked || FOwner != std::this_thread::get_id()) {
      ++FLockFaults;
      return;
    }
    FLocked = false;
    FOwner = std::thread::id();
    FCalls.push_back(THostCall{THostCall::kUnlock, 0, 0, 0, 0, {}});
    if (!HeldByHostHere()) FProcessing.unlock();
  }

  // [audio] Records the phase.
  void NotifyRenderPhase(INT_PTR Tag, std::int32_t Zero, std::int32_t* Phase) override {
    std::lock_guard lock(FMutex);
    FCalls.push_back(THostCall{THostCall::kRenderPhase, Tag, Phase ? Phase[2] : -1, Zero, 0, {}});
  }

 private:
  // With FMutex held.
  bool HeldByHostHere() const { return FHostHolds && FHostOwner == std::this_thread::get_id(); }

  mutable std::mutex FMutex;
  std::mutex FProcessing;
  std::thread::id FOwner;
  bool FHostHolds = false;
  std::thread::id FHostOwner;
  std::vector<THostCall> FCalls;
  int FLockFaults = 0;
  bool FLocked = false;
  std::string FResolvedAnswer;
  std::string FHostTextAnswer;
  TScriptedMenuEntry FMenuAnswer;
  TPlugMenuEntry FMenuRecord{};
};

}  // namespace zt::host
