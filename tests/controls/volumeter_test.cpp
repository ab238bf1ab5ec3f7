// The level meter: lengths with snap, one repaint per changed length, the
// decay the plug-in drives on the animation timer, and the glyph strip.
#include "controls/volumeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wheel_fixture.h"

namespace {

using namespace zt::test;

class Meter : public ValueControlTest {
 protected:
  void SetUp() override {
    ValueControlTest::SetUp();
    // A channel strip's meter of the editor.
    M = Add(TWAVVolumeter::Create(Root), 20, 20, 14, 17);
    M->SetStereo(false);
    M->SetSnap(1);
    M->SetMax(104);
    Settle(Root->Handle());
  }
  bool Repainted() {
    const bool dirty = !RectIsEmpty(UpdateBox(Root->Handle()));
    Settle(Root->Handle());
    return dirty;
  }
  TWAVVolumeter* M = nullptr;
};

TEST_F(Meter, ALevelBecomesALengthSnappedToWholeSteps) {
  EXPECT_FLOAT_EQ(M->PixelScale(), 14.0f / 104);
  struct Case {
    std::int32_t Max;
    TSnap Snap;
    float Level, Length;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {104, 1, 104, 14},  {104, 1, 52, 7}, {104, 1, -5, 0},
      {104, 1, nan, 0},   {14, 3, 10, 9},  {14, 3, 11, 12},  // snapped to 3
      {14, 2, 3, 4},      {14, 2, 5, 4},                     // 1.5 and 2.5 steps round to even
      {0, 1, 1, 14},                                         // a Max below 1 counts as 1
      {104, 0, 26, 3.5f},                                    // no snap: fractions stay
  };
  for (const Case& c : cases) {
    M->SetMax(c.Max);
    M->SetSnap(c.Snap);
    EXPECT_FLOAT_EQ(M->LengthOf(c.Level), c.Length) << c.Max << " " << int{c.Snap} << " " << c.Level;
  }
  // The vertical meter measures its height, and follows a new size.
  M->SetMax(104);
  M->SetOrientation(vmVertical);
  EXPECT_EQ(M->MaxPixels(), 17);
  M->SetBounds(20, 20, 14, 34);
  EXPECT_EQ(M->MaxPixels(), 34);
  EXPECT_FLOAT_EQ(M->LengthOf(52), 17);
}

TEST_F(Meter, OnlyAChangedLengthRepaints) {
  M->Levels[0] = 52;
  M->UpdateDisplay();
  EXPECT_FLOAT_EQ(M->Shown(0), 7);
  EXPECT_TRUE(Repainted());
  M->UpdateDisplay();
  EXPECT_FALSE(Repainted()) << "the same length twice";
  M->SetSnap(3);
  M->Levels[0] = 53;  // 7.13 px: 6 in steps of 3
  M->UpdateDisplay();
  EXPECT_FLOAT_EQ(M->Shown(0), 6);
  EXPECT_TRUE(Repainted());
  M->Levels[0] = 50;  // 6.73 px: 6 again
  M->UpdateDisplay();
  EXPECT_FALSE(Repainted());
  // A reset repaints at the next update, even with nothing shown before.
  M->ResetLevels();
  EXPECT_EQ(M->Levels[0], 0);
  M->UpdateDisplay();
  EXPECT_EQ(M->Shown(0), 0);
  EXPECT_TRUE(Repainted());
}

// The plug-in's decay: each tick shows the level, then lowers it by 13 per
// frame due.
struct TDecay {
  TWAVVolumeter* Meter;
  std::vector<float> Shown;
  int Paints = 0;
  void Painted(TObject*) { ++Paints; }
  void Tick() {
    Meter->UpdateDisplay();
    Shown.push_back(Meter->Shown(0));
    Meter->Levels[0] -= 13.0f * static_cast<float>(AnimFramesDue());
  }
};

TEST_F(Meter, TheDecayThePlugInDrivesEmptiesTheMeterOnTheClock) {
  TDecay decay{M, {}};
  M->OnPaint = TNotifyEvent::Bind<&TDecay::Painted>(&decay);
  const TAnimEvent tick = TAnimEvent::Bind<&TDecay::Tick>(&decay);
  M->Levels[0] = 104;
  ASSERT_TRUE(AddAnimCallback(tick, false));
  Frames(10);
  auto near = [](const std::vector<float>& A, const std::vector<float>& B) {
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i)
      if (std::fabs(A[i] - B[i]) > 1e-4f) return false;
    return true;
  };
  EXPECT_TRUE(near(decay.Shown, {14, 12.25f, 10.5f, 8.75f, 7, 5.25f, 3.5f, 1.75f, 0, 0}));
  EXPECT_EQ(decay.Paints, 9) << "the empty meter stops repainting";
  EXPECT_LT(M->Levels[0], 0) << "the level is not clamped";
  // A late tick stands for two frames.
  M->Levels[0] = 104;
  decay.Shown.clear();
  Frames(1);
  zt::platform::Clock::AdvanceMs(32);
  Pump();
  Frames(1);
  EXPECT_TRUE(near(decay.Shown, {14, 12.25f, 8.75f}));
  RemoveAnimCallback(tick);
}

TEST_F(Meter, AGlyphStripDrawsTheLitBarUpToTheLength) {
  // Two channels of 2 rows: the picture's upper half is the lit bar (red),
  // its lower half the unlit one (blue); the second picture (green) shows
  // while a channel clips.
  TDIBmpList* list = TDIBmpList::Create(Root);
  TDIBmp* strip = TDIBmp::CreateSize(40, 4, 32);
  strip->FillRectAlpha(RECT{0, 0, 20, 2}, kRed, 256);
  strip->FillRectAlpha(RECT{0, 2, 40, 4}, kBlue, 256);
  strip->FillRectAlpha(RECT{20, 0, 40, 2}, kGreen, 256);
  strip->SetJQCount(2);
  list->SetGlyph(strip);
  strip->Free();
  M->SetStereo(true);
  M->SetBounds(20, 20, 20, 4);
  M->SetMax(20);
  M->SetSnap(0);
  M->SetBmpList(list);
  M->Levels[0] = 10.5f;
  M->Levels[1] = 5;
  M->ClipCounts[1] = 1;
  M->UpdateDisplay();
  TDIB* d = MakeSurface(20, 4, kBlack);
  PaintControlTo(M, d, 0, 0);
  EXPECT_EQ(PixelAt(d, 9, 0), kRed);
  EXPECT_EQ(PixelAt(d, 11, 1), kBlue);
  const std::uint32_t edge = PixelAt(d, 10, 0);
  EXPECT_GT(Channel(edge, 2), 0x60) << "half of the last pixel is lit";
  EXPECT_GT(Channel(edge, 0), 0x60);
  EXPECT_EQ(PixelAt(d, 4, 2), kGreen) << "the clipping channel's lit bar";
  EXPECT_EQ(PixelAt(d, 5, 3), kBlue);
  d->Free();
  list->Free();
  EXPECT_EQ(M->BmpList(), nullptr) << "a freed strip is forgotten";
}

}  // namespace
