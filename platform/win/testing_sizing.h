// The system's move/size loop, scripted. The window manager here has no
// loop of its own (a press on a sizing border gives WM_NCLBUTTONDOWN and
// nothing more), so tests drive a drag of a window's frame with the messages
// that loop sends, in its order.
#pragma once

#include <vector>

#include "win/types.h"

namespace zt::testing {

// [test] One drag of a window's frame: WM_ENTERSIZEMOVE; then for every
// step the rectangle the drag asks for, offered to the window and applied;
// then WM_EXITSIZEMOVE.
// - Edge WMSZ_LEFT..WMSZ_BOTTOMRIGHT moves those edges of the window
//   rectangle the drag started with by the step's offset; 0 moves the whole
//   window.
// - A sizing step first limits the width and height to the tracking sizes
//   the window asks for (WM_GETMINMAXINFO), on the moving edges.
// - The rectangle goes to the window in WM_SIZING (WM_MOVING for a move),
//   the edge in wParam, a RECT* in lParam; what the window leaves there is
//   applied with SetWindowPos (no z-order change, no activation).
// Rectangles are in the parent's client coordinates for a child window and
// on the screen for other windows. False, sending nothing, for a window that
// does not exist or an edge above WMSZ_BOTTOMRIGHT.
bool DragWindowFrame(HWND Wnd, UINT Edge, const std::vector<POINT>& Offsets);

}  // namespace zt::testing
