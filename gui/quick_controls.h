// The four bases of every GUI-library control (module QuickControls):
// TQuickGraphicControl (windowless), TQuickWinControl (windowed),
// TQuickCustomControl (windowed, owning a quick canvas and painted by the
// compositor) and TExtraQuickCustomControl (adds dropped files and a fill
// opacity), with the quick flags word each keeps, the routines on paint
// opacity, fonts, display metrics and visibility, and their input handling
// (hit testing, touch, capture, context menus, dropped files).
//
// Invariants descendants rely on:
// - Coordinates are the platform's: Left/Top in the parent's client area;
//   a windowless control's hot rect (its client rect) is in its own
//   coordinates and is what the platform's hit testing uses.
// - Every quick control paints in Paint(), into its canvas's DIB, in its own
//   coordinates; the canvas DIB is set only during a paint pass.
// - Bounds, visibility, z-order and child-list changes invalidate through
//   the paint root (quick_paint.h), never the control's own window directly.
// - Input: a control that is not Solid lets the mouse through to what lies
//   below it (windowless: the hit-test message answers 0; windowed:
//   WM_NCHITTEST answers HTTRANSPARENT).
// - The flag word is kept by the control and mirrored into its quick canvas
//   by SetFlags; GetQuickFlags reads the canvas copy.
//
// Threads: GUI thread only ([gui]); the fades run on the shared animation
// timer, which calls back on the same thread.
#pragma once

#include <cstdint>

#include "graphics/anim_timer.h"
#include "graphics/disp_metrics.h"
#include "graphics/quick_font.h"
#include "gui/quick_paint.h"
#include "vcl/controls.h"
#include "vcl/string_list.h"

// The QuickFont of a quick control and how it follows its parent's (a base
// of both control bases). The font is made on first use and owned here; its
// changes clear the control's ParentFont (unless loading, or while the
// parent's font is being taken over) and send the control CM_FONTCHANGED.
class TQuickFontOwner {
 public:
  TQuickFontOwner(const TQuickFontOwner&) = delete;
  TQuickFontOwner& operator=(const TQuickFontOwner&) = delete;
  // [gui] The QuickFont, made on first use; Has: made already.
  TQuickFont* QuickFont();
  bool HasQuickFont() const { return FFont != nullptr; }
  void EnsureQuickFont() { QuickFont(); }
  // [gui] Copies Font into the QuickFont and invalidates the control.
  virtual void SetQuickFont(const TQuickFont* Font);
  // [gui] False when the font follows a parent TQuickWinControl's QuickFont.
  bool IsQuickFontStored() const;

 protected:
  // [gui]
  explicit TQuickFontOwner(TControl* Control) : FControl(Control) {}
  // [gui] Frees the font.
  virtual ~TQuickFontOwner();
  // [gui] The parent-font-changed rule: with ParentFont, not loading and a
  // parent TQuickWinControl with a QuickFont, its font is copied and
  // ParentFont stays.
  void QuickFontParentChanged();
  // [gui] After loading: the parent's font (ParentFont) or the platform font.
  void QuickFontLoaded();
  // [gui] Scaling by M / D: an own font (not ParentFont) gets |Height x M /
  // D| within 1..1000.
  void ScaleQuickFont(int M, int D);

 private:
  void Changed(TObject* Sender);
  TControl* FControl;
  TQuickFont* FFont = nullptr;
  bool FTakingParent = false;
};

// The windowless base.
class TQuickGraphicControl : public TControl, public TQuickFlagsOwner, public TQuickFontOwner {
 public:
  VCL_CREATE(TQuickGraphicControl)
  // [gui] Quick flags 0x600 (Solid, touch target), csOpaque, a quick canvas.
  explicit TQuickGraphicControl(TComponent* AOwner);
  // [gui] Frees the canvas, removes its animation callbacks (the QuickFont
  // goes with its base).
  ~TQuickGraphicControl() override;

