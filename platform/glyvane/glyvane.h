// The font rasteriser library "Glyvane_x64.dll": cached font objects that
// measure, lay out and draw UTF-16 text into 32-bit premultiplied pixel
// buffers. The library is loaded at run time; the system binds its entry
// points by name, so this header holds only the records, the interface and
// the entry-point types, all with a fixed layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace glyvane {

// ---- Font description: the parameter block handed to Morvet_AcquireFont ----

// TQFFilter: how coverage is shaped. Values above QFF_Smoother draw as QFF_Default.
enum TQFFilter : std::uint16_t {
  QFF_None = 0,
  QFF_Default = 1,
  QFF_Sharper = 2,
  QFF_Smoother = 3,
  QFF_Greyscale = 4,
  QFF_Blur = 5,
  QFF_LightShadow = 6,
  QFF_StrongShadow = 7,
  QFF_Glow = 8,
  QFF_OutGlow = 9,
};

// TQFHinting: QFH_None unhinted; QFH_Default, QFH_Light and QFH_LCD light
// auto-hinting (a premultiplied target carries no sub-pixel coverage);
// QFH_Internal the font's own instructions only.
enum TQFHinting : std::uint16_t {
  QFH_None = 0,
  QFH_Default = 1,
  QFH_Light = 2,
  QFH_Internal = 3,
  QFH_LCD = 4,
};

// Option bits of the parameter block.
constexpr std::uint32_t QFO_GlyphFont = 0x20;  // a picture font: no fallback face for missing codes

#pragma pack(push, 1)
// The font description (68 bytes). Only bytes 0..35 select the cached font:
// the spacings come with every request and YOffset is the caller's business.
struct TQFFontParams {
  std::int32_t Reserved;  // always 0
  float Height;           // em size in pixels, 1..1000
  float Aspect;           // horizontal stretch
  float Weight;           // emboldening in pixels (total growth), negative thins
  float WeightAspect;     // extra horizontal share of the emboldening, >= 0
  float Italic;           // slant angle in radians (shear about the baseline)
  float Sharpness;        // coverage contrast, 1 = as rasterised
  std::uint16_t Filter;   // TQFFilter
  std::uint16_t Hinting;  // TQFHinting
  std::uint32_t Options;  // QFO_* bits
  double XSpacing;
  double YSpacing;
  double MaxXSpacing;
  double YOffset;
};

// The target surface of a drawing request: the first pixel of the area, its
// bytes per row and its size in pixels. Pixels are 32-bit premultiplied
// 0xAARRGGBB words, rows top-down. Nothing outside Width x Height is touched.
struct TQFTarget {
  void* Bits;
  std::int32_t Stride;
  std::int32_t Width;
  std::int32_t Height;
};

// One code unit's place in a laid-out text: left and right edge and the top
// of its line, in the request's box frame (12 bytes).
struct TQFCharPos {
  float Left;
  float Right;
  float Top;
};

// The text request handed to ICachedFont::RenderText (108 bytes).
struct TQFTextRequest {
  std::int32_t Reserved;            // 0
  TQFTarget Target;                 // ignored when measuring
  double Left, Top, Right, Bottom;  // in: layout box; out: laid-out extent (with QF_LogicalBox / QF_InkBox)
  const char16_t* Text;             // zero-terminated UTF-16
  std::uint32_t Color;              // 0xAARRGGBB, not premultiplied
  std::int32_t Opacity;             // 1/256 units; above 256 thickens anti-aliased edges
  std::uint32_t Flags;              // QF_* bits
  double XSpacing;                  // pixels added to every advance
  double YSpacing;                  // line pitch factor
  double MaxXSpacing;               // limit of the letter spacing added by QF_FillWidth
  TQFCharPos* Positions;            // text length + 1 entries, filled with QF_CharPositions
};

// What ICachedFont::GetMetrics fills (28 bytes).
struct TQFFontMetrics {
  std::int32_t Reserved;      // 0
  std::int32_t BaseLine;      // distance from a line's top to its baseline, rounded
  float LineHeight;           // ascent + descent in pixels
  float TextHeight;           // capital height in pixels
  float SlantBase;            // pi * TextHeight
  std::int32_t Reserved2[2];  // 0
};
#pragma pack(pop)

static_assert(sizeof(TQFFontParams) == 68);
static_assert(offsetof(TQFFontParams, Filter) == 28 && offsetof(TQFFontParams, Options) == 32);
static_assert(offsetof(TQFFontParams, XSpacing) == 36 && offsetof(TQFFontParams, YOffset) == 60);
static_assert(sizeof(TQFTarget) == 20);
static_assert(sizeof(TQFCharPos) == 12);
static_assert(sizeof(TQFTextRequest) == 108);
static_assert(offsetof(TQFTextRequest, Target) == 4 &&
              offsetof(TQFTextRequest, Target) + offsetof(TQFTarget, Stride) == 12);
