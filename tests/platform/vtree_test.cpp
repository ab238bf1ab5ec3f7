// The string tree control: nodes and their heights, expansion, selection
// and focus, updates, scrolling through the offset virtuals, hit testing,
// mouse and keyboard, the header in the window's frame, the pixels it
// paints, and its form definition; plus a picture for a person to look at
// (vtree_sheet.png beside the test program).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fresh_platform.h"
#include "support/test_support.h"
#include "vcl/form_loader.h"
#include "vcl/forms.h"
#include "vcl/typinfo.h"
#include "vtree/virtual_tree.h"
#include "win/clock.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/sysparams.h"
#include "win/system_fonts.h"
#include "win/testing_input.h"
#include "win/windowing.h"

#if __has_include("TestFormDefinitions.h")
#include "TestFormDefinitions.h"
#define ZT_HAVE_TEST_FORM_DEFINITIONS 1
#endif

namespace {

using zt::test::W;

// A tree whose scrolling is driven from outside, as a tree with a scroller
// of its own is: SetOffsetY only records the target, GetOffsetY reports it,
// and the drawn offset follows when the test says so.
class TVtDrivenTree : public TVirtualStringTree {
 public:
  VCL_CREATE(TVtDrivenTree)
  explicit TVtDrivenTree(TComponent* AOwner) : TVirtualStringTree(AOwner) {}
  std::vector<int> Targets;
  int Target = 0;
  int RangeUpdates = 0;
  bool NoRightExtend = false;
  void SetOffsetY(int Value) override {
    Targets.push_back(Value);
    Target = Value;
  }
  using TVirtualStringTree::SetRangeY;

 protected:
  int GetOffsetY() const override { return Target; }
  void UpdateVerticalScrollBar(bool DoRepaint) override {
    ++RangeUpdates;
    TVirtualStringTree::UpdateVerticalScrollBar(DoRepaint);
  }
  int GetMaxRightExtend() override { return NoRightExtend ? 0 : TVirtualStringTree::GetMaxRightExtend(); }
};

// The form of the definition: its tree and the handlers bound by name. Each
// node's data is the index of its entry in Names; column 0 shows the name,
// column 1 the index + 1, the others nothing.
class TVtTestForm : public TForm {
 public:
  VCL_CREATE(TVtTestForm)
  explicit TVtTestForm(TComponent* AOwner) : TForm(AOwner) {}
  TVirtualStringTree* Tree = nullptr;
  std::vector<std::u16string> Names;
  int Accepted = 0;
  int DblClicks = 0;

  void TreeGetText(TVirtualStringTree* Sender, PVirtualNode Node, TColumnIndex Column, UnicodeString& CellText) {
    const int i = *Sender->GetNodeData<std::int32_t>(Node);
    if (Column <= 0)
      CellText = Names[static_cast<std::size_t>(i)];
    else if (Column == 1)
      CellText = W(std::to_string(i + 1));
  }
  void TreePaintText(TVirtualStringTree*, TCanvas& TargetCanvas, PVirtualNode, TColumnIndex Column) {
    if (Column > 0) TargetCanvas.Font().SetColor(0x808080);
  }
  // As a dialog accepts: the hit at the mouse must be the label or right of it.
  void TreeDblClick(TObject*) {
    ++DblClicks;
    POINT p{};
    GetCursorPos(&p);
    p = Tree->ScreenToClient(p);
    THitInfo hit;
    Tree->GetHitTestInfoAt(p.x, p.y, true, hit);
    if (hit.HitPositions.Contains(hiOnItemLabel) || hit.HitPositions.Contains(hiOnItemRight)) ++Accepted;
  }

