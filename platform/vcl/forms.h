// Forms and the application: TCustomForm/TForm (top-level windowed
// controls), TApplication and TScreen with their process-wide objects
// Application and Screen, and the common-dialog style switch.
//
// Application and Screen exist between InitForms and DoneForms (calls are
// counted, so every module that needs them may call both); the module that
// starts the component library calls them, no static constructor does.
// Every member runs on the GUI thread ([gui]) unless it says so.
#pragma once

#include <string>
#include <vector>

#include "vcl/controls.h"

// Message-box flags and results (MessageBoxW's numbers).
constexpr int MB_OK = 0x0000;
constexpr int MB_OKCANCEL = 0x0001;
constexpr int MB_ABORTRETRYIGNORE = 0x0002;
constexpr int MB_YESNOCANCEL = 0x0003;
constexpr int MB_YESNO = 0x0004;
constexpr int MB_RETRYCANCEL = 0x0005;
constexpr int MB_CANCELTRYCONTINUE = 0x0006;
constexpr int MB_ICONHAND = 0x0010;
constexpr int MB_ICONERROR = 0x0010;
constexpr int MB_ICONQUESTION = 0x0020;
constexpr int MB_ICONEXCLAMATION = 0x0030;
constexpr int MB_ICONWARNING = 0x0030;
constexpr int MB_ICONASTERISK = 0x0040;
constexpr int MB_ICONINFORMATION = 0x0040;
constexpr int MB_DEFBUTTON1 = 0x0000;
constexpr int MB_DEFBUTTON2 = 0x0100;
constexpr int MB_DEFBUTTON3 = 0x0200;
constexpr int MB_APPLMODAL = 0x0000;
constexpr int MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

class TCustomForm : public TWinControl {
 public:
  VCL_CREATE(TCustomForm)
  // [gui] A form starts hidden.
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  // [gui] The title of the form's window.
  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& Value) { FCaption = Value; }

 protected:
  DWORD WindowStyle() const override;

 private:
  UnicodeString FCaption;
};

class TForm : public TCustomForm {
 public:
  VCL_CREATE(TForm)
  // [gui]
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// One message box as the application showed it.
struct TMessageBoxRecord {
  UnicodeString Text;
  UnicodeString Caption;
  int Flags = 0;
};

class TApplication : public TComponent {
 public:
  VCL_CREATE(TApplication)
  // [gui]
  explicit TApplication(TComponent* AOwner);

  // [gui] Shows a message box. The display is headless, so the box is
  // recorded (see MessageBoxes), written to stderr unless quiet, and answered
  // at once: with the answer a test queued (SetNextMessageBoxResult), else
  // with the box's default button (MB_DEFBUTTON1..3 of its buttons).
  int MessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags = MB_OK);

  // [gui] Whether the number and date format is read again from the system
  // when the user's settings change. The plug-in switches it off at start-up
  // so that its format holds for the life of the process.
  bool UpdateFormatSettings() const { return FUpdateFormatSettings; }
  void SetUpdateFormatSettings(bool Value) { FUpdateFormatSettings = Value; }

  // [gui] The application's name, for its windows.
  const UnicodeString& Title() const { return FTitle; }
  void SetTitle(const UnicodeString& Value) { FTitle = Value; }

  // [test] The message boxes shown so far, oldest first, and their reset.
  const std::vector<TMessageBoxRecord>& MessageBoxes() const { return FMessageBoxes; }
  void ClearMessageBoxes() { FMessageBoxes.clear(); }
  // [test] The answer of the next message box (0: the default button again).
  void SetNextMessageBoxResult(int Result) { FNextResult = Result; }
  // [test] Stops message boxes from being written to stderr.
  void SetQuietMessageBoxes(bool Quiet) { FQuiet = Quiet; }

 private:
  bool FUpdateFormatSettings = true;
  UnicodeString FTitle;
  std::vector<TMessageBoxRecord> FMessageBoxes;
  int FNextResult = 0;
  bool FQuiet = false;
};

class TScreen : public TComponent {
 public:
  VCL_CREATE(TScreen)
  // [gui]
  explicit TScreen(TComponent* AOwner);

  // [gui] Names of the installed font families, sorted without regard to
  // case. The defaults are the faces the font layer maps to installed files.
  const std::vector<UnicodeString>& Fonts() const { return FFonts; }
  // [gui, test] Replaces the list (it is sorted again).
  void SetFonts(std::vector<UnicodeString> Names);
  // [gui] Position of a font name in Fonts, compared without regard to
  // case (ASCII); -1 when absent.
  int IndexOfFont(const UnicodeString& Name) const;

  // [gui] Size of the primary screen and its work area.
  int Width() const;
  int Height() const;
  RECT WorkAreaRect() const;

 private:
  std::vector<UnicodeString> FFonts;
};

// The process-wide objects; null outside InitForms..DoneForms.
extern TApplication* Application;
extern TScreen* Screen;

// [gui] Creates Application and Screen on the first call; later calls only count.
void InitForms();
// [gui] Frees them when the last InitForms is matched.
void DoneForms();

// When true, the open and save dialogs use the platform's newest style; the
// plug-in turns it off at start-up for the older dialogs.
extern bool UseLatestCommonDialogs;
