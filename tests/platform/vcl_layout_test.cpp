// Alignment of child controls: margins, padding, order, anchors, custom
// alignment and scaling.
#include <gtest/gtest.h>

#include "vcl/controls.h"
#include "vcl/forms.h"

namespace {

// Position and size, not edges: {7, 8, 30, 72} spans 7 to 37 across and 8 to 80 down.
struct Box {
  int L, T, W, H;
};

bool Same(const TControl* C, Box B) {
  return C->Left() == B.L && C->Top() == B.T && C->Width() == B.W && C->Height() == B.H;
}

std::string Describe(const TControl* C) {
  return std::to_string(C->Left()) + "," + std::to_string(C->Top()) + " " + std::to_string(C->Width()) + "x" +
         std::to_string(C->Height());
}

class VclLayoutTest : public ::testing::Test {
 protected:
  // Four different paddings, so that a mixed-up side shows in the numbers. The space left for
  // aligned children is 188 x 86: 200 - 5 - 7 by 100 - 6 - 8.
  void SetUp() override {
    InitForms();
    Parent = TWinControl::Create(nullptr);
    Parent->SetBounds(0, 0, 200, 100);
    Parent->Padding().SetMargins(5, 6, 7, 8);  // space: (5,6)-(193,92)
  }
  void TearDown() override {
    Parent->Free();
    DoneForms();
  }
  // A negative ML leaves margins out of the alignment; 0 or more sets all four and switches them
  // on. The bounds go in before the parent and the alignment, because alignment keeps part of
  // them: the height for top and bottom, the width for left and right. Parent owns the control, so
  // TearDown frees it.
  TControl* Add(TAlign A, Box Initial, int ML = -1, int MT = 0, int MR = 0, int MB = 0) {
    TControl* c = TControl::Create(Parent);
    c->SetBounds(Initial.L, Initial.T, Initial.W, Initial.H);
    if (ML >= 0) {
      c->Margins().SetMargins(ML, MT, MR, MB);
      c->SetAlignWithMargins(true);
    }
    c->SetParent(Parent);
    c->SetAlign(A);
    return c;
  }
  TWinControl* Parent = nullptr;
};

TEST_F(VclLayoutTest, EachAlignTakesItsEdgeInsidePaddingAndMargins) {
  // Created in an order unlike the platform's, to show the order is by kind.
  TControl* client = Add(alClient, {0, 0, 10, 10}, 1, 1, 1, 1);
  TControl* right = Add(alRight, {0, 0, 40, 10});
  TControl* left = Add(alLeft, {0, 0, 30, 10}, 2, 2, 2, 2);
  TControl* bottom = Add(alBottom, {0, 0, 10, 10});
  TControl* top = Add(alTop, {0, 0, 10, 20}, 1, 2, 3, 4);
  struct Row {
    const char* Name;
    TControl* C;
    Box Want;
  } rows[] = {
      {"top: full width less margins, height kept", top, {6, 8, 184, 20}},
      {"bottom: below the rest, full width", bottom, {5, 82, 188, 10}},
      {"left: between top and bottom, width kept", left, {7, 34, 30, 46}},
      {"right: at the right of the remaining space", right, {153, 32, 40, 50}},
      {"client: what is left, less its margins", client, {40, 33, 112, 48}},
  };
  // Space is taken in the order top, bottom, left, right, client. Top uses 2 + 20 + 4 = 26 rows,
  // so the rest starts at 32; bottom ends it at 92 - 10 = 82. Left uses 2 + 30 + 2 columns, up to
  // 39, and right starts at 193 - 40 = 153. The client gets (39,32)-(153,82) less 1 on each side,
  // which is 112 x 48 at (40,33).
  for (const Row& r : rows) EXPECT_TRUE(Same(r.C, r.Want)) << r.Name << ": " << Describe(r.C);

  // A hidden control gives its space back; a changed margin realigns.
  top->Hide();
  EXPECT_TRUE(Same(left, {7, 8, 30, 72})) << Describe(left);
  Parent->Padding().SetLeft(0);
  EXPECT_TRUE(Same(left, {2, 8, 30, 72})) << Describe(left);
  // So does a resized parent.
  Parent->SetWidth(300);
  // The right edge of the space is now 300 - 7 = 293, and 293 - 40 = 253. With top hidden the
  // height runs from 6 to 82.
  EXPECT_TRUE(Same(right, {253, 6, 40, 76})) << Describe(right);
}

TEST_F(VclLayoutTest, ControlsOfOneKindStackInOrderOfPosition) {
  // Placed together (as a loaded form does): ordered by where they were.
  Parent->DisableAlign();
  // Alignment is held while these are added. Otherwise each one would be moved as soon as it is
  // aligned, and the tops given here would be lost before they are compared.
  TControl* lower = Add(alTop, {0, 50, 10, 10});
  TControl* upper = Add(alTop, {0, 40, 10, 15});
  TControl* b1 = Add(alBottom, {0, 70, 10, 5});
  TControl* b2 = Add(alBottom, {0, 90, 10, 5});  // further down: nearer the edge
  Parent->EnableAlign();
  EXPECT_EQ(b2->Top(), 87);
  EXPECT_EQ(b1->Top(), 82);
  EXPECT_EQ(upper->Top(), 6);
  // Upper is 15 high, so lower follows at 6 + 15 = 21. After the swap upper follows lower, which
  // is 10 high, at 16.
  EXPECT_EQ(lower->Top(), 21);
  // Moving a control above the other one swaps them.
  lower->SetTop(0);
  EXPECT_EQ(lower->Top(), 6);
  EXPECT_EQ(upper->Top(), 16);
}

TEST_F(VclLayoutTest, DisabledAlignmentRunsOnceWhenEnabled) {
  Parent->DisableAlign();
  TControl* c = Add(alClient, {0, 0, 1, 1});
  EXPECT_EQ(c->Width(), 1);
  // The calls nest: two disables need two enables, and only the last enable lays out the children.
  Parent->DisableAlign();
  Parent->EnableAlign();
  EXPECT_EQ(c->Width(), 1);  // still one level
  Parent->EnableAlign();
  EXPECT_TRUE(Same(c, {5, 6, 188, 86})) << Describe(c);
}

TEST_F(VclLayoutTest, AnchorsKeepDistancesWhenTheParentGrows) {
  struct Case {
    TAnchors Anchors;
    Box Want;  // after the parent grows by 20 x 10
  } cases[] = {
      {{akLeft, akTop}, {10, 10, 50, 20}},
      {{akRight, akTop}, {30, 10, 50, 20}},
      {{akLeft, akRight, akTop, akBottom}, {10, 10, 70, 30}},
      {{akBottom}, {20, 20, 50, 20}},  // neither side: the centre stays
  };
  std::vector<TControl*> controls;
  for (const Case& c : cases) {
    TControl* k = Add(alNone, {10, 10, 50, 20});
    k->SetAnchors(c.Anchors);
    controls.push_back(k);
  }
  // The size grows from 200 x 100 to 220 x 110. Anchored right only, a control moves by the full
  // 20, from 10 to 30; anchored on both sides it stretches from 50 to 70; with neither side it
  // moves by half, from 10 to 20. The vertical rule is the same with 10.
  Parent->SetBounds(0, 0, 220, 110);
  for (std::size_t i = 0; i < controls.size(); ++i)
    EXPECT_TRUE(Same(controls[i], cases[i].Want)) << i << ": " << Describe(controls[i]);
}

class CustomParent : public TWinControl {
 public:
  explicit CustomParent(TComponent* AOwner) : TWinControl(AOwner) {
    OnAlignInsertBefore = TAlignInsertBeforeEvent::Bind<&CustomParent::InsertBefore>(this);
    OnAlignPosition = TAlignPositionEvent::Bind<&CustomParent::Position>(this);
  }
  VCL_CREATE(CustomParent)
  bool InsertBefore(TWinControl*, TControl* C1, TControl* C2) { return C1->Tag() < C2->Tag(); }
  // L, T, W and H arrive with the control's present bounds, and what is left in them is where it
  // goes, so tags from 131 up stay put. R is the padded space, here with left 1, top 1 and right
  // 99: tag 110 lands at 99 - 21 = 78, and both moved controls at top 0.
  void Position(TWinControl*, TControl* C, int& L, int& T, int& W, int& H, RECT& R, TAlignInfo Info) {
    Order.push_back(static_cast<int>(C->Tag()));
    if (C->Tag() == 100) {
      L = R.left;
      T = R.top - 1;
    } else if (C->Tag() < 131) {
      L = R.right - W;
      T = R.top - 1;
    }
  }
  std::vector<int> Order;
};

TEST_F(VclLayoutTest, CustomAlignmentAsksTheParentForOrderAndPlace) {
  CustomParent* p = CustomParent::Create(nullptr);
  p->SetBounds(0, 0, 100, 50);
  p->Padding().SetMargins(1, 1, 1, 2);
  auto add = [&](int Tag) {
    TControl* c = TControl::Create(p);
    c->SetTag(Tag);
    c->SetBounds(40, 20, 21, 21);
    c->SetParent(p);
    return c;
  };
  TControl* right = add(110);
  TControl* untouched = add(131);
  TControl* leftmost = add(100);
  // Held so that one pass handles all three; a pass for each SetAlign would put further entries in
  // Order.
  p->DisableAlign();
  for (TControl* c : {right, untouched, leftmost}) c->SetAlign(alCustom);
  p->EnableAlign();
  EXPECT_EQ(p->Order, (std::vector<int>{100, 110, 131}));
  EXPECT_TRUE(Same(leftmost, {1, 0, 21, 21})) << Describe(leftmost);
  EXPECT_TRUE(Same(right, {78, 0, 21, 21})) << Describe(right);
  EXPECT_TRUE(Same(untouched, {40, 20, 21, 21})) << Describe(untouched);
  // Created without an owner, so the test has to free it; TearDown only knows Parent.
  p->Free();
}

TEST_F(VclLayoutTest, ConstraintsLimitAlignedSizes) {
  TControl* c = Add(alBottom, {0, 0, 10, 10});
  // The limit applies at once to the existing height of 10, and the control grows upwards: 92 - 30
  // = 62. The client then gets 86 - 30 = 56 rows.
  c->Constraints().SetMinHeight(30);
  EXPECT_EQ(c->Height(), 30);
  EXPECT_EQ(c->Top(), 62);  // still on the bottom edge
  TControl* client = Add(alClient, {0, 0, 1, 1});
  EXPECT_EQ(client->Height(), 56);
}

TEST_F(VclLayoutTest, ScaleByRoundsHalfAwayFromZero) {
  TControl* c = Add(alNone, {3, 5, 29, 21});
  c->Margins().SetMargins(3, 3, 3, 3);
  Parent->ScaleBy(3, 2);
  EXPECT_TRUE(Same(c, {5, 8, 44, 32})) << Describe(c);  // 4.5 -> 5, 7.5 -> 8, 43.5 -> 44, 31.5 -> 32
  // Margins scale even while they are not used for alignment: 3 * 3 / 2 = 4.5 gives 5. The padding
  // scales too, 6 to 9. MulDiv rounds -1.5 away from zero to -2 and answers -1 for a zero divisor.
  EXPECT_EQ(c->Margins().Left(), 5);
  EXPECT_EQ(Parent->Width(), 300);
  EXPECT_EQ(Parent->Padding().Top(), 9);
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  EXPECT_EQ(MulDiv(7, 1, 0), -1);
}

TEST_F(VclLayoutTest, AutoSizeFitsTheChildren) {
  TWinControl* box = TWinControl::Create(nullptr);
  box->Padding().SetMargins(2, 2, 2, 2);
  TControl* a = TControl::Create(box);
  a->SetBounds(0, 0, 50, 10);
  a->SetParent(box);
  a->SetAlign(alTop);
  TControl* b = TControl::Create(box);
  b->SetBounds(0, 0, 30, 15);
  b->SetParent(box);
  b->SetAlign(alTop);
  box->SetAutoSize(true);
  EXPECT_EQ(box->Height(), 29);  // 10 + 15 + padding
  // A hidden child no longer counts: 2 + 10 + 2 = 14.
  b->Hide();
  EXPECT_EQ(box->Height(), 14);
  box->Free();
}

}  // namespace
