// Monitors, system colours, the clipboard, the caret and the memory handles
// the clipboard takes.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "win/gdi.h"
#include "win/internal_windows.h"
#include "win/kernel.h"
#include "win/sysparams.h"
#include "win/touch.h"
#include "win/windowing.h"

namespace {

// ---- monitors ----

struct MonitorTable {
  std::mutex Mutex;
  // True while List stands in for the single system screen. SetMonitors leaves it false for an
  // empty list, so Monitors() never returns an empty vector.
  bool Custom = false;
  std::vector<zt::platform::MonitorSetup> List;
};
// Made on first use and never deleted, so a call during static destruction still finds a live
// table. The other accessors below do the same.
MonitorTable& M() {
  static auto* m = new MonitorTable;
  return *m;
}

// Monitor handles are plain numbers, not pointers: index 0 gives 0x4D0010, index 1 gives 0x4D0020.
// The extra 16 keeps the base itself from being a handle.
constexpr std::uintptr_t kMonitorBase = 0x4D0000;

HMONITOR HandleOf(std::size_t Index) { return reinterpret_cast<HMONITOR>(kMonitorBase + Index * 16 + 16); }
// Inverse of HandleOf: 0x4D0020 gives 0x20 / 16 - 1 = 1. A handle holds only a position, so after
// SetMonitors an old handle names whatever monitor now has that index, or fails when the list is
// shorter.
bool IndexOf(HMONITOR H, std::size_t Count, std::size_t& Out) {
  auto v = reinterpret_cast<std::uintptr_t>(H);
  if (v < kMonitorBase + 16 || (v - kMonitorBase) % 16) return false;
  Out = (v - kMonitorBase) / 16 - 1;
  return Out < Count;
}

// The monitors now: the configured list, or the one screen of sysparams.h.
std::vector<zt::platform::MonitorSetup> Monitors() {
  {
    MonitorTable& m = M();
    std::lock_guard lock(m.Mutex);
    if (m.Custom) return m.List;
  }
  // The table lock is released by now, so the system calls below run without it.
  zt::platform::MonitorSetup one;
  one.Monitor = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &one.Work, 0);
  return {one};
}

