/*
 * Checks which mode and coefficients SetupSmoothing derives from a mode number, a time in steps
 * and a spread, and how the resulting filter moves toward a target. A filter is set up once and
 * only read afterwards, while the running values live in a separate state. That state has to be
 * reset to a start value before ProcessSmoothing is called once per step.
 */
#include "runtime/smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The pole whose T-th power is 0.01: Coef(50) multiplied by itself 50 times leaves one percent of
// the distance.
double Coef(double T) { return std::exp(std::log(0.01) / T); }

// Zeroing first makes a coefficient that SetupSmoothing does not write read as 0, which the checks
// for left-out stages compare with.
TSmoothingFilter MakeFilter(int Mode, double T, double Spread = 0.0) {
  TSmoothingFilter f;
  std::memset(&f, 0, sizeof f);
  SetupSmoothing(f, Mode, T, Spread);
  return f;
}

// Runs Steps steps from Start toward Target; returns the last output.
double RunSteps(const TSmoothingFilter& F, double Start, double Target, int Steps) {
  TSmoothingState s;
  ResetSmoothing(s, Start);
  double out = Start;
  for (int i = 0; i < Steps; ++i) out = ProcessSmoothing(F, s, Target);
  return out;
}

TEST(Smoothing, OnePercentConstant) {
  EXPECT_EQ(LnOnePercent, std::log(0.01));
  EXPECT_NEAR(SmoothingCoef(100), 0.954992586, 1e-9);
  EXPECT_NEAR(std::pow(SmoothingCoef(37), 37), 0.01, 1e-12);
}

TEST(Smoothing, NonPositiveTimeSwitchesOff) {
  for (int mode : {0, 1, 2, 3, 4})
    for (double t : {0.0, -5.0}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " time " << t);
      TSmoothingFilter f = MakeFilter(mode, t, 0.5);
      EXPECT_EQ(f.Mode, smOff);
      // Four different values, so that a write to any field, or a swap between them, would show.
      TSmoothingState s{1, 2, 3, 4};
      EXPECT_EQ(ProcessSmoothing(f, s, 9.5), 9.5);
      EXPECT_EQ(s.S0, 1);  // state untouched
      EXPECT_EQ(s.S1, 2);
      EXPECT_EQ(s.S2, 3);
      EXPECT_EQ(s.Value, 4);
    }
}

TEST(Smoothing, OnePoleLeavesOnePercentAfterTSteps) {
  TSmoothingFilter f = MakeFilter(0, 50);
  EXPECT_EQ(f.Mode, smOnePole);
  EXPECT_DOUBLE_EQ(f.C0, Coef(50));
  EXPECT_NEAR(RunSteps(f, 0.0, 1.0, 50), 0.99, 1e-12);
  // Without the lower limit, 0.5 would give 0.01 squared, 0.0001.
  EXPECT_DOUBLE_EQ(MakeFilter(0, 0.5).C0, 0.01);  // times below one step count as one
}

TEST(Smoothing, CascadeCoefficients) {
  TSmoothingFilter f = MakeFilter(3, 1);
  EXPECT_EQ(f.Mode, smCascade2);
  EXPECT_DOUBLE_EQ(f.C0, 0.01);
  EXPECT_DOUBLE_EQ(f.C1, 0.01);

  f = MakeFilter(3, 10);
  // Each of n equal stages gets T / sqrt(n), here 10 / 1.414 = 7.07 steps.
  EXPECT_DOUBLE_EQ(f.C0, Coef(10 / std::sqrt(2.0)));
  EXPECT_EQ(f.C1, f.C0);

  f = MakeFilter(2, 1.5);  // below sqrt(3): one step
  EXPECT_EQ(f.Mode, smCascade3);
  EXPECT_DOUBLE_EQ(f.C0, 0.01);
  f = MakeFilter(2, 30);
  EXPECT_DOUBLE_EQ(f.C0, Coef(30 / std::sqrt(3.0)));
  EXPECT_EQ(f.C1, f.C0);
  EXPECT_EQ(f.C2, f.C0);
}

