// The digit wheel (module VectorDigiWheels): a numeric field that behaves as
// a wheel. It shows its value as text in a button-like frame with two small
// arrows at one side; the value changes by dragging up or down, by holding
// the upper or lower zone (auto-repeat), by the mouse wheel, or by typing
// digits while the mouse button is held. A special value shows as three
// dots, and the application may supply the text.
//
// Invariants: the caption holds the displayed text and follows every change
// of Value and NullValue and the end of loading (the application does not
// set it). Typed digits live from the first digit typed during a press to
// the end of that press.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>

#include "controls/wheel.h"
#include "gui/frame_painters.h"

enum TVectorDigiWheelStyle : std::uint8_t { VDWS_Default, VDWS_Simple, VDWS_Transparent };
enum TVectorDigiWheelArrowStyle : std::uint8_t { VDWA_None, VDWA_Default, VDWA_Hollow };
enum TVectorDigiOption : std::uint8_t { vdVCenterUpper };
using TVectorDigiOptions = TEnumSet<TVectorDigiOption, std::uint8_t>;

// Replaces the drawing of the text in the text box R.
using TOnVectorDigiPaint = TEvent<void(TObject* Sender, const TRectA<double>& R)>;

// The glyph cursor of a loaded digit wheel.
constexpr TCursor crDigiWheel = 209;

class TVectorDigiWheel : public TCustomWheel {
 public:
  VCL_CREATE(TVectorDigiWheel)
  // [gui] Its own QuickFont, NoFlicker and an own canvas handle,
  // Transparent, square corners, the north-south cursor.
  explicit TVectorDigiWheel(TComponent* AOwner);
  // [gui] The wheel's loading, then the glyph cursor (unless designing),
  // wwIncMode (the zones always repeat) and the text.
  void Loaded() override;

  // ---- Properties
  // [gui] The value shown as three dots (-1 by default).
  std::int32_t NullValue() const { return FNullValue; }
  void SetNullValue(std::int32_t Value);
  // [gui] Stored only.
  std::int32_t NumDigits() const { return FNumDigits; }
  void SetNumDigits(std::int32_t Value) { FNumDigits = Value; }
  // [gui] Each setter stores and repaints.
  TVectorDigiWheelStyle Style() const { return FStyle; }
  void SetStyle(TVectorDigiWheelStyle Value);
  TVectorDigiWheelArrowStyle ArrowStyle() const { return FArrowStyle; }
  void SetArrowStyle(TVectorDigiWheelArrowStyle Value);
  TQuickBorderStyleEx BorderStyleEx() const { return FBorderStyleEx; }
  void SetBorderStyleEx(TQuickBorderStyleEx Value);
  TTextAlign TextAlign() const { return FTextAlign; }
  void SetTextAlign(TTextAlign Value);
  std::int32_t ArrowGutter() const { return FArrowGutter; }
  void SetArrowGutter(std::int32_t Value);
  TVectorDigiOptions VectorOptions() const { return FVectorOptions; }
  void SetVectorOptions(TVectorDigiOptions Value);
  // [gui] The frame's corners: 0 top-left, 1 top-right, 2 bottom-right, 3
  // bottom-left.
  TBtnCornerStyle Corner(int Index) const { return static_cast<TBtnCornerStyle>(FCorners[Index]); }
  void SetCorner(int Index, TBtnCornerStyle Value);
  void SetTopLeftCorner(TBtnCornerStyle V) { SetCorner(0, V); }
  void SetTopRightCorner(TBtnCornerStyle V) { SetCorner(1, V); }
  void SetBottomRightCorner(TBtnCornerStyle V) { SetCorner(2, V); }
  void SetBottomLeftCorner(TBtnCornerStyle V) { SetCorner(3, V); }
  // [gui] The digits typed during the current press.
  const UnicodeString& TypedDigits() const { return FTypedDigits; }

  TOnVectorDigiPaint OnPaint;
  TOnVectorDigiGetText OnGetText;

  // ---- Wheel overrides
  // [gui] The wheel's rule (clamp, store, notify), then the text.
  void ChangeValue(std::int32_t NewValue, bool Notify) override;
  // [gui] 240 ms before the first repeat, 60 ms between the others, whatever
  // the range.
  std::int32_t GetRepeatInterval(std::int32_t Index) override;
  // [gui] One value per notch or zone step (Steps eighths: max(1, |Steps|
  // shr 3)); no wrap, no stop at pause points.
  void StepValue(std::int32_t Steps) override;
  // [gui] Nothing with wwNoPress or when unchanged; else the wheel's rule, a
  // repaint, and the typed digits are cleared.
  void SetPressed(bool Value) override;
  // [gui] ArrowGutter scales with the control.
  void ChangeScale(int M, int D) override;
  // [gui] Digits typed while pressed (the dialog-character message), and
  // the italic shift of a new font.
  void WndProc(TMessage& Message) override;
  // [gui] Frame, arrows, then the text, the three dots or OnPaint.
  void Paint() override;

 private:
  void UpdateText();

  std::int32_t FNumDigits = 3;
  std::int32_t FNullValue = -1;
  float FItalicShift = 0;
  TVectorDigiWheelStyle FStyle = VDWS_Default;
  TVectorDigiWheelArrowStyle FArrowStyle = VDWA_Default;
  TQuickBorderStyleEx FBorderStyleEx = 0;
  TTextAlign FTextAlign = ttaRight;
  std::int32_t FArrowGutter = 9;
  TVectorDigiOptions FVectorOptions{vdVCenterUpper};
  UnicodeString FTypedDigits;
  std::uint8_t FCorners[4] = {BC_Square, BC_Square, BC_Square, BC_Square};
};

// [gui] Module step: registers the digit wheel's class, its
// published properties and vocabularies with the property registry.
bool VectorDigiWheels_Init();
