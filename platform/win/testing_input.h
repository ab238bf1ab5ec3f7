// The test-input API: mouse, wheel, key and character events injected into
// the same input queue that real input would use, so that they go through
// hit testing (WM_NCHITTEST, HTTRANSPARENT), capture routing, WM_SETCURSOR,
// WM_MOUSEACTIVATE, the thread hooks, double-click synthesis and the key
// state exactly as real input. Events carry the manual clock's time and the
// cursor position in MSG.time and MSG.pt.
//
// Touch, gesture and dropped-file messages are queued the same way; the touch hit test
// is a query sent at once.
//
// Injection updates the physical state at once (GetAsyncKeyState, the cursor
// position); a message is routed when the queue hands it out, and GetKeyState
// follows then. Mouse moves are not coalesced, so that tests see every one.
// Wheel messages go to the focus window (else the active window), keys to
// the focus window (else the active window, as WM_SYSKEY*); Alt held makes
// WM_SYSKEYDOWN/UP and WM_SYSCHAR. A character event is a WM_CHAR as the
// translation of a key would give (TranslateMessage makes none). A WM_KEYDOWN
// of VK_F1 is followed by a posted WM_KEYF1 to the same window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/drop_files.h"
#include "win/touch.h"
#include "win/types.h"

namespace zt::testing {

enum class Button { Left, Right, Middle, X1, X2 };

// [test] Moves the cursor to a screen point and queues a mouse move.
void MoveMouse(int X, int Y);
// [test] Presses or releases a button at the cursor position.
void PressButton(Button B);
void ReleaseButton(Button B);
// [test] Move, press and release at a screen point.
void Click(int X, int Y, Button B = Button::Left);
// [test] One wheel event (120 is one notch; positive: away from the user /
// to the right).
void Wheel(int Delta);
void HorizontalWheel(int Delta);
// [test] Key events and one character.
void KeyDown(int VKey);
void KeyUp(int VKey);
void TypeChar(char16_t Ch);
// [test] The extra info the next events carry (GetMessageExtraInfo); touch
// and pen input set the platform's signature there (0xFF515700 | bits).
void SetInputExtraInfo(LPARAM Extra);
// [test] Touch input: one WM_TOUCH with these inputs (x and y in hundredths
// of a screen pixel, as the system gives them), queued with the other
// input, for Target or, when null, the window under the first input. A
// dwTime of 0 becomes the clock's time. Returns the message's handle: the
// window closes it (CloseTouchInputHandle, or its default handling); it is
// closed at once when no window takes the message.
HTOUCHINPUT Touch(const std::vector<TOUCHINPUT>& Inputs, HWND Target = nullptr);
// [test] An input for Touch at a screen point in pixels (hundredths kept).
TOUCHINPUT TouchAt(double X, double Y, DWORD Id, DWORD Flags);
// [test] One gesture step, queued: when it is taken, WM_GESTURENOTIFY is
// sent first if Info has GF_BEGIN, then WM_GESTURE comes unless the
// window's configuration blocks the gesture (the window may configure it in
// WM_GESTURENOTIFY). The window is Info.hwndTarget, else the one under
// Info.ptsLocation (screen).
void Gesture(const GESTUREINFO& Info);
// [test] The system's touch hit test of a contact, at once: WM_TOUCHHITTESTING
// goes to the window under Input.point registered with
// TOUCH_HIT_TESTING_CLIENT, or its nearest such ancestor; returns that
// window's answer (0 when there is none) and the window in *Target.
LRESULT TouchHitTest(const TOUCH_HIT_TESTING_INPUT& Input, HWND* Target = nullptr);
// [test] Files dropped at a screen point: the window there, or its nearest
// ancestor, that accepts files (WS_EX_ACCEPTFILES) gets WM_DROPFILES,
// queued with the other input, with an HDROP of the names and the point in
// its client coordinates. Returns the HDROP (the window frees it with
// DragFinish; it is freed when the window is gone before the message is
// taken); null when no window there accepts files.
HDROP DropFiles(int X, int Y, const std::vector<std::u16string>& Names);
// [test] Queued input that no message took yet is dropped (with the touch,
// gesture and drop handles it carried).
void ClearPendingInput();
// [test] Dispatches every message the calling thread has (posted, input,
// paint, due timers) until none is left; returns how many it dispatched. It
// stops after a large bound so that a window that keeps invalidating
// itself fails a test instead of hanging it.
int PumpMessages();

// [test] In manual-clock mode, WaitMessage with nothing to hand out calls
// Step instead of blocking: a scripted driver injects input, steps the clock
// or checks state there. Step returns false when it has nothing more to do;
// WaitMessage then returns FALSE. Null: WaitMessage blocks (until another
// thread wakes it, or a 10-second watchdog makes it return FALSE).
void SetIdleStep(bool (*Step)());

// [test] The application goes to the background (WM_ACTIVATEAPP FALSE to
// the thread's top-level windows, then nothing is active) or comes back
// (WM_ACTIVATEAPP TRUE, then Back is activated).
void SimulateAppSwitch(bool Active, HWND Back = nullptr);

// [test] Writes a top-level window's pixels as a PNG file (8-bit RGB; the
// alpha byte of the buffer is not kept). False for a window that is not
// top-level or a file that cannot be written.
bool SaveWindowPng(HWND TopLevel, const std::string& Path);

}  // namespace zt::testing
