/*
 * Collects what windows need redrawn, turns it into WM_PAINT, and hands out DCs that draw into the
 * top-level window's buffer. RedrawWindow and its wrappers go through InvalidateInternal, which
 * marks the window and its children and wakes the queue; PaintSource later searches the window
 * tree for one that owes painting. BeginPaint then moves the update region into a DcRecord, from
 * which MakeDc computes the clipped surface. Window state is guarded by WindowLock() and the DC
 * table by g_dcLock. Messages are sent with no lock held here, so windows are looked up again
 * afterwards.
 */
#include "win/paint.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "win/clock.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/internal_windows.h"
#include "win/kernel.h"
#include "win/windowing.h"

namespace zt::platform::detail {
namespace {

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// A window DC handed out and not yet released.
struct DcRecord {
  HWND Wnd = nullptr;
  bool Whole = false;  // window DC (DCX_WINDOW)
  bool ClipChildren = false;
  bool ClipSiblings = false;
  HRGN Extra = nullptr;  // DCX_INTERSECTRGN / DCX_EXCLUDERGN, screen coordinates; owned
  bool ExcludeExtra = false;
  HRGN Paint = nullptr;  // a paint DC's update region, client coordinates; owned
};
std::mutex g_dcLock;  // taken after WindowLock() when both are needed
std::unordered_map<HDC, DcRecord>& Dcs() {
  static auto* m = new std::unordered_map<HDC, DcRecord>;
  return *m;
}

HRGN EmptyRgn() { return CreateRectRgn(0, 0, 0, 0); }

// Null counts as empty, since a window with nothing invalid may hold no region at all.
bool IsEmptyRgn(HRGN r) {
  RECT box;
  return !r || GetRgnBox(r, &box) == NULLREGION;
}

// [WindowLock held] Subtracts the visible siblings above W (screen coordinates).
void ExcludeSiblingsAboveLocked(const Window* W, HRGN Rgn) {
  // Top-level windows are not cut by each other: each has a buffer of its own.
  if (!W->Parent) return;
  Window* p = FindWindowLocked(W->Parent);
  if (!p) return;
  for (HWND s : p->Children) {
    // Children is ordered front to back, so the siblings before W in the list are the ones above
    // it, and the walk can stop at W.
    if (s == W->Handle) break;
    Window* o = FindWindowLocked(s);
    if (!o || !(o->Style & WS_VISIBLE)) continue;
    RECT r = ScreenRectLocked(o);
    HRGN t = CreateRectRgnIndirect(&r);
    CombineRgn(Rgn, Rgn, t, RGN_DIFF);
    DeleteObject(t);
  }
}

// [WindowLock held] What of W shows on its top-level window, in screen coordinates.
HRGN VisibleRegionLocked(const Window* W, bool Whole, bool ClipChildren, bool ClipSiblings) {
  // A hidden window yields an empty region rather than null, so callers can combine and delete the
  // result without a check.
  if (!IsVisibleLocked(W)) return EmptyRgn();
  RECT r = Whole ? ScreenRectLocked(W) : ScreenClientLocked(W);
  HRGN rgn = CreateRectRgnIndirect(&r);
  auto andWindowRgn = [&](const Window* x) {
    if (!x->WindowRgn) return;
    // The window's own region is in window coordinates and must stay unchanged, so a copy is
    // shifted to the screen and intersected.
    HRGN t = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(t, x->WindowRgn, nullptr, RGN_COPY);
    POINT o = WindowOriginLocked(x);
    OffsetRgn(t, o.x, o.y);
    CombineRgn(rgn, rgn, t, RGN_AND);
    DeleteObject(t);
  };
  andWindowRgn(W);
  if (ClipSiblings) ExcludeSiblingsAboveLocked(W, rgn);
  // Each ancestor narrows the result to its client area. A child spanning 50 to 250 on screen
  // inside a client area spanning 0 to 200 keeps 50 to 200.
  for (const Window* a = W->Parent ? FindWindowLocked(W->Parent) : nullptr; a;
       a = a->Parent ? FindWindowLocked(a->Parent) : nullptr) {
    RECT c = ScreenClientLocked(a);
    HRGN t = CreateRectRgnIndirect(&c);
    CombineRgn(rgn, rgn, t, RGN_AND);
    DeleteObject(t);
    andWindowRgn(a);
    // A sibling lying over an ancestor also hides W, but it is cut out only when that ancestor
    // itself has WS_CLIPSIBLINGS.
    if (a->Style & WS_CLIPSIBLINGS) ExcludeSiblingsAboveLocked(a, rgn);
  }
  if (ClipChildren)
    for (HWND c : W->Children) {
      Window* k = FindWindowLocked(c);
      if (!k || !(k->Style & WS_VISIBLE)) continue;
      RECT kr = ScreenRectLocked(k);
      HRGN t = CreateRectRgnIndirect(&kr);
      CombineRgn(rgn, rgn, t, RGN_DIFF);
      DeleteObject(t);
    }
  return rgn;
}

// [WindowLock held] The surface of a DC record; Visible is a new region the caller deletes.
bool SurfaceOfLocked(const DcRecord& D, gdi::SurfaceDesc& Out) {
  Window* w = FindWindowLocked(D.Wnd);
  if (!w) return false;
  Window* root = RootLocked(w);
  // The buffer is made on first need. A root with zero width or height keeps none and takes the
  // placeholder path below.
  if (root->Pixels.empty() && Width(root->Rect) > 0 && Height(root->Rect) > 0) ResizePixelsLocked(root);
  POINT org = D.Whole ? WindowOriginLocked(w) : ClientOriginLocked(w);
  POINT rootOrg = WindowOriginLocked(root);
  // Stands in as a 1 x 1 surface so that Bits is not null when there is no buffer. The visible
  // region is empty in that case, so the clipping leaves nothing to draw.
  static std::uint32_t dummy = 0;
  Out.Bits = root->Pixels.empty() ? &dummy : root->Pixels.data();
  Out.Width = root->Pixels.empty() ? 1 : root->PixelWidth;
  Out.Height = root->Pixels.empty() ? 1 : root->PixelHeight;
  Out.Stride = static_cast<std::ptrdiff_t>(Out.Width) * 4;
  // Where the DC's (0, 0) lies in the root's buffer. With the root at (100, 100) on screen and the
  // client area at (108, 130), this is (8, 30).
  Out.Origin = POINT{org.x - rootOrg.x, org.y - rootOrg.y};
  Out.ScreenOrigin = org;
  HRGN vis = root->Pixels.empty() ? EmptyRgn() : VisibleRegionLocked(w, D.Whole, D.ClipChildren, D.ClipSiblings);
  // The order matters: Extra is in screen coordinates and has to be combined before the shift,
  // Paint is in client coordinates and has to be combined after it.
  if (D.Extra) CombineRgn(vis, vis, D.Extra, D.ExcludeExtra ? RGN_DIFF : RGN_AND);
  OffsetRgn(vis, -org.x, -org.y);
  if (D.Paint) CombineRgn(vis, vis, D.Paint, RGN_AND);
  Out.Visible = vis;
  return true;
}

// Takes over the regions in Rec: they stay with the table entry on success and are deleted when
// the window is gone or no DC could be made. The caller must not delete them in either case.
HDC MakeDc(HWND Wnd, DcRecord Rec) {
  gdi::SurfaceDesc desc;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(Wnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      if (Rec.Extra) DeleteObject(Rec.Extra);
      if (Rec.Paint) DeleteObject(Rec.Paint);
      return nullptr;
    }
    if (!SurfaceOfLocked(Rec, desc)) return nullptr;
  }
  HDC dc = gdi::CreateWindowDC(Wnd, desc);
  DeleteObject(desc.Visible);
  if (!dc) {
    if (Rec.Extra) DeleteObject(Rec.Extra);
    if (Rec.Paint) DeleteObject(Rec.Paint);
    return nullptr;
  }
  std::lock_guard lock(g_dcLock);
  // The clipping choices are kept along with the DC so that RefreshWindowDCs can work out its
  // surface again when the window changes.
  Dcs()[dc] = Rec;
  return dc;
}

void FreeRecord(DcRecord& R) {
  if (R.Extra) DeleteObject(R.Extra);
  if (R.Paint) DeleteObject(R.Paint);
  R.Extra = R.Paint = nullptr;
}

// An owed erase alone does not count, as it is paid together with an update region. While
// RedrawOff is set the debts stay recorded but no paint is due.
bool NeedsPaintLocked(const Window* W) {
  if (W->State != WindowState::Alive || W->RedrawOff || !IsVisibleLocked(W)) return false;
  return (W->Update && !IsEmptyRgn(W->Update)) || W->InternalPaint || W->UpdateFrame;
}

// [WindowLock held] Depth first, parents before children.
HWND FindPaintLocked(const std::vector<HWND>& List, const ThreadQueue& Q, const MessageFilter& F) {
  for (HWND h : List) {
    Window* w = FindWindowLocked(h);
    // A hidden window rules out its whole subtree.
    if (!w || !(w->Style & WS_VISIBLE)) continue;
    // A window of another thread, or one the filter rejects, is passed over, yet its children are
    // still searched: they may belong to this queue.
    if (w->ThreadId == Q.ThreadId && NeedsPaintLocked(w) && F.Matches(h)) return h;
    if (HWND c = FindPaintLocked(w->Children, Q, F)) return c;
  }
  return nullptr;
}

// Holds no state of its own, so one instance can serve the queues of all threads.
class PaintSource : public QueueSource {
 public:
  bool Next(ThreadQueue& Queue, const MessageFilter& Filter, bool, MSG& Out) override {
    return NextPaintMessage(Queue, Filter, Out);
  }
  UINT Status(ThreadQueue& Queue) override { return QueueNeedsPaint(Queue) ? QS_PAINT : 0; }
};

// [no lock] Pays a window's owed WM_NCPAINT and WM_ERASEBKGND now.
void EraseNow(HWND Wnd) {
  bool frame = false, erase = false;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(Wnd);
    if (!w || !IsVisibleLocked(w) || w->RedrawOff) return;
    frame = w->UpdateFrame;
    erase = w->UpdateErase;
    // Both debts are cleared before the messages go out, so a handler that gets back here does not
    // cause them to be sent twice.
    w->UpdateFrame = false;
    w->UpdateErase = false;
  }
  if (frame) SendMessageW(Wnd, WM_NCPAINT, 1, 0);
  if (erase) {
    // Clips to a copy of the update region. The region itself stays on the window, so WM_PAINT
    // still follows the erase.
    HDC dc = GetDCEx(Wnd, nullptr, DCX_USESTYLE | DCX_INTERSECTUPDATE);
    if (dc) {
      if (!SendMessageW(Wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) {
        std::lock_guard lock(WindowLock());
        if (Window* w = FindWindowLocked(Wnd)) w->UpdateErase = true;  // still owed: BeginPaint tells
      }
      ReleaseDC(Wnd, dc);
    }
  }
}

void UpdateNow(HWND Wnd, bool Children, bool PaintToo) {
  bool needs;
  std::vector<HWND> kids;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(Wnd);
    if (!w) return;
    needs = NeedsPaintLocked(w);
    // Copied, because the window procedures called below may add or destroy children. A child that
    // is gone by its turn is not found and is skipped.
    kids = w->Children;
  }
  if (needs) {
    if (PaintToo) {
      {
        std::lock_guard lock(WindowLock());
        // Has to be cleared before the send: AfterPaintDispatch reads it to learn whether this
        // very WM_PAINT reached BeginPaint.
        if (Window* w = FindWindowLocked(Wnd)) w->PaintStarted = false;
      }
      SendMessageW(Wnd, WM_PAINT, 0, 0);
      AfterPaintDispatch(Wnd);
    } else {
      EraseNow(Wnd);
    }
  }
  if (Children)
    for (HWND k : kids) UpdateNow(k, true, PaintToo);
}

