// Inside the font rasteriser: font files, faces and the glyph cache.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "glyvane/glyvane.h"

namespace glyvane::internal {

// The file a request path names: tried as given (UTF-8), then as text in the
// system code page, each with "\" read as "/", and finally the file name
// matched without regard to case inside its folder. Empty when none exists.
std::string ResolveFontPath(const char* Path);

// The faces that stand in for an unreadable file and supply codes a text
// face lacks, in order of preference (those installed).
const std::vector<std::string>& FallbackFaceFiles();

// One rendered glyph: 8-bit coverage, rows top-down, placed relative to the
// pen position (Left to the right, Top upward from the baseline).
struct TGlyphBitmap {
  int Left = 0, Top = 0, Width = 0, Rows = 0;
  std::vector<std::uint8_t> Coverage;
};

// A glyph of one face at one description: its advance and its bitmaps at
// four horizontal sub-pixel phases, rendered on first use.
struct TGlyph {
  bool Valid = false;
  float Advance = 0;
  bool Rendered[4] = {};
  TGlyphBitmap Bitmap[4];
};

// A face opened at one description (size, stretch, slant, emboldening, hinting).
class TFace {
 public:
  TFace(FT_Library Library, const std::string& File, const TQFFontParams& Params);
  ~TFace();
  TFace(const TFace&) = delete;
  TFace& operator=(const TFace&) = delete;

  bool Ok() const { return FFace != nullptr; }
  // 0 when the face lacks the code.
  unsigned GlyphIndex(std::uint32_t CodePoint) const;
  TGlyph& Glyph(unsigned Index);
  const TGlyphBitmap& Bitmap(unsigned Index, int Phase);
  // Kerning between two glyphs in pixels (0 without a kerning table).
  float Kerning(unsigned Left, unsigned Right) const;

  float Ascent = 0, Descent = 0, CapHeight = 0, UnderlinePos = 0, UnderlineThickness = 1;

 private:
  FT_Face FFace = nullptr;
  FT_Int32 FLoadFlags = 0;
  FT_Matrix FMatrix{};
  float FAspect = 1, FBoldX = 0, FBoldY = 0;
  std::unordered_map<unsigned, TGlyph> FGlyphs;
};

}  // namespace glyvane::internal
