// Check boxes and the system buttons: the check box toggles and its value
// follows; the vector indicator's size and its off and on colours at the FX
// ends; each window command reaching its form through a click (close,
// maximize, captionize with either edge kept, minimize, modal OK, help, the
// system menu's double click) and the commands that do nothing on the wrong
// form.
#include "controls/check_boxes.h"

#include <gtest/gtest.h>

#include "controls_test_support.h"
#include "graphics/quick_font.h"
#include "gui/form_test_support.h"
#include "win/messages.h"

namespace {

using namespace zt::test;
using zt::testing::Button;

struct TCount {
  int N = 0;
  void Hit(TObject*) { ++N; }
};

class CheckBoxes : public ControlsTest {};

TEST_F(CheckBoxes, ACheckBoxTogglesAndItsValueFollows) {
  TColorCustom* root = MakeRoot(200, 100, 120, 60);
  auto* c = Place(root, TQuickCheckBox::Create(root), 10, 10, 80, 16);
  EXPECT_EQ(c->Style(), FS_Plain);
  EXPECT_EQ(c->TextAlign(), ttaBitmapRight);
  for (bool expect : {true, false}) {
    zt::testing::Click(230, 118);
    zt::testing::PumpMessages();
    EXPECT_EQ(c->Checked(), expect);
    EXPECT_EQ(c->Value(), expect ? 1 : 0);
  }
  root->Free();
}

TEST_F(CheckBoxes, TheIndicatorFollowsTheFontAndHeightAndBlendsOffToOn) {
  TColorCustom* root = MakeRoot(0, 0, 120, 60);
  // Painted before it: a frame that leaves an orange stroke in the renderer.
  auto* before = Place(root, TQuickBtn::Create(root), 80, 40, 30, 16);
  before->SetStyle(FS_Pad2Color);
  before->SetExtraColor(0x2A9AE0);
  auto* c = Place(root, TVectorCheckBox::Create(root), 10, 10, 60, 11);
  c->QuickFont()->SetName("P_Normal");
  c->UpdateCheckSize();
  const int odd = c->QuickFont()->GetOddHeight(1);
  EXPECT_EQ(c->GlyphWidth(), std::min(11, std::max(2, odd)));
  c->SetHeight(24);
  c->SetCheckSize(14);
  EXPECT_EQ(c->GlyphHeight(), 14);
  c->SetFXType(FX_Blend);
  // The middle of the indicator: off colour (grey, 0x41..0x4B) at level 0,
  // the on colour (red 0xE8, blue 0x28) at full.
  RECT g{};
  c->GetGlyphRect(TQFBox{0, 0, 60, 24}, g);
  const int x = 10 + (g.left + g.right) / 2, y = 10 + (g.top + g.bottom) / 2 + 2;
  TDIB* d = Composed(root, 120, 60);
  const std::uint32_t off = PixelAt(d, x, y);
  EXPECT_LT(std::abs(Channel(off, 2) - Channel(off, 0)), 24) << std::hex << off;
  // Off, the whole indicator is grey: no stroke of an earlier paint.
  for (int px = 10 + g.left; px < 10 + g.right; ++px) {
    const std::uint32_t p = PixelAt(d, px, y - 2);
    EXPECT_LT(std::abs(Channel(p, 2) - Channel(p, 0)), 24) << px << " " << std::hex << p;
  }
  d->Free();
  c->SetDownImmediate(true);
  ASSERT_EQ(c->FXLevel(), FXLevelFull);
  d = Composed(root, 120, 60);
  const std::uint32_t on = PixelAt(d, x, y);
  d->Free();
  EXPECT_GT(Channel(on, 2) - Channel(on, 0), 60) << std::hex << on;
  root->Free();
}

class SysButtons : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    zt::platform::ResetWindowingState();
    zt::testing::ClearPendingInput();
  }
  // A framed custom-frame form at (100, 100) with one system button.
  TSysBtn* MakeButton(TSysCommand Command, TCustomForm** Form = nullptr, bool CustomFrame = true) {
    // The form before goes out of the way of the clicks.
    if (FLast) FLast->Hide();
    TCustomForm* f = nullptr;
    if (CustomFrame) {
      auto* wp = Make<TCustomWPForm>(100, 100, 308, 208);
      wp->SetWindowBorder(RECT{4, 4, 4, 4});
      wp->SetBounds(100, 100, 308, 208);
      wp->SetMinMax(RECT{150, 100, 8192, 8192});  // a caption lower than the least height
      wp->SetCaptionSize(POINT{150, 20});
      f = wp;
    } else {
      f = Make<TForm>(100, 100, 300, 200);
    }
    f->Show();
    auto* b = TSysBtn::Create(f);
    b->SetParent(f);
    b->SetBounds(270, 0, 21, 21);
    b->SetSysCommand(Command);
    b->OnClick = TNotifyEvent::Bind<&TCount::Hit>(&FClicks);
    if (Form) *Form = f;
    FLast = f;
    Pump();
    return b;
  }
  static void ClickOn(TControl* C, Button B = Button::Left) {
    const POINT p = C->ClientToScreen(POINT{10, 10});
    zt::testing::Click(p.x, p.y, B);
    zt::testing::PumpMessages();
  }
  TCount FClicks;
  TCustomForm* FLast = nullptr;
};

