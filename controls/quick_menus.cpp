/*
 * Supplies what the popup menus need around their modal loop: item rules, colours and sizes,
 * building from string lists, choice by accelerator and module start-up. QuickMenus_Init comes
 * first: it works out the blend level, builds DefaultMenuProp from that and the popup scale, and
 * hands out tables of functions through which button and framework code reach the menus. Popup
 * leads to OpenQuickMenu, while host navigation codes and close requests go to whichever menu
 * OpenMenu names. QuickMenus_Fini closes that menu before it withdraws the tables and frees the
 * defaults.
 */
#include "controls/quick_menus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/menu_bar.h"
#include "controls/menu_window.h"
#include "graphics/disp_metrics.h"
#include "graphics/gui_settings.h"
#include "gui/menu_queries.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "runtime/vista_util.h"
#include "vcl/sysutils.h"
#include "vcl/typinfo.h"
#include "win/input.h"
#include "win/windowing.h"

TQuickMenuProp* DefaultMenuProp = nullptr;
UnicodeString MenuPathSeparator = u"\\";
RECT ScreenMargins{1, 1, 1, 12};
std::int32_t MenuBlendLevel = 0;
TQuickPopupMenu* OpenMenu = nullptr;
TNewMenu* MenuBar = nullptr;
HWND MenuBarWindow = nullptr;
HWND ActiveWindowAtOpen = nullptr;
POINT LastMousePoint{INT_MAX, 0};
TQuickPopupMenuWindow* CurrentMenuWindow = nullptr;
std::int32_t HoverDelay = 300;

namespace {

// Init and Fini calls nest through this count: only the step from 0 to 1 sets the module up, and
// only the step from 1 to 0 takes it down.
int g_startCount = 0;
}  // namespace

// ---------------------------------------------------------------------------
// Items

bool TQuickMenuItem::IsReachable() const { return TMenuItem::IsReachable() || FFlags.Contains(qmfClickIfInvisible); }

void TQuickMenuItem::Click() {
  // Returning before the platform's click leaves both the check mark and OnClick alone when the
  // chosen radio item is already the current one.
  if (RadioItem() && Checked()) return;
  TMenuItem::Click();
}

// The flag wins over the caption, so "-5" with qmfNormalCaption stays an ordinary item.
// MenuItemLineKind and IsMenuItemSelectable follow suit because both go by IsLine.
bool TQuickMenuItem::IsLine() const { return !FFlags.Contains(qmfNormalCaption) && TMenuItem::IsLine(); }

int ClassifyMenuCaption(const UnicodeString& Caption) {
  // The empty test must stay first, since front() needs at least one character. "Open" gives
  // mlNormal, "-" gives mlSeparator and "-Recent" gives mlHeader.
  if (Caption.empty() || Caption.front() != u'-') return mlNormal;
  return Caption.size() == 1 ? mlSeparator : mlHeader;
}

TQuickMenuItemFlags MenuItemFlags(const TMenuItem* Item) {
  auto* q = dynamic_cast<const TQuickMenuItem*>(Item);
  return q ? q->Flags() : TQuickMenuItemFlags{};
}

int MenuItemLineKind(const TMenuItem* Item) { return Item->IsLine() ? ClassifyMenuCaption(Item->Caption()) : mlNormal; }

bool IsMenuItemSelectable(const TMenuItem* Item) { return Item->Visible() && Item->Enabled() && !Item->IsLine(); }

// ---------------------------------------------------------------------------
// Properties

TQuickMenuProp::TQuickMenuProp()
    : NormalFont(TQuickFont::Create()), DefaultFont(TQuickFont::Create()), HeaderFont(TQuickFont::Create()),
      ShortcutFont(TQuickFont::Create()), GlyphFont(TQuickFont::Create()), SmallGlyphFont(TQuickFont::Create()) {}

TQuickMenuProp::~TQuickMenuProp() {
  for (TQuickFont* f : {NormalFont, DefaultFont, HeaderFont, ShortcutFont, GlyphFont, SmallGlyphFont}) f->Free();
}

