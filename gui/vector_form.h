// The vector form (module VectorForms): a form whose whole window is client
// area. Its frame and background are drawn with the surface's vector
// renderer inside the client area; it is moved and sized by dragging its own
// border bands and client area (with snapping); it animates a focus look
// (active against inactive), a highlight of the border band being dragged
// and an intro shine when shown; and it can extend a glass frame.
// TChildVectorForm is the variant living as a child window inside another
// control, TBaseGlassForm adds a whole-form opacity (the base of the
// popup-menu windows).
//
// Invariants:
// - The client rect is the whole window; NCBorder only insets the content
//   (GetContentRect) and the children (Padding and the content offset).
// - Drag zone: -2 idle; 0 a move waiting for the drag threshold; -1 moving;
//   1..8 sizing by that edge or corner (the system's WMSZ_ numbering).
// - The animation callback runs while the border highlight, the focus value
//   or the intro ramp is moving, and removes itself when all have settled;
//   hiding the form removes it and resets the three values.
//
// Threads: GUI thread only ([gui]); the animations run on the shared
// animation timer's ticks on the same thread.
#pragma once

#include <cstdint>

#include "graphics/anim_timer.h"
#include "gui/form_family.h"

enum TVectorFormStyle : std::uint8_t { fsSober, fsFlat };

// One row of the style-metrics table (values at 96 pixels per inch).
struct TVectorStyleMetrics {
  std::int8_t BorderLR, BorderTB;      // window border
  std::int8_t CaptionLR, CaptionTop;   // caption margins (negative: over the border)
  std::uint8_t Sizable;                // 1: no size limits; 0: the size is frozen
  std::int8_t FrameOffLR, FrameOffTB;  // border kept while maximized
};
// The six rows, 0..5 (the name dialog uses row 1, the patch form row 4).
extern const TVectorStyleMetrics VectorStyleMetrics[6];

class TVectorForm : public TUnpaintedWPForm {
 public:
  VCL_CREATE(TVectorForm)
  // [gui] After the definition: flags 0x213 (painted per clip rectangle),
  // 96 pixels per inch, idle, no intro running, no interactive gestures and
  // the form's own tablet options.
  explicit TVectorForm(TComponent* AOwner);
  // [gui] Removes every animation callback of the form.
  ~TVectorForm() override;

  // [gui] Applies row Row (0..5) of the style-metrics table at the form's
  // display scale (rounding ties to even): caption margins, frame-off
  // border, maximized caption margins, WindowBorder, and no size limits or a
  // frozen size. Rows outside the table do nothing.
  void ApplyStyleMetrics(int Row);

  TVectorFormStyle Style() const { return FStyle; }
  void SetStyle(TVectorFormStyle Value);
  POINT CaptionMargins() const { return FCaptionMargins; }
  POINT MaximizedCaptionMargins() const { return FMaxCaptionMargins; }
  // [gui] Fired whenever the focus look changed.
  TNotifyEvent OnFocusFX;

  // ---- Moving and sizing by dragging
  // [gui] The drag zone of a point (client coordinates): 1..8 in the border
  // band of a sizable form with a border (0x100 added in the bottom-right
  // grip), 0 (a move) in the content, -2 there with wpNoMoveFromClient.
  virtual int GetSizeZone(int X, int Y);
  // [gui] Starts a drag in Zone from (X, Y) of Control (the form, or a
  // control on it such as the caption bar, which then hands the capture to
  // the form). A start while dragging is refused; a move needs wpMovable and
  // the normal state; sizing needs a sizable form with a border.
  void BeginMoveSize(TControl* Control, TShiftState Shift, int X, int Y, int Zone);
  // [gui] One step of the drag to (X, Y) of Control: a pending move waits for
  // the drag threshold (touch starts at once), a move snaps the position,
  // sizing snaps the rect (ssShift keeps a corner drag square).
  virtual void MoveSizeTo(TControl* Control, TShiftState Shift, int X, int Y);
  // [gui] Ends a drag (the size is saved as the restore size after sizing).
  void EndMoveSize();
  int DragZone() const { return FDragZone; }
  int HotZone() const { return FHotZone; }

