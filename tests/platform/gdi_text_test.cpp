// GDI fonts and text: font objects in DCs, faces found through the
// registry's font list, metrics and extents, and the pixels TextOutW,
// ExtTextOutW and DrawTextW put into 32-bit DIB sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

#include "gdi_test_support.h"
#include "win/gdi.h"
#include "win/registry.h"
#include "win/system_fonts.h"

namespace {

using zt::test::DibDC;

constexpr std::uint32_t White = 0xFFFFFFFFu;  // alpha set, so that a written pixel shows
constexpr const char16_t* kFontsKey = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// Returns a new font that the caller must delete, or hand to a TextDC, which does so.
HFONT MakeFont(const std::u16string& Face, LONG Height, LONG Weight = FW_NORMAL, bool Underline = false) {
  LOGFONTW lf{};
  lf.lfHeight = Height;
  lf.lfWeight = Weight;
  lf.lfUnderline = Underline ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Copies no terminator; the zeroed structure supplies it. The name must therefore stay at 31
  // characters or fewer, one below the size of lfFaceName.
  std::copy(Face.begin(), Face.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// A white 32-bit DIB with a font selected and black text, transparent
// background.
class TextDC : public DibDC {
 public:
  // The base class is built first, so the DC exists when the font is selected. TextDC takes over
  // the font; its FOld holds the displaced font, while the FOld of DibDC holds the displaced
  // bitmap.
  TextDC(int W, int H, HFONT Font) : DibDC(W, H), FFont(Font), FW(W), FH(H) {
    Fill(White);
    FOld = SelectObject(DC(), FFont);
    SetTextColor(DC(), RGB(0, 0, 0));
    SetBkMode(DC(), TRANSPARENT);
  }
  // Runs before the base destructor, while the DC is still alive. The font has to leave the DC
  // before it can be deleted.
  ~TextDC() {
    SelectObject(DC(), FOld);
    DeleteObject(FFont);
  }
  int Width() const { return FW; }
  int Height() const { return FH; }
  // The box of pixels that differ from white ({0,0,0,0} when none).
  RECT Ink() const {
    // Starts inside out, so the first differing pixel sets all four sides. Right and bottom are
    // exclusive: a lone pixel at (5,3) gives {5,3,6,4}.
    RECT r{FW, FH, 0, 0};
    for (int y = 0; y < FH; ++y)
      for (int x = 0; x < FW; ++x)
        if (At(x, y) != White)
          r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                   std::max<LONG>(r.bottom, y + 1)};
    // A pixel found at x sets right to at least x + 1, so right is 0 only when nothing was drawn.
    return r.right == 0 ? RECT{0, 0, 0, 0} : r;
  }
  SIZE Extent(const std::u16string& S) const {
    SIZE sz{};
    GetTextExtentPoint32W(DC(), S.c_str(), static_cast<int>(S.size()), &sz);
    return sz;
  }
  TEXTMETRICW Metrics() const {
    TEXTMETRICW tm{};
    GetTextMetricsW(DC(), &tm);
    return tm;
  }
  // True when both show the same pixels.
  bool SamePixels(const TextDC& O) const {
    // Loops over this object's size, so the other one must be at least as large.
    for (int y = 0; y < FH; ++y)
      for (int x = 0; x < FW; ++x)
        if (At(x, y) != O.At(x, y)) return false;
    return true;
  }

 private:
  HFONT FFont;
  HGDIOBJ FOld = nullptr;
  int FW, FH;
};

// The setup runs once per suite, before its first test, because faces are looked up in the
// registry's list.
class GdiText : public ::testing::Test {
 protected:
  // The registry's font list and the fonts folder, as an installation has them.
  static void SetUpTestSuite() { zt::platform::InstallSystemFonts(); }
};

TEST_F(GdiText, FontObjectsSelectRestoreAndDelete) {
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
  // The count is taken before the font is made and compared after its deletion, so fonts left
  // alive elsewhere do not disturb the check.
  const int live = zt::platform::gdi::LiveObjectCount(OBJ_FONT);
  HFONT f = MakeFont(u"Tahoma", -9, FW_BOLD);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GetObjectType(f), OBJ_FONT);
  LOGFONTW back{};
  // GetObjectW returns the number of bytes it wrote, here the whole structure.
  EXPECT_EQ(GetObjectW(f, sizeof(back), &back), static_cast<int>(sizeof(LOGFONTW)));
  EXPECT_EQ(back.lfHeight, -9);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"Tahoma");

