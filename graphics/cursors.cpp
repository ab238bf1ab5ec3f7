/*
 * Renders font glyphs into a scratch surface, turns the pixels into cursor handles and keeps a
 * record of the handles it owns. BuildCursors walks the glyph table and calls RenderCursorGlyph,
 * which draws, gets a handle from InstallGlyphCursor and passes it to Install for the record and
 * the screen. Size, font, built type and owned handles live in the single TCursorModule reached
 * through M() and persist between calls. The glyph of index 0 depends on InputDeviceType, so
 * BuildCursors writes that table slot before it renders. RemoveCursors takes handles off the
 * screen before destroying them.
 */
#include "graphics/cursors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/dib.h"
#include "graphics/dibmp.h"
#include "graphics/disp_metrics.h"
#include "graphics/quick_font.h"
#include "vcl/forms.h"
#include "win/cursors.h"
#include "win/sysparams.h"
#include "win/text.h"
#include "win/windowing.h"

// clang-format off
std::uint16_t CursorGlyphs[CursorGlyphCount] = {
    // 200..213
    'C', 'D', 'E', 'F', 0, 'V', 'm', 'W', 'Q', 'R', 'P', 't', 'u', 'v',
    // -22 crSize .. -13 crHSplit
    'M', 'U', 'R', 0, 'l', 0, 's', 'J', 'I', 'q',
    // -12 crNoDrop .. -1 (the empty cursor)
    'n', 0, 'P', 'G', 'O', 'H', 'N', 0, 0, 'A', 'Z', 0,
    // 0 crDefault (set by BuildCursors)
    'Z',
};
// clang-format on

namespace {

constexpr std::uint16_t kMouseDefaultGlyph = 'Z';
constexpr std::uint16_t kTouchDefaultGlyph = 'u';
constexpr std::uint32_t kMeasureFlags = 0x2A8008;
constexpr std::uint32_t kOutlineFlags = 0x28008;
constexpr std::uint32_t kBodyFlags = 0x8008;
// Rounds a positive extent up, a whole value staying as it is.
constexpr double kRoundUp = 0.49999999999999994;

// Maps a cursor index to its place in CursorGlyphs, or -1 when the table has none. 200 gives 0 and
// 213 gives 13; -22 gives 14 and 0 gives 36, the last slot, which BuildCursors rewrites.
int TableSlot(int Index) {
  if (Index >= crFirstQuickCursor && Index <= crLastQuickCursor) return Index - crFirstQuickCursor;
  if (Index >= -22 && Index <= 0) return 14 + (Index + 22);
  return -1;
}

// The module's whole state. Installed owns its handles: an entry leaves the list only together
// with a DestroyCursor on its handle.
struct TCursorModule {
  int SizeX = 0, SizeY = 0;  // 0: not computed yet
  int GlyphHeight = 0;
  int CursorsPPI = 0;
  int BuiltType = 0;  // the input device type the cursors were last built for
  bool Built = false;
  UnicodeString FontFileOverride;
  TQuickFont* Font = nullptr;  // the cursor font, made on first use
  // The cursors this module installed, by index.
  std::vector<std::pair<int, HCURSOR>> Installed;
};

// A function-local static, so the state is constructed on first use and does not depend on the
// initialisation order of other translation units.
TCursorModule& M() {
  static TCursorModule Module;
  return Module;
}

// The cursor font: the font defaults with the glyph-font option, internal
// hinting, WeightAspect 1 and height 16, its file found as the presets' are.
TQuickFont* CursorFont() {
  TCursorModule& S = M();
  if (!S.Font) {
    S.Font = TQuickFont::Create();
    S.Font->SetName(S.FontFileOverride.empty() ? AnsiString("JQCursors.jqfont")
                                               : zt::platform::Utf16ToUtf8(S.FontFileOverride));
    S.Font->SetOptions(S.Font->Options() | glyvane::QFO_GlyphFont);
    S.Font->SetWeightAspect(1.0f);
    S.Font->SetHeight(16);
    S.Font->SetHinting(glyvane::QFH_Internal);
  }
  return S.Font;
}

// Forgetting the pointer makes CursorFont create and configure a new font at the next use, which
// is how a changed file override takes effect.
void FreeCursorFont() {
  if (M().Font) M().Font->Free();
  M().Font = nullptr;
}

// True when Font's file exists and the rasteriser opened it.
bool FontUsable(TQuickFont* Font) {
  // The existence test comes first, so a missing file is rejected before the rasteriser is asked
  // for it. IsRequestedFace then turns down a face that is not the requested one.
  if (!FileExists(Font->FontFile())) return false;
  ICachedFont* F = Font->Acquired();
  return F && F->IsRequestedFace();
}

glyvane::TQFTextRequest Request(const char16_t* Text, double L, double T, double R, double B, std::uint32_t Flags) {
  glyvane::TQFTextRequest Q{};
  Q.Left = L;
  Q.Top = T;
  Q.Right = R;
  Q.Bottom = B;
  Q.Text = Text;
  Q.Flags = Flags;
  Q.XSpacing = 0;
  Q.YSpacing = 1;
  Q.MaxXSpacing = 8.0;
  return Q;
}

// Keeps at most one owned handle per index: an earlier entry is destroyed and dropped before the
// new one is recorded. Without a Screen the handle is still recorded, so that QuickCursors_Fini
// can destroy it.
void Install(int Index, HCURSOR Cursor) {
  TCursorModule& S = M();
  for (auto It = S.Installed.begin(); It != S.Installed.end(); ++It)
    if (It->first == Index) {
      DestroyCursor(It->second);
      S.Installed.erase(It);
      break;
    }
  S.Installed.emplace_back(Index, Cursor);
  if (Screen) Screen->SetCursors(static_cast<TCursor>(Index), Cursor);
}

}  // namespace

