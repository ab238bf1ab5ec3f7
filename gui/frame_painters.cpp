/*
 * Draws button frames and control borders in two ways: vector frames, stroked and filled through a
 * DIB's renderer, and classic bevelled frames, painted in whole pixels through the DIB's device
 * context or its own fills. For a vector frame the rect and corner styles become a shape, the
 * shape becomes the renderer's path, and DrawBtnFrame strokes and fills that path and leaves the
 * content rect in the caller's parameters. Simple borders run one template over either target. The
 * renderer's current path, paints and raster mode carry over from one step to the next, so the
 * order of calls on a DIB matters.
 */
#include "gui/frame_painters.h"

#include <algorithm>
#include <cmath>

#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "vcl/typinfo.h"

namespace {

constexpr float kTiny = 1.0f / 65536;  // 2^-16
// Half the diagonal of a unit square. Some literals further down are this number shifted:
// 0.60710678118 is 0.1 less, 0.40710678118 is 0.3 less and 4.70710678118 is 4 more.
constexpr double kHalfDiag = 0.70710678118;
constexpr double kSqrt2 = 1.4142135623730951;

using TQBS = TQuickBorderStyle;
// The clamp comes before the shift because callers pass computed amounts: an unclamped 256 would
// be shifted out of the 32 bits and turn an opaque colour fully transparent.
TVectorABGR WithAlpha(TVectorABGR C, int A) {
  return (C & 0xFFFFFF) | (static_cast<std::uint32_t>(std::clamp(A, 0, 255)) << 24);
}
int AlphaOf(TVectorABGR C) { return static_cast<int>(C >> 24); }
// LightenColor with the amount taken as a signed 16-bit value.
TWinColor Lt(TWinColor C, long long N) { return LightenColor(C, static_cast<std::int16_t>(N)); }
// The low byte carries the red weight, as in a COLORREF. Vector colours use the same order with
// alpha on top, and the top byte is masked away, so either kind can be passed. White gives 255,
// black 0.
double Lum(TWinColor C) { return 0.299 * (C & 0xFF) + 0.587 * ((C >> 8) & 0xFF) + 0.114 * ((C >> 16) & 0xFF); }
// The same luma in integers with 14 fraction bits: the weights add up to 16384, so white gives 255
// x 16384 = 4177920. The outline rule in DrawBtnFrame relies on this scale when it divides by
// 4194304 (256 x 16384).
long long Luma14(TWinColor C) { return 4899LL * (C & 0xFF) + 9617LL * ((C >> 8) & 0xFF) + 1868LL * ((C >> 16) & 0xFF); }

// Parameters without metrics get one shared default-constructed object, so the functions below can
// use the reference without testing it.
const TDispMetrics& MetricsOf(const TParams_BtnFrame& P) {
  static const TDispMetrics Default;
  return P.DispMetrics ? *P.DispMetrics : Default;
}

// A negative D grows the rect, which ContentRect uses to step back out. The result is not clamped:
// a D above half a side leaves Right below Left, so code that divides by the size tests it first.
TFloatRect Inset(TFloatRect R, float D) { return {R.Left + D, R.Top + D, R.Right - D, R.Bottom - D}; }

// Corners are numbered clockwise from the top left: 0 top-left, 1 top-right, 2 bottom-right, 3
// bottom-left. The arrays of the shape and of the parameters follow this order.
bool IsRightCorner(int i) { return i == 1 || i == 2; }
bool IsBottomCorner(int i) { return i == 2 || i == 3; }

// ---- Device-context steps of the classic painters, in the DIB's own
// coordinates: buffer pixel = DIB coordinate + origin, reached through the
// DC's window origin as it stands (the compositor keeps it at minus the
// DIB's origin, so that the DC and the DIB share coordinates).
struct TDCPainter {
  HDC DC = nullptr;
  int DX = 0, DY = 0;
  RECT Dev(const RECT& R) const { return RECT{R.left + DX, R.top + DY, R.right + DX, R.bottom + DY}; }
  void Fill(const RECT& R, TWinColor C) const {
    if (R.right > R.left && R.bottom > R.top) FillRectColor(DC, Dev(R), C);
  }
  void Bevel(const RECT& R, TWinColor A, TWinColor B) const { BevelRect(DC, Dev(R), A, B); }
  void FrameFill(const RECT& R, TWinColor A, TWinColor B) const { FrameFillRect(DC, Dev(R), A, B); }
  void Pixel(int X, int Y, TWinColor C) const { SetPixelV(DC, X + DX, Y + DY, C & 0xFFFFFF); }
  // A one-pixel polyline with a solid pen (the end point left out).
  void Lines(std::initializer_list<POINT> Points, TWinColor C) const {
    HPEN Pen = CreatePen(PS_SOLID, 1, C & 0xFFFFFF);
    HGDIOBJ Old = SelectObject(DC, Pen);
    bool First = true;
    for (POINT P : Points) {
      if (First)
        MoveToEx(DC, P.x + DX, P.y + DY, nullptr);
      else
        LineTo(DC, P.x + DX, P.y + DY);
      First = false;
    }
    // The old pen has to be back in the DC before the deletion, since GDI does not delete a pen
    // that is still selected.
    SelectObject(DC, Old);
    DeleteObject(Pen);
  }
  void Frame(const RECT& R, TWinColor C) const {
    if (R.right <= R.left || R.bottom <= R.top) return;
    HBRUSH Brush = CreateSolidBrush(C & 0xFFFFFF);
    RECT D = Dev(R);
    FrameRect(DC, &D, Brush);
    DeleteObject(Brush);
  }
};

// Makes the DIB GDI-backed on first need. GDI subtracts the window origin from each coordinate, so
// adding it here cancels that, and what remains is the DIB's origin. With an origin of 5 and a
// window origin of -5, DX is 0 and DIB coordinates go to the DC unchanged; with a window origin of
// 0, DX is 5.
TDCPainter PainterOf(TDIB* DIB) {
  if (!DIB->GetDC()) DIB->MakeGDIBacked();
  HDC dc = DIB->GetDC();
  POINT org{0, 0};
  if (dc) GetWindowOrgEx(dc, &org);
  return TDCPainter{dc, DIB->OriginX + org.x, DIB->OriginY + org.y};
}

bool NonEmpty(const RECT& R) { return R.right > R.left && R.bottom > R.top; }
void InsetRect(RECT& R) {
  R.left += 1;
  R.top += 1;
  R.right -= 1;
  R.bottom -= 1;
}

// Each pixel row i of R in BlendColors(Bottom, Top, i x 256 div (height - 1)).
void RowGradient(const TDCPainter& D, const RECT& R, TWinColor Top, TWinColor Bottom) {
  const int H = R.bottom - R.top;
  // A single row is left out because the weight divides by H - 1. With five rows the weights are
  // 0, 64, 128, 192 and 256, so both end colours are reached exactly.
  if (H < 2 || R.right <= R.left) return;
  for (int i = 0; i < H; ++i)
    D.Fill(RECT{R.left, R.top + i, R.right, R.top + i + 1}, BlendColors(Bottom, Top, i * 256 / (H - 1)));
}

// The three-band body shared by FS_Gol3D, FS_Gol3D2 (through the DC) and
// FS_GolFlat2 (through the DIB's own fills).
struct TBodyOps {
  virtual void Fill(const RECT& R, TWinColor C) = 0;
  virtual void Bevel(const RECT& R, TWinColor A, TWinColor B) = 0;
  virtual void Pixel(int X, int Y, TWinColor C) = 0;
};
struct TDCBody final : TBodyOps {
  // Held by reference: the painter must outlive this object. Callers keep both as locals of the
  // same case.
  const TDCPainter& D;
  explicit TDCBody(const TDCPainter& P) : D(P) {}
  void Fill(const RECT& R, TWinColor C) override { D.Fill(R, C); }
  void Bevel(const RECT& R, TWinColor A, TWinColor B) override { D.Bevel(R, A, B); }
  void Pixel(int X, int Y, TWinColor C) override { D.Pixel(X, Y, C); }
};
struct TDIBBody final : TBodyOps {
  TDIB* DIB;
  explicit TDIBBody(TDIB* D) : DIB(D) {}
  void Fill(const RECT& R, TWinColor C) override { DIB->FillRectAlpha(R, WinColorToPixel(C), 256); }
  void Bevel(const RECT& R, TWinColor A, TWinColor B) override {
    // The device-context version gets this test from BevelRect; here it has to be made before the
    // DIB is called.
    if (NonEmpty(R)) DIB->Frame3D(R, WinColorToPixel(A), WinColorToPixel(B), 256);
  }
  void Pixel(int X, int Y, TWinColor C) override { DIB->SetPixelClipped(X, Y, WinColorToPixel(C)); }
};

// Draws the edges first, then three flat bands: a lighter upper one, a single middle line and a
// darker lower one. R is a copy that shrinks as edges are drawn, and it is tested again after a
// shrink, because a small button can run out of pixels at any stage.
void RaisedBody(TBodyOps& Ops, RECT R, const TColorShades& S, bool Down) {
  if (!NonEmpty(R)) return;
  // Taken from the full height before R shrinks, and used below as the distance from the shrunken
  // top to the middle line. For a rect 21 high with its top at 0, h is 9; the line falls on row 10
  // when raised and, through the added 1, on row 11 when pressed, so the face seems to move down.
  int h = RoundInt((R.bottom - R.top - 3) * 0.5);
  if (Down) {
    Ops.Fill(RECT{R.left, R.top, R.left + 1, R.bottom}, S.Dark);
    Ops.Fill(RECT{R.left, R.top, R.right, R.top + 1}, S.Dark);
    R.left += 1;
    R.top += 1;
    if (!NonEmpty(R)) return;
    const TWinColor Edge = ShadeColor(S, -0.72f);
    Ops.Fill(RECT{R.right - 1, R.top, R.right, R.bottom}, Edge);
    Ops.Fill(RECT{R.left, R.bottom - 1, R.right, R.bottom}, Edge);
    R.right -= 1;
    R.bottom -= 1;
    h += 1;
  } else {
    Ops.Bevel(R, S.Light, S.Dark);
    Ops.Pixel(R.left, R.top, ShadeColor(S, 1.65f));
    InsetRect(R);
    if (!NonEmpty(R)) return;
    // The 0 for the top and left lines is only a filler: R is moved back by one at the left and
    // top below, so the bands cover those two lines and only the right and bottom ones stay
    // visible.
    Ops.Bevel(R, 0, ShadeColor(S, 0.25f));
    InsetRect(R);
    // After the inset, (right, bottom) is the bottom-right corner pixel of the bevel just drawn,
    // because a rect's right and bottom lie one past its last pixel.
    Ops.Pixel(R.right, R.bottom, ShadeColor(S, 0.55f));
    R.left -= 1;
    R.top -= 1;
  }
  if (!NonEmpty(R)) return;
  const int Mid = R.top + h;
  // The min here and the max below keep the bands inside R when the middle line falls outside a
  // very low rect; a band that ends up empty is skipped by either target.
  Ops.Fill(RECT{R.left, R.top, R.right, std::min<LONG>(Mid, R.bottom)}, Lt(S.Color, Down ? 4 : 5));
  if (Mid >= R.top && Mid < R.bottom) Ops.Fill(RECT{R.left, Mid, R.right, Mid + 1}, Lt(S.Color, -2));
  Ops.Fill(RECT{R.left, std::max<LONG>(Mid + 1, R.top), R.right, R.bottom}, Lt(S.Color, -4));
}

// The raised look shared by FS_GolFlat and FS_GolFlatOld: two nested bevels around a flat face,
// with one brightened pixel in the outer top-left corner and one in the inner bottom-right corner.
// A rect up to two pixels wide or high keeps only its outer bevel.
void GolFlatUp(const TDCPainter& D, RECT R, const TColorShades& S) {
  D.Bevel(R, S.Light, S.Dark);
  D.Pixel(R.left, R.top, ShadeColor(S, 1.75f));
  InsetRect(R);
  if (!NonEmpty(R)) return;
  D.Bevel(R, ShadeColor(S, -0.3f), ShadeColor(S, 0.25f));
  InsetRect(R);
  if (!NonEmpty(R)) return;
  D.Fill(R, S.Color);
  D.Pixel(R.right, R.bottom, ShadeColor(S, 0.55f));
}

// Paints row by row: one pixel at either side in a tone of its own, and the middle in between. The
// width tests keep a rect of one or two columns from being painted twice or getting an inverted
// middle.
void GlassRows(TDIB* DIB, const RECT& R, const TColorShades& S, bool Down) {
  const int n = R.bottom - R.top;
  if (n < 1 || R.right <= R.left) return;
  const int D = Down ? 1 : 0;
  const TWinColor Base = Lt(S.Color, Down ? 16 : 0);
  // A one-row rect has no shading term (its row is first and last at once).
  const double c = n > 1 ? 1.0 / ((n - 1) * 0.8) : 0.0;
  for (int i = 0; i < n; ++i) {
    // Falls from 1 in the first row to 0.375 in the last, whatever the height, because c scales by
    // n - 1. With 21 rows c is 0.0625, and the last row has 1 - 20 x 0.0625 x 0.5. The darkening
    // in the next line thus runs from 16 at the top to 28 at the bottom.
    const double d = 1 - i * c * 0.5;
    const TWinColor f = Lt(Base, -RoundInt((1 - d * d) * 14) - 16);
    // The first and last rows get the strongest highlight and their neighbours a weaker one. Near
    // needs more than two rows, since otherwise the neighbour of one edge would be the other edge.
    const int Edge = (i == 0 || i == n - 1) ? 1 : 0;
    const int Near = (n > 2 && (i == 1 || i == n - 2)) ? 1 : 0;
    const int Top3 = i < 3 ? 1 : 0;
    const int Y = R.top + i;
    const TPixelARGB Side = WinColorToPixel(Lt(f, -6 * D + 12 * Edge + 16));
    DIB->FillRectAlpha(RECT{R.left, Y, R.left + 1, Y + 1}, Side, 256);
    if (R.right - R.left > 1) DIB->FillRectAlpha(RECT{R.right - 1, Y, R.right, Y + 1}, Side, 256);
    if (R.right - R.left > 2)
      DIB->FillRectAlpha(RECT{R.left + 1, Y, R.right - 1, Y + 1},
                         WinColorToPixel(Lt(f, -6 * D + 34 * Edge + 10 * Near + 2 * Top3 - 18)), 256);
  }
}

// ---- The border table
struct TBorderEntry {
  // The table is indexed by the style's value in one direction and searched in the other, so its
  // rows must stay in the order of the enumerators. The second column is the style's set of trait
  // bits.
  TQBS Style;
  TQuickBorderStyleEx Traits;
};
// clang-format off
constexpr TBorderEntry kBorderTable[QuickBorderStyleCount] = {
    {TQBS::bsNone, 0},         {TQBS::bsUnknown, 0},          {TQBS::bsRaised, 0x400},
    {TQBS::bsRounded, 0x1001}, {TQBS::bsBlack, 0x101},        {TQBS::bsSingle, 0x1},
    {TQBS::bsFlatSingle, 0x801}, {TQBS::bsOpaqueSingle, 0x21}, {TQBS::bsMiterSingle, 0x81},
    {TQBS::bsOpaqueMiterSingle, 0xA1}, {TQBS::bsColorSingle, 0x41}, {TQBS::bsColorMiterSingle, 0xC1},
    {TQBS::bsRoomSingle, 0x11}, {TQBS::bsDouble, 0x2},        {TQBS::bsFlatDouble, 0x802},
    {TQBS::bsOpaqueDouble, 0x22}, {TQBS::bsMiterDouble, 0x82}, {TQBS::bsColorDouble, 0x42},
    {TQBS::bsOutlineDouble, 0x28}, {TQBS::bsOpaqueDoubleAlt, 0x24},
};
// clang-format on

// ---- Border painters over either target
template <class Ops>
void DrawBorder(TQBS Style, Ops& O, const RECT& R, const TColorShades& S) {
  // The one emptiness test for the whole template; the DIB operations' Bevel relies on it and
  // makes no test of its own.
  if (!NonEmpty(R)) return;
  switch (Style) {
    case TQBS::bsRaised:
      O.Bevel(R, S.Light, S.Dark);
      O.Pixel(R.left, R.top, ShadeColor(S, 1.75f));
      break;
    // The sunken look: the dark shade goes to the top and left, the opposite of bsRaised, and so
    // the bright corner pixel sits at the bottom right instead of the top left.
    case TQBS::bsSingle:
    case TQBS::bsDouble:
      O.Bevel(R, S.Dark, S.Light);
      O.Pixel(R.right - 1, R.bottom - 1, ShadeColor(S, 1.75f));
      break;
    case TQBS::bsFlatSingle:
    case TQBS::bsFlatDouble: O.Bevel(R, S.Light, S.Light); break;
    // The remaining styles draw no bevel, and apart from bsBlack they draw nothing at all here.
    // Their traits are drawn by DrawBtnFrame.
    default: break;
  }
  if (Style == TQBS::bsBlack) {
    O.Frame(R, 0);
  } else if (Style == TQBS::bsDouble || Style == TQBS::bsFlatDouble) {
    // A double border has its bevel outside and a black line directly inside it. The inset rect
    // can be empty on a tiny control; the Frame operation of either target skips it then.
    RECT In = R;
    InsetRect(In);
    O.Frame(In, 0);
  }
}

struct TDCBorderOps {
  TDCPainter D;
  void Bevel(const RECT& R, TWinColor A, TWinColor B) { D.Bevel(R, A, B); }
  void Pixel(int X, int Y, TWinColor C) { D.Pixel(X, Y, C); }
  void Frame(const RECT& R, TWinColor C) { D.Frame(R, C); }
};
struct TDIBBorderOps {
  TDIB* DIB;
  void Bevel(const RECT& R, TWinColor A, TWinColor B) { DIB->Frame3D(R, WinColorToPixel(A), WinColorToPixel(B), 256); }
  void Pixel(int X, int Y, TWinColor C) { DIB->SetPixelClipped(X, Y, WinColorToPixel(C)); }
  void Frame(const RECT& R, TWinColor C) {
    if (NonEmpty(R)) DIB->FrameRectAlpha(R, WinColorToPixel(C), 256, 1);
  }
};

}  // namespace

