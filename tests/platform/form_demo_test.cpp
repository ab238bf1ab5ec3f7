// A form built from an embedded definition, shown on the headless display
// and driven by injected input: the layout, the bound handlers, the focus
// and the pixels the controls paint, with a screenshot left in the build
// folder (form_demo.png beside the test program).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fresh_platform.h"
#include "support/test_support.h"
#include "vcl/controls.h"
#include "vcl/form_loader.h"
#include "vcl/forms.h"
#include "vcl/typinfo.h"
#include "win/clock.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/sysparams.h"
#include "win/testing_input.h"
#include "win/windowing.h"

#if __has_include("TestFormDefinitions.h")
#include "TestFormDefinitions.h"
#define ZT_HAVE_TEST_FORM_DEFINITIONS 1
#endif

namespace {

using zt::test::U8;

constexpr COLORREF kFrame = RGB(255, 255, 255);

// A focusable tile that paints itself: its colour, and a two-pixel white
// frame while it has the focus or the left button is down on it.
class TFdTile : public TWinControl {
 public:
  VCL_CREATE(TFdTile)
  explicit TFdTile(TComponent* AOwner) : TWinControl(AOwner) {}
  int Paints = 0;

  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) Invalidate();
    TWinControl::WndProc(Message);
  }

 protected:
  void PaintWindow(HDC DC) override {
    ++Paints;
    RECT r = ClientRect();
    HBRUSH fill = CreateSolidBrush(ColorToRGB(Color()));
    FillRect(DC, &r, fill);
    DeleteObject(fill);
    if (Focused() || ControlState().Contains(csLButtonDown)) {
      HBRUSH frame = CreateSolidBrush(kFrame);
      FrameRect(DC, &r, frame);
      RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      FrameRect(DC, &inner, frame);
      DeleteObject(frame);
    }
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    if (Button == mbLeft) {
      ControlState().Include(csLButtonDown);
      SetFocus();
      Invalidate();
    }
    TWinControl::MouseDown(Button, Shift, X, Y);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    if (Button == mbLeft) {
      ControlState().Exclude(csLButtonDown);
      Invalidate();
    }
    TWinControl::MouseUp(Button, Shift, X, Y);
  }
};

// The form of the definition, with the handlers it binds by name.
class TFdDemoForm : public TForm {
 public:
  VCL_CREATE(TFdDemoForm)
  explicit TFdDemoForm(TComponent* AOwner) : TForm(AOwner) {}
  TWinControl* Panel = nullptr;
  TFdTile* LeftTile = nullptr;
  TFdTile* RightTile = nullptr;
  std::vector<std::string> Log;

  void TileClick(TObject* Sender) { Log.push_back("click " + U8(dynamic_cast<TComponent*>(Sender)->Name())); }
  void TileKeyDown(TObject* Sender, WORD& Key, TShiftState) {
    Log.push_back("key " + std::to_string(Key) + " on " + U8(dynamic_cast<TComponent*>(Sender)->Name()));
    if (Key == VK_RIGHT) {
      RightTile->SetFocus();
      Key = 0;
    }
  }
  void TileKeyPress(TObject* Sender, WCHAR& Key) {
    Log.push_back(std::string("char ") + static_cast<char>(Key) + " on " +
                  U8(dynamic_cast<TComponent*>(Sender)->Name()));
  }
};

void RegisterDemoClasses() {
  RegisterStandardClasses();
  RegisterClassInfo<TFdTile, TWinControl>("TFdTile");
  RegisterClassInfo<TFdDemoForm, TForm>("TFdDemoForm")
      .Method<&TFdDemoForm::TileClick>("TileClick")
      .Method<&TFdDemoForm::TileKeyDown>("TileKeyDown")
      .Method<&TFdDemoForm::TileKeyPress>("TileKeyPress")
      .Field<&TFdDemoForm::Panel>("Panel")
      .Field<&TFdDemoForm::LeftTile>("LeftTile")
      .Field<&TFdDemoForm::RightTile>("RightTile");
}

class FormDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    zt::test::StartFreshPlatform();
    InitForms();
    RegisterDemoClasses();
  }
  void TearDown() override {
    zt::testing::PumpMessages();
    DoneForms();
    zt::test::EndFreshPlatform();
  }

  // Runs the application's message step until the queue is empty.
  static void Settle() { Application->ProcessMessages(); }

  // The screen point of a control's client point.
  static POINT At(TControl* C, int X, int Y) { return C->ClientToScreen(POINT{X, Y}); }

  // The colour (0x00RRGGBB) the form's window shows at a screen point.
  static std::uint32_t PixelAt(HWND Form, POINT Screen) {
    zt::platform::WindowImage img;
    if (!zt::platform::CaptureWindowPixels(Form, img)) return 0xFFFFFFFFu;
    RECT wr{};
    GetWindowRect(Form, &wr);
    return img.At(Screen.x - wr.left, Screen.y - wr.top) & 0x00FFFFFFu;
  }
};

#ifdef ZT_HAVE_TEST_FORM_DEFINITIONS

