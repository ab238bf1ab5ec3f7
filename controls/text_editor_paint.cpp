// The text editor's layout (text flags, line height, character positions,
// extents and the block cache), hit testing, the caret and its blink, and
// painting; the module's registration.
#include <algorithm>
#include <cmath>

#include "controls/text_editor.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "runtime/win_tools.h"
#include "vcl/sysutils.h"
#include "vcl/typinfo.h"
#include "win/clock.h"
#include "win/gdi.h"
#include "win/windowing.h"

using namespace glyvane;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The bottom of the text box when lines wrap. At 536,870,911 it is a quarter of the signed 32-bit
// limit, so shifting the box by a scroll position stays clear of overflow.
constexpr std::int32_t kUnbounded = 0x1FFFFFFF;
constexpr char16_t kCR = u'\r';
// The range-2 marker that dims what follows it (the decimals of a number).
constexpr char16_t kDimMarker = 0xE5A0;
// The 1 x 1 monochrome picture of the system caret (made on first use).
HBITMAP CaretBitmap = nullptr;

HBITMAP GetCaretBitmap() {
  if (!CaretBitmap) {
    // CreateBitmap reads its rows in 16-bit units, so even one pixel needs a two-byte source. The
    // caret the user sees is drawn by Paint.
    const std::uint16_t bits = 0;
    CaretBitmap = CreateBitmap(1, 1, 1, 1, &bits);
  }
  return CaretBitmap;
}

}  // namespace

// ---------------------------------------------------------------------------
// Text flags and metrics

void TQuickCustomMemo::UpdateTextFlags() {
  // Wrapping is a chain of choices: a single line beats word break, and word break beats character
  // break when both options are set.
  std::uint32_t f = QF_NoPrefix;
  if (FAlignment == taRightJustify) f |= QF_Right;
  if (FAlignment == taCenter) f |= QF_Center;
  if (SingleLine())
    f |= QF_VCenter;
  else if (FOptions.Contains(qmWordBreak))
    f |= QF_WordWrap;
  else if (FOptions.Contains(qmCharBreak))
    f |= QF_CharWrap;
  if (FOptions.Contains(qmFillWidth) && FMode != 0) f |= QF_FillWidth | QF_FillWidthAll;
  if (FMode == 0) f |= QF_Editing;
  FTextFlags = f;
  // The line height comes before the layout, because the block cache built there divides by
  // FBlockHeight.
  UpdateLineHeight();
  UpdateLayout();
}

void TQuickCustomMemo::UpdateLineHeight() {
  FLineHeight = std::max(QuickFont()->GetLinePitch(), 1);
  // The caret takes a twentieth of the font's line pitch, but at least one display line: a pitch
  // of 40 gives 2.0. This precedes the next step, which may stretch FLineHeight to the whole box
  // of a single-line editor.
  FCaretWidth = std::max(FLineHeight / 20.0f, static_cast<float>(GetDispMetrics(this)->FLineWidth));
  if (SingleLine() && HandleAllocated()) FLineHeight = std::max(ClientHeight() - 2 * FMarginY, 1);
  FBlockHeight = std::max(4 * FLineHeight, 4);
}

void TQuickCustomMemo::UpdateFontYOffset() {
  // Adds up two shifts: half of the extra pitch when the font has line spacing, less half of the
  // excess of the centered height when qmAutoYOffset is set outside a single line. With a pitch of
  // 30 and a line height of 20 the first part is 5. With neither in force the font keeps its
  // offset.
  TQuickFont* font = QuickFont();
  const float a = font->GetLineHeight();
  double c = 0;
  bool applied = false;
  if (font->YSpacing() != 1) {
    c = (font->GetLinePitch() - a) / 2.0;
    applied = true;
  }
  if (FOptions.Contains(qmAutoYOffset) && !SingleLine()) {
    c -= (font->GetCenteredHeight() - a) / 2.0;
    applied = true;
  }
  if (applied) font->SetYOffset(RoundInt(c - 0.49999999999999994));
}

