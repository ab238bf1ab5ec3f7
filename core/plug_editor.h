// The plug-in core's seam to the editor subsystem (editor/), which stands
// above it: the instrument reaches its editor form only through IPlugEditor,
// and the process-wide services of the editor subsystem (the shared resource
// module and the making of editor forms) through TPlugGui. Everything below
// the editor (the controls, the GUI framework, the animation timer) the core
// calls directly.
//
// The editor subsystem installs its TPlugGui at load (SetPlugGui) and takes
// it back at unload; without one no instance can be made.
//
// Threads: everything here runs on the GUI thread ([gui]).
#pragma once

class TCustomForm;
class TCustomQuickBtn;
class TCustomSelector;
class TQuickCombo;
class TQuickLabel;
class TTestPlug;
class TVectorDigiWheel;
class TWinControl;

// One instance's editor form: a hidden form whose panel the host shows. The
// accessors give the form's published controls; the core sets them back
// (labels, port row, switches, wheels) as the instrument's state changes.
class IPlugEditor {
 public:
  // [gui] Frees the form with its channel strips.
  virtual void Free() = 0;

  // [gui] The form itself (the owner of its controls) and the panel the host
  // shows (SynthPanel).
  virtual TCustomForm* Form() = 0;
  virtual TWinControl* Panel() = 0;
  // [gui] Parameter Index's control (ParamControls), null outside the table.
  virtual TCustomSelector* ParamControl(int Index) = 0;
  // [gui] The bank label (DLSLabel), the output-port list (DMPortSelect),
  // the effect switches (ReverbBtn, ChorusBtn) and the MIDI-port wheel
  // (PortSelect).
  virtual TQuickLabel* BankLabel() = 0;
  virtual TQuickCombo* PortList() = 0;
  virtual TCustomQuickBtn* ReverbSwitch() = 0;
  virtual TCustomQuickBtn* ChorusSwitch() = 0;
  virtual TVectorDigiWheel* MidiPortWheel() = 0;
  // [gui] Builds the sixteen channel strips into the instance's channel
  // table (TChanInfo NumLabel, PatchLabel, Meter).
  virtual void BuildChannelStrips() = 0;

 protected:
  ~IPlugEditor() = default;
};

// The process-wide services of the editor subsystem.
class TPlugGui {
 public:
  virtual ~TPlugGui() = default;

  // [gui] The shared resource module, created on the first call; it lives
  // until the editor subsystem unloads.
  virtual void EnsureResModule() = 0;
  // [gui] A new hidden editor form for Plug, without owner or parent, its
  // Plug set; null when it cannot be made.
  virtual IPlugEditor* CreateEditor(TTestPlug* Plug) = 0;
};

// [gui] The installed services; null before the editor subsystem's load and
// after its unload.
TPlugGui* PlugGui();
// [gui] Installs Gui (owned by the caller; null: none).
void SetPlugGui(TPlugGui* Gui);
