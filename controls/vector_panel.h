// The windowed container of the GUI library (module VectorPanels):
// TCustomVectorPanel paints a plain, gradient or translucent background, an
// optional border outside its rect, an optional caption tab that collapses
// the panel with an animation, and owns two scroll bars of its own
// (TQuickScrollBoxScroller) that scroll its children or its own content,
// with middle-button panning, wheel forwarding, inertia and elastic ends.
// TVectorPanel publishes it; the own-drawn text editor derives from it.
//
// Invariants:
// - A scroller exists exactly while its extent (HMax, VMax) is 0 or more; it
//   is shown only with a range above 0 and a length above 1.5 times its
//   thickness. Scrollers are NoScroll children kept in front of the others.
// - HPos and VPos are the scrollers' shown positions, rounded; children move
//   with them (sbScrollChildren) by the difference of each change.
// - The caption rect is in client coordinates and starts at -FThinLineWidth;
//   the content rect lies below it.
// - The painting colours are computed (UpdatePanelColors) from Color,
//   GradColor and the reference colour of the paint root; they carry alpha.
// - Collapse progress and focus fade run on the animation timer; the
//   callbacks remove themselves when settled and the destructor removes any
//   left.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>

#include "controls/quick_scroller.h"
#include "gui/frame_painters.h"
#include "gui/quick_controls.h"

// A scroller of a panel: its own touch options, and the context menu stays
// with it.
class TQuickScrollBoxScroller : public TNumBar {
 public:
  VCL_CREATE(TQuickScrollBoxScroller)
  // [gui] Not the parent's tablet options: [toTouchUIForceOff,
  // toFlickFallbackKeys].
  explicit TQuickScrollBoxScroller(TComponent* AOwner);
  // [gui] The wheel as the bar takes it (the panel forwards its wheel here).
  bool ForwardWheel(TShiftState Shift, int WheelDelta, POINT MousePos) {
    return DoMouseWheel(Shift, WheelDelta, MousePos);
  }
  // [gui] WM_CONTEXTMENU is swallowed; the rest inherited.
  void WndProc(TMessage& Message) override;
};

enum TQuickScrollBoxOption : std::uint8_t {
  sbScrollChildren,          // children move with the scroll position
  sbInvalidate,              // repaint instead of scrolling pixels
  sbPan,                     // middle-button panning
  sbAutoHMax,                // HMax from the children
  sbAutoVMax,                // VMax from the children
  sbPages,                   // page mode
  sbEndless,                 // page mode wraps
  sbElastic,                 // elastic ends
  sbInertia,                 // throws keep moving
  sbCollapsible,             // the caption's arrow collapses the panel
  sbCollapseArrowOnly,       // a collapsed panel expands from the arrow only
  sbCollapseNoMoveChildren,  // collapsing leaves the children in place
  sbCollapseNoHideChildren,  // (no effect here)
  sbFullCaption,             // the caption tab spans the width
  sbAutoPadding,             // Padding keeps children clear of caption and scrollers
  sbFormSizer,               // the bottom-right square sizes the vector form
  sbCaptionParentCol,        // the caption in the reference colour
  sbParentAlpha,             // colours scaled by the reference opacity
  sbParentAlphaAlt,          // the same, mixed with Alpha
  sbSolidBorder,             // the tab's outline starts at the box
  sbForwardKeys,             // no focus; key notifications go to the parent first
  sbReversedPosition,        // H scroller at the top, V scroller at the left
};
using TQuickScrollBoxOptions = TEnumSet<TQuickScrollBoxOption, std::uint32_t>;

enum TVectorPanelStyle : std::uint8_t { psDefault, psSober, psSoberFocus, psNoPaint, psPaintBg };

// Called after each scroller's layout.
using TOnAdjustScroller = TEvent<void(TObject* Sender, TNumBar* Scroller)>;

class TCustomVectorPanel : public TExtraQuickCustomControl {
 public:
  VCL_CREATE(TCustomVectorPanel)
  // [gui] Frees the canvas's GDI objects, accepts controls, keeps the
  // canvas handle (quick flag 0x4), makes its QuickFont, NoFlicker;
  // ScrollerColor is the Color at creation.
  explicit TCustomVectorPanel(TComponent* AOwner);
  // [gui] Removes every animation callback of the panel.
  ~TCustomVectorPanel() override;

