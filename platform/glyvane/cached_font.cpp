// The cached font objects: text layout (lines, wrapping, ellipses, alignment,
// accelerator prefixes, marker characters, character positions) and drawing
// into premultiplied 32-bit pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "glyvane/internal.h"

namespace glyvane::internal {
namespace {

// Lays out and paints text for fonts that are shared by shape and counted by reference.
// Morvet_AcquireFont finds or builds a font under GCacheLock, and the last Release takes it out of
// the map again. RenderText holds the font's own FLock while Shape turns each UTF-16 unit into one
// item, items are cut into lines, Place gives them pen positions, and Draw either measures ink or
// blends pixels. Items stay parallel to the text throughout, so results can be reported per unit.
// The request's rectangle first steers layout and clipping and is overwritten with the measured
// box last.
constexpr int kNone = -1;

// One code unit of the request's text after prefix and marker handling.
struct TItem {
  // 0 also marks units that take no room, such as breaks, markers, consumed prefixes and the low
  // half of a surrogate pair; layout loops test it before using Advance or Kern.
  std::uint32_t Code = 0;  // the character drawn; 0 for none
  int Face = kNone;        // 0 the main face, 1 the second face
  unsigned Glyph = 0;
  float Advance = 0;    // including the letter spacing
  // Ignored when the item opens a line, so wrapping can move an item to a line start without
  // shaping the text again.
  float Kern = 0;       // before this item
  float X = 0;          // pen position within its line
  float Alpha = 1;      // marker opacity for this item
  bool Break = false;   // ends its line (CR, LF)
  bool Hidden = false;  // elided by an ellipsis
  bool Underline = false;
};

// A run of items on one baseline. Each line starts where the one before it ended, so together the
// lines cover every item exactly once.
struct TLine {
  int First = 0, Last = 0;  // items [First, Last)
  float Width = 0;
  float X0 = 0, Top = 0;
  bool Paragraph = true;                          // ends at a break or the text's end
  std::vector<std::pair<float, float>> Ellipses;  // pen x of each ellipsis dot or glyph, and its advance
};

// Union of rectangles. Empty is kept apart from the coordinates so that the initial zeros don't
// pull the union towards the origin, and a zero-size box at a real position still counts.
struct TBox {
  double L = 0, T = 0, R = 0, B = 0;
  bool Empty = true;
  void Add(double l, double t, double r, double b) {
    if (Empty) {
      L = l, T = t, R = r, B = b, Empty = false;
    } else {
      L = std::min(L, l), T = std::min(T, t), R = std::max(R, r), B = std::max(B, b);
    }
  }
};

// One font shape with its own FreeType library and faces. Keeping the library per object means two
// fonts can render on two threads at once, each under its own FLock.
class TCachedFont final : public ICachedFont {
 public:
  TCachedFont(std::string Key, const std::string& File, const TQFFontParams& Params);
  ~TCachedFont();

  void Release() override;
  void AddRef() override;
  std::int32_t IsRequestedFace() override { return FRequested ? 1 : 0; }
  std::int32_t RenderText(TQFTextRequest& R) override;
  void GetMetrics(TQFFontMetrics* M) override;

  std::string FKey;
  // Starts at 1 for the caller that had the font made. Guarded by GCacheLock, not FLock, because
  // the count and the map entry must change together.
  int FRefs = 1;

 private:
  TFace* Face(int Index);
  void Shape(const char16_t* Text, std::uint32_t Flags, double XSpacing, std::vector<TItem>& Items);
  void Draw(const TQFTextRequest& R, const std::vector<TItem>& Items, const std::vector<TLine>& Lines, float Pitch,
            TBox* Ink);

