// Glyph strips, image lists and the scratch pool: item geometry, drawing with
// premultiplied alpha against copying, the list's published item size and
// its picture in a form definition, and the pool's lending, reuse and
// release rules.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "com/stream.h"
#include "graphics/dib_files.h"
#include "graphics/dibmp.h"
#include "support/test_support.h"
#include "vcl/form_loader.h"
#include "vcl/forms.h"

namespace {

struct DIBDeleter {
  void operator()(TDIB* D) const { D->Free(); }
};
using DIBPtr = std::unique_ptr<TDIB, DIBDeleter>;
using StripPtr = std::unique_ptr<TDIBmp, DIBDeleter>;

TPixelARGB Px(const TDIB* D, int X, int Y) {
  TPixelARGB v = 0;
  std::memcpy(&v, D->PixelAddr(X, Y), D->BytesPerPixel);
  return D->BitCount == 24 ? v & 0xFFFFFF : v;
}

void Fill(TDIB* D, TPixelARGB P) {
  for (int y = 0; y < D->Height; ++y)
    for (int x = 0; x < D->Width; ++x) D->SetPixel(x, y, P);
}

bool SameRect(const RECT& A, const RECT& B) {
  return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}

TEST(DIBmpStrip, ItemGeometry) {
  StripPtr s(TDIBmp::CreateSize(96, 10, 32, true));
  struct Case {
    int JQCount, Index, Left, Width, Count;
  };
  // clang-format off
  const Case cases[] = {
      {3, 0, 0, 32, 3},   {3, 1, 32, 32, 3},  {3, 2, 64, 32, 3},  {-16, 0, 0, 16, 6},
      {-16, 5, 80, 16, 6}, {-16, -5, 5, 16, 6}, {3, -5, 5, 32, 3},  {1, 0, 0, 96, 1},
      {7, 1, 14, 14, 7},   // 96 / 7 = 13.7: items round up
      {0, 2, 0, 0, 0},     // a fixed width of 0 holds nothing (no division by zero)
  };
  // clang-format on
  for (const Case& c : cases) {
    s->SetJQCount(c.JQCount);
    RECT b, r;
    s->GetItemBounds(b, c.Index);
    s->GetItemRect(r, c.Index);
    EXPECT_EQ(b.left, c.Left) << c.JQCount << "/" << c.Index;
    EXPECT_EQ(b.right, c.Width) << c.JQCount << "/" << c.Index;
    EXPECT_EQ(b.bottom, 10);
    EXPECT_EQ(r.right, c.Left + c.Width);
    EXPECT_EQ(s->GetItemWidth(), c.Width);
    EXPECT_EQ(s->GetItemCount(), c.Count) << c.JQCount;
  }
}

TEST(DIBmpStrip, AssignCopiesLayoutAndShares) {
  StripPtr a(TDIBmp::CreateSize(40, 4, 32, true)), b(TDIBmp::Create());
  a->JQCount = -8;
  a->DrawMode = dmAlphaBlend;
  int changes = 0;
  struct Counter {
    int* N;
    void On(TObject*) { ++*N; }
  } counter{&changes};
  b->OnChange = TNotifyEvent::Bind<&Counter::On>(&counter);
  b->Assign(a.get());
  EXPECT_EQ(b->JQCount, -8);
  EXPECT_EQ(b->DrawMode, dmAlphaBlend);
  EXPECT_EQ(b->Image, a->Image);
  EXPECT_EQ(changes, 2);  // the count's setter, then the image
}

class DIBmpDraw : public ::testing::Test {
 protected:
  // A 2 x 1 strip of two 1 x 1 items: opaque red, half-transparent white
  // (premultiplied 0x80808080).
  void SetUp() override {
    Strip.reset(TDIBmp::CreateSize(2, 1, 32, true));
    Strip->JQCount = 2;
    Strip->SetPixel(0, 0, 0xFFFF0000u);
    Strip->SetPixel(1, 0, 0x80808080u);
    Dest.reset(TDIB::CreateSize(4, 2, 32, true));
    Fill(Dest.get(), 0xFF0000FFu);  // opaque blue
  }
  StripPtr Strip;
  DIBPtr Dest;
};

TEST_F(DIBmpDraw, AlphaBlendComposesAndNormalCopies) {
  Strip->DrawMode = dmAlphaBlend;
  Strip->DrawTo(Dest.get(), 1, 0, RECT{0, 0, 2, 1});
  EXPECT_EQ(Px(Dest.get(), 0, 0), 0xFF0000FFu);  // outside
  EXPECT_EQ(Px(Dest.get(), 1, 0), 0xFFFF0000u);  // opaque item
  const TPixelARGB half = Px(Dest.get(), 2, 0);  // 0x80 white over blue
  EXPECT_EQ(half >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 0x80, 1);
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 0x80 + 0x7F, 1);

