// The drawing surface: creation forms and their errors, layout and origin,
// the clip discipline, negative strides over caller memory, copies between
// surfaces at 24 and 32 bits and to and from device contexts, image sharing,
// and the attachment of the vector renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dib.h"
#include "runtime/dsp_ipp.h"
#include "support/test_support.h"
#include "support/vector_recorder.h"

namespace {

// Exercises TDIB by building small surfaces, writing known pixels and comparing what comes back
// through GetPixel, the raw bytes, a device context or recorded renderer calls. Surfaces are held
// in a DIBPtr, whose deleter calls Free, so they are released even when an ASSERT leaves a test
// early. Fill and At supply the pixel patterns, and HostPicture supplies caller-owned memory that
// must outlive the surface wrapped around it. The renderer tests replace the globals
// AggCreateInstance and DIBTruePPI, which their fixture saves and restores so that later tests see
// the real values.
struct DIBDeleter {
  void operator()(TDIB* D) const { D->Free(); }
};
using DIBPtr = std::unique_ptr<TDIB, DIBDeleter>;

bool SameRect(const RECT& A, const RECT& B) {
  return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}
std::string Str(const RECT& R) {
  return "(" + std::to_string(R.left) + "," + std::to_string(R.top) + "," + std::to_string(R.right) + "," +
         std::to_string(R.bottom) + ")";
}

// SetPixel takes origin-relative coordinates, so the loops walk the buffer and subtract the
// origin. With the origin at (2, 1), buffer pixel (0, 0) is addressed as (-2, -1). This fills the
// whole buffer wherever the origin is.
void Fill(TDIB* D, TPixelARGB P) {
  for (int y = 0; y < D->Height; ++y)
    for (int x = 0; x < D->Width; ++x) D->SetPixel(x - D->OriginX, y - D->OriginY, P);
}

// Distinct pixel values for position checks.
TPixelARGB At(int X, int Y) { return 0xFF000000u | static_cast<TPixelARGB>(Y << 8 | X); }

// Only an exception of type E is turned into its message; another type passes through and fails
// the test. The fixed text for a normal return makes a missing throw show up as a readable
// mismatch in EXPECT_EQ.
template <typename E>
std::u16string MessageOf(auto&& Fn) {
  try {
    Fn();
  } catch (const E& e) {
    return e.Message();
  }
  return u"<no exception>";
}

// ---------------------------------------------------------------------------

TEST(DIBCreation, SizesStridesAndHeader) {
  struct Case {
    int W, H, Bits;
    std::int64_t Stride;
  };
  // Strides round up to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and get 16,
  // and 33 pixels of 1 bit take 5 bytes and get 8. The 0 x 0 case is raised to 1 x 1, hence a
  // stride of 4.
  for (const Case& c :
       {Case{5, 2, 24, 16}, Case{3, 1, 8, 4}, Case{33, 2, 1, 8}, Case{7, 3, 32, 28}, Case{0, 0, 32, 4}}) {
    DIBPtr d(TDIB::CreateSize(c.W, c.H, c.Bits, true));
    EXPECT_EQ(d->Stride, c.Stride) << c.W << "x" << c.Bits;
    EXPECT_EQ(d->Width, std::max(c.W, 1));
    EXPECT_EQ(d->Height, std::max(c.H, 1));
    // In a bitmap header a negative height means that the first row in memory is the top one.
    EXPECT_EQ(d->BitmapInfo->bmiHeader.biHeight, -d->Height) << "rows are top-down";
    EXPECT_EQ(d->Image->ImageSize, c.Stride * d->Height);
    EXPECT_TRUE(d->PremultiplyOnLoad);
    EXPECT_EQ(d->GetDC(), nullptr) << "memory-only";
  }
  DIBPtr g(TDIB::CreateSize(4, 3, 32, false));
  ASSERT_NE(g->GetDC(), nullptr) << "a DIB section in a memory DC";
  EXPECT_NE(g->Image->Bitmap, nullptr);
  EXPECT_FALSE(g->GetEmpty());
}

TEST(DIBCreation, BadSizesAndInvalidSurfacesRaiseTheirTexts) {
  // Taken before the failing creations, so the later comparison shows a leak whatever earlier
  // tests left alive.
  const int before = zt::platform::gdi::LiveObjectCount(0);
  // 50000 x 4 bytes x 50000 rows is 10,000,000,000 bytes, more than 32 bits can hold. A size
  // computed in 32 bits would wrap to a smaller number and might be accepted.
  EXPECT_EQ(MessageOf<EOutOfResources>([] { DIBPtr d(TDIB::CreateSize(50000, 50000, 32, false)); }),
            u"DIB cannot be made");
  EXPECT_EQ(MessageOf<EOutOfResources>([] { DIBPtr d(TDIB::CreateSize(70000, 40000, 24, true)); }),
            u"DIB cannot be made");
  EXPECT_EQ(zt::platform::gdi::LiveObjectCount(0), before) << "a failed creation leaves nothing behind";
  // An unsupported depth is a different error class from a size that cannot be allocated, so
  // callers can tell the two apart.
  EXPECT_EQ(MessageOf<EInvalidGraphic>([] { DIBPtr d(TDIB::CreateSize(4, 4, 7, true)); }), u"DIB is invalid");

  std::vector<std::uint8_t> mem(64);
  EXPECT_EQ(MessageOf<EInvalidGraphic>([] { DIBPtr d(TDIB::CreateOnBits(nullptr, 2, 2, 8, 32)); }), u"DIB is invalid");
  // Four 32-bit pixels need 16 bytes, so a stride of 15 is one short. The sign only gives the row
  // direction; the magnitude has to cover a row.
  EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { DIBPtr d(TDIB::CreateOnBits(mem.data(), 4, 2, -15, 32)); }),
            u"DIB is invalid")
      << "a stride shorter than a row";
  // A zero width is an error over caller memory, whereas CreateSize raises it to 1.
  EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { DIBPtr d(TDIB::CreateOnBits(mem.data(), 0, 2, 8, 32)); }),
            u"DIB is invalid");
  // The stride of 8 would hold two 8-bit pixels; it is the depth that is refused here, although
  // CreateSize accepts 8 bits.
  EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { DIBPtr d(TDIB::CreateOnBits(mem.data(), 2, 2, 8, 8)); }),
            u"DIB is invalid");

  // A failed SetSize keeps the old image.
  DIBPtr d(TDIB::CreateSize(3, 3, 32, true));
  d->SetPixel(1, 1, 0x12345678);
  EXPECT_THROW(d->SetSize(60000, 60000, 32), EOutOfResources);
  EXPECT_EQ(d->Width, 3);
  EXPECT_EQ(d->GetPixel(1, 1), 0x12345678u);
}

