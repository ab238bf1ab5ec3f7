// The name dialog's menus: the colour menu (the system dialog, a random
// colour, the recent colours and a palette of 525), the icon menu over the
// icon table, the presets menu, their owner-drawn items, previews and the
// scheme each level window takes.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <string>

#include "controls/check_boxes.h"
#include "controls/menu_window.h"
#include "controls/name_dialog.h"
#include "controls/text_editor.h"
#include "gui/new_caption.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "vcl/canvas.h"
#include "vcl/forms.h"
#include "vcl/sysutils.h"
#include "win/clock.h"

namespace {
// Menu colours are kept as GUI colours, while the DIB calls take pixels with red and blue
// exchanged; every fill and text drawn below goes through this.
TPixelARGB Px(TWinColor C) { return WinColorToPixel(C); }

// The palette: 21 hues of 25 shades each (5 lightnesses x 5 saturations).
constexpr int kPaletteCount = 525;
// One palette column holds one hue. 525 / 25 gives 21 columns, and MeasureColorItem makes the
// first column 25 swatches high to match.
constexpr int kPaletteColumn = 25;
// Items before the palette: "More colors...", "Random color", 10 recent.
constexpr int kFirstColumn = 12;
// Random colours come from the two oldest recent colours and the palette.
constexpr int kRandomFrom = 10;

// Splits J into three digits: J % 5 picks the saturation (0.4 down to 0.075), J / 5 % 5 the
// lightness and J / 25 the hue. J = 37 gives saturation 0.2375, lightness step 2 (about 0.32) and
// hue 1.
TWinColor PaletteColor(int J) {
  const double sat = 0.4 - (J % 5) * 0.08125;
  const double k = (J / 5) % 5;
  // The power curve makes the steps smaller towards the dark end: k = 0 to 4 gives about 0.45,
  // 0.375, 0.32, 0.28 and 0.25.
  const double light = 0.45 - (1 - (std::pow(3.5, 1 - k / 4) - 1) / 2.5) * 0.2;
  double hue = ((J / 25) % 21) / 21.0 + 1.2428571428571429;
  // Keeps only the fraction, as the offset puts every hue above 1: hue 0 becomes about 0.243, and
  // hue 16 has gone round the circle to about 0.005.
  hue -= std::floor(hue);
  return LightenColor(HLSToColor(static_cast<float>(hue), static_cast<float>(light), static_cast<float>(sat)), 0);
}

std::minstd_rand& Rng() {
  // Seeded once, on the first call, so later menus continue the same sequence instead of
  // restarting it.
  static std::minstd_rand rng(static_cast<std::minstd_rand::result_type>(GetTickCount() | 1));
  return rng;
}

// The level window's scale while it is laid out or drawn.
float MenuScale() { return CurrentMenuWindow && CurrentMenuWindow->Prop ? CurrentMenuWindow->Prop->ScaleFactor : 1.0f; }

// The side of a palette swatch (even) in the level window being laid out or drawn.
int SwatchSize() { return RoundInt(std::max(MenuScale(), 1.0f) * 14) & ~1; }

// The order here is the menu order. Codes must stay within 0 to 255, because BuildPresetsMenu
// keeps only the low byte of an icon. A hint's \x escape runs on through any hex digits after it,
// so it must be followed by another character, as the g in "Solf\xE8ge".
const TMixerIcon kIcons[] = {
    {-1, "-Reset"},
    {0, "None"},
    {-1, "-Content"},
    {70, "Score"},
    {71, "Melodic score"},
    {72, "Step sequence"},
    {73, "Automation"},
    {74, "Automation"},
    {75, "Audio"},
    {116, "Master"},
    {-1, "-Instr"},
    {1, "Dry guitar"},
    {2, "Electric guitar"},
    {3, "Violin"},
    {90, "Banjo"},
    {8, "Trumpet"},
    {120, "Saxophone"},
    {4, "Snare drum"},
    {5, "Kick drum"},
    {7, "Bongos"},
    {128, "Tambourine"},
    {129, "Shaker"},
    {111, "Drum machine"},
    {123, "Drum pads"},
    {6, "Cymbal"},
    {239, "High Hat"},
    {-1, "- "},
    {80, "Gong"},
    {79, "Triangle"},
    {78, "Bell"},
    {121, "More cowbell"},
    {89, "Chimes"},
    {81, "Glockenspiel"},
    {12, "Piano / keyboard"},
    {9, "Organ"},
    {10, "Pan flute"},
    {91, "Flute"},
    {112, "Whistle"},
    {11, "Harp"},
    {-1, "-Solf\xE8ge"},
    {13, "Treble clef"},
    {14, "Bass clef"},
    {15, "Diapason"},
    {109, "Arpeggiato"},
    {-1, "-Synth"},
    {16, "Sawtooth / synthesizer"},
    {17, "Pulse / synthesizer"},
    {122, "Wobbling"},
    {18, "Sample"},
    {19, "Sliced loop"},
    {20, "Speech"},
    {21, "Male speech"},
    {22, "Female speech"},
    {23, "Vocoder"},
    {83, "Additive"},
    {84, "Subtractive"},
    {85, "FM"},
    {86, "Sustaining"},
    {87, "Plucked"},
    {127, "Brundel"},
    {-1, "-Effect"},
    {26, "Effect"},
    {82, "Compression"},
    {114, "Low-pass"},
    {115, "High-pass"},
    {117, "Equalizer"},
    {119, "Reverb"},
    {25, "Movie score"},
    {24, "Nature sounds"},
    {-1, "-Gear"},
    {27, "Plugin"},
    {96, "MIDI"},
    {28, "Headphones"},
    {29, "Speakers"},
    {30, "Microphone"},
    {31, "Jack plug"},
    {32, "CD / DVD"},
    {88, "LP"},
    {124, "Touchscreen"},
    {36, "Knob / remote control"},
    {35, "Joystick / remote control"},
    {-1, "-Misc"},
    {104, "Gear"},
    {95, "Wrench"},
    {103, "Scissors"},
    {102, "Magnifying glass"},
    {105, "Battery"},
    {107, "Magnet"},
    {92, "Padlock"},
    {110, "Folder"},
    {93, "Link"},
    {106, "Package"},
    {113, "Project"},
    {94, "Patch"},
    {99, "Time"},
    {125, "Building block"},
    {45, "Jet Set Willy"},
    {-1, "-Info"},
    {37, "Comment"},
    {100, "Pencil"},
    {41, "?"},
    {42, "!"},
    {43, "Good"},
    {44, "Bad"},
    {108, "Ugly"},
    {97, "Happy"},
    {98, "Sad"},
    {101, "Forbidden"},
    {38, "Visual"},
    {76, "Foreground"},
    {77, "Background"},
    {126, "Hot"},
    {-1, "-Number"},
    {59, "One"},
    {60, "Two"},
    {61, "Three"},
    {62, "Four"},
    {63, "Five"},
    {64, "Six"},
    {65, "Seven"},
    {66, "Eight"},
    {67, "Nine"},
    {-1, "-Routing"},
    {39, "Track routing"},
    {40, "Track routing"},
    {68, "Track routing"},
    {69, "Track routing"},
    {118, "Send"},
    {33, "In"},
    {34, "Out"},
    {-1, "-Channel"},
    {55, "Mono"},
    {56, "Stereo"},
    {57, "Stereo left"},
    {58, "Stereo right"},
    {-2, "-Quad"},
    {53, "Quad front"},
    {54, "Quad rear"},
    {-2, "-5.1"},
    {46, "5.1 front"},
    {47, "5.1 rear"},
    {48, "5.1 center + sub"},
    {-2, "-7.1"},
    {49, "7.1 front"},
    {50, "7.1 side"},
    {51, "7.1 rear"},
    {52, "7.1 center + sub"},
};

}  // namespace

