/*
 * Turns stored PPI settings and the monitors' densities into the scale factors used for layout and
 * drawing. InitDispMetrics creates the metrics objects, fills them from the screen, then calls
 * ReadDisplaySettings, which reads the registry and passes the values to SetDisplayPPIs. That
 * function resolves defaults, applies the desktop limit and updates each settable domain;
 * DefaultDispMetrics stays at 96. The objects must exist first, because SetDisplayPPIs skips null
 * ones.
 */
#include "graphics/disp_metrics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/cursors.h"
#include "graphics/dibmp.h"
#include "graphics/gui_settings.h"
#include "graphics/quick_font.h"
#include "runtime/vista_util.h"
#include "win/gdi.h"
#include "win/paint.h"
#include "win/registry.h"
#include "win/sysparams.h"
#include "win/windowing.h"

TDispMetrics* DefaultDispMetrics = nullptr;
TDispMetrics* MainDispMetrics = nullptr;
TDispMetrics* PopupDispMetrics = nullptr;
TDispMetrics* ToolbarDispMetrics = nullptr;
TDispMetrics* RoundedDispMetrics = nullptr;

std::int32_t RawMonitorPPI = 0;
std::int32_t DragThreshold = 2;
std::int32_t MainPPISetting = 0, PopupsPPISetting = 0, ToolbarsPPISetting = 0, CursorsPPISetting = 0,
             RoundedPPISetting = 0, TruePPISetting = 0;
std::int32_t PPIFlags = 0;
UnicodeString ScalingNotice;
std::int32_t InputDeviceType = 0;

namespace {

// Just below one half: Round(X - kAlmostHalf) rounds down, except that a
// value a hair below a whole number still counts as that number.
constexpr double kAlmostHalf = 0.4999999701976776;
constexpr float kHalf = 0.5f;

std::int32_t RoundDown(double X) { return static_cast<std::int32_t>(std::nearbyint(X - kAlmostHalf)); }

int g_initCount = 0;

}  // namespace

// ---- TDispMetrics ----

void TDispMetrics::SetPPI(std::int32_t PPI, std::int32_t TruePPI) {
  // For example, 130 is a scale of 1.354, which snaps to 1.25, and 220 is 2.292, which snaps to
  // 2.5.
  PPI = std::clamp(PPI, 96, 384);
  float s = static_cast<float>(PPI) / 96.0f;
  if (s < 2.0f)
    s = std::nearbyint(s * 4.0f) * 0.25f;
  else
    s = std::nearbyint(s * 2.0f) * 0.5f;
  FScale = s;
  // Taken from the snapped scale, so it can differ from the argument: 130 is stored as 120 and 220
  // as 240.
  FPPI = static_cast<std::int32_t>(std::nearbyint(s * 96.0f));
  FInvScale = 1.0f / s;

  FTruePPI = TruePPI;
  FTrueScale = static_cast<float>(TruePPI) / 96.0f;

  // At a scale of 3 the factor is 3 with bit 0 of PPIFlags set and 1.5 without it. The flag is
  // read at this moment, so changing it later has no effect until SetPPI runs again.
  float factor;
  if (FPPI == 96)
    factor = 1.0f;
  else if (PPIFlags & 1)
    factor = s;
  else
    factor = std::max(s * kHalf, 1.0f);
  SetLineFactor(factor);

  FIntScale = RoundDown(s);
  // A global written from a member: creating a TDispMetrics also sets it, to 2, through the
  // constructor. At a true PPI of 144 it becomes 3.
  DragThreshold = TrueScale(2);
}

// A factor of 2.5 gives a line of 2 pixels, a thin line of 1 (1.375 rounded down) and a half
// factor of 1.25.
void TDispMetrics::SetLineFactor(float Factor) {
  FLineWidth = RoundDown(Factor);
  FThinLineWidth = std::max(RoundDown(Factor * 0.55), 1);
  FLineWidthSingle = static_cast<float>(FLineWidth);
  FThinLineWidthSingle = static_cast<float>(FThinLineWidth);
  FLineFactor = Factor;
  FHalfLineFactor = Factor * kHalf;
  if (!(FHalfLineFactor > 1.0f)) FHalfLineFactor = 1.0f;
}

// Rounding goes towards minus infinity, so at a scale of 1.25 an X of 5 gives 6 and an X of -5
// gives -7.
std::int32_t TDispMetrics::Scale(float X) const { return RoundDown(X * FScale); }

std::int32_t TDispMetrics::TrueScale(float X) const { return RoundDown(X * FTrueScale); }

// ---- Settings ----

void (*InputDeviceTypeApplied)() = nullptr;

