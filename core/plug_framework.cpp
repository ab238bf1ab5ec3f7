/*
 * Connects plug-in instances to their host: requests come in through HandleMessage and
 * HandleEvent, and queries and texts go out through SendHostMessage and ShowHintText. The
 * instances share PlugHelper, which lists the living instances and the shown editors and uses
 * those lists to route hints and idle messages. ZorbiPlug_Init has to run before the first
 * instance is made, and ZorbiPlug_Fini after the last is destroyed. Scratch memory passes between
 * ReserveScratch and TakeScratch by atomic exchange, so the render call itself neither allocates
 * nor frees.
 */
#include "core/plug_framework.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/quick_menus.h"
#include "core/plug_strings.h"
#include "graphics/dib.h"
#include "graphics/dibmp.h"
#include "gui/quick_controls.h"
#include "gui/quick_paint.h"
#include "runtime/gui_thread.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/sysutils.h"
#include "win/input.h"
#include "win/windowing.h"

TPlugHelper* PlugHelper = nullptr;

namespace {
TPlugGui* g_gui = nullptr;
}  // namespace

TPlugGui* PlugGui() {
  ZT_ASSERT_GUI();
  return g_gui;
}

void SetPlugGui(TPlugGui* Gui) {
  ZT_ASSERT_GUI();
  g_gui = Gui;
}

// Each thread has its own hook, so one set on the GUI thread is not seen by work running on
// another thread.
TProgressEvent& ProgressHook() {
  thread_local TProgressEvent hook;
  return hook;
}

UnicodeString& ProgressText() {
  thread_local UnicodeString text;
  return text;
}

namespace {

// Host text arrives as zero-terminated UTF-8; a host that hands out an
// unterminated buffer is cut off here rather than read without end.
constexpr std::size_t kMaxHostText = 32768;

UnicodeString DecodeHostText(INT_PTR Text) {
  const char* p = reinterpret_cast<const char*>(Text);
  if (!p) return {};
  return UTF8ToString(std::string_view(p, strnlen(p, kMaxHostText)));
}

// A host that never ends its list of menu entries must not hang the menu.
constexpr int kMaxHostMenuEntries = 1000;

TProgressEvent ProgressOf(TLumoZorbiPlug* Plug) { return TProgressEvent::Bind<&TLumoZorbiPlug::ReportProgress>(Plug); }

// Removal binds a fresh event and relies on it comparing equal to the registered one, so both
// sides must build it here.
TAnimEvent TrackHintCallback(TPlugHelper* Helper) { return TAnimEvent::Bind<&TPlugHelper::TrackHintControl>(Helper); }

}  // namespace

// ---------------------------------------------------------------------------
// TPlugHelper

TPlugHelper::~TPlugHelper() {
  ZT_ASSERT_GUI();
  RemoveAnimCallbacksOf(this);
}

void TPlugHelper::GetMainFormHandle(HWND& Handle) {
  ZT_ASSERT_GUI();
  Handle = HostMainWindow;
}

// Searches from the last opened editor back to the first for the one holding the hinted control.
// With no match the first opened editor shows the hint, so a hint without a control still appears.
void TPlugHelper::RouteHint(TObject* Sender) {
  ZT_ASSERT_GUI();
  if (OpenEditors.empty()) return;
  TControl* control = Application->HintControl();
  TLumoZorbiPlug* target = nullptr;
  if (control) {
    for (auto it = OpenEditors.rbegin(); it != OpenEditors.rend(); ++it) {
      if ((*it)->EditorContains(control)) {
        target = *it;
        break;
      }
    }
  }
  if (!target) target = OpenEditors.front();
  target->ShowHintText(GetLongHint(Application->Hint()));
}

// Only the oldest instance reports, so the host gets one idle message per pass however many
// instances exist.
void TPlugHelper::AppIdle(TObject* Sender, bool& Done) {
  ZT_ASSERT_GUI();
  if (Instances.empty()) return;
  Instances.front()->SendHostMessage(hm::Idle, 0, 0);
}