  std::mutex FLock;
  FT_Library FLibrary = nullptr;
  TQFFontParams FParams;
  std::unique_ptr<TFace> FMain, FSecond;
  // FSecondTried records the search rather than its success, so a failed search for a second face
  // isn't repeated for each missing character.
  bool FSecondTried = false, FRequested = false;
  float FAscent, FDescent, FCapHeight, FUnderlinePos, FUnderlineThickness;
  // Maps raw glyph coverage to the coverage painted; filled once in the constructor.
  std::uint8_t FLut[256];
};

// Guards the font map, GCacheGone and the reference counts. It isn't recursive, so code that holds
// it must not call AddRef or Release.
std::mutex GCacheLock;
// Set when the library is unloaded (or the program ends) and the cache is
// gone; a font released after that only deletes itself.
bool GCacheGone = false;
// The fonts by shape. A plain function-local object, so that its storage is
// freed when the library is unloaded (a loader may load and unload it many
// times in one process); each font leaves it on its last Release.
struct TFontCache {
  std::map<std::string, TCachedFont*> Fonts;
  // Raises the flag before the map itself is destroyed, so a later Release skips the erase. The
  // fonts are not deleted here: their holders still own references.
  ~TFontCache() {
    std::lock_guard<std::mutex> g(GCacheLock);
    GCacheGone = true;
  }
};
// Call with GCacheLock held and GCacheGone false, as the map is otherwise unprotected or already
// destroyed.
std::map<std::string, TCachedFont*>& Cache() {
  static TFontCache cache;
  return cache.Fonts;
}

// The finiteness test comes first because std::clamp would let a NaN through.
float Finite(float V, float Default, float Lo, float Hi) { return std::isfinite(V) ? std::clamp(V, Lo, Hi) : Default; }

// Brings the parameters into ranges the layout can divide and scale by. A height of -24 becomes
// 24, 0 becomes 1 and an infinite one 16.
TQFFontParams Sanitised(const TQFFontParams& P) {
  TQFFontParams s = P;
  s.Height = Finite(std::fabs(P.Height), 16, 1, 1000);
  s.Aspect = Finite(P.Aspect, 1, 0.05f, 20);
  // Uses the height already cleaned above, so that line must stay first. At height 16 the weight
  // is held between -2 and 4.
  s.Weight = Finite(P.Weight, 0, -s.Height / 8, s.Height / 4);
  s.WeightAspect = Finite(P.WeightAspect, 0, 0, 10);
  s.Italic = Finite(P.Italic, 0, -1.2f, 1.2f);
  s.Sharpness = Finite(P.Sharpness, 1, 0.1f, 10);
  return s;
}

// Tries the requested file, then the fallback faces in order. The object is usable even if none
// loads: it then has metrics but draws nothing.
TCachedFont::TCachedFont(std::string Key, const std::string& File, const TQFFontParams& Params)
    : FKey(std::move(Key)), FParams(Sanitised(Params)) {
  if (FT_Init_FreeType(&FLibrary) != 0) FLibrary = nullptr;
  if (FLibrary && !File.empty()) {
    FMain = std::make_unique<TFace>(FLibrary, File, FParams);
    // Stays false when a fallback face is used, which is how IsRequestedFace tells a caller about
    // the substitution.
    FRequested = FMain->Ok();
  }
  if (FLibrary && !FRequested) {
    for (const auto& f : FallbackFaceFiles()) {
      FMain = std::make_unique<TFace>(FLibrary, f, FParams);
      if (FMain->Ok()) break;
    }
  }
  if (FMain && FMain->Ok()) {
    FAscent = FMain->Ascent, FDescent = FMain->Descent, FCapHeight = FMain->CapHeight;
    FUnderlinePos = FMain->UnderlinePos, FUnderlineThickness = FMain->UnderlineThickness;
  } else {
    FMain.reset();
    FAscent = FParams.Height * 0.8f, FDescent = FParams.Height * 0.2f, FCapHeight = FParams.Height * 0.7f;
    FUnderlinePos = 1, FUnderlineThickness = 1;
  }
  // Coverage shaping: contrast about the middle grey for sharper filters.
  float contrast = FParams.Sharpness * (FParams.Filter == QFF_Sharper ? 1.3f : 1.0f);
  for (int i = 0; i < 256; ++i) {
    float t = i / 255.0f;
    // Pushes values away from one half. With a contrast of 1.3, coverage 51 (0.2) becomes 0.11,
    // stored as 28, and 204 (0.8) becomes 0.89, stored as 227. A contrast of 1 or less changes
    // nothing.
    if (contrast > 1) t = std::clamp(0.5f + (t - 0.5f) * contrast, 0.0f, 1.0f);
    // An exponent below 1 lifts the middle tones, for instance 128 to 142, and leaves both ends
    // where they are.
    if (FParams.Filter == QFF_Smoother) t = std::pow(t, 0.85f);
    FLut[i] = static_cast<std::uint8_t>(std::lround(t * 255));
  }
  FLut[0] = 0;
}

// Faces go before the library they were opened from. Left to the members' own destructors, they
// would be released after FT_Done_FreeType.
TCachedFont::~TCachedFont() {
  FMain.reset();
  FSecond.reset();
  if (FLibrary) FT_Done_FreeType(FLibrary);
}

void TCachedFont::AddRef() {
  std::lock_guard<std::mutex> g(GCacheLock);
  ++FRefs;
}

// The count drops and the map entry goes under one lock, so Morvet_AcquireFont can't hand out a
// font whose last reference has just ended. Deletion follows outside the lock, which keeps closing
// the faces from holding up other fonts.
void TCachedFont::Release() {
  {
    std::lock_guard<std::mutex> g(GCacheLock);
    if (--FRefs > 0) return;
    if (!GCacheGone) Cache().erase(FKey);
  }
  delete this;
}

// Index 0 gives the main face, anything else the second face, loaded on first need. Either may be
// null. Call with FLock held, since the lazy load changes the object.
TFace* TCachedFont::Face(int Index) {
  if (Index == 0) return FMain.get();
  if (!FSecondTried) {
    FSecondTried = true;
    // Codes a text face lacks come from the widest installed face.
    const auto& files = FallbackFaceFiles();
    for (auto it = files.rbegin(); it != files.rend() && !FSecond; ++it) {
      auto f = std::make_unique<TFace>(FLibrary, *it, FParams);
      if (f->Ok()) FSecond = std::move(f);
    }
  }
  return FSecond.get();
}

// One test spans both ranges; Shape then tells them apart by QF_Range2First.
bool IsMarker(char16_t U) { return U >= QF_Range1First && U <= QF_Range2Last; }

// Fills one item per UTF-16 unit, including units that draw nothing, so that item index and text
// index stay equal. Opacity from a marker lasts until the next marker, across line breaks too. A
// null text counts as empty.
void TCachedFont::Shape(const char16_t* Text, std::uint32_t Flags, double XSpacing, std::vector<TItem>& Items) {
  std::size_t n = 0;
  if (Text)
    while (Text[n]) ++n;
  Items.assign(n, TItem{});
  const bool prefix = !(Flags & QF_NoPrefix);
  const bool glyphFont = FParams.Options & QFO_GlyphFont;
  float alpha = 1;
  bool underlineNext = false;
  int prevFace = kNone;
  unsigned prevGlyph = 0;
  const float spacing = std::isfinite(XSpacing) ? static_cast<float>(XSpacing) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    TItem& it = Items[i];
    const char16_t u = Text[i];
    it.Alpha = alpha;
    // A CR LF pair must break once: the CR carries the break, and the LF becomes a zero-width unit
    // at the start of the next line. A lone CR or LF breaks by itself.
    if (u == u'\r' || (u == u'\n' && !(i > 0 && Text[i - 1] == u'\r'))) {
      it.Break = true;
      prevFace = kNone;
      continue;
    }
    if (u == u'\n') continue;  // the second half of CR LF
    if (IsMarker(u)) {
      // In the second range the low byte is the opacity, so 0x80 gives 128/255, about 0.5. The
      // first range restores full opacity.
      alpha = u >= QF_Range2First ? (u & 0xFF) / 255.0f : 1.0f;
      continue;
    }
    // An ampersand that ends the text has nothing to mark and is drawn as it is. Otherwise a
    // single one disappears and underlines the next character.
    if (prefix && u == u'&' && i + 1 < n) {
      underlineNext = Text[i + 1] != u'&';
      if (Text[i + 1] == u'&') {
        ++i;  // "&&": this unit vanishes, the next is a literal "&"
        Items[i].Alpha = alpha;
      } else {
        continue;
      }
    }
    std::uint32_t cp = Text[i];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired half
    // is shown as U+FFFD.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && Text[i + 1] >= 0xDC00 && Text[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
    else if (cp >= 0xD800 && cp < 0xE000)
      cp = 0xFFFD;
    // Fetched again because "&&" may have moved i on, in which case the earlier reference names
    // the vanished unit.
    TItem& t = Items[i];
    if (cp == u'\t') cp = u' ';
    if (cp < 0x20) continue;
    t.Code = cp;
    t.Underline = underlineNext;
    underlineNext = false;
    TFace* main = Face(0);
    unsigned g = main ? main->GlyphIndex(cp) : 0;
    int face = main ? 0 : kNone;
    // Glyph 0 means the face lacks the character. A text font then asks the second face and,
    // failing that, keeps the main face's glyph 0. A glyph font skips the search and shows nothing
    // for such a code.
    if (!g && !glyphFont && main) {
      if (TFace* second = Face(1); second && (g = second->GlyphIndex(cp)) != 0) face = 1;
    }
    if (face == kNone || (!g && glyphFont)) {
      t.Code = 0;
      if (cp > 0xFFFF) ++i;
      continue;
    }
    t.Face = face;
    t.Glyph = g;
    // Spacing is part of the advance, so it also follows the last character and counts in the
    // line's width.
    t.Advance = Face(face)->Glyph(g).Advance + spacing;
    // Glyph numbers from different faces can't be paired, so kerning needs both neighbours in one
    // face. A break resets prevFace, while markers leave it alone.
    if (prevFace == face) t.Kern = Face(face)->Kerning(prevGlyph, g);
    prevFace = face, prevGlyph = g;
    if (cp > 0xFFFF) ++i;  // the low surrogate stays a zero-width unit
  }
}

// Pen positions of one line's items, from its first item.
float Place(std::vector<TItem>& Items, TLine& L, float Extra) {
  float x = 0;
  bool first = true;
  for (int i = L.First; i < L.Last; ++i) {
    TItem& it = Items[i];
    if (it.Hidden || !it.Code) {
      it.X = x;
      continue;
    }
    if (!first) x += it.Kern + Extra;
    it.X = x;
    x += it.Advance;
    first = false;
  }
  return x;
}

}  // namespace

