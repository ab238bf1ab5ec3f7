// The string tree control: a windowed control of the component library that
// shows a tree of nodes in rows and columns and paints its own window
// through GDI, with the text of each cell asked for by an event.
//
// Invariants:
// - Nodes: the root node is the tree's own and never shown; every node the
//   tree shows hangs below it (AddChild). A node carries NodeDataSize bytes
//   of data of its own (GetNodeData), zeroed when it is made. Nodes are freed
//   with the tree or by Clear only, so a node pointer stays valid until then.
// - Heights: every node is DefaultNodeHeight pixels high. A node's
//   TotalHeight is its own height plus, while it is expanded, its children's
//   TotalHeights; the root's TotalHeight less its own height is the height of
//   everything shown.
// - Coordinates: client coordinates put the first row at y = OffsetY (0 or
//   less: the tree is scrolled down by -OffsetY) and the first column at
//   x = OffsetX. The header lies above the client area (in the window's
//   frame), so client y 0 is the first row's top when nothing is scrolled.
//   Painting and hit testing use the offset the window shows (the drawn
//   offset, FOffsetY); scrolling decisions read GetOffsetY and go through
//   SetOffsetY, which a derived tree may drive from a scroller of its own.
// - Columns: without columns the tree has one column, NoColumn, that
//   reaches as far as its labels do; with columns, the main column (Header.MainColumn) holds
//   the tree's indentation and buttons. Columns lie side by side in the
//   order of their Position.
// - Selection is single: selecting a node deselects the one selected before.
//   The focused node is where keyboard navigation starts.
// - Updates: between BeginUpdate and EndUpdate the tree neither paints nor
//   updates its scroll range; EndUpdate does both once.
// - Text is drawn with GDI's text calls in the tree's font (through the
//   paint canvas that OnPaintText may change), over FreeType.
// - Scaling (ScaleBy) scales the tree's bounds and font only: node height,
//   indentation, margins, the header's height and font and the column
//   widths stay as they are, for the tree's user to set.
//
// What this subset leaves out: multiple selection, check boxes, images,
// node-specific heights, editing, drag and drop, sorting, system scroll bars
// (the platform has none: ScrollBarOptions is kept only), hint windows of its
// own (HintAnimation and hoShowHint are kept only) and incremental search.
// AutoOptions and MiscOptions are kept only (their members concern what is
// left out).
//
// Threads: every member runs on the GUI thread ([gui]).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vcl/canvas.h"
#include "vcl/controls.h"
#include "vcl/forms.h"  // TFormBorderStyle: bsNone, bsSingle

class TVirtualStringTree;
class TVTHeader;

using TColumnIndex = int;
constexpr TColumnIndex NoColumn = -1;

enum TVirtualNodeState : std::uint8_t { vsExpanded, vsSelected };
using TVirtualNodeStates = TEnumSet<TVirtualNodeState>;

// A node. The fields are the tree's to change; read them freely.
struct TVirtualNode {
  std::uint32_t Index = 0;  // position among its siblings
  std::uint32_t ChildCount = 0;
  int NodeHeight = 0;
  TVirtualNodeStates States;
  TVirtualNode* Parent = nullptr;  // the root node for top-level nodes; null for the root
  TVirtualNode* PrevSibling = nullptr;
  TVirtualNode* NextSibling = nullptr;
  TVirtualNode* FirstChild = nullptr;
  TVirtualNode* LastChild = nullptr;
  int TotalHeight = 0;  // see the invariants
  // The node's data follows the node in memory.
};
using PVirtualNode = TVirtualNode*;

// Where a point lies relative to the tree's nodes (GetHitTestInfoAt).
enum THitPosition : std::uint8_t {
  hiAbove,         // above the client area (the header)
  hiBelow,         // below the client area
  hiNowhere,       // inside the client area, on no node (below the last)
  hiOnItem,        // on a node's row
  hiOnItemButton,  // on its expand button
  hiOnItemIndent,  // in its indentation (besides the button)
  hiOnItemLabel,   // on its text (with the text margins)
  hiOnItemLeft,    // in the cell, left of the text
  hiOnItemRight,   // in the row, right of the text
  hiToLeft,        // left of the client area
  hiToRight,       // right of the client area
};
using THitPositions = TEnumSet<THitPosition>;

