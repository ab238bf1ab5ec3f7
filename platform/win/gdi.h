// The graphics device interface of the Windows subset: rectangle regions,
// device contexts, bitmaps and DIB sections, palettes, brushes and pens, and
// the raster calls, all rasterising into plain memory.
//
// Regions are exact: a region is a list of y-bands, each holding sorted,
// disjoint x-spans, so that union, intersection, difference and exclusive or
// of rectangles give exactly the rectangles the platform gives.
//
// A device context draws into the bitmap selected into it (a memory DC) or
// into a caller-owned 32-bit pixel buffer (a window DC, made by the window
// layer through the internal API at the end of this header). Logical
// coordinates go to device coordinates as
//   device = logical - window origin + viewport origin,
// and every drawing call is clipped to the bitmap, to the system region (window
// DCs) and to the clip region (SelectClipRgn and friends, kept in device
// coordinates). COLORREF is 0x00BBGGRR; 32-bit pixels are B,G,R,A in memory
// (0xAARRGGBB as a little-endian word). The calls that write colours (fills,
// pens, SetPixel) write an alpha byte of 0, as the platform does; BitBlt
// SRCCOPY between 32-bit surfaces copies all four bytes; AlphaBlend writes
// the blended alpha.
//
// Handles are checked: a stale or wrong-kind handle makes a call fail (FALSE,
// 0, ERROR or null as the platform would), never crash. All calls are thread
// safe; a DC should be used by one thread at a time, as on the platform.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/types.h"

ZT_DECLARE_HANDLE(HPEN);
ZT_DECLARE_HANDLE(HPALETTE);

// ---------------------------------------------------------------------------
// Rectangles (the platform's rectangle helpers, which the region code shares)

BOOL SetRect(RECT* lprc, int xLeft, int yTop, int xRight, int yBottom);
BOOL SetRectEmpty(RECT* lprc);
BOOL CopyRect(RECT* lprcDst, const RECT* lprcSrc);
BOOL IsRectEmpty(const RECT* lprc);  // true when right <= left or bottom <= top
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* lprc, POINT pt);  // left/top inclusive, right/bottom exclusive
BOOL OffsetRect(RECT* lprc, int dx, int dy);
BOOL InflateRect(RECT* lprc, int dx, int dy);
// Empty results are set to (0,0,0,0) and return FALSE.
BOOL IntersectRect(RECT* lprcDst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* lprcDst, const RECT* a, const RECT* b);
BOOL SubtractRect(RECT* lprcDst, const RECT* a, const RECT* b);

// ---------------------------------------------------------------------------
// Regions

// Region kinds (results of CombineRgn, OffsetRgn, GetRgnBox, SelectClipRgn...).
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = ERROR;

// CombineRgn modes.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
constexpr int RGN_MIN = RGN_AND;
constexpr int RGN_MAX = RGN_COPY;

constexpr DWORD RDH_RECTANGLES = 1;

struct RGNDATAHEADER {
  DWORD dwSize{};    // sizeof(RGNDATAHEADER)
  DWORD iType{};     // RDH_RECTANGLES
  DWORD nCount{};    // number of rectangles that follow
  DWORD nRgnSize{};  // bytes of rectangle data (may be 0 when written by callers)
  RECT rcBound{};
};
struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];  // nCount RECTs, in y-x banded order
};
static_assert(sizeof(RGNDATAHEADER) == 32);

HRGN CreateRectRgn(int x1, int y1, int x2, int y2);  // corners are normalised
HRGN CreateRectRgnIndirect(const RECT* lprect);
// Replaces a region's contents with one rectangle.
BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
// hrgnDst := hrgnSrc1 op hrgnSrc2 (hrgnSrc2 is ignored by RGN_COPY); any of
// them may be the same region. Returns the kind of the result, ERROR on a bad
// handle or mode (the destination is then unchanged).
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
int OffsetRgn(HRGN hrgn, int x, int y);
// The bounding box ((0,0,0,0) for an empty region) and the region's kind.
int GetRgnBox(HRGN hrgn, RECT* lprc);
BOOL PtInRegion(HRGN hrgn, int x, int y);
BOOL RectInRegion(HRGN hrgn, const RECT* lprect);  // any part of the rectangle inside
BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2);
// Writes the header and rectangles when lpRgnData is not null and nCount is
// large enough; returns the size needed (nCount too small or lpRgnData null),
// the size written, or 0 on a bad handle.
DWORD GetRegionData(HRGN hrgn, DWORD nCount, RGNDATA* lpRgnData);
// A region from a rectangle list (any order, overlaps allowed). lpx (a
// transform) must be null. nCount is the size of the whole structure in bytes.
struct XFORM {
  float eM11, eM12, eM21, eM22, eDx, eDy;
};
HRGN ExtCreateRegion(const XFORM* lpx, DWORD nCount, const RGNDATA* lpData);

