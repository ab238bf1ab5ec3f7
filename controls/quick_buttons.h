// The button of the GUI library (module QuickButtons): TCustomQuickBtn, a
// windowless selector whose value is its Down state, with a frame style and
// four corner shapes (the frame painters), a caption through the font
// rasteriser, an optional glyph strip, the animated highlight ("FX") on
// press or hover, keyboard accelerators, touch, and popup menus opened at
// one of its edges; TQuickBtn publishes it as the push and toggle button.
//
// Invariants:
// - The press state is 2 while no press runs, else Down as it was when the
//   left button went down (0 or 1); it returns to 2 at the release (at once
//   for tbNoRelease on a Down button, and for tbDirectClick with
//   tbStayDown).
// - The button makes its clicks itself (csClickEvents and csDoubleClicks
//   are off); it never fires OnChange.
// - The FX level runs 0..12288 toward its target on the shared animation
//   timer; the callback is registered only while something moves and the
//   destructor removes every callback of the button.
// - While a popup opened by the button is open, the button is Down (unless
//   tbKeepStateOnPopup); its state, corners and FX are restored afterwards,
//   also when the menu throws.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>

#include "controls/selector.h"
#include "graphics/dibmp.h"
#include "gui/frame_painters.h"
#include "vcl/menus.h"

enum TPopupAlign : std::uint8_t { Popup_Right, Popup_Bottom, Popup_Normal, Popup_Left, Popup_Top };
enum TFXType : std::uint8_t { FX_None, FX_Blend, FX_Color, FX_HRasterBlend };
// [any] The vector frame styles: FS_VectorTransparent and every style after
// it.
inline bool IsVectorBtnStyle(TBtnFrameStyle S) { return S >= FS_VectorTransparent; }

// FX level units gained or lost per millisecond.
using TFXSpeed = std::uint16_t;

enum TTransBtnOption : std::uint8_t {
  tbDirectClick,
  tbNoRelease,
  tbNoLostFocus,
  tbShowPressed,
  tbShowDisabled,
  tbOnOver,
  tbHasDownGlyph,
  tbHasDisabledGlyph,
  tbHasOnOverGlyph,
  tbAutoOnOverGlyph,
  tbAutoDisabledGlyph,
  tbAutoSize,
  tbBorder,
  tbFocusParent,
  tbTransparent,
  tbOwnPopupProp,
  tbFlatCornersOnPopup,
  tbHiddenAnim,
  tbDownArrow,
  tbHighlight,
  tbCanEdit,
  tbSplitList,
  tbGlyphFromValue,
  tbNoText,
  tbLeftPopupAlign,
  tbTextFillWidth,
  tbTextCenterUpper,
  tbTextCenterGlyph,
  tbTextMidEllipsis,
  tbNoAutoMargins,
  tbTrashGlyph,
  tbLightenCaption,
};
using TTransBtnOptions = TEnumSet<TTransBtnOption, std::uint32_t>;
enum TTransBtnOption2 : std::uint8_t { tbStayDown, tbSorted, tbNoTree, tbKeepStateOnPopup };
using TTransBtnOptions2 = TEnumSet<TTransBtnOption2, std::uint8_t>;

// A button may move the point its popup opens at (client coordinates).
using TBeforePopup = TEvent<void(TObject* Sender, POINT& P)>;

// The FX level of full highlight.
constexpr std::int32_t FXLevelFull = 12288;
// The private query answered 1 by a button whose popup opens on another
// button than the right one.
constexpr UINT CM_QUERYPOPUPBUTTON = 1613;

