// Device contexts: memory DCs and window DCs, their state, coordinate mapping
// and clipping.
#include <algorithm>

#include "win/gdi_internal.h"
#include "win/windowing.h"

using namespace zt::platform::gdi::detail;

namespace zt::platform::gdi::detail {

// Callers hold GdiLock, as the Locked lookups expect. A window DC gets a null bitmap because
// TargetOf draws it from Surface instead; fields not set here keep the DcState defaults.
DcState FreshDcState(bool Memory) {
  DcState S;
  S.Bitmap = Memory ? DefaultBitmapLocked() : nullptr;
  S.Brush = StockObjectLocked(WHITE_BRUSH);
  S.Pen = StockObjectLocked(BLACK_PEN);
  S.Palette = StockObjectLocked(DEFAULT_PALETTE);
  S.Font = StockObjectLocked(SYSTEM_FONT);
  return S;
}

// Resolves where a DC's pixels live, in a form where device point (0, 0) sits at Origin and row y
// at Origin + y * Stride. A target returned early, for a surface without bits or size or for a
// missing bitmap, stays as default-constructed, and callers test Valid() before using it.
Target TargetOf(DcObject& Dc) {
  Target T;
  if (Dc.IsWindow) {
    const SurfaceDesc& S = Dc.Surface;
    if (!S.Bits || S.Width <= 0 || S.Height <= 0) return T;
    T.BitCount = 32;
    T.Stride = S.Stride;
    // The cast to BYTE* comes first because Stride counts bytes; a pixel is 4 bytes wide. With
    // Origin (10, 20) the pointer moves 20 strides and 40 bytes into the surface.
    T.Origin = reinterpret_cast<BYTE*>(S.Bits) + static_cast<std::ptrdiff_t>(S.Origin.y) * S.Stride +
               static_cast<std::ptrdiff_t>(S.Origin.x) * 4;
    // Bounds are relative to the DC's origin, so they can start below zero. An 800x600 surface
    // with Origin (10, 20) gives {-10, -20, 790, 580}.
    T.Bounds = {-S.Origin.x, -S.Origin.y, S.Width - S.Origin.x, S.Height - S.Origin.y};
    return T;
  }
  BitmapObject* B = FindBitmap(Dc.State.Bitmap);
  if (!B) return T;
  T.BitCount = B->BitCount;
  T.Origin = B->Row(0);
  // A bottom-up bitmap gets a negative stride, so stepping to the next row moves backwards in
  // memory while y still grows downwards.
  T.Stride = B->TopDown ? B->RowBytes : -B->RowBytes;
  T.Bounds = {0, 0, B->Width, B->Height};
  T.ColorTable = &B->ColorTable;
  return T;
}

// Computes what drawing may touch, in device coordinates: the target bounds, cut by the system
// region and then by the application's clip. Nothing is cached, so a new bitmap, surface or clip
// counts from the next call. Without a valid target the result is empty.
Region EffectiveClip(DcObject& Dc) {
  Target T = TargetOf(Dc);
  if (!T.Valid()) return Region();
  Region R(T.Bounds);
  if (Dc.System) R = Region::Combine(R, *Dc.System, RGN_AND);
  if (Dc.State.Clip) R = Region::Combine(R, *Dc.State.Clip, RGN_AND);
  return R;
}

}  // namespace zt::platform::gdi::detail

