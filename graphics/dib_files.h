// Image files, the clipboard and palettes of the drawing surface: the pixel
// formats of 16- and 32-bit images, the process-wide palette manager, the
// global-memory stream of the clipboard and the small registry of graphic
// classes by file extension and clipboard format. The TDIB methods that read
// and write streams and files are declared in graphics/dib.h (image files
// block) and defined in dib_files.cpp.
//
// Every reader of image data (BMP, PNG, TGA, clipboard blocks) checks every
// length and bound before it allocates or writes: bad data raises
// EInvalidGraphic ("DIB is invalid"), a file that cannot be read EInOutError,
// and the surface keeps its old image.
//
// Threads: GUI thread only ([gui]); nothing is locked.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/dib.h"
#include "win/windowing.h"

// A file that cannot be opened, read or written.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};
// Memory that cannot be had (the clipboard block).
class EOutOfMemory : public Exception {
 public:
  using Exception::Exception;
};

// ---------------------------------------------------------------------------
// Pixel formats

// [any] The format of R, G and B bit counts (5-5-5, 5-6-5, 8-8-8 ...): the
// fields sit side by side, red on top, blue at bit 0.
TDIBPixelFormat MakePixelFormat(int RBits, int GBits, int BBits);
// [any] The format of three colour masks (bit counts counted, positions from
// the lowest set bit).
TDIBPixelFormat MakePixelFormatFromMasks(std::uint32_t RMask, std::uint32_t GMask, std::uint32_t BMask);
// [any] The 5-5-5 format of 16-bit images.
TDIBPixelFormat PixelFormat555();
// [any] Packs red, green and blue bytes into a pixel of the format.
std::uint32_t PackColor(const TDIBPixelFormat& Format, int R, int G, int B);
// [any] Unpacks a pixel into bytes, each field's top bits repeated into the
// freed low bits (5-bit 31 gives 255).
void UnpackColor(const TDIBPixelFormat& Format, std::uint32_t Pixel, std::uint8_t& R, std::uint8_t& G, std::uint8_t& B);

// ---------------------------------------------------------------------------
// Palettes

// One logical palette shared by every image with the same colours.
class TPaletteItem : public TObject {
 public:
  VCL_CREATE(TPaletteItem)
  std::int32_t Hash = 0;  // Count + the sum of the red, green and blue bytes
  RGBQUAD Colors[256] = {};
  std::int32_t Count = 0;
  HPALETTE Palette = nullptr;
  std::int32_t RefCount = 0;
  ~TPaletteItem() override;
};

// The process-wide collection of shared palettes.
class TPaletteManager : public TObject {
 public:
  VCL_CREATE(TPaletteManager)
  ~TPaletteManager() override;
  // [gui] A palette handle for Count (1..256) colours of Colors: an item of
  // the same colours gets one more reference, else a new logical palette is
  // made. Null when Count is out of range or the palette cannot be made.
  HPALETTE Acquire(const RGBQUAD* Colors, int Count);
  // [gui] Drops one reference of the item holding Handle (freed with its
  // palette at none) and clears Handle; nothing for null.
  void Release(HPALETTE& Handle);
  // [test] Items in the collection.
  int ItemCount() const { return static_cast<int>(FItems.size()); }

 private:
  std::vector<TPaletteItem*> FItems;
};

// [gui] The manager, made on first use.
TPaletteManager* PaletteManager();
// [gui] Frees the manager (module shut-down); a later use makes a new one.
void FreePaletteManager();

// ---------------------------------------------------------------------------
// Clipboard memory

// A read view of a global memory block: locks it for its life and unlocks it
// when freed; it never frees the block.
class TGlobalMemoryStream : public TObject {
 public:
  VCL_CREATE(TGlobalMemoryStream)
  // [gui] Locks Block; an invalid block gives an empty stream.
  explicit TGlobalMemoryStream(HGLOBAL Block);
  ~TGlobalMemoryStream() override;
  // [gui] A stream over the block's bytes (one reference, the caller's).
  IStream* NewStream() const;
  SIZE_T Size() const { return FSize; }

 private:
  HGLOBAL FBlock = nullptr;
  const BYTE* FData = nullptr;
  SIZE_T FSize = 0;
};

// ---------------------------------------------------------------------------
// Graphic classes by file extension and clipboard format

// Makes an empty surface of a registered class.
using TGraphicFactory = TDIB* (*)();

// [gui] Registers Factory for the file extension (without the dot, compared
// without case) with its description.
void RegisterPictureFileFormat(const UnicodeString& Extension, const UnicodeString& Description,
                               TGraphicFactory Factory);
// [gui] Registers Factory for a clipboard format.
void RegisterPictureClipboardFormat(UINT Format, TGraphicFactory Factory);
// [gui] Removes every registration of Factory.
void UnregisterPictureClass(TGraphicFactory Factory);
// [gui] The factory of an extension (without the dot) or clipboard format;
// null when none is registered.
TGraphicFactory FindPictureFileFormat(const UnicodeString& Extension);
TGraphicFactory FindPictureClipboardFormat(UINT Format);
// [gui] The description registered for an extension (empty when none).
UnicodeString PictureFileFormatDescription(const UnicodeString& Extension);
