// The popup-menu model: items and their flags, separator reduction, the
// visual properties and their defaults, scaling and colour schemes, building
// menus from string lists, and the module's settings hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controls/quick_menus.h"
#include "graphics/disp_metrics.h"
#include "graphics/gui_settings.h"
#include "runtime/helpers.h"
#include "runtime/vista_util.h"
#include "vcl/forms.h"
#include "win/dwm.h"
#include "win/input.h"

namespace {

// A menu whose items are made by caption (created with the forms' objects).
class MenuModel : public ::testing::Test {
 protected:
  // The forms must exist before the menu is created, and TearDown undoes the two in the reverse
  // order, so the menu is freed while the forms' objects are still there.
  void SetUp() override {
    InitForms();
    Menu = TQuickPopupMenu::Create(nullptr);
  }
  void TearDown() override {
    Menu->Free();
    DoneForms();
  }
  // The flags are set only after the item has been appended (index -1), so a test that passes
  // flags also relies on them taking effect on an item already in its menu. The cast is unchecked
  // and needs AddQuickMenuItem to make a TQuickMenuItem.
  TQuickMenuItem* Add(TMenuItem* Parent, const char16_t* Caption, TQuickMenuItemFlags Flags = {}) {
    auto* item = static_cast<TQuickMenuItem*>(AddQuickMenuItem(Parent, -1, Caption, TNotifyEvent{}));
    item->SetFlags(Flags);
    return item;
  }
  // The captions of Parent's items, hidden ones in brackets; submenus as
  // "name{...}".
  static std::string Shape(const TMenuItem* Parent) {
    // Recurses into each item that has children, whether or not it is visible, and puts a single
    // space between siblings. Each UTF-16 unit is narrowed to one char, so expected shapes can
    // only be written for plain ASCII captions.
    std::string s;
    for (int i = 0; i < Parent->Count(); ++i) {
      const TMenuItem* c = Parent->Items(i);
      if (!s.empty()) s += ' ';
      std::string cap(c->Caption().begin(), c->Caption().end());
      s += c->Visible() ? cap : "[" + cap + "]";
      if (c->Count() > 0) s += "{" + Shape(c) + "}";
    }
    return s;
  }
  TQuickPopupMenu* Menu = nullptr;
  int Clicks = 0;

