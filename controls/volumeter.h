// The level meter (module WAVVolumeter): a small windowless control holding
// one or two channel levels that its owner sets. It turns them into pixel
// lengths with an optional snap, repaints only when a shown length changes,
// and leaves the drawing to an OnPaint handler or to a glyph strip. The
// control does no decay itself: its owner lowers the levels (the plug-in,
// on the animation timer) and calls UpdateDisplay.
//
// Threads: GUI thread only ([gui]); the owner hands levels over from other
// threads through its own records.
#pragma once

#include <cstdint>

#include "graphics/dibmp.h"
#include "gui/quick_controls.h"

enum TWAVVolumeterOption : std::uint8_t { wvFullImage };
using TWAVVolumeterOptions = TEnumSet<TWAVVolumeterOption, std::uint8_t>;
enum TWAVVolumeterOrientation : std::uint8_t { vmHorizontal, vmVertical };
// 0..255: lengths are multiples of Snap when it is 2 or more.
using TSnap = std::uint8_t;

class TWAVVolumeter : public TQuickGraphicControl {
 public:
  VCL_CREATE(TWAVVolumeter)
  // [gui] Opaque, horizontal, stereo, Snap 3, Max 32767, DecaySpeed 3276.
  explicit TWAVVolumeter(TComponent* AOwner);

  // Called at the start of every paint.
  TNotifyEvent OnPaint;

  // ---- Properties
  // [gui] The level that fills the meter; PixelScale := MaxPixels /
  // max(Max, 1).
  std::int32_t Max() const { return FMax; }
  void SetMax(std::int32_t Value);
  // [gui] MaxPixels := the height (vertical) or the width, then SetMax(Max).
  TWAVVolumeterOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TWAVVolumeterOrientation Value);
  std::int32_t MaxPixels() const { return FMaxPixels; }
  float PixelScale() const { return FPixelScale; }
  // [gui] Two channels when true, one otherwise.
  bool Stereo() const { return FStereo; }
  void SetStereo(bool Value);
  int ChannelCount() const { return FStereo ? 2 : 1; }
  TSnap Snap() const { return FSnap; }
  void SetSnap(TSnap Value) { FSnap = Value; }
  TWAVVolumeterOptions Options() const { return FOptions; }
  void SetOptions(TWAVVolumeterOptions Value);
  // [gui] The optional glyph strip (not owned); none in this system.
  TDIBmpList* BmpList() const { return FBmpList; }
  void SetBmpList(TDIBmpList* Value);
  // [gui] Stored for the owner; the control does not use them.
  std::int32_t DecaySpeed = 3276;
  std::int32_t HoldDuration = 0;
  std::int32_t ClipDuration = 0;
  void SetDecaySpeed(std::int32_t V) { DecaySpeed = V; }
  void SetHoldDuration(std::int32_t V) { HoldDuration = V; }
  void SetClipDuration(std::int32_t V) { ClipDuration = V; }

  // ---- Levels, set by the owner; the shown lengths follow in UpdateDisplay
  float Levels[2] = {0, 0};
  float Peaks[2] = {0, 0};
  std::int32_t HoldCounts[2] = {0, 0};
  std::int32_t ClipCounts[2] = {0, 0};
  // [gui] The displayed length and peak position of each channel, in pixels.
  float Shown(int Channel) const { return FShown[Channel]; }
  float ShownPeak(int Channel) const { return FShownPeaks[Channel]; }

  // [gui] The length of level X: 0 for X at or below 0 (or not a number);
  // else PixelScale x X, snapped to a multiple of Snap (ties to even) when
  // Snap is 2 or more.
  float LengthOf(float X) const;
  // [gui] Each channel's shown length (and peak) from its level; one
  // invalidation when any changed since the last.
  void UpdateDisplay();
  // [gui] Every level, peak, shown length and count := 0; the next
  // UpdateDisplay repaints.
  void ResetLevels();

  // [gui] OnPaint, then the glyph-strip painter when there is a strip.
  void Paint() override;
  // [gui] MaxPixels follows a new size.
  void WndProc(TMessage& Message) override;
  // [gui] A strip is rendered again for the new density, then the base's
  // scaling.
  void ChangeScale(int M, int D) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void PaintStrip(TDIB* D);

  std::int32_t FMax = 32767;
  std::int32_t FMaxPixels = 0;
  float FPixelScale = 0;
  TDIBmpList* FBmpList = nullptr;
  TWAVVolumeterOptions FOptions;
  TWAVVolumeterOrientation FOrientation = vmHorizontal;
  bool FStereo = true;
  bool FChanged = false;
  TSnap FSnap = 3;
  float FShown[2] = {0, 0};
  float FShownPeaks[2] = {0, 0};
};

// [gui] Module step: registers the meter's class and published
// properties with the property registry.
bool WAVVolumeters_Init();
