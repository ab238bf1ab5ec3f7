// Files dropped on a window (the shell's drag and drop of file names): a
// window that accepts files (DragAcceptFiles, WS_EX_ACCEPTFILES) gets
// WM_DROPFILES with an HDROP, reads the names and the point with
// DragQueryFileA/W and DragQueryPoint, and frees it with DragFinish. Nobody
// frees it for the window: a WM_DROPFILES left to the default handling
// keeps its memory.
//
// An HDROP is a global memory block (GlobalAlloc) laid out as on the
// platform: a DROPFILES header, then the names as UTF-16 strings, each
// terminated, with one more terminator after the last. The display is
// headless: drops come from the test-input API (zt::testing::DropFiles).
//
// Threads: [any]; the calls only read and free the block.
#pragma once

#include <cstddef>
#include <string>

#include "win/types.h"

ZT_DECLARE_HANDLE(HDROP);

constexpr UINT WM_DROPFILES = 0x0233;

struct DROPFILES {
  DWORD pFiles;  // offset of the first name from the start of the block
  POINT pt;      // the drop point in the window's client coordinates
  BOOL fNC;      // TRUE when the point is outside the client area
  BOOL fWide;    // TRUE: the names are UTF-16
};
static_assert(sizeof(DROPFILES) == 20);

// [gui] Sets or clears WS_EX_ACCEPTFILES.
void DragAcceptFiles(HWND hWnd, BOOL fAccept);
// [any] iFile 0xFFFFFFFF: the number of names. Otherwise the length of name
// iFile without its terminator (lpszFile null), or the name copied into
// lpszFile, truncated to cch - 1 characters and terminated, and the number
// of characters copied. The A form gives the name in the system code page
// (characters it lacks become "?"). 0 for a bad handle or index.
UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch);
// [any] The drop point; TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP hDrop, POINT* ppt);
// [any] Frees the block.
void DragFinish(HDROP hDrop);

namespace zt::platform::detail {
// [any] A new HDROP holding Names and the point.
HDROP NewDrop(const std::u16string* Names, std::size_t Count, POINT ClientPoint, bool NonClient);
}  // namespace zt::platform::detail