  // ---- Flags
  // [gui] The control's own flag word.
  std::uint32_t QuickFlags() const override { return FFlags; }
  // [gui] Stores the word; csQuickTransparent replaces csOpaque while
  // QF_Transparent is set (and back); the canvas gets a copy.
  void SetFlags(std::uint32_t Flags) override;
  // [gui] Solid through SetFlags, and csNoStdEvents cleared (set when not
  // Solid); HotMargins through SetFlags, then UpdateHotRect. The other
  // flags: TQuickFlagsOwner.
  void SetSolid(bool Value);
  void SetHotMargins(bool Value);

  // ---- The disabled fade
  // [gui] 0 normal, 1 fully faded, negative fading back toward 0.
  float Fade() const { return FFade; }
  // [gui] True while faded (or fading, also before the first frame) toward
  // the disabled look. Setting it fades over about 600 ms toward opacity
  // 100 (back to 256 with a 300 ms time constant, continuing from where the
  // fade stands); a hidden control (IsControlHidden) jumps at once.
  bool ShowDisabled() const;
  void SetShowDisabled(bool Value);
  // [gui] One frame of the fade on the animation timer; removes itself at
  // the end.
  virtual void AnimateFade();

  // ---- Hit area
  // [gui] The hot rect: (0, 0, Width, Height), or reaching out by the
  // Margins with HotMargins.
  const RECT& HotRect() const { return FHotRect; }
  virtual void UpdateHotRect();
  // [gui] The platform's client rect is the hot rect.
  RECT ClientRect() const override { return FHotRect; }

  // ---- Geometry and painting
  // [gui] Nothing when unchanged; else the old place is invalidated, the
  // bounds stored, WM_WINDOWPOSCHANGED sent to itself, the parent realigned
  // when needed, the root's paint list invalidated, the new place
  // invalidated and, unless loading, Resize called.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // [gui] Rect (own coordinates) within the outside rect, through the
  // parent's root (InvalidateChildRect); nothing without parent. Invalidate:
  // the whole outside rect.
  void InvalidateRect(const RECT& Rect);
  void Invalidate() override;
  // [gui] The platform's reordering, then the parent root's paint list and
  // the outside rect are invalidated.
  void SetZOrder(bool TopMost) override;
  // [gui] Paints nothing; descendants paint into the canvas DIB.
  void Paint() override {}
  // [gui] Hit testing (Solid), the design-time hit test, visibility, parent
  // font, bounds (the hot rect), WM_PAINT, the right press and context menu
  // and cursor rules, tablet options; the rest to the platform.
  void WndProc(TMessage& Message) override;
  // [gui] After loading: the QuickFont follows the parent's or the
  // platform font.
  void Loaded() override;
  // [gui] Scales an own QuickFont (height within 1..1000) and the hot rect's
  // reach beyond the control with it.
  void ChangeScale(int M, int D) override;

 protected:
  // [gui] The windowless WM_PAINT: WParam a DC, LParam a TDIB* or 0.
  void WMPaint(TMessage& Message);
  // [gui] For UpdateHotRect overrides that reach further than the base.
  void SetHotRect(const RECT& Rect) { FHotRect = Rect; }

 private:
  void FadeTick() { AnimateFade(); }
  TAnimEvent FadeEvent() { return TAnimEvent::Bind<&TQuickGraphicControl::FadeTick>(this); }
  std::uint32_t FFlags = 0x600;
  float FFade = 0;
  bool FFadeRunning = false;
  RECT FHotRect{0, 0, 0, 0};
  bool FQuiet = false;  // a platform step runs whose invalidation is done here instead
};

// The windowed base.
class TQuickWinControl : public TWinControl, public TQuickFlagsOwner, public TQuickFontOwner {
 public:
  VCL_CREATE(TQuickWinControl)
  // [gui] Quick flags 0x200 (Solid), csOpaque.
  explicit TQuickWinControl(TComponent* AOwner);
  // [gui] The QuickFont goes with its base.
  ~TQuickWinControl() override;

