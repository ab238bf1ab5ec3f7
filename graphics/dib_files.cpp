/*
 * Loads and saves surfaces as BMP, PNG and TGA, passes them through the clipboard, and converts
 * their palettes and bit depths. Loading follows one path: sizes are checked against the data, a
 * new shared image is filled while TImageHolder owns it, and only then does SetImage take it, so
 * an earlier failure leaves the surface's old image in place. BMP streams, the DIB property and
 * CF_DIB data all end in ReadBMPAt. Per-pixel helpers turn each depth into red, green and blue for
 * PNG output and depth conversion. Two process-wide states are kept here: the registry of picture
 * classes and the reference-counted palette manager.
 */
#include "graphics/dib_files.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "com/stream.h"
#include "runtime/dsp_ipp.h"
#include "vcl/sysutils.h"

namespace {

// Converts between PPI and the pixels per metre that PNG stores: 96 PPI is written as 3780, and
// 3780 / 39.37 rounds back to 96.
constexpr double kInchesPerMetre = 39.37007874015748;
// The largest image the 32-bit sizes of a BITMAPINFO can describe.
constexpr std::int64_t kMaxImageBytes = 0x7FFFFFFF;
// The longest side an image file may give. Compressed data (RLE skips, a
// TGA without pixel data) can describe any size in a few bytes; this keeps a
// crafted file from making gigabyte surfaces.
constexpr std::int64_t kMaxFileSide = 32767;

[[noreturn]] void RaiseInvalid() { throw EInvalidGraphic(u"DIB is invalid"); }
[[noreturn]] void RaiseReadPastEnd() { throw EInOutError(u"Read beyond end of file"); }

bool ValidBitCount(int B) { return B == 1 || B == 4 || B == 8 || B == 16 || B == 24 || B == 32; }

// Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes. The 64-bit type lets callers multiply by the height before they test the
// limit.
std::int64_t RowBytes(std::int64_t Width, int Bits) { return ((Width * Bits + 31) / 32) * 4; }

// Sequential reads of a stream that know how much is left, so that a length
// read from the data is checked before anything is allocated for it.
class TStreamReader {
 public:
  // The stream is borrowed: no reference is added or released, so it must outlive the reader.
  explicit TStreamReader(IStream* S) : FStream(S) {}
  // Reads up to N bytes; the count read.
  std::size_t ReadSome(void* P, std::size_t N) {
    ULONG got = 0;
    if (N == 0) return 0;
    // A failed read counts as zero bytes, so callers have one case to handle: fewer bytes than
    // they asked for.
    if (FAILED(FStream->Read(P, static_cast<ULONG>(N), &got))) return 0;
    return got;
  }
  // All N bytes or "DIB is invalid".
  void Read(void* P, std::size_t N) {
    // The length is tested first, so a short stream raises before any part of P is written.
    if (N > Remaining() || ReadSome(P, N) != N) RaiseInvalid();
  }
  // Bytes from the position to the end.
  std::uint64_t Remaining() {
    // Seeking by zero from the current place returns the position without moving it. When the
    // position or size cannot be had the answer is 0, which makes Read and Skip refuse any further
    // data.
    LARGE_INTEGER zero{};
    ULARGE_INTEGER pos{};
    STATSTG st{};
    // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here.
    if (FAILED(FStream->Seek(zero, STREAM_SEEK_CUR, &pos)) || FAILED(FStream->Stat(&st, STATFLAG_NONAME))) return 0;
    return st.cbSize.QuadPart > pos.QuadPart ? st.cbSize.QuadPart - pos.QuadPart : 0;
  }
  void Skip(std::uint64_t N) {
    if (N == 0) return;
    // A stream may accept a seek beyond its end without an error, so the distance is compared with
    // what is left first.
    if (N > Remaining()) RaiseInvalid();
    LARGE_INTEGER move{};
    move.QuadPart = static_cast<LONGLONG>(N);
    if (FAILED(FStream->Seek(move, STREAM_SEEK_CUR, nullptr))) RaiseInvalid();
  }

