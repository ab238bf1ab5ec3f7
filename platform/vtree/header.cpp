// The string tree's header and columns, and its option sets.
#include <algorithm>
#include <numeric>

#include "vtree/virtual_tree.h"
#include "win/paint.h"
#include "win/windowing.h"

// ---------------------------------------------------------------------------
// Columns

TVirtualTreeColumn::TVirtualTreeColumn(TVTHeader* Header, TColumnIndex Index)
    : FHeader(Header), FIndex(Index), FPlace(Index) {}

void TVirtualTreeColumn::SetText(const UnicodeString& Value) {
  if (Value == FText) return;
  FText = Value;
  FHeader->Treeview()->InvalidateHeader();
}

// Negative widths are stored as 0, so -5 and 0 are the same value and a repeat of either returns
// early.
void TVirtualTreeColumn::SetWidth(int Value) {
  Value = std::max(Value, 0);
  if (Value == FWidth) return;
  FWidth = Value;
  FHeader->Columns().Changed();
}

// The rank in display order, which can differ from FPlace because places may repeat or leave gaps.
int TVirtualTreeColumn::Position() const {
  const auto order = FHeader->Columns().Order();
  return static_cast<int>(std::find(order.begin(), order.end(), FIndex) - order.begin());
}

void TVirtualTreeColumn::SetPosition(int Value) {
  if (Value == FPlace) return;
  FPlace = Value;
  FHeader->Columns().Changed();
}

// Adds up the widths of the columns shown before this one: with widths 50, 80 and 30 in index
// order, the third starts at 130. The scroll offset is not part of the sum.
int TVirtualTreeColumn::Left() const {
  int left = 0;
  for (TColumnIndex c : FHeader->Columns().Order()) {
    if (c == FIndex) break;
    left += FHeader->Columns().Items(c)->Width();
  }
  return left;
}

TVirtualTreeColumn* TVirtualTreeColumns::Items(TColumnIndex Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<std::size_t>(Index)] : nullptr;
}

// The new column's index equals its slot in FItems, which Items() and Order() rely on. Its place
// starts as the same number.
TVirtualTreeColumn* TVirtualTreeColumns::Add() {
  auto* c = TObject::Make<TVirtualTreeColumn>(FHeader, Count());
  FItems.push_back(c);
  Changed();
  return c;
}

void TVirtualTreeColumns::Clear() {
  if (FItems.empty()) return;
  for (TVirtualTreeColumn* c : FItems) c->Free();
  // The list is emptied before Changed() so that nothing reached from there can meet a freed
  // column.
  FItems.clear();
  Changed();
}

// Sorts the indexes by place. The sort is stable and starts from index order, so columns with
// equal places keep that order: places 2, 0, 0 give 1, 2, 0.
std::vector<TColumnIndex> TVirtualTreeColumns::Order() const {
  std::vector<TColumnIndex> order(FItems.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [this](TColumnIndex a, TColumnIndex b) {
    return FItems[static_cast<std::size_t>(a)]->FPlace < FItems[static_cast<std::size_t>(b)]->FPlace;
  });
  return order;
}

// Takes the column out of the order and puts it back at Place, counted without it. For order 0, 1,
// 2, moving column 0 to place 2 gives 1, 2, 0. All places are then renumbered from 0, which
// removes ties and gaps.
void TVirtualTreeColumns::MoveTo(TColumnIndex Column, int Place) {
  if (!Items(Column)) return;
  std::vector<TColumnIndex> order = Order();
  order.erase(std::find(order.begin(), order.end(), Column));
  Place = std::clamp(Place, 0, static_cast<int>(order.size()));
  order.insert(order.begin() + Place, Column);
  for (std::size_t i = 0; i < order.size(); ++i)
    FItems[static_cast<std::size_t>(order[i])]->FPlace = static_cast<int>(i);
  Changed();
}