struct THitInfo {
  PVirtualNode HitNode = nullptr;
  THitPositions HitPositions;
  TColumnIndex HitColumn = NoColumn;
};

enum TVTAutoOption : std::uint8_t { toAutoDropExpand, toAutoTristateTracking };
using TVTAutoOptions = TEnumSet<TVTAutoOption>;
enum TVTMiscOption : std::uint8_t { toAcceptOLEDrop, toInitOnSave };
using TVTMiscOptions = TEnumSet<TVTMiscOption>;
// toHideFocusRect: no dotted frame round the focused node; toHotTrack: the
// node under the mouse is underlined; toShowButtons: expand buttons on nodes
// with children; toShowRoot: top-level nodes are indented one level and get
// buttons too; toShowVertGridLines: a line at each column's right edge.
enum TVTPaintOption : std::uint8_t { toHideFocusRect, toHotTrack, toShowButtons, toShowRoot, toShowVertGridLines };
using TVTPaintOptions = TEnumSet<TVTPaintOption>;
// toFullRowSelect: a click anywhere in a row selects its node, and the
// selection is painted across the row.
enum TVTSelectionOption : std::uint8_t { toFullRowSelect };
using TVTSelectionOptions = TEnumSet<TVTSelectionOption>;

class TStringTreeOptions : public TPersistent {
 public:
  explicit TStringTreeOptions(TVirtualStringTree* Owner) : FOwner(Owner) {}
  TVTAutoOptions AutoOptions() const { return FAuto; }
  TVTMiscOptions MiscOptions() const { return FMisc; }
  TVTPaintOptions PaintOptions() const { return FPaint; }
  TVTSelectionOptions SelectionOptions() const { return FSelection; }
  // [gui] Paint and selection options repaint the tree.
  void SetAutoOptions(TVTAutoOptions Value) { FAuto = Value; }
  void SetMiscOptions(TVTMiscOptions Value) { FMisc = Value; }
  void SetPaintOptions(TVTPaintOptions Value);
  void SetSelectionOptions(TVTSelectionOptions Value);

 private:
  TVirtualStringTree* FOwner;
  TVTAutoOptions FAuto;
  TVTMiscOptions FMisc;
  TVTPaintOptions FPaint{toShowButtons, toShowRoot};
  TVTSelectionOptions FSelection;
};

enum class TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

class TScrollBarOptions : public TPersistent {
 public:
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value) { FScrollBars = Value; }

 private:
  TScrollStyle FScrollBars = TScrollStyle::ssBoth;
};

enum THintAnimationType : std::uint8_t { hatNone, hatFade, hatSlide, hatSystemDefault };

// hoDrag: a column's header can be dragged onto another column's place;
// hoShowHint: columns' hints are shown (kept only); hoVisible: the header is
// shown (without it the tree has no header row).
enum THeaderOption : std::uint8_t { hoDrag, hoShowHint, hoVisible };
using THeaderOptions = TEnumSet<THeaderOption>;
// Flat buttons: the header's face with a line at each column's right edge and
// along its bottom; the others: raised buttons.
enum THeaderStyle : std::uint8_t { hsThickButtons, hsFlatButtons, hsPlates };
// Where a column's glyph would go beside its text (the columns show no
// glyphs: kept only).
enum TVTHeaderColumnLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TVirtualTreeColumn : public TPersistent {
 public:
  TVirtualTreeColumn(TVTHeader* Header, TColumnIndex Index);
  // [gui] Its index among the columns (the order they were added in).
  TColumnIndex Index() const { return FIndex; }
  const UnicodeString& Text() const { return FText; }
  void SetText(const UnicodeString& Value);
  int Width() const { return FWidth; }
  // [gui] Negative widths become 0.
  void SetWidth(int Value);
  // [gui] Its place from the left (0, 1, ...). Setting it asks for a place;
  // columns are ordered by the places asked for (ties by Index), so a
  // definition may give them in any order.
  int Position() const;
  void SetPosition(int Value);
  TVTHeaderColumnLayout Layout() const { return FLayout; }
  void SetLayout(TVTHeaderColumnLayout Value) { FLayout = Value; }
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value) { FSpacing = Value; }
  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& Value) { FHint = Value; }
  // [gui] Its left edge, from the first column's (offsets not applied).
  int Left() const;

 private:
  friend class TVirtualTreeColumns;
  TVTHeader* FHeader;
  TColumnIndex FIndex;
  UnicodeString FText;
  int FWidth = 50;
  int FPlace;  // the place asked for
  TVTHeaderColumnLayout FLayout = blGlyphLeft;
  int FSpacing = 3;
  UnicodeString FHint;
};

