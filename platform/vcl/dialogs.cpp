/*
 * Shows the platform's file-open and colour dialogs on behalf of components and copies the user's
 * choice back into their fields. A file-open call takes one of two routes: a classic dialog that
 * reports through a hook procedure, or a temporary item dialog driven over COM that reports
 * through an event sink. Both routes start from the same filter string and option set, translated
 * into what the chosen dialog expects. Results are stored after a confirmed dialog, so a cancelled
 * one keeps the earlier file list and file name.
 */
#include "vcl/dialogs.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "com/file_dialog.h"
#include "vcl/forms.h"
#include "vcl/sysutils.h"
#include "win/commdlg.h"
#include "win/kernel.h"
#include "win/windowing.h"

namespace {

// Null means that no module has registered itself; ModuleInstance then falls back to the handle of
// the running executable.
std::atomic<HINSTANCE> g_moduleInstance{nullptr};

// "a|b|c|d" as the platform's double-null-terminated pairs.
std::u16string FilterPairs(const UnicodeString& Filter) {
  // "Text|*.txt" becomes Text, null, *.txt, null, null. The first null pushed ends the last mask
  // and the second ends the whole list. The result has embedded nulls, so its length must come
  // from size(), not from a scan for a terminator.
  std::u16string out = Filter;
  std::replace(out.begin(), out.end(), u'|', u'\0');
  out.push_back(0);
  out.push_back(0);
  return out;
}

// An active form whose window doesn't exist yet is passed over in favour of the application's
// window. Without an application the result is null and the dialog has no owner.
HWND DefaultParentWindow() {
  if (Screen && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated()) return Screen->ActiveForm()->Handle();
  return Application ? Application->Handle() : nullptr;
}

}  // namespace

namespace zt::vcl {
HINSTANCE ModuleInstance() {
  // Loaded once into a local, so the value tested is the value returned even if SetModuleInstance
  // runs in between.
  HINSTANCE h = g_moduleInstance.load();
  return h ? h : GetModuleHandleW(nullptr);
}
void SetModuleInstance(HINSTANCE Instance) { g_moduleInstance.store(Instance); }

// Empty parts are kept: "a||b" gives "a", "" and "b", and "a|" gives "a" and "". An empty filter
// gives no parts at all, rather than one empty part.
std::vector<UnicodeString> FilterParts(const UnicodeString& Filter) {
  std::vector<UnicodeString> parts;
  if (Filter.empty()) return parts;
  std::size_t i = 0;
  for (;;) {
    const std::size_t j = Filter.find(u'|', i);
    parts.push_back(Filter.substr(i, j == UnicodeString::npos ? UnicodeString::npos : j - i));
    if (j == UnicodeString::npos) break;
    i = j + 1;
  }
  return parts;
}

// Takes the parts two at a time as name and mask, appending to whatever Types already holds. A
// name without a mask is dropped, so "Text|*.txt|All" adds one item, and an empty name ends the
// list early.
void AddFileTypes(TFileTypeItems& Types, const UnicodeString& Filter) {
  const std::vector<UnicodeString> parts = FilterParts(Filter);
  for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
    TFileTypeItem* t = Types.Add();
    t->DisplayName = parts[i];
    t->FileMask = parts[i + 1];
  }
}

// Options with no entry in the table, such as ofReadOnly, ofShowHelp or ofEnableSizing, are
// silently dropped on the way to the item dialog. ExecuteClassic has its own table that does carry
// them.
TFileDialogOptions ItemDialogOptions(const TOpenOptions& Options) {
  // clang-format off
  static constexpr std::pair<TOpenOption, TFileDialogOption> kOptions[] = {
      {ofOverwritePrompt, fdoOverWritePrompt}, {ofNoChangeDir, fdoNoChangeDir},
      {ofNoValidate, fdoNoValidate},           {ofAllowMultiSelect, fdoAllowMultiSelect},
      {ofExtensionDifferent, fdoStrictFileTypes}, {ofPathMustExist, fdoPathMustExist},
      {ofFileMustExist, fdoFileMustExist},     {ofCreatePrompt, fdoCreatePrompt},
      {ofShareAware, fdoShareAware},           {ofNoReadOnlyReturn, fdoNoReadOnlyReturn},
      {ofNoTestFileCreate, fdoNoTestFileCreate}, {ofNoDereferenceLinks, fdoNoDereferenceLinks},
      {ofDontAddToRecent, fdoDontAddToRecent}, {ofForceShowHidden, fdoForceShowHidden}};
  // clang-format on
  TFileDialogOptions options;
  for (const auto& [from, to] : kOptions)
    if (Options.Contains(from)) options.Include(to);
  return options;
}
}  // namespace zt::vcl

