// Image files of the drawing surface: BMP streams and files (both row
// orders, core headers, palettes, RLE), PNG with alpha and density, TGA,
// the clipboard block, palettes, pixel formats and the bit-count conversion;
// and the rejection of malformed data with the surface left unchanged.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/stream.h"
#include "graphics/dib.h"
#include "graphics/dib_files.h"
#include "support/test_support.h"

namespace {

// A TDIB is given back through Free(), so a plain unique_ptr would end it the wrong way. A null
// pointer never reaches the deleter.
struct DIBDeleter {
  void operator()(TDIB* D) const { D->Free(); }
};
using DIBPtr = std::unique_ptr<TDIB, DIBDeleter>;

using Bytes = std::vector<std::uint8_t>;

// A memory stream over a copy of B, released with the object.
struct Stream {
  // The struct holds one reference and its destructor releases it, so a Stream must not be copied:
  // both copies would release the same object.
  IStream* S;
  explicit Stream(const Bytes& B = {}) : S(SHCreateMemStream(B.data(), static_cast<UINT>(B.size()))) {}
  ~Stream() { S->Release(); }
  Bytes Content() const {
    std::vector<BYTE> v;
    zt::platform::StreamBytes(S, v);
    return Bytes(v.begin(), v.end());
  }
};

// Writes the low 16 bits of V, low byte first, and drops the rest. B is not grown, so At + 1 must
// already lie inside it.
void Put16(Bytes& B, std::size_t At, std::uint32_t V) {
  B[At] = static_cast<std::uint8_t>(V);
  B[At + 1] = static_cast<std::uint8_t>(V >> 8);
}
// Low half first. The first Put16 cuts V to 16 bits itself, so no mask is needed.
void Put32(Bytes& B, std::size_t At, std::uint32_t V) {
  Put16(B, At, V);
  Put16(B, At + 2, V >> 16);
}
// The top byte is cast to unsigned before the shift: as an int, a byte of 0x80 or more shifted by
// 24 would reach the sign bit.
std::uint32_t Get32(const Bytes& B, std::size_t At) {
  return B[At] | (B[At + 1] << 8) | (B[At + 2] << 16) | (static_cast<std::uint32_t>(B[At + 3]) << 24);
}

// A BMP file: file header, 40-byte header, Colors palette entries, then the
// given pixel bytes (rows as stored).
Bytes BmpFile(int W, int H, int Bits, std::uint32_t Compression, const std::vector<std::uint32_t>& Palette,
              const Bytes& Pixels) {
  // 54 is the 14-byte file header plus the 40-byte one. The vector starts zeroed, so header fields
  // not written below stay 0.
  Bytes b(54 + 4 * Palette.size());
  Put16(b, 0, 0x4D42);
  // Pixels are appended last, so b.size() is still headers plus palette here and serves as the
  // pixel offset written below. With 256 colours that is 54 + 1024 = 1078.
  Put32(b, 2, static_cast<std::uint32_t>(b.size() + Pixels.size()));
  Put32(b, 10, static_cast<std::uint32_t>(b.size()));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(W));
  // A negative height passes through the cast as its two's complement, which is how a BMP marks
  // top-down rows.
  Put32(b, 22, static_cast<std::uint32_t>(H));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint32_t>(Bits));
  Put32(b, 30, Compression);
  Put32(b, 34, static_cast<std::uint32_t>(Pixels.size()));
  // This counts whatever was passed as Palette, bit-field masks included. A caller that passes
  // masks has to set the field back to 0.
  Put32(b, 46, static_cast<std::uint32_t>(Palette.size()));
  for (std::size_t k = 0; k < Palette.size(); ++k) Put32(b, 54 + 4 * k, Palette[k]);
  b.insert(b.end(), Pixels.begin(), Pixels.end());
  return b;
}

// The colour of pixel (X, Y) in the test pictures, as B, G, R.
std::uint32_t Colour(int X, int Y) {
  // Blue is the low byte, as in a 0x00RRGGBB value. Pixel (4, 1) gives blue 170, green 65, red
  // 150, so 0x9641AA. Each channel fits its byte only while X is at most 6, Y at most 4 and X + Y
  // at most 8; beyond that it spills into the next one.
  return static_cast<std::uint32_t>((X * 40 + 10) | ((Y * 60 + 5) << 8) | ((X + Y) * 30 << 16));
}

// A 24-bit W x H file of Colour(), bottom-up or top-down.
Bytes Bmp24(int W, int H, bool TopDown) {
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16, 3
  // pixels take 9 and are stored in 12.
  const int stride = (W * 3 + 3) & ~3;
  Bytes px(static_cast<std::size_t>(stride) * H);
  for (int r = 0; r < H; ++r) {
    // r counts rows as stored, y rows as seen. Bottom-up data starts with the last picture row, so
    // for H = 3 stored row 0 holds y = 2.
    const int y = TopDown ? r : H - 1 - r;
    for (int x = 0; x < W; ++x)
      for (int k = 0; k < 3; ++k) px[r * stride + 3 * x + k] = static_cast<std::uint8_t>(Colour(x, y) >> (8 * k));
  }
  Bytes b = BmpFile(W, H, 24, 0, {}, px);
  // Only the sign of the height tells a reader the row order, and it must agree with the order
  // used to fill px.
  if (TopDown) Put32(b, 22, static_cast<std::uint32_t>(-H));
  return b;
}

