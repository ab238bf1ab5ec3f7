// Wallpaper (module Wallpaper): the nine-slice painters that skin a client
// area and a non-client frame with a picture, the classic frame painter,
// and the wallpaper panel TWPControl (a windowed quick control with a
// nine-sliced picture or a plain fill, a frame of its own and snapping of
// its child forms) with TWPControlForm, a panel that is its own paint root
// and hands its keys to its parent window.
//
// The nine-slice tiling never stretches: the picture's margins are drawn at
// their own size at the edges, its centre strip repeated between them. A
// picture no larger than its margins leaves the middle unpainted (no strip
// to repeat), and a target smaller than a margin shows that margin cut.
//
// Threads: GUI thread only ([gui]) unless a routine says otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/dibmp.h"
#include "gui/custom_frame_form.h"
#include "gui/quick_controls.h"

// A picture with nine-slice margins and its owner.
struct TWallpaperRec {
  TDIBmp* Bmp = nullptr;      // not owned; null or empty: no picture
  bool ValidBorder = false;   // Left < Right and Top < Bottom of the rect SetWallpaperBorder got
  RECT Border{0, 0, 0, 0};    // margins in picture pixels: left, top, right, bottom
  POINT Offset{0, 0};         // picture position of the area's top-left, negated
  TControl* Owner = nullptr;  // whose Color fills the area without a picture
};

// [gui] Stores the margins.
void SetWallpaperBorder(TWallpaperRec& Rec, const RECT& Rect);

// One run of the tiling along one axis: Length picture pixels from Source
// drawn at Target.
struct TWallpaperSpan {
  int Source;
  int Target;
  int Length;
};
// [any] The runs of one axis: the first from the picture position Offset
// up to the far margin, then the centre strip (from NearMargin) repeated up
// to Size - FarMargin, then the far margin at Size - FarMargin; only runs
// starting below Limit (the clip's far edge), and with NonNegative only runs
// starting at 0 or later. A run of no length is never made and the repeat
// stops when the picture has no centre strip, so every call ends.
std::vector<TWallpaperSpan> WallpaperSpans(int Size, int BitmapSize, int NearMargin, int FarMargin, int Offset,
                                           int Limit, bool NonNegative);
// [gui] The tiling onto a DC within its clip box (each cell drawn by the
// picture, blended when it is a 32-bit alpha-blend strip); without a
// picture the clip box is filled with the owner's Color.
void DrawWallpaperDC(const TWallpaperRec& Rec, HDC DC, int Width, int Height);
// [gui] The tiling onto a surface within its clip rect (each cell copied);
// without a picture the clip rect is filled with the owner's Color at
// FillAlpha (nothing below 1).
void DrawWallpaperDIB(const TWallpaperRec& Rec, TDIB* DIB, int Width, int Height, int FillAlpha);
// [gui] Paints the non-client frame of Control's window: the part of
// UpdateRgn (a region in screen coordinates, or 1 for all) outside the
// client area; with a picture the tiling from the window's top-left,
// without one FrameLines black lines, a one-pixel bevel and the rest in the
// base colour (a bitmap form's caption bar ActiveColor, else Color).
void DrawWindowBorder(TWinControl* Control, HRGN UpdateRgn, const TWallpaperRec& Rec, int FrameLines);

// The wallpaper panel.
class TWPControl : public TExtraQuickCustomControl {
 public:
  VCL_CREATE(TWPControl)
  // [gui] Accepts controls, opaque; an empty picture that invalidates the
  // panel when it changes; no margins, no frame; hints shown.
  explicit TWPControl(TComponent* AOwner);
  // [gui] Frees the picture.
  ~TWPControl() override;

  // [gui] The owned picture; setting copies the given one.
  TDIBmp* WallPaper() const { return FWallPaper; }
  void SetWallPaper(const TDIBmp* Value);
  // [gui] The picture's nine-slice margins.
  RECT Border() const { return FRec.Border; }
  void SetBorder(const RECT& Value) { SetWallpaperBorder(FRec, Value); }
  // [gui] Only wpSnapChildren has an effect.
  TWPControlOptions Options() const { return FOptions; }
  void SetOptions(TWPControlOptions Value) { FOptions = Value; }
  // [gui] The panel's own frame; the client area continues the picture the
  // frame starts (the frame's top-left is the picture's).
  RECT WindowBorder() const { return FWindowBorder; }
  void SetWindowBorder(const RECT& Value);
  const TWallpaperRec& WallpaperRec() const { return FRec; }

  TNotifyEvent OnMove;
  // Replaces the wallpaper painting when set.
  TNotifyEvent OnPaint;

  // [gui] OnPaint, else the tiling onto the back buffer (or the canvas's DC).
  void Paint() override;
  // [gui] The frame (WM_NCCALCSIZE, WM_NCPAINT), no erase, OnMove after a
  // move, and child-form snapping with wpSnapChildren.
  void WndProc(TMessage& Message) override;
  // [gui] A picture is rescaled to the panel's density with its margins and
  // offset; then the inherited scaling.
  void ChangeScale(int M, int D) override;

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  void PictureChanged(TObject*) { Invalidate(); }
  void SnapChildForms(const WINDOWPOS& Pos);
  TDIBmp* FWallPaper = nullptr;
  TWPControlOptions FOptions;
  RECT FWindowBorder{0, 0, 0, 0};
  TWallpaperRec FRec;
};

// A panel that composes its children itself and hands its keys on to its
// parent window.
class TWPControlForm : public TWPControl {
 public:
  VCL_CREATE(TWPControlForm)
  // [gui] A paint root.
  explicit TWPControlForm(TComponent* AOwner);
  // [gui] Keys to the parent window after the platform's handling; the
  // reflected keys and the wheel as the routines below say.
  void WndProc(TMessage& Message) override;
  // [gui] A key message with a key code reaches the window's parent window
  // (SendMessage) when there is one.
  void ForwardToParentWindow(const TMessage& Message);
};

// The shared key and wheel handling of the panel form and the host-embedded
// form (gui/form_family.h):
// [gui] CN_KEYDOWN / CN_KEYUP: the platform's handling; when it left the key,
// the control's own key handling decides.
void HandleReflectedKey(TWinControl* Control, TMessage& Message, void (*Inherited)(TWinControl*, TMessage&));
// [gui] CM_MOUSEWHEEL: nothing when handled or while routed already; under a
// capture only the answer 1; else the control under the cursor, then the
// control's own wheel handling. WM_MOUSEWHEEL: the control under the cursor,
// else the platform's handling. Both answer 1.
void HandleWheelMessage(TWinControl* Control, TMessage& Message, void (*Inherited)(TWinControl*, TMessage&));

// [gui] Module step: registers the panels and their properties.
bool Wallpaper_Init();
