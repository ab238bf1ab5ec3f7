// Font descriptions, the system font list, the presets and text drawn into
// surfaces: the description's rules and the request records are checked
// against a recording rasteriser; measuring and drawing against the real one
// with the project's fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/aa_shapes.h"
#include "graphics/dib.h"
#include "graphics/quick_font.h"
#include "support/test_support.h"
#include "vcl/forms.h"
#include "vcl/typinfo.h"
#include "win/registry.h"
#include "win/screenshot.h"
#include "win/system_fonts.h"
#include "win/text.h"

namespace {

using glyvane::QF_Center;
using glyvane::QF_EndEllipsis;
using glyvane::QF_Left;
using glyvane::QF_MidEllipsis;
using glyvane::QF_NoPrefix;
using glyvane::QF_Right;
using glyvane::QF_VCenter;
using glyvane::QF_WordWrap;
using zt::test::BinDir;

// Counts OnChange calls.
class TChangeCounter : public TObject {
 public:
  // A handler must match the event's signature, so Changed takes the sender and ignores it. Tests
  // compare the running total, not a per-step count.
  int Count = 0;
  void Changed(TObject*) { ++Count; }
};

// Shared setup for the font suites below. GoogleTest runs the inherited static SetUpTestSuite once
// for each suite derived from it, so these three calls are repeated within one program run and
// have to tolerate that.
class QuickFontEnv : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The registry's font list and the fonts folder, as an installation has them.
    zt::platform::InstallSystemFonts();
    // Comes after the installation, because the list is read from the registry entries which that
    // step provides.
    EnumSystemFonts();
    EnsureFontPresets();
  }
};

// ---- The description

using QuickFont = QuickFontEnv;

TEST_F(QuickFont, DefaultsAndHeightLimits) {
  TQuickFont* f = TQuickFont::Create();
  EXPECT_EQ(f->Name(), "arial");
  EXPECT_EQ(f->FontFile(), FontFolders.at(0) + u"arial.ttf");
  EXPECT_FLOAT_EQ(f->Height(), 16);
  EXPECT_EQ(f->Filter(), glyvane::QFF_Default);
  EXPECT_EQ(f->Hinting(), glyvane::QFH_Default);
  EXPECT_EQ(f->YSpacing(), 1);
  EXPECT_EQ(f->MaxXSpacing(), 8.0);
  // Minus one stands for "no colour set"; SyncWithFont relies on it later to decide whether to
  // take the platform font's colour.
  EXPECT_EQ(f->Color(), static_cast<TWinColor>(-1));
  EXPECT_EQ(f->Params().Reserved, 0);
  struct Case {
    bool Size;
    double Value;
    float Height;
  };
  // Sizes are points at 96 dots per inch: 9 * 96 / 72 = 12. A negative value loses its sign, and
  // the result is held between 1 and 1000, so 0.5 gives 1, while -3000 points become 4000 and then
  // 1000.
  for (const Case& c : {Case{true, 9, 12}, Case{false, -20, 20}, Case{false, 0.5, 1}, Case{false, 5000, 1000},
                        Case{true, -3000, 1000}}) {
    if (c.Size)
      f->SetSize(c.Value);
    else
      f->SetHeight(static_cast<float>(c.Value));
    EXPECT_FLOAT_EQ(f->Height(), c.Height) << (c.Size ? "size " : "height ") << c.Value;
  }
  // Unlike the height, a negative weight aspect does not lose its sign; it is raised to 0.
  f->SetWeightAspect(-0.5f);
  EXPECT_EQ(f->WeightAspect(), 0);
  f->Free();

  // A font made for a control starts without a name, unlike the plain Create above, which starts
  // as arial.
  TQuickFont* owned = TQuickFont::CreateForControl(nullptr);
  EXPECT_TRUE(owned->Name().empty());
  owned->Free();
}

// Separates two effects of a setter: OnChange, counted by c, and the dirty flag, which asks for a
// new font from the rasteriser. Weight triggers both, colour only the event, and XSpacing leaves
// the count alone.
TEST_F(QuickFont, ShapeChangesMarkDirtyColourOnlyNotifies) {
  TQuickFont* f = TQuickFont::Create();
  TChangeCounter c;
  f->OnChange = TNotifyEvent::Bind<&TChangeCounter::Changed>(&c);
  // Acquiring clears the dirty flag. Without this the later checks could not tell a fresh mark
  // from the one a new font may start with.
  f->Acquired();
  ASSERT_FALSE(f->Dirty());
  f->SetWeight(0);  // unchanged
  EXPECT_EQ(c.Count, 0);
  f->SetWeight(0.5f);
  EXPECT_EQ(c.Count, 1);
  EXPECT_TRUE(f->Dirty());
  f->Acquired();
  f->SetColor(0x123456);
  EXPECT_EQ(c.Count, 2);
  EXPECT_FALSE(f->Dirty());
  f->SetXSpacing(3);
  EXPECT_EQ(c.Count, 2);
  // The colour is stored with red in the low byte: 0x123456 has red 0x56, green 0x34 and blue
  // 0x12. The ARGB form swaps red and blue and adds full alpha, giving 0xFF563412.
  EXPECT_EQ(f->GetColorARGB(), 0xFF563412u);
  f->Free();
}

