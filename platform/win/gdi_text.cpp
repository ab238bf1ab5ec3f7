// GDI's fonts and text over FreeType: the face a font object stands for,
// its metrics and glyph coverage, and the text calls that measure and draw.
//
// A font object finds its face on first use (Realize) and keeps it. Faces
// at one size are shared by every font object that asks for that size and
// style (the size cache); each keeps its glyphs, rendered once. Everything
// runs under the GDI lock.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "win/gdi_internal.h"
#include "win/internal_kernel.h"
#include "win/system_fonts.h"

namespace zt::platform::gdi::detail {

// One glyph: its whole-pixel advance and its coverage, placed relative to the
// pen on the baseline (Left to the right, Top upward).
struct Glyph {
  int Advance = 0;
  int Left = 0, Top = 0, Width = 0, Rows = 0;
  std::vector<BYTE> Coverage;
};

// A face file opened at one em size, with its synthetic styles.
struct SizedFace {
  FT_Face Face = nullptr;
  bool Embolden = false;
  bool Slant = false;
  int Ascent = 0, Descent = 0, Em = 0, ExternalLeading = 0, AveCharWidth = 0, MaxCharWidth = 0;
  int UnderlineTop = 1, UnderlineSize = 1;  // rows below the baseline
  int StrikeTop = 3, StrikeSize = 1;        // the bar's top row, above the baseline
  bool FixedPitch = false;
  std::unordered_map<unsigned, Glyph> Glyphs;

  SizedFace() = default;
  SizedFace(const SizedFace&) = delete;
  SizedFace& operator=(const SizedFace&) = delete;
  ~SizedFace() {
    if (Face) FT_Done_Face(Face);
  }
  const Glyph& GlyphOf(unsigned Index);
};

struct RealizedFont {
  std::shared_ptr<SizedFace> Face;
  bool Underline = false;
  bool StrikeOut = false;
  TEXTMETRICW Metrics{};
};

}  // namespace zt::platform::gdi::detail

using namespace zt::platform::gdi::detail;

