// Shell items: files and folders of the file system as COM objects
// (IShellItem, IShellItemArray), made from a path, and the names the shell
// shows for them.
//
// Paths are native ("/" separated; "\" is taken as "/"), absolute, and must
// exist. Display names (SIGDN_NORMALDISPLAY, SHGetFileInfoW's
// SHGFI_DISPLAYNAME) are the last part of the path; the root's is
// "File System". Every function and method is safe on any thread ([any]).
#pragma once

#include <string>
#include <vector>

#include "com/com.h"

struct IBindCtx;

enum SIGDN : DWORD {
  SIGDN_NORMALDISPLAY = 0x00000000,
  SIGDN_PARENTRELATIVEPARSING = 0x80018001,
  SIGDN_DESKTOPABSOLUTEPARSING = 0x80028000,
  SIGDN_PARENTRELATIVEEDITING = 0x80031001,
  SIGDN_DESKTOPABSOLUTEEDITING = 0x8004C000,
  SIGDN_FILESYSPATH = 0x80058000,
  SIGDN_URL = 0x80068000,
  SIGDN_PARENTRELATIVEFORADDRESSBAR = 0x8007C001,
  SIGDN_PARENTRELATIVE = 0x80080001,
  SIGDN_PARENTRELATIVEFORUI = 0x80094001,
};

using SFGAOF = ULONG;
constexpr SFGAOF SFGAO_READONLY = 0x00000040;
constexpr SFGAOF SFGAO_HIDDEN = 0x00080000;
constexpr SFGAOF SFGAO_FILESYSANCESTOR = 0x10000000;
constexpr SFGAOF SFGAO_FOLDER = 0x20000000;
constexpr SFGAOF SFGAO_FILESYSTEM = 0x40000000;

using SICHINTF = DWORD;
constexpr SICHINTF SICHINT_DISPLAY = 0;
constexpr SICHINTF SICHINT_CANONICAL = 0x10000000;

// {43826D1E-E718-42EE-BC55-A1E261C37BFE}
inline constexpr IID IID_IShellItem{0x43826D1E, 0xE718, 0x42EE, {0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE}};
// {B63EA76D-1F85-456F-A19C-48159EFA858B}
inline constexpr IID IID_IShellItemArray{0xB63EA76D, 0x1F85, 0x456F, {0xA1, 0x9C, 0x48, 0x15, 0x9E, 0xFA, 0x85, 0x8B}};

struct IShellItem : IUnknown {
  // Not supported here: E_NOTIMPL.
  STDMETHOD(BindToHandler)(IBindCtx* pbc, REFGUID bhid, REFIID riid, void** ppv) = 0;
  // The folder that holds it; MK_E_NOOBJECT (0x800401E5) for the root.
  STDMETHOD(GetParent)(IShellItem** ppsi) = 0;
  // A name allocated with CoTaskMemAlloc: the path (SIGDN_FILESYSPATH,
  // SIGDN_DESKTOPABSOLUTE*), the display name (SIGDN_NORMALDISPLAY,
  // SIGDN_PARENTRELATIVE*), or for SIGDN_URL "file://" and the path.
  STDMETHOD(GetDisplayName)(SIGDN sigdnName, LPWSTR* ppszName) = 0;
  // The SFGAO_* flags of the item among those of sfgaoMask; S_OK when all
  // asked for are set, S_FALSE when not.
  STDMETHOD(GetAttributes)(SFGAOF sfgaoMask, SFGAOF* psfgaoAttribs) = 0;
  // 0 when both items are the same path (case as the file system has it).
  STDMETHOD(Compare)(IShellItem* psi, SICHINTF hint, int* piOrder) = 0;

 protected:
  ~IShellItem() = default;
};

struct IShellItemArray : IUnknown {
  STDMETHOD(BindToHandler)(IBindCtx* pbc, REFGUID bhid, REFIID riid, void** ppvOut) = 0;
  STDMETHOD(GetPropertyStore)(int flags, REFIID riid, void** ppv) = 0;
  STDMETHOD(GetPropertyDescriptionList)(const void* keyType, REFIID riid, void** ppv) = 0;
  STDMETHOD(GetAttributes)(int AttribFlags, SFGAOF sfgaoMask, SFGAOF* psfgaoAttribs) = 0;
  STDMETHOD(GetCount)(DWORD* pdwNumItems) = 0;
  STDMETHOD(GetItemAt)(DWORD dwIndex, IShellItem** ppsi) = 0;
  STDMETHOD(EnumItems)(void** ppenumShellItems) = 0;

 protected:
  ~IShellItemArray() = default;
};

// [any] An item of an existing path; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when
// nothing is there, E_INVALIDARG for an empty or relative path.
HRESULT SHCreateItemFromParsingName(LPCWSTR pszPath, IBindCtx* pbc, REFIID riid, void** ppv);

struct SHFILEINFOW {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  WCHAR szDisplayName[260];
  WCHAR szTypeName[80];
};
static_assert(sizeof(SHFILEINFOW) == 696);
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000000010;
constexpr UINT SHGFI_DISPLAYNAME = 0x000000200;
constexpr UINT SHGFI_TYPENAME = 0x000000400;
constexpr UINT SHGFI_ATTRIBUTES = 0x000000800;
// [any] Fills what uFlags asks for; non-zero on success, 0 for a path that does not
// exist (unless SHGFI_USEFILEATTRIBUTES, which names it without looking).
DWORD_PTR SHGetFileInfoW(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFOW* psfi, UINT cbFileInfo, UINT uFlags);

namespace zt::platform {
// [any] A copy of S allocated with CoTaskMemAlloc (what COM methods hand
// out as strings); null when out of memory.
LPWSTR CoTaskString(const std::u16string& S);
// [any] The path of a shell item (SIGDN_FILESYSPATH); empty for null.
std::u16string ShellItemPath(IShellItem* Item);
// [any] A new array of items (one reference held by the caller).
IShellItemArray* MakeShellItemArray(const std::vector<IShellItem*>& Items);
}  // namespace zt::platform