  // ---- Flags
  // [gui] The control's own flag word.
  std::uint32_t QuickFlags() const override { return FFlags; }
  // [gui] Stores the word with the csOpaque / csQuickTransparent rule, then
  // UpdateWindowStyle.
  void SetFlags(std::uint32_t Flags) override;
  // [gui] With a window: WS_CLIPCHILDREN off for a paint root, on for any
  // other control (written only when it changes); a control that accepts
  // children or is a touch target registers its window for touch hit testing
  // (systems 6.2 and later).
  virtual void UpdateWindowStyle();
  // [gui] Solid as on the windowless base; the other flags:
  // TQuickFlagsOwner.
  void SetSolid(bool Value);

  // ---- Geometry and painting
  // [gui] Nothing when unchanged; without a window or while it is iconic the
  // platform's SetBounds. Else the old place is invalidated, the window
  // moved (SWP_NOZORDER | SWP_NOACTIVATE, plus SWP_NOCOPYBITS when
  // Transparent, plus SWP_NOSIZE for an unchanged size), the bounds stored
  // and aligned, the paint list invalidated, and the new place invalidated
  // when Transparent or painting outside its client rect.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // [gui] With a window: Rect within the outside rect, through the parent's
  // root when root-painted, else in its own window. Invalidate: all of it.
  void InvalidateRect(const RECT& Rect);
  void Invalidate() override;
  // [gui] Rect within the outside rect through its own paint list.
  void InvalidateRectInRoot(const RECT& Rect);
  void InvalidateAllInRoot();
  // [gui] A root-painted control updates its root's window.
  void Update() override;
  // [gui] The platform's reordering (the window moves too), then the paint
  // list and the outside rect are invalidated.
  void SetZOrder(bool TopMost) override;
  // [gui] The union of the margin-inclusive bounds of the visible children
  // that are not NoScroll: Mode 1 starts from (MaxInt, MaxInt, 0, 0), other
  // modes from (MaxInt, MaxInt, -MaxInt, -MaxInt).
  RECT GetChildrenBounds(int Mode) const;
  // [gui] Visibility, the child list (metrics for new children), parent
  // font, window moves, the background erase (QF_EraseBackground), capture
  // loss, gestures while a menu is open, touch and tablet options; the rest
  // to the platform.
  void WndProc(TMessage& Message) override;
  // [gui] As on the windowless base.
  void Loaded() override;
  void ChangeScale(int M, int D) override;

 protected:
  // [gui] The platform's parameters, without a window-class cursor.
  void CreateParams(TCreateParams& Params) override;
  // [gui] The window, then UpdateWindowStyle.
  void CreateWnd() override;
  // [gui] The platform's alignment with the root's list locked, then the
  // list invalidated.
  void AlignControls(TControl* AControl, RECT& Rect) override;
  // [gui] The WM_CAPTURECHANGED rule: a control that is not the recorded
  // capturing control ends its press (left button up at (-1, -1)).
  void WMCaptureChanged(TMessage& Message);

 private:
  std::uint32_t FFlags = 0x200;
  bool FQuiet = false;
};

// A windowed control painted by the compositor.
class TQuickCustomControl : public TQuickWinControl {
 public:
  VCL_CREATE(TQuickCustomControl)
  // [gui] A quick canvas bound to the control.
  explicit TQuickCustomControl(TComponent* AOwner);
  // [gui] Removes its animation callbacks, frees the canvas.
  ~TQuickCustomControl() override;

  // [gui] The inherited rule, then the canvas gets a copy.
  void SetFlags(std::uint32_t Flags) override;
  // [gui] 0 normal, 1 fully faded, negative fading back.
  float Fade() const { return FFade; }
  void SetFade(float Value) { FFade = Value; }
  // [gui] One frame of the disabled fade (as the windowless base's).
  virtual void AnimateFade();
  // [gui] Starts the fade toward the disabled look (True) or back, as the
  // windowless base's ShowDisabled.
  void StartFade(bool Disabled);
  // [gui] Paints nothing; descendants paint into the canvas DIB.
  void Paint() override {}
  // [gui] WM_PAINT through the compositor, WM_NCHITTEST by Solid, the touch
  // hit test.
  void WndProc(TMessage& Message) override;

