// Recursive smoothing filters that move a value toward a target in fixed steps
// (module DSP_Smoothing): one pole, three parallel poles, or two or three
// equal poles in cascade, with the time constant given in steps. The module
// also owns LnOnePercent, from which every settling time of the system is
// turned into a per-step factor: after T steps of a one-pole filter with
// factor exp(LnOnePercent / T), 1 % of the distance remains.
//
// Threads: filters and states are plain records owned by their users; the
// routines keep no state of their own and may run on any thread.
#pragma once

// ln(0.01), about -4.60517, set at module start-up.
extern double LnOnePercent;

// Filter modes.
enum : int {
  smOff = -1,        // ProcessSmoothing returns the target unchanged
  smOnePole = 0,     // one pole on the value
  smParallel = 1,    // three parallel poles, weighted
  smCascade3 = 2,    // three equal poles in cascade
  smCascade2 = 3,    // two equal poles in cascade
  smFractional = 4,  // set-up only: one to three cascaded poles by a fractional order
};

struct TSmoothingFilter {
  double C0, C1, C2, C3, C4, C5;
  int Mode;
};

// In mode 0 Value is the smoothed value itself; in modes 1 to 3 it is the
// reference from which the stages measure, and the output is Value plus the
// filtered offset.
struct TSmoothingState {
  double S0, S1, S2;
  double Value;
};

// [any] exp(LnOnePercent / Steps): the per-step factor that leaves 1 % of the
// distance after Steps steps.
double SmoothingCoef(double Steps);

// [any] Fills Filter for Mode (0 to 4) with the time constant Time in steps;
// Spread is the ratio between the poles in mode 1 and the order (1 to 3,
// fractional allowed) in mode 4. Time <= 0 switches the filter off.
void SetupSmoothing(TSmoothingFilter& Filter, int Mode, double Time, double Spread);

// [any] Starts State at Value with empty stages.
void ResetSmoothing(TSmoothingState& State, double Value);

// [any] One step toward Target; returns the smoothed value.
double ProcessSmoothing(const TSmoothingFilter& Filter, TSmoothingState& State, double Target);

// [gui] Module steps: Init computes LnOnePercent.
bool DSP_Smoothing_Init();
void DSP_Smoothing_Fini();