TEST_F(QuickFont, NamesResolveThroughPresetsSystemListAndFolders) {
  TQuickFont* f = TQuickFont::Create();
  // Preset names match without regard to case, and the font takes over the preset's own spelling
  // along with its weight, spacing, height and file.
  f->SetName("p_normalbold");
  EXPECT_EQ(f->Name(), "P_NormalBold");
  EXPECT_FLOAT_EQ(f->Weight(), 0.5f);
  EXPECT_EQ(f->XSpacing(), 0.5);
  EXPECT_FLOAT_EQ(f->Height(), 11);
  EXPECT_EQ(f->FontFile(), FontFolders[0] + u"OpenSans-Regular.ttf");

  f->SetName("Arial");  // the registry's file
  EXPECT_EQ(f->Name(), "Arial");
  EXPECT_EQ(f->FontFile(), FontFolders[0] + u"arial.ttf");

  // An unknown name does not fail or keep the previous file: ".ttf" is appended and the path
  // points into the first folder, whether or not such a file exists.
  f->SetName("Nowhere Sans");  // found nowhere: the system-folder path stays
  EXPECT_EQ(f->FontFile(), FontFolders[0] + u"Nowhere Sans.ttf");

  ASSERT_EQ(FontFolders.size(), 2u);
  EXPECT_EQ(FontFolders[1], zt::test::W((BinDir() / "Artwork" / "Fonts").string() + "/"));
  // The name already carries an extension, so none is appended. The folders are tried in order and
  // the second one supplies the file.
  f->SetName("JQGlyphsEx.jqfont");  // not in the system folder: the Artwork fonts
  EXPECT_EQ(f->FontFile(), FontFolders[1] + u"JQGlyphsEx.jqfont");
  f->Free();
}

TEST_F(QuickFont, PresetsTakeTheNoSegoeBranch) {
  struct Case {
    const char* Name;
    float Height, Weight, Aspect;
    // The mix of float and double literals in this column matters. XSpacing is compared as a
    // double, and 0.3f widened to double differs from 0.3 by about 1e-8, far more than
    // EXPECT_DOUBLE_EQ accepts.
    double XSpacing;
    const char16_t* File;
  };
  const Case cases[] = {
      {"P_SmallBold", 9, 0.65f, 1, 0.65f, u"OpenSans-Regular.ttf"},
      {"P_Small", 9, 0.1f, 1, 0.3, u"OpenSans-Regular.ttf"},
      {"P_Tiny2", 7, 0.7f, 0.9f, 1.7, u"tahoma.ttf"},
      {"P_Normal", 11, -0.075f, 0.96f, 0, u"OpenSans-Regular.ttf"},
      {"P_NormalLight", 11, -0.2f, 0.96f, -0.2f, u"OpenSans-Regular.ttf"},
      {"P_Large", 13, -0.075f, 0.96f, 0, u"OpenSans-Regular.ttf"},
      {"P_LargeTitleBar", 13, 0.5f, 0.96f, 0.5, u"OpenSans-Regular.ttf"},
      {"P_DigitWheel", 18, 0.2f, 1, 0.2f, u"OpenSans-CondLight.ttf"},
      {"P_Monospaced", 11, 0, 1, 0, u"lucon.ttf"},
  };
  for (const Case& c : cases) {
    // A negative index means the preset is unknown; the ASSERT on the next line ends the test
    // before that index reaches FontPreset.
    const int i = IndexOfFontPreset(c.Name);
    ASSERT_GE(i, 0) << c.Name;
    const TQuickFont* p = FontPreset(i);
    EXPECT_EQ(p->Name(), c.Name);
    EXPECT_FLOAT_EQ(p->Height(), c.Height) << c.Name;
    EXPECT_FLOAT_EQ(p->Weight(), c.Weight) << c.Name;
    EXPECT_FLOAT_EQ(p->Aspect(), c.Aspect) << c.Name;
    EXPECT_DOUBLE_EQ(p->XSpacing(), c.XSpacing) << c.Name;
    EXPECT_EQ(p->FontFile(), FontFolders[0] + c.File) << c.Name;
  }
  const TQuickFont* g = FontPreset(IndexOfFontPreset("P_JQGlyphs"));
  EXPECT_EQ(g->Options(), QFO_Glyphs);
  EXPECT_EQ(g->Filter(), glyvane::QFF_Sharper);
  EXPECT_EQ(g->Hinting(), glyvane::QFH_Internal);
  EXPECT_EQ(g->FontFile(), FontFolders[1] + u"JQGlyphsEx.jqfont");
  EXPECT_EQ(FontPreset(IndexOfFontPreset("P_WebSymbols"))->Options(), QFO_WebSymbols);
  // Pins the total, so adding or removing a preset means changing this number too.
  EXPECT_EQ(FontPresetCount(), 15);
}

// Checks that face, size and bold together choose the preset: Tahoma 8 becomes P_Normal, Tahoma 7
// becomes P_Small, and bold turns that into P_SmallBold. Faces without a mapping go through under
// their own name, or as segoeui for Segoe UI.
TEST_F(QuickFont, PlatformFontsMapToPresets) {
  struct Case {
    const char16_t* Face;
    int Size;
    bool Bold;
    const char* Name;
    float Height;
  };
  // clang-format off
  const Case cases[] = {
      {u"Tahoma", 8, false, "P_Normal", 11},     {u"Tahoma", 7, true, "P_SmallBold", 9},
      {u"Tahoma", 7, false, "P_Small", 9},       {u"MS Sans Serif", 8, false, "P_Normal", 11},
      {u"Arial", 9, true, "P_NormalBold", 11},   {u"Verdana", 9, false, "Verdana", 13},
      {u"Segoe UI", 9, false, "segoeui", 13},
  };
  // clang-format on
  for (const Case& c : cases) {
    TFont* pf = TFont::Create();
    pf->SetName(c.Face);
    pf->SetSize(c.Size);
    if (c.Bold) pf->SetStyle(TFontStyles{fsBold});
    pf->SetColor(0x0000FF);
    TQuickFont* f = TQuickFont::Create();
    f->AssignFromFont(pf);
    EXPECT_EQ(f->Name(), c.Name) << zt::test::U8(c.Face);
    EXPECT_FLOAT_EQ(f->Height(), c.Height) << zt::test::U8(c.Face);
    EXPECT_EQ(f->Color(), 0x0000FFu);
    f->Free();
    pf->Free();
  }
  // Unmapped faces keep the platform font's style.
  TFont* pf = TFont::Create();
  pf->SetName(u"Verdana");
  pf->SetSize(14);
  pf->SetStyle(TFontStyles{fsBold, fsItalic});
  TQuickFont* f = TQuickFont::Create();
  f->AssignFromFont(pf);
  // With no preset to supply the shape, bold becomes a weight of one third and italic a slant of
  // 0.5, while the aspect stays 1.
  EXPECT_FLOAT_EQ(f->Weight(), 0.33333334f);
  EXPECT_FLOAT_EQ(f->Aspect(), 1);
  EXPECT_FLOAT_EQ(f->Italic(), 0.5f);
  // A named font keeps its shape and only takes a colour it lacks.
  f->SetColor(static_cast<TWinColor>(-1));
  pf->SetColor(0x00FF00);
  f->SyncWithFont(pf);
  EXPECT_EQ(f->Color(), 0x00FF00u);
  EXPECT_EQ(f->Name(), "Verdana");
  f->Free();
  pf->Free();
}

