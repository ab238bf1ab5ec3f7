// The text editor: the text routines (normalising, folding, word and line
// moves), typing and undo, keyboard and mouse selection, the clipboard by
// keys, menu and window messages, scrolling a text longer than its box, the
// zoom limits, the access modes, the dialog keys, the context menu, the
// caret blink and what is painted.
#include "controls/text_editor.h"

#include <gtest/gtest.h>

#include "controls/menu_window.h"
#include "controls_test_support.h"
#include "menu_test_support.h"
#include "support/test_support.h"
#include "vcl/clipbrd.h"
#include "vcl/forms.h"
#include "win/input.h"
#include "win/messages.h"

namespace {

using namespace zt::test;
using zt::testing::Button;

// ---------------------------------------------------------------------------
// The text routines

TEST(MemoText, NormalisingKeepsOneBreakPerLineAndNoneInASingleLine) {
  struct Case {
    const char16_t* In;
    bool Single;
    const char16_t* Out;
  } cases[] = {
      {u"a\r\nb", false, u"a\rb"}, {u"a\nb\rc", false, u"a\rb\rc"}, {u"a\r\n\r\nb", false, u"a\r\rb"},
      {u"a\r\nb", true, u"a b"},   {u"a\n\rb", true, u"a  b"},      {u"", true, u""},
      {u"\r\n", true, u" "},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeMemoText(c.In, c.Single), c.Out) << zt::test::U8(c.In);
}

TEST(MemoText, FoldingMapsLettersOntoTheirBaseCapital) {
  const std::pair<char16_t, char16_t> cases[] = {
      {u'a', u'A'},      {u'z', u'Z'},      {u'\u00C5', u'A'},      {u'\u00E4', u'A'},      {u'\u00E7', u'C'},
      {u'\u00EB', u'E'}, {u'\u00CF', u'I'}, {u'\u00D0', u'D'},      {u'\u00F0', u'\u00F0'}, {u'\u00F1', u'N'},
      {u'\u00D8', u'O'}, {u'\u00F6', u'O'}, {u'\u00FC', u'U'},      {u'\u00FD', u'Y'},      {u'\u00FF', u'Y'},
      {u'\u0178', u'Y'}, {u'\u0161', u'S'}, {u'\u00D7', u'\u00D7'}, {u'\u00DF', u'\u00DF'}, {u'7', u'7'},
  };
  for (auto [in, out] : cases) EXPECT_EQ(FoldChar(in), out) << static_cast<int>(in);
  EXPECT_TRUE(IsMemoWordChar(u'\u00E9'));
  EXPECT_FALSE(IsMemoWordChar(u'-'));
}

TEST(MemoText, WordAndLineMovesFindTheUnitAroundAPosition) {
  struct Case {
    const char16_t* Text;
    int P, Dir;
    bool Lines;
    int Out;
  } cases[] = {
      // Words: back to the start, forward past the word and what follows it
      // up to the next word.
      {u"hello world", 3, -1, false, 0},
      {u"hello world", 3, 1, false, 6},
      {u"hello world", 8, -1, false, 6},
      {u"hello world", 8, 1, false, 11},
      {u"hello  world", 5, -1, false, 0},
      {u"h\u00E9llo w", 2, 1, false, 6},
      {u"ab\rcd", 0, 1, false, 2},
      {u"hello world", 11, -1, false, 6},
      // Lines: CR-bounded, forward over the breaks that end it.
      {u"ab\rcd\ref", 4, -1, true, 3},
      {u"ab\rcd\ref", 4, 1, true, 6},
      {u"ab\r\r\rcd", 1, 1, true, 5},
      {u"ab\rcd", 2, -1, true, 0},
      {u"ab\rcd", 5, 1, true, 5},
      {u"", 0, 1, true, 0},
  };
  for (const Case& c : cases) {
    std::int32_t p = c.P;
    MemoWordMove(c.Text, p, c.Dir, c.Lines);
    EXPECT_EQ(p, c.Out) << zt::test::U8(c.Text) << " from " << c.P << " dir " << c.Dir << " lines " << c.Lines;
  }
}

// ---------------------------------------------------------------------------
// The editor on a form

class TextEditors : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    zt::platform::SetScreenSize(1024, 768);
    zt::testing::SetIdleStep(&MenuScript::Step);
    MenuScript::Steps().clear();
    Application->SetQuietMessageBoxes(true);
    Application->ClearMessageBoxes();
    Form = TObject::Make<TForm>(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(100, 100, 400, 300);
    Memo = TQuickCustomMemo::Create(Form);
    Memo->SetParent(Form);
    Memo->SetBounds(20, 20, 200, 24);
    Memo->SetColor(0x202020);
    Memo->QuickFont()->SetHeight(16);
    Memo->QuickFont()->SetColor(0xFFFFFF);
    Memo->SetTabStop(true);
    Memo->SetHScrollerSize(0);  // a one-line box of 24 pixels has no room for one
    Other = TObject::Make<TWinControl>(Form);
    Other->SetParent(Form);
    Other->SetBounds(20, 200, 50, 20);
    Other->SetTabStop(true);
    Form->Show();
    Memo->SetFocus();
    PumpAll();
    Memo->OnChange = TNotifyEvent::Bind<&TextEditors::Changed>(this);
  }
  void TearDown() override {
    MenuScript::Steps().clear();
    Form->Free();
    PumpAll();
    zt::testing::SetIdleStep(nullptr);
    Application->ClearMessageBoxes();
    ControlsTest::TearDown();
  }

