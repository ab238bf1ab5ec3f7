// Composed painting (module QuickPaint): the quick canvas every GUI-library
// control paints on, the paint list of a paint root, invalidation toward the
// root, the compositor that draws a root's controls bottom-up into one back
// buffer, painting a control (or what its root shows around it) into an
// outside surface, and scrolling with deferred child moves.
//
// Invariants callers rely on:
// - A paint root (quick flag QF_PaintRoot) composes itself and its
//   root-painted descendants: windowed quick controls below it have windows
//   for input and focus only; their own WM_PAINT validates and paints
//   nothing, the root paints their pixels and every invalidation goes to the
//   root's window. A control painting its own window (a platform control, a
//   nested paint root) is cut out of the root's base clip, so the root never
//   paints over it.
// - Coordinates: a paint list and its entries are in the list owner's
//   coordinates; an entry's Offset is its control's top-left there.
// - Paint order is z-order: entries are stored top-most first and painted
//   last to first; windowed root-painted children lie above the windowless
//   children of the same parent; the owner's own entry is the bottom one.
// - The canvas DIB is set only while one control paints (already offset so
//   that the control draws in its own coordinates, clipped to what it may
//   paint) and nil otherwise.
// - Regions: a list owns its entries' regions and its BaseClip; a region
//   returned by a routine here belongs to the caller.
//
// Threads: GUI thread only ([gui]); the scratch surfaces come from the
// single-threaded pool of the drawing surface.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/dib.h"
#include "graphics/disp_metrics.h"
#include "runtime/quick_lists.h"
#include "vcl/canvas.h"
#include "vcl/controls.h"
#include "win/gdi.h"

// ---------------------------------------------------------------------------
// Quick flags: painting and hit-test flags of every GUI-library control.

constexpr std::uint32_t QF_NoFlicker = 0x1;         // paint through a back buffer
constexpr std::uint32_t QF_PerClipRect = 0x2;       // paint once per rectangle of the DC's clip region
constexpr std::uint32_t QF_OwnCanvasHandle = 0x4;   // the compositor does not bind the canvas to the DC
constexpr std::uint32_t QF_Transparent = 0x8;       // does not cover its rect (csQuickTransparent)
constexpr std::uint32_t QF_PaintRoot = 0x10;        // composes itself and its root-painted descendants
constexpr std::uint32_t QF_NoOwnPaint = 0x20;       // a root without own entry; left out of its root's list
constexpr std::uint32_t QF_OverlayPaint = 0x40;     // a root paints itself again on top of its children
constexpr std::uint32_t QF_EraseBackground = 0x80;  // windowed: the platform's WM_ERASEBKGND runs
constexpr std::uint32_t QF_DesignHitTest = 0x100;   // the designer's hit test: Y > Height div 4
constexpr std::uint32_t QF_Solid = 0x200;           // receives the mouse
constexpr std::uint32_t QF_TouchTarget = 0x400;     // takes part in touch hit testing
constexpr std::uint32_t QF_PreciseHitTest = 0x800;  // the selectors test their shape
constexpr std::uint32_t QF_NoScroll = 0x1000;       // stays put when the parent scrolls its children
constexpr std::uint32_t QF_HotMargins = 0x2000;     // the hot rect reaches out by the Margins
constexpr std::uint32_t QF_NoChildFocus = 0x4000;   // a child form takes no focus when activated

// What every class that keeps a quick flags word offers the routines here
// (the two control bases and the custom-frame forms): the word, and setting
// it the way the class does (which mirrors it into the quick canvas).
class TQuickFlagsOwner {
 public:
  // [gui] The control's own copy of its quick flags.
  virtual std::uint32_t QuickFlags() const = 0;
  // [gui] Stores a new word with the class's side effects.
  virtual void SetFlags(std::uint32_t Flags) = 0;
  // [gui] One flag each; the setters go through SetFlags. (Solid and
  // HotMargins have setters of their own on the classes: they change more.)
  bool NoFlicker() const { return QuickFlags() & QF_NoFlicker; }
  void SetNoFlicker(bool Value) { SetFlag(QF_NoFlicker, Value); }
  bool Transparent() const { return QuickFlags() & QF_Transparent; }
  void SetTransparent(bool Value) { SetFlag(QF_Transparent, Value); }
  bool Solid() const { return QuickFlags() & QF_Solid; }
  bool PreciseHitTest() const { return QuickFlags() & QF_PreciseHitTest; }
  void SetPreciseHitTest(bool Value) { SetFlag(QF_PreciseHitTest, Value); }
  bool NoScroll() const { return QuickFlags() & QF_NoScroll; }
  void SetNoScroll(bool Value) { SetFlag(QF_NoScroll, Value); }
  bool HotMargins() const { return QuickFlags() & QF_HotMargins; }
  // [gui] Both Solid and a touch target: touch hit testing counts it.
  bool SolidTouchTarget() const { return (QuickFlags() & (QF_Solid | QF_TouchTarget)) == (QF_Solid | QF_TouchTarget); }

