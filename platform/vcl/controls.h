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
#include <memory>
#include <vector>

#include "vcl/classes.h"
#include "win/messages.h"
#include "win/touch.h"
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

// What an owner-drawn item is at the moment it is drawn (menus, combo and
// list boxes): the platform's ODS_* states as a set, bit n = member n.
enum TOwnerDrawStateItem : std::uint8_t {
  odSelected = 0,
  odGrayed = 1,
  odDisabled = 2,
  odChecked = 3,
  odFocused = 4,
  odDefault = 5,
  odHotLight = 6,
  odInactive = 7,
  odNoAccel = 8,
  odNoFocusRect = 9,
  odReserved1 = 10,
  odReserved2 = 11,
  odComboBoxEdit = 12,
};
using TOwnerDrawState = TEnumSet<TOwnerDrawStateItem>;

// Mouse buttons, including the two extra buttons.
enum TMouseButton : std::uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2, mbX1 = 3, mbX2 = 4 };

// A message as the control's handlers see it.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// Typed views of the messages the controls take apart. Each reads the fields
// of a TMessage; the result is written to the message itself.
struct TWMMouse {
  WPARAM Keys;
  int XPos;
  int YPos;
  static TWMMouse From(const TMessage& M) { return TWMMouse{M.WParam, GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam)}; }
  POINT Pos() const { return POINT{XPos, YPos}; }
};
struct TWMMouseWheel {
  WORD Keys;
  SHORT WheelDelta;
  int XPos;  // screen coordinates
  int YPos;
  static TWMMouseWheel From(const TMessage& M) {
    return TWMMouseWheel{LOWORD(M.WParam), static_cast<SHORT>(HIWORD(M.WParam)), GET_X_LPARAM(M.LParam),
                         GET_Y_LPARAM(M.LParam)};
  }
};
struct TWMKey {
  WORD CharCode;
  LONG KeyData;
  static TWMKey From(const TMessage& M) { return TWMKey{static_cast<WORD>(M.WParam), static_cast<LONG>(M.LParam)}; }
};

// The component library's own control messages (CM_*) and the reflected
// notifications (CN_*: the message number plus CN_BASE), as numbered by the
// platform's component library.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr UINT CM_CHILDKEY = CM_BASE + 46;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;
constexpr UINT CM_RECREATEWND = CM_BASE + 51;
constexpr UINT CM_INVALIDATE = CM_BASE + 52;
constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;
constexpr UINT CM_TABLETOPTIONSCHANGED = CM_BASE + 85;
constexpr UINT CM_GESTURE = CM_BASE + 86;

constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;  // 0xBD00
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;      // 0xBD01
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;        // 0xBD02
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSKEYUP = CN_BASE + WM_SYSKEYUP;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
constexpr UINT CN_DRAWITEM = CN_BASE + 0x002B;     // WM_DRAWITEM of the control's own window
constexpr UINT CN_MEASUREITEM = CN_BASE + 0x002C;  // WM_MEASUREITEM

// CM_HITTEST answers with the window system's hit-test codes (HTCLIENT,
// HTNOWHERE, ... in win/windowing.h).

// Colours as the controls keep them: 0x00BBGGRR, or a system colour
// (0xFF0000nn, the system colour index nn).
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);
constexpr TColor clBtnShadow = static_cast<TColor>(0xFF000010u);
constexpr TColor clBtnHighlight = static_cast<TColor>(0xFF000014u);
constexpr TColor clWindow = static_cast<TColor>(0xFF000005u);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);

// Mouse cursors by number; TScreen::Cursors maps them to cursor handles.
using TCursor = std::int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSize = -22;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind : std::uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TEnumSet<TAnchorKind>;