// ReadDisplaySettings passes Flags 1 because the SetDisplayPPIs call at its end hands the type to
// the cursors anyway.
void SetInputDeviceType(std::int32_t Value, std::int32_t Flags) {
  InputDeviceType = Value;
  // The cursors are rebuilt only when their type changes.
  if (!(Flags & 1)) SetCursorInputDeviceType(Value);
  if (InputDeviceTypeApplied) InputDeviceTypeApplied();
}

bool ReadGeneralSetting(const char16_t* Name, std::int32_t& Value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kGeneralSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = REG_NONE, size = 0;
  // This first query fetches type and size alone; text above 4096 bytes is refused before anything
  // is allocated.
  bool ok = RegQueryValueExW(key, Name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && size <= 4096;
  std::vector<char16_t> text;
  if (ok) {
    // Registry strings may be stored without a terminator. The extra zeroed element supplies one,
    // so the parsing below stops inside the buffer.
    text.assign(size / sizeof(char16_t) + 1, u'\0');
    DWORD got = size;
    // The type is checked again because the value may have changed between the two queries. If it
    // has grown past the size passed in, the call fails.
    ok = RegQueryValueExW(key, Name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &got) == ERROR_SUCCESS &&
         (type == REG_SZ || type == REG_EXPAND_SZ);
  }
  RegCloseKey(key);
  if (!ok) return false;

  // A decimal Int32: an optional sign, then digits only.
  const char16_t* p = text.data();
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  // Rejects empty text, a lone sign and leading spaces.
  if (*p < u'0' || *p > u'9') return false;
  std::int64_t v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    v = v * 10 + (*p - u'0');
    // Checking after each digit keeps v far from overflow. 2147483648 passes here because the sign
    // has not been applied: with a minus it is the lowest Int32, without one the range test below
    // refuses it.
    if (v > 2147483648LL) return false;
  }
  // Trailing characters make the whole value invalid, so "120px" is not read as 120.
  if (*p != u'\0') return false;
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return false;
  Value = static_cast<std::int32_t>(v);
  return true;
}

std::int32_t ReadGeneralInteger(const char16_t* Name, std::int32_t Default) {
  std::int32_t v = Default;
  return ReadGeneralSetting(Name, v) ? v : Default;
}

std::int32_t ScreenLogicalPPI() {
  // The system PPI of a DPI-aware process is the primary monitor's effective
  // density; the screen device context reports the same where that is missing.
  if (GetDpiForMonitor) {
    // The primary monitor has its top left corner at (0, 0).
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    UINT x = 0, y = 0;
    if (primary && SUCCEEDED(GetDpiForMonitor(primary, MDT_EFFECTIVE_DPI, &x, &y)) && y > 0)
      return static_cast<std::int32_t>(y);
  }
  HDC dc = GetDC(nullptr);
  int ppi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  if (dc) ReleaseDC(nullptr, dc);
  return ppi > 0 ? ppi : 96;
}

void SetDisplayPPIs(std::int32_t A, std::int32_t B, std::int32_t C, std::int32_t D, std::int32_t E) {
  // B and C copy A before the limit is applied, while D and a missing E look at A after it, so
  // they follow the clipped value.
  if (A < 96) A = std::max(ScreenLogicalPPI(), 96);
  if (B < 96) B = A;
  if (C < 96) C = A;

  // The GUI must never outgrow the desktop: at most 512 logical pixels high.
  // A desktop that reports no height sets no limit.
  const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (height > 0) {
    // A height of 768 gives a limit of 144, a scale of 1.5, which leaves 512 logical pixels. Below
    // a height of 512 the limit drops under 96, and TDispMetrics::SetPPI raises it to 96 again.
    const std::int32_t limit = height * 96 / 512;
    if (A > limit || B > limit || C > limit) {
      A = std::min(A, limit);
      B = std::min(B, limit);
      C = std::min(C, limit);
      ScalingNotice = u"The GUI scaling factor has been clipped for safety on this desktop.";
    }
  }

  if (E < 96) E = RawMonitorPPI != 0 ? RawMonitorPPI : A;
  if (D < 96) D = A;
  // Rounds to the nearest multiple of 96 with halves going up: 143 becomes 96 and 144 becomes 192.
  D = (D + 48) / 96 * 96;

  if (MainDispMetrics) MainDispMetrics->SetPPI(A, E);
  if (PopupDispMetrics) PopupDispMetrics->SetPPI(B, E);
  if (ToolbarDispMetrics) ToolbarDispMetrics->SetPPI(C, E);
  if (RoundedDispMetrics) RoundedDispMetrics->SetPPI(D, E);
  // Renderers made from now on flatten their curves for the main display.
  if (MainDispMetrics) DIBTruePPI = MainDispMetrics->FTruePPI;

  // Comes after the metrics are updated, so InputDeviceTypeApplied already finds the new scales.
  SetInputDeviceType(InputDeviceType, 0);
  // Scratch surfaces were sized for the old scale.
  FreeScratchDIBs();
}

