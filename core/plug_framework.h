// The host-interface framework between the plug-in interface (TZorbiPlug)
// and the instrument (TTestPlug): binding an instance to its host and tag,
// the first exchange of host messages, the process-wide list of instances and
// of open editors (TPlugHelper), showing the editor inside the host's window,
// routing the editor's hints to the host, the host's entries in a parameter's
// popup menu, hint and progress text, the editor snapshot and the instance's
// audio scratch buffer.
//
// Threads: construction, destruction, HandleMessage, the hint and idle
// handlers and the animation callbacks run on the host's GUI thread ([gui]);
// the lists have no lock. The progress hook is a per-thread value. The
// scratch buffer belongs to the render call: the GUI thread allocates a
// larger one and offers it, the render call takes it up at its next start
// and hands the old one back, and the GUI thread frees what it got back, so
// the render call never allocates or frees.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/plug_editor.h"
#include "core/plug_interface.h"
#include "graphics/anim_timer.h"
#include "runtime/audio_renderer.h"
#include "vcl/delegate.h"
#include "vcl/system.h"

class TControl;
class TLumoZorbiPlug;
class TMenuItem;

// The host's path manager (host message 71); kept, not used.
class TPathManagerWrapper {
 public:
  // [gui] Keeps the host's object.
  explicit TPathManagerWrapper(void* PathManager) : FPathManager(PathManager) {}
  // [any] The host's object.
  void* PathManager() const { return FPathManager; }

 private:
  void* FPathManager;
};

struct TRegisteredSideIO {
  UnicodeString Name;
  std::int32_t Index = 0;
};

// Side inputs (kind 0) or outputs (kind 1) an instance registered with the
// host; nothing fills them.
class TRegisteredSideIOList {
 public:
  // [gui] An empty list of Owner; the host message is 72 for kind 0, 73 for
  // kind 1, -1 otherwise. [any] The accessors.
  TRegisteredSideIOList(TLumoZorbiPlug* Owner, std::int32_t Kind)
      : FOwner(Owner), FKind(Kind), FHostMessage(Kind == 0   ? 72
                                                 : Kind == 1 ? 73
                                                             : -1) {}
  TLumoZorbiPlug* Owner() const { return FOwner; }
  std::int32_t Kind() const { return FKind; }
  std::int32_t HostMessageID() const { return FHostMessage; }
  const std::vector<TRegisteredSideIO>& Items() const { return FItems; }

 private:
  TLumoZorbiPlug* FOwner;
  std::int32_t FKind;
  std::int32_t FHostMessage;
  std::vector<TRegisteredSideIO> FItems;
};

// The process-wide companion of the instances, created at module load.
class TPlugHelper {
 public:
  // [gui] Made and freed by the module; the destructor removes
  // every animation callback of its own.
  TPlugHelper() = default;
  ~TPlugHelper();

  HWND HostMainWindow = nullptr;
  // Live instances in creation order, and the instances whose editor is shown
  // in the order they were opened.
  std::vector<TLumoZorbiPlug*> Instances;
  std::vector<TLumoZorbiPlug*> OpenEditors;

  // [gui] The application's main-window query: the host's main window.
  void GetMainFormHandle(HWND& Handle);
  // [gui] The application's hint event: the long part of the hint goes to
  // the instance whose editor holds the hint control (searched from the last
  // opened editor), else to the first opened editor.
  void RouteHint(TObject* Sender);
  // [gui] The application's idle event: host message 59 through the oldest instance.
  void AppIdle(TObject* Sender, bool& Done);
  // [gui] Animation callback while any editor is shown: the control under
  // the cursor becomes the application's hint control, and its hint the
  // application's hint (nothing while a control holds the mouse capture).
  void TrackHintControl();

  TPlugHelper(const TPlugHelper&) = delete;
  TPlugHelper& operator=(const TPlugHelper&) = delete;
};

// Null outside module load .. unload.
extern TPlugHelper* PlugHelper;

// The per-thread progress hook (Pos, Total) and the thread's progress text.
using TProgressEvent = TEvent<void(int Pos, int Total)>;
// [any] The calling thread's own.
TProgressEvent& ProgressHook();
UnicodeString& ProgressText();

class TLumoZorbiPlug : public TZorbiPlug {
 public:
  // [gui] Binds the instance to its host and tag, exchanges the first host
  // messages (13, 46, 71, 29), registers it with PlugHelper, hooks the
  // application object and creates the sample-rate object at 44100.
  TLumoZorbiPlug(INT_PTR Tag, TZorbiPlugHost* Host);

  // [gui] Leaves the lists, frees the owned objects and then the instance.
  void DestroyInstance() override;
  // [gui] Messages 0 (open-editor list, hint tracker, editor tick), 23 (popup
  // menu key) and 35 (snapshot); every other message returns 0.
  INT_PTR HandleMessage(std::int32_t ID, INT_PTR Index, INT_PTR Value) override;
  void ReservedOp2() override {}
  // [gui] Event 1 stores Value; the result is 0.
  std::int32_t HandleEvent(std::int32_t EventID, std::int32_t Value) override;
  // [gui] The host's hint line shows Text (as UTF-8).
  void ShowHintText(const UnicodeString& Text) override;
  // [gui] The long name followed by the path delimiter.
  UnicodeString GetLongNameFolder() override;
  // [gui] Does nothing; registered while the editor is shown.
  void EditorTick() override {}