// The table has static storage, so the span stays valid for the life of the process.
std::span<const TMixerIcon> MixerIcons() { return kIcons; }

UnicodeString MixerIconHint(std::int32_t Code) {
  // Without this, 0 would find "None" and -1 the first section header.
  if (Code <= 0) return UnicodeString();
  for (const TMixerIcon& i : kIcons)
    if (i.Code == Code) return AnsiToString(i.Hint);
  return UnicodeString();
}

// ---------------------------------------------------------------------------
// The colour menu

void TNameEditForm::BuildColorMenu() {
  ZT_ASSERT_GUI();
  // Filled once per form. The recent swatches are those of the first build, and colour 1 must
  // already be on its button, since it stands in for unused entries.
  if (FColorMenuBuilt) return;
  FColorMenuBuilt = true;
  const std::int32_t color1 = ButtonColor(1);
  TMenuItem* root = ColMenu->Items();
  // The order of the calls to add matters: measuring, drawing and the random choice recognise
  // items by their index. The Tag carries the item's colour; a negative one means the system
  // colour dialog.
  auto add = [&](const UnicodeString& Caption, std::int32_t Tag, const UnicodeString& Hint) {
    TMenuItem* i = AddQuickMenuItem(root, -1, Caption, TNotifyEvent::Bind<&TNameEditForm::ColorItemClick>(this));
    i->SetTag(Tag);
    i->SetHint(Hint);
    static_cast<TQuickMenuItem*>(i)->SetFlags(TQuickMenuItemFlags{qmfNoAnim});
    i->OnMeasureItem = TMenuMeasureItemEvent::Bind<&TNameEditForm::MeasureColorItem>(this);
    i->OnAdvancedDrawItem = TAdvancedMenuDrawItemEvent::Bind<&TNameEditForm::DrawColorItem>(this);
    return i;
  };
  const TWinColor plus = LightenColor(ColorToRGB(NewCaption->TextActiveColor()) & 0xFFFFFF, 16);
  // The negated colour does two jobs: its sign marks the item for ColorItemClick and
  // ColMenuSelectItem, and DrawColorItem negates it again to get the colour of the plus sign.
  add(u"More colors...", -static_cast<std::int32_t>(plus), UnicodeString());
  // The 0 is a placeholder; ColorBtnBeforePopup puts a random colour here before the menu opens.
  add(u"Random color", 0, UnicodeString());
  // An unused entry shows colour 1; the list itself keeps it unused.
  for (int k = 0; k < 10; ++k) {
    const std::int32_t c = RecentColors()[k].Color;
    add(UnicodeString(), c != 0 ? c : color1, u"Most recently used color " + IntToStr(k + 1));
  }
  for (int j = 0; j < kPaletteCount; ++j) {
    const TWinColor c = PaletteColor(j);
    TMenuItem* i = add(UnicodeString(), static_cast<std::int32_t>(c), u"Color " + IntToHex(c, 6));
    // The break at j = 0 also separates the palette from the 12 items of the first column.
    if (j % kPaletteColumn == 0) i->SetBreak(TMenuItem::mbBreak);
  }
}

