// The painters of button bodies and borders (module BtnFrames): the vector
// frame painter DrawBtnFrame for the newer frame styles, the classic
// pixel-exact frames, the border painters of TQuickBorderStyle with its trait
// set, the vector arrow, the frame hit test and the straight-edge query.
//
// Conventions every painter keeps:
// - Colours of the parameters are GUI colours (TWinColor, 0x00BBGGRR). The
//   vector painters add the alpha byte 0xFF themselves and hand that value to
//   the renderer as it is (0xAABBGGRR); red and blue are exchanged only where
//   a painter fills the DIB directly (TPixelARGB).
// - Sizes are stated at 96 PPI and scaled through the frame's TDispMetrics.
// - Classic rects are integer rects, right and bottom exclusive; every inner
//   step checks that the rect is still non-empty.
// - The painters keep no state between calls.
//
// Threads: GUI thread only, inside paint handlers ([gui]); no locks.
#pragma once

#include <cstdint>

#include "graphics/dib.h"
#include "graphics/dib_draw.h"
#include "graphics/disp_metrics.h"
#include "runtime/helpers.h"
#include "win/gdi.h"

// Frame styles; 0..13 classic, 14 draws nothing here, 15..37 vector.
// clang-format off
enum TBtnFrameStyle : std::uint8_t {
  FS_Bitmap, FS_Transparent, FS_Gol3D, FS_Gol3D2, FS_GolFlat, FS_GolFlat2, FS_GolGradient, FS_Raised, FS_Engraved,
  FS_Plain, FS_FlatBorder, FS_Glass, FS_Glass2, FS_GolFlatOld, FS_VectorTransparent, FS_Sober, FS_SoberCombo,
  FS_SoberDarkBottom, FS_SoberFlat, FS_SoberLight, FS_SoberLightFill, FS_SoberGlass, FS_SoberPlain, FS_Pad,
  FS_TitleBar, FS_DigiWheel, FS_SoberSunken, FS_SoberOutline, FS_SoberOutlineColor, FS_SoberOutlineTransparent,
  FS_SoberOutlineSwitch, FS_SoberOutlineFill, FS_SoberPlainFadeIn, FS_Channel, FS_PanelTab, FS_DistinctArrow,
  FS_ColorBtn, FS_Pad2Color,
};
// clang-format on
constexpr int BtnFrameStyleCount = 38;

// Corner shapes, one per corner of a vector frame.
// clang-format off
enum TBtnCornerStyle : std::uint8_t {
  BC_Square, BC_Rounded_Light, BC_Rounded_Medium, BC_Rounded_Full, BC_Rounded_Full_MoreRoom, BC_Rounded_Full_H,
  BC_Rounded_Full_V, BC_Rounded_Rel_Light, BC_Balloon_Light, BC_Balloon_Medium, BC_Balloon_Full, BC_CRT,
  BC_Pad_Soft, BC_Pad_Light, BC_Pad_Medium, BC_Pad_Full, BC_Pad_Cut, BC_Bulge_H, BC_Bulge_V, BC_Drop_H, BC_Drop_V,
  BC_Bean, BC_Bean_H, BC_Bean_V, BC_Bean_Alt_H, BC_Cushion_Light_H, BC_Cushion_Medium_H, BC_Drop_In_H,
  BC_Arrow_In_H, BC_Arrow_In_V, BC_Arrow_Out_H, BC_Arrow_Out_V, BC_Skew_H, BC_Skew_V, BC_AltSkew_H, BC_AltSkew_V,
  BC_SharpSkew_H, BC_SharpSkew_V,
};
// clang-format on
constexpr int BtnCornerStyleCount = 38;
// Four of these in Corners keep the renderer's current path.
constexpr std::uint8_t BC_KeepPath = 0xFF;

