/*
 * Composes a tree of controls onto one window: a control that has a quick canvas and is not a
 * paint root is drawn by the nearest root above it. BuildPaintList walks the tree front to back
 * and gives the windowed quick controls a list of what shows of their children and of themselves.
 * PaintRootWindow plays such a list back to front, usually into a scratch bitmap, and nested
 * controls re-enter it with the target bitmap in LParam. InvalidatePaintList marks the root's list
 * stale, and the next use rebuilds the lists below it too. Invalidation and scrolling consult the
 * same lists to leave out covered pixels.
 */
#include "gui/quick_paint.h"

#include <algorithm>
#include <memory>

#include "graphics/dibmp.h"
#include "gui/quick_controls.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "win/paint.h"
#include "win/sysparams.h"
#include "win/windowing.h"

namespace {

// Without RDW_UPDATENOW the painting waits for the next WM_PAINT, so several invalidations merge
// into one pass. RDW_NOCHILDREN keeps child windows out of the update.
constexpr UINT kRootRedraw = RDW_INVALIDATE | RDW_NOCHILDREN;

// A region handle owned by a scope.
class TRgn {
 public:
  // Takes ownership of the handle. GDI's clip selection copies the region it is given, so a TRgn
  // can be selected into a DC and still delete its handle at the end of the scope.
  explicit TRgn(HRGN Handle = nullptr) : FHandle(Handle) {}
  ~TRgn() { Reset(); }
  TRgn(const TRgn&) = delete;
  TRgn& operator=(const TRgn&) = delete;
  // Lets a TRgn stand where GDI wants an HRGN, and lets it be tested for null; ownership stays
  // here.
  operator HRGN() const { return FHandle; }
  void Reset(HRGN Handle = nullptr) {
    if (FHandle) DeleteObject(FHandle);
    FHandle = Handle;
  }

 private:
  HRGN FHandle;
};

// CombineRgn, GetClipRgn and GetUpdateRgn write into a region that must already exist, so callers
// make an empty one first and own it.
HRGN EmptyRgn() { return CreateRectRgn(0, 0, 0, 0); }
HRGN RectRgn(const RECT& R) { return CreateRectRgnIndirect(&R); }
HRGN CopyOfRgn(HRGN Source) {
  HRGN r = EmptyRgn();
  CombineRgn(r, Source, nullptr, RGN_COPY);
  return r;
}

// Disjoint input gives the rectangle 0, 0, 0, 0, which callers detect with RectIsEmpty.
RECT Intersection(const RECT& A, const RECT& B) {
  RECT r{};
  IntersectRect(&r, &A, &B);
  return r;
}
RECT Moved(RECT R, int DX, int DY) {
  OffsetRect(&R, DX, DY);
  return R;
}
RECT OutsideRect(TControl* C) {
  RECT r{};
  C->GetRect_Outside(r);
  return r;
}

// A window DC's logical coordinates follow the surface's drawing origin:
// surface coordinate P is buffer pixel P + Origin, logical P is device
// P - WindowOrg.
void SyncDCOrigin(TDIB* DIB) {
  // With OriginX -100 the window origin becomes 100, so logical x 100 falls on device pixel 0, the
  // same pixel the surface uses. Call it after each origin change that GDI drawing must follow; a
  // surface without a DC needs nothing.
  if (HDC dc = DIB->GetDC()) SetWindowOrgEx(dc, -DIB->OriginX, -DIB->OriginY, nullptr);
}

// Null for a windowless control and for null, so this one test also tells windowed children from
// windowless ones.
TWinControl* AsWin(TControl* C) { return dynamic_cast<TWinControl*>(C); }

// Redraws part of a root's window when the root has one and shows.
void RedrawRoot(TControl* Root, const RECT* Rect, HRGN Rgn) {
  TWinControl* w = AsWin(Root);
  if (!w || !w->HandleAllocated() || !w->Visible()) return;
  RedrawWindow(w->Handle(), Rect, Rgn, kRootRedraw);
}

// The DC's clip region as it is, to be put back; null: none.
HRGN SaveClip(HDC DC) {
  HRGN r = EmptyRgn();
  // GetClipRgn returns 1 when a clip region is set, 0 for none and -1 on failure. Null then works
  // as the saved value, since SelectClipRgn with null removes the clip.
  if (GetClipRgn(DC, r) != 1) {
    DeleteObject(r);
    return nullptr;
  }
  return r;
}

// Filters out ERROR and NULLREGION, so painting is skipped when nothing would show. The box comes
// back in logical coordinates, thus relative to the control whose origin is set on the DC.
bool ClipBoxOf(HDC DC, RECT& Box) { return GetClipBox(DC, &Box) > NULLREGION && !RectIsEmpty(Box); }

}  // namespace

// ---------------------------------------------------------------------------
// TQuickPaintList

TQuickPaintList::TQuickPaintList() : TBufList(sizeof(TQuickPaintEntry), true) {}

TQuickPaintList::~TQuickPaintList() { Clear(); }

// Entries are raw buffer items, so their region handles have to be deleted here before the count
// drops. LockCount and Valid are left as they are.
void TQuickPaintList::Clear() {
  for (std::int32_t i = 0; i < Count; ++i) {
    TQuickPaintEntry& e = Entry(i);
    if (e.Region) DeleteObject(e.Region);
    e.Region = nullptr;
  }
  if (BaseClip) DeleteObject(BaseClip);
  BaseClip = nullptr;
  SetCount(0);
}