namespace {

// The region that "no clip region" stands for when a clip call combines with it.
Region WholeSurface(DcObject& Dc) {
  Target T = TargetOf(Dc);
  RECT B = T.Valid() ? T.Bounds : RECT{0, 0, 0, 0};
  // The system region's box is joined in, so the result also covers parts of that region outside
  // the bounds. The extra area can't be drawn on, since EffectiveClip intersects with both again.
  if (Dc.System) {
    RECT S = Dc.System->Box();
    UnionRect(&B, &B, &S);
  }
  return Region(B);
}

int ClipKind(DcObject& Dc) { return EffectiveClip(Dc).Kind(); }

// Points a restored or reset state at live objects.
void Revalidate(DcState& S, bool Memory) {
  if (!FindBrush(S.Brush)) S.Brush = StockObjectLocked(WHITE_BRUSH);
  if (!FindPen(S.Pen)) S.Pen = StockObjectLocked(BLACK_PEN);
  if (!Find<PaletteObject>(S.Palette, Kind::Palette)) S.Palette = StockObjectLocked(DEFAULT_PALETTE);
  if (!FindFont(S.Font)) S.Font = StockObjectLocked(SYSTEM_FONT);
  if (!Memory) {
    S.Bitmap = nullptr;
    return;
  }
  if (!FindBitmap(S.Bitmap)) S.Bitmap = DefaultBitmapLocked();
}

// Installs a whole state for RestoreDC and ResetWindowDC while keeping each bitmap's SelectedInto
// in step with the DC that holds it. S is taken by value because Revalidate and the bitmap check
// below may change it.
void SwapInState(HDC Handle, DcObject& Dc, DcState S) {
  bool Memory = !Dc.IsWindow;
  Revalidate(S, Memory);
  if (Memory && S.Bitmap != Dc.State.Bitmap) {
    BitmapObject* New = FindBitmap(S.Bitmap);
    if (New && !New->Stock && New->SelectedInto && New->SelectedInto != Handle) {
      S.Bitmap = DefaultBitmapLocked();  // meanwhile selected into another DC
      New = FindBitmap(S.Bitmap);
    }
    // The outgoing bitmap is released so that another DC can select it. Stock bitmaps are skipped
    // here and below because they have no single owner and may sit in many DCs at once.
    if (BitmapObject* Old = FindBitmap(Dc.State.Bitmap); Old && !Old->Stock) Old->SelectedInto = nullptr;
    if (New && !New->Stock) New->SelectedInto = Handle;
  }
  Dc.State = std::move(S);
}

// Runs Fn on the DC with GdiLock held, or returns Fail when the handle is not a live DC. The type
// of Fail is taken from Fn's result, so a plain 0 or FALSE converts to whatever the lambda
// returns.
template <class F>
auto WithDc(HDC hdc, F&& Fn, decltype(Fn(std::declval<DcObject&>())) Fail) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  return D ? Fn(*D) : Fail;
}

}  // namespace

HDC CreateCompatibleDC(HDC hdc) {
  std::lock_guard Lock(GdiLock());
  // A null handle is accepted, but a non-null one must be a live DC. It is only checked: the new
  // DC takes no state from it.
  if (hdc && !FindDc(hdc)) return nullptr;
  auto D = std::make_unique<DcObject>();
  D->State = FreshDcState(true);
  return static_cast<HDC>(AddObject(std::move(D)));
}

BOOL DeleteDC(HDC hdc) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D) return FALSE;
  // Clears the owner mark before the DC goes away; otherwise SelectObject would keep refusing this
  // bitmap for other DCs. This must precede RemoveObject, since D is not usable afterwards.
  if (BitmapObject* B = FindBitmap(D->State.Bitmap); B && !B->Stock) B->SelectedInto = nullptr;
  RemoveObject(hdc);
  return TRUE;
}

// Selects by the object's own kind and returns the handle it replaces, which the caller can select
// again later. For a region there is no previous handle, so the result is the clip's complexity
// cast to a handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  Object* O = FindObject(h);
  if (!D || !O) return nullptr;
  DcState& S = D->State;
  HGDIOBJ Old = nullptr;
  switch (O->Type) {
    case Kind::Bitmap: {
      auto* B = static_cast<BitmapObject*>(O);
      if (D->IsWindow) return nullptr;
      // A non-stock bitmap can be in one DC at a time. Selecting it again into the same DC is
      // allowed.
      if (!B->Stock && B->SelectedInto && B->SelectedInto != hdc) return nullptr;
      Old = S.Bitmap;
      // The old bitmap is released before the new one is marked. When both are the same bitmap,
      // the reverse order would leave it selected but without an owner.
      if (BitmapObject* P = FindBitmap(Old); P && !P->Stock) P->SelectedInto = nullptr;
      if (!B->Stock) B->SelectedInto = hdc;
      S.Bitmap = h;
      return Old;
    }
    case Kind::Brush:
      Old = S.Brush;
      S.Brush = h;
      return Old;
    case Kind::Pen:
      Old = S.Pen;
      S.Pen = h;
      return Old;
    case Kind::Font:
      Old = S.Font;
      S.Font = h;
      return Old;
    case Kind::Region:
      // The DC stores the region's value, not its handle, so later changes to the region object do
      // not affect the clip.
      S.Clip = static_cast<RegionObject*>(O)->Rgn;
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(ClipKind(*D)));
    default: return nullptr;  // palettes go through SelectPalette; DCs are not objects to select
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  return WithDc(
      hdc,
      [&](DcObject& D) -> HGDIOBJ {
        switch (type) {
          case OBJ_BITMAP: return D.State.Bitmap;
          case OBJ_BRUSH: return D.State.Brush;
          case OBJ_PEN: return D.State.Pen;
          case OBJ_PAL: return D.State.Palette;
          case OBJ_FONT: return D.State.Font;
          default: return nullptr;
        }
      },
      static_cast<HGDIOBJ>(nullptr));
}

