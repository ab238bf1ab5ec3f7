// The patch dialog: its tree grouped by program and bank MSB, drum and
// melodic entries apart, the columns' text, the current patch selected,
// accepting by a double click, scrolling through the linked scroll bar, its
// size from the work area, and its picture for a person to look at.
#include <string>

#include "controls/quick_scroller.h"
#include "editor/patch_select.h"
#include "editor/quick_string_tree.h"
#include "graphics/disp_metrics.h"
#include "support/test_support.h"
#include "tests/core/plug_fixture.h"
#include "win/gdi.h"
#include "win/paint.h"
#include "win/sysparams.h"
#include "win/windowing.h"

namespace zt::test {
namespace {

using host::TRecordingHost;

class PatchDialogTest : public PlugTest {
 protected:
  void SetUp() override {
    PlugTest::SetUp();
    zt::platform::SetWorkArea(RECT{0, 0, 1920, 1080});
  }
  void TearDown() override {
    if (Dialog) Dialog->Free();
    Dialog = nullptr;
    PlugTest::TearDown();
    zt::platform::ResetSystemParameters();
  }
  // A dialog for Channel over Patches with Current as the channel's patch.
  TPatchSelForm* Open(std::int32_t Channel, std::int32_t Current) {
    Dialog = TPatchSelForm::Create(Application);
    Dialog->FillPatchTree(Channel, &Patches, Current);
    return Dialog;
  }
  TQuickStringTree* Tree() const { return Dialog->PSTree; }
  // The list indexes of the top-level nodes, each with those of its children.
  std::vector<std::vector<std::int32_t>> Shape() const {
    std::vector<std::vector<std::int32_t>> out;
    for (PVirtualNode n = Tree()->RootNode()->FirstChild; n; n = n->NextSibling) {
      out.push_back({*Tree()->GetNodeData<std::int32_t>(n)});
      for (PVirtualNode c = n->FirstChild; c; c = c->NextSibling)
        out.back().push_back(*Tree()->GetNodeData<std::int32_t>(c));
    }
    return out;
  }
  UnicodeString Text(PVirtualNode Node, TColumnIndex Column) const {
    UnicodeString s;
    Dialog->PSTreeGetText(Tree(), Node, Column, s);
    return s;
  }
  // The screen point of a node's text (column 0) and a point below the last row.
  POINT OnLabel(PVirtualNode Node) {
    const RECT r = Tree()->GetDisplayRect(Node, 0, true);
    return Tree()->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  static void DoubleClick(POINT P) {
    zt::testing::Click(P.x, P.y);
    zt::testing::Click(P.x, P.y);
    Pump();
  }

  TDMPatchList Patches;
  TPatchSelForm* Dialog = nullptr;
};

constexpr std::int32_t kDrum = static_cast<std::int32_t>(0x80000000u);

TEST_F(PatchDialogTest, EntriesGroupByProgramAndMsbInTheirOrder) {
  Patches = {{0x00000005, "Five"},       {0x00000105, "Five LSB 1"}, {0x00010005, "Five MSB 1"}, {0x00000007, "Seven"},
             {0x00000005, "Five again"}, {0x00000205, "Five LSB 2"}, {kDrum | 0x10, "Kit"}};
  Open(0, -1);
  // LSB ignored; the same key after another group starts a group of its own.
  EXPECT_EQ(Shape(), (std::vector<std::vector<std::int32_t>>{{0, 1}, {2}, {3}, {4, 5}}));
  EXPECT_EQ(Dialog->Caption(), u"Select melodic patch for channel 1");
  Dialog->Free();

  Open(9, -1);  // channel 10: the drum entries only
  EXPECT_EQ(Shape(), (std::vector<std::vector<std::int32_t>>{{6}}));
  EXPECT_EQ(Dialog->Caption(), u"Select percussive patch");
  Dialog->Free();

  Patches.clear();
  Open(3, 0);
  EXPECT_EQ(Tree()->RootNodeCount(), 0u);
  EXPECT_EQ(Tree()->FocusedNode(), nullptr);
}

TEST_F(PatchDialogTest, ColumnsShowNameProgramFromOneAndBankBytes) {
  Patches = {{0x00000000, "Grand \xE9"}, {0x0002037F, "Last"}};
  Open(0, -1);
  PVirtualNode first = Tree()->GetFirst();
  PVirtualNode last = first->NextSibling;
  struct TCase {
    PVirtualNode Node;
    TColumnIndex Column;
    const char16_t* Text;
  };
  for (const TCase& c :
       {TCase{first, 0, u"Grand \u00E9"}, TCase{first, 1, u"1"}, TCase{first, 2, u"0"}, TCase{first, 3, u"0"},
        TCase{last, 0, u"Last"}, TCase{last, 1, u"128"}, TCase{last, 2, u"2"}, TCase{last, 3, u"3"}})
    EXPECT_EQ(Text(c.Node, c.Column), c.Text) << c.Column;
  // Every column after the name is grey.
  TCanvas canvas;
  canvas.Font().SetColor(0x282C2D);
  Dialog->PSTreePaintText(Tree(), canvas, first, 0);
  EXPECT_EQ(canvas.Font().Color(), 0x282C2D);
  Dialog->PSTreePaintText(Tree(), canvas, first, 2);
  EXPECT_EQ(canvas.Font().Color(), 0x808080);
}

TEST_F(PatchDialogTest, CurrentPatchIsSelectedFocusedAndExpandedElseNothing) {
  Patches = {{0x00000001, "One"}, {0x00000101, "One b"}, {0x00000002, "Two"}, {0x00000102, "Two b"}};
  Open(0, 0x00000002);
  PVirtualNode two = Tree()->GetFirst()->NextSibling;
  EXPECT_EQ(Tree()->GetFirstSelected(), two);
  EXPECT_EQ(Tree()->FocusedNode(), two);
  EXPECT_TRUE(Tree()->Expanded(two));
  EXPECT_FALSE(Tree()->Expanded(Tree()->GetFirst()));
  Dialog->Free();

  // A child: its group opens so that it shows.
  Open(0, 0x00000101);
  EXPECT_EQ(*Tree()->GetNodeData<std::int32_t>(Tree()->GetFirstSelected()), 1);
  EXPECT_TRUE(Tree()->Expanded(Tree()->GetFirst()));
  Dialog->Free();

  Open(0, 0x00000050);  // a patch the bank lacks
  EXPECT_EQ(Tree()->GetFirstSelected(), nullptr);
  EXPECT_EQ(Tree()->FocusedNode(), nullptr);
  for (PVirtualNode n = Tree()->GetFirst(); n; n = n->NextSibling) EXPECT_FALSE(Tree()->Expanded(n));
}

TEST_F(PatchDialogTest, DoubleClickOnAnEntryAcceptsItAndBelowTheLastDoesNot) {
  Patches = {{0x00000001, "One"}, {0x00000002, "Two"}, {0x00000003, "Three"}};
  Open(0, 0x00000001);
  Dialog->Show();
  Pump();
  PVirtualNode three = Tree()->GetLastVisible();
  // Below the last row: nothing is accepted.
  const RECT r = Tree()->GetDisplayRect(three, NoColumn, false);
  DoubleClick(Tree()->ClientToScreen(POINT{40, r.bottom + 20}));
  EXPECT_EQ(Dialog->ModalResult(), mrNone);
  EXPECT_EQ(Dialog->Selected, 0);

  DoubleClick(OnLabel(three));
  EXPECT_EQ(Dialog->ModalResult(), mrOk);
  EXPECT_EQ(Dialog->Selected, 2);
}

TEST_F(PatchDialogTest, SizedFromTheWorkAreaAndCentredInItAtEveryScale) {
  struct TCase {
    int PPI;
    int ClientHeight;  // 540, half the work area, and the frame the style metrics give back
    int NodeHeight, NameWidth, PatchWidth;
  };
  for (const TCase& c : {TCase{96, 540 + 12, 14, 191, 32}, TCase{144, 540 + 18, 21, 286, 48}}) {
    MainDispMetrics->SetPPIAll(c.PPI);
    Open(0, -1);
    // Half the work area high and centred in it, however large the scale.
    EXPECT_EQ(Dialog->ClientHeight(), c.ClientHeight) << c.PPI;
    EXPECT_EQ(Dialog->Left(), (1920 - Dialog->Width()) / 2) << c.PPI;
    EXPECT_EQ(Dialog->Top(), (1080 - Dialog->Height()) / 2 - 1) << c.PPI;
    EXPECT_EQ(Tree()->DefaultNodeHeight(), c.NodeHeight) << c.PPI;
    EXPECT_EQ(Tree()->Header().Columns().Items(0)->Width(), c.NameWidth) << c.PPI;
    EXPECT_EQ(Tree()->Header().Columns().Items(3)->Width(), c.PatchWidth) << c.PPI;
    Dialog->Free();
    Dialog = nullptr;
  }
  MainDispMetrics->SetPPIAll(96);
}

TEST_F(PatchDialogTest, TheTreeScrollsThroughItsScrollBarDownToItsLastRow) {
  for (int i = 0; i < 100; ++i) Patches.push_back({i, "Patch " + std::to_string(i)});
  Open(0, 99);  // the last entry: the tree scrolls to it
  Dialog->Show();
  Pump();
  TQuickScroller* bar = Dialog->SBScroller;
  const int rows = 100 * 14, view = Tree()->ClientHeight();
  ASSERT_GT(rows, view);
  EXPECT_EQ(bar->MoveMax(), rows - view);
  // The bar smooths its way there; the tree paints each step it shows.
  for (int i = 0; i < 200 && bar->Smoothing(); ++i) Tick();
  EXPECT_EQ(bar->Position(), rows - view);
  PVirtualNode last = Tree()->GetLastVisible();
  EXPECT_EQ(Tree()->GetDisplayRect(last, NoColumn, false).bottom, view);  // all of it shows

  // Back to the top through the bar itself.
  bar->ScrollTo(0, true, 0);
  EXPECT_EQ(Tree()->GetDisplayRect(Tree()->GetFirst(), NoColumn, false).top, 0);
  EXPECT_EQ(Tree()->GetNodeAt(10, 3), Tree()->GetFirst());
}

TEST_F(PatchDialogTest, PictureOfChannelOneOverTheDefaultCollection) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  ASSERT_GT(plug->Patches().size(), 100u);
  Patches = plug->Patches();
  Open(0, plug->Channel(0).WantPatch);
  // One group open: the first with children below it.
  for (PVirtualNode n = Tree()->GetFirst(); n; n = n->NextSibling) {
    if (n->ChildCount > 0) {
      Tree()->SetExpanded(n, true);
      break;
    }
  }
  Dialog->Show();
  for (int i = 0; i < 60; ++i) Tick();
  const std::string path = (BinDir() / "patch_dialog.png").string();
  ASSERT_TRUE(zt::testing::SaveWindowPng(Dialog->Handle(), path));
  // The first row, selected, in the system's highlight; the tree's colour
  // below the rows.
  HDC dc = GetWindowDC(Dialog->Handle());
  const POINT firstRow = Dialog->ScreenToClient(Tree()->ClientToScreen(POINT{100, 7}));
  EXPECT_NE(GetPixel(dc, firstRow.x, firstRow.y), COLORREF{0xD5D1CC});
  ReleaseDC(Dialog->Handle(), dc);
}

}  // namespace
}  // namespace zt::test