static_assert(offsetof(TQFTextRequest, Left) == 24 && offsetof(TQFTextRequest, Bottom) == 48);
static_assert(offsetof(TQFTextRequest, Text) == 56 && offsetof(TQFTextRequest, Color) == 64);
static_assert(offsetof(TQFTextRequest, Opacity) == 68 && offsetof(TQFTextRequest, Flags) == 72);
static_assert(offsetof(TQFTextRequest, XSpacing) == 76 && offsetof(TQFTextRequest, MaxXSpacing) == 92);
static_assert(offsetof(TQFTextRequest, Positions) == 100);
static_assert(sizeof(TQFFontMetrics) == 28 && offsetof(TQFFontMetrics, SlantBase) == 16);

// ---- Request flags ----
// Horizontal alignment of each line in the box (bits 0-1).
constexpr std::uint32_t QF_AlignMask = 0x3;
constexpr std::uint32_t QF_Left = 0x0;
constexpr std::uint32_t QF_Right = 0x1;
constexpr std::uint32_t QF_Center = 0x2;  // 3 centres too
// Vertical placement of the text block (bits 3-5).
constexpr std::uint32_t QF_VMask = 0x38;
constexpr std::uint32_t QF_Top = 0x00;
constexpr std::uint32_t QF_BaseLineOnTop =
    0x08;  // the first baseline lies on the box top: the glyph origin is the box corner
constexpr std::uint32_t QF_Bottom = 0x10;
constexpr std::uint32_t QF_VCenter = 0x18;      // the line box centred
constexpr std::uint32_t QF_CenterUpper = 0x20;  // capital height centred
constexpr std::uint32_t QF_CenterGlyph = 0x28;  // the ink centred
// Overlong lines (not with wrapping or QF_Editing).
constexpr std::uint32_t QF_EndEllipsis = 0x40;
constexpr std::uint32_t QF_StartEllipsis = 0x80;  // with QF_EndEllipsis: the start is cut instead
constexpr std::uint32_t QF_MidEllipsis = 0x100;
constexpr std::uint32_t QF_CharWrap = 0x400;
constexpr std::uint32_t QF_WordWrap = 0x800;       // breaks after spaces, characters when a word alone is too long
constexpr std::uint32_t QF_FillWidth = 0x2000;     // letter spacing widened (up to MaxXSpacing) to fill the box
constexpr std::uint32_t QF_FillWidthAll = 0x4000;  // with QF_FillWidth: also the last line of a paragraph
constexpr std::uint32_t QF_NoPrefix = 0x8000;      // "&" is literal; without it "&x" underlines x and "&&" is "&"
constexpr std::uint32_t QF_Clip = 0x40000;         // drawing clipped to the box
constexpr std::uint32_t QF_MeasureOnly = 0x80000;
constexpr std::uint32_t QF_LogicalBox = 0x100000;   // box out: advances x line pitch
constexpr std::uint32_t QF_InkBox = 0x200000;       // box out: the drawn pixels (both bits: the union)
constexpr std::uint32_t QF_KeepInside = 0x2000000;  // a block larger than the box starts at its top left
constexpr std::uint32_t QF_Editing = 0x4000000;     // every code unit keeps its place; no ellipsis
constexpr std::uint32_t QF_CharPositions = 0x8000000;

// Zero-width marker characters, never drawn and never advancing. A marker of
// range 1 (U+E400..U+E4FF) brings back the request's colour and opacity; a
// marker of range 2 (U+E500..U+E5FF) sets the opacity of what follows to its
// low byte / 255 of the request's (U+E5FF: full).
constexpr char16_t QF_Range1First = 0xE400, QF_Range1Last = 0xE4FF;
constexpr char16_t QF_Range2First = 0xE500, QF_Range2Last = 0xE5FF;

// ---- The cached font ----
// Slot order is the contract: 0 Release, 1 AddRef, 2 IsRequestedFace,
// 3 RenderText, 4 GetMetrics. No virtual destructor, so that Release stays slot 0.
class ICachedFont {
 public:
  // [any] Gives back one reference; the last frees the object.
  virtual void Release() = 0;
  // [any] Takes another reference.
  virtual void AddRef() = 0;
  // [any] 1 when the requested file was opened, 0 when a fallback face (or, with no
  // usable face at all, nothing: zero advances, no pixels) stands in for it.
  virtual std::int32_t IsRequestedFace() = 0;
  // [gui] Measures, lays out or draws Request.Text as its flags say; writes the
  // laid-out box back and fills the positions. Returns the number of lines.
  virtual std::int32_t RenderText(TQFTextRequest& Request) = 0;
  // [any] Fills the metrics record.
  virtual void GetMetrics(TQFFontMetrics* Metrics) = 0;

 protected:
  ~ICachedFont() = default;
};

// Morvet_AcquireFont: path of the font file (zero-terminated; UTF-8 or the
// system code page, "\" or "/" separators, the file name matched without
// regard to case) and the description. Always returns an object holding one
// reference: an unreadable file is drawn with the fallback face.
using TMorvetAcquireFont = ICachedFont* (*)(const char* Path, const TQFFontParams* Params);

}  // namespace glyvane

extern "C" {
// [any] The library's entry point (see TMorvetAcquireFont).
glyvane::ICachedFont* Morvet_AcquireFont(const char* Path, const glyvane::TQFFontParams* Params);
}
