// Cursor and icon objects of the Windows subset: CreateIconIndirect,
// CreateCursor, DestroyCursor and DestroyIcon. The display is headless, so a
// cursor is only a record of what was made (hotspot, size, pixels and mask);
// SetCursor (windowing.h) takes these handles like the system's own.
//
// Threads: [any]; the table of live cursors is locked.
#pragma once

#include <cstdint>
#include <vector>

#include "win/gdi.h"
#include "win/types.h"

struct ICONINFO {
  BOOL fIcon;  // TRUE an icon (hotspot at the centre), FALSE a cursor
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;   // 1-bit AND mask (twice the height without a colour bitmap)
  HBITMAP hbmColor;  // colour bitmap, may be null
};
static_assert(sizeof(ICONINFO) == 32);
using PICONINFO = ICONINFO*;

// [any] A cursor or icon from the two bitmaps, which stay the caller's (the
// object keeps a copy of their pixels). Null with ERROR_INVALID_PARAMETER for
// a null info, a missing mask or a bitmap that cannot be read.
HICON CreateIconIndirect(PICONINFO piconinfo);
// [any] A monochrome cursor from an AND plane and an XOR plane of 1-bit rows
// (each row padded to 16 bits). Null for a side below 1 or null planes.
HCURSOR CreateCursor(HINSTANCE hInst, int xHotSpot, int yHotSpot, int nWidth, int nHeight, const void* pvANDPlane,
                     const void* pvXORPlane);
// [any] Frees a cursor or icon made above; FALSE for any other handle (the
// system cursors of LoadCursorW are never freed).
BOOL DestroyCursor(HCURSOR hCursor);
BOOL DestroyIcon(HICON hIcon);

namespace zt::platform {

// What a cursor made above holds.
struct CursorRecord {
  bool IsIcon = false;
  int HotspotX = 0, HotspotY = 0;
  int Width = 0, Height = 0;
  // Width x Height words 0xAARRGGBB, top row first, as the colour bitmap held
  // them (empty for a monochrome cursor).
  std::vector<std::uint32_t> Pixels;
  // Width x Height mask bits as bytes 0/1, top row first (1: screen shows
  // through where the colour is black).
  std::vector<std::uint8_t> Mask;
};

// [test] The record of a live cursor; false for any other handle.
bool GetCursorRecord(HCURSOR Cursor, CursorRecord& Out);
// [test] How many cursors and icons made above are not yet destroyed.
int LiveCursorCount();

}  // namespace zt::platform
