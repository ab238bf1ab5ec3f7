// The base of every form of the GUI library (module WPForms): a platform form
// that draws its own frame. It declares the widths of its non-client border
// and reserves them itself, answers the system's sizing hit tests from them,
// limits and snaps its size, snaps its edges to sibling forms and to the work
// area while it is moved or sized, can collapse to its caption height
// (captionized), maximizes into the work area or into its parent, and keeps
// itself reachable on screen. It is a paint root with a back buffer: its
// client area and every quick control in it are composed (quick_paint.h).
//
// Invariants descendants rely on:
// - Coordinates: Left/Top are the window's place in the parent's client area
//   (on the screen for a top-level form); the client area lies inside
//   NCBorder. A form with a parent control is a child form; the rules that
//   differ for child forms say so.
// - The frame is on in the normal placement and off while maximized or
//   minimized; every change swaps NCBorder between WindowBorder and the
//   frame-off border and makes the system measure the frame again.
// - MinMax and CaptionSize are content sizes (the client area without
//   NCBorder); the limits handed to the system add the borders.
// - The restore size follows every size change while the form is not
//   captionized (nor, on the vector form, being dragged).
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>

#include "gui/quick_paint.h"
#include "vcl/forms.h"

struct WINDOWPLACEMENT;  // win/windowing.h

// Options of the custom-frame forms and of the wallpaper panel (which
// consults only wpSnapChildren). wpNoBlur and wpSnapVResize are kept but
// nothing reads them.
enum TWPControlOption : std::uint8_t {
  wpPlainBackground,     // the bitmap form fills its client area with Color
  wpNoFlickerSizing,     // the parent's window is locked while a child form is sized
  wpWheelOnCapture,      // the wheel goes to the control under the cursor even under a capture
  wpSnapChildren,        // panel: child forms follow its right and bottom edges
  wpNoBorderAnimOnShow,  // vector form: no intro when shown
  wpNoFocusAnim,         // vector form: the focus look switches at once
  wpNoGlass,             // vector form: never a glass frame
  wpNoBlur,
  wpNoMaximizedBorder,  // vector form: no frame and no inner offset when maximized
  wpSnapHResize,        // a child form touching the panel's left (top) edge stretches with it
  wpSnapVResize,
  wpMovable,           // vector form: dragging the client area moves the form
  wpNoMoveFromClient,  // vector form: the client area is no move zone
};
using TWPControlOptions = TEnumSet<TWPControlOption, std::uint16_t>;

// The message a child form posts itself to unlock its parent's window after
// a sizing step (LockParentWhileSizing).
constexpr UINT WM_UNLOCKPARENT = 0x56C;

class TCustomWPForm : public TForm, public TQuickFlagsOwner {
 public:
  VCL_CREATE(TCustomWPForm)
  // [gui] MinMax (0, 0, 8192, 8192), SizingSnap (1, 1), Options
  // [wpPlainBackground, wpMovable], frame on, a quick canvas with the flags
  // (Solid). After the definition: a paint root with a back buffer (0x211),
  // press-and-tap as its only interactive gesture with parent pass-through,
  // SnapBuffer 8.
  explicit TCustomWPForm(TComponent* AOwner);
  // [gui] Forgets the form as the current custom form.
  ~TCustomWPForm() override;

  // ---- Quick flags
  std::uint32_t QuickFlags() const override { return FFlags; }
  // [gui] SetFormQuickFlags.
  void SetFlags(std::uint32_t Flags) override;

  // ---- Options and borders
  TWPControlOptions Options() const { return FOptions; }
  void SetOptions(TWPControlOptions Value) { FOptions = Value; }
  // [gui] The frame drawn while the frame is on (widths left, top, right,
  // bottom).
  const RECT& WindowBorder() const { return FWindowBorder; }
  virtual void SetWindowBorder(const RECT& Border);
  // [gui] The border used while the frame is off (maximized or minimized).
  const RECT& FrameOffBorder() const { return FFrameOffBorder; }
  // [gui] The border in force now.
  const RECT& NCBorder() const { return FNCBorder; }
  bool FrameOn() const { return FFrameOn; }
  // [gui] Set when a framed top-level form was shown; the bitmap form
  // repaints its whole frame once and clears it.
  bool FirstShowFrameRepaint() const { return FFirstShowRepaint; }
  void ClearFirstShowFrameRepaint() { FFirstShowRepaint = false; }

