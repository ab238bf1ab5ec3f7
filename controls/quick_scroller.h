// The scroll bar and range control of the GUI library (module
// QuickScroller): TQuickScroller, a windowed bordered control with a knob
// and two optional arrow buttons working on floating-point values, with
// smooth scrolling (the shown position follows the true one through a
// smoothing filter on the animation timer), inertia after a throw, elastic
// ends that spring back, arrows that auto-repeat on the shared repeat timer,
// an optional selection with two draggable edges, and TNumBar, its integer
// front end.
//
// Invariants:
// - Position always lies in Min .. Max - SelLength (Constrain); the knob
//   travels over MoveMin .. MoveMax; with nbElastic what lies outside it is
//   shown compressed (GetVisualPosition) and springs back after a release.
// - Controls that follow the bar read GetVisualPosition, not Position:
//   while smoothing runs the two differ and OnChange comes every frame.
// - AnimPos and AnimSel are 2147483647 while no smoothing runs.
// - OnChange reports a change that the caller asked to be told of (or a
//   smoothing frame); OnRelease ends a user gesture and starts inertia,
//   spring-back and page snapping.
// - Layout runs only with a window and not while loading; pixels are in the
//   client area, along the bar's axis.
//
// Threads: GUI thread only ([gui]); the smoothing, inertia and repeat
// callbacks are delivered on it.
#pragma once

#include <cmath>
#include <cstdint>

#include "controls/quick_buttons.h"
#include "controls/quick_labels.h"
#include "runtime/smoothing.h"

enum TNumBarOption : std::uint8_t {
  nbInteger,            // whole-number positions
  nbCanSelect,          // a selection Position .. Position + SelLength with draggable edges
  nbEndless,            // beyond one end wraps to the other (not while dragging)
  nbPages,              // one cell per page, the knob one cell
  nbSnapToPage,         // after a release the position snaps to a page
  nbElastic,            // outside MoveMin .. MoveMax compressed, springing back
  nbAutoElastic,        // a range change widens Min and Max by 300 scaled pixels
  nbHideArrows,         // no arrows
  nbArrowsOnly,         // each arrow takes half the length
  nbShowNumber,         // the knob shows the rounded position
  nbNoGrip,             // no grip lines on the knob
  nbNotPressed,         // the knob is not shown pressed while dragged
  nbSlideKnob,          // a press on the knob keeps the grab offset
  nbSlideKnobOnly,      // a press on the track keeps the offset to the knob too
  nbUpdateOnChange,     // every change repaints at once
  nbSnapKnobWidth,      // ssDefault knob length a multiple of 3 scaled pixels
  nb1To1KnobWidth,      // one value unit per pixel
  nbPaint_Arrows,       // OnPaintKnob paints the arrows
  nbPaint_Handle,       // OnPaintKnob paints the knob
  nbPaint_Background,   // OnPaintKnob paints the background
  nbIncrementalScroll,  // a track press beside the knob steps like the arrow
  nbReversed,           // the knob moves against the mouse; arrows step the other way
};
using TNumBarOptions = TEnumSet<TNumBarOption, std::uint32_t>;

enum TQuickScrollerStyle : std::uint8_t {
  ssDefault,
  ssSimple,
  ssSimpleOpaque,
  ssSimpleTransparent,
  ssSober,
  ssSoberOpaque,
  ssArrowEnds,
  ssRoundedEnds,
};

enum TTrackOrientation : std::uint8_t { trHorizontal, trVertical };

// The value meaning "not smoothing" of AnimPos and AnimSel.
constexpr double ScrollerNoAnim = 2147483647.0;

class TQuickScroller;

// OnSetKnobWidth may change the knob length.
using TSetKnobWidth = TEvent<void(TObject* Sender, std::int32_t& KnobWidth)>;
// OnPaintKnob paints one part: Part -1 the background, an arrow's Tag (0..3)
// or the knob's (-2); State: bit 0 down, bit 1 hot.
using TOnPaintEvent =
    TEvent<void(TObject* Sender, TCanvas* Canvas, const RECT& Rect, std::int32_t Part, std::int32_t State)>;

