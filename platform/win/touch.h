// Touch and gesture input of the Windows subset: WM_TOUCH with its input
// handles, touch hit testing (WM_TOUCHHITTESTING, the proximity
// evaluation), and gestures (WM_GESTURENOTIFY, WM_GESTURE, their
// configuration).
//
// GetTouchInputInfo, CloseTouchInputHandle and RegisterTouchHitTestingWindow
// belong to newer systems: callers bind them by name from the built-in
// "user32" module (GetProcAddress), so only their types are declared here.
// The module exports every function of this header under its name.
//
// The display is headless: input comes from the test-input API
// (win/testing_input.h), which queues touch and gesture messages with the
// other input and sends the touch hit test.
//
// Threads: handles and records are locked; the calls may come from any
// thread ([any]), the messages reach the window's thread.
#pragma once

#include <vector>

#include "win/types.h"

constexpr UINT WM_GESTURE = 0x0119;
constexpr UINT WM_GESTURENOTIFY = 0x011A;
constexpr UINT WM_TOUCH = 0x0240;
constexpr UINT WM_TOUCHHITTESTING = 0x024D;
// WM_TABLET_QUERYSYSTEMGESTURESTATUS and its TABLET_DISABLE_* answers are in
// win/windowing.h.

ZT_DECLARE_HANDLE(HTOUCHINPUT);
ZT_DECLARE_HANDLE(HGESTUREINFO);

// ---- Touch input (WM_TOUCH: the low word of wParam is the number of
// inputs, lParam their handle).

constexpr DWORD TOUCHEVENTF_MOVE = 0x0001;
constexpr DWORD TOUCHEVENTF_DOWN = 0x0002;
constexpr DWORD TOUCHEVENTF_UP = 0x0004;
constexpr DWORD TOUCHEVENTF_INRANGE = 0x0008;
constexpr DWORD TOUCHEVENTF_PRIMARY = 0x0010;
constexpr DWORD TOUCHEVENTF_NOCOALESCE = 0x0020;
constexpr DWORD TOUCHEVENTF_PEN = 0x0040;
constexpr DWORD TOUCHEVENTF_PALM = 0x0080;
constexpr DWORD TOUCHINPUTMASKF_TIMEFROMSYSTEM = 0x0001;
constexpr DWORD TOUCHINPUTMASKF_EXTRAINFO = 0x0002;
constexpr DWORD TOUCHINPUTMASKF_CONTACTAREA = 0x0004;

// One contact: x and y in hundredths of a physical screen pixel, the contact
// size (with TOUCHINPUTMASKF_CONTACTAREA) likewise.
struct TOUCHINPUT {
  LONG x;
  LONG y;
  HANDLE hSource;
  DWORD dwID;
  DWORD dwFlags;
  DWORD dwMask;
  DWORD dwTime;
  ULONG_PTR dwExtraInfo;
  DWORD cxContact;
  DWORD cyContact;
};
static_assert(sizeof(TOUCHINPUT) == 48);

// [any] Copies up to cInputs inputs of a handle (cbSize: sizeof(TOUCHINPUT));
// FALSE with ERROR_INVALID_PARAMETER for a wrong size or a null buffer, with
// ERROR_INVALID_HANDLE for a handle that is not open.
using GetTouchInputInfoProc = BOOL (*)(HTOUCHINPUT hTouchInput, UINT cInputs, TOUCHINPUT* pInputs, int cbSize);
// [any] Frees a handle; FALSE with ERROR_INVALID_HANDLE when it is not open.
using CloseTouchInputHandleProc = BOOL (*)(HTOUCHINPUT hTouchInput);

// ---- Touch hit testing: a window registered with TOUCH_HIT_TESTING_CLIENT
// gets WM_TOUCHHITTESTING (lParam a TOUCH_HIT_TESTING_INPUT) and answers
// with a packed proximity evaluation.

