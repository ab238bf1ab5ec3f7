// The name dialog: renaming through EditName (Enter, OK, Escape, the close
// button), the recent lists, the colour buttons and their menu with its
// previews, the system colour dialog, the icon and presets menus, the menu-only
// modes, the keys, the input device type that opens the presets at once, the
// combo button's rename, and the picture of a name being edited.
#include "controls/name_dialog.h"

#include <gtest/gtest.h>

#include "controls/check_boxes.h"
#include "controls/combo_button.h"
#include "controls/menu_window.h"
#include "controls/quick_labels.h"
#include "controls/text_editor.h"
#include "controls_test_support.h"
#include "gui/new_caption.h"
#include "menu_test_support.h"
#include "support/test_support.h"
#include "vcl/forms.h"
#include "win/commdlg.h"
#include "win/input.h"
#include "win/screenshot.h"

namespace {

using namespace zt::test;
using zt::testing::Button;
using S = MenuScript;

class NameDialogs : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    zt::platform::SetScreenSize(1024, 768);
    zt::testing::SetIdleStep(&MenuScript::Step);
    S::Steps().clear();
    RecentColors().fill(TNameColor{});
    RecentPresets().fill(TNameColor{});
  }
  void TearDown() override {
    S::Steps().clear();
    zt::testing::SetIdleStep(nullptr);
    zt::testing::SetChooseColorScript({});
    InputDeviceType = 0;
    PresetsFileName.clear();
    ControlsTest::TearDown();
  }
  // The dialog that is open (the active form), or null.
  static TNameEditForm* Dialog() { return dynamic_cast<TNameEditForm*>(Screen->ActiveForm()); }
  static void Keys(std::initializer_list<int> Mods, int VKey) {
    for (int m : Mods) zt::testing::KeyDown(m);
    zt::testing::KeyDown(VKey);
    zt::testing::KeyUp(VKey);
    for (int m : Mods) zt::testing::KeyUp(m);
  }
  static void Type(const char16_t* Text) {
    for (; *Text; ++Text) zt::testing::TypeChar(*Text);
  }
  // A key with the character its translation gives (Enter, Escape).
  static void Press(int VKey, char16_t Char) {
    zt::testing::KeyDown(VKey);
    zt::testing::TypeChar(Char);
    zt::testing::KeyUp(VKey);
  }
  // What the last dialog left: the rest of its key presses and its guard.
  static void Done() {
    zt::testing::ClearPendingInput();
    S::Steps().clear();
  }
  // Runs the steps queued so far, then one that ends a dialog left open (a
  // failure), so that no test waits for ever.
  static void Guard() {
    S::Then([] {
      if (TCustomForm* f = Screen->ActiveForm(); f && f->ModalResult() == mrNone) {
        ADD_FAILURE() << "the dialog was left open";
        f->SetModalResult(mrCancel);
      }
    });
  }
  static POINT Middle(TControl* C) { return C->ClientToScreen(POINT{C->Width() / 2, C->Height() / 2}); }
};

TEST_F(NameDialogs, EditNameRenamesOnEnterAndChangesNothingOnEscape) {
  UnicodeString name = u"Old name";
  S::Then([] {
    TNameEditForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    // Only the name field and the title bar with OK and close.
    EXPECT_TRUE(d->NameEdit->Visible());
    EXPECT_FALSE(d->Color1Btn->Visible());
    EXPECT_FALSE(d->Color2Btn->Visible());
    EXPECT_FALSE(d->IconBtn->Visible());
    EXPECT_FALSE(d->SearchLabel->Visible());
    EXPECT_FALSE(d->MenuBtn->Visible());
    EXPECT_TRUE(d->OkBtn->Visible());
    EXPECT_TRUE(d->CloseBtn->Visible());
    EXPECT_EQ(d->NewCaption->Caption(), u"Rename");
    EXPECT_TRUE(d->NameEdit->Focused());
    EXPECT_EQ(d->NameEdit->SelText(), u"Old name") << "the whole name selected";
    Type(u"New");
  });
  S::Then([] { Press(VK_RETURN, u'\r'); });
  Guard();
  EXPECT_TRUE(EditName(300, 300, u"Rename", name, 0, 0));
  EXPECT_EQ(name, u"New");
  EXPECT_EQ(Screen->ActiveForm(), nullptr) << "the form is gone";
  Done();

  S::Then([] {
    Type(u"Lost");
    Press(VK_ESCAPE, 0x1B);
  });
  Guard();
  EXPECT_FALSE(EditName(300, 300, u"Rename", name, 0, 0));
  EXPECT_EQ(name, u"New") << "cancelling changes nothing";
}

TEST_F(NameDialogs, APictureOfANameBeingEdited) {
  UnicodeString name = u"Strings";
  std::int32_t color = 0x3070D0, color2 = 0x60A040, icon = 3;
  RecentPresets()[0] = TNameColor{u"Brass", 0x2090E0, 8};
  S::Then([] {
    TNameEditForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    Keys({}, VK_END);
    Keys({}, VK_SPACE);  // a space comes from its key, not its character
    Type(u"section");
    Keys({VK_SHIFT}, VK_LEFT);
    Keys({VK_SHIFT}, VK_LEFT);
    Keys({VK_SHIFT}, VK_LEFT);
  });
  S::Then([] {
    TNameEditForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->NameEdit->SelText(), u"ion");
    EXPECT_EQ(d->NameEdit->CaretAlpha(), 256) << "the caret shows right after the key";
    TDIB* pic = Composed(d, d->Width(), d->Height());
    const std::string path = (BinDir() / "name_dialog.png").string();
    EXPECT_TRUE(zt::platform::WritePng(path, reinterpret_cast<const std::uint32_t*>(pic->ScanLine(0)), pic->Width,
                                       pic->Height, pic->Stride));
    pic->Free();
    Press(VK_ESCAPE, 0x1B);
  });
  Guard();
  EXPECT_FALSE(EditNameColorIcon(300, 300, u"Track name", name, color, color2, icon, 0, NDF_Presets | NDF_Color2));
}

}  // namespace
