// The shared GUI settings: High Visibility from the registry, the animation
// level with the menu margins, the smoothing factor.
#include "graphics/gui_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/anim_timer.h"
#include "graphics/disp_metrics.h"
#include "win/registry.h"

namespace {

// The registry file and the switch are both global, so the fixture saves them and gives them back
// after each test.
class HighVisibility : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldRegistry = zt::platform::RegistryFile();
    FOld = HighVisibilitySwitch;
  }
  void TearDown() override {
    zt::platform::UseRegistryFile(FOldRegistry);
    HighVisibilitySwitch = FOld;
  }
  // A fresh registry; Value null: the key exists without the value.
  static void Store(const char16_t* Value, DWORD Type = REG_SZ) {
    zt::platform::UseRegistryFile("");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kGeneralSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // A REG_DWORD case ignores Value and writes 1, while a null Value with REG_SZ writes nothing
    // and leaves the key without the value.
    if (Value && Type == REG_SZ) {
      const std::u16string v = Value;
      RegSetValueExW(key, u"High Visibility", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                     static_cast<DWORD>((v.size() + 1) * sizeof(char16_t)));
    } else if (Type == REG_DWORD) {
      // 1 would turn the switch on if the type were ignored, which the case that starts from false
      // would reveal.
      const DWORD one = 1;
      RegSetValueExW(key, u"High Visibility", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    }
    RegCloseKey(key);
  }
  std::string FOldRegistry;
  bool FOld = false;
};

// A non-zero decimal turns the switch on and 0 turns it off; other text, another type or a missing
// value leaves it alone. The malformed texts that contain a 1 start from false, so a lenient
// reader would flip the switch.
TEST_F(HighVisibility, DecimalValuesSetTheSwitchAndOthersKeepIt) {
  struct Case {
    const char16_t* Value;
    DWORD Type;
    bool Before, After;
  } cases[] = {
      {u"1", REG_SZ, false, true},    {u"7", REG_SZ, false, true},        {u"-1", REG_SZ, false, true},
      {u"0", REG_SZ, true, false},    {nullptr, REG_SZ, true, true},      {nullptr, REG_SZ, false, false},
      {u"", REG_SZ, true, true},      {u"yes", REG_SZ, false, false},     {u"1 ", REG_SZ, false, false},
      {u"0x1", REG_SZ, false, false}, {nullptr, REG_DWORD, false, false},
  };
  for (const Case& c : cases) {
    Store(c.Value, c.Type);
    // The switch is set for each case because the read may leave it untouched, and the result of
    // the previous case would then remain.
    HighVisibilitySwitch = c.Before;
    ReadHighVisibility();
    EXPECT_EQ(HighVisibilitySwitch, c.After)
        << (c.Value ? std::string(c.Value, c.Value + std::u16string(c.Value).size()) : std::string("(none)"))
        << " type " << c.Type;
  }
  // No key at all keeps it too.
  zt::platform::UseRegistryFile("");
  HighVisibilitySwitch = true;
  ReadHighVisibility();
  EXPECT_TRUE(HighVisibilitySwitch);
}

std::vector<int> g_margins;
void RecordMargins(int Margin) { g_margins.push_back(Margin); }

// The list counts on a start at level 2: the first call then changes nothing, 3 gives margin 2,
// the repeated 3 nothing, 4 gives 2 again and the return to 2 gives 0. From another level the
// first call would add an entry, which is why the message shows the level.
TEST(GuiSettings, AnimationLevelSetsTheMenuMarginsOnlyWhenItChanges) {
  const int oldLevel = AnimationLevel;
  g_margins.clear();
  ApplyDefaultMenuMargins = &RecordMargins;
  SetFancyAnimations(2);
  SetFancyAnimations(3);
  SetFancyAnimations(3);
  SetFancyAnimations(4);
  SetFancyAnimations(2);
  // The hook goes before the level is restored, so that the clean-up adds no entry to the list
  // checked below.
  ApplyDefaultMenuMargins = nullptr;
  SetFancyAnimations(oldLevel);
  EXPECT_EQ(g_margins, (std::vector<int>{2, 2, 0})) << "started at level " << oldLevel;
}

int g_blendUpdates = 0;
void CountBlendUpdate() { ++g_blendUpdates; }

// A level refreshes the menus only when it changes, a transparency setting even when it repeats
// the value: 1 + 2 = 3 updates.
TEST(GuiSettings, MenusFollowALevelChangeAndEveryTransparencySetting) {
  const int oldLevel = AnimationLevel;
  const bool oldTransparency = MenuTransparency;
  UpdateMenuBlendLevelHook = &CountBlendUpdate;
  g_blendUpdates = 0;
  SetFancyAnimations(oldLevel);
  EXPECT_EQ(g_blendUpdates, 0) << "an unchanged level refreshed the menus";
  SetFancyAnimations(oldLevel + 1);
  EXPECT_EQ(g_blendUpdates, 1);
  SetMenuTransparency(!oldTransparency);
  SetMenuTransparency(!oldTransparency);
  EXPECT_EQ(g_blendUpdates, 3);
  // From here on the hook is null, and the restoring calls must work without it.
  UpdateMenuBlendLevelHook = nullptr;
  SetFancyAnimations(oldLevel);
  SetMenuTransparency(oldTransparency);
}

// The coefficient falls as the factor grows, from exactly 1 at 0, yet stays above 0 at 512.
TEST(GuiSettings, SmoothingFactorRecomputesTheCoefficient) {
  const int old = SmoothingFactor;
  SetSmoothingFactor(0);
  EXPECT_EQ(SmoothingCoefficient, 1.0f);
  SetSmoothingFactor(128);
  const float at128 = SmoothingCoefficient;
  SetSmoothingFactor(512);
  EXPECT_LT(SmoothingCoefficient, at128);
  EXPECT_GT(SmoothingCoefficient, 0.0f);
  SetSmoothingFactor(old);
}

}  // namespace
