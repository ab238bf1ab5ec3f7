// Until the scroll bar is merged: the integer scroll bar as the menu windows
// use it (range, steps, position, the shown position, change events). It
// jumps where the real one smooths. Replaced by the real one when it lands.
#pragma once

#include <algorithm>
#include <cmath>

#include "gui/quick_controls.h"

using TSetKnobWidth = TEvent<void(TObject* Sender, int& KnobWidth)>;

class TNumBar : public TQuickCustomControl {
 public:
  VCL_CREATE(TNumBar)
  // [gui]
  explicit TNumBar(TComponent* AOwner) : TQuickCustomControl(AOwner) {}
  // [gui] The range and steps.
  void SetRange(double AMin, double AMax) {
    FMin = AMin;
    FMax = std::max(AMax, AMin);
    SetPosition(FPosition);
  }
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  int LineSize = 1;
  int PageSize = 10;
  int ArrowsWidth = 23;
  // [gui] The position; setting it fires no event.
  double Position() const { return FPosition; }
  void SetPosition(double Value) { FPosition = std::clamp(std::nearbyint(Value), FMin, FMax); }
  // [gui] Moves to Pos; OnChange with Notify when it moved.
  void ScrollTo(double Pos, bool Notify, int Flags) {
    const double old = FPosition;
    SetPosition(Pos);
    if (old != FPosition && Notify && OnChange) OnChange(this);
  }
  double GetVisualPosition() const { return FPosition; }
  int GetVisualPositionRounded() const { return static_cast<int>(std::nearbyint(FPosition)); }
  void StopInertia() {}
  int TrackLength() const { return Width(); }
  TNotifyEvent OnChange;
  TSetKnobWidth OnSetKnobWidth;
  // [gui] The wheel steps by LineSize.
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) override {
    ScrollTo(FPosition - (WheelDelta > 0 ? 1 : -1) * LineSize, true, 1);
    return true;
  }
  // [gui] A flat bar with the knob in the font colour.
  void Paint() override {
    auto* c = QuickCanvasOf(this);
    if (!c || !c->DIB) return;
    RECT r{0, 0, Width(), Height()};
    c->DIB->FillRectAlpha(r, WinColorToPixel(static_cast<TWinColor>(Color())), 256);
    const double span = FMax - FMin;
    const int knob = std::max(Width() / 4, 8);
    const int x = span > 0 ? static_cast<int>((Width() - knob) * (FPosition - FMin) / span) : 0;
    RECT k{x, 2, x + knob, Height() - 2};
    c->DIB->FillRectAlpha(k, WinColorToPixel(QuickFont()->Color()), 256);
  }

 private:
  double FMin = 0, FMax = 100, FPosition = 0;
};
