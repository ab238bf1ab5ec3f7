// Screenshots: pixels written as PNG files and read back with libpng itself.
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "gdi_test_support.h"
#include "support/test_support.h"
#include "win/gdi.h"
#include "win/screenshot.h"

namespace {

using zt::test::DibDC;

// Reads a file with libpng's own simplified reader as 8-bit RGBA.
std::vector<png_byte> ReadWithLibpng(const std::string& Path, png_uint_32& W, png_uint_32& H, bool& HasAlpha) {
  // libpng's simplified reader requires a zeroed png_image with the version set before the first
  // call.
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Image, Path.c_str())) return {};
  // At this point format describes the file itself. It must be read before the next statement
  // replaces it with the wanted output layout.
  HasAlpha = (Image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  Image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE depends on the format just set: a 3 x 2 picture as RGBA takes 24 bytes.
  std::vector<png_byte> Px(PNG_IMAGE_SIZE(Image));
  if (!png_image_finish_read(&Image, nullptr, Px.data(), 0, nullptr)) return {};
  // Set only after a full read, so on failure the caller gets an empty vector and keeps its own
  // starting W and H.
  W = Image.width;
  H = Image.height;
  return Px;
}

TEST(Screenshot, WritesWhatTheDCDrewTopRowFirst) {
  zt::test::TempDir Dir;
  DibDC D(3, 2, 32, false);  // bottom-up memory: the file must still start with the top row
  // One pixel high, so red fills only row 0; a file written upside down would show it in row 1.
  RECT Top{0, 0, 3, 1};
  HBRUSH Red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(D.DC(), &Top, Red);
  SetPixel(D.DC(), 2, 1, RGB(1, 2, 3));
  std::string Path = (Dir / "shot.png").string();
  ASSERT_TRUE(zt::platform::WriteDCPng(Path, D.DC()));
  png_uint_32 W = 0, H = 0;
  // Starts as the opposite of what is expected, so the check below passes only if the reader
  // really set it.
  bool HasAlpha = true;
  std::vector<png_byte> Px = ReadWithLibpng(Path, W, H, HasAlpha);
  // The sizes are fatal checks because At indexes the pixels with them; after a failed read the
  // vector is empty.
  ASSERT_EQ(W, 3u);
  ASSERT_EQ(H, 2u);
  EXPECT_FALSE(HasAlpha) << "GDI leaves alpha 0; the picture is written opaque";
  // Four bytes per pixel in R, G, B, A order: (2,1) starts at byte (1 * 3 + 2) * 4 = 20.
  auto At = [&](int x, int y) { return &Px[(static_cast<std::size_t>(y) * W + x) * 4]; };
  EXPECT_EQ(At(0, 0)[0], 255);
  EXPECT_EQ(At(0, 0)[1], 0);
  EXPECT_EQ(At(2, 1)[0], 1);
  EXPECT_EQ(At(2, 1)[1], 2);
  EXPECT_EQ(At(2, 1)[2], 3);
  EXPECT_EQ(At(2, 1)[3], 255);
  DeleteObject(Red);
}

TEST(Screenshot, KeepsAlphaWhenAskedAndReadsBack) {
  zt::test::TempDir Dir;
  // Words are 0xAARRGGBB, so 0x80102030 must come out as the bytes 10 20 30 80.
  std::vector<std::uint32_t> Pixels = {0x80102030u, 0xFFFFFFFFu, 0x00000000u, 0x7F7F0000u};
  std::string Path = (Dir / "alpha.png").string();
  // The 8 is the length of a row in bytes: two pixels of four bytes.
  ASSERT_TRUE(zt::platform::WritePng(Path, Pixels.data(), 2, 2, 8, zt::platform::PngAlpha::Keep));
  png_uint_32 W = 0, H = 0;
  bool HasAlpha = false;
  std::vector<png_byte> Px = ReadWithLibpng(Path, W, H, HasAlpha);
  ASSERT_EQ(Px.size(), 16u);
  EXPECT_TRUE(HasAlpha);
  EXPECT_EQ(Px[0], 0x10);  // R
  EXPECT_EQ(Px[2], 0x30);  // B
  EXPECT_EQ(Px[3], 0x80);  // A
  EXPECT_EQ(Px[15], 0x7F);
  // Our own reader gives the same pixels back in memory order.
  std::vector<std::uint32_t> Back;
  int BW = 0, BH = 0;
  ASSERT_TRUE(zt::platform::ReadPng(Path, Back, BW, BH));
  EXPECT_EQ(Back, Pixels);
}

TEST(Screenshot, FailsCleanlyOnBadArgumentsAndFiles) {
  zt::test::TempDir Dir;
  std::uint32_t P = 0;
  // The folder "none" is never created here, so the file cannot be opened for writing.
  EXPECT_FALSE(zt::platform::WritePng((Dir / "none" / "x.png").string(), &P, 1, 1, 4));
  EXPECT_FALSE(zt::platform::WritePng((Dir / "zero.png").string(), &P, 0, 1, 4));
  EXPECT_FALSE(zt::platform::WriteDCPng((Dir / "dc.png").string(), nullptr));
  std::vector<std::uint32_t> Out;
  int W = 0, H = 0;
  // The first eight bytes are the genuine PNG signature, so the refusal has to come from what
  // follows it.
  auto Bad = Dir.Write("bad.png", "\x89PNG\r\n\x1a\nthis is not a png");
  EXPECT_FALSE(zt::platform::ReadPng(Bad.string(), Out, W, H));
  EXPECT_FALSE(zt::platform::ReadPng((Dir / "missing.png").string(), Out, W, H));
}

}  // namespace
