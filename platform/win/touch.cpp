// Touch input handles, touch hit testing and gesture configuration.
#include "win/touch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/messages.h"

namespace zt::platform {
namespace {

// One mutex guards every member, so each function here takes it once and works on the maps
// directly. Entries keyed by window stay until ResetTouchState clears them; entries keyed by
// handle go when the handle is closed.
struct TouchState {
  std::mutex Mutex;
  // Both handle kinds draw from this counter, so a touch handle and a gesture handle never share a
  // value.
  std::uintptr_t NextHandle = 0x7000;
  std::map<HTOUCHINPUT, std::vector<TOUCHINPUT>> Inputs;
  std::map<HGESTUREINFO, GESTUREINFO> Gestures;
  std::map<HWND, ULONG> HitTesting;
  std::vector<TouchHitTestingCall> HitTestingCalls;
  std::map<HWND, std::vector<GESTURECONFIG>> GestureConfigs;
};
// The state is allocated once and deliberately never deleted, so no static destructor can pull it
// away from a thread that still calls in during exit.
TouchState& S() {
  static auto* s = new TouchState;
  return *s;
}

// The caller must hold the mutex. The counter advances before it is returned, so the first handle
// is 0x7004, the next 0x7008.
template <typename H>
H NextHandleLocked(TouchState& s) {
  s.NextHandle += 4;
  return reinterpret_cast<H>(s.NextHandle);
}

}  // namespace

TOUCH_HIT_TESTING_PROXIMITY_EVALUATION UnpackTouchHitTestingProximityEvaluation(LRESULT Packed) {
  const auto bits = static_cast<std::uint64_t>(Packed);
  TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e{};
  // The cast to SHORT brings the sign back: x = -5 travels as 0xFFFB and is read as -5 again,
  // which matters for screens left of or above the primary one.
  e.adjustedPoint.x = static_cast<SHORT>(bits & 0xFFFF);
  e.adjustedPoint.y = static_cast<SHORT>((bits >> 16) & 0xFFFF);
  e.score = static_cast<UINT16>((bits >> 32) & 0xFFFF);
  return e;
}

ULONG TouchHitTestingOf(HWND Wnd) {
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  auto it = s.HitTesting.find(Wnd);
  return it == s.HitTesting.end() ? TOUCH_HIT_TESTING_DEFAULT : it->second;
}

std::vector<TouchHitTestingCall> TouchHitTestingCalls() {
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  return s.HitTestingCalls;
}

std::vector<GESTURECONFIG> GestureConfigOf(HWND Wnd) {
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  auto it = s.GestureConfigs.find(Wnd);
  return it == s.GestureConfigs.end() ? std::vector<GESTURECONFIG>{} : it->second;
}

int OpenTouchInputHandles() {
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  return static_cast<int>(s.Inputs.size());
}

int OpenGestureInfoHandles() {
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  return static_cast<int>(s.Gestures.size());
}

// NextHandle keeps its value, so a handle from before the reset is reported as invalid instead of
// matching a newer one.
void ResetTouchState() {
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  s.Inputs.clear();
  s.Gestures.clear();
  s.HitTesting.clear();
  s.HitTestingCalls.clear();
  s.GestureConfigs.clear();
}

namespace detail {

HTOUCHINPUT NewTouchInputHandle(const std::vector<TOUCHINPUT>& Inputs) {
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  auto h = NextHandleLocked<HTOUCHINPUT>(s);
  s.Inputs[h] = Inputs;
  return h;
}

HGESTUREINFO NewGestureInfoHandle(const GESTUREINFO& Info) {
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  auto h = NextHandleLocked<HGESTUREINFO>(s);
  s.Gestures[h] = Info;
  return h;
}

// An entry for id 0 and one for the exact id both count, and either can block. With id 0 blocking
// and GID_PAN present with dwBlock 0, GID_PAN is still blocked.
bool IsGestureBlocked(HWND Wnd, DWORD Id) {
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  auto it = s.GestureConfigs.find(Wnd);
  if (it == s.GestureConfigs.end()) return false;
  for (const GESTURECONFIG& c : it->second)
    if ((c.dwID == 0 || c.dwID == Id) && (c.dwBlock & GC_ALLGESTURES)) return true;
  return false;
}

BOOL GetTouchInputInfoImpl(HTOUCHINPUT hTouchInput, UINT cInputs, TOUCHINPUT* pInputs, int cbSize) {
  if (!pInputs || cbSize != static_cast<int>(sizeof(TOUCHINPUT)) || cInputs == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  auto it = s.Inputs.find(hTouchInput);
  if (it == s.Inputs.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A handle with 2 inputs asked for 5 fills two elements and leaves the other three untouched;
  // the count is not returned, so the caller relies on the one in WM_TOUCH.
  const std::size_t n = std::min<std::size_t>(cInputs, it->second.size());
  std::copy_n(it->second.begin(), n, pInputs);
  return TRUE;
}

BOOL CloseTouchInputHandleImpl(HTOUCHINPUT hTouchInput) {
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  if (s.Inputs.erase(hTouchInput) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL RegisterTouchHitTestingWindowImpl(HWND hwnd, ULONG value) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (value > TOUCH_HIT_TESTING_NONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  // The map keeps just the latest value of a window, while the call list also keeps repeats.
  // Rejected calls have returned above and appear in neither.
  s.HitTesting[hwnd] = value;
  s.HitTestingCalls.push_back(TouchHitTestingCall{hwnd, value});
  return TRUE;
}

}  // namespace detail
}  // namespace zt::platform

using namespace zt::platform;

BOOL EvaluateProximityToRect(const RECT* controlBoundingBox, const TOUCH_HIT_TESTING_INPUT* pHitTestingInput,
                             TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* pProximityEval) {
  if (!controlBoundingBox || !pHitTestingInput || !pProximityEval) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECT& r = *controlBoundingBox;
  const POINT p = pHitTestingInput->point;
  // Set first because the inside and the miss results both keep the contact's point; the near case
  // alone overwrites it below.
  pProximityEval->adjustedPoint = p;
  if (PtInRect(&r, p)) {
    pProximityEval->score = TOUCH_HIT_TESTING_PROXIMITY_CLOSEST;
    return TRUE;
  }
  RECT meet{};
  // The empty check also protects the clamp below: with right <= left its upper bound would lie
  // under its lower one, which std::clamp does not allow.
  if (IsRectEmpty(&r) || !IntersectRect(&meet, &r, &pHitTestingInput->boundingBox)) {
    pProximityEval->score = TOUCH_HIT_TESTING_PROXIMITY_FARTHEST;
    return TRUE;
  }
  // The nearest point inside the rectangle, and the distance to it.
  const POINT nearest{std::clamp<LONG>(p.x, r.left, r.right - 1), std::clamp<LONG>(p.y, r.top, r.bottom - 1)};
  // One operand is widened before subtracting, so far apart coordinates cannot overflow LONG.
  const double dx = static_cast<double>(nearest.x) - p.x, dy = static_cast<double>(nearest.y) - p.y;
  // For a rectangle 10..20 on both axes and a point (23, 24), nearest is (19, 19), the distance is
  // the root of 41, about 6.4, and the score 7.
  const double d = std::ceil(std::sqrt(dx * dx + dy * dy));
  // The limits keep a near contact apart from the two fixed scores: never 0 (inside), never 4095
  // (missed).
  pProximityEval->score =
      static_cast<UINT16>(std::clamp(d, 1.0, static_cast<double>(TOUCH_HIT_TESTING_PROXIMITY_FARTHEST - 1)));
  pProximityEval->adjustedPoint = nearest;
  return TRUE;
}

LRESULT PackTouchHitTestingProximityEvaluation(const TOUCH_HIT_TESTING_INPUT* pHitTestingInput,
                                               const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* pProximityEval) {
  if (!pHitTestingInput || !pProximityEval) return 0;
  // Going through WORD drops the sign extension. Without it x = -1 would set all 64 bits and wipe
  // out y and the score. Point (10, 20) with score 7 packs to 0x70014000A.
  const std::uint64_t x = static_cast<WORD>(pProximityEval->adjustedPoint.x);
  const std::uint64_t y = static_cast<WORD>(pProximityEval->adjustedPoint.y);
  const std::uint64_t score = pProximityEval->score;
  return static_cast<LRESULT>(x | (y << 16) | (score << 32));
}

// Entries are merged into the window's list: ids not named in this call keep their earlier
// configuration. The reserved argument is ignored.
BOOL SetGestureConfig(HWND hwnd, DWORD, UINT cIDs, GESTURECONFIG* pGestureConfig, UINT cbSize) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (cIDs == 0 || !pGestureConfig || cbSize != sizeof(GESTURECONFIG)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  auto& list = s.GestureConfigs[hwnd];
  for (UINT i = 0; i < cIDs; ++i) {
    const GESTURECONFIG& c = pGestureConfig[i];
    // The list is searched again for each entry, so it holds one entry per id; if an id occurs
    // twice in a call, the later one wins.
    auto it = std::find_if(list.begin(), list.end(), [&](const GESTURECONFIG& e) { return e.dwID == c.dwID; });
    if (it != list.end())
      *it = c;
    else
      list.push_back(c);
  }
  return TRUE;
}

BOOL GetGestureInfo(HGESTUREINFO hGestureInfo, GESTUREINFO* pGestureInfo) {
  if (!pGestureInfo || pGestureInfo->cbSize != sizeof(GESTUREINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  auto it = s.Gestures.find(hGestureInfo);
  if (it == s.Gestures.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *pGestureInfo = it->second;
  // The copy above also overwrote cbSize with whatever the creator of the handle stored, so the
  // checked size is put back.
  pGestureInfo->cbSize = sizeof(GESTUREINFO);
  return TRUE;
}

BOOL CloseGestureInfoHandle(HGESTUREINFO hGestureInfo) {
  TouchState& s = S();
  std::lock_guard lock(s.Mutex);
  if (s.Gestures.erase(hGestureInfo) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