std::uint16_t CursorGlyph(int Index) {
  const int Slot = TableSlot(Index);
  return Slot < 0 ? 0 : CursorGlyphs[Slot];
}

UnicodeString CursorFontFile() { return CursorFont()->FontFile(); }

void SetCursorFontFile(const UnicodeString& Path) {
  M().FontFileOverride = Path;
  // Cursors already installed keep their look; only later renders use the new file.
  FreeCursorFont();
}

void ResetCursorSize() {
  // A SizeX of 0 is the mark that RenderCursorGlyph tests before computing both sizes again.
  M().SizeX = 0;
  M().SizeY = 0;
}

void SetCursorsPPI(int PPI) { M().CursorsPPI = PPI; }
int CursorWidth() { return M().SizeX; }
int CursorHeight() { return M().SizeY; }
int CursorGlyphHeight() { return M().GlyphHeight; }

HCURSOR InstallGlyphCursor(TDIB* DIB, int Width, int Height, POINT Hotspot) {
  if (!DIB || DIB->BitCount != 32 || Width < 1 || Height < 1 || Width > DIB->Width || Height > DIB->Height)
    return nullptr;
  HBITMAP Mask = CreateBitmap(Width, Height, 1, 1, nullptr);
  BITMAPINFO Bmi{};
  Bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  Bmi.bmiHeader.biWidth = Width;
  // A negative height makes the section top-down, so row y of the copy below matches ScanLine(y)
  // without flipping.
  Bmi.bmiHeader.biHeight = -Height;
  Bmi.bmiHeader.biPlanes = 1;
  Bmi.bmiHeader.biBitCount = 32;
  Bmi.bmiHeader.biCompression = BI_RGB;
  void* Bits = nullptr;
  HBITMAP Color = CreateDIBSection(nullptr, &Bmi, DIB_RGB_COLORS, &Bits, nullptr, 0);
  HCURSOR Result = nullptr;
  if (Mask && Color && Bits) {
    // Rows are copied one by one because the DIB may be wider than the cursor. The section's own
    // stride is exactly Width * 4, since 32-bit rows need no padding.
    for (int y = 0; y < Height; ++y)
      std::memcpy(static_cast<std::uint8_t*>(Bits) + static_cast<std::size_t>(y) * Width * 4, DIB->ScanLine(y),
                  static_cast<std::size_t>(Width) * 4);
    // FALSE in the first field asks for a cursor, not an icon, which is what makes the hotspot
    // count.
    ICONINFO Info{FALSE, static_cast<DWORD>(Hotspot.x), static_cast<DWORD>(Hotspot.y), Mask, Color};
    Result = reinterpret_cast<HCURSOR>(CreateIconIndirect(&Info));
  }
  // CreateIconIndirect copies both bitmaps, so they are released here on success and on failure
  // alike.
  if (Mask) DeleteObject(Mask);
  if (Color) DeleteObject(Color);
  return Result;
}

