// Timer components whose events run on the GUI thread but whose clock is a
// timer-queue timer: the timer thread only posts a private message to one
// hidden message-only window, and that window's procedure fires OnTimer. A
// busy GUI therefore never piles up ticks unless asked to: with NoOverflow,
// ticks that fall due while one is still waiting are counted and delivered
// as one (MissedTicks tells how many). A component can also ask for a finer
// system timer resolution, and in video mode align its ticks to the display's
// composition clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "vcl/classes.h"
#include "win/types.h"

// The tick message posted to the timer window: wParam the component, lParam
// the number of ticks coalesced into this one.
constexpr UINT WM_QUICKTIMERTICK = 0x8FFC;

enum TQuickTimerMode : std::uint8_t { QT_Normal = 0, QT_Video = 1 };

class TQuickBaseTimer : public TComponent {
 public:
  VCL_CREATE(TQuickBaseTimer)
  // [gui] A stopped timer.
  explicit TQuickBaseTimer(TComponent* AOwner);
  ~TQuickBaseTimer() override;

  // [gui] During OnTimer: the ticks coalesced into the one being delivered; 0 otherwise.
  int MissedTicks() const { return FMissedTicks; }

 protected:
  // [gui]
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  void SetOnTimer(const TNotifyEvent& Value) { FOnTimer = Value; }

  // Runs on the timer thread: posts one tick message, or counts the tick
  // while an earlier one is still waiting (NoOverflow).
  static void PlainTick(void* Timer, BOOLEAN Fired);
  static void CoalescingTick(void* Timer, BOOLEAN Fired);

  TNotifyEvent FOnTimer;
  std::int32_t FInterval = 100;
  std::int32_t FThreadCount = 0;          // timer thread only (reset while no callback runs)
  std::atomic<std::int32_t> FPending{0};  // a tick message is posted and not yet handled
  HWND FWindow = nullptr;
  std::int32_t FMissedTicks = 0;

 private:
  friend LRESULT QuickTimerWindowProc(HWND, UINT, WPARAM, LPARAM);
};

class TQuickCustomTimer : public TQuickBaseTimer {
 public:
  VCL_CREATE(TQuickCustomTimer)
  // [gui]
  explicit TQuickCustomTimer(TComponent* AOwner);
  ~TQuickCustomTimer() override;
  void BeforeDestruction() override;

  // [gui] Starts the timer-queue timer (stopping it first); true when it was
  // created, and always true while the component is being designed.
  virtual bool Start();
  // [gui] Stops the timer, waits for a running tick and removes this
  // component's waiting tick messages, so that no tick arrives afterwards.
  virtual void Stop();

  // [gui] Tick period in ms; changing it restarts a running timer.
  int Interval() const { return FInterval; }
  void SetInterval(int Value);
  // [gui] Wanted system timer resolution in ms; -1 for none.
  int Resolution() const { return FResolution; }
  void SetResolution(int Value);
  // [gui] Coalesce ticks while one is waiting (takes effect at the next start).
  bool NoOverflow() const { return FNoOverflow; }
  void SetNoOverflow(bool Value) { FNoOverflow = Value; }
  // [gui] QT_Video aligns the ticks to the composition clock (from the next start).
  TQuickTimerMode Mode() const { return FMode; }
  void SetMode(TQuickTimerMode Value) { FMode = Value; }

 protected:
  // [gui]
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);

  static void VideoTick(void* Timer, BOOLEAN Fired);

  HANDLE FTimer = nullptr;
  TQuickTimerMode FMode = QT_Normal;
  std::int32_t FResolution = -1;
  std::int32_t FActivePeriod = -1;
  std::int64_t FIntervalTicks = 0;
  bool FEnabled = false;
  bool FNoOverflow = false;
};

// The timer component as forms use it: OnTimer and Enabled are public.
class TQuickTimer : public TQuickCustomTimer {
 public:
  VCL_CREATE(TQuickTimer)
  // [gui]
  explicit TQuickTimer(TComponent* AOwner) : TQuickCustomTimer(AOwner) {}

  using TQuickBaseTimer::OnTimer;
  using TQuickBaseTimer::SetOnTimer;
  using TQuickCustomTimer::Enabled;
  using TQuickCustomTimer::SetEnabled;
};

// [any] The period in ms of N + 1 display frames: positive when measured from
// the desktop composition clock, negative when estimated from the display
// mode or a 60 Hz guess (its absolute value is the period).
int GetAnimFrameInterval(int N);

// [gui] The timer window, created on the first start of any timer (null until then).
HWND QuickTimerWindow();

bool QuickTimers_Init();
void QuickTimers_Fini();