// A region in client coordinates from RedrawWindow's arguments (null: whole client).
HRGN ClientRegionOf(HWND Wnd, const RECT* Rect, HRGN Rgn) {
  // A region wins over a rectangle when both are given. The result is a copy the caller deletes; a
  // handle that cannot be copied gives null, which makes RedrawWindow fail.
  if (Rgn) {
    HRGN r = EmptyRgn();
    if (CombineRgn(r, Rgn, nullptr, RGN_COPY) == ERROR) {
      DeleteObject(r);
      return nullptr;
    }
    return r;
  }
  if (Rect) return CreateRectRgnIndirect(Rect);
  RECT c;
  if (!GetClientRect(Wnd, &c)) return nullptr;
  return CreateRectRgnIndirect(&c);
}

// Marks or validates one window, then calls itself for the affected children with the area in
// their coordinates. Rgn is only read and stays the caller's; null stands for the whole client
// area. Nothing is painted here.
void Invalidate(HWND Wnd, HRGN Rgn, UINT Flags, bool WholeGiven) {
  std::vector<std::pair<HWND, HRGN>> children;
  std::shared_ptr<ThreadQueue> queue;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(Wnd);
    if (!w) return;
    RECT client{0, 0, Width(w->Client), Height(w->Client)};
    HRGN area = EmptyRgn();
    if (Rgn)
      CombineRgn(area, Rgn, nullptr, RGN_COPY);
    else
      SetRectRgn(area, 0, 0, client.right, client.bottom);
    HRGN clip = CreateRectRgnIndirect(&client);
    // Keeps the area inside the client rectangle, so Update gains nothing outside it.
    CombineRgn(area, area, clip, RGN_AND);
    DeleteObject(clip);
    // A hidden window collects no update region.
    if ((Flags & RDW_INVALIDATE) && IsVisibleLocked(w)) {
      if (!w->Update) w->Update = EmptyRgn();
      CombineRgn(w->Update, w->Update, area, RGN_OR);
      if (Flags & RDW_ERASE) w->UpdateErase = true;
      if ((Flags & RDW_FRAME) && (WholeGiven || !Rgn)) w->UpdateFrame = true;
      if (Flags & RDW_FRAME && Rgn) w->UpdateFrame = true;
      queue = w->Queue.lock();
    }
    if ((Flags & RDW_INTERNALPAINT) && IsVisibleLocked(w)) {
      w->InternalPaint = true;
      queue = w->Queue.lock();
    }
    if (Flags & RDW_VALIDATE) {
      if (w->Update) {
        CombineRgn(w->Update, w->Update, area, RGN_DIFF);
        // The owed erase lapses only once nothing is left invalid. With rows 0 to 100 pending,
        // validating 0 to 50 leaves 50 to 100 and the erase; validating the rest drops both. An
        // owed frame stays unless RDW_NOFRAME is given.
        if (IsEmptyRgn(w->Update)) {
          DeleteObject(w->Update);
          w->Update = nullptr;
          w->UpdateErase = false;
        }
      }
      if (Flags & RDW_NOERASE) w->UpdateErase = false;
      if (Flags & RDW_NOFRAME) w->UpdateFrame = false;
      if (Flags & RDW_NOINTERNALPAINT) w->InternalPaint = false;
    }
    // RDW_ALLCHILDREN wins over RDW_NOCHILDREN. With neither flag the style decides: a parent with
    // WS_CLIPCHILDREN does not draw over its children, so they are left alone.
    bool intoChildren = (Flags & RDW_ALLCHILDREN) || (!(Flags & RDW_NOCHILDREN) && !(w->Style & WS_CLIPCHILDREN));
    if (intoChildren)
      for (HWND c : w->Children) {
        Window* k = FindWindowLocked(c);
        if (!k || !(k->Style & WS_VISIBLE)) continue;
        // Rect and Client of a child are both in the parent's client coordinates. For a child with
        // Rect 20 to 120 and Client from 22, an area of 0 to 50 gives 20 to 50, then -2 to 28
        // after the shift; the child's own pass clips that to 0 to 28.
        HRGN part = CreateRectRgnIndirect(&k->Rect);
        CombineRgn(part, part, area, RGN_AND);
        // The child's client coordinates.
        OffsetRgn(part, -k->Client.left, -k->Client.top);
        if (IsEmptyRgn(part)) {
          DeleteObject(part);
          continue;
        }
        // Gathered here and visited after the lock is released, as each visit takes WindowLock()
        // itself. The part is owned by this list until then.
        children.emplace_back(c, part);
      }
    DeleteObject(area);
  }
  // The shared pointer keeps the queue alive although the window lock is no longer held.
  if (queue) WakeQueue(*queue, QS_PAINT);
  // The immediate flags are dropped because InvalidateInternal does the updating in one walk after
  // the whole tree is marked.
  UINT childFlags = Flags & ~(RDW_UPDATENOW | RDW_ERASENOW);
  for (auto& [c, part] : children) {
    Invalidate(c, part, childFlags, false);
    DeleteObject(part);
  }
}

}  // namespace