class TVirtualTreeColumns {
 public:
  explicit TVirtualTreeColumns(TVTHeader* Header) : FHeader(Header) {}
  // Frees the columns without telling the tree, which may be going.
  ~TVirtualTreeColumns() {
    for (TVirtualTreeColumn* c : FItems) c->Free();
  }
  TVirtualTreeColumns(const TVirtualTreeColumns&) = delete;
  TVirtualTreeColumns& operator=(const TVirtualTreeColumns&) = delete;
  // [gui]
  int Count() const { return static_cast<int>(FItems.size()); }
  TVirtualTreeColumn* Items(TColumnIndex Index) const;  // null outside 0..Count-1
  TVirtualTreeColumn* Add();
  void Clear();
  // [gui] The column indexes from left to right.
  std::vector<TColumnIndex> Order() const;
  // [gui] Moves a column to a place; the columns between move over.
  void MoveTo(TColumnIndex Column, int Place);
  int TotalWidth() const;

 private:
  friend class TVirtualTreeColumn;
  void Changed();
  TVTHeader* FHeader;
  std::vector<TVirtualTreeColumn*> FItems;
};

class TVTHeader : public TPersistent {
 public:
  explicit TVTHeader(TVirtualStringTree* Owner);
  TVirtualStringTree* Treeview() const { return FOwner; }
  TVirtualTreeColumns& Columns() { return FColumns; }
  const TVirtualTreeColumns& Columns() const { return FColumns; }
  TFont& Font() { return FFont; }
  // [gui] The height of the header row when it shows.
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  // [gui] The height the header starts with and a caller may go back to;
  // setting it leaves Height alone.
  int DefaultHeight() const { return FDefaultHeight; }
  void SetDefaultHeight(int Value) { FDefaultHeight = Value < 0 ? 0 : Value; }
  THeaderOptions Options() const { return FOptions; }
  void SetOptions(THeaderOptions Value);
  THeaderStyle Style() const { return FStyle; }
  void SetStyle(THeaderStyle Value);
  // [gui] The column that holds the tree (0 by default; NoColumn without
  // columns).
  TColumnIndex MainColumn() const;
  void SetMainColumn(TColumnIndex Value) { FMainColumn = Value; }
  // [gui] hoVisible is set (the header row shows).
  bool Visible() const { return FOptions.Contains(hoVisible); }

 private:
  friend class TVirtualTreeColumns;
  friend class TVirtualTreeColumn;
  void FontChanged(TObject* Sender);
  TVirtualStringTree* FOwner;
  TVirtualTreeColumns FColumns{this};
  TFont FFont;
  int FHeight = 19;
  int FDefaultHeight = 19;
  THeaderOptions FOptions{hoDrag};
  THeaderStyle FStyle = hsThickButtons;
  TColumnIndex FMainColumn = 0;
};

using TVSTGetTextEvent =
    TEvent<void(TVirtualStringTree* Sender, PVirtualNode Node, TColumnIndex Column, UnicodeString& CellText)>;