// Border styles of the bordered controls (members clash with other border
// enumerations, hence the scoped enum).
// clang-format off
enum class TQuickBorderStyle : std::uint8_t {
  bsNone, bsUnknown, bsRaised, bsRounded, bsBlack, bsSingle, bsFlatSingle, bsOpaqueSingle, bsMiterSingle,
  bsOpaqueMiterSingle, bsColorSingle, bsColorMiterSingle, bsRoomSingle, bsDouble, bsFlatDouble, bsOpaqueDouble,
  bsMiterDouble, bsColorDouble, bsOutlineDouble, bsOpaqueDoubleAlt,
};
// clang-format on
constexpr int QuickBorderStyleCount = 20;

// Border traits: a 16-bit set.
using TQuickBorderStyleEx = std::uint16_t;
constexpr TQuickBorderStyleEx bsxSingle = 0x1;
constexpr TQuickBorderStyleEx bsxDouble = 0x2;
constexpr TQuickBorderStyleEx bsxDoubleAlt = 0x4;
constexpr TQuickBorderStyleEx bsxDoubleOutline = 0x8;
constexpr TQuickBorderStyleEx bsxRoom = 0x10;
constexpr TQuickBorderStyleEx bsxOpaque = 0x20;
constexpr TQuickBorderStyleEx bsxColor = 0x40;
constexpr TQuickBorderStyleEx bsxMiter = 0x80;
constexpr TQuickBorderStyleEx bsxBlackFill = 0x100;
constexpr TQuickBorderStyleEx bsxGradient = 0x200;
constexpr TQuickBorderStyleEx bsxOldRaised = 0x400;
constexpr TQuickBorderStyleEx bsxOldFlat = 0x800;
constexpr TQuickBorderStyleEx bsxOldRounded = 0x1000;
// Any double kind.
constexpr TQuickBorderStyleEx bsxAnyDouble = bsxDouble | bsxDoubleAlt | bsxDoubleOutline;
// The members of the trait set by bit number (member n is bit n), for the
// names a form definition writes.
// clang-format off
enum class TQuickBorderTrait : std::uint8_t {
  bsxSingle, bsxDouble, bsxDoubleAlt, bsxDoubleOutline, bsxRoom, bsxOpaque, bsxColor, bsxMiter, bsxBlackFill,
  bsxGradient, bsxOldRaised, bsxOldFlat, bsxOldRounded,
};
// clang-format on

// Placement of a caption and its picture (used by the controls).
// clang-format off
enum TTextAlign : std::uint8_t {
  ttaTopLeft, ttaTop, ttaTopRight, ttaRight, ttaBottomRight, ttaBottom, ttaBottomLeft, ttaLeft, ttaCenter,
  ttaBitmapLeft, ttaBitmapRight, ttaBitmapTop, ttaBitmapBottom,
};
// clang-format on

// The pixels a classic border takes on each side, per TQuickBorderStyle.
extern const int QuickBorderWidths[QuickBorderStyleCount];

struct TFloatRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// What the caller fills for every vector frame.
struct TParams_BtnFrame {
  TWinColor Color = 0;       // the body's base colour
  TWinColor BackColor = 0;   // behind the frame, or the outline colour of the outline styles
  TWinColor ExtraColor = 0;  // FS_Pad's unlit colour, FS_Pad2Color's lower half
  float State = 0;           // 0 idle .. 1 pressed or highlighted
  float State2 = 0;          // FS_DigiWheel's second level
  float Blink = 0;           // FS_Pad: above 0 the pad shows ExtraColor lightened by Round(Blink x 96)
  TFloatRect Rect;           // in: the frame; out (DrawBtnFrame): the content rect
  std::uint8_t Corners[4] = {BC_Square, BC_Square, BC_Square, BC_Square};  // TL, TR, BR, BL
  TBtnFrameStyle Style = FS_Sober;
  TQuickBorderStyleEx BorderStyleEx = 0;
  const TDispMetrics* DispMetrics = nullptr;  // null: 96 PPI
};

// [gui] Corner set-up.
void SetBtnCorners(std::uint8_t (&Corners)[4], TBtnCornerStyle Style);
void SetBtnCorner(std::uint8_t (&Corners)[4], int Index, TBtnCornerStyle Style);
void ClearBtnCorners(std::uint8_t (&Corners)[4]);