void InstallQueueSources() {
  static std::once_flag once;
  // Later calls do nothing. The source is static because the queue code keeps using it through the
  // pointer.
  std::call_once(once, [] {
    static PaintSource paint;
    SetPaintSource(&paint);
    SetInputSource(InputQueueSource());
  });
}

void ResizePixelsLocked(Window* W) {
  int w = std::max<LONG>(0, Width(W->Rect));
  int h = std::max<LONG>(0, Height(W->Rect));
  // Only top-level windows own pixels; a child draws into its root's buffer.
  if (W->Parent) return;
  if (w == W->PixelWidth && h == W->PixelHeight && !W->Pixels.empty()) return;
  std::vector<std::uint32_t> next(static_cast<std::size_t>(w) * h, 0);
  // The common top-left part survives and the rest is zero. Growing from 4 x 3 to 6 x 2 copies two
  // rows of four pixels and leaves columns 4 and 5 at zero. It goes row by row because the row
  // lengths differ.
  int cw = std::min(w, W->PixelWidth), ch = std::min(h, W->PixelHeight);
  for (int y = 0; y < ch; ++y)
    std::memcpy(&next[static_cast<std::size_t>(y) * w], &W->Pixels[static_cast<std::size_t>(y) * W->PixelWidth],
                static_cast<std::size_t>(cw) * 4);
  // The pixels now live at another address, so surfaces computed earlier point to the old buffer
  // until RefreshWindowDCs computes them anew.
  W->Pixels.swap(next);
  W->PixelWidth = w;
  W->PixelHeight = h;
}

