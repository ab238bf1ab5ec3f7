/*
 * Answers system parameter, system metric and display mode queries from an in-memory description
 * of one display, which the setters can change. All of it lives in one DisplayState, and its mutex
 * is held for each read or write. SystemParametersInfoW and RecordRedrawCall also log their calls
 * there, to be read back as copies. Changes of screen size or work area, and a full reset, call
 * NotifyMonitorsChanged once the lock is released, as the mutex is not recursive and the same
 * thread could not take it again.
 */
#include "win/sysparams.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "win/internal_windows.h"
#include "win/kernel.h"

namespace {

constexpr int kDefaultScreenWidth = 1920;
constexpr int kDefaultScreenHeight = 1080;
constexpr int kTaskBarHeight = 40;
constexpr DWORD kDefaultFrequency = 60;

// Simple GET actions and their defaults (the platform's out-of-the-box
// settings). The switches are BOOLs, the rest UINTs; both are 32 bits.
std::map<UINT, UINT> DefaultParameters() {
  return {
      {SPI_GETKEYBOARDSPEED, 31},   {SPI_GETKEYBOARDDELAY, 1},    {SPI_GETDRAGFULLWINDOWS, TRUE},
      {SPI_GETANIMATION, 1},        {SPI_GETMOUSEHOVERWIDTH, 4},  {SPI_GETMOUSEHOVERHEIGHT, 4},
      {SPI_GETMOUSEHOVERTIME, 400}, {SPI_GETWHEELSCROLLLINES, 3}, {SPI_GETMENUSHOWDELAY, 400},
      {SPI_GETWHEELSCROLLCHARS, 3}, {SPI_GETCURSORSHADOW, TRUE},  {SPI_GETCLIENTAREAANIMATION, TRUE},
  };
}

// System metrics at 96 pixels per inch with the platform's default theme.
std::map<int, int> DefaultMetrics() {
  return {
      {SM_CXVSCROLL, 17},     {SM_CYHSCROLL, 17},    {SM_CYCAPTION, 23},        {SM_CXBORDER, 1},
      {SM_CYBORDER, 1},       {SM_CXFIXEDFRAME, 3},  {SM_CYFIXEDFRAME, 3},      {SM_CYVTHUMB, 17},
      {SM_CXHTHUMB, 17},      {SM_CXICON, 32},       {SM_CYICON, 32},           {SM_CXCURSOR, 32},
      {SM_CYCURSOR, 32},      {SM_CYMENU, 20},       {SM_CYVSCROLL, 17},        {SM_CXHSCROLL, 17},
      {SM_MOUSEPRESENT, 1},   {SM_SWAPBUTTON, 0},    {SM_CXMIN, 136},           {SM_CYMIN, 39},
      {SM_CXSIZE, 36},        {SM_CYSIZE, 22},       {SM_CXFRAME, 4},           {SM_CYFRAME, 4},
      {SM_CXDOUBLECLK, 4},    {SM_CYDOUBLECLK, 4},   {SM_CXSMICON, 16},         {SM_CYSMICON, 16},
      {SM_CXDRAG, 4},         {SM_CYDRAG, 4},        {SM_MOUSEWHEELPRESENT, 1}, {SM_CMONITORS, 1},
      {SM_CXFOCUSBORDER, 1},  {SM_CYFOCUSBORDER, 1}, {SM_CXPADDEDBORDER, 4},    {SM_DIGITIZER, 0},
      {SM_MAXIMUMTOUCHES, 0}, {SM_REMOTESESSION, 0},
  };
}

// The state behind the queries. New fields need a matching line in ResetSystemParameters, which
// restores them one by one.
struct DisplayState {
  std::mutex Mutex;
  int Width = kDefaultScreenWidth;
  int Height = kDefaultScreenHeight;
  bool OwnWorkArea = false;
  RECT WorkArea{};
  DWORD Frequency = kDefaultFrequency;
  bool EnumFails = false;
  std::set<UINT> FailingActions;
  std::map<UINT, UINT> Parameters = DefaultParameters();
  std::map<int, int> Metrics = DefaultMetrics();
  std::vector<zt::platform::SystemParametersCall> Calls;
  std::vector<zt::platform::RedrawCall> Redraws;

  // The caller holds Mutex. Without an area of its own, the work area is the screen less a task
  // bar at the bottom: 1920 x 1080 gives 0, 0, 1920, 1040. A screen no taller than the bar keeps
  // its full height.
  RECT CurrentWorkArea() const {
    if (OwnWorkArea) return WorkArea;
    return RECT{0, 0, Width, Height > kTaskBarHeight ? Height - kTaskBarHeight : Height};
  }
};

DisplayState& State() {
  static DisplayState s;
  return s;
}

// The logs keep the newest calls only, so a long run does not grow them.
constexpr std::size_t kLogLimit = 1024;
template <typename T>
void Append(std::vector<T>& Log, const T& Item) {
  // A full log drops its oldest half in one go, so the erase does not run on each call: at 1024
  // entries 512 go, and the new one makes 513.
  if (Log.size() >= kLogLimit) Log.erase(Log.begin(), Log.begin() + kLogLimit / 2);
  Log.push_back(Item);
}

// Lets a query set the last error and return FALSE in one statement.
BOOL Fail(DWORD Error) {
  SetLastError(Error);
  return FALSE;
}

// Null stands for the primary display, the only one there is. The comparison is exact, including
// case.
bool IsDisplayName(LPCWSTR Name) {
  if (!Name) return true;
  static const char16_t kPrimary[] = u"\\\\.\\DISPLAY1";
  return std::u16string_view(Name) == kPrimary;
}

}  // namespace

BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni) {
  DisplayState& s = State();
  std::lock_guard lock(s.Mutex);
  // Logged before the checks, so refused calls appear in the log too.
  Append(s.Calls, zt::platform::SystemParametersCall{uiAction, uiParam, fWinIni});
  // A forced failure comes before the argument checks, so it gives ERROR_ACCESS_DENIED even when
  // pvParam is null.
  if (s.FailingActions.count(uiAction)) return Fail(ERROR_ACCESS_DENIED);
  if (!pvParam) return Fail(ERROR_INVALID_PARAMETER);
  switch (uiAction) {
    case SPI_GETWORKAREA: *static_cast<RECT*>(pvParam) = s.CurrentWorkArea(); return TRUE;
    case SPI_GETANIMATION:
    case SPI_SETANIMATION: {
      auto* info = static_cast<ANIMATIONINFO*>(pvParam);
      // Both the parameter and the structure's own cbSize must match before the structure is used.
      if (uiParam != sizeof(ANIMATIONINFO) || info->cbSize != sizeof(ANIMATIONINFO))
        return Fail(ERROR_INVALID_PARAMETER);
      if (uiAction == SPI_GETANIMATION)
        info->iMinAnimate = static_cast<int>(s.Parameters[SPI_GETANIMATION]);
      else
        s.Parameters[SPI_GETANIMATION] = info->iMinAnimate != 0 ? 1 : 0;
      return TRUE;
    }
    // Other actions are answered from Parameters as 32 bits, so pvParam must have room for four
    // bytes. An action without an entry fails, set actions included.
    default: {
      auto it = s.Parameters.find(uiAction);
      if (it == s.Parameters.end()) return Fail(ERROR_INVALID_PARAMETER);
      std::memcpy(pvParam, &it->second, sizeof(UINT));
      return TRUE;
    }
  }
}

int GetSystemMetrics(int nIndex) {
  DisplayState& s = State();
  std::lock_guard lock(s.Mutex);
  switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return s.Width;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return s.Height;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED: {
      RECT wa = s.CurrentWorkArea();
      int w = wa.right - wa.left;
      // A maximized window reaches past the work area by its frame and padding on both sides: by
      // default 1920 + 2 * (4 + 4) = 1936.
      return nIndex == SM_CXMAXIMIZED ? w + 2 * (s.Metrics[SM_CXFRAME] + s.Metrics[SM_CXPADDEDBORDER]) : w;
    }
    case SM_CYFULLSCREEN:
    case SM_CYMAXIMIZED: {
      RECT wa = s.CurrentWorkArea();
      int h = wa.bottom - wa.top;
      // The full-screen client height leaves out the caption: by default 1040 - 23 = 1017. The
      // maximized height below is 1040 + 16 = 1056.
      if (nIndex == SM_CYFULLSCREEN) return h - s.Metrics[SM_CYCAPTION];
      return h + 2 * (s.Metrics[SM_CYFRAME] + s.Metrics[SM_CXPADDEDBORDER]);
    }
    default: {
      auto it = s.Metrics.find(nIndex);
      // An unknown index gives 0 and leaves the last error alone.
      return it == s.Metrics.end() ? 0 : it->second;
    }
  }
}

BOOL EnumDisplaySettingsW(LPCWSTR lpszDeviceName, DWORD iModeNum, DEVMODEW* lpDevMode) {
  DisplayState& s = State();
  std::lock_guard lock(s.Mutex);
  if (s.EnumFails) return Fail(ERROR_INVALID_PARAMETER);
  if (!lpDevMode) return Fail(ERROR_INVALID_PARAMETER);
  if (!IsDisplayName(lpszDeviceName)) return Fail(ERROR_INVALID_PARAMETER);
  // There is a single mode, so mode 0 and the current and registry settings all give the same
  // record. Mode 1 fails, which ends a caller's loop over the modes.
  if (iModeNum != ENUM_CURRENT_SETTINGS && iModeNum != ENUM_REGISTRY_SETTINGS && iModeNum != 0)
    return Fail(ERROR_INVALID_PARAMETER);
  const std::size_t size = lpDevMode->dmSize;
  // The caller's dmSize must reach at least to the end of dmDisplayFrequency, so that every field
  // filled in below fits, and may not exceed the structure known here.
  if (size < offsetof(DEVMODEW, dmDisplayFrequency) + sizeof(DWORD) || size > sizeof(DEVMODEW))
    return Fail(ERROR_INVALID_PARAMETER);

  // Build the whole record, then copy what the caller's size covers.
  DEVMODEW m{};
  static const char16_t kName[] = u"\\\\.\\DISPLAY1";
  std::memcpy(m.dmDeviceName, kName, sizeof(kName));
  m.dmSpecVersion = 0x0401;
  // The copy at the end overwrites the caller's header as well, so its size and driver extra are
  // carried over unchanged.
  m.dmSize = lpDevMode->dmSize;
  m.dmDriverExtra = lpDevMode->dmDriverExtra;
  m.dmFields = DM_POSITION | DM_DISPLAYORIENTATION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS |
               DM_DISPLAYFREQUENCY;
  m.dmPosition = POINTL{0, 0};
  m.dmBitsPerPel = 32;
  m.dmPelsWidth = static_cast<DWORD>(s.Width);
  m.dmPelsHeight = static_cast<DWORD>(s.Height);
  m.dmDisplayFrequency = s.Frequency;
  std::memcpy(lpDevMode, &m, size);
  return TRUE;
}

