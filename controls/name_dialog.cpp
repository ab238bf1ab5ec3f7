// The name dialog's routine, its set-up and layout, its colour and icon
// buttons and its keys (the menus are in name_dialog_menus.cpp).
#include "controls/name_dialog.h"

#include <algorithm>
#include <cmath>

#include "controls/check_boxes.h"
#include "controls/quick_labels.h"
#include "controls/text_editor.h"
#include "gui/new_caption.h"
#include "gui/quick_controls.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "runtime/win_tools.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/sysutils.h"
#include "vcl/typinfo.h"
#include "win/input.h"

namespace {
// A GUI colour (0x00BBGGRR) as the editor's selection colour (0xFFRRGGBB).
TPixelARGB SelectionOf(TWinColor C) { return WinColorToPixel(C); }

// Newest first. EditNameColorIcon stores plain colours here with an empty name and icon 0, so the
// same colour picked again matches its old entry and moves up instead of taking a second slot.
std::array<TNameColor, 10> g_recentColors;
std::array<TNameColor, 10> g_recentPresets;

}  // namespace

UnicodeString PresetsFileName;

std::array<TNameColor, 10>& RecentColors() { return g_recentColors; }
std::array<TNameColor, 10>& RecentPresets() { return g_recentPresets; }

// Puts Entry first and keeps the order of the rest: with A B C D and Entry C, A and B shift one
// place right and the list becomes C A B D. The length stays ten. Entry must not refer to an
// element of List, because the shift runs before Entry is copied into slot 0.
void MoveToFront(std::array<TNameColor, 10>& List, const TNameColor& Entry) {
  auto at = std::find(List.begin(), List.end(), Entry);
  // A new entry takes over the last slot, so the shift overwrites the oldest one.
  if (at == List.end()) at = List.end() - 1;
  std::move_backward(List.begin(), at, at + 1);
  List[0] = Entry;
}

// ---------------------------------------------------------------------------
// The form

TNameEditForm::~TNameEditForm() {
  if (FIconFont) FIconFont->Free();
}

// Null for any Which other than 1 or 2. SetButtonColor and ColorButtonRightClick test for that;
// ButtonColor does not, so its callers must pass 1 or 2.
TQuickBtn* TNameEditForm::ColorButton(int Which) const {
  return Which == 1 ? Color1Btn : Which == 2 ? Color2Btn : nullptr;
}

std::int32_t TNameEditForm::ButtonColor(int Which) const {
  // System colours are resolved to RGB and cut to 24 bits, so the result can never equal INT_MAX,
  // the value that stands for "no colour" in Prepare.
  return static_cast<std::int32_t>(ColorToRGB(ColorButton(Which)->Color()) & 0xFFFFFF);
}

void TNameEditForm::FormCreate(TObject* Sender) {
  ZT_ASSERT_GUI();
  ApplyStyleMetrics(1);
  SetStyle(fsFlat);
  SetOptions(Options() + wpNoFocusAnim);
  NewCaption->SetTextInactiveColor(static_cast<TColor>(LightenColor(ColorToRGB(Color()), 64)));
  // Must read the active text colour before it is overwritten further down; the other buttons then
  // copy it from CloseBtn.
  CloseBtn->SetColor(NewCaption->TextActiveColor());
  CloseBtn->QuickFont()->SetColor(ColorToRGB(NewCaption->TextInactiveColor()));
  for (TSysBtn* b : {MenuBtn, OkBtn}) {
    b->SetColor(CloseBtn->Color());
    b->QuickFont()->SetColor(CloseBtn->QuickFont()->Color());
  }
  IconBtn->SetColor(CloseBtn->Color());
  // The glyph gets the face colour of the other buttons, not their font colour.
  IconBtn->QuickFont()->SetColor(ColorToRGB(CloseBtn->Color()));
  // From here the caption text looks the same whether the window is active or not.
  NewCaption->SetTextActiveColor(NewCaption->TextInactiveColor());
  NameEdit->SetTextMargins(1, 0);
  // Without alignment the bar stays where Prepare puts it with SetBounds.
  NewCaption->SetAlign(alNone);
  // The row at the left of the bar: presets, accept, close.
  CloseBtn->SetLeft(OkBtn->Left() + OkBtn->Width());
}

void TNameEditForm::FormActivate(TObject* Sender) {
  ZT_ASSERT_GUI();
  // A touch user gets the presets at once.
  if (MenuBtn->Visible() && InputDeviceType == 2) MenuBtn->ShowPopup(false);
}

