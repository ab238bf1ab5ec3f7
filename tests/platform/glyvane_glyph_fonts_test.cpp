// Our glyph fonts, as the build puts them beside the libraries: every code the
// GUI uses is present and drawn with ink; cursors have their hotspot at the
// glyph origin; menu glyphs are centred in their line box.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "glyvane_test_support.h"

namespace {

using namespace glyvane;
using namespace zt::test;

std::string ArtworkFont(const char* Name) {
  const auto file = BinDir() / "Artwork" / "Fonts" / Name;
  EXPECT_TRUE(std::filesystem::exists(file)) << file << " is made by the build (artwork/)";
  return file.string();
}

TQFFontParams GlyphParams(float Height) {
  auto p = FontParams(Height);
  p.Options = QFO_GlyphFont;
  p.Filter = QFF_Sharper;
  p.Hinting = QFH_Internal;
  return p;
}

std::vector<char16_t> GlyphFontCodes() {
  std::vector<char16_t> codes;
  for (char16_t c : std::u16string(u"abcdefghijklmnopqr-\u00A3\uF05B")) codes.push_back(c);
  for (int code = 0; code <= 129; ++code) codes.push_back(static_cast<char16_t>(0xF400 + code));
  codes.push_back(0xF4EF);
  return codes;
}

const char16_t kCursorCodes[] = u"CDEFVmWQRPtuvMUlsJIqnGONHAZ";

TEST(GlyvaneGlyphFonts, EveryCodeIsPresentAndInked) {
  for (const char* name : {"JQGlyphsEx.jqfont", "JQCursors.jqfont"}) {
    TFont font{ArtworkFont(name), GlyphParams(16)};
    ASSERT_EQ(font->IsRequestedFace(), 1) << name;
    const bool cursors = std::string(name) == "JQCursors.jqfont";
    const std::vector<char16_t> codes =
        cursors ? std::vector<char16_t>(std::begin(kCursorCodes), std::end(kCursorCodes) - 1) : GlyphFontCodes();
    for (char16_t c : codes) {
      const std::u16string s(1, c);
      const TRect ink = Measure(font, s, QF_NoPrefix | QF_InkBox);
      EXPECT_GT(ink.Width(), 2) << name << " U+" << std::hex << int(c);
      EXPECT_GE(ink.Height(), 1) << name << " U+" << std::hex << int(c);
    }
    // A code the font lacks takes no room and draws nothing (no stand-in face).
    EXPECT_EQ(Measure(font, u"\u4E00", QF_NoPrefix).Width(), 0) << name;
  }
}

TEST(GlyvaneGlyphFonts, MenuGlyphsAreCentredAndConcentric) {
  TFont font{ArtworkFont("JQGlyphsEx.jqfont"), GlyphParams(16)};
  const TRect cell{0, 0, 16, 16};
  auto centre = [&](const char16_t* s) {
    const TRect ink = Measure(font, s, QF_NoPrefix | QF_Center | QF_VCenter | QF_InkBox, cell);
    return std::pair{(ink.L + ink.R) / 2, (ink.T + ink.B) / 2};
  };
  // Every menu glyph is an em wide, with its ink in the middle of the cell.
  for (const char16_t* s : {u"a", u"b", u"c", u"j", u"l", u"m"}) {
    EXPECT_NEAR(Measure(font, s, QF_NoPrefix).Width(), 16, 1e-3);
    EXPECT_NEAR(centre(s).first, 8, 1.0) << char(s[0]);
    EXPECT_NEAR(centre(s).second, 8, 1.0) << char(s[0]);
  }
  EXPECT_EQ(centre(u"j"), centre(u"l")) << "the radio dot sits in its circle";
}

TEST(GlyvaneGlyphFonts, CursorHotspotIsTheGlyphOrigin) {
  auto p = GlyphParams(16);
  p.WeightAspect = 1;
  TFont font{ArtworkFont("JQCursors.jqfont"), p};
  // With the baseline on the box top, the arrow's tip is the box corner.
  const TRect arrow = Measure(font, u"Z", QF_NoPrefix | QF_BaseLineOnTop | QF_InkBox, {5, 7, 1048576.0, 1048576.0});
  EXPECT_NEAR(arrow.L, 5, 1.0);
  EXPECT_NEAR(arrow.T, 7, 1.0);
  EXPECT_GT(arrow.Height(), 16) << "about 1.2 em high";
  // Double arrows and the crosshair are centred on the origin.
  for (const char16_t* s : {u"A", u"O", u"N", u"M", u"P"}) {
    const TRect ink = Measure(font, s, QF_NoPrefix | QF_BaseLineOnTop | QF_InkBox, {20, 20, 1048576.0, 1048576.0});
    EXPECT_NEAR((ink.L + ink.R) / 2, 20, 1.0) << char(s[0]);
    EXPECT_NEAR((ink.T + ink.B) / 2, 20, 1.0) << char(s[0]);
  }
  // The emboldened outline pass is larger than the body on every side.
  p.Weight = 1.25f;
  TFont outline{ArtworkFont("JQCursors.jqfont"), p};
  const TRect body = Measure(font, u"O", QF_NoPrefix | QF_BaseLineOnTop | QF_InkBox, {20, 20, 1e6, 1e6});
  const TRect out = Measure(outline, u"O", QF_NoPrefix | QF_BaseLineOnTop | QF_InkBox, {20, 20, 1e6, 1e6});
  EXPECT_LT(out.L, body.L);
  EXPECT_GT(out.R, body.R);
  EXPECT_LE(out.T, body.T);
  EXPECT_GE(out.B, body.B);
}

}  // namespace