 public:
  // Public because the tests bind it as &MenuModel::CountClick. A derived class, which is what
  // TEST_F makes, may form a pointer to a protected member only through its own name, not through
  // the base's.
  void CountClick(TObject*) { ++Clicks; }
};

TEST_F(MenuModel, TheRootIsAQuickItemAndFlagsDecideLinesReachAndClicks) {
  ASSERT_NE(dynamic_cast<TQuickMenuItem*>(Menu->Items()), nullptr);

  // Caption kinds, and a normal caption is never a line.
  EXPECT_EQ(ClassifyMenuCaption(u""), mlNormal);
  EXPECT_EQ(ClassifyMenuCaption(u"Open"), mlNormal);
  EXPECT_EQ(ClassifyMenuCaption(u"-"), mlSeparator);
  EXPECT_EQ(ClassifyMenuCaption(u"-Banks"), mlHeader);
  TQuickMenuItem* sep = Add(Menu->Items(), u"-");
  // The same caption as the item above, told apart only by qmfNormalCaption. The flag turns the
  // dash into ordinary text, so the item is no line and can be selected.
  TQuickMenuItem* literal = Add(Menu->Items(), u"-", TQuickMenuItemFlags{qmfNormalCaption});
  TQuickMenuItem* header = Add(Menu->Items(), u"-Banks");
  EXPECT_EQ(MenuItemLineKind(sep), mlSeparator);
  EXPECT_EQ(MenuItemLineKind(literal), mlNormal);
  EXPECT_EQ(MenuItemLineKind(header), mlHeader);
  EXPECT_FALSE(IsMenuItemSelectable(sep));
  EXPECT_TRUE(IsMenuItemSelectable(literal));

  // A shortcut reaches an item inside a hidden submenu only with
  // qmfClickIfInvisible.
  TQuickMenuItem* hidden = Add(Menu->Items(), u"Tools");
  hidden->SetVisible(false);
  TQuickMenuItem* plain = Add(hidden, u"Plain");
  TQuickMenuItem* always = Add(hidden, u"Always", TQuickMenuItemFlags{qmfClickIfInvisible});
  plain->SetShortCut(ShortCut('P', TShiftState{ssCtrl}));
  always->SetShortCut(ShortCut('A', TShiftState{ssCtrl}));
  // Both items share one handler, so the count of 1 checked below shows that the refused shortcut
  // ran nothing and the accepted one ran the handler once.
  plain->OnClick = always->OnClick = TNotifyEvent::Bind<&MenuModel::CountClick>(this);
  // The key message carries only the letter, so Ctrl has to be held in the simulated keyboard
  // state for the Ctrl shortcuts to match. It is released again before the radio items are
  // clicked.
  zt::platform::SetKeyDown(VK_CONTROL, true);
  EXPECT_FALSE(Menu->IsShortCut(TWMKey{'P', 0}));
  EXPECT_TRUE(Menu->IsShortCut(TWMKey{'A', 0}));
  zt::platform::SetKeyDown(VK_CONTROL, false);
  EXPECT_EQ(Clicks, 1);

  // A checked radio item ignores its click; an unchecked one checks.
  TQuickMenuItem* r1 = Add(Menu->Items(), u"One");
  TQuickMenuItem* r2 = Add(Menu->Items(), u"Two");
  for (TQuickMenuItem* r : {r1, r2}) {
    r->SetRadioItem(true);
    r->SetAutoCheck(true);
    r->OnClick = TNotifyEvent::Bind<&MenuModel::CountClick>(this);
  }
  // Checking the item from code must not count as a click: Clicks is still 1 from the shortcut
  // after both this call and the ignored Click that follows.
  r1->SetChecked(true);
  r1->Click();
  EXPECT_EQ(Clicks, 1);
  EXPECT_TRUE(r1->Checked());
  // This click both runs the handler, taking Clicks from 1 to 2, and moves the check from r1 to
  // r2, since the two are radio items under the same parent.
  r2->Click();
  EXPECT_EQ(Clicks, 2);
  EXPECT_TRUE(r2->Checked());
  EXPECT_FALSE(r1->Checked());
}

TEST_F(MenuModel, SeparatorReductionKeepsLiteralDashesAsItems) {
  Add(Menu->Items(), u"-");
  Add(Menu->Items(), u"A");
  Add(Menu->Items(), u"-");
  Add(Menu->Items(), u"-");
  Add(Menu->Items(), u"-", TQuickMenuItemFlags{qmfNormalCaption});
  Add(Menu->Items(), u"-");
  Add(Menu->Items(), u"B");
  Add(Menu->Items(), u"-");
  EXPECT_TRUE(Menu->Items()->RethinkLines());
  // The leading and trailing separators are hidden, and of the two in a row after A only the first
  // stays. The literal dash counts as an item, so the separator between it and B has something on
  // both sides and is kept.
  EXPECT_EQ(Shape(Menu->Items()), "[-] A - [-] - - B [-]");
  // With manual reduction nothing is touched.
  Menu->SetAutoLineReduction(maManual);
  // Shows the leading separator that the reduction above has hidden. Were it still hidden, the
  // last check could not tell whether manual mode leaves it alone.
  Menu->Items()->Items(0)->SetVisible(true);
  EXPECT_FALSE(Menu->Items()->RethinkLines());
  EXPECT_TRUE(Menu->Items()->Items(0)->Visible());
}

TEST_F(MenuModel, FillMenuFromStringsBuildsFoldersHeadersTagsAndDefaults) {
  // Wraps the list in a unique_ptr whose deleter calls Free, so it is released even when a failed
  // assertion leaves the test early.
  auto lines = [](std::initializer_list<const char16_t*> L) {
    auto* s = TStringList::Create();
    for (const char16_t* l : L) s->Add(l);
    return std::unique_ptr<TStringList, void (*)(TStringList*)>(s, [](TStringList* x) { x->Free(); });
  };
  // Submenus per folder, after what the parent held, leaves last.
  Add(Menu->Items(), u"Old");
  auto tree = lines({u"A\\x", u"A\\y", u"B\\z", u"w"});
  FillMenuFromStrings(Menu->Items(), tree.get(), 0, 10, TNotifyEvent{}, TOnMenuItem{}, 0);
  EXPECT_EQ(Shape(Menu->Items()), "Old A{x y} B{z} w");
  TMenuItem* a = Menu->Items()->Items(1);
  // The folder's item is marked as a normal caption, so a folder whose name starts with a dash
  // would not be read as a line or header.
  EXPECT_TRUE(MenuItemFlags(a).Contains(qmfNormalCaption));
  EXPECT_EQ(a->Items(1)->Tag(), 11);  // TagBase + the line's index
  EXPECT_EQ(Menu->Items()->Items(3)->Tag(), 13);

  // Section headers per folder (every level flat).
  TQuickPopupMenu* flat = TQuickPopupMenu::Create(nullptr);
  auto headers = lines({u"A\\x", u"B\\y", u"B\\-", u"B\\default"});
  // With 2 as the third argument each folder becomes a header captioned with a dash and its name.
  // A new header appears only when the folder changes, so the three B lines share one.
  FillMenuFromStrings(flat->Items(), headers.get(), 2, 0, TNotifyEvent{}, TOnMenuItem{}, 0);
  EXPECT_EQ(Shape(flat->Items()), "-A x -B y - default");
  EXPECT_EQ(MenuItemLineKind(flat->Items()->Items(0)), mlHeader);
  EXPECT_EQ(MenuItemLineKind(flat->Items()->Items(4)), mlSeparator);  // a leaf "-" stays a line
  EXPECT_TRUE(flat->Items()->Items(5)->Default());
  EXPECT_EQ(flat->Items()->Items(5)->Caption(), u"default");
  flat->Free();

  // Tags from the lines' objects; an empty separator makes every line a leaf.
  TQuickPopupMenu* objs = TQuickPopupMenu::Create(nullptr);
  auto* s = TStringList::Create();
  // The objects are small numbers cast to pointers and must never be dereferenced. With 1 as the
  // last argument the fill adds them to the tag base in place of the line index: 100 + 7 = 107 and
  // 100 + 9 = 109.
  s->AddObject(u"P\\one", reinterpret_cast<TObject*>(std::intptr_t{7}));
  s->AddObject(u"two", reinterpret_cast<TObject*>(std::intptr_t{9}));
  // The separator is a global that other menu tests depend on, so it is put back right after the
  // fill and before any check.
  const UnicodeString saved = MenuPathSeparator;
  MenuPathSeparator.clear();
  int made = 0;
  // The callback has to be a bound method, so this small object forwards to the local count. It
  // must outlive the fill that calls it.
  struct TCounter {
    int* Made;
    void Item(TMenuItem*) { ++*Made; }
  } counter{&made};
  FillMenuFromStrings(objs->Items(), s, 0, 100, TNotifyEvent{}, TOnMenuItem::Bind<&TCounter::Item>(&counter), 1);
  MenuPathSeparator = saved;
  EXPECT_EQ(Shape(objs->Items()), "P\\one two");
  EXPECT_EQ(objs->Items()->Items(0)->Tag(), 107);
  EXPECT_EQ(objs->Items()->Items(1)->Tag(), 109);
  EXPECT_EQ(made, 2);
  s->Free();
  objs->Free();
}

TEST(MenuPaths, SplitAtTheLastSeparator) {
  struct Case {
    const char16_t* Path;
    const char16_t* Leaf;
    const char16_t* Folder;
  };
  // The separator stays with the folder, so folder plus leaf always gives the path back. Without a
  // separator the folder is empty, and with one at the end the leaf is empty.
  for (const Case& c : {Case{u"a\\b\\c", u"c", u"a\\b\\"}, Case{u"leaf", u"leaf", u""}, Case{u"a\\", u"", u"a\\"},
                        Case{u"\\x", u"x", u"\\"}}) {
    UnicodeString leaf, folder;
    SplitMenuPath(c.Path, leaf, folder);
    EXPECT_EQ(leaf, c.Leaf);
    EXPECT_EQ(folder, c.Folder);
  }
}

TEST(MenuKeys, AcceleratorCharactersOfKeysAndNoMenuToNavigate) {
  EXPECT_EQ(AccelChar('A'), u'A');
  EXPECT_EQ(AccelChar('7'), u'7');
  EXPECT_EQ(AccelChar(VK_NUMPAD0 + 3), u'3');
  // None of these keys types a letter or digit. 0x5B comes directly after 'Z' (0x5A) and VK_ADD
  // lies just past the number pad's digits, so they catch a range test that reaches too far.
  for (int key : {VK_SPACE, VK_F1, 0x5B /* the system key */, VK_ADD}) EXPECT_EQ(AccelChar(key), 0) << key;
  // With no menu open no code is the menu's.
  ASSERT_EQ(OpenMenu, nullptr);
  for (int code : {0, 1, 10, 43, 2, -1}) EXPECT_EQ(MenuNavigationKey(code, 1), 0) << code;
}

// ---- Properties

class MenuProps : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use the shared
  // defaults without checking them again.
  void SetUp() override { ASSERT_NE(DefaultMenuProp, nullptr); }
  void TearDown() override {
    // Zero means that no test changed the scale, so there is nothing to restore. Otherwise the
    // defaults are rebuilt after the old scale is back, because they are computed from it.
    if (FPPI) {
      PopupDispMetrics->SetPPI(FPPI, FTruePPI);
      DefaultMenuProp->SetDefaults();
    }
  }
  void SetPopupScale(int PPI) {
    // Saves the scale on the first call only. A test that sets 192 and then 168 would otherwise
    // save 192 as the value to go back to.
    if (!FPPI) {
      FPPI = PopupDispMetrics->FPPI;
      FTruePPI = PopupDispMetrics->FTruePPI;
    }
    PopupDispMetrics->SetPPIAll(PPI);
  }
  int FPPI = 0, FTruePPI = 0;
};

