// The common item dialog for opening files: IFileDialog / IFileOpenDialog
// with its customisation (IFileDialogCustomize: menus, buttons, items with
// their states) and its two event interfaces, made by CoCreateInstance
// (CLSID_FileOpenDialog, a class every apartment finds).
//
// Show runs the dialog: it goes to its first folder (the one SetFolder gave,
// else SetDefaultFolder's, else the process's current folder) and tells the
// sinks (OnFolderChange); then, the display being headless, the script a test
// set (zt::testing::SetFileDialogScript) acts as the user through a driver.
// A dialog the script did not end is cancelled; without a script it is
// cancelled at once. Show answers S_OK when a file was chosen (GetResult,
// GetResults, GetFileName), HRESULT_FROM_WIN32(ERROR_CANCELLED) otherwise.
// While it is up, SetFolder moves it at once (OnFolderChanging, then
// OnFolderChange), and Close ends it with the code given.
//
// The sinks' answers: OnFolderChanging and OnFileOk refuse with S_FALSE or
// with a failure other than E_NOTIMPL (E_NOTIMPL lets it happen).
// Paths as in com/shell.h. Everything runs on the GUI thread ([gui]).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "com/shell.h"

struct IShellItemFilter;
struct IFileDialog;
struct IFileDialogCustomize;

struct COMDLG_FILTERSPEC {
  LPCWSTR pszName;
  LPCWSTR pszSpec;
};

using FILEOPENDIALOGOPTIONS = DWORD;
constexpr FILEOPENDIALOGOPTIONS FOS_OVERWRITEPROMPT = 0x00000002;
constexpr FILEOPENDIALOGOPTIONS FOS_STRICTFILETYPES = 0x00000004;
constexpr FILEOPENDIALOGOPTIONS FOS_NOCHANGEDIR = 0x00000008;
constexpr FILEOPENDIALOGOPTIONS FOS_PICKFOLDERS = 0x00000020;
constexpr FILEOPENDIALOGOPTIONS FOS_FORCEFILESYSTEM = 0x00000040;
constexpr FILEOPENDIALOGOPTIONS FOS_ALLNONSTORAGEITEMS = 0x00000080;
constexpr FILEOPENDIALOGOPTIONS FOS_NOVALIDATE = 0x00000100;
constexpr FILEOPENDIALOGOPTIONS FOS_ALLOWMULTISELECT = 0x00000200;
constexpr FILEOPENDIALOGOPTIONS FOS_PATHMUSTEXIST = 0x00000800;
constexpr FILEOPENDIALOGOPTIONS FOS_FILEMUSTEXIST = 0x00001000;
constexpr FILEOPENDIALOGOPTIONS FOS_CREATEPROMPT = 0x00002000;
constexpr FILEOPENDIALOGOPTIONS FOS_SHAREAWARE = 0x00004000;
constexpr FILEOPENDIALOGOPTIONS FOS_NOREADONLYRETURN = 0x00008000;
constexpr FILEOPENDIALOGOPTIONS FOS_NOTESTFILECREATE = 0x00010000;
constexpr FILEOPENDIALOGOPTIONS FOS_HIDEMRUPLACES = 0x00020000;
constexpr FILEOPENDIALOGOPTIONS FOS_HIDEPINNEDPLACES = 0x00040000;
constexpr FILEOPENDIALOGOPTIONS FOS_NODEREFERENCELINKS = 0x00100000;
constexpr FILEOPENDIALOGOPTIONS FOS_OKBUTTONNEEDSINTERACTION = 0x00200000;
constexpr FILEOPENDIALOGOPTIONS FOS_DONTADDTORECENT = 0x02000000;
constexpr FILEOPENDIALOGOPTIONS FOS_FORCESHOWHIDDEN = 0x10000000;
constexpr FILEOPENDIALOGOPTIONS FOS_DEFAULTNOMINIMODE = 0x20000000;
constexpr FILEOPENDIALOGOPTIONS FOS_FORCEPREVIEWPANEON = 0x40000000;
constexpr FILEOPENDIALOGOPTIONS FOS_SUPPORTSTREAMABLEITEMS = 0x80000000;

enum FDAP { FDAP_BOTTOM = 0, FDAP_TOP = 1 };
enum FDE_SHAREVIOLATION_RESPONSE { FDESVR_DEFAULT = 0, FDESVR_ACCEPT = 1, FDESVR_REFUSE = 2 };
enum FDE_OVERWRITE_RESPONSE { FDEOR_DEFAULT = 0, FDEOR_ACCEPT = 1, FDEOR_REFUSE = 2 };

