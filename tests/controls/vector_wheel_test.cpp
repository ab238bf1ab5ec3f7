// The vector knob: its ruler and pause points, the geometry that input and
// painting share (centre, radius, the measured outside rect), the colour
// derivations, the input overrides, and painted pixels where they prove a
// layer: the pointer's angle, the gear's teeth, the gauge filled to the value.
#include "controls/vector_wheel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/gui_settings.h"
#include "knob_styles.h"
#include "vcl/menus.h"
#include "wheel_fixture.h"

namespace {

using namespace zt::test;

constexpr TPixelARGB kMagenta = 0xFFFF00FF;

// A knob of W x H without parent, painted alone onto a surface of Background.
class Knob : public ::testing::Test {
 protected:
  void SetUp() override { InitForms(); }
  void TearDown() override {
    for (TDIB* d : FSurfaces) d->Free();
    for (TVectorWheel* k : FKnobs) k->Free();
    AnimationLevel = FLevel;
    DoneForms();
  }
  TVectorWheel* Make(int W, int H, const TKnobStyle& Style = {"plain", [](TVectorWheel&) {}}) {
    TVectorWheel* k = MakeKnob(Style, W, DefaultDispMetrics);
    k->SetBounds(0, 0, W, H);
    FKnobs.push_back(k);
    return k;
  }
  TDIB* Paint(TVectorWheel* K, TPixelARGB Background = kMagenta) {
    TDIB* d = MakeSurface(std::max(K->Width(), 1), std::max(K->Height(), 1), Background);
    PaintControlTo(K, d, 0, 0);
    FSurfaces.push_back(d);
    return d;
  }
  // Pins the highlight at full (no animation).
  void Highlight(TVectorWheel* K) {
    AnimationLevel = 0;
    K->SetPressed(true);
  }
  // The pixel nearest to the point at angle A (radians, counter-clockwise,
  // Y up) and radius R about the knob's centre.
  static std::uint32_t PixelAtAngle(const TDIB* D, const TVectorWheel* K, double A, double R) {
    TPointA<double> c{};
    double radius = 0;
    K->GetKnobCenter(c, radius);
    const int x = static_cast<int>(std::nearbyint(c.X + R * std::cos(A)));
    const int y = static_cast<int>(std::nearbyint(c.Y - R * std::sin(A)));
    return PixelAt(D, x, y);
  }
  static int Brightness(std::uint32_t P) { return (Channel(P, 0) + Channel(P, 1) + Channel(P, 2)) / 3; }
  static bool IsBackground(std::uint32_t P) {
    return Channel(P, 2) > 0xC0 && Channel(P, 0) > 0xC0 && Channel(P, 1) < 0x40;
  }
  std::vector<TVectorWheel*> FKnobs;
  std::vector<TDIB*> FSurfaces;
  std::int32_t FLevel = AnimationLevel;
};

TEST_F(Knob, TheRulerHasBigAndSmallStepsAndItsBigStepsBecomePausePoints) {
  TVectorWheel* k = Make(30, 30);
  struct Case {
    int Big, Small;
    std::size_t Steps;
    int BigSteps;
  };
  const Case cases[] = {{8, 4, 33, 9}, {0, 5, 6, 0}, {3, 0, 4, 4}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    k->BuildRuler(c.Big, c.Small, 0);
    ASSERT_EQ(k->Ruler().size(), c.Steps) << c.Big << " x " << c.Small;
    int big = 0;
    for (std::size_t i = 0; i < k->Ruler().size(); ++i) {
      const TRulerStep& s = k->Ruler()[i];
      EXPECT_FLOAT_EQ(s.Position, static_cast<float>(i) / static_cast<float>(c.Steps - 1));
      if (s.Size < 0) ++big;
    }
    EXPECT_EQ(big, c.BigSteps) << c.Big << " x " << c.Small;
  }
  // Shape bit 0: ticks grow along the travel; bit 1: a V.
  k->BuildRuler(1, 2, 1);
  EXPECT_FLOAT_EQ(k->Ruler()[1].Size, 0.55f);
  k->BuildRuler(1, 2, 2);
  EXPECT_FLOAT_EQ(k->Ruler()[1].Size, 0.1f);

  // The inner big steps of 8 x 4 on 0..64 are the pause points; the ends only
  // when endless (where the top end would repeat the bottom one).
  k->SetMax(64);
  k->SetOptions(k->Options() + wwRulerPauses);
  k->SetRulerSteps(0, 8);
  EXPECT_EQ(k->PausePoints(), (std::vector<std::int32_t>{8, 16, 24, 32, 40, 48, 56}));
  // Endless, 0..63 has 64 places: the bottom end is a point, the top one
  // is the same place.
  k->SetMax(63);
  k->SetOptions(k->Options() + wwEndless);
  k->SetRulerSteps(0, 8);
  EXPECT_EQ(k->PausePoints(), (std::vector<std::int32_t>{0, 8, 16, 24, 32, 40, 48, 56}));
  // Every step with wwRulerPauses_Small; an empty ruler leaves none.
  k->SetOptions(TWheelOptions{wwRulerPauses_Small});
  k->SetMax(64);
  k->BuildRuler(2, 2, 0);
  EXPECT_EQ(k->PausePoints(), (std::vector<std::int32_t>{16, 32, 48}));
  k->BuildRuler(0, 0, 0);
  EXPECT_TRUE(k->PausePoints().empty());
}

TEST_F(Knob, TheCentreRadiusAndValueUnderAPointFollowTheKnobsSquare) {
  struct Case {
    int W, H;
    double CX, CY, R;
  };
  const Case cases[] = {
      {30, 30, 14.5, 14.5, 14.5},
      {29, 40, 14, 14, 14},      // taller than wide: the knob sits at the top
      {40, 20, 19.5, 9.5, 9.5},  // wider than tall: centred in the square's row
  };
  for (const Case& c : cases) {
    TVectorWheel* k = Make(c.W, c.H);
    TPointA<double> centre{};
    double r = 0;
    k->GetKnobCenter(centre, r);
    EXPECT_DOUBLE_EQ(centre.X, c.CX) << c.W << "x" << c.H;
    EXPECT_DOUBLE_EQ(centre.Y, c.CY) << c.W << "x" << c.H;
    EXPECT_DOUBLE_EQ(r, c.R) << c.W << "x" << c.H;
    // Straight above the centre is the middle of the default travel; a
    // point in the gap at the bottom takes the nearer end.
    std::int32_t v = -1;
    EXPECT_EQ(k->ValueFromPoint(static_cast<int>(centre.X), 0, v), 1);
    // Half a pixel beside the centre line for an even width.
    EXPECT_NEAR(v, 50, centre.X == std::floor(centre.X) ? 0 : 1) << c.W << "x" << c.H;
    k->ValueFromPoint(static_cast<int>(centre.X) - 2, static_cast<int>(centre.Y + r), v);
    EXPECT_EQ(v, 0);
    k->ValueFromPoint(static_cast<int>(centre.X) + 2, static_cast<int>(centre.Y + r), v);
    EXPECT_EQ(v, 100);
  }
  // No right clicks with wwNoRightClick; a travel of no length gives Min.
  TVectorWheel* k = Make(30, 30);
  std::int32_t v = -1;
  k->SetOptions(k->Options() + wwNoRightClick);
  EXPECT_EQ(k->ValueFromPoint(14, 0, v), 0);
  k->SetOptions(k->Options() - wwNoRightClick);
  k->SetEndAngle(k->StartAngle() + 2 * static_cast<float>(M_PI));
  EXPECT_EQ(k->ValueFromPoint(14, 0, v), 1);
  EXPECT_EQ(v, 0);
}

TEST_F(Knob, ThePreciseHitTestIsTheCircleReachingOutByTheHotSides) {
  TVectorWheel* k = Make(30, 30);
  auto hit = [&](int X, int Y) { return k->Perform(CM_HITTEST, 0, MAKELPARAM(X, Y)); };
  EXPECT_EQ(hit(1, 1), HTCLIENT) << "without PreciseHitTest the rect counts";
  k->SetPreciseHitTest(true);
  EXPECT_EQ(hit(1, 1), 0) << "a corner lets the click through";
  EXPECT_EQ(hit(14, 0), HTCLIENT);
  EXPECT_EQ(hit(29, 14), HTCLIENT);
  k->SetHotSideX(7);
  EXPECT_EQ(hit(-7, 14), HTCLIENT);
  EXPECT_EQ(hit(-9, 14), 0);
}

TEST_F(Knob, TheOutsideRectGrowsByMarksAndShadowsAsMeasured) {
  struct Case {
    const char* Name;
    std::function<void(TVectorWheel&)> Apply;
    RECT Outside;
  };
  const Case cases[] = {
      // Cap 12 with its rim inside; the shadow reaches row Round(15 + 11 x 1.2 + 0.5) = 29.
      {"plain", [](TVectorWheel&) {}, RECT{0, 0, 30, 30}},
      {"cap shadow 0.5", [](TVectorWheel& K) { K.SetCapShadowSize(0.5f); }, RECT{0, 0, 30, 32}},
      // Dots of 1.5 px beyond 2 px: Round(1.5 + 2 + 0.5) = 4 on every side.
      {"pause dots",
       [](TVectorWheel& K) {
         K.SetOptions(K.Options() + wwPause);
         K.SetDefaultValue(50);
       },
       RECT{-4, -4, 34, 34}},
      {"pause ticks",
       [](TVectorWheel& K) {
         K.SetOptions(K.Options() + wwPause);
         K.SetDefaultValue(50);
         K.SetPauseStepStyle(VWPS_Ruler);
       },
       RECT{-6, -6, 36, 36}},
      {"no marks in the ruler",
       [](TVectorWheel& K) {
         K.SetOptions(K.Options() + wwPause);
         K.SetDefaultValue(50);
         K.SetPauseStepStyle(VWPS_InRuler);
       },
       RECT{0, 0, 30, 30}},
      // Gear radius Round(15 x 0.9f) = 13 (single precision), teeth of
      // Round(0.65) = 1: a cog of base 11 whose teeth rise by 2 when
      // highlighted, the base sinking by 1, the rim 1: extent 13; its shadow
      // reaches Round(15 - 13 + 13 x 2.5 + 0.5) = 35.
      {"cog",
       [](TVectorWheel& K) {
         K.SetRailStyle(VWR_None);
         K.SetGearStyle(VWG_Cog);
         K.SetGearShadowSize(0.5f);
       },
       RECT{0, 0, 30, 35}},
  };
  for (const Case& c : cases) {
    TVectorWheel* k = Make(30, 30, {c.Name, c.Apply});
    RECT r{};
    k->GetRect_Outside(r);
    EXPECT_EQ(r, c.Outside) << c.Name;
  }
}

TEST_F(Knob, ColoursDeriveFromTheRailAndTheParent) {
  TVectorWheel* k = Make(30, 30);
  // 0x4D483F less 80/256 of its luminance (21) on each channel.
  EXPECT_EQ(k->GearOutColor(), 0xFF38332Au);
  k->SetColor(0x102030);
  EXPECT_EQ(k->RailColor(), 0x102030);
  EXPECT_EQ(k->GearColor(), static_cast<TColor>(0xFF102030u));
  EXPECT_EQ(k->Color(), 0x102030);
  // The auto rail colour: the parent's darkened by 1/32 of its luminance.
  TWheelRoot* root = TWheelRoot::Create(nullptr);
  root->SetColor(0x91837E);
  k->SetVectorOptions(TVectorWheelOptions{vwAutoRailColor});
  k->SetParent(root);
  k->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  EXPECT_EQ(k->RailColor(), 0x8D7F7A);
  k->SetParent(nullptr);
  root->Free();
}

TEST_F(Knob, ScalingKeepsTheWidthsParity) {
  struct Case {
    int Size, M, D, Scaled;
  };
  const Case cases[] = {{29, 3, 2, 43}, {30, 3, 2, 45 - 1}, {30, 2, 1, 60}, {31, 5, 4, 39}};
  for (const Case& c : cases) {
    TVectorWheel* k = Make(c.Size, c.Size);
    k->SetHotSideX(7);
    k->ChangeScale(c.M, c.D);
    EXPECT_EQ(k->Width(), c.Scaled) << c.Size << " x " << c.M << "/" << c.D;
    EXPECT_EQ(k->Height(), c.Scaled);
    EXPECT_EQ(k->HotSideX(), 7 * c.M / c.D);
    EXPECT_EQ(k->HotRect().left, -k->HotSideX()) << "the hot rect follows the scaled side";
  }
}

TEST_F(Knob, ThePointerPointsAtTheValueAtMinMidAndMax) {
  TVectorWheel* k = Make(30, 30, VolumeKnobStyle());
  const double span = k->Span();
  for (double f : {0.0, 0.5, 1.0}) {
    k->SetValue(static_cast<int>(f * 160));
    TDIB* d = Paint(k);
    const double a = k->StartAngle() - f * span;
    EXPECT_GT(Brightness(PixelAtAngle(d, k, a, 6)), 0xB0) << "on the pointer at " << f;
    EXPECT_LT(Brightness(PixelAtAngle(d, k, a + M_PI / 2, 6)), 0x80) << "beside the pointer at " << f;
    EXPECT_LT(Brightness(PixelAtAngle(d, k, a + M_PI, 6)), 0x80) << "opposite the pointer at " << f;
  }
}

TEST_F(Knob, TheGaugeIsFilledUpToTheValue) {
  // Twice the editor's size: the rim of the cap ends at 26.5, the gauge at 29.
  TVectorWheel* k = Make(60, 60, VolumeKnobStyle());
  k->SetValue(80);  // half of 160
  TDIB* d = Paint(k);
  const double span = k->Span();
  for (double t : {0.05, 0.25, 0.45})
    EXPECT_GT(Brightness(PixelAtAngle(d, k, k->StartAngle() - t * span, 27.8)), 0xC0) << t;
  for (double t : {0.55, 0.75, 0.95})
    EXPECT_LT(Brightness(PixelAtAngle(d, k, k->StartAngle() - t * span, 27.8)), 0x60) << t;
  // Disabled highlighting: the pie shows at alpha 0x60 over the rail.
  k->SetOptions(k->Options() + wwShowDisabled);
  d = Paint(k);
  const int dim = Brightness(PixelAtAngle(d, k, k->StartAngle() - 0.25 * span, 27.8));
  EXPECT_GT(dim, 0x60);
  EXPECT_LT(dim, 0xA0);
}

TEST_F(Knob, AFullCircleGaugeIsADiscAndANarrowTravelSitsOnADarkDisc) {
  TVectorWheel* k = Make(60, 60, VolumeKnobStyle());
  k->SetCapShadowSize(0);  // the cap's shadow would darken the lower half
  const double bottom = 1.5 * M_PI;
  // The default travel leaves the gap at the bottom empty.
  TDIB* d = Paint(k);
  EXPECT_TRUE(IsBackground(PixelAtAngle(d, k, bottom, 27.8)));
  // Start = End: the travel is the whole circle, and at Max the value pie too.
  k->SetEndAngle(k->StartAngle());
  k->SetValue(160);
  d = Paint(k);
  for (int i = 0; i < 8; ++i)
    EXPECT_GT(Brightness(PixelAtAngle(d, k, i * M_PI / 4, 27.8)), 0xC0) << "at " << i << " eighths";
  // A travel of a twentieth of the circle: no outline, a dark disc behind.
  k->SetAngleSpan(0.95f);
  k->SetValue(0);
  d = Paint(k);
  const std::uint32_t p = PixelAtAngle(d, k, bottom, 27.8);
  EXPECT_FALSE(IsBackground(p));
  EXPECT_LT(Brightness(p), 0x50) << "the rail's dark shade";
}

TEST_F(Knob, EveryRandomStylePaintsWithinItsRanges) {
  TVectorWheel* k = Make(30, 30);
  for (int i = 0; i < 60; ++i) {
    k->RandomizeStyle();
    EXPECT_LE(k->PauseStepStyle(), VWPS_Ruler);
    EXPECT_GE(k->RailStyle(), VWR_RulerIn);
    EXPECT_GE(k->CapStyle(), VWC_SoftBump);
    EXPECT_LE(k->CapStyle(), VWC_Flat);
    EXPECT_GE(k->DentCount(), 3);
    EXPECT_LE(k->DentCount(), 12);
    EXPECT_TRUE(k->RailStyle() != VWR_RulerInVedud || k->CapStyle() == VWC_BevelledVedud);
    k->SetValue(i * 65536 / 60);
    if (i % 2) Highlight(k);
    TDIB* d = Paint(k);
    EXPECT_FALSE(IsBackground(PixelAt(d, 15, 15))) << "style " << i << " left the centre empty";
    k->SetPressed(false);
  }
}

TEST_F(Knob, ACogShowsItsTeethOnlyWhenHighlighted) {
  TVectorWheel* k = Make(60, 60, {"cog", [](TVectorWheel& K) {
                                    K.SetRailStyle(VWR_None);
                                    K.SetGearStyle(VWG_Cog);
                                    K.SetDentSize(0.3f);
                                    K.SetCapSize(0.6f);
                                    K.SetGearShadowSize(0);
                                    K.SetPointerStyle(VWP_None);
                                    K.SetGearColor(0x40C040);
                                  }});
  // Rail none: radius Round(30 x 0.9) = 27; teeth d = Round(0.3 x 27 x 0.5) = 4;
  // base Round(27 - 4) - 1 = 22, or 18 under teeth of 8 at full highlight.
  // Runs of the gear's green around a circle (edge pixels keep the state).
  auto teeth = [&](double R) {
    TDIB* d = Paint(k);
    auto green = [](std::uint32_t P) { return Channel(P, 1) > 0x80 && Channel(P, 2) < 0x80; };
    int runs = 0;
    bool on = green(PixelAtAngle(d, k, 0, R));
    for (int i = 1; i <= 720; ++i) {
      const std::uint32_t p = PixelAtAngle(d, k, i * M_PI / 360, R);
      if (!on && green(p)) {
        on = true;
        ++runs;
      } else if (on && IsBackground(p)) {
        on = false;
      }
    }
    return runs;
  };
  EXPECT_EQ(teeth(21), 0) << "at rest a cog is a disc";
  Highlight(k);
  EXPECT_EQ(teeth(23), 7);
  k->SetDentCount(12);
  EXPECT_EQ(teeth(23), 12);
}

TEST_F(Knob, AKnobTallerThanWideSitsAtTheTopAndTinyKnobsPaintNothingWrong) {
  TVectorWheel* k = Make(30, 50);
  TDIB* d = Paint(k);
  EXPECT_FALSE(IsBackground(PixelAt(d, 15, 15)));
  EXPECT_TRUE(IsBackground(PixelAt(d, 15, 40)));

  // A knob of no size, or of one pixel, and a range of one value.
  for (int size : {0, 1, 2}) {
    TVectorWheel* t = Make(size, size, {"all layers", [](TVectorWheel& K) {
                                          K.SetRailStyle(VWR_InterFill);
                                          K.SetGearStyle(VWG_Dented);
                                          K.SetOptions(K.Options() + wwPause);
                                          K.SetDefaultValue(0);
                                          K.SetMax(0);
                                        }});
    RECT r{};
    t->GetRect_Outside(r);
    EXPECT_LE(r.right - r.left, 16) << size;
    EXPECT_EQ(t->DrawPos(), 0.0);
    Paint(t);
    std::int32_t v = -1;
    t->ValueFromPoint(0, 0, v);
    EXPECT_EQ(v, 0);
  }
}

// The knob's input overrides in a window.
class KnobInput : public ValueControlTest {};

TEST_F(KnobInput, ARightClickJumpsToTheValueUnderTheCursorUnlessAMenuOpens) {
  TVectorWheel* k = Add(TVectorWheel::Create(Root), 50, 50, 29, 29);
  k->SetMax(100);
  TEventLog log;
  log.Attach(k);
  MoveTo(At(k, 14, 0));
  Press(zt::testing::Button::Right);
  Release(zt::testing::Button::Right);
  EXPECT_EQ(k->Value(), 50);
  EXPECT_EQ(log.Events, (std::vector<std::string>{"change 50", "release"}));
  EXPECT_EQ(k->PressState(), 0);

  // A popup menu opens instead (the platform's context menu).
  TPopupMenu* menu = TPopupMenu::Create(Root);
  k->SetPopupMenu(menu);
  MoveTo(At(k, 2, 14));
  Press(zt::testing::Button::Right);
  Release(zt::testing::Button::Right);
  EXPECT_EQ(k->Value(), 50);
  k->SetPopupMenu(nullptr);

  // The zones of the knob's square repeat with wwIncMode: 4 px deep bands
  // of a 29 px knob step by their depth.
  k->SetOptions(k->Options() + wwIncMode);
  EXPECT_EQ(k->GetIncModeStep(1), 3);
  EXPECT_EQ(k->GetIncModeStep(8), 0);
  EXPECT_EQ(k->GetIncModeStep(15), 0);
  EXPECT_EQ(k->GetIncModeStep(27), -3);
}

}  // namespace
