// The plug-in interface between the host and an instrument instance: the host
// object (TZorbiPlugHost), which the plug-in only calls, the plug-in object's
// base (TZorbiPlug), whose table of virtual operations the host calls, and the
// static information record the host reads.
//
// Both tables are read by slot number, so the order of the virtual operations
// below is the interface and must not change. Neither class has a virtual
// destructor: a virtual destructor would take slots of its own (two in this
// ABI), and DestroyInstance has to stay slot 0. The host reads the start of
// the plug-in object directly (the information record and the editor window),
// so its first 176 bytes are fixed as well; plug_interface.cpp checks every
// offset.
//
// Threads: the host calls RenderAudio on its audio thread, ReceiveMidi on its
// MIDI thread and every other operation on its GUI thread.
#pragma once

#include <cstdint>

#include "vcl/system.h"
#include "win/types.h"

struct IStream;

// Host messages sent by the plug-in through TZorbiPlugHost::HostMessage.
namespace hm {
constexpr std::int32_t ParamMenuChoice = 0;  // Index parameter, Value host menu entry
constexpr std::int32_t InstanceCreated = 5;  // 0, 1: last step of creating an instance
constexpr std::int32_t Hello = 13;           // first step of the framework constructor
constexpr std::int32_t ResolveFile = 14;     // Value UTF-8 path; result UTF-8 path or null
constexpr std::int32_t ParamMenuEntry = 18;  // Index parameter, Value entry number; result TPlugMenuEntry* or null
constexpr std::int32_t ProgressText = 22;    // Value UTF-8 text
constexpr std::int32_t HostText = 29;        // result UTF-8 text
constexpr std::int32_t MainWindow = 46;      // result the host's main window
constexpr std::int32_t Idle = 59;            // the application is idle
constexpr std::int32_t PathManager = 71;     // result the host's path manager
}  // namespace hm

// Dispatcher messages the host sends through TZorbiPlug::HandleMessage.
namespace pm {
constexpr std::int32_t EditorShow = 0;  // Value parent window (show) or 0 (hide)
constexpr std::int32_t SynthReset = 2;
constexpr std::int32_t SampleRate = 4;  // Value the new rate in Hz
constexpr std::int32_t EditorSize = 5;  // Index TPlugEditorRect*, Value TPlugEditorExtra*
constexpr std::int32_t MenuKey = 23;    // Index navigation code, Value delta
constexpr std::int32_t Snapshot = 35;   // Value TPlugBitmap*
}  // namespace pm

// ApplyParameter flag bits.
namespace pf {
constexpr std::int32_t Set = 0x01;          // store Value
constexpr std::int32_t Get = 0x02;          // not setting: the result is the stored value
constexpr std::int32_t ShowHint = 0x04;     // show the value in the host's hint line
constexpr std::int32_t MoveControl = 0x10;  // move the parameter's control, without its change event
constexpr std::int32_t HostScale = 0x20;    // Value runs 0..65536 and is mapped to the control's range
}  // namespace pf

#pragma pack(push, 1)
// The static information record (160 bytes, packed, pointers of 8 bytes).
struct TPlugInfo {
  std::int32_t Version;  // 1
  const char* LongName;  // zero-terminated, system code page
  const char* ShortName;
  std::int32_t Flags;         // 0x400000
  std::int32_t NumParams;     // 1
  std::int32_t Reserved[33];  // 0
};
#pragma pack(pop)
static_assert(sizeof(TPlugInfo) == 160);

// A host menu entry (answer to host message 18).
struct TPlugMenuEntry {
  const char* Caption;  // UTF-8, zero-terminated
  std::int32_t Flags;   // bit 0 disabled, bit 1 ticked
};
constexpr std::int32_t kMenuEntryDisabled = 0x1;
constexpr std::int32_t kMenuEntryTicked = 0x2;