// States of customised controls and their items.
using CDCONTROLSTATEF = DWORD;
constexpr CDCONTROLSTATEF CDCS_INACTIVE = 0x0;
constexpr CDCONTROLSTATEF CDCS_ENABLED = 0x1;
constexpr CDCONTROLSTATEF CDCS_VISIBLE = 0x2;
constexpr CDCONTROLSTATEF CDCS_ENABLEDVISIBLE = 0x3;

constexpr DWORD ERROR_CANCELLED = 1223;

// {DC1C5A9C-E88A-4DDE-A5A1-60F82A20AEF7}
inline constexpr CLSID CLSID_FileOpenDialog{0xDC1C5A9C,
                                            0xE88A,
                                            0x4DDE,
                                            {0xA5, 0xA1, 0x60, 0xF8, 0x2A, 0x20, 0xAE, 0xF7}};
// {B4DB1657-70D7-485E-8E3E-6FCB5A5C1802}
inline constexpr IID IID_IModalWindow{0xB4DB1657, 0x70D7, 0x485E, {0x8E, 0x3E, 0x6F, 0xCB, 0x5A, 0x5C, 0x18, 0x02}};
// {42F85136-DB7E-439C-85F1-E4075D135FC8}
inline constexpr IID IID_IFileDialog{0x42F85136, 0xDB7E, 0x439C, {0x85, 0xF1, 0xE4, 0x07, 0x5D, 0x13, 0x5F, 0xC8}};
// {D57C7288-D4AD-4768-BE02-9D969532D960}
inline constexpr IID IID_IFileOpenDialog{0xD57C7288, 0xD4AD, 0x4768, {0xBE, 0x02, 0x9D, 0x96, 0x95, 0x32, 0xD9, 0x60}};
// {E6FDD21A-163F-4975-9C8C-A69F1BA37034}
inline constexpr IID IID_IFileDialogCustomize{0xE6FDD21A,
                                              0x163F,
                                              0x4975,
                                              {0x9C, 0x8C, 0xA6, 0x9F, 0x1B, 0xA3, 0x70, 0x34}};
// {973510DB-7D7F-452B-8975-74A85828D354}
inline constexpr IID IID_IFileDialogEvents{0x973510DB,
                                           0x7D7F,
                                           0x452B,
                                           {0x89, 0x75, 0x74, 0xA8, 0x58, 0x28, 0xD3, 0x54}};
// {36116642-D713-4B97-9B83-7484A9D00433}
inline constexpr IID IID_IFileDialogControlEvents{0x36116642,
                                                  0xD713,
                                                  0x4B97,
                                                  {0x9B, 0x83, 0x74, 0x84, 0xA9, 0xD0, 0x04, 0x33}};

struct IModalWindow : IUnknown {
  STDMETHOD(Show)(HWND hwndOwner) = 0;

 protected:
  ~IModalWindow() = default;
};

struct IFileDialogEvents : IUnknown {
  STDMETHOD(OnFileOk)(IFileDialog* pfd) = 0;
  STDMETHOD(OnFolderChanging)(IFileDialog* pfd, IShellItem* psiFolder) = 0;
  STDMETHOD(OnFolderChange)(IFileDialog* pfd) = 0;
  STDMETHOD(OnSelectionChange)(IFileDialog* pfd) = 0;
  STDMETHOD(OnShareViolation)(IFileDialog* pfd, IShellItem* psi, FDE_SHAREVIOLATION_RESPONSE* pResponse) = 0;
  STDMETHOD(OnTypeChange)(IFileDialog* pfd) = 0;
  STDMETHOD(OnOverwrite)(IFileDialog* pfd, IShellItem* psi, FDE_OVERWRITE_RESPONSE* pResponse) = 0;

 protected:
  ~IFileDialogEvents() = default;
};

// What a sink also gets when it answers QueryInterface for it.
struct IFileDialogControlEvents : IUnknown {
  STDMETHOD(OnItemSelected)(IFileDialogCustomize* pfdc, DWORD dwIDCtl, DWORD dwIDItem) = 0;
  STDMETHOD(OnButtonClicked)(IFileDialogCustomize* pfdc, DWORD dwIDCtl) = 0;
  STDMETHOD(OnCheckButtonToggled)(IFileDialogCustomize* pfdc, DWORD dwIDCtl, BOOL bChecked) = 0;
  STDMETHOD(OnControlActivating)(IFileDialogCustomize* pfdc, DWORD dwIDCtl) = 0;