  // Adds a node for Names[i] under Parent.
  PVirtualNode Add(PVirtualNode Parent, const std::u16string& Name) {
    Names.push_back(Name);
    PVirtualNode n = Tree->AddChild(Parent);
    *Tree->GetNodeData<std::int32_t>(n) = static_cast<std::int32_t>(Names.size() - 1);
    return n;
  }
};

void RegisterTreeTestClasses() {
  RegisterVirtualTreeClasses();
  RegisterClassInfo<TVtDrivenTree, TVirtualStringTree>("TVtDrivenTree");
  RegisterClassInfo<TVtTestForm, TForm>("TVtTestForm")
      .Method<&TVtTestForm::TreeGetText>("TreeGetText")
      .Method<&TVtTestForm::TreePaintText>("TreePaintText")
      .Method<&TVtTestForm::TreeDblClick>("TreeDblClick")
      .Field<&TVtTestForm::Tree>("Tree");
}

constexpr std::uint32_t kTreeColor = 0xCCD1D5;  // the definition's 0xD5D1CC as 0xRRGGBB
constexpr std::uint32_t kHighlight = 0x0078D7;  // the system's highlight colour
constexpr std::uint32_t kBtnFace = 0xF0F0F0;

class VirtualTree : public ::testing::Test {
 protected:
  void SetUp() override {
    zt::test::StartFreshPlatform();
    zt::platform::InstallSystemFonts();
    InitForms();
    RegisterTreeTestClasses();
#ifdef ZT_HAVE_TEST_FORM_DEFINITIONS
    RegisterFormDefinitions(TestFormDefinitions);
#endif
  }
  void TearDown() override {
    if (Form) Form->Free();
    zt::testing::PumpMessages();
#ifdef ZT_HAVE_TEST_FORM_DEFINITIONS
    UnregisterFormDefinitions(TestFormDefinitions);
#endif
    DoneForms();
    zt::test::EndFreshPlatform();
  }

  // The form of the definition, shown, with the tree focused.
  TVirtualStringTree* Load() {
    Form = TVtTestForm::Create(nullptr);
    const TFormLoadResult r = LoadFormDefinition(Form, "VtTree");
    EXPECT_TRUE(r.Ok()) << r.Message();
    Form->Show();
    Settle();
    Form->Tree->SetFocus();
    Settle();
    return Form->Tree;
  }

  // A small collection: three groups, the first with two variants, the
  // third with one.
  void Fill() {
    TVirtualStringTree* t = Form->Tree;
    t->BeginUpdate();
    Piano = Form->Add(nullptr, u"Acoustic Grand Piano");
    Form->Add(Piano, u"Piano 1w");
    Form->Add(Piano, u"Piano 1d");
    Organ = Form->Add(nullptr, u"Drawbar Organ");
    Strings = Form->Add(nullptr, u"String Ensemble 1");
    Orchestra = Form->Add(Strings, u"Orchestra");
    t->EndUpdate();
  }

  static void Settle() { zt::testing::PumpMessages(); }

  POINT Screen(int X, int Y) const { return Form->Tree->ClientToScreen(POINT{X, Y}); }

  // The colour (0xRRGGBB) the form shows at a client point of the tree.
  std::uint32_t Pixel(int X, int Y) const {
    zt::platform::WindowImage img;
    if (!zt::platform::CaptureWindowPixels(Form->Handle(), img)) return 0xFFFFFFFFu;
    RECT wr{};
    GetWindowRect(Form->Handle(), &wr);
    const POINT s = Screen(X, Y);
    return img.At(s.x - wr.left, s.y - wr.top) & 0x00FFFFFFu;
  }
  // True when any pixel of a client rectangle of the tree has the colour.
  bool Shows(const RECT& R, std::uint32_t Color) const {
    for (int y = R.top; y < R.bottom; ++y)
      for (int x = R.left; x < R.right; ++x)
        if (Pixel(x, y) == Color) return true;
    return false;
  }

