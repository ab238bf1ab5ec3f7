#include "vcl/canvas.h"

#include "win/paint.h"

// ---------------------------------------------------------------------------
// TBrush, TPen

void TBrush::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  FreeHandle();
  if (OnChange) OnChange(this);
}

HBRUSH TBrush::Handle() {
  if (!FHandle) FHandle = CreateSolidBrush(ColorToRGB(FColor));
  return FHandle;
}

void TBrush::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  FreeHandle();
  if (OnChange) OnChange(this);
}

void TPen::SetWidth(int Value) {
  if (Value < 0 || Value == FWidth) return;
  FWidth = Value;
  FreeHandle();
  if (OnChange) OnChange(this);
}

HPEN TPen::Handle() {
  if (!FHandle) FHandle = CreatePen(PS_SOLID, FWidth, ColorToRGB(FColor));
  return FHandle;
}

void TPen::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

// ---------------------------------------------------------------------------
// TCanvas

TCanvas::~TCanvas() {
  // A derived canvas released its own DC already; a bound one stays the caller's.
  DeselectHandles();
  FHandle = nullptr;
}

HDC TCanvas::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
  if (Value == FHandle) return;
  FreeHandle();
  FHandle = Value;
}

void TCanvas::FreeHandle() {
  DeselectHandles();
  FHandle = nullptr;
}

void TCanvas::DeselectHandles() {
  if (!FHandle) return;
  if (FBrush.HandleAllocated() && GetCurrentObject(FHandle, OBJ_BRUSH) == FBrush.Handle())
    SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
  if (FPen.HandleAllocated() && GetCurrentObject(FHandle, OBJ_PEN) == FPen.Handle())
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
}

RECT TCanvas::ClipRect() {
  RECT r{0, 0, 0, 0};
  if (HDC dc = Handle()) GetClipBox(dc, &r);
  return r;
}

void TCanvas::FillRect(const RECT& Rect) {
  HDC dc = Handle();
  if (!dc) return;
  Changing();
  ::FillRect(dc, &Rect, FBrush.Handle());
  Changed();
}

void TCanvas::FreeUnusedResources() {
  DeselectHandles();
  FBrush.FreeHandle();
  FPen.FreeHandle();
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// TControlCanvas

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* Value) {
  if (Value == FControl) return;
  FreeHandle();
  FControl = Value;
}

void TControlCanvas::FreeHandle() {
  HDC own = FOwnDC;
  HWND wnd = FWindow;
  TCanvas::FreeHandle();
  FOwnDC = nullptr;
  FWindow = nullptr;
  if (own) ReleaseDC(wnd, own);
}

void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  // A windowless control draws on its parent's window, moved to its corner.
  TControl* owner = FControl;
  POINT offset{0, 0};
  auto* win = dynamic_cast<TWinControl*>(owner);
  if (!win) {
    win = owner->Parent();
    offset = POINT{owner->Left(), owner->Top()};
  }
  if (!win) return;
  HWND wnd = win->Handle();
  if (!wnd) return;
  HDC dc = GetDCEx(wnd, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  if (!dc) return;
  if (win != owner) {
    SetViewportOrgEx(dc, offset.x, offset.y, nullptr);
    IntersectClipRect(dc, 0, 0, owner->Width(), owner->Height());
  }
  FOwnDC = dc;
  FWindow = wnd;
  StoreHandle(dc);
}
