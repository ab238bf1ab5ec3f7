// The dispatcher messages and the editor hosting: show and hide with the
// meters and the animation callbacks, editor size, sample rate, menu keys
// and the editor snapshot.
#include <cstring>
#include <vector>

#include "controls/menu_window.h"
#include "controls/quick_menus.h"
#include "tests/core/plug_fixture.h"
#include "win/clock.h"
#include "win/testing_input.h"

namespace zt::test {
namespace {

using host::THostCall;
using host::TRecordingHost;

class PlugMessagesTest : public PlugTest {
 protected:
  static TAnimEvent DecayOf(TTestPlug* p) { return TAnimEvent::Bind<&TTestPlug::DecayMeters>(p); }
  static TAnimEvent TickOf(TLumoZorbiPlug* p) { return TAnimEvent::Bind<&TLumoZorbiPlug::EditorTick>(p); }
  static TAnimEvent Tracker() { return TAnimEvent::Bind<&TPlugHelper::TrackHintControl>(PlugHelper); }
  // Whether the shared animation timer holds c (asked by registering it
  // again, which a registered callback refuses).
  static bool Registered(const TAnimEvent& c) {
    glyvane::ISharedAnimTimer* timer = SharedAnimTimer();
    if (!timer) return false;
    const glyvane::TAnimCallback cb{c.Code(), c.Data()};
    if (timer->AddCallback(cb) == glyvane::AnimAlreadyRegistered) return true;
    timer->RemoveCallback(cb);
    return false;
  }
  static float Level(TTestPlug* p, int Channel) { return p->Channel(Channel).Meter->Levels[0]; }
  static float Shown(TTestPlug* p, int Channel) { return p->Channel(Channel).Meter->Shown(0); }
};

TEST_F(PlugMessagesTest, EditorSizeFollowsTheDisplayScale) {
  struct TCase {
    int PPI;
    RECT Rect;
    std::int32_t Footer;
  };
  for (const TCase& c : {TCase{96, {277, 215, 277, 248}, 33}, TCase{144, {415, 322, 415, 372}, 49}}) {
    // The panel takes the main display metrics when its strips are built.
    MainDispMetrics->SetPPIAll(c.PPI);
    TRecordingHost host;
    TTestPlug* plug = NewPlug(host);
    RECT r{-1, -1, -1, -1};
    TPlugEditorExtra extra{77, -1};
    EXPECT_EQ(plug->HandleMessage(pm::EditorSize, reinterpret_cast<INT_PTR>(&r), reinterpret_cast<INT_PTR>(&extra)), 0);
    EXPECT_EQ(r.left, c.Rect.left) << c.PPI;
    EXPECT_EQ(r.top, c.Rect.top) << c.PPI;
    EXPECT_EQ(r.right, c.Rect.right) << c.PPI;
    EXPECT_EQ(r.bottom, c.Rect.bottom) << c.PPI;
    EXPECT_EQ(extra.Field0, 77);
    EXPECT_EQ(extra.FooterHeight, c.Footer) << c.PPI;
    // Null records are ignored.
    EXPECT_EQ(plug->HandleMessage(pm::EditorSize, 0, 0), 0);
    MainDispMetrics->SetPPIAll(96);
  }
}

TEST_F(PlugMessagesTest, ShowAndHideMoveThePanelAndTheCallbacks) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  TSynthEditorForm& ed = Editor(plug);
  EXPECT_FALSE(Registered(DecayOf(plug)));
  EXPECT_EQ(ed.SynthPanel->Parent(), &ed);

  HWND window = ShowEditor(plug);
  EXPECT_EQ(ed.SynthPanel->Parent(), nullptr);
  EXPECT_EQ(ed.SynthPanel->ParentWindow(), window);
  ASSERT_TRUE(ed.SynthPanel->HandleAllocated());
  EXPECT_EQ(plug->EditorHandle(), ed.SynthPanel->Handle());
  EXPECT_EQ(GetParent(ed.SynthPanel->Handle()), window);
  EXPECT_TRUE(Registered(DecayOf(plug)));
  EXPECT_TRUE(Registered(TickOf(plug)));
  EXPECT_TRUE(Registered(Tracker()));
  // Registered with RunNow: the meters took a step outside any tick, one
  // of no frames.
  EXPECT_EQ(Level(plug, 0), 0.0f);

  HideEditor(plug);
  EXPECT_EQ(ed.SynthPanel->ParentWindow(), nullptr);
  EXPECT_EQ(ed.SynthPanel->Parent(), &ed);
  EXPECT_EQ(plug->EditorHandle(), nullptr);
  EXPECT_FALSE(Registered(DecayOf(plug)));
  EXPECT_FALSE(Registered(TickOf(plug)));
  EXPECT_FALSE(Registered(Tracker()));
}

TEST_F(PlugMessagesTest, MetersRiseOnNoteOnDecayPerFrameAndResetOnShow) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  ShowEditor(plug);