// An arrow of the bar: pressing it steps and auto-repeats.
class TQuickScrollerBtn : public TQuickBtn {
 public:
  VCL_CREATE(TQuickScrollerBtn)
  // [gui] Momentary; the Tag says the direction (0 left, 1 right, 2 up, 3
  // down).
  explicit TQuickScrollerBtn(TComponent* AOwner);
  // [gui] A change starts (Down) or stops the bar's repeat in its direction.
  void SetDown(bool Value) override;
  // [gui] The frame, then the arrow head (or OnPaintKnob).
  void Paint() override;

 protected:
  // A non-left press starts a drag of the bar at the same point.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // The release of a press runs the bar's Release.
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  TQuickScroller* Bar() const;
};

// The knob: presses go to the bar; it carries a "held" flag while pressed
// directly.
class TQuickScrollerHandle : public TQuickBtn {
 public:
  VCL_CREATE(TQuickScrollerHandle)
  // [gui] Tag -2.
  explicit TQuickScrollerHandle(TComponent* AOwner);
  bool Held = false;
  // [gui] The frame or the rounded bar, and the grip (or OnPaintKnob).
  void Paint() override;
  // [gui] With a selection the hot area reaches beyond both ends.
  void UpdateHotRect() override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  TQuickScroller* Bar() const;
};

class TQuickScroller : public TQuickBorderedControl {
 public:
  VCL_CREATE(TQuickScroller)
  // [gui] Range 0..100, line 1, page 10, arrows 23 wide, options
  // [nbHideArrows, nbSlideKnob], colour 0xC0C0C0, back-buffered touch
  // target, with its knob.
  explicit TQuickScroller(TComponent* AOwner);
  // [gui] Stops a repeat of its own and every animation callback.
  ~TQuickScroller() override;

  // Events.
  TNotifyEvent OnChange;
  TNotifyEvent OnRelease;
  TSetKnobWidth OnSetKnobWidth;
  TOnPaintEvent OnPaintKnob;

  // ---- Value model
  // [gui] V rounded with nbInteger and held in Min .. Max - SelLength
  // (wrapping to the other end with nbEndless, except while dragging).
  void Constrain(double& V) const;
  // [gui] The true position.
  double Position() const { return FPosition; }
  // [gui] Constrain, store, place the knob; no event.
  virtual void SetPosition(double Value);
  // [gui] Flags: 1 animate, 2 track the velocity, 4 keep a running inertia,
  // 8 release afterwards, 16 both ends into the move range first. Nothing
  // happens for an unchanged position and selection but the release.
  void ScrollToEx(double Pos, double Sel, bool Notify, int Flags);
  void ScrollTo(double Pos, bool Notify, int Flags) { ScrollToEx(Pos, FSelLength, Notify, Flags); }
  // [gui] The selection A .. B (ordered, at least SelMin long).
  void SetSelection(double A, double B, bool Notify, int Flags);
  // [gui] SelLength sets the selection from Position (notifying, smoothed);
  // SelMin is 0 without nbCanSelect and at most Max - Min.
  double SelLength() const { return FSelLength; }
  void SetSelLength(double Value) { SetSelection(FPosition, FPosition + Value, true, 1); }
  double SelMin() const { return FSelMin; }
  void SetSelMin(double Value);
  double SelMax() const { return FSelMax; }
  // [gui] The range (SelMin the least selection); enabled exactly when
  // Max > Min.
  void SetRangeEx(double AMin, double AMax, double ASelMin);
  void SetRange(double AMin, double AMax) { SetRangeEx(AMin, AMax, FSelMin); }
  // [gui] Each bound's setter keeps the other.
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  void SetMin(double Value) { SetRange(Value, FMax); }
  void SetMax(double Value) { SetRange(FMin, Value); }
  // [gui] The knob's travel, held inside the range.
  void SetMoveRange(double A, double B);
  // [gui] Each bound's setter keeps the other.
  double MoveMin() const { return FMoveMin; }
  double MoveMax() const { return FMoveMax; }
  void SetMoveMin(double Value) { SetMoveRange(Value, FMoveMax); }
  void SetMoveMax(double Value) { SetMoveRange(FMoveMin, Value); }
  // [gui] The steps of an arrow or key and of a page (a page-mode change
  // lays out again).
  double LineSize() const { return FLineSize; }
  void SetLineSize(double Value) { FLineSize = Value; }
  double PageSize() const { return FPageSize; }
  void SetPageSize(double Value);
  // [gui] The shown position: the smoothed one while smoothing runs, and
  // compressed outside the move range with nbElastic.
  double GetVisualPosition() const;
  std::int32_t GetVisualPositionRounded() const;
  // [gui] The smoothed values; ScrollerNoAnim while not smoothing.
  double AnimPos() const { return FAnimPos; }
  double AnimSel() const { return FAnimSel; }
  // [gui] Between values and client pixels along the axis.
  std::int32_t ValueToPixel(double V) const;
  double PixelToValue(double P) const;