  // ---- Scrolling
  // [gui] The extents (-1: no scroller): a change makes, re-ranges or frees
  // the scroller, then UpdateScrollers and the partner links.
  std::int32_t HMax() const { return FMax[0]; }
  std::int32_t VMax() const { return FMax[1]; }
  void SetHMax(std::int32_t Value) { SetMax(0, Value); }
  void SetVMax(std::int32_t Value) { SetMax(1, Value); }
  // [gui] The positions; the setters clamp to the scroller's range and
  // scroll there with notification (animated unless loading).
  std::int32_t HPos() const { return FPos[0]; }
  std::int32_t VPos() const { return FPos[1]; }
  void SetHPos(std::int32_t Value) { SetPos(0, Value); }
  void SetVPos(std::int32_t Value) { SetPos(1, Value); }
  // [gui] Scroller Index (0 H, 1 V) to Pos with the scroller's flags
  // (masked with 0xF4 while loading).
  void ScrollToPos(int Index, std::int32_t Pos, int Flags);
  // [gui] Scrolls (animated) so that R (content coordinates) comes into the
  // view rect.
  void ScrollRectIntoView(const RECT& R);
  // [gui] The scrollers (null while their extent is below 0).
  TQuickScrollBoxScroller* HScroller() const { return FScroller[0]; }
  TQuickScrollBoxScroller* VScroller() const { return FScroller[1]; }
  // [gui] The client rect below the caption; with an opaque scroller style
  // also without the visible scrollers.
  virtual void GetContentRect(RECT& R);
  // [gui] The content rect, always without the visible scrollers.
  void GetViewRect(RECT& R);
  // [gui] Invalidates the content rect through the paint system.
  void InvalidateContent();
  // [gui] On both scrollers (inertia only with sbInertia).
  void StopScrollerSmoothing();
  void StopScrollerInertia();
  void RepaintScrollers();
  // [gui] Lays the scrollers out (nothing without a window).
  virtual void UpdateScrollers();
  // [gui] The scrollers' change event: the content follows the shown
  // position.
  virtual void ScrollerChanged(TNumBar* Scroller);

  // ---- Scroller look
  // [gui] Thickness, colour, button and bar style: each setter styles both
  // scrollers again and lays them out.
  std::int32_t HScrollerSize() const { return FScrollerSize[0]; }
  std::int32_t VScrollerSize() const { return FScrollerSize[1]; }
  void SetHScrollerSize(std::int32_t Value);
  void SetVScrollerSize(std::int32_t Value);
  void SetScrollerSize(std::int32_t Value);
  TColor ScrollerColor() const { return FScrollerColor; }
  void SetScrollerColor(TColor Value);
  TBtnFrameStyle ScrollerBtnStyle() const { return FScrollerBtnStyle; }
  void SetScrollerBtnStyle(TBtnFrameStyle Value);
  TQuickScrollerStyle ScrollerStyle() const { return FScrollerStyle; }
  void SetScrollerStyle(TQuickScrollerStyle Value);
  // [gui] A change recomputes the caption, the colours and the layout.
  TQuickScrollBoxOptions ScrollOptions() const { return FScrollOptions; }
  void SetScrollOptions(TQuickScrollBoxOptions Value);
  TOnAdjustScroller OnAdjustScroller;

  // ---- Caption and collapse
  // [gui] The caption's text indent and height (0: from the font); the
  // setters recompute the caption rect.
  std::int32_t TextLeft() const { return FTextLeft; }
  void SetTextLeft(std::int32_t Value);
  std::int32_t CaptionHeight() const { return FCaptionHeight; }
  void SetCaptionHeight(std::int32_t Value);
  // [gui] The caption tab (client coordinates); empty without caption.
  const RECT& CaptionRect() const { return FCaptionRect; }
  virtual void UpdateCaptionRect();
  // [gui] Collapsing takes the focus out and shrinks the panel to its
  // caption (animated from animation level 2, at once below); expanding
  // restores the height and selects the first child.
  bool Collapsed() const { return FCollapsed; }
  void SetCollapsed(bool Value);
  // [gui] 0 expanded .. 1 collapsed; the height to restore.
  float CollapseProgress() const { return FCollapseProgress; }
  std::int32_t ExpandedHeight() const { return FExpandedHeight; }

