// The patch dialog: a modal dialog listing the instruments of the loaded
// collection in a four-column tree (name, program, bank MSB, bank LSB) for
// one channel, with the channel's current patch selected. Channel 10
// (index 9) lists the drum instruments only, every other channel the
// melodic ones. Consecutive instruments with the same program and bank MSB
// (bank LSB ignored) are gathered under the first of them.
//
// A double click on an entry's text (or right of it) accepts that entry:
// the dialog ends with result 1 and Selected holds its index in the list.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>

#include "controls/base_dialog.h"
#include "core/synth_driver.h"
#include "vtree/virtual_tree.h"

class TQuickScroller;
class TQuickStringTree;

class TPatchSelForm : public TQXBaseVectorForm {
 public:
  VCL_CREATE(TPatchSelForm)
  // [gui] The dialog from its definition (inheriting the base dialog's).
  explicit TPatchSelForm(TComponent* AOwner) : TQXBaseVectorForm(AOwner) {}

  // Published components.
  TQuickStringTree* PSTree = nullptr;
  TQuickScroller* SBScroller = nullptr;

  // [gui] The list the tree shows (kept, not owned) and the list index of the
  // accepted entry (read it only after ShowModal returned 1).
  const TDMPatchList* Patches = nullptr;
  std::int32_t Selected = 0;

  // [gui] The caption for Channel (0..15) and the tree of Patches' entries
  // for it; the entry whose code is Current is selected, focused, scrolled
  // into view and expanded. Called once, before ShowModal.
  void FillPatchTree(std::int32_t Channel, const TDMPatchList* Patches, std::int32_t Current);
  // [gui] Takes the selected node's list index and closes with result 1.
  void AcceptSelection();

  // Handlers.
  // [gui] Half the work area high, centred in it; the style metrics of row 4;
  // the main display metrics; node height and column widths at that scale.
  void FormCreate(TObject* Sender);
  void PSTreeGetText(TVirtualStringTree* Sender, PVirtualNode Node, TColumnIndex Column, UnicodeString& CellText);
  void PSTreePaintText(TVirtualStringTree* Sender, TCanvas& TargetCanvas, PVirtualNode Node, TColumnIndex Column);
  // [gui] Accepts when the cursor is on an entry's text or right of it.
  void PSTreeDblClick(TObject* Sender);
  // [gui] Enter accepts (bound to no event).
  void PSTreeKeyPress(TObject* Sender, WCHAR& Key);

 private:
  // The entry of a node (null when its index is outside the list).
  const TDMPatch* EntryOf(PVirtualNode Node) const;
};

// [gui] Registers the dialog and the tree with the property registry.
void RegisterPatchSelForm();