// What the buttons ask of the quick popup menus. The popup-menu module
// lives above the buttons and hands its answers in through
// SetButtonMenuLink while it runs; until then every menu is a platform menu:
// no alignment is passed on, no scheme applied, no menu is open.
struct TButtonMenuLink {
  // [gui] When Menu is a quick popup menu: its popup alignment becomes Align.
  void (*SetPopupAlign)(TPopupMenu* Menu, TPopupAlign Align) = nullptr;
  // [gui] For Menu's next Popup: every window it opens first takes the menu
  // property scheme from (Base, Highlight), moved 160 toward its backgrounds
  // when Dimmed, and then the menu's own OnOpenWindow handler runs. End
  // puts the menu's handler back.
  void (*BeginOwnScheme)(TPopupMenu* Menu, TWinColor Base, TWinColor Highlight, bool Dimmed) = nullptr;
  void (*EndOwnScheme)(TPopupMenu* Menu) = nullptr;
  // [gui] Closes an open quick menu; true when one was open.
  bool (*CloseOpenMenu)() = nullptr;
  // [gui] Sets the default menu property's minimum width; returns the old one.
  std::int32_t (*SetDefaultMinWidth)(std::int32_t Width) = nullptr;
};
// [gui] Installs the popup-menu module's answers (copied); null removes them.
void SetButtonMenuLink(const TButtonMenuLink* Link);

class TCustomQuickBtn : public TCustomSelector {
 public:
  VCL_CREATE(TCustomQuickBtn)
  // [gui] 32 x 32, NoFlicker, no platform clicks, Min 0 / Max 1, FX_None.
  explicit TCustomQuickBtn(TComponent* AOwner);
  // [gui] Removes every animation callback; frees an owned glyph.
  ~TCustomQuickBtn() override;

  // Events: after painting; instead of the caption; before a popup opens
  // (may move its point); the caption for Down.
  TNotifyEvent OnPaint;
  TNotifyEvent OnPaintCaption;
  TBeforePopup BeforePopup;
  TOnVectorDigiGetText OnGetText;

  // ---- State
  // [gui] Nothing when unchanged. Stores Down; a newly Down drop-down button
  // starts the press blink; with an FX on press (or the High Visibility
  // switch on) a release starts from full level, then the FX follows Down;
  // otherwise a repaint.
  virtual void SetDown(bool Value);
  // [gui]
  bool Down() const { return FDown; }
  // [gui] When Down differs: SetDown, then Click with DoClick.
  void SetDownClick(bool ADown, bool DoClick);
  // [gui] SetDownClick(NewValue > 0, Notify).
  void ChangeValue(std::int32_t NewValue, bool Notify) override;
  // [gui] Without a running FX: Down set with the FX at its end at once;
  // else SetDown.
  void SetDownImmediate(bool Value);
  // [gui] The press state (0, 1; 2 = none) and the hover state.
  std::uint8_t PressState() const { return FPressState; }
  bool MouseOver() const { return FMouseOver; }
  // [gui] The new hover state is Over while enabled and no window other
  // than the parent's has the capture; a change runs the FX on hover and
  // repaints with tbOnOver.
  void SetMouseOver(bool Over);

  // ---- FX
  // [gui] Moves the FX toward Target (Pulse: back again at the end), on the
  // animation timer while the button shows and animations are on, else at
  // once.
  void StartFX(bool Target, bool Pulse);
  void PulseFX(bool Target) { StartFX(Target, true); }
  // [gui] A press blink of a drop-down button (animation level 2 and up).
  void StartPressBlink();
  // [gui] Level := its target's end, then one frame.
  void RestartFX();
  // [gui] One frame of the FX and the blinks; removes itself when settled.
  void FXTick();
  // [gui] Level / 12288.
  double GetFXLevel() const { return FFXLevel / static_cast<double>(FXLevelFull); }
  // [gui] The level, its target and the two blinks (0..1).
  std::int32_t FXLevel() const { return FFXLevel; }
  bool FXTarget() const { return FFXTarget; }
  float PressBlink() const { return FPressBlink; }
  float OverBlink() const { return FOverBlink; }

