// The dialog components: the classic open dialog (TOpenDialog, over
// GetOpenFileNameW with its explorer-style hook and an optional template of
// the module's), the item dialog (TFileOpenDialog, over IFileOpenDialog) and
// the colour dialog (TColorDialog, over ChooseColorW). The display is
// headless: the platform's dialogs are answered by the scripts tests set
// (win/commdlg.h, com/file_dialog.h); without one they are cancelled.
//
// While a dialog is up, its events run: OnShow when it is up, OnClose when
// it goes, and the open dialogs' OnFolderChange, OnSelectionChange,
// OnTypeChange and their closing question (OnCanClose, OnFileOkClick).
// Every member runs on the GUI thread ([gui]).
#pragma once

#include <vector>

#include "vcl/classes.h"
#include "vcl/controls.h"
#include "vcl/string_list.h"

struct IFileDialog;
struct IShellItem;
struct OPENFILENAMEW;

namespace zt::vcl {
// [gui] The module whose resources the dialogs take (a TOpenDialog's
// Template): set by the module's start; the executable's until then.
HINSTANCE ModuleInstance();
void SetModuleInstance(HINSTANCE Instance);
}  // namespace zt::vcl

// The base of the dialog components.
class TCommonDialog : public TComponent {
 public:
  explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
  // [gui] Runs the dialog owned by the active form's window (else the
  // application's); true when the user accepted.
  bool Execute();
  virtual bool Execute(HWND ParentWnd) = 0;
  // [gui] The dialog's window while it is up (null otherwise).
  HWND Handle() const { return FHandle; }
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

 protected:
  virtual void DoShow();
  virtual void DoClose();
  HWND FHandle = nullptr;
};

// clang-format off
enum TOpenOption : std::uint8_t {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,
  ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
// clang-format on
using TOpenOptions = TEnumSet<TOpenOption>;

using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;

// The classic open dialog. With a Template (the module's dialog template of
// that name, see zt::vcl::ModuleInstance) Handle is the template's child
// dialog, and the system's dialog is its parent (GetParent(Handle())), to
// which CDM_* messages go. With UseLatestCommonDialogs (vcl/forms.h) on a
// system of version 6 or later and no Template, Execute runs the item dialog
// instead.
class TOpenDialog : public TCommonDialog {
 public:
  VCL_CREATE(TOpenDialog)
  // [gui]
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;

  // [gui] The chosen file (or the one offered first).
  const UnicodeString& FileName() const { return FFileName; }
  void SetFileName(const UnicodeString& V) { FFileName = V; }
  // [gui] "description|mask|description|mask..."
  const UnicodeString& Filter() const { return FFilter; }
  void SetFilter(const UnicodeString& V) { FFilter = V; }
  // [gui] 1-based; the file type the user last chose after Execute.
  int FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int V) { FFilterIndex = V; }
  const UnicodeString& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const UnicodeString& V) { FInitialDir = V; }
  const UnicodeString& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const UnicodeString& V) { FDefaultExt = V; }
  const UnicodeString& Title() const { return FTitle; }
  void SetTitle(const UnicodeString& V) { FTitle = V; }
  const UnicodeString& Template() const { return FTemplate; }
  void SetTemplate(const UnicodeString& V) { FTemplate = V; }
  TOpenOptions Options() const { return FOptions; }
  void SetOptions(TOpenOptions V) { FOptions = V; }
  // [gui] Every chosen file (one unless ofAllowMultiSelect).
  TStrings& Files() { return *FFiles; }

  using TCommonDialog::Execute;
  // [gui] Runs the dialog; true when a file was chosen: FileName, Files and
  // FilterIndex hold it. Otherwise they stay as they were.
  bool Execute(HWND ParentWnd) override;

  TNotifyEvent OnFolderChange;
  TNotifyEvent OnSelectionChange;
  TNotifyEvent OnTypeChange;
  TCloseQueryEvent OnCanClose;

 protected:
  virtual void DoFolderChange();
  virtual void DoSelectionChange();
  virtual void DoTypeChange();
  // [gui] Whether the chosen file may close the dialog (OnCanClose).
  virtual bool DoCanClose();

 private:
  friend struct TOpenDialogHook;
  bool ExecuteClassic(HWND ParentWnd);
  bool ExecuteItemDialog(HWND ParentWnd);
  UnicodeString FFileName, FFilter, FInitialDir, FDefaultExt, FTitle, FTemplate;
  int FFilterIndex = 1;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
  TStringList* FFiles;
};

// One file type of the item dialog.
class TFileTypeItem : public TPersistent {
 public:
  VCL_CREATE(TFileTypeItem)
  TFileTypeItem() = default;
  UnicodeString DisplayName;
  UnicodeString FileMask;
  void SetDisplayName(const UnicodeString& V) { DisplayName = V; }
  void SetFileMask(const UnicodeString& V) { FileMask = V; }
};

