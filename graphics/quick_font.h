// Font descriptions of the GUI library (modules QuickFontDefs, SystemFonts
// and QuickFont) and the binding of the font rasteriser "Glyvane.dll".
//
// No text is drawn through the system's fonts: every control carries a
// TQuickFont, a small description (font file, pixel height, stretch, weight,
// slant, sharpness, filter, hinting, spacings, colour) whose glyph work the
// rasteriser does. For each description the rasteriser hands out an
// ICachedFont that measures, lays out and draws UTF-16 text into 32-bit
// premultiplied pixels (TDIB::DrawText in this module fills the request).
//
// A face name becomes a font file through the preset table ("P_Normal", ...),
// the system font list read from the registry at load, the system fonts
// folder, then the "Fonts" folder inside the "Artwork" folder of the
// shared-library folder.
//
// Threads: everything runs on the GUI thread ([gui]), which also loads the
// modules; nothing is locked. The preset table and the
// folder list are written only during initialization.
#pragma once

#include <cstdint>
#include <vector>

#include "glyvane/glyvane.h"
#include "runtime/helpers.h"
#include "vcl/classes.h"
#include "vcl/controls.h"
#include "vcl/system.h"
#include "win/types.h"

using glyvane::ICachedFont;
using glyvane::TQFCharPos;
using glyvane::TQFFilter;
using glyvane::TQFFontMetrics;
using glyvane::TQFFontParams;
using glyvane::TQFHinting;
using glyvane::TQFTextRequest;

// Flags the system itself sets on requests (the layout options of callers
// pass through unchanged; their names are in glyvane/glyvane.h).
constexpr std::uint32_t QF_ClipToBox = 0x40000;
constexpr std::uint32_t QF_MeasureOnlyFlag = 0x80000;
constexpr std::uint32_t QF_LayoutLogical = 0x100000;
constexpr std::uint32_t QF_LayoutInk = 0x200000;
constexpr std::uint32_t QF_LayoutMask = QF_LayoutLogical | QF_LayoutInk;
constexpr std::uint32_t QF_FillPositions = 0x8000000;
// The layout options a measurement ignores (alignment, vertical mode,
// ellipses, wrapping, fill width).
constexpr std::uint32_t QF_MeasureCleared = 0x2DFB;
// Option bits of the parameter block.
constexpr std::uint32_t QFO_Glyphs = 0x20;
constexpr std::uint32_t QFO_WebSymbols = 0x120;

// A text box in doubles: left, top, right, bottom.
struct TQFBox {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TQuickFont : public TPersistent {
 public:
  VCL_CREATE(TQuickFont)
  // [gui] Zeroes the block's first word and applies SetDefaults.
  TQuickFont();
  // [gui] A font that follows the owner control's platform font: Name empty.
  // The owner is not kept.
  static TQuickFont* CreateForControl(TControl* Owner);
  TQuickFont(const TQuickFont&) = delete;
  TQuickFont& operator=(const TQuickFont&) = delete;

  // [gui] Name "arial", file folder 0 + "arial.ttf", Size 12, Aspect 1,
  // Weight 0, WeightAspect 0, Italic 0, Sharpness 1, Filter 1, Hinting 1,
  // XSpacing 0, YSpacing 1, MaxXSpacing 8, Color -1 (options and YOffset stay).
  void SetDefaults();

