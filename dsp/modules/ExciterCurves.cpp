/*
 * Turns a band's amount and X/Y position into drive and output gains, and shapes blocks of samples
 * with saturation curves. The two Compute methods derive gains and per-sample constants ahead of
 * time; ShapeBlock then picks a curve by mode and applies them. Analog, Retro and Tube depend on
 * the current sample alone, while Tape and Warm carry an ExciterCurveState, so each channel needs
 * its own state and must be fed in order.
 */
#include "dsp/modules/ExciterCurves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace DSP {
namespace Shared {
namespace Exciter {

namespace {

struct Point {
  float a, dB;
};

// Interpolates linearly between breakpoints and holds the end values outside them. The a values
// must rise strictly, or the division hits zero. In kAnalogOut, a = 0.75 lies halfway to 1.5 and
// gives -1.75 dB; a = 20 gives -12 dB.
template <size_t N>
float Piecewise(const Point (&p)[N], float a) {
  if (a <= p[0].a) return p[0].dB;
  for (size_t k = 1; k < N; ++k)
    if (a <= p[k].a) return p[k - 1].dB + (p[k].dB - p[k - 1].dB) * (a - p[k - 1].a) / (p[k].a - p[k - 1].a);
  return p[N - 1].dB;
}

const Point kAnalogOut[] = {{0, 0}, {1.5f, -3.5f}, {15, -12}};
const Point kRetroOut[] = {{0, -7.9f}, {1, -7.47f}, {5, -10}, {6, -9.2f}, {8, -10.6f}, {15, -12}};
const Point kTapeOut[] = {{0, -3}, {2, -6}, {4, -10}, {6, -12}, {8, -15}, {10, -17}, {15, -17}};
const Point kTubeP[] = {{0, 0}, {9, 5}, {15, 15}};
const Point kTubeQ[] = {{0, 0}, {4, -0.5f}, {6, -0.75f}, {8, 0}, {10, 3}, {12, 5}, {15, 9.5f}};
const Point kWarmOut[] = {{0, -11}, {6, -17}, {8, -18}, {10, -20}, {12, -20}, {15, -23}};

const float kTriodeOut[17] = {6, 7, 6, 5, 4, 2.5f, 1.2f, 0.2f, -0.5f, -1.3f, -2.4f, -3.9f, -4.4f, -5.1f, -6.2f, -7, -7};
const float kDualOut[17] = {12,   10,    8.7f,  5.1f,  3.1f,  1.2f,  -1.3f, -3.5f, -5,
                            -7.1f, -8.8f, -10.1f, -11.2f, -12.8f, -13.8f, -14.8f, -14.8f};

float Table17(const float (&t)[17], float a) {
  int i = int(a);
  // Capping i at 15 keeps t[i + 1] inside the table. In kTriodeOut, a = 2.5 gives 6 + (5 - 6) *
  // 0.5 = 5.5 dB.
  i = std::max(0, std::min(15, i));
  return t[i] + (t[i + 1] - t[i]) * (a - float(i));
}

float TapeSin(float v) {
  return v * (1.0f + 9.574475e-17f * v - 0.11274855f * v * v) / (1.0f + 1.4345838e-16f * v + 0.054357085f * v * v);
}

// Divides a clamped sine by its own argument to get a gain that shrinks as the lowpassed signal
// grows, then applies it to the unfiltered x. At o = 3.14 the sine is held near 1, so the gain
// target is about 1.3213 / 3.14 = 0.42.
inline float TapeSample(float x, float gin, float gout, const ExciterCurveConstants& k, ExciterCurveState& s) {
  s.tapeLowpass += (x - s.tapeLowpass) * k.tapeAlpha;
  const float o = 1.2566371f * s.tapeLowpass * gin;
  const float v = std::max(-1.5707964f, std::min(1.5707964f, o));
  const float t = o == 0.0f ? 1.3213063f : 1.3213063f * TapeSin(v) / o;
  // The gain drops at once when the signal grows, but recovers gradually by tapeRho.
  s.tapeGain = t < s.tapeGain ? t : s.tapeGain + (t - s.tapeGain) * k.tapeRho;
  return gin * gout * s.tapeGain * x;
}

// Adds a squared term to a linear one; the square is never negative, so the result is lopsided and
// carries an offset. The envelope power tames it: at a steady level L the term grows as L^1.6, not
// L^2.
inline float WarmSample(float x, float gin, float gout, float amount, float kWarm, const ExciterCurveConstants& k,
                        ExciterCurveState& s) {
  const float t = x * gin;
  s.warmEnvelope += (std::fabs(t) - s.warmEnvelope) * k.warmCoefficient;
  const float q = kWarm * t * WarmEnvelopePower(s.warmEnvelope);
  return gout * (0.02f * s.warmEnvelope * q * q + (1.0f + 0.2f * amount) * t);
}

// log2 of a positive normal float, by its exponent and a polynomial of its mantissa.
inline float FastLog2(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  const float e = float(int((bits >> 23) & 0xFF) - 127);
  bits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float m;
  std::memcpy(&m, &bits, 4);  // 1 <= m < 2
  const float y = (m - 1.0f) / (m + 1.0f);
  const float y2 = y * y;
  // 2 atanh(y) / ln 2
  const float p = y * (2.8853900f + y2 * (0.9617967f + y2 * (0.5770780f + y2 * (0.4121985f + y2 * 0.3205988f))));
  return e + p;
}

inline float FastExp2(float x) {
  // The lower clamp floors to -127, so ei is 0 and the result 0. The upper one lets ei reach 256,
  // which the test against 255 catches before the shift could reach the sign bit.
  x = std::max(-126.99999f, std::min(129.0f, x));
  const float fi = std::floor(x);
  const float f = x - fi;
  // 2^f on [0, 1)
  const float p =
      1.0f + f * (0.6931472f + f * (0.2402265f + f * (0.0555041f + f * (0.0096181f + f * (0.0013334f + f * 0.0001540f)))));
  const int ei = int(fi) + 127;
  if (ei <= 0) return 0.0f;
  if (ei >= 255) return p * 1.7014118e38f * 2.0f;
  const uint32_t bits = uint32_t(ei) << 23;
  float scale;
  std::memcpy(&scale, &bits, 4);
  return p * scale;
}

}  // namespace

float ExciterDbToLinear(float dB) { return dB < -400.0f ? 0.0f : std::exp(dB * 0.115129255f); }

void ExciterGains::Compute(float A, float X, float Y) {
  const float a = A / 15.0f;
  if (A > 0.0f) {
    in[0] = ExciterDbToLinear(10.0f * a);
    in[1] = ExciterDbToLinear(10.0f + A);
    in[2] = ExciterDbToLinear(35.0f * a);
    in[3] = ExciterDbToLinear(55.0f * a);
    in[4] = ExciterDbToLinear(10.0f);
    out[0] = ExciterDbToLinear(Piecewise(kAnalogOut, A));
    out[1] = ExciterDbToLinear(Piecewise(kRetroOut, A));
    out[2] = ExciterDbToLinear(Piecewise(kTapeOut, A));
    // Subtracting 55 * a offsets the drive in in[3]. At amount 15: 11.4238 + 15 + 9.5 - 55 =
    // -19.08 dB.
    out[3] = ExciterDbToLinear(11.4238f + Piecewise(kTubeP, A) + Piecewise(kTubeQ, A) - 55.0f * a);
    out[4] = ExciterDbToLinear(Piecewise(kWarmOut, A));
  } else {
    for (int k = 0; k < 5; ++k) in[k] = out[k] = 1.0f;
  }
  triodeIn = ExciterDbToLinear(24.0f * a);
  dualTriodeIn = ExciterDbToLinear(40.0f * a - 40.0f);
  triodeOut = ExciterDbToLinear(Table17(kTriodeOut, A));
  dualTriodeOut = ExciterDbToLinear(Table17(kDualOut, A));
  // Bilinear weights for Retro, Tape, Tube and Warm, which sum to 1. X = 0.25, Y = 0.5 gives
  // 0.375, 0.375, 0.125, 0.125.
  weights[0] = (1 - X) * (1 - Y);
  weights[1] = (1 - X) * Y;
  weights[2] = X * Y;
  weights[3] = X * (1 - Y);
}

// Turns time constants into one-pole steps: at 48 kHz, 1 ms is 48 samples and tapeRho about 0.021.
// The Warm follower gets faster as upperEdge rises.
void ExciterCurveConstants::Compute(float fs, float upperEdge) {
  tapeAlpha = float(1.0 - std::exp(-1.0 / (2e-5 * double(fs))));
  tapeRho = float(1.0 - std::exp(-1.0 / (0.001 * double(fs))));
  warmCoefficient = float(1.0 - std::exp(-40.0 * std::pow(0.005 * double(upperEdge), 0.7) / (0.5 * double(fs))));
}

float WarmEnvelopePower(float e) { return FastExp2(-0.7f * FastLog2(std::max(e, 0.001f))); }

// An off-centre sine: e is 0.5 at silence, and subtracting 0.25 makes the output 0 there. A driven
// input of 2 gives 2 * gout, but -2 only about -1.24 * gout.
float AnalogCurve(float x, float gin, float gout) {
  const float e = 0.25f * x * gin + 0.5f;
  return gout * std::sin(0.8f * 3.14159265f * (e * e - 0.25f)) / 0.47552827f;
}

float RetroCurve(float x, float gin, float gout) {
  const float u = x * gin;
  return gout * u / (1.0f + std::fabs(u));
}

// Two cubic ratios that meet at u = 0, where both give 0.0040504, so silence leaves a small
// offset. The leading terms of n and d match in size, so large inputs level off at plus or minus
// gout.
float TubeCurve(float x, float gin, float gout) {
  const float u = x * gin;
  float n, d;
  if (u <= 0.0f) {
    n = 0.0040504f + u * (0.26808f + u * (0.0489108f + u * 0.0131469f));
    d = 1.0f - u * (0.0833094f + u * (0.041009f + u * 0.0131469f));
  } else {
    n = 0.0040504f + u * (0.26833665f + u * (-0.102065f + u * 0.0356568f));
    d = 1.0f - u * (0.0199406f + u * (0.0754498f - u * 0.0356568f));
  }
  return gout * n / d;
}

// Mixed reads in again after writing out, so in, out and scratch must not overlap there; the other
// modes can run in place and leave scratch alone. Modes without a curve here are copied.
void ShapeBlock(unsigned mode, float amount, const ExciterGains& g, const ExciterCurveConstants& k,
                ExciterCurveState& s, const float* in, float* out, float* scratch, unsigned n) {
  if (amount <= 0.0f) {
    if (out != in) std::memmove(out, in, n * sizeof(float));
    return;
  }
  const float kWarm = 4.0f * ExciterDbToLinear(amount - 7.0f);
  switch (mode) {
    case kModeAnalog:
      for (unsigned i = 0; i < n; ++i) out[i] = AnalogCurve(in[i], g.in[0], g.out[0]);
      break;
    case kModeRetro:
      for (unsigned i = 0; i < n; ++i) out[i] = RetroCurve(in[i], g.in[1], g.out[1]);
      break;
    case kModeTape:
      for (unsigned i = 0; i < n; ++i) out[i] = TapeSample(in[i], g.in[2], g.out[2], k, s);
      break;
    case kModeTube:
      for (unsigned i = 0; i < n; ++i) out[i] = TubeCurve(in[i], g.in[3], g.out[3]);
      break;
    case kModeWarm:
      for (unsigned i = 0; i < n; ++i) out[i] = WarmSample(in[i], g.in[4], g.out[4], amount, kWarm, k, s);
      break;
    case kModeMixed: {
      const float* w = g.weights;
      for (unsigned i = 0; i < n; ++i) out[i] = w[0] * RetroCurve(in[i], g.in[1], g.out[1]);
      for (unsigned i = 0; i < n; ++i) scratch[i] = TapeSample(in[i], g.in[2], g.out[2], k, s);
      for (unsigned i = 0; i < n; ++i) out[i] += w[1] * scratch[i];
      for (unsigned i = 0; i < n; ++i) scratch[i] = TubeCurve(in[i], g.in[3], g.out[3]);
      for (unsigned i = 0; i < n; ++i) out[i] += w[2] * scratch[i];
      for (unsigned i = 0; i < n; ++i) scratch[i] = WarmSample(in[i], g.in[4], g.out[4], amount, kWarm, k, s);
      for (unsigned i = 0; i < n; ++i) out[i] += w[3] * scratch[i];
      break;
    }
    default:
      if (out != in) std::memmove(out, in, n * sizeof(float));
      break;
  }
}

}  // namespace Exciter
}  // namespace Shared
}  // namespace DSP