// ---------------------------------------------------------------------------
// Objects

constexpr int OBJ_PEN = 1;
constexpr int OBJ_BRUSH = 2;
constexpr int OBJ_DC = 3;
constexpr int OBJ_PAL = 5;
constexpr int OBJ_FONT = 6;
constexpr int OBJ_BITMAP = 7;
constexpr int OBJ_REGION = 8;
constexpr int OBJ_MEMDC = 10;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int DEFAULT_PALETTE = 15;
constexpr int DC_BRUSH = 18;  // a brush whose colour is the DC's SetDCBrushColor
constexpr int DC_PEN = 19;    // a pen whose colour is the DC's SetDCPenColor

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};
static_assert(sizeof(LOGBRUSH) == 16);
static_assert(sizeof(LOGPEN) == 16);

// Stock objects are never deleted (DeleteObject of one succeeds and does
// nothing). Deleting an object that is selected into a DC fails, as on the
// platform.
HGDIOBJ GetStockObject(int i);
BOOL DeleteObject(HGDIOBJ ho);
int GetObjectType(HGDIOBJ h);  // OBJ_*, 0 for a bad handle
// Bitmaps: BITMAP, or DIBSECTION for a DIB section when cbBuffer allows;
// brushes: LOGBRUSH; pens: LOGPEN; palettes: the entry count (WORD).
// Returns the bytes written; with pv null, the size the object needs.
int GetObjectW(HANDLE h, int c, LPVOID pv);
inline int GetObject(HANDLE h, int c, LPVOID pv) { return GetObjectW(h, c, pv); }

HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush);
HPEN CreatePen(int iStyle, int cWidth, COLORREF color);  // widths above 1 draw one pixel wide

// ---------------------------------------------------------------------------
// Bitmaps and DIB sections

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
struct BITMAPINFOHEADER {
  DWORD biSize{};
  LONG biWidth{};
  LONG biHeight{};  // negative: top-down rows
  WORD biPlanes{};
  WORD biBitCount{};
  DWORD biCompression{};
  DWORD biSizeImage{};
  LONG biXPelsPerMeter{};
  LONG biYPelsPerMeter{};
  DWORD biClrUsed{};
  DWORD biClrImportant{};
};
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(BITMAPINFO) == 44);
static_assert(sizeof(BITMAP) == 32);
static_assert(sizeof(DIBSECTION) == 104);

// A DIB section of 1, 4, 8, 24 or 32 bits (BI_RGB; 32 bits also BI_BITFIELDS
// with the standard masks). Rows are padded to 4 bytes; biHeight < 0 makes
// the first row in memory the top row. The pixels start zeroed; *ppvBits gets
// the pixel pointer. hSection must be null. Colour tables (up to 8 bits) are
// taken from pbmi (biClrUsed entries, 0 meaning all).
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD offset);
// A device-dependent bitmap: 32-bit, top-down, zeroed (1 bit for nBitCount 1).
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
// A 32-bit bitmap (also for a memory DC holding its default bitmap; the
// platform would make it monochrome there, which no caller wants).
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq);
UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq);
// Copies DIB rows (lpvBits described by lpbmi, 24 or 32 bits, either row
// order) to the DC: a w x h rectangle at (xDest, yDest) from (xSrc, ySrc)
// of the source, where ySrc counts from the bottom of the source bitmap as on
// the platform, and only the uLines scan lines from uStartScan are given.
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan, UINT cLines,
                      const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse);
// StretchBlt from DIB rows; ySrc counts from the image's origin: the bottom
// row of a bottom-up DIB, the top row of a top-down one. Returns the lines
// copied, 0 on failure.
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);
// Reads rows of a bitmap into lpvBits in the format of lpbmi (24 or 32 bits);
// with lpvBits null fills in lpbmi's header from the bitmap.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, void* lpvBits, BITMAPINFO* lpbmi, UINT usage);
int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
              UINT ColorUse);

