#include "graphics/anim_timer.h"

#include <cmath>
#include <cstdlib>

#include "graphics/gui_settings.h"
#include "graphics/quick_font.h"
#include "runtime/quick_timers.h"
#include "runtime/smoothing.h"

std::int32_t AnimFrameInterval = glyvane::kDefaultFrameIntervalMs;
float SmoothingCoefficient = 1.0f;

namespace {

glyvane::TAcquireSharedAnimTimer g_acquire = nullptr;
glyvane::ISharedAnimTimer* g_timer = nullptr;

glyvane::TAnimCallback ToCallback(const TAnimEvent& Event) {
  return glyvane::TAnimCallback{Event.Code(), Event.Data()};
}

void RecomputeSmoothingCoefficient() {
  if (SmoothingFactor <= 0) {
    SmoothingCoefficient = 1.0f;
    return;
  }
  SmoothingCoefficient =
      static_cast<float>(1.0 - std::exp(LnOnePercent * AnimFrameInterval / (SmoothingFactor * 1.07421875)));
}

}  // namespace

void SetAcquireSharedAnimTimer(glyvane::TAcquireSharedAnimTimer Proc) { g_acquire = Proc; }

glyvane::ISharedAnimTimer* AcquireAnimTimer() {
  if (g_timer) return g_timer;
  if (!g_acquire) {
    LoadGlyvaneDll();
    g_acquire = reinterpret_cast<glyvane::TAcquireSharedAnimTimer>(Glyvane.AcquireSharedAnimTimer);
  }
  // A library that could not be loaded leaves animations off instead of
  // calling through a missing entry point.
  if (!g_acquire) return nullptr;
  g_timer = g_acquire();
  // Frame interval and frame counts go together: the timer learns the
  // interval that was set before it existed.
  if (g_timer) g_timer->SetFrameInterval(AnimFrameInterval);
  return g_timer;
}

glyvane::ISharedAnimTimer* SharedAnimTimer() { return g_timer; }

bool AddAnimCallback(const TAnimEvent& Callback, bool RunNow) {
  glyvane::ISharedAnimTimer* timer = AcquireAnimTimer();
  const std::int32_t result = timer ? timer->AddCallback(ToCallback(Callback)) : glyvane::AnimNotRegistered;
  if (RunNow && result != glyvane::AnimAlreadyRegistered && Callback) Callback();
  return result != glyvane::AnimNotRegistered;
}

bool RemoveAnimCallback(const TAnimEvent& Callback) {
  return g_timer ? g_timer->RemoveCallback(ToCallback(Callback)) : false;
}

bool RemoveAnimCallbacksOf(const void* Object) { return g_timer ? g_timer->RemoveCallbacksOf(Object) : false; }

void SetAnimFrameInterval(std::int32_t Milliseconds) {
  // A zero period would divide the smoothing time by nothing and spin the timer.
  AnimFrameInterval = Milliseconds > 0 ? Milliseconds : 1;
  if (g_timer) g_timer->SetFrameInterval(AnimFrameInterval);
  RecomputeSmoothingCoefficient();
}

std::int32_t AnimFramesDue() { return g_timer ? g_timer->FramesDue() : 0; }

std::int32_t AnimElapsedMs() { return g_timer ? g_timer->ElapsedMs() : 0; }

double AnimDecayFactor(double TimeConstantMs) {
  if (!(TimeConstantMs > 0)) return 0.0;
  return std::exp(LnOnePercent * AnimElapsedMs() / TimeConstantMs);
}

void ReleaseAnimTimer() {
  if (g_timer) {
    g_timer->Shutdown();
    g_timer = nullptr;
  }
  // The library may be unloaded after this; bind again when next needed.
  g_acquire = nullptr;
}

bool AnimTimer_Init() {
  SetAnimFrameInterval(std::abs(GetAnimFrameInterval(0)));
  return true;
}

void AnimTimer_Fini() { ReleaseAnimTimer(); }
