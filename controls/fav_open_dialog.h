// The file-open dialog with favourite folders (module FavDialogs): a
// TOpenDialog that keeps a short list of folders, newest first, lets the user
// jump to one, add the current folder or remove one, and keeps the list in
// the registry between runs.
//
// Two dialogs stand behind Execute, chosen once at module start by the
// system's version (NewDialogs: major version above 5):
// - the item dialog (a TFavFileOpenDialog made for the call), with a
//   "Favorites" drop-down menu added through its customisation interface
//   and an event sink that follows its folder;
// - the classic open dialog with the library's template "MYDLGO", which adds
//   a row below the standard controls: a label, a combo box of the
//   favourites and two buttons (add the current folder, remove the chosen
//   one).
//
// Invariants:
// - Favorites holds at most MaxCount folders, each without a trailing path
//   delimiter (the root keeps its "/"), no two the same file name; the first
//   is the newest. AddFavorite keeps this for any list it is given.
// - Associated is never the dialog itself and is cleared when that component
//   is freed. Associated dialogs share one list: each Execute starts from the
//   associated dialog's list and hands the list back when the dialog closes.
// - The classic row and the item dialog's sink exist only while a dialog is
//   up; a cancelled dialog leaves FileName, Files and FilterIndex as they
//   were.
//
// Registry format (FavToRegistry / FavFromRegistry): under the key, a DWORD
// "Count" and string values "0" .. "Count - 1" in list order.
//
// Threads: GUI thread only ([gui]).
#pragma once

#include <cstdint>

#include "vcl/dialogs.h"
#include "win/registry.h"

class TPanel;
class TSpeedButton;
class TComboBox;
class TLabel;
class TFileDialogEvents;

// The item dialog of one Execute of a TFavOpenDialog.
class TFavFileOpenDialog : public TFileOpenDialog {
 public:
  VCL_CREATE(TFavFileOpenDialog)
  // [gui]
  explicit TFavFileOpenDialog(TComponent* AOwner) : TFileOpenDialog(AOwner) {}

 protected:
  // The selection change goes straight to the inherited handling.
  void DoOnSelectionChange() override;
};

// The ids of the item dialog's "Favorites" menu: the menu, then one item per
// favourite from kFavMenuFirstItem, the disabled separator and the add or
// remove item.
constexpr DWORD kFavMenuId = 1900;
constexpr DWORD kFavMenuFirstItem = 1901;

class TFavOpenDialog : public TOpenDialog {
 public:
  VCL_CREATE(TFavOpenDialog)
  // [gui] MaxCount 16, ShowFullPath and SetInitDirFrom1st false, no
  // associated dialog, no favourites.
  explicit TFavOpenDialog(TComponent* AOwner);
  ~TFavOpenDialog() override;

  // [gui] The most favourites kept (below 1 the lists keep one).
  int MaxCount() const { return FMaxCount; }
  void SetMaxCount(int Value);
  // [gui] The folders, newest first.
  const TStrings& Favorites() const { return *FFavorites; }
  // [gui] Replaces the list by the first MaxCount entries of List (through
  // AddFavorite, appending); with Share the associated dialog gets the same
  // list (without sharing it further). List may be any list, this one's too.
  void SetFavorites(const TStrings& List, bool Share = true);
  // [gui] The dialog sharing the favourites; itself is refused (nothing
  // changes).
  TFavOpenDialog* Associated() const { return FAssociated; }
  void SetAssociated(TFavOpenDialog* Value);
  // [gui] Full paths instead of display names; the first favourite as the
  // initial folder.
  bool ShowFullPath() const { return FShowFullPath; }
  void SetShowFullPath(bool Value) { FShowFullPath = Value; }
  bool SetInitDirFrom1st() const { return FSetInitDir; }
  void SetSetInitDirFrom1st(bool Value) { FSetInitDir = Value; }

  // [gui] Adds Folder to List (ignored when empty): one trailing delimiter
  // goes, an entry of the same name goes, the last entries go while List
  // holds MaxCount or more, then Folder is inserted at the top or appended.
  void AddFavorite(TStrings& List, const UnicodeString& Folder, bool AtFront);

  // [gui] Writes the list under Key of RootKey (the key is made when
  // missing); false when the key cannot be opened or written.
  bool FavToRegistry(HKEY RootKey, const UnicodeString& Key) const;
  // [gui] Reads the list from there when the key opens and has a DWORD
  // "Count": at most MaxCount of the values "0" .. "Count - 1" in order, as
  // stored (values missing, not strings or empty are skipped). Otherwise the
  // list stays. In every case the associated dialog then gets the list.
  void FavFromRegistry(HKEY RootKey, const UnicodeString& Key);

