/*
 * Turns a window's touch messages into one contact per finger and hands them, grouped by control,
 * to the DoTouch of the controls they touch. HandleTouch reads the inputs, updates or makes the
 * contacts and ends in DispatchContacts, which runs the controls and then drops finished contacts.
 * Since DoTouch may free controls, Notification clears their contacts or resets the engine, and
 * the counters FResets and FWindowsFreed tell the running loops to stop. Until TouchTools_Init has
 * run, the bound system calls answer FALSE and no engine exists.
 */
#include "gui/touch_tools.h"

#include <cmath>
#include <limits>
#include <vector>

#include "graphics/disp_metrics.h"
#include "gui/menu_queries.h"
#include "runtime/gui_thread.h"
#include "runtime/vista_util.h"
#include "vcl/sysutils.h"
#include "win/kernel.h"
#include "win/windowing.h"

namespace {

GetTouchInputInfoProc g_getTouchInputInfo = nullptr;
CloseTouchInputHandleProc g_closeTouchInputHandle = nullptr;
RegisterTouchHitTestingWindowProc g_registerHitTesting = nullptr;
// Records that the lookup was tried, not that it succeeded, so a missing function is not searched
// for again on each call.
bool g_registerBound = false;
TTouchEngine* g_engine = nullptr;

template <typename T>
T User32(const char* Name) {
  // GetModuleHandleW adds no reference to the module, so nothing has to be released; callers test
  // the result for null.
  HMODULE user32 = GetModuleHandleW(u"user32");
  return user32 ? reinterpret_cast<T>(GetProcAddress(user32, Name)) : nullptr;
}

constexpr std::uint32_t kLowFlags = 0x1F;  // move, down, up, in range, primary
// NaN equals nothing, itself included, so a new contact that starts with it can't pass for
// unchanged at its first input.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

bool IsHoverOnly(std::uint32_t Flags) {
  return (Flags & TOUCHEVENTF_INRANGE) && !(Flags & (TOUCHEVENTF_MOVE | TOUCHEVENTF_DOWN | TOUCHEVENTF_UP));
}

}  // namespace

BOOL GetTouchInputInfoBound(HTOUCHINPUT Input, UINT Count, TOUCHINPUT* Inputs, int Size) {
  return g_getTouchInputInfo ? g_getTouchInputInfo(Input, Count, Inputs, Size) : FALSE;
}

BOOL CloseTouchInputHandleBound(HTOUCHINPUT Input) {
  return g_closeTouchInputHandle ? g_closeTouchInputHandle(Input) : FALSE;
}

bool TouchHitTestingAvailable() { return CheckWin32Version(6, 2); }

void RegisterTouchHitTesting(HWND Window) {
  ZT_ASSERT_GUI();
  if (!TouchHitTestingAvailable()) return;
  if (!g_registerBound) {
    g_registerHitTesting = User32<RegisterTouchHitTestingWindowProc>("RegisterTouchHitTestingWindow");
    g_registerBound = true;
  }
  if (g_registerHitTesting) g_registerHitTesting(Window, TOUCH_HIT_TESTING_CLIENT);
}

void BlockAllGestures(HWND Window) {
  ZT_ASSERT_GUI();
  if (!Window) return;
  GESTURECONFIG config{0, 0, GC_ALLGESTURES};
  SetGestureConfig(Window, 0, 1, &config, sizeof(GESTURECONFIG));
}

bool BlockGesturesForOpenMenu(TWinControl* Window) {
  ZT_ASSERT_GUI();
  // The order matters: CloseMenuIfClickAnyOutside may close the menu, so it is asked last, only
  // with a menu open and the window outside it.
  if (!IsQuickMenuOpen() || IsInQuickMenuWindow(Window) || CloseMenuIfClickAnyOutside()) return false;
  BlockAllGestures(Window->Handle());
  return true;
}

// ---------------------------------------------------------------------------
// TTouchContact