// ---------------------------------------------------------------------------
// Display text and layout

void TQuickCustomMemo::GetDisplayText(UnicodeString& S, int Flags) {
  // Bit 0 of Flags marks a call for painting. The layout passes 0, so FPositions lines up with
  // FCur.Text index by index, while the dim marker and the handler's changes reach the painted
  // text alone.
  S = FCur.Text;
  if (FOptions.Contains(qmPassword))
    for (char16_t& c : S)
      if (c > 0x20) c = PasswordChar;
  const bool painting = Flags & 1;
  if (painting && FOptions.Contains(qmNumerical) && SingleLine()) {
    const TFormatSettings format = TFormatSettings::Invariant();
    if (StrToFloatDef(S, 2147483647.0, format) != 2147483647.0) {
      // A number without decimals has nothing to dim.
      const std::size_t at = S.find(format.DecimalSeparator);
      // The marker goes in front of the separator: 12.50 becomes 12, marker, .50, so the point is
      // dimmed too.
      if (at != UnicodeString::npos) S.insert(at, 1, kDimMarker);
    }
  }
  if (painting && OnGetDisplayText) OnGetDisplayText(this, S);
  // The closing CR gives the place behind the last character an entry of its own, which the caret
  // uses at the end of the text.
  S += kCR;
}

std::uint32_t TQuickCustomMemo::LayoutFlags() const {
  // A text wider than its unwrapped box starts at the box's left, so that
  // the extents reach all of it whatever the alignment.
  const bool wrap = !SingleLine() && (FTextFlags & (QF_WordWrap | QF_CharWrap));
  return FTextFlags | (!wrap && FAlignment != taLeftJustify ? QF_KeepInside : 0);
}

void TQuickCustomMemo::LayoutText(const UnicodeString& Display, TQFBox& Box) {
  // One entry more than there are characters: the text "ab" is three characters with its CR and
  // gets four entries. UpdateLayout takes the Top of the last one as the lower end of the text.
  FPositions.assign(Display.size() + 1, TQFCharPos{0, 0, 0});
  Box = TQFBox{static_cast<double>(FTextRect.left), static_cast<double>(FTextRect.top),
               static_cast<double>(FTextRect.right), static_cast<double>(FTextRect.bottom)};
  QuickFont()->GetCharPositions(Display, FPositions.data(), Box, LayoutFlags() | QF_LayoutLogical);
}

void TQuickCustomMemo::UpdateLayout() {
  InvalidateContent();
  // Setting the extents below leads to UpdateScrollers, which asks for a layout again; FInLayout
  // cuts that circle.
  if (!HandleAllocated() || FInLayout) return;
  FInLayout = true;
  UnicodeString display;
  GetDisplayText(display, 0);
  const RECT client = ClientRect();
  const bool wrap = !SingleLine() && (FTextFlags & (QF_WordWrap | QF_CharWrap));
  FTextRect = RECT{client.left + FMarginX, client.top + FMarginY, client.right - FMarginX, kUnbounded};
  // Keeps 32 pixels of width even after the scroller's share is taken off for the second layout.
  FTextRect.right = std::max<LONG>(FTextRect.right, FTextRect.left + VScrollerSize() + 32);
  // Without wrapping the lines run on past the right edge (which only
  // places aligned lines) and the box ends at the client bottom.
  if (!wrap) FTextRect.bottom = client.bottom - FMarginY;
  TQFBox box;
  LayoutText(display, box);
  auto textHeight = [&] {
    double h = std::nearbyint(FPositions.back().Top);
    if (FMode != 0) h = std::min<double>(h, FTextRect.bottom);
    return static_cast<std::int32_t>(h) + FMarginY;
  };
  std::int32_t height = textHeight();
  // Wrapped text that is too tall needs the vertical scroller, and the narrower box can break
  // lines elsewhere, so positions and height are worked out again.
  if (wrap && height > client.bottom - client.top) {
    FTextRect.right -= VScrollerSize();
    LayoutText(display, box);
    height = textHeight();
  }
  // A negative extent takes the scroller away: wrapped text has nothing to scroll sideways, and a
  // single line nothing vertically.
  SetHMax(wrap ? -1 : RoundInt(box.Right + 0.49999999999999994) + FMarginX);
  SetVMax(SingleLine() ? -1 : height);
  BuildBlockCache(display);
  FInLayout = false;
  UpdateCaretPos();
}