// ---------------------------------------------------------------------------
// TCommonDialog

bool TCommonDialog::Execute() { return Execute(DefaultParentWindow()); }

void TCommonDialog::DoShow() {
  if (OnShow) OnShow(this);
}

void TCommonDialog::DoClose() {
  if (OnClose) OnClose(this);
}

// ---------------------------------------------------------------------------
// TOpenDialog

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(TStringList::Create()) {}

TOpenDialog::~TOpenDialog() { FreeAndNil(FFiles); }

void TOpenDialog::DoFolderChange() {
  if (OnFolderChange) OnFolderChange(this);
}

void TOpenDialog::DoSelectionChange() {
  if (OnSelectionChange) OnSelectionChange(this);
}

void TOpenDialog::DoTypeChange() {
  if (OnTypeChange) OnTypeChange(this);
}

// Starts as true so that a dialog without a handler may close; a handler vetoes by setting the
// flag to false.
bool TOpenDialog::DoCanClose() {
  bool can = true;
  if (OnCanClose) OnCanClose(this, can);
  return can;
}

// The explorer-style hook: the component is the OPENFILENAMEW's lCustData.
struct TOpenDialogHook {
  // During WM_INITDIALOG the structure arrives in lParam; for later messages it is read from the
  // window's DWLP_USER slot. Messages that come while that slot is null, or with no component in
  // lCustData, are left to the default handling.
  static UINT_PTR Proc(HWND Wnd, UINT Msg, WPARAM, LPARAM lParam) {
    if (Msg == WM_INITDIALOG) {
      auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lParam);
      if (auto* d = reinterpret_cast<TOpenDialog*>(ofn->lCustData)) d->FHandle = Wnd;
      return TRUE;
    }
    auto* ofn = reinterpret_cast<OPENFILENAMEW*>(GetWindowLongPtrW(Wnd, DWLP_USER));
    auto* d = ofn ? reinterpret_cast<TOpenDialog*>(ofn->lCustData) : nullptr;
    if (!d) return FALSE;
    if (Msg == WM_DESTROY) {
      // OnClose runs before the handle is cleared, so its handler can still reach the dialog
      // window.
      d->DoClose();
      d->FHandle = nullptr;
      return FALSE;
    }
    if (Msg != WM_NOTIFY) return FALSE;
    const auto* n = reinterpret_cast<const OFNOTIFYW*>(lParam);
    switch (n->hdr.code) {
      case CDN_INITDONE: d->DoShow(); break;
      case CDN_FOLDERCHANGE: d->DoFolderChange(); break;
      case CDN_SELCHANGE: d->DoSelectionChange(); break;
      case CDN_TYPECHANGE:
        // Stored before the event is raised, so an OnTypeChange handler already sees the new
        // filter index. The change stays even if the user then cancels.
        d->FFilterIndex = static_cast<int>(n->lpOFN->nFilterIndex);
        d->DoTypeChange();
        break;
      case CDN_FILEOK:
        if (!d->DoCanClose()) {
          // A dialog procedure returns its notification result through DWLP_MSGRESULT. Nonzero
          // there, together with the TRUE below, keeps the dialog open after a veto.
          SetWindowLongPtrW(Wnd, DWLP_MSGRESULT, 1);
          return TRUE;
        }
        break;
      default: break;
    }
    return FALSE;
  }
};

