// The GDI object table, stock objects, brushes, pens, palettes, bitmaps and
// DIB sections.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "win/gdi_internal.h"

using namespace zt::platform::gdi::detail;

namespace zt::platform::gdi::detail {
namespace {

// Keeps the GDI objects in one process-wide table and implements the calls that create, describe,
// change and delete them. A create call checks its arguments, builds a record and hands it to
// AddObject, which returns the handle; later calls turn the handle back into the record with
// FindObject or a typed Find. Public calls take GdiLock, and the detail helpers expect it held.
// Stock objects are built together on first request and flagged, so deleting them has no effect.
// ReadPixel and WritePixel translate between the stored bit depths and a common 0xAARRGGBB value.
struct Table {
  std::unordered_map<std::uintptr_t, std::unique_ptr<Object>> Objects;
  // Handles count up from here in steps of 16, so the first is 0x10010. That keeps them clear of
  // the small integers (1 to 31) that brush arguments use for system colours.
  std::uintptr_t Next = 0x10000;
  // Indexed by stock object number; slots that MakeStockObjects does not fill stay null.
  HGDIOBJ Stock[20] = {};
  HBITMAP DefaultBitmap = nullptr;
};

Table& Objects() {
  static Table* T = new Table;  // never destroyed: DCs may be released during exit
  return *T;
}

// DeleteObject, SetPaletteEntries and LiveObjectCount test the Stock flag later.
HGDIOBJ MakeStock(std::unique_ptr<Object> O) {
  O->Stock = true;
  return AddObject(std::move(O));
}

// Dc marks the brush whose colour comes from the DC that draws with it, so one shared object can
// show a different colour on each DC.
HGDIOBJ StockBrush(COLORREF C, UINT Style, bool Dc = false) {
  auto B = std::make_unique<BrushObject>();
  B->Color = C;
  B->Style = Style;
  B->DcBrush = Dc;
  return MakeStock(std::move(B));
}

HGDIOBJ StockPen(COLORREF C, int Style, bool Dc = false) {
  auto P = std::make_unique<PenObject>();
  P->Color = C;
  P->Style = Style;
  P->DcPen = Dc;
  return MakeStock(std::move(P));
}

HGDIOBJ StockFont(LONG Height, LONG Weight) {
  auto F = std::make_unique<FontObject>();
  F->Log.lfHeight = Height;
  F->Log.lfWeight = Weight;
  F->Log.lfCharSet = DEFAULT_CHARSET;
  const char16_t Face[] = u"MS Sans Serif";
  // std::end lies past the terminating zero, so the terminator is copied along with the 13 letters
  // and spaces.
  std::copy(std::begin(Face), std::end(Face), F->Log.lfFaceName);
  return MakeStock(std::move(F));
}

// Both stock getters call this first. The caller holds GdiLock, so two threads cannot build the
// set at once.
void MakeStockObjects(Table& T) {
  // The white brush is made first and the lock is held throughout, so a filled slot means the set
  // exists.
  if (T.Stock[WHITE_BRUSH]) return;
  T.Stock[WHITE_BRUSH] = StockBrush(RGB(255, 255, 255), BS_SOLID);
  T.Stock[LTGRAY_BRUSH] = StockBrush(RGB(192, 192, 192), BS_SOLID);
  T.Stock[GRAY_BRUSH] = StockBrush(RGB(128, 128, 128), BS_SOLID);
  T.Stock[DKGRAY_BRUSH] = StockBrush(RGB(64, 64, 64), BS_SOLID);
  T.Stock[BLACK_BRUSH] = StockBrush(RGB(0, 0, 0), BS_SOLID);
  T.Stock[NULL_BRUSH] = StockBrush(0, BS_NULL);
  T.Stock[WHITE_PEN] = StockPen(RGB(255, 255, 255), PS_SOLID);
  T.Stock[BLACK_PEN] = StockPen(RGB(0, 0, 0), PS_SOLID);
  T.Stock[NULL_PEN] = StockPen(0, PS_NULL);
  T.Stock[DC_BRUSH] = StockBrush(RGB(255, 255, 255), BS_SOLID, true);
  T.Stock[DC_PEN] = StockPen(0, PS_SOLID, true);
  // In a LOGFONT a positive height is the cell height and a negative one the character height, so
  // 16 and -11 measure different things.
  T.Stock[SYSTEM_FONT] = StockFont(16, FW_BOLD);
  T.Stock[DEFAULT_GUI_FONT] = StockFont(-11, FW_NORMAL);
  // The default palette: the sixteen colours every display has.
  auto Pal = std::make_unique<PaletteObject>();
  static const BYTE Vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                  {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                  {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                  {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  for (const auto& C : Vga) Pal->Entries.push_back({C[0], C[1], C[2], 0});
  T.Stock[DEFAULT_PALETTE] = MakeStock(std::move(Pal));
  auto Bm = std::make_unique<BitmapObject>();
  Bm->Width = Bm->Height = 1;
  Bm->BitCount = 1;
  // One pixel needs one bit, but device bitmap rows are padded to 2 bytes, as in CreateBitmap.
  Bm->RowBytes = 2;
  Bm->Storage.assign(1, 0);
  Bm->ColorTable = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  T.DefaultBitmap = static_cast<HBITMAP>(MakeStock(std::move(Bm)));
}

// Serves DIB sections (rows padded to 4 bytes) and device bitmaps (2 bytes). The result is
// zero-filled and not yet in the table; the caller adds compression and colour table, then calls
// AddObject. Null means a size that is not positive or too much pixel memory.
std::unique_ptr<BitmapObject> NewBitmap(int W, int H, int BitCount, bool Dib, bool TopDown, int RowAlign) {
  if (W <= 0 || H <= 0) return nullptr;
  // Computed in 64 bits, since width times depth can pass the range of int.
  std::int64_t RowBits = static_cast<std::int64_t>(W) * BitCount;
  // Rounds the row up to whole RowAlign units. W = 3 at 24 bits with RowAlign = 4 is 72 bits, (72
  // + 31) / 32 = 3 units, 12 bytes.
  std::int64_t Row = (RowBits + RowAlign * 8 - 1) / (RowAlign * 8) * RowAlign;
  std::int64_t Bytes = Row * H;
  if (Bytes > (std::int64_t{1} << 31)) return nullptr;  // as the platform, no single bitmap of 2 GB or more
  auto B = std::make_unique<BitmapObject>();
  B->Width = W;
  B->Height = H;
  B->BitCount = BitCount;
  B->IsDib = Dib;
  B->TopDown = TopDown;
  B->RowBytes = static_cast<std::ptrdiff_t>(Row);
  // Storage counts 8-byte elements, so the size is rounded up: 12 bytes take 2 elements.
  B->Storage.assign(static_cast<std::size_t>((Bytes + 7) / 8), 0);
  return B;
}

// Walks the whole table and compares H with the handles in the current state of each DC, so the
// cost grows with the number of live objects.
bool IsSelectedAnywhere(HGDIOBJ H) {
  for (auto& [Key, O] : Objects().Objects) {
    if (O->Type != Kind::Dc) continue;
    const DcState& S = static_cast<DcObject*>(O.get())->State;
    if (S.Brush == H || S.Pen == H || S.Palette == H || S.Bitmap == H || S.Font == H) return true;
  }
  return false;
}

}  // namespace

// Left alive like the table, so calls during exit still find it. The mutex is not recursive: code
// that holds it must not call a public GDI function that takes it.
std::mutex& GdiLock() {
  static std::mutex* M = new std::mutex;
  return *M;
}

// Takes ownership and returns the key as the handle. Removed keys are not handed out again while
// the counter runs on, so an old handle finds nothing instead of a newer object.
HGDIOBJ AddObject(std::unique_ptr<Object> Obj) {
  if (!Obj) return nullptr;
  Table& T = Objects();
  T.Next += 16;
  auto Key = T.Next;
  T.Objects.emplace(Key, std::move(Obj));
  return reinterpret_cast<HGDIOBJ>(Key);
}

// The handle is looked up as a number and not dereferenced, so a null or foreign value gives null.
// The pointer stays good until the object is removed; growth of the table does not move the
// records.
Object* FindObject(HGDIOBJ H) {
  Table& T = Objects();
  auto It = T.Objects.find(reinterpret_cast<std::uintptr_t>(H));
  return It == T.Objects.end() ? nullptr : It->second.get();
}

// Destroys the record; an unknown handle is ignored. Whether the object is still in use is checked
// by DeleteObject, not here.
void RemoveObject(HGDIOBJ H) { Objects().Objects.erase(reinterpret_cast<std::uintptr_t>(H)); }

HGDIOBJ StockObjectLocked(int I) {
  Table& T = Objects();
  MakeStockObjects(T);
  if (I < 0 || I >= 20) return nullptr;
  return T.Stock[I];
}

// CreateBitmap returns this same handle for a zero width or height; being a stock object, it
// survives DeleteObject.
HBITMAP DefaultBitmapLocked() {
  Table& T = Objects();
  MakeStockObjects(T);
  return T.DefaultBitmap;
}

// X and Y are not checked against the bounds, so callers must clip first. Depths below 32 bits
// return 0 in the alpha byte.
std::uint32_t ReadPixel(const Target& T, int X, int Y) {
  const BYTE* Row = T.Row(Y);
  switch (T.BitCount) {
    case 32: {
      std::uint32_t P;
      std::memcpy(&P, Row + static_cast<std::ptrdiff_t>(X) * 4, 4);
      return P;
    }
    case 24: {
      const BYTE* P = Row + static_cast<std::ptrdiff_t>(X) * 3;
      return P[0] | (P[1] << 8) | (static_cast<std::uint32_t>(P[2]) << 16);
    }
    case 16: {
      std::uint16_t V;
      std::memcpy(&V, Row + static_cast<std::ptrdiff_t>(X) * 2, 2);
      // Five bits widen to eight by repeating their top bits below: 31 gives 248 | 7 = 255 and 16
      // gives 128 | 4 = 132, so black and white stay exact.
      std::uint32_t R = (V >> 10) & 31, G = (V >> 5) & 31, B = V & 31;
      return ((R << 3 | R >> 2) << 16) | ((G << 3 | G >> 2) << 8) | (B << 3 | B >> 2);
    }
    default: {
      int Bpp = T.BitCount;
      int Bit = X * Bpp;
      // Pixels are packed from the high bits down. At 4 bits, X = 2 starts at bit 8 and takes the
      // high half of byte 1; X = 3 starts at bit 12 and takes the low half.
      unsigned Index = (Row[Bit / 8] >> (8 - Bpp - Bit % 8)) & ((1u << Bpp) - 1);
      // A table may hold fewer entries than the depth allows; indices past its end read as black.
      if (!T.ColorTable || Index >= T.ColorTable->size()) return 0;
      const RGBQUAD& Q = (*T.ColorTable)[Index];
      return Q.rgbBlue | (Q.rgbGreen << 8) | (static_cast<std::uint32_t>(Q.rgbRed) << 16);
    }
  }
}

// Like ReadPixel, relies on the caller for clipping. A 32-bit target stores the top byte as given,
// so the caller decides which alpha ends up in memory.
void WritePixel(const Target& T, int X, int Y, std::uint32_t Pixel) {
  BYTE* Row = T.Row(Y);
  switch (T.BitCount) {
    case 32: std::memcpy(Row + static_cast<std::ptrdiff_t>(X) * 4, &Pixel, 4); return;
    case 24: {
      BYTE* P = Row + static_cast<std::ptrdiff_t>(X) * 3;
      P[0] = Pixel & 0xFF;
      P[1] = (Pixel >> 8) & 0xFF;
      P[2] = (Pixel >> 16) & 0xFF;
      return;
    }
    case 16: {
      // The shifts keep the top five bits of each channel, so a value widened by ReadPixel is
      // written back unchanged.
      std::uint16_t V =
          static_cast<std::uint16_t>((((Pixel >> 19) & 31) << 10) | (((Pixel >> 11) & 31) << 5) | ((Pixel >> 3) & 31));
      std::memcpy(Row + static_cast<std::ptrdiff_t>(X) * 2, &V, 2);
      return;
    }
    default: {
      // The nearest colour of the table.
      unsigned Best = 0;
      // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry is
      // accepted. On a tie the lower index stays.
      int BestDist = 1 << 30;
      if (T.ColorTable) {
        for (unsigned i = 0; i < T.ColorTable->size(); ++i) {
          const RGBQUAD& Q = (*T.ColorTable)[i];
          int dr = Q.rgbRed - static_cast<int>((Pixel >> 16) & 0xFF);
          int dg = Q.rgbGreen - static_cast<int>((Pixel >> 8) & 0xFF);
          int db = Q.rgbBlue - static_cast<int>(Pixel & 0xFF);
          int D = dr * dr + dg * dg + db * db;
          if (D < BestDist) {
            BestDist = D;
            Best = i;
          }
        }
      }
      int Bpp = T.BitCount;
      int Bit = X * Bpp;
      int Shift = 8 - Bpp - Bit % 8;
      // Covers this pixel's bits, so neighbours in the same byte keep theirs. At 1 bit and X = 3,
      // Shift is 4 and Mask 0x10.
      BYTE Mask = static_cast<BYTE>(((1u << Bpp) - 1) << Shift);
      BYTE& B = Row[Bit / 8];
      B = static_cast<BYTE>((B & ~Mask) | ((Best << Shift) & Mask));
      return;
    }
  }
}

}  // namespace zt::platform::gdi::detail

// ---------------------------------------------------------------------------

HGDIOBJ GetStockObject(int i) {
  std::lock_guard Lock(GdiLock());
  return StockObjectLocked(i);
}

// DCs and unknown handles are refused. A stock object reports success but stays. An object
// selected into a DC stays too and gives FALSE, because the DC refers to it by handle.
BOOL DeleteObject(HGDIOBJ h) {
  std::lock_guard Lock(GdiLock());
  Object* O = FindObject(h);
  if (!O || O->Type == Kind::Dc) return FALSE;
  if (O->Stock) return TRUE;
  if (O->Type == Kind::Bitmap && static_cast<BitmapObject*>(O)->SelectedInto) return FALSE;
  // A DC keeps its clip as a Region value, not a handle, so deleting a region needs no search.
  if (O->Type != Kind::Region && IsSelectedAnywhere(h)) return FALSE;
  RemoveObject(h);
  return TRUE;
}

int GetObjectType(HGDIOBJ h) {
  std::lock_guard Lock(GdiLock());
  Object* O = FindObject(h);
  if (!O) return 0;
  switch (O->Type) {
    case Kind::Region: return OBJ_REGION;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Pen: return OBJ_PEN;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Palette: return OBJ_PAL;
    case Kind::Dc: return static_cast<DcObject*>(O)->IsWindow ? OBJ_DC : OBJ_MEMDC;
    case Kind::Font: return OBJ_FONT;
  }
  return 0;
}

// A null pv asks for the size needed. Otherwise Put copies the whole record, or writes nothing and
// returns 0 when c is too small.
int GetObjectW(HANDLE h, int c, LPVOID pv) {
  std::lock_guard Lock(GdiLock());
  Object* O = FindObject(h);
  if (!O || c < 0) return 0;
  auto Put = [&](const void* Data, int Size) -> int {
    if (!pv) return Size;
    if (c < Size) return 0;
    std::memcpy(pv, Data, static_cast<std::size_t>(Size));
    return Size;
  };
  switch (O->Type) {
    case Kind::Bitmap: {
      auto* B = static_cast<BitmapObject*>(O);
      DIBSECTION D{};
      D.dsBm.bmType = 0;
      D.dsBm.bmWidth = B->Width;
      D.dsBm.bmHeight = B->Height;
      D.dsBm.bmWidthBytes = static_cast<LONG>(B->RowBytes);
      D.dsBm.bmPlanes = 1;
      D.dsBm.bmBitsPixel = static_cast<WORD>(B->BitCount);
      D.dsBm.bmBits = B->IsDib ? B->Memory() : nullptr;
      if (!B->IsDib) return Put(&D.dsBm, sizeof(BITMAP));
      D.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
      D.dsBmih.biWidth = B->Width;
      // A negative height is the DIB convention for rows stored top first.
      D.dsBmih.biHeight = B->TopDown ? -B->Height : B->Height;
      D.dsBmih.biPlanes = 1;
      D.dsBmih.biBitCount = static_cast<WORD>(B->BitCount);
      D.dsBmih.biCompression = B->Compression;
      D.dsBmih.biSizeImage = static_cast<DWORD>(B->RowBytes * B->Height);
      D.dsBmih.biClrUsed = static_cast<DWORD>(B->ColorTable.size());
      if (B->Compression == BI_BITFIELDS) {
        D.dsBitfields[0] = 0x00FF0000;
        D.dsBitfields[1] = 0x0000FF00;
        D.dsBitfields[2] = 0x000000FF;
      }
      if (!pv) return sizeof(DIBSECTION);
      // A buffer too small for a DIBSECTION still gets the leading BITMAP, so callers that ask for
      // a plain BITMAP work with DIB sections too.
      return c >= static_cast<int>(sizeof(DIBSECTION)) ? Put(&D, sizeof(DIBSECTION)) : Put(&D.dsBm, sizeof(BITMAP));
    }
    case Kind::Brush: {
      auto* B = static_cast<BrushObject*>(O);
      LOGBRUSH L{B->Style, B->Color, 0};
      return Put(&L, sizeof(L));
    }
    case Kind::Pen: {
      auto* P = static_cast<PenObject*>(O);
      LOGPEN L{static_cast<UINT>(P->Style), {P->Width, 0}, P->Color};
      return Put(&L, sizeof(L));
    }
    case Kind::Palette: {
      // A palette reports its entry count as a 16-bit value, not the entries.
      WORD N = static_cast<WORD>(static_cast<PaletteObject*>(O)->Entries.size());
      return Put(&N, sizeof(N));
    }
    case Kind::Font: return Put(&static_cast<FontObject*>(O)->Log, sizeof(LOGFONTW));
    default: return 0;
  }
}

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) return nullptr;
  std::lock_guard Lock(GdiLock());
  auto F = std::make_unique<FontObject>();
  F->Log = *lplf;
  // The caller's name may fill the array without a terminator; forcing the last unit to zero keeps
  // later readers inside it.
  F->Log.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(AddObject(std::move(F)));
}

// Takes no lock itself, because CreateBrushIndirect does.
HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH L{BS_SOLID, color, 0};
  return CreateBrushIndirect(&L);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* L) {
  // Other styles are refused, since a fill in this layer has a single colour.
  if (!L || (L->lbStyle != BS_SOLID && L->lbStyle != BS_NULL)) return nullptr;
  std::lock_guard Lock(GdiLock());
  auto B = std::make_unique<BrushObject>();
  B->Style = L->lbStyle;
  B->Color = L->lbColor & 0x00FFFFFF;
  return static_cast<HBRUSH>(AddObject(std::move(B)));
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  std::lock_guard Lock(GdiLock());
  auto P = std::make_unique<PenObject>();
  // Dashed styles draw solid; a one-pixel line is all this layer draws.
  P->Style = iStyle == PS_NULL ? PS_NULL : PS_SOLID;
  P->Width = cWidth < 1 ? 1 : cWidth;
  P->Color = color & 0x00FFFFFF;
  return static_cast<HPEN>(AddObject(std::move(P)));
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD offset) {
  // Cleared first, so the caller sees null on each failure below.
  if (ppvBits) *ppvBits = nullptr;
  if (!pbmi || hSection) return nullptr;
  const BITMAPINFOHEADER& H = pbmi->bmiHeader;
  if (H.biSize < sizeof(BITMAPINFOHEADER) || H.biWidth <= 0 || H.biHeight == 0 || H.biPlanes != 1) return nullptr;
  int Bpp = H.biBitCount;
  if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32) return nullptr;
  if (H.biCompression != BI_RGB && !(H.biCompression == BI_BITFIELDS && (Bpp == 32 || Bpp == 16))) return nullptr;
  if (H.biCompression == BI_BITFIELDS) {
    // Only the standard masks (8-8-8 and 5-5-5) are understood.
    const DWORD* M = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(pbmi) + H.biSize);
    bool Std32 = M[0] == 0x00FF0000 && M[1] == 0x0000FF00 && M[2] == 0x000000FF;
    bool Std16 = M[0] == 0x7C00 && M[1] == 0x03E0 && M[2] == 0x001F;
    if (!(Bpp == 32 ? Std32 : Std16)) return nullptr;
  }
  // Widened before negating, as the most negative LONG has no positive counterpart in its own
  // type.
  std::int64_t AbsH = H.biHeight < 0 ? -static_cast<std::int64_t>(H.biHeight) : H.biHeight;
  if (AbsH > (1 << 30)) return nullptr;
  std::lock_guard Lock(GdiLock());
  auto B = NewBitmap(H.biWidth, static_cast<int>(AbsH), Bpp, true, H.biHeight < 0, 4);
  if (!B) return nullptr;
  B->Compression = H.biCompression;
  if (Bpp <= 8) {
    std::size_t Max = std::size_t{1} << Bpp;
    // A biClrUsed of 0 means a full table of 2, 16 or 256 entries. Larger counts are cut to that,
    // which also bounds the copy below.
    std::size_t N = H.biClrUsed ? std::min<std::size_t>(H.biClrUsed, Max) : Max;
    B->ColorTable.assign(N, RGBQUAD{0, 0, 0, 0});
    if (usage == DIB_RGB_COLORS) {
      const RGBQUAD* Colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(pbmi) + H.biSize);
      std::memcpy(B->ColorTable.data(), Colors, N * sizeof(RGBQUAD));
    }
  }
  // Taken before B is moved away. The record itself does not move, so the address holds for the
  // life of the bitmap.
  void* Bits = B->Memory();
  HBITMAP Result = static_cast<HBITMAP>(AddObject(std::move(B)));
  if (ppvBits) *ppvBits = Bits;
  return Result;
}