// Drops the DCs still out for a window, with their regions. WindowLock() must already be held,
// which keeps the lock order. A later ReleaseDC for one of them finds no record and returns 0.
void ForgetWindowDCsLocked(HWND Wnd) {
  std::lock_guard dcLock(g_dcLock);
  for (auto it = Dcs().begin(); it != Dcs().end();) {
    if (it->second.Wnd == Wnd) {
      FreeRecord(it->second);
      gdi::DestroyWindowDC(it->first);
      it = Dcs().erase(it);
    } else {
      ++it;
    }
  }
}

// Recomputes buffer address, origin and clipping for the DCs of this window and its descendants,
// so DCs already handed out follow a change of size, place or region.
void RefreshWindowDCs(HWND TopLevel) {
  std::lock_guard lock(WindowLock());
  std::lock_guard dcLock(g_dcLock);
  for (auto& [dc, rec] : Dcs()) {
    Window* w = FindWindowLocked(rec.Wnd);
    if (!w || RootLocked(w)->Handle != TopLevel) continue;
    gdi::SurfaceDesc desc;
    if (!SurfaceOfLocked(rec, desc)) continue;
    gdi::SetWindowDCSurface(dc, desc);
    DeleteObject(desc.Visible);
  }
}

// Marks everything first and only then sends messages, so handlers see the finished update
// regions. RDW_UPDATENOW takes precedence over RDW_ERASENOW. Rgn, in client coordinates, stays the
// caller's.
void InvalidateInternal(HWND Wnd, HRGN Rgn, UINT Flags) {
  Invalidate(Wnd, Rgn, Flags, Rgn == nullptr);
  if (Flags & RDW_UPDATENOW)
    UpdateNow(Wnd, !(Flags & RDW_NOCHILDREN), true);
  else if (Flags & RDW_ERASENOW)
    UpdateNow(Wnd, !(Flags & RDW_NOCHILDREN), false);
}