  // ---- Popups
  // [gui] Opens PopupMenu: at the cursor (BeforePopup sees the point but
  // does not move it), or as for a left press. Nothing without a menu or
  // BeforePopup, or when this closed an open quick menu.
  void ShowPopup(bool AtCursor);
  // [gui] Opens Menu at Align's edge of the button, the button Down and its
  // facing corners square (tbFlatCornersOnPopup) while it is open; Flags
  // bit 0: the menu is at least the edge's span wide.
  void PopupAligned(TPopupMenu* Menu, TPopupAlign Align, int Flags);
  // [gui] Runs Menu at a screen point with this button as its popup
  // component and tracking Button's side.
  void PopupMenuAt(TPopupMenu* Menu, POINT ScreenPoint, TMouseButton Button);
  // [gui] The border counted in popup placement (0 without tbBorder).
  int GetBorderWidth();
  // [gui] The straight part of the edge a menu of Align lines up with.
  void GetPopupEdgeSpan(TPopupAlign Align, int& From, int& Span);

  // ---- Painting (button_paint.cpp)
  // [gui] PaintButton over the whole button, then OnPaint.
  void Paint() override;
  // [gui] Border and frame, glyph, caption and drop-down arrow into Rect.
  void PaintButton(const RECT& Rect);
  // [gui] The caption in Box (deflated by Spacing and by TextAlign) in Color.
  void DrawCaption(TQFBox Box, TWinColor Color);
  // [gui] Where the glyph cell goes in Box.
  void GetGlyphRect(const TQFBox& Box, RECT& GlyphRect);
  // [gui] The content's move while pressed (tbShowPressed).
  POINT GetPressedOffset();
  // [gui] The frame parameters for Rect.
  void FillFrameParams(TParams_BtnFrame& Params, const RECT& Rect);
  // [gui] The strip image for the state into Rect.
  virtual void DrawGlyph(const RECT& Rect);