TEST_F(MenuProps, DefaultsFollowThePopupScaleAndTouchNothingTheSecondTime) {
  TQuickMenuProp p;
  SetPopupScale(192);  // scale 2.0
  p.SetDefaults();
  EXPECT_EQ(p.NormalFont->Name(), "P_NormalLight");
  // The scale is PPI / 96, so 192 gives 2.0 and the base caption height of 11 becomes 22.
  EXPECT_FLOAT_EQ(p.NormalFont->Height(), 22);
  SetPopupScale(168);  // scale 1.75
  p.SetDefaults();
  EXPECT_EQ(p.NormalFont->Name(), "P_Normal");
  EXPECT_EQ(p.DefaultFont->Name(), "P_Normal");
  EXPECT_FLOAT_EQ(p.DefaultFont->Weight(), 0.5f);
  EXPECT_FLOAT_EQ(p.HeaderFont->Weight(), 0.2f);
  EXPECT_NEAR(p.HeaderFont->XSpacing(), 0.5, 1e-6);
  EXPECT_FLOAT_EQ(p.ShortcutFont->Italic(), 0.75f);
  EXPECT_FLOAT_EQ(p.ShortcutFont->Aspect(), 0.97f);
  EXPECT_EQ(p.GlyphFont->Name(), "P_JQGlyphs");
  EXPECT_EQ(p.Alpha, MenuBlendLevel > 0 ? 251 : 255);
  EXPECT_EQ(p.FadeStep, 40);
  EXPECT_EQ(p.BackColor, 0xC7C2B9u);
  EXPECT_EQ(p.HotBackColor, 0x756C5Eu);

  // The same defaults again change no font.
  int changes = 0;
  struct TCount {
    int* N;
    void Changed(TObject*) { ++*N; }
  } count{&changes};
  // The handlers are attached after the fonts have settled at scale 1.75, so the count sees only
  // the repeated SetDefaults. It stays at 0 only if setting an equal value raises no change.
  for (TQuickFont* f : {p.NormalFont, p.DefaultFont, p.HeaderFont, p.ShortcutFont, p.GlyphFont, p.SmallGlyphFont})
    f->OnChange = TNotifyEvent::Bind<&TCount::Changed>(&count);
  p.SetDefaults();
  EXPECT_EQ(changes, 0);
}