  // A destination of another depth is drawn through its canvas.
  DIBPtr d24(TDIB::CreateSize(2, 1, 24, false));
  Fill(d24.get(), 0x0000FFu);
  Strip->DrawTo(d24.get(), 0, 0, RECT{0, 0, 2, 1});
  EXPECT_EQ(Px(d24.get(), 0, 0), 0xFF0000u);
  EXPECT_NEAR(static_cast<int>(Px(d24.get(), 1, 0) & 0xFF), 0x80 + 0x7F, 1);

  for (TDIBmpDrawMode mode : {dmNormal, dmTransparent, dmBlend}) {
    Fill(Dest.get(), 0xFF0000FFu);
    Strip->DrawMode = mode;
    Strip->DrawTo(Dest.get(), 0, 1, RECT{0, 0, 2, 1});
    EXPECT_EQ(Px(Dest.get(), 1, 1), 0x80808080u) << mode;  // copied as it is
  }
}

TEST_F(DIBmpDraw, ClipsToTheDestinationAndTheStrip) {
  Strip->DrawMode = dmAlphaBlend;
  Dest->SetClipRect(RECT{0, 0, 2, 2}, DIBClip_Surface);
  // The second item's rectangle runs past the strip (as a rounded-up last
  // item does) and past the clip: only (1, 0) may change.
  Strip->DrawTo(Dest.get(), 0, 0, RECT{1, 0, 3, 1});
  Strip->DrawTo(Dest.get(), 1, 0, RECT{0, 0, 3, 1});
  EXPECT_EQ(Px(Dest.get(), 0, 0) >> 16 & 0xFF, 0x80u);
  EXPECT_EQ(Px(Dest.get(), 1, 0), 0xFFFF0000u);
  EXPECT_EQ(Px(Dest.get(), 2, 0), 0xFF0000FFu);
  EXPECT_EQ(Px(Dest.get(), 3, 0), 0xFF0000FFu);
}

TEST(DIBmpList, PublishesTheItemSize) {
  TDIBmpList* list = TDIBmpList::Create(nullptr);
  StripPtr s(TDIBmp::CreateSize(60, 12, 32, true));
  s->JQCount = 4;
  list->SetGlyph(s.get());
  EXPECT_EQ(list->Glyph->Image, s->Image);
  EXPECT_EQ(list->DefaultWidth, 15);
  EXPECT_EQ(list->DefaultHeight, 12);
  list->Glyph->SetJQCount(-20);
  EXPECT_EQ(list->DefaultWidth, 20);
  list->Free();
}