void AfterPaintDispatch(HWND Wnd) {
  bool validate;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(Wnd);
    // When BeginPaint did run, whatever is pending now was invalidated during painting and must
    // survive for the next WM_PAINT. Only a handler that skipped BeginPaint has its debts
    // cancelled.
    validate = w && !w->PaintStarted && NeedsPaintLocked(w);
  }
  if (validate) {
    OutputDebugStringW(u"WM_PAINT handled without BeginPaint: the window is validated\n");
    std::lock_guard lock(WindowLock());
    // Looked up again, since the window may have been destroyed while the lock was released.
    if (Window* w = FindWindowLocked(Wnd)) {
      if (w->Update) DeleteObject(w->Update);
      w->Update = nullptr;
      w->UpdateErase = w->UpdateFrame = w->InternalPaint = false;
    }
  }
}

// The message is made up on demand and clears nothing: the window keeps being found until its
// debts are paid or validated.
bool NextPaintMessage(ThreadQueue& Queue, const MessageFilter& Filter, MSG& Out) {
  if (!Filter.Accepts(WM_PAINT)) return false;
  HWND h;
  {
    std::lock_guard lock(WindowLock());
    h = FindPaintLocked(TopLevelsLocked(), Queue, Filter);
  }
  if (!h) return false;
  Out = MSG{};
  Out.hwnd = h;
  Out.message = WM_PAINT;
  Out.time = GetTickCount();
  GetCursorPos(&Out.pt);
  return true;
}

bool QueueNeedsPaint(ThreadQueue& Queue) {
  MessageFilter all;
  std::lock_guard lock(WindowLock());
  return FindPaintLocked(TopLevelsLocked(), Queue, all) != nullptr;
}

}  // namespace zt::platform::detail

using namespace zt::platform::detail;

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  if (hWnd && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RecordRedrawCall(hWnd, lprcUpdate, hrgnUpdate, flags);
  std::vector<HWND> targets;
  if (hWnd) {
    targets.push_back(hWnd);
  } else {
    // The desktop: every top-level window, wholly.
    std::lock_guard lock(WindowLock());
    // A copy, as handlers run by the updates below may create or destroy top-level windows.
    targets = TopLevelsLocked();
    flags |= RDW_ALLCHILDREN;
    lprcUpdate = nullptr;
    hrgnUpdate = nullptr;
  }
  for (HWND h : targets) {
    HRGN rgn = nullptr;
    // With neither argument rgn stays null, which Invalidate takes as the whole client area.
    if (lprcUpdate || hrgnUpdate) {
      rgn = ClientRegionOf(h, lprcUpdate, hrgnUpdate);
      if (!rgn) return FALSE;
    }
    InvalidateInternal(h, rgn, flags);
    if (rgn) DeleteObject(rgn);
  }
  return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  return RedrawWindow(hWnd, lpRect, nullptr, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  return RedrawWindow(hWnd, nullptr, hRgn, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

// Passes no RDW_NOERASE, so an owed erase is cancelled only if this leaves the update region
// empty.
BOOL ValidateRect(HWND hWnd, const RECT* lpRect) { return RedrawWindow(hWnd, lpRect, nullptr, RDW_VALIDATE); }

BOOL ValidateRgn(HWND hWnd, HRGN hRgn) { return RedrawWindow(hWnd, nullptr, hRgn, RDW_VALIDATE); }

BOOL GetUpdateRect(HWND hWnd, RECT* lpRect, BOOL bErase) {
  RECT box{0, 0, 0, 0};
  bool any;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    any = w->Update && GetRgnBox(w->Update, &box) != NULLREGION;
  }
  // Reports the bounding box as it was before any erase. Nothing is validated, so a second call
  // can return the same box.
  if (lpRect) *lpRect = any ? box : RECT{0, 0, 0, 0};
  if (any && bErase) EraseNow(hWnd);
  return any ? TRUE : FALSE;
}

int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  int kind;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return ERROR;
    }
    if (w->Update)
      kind = CombineRgn(hRgn, w->Update, nullptr, RGN_COPY);
    else
      kind = SetRectRgn(hRgn, 0, 0, 0, 0) ? NULLREGION : ERROR;
  }
  // Runs outside the lock because it sends messages. The kind returned is the one from before the
  // erase.
  if (kind != NULLREGION && kind != ERROR && bErase) EraseNow(hWnd);
  return kind;
}

