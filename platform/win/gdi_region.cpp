// Rectangle helpers and exact banded regions.
#include <algorithm>
#include <cstring>

#include "win/gdi_internal.h"

using namespace zt::platform::gdi::detail;

namespace zt::platform::gdi::detail {
namespace {

// Decides for one cell of the plane whether it belongs to the result, given membership in each
// operand. With both flags false every mode yields false, which Region::Combine relies on when it
// skips slices that neither operand covers.
bool In(int Mode, bool A, bool B) {
  switch (Mode) {
    case RGN_AND: return A && B;
    case RGN_OR: return A || B;
    case RGN_XOR: return A != B;
    case RGN_DIFF: return A && !B;
    default: return A;
  }
}

// Spans of a band list at the band covering Y, advancing a cursor.
const std::vector<int>* SpansAt(const std::vector<Band>& Bands, std::size_t& Cursor, int Y) {
  while (Cursor < Bands.size() && Bands[Cursor].Bottom <= Y) ++Cursor;
  // Bottom is exclusive, so bands 0-10 and 10-20 queried at Y = 10 give the second. A gap between
  // bands gives null. The cursor never moves back, so callers must query Y in ascending order.
  if (Cursor < Bands.size() && Bands[Cursor].Top <= Y) return &Bands[Cursor].Xs;
  return nullptr;
}

// Sweeps the boundaries of both lists from left to right and emits one only where membership in
// the result flips. With A = {0, 10}, B = {5, 15} and RGN_DIFF, the stops are 0, 5, 10, 15: X = 0
// opens a span, X = 5 closes it, and the result is {0, 5}. A null list counts as no spans.
std::vector<int> CombineSpans(const std::vector<int>* A, const std::vector<int>* B, int Mode) {
  static const std::vector<int> None;
  const std::vector<int>& a = A ? *A : None;
  const std::vector<int>& b = B ? *B : None;
  std::vector<int> Xs;
  Xs.reserve(a.size() + b.size());
  std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(Xs));
  // Each coordinate must be visited once, since the counters below consume all boundaries up to X
  // in one go.
  Xs.erase(std::unique(Xs.begin(), Xs.end()), Xs.end());
  std::vector<int> Out;
  std::size_t ia = 0, ib = 0;
  bool Open = false;
  for (std::size_t i = 0; i + 1 < Xs.size(); ++i) {
    int X = Xs[i];
    while (ia < a.size() && a[ia] <= X) ++ia;
    while (ib < b.size() && b[ib] <= X) ++ib;
    // An odd count of boundaries at or before X means X lies inside a span.
    bool InA = (ia & 1) != 0, InB = (ib & 1) != 0;
    bool Inside = In(Mode, InA, InB);
    if (Inside && !Open) {
      Out.push_back(X);
      Open = true;
    } else if (!Inside && Open) {
      Out.push_back(X);
      Open = false;
    }
  }
  // The loop stops before the last boundary because nothing lies to its right, so a span still
  // open ends there. RGN_OR on {0, 10} and {5, 15} closes at 15 this way.
  if (Open) Out.push_back(Xs.back());
  return Out;
}

// Keeps the band list minimal: empty bands are dropped, and a band that touches the previous one
// with identical spans extends it, so 0-10 and 10-20 become 0-20. Bands must arrive from top to
// bottom.
void AppendBand(std::vector<Band>& Bands, int Top, int Bottom, std::vector<int>&& Xs) {
  if (Xs.empty() || Top >= Bottom) return;
  if (!Bands.empty() && Bands.back().Bottom == Top && Bands.back().Xs == Xs) {
    Bands.back().Bottom = Bottom;
    return;
  }
  Bands.push_back(Band{Top, Bottom, std::move(Xs)});
}

}  // namespace

Region::Region(const RECT& R) {
  // An empty or inverted rectangle leaves the region without bands, which is how the empty region
  // is represented.
  if (R.right > R.left && R.bottom > R.top) Bands.push_back(Band{R.top, R.bottom, {R.left, R.right}});
}

