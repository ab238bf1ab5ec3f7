// The round knob of the GUI library (module VectorWheels): a wheel drawn
// with the vector renderer and the surface's anti-aliased shapes in layers
// whose look is chosen by style properties: pause marks outside the travel,
// a rail along it (ruler ticks, a gauge or a line), an optional toothed or
// wavy gear, a cap with its shadow, and a pointer. TBaseVectorWheel holds
// the ruler (big and small steps along the travel, which can become the
// pause points) and the rail colours; TVectorWheel the styles, the geometry
// that painting and input share, the colour derivations and the painting
// (vector_wheel_paint.cpp).
//
// Geometry every layer and input handler shares:
// - Angles are counter-clockwise from the positive X axis with Y pointing
//   up: the point at angle A and radius r around (CX, CY) is
//   (CX + r cos A, CY - r sin A). The travel runs clockwise from StartAngle
//   (the minimum) through Span = 2 pi - EndAngle + StartAngle.
// - The knob is the square at the top of the control: its painted centre is
//   (Width / 2, min(Width, Height) / 2) in renderer coordinates, which is
//   pixel centre GetKnobCenter.
// - The outside rect (GetRect_Outside) is what the knob paints, marks and
//   shadows included; UpdateGeometry measures it by running the painter on
//   an empty surface, and it only ever grows beyond the control rect.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>
#include <vector>

#include "controls/wheel.h"

struct TRulerStep {
  float Position;  // 0..1 along the travel
  float Size;      // its magnitude scales the tick; negative marks a big step
};

enum TVectorWheelOption : std::uint8_t {
  vwPointerOnCap,
  vwFillRuler,
  vwReflection,  // stored
  vwSnapRuler,   // stored
  vwSnapHandle,  // stored
  vwFillRail,    // stored
  vwAutoRailColor,
  vwAutoGearOutColor,
  vwRaiseCap,
  vwAltRulerPan,  // stored
  vwPointerWithGearColor,
};
using TVectorWheelOptions = TEnumSet<TVectorWheelOption, std::uint16_t>;

enum TVectorWheelPauseStepStyle : std::uint8_t { VWPS_InRuler, VWPS_None, VWPS_Dot, VWPS_Arc, VWPS_Arrow, VWPS_Ruler };
enum TVectorWheelRailStyle : std::uint8_t {
  VWR_None,
  VWR_RulerIn,
  VWR_RulerOut,
  VWR_InterFillIn,
  VWR_InterFill,
  VWR_SolidRulerIn,
  VWR_SolidRulerOut,
  VWR_Gauge,
  VWR_FlatGauge,
  VWR_Line,
  VWR_RulerInVedud,
};
enum TVectorWheelGearStyle : std::uint8_t { VWG_None, VWG_Smooth, VWG_Cog, VWG_Dented };
enum TVectorWheelGearTexture : std::uint8_t {
  VWGT_Glossy,
  VWGT_AltGlossy,
  VWGT_BrightGlossy,
  VWGT_HardGlossy,
  VWGT_SmoothGlossy,
  VWGT_MidGlossy,
  VWGT_LinearGlossy,
  VWGT_UnderColor,
  VWGT_Glass,
  VWGT_Glow,
  VWGT_Plain,
  VWGT_BevelledGlossy,
};
enum TVectorWheelCapStyle : std::uint8_t {
  VWC_None,
  VWC_Nothing,
  VWC_SoftBump,
  VWC_SoftBump2,
  VWC_GearBumpIn,
  VWC_GearBumpOut,
  VWC_GearHole,
  VWC_GearChrome,
  VWC_SofterBump,
  VWC_Bevelled,
  VWC_GearGlow,
  VWC_GearGlass,
  VWC_GearOutline,
  VWC_Chrome,
  VWC_Chrome2,
  VWC_Chrome3,
  VWC_Chrome4,
  VWC_Chrome5,
  VWC_Chrome6,
  VWC_ColorRing,
  VWC_LEDRing,
  VWC_BevelledVedud,
  VWC_Flat,
};
enum TVectorWheelPointerStyle : std::uint8_t {
  VWP_None,
  VWP_Dot,
  VWP_GlowDot,
  VWP_ShortLine,
  VWP_LongLine,
  VWP_LongestLine,
  VWP_BevelledLine,
  VWP_Hole,
  VWP_LongLineVedud,
};
constexpr int VectorWheelCapStyleCount = 23;
constexpr int VectorWheelPointerStyleCount = 9;