bool TTouchContact::StartIfDown() {
  if (!IsDown()) return false;
  StartX = X;
  StartY = Y;
  DownTime = Time;
  StampTime = Time;
  return true;
}

// The start point is 0, 0 until the control calls StartIfDown, so without that call the travel is
// measured from the client origin. Example: 30 pixels at a true scale of 1.5 give 20. On false, DX
// and DY stay untouched.
bool TTouchContact::GetDelta(float& DX, float& DY) const {
  if (!(Flags & (TOUCHEVENTF_MOVE | TOUCHEVENTF_DOWN | TOUCHEVENTF_UP))) return false;
  const float scale = MainDispMetrics && MainDispMetrics->FTrueScale > 0 ? MainDispMetrics->FTrueScale : 1.0f;
  DX = (X - StartX) / scale;
  DY = (Y - StartY) / scale;
  return true;
}

// ---------------------------------------------------------------------------
// TTouchEngine

TTouchEngine::TTouchEngine() : TComponent(nullptr), FContacts(TBufList::Create(sizeof(TTouchContact), true)) {}

TTouchEngine::~TTouchEngine() { FreeAndNil(FContacts); }

TTouchContact* TTouchEngine::GetContact(std::int32_t Index) const {
  // Index counts within the run: with FRunStart 2 and FRunCount 3, indexes 0 to 2 reach contacts 2
  // to 4. Outside a DoTouch the count is 0 and the result null.
  if (Index < 0 || Index >= FRunCount || FRunStart + Index >= ContactCount()) return nullptr;
  return &Contact(FRunStart + Index);
}

std::int32_t TTouchEngine::IndexOfControl(const TControl* Control) const {
  for (std::int32_t i = 0; i < ContactCount(); ++i)
    if (Contact(i).Control == Control) return i;
  return -1;
}

std::int32_t TTouchEngine::IndexOfID(std::int32_t ID) const {
  for (std::int32_t i = 0; i < ContactCount(); ++i)
    if (Contact(i).TouchID == ID) return i;
  return -1;
}

TControl* TTouchEngine::FindTouchTarget(POINT ScreenPoint) {
  TControl* c = FindDragTarget(ScreenPoint, false);
  return c && c->ControlStyle().Contains(csTouch) ? c : nullptr;
}

void TTouchEngine::Reset() {
  ZT_ASSERT_GUI();
  ++FResets;
  FWindowControl = nullptr;
  FContacts->SetCount(0);
  FRunCount = 0;
}

// Contacts of a freed control only lose their pointer; deleting them here would shift the indexes
// a running dispatch is using.
void TTouchEngine::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == static_cast<TComponent*>(FWindowControl)) {
    ++FWindowsFreed;
    Reset();
    return;
  }
  for (std::int32_t i = 0; i < ContactCount(); ++i)
    if (static_cast<TComponent*>(Contact(i).Control) == AComponent) Contact(i).Control = nullptr;
}

