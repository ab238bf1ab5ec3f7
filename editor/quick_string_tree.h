// The string tree of the editor's dialogs: a virtual string tree whose
// vertical scrolling is driven by a linked scroll bar of the GUI library
// (LinkedVNumBar) instead of a system scroll bar, and which never scrolls
// horizontally.
//
// Two offsets: the scroll bar's Position is where the tree is going
// (GetOffsetY answers its negation, and every scrolling decision reads it);
// the offset the tree paints and hit-tests with follows the bar's shown
// position, frame by frame while the bar smooths, through ScrollerChanged.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include "vtree/virtual_tree.h"

class TQuickScroller;

class TQuickStringTree : public TVirtualStringTree {
 public:
  VCL_CREATE(TQuickStringTree)
  explicit TQuickStringTree(TComponent* AOwner) : TVirtualStringTree(AOwner) {}
  // [gui] A linked bar that outlives the tree no longer calls it.
  ~TQuickStringTree() override;
  // [gui] Forgets a scroll bar that is freed first.
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // [gui] The linked scroll bar; setting one makes ScrollerChanged its
  // change event.
  TQuickScroller* LinkedVNumBar() const { return FLinkedVNumBar; }
  void SetLinkedVNumBar(TQuickScroller* Value);
  // [gui] The bar's change event: the painted offset follows the bar's shown
  // position, hot tracking follows the cursor once the bar has settled (and
  // is reset while it moves), then OnScroll.
  void ScrollerChanged(TObject* Sender);
  // [gui] With a linked bar: scrolls it (smoothly, with a release) to
  // -Value, first widening its range when the tree is in an update and
  // -Value lies beyond it. Without one, nothing.
  void SetOffsetY(int Value) override;

 protected:
  // [gui] With a linked bar, minus its rounded Position; else the tree's own.
  int GetOffsetY() const override;
  // [gui] The vertical range (every visible node and the bottom space, at
  // least one default node height), handed to the bar outside updates as
  // 0 .. range - client height.
  void UpdateVerticalScrollBar(bool DoRepaint) override;
  // [gui] 0: no horizontal scrolling.
  int GetMaxRightExtend() override { return 0; }

 private:
  TQuickScroller* FLinkedVNumBar = nullptr;
};

// [gui] Registers the class and its LinkedVNumBar with the property registry.
void RegisterQuickStringTree();
