// The signal-processing library as the tests see it: the built file loaded with
// dlopen, every entry point looked up by name. A copy of the file can be loaded
// with its instruction-set choice capped (ZT_OSTRAKIT_ISA), so that the scalar,
// SSE2, SSSE3 and AVX2 paths run on the same inputs in one test program.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ostrakit/ostrakit_api.h"
#include "support/test_support.h"

namespace zt::test {

class Ostrakit {
 public:
#define OSTRAKIT_TEST_SLOT(name, params) IppStatus(*name) params = nullptr;
  OSTRAKIT_ENTRY_POINTS(OSTRAKIT_TEST_SLOT)
#undef OSTRAKIT_TEST_SLOT

  static std::filesystem::path File() { return BinDir() / "Ostrakit_x64.dll"; }

  // The library as built, with the processor's best instruction set.
  static Ostrakit& Default() {
    static Ostrakit lib(File(), "");
    return lib;
  }

  // A private copy whose kernels use at most Isa ("scalar", "sse2", "ssse3",
  // "avx2").
  static Ostrakit& WithIsa(const std::string& Isa) {
    static std::map<std::string, std::unique_ptr<Ostrakit>> copies;
    static TempDir dir;
    auto& slot = copies[Isa];
    if (!slot) {
      const auto copy = dir / ("Ostrakit_" + Isa + "_x64.dll");
      std::filesystem::copy_file(File(), copy, std::filesystem::copy_options::overwrite_existing);
      slot.reset(new Ostrakit(copy, Isa));
    }
    return *slot;
  }

  bool Loaded() const { return FHandle != nullptr; }

 private:
  Ostrakit(const std::filesystem::path& Path, const std::string& Isa) {
    const char* outer = std::getenv("ZT_OSTRAKIT_ISA");
    const std::string saved = outer ? outer : "";
    if (!Isa.empty()) setenv("ZT_OSTRAKIT_ISA", Isa.c_str(), 1);
    FHandle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(FHandle, nullptr) << Path << ": " << dlerror();
#define OSTRAKIT_TEST_BIND(name, params) \
  if (FHandle) name = reinterpret_cast<decltype(name)>(dlsym(FHandle, #name));
    OSTRAKIT_ENTRY_POINTS(OSTRAKIT_TEST_BIND)
#undef OSTRAKIT_TEST_BIND
    // The choice is made on the first kernel call; make it while the variable holds.
    Ipp32s one = 0;
    if (ippsSet_32s) ippsSet_32s(1, &one, 1);
    if (Isa.empty()) return;
    if (outer)
      setenv("ZT_OSTRAKIT_ISA", saved.c_str(), 1);
    else
      unsetenv("ZT_OSTRAKIT_ISA");
  }

  void* FHandle = nullptr;
};

// An image of Width x Height pixels of N bytes, rows padded to Stride bytes
// with a marker, so that writes outside the region show. BottomUp gives the
// library the last row and a negative step, as for a bottom-up bitmap.
struct Image {
  Image(int w, int h, int n, Ipp8u fill = 0, bool bottomUp = false)
      : Width(w), Height(h), N(n), Stride(w * n + 5), Bytes(static_cast<std::size_t>(Stride) * h, kPad),
        BottomUp(bottomUp) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * n; ++x) Row(y)[x] = fill;
  }
  static constexpr Ipp8u kPad = 0xEE;
  // Row y as the library sees it (row 0 is the top in both layouts).
  Ipp8u* Row(int y) { return Bytes.data() + static_cast<std::size_t>(BottomUp ? Height - 1 - y : y) * Stride; }
  Ipp8u* At(int x, int y) { return Row(y) + x * N; }
  Ipp8u* Origin() { return Row(0); }
  int Step() const { return BottomUp ? -Stride : Stride; }
  bool PaddingIntact() {
    for (int y = 0; y < Height; ++y)
      for (int x = Width * N; x < Stride; ++x)
        if (Row(y)[x] != kPad) return false;
    return true;
  }
  int Width, Height, N, Stride;
  std::vector<Ipp8u> Bytes;
  bool BottomUp;
};

inline Ipp8u Pattern(int x, int y, int c) { return static_cast<Ipp8u>((x * 37 + y * 101 + c * 59) & 0xFF); }

inline void FillPattern(Image& img) {
  for (int y = 0; y < img.Height; ++y)
    for (int x = 0; x < img.Width; ++x)
      for (int c = 0; c < img.N; ++c) img.At(x, y)[c] = Pattern(x, y, c);
}

// The instruction-set caps the vector tests run under.
inline std::vector<std::string> AllIsas() { return {"scalar", "sse2", "ssse3", "avx2"}; }

}  // namespace zt::test