 private:
  IStream* FStream;
};

void WriteAll(IStream* S, const void* P, std::size_t N) {
  if (N == 0) return;
  ULONG written = 0;
  // A write that succeeds but takes fewer bytes is a failure too, otherwise a full disk could
  // leave a cut file unnoticed.
  if (FAILED(S->Write(P, static_cast<ULONG>(N), &written)) || written != N) throw EInOutError(u"Stream write error");
}

std::uint16_t Le16(const std::uint8_t* P) { return static_cast<std::uint16_t>(P[0] | (P[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* P) {
  // The top byte is made unsigned before the shift, because a value of 128 or more would not fit a
  // signed int once moved up 24 bits.
  return P[0] | (P[1] << 8) | (P[2] << 16) | (static_cast<std::uint32_t>(P[3]) << 24);
}
void PutLe16(std::uint8_t* P, std::uint32_t V) {
  P[0] = static_cast<std::uint8_t>(V);
  P[1] = static_cast<std::uint8_t>(V >> 8);
}
void PutLe32(std::uint8_t* P, std::uint32_t V) {
  PutLe16(P, V);
  PutLe16(P + 2, V >> 16);
}

// A new image that is released unless it is handed on.
struct TImageHolder {
  TDIBSharedImage* Img = new TDIBSharedImage;
  ~TImageHolder() {
    if (Img) Img->Release();
  }
  TDIBSharedImage* Take() {
    // Clearing Img passes the reference to the caller; without it the destructor would release an
    // image that a surface already uses.
    TDIBSharedImage* r = Img;
    Img = nullptr;
    return r;
  }
};

// ---------------------------------------------------------------------------
// Pixels of any depth as red, green and blue

struct TRGB {
  std::uint8_t R, G, B;
};

// X and Y must lie inside the image, as nothing is checked here. Row 0 is the first row in memory.
// 16- and 32-bit pixels are split by the image's PixelFormat, 24-bit ones are plain B, G, R bytes,
// and lower depths go through the colour table.
TRGB ReadRGB(const TDIBSharedImage& Img, int X, int Y) {
  const std::uint8_t* row = static_cast<const std::uint8_t*>(Img.BitsPtr) + static_cast<std::ptrdiff_t>(Y) * Img.Stride;
  int index = 0;
  switch (Img.BitCount) {
    // The leftmost pixel sits in the highest bit: X = 10 is byte 1, shifted right by 7 - 2 = 5.
    case 1: index = (row[X >> 3] >> (7 - (X & 7))) & 1; break;
    // Even columns use the high half of the byte, odd ones the low half.
    case 4: index = (row[X >> 1] >> ((X & 1) ? 0 : 4)) & 15; break;
    case 8: index = row[X]; break;
    case 16:
    case 32: {
      std::uint32_t v = 0;
      if (Img.BitCount == 16)
        v = Le16(row + 2 * X);
      else
        v = Le32(row + 4 * X);
      TRGB c{};
      UnpackColor(Img.PixelFormat, v, c.R, c.G, c.B);
      return c;
    }
    case 24: {
      const std::uint8_t* p = row + 3 * X;
      return TRGB{p[2], p[1], p[0]};
    }
    default: return TRGB{0, 0, 0};
  }
  const RGBQUAD& q = Img.ColorTable[index];
  return TRGB{q.rgbRed, q.rgbGreen, q.rgbBlue};
}

// Below 8 bits the byte is read, only this pixel's bits are replaced, and it is written back, so
// the neighbours in the same byte survive. Index is cut to the depth. Depths above 8 are left
// untouched.
void WriteIndex(TDIBSharedImage& Img, int X, int Y, int Index) {
  std::uint8_t* row = static_cast<std::uint8_t*>(Img.BitsPtr) + static_cast<std::ptrdiff_t>(Y) * Img.Stride;
  switch (Img.BitCount) {
    case 1: {
      const int s = 7 - (X & 7);
      row[X >> 3] = static_cast<std::uint8_t>((row[X >> 3] & ~(1 << s)) | ((Index & 1) << s));
      break;
    }
    case 4: {
      const int s = (X & 1) ? 0 : 4;
      row[X >> 1] = static_cast<std::uint8_t>((row[X >> 1] & ~(15 << s)) | ((Index & 15) << s));
      break;
    }
    case 8: row[X] = static_cast<std::uint8_t>(Index); break;
    default: break;
  }
}

// Returns the raw table index without looking up its colour, which lets a conversion between
// indexed depths keep the indexes. Depths above 8 give 0.
int ReadIndex(const TDIBSharedImage& Img, int X, int Y) {
  const std::uint8_t* row = static_cast<const std::uint8_t*>(Img.BitsPtr) + static_cast<std::ptrdiff_t>(Y) * Img.Stride;
  switch (Img.BitCount) {
    case 1: return (row[X >> 3] >> (7 - (X & 7))) & 1;
    case 4: return (row[X >> 1] >> ((X & 1) ? 0 : 4)) & 15;
    case 8: return row[X];
    default: return 0;
  }
}

// The counterpart of ReadRGB for depths above 8; indexed images are left unchanged and need
// WriteIndex.
void WriteRGB(TDIBSharedImage& Img, int X, int Y, TRGB C) {
  std::uint8_t* row = static_cast<std::uint8_t*>(Img.BitsPtr) + static_cast<std::ptrdiff_t>(Y) * Img.Stride;
  switch (Img.BitCount) {
    case 16: PutLe16(row + 2 * X, PackColor(Img.PixelFormat, C.R, C.G, C.B)); break;
    case 24:
      row[3 * X] = C.B;
      row[3 * X + 1] = C.G;
      row[3 * X + 2] = C.R;
      break;
    // The top byte is set to 255, so every pixel written to a 32-bit image is opaque.
    case 32: PutLe32(row + 4 * X, PackColor(Img.PixelFormat, C.R, C.G, C.B) | 0xFF000000u); break;
    default: break;
  }
}

// The regular colour table of an indexed depth below the source's: black
// and white for 1 bit; a cube of red 1, green 2, blue 1 bits for 4 bits and
// red 3, green 3, blue 2 bits for 8 bits, red in the top bits.
void CubeTable(int Bits, RGBQUAD* Table, int& RBits, int& GBits, int& BBits) {
  // The whole table is cleared, which also supplies the black entry 0 of the 1-bit table and
  // zeroes the entries past the cube.
  std::memset(Table, 0, 256 * sizeof(RGBQUAD));
  if (Bits == 1) {
    Table[1] = RGBQUAD{255, 255, 255, 0};
    RBits = GBits = BBits = 0;
    return;
  }
  if (Bits == 4) {
    RBits = 1, GBits = 2, BBits = 1;
  } else {
    RBits = 3, GBits = 3, BBits = 2;
  }
  const int rn = 1 << RBits, gn = 1 << GBits, bn = 1 << BBits;
  for (int r = 0; r < rn; ++r)
    for (int g = 0; g < gn; ++g)
      for (int b = 0; b < bn; ++b) {
        // The index is the packed component levels, the same packing NearestCubeIndex uses; the
        // two must change together. For 4 bits, r = 1, g = 2, b = 1 gives 8 | 4 | 1 = 13.
        RGBQUAD& q = Table[(r << (GBits + BBits)) | (g << BBits) | b];
        // Levels are spread evenly from 0 to 255: with two green bits they are 0, 85, 170 and 255.
        q.rgbRed = static_cast<BYTE>(r * 255 / (rn - 1));
        q.rgbGreen = static_cast<BYTE>(g * 255 / (gn - 1));
        q.rgbBlue = static_cast<BYTE>(b * 255 / (bn - 1));
      }
}

// The nearest entry of a regular table (each component to its nearest
// level, which is the nearest point of a cube).
int NearestCubeIndex(TRGB C, int Bits, int RBits, int GBits, int BBits) {
  // Compares the squared distances to black and to white. This works out to white when R + G + B
  // is 383 or more.
  if (Bits == 1) {
    const int d0 = C.R * C.R + C.G * C.G + C.B * C.B;
    const int d1 = (255 - C.R) * (255 - C.R) + (255 - C.G) * (255 - C.G) + (255 - C.B) * (255 - C.B);
    return d1 < d0 ? 1 : 0;
  }
  // Adding 127 before the division rounds to the nearest level. With 8 bits, the colour (255, 100,
  // 0) has levels 7, (700 + 127) / 255 = 3 and 0, so its index is 224 | 12 | 0 = 236, whose entry
  // is (255, 109, 0).
  auto level = [](int V, int N) { return (V * (N - 1) + 127) / 255; };
  return (level(C.R, 1 << RBits) << (GBits + BBits)) | (level(C.G, 1 << GBits) << BBits) | level(C.B, 1 << BBits);
}

// ---------------------------------------------------------------------------
// BMP reading

// Expands RLE8 or RLE4 data into a zeroed indexed image, bottom row first.
// Every count and skip is clipped to the image: runs past a row end are cut,
// data past the last row is ignored, and a literal cut short by the end of
// the data ends the bitmap.
void ExpandRLE(const std::uint8_t* D, std::size_t N, TDIBSharedImage& Img, bool RLE4) {
  const int w = Img.ImageWidth, h = Img.ImageHeight;
  int x = 0, r = 0;  // r counts rows from the bottom
  // x stops at the image width, so surplus pixels are dropped instead of wrapping into the next
  // row. Row r is turned round here because the image keeps its top row first.
  auto put = [&](int Index) {
    if (x < w && r < h) WriteIndex(Img, x, h - 1 - r, Index);
    if (x < w) ++x;
  };
  std::size_t i = 0;
  // Codes are read in pairs, so a single odd byte at the end is ignored.
  while (i + 1 < N && r < h) {
    const int c = D[i], v = D[i + 1];
    i += 2;
    if (c > 0) {
      // A run repeats one byte. In RLE4 that byte holds two indexes used in turn: a count of 5
      // with 0x12 writes 1, 2, 1, 2, 1.
      for (int k = 0; k < c && x < w; ++k) put(RLE4 ? ((k & 1) ? (v & 15) : (v >> 4)) : v);
      continue;
    }
    // A zero count is an escape: second byte 0 ends the row, 1 ends the bitmap, 2 moves the
    // position, and 3 or more is the number of literal pixels that follow.
    if (v == 0) {
      x = 0;
      ++r;
    } else if (v == 1) {
      return;
    } else if (v == 2) {
      if (i + 1 >= N) return;
      // The move goes right and up by the next two bytes, and the pixels passed over keep index 0.
      // r may jump past the last row; the loop test then ends the expansion before anything is
      // written.
      x = std::min(x + D[i], w);
      r += D[i + 1];
      i += 2;
    } else {
      // RLE4 literals pack two pixels in a byte, rounded up: 5 pixels take 3 bytes.
      const std::size_t bytes = RLE4 ? (static_cast<std::size_t>(v) + 1) / 2 : static_cast<std::size_t>(v);
      if (i + bytes > N) return;
      for (int k = 0; k < v; ++k) {
        const int b = RLE4 ? D[i + k / 2] : D[i + k];
        put(RLE4 ? ((k & 1) ? (b & 15) : (b >> 4)) : b);
      }
      // Literals are padded to an even length, so those 3 bytes move the position by 4. Without
      // the pad byte the next pair would be read out of step.
      i += bytes + (bytes & 1);
    }
  }
}

// Reads a BITMAPINFO and its pixels. PixelOffset, when not negative, is
// where the pixels start counted from the header's first byte (a file
// header's bfOffBits less 14); a gap before them is skipped.
TDIBSharedImage* ReadBMPAt(IStream* Stream, bool MemoryOnly, std::int64_t PixelOffset) {
  TStreamReader in(Stream);
  std::uint8_t sizeBytes[4];
  // An empty stream gives a null result, which callers can tell from damaged data; one to three
  // bytes are already an error.
  const std::size_t got = in.ReadSome(sizeBytes, 4);
  if (got == 0) return nullptr;
  if (got < 4) RaiseInvalid();
  const std::uint32_t headerSize = Le32(sizeBytes);
  std::int64_t width = 0, height = 0;
  int bits = 0;
  std::uint32_t compression = 0, colorsUsed = 0, sizeImage = 0;
  // Counts the bytes used since the header's first byte, the same origin as PixelOffset, so the
  // two can be compared once the colour table has been read.
  std::uint64_t consumed = 4;
  if (headerSize == 12) {
    std::uint8_t b[8];
    in.Read(b, 8);
    // The 12-byte header has unsigned 16-bit sizes and no compression field, so such an image is
    // always bottom-up and uncompressed.
    width = Le16(b);
    height = Le16(b + 2);
    bits = Le16(b + 6);
  } else if (headerSize == 40) {
    std::uint8_t b[36];
    in.Read(b, 36);
    width = static_cast<std::int32_t>(Le32(b));
    // The height is signed: a negative value marks rows stored from the top down.
    height = static_cast<std::int32_t>(Le32(b + 4));
    bits = Le16(b + 10);
    compression = Le32(b + 12);
    sizeImage = Le32(b + 16);
    colorsUsed = Le32(b + 28);
  } else {
    RaiseInvalid();
  }
  consumed += headerSize - 4;
  const bool topDown = height < 0;
  // Negating is done in 64 bits, where even the lowest 32-bit value has a positive counterpart.
  const std::int64_t absHeight = topDown ? -height : height;
  // The header must describe an image that the surface can hold, in a
  // layout that its compression allows.
  if (width < 1 || absHeight < 1 || !ValidBitCount(bits) || (headerSize == 12 && (bits == 16 || bits == 32)))
    RaiseInvalid();
  // The side limit alone is not enough: 32767 x 32767 pixels of 32 bits need about 4.3 billion
  // bytes, twice what the byte limit allows.
  if (width > kMaxFileSide || absHeight > kMaxFileSide || RowBytes(width, bits) * absHeight > kMaxImageBytes)
    RaiseInvalid();
  switch (compression) {
    case BI_RGB: break;
    case BI_RLE8:
      // Run-length data is accepted only at its own depth and bottom-up, which is the only order
      // ExpandRLE writes.
      if (bits != 8 || topDown) RaiseInvalid();
      break;
    case BI_RLE4:
      if (bits != 4 || topDown) RaiseInvalid();
      break;
    case BI_BITFIELDS:
      if (bits != 16 && bits != 32) RaiseInvalid();
      break;
    default: RaiseInvalid();
  }

  TDIBPixelFormat format = bits == 16 ? PixelFormat555() : PixelFormat888();
  if (compression == BI_BITFIELDS) {
    // The three masks stand between the 40-byte header and the colour table, so they have to be
    // read before the table.
    std::uint8_t m[12];
    in.Read(m, 12);
    consumed += 12;
    format = MakePixelFormatFromMasks(Le32(m), Le32(m + 4), Le32(m + 8));
  }

  // A count of zero means a full table for indexed depths: 16 entries for 4 bits. A 16-, 24- or
  // 32-bit image may carry a table too, and it must be consumed to reach the pixels.
  std::uint64_t colors = colorsUsed;
  if (colors == 0 && bits <= 8) colors = 1u << bits;
  // The 12-byte header uses B, G, R triples; the 40-byte one adds a fourth byte, which is dropped
  // below.
  const std::size_t entrySize = headerSize == 12 ? 3 : 4;
  // The count comes from the data and can be as large as 32 bits allow; in 64 bits the product
  // cannot wrap.
  if (colors * entrySize > in.Remaining()) RaiseInvalid();
  RGBQUAD table[256] = {};
  // The cap of 256 is what keeps the read within raw and table.
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(colors, 256));
  std::uint8_t raw[256 * 4];
  in.Read(raw, kept * entrySize);
  for (std::size_t k = 0; k < kept; ++k) {
    const std::uint8_t* e = raw + k * entrySize;
    table[k] = RGBQUAD{e[0], e[1], e[2], 0};
  }
  // Entries beyond the 256 an image holds are skipped, so that the pixels
  // are read from where they are.
  in.Skip((colors - kept) * entrySize);
  consumed += colors * entrySize;
  // Only a gap is skipped. With a 40-byte header and no table, an offset of 40 skips nothing and
  // one of 56 skips 16 bytes; an offset smaller than what was consumed has no effect.
  if (PixelOffset >= 0 && static_cast<std::uint64_t>(PixelOffset) > consumed)
    in.Skip(static_cast<std::uint64_t>(PixelOffset) - consumed);

  const int w = static_cast<int>(width), h = static_cast<int>(absHeight);
  TImageHolder holder;
  TDIBSharedImage& img = *holder.Img;
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    // The RLE data is expanded at once: an image whose pixel buffer held the
    // shorter RLE bytes would be read past its end by every pixel operation.
    if (sizeImage == 0 || sizeImage > in.Remaining()) RaiseInvalid();
    // All compressed bytes are read before the image is made, so a failed read costs no pixel
    // buffer.
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[sizeImage]);
    in.Read(data.get(), sizeImage);
    img.NewImage(w, h, bits, format, table, MemoryOnly, false);
    // GDI may still hold batched drawing; it is flushed before the pixels of an image that is not
    // memory-only are touched directly.
    if (!img.MemoryOnly) GdiFlush();
    // Skips and early ends leave pixels unwritten, so index 0 has to be in place beforehand.
    std::memset(img.BitsPtr, 0, static_cast<std::size_t>(img.ImageSize));
    ExpandRLE(data.get(), sizeImage, img, compression == BI_RLE4);
    return holder.Take();
  }
  const std::int64_t stride = RowBytes(width, bits);
  // The full pixel size is compared with the stream before NewImage allocates that much for it.
  if (static_cast<std::uint64_t>(stride * h) > in.Remaining()) RaiseInvalid();
  img.NewImage(w, h, bits, format, table, MemoryOnly, false);
  if (!img.MemoryOnly) GdiFlush();
  auto* base = static_cast<std::uint8_t*>(img.BitsPtr);
  if (topDown) {
    // Top-down data is already in the buffer's row order, padding included, so one read fills it.
    in.Read(base, static_cast<std::size_t>(img.ImageSize));
  } else {
    // Bottom-up rows: the first row read is the bottom one.
    for (int y = h - 1; y >= 0; --y)
      in.Read(base + static_cast<std::ptrdiff_t>(y) * img.Stride, static_cast<std::size_t>(stride));
  }
  return holder.Take();
}

// ---------------------------------------------------------------------------
// PNG through libpng

struct TPngIO {
  // Lives in the frame of DecodePng or EncodePng, and libpng keeps only its address, so it must
  // stay in scope until the png structure is destroyed.
  IStream* Stream;
};

void PngRead(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* io = static_cast<TPngIO*>(png_get_io_ptr(Png));
  ULONG got = 0;
  // Length is tested before it is narrowed to the 32 bits that Read takes. A short read counts as
  // an error, and png_error does not return: it jumps back to the setjmp in DecodePng.
  if (Length > 0xFFFFFFFFu || FAILED(io->Stream->Read(Data, static_cast<ULONG>(Length), &got)) || got != Length)
    png_error(Png, "truncated");
}
void PngWrite(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* io = static_cast<TPngIO*>(png_get_io_ptr(Png));
  ULONG written = 0;
  if (Length > 0xFFFFFFFFu || FAILED(io->Stream->Write(Data, static_cast<ULONG>(Length), &written)) ||
      written != Length)
    png_error(Png, "write failed");
}
void PngFlush(png_structp) {}
// Warnings are dropped and the work goes on; only errors end a decode or encode.
void PngWarning(png_structp, png_const_charp) {}
// Errors end the call through the jump set by the decoder or encoder; the
// caller reports the failure, so nothing is printed.
[[noreturn]] void PngError(png_structp Png, png_const_charp) { png_longjmp(Png, 1); }

// The decoded picture: BGRA rows when Alpha, else BGR rows.
struct TPngPicture {
  int Width = 0, Height = 0;
  bool Alpha = false;
  // Stays 0 when the PNG has no pHYs chunk; LoadPNG then falls back to 96 PPI.
  double PixelsPerUnitX = 0;
  std::vector<std::uint8_t> Pixels;
  // Pointers into Pixels, one per row, so Pixels must not be resized after they are set.
  std::vector<png_bytep> Rows;
};

// False for any bad or truncated PNG. No C++ object with a destructor lives
// in the frames that libpng's error jump leaves.
bool DecodePng(IStream* Stream, TPngPicture* Out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  TPngIO io{Stream};
  // The first pass returns 0. A later png_error comes back here with a non-zero value, and this
  // branch frees both structures. It must run before any other libpng call that can fail, and png
  // and info are not reassigned after it, so their values still hold after a jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // The largest sides a surface holds; larger ones are refused before any
  // row is allocated.
  png_set_user_limits(png, kMaxFileSide, kMaxFileSide);
  png_set_read_fn(png, &io, PngRead);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
  // Only 8-bit RGB with alpha keeps its alpha channel; every other kind is brought to three
  // channels.
  const bool rgba8 = depth == 8 && type == PNG_COLOR_TYPE_RGB_ALPHA;
  if (!rgba8) {
    // Everything else becomes 8-bit RGB without its transparency.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (depth < 8) png_set_expand(png);
    if (depth == 16) png_set_strip_16(png);
    if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    // tRNS is simply not applied: without png_set_tRNS_to_alpha it adds no
    // channel.
  }
  // The surface's byte order is B, G, R, while PNG delivers red first.
  png_set_bgr(png);
  png_set_interlace_handling(png);
  // All transformations have to be chosen before this call, since it recomputes the row size that
  // is tested next.
  png_read_update_info(png, info);
  const std::size_t channels = rgba8 ? 4 : 3;
  // Pixels and the row pointers are laid out for exactly 3 or 4 bytes per pixel; a longer row
  // would make libpng write past its place.
  if (png_get_rowbytes(png, info) != channels * w) png_error(png, "unexpected layout");
  // The limit is tested on padded rows, as the surface will store them, although Pixels itself has
  // no padding.
  if (RowBytes(w, static_cast<int>(channels * 8)) * h > kMaxImageBytes) png_error(png, "too large");
  Out->Width = static_cast<int>(w);
  Out->Height = static_cast<int>(h);
  Out->Alpha = rgba8;
  Out->Pixels.resize(channels * w * h);
  // The row table lives in Out (not in this frame), so that an error jump
  // out of png_read_image leaves nothing unfreed.
  Out->Rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) Out->Rows[y] = Out->Pixels.data() + channels * w * y;
  png_read_image(png, Out->Rows.data());
  png_read_end(png, nullptr);
  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &resX, &resY, &unit)) Out->PixelsPerUnitX = resX;
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Rgb must hold 3 x Width x Height bytes without row padding. False means that libpng or the
// stream reported an error, and part of the PNG may already have been written by then.
bool EncodePng(IStream* Stream, int Width, int Height, const std::vector<std::uint8_t>& Rgb, png_uint_32 PixelsPerMetre,
               bool NoCompression) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  TPngIO io{Stream};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &io, PngWrite, PngFlush);
  // Level 0 stores the pixels undeflated: a larger file, written faster.
  if (NoCompression) png_set_compression_level(png, 0);
  png_set_IHDR(png, info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, PixelsPerMetre, PixelsPerMetre, PNG_RESOLUTION_METER);
  // libpng needs this order: the header information first, then each row from the top, then
  // png_write_end.
  png_write_info(png, info);
  for (int y = 0; y < Height; ++y)
    png_write_row(png, const_cast<png_bytep>(Rgb.data() + static_cast<std::size_t>(3) * Width * y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The caller owns the returned reference, usually through TStreamRef. Mode also picks the error
// text: STGM_CREATE reports a failed creation, other modes a failed opening.
IStream* OpenFileStream(const UnicodeString& FileName, DWORD Mode) {
  IStream* s = nullptr;
  if (FAILED(SHCreateStreamOnFileW(FileName.c_str(), Mode, &s)) || !s) {
    if (Mode & STGM_CREATE) throw EInOutError(u"Cannot create file \"" + FileName + u"\"");
    throw EInOutError(u"Cannot open file \"" + FileName + u"\"");
  }
  return s;
}

// Releases a stream when the scope ends.
struct TStreamRef {
  IStream* S;
  ~TStreamRef() {
    if (S) S->Release();
  }
};

// ---------------------------------------------------------------------------
// Registry of graphic classes

struct TFileFormat {
  UnicodeString Extension;  // upper case, without the dot
  UnicodeString Description;
  // Doubles as the identity of the class: UnregisterPictureClass removes entries by comparing this
  // pointer.
  TGraphicFactory Factory;
};
struct TClipFormat {
  UINT Format;
  TGraphicFactory Factory;
};
// Plain function-local lists: their storage goes when the last class is
// unregistered at finalization, and what is left when the library is
// unloaded goes with it.
std::vector<TFileFormat>& FileFormats() {
  // Built on the first call, so a class that registers itself during static initialisation finds a
  // finished list, whatever the order of the modules.
  static std::vector<TFileFormat> list;
  return list;
}
std::vector<TClipFormat>& ClipFormats() {
  static std::vector<TClipFormat> list;
  return list;
}

// Made by the first PaletteManager() call and null again after FreePaletteManager.
TPaletteManager* gPaletteManager = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// Pixel formats

TDIBPixelFormat MakePixelFormat(int R, int G, int B) {
  TDIBPixelFormat f;
  f.RBits = R;
  f.GBits = G;
  f.BBits = B;
  // Blue takes the lowest bits, then green, then red. For 5, 6, 5 the shifts are 0, 5 and 11 and
  // the masks 0x1F, 0x7E0 and 0xF800.
  f.BShift = 0;
  f.GShift = B;
  f.RShift = G + B;
  f.BMask = (1u << B) - 1;
  f.GMask = ((1u << G) - 1) << B;
  f.RMask = ((1u << R) - 1) << (G + B);
  return f;
}

TDIBPixelFormat MakePixelFormatFromMasks(std::uint32_t RMask, std::uint32_t GMask, std::uint32_t BMask) {
  TDIBPixelFormat f;
  f.RMask = RMask;
  f.GMask = GMask;
  f.BMask = BMask;
  // The bit count is the number of set bits, so each mask is expected to be one unbroken run;
  // PackColor and UnpackColor compute their shifts from it.
  f.RBits = std::popcount(RMask);
  f.GBits = std::popcount(GMask);
  f.BBits = std::popcount(BMask);
  // For a zero mask countr_zero would give 32, an undefined shift for a 32-bit value, so 0 is
  // used. Such a component then unpacks as 0.
  f.RShift = RMask ? std::countr_zero(RMask) : 0;
  f.GShift = GMask ? std::countr_zero(GMask) : 0;
  f.BShift = BMask ? std::countr_zero(BMask) : 0;
  return f;
}

TDIBPixelFormat PixelFormat555() { return MakePixelFormat(5, 5, 5); }

namespace {
// V shifted left by S bits, right for a negative S.
std::uint32_t ShiftBy(std::uint32_t V, int S) { return S >= 0 ? (S >= 32 ? 0 : V << S) : (-S >= 32 ? 0 : V >> -S); }

// Widens a field of N bits to 8 by repeating its bits, so that full intensity becomes 255 and not
// 248. For N = 5 and field 22 (10110), top is 10110000 and adding top >> 5 gives 10110101 = 181.
// Fields of more than 8 bits keep their top 8.
std::uint8_t Expand(std::uint32_t Field, int N) {
  if (N <= 0) return 0;
  if (N >= 8) return static_cast<std::uint8_t>(Field >> (N - 8));
  const std::uint32_t top = Field << (8 - N);
  std::uint32_t v = top;
  for (int k = N; k < 8; k += N) v |= top >> k;
  return static_cast<std::uint8_t>(v);
}
}  // namespace

// Components are expected in 0..255 and are cut, not rounded, to the field. In 5-6-5, red 200 is
// shifted left by 11 + 5 - 8 = 8 and masked to 0xC800, while blue has the shift 0 + 5 - 8 = -3 and
// moves right. Unpacking that red gives 206, so a round trip may change a colour.
std::uint32_t PackColor(const TDIBPixelFormat& F, int R, int G, int B) {
  // The field's top bit goes to the top of its mask (shift + bits - 8).
  return (ShiftBy(static_cast<std::uint32_t>(R), F.RShift + F.RBits - 8) & F.RMask) |
         (ShiftBy(static_cast<std::uint32_t>(G), F.GShift + F.GBits - 8) & F.GMask) |
         (ShiftBy(static_cast<std::uint32_t>(B), F.BShift + F.BBits - 8) & F.BMask);
}

void UnpackColor(const TDIBPixelFormat& F, std::uint32_t P, std::uint8_t& R, std::uint8_t& G, std::uint8_t& B) {
  R = Expand((P & F.RMask) >> F.RShift, F.RBits);
  G = Expand((P & F.GMask) >> F.GShift, F.GBits);
  B = Expand((P & F.BMask) >> F.BShift, F.BBits);
}

// ---------------------------------------------------------------------------
// Palette manager

TPaletteItem::~TPaletteItem() {
  // The item owns its GDI palette; the handles given out by Acquire end with it.
  if (Palette) DeleteObject(Palette);
}

TPaletteManager::~TPaletteManager() {
  for (TPaletteItem* item : FItems) item->Free();
}

// Equal colour tables share one GDI palette. Each successful call adds a reference that must be
// given back through Release. The result is null for a missing table, a count outside 1..256, or
// when GDI cannot make the palette.
HPALETTE TPaletteManager::Acquire(const RGBQUAD* Colors, int Count) {
  if (!Colors || Count < 1 || Count > 256) return nullptr;
  std::int32_t hash = Count;
  // The hash is only a quick filter: black and white give 2 + 0 + 765 = 767 in either order, so
  // the byte comparison below decides.
  for (int k = 0; k < Count; ++k) hash += Colors[k].rgbRed + Colors[k].rgbGreen + Colors[k].rgbBlue;
  for (TPaletteItem* item : FItems)
    if (item->Hash == hash && item->Count == Count &&
        std::memcmp(item->Colors, Colors, sizeof(RGBQUAD) * static_cast<std::size_t>(Count)) == 0) {
      ++item->RefCount;
      return item->Palette;
    }
  std::vector<std::uint8_t> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 256);
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(Count);
  for (int k = 0; k < Count; ++k)
    lp->palPalEntry[k] = PALETTEENTRY{Colors[k].rgbRed, Colors[k].rgbGreen, Colors[k].rgbBlue, 0};
  HPALETTE pal = CreatePalette(lp);
  // Nothing has been recorded yet, so a failed creation leaves the list unchanged.
  if (!pal) return nullptr;
  TPaletteItem* item = TPaletteItem::Create();
  item->Hash = hash;
  std::memcpy(item->Colors, Colors, sizeof(RGBQUAD) * static_cast<std::size_t>(Count));
  item->Count = Count;
  item->Palette = pal;
  item->RefCount = 1;
  FItems.push_back(item);
  return pal;
}

// Drops one reference and destroys the palette with the last one. The caller's handle is cleared
// even when the manager does not know it, so it cannot be released twice by accident.
void TPaletteManager::Release(HPALETTE& Handle) {
  if (!Handle) return;
  for (std::size_t k = 0; k < FItems.size(); ++k)
    if (FItems[k]->Palette == Handle) {
      if (--FItems[k]->RefCount <= 0) {
        FItems[k]->Free();
        FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(k));
      }
      // The search must stop here, since the erase has moved the items that follow.
      break;
    }
  Handle = nullptr;
}