namespace {

constexpr int kMaxEm = 2048;  // bounds the memory a glyph's coverage can take

FT_Library Library() {
  static FT_Library Lib = nullptr;
  static bool Tried = false;
  if (!Tried) {
    Tried = true;
    if (FT_Init_FreeType(&Lib) != 0) Lib = nullptr;
  }
  return Lib;
}

int Round(double V) { return static_cast<int>(std::nearbyint(V)); }

// A face file with the synthetic styles it needs for the style asked.
struct FaceChoice {
  std::string Path;
  bool Embolden = false;
  bool Slant = false;
};

// The installed files of a face, best first: the exact style, then styles
// that lack what was asked (it is synthesised), then styles that add to it.
std::vector<FaceChoice> FilesOf(const std::vector<zt::platform::TInstalledFace>& Faces, std::u16string_view Name,
                                bool Bold, bool Italic) {
  std::vector<std::pair<int, FaceChoice>> scored;
  for (const auto& f : Faces) {
    if (!zt::platform::internal::SameTextIgnoringCase(f.Face, Name)) continue;
    const int extra = (f.Bold && !Bold) + (f.Italic && !Italic);
    const int missing = (!f.Bold && Bold) + (!f.Italic && Italic);
    scored.push_back({extra * 2 + missing, FaceChoice{f.Path, Bold && !f.Bold, Italic && !f.Italic}});
  }
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<FaceChoice> out;
  for (auto& s : scored) out.push_back(std::move(s.second));
  return out;
}

// Every file worth trying for a font, in order: the face asked, the default
// face, any installed face, and the Debian faces behind them.
std::vector<FaceChoice> Candidates(const LOGFONTW& Log) {
  const auto faces = zt::platform::InstalledFaces();
  const bool bold = Log.lfWeight >= FW_SEMIBOLD, italic = Log.lfItalic != 0;
  std::u16string name(Log.lfFaceName, std::find(Log.lfFaceName, Log.lfFaceName + LF_FACESIZE, u'\0'));
  std::vector<FaceChoice> out;
  for (std::u16string_view n :
       {std::u16string_view(name), std::u16string_view(u"MS Sans Serif"), std::u16string_view(u"Arial")}) {
    auto files = FilesOf(faces, n, bold, italic);
    out.insert(out.end(), files.begin(), files.end());
  }
  for (const auto& f : faces) out.push_back(FaceChoice{f.Path, bold && !f.Bold, italic && !f.Italic});
  for (const char* p : {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
    out.push_back(FaceChoice{p, bold, italic});
  return out;
}

// Vertical design metrics in font units: the cell the platform measures
// (the OS/2 table's Windows ascent and descent, else the horizontal header's).
struct DesignMetrics {
  double Ascent = 0, Descent = 0, LineGap = 0;
};

DesignMetrics DesignOf(FT_Face Face) {
  DesignMetrics m;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(Face, FT_SFNT_HHEA));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    m.Ascent = os2->usWinAscent;
    m.Descent = os2->usWinDescent;
  } else {
    m.Ascent = Face->ascender;
    m.Descent = -Face->descender;
  }
  if (m.Ascent + m.Descent <= 0) {
    m.Ascent = Face->units_per_EM * 0.9;
    m.Descent = Face->units_per_EM * 0.2;
  }
  if (hhea) {
    // The leading the platform adds: what the horizontal header's line gap
    // asks for beyond the Windows cell.
    const double hheaCell = hhea->Ascender - hhea->Descender;
    m.LineGap = std::max(0.0, hhea->Line_Gap - ((m.Ascent + m.Descent) - hheaCell));
  }
  return m;
}

// The em height in pixels that lfHeight asks for (a cell height is converted
// through the face's design cell).
double EmOf(const LOGFONTW& Log, FT_Face Face) {
  if (Log.lfHeight < 0) return -static_cast<double>(Log.lfHeight);
  if (Log.lfHeight == 0) return 11;
  const DesignMetrics m = DesignOf(Face);
  return Log.lfHeight * static_cast<double>(Face->units_per_EM) / (m.Ascent + m.Descent);
}

std::map<std::string, std::weak_ptr<SizedFace>>& SizeCache() {
  static auto* Cache = new std::map<std::string, std::weak_ptr<SizedFace>>;
  return *Cache;
}

std::shared_ptr<SizedFace> OpenSized(const FaceChoice& Choice, const LOGFONTW& Log) {
  FT_Library lib = Library();
  FT_Face face = nullptr;
  if (!lib || FT_New_Face(lib, Choice.Path.c_str(), 0, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  const double em = std::clamp(EmOf(Log, face), 1.0, static_cast<double>(kMaxEm));
  double emX = em;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (Log.lfWidth > 0 && os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
    emX =
        std::clamp(em * Log.lfWidth / (os2->xAvgCharWidth * em / face->units_per_EM), 1.0, static_cast<double>(kMaxEm));
  const long em26 = static_cast<long>(std::nearbyint(em * 64)), emX26 = static_cast<long>(std::nearbyint(emX * 64));
  const std::string key = Choice.Path + '|' + std::to_string(emX26) + '|' + std::to_string(em26) + '|' +
                          (Choice.Embolden ? 'b' : '-') + (Choice.Slant ? 'i' : '-');
  auto& cache = SizeCache();
  if (auto hit = cache[key].lock()) {
    FT_Done_Face(face);
    return hit;
  }
  if (FT_Set_Char_Size(face, emX26, em26, 72, 72) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto s = std::make_shared<SizedFace>();
  s->Face = face;
  s->Embolden = Choice.Embolden;
  s->Slant = Choice.Slant;
  const double scale = em / face->units_per_EM, scaleX = emX / face->units_per_EM;
  const DesignMetrics m = DesignOf(face);
  s->Em = Round(em);
  s->Ascent = Round(m.Ascent * scale);
  s->Descent = Round(m.Descent * scale);
  s->ExternalLeading = Round(m.LineGap * scale);
  s->MaxCharWidth = Round((face->bbox.xMax - face->bbox.xMin) * scaleX);
  s->FixedPitch = FT_IS_FIXED_WIDTH(face);
  s->AveCharWidth = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0
                        ? Round(os2->xAvgCharWidth * scaleX)
                        : s->GlyphOf(FT_Get_Char_Index(face, 'x')).Advance;
  s->UnderlineSize = std::max(1, Round(face->underline_thickness * scale));
  s->UnderlineTop = std::max(1, Round(-face->underline_position * scale - s->UnderlineSize / 2.0));
  if (s->Descent > s->UnderlineSize) s->UnderlineTop = std::min(s->UnderlineTop, s->Descent - s->UnderlineSize);
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    s->StrikeSize = std::max(1, Round(os2->yStrikeoutSize * scale));
    s->StrikeTop = std::max(1, Round(os2->yStrikeoutPosition * scale));
  } else {
    s->StrikeSize = s->UnderlineSize;
    s->StrikeTop = std::max(1, Round(em * 0.3));
  }
  // Entries of faces no font uses any more go; the map stays small.
  for (auto it = cache.begin(); it != cache.end();) it = it->second.expired() ? cache.erase(it) : std::next(it);
  cache[key] = s;
  return s;
}

// The realized font of a DC (its font object's, found on first use); null
// when no face can be opened.
RealizedFont* FontOf(DcObject& Dc) {
  FontObject* f = FindFont(Dc.State.Font);
  if (!f) f = FindFont(StockObjectLocked(SYSTEM_FONT));
  if (!f) return nullptr;
  if (f->Realized) return f->Realized.get();
  const LOGFONTW& log = f->Log;
  std::shared_ptr<SizedFace> sized;
  for (const FaceChoice& c : Candidates(log))
    if ((sized = OpenSized(c, log))) break;
  if (!sized) return nullptr;
  auto r = std::make_shared<RealizedFont>();
  r->Face = sized;
  r->Underline = log.lfUnderline != 0;
  r->StrikeOut = log.lfStrikeOut != 0;
  TEXTMETRICW& tm = r->Metrics;
  tm.tmAscent = sized->Ascent;
  tm.tmDescent = sized->Descent;
  tm.tmHeight = sized->Ascent + sized->Descent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - sized->Em);
  tm.tmExternalLeading = sized->ExternalLeading;
  tm.tmAveCharWidth = sized->AveCharWidth;
  tm.tmMaxCharWidth = sized->MaxCharWidth;
  tm.tmWeight = log.lfWeight == FW_DONTCARE ? FW_NORMAL : log.lfWeight;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = log.lfItalic ? 1 : 0;
  tm.tmUnderlined = r->Underline ? 1 : 0;
  tm.tmStruckOut = r->StrikeOut ? 1 : 0;
  tm.tmPitchAndFamily = static_cast<BYTE>(TMPF_VECTOR | TMPF_TRUETYPE | (sized->FixedPitch ? 0 : TMPF_FIXED_PITCH) |
                                          (log.lfPitchAndFamily & 0xF0));
  tm.tmCharSet = log.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : log.lfCharSet;
  f->Realized = std::move(r);
  return f->Realized.get();
}

// A laid-out line: each glyph with its pen position from the line's start.
struct Placed {
  const Glyph* G;
  int X;
};

struct Run {
  std::vector<Placed> Glyphs;
  int Width = 0;
};

// Lays out UTF-16 text (a surrogate pair is one character); Dx, when given,
// holds the advance after each unit.
Run Layout(SizedFace& F, std::u16string_view Text, const INT* Dx = nullptr) {
  Run r;
  int x = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    char32_t cp = Text[i];
    int dx = Dx ? Dx[i] : 0;
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      ++i;
      if (Dx) dx += Dx[i];
    }
    const Glyph& g = F.GlyphOf(FT_Get_Char_Index(F.Face, cp));
    r.Glyphs.push_back(Placed{&g, x});
    x += Dx ? dx : g.Advance;
  }
  r.Width = x;
  return r;
}

std::uint32_t Blend(std::uint32_t D, std::uint32_t C, unsigned A) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const unsigned d = (D >> shift) & 0xFF, c = (C >> shift) & 0xFF;
    out |= ((d * (255 - A) + c * A + 127) / 255) << shift;
  }
  return out;  // alpha 0, as the other drawing calls write
}

