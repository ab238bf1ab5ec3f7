// A sheet of the popup menus for a person to look at
// (build/bin/menu_sheet.png): a menu open two levels deep with check marks,
// radio items, a disabled item, a separator, a section header, submenu
// arrows and shortcut texts; a menu bar with one of its menus open; and a
// combo button with its list open. Each is opened the way a user opens it
// and taken from the screen while its loop waits.
#include <gtest/gtest.h>

#include <string>

#include "controls/combo_button.h"
#include "controls/menu_bar.h"
#include "gui/quick_test_support.h"
#include "menu_test_support.h"
#include "support/test_support.h"
#include "win/screenshot.h"

namespace zt::test {
namespace {

using S = MenuScript;

class MenuSheet : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    Sheet = MakeSurface(980, 500, 0xFFECE8E0);
    Font = TQuickFont::Create();
    Font->SetName("P_Small");
  }
  void TearDown() override {
    Font->Free();
    Sheet->Free();
    MenuTest::TearDown();
  }
  void Label(int X, int Y, const char16_t* Text) {
    TQFBox box{static_cast<double>(X), static_cast<double>(Y), static_cast<double>(X + 400),
               static_cast<double>(Y + 18)};
    Sheet->DrawText(Font, Text, box, 0, 0xFF20242C, 256);
  }
  // Paints what a window shows onto the sheet, blended by its opacity, at
  // its place relative to the scene's origin on the screen.
  void Take(TWinControl* W, POINT SceneOrigin, POINT At) {
    const RECT r = W->BoundsRect();
    TDIB* layer = MakeSurface(W->Width(), W->Height(), 0);
    PaintComposedTo(W, layer, 0, 0);
    layer->DrawAlphaTo(Sheet, At.x + r.left - SceneOrigin.x, At.y + r.top - SceneOrigin.y, layer->GetBounds(), 256);
    layer->Free();
  }
  // The same for a control on a plain form.
  void TakeControl(TControl* C, POINT SceneOrigin, POINT At) {
    const POINT p = C->ClientToScreen(POINT{0, 0});
    TDIB* layer = MakeSurface(C->Width(), C->Height(), 0xFFF0ECE6);
    PaintControlTo(C, layer, 0, 0);
    layer->DrawAlphaTo(Sheet, At.x + p.x - SceneOrigin.x, At.y + p.y - SceneOrigin.y, layer->GetBounds(), 256);
    layer->Free();
  }
  TDIB* Sheet = nullptr;
  TQuickFont* Font = nullptr;
};