int Region::Kind() const {
  if (Bands.empty()) return NULLREGION;
  // One band with one left/right pair is a plain rectangle. This test works on combined regions
  // because AppendBand fuses equal neighbours.
  return Bands.size() == 1 && Bands[0].Xs.size() == 2 ? SIMPLEREGION : COMPLEXREGION;
}

RECT Region::Box() const {
  if (Bands.empty()) return {0, 0, 0, 0};
  RECT R{Bands.front().Xs.front(), Bands.front().Top, Bands.front().Xs.back(), Bands.back().Bottom};
  for (const Band& B : Bands) {
    // Bands are ordered vertically, so first and last give top and bottom, but any band may reach
    // furthest left or right.
    R.left = std::min(R.left, B.Xs.front());
    R.right = std::max(R.right, B.Xs.back());
  }
  return R;
}

bool Region::Contains(int X, int Y) const {
  for (const Band& B : Bands) {
    // Bands are sorted, so once Y lies above one it lies above all later ones too.
    if (Y < B.Top) return false;
    if (Y >= B.Bottom) continue;
    for (std::size_t i = 0; i < B.Xs.size(); i += 2)
      if (X >= B.Xs[i] && X < B.Xs[i + 1]) return true;
    // Bands do not overlap, so no later band can contain this Y.
    return false;
  }
  return false;
}

bool Region::Intersects(const RECT& R) const {
  if (R.right <= R.left || R.bottom <= R.top) return false;
  for (const Band& B : Bands) {
    if (B.Bottom <= R.top) continue;
    if (B.Top >= R.bottom) return false;
    // Strict comparisons mean that touching edges do not count: a span 0-10 misses a rectangle
    // starting at X = 10.
    for (std::size_t i = 0; i < B.Xs.size(); i += 2)
      if (B.Xs[i] < R.right && B.Xs[i + 1] > R.left) return true;
  }
  return false;
}

// Shifting every edge equally preserves band order and span widths, so nothing needs merging
// again.
void Region::Offset(int Dx, int Dy) {
  for (Band& B : Bands) {
    B.Top += Dy;
    B.Bottom += Dy;
    for (int& X : B.Xs) X += Dx;
  }
}

std::vector<RECT> Region::Rects() const {
  std::vector<RECT> Out;
  for (const Band& B : Bands)
    for (std::size_t i = 0; i < B.Xs.size(); i += 2) Out.push_back({B.Xs[i], B.Top, B.Xs[i + 1], B.Bottom});
  return Out;
}

// Cuts the plane into horizontal slices at every band edge of either operand, so spans are
// constant within a slice. Bands 0-10 and 5-15 give slices 0-5, 5-10 and 10-15, each combined
// separately and then appended.
Region Region::Combine(const Region& A, const Region& B, int Mode) {
  std::vector<int> Ys;
  for (const Band& X : A.Bands) Ys.insert(Ys.end(), {X.Top, X.Bottom});
  for (const Band& X : B.Bands) Ys.insert(Ys.end(), {X.Top, X.Bottom});
  std::sort(Ys.begin(), Ys.end());
  Ys.erase(std::unique(Ys.begin(), Ys.end()), Ys.end());
  Region Out;
  std::size_t ca = 0, cb = 0;
  for (std::size_t i = 0; i + 1 < Ys.size(); ++i) {
    const std::vector<int>* Sa = SpansAt(A.Bands, ca, Ys[i]);
    const std::vector<int>* Sb = SpansAt(B.Bands, cb, Ys[i]);
    if (!Sa && !Sb) continue;
    AppendBand(Out.Bands, Ys[i], Ys[i + 1], CombineSpans(Sa, Sb, Mode));
  }
  return Out;
}

Region Region::FromRects(const RECT* Rects, std::size_t Count) {
  // Union by halves keeps the work near n log n for long lists.
  if (Count == 0) return Region();
  if (Count == 1) {
    RECT R = Rects[0];
    if (R.left > R.right) std::swap(R.left, R.right);
    if (R.top > R.bottom) std::swap(R.top, R.bottom);
    return Region(R);
  }
  // Count is at least 2 here, so both halves are non-empty and the recursion ends; 5 splits into 2
  // and 3.
  std::size_t Half = Count / 2;
  return Combine(FromRects(Rects, Half), FromRects(Rects + Half, Count - Half), RGN_OR);
}

}  // namespace zt::platform::gdi::detail