// What a control is (ControlStyle). Bits 24 and 25 are this library's own:
// touch input and transparency of the quick controls.
enum TControlStyleItem : std::uint8_t {
  csAcceptsControls = 0,
  csCaptureMouse = 1,
  csDesignInteractive = 2,
  csClickEvents = 3,
  csFramed = 4,
  csSetCaption = 5,
  csOpaque = 6,
  csDoubleClicks = 7,
  csFixedWidth = 8,
  csFixedHeight = 9,
  csNoDesignVisible = 10,
  csReplicatable = 11,
  csNoStdEvents = 12,
  csDisplayDragImage = 13,
  csReflector = 14,
  csActionClient = 15,
  csMenuEvents = 16,
  csNeedsBorderPaint = 17,
  csParentBackground = 18,
  csPannable = 19,
  csAlignWithMargins = 20,
  csGestures = 21,
  csPaintBlackOpaqueOnGlass = 22,
  csOverrideStylePaint = 23,
  csTouch = 24,
  csQuickTransparent = 25,
};
using TControlStyle = TEnumSet<TControlStyleItem>;

// What a control is doing (ControlState).
enum TControlStateItem : std::uint8_t {
  csLButtonDown = 0,
  csClicked = 1,
  csPalette = 2,
  csReadingState = 3,
  csAlignmentNeeded = 4,
  csFocusing = 5,
  csCreating = 6,
  csPaintCopy = 7,
  csCustomPaint = 8,
  csDestroyingHandle = 9,
  csDocking = 10,
  csDesignerHide = 11,
  csPanning = 12,
  csRecreating = 13,
  csAligning = 14,
  csGlassPaint = 15,
  csPrintClient = 16,
};
using TControlState = TEnumSet<TControlStateItem>;

class TControl;
class TWinControl;
class TPopupMenu;
class TCanvas;
class TTouchManager;       // vcl/touch_manager.h
struct TGestureEventInfo;  // vcl/touch_manager.h

// Four distances around a rectangle: a control's Margins (outside it, used
// when AlignWithMargins is set; 3 each by default) or a windowed control's
// Padding (inside it; 0 by default). A change realigns the control's parent
// (Margins) or the control's children (Padding).
class TMargins : public TPersistent {
 public:
  // [gui]
  TMargins(TControl* AControl, int ADefault)
      : FControl(AControl), FLeft(ADefault), FTop(ADefault), FRight(ADefault), FBottom(ADefault) {}
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Right() const { return FRight; }
  int Bottom() const { return FBottom; }
  // [gui]
  void SetLeft(int V) { SetMargins(V, FTop, FRight, FBottom); }
  void SetTop(int V) { SetMargins(FLeft, V, FRight, FBottom); }
  void SetRight(int V) { SetMargins(FLeft, FTop, V, FBottom); }
  void SetBottom(int V) { SetMargins(FLeft, FTop, FRight, V); }
  // [gui] All four at once; one realignment.
  void SetMargins(int ALeft, int ATop, int ARight, int ABottom);
  TNotifyEvent OnChange;

 private:
  TControl* FControl;
  int FLeft, FTop, FRight, FBottom;
};

// Size limits of a control (0: no limit).
class TSizeConstraints : public TPersistent {
 public:
  explicit TSizeConstraints(TControl* AControl) : FControl(AControl) {}
  int MinWidth() const { return FMinWidth; }
  int MinHeight() const { return FMinHeight; }
  int MaxWidth() const { return FMaxWidth; }
  int MaxHeight() const { return FMaxHeight; }
  // [gui] A change applies the limits to the control at once.
  void SetMinWidth(int V) {
    FMinWidth = V;
    Changed();
  }
  void SetMinHeight(int V) {
    FMinHeight = V;
    Changed();
  }
  void SetMaxWidth(int V) {
    FMaxWidth = V;
    Changed();
  }
  void SetMaxHeight(int V) {
    FMaxHeight = V;
    Changed();
  }
  // [any] Applies the limits to a width and a height.
  void Apply(int& W, int& H) const;

 private:
  friend class TControl;
  void Changed();
  TControl* FControl;
  int FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
};

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TEnumSet<TFontStyle>;

