// Until the forms of the GUI library are merged: the few things the menu
// windows take from their glass-form base (a paint root with a back buffer,
// showing without activation, a whole-form opacity). Replaced by the real
// base when it lands.
#pragma once

#include <cstdint>

#include "gui/quick_paint.h"
#include "vcl/forms.h"
#include "win/windowing.h"

class TBaseGlassForm : public TForm, public TQuickFlagsOwner {
 public:
  // [gui] A paint root (quick flags 0x211) with its quick canvas.
  explicit TBaseGlassForm(TComponent* AOwner) : TForm(AOwner) {
    CreateQuickCanvas(this);
    SetFlags(0x211);
  }
  // [gui] The flag word, mirrored into the quick canvas.
  std::uint32_t QuickFlags() const override { return FFlags; }
  void SetFlags(std::uint32_t Flags) override {
    FFlags = Flags;
    if (auto* c = QuickCanvasOf(this)) c->Flags = Flags;
  }
  // [gui] Shows the form without activating it.
  void ShowNoActivate() {
    FNoActivate = true;
    SetVisible(true);
  }
  // [gui] 0..255 and the factor Opacity / 255; a change repaints.
  int Opacity() const { return FOpacity; }
  float OpacityFactor() const { return FOpacityFactor; }
  void SetOpacity(int Value) {
    FOpacity = Value;
    FOpacityFactor = static_cast<float>(Value & 255) * (1.0f / 255);
    Invalidate();
  }
  // [gui] Rect (client coordinates) through the root's invalidation.
  void InvalidateRect(const RECT& Rect) {
    RECT r = Rect;
    InvalidateChildRect(this, this, r);
  }
  // [gui] Composed painting, no background erase, showing without
  // activation.
  void WndProc(TMessage& Message) override {
    switch (Message.Msg) {
      case WM_PAINT: PaintRootWindow(this, Message); return;
      case WM_ERASEBKGND: Message.Result = 1; return;
      default: break;
    }
    TForm::WndProc(Message);
  }
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_SHOWINGCHANGED && FNoActivate && Visible()) {
      HandleNeeded();
      ShowWindow(Handle(), SW_SHOWNOACTIVATE);
      return;
    }
    TForm::Dispatch(Message);
  }

 private:
  std::uint32_t FFlags = 0x211;
  bool FNoActivate = false;
  int FOpacity = 255;
  float FOpacityFactor = 1;
};