// ---------------------------------------------------------------------------
// Palettes (kept and reported; 24- and 32-bit surfaces do not use them)

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
struct LOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
HPALETTE CreatePalette(const LOGPALETTE* plpal);
UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries);
UINT SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries);
HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
// The display is true colour: no entry is mapped (0); the palette realised is
// noted for tests (zt::platform::gdi::RealizedPalette).
UINT RealizePalette(HDC hdc);

// ---------------------------------------------------------------------------
// Device contexts

// A memory DC holding a 1x1 default bitmap (hdc is only a hint).
HDC CreateCompatibleDC(HDC hdc);
// Deletes a memory DC; the objects selected into it stay alive.
BOOL DeleteDC(HDC hdc);
// Selects a bitmap (memory DCs only; a bitmap can be in one DC at a time),
// brush, pen, palette or font; returns the previous object. Selecting a region
// copies it as the clip region and returns its kind (as SelectClipRgn).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);  // OBJ_BITMAP, OBJ_BRUSH, OBJ_PEN, OBJ_PAL, OBJ_FONT
// SaveDC pushes the whole state (objects, colours, modes, origins, clip,
// current position) and returns its level (1, 2, ...); RestoreDC(n) returns to
// level n (negative: relative, -1 the latest) and drops the later ones.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int nSavedDC);

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF SetBkColor(HDC hdc, COLORREF color);  // returns the previous one, CLR_INVALID on error
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);  // returns the previous one, 0 on error
int GetBkMode(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
COLORREF GetDCBrushColor(HDC hdc);
COLORREF SetDCPenColor(HDC hdc, COLORREF color);
COLORREF GetDCPenColor(HDC hdc);

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;
int SetStretchBltMode(HDC hdc, int mode);  // returns the previous one (BLACKONWHITE at first)
int GetStretchBltMode(HDC hdc);

// Coordinate mapping.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL GetWindowOrgEx(HDC hdc, POINT* lppoint);
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL GetViewportOrgEx(HDC hdc, POINT* lppoint);
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL LPtoDP(HDC hdc, POINT* lppt, int c);
BOOL DPtoLP(HDC hdc, POINT* lppt, int c);
// The screen position of the DC's device origin ((0,0) for memory DCs).
BOOL GetDCOrgEx(HDC hdc, POINT* lppt);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* lppt);

// Clipping. The clip region is kept in device coordinates; a DC without one
// clips only to its surface (and system region). hrgn coordinates are device
// coordinates; the rectangle calls take logical ones.
int SelectClipRgn(HDC hdc, HRGN hrgn);  // null: no clip region
// RGN_COPY with hrgn null removes the clip region; the other modes combine
// with the current clip, where "no clip region" counts as the whole surface.
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int x, int y);
// The logical bounds of what drawing can reach (clip region, system region and
// surface); its kind.
int GetClipBox(HDC hdc, RECT* lprect);
// Copies the clip region (device coordinates) into an existing region: 1 when
// there is one, 0 when the DC has none, -1 on error.
int GetClipRgn(HDC hdc, HRGN hrgn);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* lprect);
constexpr int CLIPRGN = 1;
constexpr int METARGN = 2;
constexpr int APIRGN = 3;
constexpr int SYSRGN = 4;
// SYSRGN: the DC's system region in screen coordinates (a memory DC: its
// bitmap's rectangle); CLIPRGN: as GetClipRgn. 1, 0 or -1 as GetClipRgn.
int GetRandomRgn(HDC hdc, HRGN hrgn, INT i);

constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int RC_BITBLT = 1;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_DI_BITMAP = 0x0080;
// [any] LOGPIXELSX and LOGPIXELSY give the system density, the primary
// monitor's (windowing.h's MonitorSetup::Dpi), for every DC (the headless
// display has no screen DC: a memory DC tells it).
int GetDeviceCaps(HDC hdc, int index);

// Nothing is batched: drawing is done when a call returns.
BOOL GdiFlush();

// ---------------------------------------------------------------------------
// Raster

// Ternary raster operations (any of the 256 works; these are the named ones).
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr DWORD NOMIRRORBITMAP = 0x80000000;
constexpr DWORD CAPTUREBLT = 0x40000000;

