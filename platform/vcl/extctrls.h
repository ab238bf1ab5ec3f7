// Panels of the component library: a windowed container that paints its
// colour and its bevels (the display draws no caption text).
// Every member runs on the GUI thread ([gui]).
#pragma once

#include "vcl/controls.h"
#include "vcl/forms.h"

enum TPanelBevel : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
// A panel's border: bsNone or bsSingle (the form border styles' first two).
using TBorderStyle = TFormBorderStyle;

// [gui] A bevel frame: Width rings of TopLeft on the top and left edges and
// BottomRight on the others, going inward; Rect shrinks by them.
void Frame3D(HDC DC, RECT& Rect, TColor TopLeft, TColor BottomRight, int Width);

class TCustomPanel : public TWinControl {
 public:
  VCL_CREATE(TCustomPanel)
  explicit TCustomPanel(TComponent* AOwner);

  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  // [gui] Only bsNone and bsSingle; others are refused.
  void SetBorderStyle(TBorderStyle Value);
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool ParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool Value) { FParentBackground = Value; }

 protected:
  DWORD WindowStyle() const override;
  void PaintWindow(HDC DC) override;

 private:
  TPanelBevel FBevelOuter = bvRaised;
  TPanelBevel FBevelInner = bvNone;
  int FBevelWidth = 1;
  TBorderStyle FBorderStyle = bsNone;
  bool FShowCaption = true;
  TAlignment FAlignment = taCenter;
  bool FParentBackground = true;
};

class TPanel : public TCustomPanel {
 public:
  VCL_CREATE(TPanel)
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};