TEST(DIBCreation, EmptySurfacesAndSizeSetters) {
  DIBPtr d(TDIB::Create());
  EXPECT_TRUE(d->GetEmpty());
  EXPECT_EQ(d->Width, 0);
  EXPECT_EQ(d->PPI, 96);
  // Setting one dimension of an empty surface brings the other up to 1, giving 10 x 1.
  d->SetWidth(10);
  EXPECT_EQ(d->Width, 10);
  EXPECT_EQ(d->Height, 1);
  EXPECT_EQ(d->BitCount, 8) << "an empty surface gets an 8-bit image";
  d->SetHeight(4);
  EXPECT_EQ(d->Height, 4);
  EXPECT_EQ(d->BitCount, 8);
  // The pointer is kept to prove that no new image was made; equal dimensions alone would not show
  // that.
  TDIBSharedImage* img = d->Image;
  d->SetSize(10, 4, 8);
  EXPECT_EQ(d->Image, img) << "same size, bit count and masks: nothing happens";
  // Through the setter a width of 0 empties the surface, unlike a width of 0 given to CreateSize.
  d->SetWidth(0);
  EXPECT_TRUE(d->GetEmpty());
}

// ---------------------------------------------------------------------------

TEST(DIBOriginAndClip, OffsetOriginMovesBitsAndClip) {
  DIBPtr d(TDIB::CreateSize(100, 100, 32, true));
  std::uint8_t* base = d->Bits;
  d->OffsetOrigin(10, 5, DIBClip_Renderer);
  // Bits points at the origin pixel, not at the start of the buffer: 5 rows of 400 bytes plus 10
  // pixels of 4 bytes is 2040 bytes further on.
  EXPECT_EQ(d->Bits, base + 5 * d->Stride + 10 * 4);
  // The clip is stored relative to the origin, so moving the origin by (10, 5) shifts its numbers
  // by (-10, -5) while it still covers the same pixels.
  EXPECT_TRUE(SameRect(d->ClipRect, RECT{-10, -5, 90, 95})) << Str(d->ClipRect);
  EXPECT_EQ(d->PixelAddr(-10, -5), base);
  // ScanLine counts from the origin in both directions: row 2 is buffer row 7, and the address
  // includes the 10 columns to the left.
  EXPECT_EQ(d->ScanLine(2), base + 7 * d->Stride + 10 * 4);
  d->SetPixel(0, 0, 0xAABBCCDD);
  std::uint32_t v;
  // Reads the buffer directly, so the check does not depend on GetPixel applying the same offset
  // as SetPixel.
  std::memcpy(&v, base + 5 * d->Stride + 40, 4);
  EXPECT_EQ(v, 0xAABBCCDDu);
  d->ResetClip();
  EXPECT_TRUE(SameRect(d->ClipRect, RECT{-10, -5, 90, 95}));
}