TEST_F(QuickFont, PublishedPropertiesSetTheDescription) {
  // The properties are reached through the registered class information, by name, instead of
  // through the C++ setters.
  const TClassInfo* ci = FindClassInfo("TQuickFont");
  ASSERT_NE(ci, nullptr);
  TQuickFont* f = TQuickFont::Create();
  ci->FindProperty("Name")->SetString(f, u"P_TitleBar");
  EXPECT_EQ(f->Name(), "P_TitleBar");
  // The height of -14 comes back as 14, which shows that the property write goes through the same
  // sign rule as SetHeight and does not store the raw number.
  ci->FindProperty("Height")->SetFloat(f, -14);
  EXPECT_FLOAT_EQ(f->Height(), 14);
  const TPropInfo* filter = ci->FindProperty("Filter");
  ASSERT_EQ(filter->Kind, TPropKind::Enum);
  std::int64_t v = 0;
  // The enum value is looked up by its member name and returned in v. ASSERT is used because a
  // failed lookup would leave v at 0 and the next step would set an unintended filter.
  ASSERT_TRUE(FindEnumInfo(*filter->Type)->FindMember("QFF_Sharper", v));
  filter->SetOrd(f, v);
  EXPECT_EQ(f->Filter(), glyvane::QFF_Sharper);
  ci->FindProperty("Color")->SetOrd(f, 0x00FF00);
  EXPECT_EQ(f->Color(), 0x00FF00u);
  EXPECT_EQ(ci->FindProperty("OnChange")->Kind, TPropKind::Event);
  f->Free();
}

// ---- The system font list

// The font names go into a registry of the test's own (holding the
// installation's list too): other tests, of this program or running beside
// it, keep reading the installation's list alone.
class SystemFontList_ : public QuickFontEnv {
 protected:
  // The order matters: the registry is switched first, so that the installation's fonts are
  // written into the test's own registry and not into the shared one.
  void SetUp() override {
    zt::platform::UseRegistryFile("");
    zt::platform::InstallSystemFonts();
  }
  // Both halves of the state are put back: the registry in use and the global list, which the
  // tests replace by enumerating or by direct assignment.
  void TearDown() override {
    zt::platform::UseRegistryFile(FOldRegistry);
    SystemFontList = Saved;
  }
  // These initialisers run when the fixture is constructed, before SetUp, so they capture the list
  // and the registry file as they were before the switch.
  TFontArray Saved = SystemFontList;
  std::string FOldRegistry = zt::platform::RegistryFile();
};

// Writes made-up font entries, enumerates, and looks at the resulting records. The entries cover a
// style suffix, two faces sharing one collection file, an OpenType mark, a file of the wrong type
// and a name without a mark.
TEST_F(SystemFontList_, RegistryNamesSplitIntoFacesAndStyles) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::vector<std::pair<std::u16string, std::u16string>> values = {
      {u"Zt Serif Bold Italic (TrueType)", u"ztbi.ttf"},
      {u"Zt Cambria & Zt Cambria Math (TrueType)", u"ztcambria.TTC"},
      {u"Zt Symbols (OpenType)", u"ztsym.otf"},
      {u"Zt Raster (TrueType)", u"ztraster.fon"},
      {u"Zt Bitmap", u"ztbitmap.ttf"},
  };
  auto set = [&](const std::u16string& n, const std::u16string& d) {
    // The size of a REG_SZ value is given in bytes and includes the terminator: "ztbi.ttf" has 8
    // characters, so (8 + 1) * 2 = 18.
    RegSetValueExW(key, n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(d.c_str()),
                   static_cast<DWORD>((d.size() + 1) * 2));
  };
  for (const auto& [n, d] : values) set(n, d);
  EnumSystemFonts();
  // The list now holds its own records, so the entries can go before the checks; a failing ASSERT
  // further down then leaves none of them behind.
  for (const auto& [n, d] : values) RegDeleteValueW(key, n.c_str());
  RegCloseKey(key);

  // Returns a pointer into SystemFontList, valid only until the list is next filled or assigned.
  // Null means the face was not listed.
  auto find = [](const char* Face) -> const TFontRecord* {
    for (const auto& r : SystemFontList)
      if (r.Face == Face) return &r;
    return nullptr;
  };
  const TFontRecord* bi = find("Zt Serif");
  ASSERT_NE(bi, nullptr);
  // Styles are bits, bold 1 and italic 2, so "Bold Italic" gives 3 and both words leave the face
  // name.
  EXPECT_EQ(bi->Style, 3);
  EXPECT_EQ(bi->File, u"ztbi.ttf");
  ASSERT_NE(find("Zt Cambria"), nullptr);
  ASSERT_NE(find("Zt Cambria Math"), nullptr);
  EXPECT_EQ(find("Zt Cambria Math")->File, u"ztcambria.TTC");
  ASSERT_NE(find("Zt Symbols"), nullptr);
  EXPECT_EQ(find("Zt Raster"), nullptr);  // not a TrueType file
  EXPECT_EQ(find("Zt Bitmap"), nullptr);  // not marked TrueType or OpenType
  ASSERT_NE(find("Arial"), nullptr);
  EXPECT_EQ(find("Arial")->Style, 0);
}

