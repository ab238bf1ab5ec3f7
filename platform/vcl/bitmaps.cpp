/*
 * Owns one GDI bitmap handle and keeps its width and height in step with it. SetSize, loading from
 * a resource and Clear end in Take, which frees the old handle, measures the new one and raises
 * OnChange. Assign builds on SetSize to get a zeroed picture, then copies the rows into it.
 */
#include "vcl/bitmaps.h"

#include <cstring>

#include "win/gdi.h"
#include "win/resources.h"

TBitmap::~TBitmap() {
  if (FHandle) DeleteObject(FHandle);
}

void TBitmap::Take(HBITMAP Handle) {
  if (FHandle) DeleteObject(FHandle);
  FHandle = Handle;
  FWidth = FHeight = 0;
  if (FHandle) {
    BITMAP bm{};
    if (GetObjectW(FHandle, sizeof bm, &bm)) {
      FWidth = bm.bmWidth;
      FHeight = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    }
  }
  if (OnChange) OnChange(this);
}

void TBitmap::SetSize(int AWidth, int AHeight) {
  if (AWidth <= 0 || AHeight <= 0) {
    Clear();
    return;
  }
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = AWidth;
  // A negative height asks GDI for top-down rows, so row 0 is the top one.
  bi.bmiHeader.biHeight = -AHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  Take(CreateDIBSection(nullptr, &bi, 0, &bits, nullptr, 0));
}

void TBitmap::Assign(const TBitmap& Source) {
  if (&Source == this) return;
  if (Source.Empty()) {
    Clear();
    return;
  }
  // SetSize already raises OnChange for the zeroed picture; the call at the end reports the copied
  // pixels.
  SetSize(Source.FWidth, Source.FHeight);
  zt::platform::gdi::SurfaceView from, to;
  if (!FHandle || !zt::platform::gdi::GetBitmapView(Source.FHandle, from) ||
      !zt::platform::gdi::GetBitmapView(FHandle, to) || !from.Bits || !to.Bits)
    return;
  // Rows are copied one by one because the strides may differ; a row of 10 pixels takes 40 bytes.
  for (int y = 0; y < FHeight; ++y)
    std::memcpy(reinterpret_cast<BYTE*>(to.Bits) + y * to.Stride,
                reinterpret_cast<const BYTE*>(from.Bits) + y * from.Stride, static_cast<std::size_t>(FWidth) * 4);
  if (OnChange) OnChange(this);
}

bool TBitmap::LoadFromResourceName(HINSTANCE Instance, const UnicodeString& Name) {
  HBITMAP h = LoadBitmapW(Instance, Name.c_str());
  if (!h) return false;
  Take(h);
  return true;
}

void TBitmap::Clear() {
  if (!FHandle) return;
  Take(nullptr);
}