TEST(DIBOriginAndClip, ClipStack) {
  DIBPtr d(TDIB::CreateSize(100, 100, 32, true));
  RECT saved;
  d->GetClipRect(saved);
  EXPECT_TRUE(d->IntersectClipRect(RECT{20, 30, 200, 60}, DIBClip_Renderer));
  EXPECT_TRUE(SameRect(d->ClipRect, RECT{20, 30, 100, 60}));
  // An empty intersection is reported by the return value and stored as the zero rectangle, from
  // which the old clip cannot be recovered. That is why it was saved beforehand.
  EXPECT_FALSE(d->IntersectClipRect(RECT{0, 0, 10, 10}, DIBClip_Renderer)) << "disjoint";
  EXPECT_TRUE(SameRect(d->ClipRect, RECT{0, 0, 0, 0}));
  EXPECT_TRUE(d->IsClipEmpty());
  d->RestoreClipRect(saved, DIBClip_Renderer);
  EXPECT_TRUE(SameRect(d->ClipRect, RECT{0, 0, 100, 100}));
  EXPECT_TRUE(d->SetClipToIntersection(RECT{0, 0, 50, 50}, RECT{40, 40, 90, 90}, DIBClip_Renderer));
  EXPECT_TRUE(SameRect(d->ClipRect, RECT{40, 40, 50, 50}));

  // Edges touch without overlapping: right and bottom are exclusive.
  EXPECT_FALSE(d->IntersectsClip(RECT{50, 40, 60, 50}));
  EXPECT_FALSE(d->IntersectsClip(RECT{30, 30, 40, 40}));
  EXPECT_TRUE(d->IntersectsClip(RECT{49, 49, 60, 60}));
  // A rectangle equal to the clip counts as covering it; one that starts a single column later
  // does not.
  EXPECT_TRUE(d->RectCoversClip(RECT{40, 40, 50, 50}));
  EXPECT_FALSE(d->RectCoversClip(RECT{41, 40, 50, 50}));
  RECT r{45, 0, 200, 45};
  EXPECT_TRUE(d->ClipToRect(r));
  EXPECT_TRUE(SameRect(r, RECT{45, 40, 50, 45}));
}

TEST(DIBOriginAndClip, ClipBlitRects) {
  DIBPtr dest(TDIB::CreateSize(50, 50, 32, true));
  dest->SetClipRect(RECT{10, 10, 40, 30}, DIBClip_Surface);
  struct Case {
    int X, Y;
    RECT Src;
    bool Any;
    int WantX, WantY;
    RECT WantSrc;
  };
  // clang-format off
  const Case cases[] = {
      {15, 12, {0, 0, 5, 5}, true, 15, 12, {0, 0, 5, 5}},     // inside
      {5, 8, {0, 0, 10, 10}, true, 10, 10, {5, 2, 10, 10}},    // left and top overhang move both
      {35, 25, {2, 2, 12, 12}, true, 35, 25, {2, 2, 7, 7}},    // right and bottom shorten the source
      {40, 10, {0, 0, 5, 5}, false, 40, 10, {0, 0, 0, 5}},     // nothing left
  };
  // clang-format on
  for (const Case& c : cases) {
    int x = c.X, y = c.Y;
    RECT s = c.Src;
    // The position and the source rectangle are changed in place, so each case works on copies. In
    // the second case the destination starts 5 left of and 2 above the clip; (5, 8) becomes (10,
    // 10) and the source's left and top advance by the same 5 and 2, which keeps the pixels
    // aligned.
    EXPECT_EQ(TDIB::ClipBlitRects(dest.get(), x, y, s), c.Any) << c.X << "," << c.Y;
    // When nothing is left to copy, only the return value is checked, not the adjusted
    // coordinates.
    if (!c.Any) continue;
    EXPECT_EQ(x, c.WantX);
    EXPECT_EQ(y, c.WantY);
    EXPECT_TRUE(SameRect(s, c.WantSrc)) << Str(s);
  }
}

