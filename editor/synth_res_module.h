// The resource module (module SynthResModule): one data module per process,
// SynthResModule, holding what every editor shares: the parameter popup menu
// of the volume knob (Reset, then the host's own entries for the parameter)
// and the bank open dialog with its favourite folders, which are kept in the
// registry from one run of the host to the next. Its layout is the form
// definition TSynthResModule (forms/), loaded when it is made.
//
// Life: the first plug-in instance of the process makes it (through the
// editor seam's EnsureResModule); the module's finalization frees it at
// unload. The favourites are read once, when it is made, and written once,
// when it is freed, and then only when they changed: an instance that left
// them alone does not overwrite what another process wrote meanwhile.
//
// The menu reaches the instance through the form that owns the control it
// pops up on: that form implements IPlugOwnerForm.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <vector>

#include "controls/fav_open_dialog.h"
#include "controls/quick_menus.h"
#include "vcl/forms.h"

class TTestPlug;

// A form that belongs to one plug-in instance (the editor form).
class IPlugOwnerForm {
 public:
  // [gui] The instance the form belongs to (null while it has none).
  virtual TTestPlug* Plug() const = 0;

 protected:
  ~IPlugOwnerForm() = default;
};

// The favourite folders' key under HKEY_CURRENT_USER.
inline constexpr const char16_t* kFavoriteDirsKey = u"Software\\Veltrano\\Shared\\Plugins\\Zorbi Tavik\\Favorite dirs";
// The tint of the default popup-menu properties.
constexpr TWinColor kMenuTint = 0x91847E;

class TSynthResModule : public TDataModule {
 public:
  VCL_CREATE(TSynthResModule)
  // [gui] The components come from the definition.
  explicit TSynthResModule(TComponent* AOwner) : TDataModule(AOwner) {}

  // The definition's components.
  TQuickPopupMenu* WheelMenu = nullptr;
  TQuickMenuItem* ResetMenu = nullptr;
  TQuickMenuItem* N19 = nullptr;
  TFavOpenDialog* OpenDialog = nullptr;

  // [gui] OnCreate: the favourites from the registry, then the default menu
  // properties tinted with kMenuTint.
  void SynthResModuleCreate(TObject* Sender);
  // [gui] OnDestroy: the favourites to the registry when they changed.
  void SynthResModuleDestroy(TObject* Sender);
  // [gui] Before the menu opens on a control: the root item takes the
  // control's Tag (the parameter index); the owner form's instance keeps
  // the first two items, hides the separator and appends the host's entries
  // for the parameter, each with its entry number as Tag.
  void WheelMenuPopup(TObject* Sender);
  // [gui] The control the menu opened on goes back to its default (with
  // its change event, as a user's change).
  void ResetMenuClick(TObject* Sender);
  // [gui] A host entry chosen: host message 0 with the control's Tag and the
  // entry's.
  void EditEventsMenuClick(TObject* Sender);

 private:
  // The instance of the form that owns the control the menu opened on.
  TTestPlug* PopupPlug() const;
  std::vector<UnicodeString> FReadFavorites;  // the list as read at creation
};

// The process's module; null before the first instance and after unload.
extern TSynthResModule* SynthResModule;
// [gui] Makes the module unless it exists. Throws EFormError when its
// definition cannot be loaded.
void CreateSynthResModule();
// [gui] Frees the module when it exists.
void FreeSynthResModule();

// [gui] Module step: registers the class with its handlers and fields.
bool SynthResModule_Init();
// [gui] Frees the module when it still exists.
void SynthResModule_Fini();
