// Fixtures of the quick-control tests: controls that paint one colour and
// log what they see, a paint root with a window, and pixel and message helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/dib.h"
#include "gui/quick_controls.h"
#include "support/geometry.h"
#include "vcl/forms.h"
#include "win/clock.h"
#include "win/messages.h"
#include "win/paint.h"
#include "win/sysparams.h"
#include "win/windowing.h"

namespace zt::test {

// Colours as DIB pixels (0xAARRGGBB, opaque).
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                        kGrey = 0xFF808080, kBlack = 0xFF000000;

inline void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// Fills its whole outside rect with one colour in Paint, and counts.
template <typename Base>
class TColorControl : public Base {
 public:
  explicit TColorControl(TComponent* AOwner) : Base(AOwner) {}
  static TColorControl* Create(TComponent* AOwner, std::uint32_t Color) {
    auto* c = TObject::Make<TColorControl>(AOwner);
    c->Fill = Color;
    return c;
  }
  void Paint() override {
    ++Paints;
    if (auto* canvas = QuickCanvasOf(this)) {
      PaintModes.push_back(canvas->PaintMode);
      if (canvas->DIB) {
        RECT r{};
        this->GetRect_Outside(r);
        canvas->DIB->FillRectAlpha(r, (canvas->PaintMode & 1) ? Overlay : Fill, 256);
      }
    }
  }
  std::uint32_t Fill = kBlack;
  std::uint32_t Overlay = kWhite;
  int Paints = 0;
  std::vector<int> PaintModes;
};
using TColorGraphic = TColorControl<TQuickGraphicControl>;
using TColorCustom = TColorControl<TQuickCustomControl>;

// A top-level paint root of W x H at (X, Y) with its window, filled white.
inline TColorCustom* MakeRoot(int X, int Y, int W, int H, std::uint32_t Color = kWhite) {
  TColorCustom* root = TColorCustom::Create(nullptr, Color);
  root->SetBounds(X, Y, W, H);
  SetPaintRoot(root, true);
  root->HandleNeeded();
  return root;
}

template <typename T>
T* Place(TWinControl* Parent, T* Control, int L, int T_, int W, int H) {
  Control->SetParent(Parent);
  Control->SetBounds(L, T_, W, H);
  return Control;
}

// A 32-bit surface of W x H with a device context, filled with Color.
inline TDIB* MakeSurface(int W, int H, std::uint32_t Color) {
  TDIB* d = TDIB::CreateSize(W, H, 32, false);
  d->SetBlendMode(0);
  d->FillRectAlpha(d->GetBounds(), Color, 256);
  return d;
}

// What Root shows, composed into a new W x H surface first filled black.
inline TDIB* Composed(TControl* Root, int W, int H) {
  TDIB* d = MakeSurface(W, H, kBlack);
  PaintComposedTo(Root, d, 0, 0);
  return d;
}

inline std::uint32_t PixelAt(const TDIB* D, int X, int Y) {
  return *reinterpret_cast<const std::uint32_t*>(D->PixelAddr(X, Y));
}

// One channel (0 blue, 1 green, 2 red) of a pixel.
inline int Channel(std::uint32_t Pixel, int Index) { return static_cast<int>((Pixel >> (8 * Index)) & 0xFF); }

// The update region of a window as its bounding box; empty when valid.
inline RECT UpdateBox(HWND Wnd) {
  RECT r{0, 0, 0, 0};
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  if (GetUpdateRgn(Wnd, rgn, FALSE) > NULLREGION) GetRgnBox(rgn, &r);
  DeleteObject(rgn);
  return r;
}

// The component library, the manual clock and a clean update state around
// each test.
class QuickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitForms();
    FWasManual = zt::platform::Clock::IsManual();
    zt::platform::Clock::SetManual(true);
  }
  void TearDown() override {
    Pump();
    zt::platform::Clock::SetManual(FWasManual);
    DoneForms();
  }
  // Paints what is pending, then forgets every window's update region and
  // the recorded invalidations.
  void Settle(HWND Wnd) {
    Pump();
    ValidateRect(Wnd, nullptr);
    zt::platform::ClearRedrawCalls();
  }
  bool FWasManual = false;
};

}  // namespace zt::test