// Every way of setting the clip keeps it inside the buffer, so that a fill of
// the clip never writes past the pixels (the surfaces here are memory-only,
// exactly their size, and a write outside them shows under
// AddressSanitizer).
TEST(DIBOriginAndClip, TheClipNeverLeavesTheBuffer) {
  struct Case {
    const char* What;
    int OX, OY;  // origin offset before the clip is set
    RECT Rect;
    int How;  // 0 SetClipRect, 1 IntersectClipRect after a clip beyond the buffer, 2 RestoreClipRect
    RECT Want;
  };
  // With the origin at (4, 4), the 10 x 8 buffer spans -4..6 by -4..4, so {0, 0, 10, 8} is cut to
  // {0, 0, 6, 4}. A rectangle entirely outside collapses to an empty one on the buffer's corner,
  // not to coordinates beyond it.
  const Case cases[] = {
      {"beyond every edge", 0, 0, {-5, -3, 40, 30}, 0, {0, 0, 10, 8}},
      {"beyond right and bottom", 0, 0, {4, 4, 400, 400}, 0, {4, 4, 10, 8}},
      {"beyond, origin moved", 4, 4, {0, 0, 10, 8}, 0, {0, 0, 6, 4}},
      {"left of the moved origin", 4, 4, {-9, -9, 2, 2}, 0, {-4, -4, 2, 2}},
      {"entirely outside", 0, 0, {20, 20, 30, 30}, 0, {10, 8, 10, 8}},
      {"intersected", 0, 0, {2, 2, 50, 50}, 1, {2, 2, 10, 8}},
      {"restored from a saved rectangle", 0, 0, {-1, 0, 11, 9}, 2, {0, 0, 10, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    DIBPtr d(TDIB::CreateSize(10, 8, 32, true));
    Fill(d.get(), 0);
    d->OffsetOrigin(c.OX, c.OY, 3);
    if (c.How == 0) d->SetClipRect(c.Rect, 3);
    if (c.How == 1) {
      d->SetClipRect(RECT{-100, -100, 100, 100}, 3);
      d->IntersectClipRect(c.Rect, 3);
    }
    if (c.How == 2) d->RestoreClipRect(c.Rect, 3);
    EXPECT_TRUE(SameRect(d->ClipRect, c.Want)) << Str(d->ClipRect);
    // The rectangle exceeds the buffer on every side, so the clip alone limits the writes. It is
    // filled at two strengths, 256 and 128.
    d->FillRectAlpha(RECT{-100, -100, 100, 100}, 0xFF102030, 256);
    d->FillRectAlpha(RECT{-100, -100, 100, 100}, 0xFF102030, 128);
  }
  // Over caller memory, whose size is exactly the picture's.
  std::vector<std::uint8_t> mem(6 * 4 * 3);
  // The stride of 18 is exactly 6 x 3 bytes: caller memory is used with its own stride, without
  // rounding to four.
  DIBPtr host(TDIB::CreateOnBits(mem.data(), 6, 4, 18, 24));
  host->SetClipRect(RECT{-2, -2, 60, 60}, 3);
  EXPECT_TRUE(SameRect(host->ClipRect, RECT{0, 0, 6, 4})) << Str(host->ClipRect);
  host->FillRectAlpha(RECT{-100, -100, 100, 100}, 0xFFFFFFFF, 256);
  // The last byte belongs to the last pixel, so the clip was not cut too small either.
  EXPECT_EQ(mem.back(), 0xFF);
}

// ---------------------------------------------------------------------------

// The host's picture: 24-bit rows bottom-up without padding, wrapped so that
// row 0 of the surface is the top row.
struct HostPicture {
  static constexpr int W = 5, H = 3;
  // 0xEE marks bytes nobody has written, which lets the tests detect stray writes.
  std::vector<std::uint8_t> Mem = std::vector<std::uint8_t>(W * H * 3, 0xEE);
  // Surface row 0 starts at byte 30 and each further row lies 15 bytes lower, so row 2 starts at
  // byte 0. The surface writes straight into Mem: the picture must outlive it, and Mem must not be
  // resized meanwhile.
  DIBPtr Wrap() { return DIBPtr(TDIB::CreateOnBits(Mem.data() + (H - 1) * W * 3, W, H, -(W * 3), 24)); }
  const std::uint8_t* TopRow() const { return Mem.data() + (H - 1) * W * 3; }
};

TEST(DIBNegativeStride, WritesGoToBottomUpRows) {
  HostPicture pic;
  DIBPtr d = pic.Wrap();
  EXPECT_TRUE(d->ExternalBits);
  EXPECT_FALSE(d->PremultiplyOnLoad);
  EXPECT_TRUE(SameRect(d->ClipRect, RECT{0, 0, 5, 3}));
  d->SetPixel(0, 0, 0x00112233);
  // Pixels lie in memory as blue, green, red, so the low byte of 0x00112233 comes first.
  EXPECT_EQ(pic.TopRow()[0], 0x33);
  EXPECT_EQ(pic.TopRow()[2], 0x11);
  d->FillRectAlpha(RECT{0, 2, 5, 3}, 0x00ABCDEF, 256);  // the last surface row is the first in memory
  EXPECT_EQ(pic.Mem[0], 0xEF);
  EXPECT_EQ(pic.Mem[14], 0xAB);
  EXPECT_EQ(pic.Mem[15], 0xEE) << "the next row is untouched";
}

TEST(DIBNegativeStride, SnapshotCopiesThirtyTwoIntoTwentyFourAndBack) {
  DIBPtr src(TDIB::CreateSize(8, 6, 32, true));
  // The mask lowers alpha from 0xFF to 0x80, so the values read back later cannot owe their alpha
  // to the source.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) src->SetPixel(x, y, At(x, y) & 0x80FFFFFF);
  HostPicture pic;
  DIBPtr host = pic.Wrap();
  src->CopyRectTo(host.get(), 0, 0, RECT{0, 0, 8, 6});  // clipped to the 5 x 3 wrapper
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(host->GetPixel(x, y), At(x, y) & 0xFFFFFF) << x << "," << y;
  const std::uint8_t* bottom = pic.Mem.data();  // surface row 2
  // Pixel 4 of surface row 2 starts at byte 12. At(4, 2) is 0xFF000204, so its blue byte is 4 and
  // its green byte is 2.
  EXPECT_EQ(bottom[3 * 4], 4);
  EXPECT_EQ(bottom[3 * 4 + 1], 2);

  DIBPtr back(TDIB::CreateSize(5, 3, 32, false));
  Fill(back.get(), 0);
  host->CopyRectTo(back.get(), 0, 0, RECT{0, 0, 5, 3});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(back->GetPixel(x, y), At(x, y)) << "24 into 32 sets alpha 0xFF";
}

TEST(DIBNegativeStride, ReplacingTheImageLeavesCallerMemoryAlone) {
  HostPicture pic;
  DIBPtr d = pic.Wrap();
  // The surface gets an image of its own, so the fill that follows must not reach the caller's
  // bytes.
  d->SetSize(2, 2, 32);
  EXPECT_FALSE(d->ExternalBits);
  d->FillRectAlpha(RECT{0, 0, 2, 2}, 0xFFFFFFFF, 256);
  for (std::uint8_t b : pic.Mem) ASSERT_EQ(b, 0xEE);
}

// ---------------------------------------------------------------------------

TEST(DIBCopies, BetweenSurfacesWithClipsAndOrigins) {
  DIBPtr src(TDIB::CreateSize(6, 6, 24, true));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) src->SetPixel(x, y, At(x, y));
  DIBPtr dst(TDIB::CreateSize(10, 10, 32, true));
  Fill(dst.get(), 0);
  dst->OffsetOrigin(2, 1, DIBClip_Renderer);
  dst->IntersectClipRect(RECT{0, 0, 4, 3}, DIBClip_Renderer);
  // Source partly outside its own buffer and the destination's clip.
  src->CopyRectTo(dst.get(), -1, 0, RECT{-2, 1, 5, 6});
  // Source column -2 would land at -1: it lies outside the source, so copying
  // starts with column 0 at destination 1.
  EXPECT_EQ(dst->GetPixel(0, 0), 0u);
  // Destination (x, y) takes source (x - 1, y + 1), so (1, 0) holds At(0, 1) and (3, 2) holds
  // At(2, 3).
  EXPECT_EQ(dst->GetPixel(1, 0), At(0, 1));
  EXPECT_EQ(dst->GetPixel(3, 2), At(2, 3));
  EXPECT_EQ(dst->GetPixel(4, 2), 0u) << "outside the clip";
  EXPECT_EQ(dst->GetPixel(1, 3), 0u) << "outside the clip";

  // 32 into 24 drops the alpha byte; 24 into 24 and 32 into 32 copy the bytes.
  DIBPtr d24(TDIB::CreateSize(3, 3, 24, false));
  dst->CopyRectTo(d24.get(), 0, 0, RECT{1, 0, 4, 3});
  EXPECT_EQ(d24->GetPixel(0, 0), At(0, 1) & 0xFFFFFF);
  DIBPtr copy(TDIB::CreateCopy(d24.get(), true));
  EXPECT_EQ(copy->BitCount, 24);
  EXPECT_NE(copy->GetDC(), nullptr);
  EXPECT_EQ(copy->GetPixel(2, 2), At(2, 3) & 0xFFFFFF);
}

// 24 into 32 bits gives alpha 0xFF to every copied pixel and touches nothing
// else, whether the target rows follow each other without a gap (the whole
// width) or not, over more rows than one pass takes at a time.
TEST(DIBCopies, TwentyFourIntoThirtyTwoIsOpaqueInEveryRow) {
  constexpr int W = 100, H = 97;
  DIBPtr src(TDIB::CreateSize(W, H, 24, true));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) src->SetPixel(x, y, At(x, y) & 0xFFFFFF);
  // With 0 extra columns the destination stride equals the 400 copied bytes; with 3 it is 412, and
  // the 12 bytes ending each row must keep their old value.
  for (int extra : {0, 3}) {
    SCOPED_TRACE(extra ? "rows with a gap" : "rows without a gap");
    DIBPtr dst(TDIB::CreateSize(W + extra, H, 32, true));
    Fill(dst.get(), 0x12345678);
    src->CopyRectTo(dst.get(), 0, 0, src->GetBounds());
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) ASSERT_EQ(dst->GetPixel(x, y), At(x, y)) << x << "," << y;
      for (int x = W; x < W + extra; ++x) ASSERT_EQ(dst->GetPixel(x, y), 0x12345678u) << x << "," << y;
    }
  }
}