bool TTouchEngine::HandleTouch(TWinControl* W, TMessage& Message) {
  ZT_ASSERT_GUI();
  HTOUCHINPUT handle = reinterpret_cast<HTOUCHINPUT>(Message.LParam);
  // The handle goes back to the system whatever happens below.
  struct TCloser {
    HTOUCHINPUT H;
    ~TCloser() { CloseTouchInputHandleBound(H); }
  } closer{handle};

  if (W != FWindowControl) {
    // The old window control keeps its notification while contacts still
    // name it.
    if (FWindowControl && IndexOfControl(FWindowControl) < 0) RemoveFreeNotification(FWindowControl);
    FWindowControl = W;
    if (W) FreeNotification(W);
  }
  // Taken after the window control is set. A changed FResets ends the input loop; only a changed
  // FWindowsFreed makes the result false.
  const std::uint32_t resets = FResets, freed = FWindowsFreed;
  const UINT n = LOWORD(Message.WParam);
  std::vector<TOUCHINPUT> inputs(n);
  // Without readable inputs the dispatch still runs, so contacts whose control was freed are
  // removed.
  if (n == 0 || !GetTouchInputInfoBound(handle, n, inputs.data(), static_cast<int>(sizeof(TOUCHINPUT)))) {
    DispatchContacts();
    return FWindowsFreed == freed;
  }

  struct TPoint {
    POINT P;
    float FX, FY;  // the fractions of a pixel
  };
  std::vector<TPoint> points(n);
  // All points are converted before the first dispatch, since a DoTouch may free W and its window.
  HWND wnd = W && W->HandleAllocated() ? W->Handle() : nullptr;
  for (UINT k = 0; k < n; ++k) {
    // Inputs come in hundredths of a pixel: 12360 gives 123.6, kept as pixel 124 and fraction
    // -0.4. The fraction is stored apart because the conversions work on whole pixels, and is
    // added back to the client position.
    const float fx = static_cast<float>(inputs[k].x) * 0.01f, fy = static_cast<float>(inputs[k].y) * 0.01f;
    const float rx = std::nearbyint(fx), ry = std::nearbyint(fy);
    points[k] = TPoint{POINT{static_cast<LONG>(rx), static_cast<LONG>(ry)}, fx - rx, fy - ry};
    if (PhysicalToLogicalPoint && wnd) PhysicalToLogicalPoint(wnd, &points[k].P);
  }

  for (UINT k = 0; k < n; ++k) {
    const TOUCHINPUT& in = inputs[k];
    const std::int32_t id = static_cast<std::int32_t>(in.dwID);
    std::int32_t idx = IndexOfID(id);
    if (idx >= 0 && !(Contact(idx).Flags & TCF_Dispatched)) {
      // The finger reports again before its last report was dispatched.
      DispatchContacts();
      if (FResets != resets) return FWindowsFreed == freed;
      idx = IndexOfID(id);
    }
    const POINT pt = points[k].P;
    if ((in.dwFlags & TOUCHEVENTF_DOWN) || IsHoverOnly(in.dwFlags)) {
      TControl* target = FindTouchTarget(pt);
      // Must be tested before the insertion below, which would make the target's own new contact
      // count as an earlier one.
      const bool first = (in.dwFlags & TOUCHEVENTF_DOWN) && target && IndexOfControl(target) < 0;
      if (first && target != W) FreeNotification(target);
      if (idx < 0) {
        std::int32_t at = 0;
        // Places the finger behind the last contact of the same target: with controls A, A, B a
        // new finger on A goes to index 2. A target without contacts goes to the front.
        for (std::int32_t i = 0; i < ContactCount(); ++i)
          if (Contact(i).Control == target) at = i + 1;
        auto* c = static_cast<TTouchContact*>(FContacts->Insert(at));
        *c = TTouchContact{
            nullptr, 0, 0, 0, 0, id, 0, first ? TCF_FirstOnControl : 0u, kNone, kNone, kNone, kNone, {-1, -1, -1, -1}};
        idx = at;
      }
      Contact(idx).Control = target;
    }
    if (idx < 0) continue;  // a move of a finger the engine does not know
    TTouchContact& c = Contact(idx);
    const POINT client = c.Control ? c.Control->ScreenToClient(pt) : pt;
    const float x = static_cast<float>(client.x) + points[k].FX, y = static_cast<float>(client.y) + points[k].FY;
    const bool area = in.dwMask & TOUCHINPUTMASKF_CONTACTAREA;
    const float w = area ? static_cast<float>(in.cxContact) * 0.01f : -1.0f;
    const float h = area ? static_cast<float>(in.cyContact) * 0.01f : -1.0f;
    // A resting finger matches after its press, because the dispatch has already replaced down by
    // move in the stored flags.
    const bool unchanged = (c.Flags & kLowFlags) == (in.dwFlags & kLowFlags) && x == c.X && y == c.Y &&
                           w == c.ContactWidth && h == c.ContactHeight;
    c.Time = static_cast<std::int32_t>(in.dwTime);
    // The mask keeps bits 0 to 28 of the system's flags, clear of the TCF bits. TCF_Dispatched is
    // dropped on purpose: the new input counts as pending until the next dispatch.
    c.Flags = (in.dwFlags & (TCF_FirstOnControl - 1)) | (c.Flags & TCF_FirstOnControl) |
              (unchanged ? TCF_Unchanged : 0u);
    c.X = x;
    c.Y = y;
    c.ContactWidth = w;
    c.ContactHeight = h;
  }
  DispatchContacts();
  return FWindowsFreed == freed;
}

