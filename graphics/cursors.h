// The GUI library's own mouse cursors (module QuickCursors): each is one glyph
// of the cursor glyph font "JQCursors.jqfont", drawn white with a dark outline
// (and a soft shadow when the system shows cursor shadows), at a size that
// follows the system cursor size or the "Cursors PPI" setting. They replace
// the platform's standard cursors -22..0 whose glyph is not 0 and add the
// library's cursors 200..213, all installed in Screen->Cursors so that
// controls select them by index.
//
// The glyph origin of every cursor glyph is its hotspot; the cursor's hotspot
// is one pixel below it, (X0, Y0 + 1) of the square bitmap.
//
// When the cursor font cannot be found, nothing is built or installed and the
// screen keeps the system arrow.
//
// Threads: GUI thread only ([gui]); nothing is locked.
#pragma once

#include <cstdint>

#include "runtime/helpers.h"
#include "vcl/controls.h"
#include "vcl/system.h"
#include "win/types.h"

class TDIB;
class TQuickFont;

// Cursor numbers of the library's own cursors.
constexpr TCursor crFirstQuickCursor = 200;
constexpr TCursor crLastQuickCursor = 213;
// An index that RenderCursorGlyph does not install.
constexpr int NoCursorIndex = 0x7FFFFFFF;

// Glyph table: 37 codes of the cursor font (0 = leave that cursor alone);
// entries 0..13 for cursors 200..213, entries 14..36 for -22..0.
constexpr int CursorGlyphCount = 37;
extern std::uint16_t CursorGlyphs[CursorGlyphCount];
// [gui] The glyph of cursor Index; 0 for an index outside the table.
std::uint16_t CursorGlyph(int Index);

// [gui] Sets crDefault's glyph by the input device type (InputDeviceType;
// 0 the mouse: 'Z', else 'u'), then renders and installs every cursor whose glyph is not 0.
// False, installing nothing, when the cursor font is missing.
bool BuildCursors();
// [gui] Renders Glyph in Color (a TWinColor) with Font (null: the cursor
// font; its weight, filter and height are set here) as a cursor and installs
// it as Screen->Cursors(Index) unless Index is NoCursorIndex. The cursor this
// module installed there before is destroyed. Null when the font is missing.
HCURSOR RenderCursorGlyph(char16_t Glyph, int Index, TWinColor Color, TQuickFont* Font = nullptr);
// [gui] A cursor from the top-left Width x Height pixels of a 32-bit DIB
// (un-premultiplied colour, alpha in the top byte) with its hotspot.
HCURSOR InstallGlyphCursor(TDIB* DIB, int Width, int Height, POINT Hotspot);
// [gui] Sets the screen's cursor to none for every index 200..213 and
// -22..-1 whose glyph is not 0 (crDefault is left) and destroys the cursors
// this module made.
void RemoveCursors();

// [gui] Stores the input device type (0 the mouse, other values non-mouse
// input; InputDeviceType of the display metrics, which BuildCursors reads)
// and rebuilds every cursor when it differs from the type they were built
// for; the same value does nothing.
void SetCursorInputDeviceType(int DeviceType);
// [gui] The input device type the cursors were last built for.
int CursorInputDeviceType();

// [gui] The stored "Cursors PPI" of the display settings; above 95 it sets
// the cursor size (PPI x 32 div 96) instead of the system cursor size. Read
// on the first render only.
void SetCursorsPPI(int PPI);

// [gui] The cursor size in pixels (computed on the first render; 0 x 0
// before) and the glyph height of the last render.
int CursorWidth();
int CursorHeight();
int CursorGlyphHeight();

// [gui] The cursor font's file, found as the preset fonts' files are (the
// system fonts folder, then the Artwork fonts folder of the shared
// libraries); the system-folder path when it is found nowhere.
UnicodeString CursorFontFile();
// [test] Names the cursor font file Path (empty: "JQCursors.jqfont"), found
// as above, and frees the font, so the next render makes it again.
void SetCursorFontFile(const UnicodeString& Path);
// [test] Forgets the cursor size, so the next render computes it again.
void ResetCursorSize();

// [gui] Module steps: Init builds the cursors once; Fini removes
// them when they were built and frees the cursor font.
bool QuickCursors_Init();
void QuickCursors_Fini();
