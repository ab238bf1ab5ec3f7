#include "controls/volumeter.h"

#include <algorithm>
#include <cmath>

#include "runtime/gui_thread.h"
#include "vcl/typinfo.h"

TWAVVolumeter::TWAVVolumeter(TComponent* AOwner) : TQuickGraphicControl(AOwner) {
  ControlStyle().Include(csOpaque);
  SetOrientation(vmHorizontal);
}

void TWAVVolumeter::SetMax(std::int32_t Value) {
  ZT_ASSERT_GUI();
  FMax = Value;
  FPixelScale = static_cast<float>(FMaxPixels) / static_cast<float>(std::max(Value, 1));
}

void TWAVVolumeter::SetOrientation(TWAVVolumeterOrientation Value) {
  ZT_ASSERT_GUI();
  FOrientation = Value;
  FMaxPixels = Value == vmVertical ? Height() : Width();
  SetMax(FMax);
}

void TWAVVolumeter::SetStereo(bool Value) {
  ZT_ASSERT_GUI();
  FStereo = Value;
  Invalidate();
}

void TWAVVolumeter::SetOptions(TWAVVolumeterOptions Value) {
  ZT_ASSERT_GUI();
  FOptions = Value;
  Invalidate();
}

void TWAVVolumeter::SetBmpList(TDIBmpList* Value) {
  ZT_ASSERT_GUI();
  if (FBmpList) FBmpList->RemoveFreeNotification(this);
  FBmpList = Value;
  if (FBmpList) FBmpList->FreeNotification(this);
  Invalidate();
}

void TWAVVolumeter::Notification(TComponent* AComponent, TOperation Operation) {
  TQuickGraphicControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FBmpList) FBmpList = nullptr;
}

float TWAVVolumeter::LengthOf(float X) const {
  // A level that is not a number shows as empty, as one at or below 0.
  if (!(X > 0)) return 0;
  const float a = FPixelScale * X;
  if (FSnap < 2) return a;
  return static_cast<float>(FSnap) * std::nearbyint(a / static_cast<float>(FSnap));
}

void TWAVVolumeter::UpdateDisplay() {
  ZT_ASSERT_GUI();
  for (int c = 0; c < ChannelCount(); ++c) {
    const float len = LengthOf(Levels[c]);
    if (len != FShown[c] || std::isnan(FShown[c])) {
      FShown[c] = len;
      FChanged = true;
    }
    const float peak = LengthOf(Peaks[c]);
    if (peak != FShownPeaks[c]) {
      FShownPeaks[c] = peak;
      FChanged = true;
    }
  }
  if (!FChanged) return;
  FChanged = false;
  Invalidate();
}

void TWAVVolumeter::ResetLevels() {
  ZT_ASSERT_GUI();
  for (int c = 0; c < 2; ++c) {
    Levels[c] = Peaks[c] = 0;
    FShown[c] = FShownPeaks[c] = 0;
    HoldCounts[c] = ClipCounts[c] = 0;
  }
  FChanged = true;
}

void TWAVVolumeter::Paint() {
  if (OnPaint) OnPaint(this);
  if (!FBmpList || !FBmpList->Glyph || FBmpList->Glyph->GetEmpty()) return;
  if (TQuickControlCanvasEx* c = QuickCanvasOf(this); c && c->DIB) PaintStrip(c->DIB);
}