std::int32_t TNameEditForm::RandomMenuColor() const {
  TMenuItem* root = ColMenu->Items();
  // Before BuildColorMenu has run there is nothing to choose from, so colour 1 is returned.
  if (root->Count() <= kRandomFrom) return ButtonColor(1);
  // Both bounds are included. With the full menu of 537 items the index is 10 to 536; "Random
  // color" itself, at index 1, is never picked.
  std::uniform_int_distribution<int> pick(kRandomFrom, root->Count() - 1);
  return static_cast<std::int32_t>(root->Items(pick(Rng()))->Tag());
}

void TNameEditForm::ColorBtnBeforePopup(TObject* Sender, POINT& P) {
  ZT_ASSERT_GUI();
  // The menu is shared by both colour buttons. It takes over the Tag of the button that opened it,
  // and the preview and click handlers read it to find their button.
  if (auto* b = dynamic_cast<TComponent*>(Sender)) ColMenu->SetTag(b->Tag());
  if (DefaultMenuProp) P.y -= DefaultMenuProp->BorderWidth;
  TMenuItem* root = ColMenu->Items();
  // Chosen anew before each popup, so the item shows the very colour that a click on it will set.
  if (root->Count() > 1) root->Items(1)->SetTag(RandomMenuColor());
}

void TNameEditForm::ColMenuPopup(TObject* Sender) {
  ZT_ASSERT_GUI();
  // Cleared for each popup, so a menu closed without a choice does not count as accepted. The
  // colours are saved because the previews overwrite those of the buttons.
  Accepted = false;
  SavedColor1 = ButtonColor(1);
  SavedColor2 = ButtonColor(2);
}

