// The window a host shows an instance's editor in: a plain visible top-level
// window of the platform, without frame, whose client area is the whole
// window. The instance's panel becomes its child on the editor-show message.
//
// Header-only, so that test programs can use it without linking the host
// library. GUI thread only.
#pragma once

#include "win/messages.h"
#include "win/windowing.h"

namespace zt::host {

// [gui] A new window of W x H at (X, Y) on the screen; null when the
// platform cannot make one. Free it with DestroyWindow.
inline HWND CreateHostWindow(int X, int Y, int W, int H) {
  static constexpr char16_t kClass[] = u"ZtHostEditorWindow";
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);  // 0 when a call before registered it already
  return CreateWindowExW(0, kClass, u"Zorbi Tavik", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, X, Y, W, H, nullptr,
                         nullptr, nullptr, nullptr);
}

}  // namespace zt::host
