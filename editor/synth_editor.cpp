/*
 * Connects the editor's controls to the plug-in instance behind them. FormCreate fills the port
 * list and the parameter table without an instance; BuildChannelStrips needs one from SetPlug
 * first, because the strips' controls are recorded in its channel table. After that, user events
 * read a control and pass its value to the instance, and a change of output port or effects also
 * reopens the synthesizer. The level meters are painted here too, straight into their pixel
 * buffers.
 */
#include "editor/synth_editor.h"

#include <algorithm>
#include <cmath>

#include "controls/check_boxes.h"
#include "controls/combo_button.h"
#include "controls/digi_wheel.h"
#include "controls/quick_buttons.h"
#include "controls/quick_labels.h"
#include "controls/quick_menus.h"
#include "controls/vector_wheel.h"
#include "controls/volumeter.h"
#include "core/synth_driver.h"
#include "core/test_plug.h"
#include "editor/patch_groups.h"
#include "editor/patch_select.h"
#include "editor/synth_res_module.h"
#include "graphics/dib.h"
#include "gui/quick_controls.h"
#include "gui/quick_paint.h"
#include "gui/wallpaper.h"
#include "runtime/gui_thread.h"
#include "vcl/dialogs.h"
#include "vcl/sysutils.h"
#include "vcl/typinfo.h"

namespace {

constexpr int kChannels = 16;
// Longest port description put in the list, in characters; the driver's own text is not shortened.
constexpr int kPortDescriptionMax = 128;
// The strips: the first at (23, top bevel + 4), 18-pixel rows, eight to a
// column, the second column 135 pixels to the right.
constexpr int kStripLeft = 23;
constexpr int kStripGap = 4;
constexpr int kStripRow = 18;
constexpr int kStripColumn = 135;
constexpr TCursor kHandPoint = -21;

// A strip label: centred text, vertically centred a touch high, cut with an
// ellipsis, in Arial 11.
TQuickLabel* StripLabel(TSynthEditorForm* Form, TWinControl* Parent, int L, int T, int W, TColor Color) {
  // The form is the owner, so freeing the form frees the label; the parent only places it on the
  // panel.
  TQuickLabel* label = TQuickLabel::Create(Form);
  label->SetParent(Parent);
  label->SetBounds(L, T, W, 17);
  label->SetAlignment(taCenter);
  label->SetOptions(TQuickLabelOptions{loVCenter, loVCenterUpper, loEndEllipsis, loNoFlicker});
  label->SetColor(Color);
  label->QuickFont()->SetName("Arial");
  label->QuickFont()->SetHeight(11);
  return label;
}

}  // namespace

// Defined here and not in the header because converting to the base class needs the full control
// types, which the header only forward-declares.
TWinControl* TSynthEditorForm::Panel() { return SynthPanel; }

TCustomSelector* TSynthEditorForm::ParamControl(int Index) {
  // Null for an index outside the table, and also for a parameter whose Tag no selector on the
  // panel carries.
  return Index >= 0 && Index < static_cast<int>(std::size(ParamControls)) ? ParamControls[Index] : nullptr;
}

TCustomQuickBtn* TSynthEditorForm::ReverbSwitch() { return ReverbBtn; }
TCustomQuickBtn* TSynthEditorForm::ChorusSwitch() { return ChorusBtn; }

void TSynthEditorForm::FormCreate(TObject* Sender) {
  ZT_ASSERT_GUI();
  if (DMPortSelect) {
    TStringList* items = DMPortSelect->Items();
    // Items go in with the same order as Ports(), because DMPortSelectChange uses the item index
    // directly as an index into Ports(). Sorting or filtering the list here would select the wrong
    // port there.
    for (const TSynthPort& port : SynthDriver().Ports()) items->Add(port.Description.substr(0, kPortDescriptionMax));
  }
  if (!SynthPanel) return;
  // Only direct children of the panel are searched, so a selector nested in another container is
  // not found. If two share a Tag, the later one takes the entry.
  for (int i = 0; i < SynthPanel->ControlCount(); ++i) {
    auto* selector = dynamic_cast<TCustomSelector*>(SynthPanel->Controls(i));
    const INT_PTR tag = SynthPanel->Controls(i)->Tag();
    // Only the table's own parameters: a selector with a larger tag has no
    // parameter behind it.
    if (selector && tag >= 0 && tag < static_cast<INT_PTR>(std::size(ParamControls))) ParamControls[tag] = selector;
  }
}