// Draws a laid-out line with its cell's top-left corner at (X, Top), device
// coordinates, inside Clip: the OPAQUE background, the glyphs, the font's
// underline and strike-out, and the underline of the unit UnderlineAt of a
// prefix ("&x"; -1: none).
void DrawRun(DcObject& Dc, RealizedFont& F, const Region& Clip, int X, int Top, const Run& R, int UnderlineAt = -1) {
  Target T = TargetOf(Dc);
  if (!T.Valid() || Clip.Empty()) return;
  const TEXTMETRICW& tm = F.Metrics;
  SizedFace& face = *F.Face;
  if (Dc.State.BkMode == OPAQUE && R.Width > 0)
    FillArea(Dc, Region::Combine(Clip, Region(RECT{X, Top, X + R.Width, Top + tm.tmHeight}), RGN_AND),
             PixelOf(Dc.State.BkColor));
  const std::uint32_t color = PixelOf(Dc.State.TextColor);
  const int baseline = Top + tm.tmAscent;
  const std::vector<RECT> rects = Clip.Rects();
  for (const Placed& p : R.Glyphs) {
    const Glyph& g = *p.G;
    const RECT box{X + p.X + g.Left, baseline - g.Top, X + p.X + g.Left + g.Width, baseline - g.Top + g.Rows};
    for (const RECT& c : rects) {
      RECT in;
      if (!IntersectRect(&in, &box, &c)) continue;
      for (int y = in.top; y < in.bottom; ++y) {
        const BYTE* cov = g.Coverage.data() + static_cast<std::size_t>(y - box.top) * g.Width;
        for (int x = in.left; x < in.right; ++x)
          if (const unsigned a = cov[x - box.left]) WritePixel(T, x, y, Blend(ReadPixel(T, x, y), color, a));
      }
    }
  }
  auto bar = [&](int L, int R2, int BarTop, int Size) {
    if (R2 > L) FillArea(Dc, Region::Combine(Clip, Region(RECT{L, BarTop, R2, BarTop + Size}), RGN_AND), color);
  };
  if (F.Underline) bar(X, X + R.Width, baseline + face.UnderlineTop, face.UnderlineSize);
  if (F.StrikeOut) bar(X, X + R.Width, baseline - face.StrikeTop, face.StrikeSize);
  if (UnderlineAt >= 0 && UnderlineAt < static_cast<int>(R.Glyphs.size())) {
    const Placed& p = R.Glyphs[static_cast<std::size_t>(UnderlineAt)];
    bar(X + p.X, X + p.X + p.G->Advance, baseline + face.UnderlineTop, face.UnderlineSize);
  }
}