// Measures the glyph, draws shadow, outline and body over each other in a square scratch surface
// and converts that to a cursor. With NoCursorIndex the handle is not recorded, so destroying it
// is up to the caller. A null result leaves the cursor installed earlier in place.
HCURSOR RenderCursorGlyph(char16_t Glyph, int Index, TWinColor Color, TQuickFont* Font) {
  TCursorModule& S = M();
  if (!Font) Font = CursorFont();
  if (!FontUsable(Font)) return nullptr;

  if (S.SizeX == 0) {
    S.SizeX = GetSystemMetrics(SM_CXCURSOR);
    S.SizeY = GetSystemMetrics(SM_CYCURSOR);
    // A setting of 144 gives 144 * 32 / 96 = 48 pixels, and the glyph height below becomes 24.
    if (S.CursorsPPI > 95) S.SizeX = S.SizeY = S.CursorsPPI * 32 / 96;
  }
  BOOL ShadowOn = FALSE;
  if (!SystemParametersInfoW(SPI_GETCURSORSHADOW, 0, &ShadowOn, 0)) ShadowOn = FALSE;
  const int s = ShadowOn ? 1 : 0;

  // Weight and filter are set on every call because the body pass further down leaves the font at
  // weight 0 with the sharper filter. Measuring at the outline's weight makes the square large
  // enough for the outline.
  Font->SetWeight(1.25f);
  Font->SetFilter(glyvane::QFF_None);
  S.GlyphHeight = std::clamp(std::min(S.SizeX, S.SizeY) / 2, 16, 64);
  Font->SetHeight(static_cast<float>(S.GlyphHeight));

  const char16_t Text[2] = {Glyph, 0};
  const UnicodeString Str(Text, 1);
  glyvane::TQFTextRequest Measure = Request(Text, 0, 0, 1048576.0, 1048576.0, kMeasureFlags);
  if (ICachedFont* F = Font->Acquired()) F->RenderText(Measure);
  // The glyph's extent left of and above its origin becomes the origin's place in the square: a
  // Left of -3.2 gives X0 = 4, plus one pixel when there is a shadow.
  const int X0 = static_cast<int>(std::nearbyint(-Measure.Left + kRoundUp)) + s;
  const int Y0 = static_cast<int>(std::nearbyint(-Measure.Top + kRoundUp)) + s;
  // The four extra pixels hold the shadow: its second copy lies 2 pixels to the right, and two 3 x
  // 3 blurs spread it by 2 more.
  const int W = X0 + static_cast<int>(std::nearbyint(Measure.Right + kRoundUp)) + 4 * s;
  const int H = Y0 + static_cast<int>(std::nearbyint(Measure.Bottom + kRoundUp)) + 4 * s;
  // The side is rounded up to a multiple of 16 and is at least 16, so an extent of 17 gives 32.
  const int Side = std::max(16, (std::max(W, H) + 15) / 16 * 16);

  TDIB* Square = GetScratchDIB(Side, Side, true);
  // Clears the scratch surface to fully transparent; whatever it held before would otherwise show
  // in the cursor.
  Square->FillRectAlpha(RECT{0, 0, Side, Side}, 0, 256);
  auto Draw = [&](int X, int Y, std::uint32_t Flags, TPixelARGB Pixel, int Alpha) {
    TQFBox Box{double(X), double(Y), double(Side), double(Side)};
    Square->DrawText(Font, Str, Box, Flags, Pixel, Alpha);
  };
  if (ShadowOn) {
    Draw(X0, Y0, kOutlineFlags, 0xFF000000u, 64);
    Draw(X0 + 2, Y0 + 1, kOutlineFlags, 0xFF000000u, 64);
    Square->BlurRect(RECT{0, 0, Side, Side}, 3, 3, 1, 1);
    Square->BlurRect(RECT{0, 0, Side, Side}, 3, 3, 1, 1);
  }
  Draw(X0, Y0, kOutlineFlags, 0xFF000000u, 256);
  // The thinner body goes over the heavier black outline drawn just before, which leaves a dark
  // rim around it.
  Font->SetWeight(0);
  Font->SetFilter(glyvane::QFF_Sharper);
  Draw(X0, Y0, kBodyFlags, WinColorToPixel(Color), 256);
  // Drawing leaves the colours premultiplied by alpha, while InstallGlyphCursor expects them
  // un-premultiplied.
  Square->UnpremultiplyRect(RECT{0, 0, Side, Side});
  HCURSOR Cursor = InstallGlyphCursor(Square, Side, Side, POINT{X0, Y0 + 1});
  ReleaseScratchDIB(Square);
  if (Cursor && Index != NoCursorIndex) Install(Index, Cursor);
  return Cursor;
}