// Fills and places the dialog before it is shown. INT_MAX as Color or Icon hides that button, so 0
// stays usable as a colour; the second colour depends on NDF_Color2 alone. A FontHeight of 0 means
// 19. The width w grows as parts are added, and the position comes last because it needs the final
// size.
void TNameEditForm::Prepare(int X, int Y, const UnicodeString& Caption, const UnicodeString& Name, std::int32_t Color,
                            std::int32_t Color2, std::int32_t Icon, int FontHeight, int AFlags) {
  ZT_ASSERT_GUI();
  Flags = static_cast<std::uint8_t>(AFlags);
  ResetMinMax();
  NewCaption->SetCaption(Caption);

  // The name field.
  NameEdit->QuickFont()->SetHeight(static_cast<float>(std::clamp(FontHeight == 0 ? 19 : FontHeight, 1, 1000)));
  NameEdit->SetMemoText(Name);
  NameEdit->SelectAll();
  const int l = NameEdit->QuickFont()->GetOddHeight(1);
  const bool named = !(AFlags & NDF_NoName);
  NameEdit->SetVisible(named);
  // A hidden control cannot hold the focus.
  if (!named) SetActiveControl(nullptr);
  // Seven line heights wide with a name field, so a line of 25 gives 175; otherwise just wide
  // enough for the button row that ends with CloseBtn.
  int w = named ? 7 * l : CloseBtn->Left() + CloseBtn->Width();
  SearchLabel->SetVisible(AFlags & NDF_Search);

  // The icon.
  IconBtn->SetVisible(Icon != INT_MAX);
  if (Icon != INT_MAX) {
    IconBtn->QuickFont()->SetName("JQGlyphsEx.jqfont");
    BuildIconMenu();
    SetIcon(Icon);
  }

  // The colours, at the right.
  const int h = NameEdit->Top() + l + NameEdit->Margins().Bottom() - WindowBorder().top;
  Color1Btn->SetVisible(Color != INT_MAX);
  if (Color != INT_MAX) {
    SetButtonColor(Color, 1);
    w += h;
    Color1Btn->SetAlign(alRight);
  }
  if (AFlags & NDF_Color2) {
    Color2Btn->SetVisible(true);
    // Runs after colour 1, so with two colours the selection in the name field takes its hue from
    // colour 2.
    SetButtonColor(Color2, 2);
    w += h;
    // Controls aligned to the same side are ordered by position, so this must move the button past
    // Color1Btn before it is aligned.
    Color2Btn->SetLeft(Color1Btn->Left() + Color1Btn->Width());  // the outer one
    Color2Btn->SetAlign(alRight);
    Color1Btn->SetHint(u"|^d^^F2 / F3^Select color (Shift + right click to copy color 2)");
  }
  if (Color != INT_MAX || (AFlags & NDF_Color2)) BuildColorMenu();

  // The presets.
  MenuBtn->SetVisible(AFlags & NDF_Presets);
  if (AFlags & NDF_Presets) BuildPresetsMenu();

  // Size, then the buttons and the title bar under the name field.
  SetContentBounds(INT_MAX, INT_MAX, w, h);
  FreezeMinMax();
  MenuBtn->Margins().SetRight(-1);
  OkBtn->Margins().SetRight(-1);
  // A height of 40 gives a width of 34. The widths must be settled here, since the title bar below
  // is limited by Color1Btn's left edge.
  for (TQuickBtn* b : {Color1Btn, Color2Btn}) b->SetWidth(b->Visible() ? RoundInt(0.85 * b->Height()) : 0);
  const int ml = NewCaption->Margins().Left();
  // The bar overlaps the name field by one pixel. Without a field it is placed from its bottom
  // edge, one pixel below Color1Btn's: a button ending at 30 and a bar 20 high give 11.
  const int top = named ? NameEdit->Top() + NameEdit->Height() - 1
                        : Color1Btn->Top() + Color1Btn->Height() - NewCaption->Height() + 1;
  // The second limit lets the bar reach at most 6 pixels past Color1Btn's left edge: with ml 5 and
  // the button at 200 the width is 203, and the bar runs from 3 to 206.
  const int width = std::min(w + NewCaption->TextRightGap() - ml + 2, Color1Btn->Left() - ml + 8);
  NewCaption->SetBounds(ml - 2, top, width, NewCaption->Height());
  NewCaption->SetTextLeft(CloseBtn->Left() + CloseBtn->Width());
  ApplyPopupMetrics(this);

  // The place: at the cursor, or with Y the middle of the name field; inside
  // the work area less the top frame on every side.
  const TBounds b = GetContentBounds();
  int left = X, y = Y;
  POINT cursor{0, 0};
  TMonitor* monitor = nullptr;
  // An X of -1 asks for the cursor position, and Y is then ignored.
  if (X == -1) {
    if (GetCursorPos(&cursor)) {
      const int gap = GetDispMetrics(this)->Scale(9);
      // The cursor ends up inside the bottom right corner: at x 500 with a gap of 9 and a width of
      // 206, left is 303 and the right edge 509.
      left = cursor.x + gap - b.W;
      y = cursor.y + gap - b.H;
      monitor = Screen->MonitorFromPoint(cursor);
    } else {
      // No cursor position: centre the dialog. The monitor stays null, so the clamping below uses
      // the same work area.
      const RECT work = Screen->WorkAreaRect();
      left = (work.left + work.right - b.W) / 2;
      y = (work.top + work.bottom - b.H) / 2;
    }
  } else {
    // Moves up by half the field and its top margin: Y 300, a height of 24 and a margin of 4 give
    // 284.
    y = Y - (RoundInt(0.5 * NameEdit->Height()) + NameEdit->Margins().Top());
    monitor = Screen->MonitorFromPoint(POINT{X, Y});
  }
  RECT work = monitor ? monitor->WorkareaRect() : Screen->WorkAreaRect();
  const int inset = NCBorder().top + 1;
  InflateRect(&work, -inset, -inset);
  // The outer max wins, so a dialog larger than the work area keeps its left and top edges inside
  // and runs over at the right and bottom.
  left = std::max<int>(work.left, std::min<int>(left, work.right - b.W));
  y = std::max<int>(work.top, std::min<int>(y, work.bottom - b.H));
  SetContentBounds(left, y, b.W, b.H);
}