void TPlugHelper::TrackHintControl() {
  ZT_ASSERT_GUI();
  // While a control holds the mouse, as in a drag, the hint stays as it is.
  if (GetCaptureControl()) return;
  POINT cursor{0, 0};
  if (!GetCursorPos(&cursor)) return;
  TControl* control = FindDragTarget(cursor, true);
  if (!control) return;
  // The control has to be set first: SetHint can fire OnHint at once, and RouteHint then reads
  // HintControl to pick the editor.
  Application->SetHintControl(control);
  Application->SetHint(control->Hint());
}

// ---------------------------------------------------------------------------
// TLumoZorbiPlug

TLumoZorbiPlug::TLumoZorbiPlug(INT_PTR Tag, TZorbiPlugHost* Host) {
  ZT_ASSERT_GUI();
  FTag = Tag;
  FHost = Host;
  SendHostMessage(hm::Hello, 0, 0);
  PlugHelper->Instances.push_back(this);
  // These application settings are process-wide and are made again by each new instance, so the
  // window handles from the latest one stand.
  Application->SetMainFormOnTaskBar(true);
  PlugHelper->HostMainWindow = reinterpret_cast<HWND>(SendHostMessage(hm::MainWindow, 0, 0));
  Application->OnGetMainFormHandle = TGetHandleEvent::Bind<&TPlugHelper::GetMainFormHandle>(PlugHelper);
  Application->OnHint = TNotifyEvent::Bind<&TPlugHelper::RouteHint>(PlugHelper);
  Application->SetHandle(Host->WindowHandle);
  Application->SetIdleHintUpdate(false);  // TrackHintControl drives the hints instead
  FAudioRenderer = TAudioRenderer::Create(nullptr);
  FAudioRenderer->SetSampleRate(44100);
  // Progress goes to the newest instance until DestroyInstance passes the hook on.
  ProgressHook() = ProgressOf(this);
  FPathManager = new TPathManagerWrapper(reinterpret_cast<void*>(SendHostMessage(hm::PathManager, 0, 0)));
  FHostText = DecodeHostText(SendHostMessage(hm::HostText, 0, 0));
  FSideInputs = new TRegisteredSideIOList(this, 0);
  FSideOutputs = new TRegisteredSideIOList(this, 1);
}

void TLumoZorbiPlug::DestroyInstance() {
  ZT_ASSERT_GUI();
  // Callbacks go first so that no tick can reach an instance that is partly torn down.
  RemoveAnimCallbacksOf(this);
  std::vector<TLumoZorbiPlug*>& instances = PlugHelper->Instances;
  instances.erase(std::remove(instances.begin(), instances.end(), this), instances.end());
  // A hidden editor is not in OpenEditors; a host that destroys an instance
  // with its editor still shown must not leave a dangling entry behind.
  std::vector<TLumoZorbiPlug*>& open = PlugHelper->OpenEditors;
  if (std::find(open.begin(), open.end(), this) != open.end()) {
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    if (open.empty()) RemoveAnimCallback(TrackHintCallback(PlugHelper));
  }
  // The hook must not keep pointing at this instance. With A, B and C alive, destroying C hands it
  // to A; destroying the last one clears it.
  ProgressHook() = instances.empty() ? TProgressEvent() : ProgressOf(instances.front());
  FreeAndNil(FAudioRenderer);
  if (IPlugEditor* editor = FEditorForm) {
    // Cleared before the form is freed, so EditorContains answers false if it is asked during the
    // teardown.
    FEditorForm = nullptr;
    editor->Free();
  }
  FreeScratchBuffer();
  delete FPathManager;
  FPathManager = nullptr;
  delete FSideInputs;
  FSideInputs = nullptr;
  delete FSideOutputs;
  FSideOutputs = nullptr;
  TZorbiPlug::DestroyInstance();
}

