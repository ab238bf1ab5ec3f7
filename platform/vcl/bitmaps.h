// Bitmaps of the component library: a 32-bit picture (a DIB section) that
// buttons show as glyphs, loaded from a module's bitmap resources
// (win/resources.h). Every member runs on the GUI thread ([gui]).
#pragma once

#include "vcl/classes.h"
#include "win/types.h"

class TBitmap : public TPersistent {
 public:
  VCL_CREATE(TBitmap)
  TBitmap() = default;
  ~TBitmap() override;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FHandle == nullptr; }
  // [gui] The bitmap's handle (owned; null when empty).
  HBITMAP Handle() const { return FHandle; }
  // [gui] A new zeroed 32-bit picture of that size (0 x 0: empty).
  void SetSize(int AWidth, int AHeight);
  // [gui] Takes a copy of Source's picture.
  void Assign(const TBitmap& Source);
  // [gui] The module's bitmap of that name; false (and nothing changes) when
  // it has none.
  bool LoadFromResourceName(HINSTANCE Instance, const UnicodeString& Name);
  // [gui] Frees the picture.
  void Clear();
  TNotifyEvent OnChange;

 private:
  void Take(HBITMAP Handle);
  HBITMAP FHandle = nullptr;
  int FWidth = 0;
  int FHeight = 0;
};