// FindFontFile returns 1 for an exact style, 2 for a substitute and 0 when the face is not listed.
// The hand-made list leaves gaps on purpose: "Face" has no plain record and "Other" has no bold
// italic.
TEST_F(SystemFontList_, FindFontFilePrefersExactThenNearestStyle) {
  // clang-format off
  SystemFontList = {
      {"Face", u"bold.ttf", 1},
      {"Face", u"bolditalic.ttf", 3},
      {"Other", u"plain1.ttf", 0},
      {"Other", u"bold2.ttf", 1},
      {"Other", u"plain2.ttf", 0},
  };
  // clang-format on
  struct Case {
    const char* Face;
    std::uint8_t Style;
    int Result;
    const char16_t* File;
  };
  const Case cases[] = {
      {"Face", 3, 1, u"bolditalic.ttf"},
      {"Face", 0, 2, u"bold.ttf"},     // nearest count, first on a tie
      {"Other", 3, 2, u"plain2.ttf"},  // no exact count: the last plain record
      {"Other", 4, 2, u"plain1.ttf"},  // underline: count 0 matches the first plain
      {"face", 1, 0, u""},             // faces compare with case
  };
  for (const Case& c : cases) {
    UnicodeString file;
    std::uint8_t found = 0xFF;
    EXPECT_EQ(FindFontFile(c.Face, c.Style, file, found), c.Result) << c.Face << " " << int(c.Style);
    EXPECT_EQ(file, c.File) << c.Face << " " << int(c.Style);
  }
  // The values on either side of the edges pin the first range: 0xE3FF is outside, while 0xE400
  // and 0xE4FF are its first and last codes. 0xE5A0 falls into the second range, and 0xE600 is
  // outside again.
  EXPECT_EQ(GetGlyphRange(0xE3FF), 0);
  EXPECT_EQ(GetGlyphRange(0xE400), 1);
  EXPECT_EQ(GetGlyphRange(0xE4FF), 1);
  EXPECT_EQ(GetGlyphRange(0xE5A0), 2);
  EXPECT_EQ(GetGlyphRange(0xE600), 0);
}

// ---- Requests, against a recording rasteriser

class TRecordingFont final : public glyvane::ICachedFont {
 public:
  // Counts and does not delete, because the recorder is a member of the fixture and not a heap
  // object that its last release should destroy.
  void Release() override { ++Releases; }
  void AddRef() override {}
  std::int32_t IsRequestedFace() override { return 1; }
  // The request is copied before its box is overwritten, so Last keeps what the caller asked for.
  // The text is copied separately because the pointer in the request need not outlive the call.
  // The returned box has fractions so that any rounding by the caller shows in the results.
  std::int32_t RenderText(TQFTextRequest& R) override {
    Last = R;
    LastText = R.Text ? std::u16string(R.Text) : std::u16string();
    R.Left = 1.25, R.Top = 2, R.Right = 30.2, R.Bottom = 12.6;
    return 1;
  }
  void GetMetrics(TQFFontMetrics* M) override {
    std::memset(M, 0, sizeof *M);
    M->BaseLine = 10;
    M->LineHeight = 14.5f;
    M->TextHeight = 7.6f;
    M->SlantBase = 20;
  }
  TQFTextRequest Last{};
  std::u16string LastText;
  int Releases = 0;
};

// The acquire entry point is a plain function pointer with no context argument, so the recorder
// and the counters have to be reached through globals.
TRecordingFont* GRecorder = nullptr;
std::string GAcquiredPath;
int GAcquires = 0;

// Hands out the same recorder each time, so a font that acquires again releases the very object it
// is about to receive.
glyvane::ICachedFont* RecordingAcquire(const char* Path, const TQFFontParams*) {
  GAcquiredPath = Path;
  ++GAcquires;
  return GRecorder;
}

class Requests : public QuickFontEnv {
 protected:
  // The entry points are saved and replaced before the font is created, so whatever it acquires
  // comes from the recorder.
  void SetUp() override {
    Saved = Glyvane;
    GRecorder = &Rec;
    GAcquires = 0;
    Glyvane.AcquireFont = &RecordingAcquire;
    F = TQuickFont::Create();
  }
  void TearDown() override {
    // The font goes first, while the recorder and the replaced entry points are still in place;
    // the real ones return afterwards.
    F->Free();
    Glyvane = Saved;
    GRecorder = nullptr;
  }
  TGlyvaneEntryPoints Saved;
  TRecordingFont Rec;
  TQuickFont* F = nullptr;
};