INT_PTR TLumoZorbiPlug::HandleMessage(std::int32_t ID, INT_PTR Index, INT_PTR Value) {
  ZT_ASSERT_GUI();
  switch (ID) {
    case pm::EditorShow: {
      std::vector<TLumoZorbiPlug*>& open = PlugHelper->OpenEditors;
      if (Value != 0) {
        // One tracking callback serves all open editors: it is added with the first and removed
        // with the last. The test must come before push_back, which makes the list non-empty.
        if (open.empty()) AddAnimCallback(TrackHintCallback(PlugHelper), false);
        if (std::find(open.begin(), open.end(), this) == open.end()) open.push_back(this);
        SetEditorTick(true);
      } else {
        SetEditorTick(false);
        // Noted before the erase, so hiding an editor that was not shown does not touch the
        // tracking callback.
        bool wasOpen = std::find(open.begin(), open.end(), this) != open.end();
        open.erase(std::remove(open.begin(), open.end(), this), open.end());
        if (wasOpen && open.empty()) RemoveAnimCallback(TrackHintCallback(PlugHelper));
      }
      return 0;
    }
    case pm::MenuKey: return MenuNavigationKey(static_cast<int>(Index), static_cast<int>(Value));
    case pm::Snapshot: {
      auto* bitmap = reinterpret_cast<TPlugBitmap*>(Value);
      // A UsedWidth of 0 means nothing has been drawn yet; a picture already filled in is left
      // alone.
      if (FEditorHandle != 0 && bitmap && bitmap->UsedWidth == 0)
        RenderControlToBitmap(FindControl(reinterpret_cast<HWND>(FEditorHandle)), *bitmap);
      return 0;
    }
    default: return 0;
  }
}

std::int32_t TLumoZorbiPlug::HandleEvent(std::int32_t EventID, std::int32_t Value) {
  ZT_ASSERT_GUI();
  if (EventID == 1) FEventValue = Value;
  return 0;
}

void TLumoZorbiPlug::ShowHintText(const UnicodeString& Text) {
  ZT_ASSERT_GUI();
  std::string utf8 = UTF8Encode(Text);
  FHost->ShowHintText(FTag, utf8.c_str());
}

UnicodeString TLumoZorbiPlug::GetLongNameFolder() {
  ZT_ASSERT_GUI();
  const char* name = FInfo ? FInfo->LongName : nullptr;
  UnicodeString folder = name ? UTF8ToString(name) : UnicodeString();
  // Without a long name the result is the delimiter alone, not an empty string.
  folder.push_back(PathDelim);
  return folder;
}

// Controls owned by the form match at once. Others match by window, which finds controls placed
// inside the editor but owned by something else.
bool TLumoZorbiPlug::EditorContains(const TControl* Control) {
  ZT_ASSERT_GUI();
  if (!FEditorForm || !Control) return false;
  if (Control->Owner() == FEditorForm->Form()) return true;
  if (FEditorHandle == 0) return false;
  const TWinControl* windowed = dynamic_cast<const TWinControl*>(Control);
  // A control without a window of its own is judged by its parent's window.
  if (!windowed) windowed = Control->Parent();
  // Reading Handle on a control without a window would create one, so such a control counts as
  // outside.
  if (!windowed || !windowed->HandleAllocated()) return false;
  // A window that exists already: asking for it makes none.
  HWND wnd = const_cast<TWinControl*>(windowed)->Handle();
  HWND editor = reinterpret_cast<HWND>(FEditorHandle);
  return wnd == editor || IsChild(editor, wnd);
}

void TLumoZorbiPlug::SetEditorTick(bool On) {
  ZT_ASSERT_GUI();
  if (On)
    AddAnimCallback(EditorTickCallback(), false);
  else
    RemoveAnimCallback(EditorTickCallback());
}