void TNameEditForm::ColMenuSelectItem(TObject* Sender, TMenuItem* Item) {
  ZT_ASSERT_GUI();
  const int which = static_cast<int>(ColMenu->Tag());
  TQuickBtn* b = ColorButton(which);
  if (!b) return;
  // A preview on the button; the saved colour comes back off the swatches.
  if (Item && Item->Tag() >= 0)
    b->SetColor(static_cast<TColor>(Item->Tag()));
  else
    b->SetColor(static_cast<TColor>(which == 2 ? SavedColor2 : SavedColor1));
}

void TNameEditForm::ColorItemClick(TObject* Sender) {
  ZT_ASSERT_GUI();
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  const int which = static_cast<int>(ColMenu->Tag());
  if (item->Tag() < 0) {
    // Chosen only when the system dialog is answered with OK.
    if (ChooseSystemColor(which)) Accepted = true;
    return;
  }
  // The preview changed only the button; SetButtonColor also gives the name field's selection the
  // new hue.
  SetButtonColor(static_cast<std::int32_t>(item->Tag()), which);
  Accepted = true;
}

void TNameEditForm::ApplyMenuScheme(TQuickPopupMenuWindow* Window, int Alpha) {
  TQuickMenuProp* p = Window->Prop;
  // The red and blue exchange of a pixel turns it back into a GUI colour.
  const TWinColor highlight = WinColorToPixel(NameEdit->SelColor());
  // The form's colour, lightened, is the base of the scheme and the name field's selection colour
  // its highlight, so a menu opened after a colour change follows the new hue.
  p->SchemeFromColor(LightenColor(ColorToRGB(Color()) & 0xFFFFFF, 164), highlight);
  p->Alpha = Alpha;
}

void TNameEditForm::ColMenuOpenWindow(TObject* Sender, TQuickPopupMenuWindow* Window) {
  ZT_ASSERT_GUI();
  TQuickMenuProp* p = Window->Prop;
  float s = p->ScaleFactor;
  if (InputDeviceType == 2 && s <= 1.5f) s = 1.5f;
  const RECT work = Screen->WorkAreaRect();
  // A column of 25 swatches is 350 pixels high at scale 1, so 400 pixels of the shorter side are
  // allowed for each unit of scale. A work area of 1920 x 1040 permits 2.6: swatches of 36, a
  // column of 900.
  const double fit = std::max(std::min(work.right - work.left, work.bottom - work.top) / 400.0, 1.0);
  // The limit is applied after the minimum of 1.5 and wins over it: with 500 pixels of height the
  // scale is at most 1.25.
  p->Scale(static_cast<float>(std::min<double>(s, fit)));
  ApplyMenuScheme(Window, 255);
  // Without margins and gaps the swatches touch and form one continuous field.
  p->Margins = RECT{0, 0, 0, 0};
  p->ColumnGap = p->NarrowGutterWidth = p->NarrowArrowWidth = 0;
}

void TNameEditForm::MeasureColorItem(TObject* Sender, TCanvas*, int& Width, int& Height) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  const int s = SwatchSize();
  const int index = ColMenu->Items()->IndexOf(item);
  // Palette items are plain squares; an item not found at the top level (index -1) is treated the
  // same way.
  if (index < 0 || index >= kFirstColumn) {
    Width = Height = s;
    return;
  }
  // The 4 extra pixels are how DrawColorItem tells the first column from the palette, so the two
  // must agree.
  Width = s + 4;
  const int more = Color1Btn->Height();
  // Adding just under a half makes the rounding go up for a fraction. With s = 14 and more = 24,
  // 326 / 12 = 27.17 becomes 28.
  const int recent = RoundInt((25 * s - more) / 12.0 + 0.49999999999999994);
  // "Random color" takes whatever is left, so the column is exactly 25 swatches high: 24 + 46 + 10
  // * 28 = 350 in the example above.
  Height = index == 0 ? more : index == 1 ? 25 * s - more - 10 * recent : recent;
}