  // ---- Properties
  // [gui] The published properties. Style sets QF_OwnCanvasHandle for the
  // vector styles (clears it below them) and Transparent for
  // FS_Transparent, FS_VectorTransparent and tbTransparent; the setters of
  // the look repaint.
  TBtnFrameStyle Style() const { return FStyle; }
  void SetStyle(TBtnFrameStyle Value);
  std::int32_t Spacing() const { return FSpacing; }
  void SetSpacing(std::int32_t Value);
  TTextAlign TextAlign() const { return FTextAlign; }
  void SetTextAlign(TTextAlign Value);
  TTransBtnOptions Options() const { return FOptions; }
  void SetOptions(TTransBtnOptions Value);
  TTransBtnOptions2 Options2() const { return FOptions2; }
  virtual void SetOptions2(TTransBtnOptions2 Value) { FOptions2 = Value; }
  bool StayDown() const { return FOptions2.Contains(tbStayDown); }
  void SetStayDown(bool Value);
  TQuickBorderStyleEx BorderStyleEx() const { return FBorderStyleEx; }
  void SetBorderStyleEx(TQuickBorderStyleEx Value);
  // [gui] A view of BorderStyleEx; bsUnknown is ignored.
  TQuickBorderStyle BorderStyle() const { return QuickBorderStyleFromEx(FBorderStyleEx); }
  void SetBorderStyle(TQuickBorderStyle Value);
  TWinColor ExtraColor() const { return FExtraColor; }
  void SetExtraColor(TWinColor Value);
  // [gui] Corners 0..3: top-left, top-right, bottom-right, bottom-left.
  // Then the FX's kind, moment, blink and speeds, and the popup's alignment,
  // mouse button and the accelerator (255: none).
  TBtnCornerStyle Corner(int Index) const { return FCorners[Index]; }
  void SetCorner(int Index, TBtnCornerStyle Value);
  void SetAllCorners(TBtnCornerStyle Value);
  void SetTopLeftCorner(TBtnCornerStyle V) { SetCorner(0, V); }
  void SetTopRightCorner(TBtnCornerStyle V) { SetCorner(1, V); }
  void SetBottomRightCorner(TBtnCornerStyle V) { SetCorner(2, V); }
  void SetBottomLeftCorner(TBtnCornerStyle V) { SetCorner(3, V); }
  TFXType FXType() const { return FFXType; }
  void SetFXType(TFXType Value);
  TFXWhen FXWhen() const { return FFXWhen; }
  void SetFXWhen(TFXWhen Value) { FFXWhen = Value; }
  TFXBlink FXBlink() const { return FFXBlink; }
  void SetFXBlink(TFXBlink Value) { FFXBlink = Value; }
  TFXSpeed FXAttack() const { return FFXAttack; }
  void SetFXAttack(TFXSpeed Value) { FFXAttack = Value; }
  TFXSpeed FXRelease() const { return FFXRelease; }
  void SetFXRelease(TFXSpeed Value) { FFXRelease = Value; }
  TPopupAlign PopupAlign() const { return FPopupAlign; }
  void SetPopupAlign(TPopupAlign Value) { FPopupAlign = Value; }
  TMouseButton PopupButton() const { return FPopupButton; }
  void SetPopupButton(TMouseButton Value) { FPopupButton = Value; }
  std::uint8_t AccelKey() const { return FAccelKey; }
  void SetAccelKey(std::uint8_t Value) { FAccelKey = Value; }
  // [gui] False: a press does nothing beyond the platform's handling.
  bool MouseHandling() const { return FMouseHandling; }
  void SetMouseHandling(bool Value) { FMouseHandling = Value; }
  // [gui] The owned strip, made on first read (its changes run
  // UpdateGlyphInfo); setting assigns into it.
  TDIBmp* Glyph();
  void SetGlyph(const TDIBmp* Value);
  // [gui] The strip drawn: the shared one (BmpList, SourceButton), else the
  // owned one; null when none.
  TDIBmp* DrawnGlyph() const { return FSharedGlyph ? FSharedGlyph : FGlyph; }
  // [gui] Images of an owned strip; 1 without one.
  std::int32_t NumGlyphs() const;
  void SetNumGlyphs(std::int32_t Value);
  // [gui] The list whose strip is shared (at run time), the button whose
  // strip is shared after loading, the first image in the strip.
  TDIBmpList* BmpList() const { return FBmpList; }
  void SetBmpList(TDIBmpList* Value);
  TCustomQuickBtn* SourceButton() const { return FSourceButton; }
  void SetSourceButton(TCustomQuickBtn* Value) { FSourceButton = Value; }
  std::int32_t JQIndex() const { return FJQIndex; }
  void SetJQIndex(std::int32_t Value);
  // [gui] The glyph cell in device pixels and the image offsets from
  // JQIndex (0: the normal image).
  std::int32_t GlyphWidth() const { return FGlyphWidth; }
  std::int32_t GlyphHeight() const { return FGlyphHeight; }
  void SetGlyphSize(std::int32_t Width, std::int32_t Height) {
    FGlyphWidth = Width;
    FGlyphHeight = Height;
  }
  // [gui]
  std::int32_t DownOffset() const { return FDownOffset; }
  std::int32_t DisabledOffset() const { return FDisabledOffset; }
  std::int32_t OverOffset() const { return FOverOffset; }
  // [gui] Shades of Color (amount 86).
  const TColorShades& Shades() const { return FShades; }
  // [gui] Image offsets, cell size, depth for blending, auto size and the
  // shrink to the glyph; repaint.
  void UpdateGlyphInfo();
  // [gui] A drop-down button's defaults: FX_None becomes an FX_Color hover;
  // tbOnOver goes.
  void ApplyDownArrowDefaults();

  // [gui] The inherited store, then with the High Visibility switch on and
  // HV_Always the FX rises.
  void SetHighVisibility(THighVisibilityMode Value) override;
  // [gui] Accelerator, hover, colour, enabling, caption, context menu,
  // popup query and the precise hit test; the rest inherited.
  void WndProc(TMessage& Message) override;
  // [gui] At run time: follows SourceButton's strip, applies the drop-down
  // defaults, drops the bitmap of vector styles, lets OnGetText make the
  // caption.
  void Loaded() override;
  // [gui] Spacing by the ratio; strips again at the new density.
  void ChangeScale(int M, int D) override;
  // [gui] Contacts of this button as left presses, moves and releases.
  void DoTouch() override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // [gui] Whether the FX may animate now (see StartFX).
  bool FXShowing();
  // [gui] The hot rect: the recorded one after the button shrank to its
  // glyph, else the base's.
  void UpdateHotRect() override;