  // ---- Look
  // [gui] The gradient's second colour (clNone: plain), the opacity 0..256
  // (below 256 the panel is transparent), the border and paint styles and
  // the caption and border contrast; each setter repaints.
  TColor GradColor() const { return FGradColor; }
  void SetGradColor(TColor Value);
  std::int32_t Alpha() const { return FAlpha; }
  void SetAlpha(std::int32_t Value);
  TQuickBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TQuickBorderStyle Value);
  TVectorPanelStyle Style() const { return FStyle; }
  void SetStyle(TVectorPanelStyle Value);
  std::int32_t CaptionDarken() const { return FCaptionDarken; }
  void SetCaptionDarken(std::int32_t Value);
  std::int32_t BorderDarken() const { return FBorderDarken; }
  void SetBorderDarken(std::int32_t Value);
  // [gui] The painting colours, 0xAARRGGBB: background, gradient end,
  // caption.
  TPixelARGB GetBackColor() const { return FBackColor; }
  TPixelARGB GradientColor() const { return FGradientColor; }
  TPixelARGB CaptionColor() const { return FCaptionColor; }
  // [gui] The colour of the focus glow (clNone: none).
  TColor FocusColor() const { return FFocusColor; }
  void SetFocusColor(TColor Value);
  // [gui] How far the border reaches outside the rect; the focus fade.
  std::int32_t OutsideWidth() const { return FOutsideWidth; }
  float FocusFade() const { return FFocusFade; }
  // [gui] Computes the painting colours (on colour, parent-colour and fade
  // changes); children hear of a new background.
  void UpdatePanelColors();
  // [gui] How far the border reaches out, from the border style and Style.
  void UpdateOutsideWidth();

  // ---- Painting and messages
  // [gui] The background; for psSober and psSoberFocus also the border, the
  // focus glow and the caption tab with its text and arrow.
  void Paint() override;
  // [gui] The client rect reaching out by OutsideWidth; the opaque rect
  // reaching out by the border line when opaque and bordered.
  void GetRect_Outside(RECT& Rect) override;
  void GetRect_Opacity(RECT& Rect) override;
  // [gui] Colour, text, font and cursor changes, focus, the child list,
  // gestures, touch hit testing and forwarded keys; the rest inherited.
  void WndProc(TMessage& Message) override;
  // [gui] After loading: colours, border, caption, a streamed collapse and
  // the layout.
  void Loaded() override;
  // [gui] Scales sizes, extents, positions and the caption; a collapsed
  // panel is expanded, scaled and collapsed again.
  void ChangeScale(int M, int D) override;
  // [gui] The disabled fade, then the colours follow it.
  void AnimateFade() override;
  // [gui] One frame of the collapse and of the focus fade.
  void CollapseTick();
  void FocusTick();

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) override;
  void Resize() override;
  void CreateWnd() override;
  void AlignControls(TControl* AControl, RECT& Rect) override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  // A scroller freed from outside is forgotten.
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // The caption's bottom (0 without caption height).
  int CaptionBottom() const { return FCaptionRect.bottom > FCaptionRect.top ? FCaptionRect.bottom : 0; }
  // Opaque scroller styles keep the content out of the scrollers.
  bool OpaqueScrollers() const;

 private:
  void SetMax(int Index, std::int32_t Value);
  void SetPos(int Index, std::int32_t Value);
  void UpdateScroller(int Index);
  void ConfigureScroller(int Index);
  // Both scrollers styled again and laid out.
  void ScrollerLookChanged();
  void LinkScrollers();
  void ScrollerChangeEvent(TObject* Sender);
  bool ScrollerHasRange(int Index) const;
  bool HasOwnChildren() const;
  void ApplyCollapse(float OldProgress);
  // The present height is the expanded one; the panel collapses without animation.
  void CollapseAtOnce();
  void StartFocusFade();
  void PaintFrame(TDIB* DIB, float Fade);
  void PaintCaption(TDIB* DIB);
  TWinColor BorderColor(float Fade) const;
  bool InCollapseZone(int X, int Y) const;
  bool InSizerZone(int X, int Y) const;
  void UpdateHoverCursor(int X, int Y);
  // A cursor of the panel's own (pan, sizer, collapse): the user's cursor
  // stays saved for when it ends.
  void SetOwnCursor(TCursor C);
  TAnimEvent CollapseEvent() { return TAnimEvent::Bind<&TCustomVectorPanel::CollapseTick>(this); }
  TAnimEvent FocusEvent() { return TAnimEvent::Bind<&TCustomVectorPanel::FocusTick>(this); }

  RECT FCaptionRect{0, 0, 0, 0};
  TQuickScrollBoxScroller* FScroller[2] = {nullptr, nullptr};
  std::int32_t FScrollerSize[2] = {17, 17};
  std::int32_t FPos[2] = {0, 0};
  std::int32_t FMax[2] = {-1, -1};
  std::int32_t FTextLeft = 3;
  std::int32_t FCaptionHeight = 0;
  std::int32_t FExpandedHeight = 0;
  std::int32_t FOutsideWidth = 0;
  float FFocusFade = 0;
  float FCollapseProgress = 0;
  std::int32_t FAlpha = 256;
  TColor FScrollerColor;
  TColor FFocusColor = clNone;
  TColor FGradColor = clNone;
  TPixelARGB FBackColor = 0, FGradientColor = 0, FCaptionColor = 0;
  std::int32_t FCaptionDarken = -23;
  std::int32_t FBorderDarken = 60;
  TCursor FSavedCursor;
  TQuickScrollBoxOptions FScrollOptions{sbScrollChildren};
  bool FCollapsed = false;
  TBtnFrameStyle FScrollerBtnStyle = FS_VectorTransparent;
  TQuickScrollerStyle FScrollerStyle = ssSimple;
  TQuickBorderStyle FBorderStyle = TQuickBorderStyle::bsSingle;
  TVectorPanelStyle FStyle = psDefault;
  POINT FPanOrigin{0, 0};
  std::int32_t FPanning = 0;
  bool FCollapseRunning = false;
  bool FFocusRunning = false;
  bool FSettingCursor = false;
};

class TVectorPanel : public TCustomVectorPanel {
 public:
  VCL_CREATE(TVectorPanel)
  // [gui]
  explicit TVectorPanel(TComponent* AOwner) : TCustomVectorPanel(AOwner) {}
};

// [gui] Module step: registers the panel classes, their enumerations and
// published properties.
bool VectorPanels_Init();