TEST(DIBCopies, ToAndFromDeviceContexts) {
  // A memory-only source has no device context to copy from, so both kinds are drawn and must give
  // the same pixels.
  for (bool memoryOnly : {true, false}) {
    DIBPtr src(TDIB::CreateSize(6, 5, 32, memoryOnly));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) src->SetPixel(x, y, At(x, y));
    src->OffsetOrigin(1, 1, DIBClip_Renderer);
    DIBPtr dst(TDIB::CreateSize(8, 8, 32, false));
    Fill(dst.get(), 0);
    // Origin-relative source (0, 0) is buffer (1, 1).
    src->DrawToDC(dst->GetDC(), 2, 3, RECT{0, 0, 3, 2});
    // The 3 x 2 rectangle lands on columns 2 to 4 and rows 3 to 4. Pixels (5, 4) and (2, 5) lie
    // just beyond its right and bottom edges.
    EXPECT_EQ(dst->GetPixel(2, 3), At(1, 1)) << memoryOnly;
    EXPECT_EQ(dst->GetPixel(4, 4), At(3, 2)) << memoryOnly;
    EXPECT_EQ(dst->GetPixel(5, 4), 0u) << memoryOnly;
    EXPECT_EQ(dst->GetPixel(2, 5), 0u) << memoryOnly;
  }
  // Into a surface from another device context, and Draw onto one.
  DIBPtr a(TDIB::CreateSize(4, 4, 32, false));
  Fill(a.get(), 0xFF102030);
  DIBPtr b(TDIB::CreateSize(4, 4, 32, false));
  Fill(b.get(), 0);
  ASSERT_TRUE(BitBlt(b->GetDC(), 1, 1, 2, 2, a->GetDC(), 0, 0, SRCCOPY));
  EXPECT_EQ(b->GetPixel(1, 1), 0xFF102030u);
  EXPECT_EQ(b->GetPixel(0, 0), 0u);
  DIBPtr m(TDIB::CreateSize(2, 2, 32, true));
  Fill(m.get(), 0xFF445566);
  // The target rectangle is 2 x 2, the size of m, and starts past pixel (1, 1), which must keep
  // the value from the BitBlt.
  m->Draw(b->GetDC(), RECT{2, 2, 4, 4});
  EXPECT_EQ(b->GetPixel(3, 3), 0xFF445566u);
  EXPECT_EQ(b->GetPixel(1, 1), 0xFF102030u);
}