namespace {

// A preset name takes the preset's whole shape: only when it is another one.
void SetFontName(TQuickFont* Font, const char* Name) {
  if (!SameIdent(Font->Name(), Name)) Font->SetName(Name);
}

// The parameters are compared byte for byte, so DeriveFont skips its assignment only on an exact
// match; a difference without visible effect costs one extra AssignFont.
bool SameFont(const TQuickFont* A, const TQuickFont* B) {
  const TQFFontParams& a = A->Params();
  const TQFFontParams& b = B->Params();
  return A->Name() == B->Name() && A->FontFile() == B->FontFile() && A->Color() == B->Color() &&
         std::memcmp(&a, &b, sizeof a) == 0;
}

// Dest becomes Source with the changes Adjust makes, and is flagged as
// changed only when that differs from what it is. The height is left alone:
// the scaling that follows sets it.
template <typename F>
void DeriveFont(TQuickFont* Dest, const TQuickFont* Source, F Adjust) {
  TQuickFont* want = TQuickFont::Create();
  want->AssignFont(Source);
  Adjust(want);
  // Takes over Dest's height before the comparison; otherwise a font that Scale has already sized
  // would differ from the unscaled copy and be flagged as changed on every call.
  want->SetHeight(Dest->Height());
  if (!SameFont(Dest, want)) Dest->AssignFont(want);
  want->Free();
}

}  // namespace

// NormalFont has to be settled first because three other fonts are derived from it, and
// ScaleToDisplay has to come last because it sets the heights that DeriveFont leaves alone.
// Margins set through ApplyMargins are lost here, as scaling writes them anew.
void TQuickMenuProp::SetDefaults() {
  ZT_ASSERT_GUI();
  const float scale = PopupDispMetrics ? PopupDispMetrics->FScale : 1.0f;
  SetFontName(NormalFont, scale >= 2.0f ? "P_NormalLight" : "P_Normal");
  DeriveFont(DefaultFont, NormalFont, [](TQuickFont* F) { F->SetWeight(0.5f); });
  DeriveFont(HeaderFont, NormalFont, [](TQuickFont* F) {
    F->SetWeight(0.2f);
    // Reads back the weight set just before, so the two lines cannot be swapped: the spacing is
    // the weight plus 0.3, or 0.5 for a weight of 0.2.
    F->SetXSpacing(F->Weight() + 0.3);
  });
  DeriveFont(ShortcutFont, NormalFont, [](TQuickFont* F) {
    F->SetItalic(0.75f);
    F->SetAspect(0.97f);
    F->SetWeight(0.25f);
  });
  SetFontName(GlyphFont, "P_JQGlyphs");
  SetFontName(SmallGlyphFont, "P_JQGlyphs");
  SetColors(0xC7C2B9, 0x756C5E, 1);
  // Depends on MenuBlendLevel being current, which is why EnsureMenuDefaults updates the level
  // before it calls this method.
  Alpha = MenuBlendLevel > 0 ? 251 : 255;
  FadeStep = 40;
  MinWidth = 0;
  TextIndent = 0;
  ScaleToDisplay();
}

void TQuickMenuProp::ScaleToDisplay() { Scale(PopupDispMetrics ? PopupDispMetrics->FScale : 1.0f); }

void TQuickMenuProp::Scale(float Factor) {
  ZT_ASSERT_GUI();
  // The floor is 9/11, which keeps the caption height at 9 or more: a Factor of 0.5 becomes 0.818,
  // and 0.818 * 11 is 9.
  ScaleFactor = std::max(Factor, 0.8181818f);
  // Glyphs, gaps and lines use x, which does not drop below 1, so they keep their full size on a
  // display where the text shrinks.
  const float x = std::max(ScaleFactor, 1.0f);
  NormalFont->SetHeight(ScaleFactor * 11);
  DefaultFont->SetHeight(ScaleFactor * 11);
  // Shortcut text equals the caption height up to 14, stays at 14 for a while, then grows at 80%
  // of the caption. Scale 1 gives max(11, 8.8) = 11, scale 1.5 gives max(14, 13.2) = 14, and scale
  // 2 gives max(14, 17.6) = 17.6.
  ShortcutFont->SetHeight(std::max(std::min(NormalFont->Height(), 14.0f), ScaleFactor * 11 * 0.8f));
  HeaderFont->SetHeight(ScaleFactor * 9);
  GlyphFont->SetHeight(x * 16);
  CheckColumnWidth = RoundInt(GlyphFont->Height());
  ArrowColumnWidth = CheckColumnWidth;
  SmallGlyphFont->SetHeight(x * 9);
  // Row heights are measured from the fonts, so both lines must follow the SetHeight calls above.
  ItemHeight = NormalFont->GetOddHeight(1.25);
  HeaderHeight = HeaderFont->GetOddHeight(1.25);
  const int m = RoundInt(ScaleFactor * 2);
  Margins = RECT{m, m, m, m};
  // The lower limit matters at small scales: at x = 1 the product 1.4 rounds to 1 and is raised to
  // 2, while at x = 2 it is 2.8 and gives 3.
  BorderWidth = std::max(RoundInt(x * 1.4f), 2);
  ColumnGap = RoundInt(x * 0.6f);
  HeaderIndent = RoundInt(x * 3);
  // Without the limit the line would vanish at x = 1, where 0.45 rounds to 0.
  SeparatorThickness = std::max(RoundInt(x * 0.45f), 1);
  SeparatorMargin = RoundInt(x * 3);
  ShortcutGap = RoundInt(x * 22);
  NarrowGutterWidth = RoundInt(x * 3);
  NarrowArrowWidth = RoundInt(x * 8);
  // Zero discards a width measured for the old scale, so that it is found again from the icons.
  IconColumnWidth = 0;
  IconSpacing = RoundInt(x * 8);
}

