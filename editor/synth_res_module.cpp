/*
 * Holds the one data module that the editors of a process share and routes its parameter menu to
 * the right instance. The module stores no instance: the menu handlers start from the control the
 * popup opened on, and PopupPlug asks the form owning it. SynthResModule_Init has to register the
 * class before CreateSynthResModule loads the definition, and SynthResModule_Fini frees whatever
 * is left at unload.
 */
#include "editor/synth_res_module.h"

#include "controls/quick_buttons.h"
#include "controls/selector.h"
#include "core/plug_editor.h"
#include "core/test_plug.h"
#include "runtime/gui_thread.h"
#include "vcl/typinfo.h"
#include "win/registry.h"

TSynthResModule* SynthResModule = nullptr;

namespace {

// Copies the list by value so it can be compared later; order counts, so moving a folder is a
// change too.
std::vector<UnicodeString> Folders(const TStrings& List) {
  std::vector<UnicodeString> out;
  for (int i = 0; i < List.Count(); ++i) out.push_back(List.Strings(i));
  return out;
}

}  // namespace

void TSynthResModule::SynthResModuleCreate(TObject*) {
  ZT_ASSERT_GUI();
  OpenDialog->FavFromRegistry(HKEY_CURRENT_USER, kFavoriteDirsKey);
  // Taken after the registry read; an earlier copy would make the loaded folders look like a
  // change and have them written back.
  FReadFavorites = Folders(OpenDialog->Favorites());
  EnsureMenuDefaults();
  if (DefaultMenuProp) DefaultMenuProp->ShiftHue(kMenuTint);
}

void TSynthResModule::SynthResModuleDestroy(TObject*) {
  ZT_ASSERT_GUI();
  if (OpenDialog && Folders(OpenDialog->Favorites()) != FReadFavorites)
    OpenDialog->FavToRegistry(HKEY_CURRENT_USER, kFavoriteDirsKey);
}

TTestPlug* TSynthResModule::PopupPlug() const {
  TComponent* control = WheelMenu->PopupComponent();
  // A cast across to an unrelated interface: it gives null when the owner is not an instance's
  // form.
  auto* form = control ? dynamic_cast<IPlugOwnerForm*>(control->Owner()) : nullptr;
  return form ? form->Plug() : nullptr;
}

void TSynthResModule::WheelMenuPopup(TObject*) {
  ZT_ASSERT_GUI();
  TComponent* control = WheelMenu->PopupComponent();
  if (!control) return;
  WheelMenu->Items()->SetTag(control->Tag());
  TTestPlug* plug = PopupPlug();
  if (!plug) return;
  plug->FillParamMenu(WheelMenu->Items(), static_cast<std::int32_t>(control->Tag()), 2,
                      TNotifyEvent::Bind<&TSynthResModule::EditEventsMenuClick>(this));
}

void TSynthResModule::ResetMenuClick(TObject*) {
  ZT_ASSERT_GUI();
  TComponent* control = WheelMenu->PopupComponent();
  // Selectors and buttons reset differently; a control of another kind is left as it is.
  if (auto* selector = dynamic_cast<TCustomSelector*>(control))
    selector->ResetToDefault();
  else if (auto* button = dynamic_cast<TQuickBtn*>(control))
    button->SetDownClick(false, true);
}

void TSynthResModule::EditEventsMenuClick(TObject* Sender) {
  ZT_ASSERT_GUI();
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  TComponent* control = WheelMenu->PopupComponent();
  TTestPlug* plug = PopupPlug();
  if (!item || !control || !plug) return;
  plug->SendHostMessage(0, control->Tag(), item->Tag());
}

void CreateSynthResModule() {
  ZT_ASSERT_GUI();
  // Created without an owner, so FreeSynthResModule has to release it.
  if (!SynthResModule) SynthResModule = TSynthResModule::Create(nullptr);
}

void FreeSynthResModule() {
  ZT_ASSERT_GUI();
  if (TSynthResModule* m = SynthResModule) {
    // Cleared before Free, so code running during the destruction sees null and not a
    // half-destroyed module.
    SynthResModule = nullptr;
    m->Free();
  }
}

bool SynthResModule_Init() {
  RegisterClassInfo<TSynthResModule, TDataModule>("TSynthResModule")
      .Method<&TSynthResModule::SynthResModuleCreate>("SynthResModuleCreate")
      .Method<&TSynthResModule::SynthResModuleDestroy>("SynthResModuleDestroy")
      .Method<&TSynthResModule::WheelMenuPopup>("WheelMenuPopup")
      .Method<&TSynthResModule::ResetMenuClick>("ResetMenuClick")
      .Method<&TSynthResModule::EditEventsMenuClick>("EditEventsMenuClick")
      .Field<&TSynthResModule::WheelMenu>("WheelMenu")
      .Field<&TSynthResModule::ResetMenu>("ResetMenu")
      .Field<&TSynthResModule::N19>("N19")
      .Field<&TSynthResModule::OpenDialog>("OpenDialog");
  return true;
}

void SynthResModule_Fini() { FreeSynthResModule(); }
