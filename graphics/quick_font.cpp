/*
 * Turns font descriptions into cached rasteriser fonts and uses them to measure, lay out and draw
 * text. A name is resolved to a font file through the preset table, then the registry's face list,
 * then the font folders. Shape setters only mark the description dirty; the next measurement,
 * metric query or draw acquires a new cached font through the bound library. The preset table,
 * folder list, face list and library binding are shared module state, filled by the Init steps and
 * emptied by the Fini steps. Presets are built after the library load was tried, and are freed
 * before the library is unloaded.
 */
#include "graphics/quick_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/dib.h"
#include "runtime/helpers.h"
#include "runtime/shared_libs.h"
#include "runtime/win_tools.h"
#include "vcl/forms.h"
#include "vcl/typinfo.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/text.h"

TFontArray SystemFontList;
std::vector<UnicodeString> FontFolders;
TGlyvaneEntryPoints Glyvane;

namespace {

// Owns its fonts: RegisterFontPreset frees an entry it replaces and QuickFont_Fini frees the rest.
// Callers get plain pointers or indexes into it.
std::vector<TQuickFont*> GFontPresets;
// Set once a load was attempted, even a failed one, so the error box is not repeated;
// UnloadGlyvaneDll resets it.
bool GGlyvaneTried = false;
bool GPresetsBuilt = false;

constexpr double kMeasureBox = 1048576.0;

bool IsDelimiter(char16_t c) { return c == u'/' || c == u'\\'; }

bool HasFolder(const UnicodeString& s) { return s.find_first_of(u"/\\") != UnicodeString::npos; }

// The extension starts at the last dot of the file-name part.
bool HasExtension(const UnicodeString& s) {
  const std::size_t dot = s.find_last_of(u'.');
  if (dot == UnicodeString::npos) return false;
  const std::size_t slash = s.find_last_of(u"/\\");
  // A dot inside a folder name does not count: "fonts.d/arial" has its dot before the slash and so
  // has no extension.
  return slash == UnicodeString::npos || dot > slash;
}

UnicodeString FileNameOf(const UnicodeString& s) {
  const std::size_t slash = s.find_last_of(u"/\\");
  return slash == UnicodeString::npos ? s : s.substr(slash + 1);
}

// An empty folder stays empty rather than becoming "/", which would turn a relative name into one
// at the root.
UnicodeString WithDelimiter(UnicodeString Folder) {
  for (char16_t& c : Folder)
    if (c == u'\\') c = u'/';
  if (!Folder.empty() && !IsDelimiter(Folder.back())) Folder += u'/';
  return Folder;
}

// Empty until BuildFontPresets has filled the list; a name joined to it then stays a bare file
// name.
UnicodeString Folder0() { return FontFolders.empty() ? UnicodeString() : FontFolders[0]; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Folds only A to Z. Code page letters above 127 must match exactly.
bool SameTextAnsi(const AnsiString& a, const AnsiString& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

UnicodeString LowerW(UnicodeString s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}

// Strips every unit up to U+0020, so tabs and control characters go too; a string of nothing else
// becomes empty.
UnicodeString TrimBlanks(const UnicodeString& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

// Removes the first occurrence of Part; true when there was one.
bool RemoveFirst(UnicodeString& s, const UnicodeString& Part) {
  const std::size_t at = s.find(Part);
  if (at == UnicodeString::npos) return false;
  s.erase(at, Part.size());
  return true;
}

// Counts only bold and italic: style 3 gives 2, while style 4 (underline) gives 0.
int BoldItalicCount(std::uint8_t Style) { return (Style & 1) + ((Style >> 1) & 1); }

// Round: to nearest, ties to even.
void InitRequest(TQFTextRequest& R, const TQuickFont& F, std::uint32_t Flags) {
  // Fields not set by a caller, such as the target of a pure measurement, must read as zero.
  std::memset(&R, 0, sizeof R);
  R.Flags = Flags;
  // The spacings travel with each request, which is why their setters need not mark the cached
  // font dirty.
  R.XSpacing = F.XSpacing();
  R.YSpacing = F.YSpacing();
  R.MaxXSpacing = F.MaxXSpacing();
}

}  // namespace

// ---- TQuickFont

TQuickFont::TQuickFont() {
  FParams.Reserved = 0;
  SetDefaults();
}

TQuickFont* TQuickFont::CreateForControl(TControl* /*Owner*/) {
  TQuickFont* f = Create();
  // The empty name is what makes SyncWithFont take over the platform font. The default arial file
  // stays in place until then.
  f->FName.clear();
  return f;
}

TQuickFont::~TQuickFont() {
  if (FCachedFont) FCachedFont->Release();
  FCachedFont = nullptr;
}

void TQuickFont::SetDefaults() {
  FName = "arial";
  // Name and file are written directly, without SetName, so neither the preset table nor the disk
  // is consulted.
  FFontFile = Folder0() + u"arial.ttf";
  // 12 points become 12 x 4/3 = 16 pixels.
  SetSize(12);
  SetAspect(1);
  SetWeight(0);
  SetWeightAspect(0);
  SetItalic(0);
  SetSharpness(1);
  SetFilter(glyvane::QFF_Default);
  SetHinting(glyvane::QFH_Default);
  FParams.XSpacing = 0;
  FParams.YSpacing = 1;
  FParams.MaxXSpacing = 8.0;
  SetColor(static_cast<TWinColor>(-1));
  // Needed because name, file and spacings were written without Changed, and the setters above
  // stay silent when their value is already the default.
  FDirty = true;
}

void TQuickFont::Changed() {
  FDirty = true;
  if (OnChange) OnChange(this);
}

void TQuickFont::NotifyChange() {
  if (OnChange) OnChange(this);
}

namespace {
template <typename V>
bool StoreIfChanged(V& Field, V Value) {
  if (Field == Value) return false;
  Field = Value;
  return true;
}
}  // namespace

void TQuickFont::SetHeight(float Value) {
  const float v = std::clamp(std::fabs(Value), 1.0f, 1000.0f);
  // NaN passes through clamp unchanged. Once stored it would never equal itself, so each later set
  // would count as a change.
  if (std::isnan(Value)) return;
  if (StoreIfChanged(FParams.Height, v)) Changed();
}

void TQuickFont::SetSize(double Value) {
  if (std::isnan(Value)) return;
  // 9 points give 12 pixels, and 0.5 points give 0.67, which is raised to 1. The sign is dropped.
  const float v = std::clamp(static_cast<float>(std::fabs(Value * 1.3333333333333333)), 1.0f, 1000.0f);
  if (StoreIfChanged(FParams.Height, v)) Changed();
}

void TQuickFont::SetAspect(float Value) {
  if (StoreIfChanged(FParams.Aspect, Value)) Changed();
}
void TQuickFont::SetWeight(float Value) {
  if (StoreIfChanged(FParams.Weight, Value)) Changed();
}
void TQuickFont::SetWeightAspect(float Value) {
  // The comparison is also false for NaN, which is therefore stored as 0.
  if (StoreIfChanged(FParams.WeightAspect, Value > 0 ? Value : 0.0f)) Changed();
}
void TQuickFont::SetItalic(float Value) {
  if (StoreIfChanged(FParams.Italic, Value)) Changed();
}
void TQuickFont::SetSharpness(float Value) {
  if (StoreIfChanged(FParams.Sharpness, Value)) Changed();
}
void TQuickFont::SetFilter(TQFFilter Value) {
  if (StoreIfChanged(FParams.Filter, static_cast<std::uint16_t>(Value))) Changed();
}
void TQuickFont::SetHinting(TQFHinting Value) {
  if (StoreIfChanged(FParams.Hinting, static_cast<std::uint16_t>(Value))) Changed();
}
void TQuickFont::SetOptions(std::uint32_t Value) {
  if (StoreIfChanged(FParams.Options, Value)) Changed();
}

void TQuickFont::SetColor(TWinColor Value) {
  if (StoreIfChanged(FColor, Value)) NotifyChange();
}

void TQuickFont::ResolveFontFile(const UnicodeString& Name) {
  UnicodeString n = Name;
  if (!HasExtension(n)) n += u".ttf";
  // A name without a folder is first tried in the system fonts folder; one with a folder is tried
  // as given.
  UnicodeString path = HasFolder(n) ? n : Folder0() + n;
  if (!SafeFileExists(path)) {
    const UnicodeString file = FileNameOf(n);
    // The fallback keeps only the file name and walks the folders from last to first, so the
    // Artwork folder comes before the system folder. When no folder has the file, path ends as the
    // folder 0 candidate and is stored although it does not exist.
    for (std::size_t i = FontFolders.size(); i-- > 0;) {
      path = FontFolders[i] + file;
      if (SafeFileExists(path)) break;
    }
  }
  if (path != FFontFile) {
    FFontFile = path;
    Changed();
  }
}

void TQuickFont::SetName(const AnsiString& Value) {
  if (const int i = IndexOfFontPreset(Value); i >= 0) {
    // A preset replaces the whole parameter block, height and spacings included, and its own
    // spelling of the name. Set any individual values after the name, not before.
    AssignShape(GFontPresets[static_cast<std::size_t>(i)]);
    return;
  }
  UnicodeString n = zt::platform::Cp1252ToUtf16(Value);
  UnicodeString file;
  std::uint8_t found = 0;
  // The lookup asks for style 0, the regular face. An unlisted name is taken as a file name, so
  // "segoeui" leads to "segoeui.ttf".
  if (FindFontFile(Value, 0, file, found) != 0) n = file;
  ResolveFontFile(n);
  FName = Value;
}

void TQuickFont::AssignShape(const TQuickFont* Source) {
  if (!Source) return;
  FName = Source->FName;
  FFontFile = Source->FFontFile;
  FParams = Source->FParams;
  // Called even when nothing differs, so the cached font is acquired anew after each assignment.
  // The colour is left alone.
  Changed();
}

void TQuickFont::AssignFont(const TQuickFont* Source) {
  if (!Source) return;
  // Copied before the shape so that the notification from AssignShape already sees the new colour.
  FColor = Source->FColor;
  AssignShape(Source);
}

void TQuickFont::AssignFromFont(const TFont* F) {
  if (!F) return;
  SetDefaults();
  const AnsiString face = zt::platform::Utf16ToCp1252(F->Name());
  SetName(face);
  SetSize(F->Size());
  // The pixel height replaces the one just derived from the point size. Platform fonts may give it
  // as a negative number, so -11 becomes 11.
  SetHeight(static_cast<float>(std::abs(F->Height())));
  const bool bold = F->Style().Contains(fsBold);
  if (bold)
    SetWeight(1.0f / 3.0f);
  else
    SetAspect(0.96f);
  if (F->Style().Contains(fsItalic)) SetItalic(0.5f);
  // Read once, so the tests below use the platform font's height even after a preset has changed
  // this font's own.
  const float h = Height();
  // Must come before the next test, which would otherwise take bold Tahoma of height 9 for
  // P_Small. Each preset chosen here also replaces the weight, aspect and slant set above. Regular
  // Tahoma of height 11 fails both tests and becomes P_Normal.
  if (face == "Tahoma" && h == 9 && bold) {
    SetName("P_SmallBold");
  } else if (face == "Tahoma" && h <= 10) {
    SetName("P_Small");
  } else if ((face == "Tahoma" && h <= 12) || face == "MS Sans Serif") {
    SetName("P_Normal");
  } else if (face == "Arial" && h <= 12 && bold) {
    SetName("P_NormalBold");
  } else {
    if (face == "Segoe UI") SetName("segoeui");
    // Both lines test the saved h, so at most one applies: 10 becomes 9 and 12 becomes 13.
    if (h == 10) SetHeight(9);
    if (h == 12) SetHeight(13);
  }
  SetColor(static_cast<TWinColor>(F->Color()));
}

// The empty name and the colour -1 mark what is still to be taken over. Once a named face and a
// real colour are stored, later calls change nothing.
void TQuickFont::SyncWithFont(const TFont* F) {
  if (!F) return;
  if (FName.empty())
    AssignFromFont(F);
  else if (FColor == static_cast<TWinColor>(-1))
    SetColor(static_cast<TWinColor>(F->Color()));
}

void TQuickFont::AcquireFont() {
  if (FCachedFont) FCachedFont->Release();
  // Cleared before the new request, so without an entry point the pointer is null and not a
  // released font.
  FCachedFont = nullptr;
  // Paths are handed over as the file system spells them (UTF-8), so that a
  // folder outside the code page is still found.
  const std::string path = zt::platform::Utf16ToUtf8(FFontFile);
  if (Glyvane.AcquireFont) FCachedFont = Glyvane.AcquireFont(path.c_str(), &FParams);
  FDirty = false;
}

// A null cached font is requested again on each call, even when not dirty. The pointer returned is
// borrowed: callers must not release it, and the next AcquireFont may invalidate it.
ICachedFont* TQuickFont::Acquired() {
  if (FDirty || !FCachedFont) AcquireFont();
  return FCachedFont;
}

void TQuickFont::Measure(TQFTextRequest& R, const UnicodeString& Text, std::uint32_t Flags) {
  if (!(Flags & QF_LayoutMask)) Flags |= QF_LayoutLogical;
  // Alignment, wrapping and the like would place the text relative to the huge box, so they are
  // removed. The layout bits lie outside the cleared mask and survive.
  Flags = (Flags & ~QF_MeasureCleared) | QF_MeasureOnlyFlag;
  InitRequest(R, *this, Flags);
  R.Right = kMeasureBox;
  R.Bottom = kMeasureBox;
  // The request only points into Text, so it must not be rendered again after the caller's string
  // is gone.
  R.Text = Text.c_str();
  if (ICachedFont* f = Acquired()) {
    f->RenderText(R);
  } else {
    R.Left = R.Top = R.Right = R.Bottom = 0;
  }
}

void TQuickFont::MeasureTextF(const UnicodeString& Text, double& Width, double& Height, std::uint32_t Flags,
                              int Options) {
  TQFTextRequest r;
  Measure(r, Text, Flags);
  // With bit 0 the blank space before the text counts: edges 2 and 50 give 50, otherwise 48.
  Width = (Options & 1) ? r.Right : r.Right - r.Left;
  Height = r.Bottom - r.Top;
}

void TQuickFont::MeasureText(const UnicodeString& Text, int& Width, int& Height, std::uint32_t Flags) {
  TQFTextRequest r;
  Measure(r, Text, Flags);
  // A right edge of 10.2 becomes about 10.7 and rounds to 11, whereas a bottom of 10.2 gives 10.
  Width = RoundInt(r.Right + 0.49999999999999994);
  Height = RoundInt(r.Bottom);
}

void TQuickFont::GetCharPositions(const UnicodeString& Text, TQFCharPos* Positions, TQFBox& Box, std::uint32_t Flags) {
  TQFTextRequest r;
  // Unlike Measure, this keeps the caller's alignment and wrapping options and works in the
  // caller's box, as the positions depend on both.
  InitRequest(r, *this, Flags | QF_MeasureOnlyFlag | QF_FillPositions);
  r.Left = Box.Left, r.Top = Box.Top, r.Right = Box.Right, r.Bottom = Box.Bottom;
  r.Text = Text.c_str();
  r.Positions = Positions;
  ICachedFont* f = Acquired();
  // In this case Box keeps its value; with Positions null nothing is laid out at all.
  if (!f || !Positions) {
    // No rasteriser: every position collapses onto the box corner.
    if (Positions)
      for (std::size_t i = 0; i <= Text.size(); ++i)
        Positions[i] =
            TQFCharPos{static_cast<float>(Box.Left), static_cast<float>(Box.Left), static_cast<float>(Box.Top)};
    return;
  }
  f->RenderText(r);
  Box = TQFBox{r.Left, r.Top, r.Right, r.Bottom};
}

void TQuickFont::GetMetrics(TQFFontMetrics& M) {
  // Zeroed first, so that callers compute with 0 when there is no cached font.
  std::memset(&M, 0, sizeof M);
  if (ICachedFont* f = Acquired()) f->GetMetrics(&M);
}

float TQuickFont::GetLineHeight() {
  TQFFontMetrics m;
  GetMetrics(m);
  return m.LineHeight;
}

float TQuickFont::GetTextHeight() {
  TQFFontMetrics m;
  GetMetrics(m);
  return m.TextHeight;
}

int TQuickFont::GetLinePitch() {
  TQFFontMetrics m;
  GetMetrics(m);
  return RoundInt(m.LineHeight * FParams.YSpacing);
}

int TQuickFont::GetCenteredHeight() {
  TQFFontMetrics m;
  GetMetrics(m);
  // Twice the middle of text standing on the base line, less one. A base line of 12 and a text
  // height of 9 give 24 - 9 - 1 = 14.
  return 2 * m.BaseLine - RoundInt(m.TextHeight) - 1;
}

int TQuickFont::GetOddHeight(double Factor) {
  TQFFontMetrics m;
  GetMetrics(m);
  const int h = RoundInt(m.TextHeight);
  // Setting the lowest bit makes the difference to the text height odd. For a text height of 8 and
  // factor 1 the target is 20; the difference 12 becomes 13 and the result is 21.
  return h + ((RoundInt(m.TextHeight * 2.5 * Factor) - h) | 1);
}

double TQuickFont::GetItalicShift() {
  // An upright font needs no metrics, so no cached font is acquired for it.
  if (FParams.Italic == 0) return 0;
  TQFFontMetrics m;
  GetMetrics(m);
  return m.SlantBase * std::tan(static_cast<double>(FParams.Italic)) * -0.15915494309189535;
}

TPixelARGB TQuickFont::GetColorARGB() const { return WinColorToPixel(FColor); }

// ---- Text into a surface

void TDIB::DrawText(TQuickFont* Font, const UnicodeString& Text, TQFBox& Box, std::uint32_t Flags, TPixelARGB Color,
                    int Alpha) {
  if (!Font) return;
  const std::uint32_t layout = Flags & QF_LayoutMask;
  // Invisible text still has to be laid out when the caller wants the box back.
  if (!layout && Alpha <= 0) return;
  // Kept by value because clipping changes ClipRect. Every return after the intersection must put
  // it back.
  RECT saved = ClipRect;
  const bool clip = Flags & QF_ClipToBox;
  if (clip) {
    const RECT box{RoundInt(Box.Left), RoundInt(Box.Top), RoundInt(Box.Right), RoundInt(Box.Bottom)};
    if (!IntersectClipRect(box, DIBClip_Renderer)) {
      SetClipRect(saved, DIBClip_Renderer);
      if (layout) Box = TQFBox{};
      return;
    }
  }
  // A reference, so it shows the clip rectangle as already narrowed to the box.
  const RECT& c = ClipRect;
  const double yOffset = Font->YOffset();
  TQFTextRequest r;
  InitRequest(r, *Font, Flags);
  // The target is the clip rectangle of a 32-bit surface; other surfaces
  // (and an empty clip) are only laid out.
  const bool canDraw = BitCount == 32 && !GetEmpty() && c.right > c.left && c.bottom > c.top;
  if (canDraw) {
    // The rasteriser sees the clip corner as its origin, so coordinates are shifted by that corner
    // on the way in and back on the way out.
    r.Target.Bits = PixelAddr(c.left, c.top);
    r.Target.Stride = static_cast<std::int32_t>(Stride);
    r.Target.Width = c.right - c.left;
    r.Target.Height = c.bottom - c.top;
  } else if (!layout) {
    if (clip) SetClipRect(saved, DIBClip_Renderer);
    return;
  } else {
    // The target stays zeroed here, so the request must not draw.
    r.Flags |= QF_MeasureOnlyFlag;
  }
  r.Left = Box.Left - c.left;
  // With box top 50, clip top 40 and offset 2, the text is placed at 50 - 38 = 12, two pixels
  // lower than without the offset.
  r.Top = Box.Top - (c.top - yOffset);
  r.Right = Box.Right - c.left;
  r.Bottom = Box.Bottom - (c.top - yOffset);
  r.Text = Text.c_str();
  r.Color = Color;
  r.Opacity = Alpha;
  const int left = c.left, top = c.top;
  if (ICachedFont* f = Font->Acquired()) {
    f->RenderText(r);
    if (layout) {
      // The ink box reports where pixels really lie, so it includes the vertical offset; the
      // logical box has it removed. A returned top of 12 with clip top 40 and offset 2 becomes 52
      // for ink and 50 for logical.
      const double dy = layout == QF_LayoutInk ? top : top - yOffset;
      Box = TQFBox{r.Left + left, r.Top + dy, r.Right + left, r.Bottom + dy};
    }
  } else if (layout) {
    // Without a cached font the text has no extent, so the box shrinks to its upper left corner.
    Box = TQFBox{Box.Left, Box.Top, Box.Left, Box.Top};
  }
  if (clip) SetClipRect(saved, DIBClip_Renderer);
}

void TDIB::DrawTextRect(TQuickFont* Font, const UnicodeString& Text, RECT& Rect, std::uint32_t Flags, TPixelARGB Color,
                        int Alpha) {
  TQFBox box{static_cast<double>(Rect.left), static_cast<double>(Rect.top), static_cast<double>(Rect.right),
             static_cast<double>(Rect.bottom)};
  DrawText(Font, Text, box, Flags, Color, Alpha);
  // Without a layout flag DrawText leaves the box alone, and the caller's rectangle is not touched
  // either.
  if (Flags & QF_LayoutMask)
    Rect = RECT{RoundInt(box.Left), RoundInt(box.Top), RoundInt(box.Right), RoundInt(box.Bottom)};
}

// ---- System fonts and folders

void EnumSystemFonts() {
  SystemFontList.clear();
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return;
  for (DWORD index = 0;; ++index) {
    WCHAR name[1024];
    // Capacity on entry and name length on return, so it must be set afresh for each value.
    DWORD nameLen = 1024;
    DWORD type = 0, size = 0;
    // Asks only for name, type and data size; the data is read below into a buffer of that size.
    const LSTATUS st = RegEnumValueW(key, index, name, &nameLen, nullptr, &type, nullptr, &size);
    if (st == ERROR_NO_MORE_ITEMS) break;
    if (st != ERROR_SUCCESS && st != ERROR_MORE_DATA) break;
    if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
    const UnicodeString valueName(name, nameLen);
    // Font file names are short; anything longer is no font entry.
    if (size == 0 || size > 4096) continue;
    // One unit more than the data needs, because registry strings may lack their terminating null.
    std::vector<char16_t> buf(size / sizeof(char16_t) + 1, u'\0');
    DWORD got = size;
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) !=
        ERROR_SUCCESS)
      continue;
    // The length is in bytes: 22 bytes are 11 units, so the null goes to index 11, the spare unit.
    buf[std::min<std::size_t>(got / sizeof(char16_t), buf.size() - 1)] = u'\0';
    const UnicodeString file(buf.data());
    const std::size_t dot = file.find_last_of(u'.');
    if (dot == UnicodeString::npos) continue;
    const UnicodeString ext = LowerW(file.substr(dot));
    if (ext != u".ttf" && ext != u".ttc" && ext != u".otf") continue;
    UnicodeString faces = valueName;
    if (!RemoveFirst(faces, u"(TrueType)") && !RemoveFirst(faces, u"(OpenType)")) continue;
    std::size_t start = 0;
    // One collection file can hold several faces: "Cambria & Cambria Math (TrueType)" yields two
    // records with the same file.
    for (;;) {
      const std::size_t amp = faces.find(u'&', start);
      UnicodeString part =
          TrimBlanks(faces.substr(start, amp == UnicodeString::npos ? UnicodeString::npos : amp - start));
      if (!part.empty() || amp == UnicodeString::npos) {
        std::uint8_t style = 0;
        // The style words are cut out of the face name, so "Arial Bold Italic" is listed as
        // "Arial" with style 3. The leading space keeps a name that begins with such a word
        // intact.
        if (RemoveFirst(part, u" Bold")) style |= 1;
        if (RemoveFirst(part, u" Italic")) style |= 2;
        if (RemoveFirst(part, u" Underline")) style |= 4;
        if (RemoveFirst(part, u" Strikeout")) style |= 8;
        part = TrimBlanks(part);
        if (!part.empty()) SystemFontList.push_back(TFontRecord{zt::platform::Utf16ToCp1252(part), file, style});
      }
      if (amp == UnicodeString::npos) break;
      start = amp + 1;
    }
  }
  RegCloseKey(key);
}

int FindFontFile(const AnsiString& Face, std::uint8_t Style, UnicodeString& File, std::uint8_t& FoundStyle) {
  File.clear();
  FoundStyle = 0;
  const int want = BoldItalicCount(Style);
  const TFontRecord* best = nullptr;
  const TFontRecord* plain = nullptr;
  int bestDiff = 0;
  bool exactCount = false;
  for (const TFontRecord& r : SystemFontList) {
    // Compared with case, unlike preset names.
    if (r.Face != Face) continue;
    if (r.Style == Style) {
      File = r.File;
      FoundStyle = r.Style;
      return 1;
    }
    const int diff = std::abs(BoldItalicCount(r.Style) - want);
    // Nearness is the difference in the number of bold and italic bits, not in which bits are set.
    // On a tie the first record stays.
    if (!best || diff < bestDiff) best = &r, bestDiff = diff;
    if (diff == 0) exactCount = true;
    if ((r.Style & 3) == 0) plain = &r;
  }
  if (!best) return 0;
  // If no record has the wanted count, the regular face is preferred to the nearest one. With bold
  // italic wanted and only regular and bold listed, bold is nearer but regular is picked.
  const TFontRecord* pick = !exactCount && plain ? plain : best;
  File = pick->File;
  FoundStyle = pick->Style;
  return 2;
}

void AddFontFolder(const UnicodeString& Folder) { FontFolders.push_back(WithDelimiter(Folder)); }

int GetGlyphRange(char16_t C) {
  if (C >= 0xE400 && C <= 0xE4FF) return 1;
  if (C >= 0xE500 && C <= 0xE5FF) return 2;
  return 0;
}

// ---- Presets

int IndexOfFontPreset(const AnsiString& Name) {
  for (std::size_t i = 0; i < GFontPresets.size(); ++i)
    if (SameTextAnsi(GFontPresets[i]->Name(), Name)) return static_cast<int>(i);
  return -1;
}

TQuickFont* FontPreset(int Index) { return GFontPresets[static_cast<std::size_t>(Index)]; }

int FontPresetCount() { return static_cast<int>(GFontPresets.size()); }

void RegisterFontPreset(TQuickFont* Font) {
  if (!Font) return;
  // Replacing within the slot keeps the indexes of all presets stable. Registering the same object
  // again must not free it.
  if (const int i = IndexOfFontPreset(Font->Name()); i >= 0) {
    TQuickFont*& slot = GFontPresets[static_cast<std::size_t>(i)];
    if (slot != Font) slot->Free();
    slot = Font;
    return;
  }
  GFontPresets.push_back(Font);
}

void BuildFontPresets() {
  if (GPresetsBuilt) return;
  GPresetsBuilt = true;
  FontFolders.clear();
  // Must be added first, since Folder0 stands for the system fonts folder everywhere.
  AddFontFolder(GetShellFolder(CSIDL_FONTS));
  // The Artwork fonts beside the shared libraries. Without a configured
  // shared-library folder, the folder the libraries were found in; never a
  // relative folder, which would depend on the current directory.
  UnicodeString shared = GetSharedDLLPath();
  if (shared.empty()) {
    const UnicodeString lib = ResolveSharedDLL(u"Glyvane.dll", true);
    const std::size_t slash = lib.find_last_of(u"/\\");
    // Only a path starting with "/" is accepted: "/opt/x/Glyvane.dll" gives "/opt/x/".
    if (!lib.empty() && lib.front() == u'/' && slash != UnicodeString::npos) shared = lib.substr(0, slash + 1);
  }
  if (!shared.empty()) AddFontFolder(WithDelimiter(shared) + u"Artwork/Fonts");
  const UnicodeString sys = Folder0();
  // This one file decides between the Segoe UI and the fallback variant of the presets below.
  const bool S = SafeFileExists(sys + u"segoeui.ttf");

  // Writes the name directly, because SetName would try to resolve it as a font. Until a file is
  // set the preset keeps the default arial file.
  auto make = [](const char* Name, float Height) {
    TQuickFont* f = TQuickFont::Create();
    f->FName = Name;
    f->SetHeight(Height);
    return f;
  };
  // Source must already be registered, or SetName would treat it as a face or file name. The copy
  // has to be renamed before registration, otherwise it would replace and free its source.
  auto copyOf = [](const char* Source, const char* Name) {
    TQuickFont* f = TQuickFont::Create();
    f->SetName(Source);
    f->FName = Name;
    return f;
  };
  // Names without an extension get ".ttf" during resolution; the symbol fonts below give theirs in
  // full.
  auto file = [](TQuickFont* f, const char16_t* File) { f->ResolveFontFile(File); };
  // The letter spacing is set to the weight, so emboldened text is spaced wider and thinned text
  // closer.
  auto weightSpacing = [](TQuickFont* f, float W) {
    f->SetWeight(W);
    f->SetXSpacing(f->Weight());
  };

  TQuickFont* f = make("P_SmallBold", 9);
  file(f, S ? u"segoeui" : u"OpenSans-Regular");
  weightSpacing(f, 0.65f);
  RegisterFontPreset(f);

  f = make("P_Small", 9);
  file(f, S ? u"segoeui" : u"OpenSans-Regular");
  f->SetWeight(0.1f);
  if (S)
    f->SetXSpacing(f->Weight());
  else
    f->SetXSpacing(0.3);
  RegisterFontPreset(f);

  f = make("P_Tiny", 7);
  f->SetSharpness(1.5f);
  f->SetAspect(0.8f);
  file(f, S ? u"segoeui" : u"tahoma");
  f->SetWeight(S ? 1.0f : 0.7f);
  f->SetXSpacing(S ? 2.0 : 1.7);
  RegisterFontPreset(f);

  f = copyOf("P_Tiny", "P_Tiny2");
  f->SetAspect(0.9f);
  RegisterFontPreset(f);

  f = make("P_Normal", 11);
  if (S) {
    file(f, u"segoeui");
  } else {
    f->SetWeight(-0.075f);
    f->SetAspect(0.96f);
    file(f, u"OpenSans-Regular");
  }
  RegisterFontPreset(f);

  f = copyOf("P_Normal", "P_NormalLight");
  // Uses the light face when it is installed; otherwise the normal one is thinned.
  if (SafeFileExists(sys + u"segoeuisl.ttf"))
    file(f, u"segoeuisl");
  else
    weightSpacing(f, -0.2f);
  RegisterFontPreset(f);

  // Run once per name, so the two presets are separate objects with equal settings and can be
  // adjusted independently.
  auto normalBold = [&](const char* Name) {
    TQuickFont* b = make(Name, 11);
    weightSpacing(b, 0.5f);
    if (!S) b->SetAspect(0.96f);
    file(b, S ? u"segoeui" : u"OpenSans-Regular");
    RegisterFontPreset(b);
  };
  normalBold("P_NormalBold");

  f = copyOf("P_Normal", "P_Large");
  f->SetHeight(13);
  RegisterFontPreset(f);

  f = copyOf("P_NormalBold", "P_LargeBold");
  f->SetHeight(13);
  RegisterFontPreset(f);

  normalBold("P_TitleBar");

  f = copyOf("P_TitleBar", "P_LargeTitleBar");
  f->SetHeight(13);
  RegisterFontPreset(f);

  f = make("P_DigitWheel", 18);
  weightSpacing(f, 0.2f);
  file(f, u"OpenSans-CondLight");
  RegisterFontPreset(f);

  f = make("P_Monospaced", 11);
  file(f, S ? u"consola" : u"lucon");
  RegisterFontPreset(f);

  f = make("P_JQGlyphs", 16);
  f->SetOptions(f->Options() | QFO_Glyphs);
  f->SetFilter(glyvane::QFF_Sharper);
  f->SetHinting(glyvane::QFH_Internal);
  file(f, u"JQGlyphsEx.jqfont");
  RegisterFontPreset(f);

  f = make("P_WebSymbols", 16);
  // 0x120 contains the QFO_Glyphs bit 0x20, so this preset counts as a glyph font as well.
  f->SetOptions(f->Options() | QFO_WebSymbols);
  f->SetFilter(glyvane::QFF_Sharper);
  f->SetHinting(glyvane::QFH_Internal);
  file(f, u"WebSymbols-Regular.otf");
  RegisterFontPreset(f);
}

void EnsureFontPresets() {
  if (GPresetsBuilt) return;
  LoadGlyvaneDll();
  BuildFontPresets();
}

// ---- The rasteriser binding

bool LoadGlyvaneDllFrom(const UnicodeString& Name, TGlyvaneEntryPoints& Out) {
  // Cleared first, so a failed load leaves all entries null.
  Out = TGlyvaneEntryPoints{};
  HMODULE h = LoadSharedLibrary(Name, true);
  if (!h) {
    // The application object may not exist yet; the failure then shows only in the return value.
    if (Application) Application->MessageBox(u"Glyvane DLL not found!", u"Failed to load Glyvane", MB_OK);
    return false;
  }
  Out.Handle = h;
  // Null when the library does not export the name; TQuickFont::AcquireFont tests for that before
  // calling.
  Out.AcquireFont = reinterpret_cast<glyvane::TMorvetAcquireFont>(GetProcAddress(h, "Morvet_AcquireFont"));
  Out.AcquireSharedAnimTimer = reinterpret_cast<TAcquireSharedAnimTimer>(GetProcAddress(h, "AcquireSharedAnimTimer"));
  return true;
}

void LoadGlyvaneDll() {
  if (GGlyvaneTried) return;
  GGlyvaneTried = true;
  LoadGlyvaneDllFrom(u"Glyvane.dll", Glyvane);
}

// Cached fonts run code of the library, so they must be released before this call.
void UnloadGlyvaneDll() {
  if (Glyvane.Handle) FreeLibrary(Glyvane.Handle);
  Glyvane = TGlyvaneEntryPoints{};
  GGlyvaneTried = false;
}

// ---- Module steps and registration

namespace {
// Form definitions write text as UTF-16; the name is kept in the code page.
void SetNameProperty(TQuickFont& F, const UnicodeString& V) { F.SetName(zt::platform::Utf16ToCp1252(V)); }
void SetColorProperty(TQuickFont& F, std::uint32_t V) { F.SetColor(V); }
}  // namespace

void RegisterQuickFontClasses() {
  RegisterEnum<TQFFilter>("TQFFilter", {{"QFF_None", glyvane::QFF_None},
                                        {"QFF_Default", glyvane::QFF_Default},
                                        {"QFF_Sharper", glyvane::QFF_Sharper},
                                        {"QFF_Smoother", glyvane::QFF_Smoother},
                                        {"QFF_Greyscale", glyvane::QFF_Greyscale},
                                        {"QFF_Blur", glyvane::QFF_Blur},
                                        {"QFF_LightShadow", glyvane::QFF_LightShadow},
                                        {"QFF_StrongShadow", glyvane::QFF_StrongShadow},
                                        {"QFF_Glow", glyvane::QFF_Glow},
                                        {"QFF_OutGlow", glyvane::QFF_OutGlow}});
  RegisterEnum<TQFHinting>("TQFHinting", {{"QFH_None", glyvane::QFH_None},
                                          {"QFH_Default", glyvane::QFH_Default},
                                          {"QFH_Light", glyvane::QFH_Light},
                                          {"QFH_Internal", glyvane::QFH_Internal},
                                          {"QFH_LCD", glyvane::QFH_LCD}});
  // Height and Size write the same field, so the one applied last counts. Options has no entry; a
  // form obtains option bits only through a preset name.
  RegisterClassInfo<TQuickFont, TPersistent>("TQuickFont")
      .Property<&SetNameProperty>("Name")
      .Property<&TQuickFont::SetHeight>("Height")
      .Property<&TQuickFont::SetSize>("Size")
      .Property<&TQuickFont::SetAspect>("Aspect")
      .Property<&TQuickFont::SetWeight>("Weight")
      .Property<&TQuickFont::SetWeightAspect>("WeightAspect")
      .Property<&TQuickFont::SetItalic>("Italic")
      .Property<&TQuickFont::SetSharpness>("Sharpness")
      .Property<&TQuickFont::SetFilter>("Filter")
      .Property<&TQuickFont::SetHinting>("Hinting")
      .Property<&TQuickFont::SetXSpacing>("XSpacing")
      .Property<&TQuickFont::SetYSpacing>("YSpacing")
      .Property<&TQuickFont::SetMaxXSpacing>("MaxXSpacing")
      .Property<&TQuickFont::SetYOffset>("YOffset")
      .Color<&SetColorProperty>("Color")
      .Property<&TQuickFont::OnChange>("OnChange");
}

bool QuickFontDefs_Init() {
  RegisterQuickFontClasses();
  return true;
}

void QuickFontDefs_Fini() {}

// Until the list is filled, SetName finds no face and treats each name that is not a preset as a
// file name.
bool SystemFonts_Init() {
  EnumSystemFonts();
  return true;
}

void SystemFonts_Fini() { SystemFontList.clear(); }

bool QuickFont_Init() {
  EnsureFontPresets();
  return true;
}

void QuickFont_Fini() {
  // Freed before the unload below, because each destructor calls Release on a cached font from the
  // library.
  for (TQuickFont* f : GFontPresets) f->Free();
  if (GPresetsBuilt) UnloadGlyvaneDll();
  // Together with the cleared lists this lets a later Init build everything again.
  GPresetsBuilt = false;
  FontFolders.clear();
  GFontPresets.clear();
}
