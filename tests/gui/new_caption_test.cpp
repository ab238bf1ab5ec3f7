// The caption bar: its text and colours as its form is active or not, the
// fade, the drag that moves its form, the double click that maximizes, and
// the gestures it hands to a vector form.
#include <gtest/gtest.h>

#include "form_test_support.h"
#include "gui/form_family.h"
#include "gui/new_caption.h"
#include "gui/vector_form.h"

namespace {

using namespace zt::test;
using zt::testing::Button;

// The tests read positions and colours from the bar's composed picture as well as from its
// properties, so a bar that keeps the right values but paints the wrong ones also fails.
class CaptionTest : public FormTest {
 protected:
  // Takes the form by its own type, so one helper serves bitmap and vector forms. The name and
  // height of the font are fixed here because the text positions checked below depend on them.
  template <typename F>
  TNewCaption* Bar(F* Form) {
    auto* bar = TNewCaption::Create(Form);
    bar->SetParent(Form);
    bar->QuickFont()->SetName("P_TitleBar");
    bar->QuickFont()->SetHeight(22);
    return bar;
  }
  // The leftmost column of Bar's composed picture that differs from its
  // background at (0, 0).
  static int TextLeftEdge(TControl* Bar) {
    // The picture has to be freed here, so the search ends through the loop conditions and not by
    // a return that would skip the Free.
    TDIB* d = Composed(Bar, Bar->Width(), Bar->Height());
    const std::uint32_t back = PixelAt(d, 0, 0);
    int edge = -1;
    // Columns run in the outer loop, so the first differing pixel lies in the leftmost column. The
    // break leaves the inner loop and edge < 0 then ends the outer one; -1 comes back for a bar
    // without visible text.
    for (int x = 0; x < Bar->Width() && edge < 0; ++x)
      for (int y = 0; y < Bar->Height(); ++y)
        if (PixelAt(d, x, y) != back) {
          edge = x;
          break;
        }
    d->Free();
    return edge;
  }
};

TEST_F(CaptionTest, TheBarShowsItsFormsCaptionInTheColoursOfItsActivation) {
  auto* form = Make<TWPForm>(200, 100, 300, 200);
  form->SetCaption(u"Settings");
  // The caption is set before the bar exists, so the checks cover both a text the bar finds at its
  // creation and one that changes later.
  TNewCaption* bar = Bar(form);
  EXPECT_EQ(form->CaptionBar(), bar);
  EXPECT_EQ(bar->Caption(), u"Settings");
  EXPECT_EQ(bar->Height(), 20);
  EXPECT_EQ(bar->Align(), alTop);
  form->SetCaption(u"Patches");
  EXPECT_EQ(bar->Caption(), u"Patches") << "the form's caption follows";
  // Four different colours, so a check cannot pass with the colour of the other state or of the
  // other part.
  bar->SetActiveColor(0x804020);
  bar->SetInactiveColor(0x909090);
  bar->SetTextActiveColor(0xFFFFFF);
  bar->SetTextInactiveColor(0x303030);
  // The bitmap form sets the fade at once with its activation.
  form->Show();
  EXPECT_EQ(bar->FocusFade(), 1.0f);
  EXPECT_EQ(bar->Color(), 0x804020);
  EXPECT_EQ(bar->QuickFont()->Color(), 0xFFFFFFu);
  TDIB* shot = Composed(bar, bar->Width(), bar->Height());
  // The point lies left of the text, whose edge is checked next, so it shows the bar's own colour.
  EXPECT_EQ(PixelAt(shot, 2, 2), WinColorToPixel(0x804020));
  shot->Free();
  EXPECT_GT(TextLeftEdge(bar), 18) << "text at TextLeft";
  TForm* other = Make<TForm>(700, 100, 100, 100);
  // Showing a second form takes the activation from the first, and its bar goes to the inactive
  // look without a frame in between.
  other->Show();
  EXPECT_EQ(bar->FocusFade(), 0.0f);
  EXPECT_EQ(bar->Color(), 0x909090);
  EXPECT_EQ(bar->QuickFont()->Color(), 0x303030u);
  // Halfway the channels blend (64 and 32 give 48).
  bar->SetActiveColor(0x404040);
  bar->SetInactiveColor(0x202020);
  bar->SetFocusFade(0.5f);
  EXPECT_EQ(bar->Color(), 0x303030);

  // The sober bar fades its opacity and slides its text with the fade.
  bar->SetStyle(CS_Sober);
  EXPECT_TRUE(bar->Transparent());
  EXPECT_EQ(bar->ActiveColor(), form->Color());
  bar->SetFocusFade(0);
  EXPECT_EQ(bar->FPaintAlpha, 128);
  // The inactive edge is the reference for both checks below. Comparing differences keeps the
  // empty space in front of the first letter out of the result.
  const int inactive = TextLeftEdge(bar);
  bar->SetFocusFade(1);
  EXPECT_EQ(bar->FPaintAlpha, 256);
  EXPECT_EQ(TextLeftEdge(bar) - inactive, 3) << "22 pixels of font slide 3";
  // The fade goes back to 0, yet the edge stays 3 pixels right of the inactive one: the option
  // holds the text at its active place.
  bar->SetOptions(TNewCaptionOptions{NC_NoTextAnim});
  bar->SetFocusFade(0);
  EXPECT_EQ(TextLeftEdge(bar) - inactive, 3) << "with NC_NoTextAnim it stays";
}

TEST_F(CaptionTest, AVectorFormsBarFollowsTheFocusLookAsItFades) {
  auto* form = Make<TVectorForm>(200, 100, 300, 200);
  form->ApplyStyleMetrics(4);
  TNewCaption* bar = Bar(form);
  // The vector form's fade runs on the shared animation timer, which has to exist before frames
  // can move it.
  ASSERT_NE(AcquireAnimTimer(), nullptr);
  form->Show();
  Frames(40);
  EXPECT_EQ(bar->FocusFade(), 1.0f);
  TForm* other = Make<TForm>(700, 100, 100, 100);
  other->Show();
  // Ten frames stop the fade on its way back. A value strictly between 0 and 1 shows that it runs
  // over time instead of jumping, as it does on the bitmap form.
  Frames(10);
  EXPECT_EQ(bar->FocusFade(), form->Focus());
  EXPECT_GT(bar->FocusFade(), 0.0f);
  EXPECT_LT(bar->FocusFade(), 1.0f);
}

TEST_F(CaptionTest, DraggingTheBarMovesItsFormOncePastTheThreshold) {
  auto* form = Make<TUnpaintedWPForm>(300, 200, 300, 200);
  TNewCaption* bar = Bar(form);
  form->Show();
  Pump();
  // The input functions take screen points, so the place on the bar is converted first. It is
  // taken once, before the form moves, and later moves are counted from it.
  const POINT press = bar->ClientToScreen(POINT{50, 10});
  zt::testing::MoveMouse(press.x, press.y);
  zt::testing::PressButton(Button::Left);
  Pump();
  zt::testing::MoveMouse(press.x + 1, press.y);
  Pump();
  EXPECT_EQ(form->Left(), 300) << "a pixel is below the threshold";
  zt::testing::MoveMouse(press.x + 3, press.y);
  Pump();
  EXPECT_EQ(form->Left(), 300) << "the threshold passed: the next move moves";
  zt::testing::MoveMouse(press.x + 13, press.y + 5);
  Pump();
  // The whole way from the press counts, including the pixels spent on the threshold: 300 + 13 and
  // 200 + 5. The next move gives 300 + 23 and 200 + 20, so the steps are not added up.
  EXPECT_EQ(form->BoundsRect(), (RECT{313, 205, 613, 405}));
  zt::testing::MoveMouse(press.x + 23, press.y + 20);
  Pump();
  EXPECT_EQ(form->BoundsRect(), (RECT{323, 220, 623, 420})) << "the cursor less the press point";
  zt::testing::ReleaseButton(Button::Left);
  Pump();

  // On a vector form the bar hands the drag to the form.
  auto* vector = Make<TVectorForm>(300, 500, 300, 200);
  vector->ApplyStyleMetrics(4);
  TNewCaption* vbar = Bar(vector);
  vector->Show();
  Pump();
  const RECT start = vector->BoundsRect();
  const POINT at = vbar->ClientToScreen(POINT{50, 10});
  zt::testing::MoveMouse(at.x, at.y);
  zt::testing::PressButton(Button::Left);
  Pump();
  // Zone 0 is set while the form is being dragged by its bar; after the release the zone is back
  // at -2.
  EXPECT_EQ(vector->DragZone(), 0);
  EXPECT_EQ(GetCapture(), vector->Handle()) << "the form has the mouse";
  // This first move passes the threshold. The second ends 20 and 10 pixels from the press, which
  // is how far the form has moved in the end.
  zt::testing::MoveMouse(at.x + 5, at.y);
  Pump();
  zt::testing::MoveMouse(at.x + 20, at.y + 10);
  Pump();
  zt::testing::ReleaseButton(Button::Left);
  Pump();
  EXPECT_EQ(vector->Left(), start.left + 20);
  EXPECT_EQ(vector->Top(), start.top + 10);
  EXPECT_EQ(vector->DragZone(), -2);
}

TEST_F(CaptionTest, ADoubleClickTogglesTheMaximizedStateOfAFormWithoutLimits) {
  auto* form = Make<TUnpaintedWPForm>(300, 200, 300, 200);
  TNewCaption* bar = Bar(form);
  form->Show();
  Pump();
  // Two clicks without a clock step between them count as a double click. The second of waiting
  // afterwards keeps the next pair from being joined to this one.
  auto doubleClick = [&] {
    const POINT p = bar->ClientToScreen(POINT{60, 10});
    zt::testing::Click(p.x, p.y);
    zt::testing::Click(p.x, p.y);
    Pump();
    zt::platform::Clock::AdvanceMs(1000);
  };
  doubleClick();
  EXPECT_TRUE(form->Maximized());
  doubleClick();
  EXPECT_FALSE(form->Maximized());
  EXPECT_EQ(form->BoundsRect(), (RECT{300, 200, 600, 400}));
  // The limit of 400 on the width is what stops the maximizing.
  form->SetMinMax(RECT{0, 0, 400, 8192});
  doubleClick();
  EXPECT_FALSE(form->Maximized()) << "a form with a maximum width stays";
}

// A vector form that notes where the gestures it handles are.
class TGestureForm : public TVectorForm {
 public:
  explicit TGestureForm(TComponent* AOwner) : TVectorForm(AOwner) {}
  VCL_CREATE(TGestureForm)
  std::vector<POINT> Seen;