// Rect and VisibleRgn are in the coordinates of the list's owner, and Offset is the control's
// position there. Entries must be added front to back, because each call may shrink VisibleRgn for
// those that follow. TempRgn is a scratch region of the caller's, reused to save creating one per
// entry.
void TQuickPaintList::AddEntry(TControl* Control, POINT Offset, const RECT& Rect, HRGN VisibleRgn, HRGN TempRgn,
                               std::uint32_t Flags) {
  if (RectIsEmpty(Rect) || !RectInRegion(VisibleRgn, &Rect)) return;
  HRGN region = RectRgn(Rect);
  const int kind = CombineRgn(region, region, VisibleRgn, RGN_AND);
  if (kind == NULLREGION || kind == ERROR) {
    DeleteObject(region);
    return;
  }
  auto* e = static_cast<TQuickPaintEntry*>(Add());
  e->Control = Control;
  e->Offset = Offset;
  GetRgnBox(region, &e->Box);
  e->Flags = Flags;
  // A simple region equals its box, so Box alone describes it. A null Region therefore means "the
  // whole Box shows", not "nothing shows".
  if (kind == SIMPLEREGION) {
    DeleteObject(region);
    region = nullptr;
  }
  e->Region = region;
  // A root-painted child cuts nothing here because building its own list does the cutting, and an
  // overlay must leave what lies under it visible.
  if (Flags & (PE_RootPainted | PE_NoCut)) return;
  RECT o{};
  Control->GetRect_Opacity(o);
  // The opaque part is clipped to Rect before it is cut away. A control 0..100 wide with opacity
  // 10..90 and Rect ending at 50 hides 10..50 from the entries below.
  o = Intersection(Moved(o, Offset.x, Offset.y), Rect);
  if (RectIsEmpty(o)) return;
  SetRectRgn(TempRgn, o.left, o.top, o.right, o.bottom);
  CombineRgn(VisibleRgn, VisibleRgn, TempRgn, RGN_DIFF);
}

std::int32_t TQuickPaintList::IndexOfControl(const TControl* Control) const {
  for (std::int32_t i = 0; i < Count; ++i)
    if (Entry(i).Control == Control) return i;
  return -1;
}

// Narrows Rect, given in the list owner's coordinates, to what shows of the control. With InRegion
// the caller owns the returned region and must delete it, and Rect becomes its bounding box. With
// UseRect the narrowed Rect is the exact answer: Rect 0..50 against Box 20..80 gives 20..50.
TFoundRgn TQuickPaintList::FindControlRgn(const TControl* Control, RECT& Rect) const {
  const std::int32_t i = IndexOfControl(Control);
  if (i < 0) {
    Rect = RECT{0, 0, 0, 0};
    return {};
  }
  const TQuickPaintEntry& e = Entry(i);
  if (!e.Region) {
    Rect = Intersection(Rect, e.Box);
    return TFoundRgn{RectIsEmpty(Rect) ? TFoundRgn::Covered : TFoundRgn::UseRect, nullptr};
  }
  HRGN r = RectRgn(Rect);
  // ERROR is 0 and NULLREGION is 1, so this comparison catches both a failure and an empty result.
  if (CombineRgn(r, r, e.Region, RGN_AND) <= NULLREGION) {
    DeleteObject(r);
    Rect = RECT{0, 0, 0, 0};
    return {};
  }
  GetRgnBox(r, &Rect);
  return TFoundRgn{TFoundRgn::InRegion, r};
}

// ---------------------------------------------------------------------------
// TQuickControlCanvasEx

TQuickControlCanvasEx::TQuickControlCanvasEx() : DispMetrics(DefaultDispMetrics) {}

// The canvas owns its paint list, so replacing a control's canvas drops the list as well.
TQuickControlCanvasEx::~TQuickControlCanvasEx() { FreeAndNil(FPaintList); }

// Creates the list on first use. Callers that must not bring one into being ask ExistingPaintList
// instead, since the mere presence of a list makes PaintRootWindow paint buffered.
TQuickPaintList* TQuickControlCanvasEx::PaintList() {
  if (!FPaintList) FPaintList = TQuickPaintList::Create();
  return FPaintList;
}

void TQuickControlCanvasEx::BindControl(TControl* Control) {
  ZT_ASSERT_GUI();
  SetControl(Control);
  // Copies the control's flags into the canvas, where GetQuickFlags, IsPaintRoot and IsRootPainted
  // read them.
  if (auto* q = dynamic_cast<TQuickFlagsOwner*>(Control)) Flags = q->QuickFlags();
}

TQuickControlCanvasEx* QuickCanvasOf(const TControl* Control) {
  return Control ? dynamic_cast<TQuickControlCanvasEx*>(Control->FCanvas) : nullptr;
}

TDIB* QuickCanvasDIB(const TControl* Control) {
  TQuickControlCanvasEx* c = QuickCanvasOf(Control);
  return c ? c->DIB : nullptr;
}

// Replaces any canvas the control has; pointers to the old canvas or its list are dangling
// afterwards. FCanvas is set before binding, so code reached from BindControl already finds the
// new canvas through the control.
TQuickControlCanvasEx* CreateQuickCanvas(TControl* Control) {
  ZT_ASSERT_GUI();
  FreeAndNil(Control->FCanvas);
  auto* canvas = TQuickControlCanvasEx::Create();
  Control->FCanvas = canvas;
  canvas->BindControl(Control);
  return canvas;
}

void FreeCanvasResources(TCanvas* Canvas) {
  ZT_ASSERT_GUI();
  if (Canvas) Canvas->FreeUnusedResources();
}

void SetQuickFlags(TControl* Control, std::uint32_t Flags) {
  ZT_ASSERT_GUI();
  if (auto* q = dynamic_cast<TQuickFlagsOwner*>(Control)) q->SetFlags(Flags);
}

std::uint32_t GetQuickFlags(const TControl* Control) {
  const TQuickControlCanvasEx* c = QuickCanvasOf(Control);
  return c ? c->Flags : 0;
}

// ---------------------------------------------------------------------------
// Roots

void SetPaintRoot(TControl* Control, bool Root) {
  ZT_ASSERT_GUI();
  auto* q = dynamic_cast<TQuickFlagsOwner*>(Control);
  if (!q) return;
  const std::uint32_t old = q->QuickFlags();
  const std::uint32_t flags = Root ? old | QF_PaintRoot | QF_NoFlicker : old & ~QF_PaintRoot;
  if (flags == old) return;
  // The list is invalidated on both sides of the change because FindPaintRoot can end at a
  // different control before and after it, and the lists of both roots depend on the flag.
  InvalidatePaintList(Control);
  q->SetFlags(flags);
  InvalidatePaintList(Control);
}