TEST_F(Requests, MeasuringSetsItsFlagsAndBox) {
  F->SetXSpacing(1.5);
  F->SetYSpacing(1.25);
  double w = 0, h = 0;
  // Alignment and ellipsis flags are dropped for measuring and a layout mode is added. The box
  // runs from 0 to 1048576 (2 to the 20th), so neither wrapping nor cutting can narrow the result.
  F->MeasureTextF(u"Caption", w, h, QF_NoPrefix | QF_EndEllipsis | QF_VCenter, 0);
  // EXPECT_EQ takes its arguments by reference; the unary plus gives it a temporary copy of the
  // field instead of a reference into the request.
  EXPECT_EQ(+Rec.Last.Flags, QF_NoPrefix | QF_LayoutLogical | QF_MeasureOnlyFlag);
  EXPECT_EQ(Rec.LastText, u"Caption");
  EXPECT_EQ(+Rec.Last.Left, 0);
  EXPECT_EQ(+Rec.Last.Right, 1048576.0);
  EXPECT_EQ(+Rec.Last.Bottom, 1048576.0);
  EXPECT_EQ(+Rec.Last.XSpacing, 1.5);
  EXPECT_EQ(+Rec.Last.YSpacing, 1.25);
  EXPECT_EQ(+Rec.Last.MaxXSpacing, 8.0);
  // The last argument picks the width: with 0 it is right minus left, 30.2 - 1.25 = 28.95; with 1,
  // further down, it is the right edge, 30.2. The height is 12.6 - 2 = 10.6.
  EXPECT_DOUBLE_EQ(w, 30.2 - 1.25);
  EXPECT_DOUBLE_EQ(h, 10.6);
  F->MeasureTextF(u"x", w, h, QF_LayoutInk | QF_Right, 1);  // ink mode kept; right edge alone
  EXPECT_EQ(+Rec.Last.Flags, QF_LayoutInk | QF_MeasureOnlyFlag);
  EXPECT_DOUBLE_EQ(w, 30.2);
  int iw = 0, ih = 0;
  F->MeasureText(u"x", iw, ih, 0);
  EXPECT_EQ(iw, 31);  // right edge rounded up
  EXPECT_EQ(ih, 13);
  std::vector<TQFCharPos> pos(3);
  TQFBox box{5, 6, 100, 50};
  // Unlike the measuring calls, this one keeps the caller's box and word wrap and adds no layout
  // mode. The box is also an output and comes back with the rasteriser's edges.
  F->GetCharPositions(u"ab", pos.data(), box, QF_WordWrap);
  EXPECT_EQ(+Rec.Last.Flags, QF_WordWrap | QF_FillPositions | QF_MeasureOnlyFlag);
  EXPECT_EQ(+Rec.Last.Positions, pos.data());
  EXPECT_EQ(+Rec.Last.Left, 5);
  EXPECT_EQ(box.Right, 30.2);
  // One acquisition for all of it: nothing changed the shape.
  EXPECT_EQ(GAcquires, 1);
  EXPECT_EQ(GAcquiredPath, zt::test::U8(F->FontFile()));
}

TEST_F(Requests, ShapeChangeReacquiresAndReleasesTheOldFont) {
  F->Acquired();
  F->SetColor(0xFF);
  F->Acquired();
  EXPECT_EQ(GAcquires, 1);
  // Differs from the default height of 16, so the font turns dirty and the next Acquired fetches
  // again, releasing the first one exactly once.
  F->SetHeight(30);
  F->Acquired();
  EXPECT_EQ(GAcquires, 2);
  EXPECT_EQ(Rec.Releases, 1);
}

TEST_F(Requests, MetricsFollowTheRasteriser) {
  EXPECT_FLOAT_EQ(F->GetLineHeight(), 14.5f);
  EXPECT_FLOAT_EQ(F->GetTextHeight(), 7.6f);
  F->SetYSpacing(1.5);
  // 14.5 * 1.5 = 21.75, rounded to 22.
  EXPECT_EQ(F->GetLinePitch(), 22);       // 21.75
  EXPECT_EQ(F->GetCenteredHeight(), 11);  // 20 - 8 - 1
  // Setting the lowest bit makes the space around the text odd: 24 - 8 = 16 becomes 17, and 8 + 17
  // = 25.
  EXPECT_EQ(F->GetOddHeight(1.25), 25);   // 8 + ((24 - 8) or 1)
  EXPECT_EQ(F->GetItalicShift(), 0);
  F->SetItalic(0.5f);
  // tan(0.5) is about 0.5463, so the expected shift is about -1.74. It was exactly 0 without a
  // slant.
  EXPECT_NEAR(F->GetItalicShift(), -20 * std::tan(0.5) / (2 * 3.14159265358979), 1e-6);
}

