// The digit wheel: digits typed while the button is held, notches of one
// value, the repeating zones at its top and bottom, and the three dots of
// its special value.
#include "controls/digi_wheel.h"

#include <gtest/gtest.h>

#include "graphics/quick_font.h"
#include "wheel_fixture.h"

namespace {

using namespace zt::test;
using zt::testing::Button;

class DigiWheel : public ValueControlTest {
 protected:
  void SetUp() override {
    ValueControlTest::SetUp();
    // The editor's MIDI-port wheel.
    W = Add(TVectorDigiWheel::Create(Root), 50, 50, 35, 19);
    W->SetOptions(TWheelOptions{wwSmoothing, wwIncMode});
    W->SetMoveSpeed(4);
    W->SetMax(255);
    W->SetDefaultValue(1);
    W->QuickFont()->SetName("Arial");
    W->QuickFont()->SetHeight(13);
    W->QuickFont()->SetColor(0xFFFFFF);
    W->Loaded();
    Log.Attach(W);
  }
  static void Type(TControl* C, char16_t Ch, LRESULT Expected) {
    EXPECT_EQ(C->Perform(CM_DIALOGCHAR, Ch, 0), Expected) << static_cast<char>(Ch);
  }
  TVectorDigiWheel* W = nullptr;
  TEventLog Log;
};

TEST_F(DigiWheel, DigitsTypedWhileTheButtonIsHeldSetTheValue) {
  W->SetMax(127);
  Type(W, u'5', 0);
  EXPECT_EQ(W->Value(), 0) << "not held: the digit goes on to the form";
  MoveTo(At(W, 10, 9));
  Press();
  ASSERT_TRUE(W->Pressed());
  Type(W, u'1', 1);
  EXPECT_EQ(W->Value(), 1);
  Type(W, u'2', 1);
  EXPECT_EQ(W->Value(), 12);
  Type(W, u'3', 1);
  EXPECT_EQ(W->Value(), 123);
  Type(W, u'4', 1);
  EXPECT_EQ(W->Value(), 127) << "1234, clamped";
  Type(W, u'x', 0);
  EXPECT_EQ(W->Caption(), u"127");
  Release();
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"change 1", "change 12", "change 123", "change 127", "release"}));
  // A new press starts a new number.
  Press();
  Type(W, u'9', 1);
  EXPECT_EQ(W->Value(), 9);
  Release();

  // Without the pressed state there are no typed digits at all.
  W->SetOptions(W->Options() + wwNoPress);
  Press();
  EXPECT_FALSE(W->Pressed());
  Type(W, u'7', 0);
  EXPECT_EQ(W->Value(), 9);
  Release();
}

TEST_F(DigiWheel, ANotchMovesOneValueShiftTwo) {
  W->SetValue(10);
  MoveTo(At(W, 10, 9));
  Notch(120);
  EXPECT_EQ(W->Value(), 11);
  Key(VK_CONTROL, true);
  Notch(120);
  Key(VK_CONTROL, false);
  EXPECT_EQ(W->Value(), 12);
  Key(VK_SHIFT, true);
  Notch(-120);
  Key(VK_SHIFT, false);
  EXPECT_EQ(W->Value(), 10);
  EXPECT_EQ(W->Caption(), u"10");
  EXPECT_EQ(Log.Count("release"), 3);
}