  // ---- Description. Setters of the shape do nothing for an unchanged value,
  // else store it and call Changed.
  // [gui] A preset name (case ignored), a face name, a file name or a path
  // (Windows-1252); empty follows the owner control's platform font.
  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& Value);
  // [gui] The full path handed to the rasteriser.
  const UnicodeString& FontFile() const { return FFontFile; }
  // [gui] Pixel height, |Value| limited to 1..1000.
  float Height() const { return FParams.Height; }
  void SetHeight(float Value);
  // [gui] Point size: the height is |Value x 4/3| limited to 1..1000.
  double Size() const { return FParams.Height / 1.3333333333333333; }
  void SetSize(double Value);
  // [gui] Horizontal stretch, emboldening (negative thins).
  float Aspect() const { return FParams.Aspect; }
  void SetAspect(float Value);
  float Weight() const { return FParams.Weight; }
  void SetWeight(float Value);
  // [gui] Values not above 0 are stored as 0.
  float WeightAspect() const { return FParams.WeightAspect; }
  void SetWeightAspect(float Value);
  // [gui] Slant in radians, coverage contrast, filter and hinting.
  float Italic() const { return FParams.Italic; }
  void SetItalic(float Value);
  float Sharpness() const { return FParams.Sharpness; }
  void SetSharpness(float Value);
  TQFFilter Filter() const { return static_cast<TQFFilter>(FParams.Filter); }
  void SetFilter(TQFFilter Value);
  TQFHinting Hinting() const { return static_cast<TQFHinting>(FParams.Hinting); }
  void SetHinting(TQFHinting Value);
  // [gui] Rasteriser option bits (QFO_*); changes call Changed.
  std::uint32_t Options() const { return FParams.Options; }
  void SetOptions(std::uint32_t Value);
  // [gui] Plain fields, no notification: letter spacing, line spacing
  // factor, the limit of the letter spacing, vertical offset of drawn text.
  // By value only: the parameter block is packed, so its doubles may be
  // misaligned and cannot be bound to references.
  double XSpacing() const { return FParams.XSpacing; }
  double YSpacing() const { return FParams.YSpacing; }
  double MaxXSpacing() const { return FParams.MaxXSpacing; }
  double YOffset() const { return FParams.YOffset; }
  void SetXSpacing(double V) { FParams.XSpacing = V; }
  void SetYSpacing(double V) { FParams.YSpacing = V; }
  void SetMaxXSpacing(double V) { FParams.MaxXSpacing = V; }
  void SetYOffset(double V) { FParams.YOffset = V; }
  // [gui] Text colour 0x00BBGGRR; -1 takes the platform font's colour. A
  // change only notifies (the colour goes with each request).
  TWinColor Color() const { return FColor; }
  void SetColor(TWinColor Value);
  // [gui] The parameter block handed to the rasteriser.
  const TQFFontParams& Params() const { return FParams; }
  // [gui] True while the description changed since the cached font was acquired.
  bool Dirty() const { return FDirty; }
  // [gui] The cached font; null until first use (and without the rasteriser).
  ICachedFont* CachedFont() const { return FCachedFont; }

  // Fired on every change.
  TNotifyEvent OnChange;

  // [gui] Dirty := true, then OnChange. NotifyChange: OnChange only.
  void Changed();
  void NotifyChange();

  // [gui] Copies Name, font file and the whole parameter block, then Changed.
  void AssignShape(const TQuickFont* Source);
  // [gui] Copies Color, then AssignShape.
  void AssignFont(const TQuickFont* Source);
  // [gui] Takes over a platform font (face, size, style, colour), mapping
  // the common interface faces to presets.
  void AssignFromFont(const TFont* Font);
  // [gui] Nothing for none; Name empty: AssignFromFont; else with Color -1
  // the font's colour.
  void SyncWithFont(const TFont* Font);

  // [gui] Releases the old cached font and acquires one for the current
  // description; clears Dirty. Without the rasteriser the cached font stays
  // null and every measurement gives 0.
  void AcquireFont();
  // [gui] AcquireFont when dirty (or never acquired); the cached font.
  ICachedFont* Acquired();

  // [gui] Width and height of Text laid out in a box of 2^20 pixels: Width is
  // the returned right edge with Options bit 0, else right - left.
  void MeasureTextF(const UnicodeString& Text, double& Width, double& Height, std::uint32_t Flags, int Options);
  // [gui] The right edge rounded up and the bottom rounded.
  void MeasureText(const UnicodeString& Text, int& Width, int& Height, std::uint32_t Flags);
  // [gui] Lays out Text in Box and fills Positions (Text length + 1 entries);
  // Box receives the laid-out extent.
  void GetCharPositions(const UnicodeString& Text, TQFCharPos* Positions, TQFBox& Box, std::uint32_t Flags);
  // [gui] Metrics of the rasteriser (0 without it).
  float GetLineHeight();
  float GetTextHeight();
  int GetLinePitch();
  int GetCenteredHeight();
  // [gui] An odd-offset height used for glyph boxes.
  int GetOddHeight(double Factor);
  double GetItalicShift();
  // [gui] Color as a pixel value 0xFFRRGGBB.
  TPixelARGB GetColorARGB() const;

