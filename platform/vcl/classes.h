// TPersistent and TComponent: the owner tree of the component library. A
// component owns the components created with it as owner and frees them with
// itself; owned components are told (Notification) when a sibling goes.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/system.h"
#include "win/types.h"

class TPersistent : public TObject {
 public:
  VCL_CREATE(TPersistent)
};

enum class TComponentStateFlag : std::uint32_t {
  csLoading = 1u << 0,
  csReading = 1u << 1,
  csWriting = 1u << 2,
  csDestroying = 1u << 3,
  csDesigning = 1u << 4,
  csAncestor = 1u << 5,
  csUpdating = 1u << 6,
  csFixups = 1u << 7,
  csFreeNotification = 1u << 8,
  csInline = 1u << 9,
  csDesignInstance = 1u << 10,
};

// A small set of component-state flags.
struct TComponentState {
  std::uint32_t Bits = 0;
  bool Contains(TComponentStateFlag f) const { return (Bits & static_cast<std::uint32_t>(f)) != 0; }
  void Include(TComponentStateFlag f) { Bits |= static_cast<std::uint32_t>(f); }
  void Exclude(TComponentStateFlag f) { Bits &= ~static_cast<std::uint32_t>(f); }
};

enum class TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
 public:
  VCL_CREATE(TComponent)
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  void BeforeDestruction() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents[static_cast<std::size_t>(Index)]; }
  TComponent* FindComponent(const UnicodeString& AName) const;

  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& AName) { FName = AName; }
  std::intptr_t Tag() const { return FTag; }
  void SetTag(std::intptr_t ATag) { FTag = ATag; }

  const TComponentState& ComponentState() const { return FComponentState; }
  bool IsDesigning() const { return FComponentState.Contains(TComponentStateFlag::csDesigning); }
  bool IsLoading() const { return FComponentState.Contains(TComponentStateFlag::csLoading); }
  bool IsDestroying() const { return FComponentState.Contains(TComponentStateFlag::csDestroying); }

  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component, last created first.
  void DestroyComponents();
  // Asks to be told when AComponent goes, although it is not owned.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Marks the component as loading its properties; Loaded ends it.
  void BeginLoading() { FComponentState.Include(TComponentStateFlag::csLoading); }
  virtual void Loaded() { FComponentState.Exclude(TComponentStateFlag::csLoading); }
  // [gui] Ends the loading mark without Loaded: the form loader calls it on
  // the components of a load that failed and was undone.
  void CancelLoading() { FComponentState.Exclude(TComponentStateFlag::csLoading); }

  // [gui] The form loader calls this on a component that a definition nests
  // inside another one (a control inside a panel, an item inside its menu),
  // right after creating it and before its properties are set; top-level
  // components of a definition get the root. Controls take a windowed
  // AParent as their parent; the default keeps only the ownership.
  virtual void SetParentComponent(TComponent* AParent) {}
  // [gui] The component this one lies in as SetParentComponent placed it (a
  // control's parent); null when none.
  virtual TComponent* GetParentComponent() const { return nullptr; }

  void SetDesigning(bool Value);

 protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  UnicodeString FName;
  std::intptr_t FTag = 0;
  TComponentState FComponentState;
};

// Calls into the main thread (the GUI thread: the one that started the
// component library). A worker hands a method to the main thread, which runs
// it the next time it checks (CheckSynchronize: the application's idle step
// and every modal loop's idle step); the worker's WakeMainThread posts a
// WM_NULL to the main thread so that a loop waiting for messages wakes up.
using TThreadMethod = TEvent<void()>;

class TThread {
 public:
  // [any] Runs Method on the main thread: at once when called there;
  // otherwise queued, the main thread woken, and the call returns once the
  // main thread ran it (an exception it threw is thrown here).
  static void Synchronize(TThreadMethod Method);
  // [any] The same without waiting (on the main thread: runs at once).
  static void Queue(TThreadMethod Method);
  // [any] Drops the queued calls whose object is Obj; a Synchronize that
  // waits for one of them returns.
  static void RemoveQueuedEvents(const void* Obj);
};

// [any] The main thread's id (0 until the component library starts).
DWORD MainThreadID();
// [gui] Makes the calling thread the main thread (done by the
// component library's start; a later call from another thread is ignored
// while the first holds).
void SetMainThread();
// [any] On the main thread: runs the queued calls, oldest first, waiting up
// to Timeout ms for the first one; true when it ran any. On another thread:
// false.
bool CheckSynchronize(int Timeout = 0);

// Horizontal placement of text in its box.
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
