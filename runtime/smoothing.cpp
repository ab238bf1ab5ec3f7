#include "runtime/smoothing.h"

#include <cmath>

#include "runtime/helpers.h"

// Written out as std::log(0.01) gives it, so that it holds before the module
// has started; DSP_Smoothing_Init computes it again.
double LnOnePercent = -0x1.26bb1bbb55515p+2;

namespace {

bool Finite(const TSmoothingFilter& F) {
  return std::isfinite(F.C0) && std::isfinite(F.C1) && std::isfinite(F.C2) && std::isfinite(F.C3) &&
         std::isfinite(F.C4) && std::isfinite(F.C5);
}

// Three parallel poles F, F s and F s^2, weighted so that the sum settles at
// the target. The weights come from the second difference of 1/ln(pole), so
// they grow without bound as s nears 1 and are undefined for s <= 0; those
// spreads take the limit filters instead:
// - s = 1 (or close enough that the weights lose their precision): three
//   coincident poles, which is the cascade of three equal poles at F;
// - s <= 0 (and spreads so small that the outer poles vanish): a single pole
//   at F with unit gain.
void SetupParallel(TSmoothingFilter& Filter, double T, double s) {
  const double F = 1.0 - 4.8 / std::fmax(T, 10.0);
  Filter.C0 = F;
  Filter.C1 = F * s;
  Filter.C2 = F * s * s;

  if (std::fabs(s - 1.0) < 1e-6) {
    Filter.Mode = smCascade3;
    Filter.C1 = F;
    Filter.C2 = F;
    Filter.C3 = Filter.C4 = Filter.C5 = 0.0;
    return;
  }
  if (s > 0.0) {
    const double a = std::log(F), b = std::log(F * s), c = std::log(F * s * s);
    const double W = 1.0 / (-1.0 / c + 2.0 / b - 1.0 / a);
    Filter.C3 = W;
    Filter.C4 = W * (c * (a - b) / ((c - b) * b) - a / b);
    Filter.C5 = W * (b - a) / (c - b);
    if (Finite(Filter)) return;
  }
  Filter.C1 = Filter.C2 = 0.0;
  Filter.C3 = 1.0 - F;
  Filter.C4 = Filter.C5 = 0.0;
}

void SetupFractional(TSmoothingFilter& Filter, double T, double s) {
  // Ties to even: s = 1 and s = 2 both give N = 2 (the sums are exactly 1.5
  // and 2.5), a fractional s rounds up.
  const double N = std::nearbyint(s + 0.49999999999999994);
  T = T / std::sqrt(s);
  double* C[3] = {&Filter.C0, &Filter.C1, &Filter.C2};
  for (int i = 0; i < 3; ++i) {
    if (i == N - 1) T = T * (1.0 - (N - s));  // the last stage takes the fractional part
    if (i >= N) T = 0.0;
    // T is NaN for a negative order; such a stage is left out as well.
    *C[i] = T > 0.0 ? std::exp(LnOnePercent / T) : 0.0;
  }
  Filter.Mode = N <= 1 ? smOnePole : (N == 2 ? smCascade2 : smCascade3);
}

}  // namespace

double SmoothingCoef(double Steps) { return std::exp(LnOnePercent / Steps); }

void SetupSmoothing(TSmoothingFilter& Filter, int Mode, double Time, double Spread) {
  Filter.Mode = Time <= 0.0 ? smOff : Mode;
  switch (Filter.Mode) {
    case smOnePole: Filter.C0 = std::exp(LnOnePercent / std::fmax(Time, 1.0)); break;
    case smParallel: SetupParallel(Filter, Time, Spread); break;
    case smCascade3: {
      double t = Time * InvSqrt3;
      if (!(t > 1.0)) t = 1.0;
      Filter.C0 = Filter.C1 = Filter.C2 = std::exp(LnOnePercent / t);
      break;
    }
    case smCascade2: {
      double t = Time * InvSqrt2;
      if (!(t > 1.0)) t = 1.0;
      Filter.C0 = Filter.C1 = std::exp(LnOnePercent / t);
      break;
    }
    case smFractional: SetupFractional(Filter, Time, Spread); break;
    default: break;
  }
}

void ResetSmoothing(TSmoothingState& State, double Value) {
  State.Value = Value;
  State.S0 = State.S1 = State.S2 = 0.0;
}

double ProcessSmoothing(const TSmoothingFilter& Filter, TSmoothingState& State, double Target) {
  switch (Filter.Mode) {
    case smOnePole: State.Value = Target + (State.Value - Target) * Filter.C0; return State.Value;
    case smParallel: {
      const double D = Target - State.Value;
      State.S0 = Filter.C0 * State.S0 + D;
      State.S1 = Filter.C1 * State.S1 + D;
      State.S2 = Filter.C2 * State.S2 + D;
      return State.Value + Filter.C3 * State.S0 + Filter.C4 * State.S1 + Filter.C5 * State.S2;
    }
    case smCascade3: {
      const double D = Target - State.Value;
      State.S0 = D + (State.S0 - D) * Filter.C0;
      State.S1 = State.S0 + (State.S1 - State.S0) * Filter.C1;
      State.S2 = State.S1 + (State.S2 - State.S1) * Filter.C2;
      return State.Value + State.S2;
    }
    case smCascade2: {
      const double D = Target - State.Value;
      State.S0 = D + (State.S0 - D) * Filter.C0;
      State.S1 = State.S0 + (State.S1 - State.S0) * Filter.C1;
      return State.Value + State.S1;
    }
    default: return Target;
  }
}

bool DSP_Smoothing_Init() {
  LnOnePercent = std::log(0.01);
  return true;
}

void DSP_Smoothing_Fini() {}