// Copies the raw pixel bytes into the low end of a zeroed value, so a 16-bit pixel comes back as
// stored, not expanded to a colour. BytesPerPixel must not exceed the size of TPixelARGB.
TPixelARGB Px(const TDIB* D, int X, int Y) {
  TPixelARGB v = 0;
  std::memcpy(&v, D->PixelAddr(X, Y), D->BytesPerPixel);
  return D->BitCount == 24 ? v & 0xFFFFFF : v;
}

// Runs Fn and returns the message of an E it throws. An exception of another type is not caught
// and fails the test; if nothing is thrown, the marker text makes the comparison fail readably.
template <typename E>
std::u16string MessageOf(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const E& e) {
    return e.Message();
  }
  return u"<no exception>";
}

// A surface with a known 1x1 image, to prove that a rejected load left it.
DIBPtr Marked() {
  DIBPtr d(TDIB::CreateSize(1, 1, 32, true));
  d->SetPixel(0, 0, 0x12345678u);
  return d;
}
// Checks the image pointer as well as the content, so a load that swapped in an equal copy would
// fail too. Before is only compared, never read through.
void ExpectUnchanged(const TDIB* D, const TDIBSharedImage* Before) {
  EXPECT_EQ(D->Image, Before);
  EXPECT_EQ(D->Width, 1);
  EXPECT_EQ(Px(D, 0, 0), 0x12345678u);
}