// ---------------------------------------------------------------------------
// Buttons

void TNameEditForm::SetButtonColor(std::int32_t C, int Which) {
  ZT_ASSERT_GUI();
  TQuickBtn* b = ColorButton(Which);
  if (!b) return;
  b->SetColor(static_cast<TColor>(C));
  float h = 0, l = 0, s = 0;
  ColorToHLS(static_cast<TWinColor>(C), h, l, s);
  // Only hue and saturation come from the button; the fixed lightness keeps the selection visible
  // for very pale or very dark colours.
  NameEdit->SetSelColor(SelectionOf(HLSToColor(h, 0.38f, s)));
  NameEdit->Invalidate();
}

// The tag is the dialog's record of the icon: F5 and EditNameColorIcon read it back. Codes 1 to
// 0x3FF show a private-use character, so 5 becomes 0xF405. For any other code the caption is
// emptied and a larger down arrow shown, while the tag still keeps the code.
void TNameEditForm::SetIcon(std::int32_t Code) {
  ZT_ASSERT_GUI();
  IconBtn->SetTag(Code);
  // This is a copy, so a change takes effect only through SetOptions.
  TTransBtnOptions o = IconBtn->Options();
  const TDispMetrics* dm = GetDispMetrics(IconBtn);
  if (Code > 0 && Code < 0x400) {
    IconBtn->SetCaption(UnicodeString(1, static_cast<char16_t>(0xF400 + Code)));
    o.Exclude(tbDownArrow);
    IconBtn->SetOptions(o);
    IconBtn->QuickFont()->SetHeight(static_cast<float>(dm->Scale(16)));
  } else {
    IconBtn->SetCaption(UnicodeString());
    o.Include(tbDownArrow);
    IconBtn->SetOptions(o);
    IconBtn->QuickFont()->SetHeight(static_cast<float>(dm->Scale(26)));
  }
}

// Opens on colour 1 whichever button is being set. Returns false and leaves the buttons alone when
// the user cancels.
bool TNameEditForm::ChooseSystemColor(int Which) {
  ZT_ASSERT_GUI();
  TColorDialog* d = TColorDialog::Create(this);
  d->SetOptions(TColorDialogOptions{cdFullOpen});
  const auto start = static_cast<TWinColor>(ButtonColor(1));
  d->SetColor(static_cast<TColor>(start));
  // The custom colours walk the hue circle from colour 1.
  float h = 0, l = 0, s = 0;
  ColorToHLS(start, h, l, s);
  for (int k = 0; k < 16; ++k) {
    float hue = h + k / 16.0f;
    // Wraps the hue into 0..1: a start of 0.8 at step 4 gives 1.05, which becomes 0.05. Step 0 is
    // colour 1's own hue.
    hue -= std::floor(hue);
    d->CustomColors().Add(u"Color" + UnicodeString(1, static_cast<char16_t>(u'A' + k)) + u"=" +
                          IntToHex(HLSToColor(hue, l, s), 8));
  }
  const bool chosen = d->Execute(Handle());
  if (chosen) SetButtonColor(static_cast<std::int32_t>(ColorToRGB(d->Color()) & 0xFFFFFF), Which);
  d->Free();
  return chosen;
}

