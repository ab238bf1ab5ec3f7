// The root of the component library's class tree, with its two-phase life:
// T::Create(...) runs the constructor and then the virtual AfterConstruction,
// Free() runs the virtual BeforeDestruction and then the destructor, so that a
// class may call virtual methods while it is being set up or torn down. An
// exception out of AfterConstruction deletes the object (its destructors run,
// BeforeDestruction does not) and goes on to the caller of Create.
#pragma once

#include <string>
#include <typeinfo>
#include <utility>

#include "vcl/delegate.h"

using UnicodeString = std::u16string;
using AnsiString = std::string;

class TObject {
 public:
  virtual ~TObject() = default;

  template <typename T, typename... Args>
  static T* Make(Args&&... args) {
    T* obj = new T(std::forward<Args>(args)...);
    try {
      obj->AfterConstruction();
    } catch (...) {
      delete obj;
      throw;
    }
    return obj;
  }

  // Frees the object (FreeAndNil and FreeObject accept a null one).
  void Free() {
    BeforeDestruction();
    delete this;
  }

  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

  // The class name as the type system knows it.
  const char* ClassName() const { return typeid(*this).name(); }

  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

 protected:
  TObject() = default;
};

// Declares T::Create(...): construct, then AfterConstruction.
#define VCL_CREATE(T)                                           \
  template <typename... CreateArgs>                             \
  static T* Create(CreateArgs&&... args) {                      \
    return TObject::Make<T>(std::forward<CreateArgs>(args)...); \
  }

// Frees Obj when it is not null.
inline void FreeObject(TObject* Obj) {
  if (Obj) Obj->Free();
}

// Frees Obj and clears the pointer.
template <typename T>
void FreeAndNil(T*& Obj) {
  T* tmp = Obj;
  Obj = nullptr;
  if (tmp) tmp->Free();
}