// An 8-bit RGBA (or RGB) PNG written with libpng, with pHYs when Ppm > 0.
Bytes Png(int W, int H, int ColorType, const std::vector<std::uint8_t>& Samples, png_uint_32 Ppm) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The lambda captures nothing, since libpng takes a plain function pointer. It reaches the
  // output vector through the I/O pointer set here.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(png, info, W, H, 8, ColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A palette image needs its PLTE set before png_write_info. Index 0 is red and index 1 blue;
  // samples must stay within these two.
  if (ColorType == PNG_COLOR_TYPE_PALETTE) {
    png_color pal[2] = {{255, 0, 0}, {0, 0, 255}};
    png_set_PLTE(png, info, pal, 2);
  }
  if (Ppm) png_set_pHYs(png, info, Ppm, Ppm, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // Bytes per pixel at 8 bits a sample. Samples must hold channels * W * H bytes without row
  // padding, as row y is taken from channels * W * y.
  const int channels = ColorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : ColorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  for (int y = 0; y < H; ++y) png_write_row(png, const_cast<png_bytep>(Samples.data() + channels * W * y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A TGA file of type Type: 18-byte header, an ID of IdLength bytes, pixels.
Bytes Tga(int Type, int W, int H, int Bpp, int Descriptor, int IdLength, const Bytes& Pixels) {
  // The ID field sits between header and pixels and is left as zeros. A reader that ignores
  // IdLength would take those zeros for pixel data.
  Bytes b(18 + IdLength, 0);
  b[0] = static_cast<std::uint8_t>(IdLength);
  b[2] = static_cast<std::uint8_t>(Type);
  Put16(b, 12, W);
  Put16(b, 14, H);
  b[16] = static_cast<std::uint8_t>(Bpp);
  b[17] = static_cast<std::uint8_t>(Descriptor);
  b.insert(b.end(), Pixels.begin(), Pixels.end());
  return b;
}

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before a test loads it. Opening truncates, which lets a loop reuse one path.
void WriteFile(const std::filesystem::path& P, const Bytes& B) {
  std::ofstream(P, std::ios::binary)
      .write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
}

std::u16string W16(const std::filesystem::path& P) { return zt::test::W(P.string()); }

// ---------------------------------------------------------------------------
// BMP

TEST(DIBFilesBmp, SavesHeaderAndRoundTripsAt32Bits) {
  DIBPtr d(TDIB::CreateSize(2, 2, 32, true));
  // The values cover opaque, half and zero alpha, so a save or load that dropped or forced alpha
  // would show.
  const TPixelARGB px[4] = {0xFF102030u, 0x80404040u, 0x00000000u, 0xFFFFFFFFu};
  for (int k = 0; k < 4; ++k) d->SetPixel(k % 2, k / 2, px[k]);
  Stream s;
  d->SaveToStream(s.S);
  const Bytes b = s.Content();
  // 54 header bytes plus four 4-byte pixels; rows of 32-bit pixels need no padding.
  ASSERT_EQ(b.size(), 70u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Get32(b, 2), 70u);
  EXPECT_EQ(Get32(b, 10), 54u);
  // The negative height shows that the surface is saved top-down.
  EXPECT_EQ(static_cast<std::int32_t>(Get32(b, 22)), -2);

  Stream in(b);
  DIBPtr e(TDIB::Create());
  e->LoadFromStream(in.S);
  ASSERT_EQ(e->BitCount, 32);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Px(e.get(), k % 2, k / 2), px[k]) << k;
}

// Three rows of three pixels: a wrong row order swaps rows 0 and 2, and a reader that ignores the
// 3 padding bytes per row shifts every row after the first.
TEST(DIBFilesBmp, BottomUpAndTopDownGiveTheSamePicture) {
  DIBPtr up(TDIB::Create()), down(TDIB::Create());
  Stream a(Bmp24(3, 3, false)), b(Bmp24(3, 3, true));
  up->LoadFromStream(a.S);
  down->LoadFromStream(b.S);
  ASSERT_EQ(up->Width, 3);
  ASSERT_EQ(down->Height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(Px(up.get(), x, y), Colour(x, y) & 0xFFFFFF) << x << "," << y;
      EXPECT_EQ(Px(down.get(), x, y), Colour(x, y) & 0xFFFFFF) << x << "," << y;
    }
}

TEST(DIBFilesBmp, FileRoundTripAt24BitsAndPixelOffsetGap) {
  zt::test::TempDir dir;
  DIBPtr d(TDIB::Create());
  Stream a(Bmp24(5, 2, false));
  d->LoadFromStream(a.S);
  // The upper-case extension checks that the format is found whatever the case of the name.
  d->SaveToFile(W16(dir / "pic.BMP"));
  DIBPtr e(TDIB::Create());
  e->LoadFromFile(W16(dir / "pic.BMP"));
  ASSERT_EQ(e->Width, 5);
  ASSERT_EQ(e->BitCount, 24);
  EXPECT_EQ(Px(e.get(), 4, 1), Colour(4, 1) & 0xFFFFFF);
  // ".dib" reads the same data (and does not loop through the registry).
  d->SaveToFile(W16(dir / "pic.dib"));
  DIBPtr f(TDIB::Create());
  f->LoadFromFile(W16(dir / "pic.dib"));
  EXPECT_EQ(Px(f.get(), 0, 0), Colour(0, 0) & 0xFFFFFF);

  // Pixels placed after a gap are found through the file header's offset.
  Bytes gap = Bmp24(2, 1, true);
  // The 6 filler bytes are as long as the two pixels of the row. A reader that starts right after
  // the header would see 0xEEEEEE at both.
  gap.insert(gap.begin() + 54, 6, 0xEE);
  Put32(gap, 10, 60);
  Stream g(gap);
  DIBPtr h(TDIB::Create());
  h->LoadFromStream(g.S);
  EXPECT_EQ(Px(h.get(), 1, 0), Colour(1, 0) & 0xFFFFFF);
}

TEST(DIBFilesBmp, IndexedCoreHeaderBitFieldsAndRle) {
  // 1-bit core header with 3-byte palette entries.
  Bytes core(14 + 12 + 6 + 4, 0);
  // The core header has 16-bit fields: width at 18, height at 20, planes at 22, bit count at 24.
  // Its palette follows at once at 26, and the pixels at 32.
  Put16(core, 0, 0x4D42);
  Put32(core, 10, 14 + 12 + 6);
  Put32(core, 14, 12);
  Put16(core, 18, 3);  // width
  Put16(core, 20, 1);  // height
  Put16(core, 22, 1);
  Put16(core, 24, 1);
  const std::uint8_t pal[6] = {0, 0, 255, 0, 255, 0};  // red, green (B, G, R)
  std::memcpy(&core[26], pal, 6);
  core[32] = 0xA0;  // 1, 0, 1
  {
    Stream s(core);
    DIBPtr d(TDIB::Create());
    d->LoadFromStream(s.S);
    ASSERT_EQ(d->BitCount, 1);
    EXPECT_EQ(d->ColorTable[0].rgbRed, 255);
    EXPECT_EQ(d->ColorTable[1].rgbGreen, 255);
    d->ConvertBitCount(24);
    // The leftmost pixel is the top bit of the byte. 0xA0 starts with 1, 0, 1, so pixel 0 takes
    // entry 1, green, and pixel 1 entry 0, red.
    EXPECT_EQ(Px(d.get(), 0, 0), 0x00FF00u);
    EXPECT_EQ(Px(d.get(), 1, 0), 0xFF0000u);
  }
  // 16-bit 5-6-5 bit fields.
  {
    Bytes px = {0x00, 0xF8, 0xE0, 0x07};  // red, green
    // Passing the masks as the palette puts them at offset 54, right behind the header, and moves
    // the pixel offset to 66.
    Bytes b = BmpFile(2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, px);
    Put32(b, 46, 0);  // the three masks are no palette
    Stream s(b);
    DIBPtr d(TDIB::Create());
    d->LoadFromStream(s.S);
    ASSERT_EQ(d->BitCount, 16);
    // Six green bits prove that the masks were read; the 5-5-5 layout would give 5.
    EXPECT_EQ(d->ImagePixelFormat->GBits, 6);
    d->ConvertBitCount(32);
    EXPECT_EQ(Px(d.get(), 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Px(d.get(), 1, 0), 0xFF00FF00u);
  }
  // RLE8: a run, a literal, an end of line, a skip, and runs that would
  // pass the row end and the last row (clipped).
  {
    // RLE rows run bottom-up, so the first line fills row 1 with 1 1 1 2 3 2. After the skip, the
    // run of 200 has room for only 5 pixels of row 0. The last skip moves 9 rows further, past the
    // top, so its run of 5 must write nothing.
    const Bytes rle = {3,   1, 0, 3, 2, 3, 2, 0,  // run of 1 x3, literal 2 3 2 (padded)
                       0,   0,                    // end of line
                       0,   2, 1, 0,              // skip right 1
                       200, 4,                    // run past the row end
                       0,   2, 0, 9, 5, 5,        // skip past the top row, then data
                       0,   1};
    Stream s(BmpFile(6, 2, 8, 1, std::vector<std::uint32_t>(256, 0), rle));
    DIBPtr d(TDIB::Create());
    d->LoadFromStream(s.S);
    ASSERT_EQ(d->Width, 6);
    ASSERT_EQ(d->BitCount, 8);
    const std::uint8_t* bottom = d->ScanLine(1);
    const std::uint8_t* top = d->ScanLine(0);
    const std::uint8_t wantBottom[6] = {1, 1, 1, 2, 3, 2};
    // Pixel 0 was skipped by the data and must read as 0, not as leftover memory.
    const std::uint8_t wantTop[6] = {0, 4, 4, 4, 4, 4};
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(bottom[x], wantBottom[x]) << x;
      EXPECT_EQ(top[x], wantTop[x]) << x;
    }
  }
  // RLE4: pairs of indices used alternately.
  {
    // The run of 5 gives 1 2 1 2 1 and the literal adds 3 4 5. Two pixels share a byte, so the row
    // is 12 12 13 45 in hex, with the literal starting in the middle of a byte.
    const Bytes rle = {5, 0x12, 0, 3, 0x34, 0x50, 0, 1};
    Stream s(BmpFile(8, 1, 4, 2, std::vector<std::uint32_t>(16, 0), rle));
    DIBPtr d(TDIB::Create());
    d->LoadFromStream(s.S);
    const std::uint8_t* row = d->ScanLine(0);
    EXPECT_EQ(row[0], 0x12);
    EXPECT_EQ(row[1], 0x12);
    EXPECT_EQ(row[2], 0x13);
    EXPECT_EQ(row[3], 0x45);
  }
}

TEST(DIBFilesBmp, RejectsMalformedDataAndKeepsTheImage) {
  // 4 pixels of 3 bytes make a 12-byte row, so the file is 54 + 48 = 102 bytes.
  const Bytes good = Bmp24(4, 4, false);
  struct Case {
    const char* Name;
    std::function<Bytes()> Make;
  };
  auto truncated = [&](std::size_t N) { return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(N)); };
  // B is taken by value, so good stays intact for the other cases. Four bytes are always
  // overwritten, from At on.
  auto patched = [&](std::size_t At, std::uint32_t V, Bytes B) {
    Put32(B, At, V);
    return B;
  };
  const Case cases[] = {
      {"file header cut", [&] { return truncated(10); }},
      {"header size only", [&] { return truncated(18); }},
      {"header cut", [&] { return truncated(40); }},
      {"no pixels", [&] { return truncated(54); }},
      {"last row cut", [&] { return truncated(good.size() - 1); }},
      {"wrong type", [&] { return patched(0, 0x4D43, good); }},
      {"header size 108", [&] { return patched(14, 108, good); }},
      {"header size 0", [&] { return patched(14, 0, good); }},
      {"huge width", [&] { return patched(18, 0x7FFFFFFF, good); }},
      {"huge height", [&] { return patched(22, 0x40000000, good); }},
      {"most negative height", [&] { return patched(22, 0x80000000u, good); }},
      {"zero width", [&] { return patched(18, 0, good); }},
      {"zero height", [&] { return patched(22, 0, good); }},
      {"bit count 7",
       [&] {
         // The bit count is a 16-bit field. Put32 here would also write the low half of the
         // compression field at 30.
         Bytes b = good;
         Put16(b, 28, 7);
         return b;
       }},
      {"bit count 0",
       [&] {
         Bytes b = good;
         Put16(b, 28, 0);
         return b;
       }},
      {"compression 4", [&] { return patched(30, 4, good); }},
      {"RLE8 at 24 bits", [&] { return patched(30, 1, good); }},
      {"colours used huge", [&] { return patched(46, 0xFFFFFFFFu, good); }},
      {"RLE size past the end",
       [&] {
         // The file ends after 2 bytes of RLE data while the header claims 5000.
         Bytes b = BmpFile(4, 4, 8, 1, std::vector<std::uint32_t>(256, 0), {0, 1});
         Put32(b, 34, 5000);
         return b;
       }},
      // A few RLE bytes can describe any size: sides are limited.
      {"RLE side over 32767",
       [&] {
         return BmpFile(40000, 30000, 8, 1, std::vector<std::uint32_t>(256, 0), {0, 1});
       }},
      {"RLE top-down",
       [&] {
         Bytes b = BmpFile(4, 4, 8, 1, std::vector<std::uint32_t>(256, 0), {0, 1});
         Put32(b, 22, static_cast<std::uint32_t>(-4));
         return b;
       }},
  };
  // Each case gets a fresh marked surface, so one bad load cannot hide the effect of another.
  for (const Case& c : cases) {
    DIBPtr d = Marked();
    const TDIBSharedImage* before = d->Image;
    Stream s(c.Make());
    EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { d->LoadFromStream(s.S); }), u"DIB is invalid") << c.Name;
    ExpectUnchanged(d.get(), before);
  }
  // ReadData (no file header) checks the same way.
  DIBPtr d = Marked();
  const TDIBSharedImage* before = d->Image;
  // Dropping 14 bytes removes the file header, where ReadData starts. Cutting 3 at the end leaves
  // the last row one pixel short.
  Stream s(Bytes(good.begin() + 14, good.end() - 3));
  EXPECT_THROW(d->ReadData(s.S), EInvalidGraphic);
  ExpectUnchanged(d.get(), before);
}