// One line of DrawTextW: its text and the unit a prefix underlines.
struct TextLine {
  std::u16string Text;
  int Underline = -1;
};

// Drops the prefix characters: "&&" is one "&", "&x" underlines x.
void StripPrefixes(TextLine& L) {
  std::u16string out;
  for (std::size_t i = 0; i < L.Text.size(); ++i) {
    if (L.Text[i] != u'&') {
      out += L.Text[i];
      continue;
    }
    if (++i >= L.Text.size()) break;
    if (L.Text[i] != u'&') L.Underline = static_cast<int>(out.size());
    out += L.Text[i];
  }
  L.Text = std::move(out);
}

// Shortens a line that is wider than Width to its longest start that fits
// with "..." after it (never splitting a surrogate pair).
void EndEllipsis(SizedFace& F, TextLine& L, int Width) {
  if (Layout(F, L.Text).Width <= Width) return;
  const int dots = Layout(F, u"...").Width;
  std::size_t keep = L.Text.size();
  while (keep > 0) {
    --keep;
    if (keep > 0 && L.Text[keep] >= 0xDC00 && L.Text[keep] <= 0xDFFF) --keep;
    if (Layout(F, std::u16string_view(L.Text).substr(0, keep)).Width + dots <= Width) break;
  }
  L.Text = L.Text.substr(0, keep) + u"...";
  if (L.Underline >= static_cast<int>(keep)) L.Underline = -1;
}

}  // namespace

const Glyph& SizedFace::GlyphOf(unsigned Index) {
  auto [it, added] = Glyphs.try_emplace(Index);
  Glyph& g = it->second;
  if (!added) return g;
  if (FT_Load_Glyph(Face, Index, FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_BITMAP) != 0) return g;
  FT_GlyphSlot slot = Face->glyph;
  if (Embolden) FT_GlyphSlot_Embolden(slot);
  if (Slant) FT_GlyphSlot_Oblique(slot);
  g.Advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return g;
  g.Left = slot->bitmap_left;
  g.Top = slot->bitmap_top;
  g.Width = static_cast<int>(bm.width);
  g.Rows = static_cast<int>(bm.rows);
  g.Coverage.resize(static_cast<std::size_t>(g.Width) * g.Rows);
  for (int y = 0; y < g.Rows; ++y) {
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    std::copy(src, src + g.Width, g.Coverage.begin() + static_cast<std::ptrdiff_t>(y) * g.Width);
  }
  return g;
}

