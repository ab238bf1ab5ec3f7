/*
 * Turns file system paths into COM items, arrays of items and shell-style names. The entry points
 * that take a path first normalise it. An item is then made only if the path is absolute and
 * present, and it keeps the path as a string that never changes. Later answers come from that
 * string and, for attributes, a fresh look at the disk, so an item holds nothing open and can
 * outlive its file. Strings handed to callers come from CoTaskString, and ShellItemPath takes such
 * a string back into a std::u16string and frees it.
 */
#include "com/shell.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "win/file_names.h"
#include "win/kernel.h"
#include "win/text.h"

namespace {

using namespace zt::platform::filenames;

constexpr HRESULT kNoObject = static_cast<HRESULT>(0x800401E5u);  // MK_E_NOOBJECT

// The path with "/" for "\\", runs of "/" as one and no trailing "/".
std::u16string Normalise(const std::u16string& P) {
  // Each "/" is dropped if the output already ends in one, so "\a\\b\" becomes "/a//b/", then
  // "/a/b/", and TrimFolder leaves "/a/b".
  std::u16string out;
  for (char16_t c : Slashes(P))
    if (!(c == u'/' && !out.empty() && out.back() == u'/')) out.push_back(c);
  return TrimFolder(std::move(out));
}

// False covers each way stat can fail, not only absence: a link to nothing or a folder that may
// not be searched also counts as not there. Links are followed, so St describes the target.
bool Stat(const std::u16string& P, struct stat& St) { return ::stat(zt::platform::Utf16ToUtf8(P).c_str(), &St) == 0; }

std::u16string DisplayName(const std::u16string& Path) { return Path == u"/" ? u"File System" : NameOf(Path); }

class ShellItem final : public ComObject<ShellItem, IShellItem, IID_IShellItem> {
 public:
  explicit ShellItem(std::u16string Path) : FPath(std::move(Path)) {}

  STDMETHOD(BindToHandler)(IBindCtx*, REFGUID, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetParent)(IShellItem** ppsi) override {
    if (!ppsi) return E_POINTER;
    *ppsi = nullptr;
    // The root is its own end of the chain, so a caller that walks up by GetParent stops on this
    // failure. The parent's path is derived from the text alone, without looking at the disk.
    if (FPath == u"/") return kNoObject;
    *ppsi = new ShellItem(FolderOf(FPath));
    return S_OK;
  }
  STDMETHOD(GetDisplayName)(SIGDN sigdnName, LPWSTR* ppszName) override {
    if (!ppszName) return E_POINTER;
    *ppszName = nullptr;
    std::u16string s;
    switch (sigdnName) {
      case SIGDN_FILESYSPATH:
      case SIGDN_DESKTOPABSOLUTEPARSING:
      case SIGDN_DESKTOPABSOLUTEEDITING: s = FPath; break;
      case SIGDN_URL: s = u"file://" + FPath; break;
      case SIGDN_NORMALDISPLAY:
      case SIGDN_PARENTRELATIVEPARSING:
      case SIGDN_PARENTRELATIVEEDITING:
      case SIGDN_PARENTRELATIVEFORADDRESSBAR:
      case SIGDN_PARENTRELATIVE:
      case SIGDN_PARENTRELATIVEFORUI: s = DisplayName(FPath); break;
      default: return E_INVALIDARG;
    }
    *ppszName = zt::platform::CoTaskString(s);
    return *ppszName ? S_OK : E_OUTOFMEMORY;
  }
  // The folder flags are read from the disk at each call, so an item whose path has gone still
  // reports SFGAO_FILESYSTEM but no longer SFGAO_FOLDER. Hidden means a name with a leading dot.
  // For a plain file "/a/b", a mask of SFGAO_FOLDER gives 0 and S_FALSE; a mask of 0 gives S_OK.
  STDMETHOD(GetAttributes)(SFGAOF sfgaoMask, SFGAOF* psfgaoAttribs) override {
    if (!psfgaoAttribs) return E_POINTER;
    SFGAOF a = SFGAO_FILESYSTEM;
    struct stat st {};
    if (Stat(FPath, st) && S_ISDIR(st.st_mode)) a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    if (DisplayName(FPath).rfind(u".", 0) == 0) a |= SFGAO_HIDDEN;
    *psfgaoAttribs = a & sfgaoMask;
    return *psfgaoAttribs == sfgaoMask ? S_OK : S_FALSE;
  }
  STDMETHOD(Compare)(IShellItem* psi, SICHINTF, int* piOrder) override {
    if (!psi || !piOrder) return E_POINTER;
    // The other item is asked through its interface, so it need not be a ShellItem. If it yields
    // no path, the empty string sorts first and the order is 1.
    std::u16string other = zt::platform::ShellItemPath(psi);
    *piOrder = FPath == other ? 0 : FPath < other ? -1 : 1;
    return *piOrder == 0 ? S_OK : S_FALSE;
  }