// A form definition carries a glyph strip as the binary property "DIB" (the
// bytes of a BMP file); data that is no BMP fails the load with the
// surface's own message and builds nothing.
TEST(DIBmpList, AFormDefinitionCarriesItsPicture) {
  StripPtr picture(TDIBmp::CreateSize(4, 2, 32, true));
  for (int k = 0; k < 8; ++k) picture->SetPixel(k % 4, k / 4, 0xFF000000u | static_cast<TPixelARGB>(k * 0x111111));
  IStream* stream = SHCreateMemStream(nullptr, 0);
  picture->SaveToStream(stream);
  std::vector<BYTE> bmp;
  ASSERT_TRUE(SUCCEEDED(zt::platform::StreamBytes(stream, bmp)));
  stream->Release();
  std::string hex;
  for (std::size_t i = 0; i < bmp.size(); ++i) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[bmp[i] >> 4];
    hex += kDigits[bmp[i] & 15];
    if (i % 32 == 31) hex += "\n      ";
  }
  auto definition = [](const std::string& Data) {
    return "object Glyphs: TDataModule\n"
           "  object Strip: TDIBmpList\n"
           "    Glyph.JQCount = 2\n"
           "    Glyph.DrawMode = dmAlphaBlend\n"
           "    Glyph.DIB = {\n      " +
           Data +
           "\n    }\n"
           "  end\n"
           "end\n";
  };

  TDataModule* module = TDataModule::Create(nullptr);
  TFormLoadResult r = LoadFormDefinitionText(module, "Glyphs", definition(hex));
  ASSERT_TRUE(r.Ok()) << r.Message();
  auto* list = dynamic_cast<TDIBmpList*>(module->FindComponent(u"Strip"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Glyph->DrawMode, dmAlphaBlend);
  EXPECT_EQ(list->DefaultWidth, 2);
  EXPECT_EQ(list->DefaultHeight, 2);
  ASSERT_EQ(list->Glyph->BitCount, 32);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Px(list->Glyph, k % 4, k / 4), picture->GetPixel(k % 4, k / 4)) << k;
  module->Free();

  module = TDataModule::Create(nullptr);
  r = LoadFormDefinitionText(module, "Bad", definition("424d0000"));
  ASSERT_EQ(r.Errors.size(), 1u);
  EXPECT_EQ(r.Errors[0].ToString(), "Bad:5:17: setting the property failed: DIB is invalid");
  EXPECT_EQ(module->ComponentCount(), 0);
  module->Free();
}

TEST(DIBmpModule, RegistersTheStripForDibFiles) {
  ASSERT_TRUE(DIBmpPool_Init());
  ASSERT_TRUE(DIBmpPool_Init());  // a second start does nothing
  TGraphicFactory f = FindPictureFileFormat(u"DIB");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(PictureFileFormatDescription(u"dib"), u"Device Independent Bitmap");
  EXPECT_NE(FindPictureClipboardFormat(CF_DIB), nullptr);
  TDIB* g = f();
  EXPECT_NE(dynamic_cast<TDIBmp*>(g), nullptr);
  g->Free();
}

// ---------------------------------------------------------------------------
// Scratch pool

class ScratchPool : public ::testing::Test {
 protected:
  void SetUp() override { FreeScratchDIBs(); }
  void TearDown() override { FreeScratchDIBs(); }
};

TEST_F(ScratchPool, LendsAtLeastOnePixel) {
  TDIB* d = GetScratchDIB(0, 0, true);
  ASSERT_NE(d, nullptr);
  EXPECT_GE(d->Width, 1);
  EXPECT_EQ(d->BitCount, 32);
  EXPECT_TRUE(SameRect(d->ClipRect, RECT{0, 0, 1, 1}));
  ReleaseScratchDIB(d);
  EXPECT_EQ(d->ClipRect.left, INT_MAX);
  ReleaseScratchDIB(nullptr);
}

TEST_F(ScratchPool, ReusesAReleasedSurfaceAtItsLargerSize) {
  TDIB* a = GetScratchDIB(50, 40, false);
  TDIB* b = GetScratchDIB(10, 10, false);
  EXPECT_NE(a, b);
  a->SetPixel(49, 39, 0x11223344u);
  ReleaseScratchDIB(a);
  TDIB* c = GetScratchDIB(20, 30, false);
  EXPECT_EQ(c, a);
  EXPECT_EQ(c->Width, 50);
  EXPECT_EQ(c->Height, 40);
  EXPECT_TRUE(SameRect(c->ClipRect, RECT{0, 0, 20, 30}));
  EXPECT_EQ(Px(c, 49, 39), 0x11223344u);  // a GDI-backed loan keeps its pixels
  // A request larger than every free surface makes the free one grow.
  ReleaseScratchDIB(b);
  TDIB* d = GetScratchDIB(64, 8, false);
  EXPECT_EQ(d, b);
  EXPECT_EQ(d->Width, 64);
  EXPECT_NE(d->Bits, nullptr);
  EXPECT_EQ(ScratchDIBCount(), 2);
  // A loan that is never given back makes the pool grow.
  GetScratchDIB(1, 1, false);
  EXPECT_EQ(ScratchDIBCount(), 3);
  FreeScratchDIBs();
  EXPECT_EQ(ScratchDIBCount(), 0);
}