  TVtTestForm* Form = nullptr;
  PVirtualNode Piano = nullptr, Organ = nullptr, Strings = nullptr, Orchestra = nullptr;
};

// Handlers for trees made without a form.
class TVtHandlers : public TObject {
 public:
  std::u16string Text;
  std::vector<int> ScrollsY;
  void GetText(TVirtualStringTree*, PVirtualNode, TColumnIndex, UnicodeString& CellText) { CellText = Text; }
  void Scrolled(TVirtualStringTree*, int, int DeltaY) { ScrollsY.push_back(DeltaY); }
};

std::vector<PVirtualNode> Walk(TVirtualStringTree* T, bool VisibleOnly) {
  std::vector<PVirtualNode> out;
  for (PVirtualNode n = T->GetFirst(); n; n = VisibleOnly ? T->GetNextVisible(n) : T->GetNext(n)) out.push_back(n);
  return out;
}

TEST_F(VirtualTree, NodesKeepDataHeightsAndOrder) {
  TVirtualStringTree* t = TVirtualStringTree::Create(nullptr);
  t->SetNodeDataSize(4);
  t->SetDefaultNodeHeight(10);
  PVirtualNode a = t->AddChild(nullptr), a1 = t->AddChild(a), a11 = t->AddChild(a1), a2 = t->AddChild(a);
  PVirtualNode b = t->AddChild(nullptr);
  for (PVirtualNode n : {a, a1, a11, a2, b}) EXPECT_EQ(*t->GetNodeData<std::int32_t>(n), 0) << "data starts zeroed";
  std::int32_t k = 1;
  for (PVirtualNode n : {a, a1, a11, a2, b}) *t->GetNodeData<std::int32_t>(n) = k++;
  k = 1;
  for (PVirtualNode n : {a, a1, a11, a2, b})
    EXPECT_EQ(*t->GetNodeData<std::int32_t>(n), k++) << "no node's data overlaps another's";
  EXPECT_EQ(t->GetNodeData<std::int64_t>(a), nullptr) << "wider than the node's data";
  EXPECT_EQ(t->GetNodeData(t->RootNode()), nullptr);
  EXPECT_EQ(t->GetNodeLevel(a11), 2u);
  EXPECT_EQ(a2->Index, 1u);
  EXPECT_EQ(a->ChildCount, 2u);
  EXPECT_EQ(a->Parent, t->RootNode());
  EXPECT_EQ(t->RootNodeCount(), 2u);

  // Every node in tree order; the shown ones below expanded parents only.
  EXPECT_EQ(Walk(t, false), (std::vector<PVirtualNode>{a, a1, a11, a2, b}));
  EXPECT_EQ(Walk(t, true), (std::vector<PVirtualNode>{a, b}));
  EXPECT_EQ(t->RangeY(), 20);
  t->SetExpanded(a1, true);
  EXPECT_EQ(t->RangeY(), 20) << "a1 lies in a collapsed node";
  t->SetExpanded(a, true);
  EXPECT_EQ(Walk(t, true), (std::vector<PVirtualNode>{a, a1, a11, a2, b}));
  EXPECT_EQ(t->RangeY(), 50);
  EXPECT_EQ(a->TotalHeight, 40);
  EXPECT_EQ(t->GetPreviousVisible(a2), a11);
  EXPECT_EQ(t->GetPreviousVisible(a), nullptr);
  EXPECT_EQ(t->GetLastVisible(), b);
  t->SetExpanded(a1, false);
  EXPECT_EQ(t->RangeY(), 40);
  t->SetExpanded(a, false);
  t->SetExpanded(a, true);
  EXPECT_EQ(t->RangeY(), 40) << "a1 stayed collapsed";
  t->SetDefaultNodeHeight(12);
  EXPECT_EQ(t->RangeY(), 48);
  EXPECT_EQ(a->TotalHeight, 36);
  t->SetBottomSpace(5);
  EXPECT_EQ(t->RangeY(), 53);

  // Selection is single; collapsing moves the focus out of the children.
  t->SetSelected(a1, true);
  t->SetSelected(b, true);
  EXPECT_FALSE(t->Selected(a1));
  EXPECT_EQ(t->GetFirstSelected(), b);
  EXPECT_EQ(t->SelectedCount(), 1u);
  t->SetSelected(b, false);
  EXPECT_EQ(t->GetFirstSelected(), nullptr);
  t->SetExpanded(a1, true);
  t->SetFocusedNode(a11);
  t->SetExpanded(a, false);
  EXPECT_EQ(t->FocusedNode(), a);

  // A new data size frees the nodes, whose data would not fit.
  t->SetSelected(b, true);
  t->SetNodeDataSize(8);
  EXPECT_EQ(t->RootNodeCount(), 0u);
  EXPECT_EQ(t->GetFirst(), nullptr);
  EXPECT_EQ(t->GetFirstSelected(), nullptr);
  EXPECT_EQ(t->FocusedNode(), nullptr);
  EXPECT_EQ(t->RangeY(), 5);
  t->Free();
}

TEST_F(VirtualTree, UpdatesDeferTheRange) {
  TVtDrivenTree* t = TVtDrivenTree::Create(nullptr);
  t->SetDefaultNodeHeight(10);
  int updates = t->RangeUpdates;
  t->AddChild(nullptr);
  EXPECT_EQ(t->RangeUpdates, ++updates) << "outside an update every change updates the range";
  t->BeginUpdate();
  t->BeginUpdate();
  for (int i = 0; i < 99; ++i) t->AddChild(nullptr);
  t->EndUpdate();
  EXPECT_EQ(t->RangeUpdates, updates);
  EXPECT_EQ(t->RangeY(), 10) << "not yet updated";
  EXPECT_EQ(t->UpdateCount(), 1);
  t->EndUpdate();
  EXPECT_EQ(t->RangeUpdates, updates + 1) << "once, at the last EndUpdate";
  EXPECT_EQ(t->RangeY(), 1000);
  t->EndUpdate();
  EXPECT_EQ(t->UpdateCount(), 0) << "an unmatched EndUpdate does nothing";
  t->Free();
}

TEST_F(VirtualTree, ScrollingGoesThroughTheOffsetVirtuals) {
  // A tree whose offset is driven from outside: ScrollIntoView decides from
  // GetOffsetY and asks SetOffsetY; painting and hit testing keep to the
  // drawn offset until SetOffsetYAndScroll moves it.
  TVtDrivenTree* t = TVtDrivenTree::Create(nullptr);
  t->SetBorderStyle(bsNone);
  t->SetBounds(0, 0, 200, 100);
  t->SetDefaultNodeHeight(10);
  std::vector<PVirtualNode> n;
  for (int i = 0; i < 30; ++i) n.push_back(t->AddChild(nullptr));
  PVirtualNode child = t->AddChild(n[5]);
  EXPECT_TRUE(t->ScrollIntoView(n[20], false));
  EXPECT_EQ(t->Targets, std::vector<int>{-110}) << "its bottom at the client area's bottom";
  EXPECT_EQ(t->GetNodeAt(5, 5), n[0]) << "the drawn offset has not moved";
  EXPECT_FALSE(t->ScrollIntoView(n[15], false)) << "in view at the target";
  EXPECT_TRUE(t->ScrollIntoView(n[2], false));
  EXPECT_EQ(t->Target, -20) << "its top at the client area's top";
  t->ScrollIntoView(n[20], true);
  EXPECT_EQ(t->Target, -155) << "centred";
  t->ScrollIntoView(child, false);
  EXPECT_TRUE(t->Expanded(n[5])) << "its parent opened to show it";
  EXPECT_EQ(t->Target, -60);
  EXPECT_TRUE(t->SetOffsetYAndScroll(-60));
  EXPECT_FALSE(t->SetOffsetYAndScroll(-60));
  EXPECT_EQ(t->GetNodeAt(5, 5), child);
  THitInfo hit;
  t->GetHitTestInfoAt(5, 65, false, hit);
  EXPECT_EQ(hit.HitNode, child) << "coordinates before scrolling";
  t->Free();

  // The tree's own offset: clamped to the range, each change told.
  TVirtualStringTree* own = TVirtualStringTree::Create(nullptr);
  TVtHandlers log;
  own->OnScroll = TVTScrollEvent::Bind<&TVtHandlers::Scrolled>(&log);
  own->SetBorderStyle(bsNone);
  own->SetBounds(0, 0, 200, 100);
  own->SetDefaultNodeHeight(10);
  for (int i = 0; i < 30; ++i) own->AddChild(nullptr);
  own->SetOffsetY(-1000);
  EXPECT_EQ(own->OffsetY(), -200);
  own->SetOffsetY(50);
  EXPECT_EQ(own->OffsetY(), 0);
  own->SetOffsetY(-200);
  own->SetDefaultNodeHeight(5);
  EXPECT_EQ(own->OffsetY(), -50) << "a shorter range pulls the offset back";
  EXPECT_EQ(log.ScrollsY, (std::vector<int>{-200, 200, -200, 150}));
  own->Free();
}

TEST_F(VirtualTree, HorizontalScrollingReachesTheRightExtend) {
  TVtHandlers texts;
  texts.Text = std::u16string(60, u'W');
  for (bool noExtend : {false, true}) {
    TVtDrivenTree* t = TVtDrivenTree::Create(nullptr);
    t->NoRightExtend = noExtend;
    t->OnGetText = TVSTGetTextEvent::Bind<&TVtHandlers::GetText>(&texts);
    t->SetBorderStyle(bsNone);
    t->SetBounds(0, 0, 200, 100);
    PVirtualNode top = t->AddChild(nullptr), n = t->AddChild(top);
    t->SetExpanded(top, true);
    const RECT label = t->GetDisplayRect(n, NoColumn, true);
    ASSERT_GT(label.right, 200);
    if (noExtend) {
      EXPECT_FALSE(t->ScrollIntoView(n, false, true)) << "no width to scroll through";
      EXPECT_EQ(t->OffsetX(), 0);
    } else {
      EXPECT_EQ(t->RangeX(), label.right);
      EXPECT_TRUE(t->ScrollIntoView(n, false, true));
      EXPECT_EQ(t->OffsetX(), -label.left) << "a label wider than the client area shows from its start";
      EXPECT_EQ(t->GetDisplayRect(n, NoColumn, true).left, 0);
    }
    t->Free();
  }
}

#ifdef ZT_HAVE_TEST_FORM_DEFINITIONS

TEST_F(VirtualTree, SheetForAPerson) {
  const int fonts = zt::platform::gdi::LiveObjectCount(OBJ_FONT);
  const int brushes = zt::platform::gdi::LiveObjectCount(OBJ_BRUSH);
  TVirtualStringTree* t = Load();
  Fill();
  t->SetExpanded(Piano, true);
  t->SetSelected(Orchestra, true);
  t->SetFocusedNode(Orchestra);
  t->ScrollIntoView(Orchestra, false);
  Settle();
  // The selected row is filled across every column, the others show the
  // tree's colour; the header's face lies above the client area.
  const RECT row = t->GetDisplayRect(Orchestra, NoColumn, false);
  EXPECT_EQ(Pixel(150, row.top + 1), kHighlight);
  EXPECT_EQ(Pixel(150, 2), kTreeColor);
  EXPECT_EQ(Pixel(150, -5), kBtnFace);
  const std::filesystem::path png = zt::test::BinDir() / "vtree_sheet.png";
  EXPECT_TRUE(zt::testing::SaveWindowPng(Form->Handle(), png.string()));
  Form->Free();
  Form = nullptr;
  EXPECT_EQ(zt::platform::gdi::LiveObjectCount(OBJ_FONT), fonts) << "the tree deletes the fonts it made";
  EXPECT_EQ(zt::platform::gdi::LiveObjectCount(OBJ_BRUSH), brushes);
}

TEST_F(VirtualTree, DefinitionSetsWhatTheDialogNeeds) {
  TVirtualStringTree* t = Load();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Indent(), 12);
  EXPECT_EQ(t->Margin(), -1);
  EXPECT_EQ(t->DefaultNodeHeight(), 14);
  EXPECT_EQ(t->NodeDataSize(), 4);
  EXPECT_EQ(t->BorderStyle(), bsNone);
  EXPECT_EQ(t->HintAnimation(), hatNone);
  EXPECT_EQ(t->ScrollBarOptions().ScrollBars(), TScrollStyle::ssNone);
  EXPECT_EQ(t->Font().Name(), u"Tahoma");
  EXPECT_EQ(t->Font().Height(), -9);
  EXPECT_EQ(t->Font().Color(), 0x282C2D);
  TVTHeader& h = t->Header();
  EXPECT_EQ(h.Height(), 15);
  EXPECT_EQ(h.DefaultHeight(), 17);
  EXPECT_EQ(h.Options(), (THeaderOptions{hoDrag, hoShowHint, hoVisible}));
  EXPECT_EQ(h.Style(), hsFlatButtons);
  EXPECT_EQ(h.Font().Height(), -9);
  ASSERT_EQ(h.Columns().Count(), 4);
  const char16_t* texts[] = {u"Name", u"Patch", u"MSB", u"LSB"};
  const int widths[] = {191, 32, 32, 32};
  for (int i = 0; i < 4; ++i) {
    const TVirtualTreeColumn* c = h.Columns().Items(i);
    EXPECT_EQ(c->Text(), texts[i]);
    EXPECT_EQ(c->Width(), widths[i]);
    EXPECT_EQ(c->Position(), i);
    EXPECT_EQ(c->Layout(), blGlyphRight);
    EXPECT_EQ(c->Spacing(), 0);
  }
  TStringTreeOptions& o = t->TreeOptions();
  EXPECT_EQ(o.AutoOptions(), (TVTAutoOptions{toAutoDropExpand, toAutoTristateTracking}));
  EXPECT_EQ(o.MiscOptions(), (TVTMiscOptions{toAcceptOLEDrop, toInitOnSave}));
  EXPECT_EQ(o.PaintOptions(), (TVTPaintOptions{toHideFocusRect, toShowButtons, toShowRoot, toShowVertGridLines}));
  EXPECT_EQ(o.SelectionOptions(), TVTSelectionOptions{toFullRowSelect});
  EXPECT_EQ(t->OnGetText, TVSTGetTextEvent::Bind<&TVtTestForm::TreeGetText>(Form));
  EXPECT_EQ(t->OnPaintText, TVTPaintText::Bind<&TVtTestForm::TreePaintText>(Form));
  EXPECT_EQ(t->OnDblClick, TNotifyEvent::Bind<&TVtTestForm::TreeDblClick>(Form));
}