TEST_F(MenuProps, ScaleKeepsItsFloorsAndRoundsTiesToEven) {
  struct Case {
    float Factor;
    // These are font heights. Glyph is also the expected width of the check and arrow columns,
    // just as NarrowArrow below also serves for the icon spacing.
    float Caption, Glyph, Shortcut;
    int Border, Gap, HeaderIndent, SepThick, SepMargin, ShortcutGap, Narrow, NarrowArrow, Margin;
  };
  const Case cases[] = {
      // Below 9/11 the captions use 9/11 and the glyph metrics 1.
      {0.5f, 9, 16, 9, 2, 1, 3, 1, 3, 22, 3, 8, 2},
      {1.0f, 11, 16, 11, 2, 1, 3, 1, 3, 22, 3, 8, 2},
      // 4.5 -> 4 and 7.5 -> 8: ties go to the even neighbour.
      {1.5f, 16.5f, 24, 14, 2, 1, 4, 1, 4, 33, 4, 12, 3},
      {2.5f, 27.5f, 40, 22, 4, 2, 8, 1, 8, 55, 8, 20, 5},
  };
  for (const Case& c : cases) {
    // A fresh object for every factor, so no result can depend on the scale that was applied
    // before it.
    TQuickMenuProp p;
    p.Scale(c.Factor);
    SCOPED_TRACE(c.Factor);
    EXPECT_FLOAT_EQ(p.ScaleFactor, std::max(c.Factor, 0.8181818f));
    EXPECT_NEAR(p.NormalFont->Height(), c.Caption, 1e-5);
    EXPECT_FLOAT_EQ(p.GlyphFont->Height(), c.Glyph);
    EXPECT_EQ(p.CheckColumnWidth, static_cast<int>(c.Glyph));
    EXPECT_EQ(p.ArrowColumnWidth, static_cast<int>(c.Glyph));
    EXPECT_NEAR(p.ShortcutFont->Height(), c.Shortcut, 1e-5);
    EXPECT_EQ(p.BorderWidth, c.Border);
    EXPECT_EQ(p.ColumnGap, c.Gap);
    EXPECT_EQ(p.HeaderIndent, c.HeaderIndent);
    EXPECT_EQ(p.SeparatorThickness, c.SepThick);
    EXPECT_EQ(p.SeparatorMargin, c.SepMargin);
    EXPECT_EQ(p.ShortcutGap, c.ShortcutGap);
    EXPECT_EQ(p.NarrowGutterWidth, c.Narrow);
    EXPECT_EQ(p.NarrowArrowWidth, c.NarrowArrow);
    EXPECT_EQ(p.IconSpacing, c.NarrowArrow);
    EXPECT_EQ(p.Margins.left, c.Margin);
    EXPECT_EQ(p.Margins.bottom, c.Margin);
  }
}

