// The name dialog (module NameDialogs): a small modal dialog over the base
// dialog form that edits a name together with, optionally, one or two
// colours, an icon of the glyph font and a choice among recently used name
// presets; or, without the dialog, only its icon or colour menu at the
// cursor. EditName, EditNameColor and EditNameColorIcon are its entry
// points (the combo button renames an item through EditName).
//
// The module keeps two lists for the life of the process, most recent first:
// ten recent colours and ten recent presets (name, colour, icon). Whatever
// the dialog's result, the colour it showed and the name it was given move to
// their fronts.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <span>

#include "controls/base_dialog.h"
#include "controls/quick_menus.h"

class TQuickEdit;
class TQuickBtn;
class TQuickLabel;
class TQuickPopupMenuWindow;

// A recent preset (only Color is used in the recent-colour list).
struct TNameColor {
  UnicodeString Name;
  std::int32_t Color = 0;
  std::int32_t Icon = 0;
  bool operator==(const TNameColor&) const = default;
};

// One entry of the icon table: a glyph code (0 none; negative: a section
// header, -1 starting a new menu column) and its hint.
struct TMixerIcon {
  std::int32_t Code;
  const char* Hint;  // Windows-1252
};

// Flags of EditNameColorIcon.
constexpr int NDF_Search = 0x1;     // the search glyph before the name
constexpr int NDF_IconOnly = 0x2;   // only the icon menu, at the cursor
constexpr int NDF_Presets = 0x4;    // the presets button
constexpr int NDF_ColorOnly = 0x8;  // only the colour menu, at the cursor
constexpr int NDF_Color2 = 0x10;    // a second colour button
constexpr int NDF_NoName = 0x20;    // no name field

class TNameEditForm : public TQXBaseVectorForm {
 public:
  VCL_CREATE(TNameEditForm)
  // [gui] The base dialog, then this dialog's definition.
  explicit TNameEditForm(TComponent* AOwner) : TQXBaseVectorForm(AOwner) {}

  // Published components.
  TQuickEdit* NameEdit = nullptr;
  TQuickBtn* Color1Btn = nullptr;
  TQuickPopupMenu* ColMenu = nullptr;
  TSysBtn* OkBtn = nullptr;
  TQuickLabel* SearchLabel = nullptr;
  TSysBtn* IconBtn = nullptr;
  TQuickPopupMenu* IconMenu = nullptr;
  TQuickPopupMenu* PresetsMenu = nullptr;
  TQuickBtn* Color2Btn = nullptr;

  // The colours while a menu previews (the saved colour 1 holds the icon
  // while the icon menu is open), a colour, icon or preset was chosen from a
  // menu, and the routine's flags.
  std::int32_t SavedColor1 = 0, SavedColor2 = 0;
  bool Accepted = false;
  std::uint8_t Flags = 0;

  // [gui] Sets up the dialog for one call (steps 1 to 8 of the routine):
  // fields, buttons, menus, size and place.
  void Prepare(int X, int Y, const UnicodeString& Caption, const UnicodeString& Name, std::int32_t Color,
               std::int32_t Color2, std::int32_t Icon, int FontHeight, int AFlags);

  // [gui] The button's colour; the name field's selection takes its hue.
  void SetButtonColor(std::int32_t C, int Which);
  // [gui] The icon button shows glyph Code (0 or less: none, with the arrow).
  void SetIcon(std::int32_t Code);
  // [gui] The colour button Which (1, 2), null for others.
  TQuickBtn* ColorButton(int Which) const;
  // [gui] The colour of button Which (1, 2) as 0x00BBGGRR.
  std::int32_t ButtonColor(int Which) const;
  // [gui] The system colour dialog for button Which, from colour 1 with the
  // custom colours of its hue circle; OK sets the button's colour (true).
  bool ChooseSystemColor(int Which);
  // [gui] What a right click on a colour button does (Shift from the key
  // state): copy the other colour, or a random one of the menu.
  void ColorButtonRightClick(int Which);
  // [gui] The Tag of a random item among items 10 to the last of the colour
  // menu (the two oldest recent colours and the palette).
  std::int32_t RandomMenuColor() const;

