#include "vcl/forms.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "vcl/sysutils.h"
#include "win/sysparams.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;
bool UseLatestCommonDialogs = true;

namespace {

int g_formsUsers = 0;

// Window styles of a top-level form (overlapped, caption, system menu,
// sizing frame, minimize and maximize boxes; children clipped).
constexpr DWORD kFormStyle = 0x00CF0000 | 0x02000000;
constexpr DWORD kChildFormStyle = 0x40000000 | 0x04000000 | 0x02000000;
constexpr DWORD kStyleVisible = 0x10000000;

// The answer of a box nobody clicks: its default button.
int DefaultButton(int Flags) {
  static const int kOk[] = {IDOK};
  static const int kOkCancel[] = {IDOK, IDCANCEL};
  static const int kAbortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE};
  static const int kYesNoCancel[] = {IDYES, IDNO, IDCANCEL};
  static const int kYesNo[] = {IDYES, IDNO};
  static const int kRetryCancel[] = {IDRETRY, IDCANCEL};
  static const int kCancelTryContinue[] = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
  const int* buttons = kOk;
  int count = 1;
  switch (Flags & 0x0F) {
    case MB_OKCANCEL: buttons = kOkCancel; count = 2; break;
    case MB_ABORTRETRYIGNORE: buttons = kAbortRetryIgnore; count = 3; break;
    case MB_YESNOCANCEL: buttons = kYesNoCancel; count = 3; break;
    case MB_YESNO: buttons = kYesNo; count = 2; break;
    case MB_RETRYCANCEL: buttons = kRetryCancel; count = 2; break;
    case MB_CANCELTRYCONTINUE: buttons = kCancelTryContinue; count = 3; break;
    default: break;
  }
  int index = (Flags >> 8) & 0x0F;
  return buttons[index < count ? index : 0];
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  // Forms start hidden; Show makes them visible.
  TControl::SetVisible(false);
}

TCustomForm::~TCustomForm() = default;

DWORD TCustomForm::WindowStyle() const {
  DWORD style = Parent() ? kChildFormStyle : kFormStyle;
  if (Visible()) style |= kStyleVisible;
  return style;
}

// ---------------------------------------------------------------------------
// TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

int TApplication::MessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags) {
  FMessageBoxes.push_back(TMessageBoxRecord{Text, Caption, Flags});
  if (!FQuiet) std::fprintf(stderr, "[message box] %s: %s\n", UTF8Encode(Caption).c_str(), UTF8Encode(Text).c_str());
  int result = FNextResult != 0 ? FNextResult : DefaultButton(Flags);
  FNextResult = 0;
  return result;
}

// ---------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  SetFonts({u"Arial", u"Microsoft Sans Serif", u"MS Sans Serif", u"Open Sans", u"Tahoma"});
}

void TScreen::SetFonts(std::vector<UnicodeString> Names) {
  std::stable_sort(Names.begin(), Names.end(),
                   [](const UnicodeString& a, const UnicodeString& b) { return CompareText(a, b) < 0; });
  FFonts = std::move(Names);
}

int TScreen::IndexOfFont(const UnicodeString& Name) const {
  for (std::size_t i = 0; i < FFonts.size(); ++i)
    if (CompareText(FFonts[i], Name) == 0) return static_cast<int>(i);
  return -1;
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

RECT TScreen::WorkAreaRect() const {
  RECT r{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) r = RECT{0, 0, Width(), Height()};
  return r;
}

// ---------------------------------------------------------------------------

void InitForms() {
  if (g_formsUsers++ > 0) return;
  Application = TApplication::Create(nullptr);
  Screen = TScreen::Create(nullptr);
}

void DoneForms() {
  if (g_formsUsers == 0 || --g_formsUsers > 0) return;
  FreeAndNil(Screen);
  FreeAndNil(Application);
  zt::vcl::UnregisterControlClass();
}