TEST_F(VirtualTree, HitTestingNamesWhatIsUnderAPoint) {
  // Rows of 14 pixels: Piano (expanded, with a button), its two variants
  // one level in, Organ, Strings (collapsed). The main column's labels start
  // at Margin -1 plus 12 per level (the root's level included).
  TVirtualStringTree* t = Load();
  Fill();
  t->SetExpanded(Piano, true);
  PVirtualNode variant = Piano->FirstChild;
  struct Case {
    int X, Y;
    PVirtualNode Node;
    THitPositions Where;
    TColumnIndex Column;
  };
  const Case cases[] = {
      {5, 7, Piano, {hiOnItem, hiOnItemButton}, 0},
      {20, 7, Piano, {hiOnItem, hiOnItemLabel}, 0},
      {185, 7, Piano, {hiOnItem, hiOnItemRight}, 0},
      {10, 21, variant, {hiOnItem, hiOnItemIndent}, 0},
      {30, 21, variant, {hiOnItem, hiOnItemLabel}, 0},
      {5, 49, Organ, {hiOnItem, hiOnItemIndent}, 0},
      {195, 49, Organ, {hiOnItem, hiOnItemLabel}, 1},
      {215, 49, Organ, {hiOnItem, hiOnItemRight}, 1},
      {295, 49, Organ, {hiOnItem, hiOnItemRight}, NoColumn},
      {100, 75, nullptr, {hiNowhere}, 0},
      {100, -5, nullptr, {hiAbove}, 0},
      {100, 190, nullptr, {hiBelow}, 0},
      {305, 10, nullptr, {hiToRight}, NoColumn},
      {-3, 10, nullptr, {hiToLeft}, NoColumn},
  };
  for (const Case& c : cases) {
    THitInfo hit;
    t->GetHitTestInfoAt(c.X, c.Y, true, hit);
    EXPECT_EQ(hit.HitNode, c.Node) << c.X << "," << c.Y;
    EXPECT_EQ(hit.HitPositions.Bits(), c.Where.Bits()) << c.X << "," << c.Y;
    EXPECT_EQ(hit.HitColumn, c.Column) << c.X << "," << c.Y;
  }
  // Scrolled by a row, the same client point lies on the next node.
  t->SetOffsetYAndScroll(-14);
  THitInfo hit;
  t->GetHitTestInfoAt(30, 7, true, hit);
  EXPECT_EQ(hit.HitNode, variant);
  EXPECT_EQ(t->GetDisplayRect(variant, NoColumn, false).top, 0);
}