bool IsPaintRoot(const TControl* Control) {
  const TQuickControlCanvasEx* c = QuickCanvasOf(Control);
  return c && (c->Flags & QF_PaintRoot);
}

// True for a quick control that leaves its pixels to a root above. A control without a quick
// canvas gives false here and in IsPaintRoot, so the two are not opposites.
bool IsRootPainted(const TControl* Control) {
  const TQuickControlCanvasEx* c = QuickCanvasOf(Control);
  return c && !(c->Flags & QF_PaintRoot);
}

bool IsRootPaintedControl(const TControl* Control) { return IsRootPainted(Control); }

// Adds to Offset instead of setting it, so callers can start from a rectangle's or a child's
// position. For a control at 10, 20 in a panel at 5, 5 inside the root it adds 15, 25; the root's
// own position is not counted. Without any root on the way up it returns Control itself and leaves
// Offset untouched.
TControl* FindPaintRoot(TControl* Control, POINT* Offset) {
  POINT off{0, 0};
  for (TControl* c = Control; c; c = c->Parent()) {
    if (IsPaintRoot(c)) {
      if (Offset) {
        Offset->x += off.x;
        Offset->y += off.y;
      }
      return c;
    }
    off.x += c->Left();
    off.y += c->Top();
  }
  return Control;
}

// Starts the search at the parent, so a control that is a root itself still finds the one above
// it. If there is none, the parent comes back, with Offset advanced by the control's position in
// it.
TControl* FindParentPaintRoot(TControl* Control, POINT* Offset) {
  if (!Control || !Control->Parent()) return nullptr;
  POINT off{Control->Left(), Control->Top()};
  TControl* root = FindPaintRoot(Control->Parent(), &off);
  if (Offset) {
    Offset->x += off.x;
    Offset->y += off.y;
  }
  return root;
}

// ---------------------------------------------------------------------------
// List state

void InvalidatePaintList(TControl* Control) {
  ZT_ASSERT_GUI();
  if (!Control) return;
  // PaintList creates the list when there is none, and a zero Valid makes EnsurePaintList or
  // IsPaintListUsable rebuild it.
  if (TQuickControlCanvasEx* c = QuickCanvasOf(FindPaintRoot(Control))) c->PaintList()->Valid = 0;
}

void InvalidateParentPaintList(TControl* Control) {
  ZT_ASSERT_GUI();
  if (Control && Control->Parent()) InvalidatePaintList(Control->Parent());
}

// Calls nest and must be paired with UnlockPaintList. The root is searched anew in each, so the
// control must keep the same root in between or the counts go to different lists.
void LockPaintList(TControl* Control) {
  ZT_ASSERT_GUI();
  if (TQuickControlCanvasEx* c = QuickCanvasOf(FindPaintRoot(Control))) ++c->PaintList()->LockCount;
  if (TWinControl* w = AsWin(Control)) w->DisableAlign();
}

void UnlockPaintList(TControl* Control) {
  ZT_ASSERT_GUI();
  // Alignment is enabled while the list is still locked, so realigning here cannot trigger a
  // rebuild through IsPaintListUsable; the mirrored order matters.
  if (TWinControl* w = AsWin(Control)) w->EnableAlign();
  if (TQuickControlCanvasEx* c = QuickCanvasOf(FindPaintRoot(Control))) --c->PaintList()->LockCount;
}

// Ignores LockCount and does not create a list, unlike IsPaintListUsable, which refuses a locked
// one, and InvalidatePaintList, which makes a missing one.
void EnsurePaintList(TControl* Root) {
  ZT_ASSERT_GUI();
  TQuickControlCanvasEx* c = QuickCanvasOf(Root);
  if (c && c->ExistingPaintList() && !c->ExistingPaintList()->Valid) RebuildPaintList(Root);
}

bool IsPaintListUsable(TControl* Root) {
  ZT_ASSERT_GUI();
  TQuickControlCanvasEx* c = QuickCanvasOf(Root);
  TQuickPaintList* list = c ? c->ExistingPaintList() : nullptr;
  if (!list || list->LockCount > 0) return false;
  if (!list->Valid) RebuildPaintList(Root);
  // A root without a window cannot rebuild: its stale entries are not used.
  return list->Valid != 0;
}

// Starts with the root's whole outside rect visible and no base clip; BuildPaintList then fills
// the lists of the subtree.
void RebuildPaintList(TControl* Root) {
  ZT_ASSERT_GUI();
  TWinControl* w = AsWin(Root);
  if (!w || !w->HandleAllocated()) return;
  const RECT r = OutsideRect(w);
  TRgn visible(RectRgn(r));
  BuildPaintList(w, nullptr, visible, r);
}