void TNameEditForm::ColorButtonRightClick(int Which) {
  ZT_ASSERT_GUI();
  TQuickBtn* b = ColorButton(Which);
  if (!b) return;
  if (IsKeyDown(VK_SHIFT)) {
    // A plain copy of the other colour; the selection keeps its colour.
    if (Which == 1 && !Color2Btn->Visible()) return;
    // 3 - Which names the other button: 1 gives 2, and 2 gives 1.
    b->SetColor(ColorButton(3 - Which)->Color());
  } else {
    SetButtonColor(RandomMenuColor(), Which);
  }
}

void TNameEditForm::ColorButtonMouseDown(int Which, TMouseButton Button) {
  if (Button == mbMiddle)
    ChooseSystemColor(Which);
  else if (Button == mbRight)
    ColorButtonRightClick(Which);
}

void TNameEditForm::Color1BtnMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
  ColorButtonMouseDown(1, Button);
}

void TNameEditForm::Color2BtnMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
  ColorButtonMouseDown(2, Button);
}

void TNameEditForm::NameEditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
  ZT_ASSERT_GUI();
  const bool shift = Shift.Contains(ssShift);
  const bool two = Color2Btn->Visible();
  switch (Key) {
    case VK_RETURN: SetModalResult(mrOk); break;
    // ColorButtonRightClick reads the Shift key itself, so plain F2 draws a random colour for
    // button 1, while Shift+F2 with two colours copies colour 1 to button 2.
    case VK_F2:
      if (shift && two)
        ColorButtonRightClick(2);
      else if (Color1Btn->Visible())
        ColorButtonRightClick(1);
      break;
    case VK_F3: {
      const int which = shift && two ? 2 : 1;
      // The newest recent colour; 0 counts as an empty slot, and F3 then changes nothing.
      const std::int32_t recent = RecentColors()[0].Color;
      if (ColorButton(which)->Visible() && recent != 0) SetButtonColor(recent, which);
      break;
    }
    case VK_F5:
      // Replaces the name with the chosen icon's hint text; without an icon the tag is not above 0
      // and the name stays.
      if (IconBtn->Visible() && IconBtn->Tag() > 0) {
        NameEdit->SetMemoText(MixerIconHint(static_cast<std::int32_t>(IconBtn->Tag())));
        NameEdit->SelectAll();
      }
      break;
    default: return;
  }
  // Zero marks the key as handled, so the edit does not act on it too. Other keys returned above
  // and reach it unchanged.
  Key = 0;
}

// ---------------------------------------------------------------------------
// The routine

bool EditNameColorIcon(int X, int Y, const UnicodeString& Caption, UnicodeString& Name, std::int32_t& Color,
                       std::int32_t& Color2, std::int32_t& Icon, int FontHeight, int Flags) {
  ZT_ASSERT_GUI();
  // The form has no owner, so this routine must free it on both the normal and the exception path.
  TNameEditForm* f = TNameEditForm::Create(nullptr);
  bool result = false;
  try {
    f->Prepare(X, Y, Caption, Name, Color, Color2, Icon, FontHeight, Flags);
    const bool color1 = Color != INT_MAX, color2 = (Flags & NDF_Color2) != 0, icon = Icon != INT_MAX;
    // Only what the dialog showed goes back to the caller.
    auto takeColors = [&] {
      if (color1) Color = f->ButtonColor(1);
      if (color2) Color2 = f->ButtonColor(2);
    };
    if (Flags & NDF_IconOnly) {
      // The popup modes never show the form modally. Accepted is cleared first and read only after
      // the queued messages have run, so a choice that arrives through one of them still counts.
      f->Accepted = false;
      f->IconBtn->ShowPopup(true);
      Application->ProcessMessages();
      if (icon) Icon = static_cast<std::int32_t>(f->IconBtn->Tag());
      result = f->Accepted;
    } else if (Flags & NDF_ColorOnly) {
      f->Accepted = false;
      f->Color1Btn->ShowPopup(true);
      Application->ProcessMessages();
      // Unlike in the modal branch, the colours are copied back before the result is known; a
      // button nobody changed returns its starting colour as plain RGB.
      takeColors();
      result = f->Accepted;
    } else {
      result = f->ShowModal() == mrOk;
      if (result) {
        Name = f->NameEdit->MemoText();
        takeColors();
        if (icon) Icon = static_cast<std::int32_t>(f->IconBtn->Tag());
      }
    }
    // The recent lists follow whatever the result. A name without a colour
    // makes no preset: a preset's tag holds a colour and an icon.
    if (color1) MoveToFront(RecentColors(), TNameColor{UnicodeString(), Color, 0});
    // After a cancelled modal dialog, Name and Color are still the caller's values, and those are
    // what gets recorded.
    if (!Name.empty() && color1) MoveToFront(RecentPresets(), TNameColor{Name, Color, icon ? Icon : 0});
  } catch (...) {
    f->Free();
    throw;
  }
  f->Free();
  return result;
}