// A description of a font: the GUI library draws text itself and reads only
// these fields. Size is in points, Height in pixels (negative: the em
// height); setting one sets the other at the font's PixelsPerInch.
class TFont : public TPersistent {
 public:
  VCL_CREATE(TFont)
  TFont() = default;
  const UnicodeString& Name() const { return FName; }
  int Size() const { return FSize; }
  int Height() const;
  TFontStyles Style() const { return FStyle; }
  TColor Color() const { return FColor; }
  int PixelsPerInch() const { return FPixelsPerInch; }
  // [gui] Each setter calls OnChange when the value changes.
  void SetName(const UnicodeString& V);
  void SetSize(int V);
  void SetHeight(int V);
  void SetStyle(TFontStyles V);
  void SetColor(TColor V);
  void SetPixelsPerInch(int V) { FPixelsPerInch = V > 0 ? V : 96; }
  // [gui] Copies every field (OnChange once when something changed).
  void Assign(const TFont& Source);
  bool operator==(const TFont& o) const {
    return FName == o.FName && FSize == o.FSize && FStyle == o.FStyle && FColor == o.FColor;
  }
  TNotifyEvent OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange(this);
  }
  UnicodeString FName = u"Tahoma";
  int FSize = 8;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  int FPixelsPerInch = 96;
};

using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    TEvent<void(TObject* Sender, TShiftState Shift, int WheelDelta, POINT MousePos, bool& Handled)>;
using TContextPopupEvent = TEvent<void(TObject* Sender, POINT MousePos, bool& Handled)>;
using TKeyEvent = TEvent<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = TEvent<void(TObject* Sender, WCHAR& Key)>;
using TGestureEvent = TEvent<void(TObject* Sender, const TGestureEventInfo& EventInfo, bool& Handled)>;
using TCanResizeEvent = TEvent<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
using TConstrainedResizeEvent =
    TEvent<void(TObject* Sender, int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight)>;

// [any] The shift state of a mouse message's key flags, and of the keyboard.
TShiftState KeysToShiftState(WPARAM Keys);
// [any] The origin of a mouse message as shift state, from its extra
// information: ssTouch for a message the system made from touch, ssPen from
// a pen (ssPen and ssCommand when bit 0 of the information is set), nothing
// for the mouse.
TShiftState ExtraInfoToShiftState(LPARAM ExtraInfo);
// [gui] The same for the message being handled (GetMessageExtraInfo); the
// mouse and wheel handlers add it to the key flags' state.
TShiftState MouseOriginToShiftState();
TShiftState KeyDataToShiftState(LONG KeyData);
// [any] A control colour as a COLORREF (0x00BBGGRR): system colours
// (0xFF0000nn) through the platform's theme.
COLORREF ColorToRGB(TColor Color);
// [any] Number * Numerator / Denominator rounded half away from zero, as the
// platform's MulDiv; -1 when Denominator is 0.
int MulDiv(int Number, int Numerator, int Denominator);

// The base of every control: a rectangle inside its parent with a message
// handler.
//
// Invariants:
// - Left/Top are in the parent's client coordinates; BoundsRect is what the
//   parent aligns, and with AlignWithMargins the parent places the bounds
//   inside the margin rectangle.
// - Paint order is z-order: the parent's Controls list from first (bottom)
//   to last (top); input goes to the topmost control under the point.
// - A handler that takes a message sets its Result; what WndProc does not
//   take reaches DefaultHandler.
class TControl : public TComponent {
 public:
  VCL_CREATE(TControl)
  // [gui]
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  void BeforeDestruction() override;

  // [gui] The windowed control this one lies in, or null.
  TWinControl* Parent() const { return FParent; }
  // [gui] Moves the control into another parent (null: none), at the top of
  // its z-order. The old and the new parent get CM_CONTROLLISTCHANGE; in a
  // new parent the control gets CM_PARENTCOLORCHANGED.
  virtual void SetParent(TWinControl* AParent);
  void SetParentComponent(TComponent* AParent) override;
  TComponent* GetParentComponent() const override;