// All regions and Rect are in Control's coordinates. VisibleRgn comes in as what is still
// uncovered and goes out without the parts this subtree hides. Entry 0 is the topmost: an overlay,
// then windowed children, then windowless ones, then the control's own painting.
void BuildPaintList(TWinControl* Control, HRGN BaseClip, HRGN VisibleRgn, const RECT& Rect) {
  ZT_ASSERT_GUI();
  if (Control->IsDestroying()) return;
  TQuickControlCanvasEx* canvas = QuickCanvasOf(Control);
  if (!canvas) return;
  TQuickPaintList* list = canvas->PaintList();
  list->Clear();
  // Set before the early return below, so a hidden control counts as up to date with an empty list
  // and is not rebuilt on every query.
  list->Valid = 1;
  const int count = Control->ControlCount();
  if (!Control->Visible()) {
    for (int i = 0; i < count; ++i) {
      TControl* c = Control->Controls(i);
      if (AsWin(c) && IsRootPainted(c)) {
        TQuickPaintList* l = QuickCanvasOf(c)->PaintList();
        l->Clear();
        l->Valid = 1;
      }
    }
    return;
  }
  if (!BaseClip && IsPaintRoot(Control)) {
    // The root's list takes ownership of this region. The recursion below works on the same
    // handle, so cuts made deep in the tree end up in the root's clip.
    list->BaseClip = Control->GetRgn_BaseClip();
    BaseClip = list->BaseClip;
  }
  // Children are confined to the control's own bounds, while its own painting may reach out to its
  // outside rect.
  const RECT area = Intersection(RECT{0, 0, Control->Width(), Control->Height()}, Rect);
  const RECT own = Intersection(OutsideRect(Control), Rect);
  TRgn temp(EmptyRgn());
  if (canvas->Flags & QF_OverlayPaint)
    list->AddEntry(Control, POINT{0, 0}, own, VisibleRgn, temp, PE_NeverBlended | PE_Overlay | PE_NoCut);

  // Higher indexes lie on top, so going down from the last child lets each one hide what comes
  // later.
  for (int i = count - 1; i >= 0; --i) {
    TWinControl* c = AsWin(Control->Controls(i));
    if (!c || c->IsDestroying()) continue;
    const int l = c->Left(), t = c->Top();
    const RECT r = Intersection(Moved(OutsideRect(c), l, t), area);
    if (IsRootPainted(c)) {
      // Added before the recursion, so the entry records what shows of the child's whole area
      // before its subtree cuts pieces from VisibleRgn.
      if (c->HandleAllocated() && c->Visible()) list->AddEntry(c, POINT{l, t}, r, VisibleRgn, temp, PE_RootPainted);
      // An opaque child's subtree hides what lies below it; a translucent
      // one is blended as a whole, so what lies below stays visible.
      TRgn copy(c->FPaintAlpha < 256 ? CopyOfRgn(VisibleRgn) : nullptr);
      HRGN v = copy ? static_cast<HRGN>(copy) : VisibleRgn;
      // Moves the regions into the child's coordinates for the recursive call. The shared ones
      // must be moved back exactly afterwards, as the next sibling uses the same handles; a
      // private copy is simply dropped.
      OffsetRgn(v, -l, -t);
      if (BaseClip) OffsetRgn(BaseClip, -l, -t);
      BuildPaintList(c, BaseClip, v, Moved(r, -l, -t));
      if (BaseClip) OffsetRgn(BaseClip, l, t);
      if (!copy) OffsetRgn(v, l, t);
    } else if (c->Visible() && BaseClip) {
      // A control painting its own window: the root never paints over it.
      const RECT b = Intersection(c->BoundsRect(), r);
      if (!RectIsEmpty(b)) {
        SetRectRgn(temp, b.left, b.top, b.right, b.bottom);
        CombineRgn(VisibleRgn, VisibleRgn, temp, RGN_DIFF);
        CombineRgn(BaseClip, BaseClip, temp, RGN_DIFF);
      }
    }
  }

  for (int i = count - 1; i >= 0; --i) {
    TControl* c = Control->Controls(i);
    if (AsWin(c) || !c->Visible() || c->IsDestroying() || (GetQuickFlags(c) & QF_NoOwnPaint)) continue;
    const RECT r = Intersection(Moved(OutsideRect(c), c->Left(), c->Top()), area);
    list->AddEntry(c, POINT{c->Left(), c->Top()}, r, VisibleRgn, temp, 0);
  }

  if (!(canvas->Flags & QF_NoOwnPaint)) list->AddEntry(Control, POINT{0, 0}, own, VisibleRgn, temp, PE_NeverBlended);

  // A base clip that spans the whole build rectangle would clip nothing, so dropping it spares
  // PaintRootWindow a region copy and selection for each paint.
  if (list->BaseClip) {
    TRgn rect(RectRgn(Rect));
    if (EqualRgn(list->BaseClip, rect)) {
      DeleteObject(list->BaseClip);
      list->BaseClip = nullptr;
    }
  }
}

// Rect is in Control's coordinates, but the parent's list works in the parent's, hence the shift
// there and back. A control at 30 with Rect 0..50 asks for 30..80; if 30..60 shows, Rect becomes
// 0..30. Without a usable list Rect stays as it was.
void ClipToVisibleRgn(TControl* Control, RECT& Rect) {
  ZT_ASSERT_GUI();
  TWinControl* parent = Control->Parent();
  TQuickControlCanvasEx* pc = QuickCanvasOf(parent);
  if (!pc || !pc->ExistingPaintList() || IsPaintRoot(Control)) return;
  if (!IsPaintListUsable(FindPaintRoot(Control))) return;
  RECT r = Moved(Rect, Control->Left(), Control->Top());
  TFoundRgn found = pc->ExistingPaintList()->FindControlRgn(Control, r);
  // Just the bounding box is used here, so the region handed over by FindControlRgn is freed at
  // once.
  if (found.Region) DeleteObject(found.Region);
  Rect = found.Kind == TFoundRgn::Covered ? RECT{0, 0, 0, 0} : Moved(r, -Control->Left(), -Control->Top());
}

// The platform's paint-window slot is protected; the compositor paints a
// control on a DC through it, as the platform's own painting does.
namespace {
struct TPaintWindowAccess : TWinControl {
  static void Call(TWinControl* Control, HDC DC) {
    // Naming the slot through the derived struct passes the protected-access check, while the
    // pointer has the base's type and so applies to any TWinControl.
    void (TWinControl::*paint)(HDC) = &TPaintWindowAccess::PaintWindow;
    (Control->*paint)(DC);
  }
};
}  // namespace

void PaintWindowOn(TWinControl* Control, HDC DC) {
  ZT_ASSERT_GUI();
  TPaintWindowAccess::Call(Control, DC);
}

// ---------------------------------------------------------------------------
// Invalidation

void InvalidateOutsideRect(TControl* Control) {
  ZT_ASSERT_GUI();
  POINT off{0, 0};
  TControl* root = FindParentPaintRoot(Control, &off);
  if (!root) return;
  const RECT r = Moved(OutsideRect(Control), off.x, off.y);
  RedrawRoot(root, &r, nullptr);
}