// Records of the editor-size message: the host's rectangle and a record whose
// second 32-bit field receives the footer height.
struct TPlugEditorExtra {
  std::int32_t Field0;
  std::int32_t FooterHeight;
};

// Record of the editor-snapshot message, laid out by the host.
struct TPlugBitmap {
  BYTE* Bits;          // 24-bit BGR, bottom-up, rows of exactly 3 x UsedWidth bytes
  std::int32_t Width;  // room the host has
  std::int32_t Height;
  std::int32_t Reserved;
  std::int32_t UsedWidth;   // 0 on entry; receives the width drawn
  std::int32_t UsedHeight;  // receives the height drawn
};
static_assert(sizeof(TPlugBitmap) == 32);

// The host object. The plug-in keeps it for its lifetime and passes its
// instance tag in every call that takes one. Slots that the plug-in never
// calls are declared so that the slot numbers hold.
class TZorbiPlugHost {
 public:
  // [any] Slot 0: a numbered message; the result depends on the message (hm::).
  virtual INT_PTR HostMessage(INT_PTR Tag, std::int32_t ID, INT_PTR Index, INT_PTR Value) = 0;
  // [gui] Slot 1: the user moved the control of parameter Index to Value.
  virtual void ParameterChanged(INT_PTR Tag, std::int32_t Index, std::int32_t Value) = 0;
  // [gui] Slot 2: show the zero-terminated UTF-8 text in the host's hint line.
  virtual void ShowHintText(INT_PTR Tag, const char* Text) = 0;
  virtual void HostReserved3() {}
  virtual void HostReserved4() {}
  virtual void HostReserved5() {}
  virtual void HostReserved6() {}
  // [gui] [midi] Slots 7 and 8: bracket an instrument download or a patch-list
  // rebuild; always paired, never nested.
  virtual void LockProcessing() = 0;
  virtual void UnlockProcessing() = 0;
  virtual void HostReserved9() {}
  virtual void HostReserved10() {}
  virtual void HostReserved11() {}
  virtual void HostReserved12() {}
  virtual void HostReserved13() {}
  virtual void HostReserved14() {}
  virtual void HostReserved15() {}
  virtual void HostReserved16() {}
  virtual void HostReserved17() {}
  virtual void HostReserved18() {}
  virtual void HostReserved19() {}
  virtual void HostReserved20() {}
  virtual void HostReserved21() {}
  virtual void HostReserved22() {}
  virtual void HostReserved23() {}
  virtual void HostReserved24() {}
  virtual void HostReserved25() {}
  virtual void HostReserved26() {}
  virtual void HostReserved27() {}
  virtual void HostReserved28() {}
  virtual void HostReserved29() {}
  virtual void HostReserved30() {}
  virtual void HostReserved31() {}
  virtual void HostReserved32() {}
  virtual void HostReserved33() {}
  virtual void HostReserved34() {}
  virtual void HostReserved35() {}
  virtual void HostReserved36() {}
  // [audio] Slot 37: Phase[2] is 0 just before the synthesizer renders and 1
  // when the render operation ends; Phase[0] and Phase[1] carry nothing.
  virtual void NotifyRenderPhase(INT_PTR Tag, std::int32_t Zero, std::int32_t* Phase) = 0;

  // The third pointer-sized field: the window the plug-in gives the
  // application object.
  INT_PTR HostField0 = 0;
  INT_PTR HostField1 = 0;
  HWND WindowHandle = nullptr;

 protected:
  TZorbiPlugHost() = default;
  ~TZorbiPlugHost() = default;  // the host frees its own object
};

