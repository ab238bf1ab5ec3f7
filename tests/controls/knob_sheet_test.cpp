// A sheet of the value controls for a person to look at
// (build/bin/knob_sheet.png): every pointer, rail, gear, texture, cap and
// pause-mark style of the knob at three values (caps and textures at one),
// the gears highlighted too, the editor's volume knob, at scale 1 and 1.5;
// a digit wheel and a stereo level meter at a few levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "controls/digi_wheel.h"
#include "controls/vector_wheel.h"
#include "controls/volumeter.h"
#include "graphics/gui_settings.h"
#include "graphics/quick_font.h"
#include "gui/quick_test_support.h"
#include "knob_styles.h"
#include "support/test_support.h"
#include "win/screenshot.h"

namespace {

using namespace zt::test;

constexpr TPixelARGB kPanel = 0xFF7E8391;  // the editor panel's 0x91837E
constexpr TPixelARGB kInk = 0xFF1C1F24;

class TSheet {
 public:
  TSheet(int W, int H) : FDIB(MakeSurface(W, H, kPanel)) {
    FFont = TQuickFont::Create();
    FFont->SetName("P_Small");
  }
  ~TSheet() {
    FFont->Free();
    FDIB->Free();
  }
  TDIB* DIB() const { return FDIB; }
  void Label(int X, int Y, const UnicodeString& Text) {
    TQFBox box{static_cast<double>(X), static_cast<double>(Y), static_cast<double>(X + 400),
               static_cast<double>(Y + 14)};
    FDIB->DrawText(FFont, Text, box, 0, kInk, 256);
  }
  // Paints a control alone with its top-left at (X, Y).
  void Put(TControl* C, int X, int Y) { PaintControlTo(C, FDIB, X, Y); }

