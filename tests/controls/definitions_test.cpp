// The value controls as a form definition builds them: the editor's volume
// knob, MIDI-port wheel and a channel meter, set by name through the
// property registry and loaded.
#include <gtest/gtest.h>

#include "controls/digi_wheel.h"
#include "controls/vector_wheel.h"
#include "controls/volumeter.h"
#include "graphics/quick_font.h"
#include "support/geometry.h"
#include "vcl/form_loader.h"
#include "vcl/forms.h"

namespace {

// The outer object name, Panel, is the one handed to the loader, and the inner names are the keys
// for FindComponent, so a rename here must be repeated in the test. The values mix notations on
// purpose of coverage: sets, enum and colour names, hex and signed integers, fractions, quoted
// strings and dotted sub-properties such as QuickFont.Height.
constexpr std::string_view kDefinition = R"(object Panel: TForm
  object VolWheel: TVectorWheel
    Left = 4
    Top = 182
    Width = 30
    Height = 30
    Tag = 0
    Options = [wwSmoothing]
    MoveSpeed = 16
    SlowMotionDiv = 4
    Max = 160
    Value = 128
    DefaultValue = 128
    HotSideX = 7
    HotSideY = 7
    RailColor = 0x4D483F
    RailRingColor = clNone
    StartAngle = 4.263589859008789
    EndAngle = 5.161188125610352
    PointerStyle = VWP_LongLine
    FillColor = 0xEBEBEB
    FillPressedColor = 0xA7A7A7
    GearColor = -11712449
    CapColor = 0x4D483F
    GearSize = 0.9
    CapSize = 1.0
    GearShadowSize = 0.1
    CapShadowSize = 0.2
    DentSize = 0.1
  end
  object PortSelect: TVectorDigiWheel
    Left = 238
    Top = 4
    Width = 35
    Height = 19
    Options = [wwSmoothing, wwIncMode]
    MoveSpeed = 4
    SlowMotionDiv = 4
    Max = 255
    DefaultValue = 1
    HotSideX = 2
    HotSideY = 4
    Caption = "0"
    QuickFont.Name = "Arial"
    QuickFont.Height = 13
    QuickFont.Color = clWhite
  end
  object Meter: TWAVVolumeter
    Left = 124
    Top = 31
    Width = 14
    Height = 17
    Stereo = false
    Snap = 1
    Max = 104
  end
end
)";

TEST(ValueControlDefinitions, TheEditorsControlsLoadByName) {
  InitForms();
  TForm* form = TForm::Create(nullptr);
  // A failed load stops the test here with the loader's message, before any control is looked up.
  const TFormLoadResult r = LoadFormDefinitionText(form, "Panel", kDefinition);
  ASSERT_TRUE(r.Ok()) << r.Message();

  // The cast gives null both for a missing name and for a control of another class, so the
  // assertion after it covers both.
  auto* knob = dynamic_cast<TVectorWheel*>(form->FindComponent(u"VolWheel"));
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->Value(), 128);
  EXPECT_EQ(knob->DefaultValue(), 128);
  EXPECT_EQ(knob->Max(), 160);
  EXPECT_EQ(knob->MoveSpeed(), 16);
  EXPECT_EQ(knob->Options(), (TWheelOptions{wwSmoothing}));
  // HotSideX and HotSideY widen the 30 x 30 control by 7 on each side: 0 - 7 = -7 and 30 + 7 = 37.
  EXPECT_EQ(knob->HotRect(), (RECT{-7, -7, 37, 37}));
  // As 32 bits this is 0xFF4D483F: RailColor's digits with the top byte set, which must survive
  // loading as a negative number.
  EXPECT_EQ(knob->GearColor(), -11712449);
  EXPECT_EQ(knob->RailRingColor(), clNone);
  EXPECT_EQ(knob->PointerStyle(), VWP_LongLine);
  EXPECT_FLOAT_EQ(knob->StartAngle(), 4.263589859008789f);
  // Value 128 of Max 160 is 128 / 160 = 0.8.
  EXPECT_DOUBLE_EQ(knob->DrawPos(), 0.8) << "loaded: the drawn position is at the value";
  EXPECT_EQ(knob->Ruler().size(), 33u) << "loaded: the ruler is built";

  auto* port = dynamic_cast<TVectorDigiWheel*>(form->FindComponent(u"PortSelect"));
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->Max(), 255);
  EXPECT_EQ(port->Caption(), u"0") << "the caption follows the value";
  EXPECT_EQ(port->Cursor(), crDigiWheel);
  EXPECT_EQ(port->QuickFont()->Height(), 13.0f);
  EXPECT_TRUE(port->HasOption(wwIncMode));

  auto* meter = dynamic_cast<TWAVVolumeter*>(form->FindComponent(u"Meter"));
  ASSERT_NE(meter, nullptr);
  EXPECT_FALSE(meter->Stereo());
  EXPECT_EQ(meter->Snap(), 1);
  // The full-scale value 104 spans the meter's Width of 14, not its Height of 17.
  EXPECT_FLOAT_EQ(meter->LengthOf(104), 14);
  // The form owns the three controls, so the pointers above end with it; it goes before DoneForms,
  // mirroring the setup order.
  form->Free();
  DoneForms();
}

}  // namespace