 protected:
  // [gui] Painting on a given DC: unless QF_NoOwnPaint, Paint with the
  // canvas bound to it.
  void PaintWindow(HDC DC) override;

 private:
  void FadeTick() { AnimateFade(); }
  TAnimEvent FadeEvent() { return TAnimEvent::Bind<&TQuickCustomControl::FadeTick>(this); }
  float FFade = 0;
  bool FFadeRunning = false;
};

// Dropped files: the names (owned and freed by the caller) and the drop
// point in the control's client coordinates.
using TOnDropFilesEvent = TEvent<void(TObject* Sender, TStringList* Files, POINT DropPoint)>;

class TExtraQuickCustomControl : public TQuickCustomControl {
 public:
  VCL_CREATE(TExtraQuickCustomControl)
  // [gui] FillAlpha 256.
  explicit TExtraQuickCustomControl(TComponent* AOwner);

  // [gui] Setting the event makes the window accept dropped files (or not).
  const TOnDropFilesEvent& OnDropFiles() const { return FOnDropFiles; }
  void SetOnDropFiles(const TOnDropFilesEvent& Value);
  // Opacity of the plain fill descendants paint without a picture (0..256).
  std::int32_t FillAlpha = 256;
  // [gui] True: Solid and Transparent (0x208); False: not Solid, Transparent.
  // Then Invalidate.
  void SetOpaqueSolid(bool Value);
  // [gui] WM_DROPFILES: the names to OnDropFiles (when set), then the drop
  // is always finished.
  void WndProc(TMessage& Message) override;

 protected:
  // [gui] The window accepts dropped files when OnDropFiles is set.
  void CreateWnd() override;

 private:
  void WMDropFiles(TMessage& Message);
  TOnDropFilesEvent FOnDropFiles;
};

// ---------------------------------------------------------------------------
// Routines

// [gui] Sets the control's paint opacity (0..256): an opacity crossing 256 or
// 0 invalidates the paint list above an opaque control (or one accepting
// children); the outside rect is invalidated. Nothing when unchanged.
void SetPaintAlpha(TControl* Control, int Alpha);
// [gui] SetBounds while the parent's alignment is disabled keeps the anchors
// (csAligning is set around the call); else plain SetBounds.
void SetBoundsAligning(TControl* Control, int L, int T, int W, int H);
// [gui] The metrics the control draws with: those of its quick canvas, else
// of the nearest parent with one, else the process's default metrics.
TDispMetrics* GetDispMetrics(const TControl* Control);
// [gui] Stores the metrics in the control's quick canvas (when it has one)
// and, for a windowed control, in every child, recursively.
void SetDispMetrics(TControl* Control, TDispMetrics* Metrics);
// [gui] Unless the form draws with them already: the Main (Popups) metrics,
// and the form scaled by their PPI / 96 when that is not 96.
void ApplyMainMetrics(TWinControl* Form);
void ApplyPopupMetrics(TWinControl* Form);
// [gui] (0, 0, Width, Height).
RECT GetControlRect(const TControl* Control);
// [gui] The parent's colour; 0xFF000000 (the system colour of index 0)
// without parent.
TColor GetParentBackColor(const TControl* Control);
// [gui] Designing, without parent, not Visible, the parent without window or
// with a hidden one: animations jump to their end.
bool IsControlHidden(const TControl* Control);
// [gui] The same for a windowed control's own window.
bool IsWinControlHidden(TWinControl* Control);
// [gui] When the control has the focus, it goes to the control's form (the
// form's window itself), or away from every window without a form.
void KillFocusToForm(TWinControl* Control);

// [gui] Module step: registers the four bases and their published
// properties (NoScroll) with the property registry.
bool QuickControls_Init();