TEST_F(VirtualTree, MouseSelectsTogglesAndDoubleClicks) {
  TVirtualStringTree* t = Load();
  Fill();
  t->SetExpanded(Piano, true);
  Settle();
  auto click = [&](int X, int Y) {
    const POINT s = Screen(X, Y);
    zt::testing::Click(s.x, s.y);
    Settle();
  };
  click(250, 49);  // Organ's row, beyond its text: full-row selection takes it
  EXPECT_TRUE(t->Selected(Organ));
  EXPECT_EQ(t->FocusedNode(), Organ);
  click(5, 7);  // Piano's button
  EXPECT_FALSE(t->Expanded(Piano));
  EXPECT_TRUE(t->Selected(Organ)) << "a button press leaves the selection";
  click(100, 120);  // below the last node
  EXPECT_TRUE(t->Selected(Organ));
  // Without full-row selection only the label selects.
  t->TreeOptions().SetSelectionOptions({});
  click(250, 35);  // Strings' row (Piano collapsed), right of its text
  EXPECT_TRUE(t->Selected(Organ));
  click(20, 35);
  EXPECT_TRUE(t->Selected(Strings));

  // A double click runs OnDblClick; the handler accepts on a label or right
  // of it.
  auto doubleClick = [&](int X, int Y) {
    const POINT s = Screen(X, Y);
    zt::testing::Click(s.x, s.y);
    zt::testing::Click(s.x, s.y);
    Settle();
  };
  doubleClick(30, 21);  // Organ's label
  EXPECT_EQ(Form->DblClicks, 1);
  EXPECT_EQ(Form->Accepted, 1);
  doubleClick(150, 21);  // right of it
  EXPECT_EQ(Form->Accepted, 2);
  doubleClick(100, 150);  // below the last node
  doubleClick(5, 21);     // in the indentation
  EXPECT_EQ(Form->DblClicks, 4);
  EXPECT_EQ(Form->Accepted, 2);
}

