/*
 * Moves Unicode text in and out of the platform clipboard. Reading, writing and clearing each run
 * between Open and Close, which share one nesting count, so they also work inside a caller's own
 * Open.
 */
#include "vcl/clipbrd.h"

#include <algorithm>

#include "vcl/forms.h"
#include "win/windowing.h"

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

bool TClipboard::Open() {
  // Only the outermost Open calls the platform; a failure leaves the count at 0 and needs no
  // Close.
  if (FOpenCount == 0 && !OpenClipboard(Application ? Application->Handle() : nullptr)) return false;
  ++FOpenCount;
  return true;
}

void TClipboard::Close() {
  if (FOpenCount == 0) return;
  if (--FOpenCount == 0) CloseClipboard();
}

bool TClipboard::HasFormat(UINT Format) const { return IsClipboardFormatAvailable(Format) != FALSE; }

UnicodeString TClipboard::AsText() const {
  auto* self = const_cast<TClipboard*>(this);
  if (!self->Open()) return UnicodeString();
  UnicodeString text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    const SIZE_T size = GlobalSize(h) / sizeof(WCHAR);
    if (auto* p = static_cast<const WCHAR*>(GlobalLock(h))) {
      // Up to the terminator, never past the block.
      text.assign(p, std::find(p, p + size, u'\0'));
      GlobalUnlock(h);
    }
  }
  self->Close();
  return text;
}

bool TClipboard::SetAsText(const UnicodeString& Value) {
  if (!Open()) return false;
  EmptyClipboard();
  bool ok = false;
  // One unit more for the terminator: "abc" takes 4 units, 8 bytes.
  if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (Value.size() + 1) * sizeof(WCHAR))) {
    auto* p = static_cast<WCHAR*>(GlobalLock(h));
    std::copy(Value.begin(), Value.end(), p);
    p[Value.size()] = 0;
    GlobalUnlock(h);
    ok = SetClipboardData(CF_UNICODETEXT, h) != nullptr;
    // After a successful SetClipboardData the system owns the block, so it is freed only on
    // failure.
    if (!ok) GlobalFree(h);
  }
  Close();
  return ok;
}

void TClipboard::Clear() {
  if (!Open()) return;
  EmptyClipboard();
  Close();
}