TEST_F(MenuProps, ShiftHueTintsTheDefaultsAndTheDerivedColoursFollow) {
  TQuickMenuProp p;
  CopyMenuProp(&p, DefaultMenuProp);
  const TWinColor tint = 0x91847E;
  float tintH, tintL, tintS, backH, backL, backS, oldH, oldL, oldS;
  ColorToHLS(tint, tintH, tintL, tintS);
  ColorToHLS(p.BackColor, oldH, oldL, oldS);
  p.ShiftHue(tint);
  ColorToHLS(p.BackColor, backH, backL, backS);
  EXPECT_NEAR(backH, tintH, 0.02f);
  // Only the hue is taken from the tint. The lightness stays that of the old background, which is
  // why it was measured before the shift, and the saturation is held to a low ceiling.
  EXPECT_NEAR(backL, oldL, 0.01f);
  EXPECT_LE(backS, 0.31f);
  EXPECT_NE(p.BackColor, DefaultMenuProp->BackColor);
  // Mode 1: the disabled text and the header share the back-hot blend.
  EXPECT_EQ(p.DisabledTextColor, BlendColors(p.HotBackColor, p.BackColor, 110));
  EXPECT_EQ(p.HeaderBackColor, p.DisabledTextColor);
  EXPECT_EQ(p.FrameColor, LightenColor(p.BackColor, -168));
  // The defaults themselves are untouched by a copy's change.
  EXPECT_EQ(DefaultMenuProp->BackColor, 0xC7C2B9u);
}