 public:
  void Changed(TObject*) { ++Changes; }

 protected:
  void MultiLine(int W, int H, TQuickMemoOptions Options = TQuickMemoOptions{qmWordBreak}) {
    Memo->SetOptions(Options);
    Memo->SetBounds(20, 20, W, H);
    PumpAll();
  }
  // Input through the queue, as the application's loop takes it.
  static void Flush() {
    Application->ProcessMessages();
    PumpAll();
  }
  static void Type(const char16_t* S) {
    QueueText(S);
    Flush();
  }
  static void Key(int VKey, std::initializer_list<int> Mods = {}) {
    QueueKey(VKey, Mods);
    Flush();
  }
  // Screen point of a client point of the editor.
  POINT At(float X, float Y) const {
    return Memo->ClientToScreen(POINT{static_cast<LONG>(std::nearbyint(X)), static_cast<LONG>(std::nearbyint(Y))});
  }
  // The client point in the middle of character I's cell.
  POINT CharPoint(int I) const {
    float l = 0, r = 0, t = 0;
    Memo->GetCharPos(I, l, r, t);
    return At((l + r) / 2 - Memo->HPos(), t + Memo->LineHeight() / 2.0f - Memo->VPos());
  }
  // The client point just left of character I (the caret place before it).
  POINT Before(int I) const {
    float l = 0, r = 0, t = 0;
    Memo->GetCharPos(I, l, r, t);
    return At(l + 1 - Memo->HPos(), t + Memo->LineHeight() / 2.0f - Memo->VPos());
  }
  void Settle() {
    for (int i = 0; i < 200; ++i) Step(16);
  }
  std::pair<int, int> Sel() const {
    std::int32_t s = 0, e = 0;
    Memo->GetSelection(s, e);
    return {s, e};
  }
  // The caption of every visible item of the prepared context menu, with
  // "(off)" after disabled ones.
  std::vector<std::u16string> MenuState() {
    std::vector<std::u16string> r;
    TQuickPopupMenu* m = Memo->PrepareContextMenu();
    if (!m) return r;
    for (int i = 0; i < m->Items()->Count(); ++i) {
      TMenuItem* it = m->Items()->Items(i);
      if (!it->Visible()) continue;
      r.push_back(it->Caption() + (it->Enabled() ? u"" : u"(off)") + (it->Checked() ? u"(on)" : u""));
    }
    return r;
  }
  TMenuItem* MenuItem(const char16_t* Caption) {
    TQuickPopupMenu* m = Memo->ContextMenu();
    for (int i = 0; m && i < m->Items()->Count(); ++i)
      if (m->Items()->Items(i)->Caption() == Caption) return m->Items()->Items(i);
    return nullptr;
  }
  // Opens the context menu by a right click at P and chooses Caption.
  void ChooseFromMenu(POINT P, const char16_t* Caption) {
    Step(1000);
    MenuScript::Then([this, Caption] {
      TQuickPopupMenuWindow* w = Memo->ContextMenu()->TopWindow();
      ASSERT_NE(w, nullptr);
      TMenuItem* item = MenuItem(Caption);
      ASSERT_NE(item, nullptr);
      const RECT r = w->ItemScreenRect(item);
      zt::testing::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
    zt::testing::Click(P.x, P.y, Button::Right);
    Flush();
    Flush();
  }

  TForm* Form = nullptr;
  TQuickCustomMemo* Memo = nullptr;
  TWinControl* Other = nullptr;
  int Changes = 0;
};

TEST_F(TextEditors, TypingInsertsAtTheCaretAndUndoTogglesTheLastEdit) {
  ASSERT_TRUE(Memo->Focused());
  Type(u"ab");
  EXPECT_EQ(Memo->MemoText(), u"ab");
  EXPECT_EQ(Memo->Caret(), 2);
  EXPECT_EQ(Changes, 2);
  Key('Z', {VK_CONTROL});
  EXPECT_EQ(Memo->MemoText(), u"a") << "Undo removes the second character";
  EXPECT_EQ(Memo->Caret(), 1);
  Key('Z', {VK_CONTROL});
  EXPECT_EQ(Memo->MemoText(), u"ab") << "and a second Undo brings it back";
  // Setting the text forgets the undo state.
  Memo->SetMemoText(u"new");
  EXPECT_FALSE(Memo->HasUndo());
  Memo->Perform(WM_UNDO, 0, 0);
  EXPECT_EQ(Memo->MemoText(), u"new");
  EXPECT_EQ(Memo->Caret(), 3) << "a single-line text puts the caret at its end";
  // Characters below U+0021 and DEL are keys, not text; Ctrl+letter codes too.
  Type(u"\x01\x1F\x7F");
  EXPECT_EQ(Memo->MemoText(), u"new");
}

TEST_F(TextEditors, SpacesAndTheNumericalFilter) {
  Key(VK_SPACE);
  Key(VK_SPACE, {VK_SHIFT});
  Key(VK_SPACE, {VK_CONTROL});
  EXPECT_EQ(Memo->MemoText(), u" \u2006\u2000");
  Memo->SetMemoText(u"");
  Memo->SetOptions(TQuickMemoOptions{qmSingleLine, qmNumerical});
  Type(u"-1a2.5,e+");
  EXPECT_EQ(Memo->MemoText(), u"-12.5,+") << "only signs, separators and digits pass";
  Key(VK_SPACE, {VK_SHIFT});
  EXPECT_EQ(Memo->MemoText(), u"-12.5,+\u2006") << "Shift+Space is a key, not a typed character";
  // The decimals of a number are dimmed when painting, not in the layout.
  Memo->SetMemoText(u"12.5");
  UnicodeString shown, laid;
  Memo->GetDisplayText(shown, 1);
  Memo->GetDisplayText(laid, 0);
  EXPECT_EQ(shown, u"12\uE5A0.5\r");
  EXPECT_EQ(laid, u"12.5\r");
  Memo->SetMemoText(u"125");
  Memo->GetDisplayText(shown, 1);
  EXPECT_EQ(shown, u"125\r") << "a number without decimals has nothing to dim";
}

TEST_F(TextEditors, ShiftArrowsSelectAndHomeEndAndWordKeysMove) {
  Type(u"one two three");
  Key(VK_HOME);
  EXPECT_EQ(Memo->Caret(), 0);
  Key(VK_RIGHT, {VK_CONTROL});
  EXPECT_EQ(Memo->Caret(), 4) << "to the next word";
  Key(VK_RIGHT, {VK_SHIFT});
  Key(VK_RIGHT, {VK_SHIFT});
  Key(VK_RIGHT, {VK_SHIFT});
  EXPECT_EQ(Sel(), std::make_pair(4, 7));
  EXPECT_EQ(Memo->SelText(), u"two");
  Type(u"2");
  EXPECT_EQ(Memo->MemoText(), u"one 2 three") << "a typed character replaces the selection";
  Key(VK_END, {VK_SHIFT});
  EXPECT_EQ(Memo->SelText(), u" three");
  Key(VK_LEFT);
  EXPECT_FALSE(Memo->HasSelection()) << "a move without Shift drops the selection";
  EXPECT_EQ(Memo->Caret(), 10);
  Key(VK_LEFT, {VK_CONTROL});
  EXPECT_EQ(Memo->Caret(), 6) << "from inside a word back to its start";
  Key(VK_LEFT, {VK_CONTROL});
  EXPECT_EQ(Memo->Caret(), 4) << "from a word's start to the previous word's";
  // Shift+Left then Shift+Right back to the anchor leaves nothing selected.
  Key(VK_END);
  Key(VK_LEFT, {VK_SHIFT});
  Key(VK_RIGHT, {VK_SHIFT});
  EXPECT_FALSE(Memo->HasSelection());
  Key(VK_BACK);
  EXPECT_EQ(Memo->MemoText(), u"one 2 thre") << "an empty selection deletes as none";
}

TEST_F(TextEditors, BackspaceAndDeleteByCharacterAndWord) {
  Type(u"alpha beta gamma");
  Key(VK_BACK, {VK_CONTROL});
  EXPECT_EQ(Memo->MemoText(), u"alpha beta ");
  Key(VK_BACK);
  EXPECT_EQ(Memo->MemoText(), u"alpha beta");
  Key(VK_HOME);
  Key(VK_DELETE, {VK_CONTROL});
  EXPECT_EQ(Memo->MemoText(), u"beta") << "up to the start of the next word";
  Key(VK_DELETE);
  EXPECT_EQ(Memo->MemoText(), u"eta");
  Key(VK_END);
  const int before = Changes;
  Key(VK_DELETE);
  EXPECT_EQ(Memo->MemoText(), u"eta");
  EXPECT_EQ(Changes, before) << "nothing deleted, nothing reported";
  Key('Z', {VK_CONTROL});
  EXPECT_EQ(Memo->MemoText(), u"beta") << "the undo state is still the last real edit";
}

TEST_F(TextEditors, ReadOnlyKeepsTheTextAndTheUndo) {
  Type(u"abc");
  Memo->SetMode(1);
  EXPECT_EQ(Memo->CaretX(), MemoNoCaret) << "no caret outside editing";
  Memo->SetFocus();
  PumpAll();
  const int before = Changes;
  Key(VK_BACK);
  Key(VK_DELETE);
  Key(VK_HOME);
  Key(VK_DELETE);
  Type(u"x");
  EXPECT_EQ(Memo->MemoText(), u"abc");
  EXPECT_EQ(Changes, before);
  EXPECT_TRUE(Memo->HasUndo());
  // Selection and copy still work.
  Key(VK_END, {VK_SHIFT});
  EXPECT_EQ(Memo->SelText(), u"abc");
  Key('C', {VK_CONTROL});
  EXPECT_EQ(Clipboard()->AsText(), u"abc");
  Key('X', {VK_CONTROL});
  EXPECT_EQ(Memo->MemoText(), u"abc") << "Cut is not offered outside editing";
}

TEST_F(TextEditors, ClipboardByKeysAndWindowMessages) {
  Type(u"copy me");
  Key('A', {VK_CONTROL});
  EXPECT_EQ(Sel(), std::make_pair(0, 7));
  Key('C', {VK_CONTROL});
  EXPECT_EQ(Clipboard()->AsText(), u"copy me");
  Key(VK_END);
  Key('V', {VK_CONTROL});
  EXPECT_EQ(Memo->MemoText(), u"copy mecopy me");
  Key(VK_HOME, {VK_SHIFT});
  Key('X', {VK_CONTROL});
  EXPECT_EQ(Memo->MemoText(), u"");
  EXPECT_EQ(Clipboard()->AsText(), u"copy mecopy me");
  Key('Z', {VK_CONTROL});
  EXPECT_EQ(Memo->MemoText(), u"copy mecopy me") << "the cut is one undoable step";

  // The platform's edit commands do the same.
  Clipboard()->SetAsText(u"line one\r\nline two");
  Memo->SetMemoText(u"");
  Memo->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(Memo->MemoText(), u"line one line two") << "a break pasted into one line is one space";
  Memo->SetSelection(0, 4);
  Memo->Perform(WM_CUT, 0, 0);
  EXPECT_EQ(Memo->MemoText(), u" one line two");
  EXPECT_EQ(Clipboard()->AsText(), u"line");
  Memo->Perform(WM_APPCOMMAND, 0, MAKELPARAM(0, APPCOMMAND_UNDO));
  EXPECT_EQ(Memo->MemoText(), u"line one line two");
  Memo->SetSelection(5, 8);
  Memo->Perform(WM_CLEAR, 0, 0);
  EXPECT_EQ(Memo->MemoText(), u"line  line two");
  EXPECT_EQ(Clipboard()->AsText(), u"line") << "Clear leaves the clipboard alone";
}

TEST_F(TextEditors, APasswordNeverLeavesTheEditor) {
  Memo->SetOptions(TQuickMemoOptions{qmSingleLine, qmPassword});
  Type(u"se cret");
  UnicodeString shown;
  Memo->GetDisplayText(shown, 1);
  const char16_t p = TQuickCustomMemo::PasswordChar;
  EXPECT_EQ(shown, (UnicodeString{p, p, u' ', p, p, p, p, u'\r'})) << "spaces stay spaces";
  EXPECT_EQ(p, u'*') << "the star needs the interface font this system lacks";
  Clipboard()->SetAsText(u"before");
  Key('A', {VK_CONTROL});
  Key('C', {VK_CONTROL});
  Memo->Perform(WM_COPY, 0, 0);
  Memo->Perform(WM_CUT, 0, 0);
  Memo->Perform(WM_APPCOMMAND, 0, MAKELPARAM(0, APPCOMMAND_COPY));
  EXPECT_EQ(Clipboard()->AsText(), u"before");
  EXPECT_EQ(Memo->MemoText(), u"se cret") << "a cut that cannot copy deletes nothing";
  const auto menu = MenuState();
  EXPECT_NE(std::find(menu.begin(), menu.end(), u"Cut(off)"), menu.end());
  EXPECT_NE(std::find(menu.begin(), menu.end(), u"Copy(off)"), menu.end());
}

TEST_F(TextEditors, MouseClicksPlaceTheCaretAndDragsSelect) {
  Memo->SetMemoText(u"click and drag");
  Step(1000);
  zt::testing::Click(Before(6).x, Before(6).y);
  Flush();
  EXPECT_EQ(Memo->Caret(), 6);
  EXPECT_FALSE(Memo->HasSelection());
  // A drag from the start of "and" to the end of "drag".
  Step(1000);
  zt::testing::MoveMouse(Before(6).x, Before(6).y);
  zt::testing::PressButton(Button::Left);
  zt::testing::MoveMouse(Before(9).x, Before(9).y);
  zt::testing::MoveMouse(At(199, 12).x, At(199, 12).y);
  zt::testing::ReleaseButton(Button::Left);
  Flush();
  EXPECT_EQ(Sel(), std::make_pair(6, 14));
  EXPECT_EQ(Memo->Caret(), 14);
  // Shift+click moves the end, the anchor stays.
  Step(1000);
  zt::testing::KeyDown(VK_SHIFT);
  zt::testing::Click(Before(10).x, Before(10).y);
  zt::testing::KeyUp(VK_SHIFT);
  Flush();
  EXPECT_EQ(Memo->SelText(), u"and ");
  // Clicking an unfocused editor with a selection only focuses it.
  Other->SetFocus();
  PumpAll();
  ASSERT_FALSE(Memo->Focused());
  Step(1000);
  zt::testing::Click(CharPoint(1).x, CharPoint(1).y);
  Flush();
  EXPECT_TRUE(Memo->Focused());
  EXPECT_EQ(Memo->SelText(), u"and ") << "the selection survives the focusing click";
}

TEST_F(TextEditors, DoubleClickSelectsAWordAndDraggingExtendsByWords) {
  Memo->SetMemoText(u"alpha beta gamma delta");
  Step(1000);
  const POINT beta = CharPoint(7);
  zt::testing::Click(beta.x, beta.y);
  Step(10);
  zt::testing::MoveMouse(beta.x, beta.y);
  zt::testing::PressButton(Button::Left);  // the second press: a double click
  Flush();
  EXPECT_EQ(Memo->SelText(), u"beta ");
  // Forward into "gamma": whole words, "beta" stays.
  zt::testing::MoveMouse(CharPoint(13).x, CharPoint(13).y);
  Flush();
  EXPECT_EQ(Memo->SelText(), u"beta gamma ");
  // Backward into "alpha": the anchor flips to the end of "beta".
  zt::testing::MoveMouse(CharPoint(2).x, CharPoint(2).y);
  Flush();
  EXPECT_EQ(Memo->SelText(), u"alpha beta ");
  EXPECT_EQ(Memo->Caret(), 0);
  zt::testing::ReleaseButton(Button::Left);
  Flush();
  // Ctrl+click selects the whole line of a multi-line text.
  MultiLine(200, 100);
  Memo->SetMemoText(u"first line\rsecond line\rthird");
  Step(1000);
  zt::testing::KeyDown(VK_CONTROL);
  zt::testing::Click(CharPoint(14).x, CharPoint(14).y);
  zt::testing::KeyUp(VK_CONTROL);
  Flush();
  EXPECT_EQ(Memo->SelText(), u"second line\r");
}

TEST_F(TextEditors, ALongTextScrollsToKeepTheCaretInView) {
  Type(u"a text much longer than the box it is typed into");
  Settle();
  const int hpos = Memo->HPos();
  EXPECT_GT(Memo->HMax(), Memo->ClientWidth());
  EXPECT_GT(hpos, 0) << "the view followed the caret to the end";
  const float caret = Memo->CaretX() - hpos;
  EXPECT_GE(caret, 0);
  EXPECT_LE(caret, Memo->ClientWidth());
  Key(VK_HOME);
  Settle();
  EXPECT_EQ(Memo->HPos(), 0) << "and back at the start";
  // A click at the right end of the box finds the character shown there.
  Step(1000);
  zt::testing::Click(At(150, 12).x, At(150, 12).y);
  Flush();
  float l = 0, r = 0, t = 0;
  Memo->GetCharPos(Memo->Caret(), l, r, t);
  EXPECT_NEAR(l, 150, 12);

  // Multi-line, wrapped: the V scroller takes over, and the lines still fit
  // beside it.
  MultiLine(200, 60);
  Memo->SetMemoText(u"");
  for (int i = 0; i < 8; ++i) {
    Type(u"line");
    Key(VK_RETURN);
  }
  Settle();
  ASSERT_NE(Memo->VScroller(), nullptr);
  EXPECT_TRUE(Memo->VScroller()->Visible());
  EXPECT_EQ(Memo->HMax(), -1) << "wrapped text needs no H scroller";
  EXPECT_GT(Memo->VPos(), 0);
  EXPECT_LE(Memo->CaretY() + Memo->LineHeight() - Memo->VPos(), Memo->ClientHeight());
  EXPECT_EQ(Memo->VScroller()->LineSize(), Memo->LineHeight());
  EXPECT_LE(Memo->TextRect().right, Memo->VScroller()->Left()) << "laid out again clear of the scroller";
  // A page up moves by the lines the box shows (60 / 18: three), then line
  // by line to the top.
  Key(VK_PRIOR);
  EXPECT_EQ(Memo->Caret(), 25);
  Key(VK_HOME);
  for (int i = 0; i < 5; ++i) Key(VK_UP);
  Settle();
  EXPECT_EQ(Memo->Caret(), 0);
  EXPECT_EQ(Memo->VPos(), 0);
}

TEST_F(TextEditors, UpAndDownKeepTheColumn) {
  MultiLine(200, 100);
  Memo->SetMemoText(u"long first line\rab\rthird line here");
  Memo->SetSelection(-1, -1);
  Key(VK_HOME, {VK_CONTROL});
  for (int i = 0; i < 10; ++i) Key(VK_RIGHT);
  const float column = Memo->DesiredX();
  Key(VK_DOWN);
  EXPECT_EQ(Memo->Caret(), 18) << "the short line's end";
  Key(VK_DOWN);
  EXPECT_EQ(Memo->DesiredX(), column);
  EXPECT_EQ(Memo->Caret(), 19 + 10) << "the column comes back on a long line";
  Key(VK_UP, {VK_SHIFT});
  Key(VK_UP, {VK_SHIFT});
  EXPECT_EQ(Sel(), std::make_pair(10, 29));
}

TEST_F(TextEditors, ZoomStaysWithinItsLimitsAndKeepsTheLineUnderTheMouse) {
  // One line: Ctrl+wheel does nothing at all.
  Memo->SetMemoText(u"one line");
  const POINT mid = At(50, 12);
  zt::testing::MoveMouse(mid.x, mid.y);
  zt::testing::KeyDown(VK_CONTROL);
  zt::testing::Wheel(120);
  zt::testing::KeyUp(VK_CONTROL);
  Flush();
  EXPECT_EQ(Memo->QuickFont()->Height(), 16);
  EXPECT_EQ(Memo->HPos(), 0);

  MultiLine(200, 120, TQuickMemoOptions{});
  UnicodeString text;
  for (int i = 0; i < 40; ++i) text += u"line " + IntToStr(i) + u"\r";
  Memo->SetMemoText(text);
  Memo->SetVPos(200);
  Settle();
  const POINT p = At(30, 60);
  const std::int32_t under = Memo->HitTest(30, 60 + Memo->LineHeight() / 2.0f);
  zt::testing::MoveMouse(p.x, p.y);
  zt::testing::KeyDown(VK_CONTROL);
  zt::testing::Wheel(120);
  zt::testing::KeyUp(VK_CONTROL);
  Flush();
  EXPECT_EQ(Memo->QuickFont()->Height(), 17) << "one line width per notch";
  float l = 0, r = 0, t = 0;
  Memo->GetCharPos(under, l, r, t);
  EXPECT_NEAR(t - Memo->VPos(), 60 + Memo->LineHeight() / 2.0f, 1.5) << "the line stays under the mouse";
  // The limits: 8 .. Scale(32) pixels, whatever asks.
  Memo->Zoom(-100, POINT{0, 0});
  EXPECT_EQ(Memo->QuickFont()->Height(), 8);
  Memo->Zoom(10000 + 500, POINT{0, 0});
  EXPECT_EQ(Memo->QuickFont()->Height(), GetDispMetrics(Memo)->Scale(32));
  Memo->SetOptions(TQuickMemoOptions{qmNoZoom});
  Memo->Zoom(-1, POINT{0, 0});
  EXPECT_EQ(Memo->QuickFont()->Height(), 32);
}

TEST_F(TextEditors, AccessModesDecideWhatTheMenuOffers) {
  using V = std::vector<std::u16string>;
  Type(u"ab");
  Clipboard()->Clear();
  // Single-line editing: no Edit item, no zoom.
  EXPECT_EQ(MenuState(), (V{u"Undo", u"-", u"Cut(off)", u"Copy(off)", u"Paste(off)", u"Clear(off)", u"-", u"Select all",
                            u"-", u"Character map", u"-"}));
  Clipboard()->SetAsText(u"x");
  Key(VK_LEFT, {VK_SHIFT});
  EXPECT_EQ(MenuState(),
            (V{u"Undo", u"-", u"Cut", u"Copy", u"Paste", u"Clear", u"-", u"Select all", u"-", u"Character map", u"-"}));
  EXPECT_EQ(MenuItem(u"Cut")->ShortCut(), ShortCut('X', TShiftState{ssCtrl}));
  EXPECT_EQ(MenuItem(u"Clear")->ShortCut(), ShortCut(VK_DELETE, TShiftState{ssCtrl}));
  // Multi-line read-only with full access: Edit shows, unchecked.
  MultiLine(200, 100);
  Memo->SetMode(1);
  EXPECT_EQ(MenuState(), (V{u"Undo(off)", u"-", u"Cut(off)", u"Copy", u"Paste(off)", u"Clear(off)", u"-", u"Select all",
                            u"-", u"-", u"Edit", u"-View", u"Zoom in", u"Zoom out"}));
  Memo->ToggleEdit();
  EXPECT_EQ(Memo->Mode(), 0);
  EXPECT_TRUE(Memo->Focused()) << "editing takes the focus";
  EXPECT_TRUE(MenuItem(u"Edit")->Visible());
  Memo->PrepareContextMenu();
  EXPECT_TRUE(MenuItem(u"Edit")->Checked());
  // Read-only access: Edit hidden, editing cannot come back.
  Memo->SetAccessMode(qmReadOnly);
  EXPECT_EQ(Memo->Mode(), 1);
  EXPECT_FALSE(Memo->Focused()) << "a mode change gives the focus to the form";
  Memo->PrepareContextMenu();
  EXPECT_FALSE(MenuItem(u"Edit")->Visible());
  Memo->ToggleEdit();
  EXPECT_EQ(Memo->Mode(), 1);
  // View-only: no menu, no tab stop, the plain cursor.
  Memo->SetAccessMode(qmViewOnly);
  EXPECT_EQ(Memo->PrepareContextMenu(), nullptr);
  EXPECT_FALSE(Memo->TabStop());
  EXPECT_EQ(Memo->Cursor(), crDefault);
  Step(1000);
  zt::testing::Click(CharPoint(0).x, CharPoint(0).y);
  Flush();
  EXPECT_FALSE(Memo->HasSelection());
}

TEST_F(TextEditors, TheContextMenuPastesAndReportsAMissingCharacterMap) {
  Clipboard()->SetAsText(u"pasted");
  ChooseFromMenu(At(60, 12), u"Paste");
  EXPECT_EQ(Memo->MemoText(), u"pasted");
  ChooseFromMenu(At(60, 12), u"Select all");
  EXPECT_EQ(Memo->SelText(), u"pasted");
  ChooseFromMenu(At(60, 12), u"Cut");
  EXPECT_EQ(Memo->MemoText(), u"");
  ChooseFromMenu(At(60, 12), u"Undo");
  EXPECT_EQ(Memo->MemoText(), u"pasted");
  // This system has no character map: the user is told, nothing else runs.
  ChooseFromMenu(At(60, 12), u"Character map");
  ASSERT_EQ(Application->MessageBoxes().size(), 1u);
  EXPECT_EQ(Application->MessageBoxes()[0].Caption, u"Character map");
  EXPECT_NE(Application->MessageBoxes()[0].Text.find(u"\"charmap\" is not installed"), UnicodeString::npos)
      << zt::test::U8(Application->MessageBoxes()[0].Text);
  Key('M', {VK_CONTROL});
  EXPECT_EQ(Application->MessageBoxes().size(), 2u) << "the shortcut does the same";
}

TEST_F(TextEditors, EscapeAndEnterLeaveTheEditorUnlessAskedNotTo) {
  Key(VK_ESCAPE);
  EXPECT_FALSE(Memo->Focused());
  EXPECT_EQ(GetFocus(), Form->Handle()) << "the form has the keyboard";
  Memo->SetFocus();
  PumpAll();
  Key(VK_RETURN);
  EXPECT_TRUE(Other->Focused()) << "Enter moves on to the next control";
  Memo->SetFocus();
  PumpAll();
  Memo->SetOptions(TQuickMemoOptions{qmSingleLine, qmNoUnfocus});
  Key(VK_ESCAPE);
  Key(VK_RETURN);
  EXPECT_TRUE(Memo->Focused());
  EXPECT_EQ(Memo->MemoText(), u"") << "Enter inserts nothing into one line";
  // With qmNoUnfocusOnAccept, Enter only reports the exit.
  int exits = 0;
  struct TExitCounter {
    int* Count;
    void Exited(TObject*) { ++*Count; }
  } counter{&exits};
  Memo->OnExit = TNotifyEvent::Bind<&TExitCounter::Exited>(&counter);
  Memo->SetOptions(TQuickMemoOptions{qmSingleLine, qmNoUnfocusOnAccept});
  Key(VK_RETURN);
  EXPECT_TRUE(Memo->Focused());
  EXPECT_EQ(exits, 1);
  Memo->OnExit = TNotifyEvent{};
}

TEST_F(TextEditors, TheCaretBlinksWhileFocusedAndTheSystemCaretFollows) {
  Type(u"abc");
  EXPECT_EQ(Memo->CaretAlpha(), 256) << "fully shown right after an edit";
  // Its period is 800 ms: at 300 ms half, at 500 ms gone, at 900 ms back.
  const int expected[] = {128, 0, 256};
  const int at[] = {300, 500, 900};
  int now = 0;
  for (int i = 0; i < 3; ++i) {
    Step(at[i] - now);
    now = at[i];
    EXPECT_EQ(Memo->CaretAlpha(), expected[i]) << at[i] << " ms";
  }
  float l = 0, r = 0, t = 0;
  Memo->GetCharPos(3, l, r, t);
  EXPECT_EQ(Memo->CaretX(), l);
  const auto sys = zt::platform::Caret();
  EXPECT_EQ(sys.Wnd, Memo->Handle());
  EXPECT_EQ(sys.Pos.x, static_cast<LONG>(std::nearbyint(l)));
  EXPECT_EQ(sys.HideCount, 0);
  Other->SetFocus();
  PumpAll();
  EXPECT_EQ(Memo->CaretAlpha(), 0);
  EXPECT_EQ(zt::platform::Caret().Wnd, nullptr) << "the system caret goes with the focus";
  Step(400);
  EXPECT_EQ(Memo->CaretAlpha(), 0);
}

TEST_F(TextEditors, TheSelectionTextAndCaretArePainted) {
  Memo->SetMemoText(u"WWWW WWWW");
  Memo->SetSelColor(0xFF0000FF);  // opaque blue
  Memo->SetSelection(0, 4);
  PumpAll();
  TDIB* d = MakeSurface(200, 24, kBlack);
  PaintComposedTo(Memo, d, 0, 0);
  float l4 = 0, r4 = 0, t4 = 0, l8 = 0, r8 = 0, t8 = 0;
  Memo->GetCharPos(4, l4, r4, t4);
  Memo->GetCharPos(8, l8, r8, t8);
  // The selection's rect runs from the first character to the space; the
  // text over it is white, so only pixels between the glyphs keep the
  // selection's blue.
  const RECT sel = InkBox(d, RECT{0, 0, 200, 24}, 0xFF202020);
  EXPECT_LE(sel.left, Memo->MarginX() + 1);
  int blue = 0, other = 0;
  for (int x = Memo->MarginX() + 1; x < static_cast<int>(l4) - 1; ++x)
    for (int y = 3; y < 21; ++y) {
      const std::uint32_t p = PixelAt(d, x, y);
      if (Channel(p, 0) > 200 && Channel(p, 2) < 60) ++blue;
      if (p == 0xFF202020) ++other;
    }
  EXPECT_GT(blue, 20);
  EXPECT_EQ(other, 0) << "every pixel of the selected run is selection or text";
  // Past the selection: the background and white text, no blue.
  for (int x = static_cast<int>(r4) + 1; x < static_cast<int>(l8); ++x)
    for (int y = 3; y < 21; ++y) EXPECT_LT(Channel(PixelAt(d, x, y), 0) - Channel(PixelAt(d, x, y), 2), 40);
  d->Free();

  // The caret: a bar in the font colour at its place.
  Memo->SetSelection(-1, -1);
  Key(VK_HOME);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_RIGHT);  // before the second word
  d = MakeSurface(200, 24, kBlack);
  PaintComposedTo(Memo, d, 0, 0);
  // One pixel wide at a fractional place: its cover spreads over two.
  const int cx = static_cast<int>(std::floor(Memo->CaretX()));
  const int cover = Channel(PixelAt(d, cx, 12), 1) + Channel(PixelAt(d, cx + 1, 12), 1) - 2 * 0x20;
  EXPECT_NEAR(cover, 255 - 0x20, 40) << "the caret is drawn";
  EXPECT_EQ(PixelAt(d, cx, 0), 0xFF202020u) << "within the margins";
  d->Free();
}

TEST_F(TextEditors, ALongTextIsDrawnFromItsVisibleBlocks) {
  MultiLine(200, 100, TQuickMemoOptions{});
  UnicodeString text;
  for (int i = 0; i < 300; ++i) text += u"row " + IntToStr(i) + u"\r";
  Memo->SetMemoText(text);
  const auto& blocks = Memo->BlockCache();
  ASSERT_GT(blocks.size(), 10u);
  // Each block starts at a line that begins in it.
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    float l = 0, r = 0, t = 0;
    Memo->GetCharPos(blocks[b].Index - 1, l, r, t);
    EXPECT_EQ(blocks[b].Y, static_cast<int>(std::nearbyint(t)) - Memo->TextRect().top);
    EXPECT_GE(blocks[b].Y, static_cast<int>(b) * Memo->BlockHeight());
    EXPECT_TRUE(blocks[b].Index == 1 || text[blocks[b].Index - 2] == u'\r');
  }
  // Scrolled far down, the rows shown there are painted (ink in the view).
  Memo->ScrollToPos(1, Memo->VMax() - 100, 0);
  PumpAll();
  TDIB* d = MakeSurface(200, 100, kBlack);
  PaintComposedTo(Memo, d, 0, 0);
  const RECT ink = InkBox(d, RECT{0, 0, 200, 100}, 0xFF202020);
  EXPECT_LT(ink.top, 20);
  EXPECT_GT(ink.bottom, 80);
  d->Free();
  const int line = Memo->HitTest(10, 50);
  EXPECT_GT(line, static_cast<int>(text.size()) * 2 / 3) << "hits are in the rows shown";
}

}  // namespace
