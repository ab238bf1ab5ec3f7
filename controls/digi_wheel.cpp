/*
 * Draws and runs a numeric field that is worked like a wheel. New values come from StepValue or
 * from digits caught in WndProc; both go through ChangeValue, which leaves the number to
 * TCustomWheel and then has UpdateText rebuild the caption that Paint draws. SetPressed bounds the
 * span in which typed digits add up to one number. Setters that affect looks alone store and
 * invalidate, while SetNullValue also rebuilds the caption. During painting the highlight level
 * drives the frame, the arrows and a slight shift of the text.
 */
#include "controls/digi_wheel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/quick_font.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "runtime/win_tools.h"
#include "vcl/sysutils.h"
#include "vcl/typinfo.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
}  // namespace

TVectorDigiWheel::TVectorDigiWheel(TComponent* AOwner) : TCustomWheel(AOwner) {
  SetParentFont(false);
  // Must precede the read of the italic shift below, which dereferences QuickFont().
  EnsureQuickFont();
  SetFlags(QuickFlags() | QF_NoFlicker | QF_OwnCanvasHandle);
  SetTransparent(true);
  ClearBtnCorners(FCorners);
  SetCursor(crSizeNS);
  FItalicShift = static_cast<float>(QuickFont()->GetItalicShift());
}

void TVectorDigiWheel::Loaded() {
  TCustomWheel::Loaded();
  if (!IsDesigning()) SetCursor(crDigiWheel);
  SetOptions(FOptions + wwIncMode);
  // Runs last so that the caption matches the value and null value that loading left in place.
  UpdateText();
}

void TVectorDigiWheel::SetNullValue(std::int32_t Value) {
  ZT_ASSERT_GUI();
  // The current value may become or stop being the null value here, so the caption is rebuilt
  // although the value itself stays the same.
  FNullValue = Value;
  UpdateText();
}

void TVectorDigiWheel::SetStyle(TVectorDigiWheelStyle Value) {
  ZT_ASSERT_GUI();
  FStyle = Value;
  Invalidate();
}

void TVectorDigiWheel::SetArrowStyle(TVectorDigiWheelArrowStyle Value) {
  ZT_ASSERT_GUI();
  FArrowStyle = Value;
  Invalidate();
}

void TVectorDigiWheel::SetBorderStyleEx(TQuickBorderStyleEx Value) {
  ZT_ASSERT_GUI();
  FBorderStyleEx = Value;
  Invalidate();
}

void TVectorDigiWheel::SetTextAlign(TTextAlign Value) {
  ZT_ASSERT_GUI();
  FTextAlign = Value;
  Invalidate();
}

void TVectorDigiWheel::SetArrowGutter(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FArrowGutter = Value;
  Invalidate();
}

void TVectorDigiWheel::SetVectorOptions(TVectorDigiOptions Value) {
  ZT_ASSERT_GUI();
  FVectorOptions = Value;
  Invalidate();
}

void TVectorDigiWheel::SetCorner(int Index, TBtnCornerStyle Value) {
  ZT_ASSERT_GUI();
  SetBtnCorner(FCorners, Index, Value);
  Invalidate();
}

void TVectorDigiWheel::UpdateText() {
  // The default text is ready before OnGetText runs, so a handler may leave it alone or replace
  // it, for the null value too.
  UnicodeString text = FValue == FNullValue ? UnicodeString(1, EllipsisChar) : IntToStr(FValue);
  if (OnGetText) OnGetText(this, FValue, text);
  SetCaption(text);
  Invalidate();
}

void TVectorDigiWheel::ChangeValue(std::int32_t NewValue, bool Notify) {
  TCustomWheel::ChangeValue(NewValue, Notify);
  // Reads FValue after the inherited call, so the caption shows what was really stored, not the
  // NewValue asked for.
  UpdateText();
}

std::int32_t TVectorDigiWheel::GetRepeatInterval(std::int32_t Index) { return Index == 1 ? 240 : 60; }