void TQuickCustomMemo::BuildBlockCache(const UnicodeString& Display) {
  // Records, per stretch of FBlockHeight pixels, the character to start drawing from. A single
  // line keeps the list empty, which makes DrawVisibleText draw the whole text.
  FBlocks.clear();
  if (SingleLine() || FPositions.empty()) return;
  const float top = static_cast<float>(FTextRect.top);
  const std::int32_t bh = FBlockHeight;
  // Enough blocks for the last top: every character's block exists.
  const double lastTop = std::max(0.0f, FPositions.back().Top - top);
  // With blocks 80 high, a last top of 200 gives floor(2.5) + 1 = 3 blocks.
  const std::size_t count = static_cast<std::size_t>(std::floor(lastTop / bh)) + 1;
  FBlocks.resize(count);
  std::size_t filled = 0;
  char16_t last1 = 0, last2 = 0;
  for (std::size_t i = 0; i < Display.size() && filled < count; ++i) {
    const float y = std::max(0.0f, FPositions[i].Top - top);
    const std::size_t b = std::min(count - 1, static_cast<std::size_t>(std::floor(y / bh)));
    // Opens the blocks up to the one this character falls in. With blocks of 80, the first
    // character at top 80 opens block 1; a block that no line starts in shares the character of
    // the next one. Index counts from 1.
    while (filled <= b) {
      TBlockCache& c = FBlocks[filled++];
      c.Y = RoundInt(FPositions[i].Top) - FTextRect.top;
      c.Index = static_cast<std::int32_t>(i) + 1;
      c.Prefix.clear();
      if (last1) c.Prefix += last1;
      if (last2) c.Prefix += last2;
    }
    // Noted after the blocks are opened: a marker that itself starts a block is part of the text
    // drawn from there and must not be in the prefix as well.
    const int range = GetGlyphRange(Display[i]);
    if (range == 1) last1 = Display[i];
    if (range == 2) last2 = Display[i];
  }
  // The last top can lie in a block that no character reaches; such blocks are dropped.
  FBlocks.resize(filled);
}

// ---------------------------------------------------------------------------
// Geometry

std::int32_t TQuickCustomMemo::HitTest(float X, float Y) const {
  // Turns a point in the window into a caret index from 0 to the text length. The scroll position
  // is added first, as FPositions is in content coordinates.
  const std::int32_t n = static_cast<std::int32_t>(FCur.Text.size());
  // The characters of the display text: the text and its closing CR.
  const std::int32_t count = std::min<std::int32_t>(n + 1, static_cast<std::int32_t>(FPositions.size()) - 1);
  if (count <= 0) return 0;
  const float x = X + static_cast<float>(HPos());
  const float y = SingleLine() ? FLineHeight / 2.0f + FMarginY : Y + static_cast<float>(VPos());
  // The line: the last character whose top is at or above y (the first
  // line when y is above all of them).
  auto end = std::upper_bound(FPositions.begin(), FPositions.begin() + count, y,
                              [](float v, const TQFCharPos& p) { return v < p.Top; });
  // The binary search relies on the tops not decreasing through the text.
  std::int32_t i = static_cast<std::int32_t>(end - FPositions.begin()) - 1;
  if (i < 0) {
    auto first = std::upper_bound(FPositions.begin(), FPositions.begin() + count, FPositions[0].Top,
                                  [](float v, const TQFCharPos& p) { return v < p.Top; });
    i = static_cast<std::int32_t>(first - FPositions.begin()) - 1;
  }
  const float lineTop = FPositions[static_cast<std::size_t>(i)].Top;
  // Walks back from the end of the line to a character whose middle is left of the point; the
  // caret goes behind it. With characters at 0 to 10 and 10 to 20, x = 14 passes the middle 15 and
  // stops at 5, giving index 1; x = 16 gives 2.
  for (; i >= 0; --i) {
    const TQFCharPos& p = FPositions[static_cast<std::size_t>(i)];
    if (p.Top < lineTop) break;
    // The break that ends the line is no place to stop at.
    if (i >= n || FCur.Text[static_cast<std::size_t>(i)] == kCR) continue;
    if ((p.Left + p.Right) / 2 < x) break;
  }
  return std::clamp(i + 1, 0, n);
}

