// The part of the application object that the plug-in framework hooks: the
// taskbar setting, the window handle, the main-window-handle query, the hint
// with its control and event, the idle-time hint update and the idle event.
// Kept here until the component library's application object carries them;
// the framework reaches them only through PlugApp().
//
// Threads: GUI thread only ([gui]).
#pragma once

#include "vcl/delegate.h"
#include "vcl/system.h"
#include "win/types.h"

class TControl;

using TGetHandleEvent = TEvent<HWND()>;
using TIdleEvent = TEvent<void(TObject* Sender, bool& Done)>;

class TPlugApp {
 public:
  // [gui] The taskbar setting, the application's window handle, the
  // idle-time hint update and the three events.
  bool MainFormOnTaskBar = false;
  HWND Handle = nullptr;
  // Whether the application sets the hint itself from the control under the
  // cursor when it is idle.
  bool IdleHintUpdate = true;

  TGetHandleEvent OnGetMainFormHandle;
  TNotifyEvent OnHint;
  TIdleEvent OnIdle;

  // [gui] The main window as the application reports it: the handler's
  // answer when one is hooked, else null.
  HWND MainFormHandle() const { return OnGetMainFormHandle ? OnGetMainFormHandle() : nullptr; }

  // [gui] The control the current hint belongs to, and the hint.
  TControl* HintControl() const { return FHintControl; }
  const UnicodeString& Hint() const { return FHint; }
  void SetHintControl(TControl* Control) { FHintControl = Control; }
  // [gui] Sets the hint; a changed hint fires OnHint.
  void SetHint(const UnicodeString& Value);
  // [gui] Forgets a control that goes away.
  void ForgetControl(const TControl* Control) {
    if (FHintControl == Control) FHintControl = nullptr;
  }

  // [gui] One idle pass of the application (what its message loop does when
  // the queue is empty): fires OnIdle.
  void Idle();

 private:
  TControl* FHintControl = nullptr;
  UnicodeString FHint;
};

// [gui] The process-wide object.
TPlugApp& PlugApp();