// TargetCanvas: the paint DC (Handle) and the font the cell's text is drawn
// in (its Color is the text colour); changes last for that cell.
using TVTPaintText =
    TEvent<void(TVirtualStringTree* Sender, TCanvas& TargetCanvas, PVirtualNode Node, TColumnIndex Column)>;
using TVTScrollEvent = TEvent<void(TVirtualStringTree* Sender, int DeltaX, int DeltaY)>;

class TVirtualStringTree : public TWinControl {
 public:
  VCL_CREATE(TVirtualStringTree)
  // [gui]
  explicit TVirtualStringTree(TComponent* AOwner);
  ~TVirtualStringTree() override;
  void BeforeDestruction() override;

  // --- Nodes

  // [gui] The hidden root node (Parent of every top-level node).
  PVirtualNode RootNode() { return &FRoot; }
  std::uint32_t RootNodeCount() const { return FRoot.ChildCount; }
  // [gui] A new last child of Parent (null: the root), collapsed, its data
  // zeroed.
  PVirtualNode AddChild(PVirtualNode Parent);
  // [gui] Frees every node; selection, focus and offsets go back to none.
  void Clear();
  // [gui] The bytes of data each node carries. Changing it frees the nodes
  // there are (their data would not fit).
  int NodeDataSize() const { return FNodeDataSize; }
  void SetNodeDataSize(int Value);
  // [gui] A node's data; null for the root, a null node or a size of 0.
  void* GetNodeData(PVirtualNode Node) const;
  template <class T>
  T* GetNodeData(PVirtualNode Node) const {
    return sizeof(T) <= static_cast<std::size_t>(FNodeDataSize) ? static_cast<T*>(GetNodeData(Node)) : nullptr;
  }
  // [gui] 0 for top-level nodes.
  unsigned GetNodeLevel(PVirtualNode Node) const;
  bool HasChildren(PVirtualNode Node) const { return Node && Node->ChildCount > 0; }

  // [gui] Every node in tree order (parents before their children); null
  // after the last.
  PVirtualNode GetFirst() const { return FRoot.FirstChild; }
  PVirtualNode GetNext(PVirtualNode Node) const;
  // [gui] The nodes that show (all their parents expanded), in order.
  PVirtualNode GetFirstVisible() const { return FRoot.FirstChild; }
  PVirtualNode GetNextVisible(PVirtualNode Node) const;
  PVirtualNode GetPreviousVisible(PVirtualNode Node) const;
  PVirtualNode GetLastVisible() const;
  bool IsVisible(PVirtualNode Node) const;

  // [gui] Expanding or collapsing changes what shows; collapsing a node
  // whose child has the focus moves the focus to it.
  bool Expanded(PVirtualNode Node) const { return Node && Node->States.Contains(vsExpanded); }
  void SetExpanded(PVirtualNode Node, bool Value);
  void ToggleNode(PVirtualNode Node) { SetExpanded(Node, !Expanded(Node)); }

  // [gui] Selection (single) and focus.
  bool Selected(PVirtualNode Node) const { return Node && Node->States.Contains(vsSelected); }
  void SetSelected(PVirtualNode Node, bool Value);
  PVirtualNode GetFirstSelected() const { return FSelected; }
  std::uint32_t SelectedCount() const { return FSelected ? 1 : 0; }
  void ClearSelection();
  PVirtualNode FocusedNode() const { return FFocusedNode; }
  void SetFocusedNode(PVirtualNode Node);

  // [gui] The node under the mouse while toHotTrack is on. HandleHotTrack
  // makes the node at a client point the hot one (a point outside the client
  // area, such as (-1000, -1000), makes none hot).
  PVirtualNode HotNode() const { return FHotNode; }
  void HandleHotTrack(int X, int Y);

  // --- Geometry and scrolling