void TTouchEngine::DispatchContacts() {
  const std::uint32_t resets = FResets;
  // Runs of one control each; DoTouch may free controls (their contacts lose
  // them) or the window control (everything is reset: stop at once).
  for (std::int32_t i = 0; i < ContactCount();) {
    TControl* control = Contact(i).Control;
    std::int32_t end = i + 1;
    while (end < ContactCount() && Contact(end).Control == control) ++end;
    bool changed = false;
    // One changed contact is enough to call the control, which then sees its resting fingers in
    // the run too.
    for (std::int32_t k = i; k < end; ++k) changed |= !(Contact(k).Flags & TCF_Unchanged);
    if (changed && control) {
      FRunStart = i;
      FRunCount = end - i;
      control->DoTouch();
      FRunCount = 0;
      if (FResets != resets) return;
    }
    i = end;
  }
  // Runs backward because Delete shifts the later entries down. Contacts without a control go
  // here, so later moves of a finger pressed outside any touch control are ignored.
  for (std::int32_t i = ContactCount() - 1; i >= 0; --i) {
    TTouchContact& c = Contact(i);
    if (!c.Control) {
      FContacts->Delete(i);
      continue;
    }
    if (!(c.Flags & TOUCHEVENTF_UP) && !IsHoverOnly(c.Flags)) {
      c.Flags |= TCF_Dispatched;
      if (c.Flags & TOUCHEVENTF_DOWN) c.Flags = (c.Flags & ~TOUCHEVENTF_DOWN) | TOUCHEVENTF_MOVE;
      continue;
    }
    // Copied out first, since c refers to an entry of the list that Delete removes.
    TControl* control = c.Control;
    const bool up = c.Flags & TOUCHEVENTF_UP;
    FContacts->Delete(i);
    // The notification is given up only with the control's last contact, and not for the window
    // control, whose freeing must still reach Reset.
    if (up && control != FWindowControl && IndexOfControl(control) < 0) RemoveFreeNotification(control);
  }
}

TTouchEngine* TouchEngine() { return g_engine; }

bool TouchTools_Init() {
  ZT_ASSERT_GUI();
  g_getTouchInputInfo = User32<GetTouchInputInfoProc>("GetTouchInputInfo");
  g_closeTouchInputHandle = User32<CloseTouchInputHandleProc>("CloseTouchInputHandle");
  g_registerBound = false;
  g_registerHitTesting = nullptr;
  // A repeated call keeps the existing engine and its contacts and only binds the functions again.
  if (!g_engine) g_engine = TTouchEngine::Create();
  InputDeviceTypeApplied = &ReapplyQuickMenuDefaults;
  return true;
}

void TouchTools_Fini() {
  ZT_ASSERT_GUI();
  InputDeviceTypeApplied = nullptr;
  // Also nulls the pointer, so TouchEngine() answers null from here on and a later TouchTools_Init
  // makes a new engine.
  FreeAndNil(g_engine);
  g_getTouchInputInfo = nullptr;
  g_closeTouchInputHandle = nullptr;
  g_registerHitTesting = nullptr;
  g_registerBound = false;
}