TEST(Smoothing, FractionalOrder) {
  struct Case {
    double Order;
    int Mode;
    double T0, T1, T2;  // stage times; 0 for a stage left out
  };
  const double T = 10;
  const Case cases[] = {
      {2.5, smCascade3, T / std::sqrt(2.5), T / std::sqrt(2.5), T / std::sqrt(2.5) * 0.5},
      {2.0, smCascade2, T / std::sqrt(2.0), T / std::sqrt(2.0), 0},
      {1.0, smCascade2, T, 0, 0},  // 1.5 rounds to 2: the second stage is empty
      {0.7, smOnePole, T / std::sqrt(0.7) * 0.7, 0, 0},
      {3.0, smCascade3, T / std::sqrt(3.0), T / std::sqrt(3.0), T / std::sqrt(3.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Order);
    // In mode 4 the spread argument carries the order. Order 2.5 gives two stages of 10 /
    // sqrt(2.5) = 6.32 steps and a third of half that, 3.16. A left-out stage has coefficient 0
    // and passes its input straight on.
    TSmoothingFilter f = MakeFilter(4, T, c.Order);
    EXPECT_EQ(f.Mode, c.Mode);
    EXPECT_DOUBLE_EQ(f.C0, c.T0 > 0 ? Coef(c.T0) : 0.0);
    EXPECT_DOUBLE_EQ(f.C1, c.T1 > 0 ? Coef(c.T1) : 0.0);
    EXPECT_DOUBLE_EQ(f.C2, c.T2 > 0 ? Coef(c.T2) : 0.0);
  }
  // Orders of zero or below leave every stage out instead of making NaNs.
  for (double order : {0.0, -1.0}) {
    TSmoothingFilter f = MakeFilter(4, T, order);
    EXPECT_EQ(f.Mode, smOnePole);
    EXPECT_EQ(f.C0, 0.0);
    EXPECT_EQ(RunSteps(f, 0, 3, 1), 3.0);
  }
}

TEST(Smoothing, AtRestAtTheTargetStaysExactly) {
  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    TSmoothingFilter f = MakeFilter(mode, 25, 0.8);
    // The comparison is exact, so a rounding error left in the last output would fail it.
    EXPECT_EQ(RunSteps(f, 0.3, 0.3, 10), 0.3);
  }
}

TEST(Smoothing, EveryModeSettlesOnTheTarget) {
  struct Case {
    int Mode;
    double Spread;
  };
  // Spread 1 and spreads of zero or below have no parallel weights of their
  // own and take the limit filters.
  const Case cases[] = {{0, 0},   {1, 0.5}, {1, 0.9},    {1, 0.999}, {1, 1.0}, {1, 1.0 + 1e-9},
                        {1, 0.0}, {1, -2},  {1, 1e-200}, {2, 0},     {3, 0},   {4, 2.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " spread " << c.Spread);
    TSmoothingFilter f = MakeFilter(c.Mode, 40, c.Spread);
    for (double v : {f.C0, f.C1, f.C2, f.C3, f.C4, f.C5}) EXPECT_TRUE(std::isfinite(v));
    TSmoothingState s;
    ResetSmoothing(s, 0.0);
    double out = 0, peak = 0;
    for (int i = 0; i < 2000; ++i) {
      out = ProcessSmoothing(f, s, 1.0);
      // std::fmax skips a NaN, so the peak cannot reveal one; the check on the last output does.
      peak = std::fmax(peak, out);
    }
    EXPECT_NEAR(out, 1.0, 1e-3);
    EXPECT_LT(peak, 1.01);
  }
}

TEST(Smoothing, ParallelPolesAtSpreadOneAreThreeEqualPolesInCascade) {
  // At spread 1 the three logarithms in the weight formula are equal and c - b is 0, so the
  // weights would divide by zero. The cascade takes over with F = 0.88.
  const TSmoothingFilter f = MakeFilter(1, 40, 1.0);
  const double F = 1 - 4.8 / 40;
  EXPECT_EQ(f.Mode, smCascade3);
  EXPECT_EQ(f.C0, F);
  EXPECT_EQ(f.C1, F);
  EXPECT_EQ(f.C2, F);

  // Close to 1 the weighted parallel poles approach that cascade.
  const TSmoothingFilter near = MakeFilter(1, 40, 0.99);
  EXPECT_EQ(near.Mode, smParallel);
  TSmoothingState a, b;
  ResetSmoothing(a, 0);
  ResetSmoothing(b, 0);
  for (int i = 0; i < 60; ++i) {
    double x = ProcessSmoothing(f, a, 1.0), y = ProcessSmoothing(near, b, 1.0);
    EXPECT_NEAR(x, y, 0.05) << i;
  }
}

TEST(Smoothing, ParallelWeightsFollowTheirFormula) {
  const TSmoothingFilter f = MakeFilter(1, 100, 0.9);
  const double F = 1 - 4.8 / 100;
  const double a = std::log(F), b = std::log(F * 0.9), c = std::log(F * 0.81);
  // The logarithms are evenly spaced, so the three weights come to W, -2W and W. Here a = -0.0492,
  // b = -0.1546 and c = -0.2599 give W = 1 / 11.24 = 0.089. W scales the sum of each weight
  // divided by its negated logarithm to 1.
  const double W = 1 / (-1 / c + 2 / b - 1 / a);
  EXPECT_EQ(f.Mode, smParallel);
  EXPECT_DOUBLE_EQ(f.C1, F * 0.9);
  EXPECT_DOUBLE_EQ(f.C2, F * 0.9 * 0.9);
  EXPECT_DOUBLE_EQ(f.C3, W);
  EXPECT_DOUBLE_EQ(f.C4, W * (c * (a - b) / ((c - b) * b) - a / b));
  EXPECT_DOUBLE_EQ(f.C5, W * (b - a) / (c - b));
  // Unlimited, a time of 4 would give 1 - 1.2 = -0.2, which has no real logarithm; the limit gives
  // 0.52.
  EXPECT_EQ(MakeFilter(1, 4, 0.9).C0, 1 - 4.8 / 10);  // times below 10 steps count as 10
}

}  // namespace