void TNameEditForm::DrawColorItem(TObject* Sender, TCanvas* ACanvas, RECT ARect, TOwnerDrawState State) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  TDIB* dib = ACanvas ? ACanvas->DIB : nullptr;
  if (!item || !dib || !CurrentMenuWindow) return;
  const TWinColor frame = CurrentMenuWindow->Prop->FrameColor;
  const bool hot = State.Contains(odSelected);
  // The whole item is filled with the frame colour first; the strips that the later fills leave
  // out remain as separating lines.
  dib->FillRectAlpha(ARect, Px(frame), 256);
  const int index = ColMenu->Items()->IndexOf(item);
  if (index == 0) {
    // "More colors...": a plus sign, its colours swapped while hot.
    RECT r = ARect;
    r.right -= 2;
    const TWinColor c = static_cast<TWinColor>(-item->Tag());
    dib->FillRectAlpha(r, Px(hot ? c : frame), 256);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Both bars take their length from the width, whatever the height. Adding len back after
    // subtracting len / 2 keeps the full length when it is odd: 9 runs from cx - 4 to cx + 5.
    const int len = w / 2, cx = r.left + w / 2, cy = r.top + h / 2;
    const TPixelARGB bar = Px(hot ? frame : c);
    dib->FillRectAlpha(RECT{cx - len / 2, cy - 1, cx - len / 2 + len, cy + 1}, bar, 256);
    dib->FillRectAlpha(RECT{cx - 1, cy - len / 2, cx + 1, cy - len / 2 + len}, bar, 256);
    return;
  }
  const int s = SwatchSize();
  RECT r = ARect;
  // Only first-column items are wider than a swatch. They leave 2 pixels free at the right,
  // towards the palette, and 2 at the top, between each other.
  if (r.right - r.left != s) {
    r.right -= 2;
    r.top += 2;
  }
  dib->FillRectAlpha(r, Px(static_cast<TWinColor>(item->Tag()) & 0xFFFFFF), 256);
  if (hot) {
    const float hx = (r.right - r.left - 1) / 2.0f, hy = (r.bottom - r.top - 1) / 2.0f;
    // The ring is sized by the shorter half side, so it also fits the oblong items of the first
    // column. A swatch of 14 has half sides of 6.5: 5.2 rounds to 5 and t is 5.45.
    const float t = RoundInt(0.8 * std::min(hx, hy)) + 0.45f;
    dib->FillCircleLCD(r.left + hx, r.top + hy, t - 4.0f / 3.0f, t, 0xFF000000u, 2.0f / 3.0f);
  }
}

// ---------------------------------------------------------------------------
// The icon menu

