/*
 * Turns mouse input into clicks and draws the button into the DC that comes with WM_PAINT.
 * MouseDown sets FPressed, MouseUp clears it and calls Click when the release is inside the
 * bounds, and Click moves FDown through SetDown before the base class runs. FPressed, FDown and
 * the enabled state pick the strip picture in GlyphIndex, and a change of either flag invalidates
 * the button.
 */
#include "vcl/buttons.h"

#include <algorithm>

#include "vcl/extctrls.h"
#include "vcl/stdctrls.h"
#include "win/gdi.h"

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner), FGlyph(TBitmap::Create()) {
  FGlyph->OnChange = TNotifyEvent::Bind<&TSpeedButton::GlyphChanged>(this);
  ControlStyle() = TControlStyle{csCaptureMouse, csDoubleClicks};
  SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() { FreeAndNil(FGlyph); }

void TSpeedButton::GlyphChanged(TObject*) { Invalidate(); }

void TSpeedButton::SetNumGlyphs(int Value) {
  if (Value < 1 || Value > 4 || Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  Invalidate();
}

void TSpeedButton::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  Invalidate();
}

void TSpeedButton::SetDown(bool Value) {
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  if (FDown && !FAllowAllUp) return;  // the group keeps one button down
  FDown = Value;
  if (Value && Parent())
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
          b && b != this && b->FGroupIndex == FGroupIndex) {
        // Written directly, since SetDown(false) would be refused while b does not allow all up.
        b->FDown = false;
        b->Invalidate();
      }
  Invalidate();
}

int TSpeedButton::GlyphIndex() const {
  if (!Enabled()) return FNumGlyphs > 1 ? 1 : 0;
  if (FPressed) return FNumGlyphs > 2 ? 2 : 0;
  // With 3 pictures a down button shows picture 2; with 4 it shows picture 3.
  if (FDown) return FNumGlyphs > 3 ? 3 : FNumGlyphs > 2 ? 2 : 0;
  return 0;
}

void TSpeedButton::Click() {
  if (FGroupIndex != 0) {
    if (!FDown)
      SetDown(true);
    else if (FAllowAllUp)
      SetDown(false);
  }
  TControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  FPressed = true;
  Invalidate();
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Worked out before FPressed is cleared. On a button 23 wide, X = 22 counts as inside and X = 23
  // does not.
  const bool click = Button == mbLeft && FPressed && X >= 0 && Y >= 0 && X < Width() && Y < Height();
  if (Button == mbLeft && FPressed) {
    FPressed = false;
    Invalidate();
  }
  if (click) Click();
  TControl::MouseUp(Button, Shift, X, Y);
}

void TSpeedButton::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT && Message.WParam) {
    PaintButton(reinterpret_cast<HDC>(Message.WParam));
    return;
  }
  TControl::Dispatch(Message);
}

void TSpeedButton::PaintButton(HDC DC) {
  RECT r = ClientRect();
  FillRectColor(DC, r, Color());
  const bool in = FPressed || FDown;
  if (!FFlat) Frame3D(DC, r, in ? clBtnShadow : clBtnHighlight, in ? clBtnHighlight : clBtnShadow, 1);
  if (FGlyph->Empty()) return;
  // A 64x16 strip of 4 gives 16x16 cells. On a 23x22 button the cell sits at (3, 3), or at (4, 4)
  // when the button is in, and picture 3 starts at x = 48 of the strip.
  const int cellW = FGlyph->Width() / FNumGlyphs, cellH = FGlyph->Height();
  if (cellW <= 0 || cellH <= 0) return;
  const int shift = in ? 1 : 0;
  const int x = (Width() - cellW) / 2 + shift, y = (Height() - cellH) / 2 + shift;
  HDC mem = CreateCompatibleDC(DC);
  HGDIOBJ old = SelectObject(mem, FGlyph->Handle());
  BitBlt(DC, x, y, cellW, cellH, mem, GlyphIndex() * cellW, 0, SRCCOPY);
  // Puts the DC's own bitmap back first, so the glyph's handle is free to be selected or deleted
  // elsewhere.
  SelectObject(mem, old);
  DeleteDC(mem);
}
