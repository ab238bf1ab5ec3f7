/*
 * Makes a dialog form class available by name and places the controls of its caption row. The
 * start step ties the two align handlers and the component fields to the strings by which a form
 * definition refers to them, so a renamed member must keep its string in step. At run time one
 * handler decides the order of two custom-aligned controls and the other their place; neither
 * keeps state between calls.
 */
#include "controls/base_dialog.h"

#include "ControlsFormDefinitions.h"
#include "controls/check_boxes.h"
#include "graphics/disp_metrics.h"
#include "gui/new_caption.h"
#include "gui/quick_controls.h"
#include "runtime/gui_thread.h"
#include "vcl/typinfo.h"

namespace {

// The tags of the caption row.
constexpr int kCaptionRowFirst = 100;
constexpr int kCaptionRowLast = 130;

}  // namespace

void TQXBaseVectorForm::InitializeForm() {
  ZT_ASSERT_GUI();
  TVectorForm::InitializeForm();
  FreezeMinMax();
}

bool TQXBaseVectorForm::FormAlignInsertBefore(TWinControl* Sender, TControl* C1, TControl* C2) {
  ZT_ASSERT_GUI();
  // Strictly less: controls with equal tags come before each other in neither direction, which
  // keeps the ordering consistent.
  return C1->Tag() < C2->Tag();
}

void TQXBaseVectorForm::FormAlignPosition(TWinControl* Sender, TControl* Control, int& NewLeft, int& NewTop,
                                          int& NewWidth, int& NewHeight, RECT& AlignRect, TAlignInfo AlignInfo) {
  ZT_ASSERT_GUI();
  const INT_PTR tag = Control->Tag();
  if (tag < kCaptionRowFirst || tag > kCaptionRowLast) return;
  NewTop = AlignRect.top - GetDispMetrics(this)->FLineWidth;
  // The width is left alone, so a right edge of 300 and a width of 40 give a left of 260.
  NewLeft = tag == kCaptionRowFirst ? AlignRect.left : AlignRect.right - NewWidth;
}

bool BaseDialogs_Init() {
  RegisterClassInfo<TQXBaseVectorForm, TVectorForm>("TQXBaseVectorForm")
      .Method<&TQXBaseVectorForm::FormAlignInsertBefore>("FormAlignInsertBefore")
      .Method<&TQXBaseVectorForm::FormAlignPosition>("FormAlignPosition")
      .Field<&TQXBaseVectorForm::NewCaption>("NewCaption")
      .Field<&TQXBaseVectorForm::MaxBtn>("MaxBtn")
      .Field<&TQXBaseVectorForm::MinBtn>("MinBtn")
      .Field<&TQXBaseVectorForm::MenuBtn>("MenuBtn")
      .Field<&TQXBaseVectorForm::CaptionizeBtn>("CaptionizeBtn")
      .Field<&TQXBaseVectorForm::CloseBtn>("CloseBtn");
  RegisterFormDefinitions(ControlsFormDefinitions);
  return true;
}

void BaseDialogs_Fini() { UnregisterFormDefinitions(ControlsFormDefinitions); }