  // [gui] The extension (with its dot) of the Index-th mask of Filter, ""
  // for a mask of several patterns, an Index below 1 or past the filters.
  UnicodeString GetFilter(int Index) const;
  // [gui] Name with the extension E of the chosen filter (or DefaultExt):
  // kept when it has E; with AppendDefault E is added to a name without
  // extension. Otherwise a name whose extension another filter has keeps
  // it (or, with ChangeExt, gets E instead), any other gets E appended, and
  // FilterIndex moves to the filter of the result's extension.
  UnicodeString ResolveFileName(const UnicodeString& Name, bool AppendDefault, bool ChangeExt);

  using TOpenDialog::Execute;
  // [gui] Runs the item dialog (NewDialogs) or the classic one with the
  // favourites row; true when a file was chosen.
  bool Execute(HWND ParentWnd) override;

  // [gui] The item dialog of the Execute in progress (null otherwise).
  TFavFileOpenDialog* InternalDialog() const { return FInternalDialog; }

  // [gui] The classic row while it is up (null otherwise), for its handlers
  // and for tests.
  TPanel* Panel() const { return FPanel; }
  TComboBox* Combo() const { return FCombo; }
  TSpeedButton* AddButton() const { return FAddBtn; }
  TSpeedButton* RemoveButton() const { return FRemoveBtn; }
  TLabel* FavLabel() const { return FLabel; }

 protected:
  // [gui] Sets up the item dialog from the component's properties.
  virtual void PrepareNewDialog();
  // [gui] The dialog is up: the item dialog's menu and sink, or the classic
  // row; the associated dialog's favourites are taken.
  virtual void DialogShown();
  // [gui] The dialog goes: the list is taken back (and handed to the
  // associated dialog); the sink or the row goes.
  virtual void DialogClosed();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DoShow() override;
  void DoClose() override;

 private:
  friend class TFileDialogEvents;
  void InternalDialogExecute(TObject* Sender);
  // The item dialog's menu, rebuilt on every folder change and change of the
  // list.
  void BuildFavoritesMenu();
  // What the menu and the classic combo show for a folder.
  UnicodeString FavoriteText(const UnicodeString& Folder) const;
  // The folder of FileName when it exists, else InitialDir.
  UnicodeString InitialFolder() const;
  void SelectFilterByExt(const UnicodeString& Ext);
  // Index of Folder in List (same file name), -1 when absent.
  static int IndexOfFolder(const TStrings& List, const UnicodeString& Folder);

  // The classic row and its handlers.
  void CreateFavoritesPanel();
  void LayoutFavoritesPanel();
  void FreeFavoritesPanel();
  // The system's dialog (the template's parent) while the classic one is up.
  HWND SystemDialog() const;
  void DrawFavorite(TWinControl* Control, int Index, RECT Rect, TOwnerDrawState State);
  void FavoriteClicked(TObject* Sender);
  void AddCurrentFolder(TObject* Sender);
  void RemoveFavorite(TObject* Sender);

  TPanel* FPanel = nullptr;
  TSpeedButton* FAddBtn = nullptr;
  TSpeedButton* FRemoveBtn = nullptr;
  TComboBox* FCombo = nullptr;
  TLabel* FLabel = nullptr;
  int FMaxCount = 16;
  TStringList* FFavorites;
  TFavOpenDialog* FAssociated = nullptr;
  bool FShowFullPath = false;
  bool FSetInitDir = false;
  TFavFileOpenDialog* FInternalDialog = nullptr;
  IFileDialog* FInternalDialogIntf = nullptr;  // one reference held while shown
  TFileDialogEvents* FEvents = nullptr;        // one reference held while shown
  DWORD FEventsCookie = 0;
};

// [gui] Module step: reads the system's version for NewDialogs and registers
// the library's template "MYDLGO" and bitmaps "FAVFOLD" and "FAVREMOV"; the
// class for form definitions. Tests run it again after changing the version.
bool FavDialogs_Init();
void FavDialogs_Fini();
// [gui] Whether Execute runs the item dialog.
bool NewDialogs();
// [gui] The item dialog's current folder as the sink last saw it.
const UnicodeString& FavCurrentFolder();