BOOL UpdateWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  UpdateNow(hWnd, true, true);
  return TRUE;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint) {
  if (!lpPaint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool frame;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    frame = w->UpdateFrame;
    // The frame is settled first, in a lock scope of its own, since WM_NCPAINT has to be sent
    // unlocked. Its handler may destroy the window, hence the second lookup below.
    w->UpdateFrame = false;
  }
  if (frame) SendMessageW(hWnd, WM_NCPAINT, 1, 0);
  HRGN update;
  bool erase;
  DcRecord rec;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) return nullptr;
    // Ownership of the region moves from the window to the paint DC, and this is what validates
    // the window. An invalidation during painting starts a fresh region and leads to another
    // WM_PAINT.
    update = w->Update ? w->Update : EmptyRgn();
    w->Update = nullptr;
    erase = w->UpdateErase;
    w->UpdateErase = false;
    w->InternalPaint = false;
    w->InPaint = true;
    w->PaintStarted = true;
    rec.Wnd = hWnd;
    rec.ClipChildren = (w->Style & WS_CLIPCHILDREN) != 0;
    rec.ClipSiblings = (w->Style & WS_CLIPSIBLINGS) != 0;
    RECT client{0, 0, Width(w->Client), Height(w->Client)};
    HRGN c = CreateRectRgnIndirect(&client);
    // The client area may have shrunk since the region was collected.
    CombineRgn(update, update, c, RGN_AND);
    DeleteObject(c);
  }
  *lpPaint = PAINTSTRUCT{};
  // Read before MakeDc, which takes over the region and may delete it on failure.
  GetRgnBox(update, &lpPaint->rcPaint);
  rec.Paint = update;
  HDC dc = MakeDc(hWnd, rec);
  lpPaint->hdc = dc;
  lpPaint->fErase = erase ? TRUE : FALSE;
  // A nonzero answer means the handler erased, so fErase becomes FALSE; zero leaves the erasing to
  // the painter. Without a DC nothing is sent and fErase just tells what was owed.
  if (dc && erase) lpPaint->fErase = SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint) return FALSE;
  {
    std::lock_guard lock(WindowLock());
    if (Window* w = FindWindowLocked(hWnd)) w->InPaint = false;
  }
  // Also frees the update region that BeginPaint moved into the DC's record.
  if (lpPaint->hdc) ReleaseDC(hWnd, lpPaint->hdc);
  return TRUE;
}

HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags) {
  DcRecord rec;
  rec.Wnd = hWnd;
  rec.Whole = (flags & DCX_WINDOW) != 0;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      if (hrgnClip) DeleteObject(hrgnClip);
      return nullptr;
    }
    rec.ClipChildren = (flags & DCX_CLIPCHILDREN) != 0;
    rec.ClipSiblings = (flags & DCX_CLIPSIBLINGS) != 0;
    // The style can only add clipping to what the flags already ask for.
    if (flags & DCX_USESTYLE) {
      rec.ClipChildren |= (w->Style & WS_CLIPCHILDREN) != 0;
      rec.ClipSiblings |= (w->Style & WS_CLIPSIBLINGS) != 0;
    }
    // The update region covers client coordinates only, so a whole-window DC ignores these two
    // flags.
    if ((flags & (DCX_INTERSECTUPDATE | DCX_EXCLUDEUPDATE)) && !rec.Whole) {
      HRGN u = EmptyRgn();
      // Copied, so unlike BeginPaint this validates nothing. With no update pending, u stays
      // empty: intersecting then lets nothing be drawn, and excluding takes nothing away.
      if (w->Update) CombineRgn(u, w->Update, nullptr, RGN_COPY);
      if (flags & DCX_INTERSECTUPDATE) {
        rec.Paint = u;
      } else {
        // Extra is kept in screen coordinates, so the client region is shifted before it is stored
        // there.
        POINT o = ClientOriginLocked(w);
        OffsetRgn(u, o.x, o.y);
        rec.Extra = u;
        rec.ExcludeExtra = true;
      }
    }
  }
  if (hrgnClip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) && !rec.Extra) {
    rec.Extra = hrgnClip;
    rec.ExcludeExtra = (flags & DCX_EXCLUDERGN) != 0;
  } else if (hrgnClip && reinterpret_cast<ULONG_PTR>(hrgnClip) != 1) {
    // The region was taken over but is not used, so it is freed here. The value 1 is the
    // whole-window marker WM_NCPAINT carries in place of a region, not an object to delete.
    DeleteObject(hrgnClip);
  }
  return MakeDc(hWnd, rec);
}