TEST(DIBFilesBmp, EmptyStreamAndEmptySurfaceChangeNothing) {
  DIBPtr d = Marked();
  const TDIBSharedImage* before = d->Image;
  // A stream with no bytes at all counts as nothing to load, not as an error; the 10-byte stream
  // in the test above is rejected.
  Stream empty;
  d->LoadFromStream(empty.S);
  d->ReadData(empty.S);
  ExpectUnchanged(d.get(), before);
  DIBPtr e(TDIB::Create());
  Stream out;
  // A surface without an image writes nothing, not even a header, so its output can be loaded
  // again as an empty stream.
  e->SaveToStream(out.S);
  e->WriteData(out.S);
  EXPECT_TRUE(out.Content().empty());
}

// ---------------------------------------------------------------------------
// PNG

TEST(DIBFilesPng, RgbaLoadsPremultipliedOrStraightWithDensity) {
  // 5669 pixels per metre times 0.0254 is 143.99, which has to be rounded to reach 144.
  const Bytes png = Png(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, {255, 255, 255, 127, 10, 20, 30, 255}, 5669);
  for (bool premultiply : {true, false}) {
    DIBPtr d(TDIB::Create());
    d->PremultiplyOnLoad = premultiply;
    Stream s(png);
    d->LoadPNG(s.S);
    ASSERT_EQ(d->BitCount, 32);
    EXPECT_TRUE(d->Image->MemoryOnly);
    // White at alpha 127 premultiplies to 255 * 127 / 255 = 127 in each colour channel. The second
    // pixel is opaque and so is the same in both modes.
    EXPECT_EQ(Px(d.get(), 0, 0), premultiply ? 0x7F7F7F7Fu : 0x7FFFFFFFu);
    EXPECT_EQ(Px(d.get(), 1, 0), 0xFF0A141Eu);
    EXPECT_EQ(d->PPI, 144);
  }
  // 3780 pixels per metre is 96 per inch; no pHYs at all is 96 too.
  for (png_uint_32 ppm : {3780u, 0u}) {
    DIBPtr d(TDIB::Create());
    Stream s(Png(1, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3}, ppm));
    d->LoadPNG(s.S);
    EXPECT_EQ(d->BitCount, 24);
    EXPECT_EQ(d->PPI, 96);
    EXPECT_EQ(Px(d.get(), 0, 0), 0x010203u);
  }
  // A palette image becomes 24-bit.
  DIBPtr d(TDIB::Create());
  Stream s(Png(2, 1, PNG_COLOR_TYPE_PALETTE, {0, 1}, 0));
  d->LoadPNG(s.S);
  EXPECT_EQ(d->BitCount, 24);
  EXPECT_EQ(Px(d.get(), 0, 0), 0xFF0000u);
  EXPECT_EQ(Px(d.get(), 1, 0), 0x0000FFu);
}