TEST_F(FormDemo, LoadedFormShowsRespondsToInputAndRepaints) {
  RegisterFormDefinitions(TestFormDefinitions);
  TFdDemoForm* form = TFdDemoForm::Create(nullptr);
  TFormLoadResult r = LoadFormDefinition(form, "FdDemo");
  ASSERT_TRUE(r.Ok()) << r.Message();
  ASSERT_NE(form->Panel, nullptr);
  ASSERT_NE(form->LeftTile, nullptr);
  ASSERT_NE(form->RightTile, nullptr);

  form->Show();
  Settle();
  HWND wnd = form->Handle();
  ASSERT_NE(wnd, nullptr);
  ASSERT_TRUE(form->LeftTile->HandleAllocated());

  // The layout: the panel fills the client area inside the frame, the tiles
  // sit inside its padding, the right one after its left margin.
  RECT client{};
  GetClientRect(wnd, &client);
  EXPECT_EQ(form->Panel->Width(), client.right);
  EXPECT_EQ(form->Panel->Height(), client.bottom);
  const RECT lb = form->LeftTile->BoundsRect();
  const RECT rb = form->RightTile->BoundsRect();
  EXPECT_EQ(lb.left, 10);
  EXPECT_EQ(lb.top, 12);
  EXPECT_EQ(lb.right, 80);
  EXPECT_EQ(lb.bottom, client.bottom - 12);
  EXPECT_EQ(rb.left, 88);
  EXPECT_EQ(rb.right, client.right - 10);
  // The VCL's coordinates and the platform's agree.
  POINT p{0, 0};
  MapWindowPoints(form->RightTile->Handle(), nullptr, &p, 1);
  EXPECT_EQ(p.x, At(form->RightTile, 0, 0).x);
  EXPECT_EQ(p.y, At(form->RightTile, 0, 0).y);

  // The first paint: panel colour in the padding, each tile its own colour,
  // no frame anywhere.
  const POINT padding = At(form->Panel, 4, 4);
  const POINT leftMid = At(form->LeftTile, 35, 30);
  const POINT leftEdge = At(form->LeftTile, 0, 0);
  const POINT rightMid = At(form->RightTile, 40, 30);
  const POINT rightEdge = At(form->RightTile, 1, 1);
  EXPECT_EQ(PixelAt(wnd, padding), 0x204080u);
  EXPECT_EQ(PixelAt(wnd, leftMid), 0xFF0000u);
  EXPECT_EQ(PixelAt(wnd, leftEdge), 0xFF0000u);
  EXPECT_EQ(PixelAt(wnd, rightMid), 0x00C000u);
  EXPECT_EQ(PixelAt(wnd, rightEdge), 0x00C000u);
  EXPECT_EQ(FocusedControl(), form) << "the activated form holds the focus until a control takes it";

  // A click on the left tile: its OnClick (bound by name) runs, it takes the
  // focus and paints its frame.
  zt::testing::Click(leftMid.x, leftMid.y);
  Settle();
  EXPECT_EQ(form->Log, (std::vector<std::string>{"click LeftTile"}));
  EXPECT_TRUE(form->LeftTile->Focused());
  EXPECT_EQ(GetFocus(), form->LeftTile->Handle());
  EXPECT_EQ(form->ActiveControl(), form->LeftTile);
  EXPECT_EQ(GetCaptureControl(), nullptr) << "the release ended the capture";
  EXPECT_EQ(PixelAt(wnd, leftEdge), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(wnd, leftMid), 0xFF0000u);

  // Keys go to the focused tile: the right arrow moves the focus on, and the
  // frame with it; a character reaches the newly focused tile.
  form->Log.clear();
  zt::testing::KeyDown(VK_RIGHT);
  zt::testing::KeyUp(VK_RIGHT);
  zt::testing::TypeChar(u'x');
  Settle();
  EXPECT_EQ(form->Log,
            (std::vector<std::string>{"key " + std::to_string(VK_RIGHT) + " on LeftTile", "char x on RightTile"}));
  EXPECT_TRUE(form->RightTile->Focused());
  EXPECT_FALSE(form->LeftTile->Focused());
  EXPECT_EQ(form->ActiveControl(), form->RightTile);
  EXPECT_EQ(PixelAt(wnd, leftEdge), 0xFF0000u);
  EXPECT_EQ(PixelAt(wnd, rightEdge), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(wnd, rightMid), 0x00C000u);

  // While the button is held on the left tile it shows pressed (and keeps
  // the capture); the click comes on release. (Later than the double-click
  // time after the first click: the window class gives double clicks.)
  form->Log.clear();
  zt::platform::Clock::AdvanceMs(GetDoubleClickTime() + 1);
  zt::testing::MoveMouse(leftMid.x, leftMid.y);
  zt::testing::PressButton(zt::testing::Button::Left);
  Settle();
  EXPECT_EQ(GetCaptureControl(), form->LeftTile);
  EXPECT_EQ(GetCapture(), form->LeftTile->Handle());
  EXPECT_TRUE(form->Log.empty());
  zt::testing::ReleaseButton(zt::testing::Button::Left);
  Settle();
  EXPECT_EQ(form->Log, (std::vector<std::string>{"click LeftTile"}));
  EXPECT_EQ(GetCapture(), nullptr);

  const std::filesystem::path png = zt::test::BinDir() / "form_demo.png";
  EXPECT_TRUE(zt::testing::SaveWindowPng(wnd, png.string()));
  EXPECT_TRUE(std::filesystem::exists(png));
  form->Free();
  UnregisterFormDefinitions(TestFormDefinitions);
}

#endif

}  // namespace