void TQuickMenuProp::SetColors(TWinColor Back, TWinColor Highlight, int Mode) {
  SetColorsEx(Back, Highlight, 0, LightenColor(Highlight, 136), Mode);
}

// The weights passed to BlendColors are out of 256 and count for the first colour. Mode 0 makes
// disabled text 58/256 of Text over Back, with header text three quarters of Back on black. Mode 1
// uses one mix, 110/256 of Highlight over Back, for both disabled text and header background.
void TQuickMenuProp::SetColorsEx(TWinColor Back, TWinColor Highlight, TWinColor Text, TWinColor HotText, int Mode) {
  FrameColor = LightenColor(Back, -168);
  BackColor = Back;
  HotBackColor = Highlight;
  TextColor = Text;
  HotTextColor = HotText;
  if (Mode == 0) {
    DisabledTextColor = BlendColors(Text, Back, 58);
    HeaderBackColor = 0;
    HeaderTextColor = BlendColors(Back, 0, 192);
  } else if (Mode == 1) {
    const TWinColor d = BlendColors(Highlight, Back, 110);
    DisabledTextColor = d;
    HeaderBackColor = d;
    HeaderTextColor = LightenColor(d, 68);
  }
}

void TQuickMenuProp::ShiftHue(TWinColor Tint) {
  // Both tinted colours are computed from the present scheme before SetColors overwrites it. Going
  // through SetColors also sets the text back to black and derives the frame, hot text and header
  // colours anew, so individual changes to those are lost.
  SetColors(TintColor(BackColor, Tint, 0.3f), TintColor(HotBackColor, Tint, 0.3f), 1);
}

void TQuickMenuProp::SchemeFromColor(TWinColor Color, TWinColor Highlight) {
  const int l = ColorLuminance(Color);
  // Chooses the shift that brings the luminance to 32, but darkens by no more than 164. A
  // luminance of 100 gives -68; 220 would need -188 and gets -164.
  const int d = std::max(32 - l, -164);
  SetColors(LightenColor(Color, d), Highlight, 1);
  // These assignments replace values that SetColors has just derived, so they must come after it.
  // With a luminance of 100 the background shift is -68, the frame's -84, the header background's
  // -48 and the header text's +44, all taken from Color and not from one another.
  FrameColor = LightenColor(Color, 16 - l);
  HeaderBackColor = LightenColor(Color, d + 20);
  HeaderTextColor = LightenColor(Color, d + 112);
  TextColor = LightenColor(Color, 16);
  HotTextColor = LightenColor(HotBackColor, 152);
  DisabledTextColor = LightenColor(Color, d + 24);
  Margins = RECT{0, 0, 0, 0};
  Alpha = 236;
}

// Each text fades toward the background it is drawn on, so header text uses HeaderBackColor and
// hot text HotBackColor. The result replaces the colours, so a second call fades them further.
void TQuickMenuProp::BlendToBackground(int Weight) {
  TextColor = BlendColors(TextColor, BackColor, Weight);
  DisabledTextColor = BlendColors(DisabledTextColor, BackColor, Weight);
  HeaderTextColor = BlendColors(HeaderTextColor, HeaderBackColor, Weight);
  HotTextColor = BlendColors(HotTextColor, HotBackColor, Weight);
}