// Whatever the last user did to the origin, the blend mode or the clip, a loan
// starts at origin (0, 0), in the normal blend mode, with the clip of the
// requested size. The memory-only loan is exactly its size, so a write past
// it shows under AddressSanitizer.
TEST_F(ScratchPool, EveryLoanStartsCleanAndStaysInsideItsPixels) {
  for (bool memoryOnly : {true, false}) {
    SCOPED_TRACE(memoryOnly ? "memory-only" : "GDI-backed");
    FreeScratchDIBs();
    TDIB* a = GetScratchDIB(8, 6, memoryOnly);
    a->OffsetOrigin(4, 4, 3);
    a->SetBlendMode(1);
    a->SetClipRect(RECT{-4, -4, 40, 40}, 3);
    ReleaseScratchDIB(a);
    TDIB* b = GetScratchDIB(8, 6, memoryOnly);
    ASSERT_EQ(b, a);
    EXPECT_EQ(b->OriginX, 0);
    EXPECT_EQ(b->OriginY, 0);
    EXPECT_EQ(b->BlendMode, 0);
    EXPECT_TRUE(SameRect(b->ClipRect, RECT{0, 0, 8, 6}));
    EXPECT_EQ(b->Bits, b->ScanLine(0));
    EXPECT_EQ(b->PixelAddr(0, 0), static_cast<std::uint8_t*>(b->Image->BitsPtr));
    Fill(b, 0xFF000001u);
    b->FillRectAlpha(b->ClipRect, 0xFF102030u, 256);
    EXPECT_EQ(Px(b, 7, 5), 0xFF102030u) << "normal mode writes the colour, add mode would add";
    ReleaseScratchDIB(b);
  }
}

TEST_F(ScratchPool, MemoryOnlySurfacesFreeTheirPixelsAndStayWithTheirKind) {
  TDIB* m = GetScratchDIB(30, 30, true);
  EXPECT_TRUE(m->Image->MemoryOnly);
  ReleaseScratchDIB(m);
  EXPECT_EQ(m->Bits, nullptr);
  // Not lent to a caller that needs a device context.
  TDIB* g = GetScratchDIB(5, 5, false);
  EXPECT_NE(g, m);
  EXPECT_FALSE(g->Image->MemoryOnly);
  // Lent again, with pixels made anew at the requested size.
  TDIB* again = GetScratchDIB(8, 6, true);
  EXPECT_EQ(again, m);
  ASSERT_NE(again->Bits, nullptr);
  EXPECT_EQ(again->Width, 8);
  again->SetPixel(7, 5, 0xFFFFFFFFu);
  // A GDI-backed free surface is taken by a memory-only request too.
  ReleaseScratchDIB(g);
  EXPECT_EQ(GetScratchDIB(2, 2, true), g);
}

TEST_F(ScratchPool, ReleasingASharedLoanKeepsTheOtherSurfacesPixels) {
  TDIB* m = GetScratchDIB(4, 4, true);
  m->SetPixel(3, 3, 0xCAFEBABEu);
  DIBPtr keeper(TDIB::Create());
  keeper->Assign(m);
  ReleaseScratchDIB(m);
  ASSERT_NE(keeper->Bits, nullptr);
  EXPECT_EQ(Px(keeper.get(), 3, 3), 0xCAFEBABEu);
  TDIB* again = GetScratchDIB(4, 4, true);
  EXPECT_EQ(again, m);
  again->SetPixel(3, 3, 0);
  EXPECT_EQ(Px(keeper.get(), 3, 3), 0xCAFEBABEu);  // a private image now
}

}  // namespace