  // [gui] Position in the parent's client coordinates, and size.
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  // [gui] All four at once; negative sizes become 0 and the Constraints
  // apply. A change of size calls Resize (OnResize) and realigns the
  // children; any change realigns the parent when this control is aligned.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  RECT BoundsRect() const { return RECT{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetBoundsRect(const RECT& R) { SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top); }
  // [gui] Stores new bounds and nothing else: no window moves, nothing is
  // invalidated, aligned or resized. The anchors take them as their new
  // reference unless FAnchorMove is set or the parent is aligning.
  void UpdateBoundsRect(const RECT& R);
  // Set around a move that must not change the anchors' reference (an
  // alignment step done by hand).
  bool FAnchorMove = false;
  // [gui] The client area in the control's own coordinates; the control
  // under a point is found by it (ControlAtPos), so a control may answer a
  // rectangle other than its bounds.
  virtual RECT ClientRect() const { return RECT{0, 0, FWidth, FHeight}; }
  int ClientWidth() const { return ClientRect().right; }
  int ClientHeight() const { return ClientRect().bottom; }
  // [gui] Sizes the control so that its client area gets the size given.
  virtual void SetClientWidth(int Value) { SetWidth(FWidth - ClientWidth() + Value); }
  virtual void SetClientHeight(int Value) { SetHeight(FHeight - ClientHeight() + Value); }

