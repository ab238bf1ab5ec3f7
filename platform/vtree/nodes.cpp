// The string tree's nodes, their heights, expansion, selection and focus,
// updates, offsets and scrolling.
#include <algorithm>
#include <cstring>
#include <new>

#include "vtree/virtual_tree.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/windowing.h"

// Builds and walks a linked tree of nodes under a hidden root, FRoot, and caches heights so that
// positions and the scroll range can be summed without descending into every subtree. An expanded
// node's TotalHeight is its NodeHeight plus its children's totals; a collapsed node's is its
// NodeHeight alone. Adding, clearing and expanding end in StructureChanged, which recomputes
// FRangeY, pulls the offset back into range and repaints, or leaves that to the last EndUpdate.
// Offsets are zero or negative: a row appears at NodeTop plus FOffsetY.
TVirtualStringTree::TVirtualStringTree(TComponent* AOwner)
    : TWinControl(AOwner), FHeader(std::make_unique<TVTHeader>(this)),
      FOptions(std::make_unique<TStringTreeOptions>(this)) {
  FRoot.NodeHeight = FDefaultNodeHeight;
  FRoot.TotalHeight = FDefaultNodeHeight;
  // The root has to count as expanded, or AdjustTotalHeight would stop below it and the scroll
  // range would never grow.
  FRoot.States.Include(vsExpanded);
  SetColor(clWindow);
  SetTabStop(true);
  ControlStyle().Include(csOpaque);
  SetBounds(0, 0, 200, 100);
}

TVirtualStringTree::~TVirtualStringTree() {
  FreeChildren(&FRoot);
  // The DC goes before the fonts: TextWidth leaves its last font selected there, and GDI does not
  // delete a font that is still selected into a DC.
  if (FMeasureDC) DeleteDC(FMeasureDC);
  for (auto& [key, font] : FFonts) DeleteObject(font);
}

void TVirtualStringTree::BeforeDestruction() {
  // No event reaches an owner that is going away with the tree while its
  // window goes.
  OnGetText = nullptr;
  OnPaintText = nullptr;
  OnScroll = nullptr;
  TWinControl::BeforeDestruction();
}

// ---------------------------------------------------------------------------
// Nodes

PVirtualNode TVirtualStringTree::NewNode(int DataSize) {
  // Node and user data share one block, the data right behind the node, all zeroed first. A
  // negative size counts as 0.
  const std::size_t bytes = sizeof(TVirtualNode) + static_cast<std::size_t>(std::max(DataSize, 0));
  void* memory = ::operator new(bytes);
  std::memset(memory, 0, bytes);
  return new (memory) TVirtualNode;
}

// Undoes NewNode's placement construction by hand. The data bytes behind the node are released
// with it, without a destructor of their own being run.
void TVirtualStringTree::FreeNode(PVirtualNode Node) {
  Node->~TVirtualNode();
  ::operator delete(Node);
}

void TVirtualStringTree::FreeChildren(PVirtualNode Node) {
  for (PVirtualNode c = Node->FirstChild; c;) {
    // The sibling link is read before the node that holds it is freed. Heights are left alone, so
    // a caller that keeps the parent has to reset its TotalHeight, as Clear does.
    PVirtualNode next = c->NextSibling;
    FreeChildren(c);
    FreeNode(c);
    c = next;
  }
  Node->FirstChild = Node->LastChild = nullptr;
  Node->ChildCount = 0;
}

PVirtualNode TVirtualStringTree::AddChild(PVirtualNode Parent) {
  if (!Parent) Parent = &FRoot;
  PVirtualNode n = NewNode(FNodeDataSize);
  n->Parent = Parent;
  n->Index = Parent->ChildCount++;
  n->PrevSibling = Parent->LastChild;
  if (Parent->LastChild)
    Parent->LastChild->NextSibling = n;
  else
    Parent->FirstChild = n;
  Parent->LastChild = n;
  n->NodeHeight = FDefaultNodeHeight;
  // Starting from 0 lets the one call below set the node's own total and raise its shown ancestors
  // too. Under a collapsed parent only the node itself changes; SetExpanded adds it in later.
  n->TotalHeight = 0;
  AdjustTotalHeight(n, FDefaultNodeHeight);
  // The parent's button appears with its first child.
  if (Parent != &FRoot && Parent->ChildCount == 1 && IsVisible(Parent)) InvalidateNode(Parent);
  StructureChanged();
  return n;
}

