// The library's own-drawn text editor (module QuickMemos): TQuickCustomMemo,
// a vector panel that edits a text laid out and drawn by the font
// rasteriser, single-line (the default) or multi-line, with a caret of its
// own, keyboard and mouse selection by characters, words and lines, a
// one-level undo that toggles, the clipboard, a built-in context menu, zoom
// (Ctrl+wheel, the menu, a pinch), password and numerical modes and three
// access modes; TQuickEdit, the single-line variant without scrollers.
//
// Invariants:
// - The text holds single CR line breaks (CR LF and a lone LF become CR); a
//   single-line text holds none (each becomes a space).
// - Caret is a character index 0..length; SelAnchor and SelEnd are indexes
//   or -1; when both are >= 0 the selection covers min..max of the two, held
//   to the text (the edits treat an empty one as none).
// - The undo state is the state before the last edit, or none (its Caret is
//   INT32_MAX); setting the text forgets it. Undo exchanges the two states,
//   so a second Undo redoes.
// - Layout positions (one left, right and top per character of the display
//   text, which ends with an appended CR) are in content coordinates: the
//   text rect inset from the client rect by the margins; painting shifts
//   them by the scroll positions.
// - Mode 0 edits (caret shown, edits allowed), 1 is read-only (selection and
//   copy, no caret), 2 view-only (no selection, no menu, no tab stop);
//   AccessMode is the lowest mode the user may switch to.
//
// Threads: GUI thread only ([gui]); the caret blink runs on the shared
// animation timer, which calls back on the same thread.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "controls/vector_panel.h"
#include "graphics/quick_font.h"

class TQuickPopupMenu;
class TMenuItem;

// The edited state: text, caret and selection.
struct TQuickMemoStrings {
  UnicodeString Text;
  std::int32_t Caret = 0;
  std::int32_t SelAnchor = -1;
  std::int32_t SelEnd = -1;
  bool operator==(const TQuickMemoStrings&) const = default;
};

enum TQuickMemoAccessMode : std::uint8_t { qmFull, qmReadOnly, qmViewOnly };

enum TQuickMemoOption : std::uint8_t {
  qmSingleLine,         // one line; line breaks become spaces, Enter is a dialog key
  qmWordBreak,          // multi-line text wraps at words
  qmCharBreak,          // ... or at any character
  qmFillWidth,          // outside editing, lines are spaced out to the box width
  qmAutoYOffset,        // multi-line: the font is centred on its line pitch
  qmPassword,           // every character above the space shows as the password character
  qmNumerical,          // only "+,-.0123456789" can be typed; the decimals are shown dimmed
  qmNoZoom,             // no zoom by wheel, menu or pinch
  qmUseTab,             // Tab inserts a tab character instead of moving on
  qmNoUnfocus,          // Escape and Enter do not leave the editor
  qmNoUnfocusOnAccept,  // Enter calls OnExit and stays
  qmVFadeOut,           // the text fades out over the top and bottom margins
  qmHFadeOut,           // (no effect here)
};
using TQuickMemoOptions = TEnumSet<TQuickMemoOption, std::uint16_t>;

// One block of the layout: the top of its first character relative to the
// text rect, that character's 1-based index, and the last glyph-font marker
// characters of ranges 1 and 2 seen before it.
struct TBlockCache {
  std::int32_t Y = 0;
  std::int32_t Index = 1;
  UnicodeString Prefix;
};

// The display text may be changed before it is painted.
using TOnQuickMemoGetDisplayText = TEvent<void(TObject* Sender, UnicodeString& ThisText)>;

// The position value meaning "no caret".
constexpr float MemoNoCaret = -1048576.0f;

class TQuickCustomMemo : public TVectorPanel {
 public:
  VCL_CREATE(TQuickCustomMemo)
  // [gui] The panel, then its QuickFont, NoFlicker, touch target, panning
  // by the middle button, single-line full access, the I-beam cursor.
  explicit TQuickCustomMemo(TComponent* AOwner);
  // [gui] Removes the caret blink and frees the context menu.
  ~TQuickCustomMemo() override;

