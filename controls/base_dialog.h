// The base of the library's small dialogs (module BaseDialogs): a fixed-size
// vector form whose definition ("TQXBaseVectorForm") carries a sober title
// bar with five system buttons - the options menu at the left, captionize,
// minimize, maximize and close at the right, of which only close shows.
// Forms derived from it inherit the definition and show, hide or add
// buttons in their own.
//
// Controls of the form whose Tag lies in 100..130 and whose Align is
// alCustom stand in the caption row: ordered by Tag, one line width above
// the align rect's top, tag 100 at its left and the others at its right.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include "gui/vector_form.h"

class TNewCaption;
class TSysBtn;

class TQXBaseVectorForm : public TVectorForm {
 public:
  VCL_CREATE(TQXBaseVectorForm)
  // [gui] The vector form (which reads the definition); then the size is
  // frozen: the dialog cannot be resized.
  explicit TQXBaseVectorForm(TComponent* AOwner) : TVectorForm(AOwner) {}

  // Published components.
  TNewCaption* NewCaption = nullptr;
  TSysBtn* MaxBtn = nullptr;
  TSysBtn* MinBtn = nullptr;
  TSysBtn* MenuBtn = nullptr;
  TSysBtn* CaptionizeBtn = nullptr;
  TSysBtn* CloseBtn = nullptr;

  // [gui] Custom-aligned controls are ordered by their tags.
  bool FormAlignInsertBefore(TWinControl* Sender, TControl* C1, TControl* C2);
  // [gui] A control tagged 100..130 in the caption row (see above); others
  // keep the platform's placement.
  void FormAlignPosition(TWinControl* Sender, TControl* Control, int& NewLeft, int& NewTop, int& NewWidth,
                         int& NewHeight, RECT& AlignRect, TAlignInfo AlignInfo);

 protected:
  void InitializeForm() override;
};

// [gui] Module step: registers the class with its components
// and handlers, and the definitions of the controls' forms.
bool BaseDialogs_Init();
void BaseDialogs_Fini();