bool TOpenDialog::Execute(HWND ParentWnd) {
  // A custom template forces the classic dialog, since ExecuteItemDialog has no way to pass one
  // on.
  if (UseLatestCommonDialogs && CheckWin32Version(6) && FTemplate.empty()) return ExecuteItemDialog(ParentWnd);
  return ExecuteClassic(ParentWnd);
}

bool TOpenDialog::ExecuteClassic(HWND ParentWnd) {
  // clang-format off
  static constexpr std::pair<TOpenOption, DWORD> kFlags[] = {
      {ofReadOnly, OFN_READONLY},           {ofOverwritePrompt, OFN_OVERWRITEPROMPT},
      {ofHideReadOnly, OFN_HIDEREADONLY},   {ofNoChangeDir, OFN_NOCHANGEDIR},
      {ofShowHelp, OFN_SHOWHELP},           {ofNoValidate, OFN_NOVALIDATE},
      {ofAllowMultiSelect, OFN_ALLOWMULTISELECT}, {ofExtensionDifferent, OFN_EXTENSIONDIFFERENT},
      {ofPathMustExist, OFN_PATHMUSTEXIST}, {ofFileMustExist, OFN_FILEMUSTEXIST},
      {ofCreatePrompt, OFN_CREATEPROMPT},   {ofShareAware, OFN_SHAREAWARE},
      {ofNoReadOnlyReturn, OFN_NOREADONLYRETURN}, {ofNoTestFileCreate, OFN_NOTESTFILECREATE},
      {ofNoNetworkButton, OFN_NONETWORKBUTTON}, {ofNoLongNames, OFN_NOLONGNAMES},
      {ofNoDereferenceLinks, OFN_NODEREFERENCELINKS}, {ofEnableIncludeNotify, OFN_ENABLEINCLUDENOTIFY},
      {ofEnableSizing, OFN_ENABLESIZING},   {ofDontAddToRecent, OFN_DONTADDTORECENT},
      {ofForceShowHidden, OFN_FORCESHOWHIDDEN}};
  // Kept in a local because ofn stores a bare pointer into it, which must stay valid until
  // GetOpenFileNameW returns.
  const std::u16string filter = FilterPairs(FFilter);
  // Multiple selection returns the folder and all the names in one buffer, hence 65536 characters
  // instead of MAX_PATH, which is 260. The copy below stops one short of the end, so an initial
  // name longer than 259 characters is cut and the terminating null survives.
  std::vector<WCHAR> file(FOptions.Contains(ofAllowMultiSelect) ? 0x10000 : MAX_PATH, 0);
  std::copy_n(FFileName.begin(), std::min(FFileName.size(), file.size() - 1), file.begin());
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = ParentWnd;
  ofn.hInstance = zt::vcl::ModuleInstance();
  ofn.lpstrFilter = FFilter.empty() ? nullptr : filter.c_str();
  // The index is 1-based. A negative value is raised to 0, as the cast to DWORD would otherwise
  // turn it into a huge index.
  ofn.nFilterIndex = static_cast<DWORD>(std::max(FFilterIndex, 0));
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = FInitialDir.empty() ? nullptr : FInitialDir.c_str();
  ofn.lpstrTitle = FTitle.empty() ? nullptr : FTitle.c_str();
  ofn.lpstrDefExt = FDefaultExt.empty() ? nullptr : FDefaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
  for (const auto& [option, flag] : kFlags)
    if (FOptions.Contains(option)) ofn.Flags |= flag;
  if (!FTemplate.empty()) {
    ofn.Flags |= OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = FTemplate.c_str();
  }
  ofn.lpfnHook = &TOpenDialogHook::Proc;
  // This is how TOpenDialogHook::Proc, a static function, finds its way back to the component.
  ofn.lCustData = reinterpret_cast<LPARAM>(this);
  const BOOL ok = GetOpenFileNameW(&ofn);
  // Cleared here as well, so no stale handle remains even if the hook never saw WM_DESTROY.
  FHandle = nullptr;
  if (!ok) return false;
  // One path, or the folder and the names after it.
  std::vector<UnicodeString> parts;
  // Each step skips one string and its null, and an empty string ends the walk. A buffer of
  // "/docs", "a.txt", "b.txt" gives three parts, and a single choice gives one.
  for (const WCHAR* p = file.data(); *p; p += std::char_traits<char16_t>::length(p) + 1) parts.emplace_back(p);
  FFiles->Clear();
  if (parts.size() <= 1) {
    // An empty entry stands in when the buffer holds nothing, so that Strings(0) below has
    // something to read.
    FFiles->Add(parts.empty() ? UnicodeString() : parts[0]);
  } else {
    UnicodeString folder = parts[0];
    // Parts are never empty, so back() is valid here. "/docs" becomes "/docs/", while the root "/"
    // is left alone and doesn't yield "//a.txt".
    if (folder.back() != u'/') folder.push_back(u'/');
    for (std::size_t i = 1; i < parts.size(); ++i) FFiles->Add(folder + parts[i]);
  }
  FFileName = FFiles->Strings(0);
  FFilterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

// Runs a short-lived TFileOpenDialog with this component's settings and copies the outcome back.
// It is created without an owner, so the Free at the end is what releases it.
bool TOpenDialog::ExecuteItemDialog(HWND ParentWnd) {
  TFileOpenDialog* d = TFileOpenDialog::Create(nullptr);
  zt::vcl::AddFileTypes(d->FileTypes(), FFilter);
  d->SetFileTypeIndex(FFilterIndex);
  d->SetTitle(FTitle);
  d->SetDefaultFolder(FInitialDir);
  d->SetFileName(FFileName);
  d->SetDefaultExtension(FDefaultExt);
  d->SetOptions(zt::vcl::ItemDialogOptions(FOptions));
  // OnShow and OnClose are raised around the call here, whereas the classic route raises them from
  // its hook. OnShow therefore runs before the dialog window exists, and OnClose follows whether
  // the user confirmed or not.
  DoShow();
  const bool ok = d->Execute(ParentWnd);
  DoClose();
  if (ok) {
    // The copies must be made before d is freed, since Files() belongs to it.
    FFiles->Assign(d->Files());
    FFileName = d->FileName();
    FFilterIndex = d->FileTypeIndex();
  }
  d->Free();
  return ok;
}

// ---------------------------------------------------------------------------
// TFileOpenDialog

TFileTypeItem* TFileTypeItems::Add() {
  // The list keeps the item and frees it in Clear, so callers fill in the returned pointer but
  // must not free it or use it after Clear.
  FItems.push_back(TFileTypeItem::Create());
  return FItems.back();
}

void TFileTypeItems::Clear() {
  for (TFileTypeItem* i : FItems) i->Free();
  FItems.clear();
}

// The component's own sink on the dialog: its events.
class TFileDialogSink final : public ComObject<TFileDialogSink, IFileDialogEvents, IID_IFileDialogEvents> {
 public:
  // Holds a plain pointer and doesn't keep the component alive. Execute connects the sink and
  // disconnects it again before returning, so the component has to outlive that call.
  explicit TFileDialogSink(TCustomFileDialog* ADialog) : FDialog(ADialog) {}
  // S_FALSE tells the dialog to stay open, which is how a handler's veto reaches it.
  STDMETHOD(OnFileOk)(IFileDialog*) override { return FDialog->DoOnFileOkClick() ? S_OK : S_FALSE; }
  STDMETHOD(OnFolderChanging)(IFileDialog*, IShellItem*) override {
    return FDialog->DoOnFolderChanging() ? S_OK : S_FALSE;
  }
  STDMETHOD(OnFolderChange)(IFileDialog*) override {
    FDialog->DoOnFolderChange();
    return S_OK;
  }
  STDMETHOD(OnSelectionChange)(IFileDialog*) override {
    FDialog->DoOnSelectionChange();
    return S_OK;
  }
  // E_NOTIMPL leaves a sharing conflict to the dialog's own default behaviour, as it does for
  // OnOverwrite below.
  STDMETHOD(OnShareViolation)(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override { return E_NOTIMPL; }
  STDMETHOD(OnTypeChange)(IFileDialog* pfd) override {
    UINT index = 0;
    // Updated before the event so that handlers read the new type; if the query fails, the old
    // index stays.
    if (pfd && SUCCEEDED(pfd->GetFileTypeIndex(&index))) FDialog->FFileTypeIndex = static_cast<int>(index);
    FDialog->DoOnTypeChange();
    return S_OK;
  }
  STDMETHOD(OnOverwrite)(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return E_NOTIMPL; }

 private:
  friend class ComObject<TFileDialogSink, IFileDialogEvents, IID_IFileDialogEvents>;
  // Private so that the sink dies through its reference count, in the befriended ComObject base,
  // and can't be deleted directly or placed on the stack.
  ~TFileDialogSink() = default;
  TCustomFileDialog* FDialog;
};
// clang-format on

TCustomFileDialog::TCustomFileDialog(TComponent* AOwner)
    : TComponent(AOwner), FFileTypes(TFileTypeItems::Create()), FFiles(TStringList::Create()) {}

TCustomFileDialog::~TCustomFileDialog() {
  FreeAndNil(FFiles);
  FreeAndNil(FFileTypes);
}

// With no dialog up, this is the stored name. While one is up, it asks the live dialog: first for
// the selected item's path, then for the typed text, and it falls back to the stored name if both
// are empty.
UnicodeString TCustomFileDialog::FileName() const {
  if (!FDialog) return FFileName;
  ComPtr<IShellItem> item;
  if (SUCCEEDED(FDialog->GetCurrentSelection(item.ReleaseAndGetAddressOf())) && item) {
    UnicodeString path = zt::platform::ShellItemPath(item.Get());
    if (!path.empty()) return path;
  }
  LPWSTR name = nullptr;
  UnicodeString typed;
  if (SUCCEEDED(FDialog->GetFileName(&name)) && name) {
    typed = name;
    // GetFileName hands over memory that the caller must release, so the text is copied into typed
    // first.
    CoTaskMemFree(name);
  }
  if (typed.empty()) return FFileName;
  // An absolute path needs no folder; anything else is joined to the folder currently displayed.
  if (typed.front() == u'/') return typed;
  ComPtr<IShellItem> folder;
  if (FAILED(FDialog->GetFolder(folder.ReleaseAndGetAddressOf()))) return typed;
  UnicodeString f = zt::platform::ShellItemPath(folder.Get());
  // "/docs" and "a.txt" give "/docs/a.txt"; the root is handled apart so that it gives "/a.txt"
  // and not "//a.txt".
  return f == u"/" ? f + typed : f + u"/" + typed;
}

void TCustomFileDialog::DoOnExecute() {
  if (OnExecute) OnExecute(this);
}

bool TCustomFileDialog::DoOnFileOkClick() {
  bool can = true;
  if (OnFileOkClick) OnFileOkClick(this, can);
  return can;
}

void TCustomFileDialog::DoOnFolderChange() {
  if (OnFolderChange) OnFolderChange(this);
}

bool TCustomFileDialog::DoOnFolderChanging() {
  bool can = true;
  if (OnFolderChanging) OnFolderChanging(this, can);
  return can;
}

void TCustomFileDialog::DoOnSelectionChange() {
  if (OnSelectionChange) OnSelectionChange(this);
}

void TCustomFileDialog::DoOnTypeChange() {
  if (OnTypeChange) OnTypeChange(this);
}

bool TCustomFileDialog::Execute() { return Execute(DefaultParentWindow()); }

bool TCustomFileDialog::Execute(HWND ParentWnd) {
  static constexpr std::pair<TFileDialogOption, FILEOPENDIALOGOPTIONS> kOptions[] = {
      {fdoOverWritePrompt, FOS_OVERWRITEPROMPT},
      {fdoStrictFileTypes, FOS_STRICTFILETYPES},
      {fdoNoChangeDir, FOS_NOCHANGEDIR},
      {fdoPickFolders, FOS_PICKFOLDERS},
      {fdoForceFileSystem, FOS_FORCEFILESYSTEM},
      {fdoAllNonStorageItems, FOS_ALLNONSTORAGEITEMS},
      {fdoNoValidate, FOS_NOVALIDATE},
      {fdoAllowMultiSelect, FOS_ALLOWMULTISELECT},
      {fdoPathMustExist, FOS_PATHMUSTEXIST},
      {fdoFileMustExist, FOS_FILEMUSTEXIST},
      {fdoCreatePrompt, FOS_CREATEPROMPT},
      {fdoShareAware, FOS_SHAREAWARE},
      {fdoNoReadOnlyReturn, FOS_NOREADONLYRETURN},
      {fdoNoTestFileCreate, FOS_NOTESTFILECREATE},
      {fdoHideMRUPlaces, FOS_HIDEMRUPLACES},
      {fdoHidePinnedPlaces, FOS_HIDEPINNEDPLACES},
      {fdoNoDereferenceLinks, FOS_NODEREFERENCELINKS},
      {fdoDontAddToRecent, FOS_DONTADDTORECENT},
      {fdoForceShowHidden, FOS_FORCESHOWHIDDEN},
      {fdoDefaultNoMiniMode, FOS_DEFAULTNOMINIMODE},
      {fdoForcePreviewPaneOn, FOS_FORCEPREVIEWPANEON},
      {fdoSupportStreamableItems, FOS_SUPPORTSTREAMABLEITEMS}};
  // FDialog is set while Show runs, so an event handler that calls Execute on the same component
  // gets false instead of a second dialog.
  if (FDialog) return false;  // already up
  // Success includes S_FALSE, returned when the thread is already initialised, and that too needs
  // a matching CoUninitialize. If the thread already uses another concurrency model the call
  // fails; the dialog is still attempted, but nothing is undone at the end.
  const HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ComPtr<IFileOpenDialog> dlg;
  bool ok = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                 dlg.ReleaseAndGetVoidAddress()))) {
    // The entries point into the strings of FFileTypes, so the items must not change before
    // SetFileTypes has been called.
    std::vector<COMDLG_FILTERSPEC> types;
    for (int i = 0; i < FFileTypes->Count(); ++i)
      types.push_back(
          COMDLG_FILTERSPEC{FFileTypes->Items(i)->DisplayName.c_str(), FFileTypes->Items(i)->FileMask.c_str()});
    if (!types.empty()) dlg->SetFileTypes(static_cast<UINT>(types.size()), types.data());
    // Type indexes start at 1, so 0 or a negative value selects the first type.
    dlg->SetFileTypeIndex(static_cast<UINT>(std::max(FFileTypeIndex, 1)));
    if (!FTitle.empty()) dlg->SetTitle(FTitle.c_str());
    if (!FOkButtonLabel.empty()) dlg->SetOkButtonLabel(FOkButtonLabel.c_str());
    if (!FDefaultFolder.empty()) {
      ComPtr<IShellItem> folder;
      // A default folder that can't be resolved is skipped, and the dialog opens wherever it would
      // without one.
      if (SUCCEEDED(SHCreateItemFromParsingName(FDefaultFolder.c_str(), nullptr, IID_IShellItem,
                                                folder.ReleaseAndGetVoidAddress())))
        dlg->SetDefaultFolder(folder.Get());
    }
    if (!FFileName.empty()) dlg->SetFileName(FFileName.c_str());
    if (!FDefaultExtension.empty()) dlg->SetDefaultExtension(FDefaultExtension.c_str());
    // Built up from zero rather than from GetOptions, so the dialog's preset options are replaced,
    // not extended.
    FILEOPENDIALOGOPTIONS fos = 0;
    for (const auto& [option, flag] : kOptions)
      if (FOptions.Contains(option)) fos |= flag;
    dlg->SetOptions(fos);
    auto* sink = new TFileDialogSink(this);
    DWORD cookie = 0;
    dlg->Advise(sink, &cookie);
    // Gives up this function's own reference. The one the dialog took in Advise keeps the sink
    // alive until Unadvise.
    sink->Release();
    // A borrowed pointer, valid while dlg holds the dialog. It is set before DoOnExecute so that
    // an OnExecute handler and the sink's events can already reach the live dialog.
    FDialog = dlg.Get();
    DoOnExecute();
    // Show blocks until the dialog closes and returns a failure code on cancel, which leaves ok
    // false and the stored files untouched.
    if (SUCCEEDED(dlg->Show(ParentWnd))) {
      ComPtr<IShellItemArray> results;
      DWORD count = 0;
      if (SUCCEEDED(dlg->GetResults(results.ReleaseAndGetAddressOf())) && SUCCEEDED(results->GetCount(&count)) &&
          count > 0) {
        FFiles->Clear();
        for (DWORD i = 0; i < count; ++i) {
          ComPtr<IShellItem> item;
          if (SUCCEEDED(results->GetItemAt(i, item.ReleaseAndGetAddressOf())))
            FFiles->Add(zt::platform::ShellItemPath(item.Get()));
        }
        FFileName = FFiles->Strings(0);
        UINT index = 0;
        if (SUCCEEDED(dlg->GetFileTypeIndex(&index))) FFileTypeIndex = static_cast<int>(index);
        ok = true;
      }
    }
    // Cleared before dlg is released, so FileName() goes back to the stored name and Execute can
    // be called again.
    FDialog = nullptr;
    dlg->Unadvise(cookie);
  }
  // The dialog must be released before CoUninitialize, because COM may unload the code behind it
  // there.
  dlg = nullptr;
  if (SUCCEEDED(co)) CoUninitialize();
  return ok;
}

