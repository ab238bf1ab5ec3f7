#include "core/plug_interface.h"

#include <cstddef>

// Only layout checks live here; the interface is header-only.

// The host reads these offsets directly; a change here breaks every host.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct TZorbiPlugLayout {
  static_assert(offsetof(TZorbiPlug, FTag) == 8);
  static_assert(offsetof(TZorbiPlug, FInfo) == 16);
  static_assert(offsetof(TZorbiPlug, FEditorHandle) == 24);
  static_assert(offsetof(TZorbiPlug, FReserved) == 32);
  static_assert(offsetof(TZorbiPlug, FHost) == 168);
  static_assert(sizeof(TZorbiPlug) == 176);
  static_assert(offsetof(TZorbiPlugHost, WindowHandle) == 24);
};
static_assert(offsetof(TPlugInfo, LongName) == 4);
static_assert(offsetof(TPlugInfo, ShortName) == 12);
static_assert(offsetof(TPlugInfo, Flags) == 20);
static_assert(offsetof(TPlugInfo, NumParams) == 24);
static_assert(offsetof(TPlugInfo, Reserved) == 28);
static_assert(offsetof(TPlugBitmap, UsedWidth) == 20);
static_assert(offsetof(TPlugBitmap, UsedHeight) == 24);
#pragma GCC diagnostic pop