  // ---- Text and edits
  // [gui] The text (the control's Text is its caption tab, as on every
  // panel). The setter normalises, clears the selection, puts the caret at
  // the end of a single-line text, fires OnChange and forgets the undo state.
  const UnicodeString& MemoText() const { return FCur.Text; }
  void SetMemoText(const UnicodeString& Value);
  // [gui] The edited state; Caret, selection and the selected text.
  const TQuickMemoStrings& State() const { return FCur; }
  std::int32_t Caret() const { return FCur.Caret; }
  // [gui] True when the selection holds at least one character (an empty
  // one, anchor and end at the same place, counts as none).
  bool HasSelection() const;
  // [gui] The selection's bounds held to the text (both 0 without one).
  void GetSelection(std::int32_t& Start, std::int32_t& End) const;
  UnicodeString SelText() const;
  // [gui] Selects Anchor..End (indexes held to the text; -1 clears) with the
  // caret at End.
  void SetSelection(std::int32_t Anchor, std::int32_t End);
  // [gui] Nesting of changes: when the count returns to 0 the text is laid
  // out again and OnChange fires.
  void BeginUpdate();
  void EndUpdate();
  // [gui] The undo state := the current one; Undo exchanges them (nothing
  // without one); ClearUndo forgets it. HasUndo: one is kept.
  void SaveUndo();
  void Undo();
  void ClearUndo();
  bool HasUndo() const { return FUndo.Caret != INT32_MAX; }
  // [gui] Editing only: S (normalised) replaces the selection, the caret
  // goes past it.
  void InsertText(const UnicodeString& S);
  // [gui] Editing only: C replaces the selection, the caret goes past it.
  void InsertChar(char16_t C);
  // [gui] Editing only: the selection is deleted, the caret at its start.
  void DeleteSelection();
  // [gui] With Copy the selection goes to the clipboard first; then it is
  // deleted (editing only) as one undoable step.
  void ClearSelection(bool Copy);
  // [gui] The selected text to the clipboard; nothing in password mode (a
  // hidden text never leaves the editor).
  void CopySelection();
  // [gui] The clipboard's text through InsertText.
  void PasteText();
  // [gui] Everything selected, the caret at the end.
  void SelectAll();

  // ---- Modes and options
  // [gui] The current mode (0 editing, 1 read-only, 2 view-only) and the
  // lowest one the user may switch to; the AccessMode setter stores it and
  // switches to it.
  std::uint8_t Mode() const { return FMode; }
  void SetMode(std::uint8_t M);
  TQuickMemoAccessMode AccessMode() const { return FAccessMode; }
  void SetAccessMode(TQuickMemoAccessMode Value);
  // [gui] Between editing and read-only, never below AccessMode; editing
  // takes the focus.
  void ToggleEdit();
  TQuickMemoOptions Options() const { return FOptions; }
  void SetOptions(TQuickMemoOptions Value);
  bool SingleLine() const { return FOptions.Contains(qmSingleLine); }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // [gui] The selection colour 0xAARRGGBB (its alpha byte + 1 is the
  // selection's opacity); it also makes the panel's focus colour.
  TPixelARGB SelColor() const { return FSelColor; }
  void SetSelColor(TPixelARGB Value);

