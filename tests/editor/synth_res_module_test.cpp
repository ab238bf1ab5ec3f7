// The resource module: made from its definition by the first instance of
// the process, the knob's popup menu with Reset and the host's entries, the
// reset and the host message of a chosen entry, and the favourite folders
// read when the module is made and written when the library unloads.
#include "editor/synth_res_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "com/file_dialog.h"
#include "controls/vector_wheel.h"
#include "core/test_plug.h"
#include "editor/plugin_entry.h"
#include "editor/synth_editor.h"
#include "host/lib/host_window.h"
#include "host/lib/recording_host.h"
#include "support/test_support.h"
#include "vcl/form_loader.h"
#include "win/clock.h"
#include "win/input.h"
#include "win/kernel.h"
#include "win/messages.h"
#include "win/registry.h"
#include "win/testing_input.h"

namespace {

using zt::host::THostCall;
using zt::host::TRecordingHost;
using zt::test::U8;
using zt::test::W;

// An editor form in the small: it belongs to an instance and holds a volume
// knob whose menu is the module's and whose change reports to the host.
class TTestEditorForm : public TForm, public IPlugOwnerForm {
 public:
  explicit TTestEditorForm(TComponent* AOwner) : TForm(AOwner) {}
  VCL_CREATE(TTestEditorForm)
  static TTestEditorForm* Make(TTestPlug* Plug) {
    auto* f = TTestEditorForm::Create(nullptr);
    f->FPlug = Plug;
    f->SetBorderStyle(bsNone);
    f->SetBounds(100, 100, 200, 150);
    f->VolWheel = TVectorWheel::Create(f);
    f->VolWheel->SetParent(f);
    f->VolWheel->SetBounds(20, 20, 60, 60);
    f->VolWheel->SetMax(160);
    f->VolWheel->SetDefaultValue(128);
    f->VolWheel->SetValue(40);
    f->VolWheel->SetTag(0);
    f->VolWheel->Loaded();
    f->VolWheel->SetPopupMenu(SynthResModule->WheelMenu);
    f->VolWheel->OnChange = TNotifyEvent::Bind<&TTestEditorForm::VolChange>(f);
    return f;
  }
  TTestPlug* Plug() const override { return FPlug; }
  void VolChange(TObject*) { FPlug->Host()->ParameterChanged(FPlug->Tag(), VolWheel->Tag(), VolWheel->Value()); }
  TVectorWheel* VolWheel = nullptr;

