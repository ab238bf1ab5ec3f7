// The plug-in core's seam to its GUI: the few operations through which an
// instance reaches its editor form, the shared animation timer, the popup
// menus and the application's hint state. The core calls nothing else of the
// GUI library, so it stands and is tested on its own.
//
// PlugGui() is the process-wide implementation. The first one is the editor
// model (core/editor_model.h), which keeps the values the core sets and reads
// (the volume control, labels, switches, meters) without drawing anything;
// the editor subsystem installs the real form behind the same operations.
//
// Threads: everything here runs on the GUI thread ([gui]).
#pragma once

#include <cstdint>

#include "vcl/delegate.h"
#include "vcl/system.h"
#include "win/types.h"

class TControl;
class TTestPlug;
struct TPlugBitmap;

// A callback on the shared animation timer: a parameterless object method.
using TAnimCallback = TEvent<void()>;

// The control of a parameter: the selector value model of a knob (Min, Max,
// Value, hint "short|long").
class IParamControl {
 public:
  // [gui] The range, the value, the parameter index (Tag) and the hint.
  virtual std::int32_t Min() const = 0;
  virtual std::int32_t Max() const = 0;
  virtual std::int32_t Value() const = 0;
  virtual std::int32_t Tag() const = 0;
  virtual UnicodeString Hint() const = 0;
  // [gui] Clamps and stores the value; with Notify, fires the change event
  // when the value changed.
  virtual void ChangeValue(std::int32_t NewValue, bool Notify) = 0;

 protected:
  ~IParamControl() = default;
};

// The root items of a parameter's popup menu, as FillParamMenu edits them.
class IParamMenu {
 public:
  // [gui] The items, their captions, hiding one, deleting one, appending one.
  virtual int Count() const = 0;
  virtual UnicodeString Caption(int Index) const = 0;
  virtual void SetVisible(int Index, bool Visible) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Add(const UnicodeString& Caption, INT_PTR Tag, bool Checked, bool Enabled,
                   const TNotifyEvent& OnClick) = 0;

 protected:
  ~IParamMenu() = default;
};

// One instance's editor form: the panel the host shows, the volume knob, the
// bank and port controls, the effect switches and sixteen channel strips.
// Every setter here changes what the editor shows without firing the
// control's change event.
class IPlugEditor {
 public:
  // [gui] Frees the form with its channel strips.
  virtual void Free() = 0;

  // [gui] Parameter Index's control, or null.
  virtual IParamControl* ParamControl(int Index) = 0;

  // [gui] The bank label and the patch label of channel 0..15.
  virtual void SetBankLabel(const UnicodeString& Text) = 0;
  virtual void SetPatchLabel(int Channel, const UnicodeString& Text) = 0;
  // [gui] Selects row Index of the output-port list (the form fills the list from
  // the synthesizer's ports).
  virtual void SelectPort(int Index) = 0;
  // [gui] The reverb and chorus switches and the MIDI-port wheel.
  virtual void SetEffectSwitches(bool Reverb, bool Chorus) = 0;
  virtual void SetMidiPortWheel(int Port) = 0;

  // [gui] Channel meters: the level (not clamped), the display update from the
  // level, and the reset of every meter to empty.
  virtual float MeterLevel(int Channel) = 0;
  virtual void SetMeterLevel(int Channel, float Level) = 0;
  virtual void UpdateMeterDisplay(int Channel) = 0;
  virtual void ResetMeters() = 0;

  // [gui] The panel: into the host's window (returns the panel's window) and back
  // onto the hidden form.
  virtual HWND ShowPanel(HWND ParentWindow) = 0;
  virtual void HidePanel() = 0;
  // [gui] The display scale of the panel's metrics (1.0 at 96 pixels per inch).
  virtual float DisplayScale() = 0;
  // [gui] True when Control belongs to this form (its owner is the form), or lies
  // in the window Wnd or one of its child windows.
  virtual bool OwnsControl(const TControl* Control) = 0;
  virtual bool ControlInWindow(const TControl* Control, HWND Wnd) = 0;
  // [gui] Paints the control whose window is Wnd (or its first composed child)
  // into the host's 24-bit picture; fills UsedWidth and UsedHeight.
  virtual void PaintToBitmap(HWND Wnd, TPlugBitmap& Bitmap) = 0;

 protected:
  ~IPlugEditor() = default;
};

// The process-wide GUI services the core uses.
class TPlugGui {
 public:
  virtual ~TPlugGui() = default;

  // [gui] The shared resource module, created on the first call; it lives until
  // the library unloads (FreeResModule).
  virtual void EnsureResModule() = 0;
  virtual void FreeResModule() = 0;
  // [gui] The hidden editor form of Plug, with its sixteen channel strips.
  virtual IPlugEditor* CreateEditor(TTestPlug* Plug) = 0;

  // [gui] The shared animation timer: registration (RunNow calls the callback once
  // at once unless it was registered already), removal by callback or by
  // object, and the frames due in the tick in progress.
  virtual bool AddAnimCallback(const TAnimCallback& Callback, bool RunNow) = 0;
  virtual bool RemoveAnimCallback(const TAnimCallback& Callback) = 0;
  virtual bool RemoveAnimCallbacksOf(const void* Object) = 0;
  virtual int AnimFramesDue() = 0;

  // [gui] A navigation key for the open popup menu: 1 when the code is one of the
  // menu's, 0 otherwise and when no menu is open.
  virtual int MenuNavigationKey(int Code, int Delta) = 0;

  // [gui] The control under the mouse cursor (enabled or not), null when none; and
  // whether some control holds the mouse capture.
  virtual TControl* ControlAtCursor() = 0;
  virtual bool MouseCaptured() = 0;
  // [gui] The control's hint ("short|long").
  virtual UnicodeString HintOf(const TControl* Control) = 0;
};

// [gui] The installed services (the editor model until another is set).
TPlugGui& PlugGui();
// [gui] Installs Gui (owned by the caller; null: the model again).
void SetPlugGui(TPlugGui* Gui);