// 1..28.
using TVectorWheelDentCount = std::uint8_t;

// What OnAdjustParams may change before a paint: the fill colour (a GUI
// colour with 0xFF in the top byte).
struct TParams_VectorWheel {
  TWinColor Fill;
};
using TOnAdjustParams_VectorWheel = TEvent<void(TObject* Sender, TParams_VectorWheel& Params)>;
// A second pie drawn on gauge rails: its colour, start and end angles and
// radius (the knob passes the rail colour at alpha 0, the travel and the
// rail's radius; the alpha is raised to at least 0x20).
using TOnGhostVectorCircle =
    TEvent<void(TObject* Sender, TColor& Color, float& StartAngle, float& EndAngle, float& Radius)>;

// [any] C darkened by Amount / 256 of its own luminance (LuminanceSum): LightenColor(C,
// -(Lw(C) x Amount div 2^24)).
TWinColor DarkenByLuminance(TWinColor C, int Amount);

class TBaseVectorWheel : public TCustomWheel {
 public:
  // [gui] RulerBigSteps 8, RulerSmallSteps 4 (the ruler itself is built
  // when the knob is loaded, or by SetRulerSteps).
  explicit TBaseVectorWheel(TComponent* AOwner);

  // [gui] The knob's own options.
  TVectorWheelOptions VectorOptions() const { return FVectorOptions; }
  void SetVectorOptions(TVectorWheelOptions Value);
  // [gui] Stores V into RulerBigSteps (Index 0) or RulerSmallSteps (1), then
  // BuildRuler(Big, Small, 0).
  void SetRulerSteps(std::int32_t Index, std::int32_t V);
  void SetRulerBigSteps(std::int32_t V) { SetRulerSteps(0, V); }
  void SetRulerSmallSteps(std::int32_t V) { SetRulerSteps(1, V); }
  std::int32_t RulerBigSteps() const { return FRulerBigSteps; }
  std::int32_t RulerSmallSteps() const { return FRulerSmallSteps; }
  // [gui] Big x Small + 1 steps (empty when both are below 1); Shape bit 0
  // makes ticks grow along the travel, bit 1 a V shortest in the middle.
  void BuildRuler(std::int32_t Big, std::int32_t Small, std::int32_t Shape);
  const std::vector<TRulerStep>& Ruler() const { return FRuler; }
  // [gui] The steps whose Size is below Threshold (0: the big steps; 1000:
  // all) become the pause points, snapped to whole values; the ends only on
  // an endless wheel.
  void PausesFromRuler(float Threshold);
  // [gui] Colours of the rail and of the Vedud ring.
  TColor RailColor() const { return FRailColor; }
  TColor RailRingColor() const { return FRailRingColor; }
  virtual void SetRailColor(TColor Value);
  virtual void SetRailRingColor(TColor Value);
  // [gui] The pause points from the ruler (wwRulerPauses,
  // wwRulerPauses_Small), then a repaint.
  virtual void RulerChanged();
  // [gui] A random style within each property's range (a designer's
  // operation).
  virtual void RandomizeStyle() = 0;
  // [gui] The outside rect and everything else measured from the style.
  virtual void UpdateGeometry() {}

  // [gui] The inherited store, then UpdateGeometry.
  void SetPausePoints(std::span<const std::int32_t> Values) override;
  // [gui] The auto rail colour follows the parent.
  void WndProc(TMessage& Message) override;

 protected:
  void Resize() override;
  // [gui] The parent's colour changed: with vwAutoRailColor the rail is the
  // parent's colour darkened by 1/32 of its luminance.
  virtual void ParentColorChanged();

  TVectorWheelOptions FVectorOptions;
  std::int32_t FRulerBigSteps = 8;
  std::int32_t FRulerSmallSteps = 4;
  TColor FRailColor = 0x4D483F;
  TColor FRailRingColor = clNone;
  std::vector<TRulerStep> FRuler;
};

