/*
 * Runs a file-open dialog with a list of favourite folders attached, as the item dialog or the
 * classic one according to a flag that FavDialogs_Init sets, so that step has to come before
 * Execute. In either form DialogShown takes over the associated dialog's list and puts up the menu
 * or the row, and DialogClosed removes it and passes the list on. Menu choices arrive through the
 * COM sink and change FFavorites at once; the classic row edits its combo box, which is read back
 * at close. The menu's item numbers and the current folder are module-wide, so they describe the
 * menu and folder seen last.
 */
#include "controls/fav_open_dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "com/file_dialog.h"
#include "runtime/gui_thread.h"
#include "runtime/module_init.h"
#include "vcl/buttons.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "vcl/sysutils.h"
#include "vcl/typinfo.h"
#include "win/commdlg.h"
#include "win/input.h"
#include "win/resources.h"
#include "win/system_controls.h"
#include "win/windowing.h"

namespace {

// These three names tie the code together: FavDialogs_Init registers the resources under them,
// Execute and the row's buttons look them up, and FavDialogs_Fini removes them again.
constexpr const char16_t* kTemplateName = u"MYDLGO";
constexpr const char16_t* kAddGlyphs = u"FAVFOLD";
constexpr const char16_t* kRemoveGlyphs = u"FAVREMOV";
constexpr const char16_t* kMenuSeparator = u"________________________";
constexpr const char16_t* kAddItemText = u"Add this folder to favorites";
constexpr const char16_t* kRemoveItemText = u"Remove this folder from favorites";
constexpr const char16_t* kRowFont = u"Microsoft Sans Serif";
// The longest path read from the registry or a dialog's box, in characters.
constexpr DWORD kMaxRegistryPath = 32767;

// Stays false, which means the classic dialog, until FavDialogs_Init has looked at the system's
// version.
bool g_newDialogs = false;
// The item numbers of the "Favorites" menu as last built.
DWORD g_firstFavItem = kFavMenuFirstItem;
// Below g_firstFavItem when the list is empty (1900 against 1901), so the sink's range test then
// matches no item.
DWORD g_lastFavItem = 0;
DWORD g_addRemoveItem = 0;
// The highest number handed out so far by the last build; 0 before the first one, which makes the
// removal loop in BuildFavoritesMenu run zero times.
DWORD g_lastItemUsed = 0;

// A function-local static is constructed on first use, so the string does not depend on the order
// in which the program's globals are initialised. The value outlives the dialog that set it, until
// the next folder change or FavDialogs_Fini.
UnicodeString& CurrentFolder() {
  static UnicodeString folder;
  return folder;
}

// Lets ".txt" and "txt" be compared and appended alike; an empty extension stays empty and does
// not turn into a lone dot.
UnicodeString WithDot(const UnicodeString& Ext) { return !Ext.empty() && Ext[0] != u'.' ? u"." + Ext : Ext; }

// Takes its argument by value and edits that copy. At most one delimiter goes: "/work/" becomes
// "/work", "/work//" becomes "/work/".
UnicodeString WithoutTrailingDelimiter(UnicodeString Folder) {
  // The root keeps its delimiter: it is the whole name.
  if (Folder.size() > 1 && IsPathDelimiter(Folder.back())) Folder.pop_back();
  return Folder;
}

// The text of a dialog control, or a CDM_GET* answer.
UnicodeString DialogText(HWND Dialog, UINT Message) {
  // The first send has no buffer and asks for the size, terminator included. An answer of 1 is
  // thus an empty text and a negative one a failure; both end here, before the cast to an unsigned
  // size.
  const LRESULT need = SendMessageW(Dialog, Message, 0, 0);
  if (need <= 1) return UnicodeString();
  std::vector<WCHAR> buf(static_cast<std::size_t>(need), 0);
  SendMessageW(Dialog, Message, static_cast<WPARAM>(buf.size()), reinterpret_cast<LPARAM>(buf.data()));
  return UnicodeString(buf.data());
}

// Uses one buffer of the largest size instead of asking for the length. It is zero-filled, so a
// missing control gives an empty string.
UnicodeString ItemText(HWND Dialog, int Id) {
  std::vector<WCHAR> buf(kMaxRegistryPath + 1, 0);
  GetDlgItemTextW(Dialog, Id, buf.data(), static_cast<int>(buf.size()));
  return UnicodeString(buf.data());
}

// A control of Dialog in the client coordinates of Window (null rect when
// the dialog has no such control).
RECT ItemRectIn(HWND Dialog, int Id, HWND Window) {
  RECT r{0, 0, 0, 0};
  HWND item = GetDlgItem(Dialog, Id);
  if (!item) return r;
  GetWindowRect(item, &r);
  // GetWindowRect answers in screen coordinates, so both corners are converted separately into
  // Window's client area.
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(Window, &a);
  ScreenToClient(Window, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

// The favourites row's template: a place for the standard controls and 25
// dialog units below it for the row.
DialogTemplate RowTemplate() {
  DialogTemplate t;
  // The template becomes a child window inside the system's dialog, hence WS_CHILD; DS_CONTROL
  // lets the Tab key move between its controls and those of the parent.
  t.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL | DS_SETFONT;
  t.Cx = 222;
  t.Cy = 73;
  t.FontName = u"MS Sans Serif";
  t.PointSize = 8;
  // The placeholder with the id stc32 tells the common dialog where its own controls go. It takes
  // 48 of the 73 units of height, which leaves the lower 25 for the row.
  t.Items.push_back(DialogItemTemplate{u"Static", u"", WS_VISIBLE, 0, 0, 0, 222, 48, stc32});
  return t;
}

// Two 16 x 16 glyphs side by side (up, disabled): a folder with a mark in
// its lower right corner, green "+" to add, red "-" to remove.
std::vector<std::uint32_t> FolderGlyphs(bool Add) {
  // Both glyphs share one buffer 32 pixels wide and 16 high. Pixels that are not drawn stay 0,
  // alpha included.
  constexpr int kSize = 16;
  std::vector<std::uint32_t> px(static_cast<std::size_t>(2 * kSize * kSize), 0);
  auto put = [&](int Glyph, int X, int Y, std::uint32_t C) {
    if (Glyph == 1) {  // disabled: grey of the same lightness
      const std::uint32_t r = (C >> 16) & 0xFF, g = (C >> 8) & 0xFF, b = C & 0xFF;
      // The weights add up to 256, so the shift by 8 brings the sum back to 0..255. The outline
      // colour 0xB07A1C gives (176 * 77 + 122 * 150 + 28 * 29) >> 8 = 127, a middle grey.
      const std::uint32_t l = (r * 77 + g * 150 + b * 29) >> 8;
      C = (C & 0xFF000000u) | (l << 16) | (l << 8) | l;
    }
    // Rows run across both glyphs: pixel (3, 5) of the disabled glyph lands at 5 * 32 + 16 + 3 =
    // 179.
    px[static_cast<std::size_t>(Y * 2 * kSize + Glyph * kSize + X)] = C;
  };
  for (int g = 0; g < 2; ++g) {
    for (int x = 1; x < 7; ++x) put(g, x, 3, 0xFFB07A1Cu);  // the tab
    for (int y = 4; y < 13; ++y)
      for (int x = 1; x < 15; ++x) put(g, x, y, (y == 4 || y == 12 || x == 1 || x == 14) ? 0xFFB07A1Cu : 0xFFF0C860u);
    const std::uint32_t mark = Add ? 0xFF1E9A2Eu : 0xFFD02020u;
    // The bar spans columns 8 to 14 and is two pixels thick; for "+" the same loop draws the
    // upright over rows 8 to 14. All of it stays inside the 16 x 16 cell, which matters because
    // put does no range check.
    for (int d = -3; d <= 3; ++d) {
      put(g, 11 + d, 11, mark);
      put(g, 11 + d, 12, mark);
      if (Add) {
        put(g, 11, 11 + d, mark);
        put(g, 12, 11 + d, mark);
      }
    }
  }
  return px;
}

}  // namespace

// ---------------------------------------------------------------------------
// The item dialog's event sink

class TFileDialogEvents final : public IFileDialogEvents, public IFileDialogControlEvents, ComRefCount {
 public:
  explicit TFileDialogEvents(TFavOpenDialog* AParent) : ParentDialog(AParent) {}
  TFavOpenDialog* ParentDialog;
  bool SupportTypeChange = false;

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // The class has two interface bases, each with its own IUnknown part. IUnknown is answered
    // through the IFileDialogEvents base every time, since COM requires one stable identity
    // pointer per object.
    if (riid == IID_IUnknown || riid == IID_IFileDialogEvents) {
      *ppv = static_cast<IFileDialogEvents*>(this);
    } else if (riid == IID_IFileDialogControlEvents) {
      *ppv = static_cast<IFileDialogControlEvents*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRefImpl();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return AddRefImpl(); }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG n = ReleaseImpl();
    // The destructor is private, so the object has to live on the heap and goes with its last
    // reference.
    if (n == 0) delete this;
    return n;
  }

  STDMETHOD(OnFileOk)(IFileDialog*) override { return E_NOTIMPL; }
  STDMETHOD(OnFolderChanging)(IFileDialog*, IShellItem*) override { return E_NOTIMPL; }
  STDMETHOD(OnFolderChange)(IFileDialog* pfd) override {
    ComPtr<IShellItem> folder;
    // The folder is stored before the menu is rebuilt, because BuildFavoritesMenu compares it with
    // the list to choose between the add and the remove text. It becomes empty when the dialog
    // cannot name its folder.
    CurrentFolder() = pfd && SUCCEEDED(pfd->GetFolder(folder.ReleaseAndGetAddressOf()))
                          ? zt::platform::ShellItemPath(folder.Get())
                          : UnicodeString();
    ParentDialog->BuildFavoritesMenu();
    ParentDialog->DoFolderChange();
    return S_OK;
  }
  STDMETHOD(OnSelectionChange)(IFileDialog*) override {
    // Copies the selection into the component while the dialog is still up, so handlers run by
    // DoSelectionChange see the new name. Execute puts the old name back after a cancel.
    if (ParentDialog->FInternalDialog) ParentDialog->SetFileName(ParentDialog->FInternalDialog->FileName());
    ParentDialog->DoSelectionChange();
    return S_OK;
  }
  STDMETHOD(OnShareViolation)(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override { return E_NOTIMPL; }
  STDMETHOD(OnTypeChange)(IFileDialog*) override {
    if (!SupportTypeChange) return E_INVALIDARG;
    ParentDialog->DoTypeChange();
    return S_OK;
  }
  STDMETHOD(OnOverwrite)(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return E_NOTIMPL; }

  STDMETHOD(OnItemSelected)(IFileDialogCustomize*, DWORD dwIDCtl, DWORD dwIDItem) override {
    // Item numbers have a meaning here only within the favourites menu, so events of other
    // controls are turned away first.
    if (dwIDCtl != kFavMenuId) return E_NOTIMPL;
    TFavOpenDialog& d = *ParentDialog;
    const UnicodeString& current = CurrentFolder();
    // One item serves both purposes: the lookup in the list decides anew whether to add or delete,
    // without relying on the text shown. With no known folder the choice does nothing.
    if (dwIDItem == g_addRemoveItem) {
      if (!current.empty()) {
        const int at = TFavOpenDialog::IndexOfFolder(*d.FFavorites, current);
        // The newest favourite comes first, as in the classic row.
        if (at < 0)
          d.AddFavorite(*d.FFavorites, current, true);
        else
          d.FFavorites->Delete(at);
        // The list has changed, so the item numbers and the add or remove text have to be renewed
        // before the next choice.
        d.BuildFavoritesMenu();
      }
    } else if (dwIDItem >= g_firstFavItem && dwIDItem <= g_lastFavItem) {
      // Item numbers follow list order: with the first item at 1901, item 1903 is index 2. The
      // index is still checked against the list, which may have become shorter since the menu was
      // built.
      const int index = static_cast<int>(dwIDItem - g_firstFavItem);
      ComPtr<IShellItem> to;
      if (index < d.FFavorites->Count() && d.FInternalDialogIntf &&
          SUCCEEDED(SHCreateItemFromParsingName(d.FFavorites->Strings(index).c_str(), nullptr, IID_IShellItem,
                                                to.ReleaseAndGetVoidAddress())))
        d.FInternalDialogIntf->SetFolder(to.Get());
    }
    return S_OK;
  }
  STDMETHOD(OnButtonClicked)(IFileDialogCustomize*, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(OnCheckButtonToggled)(IFileDialogCustomize*, DWORD, BOOL) override { return E_NOTIMPL; }
  STDMETHOD(OnControlActivating)(IFileDialogCustomize*, DWORD) override { return E_NOTIMPL; }

 private:
  ~TFileDialogEvents() = default;
};

// ---------------------------------------------------------------------------
// TFavFileOpenDialog

void TFavFileOpenDialog::DoOnSelectionChange() { TFileOpenDialog::DoOnSelectionChange(); }

// ---------------------------------------------------------------------------
// TFavOpenDialog: the list

TFavOpenDialog::TFavOpenDialog(TComponent* AOwner) : TOpenDialog(AOwner), FFavorites(TStringList::Create()) {}

// The link is dropped first, while this object is still whole, so that the other dialog does not
// keep a free notification for it without need.
TFavOpenDialog::~TFavOpenDialog() {
  SetAssociated(nullptr);
  FreeAndNil(FFavorites);
}

// Stores the limit without cutting the present list; that happens when folders next pass through
// AddFavorite or SetFavorites.
void TFavOpenDialog::SetMaxCount(int Value) {
  ZT_ASSERT_GUI();
  FMaxCount = Value;
}

int TFavOpenDialog::IndexOfFolder(const TStrings& List, const UnicodeString& Folder) {
  for (int i = 0; i < List.Count(); ++i)
    if (SameFileName(List.Strings(i), Folder)) return i;
  return -1;
}

void TFavOpenDialog::AddFavorite(TStrings& List, const UnicodeString& Folder, bool AtFront) {
  ZT_ASSERT_GUI();
  if (Folder.empty()) return;
  // The trimmed copy is made before anything is deleted, so Folder may refer to a string held by
  // List itself.
  const UnicodeString folder = WithoutTrailingDelimiter(Folder);
  // The duplicate goes before the list is cut to size. Adding a folder again to a full list of 16
  // therefore removes its old entry, leaves 15 and costs no other favourite.
  if (const int at = IndexOfFolder(List, folder); at >= 0) List.Delete(at);
  while (List.Count() > 0 && List.Count() >= FMaxCount) List.Delete(List.Count() - 1);
  if (AtFront)
    List.Insert(0, folder);
  else
    List.Add(folder);
}

void TFavOpenDialog::SetFavorites(const TStrings& List, bool Share) {
  ZT_ASSERT_GUI();
  // A copy first: List may be this dialog's own list.
  std::vector<UnicodeString> folders;
  // The limit counts entries as they come, duplicates included: with a limit of 3, the entries a,
  // a, b, c give a and b, and c is not reached.
  for (int i = 0; i < List.Count() && i < FMaxCount; ++i) folders.push_back(List.Strings(i));
  FFavorites->Clear();
  for (const UnicodeString& f : folders) AddFavorite(*FFavorites, f, false);
  // Passing false stops the exchange after one step. Two dialogs associated with each other would
  // otherwise call one another without end.
  if (Share && FAssociated) FAssociated->SetFavorites(*FFavorites, false);
}

void TFavOpenDialog::SetAssociated(TFavOpenDialog* Value) {
  ZT_ASSERT_GUI();
  // Refusing itself keeps SetFavorites from sharing a list with the same object. The early return
  // also covers clearing a link that is already null.
  if (Value == this || Value == FAssociated) return;
  // The link is mutual; it stays while the other dialog still points here.
  if (FAssociated && FAssociated->FAssociated != this) FAssociated->RemoveFreeNotification(this);
  FAssociated = Value;
  // Asks the other component to announce its destruction, which Notification answers by clearing
  // the pointer.
  if (Value) Value->FreeNotification(this);
}

void TFavOpenDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TOpenDialog::Notification(AComponent, Operation);
  // Without this, FAssociated would point to a freed component, and the next DialogShown or
  // DialogClosed would use it.
  if (Operation == TOperation::opRemove && AComponent == FAssociated) FAssociated = nullptr;
}

bool TFavOpenDialog::FavToRegistry(HKEY RootKey, const UnicodeString& Key) const {
  ZT_ASSERT_GUI();
  HKEY key = nullptr;
  if (RegCreateKeyExW(RootKey, Key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const DWORD count = static_cast<DWORD>(FFavorites->Count());
  // Count is written first and limits what FavFromRegistry reads. After a list of 5 is replaced by
  // one of 3, the values "3" and "4" stay in the key but lie beyond the count.
  bool ok = RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count) ==
            ERROR_SUCCESS;
  for (int i = 0; ok && i < FFavorites->Count(); ++i) {
    const UnicodeString name = IntToStr(i);
    const UnicodeString& folder = FFavorites->Strings(i);
    // The size is in bytes and includes the terminator: a path of 6 characters is stored as 14
    // bytes. The first failure ends the loop, and the key is closed in either case.
    ok = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                        static_cast<DWORD>((folder.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return ok;
}

void TFavOpenDialog::FavFromRegistry(HKEY RootKey, const UnicodeString& Key) {
  ZT_ASSERT_GUI();
  HKEY key = nullptr;
  if (RegOpenKeyExW(RootKey, Key.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0, count = 0, size = sizeof count;
    // The old list is cleared only after Count has proved to be a DWORD of the right size, so a
    // missing or unusable key leaves the favourites as they are.
    if (RegQueryValueExW(key, u"Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof count) {
      FFavorites->Clear();
      // The count is outside data: no more values are read than the list keeps.
      const DWORD wanted = std::min<DWORD>(count, static_cast<DWORD>(std::max(FMaxCount, 0)));
      std::vector<WCHAR> buf;
      for (DWORD i = 0; i < wanted; ++i) {
        const UnicodeString name = IntToStr(static_cast<int>(i));
        DWORD bytes = 0;
        // This call passes no buffer and asks for type and size alone. The size is limited before
        // memory is reserved for it, and a rejected value is skipped while the later ones are
        // still read.
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ ||
            bytes < sizeof(WCHAR) || bytes > (kMaxRegistryPath + 1) * sizeof(WCHAR))
          continue;
        // The additional zero ends the string even when the stored data has no terminator: 14
        // bytes give 8 characters, the last of which the query cannot overwrite.
        buf.assign(bytes / sizeof(WCHAR) + 1, 0);
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &bytes) !=
            ERROR_SUCCESS)
          continue;
        const UnicodeString folder(buf.data());
        if (!folder.empty()) FFavorites->Add(folder);
      }
    }
    RegCloseKey(key);
  }
  if (FAssociated) FAssociated->SetFavorites(*FFavorites, false);
}

// ---------------------------------------------------------------------------
// Filters and names

namespace {

// The extension of filter Index (from 1) of a filter's parts (description,
// mask, ...); empty when there is no such filter or its mask lists several.
UnicodeString FilterExt(const std::vector<UnicodeString>& Parts, int Index) {
  // Parts alternate between description and mask, so filter 2 has its mask at index 3 and needs at
  // least four parts. Testing Index < 1 first keeps a negative number out of the unsigned cast.
  if (Index < 1 || static_cast<std::size_t>(2 * Index - 1) >= Parts.size()) return UnicodeString();
  const UnicodeString& mask = Parts[static_cast<std::size_t>(2 * Index - 1)];
  if (mask.find(u';') != UnicodeString::npos) return UnicodeString();
  return ExtractFileExt(mask);
}

// The first filter (from 1) whose extension is Ext; 0 when none is.
int FilterOfExt(const std::vector<UnicodeString>& Parts, const UnicodeString& Ext) {
  // The division drops a description left at the end without a mask.
  const int filters = static_cast<int>(Parts.size() / 2);
  for (int i = 1; i <= filters; ++i)
    if (SameText(FilterExt(Parts, i), Ext)) return i;
  return 0;
}

}  // namespace

UnicodeString TFavOpenDialog::GetFilter(int Index) const {
  ZT_ASSERT_GUI();
  return FilterExt(zt::vcl::FilterParts(Filter()), Index);
}

void TFavOpenDialog::SelectFilterByExt(const UnicodeString& Ext) {
  // An extension that no filter has gives 0, and the chosen filter then stays.
  if (const int i = FilterOfExt(zt::vcl::FilterParts(Filter()), Ext)) SetFilterIndex(i);
}

// Suppose the filters are *.txt and *.log with the first one chosen. Without AppendDefault,
// "a.log" stays and the index moves to 2; with ChangeExt it becomes "a.txt". "a.dat" belongs to no
// filter and becomes "a.dat.txt".
UnicodeString TFavOpenDialog::ResolveFileName(const UnicodeString& Name, bool AppendDefault, bool ChangeExt) {
  ZT_ASSERT_GUI();
  const std::vector<UnicodeString> parts = zt::vcl::FilterParts(Filter());
  UnicodeString e = FilterExt(parts, FilterIndex());
  if (e.empty()) e = DefaultExt();
  const UnicodeString f = LowerCase(ExtractFileExt(Name));
  // A name that already has the wanted extension leaves here, before the filter index can be
  // touched. The comparison ignores case.
  if (SameText(WithDot(e), f)) return Name;
  // This mode completes a bare name, "a" to "a.txt", and leaves "a.dat" alone. It too returns
  // without moving the filter index, and it is the mode Execute uses.
  if (AppendDefault) return f.empty() && !e.empty() ? Name + WithDot(e) : Name;
  UnicodeString name = Name;
  if (FilterOfExt(parts, f) > 0) {
    if (ChangeExt)
      name = ChangeFileExt(name, UnicodeString());
    else
      e.clear();
  }
  // An empty e, whether cleared above or never set, means that nothing is appended.
  const UnicodeString result = !SameText(f, WithDot(e)) && !e.empty() && !name.empty() ? name + WithDot(e) : name;
  SelectFilterByExt(ExtractFileExt(result));
  return result;
}

UnicodeString TFavOpenDialog::InitialFolder() const {
  const UnicodeString folder = ExtractFileDir(FileName());
  // A folder that has been deleted since falls back to InitialDir, so the dialog is not sent to a
  // place that is gone.
  return !folder.empty() && DirectoryExists(folder) ? folder : InitialDir();
}

UnicodeString TFavOpenDialog::FavoriteText(const UnicodeString& Folder) const {
  // Paths below four characters, such as a drive root, get the shell's display name even when full
  // paths are wanted.
  if (FShowFullPath && Folder.size() >= 4) return Folder;
  SHFILEINFOW info{};
  // The shell looks at the real folder here. When it cannot, for example because the folder is
  // gone, the stored path is shown, so the entry stays readable.
  if (SHGetFileInfoW(Folder.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME) && info.szDisplayName[0])
    return UnicodeString(info.szDisplayName);
  return Folder;
}

// ---------------------------------------------------------------------------
// Running the dialog

bool TFavOpenDialog::Execute(HWND ParentWnd) {
  ZT_ASSERT_GUI();
  SetTemplate(kTemplateName);
  // Read from this dialog's own list: the associated dialog's favourites are taken over later, in
  // DialogShown.
  if (FSetInitDir && FFavorites->Count() > 0) SetInitialDir(FFavorites->Strings(0));
  if (!g_newDialogs) return TOpenDialog::Execute(ParentWnd);
  if (FInternalDialog) return false;  // one is up already
  // The sink tracks the selection into FileName while the dialog is up; a
  // cancelled dialog leaves the name as it was.
  const UnicodeString before = FileName();
  FInternalDialog = TFavFileOpenDialog::Create(nullptr);
  PrepareNewDialog();
  // OnExecute fires inside this call and leads to DialogShown, which adds the menu and the sink.
  const bool ok = FInternalDialog->Execute(ParentWnd);
  // Has to run while FInternalDialog is still set, because DialogClosed uses that pointer to tell
  // the item dialog from the classic one. It runs after a cancel as well, so changes to the
  // favourites are kept.
  DialogClosed();
  if (ok) {
    SetFileName(ResolveFileName(FInternalDialog->FileName(), true, false));
    Files().Assign(FInternalDialog->Files());
  } else {
    SetFileName(before);
  }
  // The field is cleared before the object is freed, so InternalDialog() and the sink's test do
  // not meet a dialog under destruction.
  TFavFileOpenDialog* d = std::exchange(FInternalDialog, nullptr);
  d->Free();
  return ok;
}

void TFavOpenDialog::PrepareNewDialog() {
  TFavFileOpenDialog* d = FInternalDialog;
  if (!d) return;
  d->FileTypes().Clear();
  zt::vcl::AddFileTypes(d->FileTypes(), Filter());
  d->SetTitle(Title());
  d->SetFileTypeIndex(FilterIndex());
  // The item dialog takes folder and name separately, so FileName is split: its folder goes
  // through InitialFolder and the bare name follows.
  d->SetDefaultFolder(InitialFolder());
  d->SetFileName(ExtractFileName(FileName()));
  d->SetDefaultExtension(DefaultExt());
  d->OnExecute = TNotifyEvent::Bind<&TFavOpenDialog::InternalDialogExecute>(this);
  // Beyond the open dialog's options: ofReadOnly as well, and never the mini mode.
  TFileDialogOptions options = zt::vcl::ItemDialogOptions(Options());
  if (Options().Contains(ofReadOnly)) options.Include(fdoNoReadOnlyReturn);
  options.Include(fdoDefaultNoMiniMode);
  d->SetOptions(options);
}

void TFavOpenDialog::InternalDialogExecute(TObject*) { DialogShown(); }

void TFavOpenDialog::DoShow() {
  // The row is built first, so the inherited handling already finds it in place; DoClose mirrors
  // this and removes the row last.
  DialogShown();
  TOpenDialog::DoShow();
}

void TFavOpenDialog::DoClose() {
  TOpenDialog::DoClose();
  DialogClosed();
}

void TFavOpenDialog::DialogShown() {
  // Share is false because the list has just come from the associated dialog and need not go back.
  if (FAssociated) SetFavorites(FAssociated->Favorites(), false);
  if (FInternalDialog) {
    if (IFileDialog* dlg = FInternalDialog->Dialog()) {
      FInternalDialogIntf = dlg;
      dlg->AddRef();
      // Builds the menu once by hand, since the sink is not connected yet and no folder change can
      // trigger it.
      BuildFavoritesMenu();
      FEvents = new TFileDialogEvents(this);
      // A cookie of 0 records that the sink was not connected, and DialogClosed then skips
      // Unadvise. The reference in FEvents is held and released either way.
      if (FAILED(dlg->Advise(FEvents, &FEventsCookie))) FEventsCookie = 0;
    }
    return;
  }
  CreateFavoritesPanel();
  if (!FCombo) return;
  FCombo->Items().Assign(*FFavorites);
  FCombo->SetItemIndex(0);
  FRemoveBtn->SetEnabled(FFavorites->Count() > 0);
}

void TFavOpenDialog::DialogClosed() {
  if (Application) Application->HideHint();
  if (FInternalDialog) {
    // The order matters: the sink is disconnected first, then its reference is dropped, and the
    // dialog's own reference goes last because Unadvise needs it.
    if (FInternalDialogIntf && FEventsCookie) FInternalDialogIntf->Unadvise(FEventsCookie);
    FEventsCookie = 0;
    if (FEvents) std::exchange(FEvents, nullptr)->Release();
    if (FInternalDialogIntf) std::exchange(FInternalDialogIntf, nullptr)->Release();
    // Favourites changed through the menu reach the associated dialog too.
    if (FAssociated) FAssociated->SetFavorites(*FFavorites, false);
  } else if (FCombo) {
    // During the classic dialog, additions, removals and reordering exist only in the combo box.
    // This is where they reach FFavorites and the associated dialog, so it must come before the
    // row is freed.
    SetFavorites(FCombo->Items(), true);
  }
  FreeFavoritesPanel();
}

void TFavOpenDialog::BuildFavoritesMenu() {
  if (!FInternalDialogIntf) return;
  ComPtr<IFileDialogCustomize> c;
  if (FAILED(ComPtr<IFileDialog>(FInternalDialogIntf).As(IID_IFileDialogCustomize, c))) return;
  // Clears whatever the last build used. The numbers may stem from an earlier dialog whose items
  // this one never had, so the results are ignored.
  for (DWORD id = kFavMenuFirstItem; id <= g_lastItemUsed; ++id) c->RemoveControlItem(kFavMenuId, id);
  c->AddMenu(kFavMenuId, u"Favorites");  // refused when it is there already
  // With three favourites the numbers are 1901 to 1903, the separator gets 1904 and the add or
  // remove item 1905. With none, the add item itself is 1901.
  DWORD id = kFavMenuFirstItem;
  g_firstFavItem = id;
  for (int i = 0; i < FFavorites->Count(); ++i)
    c->AddControlItem(kFavMenuId, id++, FavoriteText(FFavorites->Strings(i)).c_str());
  g_lastFavItem = id - 1;
  if (FFavorites->Count() > 0) {
    c->AddControlItem(kFavMenuId, id, kMenuSeparator);
    // Visible without CDCS_ENABLED: the line is shown but cannot be chosen.
    c->SetControlItemState(kFavMenuId, id, CDCS_VISIBLE);
    ++id;
  }
  const bool listed = IndexOfFolder(*FFavorites, CurrentFolder()) >= 0;
  c->AddControlItem(kFavMenuId, id, listed ? kRemoveItemText : kAddItemText);
  g_addRemoveItem = id;
  g_lastItemUsed = id;
}

// ---------------------------------------------------------------------------
// The classic dialog's row

HWND TFavOpenDialog::SystemDialog() const { return Handle() ? GetParent(Handle()) : nullptr; }

// The panel is owned by this component and its controls by the panel, so freeing the panel frees
// the whole row. Without a window handle nothing is made and FCombo stays null, which DialogShown
// checks.
void TFavOpenDialog::CreateFavoritesPanel() {
  HWND wnd = Handle();
  if (!wnd) return;
  FPanel = TPanel::Create(this);
  FPanel->SetCaption(UnicodeString());
  FPanel->SetBevelOuter(bvNone);
  FPanel->SetBevelInner(bvNone);
  FPanel->SetBorderStyle(bsNone);
  FPanel->SetTabOrder(1);
  FPanel->SetParentWindow(wnd);

  FCombo = TComboBox::Create(FPanel);
  FCombo->SetParent(FPanel);
  // The items hold full paths, while DrawFavorite paints the text from FavoriteText; owner drawing
  // keeps the two apart.
  FCombo->SetStyle(csOwnerDrawFixed);
  FCombo->Font().SetName(kRowFont);
  FCombo->SetShowHint(true);
  FCombo->OnClick = TNotifyEvent::Bind<&TFavOpenDialog::FavoriteClicked>(this);
  FCombo->OnDrawItem = TDrawItemEvent::Bind<&TFavOpenDialog::DrawFavorite>(this);

  auto button = [&](const char16_t* Hint, const char16_t* Glyphs, const TNotifyEvent& Click) {
    TSpeedButton* b = TSpeedButton::Create(FPanel);
    b->SetParent(FPanel);
    // In a hint the part before "|" is the pop-up text and the part after it the long hint, which
    // is left empty here.
    b->SetHint(Hint);
    b->Glyph().LoadFromResourceName(zt::vcl::ModuleInstance(), Glyphs);
    // Matches the two images, up and disabled, that FolderGlyphs places side by side.
    b->SetNumGlyphs(2);
    b->OnClick = Click;
    return b;
  };
  FAddBtn = button(u"Set as favorite|", kAddGlyphs, TNotifyEvent::Bind<&TFavOpenDialog::AddCurrentFolder>(this));
  FRemoveBtn =
      button(u"Remove from favorites|", kRemoveGlyphs, TNotifyEvent::Bind<&TFavOpenDialog::RemoveFavorite>(this));

  FLabel = TLabel::Create(FPanel);
  FLabel->SetName(u"FavLabel");
  FLabel->SetParent(FPanel);
  FLabel->SetCaption(u"Favorites :");
  FLabel->Font().SetName(kRowFont);

  LayoutFavoritesPanel();
  FPanel->HandleNeeded();
}

void TFavOpenDialog::LayoutFavoritesPanel() {
  HWND wnd = Handle();
  HWND dlg = SystemDialog();
  if (!wnd || !dlg || !FPanel) return;
  RECT client{};
  GetClientRect(wnd, &client);
  // The row sits 38 pixels above the bottom edge. The width is far larger than needed; the parent
  // window clips it, so the panel still fills the row when the dialog is widened.
  FPanel->SetBounds(0, client.bottom - 38, 30000, FPanel->Height());
  const int h = FPanel->Height();
  const RECT types = ItemRectIn(dlg, cmb1, wnd);
  const RECT ok = ItemRectIn(dlg, IDOK, wnd);
  const RECT typesLabel = ItemRectIn(dlg, stc2, wnd);
  // The panel starts at x = 0 of wnd, so horizontal positions measured in wnd hold inside it too.
  // The combo box lines up with the file type box, the buttons with the OK button and the label
  // with the file type label. Vertically each is centred: in a panel 41 high, a box 21 high starts
  // at 10.
  FCombo->SetBounds(types.left, (h - FCombo->Height()) / 2, types.right - types.left, FCombo->Height());
  FAddBtn->SetBounds(ok.left, (h - FAddBtn->Height()) / 2, 29, FAddBtn->Height());
  FRemoveBtn->SetBounds(ok.left + 32, (h - FRemoveBtn->Height()) / 2, 29, FRemoveBtn->Height());
  FLabel->SetBounds(typesLabel.left, (h - FLabel->Height()) / 2 - 1, FLabel->Width(), FLabel->Height());
}

void TFavOpenDialog::FreeFavoritesPanel() {
  if (!FPanel) return;
  // Frees the controls along with the panel, so their pointers are cleared right after. A second
  // call finds FPanel null and returns.
  std::exchange(FPanel, nullptr)->Free();
  FCombo = nullptr;
  FAddBtn = nullptr;
  FRemoveBtn = nullptr;
  FLabel = nullptr;
}

void TFavOpenDialog::DrawFavorite(TWinControl*, int Index, RECT Rect, TOwnerDrawState) {
  TCanvas& canvas = FCombo->Canvas();
  canvas.Brush().SetColor(FCombo->Color());
  // The background is painted before the index is checked, so an empty selection, with Index -1,
  // still leaves a clean field.
  canvas.FillRect(Rect);
  if (Index < 0 || Index >= FCombo->Items().Count()) return;
  const UnicodeString text = FavoriteText(FCombo->Items().Strings(Index));
  canvas.TextOut(Rect.left + 1, Rect.top + (Rect.bottom - Rect.top - canvas.TextHeight(text)) / 2, text);
}

void TFavOpenDialog::FavoriteClicked(TObject*) {
  const int index = FCombo->ItemIndex();
  if (index < 0 || index >= FCombo->Items().Count()) return;
  // A copy, because the entry is deleted below and then inserted again at the top.
  const UnicodeString folder = FCombo->Items().Strings(index);
  HWND dlg = SystemDialog();
  if (!dlg || !DirectoryExists(folder)) return;
  // The dialog goes to a folder typed into its name box when Open is pressed.
  const UnicodeString kept = ItemText(dlg, edt1);
  // The trailing delimiter marks the text as a folder to open. The click is sent, not posted, so
  // it has been handled by the time the user's own text is put back.
  SetDlgItemTextW(dlg, edt1, IncludeTrailingPathDelimiter(folder).c_str());
  SendDlgItemMessageW(dlg, IDOK, BM_CLICK, 0, 0);
  SetDlgItemTextW(dlg, edt1, kept.c_str());
  FCombo->Items().Delete(index);
  FCombo->Items().Insert(0, folder);
  FCombo->SetItemIndex(0);
}

void TFavOpenDialog::AddCurrentFolder(TObject*) {
  HWND dlg = SystemDialog();
  if (!dlg) return;
  const UnicodeString folder = WithoutTrailingDelimiter(DialogText(dlg, CDM_GETFOLDERPATH));
  // Trimming can turn a drive root into a bare drive name, so the folder is also tested with its
  // delimiter restored.
  if (!DirectoryExists(folder) && !DirectoryExists(IncludeTrailingPathDelimiter(folder))) return;
  AddFavorite(FCombo->Items(), folder, true);
  FCombo->SetItemIndex(0);
  FAddBtn->SetEnabled(false);
  FRemoveBtn->SetEnabled(FCombo->Items().Count() > 0);
}

void TFavOpenDialog::RemoveFavorite(TObject*) {
  const int index = FCombo->ItemIndex();
  // With nothing selected the index is -1 and no entry goes.
  if (index >= 0 && index < FCombo->Items().Count()) FCombo->Items().Delete(index);
  FCombo->SetItemIndex(0);
  FRemoveBtn->SetEnabled(FCombo->Items().Count() > 0);
  DoFolderChange();
}

// ---------------------------------------------------------------------------
// Module

namespace {

// SetFavorites copies the entries, so the temporary list can be freed at once. The folders are cut
// to the MaxCount in force at this moment, and an associated dialog set earlier receives them too.
void SetFavoritesFromDefinition(TFavOpenDialog& Dialog, const std::vector<UnicodeString>& Folders) {
  TStringList* list = TStringList::Create();
  for (const UnicodeString& f : Folders) list->Add(f);
  Dialog.SetFavorites(*list, true);
  list->Free();
}

}  // namespace

bool NewDialogs() { return g_newDialogs; }

const UnicodeString& FavCurrentFolder() { return CurrentFolder(); }

bool FavDialogs_Init() {
  ZT_ASSERT_GUI();
  // Version 6 and above choose the item dialog, version 5 and below the classic one.
  g_newDialogs = Win32MajorVersion() > 5;
  if (HInstance) zt::vcl::SetModuleInstance(HInstance);
  const HINSTANCE module = zt::vcl::ModuleInstance();
  // The tests stop at the first failure, and the classes are then not registered. The size of 32 x
  // 16 has to agree with the 512 pixels that FolderGlyphs returns.
  if (!zt::platform::RegisterDialogTemplate(module, kTemplateName, RowTemplate()) ||
      !zt::platform::RegisterBitmapResource(module, kAddGlyphs, 32, 16, FolderGlyphs(true)) ||
      !zt::platform::RegisterBitmapResource(module, kRemoveGlyphs, 32, 16, FolderGlyphs(false)))
    return false;
  RegisterClassInfo<TFavOpenDialog, TOpenDialog>("TFavOpenDialog")
      .Property<&TFavOpenDialog::SetMaxCount>("MaxCount")
      .Property<&SetFavoritesFromDefinition>("Favorites")
      .Property<&TFavOpenDialog::SetAssociated>("Associated")
      .Property<&TFavOpenDialog::SetShowFullPath>("ShowFullPath")
      .Property<&TFavOpenDialog::SetSetInitDirFrom1st>("SetInitDirFrom1st");
  RegisterClassInfo<TFavFileOpenDialog, TFileOpenDialog>("TFavFileOpenDialog");
  return true;
}

void FavDialogs_Fini() {
  const HINSTANCE module = zt::vcl::ModuleInstance();
  zt::platform::UnregisterDialogTemplate(module, kTemplateName);
  zt::platform::UnregisterBitmapResource(module, kAddGlyphs);
  zt::platform::UnregisterBitmapResource(module, kRemoveGlyphs);
  CurrentFolder().clear();
}