void TSynthEditorForm::BuildChannelStrips() {
  ZT_ASSERT_GUI();
  if (!FPlug || !SynthPanel || !TopBevel) return;
  const int top = TopBevel->Height() + kStripGap;
  int x = kStripLeft;
  int y = top;
  for (int i = 0; i < kChannels; ++i) {
    // The instance gets plain pointers to the three controls made below, while the form owns them.
    // Call this once per form: a second call would lay new strips over the old ones and replace
    // the pointers.
    TChanInfo& chan = FPlug->Channel(i);
    const UnicodeString number = IntToStr(i + 1);

    // In the first column the number covers x 4..21, the patch name 23..122 and the meter
    // 124..137; the second column's number then starts at 139. Widening one part therefore needs
    // the others and kStripColumn adjusted.
    TQuickLabel* num = StripLabel(this, SynthPanel, x - 19, y, 18, 0x3C347E);
    num->QuickFont()->SetColor(0xAAEAFF);
    num->SetTag(-1);
    num->SetCaption(number);
    chan.NumLabel = num;

    TQuickLabel* patch = StripLabel(this, SynthPanel, x, y, 100, 0x453F4C);
    patch->SetCursor(kHandPoint);
    patch->QuickFont()->SetAspect(0.9f);
    // Channel 10 is told apart by its colour; the others take the form's.
    patch->QuickFont()->SetColor(i == kPercussionChannel ? 0x5498FF : Font().Color());
    // PatchLabelClick finds its channel through this Tag, so it must stay the zero-based index,
    // not the number shown.
    patch->SetTag(i);
    patch->OnClick = TNotifyEvent::Bind<&TSynthEditorForm::PatchLabelClick>(this);
    patch->SetHint(u"|Select " + UnicodeString(i == kPercussionChannel ? u"percussive" : u"melodic") +
                   u" patch for channel " + number);
    chan.PatchLabel = patch;

    TWAVVolumeter* meter = TWAVVolumeter::Create(this);
    meter->SetParent(SynthPanel);
    meter->SetBounds(x + 101, y, 14, 17);
    meter->SetStereo(false);
    meter->SetSnap(1);
    meter->SetMax(104);
    meter->OnPaint = TNotifyEvent::Bind<&TSynthEditorForm::PeakMeterPaint>(this);
    chan.Meter = meter;

    y += kStripRow;
    // Index 7 ends the first column, so channel 9 starts again at the top, 135 pixels further
    // right.
    if (i == 7) {
      x += kStripColumn;
      y = top;
    }
  }
  // The bounds above are unscaled pixels, so the metrics are applied only once all the strips are
  // on the panel.
  ApplyMainMetrics(SynthPanel);
}

void TSynthEditorForm::CutoffWheelChange(TObject* Sender) {
  ZT_ASSERT_GUI();
  if (!FPlug || !VolWheel) return;
  // Serves VolWheel, whatever the handler's name suggests. The wheel's Tag is the parameter number
  // given to both the host and the instance.
  const std::int32_t tag = static_cast<std::int32_t>(VolWheel->Tag());
  FPlug->Host()->ParameterChanged(FPlug->Tag(), tag, VolWheel->Value());
  FPlug->ApplyParameter(tag, VolWheel->Value(), pf::Set | pf::ShowHint);
}

void TSynthEditorForm::DMPortSelectChange(TObject* Sender) {
  ZT_ASSERT_GUI();
  if (!FPlug || !DMPortSelect) return;
  const std::vector<TSynthPort>& ports = SynthDriver().Ports();
  const std::int32_t index = DMPortSelect->GetItemIndex();
  // An empty list has no port to choose: the port stays as it is.
  if (index < 0 || static_cast<std::size_t>(index) >= ports.size()) return;
  // The port is stored first because OpenSynthPort takes no argument and has to find it in the
  // instance.
  FPlug->SetPortGuid(ports[static_cast<std::size_t>(index)].Guid);
  FPlug->OpenSynthPort();
}

