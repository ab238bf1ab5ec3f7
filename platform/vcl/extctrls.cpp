/*
 * Paints bevel frames and builds the windowed panel on them. The panel's setters store a value and
 * ask for a new layout, a repaint or both, and PaintWindow later reads the stored bevels and
 * passes one shrinking rectangle through Frame3D. The single border is no part of that painting:
 * it is a window style, so its setter updates the live window.
 */
#include "vcl/extctrls.h"

#include "vcl/stdctrls.h"
#include "win/gdi.h"
#include "win/windowing.h"

// A 10 by 10 rectangle with Width 2 shrinks to (1, 1, 9, 9) and then (2, 2, 8, 8). The loop stops
// early once a side is one pixel or less, so Rect never turns inside out.
void Frame3D(HDC DC, RECT& Rect, TColor TopLeft, TColor BottomRight, int Width) {
  for (int i = 0; i < Width && Rect.right - Rect.left > 1 && Rect.bottom - Rect.top > 1; ++i) {
    FillRectColor(DC, RECT{Rect.left, Rect.top, Rect.right - 1, Rect.top + 1}, TopLeft);
    FillRectColor(DC, RECT{Rect.left, Rect.top, Rect.left + 1, Rect.bottom - 1}, TopLeft);
    FillRectColor(DC, RECT{Rect.left, Rect.bottom - 1, Rect.right, Rect.bottom}, BottomRight);
    FillRectColor(DC, RECT{Rect.right - 1, Rect.top, Rect.right, Rect.bottom}, BottomRight);
    Rect = RECT{Rect.left + 1, Rect.top + 1, Rect.right - 1, Rect.bottom - 1};
  }
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TWinControl(AOwner) {
  ControlStyle() = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents,  csSetCaption,
                                 csOpaque,          csDoubleClicks, csReplicatable, csParentBackground};
  SetBounds(0, 0, 185, 41);
}

void TCustomPanel::SetBevelOuter(TPanelBevel Value) {
  FBevelOuter = Value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel Value) {
  FBevelInner = Value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelWidth(int Value) {
  if (Value < 1) return;
  FBevelWidth = Value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
  if ((Value != bsNone && Value != bsSingle) || Value == FBorderStyle) return;
  FBorderStyle = Value;
  if (HandleAllocated()) {
    SetWindowLongPtrW(Handle(), GWL_STYLE, static_cast<LONG_PTR>(WindowStyle()));
    // A changed style shows only once the frame is recalculated, which SWP_FRAMECHANGED forces.
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
}

void TCustomPanel::SetShowCaption(bool Value) {
  FShowCaption = Value;
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Invalidate();
}

DWORD TCustomPanel::WindowStyle() const {
  return TWinControl::WindowStyle() | (FBorderStyle == bsSingle ? WS_BORDER : 0);
}

void TCustomPanel::PaintWindow(HDC DC) {
  RECT r = ClientRect();
  auto bevel = [&](TPanelBevel B) {
    if (B == bvNone) return;
    const bool raised = B == bvRaised;
    const TColor tl = B == bvSpace ? Color() : raised ? clBtnHighlight : clBtnShadow;
    const TColor br = B == bvSpace ? Color() : raised ? clBtnShadow : clBtnHighlight;
    Frame3D(DC, r, tl, br, FBevelWidth);
  };
  bevel(FBevelOuter);
  bevel(FBevelInner);
}
