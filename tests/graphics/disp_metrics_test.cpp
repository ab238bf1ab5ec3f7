// Display metrics: quantised and true scales, line widths, the Scale
// rounding, and the start-up from the monitor and the shared General
// settings (each setting, missing and malformed values, the desktop clip).
#include "graphics/disp_metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "graphics/anim_timer.h"
#include "graphics/dib.h"
#include "graphics/gui_settings.h"
#include "runtime/dsp_ipp.h"
#include "support/test_support.h"
#include "support/vector_recorder.h"
#include "win/dwm.h"
#include "win/registry.h"
#include "win/sysparams.h"
#include "win/windowing.h"

namespace {

// Keeps the globals a metrics object writes.
class DispMetrics : public ::testing::Test {
 protected:
  // Each test starts with PPIFlags at 1, where the line factor follows the full scale. The drag
  // threshold is saved as well because setting a PPI writes that global.
  void SetUp() override {
    FFlags = PPIFlags;
    FDrag = DragThreshold;
    PPIFlags = 1;
  }
  void TearDown() override {
    PPIFlags = FFlags;
    DragThreshold = FDrag;
  }
  int FFlags = 1, FDrag = 2;
};

// The expected steps are 24 apart up to 192 and 48 apart above it, from 96 to 384. A midpoint goes
// to the even multiple: 108 / 24 = 4.5 gives 4 x 24 = 96, while 132 / 24 = 5.5 gives 6 x 24 = 144.
// Above 192 the same rule sends 216 (4.5 x 48) to 192 and 264 (5.5 x 48) to 288.
TEST_F(DispMetrics, PPIIsClampedAndQuantisedWithTiesToTheEvenStep) {
  // clang-format off
  const std::pair<int, int> cases[] = {
      {0, 96},    {96, 96},   {108, 96},  {109, 120}, {120, 120}, {131, 120}, {132, 144}, {144, 144},
      {156, 144}, {157, 168}, {179, 168}, {180, 192}, {192, 192}, {216, 192}, {217, 240}, {263, 240},
      {264, 288}, {312, 288}, {313, 336}, {359, 336}, {360, 384}, {500, 384}};
  TDispMetrics m;
  for (auto [in, out] : cases) {
    // The second argument is the true PPI. 500 lies above the highest step of 384, so a clamp or
    // rounding applied to it by mistake would show.
    m.SetPPI(in, 500);
    EXPECT_EQ(m.FPPI, out) << in;
    EXPECT_FLOAT_EQ(m.FScale, out / 96.0f) << in;
    EXPECT_FLOAT_EQ(m.FInvScale, 96.0f / out) << in;
    EXPECT_EQ(m.FTruePPI, 500) << "the true PPI is kept as given";
  }
}

// With flag 1 the line factor is the scale itself and the half factor is half of it, at least 1;
// both widths are those factors rounded down. At 336 PPI the factor is 3.5, so the line is 3 wide
// and the thin line floor(1.75) = 1. With flag 0 the factor starts from half the scale: 384 PPI
// gives 2 and a thin line of 1. The whole-number scale ignores the flags.
TEST_F(DispMetrics, LineWidthsFollowTheScaleAndThePPIFlags) {
  struct Case {
    int PPI, Flags, Line, Thin, IntScale;
    float Factor, Half;
  } cases[] = {
      {96, 1, 1, 1, 1, 1.0f, 1.0f},   {120, 1, 1, 1, 1, 1.25f, 1.0f}, {144, 1, 1, 1, 1, 1.5f, 1.0f},
      {168, 1, 1, 1, 1, 1.75f, 1.0f}, {192, 1, 2, 1, 2, 2.0f, 1.0f},  {240, 1, 2, 1, 2, 2.5f, 1.25f},
      {288, 1, 3, 1, 3, 3.0f, 1.5f},  {336, 1, 3, 1, 3, 3.5f, 1.75f}, {384, 1, 4, 2, 4, 4.0f, 2.0f},
      // Half the scale, at least 1.
      {144, 0, 1, 1, 1, 1.0f, 1.0f},  {192, 0, 1, 1, 2, 1.0f, 1.0f},  {384, 0, 2, 1, 4, 2.0f, 1.0f},
  };
  // clang-format on
  TDispMetrics m;
  for (const Case& c : cases) {
    // The flags go in before SetPPIAll, which works out the line fields from them; changing
    // PPIFlags afterwards would leave those fields as they were.
    PPIFlags = c.Flags;
    m.SetPPIAll(c.PPI);
    EXPECT_EQ(m.FLineWidth, c.Line) << c.PPI << " flags " << c.Flags;
    EXPECT_EQ(m.FThinLineWidth, c.Thin) << c.PPI << " flags " << c.Flags;
    EXPECT_EQ(m.FIntScale, c.IntScale) << c.PPI;
    EXPECT_FLOAT_EQ(m.FLineFactor, c.Factor) << c.PPI << " flags " << c.Flags;
    EXPECT_FLOAT_EQ(m.FHalfLineFactor, c.Half) << c.PPI << " flags " << c.Flags;
    EXPECT_FLOAT_EQ(m.FLineWidthSingle, static_cast<float>(c.Line));
  }
}

// Only the quantised PPI has a floor of 96. The true PPI is taken as 0, so the true scale is 0 and
// the drag threshold, 2 units on the true scale, becomes 0 too.
TEST_F(DispMetrics, ZeroPPIGivesTheBaseScaleAndAZeroTrueScale) {
  TDispMetrics m;
  m.SetPPI(0, 0);
  EXPECT_EQ(m.FPPI, 96);
  EXPECT_EQ(m.FScale, 1.0f);
  EXPECT_EQ(m.FTrueScale, 0.0f);
  EXPECT_EQ(m.FLineWidth, 1);
  EXPECT_EQ(m.FThinLineWidth, 1);
  EXPECT_EQ(m.FIntScale, 1);
  EXPECT_EQ(DragThreshold, 0);
}

// Scale rounds the product down; TrueScale does the same on the true scale,
// which also gives the drag threshold.
TEST_F(DispMetrics, ScaleTablesAtTheCommonDensities) {
  // 2.5 and -1.5 tell rounding down from the other ways: at 144 PPI, -1.5 x 1.5 = -2.25 must give
  // -3, where cutting off the fraction would give -2.
  const float xs[] = {1, 2, 2.5f, 3, 10, 16, -1.5f};
  struct Case {
    int PPI;
    int Scaled[7];
    int Drag;
  } cases[] = {
      {96, {1, 2, 2, 3, 10, 16, -2}, 2},
      {120, {1, 2, 3, 3, 12, 20, -2}, 2},
      {144, {1, 3, 3, 4, 15, 24, -3}, 3},
      {192, {2, 4, 5, 6, 20, 32, -3}, 4},
  };
  TDispMetrics m;
  for (const Case& c : cases) {
    m.SetPPIAll(c.PPI);
    // The threshold is 2 on the true scale, rounded down: 2 x 1.25 = 2.5 stays 2 at 120 PPI, and 2
    // x 1.5 = 3 at 144.
    EXPECT_EQ(DragThreshold, c.Drag) << c.PPI;
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(m.Scale(xs[i]), c.Scaled[i]) << xs[i] << " at " << c.PPI;
      EXPECT_EQ(m.TrueScale(xs[i]), c.Scaled[i]) << xs[i] << " at true " << c.PPI;
      // ScaleF keeps the fraction, so Unscale can return the input; after Scale the part rounded
      // away would be lost.
      EXPECT_FLOAT_EQ(m.Unscale(m.ScaleF(xs[i])), xs[i]);
    }
  }
  // The true scale is not quantised: 110 PPI scales by 110/96 where the
  // quantised scale stays at 1.
  m.SetPPI(110, 110);
  // 110 / 24 = 4.58 goes to the nearest step, 5 x 24 = 120, so Scale(96) gives 120, while the true
  // scale gives 96 x 110 / 96 = 110.
  EXPECT_EQ(m.FPPI, 120);
  EXPECT_EQ(m.TrueScale(96), 110);
  EXPECT_EQ(m.Scale(96), 120);
}

