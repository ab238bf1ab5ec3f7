// A sheet of the library's forms for a person to look at
// (build/bin/forms_sheet.png): vector forms in both styles, active and
// inactive, each with its caption bar; one whose bottom-right corner is being
// dragged (the band highlighted, the grip enlarged); a wallpaper panel with a
// nine-sliced picture; and a glass form at half opacity over a checker.
#include <gtest/gtest.h>

#include <string>

#include "form_test_support.h"
#include "gui/new_caption.h"
#include "gui/vector_form.h"
#include "gui/wallpaper.h"
#include "support/test_support.h"
#include "win/screenshot.h"

namespace {

using namespace zt::test;

class FormsSheet : public FormTest {
 protected:
  TVectorForm* Form(int X, int Y, TVectorFormStyle Style, const char16_t* Title) {
    auto* f = Make<TVectorForm>(X, Y, 280, 150);
    f->SetColor(0xE4DCD4);
    f->SetStyle(Style);
    f->SetOptions(f->Options() + wpNoFocusAnim);
    f->SetCaption(Title);
    auto* bar = TNewCaption::Create(f);
    bar->SetParent(f);
    bar->SetAlignWithMargins(true);
    bar->QuickFont()->SetName("P_TitleBar");
    bar->SetActiveColor(0x9A6A30);
    bar->SetInactiveColor(0x6A5A50);
    bar->SetTextActiveColor(0xFFFFFF);
    bar->SetTextInactiveColor(0xB0A8A0);
    f->ApplyStyleMetrics(4);
    // Something in the content area.
    Place(f, TColorGraphic::Create(f, 0xFF6C8CA8), 20, 50, 80, 60);
    Place(f, TColorGraphic::Create(f, 0xFFB89060), 120, 50, 120, 24);
    return f;
  }
};

// A picture for nine slices: a dark rim with light corners, a ribbed centre.
TDIBmp* SlicePicture() {
  constexpr int kSize = 48, kMargin = 12;
  TDIBmp* b = TDIBmp::CreateSize(kSize, kSize, 32);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool rimX = x < kMargin || x >= kSize - kMargin, rimY = y < kMargin || y >= kSize - kMargin;
      std::uint32_t c = 0xFFD8CCB0;                            // centre
      if ((x / 4) % 2 == 0 && !rimX && !rimY) c = 0xFFC8BCA0;  // ribs
      if (rimX || rimY) c = 0xFF505A6E;                        // rim
      if (rimX && rimY) c = 0xFFE0A040;                        // corners
      if (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1) c = 0xFF202430;
      *reinterpret_cast<std::uint32_t*>(b->PixelAddr(x, y)) = c;
    }
  return b;
}