  DibDC d(4, 4);
  EXPECT_EQ(GetCurrentObject(d.DC(), OBJ_FONT), GetStockObject(SYSTEM_FONT)) << "a fresh DC's font";
  // Saved while the stock font is selected. RestoreDC brings that font back, which frees f from
  // the DC, so the same DeleteObject that failed before now succeeds.
  const int saved = SaveDC(d.DC());
  EXPECT_EQ(SelectObject(d.DC(), f), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetCurrentObject(d.DC(), OBJ_FONT), f);
  EXPECT_FALSE(DeleteObject(f)) << "a font selected into a DC stays";
  RestoreDC(d.DC(), saved);
  EXPECT_EQ(GetCurrentObject(d.DC(), OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_TRUE(DeleteObject(f));
  EXPECT_EQ(zt::platform::gdi::LiveObjectCount(OBJ_FONT), live);
  EXPECT_EQ(SelectObject(d.DC(), f), nullptr) << "a deleted font";
  TEXTMETRICW tm{};
  // The refused selection left the DC as it was, with the stock font still in place.
  EXPECT_TRUE(GetTextMetricsW(d.DC(), &tm)) << "the stock font measures";
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
}

TEST_F(GdiText, HeightsAskForTheEmOrTheCell) {
  // A negative height is the em: the cell is the em plus the internal
  // leading; a positive one is the cell itself.
  for (LONG h : {-9, -11, -16, -24}) {
    TextDC d(4, 4, MakeFont(u"Tahoma", h));
    const TEXTMETRICW tm = d.Metrics();
    // For a height of -9, cell height minus internal leading must be exactly 9.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -h) << h;
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent) << h;
    EXPECT_GT(tm.tmAscent, 3 * tm.tmDescent) << h;
    // An empty string has no width but still the height of a line.
    EXPECT_EQ(d.Extent(u"").cy, tm.tmHeight);
  }
  for (LONG h : {12, 16, 24}) {
    TextDC d(4, 4, MakeFont(u"Tahoma", h));
    EXPECT_EQ(d.Metrics().tmHeight, h) << h;
  }
}

TEST_F(GdiText, ExtentsAreWholePixelAdvancesWithoutKerning) {
  TextDC d(4, 4, MakeFont(u"Arial", -24));
  // The single advances are the reference: the pair AV, which a kerning font would draw closer
  // together, must measure exactly their sum.
  const LONG a = d.Extent(u"A").cx, v = d.Extent(u"V").cx;
  EXPECT_GT(a, 0);
  EXPECT_EQ(d.Extent(u"AV").cx, a + v) << "no kerning pair is applied";
  EXPECT_EQ(d.Extent(u"AVAVAV").cx, 3 * (a + v));
  EXPECT_EQ(d.Extent(u"\U0001F600").cx, d.Extent(u"\U0001F601").cx) << "a surrogate pair is one character";
  SIZE s{};
  EXPECT_FALSE(GetTextExtentPoint32W(d.DC(), u"x", -1, &s));
  EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"x", 1, &s));
}

TEST_F(GdiText, FacesComeFromTheRegistrysFontList) {
  // Makes a new font for each measurement, so the face is looked up again and a change to the
  // registry list can show.
  auto extent = [](const std::u16string& Face, const std::u16string& Text, LONG Weight = FW_NORMAL) {
    TextDC d(4, 4, MakeFont(Face, -20, Weight));
    return d.Extent(Text).cx;
  };
  const std::u16string text = u"Selected melodic patch";
  // Tahoma and the sans serif faces are Liberation Sans, as is the default
  // face an unknown name gets; Open Sans and the console face are others.
  EXPECT_EQ(extent(u"Tahoma", text), extent(u"Arial", text));
  EXPECT_EQ(extent(u"tahoma", text), extent(u"Arial", text)) << "names compare without case";
  EXPECT_EQ(extent(u"No Such Face", text), extent(u"MS Sans Serif", text));
  EXPECT_NE(extent(u"Open Sans", text), extent(u"Arial", text));
  // Four narrow and four wide letters measure the same only when all advances are equal.
  EXPECT_EQ(extent(u"Lucida Console", u"iiii"), extent(u"Lucida Console", u"WWWW")) << "a fixed-pitch face";
  EXPECT_GT(extent(u"Arial", text, FW_BOLD), extent(u"Arial", text)) << "the bold file";

  // A face added to the list is found by its name, and no longer once it
  // has gone.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // The face is asked for below by this name without the "(TrueType)" suffix.
  const std::u16string value = u"Zt Registry Mono (TrueType)";
  const std::u16string file = u"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  // The size of a REG_SZ value is in bytes and includes the terminator, hence one extra character
  // times two.
  RegSetValueExW(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                 static_cast<DWORD>((file.size() + 1) * 2));
  EXPECT_EQ(extent(u"Zt Registry Mono", u"iiii"), extent(u"Zt Registry Mono", u"WWWW"));
  // The value must go before the test ends, or the added face would stay in the list for later
  // tests.
  RegDeleteValueW(key, value.c_str());
  RegCloseKey(key);
  // The name now gets the default face, which is proportional, so the narrow letters measure less
  // than the wide ones.
  EXPECT_LT(extent(u"Zt Registry Mono", u"iiii"), extent(u"Zt Registry Mono", u"WWWW"));
}

