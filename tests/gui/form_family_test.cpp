// The form family and the wallpaper: child forms and the focus, the modal
// cancel by a non-client right press, the host-embedded form inside a
// window of the host, the nine-slice tiling, the frame painters and the
// panel that moves its child forms with its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "form_test_support.h"
#include "gui/form_family.h"
#include "gui/wallpaper.h"
#include "runtime/helpers.h"
#include "win/kernel.h"

namespace {

using namespace zt::test;
using zt::testing::Button;

// ---------------------------------------------------------------------------
// Child forms and the focus

class FormFamilyTest : public FormTest {
 protected:
  // A shown, borderless top-level form to hold child forms.
  TForm* Holder() {
    TForm* f = Make<TForm>(100, 100, 600, 400);
    f->SetBorderStyle(bsNone);
    f->Show();
    return f;
  }
};

TEST_F(FormFamilyTest, AChildFormTakesTheFocusWhenShownOrActivatedAndHandsItOnWhenHidden) {
  TForm* holder = Holder();
  auto* a = Make<TUnpaintedWPForm>(10, 10, 200, 150, holder);
  auto* b = Make<TUnpaintedWPForm>(250, 10, 200, 150, holder);
  a->Show();
  EXPECT_EQ(GetFocus(), a->Handle());
  EXPECT_EQ(holder->ActiveControl(), a) << "the holder's active control";
  b->Show();
  EXPECT_EQ(GetFocus(), b->Handle());
  EXPECT_EQ(holder->ActiveControl(), b);
  // Hidden, it hands the focus to the topmost other visible window.
  b->Hide();
  EXPECT_EQ(GetFocus(), a->Handle());
  // Activated by the mouse while inactive, it takes the focus.
  b->Show();
  ASSERT_FALSE(a->Active());
  EXPECT_EQ(a->Perform(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(holder->Handle()), HTCLIENT), 0);
  EXPECT_EQ(GetFocus(), a->Handle());
  // One without the child-focus flag leaves the focus where it is.
  auto* c = Make<TUnpaintedWPForm>(10, 200, 200, 150, holder);
  c->SetFlags(c->QuickFlags() | QF_NoChildFocus);
  c->Show();
  EXPECT_EQ(GetFocus(), a->Handle());
}

TEST_F(FormFamilyTest, AnActiveChildFormKeepsItsControlsOutOfTheTabOrder) {
  TForm* holder = Holder();
  auto* child = Make<TUnpaintedWPForm>(10, 10, 200, 150, holder);
  auto* inner = TWinControl::Create(child);
  inner->SetParent(child);
  inner->SetBounds(10, 10, 50, 20);
  inner->SetTabStop(true);
  auto* beside = TWinControl::Create(holder);
  beside->SetParent(holder);
  beside->SetBounds(300, 10, 50, 20);
  beside->SetTabStop(true);
  auto contains = [](const std::vector<TWinControl*>& L, TWinControl* C) {
    return std::find(L.begin(), L.end(), C) != L.end();
  };
  std::vector<TWinControl*> list;
  holder->GetTabOrderList(list);
  EXPECT_TRUE(contains(list, inner));
  child->Show();
  ASSERT_EQ(Screen->ActiveControl(), child);
  list.clear();
  holder->GetTabOrderList(list);
  EXPECT_TRUE(contains(list, child));
  EXPECT_TRUE(contains(list, beside));
  EXPECT_FALSE(contains(list, inner)) << "the active child form's controls stay out";
}

// ---------------------------------------------------------------------------
// The modal cancel

// A raw window of the thread with a sizing frame, as a tool window would be.
HWND MakeFramedWindow(int X, int Y, int W, int H) {
  static const char16_t* kClass = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"ZtFramedTestWindow";
    RegisterClassW(&wc);
    return u"ZtFramedTestWindow";
  }();
  return CreateWindowExW(0, kClass, u"tool", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, X, Y, W, H, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// What the modal loop's idle steps do and saw.
struct ModalScript {
  std::vector<POINT> RightClicks;  // screen points, one per step
  std::size_t Next = 0;
  std::vector<TModalResult> Seen;  // the form's result before each click
  std::vector<bool> HookSeen;
  TCustomForm* Form = nullptr;
};
ModalScript* g_script = nullptr;

bool ModalStep() {
  ModalScript& s = *g_script;
  s.Seen.push_back(s.Form->ModalResult());
  s.HookSeen.push_back(ModalCancelHookInstalled());
  if (s.Next < s.RightClicks.size()) {
    const POINT p = s.RightClicks[s.Next++];
    zt::testing::Click(p.x, p.y, Button::Right);
    return true;
  }
  // Nothing cancelled the form: end the loop rather than wait.
  s.Form->SetModalResult(mrAbort);
  return true;
}

class ModalCancelTest : public FormFamilyTest {
 protected:
  void TearDown() override {
    zt::testing::SetIdleStep(nullptr);
    g_script = nullptr;
    FormFamilyTest::TearDown();
  }
  TUnpaintedWPForm* Dialog() {
    auto* f = Make<TUnpaintedWPForm>(300, 200, 300, 200);
    f->SetWindowBorder(RECT{6, 6, 6, 6});
    f->SetBounds(300, 200, 300, 200);
    return f;
  }
  TModalResult RunModal(TCustomForm* Form, std::vector<POINT> Clicks) {
    FScript = ModalScript{};
    FScript.Form = Form;
    FScript.RightClicks = std::move(Clicks);
    g_script = &FScript;
    zt::testing::SetIdleStep(&ModalStep);
    const TModalResult r = Form->ShowModal();
    zt::testing::SetIdleStep(nullptr);
    return r;
  }
  ModalScript FScript;
};

TEST_F(ModalCancelTest, ANonClientRightPressOnTheModalFormCancelsItAndTheHookGoesWithIt) {
  HWND tool = MakeFramedWindow(1000, 200, 200, 150);
  TUnpaintedWPForm* dialog = Dialog();
  // First the frame of another window of the thread, then the dialog's own
  // frame (its top band).
  const TModalResult r = RunModal(dialog, {POINT{1100, 201}, POINT{450, 202}});
  EXPECT_EQ(r, mrCancel);
  ASSERT_GE(FScript.Seen.size(), 2u);
  EXPECT_TRUE(FScript.HookSeen[0]) << "installed while the modal form is active";
  EXPECT_EQ(FScript.Seen[1], mrNone) << "another window's frame leaves the form alone";
  EXPECT_FALSE(ModalCancelHookInstalled()) << "gone once the form closed";

  // Without a modal loop nothing is cancelled.
  dialog->SetModalResult(mrNone);
  dialog->Show();
  zt::testing::Click(450, 202, Button::Right);
  Pump();
  EXPECT_EQ(dialog->ModalResult(), mrNone);
  EXPECT_FALSE(ModalCancelHookInstalled());
  DestroyWindow(tool);
}

TEST_F(ModalCancelTest, TheHookIsInstalledOnceAndNeverOutlivesTheActivationOrTheForm) {
  TUnpaintedWPForm* dialog = Dialog();
  dialog->Show();
  Application->ModalStarted();
  // Activated twice at the first modal level: one hook.
  dialog->Perform(CM_ACTIVATE, 0, 0);
  dialog->Perform(CM_ACTIVATE, 0, 0);
  EXPECT_EQ(ModalCancelHookForm(), dialog);
  dialog->Perform(CM_DEACTIVATE, 0, 0);
  EXPECT_FALSE(ModalCancelHookInstalled());
  zt::testing::Click(450, 202, Button::Right);
  Pump();
  EXPECT_EQ(dialog->ModalResult(), mrNone) << "no second hook was left behind";

  // Deactivated while a nested modal loop runs: the hook goes all the same.
  dialog->Perform(CM_ACTIVATE, 0, 0);
  Application->ModalStarted();
  dialog->Perform(CM_DEACTIVATE, 0, 0);
  EXPECT_FALSE(ModalCancelHookInstalled());
  Application->ModalFinished();

  // Freed while active: the hook goes with the form.
  dialog->Perform(CM_ACTIVATE, 0, 0);
  ASSERT_TRUE(ModalCancelHookInstalled());
  FForms.erase(std::find(FForms.begin(), FForms.end(), dialog));
  dialog->Free();
  EXPECT_FALSE(ModalCancelHookInstalled());
  Application->ModalFinished();
}

// ---------------------------------------------------------------------------
// The host-embedded form

// The host's window: records what reaches it.
std::vector<UINT> g_hostMessages;
LRESULT HostProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_KEYDOWN || Msg == WM_MOUSEWHEEL) g_hostMessages.push_back(Msg);
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

HWND MakeHostWindow() {
  static const char16_t* kClass = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"ZtHostTestWindow";
    RegisterClassW(&wc);
    return u"ZtHostTestWindow";
  }();
  return CreateWindowExW(0, kClass, u"host", WS_POPUP | WS_VISIBLE, 200, 100, 640, 480, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// A windowed control that takes reflected keys it is told to.
class TKeyTaker : public TWinControl {
 public:
  explicit TKeyTaker(TComponent* AOwner) : TWinControl(AOwner) {}
  VCL_CREATE(TKeyTaker)
  void WndProc(TMessage& Message) override {
    if (Message.Msg == CN_KEYDOWN) {
      ++Seen;
      Message.Result = Takes ? 1 : 0;
      return;
    }
    TWinControl::WndProc(Message);
  }
  bool Takes = true;
  int Seen = 0;
};

class HostedFormTest : public FormFamilyTest {
 protected:
  void SetUp() override {
    FormFamilyTest::SetUp();
    g_hostMessages.clear();
    FHost = MakeHostWindow();
  }
  void TearDown() override {
    FormFamilyTest::TearDown();
    DestroyWindow(FHost);
  }
  HWND FHost = nullptr;

 public:
  void KeyDownOf(TObject*, WORD& Key, TShiftState) { FFormKeys.push_back(Key); }
  std::vector<WORD> FFormKeys;
};

TEST_F(HostedFormTest, TheHostEmbeddedFormHandsKeysAndTheWheelToTheHostWindow) {
  auto* form = TPluginSupportForm::Create(Application);
  FForms.push_back(form);
  form->SetParentWindow(FHost);
  form->SetBounds(0, 0, 400, 300);
  form->OnKeyDown = TKeyEvent::Bind<&HostedFormTest::KeyDownOf>(this);
  form->Show();
  EXPECT_EQ(form->BorderStyle(), bsNone);
  EXPECT_FALSE(form->Scaled());
  EXPECT_FALSE(form->ScreenSnap());
  EXPECT_GE(form->MinMax().right, 8192);
  // The host places it: nothing is held back.
  form->SetBounds(-900, -700, 400, 300);
  EXPECT_EQ(form->Left(), -900);
  form->SetBounds(0, 0, 400, 300);

  // Without an active control the focus stays with the host, and so its keys.
  form->SetFocus();
  EXPECT_EQ(GetFocus(), FHost);
  zt::testing::KeyDown('A');
  zt::testing::KeyUp('A');
  Pump();
  EXPECT_EQ(std::count(g_hostMessages.begin(), g_hostMessages.end(), WM_KEYDOWN), 1);

  // A wheel the form does not take goes on to the host.
  auto* edit = TKeyTaker::Create(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 100, 20);
  edit->SetFocus();
  ASSERT_EQ(GetFocus(), edit->Handle());
  zt::testing::MoveMouse(200 + 300, 100 + 200);
  zt::testing::Wheel(120);
  Pump();
  EXPECT_EQ(std::count(g_hostMessages.begin(), g_hostMessages.end(), WM_MOUSEWHEEL), 1);

  // A reflected key the focused control takes never reaches the form.
  EXPECT_EQ(form->Perform(CN_KEYDOWN, 'B', 0), 1);
  EXPECT_EQ(edit->Seen, 1);
  EXPECT_TRUE(FFormKeys.empty());
  edit->Takes = false;
  form->Perform(CN_KEYDOWN, 'C', 0);
  EXPECT_EQ(FFormKeys, (std::vector<WORD>{'C'}));
}

TEST_F(HostedFormTest, APanelFormHandsItsKeysToItsParentWindow) {
  auto* panel = TWPControlForm::Create(nullptr);
  panel->SetParentWindow(FHost);
  panel->SetBounds(0, 0, 200, 100);
  panel->HandleNeeded();
  panel->SetTabStop(true);
  ::SetFocus(panel->Handle());
  zt::testing::KeyDown('Q');
  Pump();
  EXPECT_EQ(std::count(g_hostMessages.begin(), g_hostMessages.end(), WM_KEYDOWN), 1);
  panel->Free();
}

// ---------------------------------------------------------------------------
// The nine-slice tiling

TEST(WallpaperSpans, TheMarginsKeepTheirSizeAndTheCentreRepeats) {
  struct Case {
    const char* What;
    int Size, Bitmap, Near, Far, Offset, Limit;
    bool NonNegative;
    std::vector<std::vector<int>> Spans;  // source, target, length
  };
  const Case cases[] = {
      {"wider than the picture",
       250,
       100,
       10,
       10,
       0,
       1000,
       false,
       {{0, 0, 90}, {10, 90, 80}, {10, 170, 70}, {90, 240, 10}}},
      {"narrower than the picture", 60, 100, 10, 10, 0, 1000, false, {{0, 0, 50}, {90, 50, 10}}},
      {"continuing a frame 4 wide",
       250,
       100,
       10,
       10,
       4,
       1000,
       false,
       {{4, 0, 86}, {10, 86, 80}, {10, 166, 74}, {90, 240, 10}}},
      {"clipped at 100", 250, 100, 10, 10, 0, 100, false, {{0, 0, 90}, {10, 90, 80}}},
      {"a picture narrower than its margins", 250, 16, 10, 10, 0, 1000, false, {{0, 0, 6}, {6, 240, 10}}},
      {"a picture no wider than its margins", 250, 20, 10, 10, 0, 1000, false, {{0, 0, 10}, {10, 240, 10}}},
      {"a target narrower than the margin", 5, 100, 10, 10, 0, 1000, false, {{90, -5, 10}}},
      {"rows never start above the top", 5, 100, 10, 10, 0, 1000, true, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<int>> got;
    for (const TWallpaperSpan& s : WallpaperSpans(c.Size, c.Bitmap, c.Near, c.Far, c.Offset, c.Limit, c.NonNegative))
      got.push_back({s.Source, s.Target, s.Length});
    EXPECT_EQ(got, c.Spans) << c.What;
  }
}

// A picture whose pixel at (x, y) has red x and green y.
TDIBmp* CoordinatePicture(int W, int H) {
  TDIBmp* b = TDIBmp::CreateSize(W, H, 32);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      *reinterpret_cast<std::uint32_t*>(b->PixelAddr(x, y)) = 0xFF000000u | static_cast<std::uint32_t>(x) << 16 |
                                                              static_cast<std::uint32_t>(y) << 8;
  return b;
}

int SourceX(std::uint32_t Pixel) { return Channel(Pixel, 2); }
int SourceY(std::uint32_t Pixel) { return Channel(Pixel, 1); }

TEST_F(FormFamilyTest, APanelTilesItsPictureAndContinuesItsFrameInTheClientArea) {
  TDIBmp* picture = CoordinatePicture(100, 60);
  auto* panel = TWPControlForm::Create(nullptr);
  panel->SetBounds(0, 0, 258, 128);
  panel->SetWallPaper(picture);
  panel->SetBorder(RECT{10, 10, 10, 10});
  panel->SetWindowBorder(RECT{4, 24, 4, 4});
  panel->HandleNeeded();
  Pump();
  EXPECT_EQ(panel->ClientRect(), (RECT{0, 0, 250, 100})) << "4 in, 24 down";
  // The frame shows the picture from its own top-left.
  HDC wdc = GetWindowDC(panel->Handle());
  const COLORREF corner = GetPixel(wdc, 1, 2);
  ReleaseDC(panel->Handle(), wdc);
  EXPECT_EQ(GetRValue(corner), 1);
  EXPECT_EQ(GetGValue(corner), 2);
  // The client area continues it from (4, 24); the centre strip repeats.
  TDIB* shot = Composed(panel, 250, 100);
  struct Probe {
    int X, Y, SrcX, SrcY;
  };
  for (Probe p :
       {Probe{0, 0, 4, 24}, Probe{85, 5, 89, 29}, Probe{86, 5, 10, 29}, Probe{166, 5, 10, 29}, Probe{200, 5, 44, 29}})
    EXPECT_EQ(std::pair(SourceX(PixelAt(shot, p.X, p.Y)), SourceY(PixelAt(shot, p.X, p.Y))), std::pair(p.SrcX, p.SrcY))
        << p.X << "," << p.Y;
  shot->Free();
  panel->Free();
  picture->Free();
}

TEST_F(FormFamilyTest, APictureNarrowerThanItsMarginsIsPaintedAndThePaintEnds) {
  TDIBmp* picture = CoordinatePicture(16, 8);
  TWallpaperRec rec;
  rec.Bmp = picture;
  SetWallpaperBorder(rec, RECT{10, 6, 10, 6});
  TDIB* target = MakeSurface(250, 60, kBlack);
  DrawWallpaperDIB(rec, target, 250, 60, 256);
  EXPECT_EQ(SourceX(PixelAt(target, 3, 0)), 3);
  EXPECT_EQ(SourceX(PixelAt(target, 245, 0)), 11) << "the right margin at its place";
  EXPECT_EQ(PixelAt(target, 100, 30), kBlack) << "no centre strip to repeat";
  target->Free();
  picture->Free();

  // No picture: the owner's colour at the fill opacity.
  auto* owner = TWinControl::Create(nullptr);
  owner->SetColor(0x0000FF);  // red
  TWallpaperRec plain;
  plain.Owner = owner;
  TDIB* blue = MakeSurface(10, 10, kBlue);
  DrawWallpaperDIB(plain, blue, 10, 10, 128);
  EXPECT_NEAR(Channel(PixelAt(blue, 5, 5), 2), 128, 1);
  EXPECT_NEAR(Channel(PixelAt(blue, 5, 5), 0), 127, 1);
  DrawWallpaperDIB(plain, blue, 10, 10, 0);
  EXPECT_NEAR(Channel(PixelAt(blue, 5, 5), 2), 128, 1) << "below 1: nothing";
  blue->Free();
  owner->Free();
}

TEST_F(FormFamilyTest, TheClassicFrameIsABlackLineABevelAndTheBaseColour) {
  auto* form = Make<TWPForm>(100, 100, 200, 120);
  form->SetColor(0x808080);
  form->SetWindowBorder(RECT{4, 4, 4, 4});
  form->Show();
  Pump();
  TColorShades shades{};
  InitColorShades(shades, 0x808080, 86);
  HDC dc = GetWindowDC(form->Handle());
  const int w = form->Width(), h = form->Height();
  EXPECT_EQ(GetPixel(dc, 0, 0), 0x000000u);
  EXPECT_EQ(GetPixel(dc, w - 1, h - 1), 0x000000u);
  EXPECT_EQ(GetPixel(dc, 1, 1), shades.Light);
  EXPECT_EQ(GetPixel(dc, 1, h / 2), shades.Light);
  EXPECT_EQ(GetPixel(dc, w - 2, h / 2), shades.Dark);
  EXPECT_EQ(GetPixel(dc, w / 2, h - 2), shades.Dark);
  EXPECT_EQ(GetPixel(dc, 2, 2), 0x808080u);
  EXPECT_EQ(GetPixel(dc, w / 2, 3), 0x808080u);
  ReleaseDC(form->Handle(), dc);
}

TEST_F(FormFamilyTest, AResizedPanelTakesItsTouchingChildFormsAlong) {
  TColorCustom* root = MakeRoot(0, 0, 600, 500);
  auto* panel = Place(root, TWPControl::Create(root), 0, 0, 400, 300);
  panel->SetOptions(TWPControlOptions{wpSnapChildren});
  panel->HandleNeeded();
  auto child = [&](int X, int Y, int W, int H, bool Stretch) {
    auto* f = Make<TCustomWPForm>(X, Y, W, H, panel);
    f->SetScreenSnap(true);
    if (Stretch) f->SetOptions(f->Options() + wpSnapHResize);
    f->Show();
    return f;
  };
  TCustomWPForm* right = child(300, 50, 100, 50, false);
  TCustomWPForm* bottom = child(150, 250, 100, 50, false);
  TCustomWPForm* stretch = child(0, 120, 100, 50, true);
  TCustomWPForm* keep = child(0, 180, 100, 50, false);
  TCustomWPForm* fixed = child(0, 60, 100, 50, true);
  fixed->FreezeMinMax();
  panel->SetBounds(0, 0, 420, 320);
  EXPECT_EQ(right->BoundsRect(), (RECT{320, 50, 420, 100})) << "moves with the right edge";
  EXPECT_EQ(bottom->BoundsRect(), (RECT{150, 270, 250, 320})) << "moves with the bottom edge";
  EXPECT_EQ(stretch->BoundsRect(), (RECT{0, 120, 120, 170})) << "stretches from the left edge";
  EXPECT_EQ(keep->BoundsRect(), (RECT{0, 180, 100, 230})) << "no wpSnapHResize: stays";
  EXPECT_EQ(fixed->BoundsRect(), (RECT{0, 60, 100, 110})) << "not sizable: stays";
  FForms.clear();  // the panel frees its child forms
  root->Free();
}

}  // namespace