TEST_F(SysButtons, CloseMaximizeAndCaptionizeReachTheirForm) {
  TCustomForm* f = nullptr;
  TSysBtn* close = MakeButton(TSysCommand::scClose, &f);
  EXPECT_FALSE(close->StayDown());
  ClickOn(close);
  EXPECT_FALSE(f->Visible()) << "close closes";
  EXPECT_EQ(FClicks.N, 1);

  TSysBtn* max = MakeButton(TSysCommand::scMaximize, &f);
  auto* wp = dynamic_cast<TCustomWPForm*>(f);
  ClickOn(max);
  EXPECT_TRUE(wp->Maximized());
  ClickOn(max);
  EXPECT_FALSE(wp->Maximized()) << "maximize toggles";
  EXPECT_EQ(f->BoundsRect(), (RECT{100, 100, 408, 308}));

  TSysBtn* cap = MakeButton(TSysCommand::scCaptionize, &f);
  wp = dynamic_cast<TCustomWPForm*>(f);
  ClickOn(cap);
  EXPECT_TRUE(wp->Captionized()) << "shrinks to the caption";
  EXPECT_EQ(f->BoundsRect().right, 408) << "a left click keeps the right edge";
  EXPECT_EQ(f->Height(), 28);
  const int clicks = FClicks.N;
  const int left = f->Left();
  cap->SetLeft(10);  // the button stays under the cursor after the collapse
  ClickOn(cap, Button::Right);
  EXPECT_FALSE(wp->Captionized());
  EXPECT_EQ(f->Left(), left) << "a right click keeps the left edge";
  EXPECT_EQ(FClicks.N, clicks) << "and does not click";
}

TEST_F(SysButtons, EscapeReachesTheCloseButtonsAcceleratorAndClosesTheForm) {
  TCustomForm* f = nullptr;
  TSysBtn* close = MakeButton(TSysCommand::scClose, &f);
  close->SetAccelKey(27);
  f->SetFocus();
  zt::testing::TypeChar(27);
  Application->ProcessMessages();
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(FClicks.N, 1);
}

TEST_F(SysButtons, MinimizeModalOkHelpAndTheSystemMenu) {
  TCount minimized;
  Application->OnMinimize = TNotifyEvent::Bind<&TCount::Hit>(&minimized);
  TForm* appWindow = Make<TForm>(0, 0, 10, 10);  // stands for the application's window
  Application->SetHandle(appWindow->Handle());
  TCustomForm* f = nullptr;
  TSysBtn* min = MakeButton(TSysCommand::scMinimize, &f);
  ClickOn(min);
  EXPECT_EQ(minimized.N, 1) << "a form owned by the application minimizes it";
  TSysBtn* other = TSysBtn::Create(min);  // owned by a button, not a form
  other->SetSysCommand(TSysCommand::scMinimize);
  other->ExecuteSysCommand();
  EXPECT_EQ(minimized.N, 1);
  Application->OnMinimize = TNotifyEvent{};
  Application->SetHandle(nullptr);

  TSysBtn* ok = MakeButton(TSysCommand::scModalOk, &f);
  ok->ExecuteSysCommand();
  EXPECT_EQ(f->ModalResult(), 1);

  TSysBtn* help = MakeButton(TSysCommand::scHelp, &f);
  help->ExecuteSysCommand();
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, f->Handle(), WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
  EXPECT_EQ(m.wParam, SC_CONTEXTHELP_COMMAND);

  // A maximize on a plain form does nothing.
  TSysBtn* plainMax = MakeButton(TSysCommand::scMaximize, &f, false);
  ClickOn(plainMax);
  EXPECT_EQ(f->WindowState(), wsNormal);

  // The system menu button closes its form on a double click only.
  TSysBtn* menu = MakeButton(TSysCommand::scSystemMenu, &f);
  ClickOn(menu);
  EXPECT_TRUE(f->Visible());
  const POINT p = menu->ClientToScreen(POINT{10, 10});
  zt::testing::Click(p.x, p.y);
  zt::testing::Click(p.x, p.y);
  zt::testing::PumpMessages();
  EXPECT_FALSE(f->Visible());
}

}  // namespace