TEST_F(GdiText, TextOutBlendsGreyCoverageInsideTheCell) {
  TextDC d(80, 40, MakeFont(u"Tahoma", -20));
  SetTextColor(d.DC(), RGB(200, 0, 0));
  const std::u16string s = u"Oboe";
  ASSERT_TRUE(TextOutW(d.DC(), 10, 5, s.c_str(), static_cast<int>(s.size())));
  const SIZE ext = d.Extent(s);
  const TEXTMETRICW tm = d.Metrics();
  const RECT ink = d.Ink();
  // The text starts at (10,5), so ink must lie between x = 10 and 10 plus the extent. Vertically
  // it runs from below the internal leading to the baseline at 5 + tmAscent, with one pixel of
  // tolerance for the soft edges.
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + ext.cx);
  EXPECT_GE(ink.top, 5 + tm.tmInternalLeading - 1) << "capitals reach up to the em";
  EXPECT_LE(ink.bottom, 5 + tm.tmAscent + 1) << "nothing of these letters below the baseline";
  // Full coverage is the text colour, partial coverage lies between it and
  // the background; written pixels carry alpha 0.
  bool full = false, partial = false;
  for (int y = ink.top; y < ink.bottom; ++y)
    for (int x = ink.left; x < ink.right; ++x) {
      const std::uint32_t p = d.At(x, y);
      if (p == White) continue;
      EXPECT_EQ(p >> 24, 0u);
      // Blending (200,0,0) over white keeps red in 200..255 and moves green and blue together from
      // 255 down to 0. Half coverage gives about (228,128,128).
      const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      EXPECT_EQ(g, b);
      EXPECT_GE(r, 200u);
      // 0xC8 is 200: the pure text colour with alpha 0.
      full |= p == 0x00C80000u;
      partial |= g > 0 && g < 255;
    }
  EXPECT_TRUE(full);
  EXPECT_TRUE(partial) << "anti-aliased edges";
}

TEST_F(GdiText, BackgroundAndClipping) {
  const std::u16string s = u"Wide text";
  // The OPAQUE mode fills the text's cell; TRANSPARENT leaves it.
  {
    TextDC d(120, 30, MakeFont(u"Arial", -14));
    SetBkMode(d.DC(), OPAQUE);
    SetBkColor(d.DC(), RGB(0, 0, 255));
    TextOutW(d.DC(), 3, 4, s.c_str(), static_cast<int>(s.size()));
    const SIZE ext = d.Extent(s);
    // The cell is half open: its first and last pixels carry the background colour, and the first
    // pixel past each edge is still white. The expected blue has alpha 0, like other written
    // pixels.
    EXPECT_EQ(d.At(3, 4), 0x000000FFu);
    EXPECT_EQ(d.At(3 + ext.cx - 1, 4 + ext.cy - 1), 0x000000FFu);
    EXPECT_EQ(d.At(3 + ext.cx, 4), White);
    EXPECT_EQ(d.At(3, 4 + ext.cy), White);
  }
  // ETO_OPAQUE fills the rectangle; ETO_CLIPPED keeps the text inside it.
  {
    TextDC d(120, 30, MakeFont(u"Arial", -14));
    SetBkColor(d.DC(), RGB(0, 255, 0));
    const RECT r{0, 0, 30, 30};
    // The background mode is still TRANSPARENT from the constructor, so the green can only come
    // from ETO_OPAQUE.
    ExtTextOutW(d.DC(), 5, 5, ETO_OPAQUE | ETO_CLIPPED, &r, s.c_str(), static_cast<UINT>(s.size()), nullptr);
    EXPECT_EQ(d.At(0, 0), 0x0000FF00u);
    EXPECT_EQ(d.At(29, 29), 0x0000FF00u);
    // Ink counts the green fill as well, so its right edge is exactly that of the rectangle; any
    // text beyond it would push the value past 30.
    EXPECT_EQ(d.Ink().right, 30) << "the rest of the text is clipped away";
  }
  // The DC's clip region and window origin apply too.
  {
    TextDC d(120, 30, MakeFont(u"Arial", -14));
    // A window origin of -20 puts logical x = 0 at pixel 20. The clip rectangle is given in
    // logical units too, so 0..40 becomes pixels 20..60.
    SetWindowOrgEx(d.DC(), -20, 0, nullptr);
    IntersectClipRect(d.DC(), 0, 0, 40, 30);
    TextOutW(d.DC(), 0, 0, s.c_str(), static_cast<int>(s.size()));
    const RECT ink = d.Ink();
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.right, 60);
  }
  // Explicit advances place each character.
  {
    TextDC a(120, 30, MakeFont(u"Arial", -14)), b(120, 30, MakeFont(u"Arial", -14));
    // The first advance places the second letter at x = 30, so the result must equal two separate
    // calls at 0 and 30.
    const INT dx[2] = {30, 30};
    ExtTextOutW(a.DC(), 0, 0, 0, nullptr, u"ll", 2, dx);
    TextOutW(b.DC(), 0, 0, u"l", 1);
    TextOutW(b.DC(), 30, 0, u"l", 1);
    EXPECT_TRUE(a.SamePixels(b));
  }
}