int SaveDC(HDC hdc) {
  return WithDc(
      hdc,
      [](DcObject& D) {
        // The full state is copied, and the new depth is returned. That depth is the 1-based level
        // RestoreDC takes; 0 is left to mean failure.
        D.Saved.push_back(D.State);
        return static_cast<int>(D.Saved.size());
      },
      0);
}

BOOL RestoreDC(HDC hdc, int n) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D || n == 0) return FALSE;
  int Count = static_cast<int>(D->Saved.size());
  // A positive n names a level directly, and a negative one counts back from the newest. With
  // three saved states, -1 gives 3 + -1 + 1 = 3 and -3 gives level 1.
  int Level = n > 0 ? n : Count + n + 1;
  if (Level < 1 || Level > Count) return FALSE;
  // Copied out first because the resize destroys this entry along with the newer ones. Restoring
  // level 1 of 3 therefore leaves nothing saved.
  DcState S = D->Saved[static_cast<std::size_t>(Level - 1)];
  D->Saved.resize(static_cast<std::size_t>(Level - 1));
  SwapInState(hdc, *D, std::move(S));
  return TRUE;
}

// Generates a setter that returns the previous value and its matching getter. Both return Fail for
// a bad DC; the values themselves are not checked.
#define ZT_DC_FIELD(Set, Get, Type, Field, Fail)                                   \
  Type Set(HDC hdc, Type v) {                                                      \
    return WithDc(                                                                 \
        hdc,                                                                       \
        [&](DcObject& D) {                                                         \
          Type Old = D.State.Field;                                                \
          D.State.Field = v;                                                       \
          return Old;                                                              \
        },                                                                         \
        static_cast<Type>(Fail));                                                  \
  }                                                                                \
  Type Get(HDC hdc) {                                                              \
    return WithDc(                                                                 \
        hdc, [&](DcObject& D) { return D.State.Field; }, static_cast<Type>(Fail)); \
  }

ZT_DC_FIELD(SetBkColor, GetBkColor, COLORREF, BkColor, CLR_INVALID)
ZT_DC_FIELD(SetTextColor, GetTextColor, COLORREF, TextColor, CLR_INVALID)
ZT_DC_FIELD(SetDCBrushColor, GetDCBrushColor, COLORREF, DcBrushColor, CLR_INVALID)
ZT_DC_FIELD(SetDCPenColor, GetDCPenColor, COLORREF, DcPenColor, CLR_INVALID)
#undef ZT_DC_FIELD

int SetBkMode(HDC hdc, int mode) {
  // Checked before the DC lookup. Neither valid mode is 0, so a return of 0 clearly means failure.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return WithDc(
      hdc,
      [&](DcObject& D) {
        int Old = D.State.BkMode;
        D.State.BkMode = mode;
        return Old;
      },
      0);
}
int GetBkMode(HDC hdc) {
  return WithDc(
      hdc, [](DcObject& D) { return D.State.BkMode; }, 0);
}

int SetStretchBltMode(HDC hdc, int mode) {
  // The stretch modes are consecutive constants from BLACKONWHITE to HALFTONE, so a range check
  // covers them.
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return WithDc(
      hdc,
      [&](DcObject& D) {
        int Old = D.State.StretchMode;
        D.State.StretchMode = mode;
        return Old;
      },
      0);
}
int GetStretchBltMode(HDC hdc) {
  return WithDc(
      hdc, [](DcObject& D) { return D.State.StretchMode; }, 0);
}