constexpr ULONG TOUCH_HIT_TESTING_DEFAULT = 0;
constexpr ULONG TOUCH_HIT_TESTING_CLIENT = 1;
constexpr ULONG TOUCH_HIT_TESTING_NONE = 2;
constexpr UINT16 TOUCH_HIT_TESTING_PROXIMITY_CLOSEST = 0;
constexpr UINT16 TOUCH_HIT_TESTING_PROXIMITY_FARTHEST = 0xFFF;

struct TOUCH_HIT_TESTING_INPUT {
  UINT32 pointerId;
  POINT point;       // screen pixels
  RECT boundingBox;  // the contact's area on the screen
  RECT nonOccludedBoundingBox;
  UINT32 orientation;
};
static_assert(sizeof(TOUCH_HIT_TESTING_INPUT) == 48);
struct TOUCH_HIT_TESTING_PROXIMITY_EVALUATION {
  UINT16 score;  // 0 the closest .. 4095 the farthest
  POINT adjustedPoint;
};
static_assert(sizeof(TOUCH_HIT_TESTING_PROXIMITY_EVALUATION) == 12);

// [any] Registers a window for touch hit testing (one of the values above);
// FALSE with ERROR_INVALID_WINDOW_HANDLE or ERROR_INVALID_PARAMETER.
using RegisterTouchHitTestingWindowProc = BOOL (*)(HWND hwnd, ULONG value);

// [any] How near a contact is to a control's rectangle (screen
// coordinates): a point inside scores 0 and stays; a point outside whose
// contact area meets the rectangle scores its distance to the rectangle in
// whole pixels, rounded up (1..4094), and is moved to the nearest point
// inside; a contact that misses the rectangle scores 4095 and stays. FALSE
// with ERROR_INVALID_PARAMETER for a null pointer.
BOOL EvaluateProximityToRect(const RECT* controlBoundingBox, const TOUCH_HIT_TESTING_INPUT* pHitTestingInput,
                             TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* pProximityEval);
// [any] The answer to WM_TOUCHHITTESTING for an evaluation: the adjusted
// point in the low 32 bits (x low word, y high word), the score above.
// 0 for a null pointer.
LRESULT PackTouchHitTestingProximityEvaluation(const TOUCH_HIT_TESTING_INPUT* pHitTestingInput,
                                               const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* pProximityEval);

// ---- Gestures: WM_GESTURENOTIFY (lParam a GESTURENOTIFYSTRUCT) is sent
// when a gesture begins on a window, which may configure its gestures there;
// then WM_GESTURE (wParam the gesture id, lParam a handle) comes for every
// step that the window's configuration does not block.

constexpr DWORD GID_BEGIN = 1;
constexpr DWORD GID_END = 2;
constexpr DWORD GID_ZOOM = 3;
constexpr DWORD GID_PAN = 4;
constexpr DWORD GID_ROTATE = 5;
constexpr DWORD GID_TWOFINGERTAP = 6;
constexpr DWORD GID_PRESSANDTAP = 7;
constexpr DWORD GF_BEGIN = 0x00000001;
constexpr DWORD GF_INERTIA = 0x00000002;
constexpr DWORD GF_END = 0x00000004;
constexpr DWORD GC_ALLGESTURES = 0x00000001;
constexpr DWORD GC_ZOOM = 0x00000001;
constexpr DWORD GC_PAN = 0x00000001;
constexpr DWORD GC_PAN_WITH_SINGLE_FINGER_VERTICALLY = 0x00000002;
constexpr DWORD GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY = 0x00000004;
constexpr DWORD GC_PAN_WITH_GUTTER = 0x00000008;
constexpr DWORD GC_PAN_WITH_INERTIA = 0x00000010;
constexpr DWORD GC_ROTATE = 0x00000001;
constexpr DWORD GC_TWOFINGERTAP = 0x00000001;
constexpr DWORD GC_PRESSANDTAP = 0x00000001;