TEST(DIBFilesPng, SavesRgbWithDensityThroughFiles) {
  zt::test::TempDir dir;
  DIBPtr d(TDIB::CreateSize(3, 2, 32, true));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) d->SetPixel(x, y, 0xFF000000u | Colour(x, y));
  // PNG stores whole pixels per metre, so 144 goes out as about 5669 and comes back as 143.99.
  // Truncating on load would give 143.
  d->PPI = 144;
  d->SaveToFile(W16(dir / "a.PNG"));
  DIBPtr e(TDIB::Create());
  e->LoadFromFile(W16(dir / "a.PNG"));
  ASSERT_EQ(e->BitCount, 24);  // alpha is not written
  EXPECT_EQ(e->PPI, 144);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(e.get(), x, y), Colour(x, y)) << x << "," << y;
  // Flags bit 0 stores without compression: a plain colour no longer
  // shrinks.
  DIBPtr flat(TDIB::CreateSize(64, 64, 24, true));
  // Rows of 192 bytes need no padding, so every byte of the image is the same and packs very well.
  std::memset(flat->Image->BitsPtr, 0x5A, static_cast<std::size_t>(flat->Image->ImageSize));
  Stream packed, plain;
  flat->SavePNG(packed.S, 0);
  flat->SavePNG(plain.S, 1);
  // Stored data carries the 12288 pixel bytes plus filter bytes and chunk overhead, so it must
  // come out larger than the raw pixels.
  EXPECT_GT(plain.Content().size(), 64u * 64u * 3u);
  EXPECT_LT(packed.Content().size(), 1000u);
}

TEST(DIBFilesPng, RejectsBadPngAndKeepsTheImage) {
  const Bytes good = Png(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, Bytes(64, 200), 0);
  // In order: the signature alone, a cut inside the CRC of IHDR, a file missing IEND and the last
  // 8 bytes of the chunk before it, and data with no PNG signature.
  std::vector<Bytes> bad = {Bytes(good.begin(), good.begin() + 8), Bytes(good.begin(), good.begin() + 30),
                            Bytes(good.begin(), good.end() - 20), Bytes{1, 2, 3}};
  Bytes crc = good;
  crc[20] ^= 0x55;  // inside IHDR: its CRC no longer matches
  bad.push_back(crc);
  for (std::size_t k = 0; k < bad.size(); ++k) {
    DIBPtr d = Marked();
    const TDIBSharedImage* before = d->Image;
    Stream s(bad[k]);
    EXPECT_THROW(d->LoadPNG(s.S), EInvalidGraphic) << k;
    ExpectUnchanged(d.get(), before);
  }
}

// ---------------------------------------------------------------------------
// TGA

