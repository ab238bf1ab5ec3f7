// The form family between the custom-frame base and the application's forms
// (module WPFormFamily):
// - TUnpaintedWPForm: the base of the application's forms. It knows its
//   caption bar, behaves as a child form inside another window (the focus on
//   show and activation, handed to a sibling on hide), and a right press in
//   a non-client area of the active modal form cancels it.
// - TWPForm: a form skinned with a nine-sliced picture in its client area and
//   in its frame (or a classic frame without a picture).
// - TPluginSupportForm: the base of the editor form shown inside a window of
//   the host: borderless, unscaled, keys and the wheel handed on.
//
// The modal cancel runs as a mouse hook of the GUI thread that exists only
// while a TUnpaintedWPForm is active in a modal loop of the first level: it
// is installed once however often that form is activated, removed when the
// form is deactivated or freed, and it cancels only for a press on that
// form's own window (or a window inside it).
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>

#include "gui/custom_frame_form.h"
#include "gui/wallpaper.h"

class TNewCaption;

// Bits of TUnpaintedWPForm::UnpaintedOptions.
constexpr std::uint8_t UPF_ModalCancel = 1;  // a non-client right press cancels the active modal form

class TUnpaintedWPForm : public TCustomWPForm {
 public:
  VCL_CREATE(TUnpaintedWPForm)
  // [gui] UPF_ModalCancel set.
  explicit TUnpaintedWPForm(TComponent* AOwner);
  // [gui] Forgets the caption bar, the current-form record and its mouse
  // hook.
  ~TUnpaintedWPForm() override;

  // [gui] The caption bar (set by the bar when it is made with this form as
  // owner, cleared when it goes).
  TNewCaption* CaptionBar() const { return FCaptionBar; }
  TControl* CaptionBarControl() const;
  void SetCaptionBar(TNewCaption* Value) { FCaptionBar = Value; }
  std::uint8_t UnpaintedOptions() const { return FUnpaintedOptions; }
  void SetUnpaintedOptions(std::uint8_t Value) { FUnpaintedOptions = Value; }

  // [gui] A stay-on-top form becomes a normal one first.
  int ShowModal() override;
  // [gui] An inactive child form takes the window focus first.
  void SetFocus() override;
  // [gui] Activation (the hook), deactivation (the hook goes), the caption
  // bar's text, and the child form's mouse activation.
  void WndProc(TMessage& Message) override;
  // [gui] A child form that is the screen's active control keeps its
  // controls out of the Tab order; any other form gives the platform's list.
  void GetTabOrderList(std::vector<TWinControl*>& List) const override;

 protected:
  // [gui] After showing, a child form takes the focus and becomes its parent
  // form's active control; after hiding, it hands the focus to a sibling.
  void DoShow() override;
  void DoHide() override;
  // [gui] After the platform's: the form is the current custom form.
  void Deactivate() override;

 private:
  TNewCaption* FCaptionBar = nullptr;
  std::uint8_t FUnpaintedOptions = UPF_ModalCancel;
};

// [test] True while the modal-cancel mouse hook is installed, and the form
// it acts for.
bool ModalCancelHookInstalled();
TUnpaintedWPForm* ModalCancelHookForm();

class TWPForm : public TUnpaintedWPForm {
 public:
  VCL_CREATE(TWPForm)
  // [gui] No picture, no margins, one frame line.
  explicit TWPForm(TComponent* AOwner);

  // [gui] The picture (borrowed: neither copied nor owned).
  TDIBmp* Bmp() const { return FRec.Bmp; }
  void SetBmp(TDIBmp* Value) { FRec.Bmp = Value; }
  // [gui] The picture's nine-slice margins.
  RECT Border() const { return FRec.Border; }
  void SetBorder(const RECT& Value) { SetWallpaperBorder(FRec, Value); }
  // [gui] The black lines of the classic frame.
  int FrameLineCount() const { return FFrameLines; }
  void SetFrameLineCount(int Value) { FFrameLines = Value; }
  const TWallpaperRec& WallpaperRec() const { return FRec; }
  // [gui] The client area continues the picture where the frame leaves it.
  void SetWindowBorder(const RECT& Border) override;

  // [gui] With wpPlainBackground the clip box in Color, else the tiling
  // with NCBorder as margins; then OnPaint.
  void Paint() override;
  // [gui] The frame (WM_NCPAINT) and the caption bar's fade following the
  // activation at once.
  void WndProc(TMessage& Message) override;

 private:
  TWallpaperRec FRec;
  int FFrameLines = 1;
};

class TPluginSupportForm : public TCustomWPForm {
 public:
  VCL_CREATE(TPluginSupportForm)
  // [gui] After the definition: no size limits, borderless, unscaled at 96
  // pixels per inch, no screen snapping.
  explicit TPluginSupportForm(TComponent* AOwner) : TCustomWPForm(AOwner) {}

  // [gui] The host places the editor: nothing is constrained.
  void ConstrainPosition(int&, int&, int) override {}
  // [gui] Inside the host's window without an active control, the focus
  // goes to the host's window.
  void SetFocus() override;
  // [gui] A reflected key first goes to the focused control of this library
  // (when it is not the form), whose answer stands when not 0; dialog keys go
  // to every child; the reflected keys and the wheel as the panel form's.
  void WndProc(TMessage& Message) override;
  // [gui] The back buffer in Color.
  void Paint() override;

 protected:
  void InitializeForm() override;
};

// [gui] Module steps: registers the classes; Fini removes a hook
// left behind.
bool WPFormFamily_Init();
void WPFormFamily_Fini();