void TVectorDigiWheel::StepValue(std::int32_t Steps) {
  // Steps counts eighths: 8 gives 1, 24 gives 3, and 4 shifts down to 0 and is raised to 1.
  // Widening before abs keeps INT32_MIN valid.
  const std::int64_t step = std::max<std::int64_t>(1, std::abs(std::int64_t{Steps}) >> 3);
  // The sign is applied separately and zero Steps adds nothing. The 64-bit sum is clamped before
  // it is narrowed, so a value near the int32 limits cannot wrap round to the other sign.
  const std::int64_t v = std::int64_t{FValue} + (Steps < 0 ? -step : (Steps > 0 ? step : 0));
  ChangeValue(static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)), true);
}

void TVectorDigiWheel::SetPressed(bool Value) {
  // Pressed() is compared before the inherited call changes it; a repeated call with the same
  // state therefore keeps the digits typed so far.
  if (Value == Pressed() || FOptions.Contains(wwNoPress)) return;
  TCustomWheel::SetPressed(Value);
  Invalidate();
  FTypedDigits.clear();
}

void TVectorDigiWheel::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  // Multiplies before the integer division, which truncates: a gutter of 9 at 3/2 becomes 13. A
  // zero D leaves the gutter unchanged.
  if (D != 0) FArrowGutter = FArrowGutter * M / D;
  TCustomWheel::ChangeScale(M, D);
}

void TVectorDigiWheel::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGCHAR: {
      const auto ch = static_cast<char16_t>(Message.WParam);
      if (Pressed() && ch >= u'0' && ch <= u'9') {
        // Digits accumulate as text and the whole number is applied after each one: typing 1 then
        // 2 sets 1, then 12. Text that does not convert, such as a number too large for an
        // integer, gives FDefaultValue.
        FTypedDigits += ch;
        ChangeValue(StrToIntDef(FTypedDigits, FDefaultValue), true);
        // Marks the character as handled; other characters, and digits without a press, go on to
        // the inherited handler.
        Message.Result = 1;
        return;
      }
      break;
    }
    case CM_FONTCHANGED:
      // The inherited handling comes first, so the shift is read after the wheel has dealt with
      // the font change.
      TCustomWheel::WndProc(Message);
      FItalicShift = static_cast<float>(QuickFont()->GetItalicShift());
      return;
    default: break;
  }
  TCustomWheel::WndProc(Message);
}

