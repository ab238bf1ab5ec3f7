// The title bar of the library's own forms (module NewCaption), which have no
// system caption: a windowed quick control aligned to the top of its form
// that shows the form's caption in a QuickFont, fades between its active and
// inactive colours as the form gains and loses the focus, moves the form
// when dragged (or hands the drag to a vector form), toggles the maximized
// state on a double click and passes touch gestures on to a vector form.
// The system buttons of the title bar are placed on it.
//
// One drag by a title bar happens at a time; its state (the press point and
// whether the form moves) is shared by every bar whose form is not a vector
// form.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>

#include "gui/quick_controls.h"
#include "vcl/forms.h"

// System colours the bar starts with.
constexpr TColor clActiveCaption = static_cast<TColor>(0xFF000002u);
constexpr TColor clInactiveCaption = static_cast<TColor>(0xFF000003u);
constexpr TColor clCaptionText = static_cast<TColor>(0xFF000009u);
constexpr TColor clInactiveCaptionText = static_cast<TColor>(0xFF000013u);

enum TNewCaptionOption : std::uint8_t { NC_NoTextAnim };
using TNewCaptionOptions = TEnumSet<TNewCaptionOption, std::uint8_t>;
// CS_Normal fills the bar and draws the text; CS_Sober and CS_SoberAlt draw
// only the text (CS_Sober on a transparent bar that fades its opacity);
// CS_OwnerDraw draws nothing but OnPaint.
enum TNewCaptionStyle : std::uint8_t { CS_Normal, CS_OwnerDraw, CS_Sober, CS_SoberAlt };

class TNewCaption : public TQuickCustomControl {
 public:
  VCL_CREATE(TNewCaption)
  // [gui] 20 high, aligned to the top, accepting controls, a back buffer
  // whose canvas keeps its handle (flags | 0x5); the system caption colours;
  // the owner's caption; a bar owned by an unpainted form becomes its
  // caption bar.
  explicit TNewCaption(TComponent* AOwner);
  // [gui] Leaves the owner form's caption-bar record.
  ~TNewCaption() override;

  // [gui] The four colours (control colours, system colours allowed); each
  // setter updates the bar's colours.
  TColor ActiveColor() const { return FActiveColor; }
  void SetActiveColor(TColor Value);
  TColor InactiveColor() const { return FInactiveColor; }
  void SetInactiveColor(TColor Value);
  TColor TextActiveColor() const { return FTextActiveColor; }
  void SetTextActiveColor(TColor Value);
  TColor TextInactiveColor() const { return FTextInactiveColor; }
  void SetTextInactiveColor(TColor Value);
  TNewCaptionOptions Options() const { return FOptions; }
  void SetOptions(TNewCaptionOptions Value) { FOptions = Value; }
  // [gui] Dragging the bar moves the form.
  bool EasyMove() const { return FEasyMove; }
  void SetEasyMove(bool Value) { FEasyMove = Value; }
  // [gui] CS_Sober makes the bar transparent and, on an unpainted form,
  // takes the form's Color as both background colours.
  TNewCaptionStyle Style() const { return FStyle; }
  void SetStyle(TNewCaptionStyle Value);
  // [gui] The text's insets (left, top, right: room for buttons).
  int TextLeft() const { return FTextLeft; }
  void SetTextLeft(int Value);
  int TextTop() const { return FTextTop; }
  void SetTextTop(int Value);
  int TextRightGap() const { return FTextRightGap; }
  void SetTextRightGap(int Value) { FTextRightGap = Value; }
  // [gui] 0 inactive .. 1 active: the colours (CS_Normal: background, every
  // style but CS_Sober: text) blend between the two, CS_Sober fades its paint
  // opacity from 128 to 256; the bar repaints.
  float FocusFade() const { return FFocusFade; }
  void SetFocusFade(float Value);
  // [gui] CS_Sober: the text colour is TextActiveColor; otherwise the fade
  // follows the owner form's activation.
  void UpdateColors();

  // Called after the bar has painted.
  TNotifyEvent OnPaint;

  // [gui] Never takes the focus.
  bool CanFocus() const override { return false; }
  // [gui] The loaded bar's font ("P_TitleBar" when none is named), colours
  // and touch settings (pan and two-finger tap, press-and-hold).
  void Loaded() override;
  // [gui] The style's background and text (Algorithms of the class comment).
  void Paint() override;
  // [gui] The text insets scale with the bar.
  void ChangeScale(int M, int D) override;
  // [gui] The text area repaints when the caption changes.
  void WndProc(TMessage& Message) override;
  // [gui] A form without size limits is maximized or restored.
  void DblClick() override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) override;

 private:
  TColor FActiveColor = clActiveCaption;
  TColor FInactiveColor = clInactiveCaption;
  TColor FTextActiveColor = clCaptionText;
  TColor FTextInactiveColor = clInactiveCaptionText;
  TNewCaptionOptions FOptions;
  bool FEasyMove = true;
  TNewCaptionStyle FStyle = CS_Normal;
  int FTextLeft = 20;
  int FTextTop = 0;
  int FTextRightGap = 0;
  float FFocusFade = 0;
};

// [gui] Starts a drag of a form by its title bar at (X, Y) of the bar.
void BeginCaptionDrag(int X, int Y);
// [gui] One mouse move of that drag (X, Y in Bar's coordinates): nothing
// without the left button, the bar's capture and a normal window state; the
// move starts once the drag threshold is passed; then the form (snapped when
// it is a custom-frame form) follows the cursor less the press point.
void DragFormByCaption(TCustomForm* Form, TControl* Bar, TShiftState Shift, int X, int Y);

// [gui] Module step: registers the bar, its style and options.
bool NewCaption_Init();
