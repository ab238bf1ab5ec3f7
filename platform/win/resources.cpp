/*
 * Keeps dialog templates and bitmaps in two maps keyed by module and folded name, and hands out
 * copies of them. Registering, removing and looking up all build their key through MakeKey first,
 * then touch the maps under one mutex. Lookups copy the entry out while the lock is held, so a
 * later replacement or removal does not reach the caller. LoadBitmapW then turns its copy into a
 * new DIB section after the lock is released.
 */
#include "win/resources.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "win/gdi.h"
#include "win/kernel.h"

namespace {

struct Bitmap {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
};

// Resources by (module, folded name). A number n is kept as "#n".
using Key = std::pair<HINSTANCE, std::u16string>;
struct Store {
  std::mutex Mutex;
  std::map<Key, DialogTemplate> Dialogs;
  std::map<Key, Bitmap> Bitmaps;
};
// The store is never deleted, so it can still be used by calls that run while static objects are
// being destroyed at exit.
Store& S() {
  static auto* s = new Store;
  return *s;
}

// MAKEINTRESOURCEW puts the number in the low 16 bits of the pointer, so 65535 is still a number
// and anything higher is read as a string. Null counts as number 0, which MakeKey refuses.
bool IsNumber(LPCWSTR Name) { return (reinterpret_cast<std::uintptr_t>(Name) >> 16) == 0; }

// The key of a name; false for a null or empty one.
bool MakeKey(HINSTANCE Module, LPCWSTR Name, Key& Out) {
  std::u16string n;
  if (IsNumber(Name)) {
    auto id = reinterpret_cast<std::uintptr_t>(Name);
    if (id == 0) return false;
    // The number 101 becomes "#101", the same key that the string "#101" gives.
    n = u"#";
    for (char c : std::to_string(id)) n.push_back(static_cast<char16_t>(c));
  } else {
    n = Name;
    if (n.empty()) return false;
    // Only ASCII letters are folded; other letters must match exactly.
    for (char16_t& c : n)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  Out = Key{Module, std::move(n)};
  return true;
}

}  // namespace

namespace zt::platform {

bool RegisterDialogTemplate(HINSTANCE Module, LPCWSTR Name, const DialogTemplate& Template) {
  Key k;
  if (!MakeKey(Module, Name, k)) return false;
  std::lock_guard lock(S().Mutex);
  S().Dialogs[k] = Template;
  return true;
}

bool RegisterBitmapResource(HINSTANCE Module, LPCWSTR Name, int Width, int Height,
                            const std::vector<std::uint32_t>& Pixels) {
  Key k;
  if (!MakeKey(Module, Name, k) || Width <= 0 || Height <= 0 ||
      Pixels.size() != static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height))
    return false;
  std::lock_guard lock(S().Mutex);
  S().Bitmaps[k] = Bitmap{Width, Height, Pixels};
  return true;
}

void UnregisterDialogTemplate(HINSTANCE Module, LPCWSTR Name) {
  Key k;
  if (!MakeKey(Module, Name, k)) return;
  std::lock_guard lock(S().Mutex);
  S().Dialogs.erase(k);
}

void UnregisterBitmapResource(HINSTANCE Module, LPCWSTR Name) {
  Key k;
  if (!MakeKey(Module, Name, k)) return;
  std::lock_guard lock(S().Mutex);
  S().Bitmaps.erase(k);
}

bool FindDialogTemplate(HINSTANCE Module, LPCWSTR Name, DialogTemplate& Out) {
  Key k;
  if (MakeKey(Module, Name, k)) {
    std::lock_guard lock(S().Mutex);
    auto it = S().Dialogs.find(k);
    if (it != S().Dialogs.end()) {
      Out = it->second;
      return true;
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return false;
}

}  // namespace zt::platform

HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  Key k;
  Bitmap b;
  bool found = false;
  if (MakeKey(hInstance, lpBitmapName, k)) {
    std::lock_guard lock(S().Mutex);
    auto it = S().Bitmaps.find(k);
    if (it != S().Bitmaps.end()) {
      b = it->second;
      found = true;
    }
  }
  if (!found) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const BITMAPINFO bi = zt::platform::gdi::TopDown32BitInfo(b.Width, b.Height);
  void* bits = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, &bi, 0, &bits, nullptr, 0);
  if (!h || !bits) return nullptr;
  // One copy is enough: rows of 32-bit pixels need no padding, and both sides hold the top row
  // first.
  std::memcpy(bits, b.Pixels.data(), b.Pixels.size() * sizeof(std::uint32_t));
  return h;
}