 private:
  TDIB* FDIB;
  TQuickFont* FFont;
};

// The editor's meter colours (surface pixels), one bar per channel (the top half the left
// channel): the background, the level, and the upper 30 % of the width.
struct TMeterPainter {
  void Paint(TObject* Sender) {
    auto* m = static_cast<TWAVVolumeter*>(Sender);
    TDIB* d = QuickCanvasOf(m)->DIB;
    const int w = m->Width(), h = m->Height() / m->ChannelCount();
    for (int c = 0; c < m->ChannelCount(); ++c) {
      const int top = c * h;
      const int l = std::clamp(static_cast<int>(std::nearbyint(m->Shown(c) + 0.4999999701976776)), 0, w);
      d->FillRectAlpha(RECT{0, top, w, top + h - 1}, 0xFF3B4349u, 256);
      d->FillRectAlpha(RECT{0, top, l, top + h - 1}, 0xFFB1DC4Au, 256);
      if (l > 0.7 * w)
        d->FillRectAlpha(RECT{static_cast<int>(std::nearbyint(0.3 * w)), top, l, top + h - 1}, 0xFFF0C44Du, 256);
    }
  }
};

struct TRow {
  const char16_t* Title;
  std::vector<TKnobStyle> Styles;
  std::vector<double> Values;  // fractions of the range
  bool Highlighted = false;
};

TEST(KnobSheet, WritesTheSheet) {
  InitForms();
  // Highlights jump to their end without animations.
  const std::int32_t level = AnimationLevel;
  AnimationLevel = 0;
  const std::vector<double> three{0.0, 0.5, 1.0};
  std::vector<TRow> rows;
  rows.push_back({u"pointer styles (no gear: on the cap)", PointerStyles(), three});
  rows.push_back({u"pointer styles off the cap (a smooth gear)", PointerStylesOnGear(), three});
  rows.push_back({u"rail styles", RailStyles(), three});
  rows.push_back({u"gear styles", GearStyles(), three});
  rows.push_back({u"gear styles, highlighted", GearStyles(), three, true});
  rows.push_back({u"gear textures (cog)", TextureStyles(), {0.5}});
  rows.push_back({u"cap styles", CapStyles(), {0.5}});
  rows.push_back({u"pause marks (the value on a pause point, then off it)", PauseStyles(), {0.5, 0.625}});
  rows.push_back({u"the editor's volume knob (0, 128, 160)", {VolumeKnobStyle()}, {0.0, 0.8, 1.0}});

  TDispMetrics scale15;
  scale15.SetPPIAll(144);
  const struct {
    TDispMetrics* Metrics;
    int Size, Cell;
  } scales[] = {{DefaultDispMetrics, 30, 42}, {&scale15, 45, 60}};

  int width = 0, height = 10;
  for (const auto& s : scales) {
    for (const TRow& r : rows) {
      width = std::max(width, 10 + static_cast<int>(r.Styles.size() * r.Values.size()) * s.Cell);
      height += 16 + s.Cell;
    }
    height += 26 + s.Cell + 10;
  }
  TSheet sheet(width + 10, height);

  int y = 10;
  for (const auto& s : scales) {
    for (const TRow& r : rows) {
      sheet.Label(10, y, std::u16string(r.Title) + (s.Size == 30 ? u"  (scale 1)" : u"  (scale 1.5)"));
      y += 16;
      int x = 10;
      for (const TKnobStyle& style : r.Styles)
        for (double v : r.Values) {
          TVectorWheel* k = MakeKnob(style, s.Size, s.Metrics);
          k->SetValue(k->Min() + static_cast<int>(v * (k->Max() - k->Min())));
          if (r.Highlighted) k->SetPressed(true);
          sheet.Put(k, x + (s.Cell - s.Size) / 2, y + (s.Cell - s.Size) / 2);
          k->Free();
          x += s.Cell;
        }
      y += s.Cell;
    }
    // The MIDI-port digit wheel: 0, 1, 127, the special value, pressed.
    sheet.Label(10, y,
                s.Size == 30 ? u"digit wheel (0, 1, 127, the special value, pressed; scale 1)"
                             : u"digit wheel (scale 1.5)");
    y += 16;
    const int dw = s.Size == 30 ? 35 : 53, dh = s.Size == 30 ? 19 : 29;
    int x = 10;
    for (int v : {0, 1, 127, -1, 64}) {
      TVectorDigiWheel* w = TVectorDigiWheel::Create(nullptr);
      SetDispMetrics(w, s.Metrics);
      w->SetBounds(0, 0, dw, dh);
      w->SetParentColor(false);
      w->SetColor(0x6D685F);
      w->SetMin(-1);
      w->SetMax(255);
      w->QuickFont()->SetName("Arial");
      w->QuickFont()->SetHeight(s.Size == 30 ? 13 : 19.5f);
      w->QuickFont()->SetColor(0xFFFFFF);
      w->Loaded();
      w->SetValue(v);
      if (v == 64) w->SetPressed(true);
      sheet.Put(w, x, y + 4);
      w->Free();
      x += dw + 12;
    }
    // A stereo level meter at a few levels (left, right).
    x += 20;
    TMeterPainter painter;
    const int mw = s.Size == 30 ? 60 : 90, mh = s.Size == 30 ? 10 : 15;
    for (auto [l, r] : {std::pair{0.0, 0.1}, std::pair{0.35, 0.5}, std::pair{0.72, 0.68}, std::pair{1.0, 0.9}}) {
      TWAVVolumeter* m = TWAVVolumeter::Create(nullptr);
      SetDispMetrics(m, s.Metrics);
      m->SetBounds(0, 0, mw, mh);
      m->SetSnap(1);
      m->OnPaint = TNotifyEvent::Bind<&TMeterPainter::Paint>(&painter);
      m->Levels[0] = static_cast<float>(l * m->Max());
      m->Levels[1] = static_cast<float>(r * m->Max());
      m->UpdateDisplay();
      sheet.Put(m, x, y + 4 + (dh - mh) / 2);
      m->Free();
      x += mw + 12;
    }
    y += s.Cell + 10;
  }

  const std::string path = (BinDir() / "knob_sheet.png").string();
  ASSERT_TRUE(zt::platform::WritePng(path, reinterpret_cast<const std::uint32_t*>(sheet.DIB()->ScanLine(0)),
                                     sheet.DIB()->Width, sheet.DIB()->Height, sheet.DIB()->Stride));
  AnimationLevel = level;
  DoneForms();
}

}  // namespace