void TQuickCustomMemo::GetCharPos(std::int32_t Index, float& Left, float& Right, float& Top) const {
  const std::int32_t n = static_cast<std::int32_t>(FCur.Text.size());
  // The closing CR and the end entry make two more positions than characters. Fewer mean the
  // layout does not cover the current text, and the corner inside the margins is given instead.
  if (n == 0 || FPositions.size() < static_cast<std::size_t>(n) + 2) {
    Left = Right = static_cast<float>(FMarginX);
    Top = static_cast<float>(FMarginY);
    return;
  }
  const TQFCharPos& p = FPositions[static_cast<std::size_t>(std::clamp(Index, 0, n))];
  Left = p.Left;
  Right = p.Right;
  Top = SingleLine() ? static_cast<float>(FMarginY) : p.Top;
}

void TQuickCustomMemo::ScrollCaretIntoView() {
  ZT_ASSERT_GUI();
  float x = FCaretX, y = FCaretY;
  // Outside mode 0 FCaretX and FCaretY are not kept up, so the place is looked up from the caret
  // index.
  if (FMode != 0 || x == MemoNoCaret) {
    float r = 0;
    GetCharPos(FCur.Caret, x, r, y);
  }
  const RECT r{RoundInt(x) - FMarginX, RoundInt(y) - FMarginY, RoundInt(x + FLineHeight / 2.0f) + FMarginX,
               RoundInt(y) + FLineHeight + FMarginY};
  ScrollRectIntoView(r);
}

// ---------------------------------------------------------------------------
// The caret

RECT TQuickCustomMemo::CaretRect() const {
  const LONG top = RoundInt(FCaretY);
  // Nearly half a pixel is added outwards on both sides so that the rounded rect covers the pixels
  // an antialiased caret touches: x 10.3 with width 1.5 ends at 11.8, and 9.8 and 12.3 round to 10
  // and 12.
  RECT r{RoundInt(FCaretX - 0.4999999701976776), top, RoundInt(FCaretX + FCaretWidth + 0.4999999701976776),
         top + FLineHeight};
  OffsetRect(&r, -HPos(), -VPos());
  return r;
}

void TQuickCustomMemo::InvalidateCaret() {
  if (HasCaretPlace()) InvalidateRect(CaretRect());
}

void TQuickCustomMemo::MoveSystemCaret() { SetCaretPos(RoundInt(FCaretX) - HPos(), RoundInt(FCaretY) - VPos()); }

void TQuickCustomMemo::UpdateCaretPos() {
  if (FMode != 0) return;
  float l = 0, r = 0, t = 0;
  GetCharPos(FCur.Caret, l, r, t);
  SetCaretXY(l, t);
}

void TQuickCustomMemo::SetCaretXY(float X, float Y) {
  if (FMode != 0 || (X == FCaretX && Y == FCaretY)) return;
  // The old place is invalidated while FCaretX and FCaretY still hold it, the new one at the end;
  // without both, a stale caret would stay or the new one not appear.
  InvalidateCaret();
  FCaretX = X;
  FCaretY = Y;
  if (FSystemCaret) {
    if (!HasCaretPlace()) {
      HideCaret(Handle());
    } else {
      MoveSystemCaret();
      ShowCaret(Handle());
    }
  }
  FDesiredX = X;
  InvalidateCaret();
}