 private:
  std::u16string FPath;
};

class ShellItemArray final : public ComObject<ShellItemArray, IShellItemArray, IID_IShellItemArray> {
 public:
  // The list is fixed here: no method adds or removes items later. The pointers must not be null,
  // because GetItemAt calls AddRef on the entry without a check.
  explicit ShellItemArray(const std::vector<IShellItem*>& Items) {
    for (IShellItem* i : Items) FItems.emplace_back(i);
  }
  STDMETHOD(BindToHandler)(IBindCtx*, REFGUID, REFIID, void** ppv) override { return NotImpl(ppv); }
  STDMETHOD(GetPropertyStore)(int, REFIID, void** ppv) override { return NotImpl(ppv); }
  STDMETHOD(GetPropertyDescriptionList)(const void*, REFIID, void** ppv) override { return NotImpl(ppv); }
  STDMETHOD(GetAttributes)(int, SFGAOF, SFGAOF*) override { return E_NOTIMPL; }
  STDMETHOD(GetCount)(DWORD* pdwNumItems) override {
    if (!pdwNumItems) return E_POINTER;
    *pdwNumItems = static_cast<DWORD>(FItems.size());
    return S_OK;
  }
  STDMETHOD(GetItemAt)(DWORD dwIndex, IShellItem** ppsi) override {
    if (!ppsi) return E_POINTER;
    *ppsi = nullptr;
    if (dwIndex >= FItems.size()) return E_INVALIDARG;
    *ppsi = FItems[dwIndex].Get();
    (*ppsi)->AddRef();
    return S_OK;
  }
  STDMETHOD(EnumItems)(void** ppv) override { return NotImpl(ppv); }

 private:
  static HRESULT NotImpl(void** ppv) {
    // The out pointer is cleared even on refusal, so a caller that ignores the result does not use
    // a stale pointer.
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  std::vector<ComPtr<IShellItem>> FItems;
};

}  // namespace

HRESULT SHCreateItemFromParsingName(LPCWSTR pszPath, IBindCtx*, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!pszPath) return E_INVALIDARG;
  std::u16string path = Normalise(pszPath);
  if (path.empty() || path.front() != u'/') return E_INVALIDARG;
  struct stat st {};
  if (!Stat(path, st)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  auto* item = new ShellItem(path);
  // QueryInterface comes before Release: on success the caller's reference keeps the item alive,
  // and when riid is not supported the Release destroys it.
  HRESULT hr = item->QueryInterface(riid, ppv);
  item->Release();
  return hr;
}

DWORD_PTR SHGetFileInfoW(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFOW* psfi, UINT cbFileInfo, UINT uFlags) {
  if (!pszPath || !psfi || cbFileInfo != sizeof(SHFILEINFOW)) return 0;
  std::u16string path = Normalise(pszPath);
  struct stat st {};
  bool exists = !path.empty() && path.front() == u'/' && Stat(path, st);
  if (!exists && !(uFlags & SHGFI_USEFILEATTRIBUTES)) return 0;
  // An existing path is judged by what is on the disk, even with SHGFI_USEFILEATTRIBUTES;
  // dwFileAttributes decides only when nothing was found.
  const bool folder = exists ? S_ISDIR(st.st_mode) : (dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Cleared only after the checks, so a call that returns 0 leaves the caller's structure as it
  // was. Fields not asked for, and the icon fields, stay zero.
  std::memset(psfi, 0, sizeof *psfi);
  // Cuts the text to fit and always ends it: with a Size of 260, at most 259 units are copied and
  // the last place holds the zero.
  auto put = [](WCHAR* Out, std::size_t Size, const std::u16string& S) {
    std::size_t n = std::min(S.size(), Size - 1);
    std::copy_n(S.data(), n, Out);
    Out[n] = 0;
  };
  if (uFlags & SHGFI_DISPLAYNAME) put(psfi->szDisplayName, 260, DisplayName(path));
  if (uFlags & SHGFI_TYPENAME) put(psfi->szTypeName, 80, folder ? u"File folder" : u"File");
  if (uFlags & SHGFI_ATTRIBUTES) psfi->dwAttributes = SFGAO_FILESYSTEM | (folder ? SFGAO_FOLDER : 0);
  return 1;
}

namespace zt::platform {

LPWSTR CoTaskString(const std::u16string& S) {
  // One more unit than the text is allocated for the ending zero, so an empty string still gives a
  // real allocation and null means only failure.
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((S.size() + 1) * sizeof(WCHAR)));
  if (!out) return nullptr;
  std::copy(S.begin(), S.end(), out);
  out[S.size()] = 0;
  return out;
}

std::u16string ShellItemPath(IShellItem* Item) {
  if (!Item) return std::u16string();
  LPWSTR s = nullptr;
  if (FAILED(Item->GetDisplayName(SIGDN_FILESYSPATH, &s)) || !s) return std::u16string();
  std::u16string out = s;
  CoTaskMemFree(s);
  return out;
}

IShellItemArray* MakeShellItemArray(const std::vector<IShellItem*>& Items) { return new ShellItemArray(Items); }

}  // namespace zt::platform