  const std::uint8_t loud[4] = {0x92, 60, 127, 1}, soft[4] = {0x92, 61, 0, 1}, other[4] = {0x93, 60, 90, 2};
  plug->ReceiveMidi(loud);
  EXPECT_EQ(Level(plug, 2), 104.0f);  // at most 104
  plug->ReceiveMidi(soft);
  EXPECT_EQ(Level(plug, 2), 104.0f);  // velocity 0 does not lower it
  plug->ReceiveMidi(other);
  EXPECT_EQ(Level(plug, 3), 0.0f);  // another MIDI port: nothing

  Tick(2);
  EXPECT_FLOAT_EQ(Shown(plug, 2), 14.0f);  // shown from the level before the decay: the whole meter
  EXPECT_EQ(Level(plug, 2), 104.0f - 26.0f);
  EXPECT_EQ(Level(plug, 3), -26.0f);  // not clamped at 0

  HideEditor(plug);
  ShowEditor(plug);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(Shown(plug, i), 0.0f) << i;
    EXPECT_EQ(Level(plug, i), 0.0f) << i;
  }
}

TEST_F(PlugMessagesTest, HintTrackerIsRegisteredWhileAnyEditorIsOpen) {
  TRecordingHost h1, h2;
  TTestPlug* a = NewPlug(h1, 1);
  TTestPlug* b = NewPlug(h2, 2);
  ShowEditor(a, 100, 100);
  HWND bw = ShowEditor(b, 500, 100);
  b->HandleMessage(pm::EditorShow, 0, reinterpret_cast<INT_PTR>(bw));  // a second show adds nothing
  EXPECT_EQ(PlugHelper->OpenEditors, (std::vector<TLumoZorbiPlug*>{a, b}));
  HideEditor(a);
  EXPECT_TRUE(Registered(Tracker()));
  EXPECT_FALSE(Registered(DecayOf(a)));
  EXPECT_TRUE(Registered(DecayOf(b)));
  HideEditor(b);
  EXPECT_FALSE(Registered(Tracker()));
  EXPECT_TRUE(PlugHelper->OpenEditors.empty());
}

TEST_F(PlugMessagesTest, DestroyingAnInstanceWithItsEditorShownLeavesNoTraces) {
  TRecordingHost h1, h2;
  TTestPlug* a = NewPlug(h1, 1);
  TTestPlug* b = NewPlug(h2, 2);
  ShowEditor(a, 100, 100);
  ShowEditor(b, 500, 100);
  Destroy(b);
  EXPECT_EQ(PlugHelper->OpenEditors, (std::vector<TLumoZorbiPlug*>{a}));
  EXPECT_TRUE(Registered(Tracker()));
  Destroy(a);
  EXPECT_TRUE(PlugHelper->OpenEditors.empty());
  for (const TAnimEvent& c : {Tracker(), DecayOf(a), TickOf(a), DecayOf(b), TickOf(b)}) EXPECT_FALSE(Registered(c));
}

TEST_F(PlugMessagesTest, SampleRateMessageRecreatesTheSynthesizerOnlyForANewRate) {
  TFakeSynthDriver& synth = UseFakeSynth();
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  synth.Log.clear();
  for (INT_PTR rate : {INT_PTR{44100}, INT_PTR{0}, INT_PTR{-48000}, INT_PTR{1} << 40})
    plug->HandleMessage(pm::SampleRate, 0, rate);
  EXPECT_TRUE(synth.Log.empty());
  plug->HandleMessage(pm::SampleRate, 0, 48000);
  EXPECT_EQ(plug->AudioRenderer()->SampleRate, 48000);
  EXPECT_EQ(synth.SynthRate(), 48000);
  ASSERT_GE(synth.Log.size(), 3u);
  EXPECT_EQ(synth.Log[0].Op, "free");
  EXPECT_EQ(synth.Log[1].Op, "create");
  EXPECT_EQ(synth.Log[2].Op, "load");
  EXPECT_EQ(synth.LiveRecords, 1);
}

TEST_F(PlugMessagesTest, ResetAndMenuKeysAndUnknownMessages) {
  TFakeSynthDriver& synth = UseFakeSynth();
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  synth.Log.clear();
  EXPECT_EQ(plug->HandleMessage(pm::SynthReset, 0, 0), 0);
  EXPECT_EQ(synth.CallsOf("reset").size(), 1u);
  // No popup menu is open: a navigation key is not one of its codes.
  EXPECT_EQ(plug->HandleMessage(pm::MenuKey, 0, 0), 0);
  for (std::int32_t id : {1, 3, 6, 22, 99, -1}) EXPECT_EQ(plug->HandleMessage(id, 1, 2), 0) << id;
}

// While a popup menu's loop waits, the host forwards navigation keys.
struct TMenuKeyDriver {
  static inline TTestPlug* Plug = nullptr;
  static inline TQuickPopupMenu* Menu = nullptr;
  static inline std::vector<INT_PTR> Results;
  static inline std::vector<TMenuItem*> Hot;
  static bool Step() {
    if (!Menu->Running) return false;
    auto hot = [] { return Menu->TopWindow() ? Menu->TopWindow()->HotItem : nullptr; };
    for (INT_PTR code : {1, 2, 14, 43}) {
      Results.push_back(Plug->HandleMessage(pm::MenuKey, code, 1));
      Hot.push_back(hot());
    }
    Results.push_back(Plug->HandleMessage(pm::MenuKey, 11, 1));  // Escape closes the menu
    return true;
  }
};