TPaletteManager* PaletteManager() {
  if (!gPaletteManager) gPaletteManager = TPaletteManager::Create();
  return gPaletteManager;
}

void FreePaletteManager() { FreeAndNil(gPaletteManager); }

void TDIBSharedImage::ReleaseManagedPalette() {
  // The global is tested instead of calling PaletteManager(), which would make a new manager if an
  // image is released after FreePaletteManager.
  if (ManagedPalette && gPaletteManager) gPaletteManager->Release(ManagedPalette);
  ManagedPalette = nullptr;
}

// ---------------------------------------------------------------------------
// Global memory stream

TGlobalMemoryStream::TGlobalMemoryStream(HGLOBAL Block) : FBlock(Block) {
  if (!Block) return;
  // The block stays locked for the life of this object, which keeps FData valid. The destructor
  // unlocks it but does not free it: the block remains its owner's.
  FData = static_cast<const BYTE*>(GlobalLock(Block));
  FSize = FData ? GlobalSize(Block) : 0;
}

TGlobalMemoryStream::~TGlobalMemoryStream() {
  if (FData) GlobalUnlock(FBlock);
}

IStream* TGlobalMemoryStream::NewStream() const {
  // SHCreateMemStream takes a 32-bit size; a larger block would otherwise be cut silently.
  if (FSize > 0xFFFFFFFFu) throw EOutOfMemory(u"Out of memory");
  // The memory stream starts with a copy of the bytes, and the caller has to release it.
  IStream* s = SHCreateMemStream(FData, static_cast<UINT>(FSize));
  if (!s) throw EOutOfMemory(u"Out of memory");
  return s;
}