TEST_F(MenuSheet, WritesTheSheet) {
  // 1. Two levels: ticks, a disabled item, a separator, shortcuts, arrows,
  // a section header and radio items.
  Menu->Items()->Clear();
  Menu->SetAutoLineReduction(maManual);  // the header heads its level
  TMenuItem* open = Item(Menu->Items(), u"&Open bank...");
  open->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
  TMenuItem* grid = Item(Menu->Items(), u"Show &grid");
  grid->SetChecked(true);
  TMenuItem* snap = Item(Menu->Items(), u"&Snap to notes");
  snap->SetAutoCheck(true);
  Item(Menu->Items(), u"-");
  TMenuItem* recent = Item(Menu->Items(), u"&Recent banks");
  recent->OnClick = TNotifyEvent{};
  Item(recent, u"-Banks");
  for (const char16_t* c : {u"Strings.dls", u"Organs.dls", u"Drums.dls"}) {
    TMenuItem* r = Item(recent, c);
    r->SetRadioItem(true);
  }
  recent->Items(2)->SetChecked(true);
  Item(recent, u"-");
  TMenuItem* keep = Item(recent, u"Keep the list");
  keep->SetChecked(true);
  Item(Menu->Items(), u"Disabled item")->SetEnabled(false);
  TMenuItem* quit = Item(Menu->Items(), u"&Quit");
  quit->SetShortCut(ShortCut('Q', TShiftState{ssCtrl}));
  TQuickPopupMenuWindow *level0 = nullptr, *level1 = nullptr;
  std::uint32_t hotPixel = 0;
  S::Then([&] {
    Key(VK_DOWN);
    for (int i = 0; i < 3; ++i) Key(VK_DOWN);
    Key(VK_RIGHT);
  });
  S::Then([&] {
    Key(VK_DOWN);
    Key(VK_DOWN);
  });
  S::Then([&] {
    Wait(2000);  // the fades and the glow settle
  });
  S::Then([&] {
    ASSERT_EQ(Levels(), 2);
    level0 = Level(0);
    level1 = Level(1);
    Take(level0, POINT{40, 40}, POINT{20, 30});
    Take(level1, POINT{40, 40}, POINT{20, 30});
    // The hot item's colour on the sheet, away from its text.
    const RECT r = level1->ItemScreenRect(level1->HotItem);
    const int x = 20 + r.right - 40 - 3, y = 30 + r.top - 40 + 2;
    hotPixel = *reinterpret_cast<std::uint32_t*>(Sheet->PixelAddr(x, y));
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
  });
  Menu->Popup(40, 40);
  EXPECT_EQ(S::Left(), 0u);
  ASSERT_NE(level1, nullptr);
  EXPECT_NE(hotPixel & 0xFFFFFF, 0xECE8E0u) << "the hot item shows";
  Label(20, 8, u"a menu two levels deep: checks, radio items, a header, shortcuts");

  // 2. A menu bar with its Edit menu open.
  TQuickPopupMenu* bars = TQuickPopupMenu::Create(nullptr);
  for (const char16_t* c : {u"&File", u"&Edit", u"&View", u"&Help"}) Item(bars->Items(), c)->OnClick = TNotifyEvent{};
  TMenuItem* edit = bars->Items()->Items(1);
  Item(edit, u"Cu&t")->SetShortCut(ShortCut('X', TShiftState{ssCtrl}));
  Item(edit, u"&Copy")->SetShortCut(ShortCut('C', TShiftState{ssCtrl}));
  Item(edit, u"&Paste")->SetShortCut(ShortCut('V', TShiftState{ssCtrl}));
  Item(edit, u"-");
  Item(edit, u"Select &all");
  TLogForm* barForm = TLogForm::Make(500, 40, 420, 150);
  TNewMenu* bar = TNewMenu::Create(barForm);
  bar->SetParent(barForm);
  bar->SetBounds(0, 0, 420, 22);
  bar->SetColor(static_cast<TColor>(0xD8D0C8));
  bar->ExtraColor = 0xFFFFFF;
  bar->QuickFont()->SetName("P_Normal");
  bar->SetMirrorMenu(bars);
  barForm->Show();
  S::Then([&] {
    zt::testing::ReleaseButton(zt::testing::Button::Left);
    Key(VK_DOWN);
    Wait(2000);
  });
  S::Then([&] {
    ASSERT_NE(bars->FirstWindow, nullptr);
    TakeControl(bar, POINT{500, 40}, POINT{520, 30});
    Take(bars->FirstWindow, POINT{500, 40}, POINT{520, 30});
    Key(VK_ESCAPE);
  });
  const TNewMenuItem& e = bar->Items()[1];
  const POINT at = bar->ClientToScreen(POINT{(e.Left + e.Right) / 2, 10});
  zt::testing::MoveMouse(at.x, at.y);
  zt::testing::PressButton(zt::testing::Button::Left);
  PumpAll();
  EXPECT_EQ(S::Left(), 0u);
  Label(520, 8, u"a menu bar with its Edit menu open");

  // 3. A combo button with its list open.
  TLogForm* comboForm = TLogForm::Make(500, 300, 200, 150);
  TQuickCombo* combo = TQuickCombo::Create(comboForm);
  combo->SetParent(comboForm);
  combo->SetBounds(10, 10, 160, 24);
  combo->QuickFont()->SetName("P_Normal");
  auto* lines = TStringList::Create();
  for (const char16_t* l : {u"-Outputs", u"Main output", u"Aux output 1", u"Aux output 2", u"-", u"Mono mix"})
    lines->Add(l);
  combo->SetItems(lines);
  lines->Free();
  combo->SetItemIndex(2);
  comboForm->Show();
  S::Then([&] {
    zt::testing::ReleaseButton(zt::testing::Button::Left);
    Wait(2000);
  });
  S::Then([&] {
    TQuickPopupMenu* m = TQuickCombo::SharedMenu();
    ASSERT_TRUE(m && m->FirstWindow);
    TakeControl(combo, POINT{500, 300}, POINT{520, 270});
    Take(m->FirstWindow, POINT{500, 300}, POINT{520, 270});
    Key(VK_ESCAPE);
  });
  const POINT c = combo->ClientToScreen(POINT{20, 12});
  zt::testing::MoveMouse(c.x, c.y);
  zt::testing::PressButton(zt::testing::Button::Left);
  PumpAll();
  EXPECT_EQ(S::Left(), 0u);
  Label(520, 250, u"a combo button with its list open");

  const std::string path = (BinDir() / "menu_sheet.png").string();
  ASSERT_TRUE(zt::platform::WritePng(path, reinterpret_cast<const std::uint32_t*>(Sheet->ScanLine(0)), Sheet->Width,
                                     Sheet->Height, Sheet->Stride));
  comboForm->Free();
  barForm->Free();
  bars->Free();
}

}  // namespace
}  // namespace zt::test