// The rasteriser sees the clip rectangle as its whole target, so the box has to be moved into clip
// coordinates before the call and back after it. The first draw works with a clip at (8, 4) and a
// vertical offset of 2.
TEST_F(Requests, DrawTextTargetsTheClipAndMovesTheBoxBack) {
  TDIB* d = TDIB::CreateSize(64, 40, 32, true);
  d->SetClipRect(RECT{8, 4, 60, 36}, DIBClip_Surface);
  F->SetYOffset(2);
  TQFBox box{10, 10, 50, 30};
  d->DrawText(F, u"Hi", box, QF_LayoutLogical | QF_Center, 0xFF112233, 272);
  EXPECT_EQ(+Rec.Last.Target.Bits, d->PixelAddr(8, 4));
  EXPECT_EQ(+Rec.Last.Target.Width, 52);
  EXPECT_EQ(+Rec.Last.Target.Height, 32);
  // Rows of the narrowed target still lie a full surface row apart, so the stride is the surface's
  // and not 52 pixels' worth.
  EXPECT_EQ(+Rec.Last.Target.Stride, static_cast<int>(d->Stride));
  // Horizontally only the clip's left edge counts: 10 - 8 = 2 and 50 - 8 = 42. Vertically the
  // offset joins in, so the bottom is 30 - 2 = 28.
  EXPECT_EQ(+Rec.Last.Left, 2);
  EXPECT_EQ(+Rec.Last.Top, 8);  // 10 - (4 - 2)
  EXPECT_EQ(+Rec.Last.Right, 42);
  EXPECT_EQ(+Rec.Last.Bottom, 28);
  EXPECT_EQ(+Rec.Last.Color, 0xFF112233u);
  EXPECT_EQ(+Rec.Last.Opacity, 272);
  EXPECT_EQ(box.Left, 1.25 + 8);
  EXPECT_EQ(box.Top, 2 + 2);  // back by 4 - 2
  // The ink box alone goes back by the clip top only.
  box = TQFBox{10, 10, 50, 30};
  d->DrawText(F, u"Hi", box, QF_LayoutInk, 0xFF000000, 256);
  EXPECT_EQ(box.Top, 2 + 4);
  // Nothing is drawn without a layout bit at alpha 0; a box outside a
  // clipping request leaves the clip as it was.
  Rec.LastText.clear();
  d->DrawText(F, u"None", box, 0, 0xFF000000, 0);
  EXPECT_TRUE(Rec.LastText.empty());
  box = TQFBox{100, 100, 120, 120};
  // The box starts at 100 and lies wholly outside the clip, so the call returns without reaching
  // the rasteriser. LastText is still empty from the clear above.
  d->DrawText(F, u"Out", box, QF_ClipToBox, 0xFF000000, 256);
  EXPECT_TRUE(Rec.LastText.empty());
  RECT clip;
  d->GetClipRect(clip);
  EXPECT_EQ(clip.left, 8);
  EXPECT_EQ(clip.bottom, 36);
  d->Free();
}

// ---- The missing library

TEST_F(QuickFont, MissingLibraryShowsTheBoxAndTextStillWorks) {
  Application->ClearMessageBoxes();
  Application->SetQuietMessageBoxes(true);
  TGlyvaneEntryPoints out;
  // Filled in beforehand so that the null check below proves that a failed load clears the entry,
  // and not that it was never set.
  out.AcquireFont = &RecordingAcquire;
  EXPECT_FALSE(LoadGlyvaneDllFrom(u"NoSuchRasteriser.dll", out));
  Application->SetQuietMessageBoxes(false);
  ASSERT_EQ(Application->MessageBoxes().size(), 1u);
  EXPECT_EQ(Application->MessageBoxes()[0].Text, u"Glyvane DLL not found!");
  EXPECT_EQ(Application->MessageBoxes()[0].Caption, u"Failed to load Glyvane");
  EXPECT_EQ(Application->MessageBoxes()[0].Flags, MB_OK);
  EXPECT_EQ(out.Handle, nullptr);
  EXPECT_EQ(out.AcquireFont, nullptr);
  Application->ClearMessageBoxes();

  // With nothing bound, text operations measure nothing and draw nothing.
  const TGlyvaneEntryPoints saved = Glyvane;
  Glyvane = out;
  TQuickFont* f = TQuickFont::Create();
  // Starting at -1 shows that the zeros are really written to the outputs and not just left over.
  int w = -1, h = -1;
  f->MeasureText(u"Text", w, h, 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(f->GetLineHeight(), 0);
  TDIB* d = TDIB::CreateSize(20, 20, 32, true);
  d->FillRectAlpha(d->GetBounds(), 0, 256);
  TQFBox box{0, 0, 20, 20};
  d->DrawText(f, u"Text", box, 0, 0xFFFFFFFF, 256);
  EXPECT_EQ(*reinterpret_cast<TPixelARGB*>(d->PixelAddr(5, 10)), 0u);
  d->Free();
  f->Free();
  Glyvane = saved;
}

// ---- Text with the real rasteriser

class Text : public QuickFontEnv {
 protected:
  void SetUp() override {
    ASSERT_NE(Glyvane.AcquireFont, nullptr) << "the font rasteriser did not load";
    D = TDIB::CreateSize(200, 60, 32, true);
    Clear();
    F = TQuickFont::Create();
    F->SetName("P_Normal");
  }
  void TearDown() override {
    F->Free();
    D->Free();
  }
  void Clear() { D->FillRectAlpha(D->GetBounds(), 0, 256); }
  // Reads the surface memory directly, so X and Y must lie within the surface.
  TPixelARGB At(int X, int Y) const { return *reinterpret_cast<const TPixelARGB*>(D->PixelAddr(X, Y)); }
  // The inked pixels' bounds; right and bottom exclusive; empty when none.
  RECT Ink() const {
    // Starts inverted, so the first inked pixel sets all four edges: a lone pixel at (5, 7) gives
    // {5, 7, 6, 8}. With no ink the left edge stays at 200 and the right at 0, hence the left <
    // right tests below.
    RECT r{D->Width, D->Height, 0, 0};
    for (int y = 0; y < D->Height; ++y)
      for (int x = 0; x < D->Width; ++x)
        if (At(x, y))
          r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y),
          r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
    return r;
  }
  // Clears first so that Ink sees this text alone, and draws with a copy of the box because
  // DrawText writes its result back into it.
  RECT Draw(const UnicodeString& S, const TQFBox& Box, std::uint32_t Flags) {
    Clear();
    TQFBox b = Box;
    D->DrawText(F, S, b, Flags, 0xFFFFFFFF, 256);
    return Ink();
  }
  TDIB* D = nullptr;
  TQuickFont* F = nullptr;
};

