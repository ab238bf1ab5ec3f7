// Apartments, the class registry and the task allocator.
//
// Apartments are counted per thread: the first successful CoInitialize(Ex) of
// a thread fixes its model, later ones count (S_FALSE) or, with the other
// model, fail with RPC_E_CHANGED_MODE without counting. No marshalling
// happens between apartments: every object here is free-threaded.
#include <cstdlib>
#include <map>
#include <mutex>

#include "com/com.h"
#include "com/file_dialog.h"

namespace {

struct Apartment {
  int Count = 0;
  DWORD Model = 0;
};
thread_local Apartment t_apartment;

struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const {
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
    return false;
  }
};

std::mutex g_classLock;
std::map<GUID, zt::platform::ClassFactoryFn, GuidLess>& Classes() {
  static auto* classes = new std::map<GUID, zt::platform::ClassFactoryFn, GuidLess>;
  return *classes;
}

}  // namespace

HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
  Apartment& a = t_apartment;
  if (a.Count > 0 && a.Model != model) return RPC_E_CHANGED_MODE;
  a.Model = model;
  return ++a.Count == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  Apartment& a = t_apartment;
  if (a.Count > 0) --a.Count;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (t_apartment.Count == 0) return CO_E_NOTINITIALIZED;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;                      // no class here supports aggregation
  if (!(dwClsContext & CLSCTX_INPROC)) return REGDB_E_CLASSNOTREG;  // every server is in-process
  zt::platform::ClassFactoryFn factory = nullptr;
  {
    std::lock_guard lock(g_classLock);
    auto it = Classes().find(rclsid);
    if (it != Classes().end()) factory = it->second;
  }
  // The system's own classes, there for every apartment.
  if (!factory && rclsid == CLSID_FileOpenDialog) factory = &zt::platform::CreateFileOpenDialog;
  if (!factory) return REGDB_E_CLASSNOTREG;
  HRESULT hr;
  try {
    hr = factory(riid, ppv);
  } catch (...) {
    hr = E_UNEXPECTED;  // no exception crosses an interface boundary
  }
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

void* CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }

void CoTaskMemFree(void* pv) { std::free(pv); }

namespace zt::platform {

void RegisterComClass(REFCLSID rclsid, ClassFactoryFn Factory) {
  std::lock_guard lock(g_classLock);
  if (Factory)
    Classes()[rclsid] = Factory;
  else
    Classes().erase(rclsid);
}

}  // namespace zt::platform