// ---- Start-up from the monitor and the General settings ----

using Setting = std::pair<std::u16string, std::u16string>;

// The metrics objects and the settings are globals filled by InitDispMetrics, so a test first
// arranges the registry and the monitor and then restarts them: through Start, or through Restart
// when it has written the registry by hand.
class DisplaySettings : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldRegistry = zt::platform::RegistryFile();
    zt::platform::UseRegistryFile("");
  }
  // The surroundings are put back before Restart because InitDispMetrics reads them; restarting
  // first would leave this test's densities in the global metrics for the tests that follow.
  void TearDown() override {
    zt::platform::UseRegistryFile(FOldRegistry);
    zt::platform::SetMonitors(nullptr);
    zt::platform::SetMonitorRawDpi(96);
    zt::platform::SetScreenSize(1920, 1080);
    Restart();
  }

  // DoneDispMetrics may find nothing to release here: some tests stop the metrics themselves
  // before TearDown restarts them, so it has to bear a second call.
  static void Restart() {
    DoneDispMetrics();
    InitDispMetrics();
  }

  // Starts the metrics again on a monitor of this logical and raw density,
  // with these General settings (strings, as an INI-style writer stores them).
  static void Start(const std::vector<Setting>& Settings, UINT Logical = 96, UINT Raw = 96) {
    // The registry is switched first on each call, so that a value written by an earlier Start in
    // the same test does not reach this one.
    zt::platform::UseRegistryFile("");
    if (!Settings.empty()) {
      HKEY key = nullptr;
      // A failed ASSERT leaves only this function, not the test that called it.
      ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kGeneralSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr),
                ERROR_SUCCESS);
      // The size is in bytes and takes in the closing zero: the text 144 is stored as (3 + 1) x 2
      // = 8 bytes.
      for (const auto& [name, value] : Settings)
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
      RegCloseKey(key);
    }
    const std::vector<zt::platform::MonitorSetup> monitors{{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, Logical}};
    zt::platform::SetMonitors(&monitors);
    zt::platform::SetMonitorRawDpi(Raw);
    Restart();
  }

  std::string FOldRegistry;
};