 private:
  TTestPlug* FPlug = nullptr;
};

// The menu's root items as a user would see them: the visible captions with
// their tags.
std::vector<std::string> VisibleItems(TMenu* Menu) {
  std::vector<std::string> out;
  for (int i = 0; i < Menu->Items()->Count(); ++i) {
    TMenuItem* it = Menu->Items()->Items(i);
    if (it->Visible()) out.push_back(U8(it->Caption()) + " #" + std::to_string(it->Tag()));
  }
  return out;
}

std::vector<std::string> RegistryFavorites() {
  std::vector<std::string> out;
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kFavoriteDirsKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return {"no key"};
  DWORD count = 0, size = sizeof count, type = 0;
  RegQueryValueExW(k, u"Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size);
  for (DWORD i = 0; i < count; ++i) {
    WCHAR buf[512] = {};
    size = sizeof buf;
    const std::u16string name = W(std::to_string(i));
    RegQueryValueExW(k, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    out.push_back(U8(buf));
  }
  RegCloseKey(k);
  return out;
}

void WriteRegistryFavorites(const std::vector<std::u16string>& Folders) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kFavoriteDirsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  const DWORD count = static_cast<DWORD>(Folders.size());
  RegSetValueExW(k, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
  for (DWORD i = 0; i < count; ++i) {
    const std::u16string name = W(std::to_string(i));
    RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Folders[i].c_str()),
                   static_cast<DWORD>((Folders[i].size() + 1) * 2));
  }
  RegCloseKey(k);
}

std::vector<std::string> Lines(const TStrings& List) {
  std::vector<std::string> out;
  for (int i = 0; i < List.Count(); ++i) out.push_back(U8(List.Strings(i)));
  return out;
}

// Each test starts as a fresh load would leave the process: the plug-in's
// modules started, no resource module yet, an empty registry of its own.
class ResModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSavedRegistry = zt::platform::RegistryFile();
    zt::platform::UseRegistryFile("");
    ASSERT_TRUE(InitializePluginModules());
    FWasManual = zt::platform::Clock::IsManual();
    zt::platform::Clock::SetManual(true);
    Host.MenuEntries.clear();
  }
  void TearDown() override {
    for (TTestEditorForm* f : FForms) f->Free();
    for (TTestPlug* p : FPlugs) p->DestroyInstance();
    zt::testing::SetIdleStep(nullptr);
    zt::testing::SetFileDialogScript(nullptr);
    zt::testing::ClearPendingInput();
    FinalizePluginModules();
    zt::platform::Clock::SetManual(FWasManual);
    zt::platform::UseRegistryFile(FSavedRegistry);
  }
  TTestPlug* NewPlug(INT_PTR Tag = 1) {
    TTestPlug* p = TTestPlug::Create(&Host, Tag);
    if (p) FPlugs.push_back(p);
    return p;
  }
  TTestEditorForm* NewForm(TTestPlug* Plug) {
    FForms.push_back(TTestEditorForm::Make(Plug));
    return FForms.back();
  }
  // Runs the menu's popup handling as opening it on Control does.
  static void PopupOn(TControl* Control) {
    SynthResModule->WheelMenu->SetPopupComponent(Control);
    SynthResModule->WheelMenu->DoPopup(SynthResModule->WheelMenu);
  }
  TRecordingHost Host;
  std::vector<TTestPlug*> FPlugs;
  std::vector<TTestEditorForm*> FForms;
  std::string FSavedRegistry;
  bool FWasManual = false;
};

TEST_F(ResModuleTest, TheFirstInstanceMakesTheModuleFromItsDefinition) {
  EXPECT_EQ(SynthResModule, nullptr);
  ASSERT_NE(NewPlug(1), nullptr);
  ASSERT_NE(SynthResModule, nullptr);
  TSynthResModule* first = SynthResModule;
  ASSERT_NE(NewPlug(2), nullptr);
  EXPECT_EQ(SynthResModule, first) << "one per process";

  EXPECT_EQ(first->Name(), u"SynthResModule");
  EXPECT_EQ(first->DesignWidth, 517);
  EXPECT_EQ(first->DesignHeight, 350);
  ASSERT_NE(first->WheelMenu, nullptr);
  EXPECT_EQ(VisibleItems(first->WheelMenu), (std::vector<std::string>{"&Reset #0", "- #0"}));
  EXPECT_EQ(first->WheelMenu->Items()->Items(0), first->ResetMenu);
  EXPECT_EQ(first->WheelMenu->Items()->Items(1), first->N19);
  EXPECT_EQ(first->WheelMenu->AutoHotkeys(), maManual);
  EXPECT_EQ(first->WheelMenu->AutoLineReduction(), maManual);
  ASSERT_NE(first->OpenDialog, nullptr);
  EXPECT_EQ(first->OpenDialog->Filter(), u"Downloadable Sounds (*.dls)|*.dls");
  EXPECT_EQ(U8(first->OpenDialog->GetFilter(1)), ".dls");
  EXPECT_EQ(first->OpenDialog->Options(), (TOpenOptions{ofPathMustExist, ofFileMustExist, ofEnableSizing}));
  EXPECT_EQ(first->OpenDialog->MaxCount(), 16);
  EXPECT_FALSE(first->OpenDialog->ShowFullPath());
  EXPECT_FALSE(first->OpenDialog->SetInitDirFrom1st());
  EXPECT_EQ(FindGlobalModule("SynthResModule"), first) << "editor forms reach its menu by name";

  // The default menu properties carry the tint's hue.
  TQuickMenuProp tinted;
  tinted.SetDefaults();
  tinted.ShiftHue(kMenuTint);
  EXPECT_EQ(DefaultMenuProp->BackColor, tinted.BackColor);
  EXPECT_EQ(DefaultMenuProp->HotBackColor, tinted.HotBackColor);
}