TEST_F(DigiWheel, TheTopAndBottomZonesRepeatAfter240ThenEvery60Milliseconds) {
  EXPECT_EQ(W->Cursor(), crDigiWheel);
  W->SetHotSideY(0);
  W->SetValue(100);
  // 19 px high: zones of 6 px, their outer 4 px repeat, faster toward the edge.
  struct Case {
    int Y, Step;
  };
  for (const Case& c : {Case{1, 3}, Case{3, 1}, Case{5, 0}, Case{9, 0}, Case{15, -1}, Case{17, -3}}) {
    MoveTo(At(W, 10, c.Y));
    EXPECT_EQ(W->RepeatStepValue(), c.Step) << "y " << c.Y;
    EXPECT_EQ(W->Cursor(), c.Step > 0 ? crRepeatUp : (c.Step < 0 ? crRepeatDown : crDigiWheel)) << "y " << c.Y;
  }
  for (const Case& c : {Case{3, 1}, Case{15, -1}}) {
    W->SetValue(100);
    Log.Events.clear();
    MoveTo(At(W, 10, c.Y));
    Press();
    EXPECT_EQ(W->PressState(), 2);
    EXPECT_EQ(W->Value(), 100 + c.Step) << "the first step at once";
    Advance(239);
    EXPECT_EQ(W->Value(), 100 + c.Step);
    Advance(1);
    EXPECT_EQ(W->Value(), 100 + 2 * c.Step);
    Advance(60);
    EXPECT_EQ(W->Value(), 100 + 3 * c.Step);
    Release();
    Advance(300);
    EXPECT_EQ(W->Value(), 100 + 3 * c.Step);
    EXPECT_EQ(Log.Count("release"), 1);
    EXPECT_EQ(zt::platform::ShowCursorCount(), FShown) << "a zone repeat does not hide the cursor";
  }
}

// The wheel painted alone on a grey surface.
class DigiWheelPaint : public DigiWheel {
 protected:
  TDIB* Paint() {
    TDIB* d = MakeSurface(W->Width(), W->Height(), 0xFF808080);
    PaintControlTo(W, d, 0, 0);
    return d;
  }
  // The columns where two paintings differ.
  static std::vector<int> DiffColumns(const TDIB* A, const TDIB* B) {
    std::vector<int> out;
    for (int x = 0; x < A->Width; ++x)
      for (int y = 0; y < A->Height; ++y)
        if (PixelAt(A, x, y) != PixelAt(B, x, y)) {
          out.push_back(x);
          break;
        }
    return out;
  }

 public:
  void Nothing(TObject*, const TRectA<double>&) {}
  void Eights(TObject*, std::int32_t, UnicodeString& Text) { Text = u"888"; }
};

TEST_F(DigiWheelPaint, TheSpecialValueShowsThreeDotsWhateverTheText) {
  W->SetBounds(50, 50, 90, 44);
  W->QuickFont()->SetHeight(40);  // dots of half-side 1.1, 8 px apart
  W->SetValue(5);
  W->OnPaint = TOnVectorDigiPaint::Bind<&DigiWheelPaint::Nothing>(this);
  TDIB* bare = Paint();
  W->OnPaint = TOnVectorDigiPaint();
  TDIB* digits = Paint();
  EXPECT_EQ(W->Caption(), u"5");

  W->OnGetText = TOnVectorDigiGetText::Bind<&DigiWheelPaint::Eights>(this);
  W->SetMin(-1);  // the special value -1 within the range
  W->SetValue(-1);
  EXPECT_EQ(W->Caption(), u"888") << "the application's text";
  TDIB* dots = Paint();
  const std::vector<int> dotColumns = DiffColumns(bare, dots);
  ASSERT_FALSE(dotColumns.empty()) << "no dots";
  // Three small squares at the right of the text box, nothing of "888".
  int groups = 1;
  for (std::size_t i = 1; i < dotColumns.size(); ++i)
    if (dotColumns[i] > dotColumns[i - 1] + 1) ++groups;
  EXPECT_EQ(groups, 3);
  EXPECT_LE(dotColumns.back() - dotColumns.front(), 24);
  EXPECT_GT(DiffColumns(bare, digits).size(), dotColumns.size()) << "the digits cover more than the dots";

  // Without an application text the caption is the ellipsis character (a
  // hyphen where the interface font lacks it).
  W->OnGetText = TOnVectorDigiGetText();
  W->SetNullValue(-1);
  EXPECT_TRUE(W->Caption() == u"\u22EF" || W->Caption() == u"-");
  for (TDIB* d : {bare, digits, dots}) d->Free();
}

}  // namespace
