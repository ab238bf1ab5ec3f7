// Events as the component library has them: an object and one of its methods.
// Two events are equal when both the object and the method are the same, and
// an event can be tested for its object alone, which is how a destructor
// removes every callback of its object from a shared list.
//
//   OnTimer = TNotifyEvent::Bind<&TMyForm::TimerTick>(this);
//   if (OnTimer) OnTimer(this);
#pragma once

#include <utility>

template <typename Sig>
class TEvent;

template <typename R, typename... A>
class TEvent<R(A...)> {
 public:
  using Thunk = R (*)(void*, A...);

  constexpr TEvent() = default;
  constexpr TEvent(std::nullptr_t) {}

  // The event of method M of object Obj.
  template <auto M, typename T>
  static TEvent Bind(T* Obj) {
    TEvent e;
    e.FData = static_cast<void*>(Obj);
    e.FCode = &Call<M, T>;
    return e;
  }

  // An event of a free function that takes the object pointer first; the
  // function's address is the method part, Data the object part.
  static TEvent FromFunction(R (*Fn)(void*, A...), void* Data) {
    TEvent e;
    e.FData = Data;
    e.FCode = Fn;
    return e;
  }

  R operator()(A... args) const { return FCode(FData, std::forward<A>(args)...); }
  explicit operator bool() const { return FCode != nullptr; }
  bool Assigned() const { return FCode != nullptr; }

  void* Data() const { return FData; }
  Thunk Code() const { return FCode; }
  // True when the event belongs to Obj, whichever method it names.
  bool IsOf(const void* Obj) const { return FCode != nullptr && FData == Obj; }

  friend bool operator==(const TEvent& a, const TEvent& b) { return a.FData == b.FData && a.FCode == b.FCode; }
  friend bool operator!=(const TEvent& a, const TEvent& b) { return !(a == b); }

 private:
  template <auto M, typename T>
  static R Call(void* Obj, A... args) {
    return (static_cast<T*>(Obj)->*M)(std::forward<A>(args)...);
  }

  void* FData = nullptr;
  Thunk FCode = nullptr;
};

class TObject;
using TNotifyEvent = TEvent<void(TObject* Sender)>;