  // [gui] Placement inside the parent.
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value);
  TMargins& Margins() { return FMargins; }
  const TMargins& Margins() const { return FMargins; }
  bool AlignWithMargins() const { return FAlignWithMargins; }
  void SetAlignWithMargins(bool Value);
  TSizeConstraints& Constraints() { return FConstraints; }
  // [gui] Asks the parent to realign (when this control takes part).
  void RequestAlign();

  // [gui] The control's own Visible flag (not whether its parents show).
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // [gui] True when the control and all its parents are visible.
  bool Showing() const;
  // [gui] Whether the control takes input (CM_ENABLEDCHANGED on change).
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);

  // [gui] Appearance: colour (CM_COLORCHANGED, and CM_PARENTCOLORCHANGED to
  // every child, those with ParentColor taking the colour), font (CM_FONTCHANGED, and
  // CM_PARENTFONTCHANGED to children whose ParentFont is set), the text
  // (CM_TEXTCHANGED; Caption and Text are the same string), the cursor
  // (CM_CURSORCHANGED).
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  const UnicodeString& Caption() const { return FText; }
  void SetCaption(const UnicodeString& Value) { SetText(Value); }
  const UnicodeString& Text() const { return FText; }
  virtual void SetText(const UnicodeString& Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);

  // [gui] Hints: ParentShowHint takes the parent's ShowHint (on by
  // default); setting ShowHint clears it.
  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value);

  // [gui] The menu a right click (WM_CONTEXTMENU) pops up; cleared when the
  // menu is freed.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);

  TControlStyle& ControlStyle() { return FControlStyle; }
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
  TControlState& ControlState() { return FControlState; }
  TControlState ControlState() const { return FControlState; }
  void SetControlState(TControlState Value) { FControlState = Value; }

  // [gui] Handles a message now, through WndProc, and returns its result.
  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  // [gui] The message handler: the mouse messages first (mouse virtuals and
  // events), then Dispatch. Overrides handle what they want and pass the
  // rest to the inherited WndProc.
  virtual void WndProc(TMessage& Message);
  // [gui] Hands a message to the handler of its number, else to
  // DefaultHandler.
  virtual void Dispatch(TMessage& Message);
  // [gui] What happens to a message nobody handled.
  virtual void DefaultHandler(TMessage& Message);

  // [gui] The screen point of the client area's top-left corner: the
  // parent's client origin plus Left and Top; a control without parent is
  // placed at Left, Top on the screen.
  virtual POINT ClientOrigin() const;
  POINT ClientToScreen(POINT Point) const;
  POINT ScreenToClient(POINT Point) const;
  // [gui] A point of this control's client area in the parent's.
  POINT ClientToParent(POINT Point, TWinControl* AParent = nullptr) const;

  // [gui] Painting: Invalidate marks the control's area for repainting in
  // its window's update region (its rectangle in the parent's window for a
  // windowless control), Update paints what is marked now (UpdateWindow),
  // Repaint both. A windowless control paints on WM_PAINT with the parent's
  // DC in WParam, its origin moved to the control's corner and clipped to
  // its rectangle (PaintControls).
  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  // [gui] How many times Invalidate ran on this control (a test's probe).
  int InvalidateCount() const { return FInvalidateCount; }

  // [gui] Scales position, size and font by M/D (ScaleBy: this control and
  // its children).
  virtual void ChangeScale(int M, int D);
  void ScaleBy(int M, int D);

  // [gui] Z-order among the parent's controls.
  void BringToFront() { SetZOrder(true); }
  void SendToBack() { SetZOrder(false); }
  virtual void SetZOrder(bool TopMost);

  // [gui] Mouse capture for the control under the button, through the
  // platform's capture of its window (windowless controls capture through
  // their parent's window); lost when another window takes the capture.
  bool MouseCapture() const;
  void SetMouseCapture(bool Value);

  // Events.
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;
  TContextPopupEvent OnContextPopup;
  TMouseWheelEvent OnMouseWheel;

  // [gui] Touch: the control's touch settings (vcl/touch_manager.h) and its
  // gestures (CM_GESTURE: DoGesture, OnGesture).
  TTouchManager& Touch() { return *FTouch; }
  const TTouchManager& Touch() const { return *FTouch; }
  TGestureEvent OnGesture;
  // [gui] Sizing: a change of size asks CanResize first (OnCanResize may
  // change the size or refuse it, which keeps the old size), then the
  // limits apply: Constraints, as ConstrainedResize (OnConstrainedResize)
  // leaves them. SetBounds and a form's window sizes go through this.
  TCanResizeEvent OnCanResize;
  TConstrainedResizeEvent OnConstrainedResize;
  // [gui] The size a requested one becomes (see above); false when refused.
  bool CheckNewSize(int& NewWidth, int& NewHeight);

  // [gui] True for the forms (the end of the parent-form search).
  virtual bool IsFormControl() const { return false; }
  // [gui] True when the form sees the keys before its controls.
  virtual bool KeyPreviewActive() const { return false; }

  // [gui] The click: OnClick. Buttons override it.
  virtual void Click();
  virtual void DblClick();

  // ---- What the GUI library's controls draw and touch with.
  // The control's canvas, owned: freed with the control. Null until a class
  // puts one there; whoever replaces it frees the old one first.
  TCanvas* FCanvas = nullptr;
  // Paint opacity, 0..256: 256 is fully opaque (every control starts so),
  // 0 or less is not painted at all.
  int FPaintAlpha = 256;
  TNotifyEvent OnTouch;

  // [gui] Touch input for this control: OnTouch. Touch-aware controls
  // override it; the touch engine calls it once per touched control with
  // that control's contacts current.
  virtual void DoTouch();
  // [gui] Paints the control on its canvas (the canvas's DIB is the back
  // buffer during a paint pass); the base paints nothing.
  virtual void Paint();
  // [gui] The rectangle, in own coordinates, covered with fully opaque
  // pixels: (0, 0, Width, Height) with csOpaque and FPaintAlpha >= 256,
  // else empty.
  virtual void GetRect_Opacity(RECT& Rect);
  // [gui] The rectangle, in own coordinates, the control may paint into
  // (controls with shadows or glows return more): (0, 0, Width, Height).
  virtual void GetRect_Outside(RECT& Rect);
  // [gui] A new region of GetRect_Outside; the caller deletes it.
  virtual HRGN GetRgn_BaseClip();

 protected:
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  // True when the wheel was handled (OnMouseWheel set Handled).
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos);
  virtual void DoContextPopup(POINT MousePos, bool& Handled);
  virtual void Resize();
  // The gesture handler: OnGesture; Handled stops the gesture here.
  virtual void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled);
  // True when the new size is acceptable (it may be changed): OnCanResize.
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  // Adjusts the size limits in force (the Constraints' values, 0: none).
  virtual void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
  // Called after the bounds changed (before Resize).
  virtual void BoundsChanged(bool SizeChanged) {}
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TWinControl;
  friend class TSizeConstraints;
  friend class TMargins;
  void MarginsChanged(TMargins* Which);
  void FontChanged(TObject* Sender);
  void ParentFontChanged();
  bool DispatchMouse(TMessage& Message);
  void DispatchXButton(TMessage& Message);
  bool DispatchGesture(const TGestureEventInfo& Info);
  bool FTakingParentFont = false;
  void UpdateAnchorRules();

  TWinControl* FParent = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  TMargins FMargins{this, 3};
  bool FAlignWithMargins = false;
  TSizeConstraints FConstraints{this};
  RECT FAnchorRect{};        // the bounds the anchors keep distances from
  SIZE FAnchorParent{0, 0};  // the parent's client size at that moment
  TColor FColor = clBtnFace;
  bool FParentColor = false;
  TFont FFont;
  bool FParentFont = true;
  UnicodeString FText;
  TCursor FCursor = crDefault;
  UnicodeString FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TPopupMenu* FPopupMenu = nullptr;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlState FControlState;
  int FInvalidateCount = 0;
  std::unique_ptr<TTouchManager> FTouch;
};

