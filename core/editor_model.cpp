/*
 * Keeps an editor's state in plain fields, so a host or test can drive it without real windows. A
 * change of the volume wheel runs through CutoffWheelChange to the host and then to the instance.
 * Meter levels are only stored by SetMeterLevel; UpdateMeterDisplay turns them into a shown length
 * and counts the change. TModelGui passes animation callbacks to its timer, which calls them from
 * Tick. PlugGui falls back to the model services while none are installed, so callers always get
 * an object.
 */
#include "core/editor_model.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "controls/quick_menus.h"
#include "core/synth_driver.h"
#include "core/test_plug.h"
#include "runtime/gui_thread.h"
#include "vcl/forms.h"

namespace {

TPlugGui* g_gui = nullptr;

constexpr int kMeterWidth = 14;
constexpr int kMeterMax = 104;

UnicodeString Ascii(const std::string& s) { return UnicodeString(s.begin(), s.end()); }

// Subtracting just under one half before rounding to nearest makes this round down for sizes from
// zero up: 27 * 1.25 = 33.75 becomes 33.25 and gives 33, while a whole 14 becomes 13.50000003 and
// stays 14.
std::int32_t ScaledSize(int Size, float Scale) {
  return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(Size) * Scale - 0.4999999701976776));
}

}  // namespace

// ---------------------------------------------------------------------------
// Controls

TModelControl::TModelControl(TComponent* AOwner, const UnicodeString& AName, const UnicodeString& AHint)
    : TControl(AOwner), FHint(AHint) {
  ZT_ASSERT_GUI();
  SetName(AName);
}

// Freed with Free, the component library forgets the control as the hint
// control itself; a plain delete is covered here.
TModelControl::~TModelControl() {
  ZT_ASSERT_GUI();
  if (Application) Application->ControlDestroyed(this);
}

void TModelSelector::ChangeValue(std::int32_t NewValue, bool Notify) {
  ZT_ASSERT_GUI();
  // The inner max keeps the bounds in order, which std::clamp requires, even if FMax is below
  // FMin. With a range of 0 to 160, 200 becomes 160, and no event follows if the value was 160
  // already.
  NewValue = std::clamp(NewValue, FMin, std::max(FMin, FMax));
  if (NewValue == FValue) return;
  FValue = NewValue;
  if (Notify && OnChange) OnChange(nullptr);
}

void TModelSelector::ResetToDefault() {
  ZT_ASSERT_GUI();
  if (DefaultValue == 2147483647) return;
  ChangeValue(DefaultValue, true);
}

// ---------------------------------------------------------------------------
// Editor

TModelEditor::TModelEditor(TTestPlug* Plug) : TComponent(nullptr), FPlug(Plug) {
  ZT_ASSERT_GUI();
  // What the form's definition and its create handler set up.
  for (const TSynthPort& port : SynthDriver().Ports()) FPortItems.push_back(port.Description.substr(0, 128));
  // The fields are written directly rather than through ChangeValue, so building the form sends no
  // change to the host.
  FVolWheel.FMin = 0;
  FVolWheel.FMax = 160;
  FVolWheel.FValue = 128;
  FVolWheel.DefaultValue = 128;
  FVolWheel.FTag = 0;
  FVolWheel.FHint = u"|^b^aVolume";
  FVolWheel.OnChange = TNotifyEvent::Bind<&TModelEditor::CutoffWheelChange>(this);
  TModelControl::Create(this, u"VolWheel", u"|^b^aVolume");
  TModelControl::Create(this, u"DMPortSelect", u"|DirectMusic output device");
  TModelControl::Create(this, u"LoadBtn", u"|Open a new bank");
  TModelControl::Create(this, u"PortSelect", u"|MIDI input port number");
  TModelControl::Create(this, u"ReverbBtn", u"|Built-in reverb");
  TModelControl::Create(this, u"ChorusBtn", u"|Built-in chorus");
  // The channel strips.
  for (int i = 0; i < 16; ++i) {
    UnicodeString number = Ascii(std::to_string(i + 1));
    // Index 9 is channel 10, the one whose hint says percussive. The text starts with a bar
    // because the long hint is the part after it.
    UnicodeString hint = u"|Select " + UnicodeString(i == 9 ? u"percussive" : u"melodic") + u" patch for channel " + number;
    TModelControl::Create(this, u"PatchLabel" + number, hint);
  }
}