TEST_F(DisplaySettings, WithoutSettingsEveryDomainFollowsTheScreen) {
  struct Case {
    UINT PPI;
    int Rounded, Drag;
  } cases[] = {{96, 96, 2}, {120, 96, 2}, {144, 192, 3}, {192, 192, 4}};
  for (const Case& c : cases) {
    Start({}, c.PPI, c.PPI);
    EXPECT_EQ(MainDispMetrics->FPPI, static_cast<int>(c.PPI));
    EXPECT_EQ(PopupDispMetrics->FPPI, static_cast<int>(c.PPI));
    EXPECT_EQ(ToolbarDispMetrics->FPPI, static_cast<int>(c.PPI));
    EXPECT_EQ(RoundedDispMetrics->FPPI, c.Rounded) << c.PPI;
    EXPECT_EQ(MainDispMetrics->FTruePPI, static_cast<int>(c.PPI));
    EXPECT_EQ(DefaultDispMetrics->FPPI, 96);
    EXPECT_EQ(DragThreshold, c.Drag) << c.PPI;
    EXPECT_EQ(RawMonitorPPI, static_cast<int>(c.PPI));
    // Even 192 lies under the limit for a desktop 1080 high, 1080 * 96 div 512 = 202, so nothing
    // is clipped and no notice appears.
    EXPECT_TRUE(ScalingNotice.empty());
  }
}

// The true density of the main display reaches the surfaces: a renderer made
// on a 192-PPI display flattens its curves for it, one made at 96 PPI keeps
// the renderer's own detail.
zt::test::TVectorRecorder gRecorder;
// Each call clears the one recorder, so the texts read after a surface gets its renderer hold that
// surface's calls alone. The pointer is to a global object, which the caller must not free.
IVectorRenderer* RecordingFactory(void*) {
  gRecorder = zt::test::TVectorRecorder();
  return &gRecorder;
}

