// The COM subset: IUnknown with reference counting, a smart pointer, the
// apartment calls and CoCreateInstance over a class registry that servers
// (the DirectMusic stand-in among them) fill at their start.
#pragma once

#include <atomic>
#include <utility>

#include "win/types.h"

#define STDMETHODCALLTYPE
#define STDMETHOD(name) virtual HRESULT STDMETHODCALLTYPE name
#define STDMETHOD_(type, name) virtual type STDMETHODCALLTYPE name

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_ALL = 0x17;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_MULTITHREADED = 0x0;

constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
  // [any] The interface riid of the object with a new reference, or
  // E_NOINTERFACE (and null) when it has none; E_POINTER for a null ppvObject.
  STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) = 0;
  // [any] Reference counting; the last Release frees the object. Both return
  // the new count.
  STDMETHOD_(ULONG, AddRef)() = 0;
  STDMETHOD_(ULONG, Release)() = 0;

 protected:
  ~IUnknown() = default;  // objects go through Release
};

// [any] Apartments: counted per thread. CoInitialize returns S_OK the first
// time on a thread, S_FALSE after; CoUninitialize balances each success.
HRESULT CoInitialize(LPVOID pvReserved);
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize();

// [any] Creates an object of a registered class (or of the system's own:
// CLSID_FileOpenDialog, com/file_dialog.h). CO_E_NOTINITIALIZED when the
// thread has no apartment, REGDB_E_CLASSNOTREG for an unknown class.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

// [any] Memory that crosses interfaces: allocated by one side, freed by the
// other (null is ignored).
void* CoTaskMemAlloc(SIZE_T cb);
void CoTaskMemFree(void* pv);

namespace zt::platform {
// Makes an object of the class and returns the interface asked for.
using ClassFactoryFn = HRESULT (*)(REFIID riid, void** ppv);
// [any] Registers (or, with null, removes) a class.
void RegisterComClass(REFCLSID rclsid, ClassFactoryFn Factory);
}  // namespace zt::platform

// A reference-counted interface pointer. [any]: one ComPtr object is used by
// one thread at a time, as any value.
template <typename T>
class ComPtr {
 public:
  // [any] Empty.
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // [any] Takes a new reference to p.
  explicit ComPtr(T* p) : FPtr(p) {
    if (FPtr) FPtr->AddRef();
  }
  ComPtr(const ComPtr& o) : FPtr(o.FPtr) {
    if (FPtr) FPtr->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
  ~ComPtr() { Reset(); }
  ComPtr& operator=(const ComPtr& o) {
    if (this != &o) {
      if (o.FPtr) o.FPtr->AddRef();
      Reset();
      FPtr = o.FPtr;
    }
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) {
      Reset();
      FPtr = std::exchange(o.FPtr, nullptr);
    }
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  // [any] Adopts p without adding a reference.
  static ComPtr Attach(T* p) {
    ComPtr c;
    c.FPtr = p;
    return c;
  }
  // [any] Gives the reference away (Detach) or releases it (Reset).
  T* Detach() { return std::exchange(FPtr, nullptr); }
  void Reset() {
    if (T* p = std::exchange(FPtr, nullptr)) p->Release();
  }
  // [any] For out-parameters: releases what is held and gives its slot.
  T** ReleaseAndGetAddressOf() {
    Reset();
    return &FPtr;
  }
  void** ReleaseAndGetVoidAddress() { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }

  // [any] The interface (null when empty).
  T* Get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }

  // [any] QueryInterface into out; E_POINTER when empty.
  template <typename U>
  HRESULT As(REFIID riid, ComPtr<U>& out) const {
    if (!FPtr) return E_POINTER;
    return FPtr->QueryInterface(riid, out.ReleaseAndGetVoidAddress());
  }

 private:
  T* FPtr = nullptr;
};

// A base for objects implementing one or more interfaces: the reference count,
// deleting the object when it reaches zero.
class ComRefCount {
 public:
  // [any] Atomic: the new count. At zero after ReleaseImpl the caller
  // deletes itself.
  ULONG AddRefImpl() { return ++FRefs; }
  ULONG ReleaseImpl() { return --FRefs; }
  ULONG RefCount() const { return FRefs.load(); }

 private:
  std::atomic<ULONG> FRefs{1};
};

// A COM object of one interface I: the reference count, QueryInterface for
// IID_IUnknown and Iid, and deletion (as Derived) when the last reference
// goes.
template <class Derived, class I, const IID& Iid>
class ComObject : public I, protected ComRefCount {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == Iid) {
      *ppv = static_cast<I*>(this);
      AddRefImpl();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return AddRefImpl(); }
  STDMETHOD_(ULONG, Release)() override {
    ULONG n = ReleaseImpl();
    if (n == 0) delete static_cast<Derived*>(this);
    return n;
  }
};