void CopyMenuProp(TQuickMenuProp* Dest, const TQuickMenuProp* Source) {
  // Each TQuickMenuProp owns its six fonts, so their settings are copied and the pointers stay
  // put. A seventh font would need a line here as well as in the constructor and destructor.
  Dest->NormalFont->AssignFont(Source->NormalFont);
  Dest->DefaultFont->AssignFont(Source->DefaultFont);
  Dest->HeaderFont->AssignFont(Source->HeaderFont);
  Dest->ShortcutFont->AssignFont(Source->ShortcutFont);
  Dest->GlyphFont->AssignFont(Source->GlyphFont);
  Dest->SmallGlyphFont->AssignFont(Source->SmallGlyphFont);
  // Assigning through the base class copies the plain values only. A field added to the block is
  // carried along without a change here.
  static_cast<TQuickMenuPropBlock&>(*Dest) = static_cast<const TQuickMenuPropBlock&>(*Source);
}

// ---------------------------------------------------------------------------
// The menu

TQuickPopupMenu::TQuickPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner), LevelWindows(false) {}

void TQuickPopupMenu::BeforeDestruction() {
  // Set before the windows close, so that code running during the closing can tell that the menu
  // is going away.
  FDestroying = true;
  CloseWindows(nullptr);
  if (OpenMenu == this) OpenMenu = nullptr;
  if (DragWindow) {
    TQuickPopupMenuWindow* w = DragWindow;
    // The member is cleared before the window is freed, so nothing that runs during Free finds a
    // pointer to a half-destroyed window.
    DragWindow = nullptr;
    w->Free();
  }
  FreeAndNil(DragImage);
  FreeAndNil(HoverTimer);
  TPopupMenu::BeforeDestruction();
}

TQuickPopupMenu::~TQuickPopupMenu() = default;

TMenuItem* TQuickPopupMenu::CreateMenuItem() { return TQuickMenuItem::Create(nullptr); }

void TQuickPopupMenu::Popup(int X, int Y) {
  ZT_ASSERT_GUI();
  OpenQuickMenu(this, X, Y, nullptr, nullptr);
}

void TQuickPopupMenu::DoPopup(TObject* Sender) {
  // Cleared ahead of the event, so a value left from an earlier opening does not carry over while
  // an OnPopup handler can still set it for this one.
  NoFlyOut = false;
  TPopupMenu::DoPopup(Sender);
}

void TQuickPopupMenu::SetOptions(TQuickPopupOptions Value) {
  ZT_ASSERT_GUI();
  FOptions = Value;
  // poMultiAlphaBlend may have changed, so windows already open need their opacity worked out
  // again.
  ApplyLevelAlpha();
}

TQuickPopupMenuWindow* TQuickPopupMenu::LevelWindow(int Index) const {
  return static_cast<TQuickPopupMenuWindow*>(LevelWindows.GetItem(Index));
}

TQuickPopupMenuWindow* TQuickPopupMenu::TopWindow() const {
  return LevelWindows.Count > 0 ? LevelWindow(LevelWindows.Count - 1) : nullptr;
}