 protected:
  ~IFileDialogControlEvents() = default;
};

struct IFileDialog : IModalWindow {
  STDMETHOD(SetFileTypes)(UINT cFileTypes, const COMDLG_FILTERSPEC* rgFilterSpec) = 0;
  STDMETHOD(SetFileTypeIndex)(UINT iFileType) = 0;  // 1-based
  STDMETHOD(GetFileTypeIndex)(UINT* piFileType) = 0;
  STDMETHOD(Advise)(IFileDialogEvents* pfde, DWORD* pdwCookie) = 0;
  STDMETHOD(Unadvise)(DWORD dwCookie) = 0;
  STDMETHOD(SetOptions)(FILEOPENDIALOGOPTIONS fos) = 0;
  STDMETHOD(GetOptions)(FILEOPENDIALOGOPTIONS* pfos) = 0;
  STDMETHOD(SetDefaultFolder)(IShellItem* psi) = 0;
  STDMETHOD(SetFolder)(IShellItem* psi) = 0;
  STDMETHOD(GetFolder)(IShellItem** ppsi) = 0;
  STDMETHOD(GetCurrentSelection)(IShellItem** ppsi) = 0;
  STDMETHOD(SetFileName)(LPCWSTR pszName) = 0;
  STDMETHOD(GetFileName)(LPWSTR* pszName) = 0;  // CoTaskMemAlloc'd
  STDMETHOD(SetTitle)(LPCWSTR pszTitle) = 0;
  STDMETHOD(SetOkButtonLabel)(LPCWSTR pszText) = 0;
  STDMETHOD(SetFileNameLabel)(LPCWSTR pszLabel) = 0;
  STDMETHOD(GetResult)(IShellItem** ppsi) = 0;
  STDMETHOD(AddPlace)(IShellItem* psi, FDAP fdap) = 0;
  STDMETHOD(SetDefaultExtension)(LPCWSTR pszDefaultExtension) = 0;
  STDMETHOD(Close)(HRESULT hr) = 0;
  STDMETHOD(SetClientGuid)(REFGUID guid) = 0;
  STDMETHOD(ClearClientData)() = 0;
  STDMETHOD(SetFilter)(IShellItemFilter* pFilter) = 0;

 protected:
  ~IFileDialog() = default;
};

struct IFileOpenDialog : IFileDialog {
  STDMETHOD(GetResults)(IShellItemArray** ppenum) = 0;
  STDMETHOD(GetSelectedItems)(IShellItemArray** ppsai) = 0;

 protected:
  ~IFileOpenDialog() = default;
};

struct IFileDialogCustomize : IUnknown {
  STDMETHOD(EnableOpenDropDown)(DWORD dwIDCtl) = 0;
  STDMETHOD(AddMenu)(DWORD dwIDCtl, LPCWSTR pszLabel) = 0;
  STDMETHOD(AddPushButton)(DWORD dwIDCtl, LPCWSTR pszLabel) = 0;
  STDMETHOD(AddComboBox)(DWORD dwIDCtl) = 0;
  STDMETHOD(AddRadioButtonList)(DWORD dwIDCtl) = 0;
  STDMETHOD(AddCheckButton)(DWORD dwIDCtl, LPCWSTR pszLabel, BOOL bChecked) = 0;
  STDMETHOD(AddEditBox)(DWORD dwIDCtl, LPCWSTR pszText) = 0;
  STDMETHOD(AddSeparator)(DWORD dwIDCtl) = 0;
  STDMETHOD(AddText)(DWORD dwIDCtl, LPCWSTR pszText) = 0;
  STDMETHOD(SetControlLabel)(DWORD dwIDCtl, LPCWSTR pszLabel) = 0;
  STDMETHOD(GetControlState)(DWORD dwIDCtl, CDCONTROLSTATEF* pdwState) = 0;
  STDMETHOD(SetControlState)(DWORD dwIDCtl, CDCONTROLSTATEF dwState) = 0;
  STDMETHOD(GetEditBoxText)(DWORD dwIDCtl, WCHAR** ppszText) = 0;
  STDMETHOD(SetEditBoxText)(DWORD dwIDCtl, LPCWSTR pszText) = 0;
  STDMETHOD(GetCheckButtonState)(DWORD dwIDCtl, BOOL* pbChecked) = 0;
  STDMETHOD(SetCheckButtonState)(DWORD dwIDCtl, BOOL bChecked) = 0;
  STDMETHOD(AddControlItem)(DWORD dwIDCtl, DWORD dwIDItem, LPCWSTR pszLabel) = 0;
  STDMETHOD(RemoveControlItem)(DWORD dwIDCtl, DWORD dwIDItem) = 0;
  STDMETHOD(RemoveAllControlItems)(DWORD dwIDCtl) = 0;
  STDMETHOD(GetControlItemState)(DWORD dwIDCtl, DWORD dwIDItem, CDCONTROLSTATEF* pdwState) = 0;
  STDMETHOD(SetControlItemState)(DWORD dwIDCtl, DWORD dwIDItem, CDCONTROLSTATEF dwState) = 0;
  STDMETHOD(GetSelectedControlItem)(DWORD dwIDCtl, DWORD* pdwIDItem) = 0;
  STDMETHOD(SetSelectedControlItem)(DWORD dwIDCtl, DWORD dwIDItem) = 0;
  STDMETHOD(StartVisualGroup)(DWORD dwIDCtl, LPCWSTR pszLabel) = 0;
  STDMETHOD(EndVisualGroup)() = 0;
  STDMETHOD(MakeProminent)(DWORD dwIDCtl) = 0;
  STDMETHOD(SetControlItemText)(DWORD dwIDCtl, DWORD dwIDItem, LPCWSTR pszLabel) = 0;