// Runs the whole layout for one request and returns the line count. The order matters: widths
// decide alignment, placement must precede Draw, and the request's rectangle is replaced only
// after its last use. FLock covers it all because shaping and drawing may load the second face.
std::int32_t TCachedFont::RenderText(TQFTextRequest& R) {
  std::lock_guard<std::mutex> guard(FLock);
  const std::uint32_t flags = R.Flags;
  std::vector<TItem> items;
  Shape(R.Text, flags, R.XSpacing, items);
  const int n = static_cast<int>(items.size());

  const double boxW = R.Right - R.Left;
  // A box without a positive width can't hold a line, so wrapping is switched off for it.
  const bool wrap = (flags & (QF_CharWrap | QF_WordWrap)) && boxW > 0;
  const bool editing = flags & QF_Editing;

  // Lines: breaks, then wrapping.
  std::vector<TLine> lines;
  {
    TLine cur;
    float x = 0;
    int lastSpace = kNone;
    bool any = false;
    for (int i = 0; i < n; ++i) {
      TItem& it = items[i];
      if (it.Break) {
        cur.Last = i + 1;
        lines.push_back(cur);
        cur = TLine{};
        cur.First = i + 1;
        x = 0, lastSpace = kNone, any = false;
        continue;
      }
      if (!it.Code) continue;
      const float w = (any ? it.Kern : 0) + it.Advance;
      // A space may hang over the edge without starting a new line. Requiring an earlier visible
      // item puts at least one on each line, even in a box narrower than a single glyph.
      if (wrap && any && x + w > boxW && it.Code != u' ') {
        int cut = i;  // the first item of the next line
        // Breaks after the last space, or before the current item if the line has none. With
        // advances of 10 and a box of 50, "abc defg" overflows at "e"; the cut falls at "d", and
        // the loop below measures "d" and "e" again as x = 20.
        if ((flags & QF_WordWrap) && lastSpace != kNone) cut = lastSpace + 1;
        cur.Last = cut;
        cur.Paragraph = false;
        lines.push_back(cur);
        cur = TLine{};
        cur.First = cut;
        x = 0, lastSpace = kNone, any = false;
        for (int k = cut; k <= i; ++k) {
          if (!items[k].Code) continue;
          x += (any ? items[k].Kern : 0) + items[k].Advance;
          any = true;
          if (items[k].Code == u' ') lastSpace = k;
        }
        continue;
      }
      x += w;
      any = true;
      if (it.Code == u' ') lastSpace = i;
    }
    cur.Last = n;
    // Pushed even for empty text, so lines is never empty and lines[0] and lines.back() are valid
    // below.
    lines.push_back(cur);
  }

  // Ellipses and letter spacing, then each line's width.
  TFace* main = Face(0);
  // Uses the single ellipsis character or, if the face lacks it, three full stops. With a stop 4
  // wide, ellW is 12 and the pens are 4 apart.
  unsigned ellGlyph = main ? main->GlyphIndex(0x2026) : 0;
  float ellW = 0, dotW = 0;
  int ellCount = 1;
  if (main) {
    if (ellGlyph) {
      ellW = main->Glyph(ellGlyph).Advance;
    } else if ((ellGlyph = main->GlyphIndex('.')) != 0) {
      dotW = main->Glyph(ellGlyph).Advance;
      ellW = dotW * 3, ellCount = 3;
    }
    if (ellCount == 1) dotW = ellW;
  }
  const bool ellipsis = !wrap && !editing && (flags & (QF_EndEllipsis | QF_MidEllipsis)) && main && ellGlyph;
  for (TLine& L : lines) {
    L.Width = Place(items, L, 0);
    // Trailing spaces at a word wrap take no room, except in editing layout.
    if (!L.Paragraph && !editing) {
      float w = 0;
      for (int i = L.First; i < L.Last; ++i)
        if (items[i].Code && items[i].Code != u' ') w = items[i].X + items[i].Advance;
      L.Width = w;
    }
    if (ellipsis && L.Width > boxW) {
      // Room left for text beside the ellipsis. If the ellipsis alone fills the box, this is 0 and
      // characters that take width are elided.
      const float budget = static_cast<float>(std::max(0.0, boxW - ellW));
      std::vector<int> vis;
      for (int i = L.First; i < L.Last; ++i)
        if (items[i].Code) vis.push_back(i);
      std::vector<bool> keep(vis.size(), false);
      auto takeFront = [&](float room) {
        float used = 0;
        for (std::size_t k = 0; k < vis.size(); ++k) {
          const float w = items[vis[k]].Advance + (k ? items[vis[k]].Kern : 0);
          if (used + w > room) break;
          used += w, keep[k] = true;
        }
        return used;
      };
      auto takeBack = [&](float room) {
        float used = 0;
        for (std::size_t k = vis.size(); k-- > 0;) {
          // Stops at what the front pass has kept, so no character is counted twice.
          if (keep[k]) break;
          const float w = items[vis[k]].Advance;
          if (used + w > room) break;
          used += w, keep[k] = true;
        }
        return used;
      };
      if (flags & QF_MidEllipsis) {
        // Room the front half couldn't use goes to the back. With a budget of 88, the front may
        // use 44; if it takes 40, the back gets 48.
        const float head = takeFront(budget / 2);
        takeBack(budget - head);
      } else if (flags & QF_StartEllipsis) {
        takeBack(budget);
      } else {
        takeFront(budget);
      }
      // Elided items vanish; the ellipsis sits where the first of them was.
      int gapAt = kNone;
      for (std::size_t k = 0; k < vis.size(); ++k)
        if (!keep[k]) {
          items[vis[k]].Hidden = true;
          if (gapAt == kNone) gapAt = vis[k];
        }
      float x = 0;
      bool first = true;
      bool placed = false;
      for (int i = L.First; i < L.Last; ++i) {
        TItem& it = items[i];
        // Items are placed again here because those after the gap must move to follow the
        // ellipsis.
        if (i == gapAt && !placed) {
          for (int d = 0; d < ellCount; ++d) L.Ellipses.emplace_back(x + d * dotW, dotW);
          x += ellW, placed = true, first = false;
        }
        if (it.Hidden || !it.Code) {
          it.X = x;
          continue;
        }
        if (!first) x += it.Kern;
        it.X = x, x += it.Advance, first = false;
      }
      L.Width = x;
    }
    // Without wrapping every short line may be stretched. With wrapping, the line that ends a
    // paragraph keeps its natural width unless QF_FillWidthAll is set.
    if ((flags & QF_FillWidth) && (!wrap || !L.Paragraph || (flags & QF_FillWidthAll)) && L.Width < boxW) {
      // Starts at -1 because n visible items have n - 1 gaps. A line of 5 items, 88 wide in a box
      // of 100, gets 12 / 4 = 3 per gap, or 2 if MaxXSpacing is 2.
      int gaps = -1;
      for (int i = L.First; i < L.Last; ++i)
        if (items[i].Code) ++gaps;
      if (gaps > 0) {
        const double maxX = std::isfinite(R.MaxXSpacing) ? std::max(0.0, R.MaxXSpacing) : 0;
        const float extra = static_cast<float>(std::min((boxW - L.Width) / gaps, maxX));
        if (extra > 0) L.Width = Place(items, L, extra);
      }
    }
  }

  // Vertical placement.
  const float lineH = FAscent + FDescent;
  float ySpacing = std::isfinite(R.YSpacing) && R.YSpacing > 0 ? static_cast<float>(R.YSpacing) : 1.0f;
  const float pitch = lineH * ySpacing;
  // A final break starts a line that holds only the end position.
  int content = static_cast<int>(lines.size());
  if (content > 1 && lines.back().First == lines.back().Last) --content;
  // The last line takes its full height, not the pitch. Three lines of height 20 at spacing 1.5
  // need 2 * 30 + 20 = 80.
  const float blockH = (content - 1) * pitch + lineH;
  const double mid = (R.Top + R.Bottom) / 2;
  double y0;
  switch (flags & QF_VMask) {
    case QF_BaseLineOnTop: y0 = R.Top - FAscent; break;
    case QF_Bottom: y0 = R.Bottom - blockH; break;
    case QF_VCenter: y0 = mid - blockH / 2; break;
    // Centres the capitals instead of the whole line. With ascent 16, cap height 14 and mid 50, y0
    // is 41 and the baseline 57, so capitals reach from 43 to 57.
    case QF_CenterUpper: y0 = mid - FAscent + FCapHeight / 2 - (content - 1) * pitch / 2; break;
    default: y0 = R.Top; break;
  }
  // A block too tall for its box shows its beginning instead of losing its top to the alignment.
  // Lines that are too wide get the same treatment below.
  if ((flags & QF_KeepInside) && blockH > R.Bottom - R.Top) y0 = R.Top;
  double maxW = 0;
  for (int k = 0; k < content; ++k) maxW = std::max<double>(maxW, lines[k].Width);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    TLine& L = lines[k];
    const std::uint32_t h = flags & QF_AlignMask;
    double x0 = h == QF_Right ? R.Right - L.Width : h == QF_Left ? R.Left : (R.Left + R.Right - L.Width) / 2;
    if ((flags & QF_KeepInside) && maxW > boxW) x0 = R.Left;
    L.X0 = static_cast<float>(x0);
  }
  auto placeLines = [&](double top) {
    for (std::size_t k = 0; k < lines.size(); ++k) lines[k].Top = static_cast<float>(top + k * pitch);
  };
  placeLines(y0);
  const bool wantInk = (flags & QF_InkBox) || (flags & QF_VMask) == QF_CenterGlyph;
  TBox ink;
  if (wantInk) Draw(R, items, lines, pitch, &ink);
  if ((flags & QF_VMask) == QF_CenterGlyph && !ink.Empty) {
    const double shift = mid - (ink.T + ink.B) / 2;
    // The ink is known only after a measuring pass at the provisional position. Shifting by whole
    // pixels keeps the baselines' fractions, so the ink box is moved along instead of being
    // measured again.
    y0 += std::nearbyint(shift);
    placeLines(y0);
    ink.T += std::nearbyint(shift), ink.B += std::nearbyint(shift);
  }

  const bool draw = !(flags & QF_MeasureOnly) && R.Opacity > 0;
  if (draw) Draw(R, items, lines, pitch, nullptr);

  // The caller's array needs one entry per UTF-16 unit plus one for the end of the text. Units
  // that draw nothing get equal left and right edges.
  if (flags & QF_CharPositions && R.Positions) {
    for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
      const TLine& L = lines[k];
      for (int i = L.First; i < L.Last; ++i) {
        const TItem& it = items[i];
        const float left = L.X0 + it.X;
        const float w = it.Code && !it.Hidden ? it.Advance : 0;
        R.Positions[i] = TQFCharPos{left, left + w, L.Top};
      }
    }
    const TLine& last = lines.back();
    float end = 0;
    for (int i = last.First; i < last.Last; ++i)
      if (items[i].Code && !items[i].Hidden) end = std::max(end, items[i].X + items[i].Advance);
    // The width also covers an ellipsis at the end of the line, which no visible item accounts
    // for.
    end = std::max(end, last.Width);
    R.Positions[n] = TQFCharPos{last.X0 + end, last.X0 + end, last.Top};
  }

  if (flags & (QF_LogicalBox | QF_InkBox)) {
    TBox out;
    if (flags & QF_LogicalBox) {
      for (int k = 0; k < content; ++k) out.Add(lines[k].X0, y0, lines[k].X0 + lines[k].Width, y0 + blockH);
    }
    if (flags & QF_InkBox) {
      if (!ink.Empty) {
        out.Add(ink.L, ink.T, ink.R, ink.B);
      } else if (out.Empty) {
        // Text without ink still reports a place: a box of no size on the first baseline.
        const double base = std::nearbyint(y0 + FAscent);
        out.Add(lines[0].X0, base, lines[0].X0, base);
      }
    }
    // Must stay after both Draw calls, which clip to the rectangle as the caller passed it.
    R.Left = out.L, R.Top = out.T, R.Right = out.R, R.Bottom = out.B;
  }
  return static_cast<std::int32_t>(content);
}