// The box b starts as the whole control and is narrowed step by step, by the frame, then the
// margins or arrow column, then moved by the text shift. What remains is where the text goes, so
// the order of these blocks matters.
void TVectorDigiWheel::Paint() {
  TQuickControlCanvasEx* canvas = QuickCanvasOf(this);
  TDIB* d = canvas ? canvas->DIB : nullptr;
  if (!d) return;
  const TDispMetrics& m = *GetDispMetrics(this);
  const double L = m.FLineWidthSingle;
  const int lw = m.FLineWidth;
  const double hi = HighlightLevel();
  TQuickFont* font = QuickFont();

  std::uint32_t flags = FVectorOptions.Contains(vdVCenterUpper) ? 0x8120 : 0x8118;
  if (FTextAlign == ttaRight) flags += 1;
  if (FTextAlign == ttaCenter) flags += 2;
  const TPixelARGB textColor = font->GetColorARGB();
  const TWinColor color = ColorToRGB(TControl::Color());

  // The frame, lighter or darker while pressed (away from the text's shade).
  TWinColor frame = color;
  if (Pressed()) {
    // Swaps red and blue to turn an ARGB pixel into a Windows color and drops alpha: 0xFF102030
    // becomes 0x302010. The luminance comparison below then has both colors in the same layout.
    const TWinColor text = (textColor & 0xFF00) | ((textColor >> 16) & 0xFF) | ((textColor & 0xFF) << 16);
    frame = LightenColor(frame, LuminanceSum(color) > LuminanceSum(text) ? 20 : -16);
  }
  TRectA<double> b{0, 0, static_cast<double>(Width()), static_cast<double>(Height())};
  if (FStyle != VDWS_Transparent) {
    TParams_BtnFrame p;
    p.Color = frame;
    p.BackColor = ColorToRGB(GetParentBackColor(this));
    p.State = Pressed() ? 1.0f : 0.0f;
    // The simple style passes 0, so its frame does not respond to the highlight; its arrows and
    // text still do.
    p.State2 = FStyle == VDWS_Simple ? 0.0f : static_cast<float>(hi);
    p.Rect = TFloatRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())};
    std::copy(std::begin(FCorners), std::end(FCorners), std::begin(p.Corners));
    p.Style = FS_DigiWheel;
    p.BorderStyleEx = FBorderStyleEx;
    p.DispMetrics = &m;
    DrawBtnFrame(p, d);
    // Taken from p.Rect after the call, so any change the frame painter makes to the rectangle
    // carries over to the arrows and text.
    b = TRectA<double>{p.Rect.Left, p.Rect.Top, p.Rect.Right, p.Rect.Bottom};
  }

  // The arrows.
  if (FArrowStyle == VDWA_None) {
    b.Left += m.Scale(3);
    b.Right -= m.Scale(3);
  } else {
    const RECT inner{RoundInt(b.Left) + lw, RoundInt(b.Top) + lw, RoundInt(b.Right) - lw, RoundInt(b.Bottom) - lw};
    int columnLeft;
    // Left-aligned text has the arrows on its left; otherwise they stand on the right. Centered
    // text may reach three scaled pixels into the arrow column.
    if (FTextAlign == ttaLeft) {
      columnLeft = inner.left;
      b.Left = inner.left + FArrowGutter;
      b.Right -= lw;
    } else {
      columnLeft = inner.right - FArrowGutter;
      b.Right = columnLeft + (FTextAlign == ttaCenter ? m.Scale(3) : 0);
      b.Left += lw;
    }
    const double aw = FArrowGutter;
    const double h = inner.bottom - inner.top;
    // Distance of each arrow from its edge. With h = 40 it is 13 at rest and 13 - 6 = 7 at full
    // highlight, so the arrows move apart.
    const double dy = RoundInt(h / 3) - hi * RoundInt(h * 0.15);
    // Center of the column in pixel positions: a gutter of 9 covers offsets 0 to 8, so the center
    // is 4.
    const double ax = columnLeft + (aw - 1) * 0.5;
    const std::uint32_t arrow =
        static_cast<std::uint32_t>(LightenColor(WinColorToPixel(frame), -30 - RoundInt(hi * 30))) | 0xFF000000u;
    if (FArrowStyle == VDWA_Default) {
      DrawVectorArrow(d, ax, inner.top + dy, aw * 0.6, 1, hi * 2 / 3, kPi / 2, arrow, 0);
      DrawVectorArrow(d, ax, inner.bottom - 1 - dy, aw * 0.6, 1, hi * 2 / 3, 3 * kPi / 2, arrow, 0);
    } else {
      // The outline thickens with the highlight but stays at 0.8 or more: for L = 1 it is 0.8 at
      // rest, where the formula gives 0.6, and 1.0 at full highlight.
      const double width = std::max(L * (0.6 + 0.4 * hi), 0.8);
      // The hollow arrows turn by a quarter as the highlight grows, ending at the angles the
      // default arrows have throughout.
      DrawVectorArrow(d, ax, inner.top + dy, aw * 0.4, 1, width, hi * kPi / 2, arrow, VA_Outline);
      DrawVectorArrow(d, ax, inner.bottom - 1 - dy, aw * 0.4, 1, width, hi * kPi / 2 + kPi, arrow, VA_Outline);
    }
  }

  // The text moves with the highlight.
  double s = hi > 0 ? 0.4 * L * hi : 0;
  if (FTextAlign == ttaRight) s = -s;
  // Both edges move by the same amount, so the box keeps its width.
  b.Left += FItalicShift + s;
  b.Right += FItalicShift + s;

  // The handler gets the box already shifted and replaces the dots as well as the text.
  if (OnPaint) {
    OnPaint(this, b);
    return;
  }
  // The dots are drawn as shapes, so the caption is not used for the null value, even if OnGetText
  // supplied one. They run leftwards from the right edge whatever the alignment. A font height of
  // 40 gives half = 1.1 and a spacing of 8 pixels; the rounded spacing puts each dot at the same
  // fraction of a pixel.
  if (FValue == FNullValue) {
    const double half = font->Height() * 0.0275;
    const double cy = (b.Top + b.Bottom) / 2;
    for (int i = 0; i < 3; ++i) {
      const double x = b.Right - half - 1.25 - i * RoundInt(7 * half);
      d->FillRectAA(static_cast<float>(x - half), static_cast<float>(cy - half), static_cast<float>(x + half),
                    static_cast<float>(cy + half), textColor, 148, 2);
    }
    return;
  }
  TQFBox box{b.Left, b.Top, b.Right, b.Bottom};
  d->DrawText(font, Caption(), box, flags, textColor, 272);
}

