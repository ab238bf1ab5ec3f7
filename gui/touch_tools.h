// Touch input of the GUI library (module TouchTools): the system's touch
// functions bound by name from "user32", and the one touch engine, which
// turns each WM_TOUCH message of a window into touch contacts grouped by the
// control under each finger and calls each touched control's DoTouch with
// its own contacts current.
//
// Invariants:
// - Contacts are kept in runs: the contacts of one control stand together,
//   in the order their fingers came.
// - A contact's Control is weak: it becomes null when that control is freed,
//   and such contacts go at the next dispatch. When the window control is
//   freed the engine forgets everything (Reset), also in the middle of a
//   dispatch: the dispatch then stops.
//
// Threads: GUI thread only ([gui]); DoTouch runs inside the WM_TOUCH handler.
#pragma once

#include <cstdint>

#include "runtime/quick_lists.h"
#include "vcl/controls.h"
#include "win/touch.h"

// ---- The bound system functions

// [gui] The bound GetTouchInputInfo's result; FALSE when it is not bound.
BOOL GetTouchInputInfoBound(HTOUCHINPUT Input, UINT Count, TOUCHINPUT* Inputs, int Size);
// [gui] The bound CloseTouchInputHandle's result; FALSE when it is not bound.
BOOL CloseTouchInputHandleBound(HTOUCHINPUT Input);
// [gui] On systems 6.2 and later: RegisterTouchHitTestingWindow(Window,
// TOUCH_HIT_TESTING_CLIENT), bound at its first call; never called earlier.
void RegisterTouchHitTesting(HWND Window);
// [gui] Blocks every gesture on the window (one configuration entry: id 0,
// want 0, block GC_ALLGESTURES).
void BlockAllGestures(HWND Window);
// [gui] A window's answer to WM_GESTURENOTIFY while a quick menu is open: a
// gesture outside the menu first offers it to close, and a menu that stays
// open blocks the window's gestures. True when they were blocked (the message
// is handled); false when the window goes on as usual.
bool BlockGesturesForOpenMenu(TWinControl* Window);
// [gui] True on systems of version 6.2 and later.
bool TouchHitTestingAvailable();

// ---- Contacts

// Flags of a contact beyond the system's touch event flags (bits 0..7).
constexpr std::uint32_t TCF_FirstOnControl = 1u << 29;  // the first contact on its control
constexpr std::uint32_t TCF_Dispatched = 1u << 30;      // seen by a dispatch already
constexpr std::uint32_t TCF_Unchanged = 1u << 31;       // the same as at the previous message

struct TTouchContact {
  TControl* Control;                  // null once that control is freed
  float StartX, StartY;               // start point in the control's client coordinates
  std::int32_t DownTime;              // system time of the press (ms)
  std::int32_t StampTime;             // a second stamp, set with the start point
  std::int32_t TouchID;               // the system's touch point identifier
  std::int32_t Time;                  // system time of the last input
  std::uint32_t Flags;                // TOUCHEVENTF_* of the last input plus TCF_*
  float X, Y;                         // current position, client coordinates, with fraction
  float ContactWidth, ContactHeight;  // -1 when the system gives none
  std::int32_t Spare[4];              // the handling control's own; -1 when made

  // [gui] Bits 29, 1 and 2.
  bool IsFirstOnControl() const { return Flags & TCF_FirstOnControl; }
  bool IsDown() const { return Flags & TOUCHEVENTF_DOWN; }
  bool IsUp() const { return Flags & TOUCHEVENTF_UP; }
  // [gui] When the contact went down: start point := current point, both
  // times := Time, and true; else false.
  bool StartIfDown();
  // [gui] When it moved, went down or went up: its travel from the start
  // point in units of the main display's true scale, and true; else false.
  bool GetDelta(float& DX, float& DY) const;
};

class TTouchEngine : public TComponent {
 public:
  VCL_CREATE(TTouchEngine)
  // [gui] An engine without window control or contacts (no owner).
  TTouchEngine();
  // [gui] Frees the contact list.
  ~TTouchEngine() override;

  // [gui] The window's touch message: reads its inputs, updates the
  // contacts, dispatches them and always closes the input handle. False
  // when a DoTouch freed the window control: its handler must not touch it.
  bool HandleTouch(TWinControl* WindowControl, TMessage& Message);
  // [gui] The windowed control whose messages are being handled.
  TWinControl* WindowControl() const { return FWindowControl; }

  // ---- For a control's DoTouch
  // [gui] The contacts of the control whose DoTouch runs.
  std::int32_t RunCount() const { return FRunCount; }
  // [gui] The Index-th contact of the current run, null outside it.
  TTouchContact* GetContact(std::int32_t Index) const;
  // [gui] Index of the control's first contact, -1 when none.
  std::int32_t IndexOfControl(const TControl* Control) const;
  // [gui] The control under the screen point when it handles touch
  // (csTouch), else null.
  static TControl* FindTouchTarget(POINT ScreenPoint);

  // [gui] Forgets the window control and every contact.
  void Reset();
  // [gui] All contacts, in order (Contact unchecked).
  std::int32_t ContactCount() const { return FContacts->Count; }
  TTouchContact& Contact(std::int32_t Index) const { return *static_cast<TTouchContact*>((*FContacts)[Index]); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DispatchContacts();
  std::int32_t IndexOfID(std::int32_t ID) const;
  TBufList* FContacts;
  TWinControl* FWindowControl = nullptr;
  std::int32_t FRunStart = 0;
  std::int32_t FRunCount = 0;
  std::uint32_t FResets = 0;        // counts Reset, so a walk can see one happened under it
  std::uint32_t FWindowsFreed = 0;  // counts freed window controls
};

// [gui] The global engine; null outside the module's life.
TTouchEngine* TouchEngine();

// [gui] Module steps: bind the functions, make the engine; free it.
bool TouchTools_Init();
void TouchTools_Fini();