// The window parameters CreateWnd uses; CreateParams fills them.
struct TCreateParams {
  UnicodeString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  // The window class: its style bits (TWinControl: CS_VREDRAW, CS_HREDRAW
  // and CS_DBLCLKS, so the window gets double clicks) and its cursor
  // (TWinControl: the arrow; null: none, the cursor stays as it was unless
  // WM_SETCURSOR sets one).
  UINT ClassStyle = 0;
  HCURSOR ClassCursor = nullptr;
  // A class of the system ("ComboBox", ...) whose window the control takes
  // over: its procedure gets what the control does not handle. Empty: the
  // component library's own class.
  UnicodeString WinClassName;
};

// Custom alignment (alCustom), as the parent's events see it.
struct TAlignInfo {
  std::vector<TControl*> AlignList;
  int ControlIndex = 0;
  TAlign Align = alCustom;
  int Scratch = 0;
};
using TAlignInsertBeforeEvent = TEvent<bool(TWinControl* Sender, TControl* C1, TControl* C2)>;
using TAlignPositionEvent = TEvent<void(TWinControl* Sender, TControl* Control, int& NewLeft, int& NewTop,
                                        int& NewWidth, int& NewHeight, RECT& AlignRect, TAlignInfo AlignInfo)>;

// Virtual keys of the dialog-key check (WM_GETDLGCODE answers).
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// A control with a window of its own, and the parent of other controls.
//
// Invariants:
// - Controls lists the children in z-order, windowless and windowed alike,
//   bottom first; ControlAtPos searches from the top.
// - Alignment runs in the platform's order: alTop, alBottom, alLeft,
//   alRight, alClient, alCustom, then the anchors of alNone controls; each
//   group in order of position (top to bottom for alTop, bottom to top for
//   alBottom, and so on). The space is the client rectangle less Padding;
//   a control with AlignWithMargins takes its Margins around it.
// - Keys: the application's message step sends CN_KEYDOWN, CN_CHAR, ... to
//   the control of a key message's window before the message is dispatched;
//   a non-zero answer means handled (the key message is dropped).
// - Dialog keys and characters: a key the focused control does not want
//   (WM_GETDLGCODE) goes to its form as CM_DIALOGKEY, a character as
//   CM_DIALOGCHAR (also when the form itself has the focus). A windowed
//   control hands both to its children in z-order (Broadcast, which stops at
//   the first that answers non-zero); a form does that first and then its
//   own handling (Tab moves the focus on).
// - Notifications of child windows come back to their control: WM_COMMAND
//   (from lParam's window) as CN_COMMAND, WM_DRAWITEM (DRAWITEMSTRUCT's
//   window) as CN_DRAWITEM, each with the message's parameters.
class TWinControl : public TControl {
 public:
  VCL_CREATE(TWinControl)
  // [gui]
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  void BeforeDestruction() override;
  void Loaded() override;

  // [gui] The control's window, created on first use (with its parents'
  // windows, which it needs). Null when the window cannot be created.
  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded() { Handle(); }
  // [gui] Destroys the window (a later Handle makes a new one).
  void DestroyHandle();
  // [gui] A window outside the component library to live in, for a control
  // without Parent (the host's window). Setting it recreates the window.
  HWND ParentWindow() const { return FParentWindow; }
  void SetParentWindow(HWND Value);