TEST_F(PlugMessagesTest, MenuKeysReachTheOpenPopupMenu) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  TQuickPopupMenu* menu = TQuickPopupMenu::Create(nullptr);
  TMenuItem* a = AddQuickMenuItem(menu->Items(), -1, u"A", TNotifyEvent{});
  TMenuItem* b = AddQuickMenuItem(menu->Items(), -1, u"B", TNotifyEvent{});
  const bool manual = zt::platform::Clock::IsManual();
  zt::platform::Clock::SetManual(true);
  TMenuKeyDriver::Plug = plug;
  TMenuKeyDriver::Menu = menu;
  zt::testing::SetIdleStep(&TMenuKeyDriver::Step);
  menu->Popup(20, 20);
  zt::testing::SetIdleStep(nullptr);
  zt::platform::Clock::SetManual(manual);
  EXPECT_EQ(TMenuKeyDriver::Results, (std::vector<INT_PTR>{1, 0, 1, 1, 1}));
  // Down, nothing for code 2, down again; right on a leaf stays.
  EXPECT_EQ(TMenuKeyDriver::Hot, (std::vector<TMenuItem*>{a, a, b, b}));
  EXPECT_FALSE(menu->Running);
  EXPECT_EQ(plug->HandleMessage(pm::MenuKey, 1, 1), 0);  // closed: no code is the menu's
  menu->Free();
}

class SnapshotTest : public PlugMessagesTest {
 protected:
  std::vector<BYTE> Pixels = std::vector<BYTE>(400 * 300 * 3, 0xEE);
  TPlugBitmap Record(std::int32_t W, std::int32_t H, std::int32_t UsedWidth = 0) {
    return TPlugBitmap{Pixels.data(), W, H, 0, UsedWidth, 0};
  }
  bool Untouched() const {
    return std::all_of(Pixels.begin(), Pixels.end(), [](BYTE b) { return b == 0xEE; });
  }
};

TEST_F(SnapshotTest, RefusedWithoutAShownEditorOrWithUsedWidthSet) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  TPlugBitmap rec = Record(400, 300);
  plug->HandleMessage(pm::Snapshot, 0, reinterpret_cast<INT_PTR>(&rec));
  EXPECT_TRUE(Untouched());
  EXPECT_EQ(rec.UsedWidth, 0);

  ShowEditor(plug);
  rec = Record(400, 300, 5);
  plug->HandleMessage(pm::Snapshot, 0, reinterpret_cast<INT_PTR>(&rec));
  EXPECT_TRUE(Untouched());
  EXPECT_EQ(rec.UsedHeight, 0);

  HideEditor(plug);
  rec = Record(400, 300);
  plug->HandleMessage(pm::Snapshot, 0, reinterpret_cast<INT_PTR>(&rec));
  EXPECT_TRUE(Untouched());

  ShowEditor(plug);
  plug->HandleMessage(pm::Snapshot, 0, 0);  // no record
  rec = TPlugBitmap{nullptr, 400, 300, 0, 0, 0};
  plug->HandleMessage(pm::Snapshot, 0, reinterpret_cast<INT_PTR>(&rec));
  EXPECT_EQ(rec.UsedWidth, 0);
}

TEST_F(SnapshotTest, DrawsAtMostThePanelBottomUpWithoutRowPadding) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  ShowEditor(plug);
  TPlugBitmap rec = Record(400, 300);
  plug->HandleMessage(pm::Snapshot, 0, reinterpret_cast<INT_PTR>(&rec));
  ASSERT_EQ(rec.UsedWidth, 277);
  ASSERT_EQ(rec.UsedHeight, 248);
  // Picture row y is memory row 247 - y; rows are 3 x 277 bytes.
  auto color = [&](int x, int y) {
    const BYTE* p = Pixels.data() + (static_cast<std::size_t>(247 - y) * 277 + x) * 3;
    return RGB(p[2], p[1], p[0]);
  };
  constexpr COLORREF kBevel = 0x6D685F, kPanel = 0x91837E;
  EXPECT_EQ(color(1, 1), kBevel);          // the top bevel, first picture row from the top
  EXPECT_EQ(color(138, 27), kPanel);       // the panel between the top and middle bevels
  EXPECT_EQ(color(276, 247), kBevel);      // the footer, the last row
  EXPECT_EQ(Pixels[277 * 248 * 3], 0xEE);  // nothing after the picture

  // A smaller record takes what fits.
  std::fill(Pixels.begin(), Pixels.end(), 0xEE);
  rec = Record(100, 20);
  plug->HandleMessage(pm::Snapshot, 0, reinterpret_cast<INT_PTR>(&rec));
  EXPECT_EQ(rec.UsedWidth, 100);
  EXPECT_EQ(rec.UsedHeight, 20);
  EXPECT_EQ(Pixels[100 * 20 * 3], 0xEE);
}

}  // namespace
}  // namespace zt::test
