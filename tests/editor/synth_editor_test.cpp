// The editor form: its port list and parameter table, the channel strips,
// what each handler makes the instance do, the meters' painting and the
// patch dialog opened from a strip.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "com/file_dialog.h"
#include "controls/menu_window.h"
#include "controls/quick_menus.h"
#include "editor/patch_select.h"
#include "editor/quick_string_tree.h"
#include "graphics/dib.h"
#include "gui/quick_paint.h"
#include "support/geometry.h"
#include "support/test_support.h"
#include "tests/core/plug_fixture.h"

namespace zt::test {
namespace {

using host::THostCall;
using host::TRecordingHost;

// Drives the editor form of an instance whose synthesizer is a fake that logs its calls and whose
// host is a recorder. A test prepares the fake before creating the instance, works a control or
// handler, then compares the instance's state, the form and the log. The log is cleared just
// before an action, so that call counts belong to that action alone. Menus and dialogs wait in
// loops of their own, so the idle step or file dialog script that acts in them has to be installed
// before the click that opens them.
constexpr GUID kPortA{0xA, 0, 0, {0}};
// Differs from the first port in Data1 alone, 0xB, which the port choice test finds in the log as
// the decimal text "11".
constexpr GUID kPortB{0xB, 0, 0, {0}};

class SynthEditorTest : public PlugTest {
 protected:
  // Ports and patches go into the fake before NewPlug, so that they are there when the instance is
  // made. In a patch key the low byte is the program, the next byte the bank LSB and the top bit
  // marks a drum kit: 0x105 is program 5 in bank LSB 1, at list index 2.
  TTestPlug* MakePlug(TRecordingHost& Host) {
    TFakeSynthDriver& synth = UseFakeSynth();
    synth.PortList = {{kPortA, u"Port A"}, {kPortB, u"Port B"}};
    synth.Patches = {{0x00000000, "Piano"},
                     {0x00000005, "Five"},
                     {0x00000105, "Five b"},
                     {static_cast<std::int32_t>(0x80000000u), "Kit"}};
    Synth = &synth;
    return NewPlug(Host);
  }
  // Null until MakePlug has run; tests that call UseFakeSynth themselves keep their own reference
  // instead.
  TFakeSynthDriver* Synth = nullptr;
};

TEST_F(SynthEditorTest, FormCreateFillsThePortListAndFindsTheKnobByItsTag) {
  TFakeSynthDriver& synth = UseFakeSynth();
  // Twelve characters over the 128 that a row of the list keeps.
  const UnicodeString longName(140, u'x');
  synth.PortList = {{kPortA, u"Port A"}, {kPortB, longName}};
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  TSynthEditorForm& ed = Editor(plug);
  ASSERT_EQ(ed.DMPortSelect->Items()->Count(), 2);
  EXPECT_EQ(ed.DMPortSelect->Items()->Strings(0), u"Port A");
  EXPECT_EQ(ed.DMPortSelect->Items()->Strings(1), UnicodeString(128, u'x'));  // at most 128 characters
  EXPECT_EQ(ed.ParamControls[0], ed.VolWheel);
  // The indexes on both sides of the knob's 0 have no control and give null, so a caller has to
  // test the result.
  EXPECT_EQ(ed.ParamControl(1), nullptr);
  EXPECT_EQ(ed.ParamControl(-1), nullptr);
}

TEST_F(SynthEditorTest, WithoutPortsTheListIsEmptyAndChoosingKeepsTheDefaultPort) {
  TFakeSynthDriver& synth = UseFakeSynth();
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  TSynthEditorForm& ed = Editor(plug);
  EXPECT_EQ(ed.DMPortSelect->Items()->Count(), 0);
  synth.Log.clear();
  // With no row to choose, the handler is called directly; it must neither open a synthesizer nor
  // touch the port.
  ed.DMPortSelectChange(ed.DMPortSelect);
  EXPECT_TRUE(synth.CallsOf("create").empty());
  EXPECT_EQ(plug->PortGuid(), GUID_NULL);
}

TEST_F(SynthEditorTest, ChannelStripsStandInTwoColumnsOfEight) {
  TRecordingHost host;
  TTestPlug* plug = MakePlug(host);
  struct TCase {
    int Channel;
    int X, Y;
  };
  // The left edge is 23 + 135 * (Channel / 8) and the top 31 + 18 * (Channel % 8): channel index 9
  // gives 158 and 49. The cases cover both ends of each column and the drum channel.
  for (const TCase& c :
       {TCase{0, 23, 31}, TCase{7, 23, 157}, TCase{8, 158, 31}, TCase{9, 158, 49}, TCase{15, 158, 157}}) {
    const TChanInfo& chan = plug->Channel(c.Channel);
    // Number, patch name and meter are 18, 100 and 14 pixels wide with one free pixel between
    // neighbours.
    EXPECT_EQ(chan.NumLabel->BoundsRect(), (RECT{c.X - 19, c.Y, c.X - 1, c.Y + 17})) << c.Channel;
    EXPECT_EQ(chan.PatchLabel->BoundsRect(), (RECT{c.X, c.Y, c.X + 100, c.Y + 17})) << c.Channel;
    EXPECT_EQ(chan.Meter->BoundsRect(), (RECT{c.X + 101, c.Y, c.X + 115, c.Y + 17})) << c.Channel;
    const std::string number = std::to_string(c.Channel + 1);
    EXPECT_EQ(chan.NumLabel->Caption(), UnicodeString(number.begin(), number.end()));
    // The patch label's tag is the channel counted from 0, while the number label carries -1,
    // which is no channel.
    EXPECT_EQ(chan.PatchLabel->Tag(), c.Channel);
    EXPECT_EQ(chan.NumLabel->Tag(), -1);
    EXPECT_EQ(chan.PatchLabel->Parent(), Editor(plug).SynthPanel);
    EXPECT_EQ(chan.Meter->Max(), 104);
    EXPECT_FALSE(chan.Meter->Stereo());
  }
  // Channel 10 is told apart.
  EXPECT_EQ(plug->Channel(9).PatchLabel->QuickFont()->Color(), 0x5498FF);
  EXPECT_EQ(plug->Channel(8).PatchLabel->QuickFont()->Color(), 0xB6C5AD);
  EXPECT_EQ(plug->Channel(9).PatchLabel->Hint(), u"|Select percussive patch for channel 10");
  EXPECT_EQ(plug->Channel(0).PatchLabel->Hint(), u"|Select melodic patch for channel 1");
}

TEST_F(SynthEditorTest, PortListChoiceReopensTheSynthesizerOnThatPort) {
  TRecordingHost host;
  TTestPlug* plug = MakePlug(host);
  // Drops what creating the instance logged, so the single create and load below come from the
  // choice.
  Synth->Log.clear();
  Editor(plug).DMPortSelect->ChangeValue(1, true);  // as the user's choice of the second row
  EXPECT_EQ(plug->PortGuid(), kPortB);
  const auto creates = Synth->CallsOf("create");
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0].Text, std::to_string(kPortB.Data1));
  // The reopened synthesizer gets its bank loaded again.
  EXPECT_EQ(Synth->CallsOf("load").size(), 1u);
}