// ---------------------------------------------------------------------------

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm) {
  if (!lptm) return FALSE;
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  RealizedFont* F = D ? FontOf(*D) : nullptr;
  if (!F) return FALSE;
  *lptm = F->Metrics;
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl) {
  if (!psizl || c < 0 || (c > 0 && !lpString)) return FALSE;
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  RealizedFont* F = D ? FontOf(*D) : nullptr;
  if (!F) return FALSE;
  psizl->cx = c > 0 ? Layout(*F->Face, std::u16string_view(lpString, static_cast<std::size_t>(c))).Width : 0;
  psizl->cy = F->Metrics.tmHeight;
  return TRUE;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx) {
  if (c > 0 && !lpString) return FALSE;
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  if (!D) return FALSE;
  Region clip = EffectiveClip(*D);
  if (lprect) {
    const Region rect(ToDevice(D->State, Normalized(*lprect)));
    if (options & ETO_OPAQUE) FillArea(*D, rect, PixelOf(D->State.BkColor));
    if (options & ETO_CLIPPED) clip = Region::Combine(clip, rect, RGN_AND);
  }
  if (c == 0) return TRUE;
  RealizedFont* F = FontOf(*D);
  if (!F) return FALSE;
  const POINT at = ToDevice(D->State, x, y);
  DrawRun(*D, *F, clip, at.x, at.y, Layout(*F->Face, std::u16string_view(lpString, c), lpDx));
  return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  if (c < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, RECT* lprc, UINT format) {
  if (!lprc || (cchText != 0 && !lpchText)) return 0;
  std::size_t n = cchText >= 0 ? static_cast<std::size_t>(cchText) : std::char_traits<char16_t>::length(lpchText);
  const std::u16string_view text(lpchText ? lpchText : u"", n);
  std::lock_guard Lock(GdiLock());
  DcObject* D = FindDc(hdc);
  RealizedFont* F = D ? FontOf(*D) : nullptr;
  if (!F) return 0;
  SizedFace& face = *F->Face;

  std::vector<TextLine> lines;
  if (format & DT_SINGLELINE) {
    lines.push_back(TextLine{std::u16string(text)});
  } else {
    std::size_t start = 0;
    for (std::size_t i = 0;; ++i) {
      if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
        lines.push_back(TextLine{std::u16string(text.substr(start, i - start))});
        if (i == text.size()) break;
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
      }
    }
  }
  const RECT r = *lprc;
  std::vector<Run> runs;
  int widest = 0;
  for (TextLine& l : lines) {
    if (!(format & DT_NOPREFIX)) StripPrefixes(l);
    if (format & DT_END_ELLIPSIS) EndEllipsis(face, l, r.right - r.left);
    runs.push_back(Layout(face, l.Text));
    widest = std::max(widest, runs.back().Width);
  }
  const int lineHeight = F->Metrics.tmHeight;
  const int height = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    lprc->right = r.left + widest;
    lprc->bottom = r.top + height;
    return height;
  }
  int top = r.top;
  const bool placed = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM));
  if (placed) top = (format & DT_VCENTER) ? r.top + (r.bottom - r.top - lineHeight) / 2 : r.bottom - lineHeight;
  Region clip = EffectiveClip(*D);
  if (!(format & DT_NOCLIP)) clip = Region::Combine(clip, Region(ToDevice(D->State, Normalized(r))), RGN_AND);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int w = runs[i].Width;
    int x = r.left;
    if (format & DT_CENTER)
      x = r.left + (r.right - r.left - w) / 2;
    else if (format & DT_RIGHT)
      x = r.right - w;
    const POINT at = ToDevice(D->State, x, top + lineHeight * static_cast<int>(i));
    DrawRun(*D, *F, clip, at.x, at.y, runs[i], lines[i].Underline);
  }
  return placed ? top + height - r.top : height;
}