// In the same order as kBorderTable: three styles without lines, ten with one and seven with two.
// The values agree with GetBorderLineCount of each style's traits, so a new style needs an entry
// in both tables.
const int QuickBorderWidths[QuickBorderStyleCount] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2};

// ---------------------------------------------------------------------------
// Corners and shapes

void SetBtnCorners(std::uint8_t (&Corners)[4], TBtnCornerStyle Style) {
  ZT_ASSERT_GUI();
  std::fill(Corners, Corners + 4, Style);
}

void SetBtnCorner(std::uint8_t (&Corners)[4], int Index, TBtnCornerStyle Style) {
  ZT_ASSERT_GUI();
  // An index outside 0 to 3 is ignored and leaves the four corners as they are.
  if (Index >= 0 && Index < 4) Corners[Index] = Style;
}

void ClearBtnCorners(std::uint8_t (&Corners)[4]) {
  ZT_ASSERT_GUI();
  SetBtnCorners(Corners, BC_Square);
}

// Gives each corner horizontal and vertical radii, a tension and a kind for the path builder. The
// sizes derive from half the width (a), half the height (b) and the smaller of them (m). For a
// rect of 100 by 20 these are 50, 10 and 10: BC_Rounded_Full gets radii of 10, while BC_Bean gets
// 50 by 10, so that two neighbouring corners meet in the middle of the side.
void CalcBtnFrameCorners(const TParams_BtnFrame& P, TBtnFrameShape& Shape) {
  ZT_ASSERT_GUI();
  const TDispMetrics& DM = MetricsOf(P);
  const TFloatRect& R = P.Rect;
  Shape.Left = R.Left;
  Shape.Top = R.Top;
  Shape.Right = R.Right;
  Shape.Bottom = R.Bottom;
  const float a = (R.Right - R.Left) * 0.5f, b = (R.Bottom - R.Top) * 0.5f, m = std::min(a, b);
  for (int i = 0; i < 4; ++i) {
    float RX = 0, RY = 0, T = 1;
    std::uint8_t Kind = 1;
    // Read from the shape rather than from the rect, so a corner handled earlier in the loop that
    // pulled an edge in already counts. The skew styles use these full sizes instead of the
    // halves.
    const float Width = Shape.Right - Shape.Left, Height = Shape.Bottom - Shape.Top;
    bool PullX = false, PullY = false;
    // clang-format off
    switch (P.Corners[i]) {
      case BC_Rounded_Light: RX = RY = DM.FScale / 3; break;
      case BC_Rounded_Medium: RX = RY = DM.FScale * 3.5f; break;
      case BC_Rounded_Full:
      case BC_Rounded_Full_MoreRoom: RX = RY = m; break;
      case BC_Rounded_Full_H: RX = RY = b; break;
      case BC_Rounded_Full_V: RX = RY = a; break;
      case BC_Rounded_Rel_Light: RX = RY = m * 0.0625f; break;
      case BC_Balloon_Light: RX = RY = m / 3; T = 0; break;
      case BC_Balloon_Medium: RX = RY = m * 2 / 3; T = 0; break;
      case BC_Balloon_Full: RX = a; RY = b; T = 0.5f; break;
      case BC_CRT: RX = a; RY = b; T = 0; break;
      // The pad radii stop one scaled unit short of half the smaller side, which leaves a short
      // straight piece between two corners along that side.
      case BC_Pad_Soft: RX = RY = m - DM.Scale(1); Kind = 12; T = 0.92f; break;
      case BC_Pad_Light: RX = RY = m - DM.Scale(1); Kind = 13; T = 0.92f; break;
      case BC_Pad_Medium: RX = RY = m - DM.Scale(1); Kind = 13; T = 0.84f; break;
      case BC_Pad_Full: RX = RY = m - DM.Scale(1); Kind = 13; T = 0.76f; break;
      case BC_Pad_Cut: RX = RY = m * 0.4f; Kind = 12; T = 1.0f / 3; break;
      case BC_Bulge_H: RX = DM.Scale(4); RY = m; T = 2.0f / 3; break;
      case BC_Bulge_V: RX = m; RY = DM.Scale(4); T = 2.0f / 3; break;
      case BC_Drop_H: RX = std::min(b * 2 / 3, a); RY = b; break;
      case BC_Drop_V: RX = a; RY = std::min(a * 2 / 3, b); break;
      case BC_Bean: RX = a; RY = b; T = 0.15f; break;
      case BC_Bean_H: RX = std::min(b * 2 / 3, a); RY = b; T = 0.15f; break;
      case BC_Bean_V: RX = a; RY = std::min(a * 2 / 3, b); T = 0.15f; break;
      case BC_Bean_Alt_H: RX = std::min(m, DM.ScaleF(11)); RY = std::min(b, DM.ScaleF(11)); T = 0.15f; break;
      case BC_Cushion_Light_H: RX = std::min(b * 0.4f, a); RY = b; T = 0; break;
      case BC_Cushion_Medium_H: RX = std::min(b * 0.5f, a); RY = b; T = 0.1f; break;
      // The inward styles have a negative radius and set a pull flag, so the edge itself moves in.
      // With b = 10 and a wide rect RX is -6.67: a left corner moves the left edge from 0 to 6.67,
      // and the shape then reaches back out to the original edge.
      case BC_Drop_In_H: RX = -std::min(b * 2 / 3, a); RY = b; PullX = true; break;
      case BC_Arrow_In_H:
        // The depth is rounded to whole pixels before 0.15 is added. With b = 10 the product is
        // -3.71, which rounds to -4 and gives a radius of -3.85.
        RX = static_cast<float>(RoundInt(b * -0.37091717720031736) + 0.15);
        RY = b;
        Kind = 4;
        T = 0.45f;
        PullX = true;
        break;
      case BC_Arrow_In_V:
        RX = a;
        RY = static_cast<float>(RoundInt(a * -0.37091717720031736) + 0.15);
        Kind = 5;
        T = 0.45f;
        PullY = true;
        break;
      case BC_Arrow_Out_H:
        RX = static_cast<float>(RoundInt(b * 0.824260393778483)); RY = b; Kind = 2; T = 0.225f; break;
      case BC_Arrow_Out_V:
        RX = a; RY = static_cast<float>(RoundInt(a * 0.824260393778483)); Kind = 3; T = 0.225f; break;
      case BC_Skew_H: RX = Height * 0.6590990320875273f; RY = Height; Kind = 8; T = 0.3f; break;
      case BC_Skew_V: RX = Width; RY = Width * 0.6590990320875273f; Kind = 9; T = 0.3f; break;
      case BC_AltSkew_H: RX = Height * 0.7121320427833697f; RY = Height; Kind = 10; T = 0.3f; break;
      case BC_AltSkew_V: RX = Width; RY = Width * 0.7121320427833697f; Kind = 11; T = 0.3f; break;
      case BC_SharpSkew_H: RX = Height * 0.5f; RY = Height; Kind = 0; break;
      case BC_SharpSkew_V: RX = Width; RY = Width * 0.5f; Kind = 0; break;
      // BC_KeepPath ends up here as well and is measured as square corners; DrawBtnFrame decides
      // by itself not to build a path for it.
      default: Kind = 0; break;  // BC_Square and any other value
    }
    // clang-format on
    if (PullX) {
      // Measured from the untouched rect and combined with min or max, so two inward corners on
      // one side move the edge once, not twice, and the deeper of the two wins.
      if (IsRightCorner(i))
        Shape.Right = std::min(Shape.Right, R.Right + RX);
      else
        Shape.Left = std::max(Shape.Left, R.Left - RX);
    }
    if (PullY) {
      if (IsBottomCorner(i))
        Shape.Bottom = std::min(Shape.Bottom, R.Bottom + RY);
      else
        Shape.Top = std::max(Shape.Top, R.Top - RY);
    }
    Shape.RX[i] = RX;
    Shape.RY[i] = RY;
    Shape.Tension[i] = T;
    Shape.Kind[i] = Kind;
  }
}