void TQuickCustomMemo::RestartBlink() {
  FBlinkStart = GetTickCount();
  BlinkTick();
}

void TQuickCustomMemo::BlinkTick() {
  std::int32_t a = 0;
  if (FSystemCaret) {
    // An 800 ms period, fully shown right after each restart.
    const double t = static_cast<double>(static_cast<std::int32_t>(GetTickCount() - FBlinkStart)) - 100;
    const double v = std::cos(t * kPi / 400);
    const double d = 1 - std::fabs(v);
    const double sign = v > 0 ? 1 : (v < 0 ? -1 : 0);
    // The cubed term flattens the wave, so the caret rests near full and near off. At a restart
    // the cosine is 0.707, the level 15.8 rounds to 16 and alpha is 256; after 500 ms it is 0.
    // Ticks that stay on the same step of 16 cost no repaint.
    a = 16 * RoundInt(((1 - d * d * d) * sign * 0.5 + 0.5) * 16);
  }
  if (a == FCaretAlpha) return;
  FCaretAlpha = a;
  InvalidateCaret();
}

void TQuickCustomMemo::FocusGained() {
  if (!FSystemCaret && HandleAllocated()) {
    CreateCaret(Handle(), GetCaretBitmap(), 0, 0);
    FSystemCaret = true;
    if (HasCaretPlace()) {
      MoveSystemCaret();
      ShowCaret(Handle());
    }
  }
  // Has to follow the creation of the system caret, without which BlinkTick sets alpha to 0.
  RestartBlink();
  InvalidateContent();
  AddAnimCallback(BlinkEvent(), true);
}

void TQuickCustomMemo::FocusLost() {
  RemoveAnimCallback(BlinkEvent());
  if (FSystemCaret) {
    HideCaret(Handle());
    // The system caret is shared by the windows of a message queue, so it is given up along with
    // the focus.
    DestroyCaret();
    FSystemCaret = false;
  }
  FCaretAlpha = 0;
  FSelMode = 0;
  InvalidateContent();
}

// ---------------------------------------------------------------------------
// Panel overrides

void TQuickCustomMemo::UpdateScrollers() {
  TVectorPanel::UpdateScrollers();
  // The panel's own pass sets fixed steps of 32 and 128; these replace them with steps that follow
  // the line height.
  if (TQuickScrollBoxScroller* v = VScroller()) {
    v->SetLineSize(FLineHeight);
    v->SetPageSize(8.0 * FLineHeight);
  }
  // A single line takes its height from the client area, so a resize has to refresh it before the
  // layout.
  UpdateLineHeight();
  if (!FInLayout) UpdateLayout();
}

void TQuickCustomMemo::ScrollerChanged(TNumBar* Scroller) {
  TVectorPanel::ScrollerChanged(Scroller);
  // The system caret sits at a window position and does not move along with the scrolled content.
  if (FSystemCaret && HasCaretPlace()) MoveSystemCaret();
}

// ---------------------------------------------------------------------------
// Painting

void TQuickCustomMemo::Paint() {
  TVectorPanel::Paint();
  auto* canvas = QuickCanvasOf(this);
  TDIB* dib = canvas ? canvas->DIB : nullptr;
  if (!dib) return;
  RECT content{};
  GetContentRect(content);
  RECT saved{};
  dib->GetClipRect(saved);
  if (dib->IntersectClipRect(content, DIBClip_Surface)) {
    if (Style() == psPaintBg) dib->FillRectAlpha(content, WinColorToPixel(ColorToRGB(Color())), 256);
    // The order makes the layers: background, selection, text, then caret. The clip read back next
    // is the part that needs painting and limits which text blocks are drawn.
    FillSelection(dib);
    RECT clip{};
    dib->GetClipRect(clip);
    DrawVisibleText(dib, clip);
    if (FCaretAlpha > 0 && HasCaretPlace()) {
      const float x = FCaretX - HPos(), y = FCaretY - VPos();
      dib->FillRectAA(x, y, x + FCaretWidth, y + FLineHeight, QuickFont()->GetColorARGB(), FCaretAlpha, 2);
    }
  }
  // The fade goes over the finished text and needs the clip from before the content was cut out.
  dib->SetClipRect(saved, DIBClip_Surface);
  if (FOptions.Contains(qmVFadeOut) && FMarginY > 0) DrawFadeOut(dib, content);
}