namespace {

// Shared body of the origin setters; Field picks which point of the state to change. A relative
// call adds to the current value: (5, 5) offset by (3, -2) becomes (8, 3). Old may be null, and it
// is left unwritten when the DC is bad.
BOOL SetPoint(HDC hdc, POINT DcState::*Field, int x, int y, POINT* Old, bool Relative) {
  return WithDc(
      hdc,
      [&](DcObject& D) -> BOOL {
        POINT& P = D.State.*Field;
        if (Old) *Old = P;
        P = Relative ? POINT{P.x + x, P.y + y} : POINT{x, y};
        return TRUE;
      },
      FALSE);
}

BOOL GetPoint(HDC hdc, POINT DcState::*Field, POINT* Out) {
  if (!Out) return FALSE;
  return WithDc(
      hdc,
      [&](DcObject& D) -> BOOL {
        *Out = D.State.*Field;
        return TRUE;
      },
      FALSE);
}

}  // namespace

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* p) { return SetPoint(hdc, &DcState::WindowOrg, x, y, p, false); }
BOOL GetWindowOrgEx(HDC hdc, POINT* p) { return GetPoint(hdc, &DcState::WindowOrg, p); }
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, POINT* p) { return SetPoint(hdc, &DcState::WindowOrg, x, y, p, true); }
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* p) { return SetPoint(hdc, &DcState::ViewportOrg, x, y, p, false); }
BOOL GetViewportOrgEx(HDC hdc, POINT* p) { return GetPoint(hdc, &DcState::ViewportOrg, p); }
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, POINT* p) {
  return SetPoint(hdc, &DcState::ViewportOrg, x, y, p, true);
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* p) { return SetPoint(hdc, &DcState::BrushOrg, x, y, p, false); }
BOOL GetCurrentPositionEx(HDC hdc, POINT* p) { return GetPoint(hdc, &DcState::Position, p); }

BOOL LPtoDP(HDC hdc, POINT* pts, int c) {
  // A count of zero is valid even with a null array; the call then succeeds for any live DC.
  if (c < 0 || (c > 0 && !pts)) return FALSE;
  return WithDc(
      hdc,
      [&](DcObject& D) -> BOOL {
        for (int i = 0; i < c; ++i) pts[i] = ToDevice(D.State, pts[i].x, pts[i].y);
        return TRUE;
      },
      FALSE);
}

// Mapping is a pure shift with no scaling: add the window origin, subtract the viewport origin.
// With window origin (100, 0) and viewport origin (10, 10), device (15, 12) becomes logical (105,
// 2).
BOOL DPtoLP(HDC hdc, POINT* pts, int c) {
  if (c < 0 || (c > 0 && !pts)) return FALSE;
  return WithDc(
      hdc,
      [&](DcObject& D) -> BOOL {
        const DcState& S = D.State;
        for (int i = 0; i < c; ++i)
          pts[i] = {pts[i].x + S.WindowOrg.x - S.ViewportOrg.x, pts[i].y + S.WindowOrg.y - S.ViewportOrg.y};
        return TRUE;
      },
      FALSE);
}

BOOL GetDCOrgEx(HDC hdc, POINT* p) {
  if (!p) return FALSE;
  return WithDc(
      hdc,
      [&](DcObject& D) -> BOOL {
        *p = D.IsWindow ? D.Surface.ScreenOrigin : POINT{0, 0};
        return TRUE;
      },
      FALSE);
}

// Combines a region, taken as device coordinates without mapping, into the DC's clip. The result
// is the complexity of the effective clip, so it also reflects the target bounds and system
// region.
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D || mode < RGN_MIN || mode > RGN_MAX) return ERROR;
  if (!hrgn) {
    // A null region removes the clip and makes sense only as a copy; the combining modes need a
    // real region.
    if (mode != RGN_COPY) return ERROR;
    D->State.Clip.reset();
    return ClipKind(*D);
  }
  RegionObject* R = FindRegion(hrgn);
  if (!R) return ERROR;
  if (mode == RGN_COPY) {
    D->State.Clip = R->Rgn;
  } else {
    // With no clip set, the combination starts from the whole surface. Starting from an empty
    // region would make RGN_AND and RGN_DIFF yield nothing.
    Region Current = D->State.Clip ? *D->State.Clip : WholeSurface(*D);
    D->State.Clip = Region::Combine(Current, R->Rgn, mode);
  }
  return ClipKind(*D);
}

int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