void AddBtnFramePath(const TParams_BtnFrame& Params, TDIB* DIB) {
  ZT_ASSERT_GUI();
  TBtnFrameShape Shape;
  CalcBtnFrameCorners(Params, Shape);
  BuildRoundRectPath(DIB, Shape);
}

// Tests a point against the frame's outline, using Params.Rect as given, without the inset
// DrawBtnFrame makes for lines. It builds the outline in the DIB's renderer, so do not call it
// between building a path and drawing it.
bool PtInBtnFrame(const TParams_BtnFrame& Params, TDIB* DIB, double X, double Y) {
  ZT_ASSERT_GUI();
  IVectorRenderer* R = DIB->GetRenderer();
  if (!R) return false;
  AddBtnFramePath(Params, DIB);
  return R->PathHitTest(X, Y, 0) != 0;
}

// Shrinks the rect to the part that rounded or slanted corners leave free for content. Styles not
// listed take no room of their own. With BC_Rounded_Full at all four corners, a rect of 100 by 20
// loses a quarter of m = 10 at each side and becomes about 95 by 15.
void ShrinkBtnFrameToContent(TParams_BtnFrame& P) {
  ZT_ASSERT_GUI();
  TFloatRect& R = P.Rect;
  const float a = (R.Right - R.Left) * 0.5f, b = (R.Bottom - R.Top) * 0.5f, m = std::min(a, b);
  const float e = m * 2 / 3;
  float X[4] = {}, Y[4] = {};
  for (int i = 0; i < 4; ++i) {
    float& x = X[i];
    float& y = Y[i];
    switch (P.Corners[i]) {
      case BC_Rounded_Full: x = y = m * 0.25f; break;
      case BC_Rounded_Full_MoreRoom: x = y = m * 0.1f; break;
      case BC_Rounded_Full_H:
      case BC_Arrow_Out_H: x = b * 0.25f; break;
      case BC_Rounded_Full_V:
      case BC_Arrow_Out_V: y = a / 3; break;
      case BC_Drop_H: x = e * 0.25f; break;
      case BC_Drop_V: y = e * 0.25f; break;
      case BC_Drop_In_H: x = e; break;
      case BC_Arrow_In_H: x = static_cast<float>(RoundInt(b * 0.37091717720031736)); break;
      case BC_Arrow_In_V: y = static_cast<float>(RoundInt(a * 0.37091717720031736)); break;
      case BC_Skew_H:
      case BC_AltSkew_H:
      case BC_SharpSkew_H: x = (R.Bottom - R.Top) * 0.3f; break;
      case BC_Skew_V:
      case BC_AltSkew_V:
      case BC_SharpSkew_V: y = (R.Right - R.Left) * 0.3f; break;
      default: break;
    }
  }
  // Each side gives way to the larger claim of its two corners, so one round corner beside a
  // square one still moves the whole side. kTiny is taken off at every side, also with four square
  // corners.
  R.Left += std::max(X[0], X[3]) + kTiny;
  R.Right -= std::max(X[1], X[2]) + kTiny;
  R.Top += std::max(Y[0], Y[1]) + kTiny;
  R.Bottom -= std::max(Y[2], Y[3]) + kTiny;
}

// Finds the straight part of one edge, between its two corners: the right edge for Side 1, from
// top to bottom, and the bottom edge for any other value, from left to right.
void GetBtnFrameEdgeSpan(const TParams_BtnFrame& P, int Side, float& From, float& To) {
  ZT_ASSERT_GUI();
  TBtnFrameShape S;
  CalcBtnFrameCorners(P, S);
  auto Allowance = [&](int i, bool Right) {
    const std::uint8_t C = P.Corners[i];
    // Depends on the bean styles being consecutive values that start at BC_Bean and end at
    // BC_Bean_Alt_H. Their radii can take up half a side each, which would leave no span, so they
    // claim nothing.
    if (C >= BC_Bean && C <= BC_Bean_Alt_H) return 0.0f;
    // An inward corner has a negative RX here. Added to the pulled-in left edge it gives back the
    // frame's original left, for example 6.67 - 6.67 = 0, so the bottom edge is reported in full.
    float V = Right ? S.RY[i] : S.RX[i];
    if (C == BC_Arrow_Out_H) V *= 0.85f;
    return V;
  };
  if (Side == 1) {
    From = S.Top + Allowance(1, true);
    To = S.Bottom - Allowance(2, true);
  } else {
    From = S.Left + Allowance(3, false);
    To = S.Right - Allowance(2, false);
  }
}

// ---------------------------------------------------------------------------
// The vector frame

