// The text editor's state, edits, modes, keys, mouse, gestures and context
// menu (layout, painting and the caret are in text_editor_paint.cpp).
#include "controls/text_editor.h"

#include <algorithm>
#include <cmath>

#include "controls/quick_menus.h"
#include "runtime/gui_thread.h"
#include "vcl/clipbrd.h"
#include "vcl/forms.h"
#include "vcl/sysutils.h"
#include "win/input.h"
#include "win/messages.h"
#include "win/windowing.h"

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

std::int32_t Len(const UnicodeString& S) { return static_cast<std::int32_t>(S.size()); }

}  // namespace

// ---------------------------------------------------------------------------
// Text routines

UnicodeString NormalizeMemoText(const UnicodeString& S, bool SingleLine) {
  // Works in one pass and never lengthens the text, so the reserved size is enough: "a\r\nb\n"
  // becomes "a\rb\r", or "a b " for a single line.
  UnicodeString r;
  r.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    char16_t c = S[i];
    if (c == kCR && i + 1 < S.size() && S[i + 1] == kLF) ++i;  // CR LF is one break
    if (c == kLF) c = kCR;                                     // so is a lone LF
    if (c == kCR && SingleLine) c = u' ';
    r += c;
  }
  return r;
}

// Maps accented Latin letters to a plain capital, so that the word test needs only A to Z: 0xE9
// becomes 0xC9 and then E. A character without an entry comes back unchanged.
char16_t FoldChar(char16_t C) {
  if (C >= u'a' && C <= u'z') return static_cast<char16_t>(C - 32);
  if (C == 0x0160 || C == 0x0161) return u'S';
  if (C == 0x0178 || C == 0xFF) return u'Y';
  if (C < 0xC0 || C > 0xFF) return C;
  if (C == 0xD0) return u'D';                                          // the capital eth alone
  const char16_t u = C >= 0xE0 ? static_cast<char16_t>(C - 0x20) : C;  // the small letters onto the capitals
  if (u >= 0xC0 && u <= 0xC5) return u'A';
  if (u == 0xC7) return u'C';
  if (u >= 0xC8 && u <= 0xCB) return u'E';
  if (u >= 0xCC && u <= 0xCF) return u'I';
  if (u == 0xD1) return u'N';
  if ((u >= 0xD2 && u <= 0xD6) || u == 0xD8) return u'O';
  if (u >= 0xD9 && u <= 0xDC) return u'U';
  if (u == 0xDD) return u'Y';
  return C;
}

bool IsMemoWordChar(char16_t C) {
  const char16_t f = FoldChar(C);
  return (f >= u'0' && f <= u'9') || (f >= u'A' && f <= u'Z');
}

// Moves the caret offset P back to the start of a word or line (Dir below 0), or forward past it
// and its separators. In "ab cd", 5 goes back to 3 and 0 goes forward to 3. A word move forward
// stops at a break, so it can return P unchanged.
void MemoWordMove(const UnicodeString& S, std::int32_t& P, int Dir, bool Lines) {
  // 1-based: S[p - 1] is the character at p.
  const std::int32_t n = Len(S);
  // p is the character just after the caret, or the last one at the end of the text. An empty text
  // gives 0, which the loops must keep away from at().
  std::int32_t p = std::min(std::max(P, 0) + 1, n);
  auto at = [&](std::int32_t i) { return S[static_cast<std::size_t>(i - 1)]; };
  auto isWord = [&](std::int32_t i) { return IsMemoWordChar(at(i)); };
  // A caret on a break counts with the line before it. The forward move takes the whole run of
  // breaks, so a selected line includes its line end.
  if (Lines) {
    while (p > 0 && at(p) == kCR) --p;
    if (Dir < 0) {
      while (p > 0 && at(p) != kCR) --p;
      ++p;
    } else {
      while (p >= 1 && p <= n && at(p) != kCR) ++p;
      while (p >= 1 && p <= n && at(p) == kCR) ++p;
    }
  } else {
    while (p > 0 && !isWord(p)) --p;
    if (Dir < 0) {
      while (p > 0 && isWord(p)) --p;
      ++p;
    } else {
      if (p < 1) p = 1;
      while (p <= n && isWord(p)) ++p;
      while (p <= n && !isWord(p) && at(p) != kCR) ++p;
    }
  }
  P = std::clamp(p - 1, 0, n);
}

// ---------------------------------------------------------------------------
// Creation

char16_t TQuickCustomMemo::PasswordChar = u'*';

TQuickCustomMemo::TQuickCustomMemo(TComponent* AOwner) : TVectorPanel(AOwner) {
  EnsureQuickFont();
  SetNoFlicker(true);
  SetFlags(QuickFlags() | QF_TouchTarget);
  SetScrollOptions(TQuickScrollBoxOptions{sbPan});
  // Without csDoubleClicks a second click would come as a plain one, and MouseDown would miss the
  // ssDouble that word selection depends on.
  ControlStyle().Include(csDoubleClicks);
  UpdateTextFlags();
  SetCursor(crIBeam);
}