  // [gui] A node's rectangle in client coordinates: its row (Column
  // NoColumn), its cell in a column, or with TextOnly the text with its
  // margins. Empty for a node that does not show.
  RECT GetDisplayRect(PVirtualNode Node, TColumnIndex Column, bool TextOnly);
  // [gui] What lies at a point: client coordinates when Relative, else
  // coordinates in the tree's whole area (before scrolling).
  void GetHitTestInfoAt(int X, int Y, bool Relative, THitInfo& HitInfo);
  // [gui] The node whose row is at a client point, or null.
  PVirtualNode GetNodeAt(int X, int Y);
  // [gui] Makes a node show: its collapsed parents are expanded and the tree
  // scrolls (through SetOffsetY) so that its row is inside the client area,
  // centred with Center, else at the nearer edge; with Horizontally its
  // text too. True when the tree scrolled.
  bool ScrollIntoView(PVirtualNode Node, bool Center, bool Horizontally = false);
  // [gui] The vertical offset as GetOffsetY gives it, and its setter: the
  // tree's own clamps to the scroll range and scrolls the window, then
  // OnScroll runs.
  int OffsetY() const { return GetOffsetY(); }
  virtual void SetOffsetY(int Value);
  int OffsetX() const { return FOffsetX; }
  void SetOffsetX(int Value);
  // [gui] Puts the drawn vertical offset at Value and scrolls the client
  // area by the difference; false (and nothing done) when it is there
  // already. No clamping, no OnScroll.
  bool SetOffsetYAndScroll(int Value);
  // [gui] The height and width of everything shown (the scroll ranges).
  int RangeY() const { return FRangeY; }
  int RangeX();
  // [gui] Space below the last node that scrolling can reach.
  int BottomSpace() const { return FBottomSpace; }
  void SetBottomSpace(int Value);

  // [gui] Between BeginUpdate and the matching EndUpdate the tree neither
  // paints nor updates its range; the last EndUpdate does.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // [gui] Repaints a node's row.
  void InvalidateNode(PVirtualNode Node);
  // [gui] Repaints the header row (the window's frame).
  void InvalidateHeader();

  // --- Properties

  // [gui] Setting a height re-sets every node's height.
  int DefaultNodeHeight() const { return FDefaultNodeHeight; }
  void SetDefaultNodeHeight(int Value);
  // [gui] The width of one indentation level.
  int Indent() const { return FIndent; }
  void SetIndent(int Value);
  // [gui] The space between a cell's left edge (after the indentation) and
  // the node's label; may be negative.
  int Margin() const { return FMargin; }
  void SetMargin(int Value);
  // [gui] The space on each side of a node's text inside its label.
  int TextMargin() const { return FTextMargin; }
  void SetTextMargin(int Value);
  // [gui] bsSingle: a one-pixel border round the window; bsNone: none.
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  THintAnimationType HintAnimation() const { return FHintAnimation; }
  void SetHintAnimation(THintAnimationType Value) { FHintAnimation = Value; }
  TVTHeader& Header() { return *FHeader; }
  TStringTreeOptions& TreeOptions() { return *FOptions; }
  TScrollBarOptions& ScrollBarOptions() { return FScrollBarOptions; }

  // [gui] Asked for each cell's text as it is painted or measured.
  TVSTGetTextEvent OnGetText;
  // [gui] Runs before a cell's text is drawn, with the canvas's font set to
  // the tree's (in the selection's text colour for a selected node while the
  // tree has the focus); it may change the font for that cell.
  TVTPaintText OnPaintText;
  // [gui] Runs after the tree's own SetOffsetY scrolled (DeltaY: the change
  // of the drawn offset).
  TVTScrollEvent OnScroll;

  // [gui] The header changed in a way that changes the layout or the frame
  // (the header calls this).
  void HeaderChanged(bool FrameChanged);
  // [gui] Something that changes what the tree shows (the options call it).
  void OptionsChanged() { Invalidate(); }

  RECT ClientRect() const override;
  void WndProc(TMessage& Message) override;