TEST_F(ResModuleTest, TheKnobsMenuShowsResetThenTheHostsEntries) {
  TTestPlug* plug = NewPlug();
  TTestEditorForm* form = NewForm(plug);
  TQuickPopupMenu* menu = SynthResModule->WheelMenu;
  const struct {
    const char* Name;
    std::vector<zt::host::TScriptedMenuEntry> Entries;
    std::vector<std::string> Shown;
  } cases[] = {
      {"no entries", {}, {"&Reset #0"}},
      {"two entries",
       {{"Learn MIDI", 0}, {"Automate", kMenuEntryTicked}},
       {"&Reset #0", "Learn MIDI #0", "Automate #1"}},
      {"one again: the old ones go", {{"Learn MIDI", kMenuEntryDisabled}}, {"&Reset #0", "Learn MIDI #0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Host.MenuEntries[0] = c.Entries;
    PopupOn(form->VolWheel);
    EXPECT_EQ(VisibleItems(menu), c.Shown) << "the separator is hidden";
    EXPECT_EQ(menu->Items()->Tag(), 0) << "the knob's parameter index";
  }
  EXPECT_FALSE(menu->Items()->Items(2)->Enabled());

  // A host entry chosen: message 0 with the knob's Tag and the entry's.
  Host.MenuEntries[0] = {{"Learn MIDI", 0}, {"Automate", 0}};
  PopupOn(form->VolWheel);
  ASSERT_EQ(menu->Items()->Count(), 4);
  EXPECT_TRUE(menu->Items()->Items(1)->Visible() == false);
  Host.ClearCalls();
  menu->Items()->Items(3)->Click();
  const std::vector<THostCall> sent = Host.Messages(0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Tag, plug->Tag());
  EXPECT_EQ(sent[0].Index, 0);
  EXPECT_EQ(sent[0].Value, 1);
}

// The menu's loop asks these steps whenever it waits: the test's hands.
std::vector<std::function<void()>>& LoopSteps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}
bool NextLoopStep() {
  auto& s = LoopSteps();
  if (s.empty()) return false;
  std::function<void()> f = std::move(s.front());
  s.erase(s.begin());
  f();
  return true;
}
void Key(int VKey) {
  zt::testing::KeyDown(VKey);
  zt::testing::KeyUp(VKey);
}

TEST_F(ResModuleTest, ResetOnTheEditorsKnobSetsItsDefaultAndReportsToTheHost) {
  TTestPlug* plug = NewPlug();
  // The instance's own editor, shown by the host, the knob turned down.
  HWND window = zt::host::CreateHostWindow(100, 100, 277, 248);
  plug->HandleMessage(pm::EditorShow, 0, reinterpret_cast<INT_PTR>(window));
  zt::testing::PumpMessages();
  TVectorWheel* knob = dynamic_cast<TSynthEditorForm*>(plug->EditorForm())->VolWheel;
  knob->SetValue(40);
  Host.MenuEntries[0] = {{"Learn MIDI", 0}};
  std::vector<std::string> shown;
  LoopSteps() = {[&] {
                   shown = VisibleItems(SynthResModule->WheelMenu);
                   Key(VK_DOWN);  // the first item: Reset
                 },
                 [&] { Key(VK_RETURN); }};
  zt::testing::SetIdleStep(&NextLoopStep);
  Host.ClearCalls();
  // A right click on the knob opens the module's menu on it.
  const POINT centre = knob->ClientToScreen(POINT{15, 15});
  zt::testing::Click(centre.x, centre.y, zt::testing::Button::Right);
  zt::testing::PumpMessages();
  EXPECT_EQ(shown, (std::vector<std::string>{"&Reset #0", "Learn MIDI #0"}));
  EXPECT_EQ(SynthResModule->WheelMenu->PopupComponent(), knob);
  EXPECT_EQ(knob->Value(), 128);
  const std::vector<THostCall> calls = Host.OfKind(THostCall::kParameterChanged);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ID, 0);
  EXPECT_EQ(calls[0].Value, 128);
  EXPECT_EQ(plug->ApplyParameter(0, 0, pf::Get), 128);  // the instance took it
  EXPECT_TRUE(Host.Messages(0).empty()) << "no host entry was chosen";
  plug->HandleMessage(pm::EditorShow, 0, 0);
  DestroyWindow(window);
}