TEST_F(MenuProps, CopiesAreDeepAndBlendingTowardTheBackgroundEndsThere) {
  TQuickMenuProp src, dst;
  src.SetDefaults();
  src.NormalFont->SetHeight(30);
  src.NormalFont->SetColor(0x123456);
  src.MinWidth = 77;
  CopyMenuProp(&dst, &src);
  // Each object has its own fonts. With shared ones, changing the copy would also change its
  // source, and both would free the same font.
  EXPECT_NE(dst.NormalFont, src.NormalFont);
  EXPECT_FLOAT_EQ(dst.NormalFont->Height(), 30);
  EXPECT_EQ(dst.NormalFont->Color(), 0x123456u);
  EXPECT_EQ(dst.MinWidth, 77);
  EXPECT_EQ(dst.ItemHeight, src.ItemHeight);

  dst.SchemeFromColor(0x404040, 0x2080FF);
  EXPECT_EQ(dst.Alpha, 236);
  EXPECT_EQ(dst.Margins.left, 0);
  // At 0 nothing of the text colours is left. Each text ends at the background it is drawn on: hot
  // text at the hot colour, header text at the header's, and disabled text at the plain one.
  dst.BlendToBackground(0);
  EXPECT_EQ(dst.TextColor, dst.BackColor);
  EXPECT_EQ(dst.HotTextColor, dst.HotBackColor);
  EXPECT_EQ(dst.HeaderTextColor, dst.HeaderBackColor);
  EXPECT_EQ(dst.DisabledTextColor, dst.BackColor);
}

TEST(MenuModule, BlendLevelFollowsSettingsAndComposition) {
  const bool transparency = MenuTransparency;
  const std::int32_t level = AnimationLevel;
  // The composition query is a function pointer held in a variable. Setting it to null plays a
  // system without that call, where the last case expects level 1 rather than 2.
  const auto dwm = DwmIsCompositionEnabled;
  struct Case {
    bool Transparency;
    int Level;
    bool Dwm, Composition;
    int Expected;
  };
  for (const Case& c : {Case{false, 2, true, true, 0}, Case{true, 0, true, true, 0}, Case{true, 2, true, true, 2},
                        Case{true, 2, true, false, 0}, Case{true, 1, false, true, 1}}) {
    MenuTransparency = c.Transparency;
    AnimationLevel = c.Level;
    DwmIsCompositionEnabled = c.Dwm ? dwm : nullptr;
    zt::platform::SetCompositionEnabled(c.Composition);
    UpdateMenuBlendLevel();
    EXPECT_EQ(MenuBlendLevel, c.Expected) << c.Transparency << c.Level << c.Dwm << c.Composition;
  }
  // Both must be restored before the setters are tried, because the final check expects level 2,
  // which needs the query present and composition on.
  DwmIsCompositionEnabled = dwm;
  zt::platform::SetCompositionEnabled(true);
  // The settings' own setters refresh the level through the module's hook.
  MenuTransparency = true;
  AnimationLevel = level;
  // Transparency was set to true directly above, so this call makes a real change.
  // UpdateMenuBlendLevel is not called here, so the 0 can come only from the hook.
  SetMenuTransparency(false);
  EXPECT_EQ(MenuBlendLevel, 0);
  SetMenuTransparency(transparency);
  EXPECT_EQ(MenuBlendLevel, transparency && level > 0 ? 2 : 0);
}

TEST(MenuModule, TheAnimationLevelSetsMarginsAndADeviceChangeRestoresTheDefaults) {
  const std::int32_t level = AnimationLevel;
  SetFancyAnimations(3);
  EXPECT_EQ(DefaultMenuProp->Margins.top, 2);
  SetFancyAnimations(0);
  EXPECT_EQ(DefaultMenuProp->Margins.top, 0);
  SetFancyAnimations(level);

  // Two values that differ from the defaults are planted first. They can return to the standard
  // colour and step only if the device change applies the defaults again.
  DefaultMenuProp->BackColor = 0x00FF00;
  DefaultMenuProp->FadeStep = 1;
  const std::int32_t device = InputDeviceType;
  // Switches to another device type and then back, which triggers the reset and also leaves the
  // setting as it was found.
  SetInputDeviceType(2, 1);
  SetInputDeviceType(device, 1);
  EXPECT_EQ(DefaultMenuProp->BackColor, 0xC7C2B9u);
  EXPECT_EQ(DefaultMenuProp->FadeStep, 40);
}

}  // namespace