namespace zt::platform::detail {

void RecordRedrawCall(HWND Wnd, const RECT* Rect, HRGN Rgn, UINT Flags) {
  // The rectangle is copied, since the pointer may not outlive the call. A null one is logged as
  // absent, with an empty RECT.
  zt::platform::RedrawCall call{Wnd, Rect != nullptr, Rect ? *Rect : RECT{}, Rgn, Flags};
  DisplayState& s = State();
  std::lock_guard lock(s.Mutex);
  Append(s.Redraws, call);
}

}  // namespace zt::platform::detail

namespace zt::platform {

void SetScreenSize(int Width, int Height) {
  {
    DisplayState& s = State();
    std::lock_guard lock(s.Mutex);
    // Zero or negative sizes become 1, so the screen is never empty.
    s.Width = Width > 0 ? Width : 1;
    s.Height = Height > 0 ? Height : 1;
  }
  detail::NotifyMonitorsChanged();
}

void SetWorkArea(const RECT& Area) {
  {
    DisplayState& s = State();
    std::lock_guard lock(s.Mutex);
    // From here on the work area no longer follows the screen size; only ResetSystemParameters
    // brings back the computed one.
    s.OwnWorkArea = true;
    s.WorkArea = Area;
  }
  detail::NotifyMonitorsChanged();
}

void SetDisplayFrequency(DWORD Hz) {
  DisplayState& s = State();
  std::lock_guard lock(s.Mutex);
  s.Frequency = Hz;
}

void SetEnumDisplaySettingsFails(bool Fails) {
  DisplayState& s = State();
  std::lock_guard lock(s.Mutex);
  s.EnumFails = Fails;
}

void SetSystemParametersFails(UINT Action, bool Fails) {
  DisplayState& s = State();
  std::lock_guard lock(s.Mutex);
  if (Fails)
    s.FailingActions.insert(Action);
  else
    s.FailingActions.erase(Action);
}

// Takes the GET action as its key, and can add an action that has no default. SPI_GETWORKAREA is
// not read from this map; use SetWorkArea for it.
void SetSystemParameter(UINT GetAction, UINT Value) {
  DisplayState& s = State();
  std::lock_guard lock(s.Mutex);
  s.Parameters[GetAction] = Value;
}

// Metrics that GetSystemMetrics works out from the screen or work area, such as SM_CXSCREEN,
// ignore a value set here. Frame, padding and caption values do feed into the maximized and
// full-screen sizes.
void SetSystemMetric(int Index, int Value) {
  DisplayState& s = State();
  std::lock_guard lock(s.Mutex);
  s.Metrics[Index] = Value;
}

// Restores the defaults and empties both logs under one lock, so other threads never see a
// half-reset state.
void ResetSystemParameters() {
  {
    DisplayState& s = State();
    std::lock_guard lock(s.Mutex);
    s.Width = kDefaultScreenWidth;
    s.Height = kDefaultScreenHeight;
    s.OwnWorkArea = false;
    s.WorkArea = RECT{};
    s.Frequency = kDefaultFrequency;
    s.EnumFails = false;
    s.FailingActions.clear();
    s.Parameters = DefaultParameters();
    s.Metrics = DefaultMetrics();
    s.Calls.clear();
    s.Redraws.clear();
  }
  detail::NotifyMonitorsChanged();
}

// Returns a copy, which later calls do not change. After a long run it holds only the newest
// entries.
std::vector<SystemParametersCall> SystemParametersCalls() {
  DisplayState& s = State();
  std::lock_guard lock(s.Mutex);
  return s.Calls;
}

std::vector<RedrawCall> RedrawCalls() {
  DisplayState& s = State();
  std::lock_guard lock(s.Mutex);
  return s.Redraws;
}

void ClearRedrawCalls() {
  DisplayState& s = State();
  std::lock_guard lock(s.Mutex);
  s.Redraws.clear();
}

}  // namespace zt::platform