// ---------------------------------------------------------------------------
// Graphic classes

void RegisterPictureFileFormat(const UnicodeString& Extension, const UnicodeString& Description,
                               TGraphicFactory Factory) {
  // The key is stored as the lookups build it: ".jpg" and "JPG" both become "JPG".
  UnicodeString ext = UpperCase(Extension);
  if (!ext.empty() && ext[0] == u'.') ext.erase(0, 1);
  // Duplicates are kept. Lookups search from the back, so the latest registration of an extension
  // wins, and the earlier one shows again once the later class is unregistered.
  FileFormats().push_back(TFileFormat{ext, Description, Factory});
}

void RegisterPictureClipboardFormat(UINT Format, TGraphicFactory Factory) {
  ClipFormats().push_back(TClipFormat{Format, Factory});
}

void UnregisterPictureClass(TGraphicFactory Factory) {
  auto& f = FileFormats();
  // One class may have registered several extensions and clipboard formats; all of its entries go
  // at once.
  f.erase(std::remove_if(f.begin(), f.end(), [&](const TFileFormat& e) { return e.Factory == Factory; }), f.end());
  auto& c = ClipFormats();
  c.erase(std::remove_if(c.begin(), c.end(), [&](const TClipFormat& e) { return e.Factory == Factory; }), c.end());
  // Empty lists give their storage back, so that a finalized module leaves nothing.
  if (f.empty()) std::vector<TFileFormat>().swap(f);
  if (c.empty()) std::vector<TClipFormat>().swap(c);
}