TEST_F(SynthEditorTest, EffectSwitchesSetTheFlagsAndReopenTheSynthesizer) {
  TRecordingHost host;
  TTestPlug* plug = MakePlug(host);
  TSynthEditorForm& ed = Editor(plug);
  struct TStep {
    TVectorCheckBox* Switch;
    bool Down;
    std::int32_t Flags;
  };
  // Reverb is bit 1 and chorus bit 2. The steps pass through 1, 3, 2 and 0, which shows that
  // switching one effect leaves the other's bit alone.
  for (const TStep& s : {TStep{ed.ReverbBtn, true, 1}, TStep{ed.ChorusBtn, true, 3}, TStep{ed.ReverbBtn, false, 2},
                         TStep{ed.ChorusBtn, false, 0}}) {
    Synth->Log.clear();
    s.Switch->SetDownClick(s.Down, true);  // as a click toggles it
    EXPECT_EQ(plug->EffectFlags(), s.Flags);
    const auto creates = Synth->CallsOf("create");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].Arg, s.Flags);
  }
}

TEST_F(SynthEditorTest, MidiPortWheelSetsThePortTheInstanceListensTo) {
  TRecordingHost host;
  TTestPlug* plug = MakePlug(host);
  EXPECT_EQ(Editor(plug).PortSelect->Value(), 1);  // shown from the start
  Editor(plug).PortSelect->ChangeValue(9, true);
  EXPECT_EQ(plug->MidiPort(), 9);
  // A note-on for the first channel, key 60, velocity 100; the fourth byte is the port and has to
  // equal the one just chosen. The velocity arrives in the meter as its level.
  const std::uint8_t note[4] = {0x90, 60, 100, 9};
  plug->ReceiveMidi(note);
  EXPECT_EQ(plug->Channel(0).Meter->Levels[0], 100.0f);
}