TEST(DIBFilesTga, ReadsTrueColourInBothRowOrders) {
  zt::test::TempDir dir;
  struct Case {
    int Bpp;
    bool TopOrigin;
  };
  for (const Case c : {Case{24, false}, Case{24, true}, Case{32, false}, Case{32, true}}) {
    const int bytes = c.Bpp / 8;
    Bytes px;
    for (int r = 0; r < 2; ++r) {
      // The file holds rows in the order its origin bit states: bottom row first without the bit,
      // top row first with it.
      const int y = c.TopOrigin ? r : 1 - r;
      for (int x = 0; x < 3; ++x) {
        const std::uint32_t col = Colour(x, y);
        for (int k = 0; k < 3; ++k) px.push_back(static_cast<std::uint8_t>(col >> (8 * k)));
        // Only the middle column is translucent. The outer pixels stay opaque, so premultiplying
        // leaves them exact.
        if (bytes == 4) px.push_back(x == 1 ? 0x80 : 0xFF);
      }
    }
    // Descriptor 0x20 marks a top origin. The 3-byte ID makes the loader skip to the real start of
    // the pixels, a whole 24-bit pixel further on.
    WriteFile(dir / "t.tga", Tga(2, 3, 2, c.Bpp, c.TopOrigin ? 0x20 : 0, 3, px));
    DIBPtr d(TDIB::Create());
    d->LoadFromFile(W16(dir / "t.tga"));
    ASSERT_EQ(d->BitCount, c.Bpp);
    ASSERT_EQ(d->Width, 3);
    EXPECT_EQ(Px(d.get(), 0, 0), (bytes == 4 ? 0xFF000000u : 0) | Colour(0, 0)) << c.Bpp << c.TopOrigin;
    EXPECT_EQ(Px(d.get(), 2, 1), (bytes == 4 ? 0xFF000000u : 0) | Colour(2, 1)) << c.Bpp << c.TopOrigin;
    if (bytes == 4) {
      // Straight alpha is premultiplied on load.
      const TPixelARGB p = Px(d.get(), 1, 0);
      EXPECT_EQ(p >> 24, 0x80u);
      // Blue of (1, 0) is 50, and 50 * 128 / 255 gives 25. The tolerance of 1 leaves the rounding
      // method open.
      EXPECT_NEAR(static_cast<int>(p & 0xFF), static_cast<int>((Colour(1, 0) & 0xFF) * 128 / 255), 1);
    }
  }
}

TEST(DIBFilesTga, CompressedGivesTheSizeAndBadFilesAreRejected) {
  zt::test::TempDir dir;
  // Type 10 is run-length true colour. The one packet covers 2 of the 35 pixels, so only size and
  // depth are checked below.
  WriteFile(dir / "c.tga", Tga(10, 7, 5, 24, 0, 0, {0x81, 1, 2, 3}));
  DIBPtr d(TDIB::Create());
  d->LoadTGA(W16(dir / "c.tga"));
  EXPECT_EQ(d->Width, 7);
  EXPECT_EQ(d->Height, 5);
  EXPECT_EQ(d->BitCount, 24);

  struct Case {
    const char* Name;
    Bytes File;
    bool Io;  // EInOutError, else EInvalidGraphic
  };
  // The flag separates a file that ends too early from a header that is refused. The 65535 case is
  // short as well but expects EInvalidGraphic, so the side limit has to be tested before pixels
  // are read. The 30000 case is within the limit and fails on length. The depth cases carry enough
  // bytes, so only the depth is wrong.
  const Case cases[] = {
      {"header cut", Bytes(10, 0), true},
      {"pixels cut", Tga(2, 4, 4, 24, 0, 0, Bytes(47, 1)), true},
      {"huge and short", Tga(2, 65535, 65535, 32, 0, 0, Bytes(16, 1)), false},
      {"wide and short", Tga(2, 30000, 2, 24, 0, 0, Bytes(16, 1)), true},
      {"side over 32767", Tga(10, 40000, 1, 24, 0, 0, {}), false},
      {"depth 7", Tga(2, 2, 2, 7, 0, 0, Bytes(16, 1)), false},
      {"depth 8 true colour", Tga(2, 2, 2, 8, 0, 0, Bytes(16, 1)), false},
      {"depth 33 compressed", Tga(10, 2, 2, 33, 0, 0, Bytes(16, 1)), false},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "bad.tga", c.File);
    DIBPtr m = Marked();
    const TDIBSharedImage* before = m->Image;
    if (c.Io)
      EXPECT_THROW(m->LoadTGA(W16(dir / "bad.tga")), EInOutError) << c.Name;
    else
      EXPECT_THROW(m->LoadTGA(W16(dir / "bad.tga")), EInvalidGraphic) << c.Name;
    ExpectUnchanged(m.get(), before);
  }
  DIBPtr m = Marked();
  EXPECT_THROW(m->LoadFromFile(W16(dir / "missing.tga")), EInOutError);
  // This file does not exist either, yet the unknown extension decides the error, not the failed
  // open.
  EXPECT_THROW(m->LoadFromFile(W16(dir / "x.xyz")), EInvalidGraphic);
}

// ---------------------------------------------------------------------------
// Clipboard, palettes, pixel formats, bit count

TEST(DIBFilesClipboard, BlockRoundTripAndClipboardAssign) {
  DIBPtr d(TDIB::CreateSize(2, 1, 24, true));
  d->SetPixel(0, 0, 0x112233u);
  d->SetPixel(1, 0, 0x445566u);
  UINT format = 0;
  HANDLE data = nullptr;
  // Starts as a non-null dummy, so the null checked below proves that the call set it.
  HPALETTE pal = reinterpret_cast<HPALETTE>(1);
  d->SaveToClipboardFormat(format, data, pal);
  EXPECT_EQ(format, CF_DIB);
  EXPECT_EQ(pal, nullptr);
  ASSERT_NE(data, nullptr);
  // A 40-byte header without a file header, plus one row of 6 bytes padded to 8.
  EXPECT_EQ(GlobalSize(data), 40u + 8u);
  DIBPtr e(TDIB::Create());
  e->LoadFromClipboardFormat(CF_DIB, data, nullptr);
  EXPECT_EQ(Px(e.get(), 1, 0), 0x445566u);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // On success the clipboard owns the block, so the test must not free it. The direct load from
  // data therefore comes first.
  SetClipboardData(CF_DIB, data);
  CloseClipboard();
  DIBPtr f(TDIB::Create());
  f->AssignFromClipboard();
  EXPECT_EQ(Px(f.get(), 0, 0), 0x112233u);
}