TQuickCustomMemo::~TQuickCustomMemo() {
  RemoveAnimCallbacksOf(this);
  if (FSystemCaret) DestroyCaret();
  FreeAndNil(FMenu);
}

TQuickEdit::TQuickEdit(TComponent* AOwner) : TQuickCustomMemo(AOwner) { SetScrollerSize(0); }

void TQuickCustomMemo::Loaded() {
  TVectorPanel::Loaded();
  UpdateFontYOffset();
  UpdateTextFlags();
}

void TQuickCustomMemo::CreateWnd() {
  TVectorPanel::CreateWnd();
  UpdateLineHeight();
  UpdateLayout();
}

void TQuickCustomMemo::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  // MulDiv rounds to the nearest: a margin of 5 going from 96 to 120 becomes 6. The margins change
  // before the base class runs, so a layout started there already uses them.
  if (D != 0 && M != D) {
    FMarginX = MulDiv(FMarginX, M, D);
    FMarginY = MulDiv(FMarginY, M, D);
  }
  TVectorPanel::ChangeScale(M, D);
}

void TQuickCustomMemo::SetTextMargins(std::int32_t X, std::int32_t Y) {
  ZT_ASSERT_GUI();
  FMarginX = X;
  FMarginY = Y;
  UpdateLineHeight();
  UpdateLayout();
}

// ---------------------------------------------------------------------------
// State and edits

void TQuickCustomMemo::ClampState() {
  // Insert and erase need offsets inside the text. In a text of 3, a caret of 7 becomes 3; a
  // negative anchor means no selection and stays.
  const std::int32_t n = Len(FCur.Text);
  FCur.Caret = std::clamp(FCur.Caret, 0, n);
  if (FCur.SelAnchor >= 0) FCur.SelAnchor = std::min(FCur.SelAnchor, n);
  if (FCur.SelEnd >= 0) FCur.SelEnd = std::min(FCur.SelEnd, n);
}

// A single line puts the caret at its end; otherwise the caret keeps its offset, cut to the new
// length. OnChange comes from EndUpdate, so text set from code is reported too. The undo state
// belongs to the old text and is discarded.
void TQuickCustomMemo::SetMemoText(const UnicodeString& Value) {
  ZT_ASSERT_GUI();
  BeginUpdate();
  FCur.Text = NormalizeMemoText(Value, SingleLine());
  FCur.SelAnchor = FCur.SelEnd = -1;
  if (SingleLine()) FCur.Caret = Len(FCur.Text);
  ClampState();
  EndUpdate();
  ClearUndo();
}

bool TQuickCustomMemo::HasSelection() const {
  std::int32_t s = 0, e = 0;
  GetSelection(s, e);
  return s < e;
}

// The stored anchor and end keep the direction of selecting; here they come in text order, so 7
// and 3 yield 3 and 7. No selection yields 0 and 0, which SelText turns into an empty string.
void TQuickCustomMemo::GetSelection(std::int32_t& Start, std::int32_t& End) const {
  Start = End = 0;
  if (FCur.SelAnchor < 0 || FCur.SelEnd < 0) return;
  const std::int32_t n = Len(FCur.Text);
  Start = std::clamp(std::min(FCur.SelAnchor, FCur.SelEnd), 0, n);
  End = std::clamp(std::max(FCur.SelAnchor, FCur.SelEnd), 0, n);
}

UnicodeString TQuickCustomMemo::SelText() const {
  std::int32_t s = 0, e = 0;
  GetSelection(s, e);
  return FCur.Text.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
}

void TQuickCustomMemo::SetSelection(std::int32_t Anchor, std::int32_t End) {
  ZT_ASSERT_GUI();
  const TQuickMemoStrings before = FCur;
  if (Anchor < 0 || End < 0) {
    FCur.SelAnchor = FCur.SelEnd = -1;
  } else {
    FCur.SelAnchor = Anchor;
    FCur.SelEnd = End;
    FCur.Caret = End;
  }
  ClampState();
  ChangeSelection(before);
  UpdateCaretPos();
}

void TQuickCustomMemo::ChangeSelection(const TQuickMemoStrings& Before) {
  if (Before.SelAnchor != FCur.SelAnchor || Before.SelEnd != FCur.SelEnd || Before.Caret != FCur.Caret)
    InvalidateContent();
}

void TQuickCustomMemo::BeginUpdate() { ++FUpdateCount; }

// Only the outermost EndUpdate lays out and reports, so an edit of several steps gives one
// OnChange: a count of 2 drops to 1 and returns, a count of 1 drops to 0 and goes on.
void TQuickCustomMemo::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount > 0) return;
  UpdateLayout();
  if (OnChange) OnChange(this);
}

// There is one level of undo, holding text, caret and selection together. It has to be taken
// before the edit starts.
void TQuickCustomMemo::SaveUndo() { FUndo = FCur; }

void TQuickCustomMemo::Undo() {
  ZT_ASSERT_GUI();
  if (!HasUndo()) return;
  BeginUpdate();
  // The swap keeps the undone state, so a second Undo works as a redo; WndProc relies on this for
  // APPCOMMAND_REDO.
  std::swap(FCur, FUndo);
  ClampState();
  EndUpdate();
}