// With Ink set it gathers the box of inked pixels, needs no target and ignores the clip; with null
// it paints. Both modes share the same positions and rounding, so the measured box matches what is
// painted before clipping.
void TCachedFont::Draw(const TQFTextRequest& R, const std::vector<TItem>& Items, const std::vector<TLine>& Lines,
                       float Pitch, TBox* Ink) {
  // Target and clip, in whole pixels of the target.
  const bool paint = !Ink;
  int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  auto* bits = static_cast<std::uint8_t*>(R.Target.Bits);
  if (paint) {
    if (!bits || R.Target.Width <= 0 || R.Target.Height <= 0 || R.Target.Stride < R.Target.Width * 4) return;
    cx1 = R.Target.Width, cy1 = R.Target.Height;
    if (R.Flags & QF_Clip) {
      auto lo = [](double v, int m) {
        // A pixel belongs to the clip if its centre does: an edge at 2.5 starts at pixel 2, one at
        // 2.6 at pixel 3. Adjoining clips therefore share no pixel. The clamp keeps the conversion
        // within int.
        return std::isfinite(v) ? static_cast<int>(std::clamp(std::ceil(v - 0.5), -1e9, 1e9)) : m;
      };
      cx0 = std::max(cx0, lo(R.Left, 0)), cy0 = std::max(cy0, lo(R.Top, 0));
      cx1 = std::min(cx1, lo(R.Right, cx1)), cy1 = std::min(cy1, lo(R.Bottom, cy1));
      if (cx0 >= cx1 || cy0 >= cy1) return;
    }
  }
  const std::uint32_t color = R.Color;
  const float colorA = (color >> 24) / 255.0f;
  // An opacity of 256 is full strength. Larger values strengthen partly covered pixels, so 512
  // turns a coverage of 0.25 into 0.5, and blend caps the result at 1.
  const float base = std::clamp(R.Opacity / 256.0f, 0.0f, 64.0f) * colorA;
  const float cr = ((color >> 16) & 0xFF), cg = ((color >> 8) & 0xFF), cb = (color & 0xFF);

  auto blend = [&](int x, int y, float a) {
    if (a <= 0) return;
    if (a > 1) a = 1;
    // Bytes lie in the order blue, green, red, alpha. The color is multiplied by a here, while the
    // target already holds premultiplied values and is only scaled by inv.
    std::uint8_t* p = bits + static_cast<std::ptrdiff_t>(y) * R.Target.Stride + x * 4;
    const float inv = 1 - a;
    p[0] = static_cast<std::uint8_t>(std::min(255.0f, cb * a + p[0] * inv + 0.5f));
    p[1] = static_cast<std::uint8_t>(std::min(255.0f, cg * a + p[1] * inv + 0.5f));
    p[2] = static_cast<std::uint8_t>(std::min(255.0f, cr * a + p[2] * inv + 0.5f));
    p[3] = static_cast<std::uint8_t>(std::min(255.0f, 255 * a + p[3] * inv + 0.5f));
  };
  auto glyph = [&](TFace* face, unsigned g, double penX, double baseY, float alpha) {
    const double fx = std::floor(penX);
    // Picks one of four bitmaps a quarter pixel apart: a pen at 10.6 gives pixel 10 and phase 2.
    // The mask keeps the phase within 0 to 3.
    const int phase = static_cast<int>(std::floor((penX - fx) * 4)) & 3;
    const TGlyphBitmap& b = face->Bitmap(g, phase);
    if (b.Rows == 0 || b.Width == 0) return;
    const double ox = fx + b.Left, oy = baseY - b.Top;
    if (Ink) {
      // The ink box holds the rows and columns that carry coverage.
      int r0 = b.Rows, r1 = -1, c0 = b.Width, c1 = -1;
      for (int r = 0; r < b.Rows; ++r)
        for (int c = 0; c < b.Width; ++c)
          if (b.Coverage[static_cast<std::size_t>(r) * b.Width + c])
            r0 = std::min(r0, r), r1 = std::max(r1, r), c0 = std::min(c0, c), c1 = std::max(c1, c);
      if (r1 >= 0) Ink->Add(ox + c0, oy + r0, ox + c1 + 1, oy + r1 + 1);
      return;
    }
    // Tested in floating point, before the conversion to int, so far-off positions are dropped
    // while they can still be represented.
    if (ox + b.Width <= cx0 || ox >= cx1 || oy + b.Rows <= cy0 || oy >= cy1) return;
    const int ix = static_cast<int>(ox), iy = static_cast<int>(oy);
    const float k = base * alpha / 255.0f;
    for (int r = std::max(0, cy0 - iy); r < b.Rows && iy + r < cy1; ++r)
      for (int c = std::max(0, cx0 - ix); c < b.Width && ix + c < cx1; ++c)
        if (std::uint8_t cov = b.Coverage[static_cast<std::size_t>(r) * b.Width + c])
          blend(ix + c, iy + r, FLut[cov] * k);
  };
  auto bar = [&](double x0, double x1, double y, float h, float alpha) {
    const int ix0 = static_cast<int>(std::nearbyint(x0)), ix1 = static_cast<int>(std::nearbyint(x1));
    // A thin underline is kept at least one pixel high, or it would vanish at small sizes.
    const int iy0 = static_cast<int>(std::nearbyint(y)), iy1 = iy0 + std::max(1, static_cast<int>(std::nearbyint(h)));
    if (ix1 <= ix0) return;
    if (Ink) {
      Ink->Add(ix0, iy0, ix1, iy1);
      return;
    }
    for (int y2 = std::max(iy0, cy0); y2 < std::min(iy1, cy1); ++y2)
      for (int x2 = std::max(ix0, cx0); x2 < std::min(ix1, cx1); ++x2) blend(x2, y2, base * alpha);
  };

  TFace* main = Face(0);
  for (const TLine& L : Lines) {
    // Baselines sit on whole pixels, which is why glyph bitmaps need phases only across, not down.
    const double baseY = std::nearbyint(L.Top + FAscent);
    for (int i = L.First; i < L.Last; ++i) {
      const TItem& it = Items[i];
      if (!it.Code || it.Hidden || it.Face == kNone) continue;
      const double penX = L.X0 + it.X;
      // A space has no bitmap to draw but can still carry the accelerator underline.
      if (it.Code != u' ') glyph(Face(it.Face), it.Glyph, penX, baseY, it.Alpha);
      if (it.Underline) bar(penX, penX + it.Advance, baseY + FUnderlinePos, FUnderlineThickness, it.Alpha);
    }
    if (main && !L.Ellipses.empty()) {
      // Must pick the same glyph as RenderText, which worked out the pens and widths stored in
      // Ellipses.
      unsigned g = main->GlyphIndex(0x2026);
      if (!g) g = main->GlyphIndex('.');
      for (const auto& [x, w] : L.Ellipses) glyph(main, g, L.X0 + x, baseY, 1);
    }
  }
  (void)Pitch;
}