class TVectorWheel : public TBaseVectorWheel {
 public:
  VCL_CREATE(TVectorWheel)
  // [gui] NoFlicker and an own canvas handle, Transparent; the defaults of
  // the styles and sizes; gear and cap in the rail colour; the travel from
  // (1.5 - 1/7) pi to (1.5 + 1/7) pi.
  explicit TVectorWheel(TComponent* AOwner);
  // [gui] After loading: the ruler, then the geometry.
  void Loaded() override;

  // ---- Styles
  // [gui] Each setter stores and repaints (the geometry follows where it
  // depends on the style).
  TVectorWheelPauseStepStyle PauseStepStyle() const { return FPauseStepStyle; }
  void SetPauseStepStyle(TVectorWheelPauseStepStyle Value);
  TVectorWheelRailStyle RailStyle() const { return FRailStyle; }
  void SetRailStyle(TVectorWheelRailStyle Value);
  TVectorWheelGearStyle GearStyle() const { return FGearStyle; }
  void SetGearStyle(TVectorWheelGearStyle Value);
  TVectorWheelGearTexture GearTexture() const { return FGearTexture; }
  void SetGearTexture(TVectorWheelGearTexture Value);
  TVectorWheelCapStyle CapStyle() const { return FCapStyle; }
  void SetCapStyle(TVectorWheelCapStyle Value);
  TVectorWheelPointerStyle PointerStyle() const { return FPointerStyle; }
  void SetPointerStyle(TVectorWheelPointerStyle Value);

  // ---- Colours (GUI colours)
  // [gui] The five colours by index: 0 FillColor, 1 FillPressedColor, 2
  // GearColor (kept with 0xFF in the top byte; re-derives the gear-out
  // highlight), 3 CapColor, 4 CapPressedColor (clNone: none). Then a repaint.
  void SetColorByIndex(std::int32_t Index, TColor Value);
  TColor FillColor() const { return FFillColor; }
  TColor FillPressedColor() const { return FFillPressedColor; }
  TColor GearColor() const { return FGearColor; }
  TColor CapColor() const { return FCapColor; }
  TColor CapPressedColor() const { return FCapPressedColor; }
  void SetFillColor(TColor V) { SetColorByIndex(0, V); }
  void SetFillPressedColor(TColor V) { SetColorByIndex(1, V); }
  void SetGearColor(TColor V) { SetColorByIndex(2, V); }
  void SetCapColor(TColor V) { SetColorByIndex(3, V); }
  void SetCapPressedColor(TColor V) { SetColorByIndex(4, V); }
  // [gui] The knob's colour is its cap's; setting it sets rail, gear and cap.
  TColor Color() const { return FCapColor; }
  void SetColor(TColor Value);
  // [gui] Unless vwAutoGearOutColor: the gear-out colour is the rail
  // darkened by 80/256 of its luminance.
  void SetRailColor(TColor Value) override;
  // [gui] The rim colour (0xFF in the top byte) and its lighter, more
  // saturated highlight.
  void SetGearOutColor(TWinColor Value);
  TWinColor GearOutColor() const { return FGearOutColor; }
  TWinColor GearOutHighlightColor() const { return FGearOutHighlight; }

  // ---- Sizes and angles
  // [gui] Each setter stores and repaints.
  float GearSize() const { return FGearSize; }
  float CapSize() const { return FCapSize; }
  float DentSize() const { return FDentSize; }
  float PointerDentSize() const { return FPointerDentSize; }
  float DentGap() const { return FDentGap; }
  float GearShadowSize() const { return FGearShadowSize; }
  float CapShadowSize() const { return FCapShadowSize; }
  TVectorWheelDentCount DentCount() const { return FDentCount; }
  void SetGearSize(float V);
  void SetCapSize(float V);
  void SetDentSize(float V);
  void SetPointerDentSize(float V);
  void SetDentGap(float V);
  void SetGearShadowSize(float V);
  void SetCapShadowSize(float V);
  // [gui] Held within 1..28.
  void SetDentCount(TVectorWheelDentCount V);
  float StartAngle() const { return FStartAngle; }
  float EndAngle() const { return FEndAngle; }
  void SetStartAngle(float V);
  void SetEndAngle(float V);
  // [gui] StartAngle := (1.5 - X) pi, EndAngle := (1.5 + X) pi: a travel
  // symmetric about the bottom with a gap of 2 X pi.
  void SetAngleSpan(float X);
  // [gui] 2 pi - EndAngle + StartAngle.
  float Span() const;