void TQuickCustomMemo::FillSelection(TDIB* DIB) {
  std::int32_t s = 0, e = 0;
  GetSelection(s, e);
  if (s >= e || FPositions.size() < FCur.Text.size() + 2) return;
  // The top byte of the color becomes a strength from 1 to 256. A byte of 0x80 gives 129, which
  // drops to 86 outside mode 0 and to 43 in an editor without focus.
  int alpha = static_cast<int>(FSelColor >> 24) + 1;
  if (FMode != 0)
    alpha = alpha * 2 / 3;
  else if (!Focused())
    alpha /= 3;
  const TPixelARGB color = FSelColor | 0xFF000000u;
  const float dx = static_cast<float>(HPos()), dy = static_cast<float>(VPos());
  // One rect per run of characters that share a line.
  for (std::int32_t i = s; i < e;) {
    float left = 0, right = 0, top = 0;
    GetCharPos(i, left, right, top);
    // Taken from FPositions, since GetCharPos reports the margin as the top of a single line and
    // would not match the neighbours compared below.
    const float runTop = FPositions[static_cast<std::size_t>(i)].Top;
    std::int32_t j = i;
    while (j + 1 < e && FPositions[static_cast<std::size_t>(j) + 1].Top == runTop) ++j;
    const TQFCharPos& next = FPositions[static_cast<std::size_t>(j) + 1];
    float r = next.Left;
    float bottom = top + FLineHeight;
    if (next.Top != runTop) {
      // The run ends its line: up to the last character's right edge, down
      // to the next line.
      r = FPositions[static_cast<std::size_t>(j)].Right;
      // Reaching to the next line's top, not one line height down, lets the selected lines meet
      // without a gap or an overlap.
      if (!SingleLine()) bottom = next.Top;
    }
    if (r > left) DIB->FillRectAA(left - dx, top - dy, r - dx, bottom - dy, color, alpha, 2);
    i = j + 1;
  }
}

void TQuickCustomMemo::DrawVisibleText(TDIB* DIB, const RECT& Clip) {
  UnicodeString text;
  GetDisplayText(text, 1);
  RECT box = FTextRect;
  OffsetRect(&box, -HPos(), -VPos());
  const TPixelARGB color = QuickFont()->GetColorARGB();
  if (FBlocks.empty()) {
    DIB->DrawTextRect(QuickFont(), text, box, LayoutFlags(), color, 272);
    return;
  }
  // Only the blocks around the clip, from a block's first character on,
  // with the markers in force there.
  const std::int32_t count = static_cast<std::int32_t>(FBlocks.size());
  const std::int32_t base = FTextRect.top - VPos();
  // One line of slack is added on both sides of the clip for glyphs that reach out of their line.
  // With blocks of 80, lines of 20 and base 0, a clip from 170 to 300 gives blocks floor(150 / 80)
  // = 1 to floor(320 / 80) = 4.
  const std::int32_t first = std::clamp(static_cast<std::int32_t>(std::floor(
                                            static_cast<double>(Clip.top - base - FLineHeight) / FBlockHeight)),
                                        0, count - 1);
  const std::int32_t last =
      static_cast<std::int32_t>(std::floor(static_cast<double>(Clip.bottom - base + FLineHeight) / FBlockHeight));
  // Index was counted on the layout's text; a handler may have returned a shorter one for
  // painting, hence the limit to its size.
  const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(FBlocks[first].Index - 1), text.size());
  const std::size_t to = last + 1 < count
                             ? std::min<std::size_t>(static_cast<std::size_t>(FBlocks[last + 1].Index - 1), text.size())
                             : text.size();
  if (to <= from) return;
  // The box starts at the top of the block's first line, so the partial text lands where the full
  // text would have put it.
  box.top = base + FBlocks[first].Y;
  DIB->DrawTextRect(QuickFont(), FBlocks[first].Prefix + text.substr(from, to - from), box, LayoutFlags(), color, 272);
}

