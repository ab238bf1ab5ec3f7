// Resources of modules: dialog templates and bitmaps that a module
// registers under a name (its start registers them, its end removes them),
// found again by module and name as the platform finds a module's resources.
// Names compare without regard to case; a name may also be a number given
// as MAKEINTRESOURCEW(n).
//
// Dialog templates keep the platform's units: positions and sizes in dialog
// units (a quarter of the font's average character width, an eighth of its
// height), the font by name and point size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

// Dialog styles (the low bits of a dialog's window style).
constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_3DLOOK = 0x04;
constexpr DWORD DS_FIXEDSYS = 0x08;
constexpr DWORD DS_NOFAILCREATE = 0x10;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_NOIDLEMSG = 0x100;
constexpr DWORD DS_SETFOREGROUND = 0x200;
constexpr DWORD DS_CONTROL = 0x400;
constexpr DWORD DS_CENTER = 0x800;

constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// One control of a dialog template.
struct DialogItemTemplate {
  std::u16string ClassName;  // "Static", "Button", "Edit", "ComboBox", "ListBox" or a registered class
  std::u16string Text;
  DWORD Style = 0;  // WS_CHILD is implied
  DWORD ExStyle = 0;
  short X = 0, Y = 0, Cx = 0, Cy = 0;  // dialog units, in the dialog's client area
  WORD Id = 0;
};

// A dialog: its window, its font and its controls.
struct DialogTemplate {
  DWORD Style = 0;
  DWORD ExStyle = 0;
  short X = 0, Y = 0, Cx = 0, Cy = 0;  // dialog units; the size is the client area's
  std::u16string Caption;
  std::u16string FontName;  // with DS_SETFONT
  WORD PointSize = 8;
  std::vector<DialogItemTemplate> Items;
};

// [any] A module's bitmap (a 32-bit picture, 0xAARRGGBB per pixel, top row
// first) as LoadBitmapW makes it: a DIB section of that size. The caller
// deletes it with DeleteObject. Null with ERROR_RESOURCE_NAME_NOT_FOUND when
// the module has no bitmap of that name.
HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);

namespace zt::platform {

// [any] Registers (or replaces) a module's dialog template or bitmap; false
// for an empty name or a bitmap whose pixel count is not Width x Height.
bool RegisterDialogTemplate(HINSTANCE Module, LPCWSTR Name, const DialogTemplate& Template);
bool RegisterBitmapResource(HINSTANCE Module, LPCWSTR Name, int Width, int Height,
                            const std::vector<std::uint32_t>& Pixels);
// [any] Removes one (nothing when it is not there).
void UnregisterDialogTemplate(HINSTANCE Module, LPCWSTR Name);
void UnregisterBitmapResource(HINSTANCE Module, LPCWSTR Name);
// [any] A copy of a module's template; false (ERROR_RESOURCE_NAME_NOT_FOUND)
// when it has none of that name.
bool FindDialogTemplate(HINSTANCE Module, LPCWSTR Name, DialogTemplate& Out);

}  // namespace zt::platform