TEST_F(SynthEditorTest, BankButtonLoadsTheFileChosenInTheOpenDialog) {
  TempDir dir;
  const std::string bank = dir.Write("Strings.dls", "not read by the fake synthesizer").string();
  TRecordingHost host;
  TTestPlug* plug = MakePlug(host);
  TSynthEditorForm& ed = Editor(plug);
  // A start value the dialog would not report, so the empty name checked below proves that the
  // script ran.
  std::u16string started = u"?";
  zt::testing::SetFileDialogScript([&](zt::testing::FileDialogDriver& d) {
    started = d.FileName();
    d.Cancel();
  });
  // Cleared once for both dialogs: the one load found at the end also shows that the cancelled
  // dialog added none.
  Synth->Log.clear();
  ed.LoadBtn->Click();
  EXPECT_EQ(started, u"");  // the bank file the instance plays: none yet
  EXPECT_TRUE(Synth->CallsOf("load").empty());
  EXPECT_EQ(ed.DLSLabel->Caption(), u" Roland GM/GS Sound Set");

  const std::u16string path(bank.begin(), bank.end());
  zt::testing::SetFileDialogScript([&](zt::testing::FileDialogDriver& d) {
    d.TypeFileName(path);
    EXPECT_TRUE(d.PressOpen());
  });
  ed.LoadBtn->Click();
  // The script holds references to this test's locals and must not outlive them.
  zt::testing::SetFileDialogScript(nullptr);
  EXPECT_EQ(plug->BankFile(), path);
  const auto loads = Synth->CallsOf("load");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].Text, bank);
  EXPECT_TRUE(Synth->CallsOf("create").empty());  // the bank alone, on the open synthesizer
  EXPECT_EQ(ed.DLSLabel->Caption(), u" Strings");
}

// While the port list's menu loop waits: where its window stands.
struct TListWatch {
  // Static because the idle step is a static function and has no object in which to leave its
  // result.
  static inline RECT Window{0, 0, 0, 0};
  static bool Step() {
    // Until the list's window exists there is nothing to measure, and the step reports that it did
    // nothing.
    if (!OpenMenu || !OpenMenu->TopWindow()) return false;
    // Measured before the menu is closed, while its window still stands.
    GetWindowRect(OpenMenu->TopWindow()->Handle(), &Window);
    CloseOpenMenu();
    return true;
  }
};

TEST_F(SynthEditorTest, PortListOpensAPixelLeftAndTwoPixelsWiderThanTheCombo) {
  TRecordingHost host;
  TTestPlug* plug = MakePlug(host);
  ShowEditor(plug, 100, 100);
  Pump();
  TQuickCombo* combo = Editor(plug).DMPortSelect;
  const POINT topLeft = combo->ClientToScreen(POINT{0, 0});
  // The rectangle outlives a test. Emptied here, it fails the width check if the list never opens.
  TListWatch::Window = RECT{0, 0, 0, 0};
  zt::testing::SetIdleStep(&TListWatch::Step);
  zt::testing::Click(topLeft.x + combo->Width() / 2, topLeft.y + combo->Height() / 2);
  Pump();
  zt::testing::SetIdleStep(nullptr);
  EXPECT_EQ(TListWatch::Window.left, topLeft.x - 1);
  EXPECT_EQ(TListWatch::Window.right - TListWatch::Window.left, combo->Width() + 2);
  // The list may overlap the combo's lower edge by up to two pixels.
  EXPECT_GE(TListWatch::Window.top, topLeft.y + combo->Height() - 2);
}