void TQuickCustomMemo::ClearUndo() {
  FUndo.Text.clear();
  FUndo.Caret = INT32_MAX;
}

// Only the raw erase: the undo copy, the layout and OnChange are up to the caller, through
// SaveUndo, BeginUpdate and EndUpdate.
void TQuickCustomMemo::DeleteSelection() {
  if (FMode != 0 || !HasSelection()) return;
  std::int32_t s = 0, e = 0;
  GetSelection(s, e);
  FCur.Text.erase(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
  FCur.Caret = s;
  FCur.SelAnchor = FCur.SelEnd = -1;
}

// Replaces the selection with S as one undo step. With "abcd", 1 to 3 selected and "X" inserted,
// the erase leaves "ad" with the caret at 1; the result is "aXd" with the caret at 2.
void TQuickCustomMemo::InsertText(const UnicodeString& S) {
  ZT_ASSERT_GUI();
  if (FMode != 0) return;
  const UnicodeString t = NormalizeMemoText(S, SingleLine());
  SaveUndo();
  BeginUpdate();
  DeleteSelection();
  ClampState();
  FCur.Text.insert(static_cast<std::size_t>(FCur.Caret), t);
  FCur.Caret += Len(t);
  FCur.SelAnchor = FCur.SelEnd = -1;
  ClampState();
  EndUpdate();
  ScrollCaretIntoView();
}

// C goes in without NormalizeMemoText, so a caller passes CR, not LF, for a break. Each call takes
// its own undo copy, so Undo reverts one typed character.
void TQuickCustomMemo::InsertChar(char16_t C) {
  ZT_ASSERT_GUI();
  if (FMode != 0) return;
  SaveUndo();
  BeginUpdate();
  DeleteSelection();
  ClampState();
  FCur.Text.insert(static_cast<std::size_t>(FCur.Caret), 1, C);
  ++FCur.Caret;
  RestartBlink();
  EndUpdate();
  ScrollCaretIntoView();
}

void TQuickCustomMemo::ClearSelection(bool Copy) {
  ZT_ASSERT_GUI();
  if (Copy) CopySelection();
  SaveUndo();
  BeginUpdate();
  DeleteSelection();
  EndUpdate();
  ScrollCaretIntoView();
}

void TQuickCustomMemo::CopySelection() {
  ZT_ASSERT_GUI();
  if (FOptions.Contains(qmPassword) || !HasSelection()) return;
  Clipboard()->SetAsText(SelText());
}

void TQuickCustomMemo::PasteText() {
  ZT_ASSERT_GUI();
  InsertText(Clipboard()->AsText());
}

void TQuickCustomMemo::SelectAll() {
  ZT_ASSERT_GUI();
  FCur.Caret = Len(FCur.Text);
  FCur.SelAnchor = 0;
  FCur.SelEnd = FCur.Caret;
  InvalidateContent();
  UpdateCaretPos();
  ScrollCaretIntoView();
}

// ---------------------------------------------------------------------------
// Modes and options

void TQuickCustomMemo::SetMode(std::uint8_t M) {
  ZT_ASSERT_GUI();
  // Mode 0 edits, 1 is read-only but allows selecting and copying, and 2 is a plain view without a
  // selection. Larger numbers count as 2.
  M = std::min<std::uint8_t>(M, 2);
  if (M == FMode) return;
  if (Focused()) KillFocusToForm(this);
  FMode = M;
  if (M == 2) {
    SetTabStop(false);
    FCur.SelAnchor = FCur.SelEnd = -1;  // nothing is selected in a view
    InvalidateContent();
  }
  if (M != 0) {
    // The caret's place is invalidated before its coordinates are dropped. MemoNoCaret then tells
    // the zoom commands and ShowContextMenu that there is no caret to go by.
    InvalidateCaret();
    FCaretX = FCaretY = MemoNoCaret;
    if (FSystemCaret) HideCaret(Handle());
  }
  SetCursor(M == 2 ? crDefault : crIBeam);
  UpdateTextFlags();
  Touch().SetInteractiveGestures(TInteractiveGestures{igZoom, igPan});
  // One finger pans only in a view; in the other modes a drag must stay free for selecting text.
  Touch().SetInteractiveGestureOptions(M == 2 ? TInteractiveGestureOptions{igoPanSingleFingerVertical}
                                              : TInteractiveGestureOptions{});
  Touch().SetTabletOptions(TTabletOptions{toPressAndHold});
}

void TQuickCustomMemo::SetAccessMode(TQuickMemoAccessMode Value) {
  ZT_ASSERT_GUI();
  FAccessMode = Value;
  SetMode(static_cast<std::uint8_t>(Value));
}

void TQuickCustomMemo::ToggleEdit() {
  ZT_ASSERT_GUI();
  const std::uint8_t m = FMode == 0 ? 1 : 0;
  // FAccessMode is the lowest mode allowed, on the same scale as FMode: with 0 the toggle goes
  // both ways, with 1 the request for mode 0 is refused.
  if (m < static_cast<std::uint8_t>(FAccessMode)) return;
  SetMode(m);
  if (m == 0 && CanFocus()) SetFocus();
}

void TQuickCustomMemo::SetOptions(TQuickMemoOptions Value) {
  ZT_ASSERT_GUI();
  if (Value == FOptions) return;
  const bool wasSingle = SingleLine();
  FOptions = Value;
  if (SingleLine() && !wasSingle) {
    // A single line holds no breaks.
    FCur.Text = NormalizeMemoText(FCur.Text, true);
    // Without this, Undo would bring breaks back into a single line. Stored breaks are lone CRs,
    // each replaced by one space, so the saved offsets remain valid.
    FUndo.Text = NormalizeMemoText(FUndo.Text, true);
  }
  UpdateFontYOffset();
  UpdateTextFlags();
}

void TQuickCustomMemo::SetAlignment(TAlignment Value) {
  ZT_ASSERT_GUI();
  FAlignment = Value;
  UpdateTextFlags();
}

void TQuickCustomMemo::SetSelColor(TPixelARGB Value) {
  ZT_ASSERT_GUI();
  FSelColor = Value;
  // The focus glow is the selection colour mixed into the panel's.
  // The red and blue exchange of a pixel turns it back into a GUI colour.
  const TWinColor sel = WinColorToPixel(Value) & 0xFFFFFF;
  SetFocusColor(static_cast<TColor>(BlendColors(sel, ColorToRGB(Color()) & 0xFFFFFF, 160) & 0xFFFFFF));
  InvalidateContent();
}

// ---------------------------------------------------------------------------
// Keys

bool TQuickCustomMemo::DialogKey(WORD Key) {
  // The form passes CM_DIALOGKEY around its controls, so a memo without the focus must let the key
  // go by.
  if (!Focused()) return false;
  if (Key == VK_ESCAPE && !FOptions.Contains(qmNoUnfocus)) {
    KillFocusToForm(this);
    return true;
  }
  if (Key == VK_RETURN && SingleLine() && !FOptions.Contains(qmNoUnfocus)) {
    if (FOptions.Contains(qmNoUnfocusOnAccept)) {
      if (OnExit) OnExit(this);
    } else {
      // As a Tab key: the form moves on to the next control.
      Perform(CN_KEYDOWN, VK_TAB, 0);
      if (Focused()) KillFocusToForm(this);
    }
    return true;
  }
  return false;
}

// Works out a range s to e and erases it: the selection if there is one, else a character or, with
// Ctrl, a word beside the caret. Outside mode 0 the text stays and only the selection is dropped.
void TQuickCustomMemo::DeleteByKey(bool Forward, bool Ctrl) {
  const TQuickMemoStrings before = FCur;
  ClampState();
  std::int32_t s = 0, e = 0;
  if (HasSelection()) {
    GetSelection(s, e);
  } else if (!Forward && FCur.Caret > 0) {
    s = FCur.Caret - 1;
    // s already stands one to the left, so from the start of a word the search finds the word
    // before: in "ab cd" with the caret at 3, s goes from 2 to 0.
    if (Ctrl) MemoWordMove(FCur.Text, s, -1, false);
    e = FCur.Caret;
  } else if (Forward && FCur.Caret < Len(FCur.Text)) {
    s = FCur.Caret;
    e = s;
    if (Ctrl)
      MemoWordMove(FCur.Text, e, 1, false);
    else
      ++e;
    // MemoWordMove stops at a break and can return s itself. In "ab\rcd" at 2 it does, and s + 1
    // then makes Ctrl+Delete remove the break.
    e = std::max(e, s + 1);
  }
  // Only an edit that changes the text is kept for Undo and reported.
  if (FMode == 0 && e > s) {
    SaveUndo();
    BeginUpdate();
    FCur.Text.erase(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
    FCur.Caret = s;
    FCur.SelAnchor = FCur.SelEnd = -1;
    EndUpdate();
  }
  FCur.SelAnchor = FCur.SelEnd = -1;
  ChangeSelection(before);
}

void TQuickCustomMemo::MoveCaretByKey(WORD Key, TShiftState Shift) {
  const TQuickMemoStrings before = FCur;
  const bool shift = Shift.Contains(ssShift) && FMode != 2;
  const bool ctrl = Shift.Contains(ssCtrl);
  // A new selection starts at the caret. An older anchor can be left from a click, since typing
  // moves the caret but not a collapsed anchor.
  if (shift && !HasSelection()) FCur.SelAnchor = FCur.Caret;
  const std::int32_t n = Len(FCur.Text);
  std::int32_t c = std::clamp(FCur.Caret, 0, n);
  // The x that vertical moves aim for. It is put back after UpdateCaretPos, so that a run of Up or
  // Down can cross a short line and return to its column.
  const float desired = FDesiredX;
  bool keepDesired = false;
  switch (Key) {
    case VK_LEFT:
      if (c > 0) {
        --c;
        if (ctrl) MemoWordMove(FCur.Text, c, -1, false);
      }
      break;
    case VK_RIGHT:
      if (ctrl)
        MemoWordMove(FCur.Text, c, 1, false);
      else if (c < n)
        ++c;
      break;
    case VK_HOME:
      while (c > 0 && FCur.Text[static_cast<std::size_t>(c - 1)] != kCR) --c;
      break;
    case VK_END:
      while (c < n && FCur.Text[static_cast<std::size_t>(c)] != kCR) ++c;
      break;
    default: {  // Up, Down, PageUp, PageDown
      float l = 0, r = 0, t = 0;
      GetCharPos(c, l, r, t);
      int lines = 1;
      if (Key == VK_PRIOR || Key == VK_NEXT) {
        RECT content{};
        GetContentRect(content);
        lines = std::max<int>(1, (content.bottom - content.top) / std::max(FLineHeight, 1));
      }
      if (Key == VK_UP || Key == VK_PRIOR) lines = -lines;
      // Aims at the middle of the target row. With a line height of 20 and the caret's row at 40,
      // Down gives 40 + 10 + 20 = 70, halfway through the row from 60 to 80. The scroll offsets
      // come off because HitTest takes client coordinates.
      c = HitTest(desired - static_cast<float>(HPos()),
                  t + FLineHeight / 2.0f + static_cast<float>(lines) * FLineHeight - static_cast<float>(VPos()));
      keepDesired = true;
      break;
    }
  }
  FCur.Caret = std::clamp(c, 0, n);
  if (shift)
    FCur.SelEnd = FCur.Caret;
  else
    FCur.SelAnchor = FCur.SelEnd = -1;
  ChangeSelection(before);
  UpdateCaretPos();
  if (keepDesired) FDesiredX = desired;
  RestartBlink();
  ScrollCaretIntoView();
}

void TQuickCustomMemo::KeyDown(WORD& Key, TShiftState Shift) {
  if (ShortCutCommand(Key, Shift)) {
    Key = 0;
    return;
  }
  switch (Key) {
    case VK_BACK:
    case VK_DELETE:
      DeleteByKey(Key == VK_DELETE, Shift.Contains(ssCtrl));
      RestartBlink();
      ScrollCaretIntoView();
      Key = 0;
      return;
    case VK_TAB:
      if (Shift.Contains(ssShift) || Shift.Contains(ssAlt)) break;
      InsertChar(u'\t');
      Key = 0;
      return;
    case VK_RETURN:
      if (!SingleLine()) InsertChar(kCR);
      Key = 0;
      return;
    case VK_SPACE:
      InsertChar(Shift.Contains(ssShift) ? u'\u2006' : Shift.Contains(ssCtrl) ? u'\u2000' : u' ');
      Key = 0;
      return;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
      MoveCaretByKey(Key, Shift);
      Key = 0;
      return;
    default: break;
  }
  TVectorPanel::KeyDown(Key, Shift);
}

void TQuickCustomMemo::KeyPress(WCHAR& Key) {
  TVectorPanel::KeyPress(Key);
  const char16_t c = Key;
  // KeyDown has already dealt with Tab, Enter and Space, which would be inserted twice here. Ctrl
  // combinations also arrive as control codes, such as 3 for Ctrl+C.
  if (c <= 0x20 || c == 0x7F) return;  // handled as keys
  if (FOptions.Contains(qmNumerical) && !(c == u'+' || c == u',' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9')))
    return;
  InsertChar(c);
}

// ---------------------------------------------------------------------------
// Mouse and gestures

void TQuickCustomMemo::SelectUnitAt(std::int32_t P) {
  // The unit is remembered in FWordAnchor for a drag that may follow. In "ab cd ef" with P at 4
  // the ends are 3 and 6, so the space after the word is included.
  const bool lines = FSelMode == 3;
  std::int32_t a = P, e = P;
  MemoWordMove(FCur.Text, a, -1, lines);
  MemoWordMove(FCur.Text, e, 1, lines);
  FWordAnchor[0] = a;
  FWordAnchor[1] = e;
  FCur.SelAnchor = a;
  FCur.SelEnd = e;
  FCur.Caret = e;
}

// The first unit stays selected in either direction. With 3 to 6 from "ab cd ef", a drag to 1
// gives anchor 6 and end 0, and a drag to 7 gives 3 and 8; min and max stop a drag inside the unit
// from shrinking it.
void TQuickCustomMemo::ExtendUnitTo(std::int32_t P) {
  const bool lines = FSelMode == 3;
  std::int32_t p = P;
  if (P < FWordAnchor[0]) {
    // Backward: the first unit's end is the anchor.
    MemoWordMove(FCur.Text, p, -1, lines);
    FCur.SelAnchor = FWordAnchor[1];
    FCur.SelEnd = std::min(p, FWordAnchor[0]);
  } else {
    MemoWordMove(FCur.Text, p, 1, lines);
    FCur.SelAnchor = FWordAnchor[0];
    FCur.SelEnd = std::max(p, FWordAnchor[1]);
  }
  FCur.Caret = FCur.SelEnd;
}

void TQuickCustomMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TVectorPanel::MouseDown(Button, Shift, X, Y);
  StopScrollerInertia();
  if ((Button == mbLeft || Button == mbRight) && FMode == 0 && !Focused() && CanFocus()) {
    SetFocus();
    if (HasSelection()) return;  // the selection survives the focusing click
  }
  if (Button != mbLeft || FMode == 2) return;
  const TQuickMemoStrings before = FCur;
  // FSelMode is 0 without a drag, 1 for characters, 2 for words and 3 for lines. MouseMove selects
  // only when it is not 0, so the returns above start no drag.
  FSelMode = 1;
  const std::int32_t p = HitTest(static_cast<float>(X), static_cast<float>(Y));
  FLastHit = p;
  if (Shift.Contains(ssShift)) {
    if (!HasSelection()) FCur.SelAnchor = FCur.Caret;
    FCur.SelEnd = p;
    FCur.Caret = p;
  } else {
    if (Shift.Contains(ssCtrl))
      FSelMode = 3;
    else if (Shift.Contains(ssDouble))
      FSelMode = 2;
    if (FSelMode >= 2) {
      SelectUnitAt(p);
    } else {
      FCur.SelAnchor = FCur.SelEnd = p;
      FCur.Caret = p;
    }
  }
  ClampState();
  ChangeSelection(before);
  UpdateCaretPos();
  RestartBlink();
}

void TQuickCustomMemo::MouseMove(TShiftState Shift, int X, int Y) {
  TVectorPanel::MouseMove(Shift, X, Y);
  if (FSelMode == 0) return;
  const std::int32_t p = HitTest(static_cast<float>(X), static_cast<float>(Y));
  if (p == FLastHit) return;
  FLastHit = p;
  const TQuickMemoStrings before = FCur;
  if (FSelMode >= 2) {
    ExtendUnitTo(p);
  } else {
    // A key pressed during the drag, such as Delete, can have set the anchor to -1.
    if (FCur.SelAnchor < 0) FCur.SelAnchor = FCur.Caret;
    FCur.SelEnd = p;
    FCur.Caret = p;
  }
  ClampState();
  ChangeSelection(before);
  UpdateCaretPos();
  RestartBlink();
  ScrollCaretIntoView();
}

void TQuickCustomMemo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TVectorPanel::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft) FSelMode = 0;
}

bool TQuickCustomMemo::DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) {
  if (Shift.Contains(ssCtrl)) {
    if (!SingleLine() && !FOptions.Contains(qmNoZoom) && WheelDelta != 0) {
      POINT p = ScreenToClient(MousePos);
      p.y += FLineHeight / 2;
      const int step = GetDispMetrics(this)->FLineWidth;
      Zoom(WheelDelta > 0 ? step : -step, p);
      Update();
    }
    return true;
  }
  return TVectorPanel::DoMouseWheel(Shift, WheelDelta, MousePos);
}

