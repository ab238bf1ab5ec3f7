/*
 * Acts as the system's open-file dialog without drawing a window: a script plays the user. A
 * client sets the dialog up through the COM interfaces and calls Show, which passes the dialog to
 * the script as a driver and returns the outcome when the script comes back. The script's steps
 * change the same fields that the client and its event sinks read, and they call the sinks on the
 * way, so a sink can inspect the dialog, refuse some steps or close it. Folder, selection and
 * results are kept as path strings, and shell items are made from them on request.
 */
#include "com/file_dialog.h"

#include <algorithm>

#include "win/file_names.h"
#include "win/kernel.h"
#include "win/windowing.h"

namespace {

using namespace zt::platform::filenames;
using zt::platform::CoTaskString;
using zt::testing::FileDialogControl;
using zt::testing::FileDialogControlKind;
using zt::testing::FileDialogItem;

// One script for the whole process, used by every dialog shown while it is set. While it is empty,
// Show ends as cancelled unless a sink closed the dialog first.
zt::testing::FileDialogScript g_script;

// A shell item for a path; null when it does not exist.
ComPtr<IShellItem> ItemOf(const std::u16string& Path) {
  ComPtr<IShellItem> item;
  if (FAILED(SHCreateItemFromParsingName(Path.c_str(), nullptr, IID_IShellItem, item.ReleaseAndGetVoidAddress())))
    return nullptr;
  return item;
}

// An item for a path into an out-parameter; E_FAIL when it does not exist.
HRESULT ItemOut(const std::u16string& Path, IShellItem** Out) {
  // The out-pointer is nulled before the lookup, so a caller that gets E_FAIL does not hold a
  // stale item.
  if (!Out) return E_POINTER;
  *Out = nullptr;
  ComPtr<IShellItem> item = ItemOf(Path);
  if (!item) return E_FAIL;
  *Out = item.Detach();
  // Detach passed the single reference on to the caller, who must release it.
  return S_OK;
}

// A sink's answer that refuses what it was asked about.
bool Refuses(HRESULT Hr) { return Hr == S_FALSE || (FAILED(Hr) && Hr != E_NOTIMPL); }

// One object with three faces: the dialog, its custom controls and the driver for the script. The
// driver is not reachable through QueryInterface; only the script gets it, from Show. The
// reference count is shared, so a reference taken through either COM interface keeps the whole
// object alive.
class FileOpenDialog final : public IFileOpenDialog,
                             public IFileDialogCustomize,
                             public zt::testing::FileDialogDriver,
                             ComRefCount {
 public:
  // IUnknown.
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // The casts matter: each interface base has its own address inside the object, and the caller
    // uses the void pointer as exactly the interface it asked for. IID_IUnknown always yields the
    // IFileOpenDialog base, so two identity queries on one dialog compare equal, as COM requires.
    if (riid == IID_IUnknown || riid == IID_IModalWindow || riid == IID_IFileDialog || riid == IID_IFileOpenDialog) {
      *ppv = static_cast<IFileOpenDialog*>(this);
    } else if (riid == IID_IFileDialogCustomize) {
      *ppv = static_cast<IFileDialogCustomize*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRefImpl();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return AddRefImpl(); }
  STDMETHOD_(ULONG, Release)() override {
    ULONG n = ReleaseImpl();
    if (n == 0) delete this;
    return n;
  }

  // IModalWindow.
  STDMETHOD(Show)(HWND hwndOwner) override {
    // A sink or the script may call back into the dialog, but showing it again while it is shown
    // is refused.
    if (FShown) return E_UNEXPECTED;
    FShown = true;
    FEnded = false;
    // Everything from an earlier showing is reset here, while the setup (file name, types,
    // options, controls, sinks) stays. The outcome begins as cancelled, 0x800704C7, made from
    // Win32 error 1223.
    FResultCode = HRESULT_FROM_WIN32(ERROR_CANCELLED);
    FResults.clear();
    FSelection.clear();
    FNotice.clear();
    FFolder = FirstFolder();
    // An owner that was already disabled is left alone, so that this call does not enable it at
    // the end.
    const bool disable = hwndOwner && IsWindowEnabled(hwndOwner);
    if (disable) EnableWindow(hwndOwner, FALSE);
    AddRefImpl();  // the script and the sinks may drop the caller's references
    FireFolderChange();
    // A sink may already have closed the dialog in the folder change just fired; the script is
    // then skipped.
    if (!FEnded && g_script) {
      // Runs a copy, because the script may call SetFileDialogScript and so replace the function
      // object that would otherwise be executing.
      zt::testing::FileDialogScript script = g_script;
      script(*this);
    }
    // A script that returns without opening or cancelling counts as a user who dismissed the
    // dialog.
    if (!FEnded) End(HRESULT_FROM_WIN32(ERROR_CANCELLED));
    if (disable) EnableWindow(hwndOwner, TRUE);
    FShown = false;
    // Read before Release, which may drop the last reference and delete this object; no field may
    // be touched after that.
    HRESULT hr = FResultCode;
    Release();
    return hr;
  }

  // IFileDialog.
  STDMETHOD(SetFileTypes)(UINT cFileTypes, const COMDLG_FILTERSPEC* rgFilterSpec) override {
    // A call with no types leaves the list empty, so a later call may still set it.
    if (FShown || !FTypes.empty()) return E_UNEXPECTED;  // once, before showing
    if (cFileTypes && !rgFilterSpec) return E_INVALIDARG;
    for (UINT i = 0; i < cFileTypes; ++i)
      FTypes.emplace_back(rgFilterSpec[i].pszName ? rgFilterSpec[i].pszName : u"",
                          rgFilterSpec[i].pszSpec ? rgFilterSpec[i].pszSpec : u"");
    // The index counts from 1, and 0 means not set yet. An index chosen before the types is kept:
    // SetFileTypeIndex(2) followed by three types leaves 2.
    if (FTypeIndex == 0 && !FTypes.empty()) FTypeIndex = 1;
    return S_OK;
  }
  STDMETHOD(SetFileTypeIndex)(UINT iFileType) override {
    // Zero is raised to 1; there is no upper check here, since the types may not be set yet.
    FTypeIndex = std::max<UINT>(iFileType, 1);
    return S_OK;
  }
  STDMETHOD(GetFileTypeIndex)(UINT* piFileType) override {
    if (!piFileType) return E_POINTER;
    *piFileType = FTypeIndex;
    return S_OK;
  }
  STDMETHOD(Advise)(IFileDialogEvents* pfde, DWORD* pdwCookie) override {
    if (!pfde || !pdwCookie) return E_INVALIDARG;
    *pdwCookie = ++FLastCookie;
    // The ComPtr takes a reference, so the sink lives at least until Unadvise or the end of the
    // dialog. Cookies start at 1 and go up, so removing a sink does not free its number for the
    // next one.
    FSinks.emplace_back(*pdwCookie, ComPtr<IFileDialogEvents>(pfde));
    return S_OK;
  }
  STDMETHOD(Unadvise)(DWORD dwCookie) override {
    auto it = std::find_if(FSinks.begin(), FSinks.end(), [&](const auto& s) { return s.first == dwCookie; });
    if (it == FSinks.end()) return E_INVALIDARG;
    FSinks.erase(it);
    return S_OK;
  }
  STDMETHOD(SetOptions)(FILEOPENDIALOGOPTIONS fos) override {
    // Replaces the whole set, defaults included. A client that wants to add one flag reads
    // GetOptions first and sets the combined value.
    FOptions = fos;
    return S_OK;
  }
  STDMETHOD(GetOptions)(FILEOPENDIALOGOPTIONS* pfos) override {
    if (!pfos) return E_POINTER;
    *pfos = FOptions;
    return S_OK;
  }
  STDMETHOD(SetDefaultFolder)(IShellItem* psi) override {
    if (!psi) return E_INVALIDARG;
    FDefaultFolder = zt::platform::ShellItemPath(psi);
    return S_OK;
  }
  STDMETHOD(SetFolder)(IShellItem* psi) override {
    if (!psi) return E_INVALIDARG;
    std::u16string path = zt::platform::ShellItemPath(psi);
    // Before showing, the folder is only remembered, and FirstFolder checks it when Show starts.
    // While shown, this is a real navigation that the sinks can refuse, and then the result is
    // E_FAIL.
    if (!FShown) {
      FSetFolder = path;
      return S_OK;
    }
    return GoTo(path) ? S_OK : E_FAIL;
  }
  STDMETHOD(GetFolder)(IShellItem** ppsi) override { return ItemOut(FShown ? FFolder : FirstFolder(), ppsi); }
  STDMETHOD(GetCurrentSelection)(IShellItem** ppsi) override {
    return ItemOut(FSelection.empty() ? std::u16string() : FSelection.front(), ppsi);
  }
  STDMETHOD(SetFileName)(LPCWSTR pszName) override {
    FFileName = pszName ? pszName : u"";
    return S_OK;
  }
  STDMETHOD(GetFileName)(LPWSTR* pszName) override {
    if (!pszName) return E_POINTER;
    *pszName = CoTaskString(FFileName);
    return *pszName ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHOD(SetTitle)(LPCWSTR pszTitle) override {
    FTitle = pszTitle ? pszTitle : u"";
    return S_OK;
  }
  // Wording that only a drawn window would show is accepted and dropped.
  STDMETHOD(SetOkButtonLabel)(LPCWSTR) override { return S_OK; }
  STDMETHOD(SetFileNameLabel)(LPCWSTR) override { return S_OK; }
  STDMETHOD(GetResult)(IShellItem** ppsi) override {
    if (!ppsi) return E_POINTER;
    if (FResults.empty()) {
      *ppsi = nullptr;
      return E_UNEXPECTED;  // no file chosen (yet)
    }
    // The item is made anew from the stored path, so a file deleted since it was chosen gives
    // E_FAIL.
    return ItemOut(FResults.front(), ppsi);
  }
  STDMETHOD(AddPlace)(IShellItem* psi, FDAP) override { return psi ? S_OK : E_INVALIDARG; }
  STDMETHOD(SetDefaultExtension)(LPCWSTR pszDefaultExtension) override {
    FDefaultExt = pszDefaultExtension ? pszDefaultExtension : u"";
    return S_OK;
  }
  STDMETHOD(Close)(HRESULT hr) override {
    if (!FShown) return E_UNEXPECTED;
    // Only records the outcome. The script keeps running until it returns, but its further steps
    // are refused because the dialog has ended.
    End(hr);
    return S_OK;
  }
  STDMETHOD(SetClientGuid)(REFGUID) override { return S_OK; }
  STDMETHOD(ClearClientData)() override { return S_OK; }
  STDMETHOD(SetFilter)(IShellItemFilter*) override { return S_OK; }

  // IFileOpenDialog.
  STDMETHOD(GetResults)(IShellItemArray** ppenum) override { return MakeArray(FResults, ppenum, E_UNEXPECTED); }
  // Differs from GetResults in the code for an empty list: E_FAIL here, E_UNEXPECTED there.
  STDMETHOD(GetSelectedItems)(IShellItemArray** ppsai) override { return MakeArray(FSelection, ppsai, E_FAIL); }

  // IFileDialogCustomize.
  STDMETHOD(EnableOpenDropDown)(DWORD dwIDCtl) override {
    // The drop-down of the Open button is kept as a menu, so items can be added to it and chosen
    // like those of other menus.
    return AddControl(dwIDCtl, FileDialogControlKind::Menu, u"");
  }
  STDMETHOD(AddMenu)(DWORD dwIDCtl, LPCWSTR pszLabel) override {
    return AddControl(dwIDCtl, FileDialogControlKind::Menu, pszLabel);
  }
  STDMETHOD(AddPushButton)(DWORD dwIDCtl, LPCWSTR pszLabel) override {
    return AddControl(dwIDCtl, FileDialogControlKind::PushButton, pszLabel);
  }
  STDMETHOD(AddComboBox)(DWORD dwIDCtl) override { return AddControl(dwIDCtl, FileDialogControlKind::ComboBox, u""); }
  STDMETHOD(AddRadioButtonList)(DWORD dwIDCtl) override {
    return AddControl(dwIDCtl, FileDialogControlKind::RadioButtonList, u"");
  }
  STDMETHOD(AddCheckButton)(DWORD dwIDCtl, LPCWSTR pszLabel, BOOL bChecked) override {
    HRESULT hr = AddControl(dwIDCtl, FileDialogControlKind::CheckButton, pszLabel);
    // The checked state lives in its own list under the control's id. Adding it only after success
    // keeps one entry per id; a duplicate id leaves the first button's state as it was.
    if (SUCCEEDED(hr)) FChecks.emplace_back(dwIDCtl, bChecked != FALSE);
    return hr;
  }
  STDMETHOD(AddEditBox)(DWORD dwIDCtl, LPCWSTR pszText) override {
    // The text goes into FEdits and the label stays empty, so SetControlLabel does not change what
    // the box contains.
    HRESULT hr = AddControl(dwIDCtl, FileDialogControlKind::EditBox, u"");
    if (SUCCEEDED(hr)) FEdits.emplace_back(dwIDCtl, pszText ? pszText : u"");
    return hr;
  }
  STDMETHOD(AddSeparator)(DWORD dwIDCtl) override { return AddControl(dwIDCtl, FileDialogControlKind::Separator, u""); }
  STDMETHOD(AddText)(DWORD dwIDCtl, LPCWSTR pszText) override {
    return AddControl(dwIDCtl, FileDialogControlKind::Text, pszText);
  }
  STDMETHOD(SetControlLabel)(DWORD dwIDCtl, LPCWSTR pszLabel) override {
    FileDialogControl* c = Find(dwIDCtl);
    if (!c) return E_INVALIDARG;
    c->Label = pszLabel ? pszLabel : u"";
    return S_OK;
  }
  STDMETHOD(GetControlState)(DWORD dwIDCtl, CDCONTROLSTATEF* pdwState) override {
    FileDialogControl* c = Find(dwIDCtl);
    if (!c || !pdwState) return E_INVALIDARG;
    *pdwState = c->State;
    return S_OK;
  }
  STDMETHOD(SetControlState)(DWORD dwIDCtl, CDCONTROLSTATEF dwState) override {
    FileDialogControl* c = Find(dwIDCtl);
    if (!c) return E_INVALIDARG;
    // Keeps just the enabled and visible bits. ChooseItem compares the state with both bits set,
    // so a stray extra bit would make a usable control look unusable.
    c->State = dwState & CDCS_ENABLEDVISIBLE;
    return S_OK;
  }
  STDMETHOD(GetEditBoxText)(DWORD dwIDCtl, WCHAR** ppszText) override {
    if (!ppszText) return E_POINTER;
    for (auto& [id, text] : FEdits)
      if (id == dwIDCtl) {
        *ppszText = CoTaskString(text);
        return S_OK;
      }
    return E_INVALIDARG;
  }
  STDMETHOD(SetEditBoxText)(DWORD dwIDCtl, LPCWSTR pszText) override {
    for (auto& [id, text] : FEdits)
      if (id == dwIDCtl) {
        text = pszText ? pszText : u"";
        return S_OK;
      }
    return E_INVALIDARG;
  }
  STDMETHOD(GetCheckButtonState)(DWORD dwIDCtl, BOOL* pbChecked) override {
    for (auto& [id, on] : FChecks)
      if (id == dwIDCtl) {
        if (pbChecked) *pbChecked = on ? TRUE : FALSE;
        return pbChecked ? S_OK : E_POINTER;
      }
    return E_INVALIDARG;
  }
  STDMETHOD(SetCheckButtonState)(DWORD dwIDCtl, BOOL bChecked) override {
    for (auto& [id, on] : FChecks)
      if (id == dwIDCtl) {
        on = bChecked != FALSE;
        return S_OK;
      }
    return E_INVALIDARG;
  }
  STDMETHOD(AddControlItem)(DWORD dwIDCtl, DWORD dwIDItem, LPCWSTR pszLabel) override {
    FileDialogControl* c = Find(dwIDCtl);
    // Item ids need to be unique only within their control: item 1 may exist in two menus, but not
    // twice in one.
    if (!c || !HasItems(*c) || FindItem(*c, dwIDItem)) return E_INVALIDARG;
    c->Items.push_back(FileDialogItem{dwIDItem, pszLabel ? pszLabel : u"", CDCS_ENABLEDVISIBLE});
    return S_OK;
  }
  STDMETHOD(RemoveControlItem)(DWORD dwIDCtl, DWORD dwIDItem) override {
    FileDialogControl* c = Find(dwIDCtl);
    if (!c) return E_INVALIDARG;
    auto it = std::find_if(c->Items.begin(), c->Items.end(), [&](const FileDialogItem& i) { return i.Id == dwIDItem; });
    if (it == c->Items.end()) return E_INVALIDARG;
    c->Items.erase(it);
    return S_OK;
  }
  STDMETHOD(RemoveAllControlItems)(DWORD dwIDCtl) override {
    FileDialogControl* c = Find(dwIDCtl);
    if (!c) return E_INVALIDARG;
    c->Items.clear();
    return S_OK;
  }
  STDMETHOD(GetControlItemState)(DWORD dwIDCtl, DWORD dwIDItem, CDCONTROLSTATEF* pdwState) override {
    FileDialogControl* c = Find(dwIDCtl);
    FileDialogItem* i = c ? FindItem(*c, dwIDItem) : nullptr;
    if (!i || !pdwState) return E_INVALIDARG;
    *pdwState = i->State;
    return S_OK;
  }
  STDMETHOD(SetControlItemState)(DWORD dwIDCtl, DWORD dwIDItem, CDCONTROLSTATEF dwState) override {
    FileDialogControl* c = Find(dwIDCtl);
    FileDialogItem* i = c ? FindItem(*c, dwIDItem) : nullptr;
    if (!i) return E_INVALIDARG;
    i->State = dwState & CDCS_ENABLEDVISIBLE;
    return S_OK;
  }
  STDMETHOD(GetSelectedControlItem)(DWORD dwIDCtl, DWORD* pdwIDItem) override {
    for (auto& [id, item] : FSelectedItems)
      if (id == dwIDCtl) {
        if (pdwIDItem) *pdwIDItem = item;
        return pdwIDItem ? S_OK : E_POINTER;
      }
    // Nothing has been selected for this id yet; an id that names no control ends here too.
    return E_FAIL;
  }
  STDMETHOD(SetSelectedControlItem)(DWORD dwIDCtl, DWORD dwIDItem) override {
    FileDialogControl* c = Find(dwIDCtl);
    if (!c || !FindItem(*c, dwIDItem)) return E_INVALIDARG;
    // A selection made by the client does not call the sinks; one made by the script through
    // ChooseItem does.
    SelectItem(dwIDCtl, dwIDItem);
    return S_OK;
  }
  STDMETHOD(StartVisualGroup)(DWORD dwIDCtl, LPCWSTR pszLabel) override {
    // Kept as a text control carrying the group's label; the controls added after it are not tied
    // to it.
    return AddControl(dwIDCtl, FileDialogControlKind::Text, pszLabel);
  }
  STDMETHOD(EndVisualGroup)() override { return S_OK; }
  STDMETHOD(MakeProminent)(DWORD dwIDCtl) override { return Find(dwIDCtl) ? S_OK : E_INVALIDARG; }
  STDMETHOD(SetControlItemText)(DWORD dwIDCtl, DWORD dwIDItem, LPCWSTR pszLabel) override {
    FileDialogControl* c = Find(dwIDCtl);
    FileDialogItem* i = c ? FindItem(*c, dwIDItem) : nullptr;
    if (!i) return E_INVALIDARG;
    i->Text = pszLabel ? pszLabel : u"";
    return S_OK;
  }

  // The driver.
  std::u16string Folder() const override { return FShown ? FFolder : FirstFolder(); }
  // Before Show this is the name the client preset, afterwards whatever was last typed, selected
  // or set.
  std::u16string FileName() const override { return FFileName; }
  std::u16string Title() const override { return FTitle; }
  FILEOPENDIALOGOPTIONS Options() const override { return FOptions; }
  std::vector<std::pair<std::u16string, std::u16string>> FileTypes() const override { return FTypes; }
  UINT FileTypeIndex() const override { return FTypeIndex; }
  std::u16string DefaultExtension() const override { return FDefaultExt; }
  std::vector<FileDialogControl> Controls() const override { return FControls; }
  bool Control(DWORD Id, FileDialogControl& Out) const override {
    for (const FileDialogControl& c : FControls)
      if (c.Id == Id) {
        Out = c;
        return true;
      }
    return false;
  }
  bool Ended() const override { return FEnded; }
  // The last refusal message. Only Show clears it, so it can outlast later steps that succeed.
  std::u16string LastNotice() const override { return FNotice; }
  // A relative folder is taken from the one shown now. False means the dialog has ended, the
  // folder does not exist or a sink refused.
  bool NavigateTo(const std::u16string& Folder) override { return !FEnded && GoTo(Resolve(FFolder, Slashes(Folder))); }
  bool Select(const std::u16string& Name) override {
    if (FEnded) return false;
    std::u16string path = Resolve(FFolder, Slashes(Name));
    if (!IsFile(path) && !IsDirectory(path)) return false;
    FSelection = {path};
    // Selecting a folder while files are being picked leaves the file name alone, as the folder is
    // not something to open as a result. With FOS_PICKFOLDERS the folder's name is the answer and
    // goes into the field.
    if (IsFile(path) || (FOptions & FOS_PICKFOLDERS)) FFileName = NameOf(path);
    for (auto& s : Sinks()) s->OnSelectionChange(this);
    return true;
  }
  void TypeFileName(const std::u16string& Text) override {
    // The text is stored unchecked; PressOpen judges it.
    if (!FEnded) FFileName = Text;
  }
  bool ChooseFileType(UINT Index) override {
    // With three types, 1 to 3 are accepted, while 0 and 4 return false and call no sink.
    if (FEnded || Index < 1 || Index > FTypes.size()) return false;
    FTypeIndex = Index;
    for (auto& s : Sinks()) s->OnTypeChange(this);
    return true;
  }
  HRESULT ChooseItem(DWORD Control, DWORD Item) override {
    FileDialogControl* c = FEnded ? nullptr : Find(Control);
    FileDialogItem* i = c && HasItems(*c) ? FindItem(*c, Item) : nullptr;
    // Both the control and the item must be enabled and visible, as a user could not click them
    // otherwise.
    if (!i || c->State != CDCS_ENABLEDVISIBLE || i->State != CDCS_ENABLEDVISIBLE) return E_INVALIDARG;
    // Stored before the sinks are called, so that a handler asking for the selected item sees the
    // new one. The pointers c and i are not used from here on, since a handler may add controls or
    // items and move them.
    SelectItem(Control, Item);
    HRESULT result = S_OK;
    for (auto& s : Sinks()) {
      ComPtr<IFileDialogControlEvents> ce;
      // Control events are an optional second interface of a sink; those without it are passed
      // over.
      if (FAILED(s.As(IID_IFileDialogControlEvents, ce))) continue;
      HRESULT hr = ce->OnItemSelected(this, Control, Item);
      // A failure does not stop the round: the other sinks are still called, and the last failing
      // code is returned.
      if (FAILED(hr)) result = hr;
    }
    return result;
  }
  // Returns true only when the dialog closes with a result. On false it stays open, unless a sink
  // closed it or it had ended before, and the script may correct the name and press again.
  bool PressOpen() override {
    if (FEnded) return false;
    std::vector<std::u16string> paths;
    if (FOptions & FOS_PICKFOLDERS) {
      // The folder picked: the one typed, else the folder shown.
      std::u16string typed = Slashes(FFileName);
      std::u16string path = typed.empty() ? FFolder : Resolve(FFolder, typed);
      if (!IsDirectory(path)) {
        // The notice tells the script why nothing happened, in place of a message box.
        FNotice = u"Path does not exist: " + path;
        return false;
      }
      paths.push_back(path);
    } else {
      // CheckOpen sorts the typed text into one of the cases below, using the options that allow
      // several files and that demand existing paths and files.
      OpenRequest r = CheckOpen(FFolder, FFileName, (FOptions & FOS_ALLOWMULTISELECT) != 0,
                                (FOptions & FOS_PATHMUSTEXIST) != 0, (FOptions & FOS_FILEMUSTEXIST) != 0, FDefaultExt);
      switch (r.What) {
        case OpenRequest::Nothing: return false;
        case OpenRequest::GoTo:
          // The typed text led to a folder, so Open navigates instead of closing. The name is
          // cleared only if the move succeeded; after a refusal the text is still there.
          if (GoTo(r.Target)) FFileName.clear();
          return false;
        case OpenRequest::Mask: return false;
        case OpenRequest::Refused:
          FNotice = r.Notice;
          OutputDebugStringW((u"file dialog: " + r.Notice).c_str());
          return false;
        case OpenRequest::Files: paths = r.Paths; break;
      }
    }
    FResults = paths;  // readable by OnFileOk
    for (auto& s : Sinks())
      if (Refuses(s->OnFileOk(this))) {
        FResults.clear();
        return false;
      }
    End(S_OK);
    return true;
  }
  void Cancel() override {
    if (!FEnded) End(HRESULT_FROM_WIN32(ERROR_CANCELLED));
  }

 public:
  FileOpenDialog() = default;

 private:
  // Private, so that the object can only be destroyed by its own Release and not by a stray delete
  // or as a local variable.
  ~FileOpenDialog() = default;

  // The folder set by the client wins over the default one, and the current folder is the last
  // resort. A folder that no longer exists is skipped: with a missing set folder and an existing
  // default, the default is shown.
  std::u16string FirstFolder() const {
    if (!FSetFolder.empty() && IsDirectory(FSetFolder)) return FSetFolder;
    if (!FDefaultFolder.empty() && IsDirectory(FDefaultFolder)) return FDefaultFolder;
    return CurrentFolder();
  }

  // The sinks as they are now (a handler may advise or unadvise others).
  std::vector<ComPtr<IFileDialogEvents>> Sinks() const {
    // The copies hold references, so a sink that unadvises itself during its own call stays alive
    // until the round is over. A sink removed by another one still gets the current event.
    std::vector<ComPtr<IFileDialogEvents>> out;
    for (const auto& s : FSinks) out.push_back(s.second);
    return out;
  }

  void FireFolderChange() {
    // The answers are ignored, because the change has already happened; refusing is possible only
    // in OnFolderChanging.
    for (auto& s : Sinks()) s->OnFolderChange(this);
  }

  // Goes to a folder that exists, unless a sink refuses.
  bool GoTo(const std::u16string& Path) {
    std::u16string p = TrimFolder(Path);
    // The item is needed for the sinks, so a directory for which none can be made counts as
    // missing.
    ComPtr<IShellItem> item = IsDirectory(p) ? ItemOf(p) : nullptr;
    if (!item) {
      FNotice = u"Path does not exist: " + p;
      return false;
    }
    for (auto& s : Sinks())
      if (Refuses(s->OnFolderChanging(this, item.Get()))) return false;
    // Set before the event, so that a handler calling GetFolder gets the new folder. The selection
    // belonged to the old one and is dropped.
    FFolder = p;
    FSelection.clear();
    FireFolderChange();
    return true;
  }

  void End(HRESULT Hr) {
    FEnded = true;
    FResultCode = Hr;
    // A failing code discards the chosen files; a success code keeps them for the client to read
    // after Show.
    if (FAILED(Hr)) FResults.clear();
  }

  static HRESULT MakeArray(const std::vector<std::u16string>& Paths, IShellItemArray** Out, HRESULT Empty) {
    if (!Out) return E_POINTER;
    *Out = nullptr;
    if (Paths.empty()) return Empty;
    // The second list holds raw pointers without references; this one keeps the items alive until
    // the array has been made.
    std::vector<ComPtr<IShellItem>> held;
    std::vector<IShellItem*> items;
    // Paths for which no item can be made any more are left out, so the array may be shorter than
    // the list.
    for (const std::u16string& p : Paths)
      if (ComPtr<IShellItem> i = ItemOf(p)) {
        items.push_back(i.Get());
        held.push_back(i);
      }
    *Out = zt::platform::MakeShellItemArray(items);
    return S_OK;
  }

  HRESULT AddControl(DWORD Id, FileDialogControlKind Kind, LPCWSTR Label) {
    // Ids are unique across all kinds of control: a button and a text cannot share one. A new
    // control starts enabled, visible and without items.
    if (Find(Id)) return E_INVALIDARG;
    FControls.push_back(FileDialogControl{Id, Kind, Label ? Label : u"", CDCS_ENABLEDVISIBLE, {}});
    return S_OK;
  }
  // The pointer goes into FControls and is valid only until the next AddControl, which may move
  // the elements.
  FileDialogControl* Find(DWORD Id) {
    for (FileDialogControl& c : FControls)
      if (c.Id == Id) return &c;
    return nullptr;
  }
  static FileDialogItem* FindItem(FileDialogControl& C, DWORD Id) {
    for (FileDialogItem& i : C.Items)
      if (i.Id == Id) return &i;
    return nullptr;
  }
  static bool HasItems(const FileDialogControl& C) {
    return C.Kind == FileDialogControlKind::Menu || C.Kind == FileDialogControlKind::ComboBox ||
           C.Kind == FileDialogControlKind::RadioButtonList;
  }
  // Keeps one entry per control: choosing item 2 and then item 5 overwrites the entry, and
  // GetSelectedControlItem returns 5. The callers have checked that the item exists.
  void SelectItem(DWORD Control, DWORD Item) {
    for (auto& [id, item] : FSelectedItems)
      if (id == Control) {
        item = Item;
        return;
      }
    FSelectedItems.emplace_back(Control, Item);
  }

  bool FShown = false;
  // Set by End and reset by the next Show; it is what makes the driver's steps refuse once there
  // is an outcome.
  bool FEnded = false;
  HRESULT FResultCode = HRESULT_FROM_WIN32(ERROR_CANCELLED);
  std::vector<std::pair<std::u16string, std::u16string>> FTypes;
  UINT FTypeIndex = 0;
  FILEOPENDIALOGOPTIONS FOptions = FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR;
  // FFolder counts only while the dialog is shown; outside that time, FirstFolder answers for it.
  std::u16string FDefaultFolder, FSetFolder, FFolder, FFileName, FTitle, FDefaultExt, FNotice;
  // Full paths. FSelection holds what is highlighted, and FResults what Open accepted or is just
  // offering to OnFileOk.
  std::vector<std::u16string> FSelection, FResults;
  std::vector<std::pair<DWORD, ComPtr<IFileDialogEvents>>> FSinks;
  DWORD FLastCookie = 0;
  std::vector<FileDialogControl> FControls;
  std::vector<std::pair<DWORD, bool>> FChecks;
  std::vector<std::pair<DWORD, std::u16string>> FEdits;
  std::vector<std::pair<DWORD, DWORD>> FSelectedItems;
};

}  // namespace

namespace zt::platform {
HRESULT CreateFileOpenDialog(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  auto* d = new FileOpenDialog();
  // A new object starts with one reference. QueryInterface makes it two and the Release below
  // brings it back to one, the caller's. For an interface it lacks, the count goes from one to
  // zero and the object is freed here.
  HRESULT hr = d->QueryInterface(riid, ppv);
  d->Release();
  return hr;
}
}  // namespace zt::platform

namespace zt::testing {
// The script stays set for all later dialogs until it is replaced; a showing already in progress
// goes on with the script it started.
void SetFileDialogScript(FileDialogScript Script) { g_script = std::move(Script); }
}  // namespace zt::testing
