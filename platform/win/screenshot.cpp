// PNG writing and reading over libpng.
#include "win/screenshot.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "win/gdi.h"

namespace zt::platform {
namespace {

// libpng reports problems through these: a failure ends the call through the
// error jump; nothing is printed.
void PngError(png_structp Png, png_const_charp) { png_longjmp(Png, 1); }
// Warnings are dropped, and libpng carries on with the picture.
void PngWarning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(std::FILE* F) const { std::fclose(F); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The libpng calls of a write; kept apart so that no local of the caller lives
// across the error jump.
bool WriteBody(png_structp Png, png_infop Info, std::FILE* F, const std::vector<std::vector<png_byte>>& Rows, int Width,
               int Height, bool HasAlpha) {
  // PngError jumps back to this point with 1, so a libpng failure in the calls below ends as
  // false. The jump runs no destructors, so do not create objects here that need one.
  if (setjmp(png_jmpbuf(Png)) != 0) return false;
  png_init_io(Png, F);
  png_set_IHDR(Png, Info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8,
               HasAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(Png, Info);
  for (const auto& Row : Rows) png_write_row(Png, Row.data());
  png_write_end(Png, nullptr);
  return true;
}

// Writes rows already converted to the file's channel layout.
bool WriteRows(const std::string& Path, const std::vector<std::vector<png_byte>>& Rows, int Width, int Height,
               bool HasAlpha) {
  // Opening with "wb" empties a file that is already there, so a failed write loses the earlier
  // picture as well.
  File F(std::fopen(Path.c_str(), "wb"));
  if (!F) return false;
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
  // Info is null when either create call failed. The destroy call accepts a null Png, so one
  // branch covers both cases.
  if (!Info) {
    png_destroy_write_struct(&Png, nullptr);
    return false;
  }
  bool Ok = WriteBody(Png, Info, F.get(), Rows, Width, Height, HasAlpha);
  png_destroy_write_struct(&Png, &Info);
  // The file is closed only after libpng has let go of it, and before the removal of a
  // half-written one.
  F.reset();
  if (!Ok) std::remove(Path.c_str());
  return Ok;
}

// Converts B,G,R(,A) rows to the PNG's R,G,B(,A) order in memory, so bad arguments are refused
// before a file is created. Top is the first row to write and Stride is signed: with a Stride of
// -400, row 2 starts 800 bytes before Top.
bool WriteAny(const std::string& Path, const BYTE* Top, int Bpp, int Width, int Height, std::ptrdiff_t Stride,
              PngAlpha Alpha) {
  if (!Top || Width <= 0 || Height <= 0 || (Bpp != 32 && Bpp != 24)) return false;
  // 24-bit pixels have no alpha byte, so Keep still gives an RGB file for them.
  bool HasAlpha = Alpha == PngAlpha::Keep && Bpp == 32;
  int Channels = HasAlpha ? 4 : 3;
  std::vector<std::vector<png_byte>> Rows(static_cast<std::size_t>(Height));
  int Step = Bpp / 8;
  for (int y = 0; y < Height; ++y) {
    const BYTE* In = Top + static_cast<std::ptrdiff_t>(y) * Stride;
    auto& Out = Rows[static_cast<std::size_t>(y)];
    Out.resize(static_cast<std::size_t>(Width) * Channels);
    for (int x = 0; x < Width; ++x) {
      const BYTE* P = In + static_cast<std::ptrdiff_t>(x) * Step;
      png_byte* O = &Out[static_cast<std::size_t>(x) * Channels];
      // The bytes 99 66 33 in memory are written as 33 66 99.
      O[0] = P[2];
      O[1] = P[1];
      O[2] = P[0];
      if (HasAlpha) O[3] = P[3];
    }
  }
  return WriteRows(Path, Rows, Width, Height, HasAlpha);
}

bool WriteView(const std::string& Path, const gdi::SurfaceView& V, PngAlpha Alpha) {
  // A view without 32-bit Bits is read through Bits24; if that is null too, WriteAny returns
  // false.
  const BYTE* Top = V.Bits ? reinterpret_cast<const BYTE*>(V.Bits) : V.Bits24;
  return WriteAny(Path, Top, V.BitCount, V.Width, V.Height, V.Stride, Alpha);
}

// The libpng calls of a read; kept apart so that no local of the caller lives
// across the error jump.
bool ReadBody(png_structp Png, png_infop Info, std::FILE* F, std::vector<std::uint32_t>& Out, png_uint_32& W,
              png_uint_32& H) {
  if (setjmp(png_jmpbuf(Png)) != 0) return false;
  png_init_io(Png, F);
  // ReadPng has already consumed the 8 signature bytes, so libpng must not expect them again.
  png_set_sig_bytes(Png, 8);
  png_read_info(Png, Info);
  W = png_get_image_width(Png, Info);
  H = png_get_image_height(Png, Info);
  // The limit is checked before the buffer is sized. It also keeps W * 4 within 32 bits and both
  // sizes within an int.
  if (W == 0 || H == 0 || W > 65536 || H > 65536) return false;
  // Any PNG becomes 8-bit B,G,R,A.
  png_set_expand(Png);
  png_set_strip_16(Png);
  png_set_gray_to_rgb(Png);
  // Adds alpha 255 only to pictures that have no alpha channel of their own.
  png_set_filler(Png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(Png);
  // An interlaced picture takes several passes over the same rows, each filling in more pixels; a
  // plain one takes a single pass. This has to be asked before png_read_update_info.
  int Passes = png_set_interlace_handling(Png);
  png_read_update_info(Png, Info);
  // Each row must be exactly W 32-bit pixels, such as 400 bytes for a width of 100, because
  // png_read_row writes straight into Out.
  if (png_get_rowbytes(Png, Info) != W * 4) return false;
  Out.resize(static_cast<std::size_t>(W) * H);
  for (int Pass = 0; Pass < Passes; ++Pass)
    for (png_uint_32 y = 0; y < H; ++y)
      png_read_row(Png, reinterpret_cast<png_bytep>(&Out[static_cast<std::size_t>(y) * W]), nullptr);
  png_read_end(Png, nullptr);
  return true;
}

}  // namespace

bool WritePng(const std::string& Path, const std::uint32_t* Bits, int Width, int Height, std::ptrdiff_t Stride,
              PngAlpha Alpha) {
  return WriteAny(Path, reinterpret_cast<const BYTE*>(Bits), 32, Width, Height, Stride, Alpha);
}

bool WriteDCPng(const std::string& Path, HDC Dc, PngAlpha Alpha) {
  gdi::SurfaceView V;
  // Finishes batched GDI drawing first, so that the pixels read here include it.
  GdiFlush();
  return gdi::GetSurfaceView(Dc, V) && WriteView(Path, V, Alpha);
}

bool WriteBitmapPng(const std::string& Path, HBITMAP Bitmap, PngAlpha Alpha) {
  gdi::SurfaceView V;
  return gdi::GetBitmapView(Bitmap, V) && WriteView(Path, V, Alpha);
}

bool ReadPng(const std::string& Path, std::vector<std::uint32_t>& Pixels, int& Width, int& Height) {
  File F(std::fopen(Path.c_str(), "rb"));
  if (!F) return false;
  png_byte Sig[8];
  if (std::fread(Sig, 1, 8, F.get()) != 8 || png_sig_cmp(Sig, 0, 8) != 0) return false;
  png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
  if (!Info) {
    png_destroy_read_struct(&Png, nullptr, nullptr);
    return false;
  }
  // Decoding goes into locals, so the caller's Pixels, Width and Height change only on success.
  std::vector<std::uint32_t> Out;
  png_uint_32 W = 0, H = 0;
  bool Ok = ReadBody(Png, Info, F.get(), Out, W, H);
  png_destroy_read_struct(&Png, &Info, nullptr);
  if (!Ok) return false;
  Pixels = std::move(Out);
  Width = static_cast<int>(W);
  Height = static_cast<int>(H);
  return true;
}

}  // namespace zt::platform