// Keeps the first KeepCount items and rebuilds the rest from the host. With KeepCount 3 and 7
// items, the item at index 2 is hidden if its caption starts with a dash, indexes 6 down to 3 are
// deleted, and the host's entries are appended.
void TLumoZorbiPlug::FillParamMenu(TMenuItem* Items, std::int32_t ParamIndex, int KeepCount,
                                   const TNotifyEvent& OnClick) {
  ZT_ASSERT_GUI();
  if (!Items) return;
  KeepCount = std::max(KeepCount, 0);
  if (KeepCount > 0 && KeepCount - 1 < Items->Count()) {
    TMenuItem* kept = Items->Items(KeepCount - 1);
    if (!kept->Caption().empty() && kept->Caption()[0] == u'-') kept->SetVisible(false);
  }
  while (Items->Count() > KeepCount) Items->Delete(Items->Count() - 1);
  for (int n = 0; n < kMaxHostMenuEntries; ++n) {
    auto* entry = reinterpret_cast<const TPlugMenuEntry*>(SendHostMessage(hm::ParamMenuEntry, ParamIndex, n));
    if (!entry) break;
    UnicodeString caption = entry->Caption ? DecodeHostText(reinterpret_cast<INT_PTR>(entry->Caption))
                                           : UnicodeString();
    TMenuItem* item = AddQuickMenuItem(Items, -1, caption, OnClick);
    // The tag is the index the host was asked for, counted from 0 without the kept items, so a
    // click handler can tell which entry was chosen.
    item->SetTag(n);
    item->SetChecked((entry->Flags & kMenuEntryTicked) != 0);
    item->SetEnabled((entry->Flags & kMenuEntryDisabled) == 0);
  }
}

void TLumoZorbiPlug::ShowValueHint(double Value, double Max) {
  ZT_ASSERT_GUI();
  if (Max == 0) return;
  ShowHintText(PercentToStr(Value / Max));
}

void TLumoZorbiPlug::SendHostText(const UnicodeString& Text) {
  ZT_ASSERT_GUI();
  // The host receives a pointer into this local string, so it must outlive the call and is gone
  // once the method returns.
  std::string utf8 = UTF8Encode(Text);
  SendHostMessage(hm::ProgressText, 0, reinterpret_cast<INT_PTR>(utf8.c_str()));
}

void TLumoZorbiPlug::ReportProgress(int Pos, int Total) {
  // Without a total there is no position to show, and the division below would have a zero
  // divisor.
  if (Total <= 0) {
    SendHostText(ProgressText());
    return;
  }
  Pos = std::clamp(Pos, 0, Total);
  UnicodeString text = u"^.";
  // Codes the position as a letter from a to u in 20 steps: 50 of 100 gives 97 + 10, the letter k,
  // and the full total gives u.
  text.push_back(static_cast<char16_t>(97 + MulDivInt(Pos, 20, Total)));
  SendHostText(text + ProgressText());
}

void TLumoZorbiPlug::FreeScratchBlock(BYTE* Scratch) {
  if (Scratch) std::free(HeaderOf(Scratch));
}

// Frees the blocks the render call has handed back, then offers a larger one if needed. The
// acquire pairs with the release in TakeScratch, so the Next links are complete when read here.
void TLumoZorbiPlug::ReserveScratch(std::int32_t Frames) {
  for (TScratchHeader* h = FScratchReturned.exchange(nullptr, std::memory_order_acquire); h;) {
    TScratchHeader* next = h->Next;
    std::free(h);
    h = next;
  }
  if (Frames <= FScratchCapacity) return;
  // Rounds up to a multiple of 4, so 1001 becomes 1004. Near INT32_MAX the addition would
  // overflow, so the largest multiple of 4 is taken instead.
  std::int32_t frames = Frames > INT32_MAX - 3 ? INT32_MAX & ~3 : (Frames + 3) & ~3;
  std::size_t bytes = static_cast<std::size_t>(frames) * 16;
  auto* h = static_cast<TScratchHeader*>(std::malloc(16 + bytes));
  // FScratchCapacity stays unchanged, so the next call tries again.
  if (!h) return;  // no room: the render call goes on in pieces
  static_assert(sizeof(TScratchHeader) <= 16);
  h->Frames = frames;
  h->Next = nullptr;
  // An offer the render call has not taken up yet is replaced.
  FreeScratchBlock(FScratchOffer.exchange(reinterpret_cast<BYTE*>(h) + 16, std::memory_order_acq_rel));
  FScratchCapacity = frames;
}

