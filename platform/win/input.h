// Keyboard and mouse state of the Windows subset: the key-state table that
// GetKeyState and GetAsyncKeyState read, the cursor position, and the
// conversion between client and screen coordinates.
//
// The state lives in one place for the whole process. The functions below
// that the system calls behave as on the platform; the zt::platform setters
// are how tests (and the input layer that injects messages through the queue)
// change it. There is one keyboard: GetKeyState and GetAsyncKeyState read the
// same table unless the input layer updates the queue-synchronous view on its
// own (SetQueueKeyDown), as it will when it hands out key messages in order.
#pragma once

#include "win/types.h"

// Virtual-key codes (the platform's numbers). Digits and letters use their
// ASCII codes ('0'..'9', 'A'..'Z').
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_XBUTTON1 = 0x05;
constexpr int VK_XBUTTON2 = 0x06;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;

// [any] Key state as of the message the thread took last: bit 15 set (the
// value is negative) while the key is down, bit 0 set while the key is
// toggled (each press flips it; meaningful for Caps Lock, Num Lock, Scroll
// Lock). Codes outside 1..254 give 0.
SHORT GetKeyState(int nVirtKey);
// [any] Key state at this instant: bit 15 set while the key is down, bit 0
// set when the key was pressed since the previous GetAsyncKeyState of it.
SHORT GetAsyncKeyState(int vKey);
// [any] Copies the GetKeyState view of all 256 keys (bit 7 down, bit 0 toggled).
BOOL GetKeyboardState(BYTE* lpKeyState);

// [any] The cursor position in screen coordinates. FALSE with
// ERROR_INVALID_PARAMETER for a null pointer, or when a test made it fail.
BOOL GetCursorPos(POINT* lpPoint);
// [any] Moves the cursor; the point is kept inside the screen
// (GetSystemMetrics SM_CXSCREEN x SM_CYSCREEN) and inside ClipCursor's
// rectangle. The move reaches the input queue as a WM_MOUSEMOVE.
BOOL SetCursorPos(int X, int Y);

// [any] Converts a point between a window's client coordinates and the
// screen (the client origin follows the window's position, its parents' and
// its frame; see windowing.h).
// FALSE with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
BOOL ClientToScreen(HWND hWnd, POINT* lpPoint);
BOOL ScreenToClient(HWND hWnd, POINT* lpPoint);

namespace zt::platform {

// [test] Presses or releases a key in both views. A press (up to
// down) flips the key's toggle bit and marks it for GetAsyncKeyState's bit 0.
// The side keys and their generic code stay consistent: VK_LSHIFT/VK_RSHIFT
// drive VK_SHIFT (down while either is), and so for VK_CONTROL and VK_MENU;
// pressing a generic code presses its left key, releasing it releases both.
void SetKeyDown(int VKey, bool Down);
// [test] Sets the toggle bit of a key directly.
void SetKeyToggled(int VKey, bool On);
// [any] Changes only the physical view (GetAsyncKeyState) or only the
// view of the thread's queue (GetKeyState), for input that is still queued.
void SetAsyncKeyDown(int VKey, bool Down);
void SetQueueKeyDown(int VKey, bool Down);
// [test] Every key up and untoggled, the cursor at (0, 0), no failures, the
// cursor-moved handler kept.
void ResetInputState();

// [test] Makes GetCursorPos fail (as it does on a locked desktop) or work again.
void SetGetCursorPosFails(bool Fails);
// [test] How many times SetCursorPos was called since the last reset.
int SetCursorPosCount();

// [any] Called after every change of the cursor position with the new
// point (from SetCursorPos or a test's move), outside any lock; the input
// layer uses it to queue WM_MOUSEMOVE. Null: none.
using CursorMovedHandler = void (*)(POINT Pos);
void SetCursorMovedHandler(CursorMovedHandler Handler);

}  // namespace zt::platform