TModelControl* TModelEditor::ControlNamed(const UnicodeString& Name) const {
  ZT_ASSERT_GUI();
  return dynamic_cast<TModelControl*>(FindComponent(Name));
}

// Runs only as the wheel's OnChange, so a ChangeValue call with Notify false reaches neither the
// host nor the instance.
void TModelEditor::CutoffWheelChange(TObject* Sender) {
  FPlug->Host()->ParameterChanged(FPlug->Tag(), FVolWheel.Tag(), FVolWheel.Value());
  FPlug->ApplyParameter(FVolWheel.Tag(), FVolWheel.Value(), pf::Set | pf::ShowHint);
}

void TModelEditor::SetPatchLabel(int Channel, const UnicodeString& Text) {
  if (Channel >= 0 && Channel < 16) FPatchLabels[static_cast<std::size_t>(Channel)] = Text;
}

float TModelEditor::MeterLevel(int Channel) {
  return Channel >= 0 && Channel < 16 ? FMeters[static_cast<std::size_t>(Channel)].Level : 0.0f;
}

void TModelEditor::SetMeterLevel(int Channel, float Level) {
  if (Channel >= 0 && Channel < 16) FMeters[static_cast<std::size_t>(Channel)].Level = Level;
}

void TModelEditor::UpdateMeterDisplay(int Channel) {
  if (Channel < 0 || Channel >= 16) return;
  TMeter& m = FMeters[static_cast<std::size_t>(Channel)];
  // Maps levels of 0 to 104 onto the scaled meter width: at scale 1 a level of 52 shows as 14 /
  // 104 * 52 = 7 pixels. Higher levels are not cut off here.
  double scale = static_cast<double>(ScaledSize(kMeterWidth, FScale)) / kMeterMax;
  float shown = m.Level > 0 ? static_cast<float>(scale * m.Level) : 0.0f;
  if (shown != m.Shown || std::isnan(shown) || std::isnan(m.Shown)) {
    m.Shown = shown;
    ++m.Repaints;
  }
}

void TModelEditor::ResetMeters() {
  for (TMeter& m : FMeters) {
    // A meter already showing nothing needs no repaint. The count itself survives the reset.
    if (m.Shown != 0) ++m.Repaints;
    m = TMeter{0, 0, m.Repaints};
  }
}

// The returned handle is the address of a member of this editor. It serves for comparison only and
// must not outlive the editor.
HWND TModelEditor::ShowPanel(HWND ParentWindow) {
  FParentWindow = ParentWindow;
  return PanelHandle();
}

bool TModelEditor::ControlInWindow(const TControl* Control, HWND Wnd) {
  // Every control of the model lies on its panel; others are in no window of it.
  return Wnd == PanelHandle() && FParentWindow && OwnsControl(Control);
}