  // [gui] Handlers of the definition.
  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void NameEditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ColorBtnBeforePopup(TObject* Sender, POINT& P);
  void IconBtnBeforePopup(TObject* Sender, POINT& P);
  void Color1BtnMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void Color2BtnMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ColMenuPopup(TObject* Sender);
  void ColMenuOpenWindow(TObject* Sender, TQuickPopupMenuWindow* Window);
  void ColMenuSelectItem(TObject* Sender, TMenuItem* Item);
  void IconMenuPopup(TObject* Sender);
  void IconMenuOpenWindow(TObject* Sender, TQuickPopupMenuWindow* Window);
  void IconMenuSelectItem(TObject* Sender, TMenuItem* Item);
  void PresetsMenuOpenWindow(TObject* Sender, TQuickPopupMenuWindow* Window);

  // [gui] The menus' contents (name_dialog_menus.cpp).
  void BuildColorMenu();
  void BuildIconMenu();
  void BuildPresetsMenu();

 private:
  void ColorButtonMouseDown(int Which, TMouseButton Button);
  void ColorItemClick(TObject* Sender);
  void IconItemClick(TObject* Sender);
  void PresetItemClick(TObject* Sender);
  void MeasureColorItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height);
  void DrawColorItem(TObject* Sender, TCanvas* ACanvas, RECT ARect, TOwnerDrawState State);
  void MeasureIconItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height);
  void DrawIconItem(TObject* Sender, TCanvas* ACanvas, RECT ARect, TOwnerDrawState State);
  void ApplyMenuScheme(TQuickPopupMenuWindow* Window, int Alpha);
  TQuickFont* FIconFont = nullptr;  // the glyph font the icon items draw with
  bool FColorMenuBuilt = false;

 public:
  // [gui] Frees the icon items' font.
  ~TNameEditForm() override;
};

// [gui] The dialog (or only a menu of it) at (X, Y), the middle of the name
// field's left edge, or at the cursor for X = -1. Color (Color2, Icon) =
// INT_MAX hides that button. Flags: NDF_*. True when accepted: by OK (or
// Enter, or a preset); in the menu-only modes, when something was chosen
// from the menu. The values shown are written back on acceptance.
bool EditNameColorIcon(int X, int Y, const UnicodeString& Caption, UnicodeString& Name, std::int32_t& Color,
                       std::int32_t& Color2, std::int32_t& Icon, int FontHeight, int Flags);
// [gui] With a second colour of its own and no icon.
bool EditNameColor(int X, int Y, const UnicodeString& Caption, UnicodeString& Name, std::int32_t& Color, int FontHeight,
                   int Flags);
// [gui] The name alone.
bool EditName(int X, int Y, const UnicodeString& Caption, UnicodeString& Name, int FontHeight, int Flags);
// [any] The hint of the first icon with that code; empty for codes <= 0 and
// unknown ones.
UnicodeString MixerIconHint(std::int32_t Code);
// [any] The icon table in menu order.
std::span<const TMixerIcon> MixerIcons();

// [gui] The recent lists (ten entries each, most recent first; an entry with
// Color 0 is empty) and the optional presets file ("" at load).
std::array<TNameColor, 10>& RecentColors();
std::array<TNameColor, 10>& RecentPresets();
extern UnicodeString PresetsFileName;
// [gui] Entry to the front of List: the entry equal to it, or else the last,
// goes and the others move down.
void MoveToFront(std::array<TNameColor, 10>& List, const TNameColor& Entry);

// [gui] Module steps: registers the dialog, its definition and handlers;
// Fini empties the recent lists.
bool NameDialogs_Init();
void NameDialogs_Fini();