void ReadDisplaySettings() {
  SetInputDeviceType(ReadGeneralInteger(u"Input device type", 0), 1);
  SetFancyAnimations(ReadGeneralInteger(u"Fancy animations", 2));
  SetSmoothingFactor(ReadGeneralInteger(u"Smoothing factor", 128));
  SetMenuTransparency(ReadGeneralInteger(u"Menu transparency", 1) != 0);
  // The default of 0 is below 96, which makes SetDisplayPPIs choose the density itself.
  MainPPISetting = ReadGeneralInteger(u"Main PPI", 0);
  PopupsPPISetting = ReadGeneralInteger(u"Popups PPI", 0);
  ToolbarsPPISetting = ReadGeneralInteger(u"Toolbars PPI", 0);
  CursorsPPISetting = ReadGeneralInteger(u"Cursors PPI", 0);
  SetCursorsPPI(CursorsPPISetting);
  RoundedPPISetting = ReadGeneralInteger(u"Rounded PPI", 0);
  TruePPISetting = ReadGeneralInteger(u"True PPI", 0);
  // Must be read before the call below, since TDispMetrics::SetPPI picks its line factor from it.
  PPIFlags = ReadGeneralInteger(u"PPI flags", 1);
  SetDisplayPPIs(MainPPISetting, PopupsPPISetting, ToolbarsPPISetting, RoundedPPISetting, TruePPISetting);
}

namespace {

BOOL TakeFirstMonitor(HMONITOR Monitor, HDC, RECT*, LPARAM Data) {
  *reinterpret_cast<HMONITOR*>(Data) = Monitor;
  // FALSE ends the enumeration, so the first monitor reported is the one kept.
  return FALSE;
}

}  // namespace

void InitDispMetrics() {
  if (DefaultDispMetrics) return;
  DefaultDispMetrics = TDispMetrics::Create();
  MainDispMetrics = TDispMetrics::Create();
  PopupDispMetrics = TDispMetrics::Create();
  ToolbarDispMetrics = TDispMetrics::Create();
  RoundedDispMetrics = TDispMetrics::Create();

  // Stays 0 if the raw density cannot be had, and SetDisplayPPIs then uses the main PPI as the
  // true one. Otherwise both axes are averaged: 110 and 112 give 111.
  RawMonitorPPI = 0;
  if (GetDpiForMonitor) {
    HMONITOR first = nullptr;
    EnumDisplayMonitors(nullptr, nullptr, &TakeFirstMonitor, reinterpret_cast<LPARAM>(&first));
    UINT x = 0, y = 0;
    if (first && SUCCEEDED(GetDpiForMonitor(first, MDT_RAW_DPI, &x, &y)))
      RawMonitorPPI = std::clamp(static_cast<std::int32_t>((x + y) / 2), 96, 400);
  }

  // Where the system lacks this query the process counts as DPI-aware. The values set here are a
  // first fill that ReadDisplaySettings replaces.
  if (!IsProcessDPIAware || IsProcessDPIAware()) {
    const std::int32_t ppi = ScreenLogicalPPI();
    SetDisplayPPIs(ppi, ppi, ppi, ppi, ppi);
  }
  ReadDisplaySettings();
  // Fonts and cursors come last, once the metrics and the cursor settings are in place.
  EnsureFontPresets();
  BuildCursors();
}

void DoneDispMetrics() {
  // Nulling each pointer lets InitDispMetrics run again, as it tests DefaultDispMetrics, and makes
  // SetDisplayPPIs skip the freed objects.
  for (TDispMetrics** m :
       {&DefaultDispMetrics, &MainDispMetrics, &PopupDispMetrics, &ToolbarDispMetrics, &RoundedDispMetrics}) {
    if (*m) (*m)->Free();
    *m = nullptr;
  }
  DIBTruePPI = 96;
  ScalingNotice.clear();
}

bool QuickDispMetrics_Init() {
  // Calls are counted: the first one builds the metrics, and the matching last Fini frees them.
  if (g_initCount++ == 0) InitDispMetrics();
  return true;
}

void QuickDispMetrics_Fini() {
  // The test above 0 keeps a surplus call from driving the count negative, which would stop the
  // next Init from building anything.
  if (g_initCount > 0 && --g_initCount == 0) DoneDispMetrics();
}
