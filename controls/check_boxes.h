// Check boxes and the title-bar system button (module CheckBoxes):
// TQuickCheckBox, a toggle laid out as a check box; TVectorCheckBox, whose
// indicator is drawn with vectors in one of eight styles, its "on" look
// fading in with the FX level; and TSysBtn, a momentary button that carries
// out a window command on the form that owns it.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>

#include "controls/quick_buttons.h"
#include "vcl/forms.h"

class TQuickCheckBox : public TCustomQuickBtn {
 public:
  VCL_CREATE(TQuickCheckBox)
  // [gui] FS_Plain, glyph left of the text (ttaBitmapRight), Spacing 4,
  // Popup_Normal; it toggles.
  explicit TQuickCheckBox(TComponent* AOwner);
  // [gui] The inherited change; then Value follows Down (OnGetText may give
  // the caption).
  void SetDown(bool Value) override;
  // [gui] The published view of Down.
  bool Checked() const { return Down(); }
  void SetChecked(bool Value) { SetDown(Value); }
};

enum TVectorCheckBoxCheckStyle : std::uint8_t {
  VCS_RoundLed,
  VCS_RoundLed2,
  VCS_Flat,
  VCS_FlatRound,
  VCS_RectangleLed,
  VCS_RectangleLedVert,
  VCS_Brundel,
  VCS_RoundLed3,
};

class TVectorCheckBox : public TQuickCheckBox {
 public:
  VCL_CREATE(TVectorCheckBox)
  // [gui] FS_VectorTransparent (stored as it is), no extra colour,
  // tbTransparent and the Transparent flag.
  explicit TVectorCheckBox(TComponent* AOwner);

  // [gui] Side of the indicator in pixels; 0 from the font and the height.
  std::int32_t CheckSize() const { return FCheckSize; }
  void SetCheckSize(std::int32_t Value);
  // [gui] The style and the off, on and gloss colours; each repaints.
  TVectorCheckBoxCheckStyle CheckStyle() const { return FCheckStyle; }
  void SetCheckStyle(TVectorCheckBoxCheckStyle Value);
  TWinColor CheckOffColor() const { return FCheckOffColor; }
  void SetCheckOffColor(TWinColor Value);
  TWinColor CheckOnColor() const { return FCheckOnColor; }
  void SetCheckOnColor(TWinColor Value);
  TWinColor CheckGlossColor() const { return FCheckGlossColor; }
  void SetCheckGlossColor(TWinColor Value);

  // [gui] The glyph cell := the indicator side: CheckSize, or min(Height,
  // max(Height div 4, the font's odd height)). Loading runs it; a check box
  // made in code calls it once its size, font and caption are set.
  void UpdateCheckSize();
  // [gui] The indicator in its style into Rect.
  void DrawGlyph(const RECT& Rect) override;
  // [gui] Drops a glyph bitmap, loads, sizes the indicator.
  void Loaded() override;
  // [gui] CheckSize by the ratio, then the indicator's size.
  void ChangeScale(int M, int D) override;

 private:
  void DrawLed(TDIB* DIB, const RECT& Rect);
  void DrawFlat(TDIB* DIB, const RECT& Rect);
  void DrawBar(TDIB* DIB, const RECT& Rect);
  std::int32_t FCheckSize = 0;
  TVectorCheckBoxCheckStyle FCheckStyle = VCS_RoundLed;
  TWinColor FCheckOffColor = 0x4B4841;
  TWinColor FCheckOnColor = 0x2850E8;
  TWinColor FCheckGlossColor = 0xE0FFFF;
};

// A scoped enumeration: the component library has a shortcut named scNone.
enum class TSysCommand : std::uint8_t {
  scNone,
  scSystemMenu,
  scMinimize,
  scMaximize,
  scCaptionize,
  scHelp,
  scClose,
  scModalOk,
};

// The context-help system command posted by scHelp.
constexpr WPARAM SC_CONTEXTHELP_COMMAND = 0xF180;

class TSysBtn : public TQuickBtn {
 public:
  VCL_CREATE(TSysBtn)
  // [gui] Momentary; scSystemMenu.
  explicit TSysBtn(TComponent* AOwner);
  // [gui] Double clicks only for scSystemMenu.
  TSysCommand SysCommand() const { return FSysCommand; }
  void SetSysCommand(TSysCommand Value);
  // [gui] Runs the command on the owning form: minimize (a form owned by the
  // application), maximize and captionize (custom-frame forms), context help,
  // close, modal OK.
  void ExecuteSysCommand();
  // [gui] ExecuteSysCommand, then OnClick.
  void Click() override;

 protected:
  // A double click of scSystemMenu closes the form.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // A right release of scCaptionize collapses or expands keeping the left
  // edge; after maximize and captionize the hover follows the cursor.
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  TCustomForm* OwnerForm() const;
  TSysCommand FSysCommand = TSysCommand::scSystemMenu;
};

// [gui] Module step: registers the classes and their published properties.
bool CheckBoxes_Init();
