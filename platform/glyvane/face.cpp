// Font files and faces over FreeType.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "glyvane/internal.h"

#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace glyvane::internal {
namespace {

bool IsFile(const std::string& P) {
  struct stat st;
  return !P.empty() && ::stat(P.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Windows-1252 bytes 0x80..0x9F; the rest of the page is Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Turns each byte into one code point and writes it as one to three UTF-8 bytes, which is enough
// because nothing in the table lies above U+FFFD. Byte 0x80 becomes U+20AC and leaves as E2 82 AC.
std::string Cp1252ToUtf8(const std::string& S) {
  std::string out;
  for (unsigned char c : S) {
    char32_t u = c < 0x80 ? c : c < 0xA0 ? kCp1252High[c - 0x80] : c;
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The file name matched without regard to case inside its folder.
std::string FindFolded(const std::string& P) {
  const auto slash = P.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : P.substr(0, slash);
  const std::string name = slash == std::string::npos ? P : P.substr(slash + 1);
  if (name.empty()) return {};
  DIR* d = ::opendir(dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      // The spelling found on disk replaces the requested one, since a case-sensitive file system
      // opens only that. Folder names are not folded, and the first regular file that readdir
      // yields wins if several differ only in case.
      const std::string candidate = (slash == std::string::npos ? "" : dir + (dir == "/" ? "" : "/")) + e->d_name;
      if (IsFile(candidate)) {
        found = candidate;
        break;
      }
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string ResolveFontPath(const char* Path) {
  if (!Path || !*Path) return {};
  const std::string raw(Path);
  std::string variants[2] = {raw, Cp1252ToUtf8(raw)};
  for (auto& v : variants) std::replace(v.begin(), v.end(), '\\', '/');
  // Both readings are tried exactly before any folded search, so a file with the precise name wins
  // over one that differs in case. A request for fonts\Arial.TTF tests fonts/Arial.TTF first and
  // may then find fonts/arial.ttf.
  for (const auto& v : variants)
    if (IsFile(v)) return v;
  for (const auto& v : variants)
    if (auto f = FindFolded(v); !f.empty()) return f;
  return {};
}

const std::vector<std::string>& FallbackFaceFiles() {
  // The disk is probed once, on the first call; a font installed later is not seen until the
  // process restarts.
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    for (const char* f : {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                          "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
      if (IsFile(f)) out.push_back(f);
    return out;
  }();
  return files;
}

TFace::TFace(FT_Library Library, const std::string& File, const TQFFontParams& P) {
  // A failed open leaves FFace null, which Ok reports and the other methods test before they call
  // FreeType.
  if (File.empty() || FT_New_Face(Library, File.c_str(), 0, &FFace) != 0) {
    FFace = nullptr;
    return;
  }
  // Bitmap-only faces are turned away: stretch, slant and emboldening work on outlines, and the
  // metrics below need units_per_EM.
  if (!FT_IS_SCALABLE(FFace)) {
    FT_Done_Face(FFace);
    FFace = nullptr;
    return;
  }
  const float em = P.Height;
  // The size is in 26.6 fixed point, and at 72 dpi a point equals a pixel, so a Height of 12.5 is
  // passed as 800. The zero width means "same as the height".
  FT_Set_Char_Size(FFace, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
  switch (P.Hinting) {
    case QFH_None: FLoadFlags = FT_LOAD_NO_HINTING; break;
    case QFH_Internal: FLoadFlags = FT_LOAD_NO_AUTOHINT; break;
    default: FLoadFlags = FT_LOAD_TARGET_LIGHT; break;
  }
  FLoadFlags |= FT_LOAD_NO_BITMAP;
  // A stretch or slant would defeat hinting's grid fitting anyway.
  if (P.Aspect != 1 || P.Italic != 0) FLoadFlags = (FLoadFlags & ~FT_LOAD_TARGET_LIGHT) | FT_LOAD_NO_HINTING;
  FAspect = P.Aspect;
  FMatrix.xx = static_cast<FT_Fixed>(std::lround(P.Aspect * 65536.0));
  // The shear shifts a point right in proportion to its height over the baseline. An Italic of 0.2
  // has a tangent of about 0.203, so a point 10 pixels up moves about 2 pixels.
  FMatrix.xy = static_cast<FT_Fixed>(std::lround(std::tan(P.Italic) * 65536.0));
  FMatrix.yx = 0;
  FMatrix.yy = 0x10000;
  FBoldX = P.Weight * (1 + P.WeightAspect);
  FBoldY = P.Weight;

  const float scale = em / static_cast<float>(FFace->units_per_EM);
  Ascent = FFace->ascender * scale;
  Descent = -FFace->descender * scale;
  if (Ascent + Descent <= 0) {
    Ascent = em * 0.8f;
    Descent = em * 0.2f;
  }
  UnderlinePos = FFace->underline_position ? -FFace->underline_position * scale : em * 0.1f;
  UnderlineThickness = std::max(1.0f, FFace->underline_thickness ? FFace->underline_thickness * scale : em / 14);
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
  // The OS/2 table carries sCapHeight from version 2 on. Without it the top of the unscaled H
  // outline is used, and failing that 0.7 em.
  if (os2 && os2->version >= 2 && os2->sCapHeight > 0) {
    CapHeight = os2->sCapHeight * scale;
  } else if (unsigned h = FT_Get_Char_Index(FFace, 'H');
             h && FT_Load_Glyph(FFace, h, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0) {
    FT_BBox box;
    FT_Outline_Get_CBox(&FFace->glyph->outline, &box);
    CapHeight = box.yMax * scale;
  }
  if (CapHeight <= 0) CapHeight = em * 0.7f;
}

TFace::~TFace() {
  if (FFace) FT_Done_Face(FFace);
}

unsigned TFace::GlyphIndex(std::uint32_t CodePoint) const { return FFace ? FT_Get_Char_Index(FFace, CodePoint) : 0; }

TGlyph& TFace::Glyph(unsigned Index) {
  // A new index gets an empty entry. References to unordered_map elements survive later
  // insertions, so a caller may hold one while other glyphs are loaded.
  TGlyph& g = FGlyphs[Index];
  if (g.Valid || !FFace) return g;
  // Set before the load, so a glyph that fails keeps a zero advance and is not tried again.
  g.Valid = true;
  // linearHoriAdvance is the unhinted advance in 16.16 pixels. The stretch is applied here because
  // FMatrix changes only the outline; slant and emboldening leave the advance alone.
  if (FT_Load_Glyph(FFace, Index, FLoadFlags) == 0)
    g.Advance = static_cast<float>(FFace->glyph->linearHoriAdvance / 65536.0 * FAspect);
  return g;
}

const TGlyphBitmap& TFace::Bitmap(unsigned Index, int Phase) {
  TGlyph& g = Glyph(Index);
  Phase &= 3;
  TGlyphBitmap& b = g.Bitmap[Phase];
  if (g.Rendered[Phase] || !FFace) return b;
  g.Rendered[Phase] = true;
  if (FT_Load_Glyph(FFace, Index, FLoadFlags) != 0 || FFace->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return b;
  FT_Outline* o = &FFace->glyph->outline;
  // The order counts: emboldening after the matrix adds its pixels unstretched, and the phase
  // shift after both stays an exact quarter pixel, 16 of the outline's 1/64 units.
  FT_Outline_Transform(o, &FMatrix);
  if (FBoldX != 0 || FBoldY != 0)
    FT_Outline_EmboldenXY(o, static_cast<FT_Pos>(std::lround(FBoldX * 64)),
                          static_cast<FT_Pos>(std::lround(FBoldY * 64)));
  FT_Outline_Translate(o, Phase * 16, 0);
  FT_BBox box;
  FT_Outline_Get_CBox(o, &box);
  // Rounds the box outward to whole pixels: xMin -10 and xMax 130 become -1 and 3, four pixels
  // wide. Blank glyphs and boxes over 4096 pixels a side keep the empty bitmap.
  const FT_Pos x0 = box.xMin >> 6, y0 = box.yMin >> 6;
  const FT_Pos x1 = (box.xMax + 63) >> 6, y1 = (box.yMax + 63) >> 6;
  if (x1 <= x0 || y1 <= y0 || x1 - x0 > 4096 || y1 - y0 > 4096) return b;
  b.Left = static_cast<int>(x0);
  b.Top = static_cast<int>(y1);
  b.Width = static_cast<int>(x1 - x0);
  b.Rows = static_cast<int>(y1 - y0);
  b.Coverage.assign(static_cast<std::size_t>(b.Width) * b.Rows, 0);
  FT_Outline_Translate(o, -x0 * 64, -y0 * 64);
  FT_Bitmap bm;
  FT_Bitmap_Init(&bm);
  bm.rows = static_cast<unsigned>(b.Rows);
  bm.width = static_cast<unsigned>(b.Width);
  // A positive pitch makes the first row the top one, as TGlyphBitmap promises. Coverage owns the
  // buffer, so bm must not be released through FreeType.
  bm.pitch = b.Width;
  bm.buffer = b.Coverage.data();
  bm.num_grays = 256;
  bm.pixel_mode = FT_PIXEL_MODE_GRAY;
  FT_Raster_Params rp{};
  rp.target = &bm;
  rp.flags = FT_RASTER_FLAG_AA;
  if (FT_Outline_Render(FFace->glyph->library, o, &rp) != 0) b.Coverage.assign(b.Coverage.size(), 0);
  return b;
}

float TFace::Kerning(unsigned Left, unsigned Right) const {
  if (!FFace || !FT_HAS_KERNING(FFace) || !Left || !Right) return 0;
  FT_Vector k;
  // Unfitted kerning comes in 26.6 pixels without grid rounding, and needs the same stretch as the
  // advances.
  if (FT_Get_Kerning(FFace, Left, Right, FT_KERNING_UNFITTED, &k) != 0) return 0;
  return static_cast<float>(k.x / 64.0 * FAspect);
}

}  // namespace glyvane::internal