// Two thirds of the true PPI is the detail PPI, and a scale is set only when that is above 96. The
// expected values equal 192 divided by it: 192 / 128 = 1.5, and 288 x 2/3 = 192 gives 192 / 192 =
// 1.
TEST_F(DisplaySettings, TheMainTruePPIGivesTheRendererItsDetailScale) {
  const TAggCreateInstance saved = AggCreateInstance;
  AggCreateInstance = &RecordingFactory;
  struct Case {
    UINT Logical, Raw;
    std::vector<Setting> Settings;
    int TruePPI;
    const char* Detail;  // null: none is set
    // clang-format off
  } cases[] = {
      {192, 192, {}, 192, "SetDetailScale(1.5)"},                  // 192 x 2/3 = 128 PPI of detail
      {96, 192, {}, 192, "SetDetailScale(1.5)"},                   // the raw density, not the logical one
      {96, 96, {{u"True PPI", u"288"}}, 288, "SetDetailScale(1)"},  // the setting
      {144, 144, {}, 144, nullptr},                                // 144 x 2/3 = 96: not above
  };
  // clang-format on
  for (const Case& c : cases) {
    // Start comes before CreateSize because the surface's renderer takes its detail from the true
    // PPI that the start sets.
    Start(c.Settings, c.Logical, c.Raw);
    EXPECT_EQ(DIBTruePPI, c.TruePPI) << c.Logical << "/" << c.Raw;
    TDIB* d = TDIB::CreateSize(4, 4, 32, true);
    ASSERT_EQ(d->GetRenderer(), &gRecorder);
    const auto texts = gRecorder.Texts();
    const auto detail = std::find_if(texts.begin(), texts.end(),
                                     [](const std::string& t) { return t.rfind("SetDetailScale", 0) == 0; });
    if (c.Detail) {
      EXPECT_EQ(detail, texts.begin()) << "set before anything is drawn";
      // With no recorded calls begin equals end and the check above would pass; the empty string
      // makes this one fail then, and keeps end from being dereferenced.
      EXPECT_EQ(detail != texts.end() ? *detail : "", c.Detail) << c.TruePPI;
    } else {
      EXPECT_EQ(detail, texts.end()) << c.TruePPI;
    }
    d->Renderer = nullptr;  // the recorder is not the surface's to free
    d->Free();
  }
  AggCreateInstance = saved;
  DoneDispMetrics();
  EXPECT_EQ(DIBTruePPI, 96) << "without metrics the surfaces fall back to 96";
}

// A domain without a value of its own follows Main PPI, and Main follows the screen. The rounded
// domain then rounds for itself: 144 gives 192, and 300 / 96 = 3.125 gives 288.
TEST_F(DisplaySettings, EachSettingReachesItsDomainOrSetter) {
  Start({{u"Main PPI", u"144"}});
  EXPECT_EQ(MainDispMetrics->FPPI, 144);
  EXPECT_EQ(PopupDispMetrics->FPPI, 144);
  EXPECT_EQ(ToolbarDispMetrics->FPPI, 144);
  EXPECT_EQ(RoundedDispMetrics->FPPI, 192);
  EXPECT_EQ(MainDispMetrics->FTruePPI, 96) << "the raw monitor density is the true PPI";

  Start({{u"Popups PPI", u"192"}, {u"Toolbars PPI", u"120"}, {u"Rounded PPI", u"300"}, {u"True PPI", u"200"}});
  EXPECT_EQ(MainDispMetrics->FPPI, 96);
  EXPECT_EQ(PopupDispMetrics->FPPI, 192);
  EXPECT_EQ(ToolbarDispMetrics->FPPI, 120);
  EXPECT_EQ(RoundedDispMetrics->FPPI, 288);
  // True PPI overrides the monitor's raw 96 in these four domains, and the drag threshold follows
  // it: 2 x 200 / 96 = 4.17 gives 4.
  for (TDispMetrics* m : {MainDispMetrics, PopupDispMetrics, ToolbarDispMetrics, RoundedDispMetrics})
    EXPECT_EQ(m->FTruePPI, 200);
  EXPECT_EQ(DragThreshold, 4);

  // At scale 2 the flags decide the width: flag 0 halves the factor to 1. The next start has no
  // flags value and must go back to flag 1 and a width of 2.
  Start({{u"Main PPI", u"192"}, {u"PPI flags", u"0"}});
  EXPECT_EQ(MainDispMetrics->FLineWidth, 1);
  Start({{u"Main PPI", u"192"}});
  EXPECT_EQ(MainDispMetrics->FLineWidth, 2);
  EXPECT_EQ(PPIFlags, 1);

  Start({{u"Cursors PPI", u"192"},
         {u"Fancy animations", u"3"},
         {u"Smoothing factor", u"0"},
         {u"Menu transparency", u"0"},
         {u"Input device type", u"2"}});
  EXPECT_EQ(CursorsPPISetting, 192);
  EXPECT_EQ(AnimationLevel, 3);
  EXPECT_EQ(SmoothingFactor, 0);
  EXPECT_EQ(SmoothingCoefficient, 1.0f);
  EXPECT_FALSE(MenuTransparency);
  EXPECT_EQ(InputDeviceType, 2);

  // Back to the defaults when the values go.
  Start({});
  EXPECT_EQ(AnimationLevel, 2);
  EXPECT_EQ(SmoothingFactor, 128);
  EXPECT_TRUE(MenuTransparency);
  EXPECT_EQ(InputDeviceType, 0);
  EXPECT_EQ(CursorsPPISetting, 0);
}