  // [gui] The controls parented to this one, in z-order (bottom first).
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls[static_cast<std::size_t>(Index)]; }
  // [gui] Adds or removes a child (SetParent calls these).
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(const TControl* AControl) const;
  // [gui] The topmost visible child whose client rectangle (ClientRect,
  // placed at its Left and Top) holds a client point (enabled unless
  // AllowDisabled; windowed ones only with AllowWinControls); children that
  // answer CM_HITTEST with 0 are passed over.
  TControl* ControlAtPos(POINT Pos, bool AllowDisabled, bool AllowWinControls = false) const;

  // [gui] Alignment of the children.
  void DisableAlign();
  void EnableAlign();
  bool AlignDisabled() const { return FAlignLevel > 0; }
  void Realign();
  TMargins& Padding() { return FPadding; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TAlignInsertBeforeEvent OnAlignInsertBefore;
  TAlignPositionEvent OnAlignPosition;

  // [gui] Focus. SetFocus gives the control's window the platform's focus;
  // the platform's WM_KILLFOCUS and WM_SETFOCUS then run OnExit and OnEnter
  // and make the control its form's ActiveControl. CanFocus: it and its
  // parents are visible and enabled.
  virtual void SetFocus();
  virtual bool CanFocus() const;
  bool Focused() const;
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  // [gui] The place among the parent's windowed children in the Tab order
  // (-1 without a parent). Setting it moves the control there (a value past
  // the end: last) and the siblings after it one on. While the control
  // loads, the value is kept and the parent's order is sorted by the values
  // read when the load ends (Loaded).
  int TabOrder() const;
  void SetTabOrder(int Value);
  // [gui] Every windowed control inside this one in Tab order: each child,
  // then the controls inside it (what each child's own GetTabOrderList
  // gives: a class may keep its controls out of its parent's order).
  virtual void GetTabOrderList(std::vector<TWinControl*>& List) const;
  // [gui] The control after (GoForward) or before CurControl in the Tab
  // order that can take the focus, wrapping round; null CurControl starts at
  // the ends. CheckTabStop: only TabStop controls; CheckParent: only
  // children of this one. Null when there is none besides CurControl.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent) const;
  // [gui] Moves the focus to that control (its form's active control).
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  // [gui] Makes the first TabStop control of the Tab order (else the first
  // that can take the focus) its form's active control.
  void SelectFirst();
  // [gui] A form takes the focus back from Control and what lies inside it
  // (Removing: the control leaves the form); other controls do nothing.
  virtual void DefocusControl(TWinControl* Control, bool Removing) {}
  // [gui] A form makes a control inside it its active control (and gives
  // it the focus when the form is active); other controls focus Control.
  virtual void SelectChild(TWinControl* Control) { Control->SetFocus(); }

  // [gui] Key events (KeyDown runs after the form's, with KeyPreview).
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // [gui] Paints the windowless children that intersect the DC's area, in
  // z-order, each by WM_PAINT with the DC (First: start with this child).
  void PaintControls(HDC DC, TControl* First = nullptr);
  // [gui] Sends Message to every child (Perform).
  void Broadcast(TMessage& Message);

  void SetParent(TWinControl* AParent) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // [gui] Visible and Enabled move the window with them (ShowWindow,
  // EnableWindow); hiding or disabling the focused control takes the focus
  // away.
  void SetVisible(bool Value) override;
  void SetEnabled(bool Value) override;
  // [gui] True when this control's window or one inside it has the focus.
  bool ContainsFocus() const;
  void SetText(const UnicodeString& Value) override;
  // [gui] Mouse messages over a windowless child (or for the control that
  // has the capture) go to that child, in its coordinates.
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  void Invalidate() override;
  void Update() override;
  void SetZOrder(bool TopMost) override;
  void ChangeScale(int M, int D) override;
  // [gui] Once the window exists, its frame (caption, borders) is taken off
  // the bounds: the client area and its origin are the window's.
  RECT ClientRect() const override;
  POINT ClientOrigin() const override;
  void SetClientWidth(int Value) override;
  void SetClientHeight(int Value) override;

  // [gui] The control of a window made by a TWinControl, or null.
  static TWinControl* FromHandle(HWND Wnd);

 protected:
  // [gui] Window style bits of the window that CreateParams starts from.
  virtual DWORD WindowStyle() const;
  virtual DWORD WindowExStyle() const { return 0; }
  // [gui] The parameters of the window; overrides change them after the
  // inherited call.
  virtual void CreateParams(TCreateParams& Params);
  // [gui] Makes the window from CreateParams (CreateWnd), then the windows
  // of the windowed children, and lays the children out in the window's
  // client area; overrides may add to it after the inherited call.
  virtual void CreateHandle();
  virtual void CreateWnd();
  virtual void DestroyWnd();
  // [gui] Lays out the children inside Rect (the client area less Padding).
  virtual void AlignControls(TControl* AControl, RECT& Rect);
  // [gui] The size AutoSize gives: NewWidth and NewHeight come holding the
  // smallest that shows every visible child (and Padding); a class may change
  // them, or answer false to keep its size.
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight) { return true; }
  virtual void PaintWindow(HDC DC) {}
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(WCHAR& Key);
  // True when the key was taken (set to 0) by the form's preview or here.
  bool DoKeyDown(TMessage& Message);
  void BoundsChanged(bool SizeChanged) override;

 private:
  friend class TControl;
  static LRESULT ControlWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  void DoAlignAll(TControl* AControl);
  void AdjustSize();
  // The size of the window's frame: window size less client size, and the
  // client area's offset from the window's corner.
  void FrameOf(SIZE& Extra, POINT& Offset) const;
  HWND FHandle = nullptr;
  HWND FParentWindow = nullptr;
  WNDPROC FDefWndProc = nullptr;  // the system class's procedure of a window taken over
  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;  // the windowed children in Tab order
  bool FTabFixup = false;              // a child read its TabOrder: sort when loaded
  TMargins FPadding{this, 0};
  int FAlignLevel = 0;
  bool FAlignPending = false;
  bool FAutoSize = false;
  bool FTabStop = false;
  int FTabOrder = 0;
  bool FAligning = false;
  SIZE FAlignedClient{-1, -1};  // the client size the children were last aligned in
  // Takes the window's rectangle as the bounds (the window is the source of
  // truth once it exists): no window moves; the children realign and
  // Resize runs when the size changed.
  void UpdateBounds();
  // Hands a WM_GESTURE step to the control under it as CM_GESTURE; true
  // when a control handled it.
  bool DispatchSystemGesture(HGESTUREINFO Gesture);
};