TEST(DIBCopies, DrawAlphaToModes) {
  DIBPtr src(TDIB::CreateSize(4, 1, 32, true));
  DIBPtr dst(TDIB::CreateSize(4, 1, 32, true));
  Fill(src.get(), 0x00FF0000);  // alpha 0: a cross-fade ignores it
  Fill(dst.get(), 0xFF00FF10);
  // A negative strength selects the cross-fade, here 128/256 of each side. Every channel is mixed,
  // alpha too: 0xFF and 0 give 0x7F, and blue 0x10 and 0 give 0x08.
  src->DrawAlphaTo(dst.get(), 0, 0, RECT{0, 0, 4, 1}, -128);
  EXPECT_EQ(dst->GetPixel(3, 0), 0x7F7F7F08u);
  // The first draw changed the destination, so it is refilled to start the second mode from the
  // same colour.
  Fill(dst.get(), 0xFF00FF10);
  src->DrawAlphaTo(dst.get(), 0, 0, RECT{0, 0, 4, 1}, 256);  // premultiplied over: alpha 0 adds its colour
  EXPECT_EQ(dst->GetPixel(0, 0), 0xFFFFFF10u);
}

// ---------------------------------------------------------------------------

struct ChangeCounter : TObject {
  int Count = 0;
  void Hit(TObject*) { ++Count; }
};