void ChangeOutsideRect(TControl* Control, RECT& Field, const RECT& NewRect) {
  ZT_ASSERT_GUI();
  if (EqualRect(&Field, &NewRect)) return;
  // The first call covers the old extent, the second the new one. The list is marked stale between
  // them because entry boxes derive from the outside rect, and the second call has to see the new
  // one.
  Control->Invalidate();
  Field = NewRect;
  InvalidateParentPaintList(Control);
  Control->Invalidate();
}

// Rect is in Parent's coordinates, and off carries it on to the root's window. A covered child
// causes no redraw at all, and a partly covered one invalidates just the region that shows.
void InvalidateChildRect(TWinControl* Parent, TControl* Child, const RECT& Rect) {
  ZT_ASSERT_GUI();
  POINT off{0, 0};
  TControl* root = FindPaintRoot(Parent, &off);
  TWinControl* w = AsWin(root);
  if (!w || !w->HandleAllocated() || !w->Visible()) return;
  RECT r = Rect;
  TQuickControlCanvasEx* pc = QuickCanvasOf(Parent);
  // In a paint-copy pass the list is not consulted, and neither when it is locked; the plain
  // rectangle is invalidated then, which may repaint more than needed.
  if (!root->ControlState().Contains(csPaintCopy) && pc && pc->ExistingPaintList() && IsPaintListUsable(root)) {
    TFoundRgn found = pc->ExistingPaintList()->FindControlRgn(Child, r);
    if (found.Kind == TFoundRgn::Covered) return;
    if (found.Kind == TFoundRgn::InRegion) {
      OffsetRgn(found.Region, off.x, off.y);
      RedrawWindow(w->Handle(), nullptr, found.Region, kRootRedraw);
      // RedrawWindow copies the region into the update region, so the handle is still owned here.
      DeleteObject(found.Region);
      return;
    }
  }
  r = Moved(r, off.x, off.y);
  RedrawWindow(w->Handle(), &r, nullptr, kRootRedraw);
}

// ---------------------------------------------------------------------------
// Painting

namespace {

// Step 6 of the compositor: the control, then its windowless children, as
// the platform paints them (without a list, or in a paint-copy pass).
void PaintLikePlatform(TWinControl* Control, HDC DC, TDIB* Target, const RECT& Rect, HRGN SavedClip, POINT Org) {
  // The children are gathered up front, since painting one can change the control list that the
  // index loop walks.
  std::vector<TControl*> children;
  for (int i = 0; i < Control->ControlCount(); ++i) {
    TControl* c = Control->Controls(i);
    if (AsWin(c) || !c->Visible()) continue;
    const RECT b = c->BoundsRect();
    if (!RectsOverlap(b, Rect)) continue;
    children.push_back(c);
    const TControlStyle style = c->ControlStyle();
    // Areas that children will fill are cut from the clip so the control does not paint them first
    // and flicker. Transparent quick children are cut as well when there is no target bitmap.
    if (style.Contains(csOpaque) || (!Target && style.Contains(csQuickTransparent)))
      ExcludeClipRect(DC, b.left, b.top, b.right, b.bottom);
  }
  RECT box{};
  if (ClipBoxOf(DC, box)) PaintWindowOn(Control, DC);
  SelectClipRgn(DC, SavedClip);
  for (TControl* c : children) {
    if (c->Parent() != Control) continue;  // removed by a painting step
    const int l = c->Left(), t = c->Top();
    // Device x is logical x minus the window origin. With Org.x 0 and a child at 30 the origin
    // becomes -30, and the child's own 0 lands on device pixel 30.
    SetWindowOrgEx(DC, Org.x - l, Org.y - t, nullptr);
    IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
    if (ClipBoxOf(DC, box)) {
      if (Target) Target->OffsetOrigin(l, t, DIBClip_Renderer);
      c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(Target));
      if (Target) Target->OffsetOrigin(-l, -t, DIBClip_Renderer);
    }
    SetWindowOrgEx(DC, Org.x, Org.y, nullptr);
    SelectClipRgn(DC, SavedClip);
  }
}

// Step 7 of the compositor: every entry meeting Rect, bottom first.
void PaintEntries(TQuickPaintList* List, HDC DC, TDIB* Target, const RECT& Rect, HRGN SavedClip, POINT Org) {
  // Painting may invalidate; while the list is drawn, invalidation falls
  // back to rectangles instead of rebuilding the list under the loop.
  ++List->LockCount;
  for (std::int32_t i = List->Count - 1; i >= 0; --i) {
    if (i >= List->Count) continue;
    // Taken by value, because the steps below still need Control, Offset and Flags after painting
    // code has run.
    const TQuickPaintEntry e = List->Entry(i);
    if (!RectsOverlap(e.Box, Rect)) continue;
    SetWindowOrgEx(DC, Org.x - e.Offset.x, Org.y - e.Offset.y, nullptr);
    if (e.Region) {
      // Clip regions are in device units, so the list's logical region is shifted by the window
      // origin. It is done on a copy, as the list's region must keep its coordinates for the next
      // paint.
      TRgn r(CopyOfRgn(e.Region));
      OffsetRgn(r, -Org.x, -Org.y);
      ExtSelectClipRgn(DC, r, RGN_AND);
    } else {
      // IntersectClipRect, unlike region selection, takes logical coordinates. The origin has
      // already moved to the control, so the box is shifted by the entry's offset instead.
      const RECT b = Moved(e.Box, -e.Offset.x, -e.Offset.y);
      IntersectClipRect(DC, b.left, b.top, b.right, b.bottom);
    }
    RECT box{};
    if (ClipBoxOf(DC, box)) {
      // The bitmap's origin and clip follow the DC's, so drawing through the bitmap and drawing
      // through GDI hit the same pixels under the same limits.
      Target->OffsetOrigin(e.Offset.x, e.Offset.y, DIBClip_Renderer);
      const RECT savedClip = Target->ClipRect;
      Target->IntersectClipRect(box, DIBClip_Renderer);
      if (TQuickControlCanvasEx* cc = QuickCanvasOf(e.Control)) {
        TDIB* prevDIB = cc->DIB;
        cc->DIB = Target;
        const bool bind = !(cc->Flags & QF_OwnCanvasHandle);
        if (bind) cc->SetHandle(DC);
        if (!Target->IsClipEmpty()) {
          if ((cc->Flags & QF_PerClipRect) && !(e.Flags & PE_RootPainted))
            PaintPerClipRect(DC, false, Target, [&e] { PaintControlBlended(e.Control, 0); });
          else
            PaintControlBlended(e.Control, e.Flags);
        }
        if (bind) cc->SetHandle(nullptr);
        cc->DIB = prevDIB;
      }
      Target->SetClipRect(savedClip, DIBClip_Renderer);
      Target->OffsetOrigin(-e.Offset.x, -e.Offset.y, DIBClip_Renderer);
    }
    SetWindowOrgEx(DC, Org.x, Org.y, nullptr);
    SelectClipRgn(DC, SavedClip);
  }
  --List->LockCount;
}

}  // namespace