  // ---- Animation
  // [gui] OnRelease, then a throw's inertia (or the spring-back), then the
  // page snap.
  void Release();
  // [gui] With nbElastic, back into the move range.
  void SpringBack();
  // [gui] With nbPages or nbSnapToPage, to the nearest page.
  void SnapToPage();
  // [gui] Ends smoothing; with Notify, OnChange when the shown values had
  // differed from the true ones.
  void StopSmoothing(bool Notify);
  // [gui] Ends inertia; a running one clears the velocity and springs back.
  void StopInertia();
  // [gui] Animation callbacks.
  void SmoothTick();
  void InertiaTick();
  // [gui] Whether smoothing runs; the throw's velocity (value units per
  // frame). The time setters stop what runs; SmoothingTime < 0 also smooths
  // the selection.
  bool Smoothing() const { return FAnimPos != ScrollerNoAnim; }
  double Velocity() const { return FVelocity; }
  std::int32_t SmoothingTime() const { return FSmoothingTime; }
  void SetSmoothingTime(std::int32_t Value);
  std::int32_t InertiaTime() const { return FInertiaTime; }
  void SetInertiaTime(std::int32_t Value);

  // ---- Layout and parts
  // [gui] Arrows, track and knob from the size, options and range.
  void Layout();
  // [gui] The knob's length from the track and move range.
  void UpdateKnobSize();
  // [gui] The published look and behaviour: each setter lays out again or
  // re-styles the parts (FS_Transparent is stored as FS_VectorTransparent).
  std::int32_t ArrowsWidth() const { return FArrowsWidth; }
  void SetArrowsWidth(std::int32_t Value);
  TTrackOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TTrackOrientation Value);
  TBtnFrameStyle BtnStyle() const { return FBtnStyle; }
  void SetBtnStyle(TBtnFrameStyle Value);
  TQuickScrollerStyle Style() const { return FStyle; }
  void SetStyle(TQuickScrollerStyle Value);
  TNumBarOptions Options() const { return FOptions; }
  virtual void SetOptions(TNumBarOptions Value);
  float MoveSpeed() const { return FMoveSpeed; }
  void SetMoveSpeed(float Value) { FMoveSpeed = Value; }
  TQuickScroller* LinkedScroller() const { return FLinkedScroller; }
  void SetLinkedScroller(TQuickScroller* Value) { FLinkedScroller = Value; }
  // [gui] The parts and the layout in client pixels along the axis.
  TQuickScrollerHandle* Knob() const { return FKnob; }
  TQuickScrollerBtn* Arrow1() const { return FArrow1; }
  TQuickScrollerBtn* Arrow2() const { return FArrow2; }
  std::int32_t TrackStart() const { return FTrackStart; }
  std::int32_t TrackLength() const { return FTrackLength; }
  std::int32_t KnobPos() const { return FKnobPos; }
  std::int32_t KnobLen() const { return FKnobLen; }
  std::int32_t KnobInner() const { return FKnobInner; }
  std::int32_t PageCell() const { return FPageCell; }
  std::int32_t DragMode() const { return FDragMode; }
  std::int32_t RepeatDir() const { return FRepeatDir; }
  double Anchor() const { return FAnchor; }
  const TColorShades& ColorShades() const { return FColorShades; }
  // [gui] The knob's caption.
  void SetText(const UnicodeString& Value) override;

  // ---- Input
  // [gui] A press on the track or the knob (client coordinates): the drag
  // mode by button, keys and knob zone, then the first move.
  void BeginDrag(TMouseButton Button, TShiftState Shift, int X, int Y, int Zone, bool OnKnob);
  // [gui] One move of the running drag (client coordinates).
  void DragMove(TShiftState Shift, int X, int Y);
  // [gui] Ends the running drag.
  void EndDrag(TShiftState Shift);
  // [gui] The knob zone at a client point: 1 start edge, 2 end edge, 0
  // elsewhere (only with nbCanSelect).
  int KnobZone(int X, int Y, bool Touch) const;
  // [gui] One step of an arrow in Direction (+1, -1).
  void StepArrow(int Direction);
  // [gui] An arrow's repeat starts (Down) or stops.
  void ArrowPressed(int Direction, bool Down);

  // [gui] Painting of the background (the parts paint themselves).
  void Paint() override;
  // [gui] Keys, focus, the dialog code, colour and window-style updates;
  // the rest inherited.
  void WndProc(TMessage& Message) override;
  // [gui] After loading: the layout, then OnPaintKnob paints arrows and knob.
  void Loaded() override;
  // [gui] ArrowsWidth by the ratio (less a line width); a bar of arrows only
  // takes their width.
  void ChangeScale(int M, int D) override;
  // [gui] The inherited update, then the parts styled again.
  void UpdateWindowStyle() override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void Resize() override;
  void CreateWnd() override;

  // Along the axis and across it.
  int Along(POINT P) const { return FOrientation == trHorizontal ? P.x : P.y; }
  // Where the knob starts along the axis (client pixels).
  int KnobStart() const { return Along(POINT{FKnob->Left(), FKnob->Top()}); }
  int Length() const { return FOrientation == trHorizontal ? ClientWidth() : ClientHeight(); }
  int Cross() const { return FOrientation == trHorizontal ? ClientHeight() : ClientWidth(); }
  // A rect given along (A0, A1) and across (C0, C1) in client coordinates.
  RECT AxisRect(int A0, int A1, int C0, int C1) const;

  double FMin = 0, FMax = 100;
  double FSelMin = 0, FSelMax = 0;
  double FMoveMin = 0, FMoveMax = 100;
  double FPosition = 0;
  double FAnimPos = ScrollerNoAnim;
  double FSelLength = 0;
  double FAnimSel = ScrollerNoAnim;
  double FLineSize = 1, FPageSize = 10;
  TNumBarOptions FOptions{nbHideArrows, nbSlideKnob};

 private:
  friend class TQuickScrollerBtn;
  friend class TQuickScrollerHandle;
  TAnimEvent SmoothEvent() { return TAnimEvent::Bind<&TQuickScroller::SmoothTick>(this); }
  TAnimEvent InertiaEvent() { return TAnimEvent::Bind<&TQuickScroller::InertiaTick>(this); }
  TNotifyEvent RepeatEvent() { return TNotifyEvent::Bind<&TQuickScroller::RepeatTick>(this); }
  void RepeatTick(TObject* Sender);
  double StopThreshold() const;
  // The smoothing filter for the current smoothing time, set up again only
  // when its time in frames changed.
  void PrepareFilter();
  void PlaceKnob();
  void ApplyBtnStyle();
  void StyleButton(TCustomQuickBtn* B);
  void MakeArrows();
  // A left press on Arrow at the bar's client point (X, Y): the arrow steps
  // and repeats as if clicked there.
  void PressArrowAt(TQuickScrollerBtn* Arrow, int X, int Y);
  void TakeSample();
  void ClearTracker() { FHasSample = false; }
  bool KnobHasBorder() const;
  TWinColor ArrowColor(double FX) const;
  void DoChange();
  void PaintBackground(TDIB* DIB);
  void PaintArrow(TQuickScrollerBtn* Arrow, TDIB* DIB);
  void PaintKnob(TDIB* DIB);
  bool PaintsPart(TNumBarOption Option, TCustomQuickBtn* Part, std::int32_t Tag);

  double FAnchor = 0;
  double FPressSel = 0;
  double FIncAccum = 0;
  std::int32_t FIncLast = 0;
  POINT FPressPoint{0, 0};
  double FSmoothTime = 0;
  std::int32_t FSmoothingTime = 0;
  TSmoothingFilter FFilter{};
  TSmoothingState FPosState{}, FSelState{};
  bool FSelSmoothing = false;
  std::int32_t FInertiaTime = 0;
  double FVelocity = 0;
  bool FHasSample = false;
  double FLastValue = 0, FPrevValue = 0;
  std::int64_t FLastTime = 0, FPrevTime = 0;
  bool FInertiaRunning = false;
  std::int32_t FSlideAccum = 0;
  std::int32_t FRepeatDir = 0;
  std::int32_t FKnobInner = 0;
  std::int32_t FGrabOffset = 0;
  std::int32_t FArrowsWidth = 23;
  float FMoveSpeed = 1;
  TQuickScroller* FLinkedScroller = nullptr;
  std::int32_t FPageCell = 0;
  TQuickScrollerHandle* FKnob = nullptr;
  TTrackOrientation FOrientation = trHorizontal;
  TBtnFrameStyle FBtnStyle = FS_GolFlat2;
  TQuickScrollerStyle FStyle = ssDefault;
  bool FKeyScrolling = false;
  TQuickScrollerBtn* FArrow1 = nullptr;
  TQuickScrollerBtn* FArrow2 = nullptr;
  std::int32_t FKnobLen = 0;
  std::int32_t FTrackStart = 0, FTrackLength = 0;
  std::int32_t FKnobPos = 0;
  std::int32_t FDragMode = -1;
  bool FPressOnKnob = false;
  TColorShades FColorShades{0, 0, 0, 0};
};