// The picture is the strip's first item, or its second while a channel
// clips. It holds the bar lit and unlit side by side across the bar: the lit
// bar in the upper half and the unlit one in the lower half for a horizontal
// meter (every channel uses the same picture), the lit bar in the left half
// and the unlit one in the right half for a vertical meter, where with
// wvFullImage each channel takes its own half of the picture's width (each
// half lit | unlit). Channels lie top to bottom when horizontal, left to
// right when vertical. The lit part runs up to the shown length, its last
// partial pixel at the length's fraction; the peak is two pixels of the lit
// part at 192 / 256.
void TWAVVolumeter::PaintStrip(TDIB* D) {
  TDIBmp* strip = FBmpList->Glyph;
  const bool vertical = FOrientation == vmVertical;
  const int n = ChannelCount();
  const int along = vertical ? Height() : Width();
  const int across = (vertical ? Width() : Height()) / n;
  for (int c = 0; c < n; ++c) {
    RECT picture{};
    strip->GetItemRect(picture, ClipCounts[c] > 0 && strip->GetItemCount() > 1 ? 1 : 0);
    int litAt, unlitAt;  // where the two bars start across the picture
    if (!vertical) {
      litAt = picture.top;
      unlitAt = picture.top + strip->Height / 2;
    } else {
      const int half = (picture.right - picture.left) / 2;
      const int base = FOptions.Contains(wvFullImage) ? picture.left + half * c : picture.left;
      const int width = FOptions.Contains(wvFullImage) ? half : picture.right - picture.left;
      litAt = base;
      unlitAt = base + width / 2;
    }
    auto blit = [&](int At, int From, int To, int Alpha) {
      if (To <= From) return;
      RECT s, dest;
      if (vertical) {
        s = RECT{At, picture.top + along - To, At + across, picture.top + along - From};
        dest = RECT{across * c, along - To, across * (c + 1), along - From};
      } else {
        s = RECT{picture.left + From, At, picture.left + To, At + across};
        dest = RECT{From, across * c, To, across * (c + 1)};
      }
      if (Alpha >= 256) {
        strip->DrawTo(D, dest.left, dest.top, s);
        return;
      }
      TDIB* t = GetScratchDIB(s.right - s.left, s.bottom - s.top, true);
      strip->CopyRectTo(t, 0, 0, s);
      t->DrawAlphaTo(D, dest.left, dest.top, RECT{0, 0, s.right - s.left, s.bottom - s.top}, Alpha);
      ReleaseScratchDIB(t);
    };
    const float len = std::clamp(FShown[c], 0.0f, static_cast<float>(along));
    const int whole = static_cast<int>(len);
    blit(litAt, 0, whole, 256);
    blit(unlitAt, whole, along, 256);
    const int frac = static_cast<int>((len - static_cast<float>(whole)) * 256);
    if (frac > 0 && whole < along) blit(litAt, whole, whole + 1, frac);
    if (FShownPeaks[c] > 0) {
      const int p = std::clamp(static_cast<int>(FShownPeaks[c]), 0, std::max(along - 2, 0));
      blit(litAt, p, p + 2, 192);
    }
  }
}

void TWAVVolumeter::WndProc(TMessage& Message) {
  TQuickGraphicControl::WndProc(Message);
  if (Message.Msg == WM_WINDOWPOSCHANGED) SetOrientation(FOrientation);
}

void TWAVVolumeter::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  if (M != D && D != 0 && FBmpList && FBmpList->Glyph)
    FBmpList->SetPPI(MulDiv(std::max(FBmpList->Glyph->PPI, 96), M, D), 0);
  TQuickGraphicControl::ChangeScale(M, D);
}

bool WAVVolumeters_Init() {
  ZT_ASSERT_GUI();
  RegisterEnum<TWAVVolumeterOption>("TWAVVolumeterOption", {{"wvFullImage", wvFullImage}});
  RegisterEnum<TWAVVolumeterOrientation>("TWAVVolumeterOrientation",
                                         {{"vmHorizontal", vmHorizontal}, {"vmVertical", vmVertical}});
  RegisterClassInfo<TWAVVolumeter, TQuickGraphicControl>("TWAVVolumeter")
      .Property<&TWAVVolumeter::OnPaint>("OnPaint")
      .Property<&TWAVVolumeter::SetMax>("Max")
      .Property<&TWAVVolumeter::SetDecaySpeed>("DecaySpeed")
      .Property<&TWAVVolumeter::SetHoldDuration>("HoldDuration")
      .Property<&TWAVVolumeter::SetClipDuration>("ClipDuration")
      .Property<&TWAVVolumeter::SetBmpList>("BmpList")
      .Property<&TWAVVolumeter::SetOptions>("Options")
      .Property<&TWAVVolumeter::SetOrientation>("Orientation")
      .Property<&TWAVVolumeter::SetStereo>("Stereo")
      .Property<&TWAVVolumeter::SetSnap>("Snap");
  return true;
}