 protected:
  ~TQuickFlagsOwner() = default;
  // [gui] Sets or clears one flag through SetFlags.
  void SetFlag(std::uint32_t Flag, bool Value) { SetFlags(Value ? QuickFlags() | Flag : QuickFlags() & ~Flag); }
};

// ---------------------------------------------------------------------------
// The paint list.

// Entry flags.
constexpr std::uint32_t PE_RootPainted = 1;   // a windowed root-painted child, painted with its subtree
constexpr std::uint32_t PE_NeverBlended = 2;  // painted opaque whatever its FPaintAlpha (the owner's entry)
constexpr std::uint32_t PE_Overlay = 4;       // the canvas paint-mode bit 0 is set around Paint
constexpr std::uint32_t PE_NoCut = 8;         // does not cut its opaque rect out of what lies below

struct TQuickPaintEntry {
  TControl* Control;
  POINT Offset;  // the control's top-left in the owner's coordinates
  RECT Box;      // bounding box of the visible region
  HRGN Region;   // the exact visible region (owned by the list); null: Box
  std::uint32_t Flags;
};

// What FindControlRgn found for a control.
struct TFoundRgn {
  enum TKind : std::uint8_t {
    UseRect,   // the clipped rect is the visible part
    Covered,   // nothing of the control shows (or it has no entry)
    InRegion,  // Region (the caller's, to delete) is the visible part
  };
  TKind Kind = Covered;
  HRGN Region = nullptr;
};

class TQuickPaintList : public TBufList {
 public:
  VCL_CREATE(TQuickPaintList)
  // [gui] An empty, not valid list (order-keeping entries).
  TQuickPaintList();
  // [gui] Clear, then the buffers go.
  ~TQuickPaintList() override;

  // The entries describe the current layout (0 or 1).
  std::int16_t Valid = 0;
  // While above 0 the list is not used for invalidation (it is still rebuilt
  // and used for painting).
  std::int16_t LockCount = 0;
  // The root's paintable region: its GetRgn_BaseClip less the rects of
  // children painting their own windows; null when it is the root's outside
  // rect. Owned.
  HRGN BaseClip = nullptr;

  // [gui] Entry Index, unchecked.
  TQuickPaintEntry& Entry(std::int32_t Index) const { return *static_cast<TQuickPaintEntry*>(Items[Index]); }
  // [gui] Deletes every entry's region and the BaseClip and empties the list;
  // the entry buffers stay for reuse.
  void Clear();
  // [gui] Appends an entry for the part of Rect that VisibleRgn still shows
  // (nothing when none); unless Flags hold PE_RootPainted or PE_NoCut, the
  // control's opaque rect (moved by Offset, within Rect) is then cut out of
  // VisibleRgn. TempRgn is a scratch region the call may overwrite.
  void AddEntry(TControl* Control, POINT Offset, const RECT& Rect, HRGN VisibleRgn, HRGN TempRgn, std::uint32_t Flags);
  // [gui] The visible part of Rect (owner coordinates) of the control's first
  // entry: UseRect with Rect clipped to the entry's box, Region with Rect set
  // to the region's bounding box, Covered (Rect emptied when the control has
  // no entry).
  TFoundRgn FindControlRgn(const TControl* Control, RECT& Rect) const;
  // [gui] Index of the control's first entry, -1 when none.
  std::int32_t IndexOfControl(const TControl* Control) const;
};

// ---------------------------------------------------------------------------
// The quick canvas.

class TQuickControlCanvasEx : public TControlCanvas {
 public:
  VCL_CREATE(TQuickControlCanvasEx)
  // [gui] Display metrics: the process's default ones.
  TQuickControlCanvasEx();
  // [gui] Frees the paint list.
  ~TQuickControlCanvasEx() override;

  // The back buffer during a paint pass is TCanvas::DIB.