// The pattern is the selected brush (its colour with alpha 0); a null brush
// leaves the pixels alone for operations that use the pattern. A 32-bit source
// keeps its alpha byte through SRCCOPY; a 24-bit source gives alpha 0.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
// Nearest-neighbour scaling in every stretch mode. Negative widths or heights
// mirror.
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
// Source-over of (optionally scaled) source pixels: with AC_SRC_ALPHA the
// source is premultiplied 32-bit and each channel becomes
//   d := s * SCA / 255 + d * (255 - sa * SCA / 255) / 255
// (alpha as well); without it, s is mixed by SCA alone. Fails when the source
// rectangle leaves the source bitmap, as on the platform.
BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);
// Dispatch name used by some callers.
inline BOOL GdiAlphaBlend(HDC a, int b, int c, int d, int e, HDC f, int g, int h, int i, int j, BLENDFUNCTION k) {
  return AlphaBlend(a, b, c, d, e, f, g, h, i, j, k);
}

// FillRect fills with the brush given (a null brush: nothing); FrameRect
// draws a one-pixel frame inside the rectangle; Rectangle draws the frame with
// the pen and fills the inside with the selected brush (right and bottom
// exclusive, as the platform does).
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL InvertRect(HDC hDC, const RECT* lprc);
BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);  // region in logical coordinates
BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
BOOL PaintRgn(HDC hdc, HRGN hrgn);  // with the selected brush
BOOL InvertRgn(HDC hdc, HRGN hrgn);

// ---------------------------------------------------------------------------
// Fonts and text
//
// A font object is a LOGFONTW; the face is found when text is first drawn or
// measured with it: the face name (case ignored) among the system's installed
// faces (the registry's Fonts list, its files in the system fonts folder; see
// win/system_fonts.h), the regular, bold or italic file as lfWeight (600 and
// above is bold) and lfItalic ask. A face without the style asked is
// emboldened or slanted; an unknown face takes the default face ("MS Sans
// Serif"). Glyphs are drawn through FreeType as anti-aliased grey coverage
// blended into the surface in the DC's text colour (alpha byte 0, as the other
// drawing calls write); every advance is a whole pixel and no kerning is
// applied, so a string's width is the sum of its characters' widths.
// Escapement and orientation are ignored (text runs left to right). Text is
// placed at its top-left corner (the cell's top, not the baseline).

constexpr int LF_FACESIZE = 32;
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_SWISS = 0x20;
constexpr int SYSTEM_FONT = 13;       // stock: "MS Sans Serif", 16-pixel cell, bold
constexpr int DEFAULT_GUI_FONT = 17;  // stock: "MS Sans Serif", 11-pixel em

struct LOGFONTW {
  LONG lfHeight;  // < 0: the em height in pixels; > 0: the cell height; 0: 11-pixel em
  LONG lfWidth;   // 0: natural; else the average character width (the face is stretched)
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92);

constexpr BYTE TMPF_FIXED_PITCH = 0x01;  // set for variable-pitch faces, as on the platform
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

struct TEXTMETRICW {
  LONG tmHeight;  // tmAscent + tmDescent: the cell height, one line of text
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;  // tmHeight less the em height
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
static_assert(sizeof(TEXTMETRICW) == 60);

// [any] A font object (deleted with DeleteObject; selected with SelectObject, which
// returns the previous font). Null for a null argument. GetObjectW gives the
// LOGFONTW back.
HFONT CreateFontIndirectW(const LOGFONTW* lplf);

// [any] The metrics of the DC's font.
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm);
// [any] The width of c characters in the DC's font and the cell height.
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl);

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
// [any] Draws c characters with their cell's top-left corner at (x, y), in the
// text colour. ETO_OPAQUE fills lprect with the background colour first;
// ETO_CLIPPED keeps the text inside lprect. Without ETO_OPAQUE, the OPAQUE
// background mode fills the text's cell with the background colour. lpDx
// (null: the font's widths) gives the advance after each UTF-16 unit. With c
// 0 only the ETO_OPAQUE fill happens.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx);
// [any] ExtTextOutW without options, rectangle or widths.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
// [any] Draws text into a rectangle (cchText -1: up to the terminating 0), clipped
// to it unless DT_NOCLIP. Lines break at CR, LF and CR LF, except with
// DT_SINGLELINE, where DT_VCENTER and DT_BOTTOM place the line vertically.
// Each line is aligned left, centred or right (centred lines start at
// left + (width - line width) / 2). DT_END_ELLIPSIS replaces the end of a line
// that does not fit by "...". Without DT_NOPREFIX an "&" is not drawn and
// underlines the character after it ("&&" draws one "&"). DT_CALCRECT draws
// nothing: it sets lprc's right and bottom to the text's extent (lines that
// were shortened count as shortened). Returns the text's height, or for a
// single line placed with DT_VCENTER or DT_BOTTOM the distance from
// lprc->top to the text's bottom; 0 on failure. Word breaks and tab expansion are not supported.
int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, RECT* lprc, UINT format);