// A surface given to the clipboard goes as a platform bitmap that the
// clipboard owns: it reads back as the same picture, and the next copy or
// an emptied clipboard frees it.
TEST(DIBFilesClipboard, AssignToPutsABitmapTheClipboardOwns) {
  // Counts are compared with this start value, so bitmaps alive before the test do not matter.
  const int bitmapsBefore = zt::platform::gdi::LiveObjectCount(OBJ_BITMAP);
  for (bool memoryOnly : {true, false}) {
    SCOPED_TRACE(memoryOnly ? "memory-only" : "GDI-backed");
    DIBPtr d(TDIB::CreateSize(3, 2, 32, memoryOnly));
    for (int k = 0; k < 6; ++k) d->SetPixel(k % 3, k / 3, 0xFF000000u | static_cast<TPixelARGB>(k * 0x10203));
    d->AssignToClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    DIBPtr back(TDIB::Create());
    back->AssignFromClipboard();
    ASSERT_EQ(back->Width, 3);
    ASSERT_EQ(back->Height, 2);
    EXPECT_EQ(back->BitCount, 32);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(Px(back.get(), k % 3, k / 3), d->GetPixel(k % 3, k / 3)) << k;
  }
  // The surfaces of the loop are gone by now. The second copy replaced the first, so one bitmap is
  // left, the one the clipboard holds.
  EXPECT_EQ(zt::platform::gdi::LiveObjectCount(OBJ_BITMAP), bitmapsBefore + 1) << "only the last copy is kept";
  // Copying an empty surface still empties the clipboard, which frees the bitmap left by the loop.
  DIBPtr empty(TDIB::Create());
  empty->AssignToClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(zt::platform::gdi::LiveObjectCount(OBJ_BITMAP), bitmapsBefore);

  // A clipboard another window holds open is an error, and nothing leaks.
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Still alive at the count below, so a memory-only surface must not hold a bitmap object of its
  // own.
  DIBPtr d(TDIB::CreateSize(1, 1, 24, true));
  EXPECT_THROW(d->AssignToClipboard(), Exception);
  CloseClipboard();
  EXPECT_EQ(zt::platform::gdi::LiveObjectCount(OBJ_BITMAP), bitmapsBefore);
}

TEST(DIBFilesPalette, ManagerSharesEqualColours) {
  TPaletteManager* m = TPaletteManager::Create();
  // RGBQUAD lists blue, green, red. The tables differ only in the red of their last entry, so the
  // match has to compare all entries.
  RGBQUAD a[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}}, b[2] = {{1, 2, 3, 0}, {4, 5, 7, 0}};
  HPALETTE h1 = m->Acquire(a, 2), h2 = m->Acquire(a, 2), h3 = m->Acquire(b, 2);
  EXPECT_NE(h1, nullptr);
  EXPECT_EQ(h1, h2);
  EXPECT_NE(h1, h3);
  EXPECT_EQ(m->ItemCount(), 2);
  PALETTEENTRY e{};
  ASSERT_EQ(GetPaletteEntries(h1, 1, 1, &e), 1u);
  EXPECT_EQ(e.peRed, 6);  // red and blue swapped into palette order
  EXPECT_EQ(e.peBlue, 4);
  // Release clears the handle passed in. The item stays, since h2 still holds a reference to the
  // same palette.
  m->Release(h1);
  EXPECT_EQ(h1, nullptr);
  EXPECT_EQ(m->ItemCount(), 2);
  m->Release(h2);
  EXPECT_EQ(m->ItemCount(), 1);
  m->Free();

  // A surface's palette follows its colour table.
  DIBPtr d(TDIB::CreateSize(2, 2, 8, true));
  RGBQUAD table[256] = {};
  table[5] = RGBQUAD{9, 8, 7, 0};
  d->SetColorTable(table);
  HPALETTE p = d->GetPalette();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(GetPaletteEntries(p, 5, 1, &e), 1u);
  EXPECT_EQ(e.peRed, 7);
  // Asking again without a change to the table must give the same handle, not a new palette.
  EXPECT_EQ(d->GetPalette(), p);
  DIBPtr rgb(TDIB::CreateSize(1, 1, 24, true));
  EXPECT_EQ(rgb->GetPalette(), nullptr);
  // A table set on an empty surface stays its own.
  DIBPtr empty1(TDIB::Create()), empty2(TDIB::Create());
  empty1->SetColorTable(table);
  // Both surfaces start without an image. A write through one into state common to empty surfaces
  // would show up in the other.
  EXPECT_EQ(empty2->ColorTable[5].rgbRed, 0);
}