namespace {

// With all four corners set to BC_KeepPath the caller has already put its own path into the
// renderer, and DrawBtnFrame draws that one. One different corner is enough to build the path from
// the corner styles again.
bool KeepsPath(const TParams_BtnFrame& P) {
  return P.Corners[0] == BC_KeepPath && P.Corners[1] == BC_KeepPath && P.Corners[2] == BC_KeepPath &&
         P.Corners[3] == BC_KeepPath;
}

// The content rect: R0 inset by In, shrunk by the corners, outset by Out.
void ContentRect(TParams_BtnFrame& P, TFloatRect R0, float In, float Out) {
  // The corners' share is measured on the inset rect, and only then does the rect grow back by
  // Out. With square corners, In = 2 and Out = 1 the content ends up 1 inside R0.
  P.Rect = Inset(R0, In);
  ShrinkBtnFrameToContent(P);
  P.Rect = Inset(P.Rect, -Out);
}

// One half of FS_Pad2Color drawn as a pad.
void DrawPadHalf(const TParams_BtnFrame& P, TDIB* DIB, IVectorRenderer* VR, TFloatRect HalfRect, TVectorABGR Color,
                 double E, double LineState, bool Upper) {
  // Works on a copy, so shrinking the half's rect leaves the content rect already stored in the
  // caller's P alone.
  TParams_BtnFrame H = P;
  H.Rect = HalfRect;
  ShrinkBtnFrameToContent(H);
  TBtnFrameShape S;
  CalcBtnFrameCorners(H, S);
  // The doubled corner keeps within its sides: with corners of half a side
  // (BC_Bean, BC_Rounded_Full) twice the radius would pass the other corner
  // of the side, and the path would turn back on itself, its miter joins
  // reaching out of the frame.
  const float W = S.Right - S.Left, Ht = S.Bottom - S.Top;
  if (Upper) {
    // The two halves meet at these left corners: the inner one is made square and the outer one
    // gets twice its radius. The inner radius must be cleared first, because the limit for the
    // outer one subtracts it. For a half of 40 by 20 in BC_Bean, RX doubles from 20 to 40 and is
    // cut back to 20, while RY doubles from 10 to 20 and may keep it.
    S.RX[3] = S.RY[3] = 0;
    S.Kind[3] = 0;
    S.RX[0] = std::min(S.RX[0] * 2, std::max(W - S.RX[1], 0.0f));
    S.RY[0] = std::min(S.RY[0] * 2, std::max(Ht - S.RY[3], 0.0f));
  } else {
    S.RX[0] = S.RY[0] = 0;
    S.Kind[0] = 0;
    S.RX[3] = std::min(S.RX[3] * 2, std::max(W - S.RX[2], 0.0f));
    S.RY[3] = std::min(S.RY[3] * 2, std::max(Ht - S.RY[0], 0.0f));
  }
  BuildRoundRectPath(DIB, S);
  const TFloatRect& C = H.Rect;
  // Half the height times the root of 2, stretched sideways by width over height, describes an
  // ellipse through the content rect's corners, so the gradient's end falls on the corners. A rect
  // without height gets aspect 1 and radius 0 instead of a division by zero.
  double q = (C.Bottom - C.Top) / 2;
  const double Aspect = q > 0 ? ((C.Right - C.Left) / 2) / q : 1.0;
  const double r = std::max(q, 0.0) * kSqrt2;
  const double CX = (C.Left + C.Right) / 2, CY = (C.Top + C.Bottom) / 2;
  VR->RadialGradientEx(CX, CY, r, 0, Aspect, vtLine);
  VR->RadialGradientEx(CX, CY, r, 0, Aspect, vtFill);
  DIB->SetGradientBrightness(Color, static_cast<float>((24 * P.State + 24) * E), static_cast<float>(-6 * E), 1.0f / 3,
                             0, vtFill);
  // With a single border the rim's first brightness rises by up to 172 units with LineState,
  // otherwise by up to 32. LineState is 1 - State for the upper half and State for the lower one,
  // so the rims change in opposite directions.
  const double k = (P.BorderStyleEx & bsxSingle) ? 172 : 32;
  DIB->SetGradientBrightness(Color, static_cast<float>((k * LineState + 32) * E),
                             static_cast<float>((11 * LineState - 14) * E), 0, 1, vtLine);
  VR->DrawPath(vdFillStroke);
}

}  // namespace

