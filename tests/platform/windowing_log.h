// A recording window class for the windowing tests: every message a window
// procedure receives is logged with its parameters, and tests compare the
// log with tables of expected messages.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fresh_platform.h"
#include "win/clock.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/sysparams.h"
#include "win/testing_input.h"
#include "win/windowing.h"

namespace zt::test::windowing {

struct Entry {
  HWND Wnd;
  UINT Msg;
  WPARAM W;
  LPARAM L;
};

inline std::vector<Entry>& Log() {
  static std::vector<Entry> log;
  return log;
}
// What a test window does beyond recording; returns true when it answered.
using Reaction = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;
inline Reaction& React() {
  static Reaction r;
  return r;
}

inline LRESULT RecordingProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Log().push_back({Wnd, Msg, wParam, lParam});
  LRESULT result = 0;
  if (React() && React()(Wnd, Msg, wParam, lParam, result)) return result;
  return DefWindowProcW(Wnd, Msg, wParam, lParam);
}

// The logged messages of one number, in order.
inline std::vector<Entry> Of(UINT Msg) {
  std::vector<Entry> out;
  for (auto& e : Log())
    if (e.Msg == Msg) out.push_back(e);
  return out;
}

// The messages of one window (null: all), in order, leaving out the ones a
// table does not care about.
inline std::vector<UINT> Messages(HWND Only = nullptr,
                                  std::vector<UINT> Ignore = {WM_GETMINMAXINFO, WM_SETCURSOR, WM_NCHITTEST}) {
  std::vector<UINT> out;
  for (auto& e : Log()) {
    if (Only && e.Wnd != Only) continue;
    if (std::find(Ignore.begin(), Ignore.end(), e.Msg) != Ignore.end()) continue;
    out.push_back(e.Msg);
  }
  return out;
}

inline const char16_t* kClass = u"ZtWindowingTest";
inline const char16_t* kDblClass = u"ZtWindowingDbl";

class WindowingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zt::test::StartFreshPlatform();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = kDblClass;
    RegisterClassW(&wc);
    Log().clear();
    React() = nullptr;
  }
  void TearDown() override {
    React() = nullptr;
    for (HWND h : Made)
      if (IsWindow(h)) DestroyWindow(h);
    zt::testing::PumpMessages();
    zt::test::EndFreshPlatform();
  }
  HWND Top(int X, int Y, int W, int H, DWORD Style = WS_POPUP | WS_VISIBLE, DWORD Ex = 0,
           const char16_t* Class = kClass) {
    HWND h = CreateWindowExW(Ex, Class, u"", Style, X, Y, W, H, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    Made.push_back(h);
    return h;
  }
  HWND Child(HWND Parent, int X, int Y, int W, int H, DWORD Style = WS_CHILD | WS_VISIBLE,
             const char16_t* Class = kClass) {
    HWND h = CreateWindowExW(0, Class, u"", Style, X, Y, W, H, Parent, nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
  }
  std::vector<HWND> Made;
};

}  // namespace zt::test::windowing