class MeterPaintTest : public SynthEditorTest {
 protected:
  // A channel meter Width pixels wide (channel 1's when 14) showing Level,
  // painted alone: the colour of each pixel along its middle row.
  std::vector<std::uint32_t> Row(TTestPlug* Plug, int Width, float Level) {
    TSynthEditorForm& ed = Editor(Plug);
    TWAVVolumeter* meter = Plug->Channel(0).Meter;
    // Channel 1's own meter is used at its real width. Any other width gets a new meter on each
    // call, owned by the form and painted by the same handler, so the cases can pick widths at
    // which percentages fall on whole pixels.
    if (Width != meter->Width()) {
      meter = TWAVVolumeter::Create(&ed);
      meter->SetParent(ed.SynthPanel);
      meter->SetBounds(20, 200, Width, 17);
      meter->SetStereo(false);
      meter->SetSnap(1);
      meter->SetMax(Width);  // one level unit a pixel
      meter->OnPaint = TNotifyEvent::Bind<&TSynthEditorForm::PeakMeterPaint>(&ed);
    }
    meter->Levels[0] = Level;
    meter->UpdateDisplay();
    // At 32 bits a pixel reads back as one integer, which can be compared with the form's colour
    // constants.
    TDIB* dib = TDIB::CreateSize(Width, meter->Height(), 32, false);
    dib->FillRectAlpha(dib->GetBounds(), 0xFF000000u, 256);
    PaintComposedTo(meter, dib, 0, 0);
    std::vector<std::uint32_t> row;
    // Row 8 is the middle of 17 rows, counted from 0.
    for (int x = 0; x < Width; ++x) row.push_back(*reinterpret_cast<const std::uint32_t*>(dib->PixelAddr(x, 8)));
    dib->Free();
    return row;
  }
  // The row as letters: t track, l level, h hot part.
  static std::string Letters(const std::vector<std::uint32_t>& Row) {
    // A colour that is none of the three becomes a question mark, which no expected row contains,
    // so the mismatch shows where it lies.
    std::string s;
    for (std::uint32_t p : Row)
      s += p == TSynthEditorForm::kMeterTrack   ? 't'
           : p == TSynthEditorForm::kMeterLevel ? 'l'
           : p == TSynthEditorForm::kMeterHot   ? 'h'
                                                : '?';
    return s;
  }
};

TEST_F(MeterPaintTest, TrackLevelAndTheHotPartAboveSeventyPercent) {
  TRecordingHost host;
  TTestPlug* plug = MakePlug(host);
  ShowEditor(plug);
  struct TCase {
    int Width;
    float Level;  // of 104 for channel 1's meter, of the width for another
    const char* Row;
  };
  // The hot part begins at 30 % of the width, but only once the bar is longer than 70 %. At 75 %
  // of 14 pixels the length 10.5 becomes 11; 30 % is 4.2, so 4 pixels show the level colour and 7
  // the hot one.
  for (const TCase& c : {
           TCase{14, 0, "tttttttttttttt"},
           TCase{14, -30, "tttttttttttttt"},  // a level below 0 shows as empty
           // 70 % of 14 pixels is 9.8, which the length rounds up to 10: more than 70 %.
           TCase{14, 104 * 0.7f, "llllhhhhhhtttt"},
           TCase{14, 104 * 0.75f, "llllhhhhhhhttt"},
           TCase{14, 104, "llllhhhhhhhhhh"},
           // Where 70 % is a whole pixel: at 70 % the level only, at 75 % from 30 %.
           TCase{20, 14, "lllllllllllllltttttt"},
           TCase{20, 15, "llllllhhhhhhhhhttttt"},
       })
    EXPECT_EQ(Letters(Row(plug, c.Width, c.Level)), c.Row) << c.Width << " " << c.Level;
}