// Depths other than 1 are stored as 32 bits, and initial bits are copied when the caller's depth
// equals the stored one. Their rows must be padded to 2 bytes, top row first.
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  if (nWidth < 0 || nHeight < 0 || nPlanes != 1) return nullptr;
  std::lock_guard Lock(GdiLock());
  if (nWidth == 0 || nHeight == 0) return DefaultBitmapLocked();
  int Bpp = nBitCount == 1 ? 1 : 32;
  auto B = NewBitmap(nWidth, nHeight, Bpp, false, true, 2);
  if (!B) return nullptr;
  if (Bpp == 1) B->ColorTable = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  if (lpBits && (nBitCount == 1 || nBitCount == 32))
    std::memcpy(B->Memory(), lpBits, static_cast<std::size_t>(B->RowBytes) * nHeight);
  return static_cast<HBITMAP>(AddObject(std::move(B)));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  if (cx < 0 || cy < 0) return nullptr;
  {
    // The inner block releases the lock before CreateBitmap takes it again.
    std::lock_guard Lock(GdiLock());
    if (hdc && !FindDc(hdc)) return nullptr;
  }
  return CreateBitmap(cx, cy, 1, 32, nullptr);
}

UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  BitmapObject* B = D ? FindBitmap(D->State.Bitmap) : nullptr;
  if (!B || !B->IsDib || !prgbq || iStart >= B->ColorTable.size()) return 0;
  // With 16 entries, iStart = 10 and cEntries = 20 this gives 6.
  UINT N = std::min<UINT>(cEntries, static_cast<UINT>(B->ColorTable.size()) - iStart);
  std::memcpy(prgbq, B->ColorTable.data() + iStart, N * sizeof(RGBQUAD));
  return N;
}