void TSynthEditorForm::LoadBtnClick(TObject* Sender) {
  ZT_ASSERT_GUI();
  TOpenDialog* dialog = SynthResModule ? SynthResModule->OpenDialog : nullptr;
  if (!FPlug || !dialog) return;
  // The dialog is shared by the editors of the process, so without this line it could open on a
  // file chosen for another instance.
  dialog->SetFileName(FPlug->BankFile());
  if (!dialog->Execute()) return;
  FPlug->SetBankFile(dialog->FileName());
  FPlug->LoadBank();
}

void TSynthEditorForm::PortSelectChange(TObject* Sender) {
  ZT_ASSERT_GUI();
  if (FPlug && PortSelect) FPlug->SetMidiPort(PortSelect->Value());
}

void TSynthEditorForm::ReverbBtnClick(TObject* Sender) {
  ZT_ASSERT_GUI();
  if (!FPlug) return;
  // The flags are rebuilt from zero out of both switches, so a click on either gives the complete
  // set. With reverb up and chorus down the result is DMUS_EFFECT_CHORUS alone.
  std::int32_t flags = 0;
  if (ReverbBtn && ReverbBtn->Down()) flags |= DMUS_EFFECT_REVERB;
  if (ChorusBtn && ChorusBtn->Down()) flags |= DMUS_EFFECT_CHORUS;
  FPlug->SetEffectFlags(flags);
  FPlug->OpenSynthPort();
}

void TSynthEditorForm::DMPortSelectBeforePopup(TObject* Sender, POINT& P) {
  ZT_ASSERT_GUI();
  // For a combo 100 pixels wide at x 50, the list starts at 49 and is at least 102 wide, ending at
  // 151.
  P.x -= 1;
  // The combo set the least width to its own span for this popup and puts
  // it back afterwards.
  if (DefaultMenuProp) DefaultMenuProp->MinWidth += 2;
}

void TSynthEditorForm::PatchLabelClick(TObject* Sender) {
  ZT_ASSERT_GUI();
  auto* label = dynamic_cast<TControl*>(Sender);
  if (!FPlug || !label) return;
  const INT_PTR tag = label->Tag();
  if (tag < 0 || tag >= kChannels) return;
  const int channel = static_cast<int>(tag);
  TChanInfo& chan = FPlug->Channel(channel);
  // The dialog lists a copy: a bank loaded while it is open (the host may
  // load a state meanwhile) cannot pull the entries from under it.
  const TDMPatchList patches = FPlug->Patches();
  TPatchSelForm* dialog = TPatchSelForm::Create(Application);
  std::int32_t chosen = 0;
  bool accepted = false;
  try {
    // The dialog keeps the address of the local copy, so it must be freed before this function
    // returns, as both paths below do.
    dialog->FillPatchTree(channel, &patches, chan.WantPatch);
    if (dialog->ShowModal() == mrOk && dialog->Selected >= 0 &&
        static_cast<std::size_t>(dialog->Selected) < patches.size()) {
      chosen = patches[static_cast<std::size_t>(dialog->Selected)].Patch;
      accepted = true;
    }
  } catch (...) {
    // Application owns the dialog, so without this an exception would leave it alive with a
    // pointer to a list that is gone.
    dialog->Free();
    throw;
  }
  dialog->Free();
  if (!accepted) return;
  // The wish is recorded even when nothing needs downloading: with WantPatch 40 and CurPatch 0,
  // picking patch 0 sets WantPatch to 0 and leaves the synthesizer alone.
  chan.WantPatch = chosen;
  // What plays is the code last downloaded for the channel (CurPatch).
  if (chosen != chan.CurPatch) {
    chan.CurPatch = chosen;
    FPlug->SelectChannelPatch(channel, true);
  }
}