  // ---- Size limits (content sizes: minimum width, minimum height, maximum
  // width, maximum height)
  const RECT& MinMax() const { return FMinMax; }
  // [gui] Stores the limits with the maxima capped at the display metrics'
  // Scale(8192); CaptionSize := the minima.
  void SetMinMax(const RECT& Value);
  // [gui] Stores the limits as given (CaptionSize stays).
  void SetDirectMinMax(const RECT& Value) { FMinMax = Value; }
  // [gui] No limits: (0, 0, Scale(8192), Scale(8192)).
  void ResetMinMax();
  // [gui] The current content size becomes minimum and maximum.
  void FreezeMinMax();
  // [gui] False when maximized or when the size is fixed in both axes.
  bool IsSizable() const;
  // [gui] The content width and height step while sizing (default 1).
  POINT SizingSnap() const { return FSizingSnap; }
  void SetSizingSnap(POINT Value) { FSizingSnap = Value; }
  // [gui] The content size of the collapsed form.
  POINT CaptionSize() const { return FCaptionSize; }
  void SetCaptionSize(POINT Value) { FCaptionSize = Value; }
  // [gui] The content size to return to from the captionized or maximized
  // state.
  POINT RestoreSize() const { return FRestoreSize; }
  // [gui] Width (height) on the SizingSnap grid counted from the minimum,
  // rounded down, within the limits.
  int SnapContentWidth(int W) const;
  int SnapContentHeight(int H) const;

  // ---- Window commands (the title bar's buttons call these)
  // [gui] Collapsed: CaptionSize.Y is below the minimum height and the
  // content is no higher than it.
  bool Captionized() const;
  // [gui] ChangeCaptionized(Value, false).
  void SetCaptionized(bool Value) { ChangeCaptionized(Value, false); }
  // [gui] Collapses the form to CaptionSize (saving the restore size) or
  // expands it to the restore size; a maximized form is restored first.
  // KeepRight keeps the content's right edge in place, else its left edge.
  // Nothing when already in that state.
  virtual void ChangeCaptionized(bool Value, bool KeepRight);
  // [gui] WindowState is wsMaximized.
  bool Maximized() const { return WindowState() == wsMaximized; }
  // [gui] Maximizes (into the work area, or a child form into its parent's
  // client area) or restores; the restore size is kept. Nothing when
  // unchanged.
  virtual void SetMaximized(bool Value);
  // [gui] The window placement says maximized.
  bool IsPlacementMaximized() const;
  // The other commands are the platform's: Close, and Application->Minimize.

  // ---- Content bounds (position in the parent's coordinates, and size)
  struct TBounds {
    int X, Y, W, H;
  };
  // [gui] The content rect; here the client rect.
  virtual RECT GetContentRect() const;
  // [gui] (Left + NCBorder.Left, Top + NCBorder.Top) and the content size.
  TBounds GetContentBounds() const;
  // [gui] The content bounds of the normal placement: when maximized, the
  // placement's normal rect less WindowBorder (answer 2); else the position
  // inside NCBorder with the restore size when captionized, the content
  // size otherwise (answer 0).
  int GetNormalContentBounds(TBounds& Bounds) const;
  // [gui] Places the form so that its content gets the position (X or Y
  // 2147483647: the current Left or Top kept) and size.
  void SetContentBounds(int X, int Y, int W, int H);
  // [gui] The same for the normal placement: a maximized form gets a new
  // normal rect (the content grown by WindowBorder); a captionized one a new
  // restore size with its content size kept.
  void SetNormalContentBounds(int X, int Y, int W, int H);

  // ---- Showing and invalidation
  // [gui] Shows the form without activating it (it is reordered without
  // activation from then on).
  void ShowNoActivate();
  bool NoActivate() const { return FNoActivate; }
  // [gui] Rect within the outside rect through the form's paint list;
  // InvalidateAll: all of it.
  void InvalidateRect(const RECT& Rect);
  void InvalidateAll();

  // ---- Child forms
  // [gui] A child form hands the focus to the topmost other visible windowed
  // control of its parent.
  void FocusSiblingForm();
  // [gui] A visible child form without QF_NoChildFocus takes the focus.
  virtual void FocusAsChild();
  // [gui] Visible.
  virtual bool CanBeCurrent() const { return Visible(); }
  // [gui] Records the form as the current custom form when CanBeCurrent.
  virtual void MakeCurrent();

  // ---- Overridable steps
  // [gui] Makes the system measure the frame again (SWP_FRAMECHANGED).
  virtual void NotifyFrameChanged();
  // [gui] Stores the frame state; NCBorder := WindowBorder when on, the
  // frame-off border when off.
  virtual void UpdateNCBorder(bool FrameOn);
  // [gui] With a window: WS_EX_TRANSPARENT unless Solid, WS_CLIPCHILDREN
  // only when not a paint root (each written only when it changes), and the
  // window registered for touch hit testing.
  virtual void UpdateWindowStyle();
  // [gui] Quick flag Solid.
  virtual bool IsSolid() const { return (FFlags & QF_Solid) != 0; }
  // [gui] Unless captionized, the restore size := the content size.
  virtual void SaveRestoreSize();
  // [gui] Keeps part of the form reachable: a child form at least 32 pixels
  // inside its parent horizontally and 16 vertically, a top-level form
  // inside the union of the work areas the same way.
  virtual void ConstrainPosition(int& X, int& Y, int Width);

