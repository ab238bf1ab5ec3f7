// Controls of the component library: TControl (a rectangle inside its
// parent, with a message handler) and TWinControl (a control with a window
// of its own), the shift state and the mouse buttons.
//
// Invariants:
// - Coordinates: Left and Top are in the parent's client coordinates (a form
//   without parent: screen coordinates); a control's client area starts at
//   its own corner (no borders yet).
// - Messages: Perform calls WndProc directly; a TWinControl's window routes
//   every message it receives to WndProc as well, so a control sees the same
//   messages whether they are performed, sent or dispatched. What WndProc
//   does not handle goes to DefaultHandler (the window's default procedure
//   for a windowed control, nothing for the others).
// - Ownership: a TWinControl frees the controls still parented to it when it
//   is freed (before its owned components go); a control leaves its parent
//   when it is freed.
// - Threads: every member runs on the GUI thread ([gui]) unless it says so.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "vcl/classes.h"
#include "win/messages.h"
#include "win/types.h"

// A set of the members of an enumeration whose values are bit numbers below
// the width of Storage (the component library's "set of" type). The bits are
// exposed because some messages and tables carry a set as a plain number.
// A value type: every member may run on any thread ([any]).
template <typename E, typename Storage = std::uint32_t>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> Items) {
    for (E e : Items) FBits |= Bit(e);
  }
  static constexpr TEnumSet FromBits(Storage Bits) {
    TEnumSet s;
    s.FBits = Bits;
    return s;
  }
  constexpr Storage Bits() const { return FBits; }
  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TEnumSet& Include(E e) {
    FBits |= Bit(e);
    return *this;
  }
  constexpr TEnumSet& Exclude(E e) {
    FBits &= static_cast<Storage>(~Bit(e));
    return *this;
  }
  friend constexpr TEnumSet operator+(TEnumSet a, TEnumSet b) { return FromBits(a.FBits | b.FBits); }
  friend constexpr TEnumSet operator+(TEnumSet a, E e) { return FromBits(a.FBits | Bit(e)); }
  friend constexpr TEnumSet operator-(TEnumSet a, TEnumSet b) { return FromBits(a.FBits & ~b.FBits); }
  friend constexpr TEnumSet operator-(TEnumSet a, E e) { return FromBits(a.FBits & ~Bit(e)); }
  friend constexpr TEnumSet operator*(TEnumSet a, TEnumSet b) { return FromBits(a.FBits & b.FBits); }
  friend constexpr bool operator==(TEnumSet a, TEnumSet b) { return a.FBits == b.FBits; }

 private:
  static constexpr Storage Bit(E e) { return static_cast<Storage>(Storage{1} << static_cast<unsigned>(e)); }
  Storage FBits = 0;
};

// The shift state of keyboard and mouse input. The bit numbers are fixed:
// messages and tables carry the state as a number (ssDouble is 0x40, ssTouch
// 0x80, ssPen 0x100).
enum TShiftStateItem : std::uint8_t {
  ssShift = 0,
  ssAlt = 1,
  ssCtrl = 2,
  ssLeft = 3,
  ssRight = 4,
  ssMiddle = 5,
  ssDouble = 6,
  ssTouch = 7,
  ssPen = 8,
  ssCommand = 9,
  ssHorizontal = 10,
};
using TShiftState = TEnumSet<TShiftStateItem>;

// Mouse buttons, including the two extra buttons.
enum TMouseButton : std::uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2, mbX1 = 3, mbX2 = 4 };

// A message as the control's handlers see it.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

class TWinControl;

class TControl : public TComponent {
 public:
  VCL_CREATE(TControl)
  // [gui]
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // [gui] The windowed control this one lies in, or null.
  TWinControl* Parent() const { return FParent; }
  // [gui] Moves the control into another parent (null: none), at the end of
  // its list of controls.
  virtual void SetParent(TWinControl* AParent);

  // [gui] Position in the parent's client coordinates, and size.
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  // [gui] All four at once; negative sizes become 0.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  RECT BoundsRect() const { return RECT{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  // [gui] The client area in the control's own coordinates.
  virtual RECT ClientRect() const { return RECT{0, 0, FWidth, FHeight}; }
  int ClientWidth() const { return ClientRect().right; }
  int ClientHeight() const { return ClientRect().bottom; }

  // [gui] The control's own Visible flag (not whether its parents show).
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // [gui] Whether the control takes input.
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value) { FEnabled = Value; }

  // [gui] Handles a message now, through WndProc, and returns its result.
  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  // [gui] The message handler. Overrides handle what they want and pass the
  // rest to the inherited WndProc, which ends in DefaultHandler.
  virtual void WndProc(TMessage& Message);
  // [gui] What happens to a message nobody handled.
  virtual void DefaultHandler(TMessage& Message);

  // [gui] The screen point of the client area's top-left corner: the
  // parent's client origin plus Left and Top; a control without parent is
  // placed at Left, Top on the screen.
  virtual POINT ClientOrigin() const;
  POINT ClientToScreen(POINT Point) const;
  POINT ScreenToClient(POINT Point) const;

 private:
  friend class TWinControl;
  TWinControl* FParent = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
};

class TWinControl : public TControl {
 public:
  VCL_CREATE(TWinControl)
  // [gui]
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  void BeforeDestruction() override;

  // [gui] The control's window, created on first use (with its parents'
  // windows, which it needs). Null when the window cannot be created.
  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  // [gui] Destroys the window (a later Handle makes a new one).
  void DestroyHandle();

  // [gui] The controls parented to this one, in insertion order.
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls[static_cast<std::size_t>(Index)]; }
  // [gui] Adds or removes a child (SetParent calls these).
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(const TControl* AControl) const;

  void SetParent(TWinControl* AParent) override;
  void DefaultHandler(TMessage& Message) override;

  // [gui] The control of a window made by a TWinControl, or null.
  static TWinControl* FromHandle(HWND Wnd);

 protected:
  // [gui] Window style bits of the window that CreateHandle makes.
  virtual DWORD WindowStyle() const;
  virtual DWORD WindowExStyle() const { return 0; }
  // [gui] Makes the window; overrides may add to it after the inherited call.
  virtual void CreateHandle();

 private:
  static LRESULT ControlWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  HWND FHandle = nullptr;
  std::vector<TControl*> FControls;
};

namespace zt::vcl {
// [gui] The window class that TWinControl windows use: registered on first
// use; unregistered when the component library shuts down and no window of
// it is left, so that no class points into an unloaded module.
bool RegisterControlClass(WNDPROC Proc);
void UnregisterControlClass();
}  // namespace zt::vcl
