/*
 * Lets a separate scroll bar drive the vertical scrolling of a string tree. A request for an
 * offset goes to the bar as a target through SetOffsetY; the bar's change event then calls
 * ScrollerChanged, which moves the painted rows. Layout runs the same way: UpdateVerticalScrollBar
 * turns the height of the rows into the bar's range. Tree offsets fall below zero as the rows move
 * up while bar positions rise, so the sign flips at each crossing.
 */
#include "editor/quick_string_tree.h"

#include <algorithm>
#include <cmath>

#include "controls/quick_scroller.h"
#include "runtime/gui_thread.h"
#include "vcl/typinfo.h"
#include "win/input.h"
#include "win/windowing.h"

namespace {

// ScrollTo's flags for the tree: smoothed, with the velocity tracked, then
// released (so elastic ends spring back).
constexpr int kScrollFlags = 1 | 2 | 8;

int RoundedNegation(double Position) { return -static_cast<int>(std::nearbyint(Position)); }

}  // namespace

TQuickStringTree::~TQuickStringTree() {
  ZT_ASSERT_GUI();
  SetLinkedVNumBar(nullptr);
}

void TQuickStringTree::Notification(TComponent* AComponent, TOperation Operation) {
  TVirtualStringTree::Notification(AComponent, Operation);
  // The bar is already being destroyed, so only the pointer is dropped; SetLinkedVNumBar(nullptr)
  // would still write to it.
  if (Operation == TOperation::opRemove && AComponent == FLinkedVNumBar) FLinkedVNumBar = nullptr;
}

void TQuickStringTree::SetLinkedVNumBar(TQuickScroller* Value) {
  ZT_ASSERT_GUI();
  if (Value == FLinkedVNumBar) return;
  if (FLinkedVNumBar) {
    // The handler is cleared only while it is still this tree's own; one bound to the bar later by
    // other code stays.
    if (FLinkedVNumBar->OnChange == TNotifyEvent::Bind<&TQuickStringTree::ScrollerChanged>(this))
      FLinkedVNumBar->OnChange = nullptr;
    FLinkedVNumBar->RemoveFreeNotification(this);
  }
  FLinkedVNumBar = Value;
  if (!Value) return;
  Value->FreeNotification(this);
  Value->OnChange = TNotifyEvent::Bind<&TQuickStringTree::ScrollerChanged>(this);
}

int TQuickStringTree::GetOffsetY() const {
  return FLinkedVNumBar ? RoundedNegation(FLinkedVNumBar->Position()) : TVirtualStringTree::GetOffsetY();
}

void TQuickStringTree::SetOffsetY(int Value) {
  ZT_ASSERT_GUI();
  if (!FLinkedVNumBar) return;
  const double x = -static_cast<double>(Value);
  // Inside an update UpdateVerticalScrollBar leaves the bar's range alone, so the target may lie
  // past the old end. With Max 200 and Value -350 the range becomes 0..350 until the next call
  // outside an update sets the real one.
  if (UpdateCount() > 0 && x > FLinkedVNumBar->Max()) FLinkedVNumBar->SetRange(0, x);
  FLinkedVNumBar->ScrollTo(x, true, kScrollFlags);
}

void TQuickStringTree::ScrollerChanged(TObject* Sender) {
  ZT_ASSERT_GUI();
  if (!FLinkedVNumBar) return;
  // The qualified call reads the painted offset; the virtual one would answer the bar's target.
  // Moving from -40 to -58 reports -18 to OnScroll.
  const int before = TVirtualStringTree::GetOffsetY();
  SetOffsetYAndScroll(RoundedNegation(FLinkedVNumBar->GetVisualPosition()));
  if (TreeOptions().PaintOptions().Contains(toHotTrack) && !GetCaptureControl()) {
    if (std::nearbyint(FLinkedVNumBar->GetVisualPosition()) == std::nearbyint(FLinkedVNumBar->Position())) {
      POINT p{0, 0};
      if (HandleAllocated() && GetCursorPos(&p)) {
        p = ScreenToClient(p);
        const RECT client = ClientRect();
        if (p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom)
          HandleHotTrack(p.x, p.y);
      }
    } else {
      HandleHotTrack(-1000, -1000);
    }
  }
  if (OnScroll) OnScroll(this, 0, TVirtualStringTree::GetOffsetY() - before);
}

void TQuickStringTree::UpdateVerticalScrollBar(bool DoRepaint) {
  ZT_ASSERT_GUI();
  PVirtualNode root = RootNode();
  root->TotalHeight = std::max(root->TotalHeight, DefaultNodeHeight());
  // The header stands in the window's frame, above the client area, so the
  // range is the rows' height alone: taking the header's height off as well
  // would leave the last rows out of reach.
  const int range = root->TotalHeight + BottomSpace() - root->NodeHeight;
  SetRangeY(range);
  if (FLinkedVNumBar && UpdateCount() == 0) FLinkedVNumBar->SetRange(0, std::max(0, range - ClientHeight()));
}

void RegisterQuickStringTree() {
  RegisterClassInfo<TQuickStringTree, TVirtualStringTree>("TQuickStringTree")
      .Property<&TQuickStringTree::SetLinkedVNumBar>("LinkedVNumBar");
}