TEST(DIBSharing, AssignSharesAndMakeUniqueSeparates) {
  DIBPtr a(TDIB::CreateSize(4, 4, 32, true));
  Fill(a.get(), 0x11111111);
  a->PPI = 144;
  DIBPtr b(TDIB::Create());
  // The counter comes from TObject::Make and is given back through Free, hence the deleter in
  // place of plain delete.
  std::unique_ptr<ChangeCounter, void (*)(ChangeCounter*)> counter(TObject::Make<ChangeCounter>(),
                                                                   [](ChangeCounter* c) { c->Free(); });
  b->OnChange = TNotifyEvent::Bind<&ChangeCounter::Hit>(counter.get());
  b->Assign(a.get());
  EXPECT_EQ(b->Image, a->Image);
  // Assign copies no pixels: both surfaces now point to one image that counts its users.
  EXPECT_EQ(a->Image->RefCount(), 2);
  EXPECT_EQ(b->PPI, 144);
  EXPECT_EQ(counter->Count, 1);
  b->Assign(b.get());
  EXPECT_EQ(counter->Count, 2) << "assigning itself only fires the change event";
  EXPECT_EQ(b->Image, a->Image);

  b->SetPixel(0, 0, 0x22222222);
  EXPECT_EQ(a->GetPixel(0, 0), 0x22222222u) << "pixel writes go into the shared image";
  // b gets a copy of the pixels in an image of its own and gives up its share, which takes a's
  // count back to 1. Without this call, writes to b keep showing in a.
  b->MakeUnique(true);
  EXPECT_NE(b->Image, a->Image);
  EXPECT_EQ(a->Image->RefCount(), 1);
  EXPECT_EQ(b->GetPixel(3, 3), 0x11111111u);
  b->SetPixel(1, 1, 0x33333333);
  EXPECT_EQ(a->GetPixel(1, 1), 0x11111111u);

  // Switching between GDI-backed and memory-only storage in either direction has to carry the
  // pixels over; only the device context appears or goes.
  b->MakeGDIBacked();
  EXPECT_NE(b->GetDC(), nullptr);
  EXPECT_EQ(b->GetPixel(1, 1), 0x33333333u);
  b->MakeMemoryOnly();
  EXPECT_EQ(b->GetDC(), nullptr);
  EXPECT_EQ(b->GetPixel(1, 1), 0x33333333u);
  // Locals are destroyed in reverse order, so the counter goes before b. Clearing the event keeps
  // b from holding a handler bound to a dead object.
  b->OnChange = nullptr;
}

TEST(DIBSharing, BitCountConversionKeepsPixels) {
  // The pixels start with alpha 0. Going through 24 bits loses that byte, and the way back sets
  // 0xFF, so the final value is At(2, 1) with its full alpha.
  DIBPtr d(TDIB::CreateSize(3, 2, 32, true));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) d->SetPixel(x, y, At(x, y) & 0x00FFFFFF);
  d->SetBitCount(24);
  EXPECT_EQ(d->BitCount, 24);
  EXPECT_EQ(d->BytesPerPixel, 3);
  EXPECT_EQ(d->GetPixel(2, 1), At(2, 1) & 0xFFFFFF);
  d->SetBitCount(32);
  EXPECT_EQ(d->GetPixel(2, 1), At(2, 1));
}

// ---------------------------------------------------------------------------
// The renderer attachment, observed through recording renderers put in place
// of the library's factory. Each one made stays alive (Release only marks
// it), so that its calls can still be read after its surface is gone.

std::vector<std::unique_ptr<zt::test::TVectorRecorder>> gRecorders;
// The vector owns the recorder and the surface gets a plain pointer. Each recorder is allocated
// separately, so the pointer stays valid when the vector grows.
IVectorRenderer* RecordingFactory(void*) {
  return gRecorders.emplace_back(std::make_unique<zt::test::TVectorRecorder>()).get();
}

class RendererAttachment : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved = AggCreateInstance;
    FSavedPPI = DIBTruePPI;
    AggCreateInstance = &RecordingFactory;
    gRecorders.clear();
  }
  // Runs after the test body's locals are gone, so no surface still holds a renderer when the
  // recorders are destroyed.
  void TearDown() override {
    AggCreateInstance = FSaved;
    DIBTruePPI = FSavedPPI;
    gRecorders.clear();
  }
  // The calls the newest renderer received since the last Forget.
  static std::vector<std::string> Calls() {
    return gRecorders.empty() ? std::vector<std::string>{} : gRecorders.back()->Texts();
  }
  static void Forget() {
    if (!gRecorders.empty()) gRecorders.back()->Clear();
  }
  TAggCreateInstance FSaved = nullptr;
  int FSavedPPI = 96;
};

