#pragma once

namespace DSP {
namespace Shared {
namespace Exciter {

enum ExciterMode : unsigned {
  kModeAnalog = 0,
  kModeRetro,
  kModeTape,
  kModeTube,
  kModeWarm,
  kModeMixed,
  kModeTriode,
  kModeDualTriode,
  kModeCount
};

// dB to linear; 0 below -400 dB.
float ExciterDbToLinear(float dB);

// The gains a band's amount, X and Y set around the curves.
struct ExciterGains {
  // Analog, Retro, Tape, Tube, Warm.
  float in[5] = {1, 1, 1, 1, 1};
  float out[5] = {1, 1, 1, 1, 1};
  float weights[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  float triodeIn = 1, dualTriodeIn = 1, triodeOut = 1, dualTriodeOut = 1;

  void Compute(float amount, float x, float y);
};

// Per-channel state of the stateful curves.
struct ExciterCurveState {
  float warmEnvelope = 0;
  float tapeLowpass = 0;
  float tapeGain = 0;
};

// Constants of one band's curves at its sample rate.
struct ExciterCurveConstants {
  float tapeAlpha = 1, tapeRho = 1, warmCoefficient = 1;
  void Compute(float sampleRate, float upperEdge);
};

// max(e, 0.001)^-0.7 without a logarithm call.
float WarmEnvelopePower(float e);

// One mode's curve over n samples (Analog to Mixed). amount <= 0 copies.
void ShapeBlock(unsigned mode, float amount, const ExciterGains& g, const ExciterCurveConstants& k,
                ExciterCurveState& s, const float* in, float* out, float* scratch, unsigned n);

float AnalogCurve(float x, float gin, float gout);
float RetroCurve(float x, float gin, float gout);
float TubeCurve(float x, float gin, float gout);

}  // namespace Exciter
}  // namespace Shared
}  // namespace DSP