void TNameEditForm::BuildIconMenu() {
  ZT_ASSERT_GUI();
  TMenuItem* root = IconMenu->Items();
  // Filled once per form; the table does not change.
  if (root->Count() > 0) return;
  for (const TMixerIcon& icon : kIcons) {
    const UnicodeString hint = AnsiToString(icon.Hint);
    if (icon.Code < 0) {
      TMenuItem* h = AddQuickMenuItem(root, -1, hint, TNotifyEvent{});
      // A header has no click handler, and its Tag of -1 tells the popup and preview handlers that
      // it is not an icon. The codes -1 and -2 both become -1 here.
      h->SetTag(-1);
      // The header is already counted, so the very first one, with a count of 1, starts no extra
      // column. Headers of code -2, such as "-Quad", stay in the column of the section before
      // them.
      if (icon.Code == -1 && root->Count() > 1) h->SetBreak(TMenuItem::mbBarBreak);
      continue;
    }
    // The caption is the glyph itself, at 0xF400 plus the code: "Score", 70, is the character
    // 0xF446.
    TMenuItem* i = AddQuickMenuItem(root, -1, UnicodeString(1, static_cast<char16_t>(0xF400 + icon.Code)),
                                    TNotifyEvent::Bind<&TNameEditForm::IconItemClick>(this));
    i->SetTag(icon.Code);
    i->SetHint(hint);
    i->OnMeasureItem = TMenuMeasureItemEvent::Bind<&TNameEditForm::MeasureIconItem>(this);
    i->OnAdvancedDrawItem = TAdvancedMenuDrawItemEvent::Bind<&TNameEditForm::DrawIconItem>(this);
  }
  // The form owns this font and its destructor frees it. DrawIconItem draws nothing without it.
  if (!FIconFont) {
    FIconFont = TQuickFont::Create();
    FIconFont->SetName("JQGlyphsEx.jqfont");
  }
}

void TNameEditForm::IconItemClick(TObject* Sender) {
  ZT_ASSERT_GUI();
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) {
    SetIcon(static_cast<std::int32_t>(item->Tag()));
    Accepted = true;
  }
}

void TNameEditForm::IconMenuPopup(TObject* Sender) {
  ZT_ASSERT_GUI();
  // Kept so that IconMenuSelectItem can undo its previews; here the field holds an icon code, not
  // a colour.
  SavedColor1 = static_cast<std::int32_t>(IconBtn->Tag());
  TMenuItem* root = IconMenu->Items();
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* it = root->Items(i);
    // The test for 0 or more keeps the headers, whose Tag is -1, from being marked when the
    // button's Tag is -1 as well.
    it->SetDefault(it->Tag() >= 0 && it->Tag() == SavedColor1);
  }
}

void TNameEditForm::IconMenuSelectItem(TObject* Sender, TMenuItem* Item) {
  ZT_ASSERT_GUI();
  // Previews the icon under the selection; a header or no item at all brings back the icon saved
  // when the menu opened.
  SetIcon(Item && Item->Tag() >= 0 ? static_cast<std::int32_t>(Item->Tag()) : SavedColor1);
}

void TNameEditForm::IconMenuOpenWindow(TObject* Sender, TQuickPopupMenuWindow* Window) {
  ZT_ASSERT_GUI();
  TQuickMenuProp* p = Window->Prop;
  // The scale is limited by the screen height in steps of an eighth: 1080 gives 10.8, rounded to
  // 11, thus 1.375; 768 gives 8, thus 1.
  p->Scale(static_cast<float>(std::min<double>(p->ScaleFactor, RoundInt(Screen->Height() * 0.01) * 0.125)));
  ApplyMenuScheme(Window, 250);
  p->Margins = RECT{0, 0, 0, 0};
  p->ColumnGap = p->NarrowGutterWidth = p->NarrowArrowWidth = 0;
}

void TNameEditForm::MeasureIconItem(TObject* Sender, TCanvas*, int& Width, int& Height) {
  // The cell is square and larger than the glyph that DrawIconItem puts into it: at scale 1.25 a
  // cell of 55 for a font height of 40.
  Width = Height = RoundInt(44 * MenuScale());
}

void TNameEditForm::DrawIconItem(TObject* Sender, TCanvas* ACanvas, RECT ARect, TOwnerDrawState State) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  TDIB* dib = ACanvas ? ACanvas->DIB : nullptr;
  if (!item || !dib || !CurrentMenuWindow || !FIconFont) return;
  const TQuickMenuProp* p = CurrentMenuWindow->Prop;
  // Set at each drawing, since one font serves every window of the menu and the scale belongs to
  // the window.
  FIconFont->SetHeight(static_cast<float>(RoundInt(32 * p->ScaleFactor)));
  const TWinColor c = State.Contains(odSelected) ? p->HotTextColor : p->TextColor;
  dib->DrawTextRect(FIconFont, item->Caption(), ARect, 0x801A, Px(c), 248);
}

