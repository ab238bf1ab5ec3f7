// Measuring, laying out and drawing text with a real face (Liberation Sans).
#include <gtest/gtest.h>

#include <cmath>

#include "glyvane_test_support.h"

namespace {

using namespace glyvane;
using namespace zt::test;

// Checks three views of the same text against each other: the measured box, the position of each
// character and the pixels drawn. Measure, Positions and Draw each build a request, pass it to
// RenderText and leave the result in the request, the position array or the surface. The fixture
// acquires one font of height 20 for each test and releases it afterwards. Expected values come
// mostly from that font's own metrics, so they do not depend on exact glyph widths. The
// GlyvaneFonts tests do without the fixture and look at how a path and parameters select a font
// object.
class GlyvaneText : public ::testing::Test {
 protected:
  TFont Font{kLiberationSans, FontParams(20)};
  TQFFontMetrics Metrics() {
    TQFFontMetrics m{};
    Font->GetMetrics(&m);
    return m;
  }
};

TEST_F(GlyvaneText, AdvancesArePositiveAndAddUp) {
  ASSERT_NE(Font.Get(), nullptr);
  EXPECT_EQ(Font->IsRequestedFace(), 1);
  const std::u16string text = u"Hello world";
  const auto pos = Positions(Font, text, QF_NoPrefix);
  for (std::size_t i = 0; i < text.size(); ++i) {
    EXPECT_GT(pos[i].Right, pos[i].Left) << i;
    if (i) {
      // Kerning can pull a character back over its neighbour's right edge, so an overlap of up to
      // 1.5 pixels is accepted.
      EXPECT_GE(pos[i].Left, pos[i - 1].Right - 1.5f) << "no character runs back over the previous";
    }
    EXPECT_FLOAT_EQ(pos[i].Top, 0);
  }
  const TRect box = Measure(Font, text, QF_NoPrefix);
  EXPECT_NEAR(box.R, pos[text.size()].Left, 1e-3) << "the end entry gives the measured width";
  // The same word twice measures twice as wide, up to the kerning between them.
  EXPECT_NEAR(Measure(Font, u"HelloHello").Width(), 2 * Measure(Font, u"Hello").Width(), 1.0);
  // More height, more width; the spacing of the request widens every advance.
  TFont big{kLiberationSans, FontParams(40)};
  EXPECT_NEAR(Measure(big, text).Width(), 2 * box.Width(), 2.0);
  auto r = Request(u"Hello", kHuge, QF_MeasureOnly | QF_LogicalBox);
  // The spacing is set on this request alone, so the comparison below still measures the same font
  // with no extra spacing.
  r.XSpacing = 2;
  Font->RenderText(r);
  EXPECT_NEAR(r.Right - r.Left, Measure(Font, u"Hello").Width() + 10, 1e-3) << "five advances, 2 pixels each";

  const auto m = Metrics();
  EXPECT_NEAR(box.Height(), m.LineHeight, 1e-3);
  // For a font height of 20 the capital height must lie between 12 and 16.
  EXPECT_GT(m.TextHeight, 0.6f * 20);
  EXPECT_LT(m.TextHeight, 0.8f * 20) << "text height is the capital height";
  // The baseline is a whole pixel row: a line height of 23, for example, gives 18.63 and so row
  // 19.
  EXPECT_EQ(m.BaseLine, static_cast<int>(std::nearbyint(m.LineHeight * 0.81f)));
  EXPECT_FLOAT_EQ(m.SlantBase, static_cast<float>(M_PI * m.TextHeight));
}

TEST_F(GlyvaneText, MeasuredBoxesHoldTheDrawnPixels) {
  TSurface s(240, 60);
  const TRect box{10, 10, 230, 50};
  Draw(Font, s, u"Quick jumps", box, QF_NoPrefix);
  const TRect inked = s.Inked();
  ASSERT_LT(inked.L, inked.R) << "something is drawn";
  // QF_InkBox keeps Measure from adding its default QF_LogicalBox. The result must match the pixel
  // scan exactly, because both count whole pixels and put the right and bottom edges one past the
  // last inked pixel.
  const TRect ink = Measure(Font, u"Quick jumps", QF_NoPrefix | QF_InkBox, box);
  EXPECT_EQ(ink.L, inked.L);
  EXPECT_EQ(ink.T, inked.T);
  EXPECT_EQ(ink.R, inked.R);
  EXPECT_EQ(ink.B, inked.B);
  const TRect logical = Measure(Font, u"Quick jumps", QF_NoPrefix, box);
  EXPECT_GE(inked.T, logical.T);
  EXPECT_LE(inked.B, logical.B);
  // A glyph can overhang its advance a little, so one pixel outside the logical box is allowed at
  // the sides but none above or below.
  EXPECT_GE(inked.L, logical.L - 1);
  EXPECT_LE(inked.R, logical.R + 1);
  // Full coverage is the colour itself, premultiplied; edges are partial.
  bool full = false, partial = false;
  for (auto p : s.Pixels) {
    if (TSurface::Alpha(p) == 255) full = full || p == 0xFFFF0000;
    if (TSurface::Alpha(p) > 0 && TSurface::Alpha(p) < 255) {
      partial = true;
      // With pure red the red byte equals alpha: half coverage is stored as 0x80800000, with green
      // and blue at 0.
      EXPECT_EQ((p >> 16) & 0xFF, p >> 24) << "premultiplied red";
      EXPECT_EQ(p & 0xFFFF, 0u);
    }
  }
  EXPECT_TRUE(full);
  EXPECT_TRUE(partial);
  // Measuring draws nothing; opacity 0 draws nothing.
  TSurface t(240, 60);
  auto r = Request(u"Quick", box, QF_MeasureOnly | QF_LogicalBox);
  // A usable target is supplied on purpose, so that a measuring request which did draw would leave
  // ink here.
  r.Target = {t.Pixels.data(), t.W * 4, t.W, t.H};
  Font->RenderText(r);
  Draw(Font, t, u"Quick", box, 0, 0xFFFF0000, 0);
  // Inked starts from an inverted rectangle, left 1e9 and right -1e9, so left greater than right
  // means that no pixel was touched.
  EXPECT_GT(t.Inked().L, t.Inked().R);
}

TEST_F(GlyvaneText, DrawingStaysInsideTargetAndClip) {
  TSurface s(60, 30);
  // The text starts left of the target and runs past its right edge.
  Draw(Font, s, u"WWWWWWWWWW", {-15, -5, 1000, 100}, QF_NoPrefix);
  // Ink in column 0 shows that text crossing the left edge is cut there and not dropped as a
  // whole.
  EXPECT_EQ(s.Inked().L, 0);
  TSurface c(60, 30);
  Draw(Font, c, u"WWWWWWWWWW", {5, 2, 30, 20}, QF_NoPrefix | QF_Clip);
  const TRect in = c.Inked();
  // With QF_Clip the box is the limit even though the surface is larger. Right and bottom are
  // exclusive edges, so 30 and 20 themselves are still allowed.
  EXPECT_GE(in.L, 5);
  EXPECT_LE(in.R, 30);
  EXPECT_GE(in.T, 2);
  EXPECT_LE(in.B, 20);
  // A target whose rows are shorter than its width is refused.
  TSurface bad(60, 30);
  auto r = Request(u"W", {0, 0, 60, 30}, 0);
  // A row of 60 pixels at 4 bytes each needs 240 bytes, while this one claims 16. The second
  // request has a fitting row size but no pixels, and must return without writing.
  r.Target = {bad.Pixels.data(), 16, bad.W, bad.H};
  Font->RenderText(r);
  r.Target = {nullptr, 240, 60, 30};
  Font->RenderText(r);
  EXPECT_GT(bad.Inked().L, bad.Inked().R);
}

TEST_F(GlyvaneText, AlignmentPlacesTheLineBox) {
  const TRect box{100, 50, 300, 150};
  const double w = Measure(Font, u"Align").Width();
  const double h = Metrics().LineHeight;
  // The expected corners follow from the box, 200 wide and 100 high with its middle at (200, 100),
  // and from the measured w and h. In the last case the two BaseLine terms cancel and leave 50 -
  // 0.81 * h, which puts the unrounded baseline on the top edge of the box.
  struct Case {
    std::uint32_t Flags;
    double Left, Top;
  } cases[] = {
      {QF_Left | QF_Top, 100, 50},
      {QF_Right | QF_Top, 300 - w, 50},
      {QF_Center | QF_Top, 200 - w / 2, 50},
      {QF_Left | QF_Bottom, 100, 150 - h},
      {QF_Center | QF_VCenter, 200 - w / 2, 100 - h / 2},
      {QF_Left | QF_BaseLineOnTop, 100, 50 - Metrics().BaseLine - (h * 0.81 - Metrics().BaseLine)},
  };
  for (const auto& c : cases) {
    const TRect r = Measure(Font, u"Align", c.Flags, box);
    EXPECT_NEAR(r.L, c.Left, 1e-3) << std::hex << c.Flags;
    // Half a pixel of slack allows for rounding of the vertical position; the horizontal one has
    // to be exact.
    EXPECT_NEAR(r.T, c.Top, 0.5) << std::hex << c.Flags;
    EXPECT_NEAR(r.Width(), w, 1e-3);
  }
  // Centring on the capital height puts the capitals' middle on the box middle.
  TSurface s(400, 200);
  Draw(Font, s, u"HHH", box, QF_Left | QF_CenterUpper);
  EXPECT_NEAR((s.Inked().T + s.Inked().B) / 2, 100, 1.0);
  TSurface g(400, 200);
  // The letter x has no ascender or descender, so its ink shows centring on the glyphs themselves,
  // where capitals could not tell the two modes apart.
  Draw(Font, g, u"xx", box, QF_Left | QF_CenterGlyph);
  EXPECT_NEAR((g.Inked().T + g.Inked().B) / 2, 100, 1.0);
}

TEST_F(GlyvaneText, EllipsesKeepOverlongLinesInTheBox) {
  const std::u16string text = u"A caption far too long for its box";
  const TRect box{0, 0, 90, 30};
  const double full = Measure(Font, text).Width();
  // If the text fitted the box, no mode would elide anything and the checks below would prove
  // nothing.
  ASSERT_GT(full, 90);
  for (std::uint32_t mode : {QF_EndEllipsis, QF_EndEllipsis | QF_StartEllipsis, QF_MidEllipsis}) {
    const TRect r = Measure(Font, text, mode, box);
    EXPECT_LE(r.Width(), 90) << std::hex << mode;
    // The lower bound catches a layout that fits the box only by throwing away far more text than
    // it has to.
    EXPECT_GT(r.Width(), 60) << std::hex << mode;
    const auto pos = Positions(Font, text, mode, box);
    const bool firstKept = pos[0].Right > pos[0].Left,
               lastKept = pos[text.size() - 1].Right > pos[text.size() - 1].Left;
    // An elided character gets an empty position, with Right not beyond Left. The end flag alone
    // drops the tail, both flags together drop the head and keep the tail, and the middle mode
    // keeps both ends.
    EXPECT_EQ(firstKept, mode != (QF_EndEllipsis | QF_StartEllipsis)) << std::hex << mode;
    EXPECT_EQ(lastKept, mode != QF_EndEllipsis) << std::hex << mode;
  }
  // A line that fits is left alone; editing layout never elides.
  EXPECT_NEAR(Measure(Font, u"Short", QF_EndEllipsis, box).Width(), Measure(Font, u"Short").Width(), 1e-3);
  EXPECT_NEAR(Measure(Font, text, QF_EndEllipsis | QF_Editing, box).Width(), full, 1e-3);
}

TEST_F(GlyvaneText, WrappingBreaksAtSpacesAndLinesFollowThePitch) {
  const std::u16string text = u"one two three four five six";
  const TRect box{0, 0, 100, 1000};
  const auto pos = Positions(Font, text, QF_WordWrap, box);
  const double pitch = Metrics().LineHeight;
  int lines = 1;
  for (std::size_t i = 1; i < text.size(); ++i) {
    EXPECT_LE(pos[i].Right, 100.5) << i;
    // A growing Top marks the first character of a new line, so the space that caused the break
    // belongs to the line before it.
    if (pos[i].Top > pos[i - 1].Top) {
      ++lines;
      EXPECT_NEAR(pos[i].Top - pos[i - 1].Top, pitch, 1e-3);
      EXPECT_EQ(text[i - 1], u' ') << "a word wrap breaks after a space, at " << i;
      EXPECT_FLOAT_EQ(pos[i].Left, 0);
    }
  }
  EXPECT_GE(lines, 3);
  const TRect r = Measure(Font, text, QF_WordWrap, box);
  EXPECT_NEAR(r.Height(), (lines - 1) * pitch + pitch, 1e-3);
  EXPECT_LE(r.Width(), 100);
  // A word longer than the line is broken between characters.
  const auto cut = Positions(Font, u"Unbreakablewordhere", QF_WordWrap, {0, 0, 60, 1000});
  // Index 18 is the last of the 19 characters, so a Top above 0 means the word was split over at
  // least two lines.
  EXPECT_GT(cut[18].Top, 0);
  // Line breaks, and the position after a final break on the next line.
  const auto br = Positions(Font, u"ab\rcd\r", 0);
  // Index 3 is the c after the first break, and index 6 is the end entry after the second one.
  EXPECT_FLOAT_EQ(br[3].Top, static_cast<float>(pitch));
  EXPECT_FLOAT_EQ(br[3].Left, 0);
  EXPECT_FLOAT_EQ(br[6].Top, static_cast<float>(2 * pitch));
  EXPECT_NEAR(Measure(Font, u"ab\rcd\r").Height(), 2 * pitch, 1e-3) << "the empty last line holds only the end";
  // The request's line spacing stretches the pitch.
  auto rq = Request(u"a\rb", kHuge, QF_MeasureOnly | QF_LogicalBox);
  rq.YSpacing = 1.5;
  Font->RenderText(rq);
  // The stretch applies to the distance between line tops only: 1.5 pitches down to the second
  // line plus its own unstretched height make 2.5.
  EXPECT_NEAR(rq.Bottom - rq.Top, 2.5 * pitch, 1e-3);
}

TEST_F(GlyvaneText, PrefixUnderlinesAndDoubleAmpersandIsLiteral) {
  EXPECT_NEAR(Measure(Font, u"&File").Width(), Measure(Font, u"File").Width(), 1e-3);
  EXPECT_NEAR(Measure(Font, u"A&&B").Width(), Measure(Font, u"A&B", QF_NoPrefix).Width(), 1e-3);
  EXPECT_GT(Measure(Font, u"&File", QF_NoPrefix).Width(), Measure(Font, u"File").Width() + 5);
  // The underline lies below the baseline under the marked character only.
  const int base = Metrics().BaseLine;
  TSurface s(120, 40), plain(120, 40);
  Draw(Font, s, u"&File", {0, 0, 120, 40}, 0);
  Draw(Font, plain, u"File", {0, 0, 120, 40}, 0);
  // The ampersand keeps an entry of its own at index 0, so F is at 1 and l at 3.
  const auto pos = Positions(Font, u"&File", 0);
  int underRow = -1;
  // Walks down the middle column of F from just below the baseline; the first row with alpha above
  // 128 is taken as the underline. The plain drawing then shows that F itself has no ink there.
  for (int y = base + 1; y < 40 && underRow < 0; ++y)
    if (TSurface::Alpha(s.At(static_cast<int>(pos[1].Left + pos[1].Right) / 2, y)) > 128) underRow = y;
  ASSERT_GT(underRow, base) << "an underline under F";
  EXPECT_EQ(TSurface::Alpha(plain.At(static_cast<int>(pos[1].Left + pos[1].Right) / 2, underRow)), 0);
  EXPECT_EQ(TSurface::Alpha(s.At(static_cast<int>(pos[3].Left + pos[3].Right) / 2, underRow)), 0) << "not under l";
}

TEST_F(GlyvaneText, MarkerCharactersTakeNoRoomAndSetOpacity) {
  EXPECT_NEAR(Measure(Font, u"12\uE5A0.5").Width(), Measure(Font, u"12.5").Width(), 1e-3);
  const auto pos = Positions(Font, u"1\uE400\uE5A02", 0);
  EXPECT_FLOAT_EQ(pos[1].Left, pos[1].Right);
  EXPECT_FLOAT_EQ(pos[2].Left, pos[2].Right);
  // The highest alpha stands for the text opacity, since the fully covered pixels of a stem reach
  // it. U+E580 brings it from 255 to about 128, and U+E400 right after it restores 255.
  auto peak = [](const TSurface& s) {
    int a = 0;
    for (auto p : s.Pixels) a = std::max(a, TSurface::Alpha(p));
    return a;
  };
  TSurface full(60, 40), dim(60, 40), back(60, 40);
  Draw(Font, full, u"H", {0, 0, 60, 40}, 0);
  Draw(Font, dim, u"\uE580H", {0, 0, 60, 40}, 0);
  Draw(Font, back, u"\uE580\uE400H", {0, 0, 60, 40}, 0);
  EXPECT_EQ(peak(full), 255);
  EXPECT_NEAR(peak(dim), 128, 2);
  EXPECT_EQ(peak(back), 255);
}

TEST(GlyvaneFonts, MissingFontFallsBackCleanly) {
  TFont missing{"/nonexistent/folder/Zorbi fonts.ttf", FontParams(16)};
  // The arrow operator passes on the raw pointer, so a null font has to stop the test before the
  // next call.
  ASSERT_NE(missing.Get(), nullptr);
  EXPECT_EQ(missing->IsRequestedFace(), 0);
  EXPECT_GT(Measure(missing, u"Text").Width(), 10) << "the fallback face measures";
  TFont empty{"", FontParams(16)};
  ASSERT_NE(empty.Get(), nullptr);
  EXPECT_EQ(empty->IsRequestedFace(), 0);
  // A file that is not a font is no font either.
  TempDir dir;
  TFont junk{dir.Write("junk.ttf", "not a font").string(), FontParams(16)};
  EXPECT_EQ(junk->IsRequestedFace(), 0);
}

TEST(GlyvaneFonts, PathsAreFoundAsTheSystemWritesThem) {
  TempDir dir;
  std::filesystem::copy_file(kLiberationSans, dir / "arial.ttf");
  // Another case, backslashes, and a code-page byte in the folder name.
  TFont folded{(dir.Path() / "Arial.TTF").string(), FontParams(16)};
  EXPECT_EQ(folded->IsRequestedFace(), 1);
  std::string back = (dir.Path() / "arial.ttf").string();
  std::replace(back.begin(), back.end(), '/', '\\');
  TFont slashed{back, FontParams(16)};
  EXPECT_EQ(slashed->IsRequestedFace(), 1);
  std::filesystem::create_directory(dir / "D\xC3\xA9j\xC3\xA0");
  std::filesystem::copy_file(kLiberationSans, dir / "D\xC3\xA9j\xC3\xA0" / "a.ttf");
  // In code page 1252 the bytes E9 and E0 are é and à, but the folder was created with their UTF-8
  // names, so the lookup has to convert the bytes to find it.
  TFont cp1252{(dir.Path() / "D\xE9j\xE0" / "a.ttf").string(), FontParams(16)};
  EXPECT_EQ(cp1252->IsRequestedFace(), 1);
  // One description, one object; spacings do not select a new one.
  auto params = FontParams(16);
  TFont a{kLiberationSans, params};
  params.XSpacing = 3;
  TFont b{kLiberationSans, params};
  // Font a is still held while b is acquired, so equal pointers mean a shared object and not a
  // reused address.
  EXPECT_EQ(a.Get(), b.Get());
  params.Weight = 0.5f;
  TFont c{kLiberationSans, params};
  EXPECT_NE(a.Get(), c.Get());
}

}  // namespace