// While the patch dialog's modal loop waits, the user acts in it.
struct TDialogUser {
  static inline std::int32_t Choose = -1;  // the list index to accept; -1 cancels
  static inline int Seen = 0;
  static TPatchSelForm* Open() {
    // The dialog is found among the components Application owns. Requiring it to be visible keeps
    // the step from acting on one that is not shown yet.
    for (int i = 0; i < Application->ComponentCount(); ++i)
      if (auto* d = dynamic_cast<TPatchSelForm*>(Application->Components(i)); d && d->Visible()) return d;
    return nullptr;
  }
  static bool Step() {
    TPatchSelForm* d = Open();
    if (!d) return false;
    // Counts the steps that met a dialog, so the test can tell that one really opened.
    ++Seen;
    if (Choose < 0) {
      d->CloseBtn->Click();
    } else {
      // GetNext also descends into children, which matters here: index 2 is a child of the group
      // that index 1 starts, and a walk over the top-level nodes alone would miss it.
      for (PVirtualNode n = d->PSTree->GetFirst(); n; n = d->PSTree->GetNext(n))
        if (*d->PSTree->GetNodeData<std::int32_t>(n) == Choose) d->PSTree->SetSelected(n, true);
      d->AcceptSelection();
    }
    return false;  // done: the dialog's loop sees its result
  }
};

TEST_F(SynthEditorTest, PatchLabelOpensTheChannelsDialogAndAPatchChosenIsPlayed) {
  TRecordingHost host;
  TTestPlug* plug = MakePlug(host);
  ShowEditor(plug);
  TChanInfo& chan = plug->Channel(2);
  zt::testing::SetIdleStep(&TDialogUser::Step);
  auto choose = [&](std::int32_t Index) {
    TDialogUser::Choose = Index;
    TDialogUser::Seen = 0;
    Synth->Log.clear();
    // Click returns only after the modal loop has ended, so the choice and the counter are set
    // before it and the outcome is checked after it.
    chan.PatchLabel->Click();
    EXPECT_GT(TDialogUser::Seen, 0);
    EXPECT_EQ(TDialogUser::Open(), nullptr);  // freed in every case
  };

  choose(-1);  // cancelled: nothing changes
  EXPECT_EQ(chan.WantPatch, 0);
  EXPECT_EQ(chan.CurPatch, 0);
  EXPECT_TRUE(Synth->Log.empty());

  choose(2);  // "Five b": downloaded and its bank and program sent
  EXPECT_EQ(chan.WantPatch, 0x105);
  EXPECT_EQ(chan.CurPatch, 0x105);
  const auto downloads = Synth->CallsOf("download");
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0].Arg, 0x105);
  // The messages are packed with the status in the low byte, for channel index 2: controller 0
  // with bank MSB 0, controller 32 with bank LSB 1, then program change 5. The bank comes first
  // because a program change selects from the bank set before it.
  const auto packs = Synth->CallsOf("pack");
  ASSERT_EQ(packs.size(), 3u);
  EXPECT_EQ(packs[0].Arg, 0x0000B2);
  EXPECT_EQ(packs[1].Arg, 0x0120B2);
  EXPECT_EQ(packs[2].Arg, 0x05C2);
  EXPECT_EQ(chan.PatchLabel->Caption(), u" Five b");

  // Makes the wanted patch differ from the playing one, so that the second choice has something to
  // set without any need to download or send.
  chan.WantPatch = 0;
  choose(2);  // the patch that plays already: only the wanted patch is set
  EXPECT_EQ(chan.WantPatch, 0x105);
  EXPECT_EQ(chan.CurPatch, 0x105);
  EXPECT_TRUE(Synth->CallsOf("download").empty());
  EXPECT_TRUE(Synth->CallsOf("pack").empty());
  // The idle step is global and would otherwise go on running in later tests.
  zt::testing::SetIdleStep(nullptr);
}

}  // namespace
}  // namespace zt::test