 protected:
  ~IFileDialogCustomize() = default;
};

namespace zt::platform {
// [any] The factory CoCreateInstance uses for CLSID_FileOpenDialog.
HRESULT CreateFileOpenDialog(REFIID riid, void** ppv);
}  // namespace zt::platform

namespace zt::testing {

// One customised control of an item dialog, or one item of it.
struct FileDialogItem {
  DWORD Id = 0;
  std::u16string Text;
  CDCONTROLSTATEF State = CDCS_ENABLEDVISIBLE;
};
enum class FileDialogControlKind { Menu, PushButton, ComboBox, RadioButtonList, CheckButton, EditBox, Separator, Text };
struct FileDialogControl {
  DWORD Id = 0;
  FileDialogControlKind Kind = FileDialogControlKind::Menu;
  std::u16string Label;
  CDCONTROLSTATEF State = CDCS_ENABLEDVISIBLE;
  std::vector<FileDialogItem> Items;
};

// The item dialog while it is up, as a script sees it and acts in it.
class FileDialogDriver {
 public:
  // [test] What it shows.
  virtual std::u16string Folder() const = 0;
  virtual std::u16string FileName() const = 0;
  virtual std::u16string Title() const = 0;
  virtual FILEOPENDIALOGOPTIONS Options() const = 0;
  virtual std::vector<std::pair<std::u16string, std::u16string>> FileTypes() const = 0;
  virtual UINT FileTypeIndex() const = 0;
  virtual std::u16string DefaultExtension() const = 0;
  // [test] The customised controls in the order they were added; false when
  // there is none of that id.
  virtual std::vector<FileDialogControl> Controls() const = 0;
  virtual bool Control(DWORD Id, FileDialogControl& Out) const = 0;
  virtual bool Ended() const = 0;
  // [test] The last message it would have shown the user.
  virtual std::u16string LastNotice() const = 0;
  // [test] The user goes to a folder (absolute, or relative to the current
  // one); true when the dialog is there.
  virtual bool NavigateTo(const std::u16string& Folder) = 0;
  // [test] The user clicks a file or folder of the current folder (a name
  // or an absolute path): it becomes the selection and, for a file, the
  // name box's text (OnSelectionChange).
  virtual bool Select(const std::u16string& Name) = 0;
  virtual void TypeFileName(const std::u16string& Text) = 0;
  // [test] The user picks a file type (1-based; OnTypeChange).
  virtual bool ChooseFileType(UINT Index) = 0;
  // [test] The user chooses an item of a menu, combo box or radio list: both
  // must be there, enabled and visible (OnItemSelected); the sinks' answer,
  // or E_INVALIDARG.
  virtual HRESULT ChooseItem(DWORD Control, DWORD Item) = 0;
  // [test] Open (true when that ended the dialog with a file) and Cancel.
  virtual bool PressOpen() = 0;
  virtual void Cancel() = 0;

 protected:
  ~FileDialogDriver() = default;
};
using FileDialogScript = std::function<void(FileDialogDriver& Dialog)>;
// [test] The script that acts in every item dialog from now on (empty: none).
void SetFileDialogScript(FileDialogScript Script);

}  // namespace zt::testing