 protected:
  // [gui] The vertical offset scrolling decisions start from: the drawn one.
  virtual int GetOffsetY() const { return FOffsetY; }
  // [gui] Sets the vertical range (RangeY) from the heights and clamps the
  // offset into it (outside updates). A derived tree may drive a scroller of
  // its own from it instead.
  virtual void UpdateVerticalScrollBar(bool DoRepaint);
  // [gui] The width the tree's content reaches when it has no columns (the
  // widest label's right edge); the horizontal range.
  virtual int GetMaxRightExtend();
  // [gui] For UpdateVerticalScrollBar overrides.
  void SetRangeY(int Value) { FRangeY = Value; }

  DWORD WindowStyle() const override;
  void PaintWindow(HDC DC) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) override;
  void BoundsChanged(bool SizeChanged) override;

 private:
  static PVirtualNode NewNode(int DataSize);
  static void FreeNode(PVirtualNode Node);
  void FreeChildren(PVirtualNode Node);
  // Adds Delta to a node's TotalHeight and to its shown parents'.
  void AdjustTotalHeight(PVirtualNode Node, int Delta);
  // The row's top in the whole area (before scrolling).
  int NodeTop(PVirtualNode Node) const;
  // The shown node whose row holds an absolute y, or null; Top: its top.
  PVirtualNode NodeAtY(int Y, int* Top = nullptr) const;
  void StructureChanged();
  // The indentation levels in front of a node's label in the main column.
  int IndentLevels(PVirtualNode Node) const;
  bool ShowsButton(PVirtualNode Node) const;
  // The cells of a row from left to right: column and its left and right
  // edge in client coordinates.
  struct Cell {
    TColumnIndex Column;
    int Left, Right;
  };
  std::vector<Cell> Cells();
  bool IsMainColumn(TColumnIndex Column) const;
  UnicodeString CellText(PVirtualNode Node, TColumnIndex Column);
  // The x where a node's label starts in a cell (client coordinates).
  int LabelLeft(PVirtualNode Node, const Cell& C) const;
  // The width of a node's label in a column in the tree's font: its text
  // and the text margins on both sides.
  int LabelWidth(PVirtualNode Node, TColumnIndex Column);
  int TextWidth(const UnicodeString& Text, const TFont& Font);
  HFONT FontHandle(const TFont& Font);
  void PaintNode(HDC DC, PVirtualNode Node, int Top, const std::vector<Cell>& Cells);
  void PaintHeader(HDC WindowDC);
  void PaintFrame();
  // The header row's rectangle in window coordinates (empty when hidden).
  RECT HeaderRect() const;
  TColumnIndex ColumnAtX(int X);
  // Moves the focus (and the selection) to a node from the keyboard or the
  // mouse and shows it.
  void FocusAndSelect(PVirtualNode Node);

  TVirtualNode FRoot;
  int FNodeDataSize = 0;
  int FDefaultNodeHeight = 18;
  int FIndent = 18;
  int FMargin = 4;
  int FTextMargin = 4;
  int FBottomSpace = 0;
  TFormBorderStyle FBorderStyle = bsSingle;
  THintAnimationType FHintAnimation = hatSystemDefault;
  std::unique_ptr<TVTHeader> FHeader;
  std::unique_ptr<TStringTreeOptions> FOptions;
  TScrollBarOptions FScrollBarOptions;
  TCanvas FCanvas;  // bound to the paint DC while a row paints

  int FOffsetX = 0;
  int FOffsetY = 0;
  int FRangeY = 0;
  int FUpdateCount = 0;
  PVirtualNode FSelected = nullptr;
  PVirtualNode FFocusedNode = nullptr;
  PVirtualNode FHotNode = nullptr;

  // The fonts made for TFont descriptions, and a DC to measure text in.
  std::unordered_map<std::u16string, HFONT> FFonts;
  HDC FMeasureDC = nullptr;

  // A press on a header column and whether it became a drag.
  TColumnIndex FHeaderPress = NoColumn;
  int FHeaderPressX = 0;
  bool FHeaderDragging = false;
};

// [gui] Registers the tree's classes, enumerations and published
// properties with the property registry (and the component library's own
// classes, which they build on).
void RegisterVirtualTreeClasses();
