// Display metrics and GUI scaling. Every size the GUI library draws or lays
// out is written at 96 pixels per inch and scaled through a TDispMetrics: the
// metrics of one scaling domain. The scale is quantised (quarter steps below
// 2x, half steps from 2x up) so that pixel arithmetic stays regular; the
// "true" scale follows the monitor's physical density unquantised and drives
// touch distances, the drag threshold and the vector renderer's detail.
//
// The five process-wide metrics objects and the shared General settings live
// from the module's start-up to its finalisation; all of it runs on the GUI
// thread (module start-up included) and is unlocked.
#pragma once

#include <cstdint>

#include "vcl/system.h"

class TDispMetrics {
 public:
  // [gui] New metrics at 96 pixels per inch (true PPI 96).
  TDispMetrics() { SetPPIAll(96); }
  static TDispMetrics* Create() { return new TDispMetrics(); }
  void Free() { delete this; }

  // [gui] Sets every field from a PPI (clamped to 96..384 and quantised) and
  // an unquantised true PPI (kept as given); sets DragThreshold too.
  void SetPPI(std::int32_t PPI, std::int32_t TruePPI);
  void SetPPIAll(std::int32_t PPI) { SetPPI(PPI, PPI); }
  // [gui] The two line widths from a line factor.
  void SetLineFactor(float Factor);

  // [any] X at this scale, rounded down (a product within about 3e-8 below a
  // whole number counts as that number). The workhorse of all layout code.
  std::int32_t Scale(float X) const;
  float ScaleF(float X) const { return X * FScale; }
  // [any] X at the true scale, rounded as Scale rounds.
  std::int32_t TrueScale(float X) const;
  std::int32_t RoundTrueScale(float X) const { return TrueScale(X); }
  float TrueScaleF(float X) const { return X * FTrueScale; }
  float Unscale(float X) const { return X * FInvScale; }

  std::int32_t FPPI = 96;  // quantised PPI, 96..384: Round(FScale * 96)
  float FScale = 1;        // 1.0..4.0 in quarter steps below 2, half steps above
  float FInvScale = 1;
  std::int32_t FTruePPI = 96;  // the monitor's density, not clamped
  float FTrueScale = 1;        // FTruePPI / 96
  std::int32_t FLineWidth = 1;
  std::int32_t FThinLineWidth = 1;  // at least 1
  float FLineWidthSingle = 1;
  float FThinLineWidthSingle = 1;
  float FLineFactor = 1;
  float FHalfLineFactor = 1;   // max(FLineFactor / 2, 1)
  std::int32_t FIntScale = 1;  // FScale rounded down
};

// The process-wide metrics: fixed 96 PPI; the main GUI; popup menus;
// toolbars; the integer-scale domain. Null outside the module's life.
extern TDispMetrics* DefaultDispMetrics;
extern TDispMetrics* MainDispMetrics;
extern TDispMetrics* PopupDispMetrics;
extern TDispMetrics* ToolbarDispMetrics;
extern TDispMetrics* RoundedDispMetrics;

// The first monitor's raw density: 0 when the system does not report it,
// else 96..400.
extern std::int32_t RawMonitorPPI;
// Pixels a press travels before a caption or form drag begins: the true
// scale of 2 on the metrics set last (initially 2).
extern std::int32_t DragThreshold;
// The stored General settings (0 until read) and "PPI flags" (bit 0: the
// line factor is the full scale; default 1).
extern std::int32_t MainPPISetting, PopupsPPISetting, ToolbarsPPISetting, CursorsPPISetting, RoundedPPISetting,
    TruePPISetting;
extern std::int32_t PPIFlags;
// The text shown when the GUI scale was clipped to fit the desktop; else empty.
extern UnicodeString ScalingNotice;

// The input device type (0 the mouse; other values touch and pen kinds, 2
// also widening grab zones). Kept here until the touch input module takes it
// over.
extern std::int32_t InputDeviceType;
// [gui] Stores the type and, unless Flags bit 0 is set, hands it to the
// cursors, which are rebuilt when their type changes; then, in every case,
// InputDeviceTypeApplied runs.
void SetInputDeviceType(std::int32_t Value, std::int32_t Flags);
// Set by the touch input module while it runs: the popup menus' default
// properties follow the device type (they are made again from the defaults).
extern void (*InputDeviceTypeApplied)();

// The registry key of the shared General settings (current user).
inline constexpr const char16_t* kGeneralSettingsKey = u"Software\\Veltrano\\Shared\\General";
// [gui] Reads one General setting, stored as a string holding a decimal
// integer. False, leaving Value alone, when the key or value is missing, is
// not a string, or does not hold a decimal Int32.
bool ReadGeneralSetting(const char16_t* Name, std::int32_t& Value);
// [gui] The same with a default.
std::int32_t ReadGeneralInteger(const char16_t* Name, std::int32_t Default);

// [gui] The screen's logical PPI (at least 1).
std::int32_t ScreenLogicalPPI();

// [gui] Fills the four settable domains: PPIs below 96 follow the screen
// (Main) or Main (the others); Main, Popups and Toolbars are clipped to what
// the desktop height allows; Rounded is rounded to a multiple of 96. The
// main true PPI goes to the surfaces (DIBTruePPI) for the renderers' detail.
void SetDisplayPPIs(std::int32_t MainPPI, std::int32_t PopupsPPI, std::int32_t ToolbarsPPI, std::int32_t RoundedPPI,
                    std::int32_t TruePPI);
// [gui] Reads the General settings, feeds the shared GUI settings and the
// input device type, and sets the display PPIs from them.
void ReadDisplaySettings();
// [gui] The one-time start-up: builds the five metrics and fills them from
// the monitor and the settings. A second call does nothing.
void InitDispMetrics();
// [gui] Frees the five metrics and empties ScalingNotice.
void DoneDispMetrics();

// [gui] Module steps of QuickDispMetrics (counted).
bool QuickDispMetrics_Init();
void QuickDispMetrics_Fini();