int TVirtualTreeColumns::TotalWidth() const {
  int w = 0;
  for (const TVirtualTreeColumn* c : FItems) w += c->Width();
  return w;
}

void TVirtualTreeColumns::Changed() {
  if (TVirtualStringTree* t = FHeader->Treeview()) t->HeaderChanged(false);
}

// ---------------------------------------------------------------------------
// Header

TVTHeader::TVTHeader(TVirtualStringTree* Owner) : FOwner(Owner) {
  FFont.OnChange = TNotifyEvent::Bind<&TVTHeader::FontChanged>(this);
}

void TVTHeader::FontChanged(TObject*) { FOwner->InvalidateHeader(); }

void TVTHeader::SetHeight(int Value) {
  Value = std::max(Value, 0);
  if (Value == FHeight) return;
  FHeight = Value;
  FOwner->HeaderChanged(true);
}

void TVTHeader::SetOptions(THeaderOptions Value) {
  if (Value == FOptions) return;
  // Only showing or hiding the header alters the client area; other options need just a repaint.
  const bool frame = Value.Contains(hoVisible) != FOptions.Contains(hoVisible);
  FOptions = Value;
  FOwner->HeaderChanged(frame);
}

void TVTHeader::SetStyle(THeaderStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  FOwner->InvalidateHeader();
}

// Clamps on reading and leaves FMainColumn as it was: a stored 5 with three columns gives 2, and
// gives 5 again once six exist.
TColumnIndex TVTHeader::MainColumn() const {
  if (FColumns.Count() == 0) return NoColumn;
  return std::clamp(FMainColumn, 0, FColumns.Count() - 1);
}

void TStringTreeOptions::SetPaintOptions(TVTPaintOptions Value) {
  if (Value == FPaint) return;
  FPaint = Value;
  FOwner->OptionsChanged();
}

void TStringTreeOptions::SetSelectionOptions(TVTSelectionOptions Value) {
  if (Value == FSelection) return;
  FSelection = Value;
  FOwner->OptionsChanged();
}

// ---------------------------------------------------------------------------
// The tree's side: the header row in the window's frame.

void TVirtualStringTree::HeaderChanged(bool FrameChanged) {
  if (FrameChanged && HandleAllocated()) {
    // The frame (and with it the client area) is measured again.
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // Must follow SetWindowPos, whose SWP_FRAMECHANGED sends WM_NCCALCSIZE, so that the new client
    // size is already in force.
    StructureChanged();
  }
  InvalidateHeader();
  Invalidate();
}

void TVirtualStringTree::InvalidateHeader() {
  // The header lies in the non-client area, which RedrawWindow repaints only with RDW_FRAME.
  // Nothing is requested while FUpdateCount is above 0.
  if (HandleAllocated() && FUpdateCount == 0) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// In window coordinates, inside the border. The max and min calls keep the rectangle from turning
// inside out when the window is smaller than its borders or the header.
RECT TVirtualStringTree::HeaderRect() const {
  if (!FHeader->Visible()) return RECT{0, 0, 0, 0};
  const int border = FBorderStyle == bsSingle ? GetSystemMetrics(SM_CXBORDER) : 0;
  return RECT{border, border, std::max(border, Width() - border),
              std::min(border + FHeader->Height(), std::max(border, Height() - border))};
}

RECT TVirtualStringTree::ClientRect() const {
  RECT r = TWinControl::ClientRect();
  // Before the window exists, the header's row is taken off as the frame
  // will take it.
  if (!HandleAllocated() && FHeader->Visible()) r.bottom = std::max<LONG>(0, r.bottom - FHeader->Height());
  return r;
}

// Cells are half-open, so an X on the edge between two columns belongs to the right-hand one.
TColumnIndex TVirtualStringTree::ColumnAtX(int X) {
  for (const Cell& c : Cells())
    if (X >= c.Left && X < c.Right) return c.Column;
  return NoColumn;
}