void TSynthEditorForm::PeakMeterPaint(TObject* Sender) {
  ZT_ASSERT_GUI();
  auto* meter = dynamic_cast<TWAVVolumeter*>(Sender);
  TQuickControlCanvasEx* canvas = meter ? QuickCanvasOf(meter) : nullptr;
  TDIB* dib = canvas ? canvas->DIB : nullptr;
  if (!dib) return;
  const int w = meter->Width(), h = meter->Height();
  // The shown length rounded up (a level that is not above 0 shows nothing).
  const double shown = static_cast<double>(meter->Shown(0)) + 0.4999999701976776;
  // Adding just under a half before rounding moves a fraction up but keeps whole levels: 3.2 gives
  // 4, 3 stays 3. The minimum caps the bar at the meter's width.
  const int length = shown > 0 ? static_cast<int>(std::nearbyint(std::min(shown, static_cast<double>(w)))) : 0;
  // The fills are opaque and overlap, so their order matters: track, level, then hot part.
  dib->FillRectAlpha(RECT{0, 0, w, h}, kMeterTrack, 256);
  dib->FillRectAlpha(RECT{0, 0, length, h}, kMeterLevel, 256);
  // At width 14 the limit is 9.8: a length of 9 stays in the level colour, while 10 paints pixels
  // 4 to 9 hot.
  if (length > 0.7 * w) {
    const int from = static_cast<int>(std::nearbyint(0.3 * w));
    dib->FillRectAlpha(RECT{from, 0, length, h}, kMeterHot, 256);
  }
}

void RegisterSynthEditorForm() {
  // The form definition refers to handlers and components by these strings, so renaming one here
  // means changing the definition as well.
  RegisterClassInfo<TSynthEditorForm, TPluginSupportForm>("TSynthEditorForm")
      .Method<&TSynthEditorForm::FormCreate>("FormCreate")
      .Method<&TSynthEditorForm::CutoffWheelChange>("CutoffWheelChange")
      .Method<&TSynthEditorForm::DMPortSelectChange>("DMPortSelectChange")
      .Method<&TSynthEditorForm::LoadBtnClick>("LoadBtnClick")
      .Method<&TSynthEditorForm::PortSelectChange>("PortSelectChange")
      .Method<&TSynthEditorForm::ReverbBtnClick>("ReverbBtnClick")
      .Method<&TSynthEditorForm::DMPortSelectBeforePopup>("DMPortSelectBeforePopup")
      .Method<&TSynthEditorForm::PatchLabelClick>("PatchLabelClick")
      .Method<&TSynthEditorForm::PeakMeterPaint>("PeakMeterPaint")
      .Field<&TSynthEditorForm::SynthPanel>("SynthPanel")
      .Field<&TSynthEditorForm::TopBevel>("TopBevel")
      .Field<&TSynthEditorForm::MidBevel>("MidBevel")
      .Field<&TSynthEditorForm::BottomBevel>("BottomBevel")
      .Field<&TSynthEditorForm::BottomVLinesBevel>("BottomVLinesBevel")
      .Field<&TSynthEditorForm::FooterBevel>("FooterBevel")
      .Field<&TSynthEditorForm::VolWheel>("VolWheel")
      .Field<&TSynthEditorForm::DMPortSelect>("DMPortSelect")
      .Field<&TSynthEditorForm::LoadBtn>("LoadBtn")
      .Field<&TSynthEditorForm::PortSelect>("PortSelect")
      .Field<&TSynthEditorForm::DLSLabel>("DLSLabel")
      .Field<&TSynthEditorForm::ReverbBtn>("ReverbBtn")
      .Field<&TSynthEditorForm::ChorusBtn>("ChorusBtn")
      .Field<&TSynthEditorForm::PoweredByLabel>("PoweredByLabel")
      .Field<&TSynthEditorForm::ZorbiLabel>("ZorbiLabel")
      .Field<&TSynthEditorForm::TavikLabel>("TavikLabel")
      .Field<&TSynthEditorForm::DMPortSelectLabel>("DMPortSelectLabel");
}
