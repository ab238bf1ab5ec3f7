// The editor model: the first implementation of the GUI seam
// (core/plug_editor.h). It keeps what the core shows and reads - the volume
// knob's value model, the bank and patch labels, the port row, the effect
// switches, the MIDI-port wheel and the sixteen meters - without drawing, and
// runs the shared animation timer as a list of callbacks that a host or a
// test ticks. Its controls are components owned by the model form, with the
// editor's hints, so hint routing works on them as on the real form.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/plug_editor.h"
#include "vcl/classes.h"
#include "vcl/controls.h"

// A windowless control of the model with its hint.
class TModelControl : public TControl {
 public:
  VCL_CREATE(TModelControl)
  // [gui] A control named AName with the hint AHint, owned by AOwner.
  TModelControl(TComponent* AOwner, const UnicodeString& AName, const UnicodeString& AHint);
  ~TModelControl() override;
  const UnicodeString& Hint() const { return FHint; }

 private:
  UnicodeString FHint;
};

// The knob's value model: integer Min, Max, Value and DefaultValue with a
// change event.
class TModelSelector final : public IParamControl {
 public:
  // [gui] As IParamControl.
  std::int32_t Min() const override { return FMin; }
  std::int32_t Max() const override { return FMax; }
  std::int32_t Value() const override { return FValue; }
  std::int32_t Tag() const override { return FTag; }
  UnicodeString Hint() const override { return FHint; }
  void ChangeValue(std::int32_t NewValue, bool Notify) override;

  // [gui] The value a reset restores (2147483647: none) and the change event.
  std::int32_t DefaultValue = 2147483647;
  TNotifyEvent OnChange;
  // [gui] Back to DefaultValue as the user's reset does (with the change event).
  void ResetToDefault();

  std::int32_t FMin = 0;
  std::int32_t FMax = 0;
  std::int32_t FValue = 0;
  std::int32_t FTag = -1;
  UnicodeString FHint;
};

class TModelEditor final : public TComponent, public IPlugEditor {
 public:
  // [gui] The form of Plug: its port list from the synthesizer's ports, the
  // volume knob and the controls with their hints.
  explicit TModelEditor(TTestPlug* Plug);

  // [gui] As IPlugEditor.

  void Free() override { TObject::Free(); }
  IParamControl* ParamControl(int Index) override { return Index == 0 ? &FVolWheel : nullptr; }
  void SetBankLabel(const UnicodeString& Text) override { FBankLabel = Text; }
  void SetPatchLabel(int Channel, const UnicodeString& Text) override;
  void SelectPort(int Index) override { FPortIndex = Index; }
  void SetEffectSwitches(bool Reverb, bool Chorus) override {
    FReverb = Reverb;
    FChorus = Chorus;
  }
  void SetMidiPortWheel(int Port) override { FMidiPortWheel = Port; }
  float MeterLevel(int Channel) override;
  void SetMeterLevel(int Channel, float Level) override;
  void UpdateMeterDisplay(int Channel) override;
  void ResetMeters() override;
  HWND ShowPanel(HWND ParentWindow) override;
  void HidePanel() override { FParentWindow = nullptr; }
  float DisplayScale() override { return FScale; }
  bool OwnsControl(const TControl* Control) override { return Control && Control->Owner() == this; }
  bool ControlInWindow(const TControl* Control, HWND Wnd) override;
  void PaintToBitmap(HWND Wnd, TPlugBitmap& Bitmap) override;

  // [gui] What the model shows, for hosts and tests.
  TTestPlug* Plug() const { return FPlug; }
  TModelSelector& VolWheel() { return FVolWheel; }
  const UnicodeString& BankLabel() const { return FBankLabel; }
  const UnicodeString& PatchLabel(int Channel) const { return FPatchLabels[static_cast<std::size_t>(Channel)]; }
  const std::vector<UnicodeString>& PortItems() const { return FPortItems; }
  int PortIndex() const { return FPortIndex; }
  bool Reverb() const { return FReverb; }
  bool Chorus() const { return FChorus; }
  int MidiPortWheel() const { return FMidiPortWheel; }
  // The meter's shown length in pixels, and how often its display changed.
  float MeterShown(int Channel) const { return FMeters[static_cast<std::size_t>(Channel)].Shown; }
  int MeterRepaints(int Channel) const { return FMeters[static_cast<std::size_t>(Channel)].Repaints; }
  HWND PanelHandle() const { return reinterpret_cast<HWND>(const_cast<char*>(&FPanelToken)); }
  HWND ParentWindow() const { return FParentWindow; }
  void SetDisplayScale(float Scale) { FScale = Scale; }
  // The model controls by name ("VolWheel", "DMPortSelect", "LoadBtn",
  // "PortSelect", "ReverbBtn", "ChorusBtn", "PatchLabel1".."PatchLabel16").
  TModelControl* ControlNamed(const UnicodeString& Name) const;