  // [gui] The message handlers (see the class comment and the routines).
  void WndProc(TMessage& Message) override;
  void SetZOrder(bool TopMost) override;
  void ChangeScale(int M, int D) override;
  // [gui] The platform's glass update does nothing on these forms; the
  // vector form calls the real one itself.
  void UpdateGlassFrame(TObject* Sender) override {}

  // Fired after the form painted itself (vector and glass forms).
  TNotifyEvent OnPaint;

 protected:
  void InitializeForm() override;
  void CreateWnd() override;
  bool CanResize(int& NewWidth, int& NewHeight) override;
  void ConstrainedResize(int&, int&, int&, int&) override {}
  void AlignControls(TControl* AControl, RECT& Rect) override;
  // [gui] With wpNoFlickerSizing, a child form locks its parent's window and
  // posts itself WM_UNLOCKPARENT.
  void LockParentWhileSizing();
  // [gui] True while ChangeScale runs.
  bool IsScaling() const { return FScaling; }
  // [gui] Stores WindowBorder alone (for an override of SetWindowBorder).
  void StoreWindowBorder(const RECT& Border) { FWindowBorder = Border; }

  RECT FFrameOffBorder{0, 0, 0, 0};
  POINT FContentOffset{0, 0};
  POINT FRestoreSize{0, 0};

 private:
  friend void SetFormQuickFlags(TCustomWPForm* Form, std::uint32_t Flags);
  // The window's placement; false without a window.
  bool GetPlacement(WINDOWPLACEMENT& Placement) const;
  LRESULT HitTest(POINT Screen) const;
  void WindowPosChanging(TMessage& Message);
  void ShowingChanged(TMessage& Message);
  LRESULT TouchHitTest(const TOUCH_HIT_TESTING_INPUT* Input);
  void Wheel(TMessage& Message);

  RECT FWindowBorder{0, 0, 0, 0};
  RECT FNCBorder{0, 0, 0, 0};
  bool FFrameOn = true;
  bool FFirstShowRepaint = false;
  RECT FMinMax{0, 0, 8192, 8192};
  POINT FSizingSnap{1, 1};
  POINT FCaptionSize{0, 0};
  TWPControlOptions FOptions{wpPlainBackground, wpMovable};
  std::uint32_t FFlags = QF_Solid;
  bool FNoActivate = false;
  bool FScaling = false;
};

// ---------------------------------------------------------------------------
// Routines

// [gui] Stores the flags, copies them into the form's quick canvas and
// updates the window style.
void SetFormQuickFlags(TCustomWPForm* Form, std::uint32_t Flags);
// [gui] For a child form: WM_NCACTIVATE (0), WM_ACTIVATE (WA_INACTIVE) and
// CM_DEACTIVATE.
void DeactivateChildForm(TCustomWPForm* Form);
// [gui] Deactivates every active custom-frame form among Parent's controls
// but Except.
void DeactivateSiblingForms(TWinControl* Parent, TControl* Except);
// Snap zones: 0 a move, 1..8 sizing by the edge or corner of the system's
// WMSZ_ numbering (1 left, 2 right, 3 top, 4 top-left, 5 top-right, 6
// bottom, 7 bottom-left, 8 bottom-right).
// [any] Whether sizing by Zone moves the left (right, top, bottom) edge.
bool ZoneMovesLeft(int Zone);
bool ZoneMovesRight(int Zone);
bool ZoneMovesTop(int Zone);
bool ZoneMovesBottom(int Zone);
// [gui] Snaps the window rect (parent or screen coordinates) of a move or a
// sizing step: the size checks first (sizing), then, with ScreenSnap on and
// Alt up, the moving edges to the other visible custom-frame forms of the
// same parent that snap and are not maximized and to the inside of the
// container (the parent, or the monitor's work area) within SnapBuffer;
// then the content size to the SizingSnap grid.
void SnapFormRect(TCustomWPForm* Form, int Zone, RECT& Rect);
// [gui] SnapFormRect of a move to Position with the current size.
void SnapFormPosition(TCustomWPForm* Form, POINT& Position);
// [any] A border of no width: all four edges 0.
bool IsZeroRect(const RECT& R);
// [gui] For WM_NCCALCSIZE of a window that reserves its own frame: moves
// the rect the message proposes (LParam, or the first rect of its
// NCCALCSIZE_PARAMS when WParam is set) inward by Border, its right and
// bottom edges never passing its left and top ones. The caller answers.
void ReserveNCBorder(TMessage& Message, const RECT& Border);
// [any] The union of the screen's work area and every monitor's, recomputed
// after the monitors changed.
RECT GetWorkAreaUnion();
// [gui] The form recorded by MakeCurrent; null when none (cleared when that
// form is hidden or freed).
TCustomWPForm* CurrentCustomForm();
void ClearCurrentCustomForm(const TCustomWPForm* Form);

// [gui] Module steps: registers the class and its options, the
// application's modal popup mode pmAuto, the work-area union (and its
// recomputation when the monitors change); Fini stops following them.
bool WPForms_Init();
void WPForms_Fini();