// ---------------------------------------------------------------------------
// TColorDialog

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner), FCustomColors(TStringList::Create()) {}

TColorDialog::~TColorDialog() { FreeAndNil(FCustomColors); }

namespace {
// The name of custom colour I in CustomColors: ColorA .. ColorP.
UnicodeString CustomColorName(int I) { return u"Color" + UnicodeString(1, static_cast<char16_t>(u'A' + I)); }
}  // namespace

bool TColorDialog::Execute(HWND ParentWnd) {
  // Each value is up to 8 hexadecimal digits; anything else is white.
  COLORREF custom[16];
  for (int i = 0; i < 16; ++i) {
    const UnicodeString v = FCustomColors->Values(CustomColorName(i));
    std::int64_t n = 0;
    // The "$" prefix makes the conversion read hexadecimal, and 64 bits leave room for all 8
    // digits. The mask keeps the low 24 bits: "FF112233" gives 0x112233, and "FF" gives 0x0000FF,
    // which is red because a COLORREF holds red in its lowest byte.
    custom[i] = v.size() <= 8 && TryStrToInt64(u"$" + v, n) ? static_cast<COLORREF>(n) & 0xFFFFFF : 0xFFFFFF;
  }
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = ParentWnd;
  // FColor may be a symbolic system colour, which has to be resolved to plain RGB before the
  // dialog can preselect it.
  cc.rgbResult = ColorToRGB(FColor);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  const std::pair<TColorDialogOption, DWORD> kFlags[] = {{cdFullOpen, CC_FULLOPEN},
                                                         {cdPreventFullOpen, CC_PREVENTFULLOPEN},
                                                         {cdShowHelp, CC_SHOWHELP},
                                                         {cdSolidColor, CC_SOLIDCOLOR},
                                                         {cdAnyColor, CC_ANYCOLOR}};
  for (const auto& [option, flag] : kFlags)
    if (FOptions.Contains(option)) cc.Flags |= flag;
  DoShow();
  // The dialog edits the custom array in place. Cancelling returns before the write-back, so
  // changes to the custom colours are dropped along with the chosen colour.
  const BOOL ok = ChooseColorW(&cc);
  DoClose();
  if (!ok) return false;
  FColor = static_cast<TColor>(cc.rgbResult & 0xFFFFFF);
  // All 16 slots are written, including ones that were missing and defaulted to white. Six digits
  // keep leading zeros, so 0x0000FF is stored as "0000FF" and reads back as the same value next
  // time.
  for (int i = 0; i < 16; ++i) FCustomColors->SetValues(CustomColorName(i), IntToHex(custom[i] & 0xFFFFFF, 6));
  return true;
}