struct POINTS {
  SHORT x;
  SHORT y;
};
struct GESTURECONFIG {
  DWORD dwID;  // a gesture id, 0: all gestures
  DWORD dwWant;
  DWORD dwBlock;  // GC_ALLGESTURES (bit 0) blocks the gesture
};
static_assert(sizeof(GESTURECONFIG) == 12);
struct GESTUREINFO {
  UINT cbSize;
  DWORD dwFlags;
  DWORD dwID;
  HWND hwndTarget;
  POINTS ptsLocation;  // screen
  DWORD dwInstanceID;
  DWORD dwSequenceID;
  ULONGLONG ullArguments;
  UINT cbExtraArgs;
};
static_assert(sizeof(GESTUREINFO) == 56);
struct GESTURENOTIFYSTRUCT {
  UINT cbSize;
  DWORD dwFlags;
  HWND hwndTarget;
  POINTS ptsLocation;
  DWORD dwInstanceID;
};
static_assert(sizeof(GESTURENOTIFYSTRUCT) == 24);

// [any] Sets the configuration of the gestures in pGestureConfig for a
// window (each entry replaces the one with its id; id 0 stands for every
// gesture). FALSE with ERROR_INVALID_WINDOW_HANDLE, or ERROR_INVALID_PARAMETER
// for no entries or cbSize other than sizeof(GESTURECONFIG).
BOOL SetGestureConfig(HWND hwnd, DWORD dwReserved, UINT cIDs, GESTURECONFIG* pGestureConfig, UINT cbSize);
// [any] The gesture of a WM_GESTURE handle (cbSize: sizeof(GESTUREINFO));
// FALSE with ERROR_INVALID_PARAMETER or ERROR_INVALID_HANDLE.
BOOL GetGestureInfo(HGESTUREINFO hGestureInfo, GESTUREINFO* pGestureInfo);
// [any] Frees a WM_GESTURE handle; FALSE with ERROR_INVALID_HANDLE. A handle
// nobody closes is freed when the message's default handling runs.
BOOL CloseGestureInfoHandle(HGESTUREINFO hGestureInfo);

namespace zt::platform {

// [test] The unpacking of PackTouchHitTestingProximityEvaluation.
TOUCH_HIT_TESTING_PROXIMITY_EVALUATION UnpackTouchHitTestingProximityEvaluation(LRESULT Packed);

// [test] What the calls recorded: the touch hit testing value of a window
// (TOUCH_HIT_TESTING_DEFAULT when never registered) and every call in
// order; the gesture configuration of a window (its entries by id).
struct TouchHitTestingCall {
  HWND Wnd;
  ULONG Value;
};
ULONG TouchHitTestingOf(HWND Wnd);
std::vector<TouchHitTestingCall> TouchHitTestingCalls();
std::vector<GESTURECONFIG> GestureConfigOf(HWND Wnd);
// [test] How many touch input and gesture handles are open.
int OpenTouchInputHandles();
int OpenGestureInfoHandles();
// [test] Everything above back to its start.
void ResetTouchState();

}  // namespace zt::platform

namespace zt::platform::detail {
// [any] A new touch input handle over a copy of Inputs (the input layer).
HTOUCHINPUT NewTouchInputHandle(const std::vector<TOUCHINPUT>& Inputs);
// [any] A new gesture handle for a WM_GESTURE.
HGESTUREINFO NewGestureInfoHandle(const GESTUREINFO& Info);
// [any] True when the window's configuration blocks the gesture.
bool IsGestureBlocked(HWND Wnd, DWORD Id);
// The exported functions bound by name.
BOOL GetTouchInputInfoImpl(HTOUCHINPUT hTouchInput, UINT cInputs, TOUCHINPUT* pInputs, int cbSize);
BOOL CloseTouchInputHandleImpl(HTOUCHINPUT hTouchInput);
BOOL RegisterTouchHitTestingWindowImpl(HWND hwnd, ULONG value);
}  // namespace zt::platform::detail