TEST_F(VirtualTree, KeysMoveTheFocusAndScroll) {
  TVirtualStringTree* t = Load();
  Fill();
  auto press = [&](int Key) {
    zt::testing::KeyDown(Key);
    zt::testing::KeyUp(Key);
    Settle();
    PVirtualNode f = t->FocusedNode();
    EXPECT_TRUE(!f || t->Selected(f)) << "the selection follows the focus";
    return f ? Form->Names[static_cast<std::size_t>(*t->GetNodeData<std::int32_t>(f))] : std::u16string();
  };
  struct Step {
    int Key;
    const char16_t* Focused;
  };
  const Step steps[] = {
      {VK_DOWN, u"Acoustic Grand Piano"},
      {VK_DOWN, u"Drawbar Organ"},
      {VK_UP, u"Acoustic Grand Piano"},
      {VK_UP, u"Acoustic Grand Piano"},
      {VK_RIGHT, u"Acoustic Grand Piano"},
      {VK_RIGHT, u"Piano 1w"},
      {VK_DOWN, u"Piano 1d"},
      {VK_LEFT, u"Acoustic Grand Piano"},
      {VK_LEFT, u"Acoustic Grand Piano"},
      {VK_END, u"String Ensemble 1"},
      {VK_ADD, u"String Ensemble 1"},
      {VK_END, u"Orchestra"},
      {VK_HOME, u"Acoustic Grand Piano"},
  };
  for (const Step& s : steps) EXPECT_EQ(press(s.Key), s.Focused) << "key " << s.Key;
  EXPECT_FALSE(t->Expanded(Piano)) << "the second Left closed it";
  EXPECT_TRUE(t->Expanded(Strings));

  // With more rows than the client area holds (185 pixels: 13 rows), the
  // keys and the wheel scroll.
  t->BeginUpdate();
  for (int i = 0; i < 40; ++i) Form->Add(nullptr, u"Row " + W(std::to_string(i)));
  t->EndUpdate();
  press(VK_HOME);
  EXPECT_EQ(press(VK_NEXT), u"Row 9") << "13 rows on";
  EXPECT_EQ(t->OffsetY(), 185 - 14 * 14) << "its bottom at the client area's bottom";
  press(VK_END);
  EXPECT_EQ(t->OffsetY(), 185 - t->RangeY());
  zt::testing::Wheel(120);
  Settle();
  EXPECT_EQ(t->OffsetY(), 185 - t->RangeY() + 3 * 14) << "three rows a notch";
}