TEST_F(GdiText, UnderlineRunsUnderTheWholeText) {
  TextDC d(100, 30, MakeFont(u"Arial", -16, FW_NORMAL, true));
  TextOutW(d.DC(), 2, 2, u"a b", 3);
  const TEXTMETRICW tm = d.Metrics();
  const SIZE ext = d.Extent(u"a b");
  bool row = false;
  // Looks from the baseline to the bottom of the cell for one row that is black across the full
  // extent. The space has no ink of its own, so only the underline can fill the row there.
  for (int y = 2 + tm.tmAscent; y < 2 + tm.tmHeight && !row; ++y) {
    bool all = true;
    for (int x = 2; x < 2 + ext.cx; ++x) all &= d.At(x, y) == 0u;
    row |= all;
  }
  EXPECT_TRUE(row) << "a solid row below the baseline, under the space too";
}

// What DrawTextW draws equals TextOutW of the text it should show, at the
// place it should show it.
struct DrawCase {
  const char* Name;
  std::u16string Text;
  UINT Format;
  std::u16string Shown;  // empty: Text
  enum Place { Left, Center, Right } Where = Left;
  bool Middle = false;  // vertically centred (else at the top)
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const DrawCase& C, std::ostream* Os) { *Os << C.Name; }

// Inherits from GdiText so that the fonts are installed for this suite as well.
class DrawTextCase : public GdiText, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawTextCase, DrawsTheShownTextWhereAligned) {
  const DrawCase& c = GetParam();
  // An empty Shown stands for the unchanged Text, so only rows where DrawTextW alters the string
  // need to fill it in.
  const std::u16string shown = c.Shown.empty() ? c.Text : c.Shown;
  TextDC got(160, 40, MakeFont(u"Tahoma", -12)), want(160, 40, MakeFont(u"Tahoma", -12));
  RECT r{10, 4, 90, 36};
  const int h = DrawTextW(got.DC(), c.Text.c_str(), -1, &r, c.Format);
  const SIZE ext = want.Extent(shown);
  int x = 10;
  // The box is 80 wide, from 10 to 90. Text 30 wide would start at 10 + 25 = 35 when centred and
  // at 60 when right-aligned.
  if (c.Where == DrawCase::Center) x = 10 + (80 - ext.cx) / 2;
  if (c.Where == DrawCase::Right) x = 90 - ext.cx;
  // The box is 32 high: a cell of 14 would start at 4 + 9 = 13.
  const int y = c.Middle ? 4 + (32 - ext.cy) / 2 : 4;
  // DrawTextW clips to its rectangle unless told otherwise, so the reference has to be clipped the
  // same way for the text that is too long.
  const RECT clip{10, 4, 90, 36};
  ExtTextOutW(want.DC(), x, y, ETO_CLIPPED, &clip, shown.c_str(), static_cast<UINT>(shown.size()), nullptr);
  EXPECT_TRUE(got.SamePixels(want)) << c.Name;
  // The return value runs from the top of the rectangle to the bottom of the text. With a cell of
  // 14 it is 14 at the top and 13 + 14 - 4 = 23 when centred.
  EXPECT_EQ(h, c.Middle ? y + ext.cy - 4 : ext.cy) << c.Name;
}