// Shared area in pixels; rectangles that only touch share none. {0,0,100,100} and {90,50,200,200}
// give 10 * 50 = 500.
long long Overlap(const RECT& a, const RECT& b) {
  long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
  long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from a point to the nearest pixel of a rectangle, 0 inside. The right and
// bottom edges are exclusive: for {0,0,100,100}, x = 99 is inside and x = 100 is 1 away.
long long DistanceSq(const RECT& r, POINT p) {
  long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
  long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

// Squared gap between two rectangles, 0 when they overlap or share an edge. A gap of 3 across and
// 4 down gives 25.
long long RectDistance(const RECT& a, const RECT& b) {
  long long dx = std::max<long long>({0, b.left - a.right, a.left - b.right});
  long long dy = std::max<long long>({0, b.top - a.bottom, a.top - b.bottom});
  return dx * dx + dy * dy;
}

// The monitor listeners; their lock is never held while one runs.
struct MonitorListeners {
  std::mutex Mutex;
  std::vector<std::pair<zt::platform::MonitorListener, void*>> List;
};
MonitorListeners& L() {
  static auto* l = new MonitorListeners;
  return *l;
}

// The answer when no monitor was hit. Index 0 is the primary one, as GetMonitorInfoW reports it; a
// flag other than these two gives null.
HMONITOR Fallback(DWORD Flags, const std::vector<zt::platform::MonitorSetup>& List, std::size_t Nearest) {
  if (Flags == MONITOR_DEFAULTTONEAREST) return HandleOf(Nearest);
  if (Flags == MONITOR_DEFAULTTOPRIMARY) return HandleOf(0);
  return nullptr;
}

// ---- clipboard, memory handles, caret ----

struct GlobalBlock {
  // Not resized after GlobalAlloc, so the pointer from GlobalLock holds until the block is freed.
  std::vector<std::uint8_t> Bytes;
  int Locks = 0;
};
// Guards the block table and the lock counts. It is taken while the clipboard's mutex is held
// (SetClipboardData, FreeClipboardData), so code holding it must not go on to take the
// clipboard's.
std::mutex g_globalLock;
// Keyed by the address of the block itself, so a handle is checked by lookup and is not
// dereferenced first.
std::unordered_map<HGLOBAL, std::unique_ptr<GlobalBlock>>& Globals() {
  static auto* m = new std::unordered_map<HGLOBAL, std::unique_ptr<GlobalBlock>>;
  return *m;
}

// The one clipboard of the process. The mutex covers single calls only; between OpenClipboard and
// CloseClipboard the Open flag and the thread id keep other threads out.
struct Clipboard {
  std::mutex Mutex;
  bool Open = false;
  DWORD OpenThread = 0;
  HWND Owner = nullptr;
  bool EmptiedByOpener = false;
  // One handle per format, owned by the clipboard: it is freed when another replaces it, and by
  // EmptyClipboard and ResetWindowingState.
  std::map<UINT, HGLOBAL> Data;
};
Clipboard& C() {
  static auto* c = new Clipboard;
  return *c;
}

// Guards both the caret's state and the flag that says it exists, which must change together.
std::mutex g_caretLock;
zt::platform::CaretState g_caret;
bool g_caretExists = false;

// CF_BITMAP holds a bitmap (a GDI object); every other format a global block.
bool IsBitmapFormat(UINT Format) { return Format == CF_BITMAP; }

// A bitmap is not in the table of global blocks, so the format decides which call releases the
// handle.
void FreeClipboardHandle(UINT Format, HANDLE h) {
  if (IsBitmapFormat(Format))
    DeleteObject(static_cast<HGDIOBJ>(h));
  else
    GlobalFree(h);
}

// The caller holds c.Mutex.
void FreeClipboardData(Clipboard& c) {
  for (auto& [fmt, h] : c.Data) FreeClipboardHandle(fmt, h);
  c.Data.clear();
}

}  // namespace

// Works on a copy of the list with no lock held, so the callback may itself ask for monitors or
// change them. With a clip rectangle it gets only the part of each monitor inside it.
BOOL EnumDisplayMonitors(HDC hdc, const RECT* lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData) {
  if (!lpfnEnum) return FALSE;
  auto list = Monitors();
  for (std::size_t i = 0; i < list.size(); ++i) {
    RECT r = list[i].Monitor;
    if (lprcClip) {
      RECT c{std::max(r.left, lprcClip->left), std::max(r.top, lprcClip->top), std::min(r.right, lprcClip->right),
             std::min(r.bottom, lprcClip->bottom)};
      // A monitor that merely touches the clip rectangle has an empty intersection and is not
      // reported.
      if (c.right <= c.left || c.bottom <= c.top) continue;
      r = c;
    }
    if (!lpfnEnum(HandleOf(i), hdc, &r, dwData)) break;
  }
  return TRUE;
}

// A monitor containing the point wins at once, whatever the flags; the nearest is tracked only for
// Fallback.
HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags) {
  auto list = Monitors();
  std::size_t nearest = 0;
  long long best = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    long long d = DistanceSq(list[i].Monitor, pt);
    if (d == 0) return HandleOf(i);
    // A negative best means nothing was measured yet. The strict comparison keeps the lower index
    // when two are equally near.
    if (best < 0 || d < best) {
      best = d;
      nearest = i;
    }
  }
  return Fallback(dwFlags, list, nearest);
}

// One pass collects both the largest overlap and the nearest monitor. Overlap decides first and
// ignores the flags, which count only when the rectangle lies on no monitor.
HMONITOR MonitorFromRect(const RECT* lprc, DWORD dwFlags) {
  if (!lprc) return nullptr;
  auto list = Monitors();
  std::size_t chosen = 0, nearest = 0;
  long long most = 0, best = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    long long o = Overlap(list[i].Monitor, *lprc);
    // Strict, so equal areas go to the lower index: a window split evenly over monitors 0 and 1
    // belongs to 0.
    if (o > most) {
      most = o;
      chosen = i;
    }
    long long d = RectDistance(list[i].Monitor, *lprc);
    if (best < 0 || d < best) {
      best = d;
      nearest = i;
    }
  }
  if (most > 0) return HandleOf(chosen);
  // An empty rectangle inside a monitor still belongs to it.
  if (lprc->right <= lprc->left || lprc->bottom <= lprc->top) {
    POINT p{lprc->left, lprc->top};
    for (std::size_t i = 0; i < list.size(); ++i)
      if (DistanceSq(list[i].Monitor, p) == 0) return HandleOf(i);
  }
  return Fallback(dwFlags, list, nearest);
}