TEST_F(RendererAttachment, CreatedOnFirstUseAndKeptInStep) {
  DIBTruePPI = 192;
  DIBPtr d(TDIB::CreateSize(20, 10, 32, true));
  d->OffsetOrigin(3, 2, DIBClip_Renderer);
  EXPECT_TRUE(gRecorders.empty()) << "no renderer before first use";
  ASSERT_NE(d->GetRenderer(), nullptr);
  // The renderer is made after the origin moved, so it first receives the whole current state. The
  // stride is 20 x 4 = 80, the clip box is in buffer pixels, and the origin arrives as a
  // translation.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetDetailScale(1.5)", "AttachBuffer(1,20,10,80)",
                                               "SetClipBox(0,0,20,10)", "ResetTransform()", "Translate(3,2)"}));
  Forget();
  d->IntersectClipRect(RECT{0, 0, 5, 5}, DIBClip_Renderer);
  d->SetClipRect(RECT{1, 1, 2, 2}, 2);  // without bit 0 the renderer is not told
  d->OffsetOrigin(1, 1, DIBClip_Renderer);
  // The fixed point (4, 5) plus the origin (4, 3) is buffer point (8, 8). It is moved to zero,
  // scaled by 2 and 3, then moved back with the extra shift (1, 0), giving Translate(9, 8).
  d->RendererScaleAt(4, 5, 2, 3, 1, 0);
  // The clip {0, 0, 5, 5} at origin (3, 2) becomes the box 3,2,8,7. Moving the origin afterwards
  // sends only a new transform, because the clip still covers the same buffer pixels.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetClipBox(3,2,8,7)", "ResetTransform()", "Translate(4,3)",
                                               "Translate(-8,-8)", "Scale(2,3)", "Translate(9,8)"}));
  Forget();
  d->SetSize(7, 3, 32);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"AttachBuffer(1,7,3,28)", "SetClipBox(0,0,7,3)"}))
      << "a new image re-attaches and resets the clip (in buffer pixels)";
  Forget();
  d->SetSize(7, 3, 24);
  EXPECT_EQ(Calls().front(), "AttachBuffer(0,0,0,0)") << "the renderer draws 32-bit pixels only";
  Forget();
  // Freeing the surface releases its renderer. The recorder itself lives on in gRecorders, so the
  // call can still be read.
  d.reset();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Release()"}));
  // One renderer served the surface through both image changes.
  EXPECT_EQ(gRecorders.size(), 1u);
}

TEST_F(RendererAttachment, DetailScaleOnlyAboveNinetySixAndNoFactory) {
  DIBTruePPI = 144;  // 144 x 2/3 = 96: not above
  {
    DIBPtr d(TDIB::CreateSize(2, 2, 32, true));
    d->GetRenderer();
    // The detail scale would come before the buffer, so AttachBuffer as the first call shows that
    // none was set.
    EXPECT_EQ(Calls().front(), "AttachBuffer(1,2,2,8)");
  }
  AggCreateInstance = nullptr;
  DIBPtr d(TDIB::CreateSize(2, 2, 32, true));
  EXPECT_EQ(d->GetRenderer(), nullptr);
  d->RendererRotateAt(0, 0, 1, 0, 0);  // no renderer: nothing to do, nothing breaks
  d->OffsetOrigin(1, 1, DIBClip_Renderer);
  // Clipping still works without a renderer: at origin (1, 1) this rectangle is the last pixel of
  // the 2 x 2 buffer, so the clip is not empty.
  EXPECT_TRUE(d->IntersectClipRect(RECT{0, 0, 1, 1}, DIBClip_Renderer));
}

// Uses no fixture, so the factory is the library's own and real pixels are drawn.
TEST(RendererLibrary, FillsPixelsOfTheSurface) {
  if (!AggCreateInstance) GTEST_SKIP() << "the library has no renderer factory";
  DIBPtr d(TDIB::CreateSize(16, 16, 32, true));
  Fill(d.get(), 0);
  d->OffsetOrigin(4, 4, DIBClip_Renderer);
  IVectorRenderer* r = d->GetRenderer();
  ASSERT_NE(r, nullptr);
  r->SetFillColor(0xFF0000FF);  // opaque red, 0xAABBGGRR
  r->NoStroke();
  r->Rectangle(0, 0, 4, 4);  // origin-relative: buffer 4..8
  // The renderer takes colours with red in the low byte, while the surface keeps red above green
  // and blue, so 0xFF0000FF reads back as 0xFFFF0000.
  EXPECT_EQ(d->GetPixel(1, 1), 0xFFFF0000u);
  // Origin-relative (-2, -2) and (6, 6) are buffer (2, 2) and (10, 10), on either side of the
  // square. A missing or doubled origin offset would colour one of them.
  EXPECT_EQ(d->GetPixel(-2, -2), 0u);
  EXPECT_EQ(d->GetPixel(6, 6), 0u);
}

}  // namespace