namespace {

// Unlike ExtSelectClipRgn this takes logical coordinates, so the rectangle is ordered and mapped
// first. With a 100x100 bitmap, no clip and zero origins, excluding (0, 0, 100, 40) leaves (0, 40,
// 100, 100).
int ClipWithRect(HDC hdc, int l, int t, int r, int b, int Mode) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D) return ERROR;
  RECT Dev = ToDevice(D->State, Normalized(l, t, r, b));
  Region Current = D->State.Clip ? *D->State.Clip : WholeSurface(*D);
  D->State.Clip = Region::Combine(Current, Region(Dev), Mode);
  return ClipKind(*D);
}

}  // namespace

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) { return ClipWithRect(hdc, l, t, r, b, RGN_AND); }
int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) { return ClipWithRect(hdc, l, t, r, b, RGN_DIFF); }

int OffsetClipRgn(HDC hdc, int x, int y) {
  return WithDc(
      hdc,
      [&](DcObject& D) {
        // The offset is in device units. Without a clip there is nothing to move, and the call
        // just reports the current complexity.
        if (D.State.Clip) D.State.Clip->Offset(x, y);
        return ClipKind(D);
      },
      ERROR);
}

int GetClipBox(HDC hdc, RECT* r) {
  if (!r) return ERROR;
  return WithDc(
      hdc,
      [&](DcObject& D) {
        Region E = EffectiveClip(D);
        RECT B = E.Box();
        const DcState& S = D.State;
        // The clip is held in device coordinates but callers expect logical ones, so the box is
        // shifted the same way as in DPtoLP. An empty box is returned unshifted.
        if (!E.Empty()) OffsetRect(&B, S.WindowOrg.x - S.ViewportOrg.x, S.WindowOrg.y - S.ViewportOrg.y);
        *r = B;
        return E.Kind();
      },
      ERROR);
}

// Returns 1 after copying the clip into the caller's region, 0 when no clip is set and -1 for a
// bad handle. The region is written only in the first case.
int GetClipRgn(HDC hdc, HRGN hrgn) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  RegionObject* R = FindRegion(hrgn);
  if (!D || !R) return -1;
  if (!D->State.Clip) return 0;
  R->Rgn = *D->State.Clip;
  return 1;
}

int GetRandomRgn(HDC hdc, HRGN hrgn, INT i) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  RegionObject* R = FindRegion(hrgn);
  if (!D || !R) return -1;
  switch (i) {
    case SYSRGN: {
      Target T = TargetOf(*D);
      Region S = T.Valid() ? Region(T.Bounds) : Region();
      if (D->System) S = Region::Combine(S, *D->System, RGN_AND);
      // The system region is reported in screen coordinates for window DCs, hence the shift by the
      // surface's screen position. Memory DCs have no place on screen and stay unshifted.
      if (D->IsWindow) S.Offset(D->Surface.ScreenOrigin.x, D->Surface.ScreenOrigin.y);
      R->Rgn = std::move(S);
      return 1;
    }
    case CLIPRGN:
    // No meta region is kept, so the API region equals the application's clip. Both are returned
    // in device coordinates.
    case APIRGN:
      if (!D->State.Clip) return 0;
      R->Rgn = *D->State.Clip;
      return 1;
    case METARGN: return 0;
    default: return -1;
  }
}

BOOL PtVisible(HDC hdc, int x, int y) {
  return WithDc(
      hdc,
      [&](DcObject& D) -> BOOL {
        // The clip is in device coordinates, so the logical point has to be mapped before the
        // test.
        POINT P = ToDevice(D.State, x, y);
        return EffectiveClip(D).Contains(P.x, P.y);
      },
      FALSE);
}

BOOL RectVisible(HDC hdc, const RECT* r) {
  if (!r) return FALSE;
  return WithDc(
      hdc,
      [&](DcObject& D) -> BOOL {
        RECT Dev = ToDevice(D.State, Normalized(*r));
        return EffectiveClip(D).Intersects(Dev);
      },
      FALSE);
}