  // ---- Focus look
  // [gui] 1 active .. 0 inactive; the border highlight 0..1; the intro
  // ramp 0..1 (1: none running).
  float Focus() const { return FFocus; }
  float BorderHighlight() const { return FBorderHighlight; }
  float IntroRamp() const { return FIntroRamp; }
  // [gui] Color, up to FocusColorDelta levels lighter while inactive.
  TWinColor GetBackColor() const;
  // [gui] GetBackColor and the alpha of the focus look (256 without glass).
  void GetFocusColor(TWinColor& Color, int& Alpha) const;
  // [gui] Starts the focus animation (unless being destroyed).
  void StartFocusFX();
  // [gui] The border highlight's target (animation level 2 and more).
  void SetBorderHover(bool Value);
  // [gui] Starts the intro shine when none runs and the form has a top
  // border.
  void StartIntro();
  // [gui] The caption bar's fade, the children's background colour and
  // OnFocusFX follow the focus value.
  void UpdateFocusColors();
  // [gui] Invalidates the frame bands.
  void InvalidateFrame();
  // [gui] With a window: the glass frame (only on glass forms, not
  // maximized, not a child, without wpNoGlass, at animation level 1 or more
  // or forced) over NCBorder below the caption bar.
  void UpdateGlassFrame(bool Force);
  using TCustomWPForm::UpdateGlassFrame;
  // [gui] Bit 0: the glass frame is extended now.
  std::uint8_t GlassState() const { return FGlassState; }

  // ---- Overrides
  RECT ClientRect() const override;
  RECT GetContentRect() const override;
  void NotifyFrameChanged() override {}
  void UpdateNCBorder(bool FrameOn) override;
  void SetWindowBorder(const RECT& Border) override;
  void SaveRestoreSize() override;
  void SetMaximized(bool Value) override;
  void ChangeScale(int M, int D) override;
  void Paint() override;
  void WndProc(TMessage& Message) override;

 protected:
  void InitializeForm() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Activate() override;
  void Deactivate() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) override;
  // [gui] Whether this kind of form may have a glass frame (glass forms).
  virtual bool GlassAllowed() const { return false; }
  // [gui] One tick of the focus animation.
  void AnimateFocusFX();

 private:
  TAnimEvent FocusEvent() { return TAnimEvent::Bind<&TVectorForm::AnimateFocusFX>(this); }
  bool Destroying() const;
  bool StepFocusValue(float& Value, int Index, float Target);
  void SetZoneCursor(int Zone);
  void UpdateEffectColors();
  void ShowingChanged(TMessage& Message);
  LRESULT TabletGestureStatus(TMessage& Message);

  bool FHighlightTarget = false;
  std::uint8_t FGlassState = 0;
  int FHotZone = 0;
  POINT FCaptionMargins{0, 0};
  POINT FMaxCaptionMargins{0, 0};
  POINT FDragStart{0, 0};
  int FDragZone = -2;
  TVectorFormStyle FStyle = fsSober;
  TPixelARGB FHoverColor = 0;
  TVectorABGR FIntroColor = 0;
  float FBorderHighlight = 0;
  float FFocus = 0;
  float FIntroRamp = 1;
  int FFocusColorDelta = 4;
};

// A vector form inside another control: it activates itself when it gets
// the focus and keeps its anchors to the state it is in.
class TChildVectorForm : public TVectorForm {
 public:
  VCL_CREATE(TChildVectorForm)
  explicit TChildVectorForm(TComponent* AOwner) : TVectorForm(AOwner) {}
  // [gui] WM_SETFOCUS of a child form: its siblings are deactivated, it is
  // active and in front, its parent form's active control. WM_SIZE: a
  // maximized child form is anchored on every side, else left and top.
  void WndProc(TMessage& Message) override;

 protected:
  // [gui] A tab stop with wpNoFlickerSizing.
  void InitializeForm() override;
};

// A vector form with a whole-form opacity; the only kind that gets a glass
// frame.
class TBaseGlassForm : public TChildVectorForm {
 public:
  VCL_CREATE(TBaseGlassForm)
  // [gui] Opacity 255.
  explicit TBaseGlassForm(TComponent* AOwner) : TChildVectorForm(AOwner) {}
  // [gui] 0..255 (the low byte counts); the form repaints.
  int Opacity() const { return FOpacity; }
  void SetOpacity(int Value);
  // [gui] The focus colour over the whole form, OnPaint, then every pixel
  // (colour and alpha) scaled by the opacity.
  void Paint() override;

 protected:
  bool GlassAllowed() const override { return true; }

 private:
  int FOpacity = 255;
  float FOpacityFactor = 1.0f;
};

// [gui] Module step: registers the classes and the style names.
bool VectorForms_Init();