// Recolours existing pixels without touching their indices, as ReadPixel consults the table on
// each read. The table keeps its size.
UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  BitmapObject* B = D ? FindBitmap(D->State.Bitmap) : nullptr;
  if (!B || !B->IsDib || !prgbq || iStart >= B->ColorTable.size()) return 0;
  UINT N = std::min<UINT>(cEntries, static_cast<UINT>(B->ColorTable.size()) - iStart);
  std::memcpy(B->ColorTable.data() + iStart, prgbq, N * sizeof(RGBQUAD));
  return N;
}

HPALETTE CreatePalette(const LOGPALETTE* plpal) {
  if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) return nullptr;
  std::lock_guard Lock(GdiLock());
  auto P = std::make_unique<PaletteObject>();
  P->Entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return static_cast<HPALETTE>(AddObject(std::move(P)));
}

UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pe) {
  std::lock_guard Lock(GdiLock());
  auto* P = Find<PaletteObject>(hpal, Kind::Palette);
  if (!P) return 0;
  UINT Count = static_cast<UINT>(P->Entries.size());
  // A null pe asks for the entry count, whatever iStart is.
  if (!pe) return Count;
  if (iStart >= Count) return 0;
  UINT N = std::min(cEntries, Count - iStart);
  std::memcpy(pe, P->Entries.data() + iStart, N * sizeof(PALETTEENTRY));
  return N;
}