HDC GetDC(HWND hWnd) {
  if (!hWnd) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // there is no screen DC on a headless display
    return nullptr;
  }
  return GetDCEx(hWnd, nullptr, DCX_USESTYLE);
}

HDC GetWindowDC(HWND hWnd) { return GetDCEx(hWnd, nullptr, DCX_WINDOW | DCX_USESTYLE); }

// The record is found by hDC alone; hWnd is not compared. Taking it out of the table under the
// lock means a second release of the same DC returns 0 and frees nothing twice.
int ReleaseDC(HWND hWnd, HDC hDC) {
  DcRecord rec;
  {
    std::lock_guard lock(g_dcLock);
    auto it = Dcs().find(hDC);
    if (it == Dcs().end()) return 0;
    rec = it->second;
    Dcs().erase(it);
  }
  FreeRecord(rec);
  zt::platform::gdi::DestroyWindowDC(hDC);
  return 1;
}

int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                   RECT* prcUpdate, UINT flags) {
  HRGN uncovered = EmptyRgn();
  std::vector<HWND> movedChildren;
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) {
      DeleteObject(uncovered);
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return ERROR;
    }
    RECT client{0, 0, Width(w->Client), Height(w->Client)};
    RECT area = prcScroll ? *prcScroll : client;
    RECT clip = prcClip ? *prcClip : client;
    IntersectRect(&clip, &clip, &client);
    RECT scrolled;
    IntersectRect(&scrolled, &area, &clip);
    HRGN src = CreateRectRgnIndirect(&scrolled);
    // Only what shows can be moved; child windows are left out only with
    // WS_CLIPCHILDREN (as the window's own DC draws over them without it).
    DcRecord probe;
    probe.Wnd = hWnd;
    probe.ClipChildren = (w->Style & WS_CLIPCHILDREN) != 0;
    probe.ClipSiblings = (w->Style & WS_CLIPSIBLINGS) != 0;
    HRGN vis = VisibleRegionLocked(w, false, probe.ClipChildren, probe.ClipSiblings);
    POINT org = ClientOriginLocked(w);
    OffsetRgn(vis, -org.x, -org.y);
    // Only pixels that show are valid as a source; hidden parts of the buffer hold other windows'
    // pixels.
    CombineRgn(src, src, vis, RGN_AND);
    DeleteObject(vis);
    HRGN dst = EmptyRgn();
    CombineRgn(dst, src, nullptr, RGN_COPY);
    OffsetRgn(dst, dx, dy);
    HRGN clipRgn = CreateRectRgnIndirect(&clip);
    // Scrolling a client area 100 rows high by dy = -10 shifts 0 to 100 to -10 to 90, which the
    // clip cuts to 0 to 90.
    CombineRgn(dst, dst, clipRgn, RGN_AND);
    // The pixels move within the top-level window's buffer.
    Window* root = RootLocked(w);
    if (!root->Pixels.empty()) {
      POINT rootOrg = WindowOriginLocked(root);
      int ox = org.x - rootOrg.x, oy = org.y - rootOrg.y;
      // Source and target usually overlap, so pixels are read from a copy; otherwise some would be
      // read after being overwritten.
      std::vector<std::uint32_t> before = root->Pixels;
      // The first call only asks for the size, the second fills the buffer with the rectangles of
      // the region.
      DWORD size = GetRegionData(dst, 0, nullptr);
      std::vector<char> buf(size);
      auto* data = reinterpret_cast<RGNDATA*>(buf.data());
      if (size && GetRegionData(dst, size, data)) {
        auto* rects = reinterpret_cast<RECT*>(data->Buffer);
        for (DWORD i = 0; i < data->rdh.nCount; ++i)
          for (LONG y = rects[i].top; y < rects[i].bottom; ++y)
            for (LONG x = rects[i].left; x < rects[i].right; ++x) {
              // Each target pixel fetches from the place it came from. With dy = -10 and oy = 30,
              // client row 0 is buffer row 30 and reads from row 40.
              int tx = x + ox, ty = y + oy, sx = x - dx + ox, sy = y - dy + oy;
              if (tx < 0 || ty < 0 || tx >= root->PixelWidth || ty >= root->PixelHeight) continue;
              if (sx < 0 || sy < 0 || sx >= root->PixelWidth || sy >= root->PixelHeight) continue;
              root->Pixels[static_cast<std::size_t>(ty) * root->PixelWidth + tx] =
                  before[static_cast<std::size_t>(sy) * root->PixelWidth + sx];
            }
      }
    }
    // What the move uncovered.
    SetRectRgn(uncovered, scrolled.left, scrolled.top, scrolled.right, scrolled.bottom);
    // Everything scrolled that received no moved pixel, here rows 90 to 100. Places whose source
    // was hidden fall in as well, because src had already lost them.
    CombineRgn(uncovered, uncovered, dst, RGN_DIFF);
    // The pending update region inside the scrolled area moves along.
    if (w->Update) {
      HRGN inside = CreateRectRgnIndirect(&scrolled);
      // Still invalid pixels carry their invalidity along: with dy = -10, pending rows 95 to 100
      // become 85 to 90. The old place is removed from Update, and what leaves the clip is
      // dropped.
      CombineRgn(inside, inside, w->Update, RGN_AND);
      CombineRgn(w->Update, w->Update, inside, RGN_DIFF);
      OffsetRgn(inside, dx, dy);
      CombineRgn(inside, inside, clipRgn, RGN_AND);
      CombineRgn(w->Update, w->Update, inside, RGN_OR);
      DeleteObject(inside);
    }
    DeleteObject(clipRgn);
    DeleteObject(src);
    DeleteObject(dst);
    if (flags & SW_SCROLLCHILDREN)
      for (HWND c : w->Children) {
        Window* k = FindWindowLocked(c);
        if (!k) continue;
        RECT tmp;
        // Without prcScroll every child moves; with it, only those whose rectangle touches the
        // area.
        if (!prcScroll || IntersectRect(&tmp, &k->Rect, &area)) movedChildren.push_back(c);
      }
  }
  for (HWND c : movedChildren) {
    RECT r;
    {
      std::lock_guard lock(WindowLock());
      // Moving one child can run handlers that destroy or move another, so each is looked up and
      // its position read just before its turn.
      Window* k = FindWindowLocked(c);
      if (!k) continue;
      r = k->Rect;
    }
    SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  RECT box;
  int kind = GetRgnBox(uncovered, &box);
  if (prcUpdate) *prcUpdate = box;
  if (hrgnUpdate) CombineRgn(hrgnUpdate, uncovered, nullptr, RGN_COPY);
  // Only marks the uncovered part; no immediate flag is passed, so painting comes later through
  // WM_PAINT.
  if (flags & SW_INVALIDATE)
    InvalidateInternal(hWnd, uncovered,
                       RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) |
                           ((flags & SW_SCROLLCHILDREN) ? RDW_ALLCHILDREN : 0));
  DeleteObject(uncovered);
  return kind;
}