TEST_F(ResModuleTest, FavoritesAreReadByTheFirstInstanceAndWrittenOnceAtUnload) {
  zt::test::TempDir tmp;
  std::filesystem::create_directories(tmp / "banks");
  const std::u16string banks = W((tmp / "banks").string());
  WriteRegistryFavorites({u"/old"});
  NewPlug(1);
  EXPECT_EQ(Lines(SynthResModule->OpenDialog->Favorites()), std::vector<std::string>{"/old"});
  WriteRegistryFavorites({u"/changed meanwhile"});
  NewPlug(2);
  EXPECT_EQ(Lines(SynthResModule->OpenDialog->Favorites()), std::vector<std::string>{"/old"}) << "read once";

  // The user adds a folder in the bank dialog; nothing is written yet.
  zt::testing::SetFileDialogScript([&](zt::testing::FileDialogDriver& dlg) {
    EXPECT_TRUE(dlg.NavigateTo(banks));
    zt::testing::FileDialogControl menu;
    ASSERT_TRUE(dlg.Control(kFavMenuId, menu));
    EXPECT_EQ(dlg.ChooseItem(kFavMenuId, menu.Items.back().Id), S_OK);
    dlg.Cancel();
  });
  EXPECT_FALSE(SynthResModule->OpenDialog->Execute());
  EXPECT_EQ(Lines(SynthResModule->OpenDialog->Favorites()), (std::vector<std::string>{U8(banks), "/old"}));
  EXPECT_EQ(RegistryFavorites(), std::vector<std::string>{"/changed meanwhile"});

  // The host destroys its instances and unloads the library: written once.
  for (TTestPlug* p : FPlugs) p->DestroyInstance();
  FPlugs.clear();
  const HINSTANCE self = GetModuleHandleW(nullptr);
  ASSERT_TRUE(DllMain(self, DLL_PROCESS_DETACH, nullptr));
  EXPECT_EQ(SynthResModule, nullptr);
  EXPECT_EQ(RegistryFavorites(), (std::vector<std::string>{U8(banks), "/old"}));

  // The next load: the first instance reads them.
  ASSERT_TRUE(DllMain(self, DLL_PROCESS_ATTACH, nullptr));
  EXPECT_EQ(SynthResModule, nullptr);
  NewPlug(3);
  ASSERT_NE(SynthResModule, nullptr);
  EXPECT_EQ(Lines(SynthResModule->OpenDialog->Favorites()), (std::vector<std::string>{U8(banks), "/old"}));

  // Unchanged favourites are not written back over what another process
  // wrote meanwhile.
  WriteRegistryFavorites({u"/other process"});
  for (TTestPlug* p : FPlugs) p->DestroyInstance();
  FPlugs.clear();
  ASSERT_TRUE(DllMain(self, DLL_PROCESS_DETACH, nullptr));
  EXPECT_EQ(RegistryFavorites(), std::vector<std::string>{"/other process"});
  ASSERT_TRUE(DllMain(self, DLL_PROCESS_ATTACH, nullptr));
}

}  // namespace