  // [gui] Value := Down, and the caption from OnGetText when it is set (the
  // push buttons and check boxes after their change of Down).
  void FollowDown();
  // [gui] The frame style stored without the setter's flag rules.
  void StoreStyle(TBtnFrameStyle Value) { FStyle = Value; }
  // [gui] Frees an owned glyph strip.
  void DropGlyph() { FreeAndNil(FGlyph); }

  bool FDown = false;
  std::uint8_t FPressState = 2;
  bool FMouseOver = false;

 private:
  TAnimEvent FXEvent() { return TAnimEvent::Bind<&TCustomQuickBtn::FXTick>(this); }
  void GlyphChanged(TObject* Sender) { UpdateGlyphInfo(); }
  void ShrinkToGlyph();
  void UpdateStyleFlags();
  bool WMDialogChar(TMessage& Message);

  std::int32_t FSpacing = 2;
  TWinColor FExtraColor = 0;
  TDIBmp* FGlyph = nullptr;
  TDIBmp* FSharedGlyph = nullptr;
  std::int32_t FGlyphWidth = 0, FGlyphHeight = 0;
  TCustomQuickBtn* FSourceButton = nullptr;
  TDIBmpList* FBmpList = nullptr;
  std::int32_t FJQIndex = 0;
  std::int32_t FDownOffset = 0, FDisabledOffset = 0, FOverOffset = 0;
  float FPressBlink = 0, FOverBlink = 0;
  TFXSpeed FFXAttack = 85, FFXRelease = 64;
  std::int32_t FFXLevel = 0;
  bool FFXTarget = false;
  TFXType FFXType = FX_None;
  TFXWhen FFXWhen = FX_OnPress;
  TFXBlink FFXBlink = FX_NoBlink;
  TBtnCornerStyle FCorners[4] = {BC_Square, BC_Square, BC_Square, BC_Square};
  TBtnFrameStyle FStyle = FS_Bitmap;
  TTextAlign FTextAlign = ttaCenter;
  TTransBtnOptions FOptions{tbHasDownGlyph, tbAutoSize};
  TTransBtnOptions2 FOptions2{tbStayDown};
  TQuickBorderStyleEx FBorderStyleEx = bsxDouble;
  std::uint8_t FAccelKey = 255;
  bool FFXPulse = false;
  bool FHotRectFixed = false;
  RECT FFixedHotRect{0, 0, 0, 0};
  TPopupAlign FPopupAlign = Popup_Right;
  TMouseButton FPopupButton = mbRight;
  std::uint8_t FLastDown = 0;
  bool FMouseHandling = true;
  TColorShades FShades{0, 0, 0, 0};
};

// The push and toggle button: Value follows Down, and OnGetText may give
// the caption for it.
class TQuickBtn : public TCustomQuickBtn {
 public:
  VCL_CREATE(TQuickBtn)
  // [gui]
  explicit TQuickBtn(TComponent* AOwner) : TCustomQuickBtn(AOwner) {}
  // [gui] The inherited change; then Value := Down and the caption from
  // OnGetText (when set).
  void SetDown(bool Value) override;
};

// [gui] The caption text for a value: OnGetText's answer starting from the
// current caption (the caption itself without the event).
UnicodeString ButtonTextFor(TCustomQuickBtn* Button, std::int32_t Value);

// [gui] Module steps of the buttons: Init (counted) sets the animation frame
// interval from the display and registers the classes; Fini shuts the
// shared animation timer down when the count returns to zero.
bool QuickButtons_Init();
void QuickButtons_Fini();