TGraphicFactory FindPictureFileFormat(const UnicodeString& Extension) {
  UnicodeString ext = UpperCase(Extension);
  if (!ext.empty() && ext[0] == u'.') ext.erase(0, 1);
  // Runs from the newest entry to the oldest, to match the order of registration.
  for (auto it = FileFormats().rbegin(); it != FileFormats().rend(); ++it)
    if (it->Extension == ext) return it->Factory;
  return nullptr;
}

TGraphicFactory FindPictureClipboardFormat(UINT Format) {
  for (auto it = ClipFormats().rbegin(); it != ClipFormats().rend(); ++it)
    if (it->Format == Format) return it->Factory;
  return nullptr;
}

UnicodeString PictureFileFormatDescription(const UnicodeString& Extension) {
  UnicodeString ext = UpperCase(Extension);
  if (!ext.empty() && ext[0] == u'.') ext.erase(0, 1);
  for (auto it = FileFormats().rbegin(); it != FileFormats().rend(); ++it)
    if (it->Extension == ext) return it->Description;
  return u"";
}

// ---------------------------------------------------------------------------
// Shared images

TDIBSharedImage* TDIBSharedImage::ReadBMP(IStream* Stream, bool AMemoryOnly) {
  // The -1 says that no pixel offset is known, as there is no file header: the pixels follow the
  // colour table directly.
  return ReadBMPAt(Stream, AMemoryOnly, -1);
}