  // ---- Layout and geometry
  // [gui] Invalidates the content and lays the text out again (nothing
  // without a window).
  virtual void UpdateLayout();
  // [gui] The character index under a content point less the scroll
  // positions (client coordinates), 0..length.
  std::int32_t HitTest(float X, float Y) const;
  // [gui] Left, right and top of character Index (content coordinates).
  void GetCharPos(std::int32_t Index, float& Left, float& Right, float& Top) const;
  // [gui] The text as shown: password characters, the dimmed decimals of a
  // number and OnGetDisplayText when painting (Flags bit 0), then a CR.
  void GetDisplayText(UnicodeString& S, int Flags);
  // [gui] Scrolls the caret (or the character at it) into view.
  void ScrollCaretIntoView();
  // [gui] The caret follows the caret index (editing only).
  void UpdateCaretPos();
  // [gui] Moves the painted and the system caret (editing only).
  void SetCaretXY(float X, float Y);
  // [gui] Zooms the font: Delta above 9999 is the absolute height + 10000,
  // else a change of the height; Point (client coordinates) stays over the
  // same character. Nothing single-line or with qmNoZoom.
  void Zoom(int Delta, POINT Point);
  // [gui] The caret position (MemoNoCaret: none), the column kept for Up and
  // Down, the caret's opacity (0..256) and width.
  float CaretX() const { return FCaretX; }
  float CaretY() const { return FCaretY; }
  float DesiredX() const { return FDesiredX; }
  std::int32_t CaretAlpha() const { return FCaretAlpha; }
  float CaretWidth() const { return FCaretWidth; }
  std::int32_t LineHeight() const { return FLineHeight; }
  std::int32_t MarginX() const { return FMarginX; }
  std::int32_t MarginY() const { return FMarginY; }
  // [gui] The text's inset from the client rect (the control's Margins are
  // its place in its parent's alignment); the text is laid out again.
  void SetTextMargins(std::int32_t X, std::int32_t Y);
  std::uint32_t TextFlags() const { return FTextFlags; }
  const RECT& TextRect() const { return FTextRect; }
  const std::vector<TBlockCache>& BlockCache() const { return FBlocks; }
  std::int32_t BlockHeight() const { return FBlockHeight; }
  // [gui] The built-in context menu (null until first used).
  TQuickPopupMenu* ContextMenu() const { return FMenu; }
  // [gui] The context menu made on first use (null in view-only mode or
  // with a PopupMenu), its items enabled, shown and checked for the state.
  TQuickPopupMenu* PrepareContextMenu();

  TNotifyEvent OnChange;
  TOnQuickMemoGetDisplayText OnGetDisplayText;

  // ---- The blink
  // [gui] Restarts the blink (the caret fully shown) and one frame of it.
  void RestartBlink();
  void BlinkTick();

  // ---- Panel overrides
  // [gui] The panel's layout, then the line steps of the V scroller, the
  // line height and the layout.
  void UpdateScrollers() override;
  // [gui] The panel's scroll, then the system caret follows.
  void ScrollerChanged(TNumBar* Scroller) override;
  // [gui] The panel, the selection, the text and the caret.
  void Paint() override;
  void Loaded() override;
  void ChangeScale(int M, int D) override;
  // [gui] Focus, the dialog code and keys, the edit commands, the context
  // menu, fonts and colours; the rest to the panel.
  void WndProc(TMessage& Message) override;

  // The password character: U+2605, or "*" when the interface font is not
  // Segoe UI (set at module start).
  static char16_t PasswordChar;