TEST_F(Text, MeasuresScaleWithTheHeight) {
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  F->MeasureText(u"Hello World", w1, h1, 0);
  EXPECT_GT(w1, 40);
  EXPECT_GE(h1, 11);
  EXPECT_LE(h1, 20);
  F->SetHeight(22);
  F->MeasureText(u"Hello World", w2, h2, 0);
  // Doubling the height from 11 to 22 should double the measures. The tolerance leaves room for
  // rounding up to whole pixels, which weighs most on the small line height.
  EXPECT_NEAR(static_cast<double>(w2) / w1, 2.0, 0.25);
  EXPECT_NEAR(static_cast<double>(h2) / h1, 2.0, 0.25);
  int ws = 0, hs = 0;
  // Measured at the new height of 22, so the shorter text is compared with w2 and not with w1.
  F->MeasureText(u"Hello", ws, hs, 0);
  EXPECT_LT(ws, w2);
}

TEST_F(Text, InkStaysInsideTheMeasuredBox) {
  // The ink box the rasteriser reports holds every drawn pixel.
  TQFBox ink{10, 10, 190, 50};
  D->DrawText(F, u"Quickly jumping", ink, QF_LayoutInk | QF_MeasureOnlyFlag, 0xFFFFFFFF, 256);
  const RECT drawn = Draw(u"Quickly jumping", TQFBox{10, 10, 190, 50}, 0);
  // Needed before the edge checks: an empty result of {200, 60, 0, 0} would satisfy every one of
  // them.
  ASSERT_LT(drawn.left, drawn.right) << "nothing drawn";
  // The reported edges are fractional while pixels are whole, so the lower edges round down and
  // the upper ones up; an ink left of 10.4 may still touch pixel 10.
  EXPECT_GE(drawn.left, std::floor(ink.Left));
  EXPECT_GE(drawn.top, std::floor(ink.Top));
  EXPECT_LE(drawn.right, std::ceil(ink.Right));
  EXPECT_LE(drawn.bottom, std::ceil(ink.Bottom));
  EXPECT_GE(drawn.left, 10);
  EXPECT_GE(drawn.top, 10);
}

TEST_F(Text, AlignmentPlacesTheLine) {
  const TQFBox box{10, 10, 190, 50};
  const RECT left = Draw(u"Align", box, QF_Left);
  const RECT right = Draw(u"Align", box, QF_Right);
  const RECT centre = Draw(u"Align", box, QF_Center | QF_VCenter);
  EXPECT_LE(left.left, 12);
  EXPECT_GE(right.right, 187);
  EXPECT_LE(right.right, 190);
  // The box centre is (10 + 190) / 2 = 100 across and (10 + 50) / 2 = 30 down. The vertical
  // tolerance is wider because the line is centred, not the ink of these particular letters.
  EXPECT_NEAR((centre.left + centre.right) / 2.0, 100, 2);
  EXPECT_NEAR((centre.top + centre.bottom) / 2.0, 30, 3);
  EXPECT_NEAR(right.right - right.left, left.right - left.left, 1);  // sub-pixel placement
}

TEST_F(Text, EllipsisAndWrappingKeepToTheBox) {
  const UnicodeString longText = u"A caption far too long for its narrow box";
  int full = 0, h = 0;
  F->MeasureText(longText, full, h, 0);
  const TQFBox narrow{10, 5, 90, 25};
  const RECT plain = Draw(longText, narrow, 0);
  EXPECT_GT(plain.right, 92);  // runs over without an ellipsis
  // The cut line may pass the edge at 90 by one pixel, and it must reach beyond 70, so dropping
  // far too much of the text fails as well.
  const RECT cut = Draw(longText, narrow, QF_EndEllipsis);
  EXPECT_LE(cut.right, 91);
  EXPECT_GT(cut.right, 70);
  // Word wrap: laid out in several lines no wider than the box.
  TQFBox wrapped{10, 5, 90, 60};
  D->DrawText(F, longText, wrapped, QF_WordWrap | QF_LayoutLogical | QF_MeasureOnlyFlag, 0xFFFFFFFF, 256);
  EXPECT_LE(wrapped.Right - wrapped.Left, 80.5);
  // More than two and a half line heights can only come from at least three lines. The check on
  // full below confirms that the text really is wider than the 80-pixel box.
  EXPECT_GE(wrapped.Bottom - wrapped.Top, 2.5 * F->GetLineHeight());
  EXPECT_GT(full, 80);
}

TEST_F(Text, AmpersandPrefixUnderlinesUnlessLiteral) {
  int file = 0, prefixed = 0, literal = 0, doubled = 0, amp = 0, h = 0;
  F->MeasureText(u"File", file, h, 0);
  F->MeasureText(u"&File", prefixed, h, 0);
  F->MeasureText(u"&File", literal, h, QF_NoPrefix);
  F->MeasureText(u"a&&b", doubled, h, 0);
  F->MeasureText(u"a&b", amp, h, QF_NoPrefix);
  EXPECT_EQ(prefixed, file);
  EXPECT_GT(literal, file);
  // A doubled ampersand stands for one literal character, so "a&&b" with prefixes measures the
  // same as "a&b" without them.
  EXPECT_EQ(doubled, amp);
  const TQFBox box{10, 10, 190, 50};
  const RECT plainInk = Draw(u"File", box, 0);
  const RECT underlined = Draw(u"&File", box, 0);
  EXPECT_GT(underlined.bottom, plainInk.bottom);  // the underline below the baseline
}

TEST_F(Text, GlyphFontDrawsItsCodes) {
  F->SetName("P_JQGlyphs");
  // Each code is drawn alone and must leave ink within the box's sides; the ASCII letters and the
  // private-use code go through the same checks.
  for (char16_t code : {u'a', u'b', u'm', u'r', char16_t(0xF401)}) {
    const RECT ink = Draw(UnicodeString(1, code), TQFBox{20, 10, 60, 50}, QF_Center | QF_VCenter);
    EXPECT_LT(ink.left, ink.right) << "glyph " << int(code);
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.right, 60);
  }
  // Marker characters of the editor never draw.
  const RECT none = Draw(UnicodeString(1, char16_t(0xE5A0)), TQFBox{20, 10, 60, 50}, 0);
  EXPECT_GE(none.left, none.right);
}

