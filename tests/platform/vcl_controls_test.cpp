// Controls, forms, the application and the screen of the component library.
#include <gtest/gtest.h>

#include <vector>

#include "vcl/controls.h"
#include "vcl/forms.h"
#include "win/clock.h"
#include "win/gdi.h"
#include "win/messages.h"
#include "win/paint.h"
#include "win/sysparams.h"
#include "win/testing_input.h"
#include "win/windowing.h"

namespace {

// Records the messages its WndProc sees; sets *Freed when it goes.
template <typename Base>
class Recorder : public Base {
 public:
  explicit Recorder(TComponent* AOwner, bool* Freed = nullptr) : Base(AOwner), FFreed(Freed) {}
  ~Recorder() override {
    if (FFreed) *FFreed = true;
  }
  static Recorder* Create(TComponent* AOwner, bool* Freed = nullptr) { return TObject::Make<Recorder>(AOwner, Freed); }
  void WndProc(TMessage& Message) override {
    Messages.push_back(Message.Msg);
    if (Message.Msg == WM_USER + 1) {
      Message.Result = 42;
      return;
    }
    Base::WndProc(Message);
  }
  std::vector<UINT> Messages;

 private:
  bool* FFreed;
};

using ControlRecorder = Recorder<TControl>;
using WinRecorder = Recorder<TWinControl>;

bool Saw(const std::vector<UINT>& Log, UINT Msg) {
  for (UINT m : Log)
    if (m == Msg) return true;
  return false;
}

class VclControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { InitForms(); }
  void TearDown() override { DoneForms(); }
};

TEST_F(VclControlsTest, ShiftStateBitsAreFixed) {
  // Messages and tables carry the state as a number.
  EXPECT_EQ((TShiftState{ssShift, ssCtrl}.Bits()), 0x5u);
  EXPECT_EQ((TShiftState{ssDouble, ssTouch}.Bits()), 0xC0u);
  EXPECT_TRUE(TShiftState::FromBits(0x100).Contains(ssPen));
  TShiftState s = TShiftState{ssLeft} + ssAlt - ssLeft;
  EXPECT_EQ(s, TShiftState{ssAlt});
  EXPECT_EQ(static_cast<int>(mbX1), 3);
  EXPECT_EQ(static_cast<int>(mbX2), 4);
}

TEST_F(VclControlsTest, ClientCoordinatesFollowTheParentChain) {
  TForm* form = TForm::Create(nullptr);
  form->SetBounds(100, 50, 400, 300);
  TWinControl* panel = TWinControl::Create(form);
  panel->SetParent(form);
  panel->SetBounds(10, 20, 200, 100);
  TControl* inner = TControl::Create(form);
  inner->SetParent(panel);
  inner->SetBounds(5, 6, 10, 10);

  // The form's client area starts inside its frame (caption and borders),
  // where the platform puts it once the window exists.
  const POINT fo = form->ClientOrigin();
  EXPECT_GT(fo.x, 100);
  EXPECT_GT(fo.y, 50);
  EXPECT_EQ(form->ClientWidth(), 400 - 2 * (fo.x - 100));
  POINT s = inner->ClientToScreen(POINT{1, 2});
  EXPECT_EQ(s.x, fo.x + 16);
  EXPECT_EQ(s.y, fo.y + 28);
  POINT c = panel->ScreenToClient(s);
  EXPECT_EQ(c.x, 6);
  EXPECT_EQ(c.y, 8);
  form->HandleNeeded();
  POINT platformOrigin{0, 0};
  MapWindowPoints(form->Handle(), nullptr, &platformOrigin, 1);
  EXPECT_EQ(form->ClientOrigin().x, platformOrigin.x);
  EXPECT_EQ(form->ClientOrigin().y, platformOrigin.y);
  EXPECT_EQ(inner->ClientToScreen(POINT{1, 2}).x, s.x);
  // Negative sizes are clamped, positions are not.
  inner->SetBounds(-3, -4, -10, 5);
  EXPECT_EQ(inner->Width(), 0);
  EXPECT_EQ(inner->ClientToScreen(POINT{0, 0}).x, fo.x + 7);
  form->Free();
}

TEST_F(VclControlsTest, WindowIsMadeOnDemandAndRoutesToWndProc) {
  TForm* form = TForm::Create(nullptr);
  WinRecorder* child = WinRecorder::Create(form);
  child->SetParent(form);
  EXPECT_FALSE(child->HandleAllocated());
  EXPECT_EQ(child->Perform(WM_USER + 1), 42);  // no window needed
  EXPECT_FALSE(child->HandleAllocated());

  HWND h = child->Handle();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(form->HandleAllocated());  // the parent's window came first
  EXPECT_EQ(TWinControl::FromHandle(h), child);
  EXPECT_TRUE(Saw(child->Messages, WM_NCCREATE));
  EXPECT_TRUE(Saw(child->Messages, WM_CREATE));
  EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), 42);
  // What WndProc passes on reaches the window's default procedure.
  EXPECT_EQ(SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"abc")), TRUE);
  EXPECT_EQ(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0), 3);

  // Destroying the parent's window takes the child's with it.
  form->DestroyHandle();
  EXPECT_FALSE(child->HandleAllocated());
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(TWinControl::FromHandle(h), nullptr);
  EXPECT_TRUE(Saw(child->Messages, WM_NCDESTROY));
  EXPECT_NE(child->Handle(), nullptr);  // made again on demand
  form->Free();
}