bool EditNameColor(int X, int Y, const UnicodeString& Caption, UnicodeString& Name, std::int32_t& Color, int FontHeight,
                   int Flags) {
  // INT_MAX hides the icon button, and color2 is a dummy whose value is dropped.
  std::int32_t color2 = 0, icon = INT_MAX;
  return EditNameColorIcon(X, Y, Caption, Name, Color, color2, icon, FontHeight, Flags);
}

bool EditName(int X, int Y, const UnicodeString& Caption, UnicodeString& Name, int FontHeight, int Flags) {
  // INT_MAX hides the colour button and also keeps the name out of both recent lists.
  std::int32_t color = INT_MAX;
  return EditNameColor(X, Y, Caption, Name, color, FontHeight, Flags);
}

// ---------------------------------------------------------------------------
// Module

bool NameDialogs_Init() {
  // VCL form streaming binds components and event handlers by these strings, so renaming a member
  // must not change its string.
  RegisterClassInfo<TNameEditForm, TQXBaseVectorForm>("TNameEditForm")
      .Field<&TNameEditForm::NameEdit>("NameEdit")
      .Field<&TNameEditForm::Color1Btn>("Color1Btn")
      .Field<&TNameEditForm::ColMenu>("ColMenu")
      .Field<&TNameEditForm::OkBtn>("OkBtn")
      .Field<&TNameEditForm::SearchLabel>("SearchLabel")
      .Field<&TNameEditForm::IconBtn>("IconBtn")
      .Field<&TNameEditForm::IconMenu>("IconMenu")
      .Field<&TNameEditForm::PresetsMenu>("PresetsMenu")
      .Field<&TNameEditForm::Color2Btn>("Color2Btn")
      .Method<&TNameEditForm::FormCreate>("FormCreate")
      .Method<&TNameEditForm::FormActivate>("FormActivate")
      .Method<&TNameEditForm::NameEditKeyDown>("NameEditKeyDown")
      .Method<&TNameEditForm::ColorBtnBeforePopup>("ColorBtnBeforePopup")
      .Method<&TNameEditForm::IconBtnBeforePopup>("IconBtnBeforePopup")
      .Method<&TNameEditForm::Color1BtnMouseDown>("Color1BtnMouseDown")
      .Method<&TNameEditForm::Color2BtnMouseDown>("Color2BtnMouseDown")
      .Method<&TNameEditForm::ColMenuPopup>("ColMenuPopup")
      .Method<&TNameEditForm::ColMenuOpenWindow>("ColMenuOpenWindow")
      .Method<&TNameEditForm::ColMenuSelectItem>("ColMenuSelectItem")
      .Method<&TNameEditForm::IconMenuPopup>("IconMenuPopup")
      .Method<&TNameEditForm::IconMenuOpenWindow>("IconMenuOpenWindow")
      .Method<&TNameEditForm::IconMenuSelectItem>("IconMenuSelectItem")
      .Method<&TNameEditForm::PresetsMenuOpenWindow>("PresetsMenuOpenWindow");
  return true;
}

void NameDialogs_Fini() {
  // Releases the strings held by these globals now instead of at static destruction. Both lists
  // are empty if the module is started again.
  for (auto* list : {&g_recentColors, &g_recentPresets}) list->fill(TNameColor{});
  PresetsFileName.clear();
}