  // [gui] Whether Control is part of this instance's editor: owned by the
  // editor form, or (with the editor shown) in the panel's window or a
  // window inside it.
  bool EditorContains(const TControl* Control);
  // [gui] Registers (On) or removes EditorTick on the animation timer.
  void SetEditorTick(bool On);
  // [gui] Rebuilds a parameter's popup menu under Items (the menu's root
  // item): hides the separator at KeepCount - 1, keeps KeepCount items and
  // appends a quick menu item for each of the host's entries for the
  // parameter, with its entry number as Tag.
  void FillParamMenu(TMenuItem* Items, std::int32_t ParamIndex, int KeepCount, const TNotifyEvent& OnClick);
  // [gui] The host's hint line shows Value / Max as a percentage.
  void ShowValueHint(double Value, double Max);
  // [gui] Host message 22 with the UTF-8 text.
  void SendHostText(const UnicodeString& Text);
  // [any] The progress hook: the thread's progress text with a progress
  // letter ("^." and 'a'..'u') when Total > 0.
  void ReportProgress(int Pos, int Total);
  // [gui] Makes sure the render call will have a scratch buffer of at least
  // Frames frames (rounded up to a multiple of 4): a larger one is offered to
  // the render call, which takes it up at its next start. Frees the buffers
  // the render call gave back.
  void ReserveScratch(std::int32_t Frames);
  // [gui] ReserveScratch for the longest block the render call was given.
  void FitScratchToBlocks() { ReserveScratch(FLongestBlock.load(std::memory_order_relaxed)); }
  // [audio] At the start of a render call of Frames frames: takes up an
  // offered scratch buffer (giving the old one back) and notes the block's
  // length. The frames FScratch holds, 0 when there is none.
  std::int32_t TakeScratch(std::int32_t Frames);
  // [gui] Frees every scratch buffer (no render call may run any more).
  void FreeScratchBuffer();
  // [gui] Paints Control (or its first child that is a windowed quick
  // control) as its paint root composes it into the host's 24-bit bottom-up
  // picture, at most the picture's size; UsedWidth and UsedHeight receive
  // the size drawn.
  void RenderControlToBitmap(TControl* Control, TPlugBitmap& Bitmap);

  // [any] A message to this instance's host, with its tag.
  INT_PTR SendHostMessage(std::int32_t ID, INT_PTR Index, INT_PTR Value) {
    return FHost->HostMessage(FTag, ID, Index, Value);
  }
  // [gui] The editor (null only while the instance is being torn down), the
  // sample-rate object, the host's text and path manager, event 1's value
  // and the capacity in frames of the newest scratch buffer (the one the
  // render call works in, or the larger one it takes up next).
  IPlugEditor* EditorForm() const { return FEditorForm; }
  TAudioRenderer* AudioRenderer() const { return FAudioRenderer; }
  const UnicodeString& HostText() const { return FHostText; }
  TPathManagerWrapper* PathManager() const { return FPathManager; }
  std::int32_t EventValue() const { return FEventValue; }
  std::int32_t ScratchFrames() const { return FScratchCapacity; }

 protected:
  ~TLumoZorbiPlug() = default;

  // The editor-tick callback of this instance.
  TAnimEvent EditorTickCallback() { return TAnimEvent::Bind<&TLumoZorbiPlug::EditorTick>(this); }

  IPlugEditor* FEditorForm = nullptr;
  TAudioRenderer* FAudioRenderer = nullptr;
  // Scratch audio buffer: FScratchFrames x 16 bytes.
  BYTE* FScratch = nullptr;
  std::int32_t FScratchFrames = 0;
  std::int32_t FEventValue = 0;
  UnicodeString FHostText;
  TPathManagerWrapper* FPathManager = nullptr;
  TRegisteredSideIOList* FSideInputs = nullptr;
  TRegisteredSideIOList* FSideOutputs = nullptr;

 private:
  // A scratch block: this header, then the buffer (16-byte aligned).
  struct TScratchHeader {
    std::int32_t Frames;
    TScratchHeader* Next;  // on the list of blocks given back
  };
  static TScratchHeader* HeaderOf(BYTE* Scratch) { return reinterpret_cast<TScratchHeader*>(Scratch - 16); }
  static void FreeScratchBlock(BYTE* Scratch);
  // The block offered to the render call, the ones it gave back, the size
  // of the newest (GUI thread only) and the longest block rendered.
  std::atomic<BYTE*> FScratchOffer{nullptr};
  std::atomic<TScratchHeader*> FScratchReturned{nullptr};
  std::int32_t FScratchCapacity = 0;
  std::atomic<std::int32_t> FLongestBlock{0};
};

// [gui] The framework module: creates PlugHelper and hooks the
// application's idle event; finalization unhooks the application and frees
// PlugHelper.
bool ZorbiPlug_Init();
void ZorbiPlug_Fini();