 protected:
  // Notes the point before the base class acts on the gesture, and still calls the base so that
  // the form maximizes as usual.
  void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) override {
    Seen.push_back(EventInfo.Location);
    TVectorForm::DoGesture(EventInfo, Handled);
  }
};

TEST_F(CaptionTest, TheBarHandsGesturesToAVectorFormInTheFormsCoordinates) {
  auto* form = Make<TGestureForm>(300, 200, 300, 200);
  form->ApplyStyleMetrics(4);
  TNewCaption* bar = Bar(form);
  // Called by hand because the bar is made in code and not read from a stream. The bar of the
  // plain form gets the same call, so the two cases differ in the form and not in the setup.
  bar->Loaded();
  form->Show();
  // With the bar at the left edge, a point handed on unchanged would have the right x by chance.
  ASSERT_GT(bar->Left(), 0);
  const POINT expected{100 + bar->Left(), 10 + bar->Top()};
  TGestureEventInfo tap;
  tap.GestureID = igiTwoFingerTap;
  tap.Location = POINT{100, 10};
  tap.Distance = 40;
  EXPECT_EQ(bar->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&tap)), 1);
  ASSERT_EQ(form->Seen.size(), 1u);
  EXPECT_EQ(form->Seen[0], expected);
  EXPECT_TRUE(form->Maximized()) << "a narrow tap on the bar maximizes the form";

  // A bar of another form keeps its gestures.
  auto* plain = Make<TUnpaintedWPForm>(700, 200, 300, 200);
  TNewCaption* plainBar = Bar(plain);
  plainBar->Loaded();
  EXPECT_EQ(plainBar->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&tap)), 0);
}

}  // namespace