// A child window is placed by its top-level ancestor, so it shares that window's monitor even when
// it lies elsewhere.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
  RECT r;
  HWND root = GetAncestor(hwnd, GA_ROOT);
  // Without a rectangle there is nothing to be near to, so both default flags give the primary
  // monitor.
  if (!root || !GetWindowRect(root, &r)) return dwFlags == MONITOR_DEFAULTTONULL ? nullptr : HandleOf(0);
  // A minimized window counts as being where it will be restored.
  if (IsIconic(root)) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(WINDOWPLACEMENT);
    if (GetWindowPlacement(root, &wp)) r = wp.rcNormalPosition;
  }
  return MonitorFromRect(&r, dwFlags);
}

BOOL GetMonitorInfoW(HMONITOR hMonitor, MONITORINFO* lpmi) {
  // cbSize is the only sign of how much memory the caller supplied, so it is checked before
  // anything is written.
  if (!lpmi || (lpmi->cbSize != sizeof(MONITORINFO) && lpmi->cbSize != sizeof(MONITORINFOEXW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto list = Monitors();
  std::size_t i;
  if (!IndexOf(hMonitor, list.size(), i)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpmi->rcMonitor = list[i].Monitor;
  lpmi->rcWork = list[i].Work;
  lpmi->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
  if (lpmi->cbSize == sizeof(MONITORINFOEXW)) {
    auto* ex = reinterpret_cast<MONITORINFOEXW*>(lpmi);
    // Names count from 1: index 0 becomes \\.\DISPLAY1.
    std::u16string name = u"\\\\.\\DISPLAY" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    // The copy below adds no terminator; the zeros written here provide it.
    std::fill(std::begin(ex->szDevice), std::end(ex->szDevice), 0);
    std::copy(name.begin(), name.end(), ex->szDevice);
  }
  return TRUE;
}

DWORD GetSysColor(int nIndex) {
  // The platform's default (light) theme.
  static const COLORREF colors[] = {RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
                                    RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
                                    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
                                    RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
                                    RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
                                    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
                                    RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
                                    RGB(215, 228, 242), RGB(0, 120, 215),   RGB(240, 240, 240)};
  // The table covers indexes 0 to 30. Any other reads as 0, which is also the value of black, so
  // the result does not tell an unknown index apart.
  if (nIndex < 0 || nIndex >= static_cast<int>(sizeof(colors) / sizeof(colors[0]))) return 0;
  return colors[nIndex];
}

// The handle is the address of the record, not of the bytes, whatever uFlags says; the memory is
// reached through GlobalLock.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  auto block = std::make_unique<GlobalBlock>();
  block->Bytes.assign(dwBytes, 0);  // always zeroed
  // Taken before the move below, which leaves block null.
  HGLOBAL h = block.get();
  std::lock_guard lock(g_globalLock);
  Globals()[h] = std::move(block);
  return h;
}

LPVOID GlobalLock(HGLOBAL hMem) {
  std::lock_guard lock(g_globalLock);
  auto it = Globals().find(hMem);
  if (it == Globals().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++it->second->Locks;
  // An empty block has no data pointer, so the record's address stands in to keep null meaning
  // failure. There are no bytes to read or write behind it.
  return it->second->Bytes.empty() ? static_cast<void*>(it->second.get()) : it->second->Bytes.data();
}

// FALSE is also the normal answer to the last unlock: after two GlobalLock calls the first unlock
// gives TRUE and the second FALSE.
BOOL GlobalUnlock(HGLOBAL hMem) {
  std::lock_guard lock(g_globalLock);
  auto it = Globals().find(hMem);
  if (it == Globals().end() || it->second->Locks == 0) return FALSE;
  return --it->second->Locks > 0 ? TRUE : FALSE;
}

// 0 stands for an unknown handle as well as an empty block; SetClipboardData turns down both by
// this one test.
SIZE_T GlobalSize(HGLOBAL hMem) {
  std::lock_guard lock(g_globalLock);
  auto it = Globals().find(hMem);
  return it == Globals().end() ? 0 : it->second->Bytes.size();
}

// The result is reversed from most calls: null is success, and the handle itself comes back on
// failure. The lock count does not hold back the release.
HGLOBAL GlobalFree(HGLOBAL hMem) {
  std::lock_guard lock(g_globalLock);
  if (!hMem) return nullptr;
  if (Globals().erase(hMem) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  return nullptr;
}

// Fails while the clipboard is open, even for the thread that opened it. A null owner is accepted.
BOOL OpenClipboard(HWND hWndNewOwner) {
  Clipboard& c = C();
  std::lock_guard lock(c.Mutex);
  if (c.Open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.Open = true;
  c.OpenThread = GetCurrentThreadId();
  c.Owner = hWndNewOwner;
  c.EmptiedByOpener = false;
  return TRUE;
}

// Only the thread that opened the clipboard can close it. The data stays for the next opener.
BOOL CloseClipboard() {
  Clipboard& c = C();
  std::lock_guard lock(c.Mutex);
  if (!c.Open || c.OpenThread != GetCurrentThreadId()) {
    SetLastError(1418);  // ERROR_CLIPBOARD_NOT_OPEN
    return FALSE;
  }
  c.Open = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = C();
  std::lock_guard lock(c.Mutex);
  if (!c.Open || c.OpenThread != GetCurrentThreadId()) {
    SetLastError(1418);
    return FALSE;
  }
  FreeClipboardData(c);
  c.EmptiedByOpener = true;
  return TRUE;
}

// On success the handle belongs to the clipboard and the caller must no longer free it; on failure
// it remains the caller's. A null handle is refused, so there is no delayed rendering.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
  Clipboard& c = C();
  std::lock_guard lock(c.Mutex);
  const bool valid = hMem && (IsBitmapFormat(uFormat) ? GetObjectType(static_cast<HGDIOBJ>(hMem)) == OBJ_BITMAP
                                                      : GlobalSize(hMem) != 0);
  if (!c.Open || c.OpenThread != GetCurrentThreadId() || !valid) {
    SetLastError(c.Open ? ERROR_INVALID_PARAMETER : 1418);
    return nullptr;
  }
  auto it = c.Data.find(uFormat);
  // Setting the same handle again must not free it, or the entry would keep a dead handle.
  if (it != c.Data.end() && it->second != hMem) FreeClipboardHandle(uFormat, it->second);
  c.Data[uFormat] = hMem;
  return hMem;
}

// The handle stays the clipboard's: the caller must not free it, and it lasts only until the
// format is replaced or the clipboard emptied.
HANDLE GetClipboardData(UINT uFormat) {
  Clipboard& c = C();
  std::lock_guard lock(c.Mutex);
  if (!c.Open || c.OpenThread != GetCurrentThreadId()) {
    SetLastError(1418);
    return nullptr;
  }
  auto it = c.Data.find(uFormat);
  return it == c.Data.end() ? nullptr : it->second;
}

// Needs no open clipboard, unlike the calls that read or change the data.
BOOL IsClipboardFormatAvailable(UINT format) {
  Clipboard& c = C();
  std::lock_guard lock(c.Mutex);
  return c.Data.count(format) ? TRUE : FALSE;
}

// There is one caret for the process: a new one replaces the old without DestroyCaret and starts
// with fresh state.
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(g_caretLock);
  g_caret = zt::platform::CaretState{};
  g_caret.Wnd = hWnd;
  // A size of 0 asks for the thickness of a window border.
  g_caret.Width = nWidth ? nWidth : GetSystemMetrics(SM_CXBORDER);
  g_caret.Height = nHeight ? nHeight : GetSystemMetrics(SM_CYBORDER);
  g_caret.HideCount = 1;  // a new caret starts hidden
  g_caretExists = true;
  return TRUE;
}

BOOL DestroyCaret() {
  std::lock_guard lock(g_caretLock);
  if (!g_caretExists) return FALSE;
  g_caretExists = false;
  g_caret = zt::platform::CaretState{};
  return TRUE;
}

BOOL SetCaretPos(int X, int Y) {
  std::lock_guard lock(g_caretLock);
  if (!g_caretExists) return FALSE;
  g_caret.Pos = POINT{X, Y};
  return TRUE;
}

BOOL GetCaretPos(POINT* lpPoint) {
  std::lock_guard lock(g_caretLock);
  if (!lpPoint) return FALSE;
  *lpPoint = g_caret.Pos;
  return TRUE;
}

// Hiding nests: a new caret has count 1, one HideCaret makes it 2, and two ShowCaret calls bring
// it to 0, visible. A further call fails, so the count cannot go negative. A null window matches
// whichever one has the caret.
BOOL ShowCaret(HWND hWnd) {
  std::lock_guard lock(g_caretLock);
  if (!g_caretExists || (hWnd && hWnd != g_caret.Wnd) || g_caret.HideCount == 0) return FALSE;
  --g_caret.HideCount;
  return TRUE;
}

BOOL HideCaret(HWND hWnd) {
  std::lock_guard lock(g_caretLock);
  if (!g_caretExists || (hWnd && hWnd != g_caret.Wnd)) return FALSE;
  ++g_caret.HideCount;
  return TRUE;
}

namespace zt::platform {

// A null or empty list goes back to the single system screen.
void SetMonitors(const std::vector<MonitorSetup>* List) {
  {
    MonitorTable& m = M();
    std::lock_guard lock(m.Mutex);
    m.Custom = List && !List->empty();
    m.List = List ? *List : std::vector<MonitorSetup>{};
  }
  // Called after the lock is released: a listener that asks for the monitors takes the same mutex
  // and would otherwise deadlock.
  detail::NotifyMonitorsChanged();
}

// The function and context together identify a listener. Adding the same pair twice has no effect,
// so one removal is enough.
void AddMonitorListener(MonitorListener Listener, void* Context) {
  if (!Listener) return;
  MonitorListeners& l = L();
  std::lock_guard lock(l.Mutex);
  for (const auto& e : l.List)
    if (e.first == Listener && e.second == Context) return;
  l.List.emplace_back(Listener, Context);
}

// Does not wait for a call already running on another thread, so the context must outlive such a
// call.
void RemoveMonitorListener(MonitorListener Listener, void* Context) {
  MonitorListeners& l = L();
  std::lock_guard lock(l.Mutex);
  std::erase_if(l.List, [&](const auto& e) { return e.first == Listener && e.second == Context; });
}

namespace detail {
void NotifyMonitorsChanged() {
  // Listeners may add or remove entries while they run, which would invalidate a walk over the
  // list itself. One added during the walk waits for the next change.
  std::vector<std::pair<MonitorListener, void*>> copy;
  {
    MonitorListeners& l = L();
    std::lock_guard lock(l.Mutex);
    copy = l.List;
  }
  // A listener may remove itself or another: each still registered runs once.
  for (const auto& e : copy) {
    bool present;
    {
      MonitorListeners& l = L();
      std::lock_guard lock(l.Mutex);
      present = std::find(l.List.begin(), l.List.end(), e) != l.List.end();
    }
    if (present) e.first(e.second);
  }
}
}  // namespace detail

// 0 for a handle that names no current monitor.
UINT MonitorDpi(HMONITOR Monitor) {
  auto list = Monitors();
  std::size_t i;
  if (!IndexOf(Monitor, list.size(), i)) return 0;
  return list[i].Dpi;
}

CaretState Caret() {
  std::lock_guard lock(g_caretLock);
  return g_caretExists ? g_caret : CaretState{};
}

// Each lock is taken in its own block and released before the next, so no two are held together
// here.
void ResetWindowingState() {
  detail::ResetWindowGlobals();
  detail::ResetMouseTracking();
  ResetTouchState();
  detail::RemoveThreadHooks();
  // Also runs the monitor listeners, as any other change does.
  SetMonitors(nullptr);
  {
    Clipboard& c = C();
    std::lock_guard lock(c.Mutex);
    FreeClipboardData(c);
    c.Open = false;
    c.Owner = nullptr;
  }
  {
    std::lock_guard lock(g_caretLock);
    g_caretExists = false;
    g_caret = CaretState{};
  }
}

}  // namespace zt::platform