// ---------------------------------------------------------------------------
// Streams

void TDIB::ReadData(IStream* Stream) {
  // Expects a BITMAPINFO without a file header, as WriteData writes it. An empty stream leaves the
  // surface as it was, which is also what WriteData produces for an empty surface.
  TDIBSharedImage* img = TDIBSharedImage::ReadBMP(Stream, Image->MemoryOnly);
  if (!img) return;
  SetImage(img, true);
  PaletteModified = true;
  Changed();
}

void TDIB::WriteData(IStream* Stream) const {
  if (GetEmpty()) return;
  // Drawing that GDI has batched must reach the pixels before they are written out.
  if (!Image->MemoryOnly) GdiFlush();
  WriteAll(Stream, Image->BitmapInfo, static_cast<std::size_t>(Image->BitmapInfoSize));
  WriteAll(Stream, Image->BitsPtr, static_cast<std::size_t>(Image->ImageSize));
}

void TDIB::LoadFromStream(IStream* Stream) {
  TStreamReader in(Stream);
  std::uint8_t h[14];
  const std::size_t got = in.ReadSome(h, 14);
  if (got == 0) return;
  // The first two bytes must be "BM", which reads as 0x4D42 in little-endian order. No bytes at
  // all is accepted above and changes nothing.
  if (got < 14 || Le16(h) != 0x4D42) RaiseInvalid();
  const std::uint32_t offBits = Le32(h + 10);
  TDIBSharedImage* img = ReadBMPAt(Stream, Image->MemoryOnly, offBits >= 14 ? offBits - 14 : -1);
  if (!img) RaiseInvalid();  // a file header alone is no image
  SetImage(img, true);
  PaletteModified = true;
  Changed();
}

void TDIB::SaveToStream(IStream* Stream) const {
  if (GetEmpty()) return;
  std::uint8_t h[14] = {};
  const std::uint32_t info = static_cast<std::uint32_t>(Image->BitmapInfoSize);
  PutLe16(h, 0x4D42);
  // The file size and the pixel offset both include the 14 bytes of this header: with an info
  // block of 40 bytes the pixels start at 54. The reserved bytes between the two fields stay zero.
  PutLe32(h + 2, 14 + info + Image->BitmapInfo->bmiHeader.biSizeImage);
  PutLe32(h + 10, 14 + info);
  WriteAll(Stream, h, 14);
  WriteData(Stream);
}

// The property holds a complete BMP with its file header, so it goes through LoadFromStream; an
// empty property leaves the surface unchanged.
void TDIB::ReadDIBProperty(const std::vector<std::uint8_t>& Data) {
  if (Data.size() > 0x7FFFFFFF) RaiseInvalid();
  IStream* s = SHCreateMemStream(Data.data(), static_cast<UINT>(Data.size()));
  if (!s) throw EOutOfMemory(u"Out of memory");
  TStreamRef ref{s};
  LoadFromStream(s);
}

// ---------------------------------------------------------------------------
// Files

void TDIB::LoadFromFile(const UnicodeString& FileName) {
  // The extension alone selects the reader; the content is not examined to find its type.
  const UnicodeString ext = UpperCase(ExtractFileExt(FileName));
  if (ext == u".PNG") {
    TStreamRef s{OpenFileStream(FileName, STGM_READ | STGM_SHARE_DENY_WRITE)};
    LoadPNG(s.S);
    return;
  }
  if (ext == u".TGA") {
    LoadTGA(FileName);
    return;
  }
  // Registered classes of the surface read the same BMP data (reading them
  // through their own LoadFromFile would come back here without end).
  const bool native = ext == u".BMP" || ext == u".DIB";
  TGraphicFactory factory = native ? nullptr : FindPictureFileFormat(ext);
  // An unknown extension is reported before the file is opened.
  if (!native && !factory) throw EInvalidGraphic(u"Unknown picture file extension (" + ExtractFileExt(FileName) + u")");
  TStreamRef s{OpenFileStream(FileName, STGM_READ | STGM_SHARE_DENY_WRITE)};
  if (native) {
    LoadFromStream(s.S);
    return;
  }
  // The registered class reads into a temporary graphic, which is copied to this surface and freed
  // on both the normal and the failing path.
  TDIB* graphic = factory();
  try {
    graphic->LoadFromStream(s.S);
    Assign(graphic);
    MakeMemoryOnly();
  } catch (...) {
    graphic->Free();
    throw;
  }
  graphic->Free();
}

void TDIB::SaveToFile(const UnicodeString& FileName) const {
  const bool png = UpperCase(ExtractFileExt(FileName)) == u".PNG";
  // STGM_CREATE replaces an existing file before anything is written. An empty surface therefore
  // leaves an empty file, since both writers return at once. Any extension other than PNG gets BMP
  // data.
  TStreamRef s{OpenFileStream(FileName, STGM_WRITE | STGM_CREATE)};
  if (png)
    SavePNG(s.S, 0);
  else
    SaveToStream(s.S);
}

void TDIB::LoadPNG(IStream* Stream) {
  TPngPicture pic;
  if (!DecodePng(Stream, &pic)) throw EInvalidGraphic(u"PNG is invalid");
  const int bits = pic.Alpha ? 32 : 24;
  const int channels = bits / 8;
  TImageHolder holder;
  // The image is made memory-only whatever the surface had before, so its pixels can be written
  // without a GdiFlush.
  holder.Img->NewImage(pic.Width, pic.Height, bits, PixelFormat888(), nullptr, true, false);
  auto* base = static_cast<std::uint8_t*>(holder.Img->BitsPtr);
  // Rows are copied one by one because the decoded rows are packed while the image's rows are
  // padded: 5 pixels of 24 bits are 15 bytes against 16.
  for (int y = 0; y < pic.Height; ++y)
    std::memcpy(base + static_cast<std::ptrdiff_t>(y) * holder.Img->Stride,
                pic.Pixels.data() + static_cast<std::size_t>(channels) * pic.Width * y,
                static_cast<std::size_t>(channels) * pic.Width);
  // Multiplies the colours by their alpha in place; it applies only to pictures that kept an alpha
  // channel.
  if (pic.Alpha && PremultiplyOnLoad)
    ippiAlphaPremul_8u_AC4IR(base, static_cast<int>(holder.Img->Stride), IppiSize{pic.Width, pic.Height});
  SetImage(holder.Take(), true);
  // 11811 pixels per metre become 300 PPI. A missing or low resolution is raised to 96.
  PPI = std::max(static_cast<int>(std::nearbyint(pic.PixelsPerUnitX / kInchesPerMetre)), 96);
  PaletteModified = true;
  Changed();
}

