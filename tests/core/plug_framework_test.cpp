// The framework's process-wide services: hints of the open editors routed to
// the right host, the per-thread progress hook, the host's entries in a
// parameter's popup menu and the idle message.
#include "controls/check_boxes.h"
#include "controls/quick_buttons.h"
#include "controls/quick_labels.h"
#include "controls/quick_menus.h"
#include "controls/vector_wheel.h"
#include "editor/synth_res_module.h"
#include "tests/core/plug_fixture.h"

namespace zt::test {
namespace {

using host::THostCall;
using host::TRecordingHost;
using host::TScriptedMenuEntry;

class PlugFrameworkTest : public PlugTest {
 protected:
  // The mouse rests over the middle of Control for one animation tick.
  static void HoverFor(TControl* Control) {
    POINT p = Control->ClientToScreen(POINT{Control->Width() / 2, Control->Height() / 2});
    SetCursorPos(p.x, p.y);
    Tick();
  }
};

TEST_F(PlugFrameworkTest, HintsGoToTheHostOfTheEditorUnderTheMouse) {
  TRecordingHost h1, h2;
  TTestPlug* a = NewPlug(h1, 1);
  TTestPlug* b = NewPlug(h2, 2);
  // A form of the same process beside the editors, with a hinted label.
  TForm* other = TForm::Create(nullptr);
  other->SetBounds(900, 100, 200, 100);
  TQuickLabel* foreign = TQuickLabel::Create(other);
  foreign->SetParent(other);
  foreign->SetBounds(10, 10, 100, 20);
  foreign->SetHint(u"short|somewhere else");
  other->Show();

  // No editor open: no hint reaches any host, and nothing tracks the mouse.
  Application->SetHintControl(Editor(a).VolWheel);
  Application->SetHint(u"|direct");
  HoverFor(foreign);
  EXPECT_TRUE(h1.Hints().empty());
  EXPECT_TRUE(h2.Hints().empty());

  ShowEditor(a, 100, 100);
  ShowEditor(b, 500, 100);
  HoverFor(b->Channel(9).PatchLabel);
  HoverFor(Editor(a).VolWheel);
  HoverFor(foreign);  // over no editor: the first opened one gets it
  EXPECT_EQ(h2.Hints(), (std::vector<std::string>{"Select percussive patch for channel 10"}));
  EXPECT_EQ(h1.Hints(), (std::vector<std::string>{"^b^aVolume", "somewhere else"}));

  // While a control holds the capture, the hint stays.
  SetCaptureControl(other);
  HoverFor(Editor(b).ReverbBtn);
  SetCaptureControl(nullptr);
  EXPECT_EQ(h2.Hints().size(), 1u);
  // Off every window, nothing changes either.
  SetCursorPos(-5000, -5000);
  Tick();
  EXPECT_EQ(h1.Hints().size(), 2u);
  other->Free();
}

TEST_F(PlugFrameworkTest, ProgressHookFollowsTheOldestLiveInstance) {
  TRecordingHost h1, h2;
  TTestPlug* a = NewPlug(h1, 1);
  TTestPlug* b = NewPlug(h2, 2);
  ProgressText() = u"Loading";
  ASSERT_TRUE(ProgressHook());
  ProgressHook()(5, 10);  // construction pointed it at the newest instance
  EXPECT_EQ(h2.Messages(hm::ProgressText).back().Text, "^.kLoading");

  Destroy(a);
  ProgressHook()(10, 10);
  EXPECT_EQ(h2.Messages(hm::ProgressText).back().Text, "^.uLoading");
  EXPECT_TRUE(h1.Messages(hm::ProgressText).empty());
  for (auto [pos, total, text] :
       {std::tuple{-3, 10, "^.aLoading"}, std::tuple{99, 10, "^.uLoading"}, std::tuple{1, 0, "Loading"}}) {
    ProgressHook()(pos, total);
    EXPECT_EQ(h2.Messages(hm::ProgressText).back().Text, text) << pos << "/" << total;
  }

  Destroy(b);
  EXPECT_FALSE(ProgressHook());
  ProgressText().clear();
}

TEST_F(PlugFrameworkTest, ParamMenuKeepsItsItemsAndAppendsTheHostsEntries) {
  TRecordingHost host;
  host.MenuEntries[0] = {{"Automate", 0}, {"Locked", kMenuEntryDisabled}, {"Linked \xC3\xA9", kMenuEntryTicked}};
  TTestPlug* plug = NewPlug(host, 4);
  TQuickPopupMenu* popup = TQuickPopupMenu::Create(nullptr);
  TMenuItem* menu = popup->Items();
  AddQuickMenuItem(menu, -1, u"&Reset", TNotifyEvent{});
  AddQuickMenuItem(menu, -1, u"-", TNotifyEvent{});
  AddQuickMenuItem(menu, -1, u"stale entry", TNotifyEvent{});
  TNotifyEvent click = TNotifyEvent::FromFunction([](void*, TObject*) {}, popup);

  plug->FillParamMenu(menu, 0, 2, click);
  ASSERT_EQ(menu->Count(), 5);
  EXPECT_FALSE(menu->Items(1)->Visible());
  EXPECT_EQ(menu->Items(2)->Caption(), u"Automate");
  EXPECT_NE(dynamic_cast<TQuickMenuItem*>(menu->Items(2)), nullptr);
  EXPECT_EQ(menu->Items(3)->Tag(), 1);
  EXPECT_FALSE(menu->Items(3)->Enabled());
  EXPECT_EQ(menu->Items(4)->Caption(), u"Linked \u00E9");
  EXPECT_TRUE(menu->Items(4)->Checked());
  EXPECT_TRUE(menu->Items(4)->OnClick == click);
  std::vector<THostCall> asked = host.Messages(hm::ParamMenuEntry);
  ASSERT_EQ(asked.size(), 4u);  // entries 0..2, then the one that is not there
  EXPECT_EQ(asked[3].Value, 3);

  // A host without entries leaves the kept items, the separator hidden.
  TRecordingHost empty;
  TTestPlug* other = NewPlug(empty, 5);
  other->FillParamMenu(menu, 0, 2, click);
  ASSERT_EQ(menu->Count(), 2);
  EXPECT_EQ(menu->Items(0)->Caption(), u"&Reset");
  EXPECT_TRUE(menu->Items(0)->Visible());
  EXPECT_FALSE(menu->Items(1)->Visible());
  EXPECT_EQ(empty.Messages(hm::ParamMenuEntry).size(), 1u);
  popup->Free();
}

TEST_F(PlugFrameworkTest, IdleGoesToTheHostOfTheOldestInstance) {
  Application->DoApplicationIdle();  // no instance: nothing to tell
  TRecordingHost h1, h2;
  NewPlug(h1, 11);
  NewPlug(h2, 12);
  Application->DoApplicationIdle();
  ASSERT_EQ(h1.Messages(hm::Idle).size(), 1u);
  EXPECT_EQ(h1.Messages(hm::Idle)[0].Tag, 11);
  EXPECT_TRUE(h2.Messages(hm::Idle).empty());
}

TEST_F(PlugFrameworkTest, ModuleUnloadUnhooksTheApplication) {
  TRecordingHost host;
  NewPlug(host);
  EXPECT_TRUE(Application->OnHint);
  EXPECT_TRUE(Application->OnIdle);
  // A use of its own keeps the application object alive past the unload.
  InitForms();
  TearDown();
  EXPECT_FALSE(Application->OnHint);
  EXPECT_FALSE(Application->OnIdle);
  EXPECT_FALSE(Application->OnGetMainFormHandle);
  EXPECT_EQ(Application->Handle(), nullptr);
  DoneForms();
  EXPECT_EQ(PlugHelper, nullptr);
  EXPECT_EQ(PlugGui(), nullptr);
  EXPECT_EQ(SynthResModule, nullptr);
  SetUp();
}

}  // namespace
}  // namespace zt::test