// Takes no lock: the values read here are set in the constructor and stay fixed afterwards.
void TCachedFont::GetMetrics(TQFFontMetrics* M) {
  if (!M) return;
  std::memset(M, 0, sizeof *M);
  M->BaseLine = static_cast<std::int32_t>(std::nearbyint(FAscent));
  M->LineHeight = FAscent + FDescent;
  M->TextHeight = FCapHeight;
  M->SlantBase = static_cast<float>(3.14159265358979323846 * FCapHeight);
}

}  // namespace glyvane::internal

extern "C" __attribute__((visibility("default"))) glyvane::ICachedFont* Morvet_AcquireFont(
    const char* Path, const glyvane::TQFFontParams* Params) {
  using namespace glyvane;
  using namespace glyvane::internal;
  TQFFontParams p{};
  if (Params) {
    p = *Params;
  } else {
    p.Height = 16, p.Aspect = 1, p.Sharpness = 1, p.Filter = QFF_Default, p.Hinting = QFH_Default;
  }
  const std::string file = ResolveFontPath(Path);
  // Only the shape selects the object; spacings and YOffset come with each request.
  std::string key = file.empty() ? std::string("?") + (Path ? Path : "") : file;
  key.push_back('\0');
  // Takes the raw bytes of the fields before XSpacing, so a field that selects the shape must be
  // declared ahead of it.
  key.append(reinterpret_cast<const char*>(&p), offsetof(TQFFontParams, XSpacing));
  std::lock_guard<std::mutex> g(GCacheLock);
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) {
    // Raised directly because AddRef would lock GCacheLock a second time and deadlock.
    ++it->second->FRefs;
    return it->second;
  }
  // Built with the lock still held, so two threads asking for the same shape can't both create it.
  // The initial count of 1 belongs to this caller.
  auto* font = new TCachedFont(key, file, p);
  cache.emplace(key, font);
  return font;
}