void TQuickCustomMemo::DrawFadeOut(TDIB* DIB, const RECT& Content) {
  const TPixelARGB back = GetBackColor();
  for (std::int32_t i = 0; i < FMarginY; ++i) {
    // The background is strongest at the outer edge and thins out towards the text: a margin of 3
    // gives 192, 128 and 64.
    const int alpha = 256 - RoundInt((i + 1) * 256.0 / (FMarginY + 1));
    DIB->FillRectAlpha(RECT{Content.left, Content.top + i, Content.right, Content.top + i + 1}, back, alpha);
    DIB->FillRectAlpha(RECT{Content.left, Content.bottom - 1 - i, Content.right, Content.bottom - i}, back, alpha);
  }
}

// ---------------------------------------------------------------------------
// Module

bool QuickMemos_Init() {
  // Reads UIFontFile, so the font has to be chosen before this runs.
  TQuickCustomMemo::PasswordChar = UIFontFile == u"segoeui" ? u'\u2605' : u'*';
  RegisterEnum<TQuickMemoAccessMode>("TQuickMemoAccessMode",
                                     {{"qmFull", qmFull}, {"qmReadOnly", qmReadOnly}, {"qmViewOnly", qmViewOnly}});
  RegisterEnum<TQuickMemoOption>("TQuickMemoOption", {{"qmSingleLine", qmSingleLine},
                                                      {"qmWordBreak", qmWordBreak},
                                                      {"qmCharBreak", qmCharBreak},
                                                      {"qmFillWidth", qmFillWidth},
                                                      {"qmAutoYOffset", qmAutoYOffset},
                                                      {"qmPassword", qmPassword},
                                                      {"qmNumerical", qmNumerical},
                                                      {"qmNoZoom", qmNoZoom},
                                                      {"qmUseTab", qmUseTab},
                                                      {"qmNoUnfocus", qmNoUnfocus},
                                                      {"qmNoUnfocusOnAccept", qmNoUnfocusOnAccept},
                                                      {"qmVFadeOut", qmVFadeOut},
                                                      {"qmHFadeOut", qmHFadeOut}});
  RegisterClassInfo<TQuickCustomMemo, TVectorPanel>("TQuickCustomMemo")
      .Property<&TQuickCustomMemo::SetMemoText>("Text")
      .Property<&TQuickCustomMemo::SetAccessMode>("AccessMode")
      .Property<&TQuickCustomMemo::SetOptions>("Options")
      .Property<&TQuickCustomMemo::SetAlignment>("Alignment")
      .Property<&TQuickCustomMemo::SetSelColor>("SelColor")
      .Property<&TQuickCustomMemo::OnGetDisplayText>("OnGetDisplayText")
      .Property<&TQuickCustomMemo::OnChange>("OnChange")
      .Property<&TQuickCustomMemo::SetTransparent>("Transparent")
      .Object<&TQuickCustomMemo::QuickFont>("QuickFont");
  RegisterClassInfo<TQuickEdit, TQuickCustomMemo>("TQuickEdit");
  return true;
}

void QuickMemos_Fini() {
  if (CaretBitmap) DeleteObject(CaretBitmap);
  // Cleared so that a later GetCaretBitmap makes a new bitmap instead of handing out a deleted
  // handle.
  CaretBitmap = nullptr;
}