// The long name appears both with and without DT_END_ELLIPSIS, to show that the flag alone decides
// between shortening and clipping. DT_VCENTER works only together with DT_SINGLELINE. "double
// ampersand" leaves out DT_NOPREFIX, so the pair collapses to one.
INSTANTIATE_TEST_SUITE_P(
    Formats, DrawTextCase,
    ::testing::Values(DrawCase{"left", u"Flute", DT_LEFT | DT_SINGLELINE | DT_NOPREFIX, u""},
                      DrawCase{"centred", u"Flute", DT_CENTER | DT_SINGLELINE | DT_NOPREFIX, u"", DrawCase::Center},
                      DrawCase{"right", u"Flute", DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX, u"", DrawCase::Right},
                      DrawCase{"middle", u"Flute", DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, u"",
                               DrawCase::Left, true},
                      DrawCase{"no prefix keeps the ampersand", u"R&B", DT_SINGLELINE | DT_NOPREFIX, u""},
                      DrawCase{"double ampersand", u"R&&B", DT_SINGLELINE, u"R&B"},
                      DrawCase{"ellipsis", u"Acoustic Grand Piano", DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
                               u"Acoustic Gra..."},
                      DrawCase{"fits without ellipsis", u"Oboe", DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, u""},
                      DrawCase{"clipped without ellipsis", u"Acoustic Grand Piano", DT_SINGLELINE | DT_NOPREFIX, u""}),
    [](const auto& Info) {
      std::string n = Info.param.Name;
      // Test names may not contain spaces, so "double ampersand" becomes "double_ampersand". The
      // cast is needed because isalnum is undefined for negative char values.
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(GdiText, DrawTextMeasuresLinesAndPrefixes) {
  TextDC d(200, 100, MakeFont(u"Tahoma", -12));
  const int lh = d.Metrics().tmHeight;
  // Deliberately far too small: DT_CALCRECT keeps left and top and moves right and bottom to fit
  // the text.
  RECT r{5, 7, 6, 8};
  // A lone \n and the pair \r\n each count as one break, which gives three lines; the widest,
  // "cde", sets the width.
  EXPECT_EQ(DrawTextW(d.DC(), u"ab\ncde\r\nf", -1, &r, DT_CALCRECT), 3 * lh);
  EXPECT_EQ(r.right, 5 + d.Extent(u"cde").cx);
  EXPECT_EQ(r.bottom, 7 + 3 * lh);
  EXPECT_EQ(d.Ink().right, 0) << "measuring draws nothing";
  // Reset before each measurement, because DT_CALCRECT has overwritten the rectangle.
  r = RECT{0, 0, 1000, 1000};
  DrawTextW(d.DC(), u"&File", -1, &r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.right, d.Extent(u"File").cx);
  r = RECT{0, 0, 1000, 1000};
  DrawTextW(d.DC(), u"&File", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(r.right, d.Extent(u"&File").cx);
  r = RECT{0, 0, 40, 1000};
  DrawTextW(d.DC(), u"Acoustic Grand Piano", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(r.right, 40) << "a shortened line measures shortened";
  EXPECT_EQ(DrawTextW(d.DC(), nullptr, 3, &r, 0), 0);

  // A prefix underlines its character only.
  TextDC plain(200, 40, MakeFont(u"Tahoma", -12)), prefixed(200, 40, MakeFont(u"Tahoma", -12));
  // Two copies, so that neither call can affect the rectangle of the other.
  RECT a{0, 0, 200, 40}, b = a;
  DrawTextW(plain.DC(), u"File", -1, &a, DT_SINGLELINE | DT_NOPREFIX);
  DrawTextW(prefixed.DC(), u"&File", -1, &b, DT_SINGLELINE);
  // The text starts at x = 0, so the underline of F must stay left of this advance.
  const int f = plain.Extent(u"F").cx;
  int differ = 0, outsideF = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if (plain.At(x, y) != prefixed.At(x, y)) {
        ++differ;
        // The comparison adds 1 for each differing pixel at or beyond the end of F.
        outsideF += x >= f;
        EXPECT_GE(y, plain.Metrics().tmAscent);
      }
  // Without this check the test would also pass if no underline were drawn at all.
  EXPECT_GT(differ, 0);
  EXPECT_EQ(outsideF, 0);
}

}  // namespace