// Draws the whole vector frame from the outside in: outline first, body over it. P is both input
// and output, as P.Rect holds the content rect on return; a caller that draws the same frame again
// must set it anew. State runs from 0 (off) to 1 (lit), and any value above 0 counts as lit where
// a style has only two looks.
void DrawBtnFrame(TParams_BtnFrame& P, TDIB* DIB) {
  ZT_ASSERT_GUI();
  const TDispMetrics& DM = MetricsOf(P);
  const double w = DM.FLineWidthSingle;
  double lw = DM.FLineWidth;
  // The frame's own rect, kept because P.Rect is replaced by the content rect before the drawing
  // starts.
  const TFloatRect R0 = P.Rect;
  const TQuickBorderStyleEx Bx = P.BorderStyleEx;
  const bool DoubleKind = (Bx & bsxAnyDouble) != 0;
  const bool Lit = P.State > 0;
  const TBtnFrameStyle Style = P.Style;

  // 1. Base colour and brightness unit.
  TVectorABGR C;
  // F is the brightness unit: the colour's luma times 3.85 / 256. White gives about 3.83, mid grey
  // (128) about 1.93 and black 0. Lightness steps are multiplied by it, so dark frames get gentler
  // edges and gradients than bright ones.
  double F;
  TVectorABGR A = 0, B = 0;
  double EA = 0, EB = 0;
  if (Style == FS_Pad && P.ExtraColor != 0) {
    if (P.Blink > 0) {
      C = Lt(P.ExtraColor, RoundInt(P.Blink * 96));
    } else {
      // Mixes the two colours channel by channel, with State as the share of P.Color. A channel of
      // 200 in Color and 100 in ExtraColor gives 125 at State 0.25. The clamp keeps a State
      // outside 0 to 1 from spilling into the next channel.
      C = 0;
      for (int k = 0; k < 24; k += 8)
        C |= static_cast<std::uint32_t>(
                 std::clamp(RoundInt(((P.Color >> k) & 0xFF) * P.State + ((P.ExtraColor >> k) & 0xFF) * (1 - P.State)),
                            0, 255))
             << k;
    }
    C = ColorWithAlpha(C);
    F = Lum(C) * 3.85 / 256;
  } else if (Style == FS_Pad2Color) {
    // This style has three colours: the two halves, each with its own brightness unit, and a fixed
    // dark base for the frame around them. The literal 0.2507 is the luma of that base divided by
    // 256: 58, 66 and 71 weighted give 64.18.
    A = ColorWithAlpha(P.Color);
    B = ColorWithAlpha(P.ExtraColor);
    C = 0xFF47423Au;
    F = 0.25069531457847916 * 3.85;
    EA = Lum(A) * 3.85 / 256;
    EB = Lum(B) * 3.85 / 256;
  } else {
    C = ColorWithAlpha(P.Color);
    F = Lum(P.Color) * 3.85 / 256;
  }

  // 2. Stroke width, border offset and lightness values by style.
  double SW = w, J = -18 * F, M = 14.4 * F, I = 0, K = 60, L = 60;
  double N = 0, X = 0;
  // OutlineRule leaves the outline to step 3. A style that clears it either has no outline or,
  // like FS_Pad, has chosen its colour here already.
  bool HasOutline = false, OutlineRule = true;
  TVectorABGR Outline = 0, Outline2 = 0;
  bool HasOutline2 = false;
  switch (Style) {
    case FS_Pad: {
      const double N0 = RoundInt(0.8 * w);
      if (DoubleKind) {
        // With a double border the pad's rim grows with the button: 4 percent of the longer side.
        // For w = 1 and a side of 101 that adds 4, so SW is 5.
        SW = w + RoundInt((std::max(R0.Right - R0.Left, R0.Bottom - R0.Top) - w) * 0.04);
        Outline = Lt(C, -RoundInt(F * (18 * P.State + 6)));
      } else {
        // The rim thickens with State only where line widths leave room for it. At w = 3, N0 is 2
        // and SW goes from 3.15 to 4.15; at w = 1, N0 is 1 and SW stays at 1.15.
        SW = w + RoundInt(w - N0) * P.State + 0.15;
        Outline = Lt(C, -RoundInt(F * (4 * P.State + 20)));
      }
      HasOutline = true;
      N = N0;
      OutlineRule = false;
      break;
    }
    case FS_TitleBar:
      SW = 0;
      // Taking back the line width lets the title bar fill its rect up to the edge, since lw also
      // counts in the insets of step 4.
      lw = 0;
      OutlineRule = false;
      break;
    case FS_SoberCombo:
    case FS_DistinctArrow:
      I = 16 * P.State;
      K = L = 50;
      J = (I + 43.44) * F;
      M = (I + 19.7) * F;
      break;
    case FS_SoberDarkBottom:
      L = (Bx & bsxGradient) ? 85 : 35;
      if (!Lit) {
        SW = std::max(SW, 1.1);
        J = 18.4 * F;
        I = -5;
        M = -22 * F;
      } else {
        SW = 1.2 * w;
        M = -26 * F;
      }
      break;
    case FS_SoberFlat:
      J = 0;
      if (Lit) {
        C = Lt(C, -RoundInt(5 * F));
        L = 35;
        M = -14 * F;
      }
      break;
    case FS_SoberLight:
      if (Lit) {
        // The colour is lightened with the old unit before the unit itself grows by up to half, so
        // the order of these two lines matters.
        C = Lt(C, RoundInt(10 * F * P.State));
        F = F * (1 + P.State / 2);
      }
      J = 0;
      M = 14.4 * F;
      break;
    case FS_SoberLightFill:
      // Uses no edge at all: only the fill's opacity rises, from the colour's own alpha (256 of
      // 256) to one and a half times that at State 1.
      C = ScaleColorAlpha(C, RoundInt(128 * P.State) + 256);
      SW = 0;
      J = M = 0;
      break;
    case FS_SoberGlass:
      SW = w - 0.60710678118;
      C = Lt(C, RoundInt(20 * P.State));
      J = 0;
      M = 14.4 * F;
      break;
    case FS_SoberPlain:
      C = Lt(C, RoundInt(-5 * P.State * F));
      SW = 0;
      J = M = 0;
      break;
    case FS_DigiWheel:
    case FS_SoberSunken:
      J = 0;
      M = -20 * F;
      break;
    case FS_SoberOutline:
    case FS_SoberOutlineColor:
    case FS_SoberOutlineTransparent:
    case FS_SoberOutlineSwitch:
    case FS_SoberOutlineFill:
      if (Bx == 0) return;  // nothing at all, Rect unchanged
      if (Style == FS_SoberOutline) {
        // FS_SoberOutline fades as it lights up, from alpha 255 to 95. The other outline styles,
        // except FS_SoberOutlineColor, do the opposite and appear with State.
        C = WithAlpha(C, 255 - RoundInt(160 * P.State));
      } else if (Style != FS_SoberOutlineColor) {
        if (P.State == 0) {
          // At State 0 nothing is visible, but the caller still needs the content rect. Inset and
          // outset are equal here, so only the corners take room. No raster mode or paint has been
          // touched yet, so leaving early is harmless to later drawing.
          ContentRect(P, R0, static_cast<float>(w), static_cast<float>(w));
          return;
        }
        C = WithAlpha(C, RoundInt(255 * P.State));
      }
      // A line slightly wider for double borders. These styles are nothing but this line, so the
      // separate outline and its room are switched off.
      SW = (Bx & bsxDouble) ? DM.ScaleF(1.6f) - 0.70710678118 : w - 0.40710678118000004;
      lw = 0;
      OutlineRule = false;
      J = M = 0;
      break;
    case FS_SoberPlainFadeIn:
      if (P.State == 0) {
        // As with the outline styles, the content rect is set although a frame at State 0 draws
        // nothing.
        ContentRect(P, R0, static_cast<float>(w), static_cast<float>(w));
        return;
      }
      C = WithAlpha(C, RoundInt(255 * P.State));
      SW = 0;
      J = M = 0;
      break;
    case FS_Channel:
      K = 70;
      if (!Lit) {
        J = 11.2 * F;
        I = -5;
        M = -19.4 * F;
      } else {
        SW = 1.2 * w;
        J = -20.4 * F;
        M = -23.6 * F;
      }
      break;
    case FS_PanelTab:
      SW = 0;
      J = M = 0;
      if (P.State == 0) L = 43;
      break;
    case FS_ColorBtn: J = 0; break;
    case FS_Pad2Color:
      SW = std::max(SW, 1.1);
      L = (Bx & bsxGradient) ? 85 : 35;
      J = 18.4 * F;
      I = -5;
      M = -22 * F;
      break;
    default:  // FS_Sober
      // The unlit look has a bright start and a dark end, as if light came from above; the lit
      // look keeps the dark default start and gets a darker end, which reads as pressed in.
      if (!Lit) {
        J = 18.4 * F;
        I = -5;
        M = -6 * F;
      } else {
        SW = 1.1 * w;
        L = 35;
        M = -22 * F;
      }
      break;
  }

  // 3. Outline.
  TWinColor O1 = 0;
  long long Y1 = 0;
  if (OutlineRule) {
    if (Bx == 0) {
      // Without border traits the room for the line goes too, so the body grows outward by lw on
      // each side.
      lw = 0;
      N = 0;
    } else if (Bx & (bsxRoom | bsxBlackFill)) {
      // The line's room stays reserved in lw, but no outline is drawn in it. The black fill covers
      // the whole frame rect now, before the body is painted over it.
      N = w * GetBorderLineCount(Bx);
      if (Bx & bsxBlackFill)
        DIB->FillRectAlpha(RECT{RoundInt(R0.Left), RoundInt(R0.Top), RoundInt(R0.Right), RoundInt(R0.Bottom)},
                           0xFF000000u, 256);
    } else {
      O1 = P.BackColor & 0xFFFFFF;
      // O1 is the background behind the button and O2 the body's edge colour at its dark end. A
      // coloured border swaps them, so the outline is then a shade of the button instead of the
      // background.
      TWinColor O2 = Lt(C, RoundInt(M)) & 0xFFFFFF;
      if (Bx & bsxColor) std::swap(O1, O2);
      Y1 = Luma14(O1);
      const long long Y2 = Luma14(O2);
      // The outline's darkness, as a fraction of 256 times O1's luma. With K = L = 60 and an edge
      // at least as bright as the background, T is 60 x Y1; with an edge half as bright, it is 256
      // - 98 = 158 times Y1. A darker body therefore gets a darker outline.
      const long long T = 256 * Y1 -
                          std::min((256 - static_cast<long long>(L)) * Y2, (256 - static_cast<long long>(K)) * Y1);
      if (Bx & (bsxOpaque | bsxColor)) {
        // Opaque borders get a real colour: O1 darkened by T in steps of one colour level. On
        // white with T = 60 x Y1 that is 60 x 4177920 / 4194304, cut to 59.
        Outline = ColorWithAlpha(Lt(O1, -(T / 4194304)));
        if (Bx & bsxGradient) {
          Outline2 = ColorWithAlpha(Lt(Lt(C, RoundInt(J)), -(T / 4194304)));
          HasOutline2 = true;
        }
      } else {
        // The other borders are translucent black, so whatever lies behind shows through; T = 60 x
        // Y1 gives alpha 60. A black O1 or a black edge makes T reach 256 x Y1 and takes the
        // opaque branch, so the division is not used with a luma of 0.
        Outline = T >= 256 * Y1 ? 0xFF000000u : WithAlpha(0, static_cast<int>(T / std::max(Y1, 1LL)));
      }
      HasOutline = true;
      N = w;
      if (DoubleKind) {
        // Room for two lines is reserved in either state, so the content does not move when the
        // frame lights up, even though the lit frame of some styles draws only one.
        lw = 2 * DM.FLineWidth;
        if (Bx & bsxDoubleOutline) {
          N = 2 * w;
        } else if (P.State == 0 || Style == FS_SoberCombo || Style == FS_DistinctArrow || Style == FS_Pad2Color) {
          // Both variants add up to N + X = 2 x w and differ only in how far the second pass is
          // shifted down: 0.8 or 0.25 of a line.
          X = (Bx & bsxDoubleAlt) ? w * 0.8 : w * 0.25;
          N = (Bx & bsxDoubleAlt) ? w * 1.2 : w * 1.75;
        }
      }
    }
  }

  // 4. Path and content rect.
  const TFloatRect R1 = Inset(R0, static_cast<float>(SW + lw));
  // Without a renderer the function still works out the content rect and then returns, so it can
  // serve for layout alone.
  IVectorRenderer* VR = DIB ? DIB->GetRenderer() : nullptr;
  if (VR && !KeepsPath(P)) {
    // The path lies inside the frame's rect by the body's stroke and the outline's room. A copy
    // carries the inset rect, because ContentRect must start from R0 and not from the path.
    TParams_BtnFrame Q = P;
    Q.Rect = R1;
    AddBtnFramePath(Q, DIB);
  }
  ContentRect(P, R0, static_cast<float>(w + lw), static_cast<float>(w));
  if (!VR) return;
  const TFloatRect& CR = P.Rect;

  // 5. Outline passes.
  if (HasOutline) {
    if (Bx & bsxDoubleOutline) {
      // The same luma as Luma14 but with weights that add up to 65536. The pale line is O1
      // lightened in proportion to it: for white 255 x 120 / 256, cut to 119.
      const long long Y1w = 19595LL * (O1 & 0xFF) + 38470LL * ((O1 >> 8) & 0xFF) + 7471LL * ((O1 >> 16) & 0xFF);
      VR->SetLineColor(ColorWithAlpha(Lt(O1, Y1w * 120 / 16777216)));
      VR->SetLineWidths(N + SW, N + X + 4.70710678118);
      VR->DrawPath(vdStroke);
    } else {
      // A single line is mitred from the start. For a double border the switch waits until the
      // shifted pass is done, so only the main line gets sharp corners.
      if ((Bx & bsxMiter) && !DoubleKind) VR->SetRasterMode(vrMiter);
      if (X > 0) {
        // Splits the outline's opacity over two strokes: the shifted one gets 3/8 and the main one
        // 3/4, for example 60 and 120 out of 160. A fully opaque outline keeps its 255 for the
        // main stroke, so nothing shows through it.
        const int Al = AlphaOf(Outline);
        const TVectorABGR Inner = WithAlpha(Outline, Al * 3 / 8);
        if (Al != 255) Outline = WithAlpha(Outline, Al * 3 / 4);
        if (HasOutline2) {
          const int Al2 = AlphaOf(Outline2);
          const TVectorABGR Inner2 = WithAlpha(Outline2, Al2 * 3 / 8);
          if (Al2 != 255) Outline2 = WithAlpha(Outline2, Al2 * 3 / 4);
          VR->LinearGradient(R0.Left, R0.Top, R0.Left, R0.Bottom, vtLine);
          DIB->SetGradient2(Inner2, Inner, 0, 0, vtLine);
        } else {
          VR->SetLineColor(Inner);
        }
        VR->SetLineWidths(N + SW, N + X + kHalfDiag);
        // Only the transform moves the stroke; the path stays as built. It must be reset right
        // after, or the main outline and the body would be shifted down as well.
        VR->Translate(0, X);
        VR->DrawPath(vdStroke);
        DIB->ResetRendererTransform();
      }
      if ((Bx & bsxMiter) && DoubleKind) VR->SetRasterMode(vrMiter);
      if ((Style == FS_SoberCombo || Style == FS_DistinctArrow) && Lit) {
        // The lit combo styles blend the outline downward into a much darker shade of the button,
        // 48 units below its colour, instead of using one colour.
        VR->LinearGradient(R0.Left, R0.Top, R0.Left, R0.Bottom, vtLine);
        DIB->SetGradient2(Outline, Lt(C, RoundInt(-48 * F)), 1.0f, 2, vtLine);
      } else if (HasOutline2) {
        VR->LinearGradient(R0.Left, R0.Top, R0.Left, R0.Bottom, vtLine);
        DIB->SetGradient2(Outline2, Outline, 0, 0, vtLine);
      } else {
        VR->SetLineColor(Outline);
      }
      VR->SetLineWidths(w + SW, w + kHalfDiag);
      VR->DrawPath(vdStroke);
    }
  }

  // 6. Body.
  const double CW = CR.Right - CR.Left, CH = CR.Bottom - CR.Top;
  const double CX = (CR.Left + CR.Right) / 2, CY = (CR.Top + CR.Bottom) / 2;
  // The gradient reaches half a stroke beyond the path at top and bottom, because that is how far
  // the centred stroke extends; its outer pixels thus still get part of the ramp.
  auto VGrad = [&](int Target) { VR->LinearGradient(R1.Left, R1.Top - SW / 2, R1.Left, R1.Bottom + SW / 2, Target); };
  auto Gr = [&](TVectorABGR Col, double From, double To, double Shape, int Flags, int Target) {
    DIB->SetGradientBrightness(Col, static_cast<float>(From), static_cast<float>(To), static_cast<float>(Shape), Flags,
                               Target);
  };
  if (SW != 0) {
    VR->SetLineWidths(SW, SW + kHalfDiag);
    // A content rect without height has no radial gradient shape: aspect 1.
    const double q = CH / 2 - SW / 2;
    // The same ellipse as in DrawPadHalf, but taken half a stroke inside the content rect.
    const double Aspect = q > 0 ? (CW / 2 - SW / 2) / q : 1.0;
    const double r = std::max(q, 0.0) * kSqrt2;
    switch (Style) {
      case FS_SoberCombo:
      case FS_DistinctArrow:
        VGrad(vtLine);
        VGrad(vtFill);
        Gr(C, J, M, 0, 0, vtLine);
        Gr(C, (I + 9) * F, (I - 9) * F, 0, 0, vtFill);
        VR->SetRasterMode(vrMiter);
        VR->DrawPath(vdFillStroke);
        if (Style == FS_DistinctArrow) {
          // The arrow's field: a rounded rect in the darkened base colour.
          const int S1 = DM.FIntScale;
          // The field keeps one scaled unit from the content's edges and leaves 13 scaled units
          // free at the right for the arrow. On a button too narrow for that it comes out empty
          // and is skipped.
          const RECT Field{RoundInt(CR.Left) + S1, RoundInt(CR.Top) + S1, RoundInt(CR.Right) - S1 - DM.Scale(13),
                           RoundInt(CR.Bottom) - S1};
          const TPixelARGB Dark = WinColorToPixel(Lt(P.Color, -16));
          if (NonEmpty(Field)) DIB->FillRoundRectGradient(Field, DM.Scale(2), Dark, Dark, 256, true, true, true, true);
        }
        break;
      case FS_SoberFlat:
      case FS_SoberLight:
      case FS_ColorBtn:
        VR->SetFillColor(C);
        VR->SetLineColor(Lt(C, RoundInt(M)));
        VR->SetRasterMode(vrMiter);
        VR->DrawPath(vdFillStroke);
        break;
      case FS_SoberGlass:
        // Three quarters opaque, so the background shows through the fill, while the line takes
        // its alpha from C.
        VR->SetFillColor(WithAlpha(C, 0xC0));
        VR->SetLineColor(Lt(C, RoundInt(M * (P.State / 2 + 1.0 / 3))));
        VR->SetRasterMode(vrMiter);
        VR->DrawPath(vdFillStroke);
        break;
      case FS_Pad: {
        VR->RadialGradientEx(CX, CY, r, 0, Aspect, vtLine);
        VR->RadialGradientEx(CX, CY, r, 0, Aspect, vtFill);
        Gr(C, (24 * P.State + 24) * F, -6 * F, 1.0 / 3, 0, vtFill);
        if (Bx & bsxDouble) {
          Gr(C, (132 * P.State + 56) * F, 26 * (1 - P.State) * F, 0, 1, vtLine);
        } else {
          const double k = (Bx & bsxSingle) ? 172 : 32;
          Gr(C, (k * P.State + 32) * F, (11 * P.State - 14) * F, 0, 1, vtLine);
        }
        VR->DrawPath(vdFillStroke);
        break;
      }
      case FS_DigiWheel:
        // Centred on the left edge, so the aspect is doubled to let the ellipse reach across the
        // full width rather than half of it.
        VR->RadialGradientEx(CR.Left, CY, r, 0, 2 * Aspect, vtFill);
        Gr(C, 12 * P.State2 + 18, 0, 0, 0, vtFill);
        if (P.State2 != 0) {
          VR->RadialGradientEx(CX, CY, r, 0, Aspect, vtLine);
          // The first brightness moves from M towards 16 x State + 16 with the square of State2:
          // at State2 = 1 it is exactly that, and close to 0 it is hardly different from the plain
          // line of the other branch.
          DIB->SetGradientBrightnessAt(C, static_cast<float>(M + (16 * P.State - M + 16) * P.State2 * P.State2),
                                       static_cast<float>(M), 179, static_cast<float>(-1.5 * P.State2), vtLine);
        } else {
          VR->SetLineColor(Lt(C, RoundInt(M)));
        }
        VR->SetRasterMode(vrMiter);
        // Stroke and fill are separate and in this order, so that the fill covers the inner half
        // of the line and leaves only its outer half visible.
        VR->DrawPath(vdStroke);
        VR->DrawPath(vdFill);
        break;
      case FS_SoberSunken: {
        VR->RadialGradientEx(CX, CY, r, 0, Aspect, vtFill);
        // Lit, the fill and the line both darken by the same 4 units, so the edge keeps its
        // contrast to the face.
        const double g = -4 * P.State * F;
        Gr(C, g + 6 * F, g, 0, 1, vtFill);
        VR->SetLineColor(Lt(C, RoundInt(g + M)));
        VR->SetRasterMode(vrMiter);
        VR->DrawPath(vdFillStroke);
        break;
      }
      case FS_SoberOutline:
      case FS_SoberOutlineColor:
      case FS_SoberOutlineTransparent:
      case FS_SoberOutlineSwitch:
        VR->SetRasterMode(vrMiter);
        // The line gets thinner as State rises, down by one line width at State 1, while the
        // second width stays the same.
        VR->SetLineWidths(SW - P.State * w, SW + kHalfDiag);
        VR->SetLineColor(C);
        VR->DrawPath(vdStroke);
        break;
      case FS_SoberOutlineFill: {
        VR->SetRasterMode(vrMiter);
        const double s = -P.State * w;
        VR->SetLineWidths(s, -1);
        VR->SetLineColor((P.BackColor & 0xFFFFFF) | (C & 0xFF000000u));
        VR->DrawPath(vdStroke);
        VR->SetLineWidths(SW + s, SW + kHalfDiag);
        VR->SetLineColor(C);
        VR->DrawPath(vdStroke);
        break;
      }
      case FS_Channel:
        VGrad(vtFill);
        VGrad(vtLine);
        if (!Lit) {
          Gr(C, J, M, 0, 0, vtLine);
          Gr(C, (I + 5.4) * F, (I - 5.4) * F, 0, 0, vtFill);
          VR->SetRasterMode(vrMiter);
        } else {
          Gr(C, J, M, -0.1, 0, vtLine);
          Gr(C, -6.4 * F, -13.6 * F, 0.2, 0, vtFill);
        }
        VR->DrawPath(vdFillStroke);
        break;
      case FS_Pad2Color: {
        VGrad(vtLine);
        VGrad(vtFill);
        Gr(C, J, M, -0.2, 0, vtLine);
        Gr(C, (I + 9) * F, (I - 9) * F, 0.1, 0, vtFill);
        VR->SetRasterMode(vrMiter);
        VR->DrawPath(vdFillStroke);
        // The divider between the halves, filled directly.
        const int S1 = DM.FIntScale;
        // The halves are measured from the frame's top, so that a frame drawn
        // lower in its buffer keeps them in place (at top 0 these are half of
        // the bottoms).
        const double MidY = R0.Top + (R0.Bottom - R0.Top) * 0.5;
        // The divider lies halfway between the frame's top and the content's bottom, as two rows:
        // one slightly darker than the base and one in the base colour under it.
        const int Y = RoundInt(R0.Top + (CR.Bottom - R0.Top) * 0.5);
        const int XL = RoundInt(CR.Left + S1), XR = RoundInt(CR.Right - 2 * S1);
        DIB->FillRectAlpha(RECT{XL, Y, XR, Y + 1}, WinColorToPixel(Lt(C, -8)), 256);
        DIB->FillRectAlpha(RECT{XL, Y + 1, XR, Y + 2}, WinColorToPixel(C), 256);
        if (P.State > 0) {
          // The upper pad, shown for any State above 0. For a frame 40 high at top 0 with w = lw =
          // 1, its half ends at 20, the inset gives 3 to 17 and the bottom grows to 18.5.
          // DrawPadHalf builds a path of its own in this renderer, so the body has to be finished
          // before.
          TFloatRect U = R0;
          U.Bottom = static_cast<float>(MidY);
          U = Inset(U, static_cast<float>(2 * w + lw));
          U.Left -= static_cast<float>(w / 2);
          U.Bottom += static_cast<float>(1.5 * w);
          DrawPadHalf(P, DIB, VR, U, A, EA, 1 - P.State, true);
        }
        if (P.State < 1) {
          // The lower pad, shown until State reaches 1; in between both are drawn. In the same
          // example its half starts at 18, and the two insets together give 22 to 36, with the
          // bottom grown to 36.5, so it stays clear of the upper pad.
          TFloatRect D = R0;
          D.Top = static_cast<float>(MidY - w - 1);
          D = Inset(Inset(D, static_cast<float>(2 + w)), static_cast<float>(w));
          D.Left -= static_cast<float>(w / 2);
          D.Bottom += static_cast<float>(w / 2);
          DrawPadHalf(P, DIB, VR, D, B, EB, P.State, false);
        }
        break;
      }
      default:  // FS_Sober, FS_SoberDarkBottom
        VGrad(vtLine);
        VGrad(vtFill);
        if (!Lit) {
          Gr(C, J, M, -0.2, 0, vtLine);
          Gr(C, (I + 9) * F, (I - 9) * F, 0.1, 0, vtFill);
          VR->SetRasterMode(vrMiter);
        } else {
          // The lit forms keep the renderer's current join mode; only the unlit ones switch to
          // mitred corners here.
          Gr(C, J, M, -0.1, 0, vtLine);
          Gr(C, -4 * F, -16 * F, 0.2, 0, vtFill);
        }
        VR->DrawPath(vdFillStroke);
        break;
    }
  } else if (Style == FS_TitleBar) {
    VR->RadialGradientEx(CX, CY, CH / 2 * kSqrt2, 0, CH > 0 ? CW / CH : 1.0, vtFill);
    // At State 0 both ends are -24 units, which gives an even, darkened bar. At State 1 the
    // gradient runs from +40 units in the middle to the plain colour, so an active title glows.
    Gr(C, (64 * P.State - 24) * F, 24 * (P.State - 1) * F, 0.4, 0, vtFill);
    VR->DrawPath(vdFill);
  } else {
    // The styles without a stroke: one flat fill, with whatever State means for them already
    // worked into C.
    VR->SetFillColor(C);
    VR->DrawPath(vdFill);
  }
  // 7. Back to the renderer's normal mode.
  VR->SetRasterMode(vrRound);
}