TEST_F(VclControlsTest, ParentFreesItsChildrenAndFreedChildLeavesItsParent) {
  bool childFreed = false, otherFreed = false;
  TForm* form = TForm::Create(nullptr);
  // Parented to the form but owned by nobody: the form still frees it.
  WinRecorder* child = WinRecorder::Create(nullptr, &childFreed);
  child->SetParent(form);
  HWND h = child->Handle();
  ControlRecorder* other = ControlRecorder::Create(nullptr, &otherFreed);
  other->SetParent(form);
  ASSERT_EQ(form->ControlCount(), 2);
  other->Free();
  EXPECT_TRUE(otherFreed);
  EXPECT_EQ(form->ControlCount(), 1);
  form->Free();
  EXPECT_TRUE(childFreed);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(VclControlsTest, ParentCannotBecomeItsOwnDescendant) {
  TWinControl* a = TWinControl::Create(nullptr);
  TWinControl* b = TWinControl::Create(nullptr);
  b->SetParent(a);
  a->SetParent(b);
  EXPECT_EQ(a->Parent(), nullptr);
  a->SetParent(a);
  EXPECT_EQ(a->Parent(), nullptr);
  b->SetParent(nullptr);
  EXPECT_EQ(a->ControlCount(), 0);
  b->Free();
  a->Free();
}

TEST_F(VclControlsTest, MessageBoxIsRecordedAndAnsweredWithItsDefaultButton) {
  Application->SetQuietMessageBoxes(true);
  Application->ClearMessageBoxes();
  struct Case {
    int Flags, Want;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
  };
  for (const Case& c : cases) EXPECT_EQ(Application->MessageBox(u"text", u"caption", c.Flags), c.Want) << c.Flags;
  Application->SetNextMessageBoxResult(IDNO);
  EXPECT_EQ(Application->MessageBox(u"Save?", u"Question", MB_YESNO), IDNO);
  EXPECT_EQ(Application->MessageBox(u"Save?", u"Question", MB_YESNO), IDYES);  // only once

  const auto& log = Application->MessageBoxes();
  ASSERT_EQ(log.size(), std::size(cases) + 2);
  EXPECT_EQ(log.back().Text, u"Save?");
  EXPECT_EQ(log.back().Caption, u"Question");
  EXPECT_EQ(log.back().Flags, MB_YESNO);
}

TEST_F(VclControlsTest, ScreenFontsAreSortedAndFoundWithoutCase) {
  Screen->SetFonts({u"Tahoma", u"arial", u"Segoe UI"});
  ASSERT_EQ(Screen->Fonts().size(), 3u);
  EXPECT_EQ(Screen->Fonts()[0], u"arial");
  EXPECT_EQ(Screen->Fonts()[1], u"Segoe UI");
  EXPECT_EQ(Screen->IndexOfFont(u"SEGOE UI"), 1);
  EXPECT_EQ(Screen->IndexOfFont(u"Segoe"), -1);

  zt::platform::SetScreenSize(1024, 768);
  EXPECT_EQ(Screen->Width(), 1024);
  EXPECT_EQ(Screen->WorkAreaRect().bottom, 728);
  zt::platform::ResetSystemParameters();
}

TEST(VclFormsLifetime, InitAndDoneAreCounted) {
  ASSERT_EQ(Application, nullptr);
  InitForms();
  TApplication* app = Application;
  InitForms();
  EXPECT_EQ(Application, app);
  DoneForms();
  EXPECT_EQ(Application, app);
  DoneForms();
  EXPECT_EQ(Application, nullptr);
  EXPECT_EQ(Screen, nullptr);
  DoneForms();  // unmatched: nothing
  EXPECT_EQ(Application, nullptr);
}

// A windowless control that fills more than its rectangle with its colour
// (the clip must keep it inside) and leaves a brush selected (the DC must
// come back to the parent unchanged).
class PaintProbe : public TControl {
 public:
  VCL_CREATE(PaintProbe)
  explicit PaintProbe(TComponent* AOwner) : TControl(AOwner) {}
  int Paints = 0;
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_PAINT && Message.WParam != 0) {
      ++Paints;
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      HBRUSH b = CreateSolidBrush(ColorToRGB(Color()));
      RECT r{-5, -5, Width() + 5, Height() + 5};
      FillRect(dc, &r, b);
      SelectObject(dc, b);
      return;
    }
    TControl::Dispatch(Message);
  }
};