bool BuildCursors() {
  // Recorded before the font check, so after a failed build SetCursorInputDeviceType does not try
  // again for the same type.
  M().BuiltType = InputDeviceType;
  CursorGlyphs[CursorGlyphCount - 1] = InputDeviceType == 0 ? kMouseDefaultGlyph : kTouchDefaultGlyph;
  if (!FontUsable(CursorFont())) return false;
  bool Any = false;
  // The |= has no short circuit, so every glyph is rendered even after one has succeeded.
  for (int Index = crFirstQuickCursor; Index <= crLastQuickCursor; ++Index)
    if (const std::uint16_t G = CursorGlyph(Index)) Any |= RenderCursorGlyph(G, Index, 0xFFFFFF, nullptr) != nullptr;
  for (int Index = -22; Index <= 0; ++Index)
    if (const std::uint16_t G = CursorGlyph(Index)) Any |= RenderCursorGlyph(G, Index, 0xFFFFFF, nullptr) != nullptr;
  return Any;
}

void RemoveCursors() {
  TCursorModule& S = M();
  if (Screen) {
    for (int Index = crFirstQuickCursor; Index <= crLastQuickCursor; ++Index)
      if (CursorGlyph(Index)) Screen->SetCursors(static_cast<TCursor>(Index), nullptr);
    for (int Index = -22; Index <= -1; ++Index)
      if (CursorGlyph(Index)) Screen->SetCursors(static_cast<TCursor>(Index), nullptr);
  }
  // crDefault keeps its handle on the screen, so its cursor stays alive.
  for (auto It = S.Installed.begin(); It != S.Installed.end();)
    if (It->first != crDefault) {
      DestroyCursor(It->second);
      It = S.Installed.erase(It);
    } else {
      ++It;
    }
}

void SetCursorInputDeviceType(int DeviceType) {
  // Stored first, because BuildCursors reads InputDeviceType to choose the glyph of index 0.
  InputDeviceType = DeviceType;
  if (DeviceType != M().BuiltType) BuildCursors();
}

int CursorInputDeviceType() { return M().BuiltType; }

bool QuickCursors_Init() {
  if (!M().Built) {
    BuildCursors();
    // Set whatever BuildCursors returned: a missing font does not lead to another attempt at the
    // next Init.
    M().Built = true;
  }
  return true;
}

void QuickCursors_Fini() {
  TCursorModule& S = M();
  if (S.Built) {
    RemoveCursors();
    S.Built = false;
  }
  // The module goes: the screen takes the platform arrow back for crDefault,
  // and the cursors left (crDefault's) are destroyed, so that a load and
  // unload of the library leaves no cursor behind.
  if (Screen && !S.Installed.empty())
    if (HCURSOR Arrow = LoadCursorW(nullptr, IDC_ARROW)) Screen->SetCursors(crDefault, Arrow);
  for (const auto& Entry : S.Installed) DestroyCursor(Entry.second);
  S.Installed.clear();
  FreeCursorFont();
}