void TNameEditForm::IconBtnBeforePopup(TObject* Sender, POINT& P) {
  ZT_ASSERT_GUI();
  P.x -= MenuBtn->Left();
  // Adds the distance from the lower edge of MenuBtn, measured through NewCaption, to the bottom
  // of the form, less one thin line. With a height of 120, tops of 1 and 2, a button of 24 and a
  // line of 1, that is 92.
  P.y += Height() - NewCaption->Top() - MenuBtn->Top() - MenuBtn->Height() - GetDispMetrics(this)->FThinLineWidth;
}

// ---------------------------------------------------------------------------
// The presets menu

void TNameEditForm::BuildPresetsMenu() {
  ZT_ASSERT_GUI();
  // Items are only appended here, with no test for earlier ones, so the menu must be empty on
  // entry.
  TMenuItem* root = PresetsMenu->Items();
  const TNotifyEvent click = TNotifyEvent::Bind<&TNameEditForm::PresetItemClick>(this);
  auto add = [&](const UnicodeString& Name, std::int32_t Color, std::int32_t Icon) {
    TMenuItem* i = AddQuickMenuItem(root, -1, Name, click);
    // Packs the icon into the top byte and the colour into the lower 24 bits: icon 70 with colour
    // 0x3366CC becomes 0x463366CC. PresetItemClick takes it apart again.
    i->SetTag(static_cast<std::int32_t>((static_cast<std::uint32_t>(Icon & 0xFF) << 24) |
                                        (static_cast<std::uint32_t>(Color) & 0xFFFFFF)));
    return i;
  };
  bool recent = false;
  for (const TNameColor& p : RecentPresets())
    if (p.Color != 0) {
      add(p.Name, p.Color, p.Icon);
      recent = true;
    }
  // The file is optional: with no name, or when it can't be opened, the menu holds just the recent
  // presets.
  if (PresetsFileName.empty()) return;
  std::ifstream file;
  if (!OpenTextForRead(file, PresetsFileName)) return;
  std::string line;
  // n counts the lines of the file, including those skipped for lack of a name, so the column
  // breaks follow line numbers and not items.
  for (int n = 0; std::getline(file, line); ++n) {
    // getline leaves the carriage return of a Windows line end, which would otherwise stay on the
    // last token.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    UnicodeString rest = AnsiToString(line);
    // Each NextToken takes its token off rest, so the three reads must keep the order name,
    // colour, icon. A number that is missing or unreadable becomes 0.
    const UnicodeString name = NextToken(rest);
    const std::int32_t color = StrToIntDef(NextToken(rest), 0);
    const std::int32_t icon = StrToIntDef(NextToken(rest), 0);
    if (name.empty()) continue;
    TMenuItem* i = add(name, color, icon);
    if (n % 10 == 0 && (n > 0 || recent)) i->SetBreak(n == 0 ? TMenuItem::mbBreak : TMenuItem::mbBarBreak);
  }
}

void TNameEditForm::PresetItemClick(TObject* Sender) {
  ZT_ASSERT_GUI();
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  // Unsigned before the shift: an icon of 128 or more makes the Tag negative, and a signed shift
  // would carry the sign into the code. Icon 239 comes back as 239, not -17.
  const auto tag = static_cast<std::uint32_t>(item->Tag());
  SetButtonColor(static_cast<std::int32_t>(tag & 0xFFFFFF), 1);
  SetIcon(static_cast<std::int32_t>(tag >> 24));
  NameEdit->SetMemoText(item->Caption());
  // Comes last, when colour 1, icon and name are all in place: a preset accepts the whole dialog
  // at once, without a further OK.
  SetModalResult(mrOk);
}

void TNameEditForm::PresetsMenuOpenWindow(TObject* Sender, TQuickPopupMenuWindow* Window) {
  ZT_ASSERT_GUI();
  // Only the colours and the opacity are set; unlike the other two menus, this one keeps the scale
  // and margins the window came with.
  ApplyMenuScheme(Window, 250);
}