// The plug-in object's base. Fields at fixed offsets: 8 FTag, 16 FInfo,
// 24 FEditorHandle, 168 FHost; 32..167 stay zero; derived fields follow at 176.
class TZorbiPlug {
 public:
  // [gui] Slot 0: frees the instance; the derived classes clean up first.
  // (The operations with a body are defined here, so that a host has this
  // class's type information without the plug-in's code.)
  virtual void DestroyInstance() { FreeInstance(); }
  // [gui] Slot 1: a dispatcher message (pm::); the result depends on it.
  virtual INT_PTR HandleMessage(std::int32_t ID, INT_PTR Index, INT_PTR Value) = 0;
  // [gui] Slot 2.
  virtual void ReservedOp2() = 0;
  // [gui] Slot 3: Save nonzero writes the instance's state to Stream, zero reads it.
  virtual void StreamState(IStream* Stream, std::int32_t Save) = 0;
  // [gui] Slot 4: section 0 writes the name of parameter Index into Name.
  virtual void QueryName(std::int32_t Section, std::int32_t Index, std::int32_t Value, char* Name) = 0;
  // [gui] Slot 5: a host event; the result is 0.
  virtual std::int32_t HandleEvent(std::int32_t EventID, std::int32_t Value) = 0;
  // [gui] Slot 6: set, get, rescale and show a parameter (pf:: flags).
  virtual std::int32_t ApplyParameter(std::int32_t Index, std::int32_t Value, std::int32_t Flags) = 0;
  // [audio] Slot 7: Dest = Source plus the instrument's output, Frames
  // interleaved stereo float frames; Source and Dest may be the same buffer.
  virtual void RenderAudio(const float* Source, float* Dest, std::int32_t Frames) = 0;
  // Slots 8..15: operations this plug-in does not provide; they do nothing.
  virtual INT_PTR PlugReserved8() { return 0; }
  virtual INT_PTR PlugReserved9() { return 0; }
  virtual INT_PTR PlugReserved10() { return 0; }
  virtual INT_PTR PlugReserved11() { return 0; }
  virtual INT_PTR PlugReserved12() { return 0; }
  virtual INT_PTR PlugReserved13() { return 0; }
  virtual INT_PTR PlugReserved14() { return 0; }
  virtual INT_PTR PlugReserved15() { return 0; }
  // [midi] Slot 16: one four-byte MIDI message: status, data 1, data 2, port.
  virtual void ReceiveMidi(const std::uint8_t* Message) = 0;
  // Slots 17..19: not provided; they do nothing.
  virtual INT_PTR PlugReserved17() { return 0; }
  virtual INT_PTR PlugReserved18() { return 0; }
  virtual INT_PTR PlugReserved19() { return 0; }
  // [gui] Slot 20: shows Text in the host's hint line.
  virtual void ShowHintText(const UnicodeString& Text) = 0;
  // [gui] Slot 21: the information record's long name followed by "\".
  virtual UnicodeString GetLongNameFolder() = 0;
  // [gui] Slot 22: called on every animation frame while the editor is shown.
  virtual void EditorTick() = 0;

  // [any] What the host reads from the start of the object.
  INT_PTR Tag() const { return FTag; }
  const TPlugInfo* Info() const { return FInfo; }
  HWND EditorHandle() const { return reinterpret_cast<HWND>(FEditorHandle); }
  TZorbiPlugHost* Host() const { return FHost; }

  TZorbiPlug(const TZorbiPlug&) = delete;
  TZorbiPlug& operator=(const TZorbiPlug&) = delete;

 protected:
  TZorbiPlug() = default;
  ~TZorbiPlug() = default;

  INT_PTR FTag = 0;
  const TPlugInfo* FInfo = nullptr;
  INT_PTR FEditorHandle = 0;
  BYTE FReserved[136] = {};
  TZorbiPlugHost* FHost = nullptr;

 private:
  friend struct TZorbiPlugLayout;
  // Deletes the most derived object; the slot after the interface's last.
  virtual void FreeInstance() = 0;
};

// The library's own export, CreatePlugInstance: builds one instance for Host
// (a TZorbiPlugHost*), identified by Tag in the host calls that take one, and
// returns the TZorbiPlug*; null when it cannot be made.
using TCreatePlugInstance = void* (*)(void* Host, INT_PTR Tag);