namespace {
// The system density: the primary monitor's (96 when it reports none).
int SystemPixelsPerInch() {
  const UINT dpi = zt::platform::MonitorDpi(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
  return dpi > 0 ? static_cast<int>(dpi) : 96;
}
}  // namespace

int GetDeviceCaps(HDC hdc, int index) {
  // Queried before WithDc takes GdiLock, which keeps the monitor lookup outside the lock.
  const int ppi = SystemPixelsPerInch();
  return WithDc(
      hdc,
      [&](DcObject& D) {
        Target T = TargetOf(D);
        switch (index) {
          // The size is that of the DC's current target, so a memory DC reports its selected
          // bitmap rather than the screen.
          case HORZRES: return T.Valid() ? static_cast<int>(T.Bounds.right - T.Bounds.left) : 0;
          case VERTRES: return T.Valid() ? static_cast<int>(T.Bounds.bottom - T.Bounds.top) : 0;
          case BITSPIXEL: return 32;
          case PLANES: return 1;
          case NUMCOLORS: return -1;
          case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
          case LOGPIXELSX:
          case LOGPIXELSY: return ppi;
          default: return 0;
        }
      },
      0);
}

BOOL GdiFlush() { return TRUE; }

// ---------------------------------------------------------------------------
// Window DCs

namespace zt::platform::gdi {

namespace {

// Replaces the surface and system region but leaves State alone, so selected objects, origins and
// clip survive a surface change. The visible region is copied into System and its handle dropped,
// so the DC does not depend on the caller keeping it.
void ApplySurface(DcObject& D, const SurfaceDesc& Surface) {
  D.Surface = Surface;
  D.Surface.Visible = nullptr;
  D.System.reset();
  if (Surface.Visible)
    if (RegionObject* R = FindRegion(Surface.Visible)) D.System = R->Rgn;
}

}  // namespace

// The descriptor is copied but its Bits pointer is not followed by a pixel copy. The pixels must
// stay valid while the DC draws on them, or be replaced through SetWindowDCSurface.
HDC CreateWindowDC(HWND Window, const SurfaceDesc& Surface) {
  std::lock_guard Lock(GdiLock());
  auto D = std::make_unique<DcObject>();
  D->IsWindow = true;
  D->Window = Window;
  D->State = FreshDcState(false);
  ApplySurface(*D, Surface);
  return static_cast<HDC>(AddObject(std::move(D)));
}

BOOL SetWindowDCSurface(HDC hdc, const SurfaceDesc& Surface) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D || !D->IsWindow) return FALSE;
  ApplySurface(*D, Surface);
  return TRUE;
}

// Changes the visible region without touching the surface. A null handle removes the system clip,
// leaving the surface bounds and the application's clip in force.
BOOL SetWindowDCSystemRegion(HDC hdc, HRGN Visible) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D || !D->IsWindow) return FALSE;
  D->System.reset();
  if (Visible) {
    RegionObject* R = FindRegion(Visible);
    if (!R) return FALSE;
    D->System = R->Rgn;
  }
  return TRUE;
}

// Returns the DC to its initial state and drops saved levels, while its surface and system region
// stay. Going through SwapInState also releases a bitmap selected into a memory DC.
BOOL ResetWindowDC(HDC hdc) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D) return FALSE;
  D->Saved.clear();
  SwapInState(hdc, *D, FreshDcState(!D->IsWindow));
  return TRUE;
}

HWND WindowOfDC(HDC hdc) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  return D && D->IsWindow ? D->Window : nullptr;
}

// Rejects memory DCs, then hands over to DeleteDC. The inner scope ends the lock first because
// DeleteDC takes it itself.
BOOL DestroyWindowDC(HDC hdc) {
  {
    std::lock_guard Lock(GdiLock());
    DcObject* D = FindDc(hdc);
    if (!D || !D->IsWindow) return FALSE;
  }
  return DeleteDC(hdc);
}

// Exposes the target's raw pixels, leaving Out untouched on failure. The lock is released on
// return, so the view is usable only while the surface or bitmap stays in place. Stride is
// negative for bottom-up bitmaps.
bool GetSurfaceView(HDC hdc, SurfaceView& Out) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D) return false;
  Target T = TargetOf(*D);
  if (!T.Valid() || (T.BitCount != 32 && T.BitCount != 24)) return false;
  Out = SurfaceView{};
  Out.BitCount = T.BitCount;
  Out.Stride = T.Stride;
  // Bits starts at the DC's origin, so the size is what remains to the right and below it: an
  // 800-wide surface with Origin.x 10 gives 790.
  Out.Width = T.Bounds.right;
  Out.Height = T.Bounds.bottom;
  if (T.BitCount == 32)
    Out.Bits = reinterpret_cast<std::uint32_t*>(T.Origin);
  else
    Out.Bits24 = T.Origin;
  return true;
}

}  // namespace zt::platform::gdi