// A value counts only if the whole string is a signed decimal that fits 32 bits; otherwise the
// setting takes its default. 2147483648 is one above the largest such number, and a reader that
// stopped at the first bad character would take 12 from 12x.
TEST_F(DisplaySettings, MissingAndMalformedValuesGiveTheDefaults) {
  for (const char16_t* bad :
       {u"", u"abc", u"12x", u" 144", u"144 ", u"0x90", u"$90", u"1.5", u"99999999999", u"+", u"-", u"2147483648"}) {
    // The four settings have different defaults (96, 2, 128 and 1), so a common fallback such as 0
    // could not pass for them all.
    Start({{u"Main PPI", bad}, {u"Fancy animations", bad}, {u"Smoothing factor", bad}, {u"PPI flags", bad}});
    const std::string text = zt::test::U8(bad);
    EXPECT_EQ(MainDispMetrics->FPPI, 96) << '"' << text << '"';
    EXPECT_EQ(AnimationLevel, 2) << '"' << text << '"';
    EXPECT_EQ(SmoothingFactor, 128) << '"' << text << '"';
    EXPECT_EQ(PPIFlags, 1) << '"' << text << '"';
  }
  // Signed decimals are numbers.
  Start({{u"Fancy animations", u"+3"}, {u"Smoothing factor", u"-2147483648"}});
  EXPECT_EQ(AnimationLevel, 3);
  // The literal 2147483648 does not fit an int, so the lowest value is written as a difference.
  EXPECT_EQ(SmoothingFactor, -2147483647 - 1);

  // A value of another type than a string is not read.
  Start({});
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kGeneralSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const DWORD ppi = 192;
  RegSetValueExW(key, u"Main PPI", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ppi), sizeof ppi);
  RegCloseKey(key);
  // Restart rather than Start, which would switch the registry file again before the value is
  // read.
  Restart();
  EXPECT_EQ(MainDispMetrics->FPPI, 96);
  // 7 is neither the stored 192 nor a default seen above, so getting it back shows that the
  // caller's own default is returned.
  EXPECT_EQ(ReadGeneralInteger(u"Main PPI", 7), 7);
}

// The limit of 202 goes down to the step 192, so main at 288 and popups at 240 both end there,
// while toolbars at 144 lie below it and stay.
TEST_F(DisplaySettings, TheDesktopHeightLimitsTheScaleButNotTheRoundedDomain) {
  zt::platform::SetScreenSize(1920, 1080);
  Start({{u"Main PPI", u"288"}, {u"Popups PPI", u"240"}, {u"Toolbars PPI", u"144"}, {u"Rounded PPI", u"300"}});
  EXPECT_EQ(MainDispMetrics->FPPI, 192);  // 1080 * 96 div 512 = 202
  EXPECT_EQ(PopupDispMetrics->FPPI, 192);
  EXPECT_EQ(ToolbarDispMetrics->FPPI, 144);
  EXPECT_EQ(RoundedDispMetrics->FPPI, 288);
  EXPECT_EQ(ScalingNotice, u"The GUI scaling factor has been clipped for safety on this desktop.");
  // The notice goes with the metrics, so it does not outlive them into a later start.
  DoneDispMetrics();
  EXPECT_TRUE(ScalingNotice.empty());
  EXPECT_EQ(MainDispMetrics, nullptr);
}

// A raw density is held between 96 and 400, but 0 stays 0 and counts as none: the true PPI is then
// the main PPI of 144. A raw 50 becomes 96 and is used, although the main PPI is higher.
TEST_F(DisplaySettings, RawMonitorDensityIsBoundedAndFallsBackToMain) {
  struct Case {
    UINT Raw;
    int RawPPI, TruePPI;
  } cases[] = {{0, 0, 144}, {50, 96, 96}, {110, 110, 110}, {500, 400, 400}};
  for (const Case& c : cases) {
    Start({{u"Main PPI", u"144"}}, 96, c.Raw);
    EXPECT_EQ(RawMonitorPPI, c.RawPPI) << c.Raw;
    EXPECT_EQ(MainDispMetrics->FTruePPI, c.TruePPI) << c.Raw;
  }
}

}  // namespace
