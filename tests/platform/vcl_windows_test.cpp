// A windowed control and its window: the z-order moves the window, and once
// the window exists its rectangle is the control's bounds, whoever moved it.
#include <gtest/gtest.h>

#include "support/geometry.h"
#include "vcl_test_support.h"

#include "vcl/controls.h"
#include "vcl/forms.h"
#include "win/windowing.h"

namespace {

using zt::test::Place;
using zt::test::ShownForm;

// The tests drive a control and its window from both sides, through the control's methods and
// through calls on its handle, and check that the two still agree. Each test frees its form
// itself, so TearDown finds none of them left when it shuts the forms layer down and then resets
// the windowing state beneath it.
class VclWindows : public ::testing::Test {
 protected:
  void SetUp() override { InitForms(); }
  void TearDown() override {
    DoneForms();
    zt::platform::ResetWindowingState();
  }
};

TEST_F(VclWindows, BringToFrontAndSendToBackMoveTheWindow) {
  TForm* form = ShownForm(0, 0, 200, 200);
  TWinControl* a = Place<TWinControl>(form, 0, 0, 50, 50);
  TWinControl* b = Place<TWinControl>(form, 20, 20, 50, 50);
  // The first control covers 0 to 50 and the second 20 to 70 on both axes, so this point lies in
  // both and the hit tells which is in front. The form stands at 0,0, which lets the same numbers
  // serve as screen coordinates.
  const POINT overlap{30, 30};
  ASSERT_EQ(WindowFromPoint(overlap), b->Handle());

  a->BringToFront();
  // The control list runs from back to front: the last entry is the topmost and entry 0 the
  // lowest.
  EXPECT_EQ(form->Controls(form->ControlCount() - 1), a);
  EXPECT_EQ(WindowFromPoint(overlap), a->Handle());
  a->SendToBack();
  EXPECT_EQ(form->Controls(0), a);
  EXPECT_EQ(WindowFromPoint(overlap), b->Handle());
  form->Free();
}

// A panel that counts its Resize calls and may move its window elsewhere.
class Panel : public TWinControl {
 public:
  VCL_CREATE(Panel)
  explicit Panel(TComponent* AOwner) : TWinControl(AOwner) {}
  int Resizes = 0;
  int ForceX = -1;  // >= 0: WM_WINDOWPOSCHANGING puts the window there
  void WndProc(TMessage& Message) override {
    // The position is changed before the inherited procedure sees the message. With SWP_NOMOVE set
    // x carries no new position, so it is left alone.
    if (Message.Msg == WM_WINDOWPOSCHANGING && ForceX >= 0) {
      auto* pos = reinterpret_cast<WINDOWPOS*>(Message.LParam);
      if (!(pos->flags & SWP_NOMOVE)) pos->x = ForceX;
    }
    TWinControl::WndProc(Message);
  }

 protected:
  void Resize() override {
    ++Resizes;
    TWinControl::Resize();
  }
};

TEST_F(VclWindows, BoundsFollowTheWindowAndTheChildrenRealign) {
  TForm* form = ShownForm(0, 0, 400, 300);
  Panel* panel = Place<Panel>(form, 10, 10, 100, 80);
  TControl* inner = TControl::Create(form);
  inner->SetParent(panel);
  inner->SetAlign(alClient);
  ASSERT_TRUE(panel->HandleAllocated());
  // Placing the panel may already have counted some calls, so counting starts afresh here.
  panel->Resizes = 0;

  // Moved and sized from outside the control.
  SetWindowPos(panel->Handle(), nullptr, 30, 40, 120, 90, SWP_NOZORDER | SWP_NOACTIVATE);
  // The call takes a width and height, the rectangle holds edges: 30 + 120 = 150 and 40 + 90 =
  // 130. The inner control fills the panel, so its own rectangle starts at 0,0.
  EXPECT_EQ(panel->BoundsRect(), (RECT{30, 40, 150, 130}));
  EXPECT_EQ(inner->BoundsRect(), (RECT{0, 0, 120, 90}));
  EXPECT_EQ(panel->Resizes, 1);
  MoveWindow(panel->Handle(), 35, 45, 120, 90, TRUE);
  EXPECT_EQ(panel->Left(), 35);
  EXPECT_EQ(panel->Resizes, 1) << "a move alone is no resize";

  // The window's procedure puts it elsewhere: the control says where.
  panel->ForceX = 200;
  // Asks for 60, but the panel's message handler turns it into 200; the control must report where
  // the window went, not what was asked.
  panel->SetLeft(60);
  RECT wr{};
  GetWindowRect(panel->Handle(), &wr);
  EXPECT_EQ(wr.left, 200);
  EXPECT_EQ(panel->Left(), 200);
  form->Free();
}

TEST_F(VclWindows, AMaximizedFormHasTheWindowsSizeAndAMinimizedOneKeepsItsBounds) {
  TForm* form = ShownForm(100, 50, 300, 200);
  TWinControl* client = TWinControl::Create(form);
  client->SetParent(form);
  client->SetAlign(alClient);
  ShowWindow(form->Handle(), SW_MAXIMIZE);
  RECT wr{};
  GetWindowRect(form->Handle(), &wr);
  EXPECT_EQ(form->BoundsRect(), wr);
  EXPECT_GT(form->Width(), 300);
  EXPECT_EQ(client->Width(), form->ClientWidth());
  EXPECT_EQ(client->Height(), form->ClientHeight());

  ShowWindow(form->Handle(), SW_RESTORE);
  // Back at the original place: 100 + 300 = 400 and 50 + 200 = 250.
  EXPECT_EQ(form->BoundsRect(), (RECT{100, 50, 400, 250}));
  ShowWindow(form->Handle(), SW_MINIMIZE);
  EXPECT_EQ(form->BoundsRect(), (RECT{100, 50, 400, 250}));
  // The aligned child keeps its width too, so minimizing must not realign it to the size of the
  // minimized window.
  EXPECT_EQ(client->Width(), 300);
  form->Free();
}

}  // namespace