class TFileTypeItems : public TPersistent {
 public:
  VCL_CREATE(TFileTypeItems)
  TFileTypeItems() = default;
  ~TFileTypeItems() override { Clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TFileTypeItem* Items(int Index) const { return FItems[static_cast<std::size_t>(Index)]; }
  TFileTypeItem* Add();
  void Clear();

 private:
  std::vector<TFileTypeItem*> FItems;
};

// clang-format off
enum TFileDialogOption : std::uint8_t {
  fdoOverWritePrompt, fdoStrictFileTypes, fdoNoChangeDir, fdoPickFolders, fdoForceFileSystem, fdoAllNonStorageItems,
  fdoNoValidate, fdoAllowMultiSelect, fdoPathMustExist, fdoFileMustExist, fdoCreatePrompt, fdoShareAware,
  fdoNoReadOnlyReturn, fdoNoTestFileCreate, fdoHideMRUPlaces, fdoHidePinnedPlaces, fdoNoDereferenceLinks,
  fdoDontAddToRecent, fdoForceShowHidden, fdoDefaultNoMiniMode, fdoForcePreviewPaneOn, fdoSupportStreamableItems
};
// clang-format on
using TFileDialogOptions = TEnumSet<TFileDialogOption>;

namespace zt::vcl {
// [any] An open dialog's filter "a|b|c" split at its bars; none for an empty
// filter.
std::vector<UnicodeString> FilterParts(const UnicodeString& Filter);
// [gui] Adds the filter's (description, mask) pairs to Types, up to the first
// pair with an empty description.
void AddFileTypes(TFileTypeItems& Types, const UnicodeString& Filter);
// [any] The item dialog's options that stand for an open dialog's Options.
TFileDialogOptions ItemDialogOptions(const TOpenOptions& Options);
}  // namespace zt::vcl
using TFileDialogCloseEvent = TEvent<void(TObject* Sender, bool& CanClose)>;
using TFileDialogFolderChangingEvent = TEvent<void(TObject* Sender, bool& CanChange)>;

// The item dialog for opening files. Dialog is its interface while it is
// up (from OnExecute on, which runs once it is made and set up, before it
// shows), for customising it and advising more sinks.
class TCustomFileDialog : public TComponent {
 public:
  explicit TCustomFileDialog(TComponent* AOwner);
  ~TCustomFileDialog() override;

  TFileTypeItems& FileTypes() { return *FFileTypes; }
  // [gui] 1-based.
  int FileTypeIndex() const { return FFileTypeIndex; }
  void SetFileTypeIndex(int V) { FFileTypeIndex = V; }
  const UnicodeString& Title() const { return FTitle; }
  void SetTitle(const UnicodeString& V) { FTitle = V; }
  const UnicodeString& DefaultFolder() const { return FDefaultFolder; }
  void SetDefaultFolder(const UnicodeString& V) { FDefaultFolder = V; }
  // [gui] While the dialog is up: its current selection, else its folder
  // with the name typed; otherwise the chosen (or given) file.
  UnicodeString FileName() const;
  void SetFileName(const UnicodeString& V) { FFileName = V; }
  const UnicodeString& DefaultExtension() const { return FDefaultExtension; }
  void SetDefaultExtension(const UnicodeString& V) { FDefaultExtension = V; }
  const UnicodeString& OkButtonLabel() const { return FOkButtonLabel; }
  void SetOkButtonLabel(const UnicodeString& V) { FOkButtonLabel = V; }
  TFileDialogOptions Options() const { return FOptions; }
  void SetOptions(TFileDialogOptions V) { FOptions = V; }
  TStrings& Files() { return *FFiles; }
  // [gui] The dialog while it is up, else null (no reference is added).
  IFileDialog* Dialog() const { return FDialog; }

  // [gui] Runs the dialog (the thread's apartment is started for it when it
  // has none); true when a file was chosen: FileName, Files and
  // FileTypeIndex hold it.
  bool Execute();
  virtual bool Execute(HWND ParentWnd);

  TNotifyEvent OnExecute;
  TFileDialogCloseEvent OnFileOkClick;
  TNotifyEvent OnFolderChange;
  TFileDialogFolderChangingEvent OnFolderChanging;
  TNotifyEvent OnSelectionChange;
  TNotifyEvent OnTypeChange;

 protected:
  virtual void DoOnExecute();
  virtual bool DoOnFileOkClick();
  virtual void DoOnFolderChange();
  virtual bool DoOnFolderChanging();
  virtual void DoOnSelectionChange();
  virtual void DoOnTypeChange();

 private:
  friend class TFileDialogSink;
  TFileTypeItems* FFileTypes;
  int FFileTypeIndex = 1;
  UnicodeString FTitle, FDefaultFolder, FFileName, FDefaultExtension, FOkButtonLabel;
  TFileDialogOptions FOptions;
  TStringList* FFiles;
  IFileDialog* FDialog = nullptr;
};

class TFileOpenDialog : public TCustomFileDialog {
 public:
  VCL_CREATE(TFileOpenDialog)
  explicit TFileOpenDialog(TComponent* AOwner) : TCustomFileDialog(AOwner) {}
};

enum TColorDialogOption : std::uint8_t { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TColorDialogOptions = TEnumSet<TColorDialogOption>;

// The colour dialog. CustomColors holds its sixteen custom colours as lines
// "ColorA=RRGGBB" .. "ColorP=..." (hex of the 0x00BBGGRR value); missing or
// unreadable ones are white, and after OK every line is written back.
class TColorDialog : public TCommonDialog {
 public:
  VCL_CREATE(TColorDialog)
  explicit TColorDialog(TComponent* AOwner);
  ~TColorDialog() override;

  TColor Color() const { return FColor; }
  void SetColor(TColor V) { FColor = V; }
  TStrings& CustomColors() { return *FCustomColors; }
  TColorDialogOptions Options() const { return FOptions; }
  void SetOptions(TColorDialogOptions V) { FOptions = V; }

  using TCommonDialog::Execute;
  // [gui] True with Color (and CustomColors) set when a colour was chosen.
  bool Execute(HWND ParentWnd) override;

 private:
  TColor FColor = clBlack;
  TStringList* FCustomColors;
  TColorDialogOptions FOptions;
};