void TModelEditor::PaintToBitmap(HWND Wnd, TPlugBitmap& Bitmap) {
  if (Wnd != PanelHandle()) return;
  std::int32_t w = std::min(ScaledSize(kPanelWidth, FScale), Bitmap.Width);
  std::int32_t h = std::min(ScaledSize(kPanelHeight, FScale), Bitmap.Height);
  if (w <= 0 || h <= 0) return;
  std::int32_t bevel = ScaledSize(kTopBevelHeight, FScale);
  Bitmap.UsedWidth = w;
  Bitmap.UsedHeight = h;
  // The picture is bottom-up: memory row r holds picture row h - 1 - r.
  for (std::int32_t r = 0; r < h; ++r) {
    // y counts from the top, so a bitmap that is too short loses the bottom of the panel. At full
    // size, r = 247 is y = 0 and lies in the bevel.
    std::int32_t y = h - 1 - r;
    COLORREF c = y < bevel ? kBevelColor : kPanelColor;
    // Rows are packed at w * 3 bytes without padding, so a reader must take UsedWidth, not Width,
    // as the row length.
    BYTE* row = Bitmap.Bits + static_cast<std::size_t>(r) * static_cast<std::size_t>(w) * 3;
    for (std::int32_t x = 0; x < w; ++x) {
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
}

// ---------------------------------------------------------------------------
// Animation timer

int TModelAnimTimer::AddCallback(const TAnimCallback& Callback) {
  ZT_ASSERT_GUI();
  if (!Callback) return 0;
  if (IsRegistered(Callback)) return 2;
  FCallbacks.push_back(Callback);
  return 1;
}

bool TModelAnimTimer::RemoveCallback(const TAnimCallback& Callback) {
  ZT_ASSERT_GUI();
  auto it = std::find(FCallbacks.begin(), FCallbacks.end(), Callback);
  if (it == FCallbacks.end()) return false;
  FCallbacks.erase(it);
  return true;
}

bool TModelAnimTimer::RemoveCallbacksOf(const void* Object) {
  ZT_ASSERT_GUI();
  auto before = FCallbacks.size();
  FCallbacks.erase(std::remove_if(FCallbacks.begin(), FCallbacks.end(),
                                  [&](const TAnimCallback& c) { return c.IsOf(Object); }),
                   FCallbacks.end());
  return FCallbacks.size() != before;
}

bool TModelAnimTimer::IsRegistered(const TAnimCallback& Callback) const {
  ZT_ASSERT_GUI();
  return std::find(FCallbacks.begin(), FCallbacks.end(), Callback) != FCallbacks.end();
}

void TModelAnimTimer::Tick(int Frames) {
  ZT_ASSERT_GUI();
  // Callbacks can read the frame count through AnimFramesDue during the tick; afterwards it
  // returns to 1.
  FFramesDue = Frames;
  // Callbacks may remove themselves or others while the tick runs.
  std::vector<TAnimCallback> due = FCallbacks;
  // Walking the copy keeps the iteration valid when a callback changes the list. One added during
  // this tick waits for the next.
  for (const TAnimCallback& c : due)
    if (IsRegistered(c)) c();
  FFramesDue = 1;
}

// ---------------------------------------------------------------------------
// Services

void TModelGui::EnsureResModule() {
  ZT_ASSERT_GUI();
  if (FResModule) return;
  FResModule = true;
  ++FResModuleCreations;
}

bool TModelGui::AddAnimCallback(const TAnimCallback& Callback, bool RunNow) {
  ZT_ASSERT_GUI();
  int result = FTimer.AddCallback(Callback);
  // A callback that was registered before (result 2) is not run again here, yet the caller still
  // gets true.
  if (RunNow && result == 1) Callback();
  return result != 0;
}

UnicodeString TModelGui::HintOf(const TControl* Control) {
  ZT_ASSERT_GUI();
  auto* c = dynamic_cast<const TModelControl*>(Control);
  return c ? c->Hint() : UnicodeString();
}

TModelGui& ModelGui() {
  ZT_ASSERT_GUI();
  static TModelGui model;
  return model;
}

TModelEditor* ModelEditorOf(TTestPlug* Plug) {
  ZT_ASSERT_GUI();
  return Plug ? dynamic_cast<TModelEditor*>(Plug->EditorForm()) : nullptr;
}

TPlugGui& PlugGui() {
  ZT_ASSERT_GUI();
  return g_gui ? *g_gui : ModelGui();
}

void SetPlugGui(TPlugGui* Gui) {
  ZT_ASSERT_GUI();
  g_gui = Gui;
}

// The leading :: selects the global function; without it the method would call itself without end.
int TModelGui::MenuNavigationKey(int Code, int Delta) { return ::MenuNavigationKey(Code, Delta); }