void TDIB::SavePNG(IStream* Stream, int Flags) const {
  if (GetEmpty()) return;
  if (!Image->MemoryOnly) GdiFlush();
  const int w = Width, h = Height;
  // Tightly packed R, G, B rows, the layout EncodePng expects.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(3) * w * h);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* out = rgb.data() + static_cast<std::size_t>(3) * w * y;
    for (int x = 0; x < w; ++x) {
      // Premultiplied colour is written as it is; the alpha byte is dropped.
      const TRGB c = ReadRGB(*Image, x, y);
      out[3 * x] = c.R;
      out[3 * x + 1] = c.G;
      out[3 * x + 2] = c.B;
    }
  }
  // Uses the same floor of 96 as LoadPNG, so a resolution of 96 or more survives saving and
  // loading.
  const auto ppm = static_cast<png_uint_32>(std::nearbyint(std::max(PPI, 96) * kInchesPerMetre));
  // Bit 0 of Flags turns compression off; the other bits are not looked at here.
  if (!EncodePng(Stream, w, h, rgb, ppm, (Flags & 1) != 0)) throw EInOutError(u"Stream write error");
}

void TDIB::LoadTGA(const UnicodeString& FileName) {
  std::vector<BYTE> f;
  {
    // The file is read whole and its stream released at the end of this block, so the file is not
    // held open while the pixels are decoded.
    TStreamRef s{OpenFileStream(FileName, STGM_READ | STGM_SHARE_DENY_WRITE)};
    if (FAILED(zt::platform::StreamBytes(s.S, f))) throw EInOutError(u"Cannot read file \"" + FileName + u"\"");
  }
  // The fixed header is 18 bytes, and the fields below are read from it without further tests.
  if (f.size() < 18) RaiseReadPastEnd();
  const int idLength = f[0], mapType = f[1], type = f[2];
  // Needed only to step over the colour map: 256 entries of 24 bits put the pixels 768 bytes
  // further on, and an entry of 15 bits counts as 2 bytes.
  const int mapLength = Le16(&f[5]), mapEntryBits = f[7];
  const int w = Le16(&f[12]), h = Le16(&f[14]), bpp = f[16], descriptor = f[17];
  // 15-bit pixels are kept as 16-bit 5-5-5 (the top bit is unused).
  const int bits = bpp == 15 ? 16 : bpp;
  // A picture without area empties the surface and is not treated as an error.
  if (w < 1 || h < 1) {
    MakeEmpty();
    return;
  }
  if (!ValidBitCount(bits) || w > kMaxFileSide || h > kMaxFileSide || RowBytes(w, bits) * h > kMaxImageBytes)
    RaiseInvalid();
  // Comes out as 0 for 1- and 4-bit pictures; it is used only for type 2, which is refused below
  // 16 bits.
  const int bytesPerPixel = bits / 8;
  // Pixels follow the identification field and any colour map.
  const std::size_t offset = 18 + static_cast<std::size_t>(idLength) +
                             (mapType == 1 ? static_cast<std::size_t>(mapLength) * ((mapEntryBits + 7) / 8) : 0);
  if (type == 2) {
    if (bits < 16) RaiseInvalid();
    // The size is tested against the file before the image is allocated, and this is what bounds
    // the copies below.
    if (offset + static_cast<std::size_t>(w) * h * bytesPerPixel > f.size()) RaiseReadPastEnd();
  }
  TImageHolder holder;
  TDIBSharedImage& img = *holder.Img;
  img.NewImage(w, h, bits, bits == 16 ? PixelFormat555() : PixelFormat888(), nullptr, true, false);
  auto* base = static_cast<std::uint8_t*>(img.BitsPtr);
  // Types other than 2 have no pixels copied, so the picture keeps its size with all bytes zero.
  std::memset(base, 0, static_cast<std::size_t>(img.ImageSize));
  if (type == 2) {
    // Rows are stored bottom row first unless the descriptor puts the origin
    // at the top.
    const bool topOrigin = (descriptor & 0x20) != 0;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * bytesPerPixel;
    for (int r = 0; r < h; ++r) {
      // With 3 rows and the origin at the bottom, the first stored row goes to y = 2.
      const int y = topOrigin ? r : h - 1 - r;
      std::memcpy(base + static_cast<std::ptrdiff_t>(y) * img.Stride, f.data() + offset + rowBytes * r, rowBytes);
    }
    if (bits == 32 && PremultiplyOnLoad) ippiAlphaPremul_8u_AC4IR(base, static_cast<int>(img.Stride), IppiSize{w, h});
  }
  SetImage(holder.Take(), true);
  PaletteModified = true;
  Changed();
}

// ---------------------------------------------------------------------------
// Clipboard

void TDIB::SaveToClipboardFormat(UINT& AFormat, HANDLE& Data, HPALETTE& APalette) const {
  AFormat = CF_DIB;
  APalette = nullptr;
  IStream* s = SHCreateMemStream(nullptr, 0);
  if (!s) throw EOutOfMemory(u"Out of memory");
  TStreamRef ref{s};
  // CF_DIB is a BITMAPINFO followed by the pixels, without the BMP file header, which is exactly
  // what WriteData produces.
  WriteData(s);
  std::vector<BYTE> bytes;
  if (FAILED(zt::platform::StreamBytes(s, bytes))) throw EOutOfMemory(u"Out of memory");
  // The clipboard requires movable memory.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
  if (!block) throw EOutOfMemory(u"Out of memory");
  // For an empty surface the block has size zero and cannot be locked, so the copy is left out.
  if (!bytes.empty()) {
    void* p = GlobalLock(block);
    if (!p) {
      GlobalFree(block);
      throw EOutOfMemory(u"Out of memory");
    }
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
  }
  Data = block;
}

void TDIB::LoadFromClipboardFormat(UINT AFormat, HANDLE Data, HPALETTE APalette) {
  TGlobalMemoryStream* g = TGlobalMemoryStream::Create(static_cast<HGLOBAL>(Data));
  IStream* s = nullptr;
  try {
    s = g->NewStream();
    ReadData(s);
  } catch (...) {
    // NewStream itself may have raised, in which case there is no stream to release.
    if (s) s->Release();
    g->Free();
    throw;
  }
  s->Release();
  g->Free();
}

void TDIB::AssignFromClipboard() {
  if (!OpenClipboard(nullptr)) throw Exception(u"Cannot open clipboard");
  // Closes the clipboard on every way out, including an exception from the loaders; while it
  // stayed open other programs could not use it.
  struct TCloser {
    ~TCloser() { CloseClipboard(); }
  } closer;
  // CF_DIB is preferred over CF_BITMAP, and when neither is there the surface is left alone. The
  // handles belong to the clipboard and are not freed here.
  if (IsClipboardFormatAvailable(CF_DIB)) {
    LoadFromClipboardFormat(CF_DIB, GetClipboardData(CF_DIB), nullptr);
  } else if (IsClipboardFormatAvailable(CF_BITMAP)) {
    AssignFromBitmap(static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)), nullptr);
  }
}