// Serves three callers: LParam with a bitmap is a nested or off-screen paint drawn straight into
// it, WParam with a DC paints what that DC's clip allows, and neither is an ordinary WM_PAINT
// bracketed by BeginPaint and EndPaint. Of the last two, a control with QF_NoFlicker or a paint
// list goes through a scratch bitmap.
void PaintRootWindow(TWinControl* Control, TMessage& Message) {
  ZT_ASSERT_GUI();
  Message.Result = 0;
  TQuickControlCanvasEx* canvas = QuickCanvasOf(Control);
  const std::uint32_t flags = canvas ? canvas->Flags : 0;
  const bool buffered = (flags & QF_NoFlicker) || (canvas && canvas->ExistingPaintList());
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  TDIB* dib = reinterpret_cast<TDIB*>(Message.LParam);
  HWND wnd = Control->HandleAllocated() ? Control->Handle() : nullptr;
  RECT rect{0, 0, 0, 0};
  TRgn update;
  PAINTSTRUCT ps{};
  bool began = false;
  auto takeUpdateRgn = [&] {
    if (!wnd) return;
    update.Reset(EmptyRgn());
    if (GetUpdateRgn(wnd, update, FALSE) <= NULLREGION) update.Reset();
  };
  if (dib) {
    dc = dib->GetDC();
    rect = dib->ClipRect;
  } else if (dc) {
    if (buffered) takeUpdateRgn();
    GetClipBox(dc, &rect);
  } else {
    if (!wnd) return;
    if (FindPaintRoot(Control) != Control) {
      // A root above paints this control's pixels.
      ValidateRect(wnd, nullptr);
      return;
    }
    // Must come before BeginPaint, which clears the window's update region. The region is finer
    // than rcPaint, the bounding box of the update.
    if (buffered) takeUpdateRgn();
    dc = BeginPaint(wnd, &ps);
    began = true;
    rect = ps.rcPaint;
  }

  if (dc && !RectIsEmpty(rect) && !Control->IsDestroying()) {
    const HDC screenDC = dc;
    TDIB* target = nullptr;
    TDIB* scratch = nullptr;
    TDIB* prevDIB = canvas ? canvas->DIB : nullptr;
    TRgn screenClip;
    TQuickPaintList* list = canvas ? canvas->ExistingPaintList() : nullptr;
    if (dib) {
      target = dib;
      if (canvas) canvas->DIB = dib;
    } else if (buffered) {
      EnsurePaintList(Control);
      screenClip.Reset(SaveClip(screenDC));
      // Limits the final copy to the screen, so it leaves alone the areas cut out for child
      // controls that paint their own windows.
      if (list && list->BaseClip) {
        POINT org{0, 0};
        GetWindowOrgEx(screenDC, &org);
        TRgn base(CopyOfRgn(list->BaseClip));
        OffsetRgn(base, -org.x, -org.y);
        ExtSelectClipRgn(screenDC, base, RGN_AND);
      }
      scratch = GetScratchDIB(rect.right - rect.left, rect.bottom - rect.top, false);
      HDC sdc = scratch->GetDC();
      if (update) {
        // The scratch bitmap starts at the paint rectangle's corner, so the client-based region
        // moves with it: for rect.left 100, client x 120 becomes device x 20.
        OffsetRgn(update, -rect.left, -rect.top);
        SelectClipRgn(sdc, update);
      } else {
        SelectClipRgn(sdc, nullptr);
      }
      // With rect.left 100 the origin becomes -100, so surface x 100 is buffer pixel 0 and
      // controls can go on drawing in window coordinates.
      scratch->OffsetOrigin(-rect.left, -rect.top, DIBClip_Renderer);
      SyncDCOrigin(scratch);
      if (canvas) canvas->DIB = scratch;
      target = scratch;
      dc = sdc;
    }
    // A list that could not be rebuilt (no window) is stale: paint without it.
    if (list && !list->Valid) list = nullptr;

    TRgn savedClip(SaveClip(dc));
    POINT org{0, 0};
    GetWindowOrgEx(dc, &org);
    if (!list || !target || Control->ControlState().Contains(csPaintCopy))
      PaintLikePlatform(Control, dc, target, rect, savedClip, org);
    else
      PaintEntries(list, dc, target, rect, savedClip, org);
    SetWindowOrgEx(dc, org.x, org.y, nullptr);
    SelectClipRgn(dc, savedClip);

    if (canvas) canvas->DIB = prevDIB;
    if (scratch) {
      SelectClipRgn(dc, nullptr);
      // Undoes the shift, so the source rectangle of DrawToDC counts from buffer pixel 0 and the
      // scratch bitmap goes back with its origin and clip as they were before painting.
      scratch->OffsetOrigin(rect.left, rect.top, DIBClip_Renderer);
      SyncDCOrigin(scratch);
      scratch->DrawToDC(screenDC, rect.left, rect.top, RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top});
      ReleaseScratchDIB(scratch);
      SelectClipRgn(screenDC, screenClip);
    }
  }
  if (began) EndPaint(wnd, &ps);
}