int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
  {
    std::lock_guard lock(WindowLock());
    Window* w = FindWindowLocked(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // Setting the handle the window already owns must not delete it. On the failure path above the
    // region was not taken over and remains the caller's.
    if (w->WindowRgn && w->WindowRgn != hRgn) DeleteObject(w->WindowRgn);
    w->WindowRgn = hRgn;
  }
  HWND root = GetAncestor(hWnd, GA_ROOT);
  // DCs already handed out were clipped with the former region and have to be computed again.
  if (root) RefreshWindowDCs(root);
  if (bRedraw) InvalidateInternal(hWnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return 1;
}

int GetWindowRgn(HWND hWnd, HRGN hRgn) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(hWnd);
  // hRgn is left untouched when there is nothing to copy.
  if (!w || !w->WindowRgn) return ERROR;
  return CombineRgn(hRgn, w->WindowRgn, nullptr, RGN_COPY);
}

namespace zt::platform {

bool CaptureWindowPixels(HWND TopLevel, WindowImage& Out) {
  std::lock_guard lock(WindowLock());
  Window* w = FindWindowLocked(TopLevel);
  if (!w || w->Parent) return false;
  // Size and pixels are copied under one lock, so they belong together. No buffer is created for
  // the purpose: if the window has none yet, Pixels comes back empty.
  Out.Width = w->PixelWidth;
  Out.Height = w->PixelHeight;
  Out.Pixels = w->Pixels;
  return true;
}

}  // namespace zt::platform