// Codes 0, 1, 3 and 7 use the sign of Delta for the direction; the other known codes act only on a
// positive Delta. A known code returns 1 even when no key results, as with code 10 and Delta -1,
// so 0 means only that the code is not one of the menu's.
int TQuickPopupMenu::NavigationKey(int Code, int Delta) {
  ZT_ASSERT_GUI();
  WORD key = 0;
  switch (Code) {
    case 0:
    case 1:
    case 3:
    case 7: key = Delta > 0 ? VK_DOWN : Delta < 0 ? VK_UP : 0; break;
    case 10: key = Delta > 0 ? VK_RETURN : 0; break;
    case 11: key = Delta > 0 ? VK_ESCAPE : 0; break;
    case 13:
    case 40: key = Delta > 0 ? VK_UP : 0; break;
    case 14:
    case 41: key = Delta > 0 ? VK_DOWN : 0; break;
    case 42: key = Delta > 0 ? VK_LEFT : 0; break;
    case 43: key = Delta > 0 ? VK_RIGHT : 0; break;
    default: return 0;
  }
  // The key is handed straight to HandleKey as a made-up message and does not pass through the
  // message queue, so it has been handled when this method returns. An lParam of 1 is a repeat
  // count of one.
  if (key != 0) {
    MSG msg{};
    msg.hwnd = nullptr;
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    msg.lParam = 1;
    HandleKey(msg);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Building menus

TMenuItem* AddQuickMenuItem(TMenuItem* Parent, int Index, const UnicodeString& Caption, const TNotifyEvent& OnClick) {
  ZT_ASSERT_GUI();
  TMenuItem* item = TQuickMenuItem::Create(Parent);
  item->SetCaption(Caption);
  item->OnClick = OnClick;
  if (Index < 0)
    Parent->Add(item);
  else
    Parent->Insert(Index, item);
  return item;
}

void SplitMenuPath(const UnicodeString& Path, UnicodeString& Leaf, UnicodeString& Folder) {
  // An empty separator has to be ruled out first: rfind would match it at the end of Path and
  // leave an empty Leaf.
  const std::size_t p = MenuPathSeparator.empty() ? UnicodeString::npos : Path.rfind(MenuPathSeparator);
  if (p == UnicodeString::npos) {
    Folder.clear();
    Leaf = Path;
    return;
  }
  // The separator stays on Folder, so "A\B\leaf" splits into "A\B\" and "leaf". AddMenuPath relies
  // on this, as it takes a component only when a separator follows it.
  const std::size_t end = p + MenuPathSeparator.size();
  Folder = Path.substr(0, end);
  Leaf = Path.substr(end);
}

namespace {

// Finds or makes the item of each component of Path below Parent and returns
// the item that the leaf goes into, with Pos the leaf's place there. Tree
// levels are submenus, flat levels section headers ("-" and the name).
TMenuItem* AddMenuPath(TMenuItem* Parent, UnicodeString Path, int Index, int Layout, int& Pos) {
  // Layout 0 makes every level a submenu, Layout 1 starts with a header and then alternates, and
  // other values make headers throughout.
  bool tree = Layout == 0;
  for (;;) {
    const std::size_t p = MenuPathSeparator.empty() ? UnicodeString::npos : Path.find(MenuPathSeparator);
    // Ends when no complete component is left. A separator at the very start also ends the walk,
    // and the rest of the path is then ignored.
    if (p == UnicodeString::npos || p == 0) {
      if (tree) {
        Pos = Parent->Count();
      } else {
        // In a flat level the leaf goes to the end of its section, just before the next line. With
        // "-A", x, "-B" and Index 1, Pos becomes 2.
        Pos = Index;
        while (Pos < Parent->Count() && !Parent->Items(Pos)->IsLine()) ++Pos;
      }
      Pos = std::min(Pos, Parent->Count());
      return Parent;
    }
    UnicodeString name = Path.substr(0, p);
    if (!tree) name.insert(name.begin(), u'-');
    Path.erase(0, p + MenuPathSeparator.size());

    TMenuItem* folder = nullptr;
    // Starting at Index keeps items that were in the menu before the fill from being taken as
    // folders.
    for (int i = std::max(Index, 0); i < Parent->Count(); ++i) {
      TMenuItem* c = Parent->Items(i);
      // Captions must match exactly, including case. A submenu must also have children, so a leaf
      // of the same name is not mistaken for a folder; a new folder passes this test later because
      // the caller puts the leaf in at once.
      if (c->Caption() == name && (tree ? c->Count() > 0 : c->IsLine())) {
        folder = c;
        break;
      }
    }
    if (!folder) {
      auto* item = TQuickMenuItem::Create(nullptr);
      item->SetCaption(name);
      if (tree) {
        // Keeps a folder name that begins with "-" from turning into a line. Headers do not get
        // the flag, since they have to be lines.
        item->SetFlags(TQuickMenuItemFlags{qmfNormalCaption});
        // A new submenu goes behind the submenus already at this place but ahead of the leaves.
        int at = std::min(Index, Parent->Count());
        while (at < Parent->Count() && Parent->Items(at)->Count() > 0) ++at;
        Parent->Insert(at, item);
      } else {
        Parent->Add(item);
      }
      folder = item;
    }
    // Remembers the kind of the level just handled, because Layout 1 flips tree for the next one
    // before the choice below.
    const bool levelTree = tree;
    if (Layout == 1) tree = !tree;
    if (levelTree) {
      Parent = folder;
      Index = 0;
    } else {
      Index = Parent->IndexOf(folder) + 1;
    }
  }
}

}  // namespace

void FillMenuFromStrings(TMenuItem* Parent, const TStrings* Strings, int Layout, int TagBase,
                         const TNotifyEvent& OnClick, const TOnMenuItem& OnItem, int Options) {
  // With Layout 0 and an empty menu, the lines "x", "A\y" and "z" give A, x, z: folder A is
  // inserted ahead of x, y goes into A, and z is appended after the path changes back to empty.
  ZT_ASSERT_GUI();
  const int start = Parent->Count();
  int pos = start;
  TMenuItem* target = Parent;
  UnicodeString current;
  for (int j = 0; j < Strings->Count(); ++j) {
    UnicodeString leaf, folder;
    SplitMenuPath(Strings->Strings(j), leaf, folder);
    auto* item = TQuickMenuItem::Create(nullptr);
    item->SetCaption(leaf);
    item->SetDefault(UpperCase(leaf) == u"DEFAULT");
    // A leaf of "-" or "-Text" is left without the flag, so a list can supply its own separators
    // and headers.
    if (ClassifyMenuCaption(leaf) == mlNormal) item->SetFlags(TQuickMenuItemFlags{qmfNormalCaption});
    if (Options & 1)
      item->SetTag(reinterpret_cast<std::intptr_t>(Strings->Objects(j)) + TagBase);
    else
      item->SetTag(TagBase + j);
    item->OnClick = OnClick;
    // Runs after the caption, flags, tag and OnClick are set and before the item has a parent, so
    // the handler can override those settings but cannot look at the item's place in the menu.
    if (OnItem) OnItem(item);
    // target and pos stay valid while lines share a folder, so the path is walked again only when
    // it changes. Lines need not be sorted; a folder that returns later is found again by its
    // caption.
    if (folder != current) {
      target = AddMenuPath(Parent, folder, start, Layout, pos);
      current = folder;
    }
    target->Insert(std::min(pos, target->Count()), item);
    ++pos;
  }
}

// ---------------------------------------------------------------------------
// The open menu

bool CloseOpenMenu() {
  ZT_ASSERT_GUI();
  if (!OpenMenu) return false;
  // Closes the windows but does not reset OpenMenu here, so a result of true does not mean that
  // OpenMenu is already null.
  OpenMenu->CloseWindows(nullptr);
  return true;
}

int MenuNavigationKey(int Code, int Delta) {
  ZT_ASSERT_GUI();
  return OpenMenu ? OpenMenu->NavigationKey(Code, Delta) : 0;
}

void SetMenuBarOwner(TNewMenu* Bar) {
  ZT_ASSERT_GUI();
  MenuBar = Bar;
  MenuBarWindow = nullptr;
  if (!Bar) return;
  // Tested before Handle is read, because reading Handle on a VCL control creates a missing
  // window.
  if (Bar->HandleAllocated())
    MenuBarWindow = Bar->Handle();
  else if (Bar->Parent())
    MenuBarWindow = Bar->Parent()->Handle();
}

WCHAR AccelChar(int Key) {
  // Virtual key codes of digits and letters equal their characters. Key must not be a typed
  // character: "a" is 97, which is the code of keypad 1 and would give "1".
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return static_cast<WCHAR>(Key);
  if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD0 + 9) return static_cast<WCHAR>(u'0' + (Key - VK_NUMPAD0));
  return 0;
}

namespace {

WCHAR FoldCase(WCHAR C) {
  if (C >= u'a' && C <= u'z') return static_cast<WCHAR>(C - u'a' + u'A');
  // Covers the accented Latin-1 letters, whose capitals lie 0x20 lower: 0xE9 becomes 0xC9. 0xF7 is
  // the division sign and has no capital; characters beyond this range are compared as they are.
  if (C >= 0xE0 && C <= 0xFE && C != 0xF7) return static_cast<WCHAR>(C - 0x20);
  return C;
}

}  // namespace

void AccelSelect(TQuickPopupMenu* Menu, TQuickPopupMenuWindow* Window, WCHAR Char) {
  ZT_ASSERT_GUI();
  if (!Window || !Window->Item || Window->Item->Count() == 0) return;
  TMenuItem* level = Window->Item;
  const int count = level->Count();
  const int hot = Window->IndexOfItem(Window->HotItem);
  auto matches = [&](int Pass, TMenuItem* I) {
    if (!I->Enabled()) return false;
    if (Pass == 1) return I->Visible() && !MenuItemFlags(I).Contains(qmfNormalCaption) && IsAccel(Char, I->Caption());
    const UnicodeString& c = I->Caption();
    return !c.empty() && FoldCase(c.front()) == FoldCase(Char) && GetHotkey(c) == 0;
  };
  // The second pass, by first character, counts only when no item matched by accelerator.
  for (int pass = 1; pass <= 2; ++pass) {
    TMenuItem* first = nullptr;
    int found = 0;
    for (int n = 1; n <= count; ++n) {
      // Starts behind the hot item and wraps round, reaching the hot item last. With 4 items and
      // index 2 hot the order is 3, 0, 1, 2; an index of -1 starts at 0.
      TMenuItem* i = level->Items((hot + n) % count);
      if (!matches(pass, i)) continue;
      if (!first) first = i;
      ++found;
    }
    if (!first) continue;
    // Must be read before SetHotItem changes HotItem.
    const bool wasHot = first == Window->HotItem;
    Window->SetHotItem(first, true, true);
    // With several matches the key only moves the highlight: for "&Open" and "&Options", pressing
    // O goes from one to the other and chooses neither.
    if (found == 1 || wasHot) Menu->SelectItem(first, true, TShiftState{});
    return;
  }
}

// ---------------------------------------------------------------------------
// Module

void UpdateMenuBlendLevel() {
  if (!MenuTransparency || AnimationLevel <= 0)
    MenuBlendLevel = 0;
  else if (IsDwmAvailable())
    MenuBlendLevel = IsCompositionEnabled() ? 2 : 0;
  else
    MenuBlendLevel = 1;
}

void EnsureMenuDefaults() {
  if (DefaultMenuProp) return;
  // The metrics and the blend level come first because SetDefaults reads both.
  InitDispMetrics();
  UpdateMenuBlendLevel();
  DefaultMenuProp = new TQuickMenuProp();
  DefaultMenuProp->SetDefaults();
  ScreenMargins = RECT{1, 1, 1, 12};
}

namespace {

bool QueryMenuOpen() { return OpenMenu != nullptr; }

// The result tells the caller whether the click closed a menu, so an open menu without
// poClickAnyOutside gives false.
bool QueryCloseIfClickAnyOutside() {
  if (!OpenMenu || !OpenMenu->Options().Contains(poClickAnyOutside)) return false;
  OpenMenu->CloseWindows(nullptr);
  return true;
}

bool QueryInMenuWindow(TControl* Control) { return MenuWindowOf(Control) != nullptr; }

void ReapplyDefaults() {
  if (DefaultMenuProp) DefaultMenuProp->SetDefaults();
}

void ApplyMargins(int Margin) {
  if (DefaultMenuProp) DefaultMenuProp->Margins = RECT{Margin, Margin, Margin, Margin};
}

// The buttons' way to the menus (they live below this module).
void LinkSetPopupAlign(TPopupMenu* Menu, TPopupAlign Align) {
  if (auto* q = dynamic_cast<TQuickPopupMenu*>(Menu)) q->PopupAlign = Align;
}

// A button's own colours for the windows of one popup: the scheme is applied
// to each window as it opens, then the menu's own handler runs.
struct TOwnScheme {
  TOnOpenWindow Saved;
  TWinColor Base = 0, Highlight = 0;
  bool Dimmed = false;
  // Changes the window's own properties, so DefaultMenuProp keeps its colours. The saved handler
  // runs last and can therefore adjust the finished scheme.
  void Apply(TObject* Sender, TQuickPopupMenuWindow* Window) {
    Window->Prop->SchemeFromColor(Base, Highlight);
    if (Dimmed) Window->Prop->BlendToBackground(160);
    if (Saved) Saved(Sender, Window);
  }
};
// One record serves all menus, so each LinkBeginOwnScheme must be ended with the same menu before
// the next begins; otherwise Saved is overwritten.
TOwnScheme g_ownScheme;

void LinkBeginOwnScheme(TPopupMenu* Menu, TWinColor Base, TWinColor Highlight, bool Dimmed) {
  auto* q = dynamic_cast<TQuickPopupMenu*>(Menu);
  if (!q) return;
  // The menu's handler must be saved before the last line of this function replaces it.
  g_ownScheme.Saved = q->OnOpenWindow;
  g_ownScheme.Base = Base;
  g_ownScheme.Highlight = Highlight;
  g_ownScheme.Dimmed = Dimmed;
  q->OnOpenWindow = TOnOpenWindow::Bind<&TOwnScheme::Apply>(&g_ownScheme);
}

void LinkEndOwnScheme(TPopupMenu* Menu) {
  auto* q = dynamic_cast<TQuickPopupMenu*>(Menu);
  if (!q) return;
  q->OnOpenWindow = g_ownScheme.Saved;
  // Drops the saved handler so that the record does not hold on to its receiver between popups.
  g_ownScheme.Saved = TOnOpenWindow{};
}

std::int32_t LinkSetDefaultMinWidth(std::int32_t Width) {
  if (!DefaultMenuProp) return 0;
  const std::int32_t old = DefaultMenuProp->MinWidth;
  // The old value is returned so that the caller can put it back after its popup.
  DefaultMenuProp->MinWidth = Width;
  return old;
}

void RegisterMenuClasses() {
  // A flag added to the enum needs an entry here too, or it has no registered name.
  RegisterEnum<TQuickMenuItemFlag>("TQuickMenuItemFlag", {{"qmfNormalCaption", qmfNormalCaption},
                                                          {"qmfStartEllipsis", qmfStartEllipsis},
                                                          {"qmfEndEllipsis", qmfEndEllipsis},
                                                          {"qmfClickIfInvisible", qmfClickIfInvisible},
                                                          {"qmfNoAnim", qmfNoAnim},
                                                          {"qmfHideIfChild", qmfHideIfChild},
                                                          {"qmfDraggable", qmfDraggable},
                                                          {"qmfNoClick", qmfNoClick},
                                                          {"qmfNoClose", qmfNoClose}});
  RegisterEnum<TQuickPopupOption>("TQuickPopupOption", {{"poHideGutter", poHideGutter},
                                                        {"poHideSubArrows", poHideSubArrows},
                                                        {"poMultiAlphaBlend", poMultiAlphaBlend},
                                                        {"poSingleColumn", poSingleColumn},
                                                        {"poScrollOnMouseWheel", poScrollOnMouseWheel},
                                                        {"poClickAnyOutside", poClickAnyOutside},
                                                        {"poEatClicks", poEatClicks}});
  RegisterClassInfo<TQuickMenuItem, TMenuItem>("TQuickMenuItem").Property<&TQuickMenuItem::SetFlags>("Flags");
  RegisterClassInfo<TQuickPopupMenu, TPopupMenu>("TQuickPopupMenu")
      .Property<&TQuickPopupMenu::SetOptions>("Options")
      .Property<&TQuickPopupMenu::OnOpenWindow>("OnOpenWindow")
      .Property<&TQuickPopupMenu::OnCloseWindow>("OnCloseWindow")
      .Property<&TQuickPopupMenu::OnSelectItem>("OnSelectItem")
      .Property<&TQuickPopupMenu::OnCloseMenu>("OnCloseMenu");
  RegisterMenuBarClasses();
}

}  // namespace

bool QuickMenus_Init() {
  ZT_ASSERT_GUI();
  if (g_startCount++ > 0) return true;
  EnsureMenuDefaults();
  // Set again on each start because QuickMenus_Fini clears it.
  MenuPathSeparator.assign(1, u'\\');
  // Static, because the address is handed over and has to stay valid after this function returns.
  static const TQuickMenuQueries queries{&QueryMenuOpen, &QueryCloseIfClickAnyOutside, &QueryInMenuWindow,
                                         &ReapplyDefaults};
  SetQuickMenuQueries(&queries);
  UpdateMenuBlendLevelHook = &UpdateMenuBlendLevel;
  ApplyDefaultMenuMargins = &ApplyMargins;
  static const TButtonMenuLink link{&LinkSetPopupAlign, &LinkBeginOwnScheme, &LinkEndOwnScheme, &CloseOpenMenu,
                                    &LinkSetDefaultMinWidth};
  SetButtonMenuLink(&link);
  RegisterMenuClasses();
  return true;
}

void QuickMenus_Fini() {
  ZT_ASSERT_GUI();
  // The zero test comes first, so an unmatched call does nothing and cannot push the count below
  // zero.
  if (g_startCount == 0 || --g_startCount > 0) return;
  // The open menu goes first, while the default properties and the function tables are still in
  // place.
  CloseOpenMenu();
  FreeMenuFlyOuts();
  SetQuickMenuQueries(nullptr);
  SetButtonMenuLink(nullptr);
  UpdateMenuBlendLevelHook = nullptr;
  ApplyDefaultMenuMargins = nullptr;
  delete DefaultMenuProp;
  // Null lets EnsureMenuDefaults build the defaults afresh if the module is started again, and
  // makes helpers such as ReapplyDefaults do nothing until then.
  DefaultMenuProp = nullptr;
  MenuPathSeparator.clear();
}