// FPaintAlpha above 255 paints directly, 1 to 255 blends and below 1 draws nothing, unless
// PE_NeverBlended is set. A control's own entry in its own list carries that flag because its
// parent's list already fades it as a whole; otherwise half opacity would be applied twice and
// leave about a quarter.
void PaintControlBlended(TControl* Control, std::uint32_t Flags) {
  ZT_ASSERT_GUI();
  TQuickControlCanvasEx* canvas = QuickCanvasOf(Control);
  if (!canvas || !canvas->DIB) return;
  TDIB* back = canvas->DIB;
  TWinControl* subtree = (Flags & PE_RootPainted) ? AsWin(Control) : nullptr;
  if (Control->FPaintAlpha > 255 || (Flags & PE_NeverBlended)) {
    if (subtree) {
      TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(back->GetDC()), reinterpret_cast<LPARAM>(back), 0};
      PaintRootWindow(subtree, m);
    } else if (Flags & PE_Overlay) {
      // Bit 0 of PaintMode tells the control's Paint that this is the overlay pass, not its normal
      // one.
      canvas->PaintMode |= 1;
      Control->Paint();
      canvas->PaintMode &= static_cast<std::uint8_t>(~1u);
    } else {
      Control->Paint();
    }
    return;
  }
  if (Control->FPaintAlpha < 1) return;
  // Translucent: the control paints over a copy of what lies below it, which
  // is then cross-faded into the back buffer by its opacity.
  const RECT k = back->ClipRect;
  const int w = k.right - k.left, h = k.bottom - k.top;
  if (w <= 0 || h <= 0) return;
  TDIB* t = GetScratchDIB(w, h, false);
  const POINT tOrigin{t->OriginX, t->OriginY};
  const RECT tClip = t->ClipRect;
  back->CopyRectTo(t, 0, 0, k);
  t->OffsetOrigin(-k.left, -k.top, DIBClip_Renderer);
  SyncDCOrigin(t);
  // Must be read before the handle is replaced, so that the canvas is later rebound to the back
  // buffer's DC if it had a handle and left without one if not.
  const bool bound = canvas->HandleAllocated();
  HDC tdc = t->GetDC();
  canvas->DIB = t;
  canvas->SetHandle(tdc);
  if (subtree) {
    TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(tdc), reinterpret_cast<LPARAM>(t), 0};
    PaintRootWindow(subtree, m);
  } else {
    Control->Paint();
  }
  canvas->SetHandle(bound ? back->GetDC() : nullptr);
  canvas->DIB = back;
  // Returns to the recorded origin by the difference, since OffsetOrigin is relative. The clip is
  // set after it, in the coordinates it was read in.
  t->OffsetOrigin(tOrigin.x - t->OriginX, tOrigin.y - t->OriginY, DIBClip_Renderer);
  t->SetClipRect(tClip, DIBClip_Renderer);
  SyncDCOrigin(t);
  t->DrawAlphaTo(back, k.left, k.top, RECT{0, 0, w, h}, -Control->FPaintAlpha);
  ReleaseScratchDIB(t);
}

// Paints the control alone, without its children, with its corner at X, Y. csPaintCopy is set
// meanwhile, which makes InvalidateChildRect and PaintRootWindow bypass the lists.
void PaintControlTo(TControl* Control, TDIB* Bitmap, int X, int Y) {
  ZT_ASSERT_GUI();
  TQuickControlCanvasEx* canvas = QuickCanvasOf(Control);
  if (!canvas || !Bitmap) return;
  TDIB* prevDIB = canvas->DIB;
  HDC dc = Bitmap->GetDC();
  POINT oldOrg{0, 0};
  if (dc) GetWindowOrgEx(dc, &oldOrg);
  canvas->DIB = Bitmap;
  canvas->SetHandle(dc);
  Bitmap->OffsetOrigin(X, Y, DIBClip_Renderer);
  SyncDCOrigin(Bitmap);
  const RECT savedClip = Bitmap->ClipRect;
  Bitmap->IntersectClipRect(OutsideRect(Control), DIBClip_Renderer);
  // A surrounding pass may have set the state already; it is then left on for that pass to clear.
  const bool wasCopy = Control->ControlState().Contains(csPaintCopy);
  Control->ControlState().Include(csPaintCopy);
  Control->Paint();
  if (!wasCopy) Control->ControlState().Exclude(csPaintCopy);
  Bitmap->SetClipRect(savedClip, DIBClip_Renderer);
  Bitmap->OffsetOrigin(-X, -Y, DIBClip_Renderer);
  if (dc) SetWindowOrgEx(dc, oldOrg.x, oldOrg.y, nullptr);
  canvas->SetHandle(nullptr);
  canvas->DIB = prevDIB;
}

void PaintComposedTo(TControl* Control, TDIB* DIB, int X, int Y) {
  ZT_ASSERT_GUI();
  if (!Control || !DIB || DIB->GetEmpty()) return;
  POINT off{-X, -Y};
  // A windowless control starts at its parent, so the fallback without a root is still a windowed
  // control. With the control at 50 in the root and X 10, off.x becomes 40, and the origin shift
  // of -40 puts root x 50 on bitmap pixel 10.
  TControl* root = AsWin(Control) ? FindPaintRoot(Control, &off) : FindParentPaintRoot(Control, &off);
  TWinControl* rootWin = AsWin(root);
  if (!rootWin) return;
  EnsurePaintList(rootWin);
  if (!DIB->GetDC()) DIB->MakeGDIBacked();
  HDC dc = DIB->GetDC();
  if (!dc) return;
  POINT oldOrg{0, 0};
  GetWindowOrgEx(dc, &oldOrg);
  DIB->OffsetOrigin(-off.x, -off.y, DIBClip_Renderer);
  SyncDCOrigin(DIB);
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(DIB), 0};
  PaintRootWindow(rootWin, m);
  DIB->OffsetOrigin(off.x, off.y, DIBClip_Renderer);
  SetWindowOrgEx(dc, oldOrg.x, oldOrg.y, nullptr);
}