// SetPixel returns the colour written (CLR_INVALID when clipped away);
// GetPixel the pixel's colour, CLR_INVALID outside the clip or surface.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);

// Lines with the selected pen, one pixel wide; the last point is not drawn.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* lppt);
BOOL LineTo(HDC hdc, int x, int y);
BOOL GetCurrentPositionEx(HDC hdc, POINT* lppt);
BOOL Polyline(HDC hdc, const POINT* apt, int cpt);

// ---------------------------------------------------------------------------
// Internal API for the window layer: DCs over a window's pixel buffer.

namespace zt::platform::gdi {

// [any] The header of a top-down 32-bit DIB (BI_RGB) of Width x Height pixels.
inline BITMAPINFO TopDown32BitInfo(int Width, int Height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = Width;
  bi.bmiHeader.biHeight = -Height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

// Where a window DC draws.
struct SurfaceDesc {
  std::uint32_t* Bits = nullptr;  // 32-bit pixels, B,G,R,A; owned by the caller
  int Width = 0;                  // of the whole buffer
  int Height = 0;
  std::ptrdiff_t Stride = 0;  // bytes from one row to the next (top-down; may be negative)
  POINT Origin{0, 0};         // buffer position of the DC's device (0,0)
  POINT ScreenOrigin{0, 0};   // screen position of the DC's device (0,0) (GetDCOrgEx)
  // The system region in device coordinates (copied; null: the whole buffer
  // from Origin on). Drawing never leaves it.
  HRGN Visible = nullptr;
};

// [any] A DC over a caller-owned buffer, tagged with the window it belongs to
// (WindowFromDC). Deleted with DeleteDC or DestroyWindowDC.
HDC CreateWindowDC(HWND Window, const SurfaceDesc& Surface);
// [any] Moves the DC to another buffer, origin or system region (a window
// moved, resized or had its buffer replaced). Clip and origins are kept.
BOOL SetWindowDCSurface(HDC hdc, const SurfaceDesc& Surface);
// [any] Replaces only the system region (device coordinates; null: none).
BOOL SetWindowDCSystemRegion(HDC hdc, HRGN Visible);
// [any] Resets a cached window DC to its fresh state (objects, colours,
// modes, origins, clip and saved levels), as ReleaseDC does for cached DCs.
BOOL ResetWindowDC(HDC hdc);
// [any] The window of a window DC; null for other DCs.
HWND WindowOfDC(HDC hdc);
BOOL DestroyWindowDC(HDC hdc);

// [any] What a DC draws into, for readers such as the screenshot helper:
// Bits points at the device origin's pixel of a 32-bit surface (or, for a
// 24-bit bitmap, Bits is null and Bits24 is set). False for a bad DC.
struct SurfaceView {
  std::uint32_t* Bits = nullptr;
  BYTE* Bits24 = nullptr;
  int Width = 0;  // pixels reachable from the device origin
  int Height = 0;
  std::ptrdiff_t Stride = 0;  // bytes, top row to next row
  int BitCount = 0;
};
bool GetSurfaceView(HDC hdc, SurfaceView& Out);
// [any] The same for a bitmap (DIB section or compatible bitmap).
bool GetBitmapView(HBITMAP hbm, SurfaceView& Out);

// [test] The number of live GDI objects of a kind (OBJ_*; 0: all), for leak checks.
int LiveObjectCount(int Type);
// [test] The palette last realised on a DC (RealizePalette); null when none
// was or for a bad DC.
HPALETTE RealizedPalette(HDC hdc);

}  // namespace zt::platform::gdi

inline HWND WindowFromDC(HDC hdc) { return zt::platform::gdi::WindowOfDC(hdc); }