// Takes up a waiting offer and returns the frames that fit, which may be fewer than asked for, or
// 0 without a buffer. FScratch and FScratchFrames are plain fields, so only one render call may
// run at a time.
std::int32_t TLumoZorbiPlug::TakeScratch(std::int32_t Frames) {
  if (Frames > FLongestBlock.load(std::memory_order_relaxed)) FLongestBlock.store(Frames, std::memory_order_relaxed);
  if (BYTE* offer = FScratchOffer.exchange(nullptr, std::memory_order_acq_rel)) {
    if (FScratch) {
      TScratchHeader* old = HeaderOf(FScratch);
      old->Next = FScratchReturned.load(std::memory_order_relaxed);
      // A failed exchange reloads the current head into old->Next, so the loop needs no body. The
      // old block is queued here for ReserveScratch to free.
      while (!FScratchReturned.compare_exchange_weak(old->Next, old, std::memory_order_release,
                                                     std::memory_order_relaxed)) {
      }
    }
    FScratch = offer;
    FScratchFrames = HeaderOf(offer)->Frames;
  }
  return FScratch ? FScratchFrames : 0;
}

// Frees the block in use as well, so no render call may be running. Resetting the capacity lets a
// later ReserveScratch allocate again.
void TLumoZorbiPlug::FreeScratchBuffer() {
  ReserveScratch(0);  // what came back
  FreeScratchBlock(FScratchOffer.exchange(nullptr));
  FreeScratchBlock(FScratch);
  FScratch = nullptr;
  FScratchFrames = 0;
  FScratchCapacity = 0;
}

void TLumoZorbiPlug::RenderControlToBitmap(TControl* Control, TPlugBitmap& Bitmap) {
  ZT_ASSERT_GUI();
  // A record without pixels or room has nothing to draw into.
  if (!Control || !Bitmap.Bits || Bitmap.Width <= 0 || Bitmap.Height <= 0) return;
  // A control of another kind is replaced by its first direct child that is a TQuickWinControl;
  // deeper levels are not searched.
  if (!dynamic_cast<TQuickWinControl*>(Control)) {
    auto* parent = dynamic_cast<TWinControl*>(Control);
    Control = nullptr;
    for (int i = 0; parent && i < parent->ControlCount(); ++i) {
      if (dynamic_cast<TQuickWinControl*>(parent->Controls(i))) {
        Control = parent->Controls(i);
        break;
      }
    }
    if (!Control) return;
  }
  const int w = std::min(Control->Width(), Bitmap.Width);
  const int h = std::min(Control->Height(), Bitmap.Height);
  if (w <= 0 || h <= 0) return;
  TDIB* scratch = GetScratchDIB(w, h, true);
  // Leaving before UsedWidth is set keeps the record marked as not drawn.
  if (!scratch) return;
  Bitmap.UsedWidth = w;
  Bitmap.UsedHeight = h;
  PaintComposedTo(Control, scratch, 0, 0);
  // Row 0 of the wrapper is the top row of the host's bottom-up picture.
  const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(w) * 3;
  // The negative stride flips the picture: with w = 4 and h = 3 a row is 12 bytes, row 0 starts at
  // byte 24 and row 2 at byte 0.
  TDIB* wrapper = TDIB::CreateOnBits(Bitmap.Bits + (h - 1) * row, w, h, static_cast<int>(-row), 24);
  if (wrapper) {
    scratch->CopyRectTo(wrapper, 0, 0, scratch->ClipRect);
    wrapper->Free();
  }
  ReleaseScratchDIB(scratch);
}

// ---------------------------------------------------------------------------
// Module

bool ZorbiPlug_Init() {
  ZT_ASSERT_GUI();
  // The component library's start-up made the application object.
  if (!Application) return false;
  // Set for the whole process, so formatted numbers use a point whatever the user's locale.
  FormatSettings.DecimalSeparator = u'.';
  PlugHelper = new TPlugHelper();
  Application->OnIdle = TIdleEvent::Bind<&TPlugHelper::AppIdle>(PlugHelper);
  return true;
}

void ZorbiPlug_Fini() {
  ZT_ASSERT_GUI();
  if (Application) {
    // The events are bound to PlugHelper and must be unhooked before it is deleted, or a late idle
    // pass would call into freed memory.
    Application->OnIdle = nullptr;
    Application->OnGetMainFormHandle = nullptr;
    Application->OnHint = nullptr;
    Application->SetHandle(nullptr);
  }
  delete PlugHelper;
  PlugHelper = nullptr;
}