// The caller owns the result, which is in device units relative to LogicalOrigin. Null means there
// is no clip region or the query failed.
HRGN GetDCClipRgn(HDC DC, POINT LogicalOrigin, bool UseSystemRgn) {
  ZT_ASSERT_GUI();
  POINT d = LogicalOrigin;
  LPtoDP(DC, &d, 1);
  HRGN r = EmptyRgn();
  if (UseSystemRgn) {
    POINT o{0, 0};
    if (GetRandomRgn(DC, r, SYSRGN) != 1 || !GetDCOrgEx(DC, &o)) {
      DeleteObject(r);
      return nullptr;
    }
    // GetRandomRgn gives the system region in screen coordinates; subtracting the DC's origin
    // makes it relative to the DC, as GetClipRgn's answer already is.
    OffsetRgn(r, -o.x, -o.y);
  } else if (GetClipRgn(DC, r) != 1) {
    DeleteObject(r);
    return nullptr;
  }
  OffsetRgn(r, -d.x, -d.y);
  return r;
}

std::vector<RECT> GetRgnRects(HRGN Region) {
  if (!Region) return {};
  const DWORD size = GetRegionData(Region, 0, nullptr);
  // The first call just asks for the size. A failure gives 0 and an empty region no more than the
  // header; two rectangles take 32 + 2 * 16 = 64 bytes.
  if (size <= sizeof(RGNDATAHEADER)) return {};
  std::vector<std::uint8_t> buf(size);
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  if (GetRegionData(Region, size, data) == 0) return {};
  const RECT* first = reinterpret_cast<const RECT*>(data->Buffer);
  return std::vector<RECT>(first, first + data->rdh.nCount);
}

// ---------------------------------------------------------------------------
// Scrolling

bool CanScrollControl(const TControl* Control) {
  auto* q = dynamic_cast<const TQuickFlagsOwner*>(Control);
  return !(q && (q->QuickFlags() & QF_NoScroll)) && Control->Align() == alNone;
}

// Rect is in Control's coordinates, while the pixels are moved in the root's window. Pixels still
// waiting for a repaint hold old content, so SCR_CarryUpdate moves the pending region along with
// them.
void ScrollControlRect(TControl* Control, RECT Rect, int DX, int DY, int Flags) {
  ZT_ASSERT_GUI();
  TWinControl* self = AsWin(Control);
  if (!self || !self->HandleAllocated() || (DX == 0 && DY == 0) || !self->Visible() || !IsWindowVisible(self->Handle()))
    return;
  POINT off{0, 0};
  TWinControl* root = AsWin(FindPaintRoot(Control, &off));
  if (!root || !root->HandleAllocated()) return;
  HWND wnd = root->Handle();
  if (!(Flags & SCR_NoVisibleClip)) ClipToVisibleRgn(Control, Rect);
  const RECT r = Moved(Rect, off.x, off.y);
  TRgn pending, uncovered;
  if ((Flags & 3) == SCR_CarryUpdate) {
    pending.Reset(EmptyRgn());
    GetUpdateRgn(wnd, pending, FALSE);
    uncovered.Reset(RectRgn(r));
    // Here uncovered holds the pixels that are up to date. If there are none, copying gains
    // nothing, and the pending paint will draw the new state.
    if (CombineRgn(uncovered, uncovered, pending, RGN_DIFF) <= NULLREGION) return;  // all pending anyway
    // For an area 0..100 high with 80..100 pending and DY -20, the stale strip moves to 60..80 and
    // the scroll uncovers 80..100, so 60..100 is redrawn.
    OffsetRgn(pending, DX, DY);
    TRgn area(RectRgn(r));
    CombineRgn(pending, pending, area, RGN_AND);
    ValidateRect(wnd, &r);
  }
  if (Flags & SCR_Invalidate) {
    if (auto* q = dynamic_cast<TQuickWinControl*>(Control))
      q->InvalidateRect(Rect);
    else
      InvalidateRect(wnd, &r, FALSE);
  } else if (pending) {
    // ScrollWindowEx overwrites uncovered with the strip the move exposed. The flags are 0 so that
    // it invalidates nothing itself; both regions are then invalidated in one call.
    ScrollWindowEx(wnd, DX, DY, &r, &r, uncovered, nullptr, 0);
    CombineRgn(uncovered, uncovered, pending, RGN_OR);
    RedrawWindow(wnd, nullptr, uncovered, kRootRedraw);
  } else {
    ScrollWindowEx(wnd, DX, DY, &r, &r, nullptr, nullptr, SW_INVALIDATE);
  }
}

// The children are collected first, since moving them can run code that changes the control list,
// and the number of windows is needed to size the batch. Unless SWPFlags holds SWP_NOZORDER, the
// null insert-after handle brings each moved window to the top.
void MoveScrollableChildren(TWinControl* Control, int DX, int DY, UINT SWPFlags) {
  ZT_ASSERT_GUI();
  if (DX == 0 && DY == 0) return;
  std::vector<TControl*> children;
  int windows = 0;
  for (int i = 0; i < Control->ControlCount(); ++i) {
    TControl* c = Control->Controls(i);
    if (!CanScrollControl(c)) continue;
    children.push_back(c);
    if (TWinControl* w = AsWin(c); w && w->HandleAllocated()) ++windows;
  }
  if (children.empty()) return;
  HDWP batch = windows > 0 ? BeginDeferWindowPos(windows) : nullptr;
  for (TControl* c : children) {
    TWinControl* w = AsWin(c);
    if (w && w->HandleAllocated()) {
      // A root-painted child's pixels belong to the root, so its window is moved without any
      // redraw of its own.
      const UINT f = SWPFlags | (IsRootPainted(w) ? SWP_NOREDRAW : 0);
      // DeferWindowPos may return a different handle, so the result has to replace the old one for
      // the next call.
      batch = DeferWindowPos(batch, w->Handle(), nullptr, c->Left() + DX, c->Top() + DY, c->Width(), c->Height(), f);
    } else {
      c->SetBounds(c->Left() + DX, c->Top() + DY, c->Width(), c->Height());
    }
  }
  if (batch) EndDeferWindowPos(batch);
  Control->Realign();
  // Entry offsets and boxes come from the children's positions, so the list is stale once the
  // batch and the realignment have moved them.
  InvalidatePaintList(Control);
}
