// The test-input API: mouse, wheel, key and character events injected into
// the same input queue that real input would use, so that they go through
// hit testing (WM_NCHITTEST, HTTRANSPARENT), capture routing, WM_SETCURSOR,
// WM_MOUSEACTIVATE, the thread hooks, double-click synthesis and the key
// state exactly as real input. Events carry the manual clock's time and the
// cursor position in MSG.time and MSG.pt.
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
// [test] Queued input that no message took yet is dropped.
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