// ---------------------------------------------------------------------------
// Rectangles

BOOL SetRect(RECT* r, int l, int t, int rt, int b) {
  if (!r) return FALSE;
  *r = {l, t, rt, b};
  return TRUE;
}
BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(RECT* d, const RECT* s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// A null pointer counts as empty, as does any rectangle with zero or negative width or height.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// Left and top edges are inside, right and bottom edges are outside.
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
BOOL IntersectRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // Built in a local first, so the destination may be the same rectangle as a source.
  RECT R{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&R)) {
    *d = {0, 0, 0, 0};
    return FALSE;
  }
  *d = R;
  return TRUE;
}
BOOL UnionRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // Empty inputs are set aside so that their coordinates cannot stretch the union.
  bool Ea = IsRectEmpty(a), Eb = IsRectEmpty(b);
  if (Ea && Eb) {
    *d = {0, 0, 0, 0};
    return FALSE;
  }
  if (Ea) {
    *d = *b;
    return TRUE;
  }
  if (Eb) {
    *d = *a;
    return TRUE;
  }
  *d = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
        std::max(a->bottom, b->bottom)};
  return TRUE;
}
BOOL SubtractRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  RECT R = *a;
  RECT I;
  if (IntersectRect(&I, a, b)) {
    // Only a cut that leaves a rectangle changes the result.
    if (I.top == R.top && I.bottom == R.bottom) {
      // Subtracting 6-20 from 0-10 at full height leaves 0-6. A full cover moves left up to right,
      // giving an empty result and FALSE below. A strip through the middle matches neither side
      // and leaves the rectangle whole.
      if (I.left == R.left)
        R.left = std::min(I.right, R.right);
      else if (I.right == R.right)
        R.right = I.left;
    } else if (I.left == R.left && I.right == R.right) {
      if (I.top == R.top)
        R.top = std::min(I.bottom, R.bottom);
      else if (I.bottom == R.bottom)
        R.bottom = I.top;
    }
  }
  if (IsRectEmpty(&R)) {
    *d = {0, 0, 0, 0};
    return FALSE;
  }
  *d = R;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Region calls

namespace {

// Hands ownership of the new object to AddObject. Both callers hold the GDI lock when they call
// this.
HRGN NewRegion(Region R) {
  auto Obj = std::make_unique<RegionObject>();
  Obj->Rgn = std::move(R);
  return static_cast<HRGN>(AddObject(std::move(Obj)));
}

}  // namespace

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
  std::lock_guard Lock(GdiLock());
  return NewRegion(Region(Normalized(x1, y1, x2, y2)));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
  if (!r) return nullptr;
  // No lock is taken here because CreateRectRgn takes it.
  return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

BOOL SetRectRgn(HRGN h, int l, int t, int r, int b) {
  std::lock_guard Lock(GdiLock());
  RegionObject* R = FindRegion(h);
  if (!R) return FALSE;
  R->Rgn = Region(Normalized(l, t, r, b));
  return TRUE;
}

int CombineRgn(HRGN Dst, HRGN Src1, HRGN Src2, int Mode) {
  std::lock_guard Lock(GdiLock());
  RegionObject* D = FindRegion(Dst);
  RegionObject* A = FindRegion(Src1);
  if (!D || !A || Mode < RGN_MIN || Mode > RGN_MAX) return ERROR;
  // Copy uses only the first source, so Src2 is not looked up and may be any value.
  if (Mode == RGN_COPY) {
    D->Rgn = A->Rgn;
    return D->Rgn.Kind();
  }
  RegionObject* B = FindRegion(Src2);
  if (!B) return ERROR;
  // Combine builds a separate region before the assignment, so Dst may also be one of the sources.
  D->Rgn = Region::Combine(A->Rgn, B->Rgn, Mode);
  return D->Rgn.Kind();
}