TEST_F(VirtualTree, HeaderLiesInTheFrameAndDragsColumns) {
  TVirtualStringTree* t = Load();
  Fill();
  Settle();
  RECT client{};
  GetClientRect(t->Handle(), &client);
  EXPECT_EQ(client.bottom, 185);
  EXPECT_EQ(t->ClientHeight(), 185);
  EXPECT_EQ(Pixel(100, -8), kBtnFace) << "the header's face";
  EXPECT_EQ(Pixel(190, -8), 0xA0A0A0u) << "the line at the first column's right edge";
  EXPECT_EQ(Pixel(100, -1), 0xA0A0A0u) << "the line along the bottom";
  bool ink = false;
  for (int y = -14; y < -1; ++y)
    for (int x = 2; x < 40; ++x) ink |= (Pixel(x, y) & 0xFF) < 0x60;
  EXPECT_TRUE(ink) << "the first column's text";

  const POINT organ = Screen(250, 21);
  zt::testing::Click(organ.x, organ.y);
  const POINT head = Screen(100, -7);
  zt::testing::Click(head.x, head.y);
  Settle();
  EXPECT_TRUE(t->Selected(Organ)) << "a click on the header selects nothing";

  // Dragging the first column's header onto the third moves it there.
  auto drag = [&](int FromX, int ToX) {
    const POINT a = Screen(FromX, -7), b = Screen(ToX, -7);
    zt::testing::MoveMouse(a.x, a.y);
    zt::testing::PressButton(zt::testing::Button::Left);
    zt::testing::MoveMouse(b.x, b.y);
    zt::testing::ReleaseButton(zt::testing::Button::Left);
    Settle();
  };
  drag(50, 240);
  TVirtualTreeColumns& columns = t->Header().Columns();
  EXPECT_EQ(columns.Order(), (std::vector<TColumnIndex>{1, 2, 0, 3}));
  EXPECT_EQ(columns.Items(0)->Position(), 2);
  EXPECT_EQ(columns.Items(0)->Left(), 64);
  THitInfo hit;
  t->GetHitTestInfoAt(10, 7, true, hit);
  EXPECT_EQ(hit.HitColumn, 1);
  t->Header().SetOptions({hoVisible});
  drag(10, 200);
  EXPECT_EQ(columns.Order(), (std::vector<TColumnIndex>{1, 2, 0, 3})) << "without hoDrag";

  // Without hoVisible there is no header: the client area takes its room.
  t->Header().SetOptions({hoDrag});
  EXPECT_EQ(t->ClientHeight(), 200);
  t->Header().SetOptions({hoVisible});
  t->Header().SetHeight(20);
  EXPECT_EQ(t->ClientHeight(), 180);
  Settle();
  EXPECT_EQ(Pixel(100, -18), kBtnFace);
}