  // [gui] The paint list, made on first read.
  TQuickPaintList* PaintList();
  // [gui] The paint list when one was made, else null.
  TQuickPaintList* ExistingPaintList() const { return FPaintList; }
  // Copy of the owner's quick flags, kept current by the owner's SetFlags.
  std::uint32_t Flags = 0;
  // The metrics the control draws with (not owned).
  TDispMetrics* DispMetrics = nullptr;
  // Bit 0: the control is painted in the overlay pass.
  std::uint8_t PaintMode = 0;

  // [gui] The platform's SetControl, then the control's quick flags.
  void BindControl(TControl* Control);

 private:
  TQuickPaintList* FPaintList = nullptr;
};

// [gui] The control's quick canvas, null when it has another canvas or none.
TQuickControlCanvasEx* QuickCanvasOf(const TControl* Control);
// [gui] The back buffer of the control's quick canvas; null without one.
TDIB* QuickCanvasDIB(const TControl* Control);
// [gui] Frees the control's canvas and puts a new quick canvas bound to it
// there; returns it.
TQuickControlCanvasEx* CreateQuickCanvas(TControl* Control);
// [gui] Frees the canvas's font, pen and brush handles (they come back on use).
void FreeCanvasResources(TCanvas* Canvas);

// [gui] Sets a control's quick flags the way its class does; controls without
// a quick flags word are left alone.
void SetQuickFlags(TControl* Control, std::uint32_t Flags);
// [gui] The quick canvas's copy of the flags; 0 without a quick canvas.
std::uint32_t GetQuickFlags(const TControl* Control);

// ---------------------------------------------------------------------------
// Roots.

// [gui] Makes the control a paint root (flags | 0x11) or not (flags without
// 0x10, the back buffer stays); both the old and the new root's lists are
// invalidated. Nothing when the flags do not change.
void SetPaintRoot(TControl* Control, bool Root);
// [gui] A quick canvas whose flags hold QF_PaintRoot.
bool IsPaintRoot(const TControl* Control);
// [gui] A quick canvas whose flags lack QF_PaintRoot: its root paints it.
bool IsRootPainted(const TControl* Control);
bool IsRootPaintedControl(const TControl* Control);
// [gui] The first paint root from the control up through its parents; the
// Left/Top of every control left behind is added to Offset (when given).
// When no root is found, the starting control is returned and Offset stays.
TControl* FindPaintRoot(TControl* Control, POINT* Offset = nullptr);
// [gui] Adds the control's Left/Top to Offset and searches from its parent;
// null (Offset unchanged) without parent.
TControl* FindParentPaintRoot(TControl* Control, POINT* Offset = nullptr);

// ---------------------------------------------------------------------------
// List state.

// [gui] Marks the list of the control's root (the control when none) as not
// valid, making the list when the root has a quick canvas without one.
void InvalidatePaintList(TControl* Control);
// [gui] The same from the control's parent; nothing without parent.
void InvalidateParentPaintList(TControl* Control);
// [gui] Raises (lowers) the root's LockCount and disables (enables) the
// control's alignment.
void LockPaintList(TControl* Control);
void UnlockPaintList(TControl* Control);
// [gui] Rebuilds the root's list when it exists and is not valid.
void EnsurePaintList(TControl* Root);
// [gui] False without a list or while locked; else rebuilds it when not
// valid and answers true.
bool IsPaintListUsable(TControl* Root);
// [gui] With a window handle: builds the root's list from the region of its
// GetRect_Outside.
void RebuildPaintList(TControl* Root);
// [gui] Builds the list of Control (a paint root or a root-painted windowed
// control): BaseClip is the root's (null: a root makes its own), VisibleRgn
// what still shows at this depth (cut as entries are added), Rect the area
// to list; all in Control's coordinates.
void BuildPaintList(TWinControl* Control, HRGN BaseClip, HRGN VisibleRgn, const RECT& Rect);
// [gui] Clips Rect (own coordinates) to the part of the control its root's
// list shows, when that list is usable and the control is not a root itself.
void ClipToVisibleRgn(TControl* Control, RECT& Rect);

// ---------------------------------------------------------------------------
// Invalidation (RedrawWindow with RDW_INVALIDATE | RDW_NOCHILDREN on the
// root's window; nothing while the root has no window or is hidden).