  // ---- Events
  TOnAdjustParams_VectorWheel OnAdjustParams;
  TOnGhostVectorCircle OnGhostVectorCircle;

  // ---- Geometry shared by painting and input
  // [gui] The knob's centre in pixel coordinates and its radius: C.X =
  // (Width - 1) / 2, C.Y = (min(Width, Height) - 1) / 2, R = min(C.X, C.Y).
  void GetKnobCenter(TPointA<double>& C, double& R) const;
  // [gui] The value arc for a drawn Position (see wwEndless, wwCentered,
  // wwRight); Extra is the half-width of the short arc of an endless knob.
  void GetValueArc(float& From, float& To, double Position, float Extra) const;
  // [gui] The outside rect.
  void GetRect_Outside(RECT& Rect) override;
  // [gui] Measures the outside rect by running the painter on an empty
  // surface; a changed rect repaints the old and the new place.
  void UpdateGeometry() override;
  bool Measuring() const { return FMeasuring; }

  // ---- Wheel overrides
  // [gui] 0 without pause points or for VWPS_InRuler and VWPS_None; 1 while
  // pauses are ignored; 2 otherwise.
  std::int32_t GetPauseMarkState() override;
  // [gui] A repaint when the state changes, then the wheel's rule.
  void SetPressed(bool Value) override;
  // [gui] The value at the angle of (X, Y) about the centre (1: hit, no
  // drag); 0 with wwNoRightClick.
  std::int32_t ValueFromPoint(std::int32_t X, std::int32_t Y, std::int32_t& V) override;
  // [gui] The zones of the knob's square (in pixels).
  std::int32_t GetIncModeStep(std::int32_t Coordinate) override;
  void RandomizeStyle() override;
  // [gui] The precise hit test (the knob's circle, reaching out by the hot
  // sides) and the parent-colour rules.
  void WndProc(TMessage& Message) override;
  // [gui] The layers, back to front (vector_wheel_paint.cpp).
  void Paint() override;
  // [gui] A width whose parity changed is set back to the old parity (the
  // centre stays on the same pixel grid).
  void ChangeScale(int M, int D) override;

 protected:
  void Resize() override;
  void ParentColorChanged() override;

 private:
  friend struct TKnobPainter;
  void Changed();

  RECT FOutsideRect{0, 0, 0, 0};
  bool FMeasuring = false;
  TVectorWheelPauseStepStyle FPauseStepStyle = VWPS_Dot;
  TVectorWheelRailStyle FRailStyle = VWR_Gauge;
  TVectorWheelGearStyle FGearStyle = VWG_None;
  TVectorWheelGearTexture FGearTexture = VWGT_Glossy;
  TVectorWheelCapStyle FCapStyle = VWC_SoftBump;
  TVectorWheelPointerStyle FPointerStyle = VWP_Dot;
  TColor FFillColor = 0x30A8FF;
  TColor FFillPressedColor = 0x30A8FF;
  TColor FGearColor = 0x4D483F;
  TColor FCapColor = 0x4D483F;
  TColor FCapPressedColor = clNone;
  TWinColor FGearOutColor = 0;
  float FGearSize = 0.9f;
  float FCapSize = 1.0f;
  float FDentSize = 0.1f;
  float FPointerDentSize = 0.0f;
  float FDentGap = 0.0f;
  float FGearShadowSize = 0.1f;
  float FCapShadowSize = 0.2f;
  TVectorWheelDentCount FDentCount = 7;
  float FStartAngle = 0;
  float FEndAngle = 0;
  TWinColor FGearOutHighlight = 0;
};

// [gui] Module step: registers the knob's classes, published
// properties and vocabularies with the property registry.
bool VectorWheels_Init();
