// The HDROP blocks of dropped files and the calls that read them.
#include "win/drop_files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win/messages.h"
#include "win/text.h"
#include "win/windowing.h"

namespace {

// The names of a block; false when it is no drop block.
bool NamesOf(HDROP hDrop, std::vector<std::u16string>& Names) {
  auto h = reinterpret_cast<HGLOBAL>(hDrop);
  // A drop handle is a global block's handle; an unknown one has size 0 and fails the next test.
  const SIZE_T size = GlobalSize(h);
  if (size < sizeof(DROPFILES)) return false;
  const auto* base = static_cast<const BYTE*>(GlobalLock(h));
  if (!base) return false;
  DROPFILES header;
  std::memcpy(&header, base, sizeof header);
  // Only wide names are read, and the offset must lie past the header and within the block.
  bool ok = header.fWide && header.pFiles >= sizeof(DROPFILES) && header.pFiles <= size;
  if (ok) {
    std::u16string current;
    // Stops when less than a whole character is left. A name cut off by the end of the block,
    // without its terminator, is not added.
    for (SIZE_T at = header.pFiles; at + 1 < size; at += 2) {
      char16_t c;
      std::memcpy(&c, base + at, 2);
      if (c != 0) {
        current.push_back(c);
        continue;
      }
      if (current.empty()) break;  // the terminator after the last name
      Names.push_back(current);
      current.clear();
    }
  }
  GlobalUnlock(h);
  return ok;
}

// Copies a name as the query calls do.
template <typename Ch>
UINT CopyName(const std::basic_string<Ch>& Name, Ch* Out, UINT Cch) {
  // A null buffer asks for the length, which leaves out the terminator: the caller needs one
  // character more.
  if (!Out) return static_cast<UINT>(Name.size());
  if (Cch == 0) return 0;
  // Room is kept for the terminator: "abcdef" into 4 characters copies "abc" and returns 3.
  const UINT n = std::min<UINT>(static_cast<UINT>(Name.size()), Cch - 1);
  std::memcpy(Out, Name.data(), n * sizeof(Ch));
  Out[n] = 0;
  return n;
}

}  // namespace

void DragAcceptFiles(HWND hWnd, BOOL fAccept) {
  LONG_PTR ex = GetWindowLongPtrW(hWnd, GWL_EXSTYLE);
  const LONG_PTR want = fAccept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES));
  // The style is written only when it changes.
  if (want != ex) SetWindowLongPtrW(hWnd, GWL_EXSTYLE, want);
}

UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch) {
  std::vector<std::u16string> names;
  if (!NamesOf(hDrop, names)) return 0;
  // Tested before the range check, which would reject this index.
  if (iFile == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
  if (iFile >= names.size()) return 0;
  return CopyName(names[iFile], lpszFile, cch);
}

UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
  std::vector<std::u16string> names;
  if (!NamesOf(hDrop, names)) return 0;
  if (iFile == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
  if (iFile >= names.size()) return 0;
  // Converted first, so the length and cch count code page 1252 bytes, not UTF-16 units.
  return CopyName(zt::platform::Utf16ToCp1252(names[iFile]), lpszFile, cch);
}

BOOL DragQueryPoint(HDROP hDrop, POINT* ppt) {
  auto h = reinterpret_cast<HGLOBAL>(hDrop);
  if (!ppt || GlobalSize(h) < sizeof(DROPFILES)) return FALSE;
  const void* base = GlobalLock(h);
  if (!base) return FALSE;
  DROPFILES header;
  std::memcpy(&header, base, sizeof header);
  GlobalUnlock(h);
  *ppt = header.pt;
  // FALSE can also mean a drop outside the client area; the point is filled in even then.
  return header.fNC ? FALSE : TRUE;
}

// The handle and the names behind it are gone after this.
void DragFinish(HDROP hDrop) { GlobalFree(reinterpret_cast<HGLOBAL>(hDrop)); }

namespace zt::platform::detail {

// Writes the layout that NamesOf reads; the block is the receiver's to free with DragFinish. Names
// must not be empty, as an empty one reads as the end of the list.
HDROP NewDrop(const std::u16string* Names, std::size_t Count, POINT ClientPoint, bool NonClient) {
  // "a" and "bc" need 1 + 2 + 3 = 6 characters, so 12 bytes after the header.
  SIZE_T chars = 1;  // the final terminator
  for (std::size_t i = 0; i < Count; ++i) chars += Names[i].size() + 1;
  HGLOBAL h = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * 2);
  auto* base = static_cast<BYTE*>(GlobalLock(h));
  // The names start right behind the header, and the last TRUE marks them as wide, which NamesOf
  // requires.
  DROPFILES header{sizeof(DROPFILES), ClientPoint, NonClient ? TRUE : FALSE, TRUE};
  std::memcpy(base, &header, sizeof header);
  BYTE* at = base + sizeof(DROPFILES);
  for (std::size_t i = 0; i < Count; ++i) {
    std::memcpy(at, Names[i].data(), Names[i].size() * 2);
    at += (Names[i].size() + 1) * 2;  // the block is zeroed: the terminator is there
  }
  GlobalUnlock(h);
  return reinterpret_cast<HDROP>(h);
}

}  // namespace zt::platform::detail