// A sheet of text, shapes and glyphs for a person to look at.
TEST_F(Text, WritesAReviewSheet) {
  TDIB* s = TDIB::CreateSize(640, 420, 32, true);
  s->FillRectAlpha(s->GetBounds(), 0xFFF4F1EA, 256);
  const TPixelARGB ink = 0xFF20242C;
  double y = 8;
  for (const char* preset : {"P_Small", "P_SmallBold", "P_Tiny", "P_Normal", "P_NormalLight", "P_NormalBold", "P_Large",
                             "P_LargeBold", "P_TitleBar", "P_DigitWheel", "P_Monospaced"}) {
    F->SetName(preset);
    TQFBox b{10, y, 300, y + 30};
    s->DrawText(F, zt::platform::Cp1252ToUtf16(preset) + u": The quick brown fox 0123", b, QF_NoPrefix, ink, 256);
    // The step follows each preset's own line height, so large and small presets do not overlap.
    y += F->GetLineHeight() + 4;
  }
  F->SetName("P_Normal");
  TQFBox b{10, y + 4, 200, y + 24};
  s->FillRectAlpha(RECT{10, static_cast<int>(y) + 4, 200, static_cast<int>(y) + 24}, 0xFFDDE3EE, 256);
  s->DrawText(F, u"End ellipsis: a caption far too long for its box", b, QF_NoPrefix | QF_EndEllipsis | QF_VCenter, ink,
              272);
  y += 28;
  b = TQFBox{10, y, 200, y + 20};
  s->FillRectAlpha(RECT{10, static_cast<int>(y), 200, static_cast<int>(y) + 20}, 0xFFDDE3EE, 256);
  s->DrawText(F, u"Middle ellipsis: a/very/long/path/to/a/bank.dls", b,
              QF_NoPrefix | QF_MidEllipsis | QF_VCenter | QF_Center, ink, 272);
  y += 24;
  b = TQFBox{10, y, 200, y + 60};
  s->FillRectAlpha(RECT{10, static_cast<int>(y), 200, static_cast<int>(y) + 60}, 0xFFDDE3EE, 256);
  s->DrawText(F, u"Word wrapping keeps every line of this paragraph inside its box.", b, QF_NoPrefix | QF_WordWrap, ink,
              272);
  y += 64;
  b = TQFBox{10, y, 300, y + 20};
  s->DrawText(F, u"&File  &Edit  &&Literal", b, 0, ink, 272);

  F->SetName("P_JQGlyphs");
  // Comes after SetName, because choosing a preset brings in the preset's own height and would
  // undo it.
  F->SetHeight(24);
  const char16_t glyphs[] = u"abcdjlmnoqr\uF05B\uF400\uF401\uF402\uF403\uF4EF";
  for (int i = 0; glyphs[i]; ++i) {
    // Nine cells to a row, 32 pixels apart, starting at (330, 10). Glyph 10 goes to column 1 of
    // row 1, with its corner at (362, 42). The 17 glyphs fill two rows and end above the shapes
    // that start near y = 100.
    TQFBox g{330.0 + (i % 9) * 32, 10.0 + (i / 9) * 32, 362.0 + (i % 9) * 32, 42.0 + (i / 9) * 32};
    s->FrameRectAlpha(RECT{static_cast<int>(g.Left), static_cast<int>(g.Top), static_cast<int>(g.Right),
                           static_cast<int>(g.Bottom)},
                      0xFFC8CCD4, 256, 1);
    s->DrawText(F, UnicodeString(1, glyphs[i]), g, QF_NoPrefix | QF_VCenter | QF_Center, ink, 256);
  }

  const TPixelARGB blue = 0xFF3060C0, red = 0xFFC03030;
  s->DrawLineAA(340, 100, 460, 130, 1, ink, 0, 1);
  s->DrawLineAA(340, 115, 460, 160, 2.5f, blue, AALineTrim(128, 255), 1);
  s->FillCircleAA(500, 120, 0, 18, blue, 1);
  s->FillCircleAA(560, 120, 12, 18, red, 1);
  s->FillCircleLCD(610, 120, 0, 10, ink, 1);
  s->DrawArcAA(370, 210, 20, 30, blue, 1, 8, 0, 0, 0, 0, 0);
  s->DrawArcAA(450, 210, 0, 30, red, 1, 0, AAArc_AxisAngle | AAArc_Radial, 0, 0.4f, 0.6f, 0);
  s->DrawGlowAA(530, 210, 8, 34, 0xFFFFC040, 1, 4);
  s->DrawGlowEllipse(600, 210, 16, 2, blue, 1, 2);
  s->DrawSoftDisc(370, 300, 8, 28, ink, 1, false);
  s->FillRectAA(420.5f, 280.25f, 470.75f, 320.5f, red, 256, 0);
  s->FillRoundRect(RECT{490, 280, 560, 320}, 10, blue, 256, true, true, false, true);
  s->FillRoundRectGradient(RECT{340, 340, 460, 400}, 12, 0xFF90B0E0, 0xFF203060, 256, true, true, true, true);
  s->FrameRoundRect(RECT{480, 340, 620, 400}, 14, 3, ink, 256, true, false, true, true);

  const std::string path = (BinDir() / "text_sheet.png").string();
  // The test checks only that the file was written; how the shapes and text look is left to the
  // person who opens it. The stride is passed along so that rows are read at the surface's own
  // spacing.
  EXPECT_TRUE(zt::platform::WritePng(path, reinterpret_cast<const std::uint32_t*>(s->ScanLine(0)), s->Width, s->Height,
                                     s->Stride));
  s->Free();
}

}  // namespace