bool VectorDigiWheels_Init() {
  ZT_ASSERT_GUI();
  RegisterEnum<TVectorDigiWheelStyle>("TVectorDigiWheelStyle", {{"VDWS_Default", VDWS_Default},
                                                                {"VDWS_Simple", VDWS_Simple},
                                                                {"VDWS_Transparent", VDWS_Transparent}});
  RegisterEnum<TVectorDigiWheelArrowStyle>("TVectorDigiWheelArrowStyle", {{"VDWA_None", VDWA_None},
                                                                          {"VDWA_Default", VDWA_Default},
                                                                          {"VDWA_Hollow", VDWA_Hollow}});
  RegisterEnum<TVectorDigiOption>("TVectorDigiOption", {{"vdVCenterUpper", vdVCenterUpper}});
  // Value properties are bound to setters, so one written through the registry takes the same path
  // as one set in code, including repaints and caption updates.
  RegisterClassInfo<TVectorDigiWheel, TCustomWheel>("TVectorDigiWheel")
      .Property<&TVectorDigiWheel::SetNumDigits>("NumDigits")
      .Property<&TVectorDigiWheel::SetNullValue>("NullValue")
      .Property<&TVectorDigiWheel::SetShiftSpeedMultiplier>("ShiftSpeedMultiplier")
      .Property<&TVectorDigiWheel::SetStyle>("Style")
      .Property<&TVectorDigiWheel::SetArrowStyle>("ArrowStyle")
      .Property<&TVectorDigiWheel::SetBorderStyleEx>("BorderStyleEx")
      .Property<&TVectorDigiWheel::SetTextAlign>("TextAlign")
      .Property<&TVectorDigiWheel::SetArrowGutter>("ArrowGutter")
      .Property<&TVectorDigiWheel::SetVectorOptions>("VectorOptions")
      .Property<&TVectorDigiWheel::SetTopLeftCorner>("TopLeftCorner")
      .Property<&TVectorDigiWheel::SetTopRightCorner>("TopRightCorner")
      .Property<&TVectorDigiWheel::SetBottomRightCorner>("BottomRightCorner")
      .Property<&TVectorDigiWheel::SetBottomLeftCorner>("BottomLeftCorner")
      .Property<&TVectorDigiWheel::OnPaint>("OnPaint")
      .Property<&TVectorDigiWheel::OnGetText>("OnGetText")
      .Property<&TVectorDigiWheel::SetFXWhen>("FXWhen")
      .Property<&TVectorDigiWheel::SetFXBlink>("FXBlink")
      .Object<&TVectorDigiWheel::QuickFont>("QuickFont");
  return true;
}