void TDIB::AssignToClipboard() {
  // The platform's bitmap of the picture: a DIB section of the same size,
  // depth and colours with the surface drawn into it.
  HBITMAP bitmap = nullptr;
  // The bitmap is made before the clipboard is opened, so a failure here does not cost the user
  // the present clipboard content.
  if (!GetEmpty()) {
    if (Image->Compressed) MakeUnique(true);  // the expanded pixels draw
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap = dc ? CreateDIBSection(dc, Image->BitmapInfo, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (bitmap) {
      const HGDIOBJ old = SelectObject(dc, bitmap);
      Draw(dc, GetBounds());
      // The drawing must be complete before the bitmap leaves this function.
      GdiFlush();
      // A bitmap still selected into a device context cannot be deleted or handed over properly,
      // so the old one goes back first.
      SelectObject(dc, old);
    }
    if (dc) DeleteDC(dc);
    if (!bitmap) throw EOutOfResources(u"Bitmap cannot be made");
  }
  if (!OpenClipboard(nullptr)) {
    if (bitmap) DeleteObject(bitmap);
    throw Exception(u"Cannot open clipboard");
  }
  // For an empty surface this is the whole effect: the clipboard ends up empty.
  EmptyClipboard();
  // The clipboard owns the bitmap once it took it.
  if (bitmap && !SetClipboardData(CF_BITMAP, bitmap)) DeleteObject(bitmap);
  CloseClipboard();
}

void TDIB::AssignFromBitmap(HBITMAP ABitmap, HPALETTE APalette) {
  RGBQUAD table[256] = {};
  if (APalette) {
    // Starts zeroed, so a palette with fewer than 256 entries fills the rest of the table with
    // black.
    PALETTEENTRY e[256] = {};
    GetPaletteEntries(APalette, 0, 256, e);
    for (int k = 0; k < 256; ++k) table[k] = RGBQUAD{e[k].peBlue, e[k].peGreen, e[k].peRed, 0};
  }
  DIBSECTION ds{};
  int w = 0, h = 0, bits = 0;
  TDIBPixelFormat format = PixelFormat888();
  // GetObject fills the whole DIBSECTION only for a DIB section. A device-dependent bitmap returns
  // the smaller BITMAP size and takes the other branch, where no colour masks are available.
  if (GetObject(ABitmap, sizeof ds, &ds) == static_cast<int>(sizeof ds)) {
    w = ds.dsBm.bmWidth;
    h = std::abs(ds.dsBm.bmHeight);
    bits = ds.dsBm.bmBitsPixel;
    // Within the valid depths this means 16 bits. The section's own masks are used when there are
    // any, otherwise 5-5-5.
    if (bits > 8 && bits < 24) {
      format = ds.dsBitfields[0] | ds.dsBitfields[1] | ds.dsBitfields[2]
                   ? MakePixelFormatFromMasks(ds.dsBitfields[0], ds.dsBitfields[1], ds.dsBitfields[2])
                   : PixelFormat555();
    }
  } else {
    BITMAP bm{};
    if (GetObject(ABitmap, sizeof bm, &bm) != static_cast<int>(sizeof bm)) throw EInvalidGraphic(u"Bitmap is invalid");
    w = bm.bmWidth;
    h = std::abs(bm.bmHeight);
    bits = bm.bmBitsPixel;
    if (bits == 16) format = PixelFormat555();
  }
  // A depth that the surface does not support is stored as 32 bits; BitBlt converts the pixels.
  if (!ValidBitCount(bits)) bits = 32;
  PixelFormat = format;
  if (w < 1 || h < 1) {
    MakeEmpty();
    return;
  }
  // A private image of its own, so that no other surface sees the drawing.
  TImageHolder holder;
  // This image must not be memory-only, because BitBlt draws through its device context.
  holder.Img->NewImage(w, h, bits, format, table, false, false);
  GdiFlush();
  std::memset(holder.Img->BitsPtr, 0, static_cast<std::size_t>(holder.Img->ImageSize));
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, ABitmap);
  BitBlt(holder.Img->DC, 0, 0, w, h, src, 0, 0, SRCCOPY);
  SelectObject(src, old);
  DeleteDC(src);
  // The copy may still be batched; it has to be finished before anyone reads the pixels directly.
  GdiFlush();
  SetImage(holder.Take(), true);
  PaletteModified = true;
  Changed();
}

// ---------------------------------------------------------------------------
// Palettes

HPALETTE TDIB::GetPalette() {
  // The palette is made on demand and kept until the colour table changes. The handle belongs to
  // the palette manager and may be shared with other images, so the caller must not delete it.
  if (Image->PaletteEntries == 0 || GetEmpty()) return nullptr;
  if (Image->PaletteDirty || !Image->ManagedPalette) {
    // The old reference is given back first; otherwise its count could never reach zero. If
    // Acquire then fails, the null handle makes the next call try again.
    Image->ReleaseManagedPalette();
    Image->ManagedPalette = PaletteManager()->Acquire(Image->ColorTable, Image->PaletteEntries);
    Image->PaletteDirty = false;
  }
  return Image->ManagedPalette;
}

// Takes ownership of Value: its entries are copied and the handle is deleted. A handle from
// GetPalette must not be passed, since other images may still use it.
void TDIB::SetPalette(HPALETTE Value) {
  if (!Value) return;
  PALETTEENTRY e[256] = {};
  GetPaletteEntries(Value, 0, 256, e);
  DeleteObject(Value);
  RGBQUAD table[256];
  for (int k = 0; k < 256; ++k) table[k] = RGBQUAD{e[k].peBlue, e[k].peGreen, e[k].peRed, 0};
  SetColorTable(table);
}

// Table must hold 256 entries whatever the depth, as the full table is copied.
void TDIB::SetColorTable(const RGBQUAD* Table) {
  if (GetEmpty()) {
    // The process-wide empty image is shared by every empty surface: this
    // one gets an empty image of its own to hold the table.
    if (Image == EmptyDIBImage()) SetImage(new TDIBSharedImage, true);
  } else {
    // Other surfaces may share this image; it gets its own copy first, so that their colours do
    // not change.
    MakeUnique(true);
  }
  std::memcpy(Image->ColorTable, Table, sizeof Image->ColorTable);
  Image->PaletteDirty = true;
  if (!GetEmpty() && Image->PaletteEntries > 0) {
    // The colours exist in three places that must agree: ColorTable for pixel reads, the device
    // context for GDI drawing, and the BITMAPINFO that WriteData saves.
    if (Image->DC) SetDIBColorTable(Image->DC, 0, 256, Table);
    std::memcpy(reinterpret_cast<std::uint8_t*>(Image->BitmapInfo) + Image->HeaderSize, Table,
                sizeof(RGBQUAD) * static_cast<std::size_t>(Image->PaletteEntries));
  }
  PaletteModified = true;
}

// ---------------------------------------------------------------------------
// Bit count

void TDIB::ConvertBitCount(int Bits) {
  // Pixels held outside the surface are never converted, and an equal depth needs no work.
  if (GetEmpty() || ExternalBits || Bits == BitCount) return;
  if (!ValidBitCount(Bits)) RaiseInvalid();
  // This reference stays usable until SetImage at the end replaces the image, so nothing may read
  // it after that call.
  const TDIBSharedImage& old = *Image;
  if (!old.MemoryOnly) GdiFlush();
  TDIBPixelFormat format = PixelFormat;
  // A 16-bit image holds at most 16 bits of fields.
  if (Bits == 16 && format.RBits + format.GBits + format.BBits > 16) format = PixelFormat555();
  // 24- and 32-bit images are B, G, R(, A) bytes whatever the next format.
  if (Bits == 24 || Bits == 32) format = PixelFormat888();
  RGBQUAD table[256];
  std::memcpy(table, old.ColorTable, sizeof table);
  int rb = 0, gb = 0, bb = 0;
  // True when the colours have to be reduced, such as 24 to 8 or 8 to 4 bits: a regular table
  // replaces the old one and each pixel is matched to it. Going from 4 to 8 bits is not a
  // reduction, so the table is kept and index 9 stays 9.
  const bool down = Bits <= 8 && (old.BitCount > 8 || Bits < old.BitCount);
  if (down) CubeTable(Bits, table, rb, gb, bb);
  TImageHolder holder;
  TDIBSharedImage& img = *holder.Img;
  img.NewImage(Width, Height, Bits, format, table, old.MemoryOnly, false);
  if (!img.MemoryOnly) GdiFlush();
  std::memset(img.BitsPtr, 0, static_cast<std::size_t>(img.ImageSize));
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      // Three cases: indexed to a larger indexed depth copies the index, a target above 8 bits
      // goes through red, green and blue, and a reduction picks the nearest entry. Alpha is not
      // carried over, and 32-bit results are opaque.
      if (Bits <= 8 && old.BitCount <= 8 && !down)
        WriteIndex(img, x, y, ReadIndex(old, x, y));
      else if (Bits > 8)
        WriteRGB(img, x, y, ReadRGB(old, x, y));
      else
        WriteIndex(img, x, y, NearestCubeIndex(ReadRGB(old, x, y), Bits, rb, gb, bb));
    }
  SetImage(holder.Take(), true);
  PaletteModified = true;
}