// The integer front end: whole positions, no selection.
class TNumBar : public TQuickScroller {
 public:
  VCL_CREATE(TNumBar)
  // [gui] nbInteger on.
  explicit TNumBar(TComponent* AOwner);
  // [gui] nbInteger forced on, nbCanSelect off.
  void SetOptions(TNumBarOptions Value) override;
  // [gui] Integer views of the range, steps and position (rounded getters).
  std::int32_t IntPosition() const { return static_cast<std::int32_t>(std::nearbyint(FPosition)); }
  void SetIntPosition(std::int32_t Value) { SetPosition(Value); }
  void SetIntMin(std::int32_t Value) { SetMin(Value); }
  void SetIntMax(std::int32_t Value) { SetMax(Value); }
  void SetIntMoveMin(std::int32_t Value) { SetMoveMin(Value); }
  void SetIntMoveMax(std::int32_t Value) { SetMoveMax(Value); }
  void SetIntLineSize(std::int32_t Value) { SetLineSize(Value); }
  void SetIntPageSize(std::int32_t Value) { SetPageSize(Value); }
  TNumBar* LinkedNumBar() const { return dynamic_cast<TNumBar*>(LinkedScroller()); }
  void SetLinkedNumBar(TNumBar* Value) { SetLinkedScroller(Value); }
};

// [gui] Module step: registers the bars, their enumerations and published
// properties.
bool QuickScroller_Init();