// [gui] The control's outside rect, in the root above its parent.
void InvalidateOutsideRect(TControl* Control);
// [gui] Moves a control's outside rect, kept in Field, to NewRect: the old
// area is repainted as it was, the parent's paint list is made again, then
// the new area is repainted. Nothing when the rect stays.
void ChangeOutsideRect(TControl* Control, RECT& Field, const RECT& NewRect);
// [gui] Rect (Parent's coordinates) of Child: exactly the visible region the
// root's list gives (nothing when the child is covered), else the rect.
void InvalidateChildRect(TWinControl* Parent, TControl* Child, const RECT& Rect);

// ---------------------------------------------------------------------------
// Painting.

// [gui] The compositor: the WM_PAINT handler of windowed quick custom
// controls and custom-frame forms. Message.WParam is a DC or 0,
// Message.LParam a TDIB* or 0: a DC and a DIB make a nested pass into that
// DIB within its clip rect (the DC being the DIB's); neither is a real
// WM_PAINT of the control's window.
void PaintRootWindow(TWinControl* Control, TMessage& Message);
// [gui] Paints one entry's control into its canvas DIB with the control's
// opacity (PE_* Flags).
void PaintControlBlended(TControl* Control, std::uint32_t Flags);
// [gui] Paints one quick control alone into Bitmap (which needs a device
// context) with its top-left at (X, Y), in a paint-copy pass. Nothing
// without a quick canvas.
void PaintControlTo(TControl* Control, TDIB* Bitmap, int X, int Y);
// [gui] Paints what the control's root shows in the control's area
// (background, the control, whatever overlaps it) into DIB so that the
// control's top-left lands at (X, Y), within DIB's clip rect. A memory-only
// DIB gets a device context first. Nothing without a root.
void PaintComposedTo(TControl* Control, TDIB* DIB, int X, int Y);

// [gui] The control's own painting on a DC (the platform's paint-window
// step, which painting on a given DC runs).
void PaintWindowOn(TWinControl* Control, HDC DC);
// [gui] A new region of the DC's clip region in logical coordinates relative
// to LogicalOrigin: the system region (screen coordinates, moved by the DC's
// origin) with UseSystemRgn, else the clip region; null when the DC has none.
HRGN GetDCClipRgn(HDC DC, POINT LogicalOrigin, bool UseSystemRgn);
// [gui] The rectangles of a region; empty for none (or a null region).
std::vector<RECT> GetRgnRects(HRGN Region);
// [gui] The painting of a QF_PerClipRect control: PaintOnce runs once per
// rectangle of DC's clip region (GetDCClipRgn at the origin), with Target's
// clip narrowed to the part of its current clip in that rectangle (parts
// that miss it are left out); once with the clip as it is when the DC has
// no clip region. Target's clip is left as the last run had it.
template <typename TPaintOnce>
void PaintPerClipRect(HDC DC, bool UseSystemRgn, TDIB* Target, TPaintOnce PaintOnce) {
  HRGN clip = GetDCClipRgn(DC, POINT{0, 0}, UseSystemRgn);
  const std::vector<RECT> rects = GetRgnRects(clip);
  if (clip) DeleteObject(clip);
  if (rects.empty()) {
    PaintOnce();
    return;
  }
  const RECT narrowed = Target->ClipRect;
  for (const RECT& r : rects)
    if (Target->SetClipToIntersection(r, narrowed, DIBClip_Renderer)) PaintOnce();
}

// ---------------------------------------------------------------------------
// Scrolling.

// Flags of ScrollControlRect.
constexpr int SCR_CarryUpdate = 1;    // carry the pending update region along
constexpr int SCR_Invalidate = 2;     // invalidate instead of scrolling
constexpr int SCR_NoVisibleClip = 4;  // do not clip Rect to the visible region

// [gui] Scrolls Rect (control coordinates) of a windowed control's pixels in
// its root's window by (DX, DY). Nothing without a window, for (0, 0), or
// when the control or its window is hidden; with SCR_CarryUpdate nothing
// either when all of Rect is pending anyway.
void ScrollControlRect(TControl* Control, RECT Rect, int DX, int DY, int Flags);
// [gui] Moves every child that may scroll (CanScrollControl) by (DX, DY):
// windowless ones and windowed ones without a window by their bounds, the
// windows in one deferred batch (SWPFlags, plus SWP_NOREDRAW for root-painted
// ones); then realigns and invalidates the paint list when any moved.
void MoveScrollableChildren(TWinControl* Control, int DX, int DY, UINT SWPFlags);
// [gui] Not NoScroll and Align = alNone.
bool CanScrollControl(const TControl* Control);