 protected:
  ~TQuickFont() override;
  friend class TObject;

 private:
  friend void BuildFontPresets();
  void GetMetrics(TQFFontMetrics& M);
  void Measure(TQFTextRequest& R, const UnicodeString& Text, std::uint32_t Flags);
  // Font-file resolution of a name; Changed when the file differs.
  void ResolveFontFile(const UnicodeString& N);

  ICachedFont* FCachedFont = nullptr;
  bool FDirty = true;
  AnsiString FName;
  UnicodeString FFontFile;
  TQFFontParams FParams{};
  TWinColor FColor = static_cast<TWinColor>(-1);
};

// ---- System fonts and folders

// One face of the system font list: face name (Windows-1252), the file as the
// registry stores it, style bits (0 bold, 1 italic, 2 underline, 3 strikeout).
struct TFontRecord {
  AnsiString Face;
  UnicodeString File;
  std::uint8_t Style = 0;
};
using TFontArray = std::vector<TFontRecord>;

extern TFontArray SystemFontList;
// Folders with a trailing delimiter: 0 the system fonts folder, 1 the
// Artwork fonts folder of the shared-library folder.
extern std::vector<UnicodeString> FontFolders;

// [gui] Fills the system font list from the registry key
// "Software\Microsoft\Windows NT\CurrentVersion\Fonts" (local machine, read
// only); an unreadable key leaves it empty.
void EnumSystemFonts();
// [gui] 0 face not listed (File empty), 1 face and style found, 2 face found
// with another style.
int FindFontFile(const AnsiString& Face, std::uint8_t Style, UnicodeString& File, std::uint8_t& FoundStyle);
// [gui] Appends a folder (the delimiter added when missing).
void AddFontFolder(const UnicodeString& Folder);
// [any] 1 for U+E400..U+E4FF, 2 for U+E500..U+E5FF, else 0.
int GetGlyphRange(char16_t C);

// ---- Presets

// [gui] Index in the preset table (case ignored), -1 when absent.
int IndexOfFontPreset(const AnsiString& Name);
// [gui] The preset at Index (unchecked).
TQuickFont* FontPreset(int Index);
int FontPresetCount();
// [gui] Appends Font (the table owns it) or replaces and frees a
// preset of the same name.
void RegisterFontPreset(TQuickFont* Font);
// [gui] Builds the folder list and the presets (once).
void BuildFontPresets();
// [gui] On first call loads the rasteriser and builds the
// presets; later calls do nothing.
void EnsureFontPresets();

// ---- The rasteriser binding

// The bound entry points; all null when the library could not be loaded.
using TAcquireSharedAnimTimer = void* (*)();
struct TGlyvaneEntryPoints {
  HMODULE Handle = nullptr;
  glyvane::TMorvetAcquireFont AcquireFont = nullptr;
  // The shared animation timer factory (its interface is the animation
  // timer module's); null when the library lacks it.
  TAcquireSharedAnimTimer AcquireSharedAnimTimer = nullptr;
};
extern TGlyvaneEntryPoints Glyvane;

// [gui] Once per process: loads "Glyvane.dll" (64-bit file name)
// and binds its entry points. When it cannot be loaded, shows "Glyvane DLL
// not found!" ("Failed to load Glyvane") and binds nothing.
void LoadGlyvaneDll();
// [gui] The load itself: Name through the shared-library
// folders into Out; the message box and false when it cannot be loaded.
bool LoadGlyvaneDllFrom(const UnicodeString& Name, TGlyvaneEntryPoints& Out);
// [gui] Frees the library and clears the binding.
void UnloadGlyvaneDll();

// [gui] Module steps: QuickFontDefs registers the font's
// published properties; SystemFonts reads the system font list; QuickFont
// loads the rasteriser and builds the presets (Fini frees them, unloads the
// library, empties folders and table).
bool QuickFontDefs_Init();
void QuickFontDefs_Fini();
bool SystemFonts_Init();
void SystemFonts_Fini();
bool QuickFont_Init();
void QuickFont_Fini();
// [gui] Registers TQuickFont in the property registry.
void RegisterQuickFontClasses();