 protected:
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(WCHAR& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) override;
  void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) override;
  void CreateWnd() override;

 private:
  enum TMenuCommand : std::uint8_t {
    mcUndo,
    mcCut,
    mcCopy,
    mcPaste,
    mcClear,
    mcSelectAll,
    mcCharMap,
    mcEdit,
    mcZoomIn,
    mcZoomOut,
  };
  void UpdateTextFlags();
  void UpdateLineHeight();
  void UpdateFontYOffset();
  std::uint32_t LayoutFlags() const;
  void LayoutText(const UnicodeString& Display, TQFBox& Box);
  void BuildBlockCache(const UnicodeString& Display);
  void FillSelection(TDIB* DIB);
  void DrawVisibleText(TDIB* DIB, const RECT& Clip);
  void DrawFadeOut(TDIB* DIB, const RECT& Content);
  RECT CaretRect() const;
  void InvalidateCaret();
  void FocusGained();
  void FocusLost();
  // The caret has a place (neither coordinate is MemoNoCaret).
  bool HasCaretPlace() const { return FCaretX != MemoNoCaret && FCaretY != MemoNoCaret; }
  // Moves the system caret to the caret's place on the scrolled client.
  void MoveSystemCaret();
  bool DialogKey(WORD Key);
  void MoveCaretByKey(WORD Key, TShiftState Shift);
  void DeleteByKey(bool Forward, bool Ctrl);
  void ChangeSelection(const TQuickMemoStrings& Before);
  void SelectUnitAt(std::int32_t P);
  void ExtendUnitTo(std::int32_t P);
  void ClampState();
  bool CommandEnabled(TMenuCommand Command);
  bool RunCommand(TMenuCommand Command);
  bool ShortCutCommand(WORD Key, TShiftState Shift);
  void MenuClick(TObject* Sender);
  void StartCharacterMap();
  void ShowContextMenu(POINT Screen);
  TAnimEvent BlinkEvent() { return TAnimEvent::Bind<&TQuickCustomMemo::BlinkTick>(this); }

  TQuickMemoStrings FCur;
  TQuickMemoStrings FUndo{UnicodeString(), INT32_MAX, -1, -1};
  TAlignment FAlignment = taLeftJustify;
  std::int32_t FMarginX = 4, FMarginY = 1;
  std::int32_t FLineHeight = 1;
  TQuickMemoAccessMode FAccessMode = qmFull;
  std::uint8_t FMode = 0;
  TQuickMemoOptions FOptions{qmSingleLine};
  float FCaretX = MemoNoCaret, FCaretY = MemoNoCaret;
  float FDesiredX = 0;
  std::uint32_t FBlinkStart = 0;
  float FCaretWidth = 1;
  std::int32_t FCaretAlpha = 0;
  bool FSystemCaret = false;
  TPixelARGB FSelColor = 0xFF0080FF;
  std::uint32_t FTextFlags = 0;
  TQuickPopupMenu* FMenu = nullptr;
  std::int32_t FSelMode = 0;
  std::int32_t FUpdateCount = 0;
  std::int32_t FWordAnchor[2] = {0, 0};
  std::int32_t FLastHit = -1;
  std::int32_t FPanAnchor = 0;
  float FZoomFactor = 1;
  RECT FTextRect{0, 0, 0, 0};
  std::vector<TQFCharPos> FPositions;
  std::int32_t FBlockHeight = 4;
  std::vector<TBlockCache> FBlocks;
  bool FInLayout = false;
};

// The single-line editor without scrollers (the name field of the name
// dialog).
class TQuickEdit : public TQuickCustomMemo {
 public:
  VCL_CREATE(TQuickEdit)
  // [gui] Both scroller sizes 0.
  explicit TQuickEdit(TComponent* AOwner);
};

// [any] The text with CR LF and lone LF as CR; single-line also turns every
// CR into a space.
UnicodeString NormalizeMemoText(const UnicodeString& S, bool SingleLine);
// [any] A-Z for a-z and the Latin-1 letters with accents folded to their
// base capital (À..Å, à..å to A; Ç, ç to C; ... ; Š, š to S); others as
// they are.
char16_t FoldChar(char16_t C);
// [any] A digit or a letter once folded.
bool IsMemoWordChar(char16_t C);
// [any] Moves character index P (0..length of S) by a word (Lines false) or
// a CR-bounded line in direction Dir (< 0 back, else forward), as word and
// line selection use it: back to the start of the unit at P; forward past
// its end up to the start of the next unit.
void MemoWordMove(const UnicodeString& S, std::int32_t& P, int Dir, bool Lines);

// [gui] Module steps: registers the editor classes; the password character
// follows the interface font; Fini deletes the caret bitmap.
bool QuickMemos_Init();
void QuickMemos_Fini();
