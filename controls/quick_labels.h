// Three small controls of the GUI library (module QuickLabels): the text
// label TQuickLabel, the separator and panel shape TVectorBevel, and the
// windowed control with a border in its non-client area,
// TQuickBorderedControl (the base of the scroll bar).
//
// Invariants:
// - A label paints into its canvas DIB only; the area it paints (its outside
//   rect, own coordinates) may reach beyond its bounds and is what the
//   compositor and the invalidations use.
// - A label's text flags are composed from Options and Alignment and passed
//   to the font rasteriser unchanged; the label itself reads only the
//   alignment bits (0x3) and the vertical bits (0x38).
// - A bevel never takes the mouse (not Solid).
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>

#include "gui/frame_painters.h"
#include "gui/quick_controls.h"
#include "runtime/helpers.h"
#include "vcl/stdctrls.h"

// ---------------------------------------------------------------------------
// The label

enum TQuickLabelStyle : std::uint8_t { QL_Square, QL_Rounded, QL_RoundedTop, QL_RoundedBottom, QL_RoundedSubtle };

enum TQuickLabelOption : std::uint8_t {
  loAutoSize,      // takes the width and height of its text
  loAutoWidth,     // takes the width of its text, keeps its height
  loKeepInside,    // text flag 0x2000000 (unless centred)
  loVCenter,       // text flags 0x18
  loVCenterUpper,  // text flag 0x20 instead of 0x18
  loWordWrap,      // text flag 0x800
  loEndEllipsis,   // text flag 0x40
  loPathEllipsis,  // text flag 0x100
  loTransparent,   // no background; the Transparent quick flag
  loNoFlicker,     // stored only
  loNoClicks,      // not Solid: the mouse passes to what lies below
  loShowDisabled,  // engraved text in shades of the background; one pixel taller
  loNoMoveUp,      // the text box is not raised by one pixel
  loHCenter,       // forces Alignment to taCenter
};
using TQuickLabelOptions = TEnumSet<TQuickLabelOption, std::uint16_t>;

class TQuickLabel : public TQuickGraphicControl {
 public:
  VCL_CREATE(TQuickLabel)
  // [gui] Frees the canvas's font, pen and brush; makes the QuickFont; adds
  // NoFlicker; 64 x 16 at the current place; Options [loAutoSize] (the text
  // flags stay 0 until Options or Alignment is set); text alpha 272.
  explicit TQuickLabel(TComponent* AOwner);

  // [gui] Stored when changed, then Invalidate.
  TQuickLabelStyle Style() const { return FStyle; }
  void SetStyle(TQuickLabelStyle Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  // [gui] A change stores it and applies Options again.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // [gui] Composes the text flags (transparency, Solid, alignment), then
  // Invalidate and, with a QuickFont, AdjustBounds.
  TQuickLabelOptions Options() const { return FOptions; }
  void SetOptions(TQuickLabelOptions Value);
  // [gui] The composed text flags.
  std::int32_t TextFlags() const { return FTextFlags; }
  // [gui] Alpha of the caption's text (272 by default; above 256 thickens).
  std::int32_t TextAlpha() const { return FTextAlpha; }
  void SetTextAlpha(std::int32_t Value) { FTextAlpha = Value; }

  // [gui] Auto-size: with loAutoSize or loAutoWidth (and a named QuickFont,
  // not while the form is read) the label takes its text's size keeping its
  // anchored edge (left, right or centre by Alignment); then
  // UpdateOutsideRect.
  void AdjustBounds();
  // [gui] Recomputes the painted area from the laid-out caption; when it
  // changed, the old area, the parent's paint list and the label are
  // invalidated.
  void UpdateOutsideRect();
  // [gui] The painted area (own coordinates).
  void GetRect_Outside(RECT& Rect) override;
  // [gui] Background by Style (unless transparent), then the caption,
  // engraved with loShowDisabled.
  void Paint() override;
  // [gui] Caption and font changes: Invalidate and AdjustBounds.
  void WndProc(TMessage& Message) override;
  // [gui] After loading: Invalidate, AdjustBounds and the painted area.
  void Loaded() override;
  // [gui] Scales with the auto-size options taken out, then AdjustBounds.
  void ChangeScale(int M, int D) override;

 protected:
  // [gui] The platform's resize event, then UpdateOutsideRect.
  void Resize() override;

 private:
  TQuickLabelStyle FStyle = QL_Square;
  std::int32_t FTextFlags = 0;
  std::int32_t FTextAlpha = 272;
  RECT FOutsideRect{0, 0, 0, 0};
  TQuickLabelOptions FOptions{loAutoSize};
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
};

// ---------------------------------------------------------------------------
// The bevel

enum TVectorBevelStyle : std::uint8_t {
  VB_Single,
  VB_OpaqueSingle,
  VB_Plain,
  VB_ShadowSplit_Up,
  VB_ShadowSplit_Down,
  VB_PlainRounded,
  VB_OpaqueDouble,
  VB_OpaqueDoubleRounded,
  VB_OpaqueSingleRounded,
  VB_PlainRoundedTop,
  VB_PlainRoundedBottom,
  VB_PlainRoundedGradient,
};

class TVectorBevel : public TQuickGraphicControl {
 public:
  VCL_CREATE(TVectorBevel)
  // [gui] VB_OpaqueSingle; Transparent and NoFlicker; not Solid.
  explicit TVectorBevel(TComponent* AOwner);

  // [gui] A change stores it; Transparent unless VB_Plain; Invalidate.
  TVectorBevelStyle Style() const { return FStyle; }
  void SetStyle(TVectorBevelStyle Value);
  // [gui] The shape of Style in Color (VB_Single draws nothing).
  void Paint() override;

 private:
  TVectorBevelStyle FStyle = VB_OpaqueSingle;
};

// ---------------------------------------------------------------------------
// The bordered windowed control

class TQuickBorderedControl : public TExtraQuickCustomControl {
 public:
  VCL_CREATE(TQuickBorderedControl)
  // [gui] bsNone, BevelDepth 86.
  explicit TQuickBorderedControl(TComponent* AOwner);

  // [gui] A change stores it; a control painting its own window has its
  // frame computed again, so the non-client size follows.
  TQuickBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TQuickBorderStyle Value);
  // [gui] Stores it and derives the border shades from the parent's
  // background colour with it; Invalidate.
  std::int32_t BevelDepth() const { return FBevelDepth; }
  void SetBevelDepth(std::int32_t Value);
  // [gui] The border colours.
  const TColorShades& Shades() const { return FShades; }
  // [gui] The area inside the border: here the client rect.
  virtual void GetInnerRect(RECT& Rect);
  // [gui] The border in the non-client area (while the control paints its
  // own window) and the parent-colour rule; the rest inherited.
  void WndProc(TMessage& Message) override;

 private:
  void WMNCPaint(TMessage& Message);
  TQuickBorderStyle FBorderStyle = TQuickBorderStyle::bsNone;
  std::int32_t FBevelDepth = 86;
  TColorShades FShades{0, 0, 0, 0};
};

// [gui] A control colour (system colours resolved) as an opaque DIB pixel.
TPixelARGB OpaqueColorOf(TColor Color);
// [gui] The colour a control's QuickFont draws with: its own, or, while it
// follows the platform font (-1), the control's Font colour. 0x00BBGGRR.
TWinColor QuickFontColorOf(TQuickFontOwner* Owner, const TControl* Control);

// [gui] Module step: registers the three classes, their enumerations and
// published properties.
bool QuickLabels_Init();