TEST_F(VclControlsTest, WindowlessChildrenPaintInTheirOwnCoordinatesClippedToTheirRectangles) {
  TForm* form = TForm::Create(nullptr);
  form->SetBounds(40, 40, 200, 150);
  form->SetColor(clWhite);
  auto* a = PaintProbe::Create(form);
  a->SetBounds(10, 10, 30, 20);
  a->SetColor(0x0000FF);  // red
  a->SetParent(form);
  auto* b = PaintProbe::Create(form);
  b->SetBounds(60, 10, 30, 20);
  b->SetColor(0x00FF00);  // green
  b->SetParent(form);
  form->Show();
  form->Update();
  ASSERT_EQ(a->Paints, 1);
  ASSERT_EQ(b->Paints, 1);

  auto pixel = [&](int X, int Y) {
    zt::platform::WindowImage img;
    EXPECT_TRUE(zt::platform::CaptureWindowPixels(form->Handle(), img));
    RECT wr{};
    GetWindowRect(form->Handle(), &wr);
    POINT s = form->ClientToScreen(POINT{X, Y});
    return img.At(s.x - wr.left, s.y - wr.top) & 0xFFFFFFu;
  };
  const struct {
    int X, Y;
    std::uint32_t Rgb;
  } points[] = {
      {10, 10, 0xFF0000}, {39, 29, 0xFF0000},  // a's corners
      {9, 15, 0xFFFFFF},  {40, 15, 0xFFFFFF},  // just outside a: clipped
      {60, 10, 0x00FF00}, {89, 29, 0x00FF00},  // b at its own place
      {59, 15, 0xFFFFFF}, {75, 30, 0xFFFFFF},
  };
  for (const auto& p : points) EXPECT_EQ(pixel(p.X, p.Y), p.Rgb) << p.X << "," << p.Y;

  // Invalidating a windowless control marks its place in the parent's
  // window: the next paint repaints it, and not the child elsewhere.
  a->Invalidate();
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(form->Handle(), &update, FALSE));
  EXPECT_EQ(update.left, 10);
  EXPECT_EQ(update.top, 10);
  EXPECT_EQ(update.right, 40);
  EXPECT_EQ(update.bottom, 30);
  form->Update();
  EXPECT_EQ(a->Paints, 2);
  EXPECT_EQ(b->Paints, 1);
  EXPECT_FALSE(GetUpdateRect(form->Handle(), &update, FALSE));
  form->Free();
}

TEST_F(VclControlsTest, ScreenCursorsComeFromThePlatform) {
  EXPECT_EQ(Screen->Cursors(crArrow), LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(Screen->Cursors(crHandPoint), LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(Screen->Cursors(crIBeam), LoadCursorW(nullptr, IDC_IBEAM));
  EXPECT_NE(Screen->Cursors(crIBeam), Screen->Cursors(crArrow));
  EXPECT_EQ(Screen->Cursors(crDrag), Screen->Cursors(crArrow));  // no platform shape: the arrow
}

// A windowless control that keeps the points of the mouse moves it gets.
class MoveProbe : public TControl {
 public:
  VCL_CREATE(MoveProbe)
  explicit MoveProbe(TComponent* AOwner) : TControl(AOwner) {}
  std::vector<POINT> Moves;

 protected:
  void MouseMove(TShiftState, int X, int Y) override { Moves.push_back(POINT{X, Y}); }
};

TEST_F(VclControlsTest, WindowlessControlCapturesThroughItsParentsWindowUntilAnotherTakesIt) {
  zt::platform::Clock::SetManual(true);
  zt::testing::ClearPendingInput();
  TForm* form = TForm::Create(nullptr);
  form->SetBounds(40, 40, 200, 150);
  auto* probe = MoveProbe::Create(form);
  probe->SetBounds(10, 10, 30, 20);
  probe->SetParent(form);
  form->Show();
  Application->ProcessMessages();

  const POINT inside = probe->ClientToScreen(POINT{5, 5});
  zt::testing::MoveMouse(inside.x, inside.y);
  zt::testing::PressButton(zt::testing::Button::Left);
  Application->ProcessMessages();
  EXPECT_EQ(GetCaptureControl(), probe);
  EXPECT_EQ(GetCapture(), form->Handle());
  EXPECT_EQ(Mouse->Capture(), form->Handle());

  // Outside the control, and outside the form: the moves still come to it,
  // in its own coordinates.
  probe->Moves.clear();
  zt::testing::MoveMouse(inside.x + 100, inside.y - 60);
  Application->ProcessMessages();
  ASSERT_EQ(probe->Moves.size(), 1u);
  EXPECT_EQ(probe->Moves[0].x, 105);
  EXPECT_EQ(probe->Moves[0].y, -55);

  // Another window takes the capture: the control has lost it.
  TForm* other = TForm::Create(nullptr);
  other->SetBounds(300, 300, 50, 50);
  SetCapture(other->Handle());
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_FALSE(probe->MouseCapture());
  ReleaseCapture();
  zt::testing::ReleaseButton(zt::testing::Button::Left);
  Application->ProcessMessages();
  other->Free();
  form->Free();
  zt::testing::ClearPendingInput();
  zt::platform::Clock::SetManual(false);
}

}  // namespace