UINT SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pe) {
  std::lock_guard Lock(GdiLock());
  auto* P = Find<PaletteObject>(hpal, Kind::Palette);
  // Stock palettes are shared, so their entries cannot be changed.
  if (!P || !pe || P->Stock) return 0;
  UINT Count = static_cast<UINT>(P->Entries.size());
  if (iStart >= Count) return 0;
  UINT N = std::min(cEntries, Count - iStart);
  std::memcpy(P->Entries.data() + iStart, pe, N * sizeof(PALETTEENTRY));
  return N;
}

// Returns the previous handle for the caller to restore. RealizedPalette changes later, when
// RealizePalette runs.
HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D || !Find<PaletteObject>(hPal, Kind::Palette)) return nullptr;
  HGDIOBJ Old = D->State.Palette;
  D->State.Palette = hPal;
  return static_cast<HPALETTE>(Old);
}

// The display is true colour: realising maps no entries, it is only noted.
UINT RealizePalette(HDC hdc) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D) return static_cast<UINT>(-1);
  D->RealizedPalette = D->State.Palette;
  return 0;
}

namespace zt::platform::gdi {

// Row 0 of the view is the top row; a bottom-up bitmap gets the address of its last stored row and
// a negative stride. The view points into the bitmap's own memory and the lock is gone on return,
// so the bitmap must not be deleted while the view is in use.
bool GetBitmapView(HBITMAP hbm, SurfaceView& Out) {
  std::lock_guard Lock(GdiLock());
  BitmapObject* B = FindBitmap(hbm);
  if (!B || (B->BitCount != 32 && B->BitCount != 24)) return false;
  Out = SurfaceView{};
  Out.Width = B->Width;
  Out.Height = B->Height;
  Out.BitCount = B->BitCount;
  Out.Stride = B->TopDown ? B->RowBytes : -B->RowBytes;
  if (B->BitCount == 32)
    Out.Bits = reinterpret_cast<std::uint32_t*>(B->Row(0));
  else
    Out.Bits24 = B->Row(0);
  return true;
}

HPALETTE RealizedPalette(HDC hdc) {
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  return D ? static_cast<HPALETTE>(D->RealizedPalette) : nullptr;
}

// Type takes the values GetObjectType returns, and 0 counts every type. Stock objects are left
// out, so creating them on first use does not change the count.
int LiveObjectCount(int Type) {
  std::lock_guard Lock(GdiLock());
  int N = 0;
  for (auto& [Key, O] : Objects().Objects) {
    if (O->Stock) continue;
    int T = 0;
    switch (O->Type) {
      case Kind::Region: T = OBJ_REGION; break;
      case Kind::Brush: T = OBJ_BRUSH; break;
      case Kind::Pen: T = OBJ_PEN; break;
      case Kind::Bitmap: T = OBJ_BITMAP; break;
      case Kind::Palette: T = OBJ_PAL; break;
      case Kind::Dc: T = static_cast<DcObject*>(O.get())->IsWindow ? OBJ_DC : OBJ_MEMDC; break;
      case Kind::Font: T = OBJ_FONT; break;
    }
    if (Type == 0 || Type == T) ++N;
  }
  return N;
}

}  // namespace zt::platform::gdi
