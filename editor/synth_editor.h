// The instrument's editor form. Each instance owns one, made hidden and
// without parent; its one top-level child, the 277 x 248 panel SynthPanel,
// is what the host shows (the instance moves it into the host's window and
// back). The panel holds the volume knob, the bank button and label, the
// MIDI-port digit wheel, the output-port list, the reverb and chorus
// switches, bevels and labels, and sixteen channel strips (number, patch
// name, level meter) built at run time into the instance's channel table.
//
// The handlers report to the instance, which sets the controls back; the
// core reaches the form through IPlugEditor (core/plug_editor.h).
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>

#include "core/plug_editor.h"
#include "editor/synth_res_module.h"
#include "gui/form_family.h"

class TCustomSelector;
class TOpenDialog;
class TQuickBtn;
class TQuickCombo;
class TQuickLabel;
class TTestPlug;
class TVectorBevel;
class TVectorCheckBox;
class TVectorDigiWheel;
class TVectorWheel;
class TWPControlForm;

class TSynthEditorForm : public TPluginSupportForm, public IPlugEditor, public IPlugOwnerForm {
 public:
  VCL_CREATE(TSynthEditorForm)
  // [gui] The form from its definition; FormCreate fills the port list and
  // the parameter table.
  explicit TSynthEditorForm(TComponent* AOwner) : TPluginSupportForm(AOwner) {}

  // Published components.
  TWPControlForm* SynthPanel = nullptr;
  TVectorBevel* TopBevel = nullptr;
  TVectorBevel* MidBevel = nullptr;
  TVectorBevel* BottomBevel = nullptr;
  TVectorBevel* BottomVLinesBevel = nullptr;
  TVectorBevel* FooterBevel = nullptr;
  TVectorWheel* VolWheel = nullptr;
  TQuickCombo* DMPortSelect = nullptr;
  TQuickBtn* LoadBtn = nullptr;
  TVectorDigiWheel* PortSelect = nullptr;
  TQuickLabel* DLSLabel = nullptr;
  TVectorCheckBox* ReverbBtn = nullptr;
  TVectorCheckBox* ChorusBtn = nullptr;
  TQuickLabel* PoweredByLabel = nullptr;
  TQuickLabel* ZorbiLabel = nullptr;
  TQuickLabel* TavikLabel = nullptr;
  TQuickLabel* DMPortSelectLabel = nullptr;

  // [gui] The owning instance: set once, right after creation.
  TTestPlug* Plug() const override { return FPlug; }
  void SetPlug(TTestPlug* Value) { FPlug = Value; }
  // The control of each parameter (found by Tag in FormCreate).
  TCustomSelector* ParamControls[1] = {nullptr};

  // ---- IPlugEditor
  void Free() override { TObject::Free(); }
  TCustomForm* Form() override { return this; }
  TWinControl* Panel() override;
  TCustomSelector* ParamControl(int Index) override;
  TQuickLabel* BankLabel() override { return DLSLabel; }
  TQuickCombo* PortList() override { return DMPortSelect; }
  TCustomQuickBtn* ReverbSwitch() override;
  TCustomQuickBtn* ChorusSwitch() override;
  TVectorDigiWheel* MidiPortWheel() override { return PortSelect; }
  // [gui] Two columns of eight strips from (23, 31), 18 pixels apart, the
  // right column at x 158; channel 10's patch label in its own colour. The
  // panel then takes the main display metrics.
  void BuildChannelStrips() override;

  // ---- Handlers
  // [gui] The port list from the synthesizer's ports; the parameter table
  // from the panel's selectors by Tag.
  void FormCreate(TObject* Sender);
  // [gui] The user moved the knob: the host hears of it, then the instance
  // stores it (showing the value in the host's hint line).
  void CutoffWheelChange(TObject* Sender);
  // [gui] The chosen port becomes the instance's and the synthesizer is
  // re-created on it.
  void DMPortSelectChange(TObject* Sender);
  // [gui] The bank open dialog, starting at the bank file; a confirmed file
  // is loaded.
  void LoadBtnClick(TObject* Sender);
  // [gui] The wheel's value becomes the MIDI port.
  void PortSelectChange(TObject* Sender);
  // [gui] Both switches: the effect flags from them, then the synthesizer
  // re-created with them.
  void ReverbBtnClick(TObject* Sender);
  // [gui] The list opens one pixel to the left and two pixels wider than the
  // combo, overlapping it by a pixel on each side.
  void DMPortSelectBeforePopup(TObject* Sender, POINT& P);
  // [gui] The patch dialog of the clicked strip's channel; a patch accepted
  // becomes the channel's wanted patch, and is downloaded when it differs
  // from the one that plays.
  void PatchLabelClick(TObject* Sender);
  // [gui] A channel meter: the track, the level and (above 70 % of the
  // width) the hot part from 30 % of the width, as opaque fills.
  void PeakMeterPaint(TObject* Sender);

  // Colours of the meter (surface pixels, 0xAARRGGBB).
  static constexpr std::uint32_t kMeterTrack = 0xFF3B4349u;
  static constexpr std::uint32_t kMeterLevel = 0xFFB1DC4Au;
  static constexpr std::uint32_t kMeterHot = 0xFFF0C44Du;

 private:
  TTestPlug* FPlug = nullptr;
};

// [gui] Registers the form with its components and handlers.
void RegisterSynthEditorForm();
