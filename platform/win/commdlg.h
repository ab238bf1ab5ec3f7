// The classic common dialogs: the open dialog (GetOpenFileNameW) and the
// colour dialog (ChooseColorW).
//
// The open dialog is a real dialog window of the system classes (win/
// system_controls.h) with the platform's control ids: the folder list
// (lst1), the file-name box (edt1), the file-type combo (cmb1) and its label
// (stc2), the Open and Cancel buttons (IDOK, IDCANCEL), ... Its explorer-
// style hook (OFN_ENABLEHOOK | OFN_EXPLORER) is the procedure of a child
// dialog of it: the module's template (OFN_ENABLETEMPLATE; its control stc32
// marks where the standard controls go, the rest of the template is added
// below and to the right of them), or an empty one. The hook gets
// WM_INITDIALOG (lParam: the OPENFILENAMEW), WM_NOTIFY with OFNOTIFYW
// (CDN_FOLDERCHANGE and CDN_INITDONE when the dialog is up, CDN_SELCHANGE,
// CDN_TYPECHANGE, CDN_FILEOK before a file is accepted: a non-zero
// DWLP_MSGRESULT refuses it) and WM_DESTROY at the end; CDM_* messages to the
// dialog (the hook's parent) read and change it. Paths use "/" and accept
// "\" too; file masks compare without regard to case ("*.*" is everything).
//
// The display is headless: while a dialog is up, the script a test set
// (zt::testing::SetOpenFileScript) acts as the user through a driver; when
// the script returns, the messages it queued are handled, and a dialog still
// open then is cancelled. Without a script the dialog is cancelled as soon
// as it is up. A WM_QUIT taken meanwhile cancels the dialog and is posted
// again. The colour dialog asks its own script in the same way.
//
// Everything runs on the GUI thread ([gui]) unless it says so.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/dialog_boxes.h"
#include "win/types.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;  // pairs "description\0mask\0", ending with an empty string
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  LPWSTR lpstrFile;    // in: the initial name; out: the path (or folder\0names\0\0)
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
static_assert(sizeof(OPENFILENAMEW) == 152);

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
constexpr DWORD OFN_NOLONGNAMES = 0x00040000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;
constexpr DWORD OFN_LONGNAMES = 0x00200000;
constexpr DWORD OFN_ENABLEINCLUDENOTIFY = 0x00400000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;
constexpr DWORD OFN_FORCESHOWHIDDEN = 0x10000000;

// The standard controls of the open dialog.
constexpr int chx1 = 0x0410;
constexpr int pshHelp = 0x040E;
constexpr int stc2 = 0x0441;   // "Files of type"
constexpr int stc3 = 0x0442;   // "File name"
constexpr int stc4 = 0x0443;   // "Look in"
constexpr int stc32 = 0x045F;  // the template's place for the standard controls
constexpr int lst1 = 0x0460;
constexpr int cmb1 = 0x0470;  // file types
constexpr int cmb2 = 0x0471;  // the folder
constexpr int edt1 = 0x0480;  // the file name

// Notifications to the hook (WM_NOTIFY codes) and messages to the dialog.
constexpr UINT CDN_FIRST = 0u - 601u;
constexpr UINT CDN_INITDONE = CDN_FIRST - 0;
constexpr UINT CDN_SELCHANGE = CDN_FIRST - 1;
constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 2;
constexpr UINT CDN_SHAREVIOLATION = CDN_FIRST - 3;
constexpr UINT CDN_HELP = CDN_FIRST - 4;
constexpr UINT CDN_FILEOK = CDN_FIRST - 5;
constexpr UINT CDN_TYPECHANGE = CDN_FIRST - 6;
constexpr UINT CDM_FIRST = 0x0400 + 100;
constexpr UINT CDM_GETSPEC = CDM_FIRST + 0;        // the name box's text
constexpr UINT CDM_GETFILEPATH = CDM_FIRST + 1;    // the path it names
constexpr UINT CDM_GETFOLDERPATH = CDM_FIRST + 2;  // the current folder
constexpr UINT CDM_SETCONTROLTEXT = CDM_FIRST + 4;
constexpr UINT CDM_HIDECONTROL = CDM_FIRST + 5;
constexpr UINT CDM_SETDEFEXT = CDM_FIRST + 6;
// CDM_GET*: wParam the buffer's size in characters, lParam the buffer; the
// answer is the size the text needs with its terminator (nothing is copied
// when the buffer is smaller), or a negative value on error.

