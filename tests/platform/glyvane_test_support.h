// The font rasteriser as the tests see it: the built library loaded with
// dlopen, and small helpers that fill requests and hold a pixel surface.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "glyvane/glyvane.h"
#include "support/test_support.h"

namespace zt::test {

inline glyvane::TMorvetAcquireFont AcquireFontEntry() {
  static glyvane::TMorvetAcquireFont entry = [] {
    const auto file = BinDir() / "Glyvane_x64.dll";
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(h, nullptr) << file << ": " << dlerror();
    return h ? reinterpret_cast<glyvane::TMorvetAcquireFont>(dlsym(h, "Morvet_AcquireFont")) : nullptr;
  }();
  return entry;
}

inline const char* kLiberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

inline glyvane::TQFFontParams FontParams(float Height) {
  glyvane::TQFFontParams p{};
  p.Height = Height;
  p.Aspect = 1;
  p.Sharpness = 1;
  p.Filter = glyvane::QFF_Default;
  p.Hinting = glyvane::QFH_Default;
  p.YSpacing = 1;
  p.MaxXSpacing = 8;
  return p;
}

// One acquired font, released with the object.
class TFont {
 public:
  TFont(const std::string& Path, const glyvane::TQFFontParams& Params) {
    auto acquire = AcquireFontEntry();
    if (acquire) FFont = acquire(Path.c_str(), &Params);
  }
  ~TFont() {
    if (FFont) FFont->Release();
  }
  TFont(const TFont&) = delete;
  glyvane::ICachedFont* operator->() const { return FFont; }
  glyvane::ICachedFont* Get() const { return FFont; }

 private:
  glyvane::ICachedFont* FFont = nullptr;
};

struct TRect {
  double L, T, R, B;
  double Width() const { return R - L; }
  double Height() const { return B - T; }
};

// A top-down 32-bit premultiplied surface, transparent black at first.
struct TSurface {
  int W, H;
  std::vector<std::uint32_t> Pixels;
  TSurface(int Width, int Height) : W(Width), H(Height), Pixels(static_cast<std::size_t>(Width) * Height, 0) {}
  std::uint32_t At(int X, int Y) const { return Pixels[static_cast<std::size_t>(Y) * W + X]; }
  static int Alpha(std::uint32_t P) { return static_cast<int>(P >> 24); }
  // The smallest rectangle holding every pixel with some alpha; L > R when none.
  TRect Inked() const {
    TRect r{1e9, 1e9, -1e9, -1e9};
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (Alpha(At(x, y)))
          r = {std::min(r.L, double(x)), std::min(r.T, double(y)), std::max(r.R, x + 1.0), std::max(r.B, y + 1.0)};
    return r;
  }
};

// Text must outlive the request (the request keeps only its address).
inline glyvane::TQFTextRequest Request(const char16_t* Text, TRect Box, std::uint32_t Flags) {
  glyvane::TQFTextRequest r{};
  r.Left = Box.L, r.Top = Box.T, r.Right = Box.R, r.Bottom = Box.B;
  r.Text = Text;
  r.Color = 0xFFFF0000;
  r.Opacity = 256;
  r.Flags = Flags;
  r.YSpacing = 1;
  r.MaxXSpacing = 8;
  return r;
}
inline glyvane::TQFTextRequest Request(const std::u16string& Text, TRect Box, std::uint32_t Flags) {
  return Request(Text.c_str(), Box, Flags);
}
// A temporary string would be gone before the request is used.
glyvane::TQFTextRequest Request(std::u16string&& Text, TRect Box, std::uint32_t Flags) = delete;

constexpr TRect kHuge{0, 0, 1048576.0, 1048576.0};

// The box a measuring request returns.
inline TRect Measure(const TFont& F, const std::u16string& Text, std::uint32_t Flags = 0, TRect Box = kHuge) {
  auto r = Request(Text, Box,
                   Flags | glyvane::QF_MeasureOnly |
                       ((Flags & (glyvane::QF_LogicalBox | glyvane::QF_InkBox)) ? 0 : glyvane::QF_LogicalBox));
  F->RenderText(r);
  return {r.Left, r.Top, r.Right, r.Bottom};
}

inline void Draw(const TFont& F, TSurface& S, const std::u16string& Text, TRect Box, std::uint32_t Flags,
                 std::uint32_t Color = 0xFFFF0000, int Opacity = 256) {
  auto r = Request(Text, Box, Flags);
  r.Target = {S.Pixels.data(), S.W * 4, S.W, S.H};
  r.Color = Color;
  r.Opacity = Opacity;
  F->RenderText(r);
}

inline std::vector<glyvane::TQFCharPos> Positions(const TFont& F, const std::u16string& Text, std::uint32_t Flags,
                                                  TRect Box = kHuge) {
  std::vector<glyvane::TQFCharPos> pos(Text.size() + 1);
  auto r = Request(Text, Box, Flags | glyvane::QF_MeasureOnly | glyvane::QF_CharPositions | glyvane::QF_LogicalBox);
  r.Positions = pos.data();
  F->RenderText(r);
  return pos;
}

}  // namespace zt::test