void TVirtualStringTree::Clear() {
  FreeChildren(&FRoot);
  FRoot.TotalHeight = FRoot.NodeHeight;
  // These three point into the nodes just freed, so they must be reset before anything repaints.
  FSelected = FFocusedNode = FHotNode = nullptr;
  FOffsetX = 0;
  FOffsetY = 0;
  StructureChanged();
}

void TVirtualStringTree::SetNodeDataSize(int Value) {
  Value = std::max(Value, 0);
  if (Value == FNodeDataSize) return;
  // Existing nodes were allocated with the old data size and cannot grow in place, so a real
  // change of size empties the tree.
  if (FRoot.ChildCount > 0) Clear();
  FNodeDataSize = Value;
}

void* TVirtualStringTree::GetNodeData(PVirtualNode Node) const {
  // The root is a member of the tree, not a NewNode block, so there is no data behind it to hand
  // out.
  if (!Node || Node == &FRoot || FNodeDataSize <= 0) return nullptr;
  return reinterpret_cast<char*>(Node) + sizeof(TVirtualNode);
}

unsigned TVirtualStringTree::GetNodeLevel(PVirtualNode Node) const {
  unsigned level = 0;
  for (PVirtualNode p = Node ? Node->Parent : nullptr; p && p != &FRoot; p = p->Parent) ++level;
  return level;
}

// Walks parent first, then children, whether expanded or not. After a last sibling it climbs until
// some ancestor has a next one, and returns null at the root.
PVirtualNode TVirtualStringTree::GetNext(PVirtualNode Node) const {
  if (!Node) return nullptr;
  if (Node->FirstChild) return Node->FirstChild;
  for (PVirtualNode n = Node; n && n != &FRoot; n = n->Parent)
    if (n->NextSibling) return n->NextSibling;
  return nullptr;
}

// Like GetNext, but skips the children of collapsed nodes. It expects a Node that is itself
// visible, since the ancestors are not checked.
PVirtualNode TVirtualStringTree::GetNextVisible(PVirtualNode Node) const {
  if (!Node) return nullptr;
  if (Node->FirstChild && Expanded(Node)) return Node->FirstChild;
  for (PVirtualNode n = Node; n && n != &FRoot; n = n->Parent)
    if (n->NextSibling) return n->NextSibling;
  return nullptr;
}

// The row above is the previous sibling's deepest shown last descendant, or else the parent. The
// root is never returned as a parent.
PVirtualNode TVirtualStringTree::GetPreviousVisible(PVirtualNode Node) const {
  if (!Node) return nullptr;
  if (!Node->PrevSibling) return Node->Parent == &FRoot ? nullptr : Node->Parent;
  PVirtualNode n = Node->PrevSibling;
  while (n->LastChild && Expanded(n)) n = n->LastChild;
  return n;
}

PVirtualNode TVirtualStringTree::GetLastVisible() const {
  PVirtualNode n = FRoot.LastChild;
  while (n && n->LastChild && Expanded(n)) n = n->LastChild;
  return n;
}