struct OFNOTIFYW {
  NMHDR hdr;  // hwndFrom: the dialog
  OPENFILENAMEW* lpOFN;
  LPWSTR pszFile;
};
static_assert(sizeof(OFNOTIFYW) == 40);

// CommDlgExtendedError codes.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// [gui] True when a file was chosen (lpstrFile, nFileOffset, nFileExtension and
// nFilterIndex hold it); FALSE for a cancelled dialog (CommDlgExtendedError
// 0) or an error (its code; with FNERR_BUFFERTOOSMALL the first character of
// lpstrFile is the size needed).
BOOL GetOpenFileNameW(OPENFILENAMEW* lpofn);
// [any] The error of the calling thread's last common dialog (0: none).
DWORD CommDlgExtendedError();

struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;      // in with CC_RGBINIT, out on OK
  COLORREF* lpCustColors;  // 16 colours, kept by the caller
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};
static_assert(sizeof(CHOOSECOLORW) == 72);

constexpr DWORD CC_RGBINIT = 0x001;
constexpr DWORD CC_FULLOPEN = 0x002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x004;
constexpr DWORD CC_SHOWHELP = 0x008;
constexpr DWORD CC_ENABLEHOOK = 0x010;
constexpr DWORD CC_ENABLETEMPLATE = 0x020;
constexpr DWORD CC_SOLIDCOLOR = 0x080;
constexpr DWORD CC_ANYCOLOR = 0x100;

// [gui] TRUE with rgbResult (and the custom colours as the user left them) when a
// colour was chosen; FALSE when cancelled or for a bad structure (size, no
// custom colours: CDERR_STRUCTSIZE, CDERR_INITIALIZATION).
BOOL ChooseColorW(CHOOSECOLORW* lpcc);

namespace zt::testing {

// The open dialog while it is up, as the script sees it and acts in it. The
// actions go through the dialog's own controls.
class OpenFileDriver {
 public:
  // [test] The dialog (the hook's parent).
  virtual HWND Dialog() const = 0;
  // [test] Its current folder, the names its list shows there (folders
  // first, with a trailing "/", then the files the file type lets through),
  // the name box, the chosen file type (1-based), whether it ended, and the
  // last message it would have shown the user ("File not found: ...").
  virtual std::u16string Folder() const = 0;
  virtual std::vector<std::u16string> Entries() const = 0;
  virtual std::u16string FileName() const = 0;
  virtual int FileType() const = 0;
  virtual bool Ended() const = 0;
  virtual std::u16string LastNotice() const = 0;
  // [test] The user types into the name box, presses Open (true when that
  // ended the dialog with a file) or Cancel.
  virtual void TypeFileName(const std::u16string& Text) = 0;
  virtual bool PressOpen() = 0;
  virtual void Cancel() = 0;
  // [test] The user goes to a folder (absolute, or relative to the current
  // one) by typing it and pressing Open; true when the dialog is there.
  virtual bool NavigateTo(const std::u16string& Folder) = 0;
  // [test] The user clicks (or double-clicks) an entry of the list (a name
  // as Entries gives it); false when there is none.
  virtual bool ClickEntry(const std::u16string& Name, bool Double = false) = 0;
  // [test] The user picks a file type (1-based) in its combo box.
  virtual bool ChooseFileType(int Index) = 0;

 protected:
  ~OpenFileDriver() = default;
};
using OpenFileScript = std::function<void(OpenFileDriver& Dialog)>;
// [test] The script that acts in every open dialog from now on (empty: none).
void SetOpenFileScript(OpenFileScript Script);

// What the colour dialog shows and what its script answers.
struct ColorDialogState {
  HWND Owner = nullptr;
  DWORD Flags = 0;
  COLORREF Color = 0;        // the initial colour (0 without CC_RGBINIT); set it to the choice
  COLORREF Custom[16] = {};  // the custom colours; the script may change them
};
// Returns true for OK.
using ChooseColorScript = std::function<bool(ColorDialogState& State)>;
// [test] The script that answers every colour dialog (empty: cancel).
void SetChooseColorScript(ChooseColorScript Script);

}  // namespace zt::testing