// [gui] The outline of Params.Rect with its four corner shapes.
void CalcBtnFrameCorners(const TParams_BtnFrame& Params, TBtnFrameShape& Shape);
// [gui] CalcBtnFrameCorners, then the DIB renderer's current path.
void AddBtnFramePath(const TParams_BtnFrame& Params, TDIB* DIB);
// [gui] True when (X, Y) lies inside the frame's path (false without a renderer).
bool PtInBtnFrame(const TParams_BtnFrame& Params, TDIB* DIB, double X, double Y);
// [gui] Moves Params.Rect in by what the corner shapes take from the content.
void ShrinkBtnFrameToContent(TParams_BtnFrame& Params);
// [gui] The straight part of the right edge (Side 1) or of the bottom edge
// (any other Side), for lining a popup up with it.
void GetBtnFrameEdgeSpan(const TParams_BtnFrame& Params, int Side, float& From, float& To);
// [gui] Draws a vector frame (styles 15..37) through the DIB's renderer and
// leaves the content rect in Params.Rect; the renderer is left in raster mode
// 2 with the frame's path current. Without a renderer only the content rect
// is computed.
void DrawBtnFrame(TParams_BtnFrame& Params, TDIB* DIB);

// [gui] A classic frame (styles 2..13; others draw nothing). Down 1 pressed.
// Device-context steps go through the DIB's device context (a memory-only
// DIB is made GDI-backed first).
void DrawClassicBtnFrame(TBtnFrameStyle Style, TDIB* DIB, RECT Rect, const TColorShades& Shades, std::uint8_t Down);

// [gui] The classic borders on a device context or with the DIB's own fills.
void DrawQuickBorderCanvas(TQuickBorderStyle Style, HDC Canvas, RECT Rect, const TColorShades& Shades);
void DrawQuickBorderDIB(TQuickBorderStyle Style, TDIB* DIB, RECT Rect, const TColorShades& Shades);

// [any] The mapping between border styles and trait sets; FromEx answers
// bsUnknown when no style has exactly that set.
TQuickBorderStyleEx QuickBorderStyleToEx(TQuickBorderStyle Style);
TQuickBorderStyle QuickBorderStyleFromEx(TQuickBorderStyleEx Set);
// [any] 1 with bsxSingle, else 2 with a double kind, else 0.
int GetBorderLineCount(TQuickBorderStyleEx Set);

// DrawVectorArrow flags.
constexpr int VA_Outline = 0x1;    // stroke the two sides instead of filling
constexpr int VA_NoSnap = 0x2;     // no pixel snapping of the length
constexpr int VA_KeepColor = 0x4;  // use the renderer's current colour
// [gui] An arrow head with curved sides pointing along Angle (radians; 0
// right, pi/2 up on the screen) centred at (CX, CY). Color is 0xAARRGGBB.
void DrawVectorArrow(TDIB* DIB, double CX, double CY, double Size, double Aspect, double Width, double Angle,
                     std::uint32_t Color, int Flags);

// ---- Device-context helpers of the classic painters (colours TWinColor)
// [gui] Deletes the old brush and makes a solid one.
void SetCachedBrush(HBRUSH& Brush, TWinColor Color);
// [gui] Fills Rect with the DC's background colour (opaque text output
// without text).
void FillRectOpaque(HDC DC, const RECT& Rect);
// [gui] Sets the background colour, then FillRectOpaque.
void FillRectColor(HDC DC, const RECT& Rect, TWinColor Color);
// [gui] A one-pixel frame in FrameColor round a fill in FillColor; nothing
// for an empty rect.
void FrameFillRect(HDC DC, const RECT& Rect, TWinColor FrameColor, TWinColor FillColor);
// [gui] A one-pixel bevel: top row and left column in TopLeft, bottom row and
// right column in BottomRight.
void BevelRect(HDC DC, const RECT& Rect, TWinColor TopLeft, TWinColor BottomRight);

// [gui] Registers the vocabularies above (frame, corner and border styles,
// border traits, text placement) by name for the published properties.
void RegisterFrameEnums();
// [gui] Module steps: Init registers the vocabularies; nothing to free.
bool BtnFrames_Init();
void BtnFrames_Fini();