TEST_F(VirtualTree, PaintsSelectionTextButtonsAndGridLines) {
  TVirtualStringTree* t = Load();
  Fill();
  t->SetExpanded(Piano, true);
  t->SetSelected(Organ, true);
  Settle();
  const RECT organ = t->GetDisplayRect(Organ, 0, true);
  const RECT piano = t->GetDisplayRect(Piano, 0, true);
  const RECT pianoPatch = t->GetDisplayRect(Piano, 1, false);
  constexpr std::uint32_t kText = 0x2D2C28, kGrey = 0x808080, kShadow = 0xA0A0A0;
  EXPECT_EQ(Pixel(150, organ.top + 1), kHighlight) << "full-row selection while focused";
  t->SetFocusedNode(Organ);
  Settle();
  EXPECT_EQ(Pixel(0, organ.top), kHighlight) << "toHideFocusRect";
  t->TreeOptions().SetPaintOptions(t->TreeOptions().PaintOptions() - toHideFocusRect);
  Settle();
  EXPECT_EQ(Pixel(0, organ.top), 0x2D2C28u) << "the focus frame, dotted";
  EXPECT_EQ(Pixel(1, organ.top), kHighlight);
  EXPECT_TRUE(Shows(organ, 0xFFFFFF)) << "the selected name in the highlight's text colour";
  EXPECT_TRUE(Shows(piano, kText)) << "a name in the tree's font colour";
  EXPECT_FALSE(Shows(piano, kGrey));
  EXPECT_TRUE(Shows(pianoPatch, kGrey)) << "OnPaintText greys the other columns";
  EXPECT_FALSE(Shows(pianoPatch, kText));
  EXPECT_EQ(Pixel(190, piano.top + 3), kBtnFace) << "a grid line at the column's right edge";
  EXPECT_EQ(Pixel(190, 120), kTreeColor) << "no grid line below the nodes";
  // Piano's button: its frame, the minus sign, no vertical bar while expanded.
  EXPECT_EQ(Pixel(0, 2), kShadow);
  EXPECT_EQ(Pixel(8, 10), kShadow);
  EXPECT_EQ(Pixel(3, 6), kText);
  EXPECT_EQ(Pixel(4, 4), kTreeColor);
  t->SetExpanded(Piano, false);
  Settle();
  EXPECT_EQ(Pixel(4, 4), kText) << "the plus sign";
  // Unfocused, the selection takes the face colour.
  SetFocus(Form->Handle());
  Settle();
  const RECT moved = t->GetDisplayRect(Organ, NoColumn, false);
  EXPECT_EQ(Pixel(150, moved.top + 1), kBtnFace);
  EXPECT_TRUE(Shows(t->GetDisplayRect(Organ, 0, true), kText));

  // A name too long for its column stays inside it.
  Form->Names[static_cast<std::size_t>(*t->GetNodeData<std::int32_t>(Piano))] =
      u"Acoustic Grand Piano with a name far too long for its column";
  t->Invalidate();
  Settle();
  EXPECT_FALSE(Shows(RECT{191, 0, 223, 14}, kText));
  EXPECT_TRUE(Shows(RECT{150, 0, 190, 14}, kText));

  // Hot tracking follows the mouse.
  t->TreeOptions().SetPaintOptions(t->TreeOptions().PaintOptions() + toHotTrack);
  const POINT over = Screen(60, moved.top + 5);
  zt::testing::MoveMouse(over.x, over.y);
  Settle();
  EXPECT_EQ(t->HotNode(), Organ);
  t->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(t->HotNode(), nullptr) << "the mouse left";
  t->HandleHotTrack(60, moved.top + 5);
  EXPECT_EQ(t->HotNode(), Organ);
  t->HandleHotTrack(-1000, -1000);
  EXPECT_EQ(t->HotNode(), nullptr);
}

#endif

}  // namespace