// [gui] The control of a window of the component library, or null.
inline TWinControl* FindControl(HWND Wnd) { return TWinControl::FromHandle(Wnd); }
// [gui] The windowed control of this library under a screen point: the one
// of the window there, or of its nearest parent window that has one.
TWinControl* FindVCLWindow(POINT Pos);
// [gui] The control under a screen point: the windowless child of
// FindVCLWindow's control there (ControlAtPos, disabled ones with
// AllowDisabled), else that control; null over no control of this library.
TControl* FindDragTarget(POINT Pos, bool AllowDisabled);
// [gui] The control the mouse is over as CM_MOUSEENTER and CM_MOUSELEAVE
// told it: every mouse move and leave message of a control's window finds
// the control under the mouse (FindDragTarget); when it changed, the old one
// gets CM_MOUSELEAVE and the new one CM_MOUSEENTER (each with LParam 0, no
// message to the parents). While a control has the capture only that
// control is entered and left. The window under the mouse is tracked
// (TrackMouseEvent), so leaving every window ends with CM_MOUSELEAVE too.
TControl* MouseControl();
// [gui] The focused windowed control of this thread, or null.
TWinControl* FocusedControl();

// [gui] The form a control lies in (the nearest parent that is a form), or null.
TWinControl* ParentFormOf(TControl* Control);
// [gui] The control that has the mouse capture, or null.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);

namespace zt::vcl {
// [gui] Called with every control that is being freed (the application
// clears its hint control); null: none.
using TControlDestroyedHook = void (*)(TControl* Control);
void SetControlDestroyedHook(TControlDestroyedHook Hook);

// [gui] The window class of TWinControl windows with a class style and
// cursor (CreateParams' ClassStyle and ClassCursor): one class for each
// pair, registered on first use; null when it cannot be registered.
// UnregisterControlClass removes every class that no window uses any more
// (when the component library shuts down), so that no class points into an
// unloaded module.
const char16_t* RegisterControlClass(WNDPROC Proc, UINT Style, HCURSOR Cursor);
void UnregisterControlClass();
}  // namespace zt::vcl

// The type of TControl::Touch, for every user of the controls.
#include "vcl/touch_manager.h"