void TQuickCustomMemo::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  Handled = true;
  const bool begin = EventInfo.Flags.Contains(gfBegin);
  if (EventInfo.GestureID == igiZoom) {
    const float height = std::max(QuickFont()->Height(), 1.0f);
    if (begin) {
      // Ties the finger distance to the font height at the start: 200 apart at height 20 gives 10,
      // so 300 later asks for height 30, passed to Zoom as 10030. The lower limits of 1 keep the
      // factor above 0.
      FZoomFactor = static_cast<float>(std::max(EventInfo.Distance, 1)) / height;
    } else if (FZoomFactor > 0) {
      const int h = static_cast<int>(std::nearbyint(std::fabs(EventInfo.Distance / FZoomFactor)));
      Zoom(10000 + h, EventInfo.Location);
    }
  } else if (EventInfo.GestureID == igiPan) {
    if (begin) {
      // Keeps the touched point under the finger: scroll position 100 and y 50 give an anchor of
      // 150, and a finger at 30 then scrolls to 120.
      FPanAnchor = VPos() + EventInfo.Location.y;
    } else if (EventInfo.Flags.Contains(gfInertia)) {
      if (VScroller()) VScroller()->Release();
    } else {
      ScrollToPos(1, FPanAnchor - EventInfo.Location.y, 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Commands and the context menu

bool TQuickCustomMemo::CommandEnabled(TMenuCommand Command) {
  // Answers for the context menu and the shortcuts alike. Messages such as WM_CUT go straight to
  // RunCommand, which therefore tests the mode again, so the two have to be changed together.
  const bool editing = FMode == 0;
  const bool password = FOptions.Contains(qmPassword);
  switch (Command) {
    case mcUndo: return editing && HasUndo();
    case mcCut:
    case mcClear: return editing && HasSelection() && !password;
    case mcCopy: return HasSelection() && !password && FMode != 2;
    case mcPaste: return editing && Clipboard()->HasFormat(CF_UNICODETEXT);
    case mcSelectAll: return FMode != 2;
    case mcCharMap: return editing;
    case mcEdit: return FAccessMode == qmFull && !SingleLine();
    case mcZoomIn:
    case mcZoomOut: return !SingleLine() && !FOptions.Contains(qmNoZoom);
  }
  return false;
}

bool TQuickCustomMemo::RunCommand(TMenuCommand Command) {
  switch (Command) {
    case mcUndo:
      if (FMode == 0) Undo();
      break;
    case mcCut:
      if (FMode == 0) {
        // CopySelection refuses a password, so a cut would delete the text without a copy; it does
        // nothing instead.
        if (!FOptions.Contains(qmPassword)) ClearSelection(true);
      } else if (FMode == 1) {
        CopySelection();
      }
      break;
    case mcCopy:
      if (FMode != 2) CopySelection();
      break;
    case mcPaste:
      if (FMode == 0) PasteText();
      break;
    case mcClear:
      if (FMode == 0) ClearSelection(false);
      break;
    case mcSelectAll:
      if (FMode != 2) SelectAll();
      break;
    case mcCharMap: StartCharacterMap(); break;
    case mcEdit: ToggleEdit(); break;
    case mcZoomIn:
    case mcZoomOut: {
      const POINT p{static_cast<LONG>(std::nearbyint(FCaretX - HPos())),
                    static_cast<LONG>(std::nearbyint(FCaretY - VPos()))};
      Zoom(Command == mcZoomIn ? 1 : -1, FCaretX == MemoNoCaret ? POINT{0, 0} : p);
      break;
    }
  }
  return true;
}

namespace {

struct TMenuEntry {
  const char16_t* Caption;
  int Command;  // -1: a line or header
  WORD Key;
};

// ShortCutCommand and PrepareContextMenu both read this table, so a key and its menu item stay in
// step. The numbers are cast to TMenuCommand and must match its values.
constexpr TMenuEntry kMenu[] = {
    {u"Undo", 0, 'Z'},
    {u"-", -1, 0},
    {u"Cut", 1, 'X'},
    {u"Copy", 2, 'C'},
    {u"Paste", 3, 'V'},
    {u"Clear", 4, VK_DELETE},
    {u"-", -1, 0},
    {u"Select all", 5, 'A'},
    {u"-", -1, 0},
    {u"Character map", 6, 'M'},
    {u"-", -1, 0},
    {u"Edit", 7, 'E'},
    {u"-View", -1, 0},
    {u"Zoom in", 8, VK_UP},
    {u"Zoom out", 9, VK_DOWN},
};

}  // namespace

bool TQuickCustomMemo::ShortCutCommand(WORD Key, TShiftState Shift) {
  // AltGr arrives as Ctrl+Alt, so characters typed with it must not be taken for commands.
  if (!Shift.Contains(ssCtrl) || Shift.Contains(ssAlt) || Shift.Contains(ssShift)) return false;
  for (const TMenuEntry& e : kMenu) {
    if (e.Command < 0 || e.Key != Key) continue;
    const auto c = static_cast<TMenuCommand>(e.Command);
    // A disabled command leaves the key to KeyDown: with nothing selected, Ctrl+Delete is not
    // Clear and goes on to erase a word, and Ctrl+Up in a single line moves the caret instead of
    // zooming.
    if (!CommandEnabled(c)) return false;
    return RunCommand(c);
  }
  return false;
}

TQuickPopupMenu* TQuickCustomMemo::PrepareContextMenu() {
  ZT_ASSERT_GUI();
  if (PopupMenu() || FMode == 2) return nullptr;
  if (!FMenu) {
    FMenu = TQuickPopupMenu::Create(this);
    for (const TMenuEntry& e : kMenu) {
      TMenuItem* item =
          AddQuickMenuItem(FMenu->Items(), -1, e.Caption,
                           e.Command < 0 ? TNotifyEvent{} : TNotifyEvent::Bind<&TQuickCustomMemo::MenuClick>(this));
      if (e.Command < 0) continue;
      item->SetTag(e.Command);
      item->SetShortCut(ShortCut(e.Key, TShiftState{ssCtrl}));
      if (e.Command == mcEdit) item->SetAutoCheck(true);
    }
  }
  // The menu is built once, but its state is refreshed at each call, as the mode, selection and
  // clipboard change in between. Some commands are greyed when they cannot run, while the
  // character map, edit and zoom items are hidden.
  for (int i = 0; i < FMenu->Items()->Count(); ++i) {
    TMenuItem* item = FMenu->Items()->Items(i);
    if (item->IsLine()) {
      // The section header goes with the zoom items.
      if (item->Caption() == u"-View") item->SetVisible(CommandEnabled(mcZoomIn));
      continue;
    }
    const auto c = static_cast<TMenuCommand>(item->Tag());
    switch (c) {
      case mcCharMap: item->SetVisible(FMode == 0); break;
      case mcEdit:
        item->SetVisible(CommandEnabled(c));
        item->SetChecked(FMode == 0);
        break;
      case mcZoomIn:
      case mcZoomOut: item->SetVisible(CommandEnabled(c)); break;
      default: item->SetEnabled(CommandEnabled(c)); break;
    }
  }
  return FMenu;
}

void TQuickCustomMemo::MenuClick(TObject* Sender) {
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) RunCommand(static_cast<TMenuCommand>(item->Tag()));
}

void TQuickCustomMemo::ShowContextMenu(POINT Screen) {
  TQuickPopupMenu* menu = PrepareContextMenu();
  if (!menu) return;
  // A menu asked for by keyboard comes with -1, -1 and opens just below the caret, or at the
  // client area's top left when there is none.
  if (Screen.x == -1 && Screen.y == -1) {
    const float x = FCaretX == MemoNoCaret ? 0.0f : FCaretX - HPos();
    const float y = FCaretY == MemoNoCaret ? 0.0f : FCaretY - VPos() + FLineHeight;
    Screen = ClientToScreen(POINT{static_cast<LONG>(std::nearbyint(x)), static_cast<LONG>(std::nearbyint(y))});
  }
  menu->SetPopupComponent(this);
  menu->Popup(Screen.x, Screen.y);
}

void TQuickCustomMemo::StartCharacterMap() {
  UnicodeString error;
  if (!StartSystemProgram(u"charmap", error) && Application)
    Application->MessageBox(error, u"Character map", MB_OK | MB_ICONWARNING);
}

// ---------------------------------------------------------------------------
// Messages

void TQuickCustomMemo::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // The arrow keys are claimed so that they move the caret. Tab is claimed only with qmUseTab
    // and otherwise moves the focus.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | (FOptions.Contains(qmUseTab) ? DLGC_WANTTAB : 0); return;
    case CM_DIALOGKEY:
      if (DialogKey(static_cast<WORD>(Message.WParam))) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_SETFOCUS:
      TVectorPanel::WndProc(Message);
      if (Focused()) FocusGained();
      return;
    case WM_KILLFOCUS:
      TVectorPanel::WndProc(Message);
      FocusLost();
      return;
    case WM_CUT: RunCommand(mcCut); return;
    case WM_COPY: RunCommand(mcCopy); return;
    case WM_PASTE: RunCommand(mcPaste); return;
    case WM_CLEAR: RunCommand(mcClear); return;
    case WM_UNDO:
      RunCommand(mcUndo);
      Message.Result = 1;
      return;
    case WM_APPCOMMAND:
      switch (GET_APPCOMMAND_LPARAM(Message.LParam)) {
        case APPCOMMAND_UNDO:
        case APPCOMMAND_REDO: RunCommand(mcUndo); break;
        case APPCOMMAND_COPY: RunCommand(mcCopy); break;
        case APPCOMMAND_CUT: RunCommand(mcCut); break;
        case APPCOMMAND_PASTE: RunCommand(mcPaste); break;
        default: TVectorPanel::WndProc(Message); return;
      }
      Message.Result = 1;
      return;
    case WM_CONTEXTMENU:
      if (PopupMenu() || FMode == 2) break;
      ShowContextMenu(POINT{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
      Message.Result = 1;
      return;
    case CM_FONTCHANGED:
      TVectorPanel::WndProc(Message);
      UpdateFontYOffset();
      UpdateTextFlags();
      return;
    case CM_COLORCHANGED:
      TVectorPanel::WndProc(Message);
      // The focus colour is mixed with Color, so it has to be worked out again although the
      // selection colour is unchanged.
      SetSelColor(FSelColor);
      return;
    default: break;
  }
  TVectorPanel::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Zoom

void TQuickCustomMemo::Zoom(int Delta, POINT Point) {
  ZT_ASSERT_GUI();
  if (SingleLine() || FOptions.Contains(qmNoZoom)) return;
  // The character under Point is found with the old font still in place; its new position then
  // decides the scrolling.
  const std::int32_t at = HitTest(static_cast<float>(Point.x), static_cast<float>(Point.y));
  TQuickFont* font = QuickFont();
  const int current = static_cast<int>(std::nearbyint(font->Height()));
  // Above 9999, Delta is 10000 plus the wanted height, else a step: 10030 means 30, and -1 at
  // height 20 means 19.
  int h = Delta > 9999 ? Delta - 10000 : current + Delta;
  // The inner max keeps the upper limit from falling below 8, as std::clamp needs its limits in
  // order.
  h = std::clamp(h, 8, std::max(8, GetDispMetrics(this)->Scale(32)));
  h = std::clamp(h, 1, 1000);
  font->SetHeight(static_cast<float>(h));
  UpdateFontYOffset();
  UpdateTextFlags();
  StopScrollerSmoothing();
  float l = 0, r = 0, t = 0;
  GetCharPos(at, l, r, t);
  // Puts the character's row back at Point.y: with the row now at 300 and Point.y at 100, the view
  // scrolls to 200, held between 0 and VMax.
  const std::int32_t v = std::max(0, static_cast<std::int32_t>(std::nearbyint(t)) - static_cast<std::int32_t>(Point.y));
  ScrollToPos(1, std::min(VMax(), v), 0);
}
