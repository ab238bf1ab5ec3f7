/*
 * Lets the user pick one patch from a list, shown as a tree in which bank variants stand under the
 * first entry of their group. Filling the tree stores in each node the entry's index in the
 * caller's list, and the text handler goes back through that index, so the list must stay alive
 * and unchanged while the tree is in use. Double-click and Enter meet in one accept step, which
 * leaves the chosen index in Selected and sets the modal result.
 */
#include "editor/patch_select.h"

#include "controls/quick_scroller.h"
#include "editor/patch_groups.h"
#include "editor/quick_string_tree.h"
#include "graphics/disp_metrics.h"
#include "gui/quick_controls.h"
#include "runtime/gui_thread.h"
#include "runtime/win_tools.h"
#include "vcl/sysutils.h"
#include "vcl/typinfo.h"
#include "win/input.h"

// Gives null for a missing node, a missing list or an index outside the list, so callers need only
// one test.
const TDMPatch* TPatchSelForm::EntryOf(PVirtualNode Node) const {
  const std::int32_t* index = Node ? PSTree->GetNodeData<std::int32_t>(Node) : nullptr;
  if (!Patches || !index || *index < 0 || static_cast<std::size_t>(*index) >= Patches->size()) return nullptr;
  return &(*Patches)[static_cast<std::size_t>(*index)];
}

void TPatchSelForm::FormCreate(TObject* Sender) {
  ZT_ASSERT_GUI();
  // The form takes the main display metrics before it is sized from the
  // work area: scaling it afterwards would grow it past the work area's
  // half and off its centre.
  ApplyMainMetrics(this);
  const RECT w = GetWorkArea();
  SetClientHeight((w.bottom - w.top) / 2);
  SetBounds((w.left + w.right - Width()) / 2, (w.top + w.bottom - Height()) / 2 - 1, Width(), Height());
  ApplyStyleMetrics(4);
  const TDispMetrics* m = GetDispMetrics(this);
  PSTree->SetDefaultNodeHeight(m->Scale(14));
  const int widths[4] = {m->Scale(191), m->Scale(32), m->Scale(32), m->Scale(32)};
  for (int i = 0; i < 4; ++i)
    if (TVirtualTreeColumn* column = PSTree->Header().Columns().Items(i)) column->SetWidth(widths[i]);
}

// Groups by comparing each listed entry with the one before, so variants must be adjacent in List.
// For example, code 0x00000105 right after 0x00000005 has the same key, 0x00000005, and becomes
// its child.
void TPatchSelForm::FillPatchTree(std::int32_t Channel, const TDMPatchList* List, std::int32_t Current) {
  ZT_ASSERT_GUI();
  SetCaption(Channel == kPercussionChannel ? UnicodeString(u"Select percussive patch")
                                           : u"Select melodic patch for channel " + IntToStr(Channel + 1));
  Patches = List;
  PSTree->BeginUpdate();
  PSTree->SetNodeDataSize(4);
  // Keys are unsigned 32-bit values widened to 64 bits, so -1 equals none of them and the first
  // listed entry starts a group.
  std::int64_t group = -1;  // no group yet
  PVirtualNode groupNode = nullptr;
  const std::size_t count = List ? List->size() : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t code = (*List)[i].Patch;
    if (!ListedOnChannel(static_cast<std::uint32_t>(code), Channel)) continue;
    const std::int64_t key = PatchGroupKey(static_cast<std::uint32_t>(code));
    PVirtualNode node;
    if (key == group) {
      node = PSTree->AddChild(groupNode);
    } else {
      node = PSTree->AddChild(nullptr);
      groupNode = node;
      group = key;
    }
    *PSTree->GetNodeData<std::int32_t>(node) = static_cast<std::int32_t>(i);
    if (code == Current) PSTree->SetSelected(node, true);
  }
  PSTree->EndUpdate();
  PVirtualNode selected = PSTree->GetFirstSelected();
  PSTree->SetFocusedNode(selected);
  if (selected) {
    PSTree->ScrollIntoView(selected, false, false);
    // Opens the group when its first entry is the current patch, so its variants show too.
    PSTree->SetExpanded(selected, true);
  }
}

// Selected holds a list index, not a patch code. With no node selected it keeps its earlier value,
// and a negative one leaves the dialog open.
void TPatchSelForm::AcceptSelection() {
  ZT_ASSERT_GUI();
  if (PVirtualNode node = PSTree->GetFirstSelected()) Selected = *PSTree->GetNodeData<std::int32_t>(node);
  if (Selected >= 0) SetModalResult(mrOk);
}

void TPatchSelForm::PSTreeGetText(TVirtualStringTree* Sender, PVirtualNode Node, TColumnIndex Column,
                                  UnicodeString& CellText) {
  ZT_ASSERT_GUI();
  const TDMPatch* e = EntryOf(Node);
  if (!e) return;
  const std::uint32_t code = static_cast<std::uint32_t>(e->Patch);
  switch (Column) {
    case 0: CellText = AnsiToString(e->Name); break;
    // Programs are shown counting from 1, banks as stored: code 0x00010203 gives program 4, MSB 1
    // and LSB 2.
    case 1: CellText = IntToStr((code & 0xFF) + 1); break;
    case 2: CellText = IntToStr((code >> 16) & 0xFF); break;
    case 3: CellText = IntToStr((code >> 8) & 0xFF); break;
    default: break;
  }
}

void TPatchSelForm::PSTreePaintText(TVirtualStringTree* Sender, TCanvas& TargetCanvas, PVirtualNode Node,
                                    TColumnIndex Column) {
  ZT_ASSERT_GUI();
  if (Column > 0) TargetCanvas.Font().SetColor(0x808080);
}

void TPatchSelForm::PSTreeDblClick(TObject* Sender) {
  ZT_ASSERT_GUI();
  POINT p{0, 0};
  GetCursorPos(&p);
  p = PSTree->ScreenToClient(p);
  THitInfo hit;
  PSTree->GetHitTestInfoAt(p.x, p.y, true, hit);
  // Hits elsewhere, such as on the expand button, must not close the dialog.
  if (hit.HitPositions.Contains(hiOnItemLabel) || hit.HitPositions.Contains(hiOnItemRight)) AcceptSelection();
}

void TPatchSelForm::PSTreeKeyPress(TObject* Sender, WCHAR& Key) {
  ZT_ASSERT_GUI();
  if (Key == u'\r') AcceptSelection();
}

void RegisterPatchSelForm() {
  RegisterQuickStringTree();
  RegisterClassInfo<TPatchSelForm, TQXBaseVectorForm>("TPatchSelForm")
      .Method<&TPatchSelForm::FormCreate>("FormCreate")
      .Method<&TPatchSelForm::PSTreeGetText>("PSTreeGetText")
      .Method<&TPatchSelForm::PSTreePaintText>("PSTreePaintText")
      .Method<&TPatchSelForm::PSTreeDblClick>("PSTreeDblClick")
      .Method<&TPatchSelForm::PSTreeKeyPress>("PSTreeKeyPress")
      .Field<&TPatchSelForm::PSTree>("PSTree")
      .Field<&TPatchSelForm::SBScroller>("SBScroller");
}