// An indexed surface draws through its palette: selected and realised on the
// target for the draw, the target's own palette back afterwards.
TEST(DIBFilesPalette, DrawRealisesTheIndexedSurfacesPalette) {
  for (bool memoryOnly : {true, false}) {
    SCOPED_TRACE(memoryOnly ? "memory-only" : "GDI-backed");
    DIBPtr d(TDIB::CreateSize(3, 1, 8, memoryOnly));
    RGBQUAD table[256] = {};
    table[1] = RGBQUAD{0x30, 0x20, 0x10, 0};
    table[2] = RGBQUAD{0x60, 0x50, 0x40, 0};
    d->SetColorTable(table);
    // At 8 bits a pixel is its palette index, so the row holds 0, 1, 2.
    for (int x = 0; x < 3; ++x) d->PixelAddr(x, 0)[0] = static_cast<std::uint8_t>(x);
    DIBPtr target(TDIB::CreateSize(4, 2, 32, false));
    target->FillRectAlpha(target->GetBounds(), 0xFFFFFFFFu, 256);
    HDC dc = target->GetDC();
    // Kept to check that Draw selects the target's own palette again; the realised palette is
    // looked up separately.
    const HGDIOBJ before = GetCurrentObject(dc, OBJ_PAL);
    // The rectangle is 3 x 1 like the source, so source pixel x lands on target pixel x + 1
    // without scaling.
    d->Draw(dc, RECT{1, 1, 4, 2});
    EXPECT_EQ(zt::platform::gdi::RealizedPalette(dc), d->GetPalette());
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), before);
    EXPECT_EQ(Px(target.get(), 2, 1) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(Px(target.get(), 3, 1) & 0xFFFFFF, 0x405060u);
    // Column 0 lies outside the rectangle and must keep the white fill.
    EXPECT_EQ(Px(target.get(), 0, 1) & 0xFFFFFF, 0xFFFFFFu);
  }
  // A true-colour surface has no palette to realise.
  DIBPtr rgb(TDIB::CreateSize(2, 2, 32, true));
  DIBPtr target(TDIB::CreateSize(2, 2, 32, false));
  rgb->Draw(target->GetDC(), RECT{0, 0, 2, 2});
  EXPECT_EQ(zt::platform::gdi::RealizedPalette(target->GetDC()), nullptr);
}

TEST(DIBFilesFormat, PackAndUnpack) {
  const TDIBPixelFormat f555 = PixelFormat555();
  EXPECT_EQ(f555.RMask, 0x7C00u);
  EXPECT_EQ(f555.GMask, 0x03E0u);
  EXPECT_EQ(f555.BMask, 0x001Fu);
  // Red 255 becomes 31 in bits 10 to 14, and blue 8 becomes 1, the smallest step of a 5-bit
  // channel.
  EXPECT_EQ(PackColor(f555, 255, 0, 8), 0x7C01u);
  std::uint8_t r, g, b;
  UnpackColor(f555, 0x7C01u, r, g, b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  // Widening repeats the top bits below the value: 00001 becomes 00001000, and 11111 becomes 255,
  // so full intensity stays full.
  EXPECT_EQ(b, 8);
  const TDIBPixelFormat f565 = MakePixelFormatFromMasks(0xF800, 0x07E0, 0x001F);
  EXPECT_EQ(f565.GBits, 6);
  EXPECT_EQ(PackColor(f565, 0, 255, 0), 0x07E0u);
  UnpackColor(f565, 0x0400u, r, g, b);
  EXPECT_EQ(g, 130);  // 100000 -> 10000010
}

TEST(DIBFilesBitCount, ConvertsUpExactlyAndDownToTheCube) {
  DIBPtr d(TDIB::CreateSize(3, 1, 24, true));
  d->SetPixel(0, 0, 0xFF0000u);
  d->SetPixel(1, 0, 0x20E040u);
  d->SetPixel(2, 0, 0xFFFFFFu);
  DIBPtr c16(TDIB::Create());
  c16->Assign(d.get());
  c16->ConvertBitCount(16);
  ASSERT_EQ(c16->BitCount, 16);
  // Converting down to 16 bits without given masks uses 5-5-5.
  EXPECT_EQ(c16->ImagePixelFormat->RMask, 0x7C00u);
  c16->ConvertBitCount(32);
  EXPECT_EQ(Px(c16.get(), 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Px(c16.get(), 2, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Px(d.get(), 1, 0), 0x20E040u);  // the shared source is untouched

  DIBPtr c8(TDIB::Create());
  c8->Assign(d.get());
  c8->ConvertBitCount(8);
  ASSERT_EQ(c8->BitCount, 8);
  EXPECT_EQ(c8->ScanLine(0)[0], 0xE0);  // red 7, green 0, blue 0
  // The cube is laid out as 3 bits red, 3 green, 2 blue, with each channel scaled and rounded.
  // Green 224 * 7 / 255 is 6.1, so 6, where a plain shift by 5 would give 7. Red 32 gives 0.9 and
  // blue 64 gives 0.75, both rounded to 1.
  EXPECT_EQ(c8->ScanLine(0)[1], (1 << 5) | (6 << 2) | 1);
  EXPECT_EQ(c8->ScanLine(0)[2], 0xFF);
  c8->ConvertBitCount(24);
  EXPECT_EQ(Px(c8.get(), 0, 0), 0xFF0000u);

  DIBPtr c1(TDIB::Create());
  c1->Assign(d.get());
  c1->ConvertBitCount(1);
  // The shift by 5 leaves the bits of the three pixels and drops the unused ones, pixel 0 being
  // the highest.
  EXPECT_EQ(c1->ScanLine(0)[0] >> 5, 0b001);  // red and the green mix are dark, white is white
  c1->ConvertBitCount(4);                     // indexes kept going up
  // At 4 bits pixel 2 is the high half of byte 1. White keeps the index 1 it had at 1 bit and is
  // not matched to a new palette.
  EXPECT_EQ(c1->ScanLine(0)[1] >> 4, 1);
}

}  // namespace
