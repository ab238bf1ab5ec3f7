// Speed buttons of the component library: windowless buttons with a glyph
// strip (NumGlyphs pictures side by side: up, disabled, down, stay-down),
// grouped like radio buttons when GroupIndex is set. A left press and a
// release over the button click it (the display draws no caption text).
// Every member runs on the GUI thread ([gui]).
#pragma once

#include "vcl/bitmaps.h"
#include "vcl/controls.h"

enum TButtonLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TSpeedButton : public TControl {
 public:
  VCL_CREATE(TSpeedButton)
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;

  // [gui] The glyph strip (owned; assign or load into it).
  TBitmap& Glyph() { return *FGlyph; }
  int NumGlyphs() const { return FNumGlyphs; }
  // [gui] 1..4; others are refused.
  void SetNumGlyphs(int Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  // [gui] Only a grouped button stays down; putting one down puts the
  // others of its group up.
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value) { FGroupIndex = Value; }
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value) {
    FLayout = Value;
    Invalidate();
  }
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value) {
    FSpacing = Value;
    Invalidate();
  }
  int Margin() const { return FMargin; }
  void SetMargin(int Value) {
    FMargin = Value;
    Invalidate();
  }
  // [gui] The glyph picture shown now: 0 up, 1 disabled, 2 pressed, 3 down
  // (within NumGlyphs; the up picture otherwise).
  int GlyphIndex() const;

  // [gui] A grouped button goes down (or up again with AllowAllUp), then
  // OnClick.
  void Click() override;
  void Dispatch(TMessage& Message) override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void PaintButton(HDC DC);
  void GlyphChanged(TObject* Sender);
  TBitmap* FGlyph;
  int FNumGlyphs = 1;
  bool FFlat = false;
  bool FDown = false;
  bool FPressed = false;
  int FGroupIndex = 0;
  bool FAllowAllUp = false;
  TButtonLayout FLayout = blGlyphLeft;
  int FSpacing = 4;
  int FMargin = -1;
};