TEST_F(FormsSheet, WritesTheSheet) {
  ASSERT_NE(AcquireAnimTimer(), nullptr);
  TVectorForm* soberActive = Form(40, 40, fsSober, u"Sober, active");
  TVectorForm* soberInactive = Form(360, 40, fsSober, u"Sober, inactive");
  TVectorForm* flatActive = Form(40, 260, fsFlat, u"Flat, active");
  TVectorForm* flatInactive = Form(360, 260, fsFlat, u"Flat, inactive");
  TVectorForm* dragged = Form(680, 40, fsSober, u"Corner dragged");
  for (TVectorForm* f : {soberInactive, flatInactive, soberActive, flatActive, dragged}) f->Show();
  Frames(2);
  // The inactive ones: something else has the activation.
  auto look = [&](TVectorForm* Active) {
    SetActiveWindow(Active->Handle());
    Frames(2);
  };
  TDIB* sheet = MakeSurface(1000, 660, 0xFFF4F1EA);
  TQuickFont* font = TQuickFont::Create();
  font->SetName("P_Small");
  auto label = [&](int X, int Y, const char16_t* Text) {
    TQFBox box{static_cast<double>(X), static_cast<double>(Y), static_cast<double>(X + 300),
               static_cast<double>(Y + 18)};
    sheet->DrawText(font, Text, box, 0, 0xFF20242C, 256);
  };
  auto place = [&](TControl* C, int X, int Y) {
    sheet->SetClipRect(RECT{X, Y, X + C->Width(), Y + C->Height()}, 1);
    PaintComposedTo(C, sheet, X, Y);
    sheet->ResetClip();
  };
  look(soberActive);
  place(soberActive, 20, 30);
  place(soberInactive, 340, 30);
  look(flatActive);
  place(flatActive, 20, 250);
  place(flatInactive, 340, 250);
  ASSERT_EQ(soberInactive->Focus(), 0.0f);
  ASSERT_EQ(flatActive->Focus(), 1.0f);

  // A size drag of the bottom-right corner highlights the band.
  look(dragged);
  dragged->BeginMoveSize(dragged, TShiftState{}, dragged->Width() - 2, dragged->Height() - 2, 8);
  Frames(30);
  ASSERT_EQ(dragged->BorderHighlight(), 1.0f);
  place(dragged, 660, 30);
  dragged->EndMoveSize();

  // The wallpaper panel.
  TDIBmp* picture = SlicePicture();
  auto* panel = TWPControlForm::Create(nullptr);
  panel->SetBounds(0, 0, 280, 150);
  panel->SetWallPaper(picture);
  panel->SetBorder(RECT{12, 12, 12, 12});
  panel->HandleNeeded();
  place(panel, 660, 250);

  // The glass form at half opacity, over a checker.
  auto* glass = Make<TBaseGlassForm>(700, 500, 280, 150);
  glass->SetColor(0x8A4A20);
  glass->ApplyStyleMetrics(4);
  glass->Show();
  glass->SetOpacity(128);
  sheet->FillRectPattern(RECT{10, 470, 340, 650}, 0xFF303030, 0xFFE0E0E0, 0, 0);
  TDIB* layer = MakeSurface(glass->Width(), glass->Height(), 0);
  PaintComposedTo(glass, layer, 0, 0);
  layer->DrawAlphaTo(sheet, 30, 480, layer->GetBounds(), 256);

  // The dragged corner four times as large.
  const int cx = 660 + dragged->Width() - 40, cy = 30 + dragged->Height() - 30;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      *reinterpret_cast<std::uint32_t*>(sheet->PixelAddr(400 + x, 480 + y)) = PixelAt(sheet, cx + x / 4, cy + y / 4);
  label(400, 450, u"the dragged corner, four times");
  label(20, 8, u"vector forms: sober (top) and flat (bottom), active and inactive");
  label(660, 8, u"a corner being dragged");
  label(660, 228, u"wallpaper panel, nine slices");
  label(20, 450, u"glass form at half opacity over a checker");
  const std::string path = (BinDir() / "forms_sheet.png").string();
  ASSERT_TRUE(zt::platform::WritePng(path, reinterpret_cast<const std::uint32_t*>(sheet->ScanLine(0)), sheet->Width,
                                     sheet->Height, sheet->Stride));

  // What the picture must show.
  const std::uint32_t activeBack = PixelAt(sheet, 20 + 150, 30 + 130);
  const std::uint32_t inactiveBack = PixelAt(sheet, 340 + 150, 30 + 130);
  EXPECT_EQ(activeBack, WinColorToPixel(0xE4DCD4));
  EXPECT_EQ(inactiveBack, WinColorToPixel(0xE8E0D8)) << "the inactive background is lighter";
  EXPECT_NE(PixelAt(sheet, 20 + 150, 30 + 160), activeBack) << "the frame line";
  EXPECT_NE(PixelAt(sheet, 20 + 150, 30 + 14), PixelAt(sheet, 340 + 150, 30 + 14)) << "caption bars differ";
  EXPECT_EQ(PixelAt(sheet, 660 + 12 + 5, 250 + 5), 0xFF505A6Eu) << "the rim, not stretched";
  EXPECT_EQ(PixelAt(sheet, 660 + 275, 250 + 145), 0xFFE0A040u) << "the bottom-right corner slice";
  const std::uint32_t glassPixel = PixelAt(sheet, 30 + 140, 480 + 75);
  EXPECT_NE(glassPixel, PixelAt(sheet, 30 + 141, 480 + 75)) << "the checker shows through";
  EXPECT_EQ(Channel(glassPixel, 3), 0xFF);

  layer->Free();
  font->Free();
  sheet->Free();
  panel->Free();
  picture->Free();
}

}  // namespace