// Only the ancestors' expansion counts: a node scrolled out of the window is still visible here.
bool TVirtualStringTree::IsVisible(PVirtualNode Node) const {
  if (!Node || Node == &FRoot) return false;
  for (PVirtualNode p = Node->Parent; p && p != &FRoot; p = p->Parent)
    if (!Expanded(p)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Heights

void TVirtualStringTree::AdjustTotalHeight(PVirtualNode Node, int Delta) {
  if (Delta == 0) return;
  Node->TotalHeight += Delta;
  // Stops at the first collapsed parent, whose total leaves its children out.
  for (PVirtualNode n = Node; n->Parent && Expanded(n->Parent); n = n->Parent) n->Parent->TotalHeight += Delta;
}

// Adds the totals of all earlier siblings and the parent's own row at each level. With rows of 18,
// the first child of the second top node, after a collapsed first one, is at 18 + 18 = 36.
int TVirtualStringTree::NodeTop(PVirtualNode Node) const {
  int top = 0;
  for (PVirtualNode n = Node; n && n != &FRoot; n = n->Parent) {
    for (PVirtualNode s = n->PrevSibling; s; s = s->PrevSibling) top += s->TotalHeight;
    if (n->Parent && n->Parent != &FRoot) top += n->Parent->NodeHeight;
  }
  return top;
}

PVirtualNode TVirtualStringTree::NodeAtY(int Y, int* Top) const {
  if (Y < 0) return nullptr;
  int top = 0;
  PVirtualNode n = FRoot.FirstChild;
  while (n) {
    // Skips a whole subtree in one step. A collapsed node's total equals its own height, so the
    // descent below is reached only inside an expanded node.
    if (Y >= top + n->TotalHeight) {
      top += n->TotalHeight;
      n = n->NextSibling;
      continue;
    }
    if (Y < top + n->NodeHeight) {
      if (Top) *Top = top;
      return n;
    }
    top += n->NodeHeight;
    n = n->FirstChild;  // inside its shown children
  }
  return nullptr;
}

void TVirtualStringTree::SetDefaultNodeHeight(int Value) {
  Value = std::max(Value, 1);
  if (Value == FDefaultNodeHeight) return;
  FDefaultNodeHeight = Value;
  FRoot.NodeHeight = Value;
  // Every node has the default height: set them all and add up again.
  struct Local {
    static int Reset(PVirtualNode N, int H) {
      int children = 0;
      for (PVirtualNode c = N->FirstChild; c; c = c->NextSibling) children += Reset(c, H);
      N->NodeHeight = H;
      // Children are reset even under a collapsed node, so their totals are right when it is
      // expanded later; only the sum is left out.
      N->TotalHeight = H + (N->States.Contains(vsExpanded) ? children : 0);
      return N->TotalHeight;
    }
  };
  Local::Reset(&FRoot, Value);
  StructureChanged();
}

void TVirtualStringTree::SetBottomSpace(int Value) {
  Value = std::max(Value, 0);
  if (Value == FBottomSpace) return;
  FBottomSpace = Value;
  StructureChanged();
}

// ---------------------------------------------------------------------------
// Expansion, selection, focus

void TVirtualStringTree::SetExpanded(PVirtualNode Node, bool Value) {
  if (!Node || Node == &FRoot || Expanded(Node) == Value) return;
  int children = 0;
  for (PVirtualNode c = Node->FirstChild; c; c = c->NextSibling) children += c->TotalHeight;
  // The node's own total changes; its parents' follow when they show it.
  AdjustTotalHeight(Node, Value ? children : -children);
  if (Value) {
    Node->States.Include(vsExpanded);
  } else {
    Node->States.Exclude(vsExpanded);
    // The focus may not stay on a row that is now hidden, so it moves up to the collapsed node.
    // The selection is left where it is.
    for (PVirtualNode f = FFocusedNode ? FFocusedNode->Parent : nullptr; f; f = f->Parent)
      if (f == Node) {
        SetFocusedNode(Node);
        break;
      }
    if (FHotNode && !IsVisible(FHotNode)) FHotNode = nullptr;
  }
  StructureChanged();
}

void TVirtualStringTree::SetSelected(PVirtualNode Node, bool Value) {
  if (!Node || Node == &FRoot || Selected(Node) == Value) return;
  if (Value) {
    // At most one node is selected. FSelected and the node's vsSelected flag have to change
    // together.
    if (FSelected) ClearSelection();
    Node->States.Include(vsSelected);
    FSelected = Node;
  } else {
    Node->States.Exclude(vsSelected);
    if (FSelected == Node) FSelected = nullptr;
  }
  InvalidateNode(Node);
}

void TVirtualStringTree::ClearSelection() {
  if (!FSelected) return;
  PVirtualNode n = FSelected;
  n->States.Exclude(vsSelected);
  FSelected = nullptr;
  InvalidateNode(n);
}

void TVirtualStringTree::SetFocusedNode(PVirtualNode Node) {
  if (Node == &FRoot) Node = nullptr;
  if (Node == FFocusedNode) return;
  PVirtualNode old = FFocusedNode;
  FFocusedNode = Node;
  // InvalidateNode ignores null, so losing or first gaining the focus needs no test here.
  InvalidateNode(old);
  InvalidateNode(Node);
}

void TVirtualStringTree::FocusAndSelect(PVirtualNode Node) {
  if (!Node) return;
  SetFocusedNode(Node);
  SetSelected(Node, true);
  ScrollIntoView(Node, false);
}

// ---------------------------------------------------------------------------
// Updates and ranges

void TVirtualStringTree::BeginUpdate() { ++FUpdateCount; }

void TVirtualStringTree::EndUpdate() {
  // A surplus EndUpdate is ignored; of nested ones only the outermost goes on to refresh.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  StructureChanged();
}

void TVirtualStringTree::StructureChanged() {
  if (FUpdateCount > 0) return;  // the last EndUpdate does it
  UpdateVerticalScrollBar(true);
  Invalidate();
}

void TVirtualStringTree::UpdateVerticalScrollBar(bool DoRepaint) {
  // The root's own height is taken off because it has no row. The range is stored even during an
  // update, which SetOffsetY relies on.
  FRangeY = FRoot.TotalHeight - FRoot.NodeHeight + FBottomSpace;
  if (FUpdateCount > 0) return;
  // The lowest offset puts the end of the range at the bottom of the window: a height of 100 and a
  // range of 250 give -150. A range that fits gives 0.
  const int low = std::min(0, ClientHeight() - FRangeY);
  const int y = GetOffsetY();
  if (y < low || y > 0) SetOffsetY(std::clamp(y, low, 0));
  (void)DoRepaint;  // the tree repaints what scrolls; no scroll bar of its own to redraw
}

int TVirtualStringTree::RangeX() {
  return FHeader->Columns().Count() > 0 ? FHeader->Columns().TotalWidth() : GetMaxRightExtend();
}

int TVirtualStringTree::GetMaxRightExtend() {
  int widest = 0;
  // A cell starting at 0 keeps the measured width independent of the current FOffsetX. Each shown
  // label is measured, so the cost grows with the number of visible nodes.
  const Cell whole{NoColumn, 0, 0};
  for (PVirtualNode n = GetFirstVisible(); n; n = GetNextVisible(n)) {
    const int left = LabelLeft(n, whole);
    widest = std::max(widest, left + LabelWidth(n, NoColumn));
  }
  return widest;
}

// ---------------------------------------------------------------------------
// Offsets and scrolling

void TVirtualStringTree::SetOffsetY(int Value) {
  if (FUpdateCount > 0) UpdateVerticalScrollBar(false);  // the range is not kept up during updates
  const int low = std::min(0, ClientHeight() - FRangeY);
  Value = std::clamp(Value, low, 0);
  const int before = FOffsetY;
  if (!SetOffsetYAndScroll(Value)) return;
  // The rows have moved under a pointer that stood still, so the hot node is looked up again.
  if (TreeOptions().PaintOptions().Contains(toHotTrack) && HandleAllocated()) {
    POINT p{};
    GetCursorPos(&p);
    p = ScreenToClient(p);
    HandleHotTrack(p.x, p.y);
  }
  if (OnScroll) OnScroll(this, 0, FOffsetY - before);
}

bool TVirtualStringTree::SetOffsetYAndScroll(int Value) {
  if (Value == FOffsetY) return false;
  const int dy = Value - FOffsetY;
  FOffsetY = Value;
  // Existing pixels are moved and only the uncovered strip is invalidated. During an update just
  // the offset is stored, and EndUpdate repaints.
  if (HandleAllocated() && FUpdateCount == 0)
    ScrollWindowEx(Handle(), 0, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
  return true;
}

void TVirtualStringTree::SetOffsetX(int Value) {
  Value = std::clamp(Value, std::min(0, ClientWidth() - RangeX()), 0);
  if (Value == FOffsetX) return;
  const int dx = Value - FOffsetX;
  FOffsetX = Value;
  if (HandleAllocated() && FUpdateCount == 0)
    ScrollWindowEx(Handle(), dx, 0, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
  // The header lies in the window's frame, which ScrollWindowEx does not move, so it is repainted
  // separately.
  InvalidateHeader();
  if (OnScroll) OnScroll(this, dx, 0);
}

bool TVirtualStringTree::ScrollIntoView(PVirtualNode Node, bool Center, bool Horizontally) {
  if (!Node || Node == &FRoot) return false;
  // The ancestors are opened before NodeTop is asked, since it counts rows as if the node were
  // shown. They stay open even when the result is false.
  for (PVirtualNode p = Node->Parent; p && p != &FRoot; p = p->Parent) SetExpanded(p, true);
  bool scrolled = false;
  const int top = NodeTop(Node), height = Node->NodeHeight, view = ClientHeight();
  const int y = GetOffsetY();
  int want = y;
  if (Center)
    want = view / 2 - (top + height / 2);
  else if (top + y < 0)
    want = -top;
  else if (top + height + y > view)
    want = view - (top + height);
  if (want != y) {
    // SetOffsetY clamps the wish, so the offset is read back to learn whether anything moved.
    // Centring a 20 high row at 200 in a view of 100 asks for 50 - 210 = -160.
    SetOffsetY(want);
    scrolled = GetOffsetY() != y;
  }
  if (Horizontally) {
    const RECT r = GetDisplayRect(Node, FHeader->MainColumn(), true);
    const int x = FOffsetX;
    // A left edge at -30 raises the offset by 30. On the right, the shift is limited to r.left, so
    // a label wider than the window keeps its start in view.
    if (r.left < 0)
      SetOffsetX(FOffsetX - r.left);
    else if (r.right > ClientWidth())
      SetOffsetX(FOffsetX - std::min<int>(r.left, r.right - ClientWidth()));
    scrolled |= FOffsetX != x;
  }
  return scrolled;
}

// ---------------------------------------------------------------------------
// Properties

void TVirtualStringTree::SetIndent(int Value) {
  if (Value == FIndent) return;
  FIndent = std::max(Value, 0);
  Invalidate();
}

void TVirtualStringTree::SetMargin(int Value) {
  if (Value == FMargin) return;
  FMargin = Value;
  Invalidate();
}

void TVirtualStringTree::SetTextMargin(int Value) {
  if (Value == FTextMargin) return;
  FTextMargin = std::max(Value, 0);
  Invalidate();
}

void TVirtualStringTree::SetBorderStyle(TFormBorderStyle Value) {
  Value = Value == bsNone ? bsNone : bsSingle;
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  if (HandleAllocated()) {
    // WindowStyle reads FBorderStyle, so the field has to be set before this call.
    SetWindowLongPtrW(Handle(), GWL_STYLE, static_cast<LONG_PTR>(WindowStyle()));
    HeaderChanged(true);
  }
}

DWORD TVirtualStringTree::WindowStyle() const {
  return TWinControl::WindowStyle() | (FBorderStyle == bsSingle ? WS_BORDER : 0);
}

void TVirtualStringTree::BoundsChanged(bool SizeChanged) {
  TWinControl::BoundsChanged(SizeChanged);
  // A taller window raises the lowest offset: with a range of 250, growing from 100 to 180 pulls
  // an offset of -150 up to -70.
  if (SizeChanged) StructureChanged();
}
