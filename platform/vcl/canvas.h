// Canvases of the component library: TCanvas (a device context with the
// brush, pen and font it draws with) and TControlCanvas (the canvas of one
// control, which makes a DC of the control's window on demand).
//
// Invariants:
// - A canvas draws on the DC bound to it (SetHandle) or, for a control
//   canvas, on one it gets itself from the control's window (released with
//   FreeHandle, by SetHandle, SetControl or the destructor). A bound DC is
//   never released or deleted by the canvas.
// - The brush and pen handles are made on first use and kept until
//   FreeUnusedResources; before they are deleted they are taken out of the
//   canvas's DC.
// - DIB is a field for the GUI library: the surface a paint pass draws into
//   (not owned, null outside a paint pass). The canvas itself never reads it.
// Every member runs on the GUI thread ([gui]).
#pragma once

#include "vcl/controls.h"
#include "win/gdi.h"

class TDIB;  // the GUI library's drawing surface

// [gui] A new GDI font object of a font description (name, height, style);
// the caller deletes it.
HFONT CreateFontOf(const TFont& Font);

// The fill of a canvas: a solid colour.
class TBrush : public TPersistent {
 public:
  VCL_CREATE(TBrush)
  // [gui] White, no handle yet.
  TBrush() = default;
  ~TBrush() override { FreeHandle(); }
  // [gui] A new colour drops the handle (made again with it on demand).
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  // [gui] The brush handle, made on first use; owned by the brush.
  HBRUSH Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  // [gui] Deletes the handle (the caller took it out of every DC first).
  void FreeHandle();
  TNotifyEvent OnChange;

 private:
  TColor FColor = clWhite;
  HBRUSH FHandle = nullptr;
};

// The lines of a canvas: a colour and a width.
class TPen : public TPersistent {
 public:
  VCL_CREATE(TPen)
  // [gui] Black, one pixel wide, no handle yet.
  TPen() = default;
  ~TPen() override { FreeHandle(); }
  // [gui] A new colour or width drops the handle.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  // [gui] The pen handle, made on first use; owned by the pen.
  HPEN Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  void FreeHandle();
  TNotifyEvent OnChange;

 private:
  TColor FColor = clBlack;
  int FWidth = 1;
  HPEN FHandle = nullptr;
};

class TCanvas : public TPersistent {
 public:
  VCL_CREATE(TCanvas)
  // [gui] A canvas with no DC.
  TCanvas() = default;
  ~TCanvas() override;

  // [gui] The DC drawn on: the bound one, else one CreateHandle makes (a
  // plain canvas makes none: null).
  HDC Handle();
  // [gui] Binds a DC the caller keeps (null unbinds). The canvas's brush and
  // pen are taken out of the DC it leaves.
  void SetHandle(HDC Value);
  bool HandleAllocated() const { return FHandle != nullptr; }

  // [gui] What the canvas draws with. The font is a description (the GUI
  // library draws text itself); the text calls below make a font object from
  // it for each call.
  TBrush& Brush() { return FBrush; }
  TPen& Pen() { return FPen; }
  TFont& Font() { return FFont; }

  // [gui] The DC's clip box in logical coordinates; empty without a DC.
  RECT ClipRect();
  // [gui] Fills a rectangle with the brush.
  void FillRect(const RECT& Rect);
  // [gui] Draws Text in the font's colour with its cell's top-left corner at
  // (X, Y), the background left as it is.
  void TextOut(int X, int Y, const UnicodeString& Text);
  // [gui] The width and the cell height of Text in the font (0 without a DC).
  int TextWidth(const UnicodeString& Text);
  int TextHeight(const UnicodeString& Text);

  // [gui] Deletes the brush and pen handles the canvas made (they come back
  // on demand), after taking them out of the canvas's DC.
  void FreeUnusedResources();

  // [gui] Around drawing through Handle: OnChanging before, OnChange after.
  void Changing();
  void Changed();
  TNotifyEvent OnChanging;
  TNotifyEvent OnChange;

  // The GUI library's back buffer during a paint pass (not owned).
  TDIB* DIB = nullptr;

 protected:
  // [gui] Makes a DC when Handle is asked for and none is bound; the
  // default makes none.
  virtual void CreateHandle() {}
  // [gui] Lets go of the DC: the brush and pen leave it, then it is
  // forgotten (overrides release what CreateHandle made, then call this).
  virtual void FreeHandle();
  // [gui] Stores a DC without any of the above (for CreateHandle).
  void StoreHandle(HDC Value) { FHandle = Value; }

 private:
  // Puts the DC's own objects back where the canvas's brush or pen is selected.
  void DeselectHandles();
  // The extent of Text in the font, measured on the canvas's DC.
  SIZE TextExtent(const UnicodeString& Text);
  HDC FHandle = nullptr;
  TBrush FBrush;
  TPen FPen;
  TFont FFont;
};

// The canvas of a control. Without a bound DC it draws on a DC of the
// control's window (a windowless control: its parent's window, with the
// origin at the control's corner and clipped to its rectangle).
class TControlCanvas : public TCanvas {
 public:
  VCL_CREATE(TControlCanvas)
  // [gui] A canvas of no control yet.
  TControlCanvas() = default;
  ~TControlCanvas() override;
  // [gui] The control drawn on; changing it lets go of the DC made for the
  // old one.
  TControl* Control() const { return FControl; }
  void SetControl(TControl* Value);
  // [gui] Lets go of the DC: one made here is released, a bound one unbound.
  void FreeHandle() override;

 protected:
  void CreateHandle() override;

 private:
  TControl* FControl = nullptr;
  HWND FWindow = nullptr;  // the window of a DC made here; null when bound from outside
  HDC FOwnDC = nullptr;
};