// ---------------------------------------------------------------------------
// Classic frames

void DrawClassicBtnFrame(TBtnFrameStyle Style, TDIB* DIB, RECT R, const TColorShades& S, std::uint8_t Down) {
  ZT_ASSERT_GUI();
  // The range test depends on the classic styles being consecutive values from FS_Gol3D to
  // FS_GolFlatOld. Vector styles and empty rects draw nothing.
  if (!DIB || Style < FS_Gol3D || Style > FS_GolFlatOld || !NonEmpty(R)) return;
  // Only the value 1 means pressed; any other number is drawn raised.
  const bool Dn = Down == 1;
  switch (Style) {
    case FS_Gol3D:
    case FS_Gol3D2: {
      const TDCPainter D = PainterOf(DIB);
      // The black frame goes first and is then partly covered. Raised, the body starts at the
      // frame's own left and top, so black remains only at the right and bottom; pressed, it
      // starts one pixel further in and black remains on all sides.
      D.Frame(R, 0);
      if (Dn) {
        R.left += 1;
        R.top += 1;
      }
      R.right -= 1;
      R.bottom -= 1;
      TDCBody Ops(D);
      RaisedBody(Ops, R, S, Dn);
      break;
    }
    case FS_GolFlat: {
      const TDCPainter D = PainterOf(DIB);
      if (Dn) {
        // Pressed, black lines at the left and top push the face one pixel right and down, the
        // usual sign of a pushed button.
        D.Fill(RECT{R.left, R.top, R.left + 1, R.bottom}, 0);
        D.Fill(RECT{R.left, R.top, R.right, R.top + 1}, 0);
        R.left += 1;
        R.top += 1;
        D.FrameFill(R, S.Dark, S.Color);
      } else {
        GolFlatUp(D, R, S);
      }
      break;
    }
    case FS_GolFlat2: {
      // The same body as FS_Gol3D without a black frame, painted with the DIB's own fills, so no
      // device context is needed.
      TDIBBody Ops(DIB);
      RaisedBody(Ops, R, S, Dn);
      break;
    }
    case FS_GolGradient: {
      const TDCPainter D = PainterOf(DIB);
      if (Dn) {
        D.Frame(R, 0);
        // LineTo leaves out its end point, so the last corner is given one pixel beyond the line's
        // last pixel: x = right - 1 here draws up to right - 2 and stays off the black frame.
        D.Lines({{R.left + 1, R.bottom - 2}, {R.left + 1, R.top + 1}, {R.right - 1, R.top + 1}}, S.Dark);
        RowGradient(D, RECT{R.left + 2, R.top + 2, R.right - 1, R.bottom - 1}, ShadeColor(S, 0.5f),
                    ShadeColor(S, -0.5f));
      } else {
        // The end point lies one above the rect for the same reason; otherwise the topmost pixel
        // of the right side would stay unpainted.
        D.Lines({{R.left, R.bottom - 1}, {R.right - 1, R.bottom - 1}, {R.right - 1, R.top - 1}}, 0);
        R.right -= 1;
        R.bottom -= 1;
        if (!NonEmpty(R)) break;
        D.Bevel(R, S.Light, S.Dark);
        InsetRect(R);
        if (!NonEmpty(R)) break;
        D.Bevel(R, ShadeColor(S, -0.3f), ShadeColor(S, 0.25f));
        InsetRect(R);
        if (!NonEmpty(R)) break;
        RowGradient(D, R, ShadeColor(S, 0.55f), ShadeColor(S, -0.1f));
        // R has been inset past the inner bevel, so (right, bottom) is that bevel's last corner
        // pixel, as in GolFlatUp.
        D.Pixel(R.right, R.bottom, ShadeColor(S, 0.5f));
      }
      break;
    }
    case FS_Raised: {
      const TDCPainter D = PainterOf(DIB);
      if (Dn)
        D.Bevel(R, S.Dark, S.Light);
      else
        D.Bevel(R, S.Light, S.Dark);
      InsetRect(R);
      D.Fill(R, S.Color);
      break;
    }
    case FS_Engraved: {
      const TDCPainter D = PainterOf(DIB);
      D.Bevel(R, S.Dark, S.Light);
      InsetRect(R);
      if (!NonEmpty(R)) break;
      if (Dn) {
        // Pressed, a black line at the top and left replaces the raised inner bevel, and the face
        // keeps its full extent at the right and bottom.
        D.Lines({{R.left, R.bottom - 1}, {R.left, R.top}, {R.right, R.top}}, 0);
        R.left += 1;
        R.top += 1;
      } else {
        D.Bevel(R, S.Light, S.Dark);
        InsetRect(R);
      }
      D.Fill(R, S.Color);
      break;
    }
    case FS_Plain: DIB->FillRectAlpha(R, WinColorToPixel(S.Color), 256); break;
    case FS_FlatBorder: {
      // Follows the main display's line width and is at least 1, also when there are no metrics
      // yet; a width of 0 would make the frame vanish.
      const int lw = std::max(1, MainDispMetrics ? MainDispMetrics->FLineWidth : 1);
      DIB->FrameRectAlpha(R, 0xFF000000u, 256, lw);
      R.left += lw;
      R.top += lw;
      R.right -= lw;
      R.bottom -= lw;
      if (!NonEmpty(R)) break;
      if (Dn) {
        // The whole area before the shift. The dark shadow runs along its top and left, and the
        // min calls stop it at the far edge when the button is thinner than the line.
        const RECT Band = R;
        R.left += lw;
        R.top += lw;
        DIB->FillRectAlpha(R, WinColorToPixel(S.Color), 256);
        DIB->FillRectAlpha(RECT{Band.left, Band.top, Band.right, std::min(Band.top + lw, Band.bottom)},
                           WinColorToPixel(S.Dark), 256);
        DIB->FillRectAlpha(RECT{Band.left, Band.top, std::min(Band.left + lw, Band.right), Band.bottom},
                           WinColorToPixel(S.Dark), 256);
      } else {
        DIB->FrameAndFill(R, WinColorToPixel(ShadeColor(S, 1.4f)), WinColorToPixel(S.Color), 256, lw);
      }
      break;
    }
    case FS_Glass: GlassRows(DIB, R, S, Dn); break;
    case FS_Glass2: {
      // Two nested frames around a black centre: the outer one lit at the top and left, the inner
      // one at the bottom and right, with one brighter pixel in the corner where each is lit.
      DIB->Frame3D(R, WinColorToPixel(ShadeColor(S, 0.7f)), 0xFF000000u, 256);
      DIB->SetPixelClipped(R.left, R.top, WinColorToPixel(ShadeColor(S, 2)));
      InsetRect(R);
      if (!NonEmpty(R)) break;
      DIB->Frame3D(R, 0xFF000000u, WinColorToPixel(ShadeColor(S, -0.7f)), 256);
      InsetRect(R);
      DIB->SetPixelClipped(R.right, R.bottom, WinColorToPixel(S.Color));
      if (NonEmpty(R)) DIB->FillRectAlpha(R, 0xFF000000u, 256);
      break;
    }
    case FS_GolFlatOld: {
      const TDCPainter D = PainterOf(DIB);
      if (Dn) {
        D.Fill(RECT{R.left, R.top, R.left + 1, R.bottom}, S.Dark);
        D.Fill(RECT{R.left, R.top, R.right, R.top + 1}, S.Dark);
        R.left += 1;
        R.top += 1;
        D.Fill(R, S.Color);
      } else {
        GolFlatUp(D, R, S);
      }
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Borders

void DrawQuickBorderCanvas(TQuickBorderStyle Style, HDC Canvas, RECT Rect, const TColorShades& Shades) {
  ZT_ASSERT_GUI();
  if (!Canvas) return;
  // A zero offset: the rect is in the device context's own logical coordinates, unlike the DIB
  // painters above, which add the buffer's origin.
  TDCBorderOps Ops{TDCPainter{Canvas, 0, 0}};
  DrawBorder(Style, Ops, Rect, Shades);
}

void DrawQuickBorderDIB(TQuickBorderStyle Style, TDIB* DIB, RECT Rect, const TColorShades& Shades) {
  ZT_ASSERT_GUI();
  if (!DIB) return;
  TDIBBorderOps Ops{DIB};
  DrawBorder(Style, Ops, Rect, Shades);
}

TQuickBorderStyleEx QuickBorderStyleToEx(TQuickBorderStyle Style) {
  const int I = static_cast<int>(Style);
  return I < QuickBorderStyleCount ? kBorderTable[I].Traits : 0;
}

// Looks for an exact match of the whole set, and the first row wins. The empty set stands in two
// rows and so comes back as bsNone; a combination that no style has gives bsUnknown.
TQuickBorderStyle QuickBorderStyleFromEx(TQuickBorderStyleEx Set) {
  for (const TBorderEntry& E : kBorderTable)
    if (E.Traits == Set) return E.Style;
  return TQBS::bsUnknown;
}

// Single is tested first, so a set holding both single and double bits counts as one line.
int GetBorderLineCount(TQuickBorderStyleEx Set) {
  if (Set & bsxSingle) return 1;
  if (Set & bsxAnyDouble) return 2;
  return 0;
}

// ---------------------------------------------------------------------------
// Arrow

void DrawVectorArrow(TDIB* DIB, double CX, double CY, double Size, double Aspect, double Width, double Angle,
                     std::uint32_t Color, int Flags) {
  ZT_ASSERT_GUI();
  // A missing DIB and a DIB without a renderer are treated alike: nothing is drawn.
  IVectorRenderer* VR = DIB ? DIB->GetRenderer() : nullptr;
  if (!VR) return;
  double H, g;
  if (Flags & VA_NoSnap) {
    H = Size * 0.5;
    g = -H * 0.5;
  } else {
    // Rounds the arrow's length to whole pixels and places it so that its ends fall on half
    // pixels. Size 9 gives a length of 5 from -2.5 to 2.5; size 8 gives 4 from -1.5 to 2.5.
    const int Hi = static_cast<int>(static_cast<unsigned>(RoundInt(Size + 1)) >> 1);
    H = Hi;
    g = -0.5 - (static_cast<unsigned>(Hi - 1) >> 1);
    if (Hi < 1) g = -0.5;  // a zero length has no half to step back
  }
  const double V = H * Aspect;
  // Subtracts three quarters of a turn, because the unrotated arrow points down. Angle 0 thus
  // points right, a quarter turn points up and three quarters point down, with y growing downward.
  const double m = Angle - 4.71238898038469;
  const double cm = std::cos(m), sm = std::sin(m);
  // Takes u along the arrow and v across it, turns them and moves them to the centre. The added
  // 0.5 puts the origin in the middle of the pixel at (CX, CY).
  auto Map = [&](double u, double v, double& X, double& Y) {
    X = CX + 0.5 - cm * v + sm * u;
    Y = CY + 0.5 + sm * v + cm * u;
  };
  double P0x, P0y, P1x, P1y, P2x, P2y, P3x, P3y, P4x, P4y, P5x, P5y;
  // P0 is the tip, P1 and P3 are the two ends at the back, and P2 and P4 are control points close
  // beside the tip, 12 percent of the half width away, which make the sides curve inward.
  Map(g + H, 0, P0x, P0y);
  Map(g, -V, P1x, P1y);
  Map(g + H, -0.12 * V, P2x, P2y);
  Map(g, V, P3x, P3y);
  Map(g + H, 0.12 * V, P4x, P4y);
  // In a filled arrow Width sets how far the back edge is drawn towards the tip: 0 leaves it
  // straight and 1 puts its control point on the tip. With VA_Outline the same parameter is the
  // line's width.
  Map(g + H * Width, 0, P5x, P5y);
  const TVectorABGR VC = SwapRedBlue(Color);  // the renderer's colour carries red in the low byte
  VR->BeginPath();
  VR->MoveTo(P3x, P3y);
  // Using P4 twice as control point bends the side strongly towards the tip; the next curve
  // mirrors it with P2, from the tip to the other end.
  VR->CubicTo(P4x, P4y, P4x, P4y, P0x, P0y);
  VR->CubicTo(P2x, P2y, P2x, P2y, P1x, P1y);
  if (Flags & VA_Outline) {
    // The path is left open here, so an outlined arrow has two sides and no back.
    VR->SetLineWidth(Width);
    if (!(Flags & VA_KeepColor)) VR->SetLineColor(VC);
    VR->DrawPath(vdStroke);
  } else {
    if (Width != 0)
      VR->QuadTo(P5x, P5y, P3x, P3y);
    else
      VR->LineTo(P3x, P3y);
    VR->ClosePath();
    VR->SetRasterMode(vrBevel);
    // With VA_KeepColor the renderer's current fill stays, so a caller can set a gradient
    // beforehand.
    if (!(Flags & VA_KeepColor)) VR->SetFillColor(VC);
    VR->DrawPath(vdFill);
    VR->SetRasterMode(vrRound);
  }
}

// ---------------------------------------------------------------------------
// Device-context helpers

void SetCachedBrush(HBRUSH& Brush, TWinColor Color) {
  ZT_ASSERT_GUI();
  // The variable owns its brush: the old one is deleted before the new one is stored. Start it at
  // null, and do not leave the brush selected in a device context when calling this.
  if (Brush) DeleteObject(Brush);
  Brush = CreateSolidBrush(Color & 0xFFFFFF);
}

// An ExtTextOutW with no text and ETO_OPAQUE fills the rect with the DC's current background
// colour, so no brush has to be created.
void FillRectOpaque(HDC DC, const RECT& Rect) {
  ZT_ASSERT_GUI();
  ExtTextOutW(DC, 0, 0, ETO_OPAQUE, &Rect, nullptr, 0, nullptr);
}

// The DC's background colour stays changed afterwards, which matters to a caller that draws opaque
// text next.
void FillRectColor(HDC DC, const RECT& Rect, TWinColor Color) {
  ZT_ASSERT_GUI();
  SetBkColor(DC, Color & 0xFFFFFF);
  FillRectOpaque(DC, Rect);
}

void FrameFillRect(HDC DC, const RECT& Rect, TWinColor FrameColor, TWinColor FillColor) {
  ZT_ASSERT_GUI();
  if (!NonEmpty(Rect)) return;
  HBRUSH Brush = CreateSolidBrush(FrameColor & 0xFFFFFF);
  FrameRect(DC, &Rect, Brush);
  DeleteObject(Brush);
  // A rect up to two pixels wide or high is all frame, and the fill is skipped.
  RECT In = Rect;
  InsetRect(In);
  if (NonEmpty(In)) FillRectColor(DC, In, FillColor);
}

// The bottom and right lines are drawn last, so the top-right and bottom-left corner pixels take
// the BottomRight colour. On a rect one pixel wide or high they cover the first two lines wherever
// they overlap.
void BevelRect(HDC DC, const RECT& R, TWinColor TopLeft, TWinColor BottomRight) {
  ZT_ASSERT_GUI();
  if (!NonEmpty(R)) return;
  FillRectColor(DC, RECT{R.left, R.top, R.right, R.top + 1}, TopLeft);
  FillRectColor(DC, RECT{R.left, R.top, R.left + 1, R.bottom}, TopLeft);
  FillRectColor(DC, RECT{R.left, R.bottom - 1, R.right, R.bottom}, BottomRight);
  FillRectColor(DC, RECT{R.right - 1, R.top, R.right, R.bottom}, BottomRight);
}

// Pairs each enumerator's spelling with its value for the type registry. A new enumerator needs
// its own row here to be known by name; the rows carry their values, so their order is free.
void RegisterFrameEnums() {
  RegisterEnum<TBtnFrameStyle>("TBtnFrameStyle", {{"FS_Bitmap", FS_Bitmap},
                                                  {"FS_Transparent", FS_Transparent},
                                                  {"FS_Gol3D", FS_Gol3D},
                                                  {"FS_Gol3D2", FS_Gol3D2},
                                                  {"FS_GolFlat", FS_GolFlat},
                                                  {"FS_GolFlat2", FS_GolFlat2},
                                                  {"FS_GolGradient", FS_GolGradient},
                                                  {"FS_Raised", FS_Raised},
                                                  {"FS_Engraved", FS_Engraved},
                                                  {"FS_Plain", FS_Plain},
                                                  {"FS_FlatBorder", FS_FlatBorder},
                                                  {"FS_Glass", FS_Glass},
                                                  {"FS_Glass2", FS_Glass2},
                                                  {"FS_GolFlatOld", FS_GolFlatOld},
                                                  {"FS_VectorTransparent", FS_VectorTransparent},
                                                  {"FS_Sober", FS_Sober},
                                                  {"FS_SoberCombo", FS_SoberCombo},
                                                  {"FS_SoberDarkBottom", FS_SoberDarkBottom},
                                                  {"FS_SoberFlat", FS_SoberFlat},
                                                  {"FS_SoberLight", FS_SoberLight},
                                                  {"FS_SoberLightFill", FS_SoberLightFill},
                                                  {"FS_SoberGlass", FS_SoberGlass},
                                                  {"FS_SoberPlain", FS_SoberPlain},
                                                  {"FS_Pad", FS_Pad},
                                                  {"FS_TitleBar", FS_TitleBar},
                                                  {"FS_DigiWheel", FS_DigiWheel},
                                                  {"FS_SoberSunken", FS_SoberSunken},
                                                  {"FS_SoberOutline", FS_SoberOutline},
                                                  {"FS_SoberOutlineColor", FS_SoberOutlineColor},
                                                  {"FS_SoberOutlineTransparent", FS_SoberOutlineTransparent},
                                                  {"FS_SoberOutlineSwitch", FS_SoberOutlineSwitch},
                                                  {"FS_SoberOutlineFill", FS_SoberOutlineFill},
                                                  {"FS_SoberPlainFadeIn", FS_SoberPlainFadeIn},
                                                  {"FS_Channel", FS_Channel},
                                                  {"FS_PanelTab", FS_PanelTab},
                                                  {"FS_DistinctArrow", FS_DistinctArrow},
                                                  {"FS_ColorBtn", FS_ColorBtn},
                                                  {"FS_Pad2Color", FS_Pad2Color}});
  RegisterEnum<TBtnCornerStyle>("TBtnCornerStyle", {{"BC_Square", BC_Square},
                                                    {"BC_Rounded_Light", BC_Rounded_Light},
                                                    {"BC_Rounded_Medium", BC_Rounded_Medium},
                                                    {"BC_Rounded_Full", BC_Rounded_Full},
                                                    {"BC_Rounded_Full_MoreRoom", BC_Rounded_Full_MoreRoom},
                                                    {"BC_Rounded_Full_H", BC_Rounded_Full_H},
                                                    {"BC_Rounded_Full_V", BC_Rounded_Full_V},
                                                    {"BC_Rounded_Rel_Light", BC_Rounded_Rel_Light},
                                                    {"BC_Balloon_Light", BC_Balloon_Light},
                                                    {"BC_Balloon_Medium", BC_Balloon_Medium},
                                                    {"BC_Balloon_Full", BC_Balloon_Full},
                                                    {"BC_CRT", BC_CRT},
                                                    {"BC_Pad_Soft", BC_Pad_Soft},
                                                    {"BC_Pad_Light", BC_Pad_Light},
                                                    {"BC_Pad_Medium", BC_Pad_Medium},
                                                    {"BC_Pad_Full", BC_Pad_Full},
                                                    {"BC_Pad_Cut", BC_Pad_Cut},
                                                    {"BC_Bulge_H", BC_Bulge_H},
                                                    {"BC_Bulge_V", BC_Bulge_V},
                                                    {"BC_Drop_H", BC_Drop_H},
                                                    {"BC_Drop_V", BC_Drop_V},
                                                    {"BC_Bean", BC_Bean},
                                                    {"BC_Bean_H", BC_Bean_H},
                                                    {"BC_Bean_V", BC_Bean_V},
                                                    {"BC_Bean_Alt_H", BC_Bean_Alt_H},
                                                    {"BC_Cushion_Light_H", BC_Cushion_Light_H},
                                                    {"BC_Cushion_Medium_H", BC_Cushion_Medium_H},
                                                    {"BC_Drop_In_H", BC_Drop_In_H},
                                                    {"BC_Arrow_In_H", BC_Arrow_In_H},
                                                    {"BC_Arrow_In_V", BC_Arrow_In_V},
                                                    {"BC_Arrow_Out_H", BC_Arrow_Out_H},
                                                    {"BC_Arrow_Out_V", BC_Arrow_Out_V},
                                                    {"BC_Skew_H", BC_Skew_H},
                                                    {"BC_Skew_V", BC_Skew_V},
                                                    {"BC_AltSkew_H", BC_AltSkew_H},
                                                    {"BC_AltSkew_V", BC_AltSkew_V},
                                                    {"BC_SharpSkew_H", BC_SharpSkew_H},
                                                    {"BC_SharpSkew_V", BC_SharpSkew_V}});
  using B = TQuickBorderStyle;
  RegisterEnum<TQuickBorderStyle>("TQuickBorderStyle", {{"bsNone", B::bsNone},
                                                        {"bsUnknown", B::bsUnknown},
                                                        {"bsRaised", B::bsRaised},
                                                        {"bsRounded", B::bsRounded},
                                                        {"bsBlack", B::bsBlack},
                                                        {"bsSingle", B::bsSingle},
                                                        {"bsFlatSingle", B::bsFlatSingle},
                                                        {"bsOpaqueSingle", B::bsOpaqueSingle},
                                                        {"bsMiterSingle", B::bsMiterSingle},
                                                        {"bsOpaqueMiterSingle", B::bsOpaqueMiterSingle},
                                                        {"bsColorSingle", B::bsColorSingle},
                                                        {"bsColorMiterSingle", B::bsColorMiterSingle},
                                                        {"bsRoomSingle", B::bsRoomSingle},
                                                        {"bsDouble", B::bsDouble},
                                                        {"bsFlatDouble", B::bsFlatDouble},
                                                        {"bsOpaqueDouble", B::bsOpaqueDouble},
                                                        {"bsMiterDouble", B::bsMiterDouble},
                                                        {"bsColorDouble", B::bsColorDouble},
                                                        {"bsOutlineDouble", B::bsOutlineDouble},
                                                        {"bsOpaqueDoubleAlt", B::bsOpaqueDoubleAlt}});
  using X = TQuickBorderTrait;
  RegisterEnum<TQuickBorderTrait>("TQuickBorderTrait", {{"bsxSingle", X::bsxSingle},
                                                        {"bsxDouble", X::bsxDouble},
                                                        {"bsxDoubleAlt", X::bsxDoubleAlt},
                                                        {"bsxDoubleOutline", X::bsxDoubleOutline},
                                                        {"bsxRoom", X::bsxRoom},
                                                        {"bsxOpaque", X::bsxOpaque},
                                                        {"bsxColor", X::bsxColor},
                                                        {"bsxMiter", X::bsxMiter},
                                                        {"bsxBlackFill", X::bsxBlackFill},
                                                        {"bsxGradient", X::bsxGradient},
                                                        {"bsxOldRaised", X::bsxOldRaised},
                                                        {"bsxOldFlat", X::bsxOldFlat},
                                                        {"bsxOldRounded", X::bsxOldRounded}});
  RegisterEnum<TTextAlign>("TTextAlign", {{"ttaTopLeft", ttaTopLeft},
                                          {"ttaTop", ttaTop},
                                          {"ttaTopRight", ttaTopRight},
                                          {"ttaRight", ttaRight},
                                          {"ttaBottomRight", ttaBottomRight},
                                          {"ttaBottom", ttaBottom},
                                          {"ttaBottomLeft", ttaBottomLeft},
                                          {"ttaLeft", ttaLeft},
                                          {"ttaCenter", ttaCenter},
                                          {"ttaBitmapLeft", ttaBitmapLeft},
                                          {"ttaBitmapRight", ttaBitmapRight},
                                          {"ttaBitmapTop", ttaBitmapTop},
                                          {"ttaBitmapBottom", ttaBitmapBottom}});
}

// Run this before anything that looks these enumerations up by name.
bool BtnFrames_Init() {
  ZT_ASSERT_GUI();
  RegisterFrameEnums();
  return true;
}
void BtnFrames_Fini() { ZT_ASSERT_GUI(); }