int OffsetRgn(HRGN h, int x, int y) {
  std::lock_guard Lock(GdiLock());
  RegionObject* R = FindRegion(h);
  if (!R) return ERROR;
  R->Rgn.Offset(x, y);
  return R->Rgn.Kind();
}

int GetRgnBox(HRGN h, RECT* r) {
  std::lock_guard Lock(GdiLock());
  RegionObject* R = FindRegion(h);
  if (!R || !r) return ERROR;
  *r = R->Rgn.Box();
  return R->Rgn.Kind();
}

BOOL PtInRegion(HRGN h, int x, int y) {
  std::lock_guard Lock(GdiLock());
  RegionObject* R = FindRegion(h);
  return R && R->Rgn.Contains(x, y);
}

BOOL RectInRegion(HRGN h, const RECT* r) {
  std::lock_guard Lock(GdiLock());
  RegionObject* R = FindRegion(h);
  if (!R || !r) return FALSE;
  return R->Rgn.Intersects(Normalized(*r));
}

BOOL EqualRgn(HRGN a, HRGN b) {
  std::lock_guard Lock(GdiLock());
  RegionObject* A = FindRegion(a);
  RegionObject* B = FindRegion(b);
  if (!A || !B) return ERROR;
  return A->Rgn == B->Rgn;
}

DWORD GetRegionData(HRGN h, DWORD nCount, RGNDATA* Data) {
  std::lock_guard Lock(GdiLock());
  RegionObject* R = FindRegion(h);
  if (!R) return 0;
  std::vector<RECT> Rects = R->Rgn.Rects();
  DWORD Bytes = static_cast<DWORD>(Rects.size() * sizeof(RECT));
  DWORD Needed = static_cast<DWORD>(sizeof(RGNDATAHEADER)) + Bytes;
  // A null or too small buffer is left untouched and the required size is returned, so callers can
  // ask first and allocate afterwards. With a 32-byte header and 16-byte RECTs, three rectangles
  // need 80 bytes.
  if (!Data || nCount < Needed) return Needed;
  Data->rdh.dwSize = sizeof(RGNDATAHEADER);
  Data->rdh.iType = RDH_RECTANGLES;
  Data->rdh.nCount = static_cast<DWORD>(Rects.size());
  Data->rdh.nRgnSize = Bytes;
  Data->rdh.rcBound = R->Rgn.Box();
  if (Bytes) std::memcpy(Data->Buffer, Rects.data(), Bytes);
  return Needed;
}

HRGN ExtCreateRegion(const XFORM* Xf, DWORD nCount, const RGNDATA* Data) {
  if (Xf || !Data || nCount < sizeof(RGNDATAHEADER)) return nullptr;
  const RGNDATAHEADER& H = Data->rdh;
  if (H.dwSize < sizeof(RGNDATAHEADER) || H.iType != RDH_RECTANGLES) return nullptr;
  // The rectangle list must lie inside the bytes the caller vouched for.
  std::uint64_t Need = static_cast<std::uint64_t>(H.dwSize) + static_cast<std::uint64_t>(H.nCount) * sizeof(RECT);
  // The sum is computed in 64 bits because a large nCount times the RECT size could wrap in 32
  // bits and pass this test. It must precede the allocation and copy below, which depend on
  // nCount.
  if (Need > nCount) return nullptr;
  std::vector<RECT> Rects(H.nCount);
  // The rectangles start dwSize bytes into the data, so a header larger than RGNDATAHEADER is
  // accepted.
  if (H.nCount) std::memcpy(Rects.data(), reinterpret_cast<const BYTE*>(Data) + H.dwSize, H.nCount * sizeof(RECT));
  std::lock_guard Lock(GdiLock());
  // The list may overlap or be unsorted, since FromRects unites the entries and swaps inverted
  // edges. A count of zero creates an empty region.
  return NewRegion(Region::FromRects(Rects.data(), Rects.size()));
}
