/*
 * Builds cursors and icons from bitmaps or raw bit planes and keeps them in one process-wide table
 * that maps handle values to pixel records. Both creation paths fill a CursorRecord and pass it to
 * AddCursor, which issues the handle; lookup, destruction and counting then work on that table.
 * Icons and cursors share it, told apart by the record's IsIcon. A single mutex guards the table,
 * so these functions must not call one another while holding it.
 */
#include "win/cursors.h"

#include <cstring>
#include <map>
#include <mutex>

#include "win/kernel.h"

namespace {

constexpr DWORD kErrorInvalidParameter = 87;

std::mutex& CursorLock() {
  static std::mutex M;
  return M;
}

std::map<std::uintptr_t, zt::platform::CursorRecord>& Cursors() {
  static std::map<std::uintptr_t, zt::platform::CursorRecord> Table;
  return Table;
}

// Made cursors carry their serial number below this tag, apart from the
// system cursors' fixed handles (0x7F...).
constexpr std::uintptr_t kCursorTag = 0x7E0000000000ull;
// Guarded by CursorLock. It only counts up, so a destroyed handle's value is not given to a later
// cursor; the first handle is 0x7E0000000001.
std::uintptr_t NextSerial = 1;

HCURSOR AddCursor(zt::platform::CursorRecord&& R) {
  std::lock_guard Lock(CursorLock());
  const std::uintptr_t Id = kCursorTag | NextSerial++;
  Cursors().emplace(Id, std::move(R));
  return reinterpret_cast<HCURSOR>(Id);
}

// The pixels of a bitmap as top-down 32-bit words; false when unreadable.
bool ReadBitmap32(HBITMAP Bitmap, int& Width, int& Height, std::vector<std::uint32_t>& Out) {
  BITMAP Info{};
  if (!GetObjectW(Bitmap, sizeof Info, &Info) || Info.bmWidth <= 0 || Info.bmHeight == 0) return false;
  Width = Info.bmWidth;
  Height = Info.bmHeight < 0 ? -Info.bmHeight : Info.bmHeight;
  BITMAPINFO Bmi = zt::platform::gdi::TopDown32BitInfo(Width, Height);
  // The buffer must have its full size before GetDIBits writes Height rows of Width words into it.
  Out.assign(static_cast<std::size_t>(Width) * Height, 0);
  HDC Dc = CreateCompatibleDC(nullptr);
  const int Lines = GetDIBits(Dc, Bitmap, 0, static_cast<UINT>(Height), Out.data(), &Bmi, DIB_RGB_COLORS);
  DeleteDC(Dc);
  return Lines == Height;
}

}  // namespace

HICON CreateIconIndirect(PICONINFO piconinfo) {
  if (!piconinfo || !piconinfo->hbmMask) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  zt::platform::CursorRecord R;
  R.IsIcon = piconinfo->fIcon != FALSE;
  int MW = 0, MH = 0;
  std::vector<std::uint32_t> MaskWords;
  if (!ReadBitmap32(piconinfo->hbmMask, MW, MH, MaskWords)) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  if (piconinfo->hbmColor) {
    if (!ReadBitmap32(piconinfo->hbmColor, R.Width, R.Height, R.Pixels)) {
      SetLastError(kErrorInvalidParameter);
      return nullptr;
    }
  } else {
    // With no colour bitmap the mask holds two planes, so a 32x64 mask gives a 32x32 cursor.
    R.Width = MW;
    R.Height = MH / 2;  // AND plane above the XOR plane
  }
  R.Mask.assign(static_cast<std::size_t>(R.Width) * R.Height, 0);
  // Stops at the smaller of both sizes: mask cells beyond the mask bitmap stay 0, and for a
  // double-height mask only the upper plane is read.
  for (int y = 0; y < R.Height && y < MH; ++y)
    for (int x = 0; x < R.Width && x < MW; ++x)
      R.Mask[static_cast<std::size_t>(y) * R.Width + x] =
          (MaskWords[static_cast<std::size_t>(y) * MW + x] & 0xFFFFFF) ? 1 : 0;
  // An icon ignores the caller's hotspot and takes its centre, (16, 16) for 32x32.
  if (R.IsIcon) {
    R.HotspotX = R.Width / 2;
    R.HotspotY = R.Height / 2;
  } else {
    R.HotspotX = static_cast<int>(piconinfo->xHotspot);
    R.HotspotY = static_cast<int>(piconinfo->yHotspot);
  }
  return reinterpret_cast<HICON>(AddCursor(std::move(R)));
}

HCURSOR CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int nWidth, int nHeight, const void* pvANDPlane,
                     const void* pvXORPlane) {
  if (nWidth < 1 || nHeight < 1 || !pvANDPlane || !pvXORPlane) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  zt::platform::CursorRecord R;
  R.HotspotX = xHotSpot;
  R.HotspotY = yHotSpot;
  R.Width = nWidth;
  R.Height = nHeight;
  // Plane rows are padded to whole 16-bit words: width 16 takes 2 bytes, width 17 takes 4.
  const int RowBytes = ((nWidth + 15) / 16) * 2;
  const auto* And = static_cast<const std::uint8_t*>(pvANDPlane);
  const auto* Xor = static_cast<const std::uint8_t*>(pvXORPlane);
  R.Mask.resize(static_cast<std::size_t>(nWidth) * nHeight);
  R.Pixels.resize(R.Mask.size());
  for (int y = 0; y < nHeight; ++y)
    for (int x = 0; x < nWidth; ++x) {
      // The leftmost pixel is the top bit of its byte: x = 10 is bit 5 of byte 1.
      const int Bit = 7 - (x & 7);
      const std::size_t I = static_cast<std::size_t>(y) * nWidth + x;
      R.Mask[I] = (And[y * RowBytes + x / 8] >> Bit) & 1;
      R.Pixels[I] = ((Xor[y * RowBytes + x / 8] >> Bit) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
    }
  return AddCursor(std::move(R));
}

BOOL DestroyCursor(HCURSOR hCursor) {
  std::lock_guard Lock(CursorLock());
  // Returns FALSE for a handle not in the table, including one already destroyed.
  return Cursors().erase(reinterpret_cast<std::uintptr_t>(hCursor)) ? TRUE : FALSE;
}

BOOL DestroyIcon(HICON hIcon) { return DestroyCursor(reinterpret_cast<HCURSOR>(hIcon)); }

namespace zt::platform {

bool GetCursorRecord(HCURSOR Cursor, CursorRecord& Out) {
  std::lock_guard Lock(CursorLock());
  auto It = Cursors().find(reinterpret_cast<std::uintptr_t>(Cursor));
  if (It == Cursors().end()) return false;
  // Copied under the lock, so the caller's record outlives a later DestroyCursor.
  Out = It->second;
  return true;
}

int LiveCursorCount() {
  std::lock_guard Lock(CursorLock());
  return static_cast<int>(Cursors().size());
}

}  // namespace zt::platform
