// Knob set-ups shared by the knob tests and the sheet: the editor's volume
// knob and one knob per style of each layer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controls/vector_wheel.h"

namespace zt::test {

// Builds knobs for the tests and the sheet from named set-up functions. Each list function returns
// one entry per style of a layer, and MakeKnob creates a wheel, gives it a size and a range, runs
// the entry's Apply on it and then calls Loaded. Apply therefore works on a wheel that is not
// loaded yet and may override what MakeKnob set before it. The entries hold no wheel, so one entry
// can make many knobs.
struct TKnobStyle {
  std::string Name;
  std::function<void(TVectorWheel&)> Apply;
};

// The editor's volume knob as its form defines it.
inline void ApplyVolumeKnob(TVectorWheel& K) {
  K.SetOptions(TWheelOptions{wwSmoothing});
  K.SetMoveSpeed(16);
  K.SetSlowMotionDiv(4);
  // Raised before the values below, since 128 lies outside the 0..100 that MakeKnob sets.
  K.SetMax(160);
  K.SetDefaultValue(128);
  K.SetValue(128);
  K.SetHotSideX(7);
  K.SetHotSideY(7);
  K.SetRailColor(0x4D483F);
  K.SetRailRingColor(clNone);
  K.SetStartAngle(4.263589859008789f);
  K.SetEndAngle(5.161188125610352f);
  K.SetPointerStyle(VWP_LongLine);
  K.SetFillColor(0xEBEBEB);
  K.SetFillPressedColor(0xA7A7A7);
  // As 32 bits this is 0xFF4D483F, so its low 24 bits equal the rail and cap colours.
  K.SetGearColor(-11712449);
  K.SetCapColor(0x4D483F);
  K.SetGearSize(0.9f);
  K.SetCapSize(1.0f);
  K.SetGearShadowSize(0.1f);
  K.SetCapShadowSize(0.2f);
  K.SetDentSize(0.1f);
}
inline TKnobStyle VolumeKnobStyle() { return {"VolWheel", &ApplyVolumeKnob}; }

// A knob of Size x Size drawing with Metrics, range 0..100, the style
// applied, then loaded (the ruler is built).
inline TVectorWheel* MakeKnob(const TKnobStyle& Style, int Size, TDispMetrics* Metrics) {
  // Created without an owner, so the caller has to Free the knob.
  TVectorWheel* k = TVectorWheel::Create(nullptr);
  SetDispMetrics(k, Metrics);
  k->SetBounds(0, 0, Size, Size);
  // Set before Apply so that a style can choose another range, as the volume knob does with 160.
  k->SetMax(100);
  Style.Apply(*k);
  k->Loaded();
  return k;
}

inline std::vector<TKnobStyle> PointerStyles() {
  std::vector<TKnobStyle> out;
  // The styles are numbered from 0, so the index casts straight to the enum. The lambda captures
  // it by value because Apply runs after this loop has ended.
  for (int p = 0; p < VectorWheelPointerStyleCount; ++p)
    out.push_back({"pointer " + std::to_string(p),
                   [p](TVectorWheel& K) { K.SetPointerStyle(static_cast<TVectorWheelPointerStyle>(p)); }});
  return out;
}

inline std::vector<TKnobStyle> PointerStylesOnGear() {
  std::vector<TKnobStyle> out;
  for (int p = 0; p < VectorWheelPointerStyleCount; ++p)
    out.push_back({"pointer on gear " + std::to_string(p), [p](TVectorWheel& K) {
                     K.SetRailStyle(VWR_RulerOut);
                     K.SetGearStyle(VWG_Smooth);
                     // A cap below full size leaves the gear visible around it.
                     K.SetCapSize(0.8f);
                     K.SetPointerStyle(static_cast<TVectorWheelPointerStyle>(p));
                   }});
  return out;
}

inline std::vector<TKnobStyle> RailStyles() {
  std::vector<TKnobStyle> out;
  // The bound is a named style and is included, so a style numbered after it would need a new
  // bound here, unlike the loops that run up to a count.
  for (int r = 0; r <= VWR_RulerInVedud; ++r)
    out.push_back({"rail " + std::to_string(r), [r](TVectorWheel& K) {
                     K.SetRailStyle(static_cast<TVectorWheelRailStyle>(r));
                     K.SetVectorOptions(TVectorWheelOptions{vwFillRuler});
                     if (r == VWR_RulerInVedud) {
                       K.SetCapStyle(VWC_BevelledVedud);
                       // Reads the colour from the knob when the style is applied, so the ring
                       // matches the cap that this knob has at that moment.
                       K.SetRailRingColor(K.CapColor());
                     }
                   }});
  return out;
}

inline std::vector<TKnobStyle> GearStyles() {
  std::vector<TKnobStyle> out;
  // Ends at a named style, included, as in RailStyles.
  for (int g = 0; g <= VWG_Dented; ++g)
    out.push_back({"gear " + std::to_string(g), [g](TVectorWheel& K) {
                     K.SetRailStyle(VWR_RulerOut);
                     K.SetGearStyle(static_cast<TVectorWheelGearStyle>(g));
                     K.SetDentSize(0.2f);
                     K.SetCapSize(0.75f);
                     K.SetPointerStyle(VWP_Dot);
                     // The sheet's highlighted row presses these knobs, which is what brings the
                     // effect out.
                     K.SetFXWhen(FX_OnPress);
                   }});
  return out;
}

inline std::vector<TKnobStyle> TextureStyles() {
  std::vector<TKnobStyle> out;
  for (int t = 0; t <= VWGT_BevelledGlossy; ++t)
    out.push_back({"texture " + std::to_string(t), [t](TVectorWheel& K) {
                     K.SetRailStyle(VWR_None);
                     // Gear style, colour and sizes are the same for every entry, so two knobs
                     // differ by their texture alone.
                     K.SetGearStyle(VWG_Cog);
                     K.SetGearColor(0x806040);
                     K.SetGearTexture(static_cast<TVectorWheelGearTexture>(t));
                     K.SetDentSize(0.3f);
                     K.SetCapSize(0.75f);
                   }});
  return out;
}

inline std::vector<TKnobStyle> CapStyles() {
  std::vector<TKnobStyle> out;
  for (int c = 0; c < VectorWheelCapStyleCount; ++c)
    out.push_back({"cap " + std::to_string(c), [c](TVectorWheel& K) {
                     K.SetRailStyle(VWR_None);
                     K.SetGearStyle(VWG_Dented);
                     K.SetDentSize(0.15f);
                     K.SetCapSize(0.85f);
                     K.SetCapStyle(static_cast<TVectorWheelCapStyle>(c));
                     K.SetCapColor(0x6A625A);
                     // Puts the pointer on the cap, so each cap style is seen together with a
                     // pointer.
                     K.SetVectorOptions(TVectorWheelOptions{vwPointerOnCap});
                     K.SetPointerStyle(VWP_ShortLine);
                   }});
  return out;
}

inline std::vector<TKnobStyle> PauseStyles() {
  std::vector<TKnobStyle> out;
  // The styles are listed one by one, and the number in the name is the enum value, not the place
  // in this list.
  for (int p : {VWPS_Dot, VWPS_Arc, VWPS_Arrow, VWPS_Ruler})
    out.push_back({"pause " + std::to_string(p), [p](TVectorWheel& K) {
                     // Adds to the options the knob already has, where ApplyVolumeKnob replaces
                     // the whole set.
                     K.SetOptions(K.Options() + wwRulerPauses);
                     // The steps have to be in place before MakeKnob calls Loaded, which builds
                     // the ruler from them.
                     K.SetRulerSteps(0, 4);
                     K.SetRulerSteps(1, 2);
                     K.SetRailStyle(VWR_RulerIn);
                     K.SetPauseStepStyle(static_cast<TVectorWheelPauseStepStyle>(p));
                   }});
  return out;
}

}  // namespace zt::test