  // The panel's size at 96 pixels per inch and its colours (0x00BBGGRR).
  static constexpr int kPanelWidth = 277;
  static constexpr int kPanelHeight = 248;
  static constexpr int kTopBevelHeight = 27;
  static constexpr COLORREF kPanelColor = 0x91837E;
  static constexpr COLORREF kBevelColor = 0x6D685F;

 private:
  // The knob's change event: the host hears of the user's change, then the
  // instance stores it and shows it.
  void CutoffWheelChange(TObject* Sender);

  struct TMeter {
    float Level = 0;
    float Shown = 0;
    int Repaints = 0;
  };

  TTestPlug* FPlug;
  TModelSelector FVolWheel;
  UnicodeString FBankLabel = u"DLS";
  std::array<UnicodeString, 16> FPatchLabels;
  std::vector<UnicodeString> FPortItems;
  int FPortIndex = -1;
  bool FReverb = false;
  bool FChorus = false;
  int FMidiPortWheel = 0;
  std::array<TMeter, 16> FMeters;
  HWND FParentWindow = nullptr;
  float FScale = 1.0f;
  char FPanelToken = 0;
};

// The shared animation timer of the model: callbacks in registration order,
// ticked by Tick.
class TModelAnimTimer {
 public:
  // [gui] Registration: 0 not registered, 1 registered, 2 was registered already.
  int AddCallback(const TAnimCallback& Callback);
  bool RemoveCallback(const TAnimCallback& Callback);
  bool RemoveCallbacksOf(const void* Object);
  bool IsRegistered(const TAnimCallback& Callback) const;
  int Count() const { return static_cast<int>(FCallbacks.size()); }
  int FramesDue() const { return FFramesDue; }
  // [gui] One tick standing for Frames frames: every callback registered at
  // its start and still registered when its turn comes is called once.
  void Tick(int Frames = 1);

 private:
  std::vector<TAnimCallback> FCallbacks;
  int FFramesDue = 1;
};

class TModelGui final : public TPlugGui {
 public:
  // [gui] As TPlugGui.
  void EnsureResModule() override;
  void FreeResModule() override { FResModule = false; }
  IPlugEditor* CreateEditor(TTestPlug* Plug) override { return TObject::Make<TModelEditor>(Plug); }
  bool AddAnimCallback(const TAnimCallback& Callback, bool RunNow) override;
  bool RemoveAnimCallback(const TAnimCallback& Callback) override { return FTimer.RemoveCallback(Callback); }
  bool RemoveAnimCallbacksOf(const void* Object) override { return FTimer.RemoveCallbacksOf(Object); }
  int AnimFramesDue() override { return FTimer.FramesDue(); }
  // [gui] The open quick popup menu's answer (0 when none is open).
  int MenuNavigationKey(int Code, int Delta) override;
  TControl* ControlAtCursor() override { return FCursorControl; }
  bool MouseCaptured() override { return FCaptured; }
  UnicodeString HintOf(const TControl* Control) override;

  // [gui] The timer, the resource module's state, the mouse.
  TModelAnimTimer& Timer() { return FTimer; }
  bool ResModuleExists() const { return FResModule; }
  int ResModuleCreations() const { return FResModuleCreations; }
  // Where the model's mouse is, and whether something holds the capture.
  void SetControlAtCursor(TControl* Control) { FCursorControl = Control; }
  void SetMouseCaptured(bool Captured) { FCaptured = Captured; }

 private:
  TModelAnimTimer FTimer;
  bool FResModule = false;
  int FResModuleCreations = 0;
  TControl* FCursorControl = nullptr;
  bool FCaptured = false;
};

// [gui] The model services, and the model editor of Plug (null when the
// installed services are not the model).
TModelGui& ModelGui();
TModelEditor* ModelEditorOf(TTestPlug* Plug);

// A parameter's popup menu in the model: its root items.
class TModelParamMenu final : public IParamMenu {
 public:
  struct TItem {
    UnicodeString Caption;
    INT_PTR Tag = 0;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
    TNotifyEvent OnClick;
  };
  // [gui] As IParamMenu.
  int Count() const override { return static_cast<int>(Items.size()); }
  UnicodeString Caption(int Index) const override { return Items[static_cast<std::size_t>(Index)].Caption; }
  void SetVisible(int Index, bool Visible) override { Items[static_cast<std::size_t>(Index)].Visible = Visible; }
  void Delete(int Index) override { Items.erase(Items.begin() + Index); }
  void Add(const UnicodeString& Caption, INT_PTR Tag, bool Checked, bool Enabled,
           const TNotifyEvent& OnClick) override {
    Items.push_back(TItem{Caption, Tag, Checked, Enabled, true, OnClick});
  }
  std::vector<TItem> Items;
};
