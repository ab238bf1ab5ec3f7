// What the control base carries for the GUI library: the canvas, the paint
// opacity, the touch event and styles, the extra mouse buttons and the
// opacity and outside rectangles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi_test_support.h"
#include "support/geometry.h"
#include "vcl/canvas.h"
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "win/gdi.h"
#include "win/paint.h"
#include "win/windowing.h"

namespace {

// Checks the parts of a control that painting and input rely on, with the forms library started
// before each test and shut down after it. Small subclasses override virtual methods to change a
// rectangle or to record calls and destruction. The canvas tests bind a canvas to a bitmap's DC or
// to a control, draw, and read the pixels back. Controls and canvases are released with Free, and
// a canvas leaves a DC it was given alive.
class VclControlBase : public ::testing::Test {
 protected:
  void SetUp() override { InitForms(); }
  void TearDown() override { DoneForms(); }
};

// Paints a glow one pixel around itself: its outside rectangle is larger.
class Glowing : public TControl {
 public:
  VCL_CREATE(Glowing)
  explicit Glowing(TComponent* AOwner) : TControl(AOwner) {}
  // Right and bottom are exclusive, so one more pixel on each side of a 10 by 8 control gives
  // -1,-1,11,9.
  void GetRect_Outside(RECT& Rect) override { Rect = RECT{-1, -1, Width() + 1, Height() + 1}; }
};

TEST_F(VclControlBase, OpacityAndOutsideRectanglesFollowStyleAndAlpha) {
  // Pins the numeric bit of each style, so a change in the order of the enumeration shows up here.
  EXPECT_EQ(TControlStyle{csTouch}.Bits(), 1u << 24);
  EXPECT_EQ(TControlStyle{csQuickTransparent}.Bits(), 1u << 25);

  TControl* c = TControl::Create(nullptr);
  c->SetBounds(5, 6, 40, 30);
  // The control counts as opaque only with csOpaque set and an alpha of at least 256; otherwise
  // the rectangle is empty. It is in the control's own coordinates, so the position 5,6 does not
  // appear in it.
  const struct {
    bool Opaque;
    int Alpha;
    RECT Want;
  } cases[] = {
      {true, 256, {0, 0, 40, 30}}, {true, 300, {0, 0, 40, 30}}, {true, 255, {0, 0, 0, 0}},
      {true, 0, {0, 0, 0, 0}},     {false, 256, {0, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    if (k.Opaque)
      c->ControlStyle().Include(csOpaque);
    else
      c->ControlStyle().Exclude(csOpaque);
    c->FPaintAlpha = k.Alpha;
    // Starts with values no case expects, so a call that left the rectangle untouched would fail
    // even where an empty one is wanted.
    RECT r{9, 9, 9, 9};
    c->GetRect_Opacity(r);
    EXPECT_EQ(r, k.Want) << k.Opaque << " " << k.Alpha;
  }
  RECT outside{};
  c->GetRect_Outside(outside);
  EXPECT_EQ(outside, (RECT{0, 0, 40, 30}));
  c->Free();

  // The base clip follows an overridden outside rectangle.
  Glowing* g = Glowing::Create(nullptr);
  g->SetBounds(0, 0, 10, 8);
  // The region belongs to the caller, who deletes it below.
  HRGN clip = g->GetRgn_BaseClip();
  ASSERT_NE(clip, nullptr);
  RECT box{};
  EXPECT_EQ(GetRgnBox(clip, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{-1, -1, 11, 9}));
  DeleteObject(clip);
  g->Free();
}

// Receives touch events and keeps their senders, so a test can check both how often the event
// fired and for which control.
class Touched : public TObject {
 public:
  std::vector<TObject*> Senders;
  void OnTouch(TObject* Sender) { Senders.push_back(Sender); }
};

// A canvas that tells when it is freed.
class ProbeCanvas : public TControlCanvas {
 public:
  explicit ProbeCanvas(bool* Freed) : FFreed(Freed) {}
  // Writes through the caller's pointer, so the flag must outlive the canvas.
  ~ProbeCanvas() override { *FFreed = true; }

 private:
  bool* FFreed;
};

TEST_F(VclControlBase, EveryControlStartsOpaqueAndOwnsItsCanvas) {
  TForm* form = TForm::Create(nullptr);
  TWinControl* win = TWinControl::Create(form);
  TControl* plain = TControl::Create(form);
  // The casts give the list one element type, so a form, a windowed and a windowless control go
  // through the same checks.
  for (TControl* c : {static_cast<TControl*>(form), static_cast<TControl*>(win), plain}) {
    EXPECT_EQ(c->FPaintAlpha, 256);
    EXPECT_EQ(c->FCanvas, nullptr);
  }

  Touched sink;
  // The event keeps the address of sink, which therefore has to live as long as the event can
  // fire.
  plain->OnTouch = TNotifyEvent::Bind<&Touched::OnTouch>(&sink);
  plain->DoTouch();
  ASSERT_EQ(sink.Senders.size(), 1u);
  EXPECT_EQ(sink.Senders[0], plain);

  bool freed = false;
  plain->FCanvas = new ProbeCanvas(&freed);
  // The control goes before the form that owns it, so freeing the form afterwards must not reach
  // it again.
  plain->Free();
  EXPECT_TRUE(freed) << "the control frees its canvas";
  form->Free();
}

TEST_F(VclControlBase, CanvasIsBoundToADcAndFreesOnlyItsOwnObjects) {
  zt::test::DibDC surface(20, 20);
  surface.Fill(0);
  TCanvas* canvas = TCanvas::Create();
  EXPECT_EQ(canvas->Handle(), nullptr) << "a plain canvas makes no DC";
  canvas->SetHandle(surface.DC());
  EXPECT_EQ(canvas->ClipRect(), (RECT{0, 0, 20, 20}));
  canvas->Brush().SetColor(0x0000FF);  // red
  canvas->FillRect(RECT{2, 2, 5, 5});
  // A colour has red in its low byte, while a bitmap pixel has it in the high one of three:
  // 0x0000FF is read back as 0xFF0000.
  EXPECT_EQ(surface.At(3, 3) & 0xFFFFFF, 0xFF0000u);
  // The fill excludes its right and bottom edges, so it covers 2 to 4 and leaves 5,5 black.
  EXPECT_EQ(surface.At(5, 5) & 0xFFFFFF, 0u);

  // Objects the canvas selected leave the DC before they are deleted.
  HBRUSH brush = canvas->Brush().Handle();
  HPEN pen = canvas->Pen().Handle();
  // GDI does not properly delete a brush or pen that is still selected into a DC, so the canvas
  // has to take both out first.
  SelectObject(surface.DC(), brush);
  SelectObject(surface.DC(), pen);
  canvas->FreeUnusedResources();
  EXPECT_FALSE(canvas->Brush().HandleAllocated());
  EXPECT_FALSE(canvas->Pen().HandleAllocated());
  EXPECT_NE(GetCurrentObject(surface.DC(), OBJ_BRUSH), brush);
  EXPECT_NE(GetCurrentObject(surface.DC(), OBJ_PEN), pen);
  canvas->FillRect(RECT{6, 6, 8, 8});  // the brush comes back on demand
  EXPECT_EQ(surface.At(6, 6) & 0xFFFFFF, 0xFF0000u);

  // Unbinding leaves the caller's DC alive.
  canvas->SetHandle(nullptr);
  EXPECT_FALSE(canvas->HandleAllocated());
  canvas->Free();
  RECT box{};
  // GetClipBox reports ERROR for a DC that no longer exists, which makes it a cheap test that this
  // one does.
  EXPECT_NE(GetClipBox(surface.DC(), &box), ERROR);
}

TEST_F(VclControlBase, CanvasDrawsTextInItsFontOverWhatIsThere) {
  zt::test::DibDC surface(60, 30);
  surface.Fill(0xFFFFFF);
  TCanvas* canvas = TCanvas::Create();
  EXPECT_EQ(canvas->TextHeight(u"M"), 0) << "nothing to measure on";
  canvas->SetHandle(surface.DC());
  canvas->Font().SetName(u"Microsoft Sans Serif");
  // A negative height sets the character height without the internal leading, so the measured line
  // is at least 11 pixels high.
  canvas->Font().SetHeight(-11);
  canvas->Font().SetColor(0x0000FF);  // red
  const int h = canvas->TextHeight(u"M");
  EXPECT_GE(h, 11);
  EXPECT_LT(h, 20);
  EXPECT_GT(canvas->TextWidth(u"MM"), canvas->TextWidth(u"M"));
  canvas->TextOut(2, 2, u"MMMM");
  int red = 0, other = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      const std::uint32_t c = surface.At(x, y) & 0xFFFFFF;
      if (c == 0xFF0000u)
        ++red;
      else if (c != 0xFFFFFFu && ((c >> 16) & 0xFF) < 0xF0)
        ++other;
      if (c != 0xFFFFFFu) {
        // Ink may start no higher or further left than the given origin, and must stay within the
        // measured height.
        EXPECT_TRUE(x >= 2 && y >= 2 && y < 2 + h) << x << "," << y;
      }
    }
  EXPECT_GT(red, 4) << "the font's colour, no background filled";
  EXPECT_EQ(other, 0) << "only shades of red over white";
  canvas->SetHandle(nullptr);
  canvas->Free();
}

TEST_F(VclControlBase, ControlCanvasOfAWindowlessControlDrawsAtItsPlaceInTheParentsWindow) {
  TForm* form = TForm::Create(nullptr);
  // Without a frame the client area starts at the window's corner, so the captured image can be
  // read in client coordinates.
  form->SetBorderStyle(bsNone);
  form->SetBounds(30, 30, 100, 80);
  form->SetColor(clWhite);
  TControl* child = TControl::Create(form);
  child->SetBounds(10, 20, 30, 15);
  child->SetParent(form);
  form->Show();
  // Paints the form's white background now, so that no pending paint covers what the canvas draws.
  form->Update();

  auto* canvas = TControlCanvas::Create();
  canvas->SetControl(child);
  ASSERT_NE(canvas->Handle(), nullptr);
  EXPECT_EQ(canvas->ClipRect(), (RECT{0, 0, 30, 15}));
  canvas->Brush().SetColor(0x00FF00);
  canvas->FillRect(RECT{-50, -50, 200, 200});  // clipped to the control
  zt::platform::WindowImage img;
  ASSERT_TRUE(zt::platform::CaptureWindowPixels(form->Handle(), img));
  // The child covers 10 to 39 across and 20 to 34 down. These points are its first and last
  // pixels, and the two after them lie just outside.
  EXPECT_EQ(img.At(10, 20) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(img.At(39, 34) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(img.At(9, 20) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(img.At(40, 35) & 0xFFFFFF, 0xFFFFFFu);

  // A bound DC replaces the one made for the control; unbinding makes a new one on demand.
  zt::test::DibDC surface(4, 4);
  canvas->SetHandle(surface.DC());
  EXPECT_EQ(canvas->Handle(), surface.DC());
  canvas->SetHandle(nullptr);
  EXPECT_NE(canvas->Handle(), nullptr);
  EXPECT_NE(canvas->Handle(), surface.DC());
  canvas->Free();
  form->Free();
}

// Logs what the extra mouse buttons do, in order.
class XButtonProbe : public TWinControl {
 public:
  VCL_CREATE(XButtonProbe)
  explicit XButtonProbe(TComponent* AOwner) : TWinControl(AOwner) {}
  std::vector<std::string> Log;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    Log.push_back("down " + std::to_string(Button) + " " + std::to_string(Shift.Bits()) + " " + std::to_string(X) +
                  "," + std::to_string(Y));
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, int, int) override {
    Log.push_back("up " + std::to_string(Button) + " " + std::to_string(Shift.Bits()));
  }
  void DefaultHandler(TMessage& Message) override {
    // The down, up and double-click messages have consecutive numbers, so the range covers exactly
    // these three. Logging before the inherited call puts the entry ahead of any mouse method.
    if (Message.Msg >= WM_XBUTTONDOWN && Message.Msg <= WM_XBUTTONDBLCLK) Log.push_back("default");
    TWinControl::DefaultHandler(Message);
  }
};

TEST_F(VclControlBase, ExtraButtonsComeFromTheHighWordAfterTheDefaultHandling) {
  XButtonProbe* c = XButtonProbe::Create(nullptr);
  const WPARAM keys = MK_SHIFT | MK_XBUTTON1;  // the key flags do not reach the shift state
  // The high word picks the button: XBUTTON1 is logged as 3 and XBUTTON2 as 4. A double click
  // arrives as a press with bit 64, ssDouble, in the shift state. The values 3 and 0 name no
  // single button, so only the default handling runs.
  const struct {
    UINT Msg;
    WORD Which;
    std::vector<std::string> Want;
  } cases[] = {
      {WM_XBUTTONDOWN, XBUTTON1, {"default", "down 3 0 7,9"}},
      {WM_XBUTTONDOWN, XBUTTON2, {"default", "down 4 0 7,9"}},
      {WM_XBUTTONDBLCLK, XBUTTON1, {"default", "down 3 64 7,9"}},
      {WM_XBUTTONUP, XBUTTON2, {"default", "up 4 0"}},
      {WM_XBUTTONDOWN, 3, {"default"}},
      {WM_XBUTTONUP, 0, {"default"}},
  };
  for (const auto& k : cases) {
    c->Log.clear();
    // Perform hands the message straight to the control, so this works without a parent or a
    // window.
    c->Perform(k.Msg, MAKEWPARAM(static_cast<WORD>(keys), k.Which), MAKELPARAM(7, 9));
    EXPECT_EQ(c->Log, k.Want) << k.Msg << " " << k.Which;
  }
  c->Free();
}

}  // namespace
